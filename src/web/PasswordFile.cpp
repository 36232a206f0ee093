/*
 * Sets, stores and checks the console's password as a libsodium hash string on one line of a file.
 * setPasswordInteractively() reads a password, checks its length and passes it to storePassword(),
 * which writes a temporary file and renames it over the old one. For a login, readPasswordHash()
 * fetches the string that passwordMatches() verifies. A failure to read gives an empty hash, and
 * an empty hash matches no password.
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

// Both bounds count bytes, not characters: three Chinese characters are 9 bytes in UTF-8 and pass
// the minimum of 8.
constexpr std::size_t kMinPasswordBytes = 8;
constexpr std::size_t kMaxPasswordBytes = 1024;

// write() may take only part of the data, so the pointer and the rest move on by what was taken. A
// call interrupted by a signal is repeated.
bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 counts as failure too, since repeating it could loop for ever.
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
    for (int c; (c = std::fgetc(in)) != EOF;) {
        if (c == '\n')
            return true;
        // Up to 1025 bytes are kept, one more than allowed, so the caller can tell an overlong
        // line from one of exactly 1024.
        if (line.size() > qsizetype(kMaxPasswordBytes))
            continue; // too long: refused below, but the rest of the line is read
        line.append(char(c));
    }
    // A last line without a line break still counts. An empty line that has one returns true above
    // and is left to the caller's length check.
    return !line.isEmpty();
}

QByteArray readHidden(const char* prompt, bool& ok)
{
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    termios saved {};
    // This fails when standard input is not a terminal, and the echo settings are then left alone.
    const bool terminal = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    QByteArray line;
    ok = readLine(stdin, line);
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The user's Enter was not echoed, so the line break is written here.
        std::fputs("\n", stderr);
    }
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// sodium_memzero() is used because a compiler may drop a plain memset() before the memory is
// released. The array must not be shared: data() would detach it, and only the new copy would be
// cleared.
void wipe(QByteArray& secret)
{
    if (!secret.isEmpty())
        sodium_memzero(secret.data(), std::size_t(secret.size()));
    secret.clear();
}

} // namespace

std::string readPasswordHash(const QString& file)
{
    const QByteArray path = QFile::encodeName(file);
    // O_NONBLOCK keeps the open from hanging on a FIFO. The check for a regular file then runs on
    // the open descriptor, so what is checked is also what is read.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return {};
    struct stat info {};
    // Has room for the hash, a line break and the closing zero that the zeroed, never filled last
    // byte provides.
    char buffer[crypto_pwhash_STRBYTES + 2] {};
    ssize_t n = -1;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0)
        return {};
    std::string hash(buffer, std::size_t(n));
    while (!hash.empty() && (hash.back() == '\n' || hash.back() == '\r'))
        hash.pop_back();
    return hash.rfind("$argon2", 0) == 0 ? hash : std::string();
}

bool passwordMatches(const std::string& hash, const QByteArray& password)
{
    // sodium_init() returns 1 when it has already run, so only a negative result is a failure.
    if (hash.empty() || password.isEmpty() || sodium_init() < 0)
        return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.constData(), std::size_t(password.size())) == 0;
}

// The length is not checked here; that is the caller's part.
bool storePassword(const QString& file, const QByteArray& password, QString* why)
{
    if (sodium_init() < 0) {
        *why = QStringLiteral("libsodium cannot start");
        return false;
    }
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.constData(), std::size_t(password.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0) {
        *why = QStringLiteral("not enough memory to hash the password");
        return false;
    }
    QDir().mkpath(QFileInfo(file).absolutePath());
    // A temporary file beside the hash's, created 0600 by mkstemp, synced, then renamed over it.
    QByteArray temporary = QFile::encodeName(file) + ".XXXXXX";
    // mkstemp() replaces the X's in place, so from here on the array holds the real name for the
    // rename and the clean-up.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const std::string line = std::string(hash) + "\n";
    const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, line.data(), line.size()) && ::fsync(fd) == 0;
    // Kept at once, because close() may change errno before the message is made.
    const int writeError = errno;
    ::close(fd);
    // After a failed write the rename is not tried, and the old hash file stays as it was.
    if (!written || ::rename(temporary.constData(), QFile::encodeName(file).constData()) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(written ? errno : writeError));
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

int setPasswordInteractively(const QString& file)
{
    QByteArray password;
    bool ok = false;
    if (::isatty(STDIN_FILENO)) {
        password = readHidden("New password for the web console: ", ok);
        bool again = false;
        QByteArray repeated = readHidden("The same password again: ", again);
        // Input that ends early counts as a mismatch as well.
        const bool same = ok && again && password == repeated;
        wipe(repeated);
        if (!same) {
            wipe(password);
            std::fputs("sonavelld: the two passwords differ; nothing was changed\n", stderr);
            return 1;
        }
    } else {
        ok = readLine(stdin, password);
        if (password.endsWith('\r'))
            password.chop(1);
    }
    if (!ok || std::size_t(password.size()) < kMinPasswordBytes || std::size_t(password.size()) > kMaxPasswordBytes) {
        wipe(password);
        std::fprintf(stderr, "sonavelld: a password of %zu to %zu bytes is needed; nothing was changed\n",
                     kMinPasswordBytes, kMaxPasswordBytes);
        return 1;
    }
    QString why;
    const bool stored = storePassword(file, password, &why);
    // Wiped before the result is looked at, so both ways out leave no password behind in this
    // array.
    wipe(password);
    if (!stored) {
        std::fprintf(stderr, "sonavelld: cannot store the web console's password in %s: %s\n", qPrintable(file),
                     qPrintable(why));
        return 1;
    }
    std::fprintf(stderr, "sonavelld: the web console's password is set (its hash is in %s)\n", qPrintable(file));
    return 0;
}

} // namespace sonavell::web
