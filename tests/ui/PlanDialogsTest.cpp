// The entry points that the list pages call: each kind opens its dialog modally on the
// application's lists, and a modify without a record to modify opens nothing.

#include "PlanBuilders.h"
#include "DialogTestSupport.h"
#include "ModalWatcher.h"

#include "FakeAudioGraph.h"
#include "FakeClock.h"
#include "FixedRandom.h"
#include "TempHome.h"

#include "context/AppContext.h"
#include "ui/HolidayEditDialog.h"
#include "ui/MessageBox.h"
#include "ui/PlanDialogs.h"
#include "ui/PlanEditDialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace sonavell;
using test::at;
using test::control;

// Each test starts with a new home folder, clock and application context. The functions under test
// block in a modal loop, so a ModalWatcher is set up before each call and works the dialog from
// inside that loop.
class PlanDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void addOpensTheDialogOfEachKind();
    void modifyOpensTheDialogOnTheRecord();
    void modifyWithoutARecordOpensNothing();
    void cancelledDialogReportsIt();

private:
    // The context is built on the objects declared before it and so must go first. Both the
    // reverse order of member destruction and the explicit resets in cleanup() see to that.
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<test::FakeClock> m_clock;
    std::unique_ptr<test::FakeAudioGraphFactory> m_audio;
    std::unique_ptr<test::FixedRandom> m_random;
    std::unique_ptr<AppContext> m_app;
    // Not rebuilt between tests, so init() has to clear its calls and point it at the new lists.
    test::FakePlanPage m_page;
    QString m_mp3;
};

void PlanDialogsTest::init()
{
    m_home = std::make_unique<test::TempHome>();
    m_clock = std::make_unique<test::FakeClock>(at(2024, 3, 4, 8, 0));
    m_audio = std::make_unique<test::FakeAudioGraphFactory>();
    m_random = std::make_unique<test::FixedRandom>();
    // The clock, the audio factory and the random source are passed as the objects themselves, so
    // they must exist by now.
    m_app = std::make_unique<AppContext>(AppPaths { m_home->root() / "plans", m_home->root() / "settings" }, *m_clock,
                                         *m_audio, *m_random);
    m_page.calls.clear();
    // The lists of the previous test went away with its context; without this line the page would
    // keep a dangling pointer.
    m_page.plans = &m_app->plans;
    MessageBox::clearShownTexts();
    // With this on, a message box needs no click from the test.
    MessageBox::setAnswerAllForTests(true);
    m_mp3 = QString::fromStdString((m_home->root() / "bell.mp3").string());
    // The file has to exist, because a plan dialog refuses a path at which there is nothing.
    test::writeFile(m_home->root() / "bell.mp3", "ID3");
}

// Takes things down in the reverse order of init(): first the context, then what it was built on,
// and the folder last.
void PlanDialogsTest::cleanup()
{
    MessageBox::setAnswerAllForTests(false);
    m_app.reset();
    m_random.reset();
    m_audio.reset();
    m_clock.reset();
    m_home.reset();
}

// The four plan kinds share PlanEditDialog and are told apart by object name, kind() and mode().
// Holidays have a dialog class of their own and are handled after the loop.
void PlanDialogsTest::addOpensTheDialogOfEachKind()
{
    const QString mp3 = m_mp3;
    const std::pair<PlanKind, const char*> kinds[] = {
        { PlanKind::once, "OncePlanDialog" },
        { PlanKind::everyday, "EverydayPlanDialog" },
        { PlanKind::everyweek, "EveryweekPlanDialog" },
        { PlanKind::everymonth, "EverymonthPlanDialog" },
    };
    for (const auto& [kind, objectName] : kinds) {
        // The watcher must exist before the run call, which returns only when the dialog has
        // closed. A failed check inside the lambda leaves only the lambda, not the test.
        test::ModalWatcher act(QLatin1String(objectName), [kind, mp3](QDialog* open) {
            auto* dialog = qobject_cast<PlanEditDialog*>(open);
            QVERIFY(dialog);
            QCOMPARE(dialog->kind(), kind);
            QCOMPARE(dialog->mode(), EditMode::add);
            control<QLineEdit>(dialog, "nameEdit")->setText(QStringLiteral("bell"));
            control<QLineEdit>(dialog, "fileEdit")->setText(mp3);
            control<QPushButton>(dialog, "okButton")->click();
        });
        QCOMPARE(runAddPlanDialog(kind, *m_app, m_page, nullptr), int(QDialog::Accepted));
        // Shows that a dialog of the expected name did open, which the return value alone would
        // not prove.
        QVERIFY(act.triggered());
    }
    // A name is enough here: the holiday dialog accepts the dates it opens with.
    test::ModalWatcher act(QStringLiteral("HolidayEditDialog"), [](QDialog* dialog) {
        control<QLineEdit>(dialog, "nameEdit")->setText(QStringLiteral("holiday"));
        control<QPushButton>(dialog, "okButton")->click();
    });
    QCOMPARE(runAddPlanDialog(PlanKind::holiday, *m_app, m_page, nullptr), int(QDialog::Accepted));
    QVERIFY(act.triggered());

    for (PlanKind kind : kAllPlanKinds)
        QCOMPARE(m_app->plans.size(kind), std::size_t(1));
    // Four calls from the loop and one for the holiday, each told to the page as an append.
    QCOMPARE(m_page.calls, QStringList(5, QStringLiteral("append")));
}

