// The calendar page: a month of the school's calendar as each date resolves (its colour, its
// marks, its words), the month's navigation, the right-click edits of one date and the editor
// of the day types, every change saved whole and noted in the audit log; a calendar file that
// does not parse is named with its line and never written over.

#include "AppFixture.h"
#include "ModalWatcher.h"
#include "PlanBuilders.h"

#include "app/Language.h"
#include "app/MainWindow.h"
#include "app/TabPane.h"
#include "schedule/SchoolCalendarFile.h"
#include "system/Settings.h"
#include "ui/CalendarPage.h"
#include "ui/DayTypesDialog.h"
#include "ui/MessageBox.h"
#include "ui/Texts.h"
#include "ui/WindowEdits.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

using namespace sonavell;
using sonavell::test::at;
using sonavell::test::ModalWatcher;
using sonavell::uitest::AppFixture;

namespace {

// Day type names are the school's data, not interface text, so they stay the same in the English
// test. Their order in march() gives the colour index: 0, 1 and 2.
const std::u16string kNormal = u"正常日";
const std::u16string kExam = u"考试日";
const std::u16string kHalf = u"半天";

CalendarDate day(int y, unsigned m, unsigned d)
{
    return std::chrono::sys_days(std::chrono::year(y) / std::chrono::month(m) / std::chrono::day(d));
}

// March 2024: weekdays 正常日, an exam on Wednesday the 6th, Saturday the 9th worked as a
// Friday, 11th and 12th a holiday; a plan of exams alone and one of half days too.
SchoolCalendar march()
{
    // The holiday is not part of this calendar; Started puts it into the program's plans.
    SchoolCalendar calendar;
    calendar.dayTypes = {kNormal, kExam, kHalf};
    // Weekdays count from 1 for Monday. Saturday and Sunday get no entry, so Sunday the 10th
    // resolves to no day type.
    for (unsigned weekday = 1; weekday <= 5; ++weekday)
        calendar.weekdayTypes[weekday] = kNormal;
    calendar.overrides[day(2024, 3, 6)] = kExam;
    // The 5 makes this Saturday ring as a Friday. It names no type of its own, and the page is
    // expected to show Friday's.
    calendar.makeupWorkdays[day(2024, 3, 9)] = MakeupWorkday {5, {}};
    return calendar;
}

// A running program over a prepared plan folder, opened at the calendar tab. The order matters:
// clock and calendar file come before start(), while the holiday goes in afterwards through the
// running program's context.
struct Started {
    AppFixture f;
    CalendarPage* page = nullptr;

    explicit Started(const SchoolCalendar& calendar = march())
    {
        // Tuesday 5 March 2024, which decides the month first shown, the cell drawn as today and
        // the Monday a new rotation starts from.
        f.clock.set(at(2024, 3, 5, 8, 0));
        std::filesystem::create_directories(f.planFolder());
        if (saveSchoolCalendar(f.planFolder(), calendar) != 0)
            qFatal("calendar not written");
        if (!f.start())
            qFatal("program did not start");
        HolidayRange spring = test::holiday("", at(2024, 3, 11), at(2024, 3, 12));
        setText(spring.name, u"春假");
        test::fill(f.context().plans, std::vector<HolidayRange> {spring});
        TabPane* tabs = f.app().mainWindow()->tabPane();
        tabs->tabControl()->setCurrentIndex(TabPane::kCalendarTab);
        page = tabs->calendarPage();
        // Draws the page again now that the holiday is in the plans.
        page->refresh();
    }

