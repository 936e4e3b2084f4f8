/*
 * Exercises the dictionaries that rewrite address text before it is searched: affixes are split
 * off and marked, full terms are abbreviated, and special characters and sounds are replaced by
 * rules. Word lists and strings are changed in place, and the tests compare the result with the
 * expected texts, weights and marks. The order in which entries of the common language 57 and of
 * the input's own language run differs between the dictionaries and decides many results. Each
 * dictionary also keeps a cache of answers, so several tests ask twice or clear it to show that a
 * cached answer equals a computed one.
 */
#include "kernel/locating/index/Dictionaries.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kernel/locating/index/RuleTables.h"
#include "testing/DictionaryTestSupport.h"
#include "testing/LocatingTestSupport.h"
#include "testing/TempTree.h"

namespace {

constexpr uint16_t kGerman = kTestGerman;
constexpr uint16_t kDutch = kTestDutch;
constexpr const char* kAUmlaut = "\xC3\xA4"; // ä

// A word fresh from the split has weight 100 and no affix mark, which is what the tests expect of
// words that no entry touched.
WordList Words(const char* text) {
    WordList words;
    words.Split(Utf8String::FromUtf8(text));
    return words;
}

// Copies the texts out as std::string, so that a whole list can be compared, and printed on
// failure, in one EXPECT.
std::vector<std::string> Texts(const WordList& words) {
    std::vector<std::string> texts;
    for (int32_t i = 0; i < words.Count(); ++i) {
        texts.emplace_back(words[i].text.CStr());
    }
    return texts;
}

// Builds a term for the affix and the abbreviation tests alike. Position 1 matches at the start of
// a word and 3 at its end; language 57 makes the term apply to every input language. In an
// abbreviation pair it is the short term's position that counts, so full terms are given 0.
FakeTerm Affix(uint32_t id, const char* text, uint8_t position, int8_t weight,
               uint16_t language = 57) {
    FakeTerm term;
    term.id = id;
    term.text = text;
    term.position = position;
    term.weight = weight;
    term.language = language;
    return term;
}

} // namespace

TEST(AffixDictionary, SplitsAndMarksAffixes) {
    Database suffix({Affix(1, "strasse", 3, 40)}, {});
    // The suffix entry cuts the word in two: "haupt" keeps the weight 100 it came with, and
    // "strasse" gets the entry's 40 and the affix mark.
    WordList words = Words("hauptstrasse");
    suffix.db.GetRegionAffixDictionary()->ProcessAffixes(words, kGerman, false);
    ASSERT_EQ(Texts(words), (std::vector<std::string>{"haupt", "strasse"}));
    EXPECT_FALSE(words[0].affix);
    EXPECT_EQ(words[0].weight, 100);
    EXPECT_TRUE(words[1].affix);
    EXPECT_EQ(words[1].weight, 40);

    // Beside a prefix "st" the split-off suffix is processed next and loses its "st".
    Database base({Affix(1, "strasse", 3, 40), Affix(2, "st", 1, 30)}, {});
    CAffixDictionary& affixes = *base.db.GetRegionAffixDictionary();
    words = Words("hauptstrasse");
    affixes.ProcessAffixes(words, kGerman, false);
    EXPECT_EQ(Texts(words), (std::vector<std::string>{"haupt", "st", "rasse"}));

    // The prefix is cut from the front, so here the first part carries the mark and the weight 30,
    // and the rest stays an ordinary word.
    words = Words("stpeter");
    affixes.ProcessAffixes(words, kGerman, false);
    ASSERT_EQ(Texts(words), (std::vector<std::string>{"st", "peter"}));
    EXPECT_TRUE(words[0].affix);
    EXPECT_EQ(words[0].weight, 30);
    EXPECT_FALSE(words[1].affix);

    // With the last argument true nothing is split: the prefix "st" still begins the word, but the
    // word stays whole and unmarked.
    words = Words("stpeter");
    affixes.ProcessAffixes(words, kGerman, true);
    EXPECT_EQ(Texts(words), (std::vector<std::string>{"stpeter"}));
    EXPECT_FALSE(words[0].affix);

    // A word equal to a prefix entry is marked, not split.
    words = Words("st peter");
    affixes.ProcessAffixes(words, kGerman, false);
    EXPECT_EQ(Texts(words), (std::vector<std::string>{"st", "peter"}));
    EXPECT_TRUE(words[0].affix);
    EXPECT_EQ(words[0].weight, 30);
}

