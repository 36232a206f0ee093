/*
 * Supplies what an audio factory hands out unless it overrides these methods, and turns error
 * codes into the texts that results carry.
 */
#include "playback/AudioGraph.h"

#include "playback/Loudness.h"
#include "playback/Speech.h"
#include "schedule/Preflight.h"

namespace sonavell {

namespace {

constexpr std::size_t kMaxErrorText = 255;

// Reports success without opening the file or the device, so a factory with no real media behind
// it doesn't fail the pre-flight check.
class AgreeableProbe final : public PlaybackProbe {
public:
    AudioResult decodeSilently(const std::u16string&) override { return AudioResult::success(); }
    OutputCheck checkOutput(const std::u16string&) override { return {}; }
};

} // namespace

std::unique_ptr<PlaybackProbe> AudioGraphFactory::createPlaybackProbe()
{
    return std::make_unique<AgreeableProbe>();
}

std::unique_ptr<LoudnessMeter> AudioGraphFactory::createLoudnessMeter()
{
    return nullptr;
}

std::unique_ptr<SpeechRenderer> AudioGraphFactory::createSpeechRenderer()
{
    return nullptr;
}

std::u16string audioErrorText(AudioError error)
{
    // There is no default case, so a compiler can warn when a new error code has no text; a value
    // outside the enum falls through to the last return.
    switch (error) {
    case AudioError::none: return u"操作成功完成。";
    case AudioError::noAudioHardware: return u"找不到音频输出设备，或设备无法打开。";
    case AudioError::notFound: return u"缺少播放所需的媒体组件，或组件无法连接。";
    case AudioError::fileNotFound: return u"找不到文件，或文件无法读取。";
    case AudioError::notDecodable: return u"文件不是可以解码的 MP3 音频。";
    case AudioError::stateChange: return u"媒体管道无法启动。";
    case AudioError::timeout: return u"媒体管道在规定时间内没有就绪。";
    case AudioError::streamError: return u"播放过程中发生错误。";
    case AudioError::notBuilt: return u"播放链尚未建立。";
    case AudioError::outputStalled: return u"音频输出停止接收声音，没有完整播出。";
    }
    return u"未知错误。";
}

AudioResult audioFailure(AudioError error, std::u16string_view detail)
{
    AudioResult result;
    result.error = error;
    result.text = audioErrorText(error);
    if (!detail.empty()) {
        result.text += u" (";
        result.text += detail;
        result.text += u")";
    }
    // The limit counts UTF-16 units and covers the whole text, so an overlong detail loses its
    // end, closing bracket included, while the fixed text in front stays.
    if (result.text.size() > kMaxErrorText)
        result.text.resize(kMaxErrorText);
    return result;
}

} // namespace sonavell
