#pragma once
// The ways a play request ends, and the start and end of an emergency broadcast; each is also
// a category of the play log.

#include <string_view>

namespace sonavell {

enum class PlayOutcome {
    completed = 0,
    contentNotFound = 1,
    userStopped = 2,
    playFailed = 3,
    playError = 4,
    shutdownStopped = 5,
    preempted = 6,         // a request of its class or above that pre-empts the others began
    missed = 7,            // it never started: it waited too long, or an emergency broadcast was on
    emergencyStarted = 8,
    emergencyEnded = 9,
};

// "成功完成", "找不到播放内容", ...; empty for any other value.
std::u16string_view categoryText(PlayOutcome outcome);

} // namespace sonavell
