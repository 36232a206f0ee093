#pragma once
// Writes events as an iCalendar file that calendar programs read: the holiday list (one
// all-day event per range) and any other list of dated events, such as the occurrences of
// the plans.

#include "calendar/SystemTime.h"
#include "plans/FileWriter.h"

#include <filesystem>
#include <string>
#include <vector>

namespace sonavell::ical {

struct CalendarEvent {
    std::u16string summary;
    std::u16string description; // empty: none written
    bool allDay = true;
    // All-day: the first and the last day (inclusive), times of day ignored. Timed: local
    // wall-clock start and end (end exclusive), written as floating times, since the
    // program's times carry no zone: every reader shows them at the same clock time.
    SystemTime start;
    SystemTime end;
    // Empty: one is derived from the event and its position, the same in every export of
    // the same list.
    std::string uid;
    // A holiday range kept but not in force. Written as a cancelled event, which calendar
    // programs show struck out or leave out and other importers skip, so that no one else's
    // bells go silent on its days; and with X-SONAVELL-DISABLED:TRUE, by which our import
    // takes it back as a disabled range.
    bool disabled = false;
};

// The property of ours that marks a disabled range.
inline constexpr char kDisabledProperty[] = "X-SONAVELL-DISABLED";

struct CalendarHeader {
    std::u16string name;   // X-WR-CALNAME, the name calendar programs show; empty: none
    SystemTime createdAt;  // local time of the export, written as every event's DTSTAMP
};

// The whole file: CR LF line ends, long lines folded, text escaped.
std::string calendarText(const CalendarHeader& header, const std::vector<CalendarEvent>& events);

// The same file in pieces, for one written as it is made: the head, the events of each piece
// in turn (`firstPosition` the place of the piece's first event in the whole file, from which
// derived UIDs are made), and the end. calendarText is the three joined.
std::string calendarHead(const CalendarHeader& header);
std::string calendarEvents(const CalendarHeader& header, const std::vector<CalendarEvent>& events,
                           std::size_t firstPosition);
std::string calendarEnd();

// Writes the file all or nothing (a temporary file beside it, synced, renamed over it).
// 0 on success, else the errno of the failed step.
int writeCalendarFile(const std::filesystem::path& file, const CalendarHeader& header,
                      const std::vector<CalendarEvent>& events, FileWriter& writer = defaultFileWriter());

} // namespace sonavell::ical
