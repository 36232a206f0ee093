#pragma once
// The small dialogs of the main menu.

class QWidget;

namespace sonavell {

class AppContext;

// "播放计划备份与恢复": where the plan files lie, and how to back them up.
void runBackupNoteDialog(AppContext& app, QWidget* owner);
// "关于".
void runAboutDialog(QWidget* owner);
// "开机自动运行…": adds or removes the autostart entry.
void runAutostartDialog(QWidget* owner);

} // namespace sonavell