// Position alone does not decide which suffix wins. "strasse" is stored for language 57 and runs
// before the German "asse"; once it has split the word, "asse" is not tried on "strasse", which
// would otherwise end up as "str" and "asse".
TEST(AffixDictionary, CommonEntriesComeFirstAndStopTheWord) {
    // A German suffix "asse" would cut 'hauptstr' + 'asse' if it ran before the common one.
    Database base({Affix(1, "asse", 3, 10, kGerman), Affix(2, "strasse", 3, 40)}, {});
    WordList words = Words("hauptstrasse");
    base.db.GetRegionAffixDictionary()->ProcessAffixes(words, kGerman, false);
    EXPECT_EQ(Texts(words), (std::vector<std::string>{"haupt", "strasse"}));
    // Entries of another language do not apply; language 57 input takes them all.
    words = Words("hauptgasse");
    base.db.GetRegionAffixDictionary()->ProcessAffixes(words, kDutch, false);
    EXPECT_EQ(Texts(words), (std::vector<std::string>{"hauptgasse"}));
    words = Words("hauptgasse");
    base.db.GetRegionAffixDictionary()->ProcessAffixes(words, 57, false);
    EXPECT_EQ(Texts(words), (std::vector<std::string>{"hauptg", "asse"}));
}

// AddEntry leaves the cached answers in place and Sort drops them, so an entry added later takes
// effect for words already asked only after a Sort.
TEST(AffixDictionary, CachedAnswerLastsUntilTheNextSort) {
    Database base({Affix(1, "strasse", 3, 40)}, {});
    CAffixDictionary& affixes = *base.db.GetRegionAffixDictionary();
    WordList words = Words("hauptstrasse");
    affixes.ProcessAffixes(words, kGerman, false);
    EXPECT_EQ(affixes.CacheSize(), 1U);

    CAffixEntry prefix;
    prefix.Name = "haupt";
    prefix.Language = 57;
    prefix.Position = 1;
    prefix.Weight = 5;
    affixes.AddEntry(prefix);
    EXPECT_EQ(affixes.CacheSize(), 1U); // still held after the addition
    affixes.Sort();
    EXPECT_EQ(affixes.CacheSize(), 0U);
    // The texts come out as before the new prefix; only the mark and the weight 5 on "haupt" show
    // that the answer was computed again.
    words = Words("hauptstrasse");
    affixes.ProcessAffixes(words, kGerman, false);
    EXPECT_EQ(Texts(words), (std::vector<std::string>{"haupt", "strasse"}));
    EXPECT_TRUE(words[0].affix);
    EXPECT_EQ(words[0].weight, 5);
}

TEST(AffixDictionary, AFullWordListIsNotSplit) {
    Database base({Affix(1, "strasse", 3, 40)}, {});
    std::string text;
    // Fills all places but one with short words, so that "hauptstrasse" takes the last one and a
    // split would need a place more than kMaxWords.
    for (int i = 0; i < WordList::kMaxWords - 1; ++i) {
        text += "w ";
    }
    text += "hauptstrasse";
    WordList words = Words(text.c_str());
    ASSERT_EQ(words.Count(), WordList::kMaxWords);
    base.db.GetRegionAffixDictionary()->ProcessAffixes(words, kGerman, false);
    EXPECT_EQ(words.Count(), WordList::kMaxWords);
    EXPECT_EQ(std::string(words[WordList::kMaxWords - 1].text.CStr()), "hauptstrasse");
    // The word also keeps weight 100 instead of the suffix's 40: without room for the split, the
    // entry leaves no trace on it.
    EXPECT_EQ(words[WordList::kMaxWords - 1].weight, 100);
}

