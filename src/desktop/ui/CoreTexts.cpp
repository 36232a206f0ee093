/*
 * Puts the core's Chinese texts into the program's language for display. Each table entry pairs a
 * pattern with a function returning its translation; the first entry that matches wins, and the
 * captured parts are put into the translation. Log and notice messages are split into fields this
 * way, and a detail or reason among the fields goes through a lookup of its own. Tables and
 * patterns are static locals, built on first use, while translations are fetched at each call.
 * Text that matches nothing comes back unchanged.
 */
#include "ui/CoreTexts.h"

#include "ui/Texts.h"
#include "editing/PlanEditor.h"
#include "playback/AudioGraph.h"
#include "playback/NoticeLog.h"

#include <QRegularExpression>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace sonavell {
namespace {

// `core` as a pattern: each %n matches any text, the last one to the end; a pattern that
// ends in fixed text may be followed by more (a detail), kept as it is.
QRegularExpression patternOf(const QString& core)
{
    // The digit only marks a placeholder. Captures are numbered by position in the core text, so
    // placeholders there have to appear in the order in which the translation numbers them.
    static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    QString pattern = QStringLiteral("^");
    qsizetype from = 0;
    for (auto match = placeholder.globalMatch(core); match.hasNext();) {
        const auto found = match.next();
        pattern += QRegularExpression::escape(core.mid(from, found.capturedStart() - from));
        from = found.capturedEnd();
        // Lazy in the middle, so that a part stops at the first place where the fixed text after
        // it fits; greedy at the very end, so that the part takes everything left.
        pattern += from == core.size() ? QStringLiteral("(.*)") : QStringLiteral("(.*?)");
    }
    // The extra group is always there, so a pattern has one group more than it has placeholders.
    // "已播放 %1/%2 秒" has three: the two numbers and whatever follows 秒. After a final placeholder
    // the extra group is empty.
    pattern += QRegularExpression::escape(core.mid(from)) + QStringLiteral("(.*)$");
    // Without this option a dot would stop at a line break, and the file failure texts span
    // several lines.
    return QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption);
}

// One text of the core, as a pattern of its Chinese with the parts that vary written %1, %2
// as in its translation.
struct CoreText {
    QRegularExpression core;
    // A function rather than a string: it is called when a text is shown, so the static tables
    // hold no translated string.
    const QString (*shown)();
    bool endsInDetail = false; // the last placeholder is a detail, itself translated
};

CoreText known(std::u16string_view core, const QString (*shown)(), bool endsInDetail = false)
{
    return { patternOf(QString::fromStdU16String(std::u16string(core))), shown, endsInDetail };
}

// The patterns match beginnings and the first match wins. A text that begins with another entry's
// text therefore has to stand before that entry.
const std::vector<CoreText>& coreTexts()
{
    static const std::vector<CoreText> table {
        known(kNameEmptyMessage, texts::nameEmpty),
        known(kNoWeekdayMessage, texts::noWeekday),
        known(kContentMissingMessage, texts::contentMissing),
        known(kEndBeforeStartMessage, texts::endBeforeStart),
        known(u"写文件失败：\n%1\n\n%2", texts::writeFileFailed),
        known(u"读文件失败：\n%1\n\n%2", texts::readFileFailed),
        known(u"正在播放第 %1/%2 次", texts::playingTime),
        known(u"已播放 %1/%2 秒", texts::playedSeconds),
        known(audioErrorText(AudioError::none), texts::audioDone),
        known(audioErrorText(AudioError::noAudioHardware), texts::audioNoHardware),
        known(audioErrorText(AudioError::notFound), texts::audioNotFound),
        known(audioErrorText(AudioError::fileNotFound), texts::audioFileNotFound),
        known(audioErrorText(AudioError::notDecodable), texts::audioNotDecodable),
        known(audioErrorText(AudioError::stateChange), texts::audioStateChange),
        known(audioErrorText(AudioError::timeout), texts::audioTimeout),
        known(audioErrorText(AudioError::streamError), texts::audioStreamError),
        known(audioErrorText(AudioError::notBuilt), texts::audioNotBuilt),
        known(audioErrorText(AudioError::outputStalled), texts::audioOutputStalled),
        known(audioErrorText(AudioError(-1)), texts::audioUnknown),
    };
    return table;
}

