/*
 * Checks three label helpers: the sorting of label records, the outlines of road signs, and a grid
 * that refuses road numbers repeated too close together. The list and shape tests build their own
 * objects, while the grid tests share a fixture that sets up a new grid for each test. Placements
 * within one test add up, so the order of the TryPlace calls decides the later results.
 */
#include "kernel/rendering/labels/LabelList.h"
#include "kernel/rendering/labels/RoadNumberGrid.h"
#include "kernel/rendering/labels/SignShape.h"
#include "testing/PlainRenderConfiguration.h"

#include <gtest/gtest.h>

#include <string>

TEST(LabelList, SortsStablyByRankThenSecondaryKey) {
    CLabelList list;
    for (uint32_t rank : {5U, 3U, 5U}) {
        LabelRecord r;
        r.rankWord = rank;
        // Count is read before Add, so the records are named a, b and c in order of insertion, and
        // the ranks 5, 3, 5 must come out as b, a, c.
        r.text = std::u16string(1, static_cast<char16_t>(u'a' + list.Count()));
        list.Add(r);
    }
    list.Sort();
    EXPECT_EQ(list.Get(0).text, u"b");
    EXPECT_EQ(list.Get(1).text, u"a");
    EXPECT_EQ(list.Get(2).text, u"c");
    list.At(2).secondaryKey = -1;
    list.Sort();
    EXPECT_EQ(list.Get(1).text, u"c");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(SignShape, StretchesToTheTextWidth) {
    CSignShape shape(0);
    ASSERT_EQ(shape.PointCount(), 14);
    shape.Place(100, 50, 5);
    EXPECT_EQ(shape.PlacedWidth(), 20);
    EXPECT_EQ(shape.PlacedHeight(), 21);
    EXPECT_EQ(shape.PlacedPoints()[0].x, 90);
    EXPECT_EQ(shape.PlacedPoints()[0].y, 57);
    // The outline stays centred on x 100: the width of 20 started at 90, and this width of 60
    // starts at 70.
    shape.Place(100, 50, 33);
    EXPECT_EQ(shape.PlacedWidth(), 60);
    EXPECT_EQ(shape.PlacedPoints()[0].x, 70);
    CSignShape shield(1);
    ASSERT_EQ(shield.PointCount(), 22);
    EXPECT_EQ(CSignShape(7).PointCount(), 0);
    shield.Place(0, 0, 0);
    EXPECT_EQ(shield.PlacedPoints()[12].x, -2);
    EXPECT_EQ(shield.PlacedPoints()[21].y, 10);
}

class RoadNumbers : public ::testing::Test {
protected:
    void SetUp() override {
        // Map (0, 0) at pixel (0, 0): the pixel box of the view below is {0, 0, 800, 600}.
        config = MakePlainConfiguration(1.0, 400, 300);
        ASSERT_NE(config, nullptr);
        grid = std::make_unique<CRoadNumberGrid>(*config);
        ASSERT_TRUE(grid->Setup({0, 600, 800, 0}, nullptr, 0, 1.0, 100, 100));
        ASSERT_EQ(grid->CellWidth(), 100);
        ASSERT_EQ(grid->Origin().x, -100);
    }
    // Declared before the grid, so it is destroyed after the grid built from it.
    std::unique_ptr<CRenderConfiguration> config;
    std::unique_ptr<CRoadNumberGrid> grid;
};

TEST_F(RoadNumbers, IgnoresSmallRequestedCells) {
    ASSERT_TRUE(grid->Setup({0, 600, 800, 0}, nullptr, 1, 1.0, 9, 100));
    EXPECT_EQ(grid->CellWidth(), 100);
    EXPECT_EQ(grid->CellHeight(), 100);
    ASSERT_TRUE(grid->Setup({0, 600, 800, 0}, nullptr, 2, 1.0, 50, 40));
    EXPECT_EQ(grid->CellWidth(), 50);
    EXPECT_EQ(grid->CellHeight(), 40);
}

TEST_F(RoadNumbers, RefusesEqualTextsNearby) {
    EXPECT_TRUE(grid->TryPlace(3, {150, 150}, 0, u"A7"));
    // With columns 100 wide from x -100, both 150 and 160 fall in column 2, while 250 falls in
    // column 3.
    EXPECT_FALSE(grid->TryPlace(3, {160, 190}, 0, u"A7"));
    EXPECT_TRUE(grid->TryPlace(3, {160, 190}, 0, u"A8"));
    EXPECT_FALSE(grid->TryPlace(3, {250, 250}, 0, u"A7")); // diagonal neighbour
    grid->SetNeighbourCheck(false);
    EXPECT_TRUE(grid->TryPlace(3, {250, 250}, 0, u"A7"));
    EXPECT_FALSE(grid->TryPlace(3, {150, 150}, 0, u""));
    EXPECT_FALSE(grid->TryPlace(3, {-500, 150}, 0, u"B1"));
    EXPECT_FALSE(grid->TryPlace(3, {150, 5000}, 0, u"B1"));
}

TEST_F(RoadNumbers, SixTextsFillACell) {
    // The letters differ because an equal text would be refused before the cell holds six.
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(grid->TryPlace(3, {450, 450}, i, std::u16string(1, char16_t(u'a' + i))));
    }
    EXPECT_FALSE(grid->TryPlace(3, {450, 450}, 7, u"g"));
    EXPECT_EQ(grid->EntryCount(), 6);
    grid->Clear();
    EXPECT_TRUE(grid->TryPlace(3, {450, 450}, 7, u"g"));
}

TEST_F(RoadNumbers, ComparesTheFirst26Units) {
    const std::u16string forty(40, u'x');
    std::u16string other = forty;
    // Index 30 lies past the compared 26 units, so this text counts as equal to the first one.
    other[30] = u'y';
    EXPECT_TRUE(grid->TryPlace(3, {450, 450}, 0, forty));
    EXPECT_FALSE(grid->TryPlace(3, {450, 450}, 0, other));
    EXPECT_FALSE(grid->TryPlace(3, {450, 450}, 0, std::u16string(26, u'x')));
    EXPECT_TRUE(grid->TryPlace(3, {450, 450}, 0, std::u16string(25, u'x')));
}
