#pragma once
// The texts that the core makes for showing (refusals of an edit, file failures, playing
// progress, audio errors), in the program's language. The core and the files it writes keep
// their Chinese; only what a window shows is translated.

#include <QString>

#include <string_view>

namespace sonavell {

struct DayResolution;

// `coreText` in the program's language: a known text or one that begins with a known text
// (an audio error with its detail appended) is translated, with its numbers, paths and detail
// kept; any other text is shown as it is.
QString shownText(std::u16string_view coreText);

// A play log entry's category and message, as the log pane shows them; playLog.txt keeps the
// Chinese. Unknown ones are shown as they are.
QString shownLogCategory(std::u16string_view category);
QString shownLogMessage(std::u16string_view message);

// A notice's category, as the window shows it, or a play log category as shownLogCategory
// does; noticeLog.txt keeps the Chinese. Unknown ones are shown as they are.
QString shownNoticeCategory(std::u16string_view category);
// The message of a notice of `category`: its plan's name, occurrence and content kept, its
// reason or the clock's sentence translated. A play log category's message is shown as
// shownLogMessage shows it; one that does not have its category's shape is shown as it is.
QString shownNoticeMessage(std::u16string_view category, std::u16string_view message);
// One reason of a notice or of a pre-flight warning; unknown ones are shown as they are.
QString shownNoticeReason(std::u16string_view reason);

// A kind, limit or state cell of the run sheet, as its window shows it: a plan kind, a limit
// ("3 次"), an occurrence's state (a pre-flight warning with its reasons) or the category of
// a play log or notice line. Unknown ones are shown as they are.
QString shownRunSheetCell(const QString& cell);

// A resolved day's type and why, as dayText gives it, in the program's language.
QString shownDayText(const DayResolution& day);

} // namespace sonavell
