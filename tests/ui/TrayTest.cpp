// The command line "1" and the notification area: hiding to the tray, coming back with a left
// click, and minimising instead where there is no notification area (the menu's command then
// off, with the reason).

#include "AppFixture.h"

#include "ui/Texts.h"
#include "app/MainWindow.h"
#include "app/TrayIcon.h"

#include <QAction>
#include <QMenu>
#include <QtTest>

using namespace sonavell;
using sonavell::uitest::AppFixture;

class TrayTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        TrayIcon::setAvailableForTests(std::nullopt);
    }
    void commandLineOneWithoutTrayMinimises();
    void trayCommandOffWithItsReasonWithoutTray();
    void otherCommandLinesAreIgnored_data();
    void otherCommandLinesAreIgnored();
    void commandLineOneHidesToTray();
    void leftClickBringsTheWindowBack();
    void hidingTwiceAddsNoSecondIcon();
    void hiddenWindowDrawsTheSameWhenBack();
};

void TrayTest::commandLineOneWithoutTrayMinimises()
{
    TrayIcon::setAvailableForTests(false);
    AppFixture f;
    QVERIFY(f.start());
    f.app().applyCommandLine({QStringLiteral("1")});
    QVERIFY(f.app().mainWindow()->isVisible());
    QVERIFY(f.app().mainWindow()->isMinimized());
    QVERIFY(!f.app().mainWindow()->trayIcon()->isShown());
    // A second start brings it back.
    f.app().onCommandLineHandedOver({});
    QVERIFY(!f.app().mainWindow()->isMinimized());
}

void TrayTest::trayCommandOffWithItsReasonWithoutTray()
{
    TrayIcon::setAvailableForTests(false);
    AppFixture f;
    QVERIFY(f.start());
    MainWindow* window = f.app().mainWindow();
    auto* command = window->findChild<QAction*>(QStringLiteral("toTrayCommand"));
    auto* menu = window->findChild<QMenu*>(QStringLiteral("operationsMenu"));
    QVERIFY(command && menu);
    QVERIFY(!command->isEnabled());
    QCOMPARE(command->toolTip(), texts::trayUnavailable());
    QCOMPARE(command->statusTip(), texts::trayUnavailable());

    // A notification area that appears later (a tray started after the program) is seen when
    // the menu opens.
    TrayIcon::setAvailableForTests(true);
    Q_EMIT menu->aboutToShow();
    QVERIFY(command->isEnabled());
    // The command's own text comes back, as Qt shows it in a tip: without the mnemonic's mark.
    QCOMPARE(command->toolTip(), QString(texts::menuToTray()).remove(u'&'));
    QVERIFY(command->statusTip().isEmpty());
}

void TrayTest::otherCommandLinesAreIgnored_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("none") << QStringList {};
    QTest::newRow("trailing blank") << QStringList {QStringLiteral("1 ")};
    QTest::newRow("slash") << QStringList {QStringLiteral("/1")};
    QTest::newRow("two arguments") << QStringList {QStringLiteral("1"), QStringLiteral("1")};
}

void TrayTest::otherCommandLinesAreIgnored()
{
    QFETCH(QStringList, arguments);
    TrayIcon::setAvailableForTests(true);
    AppFixture f;
    QVERIFY(f.start());
    f.app().applyCommandLine(arguments);
    QVERIFY(f.app().mainWindow()->isVisible());
    QVERIFY(!f.app().mainWindow()->trayIcon()->isShown());
}

void TrayTest::commandLineOneHidesToTray()
{
    TrayIcon::setAvailableForTests(true);
    AppFixture f;
    QVERIFY(f.start());
    f.app().applyCommandLine({QStringLiteral("1")});
    TrayIcon* tray = f.app().mainWindow()->trayIcon();
    QVERIFY(!f.app().mainWindow()->isVisible());
    QVERIFY(tray->isShown());
    // The tooltip is the caption, cut to 63 units.
    QCOMPARE(tray->toolTip(), texts::appTitle().left(63));
}

void TrayTest::leftClickBringsTheWindowBack()
{
    TrayIcon::setAvailableForTests(true);
    AppFixture f;
    QVERIFY(f.start());
    MainWindow* window = f.app().mainWindow();
    window->runCommand(MainWindow::Command::toTray);
    TrayIcon* tray = window->trayIcon();

    for (auto reason : {QSystemTrayIcon::Context, QSystemTrayIcon::DoubleClick, QSystemTrayIcon::MiddleClick}) {
        tray->onActivated(reason);
        QVERIFY(!window->isVisible());
        QVERIFY(tray->isShown());
    }
    tray->onActivated(QSystemTrayIcon::Trigger);
    QVERIFY(window->isVisible());
    QVERIFY(!tray->isShown());
}

void TrayTest::hidingTwiceAddsNoSecondIcon()
{
    TrayIcon::setAvailableForTests(true);
    AppFixture f;
    QVERIFY(f.start());
    MainWindow* window = f.app().mainWindow();
    window->runCommand(MainWindow::Command::toTray);
    window->runCommand(MainWindow::Command::toTray);
    QCOMPARE(window->findChildren<QSystemTrayIcon*>().size(), 1);
    // The ticks go on while hidden: hiding changes nothing but the window.
    QCOMPARE(f.app().state(), Application::State::running);
}

void TrayTest::hiddenWindowDrawsTheSameWhenBack()
{
    TrayIcon::setAvailableForTests(true);
    AppFixture f;
    QVERIFY(f.start());
    MainWindow* window = f.app().mainWindow();
    const QImage drawn = window->grab().toImage();
    window->runCommand(MainWindow::Command::toTray);
    QVERIFY(!window->isVisible());
    window->trayIcon()->onActivated(QSystemTrayIcon::Trigger);
    QVERIFY(window->isVisible());
    QCOMPARE(window->grab().toImage(), drawn);
}

QTEST_MAIN(TrayTest)
#include "TrayTest.moc"
