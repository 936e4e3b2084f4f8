// The building blocks of the ferry course search: the candidate array's growth and its stop
// when it cannot grow, the teleporter names and their match, the timed line, the neighbour
// positions of the walk, and the three visitors on line pieces read by the map line reader.

#include "routing/engine/search/ferry/FerryTrace.h"

#include "kernel/geoaccess/records/LineReader.h"
#include "testing/writers/MapRecordWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using rtg::FerryCandidate;
using rtg::FerryCandidateArray;
using rtg::FerryPoint;
using rtg::MultiLevelIterator;

uint32_t Tile(uint32_t column, uint32_t row) {
    return column << 16 | row;
}

// A reader standing on one line of the given points.
struct Piece {
    std::vector<uint8_t> bytes;
    CLineReader_v1 reader{nullptr, nullptr, 0};
    explicit Piece(std::vector<fixtures::Point> points)
        : bytes(fixtures::EncodeLineV1({.k = 7, .points = std::move(points)})) {
        reader.SetTileData(bytes.data(), bytes.data() + bytes.size());
        EXPECT_EQ(reader.MoveFirst(), 0);
    }
};

} // namespace

// Requests of 0 to 9 give room for 10, of 10 for 20; an array that cannot grow keeps its size
// and refuses the append, so nothing is written past it.
TEST(FerryTrace, CandidateArrayGrowsByTensAndStopsWhenItCannot) {
    for (const auto& [asked, capacity] :
         std::vector<std::pair<size_t, size_t>>{{0, 10}, {9, 10}, {10, 20}, {20, 30}}) {
        FerryCandidateArray array;
        ASSERT_EQ(array.Reserve(asked), 0);
        EXPECT_EQ(array.Capacity(), capacity) << asked;
    }
    FerryCandidateArray array;
    array.SetCapacityLimit(10);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(array.Append(FerryCandidate{}));
    }
    EXPECT_FALSE(array.Append(FerryCandidate{}));
    EXPECT_EQ(array.Count(), 10U);
    EXPECT_EQ(array.Capacity(), 10U);
    EXPECT_EQ(array.Reserve(15), -3201);
    EXPECT_EQ(array.Capacity(), 10U);
}

// The names of the two ends in both orders, and which line texts match them.
TEST(FerryTrace, TeleporterNamesAndTheirMatch) {
    const UniqueGeoID a(1, Tile(10, 20), 3, 4, 255);
    const UniqueGeoID b(1, Tile(11, 20), 0, 200, 255);
    const rtg::TeleporterNames names = rtg::MakeTeleporterNames(a, b);
    EXPECT_EQ(names.first, "10-20-3-4-1|11-20-0-200-1");
    EXPECT_EQ(names.second, "11-20-0-200-1|10-20-3-4-1");
    struct Case {
        bool use;
        std::string text;
        bool match;
    };
    for (const Case& c : std::vector<Case>{
             {false, "Ferry", true},
             {true, "Ferry", false},
             {true, "Ferry [10-20-3-4-1|11-20-0-200-1", true},
             {true, "[11-20-0-200-1|10-20-3-4-1\a\bmore", true},
             {true, "[10-20-3-4-1|11-20-0-200-2", false},
             {true, "[10-20-3-4-1|11-20-0-200-1 ", false},
         }) {
        EXPECT_EQ(rtg::MatchesTeleporterName(c.use, names, c.text), c.match) << c.text;
    }
    EXPECT_TRUE(rtg::MatchesTeleporterName(true, {}, "Ferry"));
}

TEST(FerryTrace, TimedLine) {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 0;
    local.tm_mday = 5;
    local.tm_hour = 7;
    local.tm_min = 8;
    local.tm_sec = 9;
    EXPECT_EQ(rtg::FerryTimedLine(local, 42, "Start: moveTo"),
              "TIME: 20260105070809-042  TXT: Start: moveTo ");
}

// Border positions: (254, 100) visits (0, 100) in the tile to the right; (0, 0) the diagonal,
// the lower and the left tile in that order; a national start visits itself first and keeps
// no other level.
TEST(FerryTrace, NeighbourPositions) {
    MultiLevelIterator it;
    it.level = 2;
    it.SetStart(Tile(5, 7), XYNOffset(254, 100, 0), false);
    EXPECT_EQ(it.levelMask, 0x1B);
    EXPECT_EQ(it.borderFlags, MultiLevelIterator::kBorderX);
    it.NextBorderPosition();
    EXPECT_EQ(it.tile, Tile(6, 7));
    EXPECT_EQ(it.point, XYNOffset(0, 100, 0));
    EXPECT_EQ(it.borderFlags, 0);

    it.SetStart(Tile(5, 7), XYNOffset(0, 0, 0), false);
    EXPECT_EQ(it.borderFlags, 7);
    const std::vector<std::pair<uint32_t, XYNOffset>> expected = {
        {Tile(4, 6), XYNOffset(254, 254, 0)},
        {Tile(5, 6), XYNOffset(0, 254, 0)},
        {Tile(4, 7), XYNOffset(254, 0, 0)},
    };
    for (const auto& [tile, point] : expected) {
        ASSERT_NE(it.borderFlags, 0);
        it.NextBorderPosition();
        EXPECT_EQ(it.tile, tile);
        EXPECT_EQ(it.point, point);
    }
    EXPECT_EQ(it.borderFlags, 0);

    it.level = 5;
    it.SetStart(Tile(5, 7), XYNOffset(30, 254, 1), true);
    EXPECT_EQ(it.levelMask, 0);
    it.NextBorderPosition();
    EXPECT_EQ(it.tile, Tile(5, 7));
    it.NextBorderPosition();
    EXPECT_EQ(it.tile, Tile(5, 8));
    EXPECT_EQ(it.point, XYNOffset(30, 0, 1));
    EXPECT_EQ(it.borderFlags, 0);
}

