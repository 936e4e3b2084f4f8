// The toll calculation over a synthetic route of 50,000 segments across three countries, with
// 300 toll locations and 51 priced sections; the toll files are written once outside the timed
// loops. Counters: ms per route, block reads per priced section, and the segments per second of
// the route walk alone (TollCalc::setNextSegment).

#include "routing/toll/CountryInfo.h"
#include "routing/toll/TollText.h"

#include "common/text/Utf8String.h"
#include "common/text/WideString.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "testing/TempTree.h"
#include "testing/writers/TollFolderWriter.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr int32_t kSegments = 50000;
constexpr int32_t kPerTile = 250;
constexpr int32_t kLocationsPerCountry = 100;
constexpr int32_t kSectionsPerCountry = 17;
// The locations must fit inside their country's third of the route, about 16666 segments. The last
// lies 100 + 99 * 150 = 14950 nodes after the start; a larger gap or count could push locations
// over the border.
constexpr int32_t kLocationGap = 150; // segments between two toll locations
const uint16_t kCountries[3] = {49, 43, 41};

// Segment i ends at node i + 1; node k lies at x offset k % 250 + 1 of tile column 1 + k / 250.
toll::TollNodePosition NodeAt(int32_t k, uint16_t country) {
    // Node 249 is at x 250 of column 1, node 250 at x 1 of column 2, and the last node, 50000,
    // falls in column 201. x is stored in 8 bits, so kPerTile may not exceed 255.
    return {
        country, 1, static_cast<uint16_t>(1 + k / kPerTile), static_cast<uint8_t>(k % kPerTile + 1),
        50,      0};
}

uint16_t CountryOf(int32_t segment) {
    // Segments 0 to 16666 get the first country, 16667 to 33333 the second and the rest the third.
    // The minimum keeps an index of kSegments or more on the last country; a negative segment is
    // not caught, so callers clamp it.
    return kCountries[std::min(2, segment * 3 / kSegments)];
}

