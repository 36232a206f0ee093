/*
 * Shows one month of the school calendar as a grid of coloured dates and edits single dates, day
 * types and week defaults. refresh reads the calendar file into m_shown, resolves each visible
 * date against it and the holiday list, and fills the grid and legend; the context menu is built
 * from the same m_shown. Edits do not touch m_shown: they go through changeCalendar, which loads
 * the file again, applies the change, saves, writes the audit log and refreshes. When the file is
 * refused, the page shows the calendar held in memory and disables editing.
 */
#include "ui/CalendarPage.h"

#include "context/AppContext.h"
#include "schedule/SchoolCalendarFile.h"
#include "schedule/SchoolDays.h"
#include "system/Settings.h"
#include "ui/CoreTexts.h"
#include "ui/DayTypesDialog.h"
#include "ui/MessageBox.h"
#include "ui/Texts.h"
#include "ui/WindowEdits.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <array>

namespace sonavell {
namespace {

// Weekdays are numbered from Sunday as 0, so a week that starts on Monday ends with 0.
constexpr std::array<unsigned, 7> kMondayFirst {1, 2, 3, 4, 5, 6, 0};

QDate qdateOf(const SystemTime& t)
{
    return QDate(t.year, t.month, t.day);
}

QString dateText(QDate date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// "2024-03-05 周二": a date's name, whichever month it shows in.
QString dateName(QDate date)
{
    // Qt counts Monday as 1 to Sunday as 7; the remainder turns Sunday into 0 and leaves the other
    // days as they are.
    return dateText(date) + QLatin1Char(' ') + texts::weekdayName(unsigned(date.dayOfWeek() % 7));
}

// The audit log keeps the core's Chinese words, as the console's lines do.
QString auditDayText(const DayResolution& day)
{
    // A day without any text still gets a word, so that neither side of a logged change is blank.
    const std::u16string text = dayText(day);
    return text.empty() ? QStringLiteral("无日类型") : QString::fromStdU16String(text);
}

} // namespace

// Needs a valid date: Qt gives year, month and day 0 for an invalid one, which names no day. The
// callers on this page pass dates from dateAt that were checked or lie within the grid.
CalendarDate calendarDateOf(QDate date)
{
    using namespace std::chrono;
    return sys_days(year(date.year()) / month(unsigned(date.month())) / day(unsigned(date.day())));
}

QDate qdateOf(CalendarDate date)
{
    const std::chrono::year_month_day ymd(date);
    return QDate(int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day())));
}

