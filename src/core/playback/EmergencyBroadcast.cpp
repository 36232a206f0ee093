#include "playback/EmergencyBroadcast.h"

namespace sonavell {

bool isEmergencyFile(const std::u16string& content)
{
    return !content.empty() && content.front() == u'/';
}

std::u16string startEmergencyBroadcast(PlayQueue& queue, const std::u16string& content, const std::u16string& by,
                                       SpeechRenderer* speech)
{
    if (content.empty())
        return u"紧急广播没有内容";
    if (isEmergencyFile(content))
        return queue.startEmergency(content, by);
    if (!speech)
        return std::u16string(kTextNotSpoken);
    std::u16string error;
    const std::u16string file = speech->renderToFile(content, error);
    return file.empty() ? error : queue.startEmergency(file, by);
}

} // namespace sonavell
