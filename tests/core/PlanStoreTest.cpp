/*
 * Exercises the store's loading, saving and editing of plan lists against real files in a
 * temporary home. Most tests build a count file and a data file by hand, or through a store, then
 * load them and compare the list or the bytes. A save is usually judged by a second store reading
 * the same folder, since a load appends to whatever its list already holds. The fake clock matters
 * to one-time plans, which a load drops once their time has passed. Each test gets its own home,
 * folder, clock and store, and table-driven tests often make a further set for each case.
 */
#include "plans/PlanStore.h"

#include "FakeClock.h"
#include "PlanBuilders.h"
#include "PlanFixtures.h"
#include "TempHome.h"
#include "calendar/Calendar.h"
#include "text/Text.h"
#include "plans/Folders.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>

#include <unistd.h>

namespace sonavell {
namespace {

namespace fs = std::filesystem;
using namespace std::literals;
using test::at;
using test::ByteBuilder;
using test::countFileOf;
using test::namesOf;
using test::readFile;
using test::sampleList;
using test::sampleRecord;
using test::setField;
using test::TempHome;
using test::writeFile;

// Expected texts are written as plain UTF-8 literals, so the UTF-16 texts from the store are
// converted before they are compared.
std::string utf8(const std::u16string& text) { return toUtf8(text); }

// A temporary home with a store on its plan folder.
struct Scene {
    // Members are built in this order, so the home exists before planFolder() is asked for the
    // path, and the folder and clock exist before the store that takes them.
    TempHome home;
    test::FakeClock clock {at(2024, 3, 4, 8, 0, 0)};
    fs::path folder = planFolder();
    PlanStore store {folder, clock};

