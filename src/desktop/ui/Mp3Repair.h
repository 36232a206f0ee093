#pragma once
// Repairs an MP3 file in place with the outside tool mp3val ("mp3val -f FILE"), behind a
// small busy dialog that cannot be cancelled. The dialog is modal, so the program's timers
// and scheduled playback go on while the tool works. Nothing is reported: the caller's next
// build attempt decides whether the repair helped.

#include <QString>

class QWidget;

namespace sonavell {

class Mp3Repair {
public:
    // With the tool found by settings::mp3valPath(); returns when it has exited, or at once
    // when it cannot be started.
    static void run(const QString& mp3Path, QWidget* owner);
    static void run(const QString& mp3Path, QWidget* owner, const QString& toolPath);

    // The tool's arguments for a file: "-f" and the file's absolute path. Handed over as a
    // list, with no shell and no quoting, so no file name can change what runs; the absolute
    // path never begins with "-", so the tool cannot take it for an option.
    static QStringList arguments(const QString& mp3Path);
};

} // namespace sonavell
