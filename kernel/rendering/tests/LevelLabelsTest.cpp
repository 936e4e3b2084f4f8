/*
 * Checks the functions that decide what the labels of a map level show: which kinds are drawn in a
 * band, where on a line a sign or name goes, and what text a street, road number, junction or town
 * gets. The line functions take the points together with the range from RealVertices, and the
 * index that LongestSegment returns counts from the start of the whole point list, markers
 * included.
 */
#include "kernel/rendering/labels/LevelLabels.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(LevelLabels, Bands) {
    // The limit on the second argument is inclusive: 50000 still draws towns, while 50001 draws
    // nothing.
    EXPECT_FALSE(BandDrawsAnything(50001));
    EXPECT_FALSE(BandDrawsAreas(0, 50001));
    EXPECT_FALSE(BandDrawsStreets(0, 50001));
    EXPECT_FALSE(BandDrawsTowns(0, 50001));
    EXPECT_TRUE(BandDrawsAreas(79, 80));
    EXPECT_FALSE(BandDrawsAreas(80, 150));
    EXPECT_TRUE(BandDrawsStreets(150, 150));
    EXPECT_TRUE(BandDrawsTowns(0, 50000));
}

TEST(LevelLabels, MarkersAreNoVertices) {
    // The points with x 255 are markers, which leaves the two real vertices at indices 1 and 2.
    const std::vector<POINT> twoReal = {{255, 0}, {10, 10}, {200, 10}, {255, 7}};
    const VertexRange range = RealVertices(twoReal);
    EXPECT_EQ(range.first, 1);
    EXPECT_EQ(range.count, 2);
    // Two real vertices: the only segment, from the first real vertex.
    EXPECT_EQ(LongestSegment(twoReal, range), 1);

    const std::vector<POINT> line = {{0, 0}, {10, 0}, {10, 100}, {20, 100}};
    EXPECT_EQ(LongestSegment(line, RealVertices(line)), 1);
    EXPECT_EQ(LineMiddle(line, RealVertices(line)).y, 50); // midpoint of the two middle ones
    // An odd number of vertices has a middle one, which is returned as it stands.
    const std::vector<POINT> odd = {{0, 0}, {7, 9}, {20, 100}};
    EXPECT_EQ(LineMiddle(odd, RealVertices(odd)).x, 7);
}

TEST(LevelLabels, OnewayArrow) {
    struct Case {
        bool forward;
        bool backward;
        double length;
        EOneway arrow;
    };
    // At scale 2 a line of 100 map units is 50 pixels: too short.
    for (Case c :
         {Case{true, false, 100.0, EOneway::owNone}, Case{true, false, 102.0, EOneway::owForward},
          Case{false, true, 500.0, EOneway::owBackward}, Case{true, true, 500.0, EOneway::owNone},
          Case{false, false, 500.0, EOneway::owNone}}) {
        // A length of 102 at scale 2 is 51 pixels, enough for an arrow, but even 500 gives none
        // unless exactly one direction is set.
        EXPECT_EQ(OnewayArrow(c.forward, c.backward, c.length, 2.0), c.arrow);
    }
}

TEST(LevelLabels, StreetNamePart) {
    EXPECT_EQ(StreetNamePart("Hauptstraße/B 1"), "Hauptstraße");
    // The escape ends before the letter x, which is no hex digit; a letter from a to f there would
    // become part of the escape.
    EXPECT_EQ(StreetNamePart("Unter den Linden\x01x"), "Unter den Linden");
    EXPECT_EQ(StreetNamePart("/A 10"), "");
}

