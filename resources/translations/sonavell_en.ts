<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>AboutDialog</name>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Sonavell 2.1.6</source>
        <translation>Sonavell 2.1.6</translation>
    </message>
    <message>
        <source>简介：定时播放音乐</source>
        <translation>Plays music at scheduled times</translation>
    </message>
    <message>
        <source>确定(&amp;O)</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>版权所有 © 2026 Sonavell 开发者</source>
        <translation>Copyright © 2026 Sonavell developers</translation>
    </message>
    <message>
        <source>本程序是自由软件，依照 GNU 通用公共许可证第 3 版或（由您选择）任何更新的版本发布，不提供任何担保。</source>
        <translation>Sonavell is free software, released under the GNU General Public License, version 3 or (at your option) any later version. It comes with no warranty.</translation>
    </message>
</context>
<context>
    <name>AutostartDialog</name>
    <message>
        <source>开机自动运行</source>
        <translation>Start at login</translation>
    </message>
    <message>
        <source>登录桌面时自动启动 Sonavell，并最小化到托盘。</source>
        <translation>Start Sonavell when you log in to the desktop, minimised to the tray.</translation>
    </message>
    <message>
        <source>设置开机自动运行(&amp;S)</source>
        <translation>&amp;Start at login</translation>
    </message>
    <message>
        <source>取消开机自动运行(&amp;D)</source>
        <translation>&amp;Do not start at login</translation>
    </message>
    <message>
        <source>关闭(&amp;C)</source>
        <translation>&amp;Close</translation>
    </message>
</context>
<context>
    <name>BackupNoteDialog</name>
    <message>
        <source>播放计划备份与恢复</source>
        <translation>Back up and restore plans</translation>
    </message>
    <message>
        <source>播放计划保存在如下文件中：</source>
        <translation>The plans are kept in these files:</translation>
    </message>
    <message>
        <source>备份：复制这些文件一份到别处</source>
        <translation>Back up: copy these files elsewhere</translation>
    </message>
    <message>
        <source>恢复：将备份的文件覆盖回即可</source>
        <translation>Restore: copy the backed-up files back over them</translation>
    </message>
    <message>
        <source>播放计划（文件）存储位置：</source>
        <translation>Folder of the plan files:</translation>
    </message>
    <message>
        <source>浏览(&amp;B)</source>
        <translation>&amp;Browse</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>播放计划（文件）存储位置</source>
        <translation>Folder of the plan files</translation>
    </message>
    <message>
        <source>手动覆盖文件前请先退出 Sonavell，否则它会在下次保存时写回原来的计划。</source>
        <translation>Quit Sonavell before you copy files back by hand: otherwise it writes its old plans back at its next save.</translation>
    </message>
    <message>
        <source>也可以把全部计划导出为一个备份文件（ZIP），以后从中恢复，不必退出。</source>
        <translation>Or export all plans as one backup file (ZIP) and restore from it later, without quitting.</translation>
    </message>
    <message>
        <source>导出备份(&amp;E)…</source>
        <translation>&amp;Export backup…</translation>
    </message>
    <message>
        <source>从备份恢复(&amp;R)…</source>
        <translation>&amp;Restore from backup…</translation>
    </message>
</context>
<context>
    <name>DateRangeDialog</name>
    <message>
        <source>限制日期范围</source>
        <translation>Date range</translation>
    </message>
    <message>
        <source>从：</source>
        <translation>From:</translation>
    </message>
    <message>
        <source>到：</source>
        <translation>To:</translation>
    </message>
    <message>
        <source>确定(&amp;O)</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>从</source>
        <translation>From</translation>
    </message>
    <message>
        <source>到</source>
        <translation>To</translation>
    </message>
</context>
<context>
    <name>DateTimeDialog</name>
    <message>
        <source>设定日期时间</source>
        <translation>Set date and time</translation>
    </message>
    <message>
        <source>确定(&amp;O)</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
</context>
<context>
    <name>EverydayPlanDialog</name>
    <message>
        <source>添加：每天定时播放</source>
        <translation>Add: daily plan</translation>
    </message>
    <message>
        <source>类型:</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>每天定时播放</source>
        <translation>Daily</translation>
    </message>
    <message>
        <source>名称(&amp;N):</source>
        <translation>&amp;Name:</translation>
    </message>
    <message>
        <source>时间:</source>
        <translation>Time:</translation>
    </message>
    <message>
        <source>每天的</source>
        <translation>Every day at</translation>
    </message>
    <message>
        <source>点</source>
        <translation>h</translation>
    </message>
    <message>
        <source>分</source>
        <translation>min</translation>
    </message>
    <message>
        <source>限制日期范围(&amp;R):</source>
        <translation>Date &amp;range:</translation>
    </message>
    <message>
        <source>…</source>
        <translation>…</translation>
    </message>
    <message>
        <source>播放内容（支持文件、文件夹拖放）</source>
        <translation>Content (drop a file or folder here)</translation>
    </message>
    <message>
        <source>单文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>文件夹(&amp;L)</source>
        <translation>Fo&amp;lder</translation>
    </message>
    <message>
        <source>播放时长（或次数）</source>
        <translation>Duration (or times)</translation>
    </message>
    <message>
        <source>限制时长(&amp;S)</source>
        <translation>&amp;Seconds</translation>
    </message>
    <message>
        <source>秒</source>
        <translation>s</translation>
    </message>
    <message>
        <source>限制次数(&amp;T)</source>
        <translation>&amp;Times</translation>
    </message>
    <message>
        <source>次</source>
        <translation>times</translation>
    </message>
    <message>
        <source>播放顺序</source>
        <translation>Order</translation>
    </message>
    <message>
        <source>按文件名顺次循环(&amp;Y)</source>
        <translation>B&amp;y file name, in a loop</translation>
    </message>
    <message>
        <source>随机播放(&amp;D)</source>
        <translation>Ran&amp;dom</translation>
    </message>
    <message>
        <source>（开机自动运行：通过点击操作菜单）</source>
        <translation>(Start at login: in the Operations menu)</translation>
    </message>
    <message>
        <source>添加(&amp;A)</source>
        <translation>&amp;Add</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>小时</source>
        <translation>Hour</translation>
    </message>
    <message>
        <source>分钟</source>
        <translation>Minute</translation>
    </message>
    <message>
        <source>限制日期范围</source>
        <translation>Date range</translation>
    </message>
