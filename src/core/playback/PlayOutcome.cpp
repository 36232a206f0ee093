#include "playback/PlayOutcome.h"

namespace sonavell {

std::u16string_view categoryText(PlayOutcome outcome)
{
    switch (outcome) {
    case PlayOutcome::Completed: return u"成功完成";
    case PlayOutcome::ContentNotFound: return u"找不到播放内容";
    case PlayOutcome::UserStopped: return u"用户终止播放";
    case PlayOutcome::PlayFailed: return u"播放失败";
    case PlayOutcome::PlayError: return u"播放异常";
    case PlayOutcome::ShutdownStopped: return u"关机终止播放";
    }
    return {};
}

} // namespace sonavell
