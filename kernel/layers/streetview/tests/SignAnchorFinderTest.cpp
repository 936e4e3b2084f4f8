// The choice of the piece that carries a segment's signs, and the comparison of a drawn piece
// with it. Following a segment through the routing network is covered with a map in
// StreetViewMapAttributesTest.

#include "kernel/layers/streetview/SignAnchorFinder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint32_t kTile = 1; // column 0, row 1
// The column sits in the high 16 bits and the row in the low 16, so this is column 1, row 1: the
// neighbour of kTile across its far x border.
constexpr uint32_t kNextColumn = 1U << 16 | 1U;

// Both ends are named in the one tile with node number 0, so the cases differ only in tile and
// offsets unless a test changes a field itself.
CUniqueEdge Edge(uint32_t tile, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
    CUniqueEdge edge;
    edge.dataSetId = 49;
    edge.tileNumber = tile;
    edge.from.Set(x1, y1, 0);
    edge.to.Set(x2, y2, 0);
    return edge;
}

TEST(SignAnchorFinder, ThePieceHoldingTheMiddleOfTheLengthCarriesTheSigns) {
    struct Case {
        const char* name;
        std::vector<CUniqueEdge> pieces;
        int32_t expected;
    };
    // The expected value is an index into pieces. For lengths 10 and 50 the middle lies at 30,
    // past the first piece, so index 1 is expected. With 20 and 20 it falls exactly on the joint
    // and the earlier piece wins. The border case has lengths 4, 2 and 50: the middle is at 28 and
    // the first two reach only 6, giving index 2. An empty list also gives 0, so the result alone
    // does not prove that a piece exists.
    const Case cases[] = {
        {"no pieces", {}, 0},
        {"one piece", {Edge(kTile, 0, 0, 0, 40)}, 0},
        {"a short then a long piece", {Edge(kTile, 0, 0, 0, 10), Edge(kTile, 0, 10, 0, 60)}, 1},
        {"a long then a short piece", {Edge(kTile, 0, 0, 0, 50), Edge(kTile, 0, 50, 0, 60)}, 0},
        {"two equal pieces meet at the middle: the first",
         {Edge(kTile, 0, 0, 0, 20), Edge(kTile, 0, 20, 0, 40)},
         0},
        {"three equal pieces",
         {Edge(kTile, 0, 0, 10, 0), Edge(kTile, 10, 0, 20, 0), Edge(kTile, 20, 0, 30, 0)},
         1},
        {"pieces without length", {Edge(kTile, 5, 5, 5, 5), Edge(kTile, 5, 5, 5, 5)}, 0},
        {"a piece across the tile border counts its length",
         {Edge(kTile, 250, 0, 254, 0), Edge(kNextColumn, 0, 0, 2, 0), Edge(kTile, 200, 0, 250, 0)},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SignAnchorFinder::MiddlePiece(c.pieces), c.expected);
    }
}

TEST(SignAnchorFinder, ADrawnPieceMatchesByItsEndsInEitherOrder) {
    const CUniqueEdge piece = Edge(kTile, 10, 20, 30, 40);
    CUniqueEdge otherSet = piece;
    otherSet.dataSetId = 33;
    CUniqueEdge otherNodeNumbers = piece;
    // Only the node number changes here, and the pair must still match: position decides, not
    // numbering.
    otherNodeNumbers.from.n = 3;
    struct Case {
        const char* name;
        CUniqueEdge drawn;
        bool same;
    };
    const Case cases[] = {
        {"the same ends", piece, true},
        {"the ends reversed", Edge(kTile, 30, 40, 10, 20), true},
        {"other node numbers at the same points", otherNodeNumbers, true},
        {"one end elsewhere", Edge(kTile, 10, 20, 30, 41), false},
        {"sharing one end only, reversed", Edge(kTile, 30, 40, 10, 21), false},
        {"the same offsets in another tile", Edge(kNextColumn, 10, 20, 30, 40), false},
        {"another data set", otherSet, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SignAnchorFinder::SameEnds(piece, c.drawn), c.same);
    }
    // A piece along the tile's far border is the same as the one named in the next column.
    EXPECT_TRUE(
        SignAnchorFinder::SameEnds(Edge(kTile, 254, 5, 254, 9), Edge(kNextColumn, 0, 9, 0, 5)));
}

TEST(SignAnchorFinder, ASegmentThatCannotBeFollowedStandsAsTheDrawnPiece) {
    SignAnchorFinder finder; // bound to no map data
    std::vector<CUniqueEdge> pieces;
    // MiddlePiece gives 0 even for an empty list, so starting at -1 shows that a failed Find
    // leaves the anchor untouched.
    int32_t anchor = -1;
    EXPECT_FALSE(finder.Find(Edge(kTile, 0, 0, 0, 10), pieces, anchor));
    EXPECT_TRUE(pieces.empty());
    EXPECT_EQ(anchor, -1);
    // With no segment to compare against, the drawn piece keeps its signs instead of losing them.
    EXPECT_TRUE(finder.CarriesSigns(Edge(kTile, 0, 0, 0, 10)));
}

} // namespace
