#pragma once
// What the schedule will play: the occurrences of a span of minutes, as Occurrences works
// them out in the order in which the scheduler would queue them, and the run sheet's plain
// text form that both programs print.

#include "calendar/SystemTime.h"
#include "plans/PlanKind.h"
#include "plans/PlanStore.h"
#include "schedule/Occurrences.h"
#include "schedule/PlayerState.h"
#include "schedule/SchoolCalendar.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sonavell {

// Every occurrence in [from, until), both taken at their minute, by time and then one-time,
// daily, weekly and monthly plans, each in list order. Disabled plans, occurrences outside a
// plan's dates and a periodic occurrence that has fired already are left out; periodic
// occurrences on a holiday are listed with the holiday.
//
// Where the school uses a calendar (`calendar` not null nor empty), its days decide: a day
// that is silent lists its plans with the holiday, an overridden day of a holiday range plays,
// a weekly plan falls on a make-up day as on the weekday the day follows, and a periodic plan
// not of a day's type has no occurrence on that day.
std::vector<Occurrence> occurrencesBetween(const PlanStore& plans, const SystemTime& from, const SystemTime& until,
                                           const SchoolCalendar* calendar = nullptr);

// The first `limit` occurrences of occurrencesBetween(plans, from, until), the same ones in
// the same order with the same holidays, worked out lazily: a page of a month's occurrences
// at the largest lists costs a small part of the whole month.
std::vector<Occurrence> occurrencesFrom(const PlanStore& plans, const SystemTime& from, const SystemTime& until,
                                        std::size_t limit, const SchoolCalendar* calendar = nullptr);

// The occurrences that should have sounded after the minute of `lastAlive` and before the
// minute of `now`, at most `maxDays` back, holidays left out: what a player that was not
// running, or whose clock jumped, missed. One-time plans count while they are still in the
// list (a load drops those whose minute has passed).
std::vector<Occurrence> missedBetween(const PlanStore& plans, const SystemTime& lastAlive, const SystemTime& now,
                                      int maxDays = 7, const SchoolCalendar* calendar = nullptr);

// The occurrence's plan name and content, whatever its kind.
std::u16string occurrenceName(const PlanStore& plans, const Occurrence& occurrence);
const PlanContent& occurrenceContent(const PlanStore& plans, const Occurrence& occurrence);

// "一次", "每天", "每周", "每月"; empty for holidays.
std::u16string_view planKindText(PlanKind kind);
// "将播放", or "节假日：" and the holiday's name; an occurrence that plays but has pre-flight
// problems is "预检警告：" and its reasons joined by "、".
std::u16string occurrenceStatus(const PlanStore& plans, const Occurrence& occurrence,
                                const std::vector<std::u16string>& warnings = {});
// The reasons of the warning among `warnings` for that plan at that minute; none when there is none.
std::vector<std::u16string> warningReasonsOf(const std::vector<StandingWarning>& warnings,
                                             const std::u16string& planName, const SystemTime& occurrence);

// The start of the day `days` days after the day of `t` (0: today's midnight).
SystemTime dayStart(const SystemTime& t, int days);

// The run sheet from the minute of `now` to the end of the days-th day (today is the first),
// one line per occurrence: "yyyy-MM-dd HH:mm", kind, plan name and status, separated by tabs,
// in UTF-8, each line ended by "\n".
//
// `soundedKeys` are the occurrences a running player has already sounded in the minute of
// `now` (the state file's keys, see occurrenceKey): the plan files do not hold that yet, as
// the scheduler's own changes stay in memory, so such a periodic occurrence is left out here.
//
// `warnings` are the pre-flight warnings that stand (PlayerState's): their bells show them as
// their status.
//
// Where the school uses a calendar, each line has a fifth field: its day's type and why (see
// dayText); without one the lines are as they always were.
std::string runSheetText(const PlanStore& plans, const SystemTime& now, int days,
                         std::vector<std::string> soundedKeys = {}, const std::vector<StandingWarning>& warnings = {},
                         const SchoolCalendar* calendar = nullptr);

} // namespace sonavell
