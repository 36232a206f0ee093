/*
 * Checks the folder lookups, the helpers that prepare or remove paths, and the file digest against
 * a real directory tree. Each test builds a TempHome first, and the paths it expects are formed
 * from that object. The lookups read the environment and user-dirs.dirs again on each call, so a
 * test can change either one and expect the next call to answer differently. The tests on creating
 * and removing paths go further and look at what is left on disk, permissions and link targets
 * included.
 */
#include "plans/Folders.h"

#include "PlanFixtures.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace sonavell {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempHome;
using test::writeFile;

// The values repeat every 251 bytes, which does not divide a power of two, so neighbouring blocks
// differ: with 1024-byte blocks the second starts at value 20 (1024 = 4 * 251 + 20). A digest that
// read one block twice or swapped two would come out wrong.
std::string pattern(std::size_t size)
{
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i)
        bytes += char(i % 251);
    return bytes;
}

TEST(Folders, DocumentsFolderFollowsUserDirsFile)
{
    struct Case { const char* what; const char* userDirs; const char* expectedUnderHome; };
    // A value that cannot be used gives the same answer as no file at all, Documents under home.
    // The $HOMEX row matters because a bare prefix test for $HOME would accept it and keep "X/a"
    // as the rest.
    const Case cases[] = {
        {"no file", nullptr, "Documents"},
        {"relocated under home", "XDG_DOCUMENTS_DIR=\"$HOME/文档\"\n", "文档"},
        {"braced variable", "XDG_DOCUMENTS_DIR=\"${HOME}/Docs\"\n", "Docs"},
        {"home itself", "XDG_DOCUMENTS_DIR=\"$HOME\"\n", ""},
        {"comments, other keys, last line wins",
         "# XDG_DOCUMENTS_DIR=\"$HOME/commented\"\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_DOCUMENTS_DIR=\"$HOME/first\"\n  XDG_DOCUMENTS_DIR = \"$HOME/second\"\n", "second"},
        {"escaped quote", "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n", "My \"Docs\""},
        {"relative value ignored", "XDG_DOCUMENTS_DIR=\"Documents2\"\n", "Documents"},
        {"other variable is not HOME", "XDG_DOCUMENTS_DIR=\"$HOMEX/a\"\n", "Documents"},
        {"unclosed quote ignored", "XDG_DOCUMENTS_DIR=\"$HOME/open\n", "Documents"},
    };
    for (const Case& c : cases) {
        // A new home for each row keeps one row's user-dirs.dirs away from the next, so "no file"
        // holds wherever it stands in the table.
        TempHome home;
        if (c.userDirs)
            writeFile(home.configHome() / "user-dirs.dirs", c.userDirs);
        const std::string under = c.expectedUnderHome;
        // Appending an empty path would add a trailing separator, and "/h/" does not compare equal
        // to "/h". The row for home itself therefore compares with the bare home path.
        EXPECT_EQ(documentsFolder(), under.empty() ? home.home() : home.home() / under) << c.what;
        EXPECT_EQ(planFolder(), documentsFolder() / "Sonavell") << c.what;
    }

    TempHome home;
    writeFile(home.configHome() / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/srv/shared docs\"\n");
    EXPECT_EQ(documentsFolder(), fs::path("/srv/shared docs"));
    // With XDG_CONFIG_HOME set, the file under ~/.config no longer counts.
    setenv("XDG_CONFIG_HOME", (home.root() / "config").c_str(), 1);
    EXPECT_EQ(documentsFolder(), home.home() / "Documents");
    writeFile(home.root() / "config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/elsewhere\"\n");
    EXPECT_EQ(documentsFolder(), home.home() / "elsewhere");
}

TEST(Folders, AppDataFolderIsXdgConfigHome)
{
    TempHome home;
    EXPECT_EQ(appDataFolder(), home.home() / ".config");
    EXPECT_EQ(settingsFolder(), home.home() / ".config/Sonavell");
    setenv("XDG_CONFIG_HOME", (home.root() / "cfg").c_str(), 1);
    EXPECT_EQ(settingsFolder(), home.root() / "cfg/Sonavell");
    // A relative XDG_CONFIG_HOME is ignored and the default under home applies again, so the
    // settings never depend on the current directory.
    setenv("XDG_CONFIG_HOME", "relative/cfg", 1);
    EXPECT_EQ(appDataFolder(), home.home() / ".config");
}