struct TollWorld {
    // The order matters: the toll files are written first, the route is built in memory, and then
    // info receives the data manager before the options that name the folder.
    TollWorld()
        : manager(WideString(Utf8String::FromUtf8((tree / "none.ini").c_str()).ToWide().get())) {
        fixtures::WriteTollCommonFiles(tree.Root());
        const char* stems[3] = {"deu", "aut", "che"};
        for (int32_t c = 0; c < 3; ++c) {
            const uint16_t country = kCountries[c];
            fixtures::TollDataFile file;
            file.country = country;
            // Starts 100 nodes into the country's third: 100, 16766 and 33433.
            const int32_t first = c * kSegments / 3 + 100;
            // Keyed by tile id, so the tile list of the index file and the list for the scenario
            // data come out in the same ascending order.
            std::map<uint32_t, std::vector<fixtures::TollLocation>> tiles;
            for (int32_t l = 0; l < kLocationsPerCountry; ++l) {
                const int32_t node = first + l * kLocationGap;
                const int32_t id = l + 1;
                // Entries are the even l from 0 to 32, which makes 17 sections per country and 51
                // in all. The odd ones up to 33 are the exits, and the locations from 34 on belong
                // to no section.
                const bool entry = l % 2 == 0 && l / 2 < kSectionsPerCountry;
                const toll::TollNodePosition at = NodeAt(node, country);
                tiles[at.TileId()].push_back(
                    {at.x, at.y, 0,
                     fixtures::TollLocationDetail{
                         id,
                         {{"ENG", "Gate"}},
                         1,
                         entry ? fixtures::TollSectionOffset(static_cast<size_t>(l / 2)) : -1},
                     std::nullopt});
                if (entry) {
                    fixtures::TollSection section;
                    section.id = 1000 + id;
                    section.from = id;
                    section.to = id + 1;
                    section.priceGroup = 0;
                    section.type = 1;
                    // A section runs to the next location, 150 segments on, and each route segment
                    // adds 100 to the distance, so the length of 15000 agrees with the route.
                    section.length = kLocationGap * 100;
                    file.sections.push_back(section);
                }
            }
            for (const auto& [tile, locations] : tiles) {
                file.tiles.push_back({tile, locations});
            }
            // A single price group, the index 0 that the sections name. Its two prices refer to
            // the categories below by position, so the order of that list must not change on its
            // own.
            file.priceGroups = {{{fixtures::TollCategoryOffset(0), 700, 1, 0, -1},
                                 {fixtures::TollCategoryOffset(1), 2100, 1, 0, -1}}};
            file.categories = {{-1, 1, 1, 0.1f, 0, 1}, {-1, 2, 6, 0.3f, 0, 1}};
            file.countryRecord = fixtures::TollCountry{1, 0, {"X", "", "", "", ""}};
            file.scenario = fixtures::TollFileScenario{1, {{"ENG", "Tariff"}}, {}, {}};
            fixtures::WriteTollIndexFile(tree.Root(), stems[c], "001", file);
            std::vector<uint32_t> dataTiles;
            for (const auto& entry : tiles) {
                dataTiles.push_back(entry.first);
            }
            fixtures::WriteTollScenarioData(*manager.GetFileCache(), tree.Root(), stems[c], "001",
                                            country, dataTiles);
        }
        // Runs up to and including kSegments, because n segments have n + 1 end nodes. A node
        // takes the country of the segment that ends there; node 0 has none and uses segment 0.
        for (int32_t k = 0; k <= kSegments; ++k) {
            nodes.push_back(NodeAt(k, CountryOf(std::max(0, k - 1))));
        }
        for (int32_t i = 0; i < kSegments; ++i) {
            toll::TollRouteListEntry entry;
            entry.firstNode = i;
            // Neighbouring entries share a node: entry i uses nodes i and i + 1.
            entry.nodeCount = 2;
            entry.country = CountryOf(i);
            // The totals include the entry itself: the first has time 7 and distance 100, the last
            // 350000 and 5000000.
            entry.cumulativeTime = 7 * (i + 1);
            entry.cumulativeDistance = 100 * (i + 1);
            entry.networkClass = static_cast<uint8_t>(i % 3);
            entry.attributes = toll::routeattribute::kCarToll;
            // Forty segments in a row share a street, which gives the indices 0 to 1249.
            entry.streetNameIndex = i / 40;
            entries.push_back(entry);
        }
        waypoints = {0, kSegments};
        // Nonzero results from info are treated as failures and thrown, so a world that did not
        // open is not measured.
        if (info.SetDataAccessMgr(&manager) != 0) {
            throw std::runtime_error("no data access manager");
        }
        toll::SCIOptions options;
        options.m_Language = static_cast<uint16_t>(toll::LanguageIdOf("ENG"));
        options.m_MapRootPath = tree.Root();
        options.m_CommonPath = tree.Root();
        toll::CiToll* calc = nullptr;
        if (info.SetOptions(options) != 0 || info.GetIToll(calc) != 0) {
            throw std::runtime_error("the toll folder does not open");
        }
    }
    // Hands over raw pointers into the three vectors, which are not changed after construction.
    // The counts passed are those of the entries and of the two waypoints.
    int16_t SetRoute() {
        return info.SetRouteList(1704182400, nodes.data(), entries.data(), kSegments,
                                 waypoints.data(), 2, nullptr, 0, nullptr, 0);
    }

    // The order of declaration carries the lifetimes: manager is built from a path in tree, and
    // info is given the manager. Destruction runs backwards, so info goes before manager and tree
    // goes last.
    TempTree tree;
    CDataAccessManager_Impl manager;
    toll::CCountryInfo info;
    std::vector<toll::TollNodePosition> nodes;
    std::vector<toll::TollRouteListEntry> entries;
    std::vector<int32_t> waypoints;
};

TollWorld& World() {
    // Built on first use and shared by the three benchmarks. If the constructor throws, the static
    // counts as not initialised and the next call tries again.
    static TollWorld world;
    return world;
}

