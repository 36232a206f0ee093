#pragma once
// Appends records to a text log (playLog.txt, noticeLog.txt) whole or not at all, so that a
// full disk never leaves half a line for the next entry to be glued onto.

#include <filesystem>
#include <string_view>

namespace sonavell {

// Appends `bytes` to the plain file at `path`, created when missing. A write that cannot be
// completed (a full disk, a quota) is cut back to the file's length before it, so the file
// ends where it ended. Other copies of the program appending at the same time wait for each
// other (an advisory lock on the file). A link at `path` is never followed (ELOOP), and
// anything but a plain file is left alone (EINVAL); a FIFO never blocks the caller.
// 0 on success, else the errno of the failed call.
int appendWhole(const std::filesystem::path& path, std::string_view bytes);

} // namespace sonavell
