#include "kernel/locating/index/FuzzyKeyEnumerator.h"

#include <gtest/gtest.h>

#include <string>

TEST(FuzzyKeyEnumerator, GivesTheSmallestAdmissibleTextNotBelowTheKey) {
    struct Case {
        const char* search;
        const char* key;
        uint32_t errors;
        bool prefix;
        bool found;
        const char* candidate;
    } cases[] = {
        {"ac", "ab", 2, false, true, "ab"},     // one substitution: a hit
        {"ab", "abcd", 2, false, true, "abcd"}, // two extra characters
        {"ab", "abcd", 1, false, true, "abd"},  // greater than the key: a jump
        {"ab", "abcd", 0, true, true, "abcd"},  // prefix mode: distance 0
        {"abc", "abd", 1, false, true, "abd"},
        {"abc", "abb", 0, false, true, "abc"}, // a jump to the first key not below 'abc'
        {"abc", "zzz", 0, false, false, ""},
        {"MAIN", "MXYZ", 2, true, true, "MXZN"},    // three differ: the next admissible text
        {"MAIN", "MA", 2, true, true, "MA"},        // each missing character counts once
        {"MAIN", "M", 2, true, true, "M\x01\x01N"}, // "M" itself is three away
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.search) + " at " + c.key);
        FuzzyKeyEnumerator enumerator(Utf8String(c.search), c.errors, c.prefix, 1, 0xFFFF);
        EXPECT_EQ(enumerator.NextCandidate(Utf8String(c.key)), c.found);
        EXPECT_STREQ(enumerator.GetCandidate().CStr(), c.candidate);
    }
}

TEST(FuzzyKeyEnumerator, SurrogatesAreOrdinaryCodeUnitsAndTheLargestHasNoSuccessor) {
    // U+1F600 is D83D DE00: with one error a key of the same two units is a hit, and a search
    // text that differs in the trailing unit is one error away.
    const Utf8String emoji = Utf8String::FromUtf8("a\xF0\x9F\x98\x80");
    FuzzyKeyEnumerator same(emoji, 0, false, 1, 0xFFFF);
    ASSERT_TRUE(same.NextCandidate(emoji));
    EXPECT_EQ(same.GetCandidate(), emoji);
    FuzzyKeyEnumerator one(Utf8String::FromUtf8("a\xF0\x9F\x98\x81"), 1, false, 1, 0xFFFF);
    ASSERT_TRUE(one.NextCandidate(emoji));
    EXPECT_EQ(one.GetCandidate(), emoji);

    // Key "a" followed by U+FFFF, search "b" with no error: the candidate must be above the
    // key; without a k + 1 at U+FFFF the only way up is at the first position.
    const Utf8String top = Utf8String::FromUtf8("a\xEF\xBF\xBF");
    FuzzyKeyEnumerator enumerator(Utf8String("b"), 0, false, 1, 0xFFFF);
    ASSERT_TRUE(enumerator.NextCandidate(top));
    EXPECT_STREQ(enumerator.GetCandidate().CStr(), "b");
    // No error to spend and the search text "a": nothing above U+FFFF at position 1 exists, and
    // rising at position 0 costs an error, so there is no candidate.
    FuzzyKeyEnumerator none(Utf8String("a"), 0, false, 1, 0xFFFF);
    EXPECT_FALSE(none.NextCandidate(top));
    EXPECT_TRUE(none.GetCandidate().IsEmpty());
}