CalendarPage::CalendarPage(AppContext& app, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("calendarPage"));

    m_refusal = new QLabel(this);
    m_refusal->setObjectName(QStringLiteral("calendarRefusal"));
    m_refusal->setWordWrap(true);
    m_refusal->setStyleSheet(QStringLiteral("color: #b00020;"));
    m_refusal->hide();

    auto* previous = new QPushButton(QStringLiteral("◀"), this);
    previous->setObjectName(QStringLiteral("previousMonthButton"));
    previous->setAccessibleName(texts::previousMonth());
    previous->setToolTip(texts::previousMonth());
    auto* next = new QPushButton(QStringLiteral("▶"), this);
    next->setObjectName(QStringLiteral("nextMonthButton"));
    next->setAccessibleName(texts::nextMonth());
    next->setToolTip(texts::nextMonth());
    auto* current = new QPushButton(texts::thisMonth(), this);
    current->setObjectName(QStringLiteral("thisMonthButton"));
    for (QPushButton* button : {previous, next})
        button->setMaximumWidth(36);
    m_monthLabel = new QLabel(this);
    m_monthLabel->setObjectName(QStringLiteral("monthLabel"));
    m_monthLabel->setAlignment(Qt::AlignCenter);
    m_monthLabel->setMinimumWidth(110);
    QFont bold = m_monthLabel->font();
    bold.setBold(true);
    m_monthLabel->setFont(bold);
    // m_month is kept on the first of its month, so stepping by months does not run into a shorter
    // one: 1 March goes to 1 February, where 31 March would be cut to the month's last day.
    connect(previous, &QPushButton::clicked, this, [this] { showMonth(m_month.addMonths(-1)); });
    connect(next, &QPushButton::clicked, this, [this] { showMonth(m_month.addMonths(1)); });
    // The clock is asked at each click, so a window left open past the end of a month still jumps
    // to the current one.
    connect(current, &QPushButton::clicked, this, [this] { showMonth(qdateOf(m_app.clock.localTime())); });

    m_grid = new QTableWidget(kWeeksShown, 7, this);
    m_grid->setObjectName(QStringLiteral("calendarGrid"));
    m_grid->setAccessibleName(texts::calendarDaysName());
    QStringList headers;
    for (unsigned weekday : kMondayFirst)
        headers << texts::weekdayName(weekday);
    m_grid->setHorizontalHeaderLabels(headers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_grid->verticalHeader()->setMinimumSectionSize(18);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // No highlight over a date's colour: the current date has the focus frame.
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Room for the header and for each week at the smallest row height set above; the two 18s
    // belong together.
    m_grid->setMinimumHeight(kWeeksShown * 18 + m_grid->horizontalHeader()->sizeHint().height());
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The position is in the viewport's coordinates, as indexAt expects and as the mapping to
        // the screen below assumes. A click beside the cells gives an invalid index, hence no date
        // and no menu.
        const QModelIndex index = m_grid->indexAt(pos);
        const QDate date = index.isValid() ? dateAt(index.row(), index.column()) : QDate();
        if (date.isValid())
            menuFor(date)->popup(m_grid->viewport()->mapToGlobal(pos));
    });

    m_legend = new QLabel(this);
    m_legend->setObjectName(QStringLiteral("calendarLegend"));
    m_legend->setTextFormat(Qt::RichText);
    m_legend->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_legend->setWordWrap(true);
    m_editTypes = new QPushButton(texts::editDayTypes(), this);
    m_editTypes->setObjectName(QStringLiteral("editDayTypesButton"));
    connect(m_editTypes, &QPushButton::clicked, this, &CalendarPage::editDayTypes);

    auto* navigation = new QHBoxLayout;
    navigation->addWidget(previous);
    navigation->addWidget(m_monthLabel);
    navigation->addWidget(next);
    navigation->addWidget(current);
    navigation->addStretch(1);
    navigation->addWidget(m_editTypes);
    auto* monthColumn = new QVBoxLayout;
    monthColumn->addLayout(navigation);
    monthColumn->addWidget(m_grid, 1);
    auto* body = new QHBoxLayout;
    body->addLayout(monthColumn, 1);
    body->addWidget(m_legend);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(m_refusal);
    layout->addLayout(body, 1);

    m_month = qdateOf(app.clock.localTime());
    // Moved to the first of the month before the loop below, since dateAt counts its weeks from
    // m_month.
    m_month = QDate(m_month.year(), m_month.month(), 1);
    // The file is read and the days resolved when the page is first shown, so that a start
    // pays nothing for them; till then each date has at least its number, for a screen reader
    // that walks the tabs unseen.
    for (int row = 0; row < kWeeksShown; ++row) {
        for (int column = 0; column < 7; ++column) {
            const QDate date = dateAt(row, column);
            auto* item = new QTableWidgetItem(QString::number(date.day()));
            item->setData(Qt::AccessibleTextRole, dateName(date));
            m_grid->setItem(row, column, item);
        }
    }
}

void CalendarPage::showEvent(QShowEvent* event)
{
    // Runs at each showing, not just the first, so changes made to the holiday list or the file
    // while another tab was open appear when the user returns.
    refresh();
    QWidget::showEvent(event);
}

void CalendarPage::showMonth(QDate anyDayOfIt)
{
    if (!anyDayOfIt.isValid())
        return;
    m_month = QDate(anyDayOfIt.year(), anyDayOfIt.month(), 1);
    refresh();
}

// Maps a cell to its date, including the days of the neighbouring months that fill up the grid; a
// cell outside the grid gives an invalid date. March 2024 begins on a Friday, Qt's day 5, so the
// grid starts 4 days earlier, on Monday 26 February; row 1, column 4 is 11 days after that, Friday
// 8 March. A month that begins on a Monday starts in the very first cell.
QDate CalendarPage::dateAt(int row, int column) const
{
    if (row < 0 || row >= kWeeksShown || column < 0 || column >= 7)
        return {};
    // Monday of the week that holds the first of the month.
    const QDate first = m_month.addDays(-(m_month.dayOfWeek() - 1));
    return first.addDays(row * 7 + column);
}

// The index is the type's position in the calendar's list, so reordering the types changes their
// colours. There are eight colours and the ninth type, index 8, gets the first one again; a
// negative index means no day type and gives white.
QColor CalendarPage::dayTypeColor(int index)
{
    static const QColor colors[] = {
        QColor(0xcf, 0xe8, 0xff), QColor(0xff, 0xe4, 0xa8), QColor(0xd4, 0xf5, 0xd0), QColor(0xe6, 0xd9, 0xff),
        QColor(0xc8, 0xf2, 0xee), QColor(0xff, 0xd6, 0xee), QColor(0xe8, 0xe8, 0xc8), QColor(0xdd, 0xdd, 0xdd),
    };
    return index < 0 ? QColor(Qt::white) : colors[index % int(std::size(colors))];
}