// The play log's categories and messages; the detail at the end of a message is a limit
// ("1 次") or an audio error.
const std::vector<CoreText>& logTexts()
{
    static const std::vector<CoreText> table {
        known(u"成功完成", texts::logCompleted),
        known(u"找不到播放内容", texts::logContentNotFound),
        known(u"用户终止播放", texts::logUserStopped),
        known(u"播放失败", texts::logPlayFailed),
        known(u"播放异常", texts::logPlayError),
        known(u"关机终止播放", texts::logShutdownStopped),
    };
    return table;
}

// "名称：A ◆ 成功完成 ◆ B ◆ 3 次" gives A, B and "3 次"; the entry is marked as ending in a detail, so the
// last part is translated too. Entries without the mark keep all their parts as captured.
const std::vector<CoreText>& logMessages()
{
    static const std::vector<CoreText> table {
        known(u"名称：%1 ◆ 成功完成 ◆ %2 ◆ %3", texts::logCompletedMessage, true),
        known(u"名称：%1 ◆ 找不到播放内容：%2", texts::logContentNotFoundMessage),
        known(u"名称：%1 ◆ 用户终止播放 ◆ %2", texts::logUserStoppedMessage),
        known(u"名称：%1 ◆ 播放失败 ◆ %2 ◆ %3", texts::logPlayFailedMessage, true),
        known(u"名称：%1 ◆ 播放异常 ◆ %2 ◆ %3", texts::logPlayErrorMessage, true),
        known(u"名称：%1 ◆ 关机终止播放 ◆ %2", texts::logShutdownStoppedMessage),
    };
    return table;
}

// A detail at the end of a log message: a whole limit text, or anything shownText knows.
QString shownDetail(const QString& detail)
{
    // Anchored at both ends: "3 次" is a limit, but a longer text that only contains it goes on to
    // shownText.
    static const QRegularExpression times(QStringLiteral("^(\\d+) 次$"));
    static const QRegularExpression seconds(QStringLiteral("^(\\d+) 秒$"));
    if (const auto match = times.match(detail); match.hasMatch())
        return texts::limitTimes(match.captured(1).toInt());
    if (const auto match = seconds.match(detail); match.hasMatch())
        return texts::limitSeconds().arg(match.captured(1));
    // An audio error is matched by its beginning here, so anything appended to it is kept after
    // the translation.
    return shownText(detail.toStdU16String());
}

// `text` by the first entry of `table` that matches it.
QString translated(const QString& text, const std::vector<CoreText>& table)
{
    for (const CoreText& known : table) {
        const QRegularExpressionMatch match = known.core.match(text);
        if (!match.hasMatch())
            continue;
        // The last group is the tail added by patternOf. For "已播放 3/10 秒" it is group 3 and empty,
        // and the loop below collects groups 1 and 2, "3" and "10".
        const int rest = match.lastCapturedIndex();
        QStringList parts;
        for (int part = 1; part < rest; ++part)
            parts << match.captured(part);
        // Only the last part is translated. Earlier ones, such as a plan's name, are the user's
        // own words and stay as they are.
        if (known.endsInDetail && !parts.isEmpty())
            parts.last() = shownDetail(parts.last());
        // In one pass, so that a %1 inside a path is not taken for a placeholder.
        QString shown = known.shown();
        // Entries have at most three placeholders; one with four would need its own case, or its
        // translation would be shown unfilled. The default serves the entries with none.
        switch (parts.size()) {
        case 1: shown = shown.arg(parts[0]); break;
        case 2: shown = shown.arg(parts[0], parts[1]); break;
        case 3: shown = shown.arg(parts[0], parts[1], parts[2]); break;
        default: break;
        }
        // The tail goes back on untranslated, so a detail behind a known text is not lost.
        return shown + match.captured(rest);
    }
    return text;
}

