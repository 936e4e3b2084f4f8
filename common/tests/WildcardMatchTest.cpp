#include "common/os/PlatformWrappers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct MatchCase {
    const char16_t* pattern;
    const char16_t* text;
    bool matches;
};

TEST(WildcardMatch, TableOfPatterns) {
    const MatchCase cases[] = {
        {u"*.gcd", u"map.gcd", true},
        {u"*.gcd", u"map.GCD", false}, // case-sensitive
        {u"a?c", u"abc", true},
        {u"a?c", u"ac", false},
        {u"*ab", u"aab", true},
        {u"*ab", u"abab", true},
        {u"*", u"", true},
        {u"***", u"", true},
        {u"", u"", true},
        {u"", u"x", false},
        {u"?", u"", false},
        {u"abc", u"ab", false},
        {u"ab", u"abc", false},
        {u"a*b*c", u"aXbYc", true},
        {u"a*b", u"aXbYc", false},
        {u"*x*", u"abc", false},
        // A star must give back units when the rest of the pattern repeats itself.
        {u"*aa", u"aaa", true},
        {u"*.gcd", u"a.gcd.gcd", true},
        {u"*abc", u"ababc", true},
        // "?" after a star stands for any unit, not for a literal "?".
        {u"*?", u"ab", true},
        {u"*?b", u"ab", true},
        {u"*.?", u"a.b.c", true},
        {u"*??", u"a", false},
        // Units compare exactly, also outside ASCII.
        {u"stra\u00dfe*", u"stra\u00dfe.lv1", true},
        {u"stra\u00dfe*", u"STRA\u00dfE.lv1", false},
    };
    for (const MatchCase& c : cases) {
        EXPECT_EQ(WildcardMatch(WideString(c.pattern), WideString(c.text)), c.matches)
            << "case " << (&c - cases);
    }
}

TEST(WildcardMatch, LongTextsAreMatchedWhole) {
    // Longer than the 260-unit buffers a fixed copy would use: nothing is cut or overrun.
    const std::u16string longName = std::u16string(400, u'n') + u".gcd";
    EXPECT_TRUE(WildcardMatch(WideString(u"*.gcd"), WideString(longName.c_str())));
    EXPECT_FALSE(WildcardMatch(WideString(u"*.lv1"), WideString(longName.c_str())));
    const std::u16string longPattern = std::u16string(300, u'?') + u"*";
    EXPECT_FALSE(WildcardMatch(WideString(longPattern.c_str()), WideString(u"short")));
    EXPECT_TRUE(WildcardMatch(WideString(longPattern.c_str()), WideString(longName.c_str())));
}

} // namespace
