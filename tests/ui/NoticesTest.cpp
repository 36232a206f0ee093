// Notices in the window program: the plays missed while it was not running are found at
// start-up from the state file, marked on the log pane's strip (whose title stays as it is),
// and the mark opens the run sheet.

#include "AppFixture.h"
#include "ModalWatcher.h"
#include "PlanBuilders.h"

#include "app/MainWindow.h"
#include "app/TitleStrip.h"
#include "schedule/PlayerState.h"
#include "schedule/Preflight.h"
#include "system/BellWatch.h"
#include "ui/CoreTexts.h"
#include "ui/RunSheetDialog.h"

#include <QTableWidget>
#include <QtTest>

using namespace sonavell;
using sonavell::uitest::AppFixture;
using test::at;

class NoticesTest : public QObject {
    Q_OBJECT
private slots:
    void missedPlaysAtStartUpAreNoticedAndMarked();
    void aPreflightWarningReachesTheStripAndTheRunSheet();
    void theChineseWindowShowsNoticesAsTheFileHasThem();
};

void NoticesTest::missedPlaysAtStartUpAreNoticedAndMarked()
{
    AppFixture f;
    f.clock.set(at(2024, 3, 4, 9, 0, 0, 20));
    {
        PlanStore plans(f.planFolder(), f.clock);
        test::fill(plans, std::vector<EverydayPlan> {test::dailyPlan("morning", 8, 0), test::dailyPlan("later", 10, 0)});
        test::fill(plans, std::vector<OncePlan> {test::oncePlan("gone", at(2024, 3, 4, 8, 30))});
        QVERIFY(plans.save(PlanKind::everyday).ok);
        QVERIFY(plans.save(PlanKind::once).ok);
        std::filesystem::create_directories(f.settingsFolder());
        PlayerState state;
        state.lastAlive = at(2024, 3, 4, 7, 50, 12);
        QCOMPARE(writePlayerState(playerStatePath(f.settingsFolder()), state), 0);
    }
    QVERIFY(f.start());

    QFile notices(QString::fromStdString((f.settingsFolder() / "noticeLog.txt").string()));
    QVERIFY(notices.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(notices.readAll()),
             QStringLiteral("2024-03-04 09:00:00   错过播放        名称：morning ◆ 2024-03-04 08:00 ◆ /music/morning.mp3 ◆ 程序未运行\r\n"
                            "2024-03-04 09:00:00   错过播放        名称：gone ◆ 2024-03-04 08:30 ◆ /music/gone.mp3 ◆ 程序未运行\r\n"));
    // The play log keeps only the lines of played requests.
    QVERIFY(f.logLines().isEmpty());
    const std::optional<PlayerState> state = readPlayerState(playerStatePath(f.settingsFolder()));
    QVERIFY(state);
    QCOMPARE(state->lastAlive.hour, 9);

    TitleStrip* strip = f.app().mainWindow()->logTitleStrip();
    QCOMPARE(strip->title(), QStringLiteral("运行日志："));
    QVERIFY(strip->mark().contains(QStringLiteral("2")));
    QVERIFY(strip->toolTip().contains(QStringLiteral("名称：gone")));

    int rows = -1;
    test::ModalWatcher watcher(QStringLiteral("runSheetDialog"), [&rows](QDialog* dialog) {
        rows = static_cast<RunSheetDialog*>(dialog)->table()->rowCount();
        dialog->reject();
    });
    QTest::mouseDClick(strip, Qt::LeftButton);
    QVERIFY(watcher.triggered());
    // Two notices of the past, then the coming week's "later" and the daily bells after today.
    QCOMPARE(rows, 2 + 7 + 6);
}

namespace {

// Every file decodes; the output opens.
class QuietProbe final : public PlaybackProbe {
public:
    AudioResult decodeSilently(const std::u16string&) override { return AudioResult::success(); }
    OutputCheck checkOutput(const std::u16string&) override { return {}; }
};

} // namespace

