/*
 * Answers each setting from the process environment, sonavell.conf or a built-in default, in an
 * order that differs by setting. configValue opens the file anew for single keys, while standby()
 * and zones() open it once and check a whole section. Unusable values come back as texts in the
 * result, not as exceptions. The one state kept between calls is g_sinkFromConfig, which ties
 * audioSink() to exportAudioSink().
 */
#include "system/Settings.h"

#include "plans/Folders.h"

#include "playback/PlanSoundFile.h"

#include <QSettings>
#include <QStringList>
#include <QUrl>

#include <cmath>
#include <QSysInfo>

#include <cstdlib>
#include <system_error>

#ifndef SONAVELL_PRODUCT_HOST
#define SONAVELL_PRODUCT_HOST ""
#endif
#ifndef SONAVELL_SOURCE_DIR
#define SONAVELL_SOURCE_DIR ""
#endif

namespace sonavell::settings {
namespace {

// Unset and empty look the same to the callers. The null test is needed because a std::string must
// not be built from a null pointer.
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool isDirectory(const std::filesystem::path& path)
{
    // The error_code form makes a missing or unreachable path answer false instead of throwing.
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored);
}

bool isExecutableFile(const std::filesystem::path& path)
{
    std::error_code ignored;
    // Turns folders away first: their execute bits mean that they may be entered, not run.
    if (!std::filesystem::is_regular_file(path, ignored))
        return false;
    const auto perms = std::filesystem::status(path, ignored).permissions();
    return (perms & std::filesystem::perms::others_exec) != std::filesystem::perms::none
        || (perms & std::filesystem::perms::owner_exec) != std::filesystem::perms::none;
}

// Where one page's address comes from, in the order webPageUrl tries: the variable, the key, then
// a path on the product host.
struct PageSetting {
    const char* variable;
    const char* configKey;
    const char* pathOnProductHost; // nullptr: no default
};

// The variable when it is set, else the key of sonavell.conf.
std::string environmentOrConfig(const char* variable, const char* key)
{
    // A variable set to nothing still counts as set here and hides the key; webPageUrl then goes
    // on to the product host.
    if (const char* value = std::getenv(variable))
        return value;
    return configValue(QString::fromLatin1(key)).toString().toStdString();
}

// Whether SONAVELL_AUDIO_SINK came with the process, rather than from exportAudioSink().
bool g_sinkFromConfig = false;

PageSetting pageSetting(WebPage page)
{
    switch (page) {
    case WebPage::home: return {"SONAVELL_URL_HOME", "pages/home", "qorla/"};
    case WebPage::faq: return {"SONAVELL_URL_FAQ", "pages/faq", "qorla/faq.htm"};
    case WebPage::blog: return {"SONAVELL_URL_BLOG", "pages/blog", nullptr};
    case WebPage::brand: return {"SONAVELL_URL_BRAND", "pages/brand", nullptr};
    case WebPage::music: return {"SONAVELL_URL_MUSIC", "pages/music", "qorla/music.htm"};
    case WebPage::tools: return {"SONAVELL_URL_TOOLS", "pages/tools", nullptr};
    case WebPage::picture: return {"SONAVELL_URL_PICTURE", "pages/picture", nullptr};
    case WebPage::download: return {"SONAVELL_URL_DOWNLOAD", "pages/download", "qorla/download.htm"};
    }
    return {"", "", nullptr};
}

} // namespace

std::filesystem::path configFile()
{
    return settingsFolder() / "sonavell.conf";
}

QVariant configValue(const QString& key, const QVariant& fallback)
{
    // Read anew at every call: the file is small, and a change is seen without a restart.
    const std::filesystem::path file = configFile();
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(file, ignored))
        return fallback;
    // In the INI format the part of a key before the slash is its section: "audio/sink" is the key
    // sink under [audio].
    QSettings config(QString::fromStdString(file.string()), QSettings::IniFormat);
    return config.value(key, fallback);
}

std::string audioSink()
{
    // Once exportAudioSink() has set the variable from the file, it holds a copy of an earlier
    // reading. It is skipped then, so that an edited file is seen.
    if (!g_sinkFromConfig)
        if (const char* value = std::getenv("SONAVELL_AUDIO_SINK"); value && *value)
            return value;
    return configValue(QStringLiteral("audio/sink")).toString().toStdString();
}

