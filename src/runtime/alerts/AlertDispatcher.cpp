/*
 * Turns notices and playback outcomes into one flat set of text fields and hands them to the
 * desktop, a webhook and a command, as configured. send() is the way in: desktop texts gather
 * until a timer shows them together, while webhook bodies and commands enter their own queues. A
 * pump starts as many entries as the limits allow and runs again when a post or a process ends; a
 * timer wakes the webhook pump for retries. Timers and processes report through the event loop, so
 * nothing moves on without one.
 */
#include "alerts/AlertDispatcher.h"

#include "calendar/Calendar.h"
#include "playback/PlayLog.h"
#include "system/Settings.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QProcess>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace sonavell {
namespace {

// The length is passed along because a string view need not end in a null character.
QString qs(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// Only a bus that is there already: asking for one where none runs would have the D-Bus
// library start a daemon of its own on an X display, left behind when the program ends.
bool hasSessionBus()
{
    // A set address is taken at its word; whether the bus answers is checked later by
    // isConnected(). Without it the usual socket is looked for: XDG_RUNTIME_DIR=/run/user/1000
    // leads to /run/user/1000/bus.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists();
}

} // namespace

// Gives an empty string when the fields form no valid date and time, so an alert can carry an
// empty time.
QString isoTimeWithOffset(const SystemTime& local)
{
    const QDateTime at(QDate(local.year, local.month, local.day),
                       QTime(local.hour, local.minute, local.second), Qt::LocalTime);
    if (!at.isValid())
        return {};
    // The sign is split off before the division, since both parts of a negative offset would
    // otherwise carry a minus. An offset of -12600 seconds gives -210 minutes, magnitude 210, then
    // 210 / 60 = 3 and 210 % 60 = 30, written "-03:30".
    const int offsetMinutes = at.offsetFromUtc() / 60;
    const int magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    // Always "+hh:mm", also for UTC, which Qt would write as "Z".
    return at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + (offsetMinutes < 0 ? u'-' : u'+')
        + QStringLiteral("%1:%2").arg(magnitude / 60, 2, 10, QLatin1Char('0')).arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

// A clock notice belongs to no plan, so its plan, occurrence and path stay empty and its message
// text also serves as the reason. Other notices carry their own reason.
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
    fields.time = isoTimeWithOffset(notice.time);
    fields.message = qs(NoticeLog::messageText(notice));
    return fields;
}

// The one time given fills two fields: occurrence as plain local time and time with its offset
// from UTC. Without a detail the category stands in as the reason, so a receiver is not left with
// an empty one.
AlertFields alertFieldsOf(PlayOutcome outcome, const std::u16string& planName, const std::u16string& path,
                          const std::u16string& detail, const SystemTime& when)
{
    AlertFields fields;
    fields.category = qs(categoryText(outcome));
    fields.planName = qs(planName);
    fields.occurrence = qs(formatDateTime(when));
    fields.contentPath = qs(path);
    fields.reason = detail.empty() ? fields.category : qs(detail);
    fields.time = isoTimeWithOffset(when);
    fields.message = qs(PlayLog::messageText(outcome, planName, path, detail));
    return fields;
}

// The message is left out, as it is the text for the desktop. Fields that do not apply are sent as
// empty strings rather than omitted, so a receiver finds the same keys each time.
QByteArray alertJson(const AlertFields& fields, const QString& host)
{
    QJsonObject object;
    object.insert(QStringLiteral("category"), fields.category);
    object.insert(QStringLiteral("planName"), fields.planName);
    object.insert(QStringLiteral("occurrence"), fields.occurrence);
    object.insert(QStringLiteral("contentPath"), fields.contentPath);
    object.insert(QStringLiteral("reason"), fields.reason);
    object.insert(QStringLiteral("time"), fields.time);
    object.insert(QStringLiteral("host"), host);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Only these three values come from the settings; limits, pauses and timeouts keep the defaults of
// Config. Trimming makes a value of nothing but spaces count as not set.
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
    , m_host(QSysInfo::machineHostName())
{
    // At least one of each, or the queues would stand still: with maxPosting 0 pumpWebhook would
    // return before its first post, and with maxWaiting 0 each alert would be dropped as soon as
    // it was queued.
    m_config.maxPosting = std::max(m_config.maxPosting, 1);
    m_config.maxRunningCommands = std::max(m_config.maxRunningCommands, 1);
    m_config.maxWaiting = std::max(m_config.maxWaiting, 1);
    // The zero point for each notBeforeMs. Restarting this timer later would shift the due times
    // of the retries already waiting.
    m_elapsed.start();
    if (!m_config.webhookUrl.isEmpty()) {
        // Strict parsing refuses a malformed address instead of repairing it. A refused one leaves
        // m_webhook empty and thus invalid, which is what send() tests to skip the webhook.
        const QUrl url(m_config.webhookUrl, QUrl::StrictMode);
        // Only a web address: a file: or any other scheme would make the alert read or write
        // something else. The address itself is never printed, as it may carry a token.
        if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
            && !url.host().isEmpty())
            m_webhook = url;
        else
            std::fprintf(stderr, "sonavell: [alerts] webhook_url is not an http or https address; no webhook\n");
    }
    m_retryTimer = new QTimer(this);
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, &AlertDispatcher::pumpWebhook);
    m_groupTimer = new QTimer(this);
    m_groupTimer->setSingleShot(true);
    connect(m_groupTimer, &QTimer::timeout, this, &AlertDispatcher::showDesktopGroup);
}

