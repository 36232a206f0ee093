#include "ical/HolidayImport.h"

#include "ical/TranslatableText.h"
#include "ical/CalendarWriter.h"

#include "calendar/Calendar.h"
#include "plans/Folders.h"
#include "text/Text.h"

#include <libical/ical.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <strings.h>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace sonavell::ical {
namespace {

// The usual reasons in the program's own words, so that they read in its language whatever
// locales the machine has; others as the C library gives them.
const char* systemReason(int error)
{
    switch (error) {
    case ENOENT: return QT_TRANSLATE_NOOP("sonavell::ical", "文件不存在");
    case EACCES:
    case EPERM: return QT_TRANSLATE_NOOP("sonavell::ical", "没有读取这个文件的权限");
    case EISDIR: return QT_TRANSLATE_NOOP("sonavell::ical", "这是一个文件夹，不是文件");
    case ENOTDIR: return QT_TRANSLATE_NOOP("sonavell::ical", "路径中有一部分不是文件夹");
    default: return std::strerror(error);
    }
}

// libical's default turns a malformed value into an abort; a bad file must only be refused.
void makeLibicalErrorsNonFatal()
{
    static const bool done = [] {
        icalerror_set_errors_are_fatal(0);
        return true;
    }();
    (void)done;
}

struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentFree>;

struct DayRange {
    Day first;
    Day last;
};

// How long each instance of an event lasts: whole days for all-day events, seconds for
// timed ones.
struct Length {
    int days = 1;
    std::int64_t seconds = 0;
};

struct Instance {
    icaltimetype start;
    std::optional<Length> ownLength; // an RDATE period brings its own
};

Day dayOfTime(const icaltimetype& t)
{
    return {t.year, t.month, t.day};
}

std::u16string textOfTime(const icaltimetype& t)
{
    return fromUtf8(icaltime_as_ical_string(t));
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size()
        && std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return std::toupper((unsigned char)a) == std::toupper((unsigned char)b); });
}

bool containsIgnoringCase(std::string_view text, std::string_view word)
{
    return std::search(text.begin(), text.end(), word.begin(), word.end(),
                       [](char a, char b) { return std::toupper((unsigned char)a) == std::toupper((unsigned char)b); })
        != text.end();
}

bool looksLikeICalendar(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos)
        return false;
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    const std::size_t begin = text.find_first_not_of(" \t\r\n");
    return begin != std::string_view::npos && startsWithIgnoringCase(text.substr(begin), "BEGIN:VCALENDAR");
}

// The time with the zone its TZID names: a VTIMEZONE of the file, else the system's zone of
// that name. A zone that neither knows leaves the time floating, read as local time.
icaltimetype withZone(icaltimetype t, icalproperty* property, icalcomponent* calendar)
{
    if (t.is_date || t.zone)
        return t;
    icalparameter* parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    const char* tzid = parameter ? icalparameter_get_tzid(parameter) : nullptr;
    if (!tzid || !*tzid)
        return t;
    const icaltimezone* zone = icalcomponent_get_timezone(calendar, tzid);
    if (!zone)
        zone = icaltimezone_get_builtin_timezone(tzid);
    if (!zone)
        zone = icaltimezone_get_builtin_timezone_from_tzid(tzid);
    t.zone = zone;
    return t;
}

// Seconds since the epoch; floating times count as if they were UTC, which keeps their
// differences those of the wall clock.
std::int64_t secondsOf(const icaltimetype& t)
{
    return std::int64_t(icaltime_as_timet_with_zone(t, t.zone ? t.zone : icaltimezone_get_utc_timezone()));
}

icaltimetype dateOnly(icaltimetype t)
{
    t.is_date = 1;
    t.hour = t.minute = t.second = 0;
    t.zone = nullptr;
    return t;
}

