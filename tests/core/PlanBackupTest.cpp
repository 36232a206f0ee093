/*
 * Writes a small plan store to a zip backup, reads it back into a separate folder and compares the
 * lists, then feeds the reader archives that were altered on purpose. Scene supplies the filled
 * store, a fixed clock and a temporary home, and the tests turn its backup string into files for
 * the unzip and zip programs, which must be installed. Results come back as an error code plus a
 * pointer to the restored plans, so the tests check the code before they follow the pointer.
 * Damage is made either to the finished bytes or to the entries before packing, and which of the
 * two decides the expected error.
 */
#include "plans/PlanBackup.h"

#include "FakeClock.h"
#include "PlanFixtures.h"
#include "TempHome.h"
#include "plans/Folders.h"
#include "plans/ZipArchive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace sonavell {
namespace {

namespace fs = std::filesystem;
using test::at;
using test::sampleList;
using test::TempHome;

// Members are built in the order of declaration. The home has to be in place before planFolder()
// is called, and the clock has to exist before the store that takes it.
struct Scene {
    TempHome home;
    test::FakeClock clock {at(2024, 3, 4, 8, 0, 0)};
    PlanStore store {planFolder(), clock};
    ZipStamp stamp {2024, 3, 4, 8, 0, 0};

    // Fills four of the five kinds. Monthly plans stay empty, so that the restore test also covers
    // a pair of files holding no plan.
    Scene()
    {
        store.replaceList(sampleList<OncePlan>(u"考试", 2));
        store.replaceList(sampleList<EverydayPlan>(u"上课铃", 3));
        store.replaceList(sampleList<EveryweekPlan>(u"早操", 1));
        store.replaceList(sampleList<HolidayRange>(u"国庆", 2));
    }
    // A new empty folder under the temporary home.
    fs::path scratch(const std::string& name) const
    {
        const fs::path folder = home.root() / name;
        fs::create_directories(folder);
        return folder;
    }
    std::string backup()
    {
        // The check is EXPECT because a fatal ASSERT cannot be used in a function that returns a
        // value.
        const PlanBackupWrite written = writePlanBackup(store, scratch("export"), clock, stamp);
        EXPECT_TRUE(written.saved.ok);
        return written.archive;
    }
    fs::path saveArchive(const std::string& bytes, const std::string& name = "plans.zip") const
    {
        const fs::path path = home.root() / name;
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before a command opens it.
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return path;
    }
};

// Gives 0 when the shell command succeeds. The redirection is added to the end of the text, so in
// a command joined with && it covers just the last part.
int run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str());
}

TEST(PlanBackupTest, aBackupRestoresEveryListAndOpensInOtherTools)
{
    Scene s;
    const std::string archive = s.backup();
    const fs::path zip = s.saveArchive(archive);
    // The archive tools of Debian read it as it is: all ten files, checksums right.
    ASSERT_EQ(run("unzip -tq '" + zip.string() + "'"), 0);
    ASSERT_EQ(run("unzip -q -d '" + (s.home.root() / "unpacked").string() + "' '" + zip.string() + "'"), 0);
    for (PlanKind kind : kAllPlanKinds) {
        EXPECT_TRUE(fs::exists(s.home.root() / "unpacked/Sonavell" / countFileName(kind)));
        EXPECT_TRUE(fs::exists(s.home.root() / "unpacked/Sonavell" / dataFileName(kind)));
    }

    const PlanBackupRead read = readPlanBackup(archive, s.scratch("restore"), s.clock);
    // Fatal, since the next lines follow read.plans, which is null after an error.
    ASSERT_EQ(read.error, PlanBackupRead::Error::none);
    EXPECT_EQ(read.plans->once(), s.store.once());
    EXPECT_EQ(read.plans->everyday(), s.store.everyday());
    EXPECT_EQ(read.plans->everyweek(), s.store.everyweek());
    EXPECT_TRUE(read.plans->everymonth().empty());
    EXPECT_EQ(read.plans->holiday(), s.store.holiday());
    // The scratch copy is read only; the plan folder is not touched by a read.
    EXPECT_FALSE(fs::exists(planFolder() / "once_c"));
}

TEST(PlanBackupTest, anArchivePackedAgainByHandRestores)
{
    Scene s;
    const fs::path zip = s.saveArchive(s.backup());
    const fs::path unpacked = s.home.root() / "unpacked";
    ASSERT_EQ(run("unzip -q -d '" + unpacked.string() + "' '" + zip.string() + "'"), 0);
    // Stored without compression into a folder of another name, as another archive tool may.
    fs::rename(unpacked / "Sonavell", unpacked / "备份");
    // Changing folder first makes the stored names start at 备份 instead of at the root. It happens
    // in the command's own shell, so the working folder of the test stays as it was.
    ASSERT_EQ(run("cd '" + unpacked.string() + "' && zip -0 -qr ../again.zip 备份"), 0);
    const PlanBackupRead read = readPlanBackup(test::readFile(s.home.root() / "again.zip"), s.scratch("restore"), s.clock);
    ASSERT_EQ(read.error, PlanBackupRead::Error::none);
    EXPECT_EQ(read.plans->everyday(), s.store.everyday());
}

