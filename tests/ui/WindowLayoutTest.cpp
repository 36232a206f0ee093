// The window's layout at the sizes people meet: a laptop's default size shows every column
// and five rows in each lower pane; the side panel keeps its boxes whole from the minimum
// size to a full screen. Run twice by the suite, once at QT_SCALE_FACTOR=2.

#include "AppFixture.h"

#include "app/MainWindow.h"
#include "app/TabPane.h"
#include "ui/LogPane.h"
#include "ui/NowPlayingPane.h"
#include "ui/PlanListPage.h"
#include "ui/ReportView.h"
#include "ui/SidePanel.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

using namespace sonavell;
using sonavell::uitest::AppFixture;

namespace {

int columnsWidth(const QTableView* view)
{
    return view->horizontalHeader()->length();
}

void showAndSettle(MainWindow* window)
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCoreApplication::processEvents();
}

} // namespace

class WindowLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void laptopDefaultSizeShowsEveryColumnAndFiveRows()
    {
        AppFixture f;
        QVERIFY(f.start());
        MainWindow* window = f.app().mainWindow();
        // A 1366 x 768 screen with a panel: the commonest laptop screen.
        window->applyDefaultSize(QSize(1366, 740));
        showAndSettle(window);
        QCOMPARE(window->width(), 1366);

        for (int tab = 0; tab < TabPane::kHolidayTab; ++tab) {
            window->tabPane()->tabControl()->setCurrentIndex(tab);
            QCoreApplication::processEvents();
            const QTableView* list = window->tabPane()->pageAt(tab)->list();
            QVERIFY2(columnsWidth(list) <= list->viewport()->width(),
                     qPrintable(QStringLiteral("tab %1: %2 > %3").arg(tab).arg(columnsWidth(list)).arg(list->viewport()->width())));
            QVERIFY(list->columnWidth(4) >= kLeastFlexibleWidth);
        }
        const QTableView* playing = window->nowPlayingPane()->list();
        QVERIFY(columnsWidth(playing) <= playing->viewport()->width());
        QVERIFY(playing->viewport()->height() >= 5 * kReportRowHeight);
        QVERIFY(window->logPane()->list()->viewport()->height() >= 5 * kReportRowHeight);
    }

    void smallScreensKeepTheFixedLayoutAndTheColumnWidths()
    {
        AppFixture f;
        QVERIFY(f.start());
        MainWindow* window = f.app().mainWindow();
        window->applyDefaultSize(QSize(800, 600));
        QCOMPARE(window->size(), QSize(800, 600));
        // Too narrow to fit by a little: the columns keep their widths and the list scrolls.
        QCOMPARE(window->tabPane()->pageAt(0)->list()->columnWidth(4), 375);
        QCOMPARE(window->nowPlayingPane()->list()->columnWidth(2), 375);
    }

    void sidePanelKeepsItsBoxesWhole_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("minimum") << QSize(600, 505);
        QTest::newRow("laptop") << QSize(1366, 740);
        QTest::newRow("full screen") << QSize(1920, 1050);
    }

    void sidePanelKeepsItsBoxesWhole()
    {
        QFETCH(QSize, size);
        AppFixture f;
        QVERIFY(f.start());
        MainWindow* window = f.app().mainWindow();
        window->resize(size);
        showAndSettle(window);
        SidePanel* panel = window->sidePanel();
        QTRY_COMPARE_WITH_TIMEOUT(window->size(), size, 5000);

        for (QWidget* child : panel->findChildren<QWidget*>()) {
            if (!child->isVisible() || child->parentWidget() != panel)
                continue;
            QVERIFY2(panel->rect().contains(child->geometry()), qPrintable(child->objectName()));
        }
        // Every line of the tools text shows, and the picture is whole.
        auto* tools = panel->findChild<QLabel*>(QStringLiteral("toolsText"));
        QVERIFY(tools);
        QVERIFY2(tools->height() >= tools->heightForWidth(tools->width()),
                 qPrintable(QStringLiteral("%1 < %2").arg(tools->height()).arg(tools->heightForWidth(tools->width()))));
        auto* picture = panel->findChild<QLabel*>(QStringLiteral("picture"));
        QCOMPARE(picture->size(), QSize(172, 60));
        QVERIFY(picture->parentWidget()->rect().contains(picture->geometry()));
        // No box takes the spare height of a tall window.
        for (auto* box : panel->findChildren<QGroupBox*>())
            QVERIFY2(box->height() <= box->sizeHint().height() + 1, qPrintable(box->objectName()));
    }
};

QTEST_MAIN(WindowLayoutTest)
#include "WindowLayoutTest.moc"
