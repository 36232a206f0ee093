#include "playback/EmergencyBroadcast.h"

namespace sonavell {

bool isEmergencyFile(const std::u16string& content)
{
    return !content.empty() && content.front() == u'/';
}

std::u16string startEmergencyBroadcast(PlayQueue& queue, const std::u16string& content, const std::u16string& by,
                                       const EmergencySpeech& speech)
{
    if (content.empty())
        return u"紧急广播没有内容";
    if (isEmergencyFile(content))
        return queue.startEmergency(content, by);
    if (!speech.renderer)
        return std::u16string(kTextNotSpoken);
    const std::filesystem::path clip = speech.clipFolder / speechClipName(content, speech.voice);
    std::error_code ignored;
    if (!std::filesystem::exists(clip, ignored)) {
        const SpeechRender rendered = speech.renderer->render(content, speech.voice, clip);
        if (!rendered.ok)
            return rendered.why;
    }
    return queue.startEmergency(clip.u16string(), by);
}

} // namespace sonavell
