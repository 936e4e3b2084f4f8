/*
 * Checks how alias rules are read from a text file and how an alias index uses them to widen a
 * search. CityAliasRules turns the lines into rules, and CAliasIndex takes over those that fit its
 * unit and looks words up in them. A search for an alias word asks the primary level for the
 * rule's target and then hands the original text to the follow-up level. NameLevel stands in for
 * both levels and notes what it was asked, so the tests can check the calls as well as the hits.
 */
#include "kernel/locating/index/CityAlias.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/text/WideString.h"
#include "kernel/locating/index/IndexHit.h"
#include "kernel/locating/index/IndexSearchQuery.h"
#include "testing/LocatingTestSupport.h"

namespace {

Utf8String U(const char* text) {
    return Utf8String::FromUtf8(text);
}
// CStr may return null, which must not reach the std::string constructor; null and empty text
// therefore compare alike in these tests.
std::string S(const Utf8String& text) {
    return text.CStr() != nullptr ? text.CStr() : "";
}

// Loads a "CityAlias.txt" with the given bytes from a temporary folder.
struct AliasFile {
    // Must stay ahead of path, whose initializer uses it: members are initialized in the order
    // they are declared.
    TempTree tree;
    std::string path = tree / "CityAlias.txt";
    CityAliasRules rules;

    explicit AliasFile(const std::string& content) {
        tree.File("CityAlias.txt", content);
        rules.Load(WideString::FromUtf8(path.c_str()));
    }
};

// A level that answers a fixed set of names with one hit each (handle = position + 1) and
// records the texts it was asked for.
class NameLevel : public CDataLevel {
public:
    explicit NameLevel(std::map<std::string, bool> exactByName) : m_names(std::move(exactByName)) {}
    int32_t Search(const IndexSearchQuery& query, IndexHitSet& hits) override {
        asked.push_back(S(query.GetText()));
        uint32_t handle = 1;
        for (const auto& [name, exact] : m_names) {
            if (name == S(query.GetText())) {
                IndexHit hit;
                hit.SetSource(4, handle, 57);
                hit.Match.Matched = 1;
                hit.Match.Exact = exact ? 1 : 0;
                hit.Match.Score = exact ? 100 : 90;
                hits.Insert(hit);
            }
            ++handle;
        }
        // A fixed value that is easy to recognise, so a test can see whether the index passes a
        // level's result on.
        return 7;
    }
    std::vector<std::string> asked;

private:
    std::map<std::string, bool> m_names;
};

} // namespace

