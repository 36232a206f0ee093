// Alerts against real parts of the test's own: a webhook server on 127.0.0.1 (an ephemeral
// port) reached through the build tree's network module, and a real command. Retries are
// bounded, a server that never answers is given up, and nothing goes out unless configured.

#include "alerts/AlertDispatcher.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace sonavell;

namespace {

// Upper limit for each wait on a result. A passing test goes on as soon as the result arrives.
constexpr int kBoundMs = 15000;

// Records each POST body; answers with the next status of its list (the last one repeats),
// or never when the list is empty.
class WebhookServer : public QObject {
public:
    // Accepts connections on the test's own thread, so it answers only while the test runs the
    // event loop, as QSignalSpy::wait does.
    explicit WebhookServer(QList<int> statuses) : m_statuses(std::move(statuses))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so all are taken.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // A request can arrive in pieces, so each connection collects its bytes in a
                // buffer of its own, freed on disconnect.
                auto* buffer = new QByteArray;
                connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
                    delete buffer;
                    socket->deleteLater();
                });
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    // Header names may come in either case, so the search uses a lower-case copy
                    // while heads keeps the original.
                    const QByteArray head = buffer->left(end).toLower();
                    const qsizetype at = head.indexOf("content-length:");
                    // The name and its colon take 15 characters; for "content-length: 42" the rest
                    // is " 42", which trims to 42. Without the header the body counts as empty.
                    const int length = at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toInt();
                    // The 4 is the blank line's length. A body that is not complete yet waits for
                    // the next readyRead.
                    if (buffer->size() < end + 4 + length)
                        return;
                    heads.append(buffer->left(end));
                    bodies.append(buffer->mid(end + 4, length));
                    buffer->clear();
                    // The request has been recorded, but the connection stays open without a
                    // reply, so the client runs into its timeout.
                    if (m_statuses.isEmpty())
                        return;
                    // With {500, 200} the first request gets 500 and the second 200, which then
                    // stays for later ones.
                    const int status = m_statuses.size() > 1 ? m_statuses.takeFirst() : m_statuses.first();
                    socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    // Qt closes the socket after the pending reply has been written.
                    socket->disconnectFromHost();
                });
            }
        });
        // Port 0 lets the system choose a free port, which url() reads back, so url() is
        // meaningful only after this call.
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/hook?token=x").arg(m_server.serverPort()); }

    QList<QByteArray> heads;
    QList<QByteArray> bodies;

private:
    QTcpServer m_server;
    QList<int> m_statuses;
};

// The content path carries a piece that a shell would run as a second command. The message text
// appears in neither the expected JSON nor the expected arguments.
AlertFields sampleFields()
{
    AlertFields fields;
    fields.category = QStringLiteral("预检警告");
    fields.planName = QStringLiteral("早铃");
    fields.occurrence = QStringLiteral("2024-03-04 08:00");
    fields.contentPath = QStringLiteral("/srv/bell.mp3; touch pwned");
    fields.reason = QStringLiteral("找不到播放内容");
    fields.message = QStringLiteral("名称：早铃 ◆ …");
    return fields;
}

// Leaves only the webhook active, with short delays so that retries finish quickly. The number of
// attempts keeps its default.
AlertDispatcher::Config webhookConfig(const QString& url)
{
    AlertDispatcher::Config config;
    config.desktop = false;
    config.webhookUrl = url;
    config.retryDelayMs = 50;
    config.webhookTimeoutMs = 2000;
    return config;
}

// The counter records how often the dispatcher asks for the network module. It is held by pointer
// and must outlive the returned function.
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
};

