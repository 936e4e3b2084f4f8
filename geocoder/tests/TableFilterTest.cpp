// The host's filter conditions of table geocoding: what the grammar takes, how columns are
// quoted and literals bound, and the texts it refuses.

#include "geocoder/TableFilter.h"

#include <gtest/gtest.h>

namespace {

using geocoder::ReadFilterCondition;

// The SQL uses the spelling given here, whatever case the filter uses: town becomes TOWN. NAME]X
// holds a bracket so that the quoting has something to double.
const std::vector<std::u16string> kColumns = {u"ID", u"TOWN", u"PLZ", u"NAME]X", u"DONE"};

// Passed to ReadFilterCondition to quote column names. A closing bracket is doubled so that it
// cannot end the quoted name early: NAME]X gives [NAME]]X].
std::u16string Bracketed(const std::u16string& name) {
    std::u16string quoted = u"[";
    for (const char16_t c : name) {
        quoted += c;
        if (c == u']') {
            quoted += u']';
        }
    }
    return quoted + u"]";
}

TEST(TableFilter, ConditionsOfTheGrammarAreWrittenWithQuotedColumnsAndBoundValues) {
    struct Case {
        std::u16string filter;
        std::u16string sql;
        std::vector<std::u16string> values;
    };
    // Each literal turns into a ? and its text goes into values in reading order, without its
    // quotes and with a doubled quote made single: 'O''Brien' gives O'Brien. A comparison of two
    // columns binds nothing, and a blank filter succeeds with empty SQL.
    const Case cases[] = {
        {u"", u"", {}},
        {u"   ", u"", {}},
        {u"town = 'Berlin'", u"[TOWN] = ?", {u"Berlin"}},
        {u"Town='O''Brien' AND plz <> 10115", u"[TOWN] = ? AND [PLZ] <> ?", {u"O'Brien", u"10115"}},
        {u"done IS NULL or done is not null", u"[DONE] IS NULL OR [DONE] IS NOT NULL", {}},
        {u"NOT (plz >= -1.5 OR plz < 3)", u"NOT ([PLZ] >= ? OR [PLZ] < ?)", {u"-1.5", u"3"}},
        {u"plz IN ('01067', 2, 'x')", u"[PLZ] IN (?, ?, ?)", {u"01067", u"2", u"x"}},
        {u"plz BETWEEN '1' AND '9' AND town LIKE 'B%'",
         u"[PLZ] BETWEEN ? AND ? AND [TOWN] LIKE ?",
         {u"1", u"9", u"B%"}},
        {u"[name]]x] != \"town\"", u"[NAME]]X] != [TOWN]", {}},
        {u"id != 7", u"[ID] != ?", {u"7"}},
    };
    for (const Case& c : cases) {
        std::u16string error;
        const auto read = ReadFilterCondition(c.filter, kColumns, Bracketed, error);
        ASSERT_TRUE(read.has_value()) << std::string(error.begin(), error.end());
        EXPECT_EQ(read->sql, c.sql);
        std::vector<std::u16string> values;
        for (const auto& value : read->values) {
            values.push_back(value.text);
        }
        EXPECT_EQ(values, c.values);
        EXPECT_TRUE(error.empty());
    }
    std::u16string error;
    // The text alone cannot tell the number 7 from the string '7', so isText has to carry the
    // difference.
    const auto numbers =
        ReadFilterCondition(u"plz = -1.5 AND town = '7'", kColumns, Bracketed, error);
    ASSERT_TRUE(numbers.has_value());
    EXPECT_FALSE(numbers->values[0].isText);
    EXPECT_TRUE(numbers->values[1].isText);
}

TEST(TableFilter, TextsOutsideTheGrammarAreRefusedWithTheRestOfTheFilter) {
    struct Case {
        std::u16string filter;
        std::u16string rest;
    };
    // The rest starts at the first token that does not fit. After town = 'a' the condition is
    // complete, so it starts at the semicolon; town alone lacks an operator, so nothing remains. A
    // column may stand in a comparison but not in an IN list.
    const Case cases[] = {
        {u"id IN (SELECT id FROM other)", u"SELECT id FROM other)"},
        {u"upper(town) = 'X'", u"upper(town) = 'X'"},
        {u"town = 'a'; DROP TABLE t", u"; DROP TABLE t"},
        {u"town = 'a' -- comment", u"-- comment"},
        {u"secret = 1", u"secret = 1"},
        {u"town = 'open", u"'open"},
        {u"town", u""},
        {u"town = 1 OR", u""},
        {u"1 = 1 UNION SELECT 2", u"UNION SELECT 2"},
        {u"plz IN (town)", u"town)"},
        {u"town /* x */ = 1", u"/* x */ = 1"},
    };
    for (const Case& c : cases) {
        std::u16string error;
        EXPECT_FALSE(ReadFilterCondition(c.filter, kColumns, Bracketed, error).has_value())
            << std::string(c.filter.begin(), c.filter.end());
        EXPECT_EQ(error, u"Filter: unsupported condition near " + c.rest);
    }
}

TEST(TableFilter, ADeepNestingIsRefusedInsteadOfExhaustingTheStack) {
    std::u16string filter(100000, u'(');
    std::u16string error;
    EXPECT_FALSE(ReadFilterCondition(filter, kColumns, Bracketed, error).has_value());
    // Only the prefix is compared, so the test does not fix the depth at which the reader gives
    // up.
    EXPECT_EQ(error.rfind(u"Filter: unsupported condition near ", 0), 0U);
}

} // namespace
