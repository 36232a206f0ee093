// How the program ends, or does not: the exit question, the window's close button, log-off
// or shut-down, SIGTERM and SIGINT, and the withdrawn version.

#include "AppFixture.h"
#include "ModalWatcher.h"
#include "UrlRecorder.h"

#include "ui/Texts.h"
#include "app/MainWindow.h"
#include "ui/MessageBox.h"
#include "ui/NowPlayingPane.h"
#include "online/OnlineChecks.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <csignal>

using namespace sonavell;
using sonavell::uitest::AppFixture;

namespace {

// Two requests of which the first is playing and the second waits (one starts per tick).
void playOneWaitOne(AppFixture& f)
{
    // The order matters: the tick starts the request at the front, so index 0 plays and index 1 is
    // the one left waiting.
    f.context().playQueue.enqueue(f.request(u"早操"));
    f.context().playQueue.enqueue(f.request(u"午休"));
    f.tickPlayback();
    QVERIFY(f.context().playQueue.at(0).playing);
    QVERIFY(!f.context().playQueue.at(1).playing);
}

// Counts lines, not occurrences: a line that holds the text twice still adds one.
int linesWith(const QStringList& lines, const QString& text)
{
    int count = 0;
    for (const QString& line : lines)
        count += line.contains(text) ? 1 : 0;
    return count;
}

} // namespace

class EndingTest : public QObject {
    Q_OBJECT
private slots:
    void exitAnsweredNoGoesOn();
    void exitAnsweredYesStopsAndLogs();
    void closeButtonAsksTheSameQuestion();
    void sessionEndStopsButStays();
    void terminationSignalStopsAndEnds_data();
    void terminationSignalStopsAndEnds();
    void withdrawnVersionNeverEndsThePlayerByItself_data();
    void withdrawnVersionNeverEndsThePlayerByItself();
};

void EndingTest::exitAnsweredNoGoesOn()
{
    AppFixture f;
    QVERIFY(f.start());
    playOneWaitOne(f);
    // A spy records only what is emitted after its creation, so it has to exist before the exit
    // command runs.
    QSignalSpy ended(&f.app(), &Application::ended);

    MessageBox::setNextAnswer(QMessageBox::No);
    f.app().mainWindow()->runCommand(MainWindow::Command::exit);
    QCOMPARE(MessageBox::shownTexts(), QStringList {texts::t(u"确定退出吗？")});
    QCOMPARE(f.app().state(), Application::State::running);
    QCOMPARE(ended.count(), 0);
    QVERIFY(f.app().mainWindow()->isVisible());
    QCOMPARE(f.context().playQueue.size(), 2);
    // One request is playing at this point, so the empty log also shows that starting a play
    // writes no line; the line comes when the play ends.
    QVERIFY(f.logLines().isEmpty());
}

void EndingTest::exitAnsweredYesStopsAndLogs()
{
    AppFixture f;
    QVERIFY(f.start());
    // Two playing, one waiting.
    f.context().playQueue.enqueue(f.request(u"a"));
    f.context().playQueue.enqueue(f.request(u"b"));
    f.context().playQueue.enqueue(f.request(u"c"));
    // One tick starts one request, so two ticks set a and b playing and leave c waiting.
    f.tickPlayback();
    f.tickPlayback();
    QSignalSpy ended(&f.app(), &Application::ended);

    MessageBox::setNextAnswer(QMessageBox::Yes);
    f.app().mainWindow()->runCommand(MainWindow::Command::exit);
    QCOMPARE(f.app().state(), Application::State::ended);
    QCOMPARE(ended.count(), 1);
    QVERIFY(!f.app().mainWindow()->isVisible());
    const QStringList lines = f.logLines();
    // One line for each of the two interrupted plays; the waiting request is dropped without an
    // entry, which the check for c confirms.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(linesWith(lines, texts::t(u"   用户终止播放        名称：")), 2);
    QCOMPARE(linesWith(lines, texts::t(u"名称：c")), 0);
}

void EndingTest::closeButtonAsksTheSameQuestion()
{
    AppFixture f;
    QVERIFY(f.start());
    MessageBox::setNextAnswer(QMessageBox::No);
    // close() returns false when the window ignores its close event, which is how the answer No
    // keeps the program open.
    QVERIFY(!f.app().mainWindow()->close());
    QCOMPARE(MessageBox::shownTexts(), QStringList {texts::t(u"确定退出吗？")});
    QVERIFY(f.app().mainWindow()->isVisible());

    // The question is asked anew on the second attempt, so it needs its own answer.
    MessageBox::setNextAnswer(QMessageBox::Yes);
    f.app().mainWindow()->close();
    QCOMPARE(f.app().state(), Application::State::ended);
}