void AlertsTest::webhookPostsTheJsonAndRetriesAFailure()
{
    // The first attempt fails and the second succeeds, so one alert must produce two requests and
    // a single successful result.
    WebhookServer server({500, 200});
    int loads = 0;
    AlertDispatcher::Config config = webhookConfig(server.url());
    config.desktop = true;
    AlertDispatcher alerts(config);
    alerts.setGetterLoader(buildTreeModule(&loads));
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
    // Checked before the event loop runs, so send must have shown the notification by the time it
    // returns.
    QCOMPARE(shown, (QStringList {"Sonavell: Pre-flight warning", "Plan: …"}));
    QVERIFY(done.wait(kBoundMs));
    QCOMPARE(done.first().first().toBool(), true);
    QCOMPARE(server.bodies.size(), 2);
    // The second body is compared, which shows that a retry carries the full JSON again. The
    // comparison is byte for byte, so key order and UTF-8 encoding count too.
    QCOMPARE(server.bodies[1],
             QStringLiteral("{\"category\":\"预检警告\",\"contentPath\":\"/srv/bell.mp3; touch pwned\","
                            "\"occurrence\":\"2024-03-04 08:00\",\"planName\":\"早铃\",\"reason\":\"找不到播放内容\"}")
                 .toUtf8());
    QVERIFY(server.heads[0].startsWith("POST /hook?token=x HTTP/1.1"));
    QVERIFY(server.heads[0].toLower().contains("content-type: application/json"));
    // Both attempts must share one loaded module.
    QCOMPARE(loads, 1);
}

void AlertsTest::webhookGivesUpAfterItsAttemptsAndOnASilentServer()
{
    {
        // The single status repeats, so each attempt fails. Three recorded bodies pin the default
        // number of attempts.
        WebhookServer server({503});
        int loads = 0;
        AlertDispatcher alerts(webhookConfig(server.url()));
        alerts.setGetterLoader(buildTreeModule(&loads));
        QSignalSpy done(&alerts, &AlertDispatcher::webhookDone);
        alerts.send(sampleFields());
        QVERIFY(done.wait(kBoundMs));
        QCOMPARE(done.first().first().toBool(), false);
        QCOMPARE(server.bodies.size(), 3);
    }
    WebhookServer silent({});
    int loads = 0;
    AlertDispatcher::Config config = webhookConfig(silent.url());
    // One attempt of 300 ms keeps this part short; the failure must come from the timeout, as no
    // reply ever arrives.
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
    // Two schemes other than web ones, a web address without a host, and no address at all.
    for (const QString& url : {QStringLiteral("file:///etc/passwd"), QStringLiteral("ftp://127.0.0.1/x"),
                               QStringLiteral("http://"), QString()}) {
        int loads = 0;
        AlertDispatcher alerts(webhookConfig(url));
        alerts.setGetterLoader(buildTreeModule(&loads));
        alerts.send(sampleFields());
        // Gives work that send may have put off to the event loop time to run before the counter
        // is checked.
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
    // The first argument names the output file; each later one is written on a line of its own.
    // Writing to a .part file and renaming it means that the test never sees a half-written list.
    file.write("#!/bin/sh\nout=\"$1\"; shift\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.part\"\nmv \"$out.part\" \"$out\"\n");
    // The script must be closed before it runs: Linux refuses to execute a file that is still open
    // for writing.
    file.close();
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    AlertDispatcher::Config config;
    config.desktop = false;
    // The quotes keep each path one argument even if it contains spaces. The alert's fields are
    // expected after these two.
    config.command = QStringLiteral("\"%1\" \"%2\"").arg(script, out);
    AlertDispatcher alerts(config);
    // A relative "touch pwned" would create its file in the current folder, so that folder is made
    // the one checked at the end.
    QDir::setCurrent(dir.path());
    alerts.send(sampleFields());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), kBoundMs);
    QFile args(out);
    QVERIFY(args.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(args.readAll()),
             QStringLiteral("预检警告\n早铃\n2024-03-04 08:00\n/srv/bell.mp3; touch pwned\n找不到播放内容\n"));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("pwned"))));
}

// Runs the tests with a core application, which supplies the event loop without needing a display.
QTEST_GUILESS_MAIN(AlertsTest)
#include "AlertsTest.moc"
