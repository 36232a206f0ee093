// The program without a mouse: every control has a name for assistive technology, and one
// plan goes from adding to deleting by key events only.

#include "AppFixture.h"
#include "DialogTour.h"
#include "app/MainWindow.h"
#include "app/TabPane.h"
#include "ui/MessageBox.h"
#include "ui/PlanListPage.h"
#include "ui/ReportView.h"
#include "plans/PlanStore.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace sonavell;
using sonavell::uitest::AppFixture;

namespace {

// The controls below `root` that take the focus or act on a click, with no accessible name.
QStringList unnamedControls(QWidget* root)
{
    QStringList unnamed;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        const bool control = widget->focusPolicy() != Qt::NoFocus || widget->inherits("QAbstractButton");
        // Qt's own parts (a spin box's editor, a table's corner, the menu bar's overflow
        // button) are named through the control they belong to.
        const bool qtsOwn = widget->objectName().startsWith(QStringLiteral("qt_")) || widget->inherits("QTableCornerButton");
        if (!control || qtsOwn || widget->inherits("QMenu") || widget->inherits("QScrollBar"))
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QString::fromLatin1(widget->metaObject()->className()) + u' ' + widget->objectName();
    }
    return unnamed;
}

QWidget* focused()
{
    return QApplication::focusWidget();
}

bool focusedIs(const char* objectName)
{
    return focused() && focused()->objectName() == QLatin1String(objectName);
}

// Presses `key` on the focused widget until `reached` holds, at most `limit` times.
bool pressUntil(Qt::Key key, Qt::KeyboardModifiers modifiers, const std::function<bool()>& reached, int limit = 40)
{
    for (int i = 0; i < limit && !reached(); ++i) {
        if (!focused())
            return false;
        QTest::keyClick(focused(), key, modifiers);
    }
    return reached();
}

// Runs `action` on the next modal widget, within ten seconds; a widget
// still open then is closed, so that the test fails instead of hanging.
class NextModal : public QObject {
public:
    explicit NextModal(std::function<void(QWidget*)> action)
        : m_action(std::move(action))
    {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && !m_done) {
                m_done = true;
                m_action(modal);
            }
        });
        m_poll.start(10);
        QTimer::singleShot(10000, this, [this] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->done(-1);
        });
    }
    bool done() const { return m_done; }

private:
    std::function<void(QWidget*)> m_action;
    QTimer m_poll;
    bool m_done = false;
};

