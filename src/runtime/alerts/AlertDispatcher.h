#pragma once
// Alerts for what a user must hear of at once: every notice and every playback that did not
// complete. Each way is off until sonavell.conf turns it on, except the desktop notification
// where a notification service exists: [alerts] desktop (default true), webhook_url (an HTTP
// POST of a small JSON object through the network module, loaded only then), command (run
// with the fields as its arguments, never through a shell).

#include "http/HttpGetter.h"
#include "playback/NoticeLog.h"
#include "playback/PlayOutcome.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>

namespace sonavell {

struct AlertFields {
    QString category;
    QString planName;
    QString occurrence; // "yyyy-MM-dd HH:mm"; empty for the clock
    QString contentPath;
    QString reason;

    // The text of a desktop notification: the notice's own message.
    QString message;
};

AlertFields alertFieldsOf(const Notice& notice);
// A playback outcome other than a completed one; `when` is the time of its log line.
AlertFields alertFieldsOf(PlayOutcome outcome, const std::u16string& planName, const std::u16string& path,
                          const std::u16string& detail, const SystemTime& when);
// {"category":…,"planName":…,"occurrence":…,"contentPath":…,"reason":…}
QByteArray alertJson(const AlertFields& fields);

class AlertDispatcher final : public QObject {
    Q_OBJECT
public:
    struct Config {
        bool desktop = true;
        QString webhookUrl;
        QString command;
        int webhookTimeoutMs = 10'000;
        int webhookAttempts = 3;
        int retryDelayMs = 5'000;
        int commandTimeoutMs = 30'000;
    };
    // Alerts waiting for the webhook beyond this many are dropped, oldest first: a server
    // that is down must not make the program grow.
    static constexpr int kMaxWaiting = 50;
    static constexpr int kMaxRunningCommands = 4;

    static Config configFromSettings();

    explicit AlertDispatcher(Config config, QObject* parent = nullptr);
    ~AlertDispatcher() override;

    // The window program's tray balloon, used instead of the notification service when it
    // returns true (the icon is in the notification area).
    void setBalloon(std::function<bool(const QString& title, const QString& text)> balloon)
    {
        m_balloon = std::move(balloon);
    }
    // What a desktop notification says, read by a person: by default the alert's own
    // category and message; the window program hands in its language. The webhook and the
    // command keep the fields as they are, for the programs that read them.
    struct DesktopText {
        QString title;
        QString text;
    };
    static DesktopText desktopTextOf(const AlertFields& fields);
    void setDesktopText(std::function<DesktopText(const AlertFields&)> shown) { m_desktopText = std::move(shown); }
    // Tests hand in their own loader; by default the network module is loaded on first use.
    void setGetterLoader(std::function<std::unique_ptr<HttpGetter>()> loader) { m_loader = std::move(loader); }

    void send(const AlertFields& fields);

signals:
    // A webhook delivery is over: delivered, or given up after its last attempt.
    void webhookDone(bool delivered);

private:
    void notifyDesktop(const AlertFields& fields);
    void postNext();
    void runCommand(const AlertFields& fields);

    Config m_config;
    QUrl m_webhook;
    std::function<bool(const QString&, const QString&)> m_balloon;
    std::function<DesktopText(const AlertFields&)> m_desktopText;
    std::function<std::unique_ptr<HttpGetter>()> m_loader;
    std::unique_ptr<HttpGetter> m_getter;
    bool m_getterFailed = false;
    std::deque<QByteArray> m_waiting;
    bool m_posting = false;
    int m_attempt = 0;
    int m_runningCommands = 0;
};

} // namespace sonavell