void NoticesTest::aPreflightWarningReachesTheStripAndTheRunSheet()
{
    AppFixture f;
    f.clock.set(at(2024, 3, 4, 7, 55, 0, 20));
    f.options.playbackProbe = [] { return std::make_unique<QuietProbe>(); };
    {
        PlanStore plans(f.planFolder(), f.clock);
        test::fill(plans, std::vector<EverydayPlan> {test::dailyPlan("bell", 8, 0)}); // its file does not exist
        QVERIFY(plans.save(PlanKind::everyday).ok);
    }
    QVERIFY(f.start());
    f.app().bellWatch()->tick();
    // The check runs on the worker and answers on this thread.
    TitleStrip* strip = f.app().mainWindow()->logTitleStrip();
    QTRY_VERIFY_WITH_TIMEOUT(!strip->mark().isEmpty(), 10000);
    QVERIFY(strip->toolTip().contains(QStringLiteral("预检警告        名称：bell ◆ 2024-03-04 08:00 ◆ /music/bell.mp3 ◆ 找不到播放内容")));

    RunSheetDialog sheet(f.context().plans, f.clock, f.logFile(), f.settingsFolder() / "noticeLog.txt",
                         &f.app().bellWatch()->preflight());
    QCOMPARE(sheet.table()->item(1, 0)->text(), QStringLiteral("2024-03-04 08:00"));
    QCOMPARE(sheet.table()->item(1, 5)->text(), QStringLiteral("预检警告：找不到播放内容"));
    QCOMPARE(sheet.table()->item(0, 5)->text(), QStringLiteral("预检警告")); // the notice itself, from the log
    // The state file has it for the run sheets of the other programs: this window's own when
    // it edits for the service, and `--run-sheet`.
    RunSheetDialog editing(f.context().plans, f.clock, f.logFile(), f.settingsFolder() / "noticeLog.txt", nullptr);
    QCOMPARE(editing.table()->item(1, 5)->text(), QStringLiteral("预检警告：找不到播放内容"));
}

// The window translates notices for an English desktop; a Chinese one sees every notice,
// reason and pre-flight state exactly as noticeLog.txt and the core write them, in the log
// strip's tooltip and in the desktop notification alike.
void NoticesTest::theChineseWindowShowsNoticesAsTheFileHasThem()
{
    const std::u16string_view reasons[] = {noticeReason::contentMissing, noticeReason::notDecodable,
                                           noticeReason::noOutputDevice, noticeReason::muted,
                                           noticeReason::volumeZero,     noticeReason::notRunning,
                                           noticeReason::clockJumped};
    QStringList allReasons;
    for (const NoticeCategory category : {NoticeCategory::preflightWarning, NoticeCategory::preflightCleared,
                                          NoticeCategory::missedPlay, NoticeCategory::clockUnsynced,
                                          NoticeCategory::clockSynced}) {
        const std::u16string_view written = noticeCategoryText(category);
        QCOMPARE(shownNoticeCategory(written), QString::fromStdU16String(std::u16string(written)));
        QCOMPARE(shownRunSheetCell(QString::fromStdU16String(std::u16string(written))),
                 QString::fromStdU16String(std::u16string(written)));
        for (const std::u16string_view reason : reasons) {
            Notice notice;
            notice.category = category;
            notice.planName = u"早铃";
            notice.occurrence = at(2024, 3, 4, 8, 0);
            notice.contentPath = u"/音乐/a ◆ b.mp3";
            notice.reason = reason;
            const std::u16string message = NoticeLog::messageText(notice);
            QCOMPARE(shownNoticeMessage(written, message), QString::fromStdU16String(message));
        }
    }
    for (const std::u16string_view reason : reasons)
        allReasons << QString::fromStdU16String(std::u16string(reason));
    const QString warning = QStringLiteral("预检警告：") + allReasons.join(QStringLiteral("、"));
    QCOMPARE(shownRunSheetCell(warning), warning);

    AppFixture f;
    f.clock.set(at(2024, 3, 4, 9, 0, 0));
    QVERIFY(f.start());
    QString title;
    QString text;
    f.recordBalloons(title, text);
    Notice notice;
    notice.category = NoticeCategory::preflightWarning;
    notice.planName = u"早铃";
    notice.occurrence = at(2024, 3, 4, 9, 5);
    notice.contentPath = u"/音乐/早铃.mp3";
    notice.reason = std::u16string(noticeReason::muted);
    f.app().bellWatch()->notices().add(notice);
    QTRY_COMPARE(title, QStringLiteral("Sonavell：预检警告"));
    QCOMPARE(text, QStringLiteral("名称：早铃 ◆ 2024-03-04 09:05 ◆ /音乐/早铃.mp3 ◆ 已静音"));
    QCOMPARE(f.app().mainWindow()->logTitleStrip()->toolTip(),
             QStringLiteral("2024-03-04 09:00:00   预检警告        名称：早铃 ◆ 2024-03-04 09:05 ◆ /音乐/早铃.mp3 ◆ 已静音"));
}

QTEST_MAIN(NoticesTest)
#include "NoticesTest.moc"
