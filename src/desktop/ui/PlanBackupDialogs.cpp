/*
 * Writes all plan lists into one archive file and reads such a file back. Export asks for the path
 * first, builds the archive in memory with the help of a scratch folder and then puts the file in
 * place with one commit. Restore goes through size check, reading, parsing and preview, and each
 * of these steps can end it; the lists in app.plans are replaced only after the preview was
 * accepted.
 */
#include "ui/PlanBackupDialogs.h"

#include "context/AppContext.h"
#include "plans/PlanBackup.h"
#include "plans/ZipArchive.h"
#include "ui/CoreTexts.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/PlanListPage.h"
#include "ui/Texts.h"

#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace sonavell {
namespace {

// Far above ten plan files at their largest; a larger file is not a backup.
constexpr qint64 kMostArchiveBytes = 96ll * 1024 * 1024;

// A string_view need not end in a null character, so the length is passed along.
QString fileName(std::string_view name)
{
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

// The values are given by position, so this relies on the field order of ZipStamp.
ZipStamp stampOf(const SystemTime& time)
{
    return {time.year, time.month, time.day, time.hour, time.minute, time.second};
}

// Expects the path in the form the user should see. Error::none gives an empty string, so callers
// test for an error first. The switch has no default, which lets a compiler warn about a new error
// without a text.
QString readError(const PlanBackupRead& read, const QString& path)
{
    switch (read.error) {
    case PlanBackupRead::Error::none: break;
    case PlanBackupRead::Error::notZip: return texts::backupNotAnArchive().arg(path);
    case PlanBackupRead::Error::compressed: return texts::backupCompressed().arg(path);
    case PlanBackupRead::Error::damagedFile: return texts::backupDamagedFile().arg(path);
    case PlanBackupRead::Error::noPlanFiles: return texts::backupNoPlanFiles().arg(path);
    case PlanBackupRead::Error::damagedPair:
        // The one case that uses read.kind: it names the two files of the pair and the kind's tab
        // instead of the archive.
        return texts::backupDamagedPair().arg(fileName(countFileName(read.kind)), fileName(dataFileName(read.kind)),
                                              tabTitle(read.kind));
    case PlanBackupRead::Error::unwritable: return texts::backupNoScratchFolder();
    }
    return {};
}

// The archive's lists, kind by kind with the names of their records, and the question.
class RestorePreviewDialog final : public QDialog {
public:
    // Dereferences read.plans, so it may be given only a read that ended without error. The texts
    // are copied into the widgets.
    RestorePreviewDialog(const PlanBackupRead& read, const QString& path, QWidget* owner)
        : QDialog(owner)
    {
        setObjectName(QStringLiteral("restorePreviewDialog"));
        setWindowTitle(texts::restorePreviewTitle());
        auto* layout = new QVBoxLayout(this);
        auto* heading = new QLabel(texts::restorePreviewText().arg(QDir::toNativeSeparators(path)), this);
        heading->setObjectName(QStringLiteral("restoreHeading"));
        heading->setWordWrap(true);
        layout->addWidget(heading);

        m_tree = new QTreeWidget(this);
        m_tree->setObjectName(QStringLiteral("restoreContents"));
        m_tree->setAccessibleName(texts::restoreContentsName());
        m_tree->setHeaderHidden(true);
        m_tree->setRootIsDecorated(true);
        for (std::size_t k = 0; k < kAllPlanKinds.size(); ++k) {
            const PlanKind kind = kAllPlanKinds[k];
            // A kind with an empty list still gets its line, with a count of 0, so the user sees
            // that this list will become empty.
            auto* item = new QTreeWidgetItem(m_tree);
            const int count = int(read.plans->size(kind));
            item->setText(0, texts::restoreKindCount().arg(tabTitle(kind)).arg(count));
            // The record type differs from kind to kind, hence the generic lambda; it needs
            // nothing but a name from each record. Giving the parent item to the constructor both
            // attaches the new line and hands over its ownership.
            read.plans->visit(kind, [item](const auto& list) {
                for (const auto& record : list)
                    new QTreeWidgetItem(item, {QString::fromStdU16String(record.name.str())});
            });
        }
        layout->addWidget(m_tree, 1);
        auto* note = new QLabel(texts::restoreReplacesNote(), this);
        note->setWordWrap(true);
        layout->addWidget(note);

        auto* buttons = new QDialogButtonBox(this);
        QPushButton* restore = buttons->addButton(texts::restoreButton(), QDialogButtonBox::AcceptRole);
        restore->setObjectName(QStringLiteral("restoreButton"));
        QPushButton* cancel = buttons->addButton(texts::cancelButton(), QDialogButtonBox::RejectRole);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        // A plain Enter cancels, so replacing the lists takes a deliberate choice.
        cancel->setDefault(true);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
        resize(440, 400);
        // The arrow keys can browse the contents at once, and no button starts with the focus.
        m_tree->setFocus();
    }

private:
    QTreeWidget* m_tree = nullptr;
};

} // namespace

void exportPlanBackup(AppContext& app, QWidget* owner)
{
    // One reading of the clock serves both the suggested name and the stamps in the archive. On 7
    // March 2031 the date part of the name is 20310307.
    const SystemTime now = app.clock.localTime();
    const QString suggested = QDir::home().filePath(
        texts::backupSuggestedName().arg(QDate(now.year, now.month, now.day).toString(QStringLiteral("yyyyMMdd"))));
    const QString path = FileDialog::getSaveBackupFile(owner, suggested);
    if (path.isEmpty())
        return;
    // Deletes itself with its contents when the function returns, on every path. The finished
    // archive is held in memory, so nothing in here is needed later.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        MessageBox::error(owner, texts::backupNoScratchFolder());
        return;
    }
    const PlanBackupWrite written =
        writePlanBackup(app.plans, std::filesystem::path(QFile::encodeName(scratch.path()).toStdString()), app.clock, stampOf(now));
    if (!written.saved.ok) {
        MessageBox::error(owner, shownText(written.saved.message));
        return;
    }
    // QSaveFile writes to a temporary file and renames it over the target in commit(), so a failed
    // or short write leaves an older backup of that name as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(written.archive.data(), qint64(written.archive.size())) != qint64(written.archive.size()) || !file.commit()) {
        // Both texts go into one arg() call, so a "%2" within the path is not taken for a place
        // marker.
        MessageBox::error(owner, texts::backupWriteFailed().arg(QDir::toNativeSeparators(path), file.errorString()));
        return;
    }
    MessageBox::information(owner, texts::backupExported().arg(QDir::toNativeSeparators(path)));
}

