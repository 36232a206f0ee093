// Standby players: [standby] of sonavell.conf, etcd's endpoints, and two players' gates on
// a real etcd member (started by the test on the loopback), where one rings, the other waits
// and, once the first is gone, rings what was not rung and nothing that was.

#include "FakeClock.h"
#include "RecordingQueue.h"
#include "TempHome.h"

#include "standby/StandbyGate.h"
#include "system/Settings.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QtTest>

using namespace sonavell;
using namespace std::chrono_literals;

namespace {

// Two requests made here with one name are equal in all they hold, and with two names they differ
// in nothing else, so the name alone marks a bell in the test below.
PlayRequest bell(const char16_t* name)
{
    PlayRequest request;
    request.planName = name;
    request.contentPath = u"/bells/in.mp3";
    request.limitValue = 10;
    return request;
}

// Listening without a port number lets the system choose an unused one. The server closes its
// socket as it goes out of scope, which leaves the number free for etcd to bind.
quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

// A player: its state file, its queue and its gate.
struct Player {
    // The gate is created last because it is given the record of fired bells and the queue. Member
    // order matters for the end as well: gate is declared last, so it is destroyed first, while
    // the other two still exist.
    Player(const std::filesystem::path& folder, const std::string& name, const std::string& endpoint, const Clock& clock)
        : fired(folder / (name + ".state"), clock)
        , queue()
    {
        settings::StandbySetup setup;
        setup.endpoints = {endpoint};
        setup.name = name;
        // Two seconds lies well under the 5 and 10 seconds the test is ready to wait for a change
        // of lead.
        setup.ttlSeconds = 2;
        QString error;
        gate = standby::StandbyGate::create(setup, fired, queue, clock, error);
        gate->start();
    }
    FiredOccurrences fired;
    test::RecordingQueue queue;
    std::unique_ptr<standby::StandbyGate> gate;
};

} // namespace

class StandbyTest : public QObject {
    Q_OBJECT
private slots:
    void theStandbyGroupIsReadAndRefusedWithAReason()
    {
        test::TempHome home;
        // Without a configuration file there is neither a setup nor an error: standby is off,
        // which is no mistake to report.
        QVERIFY(!settings::standby().setup && settings::standby().error.isEmpty());
        struct Case {
            const char* group;
            bool taken;
            const char* errorWords;
        };
        const Case cases[] = {
            {"[audio]\nsink=x\n", false, ""},
            {"[standby]\nendpoints=http://10.0.0.1:2379,http://10.0.0.2:2379\nname=a\nttl=5\ngroup=hall\n", true, ""},
            {"[standby]\nendpoints=\"http://10.0.0.1:2379, http://10.0.0.2\"\nname=b\n", true, ""},
            {"[standby]\nname=a\n", false, "no endpoints"},
            {"[standby]\nendpoints=http://h:1\nname=a b\n", false, "name"},
            {"[standby]\nendpoints=http://h:1\nname=../x\n", false, "name"},
            {"[standby]\nendpoints=http://h:1\nname=a\nttl=1\n", false, "ttl"},
            {"[standby]\nendpoints=http://h:1\nname=a\nttl=61\n", false, "ttl"},
            {"[standby]\nendpoints=http://h:1\nname=a\nttl=3s\n", false, "ttl"},
            {"[standby]\nendpoints=http://h:1\nname=a\ngroup=\n", false, "group"},
        };
        std::string padding; // QSettings keeps a file of the same size and second as read
        for (const Case& c : cases) {
            // Each file must be larger than the one before, although the groups differ in length.
            // The largest drop is from the third group (67 characters) to the fourth (17): 50
            // fewer, but 64 more spaces, so the file still grows by 14.
            padding += std::string(64, ' ');
            // The semicolon makes the padding an INI comment, so it cannot become part of a value.
            test::writeFile(settings::configFile(), c.group + ("; " + padding) + "\n");
            const settings::StandbySetting read = settings::standby();
            QVERIFY2(read.setup.has_value() == c.taken, c.group);
            QVERIFY2(read.error.contains(QLatin1String(c.errorWords)), qPrintable(read.error));
            // A refused group has to say why. The exception is a case that names no error words,
            // such as a file with no [standby] group at all.
            QVERIFY2(c.taken || *c.errorWords == 0 || !read.error.isEmpty(), c.group);
        }
        // Ten cases have brought the padding to 640 spaces; writing it twice makes this file
        // larger than the last one read, so that it is read afresh.
        test::writeFile(settings::configFile(), "[standby]\nendpoints=http://10.0.0.1:2379,http://10.0.0.2\nname=a\nttl=5\ngroup=hall\n" + padding + padding);
        const settings::StandbySetup setup = *settings::standby().setup;
        // The list is split at the comma, and an address without a port stays as it was written.
        // The port is filled in later, by parseEndpoint.
        QCOMPARE(setup.endpoints, (std::vector<std::string>{"http://10.0.0.1:2379", "http://10.0.0.2"}));
        QCOMPARE(setup.ttlSeconds, 5);
        QCOMPARE(setup.group, std::string("hall"));
    }