// Shows what the abbreviation's position allows. Position 3 replaces the end of a word or the
// whole word and keeps the weight; position 2 replaces only a whole word and sets the weight to
// 100; position 1 replaces the start only when more text follows, so "strassenbahn" becomes
// "strnbahn" but "strasse" stays. Position 4 changes neither of its two inputs.
TEST(AbbreviationDictionary, EachPosition) {
    struct Case {
        uint8_t position;
        const char* input;
        int32_t weightIn;
        std::vector<std::string> expected;
        int32_t weightOut;
    } cases[] = {
        {3, "hauptstrasse", 40, {"hauptstr"}, 40}, // and "tstr" is not tried after it
        {3, "strasse", 40, {"str"}, 40},
        {2, "strasse", 40, {"str"}, 100},
        {2, "hauptstrasse", 40, {"hauptstrasse"}, 40},
        {1, "strassenbahn", 40, {"strnbahn"}, 40},
        {1, "strasse", 40, {"strasse"}, 40},
        {4, "strasse", 40, {"strasse"}, 40},
        {4, "hauptstrasse", 40, {"hauptstrasse"}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.position) + " " + c.input);
        // The terms are given in mixed and upper case, yet they match lower-case input and the
        // result is lower case, so the names are prepared when they are loaded.
        FakeTerm full = Affix(1, "Strasse", 0, 0);
        FakeTerm abbreviation = Affix(2, "STR", c.position, 0);
        // A trap for a second pass: "hauptstr" ends in "tstr", so if this pair ran on the first
        // pair's result the word would become "haupq".
        FakeTerm tail = Affix(3, "tstr", 0, 0);
        FakeTerm tailShort = Affix(4, "q", 3, 0);
        Database base({full, abbreviation, tail, tailShort}, {{1, 2}, {3, 4}});
        WordList words = Words(c.input);
        // Weight 40 and a set mark differ from what a fresh word has, so a kept weight can be told
        // from one reset to 100, and a cleared mark from one that was never set.
        words[0].weight = c.weightIn;
        words[0].affix = true;
        base.db.GetRegionAbbreviationDictionary()->ProcessAbbreviations(words, kGerman);
        EXPECT_EQ(Texts(words), c.expected);
        EXPECT_EQ(words[0].weight, c.weightOut);
        // A rewritten word loses its affix mark; for a word left as it was the mark is not
        // checked.
        if (c.expected[0] != c.input) {
            EXPECT_FALSE(words[0].affix);
        }
    }
}

TEST(AbbreviationDictionary, CommonEntriesFirstAndPreparedNames) {
    // "Straße" (every language) is stored as "strasse"; the German "asse" would give
    // 'hauptstrx' if it ran first.
    Database base({Affix(1,
                         "Stra\xC3\x9F"
                         "e",
                         0, 0),
                   Affix(2, "str", 3, 0), Affix(3, "asse", 0, 0, kGerman),
                   Affix(4, "x", 3, 0, kGerman)},
                  {{1, 2}, {3, 4}});
    CAbbreviationDictionary& abbreviations = *base.db.GetRegionAbbreviationDictionary();
    ASSERT_EQ(abbreviations.Entries().size(), 2U);
    WordList words = Words("hauptstrasse");
    abbreviations.ProcessAbbreviations(words, kGerman);
    EXPECT_EQ(Texts(words), (std::vector<std::string>{"hauptstr"}));
    // Only the German pair fits here, since "gasse" does not end in "strasse": "asse" is replaced
    // by "x", which proves that the entry works and was merely too late for the word above.
    words = Words("gasse");
    abbreviations.ProcessAbbreviations(words, kGerman);
    EXPECT_EQ(Texts(words), (std::vector<std::string>{"gx"}));
}

