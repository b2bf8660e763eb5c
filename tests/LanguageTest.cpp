#include "language/MessageCatalog.h"
#include "language/UiLanguage.h"
#include "language/UiText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern const unsigned char EnglishCatalogImage[];
extern const size_t EnglishCatalogSize;

namespace ondrel {
namespace {

// The access key a menu text marks ("&D" in "デシベルメータ (&D)" or "&Decibel meter"), or 0.
char AccessKey(std::string_view text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&') {
            if (text[i + 1] != '&') {
                return text[i + 1];
            }
            ++i; // "&&" is a literal ampersand
        }
    }
    return 0;
}

TEST(LanguageTest, EveryEnglishTranslationIsEnglishWithItsAccessKeys) {
    MessageCatalog catalog;
    ASSERT_TRUE(catalog.Load(EnglishCatalogImage, EnglishCatalogSize));
    ASSERT_GE(catalog.Entries().size(), 44u);
    for (const MessageCatalog::Entry& entry : catalog.Entries()) {
        SCOPED_TRACE(std::string(entry.source));
        EXPECT_FALSE(entry.translation.empty());
        EXPECT_NE(entry.translation, entry.source);
        // Plain ASCII: no Japanese left in an English text.
        for (unsigned char c : entry.translation) {
            EXPECT_LT(c, 0x80u);
        }
        EXPECT_EQ(AccessKey(entry.source) != 0, AccessKey(entry.translation) != 0);
        // A shortcut after a tab ("\tAlt+F4") stays the same shortcut.
        const size_t tab = entry.source.find('\t');
        if (tab != std::string_view::npos) {
            EXPECT_TRUE(entry.translation.ends_with(entry.source.substr(tab)));
        }
    }
}

TEST(LanguageTest, TextsFollowTheLanguageInUse) {
    EXPECT_EQ(CurrentUiLanguage(), UiLanguage::Japanese); // nothing chosen: the source texts
    const char* source = SourceText("フレームなし (&F)");
    EXPECT_EQ(Translated(source), source);
    UseUiLanguage(UiLanguage::English);
    EXPECT_STREQ(Translated(source), "No &frame");
    EXPECT_STREQ(Translated("a text no catalog has"), "a text no catalog has");
    EXPECT_STREQ(Translated(""), "");
    EXPECT_EQ(Translated(nullptr), nullptr);
    UseUiLanguage(UiLanguage::Japanese);
    EXPECT_EQ(Translated(source), source);
}

TEST(LanguageTest, LanguageFromTheLocaleVariables) {
    struct Case {
        LocaleVariables variables;
        UiLanguage expected;
    };
    const UiLanguage ja = UiLanguage::Japanese;
    const UiLanguage en = UiLanguage::English;
    const Case cases[] = {
        {{}, ja},                                     // nothing set
        {{nullptr, nullptr, nullptr, "C"}, ja},       // no language
        {{nullptr, nullptr, nullptr, "C.UTF-8"}, ja}, // no language, with a codeset
        {{"en", nullptr, nullptr, "POSIX"}, ja},      // LANGUAGE is ignored in C / POSIX
        {{nullptr, nullptr, nullptr, "ja_JP.UTF-8"}, ja},
        {{nullptr, nullptr, nullptr, "en_US.UTF-8"}, en},
        {{nullptr, nullptr, nullptr, "de_DE.UTF-8"}, en}, // no catalog: English
        {{nullptr, nullptr, nullptr, "JA_jp"}, ja},
        {{nullptr, "en_GB.UTF-8", nullptr, "ja_JP.UTF-8"}, en}, // LC_ALL first
        {{nullptr, "", "ja_JP.UTF-8", "en_US.UTF-8"}, ja},      // empty is unset; LC_MESSAGES
        {{"ja", nullptr, nullptr, "en_US.UTF-8"}, ja},          // LANGUAGE before the locale
        {{"fr:de:ja:en", nullptr, nullptr, "en_US.UTF-8"}, ja}, // first one with a catalog
        {{"fr", nullptr, nullptr, "ja_JP.UTF-8"}, ja},          // then the locale
        {{"::", nullptr, nullptr, "ja_JP@euro"}, ja},
        {{"en_US", nullptr, nullptr, "ja_JP.UTF-8"}, en},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variables.language ? c.variables.language : "-") + " " +
                     (c.variables.lang ? c.variables.lang : "-"));
        EXPECT_EQ(UiLanguageFromLocale(c.variables), c.expected);
    }
    // Windows language identifiers: Japanese (Japan) 0x0411; English (US) 0x0409; German 0x0407.
    EXPECT_EQ(UiLanguageFromLanguageId(0x0411), ja);
    EXPECT_EQ(UiLanguageFromLanguageId(0x0409), en);
    EXPECT_EQ(UiLanguageFromLanguageId(0x0407), en);
}

// A catalog image as msgfmt lays it out (little-endian), with one entry besides the header.
std::vector<unsigned char> SmallCatalog() {
    const char strings[] = "\0source\0translation";
    constexpr size_t Tables = 28 + 4 * 8;
    std::vector<unsigned char> image(Tables + sizeof strings);
    const auto word = [&image](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            image[at + i] = static_cast<unsigned char>(value >> (8 * i));
        }
    };
    const uint32_t base = Tables;
    word(0, 0x950412de);
    word(8, 2);   // entries
    word(12, 28); // source table
    word(16, 44); // translation table
    word(28, 0);  // "" (the header)
    word(32, base);
    word(36, 6); // "source"
    word(40, base + 1);
    word(44, 0); // the header's text: ""
    word(48, base);
    word(52, 11); // "translation"
    word(56, base + 8);
    for (size_t i = 0; i < sizeof strings; ++i) {
        image[Tables + i] = static_cast<unsigned char>(strings[i]);
    }
    return image;
}

TEST(LanguageTest, CatalogReadsAWellFormedImageAndRefusesEveryBrokenOne) {
    std::vector<unsigned char> image = SmallCatalog();
    MessageCatalog catalog;
    ASSERT_TRUE(catalog.Load(image.data(), image.size()));
    ASSERT_EQ(catalog.Entries().size(), 1u);
    EXPECT_STREQ(catalog.Find("source"), "translation");
    EXPECT_EQ(catalog.Find("sourc"), nullptr);

    struct Break {
        const char* what;
        size_t at;
        unsigned char value;
    };
    const Break breaks[] = {
        {"magic", 0, 0x00},
        {"revision", 4, 0x01},
        {"count past the image", 10, 0x10},
        {"table past the image", 13, 0x7f},
        {"string length past the image", 52, 0xf0},
        {"string offset past the image", 58, 0x01},
        {"string without its NUL", 36, 7},
    };
    for (const Break& b : breaks) {
        SCOPED_TRACE(b.what);
        std::vector<unsigned char> broken = SmallCatalog();
        broken[b.at] = b.value;
        EXPECT_FALSE(catalog.Load(broken.data(), broken.size()));
        EXPECT_TRUE(catalog.Entries().empty());
        EXPECT_EQ(catalog.Find("source"), nullptr);
    }
    for (size_t size = 0; size < image.size(); ++size) {
        EXPECT_FALSE(catalog.Load(image.data(), size)) << size << " bytes";
    }
    EXPECT_FALSE(catalog.Load(nullptr, 0));
}

} // namespace
} // namespace ondrel
