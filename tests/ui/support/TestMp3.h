#pragma once
// Test files made with the real tools: MP3s from sox and lame, and damaged copies.

#include <QString>

namespace sonavell::test {

// A stereo sine tone of `seconds`, encoded at 128 kbit/s (with lame's info frame, no ID3
// tag unless `title` is given). Empty on success, else what went wrong.
QString makeTestMp3(const QString& path, double seconds, int frequencyHz = 880, const QString& title = {});

// The MP3 with two stacked ID3v2 tags and 100 KB of zero bytes in front of its audio: no
// chain of the program builds it (the fixed one refuses the second tag, type finding gives
// up in the zeros), and mp3val repairs it.
QString writeStackedTagsAndGarbage(const QString& from, const QString& to);

// Runs a program with a bound of 60 s; empty on success (exit code 0), else what went wrong.
QString runTool(const QString& program, const QStringList& arguments);

} // namespace sonavell::test
