/*
 * Keeps the console's accounts in one text file and carries out the command line's changes to
 * them. A change reads and checks the whole list, alters it in memory and replaces the file in one
 * step; a new password is hashed before it enters the list. A command that fails says so on
 * standard error and leaves the users file as it was. While the users file is absent, the list is
 * built from the older password file, so the first successful change carries that account over and
 * the older file is no longer consulted.
 */
#include "PasswordFile.h"

#include <QDir>
#include <QFileInfo>

#include <sodium.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace sonavell::web {
namespace {

// Both limits count bytes, not characters: three Chinese characters are 9 bytes in UTF-8 and pass
// the minimum of 8.
constexpr std::size_t kMinPasswordBytes = 8;
constexpr std::size_t kMaxPasswordBytes = 1024;
constexpr qsizetype kMaxUserNameLength = 32;
constexpr std::size_t kMaxUsersFileBytes = 256 * 1024;
// The leading '#' makes readUsers skip this line when the file is read back.
constexpr char kUsersFileHeader[] = "# Sonavell web console users: NAME<tab>ROLE<tab>HASH";

// write may take only part of the data or be interrupted by a signal, so the rest is offered
// again. On failure some bytes may already be written, which is why the caller works on a
// temporary file.
bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// One line from the stream, without its line break; false at the end of the input.
bool readLine(std::FILE* in, QByteArray& line)
{
    line.clear();
    // An int, not a char, so that EOF stays distinct from the byte 0xFF.
    for (int c; (c = std::fgetc(in)) != EOF;) {
        if (c == '\n')
            return true;
        // One byte over the limit is kept: a line of 3000 bytes ends as 1025 and fails the length
        // check, where a cut at 1024 would pass as a shortened password.
        if (line.size() > qsizetype(kMaxPasswordBytes))
            continue; // too long: refused below, but the rest of the line is read
        line.append(char(c));
    }
    // A last line without a line break still counts as a line.
    return !line.isEmpty();
}

QByteArray readHidden(const char* prompt, bool& ok)
{
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    termios saved {};
    const bool terminal = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        // Only the echo is turned off, so the terminal's own line editing still works. TCSAFLUSH
        // also discards what was typed before the prompt and not yet read.
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    QByteArray line;
    ok = readLine(stdin, line);
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The user's Enter was not echoed either, so the line break is printed here.
        std::fputs("\n", stderr);
    }
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// Clearing alone would free the memory with the password still in it. data() detaches a shared
// QByteArray, so a secret must not have been copied before, or only a fresh copy is zeroed.
void wipe(QByteArray& secret)
{
    if (!secret.isEmpty())
        sodium_memzero(secret.data(), std::size_t(secret.size()));
    secret.clear();
}

} // namespace

std::optional<std::string> readSmallFile(const QString& file, std::size_t limit, bool* refused)
{
    *refused = false;
    const QByteArray path = QFile::encodeName(file);
    // The kind of file is known only after opening: O_NONBLOCK keeps a FIFO without a writer from
    // hanging the call, and O_NOCTTY keeps a terminal device from becoming the controlling
    // terminal.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    // Only a missing file leaves `*refused` false; readUsers depends on this to tell "no users
    // file yet" from "there, but unusable".
    if (fd < 0) {
        *refused = errno != ENOENT;
        return std::nullopt;
    }
    struct stat info {};
    std::string bytes;
    // The checks go through the open descriptor rather than the path, so the file that is checked
    // is the file that is read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || std::size_t(info.st_size) > limit) {
        ::close(fd);
        *refused = true;
        return std::nullopt;
    }
    // Room for one byte more than allowed shows when a file has grown since fstat: with a limit of
    // 262144, a total of 262145 is refused instead of being cut off silently.
    bytes.resize(limit + 1);
    std::size_t total = 0;
    for (ssize_t n; total < bytes.size() && (n = ::read(fd, bytes.data() + total, bytes.size() - total)) != 0;) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            *refused = true;
            return std::nullopt;
        }
        total += std::size_t(n);
    }
    ::close(fd);
    if (total > limit) {
        *refused = true;
        return std::nullopt;
    }
    bytes.resize(total);
    return bytes;
}

