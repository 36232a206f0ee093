#pragma once
// The small dialogs of the main menu.

#include <QString>

#include <filesystem>

class QWidget;

namespace sonavell {

class AppContext;

// "播放计划备份与恢复": where the plan files lie, and how to back them up. It shows the plan
// folder and can open it; nothing is created, moved or written.
void runBackupNoteDialog(AppContext& app, QWidget* owner);
void runBackupNoteDialog(const std::filesystem::path& planFolder, QWidget* owner);
// "关于".
void runAboutDialog(QWidget* owner);
// "开机自动运行…": adds or removes the autostart entry that starts this program at login.
void runAutostartDialog(QWidget* owner);

// The ten plan files, one kind per line (once, everyday, everyweek, everymonth, holiday):
// the count file's name filled with blanks to 15 characters, then the data file's name, each
// line ending with CR LF.
QString planFileListText();

} // namespace sonavell