// Blanks, a tab and a carriage return at the end are trimmed and a UTF-8 byte order mark is
// skipped, but the comparison respects case and version. The single rule line behind the header
// shows the outcome: 1 rule if accepted, 0 if not.
TEST(CityAliasRules, AcceptsOnlyTheExactHeaderAfterTrimming) {
    struct Case {
        const char* header;
        bool accepted;
    } const cases[] = {
        {"## CITY ALIAS FILE V1.0", true},
        {"## CITY ALIAS FILE V1.0   \t\r", true},
        {"\xEF\xBB\xBF## CITY ALIAS FILE V1.0", true},
        {"## City Alias File V1.0", false},
        {"## CITY ALIAS FILE V1.1", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        AliasFile file(std::string(c.header) + "\nBig Apple~New York\n");
        EXPECT_EQ(file.rules.Rules().size(), c.accepted ? 1U : 0U);
    }
}

TEST(CityAliasRules, MissingFileAndWrongHeaderLeaveNoRulesAndSayWhy) {
    LogCapture log;
    CityAliasRules rules;
    // Added before the load to show that Load drops earlier rules even when the file cannot be
    // opened.
    rules.AddRule(U("a"), U("b"), U(""));
    TempTree tree;
    rules.Load(WideString::FromUtf8((tree / "absent.txt").c_str()));
    EXPECT_TRUE(rules.Rules().empty());
    AliasFile wrong("## City Alias File V1.0\na~b\n");
    EXPECT_TRUE(wrong.rules.Rules().empty());
    if (log.Active()) {
        EXPECT_TRUE(log.Contains("Couldnt open file. No rules will be loaded."));
        EXPECT_TRUE(log.Contains("File invalid or wrong version. No rules will be loaded."));
    }
}

// The alias and target are lowercased, punctuation becomes a break between words and runs of
// blanks shrink to one: "Ost-Stadt" gives "ost stadt" and "  BERLIN,  Mitte " gives "berlin
// mitte". AliasText keeps the spelling of the file. The third field is the unit, further fields
// are ignored, and text from "#" on is cut off.
TEST(CityAliasRules, SplitsLinesIntoProcessedRules) {
    LogCapture log;
    AliasFile file("## CITY ALIAS FILE V1.0\r\n"
                   "Big Apple~New York\r\n"
                   "\r\n"
                   "# a comment line\n"
                   "   \n"
                   "  # blanks before a comment\n"
                   "Old Town~New Town~\n"
                   "Ost-Stadt~  BERLIN,  Mitte ~ North ~ignored\n"
                   "no tilde here\n"
                   "Kiez~Berlin # trailing comment\n");
    const auto& rules = file.rules.Rules();
    ASSERT_EQ(rules.size(), 4U);
    EXPECT_EQ(S(rules[0].AliasText), "Big Apple");
    EXPECT_EQ(S(rules[0].ProcessedAlias), "big apple");
    EXPECT_EQ(S(rules[0].ProcessedTarget), "new york");
    EXPECT_EQ(S(rules[0].Unit), "");
    EXPECT_EQ(S(rules[1].ProcessedTarget), "new town");
    EXPECT_EQ(S(rules[1].Unit), "");
    EXPECT_EQ(S(rules[2].ProcessedAlias), "ost stadt");
    EXPECT_EQ(S(rules[2].ProcessedTarget), "berlin mitte");
    EXPECT_EQ(S(rules[2].Unit), "north");
    EXPECT_EQ(S(rules[3].ProcessedTarget), "berlin");
    if (log.Active()) {
        const std::string text = log.Text();
        // Lines count from 1 after the header: the blank-only line is 4, the one before a
        // comment 5, the line without "~" 8.
        for (const char* line : {"Invalid Format in line 4 of file ", "Invalid Format in line 5",
                                 "Invalid Format in line 8", "4 city alias rules loaded."}) {
            EXPECT_NE(text.find(line), std::string::npos) << line;
        }
        EXPECT_EQ(text.find("Invalid Format in line 2 "), std::string::npos);
    }
}

TEST(CAliasIndex, TakesTheRulesOfItsUnitAndMapsEveryAliasWord) {
    CityAliasRules rules;
    rules.AddRule(U("Big Apple"), U("New York"), U(""));
    // The blanks around "north" and the capital in the "North" asked for below must not keep the
    // two from matching.
    rules.AddRule(U("Nordhafen"), U("Hafen"), U(" north "));
    rules.AddRule(U("Suedhafen"), U("Hafen"), U("south"));
    NameLevel primary({}), follow({});

    // A rule without a unit applies to all units, and an index without a unit takes all rules.
    // "west" matches no rule's unit and is left with the general one.
    struct Case {
        const char* unit;
        std::vector<std::string> aliases;
    } const cases[] = {
        {"North", {"big apple", "nordhafen"}},
        {"", {"big apple", "nordhafen", "suedhafen"}},
        {"west", {"big apple"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        CAliasIndex index(&primary, &follow);
        index.LoadRules(rules, U(c.unit));
        ASSERT_EQ(index.AliasCount(), c.aliases.size());
        for (size_t i = 0; i < c.aliases.size(); ++i) {
            EXPECT_EQ(S(index.GetAliasName(static_cast<int32_t>(i))), c.aliases[i]);
        }
        // A position outside the list, below 0 or equal to the count, gives an empty name.
        EXPECT_EQ(S(index.GetAliasName(-1)), "");
        EXPECT_EQ(S(index.GetAliasName(static_cast<int32_t>(c.aliases.size()))), "");
        for (const char* word : {"big", "apple"}) {
            const auto targets = index.TargetsOf(U(word));
            ASSERT_EQ(targets.size(), 1U);
            EXPECT_EQ(S(targets[0]), "new york");
        }
    }
}

TEST(CAliasIndex, SearchAddsExactTargetHitsWithTheAliasNumberThenAsksTheFollowUpLevel) {
    CityAliasRules rules;
    rules.AddRule(U("Old Town"), U("Altstadt"), U(""));
    rules.AddRule(U("Big Apple"), U("New York"), U(""));
    rules.AddRule(U("Fuzzy"), U("Nearby"), U(""));
    NameLevel primary({{"new york", true}, {"nearby", false}});
    NameLevel follow({});
    CAliasIndex index(&primary, &follow);
    index.LoadRules(rules, U(""));

    IndexHitSet hits;
    // Both levels return 7, so this shows that the value comes through but not from which level.
    EXPECT_EQ(index.Search(IndexSearchQuery(U("apple"), 1, 0, 0, 0), hits), 7);
    ASSERT_EQ(hits.Size(), 1U);
    // The alias number is the rule's position counted from 0, so "Big Apple", the second rule, is
    // 1.
    EXPECT_EQ(hits.begin()->AliasId, 1);
    EXPECT_EQ(hits.begin()->HandleId, 2U);
    // Comparing the whole list also proves that the primary level was asked once, for the target
    // and not for the alias word.
    EXPECT_EQ(primary.asked, std::vector<std::string>{"new york"});
    EXPECT_EQ(follow.asked, std::vector<std::string>{"apple"});

    // Only exact target hits count; the follow-up level is asked all the same.
    IndexHitSet fuzzy;
    index.Search(IndexSearchQuery(U("fuzzy"), 1, 0, 0, 0), fuzzy);
    EXPECT_TRUE(fuzzy.IsEmpty());

    // A text that is no alias word goes to the follow-up level only.
    primary.asked.clear();
    IndexHitSet none;
    // "big apple" is a complete alias, but aliases are looked up by single words, so the two words
    // together match nothing.
    index.Search(IndexSearchQuery(U("big apple"), 1, 0, 0, 0), none);
    EXPECT_TRUE(primary.asked.empty());
    EXPECT_EQ(follow.asked.back(), "big apple");
}
