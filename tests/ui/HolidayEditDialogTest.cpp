// The add and modify dialogs of the holiday page.

#include "PlanBuilders.h"
#include "DialogTestSupport.h"

#include "FakeClock.h"
#include "TempHome.h"

#include "plans/PlanStore.h"
#include "ui/HolidayEditDialog.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstring>

using namespace sonavell;
using test::at;
using test::control;

namespace {

// Compares every byte, so a leftover hour or millisecond makes two times of the same day differ.
bool sameTime(const SystemTime& a, const SystemTime& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

QString nameOf(const HolidayRange& range)
{
    return QString::fromStdU16String(textOf(range.name));
}

} // namespace

// Each test opens a real dialog on a fresh store, fills its controls, presses a button and looks
// at three places: the store, the calls the fake page recorded and the message texts. The clock is
// fake, so the dates a new entry starts with are fixed.
class HolidayEditDialogTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void showsItsTexts();
    void addsARangeOfWholeDays();
    void acceptsASingleDay();
    void refusesAnEmptyName();
    void refusesAReversedRangeAndKeepsTheEntry();
    void cutsALongNameTo62Characters();
    void modifyKeepsTheRangeDisabled();
    void cancelChangesNothing();

private:
    // The index picks the entry to modify; tests that add leave it at 0.
    std::unique_ptr<HolidayEditDialog> open(EditMode mode, int index = 0);
    bool clickOk(HolidayEditDialog& dialog);

    // The store is built on a folder of the home and on the clock, so both have to outlive it.
    // Members are destroyed in reverse order of declaration, which keeps to that as well.
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<test::FakeClock> m_clock;
    std::unique_ptr<PlanStore> m_plans;
    test::FakePlanPage m_page;
};

void HolidayEditDialogTest::init()
{
    m_home = std::make_unique<test::TempHome>();
    // An afternoon with seconds and milliseconds, not midnight, so that a time of day carried into
    // a stored range would show.
    m_clock = std::make_unique<test::FakeClock>(at(2024, 10, 1, 15, 42, 7, 300));
    m_plans = std::make_unique<PlanStore>(m_home->root() / "plans", *m_clock);
    // The page is a plain member that is not rebuilt, so its record is emptied and its pointer set
    // to the new store by hand.
    m_page.calls.clear();
    m_page.plans = m_plans.get();
    MessageBox::clearShownTexts();
    // Message boxes are answered by themselves from here on; the tests of refused input would
    // otherwise wait for a user. cleanup() turns this off again.
    MessageBox::setAnswerAllForTests(true);
}

void HolidayEditDialogTest::cleanup()
{
    MessageBox::setAnswerAllForTests(false);
    // The reverse of the order in init(): the store goes before the clock and the folder it was
    // given.
    m_plans.reset();
    m_clock.reset();
    m_home.reset();
}

std::unique_ptr<HolidayEditDialog> HolidayEditDialogTest::open(EditMode mode, int index)
{
    auto dialog = std::make_unique<HolidayEditDialog>(mode, index, *m_plans, *m_clock, m_page);
    // show() returns at once, unlike exec(), so the test keeps control and can work the dialog
    // step by step.
    dialog->show();
    // Keyboard focus needs an active window, and one test checks it. The others can do without, so
    // a failure here is only a warning.
    if (!QTest::qWaitForWindowActive(dialog.get()))
        qWarning("dialog did not become active");
    return dialog;
}

bool HolidayEditDialogTest::clickOk(HolidayEditDialog& dialog)
{
    control<QPushButton>(&dialog, "okButton")->click();
    // True only if the dialog was accepted and has closed. After refused input it is still open
    // and this gives false.
    return dialog.result() == QDialog::Accepted && !dialog.isVisible();
}

