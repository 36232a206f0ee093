/*
 * Turns a play outcome into its fixed Chinese label, a view of a string literal that stays valid
 * for the whole run.
 */
#include "playback/PlayOutcome.h"

namespace sonavell {

std::u16string_view categoryText(PlayOutcome outcome)
{
    switch (outcome) {
    case PlayOutcome::completed: return u"成功完成";
    case PlayOutcome::contentNotFound: return u"找不到播放内容";
    case PlayOutcome::userStopped: return u"用户终止播放";
    case PlayOutcome::playFailed: return u"播放失败";
    case PlayOutcome::playError: return u"播放异常";
    case PlayOutcome::shutdownStopped: return u"关机终止播放";
    case PlayOutcome::preempted: return u"被优先播放终止";
    case PlayOutcome::missed: return u"错过播放";
    case PlayOutcome::emergencyStarted: return u"紧急广播开始";
    case PlayOutcome::emergencyEnded: return u"紧急广播结束";
    }
    // Reached only by a value that matches no enumerator, such as 10 cast to the type.
    return {};
}

} // namespace sonavell
