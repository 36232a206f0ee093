// The storage note, the about box and the start-at-login dialog with its autostart entry.

#include "ModalWatcher.h"
#include "TempHome.h"
#include "UrlRecorder.h"
#include "system/Settings.h"
#include "app/Autostart.h"
#include "ui/InfoDialogs.h"
#include "ui/MessageBox.h"

#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <filesystem>
#include <memory>

using namespace sonavell;
using test::ModalWatcher;

namespace {

// Decodes the bytes of the path as Qt does for file names, so paths with Chinese characters
// compare equal to those the program shows.
QString qPath(const std::filesystem::path& path)
{
    return QFile::decodeName(path.c_str());
}

// A missing label gives a text with its name, such as "<no stateText>", so the comparison fails
// with a readable message instead of using a null pointer.
QString labelText(QDialog* dialog, const char* name)
{
    auto* label = dialog->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

QPushButton* button(QDialog* dialog, const char* name)
{
    return dialog->findChild<QPushButton*>(QLatin1String(name));
}

// A file that cannot be opened reads as empty text, which lets a caller poll for a file that is
// still to be written.
QString readText(const std::filesystem::path& path)
{
    QFile file(qPath(path));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// Each test, and each row of a data-driven one, runs between init() and cleanup() with a home
// folder of its own. The dialogs are modal, so a ModalWatcher is placed first, its lambda checks
// and closes the dialog, and the run function returns after that.
class InfoDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { MessageBox::setAnswerAllForTests(true); }

    void init()
    {
        // The shown texts are shared by all tests, so they are cleared here. Otherwise a message
        // from an earlier test would spoil a later check that none was shown.
        MessageBox::clearShownTexts();
        m_home = std::make_unique<test::TempHome>();
        // A value from the user's session would send the autostart entry into that folder instead
        // of ".config" below the temporary home.
        qunsetenv("XDG_CONFIG_HOME");
    }
    // Runs after a failed test too. It also ensures that the old home is gone before init() makes
    // the next one, since assigning to m_home alone would build the new one first.
    void cleanup() { m_home.reset(); }

    void planFileListLinesUpItsColumns()
    {
        // The second column starts at character 15 in each line: "once_c" has 6 characters and 9
        // blanks, "everymonth_c" has 12 and 3. Every line ends with CR LF, the last one too.
        QCOMPARE(planFileListText(), QStringLiteral("once_c         once_d\r\n"
                                                    "everyday_c     everyday_d\r\n"
                                                    "everyweek_c    everyweek_d\r\n"
                                                    "everymonth_c   everymonth_d\r\n"
                                                    "holiday_c      holiday_d\r\n"));
    }

    void backupNoteShowsTheFilesAndTheFolder()
    {
        const std::filesystem::path folder = m_home->home() / "Documents" / "Sonavell";
        test::UrlRecorder urls;
        int result = 0;
        // QCOMPARE and QVERIFY return only from the lambda when they fail, so the dialog is then
        // not closed by it and result stays 0. The checks after the run therefore matter as well.
        ModalWatcher watcher(QStringLiteral("backupNoteDialog"), [&](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("播放计划备份与恢复"));
            QCOMPARE(labelText(dialog, "filesTitle"), QStringLiteral("播放计划保存在如下文件中："));
            QCOMPARE(labelText(dialog, "backupHint"), QStringLiteral("备份：复制这些文件一份到别处"));
            QCOMPARE(labelText(dialog, "restoreHint"), QStringLiteral("恢复：将备份的文件覆盖回即可"));
            QCOMPARE(labelText(dialog, "folderTitle"), QStringLiteral("播放计划（文件）存储位置："));

            auto* list = dialog->findChild<QLabel*>(QStringLiteral("fileList"));
            // Five pieces mean that the label has no line break at its end, unlike
            // planFileListText(), whose last line has one. The next check shows that the breaks
            // here are a bare LF.
            QCOMPARE(list->text().split(u'\n').size(), 5);
            QVERIFY(list->text().startsWith(QStringLiteral("once_c         once_d\n")));
            // The columns are lined up with blanks, which works only in a font of fixed width.
            QVERIFY(QFontInfo(list->font()).fixedPitch());

            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("planFolderEdit"));
            QVERIFY(edit->isReadOnly());
            QCOMPARE(edit->text(), qPath(folder));
            QCOMPARE(button(dialog, "browseButton")->text(), QStringLiteral("浏览(&B)"));
            QCOMPARE(button(dialog, "cancelButton")->text(), QStringLiteral("取消(&C)"));
            QVERIFY(button(dialog, "cancelButton")->isDefault());

            // The folder was never saved to: opening it shows nothing from the program, and
            // the note stays open.
            button(dialog, "browseButton")->click();
            QVERIFY(dialog->isVisible());
            // Exactly one address is recorded, so nothing else was opened before or by the click.
            QCOMPARE(urls.opened(), QList<QUrl> {QUrl::fromLocalFile(qPath(folder))});

            // Connected before the click, because the click closes the dialog and emits finished()
            // with the code.
            connect(dialog, &QDialog::finished, this, [&](int code) { result = code; });
            button(dialog, "cancelButton")->click();
        });
        runBackupNoteDialog(folder, nullptr);
        QVERIFY(watcher.triggered());
        QVERIFY(!watcher.timedOut());
        // The dialog sets this code itself: a plain QDialog that is rejected finishes with 0,
        // which is also the value result starts with.
        QCOMPARE(result, 2);
        QVERIFY(MessageBox::shownTexts().isEmpty());
        QVERIFY(!std::filesystem::exists(folder)); // neither created nor written
    }

