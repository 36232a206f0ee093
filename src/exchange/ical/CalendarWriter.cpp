/*
 * Turns calendar events into iCalendar text with libical and puts that text on disk. The text is
 * made of a head, the events and an end, which can be produced separately and joined; calendarText
 * does so in one go. Event positions count through the whole calendar, not through one batch,
 * because identifiers are derived from them. Properties belong to the component they are added to,
 * and components are freed through ComponentPtr.
 */
#include "ical/CalendarWriter.h"

#include "calendar/Calendar.h"
#include "ical/Holiday.h"
#include "plans/Folders.h"
#include "text/Text.h"

#include <libical/ical.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <span>
#include <string_view>

#include <unistd.h>

namespace sonavell::ical {
namespace {

// Frees a component together with the properties that were added to it.
struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentFree>;

// icaltime_null_date sets is_date, which is what makes timeProperty write a plain date.
icaltimetype dateOf(const SystemTime& t)
{
    icaltimetype d = icaltime_null_date();
    d.year = t.year;
    d.month = t.month;
    d.day = t.day;
    return d;
}

// From text, since libical's own constructors refuse years after 3000, which the records
// and their date pickers hold.
icalproperty* timeProperty(const char* name, const icaltimetype& t)
{
    // Gives libical a whole line to parse, such as "DTSTART;VALUE=DATE:20240229" or
    // "DTSTART:20240229T130500".
    char text[64];
    if (t.is_date)
        std::snprintf(text, sizeof text, "%s;VALUE=DATE:%04d%02d%02d", name, t.year, t.month, t.day);
    else
        std::snprintf(text, sizeof text, "%s:%04d%02d%02dT%02d%02d%02d", name, t.year, t.month, t.day, t.hour,
                      t.minute, t.second);
    return icalproperty_new_from_string(text);
}

// Carries no time zone, so 13:05 means 13:05 on the local clock wherever the calendar is read.
icaltimetype floatingTimeOf(const SystemTime& t)
{
    icaltimetype d = icaltime_null_time();
    d.year = t.year;
    d.month = t.month;
    d.day = t.day;
    d.hour = t.hour;
    d.minute = t.minute;
    d.second = t.second;
    return d;
}

// Reads `local` in the time zone of the process. std::tm counts years from 1900 and months from 0,
// so March 2024 is 124 and 2; tm_isdst of -1 leaves it to mktime to find out whether summer time
// applies.
icaltimetype utcOfLocal(const SystemTime& local)
{
    std::tm tm {};
    tm.tm_year = local.year - 1900;
    tm.tm_mon = local.month - 1;
    tm.tm_mday = local.day;
    tm.tm_hour = local.hour;
    tm.tm_min = local.minute;
    tm.tm_sec = local.second;
    tm.tm_isdst = -1;
    return icaltime_from_timet_with_zone(std::mktime(&tm), 0, icaltimezone_get_utc_timezone());
}

// Depends only on the event's position, summary, times and all-day flag, so exporting the same
// list again gives the same identifiers. The position keeps two otherwise equal events apart, but
// it also means that an event that moves in the list gets a new identifier.
std::string derivedUid(const CalendarEvent& event, std::size_t position)
{
    std::u16string key = decimal(std::int64_t(position)) + u"|" + event.summary + u"|" + formatTimestamp(event.start)
        + u"|" + formatTimestamp(event.end) + (event.allDay ? u"|day" : u"|time");
    const std::string bytes = toUtf8(key);
    const Md5Digest digest = md5Of(std::as_bytes(std::span(bytes.data(), bytes.size())));
    static const char* hex = "0123456789abcdef";
    std::string uid;
    // Each byte gives two digits, high half first: 0xAF becomes "af", and the 16 bytes of the
    // digest become 32 characters.
    for (std::uint8_t b : digest) {
        uid += hex[b >> 4];
        uid += hex[b & 0xF];
    }
    return uid + "@sonavell";
}

// The caller must add the result to a component, which then owns it.
icalproperty* xProperty(const char* name, const std::string& value)
{
    icalproperty* property = icalproperty_new_x(value.c_str());
    icalproperty_set_x_name(property, name);
    return property;
}

// The two marks are independent, so an event may carry both, one or neither. Any mark other than
// none and working is written as a rest day.
void addMarks(icalcomponent* event, const CalendarEvent& e)
{
    if (e.mark != DayMark::none)
        icalcomponent_add_property(
            event, xProperty(kSpecialDayProperty, e.mark == DayMark::working ? kWorkingDayValue : kRestDayValue));
    if (e.ringsAsWeekday)
        icalcomponent_add_property(event, xProperty(kRingsAsProperty, weekdayCode(*e.ringsAsWeekday)));
}

// The caller owns the returned component. `position` matters only for an event without an
// identifier of its own.
icalcomponent* eventComponent(const CalendarEvent& e, std::size_t position, const icaltimetype& stamp)
{
    icalcomponent* event = icalcomponent_new_vevent();
    const std::string uid = e.uid.empty() ? derivedUid(e, position) : e.uid;
    icalcomponent_add_property(event, icalproperty_new_uid(uid.c_str()));
    icalcomponent_add_property(event, icalproperty_new_dtstamp(stamp));
    if (e.allDay) {
        // DTEND of an all-day event is the day after its last day. After 9999-12-31 no
        // date can be written, so such an event gives its length instead.
        const icaltimetype start = dateOf(e.start);
        icaltimetype end = dateOf(e.end);
        // Carries over month and year ends: 2024-02-29 becomes 2024-03-01.
        icaltime_adjust(&end, 1, 0, 0, 0);
        icalcomponent_add_property(event, timeProperty("DTSTART", start));
        if (end.year <= 9999) {
            icalcomponent_add_property(event, timeProperty("DTEND", end));
        } else {
            icaldurationtype length = icaldurationtype_null_duration();
            const std::uint64_t ticksPerDay = kTicksPerSecond * kSecondsPerDay;
            const std::uint64_t first = ticksOrZero(startOfDay(dayOf(e.start)));
            const std::uint64_t last = ticksOrZero(startOfDay(dayOf(e.end)));
            // Both ends count, hence the + 1: 9999-12-30 to 9999-12-31 is 2 days. An end before
            // the start would wrap around in the unsigned subtraction, so it counts as 1 day.
            length.days = unsigned(last >= first ? (last - first) / ticksPerDay + 1 : 1);
            icalcomponent_add_property(event, icalproperty_new_duration(length));
        }
        // Keeps the all-day event from marking its days as busy in calendar programs.
        icalcomponent_add_property(event, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
    } else {
        // A timed event's end is written as it stands, without the extra day of the all-day case.
        icalcomponent_add_property(event, timeProperty("DTSTART", floatingTimeOf(e.start)));
        icalcomponent_add_property(event, timeProperty("DTEND", floatingTimeOf(e.end)));
    }
    icalcomponent_add_property(event, icalproperty_new_summary(toUtf8(e.summary).c_str()));
    if (!e.description.empty())
        icalcomponent_add_property(event, icalproperty_new_description(toUtf8(e.description).c_str()));
    // Written twice: as the standard cancelled status, and as a property of the program's own.
    if (e.disabled) {
        icalcomponent_add_property(event, icalproperty_new_status(ICAL_STATUS_CANCELLED));
        icalproperty* mark = icalproperty_new_x("TRUE");
        icalproperty_set_x_name(mark, kDisabledProperty);
        icalcomponent_add_property(event, mark);
    }
    addMarks(event, e);
    return event;
}

std::string textOf(icalcomponent* component)
{
    // The _r form hands over a buffer that the caller must free; a null result becomes empty text.
    char* text = icalcomponent_as_ical_string_r(component);
    std::string result = text ? text : "";
    std::free(text);
    return result;
}

// Must match the end of libical's output to the byte, line break included, since calendarHead cuts
// it off and calendarEnd puts it back.
constexpr std::string_view kCalendarEnd = "END:VCALENDAR\r\n";

} // namespace

std::string calendarHead(const CalendarHeader& header)
{
    // Keeps libical from aborting the program on an error. calendarEvents sets it too, since it
    // can be called on its own.
    icalerror_set_errors_are_fatal(0);
    ComponentPtr calendar(icalcomponent_new_vcalendar());
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Sonavell//Sonavell//ZH"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_method(ICAL_METHOD_PUBLISH));
    if (!header.name.empty()) {
        icalproperty* name = icalproperty_new_x(toUtf8(header.name).c_str());
        icalproperty_set_x_name(name, "X-WR-CALNAME");
        icalcomponent_add_property(calendar.get(), name);
    }
    // libical writes only whole components, so the calendar is written without events and its
    // closing line removed; event text can then follow directly.
    std::string text = textOf(calendar.get());
    if (text.ends_with(kCalendarEnd))
        text.resize(text.size() - kCalendarEnd.size());
    return text;
}

// `firstPosition` is the place of events[0] in the whole calendar. A second batch after 100 events
// must pass 100, or its derived identifiers would differ from those of calendarText.
std::string calendarEvents(const CalendarHeader& header, const std::vector<CalendarEvent>& events,
                           std::size_t firstPosition)
{
    icalerror_set_errors_are_fatal(0);
    // One stamp for all events, taken from the header and not from the clock, so batches with the
    // same header agree.
    const icaltimetype stamp = utcOfLocal(header.createdAt);
    std::string text;
    for (std::size_t k = 0; k < events.size(); ++k) {
        // Freed at the end of each round, so only one event's component exists at a time.
        const ComponentPtr event(eventComponent(events[k], firstPosition + k, stamp));
        text += textOf(event.get());
    }
    return text;
}

std::string calendarEnd()
{
    return std::string(kCalendarEnd);
}

std::string calendarText(const CalendarHeader& header, const std::vector<CalendarEvent>& events)
{
    return calendarHead(header) + calendarEvents(header, events, 0) + calendarEnd();
}

// Returns 0 or the writer's first error. The target is not touched until the whole text has been
// written to the temporary file.
int writeCalendarFile(const std::filesystem::path& file, const CalendarHeader& header,
                      const std::vector<CalendarEvent>& events, FileWriter& writer)
{
    const std::string text = calendarText(header, events);
    // Lies beside the target and carries the process id, so two processes writing the same
    // calendar do not share it: "a.ics" in process 4321 uses "a.ics.4321.tmp".
    std::filesystem::path temporary = file;
    temporary += "." + std::to_string(::getpid()) + ".tmp";
    int error = writer.writeFile(temporary, std::as_bytes(std::span(text.data(), text.size())));
    if (error == 0)
        error = writer.replaceFile(temporary, file);
    if (error != 0) {
        // A failed removal is ignored so that the caller gets the error that stopped the write.
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return error;
    }
    // A bare file name has an empty parent path, so the current folder is named instead. An error
    // from this last step is returned although the new file is already in place.
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    return writer.syncFolder(folder);
}

} // namespace sonavell::ical
