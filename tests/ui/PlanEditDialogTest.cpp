// The add and modify dialogs of the four plan kinds: texts, initial states, enabling rules,
// pickers and drops, the checks at acceptance and the records they store.

#include "PlanBuilders.h"
#include "DialogTestSupport.h"
#include "ModalWatcher.h"

#include "FakeClock.h"
#include "RecordingQueue.h"
#include "TempHome.h"

#include "calendar/Calendar.h"
#include "plans/PlanStore.h"
#include "schedule/Scheduler.h"
#include "ui/DateRangeDialog.h"
#include "ui/DateTimeDialog.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/PlanEditDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>
#include <QUrl>

#include <cstring>
#include <fstream>

using namespace sonavell;
using test::at;
using test::control;

// The two enums travel through the test data table as variants, which needs them known as meta
// types. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(sonavell::PlanKind)
Q_DECLARE_METATYPE(sonavell::EditMode)

namespace {

// Compares the raw bytes, so two times are equal only if every field agrees, down to the
// milliseconds.
bool sameTime(const SystemTime& a, const SystemTime& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Looks at the bytes and not at the fields, so it fits any plain record. A size of 0 counts as all
// zero.
bool allZero(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0)
            return false;
    }
    return true;
}

// Turns stored text into a QString, so that a failed comparison prints it readably.
QString qtext(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

} // namespace

// A test usually opens a dialog, works its controls by object name, presses OK, and then reads the
// plan store, the calls the page received and the message boxes shown. The store, the clock and
// the home folder are made anew for each run, so record indexes start at 0 every time.
class PlanEditDialogTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void showsTheTextsOfItsKind_data();
    void showsTheTextsOfItsKind();
    void opensAnAddDialogEmpty();
    void switchesControlsWithTheChoices();
    void storesNumbersCorrectedIntoRange_data();
    void storesNumbersCorrectedIntoRange();
    void refusesInOrderAndChangesNothing();
    void checksTheContentOfTheCheckedRadio();
    void storesRandomOrderOnlyForAFolder();
    void takesDroppedPaths_data();
    void takesDroppedPaths();
    void takesOnlyTheFirstDroppedItem();
    void fillsPathsFromThePickers();
    void addsAZeroFilledEnabledRecord();
    void cutsALongNameTo62Characters();
    void setsTheDateRangeThroughItsDialog();
    void setsTheTimeOfAOnePlanThroughItsDialog();
    void acceptsAOnePlanInThePastThatTheSchedulerThenDrops();
    void opensAModifyDialogWithTheRecord();
    void modifyKeepsStateAndMovesLastFiredBackAMinute();
    void modifiedPlanMayFireAgainInTheSameMinute();
    void newPlanDueNowFiresAtTheNextTick();
    void cancelChangesNothing();
    void runsModally();

private:
    std::unique_ptr<PlanEditDialog> open(PlanKind kind, EditMode mode = EditMode::add, int index = 0);
    // Fills what every plan needs to be accepted: a name and an existing file.
    void fillValid(PlanEditDialog& dialog);
    // True only if the dialog accepted and closed; a refusal gives false and leaves it open.
    bool clickOk(PlanEditDialog& dialog);

    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<test::FakeClock> m_clock;
    // Built on the home folder and the clock above, so it has to go before them.
    std::unique_ptr<PlanStore> m_plans;
    // Notes each call as text, such as "append" or "update 1". It lives as long as the test
    // object, so init empties it.
    test::FakePlanPage m_page;
    QString m_mp3;
    QString m_folder;
    // Counts the refused drops; the action installed in init raises it.
    int m_alerts = 0;
};

// Qt Test runs this before each test and again before each row of a data-driven one, so rows do
// not see each other's plans or messages.
void PlanEditDialogTest::init()
{
    m_home = std::make_unique<test::TempHome>();
    // A Monday, shortly after eight. The seconds and milliseconds are not zero, so a time that
    // loses them on its way into a record is noticed.
    m_clock = std::make_unique<test::FakeClock>(at(2024, 3, 4, 8, 0, 17, 250));
    m_plans = std::make_unique<PlanStore>(m_home->root() / "plans", *m_clock);
    m_page.calls.clear();
    m_page.plans = m_plans.get();
    MessageBox::clearShownTexts();
    // Message boxes are answered without a user, so a click on OK returns even when the dialog has
    // something to say. The texts are still recorded.
    MessageBox::setAnswerAllForTests(true);
    m_alerts = 0;
    // The action is static and captures this object, which is why cleanup replaces it with an
    // empty one.
    PlanEditDialog::setRefusedDropAction([this] { ++m_alerts; });

    m_folder = QString::fromStdString((m_home->root() / "music").string());
    m_mp3 = m_folder + QStringLiteral("/bell.mp3");
    // Creates the music folder along with the file. Both must exist, since the dialogs check the
    // chosen path when they are accepted.
    test::writeFile(m_home->root() / "music/bell.mp3", "ID3");
}

void PlanEditDialogTest::cleanup()
{
    PlanEditDialog::setRefusedDropAction({});
    MessageBox::setAnswerAllForTests(false);
    // Reverse order of creation: the store goes before the clock and the folder it was given.
    m_plans.reset();
    m_clock.reset();
    m_home.reset();
}

// Shows the dialog without running it modally, so the test goes on and works the controls itself.
// The dialog is given the store, the clock and the page of this test; the returned pointer must
// therefore die before cleanup, as a local of the test does.
std::unique_ptr<PlanEditDialog> PlanEditDialogTest::open(PlanKind kind, EditMode mode, int index)
{
    auto dialog = std::make_unique<PlanEditDialog>(kind, mode, index, *m_plans, *m_clock, m_page);
    dialog->show();
    // QApplication::focusWidget only reports a widget in an active window. A miss is just a
    // warning here; the tests that compare the focus are the ones that would then fail.
    if (!QTest::qWaitForWindowActive(dialog.get()))
        qWarning("dialog did not become active");
    return dialog;
}

// Hour, minute and limit stay blank, which is accepted: they are stored as 0, 0 and 120 seconds. A
// weekly plan has Monday to Friday checked from the start, and a one-time plan has its time
// preset.
void PlanEditDialogTest::fillValid(PlanEditDialog& dialog)
{
    control<QLineEdit>(&dialog, "nameEdit")->setText(QStringLiteral("bell"));
    control<QLineEdit>(&dialog, "fileEdit")->setText(m_mp3);
}

