#pragma once
// A damaged MP3 that no chain of the program builds but that mp3val repairs.

#include <QString>

namespace sonavell::test {

// The MP3 with two stacked ID3v2 tags and 100 KB of zero bytes in front of its audio: the
// fixed chain refuses the second tag, the tolerant chain's type finding gives up in the
// zeros, and mp3val drops the garbage when it rewrites the file. Empty on success, else
// what went wrong.
QString writeStackedTagsAndGarbage(const QString& from, const QString& to);

} // namespace sonavell::test
