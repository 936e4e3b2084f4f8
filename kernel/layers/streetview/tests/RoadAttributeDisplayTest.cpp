// The road-attribute display's choices for one segment: which signs and marks, where they go,
// which line, and the routing-flag quick info.

#include "kernel/layers/streetview/RoadAttributeDisplay.h"
#include "interfaces/map/StreetViewInterfaces.h"
#include "kernel/layers/streetview/tests/StreetViewTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

using streetviewtest::Flag;

// Five distinct numbers above every style code used below, so an expected list shows where a sign
// came from. In the cases, 100 is the common closure sign, 101 the road editor's change, and 102,
// 103 and 104 mark direction 1, direction 2 and both.
constexpr RoadAttributeBitmaps kFixed{100, 101, 102, 103, 104};

// Symbols with closure signs shown, styles 5, 6, 20 and 48 carrying signs 5, 6, 20 and 48.
StreetSymbols ClosureSymbols() {
    StreetSymbols symbols;
    symbols.StoreFlags(sfCLOSURETOTAL | sfCHANGED);
    for (const int32_t code : {5, 6, 20, 48, 21, 22, 24}) {
        SegmentAttributeStyle& style = symbols.Style(code);
        style.enabled = true;
        style.range = 1.0;
        // The bitmap index equals the attribute code, so a 6 among the expected signs means the
        // sign of style 6.
        style.bitmapIndex = code;
        style.screenBitmapFile = u"../SIGN.bmp";
    }
    return symbols;
}