bool PlanEditDialogTest::clickOk(PlanEditDialog& dialog)
{
    // The click runs the whole acceptance before it returns, message boxes included, so the
    // outcome can be read right after it.
    control<QPushButton>(&dialog, "okButton")->click();
    // Accepting sets the result and hides the dialog even without a modal loop. Both are checked,
    // since a refusal must change neither.
    return dialog.result() == QDialog::Accepted && !dialog.isVisible();
}

// Each row names the kind and mode, the window title, the text of the OK button and the labels
// that only this kind has. The one-time plan appears only as an add dialog; the other three kinds
// have a row for each mode.
void PlanEditDialogTest::showsTheTextsOfItsKind_data()
{
    QTest::addColumn<PlanKind>("kind");
    QTest::addColumn<EditMode>("mode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("ok");
    QTest::addColumn<QStringList>("texts");
    const QStringList daily { "每天定时播放", "每天的", "点", "分", "限制日期范围(&R):" };
    const QStringList weekly { "每周定时播放", "每周", "一", "二", "三", "四", "五", "六", "日", "的", "点", "分", "限制日期范围(&R):" };
    const QStringList monthly { "每月定时播放", "每月", "号的", "点", "分", "限制日期范围(&R):" };
    QTest::newRow("add once") << PlanKind::once << EditMode::add << "添加：一次性定时播放" << "添加(&A)"
                              << QStringList { "一次性定时播放", "(年-月-日 时:分)" };
    QTest::newRow("add daily") << PlanKind::everyday << EditMode::add << "添加：每天定时播放" << "添加(&A)" << daily;
    QTest::newRow("add weekly") << PlanKind::everyweek << EditMode::add << "添加：每周定时播放" << "添加(&A)" << weekly;
    QTest::newRow("add monthly") << PlanKind::everymonth << EditMode::add << "添加：每月定时播放" << "添加(&A)" << monthly;
    QTest::newRow("modify daily") << PlanKind::everyday << EditMode::modify << "修改：每天定时播放" << "修改(&M)" << daily;
    QTest::newRow("modify weekly") << PlanKind::everyweek << EditMode::modify << "修改：每周定时播放" << "修改(&M)" << weekly;
    QTest::newRow("modify monthly") << PlanKind::everymonth << EditMode::modify << "修改：每月定时播放" << "修改(&M)" << monthly;
}

void PlanEditDialogTest::showsTheTextsOfItsKind()
{
    QFETCH(PlanKind, kind);
    QFETCH(EditMode, mode);
    QFETCH(QString, title);
    QFETCH(QString, ok);
    QFETCH(QStringList, texts);
    // The modify rows read record 0 of their kind, so one must exist. For the add rows these
    // records make no difference.
    m_plans->append(EverydayPlan {});
    m_plans->append(EveryweekPlan {});
    m_plans->append(EverymonthPlan {});

    auto dialog = open(kind, mode, 0);
    QCOMPARE(dialog->windowTitle(), title);
    QCOMPARE(control<QPushButton>(dialog.get(), "okButton")->text(), ok);
    // The default button is the one that the Enter key presses.
    QVERIFY(control<QPushButton>(dialog.get(), "okButton")->isDefault());
    const QStringList shown = test::visibleTexts(dialog.get());
    const QStringList common { "类型:", "名称(&N):", "时间:", "播放内容（支持文件、文件夹拖放）", "单文件(&F)", "文件夹(&L)", "…",
                               "播放时长（或次数）", "限制时长(&S)", "秒", "限制次数(&T)", "次", "播放顺序", "按文件名顺次循环(&Y)",
                               "随机播放(&D)", "取消(&C)", "（开机自动运行：通过点击操作菜单）" };
    // Checks only that each text is there; further texts in the dialog do not fail the test. The
    // text is passed as the message, so a failure names the missing one.
    for (const QString& text : common + texts)
        QVERIFY2(shown.contains(text), qPrintable(text));
}

// The choices come in pairs, and the controls of the unchecked side must be disabled from the
// start, not only after a first click.
void PlanEditDialogTest::opensAnAddDialogEmpty()
{
    auto daily = open(PlanKind::everyday);
    auto* dialog = daily.get();
    QVERIFY(control<QRadioButton>(dialog, "fileRadio")->isChecked());
    QVERIFY(control<QLineEdit>(dialog, "fileEdit")->isEnabled());
    QVERIFY(control<QPushButton>(dialog, "fileBrowseButton")->isEnabled());
    QVERIFY(!control<QLineEdit>(dialog, "folderEdit")->isEnabled());
    QVERIFY(!control<QPushButton>(dialog, "folderBrowseButton")->isEnabled());
    QVERIFY(control<QRadioButton>(dialog, "secondsRadio")->isChecked());
    QVERIFY(control<QLineEdit>(dialog, "secondsEdit")->isEnabled());
    QVERIFY(!control<QLineEdit>(dialog, "countEdit")->isEnabled());
    QVERIFY(control<QRadioButton>(dialog, "sequentialRadio")->isChecked());
    // The playing order matters only for a folder. With the file choice checked both order buttons
    // are disabled, although one of them is checked.
    QVERIFY(!control<QRadioButton>(dialog, "sequentialRadio")->isEnabled());
    QVERIFY(!control<QRadioButton>(dialog, "randomRadio")->isEnabled());
    QVERIFY(!control<QCheckBox>(dialog, "dateRangeCheck")->isChecked());
    QVERIFY(!control<QLineEdit>(dialog, "dateRangeEdit")->isEnabled());
    // Read-only as well as disabled: even when the check box enables the field, the range changes
    // only through its own dialog.
    QVERIFY(control<QLineEdit>(dialog, "dateRangeEdit")->isReadOnly());
    QVERIFY(!control<QPushButton>(dialog, "dateRangeButton")->isEnabled());
    // Both ends start on the day the clock shows.
    QCOMPARE(control<QLineEdit>(dialog, "dateRangeEdit")->text(), QStringLiteral("2024/03/04 ~ 2024/03/04"));
    for (const char* name : { "nameEdit", "fileEdit", "folderEdit", "secondsEdit", "countEdit", "hourEdit", "minuteEdit" })
        QVERIFY2(control<QLineEdit>(dialog, name)->text().isEmpty(), name);

    auto weekly = open(PlanKind::everyweek);
    for (const char* name : { "mondayCheck", "tuesdayCheck", "wednesdayCheck", "thursdayCheck", "fridayCheck" })
        QVERIFY2(control<QCheckBox>(weekly.get(), name)->isChecked(), name);
    QVERIFY(!control<QCheckBox>(weekly.get(), "saturdayCheck")->isChecked());
    QVERIFY(!control<QCheckBox>(weekly.get(), "sundayCheck")->isChecked());

    auto monthly = open(PlanKind::everymonth);
    QVERIFY(control<QLineEdit>(monthly.get(), "dayEdit")->text().isEmpty());

    auto once = open(PlanKind::once);
    // The day comes from the clock but the time is a fixed preset: 23:50, although the clock
    // stands at 08:00.
    QCOMPARE(control<QLineEdit>(once.get(), "fireAtEdit")->text(), QStringLiteral("2024-03-04 23:50"));
    QVERIFY(control<QLineEdit>(once.get(), "fireAtEdit")->isReadOnly());
    // Here the lookup must find nothing: a one-time plan has no date range, so the check box is
    // absent and not just disabled.
    QVERIFY(!control<QCheckBox>(once.get(), "dateRangeCheck"));
}

void PlanEditDialogTest::switchesControlsWithTheChoices()
{
    auto owner = open(PlanKind::everymonth);
    auto* dialog = owner.get();
    // Uses click and not setChecked, because a click does nothing on a disabled button and so also
    // shows that the choice can be reached.
    control<QRadioButton>(dialog, "folderRadio")->click();
    QVERIFY(control<QLineEdit>(dialog, "folderEdit")->isEnabled());
    QVERIFY(control<QPushButton>(dialog, "folderBrowseButton")->isEnabled());
    QVERIFY(!control<QLineEdit>(dialog, "fileEdit")->isEnabled());
    QVERIFY(!control<QPushButton>(dialog, "fileBrowseButton")->isEnabled());
    // Choosing the folder also opens the two order buttons; going back to the file closes them
    // again below.
    QVERIFY(control<QRadioButton>(dialog, "sequentialRadio")->isEnabled());
    QVERIFY(control<QRadioButton>(dialog, "randomRadio")->isEnabled());
    control<QRadioButton>(dialog, "fileRadio")->click();
    QVERIFY(control<QLineEdit>(dialog, "fileEdit")->isEnabled());
    QVERIFY(!control<QLineEdit>(dialog, "folderEdit")->isEnabled());
    QVERIFY(!control<QRadioButton>(dialog, "randomRadio")->isEnabled());

    control<QRadioButton>(dialog, "countRadio")->click();
    QVERIFY(control<QLineEdit>(dialog, "countEdit")->isEnabled());
    QVERIFY(!control<QLineEdit>(dialog, "secondsEdit")->isEnabled());
    // Switching back matters as much as switching over: each click has to disable the controls of
    // the side it leaves.
    control<QRadioButton>(dialog, "secondsRadio")->click();
    QVERIFY(!control<QLineEdit>(dialog, "countEdit")->isEnabled());
    QVERIFY(control<QLineEdit>(dialog, "secondsEdit")->isEnabled());

    control<QCheckBox>(dialog, "dateRangeCheck")->click();
    QVERIFY(control<QLineEdit>(dialog, "dateRangeEdit")->isEnabled());
    QVERIFY(control<QPushButton>(dialog, "dateRangeButton")->isEnabled());
    // The second click unchecks the box, and the button must follow it back.
    control<QCheckBox>(dialog, "dateRangeCheck")->click();
    QVERIFY(!control<QPushButton>(dialog, "dateRangeButton")->isEnabled());
}

// One typed text goes into the day, hour and minute edits and into the limit edit in use; the
// columns after it give the value each must be stored as. The seconds column applies to a plan
// limited by time, the plays column to one limited by count.
void PlanEditDialogTest::storesNumbersCorrectedIntoRange_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("plays");
    // The numbers saved other than typed, named in the message after the save.
    QTest::addColumn<QStringList>("corrected");
    // "limit" stands for the limit edit in use, whose name in the message depends on the save:
    // seconds in the first, plays in the second.
    const QStringList all {"几号", "小时", "分钟", "limit"};
    // Blank fields take the defaults 31, 0, 0, 120 and 1, and no message mentions them.
    QTest::newRow("empty") << "" << 31 << 0 << 0 << 120 << 1 << QStringList {};
    // 0 is a valid hour and minute, so only the day and the limit are corrected, to the same
    // values a blank gives.
    QTest::newRow("0") << "0" << 31 << 0 << 0 << 120 << 1 << QStringList {"几号", "limit"};
    // Too large a number goes to the top of its range: day 45 becomes 31 and hour 45 becomes 23,
    // while minute 45 stands.
    QTest::newRow("45") << "45" << 31 << 23 << 45 << 45 << 45 << QStringList {"几号", "小时"};
    QTest::newRow("24") << "24" << 24 << 23 << 24 << 24 << 24 << QStringList {"小时"};
    // Now the minute is too large as well and becomes 59. The limits have no such top at 75.
    QTest::newRow("75") << "75" << 31 << 23 << 59 << 75 << 75 << QStringList {"几号", "小时", "分钟"};
    // A blank before the number is skipped and not reported as a correction.
    QTest::newRow("leading blank") << " 7" << 7 << 7 << 7 << 7 << 7 << QStringList {};
    // A negative number is not brought to the bottom of the range for the day: it becomes 31, as a
    // blank does.
    QTest::newRow("minus") << "-3" << 31 << 0 << 0 << 120 << 1 << all;
    // This is the largest unsigned 32-bit number. The day becomes 1 here, unlike in the rows
    // around it, while the other fields take the same values as there.
    QTest::newRow("4294967295") << "4294967295" << 1 << 0 << 0 << 120 << 1 << all;
    QTest::newRow("99999999999") << "99999999999" << 31 << 0 << 0 << 120 << 1 << all;
}

