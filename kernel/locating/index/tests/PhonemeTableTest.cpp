/*
 * Checks how spelling rules turn a word into a phonetic key, so that differently written words can
 * be compared by key. A key table is built from a list of rule rows and a language lookup, which
 * swaps each row's language code for a number; the table then sorts the rules, and MakeKey runs a
 * word through those that apply to its language. The tests go from the sorted rule list to
 * finished keys, then to rows whose language the lookup doesn't know, and end with single rules
 * applied without a table.
 */
#include "kernel/locating/index/PhonemeTable.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "testing/LocatingTestSupport.h"

namespace {

// The values rise in the order German, Danish, English, Dutch, French. The table sorts by this
// number, so they also fix the order of the language groups in Rules().
constexpr int16_t kGerman = 10;
constexpr int16_t kDanish = 20;
constexpr int16_t kEnglish = 30;
constexpr int16_t kDutch = 40;
constexpr int16_t kFrench = 50;

// Leaving out DAN makes the lookup miss the Danish rows of the built-in list, which then end up
// under kUndefinedLanguage. UND is mapped in both variants.
FakeLanguages MapLanguages(bool withDanish) {
    std::map<std::string, int16_t> ids = {{"GER", kGerman},
                                          {"ENG", kEnglish},
                                          {"DUT", kDutch},
                                          {"FRE", kFrench},
                                          {"UND", kUndefinedLanguage}};
    if (withDanish) {
        ids["DAN"] = kDanish;
    }
    return FakeLanguages(ids);
}

std::string Key(const PhonemeKeyTable& table, const char* word, int16_t language) {
    return table.MakeKey(Utf8String::FromUtf8(word), language).CStr();
}

} // namespace

// The strict comparison of neighbouring ids also proves that no id occurs twice within a language.
// The counts per language add up to the whole table: 38 + 6 + 28 + 38 + 25 = 135.
TEST(PhonemeKeyTable, BuiltInRulesInTheirSortedOrder) {
    const PhonemeKeyTable table(BuiltInPhonemeRules(), MapLanguages(true));
    ASSERT_EQ(table.Rules().size(), 135u);
    std::map<int16_t, int> counts;
    for (size_t i = 0; i < table.Rules().size(); ++i) {
        const PhonemeRule& rule = table.Rules()[i];
        ++counts[rule.language];
        if (i > 0) {
            const PhonemeRule& previous = table.Rules()[i - 1];
            ASSERT_LE(previous.language, rule.language);
            if (previous.language == rule.language) {
                EXPECT_GT(previous.id.Compare(rule.id), 0) << rule.id.CStr(); // ids descending
            }
        }
    }
    EXPECT_EQ(counts,
              (std::map<int16_t, int>{
                  {kGerman, 38}, {kDanish, 6}, {kEnglish, 28}, {kDutch, 38}, {kFrench, 25}}));
    // The built-in list already stands in this order within each language.
    std::map<int16_t, std::vector<std::string>> listed;
    std::map<int16_t, std::vector<std::string>> sorted;
    const FakeLanguages languages = MapLanguages(true);
    for (const PhonemeRuleSource& row : BuiltInPhonemeRules()) {
        // The lookup result is dereferenced without a check, so each language code in the built-in
        // list has to be in the map. That is why this part uses the map with Danish.
        listed[*languages.LanguageId(Utf8String(row.language))].push_back(row.id);
    }
    for (const PhonemeRule& rule : table.Rules()) {
        sorted[rule.language].push_back(rule.id.CStr());
    }
    // Both maps keep the ids in the order they were met, so equality means that sorting moved no
    // rule within its language.
    EXPECT_EQ(listed, sorted);
    // Equal ids order by pattern, replacement and position.
    const PhonemeRuleSource ties[] = {{"0001", "b", "x", "GER", ppEnd},
                                      {"0001", "a", "y", "GER", ppAnywhere},
                                      {"0001", "a", "x", "GER", ppEnd},
                                      {"0001", "a", "x", "GER", ppStart}};
    // The four rows share id and language, so the later sort keys decide. Expected order: a/x at
    // the start, a/x at the end, a/y, then b/x. The a/y row has another position than both a/x
    // rows and still follows them, because the replacement is compared before the position.
    const PhonemeKeyTable tied(ties, MapLanguages(true));
    EXPECT_STREQ(tied.Rules()[0].replacement.CStr(), "x");
    EXPECT_EQ(tied.Rules()[0].position, ppStart);
    EXPECT_EQ(tied.Rules()[1].position, ppEnd);
    EXPECT_STREQ(tied.Rules()[2].replacement.CStr(), "y");
    EXPECT_STREQ(tied.Rules()[3].pattern.CStr(), "b");
}