// Puts the configured sink into the environment and can be called again after the file changes.
// With a sink in the file, the first call sets the variable and the flag; if the key is then
// emptied, the next call removes both. A value that came with the process is left alone. The
// environment belongs to the whole process, so no other thread may be reading it during the call.
void exportAudioSink()
{
    const std::string sink = audioSink();
    if (const char* value = std::getenv("SONAVELL_AUDIO_SINK"); value && *value && !g_sinkFromConfig)
        return;
    if (sink.empty()) {
        ::unsetenv("SONAVELL_AUDIO_SINK");
        g_sinkFromConfig = false;
        return;
    }
    ::setenv("SONAVELL_AUDIO_SINK", sink.c_str(), 1);
    g_sinkFromConfig = true;
}

std::string productHost()
{
    // Set but empty still wins over the file, and a key present in the file wins over the build's
    // value; an empty host leaves webPageUrl without a default.
    if (const char* value = std::getenv("SONAVELL_PRODUCT_HOST"))
        return value;
    if (QVariant value = configValue(QStringLiteral("network/product_host")); value.isValid())
        return value.toString().toStdString();
    return SONAVELL_PRODUCT_HOST;
}

std::string webPageUrl(WebPage page)
{
    const PageSetting setting = pageSetting(page);
    if (std::string value = environmentOrConfig(setting.variable, setting.configKey); !value.empty())
        return value;
    const std::string host = productHost();
    // A page without a default path, such as blog, gives an empty address unless its variable or
    // key names one.
    if (host.empty() || setting.pathOnProductHost == nullptr)
        return {};
    return "http://" + host + "/" + setting.pathOnProductHost;
}

std::optional<unsigned> weekdayOfSetting(const QString& value)
{
    // Monday first, as the setting counts; the school calendar's weekday is k + 1 modulo 7.
    static const char* const english[7] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
    static const char16_t* const chinese[7] = {u"一", u"二", u"三", u"四", u"五", u"六", u"日"};
    const QString text = value.trimmed().toLower();
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    // Takes a number, an English name or its first three letters, or a Chinese name. "Tue", "2"
    // and "周二" all match k = 1 and give 2; "7" matches k = 6 and gives 0. "0" and "8" match
    // nothing.
    for (unsigned k = 0; k < 7; ++k) {
        const QString name = QString::fromLatin1(english[k]);
        const QString day = QString::fromUtf16(chinese[k]);
        if ((isNumber && number == int(k) + 1) || text == name || text == name.left(3)
            || text == QStringLiteral("周") + day || text == QStringLiteral("星期") + day
            || (k == 6 && (text == QStringLiteral("周天") || text == QStringLiteral("星期天"))))
            return (k + 1) % 7;
    }
    return std::nullopt;
}

MakeupWeekday makeupWeekday()
{
    MakeupWeekday result;
    const QString value = configValue(QStringLiteral("calendar/makeup_weekday")).toString().trimmed();
    if (value.isEmpty())
        return result;
    // A value that names no weekday leaves the default weekday in place and is handed back as
    // typed, so the caller can quote it.
    if (const std::optional<unsigned> weekday = weekdayOfSetting(value))
        result.weekday = *weekday;
    else
        result.unreadValue = value;
    return result;
}

