// Alerts against real parts of the test's own: a webhook server on 127.0.0.1 (an ephemeral
// port) reached through the build tree's network module, and a real command. Retries are
// bounded, a server that never answers is given up, and nothing goes out unless configured.

#include "alerts/AlertDispatcher.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace sonavell;

namespace {

// Upper limit in milliseconds for the waits on asynchronous results. A wait returns as soon as its
// condition holds, so raising this does not slow a passing run.
constexpr int kBoundMs = 15000;

// Records each POST body; answers with the next status of its list (the last one repeats),
// or never when the list is empty or the body holds `hangOn`.
class WebhookServer : public QObject {
public:
    // Listening starts inside the constructor, so url() already holds the real port when a test
    // builds its configuration from it.
    explicit WebhookServer(QList<int> statuses, QByteArray hangOn = {})
        : m_statuses(std::move(statuses))
        , m_hangOn(std::move(hangOn))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several queued connections, so the queue is
            // drained until it returns null.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // One buffer per connection, shared by the two lambdas below and owned by the
                // disconnected handler. It must outlive single readyRead signals because a request
                // can arrive in pieces.
                auto* buffer = new QByteArray;
                connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
                    delete buffer;
                    // The socket is itself sending this signal, so it is released later from the
                    // event loop and not deleted here.
                    socket->deleteLater();
                });
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    // Until the blank line that ends the headers has arrived, the bytes stay in
                    // the buffer and the next readyRead continues from there.
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    // Header names are case-insensitive, so the search runs on a lower-case copy;
                    // `heads` keeps the text as it was sent.
                    const QByteArray head = buffer->left(end).toLower();
                    const qsizetype at = head.indexOf("content-length:");
                    // 15 is the length of "content-length:". For "content-length: 42" followed by
                    // a line break, the slice is " 42", which trims to 42. Without the header the
                    // body counts as empty.
                    const int length = at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toInt();
                    // The 4 is the blank line's "\r\n\r\n". With a head of 200 bytes and a body of
                    // 150, nothing is recorded before 354 bytes are there.
                    if (buffer->size() < end + 4 + length)
                        return;
                    // The request is recorded before the decision to answer, so a test can also
                    // see posts that get no reply.
                    heads.append(buffer->left(end));
                    bodies.append(buffer->mid(end + 4, length));
                    arrivals.append(m_since.elapsed());
                    const bool hang = !m_hangOn.isEmpty() && bodies.last().contains(m_hangOn);
                    buffer->clear();
                    // A hanging request leaves the connection open and silent, so the client's own
                    // timeout has to end it. It does not use up a status from the list.
                    if (m_statuses.isEmpty() || hang)
                        return;
                    // {500, 200} answers 500 once and 200 from then on; {503} answers 503 to each
                    // request that is answered.
                    const int status = m_statuses.size() > 1 ? m_statuses.takeFirst() : m_statuses.first();
                    socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    // Closes after the pending bytes are written, so the reply above still goes
                    // out whole.
                    socket->disconnectFromHost();
                });
            }
        });
        // Port 0 lets the system pick a free port, so parallel test runs do not collide.
        m_server.listen(QHostAddress::LocalHost, 0);
        m_since.start();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/hook?token=x").arg(m_server.serverPort()); }

    QList<QByteArray> heads;
    QList<QByteArray> bodies;
    QList<qint64> arrivals; // ms since the server started

private:
    QTcpServer m_server;
    QList<int> m_statuses;
    QByteArray m_hangOn;
    QElapsedTimer m_since;
};

// The content path carries a shell separator and a command on purpose: were it to pass through a
// shell, a file named "pwned" would appear. `message` is the text the desktop notification shows;
// the expected JSON and command arguments leave it out.
AlertFields sampleFields()
{
    AlertFields fields;
    fields.category = QStringLiteral("预检警告");
    fields.planName = QStringLiteral("早铃");
    fields.occurrence = QStringLiteral("2024-03-04 08:00");
    fields.contentPath = QStringLiteral("/srv/bell.mp3; touch pwned");
    fields.reason = QStringLiteral("找不到播放内容");
    fields.time = QStringLiteral("2024-03-04T07:58:00+08:00");
    fields.message = QStringLiteral("名称：早铃 ◆ …");
    return fields;
}