    // Kept apart from writePair so that a test can also write, read or remove just one file of a
    // pair.
    fs::path countPath(PlanKind kind) const { return folder / countFileName(kind); }
    fs::path dataPath(PlanKind kind) const { return folder / dataFileName(kind); }
    // The digest in the count file is taken from the data given here, so the pair agrees unless a
    // test spoils it. The count is written as given and may disagree with the data, or even be
    // negative.
    void writePair(PlanKind kind, std::int32_t count, const std::string& data)
    {
        writeFile(countPath(kind), countFileOf(count, data));
        writeFile(dataPath(kind), data);
    }
    // Writes the records without going through PlanStore::save, which refuses invalid ones. That
    // is how a test gets a bad record onto the disk.
    template <class Record>
    void writeList(PlanKind kind, const std::vector<Record>& records)
    {
        writePair(kind, std::int32_t(records.size()), test::imageOf(records));
    }
};

// Scene is a base class so that tests reach its members by plain name, while a test can still make
// a separate Scene for one case.
class PlanStoreTest : public ::testing::Test, public Scene {};

// Loads three sample records of the kind, the middle one changed; gives the number loaded.
template <class Record>
std::function<std::size_t(Scene&)> withMiddle(PlanKind kind, std::function<void(Record&)> change)
{
    // Kind and change are captured by value because the returned function runs after this call has
    // ended. The change goes to the middle record, so the result tells the outcomes apart: 1 if
    // loading stopped there, 2 if only that record was skipped, 3 if it was accepted.
    return [kind, change](Scene& scene) {
        std::vector<Record> records = sampleList<Record>(u"plan", 3);
        change(records[1]);
        scene.writeList(kind, records);
        scene.store.load(kind);
        return scene.store.size(kind);
    };
}

// The files of every kind, written field by field at their offsets.
TEST_F(PlanStoreTest, FilesOfEveryKindLoadAndSaveByteForByte)
{
    // A one-time record takes 684 bytes: 64 name units are 128, the disabled flag 4, the time 16,
    // and the content 536, made of a 4-byte folder flag, 260 path units as 520, and three numbers
    // as 12. The arguments of time() run year, month, day of week, day, then hour and smaller
    // units.
    ByteBuilder once;
    // A folder in random order.
    once.text(u"早操音乐", 64).i32(0).time(2030, 9, 0, 1, 7, 30)
        .i32(1).text(u"/home/user/音乐/早操", 260).i32(0).i32(300).i32(1);
    // A disabled single file, played three times.
    once.text(u"Bell", 64).i32(1).time(2031, 2, 5, 28, 23, 59)
        .i32(0).text(u"/home/user/bell.mp3", 260).i32(1).i32(3).i32(0);
    // A size check on the hand-made image: a field left out or of the wrong width would otherwise
    // show up only as puzzling values further down.
    ASSERT_EQ(once.size(), 2 * 684u);

    // The 744 bytes are name 128, flag 4, hour and minute 8, content 536, range flag 4, and four
    // times of 16 bytes: range start, range end, last fired and next fire.
    ByteBuilder everyday;
    everyday.text(u"课间操", 64).i32(0).i32(9).i32(45)
        .i32(1).text(u"/srv/music", 260).i32(0).i32(600).i32(0)
        .i32(1).time(2024, 9, 0, 1).time(2025, 1, 3, 15)
        .time(2024, 3, 0, 3, 9, 45).time(2024, 3, 1, 4, 9, 45);
    ASSERT_EQ(everyday.size(), 744u);

    // After the disabled flag come seven weekday flags of four bytes each, then hour and minute.
    // With name 128, flag 4, weekdays 28, clock 8, content 536, range flag 4 and four times 64,
    // this makes 772.
    ByteBuilder everyweek;
    everyweek.text(u"周会", 64).i32(1).i32(1).i32(0).i32(1).i32(0).i32(0).i32(1).i32(0).i32(14).i32(5)
        .i32(0).text(u"/srv/anthem.mp3", 260).i32(1).i32(2).i32(0)
        // The dates of a range never edited keep the time at which the dialog was opened.
        .i32(0).time(2024, 3, 1, 4, 10, 23, 45, 678).time(2024, 3, 1, 4, 10, 23, 45, 678)
        .zeros(16).zeros(16);
    ASSERT_EQ(everyweek.size(), 772u);

    // Laid out like the everyday record with the day of the month put before the hour, hence 748
    // bytes instead of 744. Here the last-fired time is set and the next one is all zeros.
    ByteBuilder everymonth;
    everymonth.text(u"月末", 64).i32(0).i32(31).i32(23).i32(59)
        .i32(1).text(u"/srv/month", 260).i32(0).i32(120).i32(1)
        .i32(0).time(2024, 1, 1, 1).time(2024, 12, 2, 31)
        .time(2023, 3, 6, 4, 23, 59).zeros(16);
    ASSERT_EQ(everymonth.size(), 748u);

    // The shortest record, with no content: name 128, flag 4, and two dates of 16 bytes make 164.
    ByteBuilder holiday;
    holiday.text(u"国庆节", 64).i32(0).time(2024, 10, 2, 1).time(2024, 10, 1, 7);
    ASSERT_EQ(holiday.size(), 164u);

    // Holds pointers to the builders above, because the same bytes are needed twice: to write the
    // files now and to compare them after the save.
    const std::pair<PlanKind, const ByteBuilder*> files[] = {
        {PlanKind::once, &once},           {PlanKind::everyday, &everyday},
        {PlanKind::everyweek, &everyweek}, {PlanKind::everymonth, &everymonth},
        {PlanKind::holiday, &holiday},
    };
    for (const auto& [kind, data] : files) {
        // The count comes from the store's own record size: 1,368 bytes of one-time plans at 684
        // each give 2.
        writePair(kind, std::int32_t(data->size() / recordSize(kind)), data->bytes());
        store.load(kind);
    }

    ASSERT_EQ(store.once().size(), 2u);
    // Both one-time plans lie years after the clock's 4 March 2024, so the load keeps them.
    const OncePlan& morning = store.once()[0];
    EXPECT_EQ(utf8(textOf(morning.name)), "早操音乐");
    EXPECT_EQ(morning.disabled, 0);
    EXPECT_EQ(utf8(formatDateTime(morning.fireAt)), "2030-09-01 07:30");
    EXPECT_EQ(morning.content.isFolder, 1);
    EXPECT_EQ(utf8(textOf(morning.content.contentPath)), "/home/user/音乐/早操");
    EXPECT_EQ(morning.content.limitByCount, 0);
    EXPECT_EQ(morning.content.limitValue, 300);
    EXPECT_EQ(morning.content.randomOrder, 1);
    const OncePlan& bell = store.once()[1];
    EXPECT_EQ(bell.disabled, 1);
    // The day of week is a stored field of its own. Friday is 5 when Sunday is 0, and 28 February
    // 2031 is a Friday.
    EXPECT_EQ(bell.fireAt.value().dayOfWeek, 5);
    EXPECT_EQ(utf8(formatDateTime(bell.fireAt)), "2031-02-28 23:59");
    EXPECT_EQ(bell.content.isFolder, 0);
    EXPECT_EQ(bell.content.limitByCount, 1);
    EXPECT_EQ(bell.content.limitValue, 3);

    ASSERT_EQ(store.everyday().size(), 1u);
    const EverydayPlan& daily = store.everyday()[0];
    EXPECT_EQ(utf8(textOf(daily.name)), "课间操");
    EXPECT_EQ(daily.hour, 9);
    EXPECT_EQ(daily.minute, 45);
    EXPECT_EQ(utf8(textOf(daily.content.contentPath)), "/srv/music");
    EXPECT_EQ(daily.content.limitValue, 600);
    EXPECT_EQ(daily.limitDateRange, 1);
    EXPECT_EQ(utf8(formatDateRange(daily.dateRange)), "2024/09/01 ~ 2025/01/15");
    EXPECT_EQ(utf8(formatDateTime(daily.lastFiredAt)), "2024-03-03 09:45");
    EXPECT_EQ(utf8(formatDateTime(daily.nextFireAt)), "2024-03-04 09:45");

    ASSERT_EQ(store.everyweek().size(), 1u);
    const EveryweekPlan& weekly = store.everyweek()[0];
    EXPECT_EQ(weekly.disabled, 1);
    // The pattern is not symmetrical, so flags read in reverse or shifted by one field would not
    // compare equal.
    EXPECT_EQ(weekly.weekdays, (WeekdayFlags {1, 0, 1, 0, 0, 1, 0}));
    EXPECT_EQ(weekly.hour, 14);
    EXPECT_EQ(weekly.minute, 5);
    EXPECT_EQ(weekly.content.limitByCount, 1);
    EXPECT_EQ(weekly.content.limitValue, 2);
    EXPECT_EQ(weekly.limitDateRange, 0);
    // The range is switched off, yet its times load in full, down to the milliseconds. The byte
    // comparison after the save depends on that.
    EXPECT_EQ(utf8(formatTimestamp(weekly.dateRange.start)), "2024-03-04 10:23:45");
    EXPECT_EQ(weekly.dateRange.end.value().milliseconds, 678);

    ASSERT_EQ(store.everymonth().size(), 1u);
    const EverymonthPlan& monthly = store.everymonth()[0];
    EXPECT_EQ(monthly.dayOfMonth, 31);
    EXPECT_EQ(monthly.hour, 23);
    EXPECT_EQ(monthly.minute, 59);
    EXPECT_EQ(monthly.content.randomOrder, 1);
    EXPECT_EQ(utf8(formatDateRange(monthly.dateRange)), "2024/01/01 ~ 2024/12/31");

    ASSERT_EQ(store.holiday().size(), 1u);
    EXPECT_EQ(utf8(textOf(store.holiday()[0].name)), "国庆节");
    EXPECT_EQ(utf8(formatDateRange(store.holiday()[0].dateRange)), "2024/10/01 ~ 2024/10/07");

    // Saving what was loaded gives the same bytes back, count file and digest included.
    for (const auto& [kind, data] : files) {
        // Read before the save, which writes the count file as well. Equal data must give an equal
        // count and digest.
        const std::string countBefore = readFile(countPath(kind));
        ASSERT_TRUE(store.save(kind).ok);
        EXPECT_EQ(readFile(dataPath(kind)), data->bytes()) << dataFileName(kind);
        EXPECT_EQ(readFile(countPath(kind)), countBefore) << countFileName(kind);
    }
    const std::string holidayCount = readFile(countPath(PlanKind::holiday));
    ASSERT_EQ(holidayCount.size(), 20u);
    // The count is stored with its lowest byte first. The s suffix keeps the zero bytes, at which
    // a plain C string would end.
    EXPECT_EQ(holidayCount.substr(0, 4), "\x01\0\0\0"s);
    Md5Digest stored;
    // The 16 digest bytes follow directly after the 4-byte count, which gives the 20 bytes checked
    // above.
    std::memcpy(stored.data(), holidayCount.data() + 4, 16);
    // Written out as a constant instead of being computed by countFileOf, so a mistake shared by
    // the test helper and the store would still be noticed.
    EXPECT_EQ(test::hex(stored), "a31cca34e190d98645f377e705f9b5c3");
}

// Nothing reads the units after a terminator, and the records do not keep them: a save
// writes zeros there. A buffer without a terminator keeps all its units.
TEST_F(PlanStoreTest, UnitsAfterATerminatorAreSavedAsZeros)
{
    // Builds a whole one-record data file that differs only in the name field. The string_view
    // carries its length, so units behind an embedded zero reach the file.
    const auto holidayImage = [](std::u16string_view name) {
        return ByteBuilder().text(name, 64).i32(0).time(2024, 10, 2, 1).time(2024, 10, 1, 7).bytes();
    };
    // The first name is seven units long with a zero as its third, and only the two units before
    // that zero may survive. The second fills all 64 units and leaves no room for a terminator, so
    // it must come back whole.
    const struct {
        const char* what;
        std::u16string stored;
        std::u16string saved;
    } cases[] = {
        {"an older, longer name behind the terminator", u"早操\0旧的名字"s, u"早操"s},
        {"a buffer without a terminator", std::u16string(64, u'满'), std::u16string(64, u'满')},
    };
    for (const auto& c : cases) {
        writePair(PlanKind::holiday, 1, holidayImage(c.stored));
        // A new store for each case, because a load appends and the second case would otherwise
        // find two records.
        PlanStore fresh(folder, clock);
        fresh.load(PlanKind::holiday);
        ASSERT_EQ(fresh.holiday().size(), 1u) << c.what;
        ASSERT_TRUE(fresh.save(PlanKind::holiday).ok);
        EXPECT_EQ(readFile(dataPath(PlanKind::holiday)), holidayImage(c.saved)) << c.what;
    }
}

// An empty list is saved as a proper pair, not by leaving files out or removing them: no data
// bytes, and a count file that still has its full 20 bytes.
TEST_F(PlanStoreTest, EmptyListWritesEmptyDataFileAndDigestOfNothing)
{
    ASSERT_TRUE(store.save(PlanKind::everyweek).ok);
    EXPECT_EQ(readFile(dataPath(PlanKind::everyweek)), "");
    const std::string count = readFile(countPath(PlanKind::everyweek));
    ASSERT_EQ(count.size(), 20u);
    EXPECT_EQ(count.substr(0, 4), "\0\0\0\0"s);
    Md5Digest stored;
    std::memcpy(stored.data(), count.data() + 4, 16);
    // The well-known MD5 digest of empty input.
    EXPECT_EQ(test::hex(stored), "d41d8cd98f00b204e9800998ecf8427e");
    // After a successful save no temporary file may remain in the folder.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_FALSE(entry.path().string().ends_with(".tmp")) << entry.path();

    // Reading the empty pair back is an ordinary load that yields no records.
    store.load(PlanKind::everyweek);
    EXPECT_TRUE(store.everyweek().empty());
}

// Loading only reads: with no files there, every kind comes out empty and no folder appears on the
// disk. Only a save may create one.
TEST_F(PlanStoreTest, LoadWithoutPlanFolderCreatesNothing)
{
    for (PlanKind kind : kAllPlanKinds) {
        store.load(kind);
        EXPECT_EQ(store.size(kind), 0u);
    }
    EXPECT_FALSE(fs::exists(home.home() / "Documents"));
}

TEST_F(PlanStoreTest, LoadAppendsAndSaveWritesWhatTheListHolds)
{
    test::fill(store, sampleList<EverydayPlan>(u"早", 3));
    ASSERT_TRUE(store.save(PlanKind::everyday).ok);
    PlanStore second(folder, clock);
    // Put in before the load, this record must stay in front. A load that replaced the list would
    // lose it, and one that inserted at the start would move it.
    second.append(sampleRecord<EverydayPlan>(u"already there"));
    second.load(PlanKind::everyday);
    EXPECT_EQ(namesOf(second.everyday()), (std::vector<std::string> {"already there", "早0", "早1", "早2"}));
}

// One bad record stops the loading there: the records before it stay, none after it loads.
TEST_F(PlanStoreTest, RecordChecksStopLoadingAtTheFirstBadRecord)
{
    // Each case reports how many of three records loaded. Expected is 1 where the changed middle
    // record must be refused and 3 where it must pass.
    struct Case {
        const char* what;
        std::function<std::size_t(Scene&)> loadedWithBadMiddle;
        std::size_t expected;
    };
    using O = OncePlan;
    using D = EverydayPlan;
    using W = EveryweekPlan;
    using M = EverymonthPlan;
    using H = HolidayRange;
    // setField changes a single field of a valid time, which is how impossible dates such as 30
    // February arise. Limits are tried from both sides, for instance hour 24 against 23:59 and day
    // 32 against 31. A date range is checked even when it is switched off, whereas last and next
    // fire times are not, and a week without a selected day is allowed.
    const Case cases[] = {
        {"once: 30 February", withMiddle<O>(PlanKind::once, [](O& p) { setField(p.fireAt, &SystemTime::day, 30); setField(p.fireAt, &SystemTime::month, 2); }), 1},
        {"once: year 1600", withMiddle<O>(PlanKind::once, [](O& p) { setField(p.fireAt, &SystemTime::year, 1600); }), 1},
        {"once: second 60", withMiddle<O>(PlanKind::once, [](O& p) { setField(p.fireAt, &SystemTime::second, 60); }), 1},
        {"daily: hour 24", withMiddle<D>(PlanKind::everyday, [](D& p) { p.hour = 24; }), 1},
        {"daily: hour -1", withMiddle<D>(PlanKind::everyday, [](D& p) { p.hour = -1; }), 1},
        {"daily: minute 60", withMiddle<D>(PlanKind::everyday, [](D& p) { p.minute = 60; }), 1},
        {"daily: minute -1", withMiddle<D>(PlanKind::everyday, [](D& p) { p.minute = -1; }), 1},
        {"daily: hour 23 minute 59", withMiddle<D>(PlanKind::everyday, [](D& p) { p.hour = 23; p.minute = 59; }), 3},
        {"daily: unused range with month 13", withMiddle<D>(PlanKind::everyday, [](D& p) { p.limitDateRange = 0; setField(p.dateRange.start, &SystemTime::month, 13); }), 1},
        {"daily: range ending 31 April", withMiddle<D>(PlanKind::everyday, [](D& p) { p.dateRange.end = at(2024, 4, 30); setField(p.dateRange.end, &SystemTime::day, 31); }), 1},
        {"daily: stale times are not checked", withMiddle<D>(PlanKind::everyday, [](D& p) { setField(p.lastFiredAt, &SystemTime::month, 13); p.nextFireAt = {}; }), 3},
        {"weekly: hour 24", withMiddle<W>(PlanKind::everyweek, [](W& p) { p.hour = 24; }), 1},
        {"weekly: minute -5", withMiddle<W>(PlanKind::everyweek, [](W& p) { p.minute = -5; }), 1},
        {"weekly: range start of year 0", withMiddle<W>(PlanKind::everyweek, [](W& p) { setField(p.dateRange.start, &SystemTime::year, 0); }), 1},
        {"weekly: no day selected still loads", withMiddle<W>(PlanKind::everyweek, [](W& p) { p.weekdays = {}; }), 3},
        {"monthly: day 0", withMiddle<M>(PlanKind::everymonth, [](M& p) { p.dayOfMonth = 0; }), 1},
        {"monthly: day 32", withMiddle<M>(PlanKind::everymonth, [](M& p) { p.dayOfMonth = 32; }), 1},
        {"monthly: day -1", withMiddle<M>(PlanKind::everymonth, [](M& p) { p.dayOfMonth = -1; }), 1},
        {"monthly: day 31", withMiddle<M>(PlanKind::everymonth, [](M& p) { p.dayOfMonth = 31; }), 3},
        {"monthly: hour 24", withMiddle<M>(PlanKind::everymonth, [](M& p) { p.hour = 24; }), 1},
        {"monthly: range end invalid", withMiddle<M>(PlanKind::everymonth, [](M& p) { setField(p.dateRange.end, &SystemTime::day, 0); }), 1},
        {"holiday: start after end", withMiddle<H>(PlanKind::holiday, [](H& h) { h.dateRange = {at(2024, 10, 8), at(2024, 10, 7)}; }), 1},
        {"holiday: one day", withMiddle<H>(PlanKind::holiday, [](H& h) { h.dateRange = {at(2024, 10, 7), at(2024, 10, 7)}; }), 3},
        {"holiday: start 29 February 2023", withMiddle<H>(PlanKind::holiday, [](H& h) { h.dateRange.start = at(2023, 2, 28); setField(h.dateRange.start, &SystemTime::day, 29); }), 1},
        // Dates compare without their times, which the loader clears first.
        {"holiday: same day, start later in the day", withMiddle<H>(PlanKind::holiday, [](H& h) { h.dateRange = {at(2024, 10, 7, 23, 59), at(2024, 10, 7, 0, 1)}; }), 3},
        {"holiday: hour 25 is cleared, not refused", withMiddle<H>(PlanKind::holiday, [](H& h) { setField(h.dateRange.end, &SystemTime::hour, 25); }), 3},
    };
    for (const Case& c : cases) {
        // Each case needs an empty store and its own files: records appended by one case would add
        // to the count of the next.
        Scene fresh;
        EXPECT_EQ(c.loadedWithBadMiddle(fresh), c.expected) << c.what;
    }
}

// These loads correct values instead of refusing the record. Random order has no meaning for a
// single file, and a holiday counts whole days, so its times of day are set to zero.
TEST_F(PlanStoreTest, LoadClearsRandomOrderOfSingleFilesAndTimesOfHolidays)
{
    // Both sample records ask for random order. Only the first is turned into a single file, so
    // the second shows that folders keep the setting.
    std::vector<EverymonthPlan> monthly = sampleList<EverymonthPlan>(u"m", 2);
    monthly[0].content.isFolder = 0; // a single file in random order: the order is dropped
    writeList(PlanKind::everymonth, monthly);
    std::vector<HolidayRange> holidays {sampleRecord<HolidayRange>(u"春节")};
    // Start and end both carry a time of day, the start down to 500 milliseconds, so that clearing
    // only the hour and minute would be noticed.
    holidays[0].dateRange = {at(2024, 2, 10, 9, 30, 15, 500), at(2024, 2, 17, 18, 0)};
    writeList(PlanKind::holiday, holidays);

    store.load(PlanKind::everymonth);
    store.load(PlanKind::holiday);

    ASSERT_EQ(store.everymonth().size(), 2u);
    EXPECT_EQ(store.everymonth()[0].content.randomOrder, 0);
    EXPECT_EQ(store.everymonth()[1].content.randomOrder, 1);
    ASSERT_EQ(store.holiday().size(), 1u);
    const DateRange& range = store.holiday()[0].dateRange;
    // A comparison result of 0 means equal to midnight of that day, with no seconds or
    // milliseconds left over.
    EXPECT_EQ(compareTimes(range.start, at(2024, 2, 10)), 0);
    EXPECT_EQ(compareTimes(range.end, at(2024, 2, 17)), 0);
}

// Stored times that no calendar holds (as a damaged file has them) load, and are written
// back exactly, through a store that was loaded again and again.
TEST_F(PlanStoreTest, StoredTimesThatNoCalendarHoldsAreWrittenBackExactly)
{
    // Many plans with different odd values, so that values exchanged between records, or some
    // limited space for unusual times, would show up in the bytes.
    constexpr int kPlans = 300;
    ByteBuilder daily;
    ByteBuilder holidays;
    // The range dates are real ones with an impossible day of week, from 8 upwards, so the record
    // check lets them through. The last-fired time has 1000 or more milliseconds and the next one
    // is 0xFFFF in all fields but the last; neither is checked by the load.
    for (int i = 0; i < kPlans; ++i) {
        daily.text(u"odd", 64).i32(0).i32(8).i32(0).i32(0).text(u"/a.mp3", 260).i32(0).i32(60).i32(0)
            .i32(0).time(2024, 1, 8 + i, 1).time(2024, 12, 2, 31)
            .time(2024, 3, 1, 4, 8, 0, 0, 1000 + i).time(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, i);
        holidays.text(u"odd", 64).i32(0).time(2024, 10, 9 + i, 1).time(2024, 10, 4, 7);
    }
    writePair(PlanKind::everyday, kPlans, daily.bytes());
    writePair(PlanKind::holiday, kPlans, holidays.bytes());

    // Five stores read the same files one after another and are then destroyed. If stores shared
    // anything for such times, it would have been used for 1,500 records of each kind before the
    // store under test loads.
    for (int round = 0; round < 5; ++round) {
        PlanStore again(folder, clock);
        again.load(PlanKind::everyday);
        again.load(PlanKind::holiday);
        ASSERT_EQ(again.everyday().size(), std::size_t(kPlans));
        ASSERT_EQ(again.holiday().size(), std::size_t(kPlans));
    }
    // The fixture's own store has not loaded yet, and the other stores' lists must not have leaked
    // into it.
    EXPECT_EQ(store.everyday().size(), 0u);
    store.load(PlanKind::everyday);
    store.load(PlanKind::holiday);
    // Plan 7 was written with 7 milliseconds next to fields of 0xFFFF, so each record has kept its
    // own value.
    EXPECT_EQ(store.everyday()[7].nextFireAt.value().milliseconds, 7);
    ASSERT_TRUE(store.save(PlanKind::everyday).ok);
    ASSERT_TRUE(store.save(PlanKind::holiday).ok);
    EXPECT_EQ(readFile(dataPath(PlanKind::everyday)), daily.bytes());
    EXPECT_EQ(readFile(dataPath(PlanKind::holiday)), holidays.bytes());
}

// Passed plans are left out one by one. Unlike an invalid record, a passed one does not end the
// loading: the first plan here is dropped and those after it are still read.
TEST_F(PlanStoreTest, OneTimePlansEarlierThanTheLoadTimeAreDropped)
{
    std::vector<OncePlan> plans;
    // The first element is spelled out as a pair so that the compiler can deduce the type of the
    // whole list; the others follow it.
    for (const auto& [name, fireAt] : {std::pair {u"08:00", at(2024, 3, 4, 8, 0)}, {u"08:01", at(2024, 3, 4, 8, 1)},
                                       {u"yesterday", at(2024, 3, 3, 9, 0)}, {u"next year", at(2025, 1, 1, 0, 0)}}) {
        plans.push_back(sampleRecord<OncePlan>(name));
        plans.back().fireAt = fireAt;
    }
    writeList(PlanKind::once, plans);

    // Half a minute past eight, so the plan for 08:00:00 is 30 seconds late and goes, while the
    // one for 08:01 is still ahead.
    clock.set(at(2024, 3, 4, 8, 0, 30));
    store.load(PlanKind::once);
    EXPECT_EQ(namesOf(store.once()), (std::vector<std::string> {"08:01", "next year"}));

    // At the very minute, to the millisecond, the plan is not earlier and stays.
    PlanStore onTime(folder, clock);
    // Set after the store was made: the time that counts is the one at the load.
    clock.set(at(2024, 3, 4, 8, 0, 0, 0));
    onTime.load(PlanKind::once);
    EXPECT_EQ(namesOf(onTime.once()), (std::vector<std::string> {"08:00", "08:01", "next year"}));
}

// Both files have a limit, 8 MiB for the data and 1 MiB for the count, and reaching it is already
// too much. Each file is deleted for its own size only, so the other one of the pair stays.
TEST_F(PlanStoreTest, SizeLimitsDeleteOversizeFilesBeforeReading)
{
    // 51,150 holiday ranges fill a data file to 8,388,600 bytes; the tail is not a whole record.
    const std::string records = test::imageOf(sampleList<HolidayRange>(u"h", 51150));
    // dataTail is the number of extra bytes after the last whole record, and countFileSize the
    // length to which the count file is padded.
    struct Case { std::size_t dataTail; std::size_t countFileSize; bool loads; };
    const Case cases[] = {
        {7, 20, true},              // 8,388,607 bytes: read
        {8, 20, false},             // 8,388,608 bytes: deleted
        {7, 1'048'575, true},       // a long count file is read for its first 20 bytes
        {7, 1'048'576, false},      // 1 MiB: deleted
    };
    // A store that leaves the files alone loads the same lists and deletes nothing.
    for (const bool leaveAlone : {false, true}) {
        for (const Case& c : cases) {
            Scene t;
            const std::string data = records + std::string(c.dataTail, 'x');
            // The digest covers the tail too, so in the cases that load, the pair is valid and
            // only the incomplete last record is ignored.
            std::string count = countFileOf(51150, data);
            // Only adds zeros behind the first 20 bytes, which keep their count and digest.
            count.resize(c.countFileSize, '\0');
            writeFile(t.countPath(PlanKind::holiday), count);
            writeFile(t.dataPath(PlanKind::holiday), data);

            // Must come before the load, as it is the load that deletes.
            t.store.setLeaveFilesAlone(leaveAlone);
            t.store.load(PlanKind::holiday);

            const std::string label = std::to_string(data.size()) + " / " + std::to_string(count.size())
                + (leaveAlone ? " left alone" : "");
            EXPECT_EQ(t.store.holiday().size(), c.loads ? 51150u : 0u) << label;
            // A tail of 8 bytes brings the data to exactly 8,388,608, the first size that is
            // deleted. An oversize count file does not touch the data file.
            EXPECT_EQ(fs::exists(t.dataPath(PlanKind::holiday)), leaveAlone || c.dataTail < 8) << label;
            EXPECT_EQ(fs::exists(t.countPath(PlanKind::holiday)), leaveAlone || c.countFileSize < 1'048'576) << label;
        }
    }
}

// The save keeps to the same size limit as the load. Otherwise it could write a file that the next
// load would delete, and the whole list would be gone.
TEST_F(PlanStoreTest, SaveRefusesAListThatLoadWouldDelete)
{
    // 12,264 one-time plans are 8,388,576 bytes; one more reaches the limit.
    test::fill(store, sampleList<OncePlan>(u"o", 12264));
    ASSERT_TRUE(store.save(PlanKind::once).ok);
    // Kept to show that the refused save leaves the earlier count file as it was.
    const std::string savedCount = readFile(countPath(PlanKind::once));

    store.append(sampleRecord<OncePlan>(u"one too many"));
    const SaveResult result = store.save(PlanKind::once);

    EXPECT_FALSE(result.ok);
    // The message names the data file and ends with the system's text for the error, here that of
    // EFBIG.
    EXPECT_EQ(utf8(result.message), "写文件失败：\n" + dataPath(PlanKind::once).string() + "\n\nFile too large");
    EXPECT_EQ(readFile(countPath(PlanKind::once)), savedCount);
    // A new store finds the 12,264 plans of the first save; only the one added afterwards is not
    // on disk.
    PlanStore reloaded(folder, clock);
    reloaded.load(PlanKind::once);
    EXPECT_EQ(reloaded.once().size(), 12264u);
}

// A record the load would stop at (a date range never set, as a hand-written form may send
// one) would lose itself and every record after it at the next start: the old pair stays.
TEST_F(PlanStoreTest, SaveRefusesARecordThatLoadWouldStopAt)
{
    test::fill(store, sampleList<EverydayPlan>(u"d", 3));
    ASSERT_TRUE(store.save(PlanKind::everyday).ok);
    const std::string savedData = readFile(dataPath(PlanKind::everyday));

    EverydayPlan unset = sampleRecord<EverydayPlan>(u"no range");
    // An empty range holds no valid dates, which the load refuses even in a record whose range is
    // switched off.
    unset.dateRange = {};
    // Position 1 is counted from zero, while the message below counts from one and therefore
    // speaks of record 2.
    store.replace(1, unset);
    const SaveResult result = store.save(PlanKind::everyday);

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(utf8(result.message), "写文件失败：\n" + dataPath(PlanKind::everyday).string()
                                        + "\n\n第 2 条记录的日期或时间无效：读回时它和其后的记录都会丢失，所以没有保存。");
    // Not even the valid record in front of the bad one is written: a save takes the whole list or
    // nothing.
    EXPECT_EQ(readFile(dataPath(PlanKind::everyday)), savedData);
    PlanStore reloaded(folder, clock);
    reloaded.load(PlanKind::everyday);
    EXPECT_EQ(reloaded.everyday().size(), 3u);
}

// A digest that does not match rejects the pair as a whole. With a matching digest, the load takes
// as many records as both the count and the data allow.
TEST_F(PlanStoreTest, DamagedOrMismatchedPairsLoadEmptyOrUpToTheRecords)
{
    const std::string three = test::imageOf(sampleList<EveryweekPlan>(u"w", 3));
    std::string changed = three;
    // Byte 1000 lies in the second record, which spans bytes 772 to 1543. One record before it is
    // intact, yet none may load, as the digest covers the whole file.
    changed[1000] ^= 1;
    struct Case { const char* what; std::string count; std::string data; std::size_t expected; };
    // The count is an upper limit: 5 with three records gives 3, and 2 gives 2. The cut data has
    // 2,044 bytes, two records of 772 and 500 bytes over, so 2 load. A count file of 19 bytes
    // lacks part of its digest and yields nothing.
    const Case cases[] = {
        {"one changed byte", countFileOf(3, three), changed, 0},
        {"count larger than the records", countFileOf(5, three), three, 3},
        {"count smaller than the records", countFileOf(2, three), three, 2},
        {"count zero", countFileOf(0, three), three, 0},
        {"negative count", countFileOf(-1, three), three, 0},
        {"truncated data, digest matching", countFileOf(3, three.substr(0, 2 * 772 + 500)),
         three.substr(0, 2 * 772 + 500), 2},
        {"short count file", countFileOf(3, three).substr(0, 19), three, 0},
        {"data file missing", countFileOf(3, three), "", 0},
    };
    for (const Case& c : cases) {
        Scene t;
        writeFile(t.countPath(PlanKind::everyweek), c.count);
        // Empty data in the table stands for no data file at all, not for one of zero bytes.
        if (!c.data.empty())
            writeFile(t.dataPath(PlanKind::everyweek), c.data);
        t.store.load(PlanKind::everyweek);
        EXPECT_EQ(t.store.everyweek().size(), c.expected) << c.what;
    }
}

// Damaged files must not block later saves. The load yields an empty list, and as the files have
// not changed since, the next save may replace them.
TEST_F(PlanStoreTest, NextSaveAfterDamageWritesTheListOverBothFiles)
{
    std::string data = test::imageOf(sampleList<EverydayPlan>(u"d", 2));
    writeFile(countPath(PlanKind::everyday), countFileOf(2, data));
    // Changed after the digest was computed from the intact bytes, so the two files no longer
    // agree.
    data[5] ^= 0x40;
    writeFile(dataPath(PlanKind::everyday), data);
    store.load(PlanKind::everyday);
    ASSERT_TRUE(store.everyday().empty());

    store.append(sampleRecord<EverydayPlan>(u"新的"));
    ASSERT_TRUE(store.save(PlanKind::everyday).ok);

    PlanStore reloaded(folder, clock);
    reloaded.load(PlanKind::everyday);
    // Only the new plan is there. The two damaged ones were not loaded and so are not carried
    // over.
    EXPECT_EQ(namesOf(reloaded.everyday()), std::vector<std::string> {"新的"});
}

// What another writer (a second machine's save arriving through a sync tool) does to the
// files between this store's load and its save, and whether the save may then go ahead.
TEST_F(PlanStoreTest, SaveGoesOnlyOverThePairItsListWasReadFrom)
{
    const std::string one = test::imageOf(sampleList<EverydayPlan>(u"a", 1));
    const std::string two = test::imageOf(sampleList<EverydayPlan>(u"b", 2));
    std::string damagedOne = one;
    // Damage in the name of the only record: the pair loads as empty, but its bytes still differ
    // from those of the intact pair.
    damagedOne[3] ^= 1;
    using Files = std::optional<std::pair<std::string, std::string>>; // count, data; nullopt: none
    // atLoad is what the store reads, atSave what it finds when it saves, and written tells
    // whether the save may go ahead.
    struct Case {
        const char* what;
        Files atLoad;
        Files atSave;
        bool written;
    };
    // The store must compare the bytes of both files. With only the data file exchanged, the count
    // file alone would look unchanged. A damaged pair made whole must be refused too, since the
    // list was loaded as empty and saving it would lose the restored record. Files that vanished
    // count as a change as well.
    const Case cases[] = {
        {"unchanged", std::pair(countFileOf(1, one), one), std::pair(countFileOf(1, one), one), true},
        {"the same bytes written anew", std::pair(countFileOf(1, one), one), std::pair(countFileOf(1, one), one), true},
        {"another list saved", std::pair(countFileOf(1, one), one), std::pair(countFileOf(2, two), two), false},
        {"a pair arrived where there was none", std::nullopt, std::pair(countFileOf(2, two), two), false},
        {"its data file arrived, its count file not yet", std::pair(countFileOf(1, one), one),
         std::pair(countFileOf(1, one), two), false},
        {"the same damaged pair", std::pair(countFileOf(1, one), damagedOne),
         std::pair(countFileOf(1, one), damagedOne), true},
        {"a damaged pair made whole", std::pair(countFileOf(1, one), damagedOne), std::pair(countFileOf(1, one), one),
         false},
        {"both files removed", std::pair(countFileOf(1, one), one), std::nullopt, false},
    };
    for (const Case& c : cases) {
        Scene t;
        // Removes both files before writing, even where the contents stay the same, so it is the
        // content and not the age of the files that decides. With nullopt nothing is written and
        // no files remain.
        const auto put = [&](const Files& files) {
            std::error_code ignored;
            fs::remove(t.countPath(PlanKind::everyday), ignored);
            fs::remove(t.dataPath(PlanKind::everyday), ignored);
            if (files) {
                writeFile(t.countPath(PlanKind::everyday), files->first);
                writeFile(t.dataPath(PlanKind::everyday), files->second);
            }
        };
        put(c.atLoad);
        t.store.load(PlanKind::everyday);
        put(c.atSave);
        // Read before the save so that a refused save can be shown to leave the files as they
        // were. Without files there is nothing to read.
        const std::string countBefore = c.atSave ? readFile(t.countPath(PlanKind::everyday)) : "";
        const std::string dataBefore = c.atSave ? readFile(t.dataPath(PlanKind::everyday)) : "";

        t.store.append(sampleRecord<EverydayPlan>(u"新的"));
        // Asked before the save, which would itself change the files. The plan appended just above
        // is an unsaved change of the list and has no influence on the answer.
        EXPECT_EQ(t.store.matchesFiles(PlanKind::everyday), c.written) << c.what;
        const SaveResult result = t.store.save(PlanKind::everyday);
        EXPECT_EQ(result.ok, c.written) << c.what;
        // The flag separates this refusal from other write errors, so a caller can react by
        // reading the files again.
        EXPECT_EQ(result.changedOnDisk, !c.written) << c.what;
        if (c.written)
            continue;
        EXPECT_EQ(utf8(result.message),
                  "写文件失败：\n" + t.dataPath(PlanKind::everyday).string() + "\n\n读入之后已被其他程序或其他电脑修改")
            << c.what;
        // A refused save must not bring back files that someone else has removed.
        EXPECT_EQ(fs::exists(t.countPath(PlanKind::everyday)), c.atSave.has_value()) << c.what;
        if (c.atSave) {
            EXPECT_EQ(readFile(t.countPath(PlanKind::everyday)), countBefore) << c.what;
            EXPECT_EQ(readFile(t.dataPath(PlanKind::everyday)), dataBefore) << c.what;
        }
    }
}

// A successful save makes the files it wrote the ones the store expects next time; if it did not,
// the second save in a row would be refused as a foreign change.
TEST_F(PlanStoreTest, ItsOwnSavesFollowOneAnotherAndAReadListGoesOverItsFiles)
{
    writeList(PlanKind::holiday, sampleList<HolidayRange>(u"h", 1));
    store.load(PlanKind::holiday);
    for (int i = 0; i < 3; ++i) {
        store.append(sampleRecord<HolidayRange>(u"又一个"));
        ASSERT_TRUE(store.save(PlanKind::holiday).ok) << i;
        EXPECT_TRUE(store.wroteFilesLast(PlanKind::holiday));
    }

    // Another copy saves; its list, read by this store's owner from the files, is saved over them.
    PlanStore other(folder, clock);
    other.load(PlanKind::holiday);
    // The other store takes one record away, so its save leaves bytes that the first store has
    // neither read nor written.
    other.erase(PlanKind::holiday, 0);
    ASSERT_TRUE(other.save(PlanKind::holiday).ok);
    EXPECT_TRUE(store.save(PlanKind::holiday).changedOnDisk);
    PlanStore fresh(folder, clock);
    fresh.load(PlanKind::holiday);
    // The list and the pair it was read from must be handed over together. With the new list
    // alone, the store would still expect its own last files and refuse the save.
    store.replaceList(fresh.holiday());
    store.setPairOnDisk(PlanKind::holiday, fresh.pairOnDisk(PlanKind::holiday));
    // The store now knows the files on disk but did not write them, which is a separate question
    // from whether it may save over them.
    EXPECT_FALSE(store.wroteFilesLast(PlanKind::holiday));
    EXPECT_TRUE(store.save(PlanKind::holiday).ok);
}

// Three obstacles that a save has to overcome by itself: a file in place of the folder, a folder
// in place of the data file, and a data file without write permission.
TEST_F(PlanStoreTest, SaveClearsWhatStandsInTheWay)
{
    // A file where the plan folder must be.
    writeFile(folder, "not a folder");
    test::fill(store, sampleList<HolidayRange>(u"h", 2));
    ASSERT_TRUE(store.save(PlanKind::holiday).ok);
    EXPECT_TRUE(fs::is_directory(folder));

    // A folder named like the data file, with a locked folder inside: it reads as missing.
    const fs::path obstacle = dataPath(PlanKind::everyday);
    writeFile(obstacle / "inner/song.mp3", "x");
    // Without write permission on the inner folder, an ordinary user cannot delete the song in it,
    // so simply removing the tree would fail.
    fs::permissions(obstacle / "inner", fs::perms::owner_read | fs::perms::owner_exec);
    // Gives the kind a valid count file for an empty list, so the data path is the only thing that
    // is wrong.
    writeFile(countPath(PlanKind::everyday), countFileOf(0, ""));
    store.load(PlanKind::everyday);
    EXPECT_TRUE(store.everyday().empty());
    test::fill(store, sampleList<EverydayPlan>(u"d", 2));
    ASSERT_TRUE(store.save(PlanKind::everyday).ok);
    EXPECT_TRUE(fs::is_regular_file(obstacle));

    // A read-only data file.
    fs::permissions(dataPath(PlanKind::holiday), fs::perms::owner_read);
    // Shortens the list to one record, so the result at the end shows that the read-only file was
    // really replaced.
    store.erase(PlanKind::holiday, store.holiday().size() - 1);
    ASSERT_TRUE(store.save(PlanKind::holiday).ok);

    PlanStore reloaded(folder, clock);
    reloaded.load(PlanKind::holiday);
    reloaded.load(PlanKind::everyday);
    EXPECT_EQ(namesOf(reloaded.holiday()), std::vector<std::string> {"h0"});
    EXPECT_EQ(namesOf(reloaded.everyday()), (std::vector<std::string> {"d0", "d1"}));
}

TEST_F(PlanStoreTest, SaveIntoReadOnlyFolderFailsAndKeepsTheOldPair)
{
    // Root may write to a folder whatever its permissions say, so the failure this test needs
    // would not occur.
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root; the failing writer of the crash tests covers this";
    test::fill(store, sampleList<EverydayPlan>(u"old", 2));
    ASSERT_TRUE(store.save(PlanKind::everyday).ok);
    // Reading and entering stay allowed, but no file can be created, renamed or removed in the
    // folder.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);

    test::fill(store, sampleList<EverydayPlan>(u"new", 3));
    const SaveResult result = store.save(PlanKind::everyday);
    // Restored before the first check, so that the reload below and the removal of the temporary
    // home can work however the checks turn out.
    fs::permissions(folder, fs::perms::owner_all);

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(utf8(result.message), "写文件失败：\n" + dataPath(PlanKind::everyday).string() + "\n\nPermission denied");
    PlanStore reloaded(folder, clock);
    reloaded.load(PlanKind::everyday);
    EXPECT_EQ(namesOf(reloaded.everyday()), (std::vector<std::string> {"old0", "old1"}));
}

TEST_F(PlanStoreTest, SortByNameIsStableAndIgnoresCase)
{
    // The second argument is the number of records so far, 0 to 4. It shifts the end date, so the
    // two records named bell can be told apart.
    for (const char16_t* name : {u"bell", u"Alarm", u"Bell", u"alarm", u"bell"})
        store.append(sampleRecord<HolidayRange>(name, int(store.holiday().size())));
    store.sortByName(PlanKind::holiday);
    EXPECT_EQ(namesOf(store.holiday()), (std::vector<std::string> {"Alarm", "alarm", "bell", "Bell", "bell"}));
    // Equal names keep their order: the end dates tell the records apart.
    EXPECT_EQ(store.holiday()[2].dateRange.end.value().day, 7);
    EXPECT_EQ(store.holiday()[4].dateRange.end.value().day, 11);
}

// Collects the kinds in the order in which they are reported, so a test sees how often it was told
// as well as about what.
class CountingObserver final : public PlanStoreObserver {
public:
    void planListChanged(PlanKind kind) override { kinds.push_back(kind); }
    std::vector<PlanKind> kinds;
};

// Reads never count; every named change raises the store's revision and its kind's, and
// tells the observers which kind it was; one that changes nothing does neither.
TEST_F(PlanStoreTest, ChangesRaiseTheRevisionAndAreTold)
{
    CountingObserver observer;
    store.addObserver(&observer);
    // Takes all counters at once: the store's own at index 0, then one for each kind, so the kind
    // at position k is found at k + 1.
    const auto revisions = [&] {
        std::vector<std::uint64_t> values {store.revision()};
        for (PlanKind kind : kAllPlanKinds)
            values.push_back(store.revision(kind));
        return values;
    };
    const std::vector<std::uint64_t> start = revisions();
    (void)store.everyday();
    (void)store.size(PlanKind::holiday);
    (void)store.visit(PlanKind::once, [](const auto& list) { return list.size(); });
    // Saving belongs to the actions that change no list, so it must leave the revisions alone,
    // just like the reads above.
    ASSERT_TRUE(store.save(PlanKind::everyday).ok);
    EXPECT_EQ(revisions(), start);

    using Change = std::function<void()>;
    // The order matters, as each change works on the list left by the one before: the everyday
    // plan is added, altered at position 0 and finally erased. Sorting a single record counts as a
    // change, and so does a load that finds no files.
    const std::pair<PlanKind, Change> changes[] = {
        {PlanKind::everyday, [&] { store.append(sampleRecord<EverydayPlan>(u"a")); }},
        {PlanKind::everyday, [&] { store.replace(0, sampleRecord<EverydayPlan>(u"b")); }},
        {PlanKind::everyday, [&] { store.setDisabled(PlanKind::everyday, 0, true); }},
        {PlanKind::everyday, [&] { store.setNextFireAt<EverydayPlan>(0, at(2024, 3, 5, 7, 0)); }},
        {PlanKind::everyday, [&] { store.markFired<EverydayPlan>(0, at(2024, 3, 5, 7, 0)); }},
        {PlanKind::everyday, [&] { store.sortByName(PlanKind::everyday); }},
        {PlanKind::everyday, [&] { store.erase(PlanKind::everyday, 0); }},
        {PlanKind::holiday, [&] { store.load(PlanKind::holiday); }},
        {PlanKind::once, [&] { store.append(sampleRecord<OncePlan>(u"o")); }},
        {PlanKind::once, [&] { store.removeOncePlans(std::vector<std::size_t> {0}); }},
    };
    for (const auto& [kind, change] : changes) {
        const std::vector<std::uint64_t> before = revisions();
        observer.kinds.clear();
        change();
        const std::vector<std::uint64_t> after = revisions();
        EXPECT_GT(after[0], before[0]);
        // Checks both directions in one comparison: the kind that was changed must have risen and
        // every other kind must not.
        for (std::size_t k = 0; k < kAllPlanKinds.size(); ++k)
            EXPECT_EQ(after[k + 1] > before[k + 1], kAllPlanKinds[k] == kind) << int(kind) << " " << k;
        // Exactly one report for each change, not one for each record or step.
        EXPECT_EQ(observer.kinds, std::vector {kind});
    }
    EXPECT_TRUE(store.everyday().empty());
    EXPECT_TRUE(store.once().empty());

    // An erase or a setDisabled that changes nothing raises nothing and tells nobody.
    store.append(sampleRecord<EverydayPlan>(u"kept"));
    // Disables the plan now, so that disabling it again below is a request without effect.
    store.setDisabled(PlanKind::everyday, 0, true);
    // Positions past the end, a count of zero, an empty selection, an empty list and a flag that
    // already has the wanted value: all are accepted quietly and do nothing.
    const Change nothing[] = {
        [&] { store.erase(PlanKind::everyday, 1); },
        [&] { store.erase(PlanKind::everyday, 0, 0); },
        [&] { store.erase(PlanKind::once, 0); },
        [&] { store.erase(PlanKind::everyday, std::vector<std::size_t> {}); },
        [&] { store.erase(PlanKind::everyday, std::vector<std::size_t> {1, 2}); },
        [&] { store.removeOncePlans(std::vector<std::size_t> {0}); },
        [&] { store.setDisabled(PlanKind::everyday, 0, true); },
        [&] { store.setDisabled(PlanKind::everyday, 1, false); },
        [&] { store.setDisabled(PlanKind::holiday, 0, true); },
    };
    for (std::size_t i = 0; i < std::size(nothing); ++i) {
        const std::vector<std::uint64_t> before = revisions();
        observer.kinds.clear();
        nothing[i]();
        EXPECT_EQ(revisions(), before) << "change " << i;
        EXPECT_TRUE(observer.kinds.empty()) << "change " << i;
    }
    EXPECT_EQ(namesOf(store.everyday()), std::vector<std::string> {"kept"});
    EXPECT_TRUE(store.everyday()[0].disabled);

    // The observer is a local object and is destroyed before the fixture's store, which was given
    // only its address, so it has to be taken off the store first.
    store.removeObserver(&observer);
    observer.kinds.clear();
    store.append(sampleRecord<HolidayRange>(u"h"));
    EXPECT_TRUE(observer.kinds.empty());
}

TEST_F(PlanStoreTest, ErasingPositionsKeepsTheRestInOrder)
{
    test::fill(store, sampleList<EverymonthPlan>(u"m", 6));
    // The positions refer to the list as it was before the call. Erased one after another,
    // position 2 would hit m3 once m0 was gone; here m0, m2 and m5 go.
    store.erase(PlanKind::everymonth, std::vector<std::size_t> {0, 2, 5});
    EXPECT_EQ(namesOf(store.everymonth()), (std::vector<std::string> {"m1", "m3", "m4"}));
    // Past the end: only what exists goes.
    store.erase(PlanKind::everymonth, 2, 10);
    // Position 7 does not exist, and neither replacing nor disabling there may add or alter a
    // record.
    store.replace(7, sampleRecord<EverymonthPlan>(u"nowhere"));
    store.setDisabled(PlanKind::everymonth, 7, true);
    EXPECT_EQ(namesOf(store.everymonth()), (std::vector<std::string> {"m1", "m3"}));
}

} // namespace
} // namespace sonavell