bool restorePlanBackup(AppContext& app, QWidget* owner, const std::function<void(PlanKind)>& restored)
{
    const QString path = FileDialog::getOpenBackupFile(owner);
    if (path.isEmpty())
        return false;
    const QString shownPath = QDir::toNativeSeparators(path);
    QFile file(path);
    // Checked before anything is read. The limit is 96 * 1024 * 1024 = 100663296 bytes, and a file
    // of exactly that size passes. A file that does not exist has size 0 here and is reported by
    // the failing open() below.
    if (QFileInfo(path).size() > kMostArchiveBytes) {
        MessageBox::error(owner, texts::backupNotAnArchive().arg(shownPath));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        MessageBox::error(owner, texts::backupUnreadable().arg(shownPath, file.errorString()));
        return false;
    }
    // The bound keeps memory use limited even if the file has grown since its size was taken.
    const QByteArray bytes = file.read(kMostArchiveBytes + 1);
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        MessageBox::error(owner, texts::backupNoScratchFolder());
        return false;
    }
    // The parser gets a view into bytes, which lives until the function ends and so outlasts read.
    const PlanBackupRead read = readPlanBackup(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                               std::filesystem::path(QFile::encodeName(scratch.path()).toStdString()), app.clock);
    // Has to come before the preview, which uses read.plans without a check.
    if (read.error != PlanBackupRead::Error::none) {
        MessageBox::error(owner, readError(read, shownPath));
        return false;
    }
    RestorePreviewDialog preview(read, path, owner);
    if (preview.exec() != QDialog::Accepted)
        return false;

    // Kind by kind, each saved all or nothing; a failed save is told and the rest go on, so
    // that what is shown is always what the files hold.
    QStringList failures;
    for (PlanKind kind : kAllPlanKinds) {
        // list<> needs the kind as a template argument; the tag carries it as a compile-time
        // constant, which the loop variable cannot be.
        visitKind(kind, [&](auto tag) { app.plans.replaceList(read.plans->list<decltype(tag)::value>()); });
        const SaveResult saved = app.plans.save(kind);
        if (!saved.ok)
            failures << shownText(saved.message);
        // Called after a failed save too, because the list in memory has been replaced by then and
        // views of it are out of date.
        if (restored)
            restored(kind);
    }
    // The failures of all kinds are told together in one box, set apart by blank lines.
    if (!failures.isEmpty()) {
        MessageBox::error(owner, failures.join(QStringLiteral("\n\n")));
        return false;
    }
    MessageBox::information(owner, texts::backupRestored());
    return true;
}

} // namespace sonavell
