#pragma once
// The texts that the program's code shows, in one table. Dialog templates (resources/ui/*.ui)
// carry their own control texts.

#include <QCoreApplication>
#include <QString>

namespace sonavell::texts {

// A text of the table in the program's language. Its Chinese is the source text of the
// translations (lupdate reads t() as tr(), in the context of this namespace).
inline QString t(const char* text) { return QCoreApplication::translate("sonavell::texts", text); }
// The same for a text with a count: %n in it stands for `count`, in the form of its number.
inline QString t(const char* text, const char* disambiguation, int count)
{
    return QCoreApplication::translate("sonavell::texts", text, disambiguation, count);
}
// A Chinese text as it stands, never translated: what tests compare the shown texts with.
inline QString t(const char16_t* text) { return QString::fromUtf16(text); }

// A menu or button text as a screen reader's name: without its mnemonic ("删除(&D)" is
// "删除", "&Delete" is "Delete").
inline QString withoutMnemonic(QString text)
{
    static const QLatin1String open("(&");
    if (const qsizetype at = text.indexOf(open); at >= 0 && at + 3 < text.size() && text[at + 3] == u')')
        text.remove(at, 4);
    return text.remove(u'&');
}

// The application title: window caption, caption of every message box, tray tooltip.
inline const QString appTitle() { return t("Sonavell 2.1.6 （定时播放音乐）"); }
inline const QString productVersion() { return t("Sonavell 2.1.6"); }
// Added to the window's caption while the service plays the schedule.
inline const QString serviceIsPlaying() { return t(" — 由后台服务播放"); }
inline const QString description() { return t("简介：定时播放音乐"); }

inline const QString confirmExit() { return t("确定退出吗？"); }
inline const QString confirmDelete() { return t("确定删除吗？"); }
inline const QString mediaFrameworkBroken() { return t("系统环境有问题，请修复或重装 GStreamer"); }
inline const QString componentsMissing() { return t("文件有缺失，请重新安装 Sonavell"); }
// --import-holidays without its module; %1 says why.
inline const QString holidayImportUnavailable() { return t("sonavell：无法导入节假日：%1"); }
inline const QString companionFilesMissing() { return t("文件有缺失，请重装本软件"); }

// Tabs, in order; the first four carry a blank at each end.
inline const QString tabOnce() { return t(" 一次性定时播放 "); }
inline const QString tabEveryday() { return t(" 每天定时播放 "); }
inline const QString tabEveryweek() { return t(" 每周定时播放 "); }
inline const QString tabEverymonth() { return t(" 每月定时播放 "); }
inline const QString tabHoliday() { return t("排除节假日"); }

// Title strips: the title words bright red, the hint in parentheses dark red.
inline const QString planTitle() { return t("播放计划："); }
inline const QString planTitleHint() { return t("（编辑：请在列表框中点击鼠标右键）"); }
inline const QString playingTitle() { return t("正在播放："); }
inline const QString playingTitleHint() { return t("（终止：请在列表框中点击鼠标右键）"); }
inline const QString logTitle() { return t("运行日志："); }
inline const QString logTitleHint() { return t("（更多日志：请在列表框中点击鼠标右键）"); }

// Names for assistive technology of the panes' lists, which show no title of their own; a
// plan list is named by its tab.
inline const QString plansName() { return t("播放计划"); }
inline const QString playingName() { return t("正在播放"); }
inline const QString logName() { return t("运行日志"); }

// The tooltip of a web entry that has no address to open.
inline const QString webPageNotSet() { return t("未设置此网页的地址，无法打开"); }

// Main menu.
inline const QString menuOperations() { return t("操作(&O)"); }
inline const QString menuAutostart() { return t("开机自动运行(&L)…"); }
inline const QString menuBackup() { return t("播放计划备份与恢复(&B)…"); }
inline const QString menuPreventSleep() { return t("防止电脑待机、休眠、睡眠(&P) \t 系统设置→电源"); }
inline const QString menuTimedPower() { return t("定时开机、关机、重启(&W) \t 请使用系统的电源管理或计划任务"); }
inline const QString menuRunSheet() { return t("播放日程(&S)…"); }
inline const QString menuToTray() { return t("最小化到托盘(&T)"); }
// Why the to-tray command is off: the desktop (GNOME, for one) shows no notification area.
inline const QString trayUnavailable() { return t("桌面没有通知区域（托盘），窗口只能最小化到任务栏"); }
inline const QString menuExit() { return t("退出(&Q)"); }
inline const QString menuHelp() { return t("帮助(&H)"); }
inline const QString menuFaq() { return t("常见问题解答(&F)"); }
inline const QString menuMorningNews() { return t("如何定时播放早间广播新闻(&N)"); }
inline const QString menuMultiSelect() { return t("列表框中如何选择多行(&M) \t 按Shift或Ctrl键可点选多行"); }
inline const QString menuMore() { return t("更多(&E)…"); }
inline const QString menuHomePage() { return t("产品主页(&H)"); }
inline const QString menuBlog() { return t("访问博客(&B)"); }
inline const QString menuAbout() { return t("关于(&A)"); }
inline const QString menuNewBrand() { return t("Sonavell 的新品牌(&N)"); }
// "产品主页" with its address.
inline const QString menuHomePageAt() { return t("%1（%2）"); }
// The help window (F1) and the plan backup of "播放计划备份与恢复".
inline const QString menuHelpContents() { return t("帮助内容(&C)"); }
inline const QString helpTitle() { return t("Sonavell 帮助"); }
inline const QString licenceTextName() { return t("许可证全文"); }
inline const QString backupExportTitle() { return t("导出播放计划备份"); }
inline const QString backupFileFilter() { return t("播放计划备份 (*.zip);;所有文件 (*)"); }
inline const QString backupSuggestedName() { return t("Sonavell播放计划-%1.zip"); }
inline const QString backupExported() { return t("已将全部播放计划导出到：\n%1"); }
inline const QString backupWriteFailed() { return t("写文件失败：\n%1\n\n%2"); }
inline const QString backupNoScratchFolder() { return t("无法创建临时文件夹，没有导出或恢复任何计划。"); }
inline const QString backupUnreadable() { return t("无法读取备份文件：\n%1\n\n%2"); }
inline const QString backupNotAnArchive() { return t("这不是播放计划备份文件，或者文件不完整：\n%1\n\n没有恢复任何计划。"); }
inline const QString backupCompressed() { return t("备份文件中的文件被其他工具压缩或加密过，无法读取：\n%1\n\n请使用本程序“导出备份”得到的文件。没有恢复任何计划。"); }
inline const QString backupDamagedFile() { return t("备份文件已损坏（校验不符）：\n%1\n\n没有恢复任何计划。"); }
inline const QString backupNoPlanFiles() { return t("备份文件中没有播放计划文件，或者同一个文件出现了多次：\n%1\n\n没有恢复任何计划。"); }
inline const QString backupDamagedPair() { return t("备份文件中的 %1 与 %2（%3）不匹配，这部分计划已损坏。\n\n没有恢复任何计划。"); }
inline const QString restorePreviewTitle() { return t("从备份恢复"); }
inline const QString restorePreviewText() { return t("备份文件 %1 中有以下播放计划："); }
inline const QString restoreContentsName() { return t("备份中的播放计划"); }
inline const QString restoreKindCount() { return t("%1：%2 条"); }
inline const QString restoreReplacesNote() { return t("恢复将用它们替换当前的全部播放计划和节假日（已过时的一次性计划不恢复）。"); }
inline const QString restoreButton() { return t("恢复(&R)"); }
inline const QString cancelButton() { return t("取消(&C)"); }
inline const QString backupRestored() { return t("已从备份恢复全部播放计划。"); }
inline const QString fileDialogOpenBackupTitle() { return t("选择播放计划备份文件"); }
// Screen readers' names of the plan dialogs' fields and of their "…" buttons.
inline const QString chooseFileName() { return t("选择 MP3 文件"); }
inline const QString chooseFolderName() { return t("选择文件夹"); }
inline const QString chooseDateRangeName() { return t("选择日期范围"); }
inline const QString chooseFireAtName() { return t("选择日期和时间"); }
inline const QString fileEditName() { return t("单文件路径"); }
inline const QString folderEditName() { return t("文件夹路径"); }
inline const QString secondsEditName() { return t("限制时长（秒）"); }
inline const QString countEditName() { return t("限制次数（次）"); }

// Now-playing pane.
inline const QString columnPlanName() { return t("计划名称"); }
inline const QString columnProgress() { return t("播放进度"); }
inline const QString columnContent() { return t("播放内容"); }
inline const QString columnOrder() { return t("播放顺序"); }
inline const QString initialising() { return t("正在初始化…"); }
inline const QString stopPlaying() { return t("终止播放(&S)"); }
inline const QString randomOrder() { return t("随机播放"); }
inline const QString sequentialOrder() { return t("顺次循环"); }

// Log pane.
inline const QString columnLogTime() { return t("消息生成时间"); }
inline const QString columnLogCategory() { return t("消息分类"); }
inline const QString columnLogMessage() { return t("消息描述"); }
inline const QString viewLogFile() { return t("查看日志文件(&V)"); }

// Plan list pages.
inline const QString columnRow() { return t("行号"); }
inline const QString columnStatus() { return t("状态"); }
inline const QString columnWhen() { return t("何时播放"); }
inline const QString columnLimit() { return t("播放时长（或次数）"); }
inline const QString columnDateRange() { return t("限制日期范围"); }
inline const QString enabled() { return t("已启用"); }
inline const QString disabled() { return t("已禁用"); }
inline const QString noDateLimit() { return t("不限制"); }
// When a plan plays and how long, numbers not zero-filled; %3 of the weekly text is the days.
inline const QString whenEveryday() { return t("每天的%1点%2分"); }
inline const QString whenEveryweek() { return t("%1点%2分（周%3）"); }
inline const QString whenEverymonth() { return t("每月%1号的%2点%3分"); }
inline const QString limitTimes(int count) { return t("%n 次", nullptr, count); }
inline const QString limitSeconds() { return t("%1 秒"); }
inline const QString menuAdd() { return t("添加(&A)…"); }
inline const QString menuModify() { return t("修改(&M)…"); }
inline const QString menuDelete() { return t("删除(&D)"); }
inline const QString menuDisable() { return t("禁用(&B)"); }
inline const QString menuEnable() { return t("启用(&E)"); }
inline const QString menuSortByName() { return t("按名称排序(&S)"); }

// Holiday page.
inline const QString columnHolidayName() { return t("节假日名称"); }
inline const QString columnStartDate() { return t("开始日期"); }
inline const QString columnEndDate() { return t("结束日期"); }
inline const QString menuImportCalendar() { return t("从日历文件导入(&I)…"); }
inline const QString menuExportCalendar() { return t("导出为日历文件(&X)…"); }

// Holidays from and to iCalendar files.
inline const QString calendarFileFilter() { return t("iCalendar 日历文件 (*.ics *.ical);;所有文件 (*)"); }
inline const QString exportCalendarFileName() { return t("节假日.ics"); }
inline const QString importCalendarFile() { return t("日历文件：%1"); }
inline const QString alreadyInList() { return t("列表中已有"); }
inline const QString importChecked() { return t("将添加选中的 %1 个，共 %2 个（列表中已有的 %3 个未选中）"); }
inline const QString exportDone() { return t("已导出 %1 个节假日到：\n%2"); }
inline const QString exportDoneWithMakeupWorkdays() { return t("已导出 %1 个节假日和 %2 个调休上班日到：\n%3"); }
inline const QString alreadyInSchoolCalendar() { return t("校历中已有"); }
inline const QString importMakeupChecked() { return t("调休上班日：将添加选中的 %1 个，共 %2 个（校历中已有的 %3 个未选中）"); }
// The weekday whose plans ring on a make-up workday; 0 = Sunday ... 6.
inline const QString makeupRingsAs(unsigned weekday)
{
    const QString names[7] = {t("周日"), t("周一"), t("周二"), t("周三"), t("周四"), t("周五"), t("周六")};
    return t("调休上班（按%1）").arg(names[weekday % 7]);
}
inline const QString schoolCalendarUnreadable() { return t("无法读取校历文件，没有做任何更改：\n%1\n\n%2"); }
inline const QString schoolCalendarLineUnreadable() { return t("校历文件第 %2 行无法识别，没有做任何更改：\n%1"); }

// Edit dialogs; the messages of a refused entry come with the plan editor's answer.
inline const QString chooseMusicFolder() { return t("选择音乐文件夹："); }
inline const QString mp3FileFilter() { return t("MP3 文件 (*.mp3)"); }
// Titles and OK texts of the modify variants; the add variants carry theirs in their templates.
inline const QString modifyEverydayTitle() { return t("修改：每天定时播放"); }
inline const QString modifyEveryweekTitle() { return t("修改：每周定时播放"); }
inline const QString modifyEverymonthTitle() { return t("修改：每月定时播放"); }
inline const QString modifyHolidayTitle() { return t("修改：排除节假日"); }
inline const QString modifyButton() { return t("修改(&M)"); }

// Preview player.
inline const QString loadFailed() { return t("载入失败：\r\n%1"); }
inline const QString playFailed() { return t("播放失败：\r\n%1"); }
inline const QString playError() { return t("播放异常：\r\n%1"); }
inline const QString repairingMp3() { return t("正在修复mp3文件…"); }

// Files written or removed by the dialogs.
inline const QString writeFileFailed() { return t("写文件失败：\n%1\n\n%2"); }
inline const QString removeFileFailed() { return t("删除文件失败：\n%1\n\n%2"); }
inline const QString folderNotCreated() { return t("无法创建文件夹"); }
inline const QString readFileFailed() { return t("读文件失败：\n%1\n\n%2"); }
// An edit of a list whose files another computer or program changed meanwhile.
inline const QString planListChangedElsewhere()
{
    return t("这些计划刚在另一台电脑上或被另一个程序修改过，列表已按计划文件更新。您的修改没有保存，请在更新后的列表上再做一次。");
}
inline const QString planFilesBeingChanged()
{
    return t("这些计划的文件正在被另一台电脑或另一个程序改写。您的修改没有保存，请稍后再做一次。");
}

// The core's messages, as the dialogs and panes show them (ui/CoreTexts.h maps them here).
inline const QString nameEmpty() { return t("名称不能为空"); }
inline const QString noWeekday() { return t("未选中周几定时播放"); }
inline const QString contentMissing() { return t("指定的播放内容不存在"); }
inline const QString endBeforeStart() { return t("“结束日期”需大于等于“开始日期”"); }
// After a plan is saved with numbers brought into range: a heading, then a line per number
// (%1 the number's name, %2 what was typed, %3 what was saved).
inline const QString numbersCorrected() { return t("计划已保存。下列数字超出范围或不是整数，已按规则改正："); }
inline const QString numberCorrectedLine() { return t("%1：“%2”改为 %3"); }
inline const QString numberDayOfMonth() { return t("几号"); }
inline const QString numberHour() { return t("小时"); }
inline const QString numberMinute() { return t("分钟"); }
inline const QString numberSeconds() { return t("播放时长（秒）"); }
inline const QString numberPlays() { return t("播放次数"); }
inline const QString playingTime() { return t("正在播放第 %1/%2 次"); }
inline const QString playedSeconds() { return t("已播放 %1/%2 秒"); }
inline const QString audioDone() { return t("操作成功完成。"); }
inline const QString audioNoHardware() { return t("找不到音频输出设备，或设备无法打开。"); }
inline const QString audioNotFound() { return t("缺少播放所需的媒体组件，或组件无法连接。"); }
inline const QString audioFileNotFound() { return t("找不到文件，或文件无法读取。"); }
inline const QString audioNotDecodable() { return t("文件不是可以解码的 MP3 音频。"); }
inline const QString audioStateChange() { return t("媒体管道无法启动。"); }
inline const QString audioTimeout() { return t("媒体管道在规定时间内没有就绪。"); }
inline const QString audioStreamError() { return t("播放过程中发生错误。"); }
inline const QString audioNotBuilt() { return t("播放链尚未建立。"); }
inline const QString audioOutputStalled() { return t("音频输出停止接收声音，没有完整播出。"); }
inline const QString audioUnknown() { return t("未知错误。"); }
// Play log entries in the log pane: the categories, then the messages (%1 the plan's name,
// %2 its content, %3 the limit or the error).
inline const QString logCompleted() { return t("成功完成"); }
inline const QString logContentNotFound() { return t("找不到播放内容"); }
inline const QString logUserStopped() { return t("用户终止播放"); }
inline const QString logPlayFailed() { return t("播放失败"); }
inline const QString logPlayError() { return t("播放异常"); }
inline const QString logShutdownStopped() { return t("关机终止播放"); }
inline const QString logCompletedMessage() { return t("名称：%1 ◆ 成功完成 ◆ %2 ◆ %3"); }
inline const QString logContentNotFoundMessage() { return t("名称：%1 ◆ 找不到播放内容：%2"); }
inline const QString logUserStoppedMessage() { return t("名称：%1 ◆ 用户终止播放 ◆ %2"); }
inline const QString logPlayFailedMessage() { return t("名称：%1 ◆ 播放失败 ◆ %2 ◆ %3"); }
inline const QString logPlayErrorMessage() { return t("名称：%1 ◆ 播放异常 ◆ %2 ◆ %3"); }
inline const QString logShutdownStoppedMessage() { return t("名称：%1 ◆ 关机终止播放 ◆ %2"); }

// Start-at-login dialog.
inline const QString autostartNotSet() { return t("当前状态：未设置开机自动运行"); }
inline const QString autostartSet() { return t("当前状态：已设置开机自动运行"); }
inline const QString autostartSetElsewhere() { return t("当前状态：已设置开机自动运行，但启动的是另一位置的程序"); }
inline const QString autostartEntryFile() { return t("启动项文件：%1"); }

// New-version dialog.
inline const QString newVersionCaption() { return t("Sonavell 发布新版"); }
inline const QString versionObsolete() { return t("此版本已被废弃"); }
inline const QString versionNew() { return t("已发布新版本"); }

// The run sheet and the notices.
inline const QString runSheetTitle() { return t("播放日程"); }
inline const QString runSheetDays() { return t("天数："); }
inline const QString runSheetPast() { return t("过去 7 天"); }
inline const QString runSheetUpcoming() { return t("今后"); }
inline const QString runSheetExportCsv() { return t("导出 CSV…"); }
inline const QString runSheetExportCalendar() { return t("导出日历…"); }
inline const QString runSheetPrint() { return t("打印…"); }
inline const QString runSheetPdf() { return t("导出 PDF…"); }
inline const QString runSheetCsvFilter() { return t("CSV 文件 (*.csv)"); }
inline const QString runSheetCalendarFilter() { return t("日历文件 (*.ics)"); }
inline const QString runSheetPdfFilter() { return t("PDF 文件 (*.pdf)"); }
inline const QString runSheetColumns() { return t("时间,类型,名称,内容,限制,状态"); }
// The run sheet's kinds and states, as its window shows them.
inline const QString kindOnce() { return t("一次"); }
inline const QString kindEveryday() { return t("每天"); }
inline const QString kindEveryweek() { return t("每周"); }
inline const QString kindEverymonth() { return t("每月"); }
inline const QString willPlay() { return t("将播放"); }
inline const QString onHoliday() { return t("节假日：%1"); }
inline const QString preflightWarning() { return t("预检警告：%1"); }
inline const QString noticeMark(int count) { return t("▲ 提醒 %n 条（双击查看播放日程）", nullptr, count); }
// Between the reasons of one pre-flight warning.
inline const QString reasonSeparator() { return t("、"); }
// Notices as the window and its desktop notifications show them: the categories, the
// messages (%1 the plan's name, %2 the occurrence, %3 its content, %4 the reason), the
// clock's sentences and the reasons ("找不到播放内容" is the play log's category too).
inline const QString noticePreflightWarning() { return t("预检警告"); }
inline const QString noticePreflightCleared() { return t("预检恢复"); }
inline const QString noticeMissedPlay() { return t("错过播放"); }
inline const QString noticeClockUnsynced() { return t("时钟未同步"); }
inline const QString noticeClockSynced() { return t("时钟已同步"); }
inline const QString noticeMessage() { return t("名称：%1 ◆ %2 ◆ %3 ◆ %4"); }
inline const QString noticeClearedMessage() { return t("名称：%1 ◆ %2 ◆ %3"); }
inline const QString noticeClockUnsyncedMessage() { return t("系统时钟未与时间服务器同步"); }
inline const QString noticeClockSyncedMessage() { return t("系统时钟已与时间服务器同步"); }
inline const QString reasonNotDecodable() { return t("文件无法解码"); }
inline const QString reasonNoOutputDevice() { return t("没有可用的音频输出设备"); }
// %1 the output's device as configured.
inline const QString reasonOutputMissing() { return t("找不到音频输出设备：%1"); }
inline const QString reasonSpeechFailed() { return t("语音无法合成，将播放计划的文件：%1"); }
inline const QString reasonMuted() { return t("已静音"); }
inline const QString reasonVolumeZero() { return t("音量为零"); }
inline const QString reasonNotRunning() { return t("程序未运行"); }
inline const QString reasonClockJumped() { return t("时钟跳过了播放时刻"); }
// A record that could not be written: %1 the file, %2 the reason.
inline const QString noticeRecordWriteFailed() { return t("日志写入失败"); }
inline const QString noticeRecordWriteFailedMessage() { return t("文件：%1 ◆ %2"); }
inline const QString reasonDiskFull() { return t("磁盘空间不足"); }
inline const QString reasonQuotaFull() { return t("磁盘配额已用完"); }
inline const QString reasonNotWritable() { return t("没有写入权限"); }
// A desktop notification's title: %1 the category.
inline const QString alertTitle() { return t("Sonavell：%1"); }
// The title of the one notification of a burst of alerts.
inline const QString alertGroupTitle(int count) { return t("Sonavell：%n 条提醒", nullptr, count); }

} // namespace sonavell::texts
