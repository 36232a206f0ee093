// How the edit dialogs read numbers and texts, and the calendar conversions for Qt.

#include "ui/PlanInput.h"
#include "qt/QtCalendar.h"

#include <QTest>

using namespace sonavell;

// Checks the functions behind the edit dialogs as plain pairs of input and expected output, with
// no window and no shared state, so the tests can run alone or in any order. Two of them are
// data-driven: Qt Test runs the matching _data function first, then calls the test once for each
// row, and QFETCH fetches the columns by name. The others keep their cases inline.
class PlanInputTest : public QObject {
    Q_OBJECT
private slots:
    void readsNumbersLikeAnUnsignedDialogField_data();
    void readsNumbersLikeAnUnsignedDialogField();
    void correctsNumbersIntoRange();
    void cutsTextWithoutSplittingACharacter();
    void recognisesMp3Extensions_data();
    void recognisesMp3Extensions();
    void convertsBetweenSystemTimeAndQt();
};

void PlanInputTest::readsNumbersLikeAnUnsignedDialogField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("blanks only") << "   " << 0;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("plain") << "45" << 45;
    QTest::newRow("leading zeros") << "007" << 7;
    QTest::newRow("leading blank") << " 7" << 7;
    QTest::newRow("leading tab") << "\t7" << 7;
    // Blanks are skipped only in front of the digits. Anything else after or before them, even one
    // trailing blank, makes the whole text 0.
    QTest::newRow("trailing blank") << "7 " << 0;
    QTest::newRow("minus") << "-3" << 0;
    QTest::newRow("plus") << "+3" << 0;
    QTest::newRow("letters after digits") << "12abc" << 0;
    QTest::newRow("full-width digit") << QString::fromUtf16(u"\uFF17") << 0;
    QTest::newRow("largest positive") << "2147483647" << 2147483647;
    // Up to 32 bits the unsigned value is reinterpreted as int, so 4294967295 becomes -1. The
    // smallest int is written as a subtraction because 2147483648 does not fit an int literal.
    QTest::newRow("wraps to negative") << "2147483648" << int(-2147483647 - 1);
    QTest::newRow("largest unsigned") << "4294967295" << -1;
    QTest::newRow("past 32 bits") << "4294967296" << 0;
    // This row tells a range check from plain wrapping: 99999999999 modulo 2^32 is 1215752191, yet
    // 0 is expected. The row above would be 0 either way.
    QTest::newRow("far past 32 bits") << "99999999999" << 0;
    QTest::newRow("very long") << QString(40, QLatin1Char('9')) << 0;
}

void PlanInputTest::readsNumbersLikeAnUnsignedDialogField()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(readUnsignedNumber(text), value);
}

void PlanInputTest::correctsNumbersIntoRange()
{
    struct Case {
        int read, day, hour, minute, seconds, count;
    };
    // Day 0 becomes 31, but a negative day becomes 1. Hours stop at 23 and minutes at 59.
    const Case cases[] = {
        { 0, 31, 0, 0, 120, 1 },   { 1, 1, 1, 1, 1, 1 },       { 24, 24, 23, 24, 24, 24 },
        { 31, 31, 23, 31, 31, 31 }, { 32, 31, 23, 32, 32, 32 }, { 60, 31, 23, 59, 60, 60 },
        { -1, 1, 0, 0, 120, 1 },   { int(-2147483647 - 1), 1, 0, 0, 120, 1 },
    };
    for (const Case& c : cases) {
        QCOMPARE(correctDayOfMonth(c.read), c.day);
        QCOMPARE(correctHour(c.read), c.hour);
        QCOMPARE(correctMinute(c.read), c.minute);
        // The flag chooses the fallback for a number below 1: 120 for seconds, 1 for a count.
        QCOMPARE(correctLimitValue(c.read, false), c.seconds);
        QCOMPARE(correctLimitValue(c.read, true), c.count);
    }
}

