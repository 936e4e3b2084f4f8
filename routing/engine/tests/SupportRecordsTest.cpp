// The search boxes, bounds, matrix orientation and result copies, and the statistics copy.

#include "routing/engine/search/SupportRecords.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace rtg;

// A standard link description over nodes in the given tiles, with a link point.
CStandardLinkDesc Link(std::vector<uint32_t> tiles, LinkPoint point) {
    // The ids differ only by tile, so boxes built from these links depend on the tiles alone. The
    // node count is stored as int16_t, which limits the list to 32767 tiles.
    CStandardLinkDesc link;
    link.m_nNodeCount = static_cast<int16_t>(tiles.size());
    link.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(tiles.size());
    for (size_t i = 0; i < tiles.size(); ++i) {
        link.m_pRtgNodeIds[i] = CUniqueID(49, tiles[i], 1);
    }
    link.m_pLinkPoint = std::make_unique<LinkPoint>(point);
    return link;
}

// Takes the links by value and moves each into the array, so the node ids and link point change
// owner without being duplicated. Callers move their vector in for the same reason.
CLinkDesc Desc(std::vector<CStandardLinkDesc> links) {
    CLinkDesc desc;
    desc.m_nLinkCount = static_cast<uint32_t>(links.size());
    desc.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(links.size());
    for (size_t i = 0; i < links.size(); ++i) {
        desc.m_pLinkList[i] = std::move(links[i]);
    }
    return desc;
}

// Packs x into the high 16 bits and y into the low ones: Tile(5, 7) is 0x00050007. The cast comes
// before the shift because a uint16_t would otherwise be promoted to a signed int, which a large x
// could overflow.
constexpr uint32_t Tile(uint16_t x, uint16_t y) {
    return (static_cast<uint32_t>(x) << 16) | y;
}

TEST(SupportRecords, BoxesCoverEveryNodeOfBothSides) {
    std::vector<CStandardLinkDesc> startLinks;
    startLinks.push_back(Link({Tile(5, 7), Tile(6, 7)}, {10.5, 20.9}));
    startLinks.push_back(Link({Tile(4, 9)}, {-3.7, 50.0}));
    const CLinkDesc start = Desc(std::move(startLinks));
    std::vector<CStandardLinkDesc> destLinks;
    destLinks.push_back(Link({Tile(12, 2)}, {900.0, 1.0}));
    const CLinkDesc destination = Desc(std::move(destLinks));

    TileBox box;
    LinkPoint first;
    StartDestinationBox(start, destination, box, first);
    // Over the tiles (5,7), (6,7), (4,9) and (12,2) the first coordinate spans 4..12 and the
    // second 2..9. The point returned is that of the first start link.
    EXPECT_EQ(box.FirstMin(), 4);
    EXPECT_EQ(box.FirstMax(), 12);
    EXPECT_EQ(box.SecondMin(), 2);
    EXPECT_EQ(box.SecondMax(), 9);
    EXPECT_EQ(first.x, 10.5);
    EXPECT_EQ(first.y, 20.9);

    // The one-to-many box takes one start description only.
    OneToManyStartBox(start.m_pLinkList[0], &destination, 1, box);
    // Without start link (4,9) the minimum rises from 4 to 5 and the second maximum falls from 9
    // to 7. The box is reused from above, so this also shows that the call discards its old
    // extent.
    EXPECT_EQ(box.FirstMin(), 5);
    EXPECT_EQ(box.SecondMax(), 7);
    EXPECT_EQ(box.FirstMax(), 12);

    const LinkPointBox bounds = LinkPointBounds(&start, 1, &destination, 1);
    // -3.7 becomes -3: coordinates are cut toward zero, where rounding down would give -4.
    EXPECT_EQ(bounds.minX, -3);
    EXPECT_EQ(bounds.maxX, 900);
    EXPECT_EQ(bounds.minY, 1);
    EXPECT_EQ(bounds.maxY, 50);
}

// A caller's link point far outside the integer range, or without a value, must not turn
// the bounds into garbage: a coordinate past the range counts as the range's end, a point
// without a value adds nothing.
TEST(SupportRecords, BoundsOfPointsOutsideTheIntegerRange) {
    std::vector<CStandardLinkDesc> links;
    links.push_back(Link({Tile(1, 1)}, {1e12, -1e12}));
    links.push_back(Link({Tile(1, 1)}, {std::nan(""), 5.0}));
    links.push_back(Link({Tile(1, 1)}, {-7.0, 3.0}));
    const CLinkDesc start = Desc(std::move(links));
    const LinkPointBox bounds = LinkPointBounds(&start, 1, nullptr, 0);
    EXPECT_EQ(bounds.minX, -7);
    EXPECT_EQ(bounds.maxX, INT32_MAX);
    EXPECT_EQ(bounds.minY, INT32_MIN);
    // The point without an x value has y = 5.0, yet the maximum is 3, so the whole point is
    // skipped and not just its bad coordinate.
    EXPECT_EQ(bounds.maxY, 3);
}