namespace {

// crypto_pwhash_STRBYTES counts the terminating zero, hence "less than". Only the prefix and
// length are looked at; a damaged hash of the right shape passes here and fails at login.
bool isHash(const std::string& text)
{
    return text.rfind("$argon2", 0) == 0 && text.size() < crypto_pwhash_STRBYTES;
}

// The hash of the single password of earlier versions; empty when there is none.
std::string readOldPasswordHash(const QString& file)
{
    bool refused = false;
    // The two extra bytes leave room for a line ending of "\r\n", which is stripped below.
    std::optional<std::string> hash = readSmallFile(file, crypto_pwhash_STRBYTES + 2, &refused);
    if (!hash)
        return {};
    while (!hash->empty() && (hash->back() == '\n' || hash->back() == '\r'))
        hash->pop_back();
    return isHash(*hash) ? *hash : std::string();
}

// A password from the terminal, twice, or one line of standard input; empty after a message
// when it cannot be had or does not pass.
QByteArray readNewPassword(const char* prompt)
{
    QByteArray password;
    bool ok = false;
    if (::isatty(STDIN_FILENO)) {
        password = readHidden(prompt, ok);
        bool again = false;
        QByteArray repeated = readHidden("The same password again: ", again);
        // Both reads must have succeeded: two ends of input would otherwise compare as equal empty
        // passwords.
        const bool same = ok && again && password == repeated;
        wipe(repeated);
        if (!same) {
            wipe(password);
            std::fputs("sonavelld: the two passwords differ; nothing was changed\n", stderr);
            return {};
        }
    } else {
        ok = readLine(stdin, password);
        if (password.endsWith('\r'))
            password.chop(1);
    }
    // When nothing could be read, an empty password is checked instead, which gives the usual
    // message about the length.
    const QString problem = ok ? passwordProblem(password) : passwordProblem({});
    if (!problem.isEmpty()) {
        wipe(password);
        std::fprintf(stderr, "sonavelld: %s; nothing was changed\n", qPrintable(problem));
        return {};
    }
    return password;
}

std::optional<UserList> readUsersOrSay(const QString& usersFile, const QString& oldPasswordFile)
{
    QString why;
    std::optional<UserList> list = readUsers(usersFile, oldPasswordFile, &why);
    if (!list)
        std::fprintf(stderr, "sonavelld: %s; nothing was changed\n", qPrintable(why));
    return list;
}

int writeUsersOrSay(const QString& usersFile, const QList<WebUser>& users)
{
    QString why;
    if (!writeUsers(usersFile, users, &why)) {
        std::fprintf(stderr, "sonavelld: cannot write %s: %s; nothing was changed\n", qPrintable(usersFile),
                     qPrintable(why));
        return 1;
    }
    return 0;
}

} // namespace

// writeUsers stores these keys and roleOf matches them, so changing one makes the users files
// already written unreadable.
QString roleKey(Role role)
{
    switch (role) {
    case Role::view: return QStringLiteral("view");
    case Role::duty: return QStringLiteral("duty");
    case Role::admin: return QStringLiteral("admin");
    }
    return {};
}

QString roleName(Role role)
{
    switch (role) {
    case Role::view: return QStringLiteral("查看");
    case Role::duty: return QStringLiteral("值班");
    case Role::admin: return QStringLiteral("管理");
    }
    return {};
}

// The match is exact, so "Admin" gives nullopt. A line of the users file may hold 值班 as its role;
// the next write turns it into "duty".
std::optional<Role> roleOf(const QString& text)
{
    for (Role role : {Role::view, Role::duty, Role::admin}) {
        if (text == roleKey(role) || text == roleName(role))
            return role;
    }
    return std::nullopt;
}

bool mayChange(Role role) { return role == Role::duty || role == Role::admin; }
bool mayReadAudit(Role role) { return role == Role::duty || role == Role::admin; }

bool isValidUserName(const QString& name)
{
    if (name.isEmpty() || name.size() > kMaxUserNameLength)
        return false;
    for (QChar c : name) {
        // Tabs and line breaks, which separate fields and users in the file, count as spaces here.
        // A name starting with '#' would be skipped as a comment when read back. Without
        // surrogates, the limit of 32 counts whole code points.
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
            || c.isSurrogate() || c == u'#' || c == u'@')
            return false;
    }
    return true;
}

