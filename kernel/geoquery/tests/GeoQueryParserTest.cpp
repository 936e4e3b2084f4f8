/*
 * Checks the query grammar without any map data. A parser subclass overrides the factory methods
 * that the base parser calls for leaf predicates and writes each request down as text. Tests parse
 * a statement through one helper, then compare the error message, the recorded factory calls, the
 * select and order lists, or the shape of the predicate tree. A condition can parse without error
 * and still yield no predicate, so the root pointer and the EmptyPredicate flag are checked
 * separately from the message.
 */
#include "kernel/geoquery/GeoQueryParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace geoquery {
namespace {

// A leaf that remembers how the parser asked for it.
class RecordedPredicate : public GeoPredicate {
public:
    // Every recorded leaf carries the range kind, whatever form was asked for. Tests tell leaves
    // apart by their text, not by Kind().
    explicit RecordedPredicate(std::string text) : GeoPredicate(epkRange), what(std::move(text)) {}
    std::string what;
};

// A recordset whose factory answers every leaf form with a recorded leaf (except cut and
// corridor, which no layer of the kernel supports).
class RecordingParser : public GeoQueryParser {
public:
    // Grows over the life of the parser, as ClearQuery knows nothing of it. A test that compares
    // the whole list needs a fresh parser for each query.
    std::vector<std::string> calls;
    // While false, the layer offers no set of all records, and the parser has nothing to subtract
    // from when it meets NOT.
    bool withAllRecords = false;