// Each pair names a full term and its abbreviation by id. {1, 2} is complete, {1, 9} has no
// abbreviation and {7, 2} no full term, so one entry remains.
TEST(AbbreviationDictionary, UnknownTermsAreLoggedAndSkipped) {
    // The capture must exist before the database, because the messages are logged while the pairs
    // are loaded.
    LogCapture log;
    Database base({Affix(1, "strasse", 0, 0), Affix(2, "str", 2, 0)},
                  {{1, 2}, {1, 9}, {7, 2}, {7, 2}});
    EXPECT_EQ(base.db.GetRegionAbbreviationDictionary()->Entries().size(), 1U);
    if (log.Active()) {
        const std::string text = log.Text();
        size_t fullTerm = 0;
        // Counts the occurrences by searching again from one character past the last hit. The pair
        // {7, 2} is given twice, but its unknown full term is reported once.
        for (size_t p = text.find("Unknown FullTerm"); p != std::string::npos;
             p = text.find("Unknown FullTerm", p + 1)) {
            ++fullTerm;
        }
        EXPECT_EQ(fullTerm, 1U);
        EXPECT_NE(text.find("Unknown Abbreviation"), std::string::npos);
    }
}

// Rows hold the character, its replacement and the language. For German input "bär" first becomes
// "baer" by the German row and then "ber" by the common one; the other order would stop at "baer".
// Dutch input has no row for "ä" and keeps it.
TEST(SpecialCharacterDictionary, LanguageEntriesFirstShorterNamesFirst) {
    Database base({}, {},
                  {{kAUmlaut, "ae", "7"}, {"ae", "e", "57"}, {"sss", "x", "7"}, {"ss", "s", "7"}});
    CSpecialCharacterDictionary& specials = *base.db.GetSpecialCharacterDictionary();
    struct Case {
        const char* input;
        uint16_t language;
        const char* expected;
    } cases[] = {
        {"b\xC3\xA4r", kGerman, "ber"}, // own entry, then the common one
        {"b\xC3\xA4r", kDutch, "b\xC3\xA4r"},
        {"b\xC3\xA4r", 57, "ber"}, // every language in language order
        {"sss", kGerman, "ss"},    // "ss" before "sss"
    };
    // In the "sss" case the shorter name turns the text into "ss" in one pass, after which "sss"
    // no longer matches; the longer name first would give "x".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Utf8String text = Utf8String::FromUtf8(c.input);
        specials.ProcessSpecialCharacters(text, c.language);
        EXPECT_STREQ(text.CStr(), c.expected);
    }
    // This text and language were already asked above, so the repeat has to give the same text
    // without adding a cache entry.
    const size_t cached = specials.CacheSize();
    Utf8String again = Utf8String::FromUtf8("b\xC3\xA4r");
    specials.ProcessSpecialCharacters(again, kGerman);
    EXPECT_STREQ(again.CStr(), "ber");
    EXPECT_EQ(specials.CacheSize(), cached);
}

// Kind 4 replaces a text wherever it occurs, kind 1 only at the start and kind 2 only when it is
// the whole text. Within a language the greater rule id runs first. For one language the common
// rules run before its own; for input in language 57 they run after those of all the others.
TEST(PhonemeDictionary, RuleOrderAndKinds) {
    // No table stands behind this dictionary; its rules are the ones added by hand below.
    CPhonemeDictionary phonemes(nullptr);
    const auto add = [&](uint16_t language, const char* id, const char* from, const char* to,
                         int32_t kind) {
        CPhonemeEntry entry;
        entry.Language = language;
        entry.RuleId = id;
        entry.Name = from;
        entry.DestName = to;
        entry.RuleKind = kind;
        phonemes.AddEntry(entry);
    };
    add(kGerman, "0001", "b", "c", 4);
    add(kGerman, "0002", "a", "b", 4); // the greater id runs first: a -> b -> c
    add(kGerman, "0003", "ph", "f", 1);
    add(kDutch, "0300", "c", "k", 4);
    add(57, "0900", "kk", "q", 2);
    struct Case {
        const char* input;
        uint16_t language;
        const char* expected;
    } cases[] = {
        {"aa", kGerman, "cc"},    {"ph", kGerman, "f"},    // kind 1 on a text equal to its name
        {"phil", kGerman, "fil"}, {"aph", kGerman, "cph"}, // kind 1 only at the start
        {"aa", 57, "q"},      // German, then Dutch, then the common rules
        {"kk", kGerman, "q"}, // common rules first, whole text
        {"kkk", kGerman, "kkk"},
    };
    // The case "aa" in language 57 needs the full chain: German gives "bb" and then "cc", Dutch
    // gives "kk", and only then can the common whole-text rule make "q". With German input the
    // common rule has already run, and "cc" stays.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Utf8String text = c.input;
        phonemes.ProcessPhonemes(text, c.language);
        EXPECT_STREQ(text.CStr(), c.expected);
    }
}

