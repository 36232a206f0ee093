// The window that plays, while another machine's saves arrive in its plan folder: its pages
// follow the files, a new plan is added to the list as the files hold it, and an edit of rows
// that the files changed meanwhile is refused with a message. Nothing that either side saved
// is written over.

#include "PlanBuilders.h"
#include "AppFixture.h"
#include "ModalWatcher.h"

#include "app/MainWindow.h"
#include "app/TabPane.h"
#include "plans/PlanPair.h"
#include "ui/MessageBox.h"
#include "ui/PlanListModel.h"
#include "ui/PlanListPage.h"
#include "ui/Texts.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

using namespace sonavell;
using sonavell::test::ModalWatcher;
using sonavell::uitest::AppFixture;

namespace {

// A schedule saved by the program on another machine, as the sync tool delivers it.
void otherMachineSaves(AppFixture& f, std::initializer_list<const char*> names)
{
    // This store shares nothing in memory with the window's own store, so a save here reaches the
    // window through the files alone.
    PlanStore other(f.planFolder(), f.clock);
    std::vector<EverydayPlan> plans;
    // The hour follows the position in the list: {"A", "B"} gives A 6:00 and B 7:00, while {"B",
    // "A"} gives B 6:00 and A 7:00. A reordered save thus changes the records' times too.
    int hour = 6;
    const std::u16string bell = f.request(u"bell").contentPath;
    for (const char* name : names) {
        plans.push_back(test::dailyPlan(name, hour++, 0));
        setText(plans.back().content.contentPath, bell);
    }
    test::fill(other, std::move(plans));
    // A QVERIFY here would just return from this helper and let the test go on against the old
    // files, so a failed save ends the whole run.
    if (!other.save(PlanKind::everyday).ok)
        qFatal("cannot save");
}

// Reads the files through a new store, so the result tells what was saved and not what the window
// holds in memory.
QStringList savedNames(AppFixture& f)
{
    PlanStore saved(f.planFolder(), f.clock);
    saved.load(PlanKind::everyday);
    QStringList names;
    for (const EverydayPlan& plan : saved.everyday())
        names << QString::fromStdU16String(textOf(plan.name));
    return names;
}

// Takes column 1, the name, from each row of the model; column 0 holds the row number.
QStringList shownNames(const PlanListPage* page)
{
    QStringList names;
    for (int row = 0; row < page->model()->rowCount(); ++row)
        names << page->model()->rowTexts(row).at(1);
    return names;
}

void select(PlanListPage* page, const QList<int>& rows)
{
    QItemSelectionModel* selection = page->list()->selectionModel();
    selection->clearSelection();
    // Select without Clear adds each row to those before it, and Rows widens the single index to
    // the whole row. An empty list leaves nothing selected.
    for (int row : rows)
        selection->select(page->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Returns the dialog so that calls can be nested to fill several fields. The edit must exist under
// that object name, as the pointer found is used at once.
QDialog* field(QDialog* dialog, const char* edit, const QString& text)
{
    dialog->findChild<QLineEdit*>(QLatin1String(edit))->setText(text);
    return dialog;
}

void click(QDialog* dialog, const char* button)
{
    dialog->findChild<QPushButton*>(QLatin1String(button))->click();
}

// A started window that plays, its daily page open on plans A and B.
struct Playing {
    Playing()
    {
        // The files must be there before the start, so that the window opens with A and B already
        // in its list.
        otherMachineSaves(f, {"A", "B"});
        if (!f.start())
            qFatal("no start");
        MessageBox::setAnswerAllForTests(true);
        // The shown texts are static and outlive a test function. Clearing them lets a test
        // compare the whole list of messages.
        MessageBox::clearShownTexts();
        TabPane* tabs = f.app().mainWindow()->tabPane();
        // The tabs stand in the order of the PlanKind values, so the kind serves as the tab index.
        tabs->tabControl()->setCurrentIndex(int(PlanKind::everyday));
        page = tabs->page(PlanKind::everyday);
    }
    AppFixture f;
    PlanListPage* page = nullptr;
};

} // namespace

class PlanFilesFollowedTest : public QObject {
    Q_OBJECT
private slots:
    void thePlayingWindowShowsWhatArrivesAndSavesItBack()
    {
        Playing p;
        QVERIFY(!p.f.app().mainWindow()->windowTitle().contains(texts::serviceIsPlaying()));
        QCOMPARE(shownNames(p.page), (QStringList {"A", "B"}));
        otherMachineSaves(p.f, {"A", "B", "C from there"});
        // The page follows the files some time after they change. The macro keeps the event loop
        // running and compares again for up to ten seconds; a plain compare would still see two
        // names.
        QTRY_COMPARE_WITH_TIMEOUT(shownNames(p.page), (QStringList {"A", "B", "C from there"}), 10000);

        select(p.page, {0});
        p.page->disableSelected();
        QVERIFY(MessageBox::shownTexts().isEmpty());
        // Disabling A saves the whole list. Had the page kept its earlier two plans, this save
        // would have dropped "C from there".
        QCOMPARE(savedNames(p.f), (QStringList {"A", "B", "C from there"}));
        PlanStore saved(p.f.planFolder(), p.f.clock);
        saved.load(PlanKind::everyday);
        QVERIFY(saved.everyday()[0].disabled);
    }

    void aPlanAddedWhileTheFilesChangeGoesAfterTheirPlans()
    {
        Playing p;
        const QString mp3 = QString::fromStdU16String(p.f.request(u"x").contentPath);
        // The watcher must exist before addPlan() is called, because its function has to act while
        // that call is still inside the dialog.
        ModalWatcher add(QStringLiteral("EverydayPlanDialog"), [&](QDialog* dialog) {
            // Arrives while the dialog is open: the list waits for it to close.
            otherMachineSaves(p.f, {"A", "B", "C from there"});
            field(field(dialog, "nameEdit", QStringLiteral("D from here")), "fileEdit", mp3);
            click(dialog, "okButton");
        });
        p.page->addPlan();
        // Without this check, a dialog that did not open would leave the function above unrun and
        // the later failures hard to explain.
        QVERIFY(add.triggered());
        QVERIFY(MessageBox::shownTexts().isEmpty());
        // The new plan goes after the three plans now in the files. Appending to the list as it
        // was when the dialog opened would save A, B, D and lose C.
        QCOMPARE(savedNames(p.f), (QStringList {"A", "B", "C from there", "D from here"}));
        QCOMPARE(shownNames(p.page), (QStringList {"A", "B", "C from there", "D from here"}));
    }

    void aModifiedRowThatTheFilesChangedIsNotSaved()
    {
        Playing p;
        select(p.page, {1});
        ModalWatcher modify(QStringLiteral("EverydayPlanDialog"), [&](QDialog* dialog) {
            // Row 1 was B when the dialog opened and is A in the new files. A save by row position
            // would put the new name on the wrong plan.
            otherMachineSaves(p.f, {"B", "A"});
            field(dialog, "nameEdit", QStringLiteral("renamed"));
            click(dialog, "okButton");
        });
        p.page->modifyPlan();
        QVERIFY(modify.triggered());
        QCOMPARE(MessageBox::shownTexts(), QStringList {texts::planListChangedElsewhere()});
        QCOMPARE(savedNames(p.f), (QStringList {"B", "A"}));
        QCOMPARE(shownNames(p.page), (QStringList {"B", "A"}));
    }

    void commandsOnRowsThatTheFilesChangedAreRefused_data()
    {
        QTest::addColumn<int>("command");
        QTest::newRow("delete") << int(PlanListPage::Delete);
        QTest::newRow("disable") << int(PlanListPage::Disable);
    }

    void commandsOnRowsThatTheFilesChangedAreRefused()
    {
        QFETCH(int, command);
        Playing p;
        // Row 0 is A at this point. The save below puts X there and moves A to row 1, so a command
        // that trusted the row number would hit X.
        select(p.page, {0});
        // Saved on the other machine while the menu or the question was open.
        otherMachineSaves(p.f, {"X", "A", "B"});
        p.page->action(PlanListPage::Command(command))->trigger();
        // Delete may have shown its question before the refusal, so the last text is compared and
        // not the whole list.
        QCOMPARE(MessageBox::shownTexts().last(), texts::planListChangedElsewhere());
        QCOMPARE(savedNames(p.f), (QStringList {"X", "A", "B"}));
        QCOMPARE(shownNames(p.page), (QStringList {"X", "A", "B"}));
        PlanStore saved(p.f.planFolder(), p.f.clock);
        saved.load(PlanKind::everyday);
        QVERIFY(!saved.everyday()[0].disabled);
    }

    void anEditWhileAPairIsHalfDeliveredWritesNothing()
    {
        Playing p;
        // The new data file has arrived, its count file not yet.
        const std::filesystem::path scratch = p.f.home.root() / "scratch";
        // A complete pair is written to a folder that the window does not use, so that its two
        // files can be delivered one at a time.
        PlanStore other(scratch, p.f.clock);
        test::fill(other, std::vector<EverydayPlan> {test::dailyPlan("X", 6, 0)});
        QVERIFY(other.save(PlanKind::everyday).ok);
        // The count file in the plan folder still belongs to A and B, so the two files there do
        // not match. Overwriting must be asked for, since copy_file fails on an existing target.
        std::filesystem::copy_file(scratch / "everyday_d", p.f.planFolder() / "everyday_d",
                                   std::filesystem::copy_options::overwrite_existing);
        // Taken after the copy, so that any later difference can come from the page alone.
        const PlanPairStamp halfDelivered = stampPlanPair(p.f.planFolder(), PlanKind::everyday);

        select(p.page, {0});
        p.page->disableSelected();
        QCOMPARE(MessageBox::shownTexts(), QStringList {texts::planFilesBeingChanged()});
        QVERIFY(stampPlanPair(p.f.planFolder(), PlanKind::everyday) == halfDelivered);

        // The count file arrives: the list follows.
        std::filesystem::copy_file(scratch / "everyday_c", p.f.planFolder() / "everyday_c",
                                   std::filesystem::copy_options::overwrite_existing);
        QTRY_COMPARE_WITH_TIMEOUT(shownNames(p.page), QStringList {"X"}, 10000);
    }
};

QTEST_MAIN(PlanFilesFollowedTest)
#include "PlanFilesFollowedTest.moc"
