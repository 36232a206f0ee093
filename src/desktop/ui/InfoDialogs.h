#pragma once
// The small dialogs of the main menu.

#include <QString>

#include "plans/PlanKind.h"

#include <filesystem>
#include <functional>

class QWidget;

namespace sonavell {

class AppContext;

// "播放计划备份与恢复": where the plan files lie, and how to back them up. It shows the plan
// folder and can open it; nothing is created, moved or written but by its export and
// restore, which the variant with the program's lists offers (`restored` hears of each kind
// a restore replaced).
void runBackupNoteDialog(AppContext& app, QWidget* owner, const std::function<void(PlanKind)>& restored = {});
void runBackupNoteDialog(const std::filesystem::path& planFolder, QWidget* owner);
// "关于": the version, the licence, the copyright and the home page's address where one is set.
void runAboutDialog(QWidget* owner);
// "开机自动运行…": adds or removes the autostart entry that starts this program at login.
void runAutostartDialog(QWidget* owner);

// The ten plan files, one kind per line (once, everyday, everyweek, everymonth, holiday):
// the count file's name filled with blanks to 15 characters, then the data file's name, each
// line ending with CR LF.
QString planFileListText();

} // namespace sonavell