std::optional<UserList> readUsers(const QString& usersFile, const QString& oldPasswordFile, QString* why)
{
    bool refused = false;
    const std::optional<std::string> bytes = readSmallFile(usersFile, kMaxUsersFileBytes, &refused);
    UserList list;
    if (!bytes) {
        if (refused) {
            *why = QStringLiteral("%1 cannot be read, or is not a plain file of at most %2 KiB")
                       .arg(usersFile)
                       .arg(kMaxUsersFileBytes / 1024);
            return std::nullopt;
        }
        // Reached only when the users file does not exist. One that exists but names nobody gives
        // an empty list, and the old password stays unused.
        const std::string hash = readOldPasswordHash(oldPasswordFile);
        if (!hash.empty()) {
            list.users.append({QString::fromLatin1(kFirstAdminName), Role::admin, hash});
            list.fromOldPasswordFile = true;
        }
        return list;
    }
    const QStringList lines = QString::fromUtf8(*bytes).split(QLatin1Char('\n'));
    for (qsizetype k = 0; k < lines.size(); ++k) {
        QString line = lines[k];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        // One bad line refuses the whole file: if it were skipped, the next write would drop that
        // user for good. Lines are counted from 1 in the message.
        const auto bad = [&](const char* what) {
            *why = QStringLiteral("%1, line %2: %3").arg(usersFile).arg(k + 1).arg(QLatin1String(what));
            return std::nullopt;
        };
        if (fields.size() != 3)
            return bad("not NAME<tab>ROLE<tab>HASH");
        if (!isValidUserName(fields[0]))
            return bad("not a user name");
        const std::optional<Role> role = roleOf(fields[1]);
        if (!role)
            return bad("the role is not view, duty or admin");
        const std::string hash = fields[2].toStdString();
        if (!isHash(hash))
            return bad("not a password hash");
        if (findUser(list.users, fields[0]))
            return bad("a user named twice");
        list.users.append({fields[0], *role, hash});
    }
    return list;
}

// The pointer leads into the given list and holds only until that list is changed or destroyed.
const WebUser* findUser(const QList<WebUser>& users, const QString& name)
{
    for (const WebUser& user : users) {
        if (user.name == name)
            return &user;
    }
    return nullptr;
}

int adminCount(const QList<WebUser>& users)
{
    return int(std::count_if(users.begin(), users.end(), [](const WebUser& user) { return user.role == Role::admin; }));
}

// The salt and cost are read out of the hash itself, so hashes made with other cost settings still
// verify.
bool passwordMatches(const std::string& hash, const QByteArray& password)
{
    if (hash.empty() || password.isEmpty() || sodium_init() < 0)
        return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.constData(), std::size_t(password.size())) == 0;
}

