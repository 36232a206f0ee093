// The school's calendar read again while other programs replace its file: a new calendar is
// taken, one that does not parse is reported once and the last good one stays, and a file
// removed means no calendar.

#include "player/SchoolCalendarWatcher.h"

#include "schedule/SchoolCalendarFile.h"

#include "TempHome.h"

#include <QSignalSpy>
#include <QTest>

#include <filesystem>

using namespace sonavell;

namespace {

SchoolCalendar examOn(unsigned day)
{
    SchoolCalendar calendar;
    calendar.dayTypes = {u"正常日", u"考试日"};
    calendar.overrides[std::chrono::sys_days(std::chrono::year(2025) / 9 / day)] = u"考试日";
    return calendar;
}

// Written under a temporary name and renamed over the file, as a sync tool delivers it.
void deliver(const std::filesystem::path& folder, const std::string& bytes)
{
    const std::filesystem::path temporary = folder / ".schoolCalendar.txt.tmp";
    test::writeFile(temporary, bytes);
    std::filesystem::rename(temporary, folder / kSchoolCalendarFileName);
}

} // namespace

class SchoolCalendarWatcherTest : public QObject {
    Q_OBJECT

private slots:
    void aReplacedFileIsTakenABadOneKeepsTheLastGoodAndARemovedOneEndsTheCalendar()
    {
        test::TempHome home;
        const std::filesystem::path folder = home.root() / "plans";
        std::filesystem::create_directories(folder);
        QCOMPARE(saveSchoolCalendar(folder, examOn(10)), 0);

        SchoolDays days;
        SchoolCalendarWatcher watcher(days, folder);
        QSignalSpy reloaded(&watcher, &SchoolCalendarWatcher::calendarReloaded);
        QSignalSpy refused(&watcher, &SchoolCalendarWatcher::calendarRefused);
        watcher.loadNow();
        QVERIFY(days.calendar() == examOn(10));

        deliver(folder, formatSchoolCalendar(examOn(11)));
        QTRY_VERIFY_WITH_TIMEOUT(days.calendar() == examOn(11), 5000);

        // Line 3 names a date that is none: refused with its line, once, and the calendar stays.
        deliver(folder, "sonavell-school-calendar 1\ndaytype\t正常日\noverride\t2025-02-30\t正常日\n");
        QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 1, 5000);
        QCOMPARE(refused.at(0).at(0).toInt(), 3);
        QVERIFY(days.calendar() == examOn(11));
        const std::uint64_t revision = days.revision();
        watcher.checkNow();
        QCOMPARE(refused.count(), 1);
        QCOMPARE(days.revision(), revision);

        std::filesystem::remove(folder / kSchoolCalendarFileName);
        QTRY_VERIFY_WITH_TIMEOUT(!days.inUse(), 5000);
        QVERIFY(reloaded.count() >= 3);
    }
};

QTEST_GUILESS_MAIN(SchoolCalendarWatcherTest)
#include "SchoolCalendarWatcherTest.moc"
