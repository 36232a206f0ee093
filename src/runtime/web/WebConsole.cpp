/*
 * Reads the console's settings and reaches the console itself through entry points looked up by
 * name in a separately loaded module. The configured start goes from settings to lookup to the
 * module's start function, then reports the outcome on standard error. The user command takes the
 * same lookup but needs no listen setting and no running console.
 */
#include "web/WebConsole.h"

#include "http/HttpGetter.h"
#include "plans/Folders.h"
#include "system/Settings.h"


#include <cstdio>

namespace sonavell::web {
namespace {

// The module's entry, from the program's own folders only (as for the network module).
QFunctionPointer resolveEntry(const char* entry, QString* why)
{
    return resolveModuleEntry(networkModuleFolders(), kWebModuleName, entry, why);
}

} // namespace

ConsoleSettings ConsoleSettings::fromConfig()
{
    ConsoleSettings result;
    result.listen = settings::configValue(QStringLiteral("web/listen")).toString().trimmed();
    result.certificateFile = settings::configValue(QStringLiteral("web/certificate")).toString().trimmed();
    result.keyFile = settings::configValue(QStringLiteral("web/key")).toString().trimmed();
    result.usersFile = usersFilePath();
    result.passwordFile = passwordFilePath();
    bool ok = false;
    const double minutes = settings::configValue(QStringLiteral("web/session_minutes")).toDouble(&ok);
    // Zero, a negative number, unreadable text or more than a day (1440 minutes) leaves the
    // default of 30 in place.
    if (ok && minutes > 0 && minutes <= 24 * 60)
        result.sessionMinutes = minutes;
    const int seconds = settings::configValue(QStringLiteral("web/request_timeout_seconds")).toInt(&ok);
    if (ok && seconds > 0 && seconds <= 300)
        result.requestTimeoutSeconds = seconds;
    return result;
}

QString usersFilePath()
{
    return QString::fromStdString((settingsFolder() / "web-users.txt").string());
}

QString passwordFilePath()
{
    return QString::fromStdString((settingsFolder() / "web-password.hash").string());
}

std::unique_ptr<Console> startConsole(ConsoleBackend& backend, const ConsoleSettings& settings, QString* why)
{
    if (settings.listen.isEmpty())
        return nullptr;
    // The lookup yields an untyped function pointer, so StartConsole must match the module's real
    // signature; the compiler cannot check it.
    auto start = reinterpret_cast<StartConsole>(resolveEntry(kWebModuleStart, why));
    if (!start)
        return nullptr;
    // The caller owns the console from here on; a null from the module becomes an empty pointer.
    return std::unique_ptr<Console>(start(&backend, &settings, why));
}

std::unique_ptr<Console> startConfiguredConsole(ConsoleBackend& backend, const char* programName)
{
    const ConsoleSettings settings = ConsoleSettings::fromConfig();
    // startConsole also returns null for an empty listen but leaves `why` unset, so checking first
    // keeps an unconfigured console from being reported as a failure.
    if (settings.listen.isEmpty())
        return nullptr;
    QString why;
    std::unique_ptr<Console> console = startConsole(backend, settings, &why);
    if (!console) {
        std::fprintf(stderr, "%s: no web console: %s\n", programName, qPrintable(why));
        return nullptr;
    }
    const bool tls = !settings.certificateFile.isEmpty();
    // Cutting at the last colon keeps an IPv6 host whole: "[::1]:8080" gives "[::1]". The port
    // comes from the running console, since a configured 0 lets it choose one.
    const QString host = settings.listen.left(settings.listen.lastIndexOf(QLatin1Char(':')));
    std::fprintf(stderr, "%s: web console on %s://%s:%u/\n", programName, tls ? "https" : "http", qPrintable(host),
                 unsigned(console->port()));
    return console;
}

int userCommand(UserCommand::Kind kind, const QString& name, const QString& role)
{
    QString why;
    auto run = reinterpret_cast<RunUserCommand>(resolveEntry(kWebModuleUserCommand, &why));
    if (!run) {
        std::fprintf(stderr, "sonavelld: the web console is not installed: %s\n", qPrintable(why));
        return 1;
    }
    const UserCommand command {kind, usersFilePath(), passwordFilePath(), name, role};
    return run(&command);
}

} // namespace sonavell::web
