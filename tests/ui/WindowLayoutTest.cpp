// The window's layout at the sizes people meet: a laptop's default size shows every column
// and five rows in each lower pane; the side panel keeps its boxes whole from the minimum
// size to a full screen. Run twice by the suite, once at QT_SCALE_FACTOR=2.

#include "AppFixture.h"

#include "app/MainWindow.h"
#include "app/TabPane.h"
#include "ModalWatcher.h"
#include "ui/LogPane.h"
#include "ui/MessageBox.h"
#include "ui/NowPlayingPane.h"
#include "ui/PlanListPage.h"
#include "ui/ReportView.h"
#include "ui/SidePanel.h"
#include "ui/Texts.h"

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
        // The title bar above it stays on the screen too.
        QCOMPARE(window->size(), QSize(800, 600 - MainWindow::kTitleBarAllowance));
        // Too narrow to fit by a little: the columns keep their widths and the list scrolls.
        QCOMPARE(window->tabPane()->pageAt(0)->list()->columnWidth(4), 375);
        QCOMPARE(window->nowPlayingPane()->list()->columnWidth(2), 375);
    }

    // The screens people open the window on, each less a desktop panel of 28 pixels.
    void defaultSizeFitsTheScreen_data()
    {
        QTest::addColumn<QSize>("available");
        QTest::addColumn<bool>("everyColumnShows");
        QTest::newRow("1024x600") << QSize(1024, 572) << false;
        QTest::newRow("1280x800") << QSize(1280, 772) << true;
        QTest::newRow("1366x768") << QSize(1366, 740) << true;
        QTest::newRow("1920x1080") << QSize(1920, 1052) << true;
    }

    void defaultSizeFitsTheScreen()
    {
        QFETCH(QSize, available);
        QFETCH(bool, everyColumnShows);
        AppFixture f;
        QVERIFY(f.start());
        MainWindow* window = f.app().mainWindow();
        window->applyDefaultSize(available);
        showAndSettle(window);
        QVERIFY(window->width() <= available.width());
        QVERIFY(window->height() + MainWindow::kTitleBarAllowance <= available.height());

        const QTableView* weekly = window->tabPane()->page(PlanKind::everyweek)->list();
        if (everyColumnShows) {
            for (int tab = 0; tab < TabPane::kHolidayTab; ++tab) {
                window->tabPane()->tabControl()->setCurrentIndex(tab);
                QCoreApplication::processEvents();
                const QTableView* list = window->tabPane()->pageAt(tab)->list();
                QVERIFY2(columnsWidth(list) <= list->viewport()->width(), qPrintable(QString::number(tab)));
                // Every header reads whole.
                for (int c = 0; c < list->model()->columnCount(); ++c)
                    QVERIFY2(list->columnWidth(c) >= list->horizontalHeader()->sectionSizeHint(c),
                             qPrintable(QStringLiteral("tab %1 column %2").arg(tab).arg(c)));
            }
        } else {
            // Too narrow for every column: they keep their widths, and the list scrolls.
            QCOMPARE(weekly->columnWidth(4), 375);
        }
    }

    // A maximised window: the content columns take the spare width, and give it back.
    void columnsStretchWithTheWindow()
    {
        AppFixture f;
        QVERIFY(f.start());
        MainWindow* window = f.app().mainWindow();
        window->applyDefaultSize(QSize(1366, 740));
        showAndSettle(window);
        const QTableView* weekly = window->tabPane()->page(PlanKind::everyweek)->list();
        const QTableView* playing = window->nowPlayingPane()->list();
        const QTableView* log = window->logPane()->list();
        const int laptopContent = weekly->columnWidth(4);

        window->resize(1920, 1000);
        QTRY_COMPARE_WITH_TIMEOUT(window->width(), 1920, 5000);
        QCoreApplication::processEvents();
        // The columns end where the scroll bar a longer list needs would begin.
        for (const QTableView* list : {weekly, playing, log}) {
            const int room = list->width() - 2 * list->frameWidth() - 16;
            QVERIFY2(qAbs(columnsWidth(list) - room) <= 2,
                     qPrintable(QStringLiteral("%1: %2 of %3").arg(list->objectName()).arg(columnsWidth(list)).arg(room)));
        }
        QVERIFY(weekly->columnWidth(4) > laptopContent + 400);
        // A column the user widened gives way to a smaller window, and is as wide as they
        // made it when there is room again.
        window->tabPane()->page(PlanKind::everyweek)->list()->setColumnWidth(1, 300);
        for (const int width : {1366, 1920}) {
            window->resize(width, 700);
            QTRY_COMPARE_WITH_TIMEOUT(window->width(), width, 5000);
            QCoreApplication::processEvents();
            QVERIFY(columnsWidth(weekly) <= weekly->viewport()->width());
        }
        QCOMPARE(weekly->columnWidth(1), 300);
    }

    void messageBoxTitleReadsWhole()
    {
        AppFixture f;
        QVERIFY(f.start());
        MessageBox::setAnswerAllForTests(false);
        int boxWidth = 0;
        test::ModalWatcher watcher(QStringLiteral("messageBox"), [&boxWidth](QDialog* box) {
            boxWidth = box->width();
            box->accept();
        });
        MessageBox::information(f.app().mainWindow(), QStringLiteral("OK"));
        QVERIFY(watcher.triggered());
        QVERIFY(boxWidth >= QFontMetrics(QApplication::font()).horizontalAdvance(texts::appTitle()) + 100);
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