QColor CalendarPage::holidayColor()
{
    return QColor(0xff, 0xb8, 0xb8);
}

// Rebuilds everything the page shows from the file, the holiday list and the clock. It is also the
// way back to a true picture after a failed or abandoned edit, so it must not rely on what was
// shown before.
void CalendarPage::refresh()
{
    const SchoolCalendarLoad load = loadSchoolCalendar(m_app.plans.planFolder());
    m_editable = !load.refused;
    if (load.refused) {
        // A refused file yields no calendar to show, so the one the program is holding is
        // displayed instead, with m_editable off so that nothing is saved over the refused file
        // from here.
        m_shown = m_app.schoolDays.calendar();
        m_refusal->setText(texts::calendarPageRefused().arg(schoolCalendarRefusal(m_app.plans.planFolder())));
    } else {
        m_shown = load.calendar;
    }
    m_refusal->setVisible(load.refused);
    m_editTypes->setEnabled(m_editable);

    m_monthLabel->setText(QLocale().toString(m_month, texts::calendarMonthFormat()));
    const std::vector<HolidayRange>& holidays = std::as_const(m_app.plans).holiday();
    DayResolver resolver(m_shown, holidays);
    const QDate today = qdateOf(m_app.clock.localTime());
    for (int row = 0; row < kWeeksShown; ++row) {
        for (int column = 0; column < 7; ++column) {
            const QDate date = dateAt(row, column);
            const CalendarDate day = calendarDateOf(date);
            // The reference is used up within this pass, before the resolver is asked for the next
            // date.
            const DayResolution& resolved = resolver.resolve(day);
            QString label;
            QColor background;
            // A silent day shows the name of what silences it in the holiday colour; its day type
            // is left out of the cell.
            if (resolved.silent()) {
                label = QString::fromStdU16String(resolved.name);
                background = holidayColor();
            } else {
                label = QString::fromStdU16String(resolved.dayType);
                const auto& types = m_shown.dayTypes;
                const auto found = std::find(types.begin(), types.end(), resolved.dayType);
                // Three cases: no day type is white, a type that the list does not contain is
                // light grey, and a listed type takes the colour of its position, which is the one
                // the legend shows beside its name.
                background = resolved.dayType.empty() ? dayTypeColor(-1)
                             : found == types.end()   ? QColor(0xee, 0xee, 0xee)
                                                      : dayTypeColor(int(found - types.begin()));
            }
            // The marks come from the calendar's own entries, not from the resolved day, so a
            // setting stays visible even where the result does not reveal it. A file may hold both
            // settings for one date, and then both marks appear.
            QString marks;
            if (m_shown.overrides.contains(day))
                marks += texts::overrideMark();
            if (m_shown.makeupWorkdays.contains(day))
                marks += texts::makeupMark();
            auto* item = new QTableWidgetItem(QString::number(date.day()) + QLatin1Char(' ') + marks + label);
            item->setBackground(background);
            // Both branches set a text colour because the backgrounds are fixed light colours:
            // under a dark theme the default text would be light on light.
            if (date.month() != m_month.month())
                item->setForeground(QColor(0x99, 0x99, 0x99));
            else
                item->setForeground(QColor(Qt::black));
            if (date == today) {
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
            }
            QString tip = dateName(date);
            if (const QString why = shownDayText(resolved); !why.isEmpty())
                tip += QLatin1Char('\n') + why;
            // The same text serves as tooltip and as accessible text, so a screen reader hears the
            // full date and the reason rather than the bare number and marks.
            item->setToolTip(tip);
            item->setData(Qt::AccessibleTextRole, tip);
            // The table takes ownership of the new item and deletes the one it replaces, so
            // refreshing does not pile up items.
            m_grid->setItem(row, column, item);
        }
    }
    buildLegend();
}

void CalendarPage::buildLegend()
{
    const auto swatch = [](const QColor& color, const QString& name) {
        // The name is escaped because the label shows rich text: a type called "A<B" would
        // otherwise be read as markup. Colour and name are filled in by a single arg call, so a
        // name containing "%1" stays as written.
        return QStringLiteral("<tr><td style=\"background:%1; border:1px solid #888;\">&nbsp;&nbsp;&nbsp;&nbsp;</td>"
                              "<td>&nbsp;%2</td></tr>")
            .arg(color.name(), name.toHtmlEscaped());
    };
    QString html = QStringLiteral("<table cellspacing=\"2\">");
    for (int i = 0; i < int(m_shown.dayTypes.size()); ++i)
        html += swatch(dayTypeColor(i), QString::fromStdU16String(m_shown.dayTypes[std::size_t(i)]));
    html += swatch(holidayColor(), texts::legendHoliday());
    html += swatch(dayTypeColor(-1), texts::legendNoDayType());
    html += QStringLiteral("</table>%1<br>%2")
                .arg(texts::legendOverride().arg(texts::overrideMark()).toHtmlEscaped(),
                     texts::legendMakeupWorkday().arg(texts::makeupMark()).toHtmlEscaped());
    m_legend->setText(html);
}

