// sonavell.conf beside options.ini sets what is not an option; an environment variable
// still overrides it.

#include "TempHome.h"

#include "system/Settings.h"

#include <QtTest>

#include <cstdlib>

using namespace sonavell;

// Writes a sonavell.conf into a temporary home and compares what the settings functions return
// with what that file and the environment say. Each test starts with its own TempHome, and each
// write replaces the whole file. The functions are simply called again after a change, so they are
// held to the present state of both sources. Environment variables belong to the process, not to
// the TempHome, and are therefore cleared separately between tests.
class SettingsFileTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this after each test function, also after a failed one. A failed QCOMPARE
    // returns from the test at once, so clearing the variables at the end of a test could be
    // skipped and the next test would see them.
    void cleanup()
    {
        for (const char* name : {"SONAVELL_PRODUCT_HOST", "SONAVELL_URL_BLOG", "SONAVELL_URL_FAQ", "SONAVELL_AUDIO_SINK"})
            unsetenv(name);
    }

    void theFileSetsAndTheEnvironmentOverrides()
    {
        test::TempHome home;
        // No file exists yet, so the 5 passed in comes back; the same call gives 12 once the file
        // is written.
        QCOMPARE(settings::configValue(QStringLiteral("checks/lead_minutes"), 5).toInt(), 5);
        QVERIFY(settings::productHost().empty());

        test::writeFile(settings::configFile(), "[network]\nproduct_host=bells.example:8080\n"
                                                "[pages]\nblog=http://blog.example/\n"
                                                "[audio]\nsink=fakesink sync=true\n"
                                                "[checks]\nlead_minutes=12\n");
        QCOMPARE(settings::configFile(), home.configHome() / "Sonavell" / "sonavell.conf");
        QCOMPARE(settings::configValue(QStringLiteral("checks/lead_minutes"), 5).toInt(), 12);
        QCOMPARE(settings::productHost(), std::string("bells.example:8080"));
        // The file gives faq no address of its own, so it is built from the host, port included.
        // The blog's own address is used whole, and tools stays empty although a host is set.
        QCOMPARE(settings::webPageUrl(WebPage::faq), std::string("http://bells.example:8080/qorla/faq.htm"));
        QCOMPARE(settings::webPageUrl(WebPage::blog), std::string("http://blog.example/"));
        QCOMPARE(settings::webPageUrl(WebPage::tools), std::string());

        // Set but empty differs from unset: it hides the file's host, and the faq address built
        // from that host goes too.
        setenv("SONAVELL_PRODUCT_HOST", "", 1);
        setenv("SONAVELL_URL_BLOG", "http://other.example/", 1);
        QCOMPARE(settings::productHost(), std::string());
        QCOMPARE(settings::webPageUrl(WebPage::faq), std::string());
        QCOMPARE(settings::webPageUrl(WebPage::blog), std::string("http://other.example/"));
    }

    // [calendar] makeup_weekday as numbers Monday first, English and Chinese names; Monday
    // when unset or not understood, the value kept to be reported.
    void theMakeupWeekdayIsReadInEachFormAndMondayOtherwise()
    {
        test::TempHome home;
        QCOMPARE(settings::makeupWeekday().weekday, 1u);
        // The file counts Monday as 1 to Sunday as 7, the result Sunday as 0 to Saturday as 6, so
        // of the numbers only 7 changes, to 0.
        const std::pair<const char*, unsigned> cases[] = {
            {"1", 1}, {"6", 6}, {"7", 0}, {" Saturday ", 6}, {"sun", 0}, {"FRIDAY", 5}, {"周六", 6}, {"星期日", 0}, {"周天", 0},
        };
        // Each file larger than the one before, whatever its value (all under 16 bytes):
        // QSettings takes a file of the same size and second as the one it has read.
        std::string padding;
        auto write = [&](const char* value) {
            // Going from " Saturday " (10 bytes) to "sun" (3) loses 7 and gains 16, so the file
            // still grows by 9. Both loops share the padding.
            padding += std::string(16, ' ');
            test::writeFile(settings::configFile(), "#" + padding + "\n[calendar]\nmakeup_weekday=" + value + "\n");
        };
        for (const auto& [value, weekday] : cases) {
            write(value);
            const settings::MakeupWeekday read = settings::makeupWeekday();
            QVERIFY2(read.weekday == weekday && read.unreadValue.isEmpty(), value);
        }
        for (const char* value : {"0", "8", "someday", "周八"}) {
            write(value);
            const settings::MakeupWeekday read = settings::makeupWeekday();
            // Monday is also the answer for "1", so only the unread value tells the fallback from
            // a Monday asked for.
            QCOMPARE(read.weekday, 1u);
            QCOMPARE(read.unreadValue, QString::fromUtf8(value));
        }
    }

    void theAudioSinkReachesTheAudioLibraryUnlessTheEnvironmentNamesOne()
    {
        test::TempHome home;
        test::writeFile(settings::configFile(), "[audio]\nsink=fakesink sync=true\n");
        settings::exportAudioSink();
        QCOMPARE(QString::fromLocal8Bit(std::getenv("SONAVELL_AUDIO_SINK")), QStringLiteral("fakesink sync=true"));
        // Changed in the file and read again (SIGHUP): the new value, as the file is the source.
        test::writeFile(settings::configFile(), "[audio]\nsink=wavenc ! filesink location=/dev/null\n");
        // The variable now exists because of the first export; taking its mere presence as an
        // override would keep the old sink.
        settings::exportAudioSink();
        QCOMPARE(settings::audioSink(), std::string("wavenc ! filesink location=/dev/null"));
        test::writeFile(settings::configFile(), "[audio]\n");
        settings::exportAudioSink();
        // Without a sink in the file the exported variable is removed, not left empty.
        QVERIFY(std::getenv("SONAVELL_AUDIO_SINK") == nullptr);

        // A variable the program was started with wins over the file.
        setenv("SONAVELL_AUDIO_SINK", "alsasink", 1);
        test::writeFile(settings::configFile(), "[audio]\nsink=fakesink\n");
        settings::exportAudioSink();
        QCOMPARE(QString::fromLocal8Bit(std::getenv("SONAVELL_AUDIO_SINK")), QStringLiteral("alsasink"));
        QCOMPARE(settings::audioSink(), std::string("alsasink"));
    }

    void eachZoneIsReadAndOneThatDoesNotReadIsLeftOutWithItsProblem()
    {
        test::TempHome home;
        QVERIFY(settings::zones().zones.empty());
        // Both ways of writing a zone's key: QSettings' own and the one people type.
        test::writeFile(settings::configFile(), "[zones]\n"
                                                "east\\snapcast=tcp://10.0.0.2:4953\n"
                                                "east\\format=44100:24:2\n"
                                                "east\\buffer_ms=1500\n"
                                                "east\\volume_db=-6.5\n"
                                                "hall/sink=pulsesink device=hall\n"
                                                "both\\sink=fakesink\nboth\\snapcast=tcp://h:1\n"
                                                "neither\\volume_db=-3\n"
                                                "badsource\\snapcast=http://h:1\n"
                                                "badformat\\snapcast=pipe:///tmp/f\nbadformat\\format=48000:8:2\n"
                                                "badbuffer\\snapcast=tcp://h:1\nbadbuffer\\buffer_ms=soon\n"
                                                "loud\\sink=fakesink\nloud\\volume_db=3\n");
        const settings::ZoneSettings read = settings::zones();
        QCOMPARE(read.zones.size(), std::size_t(2));
        const Zone& east = read.zones[0];
        QCOMPARE(east.name, std::string("east"));
        QCOMPARE(east.snapcast, std::string("tcp://10.0.0.2:4953"));
        QCOMPARE(east.rate, 44100);
        QCOMPARE(east.bits, 24);
        QCOMPARE(east.bufferMs, 1500);
        // Volumes are kept in hundredths of a decibel: -6.5 * 100 = -650.
        QCOMPARE(east.volume, -650);
        QCOMPARE(read.zones[1].name, std::string("hall"));
        QCOMPARE(read.zones[1].sink, std::string("pulsesink device=hall"));
        QCOMPARE(read.zones[1].volume, kFullVolume);
        // The two zones read and these six make up the eight in the file. Six distinct names are
        // looked for below, so each has exactly one problem, in whatever order they are reported.
        QCOMPARE(read.problems.size(), std::size_t(6));
        for (const char* name : {"both", "neither", "badsource", "badformat", "badbuffer", "loud"}) {
            const QString zone = QStringLiteral("[zones] %1:").arg(QLatin1String(name));
            QVERIFY2(std::any_of(read.problems.begin(), read.problems.end(),
                                 [&](const QString& problem) { return problem.startsWith(zone); }),
                     name);
        }
    }
};

QTEST_GUILESS_MAIN(SettingsFileTest)
#include "SettingsFileTest.moc"