    // The text is copied into calls first and moved into the leaf afterwards; the other order
    // would record an emptied string.
    std::unique_ptr<GeoPredicate> Leaf(std::string what) {
        calls.push_back(what);
        return std::make_unique<RecordedPredicate>(std::move(what));
    }
    // Four different numbers, so a swapped edge shows. They come back as (-100,200) (300,-400) in
    // the range calls marked "whole".
    void GetExtent(GeoRect& out) override { out = GeoRect{-100, 200, 300, -400}; }
    std::unique_ptr<GeoPredicate> CreateAllRecordPredicate() override {
        return withAllRecords ? std::make_unique<GeoPredicate>(epkRange) : nullptr;
    }
    std::unique_ptr<GeoPredicate> CreateRangePredicate(const PointList& points, int32_t shape,
                                                       int32_t categoryMin, int32_t categoryMax,
                                                       bool wholeExtent,
                                                       int32_t mapLevel) override {
        // RECTANGLE IS (0, 10, 10, 0), for instance, is recorded as "range 31 0..255 level 0
        // (0,10) (10,0)".
        std::string text = "range " + std::to_string(shape) + " " + std::to_string(categoryMin) +
                           ".." + std::to_string(categoryMax) + (wholeExtent ? " whole" : "") +
                           " level " + std::to_string(mapLevel);
        for (const POINT& p : points) {
            text += " (" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
        }
        return Leaf(text);
    }
    std::unique_ptr<GeoPredicate> CreateNearestPredicate(const POINT& point, int32_t minElements,
                                                         int32_t maxElements, int32_t mapLevel,
                                                         const GeoRect& limit) override {
        return Leaf("nearest (" + std::to_string(point.x) + "," + std::to_string(point.y) + ") " +
                    std::to_string(minElements) + ".." + std::to_string(maxElements) + " level " +
                    std::to_string(mapLevel) + " limit " + std::to_string(limit.left) + "," +
                    std::to_string(limit.top) + "," + std::to_string(limit.right) + "," +
                    std::to_string(limit.bottom));
    }
    std::unique_ptr<GeoPredicate> CreateTextPredicate(const std::u16string& value,
                                                      const std::string& column, int32_t token,
                                                      uint16_t options) override {
        // Sixteen bits print as four hex digits, which fit here with the terminator.
        char word[8];
        std::snprintf(word, sizeof word, "%04X", options);
        // Narrows the value character by character, so test queries should keep their search texts
        // to ASCII.
        return Leaf("text " + column + " " + std::to_string(token) + " " + word + " " +
                    std::string(value.begin(), value.end()));
    }
    std::unique_ptr<GeoPredicate>
    CreateTypePredicate(int32_t typeMin, int32_t typeMax,
                        std::unique_ptr<GeoPredicate>& allRecords) override {
        // Only reports whether an all-records predicate was offered. The reference is not moved
        // from, so ownership stays with the caller.
        return Leaf("type " + std::to_string(typeMin) + ".." + std::to_string(typeMax) +
                    (allRecords ? " all" : " none"));
    }
};

// Parses the query; answers "" or the parse failure's message.
std::string Parse(RecordingParser& parser, const std::u16string& query) {
    // One parser may serve several queries in a row, hence the clearing before each parse. Only
    // ParseException is turned into text; another exception type would escape and fail the test.
    try {
        parser.ClearQuery();
        parser.ParseQuery(query.c_str());
        return "";
    } catch (const GeoQueryParser::ParseException& e) {
        return e.what();
    }
}

std::u16string Where(const std::u16string& condition) {
    return u"SELECT * WHERE " + condition;
}

TEST(GeoQueryParser, StatementErrors) {
    // Messages are compared letter for letter, so their spelling is part of the contract. A star
    // cannot be followed by further columns, a doubled NOT has a different message at the start of
    // a condition than after AND, and point lists need complete pairs and at least two points.
    // Text behind a semicolon is not parsed, which is why the lone ORDER there passes.
    struct Case {
        std::u16string query;
        std::string message;
    } const cases[] = {
        {u"SELECT *, ID WHERE TOWN IS \"A\"", "WHERE expected"},
        {u"SELECT ID TOWN IS \"A\"", "WHERE expected"},
        {u"", "Select-Statement expected"},
        {u"WHERE ID IS \"1\"", "Select-Statement expected"},
        {u"SELECT WHERE ID IS \"1\"", "select-list expected"},
        {u"SELECT ID, WHERE ID IS \"1\"", "SelectList: Column expected"},
        {u"SELECT * WHERE", "condition expected"},
        {Where(u"ID IS \"1\" WHERE"), "SELECT expected"},
        {Where(u"ID IS \"1\" ORDER ID"), "Order-by-clause: BY expected"},
        {Where(u"ID IS \"1\" ORDER BY"), "Order-by-clause: Column expected"},
        {Where(u"ID IS \"1\" ORDER BY ID,"), "Order-by-caluse: Column expected"},
        {Where(u"ID IS \"1\" OR"), "Condition: term expected"},
        {Where(u"NOT NOT ID IS \"1\""), "condition expected"},
        {Where(u"ID IS \"1\" AND NOT NOT ID IS \"1\""), "Term: negfactor expected"},
        {Where(u"(ID IS \"1\""), "Factor: Right parenthesis expected"},
        {Where(u"()"), "Factor: Condition expected after left paranthesis"},
        {Where(u"POLYGON IS (1, 2, 3)"), "List of Points: Komma expected"},
        {Where(u"POLYGON IS (1, 2)"), "List of Points: too less Coordinates"},
        {Where(u"POLYGON IS (1, 2, -X, 4)"), "List of Points: NUMERIC expected"},
        {Where(u"POLYGON IS (1, 2, 3, 4"), "List of Points: \")\" expected"},
        {Where(u"ID IS \"abc"), "ParseError: Unterminated String constant"},
        {Where(u"ID IS \"1\"; ORDER"), ""},
        {u"select * where id is \"1\" order by town", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.query.begin(), c.query.end()));
        RecordingParser parser;
        EXPECT_EQ(Parse(parser, c.query), c.message);
    }
}

TEST(GeoQueryParser, SelectAndOrderByLists) {
    RecordingParser parser;
    ASSERT_EQ(Parse(parser, u"SELECT ID, TOWN WHERE ID IS \"1\" ORDER BY TOWN, ID"), "");
    ASSERT_EQ(parser.SelectList().size(), 2U);
    EXPECT_EQ(parser.SelectList()[0].name, "ID");
    // The same token numbers, 14 for ID and 41 for TOWN, appear in the text predicate calls, so
    // select list and conditions identify a column alike.
    EXPECT_EQ(parser.SelectList()[0].token, 14);
    EXPECT_EQ(parser.SelectList()[1].name, "TOWN");
    EXPECT_EQ(parser.SelectList()[1].token, 41);
    EXPECT_FALSE(parser.IsStar());
    EXPECT_EQ(parser.OrderBy(), (std::vector<std::string>{"TOWN", "ID"}));

    // Parses again with the same parser: the two columns and the order list of the first query
    // must not survive. A star is stored as one list entry with its own token.
    ASSERT_EQ(Parse(parser, Where(u"ID IS \"1\"")), "");
    EXPECT_TRUE(parser.IsStar());
    ASSERT_EQ(parser.SelectList().size(), 1U);
    EXPECT_EQ(parser.SelectList()[0].token, tokStar);
    EXPECT_TRUE(parser.OrderBy().empty());
}

