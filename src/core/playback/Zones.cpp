/*
 * Chooses the zones a plan plays in and writes the run sheet's text about zones. The sheet asks
 * the same choosing function for each plan that names zones, so it lists the fallback to all zones
 * too.
 */
#include "playback/Zones.h"

#include "calendar/Calendar.h"
#include "playback/NoticeLog.h"
#include "text/Text.h"

#include <algorithm>

namespace sonavell {

std::vector<const Zone*> zonesToPlay(const Zones& zones, const std::vector<std::string>& named)
{
    // Walking the table rather than the names gives table order, and a zone named twice is still
    // chosen once. The pointers lead into `zones` and hold only while that vector is unchanged.
    std::vector<const Zone*> chosen;
    for (const Zone& zone : zones) {
        if (std::find(named.begin(), named.end(), zone.name) != named.end())
            chosen.push_back(&zone);
    }
    // One known name is enough to prevent this fallback; unknown names beside it are just skipped.
    if (chosen.empty()) {
        for (const Zone& zone : zones)
            chosen.push_back(&zone);
    }
    return chosen;
}

std::string zonesSheetText(const Zones& zones, const PlanSounds& sounds, const std::vector<StandingWarning>& warnings)
{
    if (zones.empty())
        return {};
    std::string text = "区域\n";
    for (const Zone& zone : zones) {
        text += zone.name + "\t" + (zone.isSnapcast() ? "snapcast " + zone.snapcast : zone.sink) + "\t";
        // With a buffer of 1000 ms and a chunk of 20 ms the sheet shows 980 ms.
        text += zone.leadMs() > 0 ? "提前 " + std::to_string(zone.leadMs()) + " ms" : "-";
        // The pre-flight check names a zone that does not open as "NAME (its output)".
        const std::u16string missing = std::u16string(noticeReason::outputMissingPrefix) + fromUtf8(zone.name) + u" (";
        std::string state = "无预检警告";
        for (const StandingWarning& warning : warnings) {
            for (const std::u16string& reason : warning.reasons) {
                // The prefix ends in " (", so a warning for "Hall 2" does not match the zone
                // "Hall". Once the state has changed, later matches are ignored: the first warning
                // found is shown.
                if (reason.starts_with(missing) && state == "无预检警告")
                    state = "预检警告 " + toUtf8(formatDateTime(warning.occurrence)) + " " + toUtf8(warning.planName)
                        + "：" + toUtf8(reason);
            }
        }
        text += "\t" + state + "\n";
    }
    bool heading = false;
    for (const auto& [key, sound] : sounds) {
        if (sound.zones.empty())
            continue;
        if (!heading)
            text += "计划的区域\n";
        heading = true;
        // The key's second field is the plan's name.
        const std::size_t from = key.find('\x1f');
        const std::size_t to = from == std::string::npos ? from : key.find('\x1f', from + 1);
        // With separators at 1 and 6 this takes substr(2, 4), the four bytes between them. A key
        // without two separators is printed whole.
        text += (to == std::string::npos ? key : key.substr(from + 1, to - from - 1)) + "\t";
        // back() needs a list that is not empty; the early return for an empty table guarantees
        // one.
        for (const Zone* zone : zonesToPlay(zones, sound.zones))
            text += zone->name + (zone == zonesToPlay(zones, sound.zones).back() ? "" : ",");
        text += "\n";
    }
    return text;
}

} // namespace sonavell