// The built-in rules as the dictionary loads them from a folder without a stored table: every
// language's words are rewritten by its own block, in the block's order.
TEST(PhonemeDictionary, BuiltInRulesGiveTheKeysOfEachLanguage) {
    TempTree tree;
    // The ids in the cases refer to this mapping. "strasse" is asked for both 7 and 8 and gets two
    // different keys, so a rule block applied to the wrong language would show.
    const FakeLanguages languages{{{"GER", 7}, {"DAN", 8}, {"ENG", 11}, {"DUT", 9}, {"FRE", 13}}};
    PhonemeTable table;
    table.SetSource(&languages);
    table.SetDirectory(tree.Root() + "/");
    // The folder is new and empty, so there is no stored table to open and the load falls back on
    // the built-in rules.
    ASSERT_EQ(table.Load(false), 0);
    CPhonemeDictionary phonemes(&table);
    ASSERT_EQ(phonemes.Init(), 0);
    const struct {
        const char* word;
        uint16_t language;
        const char* key;
    } cases[] = {
        {"haus", 7, "aus"},        {"schneider", 7, "s-cnaydr"},
        {"strasse", 7, "sdras"},   {"knight", 11, "nyght"},
        {"phone", 11, "phon"},     {"chats", 13, "jad"},
        {"chateaux", 13, "jaday"}, {"uoy", 9, "ooi"},
        {"strasse", 8, "cdracce"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        Utf8String text = Utf8String::FromUtf8(c.word);
        phonemes.ProcessPhonemes(text, c.language);
        EXPECT_STREQ(text.CStr(), c.key);
    }
}

// The special characters have to be ready before the region affixes are loaded, because "Straße"
// is turned into "strasse" on the way in. Without that the split of "hauptstrasse" below would
// find no entry.
TEST(DictionaryDb, InitOrderCachesAndEntriesWithSpecialCharacters) {
    LogCapture log;
    // No abbreviation data at all; the affix "Straße" is stored with its special character.
    Database base({Affix(1,
                         "Stra\xC3\x9F"
                         "e",
                         3, 40)},
                  {});
    EXPECT_EQ(base.db.GetRegionAbbreviationDictionary()->Entries().size(), 0U);
    ASSERT_EQ(base.db.GetRegionAffixDictionary()->Entries().size(), 1U);
    EXPECT_STREQ(base.db.GetRegionAffixDictionary()->Entries()[0].Name.CStr(), "strasse");

    // From here on every dictionary is asked once, so that the caches have had a chance to fill
    // before they are cleared.
    WordList words = Words("hauptstrasse");
    base.db.GetRegionAffixDictionary()->ProcessAffixes(words, kGerman, false);
    EXPECT_EQ(Texts(words), (std::vector<std::string>{"haupt", "strasse"}));
    base.db.GetRegionAbbreviationDictionary()->ProcessAbbreviations(words, kGerman);
    base.db.GetLinkAffixDictionary()->ProcessAffixes(words, kGerman, true);
    base.db.GetLinkAbbreviationDictionary()->ProcessAbbreviations(words, kGerman);
    Utf8String text = "x";
    base.db.GetPhonemeDictionary()->ProcessPhonemes(text, kGerman);
    base.db.GetSpecialCharacterDictionary()->ProcessSpecialCharacters(text, kGerman);

    base.db.ClearCaches();
    EXPECT_EQ(base.db.GetRegionAffixDictionary()->CacheSize(), 0U);
    EXPECT_EQ(base.db.GetRegionAbbreviationDictionary()->CacheSize(), 0U);
    EXPECT_EQ(base.db.GetLinkAffixDictionary()->CacheSize(), 0U);
    EXPECT_EQ(base.db.GetLinkAbbreviationDictionary()->CacheSize(), 0U);
    EXPECT_EQ(base.db.GetPhonemeDictionary()->CacheSize(), 0U);
    EXPECT_EQ(base.db.GetSpecialCharacterDictionary()->CacheSize(), 0U);
    // Clearing the caches drops only answers; the loaded entries stay and need no new Init.
    EXPECT_EQ(base.db.GetRegionAffixDictionary()->Entries().size(), 1U);

    if (log.Active()) {
        const std::string t = log.Text();
        const size_t special = t.find("Initializing special characters dictionary");
        const size_t affix = t.find("Initializing region affix dictionary");
        const size_t abbreviation = t.find("Initializing region abbreviation dictionary");
        // The search starts at the region abbreviation message, so a "0 entries added" logged by
        // an earlier dictionary is not taken for this one.
        const size_t zero = t.find("0 entries added", abbreviation);
        const size_t link = t.find("Initializing link abbreviation dictionary");
        const size_t phoneme = t.find("Initializing phoneme dictionary");
        EXPECT_LT(special, affix);
        EXPECT_LT(affix, abbreviation);
        EXPECT_LT(abbreviation, zero);
        EXPECT_LT(zero, link);
        EXPECT_LT(link, phoneme);
        // A missing message yields npos, the largest value. That fails any of the comparisons
        // above where it stands on the left, but the phoneme position stands only on the right and
        // needs this check of its own.
        EXPECT_NE(phoneme, std::string::npos);
    }
}

// A cached answer is the one the dictionary computes: word lists that agree in their texts and
// fields but not in a word's weight, affix mark, digits mark or span are each answered as they
// came, whichever was asked first.
TEST(WordListDictionaries, ACachedAnswerIsTheComputedAnswer) {
    using Change = void (*)(WordRecord&);
    // Each change sets one field of a word and leaves its text alone, so a cache that looked only
    // at the texts would mix up the two lists.
    const std::pair<const char*, Change> changes[] = {
        {"weight", [](WordRecord& word) { word.weight = 70; }},
        {"affix", [](WordRecord& word) { word.affix = true; }},
        {"numeric", [](WordRecord& word) { word.numeric = true; }},
        {"span", [](WordRecord& word) { word.span = 2; }},
    };
    // Writes out all the fields that a change can touch, so that a difference in one of them makes
    // the lists unequal.
    const auto attributes = [](const WordList& words) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < words.Count(); ++i) {
            out.push_back(std::string(words[i].text.CStr()) + " " +
                          std::to_string(words[i].weight) + " " + std::to_string(words[i].affix) +
                          std::to_string(words[i].numeric) + " " + std::to_string(words[i].span));
        }
        return out;
    };
    const auto process = [](Database& base, bool affixes, WordList& words) {
        if (affixes) {
            base.db.GetRegionAffixDictionary()->ProcessAffixes(words, kGerman, false);
        } else {
            base.db.GetRegionAbbreviationDictionary()->ProcessAbbreviations(words, kGerman);
        }
    };
    for (const bool affixes : {true, false}) {
        for (const auto& [name, change] : changes) {
            SCOPED_TRACE(std::string(affixes ? "affixes, " : "abbreviations, ") + name);
            // Neither "strasse" nor "str" fits the word "am", whose field is changed, so the
            // change must come through, while "hauptstrasse" gives both dictionaries something to
            // do.
            const std::vector<FakeTerm> terms = {Affix(1, "strasse", 3, 40), Affix(2, "str", 3, 0)};
            Database fresh(terms, {{1, 2}});
            Database shared(terms, {{1, 2}});
            WordList plain = Words("am hauptstrasse");
            WordList changed = plain;
            change(changed[0]);
            WordList expected = changed;
            process(fresh, affixes, expected);
            // The unchanged list goes first and leaves its answer in the shared cache; the changed
            // list then has to get what the fresh database computed for it.
            process(shared, affixes, plain);
            process(shared, affixes, changed);
            EXPECT_EQ(attributes(changed), attributes(expected));
            // Guards the check above: if the change did not show in the result, a wrongly shared
            // answer would pass as equal.
            EXPECT_NE(attributes(changed), attributes(plain));
        }
    }
}

