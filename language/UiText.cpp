#include "language/UiText.h"

#include "language/MessageCatalog.h"

#include <cstddef>

// The English catalog, compiled from translations/en.po at build time.
extern const unsigned char EnglishCatalogImage[];
extern const size_t EnglishCatalogSize;

namespace ondrel {
namespace {

struct TextLanguage {
    UiLanguage language = UiLanguage::Japanese;
    MessageCatalog catalog; // empty while the language is Japanese
};

TextLanguage& Current() {
    static TextLanguage current;
    return current;
}

} // namespace

void UseUiLanguage(UiLanguage language) {
    TextLanguage& current = Current();
    current.language = language;
    if (language == UiLanguage::English) {
        // A catalog that did not load leaves the source texts: never an empty menu.
        current.catalog.Load(EnglishCatalogImage, EnglishCatalogSize);
    } else {
        current.catalog = MessageCatalog();
    }
}

UiLanguage CurrentUiLanguage() {
    return Current().language;
}

const char* Translated(const char* source) {
    if (source == nullptr || *source == '\0') {
        return source;
    }
    const char* translation = Current().catalog.Find(source);
    return translation != nullptr ? translation : source;
}

} // namespace ondrel
