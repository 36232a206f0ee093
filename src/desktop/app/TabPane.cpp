/*
 * Builds the tab control and, as the user moves between tabs, keeps the stored tab option and the
 * plan pages' shared column widths in step. The constructor makes one page for each plan kind, in
 * the order of kAllPlanKinds, then the calendar page, and selects the stored tab. Later changes go
 * through onTabChanged, which reads the widths off the page the option still names before it moves
 * the option on and saves it.
 */
#include "app/TabPane.h"

#include "ui/CoreTexts.h"
#include "ui/Texts.h"
#include "context/AppContext.h"
#include "ui/CalendarPage.h"
#include "ui/MessageBox.h"
#include "ui/PlanListPage.h"

#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace sonavell {

TabPane::TabPane(AppContext& app, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("tabPane"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabControl"));
    m_tabs->setAccessibleName(texts::plansName());
    m_tabs->setDocumentMode(false);
    m_tabs->setUsesScrollButtons(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);

    const QString tabTexts[] = {
        texts::tabOnce(), texts::tabEveryday(), texts::tabEveryweek(), texts::tabEverymonth(), texts::tabHoliday(),
    };
    for (std::size_t i = 0; i < kAllPlanKinds.size(); ++i) {
        m_pages[i] = new PlanListPage(kAllPlanKinds[i], app, m_tabs);
        m_tabs->addTab(m_pages[i], tabTexts[i]);
    }
    m_calendar = new CalendarPage(app, m_tabs);
    m_tabs->addTab(m_calendar, texts::tabCalendar());

    // A stored value outside 0 to 4 falls back to 2: both -1 and the calendar's own 5 open the
    // third tab.
    int start = app.options.tabIndex;
    if (start < 0 || start > kHolidayTab) {
        start = 2;
        app.options.tabIndex = start;
    }
    m_tabs->setCurrentIndex(start);
    // Connected last, because adding the first tab and selecting the start tab both emit
    // currentChanged, which would save the options during construction.
    connect(m_tabs, &QTabWidget::currentChanged, this, &TabPane::onTabChanged);
}

PlanListPage* TabPane::page(PlanKind kind) const
{
    return m_pages[std::size_t(kind)];
}

PlanListPage* TabPane::pageAt(int tab) const
{
    // The calendar's tab gives null as well: its index 5 is not below the five list pages.
    return tab >= 0 && tab < int(m_pages.size()) ? m_pages[std::size_t(tab)] : nullptr;
}

PlanListPage* TabPane::currentPage() const
{
    return pageAt(m_tabs->currentIndex());
}

void TabPane::fitColumnsTo(int paneWidth)
{
    // The pages sit inside the tab control's frame.
    const int pageWidth = paneWidth - 2 * m_tabs->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    for (PlanListPage* page : m_pages)
        page->fitColumnsTo(pageWidth);
}

void TabPane::onTabChanged(int tab)
{
    // The option keeps naming the last list tab, so going from tab 1 over the calendar to tab 3
    // still hands on the widths of tab 1.
    if (tab == kCalendarTab)
        return;
    if (PlanListPage* left = pageAt(m_app.options.tabIndex); left && left->isPlanPage()) {
        m_sharedColumnWidths = left->columnWidths();
        m_haveSharedWidths = true;
    }
    m_app.options.tabIndex = tab;
    // The program always starts on a plan page, so widths are taken before any are given;
    // the flag only keeps columns from being set to nothing if that ever changes.
    if (PlanListPage* shown = pageAt(tab); shown && shown->isPlanPage() && m_haveSharedWidths)
        shown->setColumnWidths(m_sharedColumnWidths);

    const std::u16string message = m_app.options.save();
    if (!message.empty())
        MessageBox::error(this, shownText(message));
}

} // namespace sonavell