// The archive of one entry with its directory record given `times` times, all naming the
// same bytes: a few KiB that would unpack to `times` copies.
std::string sharedBytes(const ZipEntry& entry, int times)
{
    const std::string one = writeZip({entry}, {});
    // The end record of a zip file without a comment takes 22 bytes.
    const std::size_t endAt = one.size() - 22;
    // Offset 16 of the end record holds the start of the directory, low byte first. The casts keep
    // bytes above 127 from turning negative, and the last byte is widened before it is shifted by
    // 24.
    const std::size_t centralAt = std::uint8_t(one[endAt + 16]) | std::uint8_t(one[endAt + 17]) << 8
        | std::uint8_t(one[endAt + 18]) << 16 | std::size_t(std::uint8_t(one[endAt + 19])) << 24;
    const std::string central = one.substr(centralAt, endAt - centralAt);
    std::string out = one.substr(0, centralAt);
    for (int i = 0; i < times; ++i)
        out += central;
    std::string end = one.substr(endAt);
    // Writes the low byte first: 1000 in two bytes becomes E8 03.
    const auto put = [&end](std::size_t at, std::uint32_t value, int bytes) {
        for (int b = 0; b < bytes; ++b)
            end[at + b] = char(value >> (8 * b));
    };
    // Both entry counts and the directory size must match the repeated records. The start at
    // offset 16 stays valid, since the directory still begins right after the single entry.
    put(8, times, 2);
    put(10, times, 2);
    put(12, std::uint32_t(central.size() * times), 4);
    return out + end;
}

TEST(PlanBackupTest, damagedArchivesAndPairsAreRefused)
{
    Scene s;
    const std::string archive = s.backup();
    const std::vector<ZipEntry> entries = readZip(archive).entries;
    ASSERT_EQ(entries.size(), 10u);
    auto without = [&](std::string_view name) {
        std::vector<ZipEntry> kept;
        for (const ZipEntry& e : entries)
            if (e.name != name)
                kept.push_back(e);
        return writeZip(kept, s.stamp);
    };
    // The bit is flipped before packing, so the archive itself is sound and the damage shows up as
    // a data file that disagrees with its count file. The named entry must not be empty.
    auto changed = [&](std::string_view name) {
        std::vector<ZipEntry> edited = entries;
        for (ZipEntry& e : edited)
            if (e.name == name)
                e.bytes[e.bytes.size() / 2] ^= 1;
        return writeZip(edited, s.stamp);
    };
    std::string flipped = archive;
    // Relies on once_c being the first entry: 30 bytes of header and the 15 characters of
    // "Sonavell/once_c" put this at index 55. The checksum was written before the change and no
    // longer fits.
    flipped[30 + 15 + 10] ^= 1; // inside once_c's stored bytes, after its header and name

    const fs::path unpacked = s.home.root() / "unpacked";
    ASSERT_EQ(run("unzip -q -d '" + unpacked.string() + "' '" + s.saveArchive(archive).string() + "'"), 0);
    ASSERT_EQ(run("cd '" + unpacked.string() + "' && zip -9 -qr ../deflated.zip Sonavell"), 0);

    struct Case {
        const char* what;
        std::string archive;
        PlanBackupRead::Error error;
        // Compared for damagedPair alone; the other rows leave the default.
        PlanKind kind = PlanKind::once;
    };
    const Case cases[] = {
        {"not a zip file", "once_c once_d", PlanBackupRead::Error::notZip},
        {"cut short", archive.substr(0, archive.size() / 2), PlanBackupRead::Error::notZip},
        {"a changed byte", flipped, PlanBackupRead::Error::damagedFile},
        {"compressed by another tool", test::readFile(s.home.root() / "deflated.zip"), PlanBackupRead::Error::compressed},
        {"no plan file", writeZip({{"notes.txt", "hello"}}, s.stamp), PlanBackupRead::Error::noPlanFiles},
        {"plan files under a path that climbs", writeZip({{"../once_c", "x"}, {"./once_d", "y"}, {"/once_c", "z"},
                                                           {"a\\b/once_d", "w"}, {"Sonavell/x/once_c", "v"}},
                                                          s.stamp),
         PlanBackupRead::Error::noPlanFiles},
        {"entries sharing their bytes", sharedBytes({"Sonavell/holiday_d", std::string(4096, 'x')}, 1000),
         PlanBackupRead::Error::notZip},
        {"a data file without its count file", without("Sonavell/everyday_c"), PlanBackupRead::Error::damagedPair,
         PlanKind::everyday},
        {"a data file that is not the one counted", changed("Sonavell/holiday_d"), PlanBackupRead::Error::damagedPair,
         PlanKind::holiday},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder named after the case keeps what one read leaves behind away from the next.
        const PlanBackupRead read = readPlanBackup(c.archive, s.scratch(std::string("restore-") + c.what), s.clock);
        EXPECT_EQ(read.error, c.error);
        EXPECT_EQ(read.plans, nullptr);
        if (c.error == PlanBackupRead::Error::damagedPair) {
            EXPECT_EQ(read.kind, c.kind);
        }
    }
}

} // namespace
} // namespace sonavell
