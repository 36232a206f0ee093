#pragma once
// The six ways a play request ends; each is also a category of the play log.

#include <string_view>

namespace sonavell {

enum class PlayOutcome {
    completed = 0,
    contentNotFound = 1,
    userStopped = 2,
    playFailed = 3,
    playError = 4,
    shutdownStopped = 5,
};

// "成功完成", "找不到播放内容", ...; empty for any other value.
std::u16string_view categoryText(PlayOutcome outcome);

} // namespace sonavell