void PlanInputTest::cutsTextWithoutSplittingACharacter()
{
    QCOMPARE(cutText(QStringLiteral("abc"), 62), QStringLiteral("abc"));
    QCOMPARE(cutText(QString(70, QLatin1Char('x')), 62), QString(62, QLatin1Char('x')));
    // U+1F3B5 is a surrogate pair; cutting after its first half would leave half a character.
    const QString music = QString::fromUtf16(u"\U0001F3B5");
    // The limit counts UTF-16 units: 60 + 2 fills 62 exactly, so the first pair stays whole.
    QCOMPARE(cutText(QString(60, QLatin1Char('x')) + music + music, 62), QString(60, QLatin1Char('x')) + music);
    // Here unit 62 is the first half of the pair, so the cut moves back to 61.
    QCOMPARE(cutText(QString(61, QLatin1Char('x')) + music, 62), QString(61, QLatin1Char('x')));
    QCOMPARE(cutText(QString(62, QLatin1Char('x')) + music, 62), QString(62, QLatin1Char('x')));
}

void PlanInputTest::recognisesMp3Extensions_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("mp3");
    QTest::newRow("lower case") << "/music/bell.mp3" << true;
    QTest::newRow("capitals") << "/music/BELL.MP3" << true;
    QTest::newRow("mixed") << "bell.Mp3" << true;
    QTest::newRow("wav") << "/music/bell.wav" << false;
    QTest::newRow("no extension") << "/music/bell" << false;
    // This row and the next two contain ".mp3", so a plain search would accept them; only the end
    // of the file name counts.
    QTest::newRow("dot in folder only") << "/music.mp3/bell" << false;
    QTest::newRow("backup copy") << "/music/bell.mp3.bak" << false;
    QTest::newRow("longer extension") << "/music/bell.mp3x" << false;
    QTest::newRow("empty") << "" << false;
}

void PlanInputTest::recognisesMp3Extensions()
{
    QFETCH(QString, path);
    QFETCH(bool, mp3);
    QCOMPARE(hasMp3Extension(path), mp3);
}

void PlanInputTest::convertsBetweenSystemTimeAndQt()
{
    // 10 March 2024 was a Sunday.
    const SystemTime sunday = fromQDate(QDate(2024, 3, 10));
    QCOMPARE(int(sunday.wYear), 2024);
    QCOMPARE(int(sunday.wMonth), 3);
    QCOMPARE(int(sunday.wDay), 10);
    // Weekdays run from Sunday as 0 to Saturday as 6, unlike QDate, which has Monday as 1 and
    // Sunday as 7.
    QCOMPARE(int(sunday.wDayOfWeek), 0);
    QCOMPARE(int(sunday.wHour) + sunday.wMinute + sunday.wSecond + sunday.wMilliseconds, 0);
    QCOMPARE(int(fromQDate(QDate(2024, 3, 16)).wDayOfWeek), 6);

    const SystemTime t = fromQDateAndTime(QDate(2024, 2, 29), QTime(15, 42, 7, 123));
    QCOMPARE(toQDate(t), QDate(2024, 2, 29));
    QCOMPARE(toQTime(t), QTime(15, 42, 7, 123));
    QCOMPARE(int(t.wDayOfWeek), 4);
    const QDateTime dateTime = toQDateTime(t);
    QCOMPARE(dateTime.date(), QDate(2024, 2, 29));
    QCOMPARE(dateTime.time(), QTime(15, 42, 7, 123));
    const SystemTime back = fromQDateTime(dateTime);
    // Comparing the bytes covers every field, so the way back must also restore the weekday and
    // the milliseconds.
    QCOMPARE(std::memcmp(&back, &t, sizeof t), 0);

    // Month 0 and day 0 form no real date, so an all-zero time and an invalid QDate stand for each
    // other.
    QVERIFY(!toQDate(SystemTime {}).isValid());
    const SystemTime invalid = fromQDate(QDate());
    QCOMPARE(int(invalid.wYear) + invalid.wMonth + invalid.wDay, 0);
}

QTEST_GUILESS_MAIN(PlanInputTest)
#include "PlanInputTest.moc"