// Attribute 5 stands for cars and 6 for trucks: both together give the common sign 100, trucks
// alone their own sign 6. The expected vectors are compared whole, so the order and number of the
// signs count too.
TEST(RoadAttributeDisplay, SignsOfASegmentByItsAttributes) {
    const StreetSymbols symbols = ClosureSymbols();
    const struct {
        const char* name;
        std::map<int16_t, std::array<std::optional<RoadAttributeValue>, 2>> values;
        bool editor;
        int32_t category;
        std::vector<int32_t> signs;
        std::vector<int32_t> marks;
    } cases[] = {
        {"cars and trucks blocked in direction 1",
         {{5, Flag(true, false)}, {6, Flag(true, false)}},
         false,
         3,
         {100},
         {102}},
        {"blocked both ways",
         {{5, Flag(true, true)}, {6, Flag(true, true)}},
         false,
         3,
         {100},
         {104}},
        {"trucks only, one way: the truck sign with its arrow",
         {{6, Flag(false, true)}},
         false,
         3,
         {6},
         {103}},
        {"heavy load under a truck closure is not repeated",
         {{6, Flag(true, true)}, {48, Flag(true, true)}},
         false,
         3,
         {6},
         {104}},
        {"a pedestrian zone shows no closure without its flag",
         {{5, Flag(true, false)}, {6, Flag(true, false)}},
         false,
         kPedestrianCategory,
         {},
         {}},
        {"a road-editor change without styled attributes",
         {{300, Flag(true, false)}},
         true,
         3,
         {101},
         {}},
        {"no attributes", {}, false, 3, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SegmentAttributes attributes;
        attributes.values = c.values;
        attributes.hasRoadEditorEntries = c.editor;
        // The value 0.01 lies far below the styles' range of 1.0, so no sign drops out because of
        // its range and only the attributes, flags and category decide.
        const SegmentSigns signs = CollectSigns(symbols, kFixed, 0.01, c.category, attributes);
        EXPECT_EQ(signs.signs, c.signs);
        EXPECT_EQ(signs.marks, c.marks);
    }
}

TEST(RoadAttributeDisplay, SignGroupsAreLaidOutInAGrid) {
    const struct {
        size_t count;
        int32_t columns;
        int32_t rows;
    } cases[] = {{1, 1, 1}, {2, 2, 1}, {3, 2, 2}, {4, 2, 2}, {5, 3, 2}, {7, 3, 3}, {10, 4, 3}};
    // The expected grids have the square root of the count, rounded up, as columns and as many
    // rows as that needs: 7 signs take 3 columns and 3 rows, 10 signs take 4 and 3.
    for (const auto& c : cases) {
        const SignGrid grid = LayoutSigns(c.count);
        EXPECT_EQ(grid.columns, c.columns) << c.count;
        EXPECT_EQ(grid.rows, c.rows) << c.count;
    }
    // Five signs at sign scale 2.8: marks 2.8 x (2 x 13 + 3) down, 2.8 x (3 x 10 + 10) left.
    const SignPlacement placement = PlaceSigns(POINT{500, 500}, 5, 2.8);
    // The factors 3 and 2 in the sums above are the columns and rows of the grid for five signs.
    // Left is 2.8 x 40 = 112, down is 2.8 x 29 = 81.2, which arrives as 81 in the integer point.
    EXPECT_EQ(placement.marks.x, 500 - 112);
    EXPECT_EQ(placement.marks.y, 500 + 81);        // 81.2
    EXPECT_EQ(placement.metafileCopy.y, 500 + 98); // 98.0
}

TEST(RoadAttributeDisplay, TheLineIsTheFirstShownAttributeWithoutSign) {
    StreetSymbols symbols;
    // This reference is still used after the second Style call, and its address is compared below,
    // so Style must return a reference to an element that stays in place.
    SegmentAttributeStyle& winter = symbols.Style(esacBlockedInWinter);
    winter.enabled = true;
    winter.range = 0.5;
    winter.colour = 0xFFFFFF;
    SegmentAttributeStyle& toll = symbols.Style(esacHasTollPKW);
    toll.enabled = true;
    toll.range = 3.0;
    SegmentAttributes attributes;
    attributes.values[esacBlockedInWinter] = Flag(true, false);
    attributes.values[esacHasTollPKW] = Flag(false, false); // absent in both directions
    // The toll style is enabled and within its range, but its attribute is false in both
    // directions, so the choice passes on to the winter style.
    EXPECT_EQ(ChooseLine(symbols, 0.1, attributes), &winter);
    // The range is an open limit: at exactly 0.5 the winter style no longer counts, and nothing
    // else is left to choose.
    EXPECT_EQ(ChooseLine(symbols, 0.5, attributes), nullptr); // below the range only
    attributes.values[esacHasTollPKW] = Flag(false, true);
    // One direction is enough to make the toll attribute count, and it then wins over the winter
    // one although both are shown.
    EXPECT_EQ(ChooseLine(symbols, 0.1, attributes), &toll); // code order
}

TEST(RoadAttributeDisplay, QuickInfoNamesTheFlagsOfTheNearLabel) {
    StreetSymbols symbols;
    symbols.Style(esacBlockedInWinter).description = u"Wintersperre";
    symbols.Style(esacResidentialCar).description = u"Anlieger";
    const std::vector<RoutingFlagLabel> labels{
        {POINT{100, 100}, "FREE_FOR_DELIVERY=0$$BLOCKED_IN_WINTER=1$$RESIDENTCAR=1"}};
    // The point is 9 off the label on both axes and still hits. The names follow the order of the
    // flags in the label's text.
    EXPECT_EQ(RoutingFlagQuickInfo(labels, POINT{109, 91}, symbols), u"Wintersperre | Anlieger");
    // An offset of 10 already misses, on x alone, on y alone or on both, so the reach is less than
    // 10 in each direction.
    for (const POINT far : {POINT{110, 100}, POINT{100, 90}, POINT{90, 110}}) {
        EXPECT_EQ(RoutingFlagQuickInfo(labels, far, symbols), u"");
    }
    // The host's point may lie anywhere: far ends of the coordinate range find no label.
    const std::vector<RoutingFlagLabel> edge{{POINT{100, -100}, "BLOCKED_IN_WINTER=1"}};
    // In 32 bits the distances INT32_MIN - 100 and INT32_MAX + 100 would overflow, which is
    // undefined for signed numbers, so the comparison has to work without such a difference.
    for (const POINT far :
         {POINT{INT32_MIN, 0}, POINT{0, INT32_MAX}, POINT{INT32_MAX, INT32_MIN}}) {
        EXPECT_EQ(RoutingFlagQuickInfo(edge, far, symbols), u"");
    }
}

TEST(RoadAttributeDisplay, ValuesConvertBetweenKinds) {
    // A long keeps only its low 16 bits as a short: 0x10001 becomes 1. In the other direction a
    // short widens as unsigned, so -1 reads as 65535.
    const RoadAttributeValue wide{RoadAttributeValue::kLong, 0x10001, 0.0, {}};
    EXPECT_EQ(wide.AsShort(), 1);
    const RoadAttributeValue negative{RoadAttributeValue::kShort, -1, 0.0, {}};
    EXPECT_EQ(negative.AsLong(), 65535);
    EXPECT_DOUBLE_EQ(negative.AsDouble(), 65535.0);
    // Conversion to an integer drops the fraction instead of rounding, while the text keeps it.
    const RoadAttributeValue number{RoadAttributeValue::kDouble, 0, 3.9, {}};
    EXPECT_EQ(number.AsLong(), 3);
    EXPECT_EQ(number.AsText(), "3.9");
    const RoadAttributeValue text{RoadAttributeValue::kText, 0, 0.0, "12"};
    EXPECT_TRUE(text.AsBool());
    EXPECT_EQ(text.AsShort(), 12);
    EXPECT_FALSE((RoadAttributeValue{RoadAttributeValue::kText, 0, 0.0, "0"}).AsBool());

    // A number beyond the integer's range (the road editor's layers are outside input) comes
    // to the nearest end of that range, and one that is no number to 0.
    struct Case {
        double number;
        int16_t asShort;
        int32_t asLong;
    };
    // Doubles stop at the end of the range where a long would wrap: 70000.0 gives 32767 as a
    // short, not the 4464 of its low 16 bits, and still fits as a long. The case -3.9 shows that
    // the fraction is cut towards zero.
    for (const Case& c :
         {Case{-3.9, -3, -3}, Case{70000.0, INT16_MAX, 70000}, Case{-1e12, INT16_MIN, INT32_MIN},
          Case{1e12, INT16_MAX, INT32_MAX}, Case{std::nan(""), 0, 0}}) {
        SCOPED_TRACE(c.number);
        const RoadAttributeValue value{RoadAttributeValue::kDouble, 0, c.number, {}};
        EXPECT_EQ(value.AsShort(), c.asShort);
        EXPECT_EQ(value.AsLong(), c.asLong);
    }
}

} // namespace
