/*
 * Checks how the field comparers grade an input text against a result text and report the outcome
 * as numbered flags. The cases go through one helper that sets both texts and the score, runs the
 * comparison and returns the flags. A comparer keeps settings such as the fallback postcode or the
 * second texts between comparisons, so the order of the steps inside a test matters. The town test
 * also reads a shared hit counter to tell a cached answer from a new one.
 */
#include "kernel/locating/search/FieldComparers.h"

#include <gtest/gtest.h>

#include "kernel/locating/index/LocatingStatistics.h"
#include "kernel/locating/index/Preprocessor.h"

namespace {

Utf8String U(const char* text) {
    return Utf8String::FromUtf8(text);
}

// The flags come back by reference, so a test that compares again with the same comparer first
// copies them with plain auto.
const FieldComparer::Flags& Compared(FieldComparer& comparer, const char* input, const char* result,
                                     int32_t score = 100) {
    comparer.SetInputText(U(input));
    comparer.SetResultText(U(result), 0);
    comparer.SetScore(score);
    comparer.Compare();
    return comparer.GetFlags();
}

} // namespace

TEST(FieldComparers, PostcodeFlags) {
    CPreprocessor preprocessor;
    PostcodeComparer postcode(&preprocessor);
    EXPECT_TRUE(Compared(postcode, "101 15", "10115")[0]) << "blanks are left out";
    EXPECT_FALSE(Compared(postcode, "10116", "10115")[0]);
    EXPECT_TRUE(Compared(postcode, "10116", "10115")[14]) << "an empty fallback agrees";
    // The fallback is matched as a pattern, not by equality: "1*1" agrees with 10115, while "2"
    // does not.
    postcode.SetFallbackPostcode(U("1*1"));
    EXPECT_TRUE(Compared(postcode, "10115", "10115")[14]);
    postcode.SetFallbackPostcode(U("2"));
    EXPECT_FALSE(Compared(postcode, "10115", "10115")[14]);
    // The score grades the match.
    const auto weak = Compared(postcode, "10115", "10115", 50);
    EXPECT_TRUE(weak[1]);
    EXPECT_FALSE(weak[5]);
    EXPECT_FALSE(weak[6]);
    // A score of 50 sets flag 1 and neither 5 nor 6, 75 sets flag 6 and 85 sets flag 5.
    EXPECT_TRUE(Compared(postcode, "10115", "10115", 75)[6]);
    EXPECT_TRUE(Compared(postcode, "10115", "10115", 85)[5]);
}

TEST(FieldComparers, StreetPrefixAndEmptyTexts) {
    CPreprocessor preprocessor;
    StreetComparer street(&preprocessor);
    const auto prefix = Compared(street, "Haupt", "Hauptstraße");
    EXPECT_TRUE(prefix[2]);
    EXPECT_TRUE(prefix[7]);
    EXPECT_FALSE(prefix[3]);
    // The texts differ only in the case of the first letter and still count as equal.
    const auto equal = Compared(street, "hauptstraße", "Hauptstraße");
    EXPECT_TRUE(equal[0]);
    EXPECT_TRUE(equal[3]);
    // An empty input: f2 and not f1 whatever the result holds.
    for (const char* result : {"", "Hauptstraße"}) {
        const auto empty = Compared(street, "", result, 0);
        EXPECT_TRUE(empty[2]) << result;
        EXPECT_FALSE(empty[1]) << result;
        // The expression is true only for the empty result, so two empty texts are equal.
        EXPECT_EQ(empty[0], *result == 0);
    }
    const auto noResult = Compared(street, "Hauptstraße", "");
    for (int i = 0; i < FieldComparer::kFlagCount; ++i) {
        EXPECT_EQ(noResult[i], i == 13) << i;
    }
}

TEST(FieldComparers, HouseNumbersByRangeAndSuffix) {
    CPreprocessor preprocessor;
    HouseNumberComparer number(&preprocessor);
    struct Case {
        const char* input;
        const char* result;
        bool equal;
        bool withoutSuffix;
    };
    // 7 lies within 5 to 9 and 11 does not. "7a" meets "7" only once the suffix is dropped, and
    // "12" does not meet "12 - a" even then.
    const Case cases[] = {
        {"7", "5 - 9", true, true},    {"7a", "7", false, true}, {"12", "12 - a", false, false},
        {"11", "5 - 9", false, false}, {"5", "5", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " / " + c.result);
        const auto flags = Compared(number, c.input, c.result);
        EXPECT_EQ(flags[0], c.equal);
        EXPECT_EQ(flags[16], c.withoutSuffix);
        EXPECT_EQ(flags[1], !c.equal && !c.withoutSuffix);
    }
}

// A town comparison met again is answered from the cache; one with another score is made anew,
// since two of the flags grade the score.
TEST(FieldComparers, TownComparisonsAreCachedPerTextsLanguageAndScore) {
    CPreprocessor preprocessor;
    TownComparer town(&preprocessor);
    town.SetSecondTexts(U(""), U("Mitte"), 0);
    const auto& cache = GetLocatingStatistics();
    // The counter is shared, so the test relies on its growth and not on its value.
    const uint32_t hits = cache.TownClassificationCache().hits;
    const auto first = Compared(town, "Berlin", "Berlin", 100);
    const auto again = Compared(town, "Berlin", "Berlin", 100);
    EXPECT_EQ(cache.TownClassificationCache().hits, hits + 1);
    EXPECT_EQ(first, again);
    const auto weak = Compared(town, "Berlin", "Berlin", 10);
    EXPECT_EQ(cache.TownClassificationCache().hits, hits + 1);
    EXPECT_TRUE(first[5]) << "a good score";
    EXPECT_FALSE(first[1]);
    EXPECT_FALSE(weak[5]);
    EXPECT_TRUE(weak[1]) << "a weak score";
    EXPECT_TRUE(first[2]);
    EXPECT_FALSE(first[15]) << "the town and town-part words are covered";
    // The town texts and the score below repeat the first comparison, so an answer left in the
    // cache could hide the effect of the new second texts.
    town.ClearCache();
    town.SetSecondTexts(U("Wedding"), U("Mitte"), 0);
    EXPECT_TRUE(Compared(town, "Berlin", "Berlin")[15]);
}

TEST(FieldComparers, ResultLanguageNoneIsTheDefault) {
    StreetComparer street(nullptr);
    street.SetResultText(U("x"), 57);
    EXPECT_EQ(street.Language(), 48);
    street.SetResultText(U("x"), 3);
    EXPECT_EQ(street.Language(), 3);
}
