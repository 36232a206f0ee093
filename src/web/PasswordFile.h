#pragma once
// The console's users: each a name, a role and a password kept only as a salted Argon2id hash
// (libsodium's crypto_pwhash_str), one user a line of web-users.txt ("NAME<tab>ROLE<tab>HASH"),
// a file that only its owner can read. Where that file is absent, the hash file of the single
// password of earlier versions is the user "admin" with the admin role.

#include <QList>
#include <QString>

#include <optional>
#include <string>

namespace sonavell::web {

// 查看: every page, no button; 值班: stop, stop all, ring now; 管理: all of that and the users.
enum class Role { view, duty, admin };

// "view", "duty", "admin" as the file holds them.
QString roleKey(Role role);
// The file's key or the Chinese name (查看, 值班, 管理).
std::optional<Role> roleOf(const QString& text);
QString roleName(Role role); // 查看, 值班, 管理
bool mayChange(Role role);   // stop, stop all, ring now
bool mayReadAudit(Role role);

struct WebUser {
    QString name;
    Role role = Role::view;
    std::string hash;
};

inline constexpr char kFirstAdminName[] = "admin";

// 1 to 32 characters, none of them a space, a control character or a tab.
bool isValidUserName(const QString& name);

struct UserList {
    QList<WebUser> users;
    bool fromOldPasswordFile = false; // web-users.txt is absent, the single password stands in
};

// The users of `usersFile`, else the old single password's admin, else none; nullopt (and
// `why`) when the users file is there but not one this program wrote.
std::optional<UserList> readUsers(const QString& usersFile, const QString& oldPasswordFile, QString* why);
const WebUser* findUser(const QList<WebUser>& users, const QString& name);
int adminCount(const QList<WebUser>& users);

bool passwordMatches(const std::string& hash, const QByteArray& password);
// The salted hash of the password; empty on failure.
std::string hashPassword(const QByteArray& password);
// Writes every user all or nothing (a temporary file, synced, renamed over it), mode 0600.
bool writeUsers(const QString& usersFile, const QList<WebUser>& users, QString* why);

// Writes a file all or nothing, as writeUsers does, readable by its owner only.
bool writePrivateFile(const QString& file, const std::string& text, QString* why);
// The whole of a small regular file; nullopt when it is absent, and then `*refused` when it
// is there but larger than `limit`, not a plain file or unreadable.
std::optional<std::string> readSmallFile(const QString& file, std::size_t limit, bool* refused);

// The checks a new password must pass; empty when it does.
QString passwordProblem(const QByteArray& password);

// The command line's changes, each reading the password (twice from a terminal, without
// echo; else one line of standard input) where it needs one; the exit status.
// --set-web-password: the password of "admin", who is created as an admin when missing.
int setPasswordInteractively(const QString& usersFile, const QString& oldPasswordFile);
int addUserInteractively(const QString& usersFile, const QString& oldPasswordFile, const QString& name,
                         const QString& role);
int removeUser(const QString& usersFile, const QString& oldPasswordFile, const QString& name);

} // namespace sonavell::web
