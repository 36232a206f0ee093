// The run sheet window: the coming days in queue order with their status under the past
// week's log lines, the day count, and its exports (CSV with a byte-order mark, iCalendar,
// PDF).

#include "BuildModules.h"
#include "FakeClock.h"
#include "PlanBuilders.h"
#include "TempHome.h"

#include "plans/PlanStore.h"
#include "schedule/SchoolDays.h"
#include "ui/DesktopModules.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/RunSheetDialog.h"
#include "ui/Texts.h"

#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

using namespace sonavell;
using test::at;

namespace {

// Fills a temporary home with two daily plans, a one-day holiday and two logs, and opens a
// RunSheetDialog on them in each test. The tests set the day count, which rebuilds the rows, then
// compare the table by columns or the exported files byte by byte or by their telling lines. File
// names and message answers are set beforehand through static test hooks of FileDialog and
// MessageBox, so no window waits for a user. Those hooks and the module folders are shared by the
// whole process, so a test that changes them has to put them back.
struct Sheet {
    test::TempHome home;
    // Half a minute before the first bell, so both plans of 4 March are still to come.
    test::FakeClock clock {at(2024, 3, 4, 7, 59, 30)};
    PlanStore plans {home.root() / "plans", clock};
    std::filesystem::path playLog = home.root() / "playLog.txt";
    std::filesystem::path noticeLog = home.root() / "noticeLog.txt";

    Sheet()
    {
        EverydayPlan bell = test::dailyPlan("bell", 8, 0);
        bell.content.limitValue = 90;
        // A name that a spreadsheet would run as a formula; the CSV export has to defuse it.
        EverydayPlan formula = test::dailyPlan("=cmd|' /C calc'!A0", 12, 0);
        // Limited to 2 plays, where the bell's 90 counts seconds.
        formula.content.limitByCount = 1;
        formula.content.limitValue = 2;
        test::fill(plans, std::vector<EverydayPlan> {bell, formula});
        test::fill(plans, std::vector<HolidayRange> {test::holiday("rest", at(2024, 3, 5), at(2024, 3, 5))});
        // Just the middle line may appear in the sheet: the first is 13 days old, outside the past
        // week, and the last does not parse.
        test::writeFile(playLog,
                        "2024-02-20 08:00:05   成功完成        名称：too old ◆ 成功完成 ◆ /a.mp3 ◆ 90 秒\r\n"
                        "2024-03-03 08:01:35   成功完成        名称：bell ◆ 成功完成 ◆ /music/bell.mp3 ◆ 90 秒\r\n"
                        "garbage\r\n");
        test::writeFile(noticeLog, "2024-03-03 07:50:00   预检警告        名称：bell ◆ 2024-03-03 08:00 ◆ /music/bell.mp3 ◆ 已静音\r\n");
    }
};

// Texts of one column from top to bottom. Each row needs an item in that column, even an empty
// one, as item() gives null for a cell never set.
QStringList column(QTableWidget* table, int c)
{
    QStringList texts;
    for (int r = 0; r < table->rowCount(); ++r)
        texts << table->item(r, c)->text();
    return texts;
}

} // namespace

class RunSheetDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::useModulesOfTheBuild(); }
    // First, while neither module is loaded.
    void missingModulesAreReportedAndNothingIsWritten();
    void showsThePastWeekAndTheComingDays();
    void showsEachWorkingDaysTypeWhereTheSchoolUsesACalendar();
    void exportsCsvCalendarAndPdf();
};

void RunSheetDialogTest::missingModulesAreReportedAndNothingIsWritten()
{
    Sheet s;
    const QString folder = QString::fromStdString(s.home.root().string());
    // The temporary home holds no modules, so looking them up there fails.
    setDesktopModuleFolders({folder});
    RunSheetDialog dialog(s.plans, s.clock, s.playLog, s.noticeLog, nullptr);
    // Answers the message boxes at once; otherwise the first one would block the test.
    MessageBox::setAnswerAllForTests(true);
    MessageBox::clearShownTexts();
    for (const QString& name : {QStringLiteral("sheet.ics"), QStringLiteral("sheet.pdf")}) {
        FileDialog::setNextSaveFileName(folder + "/" + name);
        QVERIFY(name.endsWith("ics") ? !dialog.exportCalendar() : !dialog.exportPdf());
        QVERIFY(!QFile::exists(folder + "/" + name));
    }
    dialog.print();
    // One message each from the calendar export, the PDF export and the print command.
    QCOMPARE(MessageBox::shownTexts(), QStringList(3, texts::componentsMissing()));
    // Both settings outlive this test; the export test needs the real modules again.
    MessageBox::setAnswerAllForTests(false);
    test::useModulesOfTheBuild();
}