AlertDispatcher::~AlertDispatcher() = default;

// The three ways do not depend on each other: a failed network module or a full command queue does
// not keep the alert from the others.
void AlertDispatcher::send(const AlertFields& fields)
{
    if (m_config.desktop)
        notifyDesktop(fields);
    if (m_webhook.isValid() && !m_getterFailed) {
        // The number rises by one with each alert and stays with it through its retries, which is
        // how queueDelivery finds its place again. A due time of 0 means it may be posted at once.
        queueDelivery({++m_sent, alertJson(fields, m_host), 0, 0});
        pumpWebhook();
    }
    if (!m_config.command.isEmpty()) {
        m_commands.push_back(fields);
        // The new alert is added before the size is checked, so the oldest gives way and not the
        // newest: with a limit of 50, the 51st entry pushes out the first and 50 remain.
        if (int(m_commands.size()) > m_config.maxWaiting) {
            m_commands.pop_front();
            ++m_droppedCommands;
            ++m_droppedUnreported;
            reportDropped();
        }
        pumpCommands();
    }
}

AlertDispatcher::DesktopText AlertDispatcher::desktopTextOf(const AlertFields& fields)
{
    return {QStringLiteral("Sonavell：") + fields.category, fields.message};
}

QString AlertDispatcher::desktopGroupTitleOf(int count)
{
    return QStringLiteral("Sonavell：%1 条提醒").arg(count);
}

void AlertDispatcher::notifyDesktop(const AlertFields& fields)
{
    // The first of a burst waits a moment for the rest, so that a minute of forty notices
    // is one notification to read, not forty to close.
    m_desktopGroup.append(fields);
    // Later alerts do not restart the timer, so the wait is counted from the first one. A steady
    // stream is therefore shown about once per desktopGroupMs instead of being put off for as long
    // as it lasts.
    if (!m_groupTimer->isActive())
        m_groupTimer->start(m_config.desktopGroupMs);
}

// One alert is shown with its own title and text. Several become one notification with the count
// as title and a line for each of the first five: forty alerts give five lines, an ellipsis and a
// title that says 40.
void AlertDispatcher::showDesktopGroup()
{
    constexpr int kLinesShown = 5;
    // The list is emptied before anything is shown, so an alert that arrives during the display
    // starts a new group instead of being mixed into this one.
    const QList<AlertFields> group = std::exchange(m_desktopGroup, {});
    if (group.isEmpty())
        return;
    auto textOf = [this](const AlertFields& fields) { return m_desktopText ? m_desktopText(fields) : desktopTextOf(fields); };
    if (group.size() == 1) {
        const auto [title, text] = textOf(group.first());
        showDesktop(title, text);
        return;
    }
    QStringList lines;
    for (int i = 0; i < group.size() && i < kLinesShown; ++i) {
        const auto [title, text] = textOf(group[i]);
        lines << text;
    }
    if (group.size() > kLinesShown)
        lines << QStringLiteral("…");
    showDesktop(m_groupTitle ? m_groupTitle(int(group.size())) : desktopGroupTitleOf(int(group.size())),
                lines.join(QLatin1Char('\n')));
}