// Desktop notifications are off so that the webhook path runs alone, and the short retry delay
// keeps tests with several attempts fast. Attempts and queue bounds keep their defaults unless a
// test sets them.
AlertDispatcher::Config webhookConfig(const QString& url)
{
    AlertDispatcher::Config config;
    config.desktop = false;
    config.webhookUrl = url;
    config.retryDelayMs = 50;
    config.webhookTimeoutMs = 2000;
    return config;
}

// Counts how often the network module is asked for. The counter is held by pointer, so it must
// outlive the dispatcher that keeps this loader.
std::function<std::unique_ptr<HttpGetter>()> buildTreeModule(int* loads)
{
    return [loads] {
        ++*loads;
        return loadHttpGetter({QStringLiteral(SONAVELL_BINARY_DIR)});
    };
}

} // namespace

class AlertsTest : public QObject {
    Q_OBJECT
private slots:
    void webhookPostsTheJsonAndRetriesAFailure();
    void webhookGivesUpAfterItsAttemptsAndOnASilentServer();
    void onlyWebAddressesAndNothingUnconfigured();
    void commandGetsTheFieldsAsArgumentsWithoutAShell();
    void aBurstOfCommandsAllRunAFewAtATime();
    void aHungEndpointHoldsOnlyItsOwnPost();
    void retriesWaitLongerEachTime();
    void aBurstIsOneDesktopNotification();
    void theTimeCarriesItsOffset();
};

// One alert goes both ways at once: the notification shows the text supplied by setDesktopText,
// while the JSON keeps the original fields. The server fails the first post with 500 and takes the
// second with 200.
void AlertsTest::webhookPostsTheJsonAndRetriesAFailure()
{
    WebhookServer server({500, 200});
    int loads = 0;
    AlertDispatcher::Config config = webhookConfig(server.url());
    config.desktop = true;
    AlertDispatcher alerts(config);
    alerts.setGetterLoader(buildTreeModule(&loads));
    alerts.setHostName(QStringLiteral("bells-east"));
    // The person's notification reads in the window's language; the webhook's fields do not.
    QStringList shown;
    alerts.setBalloon([&shown](const QString& title, const QString& text) {
        shown << title << text;
        return true;
    });
    alerts.setDesktopText([](const AlertFields&) {
        return AlertDispatcher::DesktopText {QStringLiteral("Sonavell: Pre-flight warning"), QStringLiteral("Plan: …")};
    });
    QSignalSpy done(&alerts, &AlertDispatcher::webhookDone);
    alerts.send(sampleFields());
    QTRY_COMPARE_WITH_TIMEOUT(shown, (QStringList {"Sonavell: Pre-flight warning", "Plan: …"}), kBoundMs);
    // The signal may already have come while the line above was waiting. QSignalSpy::wait() sees
    // just new signals, so the count is checked first.
    QVERIFY(done.count() == 1 || done.wait(kBoundMs));
    QCOMPARE(done.first().first().toBool(), true);
    QCOMPARE(server.bodies.size(), 2);
    // The retry's body is compared byte for byte, so key order and UTF-8 encoding count too.
    // "host" comes from setHostName, not from the alert's fields.
    QCOMPARE(server.bodies[1],
             QStringLiteral("{\"category\":\"预检警告\",\"contentPath\":\"/srv/bell.mp3; touch pwned\","
                            "\"host\":\"bells-east\",\"occurrence\":\"2024-03-04 08:00\",\"planName\":\"早铃\","
                            "\"reason\":\"找不到播放内容\",\"time\":\"2024-03-04T07:58:00+08:00\"}")
                 .toUtf8());
    QVERIFY(server.heads[0].startsWith("POST /hook?token=x HTTP/1.1"));
    QVERIFY(server.heads[0].toLower().contains("content-type: application/json"));
    QVERIFY(server.heads[0].contains("\r\nUser-Agent: Sonavell/2.1.6"));
    // Two posts were made but the module was loaded once, so the getter is kept between attempts.
    QCOMPARE(loads, 1);
}

