#pragma once
// The six ways a play request ends; each is also a category of the play log.

#include <string_view>

namespace sonavell {

enum class PlayOutcome {
    Completed = 0,
    ContentNotFound = 1,
    UserStopped = 2,
    PlayFailed = 3,
    PlayError = 4,
    ShutdownStopped = 5,
};

// "成功完成", "找不到播放内容", ...; empty for any other value.
std::u16string_view categoryText(PlayOutcome outcome);

} // namespace sonavell
