#pragma once
// Spoken announcements: a plan's text with its fields filled for the minute it rings, the
// voice that speaks it, and the clip file it is rendered into ahead of that minute. The
// renderer itself (a speech synthesizer) lies behind SpeechRenderer.

#include "calendar/SystemTime.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace sonavell {

// {时间}, {日期}, {星期} and {计划名称} replaced by the minute's time, date, weekday and the
// plan's name, in the words of the language ("zh" or "en"); any other text stays as it is.
std::u16string filledSpeechText(std::u16string_view text, std::string_view language, std::u16string_view planName,
                                const SystemTime& minute);

// The synthesizer's voice for a language. Mandarin is read with the pinyin voice: the plain
// one spells words such as "同学们" as English letters.
std::string speechVoice(std::string_view language);

// The clip's file name: a digest of the voice and the filled text, so that the same words
// are rendered once and a changed text gets a clip of its own.
std::string speechClipName(std::u16string_view filledText, std::string_view voice);

struct SpeechRender {
    bool ok = false;
    std::u16string why; // the synthesizer's words when it failed
};

// Renders a text into a WAV file. Blocking; made for a worker thread.
class SpeechRenderer {
public:
    virtual ~SpeechRenderer() = default;
    virtual SpeechRender render(const std::u16string& text, const std::string& voice,
                                const std::filesystem::path& wavFile) = 0;
};

} // namespace sonavell
