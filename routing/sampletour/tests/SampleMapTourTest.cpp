// A ten-stop tour on the sample map, sequenced by the tour sequencing library over the road
// matrix of the routing engine. A depot and ten stops lie along the house-numbered streets
// Hauptstraße and Lindenweg; the engine facade's distance matrix between them becomes the
// library's matrix (metres, ten-second units). Each stop's window of one or two hours follows
// the nearest-neighbour order from the depot, so that the nearest-neighbour tour keeps every
// window too. The schedule is kept as a test artefact.

#include "interfaces/sequencing/TourRecords.h"

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/DataAccessManagerHolder.h"
#include "platform/base/Environment.h"
#include "platform/dynlib/DynamicLibrary.h"
#include "routing/engine/facade/EngineFacade.h"
#include "testing/BuildPaths.h"
#include "testing/ScratchFolder.h"
#include "testing/SequencingInstance.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/SampleMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <set>
#include <sstream>

namespace rtg {
namespace {

using namespace tourvy;

// The map is built and the sketch nodes are converted with these same options. Different origins
// would put the computed places away from the streets of the map.
constexpr mapfixture::BuildOptions kEquator{.originColumn = 16384, .originRow = 16384};
// Lies outside the ids 1 to 10 of the stops, which are their indexes in the list of places.
constexpr int32_t kDepot = 100;

// All times fall on one day, 3 March 2025. Minute 530, for example, becomes 08:50.
CalendarRecord At(int32_t minuteOfDay) {
    return seqfixture::CalendarAt(2025, 3, 3, minuteOfDay / 60, minuteOfDay % 60);
}

// Reverses At for the time of day only; the date is dropped, so the day needs a check of its own.
int32_t MinuteOf(const CalendarRecord& time) {
    return time.hours * 60 + time.minutes;
}

// Where test artefacts are left: CARTAVION_TEST_ARTEFACTS, else
// <temporary folder>/cartavion-artefacts.
std::filesystem::path ArtefactFolder() {
    const std::optional<std::string> setting =
        platform::base::ReadSetting("CARTAVION_TEST_ARTEFACTS");
    const std::filesystem::path folder =
        setting ? std::filesystem::path(*setting)
                : std::filesystem::temp_directory_path() / "cartavion-artefacts";
    // Creates missing parent folders too and accepts a folder that already exists.
    std::filesystem::create_directories(folder);
    return folder;
}

// The coordinates serve the engine's waypoints as well as the library's stops and points. The
// street is only printed in the schedule.
struct Place {
    std::string street;
    int32_t x = 0;
    int32_t y = 0;
};

// Prepares the two halves of the test: an engine session on a map built for the purpose, and the
// sequencing library with its functions looked up by name. The helpers turn positions on the
// sketch into places and places into the matrix the library takes.
class SampleMapTour : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string folder = m_folder.Path() + "/sample";
        std::filesystem::create_directories(folder);
        m_sketch = mapfixture::ParseSketch(mapfixture::SampleMapSketch());
        // The map has to be complete on disk before the session below opens its folder.
        mapfixture::BuildMap(m_sketch, folder + "/", *RoutingDataAccess().Get()->GetFileCache(),
                             kEquator);
        ASSERT_TRUE(m_facade.InitSession(WideString::FromUtf8((folder + "/").c_str())));
        m_facade.RouterParams().RoutingMode = routingmode::Bi;
        for (int16_t& scope : m_facade.RouterParams().NetworkClassLevellingScope) {
            scope = -1;
        }

        // The copy gets the name libtourvy13.so but is requested as tourvy13.dll below, so loading
        // relies on LoadLibraryA mapping one name to the other. Change the two together. Working
        // from a copy in the scratch folder also keeps a settings file beside the original from
        // being picked up.
        std::filesystem::copy_file(fixtures::FromProgramFolder(TOURVY_LIBRARY_FILE),
                                   m_folder.Path() + "/libtourvy13.so");
        m_library =
            platform::dynlib::Library(LoadLibraryA((m_folder.Path() + "/tourvy13.dll").c_str()));
        ASSERT_TRUE(m_library.Loaded());
        m_init = m_library.Proc<SOInitFn>("SOInit");
        m_exit = m_library.Proc<SOExitFn>("SOExit");
        m_setStops = m_library.Proc<SOSetStopsFn>("SOSetStops");
        m_setMat = m_library.Proc<SOSetMatFn>("SOSetMat");
        m_setCosts = m_library.Proc<SOSetCostValuesFn>("SOSetCostValues");
        m_sequence = m_library.Proc<SODoSequencingFn>("SODoSequencing");
        // All functions must be found before the first one is called, since a missing one leaves a
        // null pointer.
        ASSERT_TRUE(m_init && m_exit && m_setStops && m_setMat && m_setCosts && m_sequence);
        // No settings file beside the copy: the library works with its defaults.
        ASSERT_EQ(m_init(), status::kSettingsFileMissing);
    }
    // gtest runs this even after a failed SetUp, when the library may not have been loaded and the
    // pointer is still null.
    void TearDown() override {
        if (m_exit != nullptr) {
            m_exit();
        }
    }

