/*
 * Sorts a broadcast's content into a sound file, which goes straight to the play queue, or a text,
 * which is first rendered into a clip and then queued as a file. Refusals and failures come back
 * as the error text.
 */
#include "playback/EmergencyBroadcast.h"

#include "plans/Folders.h"
#include "text/Text.h"

#include <algorithm>

namespace sonavell {

std::string emergencyVoice(std::u16string_view text)
{
    const bool chinese = std::any_of(text.begin(), text.end(), [](char16_t unit) {
        // One ideograph in these ranges is enough: "Fire 火" (U+706B) takes the Chinese voice.
        return (unit >= 0x3400 && unit <= 0x9FFF) || (unit >= 0xF900 && unit <= 0xFAFF);
    });
    return speechVoice(chinese ? "zh" : "en");
}

bool isEmergencyFile(const std::u16string& content)
{
    // Emptiness is tested first because front() needs a character.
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
    const std::string voice = emergencyVoice(content);
    const std::filesystem::path clip = speech.clipFolder / speechClipName(content, voice);
    std::error_code error;
    // The clip's name comes from the text and voice, so a clip already there is played without
    // rendering again.
    if (!std::filesystem::is_regular_file(clip, error)) {
        std::filesystem::create_directories(speech.clipFolder, error);
        // Rendered under another name and renamed once complete, so that a render that breaks off
        // never leaves a partial clip to be reused.
        std::filesystem::path partial = clip;
        partial += ".part";
        const SpeechRender rendered = speech.renderer->render(content, voice, partial);
        if (!rendered.ok)
            return u"紧急广播的文字没有朗读出来：" + rendered.why;
        std::filesystem::rename(partial, clip, error);
        if (error)
            return u"紧急广播的文字没有朗读出来：" + fromUtf8(error.message());
    }
    return queue.startEmergency(clip.u16string(), by);
}

std::u16string startEmergencyBroadcast(PlayQueue& queue, AudioGraphFactory& audio, const std::u16string& content,
                                       const std::u16string& by)
{
    if (isEmergencyFile(content))
        return startEmergencyBroadcast(queue, content, by);
    const std::unique_ptr<SpeechRenderer> renderer = audio.createSpeechRenderer();
    // `renderer` keeps ownership until the call returns; a null one leads to the refusal of text.
    return startEmergencyBroadcast(queue, content, by, EmergencySpeech {renderer.get(), cacheFolder() / "speech"});
}

} // namespace sonavell
