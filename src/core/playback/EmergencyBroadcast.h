#pragma once
// What an emergency broadcast plays, as the window, the web console, the bus and the command
// line name it: an absolute path is a sound file (or a folder of them) to play; anything else
// is a text to be spoken, which needs a speech renderer that turns it into a sound file first.

#include "playback/PlayQueue.h"
#include "playback/Speech.h"

#include <filesystem>

#include <string>

namespace sonavell {

// Speaks a text content into a clip first (playback/Speech.h); without one, text is refused.
struct EmergencySpeech {
    SpeechRenderer* renderer = nullptr;
    std::string voice;
    std::filesystem::path clipFolder;
};

// The error text when text is given and there is no renderer.
inline constexpr std::u16string_view kTextNotSpoken = u"紧急广播的内容应为声音文件的完整路径（以 / 开头）：这里不能朗读文字";

bool isEmergencyFile(const std::u16string& content);

// Starts the broadcast of `content` (see above); `by` names who started it, for the log.
// The error text, empty when it started.
std::u16string startEmergencyBroadcast(PlayQueue& queue, const std::u16string& content, const std::u16string& by,
                                       const EmergencySpeech& speech = {});

} // namespace sonavell