void AlertsTest::webhookGivesUpAfterItsAttemptsAndOnASilentServer()
{
    {
        WebhookServer server({503});
        int loads = 0;
        AlertDispatcher alerts(webhookConfig(server.url()));
        alerts.setGetterLoader(buildTreeModule(&loads));
        QSignalSpy done(&alerts, &AlertDispatcher::webhookDone);
        alerts.send(sampleFields());
        QVERIFY(done.wait(kBoundMs));
        QCOMPARE(done.first().first().toBool(), false);
        // webhookAttempts is not set here, so this pins the default at three attempts before
        // webhookDone reports false.
        QCOMPARE(server.bodies.size(), 3);
    }
    WebhookServer silent({});
    int loads = 0;
    AlertDispatcher::Config config = webhookConfig(silent.url());
    // A single attempt with a 300 ms timeout makes the failure come from the timeout alone, far
    // inside the bound.
    config.webhookAttempts = 1;
    config.webhookTimeoutMs = 300;
    AlertDispatcher alerts(config);
    alerts.setGetterLoader(buildTreeModule(&loads));
    QSignalSpy done(&alerts, &AlertDispatcher::webhookDone);
    alerts.send(sampleFields());
    QVERIFY(done.wait(kBoundMs));
    QCOMPARE(done.first().first().toBool(), false);
}

void AlertsTest::onlyWebAddressesAndNothingUnconfigured()
{
    // Two schemes other than web ones, a web scheme without a host, and an empty address that
    // means no webhook is configured.
    for (const QString& url : {QStringLiteral("file:///etc/passwd"), QStringLiteral("ftp://127.0.0.1/x"),
                               QStringLiteral("http://"), QString()}) {
        int loads = 0;
        AlertDispatcher alerts(webhookConfig(url));
        alerts.setGetterLoader(buildTreeModule(&loads));
        alerts.send(sampleFields());
        // Runs the event loop briefly, so that work queued by send() would show up in the counter
        // before it is checked.
        QTest::qWait(50);
        QCOMPARE(loads, 0);
    }
}

void AlertsTest::commandGetsTheFieldsAsArgumentsWithoutAShell()
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("record.sh"));
    const QString out = dir.filePath(QStringLiteral("args.txt"));
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // $1 is the output path from the configured command; after `shift` the remaining arguments are
    // the alert's fields, written one per line. The text goes to a ".part" file and is then
    // renamed, so the output file exists only once it is complete and the wait below cannot read
    // half of it.
    file.write("#!/bin/sh\nout=\"$1\"; shift\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.part\"\nmv \"$out.part\" \"$out\"\n");
    file.close();
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    AlertDispatcher::Config config;
    config.desktop = false;
    config.command = QStringLiteral("\"%1\" \"%2\"").arg(script, out);
    AlertDispatcher alerts(config);
    // A child process inherits this directory, so a `touch pwned` run by a shell would land where
    // the last check looks.
    QDir::setCurrent(dir.path());
    alerts.send(sampleFields());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), kBoundMs);
    QFile args(out);
    QVERIFY(args.open(QIODevice::ReadOnly));
    // Fixes the argument order: category, plan name, occurrence, content path, reason. The path
    // arrives as one argument with its semicolon intact.
    QCOMPARE(QString::fromUtf8(args.readAll()),
             QStringLiteral("预检警告\n早铃\n2024-03-04 08:00\n/srv/bell.mp3; touch pwned\n找不到播放内容\n"));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("pwned"))));
}