    // Finds a date of March 2024 by asking the page which date each cell stands for, so tests do
    // not depend on the grid's layout. Returns null when the page shows a month whose grid lacks
    // that date.
    QTableWidgetItem* cell(int dayOfMonth) const
    {
        for (int row = 0; row < CalendarPage::kWeeksShown; ++row)
            for (int column = 0; column < 7; ++column)
                if (page->dateAt(row, column) == QDate(2024, 3, dayOfMonth))
                    return page->grid()->item(row, column);
        return nullptr;
    }
    // Reads the file afresh on each call, so checks on it are about what was written to disk and
    // not what the program holds in memory.
    SchoolCalendar saved() const { return loadSchoolCalendar(f.planFolder()).calendar; }
    QStringList audit()
    {
        QStringList lines;
        // Entries come newest first; prepending turns them round, so tests list edits in the order
        // they were made. Each line is the action, a bar, then the detail.
        for (const AuditEntry& entry : f.context().audit.newestFirst(0, 100))
            lines.prepend(QString::fromStdU16String(entry.action) + u'|' + QString::fromStdU16String(entry.detail));
        return lines;
    }
};

// Searches depth first and returns the first exact match, or null. An entry's own text is compared
// before its submenu is entered, so a submenu's title can match as well.
QAction* itemNamed(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
        if (action->menu())
            if (QAction* inner = itemNamed(action->menu(), text))
                return inner;
    }
    return nullptr;
}

} // namespace

class CalendarPageTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function. Shown texts are kept in static storage that
    // outlives a test, so leftovers would upset the checks on their number.
    void init() { MessageBox::clearShownTexts(); }
    void eachDateShowsHowItResolves();
    void theMonthMoves();
    void aDatesMenuSetsClearsAndNotesIt();
    void aFileThatDoesNotParseIsNamedAndKept();
    void dayTypesAreRenamedAndDeletedEverywhere();
    void aDialogOverAChangedFileSavesNothing();
    void theWordsInEnglish();
};

void CalendarPageTest::eachDateShowsHowItResolves()
{
    Started s;
    QCOMPARE(s.page->monthLabel()->text(), QStringLiteral("2024年3月"));
    // The grid starts on the Monday before the first (Friday the 1st).
    QCOMPARE(s.page->dateAt(0, 0), QDate(2024, 2, 26));
    // One date for each way of resolving: weekday default, override, make-up workday, no type and
    // holiday. The make-up Saturday has Friday's type and so colour 0. Sunday the 10th has colour
    // index -1, an empty reason, and text that ends in a blank after the number.
    const struct {
        int day;
        QString text;
        QColor color;
        QString why;
    } cases[] = {
        {5, QStringLiteral("5 正常日"), CalendarPage::dayTypeColor(0), QStringLiteral("正常日")},
        {6, QStringLiteral("6 ◆考试日"), CalendarPage::dayTypeColor(1), QStringLiteral("考试日（覆盖）")},
        {9, QStringLiteral("9 班正常日"), CalendarPage::dayTypeColor(0), QStringLiteral("正常日（调休上班，按周五）")},
        {10, QStringLiteral("10 "), CalendarPage::dayTypeColor(-1), QString()},
        {11, QStringLiteral("11 春假"), CalendarPage::holidayColor(), QStringLiteral("节假日：春假")},
    };
    for (const auto& expected : cases) {
        const QTableWidgetItem* item = s.cell(expected.day);
        QVERIFY(item);
        QCOMPARE(item->text(), expected.text);
        QCOMPARE(item->background().color(), expected.color);
        // section() from index 1 drops the tooltip's first line and compares the rest, which is
        // empty for a date without a type.
        QCOMPARE(item->toolTip().section(u'\n', 1), expected.why);
    }
    QVERIFY(s.cell(5)->font().bold()); // today
    const QString legend = s.page->findChild<QLabel*>(QStringLiteral("calendarLegend"))->text();
    // The legend also has to name 半天, which no date of this month uses.
    for (const char16_t* name : {u"正常日", u"考试日", u"半天", u"节假日", u"无日类型", u"◆ 单日覆盖", u"班 调休上班日"})
        QVERIFY2(legend.contains(QString::fromUtf16(name)), qPrintable(legend));
}

void CalendarPageTest::theMonthMoves()
{
    Started s;
    s.page->findChild<QPushButton*>(QStringLiteral("nextMonthButton"))->click();
    QCOMPARE(s.page->month(), QDate(2024, 4, 1));
    QCOMPARE(s.page->monthLabel()->text(), QStringLiteral("2024年4月"));
    // Five steps back from April cross the turn of the year to November 2023. month() gives the
    // first day of the month shown.
    for (int i = 0; i < 5; ++i)
        s.page->findChild<QPushButton*>(QStringLiteral("previousMonthButton"))->click();
    QCOMPARE(s.page->month(), QDate(2023, 11, 1));
    // "This month" is the month of the test's clock, not of the machine's date.
    s.page->findChild<QPushButton*>(QStringLiteral("thisMonthButton"))->click();
    QCOMPARE(s.page->month(), QDate(2024, 3, 1));
}

