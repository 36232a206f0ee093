// The web console module: started by a program whose settings name an address to listen on,
// and the commands of its users (--set-web-password, --add-web-user, --remove-web-user).

#include "ConsoleServer.h"
#include "GuardedServer.h"
#include "PasswordFile.h"

#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslKey>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace sonavell::web {
namespace {

// "127.0.0.1:8470", "[::1]:8470", "localhost:8470"; a host name other than localhost is not
// looked up: the console listens on an address, never on whatever a name resolves to.
bool parseListen(const QString& listen, QHostAddress& address, quint16& port)
{
    // The last colon is the one before the port, as an IPv6 address has colons of its own. A
    // result of -1 means there is no colon and 0 means there is no host; both are refused.
    const qsizetype colon = listen.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    QString host = listen.left(colon);
    bool ok = false;
    // An empty or non-numeric port fails here. This also refuses "[::1]" without a port: its last
    // colon lies inside the brackets and leaves "1]" as the number.
    const uint number = listen.mid(colon + 1).toUInt(&ok);
    if (!ok || number > 65535)
        return false;
    // An IPv6 address must stand in brackets. Without them "::1:8470" could be read as an address
    // alone or as an address and port, so a colon left in a bare host is refused.
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    else if (host.contains(QLatin1Char(':')))
        return false;
    if (host == QLatin1String("localhost"))
        address = QHostAddress(QHostAddress::LocalHost);
    else if (!address.setAddress(host))
        return false;
    port = quint16(number);
    return true;
}

std::optional<QSslConfiguration> loadTls(const ConsoleSettings& settings, QString* why)
{
    QFile certificateFile(settings.certificateFile);
    QFile keyFile(settings.keyFile);
    if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("cannot read [web] certificate %1 and key %2").arg(settings.certificateFile, settings.keyFile);
        return std::nullopt;
    }
    // Reads at most 1 MiB of each file (1 << 20 bytes), so a wrong path to a huge file cannot fill
    // the memory.
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certificateFile.read(1 << 20), QSsl::Pem);
    const QByteArray keyData = keyFile.read(1 << 20);
    // QSslKey has to be told the algorithm, so the same bytes are tried as RSA and then as
    // elliptic curve; a null key after both means neither fitted.
    QSslKey key(keyData, QSsl::Rsa, QSsl::Pem);
    if (key.isNull())
        key = QSslKey(keyData, QSsl::Ec, QSsl::Pem);
    if (chain.isEmpty() || key.isNull()) {
        *why = QStringLiteral("[web] certificate and key must be PEM files of a certificate and its private key");
        return std::nullopt;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(key);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    // Clients are not asked for a certificate of their own.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

// Joins the HTTP server to its listening socket. Until bind() the socket belongs to this class,
// afterwards to m_http, so listen() is called once and the object is dropped if it fails.
class RunningConsole final : public Console {
public:
    RunningConsole(ConsoleBackend& backend, const ServerOptions& options, const ConnectionLimits& limits,
                   std::optional<QSslConfiguration> tls)
        : m_http(backend, options)
    {
        m_socket = new GuardedServer(limits, std::move(tls));
    }

    bool listen(const QHostAddress& address, quint16 port, QString* why)
    {
        // The error text is copied before the socket that holds it is deleted. The pointer is then
        // cleared, so port() answers 0.
        if (!m_socket->listen(address, port)) {
            *why = m_socket->errorString();
            delete m_socket;
            m_socket = nullptr;
            return false;
        }
        m_http.bind(m_socket); // the HTTP server owns it from here
        return true;
    }

    quint16 port() const override { return m_socket ? m_socket->serverPort() : 0; }

private:
    ConsoleServer m_http;
    GuardedServer* m_socket = nullptr;
};

// Checks the address, the users, the need for a password and the TLS files in turn, and listens
// only when all have passed. On failure it returns null with the reason in `why`, which must not
// be null; on success the caller owns the console.
Console* start(ConsoleBackend& backend, const ConsoleSettings& settings, QString* why)
{
    QHostAddress address;
    quint16 port = 0;
    if (!parseListen(settings.listen, address, port)) {
        *why = QStringLiteral("[web] listen = %1 is not an address and port (for example 127.0.0.1:8470)").arg(settings.listen);
        return nullptr;
    }
    // A users file this program did not write keeps the console shut: it never opens
    // without a login because a file could not be read.
    const std::optional<UserList> users = readUsers(settings.usersFile, settings.passwordFile, why);
    if (!users)
        return nullptr;
    // The single password of earlier versions becomes the admin of a users file.
    if (users->fromOldPasswordFile) {
        // A string of its own, as a failed write does not stop the start: it is only printed, and
        // the users already read stay in use.
        QString writeWhy;
        if (!writeUsers(settings.usersFile, users->users, &writeWhy))
            std::fprintf(stderr, "sonavelld: cannot write %s (%s); the old password file still holds\n",
                         qPrintable(settings.usersFile), qPrintable(writeWhy));
    }
    const bool hasPassword = !users->users.isEmpty();
    // Without any user the console may run on a loopback address only, where it then opens without
    // a login. TLS does not lift this rule.
    if (!address.isLoopback() && !hasPassword) {
        *why = QStringLiteral("[web] listen = %1 is reachable from other machines, and no password is set "
                              "(sonavelld --set-web-password, or --add-web-user NAME 管理)").arg(settings.listen);
        return nullptr;
    }
    std::optional<QSslConfiguration> tls;
    // Either setting alone asks for TLS. With just one of them loadTls() fails and the console
    // stays shut instead of falling back to plain HTTP.
    if (!settings.certificateFile.isEmpty() || !settings.keyFile.isEmpty()) {
        tls = loadTls(settings, why);
        if (!tls)
            return nullptr;
    }
    ServerOptions options;
    options.usersFile = settings.usersFile;
    options.passwordFile = settings.passwordFile;
    options.openWithoutLogin = !hasPassword;
    options.tls = tls.has_value();
    options.sessionIdleMs = qint64(settings.sessionMinutes * 60 * 1000);
    ConnectionLimits limits;
    limits.requestTimeoutMs = settings.requestTimeoutSeconds * 1000;
    // The head is part of the request, so its time limit is never longer than that of the whole
    // request.
    limits.headTimeoutMs = std::min(limits.headTimeoutMs, limits.requestTimeoutMs);
    limits.uploadBodyBytes = uploadBodyBounds();
    auto console = std::make_unique<RunningConsole>(backend, options, limits, std::move(tls));
    if (!console->listen(address, port, why))
        return nullptr;
    return console.release();
}

} // namespace
} // namespace sonavell::web

// C linkage keeps the symbol's name unmangled, so it can be looked up by name at run time.
extern "C" Q_DECL_EXPORT sonavell::web::Console* sonavell_web_start(sonavell::web::ConsoleBackend* backend,
                                                                     const sonavell::web::ConsoleSettings* settings,
                                                                     QString* why)
{
    // start() writes its reason without checking the pointer, so it gets a local string, and the
    // caller may pass null for `why`.
    QString reason;
    sonavell::web::Console* console = sonavell::web::start(*backend, *settings, &reason);
    if (why)
        *why = reason;
    return console;
}

extern "C" Q_DECL_EXPORT int sonavell_web_user_command(const sonavell::web::UserCommand* command)
{
    using Kind = sonavell::web::UserCommand::Kind;
    switch (command->kind) {
    case Kind::setPassword: return sonavell::web::setPasswordInteractively(command->usersFile, command->passwordFile);
    case Kind::add:
        return sonavell::web::addUserInteractively(command->usersFile, command->passwordFile, command->name,
                                                   command->role);
    case Kind::remove: return sonavell::web::removeUser(command->usersFile, command->passwordFile, command->name);
    }
    // Reached only with a kind outside the enumeration; each known command returns its own result
    // above.
    return 1;
}
