// Links per second on the sample map: 1000 random coordinates around its roads, each linked
// as a via to the nearest segment, and the same coordinates linked by street name (the names
// of the sample map in turn). items_per_second counts linked coordinates. The sample map is
// drawn at tile (16384, 16384), near the equator: its usual place lies south of the rows the
// linker accepts.

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/network/Linker.h"
#include "kernel/network/RtgMapData.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/SampleMap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <stdexcept>

namespace {

// Times one linker over a fixed list of points on a map built for the run. The SampleMapLinker
// constructor does the whole setup in order: it builds the map into a scratch folder, opens it as
// a data set, hands that set to the linker and draws the points. LinkAll then sends the points one
// by one, so the timed loop in RunLinks holds only requests and responses. The two benchmarks
// share RunLinks and differ in one flag, which chooses between the default link type and linking
// by street name.
constexpr int kCoordinates = 1000;
constexpr int32_t kMargin = 64;
constexpr mapfixture::BuildOptions kEquator{.originColumn = 16384, .originRow = 16384};
const char* const kStreetNames[] = {"Hauptstraße", "Berliner Allee", "Unter den Linden",
                                    "Friedrichstraße", "Lindenweg"};

class SampleMapLinker {
public:
    SampleMapLinker()
        : m_scratch("linker-bench"),
          m_manager(WideString::FromUtf8(m_scratch.File("none.ini").c_str())),
          m_set(RtgMapData::modeMapDataWherePresent) {
        const mapfixture::BuiltMap built =
            mapfixture::BuildMap(mapfixture::ParseSketch(mapfixture::SampleMapSketch()),
                                 m_scratch.Path(), *m_manager.GetFileCache(), kEquator);
        // Open reports failure with a nonzero result; the constructor has no return value, so it
        // throws instead of leaving a linker over an unopened set.
        if (m_set.Open(&m_manager, WideString::FromUtf8(m_scratch.Path().c_str())) != 0) {
            throw std::runtime_error("opening the sample map's routing data failed");
        }
        m_linker.Init(&m_set);
        // The bounds start inverted, so the first node replaces all four, and the loops end with
        // the box around the nodes of all countries.
        int32_t left = INT32_MAX;
        int32_t right = INT32_MIN;
        int32_t bottom = INT32_MAX;
        int32_t top = INT32_MIN;
        for (const mapfixture::BuiltCountry& country : built.countries) {
            for (const mapfixture::BuiltNode& node : country.nodes) {
                left = std::min(left, node.x);
                right = std::max(right, node.x);
                bottom = std::min(bottom, node.y);
                top = std::max(top, node.y);
            }
        }
        // The fixed seed gives both benchmarks the same points, so their times can be compared.
        std::mt19937 random(23);
        std::uniform_int_distribution<int32_t> x(left - kMargin, right + kMargin);
        std::uniform_int_distribution<int32_t> y(bottom - kMargin, top + kMargin);
        for (int i = 0; i < kCoordinates; ++i) {
            m_points.push_back({static_cast<double>(x(random)), static_cast<double>(y(random))});
        }
    }

    // One request of a single via waypoint per coordinate.
    int64_t LinkAll(bool byStreetName) {
        int64_t linked = 0;
        for (size_t i = 0; i < m_points.size(); ++i) {
            CLinkRequest request;
            request.SetWaypointCount(1);
            CWaypointDesc& waypoint = request.m_pWaypointList[0];
            waypoint.m_nWaypointType = 1;
            waypoint.SetLocationCount(1);
            CLocation& location = waypoint.m_pLocationList[0];
            location.SetCoordinate(m_points[i].x, m_points[i].y);
            if (byStreetName) {
                location.m_nLinkType = CLocation::ltStreetName;
                // The names repeat every five points: point 7 takes index 7 % 5 = 2, "Unter den
                // Linden".
                location.m_sStreetName =
                    WideString::FromUtf8(kStreetNames[i % std::size(kStreetNames)]);
            }
            CLinkResponse response;
            const int16_t result = m_linker.Link(&request, &response);
            benchmark::DoNotOptimize(result);
            linked += result == 0 ? 1 : 0;
        }
        return linked;
    }

private:
    // The order of these members matters: the manager's path comes from the scratch folder, and
    // the set is opened with the manager and passed to the linker by pointer. Destruction runs in
    // reverse, so the linker goes before the set and the folder goes last.
    ScratchFolder m_scratch;
    CDataAccessManager_Impl m_manager;
    RtgMapData m_set;
    CLinkerImpl m_linker;
    std::vector<LinkPoint> m_points;
};

void RunLinks(benchmark::State& state, bool byStreetName) {
    SampleMapLinker linker;
    int64_t linked = 0;
    for (auto _ : state) {
        linked = linker.LinkAll(byStreetName);
    }
    // Each pass counts all 1000 points as items, whether or not they linked; the counter below
    // holds the number linked in the last pass, not a sum.
    state.SetItemsProcessed(state.iterations() * kCoordinates);
    state.counters["linked"] = static_cast<double>(linked);
}

void BM_LinkNearestSegment(benchmark::State& state) {
    RunLinks(state, false);
}

void BM_LinkByStreetName(benchmark::State& state) {
    RunLinks(state, true);
}

} // namespace

BENCHMARK(BM_LinkNearestSegment)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkByStreetName)->Unit(benchmark::kMillisecond);
