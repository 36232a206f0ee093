/*
 * Turns a plan's announcement text into the words to speak, the voice to speak them and the name
 * of the clip file. The text is filled first, because the clip's name is a digest of the filled
 * words together with the voice. The results depend on the arguments alone, and nothing here
 * renders or opens a file.
 */
#include "playback/Speech.h"

#include "plans/Md5.h"
#include "text/Text.h"

#include <array>

namespace sonavell {
namespace {

std::u16string twoDigits(int value)
{
    return decimalPadded(value, 2);
}

// The hour stays as given, without a.m. or p.m.: 13:00 becomes "13点整" or "13 o'clock", 13:30
// becomes "13点30分" or "13:30".
std::u16string timeWords(const SystemTime& minute, bool chinese)
{
    if (chinese)
        return decimal(minute.hour) + u"点" + (minute.minute == 0 ? u"整" : twoDigits(minute.minute) + u"分");
    if (minute.minute == 0)
        return decimal(minute.hour) + u" o'clock";
    return decimal(minute.hour) + u":" + twoDigits(minute.minute);
}

std::u16string dateWords(const SystemTime& minute, bool chinese)
{
    static constexpr std::array<std::u16string_view, 12> months = {
        u"January", u"February", u"March", u"April", u"May", u"June",
        u"July", u"August", u"September", u"October", u"November", u"December"};
    if (chinese)
        return decimal(minute.month) + u"月" + decimal(minute.day) + u"日";
    // A month outside 1 to 12 gets an empty name rather than an index past the table.
    const std::u16string_view month = minute.month >= 1 && minute.month <= 12 ? months[minute.month - 1] : u"";
    return std::u16string(month) + u" " + decimal(minute.day);
}

std::u16string weekdayWords(const SystemTime& minute, bool chinese)
{
    static constexpr std::array<std::u16string_view, 7> zh = {u"星期日", u"星期一", u"星期二", u"星期三",
                                                              u"星期四", u"星期五", u"星期六"};
    static constexpr std::array<std::u16string_view, 7> en = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday",
                                                              u"Thursday", u"Friday", u"Saturday"};
    // Both tables start with Sunday at 0; the remainder keeps the index inside them.
    const std::size_t day = minute.dayOfWeek % 7;
    return std::u16string(chinese ? zh[day] : en[day]);
}

} // namespace

std::u16string filledSpeechText(std::u16string_view text, std::string_view language, std::u16string_view planName,
                                const SystemTime& minute)
{
    const bool chinese = language == "zh";
    const std::pair<std::u16string_view, std::u16string> fields[] = {
        {u"{时间}", timeWords(minute, chinese)},
        {u"{日期}", dateWords(minute, chinese)},
        {u"{星期}", weekdayWords(minute, chinese)},
        {u"{计划名称}", std::u16string(planName)},
    };
    std::u16string out;
    std::size_t i = 0;
    // A single pass from left to right: an inserted value is not searched again, so a plan name
    // containing "{时间}" is kept as written. Near the end substr returns a shorter piece, which
    // matches no field and is copied unit by unit.
    while (i < text.size()) {
        bool replaced = false;
        for (const auto& [field, value] : fields) {
            if (text.substr(i, field.size()) == field) {
                out += value;
                i += field.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += text[i++];
    }
    return out;
}

std::string speechVoice(std::string_view language)
{
    // The same test as in filledSpeechText: any language but "zh" gets English words and the
    // English voice.
    return language == "zh" ? "cmn-latn-pinyin" : "en-us";
}

std::string speechClipName(std::u16string_view filledText, std::string_view voice)
{
    // The name follows from exactly these bytes, so changing their layout gives the same words a
    // new clip name.
    const std::string bytes = std::string(voice) + '\n' + toUtf8(filledText);
    Md5 md5;
    md5.update(std::as_bytes(std::span(bytes.data(), bytes.size())));
    static constexpr char hex[] = "0123456789abcdef";
    std::string name;
    for (const std::uint8_t byte : md5.finish()) {
        name += hex[byte >> 4];
        name += hex[byte & 15];
    }
    return name + ".wav";
}

} // namespace sonavell