// Saves the same typed text twice, first in a plan limited by seconds and then in one limited by
// count, and compares both the records and the messages.
void PlanEditDialogTest::storesNumbersCorrectedIntoRange()
{
    QFETCH(QString, typed);
    QFETCH(int, day);
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(int, seconds);
    QFETCH(int, plays);
    QFETCH(QStringList, corrected);

    QStringList expected;
    // Builds the expected messages, one for each save, in the order in which the saves follow
    // below. A row without corrections expects none.
    for (bool byCount : { false, true }) {
        if (corrected.isEmpty())
            continue;
        QStringList lines {"计划已保存。下列数字超出范围或不是整数，已按规则改正："};
        for (const QString& number : corrected) {
            const QString name = number != QStringLiteral("limit") ? number : byCount ? "播放次数" : "播放时长（秒）";
            // Picks the corrected value that belongs to the name. For the limit it depends on
            // which of the two saves this is.
            const int stored = name == "几号" ? day : name == "小时" ? hour : name == "分钟" ? minute : byCount ? plays : seconds;
            // With "24" typed, the line for the hour says that “24” was changed to 23. The typed
            // text is quoted as it was entered, blanks and sign included.
            lines << QStringLiteral("%1：“%2”改为 %3").arg(name, typed).arg(stored);
        }
        expected << lines.join(u'\n');
    }
    // The order fixes the indexes checked afterwards: record 0 is limited by seconds, record 1 by
    // count.
    for (bool byCount : { false, true }) {
        auto dialog = open(PlanKind::everymonth);
        fillValid(*dialog);
        for (const char* name : { "dayEdit", "hourEdit", "minuteEdit" })
            control<QLineEdit>(dialog.get(), name)->setText(typed);
        if (byCount)
            control<QRadioButton>(dialog.get(), "countRadio")->click();
        control<QLineEdit>(dialog.get(), byCount ? "countEdit" : "secondsEdit")->setText(typed);
        // The edit of the other limit holds a valid number that must not count.
        control<QLineEdit>(dialog.get(), byCount ? "secondsEdit" : "countEdit")->setText(QStringLiteral("33"));
        // A number out of range does not refuse the plan; it is corrected, saved and reported.
        QVERIFY(clickOk(*dialog));
    }
    QCOMPARE(m_plans->everymonth().size(), std::size_t(2));
    for (const EverymonthPlan& plan : m_plans->everymonth()) {
        QCOMPARE(plan.dayOfMonth, day);
        QCOMPARE(plan.hour, hour);
        QCOMPARE(plan.minute, minute);
    }
    QCOMPARE(m_plans->everymonth()[0].content.limitByCount, 0);
    QCOMPARE(m_plans->everymonth()[0].content.limitValue, seconds);
    QCOMPARE(m_plans->everymonth()[1].content.limitByCount, 1);
    QCOMPARE(m_plans->everymonth()[1].content.limitValue, plays);
    // Compares the whole list, so a message too many fails as surely as a missing one.
    QCOMPARE(MessageBox::shownTexts(), expected);
}

