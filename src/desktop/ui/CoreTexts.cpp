#include "ui/CoreTexts.h"

#include "ui/Texts.h"
#include "editing/PlanEditor.h"
#include "playback/AudioGraph.h"

#include <QRegularExpression>

#include <vector>

namespace sonavell {
namespace {

// `core` as a pattern: each %n matches any text, the last one to the end; a pattern that
// ends in fixed text may be followed by more (a detail), kept as it is.
QRegularExpression patternOf(const QString& core)
{
    static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    QString pattern = QStringLiteral("^");
    qsizetype from = 0;
    for (auto match = placeholder.globalMatch(core); match.hasNext();) {
        const auto found = match.next();
        pattern += QRegularExpression::escape(core.mid(from, found.capturedStart() - from));
        from = found.capturedEnd();
        pattern += from == core.size() ? QStringLiteral("(.*)") : QStringLiteral("(.*?)");
    }
    pattern += QRegularExpression::escape(core.mid(from)) + QStringLiteral("(.*)$");
    return QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption);
}

// One text of the core, as a pattern of its Chinese with the parts that vary written %1, %2
// as in its translation.
struct CoreText {
    QRegularExpression core;
    const QString (*shown)();
};

CoreText known(std::u16string_view core, const QString (*shown)())
{
    return { patternOf(QString::fromStdU16String(std::u16string(core))), shown };
}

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
        known(audioErrorText(AudioError(-1)), texts::audioUnknown),
    };
    return table;
}

} // namespace

QString shownText(std::u16string_view coreText)
{
    const QString text = QString::fromStdU16String(std::u16string(coreText));
    for (const CoreText& known : coreTexts()) {
        const QRegularExpressionMatch match = known.core.match(text);
        if (!match.hasMatch())
            continue;
        // In one pass, so that a %1 inside a path is not taken for a placeholder.
        const int rest = match.lastCapturedIndex();
        QString shown = known.shown();
        if (rest == 2)
            shown = shown.arg(match.captured(1));
        else if (rest == 3)
            shown = shown.arg(match.captured(1), match.captured(2));
        return shown + match.captured(rest);
    }
    return text;
}

} // namespace sonavell