void CalendarPageTest::aDatesMenuSetsClearsAndNotesIt()
{
    Started s;
    // Weekday 3 is Wednesday. The file is written after the program has started, so the menu has
    // to take up a setting changed since then.
    test::writeFile(settings::configFile(), "[calendar]\nmakeup_weekday=3\n");
    const QDate thursday(2024, 3, 7);
    const QDate sunday(2024, 3, 17);

    QMenu* menu = s.page->menuFor(thursday);
    // Thursday has just its weekday default and nothing set for the date itself, so there is
    // nothing to clear.
    QVERIFY(!itemNamed(menu, texts::menuClearDay())->isEnabled());
    itemNamed(menu, QStringLiteral("半天"))->trigger();
    QVERIFY2(MessageBox::shownTexts().isEmpty(), qPrintable(MessageBox::shownTexts().join(u'\n')));
    // The presence is checked first because at() on a missing key would throw instead of failing
    // the comparison.
    QCOMPARE(s.saved().overrides.count(day(2024, 3, 7)), std::size_t(1));
    QCOMPARE(s.saved().overrides.at(day(2024, 3, 7)), kHalf);
    QCOMPARE(s.cell(7)->text(), QStringLiteral("7 ◆半天"));

    // The make-up weekday offered first is the setting's (Wednesday).
    menu = s.page->menuFor(sunday);
    QMenu* makeup = menu->findChild<QMenu*>(QStringLiteral("makeupWorkdayMenu"));
    QCOMPARE(makeup->defaultAction()->text(), QStringLiteral("周三（默认）"));
    makeup->defaultAction()->trigger();
    QCOMPARE(s.saved().makeupWorkdays.at(day(2024, 3, 17)).ringsAsWeekday, 3u);
    // A make-up day in place of an override, and back: one setting a date.
    itemNamed(s.page->menuFor(sunday), QStringLiteral("考试日"))->trigger();
    QVERIFY(!s.saved().makeupWorkdays.contains(day(2024, 3, 17)));
    QCOMPARE(s.saved().overrides.at(day(2024, 3, 17)), kExam);

    // The menu is asked for again, since what it enables depends on the override set in between.
    menu = s.page->menuFor(thursday);
    QVERIFY(itemNamed(menu, texts::menuClearDay())->isEnabled());
    itemNamed(menu, texts::menuClearDay())->trigger();
    // Thursday's override must leave no trace, so the expected calendar is the starting one plus
    // Sunday's exam day alone.
    SchoolCalendar expected = march();
    expected.overrides[day(2024, 3, 17)] = kExam;
    QCOMPARE(s.saved(), expected);
    // The file and the calendar the running program uses must agree after the edits.
    QCOMPARE(s.f.context().schoolDays.calendar(), expected);
    QVERIFY(MessageBox::shownTexts().isEmpty());

    // Four edits, four entries, with the resolved state before and after. Replacing Sunday's
    // make-up day with an override is one entry, not a clearing followed by a setting.
    QCOMPARE(s.audit(), (QStringList {
                            QStringLiteral("设置校历日类型|2024-03-07：正常日 → 半天（覆盖）"),
                            QStringLiteral("设置调休上班日|2024-03-17：无日类型 → 正常日（调休上班，按周三）"),
                            QStringLiteral("设置校历日类型|2024-03-17：正常日（调休上班，按周三） → 考试日（覆盖）"),
                            QStringLiteral("清除校历日|2024-03-07：半天（覆盖） → 正常日"),
                        }));
}

