#include "options/Options.h"

#include "text/Text.h"
#include "plans/Folders.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <span>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sonavell {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

struct OptionsTest : ::testing::Test {
    test::TempHome home;
    fs::path folder = settingsFolder();
    Options options {folder};

    std::string load()
    {
        return toUtf8(options.load());
    }
};

TEST_F(OptionsTest, DefaultsWithoutAFileAndAnEmptyLogAfterwards)
{
    ASSERT_FALSE(fs::exists(folder));
    EXPECT_EQ(load(), "");
    EXPECT_EQ(options.tabIndex, 2);
    EXPECT_EQ(options.volume, -500);
    EXPECT_EQ(options.mute, 0);
    EXPECT_EQ(options.filePath(), home.configHome() / "Sonavell/options.ini");
    ASSERT_TRUE(fs::is_regular_file(folder / "playLog.txt"));
    EXPECT_EQ(fs::file_size(folder / "playLog.txt"), 0u);
    EXPECT_FALSE(fs::exists(options.filePath())) << "loading writes no options";

    // An existing log is left alone.
    writeFile(folder / "playLog.txt", "old line\r\n");
    load();
    EXPECT_EQ(readFile(folder / "playLog.txt"), "old line\r\n");
}

TEST_F(OptionsTest, StoredValuesAndTheirCorrections)
{
    struct Case { const char* file; int tab; int volume; int mute; };
    const Case cases[] = {
        {"[options]\ntab_index=3\nvolume=9000\nbMute=1\n", 3, -1000, 1},
        {"[options]\ntab_index=4\n", 2, -500, 0},            // the holiday tab is never restored
        {"[options]\ntab_index=9\n", 2, -500, 0},
        {"[options]\ntab_index=-1\n", 2, -500, 0},
        {"[options]\ntab_index=0\nvolume=10000\n", 0, 0, 0},
        {"[options]\nvolume=0\n", 2, -10000, 0},
        {"[options]\nvolume=10001\n", 2, -500, 0},
        {"[options]\nvolume=-1\n", 2, -500, 0},
        {"[options]\nbMute=7\n", 2, -500, 7},                 // any non-zero value is muted
        // CR LF, blanks, case, other sections and keys, a byte-order mark.
        {"\xEF\xBB\xBF[other]\r\ntab_index=1\r\n[ Options ]\r\n x=1\r\n TAB_INDEX = 1 \r\nVolume=5000\r\n", 1, -5000, 0},
        // The first of a repeated key counts; a section's keys end at the next section.
        {"[options]\ntab_index=1\ntab_index=3\n[more]\nvolume=1\n", 1, -500, 0},
        // Text that is not a decimal number: leading digits with an optional sign, else 0.
        {"[options]\ntab_index=1abc\nvolume=+7000x\nbMute=yes\n", 1, -3000, 0},
        {"[options]\ntab_index=\nvolume=\"8000\"\nbMute=0x10\n", 2, -2000, 0}, // empty: the default
        {"[options]\nvolume=99999999999\n", 2, -500, 0},
        {"tab_index=1\n", 2, -500, 0},                        // outside any section
        {"", 2, -500, 0},
    };
    for (const Case& c : cases) {
        writeFile(options.filePath(), c.file);
        Options read(folder);
        EXPECT_EQ(toUtf8(read.load()), "") << c.file;
        EXPECT_EQ(read.tabIndex, c.tab) << c.file;
        EXPECT_EQ(read.volume, c.volume) << c.file;
        EXPECT_EQ(read.mute, c.mute) << c.file;
    }

    // Saved as UTF-16 by a Windows editor.
    std::string utf16 = "\xFF\xFE";
    for (const char c : std::string_view("[options]\r\ntab_index=1\r\nvolume=4000\r\n"))
        utf16 += std::string {c, '\0'};
    writeFile(options.filePath(), utf16);
    load();
    EXPECT_EQ(options.tabIndex, 1);
    EXPECT_EQ(options.volume, -6000);
}

TEST_F(OptionsTest, SaveWritesExactlyTheThreeKeysInOrder)
{
    writeFile(options.filePath(), "[extra]\na=b\n[options]\nbMute=7\nvolume=2500\nmine=kept?\ntab_index=1\n");
    load();
    EXPECT_EQ(options.mute, 7);
    options.tabIndex = 3;
    EXPECT_EQ(toUtf8(options.save()), "");
    EXPECT_EQ(readFile(options.filePath()), "[options]\ntab_index=3\nvolume=2500\nbMute=7\n");

    Options again(folder);
    again.load();
    EXPECT_EQ(again.tabIndex, 3);
    EXPECT_EQ(again.volume, -7500);
    EXPECT_EQ(again.mute, 7) << "written back unchanged";

    // The holiday tab is saved as it is, and restored as tab 2.
    again.tabIndex = 4;
    again.save();
    EXPECT_EQ(readFile(options.filePath()), "[options]\ntab_index=4\nvolume=2500\nbMute=7\n");
    // No temporary file is left behind.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++entries;
    EXPECT_EQ(entries, 2); // options.ini and playLog.txt
}

