// The page commands that open the edit dialogs, driven from inside the dialogs' own event
// loops: add and modify save the kind only when the dialog was accepted, modify edits the
// first selected row, and without a selection it opens nothing.

#include "PlanBuilders.h"
#include "AppFixture.h"
#include "ModalWatcher.h"

#include "ui/Texts.h"
#include "app/MainWindow.h"
#include "app/TabPane.h"
#include "ui/MessageBox.h"
#include "ui/PlanListModel.h"
#include "ui/PlanListPage.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

using namespace sonavell;
using sonavell::test::at;
using sonavell::test::ModalWatcher;
using sonavell::uitest::AppFixture;

namespace {

// Replaces the selection. Rows are added in the order given, the Rows flag widens column 0 to the
// whole row, and an empty list leaves nothing selected.
void select(PlanListPage* page, const QList<int>& rows)
{
    QItemSelectionModel* selection = page->list()->selectionModel();
    selection->clearSelection();
    for (int row : rows)
        selection->select(page->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Complete enough for the dialog to accept it as it is: the modify test changes only the name and
// then presses OK.
EverydayPlan daily(const char16_t* name, const std::u16string& path)
{
    EverydayPlan plan;
    setText(plan.name, name);
    plan.hour = 9;
    setText(plan.content.contentPath, path);
    plan.content.limitValue = 30;
    plan.dateRange = {at(2024, 1, 1), at(2024, 1, 1)};
    return plan;
}

// click() runs the connected slots before it returns, so the dialog has dealt with the button by
// then.
void click(QDialog* dialog, const char* button)
{
    dialog->findChild<QPushButton*>(QLatin1String(button))->click();
}

void setField(QDialog* dialog, const char* edit, const QString& text)
{
    dialog->findChild<QLineEdit*>(QLatin1String(edit))->setText(text);
}

// The kind's page, opened as the user opens it: its tab is made current.
PlanListPage* openPage(AppFixture& f, PlanKind kind)
{
    // The kind's number serves as the tab index, so the tabs must stand in the order of PlanKind.
    TabPane* tabs = f.app().mainWindow()->tabPane();
    tabs->tabControl()->setCurrentIndex(int(kind));
    return tabs->page(kind);
}

// Reads the folder with a store of its own, so it counts what was written to disk and not what the
// page holds in memory.
std::size_t savedEveryday(AppFixture& f)
{
    PlanStore saved(f.planFolder(), f.clock);
    saved.load(PlanKind::everyday);
    return saved.everyday().size();
}

} // namespace

class PageDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void addSavesOnlyWhenAccepted();
    void modifyEditsTheFirstSelectedRow();
    void holidayAddGoesThroughItsDialog();
};

void PageDialogsTest::addSavesOnlyWhenAccepted()
{
    AppFixture f;
    QVERIFY(f.start());
    MessageBox::setAnswerAllForTests(false);
    PlanListPage* page = openPage(f, PlanKind::everyday);
    const QString mp3 = QString::fromStdU16String(f.request(u"x").contentPath);

    // The watcher must exist before the command runs, because trigger() returns only when the
    // dialog has closed.
    ModalWatcher cancel(QStringLiteral("EverydayPlanDialog"), [](QDialog* dialog) { click(dialog, "cancelButton"); });
    page->action(PlanListPage::Add)->trigger();
    QVERIFY(cancel.triggered());
    QCOMPARE(page->model()->rowCount(), 0);
    // Not even the folder exists, so neither the start nor the cancelled dialog has saved a plan.
    QVERIFY(!std::filesystem::exists(f.planFolder()));

    ModalWatcher add(QStringLiteral("EverydayPlanDialog"), [mp3](QDialog* dialog) {
        setField(dialog, "nameEdit", QStringLiteral("早操"));
        setField(dialog, "fileEdit", mp3);
        click(dialog, "okButton");
    });
    // Calls the method directly where the cancelled case used the action, so both ways into the
    // dialog are covered.
    page->addPlan();
    QVERIFY(add.triggered());
    QCOMPARE(page->model()->rowCount(), 1);
    QCOMPARE(page->model()->rowTexts(0).at(1), texts::t(u"早操"));
    QCOMPARE(savedEveryday(f), std::size_t(1));
}

void PageDialogsTest::modifyEditsTheFirstSelectedRow()
{
    AppFixture f;
    QVERIFY(f.start());
    MessageBox::setAnswerAllForTests(false);
    PlanListPage* page = openPage(f, PlanKind::everyday);
    const std::u16string path = f.request(u"x").contentPath;
    test::fill(f.context().plans, std::vector<EverydayPlan> {daily(u"a", path), daily(u"b", path), daily(u"c", path)});
    // The plans went straight into the store, so the list has to be refilled before its rows can
    // be selected.
    page->refillList();
    // Row 2 is selected before row 1 on purpose: the first row means the topmost one, not the one
    // picked first. So "b" is renamed and "c" stays.
    select(page, {2, 1});

    ModalWatcher rename(QStringLiteral("EverydayPlanDialog"), [](QDialog* dialog) {
        setField(dialog, "nameEdit", QStringLiteral("renamed"));
        click(dialog, "okButton");
    });
    page->action(PlanListPage::Modify)->trigger();
    QVERIFY(rename.triggered());
    QCOMPARE(page->model()->rowTexts(1).at(1), QStringLiteral("renamed"));
    QCOMPARE(page->model()->rowTexts(2).at(1), QStringLiteral("c"));
    // The three plans were only in memory until now. Accepting one change writes the whole kind,
    // hence 3 and not 1.
    QCOMPARE(savedEveryday(f), std::size_t(3));

    // Cancelled, the files stay as the accepted modify left them.
    std::filesystem::remove(f.planFolder() / "everyday_d");
    ModalWatcher cancel(QStringLiteral("EverydayPlanDialog"), [](QDialog* dialog) { click(dialog, "cancelButton"); });
    page->modifyPlan();
    QVERIFY(cancel.triggered());
    // The file was removed beforehand and a save would have made it again, so its absence shows
    // that cancelling wrote nothing. That the dialog opened at all shows that the selection
    // outlived the accepted change.
    QVERIFY(!std::filesystem::exists(f.planFolder() / "everyday_d"));

    // Without a selection modify opens nothing.
    select(page, {});
    // No dialog is expected, so the bound is short. Should one open, the lambda cancels it, and
    // the test fails on triggered() instead of hanging.
    ModalWatcher none(QStringLiteral("EverydayPlanDialog"), [](QDialog* dialog) { click(dialog, "cancelButton"); }, 300);
    page->modifyPlan();
    QVERIFY(!none.triggered());
}

void PageDialogsTest::holidayAddGoesThroughItsDialog()
{
    AppFixture f;
    QVERIFY(f.start());
    MessageBox::setAnswerAllForTests(false);
    PlanListPage* page = openPage(f, PlanKind::holiday);
    // Only the name is filled in; the dialog's initial values for the rest must be acceptable for
    // OK to close it.
    ModalWatcher add(QStringLiteral("HolidayEditDialog"), [](QDialog* dialog) {
        setField(dialog, "nameEdit", QStringLiteral("国庆"));
        click(dialog, "okButton");
    });
    page->addPlan();
    QVERIFY(add.triggered());
    QCOMPARE(page->model()->rowCount(), 1);
    // Holiday rows have the name in column 0, everyday rows in column 1.
    QCOMPARE(page->model()->rowTexts(0).at(0), texts::t(u"国庆"));
    QVERIFY(std::filesystem::exists(f.planFolder() / "holiday_d"));
}

QTEST_MAIN(PageDialogsTest)
#include "PageDialogsTest.moc"
