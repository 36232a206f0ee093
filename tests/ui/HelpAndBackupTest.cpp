// The help window on F1, the about box's licence, and the backup dialog's export and restore
// of the whole schedule, as the user drives them.

#include "AppFixture.h"
#include "ModalWatcher.h"
#include "PlanFixtures.h"
#include "UrlRecorder.h"
#include "app/MainWindow.h"
#include "app/TabPane.h"
#include "plans/ZipArchive.h"
#include "ui/FileDialog.h"
#include "ui/HelpWindow.h"
#include "ui/InfoDialogs.h"
#include "ui/MessageBox.h"
#include "ui/PlanListPage.h"
#include "ui/Texts.h"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QtTest>

#include <fstream>

using namespace sonavell;
using sonavell::test::ModalWatcher;
using sonavell::uitest::AppFixture;

namespace {

// QFile::decodeName turns the path's raw bytes into a QString by the platform's file name rules,
// so a name such as 备份.zip keeps its characters when it is handed to the file dialog or sought in
// a message.
QString qPath(const std::filesystem::path& path)
{
    return QFile::decodeName(path.c_str());
}

// Searches the whole tree of children, not just the direct ones. It gives null when no button has
// that name, and the callers use the result unchecked, so the name must exist in the dialog.
QPushButton* button(QWidget* dialog, const char* name)
{
    return dialog->findChild<QPushButton*>(QLatin1String(name));
}

// Sample lists of three kinds, as the user would have made them.
void fillPlans(AppContext& app)
{
    // The counts 3, 2 and 1 come back in the restore test: as the numbers in the preview, as the
    // rows of the page and as the size of the holiday list. Change them together.
    app.plans.replaceList(test::sampleList<EverydayPlan>(u"上课铃", 3));
    app.plans.replaceList(test::sampleList<EveryweekPlan>(u"早操", 2));
    app.plans.replaceList(test::sampleList<HolidayRange>(u"国庆", 1));
    for (PlanKind kind : kAllPlanKinds)
        app.plans.save(kind);
}

// Opens the backup dialog from the menu and presses one of its buttons; `more` runs inside.
void pressInBackupDialog(MainWindow* window, const char* buttonName)
{
    // The watcher has to stand before the command runs, since the checks right after runCommand
    // expect the dialog to have come and gone.
    ModalWatcher watcher(QStringLiteral("backupNoteDialog"), [&](QDialog* dialog) {
        // click() runs directly connected slots before it returns, so dialogs opened by the button
        // are dealt with inside this call. Only then is the backup dialog itself closed.
        button(dialog, buttonName)->click();
        dialog->reject();
    });
    window->runCommand(MainWindow::Command::backup);
    // A failed QVERIFY leaves only this helper. The failure is recorded, but the calling test goes
    // on with its next line.
    QVERIFY(watcher.triggered());
    QVERIFY(!watcher.timedOut());
}

// Counts what the page's view shows, not what the store holds. The two can differ after the store
// is changed directly, until the page is refilled.
int rowsOf(MainWindow* window, PlanKind kind)
{
    return window->tabPane()->page(kind)->list()->model()->rowCount();
}

} // namespace

