// The preview player on real GStreamer graphs (into a fake sink that keeps time), with real
// MP3 files and the real mp3val: the progress text, seeking to the end and to the start,
// and the repair of a file that no chain can build.

#include "ModalWatcher.h"
#include "TempHome.h"
#include "DamagedMp3.h"
#include "TestAudioFiles.h"
#include "system/Settings.h"
#include "gstreamer/GstAudioGraphFactory.h"
#include "ui/MessageBox.h"
#include "ui/Mp3Repair.h"
#include "ui/PreviewPlayer.h"
#include "qt/QtEventPoster.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace sonavell;

namespace {

// An upper limit for the waits, not a delay: each wait ends as soon as its condition holds.
constexpr int kBoundMs = 10000;

QString qPath(const std::filesystem::path& path)
{
    return QFile::decodeName(path.c_str());
}

// The percentage at the start of a status text, or -1.
int percentOf(const QString& status)
{
    // "(45%)-(..." gives 45. The empty text of a closed preview gives -1, which fails each check
    // for a least percentage.
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("^\\((\\d+)%\\)")).match(status);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

// The poster and the factory serve the whole run, while the home folder and the player are made
// anew for each test, so no open graph or repaired file passes from one test to the next.
class PreviewGstTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Set before the factory is made, so it is in place for each graph. With sync=true the
        // sink takes the sound at the pace of the clock; without it a file of 3 s would be over at
        // once and no progress could be seen.
        qputenv("SONAVELL_AUDIO_SINK", "fakesink sync=true");
        // A message box waiting for a click would block the run, so the boxes are answered by
        // themselves and their texts are checked afterwards.
        MessageBox::setAnswerAllForTests(true);
        m_poster = std::make_unique<QtEventPoster>();
        m_factory = std::make_unique<GstAudioGraphFactory>(*m_poster);
    }
    void cleanupTestCase()
    {
        // The factory was given a reference to the poster, so it has to go first.
        m_factory.reset();
        m_poster.reset();
    }

    void init()
    {
        MessageBox::clearShownTexts();
        m_home = std::make_unique<test::TempHome>();
        m_repairs = 0;
        m_player = std::make_unique<PreviewPlayer>(*m_factory, [] { return -500; }, nullptr);
        // Wraps the real repair to count its calls. A test can then tell one attempt from two,
        // even when the outcome is the same.
        m_player->setRepairFunction([this](const QString& path) {
            ++m_repairs;
            Mp3Repair::run(path, nullptr);
        });
    }
    void cleanup()
    {
        // The player goes before the folder, so that its graph lets go of the file before the file
        // is removed.
        m_player.reset();
        m_home.reset();
    }

    void theStatusTextFollowsThePlayback()
    {
        const QString file = mp3("tagged bell.mp3", 3.0, true);
        QVERIFY(openAndWait(file));
        // The path is escaped because its dots would otherwise match any character. The text must
        // start at 0% with the full length, here for a file that carries a tag.
        const QRegularExpression first(QStringLiteral("^\\(0%\\)-\\(00:00:00/00:00:03\\)\\r\\n") +
                                       QRegularExpression::escape(file) + u'$');
        QVERIFY2(first.match(m_player->statusText()).hasMatch(), qPrintable(m_player->statusText()));

        // The 50 ms timer writes the progress while the file plays.
        QTRY_VERIFY_WITH_TIMEOUT(percentOf(m_player->statusText()) >= 20, kBoundMs);
        QVERIFY(m_player->statusText().contains(QStringLiteral("/00:00:03)\r\n") + file));
        QVERIFY(MessageBox::shownTexts().isEmpty());
    }

    void forwardNearTheEndClosesThePreviewOnTheNextTick()
    {
        // One step is a twentieth of 10 s, so 0.5 s or 5%, and about 20 calls reach the end. The
        // loop stops at 25, so a seek that does not move cannot hang the test.
        const QString file = mp3("ten.mp3", 10.0);
        QVERIFY(openAndWait(file));
        // Nineteen twentieths on, then one more: the last is clamped to the end.
        for (int i = 0; i < 25 && percentOf(m_player->statusText()) < 100; ++i)
            m_player->forward();
        QCOMPARE(percentOf(m_player->statusText()), 100);
        QVERIFY(m_player->statusText().startsWith(QStringLiteral("(100%)-(00:00:10/00:00:10)")));
        // forward() moves to the end but leaves the preview open. Closing is the work of the
        // timer, which runs once the next line turns the event loop.
        QVERIFY(m_player->isOpen());
        QTRY_VERIFY_WITH_TIMEOUT(!m_player->isOpen(), kBoundMs);
        QCOMPARE(m_player->statusText(), QString());
        QVERIFY(MessageBox::shownTexts().isEmpty());
    }

    void rewindInTheFirstTwentiethGoesToTheStart()
    {
        const QString file = mp3("ten.mp3", 10.0);
        QVERIFY(openAndWait(file));
        m_player->forward(); // 0.5 s on: still inside the first twentieth after a moment
        // The step makes 5%, but the percentage is truncated, so a position just short of 500 ms,
        // such as 499 of 10000, shows 4.
        QVERIFY(percentOf(m_player->statusText()) >= 4);
        // No event is handled between this call and the check, so the text must be written by
        // rewind() itself and not by a later tick.
        m_player->rewind();
        QVERIFY2(m_player->statusText().startsWith(QStringLiteral("(0%)-(00:00:00/00:00:10)")),
                 qPrintable(m_player->statusText()));
        QVERIFY(m_player->isOpen());
    }

    void aFileNoChainTakesIsRepairedAndPlayed()
    {
        if (settings::mp3valPath().empty())
            QSKIP("mp3val is not installed (scripts/install-deps.sh)");
        const QString clean = mp3("clean.mp3", 3.0);
        const QString damaged = qPath(m_home->root() / "damaged.mp3");
        QCOMPARE(test::writeStackedTagsAndGarbage(clean, damaged), QString());

        // The watcher must be in place before the file is opened, because the repair dialog comes
        // up inside openAndWait(). Its callback does nothing: the dialog has to end by itself.
        test::ModalWatcher repairShown(QStringLiteral("repairDialog"), [](QDialog*) {}, 30000);
        QVERIFY(openAndWait(damaged));
        QVERIFY(repairShown.triggered());
        QCOMPARE(m_repairs, 1);
        // The backup beside the file shows that the tool really rewrote it, not merely that the
        // repair function was called.
        QVERIFY(QFile::exists(damaged + QStringLiteral(".bak")));
        QTRY_VERIFY_WITH_TIMEOUT(percentOf(m_player->statusText()) >= 10, kBoundMs);
        QVERIFY(MessageBox::shownTexts().isEmpty());
    }

    void aFileThatIsNoMp3IsHandedToTheToolOnceThenRefused()
    {
        if (settings::mp3valPath().empty())
            QSKIP("mp3val is not installed (scripts/install-deps.sh)");
        const std::filesystem::path path = m_home->root() / "notes.mp3";
        // An MP3 frame header begins with the byte 0xFF, which does not occur here, so neither the
        // graphs nor the tool can find a frame.
        test::writeFile(path, std::string(20000, 'x') + "not audio at all");
        test::ModalWatcher repairShown(QStringLiteral("repairDialog"), [](QDialog*) {}, 30000);
        QVERIFY(!openAndWait(qPath(path)));
        QCOMPARE(m_repairs, 1);
        // The graphs refuse the file before and after the repair, yet the user gets one message,
        // for the final failure.
        QCOMPARE(MessageBox::shownTexts().size(), 1);
        QVERIFY2(MessageBox::shownTexts().constFirst().startsWith(QStringLiteral("载入失败：\r\n")),
                 qPrintable(MessageBox::shownTexts().constFirst()));
        QVERIFY(!m_player->isOpen());
    }

    void aMissingFileIsRefusedAfterOneRepairAttempt()
    {
        // m_repairs counts calls of the repair function, not what the tool achieved, so this test
        // has no need to skip when mp3val is absent.
        QVERIFY(!openAndWait(qPath(m_home->root() / "gone.mp3")));
        QCOMPARE(m_repairs, 1);
        QCOMPARE(MessageBox::shownTexts().size(), 1);
        QVERIFY(MessageBox::shownTexts().constFirst().startsWith(QStringLiteral("载入失败：\r\n")));
    }

