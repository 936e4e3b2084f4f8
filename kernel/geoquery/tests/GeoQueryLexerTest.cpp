/*
 * Checks how query text is cut into tokens: upper-casing, length limits, token borders, the
 * keyword table, number clamping and null input. A lexer is built over the text and NextToken is
 * called repeatedly; TokenText and the number getters describe the token read last. Most checks of
 * whole queries go through a helper that collects tokens up to the end or the first error.
 */
#include "kernel/geoquery/GeoQueryLexer.h"

#include "platform/base/Utf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace geoquery {
namespace {

struct Scanned {
    int32_t token;
    std::string text;
};

// The closing tokEnd or tokError is part of the result, so expected counts include it. Stopping
// there is necessary, since NextToken keeps answering tokEnd once the text is used up.
std::vector<Scanned> ScanAll(const std::u16string& query) {
    GeoQueryLexer lexer(query.c_str());
    std::vector<Scanned> out;
    for (;;) {
        const int32_t token = lexer.NextToken();
        out.push_back({token, platform::base::Utf16ToUtf8(lexer.TokenText())});
        if (token == tokEnd || token == tokError) {
            return out;
        }
    }
}

TEST(GeoQueryLexer, UpperCasesKeywordsIdentifiersAndStrings) {
    const auto tokens = ScanAll(u"select town where town is \"berlin\"");
    // Six words and the end token make seven.
    ASSERT_EQ(tokens.size(), 7U);
    EXPECT_EQ(tokens[0].token, tokSELECT);
    EXPECT_EQ(tokens[1].token, tokIdentifier);
    EXPECT_EQ(tokens[1].text, "TOWN");
    EXPECT_EQ(tokens[2].token, tokWHERE);
    EXPECT_EQ(tokens[4].token, tokIS);
    EXPECT_EQ(tokens[5].token, tokString);
    EXPECT_EQ(tokens[5].text, "BERLIN");
    EXPECT_EQ(tokens[6].token, tokEnd);
}

TEST(GeoQueryLexer, LengthLimits) {
    const std::u16string ident1024(MAX_IDENT_LEN, u'A');
    // The limit is inclusive and the quotes of a string do not count towards it. An unterminated
    // string that is also too long reports its length, because the limit is hit before the missing
    // quote is noticed.
    struct Case {
        std::u16string query;
        int32_t firstToken;
        std::string message; // checked for error tokens
    } const cases[] = {
        {ident1024, tokIdentifier, ""},
        {ident1024 + u"B", tokError, "ParseError: Identifier length exceeds MAX_IDENT_LEN"},
        {u"\"" + ident1024 + u"\"", tokString, ""},
        {u"\"" + ident1024 + u"B\"", tokError, "ParseError: String length exceeds MAX_IDENT_LEN"},
        {u"\"" + ident1024 + u"B", tokError, "ParseError: String length exceeds MAX_IDENT_LEN"},
        {u"\"abc", tokError, "ParseError: Unterminated String constant"},
        {std::u16string(MAX_IDENT_LEN, u'7'), tokNumber, ""},
        {std::u16string(MAX_IDENT_LEN + 1, u'7'), tokError,
         "ParseError: Number length exceeds MAX_IDENT_LEN"},
        {u"\"\"", tokString, ""},
    };
    for (const auto& c : cases) {
        // Traces the length instead of the text, which can run past a thousand characters.
        SCOPED_TRACE(c.query.size());
        GeoQueryLexer lexer(c.query.c_str());
        EXPECT_EQ(lexer.NextToken(), c.firstToken);
        if (c.firstToken == tokError) {
            EXPECT_EQ(platform::base::Utf16ToUtf8(lexer.TokenText()), c.message);
        }
    }
}

TEST(GeoQueryLexer, TokenBoundaries) {
    // A token ends where its character class ends, so "12ab" gives a number and an identifier
    // without a space between them. An underscore may continue an identifier but not start one,
    // and "_abc" ends the scan at once. A semicolon also ends it, so the open quote behind it
    // raises no error, and "1.5" stops after the 1.
    struct Case {
        std::u16string query;
        std::vector<int32_t> tokens;
    } const cases[] = {
        {u"12ab", {tokNumber, tokIdentifier, tokEnd}},
        {u"a_1 x", {tokIdentifier, tokIdentifier, tokEnd}},
        {u"_abc", {tokEnd}},
        {u"SELECT * WHERE x; garbage \"", {tokSELECT, tokStar, tokWHERE, tokIdentifier, tokEnd}},
        {u"ADDRESS WHERE ISLIKEX ISLIKE", {tokADDRESS, tokWHERE, tokIdentifier, tokISLIKE, tokEnd}},
        {u"(,-) 1.5", {tokLeftParen, tokComma, tokMinus, tokRightParen, tokNumber, tokEnd}},
        {u"", {tokEnd}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::base::Utf16ToUtf8(c.query));
        std::vector<int32_t> got;
        for (const auto& t : ScanAll(c.query)) {
            got.push_back(t.token);
        }
        EXPECT_EQ(got, c.tokens);
    }
}

TEST(GeoQueryLexer, EveryKeywordIsFoundByItsIndex) {
    // Token values of keywords equal their index in kGeoKeywords, so the table and the token
    // constants must be kept in the same order.
    for (int32_t i = 0; i < kKeywordCount; ++i) {
        GeoQueryLexer lexer(kGeoKeywords[static_cast<size_t>(i)]);
        EXPECT_EQ(lexer.NextToken(), i);
    }
}

TEST(GeoQueryLexer, NumbersSaturate) {
    GeoQueryLexer lexer(u"4294967296 2147483647 0");
    // 4294967296 is one more than 32 bits can hold. The unsigned reading stops at 4294967295 and
    // the signed one at 2147483647; neither wraps to 0.
    ASSERT_EQ(lexer.NextToken(), tokNumber);
    EXPECT_EQ(lexer.NumberUnsigned(), 4294967295U);
    EXPECT_EQ(lexer.NumberSigned(), 2147483647);
    ASSERT_EQ(lexer.NextToken(), tokNumber);
    EXPECT_EQ(lexer.NumberSigned(), 2147483647);
    ASSERT_EQ(lexer.NextToken(), tokNumber);
    EXPECT_EQ(lexer.NumberUnsigned(), 0U);
    EXPECT_EQ(lexer.NextToken(), tokEnd);
    EXPECT_EQ(lexer.NextToken(), tokEnd);
}

TEST(GeoQueryLexer, NullTextIsEmpty) {
    GeoQueryLexer lexer(nullptr);
    // Token can be asked before the first NextToken and already answers tokEnd.
    EXPECT_EQ(lexer.Token(), tokEnd);
    EXPECT_EQ(lexer.NextToken(), tokEnd);
}

} // namespace
} // namespace geoquery
