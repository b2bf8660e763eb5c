/*
 * Chooses the display language from POSIX locale variables or from a Windows language identifier.
 * UiLanguageFromLocale tries each entry of LANGUAGE through UiLanguageOfName, then the locale
 * itself, while a missing or C/POSIX locale means Japanese. UiLanguageOfName recognises only the
 * codes ja and en; anything else ends in English.
 */
#include "language/UiLanguage.h"

#include <string>

namespace ondrel {
namespace {

bool IsSet(const char* value) {
    return value != nullptr && *value != '\0';
}

// The C and POSIX locales (with or without a codeset, as "C.UTF-8") set no language.
bool IsNoLanguage(std::string_view locale) {
    // Example: "C.UTF-8" becomes "C" and sets no language; "en_US.UTF-8" becomes "en_US" and does
    // not match.
    const std::string_view name = locale.substr(0, locale.find('.'));
    return name == "C" || name == "POSIX";
}

} // namespace

bool UiLanguageOfName(std::string_view name, UiLanguage& language) {
    // The language is what comes before the territory, codeset or modifier.
    const std::string_view code = name.substr(0, name.find_first_of("_-.@"));
    std::string lower(code);
    // Only ASCII letters are folded, whatever the C library's current locale.
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    if (lower == "ja") {
        language = UiLanguage::Japanese;
        return true;
    }
    if (lower == "en") {
        language = UiLanguage::English;
        return true;
    }
    return false;
}

UiLanguage UiLanguageFromLocale(const LocaleVariables& variables) {
    const char* locale = IsSet(variables.lcAll)        ? variables.lcAll
                         : IsSet(variables.lcMessages) ? variables.lcMessages
                         : IsSet(variables.lang)       ? variables.lang
                                                       : nullptr;
    if (locale == nullptr || IsNoLanguage(locale)) {
        return UiLanguage::Japanese;
    }
    UiLanguage language = UiLanguage::English;
    // Empty entries, as in "fr::ja", match nothing and are skipped; "fr:ja" gives Japanese, and
    // "fr:de" falls through to the locale.
    if (IsSet(variables.language)) {
        std::string_view list = variables.language;
        while (!list.empty()) {
            const size_t colon = list.find(':');
            if (UiLanguageOfName(list.substr(0, colon), language)) {
                return language;
            }
            list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        }
    }
    return UiLanguageOfName(locale, language) ? language : UiLanguage::English;
}

UiLanguage UiLanguageFromLanguageId(unsigned languageId) {
    constexpr unsigned PrimaryLanguageMask = 0x3ff; // PRIMARYLANGID
    constexpr unsigned Japanese = 0x11;             // LANG_JAPANESE
    // Only the primary language bits are compared, so every Japanese sublanguage gives Japanese.
    return (languageId & PrimaryLanguageMask) == Japanese ? UiLanguage::Japanese
                                                          : UiLanguage::English;
}

} // namespace ondrel
