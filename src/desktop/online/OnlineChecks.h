#pragma once
// The version check and the usage report, one plain HTTP request each per start, made
// without blocking the window:
//   GET /qorla/ver.php?ver=2.1.6                  - the answer may announce a newer version
//                                                   ("_tell") or withdraw this one ("_must");
//   GET /qorla/usageLog.php?ver=2.1.6&os=M.m      - M.m is the kernel release; the answer is
//                                                   ignored.
// The product host is a setting (settings::productHost()); while it is empty, no request is
// made at all. Every failure is silent.

#include "http/HttpGetter.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace sonavell {

inline constexpr char kProgramVersion[] = "2.1.6";

class OnlineChecks : public QObject {
    Q_OBJECT
public:
    // Gives the getter that makes the requests; it is called only when requests are made.
    // By default the network module is loaded from networkModuleFolders().
    using GetterLoader = std::function<std::unique_ptr<HttpGetter>()>;

    explicit OnlineChecks(QObject* parent = nullptr, GetterLoader loader = {});
    ~OnlineChecks() override;

    // The version check, then the usage report. Call once, after the main window exists.
    void start();

    // "M.m" of the running kernel's release (uname), "0.0" when it cannot be read.
    static QString kernelVersionText();

    enum class Answer { none, newVersion, versionObsolete };
    // At most the first 63 bytes count; a marker counts only at the very start, in exactly
    // this letter case, and "_tell" is looked for first.
    static Answer classifyVersionAnswer(const QByteArray& body);

signals:
    // The answer began with "_tell": the main window shows runNewVersionDialog(Answer::newVersion).
    void newVersion();
    // The answer began with "_must": the main window shows
    // runNewVersionDialog(Answer::versionObsolete) and plays on; after "下载最新版" it asks
    // the exit question.
    void versionObsolete();
    // Both requests have ended, or none was made.
    void finished();

private:
    void decideVersion(const QByteArray& body);
    void requestEnded();

    GetterLoader m_loader;
    std::unique_ptr<HttpGetter> m_getter;
    QByteArray m_versionAnswer;
    bool m_started = false;
    bool m_versionDecided = false;
    int m_pending = 0;
};

// The new-version dialog for a new or a withdrawn version: 1 after "下载最新版" (which first
// opens the download page), 2 after "取消".
int runNewVersionDialog(OnlineChecks::Answer answer, QWidget* owner);

} // namespace sonavell
