/*
 * Opens the program's dialogs one after another and lets the caller inspect each while it is open.
 * One list of names drives the tour: its entries are picked by position, and each is paired with
 * the call that opens the dialog. A watcher set up before that call finds the dialog by object
 * name, runs the inspection, notes the name and rejects the dialog, which lets the opening call
 * return and the tour go on.
 */
#include "DialogTour.h"

#include "BuildModules.h"
#include "DialogTestSupport.h"
#include "ModalWatcher.h"
#include "context/AppContext.h"
#include "online/OnlineChecks.h"
#include "plans/PlanKind.h"
#include "ui/DateRangeDialog.h"
#include "ui/DateTimeDialog.h"
#include "ui/DayTypesDialog.h"
#include "ui/HolidayImportDialog.h"
#include "ui/InfoDialogs.h"
#include "ui/PlanDialogs.h"
#include "ui/RunSheetDialog.h"
#include "ui/WindowEdits.h"

#include <QApplication>
#include <QTimer>

namespace sonavell::test {

QStringList allDialogNames()
{
    // The order is part of the contract, as tourDialogs picks names by index. The first five must
    // follow the values 0 to 4 of PlanKind, so a new name belongs at the end, together with a
    // visit of its own.
    return {
        QStringLiteral("OncePlanDialog"), QStringLiteral("EverydayPlanDialog"),
        QStringLiteral("EveryweekPlanDialog"), QStringLiteral("EverymonthPlanDialog"),
        QStringLiteral("HolidayEditDialog"), QStringLiteral("HolidayImportDialog"), QStringLiteral("DateRangeDialog"),
        QStringLiteral("DateTimeDialog"), QStringLiteral("backupNoteDialog"),
        QStringLiteral("aboutDialog"), QStringLiteral("autostartDialog"),
        QStringLiteral("newVersionDialog"), QStringLiteral("runSheetDialog"), QStringLiteral("dayTypesDialog"),
    };
}

QStringList tourDialogs(AppContext& app, QWidget* owner, const std::function<void(QDialog*)>& inspect)
{
    useModulesOfTheBuild();
    QStringList seen;
    const auto visit = [&](const QString& name, const std::function<void()>& open) {
        ModalWatcher watcher(name, [&](QDialog* dialog) {
            inspect(dialog);
            seen.append(dialog->objectName());
            dialog->reject();
        });
        // A dialog of another name is not the watcher's: it ends here instead of hanging.
        QTimer bound;
        // At 15 seconds this outlasts the watcher's default bound of 10, so the watcher deals with
        // its own dialog first. A dialog ended here never reaches the inspection, and its name
        // stays out of the result.
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->done(-1);
        });
        bound.start(15000);
        open();
    };
    // Its plan store stays null, so a record handed to this page would be noted but stored
    // nowhere.
    FakePlanPage page;
    const QStringList names = allDialogNames();
    // The plan dialogs as the pages open them, with their day types and sound.
    PlanExtras extras;
    for (int kind = 0; kind < 5; ++kind)
        visit(names[kind], [&] { runAddPlanDialog(PlanKind(kind), app, page, owner, &extras); });
    visit(names[5], [&] {
        // DTEND is exclusive in iCalendar: this all-day event covers 4 to 6 April 2024, three
        // days.
        const std::string calendar = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\n"
                                     "UID:a@test\r\nDTSTART;VALUE=DATE:20240404\r\nDTEND;VALUE=DATE:20240407\r\n"
                                     "SUMMARY:Qingming\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
        HolidayImportDialog(buildCalendarFiles(), calendar, QStringLiteral("holidays.ics"), {}, ical::defaultSpan(2024), owner).exec();
    });
    const SystemTime now { 2024, 3, 5, 1, 8, 0, 0, 0 };
    visit(names[6], [&] { DateRangeDialog(DateRange { now, now }, owner).exec(); });
    visit(names[7], [&] { DateTimeDialog(now, owner).exec(); });
    visit(names[8], [&] { runBackupNoteDialog(app, owner); });
    visit(names[9], [&] { runAboutDialog(owner); });
    visit(names[10], [&] { runAutostartDialog(owner); });
    visit(names[11], [&] { runNewVersionDialog(OnlineChecks::Answer::newVersion, owner); });
    visit(names[12], [&] {
        const std::filesystem::path log = app.playLog.logFile();
        runRunSheetDialog(app.plans, app.clock, log, log.parent_path() / "noticeLog.txt", nullptr, owner);
    });
    visit(names[13], [&] {
        SchoolCalendar calendar;
        calendar.dayTypes = {u"正常日", u"考试日"};
        calendar.weekdayTypes[1] = u"正常日";
        // 4 March 2024 is a Monday, and the date passed below is the Tuesday of that same week.
        calendar.rotation = WeekRotation {std::chrono::sys_days(std::chrono::year(2024) / 3 / 4), {{}, {}}, false};
        DayTypesDialog(calendar, app.plans, QDate(2024, 3, 5), owner).exec();
    });
    return seen;
}

} // namespace sonavell::test