int daysBetween(const icaltimetype& from, const icaltimetype& to)
{
    return int((secondsOf(dateOnly(to)) - secondsOf(dateOnly(from))) / 86'400);
}

Day localDayOf(std::int64_t seconds)
{
    const std::time_t t = std::time_t(seconds);
    std::tm local {};
    if (!localtime_r(&t, &local))
        return {};
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// The days an instance touches. Timed events with a zone count in the local time of this
// machine; floating ones are local time already. The end is exclusive.
DayRange coveredDays(const icaltimetype& start, const Length& length)
{
    if (start.is_date) {
        const Day first = dayOfTime(start);
        if (!isRealDay(first))
            return {first, first};
        return {first, addDays(first, std::max(length.days, 1) - 1)};
    }
    const std::int64_t lastSecond = std::max<std::int64_t>(length.seconds - 1, 0);
    if (start.zone) {
        const std::int64_t begin = secondsOf(start);
        return {localDayOf(begin), localDayOf(begin + lastSecond)};
    }
    icaltimetype end = start;
    icaltime_adjust(&end, int(lastSecond / 86'400), 0, 0, int(lastSecond % 86'400));
    return {dayOfTime(start), dayOfTime(end)};
}

// DTEND or DURATION; an all-day event without either is one day, a timed one an instant.
Length lengthOf(icalcomponent* event, const icaltimetype& start, icalcomponent* calendar)
{
    Length length;
    std::optional<std::int64_t> seconds;
    if (icalproperty* dtend = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
        const icaltimetype end = withZone(icalproperty_get_dtend(dtend), dtend, calendar);
        if (!icaltime_is_null_time(end)) {
            if (start.is_date) {
                const bool endsInsideADay = !end.is_date && (end.hour || end.minute || end.second);
                length.days = std::max(daysBetween(start, end) + (endsInsideADay ? 1 : 0), 1);
                return length;
            }
            seconds = secondsOf(end) - secondsOf(start);
        }
    }
    if (!seconds) {
        if (icalproperty* duration = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY))
            seconds = icaldurationtype_as_int(icalproperty_get_duration(duration));
    }
    if (seconds) {
        length.seconds = std::max<std::int64_t>(*seconds, 0);
        length.days = int(std::max<std::int64_t>((length.seconds + 86'399) / 86'400, 1));
    }
    return length;
}

// An instance's identity: its day for all-day instances, its moment for zoned ones, its
// wall-clock time for floating ones.
using InstanceKey = std::pair<int, std::int64_t>;

std::int64_t dayNumberOf(const icaltimetype& t)
{
    return secondsOf(dateOnly(t)) / 86'400;
}

InstanceKey keyOf(const icaltimetype& t)
{
    if (t.is_date)
        return {0, dayNumberOf(t)};
    return {t.zone ? 1 : 2, secondsOf(t)};
}

// The SUMMARY as a one-line name that fits the record, without blanks at either end: the
// parser drops those of the value itself, and the same holds for blanks that a line break
// or the cut leaves there, so that a name reads back as it was written.
std::u16string nameOf(icalcomponent* event)
{
    const char* summary = icalcomponent_get_summary(event);
    std::u16string name = fromUtf8(summary ? summary : "");
    for (std::size_t k = 0; k < name.size(); ++k) {
        char16_t& c = name[k];
        if (c < 0x20 || c == 0x7F) {
            c = u' ';
        } else if (c >= 0xD800 && c <= 0xDBFF && k + 1 < name.size() && name[k + 1] >= 0xDC00 && name[k + 1] <= 0xDFFF) {
            ++k;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD; // encoded alone in the file: no character, and not writable back
        }
    }
    name = withoutEdgeBlanks(cutToRecordName(withoutEdgeBlanks(name)));
    return name.empty() ? u"未命名节假日" : name;
}

std::string uidOf(icalcomponent* event)
{
    const char* uid = icalcomponent_get_uid(event);
    return uid ? uid : "";
}

// X-SONAVELL-DISABLED:TRUE, which our export writes on a disabled range.
bool isMarkedDisabled(icalcomponent* event)
{
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_X_PROPERTY)) {
        const char* name = icalproperty_get_x_name(p);
        const char* value = icalproperty_get_x(p);
        if (name && value && strcasecmp(name, kDisabledProperty) == 0 && strcasecmp(value, "TRUE") == 0)
            return true;
    }
    return false;
}

