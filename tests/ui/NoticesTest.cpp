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
    QCOMPARE(state->lastAlive.wHour, 9);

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
    bool canOpenOutput() override { return true; }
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
}

QTEST_MAIN(NoticesTest)
#include "NoticesTest.moc"
