// The date-and-time picker of one-time plans and the date-range picker of periodic plans.

#include "DialogTestSupport.h"

#include "FakeClock.h"

#include "ui/DateRangeDialog.h"
#include "ui/DateTimeDialog.h"
#include "ui/MessageBox.h"

#include <QDateEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

#include <cstring>

using namespace sonavell;
using test::at;
using test::control;

namespace {

// Compares the raw bytes of both structs, so weekday, seconds and milliseconds have to match as
// well as date, hour and minute.
bool sameTime(const SystemTime& a, const SystemTime& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

// The cases press the real buttons and edit the pickers by object name, then read result() and the
// dialog's value. No exec() is needed, because click() runs the connected slots before it returns.
class DateDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // QtTest calls init() before each test function, so a text left by an earlier case cannot
        // upset the comparisons of shownTexts().
        MessageBox::clearShownTexts();
        // The reversed-range case raises a message box from inside click() and reads its text on
        // the next line, with nobody there to press a button.
        MessageBox::setAnswerAllForTests(true);
    }
    // QtTest runs this after a failed case too, so the switch does not stay on.
    void cleanup() { MessageBox::setAnswerAllForTests(false); }

    void dateTimeDialogStoresThePickedMinute();
    void dateTimeDialogCancelledKeepsTheWorkingTime();
    void dateRangeDialogClearsTheTimeOfDay();
    void dateRangeDialogAcceptsASingleDay();
    void dateRangeDialogRefusesAReversedRange();
};

void DateDialogsTest::dateTimeDialogStoresThePickedMinute()
{
    DateTimeDialog dialog(at(2024, 3, 4, 23, 50));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("设定日期时间"));
    QCOMPARE(control<QPushButton>(&dialog, "okButton")->text(), QStringLiteral("确定(&O)"));
    QCOMPARE(control<QPushButton>(&dialog, "cancelButton")->text(), QStringLiteral("取消(&C)"));
    auto* date = control<QDateEdit>(&dialog, "datePicker");
    auto* time = control<QTimeEdit>(&dialog, "timePicker");
    QCOMPARE(date->date(), QDate(2024, 3, 4));
    QCOMPARE(time->time(), QTime(23, 50));

    date->setDate(QDate(2024, 3, 10));
    time->setTime(QTime(9, 5, 33));
    control<QPushButton>(&dialog, "okButton")->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // 10 March 2024 was a Sunday; seconds never count.
    QVERIFY(sameTime(dialog.value(), at(2024, 3, 10, 9, 5)));
    QCOMPARE(int(dialog.value().dayOfWeek), 0);
}

void DateDialogsTest::dateTimeDialogCancelledKeepsTheWorkingTime()
{
    const SystemTime working = at(2024, 3, 4, 23, 50);
    DateTimeDialog dialog(working);
    // The picker is changed first; with an untouched dialog the last check would hold even if
    // Cancel stored the pickers.
    control<QDateEdit>(&dialog, "datePicker")->setDate(QDate(2025, 1, 1));
    control<QPushButton>(&dialog, "cancelButton")->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(sameTime(dialog.value(), working));
}

void DateDialogsTest::dateRangeDialogClearsTheTimeOfDay()
{
    DateRangeDialog dialog({ at(2024, 3, 4, 15, 42, 7, 9), at(2024, 3, 6, 15, 42, 7, 9) });
    QCOMPARE(dialog.windowTitle(), QStringLiteral("限制日期范围"));
    const QStringList texts = test::visibleTexts(&dialog);
    for (const char* text : { "从：", "到：", "确定(&O)", "取消(&C)" })
        QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
    QCOMPARE(control<QDateEdit>(&dialog, "startDatePicker")->date(), QDate(2024, 3, 4));
    QCOMPARE(control<QDateEdit>(&dialog, "endDatePicker")->date(), QDate(2024, 3, 6));
    control<QPushButton>(&dialog, "okButton")->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(sameTime(dialog.range().start, at(2024, 3, 4)));
    QVERIFY(sameTime(dialog.range().end, at(2024, 3, 6)));
}

void DateDialogsTest::dateRangeDialogAcceptsASingleDay()
{
    DateRangeDialog dialog({ at(2024, 3, 4, 8, 0), at(2024, 3, 9, 8, 0) });
    // Pulls the end back from 9 March onto the start day, the shortest range that is accepted.
    control<QDateEdit>(&dialog, "endDatePicker")->setDate(QDate(2024, 3, 4));
    control<QPushButton>(&dialog, "okButton")->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(MessageBox::shownTexts().isEmpty());
    QVERIFY(sameTime(dialog.range().start, dialog.range().end));
}

void DateDialogsTest::dateRangeDialogRefusesAReversedRange()
{
    const DateRange working { at(2024, 3, 4, 8, 0), at(2024, 3, 4, 8, 0) };
    DateRangeDialog dialog(working);
    // The dialog has to be shown, or isVisible() below would be false whether or not OK closed it.
    dialog.show();
    control<QDateEdit>(&dialog, "startDatePicker")->setDate(QDate(2024, 3, 5));
    control<QPushButton>(&dialog, "okButton")->click();
    QCOMPARE(MessageBox::shownTexts(), QStringList { QString::fromUtf16(u"“结束日期”需大于等于“开始日期”") });
    QVERIFY(dialog.isVisible());
    // The refused date stays in the picker for correction, while range() still returns the working
    // start.
    QCOMPARE(control<QDateEdit>(&dialog, "startDatePicker")->date(), QDate(2024, 3, 5));
    QVERIFY(sameTime(dialog.range().start, working.start));

    control<QPushButton>(&dialog, "cancelButton")->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(sameTime(dialog.range().start, working.start));
    QVERIFY(sameTime(dialog.range().end, working.end));
}

QTEST_MAIN(DateDialogsTest)
#include "DateDialogsTest.moc"
