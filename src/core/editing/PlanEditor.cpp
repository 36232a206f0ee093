#include "editing/PlanEditor.h"

#include "calendar/Calendar.h"
#include "editing/PlanInput.h"
#include "text/Text.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <type_traits>
#include <variant>

namespace sonavell {
namespace {

// A new plan's last firing lies a year back, so it never equals a coming occurrence.
constexpr std::uint32_t kNewPlanLastFiredSeconds = 31'536'000;
// A modified plan's last firing moves back a minute, so that a plan that fired in this
// minute may fire again in it when the edit makes it due now.
constexpr std::uint32_t kModifiedPlanLastFiredSeconds = 60;

// Periodic records carry the lastFiredAt and nextFireAt that add fills in; a OncePlan skips that
// step at compile time.
template <class Plan>
constexpr bool kIsPeriodic = !std::is_same_v<Plan, OncePlan>;

// An accepted entry with its texts cut and its numbers read and corrected.
struct CheckedEntry {
    std::u16string name;
    std::u16string contentPath;
    bool isFolder = false;
    bool limitByCount = false;
    std::int32_t limitValue = 0;
    bool randomOrder = false;
    SystemTime fireAt;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t dayOfMonth = 0;
    std::array<bool, 7> weekdays {};
    bool limitDateRange = false;
    DateRange dateRange;
    std::vector<NumberCorrection> corrections;
};

// The number `typed` reads as, brought into range by `correct`. It is noted as a correction
// unless the text, after its leading blanks and zeros, is the decimal of what is stored; an
// empty edit takes its default without a word.
template <class Correct>
std::int32_t readNumber(const std::u16string& typed, FormNumber number, Correct correct,
                        std::vector<NumberCorrection>& corrections)
{
    const std::int32_t stored = correct(readUnsignedNumber(typed));
    const std::size_t first = typed.find_first_not_of(u" \t");
    if (first == std::u16string::npos)
        return stored;
    std::u16string_view digits = std::u16string_view(typed).substr(first);
    while (digits.size() > 1 && digits.front() == u'0')
        digits.remove_prefix(1);
    const std::string decimal = std::to_string(stored);
    if (!std::ranges::equal(digits, decimal, [](char16_t a, char b) { return a == char16_t(b); }))
        corrections.push_back({ number, typed, stored });
    return stored;
}

EditRefusal refusal(FormField field, std::u16string_view message)
{
    return { field, std::u16string(message) };
}

SystemTime wholeMinute(SystemTime t)
{
    t.second = 0;
    t.milliseconds = 0;
    return t;
}

SystemTime wholeDay(SystemTime t)
{
    t.hour = 0;
    t.minute = 0;
    return wholeMinute(t);
}

// The checks of acceptance, in the order the user meets their messages, then the corrections
// of the numbers the plan's kind uses.
template <class Plan>
std::variant<CheckedEntry, EditRefusal> check(const PlanForm& form, const PathLookup& lookup)
{
    CheckedEntry entry;
    entry.name = cutText(form.name, kNameInputChars);
    if (entry.name.empty())
        return refusal(FormField::name, kNameEmptyMessage);

    if constexpr (std::is_same_v<Plan, EveryweekPlan>) {
        if (std::ranges::none_of(form.weekdays, std::identity {}))
            return refusal(FormField::weekdays, kNoWeekdayMessage);
        entry.weekdays = form.weekdays;
    }

    // The path that counts is the one of the checked choice, whatever a drop put elsewhere.
    entry.isFolder = form.folderChecked;
    entry.contentPath = cutText(entry.isFolder ? form.folderPath : form.filePath, kPathInputChars);
    const PathKind found = lookup(entry.contentPath);
    // A folder plan needs a folder; a file plan only needs something to be there.
    if (entry.isFolder ? found != PathKind::folder : found == PathKind::nothing)
        return refusal(FormField::content, kContentMissingMessage);

    entry.limitByCount = form.countChecked;
    // A single file has no order: it always plays as it is.
    entry.randomOrder = entry.isFolder && form.randomChecked;
    entry.fireAt = wholeMinute(form.fireAt);
    if constexpr (std::is_same_v<Plan, EverymonthPlan>)
        entry.dayOfMonth = readNumber(form.dayText, FormNumber::dayOfMonth, correctDayOfMonth, entry.corrections);
    if constexpr (kIsPeriodic<Plan>) {
        entry.hour = readNumber(form.hourText, FormNumber::hour, correctHour, entry.corrections);
        entry.minute = readNumber(form.minuteText, FormNumber::minute, correctMinute, entry.corrections);
    }
    entry.limitValue = readNumber(entry.limitByCount ? form.countText : form.secondsText,
                                  entry.limitByCount ? FormNumber::plays : FormNumber::seconds,
                                  [&](std::int32_t value) { return correctLimitValue(value, entry.limitByCount); },
                                  entry.corrections);
    entry.limitDateRange = form.limitDateRange;
    entry.dateRange = form.dateRange;
    return entry;
}

// Records keep their yes/no fields as numbers. formOf reads them back by testing for nonzero.
std::int32_t flag(bool value)
{
    return value ? 1 : 0;
}

// Every write of an entry into a record is here.
template <class Plan>
void writeEntry(Plan& record, const CheckedEntry& entry)
{
    setText(record.name, entry.name);
    setText(record.content.contentPath, entry.contentPath);
    record.content.isFolder = flag(entry.isFolder);
    record.content.limitByCount = flag(entry.limitByCount);
    record.content.limitValue = entry.limitValue;
    record.content.randomOrder = flag(entry.randomOrder);
    // The branches are chosen at compile time, so a record type needs just the members of its own
    // kind. A field added to one kind belongs inside that kind's branch.
    if constexpr (std::is_same_v<Plan, OncePlan>) {
        record.fireAt = entry.fireAt;
    } else {
        record.hour = entry.hour;
        record.minute = entry.minute;
        if constexpr (std::is_same_v<Plan, EveryweekPlan>) {
            for (std::size_t day = 0; day < entry.weekdays.size(); ++day)
                record.weekdays[day] = flag(entry.weekdays[day]);
        }
        if constexpr (std::is_same_v<Plan, EverymonthPlan>)
            record.dayOfMonth = entry.dayOfMonth;
        record.limitDateRange = flag(entry.limitDateRange);
        record.dateRange = entry.dateRange;
    }
}

// The record comes in by value and goes out with name and dates replaced, so its other fields
// survive. That is how modifyHoliday keeps the enabled state, while addHoliday starts from a
// default record.
std::variant<HolidayRange, EditRefusal> checkHoliday(const HolidayForm& form, HolidayRange record)
{
    const std::u16string name = cutText(form.name, kNameInputChars);
    if (name.empty())
        return refusal(FormField::name, kNameEmptyMessage);
    // A holiday is a run of whole days: the pickers' time of day is dropped.
    const DateRange range { wholeDay(form.start), wholeDay(form.end) };
    // With both ends at midnight a one-day holiday compares equal and is accepted, even when the
    // pickers said 18:00 for the start and 09:00 for the end.
    if (compareTimes(range.start, range.end) > 0)
        return refusal(FormField::dateRange, kEndBeforeStartMessage);
    setText(record.name, name);
    record.dateRange = range;
    return record;
}

template <class Record>
EditResult<Record> resultOf(std::variant<Record, EditRefusal>&& checked)
{
    if (auto* refused = std::get_if<EditRefusal>(&checked))
        return { std::nullopt, std::move(*refused) };
    // The refusal stays at its defaults here, so callers must ask accepted() before reading it.
    return { std::move(std::get<Record>(checked)), {} };
}

} // namespace

PathKind lookUpPath(std::u16string_view path)
{
    // A NUL would end the path early and name another file.
    if (path.empty() || path.find(u'\0') != std::u16string_view::npos)
        return PathKind::nothing;
    // With an error code the query reports failure instead of throwing, and a path that cannot be
    // examined counts as nothing.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(toPath(path), error);
    if (error || !std::filesystem::exists(status))
        return PathKind::nothing;
    // Whatever exists and is not a directory counts as a file.
    return std::filesystem::is_directory(status) ? PathKind::folder : PathKind::file;
}

PlanEditor::PlanEditor(PathLookup lookup)
    : m_lookup(std::move(lookup))
{
}

template <class Plan>
PlanForm PlanEditor::newForm(const SystemTime& now)
{
    PlanForm form;
    if constexpr (std::is_same_v<Plan, OncePlan>) {
        form.fireAt = now;
        form.fireAt.hour = 23;
        form.fireAt.minute = 50;
        form.fireAt = wholeMinute(form.fireAt);
    }
    if constexpr (std::is_same_v<Plan, EveryweekPlan>)
        form.weekdays = { false, true, true, true, true, true, false };
    // The time of day stays as it is; only the dates are ever compared.
    form.dateRange = { now, now };
    return form;
}

template <class Plan>
PlanForm PlanEditor::formOf(const Plan& record)
{
    PlanForm form;
    form.name = textOf(record.name);
    form.folderChecked = record.content.isFolder != 0;
    (form.folderChecked ? form.folderPath : form.filePath) = textOf(record.content.contentPath);
    // The edit of the other choice stays empty. A plan limited to 3 plays opens with "3" in
    // countText; if the user switches to seconds and types nothing, check reads 0 and stores 120.
    form.countChecked = record.content.limitByCount != 0;
    (form.countChecked ? form.countText : form.secondsText) = decimal(record.content.limitValue);
    form.randomChecked = record.content.randomOrder != 0;
    if constexpr (std::is_same_v<Plan, OncePlan>) {
        form.fireAt = record.fireAt;
    } else {
        // Shown as stored, even if out of range; the correction happens in check when the form is
        // accepted.
        form.hourText = decimal(record.hour);
        form.minuteText = decimal(record.minute);
        if constexpr (std::is_same_v<Plan, EverymonthPlan>)
            form.dayText = decimal(record.dayOfMonth);
        if constexpr (std::is_same_v<Plan, EveryweekPlan>) {
            for (std::size_t day = 0; day < form.weekdays.size(); ++day)
                form.weekdays[day] = record.weekdays[day] != 0;
        }
        form.limitDateRange = record.limitDateRange != 0;
        form.dateRange = record.dateRange;
    }
    return form;
}

HolidayForm PlanEditor::newHolidayForm(const SystemTime& now)
{
    return { {}, now, now };
}

HolidayForm PlanEditor::holidayFormOf(const HolidayRange& record)
{
    return { textOf(record.name), record.dateRange.start, record.dateRange.end };
}

template <class Plan>
EditResult<Plan> PlanEditor::add(const PlanForm& form, const SystemTime& now) const
{
    auto checked = check<Plan>(form, m_lookup);
    if (auto* refused = std::get_if<EditRefusal>(&checked))
        return { std::nullopt, std::move(*refused) };

    Plan record {};
    writeEntry(record, std::get<CheckedEntry>(checked));
    record.disabled = 0;
    if constexpr (kIsPeriodic<Plan>) {
        record.lastFiredAt = subtractSeconds(now, kNewPlanLastFiredSeconds);
        record.nextFireAt = SystemTime {};
    }
    return { std::move(record), {}, std::move(std::get<CheckedEntry>(checked).corrections) };
}

template <class Plan>
EditResult<Plan> PlanEditor::modify(const PlanForm& form, const Plan& opened, const Plan& current) const
{
    static_assert(kIsPeriodic<Plan>, "a one-time plan is never modified");
    auto checked = check<Plan>(form, m_lookup);
    if (auto* refused = std::get_if<EditRefusal>(&checked))
        return { std::nullopt, std::move(*refused) };

    // The enabled state is the page's business, and the next occurrence the scheduler's.
    Plan record = current;
    writeEntry(record, std::get<CheckedEntry>(checked));
    // From the value read at opening: a firing while the dialog was open does not count.
    record.lastFiredAt = subtractSeconds(opened.lastFiredAt, kModifiedPlanLastFiredSeconds);
    return { std::move(record), {}, std::move(std::get<CheckedEntry>(checked).corrections) };
}

EditResult<HolidayRange> PlanEditor::addHoliday(const HolidayForm& form) const
{
    return resultOf(checkHoliday(form, HolidayRange {}));
}

EditResult<HolidayRange> PlanEditor::modifyHoliday(const HolidayForm& form, const HolidayRange& current) const
{
    return resultOf(checkHoliday(form, current));
}

PlacedDrop PlanEditor::placeDrop(std::u16string_view droppedPath) const
{
    PlacedDrop drop { DropTarget::refused, cutText(droppedPath, kPathInputChars) };
    // The folder test comes first, so a folder named "a.mp3" goes to the folder edit. The
    // extension test looks at the name alone; whether the file exists is checked when the form is
    // accepted.
    if (m_lookup(drop.path) == PathKind::folder)
        drop.target = DropTarget::folderEdit;
    else if (hasMp3Extension(drop.path))
        drop.target = DropTarget::fileEdit;
    return drop;
}

EditResult<DateRange> pickDateRange(const SystemTime& first, const SystemTime& last)
{
    // Cleared before comparing, so picking the same day twice gives a valid one-day range whatever
    // the times were.
    const DateRange range { wholeDay(first), wholeDay(last) };
    if (compareTimes(range.end, range.start) < 0)
        return { std::nullopt, refusal(FormField::dateRange, kEndBeforeStartMessage) };
    return { range, {} };
}

// The templates are defined in this source file, so other sources can link only to the types
// instantiated here. A new plan type needs its own line for each template it uses.
template PlanForm PlanEditor::newForm<OncePlan>(const SystemTime&);
template PlanForm PlanEditor::newForm<EverydayPlan>(const SystemTime&);
template PlanForm PlanEditor::newForm<EveryweekPlan>(const SystemTime&);
template PlanForm PlanEditor::newForm<EverymonthPlan>(const SystemTime&);
template PlanForm PlanEditor::formOf(const OncePlan&);
template PlanForm PlanEditor::formOf(const EverydayPlan&);
template PlanForm PlanEditor::formOf(const EveryweekPlan&);
template PlanForm PlanEditor::formOf(const EverymonthPlan&);
template EditResult<OncePlan> PlanEditor::add(const PlanForm&, const SystemTime&) const;
template EditResult<EverydayPlan> PlanEditor::add(const PlanForm&, const SystemTime&) const;
template EditResult<EveryweekPlan> PlanEditor::add(const PlanForm&, const SystemTime&) const;
template EditResult<EverymonthPlan> PlanEditor::add(const PlanForm&, const SystemTime&) const;
// OncePlan is absent because the static_assert in modify would stop the build.
template EditResult<EverydayPlan> PlanEditor::modify(const PlanForm&, const EverydayPlan&, const EverydayPlan&) const;
template EditResult<EveryweekPlan> PlanEditor::modify(const PlanForm&, const EveryweekPlan&, const EveryweekPlan&) const;
template EditResult<EverymonthPlan> PlanEditor::modify(const PlanForm&, const EverymonthPlan&, const EverymonthPlan&) const;

} // namespace sonavell
