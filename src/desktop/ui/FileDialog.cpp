/*
 * Asks the user for paths, but lets a queued answer stand in for the dialog. A picker first takes
 * from its slot and builds a dialog only when the slot holds nothing. There are three static
 * slots: the open-file pickers share one, the save pickers share another, and the folder picker
 * has its own.
 */
#include "ui/FileDialog.h"

#include "ui/Texts.h"

#include <QFileDialog>

#include <optional>

namespace sonavell {
namespace {

std::optional<QString>& nextFileName()
{
    static std::optional<QString> value;
    return value;
}

std::optional<QString>& nextFolder()
{
    static std::optional<QString> value;
    return value;
}

std::optional<QString>& nextSaveFileName()
{
    static std::optional<QString> value;
    return value;
}

// Empties the slot as it reads it, so an answer serves one call. An optional holding an empty text
// still counts as filled: after setNextFileName with an empty text, the next open-file picker
// returns empty without a dialog, and the one after that shows its dialog.
std::optional<QString> take(std::optional<QString>& slot)
{
    std::optional<QString> value = slot;
    slot.reset();
    return value;
}

} // namespace

QString FileDialog::getOpenMp3File(QWidget* owner)
{
    if (auto answer = take(nextFileName()))
        return *answer;
    QFileDialog dialog(owner);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(texts::mp3FileFilter());
    dialog.setDefaultSuffix(QStringLiteral("mp3"));
    // The second test guards constFirst, which must not be called on an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString FileDialog::getExistingFolder(QWidget* owner, const QString& title)
{
    if (auto answer = take(nextFolder()))
        return *answer;
    // Qt returns a null string on cancel here, so callers can test isEmpty as with the other
    // pickers.
    return QFileDialog::getExistingDirectory(owner, title);
}

QString FileDialog::getSaveFileName(QWidget* owner, const QString& title, const QString& filter, const QString& suffix)
{
    if (auto answer = take(nextSaveFileName()))
        return *answer;
    QFileDialog dialog(owner, title);
    // The file mode stays at Qt's default, AnyFile, which accepts a name that does not exist yet.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(filter);
    // The filter only narrows the files listed; this suffix is what completes a typed name, so
    // with "csv" the name "week" becomes "week.csv".
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString FileDialog::getOpenCalendarFile(QWidget* owner)
{
    if (auto answer = take(nextFileName()))
        return *answer;
    QFileDialog dialog(owner);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(texts::calendarFileFilter());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString FileDialog::getOpenChimeFile(QWidget* owner)
{
    // This slot is shared with the MP3, calendar and backup pickers, so a queued path goes to
    // whichever of them is called first.
    if (auto answer = take(nextFileName()))
        return *answer;
    QFileDialog dialog(owner);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(texts::chimeFileFilter());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString FileDialog::getOpenBackupFile(QWidget* owner)
{
    if (auto answer = take(nextFileName()))
        return *answer;
    QFileDialog dialog(owner, texts::fileDialogOpenBackupTitle());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(texts::backupFileFilter());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString FileDialog::getSaveBackupFile(QWidget* owner, const QString& suggestedPath)
{
    if (auto answer = take(nextSaveFileName()))
        return *answer;
    QFileDialog dialog(owner, texts::backupExportTitle());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(texts::backupFileFilter());
    dialog.setDefaultSuffix(QStringLiteral("zip"));
    // An absolute path also moves the dialog to that path's folder, besides filling in the name.
    dialog.selectFile(suggestedPath);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString FileDialog::getSaveCalendarFile(QWidget* owner, const QString& suggestedPath)
{
    if (auto answer = take(nextSaveFileName()))
        return *answer;
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(texts::calendarFileFilter());
    dialog.setDefaultSuffix(QStringLiteral("ics"));
    dialog.selectFile(suggestedPath);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// The slot holds one answer, not a list: two calls before a save picker runs leave only the second
// path.
void FileDialog::setNextSaveFileName(const QString& path)
{
    nextSaveFileName() = path;
}

void FileDialog::setNextFileName(const QString& path)
{
    nextFileName() = path;
}

void FileDialog::setNextFolder(const QString& path)
{
    nextFolder() = path;
}

} // namespace sonavell
