// The routing query language: the statement grammar and its messages, the route predicate's
// values, OR of two lists, NOT, the scanner's end at a stray character and its length limit.

#include "routing/lister/view/RouteQuery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rtg::ParseRouteQuery;
using rtg::RouteRecord;
using rtg::RouteRow;
using rtg::RouteRowRequest;

// Answers every predicate with `rows` rows whose value is the alternative times 100 plus the
// row number; refuses alternatives outside 0 to 4 as the route lister does.
class FakeProvider : public rtg::RouteRowProvider {
public:
    virtual ~FakeProvider() = default;
    // The request is recorded before the range check, so a refused one still shows in `asked`.
    // False means that nothing was appended to `out`.
    bool Rows(const RouteRowRequest& request, std::vector<RouteRow>& out) override {
        asked.push_back(request);
        if (request.Alternative < 0 || request.Alternative > 4) {
            refusals.push_back(u"Value of alternative is invalid.");
            return false;
        }
        // Alternative 0 gives the values 0 and 1, alternative 1 gives 100 and 101. A value
        // therefore tells which predicate it came from, as long as `rows` stays at 100 or below.
        for (int i = 0; i < rows; ++i) {
            RouteRow row;
            row.Values.Get().vt = VT_I4;
            row.Values.Get().lVal = request.Alternative * 100 + i;
            out.push_back(std::move(row));
        }
        return true;
    }
    int rows = 2;
    std::vector<RouteRowRequest> asked;
    std::vector<std::u16string> refusals;
};

// ParseRouteQuery reports a syntax error by throwing, so the message is taken from the exception.
// A text that parses gives "(parsed)", which no case of the message table expects, so an unwanted
// success fails the comparison.
std::u16string MessageOf(const char16_t* text) {
    FakeProvider provider;
    try {
        ParseRouteQuery(text, provider);
    } catch (const rtg::RouteParseError& error) {
        return error.Message();
    }
    return u"(parsed)";
}

std::vector<LONG> Values(geoquery::GeoPredicate& condition) {
    std::vector<LONG> values;
    RouteRecord record;
    // Starts from the first row whatever was read from the condition before, so the list is
    // complete on a repeated call too.
    condition.Reset();
    while (condition.FetchNext(record)) {
        // Read without a look at `vt`, because FakeProvider fills its rows with VT_I4 alone.
        values.push_back(record.Row.Values.Get().lVal);
    }
    return values;
}

TEST(RouteQueryTest, ARoutePredicateNamesLevelRouteAndAlternative) {
    FakeProvider provider;
    rtg::RouteQuery query = ParseRouteQuery(
        u"SELECT * WHERE DETAIL IS 3 AND ROUTE IS \"r1\" AND ALTROUTE IS 0", provider);
    // No row has been fetched yet at this point: the provider is asked during the parse, once for
    // one predicate.
    ASSERT_EQ(provider.asked.size(), 1U);
    // The number in the text is one higher than the level in the request: DETAIL IS 3 asks for
    // level 2.
    EXPECT_EQ(provider.asked[0].Level, 2);
    EXPECT_EQ(provider.asked[0].Route, u"R1"); // upper-cased by the scanner
    EXPECT_EQ(provider.asked[0].Alternative, 0);
    EXPECT_FALSE(provider.asked[0].InsertCorridorObjects);
    // A star leaves the column list empty; named columns are listed in upper case, as the next
    // test shows.
    EXPECT_TRUE(query.Columns.empty());
    ASSERT_TRUE(query.Condition);
    EXPECT_EQ(Values(*query.Condition), (std::vector<LONG>{0, 1}));
}

TEST(RouteQueryTest, InsertCorridorObjectsIsTrueOnlyForOne) {
    // The value 2 is a valid number and parses, yet gives false: the flag is a comparison with 1,
    // not a test for non-zero.
    for (const auto& [value, expected] : {std::pair{u"1", true}, std::pair{u"2", false}}) {
        FakeProvider provider;
        const std::u16string text =
            std::u16string(u"Select Km, Description where DETAIL IS 2 AND ROUTE IS \"x\" and "
                           u"ALTROUTE IS 1 AND INSERTCORRIDOROBJECTS IS ") +
            value;
        rtg::RouteQuery query = ParseRouteQuery(text.c_str(), provider);
        ASSERT_EQ(provider.asked.size(), 1U);
        EXPECT_EQ(provider.asked[0].InsertCorridorObjects, expected);
        EXPECT_EQ(query.Columns, (std::vector<std::u16string>{u"KM", u"DESCRIPTION"}));
    }
}

TEST(RouteQueryTest, TwoPredicatesJoinedByOrGiveBothLists) {
    FakeProvider provider;
    // The second predicate has no parentheses. Its own ANDs still belong to it, so the OR joins
    // two whole route predicates.
    rtg::RouteQuery query =
        ParseRouteQuery(u"SELECT * WHERE (DETAIL IS 3 AND ROUTE IS \"A\" AND ALTROUTE IS 0) OR "
                        u"DETAIL IS 3 AND ROUTE IS \"A\" AND ALTROUTE IS 1",
                        provider);
    ASSERT_TRUE(query.Condition);
    EXPECT_EQ(query.Condition->Kind(), geoquery::epkOr);
    std::vector<LONG> values = Values(*query.Condition);
    // Sorted first, so that the test does not depend on the order in which the OR yields the rows
    // of its two sides.
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<LONG>{0, 1, 100, 101}));
}