namespace {

// Every code of the built-in special-character table with an id in the order the table lists
// it, "FRE" (no rows of its own) after them and "UND" 57; `missing` gets none.
FakeLanguages BuiltInTableLanguages(const std::string& missing = "") {
    std::map<std::string, int16_t> ids;
    int16_t next = 100;
    for (const SpecialCharacterSource& row : BuiltInSpecialCharacters()) {
        // A code keeps the id of its first row, so the numbers rise in table order; input in
        // language 57 applies the rows by that order.
        if (ids.count(row.language) == 0 && row.language != missing) {
            ids[row.language] = next++;
        }
    }
    ids["FRE"] = next;
    // Set after the loop, so that 57 replaces an id that rows with this code may have been given
    // there.
    ids["UND"] = 57;
    return FakeLanguages(ids);
}

// The special-character dictionary of a database whose table file was built from the built-in
// rows and is then opened as a stored table.
struct BuiltInSpecials {
    explicit BuiltInSpecials(const LanguageResolver& languages) : dictionary(&opened) {
        built.SetSource(&languages);
        built.SetDirectory(tree.Root() + "/");
        // Builds and stores the table; this has to come before the second load, which is to find
        // the file in place.
        EXPECT_EQ(built.Load(true), 0);
        opened.SetSource(&languages);
        opened.SetDirectory(tree.Root() + "/");
        EXPECT_EQ(opened.Load(false), 0);
        // Init takes its entries from the opened table, so it follows the load.
        dictionary.Init();
    }
    std::string Process(const char* word, uint16_t language) {
        Utf8String text = Utf8String::FromUtf8(word);
        dictionary.ProcessSpecialCharacters(text, language);
        return text.CStr();
    }