// Drives the real main window from a fresh AppFixture, or the about box alone. Modal dialogs are
// handled by ModalWatcher callbacks set up beforehand, and file dialogs get their answer in
// advance through setNextSaveFileName or setNextFileName. The results are then read from the
// store, the page's rows, the message texts and the files.
class HelpAndBackupTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function. The shown texts are static and outlive a test,
    // so without clearing them last() could find a message of an earlier one.
    void init() { MessageBox::clearShownTexts(); }

    void f1OpensTheHelpInTheProgramsLanguage()
    {
        AppFixture f;
        QVERIFY(f.start());
        MainWindow* window = f.app().mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTest::keyClick(window, Qt::Key_F1);
        // Polls while events are processed, so the help window may take a few turns of the event
        // loop to appear.
        QTRY_VERIFY(window->helpWindow() && window->helpWindow()->isVisible());
        const QString text = window->helpWindow()->browser()->toPlainText();
        for (const char16_t* heading : {u"使用", u"键盘操作", u"备份与恢复", u"文件位置", u"节假日与日历文件", u"输出设备"})
            QVERIFY2(text.contains(QString::fromUtf16(heading)), qPrintable(QString::fromUtf16(heading)));
        // A link of the contents moves within the page; F1 again shows the same window.
        HelpWindow* help = window->helpWindow();
        // The key goes to the main window again while the help window exists. Comparing the
        // pointers shows that the window was reused and not replaced by a second one.
        QTest::keyClick(window, Qt::Key_F1);
        QCOMPARE(window->helpWindow(), help);

        // The English page has the same sections.
        QFile english(QStringLiteral(":/help/help_en.html"));
        // Read straight from the resources, because the window opened above shows the Chinese
        // page.
        QVERIFY(english.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(english.readAll());
        for (const char* heading : {"Using it", "Keyboard", "Backing up and restoring", "Where the files are",
                                    "Holidays and calendar files", "The output device"})
            QVERIFY2(page.contains(QLatin1String(heading)), heading);
        // The same resource as above in its URL form: QFile takes the ":/" prefix, a URL needs
        // "qrc:/".
        QCOMPARE(HelpWindow::pageFor(QLocale::English), QStringLiteral("qrc:/help/help_en.html"));
        QCOMPARE(HelpWindow::pageFor(QLocale::Chinese), QStringLiteral("qrc:/help/help_zh.html"));
    }

    void aboutBoxShowsTheLicenceAndCopyright()
    {
        test::UrlRecorder urls;
        ModalWatcher watcher(QStringLiteral("aboutDialog"), [&](QDialog* dialog) {
            auto* copyright = dialog->findChild<QLabel*>(QStringLiteral("copyright"));
            QVERIFY(copyright->text().contains(QStringLiteral("2026 Sonavell")));
            QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("licence"))->text().contains(QStringLiteral("GNU")));
            auto* link = dialog->findChild<QLabel*>(QStringLiteral("licenceLink"));
            // Emits the label's signal in place of a mouse click on the link. The signal would
            // carry any address, so the next check makes sure that the label's own text holds this
            // one.
            emit link->linkActivated(QStringLiteral("https://www.gnu.org/licenses/gpl-3.0.html"));
            QVERIFY(link->text().contains(QStringLiteral("gpl-3.0")));
            dialog->accept();
        });
        runAboutDialog(nullptr);
        QVERIFY(watcher.triggered());
        // Compares the whole list, so a link opened twice fails as well as one not opened at all.
        QCOMPARE(urls.opened(), QList<QUrl> {QUrl(QStringLiteral("https://www.gnu.org/licenses/gpl-3.0.html"))});
    }

    void exportThenRestoreBringsBackEveryList()
    {
        AppFixture f;
        QVERIFY(f.start());
        fillPlans(f.context());
        MainWindow* window = f.app().mainWindow();
        window->tabPane()->tabControl()->setCurrentIndex(1);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QString archive = qPath(f.home.root() / "备份.zip");

        // Must come before the press, which runs the whole export before it returns.
        FileDialog::setNextSaveFileName(archive);
        pressInBackupDialog(window, "exportButton");
        QVERIFY(MessageBox::shownTexts().last().contains(archive));
        // An independent program tests the archive's entries and returns 0 when it finds no error.
        // The test therefore needs unzip on the search path; if it can't be started, execute()
        // returns a negative value and the comparison fails.
        QCOMPARE(QProcess::execute(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive}), 0);

        // The lists change after the backup ...
        const auto everyday = f.context().plans.everyday();
        // Takes three entries from index 0 on, which is the whole daily list of fillPlans.
        f.context().plans.erase(PlanKind::everyday, 0, 3);
        f.context().plans.save(PlanKind::everyday);
        f.context().plans.erase(PlanKind::holiday, 0);
        f.context().plans.save(PlanKind::holiday);
        // The store was changed past the page, so the page is told to read it again. The 0 rows
        // checked next give the later 3 something to differ from.
        window->tabPane()->page(PlanKind::everyday)->refillList();
        QCOMPARE(rowsOf(window, PlanKind::everyday), 0);

        // ... and the restore shows what it holds before it takes it.
        QStringList shown;
        // This dialog opens from within the backup dialog's button press, so its watcher is set up
        // outside and waits while pressInBackupDialog runs its own.
        ModalWatcher preview(QStringLiteral("restorePreviewDialog"), [&](QDialog* dialog) {
            auto* tree = dialog->findChild<QTreeWidget*>(QStringLiteral("restoreContents"));
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                shown << tree->topLevelItem(i)->text(0);
            // Top-level item 1 is the line of the daily plans, as the list compared below shows;
            // its first child is the first sample entry, numbered from 0.
            QCOMPARE(tree->topLevelItem(1)->child(0)->text(0), QStringLiteral("上课铃0"));
            button(dialog, "restoreButton")->click();
        });
        FileDialog::setNextFileName(archive);
        pressInBackupDialog(window, "restoreButton");
        QVERIFY(preview.triggered());
        // Kinds without entries have a line too, with a count of 0.
        QCOMPARE(shown, (QStringList {QStringLiteral("一次性定时播放：0 条"), QStringLiteral("每天定时播放：3 条"),
                                      QStringLiteral("每周定时播放：2 条"), QStringLiteral("每月定时播放：0 条"),
                                      QStringLiteral("排除节假日：1 条")}));
        QCOMPARE(f.context().plans.everyday(), everyday);
        QCOMPARE(f.context().plans.holiday().size(), 1u);
        // No refillList() here: the rows go from 0 to 3 only if the restore itself brings the page
        // up to date.
        QCOMPARE(rowsOf(window, PlanKind::everyday), 3);
        // Saved: a start from the files finds the restored lists.
        PlanStore reread(f.planFolder(), f.clock);
        // A second store on the same folder knows nothing of the first one's memory, so equal
        // lists can only have come from the files.
        reread.load(std::span(kAllPlanKinds));
        QCOMPARE(reread.everyday(), everyday);
    }

    void aDamagedOrCancelledRestoreChangesNothing()
    {
        AppFixture f;
        QVERIFY(f.start());
        fillPlans(f.context());
        MainWindow* window = f.app().mainWindow();
        const QString archive = qPath(f.home.root() / "plans.zip");
        FileDialog::setNextSaveFileName(archive);
        pressInBackupDialog(window, "exportButton");

        // The weekly data file of the backup no longer the one its count file names.
        QFile file(archive);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        std::vector<ZipEntry> entries = readZip(std::string_view(bytes.constData(), std::size_t(bytes.size()))).entries;
        // Flips the lowest bit of the eleventh byte, for example 0x40 to 0x41, and leaves the
        // length as it was. The archive is then written anew around the changed entry, so the
        // damage lies in the plan data.
        for (ZipEntry& entry : entries)
            if (entry.name == "Sonavell/everyweek_d")
                entry.bytes[10] ^= 1;
        const std::string damaged = writeZip(entries, {});
        const std::filesystem::path damagedPath = f.home.root() / "damaged.zip";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the restore reads it.
        std::ofstream(damagedPath, std::ios::binary).write(damaged.data(), std::streamsize(damaged.size()));

        // Leaves one of the two weekly entries, so the store differs from both archives. A restore
        // that went through by mistake would bring back two and be noticed.
        f.context().plans.erase(PlanKind::everyweek, 0);
        const auto weekly = f.context().plans.everyweek();
        {
            // Here the watcher is expected not to fire. Should the preview appear after all, it is
            // rejected so that the test fails instead of hanging. The block ends this watcher
            // before the next one waits for the same dialog.
            ModalWatcher noPreview(QStringLiteral("restorePreviewDialog"), [](QDialog* dialog) { dialog->reject(); }, 500);
            FileDialog::setNextFileName(qPath(damagedPath));
            pressInBackupDialog(window, "restoreButton");
            QVERIFY(!noPreview.triggered());
        }
        // The message names the count file, although the changed byte is in everyweek_d.
        QVERIFY(MessageBox::shownTexts().last().contains(QStringLiteral("everyweek_c")));
        QCOMPARE(f.context().plans.everyweek(), weekly);

        // A sound backup, cancelled at its preview.
        ModalWatcher cancel(QStringLiteral("restorePreviewDialog"), [](QDialog* dialog) { button(dialog, "cancelButton")->click(); });
        FileDialog::setNextFileName(archive);
        pressInBackupDialog(window, "restoreButton");
        QVERIFY(cancel.triggered());
        // Still the single entry left by the erase, though the archive holds two.
        QCOMPARE(f.context().plans.everyweek(), weekly);
    }
};

QTEST_MAIN(HelpAndBackupTest)
#include "HelpAndBackupTest.moc"