// libical drops a property whose value it cannot parse and leaves an X-LIC-ERROR in its
// place ("... in RRULE property. Removing entire property: FREQ=SOMETIMES"). Without a
// repeat rule or an end the event would silently shrink to its first day, so such an event
// is refused: the problem, and the value that could not be read.
std::optional<std::pair<ImportProblem, std::u16string>> unreadableDateProperty(icalcomponent* event)
{
    static const std::pair<const char*, ImportProblem> kProperties[] = {
        {" in RRULE property", ImportProblem::badRepeatRule},
        {" in RDATE property", ImportProblem::badRepeatRule},
        {" in EXDATE property", ImportProblem::badRepeatRule},
        {" in DTEND property", ImportProblem::dateOutOfRange},
        {" in DURATION property", ImportProblem::dateOutOfRange},
        {" in RECURRENCE-ID property", ImportProblem::dateOutOfRange},
    };
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_XLICERROR_PROPERTY)) {
        const char* message = icalproperty_get_xlicerror(p);
        if (!message)
            continue;
        const std::string_view text(message);
        for (const auto& [where, problem] : kProperties) {
            if (!containsIgnoringCase(text, where))
                continue;
            const std::string_view mark = ": ";
            const std::size_t value = text.rfind(mark);
            return std::make_pair(problem, value == std::string_view::npos ? std::u16string()
                                                                           : fromUtf8(text.substr(value + mark.size())));
        }
    }
    return std::nullopt;
}

struct Expansion {
    std::vector<Instance> instances;
    ImportProblem problem = ImportProblem::none;
};

// DTSTART, the instances of every RRULE up to the span's end, and the RDATEs. Every step of
// a rule uses one of `stepsLeft`.
Expansion instancesOf(icalcomponent* event, const icaltimetype& start, icalcomponent* calendar, const ImportSpan& span,
                      int& stepsLeft)
{
    Expansion expansion;
    expansion.instances.push_back({start, std::nullopt});
    // One day more: a local day can lie a day after the date in the event's zone.
    const Day stopAfter = addDays(span.last, 1);
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
        icalrecur_iterator* iterator = icalrecur_iterator_new(icalproperty_get_rrule(p), start);
        if (!iterator) {
            expansion.problem = ImportProblem::badRepeatRule;
            return expansion;
        }
        bool ended = false;
        for (; stepsLeft > 0; --stepsLeft) {
            icaltimetype next = icalrecur_iterator_next(iterator);
            if (icaltime_is_null_time(next) || dayOfTime(next) > stopAfter) {
                ended = true;
                break;
            }
            next.zone = start.zone;
            next.is_date = start.is_date;
            expansion.instances.push_back({next, std::nullopt});
        }
        icalrecur_iterator_free(iterator);
        if (!ended) {
            expansion.problem = ImportProblem::tooManyRepeats;
            return expansion;
        }
    }
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
        if (!icaltime_is_null_time(rdate.time)) {
            expansion.instances.push_back({withZone(rdate.time, p, calendar), std::nullopt});
            continue;
        }
        const icaltimetype periodStart = withZone(rdate.period.start, p, calendar);
        if (icaltime_is_null_time(periodStart))
            continue;
        Length length;
        if (!icaltime_is_null_time(rdate.period.end))
            length.seconds = std::max<std::int64_t>(secondsOf(withZone(rdate.period.end, p, calendar)) - secondsOf(periodStart), 0);
        else
            length.seconds = std::max(icaldurationtype_as_int(rdate.period.duration), 0);
        expansion.instances.push_back({periodStart, length});
    }
    return expansion;
}

