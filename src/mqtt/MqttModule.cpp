// The MQTT module: a link to the broker on libmosquitto's own network thread. Everything it
// hears is handed to the player's thread, where the backend is asked as the console asks it.

#include "mqtt/MqttBridge.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QStringDecoder>
#include <QThreadPool>
#include <QTimer>

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonavell::mqtt {
namespace {

constexpr int kKeepAliveSeconds = 30;
// Counted in bytes, while kMaxPlanName counts UTF-16 units. A unit takes at most 3 bytes in UTF-8,
// so 63 units need at most 189 bytes and a name within its limit always fits.
constexpr int kMaxPayloadBytes = 256;
constexpr int kMaxPlanName = 63;
// Bounds both the endings one look can publish and the size of m_seenEnded after it.
constexpr int kEndedLinesLooked = 20;
constexpr int kPlansPerLook = 1000;

// The broker's password from a file only its owner may read, so that it stands nowhere in
// the clear for others: not in sonavell.conf, the journal or the command line.
bool readPassword(const QString& file, QByteArray& password, QString* why)
{
    // O_NOFOLLOW refuses a symbolic link as the last part of the path, and O_NONBLOCK keeps a FIFO
    // from holding up the start until a writer comes. The checks below use fstat on the open
    // descriptor, so they concern the very file that is read, even if the path is replaced
    // meanwhile.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        *why = QStringLiteral("[mqtt] password_file %1 cannot be read").arg(file);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    // The mask 077 covers all rights of group and others: mode 0600 passes, 0640 leaves 040 and is
    // refused. The size limit matches the buffer, which holds 1024 bytes and a closing zero.
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0 || info.st_size > 1024) {
        ::close(fd);
        *why = QStringLiteral("[mqtt] password_file %1 must be a file of this user that nobody else may read (chmod 600)")
                   .arg(file);
        return false;
    }
    char buffer[1025] = {};
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    password = QByteArray(buffer, n > 0 ? int(n) : 0);
    std::memset(buffer, 0, sizeof buffer);
    // Only the first line counts, without its line ending: "abc\r\n" gives "abc". An empty file or
    // a failed read gives an empty password and still returns true.
    const qsizetype end = password.indexOf('\n');
    if (end >= 0)
        password.truncate(end);
    if (password.endsWith('\r'))
        password.chop(1);
    return true;
}

// Topic levels hold no wildcard or separator: the client id's letters, digits, '-' and '_'.
QString nodeIdOf(const QString& clientId)
{
    // Each UTF-16 unit outside the permitted set becomes one underscore, so "hall 2.a" gives
    // "hall_2_a". The unicode test is needed because isLetterOrNumber also accepts letters beyond
    // ASCII.
    QString id;
    for (QChar c : clientId)
        id += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'-' || c == u'_' ? c : QChar(u'_');
    return id;
}

QByteArray compact(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

// Joins two threads. The three static callbacks may run on libmosquitto's thread; they copy what
// they need and queue a call to this object's thread, where the backend, m_lastState and both sets
// are used without a lock. Only m_lastError is shared directly, under m_errorMutex. Outgoing
// messages come from connected() after each connection and from look(), which runs every second
// and after each command; incoming ones end in command().
class Link final : public QObject, public Bridge {
public:
    Link(web::ConsoleBackend& backend, const MqttSettings& settings)
        : m_backend(backend)
        , m_settings(settings)
        , m_node(nodeIdOf(settings.clientId))
        , m_base(settings.topicPrefix + QLatin1Char('/') + m_node + QLatin1Char('/'))
    {
        m_timer.setInterval(1000);
        connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
    }

    // The order matters. A proper disconnect makes the broker drop the will, so "offline" has to
    // be published by hand before it. mosquitto_loop_stop without force waits for the network
    // thread to end, which it does only after the disconnect, and the client may be destroyed only
    // when no thread uses it any more.
    ~Link() override
    {
        m_timer.stop();
        if (m_client) {
            publish(topic("availability"), "offline", true);
            mosquitto_disconnect(m_client);
            mosquitto_loop_stop(m_client, false);
            mosquitto_destroy(m_client);
        }
        if (m_libraryReady)
            mosquitto_lib_cleanup();
    }

    // Must run on this object's thread and with a non-null `why`. After a failure the object is
    // only fit to be destroyed; the destructor releases whatever had been made by then.
    bool start(QString* why)
    {
        const bool loopback = m_settings.host == QLatin1String("localhost") || QHostAddress(m_settings.host).isLoopback();
        if (m_settings.caFile.isEmpty() && !loopback) {
            *why = QStringLiteral("[mqtt] host %1 is another machine: set ca_file, so that the broker is reached over "
                                  "TLS and its certificate checked").arg(m_settings.host);
            return false;
        }
        QByteArray password;
        if (!m_settings.passwordFile.isEmpty() && !readPassword(m_settings.passwordFile, password, why))
            return false;
        m_libraryReady = mosquitto_lib_init() == MOSQ_ERR_SUCCESS;
        // The `true` asks for a clean session: the broker keeps no subscriptions between
        // connections, which is why connected() makes them anew each time. `this` is what the
        // callbacks get back as `self`.
        m_client = mosquitto_new(m_settings.clientId.toUtf8().constData(), true, this);
        if (!m_client) {
            *why = QStringLiteral("cannot make an MQTT client: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        mosquitto_int_option(m_client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        int rc = MOSQ_ERR_SUCCESS;
        // A password is sent only along with a user; MQTT 3.1.1 does not permit one alone. An
        // empty password is passed as null, which means a user without a password.
        if (!m_settings.user.isEmpty())
            rc = mosquitto_username_pw_set(m_client, m_settings.user.toUtf8().constData(),
                                           password.isEmpty() ? nullptr : password.constData());
        // libmosquitto holds its own copy by now, so this one is overwritten rather than left in
        // freed memory.
        password.fill('\0');
        if (rc == MOSQ_ERR_SUCCESS && !m_settings.caFile.isEmpty()) {
            rc = mosquitto_tls_set(m_client, QFile::encodeName(m_settings.caFile).constData(), nullptr, nullptr, nullptr,
                                   nullptr);
            if (rc == MOSQ_ERR_SUCCESS)
                rc = mosquitto_tls_opts_set(m_client, 1, "tlsv1.2", nullptr);
            if (rc == MOSQ_ERR_SUCCESS)
                rc = mosquitto_tls_insecure_set(m_client, false); // the broker's name is checked too
        }
        const QByteArray offline = "offline";
        // The broker publishes the will when the connection is lost without a disconnect, as in a
        // crash or a power cut. It must be set before connecting, because it travels in the
        // connect request. Being retained, it also reaches subscribers who come later.
        if (rc == MOSQ_ERR_SUCCESS)
            rc = mosquitto_will_set(m_client, topic("availability").constData(), int(offline.size()), offline.constData(),
                                    1, true);
        if (rc != MOSQ_ERR_SUCCESS) {
            *why = QStringLiteral("[mqtt] settings refused: %1").arg(QString::fromUtf8(mosquitto_strerror(rc)));
            return false;
        }
        // Waits between attempts grow from 1 second to at most 30.
        mosquitto_reconnect_delay_set(m_client, 1, 30, true);
        mosquitto_connect_callback_set(m_client, &Link::onConnect);
        mosquitto_message_callback_set(m_client, &Link::onMessage);
        mosquitto_log_callback_set(m_client, &Link::onLog);
        // A port of 0 means none was set: then 1883 is used without a CA file and 8883 with one.
        const int port = m_settings.port ? m_settings.port : (m_settings.caFile.isEmpty() ? 1883 : 8883);
        rc = mosquitto_connect_async(m_client, m_settings.host.toUtf8().constData(), port, kKeepAliveSeconds);
        // A broker not there yet is tried again by the loop; only a bad setting stops here.
        // A TLS handshake that fails at once fails here, else on the loop's thread: said alike.
        if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_ERRNO) {
            *why = QStringLiteral("cannot connect to %1:%2: %3").arg(m_settings.host).arg(port)
                       .arg(QString::fromUtf8(mosquitto_strerror(rc)));
            // Taken only after mosquitto_connect_async has returned: onLog can run inside that
            // call on this same thread, and locking a std::mutex twice there would deadlock.
            const std::lock_guard<std::mutex> lock(m_errorMutex);
            if (!m_lastError.isEmpty())
                *why += QStringLiteral(" (%1)").arg(m_lastError);
            return false;
        }
        rc = mosquitto_loop_start(m_client);
        if (rc != MOSQ_ERR_SUCCESS) {
            *why = QString::fromUtf8(mosquitto_strerror(rc));
            return false;
        }
        // Marks the endings already in the log as seen, so that a restart does not announce them
        // as new. The network thread is running by now, but its queued calls wait until this
        // function has returned to the event loop, so no look() can come first.
        primeEnded();
        m_timer.start();
        return true;
    }

private:
    // With the prefix "bells" and the client id "hall 2", the leaf "state" gives
    // "bells/hall_2/state".
    QByteArray topic(const char* leaf) const { return (m_base + QLatin1String(leaf)).toUtf8(); }

    void publish(const QByteArray& where, const QByteArray& payload, bool retain)
    {
        // Sent with QoS 1, so a message can arrive more than once. The call hands the message to
        // libmosquitto and does not wait for the broker's answer.
        mosquitto_publish(m_client, nullptr, where.constData(), int(payload.size()), payload.constData(), 1, retain);
    }

    // On libmosquitto's thread: handed on to the player's.
    static void onConnect(mosquitto*, void* self, int rc)
    {
        QPointer<Link> link(static_cast<Link*>(self));
        QMetaObject::invokeMethod(static_cast<Link*>(self), [link, rc] {
            if (link)
                link->connected(rc);
        }, Qt::QueuedConnection);
    }

    static void onMessage(mosquitto*, void* self, const mosquitto_message* message)
    {
        const QByteArray where(message->topic);
        // Copied because libmosquitto frees the message after the callback. 256 bytes are still
        // taken; a longer payload is dropped here and only the flag goes on, so that it can be
        // told from one that was empty.
        const QByteArray payload = message->payloadlen > kMaxPayloadBytes
            ? QByteArray()
            : QByteArray(static_cast<const char*>(message->payload), message->payloadlen);
        const bool tooLong = message->payloadlen > kMaxPayloadBytes;
        QPointer<Link> link(static_cast<Link*>(self));
        QMetaObject::invokeMethod(static_cast<Link*>(self), [link, where, payload, tooLong] {
            if (link)
                link->command(where, payload, tooLong);
        }, Qt::QueuedConnection);
    }

    // Errors only, each once: a broker that stays away is not a line every second.
    static void onLog(mosquitto*, void* self, int level, const char* text)
    {
        if (level != MOSQ_LOG_ERR)
            return;
        const QString line = QString::fromUtf8(text);
        {
            // The lock covers only m_lastError, which start() reads on its own thread.
            // m_saidErrors is left to the queued call below and so needs none. That set is never
            // emptied: a text once printed is not repeated, even after a good connection in
            // between.
            const std::lock_guard<std::mutex> lock(static_cast<Link*>(self)->m_errorMutex);
            static_cast<Link*>(self)->m_lastError = line;
        }
        QPointer<Link> link(static_cast<Link*>(self));
        QMetaObject::invokeMethod(static_cast<Link*>(self), [link, line] {
            if (link && !link->m_saidErrors.contains(line)) {
                link->m_saidErrors.insert(line);
                std::fprintf(stderr, "sonavelld: MQTT: %s\n", qPrintable(line));
            }
        }, Qt::QueuedConnection);
    }

    void connected(int rc)
    {
        if (rc != 0) {
            const QString line = QString::fromUtf8(mosquitto_connack_string(rc));
            if (!m_saidErrors.contains(line)) {
                m_saidErrors.insert(line);
                std::fprintf(stderr, "sonavelld: MQTT: the broker refused: %s\n", qPrintable(line));
            }
            return;
        }
        std::fprintf(stderr, "sonavelld: MQTT: connected\n");
        // Runs after every connection, including those libmosquitto restores by itself. The two
        // emergency topics are subscribed only if the settings allow the buttons.
        mosquitto_subscribe(m_client, nullptr, topic("command/stop_all").constData(), 1);
        mosquitto_subscribe(m_client, nullptr, topic("command/ring").constData(), 1);
        if (m_settings.emergencyButtons) {
            mosquitto_subscribe(m_client, nullptr, topic("command/emergency").constData(), 1);
            mosquitto_subscribe(m_client, nullptr, topic("command/end_emergency").constData(), 1);
        }
        publishDiscovery();
        // Retained, so it replaces the "offline" that the will or the destructor left under this
        // topic.
        publish(topic("availability"), "online", true);
        // Forgetting the last state makes look() publish it even if nothing changed, since the
        // broker may have restarted and lost what it retained.
        m_lastState.clear();
        look();
    }

    // Home Assistant's MQTT discovery: one device with a sensor of what plays, a sensor of the
    // last ended request, and the buttons.
    void publishDiscovery()
    {
        const QJsonObject device {{QStringLiteral("identifiers"), QJsonArray {m_node}},
                                  {QStringLiteral("name"), QStringLiteral("Sonavell ") + m_settings.clientId},
                                  {QStringLiteral("manufacturer"), QStringLiteral("Sonavell")},
                                  {QStringLiteral("model"), QStringLiteral("sonavelld")}};
        // Adds what all entities share, then publishes the configuration retained, so that a Home
        // Assistant started later still finds it. For the node "hall" and the object "ring_0" the
        // unique id is "hall_ring_0" and the topic is the discovery prefix followed by
        // "/button/hall/ring_0/config".
        const auto entity = [&](const QString& component, const QString& object, QJsonObject config) {
            config.insert(QStringLiteral("unique_id"), m_node + QLatin1Char('_') + object);
            config.insert(QStringLiteral("availability_topic"), QString::fromUtf8(topic("availability")));
            config.insert(QStringLiteral("device"), device);
            publish((m_settings.discoveryPrefix + QLatin1Char('/') + component + QLatin1Char('/') + m_node + QLatin1Char('/')
                     + object + QStringLiteral("/config")).toUtf8(),
                    compact(config), true);
        };
        // One topic serves twice: the template takes the number from its JSON as the sensor's
        // value, and the whole object, rows included, becomes the attributes.
        entity(QStringLiteral("sensor"), QStringLiteral("now_playing"),
               {{QStringLiteral("name"), QStringLiteral("Now playing")},
                {QStringLiteral("state_topic"), QString::fromUtf8(topic("state"))},
                {QStringLiteral("value_template"), QStringLiteral("{{ value_json.playing }}")},
                {QStringLiteral("json_attributes_topic"), QString::fromUtf8(topic("state"))}});
        entity(QStringLiteral("sensor"), QStringLiteral("last_ended"),
               {{QStringLiteral("name"), QStringLiteral("Last ended")},
                {QStringLiteral("state_topic"), QString::fromUtf8(topic("ended"))},
                {QStringLiteral("value_template"), QStringLiteral("{{ value_json.outcome }}")},
                {QStringLiteral("json_attributes_topic"), QString::fromUtf8(topic("ended"))}});
        entity(QStringLiteral("button"), QStringLiteral("stop_all"),
               {{QStringLiteral("name"), QStringLiteral("Stop all")},
                {QStringLiteral("command_topic"), QString::fromUtf8(topic("command/stop_all"))},
                {QStringLiteral("payload_press"), QStringLiteral("PRESS")}});
        if (m_settings.emergencyButtons) {
            entity(QStringLiteral("button"), QStringLiteral("emergency"),
                   {{QStringLiteral("name"), QStringLiteral("Emergency broadcast")},
                    {QStringLiteral("command_topic"), QString::fromUtf8(topic("command/emergency"))},
                    {QStringLiteral("payload_press"), QStringLiteral("PRESS")}});
            entity(QStringLiteral("button"), QStringLiteral("end_emergency"),
                   {{QStringLiteral("name"), QStringLiteral("End emergency broadcast")},
                    {QStringLiteral("command_topic"), QString::fromUtf8(topic("command/end_emergency"))},
                    {QStringLiteral("payload_press"), QStringLiteral("PRESS")}});
        }
        // All ring buttons share one command topic and differ only in the payload, the plan's
        // name. Their ids follow the position in the settings, so changing the order gives an
        // existing id another plan.
        for (qsizetype i = 0; i < m_settings.ringButtons.size(); ++i) {
            entity(QStringLiteral("button"), QStringLiteral("ring_%1").arg(i),
                   {{QStringLiteral("name"), QStringLiteral("Ring ") + m_settings.ringButtons[i]},
                    {QStringLiteral("command_topic"), QString::fromUtf8(topic("command/ring"))},
                    {QStringLiteral("payload_press"), m_settings.ringButtons[i]}});
        }
    }

    // Names the module's own login and host, for example "MQTT（-@localhost）" without a user. It
    // does not tell who pressed a button, since MQTT passes on no sender.
    QString actor() const
    {
        return QStringLiteral("MQTT（%1@%2）").arg(m_settings.user.isEmpty() ? QStringLiteral("-") : m_settings.user,
                                                 m_settings.host);
    }

    // Only the ring command reads its payload; the others act on whatever arrives, even an empty
    // or overlong one. Each command is entered in the audit, and the look() after it shows the
    // effect without waiting for the timer.
    void command(const QByteArray& where, const QByteArray& payload, bool tooLong)
    {
        if (where == topic("command/stop_all")) {
            const int stopped = m_backend.stopAll();
            m_backend.audit(actor(), QStringLiteral("全部停止"), QStringLiteral("%1 项").arg(stopped));
            look();
            return;
        }
        if (m_settings.emergencyButtons && where == topic("command/emergency")) {
            // What plays is set in sonavell.conf: the payload names nothing.
            const web::EmergencyAnswer answer = m_backend.startEmergency(actor());
            // Indexed by the enum's number, so the texts must stay in the order in which
            // EmergencyAnswer declares its values.
            static const char* const kAnswers[] = {"started", "on", "not-set", "failed"};
            m_backend.audit(actor(), QStringLiteral("紧急广播"),
                            answer == web::EmergencyAnswer::started ? QString() : QString::fromLatin1(kAnswers[int(answer)]));
            look();
            return;
        }
        if (m_settings.emergencyButtons && where == topic("command/end_emergency")) {
            const bool ended = m_backend.endEmergency(actor());
            m_backend.audit(actor(), QStringLiteral("结束紧急广播"), ended ? QString() : QStringLiteral("没有进行中的紧急广播"));
            look();
            return;
        }
        if (where != topic("command/ring"))
            return;
        // Stateless makes a character cut off at the end an error instead of something to be
        // continued by a later call. The decoding happens in the conversion to QString, so
        // hasError() means something only after that line.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString name = utf8(payload);
        // Refuses control characters, line breaks among them, as the name goes into the audit
        // text.
        const bool clean = std::none_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20; });
        if (tooLong || utf8.hasError() || name.isEmpty() || name.size() > kMaxPlanName || !clean) {
            std::fprintf(stderr, "sonavelld: MQTT: a ring command that names no plan was passed over\n");
            return;
        }
        // At the largest lists the search takes milliseconds: on a worker, off the player's thread.
        QPointer<Link> link(this);
        // The snapshot is taken here, on the player's thread, and the worker shares it read-only,
        // so the search never touches the backend. Pages begin at 0, 1000, 2000 and so on, until a
        // name matches or a page is empty: 2500 plans without a match take four calls. Of several
        // plans with the same name the first is taken.
        QThreadPool::globalInstance()->start([link, name, snapshot = m_backend.snapshot()] {
            QString key;
            for (int first = 0; key.isEmpty(); first += kPlansPerLook) {
                const QList<web::PlanChoice> plans = snapshot->plans(first, kPlansPerLook);
                if (plans.isEmpty())
                    break;
                for (const web::PlanChoice& plan : plans) {
                    if (plan.name == name) {
                        key = plan.key;
                        break;
                    }
                }
            }
            // Posted to the application object because the Link may be gone when the search ends;
            // the pointer is tested only when the call runs. An empty key is passed on too, so
            // that ring() records the failed attempt.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [link, key, name] {
                if (link)
                    link->ring(key, name);
            }, Qt::QueuedConnection);
        });
    }

    void ring(const QString& key, const QString& name)
    {
        // An unknown name and a refusal by ringNow are recorded alike.
        const bool rung = !key.isEmpty() && m_backend.ringNow(key, name);
        m_backend.audit(actor(), QStringLiteral("立即播放"),
                        QStringLiteral("名称：%1%2").arg(name, rung ? QString() : QStringLiteral(" ◆ 该计划已不存在")));
        look();
    }

    // A log line has no id here, so its texts serve as one; two lines equal in all three count as
    // the same ending.
    static QString keyOf(const web::LogLine& line) { return line.time + line.category + line.message; }

    void primeEnded()
    {
        for (const web::LogLine& line : m_backend.snapshot()->latestPlayLog(kEndedLinesLooked))
            m_seenEnded.insert(keyOf(line));
    }

    // What plays, published when it changed; each request that ended since the last look.
    void look()
    {
        const std::shared_ptr<const web::ConsoleSnapshot> snapshot = m_backend.snapshot();
        QJsonArray rows;
        // "playing" at the top counts all rows, also those with a negative percent, whose own
        // "playing" is false. The percentage itself is left out, so mere progress does not change
        // the state and cause a message every second.
        for (const web::NowPlayingRow& row : snapshot->nowPlaying())
            rows.append(QJsonObject {{QStringLiteral("plan"), row.planName},
                                     {QStringLiteral("content"), row.contentPath},
                                     {QStringLiteral("playing"), row.percent >= 0}});
        const QByteArray state = compact({{QStringLiteral("playing"), int(rows.size())}, {QStringLiteral("rows"), rows}});
        if (state != m_lastState) {
            m_lastState = state;
            publish(topic("state"), state, true);
        }
        QSet<QString> seen;
        for (const web::LogLine& line : snapshot->latestPlayLog(kEndedLinesLooked)) {
            seen.insert(keyOf(line));
            // Not retained, unlike the state: an ending is an event, and a retained one would be
            // delivered to each new subscriber as if it had just happened.
            if (!m_seenEnded.contains(keyOf(line)))
                publish(topic("ended"), compact({{QStringLiteral("time"), line.time},
                                                 {QStringLiteral("outcome"), line.category},
                                                 {QStringLiteral("message"), line.message}}), false);
        }
        // Replaced, not added to, so the set holds only keys from the latest lines and does not
        // grow with the log.
        m_seenEnded = seen;
    }

    web::ConsoleBackend& m_backend;
    MqttSettings m_settings;
    QString m_node;
    // Built from m_node in the constructor, so it must stay declared after it: members are
    // initialised in the order of declaration.
    QString m_base;
    bool m_libraryReady = false;
    mosquitto* m_client = nullptr;
    QTimer m_timer;
    QByteArray m_lastState;
    QSet<QString> m_seenEnded;
    QSet<QString> m_saidErrors;
    std::mutex m_errorMutex; // the latest error libmosquitto told, on whichever thread
    QString m_lastError;
};

} // namespace
} // namespace sonavell::mqtt

// C linkage gives the function a plain symbol name that can be looked up in a loaded library. The
// settings are copied, but the backend is kept by reference and must outlive the returned object,
// which the caller owns.
extern "C" Q_DECL_EXPORT sonavell::mqtt::Bridge* sonavell_mqtt_start(sonavell::web::ConsoleBackend* backend,
                                                                      const sonavell::mqtt::MqttSettings* settings,
                                                                      QString* why)
{
    auto link = std::make_unique<sonavell::mqtt::Link>(*backend, *settings);
    // start() writes its reason without a test for null, so it gets a local string and the caller
    // may pass a null `why`.
    QString reason;
    if (!link->start(&reason)) {
        if (why)
            *why = reason;
        return nullptr;
    }
    return link.release();
}