TEST(PhonemeKeyTable, WorkedKeys) {
    const PhonemeKeyTable table(BuiltInPhonemeRules(), MapLanguages(true));
    const struct {
        const char* word;
        int16_t language;
        const char* key;
    } cases[] = {
        {"haus", kGerman, "aus"},
        {"schneider", kGerman, "s-cnaydr"},
        {"strasse", kGerman, "sdras"},
        {"knight", kEnglish, "nyght"},
        {"phone", kEnglish, "phon"},
        {"chats", kFrench, "jad"},
        {"chateaux", kFrench, "jaday"},
        {"uoy", kDutch, "ooi"},
        {"koenig", kGerman, "c\xC3\xB6-nyc"}, // "0026" inserts an o with diaeresis
        {"strasse", 99, "strasse"},           // a language without rules
        {"strasse", kDanish, "cdracce"},
    };
    // The same word gives different keys by language: strasse becomes sdras under the German
    // rules, cdracce under the Danish ones, and stays as it is for language 99, which has no
    // rules. A key may hold characters outside ASCII, as koenig shows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(Key(table, c.word, c.language), c.key);
    }
}

// A rule whose language can't be resolved isn't dropped: it is kept under kUndefinedLanguage and
// used for words of other languages too. The count of 6 is the number of Danish rows. Because
// these rules run before the word's own, strasse in German gives cdracc here instead of sdras: the
// s is already a c when the German rules see the word.
TEST(PhonemeKeyTable, UnknownLanguageRulesApplyToEveryWordFirst) {
    LogCapture log;
    const PhonemeKeyTable table(BuiltInPhonemeRules(), MapLanguages(false));
    int undefined = 0;
    for (const PhonemeRule& rule : table.Rules()) {
        undefined += rule.language == kUndefinedLanguage ? 1 : 0;
    }
    EXPECT_EQ(undefined, 6);
    // Danish first: strasse, sdrasse, cdracce; then German deletes the e.
    EXPECT_EQ(Key(table, "strasse", kGerman), "cdracc");
    EXPECT_EQ(Key(table, "strasse", kEnglish), "cdracc"); // "0213" deletes the final e
    // The log text is checked only while the capture is active; the key checks above hold either
    // way.
    if (log.Active()) {
        EXPECT_TRUE(log.Contains("Language DAN not supported"));
    }
}

// ApplyRule is static and takes one rule, so no table or language lookup is involved. In the row
// where ab becomes b, aab turns into ab; a second pass would find ab again and shorten it to b,
// which must not happen. An empty pattern and the unknown position 7 both leave the word
// unchanged.
TEST(PhonemeKeyTable, RulePositions) {
    const struct {
        const char* pattern;
        const char* replacement;
        int32_t position;
        const char* word;
        const char* result;
    } cases[] = {
        {"kn", "n", ppStart, "knie", "nie"},
        {"kn", "n", ppStart, "k", "k"}, // shorter than the pattern
        {"kn", "n", ppStart, "akn", "akn"},
        {"gh", "", ppEnd, "high", "hi"},
        {"gh", "", ppEnd, "h", "h"}, // shorter than the pattern
        {"gh", "", ppEnd, "ghost", "ghost"},
        {"ab", "x", ppWholeWord, "ab", "x"},
        {"ab", "x", ppWholeWord, "abc", "abc"},
        {"ab", "b", ppAnywhere, "aab", "ab"},          // the inserted text is not scanned again
        {"a", "aa", ppAnywhere, "aba", "aabaa"},       // and the scan goes on after it
        {"aa", "x", ppAnywhere, "aaa", "xa"},          // no overlaps
        {"\xC3\xB6", "oe", ppEnd, "k\xC3\xB6", "koe"}, // lengths in characters
        {"", "x", ppAnywhere, "abc", "abc"},
        {"a", "x", 7, "abc", "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " in " + c.word);
        // Only pattern, replacement and position are filled in; id and language keep their
        // defaults, as they have no part in the expected results.
        PhonemeRule rule;
        rule.pattern = Utf8String::FromUtf8(c.pattern);
        rule.replacement = Utf8String::FromUtf8(c.replacement);
        rule.position = c.position;
        EXPECT_STREQ(PhonemeKeyTable::ApplyRule(rule, Utf8String::FromUtf8(c.word)).CStr(),
                     c.result);
    }
}
