#pragma once
// What the window writes beside the plan lists when the user edits: the school's calendar
// (schoolCalendar.txt), the plans' sounds (planSound.txt), and a line of the audit log for
// every edit. Each file is read again just before an edit and never written when it does not
// parse: the user is told which line, and the file stays as it is.

#include "playback/PlanSound.h"
#include "plans/PlanKind.h"
#include "schedule/SchoolCalendar.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QWidget;

namespace sonavell {

class AppContext;
class PlanStore;

// Who the audit log names for the window's edits: the OS user at the window program, as the
// console names its user at an address ("alice@窗口程序").
QString windowActor();
void auditWindowEdit(AppContext& app, const QString& action, const QString& detail = {});

// The plain words of a refused schoolCalendar.txt ("校历文件第 3 行无法识别…"); empty when it
// reads (or is absent).
QString schoolCalendarRefusal(const std::filesystem::path& planFolder);
// The calendar as its file holds it now, or nullopt after a message that says why not.
std::optional<SchoolCalendar> schoolCalendarOrMessage(const std::filesystem::path& planFolder, QWidget* owner);
// Writes the whole calendar (all or nothing); the window's own calendar follows at once.
// False after a message.
bool saveSchoolCalendarOrMessage(AppContext& app, const SchoolCalendar& calendar, QWidget* owner);

QString planSoundRefusal(const std::filesystem::path& planFolder);
std::optional<PlanSounds> planSoundsOrMessage(const std::filesystem::path& planFolder, QWidget* owner);
bool savePlanSoundsOrMessage(const std::filesystem::path& planFolder, const PlanSounds& sounds, QWidget* owner);

// A periodic plan's settings beside its record, kept by its planKey. Each part is offered only
// where its file read; a part not offered is left as the file has it.
struct PlanExtras {
    bool dayTypesOffered = false;
    std::set<std::u16string> dayTypes; // empty: every day type
    bool soundOffered = false;
    PlanSound sound;
};

// A plan's entries, as the files hold them now, with what each file said.
struct PlanExtrasShown {
    PlanExtras extras;
    std::vector<std::u16string> calendarDayTypes; // the types the calendar names, in its order
    QString calendarRefusal;
    QString soundRefusal;
};
PlanExtrasShown planExtrasOf(const std::filesystem::path& planFolder, const std::string& key);

// After the plan of `oldKey` (empty for a new plan) was stored as `newKey`: its entries move
// to the new key with the chosen values, and leave the old one unless `oldKeyStillUsed`
// (another plan of the list has that identity). Nothing is written for a plan at the
// defaults, and where `newKeyShared` (the edit gave the plan the identity of another plan,
// whose entries the dialog did not show) defaults leave that plan's entries as they are. A file whose entries do not
// change is not written. `planName` names the plan in the audit lines of what changed.
void storePlanExtras(AppContext& app, const std::string& oldKey, bool oldKeyStillUsed, const std::string& newKey,
                     bool newKeyShared, const PlanExtras& chosen, const QString& planName, QWidget* owner);
// Deleted plans: the entries of the keys go.
void dropPlanExtras(AppContext& app, const std::set<std::string>& keys, QWidget* owner);

// The planKey of record `index` of a daily, weekly or monthly list; empty for any other
// kind or a row that is not there.
std::string planKeyAt(const PlanStore& plans, PlanKind kind, int index);
// How many records of the kind's list have that key.
int planKeyCount(const PlanStore& plans, PlanKind kind, const std::string& key);

// "全部日类型" or "考试日、半天".
QString dayTypesText(const std::set<std::u16string>& types);

} // namespace sonavell