// The balloon is asked first, and only its false leads on to the notification service. With
// neither at hand the text is dropped silently; the webhook and the command are not affected.
void AlertDispatcher::showDesktop(const QString& title, const QString& text)
{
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
    // The types matter as much as the values, since the service expects exactly this signature;
    // hence uint(0), which replaces no earlier notification, and int(-1), which leaves the display
    // time to the service.
    call << QStringLiteral("Sonavell") << uint(0) << QStringLiteral("sonavell") << title << text
         << QStringList() << QVariantMap() << int(-1);
    // No answer is awaited: without a notification service the call simply fails.
    bus.asyncCall(call);
}

// Keeps m_waiting sorted by order and no longer than maxWaiting. When alert 3 comes back from a
// failed post and 5 and 6 are waiting, it goes in front of them. That also makes it the oldest: if
// the queue was already full, the returning alert is the one dropped, and it is counted instead of
// being announced by webhookDone.
void AlertDispatcher::queueDelivery(Delivery delivery)
{
    // A retry goes back to its place in the sending order.
    auto at = std::upper_bound(m_waiting.begin(), m_waiting.end(), delivery.order,
                               [](quint64 order, const Delivery& d) { return order < d.order; });
    m_waiting.insert(at, std::move(delivery));
    if (int(m_waiting.size()) > m_config.maxWaiting) {
        m_waiting.pop_front();
        ++m_droppedWebhooks;
        ++m_droppedUnreported;
        reportDropped();
    }
}

// Called after each new alert, after each finished post and by the retry timer. It loads the
// network module when the first delivery waits, posts what is due in sending order while slots are
// free, and sets the timer for the earliest retry that is not due yet.
void AlertDispatcher::pumpWebhook()
{
    if (!m_getter && !m_getterFailed && !m_waiting.empty()) {
        m_getter = m_loader ? m_loader() : nullptr;
        if (!m_getter) {
            // The failure is final: later calls do not try to load again, and send() stops
            // queueing for the webhook.
            m_getterFailed = true;
            std::fprintf(stderr, "sonavell: the network module could not be loaded; no webhook\n");
        }
    }
    // Without a getter either loading has failed or nothing was waiting, so clearing discards
    // deliveries only in the first case.
    if (!m_getter) {
        m_waiting.clear();
        return;
    }
    const qint64 now = m_elapsed.elapsed();
    qint64 nextDue = -1;
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (m_posting >= m_config.maxPosting)
            return; // a post that ends pumps again
        // A retry that is still pausing is passed over, so newer alerts behind it go out without
        // waiting for it.
        if (it->notBeforeMs > now) {
            nextDue = nextDue < 0 ? it->notBeforeMs : std::min(nextDue, it->notBeforeMs);
            ++it;
            continue;
        }
        Delivery delivery = std::move(*it);
        it = m_waiting.erase(it);
        post(std::move(delivery));
    }
    // The timer is only ever moved forward. With 8000 ms left and a retry due in 5000 ms it
    // restarts at 5000; with 3000 ms left it stays, and the pump it triggers works out the next
    // due time itself.
    if (nextDue >= 0 && (!m_retryTimer->isActive() || m_retryTimer->remainingTime() > nextDue - now))
        m_retryTimer->start(int(nextDue - now));
}

