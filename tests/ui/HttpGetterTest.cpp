// The HTTP client of the network module against servers that never stop sending: an endless
// body is cut at the size bound, endless header fields at the size or the time bound, and in
// both cases the connection is dropped and the request ends; answers within the bounds arrive
// whole in every framing, and requests go through the system's HTTP proxy.

#include "EndlessHttpServer.h"
#include "LoopbackHttpServer.h"
#include "http/HttpGetter.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QTest>

using namespace sonavell;
using test::EndlessHttpServer;
using test::LoopbackHttpServer;

// Test data travels in a QVariant, so the nested enum has to be registered as a metatype before
// addColumn and QFETCH use it. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(EndlessHttpServer::Endless)

class HttpGetterTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before the first getter is loaded. A proxy configured on the machine would otherwise
    // take the requests meant for the loopback servers; both spellings are cleared because either
    // may be in use.
    void initTestCase()
    {
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
            qunsetenv(name);
    }

    // Three kinds of endless answer for each of the two methods give six rows.
    void endlessAnswersAreCutAndDropped_data()
    {
        QTest::addColumn<EndlessHttpServer::Endless>("endless");
        QTest::addColumn<int>("timeLimitMs");
        QTest::addColumn<bool>("post");
        QTest::addColumn<int>("status"); // what a post reports
        // The time limit far beyond the test's bound: only the size can end these.
        for (const bool post : {false, true}) {
            const char* method = post ? "post" : "get";
            // The status line and headers arrive complete before the body is cut, so a post still
            // reports 200. When the headers do not end there is no complete answer, and it reports
            // 0.
            QTest::addRow("%s: body, size bound", method) << EndlessHttpServer::Endless::body << 600'000 << post << 200;
            QTest::addRow("%s: headers, size bound", method)
                << EndlessHttpServer::Endless::headers << 600'000 << post << 0;
            // The fields come slowly, so here the limit of one second is what ends the request.
            QTest::addRow("%s: slow headers, time bound", method)
                << EndlessHttpServer::Endless::slowHeaders << 1'000 << post << 0;
        }
    }

    void endlessAnswersAreCutAndDropped()
    {
        QFETCH(EndlessHttpServer::Endless, endless);
        QFETCH(int, timeLimitMs);
        QFETCH(bool, post);
        QFETCH(int, status);
        EndlessHttpServer server(endless);
        QVERIFY(server.listening());
        std::unique_ptr<HttpGetter> getter = loadHttpGetter({QStringLiteral(SONAVELL_BINARY_DIR)});
        QVERIFY(getter);
        AnswerBounds bounds;
        bounds.timeLimit = std::chrono::milliseconds(timeLimitMs);
        // Set before the request is made. Only the time limit is replaced; maxBytes keeps its
        // default, which the size check below uses.
        getter->setAnswerBounds(bounds);

        qint64 received = 0;
        bool ended = false;
        // Starts at -1 because 0 is a status that a post really reports.
        int reported = -1;
        const QUrl url(QStringLiteral("http://%1/qorla/usageLog.php").arg(QString::fromLatin1(server.hostSetting())));
        if (post) {
            // A post takes its time limit as an argument and reports only a status, without
            // handing on the body.
            getter->post(url, {{"Content-Type", "application/json"}}, "{}", timeLimitMs, [&](int answered) {
                ended = true;
                reported = answered;
            });
        } else {
            getter->get(
                url, {},
                [&received](const QByteArray& piece) {
                    received += piece.size();
                    // True asks for more, so it is the getter's own bound that has to stop the
                    // answer.
                    return true;
                },
                [&ended] { ended = true; });
        }
        // Thirty seconds are far less than the 600 seconds allowed in the size rows, so those can
        // pass only if the size ends them.
        QTRY_VERIFY_WITH_TIMEOUT(ended, 30'000);
        if (post)
            QCOMPARE(reported, status);
        // Counts what the get callback was given; for a post it stays 0.
        QVERIFY2(received <= bounds.maxBytes, QByteArray::number(received).constData());
        // The connection was closed, not left open with the server still sending.
        QTRY_COMPARE_WITH_TIMEOUT(server.closedByClient(), 1, 10'000);
        qInfo("server sent %lld bytes, the getter passed on %lld", server.bytesSent(), received);
    }

    void answersWithinTheBoundsArriveWhole_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("body");
        // 5 + 61440 = 61445 bytes, large enough that the body may come in several pieces which the
        // getter has to pass on without loss.
        const QByteArray body = "_tell" + QByteArray(60 * 1024, 'x');
        const QByteArray head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
        QTest::newRow("with a length")
            << head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body << body;
        // With neither a length nor chunks, the closing of the connection marks the end of the
        // body.
        QTest::newRow("until closed") << head + "\r\n" + body << body;
        // The chunk of 5 bytes and the chunk of 4, whose size line carries an extension to be
        // skipped, join to "_tell abc"; the chunk of size 0 ends the body.
        QTest::newRow("chunked") << head + "Transfer-Encoding: chunked\r\n\r\n5\r\n_tell\r\n"
                "4;ext=1\r\n abc\r\n0\r\n\r\n" << QByteArray("_tell abc");
        // The 100 answer is only interim: the getter has to skip it and read the real answer that
        // follows in the same data.
        QTest::newRow("after an informational answer")
            << "HTTP/1.1 100 Continue\r\n\r\n" + head + "Content-Length: 5\r\n\r\n_must" << QByteArray("_must");
        QTest::newRow("no body for 204") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << QByteArray();
        // Nothing may be passed on as a body, but the request still has to end once.
        QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH\r\n\r\n") << QByteArray();
    }

    void answersWithinTheBoundsArriveWhole()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, body);
        // A server that answers and then closes, without waiting for the client.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        connect(&server, &QTcpServer::newConnection, this, [&server, answer] {
            QTcpSocket* socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket, answer] {
                socket->readAll();
                socket->write(answer);
                // Closes only after the written answer has been sent, so a large body is not cut
                // off here.
                socket->disconnectFromHost();
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
        std::unique_ptr<HttpGetter> getter = loadHttpGetter({QStringLiteral(SONAVELL_BINARY_DIR)});
        QVERIFY(getter);
        QByteArray received;
        // A counter and not a flag, so that an end reported twice shows up.
        int ended = 0;
        getter->get(QUrl(QStringLiteral("http://127.0.0.1:%1/qorla/ver.php").arg(server.serverPort())), {},
                    [&received](const QByteArray& piece) {
                        received += piece;
                        return true;
                    },
                    [&ended] { ++ended; });
        QTRY_COMPARE_WITH_TIMEOUT(ended, 1, 15'000);
        QCOMPARE(received, body);
        // Keeps the event loop running a little longer, to give a second end report the chance to
        // arrive before the count is checked again.
        QTest::qWait(50);
        QCOMPARE(ended, 1);
    }

    void throughTheSystemsHttpProxy()
    {
        // The proxy is a loopback server of the test's own; the product host does not exist.
        LoopbackHttpServer proxy;
        QVERIFY(proxy.listen());
        // Registered under the full address without the query, while the request below carries
        // one.
        proxy.setAnswer("http://product.invalid:8080/qorla/ver.php", "_tell");
        // Set before the getter is loaded and the request made, so that both see the proxy.
        qputenv("http_proxy", "http://" + proxy.hostSetting());
        std::unique_ptr<HttpGetter> getter = loadHttpGetter({QStringLiteral(SONAVELL_BINARY_DIR)});
        QVERIFY(getter);
        QByteArray received;
        bool ended = false;
        getter->get(QUrl(QStringLiteral("http://product.invalid:8080/qorla/ver.php?ver=2.1.6")), {{"UA-CPU", "x86"}},
                    [&received](const QByteArray& piece) {
                        received += piece;
                        return true;
                    },
                    [&ended] { ended = true; });
        QTRY_VERIFY_WITH_TIMEOUT(ended, 15'000);
        // Cleared before the comparisons, which leave the test when they fail; later tests would
        // otherwise inherit the proxy.
        qunsetenv("http_proxy");
        QCOMPARE(received, QByteArray("_tell"));
        // To a proxy the request line carries the full address instead of only the path, and Host
        // names the product's server, not the proxy. value(0) gives an empty array if no request
        // came, so the comparison fails without reading past the list.
        QCOMPARE(proxy.requests().value(0),
                 QByteArray("GET http://product.invalid:8080/qorla/ver.php?ver=2.1.6 HTTP/1.1\r\n"
                            "Host: product.invalid:8080\r\nUA-CPU: x86\r\nConnection: close\r\n\r\n"));
    }

    // A webhook over TLS: no request reaches a server whose certificate does not verify; once
    // its certificate is trusted, the post arrives whole.
    void overTlsTheServersCertificateIsChecked()
    {
        QTemporaryDir folder;
        const QString key = folder.filePath(QStringLiteral("key.pem"));
        const QString certificate = folder.filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        // Makes a self-signed certificate for the loopback address. The address has to be in
        // subjectAltName because the URL names an IP, and -nodes leaves the key unencrypted so
        // that QSslKey can read it without a passphrase.
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                       QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), key,
                       QStringLiteral("-out"), certificate});
        if (!openssl.waitForStarted(5000))
            QSKIP("no openssl command to make a certificate");
        QVERIFY(openssl.waitForFinished(30'000));
        QCOMPARE(openssl.exitCode(), 0);
        QFile keyFile(key), certificateFile(certificate);
        QVERIFY(keyFile.open(QIODevice::ReadOnly) && certificateFile.open(QIODevice::ReadOnly));
        const QSslCertificate serverCertificate(&certificateFile, QSsl::Pem);
        QSslConfiguration serverConfiguration = QSslConfiguration::defaultConfiguration();
        serverConfiguration.setLocalCertificate(serverCertificate);
        serverConfiguration.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem));
        // The server asks the client for no certificate; only the client's check of the server is
        // under test.
        serverConfiguration.setPeerVerifyMode(QSslSocket::VerifyNone);

        QSslServer server;
        server.setSslConfiguration(serverConfiguration);
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        QList<QByteArray> requests;
        // With QSslServer a connection becomes pending only after the TLS handshake, so one
        // refused by the client does not get this far. The sockets it hands out are QSslSockets,
        // which makes the cast valid.
        connect(&server, &QTcpServer::pendingConnectionAvailable, this, [&server, &requests] {
            auto* socket = static_cast<QSslSocket*>(server.nextPendingConnection());
            // One buffer for each connection, freed together with the socket when it disconnects.
            auto* buffer = new QByteArray;
            connect(socket, &QSslSocket::disconnected, socket, [socket, buffer] {
                delete buffer;
                socket->deleteLater();
            });
            connect(socket, &QSslSocket::readyRead, socket, [socket, buffer, &requests] {
                buffer->append(socket->readAll());
                // A request may arrive in several reads. It is recorded and answered only once the
                // known body stands at the end.
                if (!buffer->endsWith("{\"bell\":1}"))
                    return;
                requests.append(*buffer);
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
            });
        });

        std::unique_ptr<HttpGetter> getter = loadHttpGetter({QStringLiteral(SONAVELL_BINARY_DIR)});
        QVERIFY(getter);
        const QUrl url(QStringLiteral("https://127.0.0.1:%1/hook").arg(server.serverPort()));
        // Sends one post and waits for its status. The post's own limit of 10 seconds is shorter
        // than the wait of 15, so its callback is due while status still exists. If none comes, -1
        // is returned, which matches neither expected value.
        const auto postOnce = [&] {
            int status = -1;
            getter->post(url, {{"Content-Type", "application/json"}}, "{\"bell\":1}", 10'000,
                         [&status](int answered) { status = answered; });
            [[maybe_unused]] const bool ended = QTest::qWaitFor([&status] { return status >= 0; }, 15'000);
            return status;
        };
        // The certificate is signed by itself and not yet trusted, so the post ends with 0 and the
        // server records no request.
        QCOMPARE(postOnce(), 0);
        QVERIFY(requests.isEmpty());

        QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
        const QSslConfiguration original = trusting;
        // A self-signed certificate is its own issuer, so adding it as an authority is enough for
        // it to verify.
        trusting.addCaCertificate(serverCertificate);
        // The default applies to the whole process. The same getter is used again, so it has to
        // take up the new default with its next request.
        QSslConfiguration::setDefaultConfiguration(trusting);
        const int status = postOnce();
        // Put back before the comparisons, so that a failing one does not leave the certificate
        // trusted.
        QSslConfiguration::setDefaultConfiguration(original);
        QCOMPARE(status, 200);
        QCOMPARE(requests.size(), 1);
        // Stops before the port, which the system picks anew for each run.
        QVERIFY(requests[0].startsWith("POST /hook HTTP/1.1\r\nHost: 127.0.0.1:"));
        // The body {"bell":1} is 10 bytes long.
        QVERIFY(requests[0].contains("\r\nContent-Length: 10\r\n"));
    }
};

QTEST_MAIN(HttpGetterTest)
#include "HttpGetterTest.moc"