// The run sheet's cells, each matched whole.
const std::vector<CoreText>& runSheetCells()
{
    static const std::vector<CoreText> table {
        known(u"一次", texts::kindOnce),
        known(u"每天", texts::kindEveryday),
        known(u"每周", texts::kindEveryweek),
        known(u"每月", texts::kindEverymonth),
        known(u"将播放", texts::willPlay),
        known(u"节假日：%1", texts::onHoliday),
    };
    return table;
}

QString qs(std::u16string_view text)
{
    return QString::fromStdU16String(std::u16string(text));
}

// A category has to be listed here to be recognised. One left out would be taken for a play log
// category by the functions that call noticeCategoryOf.
constexpr NoticeCategory kNoticeCategories[] = {
    NoticeCategory::preflightWarning, NoticeCategory::preflightCleared, NoticeCategory::missedPlay,
    NoticeCategory::clockUnsynced,    NoticeCategory::clockSynced,      NoticeCategory::recordWriteFailed,
};

// Compares whole texts with the core's own wording, so the Chinese of the categories is not
// repeated here.
std::optional<NoticeCategory> noticeCategoryOf(std::u16string_view text)
{
    for (const NoticeCategory category : kNoticeCategories) {
        if (text == noticeCategoryText(category))
            return category;
    }
    return std::nullopt;
}

QString shownCategory(NoticeCategory category)
{
    switch (category) {
    case NoticeCategory::preflightWarning: return texts::noticePreflightWarning();
    case NoticeCategory::preflightCleared: return texts::noticePreflightCleared();
    case NoticeCategory::missedPlay: return texts::noticeMissedPlay();
    case NoticeCategory::clockUnsynced: return texts::noticeClockUnsynced();
    case NoticeCategory::clockSynced: return texts::noticeClockSynced();
    case NoticeCategory::recordWriteFailed: return texts::noticeRecordWriteFailed();
    }
    // Reached only by a value that has no case above.
    return {};
}

// The pre-flight warning of a run sheet row: "预检警告：" and its reasons joined by "、".
constexpr std::u16string_view kWarningPrefix = u"预检警告：";
constexpr std::u16string_view kReasonSeparator = u"、";

} // namespace

QString shownText(std::u16string_view coreText)
{
    return translated(qs(coreText), coreTexts());
}

QString shownLogCategory(std::u16string_view category)
{
    const QString text = qs(category);
    // These entries have no placeholders, so group 1 is the tail. "播放失败" alone is translated; with
    // anything after it the text is shown as it is.
    for (const CoreText& known : logTexts()) {
        // Whole categories only: the table's patterns also take a text that merely begins so.
        if (const auto match = known.core.match(text); match.hasMatch() && match.captured(1).isEmpty())
            return known.shown();
    }
    return text;
}

QString shownLogMessage(std::u16string_view message)
{
    return translated(qs(message), logMessages());
}

// Notice categories are tried first, and only what is none of them goes to the play log's table.
QString shownNoticeCategory(std::u16string_view category)
{
    if (const auto notice = noticeCategoryOf(category))
        return shownCategory(*notice);
    return shownLogCategory(category);
}

QString shownNoticeReason(std::u16string_view reason)
{
    using pair = std::pair<std::u16string_view, const QString (*)()>;
    static const pair reasons[] = {
        {noticeReason::contentMissing, texts::logContentNotFound},
        {noticeReason::notDecodable, texts::reasonNotDecodable},
        {noticeReason::noOutputDevice, texts::reasonNoOutputDevice},
        {noticeReason::muted, texts::reasonMuted},
        {noticeReason::volumeZero, texts::reasonVolumeZero},
        {noticeReason::notRunning, texts::reasonNotRunning},
        {noticeReason::clockJumped, texts::reasonClockJumped},
        {noticeReason::diskFull, texts::reasonDiskFull},
        {noticeReason::quotaFull, texts::reasonQuotaFull},
        {noticeReason::notWritable, texts::reasonNotWritable},
    };
    // Fixed reasons are compared whole before the two below, which are recognised by their
    // beginning and carry a varying rest.
    for (const auto& [core, shown] : reasons) {
        if (reason == core)
            return shown();
    }
    // What follows the prefix is kept as written and fills the translation's placeholder.
    if (reason.starts_with(noticeReason::outputMissingPrefix))
        return texts::reasonOutputMissing().arg(qs(reason.substr(noticeReason::outputMissingPrefix.size())));
    if (reason.starts_with(noticeReason::speechFailed))
        return texts::reasonSpeechFailed().arg(qs(reason.substr(noticeReason::speechFailed.size())));
    return qs(reason);
}

