#pragma once
// What an emergency broadcast plays, as the window, the web console, the bus and the command
// line name it: an absolute path is a sound file (or a folder of them) to play; anything else
// is a text to be spoken, which needs a speech renderer that turns it into a sound file first.

#include "playback/PlayQueue.h"
#include "playback/Speech.h"

#include <filesystem>

#include <string>

namespace sonavell {

// Where a text content is spoken into a clip first, and by what (playback/Speech.h); without
// a renderer, text is refused.
struct EmergencySpeech {
    SpeechRenderer* renderer = nullptr;
    std::filesystem::path clipFolder;
};

// The voice for a text: Mandarin where it holds a Chinese character, else English.
std::string emergencyVoice(std::u16string_view text);

// The error text when text is given and there is no renderer.
inline constexpr std::u16string_view kTextNotSpoken = u"紧急广播的内容应为声音文件的完整路径（以 / 开头）：这里不能朗读文字";

bool isEmergencyFile(const std::u16string& content);

// Starts the broadcast of `content` (see above); `by` names who started it, for the log.
// The error text, empty when it started. A text is spoken before it starts, on this thread:
// the broadcast of a file starts at once, that of a text a moment later.
std::u16string startEmergencyBroadcast(PlayQueue& queue, const std::u16string& content, const std::u16string& by,
                                       const EmergencySpeech& speech = {});
// The same, a text spoken by the factory's renderer into the program's cache folder.
std::u16string startEmergencyBroadcast(PlayQueue& queue, AudioGraphFactory& audio, const std::u16string& content,
                                       const std::u16string& by);

} // namespace sonavell
