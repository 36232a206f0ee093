#include "schedule/PlayerState.h"

#include "calendar/Calendar.h"
#include "plans/FileWriter.h"
#include "plans/Folders.h"
#include "text/Text.h"

#include <cstdio>
#include <span>

namespace sonavell {
namespace {

constexpr std::string_view kLastAliveKey = "lastAlive=";

} // namespace

std::filesystem::path playerStateFile(const std::filesystem::path& settingsFolder)
{
    return settingsFolder / "playerState";
}

std::optional<PlayerState> loadPlayerState(const std::filesystem::path& file)
{
    int error = 0;
    const std::optional<std::string> text = readFileStart(file, 4096, error);
    if (!text)
        return std::nullopt;
    const std::size_t at = text->find(kLastAliveKey);
    if (at == std::string::npos)
        return std::nullopt;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    const std::string value = text->substr(at + kLastAliveKey.size(), 19);
    if (std::sscanf(value.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &year, &month, &day, &hour, &minute, &second) != 6)
        return std::nullopt;
    SystemTime t;
    t.wYear = std::uint16_t(year);
    t.wMonth = std::uint16_t(month);
    t.wDay = std::uint16_t(day);
    t.wHour = std::uint16_t(hour);
    t.wMinute = std::uint16_t(minute);
    t.wSecond = std::uint16_t(second);
    if (year < 1601 || !isValidCalendarValue(t))
        return std::nullopt;
    return PlayerState {addSeconds(t, 0)};
}

bool savePlayerState(const std::filesystem::path& file, const PlayerState& state)
{
    const std::string text = std::string(kLastAliveKey) + toUtf8(formatTimestamp(state.lastAlive)) + "\n";
    std::filesystem::path temporary = file;
    temporary += ".tmp";
    clearWayForFile(temporary);
    FileWriter& writer = defaultFileWriter();
    if (writer.writeFile(temporary, std::as_bytes(std::span(text))) != 0)
        return false;
    return writer.replaceFile(temporary, file) == 0;
}

} // namespace sonavell
