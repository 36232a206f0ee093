#pragma once
// What the window program does with iCalendar files: holidays read from them, events written
// to them, and the `--import-holidays` command. All of it is libical's work, which lives in a
// module of its own (libsonavell-calendar.so, see DesktopModules.h), so that a window that
// never opens the import or export dialogs never maps libical.

#include "ical/CalendarWriter.h"
#include "ical/Holiday.h"
#include "ical/HolidayImport.h"
#include "ical/ImportCommand.h"
#include "plans/PlanRecords.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sonavell {

class PlanStore;

// The functions of src/exchange/ical, as the module offers them; each does exactly what the
// function of the same name there does.
class CalendarFiles {
public:
    virtual ~CalendarFiles() = default;

    virtual ical::CalendarFileText readCalendarFile(const std::filesystem::path& file) const = 0;
    virtual ical::ImportSpan defaultSpan(int year) const = 0;
    virtual ical::HolidayImport importHolidays(std::string_view calendarText, const ical::ImportSpan& span) const = 0;
    virtual std::u16string messageOf(const ical::ImportError& error, const ical::TextTranslator& translate) const = 0;
    virtual std::u16string formatDay(const ical::Day& day) const = 0;
    virtual std::vector<bool> heldInList(const std::vector<HolidayRange>& list,
                                         const std::vector<ical::Holiday>& holidays) const = 0;
    virtual void appendHolidays(PlanStore& store, std::vector<ical::Holiday> holidays) const = 0;

    virtual std::vector<ical::CalendarEvent> calendarEventsOf(const std::vector<HolidayRange>& list) const = 0;
    virtual std::string calendarText(const ical::CalendarHeader& header,
                                     const std::vector<ical::CalendarEvent>& events) const = 0;
    virtual int writeCalendarFile(const std::filesystem::path& file, const ical::CalendarHeader& header,
                                  const std::vector<ical::CalendarEvent>& events) const = 0;

    virtual int runImportHolidaysCommand(const ical::ImportRequest& request,
                                         const ical::ImportCommandContext& context) const = 0;
};

// The texts of the calendar files (their messages, --import-holidays) in the program's language,
// through its translations (context "sonavell::ical").
ical::TextTranslator calendarTexts();

// The module's file name and the symbol that gives its one CalendarFiles. The module links a
// copy of the core and reads and makes the program's records: they are plain values whose
// memory is the process's heap, so a record may cross between the two.
inline constexpr char kCalendarModuleName[] = "libsonavell-calendar.so";
inline constexpr char kCalendarModuleEntry[] = "sonavell_calendar_files";
using GetCalendarFiles = const CalendarFiles* (*)();

} // namespace sonavell