private:
    // Opens and waits, bounded, until the graphs have reported; true when the preview plays.
    bool openAndWait(const QString& path)
    {
        // A false here means that the open was refused at once. A true means only that it has
        // begun, and the graph may still fail, so isOpen() is asked after the wait.
        if (!m_player->open(path))
            return false;
        return QTest::qWaitFor([this] { return !m_player->isOpening(); }, kBoundMs) && m_player->isOpen();
    }

    QString mp3(const char* name, double seconds, bool tagged = false)
    {
        // A tone file is made for each call, in the folder of the current test. A failure only
        // warns here; the test then fails when it opens the file.
        test::ToneMp3 tone;
        tone.seconds = seconds;
        tone.id3v2Tag = tagged;
        if (!test::writeToneMp3(m_home->root() / name, tone))
            qWarning("could not make %s", name);
        return qPath(m_home->root() / name);
    }

    // Declared in this order so that, even without the cleanup functions, the player would be
    // destroyed before the factory, and the factory before the poster.
    std::unique_ptr<QtEventPoster> m_poster;
    std::unique_ptr<GstAudioGraphFactory> m_factory;
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<PreviewPlayer> m_player;
    int m_repairs = 0;
};

QTEST_MAIN(PreviewGstTest)
#include "PreviewGstTest.moc"
