// libsonavell-calendar.so: the window program's iCalendar files on libical, behind the
// CalendarFiles interface of the desktop library.

#include "ical/CalendarWriter.h"
#include "ical/HolidayImport.h"
#include "ical/HolidayRecords.h"
#include "ical/ImportCommand.h"
#include "ui/CalendarFiles.h"

namespace sonavell {
namespace {

// Each override hands its arguments to the ical function of the same name and returns its answer;
// nothing is decided or remembered here. With no fields, one const object can serve every caller.
class LibicalCalendarFiles final : public CalendarFiles {
public:
    ical::CalendarFileText readCalendarFile(const std::filesystem::path& file) const override
    {
        // The ical:: prefix is needed in these bodies: without it the name would find the member
        // itself, which would call itself without end.
        return ical::readCalendarFile(file);
    }
    ical::ImportSpan defaultSpan(int year) const override { return ical::defaultSpan(year); }
    ical::HolidayImport importHolidays(std::string_view calendarText, const ical::ImportSpan& span) const override
    {
        return ical::importHolidays(calendarText, span);
    }
    std::u16string messageOf(const ical::ImportError& error, const ical::TextTranslator& translate) const override
    {
        return ical::messageOf(error, translate);
    }
    std::u16string formatDay(const ical::Day& day) const override { return ical::formatDay(day); }
    std::vector<bool> heldInList(const std::vector<HolidayRange>& list,
                                 const std::vector<ical::Holiday>& holidays) const override
    {
        return ical::heldInList(list, holidays);
    }
    // Const although it adds holidays: the change is made to the caller's store, not to this
    // object. The list is taken by value and moved on, so a caller that moves it in pays for no
    // copy.
    void appendHolidays(PlanStore& store, std::vector<ical::Holiday> holidays) const override
    {
        ical::appendHolidays(store, std::move(holidays));
    }
    std::vector<ical::CalendarEvent> calendarEventsOf(const std::vector<HolidayRange>& list) const override
    {
        return ical::calendarEventsOf(list);
    }
    std::string calendarText(const ical::CalendarHeader& header,
                             const std::vector<ical::CalendarEvent>& events) const override
    {
        return ical::calendarText(header, events);
    }
    int writeCalendarFile(const std::filesystem::path& file, const ical::CalendarHeader& header,
                          const std::vector<ical::CalendarEvent>& events) const override
    {
        return ical::writeCalendarFile(file, header, events);
    }
    int runImportHolidaysCommand(const ical::ImportRequest& request,
                                 const ical::ImportCommandContext& context) const override
    {
        return ical::runImportHolidaysCommand(request, context);
    }
};

} // namespace
} // namespace sonavell

// C linkage keeps the symbol's name unmangled, so that it can be looked up as plain text, and the
// visibility attribute exports it even when the library is built with hidden symbols.
extern "C" __attribute__((visibility("default"))) const sonavell::CalendarFiles*
sonavell_calendar_files()
{
    // Made on the first call, which the language guards against several threads at once. Later
    // calls return the same pointer; the library keeps ownership, so callers must not delete it.
    static const sonavell::LibicalCalendarFiles files;
    return &files;
}
