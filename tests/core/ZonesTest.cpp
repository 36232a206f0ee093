/*
 * Checks on one school of three zones how a plan's named zones become the zones it plays in, and
 * how zones, plan sounds and standing warnings become tab-separated sheet text. Both tests build
 * their zones afresh through schoolZones(), so they share no state. The order of that table
 * matters: results come back in it, and the lead times are read by index.
 */
#include "playback/Zones.h"

#include "playback/NoticeLog.h"

#include <gtest/gtest.h>

namespace sonavell {
namespace {

Zones schoolZones()
{
    Zone east {.name = "east", .snapcast = "tcp://10.0.0.2:4953", .bufferMs = 1000, .chunkMs = 20};
    Zone hall {.name = "hall", .sink = "pulsesink device=hall"};
    Zone west {.name = "west", .sink = "pulsesink device=west"};
    return {east, hall, west};
}

TEST(Zones, APlanPlaysInTheZonesItNamesThatExistElseInEvery)
{
    const Zones zones = schoolZones();
    struct Case {
        std::vector<std::string> named;
        std::vector<std::string> played;
    };
    const Case cases[] = {
        {{}, {"east", "hall", "west"}},
        {{"west", "east"}, {"east", "west"}}, // in the table's order
        {{"hall", "gone"}, {"hall"}},
        {{"gone"}, {"east", "hall", "west"}}, // rather everywhere than nowhere
    };
    for (const Case& c : cases) {
        std::vector<std::string> played;
        for (const Zone* zone : zonesToPlay(zones, c.named))
            played.push_back(zone->name);
        EXPECT_EQ(played, c.played) << (c.named.empty() ? "none" : c.named.front());
    }
    EXPECT_EQ(zones[0].leadMs(), 980) << "the buffer less the server's chunk";
    EXPECT_EQ(zones[1].leadMs(), 0);
}

TEST(Zones, TheSheetShowsEachZonesStateAndThePlansZones)
{
    PlanSounds sounds;
    // The key's fields are parted by the byte 0x1F. The literal is broken before 481 because a hex
    // escape takes in every hex digit that follows it.
    sounds["everyday\x1f" "礼堂铃\x1f" "481\x1f\x1f/x.mp3"].zones = {"hall"};
    // A gain but no zones, so this plan gets no line in the sheet's list of plans.
    sounds["everyday\x1f" "全校铃\x1f" "480\x1f\x1f/y.mp3"].gainTenthsDb = -60;
    StandingWarning warning;
    // The third number is the weekday: 4 March 2024 is a Monday, 1.
    warning.occurrence = SystemTime {2024, 3, 1, 4, 8, 0, 0, 0};
    warning.planName = u"全校铃";
    warning.reasons = {std::u16string(noticeReason::outputMissingPrefix) + u"west (pulsesink device=west)"};
    const std::string sheet = zonesSheetText(schoolZones(), sounds, {warning});
    EXPECT_EQ(sheet, "区域\n"
                     "east\tsnapcast tcp://10.0.0.2:4953\t提前 980 ms\t无预检警告\n"
                     "hall\tpulsesink device=hall\t-\t无预检警告\n"
                     "west\tpulsesink device=west\t-\t预检警告 2024-03-04 08:00 全校铃：找不到音频输出设备：west (pulsesink device=west)\n"
                     "计划的区域\n"
                     "礼堂铃\thall\n");
    EXPECT_EQ(zonesSheetText({}, sounds, {warning}), "") << "a school without zones sees the sheet it always saw";
}

} // namespace
} // namespace sonavell