</context>
<context>
    <name>EverymonthPlanDialog</name>
    <message>
        <source>添加：每月定时播放</source>
        <translation>Add: monthly plan</translation>
    </message>
    <message>
        <source>类型:</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>每月定时播放</source>
        <translation>Monthly</translation>
    </message>
    <message>
        <source>名称(&amp;N):</source>
        <translation>&amp;Name:</translation>
    </message>
    <message>
        <source>时间:</source>
        <translation>Time:</translation>
    </message>
    <message>
        <source>每月</source>
        <translation>Every month on day</translation>
    </message>
    <message>
        <source>号的</source>
        <translation>at</translation>
    </message>
    <message>
        <source>点</source>
        <translation>h</translation>
    </message>
    <message>
        <source>分</source>
        <translation>min</translation>
    </message>
    <message>
        <source>限制日期范围(&amp;R):</source>
        <translation>Date &amp;range:</translation>
    </message>
    <message>
        <source>…</source>
        <translation>…</translation>
    </message>
    <message>
        <source>播放内容（支持文件、文件夹拖放）</source>
        <translation>Content (drop a file or folder here)</translation>
    </message>
    <message>
        <source>单文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>文件夹(&amp;L)</source>
        <translation>Fo&amp;lder</translation>
    </message>
    <message>
        <source>播放时长（或次数）</source>
        <translation>Duration (or times)</translation>
    </message>
    <message>
        <source>限制时长(&amp;S)</source>
        <translation>&amp;Seconds</translation>
    </message>
    <message>
        <source>秒</source>
        <translation>s</translation>
    </message>
    <message>
        <source>限制次数(&amp;T)</source>
        <translation>&amp;Times</translation>
    </message>
    <message>
        <source>次</source>
        <translation>times</translation>
    </message>
    <message>
        <source>播放顺序</source>
        <translation>Order</translation>
    </message>
    <message>
        <source>按文件名顺次循环(&amp;Y)</source>
        <translation>B&amp;y file name, in a loop</translation>
    </message>
    <message>
        <source>随机播放(&amp;D)</source>
        <translation>Ran&amp;dom</translation>
    </message>
    <message>
        <source>（开机自动运行：通过点击操作菜单）</source>
        <translation>(Start at login: in the Operations menu)</translation>
    </message>
    <message>
        <source>添加(&amp;A)</source>
        <translation>&amp;Add</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>几号</source>
        <translation>Day of the month</translation>
    </message>
    <message>
        <source>小时</source>
        <translation>Hour</translation>
    </message>
    <message>
        <source>分钟</source>
        <translation>Minute</translation>
    </message>
    <message>
        <source>限制日期范围</source>
        <translation>Date range</translation>
    </message>
</context>
<context>
    <name>EveryweekPlanDialog</name>
    <message>
        <source>添加：每周定时播放</source>
        <translation>Add: weekly plan</translation>
    </message>
    <message>
        <source>类型:</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>每周定时播放</source>
        <translation>Weekly</translation>
    </message>
    <message>
        <source>名称(&amp;N):</source>
        <translation>&amp;Name:</translation>
    </message>
    <message>
        <source>时间:</source>
        <translation>Time:</translation>
    </message>
    <message>
        <source>每周</source>
        <translation>Every</translation>
    </message>
    <message>
        <source>一</source>
        <translation>Mon</translation>
    </message>
    <message>
        <source>二</source>
        <translation>Tue</translation>
    </message>
    <message>
        <source>三</source>
        <translation>Wed</translation>
    </message>
    <message>
        <source>四</source>
        <translation>Thu</translation>
    </message>
    <message>
        <source>五</source>
        <translation>Fri</translation>
    </message>
    <message>
        <source>六</source>
        <translation>Sat</translation>
    </message>
    <message>
        <source>日</source>
        <translation>Sun</translation>
    </message>
    <message>
        <source>的</source>
        <translation>at</translation>
    </message>
    <message>
        <source>点</source>
        <translation>h</translation>
    </message>
    <message>
        <source>分</source>
        <translation>min</translation>
    </message>
    <message>
        <source>限制日期范围(&amp;R):</source>
        <translation>Date &amp;range:</translation>
    </message>
    <message>
        <source>…</source>
        <translation>…</translation>
    </message>
    <message>
        <source>播放内容（支持文件、文件夹拖放）</source>
        <translation>Content (drop a file or folder here)</translation>
    </message>
    <message>
        <source>单文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>文件夹(&amp;L)</source>
        <translation>Fo&amp;lder</translation>
    </message>
    <message>
        <source>播放时长（或次数）</source>
        <translation>Duration (or times)</translation>
    </message>
    <message>
        <source>限制时长(&amp;S)</source>
        <translation>&amp;Seconds</translation>
    </message>
    <message>
        <source>秒</source>
        <translation>s</translation>
    </message>
    <message>
        <source>限制次数(&amp;T)</source>
        <translation>&amp;Times</translation>
    </message>
    <message>
        <source>次</source>
        <translation>times</translation>
    </message>
    <message>
        <source>播放顺序</source>
        <translation>Order</translation>
    </message>
    <message>
        <source>按文件名顺次循环(&amp;Y)</source>
        <translation>B&amp;y file name, in a loop</translation>
    </message>
    <message>
        <source>随机播放(&amp;D)</source>
        <translation>Ran&amp;dom</translation>
    </message>
    <message>
        <source>（开机自动运行：通过点击操作菜单）</source>
        <translation>(Start at login: in the Operations menu)</translation>
    </message>
    <message>
        <source>添加(&amp;A)</source>
        <translation>&amp;Add</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>小时</source>
        <translation>Hour</translation>
    </message>
    <message>
        <source>分钟</source>
        <translation>Minute</translation>
    </message>
    <message>
        <source>限制日期范围</source>
        <translation>Date range</translation>
    </message>
</context>
<context>
    <name>HolidayEditDialog</name>
    <message>
        <source>添加：排除节假日</source>
        <translation>Add: holiday</translation>
    </message>
    <message>
        <source>节假日名称(&amp;N):</source>
        <translation>&amp;Holiday:</translation>
    </message>
    <message>
        <source>开始日期:</source>
        <translation>First day:</translation>
    </message>
    <message>
        <source>结束日期:</source>
        <translation>Last day:</translation>
    </message>
    <message>
        <source>提示：“一次性定时播放”不受此影响</source>
        <translation>Note: one-time plans still play on holidays</translation>
    </message>
    <message>
        <source>添加(&amp;A)</source>
        <translation>&amp;Add</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>节假日名称</source>
        <translation>Holiday</translation>
    </message>
    <message>
        <source>开始日期</source>
        <translation>First day</translation>
    </message>
    <message>
        <source>结束日期</source>
        <translation>Last day</translation>
    </message>