// Drops the excluded instances and those named twice (by two rules, or a rule and an
// RDATE). An excluded day (EXDATE;VALUE=DATE) drops every instance on that day; an excluded
// time drops the instance at that time, and for all-day instances the one on its day.
void removeExcluded(std::vector<Instance>& instances, const std::vector<icaltimetype>& excluded)
{
    std::set<std::int64_t> excludedDays;
    std::set<std::int64_t> daysOfAnyExclusion;
    std::set<InstanceKey> excludedTimes;
    for (const icaltimetype& t : excluded) {
        daysOfAnyExclusion.insert(dayNumberOf(t));
        if (t.is_date)
            excludedDays.insert(dayNumberOf(t));
        else
            excludedTimes.insert(keyOf(t));
    }
    std::set<InstanceKey> seen;
    std::erase_if(instances, [&](const Instance& instance) {
        const icaltimetype& t = instance.start;
        const bool isExcluded = t.is_date ? daysOfAnyExclusion.contains(dayNumberOf(t))
                                          : excludedDays.contains(dayNumberOf(t)) || excludedTimes.contains(keyOf(t));
        return isExcluded || !seen.insert(keyOf(t)).second;
    });
}

std::vector<DayRange> merged(std::vector<DayRange> days)
{
    std::sort(days.begin(), days.end(), [](const DayRange& a, const DayRange& b) {
        return a.first != b.first ? a.first < b.first : a.last < b.last;
    });
    std::vector<DayRange> out;
    for (const DayRange& d : days) {
        if (!out.empty() && d.first <= addDays(out.back().last, 1))
            out.back().last = std::max(out.back().last, d.last);
        else
            out.push_back(d);
    }
    return out;
}

struct EventRef {
    icalcomponent* event;
    icalcomponent* calendar;
};

struct EventDays {
    std::vector<DayRange> days;
    ImportError error; // its subject is filled in by the caller
};

// The days an event covers: all of them for an event that does not recur, those that meet
// the span for one that does.
EventDays daysOfEvent(const EventRef& ref, const std::map<std::string, std::vector<icaltimetype>>& replaced,
                      const ImportSpan& span, int& repeatStepsLeft)
{
    icalcomponent* event = ref.event;
    icalcomponent* calendar = ref.calendar;
    EventDays result;
    auto fail = [&](ImportProblem problem, std::u16string detail = {}) {
        result.days.clear();
        result.error = {problem, {}, std::move(detail)};
        return result;
    };
    icalproperty* dtstart = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    const icaltimetype start = dtstart ? withZone(icalproperty_get_dtstart(dtstart), dtstart, calendar)
                                       : icaltime_null_time();
    if (icaltime_is_null_time(start))
        return fail(ImportProblem::eventWithoutDate);
    if (!isRealDay(dayOfTime(start)))
        return fail(ImportProblem::dateOutOfRange, textOfTime(start));
    if (const auto unreadable = unreadableDateProperty(event))
        return fail(unreadable->first, unreadable->second);
    if (icalproperty* dtend = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
        const icaltimetype end = icalproperty_get_dtend(dtend);
        if (!icaltime_is_null_time(end) && !isRealDay(dayOfTime(end)))
            return fail(ImportProblem::dateOutOfRange, textOfTime(end));
    }

    const bool isReplacement = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY) != nullptr;
    const bool recurs = isReplacement || icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY)
        || icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY);
    Expansion expansion = instancesOf(event, start, calendar, span, repeatStepsLeft);
    if (expansion.problem != ImportProblem::none)
        return fail(expansion.problem);

    std::vector<icaltimetype> excluded;
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY))
        excluded.push_back(withZone(icalproperty_get_exdate(p), p, calendar));
    const std::string uid = uidOf(event);
    if (!isReplacement && !uid.empty()) {
        if (const auto it = replaced.find(uid); it != replaced.end())
            excluded.insert(excluded.end(), it->second.begin(), it->second.end());
    }
    removeExcluded(expansion.instances, excluded);

    const Length length = lengthOf(event, start, calendar);
    for (const Instance& instance : expansion.instances) {
        if (!isRealDay(dayOfTime(instance.start)))
            return fail(ImportProblem::dateOutOfRange, textOfTime(instance.start));
        const DayRange covered = coveredDays(instance.start, instance.ownLength.value_or(length));
        if (recurs && (covered.last < span.first || covered.first > span.last))
            continue;
        for (const Day& d : {covered.first, covered.last}) {
            if (!isStorableDay(d))
                return fail(ImportProblem::dateOutOfRange, isRealDay(d) ? formatDay(d) : textOfTime(instance.start));
        }
        result.days.push_back(covered);
    }
    return result;
}

} // namespace