std::string hashPassword(const QByteArray& password)
{
    if (sodium_init() < 0)
        return {};
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.constData(), std::size_t(password.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return {};
    // The buffer is a zero-terminated string, so the std::string ends at the zero and leaves out
    // the padding.
    return hash;
}

QString passwordProblem(const QByteArray& password)
{
    if (std::size_t(password.size()) < kMinPasswordBytes || std::size_t(password.size()) > kMaxPasswordBytes)
        return QStringLiteral("a password of %1 to %2 bytes is needed").arg(kMinPasswordBytes).arg(kMaxPasswordBytes);
    return {};
}

bool writeUsers(const QString& usersFile, const QList<WebUser>& users, QString* why)
{
    std::string text = std::string(kUsersFileHeader) + "\n";
    for (const WebUser& user : users)
        text += user.name.toStdString() + "\t" + roleKey(user.role).toStdString() + "\t" + user.hash + "\n";
    return writePrivateFile(usersFile, text, why);
}

bool writePrivateFile(const QString& file, const std::string& text, QString* why)
{
    // The result is not looked at: without the directory, mkstemp fails next and gives the reason.
    QDir().mkpath(QFileInfo(file).absolutePath());
    // A temporary file beside it, created 0600 by mkstemp, synced, then renamed over it.
    QByteArray temporary = QFile::encodeName(file) + ".XXXXXX";
    // mkstemp replaces the X's in place, so `temporary` then holds the real name. Being in the
    // same directory keeps it on the same file system, which rename needs.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Synced before the rename, or a crash could leave the final name on a file whose contents
    // never reached the disk.
    const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
    // Saved at once, because close may overwrite errno.
    const int writeError = errno;
    ::close(fd);
    if (!written || ::rename(temporary.constData(), QFile::encodeName(file).constData()) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(written ? errno : writeError));
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

int setPasswordInteractively(const QString& usersFile, const QString& oldPasswordFile)
{
    // Read before the prompt, so that a broken users file ends the command before a password is
    // typed.
    std::optional<UserList> list = readUsersOrSay(usersFile, oldPasswordFile);
    if (!list)
        return 1;
    QByteArray password = readNewPassword("New password for the web console: ");
    if (password.isEmpty())
        return 1;
    const std::string hash = hashPassword(password);
    wipe(password);
    if (hash.empty()) {
        std::fputs("sonavelld: not enough memory to hash the password; nothing was changed\n", stderr);
        return 1;
    }
    const QString name = QString::fromLatin1(kFirstAdminName);
    auto it = std::find_if(list->users.begin(), list->users.end(), [&](const WebUser& user) { return user.name == name; });
    // An existing "admin" gets only a new hash and keeps the role the file gives; a missing one is
    // added.
    if (it == list->users.end())
        list->users.append({name, Role::admin, hash});
    else
        it->hash = hash;
    if (writeUsersOrSay(usersFile, list->users) != 0)
        return 1;
    std::fprintf(stderr, "sonavelld: the password of the web console's user %s is set (its hash is in %s)\n",
                 kFirstAdminName, qPrintable(usersFile));
    return 0;
}

int addUserInteractively(const QString& usersFile, const QString& oldPasswordFile, const QString& name,
                         const QString& role)
{
    // Wrong arguments end with status 2, later failures with 1.
    if (!isValidUserName(name)) {
        std::fprintf(stderr, "sonavelld: '%s' is not a user name (1 to %d characters, no spaces, '#' or '@')\n",
                     qPrintable(name), int(kMaxUserNameLength));
        return 2;
    }
    const std::optional<Role> chosen = roleOf(role);
    if (!chosen) {
        std::fprintf(stderr, "sonavelld: the role is 查看, 值班 or 管理 (view, duty or admin), not '%s'\n",
                     qPrintable(role));
        return 2;
    }
    std::optional<UserList> list = readUsersOrSay(usersFile, oldPasswordFile);
    if (!list)
        return 1;
    if (findUser(list->users, name)) {
        std::fprintf(stderr, "sonavelld: there is a user %s already; nothing was changed\n", qPrintable(name));
        return 1;
    }
    QByteArray password = readNewPassword("Password of the new user: ");
    if (password.isEmpty())
        return 1;
    const std::string hash = hashPassword(password);
    wipe(password);
    if (hash.empty()) {
        std::fputs("sonavelld: not enough memory to hash the password; nothing was changed\n", stderr);
        return 1;
    }
    list->users.append({name, *chosen, hash});
    if (writeUsersOrSay(usersFile, list->users) != 0)
        return 1;
    std::fprintf(stderr, "sonavelld: the web console's user %s (%s) is added\n", qPrintable(name),
                 qPrintable(roleName(*chosen)));
    return 0;
}

int removeUser(const QString& usersFile, const QString& oldPasswordFile, const QString& name)
{
    std::optional<UserList> list = readUsersOrSay(usersFile, oldPasswordFile);
    if (!list)
        return 1;
    const WebUser* user = findUser(list->users, name);
    if (!user) {
        std::fprintf(stderr, "sonavelld: there is no user %s; nothing was changed\n", qPrintable(name));
        return 1;
    }
    // With one admin and three duty users the admin cannot be removed; with two admins either one
    // can.
    if (user->role == Role::admin && adminCount(list->users) == 1) {
        std::fprintf(stderr, "sonavelld: %s is the last 管理 (admin) user; nothing was changed\n", qPrintable(name));
        return 1;
    }
    // `user` points into this list and must not be used from here on.
    list->users.removeIf([&](const WebUser& candidate) { return candidate.name == name; });
    if (writeUsersOrSay(usersFile, list->users) != 0)
        return 1;
    std::fprintf(stderr, "sonavelld: the web console's user %s is removed\n", qPrintable(name));
    return 0;
}

} // namespace sonavell::web
