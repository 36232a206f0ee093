// The version check and the usage report against a loopback server of the test's own, through
// the network module of the build tree: the requests byte for byte, every kind of answer, no
// server, no host, no module; and the new-version dialog.

#include "EndlessHttpServer.h"
#include "LoopbackHttpServer.h"
#include "ModalWatcher.h"
#include "UrlRecorder.h"
#include "online/OnlineChecks.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>

using namespace sonavell;
using test::LoopbackHttpServer;
using test::ModalWatcher;

// Drives OnlineChecks over real loopback connections, counting its signals and comparing the raw
// bytes it sends. Most network tests go through runChecks, which puts the server's address in
// SONAVELL_PRODUCT_HOST, starts the checks with the module from the build tree and returns the
// outcome as a Run. Tests that count module loads or supply a loader that fails build their own
// OnlineChecks. The address travels in the process environment, so it is set before the checks are
// built and unset after each test. The dialog test uses no server: a watcher operates the modal
// dialog while the call that opened it blocks.
Q_DECLARE_METATYPE(sonavell::OnlineChecks::Answer)

namespace {

// Upper limit in milliseconds for one wait on finished, so that checks which never end fail the
// test instead of hanging it.
constexpr int kBoundMs = 15000;

// Goes through the data table as int, which spares it a metatype declaration of its own.
enum class Expect { none, newVersion, obsolete };

// What one pass of the checks did. The signals are counted rather than flagged, so a signal sent
// twice shows up as 2; requests stays empty unless runChecks was given the server.
struct Run {
    QList<QByteArray> requests;
    int newVersion = 0;
    int obsolete = 0;
    bool finished = false;
};

// The module as the program in the build tree finds it, counting the loads.
OnlineChecks::GetterLoader buildTreeModule(int* loads = nullptr)
{
    // The loader holds the caller's pointer, not a copy of the number, so the counter must outlive
    // the OnlineChecks that owns the loader.
    return [loads] {
        if (loads)
            ++*loads;
        return loadHttpGetter({QStringLiteral(SONAVELL_BINARY_DIR)});
    };
}

// Starts the checks against `host` and waits, with a bound, until both requests have ended.
Run runChecks(const QByteArray& host, LoopbackHttpServer* server = nullptr)
{
    qputenv("SONAVELL_PRODUCT_HOST", host);
    OnlineChecks checks(nullptr, buildTreeModule());
    // The spies are connected before start(), since a signal sent earlier than its spy would be
    // lost.
    QSignalSpy newVersion(&checks, &OnlineChecks::newVersion);
    QSignalSpy obsolete(&checks, &OnlineChecks::versionObsolete);
    QSignalSpy finished(&checks, &OnlineChecks::finished);
    checks.start();
    Run run;
    // wait() sees only a signal that arrives while it waits. If finished was already sent inside
    // start(), wait() fails and the count still tells that the checks ended.
    run.finished = finished.wait(kBoundMs) || finished.count() > 0;
    QCoreApplication::processEvents(); // signals posted just before finished
    run.newVersion = int(newVersion.count());
    run.obsolete = int(obsolete.count());
    if (server)
        run.requests = server->requests();
    return run;
}

// Works out the expected version separately from OnlineChecks. A kernel "6.8.0-45-generic" gives
// "6.8"; for "6.8-rc1" the second part is "8-rc1", and cutting at the dash gives "6.8" again.
// value() yields an empty string for a part that is not there.
QString kernelMajorMinor()
{
    const QStringList parts = QSysInfo::kernelVersion().split(u'.');
    return parts.value(0) + u'.' + parts.value(1).section(u'-', 0, 0);
}

} // namespace

class OnlineChecksTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all tests and changes the environment of this process only.
    void initTestCase()
    {
        // The system proxy configuration is used; none may stand between the test and its
        // own server.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
            qunsetenv(name);
        // The dialog test expects an address built from the product host, so a setting inherited
        // from the caller's environment must not reach it.
        qunsetenv("SONAVELL_URL_DOWNLOAD");
    }
    // Runs after each test and each data row, also after a failed one, so no host setting leaks
    // into the next.
    void cleanup() { qunsetenv("SONAVELL_PRODUCT_HOST"); }

    void theTwoRequestsByteForByte()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        const Run run = runChecks(server.hostSetting(), &server);
        QVERIFY(run.finished);
        QCOMPARE(run.requests.size(), 2);

        // The host first, then our fields in our order; one answer per connection.
        const QByteArray host = "Host: " + server.hostSetting() + "\r\n";
        const QByteArray fields = "Accept: */*\r\n"
                                  "UA-CPU: x86\r\n"
                                  "User-Agent: Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1)\r\n"
                                  "Connection: close\r\n"
                                  "\r\n";
        // Each request is looked up by its path, so the order in which the two arrive does not
        // matter.
        const QByteArray version = server.requestContaining("/qorla/ver.php");
        const QByteArray usage = server.requestContaining("/qorla/usageLog.php");
        // The whole request is compared, so an added header, a changed order or a different line
        // end fails here.
        QCOMPARE(version, "GET /qorla/ver.php?ver=2.1.6 HTTP/1.1\r\n" + host + fields);
        QCOMPARE(usage, "GET /qorla/usageLog.php?ver=2.1.6&os=" + kernelMajorMinor().toLatin1() + " HTTP/1.1\r\n" + host
                     + fields);
    }

    void endlessAnswersStillEndTheChecks()
    {
        // Both requests get a body that never ends; each is cut at its bound.
        test::EndlessHttpServer server(test::EndlessHttpServer::Endless::body);
        QVERIFY(server.listening());
        // This server is of another type than runChecks can read requests from, so only the
        // signals are checked.
        const Run run = runChecks(server.hostSetting());
        QVERIFY(run.finished);
        QCOMPARE(run.newVersion + run.obsolete, 0);
        // The server may notice the closed connections a little after finished, hence the polling.
        // Both must be closed by the client, not just abandoned.
        QTRY_COMPARE_WITH_TIMEOUT(server.closedByClient(), 2, 10'000);
    }

    void kernelVersionIsMajorDotMinor()
    {
        QCOMPARE(OnlineChecks::kernelVersionText(), kernelMajorMinor());
    }

    // Each row is the body and status of the version answer with the one signal it should cause. A
    // marker counts only at the very first byte and in exact letter case, and what follows it is
    // ignored.
    void answers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("expected");
        const int none = int(Expect::none);
        const int newVersion = int(Expect::newVersion);
        const int obsolete = int(Expect::obsolete);
        QTest::newRow("_tell") << QByteArray("_tell") << 200 << newVersion;
        QTest::newRow("_must") << QByteArray("_must") << 200 << obsolete;
        QTest::newRow("_must with more after it") << QByteArray("_must\r\n<html>gone</html>") << 200 << obsolete;
        // The marker at the start decides: here _tell wins although _must follows, and the next
        // row has it the other way round.
        QTest::newRow("_tell first, _must later") << QByteArray("_tell then _must") << 200 << newVersion;
        QTest::newRow("_must first, _tell later") << QByteArray("_must then _tell") << 200 << obsolete;
        QTest::newRow("a blank before the marker") << QByteArray(" _tell") << 200 << none;
        QTest::newRow("a byte-order mark before the marker") << QByteArray("\xEF\xBB\xBF_must") << 200 << none;
        QTest::newRow("other letter case") << QByteArray("_TELL") << 200 << none;
        QTest::newRow("other letter case, _Must") << QByteArray("_Must") << 200 << none;
        QTest::newRow("part of a marker") << QByteArray("_tel") << 200 << none;
        QTest::newRow("empty") << QByteArray() << 200 << none;
        QTest::newRow("the status is not looked at") << QByteArray("_tell") << 404 << newVersion;
        QTest::newRow("a long answer") << QByteArray("_must") + QByteArray(100000, 'x') << 200 << obsolete;
        // Bytes 0 to 62 are blanks, so the marker starts at index 63.
        QTest::newRow("a marker beyond byte 63") << QByteArray(63, ' ') + "_tell" << 200 << none;
    }
    void answers()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(int, expected);
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.setAnswer("/qorla/ver.php", body, status);
        // With _must here in every row, reading this answer by mistake would raise versionObsolete
        // where none is expected.
        server.setAnswer("/qorla/usageLog.php", "_must"); // the report's answer is ignored
        const Run run = runChecks(server.hostSetting(), &server);
        QVERIFY(run.finished);
        // Both counts are compared in each row, so the wrong signal fails as well as a missing or
        // repeated one.
        QCOMPARE(run.newVersion, expected == int(Expect::newVersion) ? 1 : 0);
        QCOMPARE(run.obsolete, expected == int(Expect::obsolete) ? 1 : 0);
    }

    void noServerIsSilent()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        // Listening first yields a real port number; once the server is closed, a connection to it
        // finds nobody there.
        const QByteArray host = server.hostSetting();
        server.close(); // nothing listens on that port any more
        const Run run = runChecks(host);
        QVERIFY(run.finished);
        QCOMPARE(run.newVersion + run.obsolete, 0);
    }

    // Settings that must be refused as a whole: nothing, a host with a path and query, and a host
    // with a user name before it.
    void noHostNoRequest_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not a host") << QByteArray("example.org/path?x");
        QTest::newRow("user information") << QByteArray("user@example.org");
    }
    void noHostNoRequest()
    {
        QFETCH(QByteArray, host);
        qputenv("SONAVELL_PRODUCT_HOST", host);
        int loads = 0;
        OnlineChecks checks(nullptr, buildTreeModule(&loads));
        QSignalSpy finished(&checks, &OnlineChecks::finished);
        checks.start();
        // Unlike runChecks this has no fallback on the count, so finished must come from the event
        // loop after start() has returned, even when there is nothing to do.
        QVERIFY(finished.wait(kBoundMs));
        QCOMPARE(loads, 0); // the network stack is never even loaded
    }

    void missingModuleIsSilent()
    {
        // The server does listen, so an empty request list at the end shows that nothing was sent,
        // not that nobody could receive it.
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        qputenv("SONAVELL_PRODUCT_HOST", server.hostSetting());
        const QString nowhere = QDir::temp().absoluteFilePath(QStringLiteral("sonavell-no-module"));
        QString why;
        QVERIFY(!loadHttpGetter({nowhere}, &why));
        // The reason has to name the module that was not found.
        QVERIFY(why.contains(QLatin1String(kNetworkModuleName)));
        // The folder is captured by value, so the loader does not depend on the local variable.
        OnlineChecks checks(nullptr, [nowhere] { return loadHttpGetter({nowhere}); });
        QSignalSpy finished(&checks, &OnlineChecks::finished);
        checks.start();
        QVERIFY(finished.wait(kBoundMs));
        QVERIFY(server.requests().isEmpty());
    }

    void moduleIsLookedForBesideTheProgramOnly()
    {
        const QString program = QCoreApplication::applicationDirPath();
        // The order counts too: the program's own folder comes first. cleanPath resolves the "..",
        // so that for a program in /opt/app/bin the second folder lies directly under /opt/app.
        QCOMPARE(networkModuleFolders(),
                 QStringList({program, QDir::cleanPath(program + QStringLiteral("/../" SONAVELL_MODULE_FOLDER))}));
    }

    void newVersionDialog_data()
    {
        // A column of this type needs the metatype declaration at the top of the file.
        QTest::addColumn<OnlineChecks::Answer>("answer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("new, cancelled") << OnlineChecks::Answer::newVersion << QStringLiteral("已发布新版本") << QStringLiteral("cancelButton") << 2;
        QTest::newRow("new, download") << OnlineChecks::Answer::newVersion << QStringLiteral("已发布新版本") << QStringLiteral("downloadButton") << 1;
        QTest::newRow("withdrawn, cancelled") << OnlineChecks::Answer::versionObsolete << QStringLiteral("此版本已被废弃") << QStringLiteral("cancelButton") << 2;
        QTest::newRow("withdrawn, download") << OnlineChecks::Answer::versionObsolete << QStringLiteral("此版本已被废弃") << QStringLiteral("downloadButton") << 1;
        // An empty button name stands for the Escape key, which must give the same result, 2, as
        // the cancel button.
        QTest::newRow("escape") << OnlineChecks::Answer::newVersion << QStringLiteral("已发布新版本") << QString() << 2;
    }
    void newVersionDialog()
    {
        QFETCH(OnlineChecks::Answer, answer);
        QFETCH(QString, text);
        QFETCH(QString, button);
        QFETCH(int, result);
        qputenv("SONAVELL_PRODUCT_HOST", "downloads.example.org");
        test::UrlRecorder urls;
        // The watcher has to exist before runNewVersionDialog, which blocks until the dialog
        // closes. A failed check leaves only this lambda, before the click that would close the
        // dialog; the timedOut() check below then reports it.
        ModalWatcher watcher(QStringLiteral("newVersionDialog"), [&](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Sonavell 发布新版"));
            QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("title"))->text(), QStringLiteral("Sonavell 发布新版"));
            QVERIFY(!dialog->findChild<QLabel*>(QStringLiteral("icon"))->pixmap().isNull());
            auto* edit = dialog->findChild<QPlainTextEdit*>(QStringLiteral("versionText"));
            QVERIFY(edit->isReadOnly());
            QCOMPARE(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            QCOMPARE(edit->toPlainText(), text);
            auto* download = dialog->findChild<QPushButton*>(QStringLiteral("downloadButton"));
            QCOMPARE(download->text(), QStringLiteral("下载最新版(&D)"));
            // As the default button, download is what Enter triggers.
            QVERIFY(download->isDefault());
            QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"))->text(), QStringLiteral("取消(&C)"));
            if (button.isEmpty())
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                dialog->findChild<QPushButton*>(button)->click();
        });
        QCOMPARE(runNewVersionDialog(answer, nullptr), result);
        // Without this check, a dialog that never appeared would leave the lambda's checks unrun
        // and unnoticed.
        QVERIFY(watcher.triggered());
        QVERIFY(!watcher.timedOut());
        // Only the download button may open an address, built from the host set above; for cancel
        // and Escape the list must be empty.
        const QList<QUrl> expected = button == QStringLiteral("downloadButton")
            ? QList<QUrl> {QUrl(QStringLiteral("http://downloads.example.org/qorla/download.htm"))}
            : QList<QUrl> {};
        QCOMPARE(urls.opened(), expected);
    }
};

QTEST_MAIN(OnlineChecksTest)
#include "OnlineChecksTest.moc"
