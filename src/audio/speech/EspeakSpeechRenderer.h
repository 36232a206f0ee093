#pragma once
// Speech through the espeak-ng program: started with an argument list (no shell), the text
// written to its standard input, so that no word of it is ever read as an option, and the
// WAV file written where it is told. A run that takes too long is ended by its process id.
// A voice the synthesizer lacks is a failure, not another voice.
// Blocking; made for a worker thread.

#include "playback/Speech.h"

#include <chrono>
#include <set>
#include <string>

namespace sonavell {

class EspeakSpeechRenderer final : public SpeechRenderer {
public:
    static constexpr std::chrono::seconds kBound {30};

    // `program` is looked up on PATH unless it holds a '/'.
    explicit EspeakSpeechRenderer(std::string program = "espeak-ng");

    SpeechRender render(const std::u16string& text, const std::string& voice,
                        const std::filesystem::path& wavFile) override;

private:
    // Whether the synthesizer has the voice; its list is asked once.
    bool hasVoice(const std::string& voice, std::string& why);

    std::string m_program;
    std::set<std::string> m_voices;
};

} // namespace sonavell