void CalendarPageTest::aFileThatDoesNotParseIsNamedAndKept()
{
    Started s;
    const std::string broken = "sonavell-school-calendar 1\ndaytype\t正常日\noverride\t2024-13-01\t正常日\n";
    test::writeFile(s.f.planFolder() / kSchoolCalendarFileName, broken);
    s.page->refresh();
    QVERIFY(s.page->refusalLabel()->isVisible());
    QVERIFY2(s.page->refusalLabel()->text().contains(QStringLiteral("第 3 行")), qPrintable(s.page->refusalLabel()->text()));
    QVERIFY(!s.page->editTypesButton()->isEnabled());
    QMenu* menu = s.page->menuFor(QDate(2024, 3, 7));
    for (QAction* action : menu->actions())
        QVERIFY(!action->isEnabled() || action->isSeparator());
    // An edit that comes through anyway reads the file again, says why, and writes nothing.
    s.page->setOverride(QDate(2024, 3, 7), kExam);
    QCOMPARE(MessageBox::shownTexts().size(), 1);
    QCOMPARE(test::readFile(s.f.planFolder() / kSchoolCalendarFileName), broken);
    QVERIFY(s.audit().isEmpty());

    // Mended, the page can edit again.
    QCOMPARE(saveSchoolCalendar(s.f.planFolder(), march()), 0);
    s.page->refresh();
    QVERIFY(!s.page->refusalLabel()->isVisible());
    QVERIFY(s.page->editTypesButton()->isEnabled());
}

void CalendarPageTest::dayTypesAreRenamedAndDeletedEverywhere()
{
    SchoolCalendar calendar = march();
    EverydayPlan exam = test::dailyPlan("", 8, 30);
    setText(exam.name, u"考试铃");
    // Restricts the plan to half days. The key is made from the same plan that is later put into
    // the program, so the two match; this must be in the calendar before Started writes it.
    calendar.planDayTypes[planKey(PlanKind::everyday, exam)] = {kHalf};
    Started s(calendar);
    test::fill(s.f.context().plans, std::vector<EverydayPlan> {exam});

    QString question;
    // editDayTypes() blocks while its dialog is open, so the watcher is set up beforehand and does
    // its work from inside that call. The cast relies on the object name identifying the dialog's
    // class.
    ModalWatcher edit(QStringLiteral("dayTypesDialog"), [&](QDialog* opened) {
        auto* dialog = static_cast<DayTypesDialog*>(opened);
        QCOMPARE(dialog->typeList()->count(), 3);
        // Row 1 is 考试日, the type that the override on the 6th names.
        dialog->typeList()->setCurrentRow(1);
        QVERIFY(dialog->renameSelected(QStringLiteral("期中考试")));
        // A name taken or empty is refused with a message.
        QVERIFY(!dialog->addType(QStringLiteral("正常日")));
        QVERIFY(!dialog->addType(QStringLiteral("  ")));
        QVERIFY(dialog->addType(QStringLiteral("活动日")));
        // Saturday's choices must already offer the type added a line earlier, before the dialog
        // is accepted.
        dialog->weekdayChoice(6)->setCurrentIndex(dialog->weekdayChoice(6)->findText(QStringLiteral("活动日")));
        dialog->rotationCheck()->setChecked(true);
        dialog->rotationWeeks()->setValue(2);
        // Week index 1 and weekday 5 are the Friday of the second rotation week. It is given the
        // half day so that the deletion below has a rotation entry to clean up.
        QComboBox* friday = dialog->rotationChoice(1, 5);
        friday->setCurrentIndex(friday->findText(QStringLiteral("半天")));
        // Deleting the half day asks first, naming the plan that would ring on every day.
        MessageBox::setNextAnswer(QMessageBox::No);
        dialog->typeList()->setCurrentRow(2);
        QVERIFY(!dialog->deleteSelected());
        MessageBox::setNextAnswer(QMessageBox::Yes);
        QVERIFY(dialog->deleteSelected());
        question = MessageBox::shownTexts().last();
        dialog->accept();
    });
    QVERIFY(s.page->editDayTypes());
    // Without this check, a dialog that never opened would skip the checks in the watcher
    // unnoticed.
    QVERIFY(edit.triggered());
    QVERIFY2(question.contains(QStringLiteral("考试铃")), qPrintable(question));

    const SchoolCalendar saved = s.saved();
    QCOMPARE(saved.dayTypes, (std::vector<std::u16string> {kNormal, u"期中考试", u"活动日"}));
    // The override was stored under the old name, so the rename has to reach dates as well as the
    // list of types.
    QCOMPARE(saved.overrides.at(day(2024, 3, 6)), std::u16string(u"期中考试"));
    QCOMPARE(saved.weekdayTypes[6], std::u16string(u"活动日"));
    // The plan's one allowed type is gone, and its restriction goes with it; that is why the
    // question had to name the plan.
    QVERIFY(saved.planDayTypes.empty());
    QVERIFY(saved.rotation);
    QCOMPARE(saved.rotation->anchor, day(2024, 3, 4)); // the current week's Monday
    QCOMPARE(saved.rotation->weeks.size(), std::size_t(2));
    // The half day the rotation named went with its type.
    QCOMPARE(saved.rotation->weeks[1][5], std::u16string());
    QCOMPARE(s.cell(6)->text(), QStringLiteral("6 ◆期中考试"));
    const QStringList audit = s.audit();
    // The rename, the addition, the deletion and the rotation are saved together, so they make one
    // audit entry that holds the old and the new state.
    QCOMPARE(audit.size(), 1);
    QVERIFY2(audit[0].startsWith(QStringLiteral("修改日类型与周默认|日类型：正常日、考试日、半天；")), qPrintable(audit[0]));
    QVERIFY2(audit[0].contains(QStringLiteral("→ 日类型：正常日、期中考试、活动日；")), qPrintable(audit[0]));
}

