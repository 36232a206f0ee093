#pragma once
// The file image of each kind of record: little-endian fields in a fixed order with no
// padding, flags as 32-bit 0 or 1, texts in zero-terminated UTF-16 buffers of fixed size.
// This is the only place that knows the layout.

#include "plans/PlanRecords.h"

#include <cstddef>
#include <span>

namespace sonavell {

template <class Record> inline constexpr std::size_t kImageSize = 0;
template <> inline constexpr std::size_t kImageSize<OncePlan> = 684;
template <> inline constexpr std::size_t kImageSize<EverydayPlan> = 744;
template <> inline constexpr std::size_t kImageSize<EveryweekPlan> = 772;
template <> inline constexpr std::size_t kImageSize<EverymonthPlan> = 748;
template <> inline constexpr std::size_t kImageSize<HolidayRange> = 164;

// `image` holds kImageSize<Record> bytes. A text buffer without a terminator reads as the
// whole buffer; a text is written with its terminator when there is room, then zeros.
void decodeRecord(std::span<const std::byte> image, OncePlan& record);
void decodeRecord(std::span<const std::byte> image, EverydayPlan& record);
void decodeRecord(std::span<const std::byte> image, EveryweekPlan& record);
void decodeRecord(std::span<const std::byte> image, EverymonthPlan& record);
void decodeRecord(std::span<const std::byte> image, HolidayRange& record);

// Where a decode takes the records' texts from, so that equal texts share one block; names
// and paths apart, since a name hardly ever equals a path.
struct RecordTextSharing {
    TextSharing names;
    TextSharing paths;
};

// The same, taking the record's texts from `sharing`.
void decodeRecord(std::span<const std::byte> image, OncePlan& record, RecordTextSharing& sharing);
void decodeRecord(std::span<const std::byte> image, EverydayPlan& record, RecordTextSharing& sharing);
void decodeRecord(std::span<const std::byte> image, EveryweekPlan& record, RecordTextSharing& sharing);
void decodeRecord(std::span<const std::byte> image, EverymonthPlan& record, RecordTextSharing& sharing);
void decodeRecord(std::span<const std::byte> image, HolidayRange& record, RecordTextSharing& sharing);

void encodeRecord(const OncePlan& record, std::span<std::byte> image);
void encodeRecord(const EverydayPlan& record, std::span<std::byte> image);
void encodeRecord(const EveryweekPlan& record, std::span<std::byte> image);
void encodeRecord(const EverymonthPlan& record, std::span<std::byte> image);
void encodeRecord(const HolidayRange& record, std::span<std::byte> image);

} // namespace sonavell
