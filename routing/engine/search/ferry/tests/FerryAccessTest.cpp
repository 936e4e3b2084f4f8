// The ferry course search over ferry files and national map data written by the fixture
// writer: the five files of a folder found whatever the case of their names, a trail across a
// tile border and one across a level, a branching trail, a circular trail, a trail that
// reaches land, a national ferry first, national stumps and the straight line without them.

#include "routing/engine/search/ferry/FerryAccess.h"

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "testing/CacheTestSupport.h"
#include "testing/writers/FerryFileWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using fixtures::FerryPiece;
using rtg::FerryAccess;
using rtg::FerryPoint;

uint32_t Tile(uint32_t column, uint32_t row) {
    return column << 16 | row;
}

FerryPoint At(uint32_t column, uint32_t row, int32_t x, int32_t y) {
    return {x + 254 * static_cast<int32_t>(column), y + 254 * static_cast<int32_t>(row)};
}

class FerryAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_manager = std::make_unique<CDataAccessManager_Impl>(Wide(m_tree / "none.ini"));
    }
    void TearDown() override {
        for (CDataAccess* access : m_national) {
            m_manager->ReleaseDataAccess(access);
        }
    }
    // The ferry files of the pieces, and a FerryAccess initialised on them.
    std::unique_ptr<FerryAccess> Open(const std::vector<FerryPiece>& pieces) {
        fixtures::WriteFerryFiles(*m_manager->GetFileCache(), m_tree.Root(), "eur", pieces);
        auto access = std::make_unique<FerryAccess>();
        EXPECT_EQ(access->Init(Wide(m_tree.Root()), m_manager.get()), 0);
        return access;
    }
    CDataAccess* National(const std::string& name, uint16_t set,
                          const std::vector<FerryPiece>& pieces) {
        const std::string path = m_tree / (name + ".lv1");
        fixtures::WriteNationalFerries(*m_manager->GetFileCache(), path, set, pieces);
        CDataAccess* access = nullptr;
        EXPECT_EQ(m_manager->GetDataAccess(Wide(path), access, true, true), 0);
        m_national.push_back(access);
        return access;
    }
    static std::vector<FerryPoint> Course(FerryAccess& access) {
        std::vector<FerryPoint> course;
        const int32_t appended = access.GetPolyline(course);
        EXPECT_EQ(appended, static_cast<int32_t>(course.size()));
        return course;
    }

    TempTree m_tree;
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    std::vector<CDataAccess*> m_national;
};

} // namespace

// Exactly five files "f_???.lv?" are wanted, found whatever the case of their names.
TEST_F(FerryAccessTest, FiveFerryFilesWhateverTheirCase) {
    fixtures::WriteFerryFiles(*m_manager->GetFileCache(), m_tree.Root(), "eur", {});
    std::filesystem::rename(m_tree / "f_eur.lv3", m_tree / "F_EUR.LV3");
    FerryAccess found;
    EXPECT_EQ(found.Init(Wide(m_tree.Root()), m_manager.get()), 0);
    EXPECT_FALSE(found.TeleporterIdsAvailable());
    std::filesystem::remove(m_tree / "f_eur.lv5");
    FerryAccess missing;
    EXPECT_EQ(missing.Init(Wide(m_tree.Root()), m_manager.get()), -1000);
}

// A ferry cut at a tile border is followed into the next tile; the course runs from the start
// terminal to the destination terminal with the joint once.
TEST_F(FerryAccessTest, TrailAcrossATileBorder) {
    auto ferry = Open({
        {.tile = Tile(10, 10), .points = {{100, 100}, {254, 150}}, .startFlag = true},
        {.tile = Tile(11, 10), .points = {{0, 150}, {50, 200}}},
    });
    const UniqueGeoID start(1, Tile(10, 10), 100, 100, 0);
    const UniqueGeoID destination(2, Tile(11, 10), 50, 200, 0);
    ASSERT_EQ(ferry->MoveTo(start, destination, nullptr, nullptr), 0);
    EXPECT_EQ(ferry->BestCandidate(), 0);
    EXPECT_EQ(ferry->Candidates()[0].distance, 0.0);
    EXPECT_EQ(Course(*ferry), (std::vector<FerryPoint>{At(10, 10, 100, 100), At(10, 10, 254, 150),
                                                       At(11, 10, 50, 200)}));
    EXPECT_EQ(ferry->GetPolyCount(), 3);
}