    void endpointsAreHttpAddressesOnly()
    {
        // A missing port becomes 2379, the brackets of an IPv6 address are taken off the host, a
        // single closing slash is accepted, and 65535 is the highest port.
        const std::tuple<const char*, const char*, int> taken[] = {
            {"http://10.0.0.1:2379", "10.0.0.1", 2379}, {"http://etcd-a", "etcd-a", 2379},
            {"http://[fd00::1]:4001/", "fd00::1", 4001}, {"http://h:65535", "h", 65535},
        };
        for (const auto& [url, host, port] : taken) {
            const std::optional<standby::Endpoint> endpoint = standby::parseEndpoint(url);
            QVERIFY2(endpoint && endpoint->host == host && endpoint->port == port, url);
        }
        // Refused are another scheme or none, an empty host or port, ports outside 1 to 65535,
        // digits followed by a letter, a user part, a path, and a bracket left open.
        for (const char* url : {"https://h:2379", "h:2379", "http://", "http://h:", "http://h:0", "http://h:99999",
                                "http://h:23a", "http://u@h:1", "http://h:1/v3", "http://[fd00::1"})
            QVERIFY2(!standby::parseEndpoint(url), url);
    }

    void oneRingsTheOtherWaitsAndRingsOnlyWhatWasNotRung()
    {
        const QString etcd = QStandardPaths::findExecutable(QStringLiteral("etcd"));
        if (etcd.isEmpty())
            QSKIP("etcd (package etcd-server) is not installed");
        QTemporaryDir folder;
        const quint16 client = freePort(), peer = freePort();
        const QString clientUrl = QStringLiteral("http://127.0.0.1:%1").arg(client);
        const QString peerUrl = QStringLiteral("http://127.0.0.1:%1").arg(peer);
        QProcess member;
        // Output sent to the null device is not collected in the QProcess, however much etcd logs
        // during the test.
        member.setStandardOutputFile(QProcess::nullDevice());
        member.setStandardErrorFile(QProcess::nullDevice());
        // A cluster of one. No --name is passed, so the member has etcd's own default name, and
        // --initial-cluster must use that same name with the same peer address.
        member.start(etcd, {"--data-dir", folder.filePath("etcd"), "--listen-client-urls", clientUrl,
                            "--advertise-client-urls", clientUrl, "--listen-peer-urls", peerUrl,
                            "--initial-advertise-peer-urls", peerUrl, "--initial-cluster", "default=" + peerUrl});
        QVERIFY(member.waitForStarted());
        // A failed check returns from the function at once, so stopping etcd is left to a guard.
        // It is declared before the players and after the folder: the players go first, while etcd
        // still answers, then etcd, then its data.
        const auto stopMember = qScopeGuard([&] { member.kill(); member.waitForFinished(); });

        // This clock stands still at 08:00:00, so every request below falls in the same minute,
        // while the waits for etcd run in real time.
        test::FakeClock clock(test::at(2027, 3, 1, 8, 0, 0));
        const std::filesystem::path path = folder.path().toStdString();
        // Held by pointer so that it can be ended in the middle of the test.
        auto a = std::make_unique<Player>(path, "a", clientUrl.toStdString(), clock);
        // B is made only once A leads; otherwise either of them might win the lead.
        QTRY_VERIFY_WITH_TIMEOUT(a->gate->view().leading, 10000);
        Player b(path, "b", clientUrl.toStdString(), clock);
        QTRY_COMPARE_WITH_TIMEOUT(b.gate->view().leader, std::string("a"), 5000);
        QVERIFY(!b.gate->view().leading);

        const SystemTime minute = currentMinute(clock);
        // A rings 上课; B, asked the same, waits; 下课 (listed twice) only B is asked for.
        QVERIFY(a->gate->admit(PlanKind::everyday, minute, bell(u"上课")));
        QVERIFY(!b.gate->admit(PlanKind::everyday, minute, bell(u"上课")));
        QVERIFY(!b.gate->admit(PlanKind::everyday, minute, bell(u"下课")));
        QVERIFY(!b.gate->admit(PlanKind::everyday, minute, bell(u"下课")));
        // Asked again after a reload of its list, A refuses what it rang.
        a->gate->forgetAnswers(PlanKind::everyday);
        QVERIFY(!a->gate->admit(PlanKind::everyday, minute, bell(u"上课")));

        // A ends and hands the lead on; B rings both copies of 下课, late, and not 上课 again.
        a.reset();
        QTRY_VERIFY_WITH_TIMEOUT(b.gate->view().leading, 5000);
        // Each of B's calls to admit was answered with no, so what its queue holds was put there
        // by the gate itself after it took the lead. Two requests of one name give two bells, not
        // one.
        QTRY_COMPARE_WITH_TIMEOUT(b.queue.names(), (std::vector<std::string>{"下课", "下课"}), 3000);
        // The list was right a moment ago; this pause gives a surplus bell time to show up before
        // the count is taken again.
        QTest::qWait(600);
        QCOMPARE(b.queue.names().size(), 2u);
        // The first two entries of the status are left out of the comparison; the player's name
        // and its state follow them.
        QCOMPARE(standbyStatusOf(b.gate->view()).mid(2), (QStringList{"b", "leading"}));
    }
};

QTEST_GUILESS_MAIN(StandbyTest)
#include "StandbyTest.moc"