</context>
<context>
    <name>HolidayImportDialog</name>
    <message>
        <source>从日历文件导入节假日</source>
        <translation>Import holidays from a calendar file</translation>
    </message>
    <message>
        <source>重复事件展开范围:</source>
        <translation>Repeating events from:</translation>
    </message>
    <message>
        <source>至</source>
        <translation>to</translation>
    </message>
    <message>
        <source>节假日名称</source>
        <translation>Holiday</translation>
    </message>
    <message>
        <source>开始日期</source>
        <translation>First day</translation>
    </message>
    <message>
        <source>结束日期</source>
        <translation>Last day</translation>
    </message>
    <message>
        <source>说明</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>提示：“一次性定时播放”不受此影响</source>
        <translation>Note: one-time plans still play on holidays</translation>
    </message>
    <message>
        <source>添加(&amp;A)</source>
        <translation>&amp;Add</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>展开范围起点</source>
        <translation>Repeating events from</translation>
    </message>
    <message>
        <source>展开范围终点</source>
        <translation>Repeating events to</translation>
    </message>
    <message>
        <source>日历中的节假日</source>
        <translation>Holidays in the calendar</translation>
    </message>
    <message>
        <source>调休上班日（这些日子照常响铃）:</source>
        <translation>Make-up workdays (the bells ring on these days):</translation>
    </message>
    <message>
        <source>日历中的调休上班日</source>
        <translation>Make-up workdays in the calendar</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>响铃</source>
        <translation>Rings as</translation>
    </message>
</context>
<context>
    <name>NewVersionDialog</name>
    <message>
        <source>Sonavell 发布新版</source>
        <translation>A new version of Sonavell</translation>
    </message>
    <message>
        <source>下载最新版(&amp;D)</source>
        <translation>&amp;Download</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>新版本说明</source>
        <translation>About the new version</translation>
    </message>
</context>
<context>
    <name>OncePlanDialog</name>
    <message>
        <source>添加：一次性定时播放</source>
        <translation>Add: one-time plan</translation>
    </message>
    <message>
        <source>类型:</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>一次性定时播放</source>
        <translation>One-time</translation>
    </message>
    <message>
        <source>名称(&amp;N):</source>
        <translation>&amp;Name:</translation>
    </message>
    <message>
        <source>时间:</source>
        <translation>Time:</translation>
    </message>
    <message>
        <source>…</source>
        <translation>…</translation>
    </message>
    <message>
        <source>(年-月-日 时:分)</source>
        <translation>(year-month-day h:min)</translation>
    </message>
    <message>
        <source>播放内容（支持文件、文件夹拖放）</source>
        <translation>Content (drop a file or folder here)</translation>
    </message>
    <message>
        <source>单文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>文件夹(&amp;L)</source>
        <translation>Fo&amp;lder</translation>
    </message>
    <message>
        <source>播放时长（或次数）</source>
        <translation>Duration (or times)</translation>
    </message>
    <message>
        <source>限制时长(&amp;S)</source>
        <translation>&amp;Seconds</translation>
    </message>
    <message>
        <source>秒</source>
        <translation>s</translation>
    </message>
    <message>
        <source>限制次数(&amp;T)</source>
        <translation>&amp;Times</translation>
    </message>
    <message>
        <source>次</source>
        <translation>times</translation>
    </message>
    <message>
        <source>播放顺序</source>
        <translation>Order</translation>
    </message>
    <message>
        <source>按文件名顺次循环(&amp;Y)</source>
        <translation>B&amp;y file name, in a loop</translation>
    </message>
    <message>
        <source>随机播放(&amp;D)</source>
        <translation>Ran&amp;dom</translation>
    </message>
    <message>
        <source>（开机自动运行：通过点击操作菜单）</source>
        <translation>(Start at login: in the Operations menu)</translation>
    </message>
    <message>
        <source>添加(&amp;A)</source>
        <translation>&amp;Add</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
</context>
<context>
    <name>RepairDialog</name>
    <message>
        <source>正在修复mp3文件…</source>
        <translation>Repairing the MP3 file…</translation>
    </message>
</context>
<context>
    <name>SidePanel</name>
    <message>
        <source>音量控制</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>静音(&amp;M)</source>
        <translation>&amp;Mute</translation>
    </message>
    <message>
        <source>mp3试听：（支持文件拖放）</source>
        <translation>MP3 preview (drop a file here):</translation>
    </message>
    <message>
        <source>打开(&amp;P)</source>
        <translation>O&amp;pen</translation>
    </message>
    <message>
        <source>关闭(&amp;C)</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>快退(&amp;B)</source>
        <translation>&amp;Back</translation>
    </message>
    <message>
        <source>快进(&amp;F)</source>
        <translation>&amp;Forward</translation>
    </message>
    <message>
        <source>音乐资源</source>
        <translation>Music</translation>
    </message>
    <message>
        <source>自带音乐(&amp;I)…</source>
        <translation>Bu&amp;ilt-in music…</translation>
    </message>
    <message>
        <source>更多音乐(&amp;U)…</source>
        <translation>More m&amp;usic…</translation>
    </message>
    <message>
        <source>辅助工具</source>
        <translation>Tools</translation>
    </message>
    <message>
        <source>Audacity：录音、剪辑音乐
SoX：转换格式、合成提示音
LAME：把 WAV 编码成 MP3
mp3val：检查并修复 MP3 文件
EasyTAG：编辑 MP3 标签</source>
        <translation>Audacity: record and cut music
SoX: convert, make tones
LAME: encode WAV as MP3
mp3val: check and fix MP3
EasyTAG: edit MP3 tags</translation>
    </message>
    <message>
        <source>更多(&amp;E)…</source>
        <translation>Mor&amp;e…</translation>
    </message>
    <message>
        <source>试听状态</source>
        <translation>Preview status</translation>
    </message>
</context>
<context>
    <name>sonavell::ical</name>
    <message>
        <source>文件不存在</source>
        <translation>No such file</translation>
    </message>
    <message>
        <source>没有读取这个文件的权限</source>
        <translation>No permission to read this file</translation>
    </message>
    <message>
        <source>这是一个文件夹，不是文件</source>
        <translation>This is a folder, not a file</translation>
    </message>
    <message>
        <source>路径中有一部分不是文件夹</source>
        <translation>A part of the path is not a folder</translation>
    </message>
    <message>
        <source>无法读取日历文件：
%1

%2</source>
        <translation>Could not read the calendar file:
%1

%2</translation>
    </message>
    <message>
        <source>日历文件太大（超过 4 MiB），没有导入任何节假日：
%1</source>
        <translation>The calendar file is too large (over 4 MiB); no holidays were imported:
