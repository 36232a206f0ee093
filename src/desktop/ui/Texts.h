#pragma once
// The texts that the program's code shows, in one table. Dialog templates (resources/ui/*.ui)
// carry their own control texts.

#include <QString>

namespace sonavell::texts {

inline QString t(const char16_t* text) { return QString::fromUtf16(text); }

// The application title: window caption, caption of every message box, tray tooltip.
inline const QString appTitle() { return t(u"Sonavell 2.1.6 （定时播放音乐）"); }
inline const QString productVersion() { return t(u"Sonavell 2.1.6"); }
inline const QString description() { return t(u"简介：定时播放音乐"); }

inline const QString confirmExit() { return t(u"确定退出吗？"); }
inline const QString confirmDelete() { return t(u"确定删除吗？"); }
inline const QString mediaFrameworkBroken() { return t(u"系统环境有问题，请修复或重装 GStreamer"); }
inline const QString componentsMissing() { return t(u"文件有缺失，请重新安装 Sonavell"); }
inline const QString companionFilesMissing() { return t(u"文件有缺失，请重装本软件"); }

// Tabs, in order; the first four carry a blank at each end.
inline const QString tabOnce() { return t(u" 一次性定时播放 "); }
inline const QString tabEveryday() { return t(u" 每天定时播放 "); }
inline const QString tabEveryweek() { return t(u" 每周定时播放 "); }
inline const QString tabEverymonth() { return t(u" 每月定时播放 "); }
inline const QString tabHoliday() { return t(u"排除节假日"); }

// Title strips: the title words bright red, the hint in parentheses dark red.
inline const QString planTitle() { return t(u"播放计划："); }
inline const QString planTitleHint() { return t(u"（编辑：请在列表框中点击鼠标右键）"); }
inline const QString playingTitle() { return t(u"正在播放："); }
inline const QString playingTitleHint() { return t(u"（终止：请在列表框中点击鼠标右键）"); }
inline const QString logTitle() { return t(u"运行日志："); }
inline const QString logTitleHint() { return t(u"（更多日志：请在列表框中点击鼠标右键）"); }

// The tooltip of a web entry that has no address to open.
inline const QString webPageNotSet() { return t(u"未设置此网页的地址，无法打开"); }

// Main menu.
inline const QString menuOperations() { return t(u"操作(&O)"); }
inline const QString menuAutostart() { return t(u"开机自动运行…"); }
inline const QString menuBackup() { return t(u"播放计划备份与恢复…"); }
inline const QString menuPreventSleep() { return t(u"防止电脑待机、休眠、睡眠 \t 控制面板→电源选项"); }
inline const QString menuTimedPower() { return t(u"定时开机、关机、重启 \t 请使用系统的电源管理或计划任务"); }
inline const QString menuRunSheet() { return t(u"播放日程…"); }
inline const QString menuToTray() { return t(u"最小化到托盘"); }
inline const QString menuExit() { return t(u"退出"); }
inline const QString menuHelp() { return t(u"帮助(&H)"); }
inline const QString menuFaq() { return t(u"常见问题解答"); }
inline const QString menuMorningNews() { return t(u"如何定时播放早间广播新闻"); }
inline const QString menuMultiSelect() { return t(u"列表框中如何选择多行 \t 按Shift或Ctrl键可点选多行"); }
inline const QString menuMore() { return t(u"更多…"); }
inline const QString menuHomePage() { return t(u"产品主页"); }
inline const QString menuBlog() { return t(u"访问博客"); }
inline const QString menuAbout() { return t(u"关于"); }
inline const QString menuNewBrand() { return t(u"Sonavell 的新品牌"); }

// Now-playing pane.
inline const QString columnPlanName() { return t(u"计划名称"); }
inline const QString columnProgress() { return t(u"播放进度"); }
inline const QString columnContent() { return t(u"播放内容"); }
inline const QString columnOrder() { return t(u"播放顺序"); }
inline const QString initialising() { return t(u"正在初始化…"); }
inline const QString stopPlaying() { return t(u"终止播放"); }
inline const QString randomOrder() { return t(u"随机播放"); }
inline const QString sequentialOrder() { return t(u"顺次循环"); }

// Log pane.
inline const QString columnLogTime() { return t(u"消息生成时间"); }
inline const QString columnLogCategory() { return t(u"消息分类"); }
inline const QString columnLogMessage() { return t(u"消息描述"); }
inline const QString viewLogFile() { return t(u"查看日志文件"); }

// Plan list pages.
inline const QString columnRow() { return t(u"行号"); }
inline const QString columnStatus() { return t(u"状态"); }
inline const QString columnWhen() { return t(u"何时播放"); }
inline const QString columnLimit() { return t(u"播放时长（或次数）"); }
inline const QString columnDateRange() { return t(u"限制日期范围"); }
inline const QString enabled() { return t(u"已启用"); }
inline const QString disabled() { return t(u"已禁用"); }
inline const QString noDateLimit() { return t(u"不限制"); }
inline const QString menuAdd() { return t(u"添加…"); }
inline const QString menuModify() { return t(u"修改…"); }
inline const QString menuDelete() { return t(u"删除"); }
inline const QString menuDisable() { return t(u"禁用"); }
inline const QString menuEnable() { return t(u"启用"); }
inline const QString menuSortByName() { return t(u"按名称排序"); }

// Holiday page.
inline const QString columnHolidayName() { return t(u"节假日名称"); }
inline const QString columnStartDate() { return t(u"开始日期"); }
inline const QString columnEndDate() { return t(u"结束日期"); }
inline const QString menuImportCalendar() { return t(u"从日历文件导入…"); }
inline const QString menuExportCalendar() { return t(u"导出为日历文件…"); }

// Holidays from and to iCalendar files.
inline const QString calendarFileFilter() { return t(u"iCalendar 日历文件 (*.ics *.ical);;所有文件 (*)"); }
inline const QString exportCalendarFileName() { return t(u"节假日.ics"); }
inline const QString importCalendarFile() { return t(u"日历文件：%1"); }
inline const QString alreadyInList() { return t(u"列表中已有"); }
inline const QString importChecked() { return t(u"将添加选中的 %1 个，共 %2 个（列表中已有的 %3 个未选中）"); }
inline const QString exportDone() { return t(u"已导出 %1 个节假日到：\n%2"); }

// Edit dialogs; the messages of a refused entry come with the plan editor's answer.
inline const QString chooseMusicFolder() { return t(u"选择音乐文件夹："); }
inline const QString mp3FileFilter() { return QStringLiteral("MP3 files (*.mp3)"); }
// Titles and OK texts of the modify variants; the add variants carry theirs in their templates.
inline const QString modifyEverydayTitle() { return t(u"修改：每天定时播放"); }
inline const QString modifyEveryweekTitle() { return t(u"修改：每周定时播放"); }
inline const QString modifyEverymonthTitle() { return t(u"修改：每月定时播放"); }
inline const QString modifyHolidayTitle() { return t(u"修改：排除节假日"); }
inline const QString modifyButton() { return t(u"修改"); }

// Preview player.
inline const QString loadFailed() { return t(u"载入失败：\r\n%1"); }
inline const QString playFailed() { return t(u"播放失败：\r\n%1"); }
inline const QString playError() { return t(u"播放异常：\r\n%1"); }
inline const QString repairingMp3() { return t(u"正在修复mp3文件…"); }

// Files written or removed by the dialogs.
inline const QString writeFileFailed() { return t(u"写文件失败：\n%1\n\n%2"); }
inline const QString removeFileFailed() { return t(u"删除文件失败：\n%1\n\n%2"); }
inline const QString folderNotCreated() { return t(u"无法创建文件夹"); }

// Start-at-login dialog.
inline const QString autostartNotSet() { return t(u"当前状态：未设置开机自动运行"); }
inline const QString autostartSet() { return t(u"当前状态：已设置开机自动运行"); }
inline const QString autostartSetElsewhere() { return t(u"当前状态：已设置开机自动运行，但启动的是另一位置的程序"); }
inline const QString autostartEntryFile() { return t(u"启动项文件：%1"); }

// New-version dialog.
inline const QString newVersionCaption() { return t(u"Sonavell 发布新版"); }
inline const QString versionObsolete() { return t(u"此版本已被废弃"); }
inline const QString versionNew() { return t(u"已发布新版本"); }

// The run sheet and the notices.
inline const QString runSheetTitle() { return t(u"播放日程"); }
inline const QString runSheetDays() { return t(u"天数："); }
inline const QString runSheetPast() { return t(u"过去 7 天"); }
inline const QString runSheetUpcoming() { return t(u"今后"); }
inline const QString runSheetExportCsv() { return t(u"导出 CSV…"); }
inline const QString runSheetExportCalendar() { return t(u"导出日历…"); }
inline const QString runSheetPrint() { return t(u"打印…"); }
inline const QString runSheetPdf() { return t(u"导出 PDF…"); }
inline const QString runSheetCsvFilter() { return t(u"CSV 文件 (*.csv)"); }
inline const QString runSheetCalendarFilter() { return t(u"日历文件 (*.ics)"); }
inline const QString runSheetPdfFilter() { return t(u"PDF 文件 (*.pdf)"); }
inline const QString runSheetColumns() { return t(u"时间,类型,名称,内容,限制,状态"); }
inline const QString noticeMark(int count) { return t(u"▲ 提醒 %1 条（双击查看播放日程）").arg(count); }

} // namespace sonavell::texts
