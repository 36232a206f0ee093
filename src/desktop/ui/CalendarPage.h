#pragma once
// The calendar page of the plan area: a month of the school's calendar, each date coloured by
// the day type it resolves to (holidays, make-up workdays and one-date overrides marked, with
// a legend), and the month's navigation. A date's right-click menu sets its day type for that
// date, makes it a make-up workday or clears it; the day types themselves, the weekday
// defaults and the rotation are edited in a dialog. Every change is saved at once, the whole
// file replaced; a file that does not parse is shown with its line and never written over.
// The page reads the file and resolves its dates whenever it is shown, and not before.

#include "schedule/SchoolCalendar.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QMenu;
class QPushButton;
class QTableWidget;

namespace sonavell {

class AppContext;

class CalendarPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWeeksShown = 6;

    CalendarPage(AppContext& app, QWidget* parent = nullptr);

    // The first of the month shown.
    QDate month() const { return m_month; }
    void showMonth(QDate anyDayOfIt);
    // Reads the file and the holidays again and redraws the month.
    void refresh();

    QTableWidget* grid() const { return m_grid; }
    QLabel* refusalLabel() const { return m_refusal; }
    QLabel* monthLabel() const { return m_monthLabel; }
    QPushButton* editTypesButton() const { return m_editTypes; }
    // The date a cell shows; invalid outside the grid.
    QDate dateAt(int row, int column) const;
    // The menu a right click on the date opens (built anew for it).
    QMenu* menuFor(QDate date);

    // The edits of the menu, as its items run them.
    void setOverride(QDate date, const std::u16string& dayType);
    void setMakeupWorkday(QDate date, unsigned ringsAsWeekday);
    void clearDay(QDate date);
    // The day types' dialog; true when its changes were saved.
    bool editDayTypes();

    // The background of a day type (by its place in the calendar), of a holiday, of a day
    // without a type.
    static QColor dayTypeColor(int index);
    static QColor holidayColor();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildLegend();
    // Applies `change` to the file as it is now, saves it and notes the edit with the detail
    // `change` gives (none: nothing changed, nothing written); false when nothing was saved.
    bool changeCalendar(const std::function<std::optional<QString>(SchoolCalendar&)>& change, const QString& action);

    AppContext& m_app;
    QDate m_month;
    QLabel* m_refusal = nullptr;
    QLabel* m_monthLabel = nullptr;
    QLabel* m_legend = nullptr;
    QPushButton* m_editTypes = nullptr;
    QTableWidget* m_grid = nullptr;
    QMenu* m_menu = nullptr;
    // The calendar drawn: the file's, or the last good one while the file does not parse.
    SchoolCalendar m_shown;
    bool m_editable = true;
};

// A date of the school's calendar as Qt's dates hold it, and back.
QDate qdateOf(CalendarDate date);
CalendarDate calendarDateOf(QDate date);

} // namespace sonavell
