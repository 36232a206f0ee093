#pragma once
// The texts that the core makes for showing (refusals of an edit, file failures, playing
// progress, audio errors), in the program's language. The core and the files it writes keep
// their Chinese; only what a window shows is translated.

#include <QString>

#include <string_view>

namespace sonavell {

// `coreText` in the program's language: a known text or one that begins with a known text
// (an audio error with its detail appended) is translated, with its numbers, paths and detail
// kept; any other text is shown as it is.
QString shownText(std::u16string_view coreText);

// A play log entry's category and message, as the log pane shows them; playLog.txt keeps the
// Chinese. Unknown ones are shown as they are.
QString shownLogCategory(std::u16string_view category);
QString shownLogMessage(std::u16string_view message);

// A kind, limit or state cell of the run sheet, as its window shows it: a plan kind, a limit
// ("3 次"), an occurrence's state or a play log category. Unknown ones are shown as they are.
QString shownRunSheetCell(const QString& cell);

} // namespace sonavell
