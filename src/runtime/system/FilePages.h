#pragma once
// Gives back the resident pages of read-only file mappings that the program will not touch for a
// long while, as Windows trims the working set of a program whose window is minimized. A window
// that sits hidden in the tray for months would otherwise keep mapped the code that drew it and
// the font files its glyphs came from, of which the kernel maps 64 KiB around every page read.
//
// Only private mappings that cannot be written and hold no page of their own are given back, so
// every page they hold is the file's: the pages stay in the page cache, and the next touch maps
// them again with the same contents.

#include <cstddef>
#include <span>
#include <string_view>

namespace sonavell {

struct ReleasedFilePages {
    std::size_t mappings = 0;
    std::size_t residentBytes = 0; // what those mappings held before the release
};

// Releases the mappings whose file name contains one of `nameParts` ("libQt6Widgets.so",
// ".ttf"). Call it on the one thread that maps and unmaps those files, so that none of them is
// replaced between the look-up and the release. Does nothing outside Linux.
ReleasedFilePages releaseFilePages(std::span<const std::string_view> nameParts);

} // namespace sonavell