    // The point at a fraction of the way from one sketch node to the next.
    Place Along(const std::string& street, char from, char to, double fraction) const {
        // Both nodes must exist in the sketch, as the search result is dereferenced directly.
        const auto [ax, ay] =
            mapfixture::GridPosition(m_sketch, *m_sketch.FindNode(from), kEquator);
        const auto [bx, by] = mapfixture::GridPosition(m_sketch, *m_sketch.FindNode(to), kEquator);
        // Interpolates each axis separately and rounds to the nearest unit: from 1000 to 2000 at a
        // fraction of 0.35 gives 1350.
        return {street, static_cast<int32_t>(std::lround(ax + fraction * (bx - ax))),
                static_cast<int32_t>(std::lround(ay + fraction * (by - ay)))};
    }

    // Links the places to the road network in three steps: announce the count, set each waypoint,
    // then link and take the results. The order of the places has to be kept, because rows and
    // columns of the matrix are later read by place index.
    std::vector<CLinkDesc> Linked(const std::vector<Place>& places) {
        m_facade.ResetLinkRequest(static_cast<uint32_t>(places.size()));
        for (uint32_t i = 0; i < places.size(); ++i) {
            m_facade.SetWaypoint(i, places[i].x, places[i].y, 1, 1000, false);
        }
        // A helper that returns a value cannot use ASSERT, so a failure is recorded here and the
        // function goes on.
        EXPECT_TRUE(m_facade.LinkWaypoints(false));
        uint32_t count = 0;
        std::unique_ptr<CLinkDesc[]> array = m_facade.TakeLinkedWaypoints(count);
        std::vector<CLinkDesc> linked;
        // The descriptions are moved out of the array, which is released when the function
        // returns.
        for (uint32_t i = 0; i < count; ++i) {
            linked.push_back(std::move(array[i]));
        }
        return linked;
    }

    // The engine's matrix between the places as the library's cells: metres, and the engine's
    // seconds in ten-second units (truncated); a pair without route stays negative.
    std::vector<MatrixCell> RoadMatrix(const std::vector<Place>& places) {
        // Rows and columns are the same places, linked separately for each side. The matrix is
        // therefore square, and cell (r, c) is the way from place r to place c.
        EXPECT_EQ(m_facade.CalcMatrix(Linked(places), Linked(places), 0, 0), 0);
        const CMatrixResult& matrix = m_facade.MatrixResult();
        std::vector<MatrixCell> cells;
        for (uint32_t r = 0; r < places.size(); ++r) {
            for (uint32_t c = 0; c < places.size(); ++c) {
                const CMatrixTriple cell = matrix.At(r, c);
                // 127 seconds become 12 units. A negative time is passed on undivided, because -5
                // / 10 would truncate to 0 and look like a real travel time.
                cells.push_back({cell.distance, cell.time < 0 ? cell.time : cell.time / 10});
            }
        }
        return cells;
    }

    // Declared first and so destroyed last: the folder object outlives the session on the map in
    // it and the library loaded from it.
    ScratchFolder m_folder{"sampletour"};
    EngineFacade m_facade;
    mapfixture::Sketch m_sketch;
    platform::dynlib::Library m_library;
    SOInitFn m_init = nullptr;
    SOExitFn m_exit = nullptr;
    SOSetStopsFn m_setStops = nullptr;
    SOSetMatFn m_setMat = nullptr;
    SOSetCostValuesFn m_setCosts = nullptr;
    SODoSequencingFn m_sequence = nullptr;
};