// Starts with no name, no weekday and a missing file, then mends one fault at a time. Each click
// on OK must report just the first fault that is left: name, then weekdays, then content.
void PlanEditDialogTest::refusesInOrderAndChangesNothing()
{
    auto owner = open(PlanKind::everyweek);
    auto* dialog = owner.get();
    // The search finds every check box of the dialog, so the one for the date range has to be left
    // out by name.
    for (QCheckBox* day : dialog->findChildren<QCheckBox*>()) {
        if (day->objectName() != QLatin1String("dateRangeCheck"))
            day->setChecked(false);
    }
    auto* fileEdit = control<QLineEdit>(dialog, "fileEdit");
    fileEdit->setText(m_folder + QStringLiteral("/missing.mp3"));
    // Moves the focus away from the name edit, so that finding it there after the refusal is the
    // work of the dialog.
    control<QLineEdit>(dialog, "hourEdit")->setFocus();

    // Everything is wrong: only the first check speaks.
    QVERIFY(!clickOk(*dialog));
    QCOMPARE(MessageBox::shownTexts(), QStringList { "名称不能为空" });
    QCOMPARE(QApplication::focusWidget(), control<QLineEdit>(dialog, "nameEdit"));

    // The shown texts add up, so they are cleared before each step to compare one refusal alone.
    MessageBox::clearShownTexts();
    control<QLineEdit>(dialog, "nameEdit")->setText(QStringLiteral("bell"));
    QVERIFY(!clickOk(*dialog));
    QCOMPARE(MessageBox::shownTexts(), QStringList { "未选中周几定时播放" });

    MessageBox::clearShownTexts();
    control<QCheckBox>(dialog, "sundayCheck")->setChecked(true);
    QVERIFY(!clickOk(*dialog));
    QCOMPARE(MessageBox::shownTexts(), QStringList { "指定的播放内容不存在" });
    QCOMPARE(QApplication::focusWidget(), fileEdit);
    // The whole path is selected, so that typing replaces it.
    QCOMPARE(fileEdit->selectedText(), fileEdit->text());

    // Three refusals have gone by: no record may be stored, the page may not have been told, and
    // the dialog must still be open.
    QVERIFY(m_plans->everyweek().empty());
    QVERIFY(m_page.calls.isEmpty());
    QVERIFY(dialog->isVisible());

    MessageBox::clearShownTexts();
    fileEdit->setText(m_mp3);
    QVERIFY(clickOk(*dialog));
    QCOMPARE(m_plans->everyweek().size(), std::size_t(1));
    // The flags start with Sunday, so the first one is the day checked above.
    const WeekdayFlags sundayOnly { 1, 0, 0, 0, 0, 0, 0 };
    QVERIFY(m_plans->everyweek()[0].weekdays == sundayOnly);
}

void PlanEditDialogTest::checksTheContentOfTheCheckedRadio()
{
    {
        // A folder plan needs a folder; a file is not enough.
        auto dialog = open(PlanKind::everyday);
        // Leaves a valid path in the file edit. With the folder choice checked it must not save
        // the plan from being refused.
        fillValid(*dialog);
        control<QRadioButton>(dialog.get(), "folderRadio")->click();
        auto* folderEdit = control<QLineEdit>(dialog.get(), "folderEdit");
        folderEdit->setText(m_mp3);
        QVERIFY(!clickOk(*dialog));
        QCOMPARE(MessageBox::shownTexts(), QStringList { "指定的播放内容不存在" });
        QCOMPARE(QApplication::focusWidget(), folderEdit);
        QCOMPARE(folderEdit->selectedText(), m_mp3);
        folderEdit->setText(m_folder);
        QVERIFY(clickOk(*dialog));
        // The new plan is appended, so the last record is the one just accepted.
        QCOMPARE(m_plans->everyday().back().content.isFolder, 1);
        QCOMPARE(qtext(textOf(m_plans->everyday().back().content.contentPath)), m_folder);
    }
    {
        // A file plan only needs something to exist at its path.
        auto dialog = open(PlanKind::everyday);
        fillValid(*dialog);
        // A folder in the file edit passes, and the record still says file: the flag follows the
        // checked choice, not what is found at the path.
        control<QLineEdit>(dialog.get(), "fileEdit")->setText(m_folder);
        QVERIFY(clickOk(*dialog));
        QCOMPARE(m_plans->everyday().back().content.isFolder, 0);
    }
    {
        // A folder dropped while "单文件" is checked fills the folder edit, but the file
        // edit is the one that counts.
        auto dialog = open(PlanKind::everyday);
        fillValid(*dialog);
        dialog->handleDroppedPath(m_folder);
        QCOMPARE(control<QLineEdit>(dialog.get(), "folderEdit")->text(), m_folder);
        QVERIFY(!control<QLineEdit>(dialog.get(), "folderEdit")->isEnabled());
        // The drop fills the edit that suits the path but does not switch the choice, so the
        // folder edit stays disabled.
        QVERIFY(control<QRadioButton>(dialog.get(), "fileRadio")->isChecked());
        QVERIFY(clickOk(*dialog));
        QCOMPARE(m_plans->everyday().back().content.isFolder, 0);
        QCOMPARE(qtext(textOf(m_plans->everyday().back().content.contentPath)), m_mp3);
    }
    QCOMPARE(m_plans->everyday().size(), std::size_t(3));
}

