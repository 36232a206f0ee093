// The repair run: the tool's exact arguments, the busy dialog that cannot be cancelled while
// timers go on, a missing or crashing tool, and the real mp3val on a damaged file.

#include "ModalWatcher.h"
#include "TempHome.h"
#include "DamagedMp3.h"
#include "TestAudioFiles.h"
#include "system/Settings.h"
#include "ui/BusySpinner.h"
#include "ui/Mp3Repair.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>

using namespace sonavell;
using test::ModalWatcher;

namespace {

QString qPath(const std::filesystem::path& path)
{
    return QFile::decodeName(path.c_str());
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class Mp3RepairTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        m_record = qPath(m_home->root() / "arguments.txt");
        qputenv("SONAVELL_TEST_RECORD", QFile::encodeName(m_record));
    }
    void cleanup()
    {
        qunsetenv("SONAVELL_TEST_RECORD");
        m_home.reset();
    }

    void argumentsAreFixAndTheAbsolutePath()
    {
        QVERIFY(QDir::setCurrent(qPath(m_home->root())));
        QCOMPARE(Mp3Repair::arguments(QStringLiteral("-nb.mp3")),
                 (QStringList {QStringLiteral("-f"), qPath(m_home->root()) + QStringLiteral("/-nb.mp3")}));
    }

    // No shell and no quoting: whatever the file is called reaches the tool as one argument,
    // and nothing in the name runs.
    void theToolGetsTheFileNameUnchanged_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("blank") << QStringLiteral("school bell.mp3");
        QTest::newRow("quotes") << QStringLiteral("say \"hi\" 'there'.mp3");
        QTest::newRow("command substitution") << QStringLiteral("$(touch pwned)`touch pwned`.mp3");
        QTest::newRow("separators") << QStringLiteral("a; touch pwned & b | c.mp3");
        QTest::newRow("leading dash") << QStringLiteral("-nb.mp3");
        QTest::newRow("chinese") << QStringLiteral("上课铃.mp3");
    }
    void theToolGetsTheFileNameUnchanged()
    {
        QFETCH(QString, name);
        const QString tool = writeTool("printf '%s\\n' \"$@\" > \"$SONAVELL_TEST_RECORD\"\n");
        const QString file = qPath(m_home->root()) + QStringLiteral("/") + name;
        test::writeFile(std::filesystem::path(QFile::encodeName(file).toStdString()), "mp3");
        QVERIFY(QDir::setCurrent(qPath(m_home->root())));

        ModalWatcher bound(QStringLiteral("repairDialog"), [](QDialog*) {});
        Mp3Repair::run(file, nullptr, tool);
        QVERIFY(!bound.timedOut());
        QCOMPARE(QString::fromUtf8(readBytes(m_record)), QStringLiteral("-f\n") + file + QStringLiteral("\n"));
        QVERIFY(!QFile::exists(qPath(m_home->root() / "pwned")));
    }

    void theBusyDialogWaitsForTheToolAndCannotBeCancelled()
    {
        const QString tool = writeTool("sleep 1\nprintf done > \"$SONAVELL_TEST_RECORD\"\n");
        int ticks = 0;
        QTimer other; // stands for the scheduler's timers, which must go on meanwhile
        connect(&other, &QTimer::timeout, this, [&] { ++ticks; });
        other.start(20);

        bool checked = false;
        ModalWatcher watcher(QStringLiteral("repairDialog"), [&](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("正在修复mp3文件…"));
            QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("repairText"))->text(),
                     QStringLiteral("正在修复mp3文件…"));
            auto* spinner = dialog->findChild<BusySpinner*>(QStringLiteral("spinner"));
            QVERIFY(spinner && spinner->isRunning());
            QVERIFY(!(dialog->windowFlags() & Qt::WindowCloseButtonHint));
            QTest::keyClick(dialog, Qt::Key_Escape);
            dialog->close();
            dialog->reject();
            QVERIFY(dialog->isVisible());
            checked = true;
        });
        Mp3Repair::run(qPath(m_home->root() / "a.mp3"), nullptr, tool);
        QVERIFY(checked);
        QVERIFY(!watcher.timedOut());
        QCOMPARE(readBytes(m_record), QByteArray("done")); // it ended only after the tool had
        QVERIFY(ticks > 5);
    }

    // Nothing to wait for: the dialog ends by itself, and a test bound would close it if not.
    void aMissingToolEndsTheRepairAtOnce_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::newRow("not found") << QString();
        QTest::newRow("removed") << QStringLiteral("/nonexistent/mp3val");
        QTest::newRow("not a program") << QStringLiteral("@");
    }
    void aMissingToolEndsTheRepairAtOnce()
    {
        QFETCH(QString, tool);
        if (tool == QLatin1String("@")) {
            tool = qPath(m_home->root() / "notes.txt");
            test::writeFile(m_home->root() / "notes.txt", "not a program");
        }
        ModalWatcher watcher(QStringLiteral("repairDialog"), [](QDialog*) {});
        Mp3Repair::run(qPath(m_home->root() / "a.mp3"), nullptr, tool);
        QVERIFY(!watcher.timedOut());
        QVERIFY(!test::findModalDialog(QStringLiteral("repairDialog")));
    }

    // A tool that dies of a signal has ended too.
    void aCrashedToolEndsTheRepair()
    {
        const QString tool = writeTool("kill -KILL $$\n");
        ModalWatcher watcher(QStringLiteral("repairDialog"), [](QDialog*) {});
        Mp3Repair::run(qPath(m_home->root() / "a.mp3"), nullptr, tool);
        QVERIFY(!watcher.timedOut());
    }

    // Two stacked ID3v2 tags and then 100 KB of zero bytes before the audio: mp3val drops
    // the garbage and rewrites the file, keeping the original as .bak.
    void theRealToolRewritesADamagedFile()
    {
        if (settings::mp3valPath().empty())
            QSKIP("mp3val is not installed (scripts/install-deps.sh)");
        const QString clean = qPath(m_home->root() / "clean.mp3");
        QVERIFY(test::writeToneMp3(m_home->root() / "clean.mp3", test::ToneMp3 {}));
        const QString damaged = qPath(m_home->root() / "damaged.mp3");
        QCOMPARE(test::writeStackedTagsAndGarbage(clean, damaged), QString());
        const QByteArray before = readBytes(damaged);

        ModalWatcher bound(QStringLiteral("repairDialog"), [](QDialog*) {}, 30000);
        Mp3Repair::run(damaged, nullptr);
        QVERIFY(!bound.timedOut());
        QCOMPARE(readBytes(damaged + QStringLiteral(".bak")), before);
        QVERIFY(readBytes(damaged).size() < before.size() - 100000);
    }

private:
    QString writeTool(const char* body)
    {
        const QString tool = qPath(m_home->root() / "tool" / "mp3val");
        test::writeFile(m_home->root() / "tool" / "mp3val", std::string("#!/bin/sh\n") + body);
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return tool;
    }

    std::unique_ptr<test::TempHome> m_home;
    QString m_record;
};

QTEST_MAIN(Mp3RepairTest)
#include "Mp3RepairTest.moc"
