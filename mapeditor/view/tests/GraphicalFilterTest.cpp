/*
 * Checks how a host's flat filter array becomes an SQL condition with bound values, without a
 * database. Read packs entries into an array and parses it into a GraphicalFilter, from which
 * FilterWhere builds the text, with question marks for the values, and the list of values in the
 * same order. A condition takes two entries, the field with its value and then the comparison, and
 * a joiner entry links it to the next, so one condition has 2 entries and two have 5.
 */
#include "mapeditor/view/GraphicalFilter.h"

#include "interfaces/mapeditor/MapEditorTypes.h"
#include "testing/MapObjectArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using fixtures::MapObjectArray;
using fixtures::ObjectEntry;
using meview::BoundValue;
using meview::FilterWhere;
using meview::GraphicalFilter;
using meview::ReadGraphicalFilter;

// The array lives only for this call, so what the tests later read from the filter has to be the
// filter's own copy.
HRESULT Read(const std::vector<ObjectEntry>& entries, GraphicalFilter& filter) {
    MapObjectArray array(entries);
    return ReadGraphicalFilter(array.Get(), filter);
}

TEST(GraphicalFilter, LayerListAndDescriptionBecomeBoundConditions) {
    GraphicalFilter filter;
    ASSERT_EQ(Read({{ftLAYER, u"1, 2"},
                    {{}, fcSQL_IN},
                    {{}, fcSQL_AND},
                    {ftDESCRIPTION, u"Depot"},
                    {{}, fcSQL_LIKE}},
                   filter),
              S_OK);
    const auto statement = FilterWhere(filter);
    EXPECT_EQ(statement.text, u"(%AttrTab%.Layer IN (?, ?) AND %AttrTab%.Description LIKE ?)");
    // The list "1, 2" yields one integer per question mark, and the LIKE text gains a percent sign
    // on both sides so that it matches anywhere in the description.
    EXPECT_EQ(statement.values, (std::vector<BoundValue>{1, 2, std::u16string(u"%Depot%")}));
}

TEST(GraphicalFilter, ValuesStayOutOfTheStatementText) {
    GraphicalFilter filter;
    ASSERT_EQ(Read({{ftDESCRIPTION, u"O'Neil"}, {{}, fcSQL_NOT_LIKE}}, filter), S_OK);
    auto statement = FilterWhere(filter);
    EXPECT_EQ(statement.text, u"(%AttrTab%.Description NOT LIKE ?)");
    EXPECT_EQ(statement.values, (std::vector<BoundValue>{std::u16string(u"%O'Neil%")}));

    // The same filter is read a second time. One condition in the text shows that a successful
    // read replaces the earlier content and does not add to it.
    ASSERT_EQ(Read({{ftDESCRIPTION, u"1) OR 1=1 --"}, {{}, fcSQL_LIKE}}, filter), S_OK);
    statement = FilterWhere(filter);
    EXPECT_EQ(statement.text, u"(%AttrTab%.Description LIKE ?)");
    EXPECT_EQ(statement.values, (std::vector<BoundValue>{std::u16string(u"%1) OR 1=1 --%")}));
}