// Equal lengths keep the order: 2 and 2 do not swap, 3 and 2 do. The flag tells the caller whether
// the sides were exchanged.
TEST(SupportRecords, SmallerSideSwapsOnlyForAShorterDestinationList) {
    CLinkDesc a[3];
    CLinkDesc b[3];
    struct Case {
        uint32_t starts;
        uint32_t destinations;
        int32_t swapped;
    };
    for (const Case c : {Case{3, 2, 1}, Case{2, 2, 0}, Case{1, 3, 0}}) {
        WaypointList first;
        WaypointList second;
        // Starts at a value that is neither answer, so the check also proves that the call writes
        // 0 when it does not swap.
        int32_t swapped = -1;
        ChooseSmallerSide({a, c.starts}, {b, c.destinations}, first, second, swapped);
        EXPECT_EQ(swapped, c.swapped);
        EXPECT_EQ(first.items, c.swapped ? b : a);
        EXPECT_EQ(first.count, c.swapped ? c.destinations : c.starts);
        EXPECT_EQ(second.items, c.swapped ? a : b);
    }
}

TEST(SupportRecords, MatrixRowsColumnsAndOneToManyResults) {
    ResultMatrix matrix(2, 3, true);
    // Triples are cost, time, length, and cells lie row by row, so row 1 of this 2 by 3 matrix
    // fills cells 3 to 5. The fourth triple has no column and is dropped.
    FillMatrixRow(matrix, 1, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {99, 99, 99}});
    // One triple for a column of two rows fills row 0 only; cell 3 keeps the 1 written by the row
    // before.
    FillMatrixColumn(matrix, 0, {{10, 20, 30}});
    FillMatrixRow(matrix, 2, {{50, 50, 50}}); // past the matrix: nothing
    EXPECT_EQ(matrix.costs, (std::vector<int32_t>{10, 0, 0, 1, 4, 7}));
    EXPECT_EQ(matrix.times, (std::vector<int32_t>{20, 0, 0, 2, 5, 8}));
    EXPECT_EQ(matrix.lengths, (std::vector<int32_t>{30, 0, 0, 3, 6, 9}));
    // Without lengths the vector stays empty, and filling must not write to it.
    ResultMatrix noLength(1, 1, false);
    FillMatrixColumn(noLength, 0, {{1, 2, 3}});
    EXPECT_TRUE(noLength.lengths.empty());

    C1ToNRouteResponse response;
    // The first flag asks for lengths; when it is false their array stays null while costs and
    // times are filled.
    FillOneToManyResult({{1, 2, 3}, {4, 5, 6}}, false, false, response);
    ASSERT_EQ(response.m_nCount, 2U);
    EXPECT_EQ(response.m_pCosts[1], 4);
    EXPECT_EQ(response.m_pTimes[1], 5);
    EXPECT_EQ(response.m_pLengths, nullptr);
    FillOneToManyResult({{1, 2, 3}}, true, false, response);
    EXPECT_EQ(response.m_pLengths[0], 3);
    // With the second flag set the response ends up empty despite the triple passed in, and the
    // arrays of the previous call are gone too.
    FillOneToManyResult({{1, 2, 3}}, true, true, response);
    EXPECT_EQ(response.m_nCount, 0U);
    EXPECT_EQ(response.m_pCosts, nullptr);
}

// Milliseconds become whole seconds, so 1999 gives 1. The unknown time -1 needs its own case,
// since -1 / 1000 would give 0 and look like a measured time.
TEST(SupportRecords, StatisticsKeepUnknownTimeAndTruncateToSeconds) {
    RouteStatistics source;
    source.values = {1, 2, 3, 4, 5, 6};
    RouteStatistics target;
    for (const auto& [ms, s] : {std::pair{1999, 1}, std::pair{-1, -1}, std::pair{0, 0}}) {
        source.elapsed = ms;
        CopyStatistics(source, target);
        EXPECT_EQ(target.elapsed, s);
        EXPECT_EQ(target.values, source.values);
    }
}

TEST(SupportRecords, SmallRecords) {
    SearchBox box;
    box.bytes = std::make_unique<uint8_t[]>(4);
    box.count = 3;
    box.capacity = 4;
    box.step = 16;
    box.box.Extend(1, 1);
    box.release();
    EXPECT_EQ(box.bytes, nullptr);
    EXPECT_EQ(box.count, 0);
    // Release resets the step to 8, not to 0, and the extended tile box to its initial state.
    EXPECT_EQ(box.step, 8);
    EXPECT_FALSE(box.box != TileBox());

    // Only the fourth value decides the order; the others differ in each pair, and equal distances
    // still give 0.
    EXPECT_EQ(CompareByDistance({0, 0, 0, 1.5}, {9, 9, 9, 2.0}), -1);
    EXPECT_EQ(CompareByDistance({0, 0, 0, 2.0}, {9, 9, 9, 2.0}), 0);
    EXPECT_EQ(CompareByDistance({0, 0, 0, 2.5}, {9, 9, 9, 2.0}), 1);

    RouterWordRecord words;
    words.words[15] = 7;
    RouterWordRecord copy;
    copy = words;
    EXPECT_EQ(copy.words[15], 7);
    // Assigning a record to itself must keep its words. Going through *& keeps compilers from
    // warning about a plain self-assignment.
    copy = *&copy;
    EXPECT_EQ(copy.words[15], 7);
    copy.Zero();
    EXPECT_EQ(copy.words[15], 0);

    C1ToNRouteRequest request;
    EXPECT_EQ(request.m_nDestinationCount, 0U);
    EXPECT_EQ(request.m_pStart, nullptr);
    // The request owns its start and destinations through unique_ptr, so both are freed when it
    // leaves scope.
    request.m_pStart = std::make_unique<CLinkDesc>();
    request.m_pDestinations = std::make_unique<CLinkDesc[]>(2);
}

} // namespace