QString shownNoticeMessage(std::u16string_view category, std::u16string_view message)
{
    const std::optional<NoticeCategory> notice = noticeCategoryOf(category);
    if (!notice)
        return shownLogMessage(message);
    const QString text = qs(message);
    // The name ends at the first separator before an occurrence; the reason is the last field.
    static const QRegularExpression withReason(
        QStringLiteral("^名称：(.*?) ◆ (\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}) ◆ (.*) ◆ ([^◆]*)$"),
        QRegularExpression::DotMatchesEverythingOption);
    // No reason here, so the last field runs to the end of the text and may itself contain the
    // separator.
    static const QRegularExpression cleared(QStringLiteral("^名称：(.*?) ◆ (\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}) ◆ (.*)$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    switch (*notice) {
    case NoticeCategory::preflightWarning:
    case NoticeCategory::missedPlay:
        // A message of another shape leaves the switch and is returned unchanged at the end; the
        // other categories do the same.
        if (const auto match = withReason.match(text); match.hasMatch())
            return texts::noticeMessage().arg(match.captured(1), match.captured(2), match.captured(3),
                                              shownNoticeReason(match.captured(4).toStdU16String()));
        break;
    case NoticeCategory::preflightCleared:
        if (const auto match = cleared.match(text); match.hasMatch())
            return texts::noticeClearedMessage().arg(match.captured(1), match.captured(2), match.captured(3));
        break;
    // The sentence picks the translation, not the category: either sentence is accepted under
    // both.
    case NoticeCategory::clockUnsynced:
    case NoticeCategory::clockSynced:
        if (text == u"系统时钟未与时间服务器同步")
            return texts::noticeClockUnsyncedMessage();
        if (text == u"系统时钟已与时间服务器同步")
            return texts::noticeClockSyncedMessage();
        break;
    case NoticeCategory::recordWriteFailed: {
        // The path is matched greedily and the reason may not contain ◆, so the split falls at the
        // last separator and a path with ◆ in it stays whole.
        static const QRegularExpression file(QStringLiteral("^文件：(.*) ◆ ([^◆]*)$"),
                                             QRegularExpression::DotMatchesEverythingOption);
        if (const auto match = file.match(text); match.hasMatch())
            return texts::noticeRecordWriteFailedMessage().arg(match.captured(1),
                                                               shownNoticeReason(match.captured(2).toStdU16String()));
        break;
    }
    }
    return text;
}

QString shownRunSheetCell(const QString& cell)
{
    // The order matters: a warning is known by its prefix, then come the cells of the table, then
    // categories, and last the limits.
    if (cell.startsWith(qs(kWarningPrefix))) {
        // Each reason is looked up on its own, so an unknown one stays in Chinese between
        // translated ones.
        QStringList reasons = cell.mid(qsizetype(kWarningPrefix.size())).split(qs(kReasonSeparator));
        for (QString& reason : reasons)
            reason = shownNoticeReason(reason.toStdU16String());
        return texts::preflightWarning().arg(reasons.join(texts::reasonSeparator()));
    }
    for (const CoreText& known : runSheetCells()) {
        // An empty last group means the whole cell matched. "每天" is translated, "每天" with more
        // behind it is not; "节假日：%1" takes everything after the colon.
        if (const auto match = known.core.match(cell); match.hasMatch() && match.captured(match.lastCapturedIndex()).isEmpty())
            return translated(cell, { known });
    }
    const QString category = shownNoticeCategory(cell.toStdU16String());
    // A cell that comes back unchanged counts as not recognised. "3 次" passes the category lookups
    // that way and becomes limitTimes(3) in shownDetail.
    return category != cell ? category : shownDetail(cell);
}

} // namespace sonavell
