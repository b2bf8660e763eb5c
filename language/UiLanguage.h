#pragma once

// Which language the program's texts are shown in. The texts are written in Japanese, and
// Japanese is shown wherever the user's language is Japanese or no language is set at all;
// every other language gets English until a catalog exists for it.

#include <string_view>

namespace ondrel {

enum class UiLanguage {
    Japanese, // the source texts themselves
    English,
};

// The language from the locale variables as gettext reads them on Linux and other POSIX
// systems (each nullptr when unset). The locale is the first non-empty one of LC_ALL,
// LC_MESSAGES and LANG; where it is missing or the C / POSIX locale, no language is set and
// LANGUAGE is ignored. Otherwise LANGUAGE (a colon-separated list of preferences) comes
// before the locale, and the first entry with a catalog of ours decides.
struct LocaleVariables {
    const char* language = nullptr;   // LANGUAGE
    const char* lcAll = nullptr;      // LC_ALL
    const char* lcMessages = nullptr; // LC_MESSAGES
    const char* lang = nullptr;       // LANG
};
UiLanguage UiLanguageFromLocale(const LocaleVariables& variables);

// The language for a Windows language identifier (the user's UI language, a LANGID): Japanese
// for any Japanese, English for every other.
UiLanguage UiLanguageFromLanguageId(unsigned languageId);

// The language an entry such as "ja_JP.UTF-8", "en-GB" or "ja" names, if a catalog of ours
// serves it; false for any other language.
bool UiLanguageOfName(std::string_view name, UiLanguage& language);

} // namespace ondrel