TEST(RouteQueryTest, AnInvalidAlternativeEndsInConditionExpected) {
    FakeProvider provider;
    try {
        ParseRouteQuery(u"SELECT * WHERE DETAIL IS 3 AND ROUTE IS \"A\" AND ALTROUTE IS 5",
                        provider);
        FAIL() << "parsed";
    } catch (const rtg::RouteParseError& error) {
        // A refusal by the provider reaches the parser as a missing condition. The exception
        // carries the grammar's message, while the provider's own text stays on the provider's
        // side.
        EXPECT_EQ(error.Message(), u"condition expected");
    }
    EXPECT_EQ(provider.refusals, std::vector<std::u16string>{u"Value of alternative is invalid."});
}

TEST(RouteQueryTest, NotParsesButIsMarked) {
    FakeProvider provider;
    rtg::RouteQuery query = ParseRouteQuery(
        u"SELECT * WHERE NOT DETAIL IS 3 AND ROUTE IS \"A\" AND ALTROUTE IS 0", provider);
    // The parser accepts NOT and only reports it through this flag, so a caller has to look at
    // `HasNot` itself before it uses the condition.
    EXPECT_TRUE(query.HasNot);
}

TEST(RouteQueryTest, AStrayCharacterEndsTheText) {
    FakeProvider provider;
    rtg::RouteQuery query = ParseRouteQuery(
        u"SELECT * WHERE DETAIL IS 3 AND ROUTE IS \"A\" AND ALTROUTE IS 0 ; garbage (", provider);
    // Had the scanner gone on past the semicolon, the words after it would have met the grammar
    // and raised a message. The parse succeeds because the text counts as ended there.
    EXPECT_TRUE(query.Condition);
}

TEST(RouteQueryTest, EveryParseMessage) {
    // Were the name accepted, the text would end after WHERE and give "condition expected". The
    // length message shows that the scanner stops at the name.
    const std::u16string longName(1025, u'A');
    const std::u16string tooLong = u"SELECT " + longName + u" WHERE";
    // Messages are compared literally, spelling included, so a change of wording in the parser has
    // to be made here too.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"WHERE", u"Select-Statement expected"},
        {u"SELECT WHERE", u"select-list expected"},
        {u"SELECT A, WHERE", u"SelectList: Column expected"},
        {u"SELECT A DETAIL", u"WHERE expected"},
        {u"SELECT * WHERE", u"condition expected"},
        {u"SELECT * WHERE DETAIL IS 1 AND ROUTE IS \"A\" AND ALTROUTE IS 0 SELECT",
         u"SELECT expected"},
        {u"SELECT * WHERE DETAIL IS 1 AND ROUTE IS \"A\" AND ALTROUTE IS 0 OR",
         u"Condition: term expected"},
        {u"SELECT * WHERE (DETAIL IS 1 AND ROUTE IS \"A\" AND ALTROUTE IS 0) AND",
         u"Term: negfactor expected"},
        {u"SELECT * WHERE (", u"Factor: Condition expected after left paranthesis"},
        {u"SELECT * WHERE (DETAIL IS 1 AND ROUTE IS \"A\" AND ALTROUTE IS 0",
         u"Factor: Right parenthesis expected"},
        {u"SELECT * WHERE DETAIL IS 1 AND ROUTE IS \"A\" AND ALTROUTE IS 0 ORDER",
         u"Order-by-clause: BY expected"},
        {u"SELECT * WHERE DETAIL IS 1 AND ROUTE IS \"A\" AND ALTROUTE IS 0 ORDER BY",
         u"Order-by-clause: Column expected"},
        {u"SELECT * WHERE DETAIL IS 1 AND ROUTE IS \"A\" AND ALTROUTE IS 0 ORDER BY KM,",
         u"Order-by-caluse: Column expected"},
        {u"SELECT * WHERE DETAIL 1", u"IS expected"},
        {u"SELECT * WHERE DETAIL IS X", u"Numeric expected"},
        {u"SELECT * WHERE DETAIL IS 1 ROUTE", u"AND expected"},
        {u"SELECT * WHERE DETAIL IS 1 AND NAME", u"Route expected"},
        {u"SELECT * WHERE DETAIL IS 1 AND ROUTE IS r1", u"RouteString expected"},
        {u"SELECT * WHERE DETAIL IS 1 AND ROUTE IS \"A\" AND ALT", u"ALTROUTE expected"},
        {u"SELECT * WHERE DETAIL IS 1 AND ROUTE IS \"A\" AND ALTROUTE IS 0 AND X",
         u"INSERTCORRIDOROBJECTS expected"},
        {tooLong, u"ParseError: Identifier length exceeds MAX_IDENT_LEN"},
        {u"SELECT * WHERE DETAIL IS 1 AND ROUTE IS \"A",
         u"ParseError: Unterminated String constant"},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_EQ(MessageOf(text.c_str()), message) << std::string(text.begin(), text.end());
    }
}

} // namespace