%1</translation>
    </message>
    <message>
        <source>这不是 iCalendar 日历文件（.ics），没有导入任何节假日。</source>
        <translation>This is not an iCalendar file (.ics); no holidays were imported.</translation>
    </message>
    <message>
        <source>日历文件不完整（缺少结尾的 END:VCALENDAR），可能没有下载或复制完，没有导入任何节假日。</source>
        <translation>The calendar file is incomplete (the closing END:VCALENDAR is missing): it may not have finished downloading or copying. No holidays were imported.</translation>
    </message>
    <message>
        <source>日历文件中没有任何事件，没有导入任何节假日。</source>
        <translation>The calendar file holds no events; no holidays were imported.</translation>
    </message>
    <message>
        <source>事件“%1”没有开始日期（DTSTART），没有导入任何节假日。</source>
        <translation>The event “%1” has no start date (DTSTART); no holidays were imported.</translation>
    </message>
    <message>
        <source>事件“%1”的日期 %2 无效，或超出了可以保存的范围（1601-01-01 至 9999-12-31），没有导入任何节假日。</source>
        <translation>The date %2 of the event “%1” is not valid or lies outside the dates that can be stored (1601-01-01 to 9999-12-31); no holidays were imported.</translation>
    </message>
    <message>
        <source>事件“%1”的重复规则无法识别，没有导入任何节假日。</source>
        <translation>The repeat rule of the event “%1” cannot be read; no holidays were imported.</translation>
    </message>
    <message>
        <source>重复事件产生的日期太多（超过 30 万个，到事件“%1”为止），没有导入任何节假日。</source>
        <translation>The repeating events give too many dates (over 300,000, up to the event “%1”); no holidays were imported.</translation>
    </message>
    <message>
        <source>日历文件中没有可导入的节假日：已取消的事件不导入，重复的事件只导入 %2 之间的日期。</source>
        <translation>The calendar file has no holidays to import: cancelled events are left out, and repeating events are taken only between %2.</translation>
    </message>
    <message>
        <source>用法：sonavell --import-holidays 日历文件.ics [--yes] [--from YYYY-MM-DD] [--to YYYY-MM-DD]
  列出日历文件中将要添加的节假日和调休上班日；加上 --yes 才真正添加。
  --from、--to：重复事件的展开范围，默认为今年和明年。
</source>
        <translation>Usage: sonavell --import-holidays CALENDAR.ics [--yes] [--from YYYY-MM-DD] [--to YYYY-MM-DD]
  Lists the holidays and make-up workdays the calendar file would add; only with --yes are they added.
  --from, --to: the days within which repeating events are taken; by default this year and the next.
</translation>
    </message>
    <message>
        <source>日期无效：%1（应为 1601-01-01 至 9999-12-31 之间的 YYYY-MM-DD）
</source>
        <translation>Not a valid date: %1 (give YYYY-MM-DD between 1601-01-01 and 9999-12-31)
</translation>
    </message>
    <message>
        <source>重复事件展开范围的结束日期早于开始日期。
</source>
        <translation>The last day for repeating events lies before the first day.
</translation>
    </message>
    <message>
        <source>日历文件：%1
</source>
        <translation>Calendar file: %1
</translation>
    </message>
    <message>
        <source>重复事件展开范围：%1 至 %2
</source>
        <translation>Repeating events taken from %1 to %2
</translation>
    </message>
    <message>
        <source>将添加 %1 个节假日：
</source>
        <translation>Holidays to add: %1
</translation>
    </message>
    <message>
        <source>列表中已有，不再添加 %1 个：
</source>
        <translation>Already in the list, not added again: %1
</translation>
    </message>
    <message>
        <source>没有要添加的节假日，未做任何更改。
</source>
        <translation>No holidays to add; nothing was changed.
</translation>
    </message>
    <message>
        <source>未做任何更改。确认添加请再加上 --yes。
</source>
        <translation>Nothing was changed. To add them, run again with --yes.
</translation>
    </message>
    <message>
        <source>Sonavell 正在运行：请先退出程序再导入（或在程序的“排除节假日”页中导入），否则程序下次保存节假日时会覆盖这次导入。未做任何更改。
</source>
        <translation>Sonavell is running: quit it before importing (or import on its “Holidays” page), or it would write its own list over this import at its next save. Nothing was changed.
</translation>
    </message>
    <message>
        <source>已添加 %1 个节假日。
</source>
        <translation>Added %1 holidays.
</translation>
    </message>
    <message>
        <source>将添加 %1 个调休上班日（这些日子照常响铃）：
</source>
        <translation>Will add %1 make-up workdays (the bells ring on these days):
</translation>
    </message>
    <message>
        <source>校历中已有，不再添加 %1 个调休上班日：
</source>
        <translation>Already in the school calendar, not added again: %1 make-up workdays:
</translation>
    </message>
    <message>
        <source>没有要添加的节假日或调休上班日，未做任何更改。
</source>
        <translation>No holidays or make-up workdays to add; nothing was changed.
</translation>
    </message>
    <message>
        <source>无法读取校历文件 %1：%2，未做任何更改。
</source>
        <translation>Cannot read the school calendar file %1: %2; nothing was changed.
</translation>
    </message>
    <message>
        <source>校历文件 %1 第 %2 行无法识别，未做任何更改。
</source>
        <translation>Line %2 of the school calendar file %1 cannot be read; nothing was changed.
</translation>
    </message>
    <message>
        <source>调休上班日没有保存：%1
</source>
        <translation>The make-up workdays were not saved: %1
</translation>
    </message>
    <message>
        <source>节假日已添加，但调休上班日没有保存：%1
</source>
        <translation>The holidays were added, but the make-up workdays were not saved: %1
</translation>
    </message>
    <message>
        <source>已添加 %1 个节假日、%2 个调休上班日。
</source>
        <translation>Added %1 holidays and %2 make-up workdays.
</translation>
    </message>
    <message>
        <source>周日</source>
        <translation>Sunday</translation>
    </message>
    <message>
        <source>周一</source>
        <translation>Monday</translation>
    </message>
    <message>
        <source>周二</source>
        <translation>Tuesday</translation>
    </message>
    <message>
        <source>周三</source>
        <translation>Wednesday</translation>
    </message>
    <message>
        <source>周四</source>
        <translation>Thursday</translation>
    </message>
    <message>
        <source>周五</source>
        <translation>Friday</translation>
    </message>
    <message>
        <source>周六</source>
        <translation>Saturday</translation>
    </message>
    <message>
        <source>调休上班（按%1）</source>
        <translation>make-up workday (rings as %1)</translation>
    </message>