    // The dictionary is given the address of the opened table and is therefore declared after it;
    // the folder comes first and is removed last.
    TempTree tree;
    SpecialCharacterTable built;
    SpecialCharacterTable opened;
    CSpecialCharacterDictionary dictionary;
};

} // namespace

TEST(SpecialCharacterDictionary, BuiltInTableThroughTheStoredFile) {
    const FakeLanguages languages = BuiltInTableLanguages();
    BuiltInSpecials specials(languages);
    ASSERT_EQ(specials.dictionary.Entries().size(), 731u);
    // The id is dereferenced without a check, so a code asked for here must be one that
    // BuiltInTableLanguages has given an id.
    const auto id = [&](const char* code) {
        return static_cast<uint16_t>(*languages.LanguageId(Utf8String(code)));
    };
    const struct {
        const char* language;
        const char* word;
        const char* expected;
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
         "ber ete"}, // no UND row for ü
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
        // Every row, the lowest language id first: German "Ö" before the others' "Ö".
        {"UND", "\xC3\x96\xC3\x9F\xC4\x8D", "Oessc"},
    };
    // The "Ö" cases show that a language's own rows count: "o" for ICE and NOR, "O" for DAN, SWE
    // and FIN. In the last case the rows of all languages apply, and "Ößč" becomes "Oe", "ss" and
    // "c".
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.word);
        EXPECT_EQ(specials.Process(c.word, id(c.language)), c.expected);
    }
}

// Without an id for "GRE" its rows are not dropped but treated as common ones. German input then
// has "Ά" changed to "Α" by a Greek row, and "ß" to "ss" by its own.
TEST(SpecialCharacterDictionary, ABuiltInRowOfAnUnknownLanguageAppliesToEveryLanguage) {
    const FakeLanguages languages = BuiltInTableLanguages("GRE");
    BuiltInSpecials specials(languages);
    const uint16_t german = static_cast<uint16_t>(*languages.LanguageId(Utf8String("GER")));
    EXPECT_EQ(specials.Process("\xCE\x86\xC3\x9F", german), "\xCE\x91ss");
}