ImportSpan defaultSpan(int year)
{
    return {{year, 1, 1}, {year + 1, 12, 31}};
}

std::u16string messageOf(const ImportError& error, const TextTranslator& translate)
{
    auto text = [&](const char* chinese) { return fromUtf8(translate ? translate(chinese) : std::string(chinese)); };
    // One pass, so that a "%2" inside an event's name stays as it is.
    auto fill = [&](const char* chinese) {
        const std::u16string pattern = text(chinese);
        const std::u16string detail = error.problem == ImportProblem::unreadable && translate
            ? fromUtf8(translate(toUtf8(error.detail).c_str())) : error.detail;
        std::u16string filled;
        for (std::size_t k = 0; k < pattern.size(); ++k) {
            if (pattern[k] == u'%' && k + 1 < pattern.size() && (pattern[k + 1] == u'1' || pattern[k + 1] == u'2')) {
                filled += pattern[++k] == u'1' ? error.subject : detail;
                continue;
            }
            filled += pattern[k];
        }
        return filled;
    };
    switch (error.problem) {
    case ImportProblem::none: return {};
    case ImportProblem::unreadable: return fill(QT_TRANSLATE_NOOP("sonavell::ical", "无法读取日历文件：\n%1\n\n%2"));
    case ImportProblem::tooLarge:
        return fill(QT_TRANSLATE_NOOP("sonavell::ical", "日历文件太大（超过 4 MiB），没有导入任何节假日：\n%1"));
    case ImportProblem::notICalendar:
        return text(QT_TRANSLATE_NOOP("sonavell::ical", "这不是 iCalendar 日历文件（.ics），没有导入任何节假日。"));
    case ImportProblem::incomplete:
        return text(QT_TRANSLATE_NOOP("sonavell::ical",
                                      "日历文件不完整（缺少结尾的 END:VCALENDAR），可能没有下载或复制完，没有导入任何节假日。"));
    case ImportProblem::noEvents: return text(QT_TRANSLATE_NOOP("sonavell::ical", "日历文件中没有任何事件，没有导入任何节假日。"));
    case ImportProblem::eventWithoutDate:
        return fill(QT_TRANSLATE_NOOP("sonavell::ical", "事件“%1”没有开始日期（DTSTART），没有导入任何节假日。"));
    case ImportProblem::dateOutOfRange:
        return fill(QT_TRANSLATE_NOOP("sonavell::ical",
                                      "事件“%1”的日期 %2 无效，或超出了可以保存的范围（1601-01-01 至 9999-12-31），没有导入任何节假日。"));
    case ImportProblem::badRepeatRule:
        return fill(QT_TRANSLATE_NOOP("sonavell::ical", "事件“%1”的重复规则无法识别，没有导入任何节假日。"));
    case ImportProblem::tooManyRepeats:
        return fill(QT_TRANSLATE_NOOP("sonavell::ical", "重复事件产生的日期太多（超过 30 万个，到事件“%1”为止），没有导入任何节假日。"));
    case ImportProblem::nothingToImport:
        return fill(QT_TRANSLATE_NOOP("sonavell::ical",
                                      "日历文件中没有可导入的节假日：已取消的事件不导入，重复的事件只导入 %2 之间的日期。"));
    }
    return {};
}

CalendarFileText readCalendarFile(const std::filesystem::path& file)
{
    CalendarFileText result;
    int error = 0;
    std::optional<std::string> bytes = readFileStart(file, kMaxCalendarFileBytes + 1, error);
    if (!bytes) {
        result.error = {ImportProblem::unreadable, fromPath(file), fromUtf8(systemReason(error))};
        return result;
    }
    if (bytes->size() > kMaxCalendarFileBytes) {
        result.error = {ImportProblem::tooLarge, fromPath(file), {}};
        return result;
    }
    result.bytes = std::move(*bytes);
    return result;
}