// A ferry that leaves its level-0 tile where no level-0 tile continues it goes on at the same
// place on level 1 (whose units are four times as wide).
TEST_F(FerryAccessTest, TrailAcrossALevel) {
    auto ferry = Open({
        {.tile = Tile(40, 40), .points = {{100, 100}, {254, 100}}},
        {.level = 1, .tile = Tile(10, 10), .points = {{63, 25}, {150, 25}}},
    });
    const UniqueGeoID start(1, Tile(40, 40), 100, 100, 0);
    const UniqueGeoID destination(2, Tile(42, 40), 92, 100, 0);
    ASSERT_EQ(ferry->MoveTo(start, destination, nullptr, nullptr), 0);
    EXPECT_EQ(ferry->Candidates()[static_cast<size_t>(ferry->BestCandidate())].level, 0);
    EXPECT_EQ(Course(*ferry), (std::vector<FerryPoint>{At(40, 40, 100, 100),
                                                       {(63 + 2540) << 2, (25 + 2540) << 2},
                                                       At(42, 40, 92, 100)}));

    // A trail whose first piece already ends at the target stops there: no other level is
    // walked on from that end.
    const size_t best = static_cast<size_t>(ferry->BestCandidate());
    rtg::StopAtEndPoint atBorder(At(40, 40, 254, 100));
    EXPECT_EQ(ferry->TraceTrail(best, atBorder), 0);
    EXPECT_EQ(ferry->Candidates()[best].pointCount, 2U);
    EXPECT_EQ(ferry->Candidates()[best].distance, 0.0);
}

// Two pieces continuing from one point abort the trace with -1105 before either is followed;
// the candidate is marked useless.
TEST_F(FerryAccessTest, BranchingTrailAborts) {
    auto ferry = Open({
        {.tile = Tile(10, 10), .points = {{100, 100}, {254, 150}}, .startFlag = true},
        {.tile = Tile(11, 10), .points = {{0, 150}, {50, 200}}},
        {.tile = Tile(11, 10), .points = {{0, 150}, {80, 20}}},
    });
    ASSERT_TRUE(ferry->CollectCandidates(UniqueGeoID(1, Tile(10, 10), 100, 100, 0)));
    rtg::StopAtEndPoint visitor(At(11, 10, 50, 200));
    EXPECT_EQ(ferry->TraceTrail(0, visitor), -1105);
    EXPECT_EQ(ferry->Candidates()[0].pointCount, 0U);
    EXPECT_EQ(ferry->Candidates()[0].endX, ferry->Candidates()[0].startX);
}

// A trail that comes back to its first piece ends there; one that meets a land line ends with
// "Abort: ReachedLand".
TEST_F(FerryAccessTest, CircularTrailAndLand) {
    auto ferry = Open({
        {.tile = Tile(10, 10), .points = {{254, 100}, {200, 150}, {254, 200}}, .startFlag = true},
        {.tile = Tile(11, 10), .points = {{0, 200}, {50, 150}, {0, 100}}},
        {.tile = Tile(14, 10), .points = {{100, 100}, {254, 100}}, .startFlag = true},
        {.tile = Tile(15, 10), .points = {{0, 100}, {0, 50}}, .type = 3},
        {.tile = Tile(15, 10), .points = {{0, 100}, {50, 100}}},
    });
    ASSERT_TRUE(ferry->CollectCandidates(UniqueGeoID(1, Tile(10, 10), 254, 100, 0)));
    rtg::StopAtEndPoint circle({0, 0});
    EXPECT_EQ(ferry->TraceTrail(0, circle), 0);
    EXPECT_EQ(ferry->Candidates()[0].pointCount, 5U);

    std::vector<std::string> notes;
    ferry->TraceSink().Add({nullptr, [&notes](int32_t, FerryPoint, const std::string& text,
                                              int32_t) { notes.push_back(text); }});
    size_t land = 0;
    for (; land < ferry->Candidates().Count(); ++land) {
        if (ferry->Candidates()[land].tile == Tile(14, 10)) {
            break;
        }
    }
    ASSERT_LT(land, ferry->Candidates().Count());
    rtg::StopAtEndPoint shore({0, 0});
    EXPECT_EQ(ferry->TraceTrail(land, shore), 0);
    EXPECT_EQ(ferry->Candidates()[land].pointCount, 2U);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.front(), "Abort: ReachedLand");
}