</context>
<context>
    <name>sonavell::texts</name>
    <message>
        <source>Sonavell 2.1.6 （定时播放音乐）</source>
        <translation>Sonavell 2.1.6 (scheduled music)</translation>
    </message>
    <message>
        <source> — 由后台服务播放</source>
        <translation> — played by the background service</translation>
    </message>
    <message>
        <source>Sonavell 2.1.6</source>
        <translation>Sonavell 2.1.6</translation>
    </message>
    <message>
        <source>简介：定时播放音乐</source>
        <translation>Plays music at scheduled times</translation>
    </message>
    <message>
        <source>确定退出吗？</source>
        <translation>Do you want to quit?</translation>
    </message>
    <message>
        <source>确定删除吗？</source>
        <translation>Do you want to delete?</translation>
    </message>
    <message>
        <source>这些计划刚在另一台电脑上或被另一个程序修改过，列表已按计划文件更新。您的修改没有保存，请在更新后的列表上再做一次。</source>
        <translation>These plans have just been changed on another computer or by another program, and the list now shows the plan files. Your change was not saved: please make it again on the updated list.</translation>
    </message>
    <message>
        <source>这些计划的文件正在被另一台电脑或另一个程序改写。您的修改没有保存，请稍后再做一次。</source>
        <translation>The files of these plans are being rewritten by another computer or another program. Your change was not saved: please make it again in a moment.</translation>
    </message>
    <message>
        <source>系统环境有问题，请修复或重装 GStreamer</source>
        <translation>The system is not in order: repair or reinstall GStreamer</translation>
    </message>
    <message>
        <source>文件有缺失，请重新安装 Sonavell</source>
        <translation>Files are missing: reinstall Sonavell</translation>
    </message>
    <message>
        <source>sonavell：无法导入节假日：%1</source>
        <translation>sonavell: cannot import holidays: %1</translation>
    </message>
    <message>
        <source>文件有缺失，请重装本软件</source>
        <translation>Files are missing: reinstall this program</translation>
    </message>
    <message>
        <source> 一次性定时播放 </source>
        <translation> One-time </translation>
    </message>
    <message>
        <source> 每天定时播放 </source>
        <translation> Daily </translation>
    </message>
    <message>
        <source> 每周定时播放 </source>
        <translation> Weekly </translation>
    </message>
    <message>
        <source> 每月定时播放 </source>
        <translation> Monthly </translation>
    </message>
    <message>
        <source>排除节假日</source>
        <translation>Holidays</translation>
    </message>
    <message>
        <source>播放计划：</source>
        <translation>Plans: </translation>
    </message>
    <message>
        <source>（编辑：请在列表框中点击鼠标右键）</source>
        <translation>(to edit, right-click the list)</translation>
    </message>
    <message>
        <source>正在播放：</source>
        <translation>Playing: </translation>
    </message>
    <message>
        <source>（终止：请在列表框中点击鼠标右键）</source>
        <translation>(to stop, right-click the list)</translation>
    </message>
    <message>
        <source>运行日志：</source>
        <translation>Log: </translation>
    </message>
    <message>
        <source>（更多日志：请在列表框中点击鼠标右键）</source>
        <translation>(for the whole log, right-click the list)</translation>
    </message>
    <message>
        <source>未设置此网页的地址，无法打开</source>
        <translation>The address of this page is not set, so it cannot be opened</translation>
    </message>
    <message>
        <source>操作(&amp;O)</source>
        <translation>&amp;Operations</translation>
    </message>
    <message>
        <source>开机自动运行(&amp;L)…</source>
        <translation>Start at &amp;login…</translation>
    </message>
    <message>
        <source>播放计划备份与恢复(&amp;B)…</source>
        <translation>&amp;Back up and restore plans…</translation>
    </message>
    <message>
        <source>防止电脑待机、休眠、睡眠(&amp;P) 	 系统设置→电源</source>
        <translation>Kee&amp;p the computer from standby, hibernation, sleep 	 Power settings</translation>
    </message>
    <message>
        <source>定时开机、关机、重启(&amp;W) 	 请使用系统的电源管理或计划任务</source>
        <translation>Scheduled po&amp;wer-on, shut-down, restart 	 Use the system&apos;s power management or scheduled tasks</translation>
    </message>
    <message>
        <source>最小化到托盘(&amp;T)</source>
        <translation>Minimise to &amp;tray</translation>
    </message>
    <message>
        <source>桌面没有通知区域（托盘），窗口只能最小化到任务栏</source>
        <translation>The desktop has no notification area (tray): the window can only be minimised to the taskbar</translation>
    </message>
    <message>
        <source>退出(&amp;Q)</source>
        <translation>&amp;Quit</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>常见问题解答(&amp;F)</source>
        <translation>&amp;Frequently asked questions</translation>
    </message>
    <message>
        <source>如何定时播放早间广播新闻(&amp;N)</source>
        <translation>How to play the morning &amp;news at a set time</translation>
    </message>
    <message>
        <source>列表框中如何选择多行(&amp;M) 	 按Shift或Ctrl键可点选多行</source>
        <translation>How to select &amp;multiple rows 	 Click with Shift or Ctrl</translation>
    </message>
    <message>
        <source>更多(&amp;E)…</source>
        <translation>Mor&amp;e…</translation>
    </message>
    <message>
        <source>产品主页(&amp;H)</source>
        <translation>&amp;Home page</translation>
    </message>
    <message>
        <source>访问博客(&amp;B)</source>
        <translation>&amp;Blog</translation>
    </message>
    <message>
        <source>关于(&amp;A)</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>Sonavell 的新品牌(&amp;N)</source>
        <translation>Sonavell&apos;s &amp;new brand</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>帮助内容(&amp;C)</source>
        <translation>Help &amp;contents</translation>
    </message>
    <message>
        <source>Sonavell 帮助</source>
        <translation>Sonavell Help</translation>
    </message>
    <message>
        <source>许可证全文</source>
        <translation>Full licence text</translation>
    </message>
    <message>
        <source>导出播放计划备份</source>
        <translation>Export a plan backup</translation>
    </message>
    <message>
        <source>播放计划备份 (*.zip);;所有文件 (*)</source>
        <translation>Plan backups (*.zip);;All files (*)</translation>
    </message>
    <message>
        <source>Sonavell播放计划-%1.zip</source>
        <translation>Sonavell-plans-%1.zip</translation>
    </message>
    <message>
        <source>已将全部播放计划导出到：
%1</source>
        <translation>All plans were exported to:
%1</translation>
    </message>
    <message>
        <source>无法创建临时文件夹，没有导出或恢复任何计划。</source>
        <translation>Could not create a temporary folder; no plans were exported or restored.</translation>
    </message>
    <message>
        <source>无法读取备份文件：
%1

%2</source>
        <translation>Could not read the backup file:
%1

%2</translation>
    </message>
    <message>
        <source>这不是播放计划备份文件，或者文件不完整：
%1

没有恢复任何计划。</source>
        <translation>This is not a plan backup, or the file is incomplete:
%1

No plans were restored.</translation>
    </message>
    <message>
        <source>备份文件中的文件被其他工具压缩或加密过，无法读取：
%1

请使用本程序“导出备份”得到的文件。没有恢复任何计划。</source>
        <translation>The files in this archive were compressed or encrypted by another tool and cannot be read:
%1

Use a file made with &quot;Export backup&quot;. No plans were restored.</translation>
    </message>
    <message>
        <source>备份文件已损坏（校验不符）：
%1

没有恢复任何计划。</source>
        <translation>The backup file is damaged (a checksum does not match):
%1

No plans were restored.</translation>
    </message>
    <message>
        <source>备份文件中没有播放计划文件，或者同一个文件出现了多次：
%1

没有恢复任何计划。</source>
        <translation>The archive holds no plan files, or holds one twice:
%1

