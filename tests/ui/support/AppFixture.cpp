#include "AppFixture.h"

#include "ui/MessageBox.h"

#include <QFile>
#include <QString>

#include <filesystem>

namespace sonavell::uitest {

AppFixture::AppFixture()
{
    options.paths.planFolder = home.home() / "Documents" / "Sonavell";
    options.paths.settingsFolder = home.configHome() / "Sonavell";
    options.dataFolder = home.root() / "data";
    options.markerFolder = home.root() / "runtime";
    options.mp3valPath = home.root() / "bin" / "mp3val";
    options.startTimers = false;
    options.startOnlineChecks = false;

    std::filesystem::create_directories(options.dataFolder);
    std::filesystem::copy_file(std::filesystem::path(SONAVELL_SOURCE_DIR) / "resources" / "chord.wav",
                               options.dataFolder / "chord.wav");
    test::writeFile(options.mp3valPath, "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(options.mp3valPath, std::filesystem::perms::owner_all);

    MessageBox::clearShownTexts();
    MessageBox::setAnswerAllForTests(true);
}

AppFixture::~AppFixture()
{
    m_app.reset();
    MessageBox::setAnswerAllForTests(false);
    MessageBox::clearShownTexts();
}

bool AppFixture::start()
{
    m_app = std::make_unique<Application>(options, clock, audio, random);
    return m_app->start();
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
    const std::filesystem::path file = home.root() / "music" / ("tone" + std::to_string(++m_files) + ".mp3");
    test::writeFile(file, std::string(4096, '\0'));
    PlayRequest request;
    request.planName = name;
    request.contentPath = file.u16string();
    request.limitByCount = 0;
    request.limitValue = 600;
    return request;
}

} // namespace sonavell::uitest
