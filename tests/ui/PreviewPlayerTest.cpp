// The preview player's flow over scripted graphs: open, the repair between two builds, the
// messages, the 50 ms progress text, seeking and the end of the file.

#include "ScriptedPreviewAudio.h"
#include "ui/Texts.h"
#include "TempHome.h"
#include "playback/AudioGraph.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/PreviewPlayer.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>
#include <memory>

using namespace sonavell;
using sonavell::test::ScriptedPreviewFactory;

namespace {

// Takes the wording from the same function as the program, so the expected message follows a
// change of the text.
QString errorText(AudioError error)
{
    return QString::fromStdU16String(audioErrorText(error));
}

} // namespace

// The tests set the factory's results before opening, and the graphs' reports wait in a queue
// until deliverReports(). That puts a test in charge of the moment between open and report, and
// onTimer() can be called by hand instead of waiting for a tick.
class PreviewPlayerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { MessageBox::setAnswerAllForTests(true); }

    void init()
    {
        MessageBox::clearShownTexts();
        m_home = std::make_unique<test::TempHome>();
        m_file = QString::fromStdString((m_home->root() / "bell 1.mp3").string());
        test::writeFile(m_home->root() / "bell 1.mp3", "not played by the scripted graphs");
        m_audio = std::make_unique<ScriptedPreviewFactory>();
        // The player asks for the volume through a function that reads this field, so a test may
        // change it after init() and before opening.
        m_volume = -500;
        m_repairs.clear();
        m_player = std::make_unique<PreviewPlayer>(*m_audio, [this] { return m_volume; }, nullptr);
        // Records the path and changes nothing. Whether a file plays after the repair is decided
        // by the scripted build results alone.
        m_player->setRepairFunction([this](const QString& path) { m_repairs.append(path); });
    }

    void cleanup()
    {
        // The player holds on to graphs from the factory and a file in the home folder, so it is
        // destroyed before both.
        m_player.reset();
        m_audio.reset();
        m_home.reset();
    }

    void openPlaysTheFileAndShowsItsLength()
    {
        // 90500 ms is 1 min 30.5 s, and the half second is dropped: the text shows 00:01:30.
        m_audio->lengthMs = 90500;
        QSignalSpy opened(m_player.get(), &PreviewPlayer::openChanged);
        QVERIFY(openAndSettle(m_file));

        QVERIFY(m_player->isOpen());
        QVERIFY(m_player->isTimerActive());
        QCOMPARE(m_player->statusText(), QStringLiteral("(0%)-(00:00:00/00:01:30)\r\n") + m_file);
        QCOMPARE(m_player->previewPath(), m_file);
        QCOMPARE(opened.last().at(0).toBool(), true);
        const auto& graph = m_audio->graphs.back();
        QVERIFY(graph->running);
        // The list has one entry: the volume is set once while opening, with the value the volume
        // function gave.
        QCOMPARE(graph->volumes, std::vector<int> {-500});
        QVERIFY(graph->path == m_file.toStdU16String());
        QVERIFY(m_repairs.isEmpty());
        QVERIFY(MessageBox::shownTexts().isEmpty());
    }

    void timerWritesProgressAndClosesAtTheEnd()
    {
        m_audio->lengthMs = 90500;
        QVERIFY(openAndSettle(m_file));
        // The test keeps its own copy of the pointer, so the flags can still be read after the
        // player has let the graph go.
        const auto graph = m_audio->graphs.back();
        // 45250 of 90500 ms is exactly 50%, and 45.25 s is shown as 00:00:45.
        graph->positionMs = 45250;
        m_player->onTimer();
        QCOMPARE(m_player->statusText(), QStringLiteral("(50%)-(00:00:45/00:01:30)\r\n") + m_file);

        // Position equal to length counts as the end. The same tick that sees it closes the
        // preview and empties the text, so no 100% stays behind.
        graph->positionMs = 90500;
        m_player->onTimer();
        QVERIFY(!m_player->isOpen());
        QVERIFY(!m_player->isTimerActive());
        QCOMPARE(m_player->statusText(), QString());
        // Tearing down and destroying are recorded apart, and closing has to do both.
        QVERIFY(graph->tornDown);
        QVERIFY(graph->destroyed);
        QCOMPARE(m_player->previewPath(), m_file); // kept after the preview closes
    }

    void theRealTimerTicks()
    {
        QVERIFY(openAndSettle(m_file));
        // onTimer() is not called here. With the position already at the end, the first tick of
        // the player's own timer must close the preview.
        m_audio->graphs.back()->positionMs = m_audio->lengthMs;
        QTRY_VERIFY_WITH_TIMEOUT(!m_player->isOpen(), 5000);
    }

    void seeking_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::addColumn<int>("positionMs");
        QTest::addColumn<int>("targetMs");
        QTest::addColumn<bool>("closesOnNextTick");
        // Length 60 s: one twentieth is 3 s.
        QTest::newRow("forward in the middle") << true << 10000 << 13000 << false;
        // 58000 + 3000 would be 61000, past the length, so the seek is clamped to 60000 and the
        // next tick finds the end.
        QTest::newRow("forward near the end goes to the end") << true << 58000 << 60000 << true;
        QTest::newRow("rewind in the middle") << false << 30000 << 27000 << false;
        // 2000 - 3000 would be negative, so the seek goes to 0. The preview stays open, as the
        // start is not an end.
        QTest::newRow("rewind in the first twentieth goes to the start") << false << 2000 << 0 << false;
    }
    void seeking()
    {
        QFETCH(bool, forward);
        QFETCH(int, positionMs);
        QFETCH(int, targetMs);
        QFETCH(bool, closesOnNextTick);
        QVERIFY(openAndSettle(m_file));
        const auto graph = m_audio->graphs.back();
        // Set after opening, so that the step is reckoned from this position. The length is the
        // factory's default of 60000 ms, which the expected text relies on.
        graph->positionMs = positionMs;
        forward ? m_player->forward() : m_player->rewind();
        // Comparing the whole list also proves that one call makes one seek.
        QCOMPARE(graph->seeks, std::vector<int> {targetMs});
        QCOMPARE(m_player->statusText(),
                 previewStatusText(targetMs, 60000, m_file)); // written at once, not at the next tick
        // The seek alone does not close the preview, not even at the end; the tick that reads the
        // position does. In the other three rows it must stay open.
        m_player->onTimer();
        QCOMPARE(m_player->isOpen(), !closesOnNextTick);
    }

    void seekingWithoutAPreviewDoesNothing()
    {
        // Key presses and a late tick may come while nothing is open. They must neither fail nor
        // build a graph.
        m_player->forward();
        m_player->rewind();
        m_player->onTimer();
        QVERIFY(m_audio->graphs.empty());
    }

    void statusText_data()
    {
        QTest::addColumn<int>("positionMs");
        QTest::addColumn<int>("lengthMs");
        QTest::addColumn<QString>("expected");
        // A length of 0 must not be divided by, so it gives 0% even though position and length are
        // equal.
        QTest::newRow("length 0 shows 0%") << 0 << 0 << QStringLiteral("(0%)-(00:00:00/00:00:00)\r\n/m/a.mp3");
        // 999 of 1000 is 99.9% and shows as 99, so 100% appears only at the true end. The time is
        // cut in the same way: 0.999 s is 00:00:00.
        QTest::newRow("percent is truncated") << 999 << 1000 << QStringLiteral("(99%)-(00:00:00/00:00:01)\r\n/m/a.mp3");
        // 90000000 ms is 90000 s, or 25 hours, which must not turn into 01:00:00 of a second day.
        QTest::newRow("hours are not wrapped") << 0 << 90000000
                                               << QStringLiteral("(0%)-(00:00:00/25:00:00)\r\n/m/a.mp3");
        QTest::newRow("the end") << 3000 << 3000 << QStringLiteral("(100%)-(00:00:03/00:00:03)\r\n/m/a.mp3");
    }
    void statusText()
    {
        QFETCH(int, positionMs);
        QFETCH(int, lengthMs);
        QFETCH(QString, expected);
        QCOMPARE(previewStatusText(positionMs, lengthMs, QStringLiteral("/m/a.mp3")), expected);
    }

    void aFileThatNoChainTakesIsRepairedOnceThenRefused()
    {
        const AudioResult refused = audioFailure(AudioError::notDecodable, u"No valid frames");
        // Each build takes the next result from this list. Four refusals are needed to fail for
        // good: the chain and its alternate, the repair, then both again.
        m_audio->buildResults = {refused, refused, refused, refused};
        QVERIFY(!openAndSettle(m_file));

        // One entry means that the second round of refusals does not lead to another repair, which
        // could go on without end.
        QCOMPARE(m_repairs, QStringList {m_file});
        QCOMPARE(m_audio->buildCalls, 4); // build and alternate, before and after the repair
        QCOMPARE(MessageBox::shownTexts(),
                 QStringList {QStringLiteral("载入失败：\r\n") + QString::fromStdU16String(refused.text)});
        QVERIFY(!m_player->isOpen());
        QVERIFY(!m_player->isTimerActive());
        for (const auto& graph : m_audio->graphs)
            QVERIFY(graph->destroyed);
    }

    void aRepairedFilePlays()
    {
        const AudioResult refused = audioFailure(AudioError::notDecodable);
        // The two refusals use up the first round. The third build, after the repair, finds the
        // list empty and succeeds.
        m_audio->buildResults = {refused, refused};
        QVERIFY(openAndSettle(m_file));
        QCOMPARE(m_repairs.size(), 1);
        QVERIFY(m_player->isOpen());
        QVERIFY(MessageBox::shownTexts().isEmpty());
    }

    void theAlternateChainNeedsNoRepair()
    {
        // A single refusal: the alternate chain is tried next and succeeds, so the repair is not
        // reached.
        m_audio->buildResults = {audioFailure(AudioError::notDecodable)};
        QVERIFY(openAndSettle(m_file));
        QVERIFY(m_repairs.isEmpty());
    }

    void noOutputDevice()
    {
        m_audio->deviceAvailable = false;
        QVERIFY(!openAndSettle(m_file));
        // This message is the bare error text, without the heading line that load and playback
        // failures carry.
        QCOMPARE(MessageBox::shownTexts(), QStringList {errorText(AudioError::noAudioHardware)});
        // The build finds out, and no other chain or repair is tried.
        QCOMPARE(m_audio->buildCalls, 1);
        QVERIFY(m_audio->graphs.back()->destroyed);
        QVERIFY(m_repairs.isEmpty());
    }

    void runFailure()
    {
        // Here the graph is built and fails only when it is to run. The heading is therefore the
        // one for playing, not for loading, and the finished graph still has to be taken down.
        m_audio->runResult = audioFailure(AudioError::stateChange);
        QVERIFY(!openAndSettle(m_file));
        QCOMPARE(MessageBox::shownTexts(),
                 QStringList {QStringLiteral("播放失败：\r\n") + QString::fromStdU16String(m_audio->runResult.text)});
        QVERIFY(!m_player->isOpen());
        QVERIFY(m_audio->graphs.back()->tornDown);
        QVERIFY(m_audio->graphs.back()->destroyed);
    }

    void aStreamingErrorClosesAndIsShown()
    {
        QVERIFY(openAndSettle(m_file));
        const auto graph = m_audio->graphs.back();

        // Another graph's report, or one without an error: nothing happens.
        m_player->onGraphReport(graph->id + 1, audioFailure(AudioError::streamError));
        // A report counts only if it bears the id of the current graph and holds an error. Without
        // the first check, a graph already replaced could close the preview that followed it.
        m_player->onGraphReport(graph->id, AudioResult::success());
        QVERIFY(m_player->isOpen());

        const AudioResult error = audioFailure(AudioError::streamError, u"Internal data stream error.");
        // An error during playback has a heading of its own, and the preview is closed without
        // trying another chain or a repair.
        m_player->onGraphReport(graph->id, error);
        QVERIFY(!m_player->isOpen());
        QCOMPARE(MessageBox::shownTexts(),
                 QStringList {QStringLiteral("播放异常：\r\n") + QString::fromStdU16String(error.text)});

        // Late reports after the close find no graph.
        m_player->onGraphReport(graph->id, error);
        // The size is still 1: the same error reported again after the close must not bring up a
        // second message.
        QCOMPARE(MessageBox::shownTexts().size(), 1);
    }

    // Opening never waits for the graph: the window goes on until it reports, a close in
    // between drops the file, and a report of a graph replaced meanwhile changes nothing.
    void openingReturnsBeforeTheGraphReports()
    {
        // A true from open() means only that opening has begun. Until the report arrives
        // isOpening() holds and isOpen() does not, so callers must not take the result for a
        // playing preview.
        QVERIFY(m_player->open(m_file));
        QVERIFY(m_player->isOpening());
        QVERIFY(!m_player->isOpen());
        QCOMPARE(m_audio->pendingReports.size(), std::size_t(1));
        m_player->close();
        QVERIFY(!m_player->isOpening());
        // The report was already queued when the close came, so it is still delivered. It must
        // find nothing to start.
        QCOMPARE(m_audio->deliverReports(), 1);
        QVERIFY(!m_player->isOpen());

        QVERIFY(m_player->open(m_file));
        // The id is kept before the second open replaces the graph, so that a success can be
        // reported in its name afterwards.
        const GraphId first = m_audio->graphs.back()->id;
        const QString second = QString::fromStdString((m_home->root() / "second.mp3").string());
        test::writeFile(m_home->root() / "second.mp3", "x");
        QVERIFY(m_player->open(second));
        // This success belongs to the replaced file. If it were accepted, the second file would
        // count as open before its own graph had reported.
        m_player->onGraphReport(first, AudioResult::success());
        QVERIFY(!m_player->isOpen());
        m_audio->deliverReports();
        QVERIFY(m_player->isOpen());
        QCOMPARE(m_player->previewPath(), second);
        QVERIFY(MessageBox::shownTexts().isEmpty());
    }

    void openingWithTheDialogCancelledStillStopsThePreview()
    {
        QVERIFY(openAndSettle(m_file));
        const auto first = m_audio->graphs.back();
        // The next dialog returns this name at once, and an empty one stands for a cancelled
        // dialog. openAndSettle() without a path makes the player ask the dialog.
        FileDialog::setNextFileName(QString());
        QVERIFY(!openAndSettle());
        QVERIFY(!m_player->isOpen());
        QCOMPARE(m_player->statusText(), QString());
        QVERIFY(first->tornDown);
        // Still the one graph of the first file: the cancelled open stopped it and built no other.
        QCOMPARE(m_audio->graphs.size(), std::size_t(1));
    }

    void openingFromTheDialogReplacesThePreview()
    {
        QVERIFY(openAndSettle(m_file));
        const auto first = m_audio->graphs.back();
        const QString second = QString::fromStdString((m_home->root() / "second.mp3").string());
        test::writeFile(m_home->root() / "second.mp3", "x");
        FileDialog::setNextFileName(second);
        QVERIFY(openAndSettle());
        // The old graph must be gone, not merely silent, or two files could hold the output at
        // once.
        QVERIFY(first->destroyed);
        QCOMPARE(m_player->previewPath(), second);
        QVERIFY(m_player->statusText().endsWith(second));
    }

    void theFileAndItsBackupAreMadeWritable()
    {
        namespace fs = std::filesystem;
        const fs::path file = m_home->root() / "bell 1.mp3";
        const fs::path backup = m_home->root() / "bell 1.mp3.bak";
        test::writeFile(backup, "old");
        // Both files start with nothing but read permission for the owner. Opening has to add the
        // write permission to the file and to its .bak neighbour even when no repair is needed;
        // the checks look at that one bit and leave the others open.
        fs::permissions(file, fs::perms::owner_read);
        fs::permissions(backup, fs::perms::owner_read);
        QVERIFY(openAndSettle(m_file));
        QVERIFY((fs::status(file).permissions() & fs::perms::owner_write) != fs::perms::none);
        QVERIFY((fs::status(backup).permissions() & fs::perms::owner_write) != fs::perms::none);
    }

    void volumeReachesTheOpenGraph()
    {
        // A volume given while nothing is open is not kept. The next graph starts with what the
        // volume function returns, so the list begins with kSilentVolume and not with -2000.
        m_player->setVolume(-2000); // closed: nothing to give it to
        m_volume = kSilentVolume;
        QVERIFY(openAndSettle(m_file));
        m_player->setVolume(-1505);
        QCOMPARE(m_audio->graphs.back()->volumes, (std::vector<int> {kSilentVolume, -1505}));
    }

    void aSecondOpenDuringTheRepairIsRefused()
    {
        // Two refusals bring the player to the repair, which is where the nested open is made.
        const AudioResult refused = audioFailure(AudioError::notDecodable);
        m_audio->buildResults = {refused, refused};
        // Starts as true, so the test also fails if the repair function is not called at all.
        bool nestedResult = true;
        m_player->setRepairFunction([&](const QString&) { nestedResult = m_player->open(m_file); });
        // The outer open must survive the nested one: after the repair its third build succeeds
        // and the preview plays.
        QVERIFY(openAndSettle(m_file));
        QVERIFY(!nestedResult);
        QVERIFY(m_player->isOpen());
    }

private:
    // Opens and lets the graphs report; true when the preview plays afterwards.
    bool openAndSettle(const QString& path = {})
    {
        // The reports are delivered even when open() was refused, so none stays queued for a later
        // step. A graph that fails while running shows only then, which is why both answers are
        // combined.
        const bool began = m_player->open(path);
        m_audio->deliverReports();
        return began && m_player->isOpen();
    }

    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<ScriptedPreviewFactory> m_audio;
    std::unique_ptr<PreviewPlayer> m_player;
    QString m_file;
    int m_volume = 0;
    // Holds the paths in the order of the repairs, so a test can check the number of attempts as
    // well as the file.
    QStringList m_repairs;
};

QTEST_MAIN(PreviewPlayerTest)
#include "PreviewPlayerTest.moc"
