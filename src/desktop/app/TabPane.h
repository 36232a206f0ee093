#pragma once
// The plan area: a tab control with the four plan pages, the holiday page and the school's
// calendar. The selected list tab is an option that survives a restart; the four plan pages
// share their column widths, handed from the page left to the page shown.

#include "plans/PlanKind.h"

#include <QVector>
#include <QWidget>

#include <array>

class QTabWidget;

namespace sonavell {

class AppContext;
class CalendarPage;
class PlanListPage;

class TabPane final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHolidayTab = 4;
    // Never stored as the option: a program that knows no such tab reads the option too.
    static constexpr int kCalendarTab = 5;
    static constexpr int kColumnCount = 8;

    explicit TabPane(AppContext& app, QWidget* parent = nullptr);

    QTabWidget* tabControl() const { return m_tabs; }
    PlanListPage* page(PlanKind kind) const;
    PlanListPage* pageAt(int tab) const;
    PlanListPage* currentPage() const;
    CalendarPage* calendarPage() const { return m_calendar; }
    const QVector<int>& sharedColumnWidths() const { return m_sharedColumnWidths; }
    // Every plan page fits its columns into the pane's width (see PlanListPage).
    void fitColumnsTo(int paneWidth);

private:
    void onTabChanged(int tab);

    AppContext& m_app;
    QTabWidget* m_tabs = nullptr;
    std::array<PlanListPage*, 5> m_pages {};
    CalendarPage* m_calendar = nullptr;
    // Zero until first taken from a page.
    QVector<int> m_sharedColumnWidths = QVector<int>(kColumnCount, 0);
    bool m_haveSharedWidths = false;
};

} // namespace sonavell
