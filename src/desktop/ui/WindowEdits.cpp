/*
 * Carries the user's edits into the two text files of the plan folder and into the audit log. An
 * edit loads the file afresh, changes the loaded copy, and saves it only where something changed;
 * a refused load ends that part of the edit before any write. Loading comes in two forms, one that
 * returns the refusal as text for display and one that shows it in a message box and returns
 * nullopt. Entries are found by planKey, which several records of a list can share, so moves and
 * removals have to know who else uses a key.
 */
#include "ui/WindowEdits.h"

#include "context/AppContext.h"
#include "editing/EditedRecord.h"
#include "playback/PlanSoundFile.h"
#include "plans/Folders.h"
#include "schedule/SchoolCalendarFile.h"
#include "ui/MessageBox.h"
#include "ui/PlanSoundGroup.h"
#include "ui/Texts.h"

#include <QDir>

#include <pwd.h>
#include <unistd.h>

#include <cstring>

namespace sonavell {
namespace {

QString nativePath(const std::filesystem::path& path)
{
    return QDir::toNativeSeparators(QString::fromStdString(path.string()));
}

QString refusalText(const std::filesystem::path& file, int error, int line)
{
    return error != 0 ? texts::schoolCalendarUnreadable().arg(nativePath(file), QString::fromLocal8Bit(std::strerror(error)))
                      : texts::schoolCalendarLineUnreadable().arg(nativePath(file)).arg(line);
}

QString soundRefusalText(const std::filesystem::path& file, int error, int line)
{
    return error != 0 ? texts::planSoundUnreadable().arg(nativePath(file), QString::fromLocal8Bit(std::strerror(error)))
                      : texts::planSoundLineUnreadable().arg(nativePath(file)).arg(line);
}

// Turns a save's error number into success or failure and shows the message itself, so callers
// only pass the false on.
bool saved(int error, const std::filesystem::path& file, QWidget* owner)
{
    if (error == 0)
        return true;
    MessageBox::error(owner, texts::writeFileFailed().arg(nativePath(file), QString::fromLocal8Bit(std::strerror(error))));
    return false;
}

} // namespace

QString windowActor()
{
    // The passwd entry belongs to the C library and a later lookup may overwrite it, so the name
    // is copied into `user` at once. An account without an entry is named by its number, such as
    // 1000.
    QString user;
    // The account the program runs as, not what the environment claims.
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name)
        user = QString::fromLocal8Bit(entry->pw_name);
    else
        user = QString::number(geteuid());
    return user + QLatin1Char('@') + QString::fromStdU16String(std::u16string(auditActor::window));
}

void auditWindowEdit(AppContext& app, const QString& action, const QString& detail)
{
    app.audit.record(windowActor().toStdU16String(), action.toStdU16String(), detail.toStdU16String());
}

QString schoolCalendarRefusal(const std::filesystem::path& planFolder)
{
    const SchoolCalendarLoad load = loadSchoolCalendar(planFolder);
    return load.refused ? refusalText(planFolder / kSchoolCalendarFileName, load.error, load.errorLine) : QString();
}

std::optional<SchoolCalendar> schoolCalendarOrMessage(const std::filesystem::path& planFolder, QWidget* owner)
{
    // Not const, so that the calendar can be moved out of the result instead of copied.
    SchoolCalendarLoad load = loadSchoolCalendar(planFolder);
    if (!load.refused)
        return std::move(load.calendar);
    MessageBox::error(owner, refusalText(planFolder / kSchoolCalendarFileName, load.error, load.errorLine));
    return std::nullopt;
}

bool saveSchoolCalendarOrMessage(AppContext& app, const SchoolCalendar& calendar, QWidget* owner)
{
    const std::filesystem::path folder = app.plans.planFolder();
    createParentFolders(folder, true);
    // The order matters: app.schoolDays is replaced only once the file is written, so after a
    // failed save the window still shows what it showed before.
    if (!saved(saveSchoolCalendar(folder, calendar), folder / kSchoolCalendarFileName, owner))
        return false;
    // The watcher reads the same file a moment later; the run sheet and the page need it now.
    app.schoolDays.replace(calendar);
    return true;
}

QString planSoundRefusal(const std::filesystem::path& planFolder)
{
    const PlanSoundLoad load = loadPlanSounds(planFolder);
    return load.refused ? soundRefusalText(planFolder / kPlanSoundFileName, load.error, load.errorLine) : QString();
}

