#pragma once
// A started program on fakes for widget tests: a temporary home, a set clock, fake audio
// whose files last a minute and never end unless told (its reports wait for tickPlayback,
// or go through a poster the test sets), a data folder with chord.wav and an mp3val stand-in. Timers and online checks
// are off, so the test decides when a second passes. Message boxes answer at once.

#include "FakeAudioGraph.h"
#include "FakeClock.h"
#include "TempHome.h"
#include "app/Application.h"
#include "playback/PlayRequest.h"

#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace sonavell::uitest {

class AppFixture {
public:
    AppFixture();
    ~AppFixture();

    test::TempHome home;
    test::FakeClock clock;
    test::FakeAudioGraphFactory audio;
    SeededRandom random {1};
    StartupOptions options;

    std::filesystem::path planFolder() const { return options.paths.planFolder; }
    std::filesystem::path settingsFolder() const { return options.paths.settingsFolder; }
    std::filesystem::path logFile() const { return settingsFolder() / "playLog.txt"; }

    // Creates the program and runs its start-up; the result of Application::start.
    bool start();
    Application& app() { return *m_app; }
    AppContext& context() { return m_app->context(); }
    void reset() { m_app.reset(); }

    // The playback tick, and the reports of the graphs it began to build.
    void tickPlayback();

    // The lines of playLog.txt, without their line ends.
    QStringList logLines() const;
    // A request for an existing (silent, never decoded) file, as a fired plan would give.
    PlayRequest request(const std::u16string& name);

    // After start: the bell watch's tray balloons land in `title` and `text`, the latest kept.
    void recordBalloons(QString& title, QString& text);

private:
    std::unique_ptr<Application> m_app;
    int m_files = 0;
};

} // namespace sonavell::uitest