No plans were restored.</translation>
    </message>
    <message>
        <source>备份文件中的 %1 与 %2（%3）不匹配，这部分计划已损坏。

没有恢复任何计划。</source>
        <translation>In the backup, %1 and %2 (%3) do not belong together: those plans are damaged.

No plans were restored.</translation>
    </message>
    <message>
        <source>从备份恢复</source>
        <translation>Restore from a backup</translation>
    </message>
    <message>
        <source>备份文件 %1 中有以下播放计划：</source>
        <translation>The backup %1 holds these plans:</translation>
    </message>
    <message>
        <source>备份中的播放计划</source>
        <translation>Plans in the backup</translation>
    </message>
    <message>
        <source>%1：%2 条</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>恢复将用它们替换当前的全部播放计划和节假日（已过时的一次性计划不恢复）。</source>
        <translation>Restoring replaces all current plans and holidays with them (one-time plans whose minute has passed are left out).</translation>
    </message>
    <message>
        <source>恢复(&amp;R)</source>
        <translation>&amp;Restore</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>已从备份恢复全部播放计划。</source>
        <translation>All plans were restored from the backup.</translation>
    </message>
    <message>
        <source>选择播放计划备份文件</source>
        <translation>Choose a plan backup</translation>
    </message>
    <message>
        <source>选择 MP3 文件</source>
        <translation>Choose an MP3 file</translation>
    </message>
    <message>
        <source>选择文件夹</source>
        <translation>Choose a folder</translation>
    </message>
    <message>
        <source>选择日期范围</source>
        <translation>Choose the date range</translation>
    </message>
    <message>
        <source>选择日期和时间</source>
        <translation>Choose the date and time</translation>
    </message>
    <message>
        <source>单文件路径</source>
        <translation>File path</translation>
    </message>
    <message>
        <source>文件夹路径</source>
        <translation>Folder path</translation>
    </message>
    <message>
        <source>限制时长（秒）</source>
        <translation>Limit in seconds</translation>
    </message>
    <message>
        <source>限制次数（次）</source>
        <translation>Limit in plays</translation>
    </message>
    <message>
        <source>计划名称</source>
        <translation>Plan</translation>
    </message>
    <message>
        <source>播放进度</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>播放内容</source>
        <translation>Content</translation>
    </message>
    <message>
        <source>播放顺序</source>
        <translation>Order</translation>
    </message>
    <message>
        <source>正在初始化…</source>
        <translation>Starting…</translation>
    </message>
    <message>
        <source>终止播放(&amp;S)</source>
        <translation>&amp;Stop</translation>
    </message>
    <message>
        <source>随机播放</source>
        <translation>Random</translation>
    </message>
    <message>
        <source>顺次循环</source>
        <translation>In order</translation>
    </message>
    <message>
        <source>消息生成时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>消息分类</source>
        <translation>Category</translation>
    </message>
    <message>
        <source>消息描述</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>查看日志文件(&amp;V)</source>
        <translation>&amp;View log file</translation>
    </message>
    <message>
        <source>行号</source>
        <translation>Row</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>何时播放</source>
        <translation>When</translation>
    </message>
    <message>
        <source>播放时长（或次数）</source>
        <translation>Duration (or times)</translation>
    </message>
    <message>
        <source>限制日期范围</source>
        <translation>Date range</translation>
    </message>
    <message>
        <source>已启用</source>
        <translation>On</translation>
    </message>
    <message>
        <source>已禁用</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>不限制</source>
        <translation>Any date</translation>
    </message>
    <message>
        <source>每天的%1点%2分</source>
        <translation>Every day at %1:%2</translation>
    </message>
    <message>
        <source>%1点%2分（周%3）</source>
        <translation>%1:%2 (days %3)</translation>
    </message>
    <message>
        <source>每月%1号的%2点%3分</source>
        <translation>Day %1 of every month at %2:%3</translation>
    </message>
    <message>
        <source>%1 秒</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>添加(&amp;A)…</source>
        <translation>&amp;Add…</translation>
    </message>
    <message>
        <source>修改(&amp;M)…</source>
        <translation>&amp;Modify…</translation>
    </message>
    <message>
        <source>删除(&amp;D)</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>禁用(&amp;B)</source>
        <translation>Disa&amp;ble</translation>
    </message>
    <message>
        <source>启用(&amp;E)</source>
        <translation>&amp;Enable</translation>
    </message>
    <message>
        <source>按名称排序(&amp;S)</source>
        <translation>&amp;Sort by name</translation>
    </message>
    <message>
        <source>节假日名称</source>
        <translation>Holiday</translation>
    </message>
    <message>
        <source>开始日期</source>
        <translation>First day</translation>
    </message>
    <message>
        <source>结束日期</source>
        <translation>Last day</translation>
    </message>
    <message>
        <source>MP3 文件 (*.mp3)</source>
        <translation>MP3 files (*.mp3)</translation>
    </message>
    <message>
        <source>选择音乐文件夹：</source>
        <translation>Choose the music folder:</translation>
    </message>
    <message>
        <source>修改：每天定时播放</source>
        <translation>Modify: daily plan</translation>
    </message>
    <message>
        <source>修改：每周定时播放</source>
        <translation>Modify: weekly plan</translation>
    </message>
    <message>
        <source>修改：每月定时播放</source>
        <translation>Modify: monthly plan</translation>
    </message>
    <message>
        <source>修改：排除节假日</source>
        <translation>Modify: holiday</translation>
    </message>
    <message>
        <source>修改(&amp;M)</source>
        <translation>&amp;Modify</translation>
    </message>
    <message>
        <source>载入失败：<byte value="xd"/>
%1</source>
        <translation>Could not load:<byte value="xd"/>
%1</translation>
    </message>
    <message>
        <source>播放失败：<byte value="xd"/>
%1</source>
        <translation>Could not play:<byte value="xd"/>
%1</translation>
    </message>
    <message>
        <source>播放异常：<byte value="xd"/>
%1</source>
        <translation>Playback went wrong:<byte value="xd"/>
%1</translation>
    </message>
    <message>
        <source>正在修复mp3文件…</source>
        <translation>Repairing the MP3 file…</translation>
    </message>
    <message>
        <source>写文件失败：
%1

%2</source>
        <translation>Could not write the file:
%1

%2</translation>
    </message>
    <message>
        <source>删除文件失败：
%1

%2</source>
        <translation>Could not delete the file:
%1

%2</translation>
    </message>
    <message>
        <source>无法创建文件夹</source>
        <translation>Could not create the folder</translation>
    </message>
    <message>
        <source>读文件失败：
%1

%2</source>
        <translation>Could not read the file:
%1