// The end-point rule follows pieces (forward or backward, in the level's shift) until the
// trail's end is the target, and reports the squared distance of its end.
TEST(FerryTrace, StopAtEndPoint) {
    Piece piece({{10, 10}, {20, 10}, {30, 40}});
    const FerryPoint end = rtg::FerryAbsolute(Tile(1, 2), 30, 40, 2);
    EXPECT_EQ(end, (FerryPoint{(30 + 254) << 2, (40 + 508) << 2}));
    rtg::StopAtEndPoint reaching(end);
    EXPECT_FALSE(reaching.Check(Tile(1, 2), 2, piece.reader, true));
    FerryCandidate candidate;
    reaching.Result(candidate);
    EXPECT_EQ(candidate.pointCount, 3U);
    EXPECT_EQ(candidate.distance, 0.0);

    rtg::StopAtEndPoint away({0, 0});
    EXPECT_TRUE(away.Check(Tile(0, 0), 1, piece.reader, false));
    EXPECT_TRUE(away.Check(Tile(0, 0), 1, piece.reader, true));
    away.Result(candidate);
    EXPECT_EQ(candidate.pointCount, 5U);
    EXPECT_EQ(candidate.endX, 30);
    EXPECT_EQ(candidate.distance, 30.0 * 30 + 40.0 * 40);
}

// The nearest-point rule: a target 30 units beside the first point stops at Rule2 there with
// one point; a target near the line ahead is approached (Rule1); a walk that moves away stops
// at Rule4 with the nearest point.
TEST(FerryTrace, StopAtNearestPoint) {
    Piece piece({{10, 100}, {110, 100}, {210, 100}});
    // A row at the equator, where a map unit is about one unit of the rule's distances.
    const uint32_t tile = Tile(0, 16383);
    const int32_t base = 254 * 16383;
    {
        const FerryPoint target{10, base + 130};
        rtg::StopAtNearestPoint rule(&target, nullptr);
        EXPECT_FALSE(rule.Check(tile, 6, piece.reader, true));
        EXPECT_EQ(rule.LastRule(), "checkStopAt: Rule2");
        EXPECT_EQ(rule.BestPoint(), (FerryPoint{10, base + 100}));
        EXPECT_EQ(rule.PointCount(), 1U);
    }
    {
        const FerryPoint target{160, base + 105};
        rtg::StopAtNearestPoint rule(&target, nullptr);
        EXPECT_FALSE(rule.Check(tile, 6, piece.reader, true));
        EXPECT_EQ(rule.LastRule(), "checkStopAt: Rule1");
        EXPECT_EQ(rule.BestPoint(), (FerryPoint{110, base + 100}));
        EXPECT_EQ(rule.PointCount(), 2U);
    }
    {
        const FerryPoint target{-200, base + 400};
        std::vector<std::string> notes;
        rtg::FerryTraceSink sink;
        sink.Add({nullptr, [&notes](int32_t, FerryPoint, const std::string& text, int32_t) {
                      notes.push_back(text);
                  }});
        rtg::StopAtNearestPoint rule(&target, &sink);
        EXPECT_FALSE(rule.Check(tile, 6, piece.reader, true));
        EXPECT_EQ(rule.LastRule(), "checkStopAt: Rule4");
        EXPECT_EQ(rule.BestPoint(), (FerryPoint{10, base + 100}));
        EXPECT_EQ(rule.PointCount(), 1U);
        ASSERT_EQ(notes.size(), 3U);
        EXPECT_EQ(notes.back(), "checkStopAt: Rule4");
    }
}

// The collector writes the joint point once and stops when the caller's room is full.
TEST(FerryTrace, PolylineCollector) {
    Piece first({{0, 0}, {10, 0}, {20, 0}});
    Piece second({{20, 0}, {20, 10}, {20, 20}, {20, 30}});
    std::vector<FerryPoint> out(5);
    rtg::PolylineCollector collector(out.data(), 5);
    EXPECT_TRUE(collector.Check(Tile(0, 0), 1, first.reader, true));
    EXPECT_FALSE(collector.Check(Tile(0, 0), 1, second.reader, true));
    EXPECT_EQ(collector.Written(), 5U);
    EXPECT_EQ(out, (std::vector<FerryPoint>{{0, 0}, {10, 0}, {20, 0}, {20, 10}, {20, 20}}));
}