// Start and destination in one national data set: a national ferry from the start that ends
// within 40 units of the destination is the course.
TEST_F(FerryAccessTest, NationalFerryFirst) {
    auto ferry = Open({});
    CDataAccess* country = National(
        "de", 7, {{.tile = Tile(5, 5), .points = {{10, 10}, {100, 60}, {200, 200}}, .type = 10}});
    const UniqueGeoID start(7, Tile(5, 5), 10, 10, 0);
    const UniqueGeoID destination(7, Tile(5, 5), 220, 220, 0);
    ASSERT_EQ(ferry->MoveTo(start, destination, country, nullptr), 0);
    EXPECT_EQ(ferry->StartStump(), 0);
    EXPECT_EQ(ferry->BestCandidate(), -1);
    EXPECT_EQ(Course(*ferry), (std::vector<FerryPoint>{At(5, 5, 10, 10), At(5, 5, 100, 60),
                                                       At(5, 5, 200, 200), At(5, 5, 220, 220)}));
}

// Between two countries without ferry-file lines: a start stump without a stump at the
// destination gives 0 and the straight line; a stump whose terminal end is marked 1 is none.
// A candidate starting within squared distance 10 of the terminal gets no stump.
TEST_F(FerryAccessTest, NationalStumps) {
    auto ferry = Open({});
    CDataAccess* first =
        National("de", 7,
                 {{.tile = Tile(5, 5), .points = {{10, 10}, {100, 60}}, .type = 7},
                  {.tile = Tile(5, 5), .points = {{10, 10}, {30, 90}}, .type = 7, .startMark = 1}});
    CDataAccess* second = National("dk", 8, {});
    const UniqueGeoID start(7, Tile(5, 5), 10, 10, 0);
    const UniqueGeoID destination(8, Tile(9, 9), 20, 20, 0);
    ASSERT_EQ(ferry->MoveTo(start, destination, first, second), 0);
    EXPECT_EQ(ferry->Candidates().Count(), 1U);
    EXPECT_EQ(ferry->StartStump(), -1);
    EXPECT_EQ(Course(*ferry), (std::vector<FerryPoint>{At(5, 5, 10, 10), At(9, 9, 20, 20)}));

    EXPECT_EQ(ferry->ImproveWithNationalStump(first, start, At(5, 5, 13, 11), true), -1);
    EXPECT_EQ(ferry->ImproveWithNationalStump(nullptr, start, At(5, 5, 90, 60), true), -1);
    EXPECT_GE(ferry->ImproveWithNationalStump(first, start, At(5, 5, 90, 60), true), 0);
}

// With teleporter ids available but without two terminals of node byte 255 the search runs
// without names and follows unnamed lines; with them only lines of the terminals' names
// continue a trail.
TEST_F(FerryAccessTest, TeleporterEndsDecideWhetherNamesAreUsed) {
    auto ferry = Open({
        {.tile = Tile(10, 10), .points = {{100, 100}, {254, 150}}, .startFlag = true},
        {.tile = Tile(11, 10), .points = {{0, 150}, {50, 200}}},
    });
    ferry->SetTeleporterIds(true);
    ASSERT_EQ(ferry->MoveTo(UniqueGeoID(1, Tile(10, 10), 100, 100, 0),
                            UniqueGeoID(2, Tile(11, 10), 50, 200, 0), nullptr, nullptr),
              0);
    EXPECT_EQ(ferry->Candidates()[static_cast<size_t>(ferry->BestCandidate())].distance, 0.0);
    ASSERT_EQ(ferry->MoveTo(UniqueGeoID(1, Tile(10, 10), 100, 100, 255),
                            UniqueGeoID(2, Tile(11, 10), 50, 200, 255), nullptr, nullptr),
              0);
    EXPECT_GT(ferry->Candidates()[static_cast<size_t>(ferry->BestCandidate())].distance, 0.0);
}

