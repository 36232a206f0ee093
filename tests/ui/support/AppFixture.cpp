/*
 * Builds a whole application on fakes and temporary folders and lets a test drive it. The
 * constructor only prepares the options, files and message box answers; start() creates the
 * application from them, so a test that changes an option does it in between. app(), context(),
 * tickPlayback() and recordBalloons() use the application without a check and need start() first,
 * while logLines() and request() work on files alone.
 */
#include "AppFixture.h"

#include "schedule/ClockWatch.h"
#include "system/BellWatch.h"
#include "ui/MessageBox.h"

#include <QFile>
#include <QString>

#include <filesystem>

namespace sonavell::uitest {
namespace {

// A tenth of a second of silence, 8 kHz mono 16-bit.
std::string silentWav()
{
    const std::uint32_t samples = 800;
    const std::uint32_t dataBytes = samples * 2;
    auto u32 = [](std::uint32_t v) { return std::string {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](std::uint16_t v) { return std::string {char(v), char(v >> 8)}; };
    // WAV numbers are little-endian. 800 samples of 2 bytes give 1600 data bytes, a RIFF size of
    // 36 + 1600 = 1636 and a rate of 8000 * 2 = 16000 bytes a second.
    return "RIFF" + u32(36 + dataBytes) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(8000) + u32(16000) + u16(2)
        + u16(16) + "data" + u32(dataBytes) + std::string(dataBytes, '\0');
}

// The build machines keep no time service; widget tests leave the clock check out of it.
class UnknownClockSync final : public ClockSyncSource {
public:
    std::optional<bool> isSynchronized() override { return std::nullopt; }
};

} // namespace

AppFixture::AppFixture()
{
    options.paths.planFolder = home.home() / "Documents" / "Sonavell";
    options.paths.settingsFolder = home.configHome() / "Sonavell";
    options.dataFolder = home.root() / "data";
    options.markerFolder = home.root() / "runtime";
    options.mp3valPath = home.root() / "bin" / "mp3val";
    options.startTimers = false;
    options.startOnlineChecks = false;
    options.clockSync = [] { return std::make_unique<UnknownClockSync>(); };
    // Files play "forever": a minute long, never ending unless a test says so.
    test::FakeGraphScript minuteLong;
    minuteLong.lengthMs = 60'000;
    audio.scriptDefault(minuteLong);

    test::writeFile(options.dataFolder / "chord.wav", silentWav());
    test::writeFile(options.mp3valPath, "#!/bin/sh\nexit 0\n");
    // Without the execute bit the script could not be started as a program.
    std::filesystem::permissions(options.mp3valPath, std::filesystem::perms::owner_all);

    MessageBox::clearShownTexts();
    MessageBox::setAnswerAllForTests(true);
}

AppFixture::~AppFixture()
{
    // The application goes first, so that a message box raised while it closes down is still
    // answered at once.
    m_app.reset();
    MessageBox::setAnswerAllForTests(false);
    MessageBox::clearShownTexts();
}

bool AppFixture::start()
{
    // A second start() without reset() builds the new application while the old one still exists.
    m_app = std::make_unique<Application>(options, clock, audio, random);
    return m_app->start();
}

void AppFixture::tickPlayback()
{
    context().playQueue.tick();
    audio.deliverReports();
}

QStringList AppFixture::logLines() const
{
    QFile file(QString::fromStdString(logFile().string()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    return lines;
}

PlayRequest AppFixture::request(const std::u16string& name)
{
    // The counter gives each request a file of its own: tone1.mp3, tone2.mp3 and so on.
    const std::filesystem::path file = home.root() / "music" / ("tone" + std::to_string(++m_files) + ".mp3");
    test::writeFile(file, std::string(4096, '\0'));
    PlayRequest request;
    request.planName = name;
    request.contentPath = file.u16string();
    request.limitByCount = 0;
    request.limitValue = 600;
    return request;
}

void AppFixture::recordBalloons(QString& title, QString& text)
{
    // The callback keeps references, so both strings must live as long as a balloon can still be
    // shown.
    m_app->bellWatch()->alerts().setBalloon([&title, &text](const QString& shownTitle, const QString& shownText) {
        title = shownTitle;
        text = shownText;
        return true;
    });
}

} // namespace sonavell::uitest
