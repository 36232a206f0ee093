#pragma once
// Alerts for what a user must hear of at once: every notice and every playback that did not
// complete. Each way is off until sonavell.conf turns it on, except the desktop notification
// where a notification service exists: [alerts] desktop (default true), webhook_url (an HTTP
// POST of a small JSON object through the network module, loaded only then), command (run
// with the fields as its arguments, never through a shell).
//
// A burst of alerts (forty notices of one minute) reaches every way: the webhook's posts and
// the commands wait in bounded queues (the oldest dropped, and counted, when one is full) and
// run a few at a time, so an endpoint that never answers holds one post, not all of them; a
// failed post is tried again later with a growing pause, without holding its place. The
// desktop notifications of one burst are one notification.

#include "http/HttpGetter.h"
#include "playback/NoticeLog.h"
#include "playback/PlayOutcome.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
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
    // When it happened, in ISO 8601 with the local offset ("2024-03-04T08:00:05+08:00").
    QString time;

    // The text of a desktop notification: the notice's own message.
    QString message;
};

// ISO 8601 with the offset from UTC that the local time had then.
QString isoTimeWithOffset(const SystemTime& local);

AlertFields alertFieldsOf(const Notice& notice);
// A playback outcome other than a completed one; `when` is the time of its log line.
AlertFields alertFieldsOf(PlayOutcome outcome, const std::u16string& planName, const std::u16string& path,
                          const std::u16string& detail, const SystemTime& when);
// {"category":…,"planName":…,"occurrence":…,"contentPath":…,"reason":…,"time":…,"host":…}:
// `host` names the machine, so that one receiver can tell the buildings apart.
QByteArray alertJson(const AlertFields& fields, const QString& host);

// The User-Agent of the webhook's posts.
inline constexpr char kAlertUserAgent[] = "Sonavell/2.1.6";

class AlertDispatcher final : public QObject {
    Q_OBJECT
public:
    struct Config {
        bool desktop = true;
        QString webhookUrl;
        QString command;
        int webhookTimeoutMs = 10'000;
        int webhookAttempts = 3;
        // The pause before the second attempt; it doubles before each further one.
        int retryDelayMs = 5'000;
        int commandTimeoutMs = 30'000;
        // Posts under way at once, and commands running at once.
        int maxPosting = 4;
        int maxRunningCommands = 4;
        // Alerts waiting for the webhook (retries included), and for the command, beyond this
        // many are dropped, oldest first: a server that is down must not make the program grow.
        int maxWaiting = 50;
        // Desktop notifications within this long of the first of a burst are shown as one.
        int desktopGroupMs = 1'000;
    };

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
    // The title of the one notification of a burst of `count` alerts.
    static QString desktopGroupTitleOf(int count);
    void setDesktopGroupTitle(std::function<QString(int count)> title) { m_groupTitle = std::move(title); }
    // The machine's name in the JSON; the host name unless a test sets another.
    void setHostName(const QString& host) { m_host = host; }

    void send(const AlertFields& fields);

    // The alerts dropped so far because their queue was full.
    int droppedWebhooks() const { return m_droppedWebhooks; }
    int droppedCommands() const { return m_droppedCommands; }

signals:
    // A webhook delivery is over: delivered, or given up after its last attempt.
    void webhookDone(bool delivered);
    // An alert command has ended (or could not start).
    void commandDone();

private:
    struct Delivery {
        quint64 order = 0; // the order of sending: the smallest is the oldest
        QByteArray body;
        int attempt = 0;
        qint64 notBeforeMs = 0; // on m_elapsed
    };

    void notifyDesktop(const AlertFields& fields);
    void showDesktopGroup();
    void showDesktop(const QString& title, const QString& text);
    void queueDelivery(Delivery delivery);
    void pumpWebhook();
    void post(Delivery delivery);
    void pumpCommands();
    void runCommand(const AlertFields& fields);
    void reportDropped();

    Config m_config;
    QUrl m_webhook;
    std::function<bool(const QString&, const QString&)> m_balloon;
    std::function<DesktopText(const AlertFields&)> m_desktopText;
    std::function<std::unique_ptr<HttpGetter>()> m_loader;
    std::function<QString(int)> m_groupTitle;
    std::unique_ptr<HttpGetter> m_getter;
    bool m_getterFailed = false;
    QString m_host;
    QElapsedTimer m_elapsed;
    quint64 m_sent = 0;
    std::deque<Delivery> m_waiting; // in sending order
    int m_posting = 0;
    QTimer* m_retryTimer = nullptr;
    std::deque<AlertFields> m_commands;
    int m_runningCommands = 0;
    QList<AlertFields> m_desktopGroup;
    QTimer* m_groupTimer = nullptr;
    int m_droppedWebhooks = 0;
    int m_droppedCommands = 0;
    int m_droppedUnreported = 0;
};

} // namespace sonavell
