#pragma once

// The texts a user reads (menu items, the options window, message boxes) are written in the
// code in Japanese, each marked with SourceText so that the catalogs' template can be extracted
// from the sources (scripts/translations.sh); where they are shown, Translated gives them in the
// language in use. The English catalog is translations/en.po, built into the program.

#include "language/UiLanguage.h"

namespace ondrel {

// Marks a source text for extraction; the text itself.
constexpr const char* SourceText(const char* text) {
    return text;
}

// Shows every later text in `language`. Until the first call, and in every test that never
// makes one, the texts are the source texts.
void UseUiLanguage(UiLanguage language);
UiLanguage CurrentUiLanguage();

// `source` in the language in use: its translation, or `source` itself where the language is
// Japanese or the catalog has no translation for it (nullptr stays nullptr). The result lives
// as long as the program.
const char* Translated(const char* source);

} // namespace ondrel