// The first plan goes back to the file choice after random order was picked; the second stays with
// the folder. Only the second may be stored with random order.
void PlanEditDialogTest::storesRandomOrderOnlyForAFolder()
{
    {
        auto dialog = open(PlanKind::everyday);
        fillValid(*dialog);
        control<QLineEdit>(dialog.get(), "folderEdit")->setText(m_folder);
        // The folder choice has to come first, since the random button is disabled, and deaf to
        // clicks, until then.
        control<QRadioButton>(dialog.get(), "folderRadio")->click();
        control<QRadioButton>(dialog.get(), "randomRadio")->click();
        control<QRadioButton>(dialog.get(), "fileRadio")->click();
        // Going back to the file disables the button but leaves it checked, so the dialog must
        // look at the file choice too before it stores the order.
        QVERIFY(control<QRadioButton>(dialog.get(), "randomRadio")->isChecked());
        QVERIFY(clickOk(*dialog));
    }
    {
        auto dialog = open(PlanKind::everyday);
        fillValid(*dialog);
        control<QLineEdit>(dialog.get(), "folderEdit")->setText(m_folder);
        control<QRadioButton>(dialog.get(), "folderRadio")->click();
        control<QRadioButton>(dialog.get(), "randomRadio")->click();
        QVERIFY(clickOk(*dialog));
    }
    QCOMPARE(m_plans->everyday()[0].content.isFolder, 0);
    QCOMPARE(m_plans->everyday()[0].content.randomOrder, 0);
    QCOMPARE(m_plans->everyday()[1].content.isFolder, 1);
    QCOMPARE(m_plans->everyday()[1].content.randomOrder, 1);
}

// Each row gives a dropped path, what the two path edits hold afterwards and how many alerts
// sounded. A refused path leaves both edits empty.
void PlanEditDialogTest::takesDroppedPaths_data()
{
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<QString>("fileEdit");
    QTest::addColumn<QString>("folderEdit");
    QTest::addColumn<int>("alerts");
    // "@" stands for the music folder of the test.
    QTest::newRow("folder") << "@" << "" << "@" << 0;
    QTest::newRow("mp3") << "@/bell.mp3" << "@/bell.mp3" << "" << 0;
    // The extension is compared without regard to case, and the file need not exist when it is
    // dropped; that is checked only on OK.
    QTest::newRow("MP3 in capitals, not there") << "@/GONG.MP3" << "@/GONG.MP3" << "" << 0;
    QTest::newRow("wav") << "@/chord.wav" << "" << "" << 1;
    QTest::newRow("no extension") << "@/readme" << "" << "" << 1;
    // Without the MP3 extension a path is taken only if it is an existing folder.
    QTest::newRow("missing folder") << "@/gone" << "" << "" << 1;
}

void PlanEditDialogTest::takesDroppedPaths()
{
    QFETCH(QString, dropped);
    QFETCH(QString, fileEdit);
    QFETCH(QString, folderEdit);
    QFETCH(int, alerts);
    auto dialog = open(PlanKind::everyday);
    // Calls the handler directly, without drag events. The replace changes the fetched text in
    // place, which is harmless because each row fetches its own copy.
    dialog->handleDroppedPath(dropped.replace(QLatin1Char('@'), m_folder));
    QCOMPARE(control<QLineEdit>(dialog.get(), "fileEdit")->text(), fileEdit.replace(QLatin1Char('@'), m_folder));
    QCOMPARE(control<QLineEdit>(dialog.get(), "folderEdit")->text(), folderEdit.replace(QLatin1Char('@'), m_folder));
    QCOMPARE(m_alerts, alerts);
    QVERIFY(control<QRadioButton>(dialog.get(), "fileRadio")->isChecked());
}

