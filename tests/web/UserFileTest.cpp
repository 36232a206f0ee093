// The console's users file: what it reads, the single password of earlier versions taken as
// the first admin, and a file it did not write refused whole, left as it was.

#include "PasswordFile.h"

#include "TempHome.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace sonavell::web {
namespace {

// Drives the reading and writing of the users file against real files in a temporary home.
// UserFiles only names two paths in it and creates neither file, so a test decides which of them
// exist before it calls readUsers with both. That call gives either a list, which also tells
// whether it came from the old password file, or no value and a reason in the string passed along.
// The last test needs no files and checks the rules for roles and names directly.
struct UserFiles {
    test::TempHome home;
    QString users = QString::fromStdString((home.root() / "web-users.txt").string());
    QString old = QString::fromStdString((home.root() / "web-password.hash").string());
    // Hashing is slow on purpose: one hash serves every case.
    static const std::string& hash()
    {
        // Made on the first call and kept for the whole run, so later calls return the same string
        // and tests can compare file contents with it.
        static const std::string value = hashPassword("correct horse");
        return value;
    }
};

TEST(UserFileTest, WritesAndReadsBackEveryRoleOwnerOnly)
{
    UserFiles files;
    const QList<WebUser> written {{QStringLiteral("admin"), Role::admin, UserFiles::hash()},
                                  {QStringLiteral("张老师"), Role::duty, UserFiles::hash()},
                                  {QStringLiteral("guard"), Role::view, UserFiles::hash()}};
    QString why;
    ASSERT_TRUE(writeUsers(files.users, written, &why)) << why.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(files.users).constData(), &info), 0);
    // The mask drops the file type bits that st_mode also carries: a regular file with 0100600
    // gives 0600, read and write for the owner and nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string text = test::readFile(files.users.toStdString());
    // One user per line, with name, role and hash parted by tabs.
    EXPECT_NE(text.find("张老师\tduty\t$argon2"), std::string::npos);
    EXPECT_EQ(text.find("correct horse"), std::string::npos);

    const std::optional<UserList> read = readUsers(files.users, files.old, &why);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->fromOldPasswordFile);
    ASSERT_EQ(read->users.size(), 3);
    EXPECT_EQ(read->users[1].name, QStringLiteral("张老师"));
    EXPECT_EQ(read->users[1].role, Role::duty);
    EXPECT_EQ(read->users[2].role, Role::view);
    EXPECT_EQ(adminCount(read->users), 1);
    EXPECT_TRUE(passwordMatches(findUser(read->users, QStringLiteral("guard"))->hash, "correct horse"));
    EXPECT_FALSE(passwordMatches(read->users[0].hash, "wrong horse"));
}

TEST(UserFileTest, TheOldSinglePasswordIsTheAdminUntilAUsersFileIsThere)
{
    UserFiles files;
    QString why;
    // With neither file there the result is an empty list, not a missing value; a missing value
    // means a file was refused.
    std::optional<UserList> read = readUsers(files.users, files.old, &why);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->users.isEmpty());

    // The newline after the hash must not become part of it, or the password check below would
    // fail.
    test::writeFile(files.old.toStdString(), UserFiles::hash() + "\n");
    read = readUsers(files.users, files.old, &why);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->fromOldPasswordFile);
    ASSERT_EQ(read->users.size(), 1);
    EXPECT_EQ(read->users[0].name, QStringLiteral("admin"));
    EXPECT_EQ(read->users[0].role, Role::admin);
    EXPECT_TRUE(passwordMatches(read->users[0].hash, "correct horse"));

    // Once written, the users file is what counts; the old file stays as it was.
    ASSERT_TRUE(writeUsers(files.users, {{QStringLiteral("duty"), Role::duty, UserFiles::hash()},
                                         {QStringLiteral("admin"), Role::admin, UserFiles::hash()}}, &why));
    // Both files now exist and both have an admin. Two users, not three, shows that the lists are
    // not merged.
    read = readUsers(files.users, files.old, &why);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->fromOldPasswordFile);
    EXPECT_EQ(read->users.size(), 2);
    EXPECT_EQ(test::readFile(files.old.toStdString()), UserFiles::hash() + "\n");
}

TEST(UserFileTest, RefusesAFileItDidNotWriteAndLeavesItAlone)
{
    const std::string hash = UserFiles::hash();
    // Each text breaks one rule. In the last one both lines are valid alone, so the reader has to
    // compare names across lines.
    const struct {
        const char* why;
        std::string text;
    } cases[] = {
        {"two fields", "admin\tadmin\n"},
        {"an unknown role", "admin\troot\t" + hash + "\n"},
        {"no hash", "admin\tadmin\tsecret\n"},
        {"a name with a space", "a b\tadmin\t" + hash + "\n"},
        {"a name given twice", "admin\tadmin\t" + hash + "\nadmin\tview\t" + hash + "\n"},
    };
    for (const auto& c : cases) {
        UserFiles files;
        // A good old password file lies beside the bad users file, so this also shows that a
        // refusal does not fall back to the old password.
        test::writeFile(files.old.toStdString(), hash + "\n");
        test::writeFile(files.users.toStdString(), c.text);
        QString why;
        EXPECT_FALSE(readUsers(files.users, files.old, &why)) << c.why;
        EXPECT_TRUE(why.contains(QStringLiteral("line"))) << c.why << ": " << why.toStdString();
        EXPECT_EQ(test::readFile(files.users.toStdString()), c.text) << c.why;
    }
    // Comments, blank lines, CRLF and the Chinese names of the roles are read.
    UserFiles files;
    // Four lines give two users: the # line and the line holding only a carriage return are
    // skipped.
    test::writeFile(files.users.toStdString(), "# users\r\n\r\nadmin\t管理\t" + hash + "\r\nguard\t查看\t" + hash + "\r\n");
    QString why;
    const std::optional<UserList> read = readUsers(files.users, files.old, &why);
    ASSERT_TRUE(read) << why.toStdString();
    ASSERT_EQ(read->users.size(), 2);
    EXPECT_EQ(read->users[1].role, Role::view);
}

TEST(UserFileTest, RolesByEitherNameAndWhatTheyMayDo)
{
    // Role names are case-sensitive, so "Admin" gives no role. In rows without a role the change
    // column is not checked.
    const struct {
        const char* text;
        std::optional<Role> role;
        bool change;
    } cases[] = {
        {"view", Role::view, false}, {"查看", Role::view, false}, {"duty", Role::duty, true},
        {"值班", Role::duty, true},  {"admin", Role::admin, true}, {"管理", Role::admin, true},
        {"Admin", std::nullopt, false}, {"", std::nullopt, false},
    };
    for (const auto& c : cases) {
        const std::optional<Role> role = roleOf(QString::fromUtf8(c.text));
        EXPECT_EQ(role, c.role) << c.text;
        if (role)
            EXPECT_EQ(mayChange(*role), c.change) << c.text;
    }
    EXPECT_FALSE(mayReadAudit(Role::view));
    EXPECT_TRUE(mayReadAudit(Role::duty));
    // A tab in a name would split it into two fields, and a leading # would make its line a
    // comment. The last name has 34 digits.
    for (const char* name : {"", "a b", "tab\there", "x@y", "#admin", "0123456789012345678901234567890123"})
        EXPECT_FALSE(isValidUserName(QString::fromUtf8(name))) << name;
    EXPECT_TRUE(isValidUserName(QStringLiteral("张老师")));
}

} // namespace
} // namespace sonavell::web