TEST(GeoQueryParser, OrChainsFlattenIntoOneNode) {
    // Both spellings must end in one node with three children. Without flattening, the root would
    // have two: the inner OR and the leaf for C.
    for (const std::u16string condition :
         {u"A IS \"1\" OR B IS \"2\" OR C IS \"3\"", u"(A IS \"1\" OR B IS \"2\") OR C IS \"3\""}) {
        RecordingParser parser;
        ASSERT_EQ(Parse(parser, Where(condition)), "");
        auto* root = dynamic_cast<OrPredicate*>(parser.Root());
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->Children().size(), 3U);
    }
}

TEST(GeoQueryParser, PredicateForms) {
    // Reading the option words: IS gives 040F, ISLIKE 050F and NEAR 058F. From the NEAR value,
    // NOTUMLAUT with NOTPHONETIC clears the low four bits (0580), NOTFUZZY clears 0400 (018F), and
    // the three additive options together set 0270 (07FF). IS accepts fewer options than NEAR, so
    // its error message lists fewer.
    struct Case {
        // Corners run left, top, right, bottom with y growing upwards, so (0, 10, 10, 0) is a
        // rectangle and (0, 0, 10, 10) is refused. Polygon points are not held to that order, and
        // their coordinates clamp to the 32-bit range. A nearest search without SEARCHLIMIT gets
        // the widest possible limit; its RADIUS is accepted but does not reach the factory.
        std::u16string condition;
        // An empty message with an empty call means the condition is valid but finds nothing to
        // search. CATEGORY IN (5, 3) is such a case: the reversed range is dropped before the
        // factory is asked.
        std::string message;
        std::string call; // the factory call, "" for none
    } const cases[] = {
        {u"CATEGORY IN (5, 3)", "", ""},
        {u"CATEGORY IN (3, 5)", "", "range 31 3..5 whole level 0 (-100,200) (300,-400)"},
        {u"CATEGORY IN (3)", "AttributePredicate: Comma expected", ""},
        {u"CATEGORY IS \"x\"", "AttributePredicate: IN expected", ""},
        {u"TYPE IN (1, 2)", "", "type 1..2 none"},
        {u"TOWN IS \"x\"", "", "text TOWN 41 040F X"},
        {u"TOWN NEAR \"x\"", "", "text TOWN 41 058F X"},
        {u"TOWN ISLIKE \"x\"", "", "text TOWN 41 050F X"},
        {u"TOWN NEAR \"x\", NOTUMLAUT, NOTPHONETIC", "", "text TOWN 41 0580 X"},
        {u"TOWN NEAR \"x\", NOTFUZZY", "", "text TOWN 41 018F X"},
        {u"TOWN NEAR \"x\", BESTMATCHONLY, ALLSTREETS, STREETSECTION", "", "text TOWN 41 07FF X"},
        {u"TOWN IS \"x\", FUZZY", "TextPredicate: ALLSTREETS or BESTMATCHONLY expected", ""},
        {u"TOWN NEAR \"x\", ID",
         "TextPredicate: NOTPHONETIC or NOTUMLAUT or BESTMATCHONLY or ALLSTREETS or "
         "STREETSECTION expected",
         ""},
        {u"TOWN LIKE \"x\"", "NEAR or IS expected", ""},
        {u"TOWN IS 5", "String expected", ""},
        {u"MAPLEVEL IS -1", "MapLevelPredicate: maplevel < 0", ""},
        {u"MAPLEVEL IS 0", "", "range 31 0..255 whole level 0 (-100,200) (300,-400)"},
        {u"MAPLEVEL IS 3", "", "range 31 0..255 whole level 3 (-100,200) (300,-400)"},
        {u"RECTANGLE IS (0, 10, 10, 0)", "", "range 31 0..255 level 0 (0,10) (10,0)"},
        {u"RECTANGLE IS (0, 0, 10, 10)",
         "RangePredicate: Points not correct for ELLIPSE or RECTANGLE", ""},
        {u"ELLIPSE IS (10, 10, 0, 0)",
         "RangePredicate: Points not correct for ELLIPSE or RECTANGLE", ""},
        {u"POLYGON IS (0, 0, 10, 10)", "", "range 29 0..255 level 0 (0,0) (10,10)"},
        {u"POLYGON IS (-5, 7, -3000000000, 3000000000)", "",
         "range 29 0..255 level 0 (-5,7) (-2147483648,2147483647)"},
        {u"RECTANGLE IS 5", "RangePredicate: List of points expected", ""},
        {u"POINT IS (1, 2) NUMELEMENTS IN (5, 1)", "NearestPredicate: min-Value > max-Value", ""},
        {u"POINT IS (1, 2) RADIUS IS 7 NUMELEMENTS IN (-5, 5)", "",
         "nearest (1,2) -5..5 level 0 limit -2147483648,2147483647,2147483647,-2147483648"},
        {u"POINT IS (1, 2) NUMELEMENTS IN (1, 5) SEARCHLIMIT IS (1, 2, 3)",
         "NearestPredicate: Comma expected after SEARCHLIMIT", ""},
        {u"POINT IS (1, 2) NUMELEMENTS IN (1, 5) SEARCHLIMIT IS (1, 9, 3, 4)", "",
         "nearest (1,2) 1..5 level 0 limit 1,9,3,4"},
        {u"POINT IS NUMELEMENTS IN (1, 5)", "RangePredicate: List of points expected", ""},
        {u"POINT IS (1, 2)", "NearestPredicate: NUMELEMENTS expected", ""},
        {u"CORRIDOR IS (0, 0, 5, 5) RADIUS IS 10", "", ""},
        {u"CUT IS (0, 0, 5, 5)", "", ""},
        {u"CUT IS (0, 0)", "List of Points: too less Coordinates", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.condition.begin(), c.condition.end()));
        RecordingParser parser;
        EXPECT_EQ(Parse(parser, Where(c.condition)), c.message);
        // After a parse error the tree and the calls are left unchecked, since a failed query
        // promises nothing about them.
        if (c.message.empty()) {
            EXPECT_EQ(parser.calls, (c.call.empty() ? std::vector<std::string>{}
                                                    : std::vector<std::string>{c.call}));
            // With a single condition the flag and the null root go together; the OR case in the
            // last test shows them apart.
            EXPECT_EQ(parser.EmptyPredicate(), c.call.empty());
            EXPECT_EQ(parser.Root() != nullptr, !c.call.empty());
        }
    }
}

