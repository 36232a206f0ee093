#pragma once
// Plain HTTP GETs for the online checks. The network stack (Qt Network and the libraries it
// pulls in: Kerberos, the proxy resolver) lives in a module of its own, libsonavell-network.so,
// that is loaded only when a check is actually made; a program without a product host never
// maps it, which keeps about a megabyte out of a process that runs for months.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

namespace sonavell {

class HttpGetter {
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    virtual ~HttpGetter() = default;

    // One GET with exactly these headers besides the ones the client library always sends,
    // through the system's proxy configuration, never from a cache. `received` gets each
    // piece of the answer's body as it arrives; returning false stops the request. `ended`
    // runs once when the request is over: answered, failed or stopped. Both run on the
    // calling thread's event loop, never after the getter is gone.
    virtual void get(const QUrl& url, const Headers& headers, std::function<bool(const QByteArray&)> received,
                     std::function<void()> ended) = 0;

    // One POST of `body` with these headers, given up after `timeoutMs`. The answer's body is
    // read and dropped. `ended` runs once with the HTTP status, 0 when no answer came.
    virtual void post(const QUrl& url, const Headers& headers, const QByteArray& body, int timeoutMs,
                      std::function<void(int status)> ended) = 0;
};

// The file name of the module and the symbol that makes its getter.
inline constexpr char kNetworkModuleName[] = "libsonavell-network.so";
inline constexpr char kNetworkModuleEntry[] = "sonavell_create_http_getter";
using CreateHttpGetter = HttpGetter* (*)();

// Where the module is looked for, in order: the program's own folder (a build tree) and the
// installation's module folder beside the program's bin folder (lib/<multiarch>/sonavell). Nowhere else, so that no
// setting or working folder can make the program load code from elsewhere.
QStringList networkModuleFolders();

// Loads the module from the first of `folders` that holds it; null (and `why` set) when none
// does or it cannot be loaded.
std::unique_ptr<HttpGetter> loadHttpGetter(const QStringList& folders, QString* why = nullptr);

} // namespace sonavell