namespace {

// A command that notes its plan name, and how many of its kind run beside it, in `dir`.
QString countingCommand(const QTemporaryDir& dir)
{
    const QString script = dir.filePath(QStringLiteral("count.sh"));
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // Arguments are $1 the folder, $2 the category, $3 the plan name. A run marks itself with a
    // file named by its process id, then counts the marks, its own included, so four runs side by
    // side note at most 4. The sleep makes runs overlap; without it they could end too soon to be
    // counted together.
    file.write("#!/bin/sh\nd=\"$1\"\ntouch \"$d/running/$$\"\nls \"$d/running\" | wc -l >> \"$d/beside\"\n"
               "sleep 0.05\necho \"$3\" >> \"$d/ran\"\nrm \"$d/running/$$\"\n");
    file.close();
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QDir(dir.path()).mkpath(QStringLiteral("running"));
    return QStringLiteral("\"%1\" \"%2\"").arg(script, dir.path());
}

// A file that cannot be opened reads as no lines, so a command that never ran shows up as a wrong
// count.
QStringList linesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The name goes into both planName, which commands and webhooks carry, and message, which
// notifications show, so either way an alert can be told apart.
AlertFields fieldsNamed(const QString& name)
{
    AlertFields fields = sampleFields();
    fields.planName = name;
    fields.message = QStringLiteral("名称：") + name;
    return fields;
}

} // namespace

void AlertsTest::aBurstOfCommandsAllRunAFewAtATime()
{
    QTemporaryDir dir;
    AlertDispatcher::Config config;
    config.desktop = false;
    config.command = countingCommand(dir);
    {
        // Forty notices of one minute: every one runs its command, never more than four at once.
        AlertDispatcher alerts(config);
        QSignalSpy ended(&alerts, &AlertDispatcher::commandDone);
        for (int i = 0; i < 40; ++i)
            alerts.send(fieldsNamed(QStringLiteral("bell %1").arg(i)));
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 40, kBoundMs);
        QCOMPARE(alerts.droppedCommands(), 0);
        QCOMPARE(linesOf(dir.filePath(QStringLiteral("ran"))).size(), 40);
        // The limit is read from a default Config, so the check follows a change of that default.
        for (const QString& beside : linesOf(dir.filePath(QStringLiteral("beside"))))
            QVERIFY2(beside.trimmed().toInt() <= AlertDispatcher::Config {}.maxRunningCommands, qPrintable(beside));
    }
    // Beyond the queue's bound the oldest waiting ones go, and are counted.
    QFile::remove(dir.filePath(QStringLiteral("ran")));
    config.maxWaiting = 10;
    AlertDispatcher alerts(config);
    QSignalSpy ended(&alerts, &AlertDispatcher::commandDone);
    for (int i = 0; i < 40; ++i)
        alerts.send(fieldsNamed(QStringLiteral("bell %1").arg(i)));
    // The event loop has not run since the first send(), so no command has been seen to end and
    // the count is exact: 40 sent, 4 started, 10 waiting, 26 dropped.
    QCOMPARE(alerts.droppedCommands(), 26);
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 14, kBoundMs);
    QStringList ran = linesOf(dir.filePath(QStringLiteral("ran")));
    // Commands running side by side finish in no fixed order, so both lists are sorted before they
    // are compared.
    ran.sort();
    QStringList expected;
    // 0 to 3 started at once; 30 to 39 are the newest ten that stayed in the queue.
    for (int i : {0, 1, 2, 3, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39})
        expected << QStringLiteral("bell %1").arg(i);
    expected.sort();
    QCOMPARE(ran, expected);
}

void AlertsTest::aHungEndpointHoldsOnlyItsOwnPost()
{
    // Posts whose body contains "hangs" get no answer, and the plan name is part of the body, so
    // the first alert alone is held.
    WebhookServer server({200}, "hangs");
    int loads = 0;
    AlertDispatcher::Config config = webhookConfig(server.url());
    config.webhookAttempts = 1;
    config.webhookTimeoutMs = 3000;
    AlertDispatcher alerts(config);
    alerts.setGetterLoader(buildTreeModule(&loads));
    QSignalSpy done(&alerts, &AlertDispatcher::webhookDone);
    alerts.send(fieldsNamed(QStringLiteral("hangs")));
    for (int i = 0; i < 6; ++i)
        alerts.send(fieldsNamed(QStringLiteral("bell %1").arg(i)));
    // The six others are delivered while the first still waits for its answer.
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 7, kBoundMs);
    // Results come in order of completion: six successes first, then the held post, which fails at
    // its 3000 ms timeout though it was sent first.
    for (int i = 0; i < 6; ++i)
        QCOMPARE(done[i].first().toBool(), true);
    QCOMPARE(done[6].first().toBool(), false);
    QCOMPARE(loads, 1);

    // An endpoint that hangs for every post keeps at most the bound waiting, dropping the oldest.
    WebhookServer silent({});
    config = webhookConfig(silent.url());
    config.maxPosting = 1;
    config.maxWaiting = 5;
    AlertDispatcher held(config);
    held.setGetterLoader(buildTreeModule(&loads));
    for (int i = 0; i < 10; ++i)
        held.send(fieldsNamed(QStringLiteral("bell %1").arg(i)));
    // One post is under way and five wait, so of ten alerts four are dropped. As above, this is
    // read before the event loop runs again.
    QCOMPARE(held.droppedWebhooks(), 4);
}