std::optional<PlanSounds> planSoundsOrMessage(const std::filesystem::path& planFolder, QWidget* owner)
{
    PlanSoundLoad load = loadPlanSounds(planFolder);
    if (!load.refused)
        return std::move(load.sounds);
    MessageBox::error(owner, soundRefusalText(planFolder / kPlanSoundFileName, load.error, load.errorLine));
    return std::nullopt;
}

// Unlike the calendar's save, this one updates nothing in memory, which is why the folder is
// enough and no AppContext is needed.
bool savePlanSoundsOrMessage(const std::filesystem::path& planFolder, const PlanSounds& sounds, QWidget* owner)
{
    createParentFolders(planFolder, true);
    return saved(savePlanSounds(planFolder, sounds), planFolder / kPlanSoundFileName, owner);
}

// The two files are judged separately: a refused one leaves its part not offered and fills its
// refusal text, while the other part is still filled in. A key without an entry is still offered,
// with the default values.
PlanExtrasShown planExtrasOf(const std::filesystem::path& planFolder, const std::string& key)
{
    PlanExtrasShown shown;
    const SchoolCalendarLoad calendar = loadSchoolCalendar(planFolder);
    if (calendar.refused) {
        shown.calendarRefusal = refusalText(planFolder / kSchoolCalendarFileName, calendar.error, calendar.errorLine);
    } else {
        shown.extras.dayTypesOffered = true;
        shown.calendarDayTypes = calendar.calendar.dayTypes;
        if (const auto found = calendar.calendar.planDayTypes.find(key); found != calendar.calendar.planDayTypes.end())
            shown.extras.dayTypes = found->second;
    }
    const PlanSoundLoad sounds = loadPlanSounds(planFolder);
    if (sounds.refused) {
        shown.soundRefusal = soundRefusalText(planFolder / kPlanSoundFileName, sounds.error, sounds.errorLine);
    } else {
        shown.extras.soundOffered = true;
        if (const auto found = sounds.sounds.find(key); found != sounds.sounds.end())
            shown.extras.sound = found->second;
    }
    return shown;
}

namespace {

// The entry of `key` in `entries`, or `fallback`.
template <class Map, class Value>
Value entryOf(const Map& entries, const std::string& key, const Value& fallback)
{
    const auto found = entries.find(key);
    return found == entries.end() ? fallback : found->second;
}

// Brings one plan's entry from its old key to its new one. The old key is erased first because
// both keys may be equal: going from "a" to "a" with a chosen value erases the entry and writes it
// again, while the reverse order would lose it.
template <class Map, class Value, class IsDefault>
void moveEntry(Map& entries, const std::string& oldKey, bool oldKeyStillUsed, const std::string& newKey,
               bool newKeyShared, const Value& value, IsDefault isDefault)
{
    if (!oldKey.empty() && !oldKeyStillUsed)
        entries.erase(oldKey);
    // Defaults are stored as the absence of an entry. A chosen value is written even under a
    // shared key, but a default value erases the entry only when no other plan shares the key.
    if (!isDefault(value))
        entries[newKey] = value;
    else if (!newKeyShared)
        entries.erase(newKey);
}

} // namespace

// Handles the calendar and the sounds one after the other; a refusal or failed save of the first
// does not keep the second from being tried.
void storePlanExtras(AppContext& app, const std::string& oldKey, bool oldKeyStillUsed, const std::string& newKey,
                     bool newKeyShared, const PlanExtras& chosen, const QString& planName, QWidget* owner)
{
    const std::filesystem::path folder = app.plans.planFolder();
    if (chosen.dayTypesOffered) {
        // Read again: the file may have changed while the dialog was open.
        if (std::optional<SchoolCalendar> calendar = schoolCalendarOrMessage(folder, owner)) {
            // Kept for the comparison after the move, so that a file whose entries come out the
            // same is not written.
            const SchoolCalendar before = *calendar;
            // Has to be copied before moveEntry, which may erase or overwrite this entry; the
            // audit line needs the old value.
            const std::set<std::u16string> oldTypes = entryOf(calendar->planDayTypes, oldKey, std::set<std::u16string> {});
            moveEntry(calendar->planDayTypes, oldKey, oldKeyStillUsed, newKey, newKeyShared, chosen.dayTypes,
                      [](const auto& types) { return types.empty(); });
            // The tests run in this order on purpose: compare, save, then audit. A plan whose key
            // changes from "a" to "b" with the same day types is saved but gets no audit line, and
            // a failed save gets none either.
            if (*calendar != before && saveSchoolCalendarOrMessage(app, *calendar, owner) && oldTypes != chosen.dayTypes)
                auditWindowEdit(app, QStringLiteral("修改计划日类型"),
                                planName + QStringLiteral("：")
                                    + QString::fromStdU16String(AuditLog::change(dayTypesText(oldTypes).toStdU16String(),
                                                                                 dayTypesText(chosen.dayTypes).toStdU16String())));
        }
    }
    if (chosen.soundOffered) {
        if (std::optional<PlanSounds> sounds = planSoundsOrMessage(folder, owner)) {
            // The same steps as for the day types: snapshot, old value, move, then compare, save
            // and audit.
            const PlanSounds before = *sounds;
            const PlanSound oldSound = entryOf(*sounds, oldKey, PlanSound {});
            moveEntry(*sounds, oldKey, oldKeyStillUsed, newKey, newKeyShared, chosen.sound,
                      [](const PlanSound& s) { return s.isDefault(); });
            if (*sounds != before && savePlanSoundsOrMessage(folder, *sounds, owner) && oldSound != chosen.sound)
                auditWindowEdit(app, QStringLiteral("修改计划声音"),
                                planName + QStringLiteral("：")
                                    + QString::fromStdU16String(AuditLog::change(planSoundText(oldSound).toStdU16String(),
                                                                                 planSoundText(chosen.sound).toStdU16String())));
        }
    }
}