void RunSheetDialogTest::showsThePastWeekAndTheComingDays()
{
    Sheet s;
    RunSheetDialog dialog(s.plans, s.clock, s.playLog, s.noticeLog, nullptr);
    dialog.daysBox()->setValue(2);
    QTableWidget* table = dialog.table();
    // Two log lines, then two plans on each of two days: six rows. The log lines of both files are
    // merged by time and keep their seconds, while coming occurrences show minutes.
    QCOMPARE(column(table, 0), (QStringList {"2024-03-03 07:50:00", "2024-03-03 08:01:35", "2024-03-04 08:00",
                                             "2024-03-04 12:00", "2024-03-05 08:00", "2024-03-05 12:00"}));
    QCOMPARE(column(table, 2), (QStringList {"bell", "bell", "bell", "=cmd|' /C calc'!A0", "bell", "=cmd|' /C calc'!A0"}));
    // Rows from the logs have no limit; coming ones show theirs in seconds or in plays.
    QCOMPARE(column(table, 4), (QStringList {"", "", "90 秒", "2 次", "90 秒", "2 次"}));
    // Without a school calendar, occurrences on a holiday stay in the sheet, marked with the
    // holiday's name.
    QCOMPARE(column(table, 5), (QStringList {"预检警告", "成功完成", "将播放", "将播放", "节假日：rest", "节假日：rest"}));
    QCOMPARE(table->item(0, 3)->text(), QStringLiteral("2024-03-03 08:00 ◆ /music/bell.mp3 ◆ 已静音"));

    dialog.daysBox()->setValue(1);
    // The two log lines stay and one day of two plans remains: the day count governs the coming
    // days, not the past week.
    QCOMPARE(table->rowCount(), 4);
    QCOMPARE(dialog.daysBox()->maximum(), 31);
}

void RunSheetDialogTest::showsEachWorkingDaysTypeWhereTheSchoolUsesACalendar()
{
    Sheet s;
    // Monday a normal day; Tuesday, in the holiday range, overridden as an exam day, on which
    // only the bell of 12:00 rings.
    SchoolCalendar calendar;
    calendar.dayTypes = {u"正常日", u"考试日"};
    // Index 1 is Monday and 2 is Tuesday, with Sunday as 0.
    calendar.weekdayTypes[1] = calendar.weekdayTypes[2] = u"正常日";
    calendar.overrides[std::chrono::sys_days(std::chrono::year(2024) / 3 / 5)] = u"考试日";
    // Ties the bell to normal days. The other plan has no entry here and so rings on every type of
    // day.
    calendar.planDayTypes[planKey(PlanKind::everyday, s.plans.everyday()[0])] = {u"正常日"};
    // Declared before the dialog, which is handed a pointer to it, so that it is destroyed after
    // the dialog.
    SchoolDays days;
    days.replace(calendar);
    RunSheetDialog dialog(s.plans, s.clock, s.playLog, s.noticeLog, nullptr);
    dialog.setSchoolDays(&days);
    dialog.daysBox()->setValue(2);
    QTableWidget* table = dialog.table();
    // Five rows instead of six: the 08:00 bell of 5 March is left out altogether, not shown as
    // skipped.
    QCOMPARE(column(table, 0), (QStringList {"2024-03-03 07:50:00", "2024-03-03 08:01:35", "2024-03-04 08:00",
                                             "2024-03-04 12:00", "2024-03-05 12:00"}));
    // The override wins over the holiday: the 12:00 row of 5 March will play and does not name the
    // holiday.
    QCOMPARE(column(table, 5), (QStringList {"预检警告", "成功完成", "将播放；正常日", "将播放；正常日", "将播放；考试日（覆盖）"}));
}

