#include "kernel/geoaccess/MultiLanguageString.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include <gtest/gtest.h>

#include <string>

namespace {

MultiLanguageString Names(const char* encoded) {
    return MultiLanguageString(Utf8String::FromUtf8(encoded));
}

std::string Str(const Utf8String& text) {
    return text.CStr();
}

} // namespace

TEST(MultiLanguageString, TextByLanguage) {
    struct Case {
        const char* encoded;
        int32_t language;
        const char* text;
        bool found;
        int32_t languageOut;
    } cases[] = {
        {"Wien\x07"
         "d\x07Vienna\x07"
         "e",
         'e', "Vienna", true, 'e'},
        {"Wien\x07"
         "d\x07Vienna\x07"
         "e",
         'd', "Wien", true, 'd'},
        {"Wien\x07"
         "d\x07Vienna\x07"
         "e",
         'f', "Wien", false, 'd'},
        {"Paris", 'e', "Paris", false, 48},
        {"", 'e', "", false, 48},
        // A two-byte language code: first byte 0x80 or above.
        {"Stra\xC3\x9F"
         "e\x07\xC3\x9F\x07Street\x07"
         "e",
         0xC39F,
         "Stra\xC3\x9F"
         "e",
         true, 0xC39F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.encoded << " / " << c.language);
        bool found = !c.found;
        int32_t language = -1;
        EXPECT_EQ(Str(Names(c.encoded).GetText(c.language, found, language)), c.text);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(language, c.languageOut);
    }
}

TEST(MultiLanguageString, TextByIndex) {
    struct Case {
        const char* encoded;
        int32_t index;
        int32_t code;
        const char* text;
        int32_t language;
    } cases[] = {
        {"Wien\x07"
         "d\x07Vienna\x07"
         "e",
         0, 0, "Wien", 'd'},
        {"Wien\x07"
         "d\x07Vienna\x07"
         "e",
         1, 0, "Vienna", 'e'},
        {"Wien\x07"
         "d\x07Vienna\x07"
         "e",
         2, geoerr::EndOfData, "Wien", 48},
        {"Wien\x07"
         "d\x07Vienna\x07"
         "e",
         -1, geoerr::EndOfData, "Wien", 48},
        {"Wien\x07"
         "d\x07Vienna",
         1, geoerr::EndOfData, "Wien", 48}, // a text without its language
        {"Paris", 0, geoerr::NoLanguageInfo, "Paris", 48},
        {"Paris", 1, geoerr::EndOfData, "Paris", 48},
        {"", 0, geoerr::EndOfData, "", 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.encoded << " #" << c.index);
        Utf8String text;
        int32_t language = -1;
        EXPECT_EQ(Names(c.encoded).GetTextByIndex(c.index, text, language), c.code);
        EXPECT_EQ(Str(text), c.text);
        EXPECT_EQ(language, c.language);
    }
}

TEST(MultiLanguageString, KeyedText) {
    const char* keyed = "Nord\x08"
                        "2\x07"
                        "d\x07North\x08"
                        "2\x07"
                        "e\x07Sud\x08"
                        "3\x07"
                        "d\x07";
    struct Case {
        int32_t language;
        int32_t key;
        const char* text;
        bool found;
        int32_t languageOut;
    } cases[] = {
        {'e', 2, "North", true, 'e'},
        {'d', 2, "Nord", true, 'd'},
        {'f', 2, "Nord", false, 'd'}, // the first text with the key
        {'e', 3, "Sud", false, 'd'},
        {'e', 4, "Nord", false, 'd'},  // no text with the key: the first text
        {'d', 22, "Nord", false, 'd'}, // keys compare as whole texts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " language " << c.language);
        bool found = !c.found;
        int32_t language = -1;
        EXPECT_EQ(Str(Names(keyed).GetKeyedText(c.language, c.key, found, language)), c.text);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(language, c.languageOut);
    }
    bool found = true;
    int32_t language = -1;
    EXPECT_EQ(Str(Names("").GetKeyedText('e', 2, found, language)), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(language, 48);
    // A text without key or language.
    EXPECT_EQ(Str(Names("Ort").GetKeyedText('e', 2, found, language)), "Ort");
    EXPECT_EQ(language, 48);
}

TEST(MultiLanguageString, KeyedTextByIndex) {
    const char* keyed = "Nord\x08"
                        "2\x07"
                        "d\x07North\x08"
                        "2\x07"
                        "e\x07Sud\x08"
                        "3\x07"
                        "d";
    struct Case {
        const char* encoded;
        int32_t index;
        int32_t key;
        int32_t code;
        const char* text;
        int32_t language;
    } cases[] = {
        {keyed, 0, 2, 0, "Nord", 'd'},
        {keyed, 1, 2, 0, "North", 'e'},
        {keyed, 0, 3, 0, "Sud", 'd'},
        {keyed, 2, 2, geoerr::EndOfData, "Nord", 48},
        {keyed, 0, 4, geoerr::EndOfData, "Nord", 48},
        {"Ort", 0, 2, geoerr::NoLanguageInfo, "Ort", 48},
        {"Ort", 1, 2, geoerr::EndOfData, "Ort", 48},
        {"", 0, 2, geoerr::EndOfData, "", 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.encoded << " #" << c.index << " key " << c.key);
        Utf8String text;
        int32_t language = -1;
        EXPECT_EQ(Names(c.encoded).GetKeyedTextByIndex(c.index, c.key, text, language), c.code);
        EXPECT_EQ(Str(text), c.text);
        EXPECT_EQ(language, c.language);
    }
}
