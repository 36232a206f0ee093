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

#include <chrono>
#include <functional>
#include <memory>

namespace sonavell {

// How much of an answer is read: a server that sends for ever, or too slowly, costs the
// program at most this much memory and time. Past either bound the request is stopped and the
// rest of the answer is dropped.
struct AnswerBounds {
    qint64 maxBytes = 64 * 1024; // header fields and body together
    std::chrono::milliseconds timeLimit {30'000}; // from the start of the request to its end
};

class HttpGetter {
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    virtual ~HttpGetter() = default;

    // The bounds of the requests started from now on; AnswerBounds{} until set.
    virtual void setAnswerBounds(const AnswerBounds& bounds) = 0;

    // One GET with exactly these headers besides the ones the client library always sends,
    // through the system's proxy configuration, never from a cache. `received` gets each
    // piece of the answer's body as it arrives, never more than the bounds allow; returning
    // false stops the request. `ended` runs once when the request is over: answered, failed,
    // stopped or cut at a bound. Both run on the calling thread's event loop, never after
    // the getter is gone.
    virtual void get(const QUrl& url, const Headers& headers, std::function<bool(const QByteArray&)> received,
                     std::function<void()> ended) = 0;

    // One POST of `body` with these headers, given up after `timeoutMs` (or the bounds' time
    // limit, whichever is shorter); redirects are not followed. The answer is read within the
    // bounds and dropped. `ended` runs once with the HTTP status, 0 when no answer came.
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

// The symbol `entry` of the module `moduleName`, from the first of `folders` that holds it;
// null (and `why` set) when none does. The module is never unloaded: its code and Qt's
// threads and statics that it started stay in use.
QFunctionPointer resolveModuleEntry(const QStringList& folders, const char* moduleName, const char* entry,
                                    QString* why = nullptr);

// Loads the module from the first of `folders` that holds it; null (and `why` set) when none
// does or it cannot be loaded.
std::unique_ptr<HttpGetter> loadHttpGetter(const QStringList& folders, QString* why = nullptr);

} // namespace sonavell
