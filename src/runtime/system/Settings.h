#pragma once
// Settings that are not options: web addresses, the product web server, the audio output
// and where the program's own data lies. Each has a build-time default; sonavell.conf (an
// INI file beside options.ini) sets it for every program of the user, and an environment
// variable overrides both.

#include "playback/Zones.h"

#include <QString>
#include <QVariant>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sonavell {

enum class WebPage {
    home,     // SONAVELL_URL_HOME, default http://<product host>/qorla/
    faq,      // SONAVELL_URL_FAQ, default http://<product host>/qorla/faq.htm
    blog,     // SONAVELL_URL_BLOG, no default
    brand,    // SONAVELL_URL_BRAND, no default
    music,    // SONAVELL_URL_MUSIC, default http://<product host>/qorla/music.htm
    tools,    // SONAVELL_URL_TOOLS, no default
    picture,  // SONAVELL_URL_PICTURE, no default
    download, // SONAVELL_URL_DOWNLOAD, default http://<product host>/qorla/download.htm
};

namespace settings {

// <settings folder>/sonavell.conf.
std::filesystem::path configFile();
// The value of `key` ("group/name", e.g. "checks/lead_minutes") in sonavell.conf, or `fallback`.
QVariant configValue(const QString& key, const QVariant& fallback = {});

// SONAVELL_AUDIO_SINK, else [audio] sink of sonavell.conf; empty: the build's default.
std::string audioSink();
// The audio library reads its output from SONAVELL_AUDIO_SINK: a sink set in sonavell.conf
// is handed to it there, unless the program was started with the variable set. Called at
// start-up and again when the settings are read anew.
void exportAudioSink();

// SONAVELL_PRODUCT_HOST (host[:port]), else [network] product_host of sonavell.conf, else the
// build's default; empty: no online request.
std::string productHost();
// SONAVELL_URL_<NAME>, else [pages] <name> of sonavell.conf (home, faq, blog, brand, music,
// tools, picture, download), else the default. Empty when not set: then nothing is opened.
std::string webPageUrl(WebPage page);

// [calendar] makeup_weekday of sonavell.conf: the weekday whose plans ring on a make-up
// workday (调休上班) taken from a holiday calendar, as 1..7 (Monday..Sunday) or the day's
// English or Chinese name ("monday", "Mon", "周一", "星期一"). Monday unless set.
struct MakeupWeekday {
    unsigned weekday = 1;   // 0 = Sunday ... 6 = Saturday, as the school calendar counts
    QString unreadValue;    // a value set but not understood, for which Monday is taken
};
MakeupWeekday makeupWeekday();
// The weekday that such a value names, or none.
std::optional<unsigned> weekdayOfSetting(const QString& value);

// [standby] of sonavell.conf: the players that share one schedule and elect the one that
// rings on etcd. Without the group the player rings alone, as always.
//   endpoints=http://10.0.0.1:2379,http://10.0.0.2:2379,http://10.0.0.3:2379
//   name=building-a          ; this player's name among them (default: the host's name)
//   ttl=3                    ; seconds a silent leader keeps the lease (2 to 60)
//   group=bells              ; players of one group share the lead (default "bells")
struct StandbySetup {
    std::vector<std::string> endpoints;
    std::string name;
    int ttlSeconds = 3;
    std::string group = "bells";
};
struct StandbySetting {
    std::optional<StandbySetup> setup; // none: no [standby] group, or one with an error
    QString error;                     // why a [standby] group was refused, for the journal
};
StandbySetting standby();

// The running program file (/proc/self/exe).
std::filesystem::path programFile();
// SONAVELL_DATA_DIR, else share/sonavell beside the installed program, else the source
// tree's resources folder: chord.wav and the folder "music".
std::filesystem::path dataFolder();
// mp3val next to the program, else on PATH; empty when not found.
std::filesystem::path mp3valPath();

// [emergency] content of sonavell.conf: what the window's red button and the web console's
// emergency button broadcast, an MP3 file by its absolute path. Empty when not set: the
// window then asks for a file, and the console has no emergency to start.
QString emergencyContent();

// [zones] of sonavell.conf: one group a zone, named as the plans name it, with either
//   sink=DESCRIPTION   a GStreamer sink description, run as written (any element it names)
//   snapcast=tcp://HOST:PORT or pipe:///PATH   a Snapcast stream source fed with raw samples
// and optionally volume_db (-100 .. 0), and for Snapcast format (RATE:BITS:CHANNELS, default
// 48000:16:2), buffer_ms and chunk_ms (the server's buffer and chunk_ms, default 1000 and 20).
// A zone that does not read is
// left out, with its problem in `problems`.
struct ZoneSettings {
    Zones zones;
    std::vector<QString> problems;
};
ZoneSettings zones();

} // namespace settings
} // namespace sonavell