void AlertsTest::retriesWaitLongerEachTime()
{
    WebhookServer server({503, 503, 200});
    int loads = 0;
    AlertDispatcher::Config config = webhookConfig(server.url());
    config.retryDelayMs = 200;
    AlertDispatcher alerts(config);
    alerts.setGetterLoader(buildTreeModule(&loads));
    QSignalSpy done(&alerts, &AlertDispatcher::webhookDone);
    alerts.send(sampleFields());
    QVERIFY(done.wait(kBoundMs));
    QCOMPARE(done.first().first().toBool(), true);
    QCOMPARE(server.arrivals.size(), 3);
    // The pause before the third attempt is twice the first one.
    QVERIFY(server.arrivals[1] - server.arrivals[0] >= 200);
    QVERIFY(server.arrivals[2] - server.arrivals[1] >= 400);
}

void AlertsTest::aBurstIsOneDesktopNotification()
{
    AlertDispatcher::Config config;
    // Alerts arriving within this window are gathered into one notification. No desktop text is
    // set, so the dispatcher's own wording is what gets compared.
    config.desktopGroupMs = 200;
    AlertDispatcher alerts(config);
    QList<QStringList> shown;
    alerts.setBalloon([&shown](const QString& title, const QString& text) {
        shown.append({title, text});
        return true;
    });
    for (int i = 0; i < 7; ++i)
        alerts.send(fieldsNamed(QStringLiteral("bell %1").arg(i)));
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, kBoundMs);
    QCOMPARE(shown[0][0], QStringLiteral("Sonavell：7 条提醒"));
    // The first five messages are listed in order, and the last line stands for the remaining two
    // of the seven.
    QCOMPARE(shown[0][1], QStringLiteral("名称：bell 0\n名称：bell 1\n名称：bell 2\n名称：bell 3\n名称：bell 4\n…"));
    // A later alert is a notification of its own, with its own title.
    alerts.send(fieldsNamed(QStringLiteral("late")));
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 2, kBoundMs);
    QCOMPARE(shown[1], (QStringList {"Sonavell：预检警告", "名称：late"}));
}

void AlertsTest::theTimeCarriesItsOffset()
{
    const QByteArray zone = qgetenv("TZ");
    SystemTime at;
    at.year = 2024;
    at.month = 3;
    at.day = 4;
    at.hour = 8;
    at.minute = 0;
    at.second = 5;
    // An offset ahead of UTC, a zero offset written as +00:00 rather than Z, and a negative one
    // with a half hour. On 4 March St. John's is still on standard time, hence -03:30.
    const struct {
        const char* zone;
        QString expected;
    } cases[] = {
        {"Asia/Shanghai", QStringLiteral("2024-03-04T08:00:05+08:00")},
        {"UTC", QStringLiteral("2024-03-04T08:00:05+00:00")},
        {"America/St_Johns", QStringLiteral("2024-03-04T08:00:05-03:30")},
    };
    for (const auto& c : cases) {
        qputenv("TZ", c.zone);
        // Makes the C library take up the changed TZ; setting the variable alone need not affect
        // later conversions.
        tzset();
        QCOMPARE(isoTimeWithOffset(at), c.expected);
    }
    qputenv("TZ", zone);
    tzset();
}

// Runs with an event loop but no GUI, which is enough because the notifications go to callbacks.
QTEST_GUILESS_MAIN(AlertsTest)
#include "AlertsTest.moc"