void CalendarPageTest::aDialogOverAChangedFileSavesNothing()
{
    Started s;
    SchoolCalendar meanwhile = march();
    meanwhile.dayTypes.push_back(u"另一台机器的");
    ModalWatcher edit(QStringLiteral("dayTypesDialog"), [&](QDialog* opened) {
        auto* dialog = static_cast<DayTypesDialog*>(opened);
        QVERIFY(dialog->addType(QStringLiteral("活动日")));
        // Replaces the file while the dialog is open, as another machine sharing the folder would.
        // The dialog's edits are now based on an outdated calendar when it is accepted.
        QCOMPARE(saveSchoolCalendar(s.f.planFolder(), meanwhile), 0);
        dialog->accept();
    });
    QVERIFY(!s.page->editDayTypes());
    QVERIFY(edit.triggered());
    // The other calendar stays as written, without 活动日: the two sets of changes are not merged,
    // and the user is told why nothing was saved.
    QCOMPARE(s.saved(), meanwhile);
    QCOMPARE(MessageBox::shownTexts(), QStringList {texts::calendarChangedElsewhere()});
    QVERIFY(s.audit().isEmpty());
}

void CalendarPageTest::theWordsInEnglish()
{
    // The language is chosen before the program starts, so the window is built with English words.
    // LANG is not put back here; test functions run in their declared order, and this one is the
    // last.
    qputenv("LANG", "en_US.UTF-8");
    QVERIFY(installProgramLanguage(*qApp));
    Started s;
    QCOMPARE(s.f.app().mainWindow()->tabPane()->tabControl()->tabText(TabPane::kCalendarTab),
             QStringLiteral("School calendar"));
    QCOMPARE(s.page->monthLabel()->text(), QStringLiteral("March 2024"));
    // The wording around the type's name is translated, but the name itself is not.
    QCOMPARE(s.cell(6)->toolTip().section(u'\n', 1), QStringLiteral("考试日 (override)"));
    QCOMPARE(s.cell(9)->toolTip().section(u'\n', 1), QStringLiteral("正常日 (make-up workday, rings as Friday)"));
    // The make-up mark changes with the language too: "M" takes the place of 班, and the legend
    // must explain the same letter.
    QCOMPARE(s.cell(9)->text(), QStringLiteral("9 M正常日"));
    const QString legend = s.page->findChild<QLabel*>(QStringLiteral("calendarLegend"))->text();
    QVERIFY2(legend.contains(QStringLiteral("No day type")) && legend.contains(QStringLiteral("M make-up workday")),
             qPrintable(legend));
}

// Widgets need a full QApplication, which this macro creates, unlike the variant without a GUI.
QTEST_MAIN(CalendarPageTest)
#include "CalendarPageTest.moc"