// The teleporter-name search: when no traced trail comes within reach of the destination,
// every line named after the two terminals is chained from the start's end to the
// destination's, across the gap between them, joints once.
TEST_F(FerryAccessTest, NamedLinesChainedAcrossAGap) {
    const UniqueGeoID start(1, Tile(10, 10), 100, 100, 255);
    const UniqueGeoID destination(2, Tile(70, 10), 100, 100, 255);
    const std::string name = "Ferry [" + rtg::MakeTeleporterNames(start, destination).first;
    auto ferry = Open({
        {.tile = Tile(10, 10), .points = {{100, 100}, {200, 100}}, .name = name},
        {.tile = Tile(70, 10), .points = {{0, 100}, {100, 100}}, .name = name},
        {.tile = Tile(40, 10), .points = {{10, 10}, {20, 20}}, .name = "Ferry [other"},
    });
    ferry->SetTeleporterIds(true);
    std::vector<std::string> notes;
    ferry->TraceSink().Add(
        {nullptr, [&notes](int32_t kind, FerryPoint, const std::string& text, int32_t) {
             if (kind == 4) {
                 notes.push_back(text);
             }
         }});
    ASSERT_EQ(ferry->MoveTo(start, destination, nullptr, nullptr), 0);
    EXPECT_EQ(ferry->BestCandidate(), -1);
    EXPECT_EQ(ferry->Segments().size(), 2U);
    EXPECT_EQ(notes, std::vector<std::string>{"StartBigAirLine"});
    EXPECT_EQ(Course(*ferry), (std::vector<FerryPoint>{At(10, 10, 100, 100), At(10, 10, 200, 100),
                                                       At(70, 10, 0, 100), At(70, 10, 100, 100)}));
}

// Chaining segments given out of order and reversed; one marked end alone gives no course.
TEST_F(FerryAccessTest, ChainSegmentsInOrder) {
    FerryAccess ferry;
    std::vector<rtg::FerrySegment> segments(3);
    segments[0] = {.first = {300, 0}, .last = {200, 0}, .pointCount = 2};
    segments[1] = {
        .first = {0, 0}, .last = {100, 0}, .pointCount = 3, .firstMark = 1, .inner = {{50, 10}}};
    segments[2] = {.first = {400, 0}, .last = {300, 0}, .pointCount = 2, .firstMark = 1};
    ferry.SetSegments(segments, 1e12);
    ASSERT_EQ(ferry.ChainSegments({0, 0}, {400, 0}), 0);
    EXPECT_EQ(ferry.Trail(),
              (std::vector<FerryPoint>{{0, 0}, {50, 10}, {100, 0}, {200, 0}, {300, 0}, {400, 0}}));
    segments[2].firstMark = 0;
    ferry.SetSegments(segments, 1e12);
    EXPECT_EQ(ferry.ChainSegments({0, 0}, {400, 0}), FerryAccess::kNoFerry);
}

// On national data a trail continues only at the same node: x, y and the node byte of the
// line ends. A line of another node at that place (a bridge over the course) is not followed.
TEST_F(FerryAccessTest, NationalTrailContinuesOnlyAtItsNode) {
    const struct {
        uint8_t nextStartNode;
        uint32_t written;
    } cases[] = {{2, 3}, {0, 2}};
    for (const auto& c : cases) {
        auto ferry = Open({});
        CDataAccess* first =
            National("de" + std::to_string(c.nextStartNode), 7,
                     {{.tile = Tile(5, 5), .points = {{10, 10}, {50, 50}}, .type = 7, .endMark = 2},
                      {.tile = Tile(5, 5),
                       .points = {{50, 50}, {90, 90}},
                       .type = 7,
                       .startMark = c.nextStartNode}});
        const UniqueGeoID start(7, Tile(5, 5), 10, 10, 0);
        ASSERT_TRUE(ferry->CollectNationalStumps(first, start, true));
        std::vector<FerryPoint> points(8);
        rtg::PolylineCollector collector(points.data(), 8);
        EXPECT_EQ(ferry->TraceTrail(0, collector), 0);
        EXPECT_EQ(collector.Written(), c.written) << int{c.nextStartNode};
    }
}