void PlanDialogsTest::modifyOpensTheDialogOnTheRecord()
{
    EverydayPlan plan {};
    setText(plan.name, u"old");
    setText(plan.content.contentPath, m_mp3.toStdU16String());
    // The blank plan at index 0 is there to be missed: a dialog that ignored the index would show
    // an empty name instead of "old".
    test::fill(m_app->plans, std::vector<EverydayPlan> { EverydayPlan {}, plan });
    HolidayRange range {};
    setText(range.name, u"old");
    range.dateRange = { at(2024, 5, 1), at(2024, 5, 3) };
    test::fill(m_app->plans, std::vector<HolidayRange> { range });

    test::ModalWatcher act(QStringLiteral("EverydayPlanDialog"), [](QDialog* dialog) {
        QCOMPARE(qobject_cast<PlanEditDialog*>(dialog)->mode(), EditMode::modify);
        QCOMPARE(control<QLineEdit>(dialog, "nameEdit")->text(), QStringLiteral("old"));
        control<QLineEdit>(dialog, "nameEdit")->setText(QStringLiteral("new"));
        control<QPushButton>(dialog, "okButton")->click();
    });
    QCOMPARE(runModifyPlanDialog(PlanKind::everyday, 1, *m_app, m_page, nullptr), int(QDialog::Accepted));
    QVERIFY(act.triggered());
    QVERIFY(textOf(m_app->plans.everyday()[1].name) == u"new");

    test::ModalWatcher actHoliday(QStringLiteral("HolidayEditDialog"), [](QDialog* dialog) {
        QCOMPARE(control<QLineEdit>(dialog, "nameEdit")->text(), QStringLiteral("old"));
        control<QLineEdit>(dialog, "nameEdit")->setText(QStringLiteral("new"));
        control<QPushButton>(dialog, "okButton")->click();
    });
    QCOMPARE(runModifyPlanDialog(PlanKind::holiday, 0, *m_app, m_page, nullptr), int(QDialog::Accepted));
    QVERIFY(actHoliday.triggered());
    QVERIFY(textOf(m_app->plans.holiday()[0].name) == u"new");
    // The page hears the index of each changed record: 1 for the daily plan, then 0 for the
    // holiday.
    QCOMPARE(m_page.calls, (QStringList { "update 1", "update 0" }));
}

// Covers three ways to have nothing to modify: a one-time plan, which is rejected although record
// 0 exists, an index into an empty list, and a negative index.
void PlanDialogsTest::modifyWithoutARecordOpensNothing()
{
    m_app->plans.append(OncePlan {});
    // Nothing may open; a dialog that did would be closed at once and show up here.
    auto close = [](QDialog* dialog) { dialog->reject(); };
    // All three watchers must live through the calls below. Rejecting keeps a dialog that opened
    // by mistake from blocking the test, and triggered() then reports it.
    test::ModalWatcher once(QStringLiteral("OncePlanDialog"), close, 1000);
    test::ModalWatcher daily(QStringLiteral("EverydayPlanDialog"), close, 1000);
    test::ModalWatcher holiday(QStringLiteral("HolidayEditDialog"), close, 1000);
    QCOMPARE(runModifyPlanDialog(PlanKind::once, 0, *m_app, m_page, nullptr), int(QDialog::Rejected));
    QCOMPARE(runModifyPlanDialog(PlanKind::everyday, 0, *m_app, m_page, nullptr), int(QDialog::Rejected));
    QCOMPARE(runModifyPlanDialog(PlanKind::holiday, -1, *m_app, m_page, nullptr), int(QDialog::Rejected));
    QVERIFY(!once.triggered() && !daily.triggered() && !holiday.triggered());
    QVERIFY(m_page.calls.isEmpty());
}

// A name is typed before the cancel, so there is input that could be stored by mistake. Neither
// the list nor the page may notice anything.
void PlanDialogsTest::cancelledDialogReportsIt()
{
    test::ModalWatcher act(QStringLiteral("EveryweekPlanDialog"), [](QDialog* dialog) {
        control<QLineEdit>(dialog, "nameEdit")->setText(QStringLiteral("bell"));
        control<QPushButton>(dialog, "cancelButton")->click();
    });
    QCOMPARE(runAddPlanDialog(PlanKind::everyweek, *m_app, m_page, nullptr), int(QDialog::Rejected));
    QVERIFY(act.triggered());
    QVERIFY(m_app->plans.everyweek().empty());
    QVERIFY(m_page.calls.isEmpty());
}

QTEST_MAIN(PlanDialogsTest)
#include "PlanDialogsTest.moc"
