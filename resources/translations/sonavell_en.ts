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
        <source>确定</source>
        <translation>OK</translation>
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
        <source>设置开机自动运行</source>
        <translation>Start at login</translation>
    </message>
    <message>
        <source>取消开机自动运行</source>
        <translation>Do not start at login</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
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
        <source>浏览</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>播放计划（文件）存储位置</source>
        <translation>Folder of the plan files</translation>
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
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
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
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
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
        <source>名称:</source>
        <translation>Name:</translation>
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
        <source>限制日期范围:</source>
        <translation>Date range:</translation>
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
        <source>单文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>文件夹</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>播放时长（或次数）</source>
        <translation>Duration (or times)</translation>
    </message>
    <message>
        <source>限制时长</source>
        <translation>Seconds</translation>
    </message>
    <message>
        <source>秒</source>
        <translation>s</translation>
    </message>
    <message>
        <source>限制次数</source>
        <translation>Times</translation>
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
        <source>按文件名顺次循环</source>
        <translation>By file name, in a loop</translation>
    </message>
    <message>
        <source>随机播放</source>
        <translation>Random</translation>
    </message>
    <message>
        <source>（开机自动运行：通过点击操作菜单）</source>
        <translation>(Start at login: in the Operations menu)</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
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
        <source>名称:</source>
        <translation>Name:</translation>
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
        <source>限制日期范围:</source>
        <translation>Date range:</translation>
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
        <source>单文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>文件夹</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>播放时长（或次数）</source>
        <translation>Duration (or times)</translation>
    </message>
    <message>
        <source>限制时长</source>
        <translation>Seconds</translation>
    </message>
    <message>
        <source>秒</source>
        <translation>s</translation>
    </message>
    <message>
        <source>限制次数</source>
        <translation>Times</translation>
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
        <source>按文件名顺次循环</source>
        <translation>By file name, in a loop</translation>
    </message>
    <message>
        <source>随机播放</source>
        <translation>Random</translation>
    </message>
    <message>
        <source>（开机自动运行：通过点击操作菜单）</source>
        <translation>(Start at login: in the Operations menu)</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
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
        <source>名称:</source>
        <translation>Name:</translation>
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
        <source>限制日期范围:</source>
        <translation>Date range:</translation>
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
        <source>单文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>文件夹</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>播放时长（或次数）</source>
        <translation>Duration (or times)</translation>
    </message>
    <message>
        <source>限制时长</source>
        <translation>Seconds</translation>
    </message>
    <message>
        <source>秒</source>
        <translation>s</translation>
    </message>
    <message>
        <source>限制次数</source>
        <translation>Times</translation>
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
        <source>按文件名顺次循环</source>
        <translation>By file name, in a loop</translation>
    </message>
    <message>
        <source>随机播放</source>
        <translation>Random</translation>
    </message>
    <message>
        <source>（开机自动运行：通过点击操作菜单）</source>
        <translation>(Start at login: in the Operations menu)</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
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
        <source>节假日名称:</source>
        <translation>Holiday:</translation>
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
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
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
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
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
</context>
<context>
    <name>NewVersionDialog</name>
    <message>
        <source>Sonavell 发布新版</source>
        <translation>A new version of Sonavell</translation>
    </message>
    <message>
        <source>下载最新版</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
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
        <source>名称:</source>
        <translation>Name:</translation>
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
        <source>单文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>文件夹</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>播放时长（或次数）</source>
        <translation>Duration (or times)</translation>
    </message>
    <message>
        <source>限制时长</source>
        <translation>Seconds</translation>
    </message>
    <message>
        <source>秒</source>
        <translation>s</translation>
    </message>
    <message>
        <source>限制次数</source>
        <translation>Times</translation>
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
        <source>按文件名顺次循环</source>
        <translation>By file name, in a loop</translation>
    </message>
    <message>
        <source>随机播放</source>
        <translation>Random</translation>
    </message>
    <message>
        <source>（开机自动运行：通过点击操作菜单）</source>
        <translation>(Start at login: in the Operations menu)</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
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
        <source>静音</source>
        <translation>Mute</translation>
    </message>
    <message>
        <source>mp3试听：（支持文件拖放）</source>
        <translation>MP3 preview (drop a file here):</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>快退</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>快进</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>音乐资源</source>
        <translation>Music</translation>
    </message>
    <message>
        <source>自带音乐…</source>
        <translation>Built-in music…</translation>
    </message>
    <message>
        <source>更多音乐…</source>
        <translation>More music…</translation>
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
        <source>更多…</source>
        <translation>More…</translation>
    </message>
    <message>
        <source>试听状态</source>
        <translation>Preview status</translation>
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
        <source>开机自动运行…</source>
        <translation>Start at login…</translation>
    </message>
    <message>
        <source>播放计划备份与恢复…</source>
        <translation>Back up and restore plans…</translation>
    </message>
    <message>
        <source>防止电脑待机、休眠、睡眠 	 控制面板→电源选项</source>
        <translation>Keep the computer from standby, hibernation, sleep 	 Power settings</translation>
    </message>
    <message>
        <source>定时开机、关机、重启 	 请使用系统的电源管理或计划任务</source>
        <translation>Scheduled power-on, shut-down, restart 	 Use the system&apos;s power management or scheduled tasks</translation>
    </message>
    <message>
        <source>最小化到托盘</source>
        <translation>Minimise to tray</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>常见问题解答</source>
        <translation>Frequently asked questions</translation>
    </message>
    <message>
        <source>如何定时播放早间广播新闻</source>
        <translation>How to play the morning news at a set time</translation>
    </message>
    <message>
        <source>列表框中如何选择多行 	 按Shift或Ctrl键可点选多行</source>
        <translation>How to select several rows 	 Click with Shift or Ctrl</translation>
    </message>
    <message>
        <source>更多…</source>
        <translation>More…</translation>
    </message>
    <message>
        <source>产品主页</source>
        <translation>Home page</translation>
    </message>
    <message>
        <source>访问博客</source>
        <translation>Blog</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Sonavell 的新品牌</source>
        <translation>Sonavell&apos;s new brand</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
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
        <source>终止播放</source>
        <translation>Stop</translation>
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
        <source>查看日志文件</source>
        <translation>View log file</translation>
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
        <source>添加…</source>
        <translation>Add…</translation>
    </message>
    <message>
        <source>修改…</source>
        <translation>Modify…</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>禁用</source>
        <translation>Disable</translation>
    </message>
    <message>
        <source>启用</source>
        <translation>Enable</translation>
    </message>
    <message>
        <source>按名称排序</source>
        <translation>Sort by name</translation>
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
        <source>修改</source>
        <translation>Modify</translation>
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
        <source>从日历文件导入…</source>
        <translation>Import from a calendar file…</translation>
    </message>
    <message>
        <source>导出为日历文件…</source>
        <translation>Export as a calendar file…</translation>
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
        <source>播放日程…</source>
        <translation>Run sheet…</translation>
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
        <source>Sonavell：%1</source>
        <translation>Sonavell: %1</translation>
    </message>
</context>
</TS>