void PlanEditDialogTest::takesOnlyTheFirstDroppedItem()
{
    auto dialog = open(PlanKind::everyday);
    QMimeData mime;
    // The first item is no MP3 file and the second is a valid one. An alert and an empty file edit
    // together show that the second was not tried.
    mime.setUrls({ QUrl::fromLocalFile(m_folder + QStringLiteral("/chord.wav")), QUrl::fromLocalFile(m_mp3) });
    const QPoint inside = dialog->rect().center();
    QDragEnterEvent enter(inside, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The enter event must be accepted before the drop is sent, because Qt delivers the drop to
    // the widget that took the drag.
    QApplication::sendEvent(dialog.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(inside), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &drop);
    QCOMPARE(m_alerts, 1);
    QVERIFY(control<QLineEdit>(dialog.get(), "fileEdit")->text().isEmpty());

    // A dropped path is taken with room for 258 characters: one that long still fits, a
    // longer one loses its end, and with it its extension.
    const QString fits = QStringLiteral("/") + QString(253, QLatin1Char('a')) + QStringLiteral(".mp3");
    QCOMPARE(fits.size(), 258);
    dialog->handleDroppedPath(fits);
    QCOMPARE(control<QLineEdit>(dialog.get(), "fileEdit")->text(), fits);
    // 2 + 258 = 260 characters. The cut removes the last two, so the path ends in ".m" and is
    // refused: the edit keeps the earlier path and the second alert sounds.
    dialog->handleDroppedPath(QStringLiteral("/b") + fits);
    QCOMPARE(control<QLineEdit>(dialog.get(), "fileEdit")->text(), fits);
    QCOMPARE(m_alerts, 2);
}

void PlanEditDialogTest::fillsPathsFromThePickers()
{
    auto dialog = open(PlanKind::everyday);
    auto* fileEdit = control<QLineEdit>(dialog.get(), "fileEdit");
    auto* folderEdit = control<QLineEdit>(dialog.get(), "folderEdit");
    // Sets the answer of the next file dialog in advance, so none has to be worked by hand.
    FileDialog::setNextFileName(m_mp3);
    control<QPushButton>(dialog.get(), "fileBrowseButton")->click();
    QCOMPARE(fileEdit->text(), m_mp3);
    // An empty name is what a cancelled picker gives. The path chosen before must stay.
    FileDialog::setNextFileName(QString());
    control<QPushButton>(dialog.get(), "fileBrowseButton")->click();
    QCOMPARE(fileEdit->text(), m_mp3);

    // The folder button is disabled until this choice is made, and a click on it would do nothing.
    control<QRadioButton>(dialog.get(), "folderRadio")->click();
    FileDialog::setNextFolder(m_folder);
    control<QPushButton>(dialog.get(), "folderBrowseButton")->click();
    QCOMPARE(folderEdit->text(), m_folder);
    FileDialog::setNextFolder(QString());
    control<QPushButton>(dialog.get(), "folderBrowseButton")->click();
    QCOMPARE(folderEdit->text(), m_folder);
}

void PlanEditDialogTest::addsAZeroFilledEnabledRecord()
{
    auto dialog = open(PlanKind::everyday);
    fillValid(*dialog);
    control<QLineEdit>(dialog.get(), "hourEdit")->setText(QStringLiteral("8"));
    control<QLineEdit>(dialog.get(), "minuteEdit")->setText(QStringLiteral("5"));
    control<QLineEdit>(dialog.get(), "secondsEdit")->setText(QStringLiteral("300"));
    // The test clock moves only when told to, so this is still the moment at which the dialog was
    // opened.
    const SystemTime opened = m_clock->localTime();
    // Puts 90 seconds between opening and accepting, so the checks below can tell which of the two
    // moments each field was taken from.
    m_clock->advanceSeconds(90);
    QVERIFY(clickOk(*dialog));

    QCOMPARE(m_page.calls, QStringList { "append" });
    QCOMPARE(m_plans->everyday().size(), std::size_t(1));
    const EverydayPlan& plan = m_plans->everyday()[0];
    QCOMPARE(qtext(textOf(plan.name)), QStringLiteral("bell"));
    QCOMPARE(plan.disabled, 0);
    QCOMPARE(plan.hour, 8);
    QCOMPARE(plan.minute, 5);
    QCOMPARE(plan.content.isFolder, 0);
    QCOMPARE(qtext(textOf(plan.content.contentPath)), m_mp3);
    QCOMPARE(plan.content.limitByCount, 0);
    QCOMPARE(plan.content.limitValue, 300);
    QCOMPARE(plan.content.randomOrder, 0);
    QCOMPARE(plan.limitDateRange, 0);
    // The range holds the moment of opening, time of day included.
    QVERIFY(sameTime(plan.dateRange.start, opened));
    QVERIFY(sameTime(plan.dateRange.end, opened));
    // A year back from the moment of acceptance.
    QVERIFY(sameTime(plan.lastFiredAt, at(2023, 3, 5, 8, 1, 47)));
    // The dialog does not work out the next firing of a new plan; the field stays blank.
    QVERIFY(allZero(&plan.nextFireAt, sizeof plan.nextFireAt));
}

void PlanEditDialogTest::cutsALongNameTo62Characters()
{
    auto dialog = open(PlanKind::everyday);
    fillValid(*dialog);
    // 4 × 17 + 2 = 70, eight characters more than are kept.
    const QString name = QString::fromUtf16(u"早操音乐").repeated(17) + QStringLiteral("xx"); // 70 characters
    QCOMPARE(name.size(), 70);
    control<QLineEdit>(dialog.get(), "nameEdit")->setText(name);
    QVERIFY(clickOk(*dialog));
    // The name is cut without a refusal, and its beginning is what remains.
    QCOMPARE(qtext(textOf(m_plans->everyday()[0].name)), name.left(62));
}

void PlanEditDialogTest::setsTheDateRangeThroughItsDialog()
{
    auto dialog = open(PlanKind::everyweek);
    fillValid(*dialog);
    // The button for the range is disabled until this box is checked.
    control<QCheckBox>(dialog.get(), "dateRangeCheck")->click();

    // Cancelled: nothing changes.
    test::ModalWatcher cancel(QStringLiteral("DateRangeDialog"), [](QDialog* range) {
        control<QDateEdit>(range, "startDatePicker")->setDate(QDate(2014, 1, 5));
        control<QPushButton>(range, "cancelButton")->click();
    });
    control<QPushButton>(dialog.get(), "dateRangeButton")->click();
    // Without this the test would also pass if the dialog had never opened, since the text is
    // expected to be unchanged.
    QVERIFY(cancel.triggered());
    QCOMPARE(control<QLineEdit>(dialog.get(), "dateRangeEdit")->text(), QStringLiteral("2024/03/04 ~ 2024/03/04"));

    test::ModalWatcher pick(QStringLiteral("DateRangeDialog"), [](QDialog* range) {
        // The dialog opens with the range now in force, so the start date set before cancelling
        // has left no trace.
        QCOMPARE(control<QDateEdit>(range, "startDatePicker")->date(), QDate(2024, 3, 4));
        control<QDateEdit>(range, "startDatePicker")->setDate(QDate(2014, 1, 5));
        control<QDateEdit>(range, "endDatePicker")->setDate(QDate(2014, 2, 10));
        control<QPushButton>(range, "okButton")->click();
    });
    control<QPushButton>(dialog.get(), "dateRangeButton")->click();
    QVERIFY(pick.triggered());
    QCOMPARE(control<QLineEdit>(dialog.get(), "dateRangeEdit")->text(), QStringLiteral("2014/01/05 ~ 2014/02/10"));

    QVERIFY(clickOk(*dialog));
    const EveryweekPlan& plan = m_plans->everyweek()[0];
    QCOMPARE(plan.limitDateRange, 1);
    // A picked range holds bare dates, while an untouched one keeps the time of day of the
    // opening.
    QVERIFY(sameTime(plan.dateRange.start, at(2014, 1, 5)));
    QVERIFY(sameTime(plan.dateRange.end, at(2014, 2, 10)));
}

void PlanEditDialogTest::setsTheTimeOfAOnePlanThroughItsDialog()
{
    auto dialog = open(PlanKind::once);
    fillValid(*dialog);
    test::ModalWatcher pick(QStringLiteral("DateTimeDialog"), [](QDialog* picker) {
        // The picker starts from the preset that the edit shows, not from the clock's 08:00.
        QCOMPARE(control<QDateEdit>(picker, "datePicker")->date(), QDate(2024, 3, 4));
        QCOMPARE(control<QTimeEdit>(picker, "timePicker")->time(), QTime(23, 50));
        control<QDateEdit>(picker, "datePicker")->setDate(QDate(2024, 3, 8));
        control<QTimeEdit>(picker, "timePicker")->setTime(QTime(9, 5));
        control<QPushButton>(picker, "okButton")->click();
    });
    control<QPushButton>(dialog.get(), "fireAtButton")->click();
    QVERIFY(pick.triggered());
    QCOMPARE(control<QLineEdit>(dialog.get(), "fireAtEdit")->text(), QStringLiteral("2024-03-08 09:05"));
    QVERIFY(clickOk(*dialog));
    QCOMPARE(m_page.calls, QStringList { "append" });
    const OncePlan& plan = m_plans->once()[0];
    // The picked time is exact to the minute: no seconds or milliseconds of the clock get into the
    // record.
    QVERIFY(sameTime(plan.fireAt, at(2024, 3, 8, 9, 5)));
    QCOMPARE(plan.disabled, 0);
}

void PlanEditDialogTest::acceptsAOnePlanInThePastThatTheSchedulerThenDrops()
{
    auto dialog = open(PlanKind::once);
    fillValid(*dialog);
    test::ModalWatcher pick(QStringLiteral("DateTimeDialog"), [](QDialog* picker) {
        // Only the time is changed, so the plan falls on the clock's day at 07:00, an hour before
        // now.
        control<QTimeEdit>(picker, "timePicker")->setTime(QTime(7, 0));
        control<QPushButton>(picker, "okButton")->click();
    });
    control<QPushButton>(dialog.get(), "fireAtButton")->click();
    QVERIFY(pick.triggered());
    QVERIFY(clickOk(*dialog));
    // The dialog takes a past time without a word; dealing with it is left to the scheduler.
    QVERIFY(MessageBox::shownTexts().isEmpty());
    QCOMPARE(m_plans->once().size(), std::size_t(1));

    test::RecordingQueue queue;
    test::RecordingOncePage page;
    Scheduler scheduler(*m_plans, queue, *m_clock);
    scheduler.setOncePageView(&page);
    // A single tick must delete the overdue plan and have its row, number 0, removed from the
    // page, without queueing anything to play.
    scheduler.tick();
    QVERIFY(m_plans->once().empty());
    QVERIFY(page.removedRows == std::vector<int> { 0 });
    QVERIFY(queue.requests.empty());
}

void PlanEditDialogTest::opensAModifyDialogWithTheRecord()
{
    EveryweekPlan plan {};
    setText(plan.name, u"课间操");
    // Sunday, Wednesday and Saturday, a choice that differs from the Monday to Friday of a new
    // plan.
    plan.weekdays = { 1, 0, 0, 1, 0, 0, 1 };
    plan.hour = 7;
    plan.minute = 30;
    setText(plan.content.contentPath, m_folder.toStdU16String());
    plan.content.isFolder = 1;
    plan.content.limitByCount = 1;
    plan.content.limitValue = 3;
    plan.content.randomOrder = 1;
    plan.limitDateRange = 1;
    // The times of day are there to be lost: the edit shows only dates, so they survive only if
    // the dialog keeps the range itself and does not read it back from the text.
    plan.dateRange = { at(2014, 1, 5, 10, 11), at(2014, 2, 10, 12, 13) };
    // A blank record goes first, so that the plan has index 1 and a dialog that always read record
    // 0 would be caught.
    m_plans->append(EveryweekPlan {});
    m_plans->append(plan);

    auto dialog = open(PlanKind::everyweek, EditMode::modify, 1);
    QCOMPARE(control<QLineEdit>(dialog.get(), "nameEdit")->text(), QString::fromUtf16(u"课间操"));
    QCOMPARE(control<QLineEdit>(dialog.get(), "hourEdit")->text(), QStringLiteral("7"));
    QCOMPARE(control<QLineEdit>(dialog.get(), "minuteEdit")->text(), QStringLiteral("30"));
    // Listed in the order of the flags, Sunday first, so that one index serves both.
    const char* days[] = { "sundayCheck", "mondayCheck", "tuesdayCheck", "wednesdayCheck", "thursdayCheck", "fridayCheck", "saturdayCheck" };
    for (std::size_t day = 0; day < 7; ++day)
        QCOMPARE(control<QCheckBox>(dialog.get(), days[day])->isChecked(), plan.weekdays[day] != 0);
    QVERIFY(control<QRadioButton>(dialog.get(), "folderRadio")->isChecked());
    QCOMPARE(control<QLineEdit>(dialog.get(), "folderEdit")->text(), m_folder);
    QVERIFY(control<QLineEdit>(dialog.get(), "folderEdit")->isEnabled());
    // The record holds a single path and a single limit value. The edit of the other choice stays
    // blank instead of repeating it.
    QVERIFY(control<QLineEdit>(dialog.get(), "fileEdit")->text().isEmpty());
    QVERIFY(!control<QLineEdit>(dialog.get(), "fileEdit")->isEnabled());
    QVERIFY(control<QRadioButton>(dialog.get(), "randomRadio")->isChecked());
    QVERIFY(control<QRadioButton>(dialog.get(), "randomRadio")->isEnabled());
    QVERIFY(control<QRadioButton>(dialog.get(), "countRadio")->isChecked());
    QCOMPARE(control<QLineEdit>(dialog.get(), "countEdit")->text(), QStringLiteral("3"));
    QVERIFY(control<QLineEdit>(dialog.get(), "countEdit")->isEnabled());
    QVERIFY(control<QLineEdit>(dialog.get(), "secondsEdit")->text().isEmpty());
    QVERIFY(!control<QLineEdit>(dialog.get(), "secondsEdit")->isEnabled());
    QVERIFY(control<QCheckBox>(dialog.get(), "dateRangeCheck")->isChecked());
    QVERIFY(control<QPushButton>(dialog.get(), "dateRangeButton")->isEnabled());
    QCOMPARE(control<QLineEdit>(dialog.get(), "dateRangeEdit")->text(), QStringLiteral("2014/01/05 ~ 2014/02/10"));

    // Accepted unchanged, the record keeps its values, its range times included.
    QVERIFY(clickOk(*dialog));
    // The page is told which row to redraw, and nothing is appended.
    QCOMPARE(m_page.calls, QStringList { "update 1" });
    const EveryweekPlan& stored = m_plans->everyweek()[1];
    QVERIFY(stored.weekdays == plan.weekdays);
    QCOMPARE(stored.content.limitValue, 3);
    QCOMPARE(stored.content.randomOrder, 1);
    // The range still starts at 10:11 and ends at 12:13 on its days.
    QVERIFY(sameTime(stored.dateRange.start, plan.dateRange.start));
    QVERIFY(sameTime(stored.dateRange.end, plan.dateRange.end));
}

void PlanEditDialogTest::modifyKeepsStateAndMovesLastFiredBackAMinute()
{
    EverymonthPlan plan {};
    setText(plan.name, u"old name that is long");
    plan.disabled = 1;
    plan.dayOfMonth = 15;
    plan.hour = 9;
    setText(plan.content.contentPath, m_mp3.toStdU16String());
    plan.content.limitValue = 60;
    plan.dateRange = { at(2024, 1, 1), at(2024, 12, 31) };
    // The two times that the scheduler keeps in the record. The dialog treats them differently, as
    // the end of the test shows.
    plan.lastFiredAt = at(2024, 2, 15, 9, 0);
    plan.nextFireAt = at(2024, 3, 15, 9, 0);
    m_plans->append(plan);

    auto dialog = open(PlanKind::everymonth, EditMode::modify, 0);
    control<QLineEdit>(dialog.get(), "nameEdit")->setText(QStringLiteral("new"));
    control<QLineEdit>(dialog.get(), "dayEdit")->setText(QStringLiteral("31"));
    // The scheduler works on while the dialog is open.
    m_plans->markFired<EverymonthPlan>(0, at(2024, 3, 4, 8, 0));
    m_plans->setNextFireAt<EverymonthPlan>(0, at(2024, 3, 31, 9, 0));
    QVERIFY(clickOk(*dialog));

    QCOMPARE(m_page.calls, QStringList { "update 0" });
    const EverymonthPlan& stored = m_plans->everymonth()[0];
    QCOMPARE(qtext(textOf(stored.name)), QStringLiteral("new"));
    // The dialog has no control for this flag, so it must be carried over: modifying a disabled
    // plan does not enable it.
    QCOMPARE(stored.disabled, 1);
    QCOMPARE(stored.dayOfMonth, 31);
    QCOMPARE(stored.hour, 9);
    QCOMPARE(stored.minute, 0);
    QCOMPARE(stored.content.limitValue, 60);
    // From the value read at opening, not the one the scheduler wrote meanwhile.
    QVERIFY(sameTime(stored.lastFiredAt, at(2024, 2, 15, 8, 59)));
    // Here the scheduler's later value stands: 31 March, not the 15 March that was in the record
    // at opening.
    QVERIFY(sameTime(stored.nextFireAt, at(2024, 3, 31, 9, 0)));
}

void PlanEditDialogTest::modifiedPlanMayFireAgainInTheSameMinute()
{
    m_clock->set(at(2024, 3, 4, 8, 0, 5));
    auto add = open(PlanKind::everyday);
    fillValid(*add);
    // The minute is left blank and stored as 0, which makes the plan due at 08:00, the minute the
    // clock is in.
    control<QLineEdit>(add.get(), "hourEdit")->setText(QStringLiteral("8"));
    QVERIFY(clickOk(*add));

    test::RecordingQueue queue;
    Scheduler scheduler(*m_plans, queue, *m_clock);
    scheduler.tick();
    m_clock->advanceSeconds(1);
    scheduler.tick();
    // Two ticks within the due minute queue the plan once, because the first has marked it as
    // fired.
    QCOMPARE(queue.requests.size(), std::size_t(1));

    auto modify = open(PlanKind::everyday, EditMode::modify, 0);
    // Accepted without any change. Storing the record moves its last firing back by a minute, so
    // the current minute no longer counts as served.
    QVERIFY(clickOk(*modify));
    m_clock->advanceSeconds(1);
    scheduler.tick();
    // The clock is at 08:00:07, still in the same minute, and the plan plays a second time.
    QCOMPARE(queue.requests.size(), std::size_t(2));
    QCOMPARE(queue.names()[1], std::string("bell"));
}

void PlanEditDialogTest::newPlanDueNowFiresAtTheNextTick()
{
    // A Monday, so the weekdays checked in a new weekly plan include it. Ten seconds of the minute
    // are left.
    m_clock->set(at(2024, 3, 4, 12, 34, 50));
    auto dialog = open(PlanKind::everyweek);
    fillValid(*dialog);
    control<QLineEdit>(dialog.get(), "hourEdit")->setText(QStringLiteral("12"));
    control<QLineEdit>(dialog.get(), "minuteEdit")->setText(QStringLiteral("34"));
    QVERIFY(clickOk(*dialog));

    test::RecordingQueue queue;
    Scheduler scheduler(*m_plans, queue, *m_clock);
    scheduler.tick();
    // The plan fires although its minute began before it was made. Its last firing is set a year
    // back, so it does not look as if it had already played.
    QCOMPARE(queue.requests.size(), std::size_t(1));
}

void PlanEditDialogTest::cancelChangesNothing()
{
    m_plans->append(EverydayPlan {});
    auto dialog = open(PlanKind::everyday, EditMode::modify, 0);
    // Fills the edits first, so that there is something a faulty cancel could store.
    fillValid(*dialog);
    control<QPushButton>(dialog.get(), "cancelButton")->click();
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    // Compares the whole record, not just the fields edited above.
    QVERIFY(m_plans->everyday()[0] == EverydayPlan {});
    QVERIFY(m_page.calls.isEmpty());
}

void PlanEditDialogTest::runsModally()
{
    // Made directly and not through the helper, because exec shows the dialog itself and blocks
    // until it closes.
    PlanEditDialog dialog(PlanKind::everyday, EditMode::add, 0, *m_plans, *m_clock, m_page);
    QString mp3 = m_mp3;
    // Has to be set up before exec, since the steps run inside its loop. The path is captured by
    // value, so the steps need nothing from the test object.
    test::ModalWatcher act(QStringLiteral("EverydayPlanDialog"), [mp3](QDialog* open) {
        control<QLineEdit>(open, "nameEdit")->setText(QStringLiteral("modal"));
        control<QLineEdit>(open, "fileEdit")->setText(mp3);
        // A refusal inside the modal loop keeps it open; the next OK closes it.
        control<QLineEdit>(open, "fileEdit")->setText(mp3 + QStringLiteral(".gone"));
        // The refusal's message box is answered by itself, so this click returns and the next
        // steps run in the same modal loop.
        control<QPushButton>(open, "okButton")->click();
        control<QLineEdit>(open, "fileEdit")->setText(mp3);
        control<QPushButton>(open, "okButton")->click();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(act.triggered());
    // One refusal and, below, one record: the first OK stored nothing and the second stored the
    // plan once.
    QCOMPARE(MessageBox::shownTexts(), QStringList { "指定的播放内容不存在" });
    QCOMPARE(m_plans->everyday().size(), std::size_t(1));
}

// Creates the QApplication that widgets need and runs the tests. The moc file is included after it
// because the class with Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(PlanEditDialogTest)
#include "PlanEditDialogTest.moc"