TEST(GeoQueryParser, NotNeedsTheLayersAllRecordPredicate) {
    RecordingParser parser;
    // A complement needs the set of all records. Without it the NOT term vanishes quietly: no
    // error, no root, only the flag.
    ASSERT_EQ(Parse(parser, Where(u"NOT ID IS \"1\"")), "");
    EXPECT_EQ(parser.Root(), nullptr);
    EXPECT_TRUE(parser.EmptyPredicate());

    parser.withAllRecords = true;
    ASSERT_EQ(Parse(parser, Where(u"NOT ID IS \"1\"")), "");
    ASSERT_NE(parser.Root(), nullptr);
    EXPECT_EQ(parser.Root()->Kind(), epkNot);

    // Two negations cancel, and the root is the recorded leaf itself with no NOT node around it.
    // The parentheses are required, because NOT NOT is a syntax error.
    ASSERT_EQ(Parse(parser, Where(u"NOT (NOT ID IS \"1\")")), "");
    auto* leaf = dynamic_cast<RecordedPredicate*>(parser.Root());
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->what, "text ID 14 040F 1");
}

TEST(GeoQueryParser, MissingFactorEmptiesAConjunctionButNotADisjunction) {
    RecordingParser parser;
    // An AND with a part that cannot be searched can match nothing, so the usable ID leaf is
    // discarded too.
    ASSERT_EQ(Parse(parser, Where(u"ID IS \"1\" AND CUT IS (0, 0, 1, 1)")), "");
    EXPECT_EQ(parser.Root(), nullptr);
    EXPECT_TRUE(parser.EmptyPredicate());

    ASSERT_EQ(Parse(parser, Where(u"ID IS \"1\" OR CUT IS (0, 0, 1, 1)")), "");
    // An OR keeps what is left, and a single remaining branch becomes the root without an OR node.
    ASSERT_NE(dynamic_cast<RecordedPredicate*>(parser.Root()), nullptr);
    // The flag is still set although a root exists: it tells that some part was dropped, so
    // callers cannot read it as "no root".
    EXPECT_TRUE(parser.EmptyPredicate());
}

} // namespace
} // namespace geoquery
