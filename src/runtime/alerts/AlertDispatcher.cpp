/*
 * Turns notices and play outcomes into a common set of text fields and sends them out as a desktop
 * notification, a webhook post and a command, each if configured. The three ways are independent,
 * so a failure in one does not hold back the others. Webhook alerts wait in a queue and are posted
 * one at a time with retries, driven by callbacks and timers on the event loop. Commands run side
 * by side up to a limit, each with a time limit.
 */
#include "alerts/AlertDispatcher.h"

#include "calendar/Calendar.h"
#include "playback/PlayLog.h"
#include "system/Settings.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>
#include <QVariantMap>

#include <cstdio>

namespace sonavell {
namespace {

QString qs(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// Only a bus that is there already: asking for one where none runs would have the D-Bus
// library start a daemon of its own on an X display, left behind when the program ends.
bool hasSessionBus()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists();
}

} // namespace

// Clock notices concern no plan, so their plan name, occurrence and path stay empty and the full
// message serves as the reason.
AlertFields alertFieldsOf(const Notice& notice)
{
    AlertFields fields;
    fields.category = qs(noticeCategoryText(notice.category));
    const bool aboutClock
        = notice.category == NoticeCategory::clockSynced || notice.category == NoticeCategory::clockUnsynced;
    if (!aboutClock) {
        fields.planName = qs(notice.planName);
        fields.occurrence = qs(formatDateTime(notice.occurrence));
        fields.contentPath = qs(notice.contentPath);
    }
    fields.reason = aboutClock ? qs(NoticeLog::messageText(notice)) : qs(notice.reason);
    fields.message = qs(NoticeLog::messageText(notice));
    return fields;
}

AlertFields alertFieldsOf(PlayOutcome outcome, const std::u16string& planName, const std::u16string& path,
                          const std::u16string& detail, const SystemTime& when)
{
    AlertFields fields;
    fields.category = qs(categoryText(outcome));
    fields.planName = qs(planName);
    fields.occurrence = qs(formatDateTime(when));
    fields.contentPath = qs(path);
    // Without a detail the category stands in, so the reason is not left blank.
    fields.reason = detail.empty() ? fields.category : qs(detail);
    fields.message = qs(PlayLog::messageText(outcome, planName, path, detail));
    return fields;
}

// The message is left out of the JSON. Fields without a value are still written, as empty strings,
// so the receiver finds the same five keys each time.
QByteArray alertJson(const AlertFields& fields)
{
    QJsonObject object;
    object.insert(QStringLiteral("category"), fields.category);
    object.insert(QStringLiteral("planName"), fields.planName);
    object.insert(QStringLiteral("occurrence"), fields.occurrence);
    object.insert(QStringLiteral("contentPath"), fields.contentPath);
    object.insert(QStringLiteral("reason"), fields.reason);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Trimming makes a value of blanks count as unset, which turns that way of alerting off. Desktop
// alerts are on unless the settings say otherwise.
AlertDispatcher::Config AlertDispatcher::configFromSettings()
{
    Config config;
    config.desktop = settings::configValue(QStringLiteral("alerts/desktop"), true).toBool();
    config.webhookUrl = settings::configValue(QStringLiteral("alerts/webhook_url")).toString().trimmed();
    config.command = settings::configValue(QStringLiteral("alerts/command")).toString().trimmed();
    return config;
}

AlertDispatcher::AlertDispatcher(Config config, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_loader([] { return loadHttpGetter(networkModuleFolders()); })
{
    if (!m_config.webhookUrl.isEmpty()) {
        const QUrl url(m_config.webhookUrl, QUrl::StrictMode);
        // Only a web address: a file: or any other scheme would make the alert read or write
        // something else. The address itself is never printed, as it may carry a token.
        if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
            && !url.host().isEmpty())
            m_webhook = url;
        else
            std::fprintf(stderr, "sonavell: [alerts] webhook_url is not an http or https address; no webhook\n");
    }
}

AlertDispatcher::~AlertDispatcher() = default;

void AlertDispatcher::send(const AlertFields& fields)
{
    if (m_config.desktop)
        notifyDesktop(fields);
    if (m_webhook.isValid()) {
        m_waiting.push_back(alertJson(fields));
        // While a post is under way, or its retry is pending, the front entry belongs to it and
        // must stay, because the completion callback pops the front. The oldest entry behind it is
        // dropped instead. If kMaxWaiting were 3, a busy queue would keep 4 entries and an idle
        // one 3.
        while (int(m_waiting.size()) > kMaxWaiting + (m_posting ? 1 : 0))
            m_waiting.erase(m_waiting.begin() + (m_posting ? 1 : 0));
        if (!m_posting)
            postNext();
    }
    if (!m_config.command.isEmpty())
        runCommand(fields);
}

AlertDispatcher::DesktopText AlertDispatcher::desktopTextOf(const AlertFields& fields)
{
    return {QStringLiteral("Sonavell：") + fields.category, fields.message};
}

void AlertDispatcher::notifyDesktop(const AlertFields& fields)
{
    const auto [title, text] = m_desktopText ? m_desktopText(fields) : desktopTextOf(fields);
    // A balloon that returns true has shown the alert, so the D-Bus notification is skipped to
    // avoid showing it twice.
    if (m_balloon && m_balloon(title, text))
        return;
    if (!hasSessionBus())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                                       QStringLiteral("/org/freedesktop/Notifications"),
                                                       QStringLiteral("org.freedesktop.Notifications"),
                                                       QStringLiteral("Notify"));
    // The argument types must match the Notify signature, hence the explicit uint and int. The 0
    // asks for a new notification rather than replacing one, and -1 leaves the display time to the
    // notification service.
    call << QStringLiteral("Sonavell") << uint(0) << QStringLiteral("sonavell") << title << text
         << QStringList() << QVariantMap() << int(-1);
    // No answer is awaited: without a notification service the call simply fails.
    bus.asyncCall(call);
}

// Starts or repeats the post of the front entry. m_posting stays true through the retry delay, so
// send() only queues meanwhile and two posts never overlap.
void AlertDispatcher::postNext()
{
    if (m_waiting.empty()) {
        m_posting = false;
        return;
    }
    // The network module is loaded at the first webhook alert and tried only once. After a
    // failure, queued alerts are discarded without webhookDone.
    if (!m_getter && !m_getterFailed) {
        m_getter = m_loader ? m_loader() : nullptr;
        if (!m_getter) {
            m_getterFailed = true;
            std::fprintf(stderr, "sonavell: the network module could not be loaded; no webhook\n");
        }
    }
    if (!m_getter) {
        m_waiting.clear();
        m_posting = false;
        return;
    }
    m_posting = true;
    ++m_attempt;
    const HttpGetter::Headers headers = {{"Content-Type", "application/json; charset=utf-8"}};
    m_getter->post(m_webhook, headers, m_waiting.front(), m_config.webhookTimeoutMs, [this](int status) {
        const bool delivered = status >= 200 && status < 300;
        // Any status outside 200 to 299 is a failure. With webhookAttempts at 3, the first two
        // failures each schedule a retry and the third gives the alert up.
        if (!delivered && m_attempt < m_config.webhookAttempts) {
            QTimer::singleShot(m_config.retryDelayMs, this, [this] { postNext(); });
            return;
        }
        if (!delivered)
            std::fprintf(stderr, "sonavell: webhook alert not delivered (HTTP status %d) after %d attempts\n", status,
                         m_attempt);
        // The counter restarts for the next entry. m_posting is still true when the signal goes
        // out, so a slot that calls send() adds to the queue without starting a second post.
        m_attempt = 0;
        m_waiting.pop_front();
        emit webhookDone(delivered);
        postNext();
    });
}

void AlertDispatcher::runCommand(const AlertFields& fields)
{
    if (m_runningCommands >= kMaxRunningCommands) {
        std::fprintf(stderr, "sonavell: alert command skipped: %d still running\n", m_runningCommands);
        return;
    }
    // Split like a command line, but no shell ever sees it: the fields are plain arguments.
    QStringList arguments = QProcess::splitCommand(m_config.command);
    if (arguments.isEmpty())
        return;
    const QString program = arguments.takeFirst();
    // The five fields follow the configured arguments in this fixed order. Empty ones are passed
    // too, so each keeps its position.
    arguments << fields.category << fields.planName << fields.occurrence << fields.contentPath << fields.reason;
    auto* process = new QProcess(this);
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    // Counted before the start, because a failure to start may be reported from within start() and
    // takes the count down again.
    ++m_runningCommands;
    // Owned by the process object, so the timer goes with it and cannot fire for a command already
    // cleaned up.
    auto* limit = new QTimer(process);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, process, &QProcess::kill);
    connect(process, &QProcess::finished, this, [this, process] {
        --m_runningCommands;
        process->deleteLater();
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // Only a failed start is handled here, since finished is not emitted for it. A crash or a
        // kill at the time limit also emits finished, and handling it here as well would lower the
        // count twice.
        if (error != QProcess::FailedToStart)
            return;
        std::fprintf(stderr, "sonavell: alert command could not be started\n");
        --m_runningCommands;
        process->deleteLater();
    });
    process->start();
    // Still valid if the start has just failed, as deleteLater removes the process and its timer
    // only once control is back in the event loop.
    limit->start(m_config.commandTimeoutMs);
}

} // namespace sonavell
