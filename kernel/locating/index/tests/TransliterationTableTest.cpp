/*
 * Checks how the built-in special character rows become a table ordered by language id and
 * character, and how words are rewritten with it. The language ids come from a fake that each test
 * sets up, because they decide which row wins when several cover one character. A word is
 * rewritten with the rows of its own language and then with the undefined language's rows; a word
 * of the undefined language may use every row. Rows whose language code has no id count as rows of
 * the undefined language.
 */
#include "kernel/locating/index/TransliterationTable.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "testing/LocatingTestSupport.h"

namespace {

// Every code of the built-in table with an id in the order the table lists it, "UND" 57;
// `first` gets the lowest id of all and `missing` none.
FakeLanguages TableLanguages(const std::string& first = "", const std::string& missing = "") {
    // Ids are handed out from 100 upwards, which leaves room below for the undefined language, 57,
    // and for the id 1 of `first`.
    std::map<std::string, int16_t> ids;
    int16_t next = 100;
    for (const SpecialCharacterSource& row : BuiltInSpecialCharacters()) {
        if (ids.count(row.language) == 0 && row.language != missing) {
            ids[row.language] = next++;
        }
    }
    // Set after the loop so that it replaces an id the loop may have given to UND.
    ids["UND"] = kUndefinedLanguage;
    if (!first.empty()) {
        ids[first] = 1;
    }
    return FakeLanguages(ids);
}

// The code must be one the fake knows, since the optional is dereferenced unchecked; a code left
// out through `missing` must not be asked for here.
int16_t Id(const FakeLanguages& languages, const char* code) {
    return *languages.LanguageId(Utf8String(code));
}

} // namespace

TEST(TransliterationTable, BuiltInTableSize) {
    const std::vector<SpecialCharacterSource> rows = BuiltInSpecialCharacters();
    EXPECT_EQ(rows.size(), 731u);
    std::set<std::string> languages;
    std::set<std::string> characters;
    for (const SpecialCharacterSource& row : rows) {
        languages.insert(row.language);
        characters.insert(row.character);
        // Lengths are in characters, not bytes: a two-byte letter such as ß has length 1.
        EXPECT_EQ(Utf8String::FromUtf8(row.character).Length(), 1) << row.character;
        const int32_t length = Utf8String::FromUtf8(row.transliteration).Length();
        EXPECT_TRUE(length == 1 || length == 2) << row.transliteration;
    }
    EXPECT_EQ(languages.size(), 43u);
    EXPECT_EQ(characters.size(), 163u);

    const TransliterationTable table(rows, TableLanguages());
    // Compares each row with the one before it, hence the start at 1. Equal neighbours are
    // allowed, in language and in character.
    for (size_t i = 1; i < table.Rows().size(); ++i) {
        const SpecialCharacterRow& a = table.Rows()[i - 1];
        const SpecialCharacterRow& b = table.Rows()[i];
        ASSERT_LE(a.language, b.language);
        if (a.language == b.language) {
            EXPECT_LE(a.character.Compare(b.character), 0);
        }
    }
}

TEST(TransliterationTable, TransliterationByLanguage) {
    const FakeLanguages languages = TableLanguages();
    const TransliterationTable table(BuiltInSpecialCharacters(), languages);
    // Some literals are cut after an escape because a following e or b would be read as another
    // hex digit of it. The cases show that the language decides: Ö is o for ICE but O for DAN, Å
    // is Aa for DAN but A for NOR, and Greek letters lose their accents but stay Greek.
    const struct {
        const char* language;
        const char* word;
        const char* result;
    } cases[] = {
        {"GER",
         "Stra\xC3\x9F"
         "e \xC3\xBC"
         "ber",
         "Strasse ueber"},
        {"FRE",
         "\xC3\xBC"
         "ber \xC3\xA9t\xC3\xA9",
         "\xC3\xBC"
         "ber ete"}, // no row covers ü
        {"ICE", "\xC3\x96", "o"},
        {"NOR", "\xC3\x96", "o"},
        {"DAN", "\xC3\x96", "O"},
        {"SWE", "\xC3\x96", "O"},
        {"FIN", "\xC3\x96", "O"},
        {"DAN",
         "\xC3\x85"
         "rhus",
         "Aarhus"},
        {"NOR",
         "\xC3\x85"
         "lesund",
         "Alesund"},
        {"CZE", "\xC4\x8D\xC3\xAA", "ce"}, // ê through the UND row
        {"GRE", "\xCE\x86\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1",
         "\xCE\x91\xCE\xB8\xCE\xB7\xCE\xBD\xCE\xB1"},
        {"XXX", "\xC3\xA9\xC3\x9F", "e\xC3\x9F"}, // a language without rows: UND rows only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.word);
        const std::optional<int16_t> id = languages.LanguageId(Utf8String(c.language));
        // XXX has no id, so it is looked up as 999. With 43 languages numbered from 100 no row has
        // that id, and only the undefined language's rows are left.
        EXPECT_STREQ(table.Transliterate(Utf8String::FromUtf8(c.word), id.value_or(999)).CStr(),
                     c.result);
    }
}

TEST(TransliterationTable, UndefinedLanguageTakesEveryRowLowestIdFirst) {
    const char* word = "\xC3\x96\xC3\x9F\xC4\x8D"; // Ö ß č
    // With GER lowest, its rows are met first: Ö gives Oe, ß gives ss and č gives c.
    const TransliterationTable germanFirst(BuiltInSpecialCharacters(), TableLanguages("GER"));
    EXPECT_STREQ(germanFirst.Transliterate(Utf8String::FromUtf8(word), kUndefinedLanguage).CStr(),
                 "Oessc");
    // Now the Icelandic row for Ö is met first and gives o, while ß and č are still covered by
    // rows of other languages.
    const TransliterationTable icelandicFirst(BuiltInSpecialCharacters(), TableLanguages("ICE"));
    EXPECT_STREQ(
        icelandicFirst.Transliterate(Utf8String::FromUtf8(word), kUndefinedLanguage).CStr(),
        "ossc");
}

TEST(TransliterationTable, UnknownLanguageCodeBehavesAsUndefined) {
    // The capture is created before the table, so that a message logged during its construction is
    // caught.
    LogCapture log;
    const FakeLanguages languages = TableLanguages("", "GRE");
    const TransliterationTable table(BuiltInSpecialCharacters(), languages);
    // The Greek rows now apply to the words of every language, after their own rows.
    EXPECT_STREQ(
        table.Transliterate(Utf8String::FromUtf8("\xCE\x86\xC3\x9F"), Id(languages, "GER")).CStr(),
        "\xCE\x91ss");
    if (log.Active()) {
        EXPECT_TRUE(log.Contains("Language GRE not supported"));
    }
}