// Has three outcomes: neither setup nor error when the file or the section is missing, an error
// when a value is refused, a setup when all checks pass.
StandbySetting standby()
{
    StandbySetting result;
    const std::filesystem::path file = configFile();
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(file, ignored))
        return result;
    QSettings config(QString::fromStdString(file.string()), QSettings::IniFormat);
    if (!config.childGroups().contains(QStringLiteral("standby")))
        return result;
    config.beginGroup(QStringLiteral("standby"));
    StandbySetup setup;
    // QSettings splits a value at its commas; either form is taken.
    const QStringList endpoints = config.value(QStringLiteral("endpoints")).toStringList().join(u',').split(u',', Qt::SkipEmptyParts);
    for (const QString& endpoint : endpoints)
        setup.endpoints.push_back(endpoint.trimmed().toStdString());
    // The machine's host name stands in for a missing key and must pass the same plainName check.
    setup.name = config.value(QStringLiteral("name"), QSysInfo::machineHostName()).toString().trimmed().toStdString();
    // Starts true so that a missing ttl is not taken for a bad number; the setup's own default is
    // then checked against the range.
    bool isNumber = true;
    if (const QVariant ttl = config.value(QStringLiteral("ttl")); ttl.isValid())
        setup.ttlSeconds = ttl.toString().trimmed().toInt(&isNumber);
    setup.group = config.value(QStringLiteral("group"), QStringLiteral("bells")).toString().trimmed().toStdString();
    const auto plainName = [](const std::string& text) {
        return !text.empty() && text.size() <= 64
            && text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.") == std::string::npos;
    };
    // The first failed check supplies the error, and the setup is handed over only after the last
    // one.
    if (setup.endpoints.empty())
        result.error = QStringLiteral("[standby] in %1 names no endpoints").arg(QString::fromStdString(file.string()));
    else if (!plainName(setup.name))
        result.error = QStringLiteral("[standby] name must be 1 to 64 letters, digits, '-', '_' or '.'");
    else if (!plainName(setup.group))
        result.error = QStringLiteral("[standby] group must be 1 to 64 letters, digits, '-', '_' or '.'");
    else if (!isNumber || setup.ttlSeconds < 2 || setup.ttlSeconds > 60)
        result.error = QStringLiteral("[standby] ttl must be a whole number of seconds from 2 to 60");
    else
        result.setup = std::move(setup);
    return result;
}

std::filesystem::path programFile()
{
    std::error_code ignored;
    // The link names the running executable. On failure the path is empty.
    return std::filesystem::read_symlink("/proc/self/exe", ignored);
}

std::filesystem::path dataFolder()
{
    if (std::string value = environment("SONAVELL_DATA_DIR"); !value.empty())
        return value;
    // Two steps up from the executable: PREFIX/bin/sonavell leads to PREFIX/share/sonavell, so an
    // installed tree can be moved as a whole. Without that folder the source tree's resources are
    // used.
    const std::filesystem::path installed = programFile().parent_path().parent_path() / "share" / "sonavell";
    if (isDirectory(installed))
        return installed;
    return std::filesystem::path(SONAVELL_SOURCE_DIR) / "resources";
}

std::filesystem::path mp3valPath()
{
    // The copy next to the program goes before one found on PATH.
    const std::filesystem::path beside = programFile().parent_path() / "mp3val";
    if (isExecutableFile(beside))
        return beside;
    const std::string path = environment("PATH");
    // For "/a:/b", size 5, the rounds take 0 to 2 and 3 to 5; start is then 6 and the loop ends.
    // An empty PATH gives one round with an empty folder.
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string folder = path.substr(start, end - start);
        start = end + 1;
        // By convention an empty entry means the current folder; it is not searched.
        if (folder.empty())
            continue;
        const std::filesystem::path candidate = std::filesystem::path(folder) / "mp3val";
        if (isExecutableFile(candidate))
            return candidate;
    }
    return {};
}

} // namespace sonavell::settings

namespace sonavell::settings {

QString emergencyContent()
{
    return configValue(QStringLiteral("emergency/content")).toString().trimmed();
}

namespace {

// "RATE:BITS:CHANNELS", as Snapcast writes a sample format.
bool readSampleFormat(const QString& text, Zone& zone)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    // Empty parts are kept by the split, so "48000::2" still has three and fails at the number
    // instead.
    if (parts.size() != 3)
        return false;
    bool rateOk = false, bitsOk = false, channelsOk = false;
    const int rate = parts[0].toInt(&rateOk);
    const int bits = parts[1].toInt(&bitsOk);
    const int channels = parts[2].toInt(&channelsOk);
    if (!rateOk || !bitsOk || !channelsOk || rate < 8000 || rate > 192000 || (bits != 16 && bits != 24 && bits != 32)
        || channels < 1 || channels > 8)
        return false;
    // The zone is written only after all three numbers pass, so a refused format changes nothing
    // in it.
    zone.rate = rate;
    zone.bits = bits;
    zone.channels = channels;
    return true;
}

bool isSnapcastSource(const QString& source)
{
    const QUrl url(source);
    // port() is -1 when none is written, so a port must be given. Even a lone trailing slash
    // counts as a path and is refused.
    if (url.scheme() == QLatin1String("tcp"))
        return !url.host().isEmpty() && url.port() > 0 && url.path().isEmpty();
    if (url.scheme() == QLatin1String("pipe"))
        return url.host().isEmpty() && url.path().startsWith(QLatin1Char('/'));
    return false;
}

} // namespace