    void escapeClosesTheBackupNoteWithTwo()
    {
        int result = 0;
        ModalWatcher watcher(QStringLiteral("backupNoteDialog"), [&](QDialog* dialog) {
            connect(dialog, &QDialog::finished, this, [&](int code) { result = code; });
            // QDialog turns Escape into reject(), which would finish with 0. The dialog must give
            // the same 2 here as its cancel button.
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        runBackupNoteDialog(m_home->root() / "plans", nullptr);
        QVERIFY(!watcher.timedOut());
        QCOMPARE(result, 2);
    }

    void aboutBox()
    {
        int result = 0;
        ModalWatcher watcher(QStringLiteral("aboutDialog"), [&](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("关于"));
            QCOMPARE(labelText(dialog, "productVersion"), QStringLiteral("Sonavell 2.1.6"));
            QCOMPARE(labelText(dialog, "description"), QStringLiteral("简介：定时播放音乐"));
            auto* icon = dialog->findChild<QLabel*>(QStringLiteral("icon"));
            // A null pixmap would mean that the image was not found or could not be read.
            QVERIFY(!icon->pixmap().isNull());
            QCOMPARE(button(dialog, "okButton")->text(), QStringLiteral("确定(&O)"));
            QVERIFY(button(dialog, "okButton")->isDefault());
            connect(dialog, &QDialog::finished, this, [&](int code) { result = code; });
            button(dialog, "okButton")->click();
        });
        runAboutDialog(nullptr);
        QVERIFY(!watcher.timedOut());
        // The same value as QDialog::Accepted.
        QCOMPARE(result, 1);
    }

    // The expected texts follow two steps of the desktop entry format. Inside the quotes of Exec,
    // a double quote, backtick, dollar or backslash gets a backslash before it. Then the value is
    // escaped as a string, which doubles each backslash.
    void execValueQuotesAndEscapes_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("installed") << QStringLiteral("/usr/bin/sonavell") << QStringLiteral("\"/usr/bin/sonavell\" 1");
        QTest::newRow("blank") << QStringLiteral("/home/a b/sonavell") << QStringLiteral("\"/home/a b/sonavell\" 1");
        // The quote first becomes \" and the second step doubles the backslash, so the file holds
        // two backslashes and the quote. The rest of the backslashes here belong to the C++
        // literal.
        QTest::newRow("double quote") << QStringLiteral("/x/a\"b") << QStringLiteral("\"/x/a\\\\\"b\" 1");
        QTest::newRow("dollar and backtick") << QStringLiteral("/x/$a`b") << QStringLiteral("\"/x/\\\\$a\\\\`b\" 1");
        // One backslash becomes two in the quoting step and four in the string step.
        QTest::newRow("backslash") << QStringLiteral("/x/a\\b") << QStringLiteral("\"/x/a\\\\\\\\b\" 1");
        // A single percent sign would begin a field code such as %f, so it is doubled.
        QTest::newRow("percent") << QStringLiteral("/x/100%") << QStringLiteral("\"/x/100%%\" 1");
        // Quoting leaves a line break alone, so only the string step applies and writes it as \n
        // with one backslash.
        QTest::newRow("line break") << QStringLiteral("/x/a\nb") << QStringLiteral("\"/x/a\\nb\" 1");
        QTest::newRow("chinese") << QStringLiteral("/home/校园/sonavell") << QStringLiteral("\"/home/校园/sonavell\" 1");
    }
    void execValueQuotesAndEscapes()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QCOMPARE(autostart::execValue(program), exec);
    }

    void entryLiesInTheConfigFolder()
    {
        QCOMPARE(autostart::entryPath(), m_home->home() / ".config" / "autostart" / "sonavell.desktop");
        // The blank in the folder name shows that the variable is taken as one path.
        const std::filesystem::path config = m_home->root() / "xdg config";
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(qPath(config)));
        QCOMPARE(autostart::entryPath(), config / "autostart" / "sonavell.desktop");
        // The XDG base directory rules demand an absolute path here, so the default below the home
        // folder applies again.
        qputenv("XDG_CONFIG_HOME", "relative/config"); // not absolute: ignored
        QCOMPARE(autostart::entryPath(), m_home->home() / ".config" / "autostart" / "sonavell.desktop");
        qunsetenv("XDG_CONFIG_HOME");
    }

    // The entry written for program paths of every kind passes the desktop-entry validator,
    // and GLib's launcher, which desktops use for autostart entries, starts exactly that
    // program with the single argument "1".
    void entryStartsTheProgramWithOne_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("sonavell");
        QTest::newRow("blank") << QStringLiteral("build dir/sonavell");
        // The special characters stand in the folder name. They cover those that need a backslash
        // in Exec and others, such as ; and &, that a shell would act on if the path were not
        // quoted.
        QTest::newRow("shell characters") << QStringLiteral("a\"b$c`d\\e;f&g/sonavell");
        QTest::newRow("chinese") << QStringLiteral("校园广播/sonavell");
    }
    void entryStartsTheProgramWithOne()
    {
        QFETCH(QString, name);
        const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
        const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        if (gio.isEmpty() || validator.isEmpty())
            QSKIP("gio or desktop-file-validate is missing (scripts/install-deps.sh)");

        const QString program = qPath(m_home->root()) + QStringLiteral("/") + name;
        const QString record = qPath(m_home->root() / "arguments.txt");
        // A shell script plays the program. It writes its own path and then each argument on a
        // line of its own into the file named by SONAVELL_TEST_RECORD, so a split path or an extra
        // argument would change the lines.
        test::writeFile(std::filesystem::path(QFile::encodeName(program).toStdString()),
                        "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$SONAVELL_TEST_RECORD\"\n");
        // Without the execute permission the launcher could not start the script.
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QCOMPARE(autostart::enable(program), QString());
        const QString entry = qPath(autostart::entryPath());

        QProcess validate;
        validate.start(validator, {entry});
        QVERIFY(validate.waitForFinished(30000));
        QVERIFY2(validate.exitCode() == 0, validate.readAllStandardOutput().constData());

        QProcess launch;
        // setProcessEnvironment() replaces the whole environment, so the new variable is added to
        // a copy of the current one. The script inherits it through gio.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SONAVELL_TEST_RECORD"), record);
        launch.setProcessEnvironment(environment);
        launch.start(gio, {QStringLiteral("launch"), entry});
        QVERIFY(launch.waitForFinished(30000));
        QVERIFY2(launch.exitCode() == 0, launch.readAllStandardError().constData());
        // gio may end before the script has written anything, so the result is polled. The shell
        // creates the record empty before printf fills it, which is why the size is tested and not
        // only that the file exists.
        QTRY_VERIFY_WITH_TIMEOUT(QFile(record).size() > 0, 10000);
        // The path on the first line and a single "1" on the second: the blank or quote in a
        // folder name neither split the path nor was altered.
        QTRY_COMPARE_WITH_TIMEOUT(readText(std::filesystem::path(QFile::encodeName(record).toStdString())),
                                  program + QStringLiteral("\n1\n"), 10000);
    }

    void autostartDialogAddsAndRemovesTheEntry()
    {
        const QString program = qPath(settings::programFile());
        const std::filesystem::path entry = autostart::entryPath();
        bool done = false;
        ModalWatcher watcher(QStringLiteral("autostartDialog"), [&](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("开机自动运行"));
            QCOMPARE(labelText(dialog, "stateText"), QStringLiteral("当前状态：未设置开机自动运行"));
            // Only the end is compared, so the label may have words before the path.
            QVERIFY(labelText(dialog, "entryPath").endsWith(qPath(entry)));
            QVERIFY(button(dialog, "enableButton")->isEnabled());
            QVERIFY(!button(dialog, "disableButton")->isEnabled());

            button(dialog, "enableButton")->click();
            // The entry is written by the click itself while the dialog is still open, not when it
            // closes.
            QCOMPARE(readText(entry), autostart::entryText(program));
            // The path is put in here without escaping, so this check holds only while the path of
            // the test program has no character that execValue() changes.
            QVERIFY(readText(entry).contains(QStringLiteral("\nExec=\"") + program + QStringLiteral("\" 1\n")));
            QCOMPARE(labelText(dialog, "stateText"), QStringLiteral("当前状态：已设置开机自动运行"));
            QVERIFY(!button(dialog, "enableButton")->isEnabled());
            QVERIFY(button(dialog, "disableButton")->isEnabled());

            button(dialog, "disableButton")->click();
            QVERIFY(!std::filesystem::exists(entry));
            QCOMPARE(labelText(dialog, "stateText"), QStringLiteral("当前状态：未设置开机自动运行"));
            button(dialog, "closeButton")->click();
            // Set as the last step, so a check that fails earlier in the lambda leaves it false
            // and the test fails after the run too.
            done = true;
        });
        runAutostartDialog(nullptr);
        QVERIFY(done);
        QVERIFY(!watcher.timedOut());
        QVERIFY(MessageBox::shownTexts().isEmpty());
    }

    void anEntryForAnotherProgramCanBeRenewed()
    {
        // An entry for another path is neither "set" nor "not set". The enable button stays
        // enabled for it, and a click overwrites the entry with the path of this program.
        QCOMPARE(autostart::enable(QStringLiteral("/old/place/sonavell")), QString());
        const QString program = qPath(settings::programFile());
        QCOMPARE(autostart::state(program), autostart::State::setForAnotherProgram);
        ModalWatcher watcher(QStringLiteral("autostartDialog"), [&](QDialog* dialog) {
            QCOMPARE(labelText(dialog, "stateText"),
                     QStringLiteral("当前状态：已设置开机自动运行，但启动的是另一位置的程序"));
            QVERIFY(button(dialog, "enableButton")->isEnabled());
            button(dialog, "enableButton")->click();
            QCOMPARE(labelText(dialog, "stateText"), QStringLiteral("当前状态：已设置开机自动运行"));
            dialog->accept();
        });
        runAutostartDialog(nullptr);
        QVERIFY(!watcher.timedOut());
        QCOMPARE(autostart::state(program), autostart::State::setForThisProgram);
    }

    void anEntryThatCannotBeWrittenIsReported()
    {
        // A file where the autostart folder must be.
        test::writeFile(m_home->home() / ".config" / "autostart", "in the way");
        const QString message = autostart::enable(QStringLiteral("/usr/bin/sonavell"));
        // Only the fixed text and the path are compared, since what follows them may differ
        // between systems.
        QVERIFY(message.startsWith(QStringLiteral("写文件失败：\n") + qPath(autostart::entryPath())));
        // The failed attempt must leave no half-made entry behind, and reading the state must cope
        // with a path that leads through a plain file.
        QCOMPARE(autostart::state(QStringLiteral("/usr/bin/sonavell")), autostart::State::notSet);
        QCOMPARE(autostart::disable(), QString()); // nothing to remove
    }

private:
    // Made in init() and released in cleanup(), so it is null outside a test. A pointer is used so
    // that each test can have a new home within the one test object.
    std::unique_ptr<test::TempHome> m_home;
};

QTEST_MAIN(InfoDialogsTest)
#include "InfoDialogsTest.moc"