TEST_F(SampleMapTour, TenStopsInTheirWindowsOverTheRoadMatrix) {
    // The depot on Hauptstraße near a; stops along Hauptstraße and Lindenweg.
    const std::vector<Place> places = {
        Along("Hauptstraße", 'a', 'b', 0.1),  Along("Hauptstraße", 'b', 'c', 0.7),
        Along("Lindenweg", 'j', 'k', 0.2),    Along("Hauptstraße", 'a', 'b', 0.6),
        Along("Lindenweg", 'j', 'k', 0.8),    Along("Hauptstraße", 'b', 'c', 0.3),
        Along("Lindenweg", 'j', 'k', 0.5),    Along("Hauptstraße", 'a', 'b', 0.35),
        Along("Hauptstraße", 'b', 'c', 0.9),  Along("Lindenweg", 'j', 'k', 0.35),
        Along("Hauptstraße", 'a', 'b', 0.85),
    };
    const size_t n = places.size();
    const std::vector<MatrixCell> cells = RoadMatrix(places);
    ASSERT_EQ(cells.size(), n * n);
    // Uses the row-by-row layout in which RoadMatrix fills the cells; the size check above keeps
    // the index in range.
    const auto cell = [&](size_t from, size_t to) { return cells[from * n + to]; };
    for (size_t r = 0; r < n; ++r) {
        for (size_t c = 0; c < n; ++c) {
            // A pair without route is negative and would win every search for the nearest place
            // below, so the test stops here instead.
            ASSERT_GE(cell(r, c).distance, 0) << r << " -> " << c;
            if (r != c) {
                // Two different places at distance zero would mean that stops coincide on the
                // road.
                ASSERT_GT(cell(r, c).distance, 0) << r << " -> " << c;
            }
        }
    }

    // The nearest-neighbour order from the depot by matrix distance.
    std::vector<size_t> nearest{0};
    std::vector<bool> visited(n, false);
    visited[0] = true;
    // Each pass adds one place. The value n stands for no candidate yet, and as an unvisited place
    // is left in every pass, best is a real index at the end. On equal distances the lower index
    // wins.
    while (nearest.size() < n) {
        size_t best = n;
        for (size_t c = 0; c < n; ++c) {
            if (!visited[c] && (best == n || cell(nearest.back(), c).distance <
                                                 cell(nearest.back(), best).distance)) {
                best = c;
            }
        }
        visited[best] = true;
        nearest.push_back(best);
    }
    // Windows of one or two hours in an 08:00 - 18:00 day, opening every 50 minutes along the
    // nearest-neighbour order; 10 minutes of service at every stop.
    std::vector<StopRecord> stops(n);
    // p is the position in the nearest-neighbour order and i the index of the place. The records
    // are stored by place, so their order gives nothing away about the tour.
    for (size_t p = 0; p < n; ++p) {
        const size_t i = nearest[p];
        StopRecord& stop = stops[i];
        // With the index as id, a result can be traced back to its place; only the depot needs
        // translating.
        stop.id = i == 0 ? kDepot : static_cast<int32_t>(i);
        stop.x = places[i].x;
        stop.y = places[i].y;
        if (i == 0) {
            stop.windowBegin = At(8 * 60);
            stop.windowEnd = At(18 * 60);
        } else {
            // The depot is always at position 0, so p - 1 cannot wrap around here. Position 1
            // opens at 08:00 for one hour, position 2 at 08:50 for two, and position 10 at 15:30
            // until 17:30, still within the day.
            const auto begin = static_cast<int32_t>(8 * 60 + 50 * (p - 1));
            stop.windowBegin = At(begin);
            stop.windowEnd = At(begin + (p % 2 == 0 ? 120 : 60));
            stop.duration = 10;
        }
    }
    std::vector<CoordinatePair> points;
    for (const Place& place : places) {
        points.push_back({place.x, place.y});
    }
    const CostValues weights{1, 0, 0, 0, 0};
    SequencingTour tour;
    tour.tourStart = At(8 * 60);
    tour.tourEnd = At(18 * 60);
    tour.timeWindows = 1;

    // The nearest-neighbour tour, scheduled and priced by the library without changing it.
    std::vector<StopRecord> nearestStops;
    // These stops are in tour order, while the points and cells handed over with them stay in
    // place order. What connects the two is the coordinates, taken from the same places.
    for (const size_t i : nearest) {
        nearestStops.push_back(stops[i]);
    }
    ASSERT_EQ(m_setStops(static_cast<int32_t>(n), nearestStops.data(), 0), 0);
    ASSERT_EQ(m_setMat(static_cast<int32_t>(n), points.data(), cells.data(), 0), 0);
    ASSERT_EQ(m_setCosts(&weights), 0);
    // The library writes through a plain pointer, so the vector must have room for all n results
    // before the call.
    std::vector<StopResult> nearestResults(n);
    ASSERT_EQ(m_sequence(&tour, static_cast<int32_t>(n), nearestResults.data()), 0);
    // Distances add up along the tour, as the loop below checks for the second run, so the last
    // entry is the length of the whole tour.
    const int32_t nearestCost = nearestResults.back().distance;

    // The sequenced tour: insertion, then segment exchange, the depot fixed first.
    ASSERT_EQ(m_setStops(static_cast<int32_t>(n), stops.data(), 0), 0);
    // The inputs are handed over again for the second run, this time with the stops in place order
    // rather than in the order already found.
    ASSERT_EQ(m_setMat(static_cast<int32_t>(n), points.data(), cells.data(), 0), 0);
    ASSERT_EQ(m_setCosts(&weights), 0);
    tour.constructionMode = 1;
    tour.improvementMode = 2;
    tour.first = 2;
    std::vector<StopResult> results(n);
    ASSERT_EQ(m_sequence(&tour, static_cast<int32_t>(n), results.data()), 0);

    EXPECT_EQ(results[0].id, kDepot);
    std::set<int32_t> seen;
    int32_t running = 0;
    size_t previous = 0;
    std::ostringstream table;
    table << "pos  id  street        service  window       metres  waiting\n";
    for (size_t p = 0; p < n; ++p) {
        const StopResult& r = results[p];
        SCOPED_TRACE(::testing::Message() << "position " << p << " id " << r.id);
        EXPECT_TRUE(seen.insert(r.id).second);
        const size_t i = r.id == kDepot ? 0 : static_cast<size_t>(r.id);
        // Protects the access to stops. A negative id, converted to size_t, becomes a huge number
        // and is caught as well.
        ASSERT_LT(i, n);
        const StopRecord& stop = stops[i];
        EXPECT_GE(MinuteOf(r.serviceStart), MinuteOf(stop.windowBegin));
        // Only the start of service has to lie within the window; the ten minutes of service may
        // run past its end.
        EXPECT_LE(MinuteOf(r.serviceStart), MinuteOf(stop.windowEnd));
        // MinuteOf ignores the date, so a service at a fitting hour of the next day would pass the
        // window checks without this line.
        EXPECT_EQ(r.serviceStart.dayOfMonth, 3);
        // The first position has no leg before it. No way back to the depot is added either, so
        // eleven places give ten legs.
        if (p > 0) {
            running += cell(previous, i).distance;
        }
        EXPECT_EQ(r.distance, running);
        previous = i;
        // The fill character stays set, but the width applies to one output only and is given
        // twice. Minute 545 prints as 09:05.
        const auto clock = [](int32_t minute) {
            std::ostringstream text;
            text << std::setfill('0') << std::setw(2) << minute / 60 << ':' << std::setw(2)
                 << minute % 60;
            return text.str();
        };
        table << std::setw(3) << p << std::setw(4) << r.id << "  " << std::left << std::setw(12)
              << places[i].street << std::right << "  " << clock(MinuteOf(r.serviceStart)) << "    "
              << clock(MinuteOf(stop.windowBegin)) << '-' << clock(MinuteOf(stop.windowEnd))
              << std::setw(8) << r.distance << std::setw(9) << r.waiting << '\n';
    }
    EXPECT_EQ(seen.size(), n);
    // The windows were laid along the nearest-neighbour order, so that tour is a valid answer and
    // the sequenced one must not be longer. Equal length is allowed, as no shorter tour need
    // exist.
    EXPECT_LE(results.back().distance, nearestCost);
    table << "tour " << results.back().distance << " m, nearest-neighbour tour " << nearestCost
          << " m\n";
    // Written after all checks: a failed EXPECT still leaves the schedule to look at, while a
    // failed ASSERT ends the test before this line.
    std::ofstream(ArtefactFolder() / "SampleMapTour.schedule.txt") << table.str();
}

} // namespace
} // namespace rtg