// The controls of `dialog` that Tab should reach: enabled, shown, taking the focus by Tab; of
// a group of radio buttons only the checked one, since the arrows move within the group.
QSet<QWidget*> tabStops(QDialog* dialog)
{
    QSet<QWidget*> stops;
    for (QWidget* widget : dialog->findChildren<QWidget*>()) {
        if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(dialog) || !widget->isEnabled()
            || widget->focusProxy())
            continue;
        if (auto* radio = qobject_cast<QRadioButton*>(widget); radio && radio->autoExclusive() && !radio->isChecked())
            continue;
        stops.insert(widget);
    }
    return stops;
}

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void everyControlHasAName()
    {
        AppFixture f;
        QVERIFY(f.start());
        MainWindow* window = f.app().mainWindow();
        window->show();
        QStringList unnamed = unnamedControls(window);
        const QStringList seen = test::tourDialogs(f.context(), window, [&](QDialog* dialog) {
            for (const QString& control : unnamedControls(dialog))
                unnamed << dialog->objectName() + QStringLiteral(": ") + control;
        });
        QCOMPARE(seen, test::allDialogNames());
        for (const QString& control : unnamed)
            qWarning("no accessible name: %s", qPrintable(control));
        QVERIFY(unnamed.isEmpty());
    }

    // In every dialog Tab reaches each control and Escape closes it; the menus open by
    // their Alt keys.
    void dialogsAndMenusByKeys()
    {
        AppFixture f;
        QVERIFY(f.start());
        MainWindow* window = f.app().mainWindow();
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QStringList faults;
        const QStringList seen = test::tourDialogs(f.context(), window, [&](QDialog* dialog) {
            dialog->activateWindow();
            if (!QTest::qWaitForWindowActive(dialog))
                return faults.append(dialog->objectName() + QStringLiteral(": not active"));
            const QSet<QWidget*> stops = tabStops(dialog);
            QSet<QWidget*> reached;
            for (int i = 0; i < 2 * stops.size() + 2 && focused(); ++i) {
                reached.insert(focused());
                QTest::keyClick(focused(), Qt::Key_Tab);
            }
            for (QWidget* stop : stops - reached)
                faults.append(dialog->objectName() + QStringLiteral(": Tab never reaches ") + stop->objectName());
            QTest::keyClick(focused() ? focused() : dialog, Qt::Key_Escape);
            if (dialog->isVisible())
                faults.append(dialog->objectName() + QStringLiteral(": Escape leaves it open"));
        });
        QCOMPARE(seen, test::allDialogNames());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));

        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        const QList<QAction*> menus = window->menuBar()->actions();
        for (int i = 0; i < menus.size(); ++i) {
            const Qt::Key key = i == 0 ? Qt::Key_O : Qt::Key_H;
            QTest::keyClick(window, key, Qt::AltModifier);
            QTRY_VERIFY(menus[i]->menu()->isVisible());
            QTest::keyClick(menus[i]->menu(), Qt::Key_Escape);
            QTRY_VERIFY(!menus[i]->menu()->isVisible());
        }
    }

    // Tab to the plan list, Ctrl+Shift+Tab to the daily page, Shift+F10 for the list's menu,
    // arrows and Enter to add; in the dialog, typing, Tab and Enter; then the menu again to
    // delete, and Y to confirm.
    void onePlanFromAddingToDeletingByKeys()
    {
        AppFixture f;
        QVERIFY(f.start());
        const QString music = QString::fromStdString((f.home.root() / "bell.mp3").string());
        QFile(music).open(QIODevice::WriteOnly);
        MessageBox::setAnswerAllForTests(false);
        MainWindow* window = f.app().mainWindow();
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        const PlanStore& plans = f.context().plans;
        TabPane* tabs = window->tabPane();
        QTabWidget* tabControl = tabs->tabControl();
        const auto onList = [&] { return focused() == tabs->page(PlanKind(tabControl->currentIndex()))->list(); };

        QVERIFY(pressUntil(Qt::Key_Tab, Qt::NoModifier, onList));
        QVERIFY(pressUntil(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier,
                           [&] { return tabControl->currentIndex() == int(PlanKind::everyday); }, 5));
        QVERIFY(pressUntil(Qt::Key_Tab, Qt::NoModifier, onList));
        PlanListPage* page = tabs->page(PlanKind::everyday);
        QMenu* menu = page->contextMenu();

        QTest::keyClick(focused(), Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(menu->isVisible());
        QTest::keyClick(menu, Qt::Key_Down);
        QCOMPARE(menu->activeAction(), page->action(PlanListPage::Add));
        NextModal fillIn([&](QWidget* dialog) {
            // Shown modal, the dialog is active at once under a window manager; here it may
            // take a moment.
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            QTRY_VERIFY(focusedIs("nameEdit"));
            QTest::keyClicks(focused(), QStringLiteral("Bell"));
            QVERIFY(pressUntil(Qt::Key_Tab, Qt::NoModifier, [] { return focusedIs("hourEdit"); }));
            QTest::keyClicks(focused(), QStringLiteral("8"));
            QVERIFY(pressUntil(Qt::Key_Tab, Qt::NoModifier, [] { return focusedIs("fileEdit"); }));
            QTest::keyClicks(focused(), music);
            QTest::keyClick(focused(), Qt::Key_Return);
            QVERIFY(!dialog->isVisible());
        });
        QTest::keyClick(menu, Qt::Key_Return);
        QVERIFY(fillIn.done());
        QCOMPARE(plans.everyday().size(), std::size_t(1));
        QCOMPARE(QString::fromStdU16String(textOf(plans.everyday()[0].name)), QStringLiteral("Bell"));
        QCOMPARE(plans.everyday()[0].hour, 8);

        // The window manager gives the window back its activation when the dialog closes; the
        // offscreen platform has none.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTRY_VERIFY(onList());
        QTest::keyClick(focused(), Qt::Key_Home);
        QTest::keyClick(focused(), Qt::Key_Space);
        QCOMPARE(firstSelectedRow(page->list()), 0);
        QTest::keyClick(focused(), Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(pressUntil(Qt::Key_Down, Qt::NoModifier,
                           [&] { return menu->activeAction() == page->action(PlanListPage::Delete); }, 10));
        NextModal confirm([](QWidget* question) {
            QVERIFY(QTest::qWaitForWindowActive(question));
            QTest::keyClick(question, Qt::Key_Y);
        });
        QTest::keyClick(menu, Qt::Key_Return);
        QVERIFY(confirm.done());
        QCOMPARE(plans.everyday().size(), std::size_t(0));
        QCOMPARE(page->list()->model()->rowCount(), 0);
    }

    // The plan list's keys: Insert adds, Enter modifies the selected plan, Delete deletes it
    // after the question; Ctrl+Q asks whether to quit. The focus starts on the plan list.
    void planKeysAndCtrlQ()
    {
        AppFixture f;
        QVERIFY(f.start());
        MessageBox::setAnswerAllForTests(false);
        f.context().plans.append(EveryweekPlan {});
        MainWindow* window = f.app().mainWindow();
        window->tabPane()->page(PlanKind::everyweek)->refillList();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTableView* list = window->tabPane()->page(PlanKind::everyweek)->list();
        QTRY_COMPARE(focused(), list);

        struct Case {
            Qt::Key key;
            const char* dialog;
        };
        for (const Case& c : {Case {Qt::Key_Insert, "添加：每周定时播放"}, Case {Qt::Key_Return, "修改：每周定时播放"}}) {
            list->selectRow(0);
            QString title;
            NextModal seen([&title](QWidget* dialog) {
                title = dialog->windowTitle();
                QTest::keyClick(dialog, Qt::Key_Escape);
            });
            QTest::keyClick(list, c.key);
            QTRY_VERIFY(seen.done());
            window->activateWindow();
            QTRY_COMPARE(focused(), list);
            QCOMPARE(title, QString::fromUtf8(c.dialog));
        }

        list->selectRow(0);
        QString question;
        NextModal confirm([&question](QWidget* box) {
            question = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
            QTest::keyClick(box, Qt::Key_Y);
        });
        QTest::keyClick(list, Qt::Key_Delete);
        QTRY_VERIFY(confirm.done());
        QCOMPARE(question, QStringLiteral("确定删除吗？"));
        QCOMPARE(f.context().plans.everyweek().size(), std::size_t(0));

        window->activateWindow();
        QTRY_COMPARE(focused(), list);
        bool quit = false;
        connect(window, &MainWindow::exitConfirmed, this, [&quit] { quit = true; });
        NextModal no([&question](QWidget* box) {
            question = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
            QTest::keyClick(box, Qt::Key_N);
        });
        QTest::keyClick(list, Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(no.done());
        QCOMPARE(question, QStringLiteral("确定退出吗？"));
        QVERIFY(!quit);
    }
};

QTEST_MAIN(KeyboardTest)
#include "KeyboardTest.moc"