void HolidayEditDialogTest::showsItsTexts()
{
    auto add = open(EditMode::add);
    QCOMPARE(add->windowTitle(), QString::fromUtf16(u"添加：排除节假日"));
    QCOMPARE(control<QPushButton>(add.get(), "okButton")->text(), QString::fromUtf16(u"添加(&A)"));
    const QStringList texts = test::visibleTexts(add.get());
    for (const char16_t* text : { u"节假日名称(&N):", u"开始日期:", u"结束日期:", u"提示：“一次性定时播放”不受此影响", u"取消(&C)" })
        QVERIFY2(texts.contains(QString::fromUtf16(text)), qPrintable(QString::fromUtf16(text)));
    QVERIFY(control<QLineEdit>(add.get(), "nameEdit")->text().isEmpty());
    // Both pickers start on the fake clock's day, not on today's date.
    QCOMPARE(control<QDateEdit>(add.get(), "startDatePicker")->date(), QDate(2024, 10, 1));
    QCOMPARE(control<QDateEdit>(add.get(), "endDatePicker")->date(), QDate(2024, 10, 1));

    // Modify needs an entry to work on, and a blank one at index 0 is enough for the texts.
    m_plans->append(HolidayRange {});
    auto modify = open(EditMode::modify, 0);
    QCOMPARE(modify->windowTitle(), QString::fromUtf16(u"修改：排除节假日"));
    QCOMPARE(control<QPushButton>(modify.get(), "okButton")->text(), QString::fromUtf16(u"修改(&M)"));
}

void HolidayEditDialogTest::addsARangeOfWholeDays()
{
    // Only the end date is set; the start stays on the clock's 1 October, which gives a range from
    // the 1st to the 7th.
    auto dialog = open(EditMode::add);
    control<QLineEdit>(dialog.get(), "nameEdit")->setText(QString::fromUtf16(u" 国庆节 "));
    control<QDateEdit>(dialog.get(), "endDatePicker")->setDate(QDate(2024, 10, 7));
    QVERIFY(clickOk(*dialog));
    // The comparison covers the whole record: one append and nothing else.
    QCOMPARE(m_page.calls, QStringList { "append" });
    QCOMPARE(m_plans->holiday().size(), std::size_t(1));
    const HolidayRange& range = m_plans->holiday()[0];
    // Blanks stay part of the name.
    QCOMPARE(nameOf(range), QString::fromUtf16(u" 国庆节 "));
    QCOMPARE(range.disabled, 0);
    // Entered at 15:42; stored as whole days.
    QVERIFY(sameTime(range.dateRange.start, at(2024, 10, 1)));
    QVERIFY(sameTime(range.dateRange.end, at(2024, 10, 7)));
}

// Both dates stay at 1 October. Equal dates are the smallest range allowed, and the end is stored
// as the same midnight as the start, not as the end of that day.
void HolidayEditDialogTest::acceptsASingleDay()
{
    auto dialog = open(EditMode::add);
    control<QLineEdit>(dialog.get(), "nameEdit")->setText(QStringLiteral("day"));
    QVERIFY(clickOk(*dialog));
    QVERIFY(MessageBox::shownTexts().isEmpty());
    QVERIFY(sameTime(m_plans->holiday()[0].dateRange.start, m_plans->holiday()[0].dateRange.end));
}

void HolidayEditDialogTest::refusesAnEmptyName()
{
    auto dialog = open(EditMode::add);
    // Moves the focus away from the name first, so that finding it there afterwards shows that the
    // refusal put it there.
    control<QDateEdit>(dialog.get(), "startDatePicker")->setFocus();
    // Reversed dates too: the name is checked first.
    control<QDateEdit>(dialog.get(), "startDatePicker")->setDate(QDate(2024, 10, 9));
    QVERIFY(!clickOk(*dialog));
    // The start, 9 October, lies after the end, 1 October, yet the list holds just the one
    // message: the check stops at the first error.
    QCOMPARE(MessageBox::shownTexts(), QStringList { QString::fromUtf16(u"名称不能为空") });
    QCOMPARE(QApplication::focusWidget(), control<QLineEdit>(dialog.get(), "nameEdit"));
    QVERIFY(m_plans->holiday().empty());
    QVERIFY(m_page.calls.isEmpty());
}

