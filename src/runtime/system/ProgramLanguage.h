#pragma once
// The language both programs speak, chosen from the user's environment: their texts are
// written in Chinese, and English is their one translation.

class QProcessEnvironment;

namespace sonavell {

enum class ProgramLanguage { chinese, english };

// Chinese when the user's language is Chinese (Simplified: zh_TW and zh_HK too, as the program
// has no Traditional Chinese) or no language is set (the C and POSIX locales), English for
// English and every other language. The locale is the first set of LC_ALL, LC_MESSAGES and
// LANG; LANGUAGE, a list of preferences, comes before it unless that locale is C or POSIX, as
// with gettext. The first preference the program speaks wins; a list of none of them, English.
ProgramLanguage languageOf(const QProcessEnvironment& environment);

// The language this process's environment asks for.
ProgramLanguage programLanguage();

} // namespace sonavell
