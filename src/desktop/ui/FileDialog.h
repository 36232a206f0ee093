#pragma once
// The open-file and folder pickers. Tests queue the next answers (an empty text cancels),
// so that no test blocks on a modal dialog.

#include <QString>

class QWidget;

namespace sonavell {

class FileDialog {
public:
    // An existing MP3 file, or empty when cancelled.
    static QString getOpenMp3File(QWidget* owner);
    // An existing folder, or empty when cancelled.
    static QString getExistingFolder(QWidget* owner, const QString& title);

    // A file name to write, with `suffix` added when it has none; empty when cancelled.
    static QString getSaveFileName(QWidget* owner, const QString& title, const QString& filter, const QString& suffix);

    // An existing iCalendar file to import, or empty when cancelled.
    static QString getOpenCalendarFile(QWidget* owner);
    // Where to export an iCalendar file ("<name>.ics" unless the user typed an extension),
    // or empty when cancelled.
    static QString getSaveCalendarFile(QWidget* owner, const QString& suggestedPath);

    // A WAV or MP3 file rung before a plan's content, or empty when cancelled.
    static QString getOpenChimeFile(QWidget* owner);

    // A plan backup to restore, or empty when cancelled.
    static QString getOpenBackupFile(QWidget* owner);
    // Where to export a plan backup ("<name>.zip" unless the user typed an extension), or empty.
    static QString getSaveBackupFile(QWidget* owner, const QString& suggestedPath);

    // The next open-file answer, for every getOpen…File.
    static void setNextFileName(const QString& path);
    static void setNextSaveFileName(const QString& path);
    static void setNextFolder(const QString& path);
};

} // namespace sonavell