TEST(Folders, CreateParentFoldersCreatesTheLastOnlyWhenAsked)
{
    TempHome home;
    const fs::path file = home.root() / "a/b/plan_d";
    // With false the last component is taken as a file name and only a and a/b are made. The
    // second call with true finds those two in place already and adds plan_d as a folder.
    createParentFolders(file, false);
    EXPECT_TRUE(fs::is_directory(home.root() / "a/b"));
    EXPECT_FALSE(fs::exists(file));
    createParentFolders(file, true);
    EXPECT_TRUE(fs::is_directory(file));
}

TEST(Folders, RemoveFolderTreeRemovesLockedContentButNotWhatLinksPointTo)
{
    TempHome home;
    const fs::path tree = home.root() / "tree";
    writeFile(tree / "locked/deep/song.mp3", "x");
    writeFile(tree / "readonly.txt", "y");
    writeFile(home.root() / "outside/keep.txt", "z");
    fs::create_directory_symlink(home.root() / "outside", tree / "link");
    fs::permissions(tree / "readonly.txt", fs::perms::owner_read);
    // Without the execute bit deep can be listed but song.mp3 in it cannot be reached, and without
    // the write bit on locked no entry can be taken out of it. For an ordinary user the removal
    // works only if it restores permissions on the way down.
    fs::permissions(tree / "locked/deep", fs::perms::owner_read);
    fs::permissions(tree / "locked", fs::perms::owner_read | fs::perms::owner_exec);

    removeFolderTree(tree);

    // symlink_status looks at the name itself, so even a dangling link left there would count as
    // existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    EXPECT_EQ(readFile(home.root() / "outside/keep.txt"), "z");
}

TEST(Folders, ClearWayForFileRemovesObstaclesAndMakesTheFileWritable)
{
    TempHome home;
    const fs::path folder = home.root() / "docs/Sonavell";
    writeFile(folder, "a file where the folder belongs");
    clearWayForFile(folder / "once_c");
    EXPECT_TRUE(fs::is_directory(folder));

    // The second obstacle is a folder with content at the file's own name, which a plain remove of
    // an empty directory could not clear.
    writeFile(folder / "once_d/inner.txt", "x");
    clearWayForFile(folder / "once_d");
    EXPECT_FALSE(fs::exists(folder / "once_d"));

    writeFile(folder / "once_c", "old");
    fs::permissions(folder / "once_c", fs::perms::owner_read);
    clearWayForFile(folder / "once_c");
    // An existing plain file is no obstacle: it gains the owner's write bit and keeps its content.
    EXPECT_NE(fs::status(folder / "once_c").permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(readFile(folder / "once_c"), "old");
}

TEST(Folders, FileDigestIsTheStandardMd5)
{
    TempHome home;
    struct Case { std::string bytes; const char* md5; };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {pattern(1024), "9ee0a0e0c0bc0f1ff29d663d1fdf0743"}, // exactly one block
        {pattern(2500), "babbd9d63dca99cb8d4cc054ba70829d"}, // blocks and a tail
    };
    for (const Case& c : cases) {
        const fs::path file = home.root() / "digest";
        writeFile(file, c.bytes);
        Md5Digest digest {};
        ASSERT_TRUE(fileDigest(file, digest));
        EXPECT_EQ(test::hex(digest), c.md5) << c.bytes.size();
        // The same bytes are digested in memory too, so a failure of only the line above points at
        // the file reading and not at the algorithm.
        EXPECT_EQ(test::hex(md5Of(std::as_bytes(std::span(c.bytes.data(), c.bytes.size())))), c.md5);
    }

    Md5Digest untouched;
    // The fill value shows that a failed call leaves the caller's digest alone; the first and last
    // of the 16 bytes are sampled.
    untouched.fill(0xAB);
    EXPECT_FALSE(fileDigest(home.root() / "missing", untouched));
    EXPECT_FALSE(fileDigest(home.root(), untouched)); // a folder is no file
    EXPECT_EQ(untouched[0], 0xAB);
    EXPECT_EQ(untouched[15], 0xAB);
}

} // namespace
} // namespace sonavell