TEST(LevelLabels, RoadNumberSigns) {
    const std::vector<POINT> line = {{10, 10}, {20, 20}, {30, 30}, {40, 40}};
    const VertexRange range = RealVertices(line);

    // Each shield has its own place: the first at the line's first point, x 10, the second at the
    // middle, (20 + 30) / 2 = 25, and the third, tested below, at the last point, x 40.
    std::vector<RoadSign> signs = RoadNumberSigns("I-95/US-1", 100, 2, line, range);
    ASSERT_EQ(signs.size(), 2U);
    EXPECT_EQ(signs[0].text, "95");
    EXPECT_EQ(signs[0].style, 0);
    EXPECT_EQ(signs[0].at.x, 10);
    EXPECT_EQ(signs[0].priority, 552);
    EXPECT_EQ(signs[1].text, "1");
    EXPECT_EQ(signs[1].style, 1);
    EXPECT_EQ(signs[1].at.x, 25);
    EXPECT_EQ(signs[1].priority, 553);

    signs = RoadNumberSigns("I-95/US-1/SR-7", 100, 0, line, range);
    ASSERT_EQ(signs.size(), 3U);
    EXPECT_EQ(signs[2].style, 2);
    EXPECT_EQ(signs[2].at.x, 40);

    signs = RoadNumberSigns("US-66", 100, 0, line, range);
    ASSERT_EQ(signs.size(), 1U);
    EXPECT_EQ(signs[0].text, "66");
    EXPECT_EQ(signs[0].at.x, 25);

    signs = RoadNumberSigns("B 96", CountryNumber(49), 0, line, range);
    ASSERT_EQ(signs.size(), 1U);
    EXPECT_EQ(signs[0].text, "B 96");
    EXPECT_EQ(signs[0].style, kPlainSign);

    // A shield whose point is a marker is left out.
    const std::vector<POINT> marked = {{255, 0}, {20, 20}, {30, 30}};
    // The first shield uses the line's first point even when that is a marker, and does not move
    // on to the first real vertex, so only the second sign remains.
    signs = RoadNumberSigns("I-95/US-1", 100, 0, marked, RealVertices(marked));
    ASSERT_EQ(signs.size(), 1U);
    EXPECT_EQ(signs[0].style, 1);

    EXPECT_EQ(CountryNumber(1049), 49);
    // Not a plain remainder: 1049 and 2100 keep their last three digits, but 350 maps to 49.
    EXPECT_EQ(CountryNumber(350), 49);
    EXPECT_EQ(CountryNumber(2100), 100);
}

TEST(LevelLabels, JunctionNames) {
    struct Case {
        const char* name;
        bool shortName;
        const char* label;
    };
    for (Case c : {Case{"Autobahnkreuz Nord (12)", true, "(12)"},
                   Case{"Autobahnkreuz Nord (12)", false, "Nord (12)"},
                   Case{"Anschlussstelle Potsdam", true, ""},
                   Case{"Anschlussstelle Potsdam", false, "Potsdam"},
                   Case{"Autobahndreieck Havelland (3)(4)", true, "(3)(4)"},
                   Case{"Kreuz (A (B) C)", true, "(A (B) C)"}}) {
        SCOPED_TRACE(c.name);
        // The short form runs from the first opening bracket, so nested and repeated brackets stay
        // whole, and it is empty without one. The long form drops the leading word.
        EXPECT_EQ(JunctionLabel(c.name, c.shortName), c.label);
    }
}

TEST(LevelLabels, TownLabelText) {
    const std::string a = PostcodePrefix("D-", 10);
    EXPECT_EQ(a, "D- ");
    EXPECT_EQ(PostcodePrefix("ABCDEFGHIJKLMN", 10), "ABCDEFGHIJ ");
    EXPECT_EQ(PostcodePrefix("", 8), "");
    EXPECT_EQ(TownLabelText("Berlin", "10115", a, "", true), "D- 10115 Berlin");
    // The postcode appears only if the flag is set and both the prefix and the postcode have text;
    // otherwise the bare name is left.
    EXPECT_EQ(TownLabelText("Berlin", "10115", "", "", true), "Berlin");
    EXPECT_EQ(TownLabelText("Berlin", "", a, "", true), "Berlin");
    EXPECT_EQ(TownLabelText("Berlin", "10115", a, "", false), "Berlin");
}

} // namespace
