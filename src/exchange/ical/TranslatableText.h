#pragma once
// Marks a text of this library for the program's translations: lupdate reads
// QT_TRANSLATE_NOOP in any source. The library has no Qt, so here the mark is the text itself;
// the program translates it through the TextTranslator it passes in.

#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, text) text
#endif