TEST(GraphicalFilter, RefusedArraysLeaveTheFilter) {
    // A filter with one valid condition, ID in the list "4", serves as the content that a refused
    // read must leave untouched.
    const GraphicalFilter before{{ftID, fcSQL_IN, 0, u"4", {4}}};
    struct Case {
        const char* name;
        std::vector<ObjectEntry> entries;
    };
    // Lengths 3 and 4 lie between the valid 2 and 5. The other cases have a valid length and fail
    // on their content: a list with foreign text, an empty list, a joiner used as a comparison, a
    // later field that cannot be filtered, and a field id that is text.
    const std::vector<Case> cases{
        {"three columns", {{ftLAYER, u"1"}, {{}, fcSQL_IN}, {{}, fcSQL_AND}}},
        {"four columns", {{ftLAYER, u"1"}, {{}, fcSQL_IN}, {{}, fcSQL_AND}, {ftLAYER, u"2"}}},
        {"injected integer list", {{ftLAYER, u"1) OR 1=1 --"}, {{}, fcSQL_IN}}},
        {"empty integer list", {{ftID, u""}, {{}, fcSQL_IN}}},
        {"comparison outside", {{ftLAYER, u"1"}, {{}, fcSQL_OR}}},
        {"unsupported later id",
         {{ftLAYER, u"1"}, {{}, fcSQL_IN}, {{}, fcSQL_OR}, {ftPENCOLOR, u"1"}, {{}, fcSQL_IN}}},
        {"id that is no number", {{{}, u"x"}, {{}, fcSQL_IN}}},
    };
    for (const auto& c : cases) {
        GraphicalFilter filter = before;
        EXPECT_EQ(Read(c.entries, filter), E_INVALIDARG) << c.name;
        EXPECT_EQ(filter, before) << c.name;
    }
    // A variant that holds no array is refused in the same way as a malformed array.
    GraphicalFilter filter = before;
    VARIANT empty;
    VariantInit(&empty);
    EXPECT_EQ(ReadGraphicalFilter(empty, filter), E_INVALIDARG);
    EXPECT_EQ(filter, before);
}

TEST(GraphicalFilter, FirstUnsupportedIdClearsAndJoinerZeroEndsTheChain) {
    GraphicalFilter filter{{ftID, fcSQL_IN, 0, u"4", {4}}};
    // An unsupported field in first place is no error: the read succeeds and empties the filter,
    // which gives an empty condition text. In a later place the same field is refused, as the
    // table of refused arrays shows.
    ASSERT_EQ(Read({{ftPENCOLOR, u"1"}, {{}, fcSQL_IN}}, filter), S_OK);
    EXPECT_TRUE(filter.empty());
    EXPECT_TRUE(FilterWhere(filter).text.empty());

    ASSERT_EQ(
        Read({{ftTEXTOUT, u"a"}, {{}, fcSQL_LIKE}, {{}, 0}, {ftPENCOLOR, u"1"}, {{}, 99}}, filter),
        S_OK);
    // The joiner 0 stops the reading, so neither the unsupported field nor the comparison 99 after
    // it is looked at, and one condition remains.
    ASSERT_EQ(filter.size(), 1u);
    EXPECT_EQ(FilterWhere(filter).text, u"(%AttrTab%.TextOut LIKE ?)");
}

TEST(GraphicalFilter, OrChainEndingInAnIntegerList) {
    GraphicalFilter filter;
    // Numbers given as numbers convert to their text, as a host's script passes them.
    ASSERT_EQ(Read({{ftOBJECTGROUP, u"Red"},
                    {{}, fcSQL_IN},
                    {{}, fcSQL_OR},
                    {ftID, 7},
                    {{}, fcSQL_NOT_IN}},
                   filter),
              S_OK);
    const auto statement = FilterWhere(filter);
    EXPECT_EQ(statement.text, u"(%AttrTab%.ObjectGroup IN (?) OR %AttrTab%.ID NOT IN (?))");
    EXPECT_EQ(statement.values, (std::vector<BoundValue>{std::u16string(u"%Red%"), 7}));
}

TEST(IntegerList, Forms) {
    struct Case {
        std::u16string text;
        bool valid;
        std::vector<int32_t> numbers;
    };
    // Blanks and tabs around a number and a minus sign are accepted. An empty item, as in "1,," or
    // after a last comma, refuses the whole list, and so do a missing comma, a hexadecimal form
    // and 99999999999, which exceeds the 32-bit maximum 2147483647.
    const std::vector<Case> cases{
        {u"12", true, {12}},  {u" 1 ,\t-2,3 ", true, {1, -2, 3}},
        {u"1,,2", false, {}}, {u"1,", false, {}},
        {u"1 2", false, {}},  {u"99999999999", false, {}},
        {u"0x10", false, {}}, {u"", false, {}},
    };
    for (const auto& c : cases) {
        std::vector<int32_t> numbers;
        EXPECT_EQ(meview::ParseIntegerList(c.text, numbers), c.valid);
        // A refused list must leave no partial result: "1,,2" gives an empty vector although its
        // first number is valid.
        EXPECT_EQ(numbers, c.numbers);
    }
}

} // namespace