void BM_CalculateToll(benchmark::State& state) {
    TollWorld& world = World();
    int64_t sections = 0;
    uint64_t reads = 0;
    for (auto _ : state) {
        // The route is set again on each pass and its cost is part of the measured time.
        if (world.SetRoute() != 0) {
            state.SkipWithError("route list refused");
            return;
        }
        // BlockReads is a running total of the shared reader, so the difference taken after the
        // calculation leaves out reads from setting the route and from earlier benchmarks.
        const uint64_t before = world.info.Toll()->Reader().BlockReads();
        uint16_t count = 0;
        if (world.info.CalculateCountryInfo(count, false) != 0) {
            state.SkipWithError("calculation failed");
            return;
        }
        reads += world.info.Toll()->Reader().BlockReads() - before;
        // GetCountryList writes through a bare pointer, so the vector must first be sized with the
        // count the calculation returned.
        std::vector<toll::SCountry> countries(count);
        world.info.GetCountryList(countries.data());
        for (const toll::SCountry& country : countries) {
            sections += country.tollSectionCount;
        }
        benchmark::DoNotOptimize(countries.data());
    }
    state.SetItemsProcessed(state.iterations() * kSegments);
    // The rate divides the iterations by the time and the inversion turns that into seconds per
    // route: 20 routes in 5 s are 4 per second, shown as 0.25 s.
    state.counters["s_per_route"] =
        benchmark::Counter(static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["priced_sections"] =
        static_cast<double>(sections) / static_cast<double>(state.iterations());
    state.counters["all_block_reads_per_section"] =
        sections > 0 ? static_cast<double>(reads) / static_cast<double>(sections) : 0.0;
}
BENCHMARK(BM_CalculateToll)->Unit(benchmark::kMillisecond);

void BM_SetNextSegment(benchmark::State& state) {
    TollWorld& world = World();
    toll::CiToll& calc = *world.info.Toll();
    std::vector<toll::TollSegment> segments;
    // The segments are prepared ahead of the timed loop so that it measures the walk and not their
    // construction.
    for (int32_t i = 0; i < kSegments; ++i) {
        toll::TollSegment segment;
        // The list index counts from 1, while the node and entry vectors count from 0.
        segment.routeListIndex = i + 1;
        segment.fromNode = world.nodes[static_cast<size_t>(i)].GeoId();
        segment.toNode = world.nodes[static_cast<size_t>(i) + 1].GeoId();
        // The start of the segment, so the first one begins at the route's start time. The largest
        // value, 1704532393, still fits a signed 32-bit integer.
        segment.time = 1704182400 + 7 * i;
        segment.duration = 7;
        segment.distance = 100;
        segment.networkClass = world.entries[static_cast<size_t>(i)].networkClass;
        segment.tollFlags = toll::tollflag::kStdToll;
        segment.streetIndex = i / 40;
        segments.push_back(segment);
    }
    // The end marker: a segment recognised by the level of its end node. It must follow the last
    // real segment, before the results are read.
    toll::TollSegment end;
    end.toNode.level = static_cast<int16_t>(toll::kEndOfRoute);
    for (auto _ : state) {
        toll::TollError status;
        // Both resets precede each walk, so it does not start from the state and results of the
        // walk before.
        calc.Calc().resetTollChangeDetector();
        calc.Calc().resetResultLists(status);
        for (const toll::TollSegment& segment : segments) {
            calc.Calc().setNextSegment(segment, status);
        }
        calc.Calc().setNextSegment(end, status);
        benchmark::DoNotOptimize(calc.Calc().CountryResults().data());
    }
    state.SetItemsProcessed(state.iterations() * kSegments);
}
BENCHMARK(BM_SetNextSegment)->Unit(benchmark::kMillisecond);

// Counts the records the toll files hand out, apart for the location search and for the
// section matching and costing.
class CountingReader : public toll::ITollDataReader {
public:
    // Keeps a reference and owns nothing; the wrapped reader must outlive this object.
    explicit CountingReader(toll::CCountryReader& reader) : m_reader(reader) {}
    int32_t CurrentCountry() const override { return m_reader.CurrentCountry(); }
    // Answers no without asking the wrapped reader, so this walk requests no logging whatever the
    // reader's own setting is.
    bool LogActivated() const override { return false; }
    bool IsTollLocation(const UniqueGeoID& node, toll::TollError& status,
                        toll::TollLocationRecord& location) override {
        // The pattern of the counted calls: note the reader's running total, forward the call, add
        // the difference. A total of 120 before and 123 after adds 3 here. The answer and status
        // pass through unchanged.
        const uint64_t before = m_reader.BlockReads();
        const bool found = m_reader.IsTollLocation(node, status, location);
        locationReads += m_reader.BlockReads() - before;
        return found;
    }
    bool GetTollSections(int32_t country, int32_t offset, toll::TollError& status,
                         std::vector<toll::TollSectionRecord>& sections) override {
        const uint64_t before = m_reader.BlockReads();
        const bool found = m_reader.GetTollSections(country, offset, status, sections);
        sectionReads += m_reader.BlockReads() - before;
        return found;
    }
    bool GetTollSection(int32_t country, int32_t offset, toll::TollError& status,
                        toll::TollSectionRecord& section) override {
        const uint64_t before = m_reader.BlockReads();
        const bool found = m_reader.GetTollSection(country, offset, status, section);
        sectionReads += m_reader.BlockReads() - before;
        return found;
    }
    bool GetTollCosts(int32_t country, int32_t offset, int64_t time,
                      const toll::TollVehicle& vehicle, toll::TollError& status,
                      toll::TollPriceRecord& price) override {
        const uint64_t before = m_reader.BlockReads();
        const bool found = m_reader.GetTollCosts(country, offset, time, vehicle, status, price);
        costReads += m_reader.BlockReads() - before;
        return found;
    }
    bool HasNationalTollTable(int32_t country, toll::TollError& status) override {
        const uint64_t before = m_reader.BlockReads();
        const bool found = m_reader.HasNationalTollTable(country, status);
        // The search for a national table counts as section matching, together with the two
        // section lookups.
        sectionReads += m_reader.BlockReads() - before;
        return found;
    }
    bool GetTimePeriod(int32_t offset, toll::TimePeriodRecord& period,
                       toll::TollError& status) override {
        // Forwarded without counting, so blocks read by a direct call here appear in none of the
        // three totals.
        return m_reader.GetTimePeriod(offset, period, status);
    }

    // These totals grow across all iterations and are not reset, so they must be divided by
    // figures that also cover all iterations.
    uint64_t locationReads = 0;
    uint64_t sectionReads = 0;
    uint64_t costReads = 0;

private:
    toll::CCountryReader& m_reader;
};

void BM_BlockReadsOfTheWalk(benchmark::State& state) {
    TollWorld& world = World();
    CountingReader counting(world.info.Toll()->Reader());
    toll::TollVehicle vehicle;
    // A calculator of its own with a default vehicle, so the one in World keeps its state. The
    // reader underneath is still shared.
    toll::TollCalc calc(vehicle, counting);
    int64_t priced = 0;
    for (auto _ : state) {
        toll::TollError status;
        calc.resetTollChangeDetector();
        calc.resetResultLists(status);
        for (int32_t i = 0; i < kSegments; ++i) {
            // Built inside the loop, unlike in BM_SetNextSegment, because the counters matter here
            // and not the time. The start node, time and street index stay at their defaults.
            toll::TollSegment segment;
            segment.routeListIndex = i + 1;
            segment.toNode = world.nodes[static_cast<size_t>(i) + 1].GeoId();
            segment.distance = 100;
            segment.duration = 7;
            segment.tollFlags = toll::tollflag::kStdToll;
            calc.setNextSegment(segment, status);
        }
        toll::TollSegment end;
        end.toNode.level = static_cast<int16_t>(toll::kEndOfRoute);
        calc.setNextSegment(end, status);
        for (size_t k = 0; k < calc.CountryResults().size(); ++k) {
            for (const toll::TollCostEntry& entry : calc.CountryCostList(k)) {
                // Cost entries with a price of zero do not count as priced. The sum runs over the
                // iterations, in step with the read totals.
                priced += entry.price != 0 ? 1 : 0;
            }
        }
    }
    // At least 1, so that a walk without priced sections shows its plain read totals instead of
    // dividing by zero.
    const double sections = static_cast<double>(std::max<int64_t>(priced, 1));
    state.counters["costing_reads_per_priced_section"] =
        static_cast<double>(counting.costReads) / sections;
    state.counters["matching_reads_per_priced_section"] =
        static_cast<double>(counting.sectionReads) / sections;
    // Divided by the segments walked and not by priced sections, since the location search is a
    // cost of the walk itself.
    state.counters["location_reads_per_segment"] =
        static_cast<double>(counting.locationReads) /
        static_cast<double>(state.iterations() * kSegments);
}
BENCHMARK(BM_BlockReadsOfTheWalk)->Unit(benchmark::kMillisecond);

} // namespace
