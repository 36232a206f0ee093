#pragma once
// The cell texts of the list pages, built from a record: one function per record kind, so
// that every page shows a record the same way wherever its row is written.

#include "plans/PlanKind.h"

#include <QString>
#include <QStringList>

#include <type_traits>

namespace sonavell {

// The eight columns of a plan page: row number, name, state, when, content, limit, order,
// date range. `row` is the record's position; column 0 shows it plus one.
QStringList planRowTexts(const OncePlan& plan, int row);
QStringList planRowTexts(const EverydayPlan& plan, int row);
QStringList planRowTexts(const EveryweekPlan& plan, int row);
QStringList planRowTexts(const EverymonthPlan& plan, int row);
// The four columns of the holiday page: name, state, start date, end date.
QStringList holidayRowTexts(const HolidayRange& range);
// The row of any kind of record.
template <class Record>
QStringList recordRowTexts(const Record& record, int row)
{
    if constexpr (std::is_same_v<Record, HolidayRange>)
        return holidayRowTexts(record);
    else
        return planRowTexts(record, row);
}

// "每天的8点5分" and the other "when" texts, not zero-filled.
QString whenText(const OncePlan& plan);
QString whenText(const EverydayPlan& plan);
QString whenText(const EveryweekPlan& plan);
QString whenText(const EverymonthPlan& plan);
// "3 次" or "120 秒".
QString limitText(const PlanContent& content);
// "随机播放" or "顺次循环".
QString orderText(bool randomOrder);
// "已禁用" or "已启用".
QString stateText(bool disabled);

} // namespace sonavell