// Builds the menu for one date from m_shown. The page owns the menu, which stays valid until the
// next call; this matters because popup returns at once, while the menu is still open.
QMenu* CalendarPage::menuFor(QDate date)
{
    // Made anew, its submenus with it: clear() would leave the old submenus behind.
    delete m_menu;
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("calendarMenu"));
    const CalendarDate day = calendarDateOf(date);
    const auto overridden = m_shown.overrides.find(day);

    QMenu* types = m_menu->addMenu(texts::menuSetDayType());
    types->setObjectName(QStringLiteral("setDayTypeMenu"));
    for (const std::u16string& type : m_shown.dayTypes) {
        QAction* action = types->addAction(QString::fromStdU16String(type));
        action->setCheckable(true);
        // Ticked only for an explicit override: a type that the date merely gets from the week's
        // defaults has no tick.
        action->setChecked(overridden != m_shown.overrides.end() && overridden->second == type);
        // Date and type are captured by value, since the action fires after this method has
        // returned and a refresh may have replaced m_shown by then.
        connect(action, &QAction::triggered, this, [this, date, type] { setOverride(date, type); });
    }
    types->setEnabled(m_editable && !m_shown.dayTypes.empty());

    QMenu* makeup = m_menu->addMenu(texts::menuMakeupWorkday());
    makeup->setObjectName(QStringLiteral("makeupWorkdayMenu"));
    // Brought into the range 0 to 6 used by the loop, so a Sunday given as 7 matches the entry 0.
    const unsigned byDefault = settings::makeupWeekday().weekday % 7;
    const auto made = m_shown.makeupWorkdays.find(day);
    for (unsigned weekday : kMondayFirst) {
        const QString name = texts::weekdayName(weekday);
        QAction* action = makeup->addAction(weekday == byDefault ? texts::menuDefaultWeekday().arg(name) : name);
        action->setCheckable(true);
        // The tick marks the weekday already set for this date, while the configured weekday is
        // only worded and drawn as the default; on a date with no make-up workday nothing is
        // ticked.
        action->setChecked(made != m_shown.makeupWorkdays.end() && made->second.ringsAsWeekday == weekday);
        connect(action, &QAction::triggered, this, [this, date, weekday] { setMakeupWorkday(date, weekday); });
        if (weekday == byDefault)
            makeup->setDefaultAction(action);
    }
    makeup->setEnabled(m_editable);

    m_menu->addSeparator();
    QAction* clear = m_menu->addAction(texts::menuClearDay());
    clear->setObjectName(QStringLiteral("clearDay"));
    clear->setEnabled(m_editable && (overridden != m_shown.overrides.end() || made != m_shown.makeupWorkdays.end()));
    connect(clear, &QAction::triggered, this, [this, date] { clearDay(date); });
    return m_menu;
}

// The common path of every edit on this page. It works on a calendar loaded at this moment rather
// than on m_shown, so that changes saved since the last refresh are not overwritten with old data.
// The callback edits that copy in place and returns the audit detail, or nothing to give up
// without saving. The result is true only when the file was saved, and only then is the edit
// logged.
bool CalendarPage::changeCalendar(const std::function<std::optional<QString>(SchoolCalendar&)>& change,
                                  const QString& action)
{
    std::optional<SchoolCalendar> calendar = schoolCalendarOrMessage(m_app.plans.planFolder(), this);
    if (!calendar) {
        // The load failed, so the page is redrawn to show the refusal and disable its editing
        // controls.
        refresh();
        return false;
    }
    const std::optional<QString> detail = change(*calendar);
    if (!detail)
        return false;
    const bool done = saveSchoolCalendarOrMessage(m_app, *calendar, this);
    if (done)
        auditWindowEdit(m_app, action, *detail);
    // Also done after a failed save, so the grid goes back to what can be loaded and does not
    // suggest that the edit took hold.
    refresh();
    return done;
}