TEST_F(OptionsTest, ObstaclesAreClearedBeforeASave)
{
    // A read-only file is rewritten.
    writeFile(options.filePath(), "[options]\ntab_index=1\n");
    fs::permissions(options.filePath(), fs::perms::owner_read);
    options.tabIndex = 0;
    EXPECT_EQ(toUtf8(options.save()), "");
    EXPECT_EQ(readFile(options.filePath()), "[options]\ntab_index=0\nvolume=9500\nbMute=0\n");

    // A folder where the file should be: loading ignores it, saving removes it with its contents.
    fs::remove(options.filePath());
    writeFile(options.filePath() / "inside/file.txt", "x");
    EXPECT_EQ(load(), "");
    EXPECT_EQ(options.tabIndex, 2);
    EXPECT_EQ(toUtf8(options.save()), "");
    EXPECT_TRUE(fs::is_regular_file(options.filePath()));

    // A file where the folder should be is deleted.
    fs::remove_all(folder);
    writeFile(folder, "not a folder");
    EXPECT_EQ(toUtf8(options.save()), "");
    EXPECT_EQ(readFile(options.filePath()), "[options]\ntab_index=2\nvolume=9500\nbMute=0\n");
}

TEST_F(OptionsTest, FilesOfOneMebibyteAreDeletedAtLoad)
{
    const std::string head = "[options]\ntab_index=3\n";
    struct Case { std::uintmax_t size; bool kept; };
    for (const Case c : {Case {Options::kMaxFileSize - 1, true}, Case {Options::kMaxFileSize, false},
                         Case {Options::kMaxFileSize + 10, false}}) {
        writeFile(options.filePath(), head + std::string(c.size - head.size(), ' '));
        fs::permissions(options.filePath(), fs::perms::owner_read);
        Options read(folder);
        EXPECT_EQ(toUtf8(read.load()), "");
        EXPECT_EQ(fs::exists(options.filePath()), c.kept) << c.size;
        EXPECT_EQ(read.tabIndex, c.kept ? 3 : 2) << c.size;
        if (c.kept)
            fs::permissions(options.filePath(), fs::perms::owner_all);
    }
}

TEST_F(OptionsTest, SpecialFilesAtThePathDoNotHangTheStart)
{
    fs::create_directories(folder);
    ASSERT_EQ(mkfifo(options.filePath().c_str(), 0600), 0);
    EXPECT_EQ(load(), "");
    EXPECT_EQ(options.tabIndex, 2);
    fs::remove(options.filePath());
    fs::create_symlink("/dev/zero", options.filePath());
    EXPECT_EQ(load(), "");
    EXPECT_EQ(options.volume, -500);
}

TEST_F(OptionsTest, UnreadableFileIsReportedAndTheDefaultsApply)
{
    // Reading /proc/self/mem from its start fails even for root.
    fs::create_directories(folder);
    fs::create_symlink("/proc/self/mem", options.filePath());
    const std::string message = load();
    EXPECT_EQ(message, "读文件失败：\n" + options.filePath().string() + "\n\nInput/output error");
    EXPECT_EQ(options.tabIndex, 2);
    EXPECT_EQ(options.volume, -500);
}

// A writer whose file writes stop after `budget` bytes, as on a full disk, or whose renames fail.
class FailingWriter final : public PosixFileWriter {
public:
    FailingWriter(std::size_t budget, bool renameFails) : m_budget(budget), m_renameFails(renameFails) {}

    int writeFile(const fs::path& path, std::span<const std::byte> bytes) override
    {
        if (bytes.size() <= m_budget)
            return PosixFileWriter::writeFile(path, bytes);
        PosixFileWriter::writeFile(path, bytes.first(m_budget));
        return ENOSPC;
    }
    int replaceFile(const fs::path& from, const fs::path& to) override
    {
        return m_renameFails ? EIO : PosixFileWriter::replaceFile(from, to);
    }

private:
    std::size_t m_budget;
    bool m_renameFails;
};

TEST_F(OptionsTest, FailedSaveIsReportedAndLeavesTheOldFile)
{
    const std::string old = "[options]\ntab_index=1\nvolume=100\nbMute=0\n";
    struct Case { std::size_t budget; bool renameFails; const char* reason; };
    for (const Case c : {Case {0, false, "No space left on device"}, Case {20, false, "No space left on device"},
                         Case {1000, true, "Input/output error"}}) {
        writeFile(options.filePath(), old);
        FailingWriter writer(c.budget, c.renameFails);
        Options failing(folder, writer);
        failing.tabIndex = 3;
        EXPECT_EQ(toUtf8(failing.save()), "写文件失败：\n" + options.filePath().string() + "\n\n" + c.reason);
        EXPECT_EQ(readFile(options.filePath()), old);
        int entries = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
            ++entries;
        EXPECT_EQ(entries, 1) << "no temporary file left behind";
    }

    // A folder name longer than any file system allows: nothing can be created in it.
    Options nowhere(home.root() / std::string(300, 'x'));
    EXPECT_EQ(toUtf8(nowhere.save()), "写文件失败：\n" + nowhere.filePath().string() + "\n\nFile name too long");
}

TEST_F(OptionsTest, StartUpRemovesTheTemporariesOfSavesWhoseProcessIsGone)
{
    // A child that has ended gives the id of a process that is surely gone.
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string goneTemporary = "options.ini." + std::to_string(gone) + ".tmp";
    const std::string ownTemporary = "options.ini." + std::to_string(getpid()) + ".tmp";
    // The parent of the test runs; a copy of the program with that id may be saving now.
    const std::string runningTemporary = "options.ini." + std::to_string(getppid()) + ".tmp";
    for (const std::string& name : {goneTemporary, ownTemporary, runningTemporary, std::string("options.ini.x.tmp")})
        writeFile(folder / name, "[options]\n");

    options.removeStaleTemporaries();
    EXPECT_FALSE(fs::exists(folder / goneTemporary));
    EXPECT_FALSE(fs::exists(folder / ownTemporary));
    EXPECT_TRUE(fs::exists(folder / runningTemporary));
    EXPECT_TRUE(fs::exists(folder / "options.ini.x.tmp")) << "not a name of ours";
}

} // namespace
} // namespace sonavell