%2</translation>
    </message>
    <message>
        <source>名称不能为空</source>
        <translation>The name must not be empty</translation>
    </message>
    <message>
        <source>计划已保存。下列数字超出范围或不是整数，已按规则改正：</source>
        <translation>The plan is saved. These numbers were out of range or not whole numbers, and were corrected:</translation>
    </message>
    <message>
        <source>%1：“%2”改为 %3</source>
        <translation>%1: “%2” changed to %3</translation>
    </message>
    <message>
        <source>几号</source>
        <translation>Day of the month</translation>
    </message>
    <message>
        <source>小时</source>
        <translation>Hour</translation>
    </message>
    <message>
        <source>分钟</source>
        <translation>Minute</translation>
    </message>
    <message>
        <source>播放时长（秒）</source>
        <translation>Playing time (seconds)</translation>
    </message>
    <message>
        <source>播放次数</source>
        <translation>Number of plays</translation>
    </message>
    <message>
        <source>未选中周几定时播放</source>
        <translation>No day of the week is checked</translation>
    </message>
    <message>
        <source>指定的播放内容不存在</source>
        <translation>The content to play does not exist</translation>
    </message>
    <message>
        <source>“结束日期”需大于等于“开始日期”</source>
        <translation>The last day must not lie before the first day</translation>
    </message>
    <message>
        <source>正在播放第 %1/%2 次</source>
        <translation>Playing time %1 of %2</translation>
    </message>
    <message>
        <source>已播放 %1/%2 秒</source>
        <translation>Played %1 of %2 s</translation>
    </message>
    <message>
        <source>操作成功完成。</source>
        <translation>Done.</translation>
    </message>
    <message>
        <source>找不到音频输出设备，或设备无法打开。</source>
        <translation>No audio output device was found, or it could not be opened.</translation>
    </message>
    <message>
        <source>缺少播放所需的媒体组件，或组件无法连接。</source>
        <translation>A media component that playback needs is missing or could not be linked.</translation>
    </message>
    <message>
        <source>找不到文件，或文件无法读取。</source>
        <translation>The file was not found or cannot be read.</translation>
    </message>
    <message>
        <source>文件不是可以解码的 MP3 音频。</source>
        <translation>The file is not MP3 audio that can be decoded.</translation>
    </message>
    <message>
        <source>媒体管道无法启动。</source>
        <translation>The media pipeline could not start.</translation>
    </message>
    <message>
        <source>媒体管道在规定时间内没有就绪。</source>
        <translation>The media pipeline was not ready in time.</translation>
    </message>
    <message>
        <source>播放过程中发生错误。</source>
        <translation>An error occurred while playing.</translation>
    </message>
    <message>
        <source>音频输出停止接收声音，没有完整播出。</source>
        <translation>The audio output stopped taking the sound; it did not play in full.</translation>
    </message>
    <message>
        <source>播放链尚未建立。</source>
        <translation>The playback chain has not been built.</translation>
    </message>
    <message>
        <source>未知错误。</source>
        <translation>Unknown error.</translation>
    </message>
    <message>
        <source>当前状态：未设置开机自动运行</source>
        <translation>Now: Sonavell does not start at login</translation>
    </message>
    <message>
        <source>当前状态：已设置开机自动运行</source>
        <translation>Now: Sonavell starts at login</translation>
    </message>
    <message>
        <source>当前状态：已设置开机自动运行，但启动的是另一位置的程序</source>
        <translation>Now: a Sonavell in another place starts at login</translation>
    </message>
    <message>
        <source>启动项文件：%1</source>
        <translation>Autostart entry: %1</translation>
    </message>
    <message>
        <source>Sonavell 发布新版</source>
        <translation>A new version of Sonavell</translation>
    </message>
    <message>
        <source>此版本已被废弃</source>
        <translation>This version has been withdrawn</translation>
    </message>
    <message>
        <source>已发布新版本</source>
        <translation>A new version has been released</translation>
    </message>
    <message>
        <source>播放计划</source>
        <translation>Plans</translation>
    </message>
    <message>
        <source>正在播放</source>
        <translation>Playing</translation>
    </message>
    <message>
        <source>运行日志</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>成功完成</source>
        <translation>Completed</translation>
    </message>
    <message>
        <source>找不到播放内容</source>
        <translation>Content not found</translation>
    </message>
    <message>
        <source>用户终止播放</source>
        <translation>Stopped by the user</translation>
    </message>
    <message>
        <source>播放失败</source>
        <translation>Could not play</translation>
    </message>
    <message>
        <source>播放异常</source>
        <translation>Playback went wrong</translation>
    </message>
    <message>
        <source>关机终止播放</source>
        <translation>Stopped at shut-down</translation>
    </message>
    <message>
        <source>名称：%1 ◆ 成功完成 ◆ %2 ◆ %3</source>
        <translation>Plan: %1 ◆ Completed ◆ %2 ◆ %3</translation>
    </message>
    <message>
        <source>名称：%1 ◆ 找不到播放内容：%2</source>
        <translation>Plan: %1 ◆ Content not found: %2</translation>
    </message>
    <message>
        <source>名称：%1 ◆ 用户终止播放 ◆ %2</source>
        <translation>Plan: %1 ◆ Stopped by the user ◆ %2</translation>
    </message>
    <message>
        <source>名称：%1 ◆ 播放失败 ◆ %2 ◆ %3</source>
        <translation>Plan: %1 ◆ Could not play ◆ %2 ◆ %3</translation>
    </message>
    <message>
        <source>名称：%1 ◆ 播放异常 ◆ %2 ◆ %3</source>
        <translation>Plan: %1 ◆ Playback went wrong ◆ %2 ◆ %3</translation>
    </message>
    <message>
        <source>名称：%1 ◆ 关机终止播放 ◆ %2</source>
        <translation>Plan: %1 ◆ Stopped at shut-down ◆ %2</translation>
    </message>
    <message numerus="yes">
        <source>%n 次</source>
        <translation>
            <numerusform>%n time</numerusform>
            <numerusform>%n times</numerusform>
        </translation>
    </message>
    <message>
        <source>从日历文件导入(&amp;I)…</source>
        <translation>&amp;Import from a calendar file…</translation>
    </message>
    <message>
        <source>导出为日历文件(&amp;X)…</source>
        <translation>E&amp;xport as a calendar file…</translation>
    </message>
    <message>
        <source>iCalendar 日历文件 (*.ics *.ical);;所有文件 (*)</source>
        <translation>iCalendar files (*.ics *.ical);;All files (*)</translation>
    </message>
    <message>
        <source>节假日.ics</source>
        <translation>holidays.ics</translation>
    </message>
    <message>
        <source>日历文件：%1</source>
        <translation>Calendar file: %1</translation>
    </message>
    <message>
        <source>列表中已有</source>
        <translation>Already in the list</translation>
    </message>
    <message>
        <source>将添加选中的 %1 个，共 %2 个（列表中已有的 %3 个未选中）</source>
        <translation>%1 of %2 checked will be added (%3 already in the list are not checked)</translation>
    </message>
    <message>
        <source>已导出 %1 个节假日到：