void HolidayEditDialogTest::refusesAReversedRangeAndKeepsTheEntry()
{
    auto dialog = open(EditMode::add);
    control<QLineEdit>(dialog.get(), "nameEdit")->setText(QStringLiteral("x"));
    // One day before the start of 1 October, the nearest date that has to be refused.
    control<QDateEdit>(dialog.get(), "endDatePicker")->setDate(QDate(2024, 9, 30));
    QVERIFY(!clickOk(*dialog));
    QCOMPARE(MessageBox::shownTexts(), QStringList { QString::fromUtf16(u"“结束日期”需大于等于“开始日期”") });
    QVERIFY(dialog->isVisible());
    // What was typed is still there, so the user can correct the date without starting again.
    QCOMPARE(control<QLineEdit>(dialog.get(), "nameEdit")->text(), QStringLiteral("x"));
    QCOMPARE(control<QDateEdit>(dialog.get(), "endDatePicker")->date(), QDate(2024, 9, 30));
    QVERIFY(m_plans->holiday().empty());
    QVERIFY(m_page.calls.isEmpty());
}

void HolidayEditDialogTest::cutsALongNameTo62Characters()
{
    auto dialog = open(EditMode::add);
    // Seven times ten makes 70 characters. The stored name keeps six full runs and "01" of the
    // seventh, 62 in all, and OK succeeds without refusing the longer text.
    const QString name = QStringLiteral("0123456789").repeated(7);
    control<QLineEdit>(dialog.get(), "nameEdit")->setText(name);
    QVERIFY(clickOk(*dialog));
    QCOMPARE(nameOf(m_plans->holiday()[0]), name.left(62));
}

void HolidayEditDialogTest::modifyKeepsTheRangeDisabled()
{
    // Takes index 0, so that the entry to modify sits at 1 and a dialog that ignored its index
    // would be found out.
    HolidayRange first {};
    setText(first.name, u"first");
    HolidayRange range {};
    setText(range.name, u"spring festival");
    // The dialog is never asked to change this value, so finding 1 afterwards shows that modifying
    // carries it over from the old entry.
    range.disabled = 1;
    range.dateRange = { at(2025, 1, 28), at(2025, 2, 4) };
    test::fill(*m_plans, std::vector<HolidayRange> { first, range });

    auto dialog = open(EditMode::modify, 1);
    QCOMPARE(control<QLineEdit>(dialog.get(), "nameEdit")->text(), QStringLiteral("spring festival"));
    QCOMPARE(control<QDateEdit>(dialog.get(), "startDatePicker")->date(), QDate(2025, 1, 28));
    QCOMPARE(control<QDateEdit>(dialog.get(), "endDatePicker")->date(), QDate(2025, 2, 4));
    control<QLineEdit>(dialog.get(), "nameEdit")->setText(QStringLiteral("spring"));
    control<QDateEdit>(dialog.get(), "endDatePicker")->setDate(QDate(2025, 2, 5));
    QVERIFY(clickOk(*dialog));

    // The number is the index given to open(), passed on to the page.
    QCOMPARE(m_page.calls, QStringList { "update 1" });
    const HolidayRange& stored = m_plans->holiday()[1];
    QCOMPARE(nameOf(stored), QStringLiteral("spring"));
    QCOMPARE(stored.disabled, 1);
    QVERIFY(sameTime(stored.dateRange.start, at(2025, 1, 28)));
    QVERIFY(sameTime(stored.dateRange.end, at(2025, 2, 5)));
    // The neighbour must be untouched.
    QCOMPARE(nameOf(m_plans->holiday()[0]), QStringLiteral("first"));
}

void HolidayEditDialogTest::cancelChangesNothing()
{
    auto dialog = open(EditMode::add);
    // With this name and the preset dates OK would add an entry, as acceptsASingleDay shows, so
    // only Cancel keeps the list empty.
    control<QLineEdit>(dialog.get(), "nameEdit")->setText(QStringLiteral("x"));
    control<QPushButton>(dialog.get(), "cancelButton")->click();
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QVERIFY(m_plans->holiday().empty());
    QVERIFY(m_page.calls.isEmpty());
}

// Creates a QApplication, which the widgets need, and runs the private slots in the order of their
// declaration.
QTEST_MAIN(HolidayEditDialogTest)
#include "HolidayEditDialogTest.moc"