namespace {

// "2027-01-05：正常日 → 考试日（覆盖）", the day as resolved before and after the change.
QString dayChangeDetail(const SchoolCalendar& before, const SchoolCalendar& after,
                        const std::vector<HolidayRange>& holidays, QDate date)
{
    const CalendarDate day = calendarDateOf(date);
    // Both sides are resolved with the same holiday list, so a difference between them comes from
    // the calendar edit alone.
    const QString was = auditDayText(resolveDayPlainly(before, holidays, day));
    const QString now = auditDayText(resolveDayPlainly(after, holidays, day));
    return dateText(date) + QStringLiteral("：")
        + QString::fromStdU16String(AuditLog::change(was.toStdU16String(), now.toStdU16String()));
}

} // namespace

void CalendarPage::setOverride(QDate date, const std::u16string& dayType)
{
    const CalendarDate day = calendarDateOf(date);
    changeCalendar(
        [&](SchoolCalendar& calendar) -> std::optional<QString> {
            const SchoolCalendar before = calendar;
            calendar.overrides[day] = dayType;
            // One setting a date: the override would hide a make-up workday.
            calendar.makeupWorkdays.erase(day);
            // Picking the type the date already has, with no make-up workday to remove, changes
            // nothing; the file is then not rewritten and no audit line appears.
            if (calendar == before)
                return std::nullopt;
            return dayChangeDetail(before, calendar, std::as_const(m_app.plans).holiday(), date);
        },
        QStringLiteral("设置校历日类型"));
}

void CalendarPage::setMakeupWorkday(QDate date, unsigned ringsAsWeekday)
{
    const CalendarDate day = calendarDateOf(date);
    changeCalendar(
        [&](SchoolCalendar& calendar) -> std::optional<QString> {
            const SchoolCalendar before = calendar;
            // Creates the entry if the date has none; an existing one is edited in place, so only
            // its weekday changes.
            MakeupWorkday& makeup = calendar.makeupWorkdays[day];
            makeup.ringsAsWeekday = ringsAsWeekday % 7;
            // The counterpart of setOverride: whichever setting is made last replaces the other
            // kind for that date.
            calendar.overrides.erase(day);
            if (calendar == before)
                return std::nullopt;
            return dayChangeDetail(before, calendar, std::as_const(m_app.plans).holiday(), date);
        },
        QStringLiteral("设置调休上班日"));
}

void CalendarPage::clearDay(QDate date)
{
    const CalendarDate day = calendarDateOf(date);
    changeCalendar(
        [&](SchoolCalendar& calendar) -> std::optional<QString> {
            const SchoolCalendar before = calendar;
            // Erasing a date that has no entry does nothing, so a date with neither setting
            // compares equal below and is not saved.
            calendar.overrides.erase(day);
            calendar.makeupWorkdays.erase(day);
            if (calendar == before)
                return std::nullopt;
            return dayChangeDetail(before, calendar, std::as_const(m_app.plans).holiday(), date);
        },
        QStringLiteral("清除校历日"));
}

// Edits the whole calendar in a dialog, which can stay open for a long time. The calendar as
// opened is kept for comparison: changeCalendar loads the file again, and the edited copy is
// stored only if that load still equals the opened one. Otherwise the user's edits are dropped
// with a message rather than overwriting the other change. Returns true only when the edited
// calendar was saved.
bool CalendarPage::editDayTypes()
{
    std::optional<SchoolCalendar> opened = schoolCalendarOrMessage(m_app.plans.planFolder(), this);
    if (!opened) {
        refresh();
        return false;
    }
    DayTypesDialog dialog(*opened, m_app.plans, qdateOf(m_app.clock.localTime()), window());
    // Accepting the dialog without a change counts like cancelling: no save and no audit line.
    if (dialog.exec() != QDialog::Accepted || dialog.calendar() == *opened)
        return false;
    const SchoolCalendar edited = dialog.calendar();
    bool changedElsewhere = false;
    const bool done = changeCalendar(
        [&](SchoolCalendar& calendar) -> std::optional<QString> {
            // The dialog's copy replaces the file only as it was when the dialog opened.
            if (calendar != *opened) {
                // Carried out in a flag because an empty result alone tells changeCalendar only to
                // stop, not why.
                changedElsewhere = true;
                return std::nullopt;
            }
            calendar = edited;
            return QString::fromStdU16String(
                AuditLog::change(calendarSummary(*opened).toStdU16String(), calendarSummary(edited).toStdU16String()));
        },
        QStringLiteral("修改日类型与周默认"));
    if (changedElsewhere) {
        MessageBox::error(this, texts::calendarChangedElsewhere());
        // changeCalendar returns without a refresh when its callback gives nothing, so the newer
        // calendar has to be brought into view here.
        refresh();
    }
    return done;
}

} // namespace sonavell