void RunSheetDialogTest::exportsCsvCalendarAndPdf()
{
    Sheet s;
    RunSheetDialog dialog(s.plans, s.clock, s.playLog, s.noticeLog, nullptr);
    dialog.daysBox()->setValue(1);
    const QString folder = QString::fromStdString(s.home.root().string());

    FileDialog::setNextSaveFileName(folder + "/sheet.csv");
    QVERIFY(dialog.exportCsv());
    QFile csv(folder + "/sheet.csv");
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // The formula name gets a leading apostrophe and quotes, so a spreadsheet takes it as text.
    // The path holding the same name starts with a slash and is left as it is.
    QCOMPARE(csv.readAll(),
             QByteArray("\xEF\xBB\xBF") + QStringLiteral(
                 "时间,类型,名称,内容,限制,状态\r\n"
                 "2024-03-03 07:50:00,,bell,2024-03-03 08:00 ◆ /music/bell.mp3 ◆ 已静音,,预检警告\r\n"
                 "2024-03-03 08:01:35,,bell,成功完成 ◆ /music/bell.mp3 ◆ 90 秒,,成功完成\r\n"
                 "2024-03-04 08:00,每天,bell,/music/bell.mp3,90 秒,将播放\r\n"
                 "2024-03-04 12:00,每天,\"'=cmd|' /C calc'!A0\",/music/=cmd|' /C calc'!A0.mp3,2 次,将播放\r\n").toUtf8());

    FileDialog::setNextSaveFileName(folder + "/sheet.ics");
    QVERIFY(dialog.exportCalendar());
    QFile ics(folder + "/sheet.ics");
    QVERIFY(ics.open(QIODevice::ReadOnly));
    const QByteArray calendar = ics.readAll();
    QVERIFY(calendar.startsWith("BEGIN:VCALENDAR\r\n"));
    QVERIFY(calendar.endsWith("END:VCALENDAR\r\n"));
    // One timed event per coming occurrence, in floating local time, as long as its limit.
    QCOMPARE(calendar.count("BEGIN:VEVENT"), 2);
    // 08:00:00 plus 90 seconds ends at 08:01:30. A limit in plays gives no length in seconds, and
    // that event gets one minute, 12:00 to 12:01.
    for (const char* line : {"DTSTART:20240304T080000\r\n", "DTEND:20240304T080130\r\n", "SUMMARY:bell\r\n",
                             "DTSTART:20240304T120000\r\n", "DTEND:20240304T120100\r\n"})
        QVERIFY2(calendar.contains(line), line);
    // No apostrophe here: the guard against formulas belongs to the CSV alone.
    QVERIFY(calendar.contains("SUMMARY:=cmd|' /C calc'!A0\r\n"));
    // Its texts in the program's language: Chinese here.
    for (const QString& line : {QStringLiteral("X-WR-CALNAME:播放日程\r\n"),
                                QStringLiteral("DESCRIPTION:每天 · /music/bell.mp3 · 90 秒 · 将播放\r\n")})
        QVERIFY2(calendar.contains(line.toUtf8()), qPrintable(line));
    QVERIFY(runSheetHtml(dialog.rows(), QStringLiteral("播放日程"))
                .startsWith(QStringLiteral("<h3>播放日程</h3><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">"
                                           "<tr><th>时间</th><th>类型</th><th>名称</th><th>内容</th><th>限制</th><th>状态</th></tr>"
                                           "<tr><td>2024-03-03 07:50:00</td><td></td><td>bell</td>"
                                           "<td>2024-03-03 08:00 ◆ /music/bell.mp3 ◆ 已静音</td><td></td><td>预检警告</td></tr>")));

    FileDialog::setNextSaveFileName(folder + "/sheet.pdf");
    QVERIFY(dialog.exportPdf());
    QFile pdf(folder + "/sheet.pdf");
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(5) == "%PDF-");

    // With no file name chosen, the export writes nothing and returns false.
    FileDialog::setNextSaveFileName(QString());
    QVERIFY(!dialog.exportCsv());
}

QTEST_MAIN(RunSheetDialogTest)
#include "RunSheetDialogTest.moc"
