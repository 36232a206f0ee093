#pragma once
// The three settings that survive a restart: the selected tab, the playback volume and the
// mute switch, kept in options.ini. Reading it also makes sure that playLog.txt exists.

#include "plans/FileWriter.h"

#include <filesystem>
#include <string>

namespace sonavell {

class Options {
public:
    static constexpr int kDefaultTabIndex = 2;
    static constexpr int kDefaultStoredVolume = 9500;
    static constexpr std::uintmax_t kMaxFileSize = 1024 * 1024;

    // `folder` holds options.ini and playLog.txt; `writer` puts options.ini on disk.
    explicit Options(std::filesystem::path folder, FileWriter& writer = defaultFileWriter());

    std::filesystem::path filePath() const { return m_folder / "options.ini"; }
    std::filesystem::path logFilePath() const { return m_folder / "playLog.txt"; }

    // Fills the values, applying defaults and corrections. Returns the text of a message box
    // to show ("读文件失败：…"), or empty.
    std::u16string load();
    // Writes all three values, all or nothing. Returns the text of a message box to show
    // ("写文件失败：…"), or empty.
    std::u16string save() const;
    // For the start of the program: removes the temporaries "options.ini.<pid>.tmp" of saves
    // whose process is gone (a crash between the write and the rename). Those of a running
    // copy are left to it.
    void removeStaleTemporaries() const;

    int tabIndex = kDefaultTabIndex;             // 0..4
    int volume = kDefaultStoredVolume - 10000;   // -10000 (silent) .. 0 (full)
    int mute = 0;                                // any non-zero value means muted

    // The value given to every graph: silent while muted.
    int playbackVolume() const { return mute != 0 ? -10000 : volume; }

private:
    std::filesystem::path m_folder;
    FileWriter* m_writer;
};

} // namespace sonavell