void EndingTest::sessionEndStopsButStays()
{
    AppFixture f;
    QVERIFY(f.start());
    playOneWaitOne(f);
    f.app().onSessionEnd();
    QCOMPARE(f.app().state(), Application::State::running);
    QVERIFY(f.app().mainWindow()->isVisible());
    const QStringList lines = f.logLines();
    // Only the playing request is logged, as with the exit command, but under the shut-down
    // wording in place of the user's.
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines[0].contains(texts::t(u"   关机终止播放        名称：早操 ◆ 关机终止播放 ◆ ")));
}

void EndingTest::terminationSignalStopsAndEnds_data()
{
    // The column name must equal the variable name in QFETCH. The test function runs once per row,
    // with a new fixture each time.
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
}

void EndingTest::terminationSignalStopsAndEnds()
{
    QFETCH(int, signalNumber);
    AppFixture f;
    QVERIFY(f.start());
    playOneWaitOne(f);
    // The signal is raised only after start(): under the default action either signal would kill
    // the test process itself.
    QSignalSpy ended(&f.app(), &Application::ended);

    ::raise(signalNumber);
    // The end may come later, from the event loop, so this keeps processing events until the spy
    // has its one entry or five seconds have passed.
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 5000);
    QCOMPARE(f.app().state(), Application::State::ended);
    const QStringList lines = f.logLines();
    QCOMPARE(lines.size(), 1);
    QCOMPARE(linesWith(lines, texts::t(u"关机终止播放")), 1);
    QVERIFY(lines[0].contains(texts::t(u"名称：早操")));
    // Unlike the exit command and the close button, a signal ends the program without asking.
    QVERIFY(MessageBox::shownTexts().isEmpty());
}

void EndingTest::withdrawnVersionNeverEndsThePlayerByItself_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QMessageBox::StandardButton>("exitAnswer");
    QTest::addColumn<bool>("ends");
    QTest::newRow("cancelled") << QStringLiteral("cancelButton") << false << QMessageBox::No << false;
    QTest::newRow("download, stay") << QStringLiteral("downloadButton") << true << QMessageBox::No << false;
    QTest::newRow("download, exit") << QStringLiteral("downloadButton") << true << QMessageBox::Yes << true;
}

// "_must" in an answer that anyone on the network path can write: the dialog, and bells
// that play on; only the user's own exit ends the program, logged as every exit is.
void EndingTest::withdrawnVersionNeverEndsThePlayerByItself()
{
    QFETCH(QString, button);
    QFETCH(bool, asked);
    QFETCH(QMessageBox::StandardButton, exitAnswer);
    QFETCH(bool, ends);
    AppFixture f;
    f.options.startOnlineChecks = true;
    QVERIFY(f.start());
    playOneWaitOne(f);
    QSignalSpy ended(&f.app(), &Application::ended);
    test::UrlRecorder urls;
    MessageBox::clearShownTexts();
    MessageBox::setNextAnswer(exitAnswer);
    bool playedUnderTheDialog = false;
    test::ModalWatcher watcher(QStringLiteral("newVersionDialog"), [&](QDialog* dialog) {
        playedUnderTheDialog = f.context().playQueue.size() == 2 && f.context().playQueue.at(0).playing;
        dialog->findChild<QPushButton*>(button)->click();
    });
    emit f.app().onlineChecks()->versionObsolete();
    QTRY_VERIFY(watcher.triggered());
    QVERIFY(!watcher.timedOut());
    QVERIFY(playedUnderTheDialog);
    QCOMPARE(MessageBox::shownTexts(), asked ? QStringList {texts::t(u"确定退出吗？")} : QStringList {});
    QCOMPARE(f.app().state(), ends ? Application::State::ended : Application::State::running);
    QCOMPARE(ended.count(), ends ? 1 : 0);
    const QStringList lines = f.logLines();
    QCOMPARE(lines.size(), ends ? 1 : 0);
    if (ends)
        QCOMPARE(linesWith(lines, texts::t(u"   用户终止播放        名称：早操")), 1);
    else
        QCOMPARE(f.context().playQueue.size(), 2);
}

QTEST_MAIN(EndingTest)
#include "EndingTest.moc"
