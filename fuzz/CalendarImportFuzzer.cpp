// Feeds arbitrary text to the iCalendar holiday import, then checks that what it gives keeps
// the record rules (storable days in order, names that fit the record, date order), and that
// writing those holidays out and importing them again gives the same list.
//
// With SONAVELL_FUZZ_SEEDS=<folder> the program copies the test calendars there as seeds
// and ends.

#include "calendar/Calendar.h"
#include "ical/CalendarWriter.h"
#include "ical/HolidayImport.h"
#include "ical/HolidayRecords.h"
#include "plans/PlanRecords.h"
#include "text/Text.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace sonavell;
using namespace sonavell::ical;

// Aborting is what makes the fuzzer treat the input as a crash and keep it; the message goes out
// first because nothing runs after the abort.
[[noreturn]] void broken(const char* what)
{
    std::fprintf(stderr, "broken rule: %s\n", what);
    std::abort();
}

// The year is fixed rather than taken from the clock, so a kept input gives the same result on any
// day. Both imports use this one span.
const ImportSpan kSpan = defaultSpan(2026);

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ::setenv("TZ", "Asia/Shanghai", 1);
    if (const char* seeds = std::getenv("SONAVELL_FUZZ_SEEDS")) {
        const std::filesystem::path calendars = std::filesystem::path(SONAVELL_SOURCE_DIR) / "tests/exchange/calendars";
        std::filesystem::create_directories(seeds);
        for (const auto& entry : std::filesystem::directory_iterator(calendars))
            std::filesystem::copy_file(entry.path(), std::filesystem::path(seeds) / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        // Ends the process before any input is run; returning 0 instead would go on to fuzzing.
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The input has no terminating zero, so its length is passed along, and zero bytes inside it
    // reach the import too.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const HolidayImport imported = importHolidays(text, kSpan);
    if (imported.error && !imported.holidays.empty())
        broken("holidays beside an error");
    for (std::size_t k = 0; k < imported.holidays.size(); ++k) {
        const Holiday& h = imported.holidays[k];
        if (!isStorableDay(h.first) || !isStorableDay(h.last) || h.last < h.first)
            broken("days out of range or order");
        if (h.name.empty() || h.name.size() > kNameUnits - 1)
            broken("name empty or too long");
        // The arguments are swapped: the check fails when a holiday sorts before the one preceding
        // it.
        if (k > 0 && inDateOrder(h, imported.holidays[k - 1]))
            broken("not in date order");
    }
    // Failed imports end here as well, since an error beside a non-empty list has already aborted.
    if (imported.holidays.empty())
        return 0;

    std::vector<HolidayRange> records;
    for (const Holiday& h : imported.holidays)
        records.push_back(recordOf(h));
    // A constant time stamp keeps the written text dependent on the records alone.
    const std::string written = calendarText({u"fuzz", SystemTime {2026, 1, 4, 5, 8, 0, 0, 0}}, calendarEventsOf(records));
    const HolidayImport back = importHolidays(written, kSpan);
    if (back.error)
        broken("the written calendar does not import");
    // The expected list is read back from the records, not taken from the first import, so a
    // difference comes from writing or importing the text and not from the conversion to records.
    std::vector<Holiday> expected;
    for (const HolidayRange& r : records)
        expected.push_back(holidayOf(r));
    if (back.holidays != expected) {
        // Both pointers must have the same type for the braced list; back is const, so expected is
        // made const to match.
        for (const std::vector<Holiday>* list : {&std::as_const(expected), &back.holidays}) {
            std::fprintf(stderr, list == &expected ? "written:\n" : "read back:\n");
            for (const Holiday& h : *list)
                std::fprintf(stderr, "  %s ~ %s [%s]\n", toUtf8(formatDay(h.first)).c_str(),
                             toUtf8(formatDay(h.last)).c_str(), toUtf8(h.name).c_str());
        }
        broken("the round trip changed the list");
    }
    return 0;
}