// Each group under [zones] becomes a zone or a line in problems. A refused zone is left out whole
// at its first bad value, and the others are still read.
ZoneSettings zones()
{
    ZoneSettings result;
    const std::filesystem::path file = configFile();
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(file, ignored))
        return result;
    QSettings config(QString::fromStdString(file.string()), QSettings::IniFormat);
    config.beginGroup(QStringLiteral("zones"));
    for (const QString& name : config.childGroups()) {
        const auto refuse = [&](const QString& why) {
            result.problems.push_back(QStringLiteral("[zones] %1: %2").arg(name, why));
        };
        Zone zone;
        zone.name = name.toStdString();
        if (!isZoneName(zone.name)) {
            refuse(QStringLiteral("not a zone name (no comma, space, '/', '\\', '=' or '%')"));
            continue;
        }
        config.beginGroup(name);
        zone.sink = config.value(QStringLiteral("sink")).toString().trimmed().toStdString();
        const QString snapcast = config.value(QStringLiteral("snapcast")).toString().trimmed();
        const QVariant format = config.value(QStringLiteral("format"));
        const QVariant buffer = config.value(QStringLiteral("buffer_ms"));
        const QVariant chunk = config.value(QStringLiteral("chunk_ms"));
        const QVariant volume = config.value(QStringLiteral("volume_db"));
        // Closed before the first check, so that no later continue leaves the group open and makes
        // the next zone's keys be looked up inside this one.
        config.endGroup();
        // Equal when both are missing or both are given; exactly one output must be named.
        if (zone.sink.empty() == snapcast.isEmpty()) {
            refuse(QStringLiteral("needs either sink or snapcast"));
            continue;
        }
        if (!snapcast.isEmpty()) {
            if (!isSnapcastSource(snapcast)) {
                refuse(QStringLiteral("snapcast must be tcp://HOST:PORT or pipe:///PATH, not %1").arg(snapcast));
                continue;
            }
            zone.snapcast = snapcast.toStdString();
        }
        // A missing key keeps the Zone's own default, here and for the three numbers below.
        if (format.isValid() && !readSampleFormat(format.toString(), zone)) {
            refuse(QStringLiteral("format must be RATE:BITS:CHANNELS (BITS 16, 24 or 32), not %1").arg(format.toString()));
            continue;
        }
        if (buffer.isValid()) {
            bool ok = false;
            const int ms = buffer.toString().toInt(&ok);
            if (!ok || ms < 0 || ms > 10000) {
                refuse(QStringLiteral("buffer_ms must be 0 to 10000, not %1").arg(buffer.toString()));
                continue;
            }
            zone.bufferMs = ms;
        }
        if (chunk.isValid()) {
            bool ok = false;
            const int ms = chunk.toString().toInt(&ok);
            // Unlike the buffer, a chunk may not be 0: the least is 10 ms.
            if (!ok || ms < 10 || ms > 1000) {
                refuse(QStringLiteral("chunk_ms must be 10 to 1000, not %1").arg(chunk.toString()));
                continue;
            }
            zone.chunkMs = ms;
        }
        if (volume.isValid()) {
            bool ok = false;
            const double db = volume.toString().toDouble(&ok);
            if (!ok || db < -100.0 || db > 0.0) {
                refuse(QStringLiteral("volume_db must be -100 to 0, not %1").arg(volume.toString()));
                continue;
            }
            // Kept in hundredths of a decibel: -12.5 becomes -1250. Rounding matters, since -0.29
            // times 100 falls just short of -29 in a double and a plain cast would give -28.
            zone.volume = int(std::lround(db * 100.0));
        }
        result.zones.push_back(std::move(zone));
    }
    return result;
}

} // namespace sonavell::settings