%2</source>
        <translation>Exported %1 holidays to:
%2</translation>
    </message>
    <message>
        <source>已导出 %1 个节假日和 %2 个调休上班日到：
%3</source>
        <translation>Exported %1 holidays and %2 make-up workdays to:
%3</translation>
    </message>
    <message>
        <source>校历中已有</source>
        <translation>Already in the school calendar</translation>
    </message>
    <message>
        <source>调休上班日：将添加选中的 %1 个，共 %2 个（校历中已有的 %3 个未选中）</source>
        <translation>Make-up workdays: %1 of %2 checked will be added (%3 already in the school calendar are not checked)</translation>
    </message>
    <message>
        <source>周日</source>
        <translation>Sunday</translation>
    </message>
    <message>
        <source>周一</source>
        <translation>Monday</translation>
    </message>
    <message>
        <source>周二</source>
        <translation>Tuesday</translation>
    </message>
    <message>
        <source>周三</source>
        <translation>Wednesday</translation>
    </message>
    <message>
        <source>周四</source>
        <translation>Thursday</translation>
    </message>
    <message>
        <source>周五</source>
        <translation>Friday</translation>
    </message>
    <message>
        <source>周六</source>
        <translation>Saturday</translation>
    </message>
    <message>
        <source>调休上班（按%1）</source>
        <translation>Make-up workday (rings as %1)</translation>
    </message>
    <message>
        <source>无法读取校历文件，没有做任何更改：
%1

%2</source>
        <translation>Cannot read the school calendar file; nothing was changed:
%1

%2</translation>
    </message>
    <message>
        <source>校历文件第 %2 行无法识别，没有做任何更改：
%1</source>
        <translation>Line %2 of the school calendar file cannot be read; nothing was changed:
%1</translation>
    </message>
    <message>
        <source>播放日程(&amp;S)…</source>
        <translation>Run &amp;sheet…</translation>
    </message>
    <message>
        <source>播放日程</source>
        <translation>Run sheet</translation>
    </message>
    <message>
        <source>天数：</source>
        <translation>Days:</translation>
    </message>
    <message>
        <source>过去 7 天</source>
        <translation>Past 7 days</translation>
    </message>
    <message>
        <source>今后</source>
        <translation>Coming</translation>
    </message>
    <message>
        <source>导出 CSV…</source>
        <translation>Export CSV…</translation>
    </message>
    <message>
        <source>导出日历…</source>
        <translation>Export calendar…</translation>
    </message>
    <message>
        <source>打印…</source>
        <translation>Print…</translation>
    </message>
    <message>
        <source>导出 PDF…</source>
        <translation>Export PDF…</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>日历文件 (*.ics)</source>
        <translation>Calendar files (*.ics)</translation>
    </message>
    <message>
        <source>PDF 文件 (*.pdf)</source>
        <translation>PDF files (*.pdf)</translation>
    </message>
    <message>
        <source>时间,类型,名称,内容,限制,状态</source>
        <translation>Time,Kind,Name,Content,Limit,State</translation>
    </message>
    <message numerus="yes">
        <source>▲ 提醒 %n 条（双击查看播放日程）</source>
        <translation>
            <numerusform>▲ %n notice (double-click for the run sheet)</numerusform>
            <numerusform>▲ %n notices (double-click for the run sheet)</numerusform>
        </translation>
    </message>
    <message>
        <source>一次</source>
        <translation>Once</translation>
    </message>
    <message>
        <source>每天</source>
        <translation>Daily</translation>
    </message>
    <message>
        <source>每周</source>
        <translation>Weekly</translation>
    </message>
    <message>
        <source>每月</source>
        <translation>Monthly</translation>
    </message>
    <message>
        <source>将播放</source>
        <translation>Will play</translation>
    </message>
    <message>
        <source>节假日：%1</source>
        <translation>Holiday: %1</translation>
    </message>
    <message>
        <source>预检警告：%1</source>
        <translation>Pre-flight warning: %1</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>预检警告</source>
        <translation>Pre-flight warning</translation>
    </message>
    <message>
        <source>预检恢复</source>
        <translation>Pre-flight cleared</translation>
    </message>
    <message>
        <source>错过播放</source>
        <translation>Missed play</translation>
    </message>
    <message>
        <source>时钟未同步</source>
        <translation>Clock not synchronised</translation>
    </message>
    <message>
        <source>时钟已同步</source>
        <translation>Clock synchronised</translation>
    </message>
    <message>
        <source>名称：%1 ◆ %2 ◆ %3 ◆ %4</source>
        <translation>Plan: %1 ◆ %2 ◆ %3 ◆ %4</translation>
    </message>
    <message>
        <source>名称：%1 ◆ %2 ◆ %3</source>
        <translation>Plan: %1 ◆ %2 ◆ %3</translation>
    </message>
    <message>
        <source>系统时钟未与时间服务器同步</source>
        <translation>The system clock is not synchronised with a time server</translation>
    </message>
    <message>
        <source>系统时钟已与时间服务器同步</source>
        <translation>The system clock is synchronised with a time server</translation>
    </message>
    <message>
        <source>文件无法解码</source>
        <translation>The file cannot be decoded</translation>
    </message>
    <message>
        <source>没有可用的音频输出设备</source>
        <translation>No audio output device is available</translation>
    </message>
    <message>
        <source>找不到音频输出设备：%1</source>
        <translation>The audio output device cannot be found: %1</translation>
    </message>
    <message>
        <source>语音无法合成，将播放计划的文件：%1</source>
        <translation>The announcement could not be spoken; the plan's file plays instead: %1</translation>
    </message>
    <message>
        <source>已静音</source>
        <translation>Muted</translation>
    </message>
    <message>
        <source>音量为零</source>
        <translation>The volume is zero</translation>
    </message>
    <message>
        <source>程序未运行</source>
        <translation>The program was not running</translation>
    </message>
    <message>
        <source>时钟跳过了播放时刻</source>
        <translation>The clock jumped over the minute</translation>
    </message>
    <message>
        <source>日志写入失败</source>
        <translation>Log write failed</translation>
    </message>
    <message>
        <source>文件：%1 ◆ %2</source>
        <translation>File: %1 ◆ %2</translation>
    </message>
    <message>
        <source>磁盘空间不足</source>
        <translation>The disk is full</translation>
    </message>
    <message>
        <source>磁盘配额已用完</source>
        <translation>The disk quota is used up</translation>
    </message>
    <message>
        <source>没有写入权限</source>
        <translation>No permission to write</translation>
    </message>
    <message>
        <source>Sonavell：%1</source>
        <translation>Sonavell: %1</translation>
    </message>
    <message numerus="yes">
        <source>Sonavell：%n 条提醒</source>
        <translation>
            <numerusform>Sonavell: %n alert</numerusform>
            <numerusform>Sonavell: %n alerts</numerusform>
        </translation>
    </message>
</context>
</TS>