// Removes the entries of all `keys` with at most one write to each file. It writes no audit line
// itself.
void dropPlanExtras(AppContext& app, const std::set<std::string>& keys, QWidget* owner)
{
    if (keys.empty())
        return;
    const std::filesystem::path folder = app.plans.planFolder();
    // Without a file there is nothing to drop, and nothing is created.
    const auto names = [&](const auto& entries) {
        return std::any_of(keys.begin(), keys.end(), [&](const std::string& key) { return entries.contains(key); });
    };
    // The message form returns nullopt for a refused file, so `names` looks only at entries that
    // were read. When none of the keys has an entry, the file is not written.
    if (std::optional<SchoolCalendar> calendar = schoolCalendarOrMessage(folder, owner); calendar && names(calendar->planDayTypes)) {
        for (const std::string& key : keys)
            calendar->planDayTypes.erase(key);
        // The result can be ignored: a failure has already been shown, and the sounds are handled
        // in either case.
        saveSchoolCalendarOrMessage(app, *calendar, owner);
    }
    if (std::optional<PlanSounds> sounds = planSoundsOrMessage(folder, owner); sounds && names(*sounds)) {
        for (const std::string& key : keys)
            sounds->erase(key);
        savePlanSoundsOrMessage(folder, *sounds, owner);
    }
}

namespace {

// Calls `visit` with the kind's list where it is a periodic one.
template <class Visit>
auto withPeriodicList(const PlanStore& plans, PlanKind kind, Visit visit)
{
    // `visit` must return the same type for each list, since the return type is deduced from all
    // the branches.
    switch (kind) {
    case PlanKind::everyday: return visit(recordsOf<EverydayPlan>(plans));
    case PlanKind::everyweek: return visit(recordsOf<EveryweekPlan>(plans));
    case PlanKind::everymonth: return visit(recordsOf<EverymonthPlan>(plans));
    case PlanKind::once:
    case PlanKind::holiday: break;
    }
    // The other kinds get an empty list, whose element type does not matter: an index finds no
    // record in it and a count gives 0.
    return visit(std::vector<EverydayPlan> {});
}

} // namespace

std::string planKeyAt(const PlanStore& plans, PlanKind kind, int index)
{
    return withPeriodicList(plans, kind, [&](const auto& list) {
        // The sign is tested before the cast, since -1 as a size_t would be a huge number. In a
        // list of 3, index 2 gives a key, while 3 and -1 give an empty string.
        return index >= 0 && std::size_t(index) < list.size() ? planKey(kind, list[std::size_t(index)]) : std::string();
    });
}

// A count above 1 means that several records share the one entry stored under the key, so it
// cannot be dropped on behalf of just one of them.
int planKeyCount(const PlanStore& plans, PlanKind kind, const std::string& key)
{
    return withPeriodicList(plans, kind, [&](const auto& list) {
        return int(std::count_if(list.begin(), list.end(), [&](const auto& plan) { return planKey(kind, plan) == key; }));
    });
}

QString dayTypesText(const std::set<std::u16string>& types)
{
    // An empty set means no restriction, so it is spelled out rather than shown as blank text.
    if (types.empty())
        return texts::allDayTypes();
    QStringList names;
    // The names come in the set's own order, by UTF-16 code units, not in the order in which the
    // calendar lists its types.
    for (const std::u16string& type : types)
        names << QString::fromStdU16String(type);
    return names.join(texts::reasonSeparator());
}

} // namespace sonavell
