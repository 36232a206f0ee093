// The iCalendar holiday import and export at the sizes that matter: a public-holiday feed
// (40 events, a yearly rule and an exception each), the largest file the import takes (4 MiB, about 19,700
// one-day events) beside libical's bare parse of the same text, which the import cannot beat,
// and the export of the longest holiday list a data file holds (51,150 ranges). They run on
// the window's thread, so a few hundred milliseconds is the most they may take.

#include "FakeClock.h"
#include "ical/CalendarWriter.h"
#include "ical/HolidayImport.h"
#include "ical/HolidayRecords.h"

#include <benchmark/benchmark.h>
#include <libical/ical.h>

#include <cstdio>
#include <string>

namespace {

using namespace sonavell;
using namespace sonavell::ical;

std::string feed()
{
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//bench//EN\r\n";
    char event[512];
    for (int k = 0; k < 40; ++k) {
        std::snprintf(event, sizeof event,
                      "BEGIN:VEVENT\r\nUID:feed-%d@bench\r\nDTSTAMP:20251201T000000Z\r\nSUMMARY:节假日 %d\r\n"
                      "DTSTART;VALUE=DATE:2010%02d%02d\r\nDTEND;VALUE=DATE:2010%02d%02d\r\nRRULE:FREQ=YEARLY\r\n"
                      "EXDATE;VALUE=DATE:2027%02d%02d\r\nEND:VEVENT\r\n",
                      k, k, k % 12 + 1, k % 27 + 1, k % 12 + 1, k % 27 + 2, k % 12 + 1, k % 27 + 1);
        text += event;
    }
    return text + "END:VCALENDAR\r\n";
}

// One-day events from 2026 on, until the file is just under the import's limit.
std::string largestFile()
{
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//bench//EN\r\n";
    const std::string end = "END:VCALENDAR\r\n";
    char event[512];
    for (int k = 0;; ++k) {
        const SystemTime day = addSeconds(test::at(2026, 1, 1), std::uint32_t(k) * kSecondsPerDay);
        const SystemTime next = addSeconds(day, kSecondsPerDay);
        const int length = std::snprintf(
            event, sizeof event,
            "BEGIN:VEVENT\r\nUID:e%d@bench\r\nDTSTAMP:20251201T000000Z\r\nDTSTART;VALUE=DATE:%04d%02d%02d\r\n"
            "DTEND;VALUE=DATE:%04d%02d%02d\r\nSUMMARY:第%d个节假日测试名称\r\nDESCRIPTION:说明文字说明文字说明文字\r\n"
            "END:VEVENT\r\n",
            k, day.year, day.month, day.day, next.year, next.month, next.day, k);
        if (text.size() + std::size_t(length) + end.size() > kMaxCalendarFileBytes)
            break;
        text += event;
    }
    return text + end;
}

void importFeed(benchmark::State& state)
{
    const std::string text = feed();
    for (auto _ : state) {
        const HolidayImport imported = importHolidays(text, defaultSpan(2026));
        if (imported.error || imported.holidays.size() != 40)
            state.SkipWithError("the feed did not import");
        benchmark::DoNotOptimize(imported);
    }
}
BENCHMARK(importFeed)->Unit(benchmark::kMillisecond);

void importLargestFile(benchmark::State& state)
{
    const std::string text = largestFile();
    std::size_t holidays = 0;
    for (auto _ : state) {
        const HolidayImport imported = importHolidays(text, defaultSpan(2026));
        holidays = imported.holidays.size();
        benchmark::DoNotOptimize(imported);
    }
    state.counters["holidays"] = double(holidays);
    state.counters["MiB"] = double(text.size()) / (1024 * 1024);
}
BENCHMARK(importLargestFile)->Unit(benchmark::kMillisecond);

// The peer: libical alone, parsing the same text and freeing it.
void parseLargestFileWithLibicalAlone(benchmark::State& state)
{
    const std::string text = largestFile();
    for (auto _ : state) {
        icalcomponent* calendar = icalparser_parse_string(text.c_str());
        benchmark::DoNotOptimize(calendar);
        icalcomponent_free(calendar);
    }
}
BENCHMARK(parseLargestFileWithLibicalAlone)->Unit(benchmark::kMillisecond);

void exportLongestList(benchmark::State& state)
{
    std::vector<HolidayRange> list;
    for (int k = 0; k < 51'150; ++k) {
        const SystemTime day = addSeconds(test::at(2026, 1, 1), std::uint32_t(k % 3000) * kSecondsPerDay);
        list.push_back(recordOf({u"国庆节放假调休安排", dayOf(day), dayOf(day)}));
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = calendarText({u"排除节假日", test::at(2026, 1, 5, 8, 0)}, calendarEventsOf(list));
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["MiB"] = double(bytes) / (1024 * 1024);
}
BENCHMARK(exportLongestList)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