HolidayImport importHolidays(std::string_view calendarText, const ImportSpan& span)
{
    makeLibicalErrorsNonFatal();
    HolidayImport result;
    auto fail = [&](ImportProblem problem, std::u16string subject = {}, std::u16string detail = {}) {
        result.holidays.clear();
        result.error = {problem, std::move(subject), std::move(detail)};
        return result;
    };

    if (!looksLikeICalendar(calendarText))
        return fail(ImportProblem::notICalendar);
    if (!containsIgnoringCase(calendarText, "END:VCALENDAR"))
        return fail(ImportProblem::incomplete);
    const std::string text(calendarText); // the parser reads up to a terminating zero
    const ComponentPtr root(icalparser_parse_string(text.c_str()));
    if (!root)
        return fail(ImportProblem::notICalendar);

    std::vector<icalcomponent*> calendars;
    if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
        calendars.push_back(root.get());
    } else {
        for (icalcomponent* c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT); c;
             c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT))
            calendars.push_back(c);
    }
    if (calendars.empty())
        return fail(ImportProblem::notICalendar);

    std::vector<EventRef> events;
    for (icalcomponent* calendar : calendars) {
        for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
             e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT))
            events.push_back({e, calendar});
    }
    if (events.empty())
        return fail(ImportProblem::noEvents);

    // Instances that another VEVENT of the same UID replaces (or cancels) are not taken from
    // the recurring event itself.
    std::map<std::string, std::vector<icaltimetype>> replaced;
    for (const EventRef& ref : events) {
        if (icalproperty* p = icalcomponent_get_first_property(ref.event, ICAL_RECURRENCEID_PROPERTY))
            replaced[uidOf(ref.event)].push_back(withZone(icalproperty_get_recurrenceid(p), p, ref.calendar));
    }

    // The days of one event, and of the instances that replace some of its own, become
    // ranges together, so that adjacent and overlapping days are one range.
    struct Group {
        std::u16string name;
        bool disabled = false;
        std::vector<DayRange> days;
    };
    std::vector<Group> groups;
    std::map<std::tuple<std::string, std::u16string, bool>, std::size_t> groupOfKey;
    int repeatStepsLeft = kMaxRepeatSteps;

    for (std::size_t index = 0; index < events.size(); ++index) {
        icalcomponent* event = events[index].event;
        // A range that our export marks disabled comes back disabled; any other cancelled
        // event is no holiday.
        const bool disabled = isMarkedDisabled(event);
        if (!disabled && icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED)
            continue;
        const std::u16string name = nameOf(event);
        EventDays days = daysOfEvent(events[index], replaced, span, repeatStepsLeft);
        if (days.error)
            return fail(days.error.problem, name, days.error.detail);
        if (days.days.empty())
            continue;

        const std::string uid = uidOf(event);
        const auto key = std::make_tuple(uid.empty() ? "#" + std::to_string(index) : uid, name, disabled);
        auto [it, added] = groupOfKey.try_emplace(key, groups.size());
        if (added)
            groups.push_back({name, disabled, {}});
        Group& group = groups[it->second];
        group.days.insert(group.days.end(), days.days.begin(), days.days.end());
    }

    std::set<Holiday, decltype(&beforeByNameDaysAndState)> taken(&beforeByNameDaysAndState);
    for (const Group& group : groups) {
        for (const DayRange& range : merged(group.days)) {
            Holiday holiday {group.name, range.first, range.last, group.disabled};
            if (taken.insert(holiday).second)
                result.holidays.push_back(std::move(holiday));
        }
    }
    std::stable_sort(result.holidays.begin(), result.holidays.end(), inDateOrder);
    if (result.holidays.empty())
        return fail(ImportProblem::nothingToImport, {}, formatDay(span.first) + u" 至 " + formatDay(span.last));
    return result;
}

} // namespace sonavell::ical
