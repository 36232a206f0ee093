// The conversions between the program's calendar values and Qt's dates and times.

#include "qt/QtCalendar.h"

#include <QTest>

#include <cstring>

using namespace sonavell;

// Carries dates and times from Qt into SystemTime and back, and checks field by field that nothing
// is lost on the way, then what an empty value becomes in each direction.
class QtCalendarTest : public QObject {
    Q_OBJECT
private slots:
    void convertsBetweenSystemTimeAndQt();
};

void QtCalendarTest::convertsBetweenSystemTimeAndQt()
{
    // 10 March 2024 was a Sunday.
    const SystemTime sunday = fromQDate(QDate(2024, 3, 10));
    QCOMPARE(int(sunday.year), 2024);
    QCOMPARE(int(sunday.month), 3);
    QCOMPARE(int(sunday.day), 10);
    // Weekdays count from Sunday as 0, so Saturday 16 March gives 6.
    QCOMPARE(int(sunday.dayOfWeek), 0);
    QCOMPARE(int(sunday.hour) + sunday.minute + sunday.second + sunday.milliseconds, 0);
    QCOMPARE(int(fromQDate(QDate(2024, 3, 16)).dayOfWeek), 6);

    const SystemTime t = fromQDateAndTime(QDate(2024, 2, 29), QTime(15, 42, 7, 123));
    QCOMPARE(toQDate(t), QDate(2024, 2, 29));
    QCOMPARE(toQTime(t), QTime(15, 42, 7, 123));
    QCOMPARE(int(t.dayOfWeek), 4);
    const QDateTime dateTime = toQDateTime(t);
    QCOMPARE(dateTime.date(), QDate(2024, 2, 29));
    QCOMPARE(dateTime.time(), QTime(15, 42, 7, 123));
    const SystemTime back = fromQDateTime(dateTime);
    // A comparison of all the bytes: the weekday must be filled in by both conversions too, not
    // just the date and time.
    QCOMPARE(std::memcmp(&back, &t, sizeof t), 0);

    // Month 0 and day 0 make no valid QDate.
    QVERIFY(!toQDate(SystemTime {}).isValid());
    const SystemTime invalid = fromQDate(QDate());
    QCOMPARE(int(invalid.year) + invalid.month + invalid.day, 0);
}

QTEST_GUILESS_MAIN(QtCalendarTest)
#include "QtCalendarTest.moc"
