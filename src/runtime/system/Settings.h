#pragma once
// Settings that are not options: web addresses, the product web server and where the
// program's own data lies. Each has a build-time default that an environment variable
// overrides at run time.

#include <QString>
#include <QVariant>

#include <filesystem>
#include <string>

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

// SONAVELL_PRODUCT_HOST (host[:port]), else the build's default; empty: no online request.
std::string productHost();
// The page's address, or empty when it is not set: then nothing is opened.
std::string webPageUrl(WebPage page);

// The running program file (/proc/self/exe).
std::filesystem::path programFile();
// SONAVELL_DATA_DIR, else share/sonavell beside the installed program, else the source
// tree's resources folder: chord.wav and the folder "music".
std::filesystem::path dataFolder();
// mp3val next to the program, else on PATH; empty when not found.
std::filesystem::path mp3valPath();

// The value of `key` ("group/name", e.g. "checks/lead_minutes") in sonavell.conf, or `fallback`.
QVariant configValue(const QString& key, const QVariant& fallback = {});

} // namespace settings
} // namespace sonavell