void AlertDispatcher::post(Delivery delivery)
{
    ++m_posting;
    // Counted before sending, so the answer to the first post sees attempt 1, which the pause
    // calculation relies on.
    ++delivery.attempt;
    const HttpGetter::Headers headers = {{"Content-Type", "application/json; charset=utf-8"},
                                         {"User-Agent", kAlertUserAgent}};
    // A copy of its own, because delivery is moved into the callback in the same call and the
    // order in which arguments are evaluated is not fixed. The byte array is shared, so the copy
    // is cheap.
    const QByteArray body = delivery.body;
    m_getter->post(m_webhook, headers, body, m_config.webhookTimeoutMs,
                   [this, delivery = std::move(delivery)](int status) mutable {
                       // The slot is given back before the pump at the end runs, so that pump can
                       // use it for the next delivery.
                       --m_posting;
                       const bool delivered = status >= 200 && status < 300;
                       // With the defaults, the first failure waits 5000 << 0 = 5000 ms and the
                       // second 5000 << 1 = 10000 ms. After the third attempt 3 < 3 is false, so
                       // the delivery is given up and reported.
                       if (!delivered && delivery.attempt < m_config.webhookAttempts) {
                           // Later, and later again: a server that is down is not hammered.
                           const qint64 pause = qint64(m_config.retryDelayMs) << (delivery.attempt - 1);
                           delivery.notBeforeMs = m_elapsed.elapsed() + pause;
                           queueDelivery(std::move(delivery));
                       } else {
                           if (!delivered)
                               std::fprintf(stderr,
                                            "sonavell: webhook alert not delivered (HTTP status %d) after %d attempts\n",
                                            status, delivery.attempt);
                           emit webhookDone(delivered);
                       }
                       pumpWebhook();
                   });
}

// Starts waiting commands, oldest first, until the limit is reached. It runs again whenever a
// command ends, so a long queue drains without a timer.
void AlertDispatcher::pumpCommands()
{
    while (m_runningCommands < m_config.maxRunningCommands && !m_commands.empty()) {
        const AlertFields fields = std::move(m_commands.front());
        m_commands.pop_front();
        runCommand(fields);
    }
}

void AlertDispatcher::runCommand(const AlertFields& fields)
{
    // Split like a command line, but no shell ever sees it: the fields are plain arguments.
    QStringList arguments = QProcess::splitCommand(m_config.command);
    // Returns before the running count is raised, so an empty command takes up no slot.
    if (arguments.isEmpty())
        return;
    const QString program = arguments.takeFirst();
    // The fields follow the arguments written in the settings: "notify -v" runs notify with -v,
    // then category, plan name, occurrence, path and reason. Empty fields are passed as empty
    // arguments, which keeps the positions fixed.
    arguments << fields.category << fields.planName << fields.occurrence << fields.contentPath << fields.reason;
    auto* process = new QProcess(this);
    process->setProgram(program);
    process->setArguments(arguments);
    // A command that reads its input meets the end of file at once instead of waiting, and its
    // output is discarded instead of collecting in memory.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    ++m_runningCommands;
    // Owned by the process, so it disappears with it and cannot fire for one that has ended.
    // Killing the process leads to finished, so a command over its time gives back its slot like
    // any other.
    auto* limit = new QTimer(process);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, process, &QProcess::kill);
    // Has to run exactly once per process, as it gives back one slot. The deletion is deferred
    // because this runs inside a signal of that same process.
    auto ended = [this, process] {
        --m_runningCommands;
        process->deleteLater();
        emit commandDone();
        pumpCommands();
    };
    connect(process, &QProcess::finished, this, ended);
    connect(process, &QProcess::errorOccurred, this, [ended](QProcess::ProcessError error) {
        // Only a failed start is not followed by finished. Other errors, such as the crash
        // reported after a kill, are, and handling them here too would count the same process down
        // twice.
        if (error != QProcess::FailedToStart)
            return;
        std::fprintf(stderr, "sonavell: alert command could not be started\n");
        ended();
    });
    process->start();
    limit->start(m_config.commandTimeoutMs);
}

// Both queues share this counter. The first drop schedules the line and later ones only add to the
// count, so forty drops in one burst print a single 40. The exchange sets it back to 0, which lets
// the next burst report again.
void AlertDispatcher::reportDropped()
{
    // One line for a whole burst, once it has been taken in.
    if (m_droppedUnreported != 1)
        return;
    QTimer::singleShot(0, this, [this] {
        std::fprintf(stderr, "sonavell: %d alerts dropped, the oldest first: too many were waiting\n",
                     std::exchange(m_droppedUnreported, 0));
    });
}

} // namespace sonavell
