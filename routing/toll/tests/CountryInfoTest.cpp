/*
 * Drives CCountryInfo end to end against toll files written into a temporary folder. GateFile and
 * Section build a country's data, the fixture's Country writes it to disk, and Open then connects
 * the object to data access, options, sink and clock. Route supplies a synthetic drive that is
 * handed over with SetRouteList. After that Calculate and Sections read the results back through
 * the count-then-fill calls. Expected values follow from the round geometry of 1000 m and 60 s per
 * entry with a gate every five entries, so a change to Route or GateFile shifts the numbers in
 * many tests.
 */
#include "routing/toll/CountryInfo.h"
#include "routing/toll/TollText.h"

#include "common/text/Utf8String.h"
#include "common/text/WideString.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "testing/TempTree.h"
#include "testing/writers/TollFolderWriter.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <utility>

namespace toll {
namespace {

using fixtures::TollDataFile;

// Gates and scenario data are filed under this tile, while Route's nodes name their tile by the
// pair 1, 1. Both must mean the same tile, or no gate would be met on the way.
constexpr uint32_t kTile = 0x00010001;
const uint16_t kEnglish = static_cast<uint16_t>(LanguageIdOf("ENG"));

// Takes the calendar values as people write them and gives local time, because mktime reads its
// argument in the machine's zone. Expected clock texts such as 08:05:00 therefore hold in whatever
// zone the tests run.
int64_t Local(int year, int month, int day, int hour, int minute, int second = 0) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative value makes mktime work out for itself whether summer time applies on that date.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

const int64_t kStart = Local(2024, 1, 2, 8, 0);

// Binary mode keeps the byte order mark and the line ends as they were written, since the trace
// tests compare bytes. A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A straight route: entry i runs from node i to node i + 1; node k lies at x offset k + 1 of
// one tile. Every entry is 1000 m and 60 s long and carries the attribute word given.
struct Route {
    // There is one node more than there are entries. The x offset k + 1 is stored in eight bits,
    // so a count above 254 would wrap it. Passing 0 as attributes gives a route without toll
    // roads, as the border test uses.
    explicit Route(int32_t count,
                   uint32_t attributes = routeattribute::kCarToll | routeattribute::kTruckToll,
                   uint16_t country = 49) {
        for (int32_t k = 0; k <= count; ++k) {
            nodes.push_back({country, 1, 1, static_cast<uint8_t>(k + 1), 50, 0});
        }
        for (int32_t i = 0; i < count; ++i) {
            TollRouteListEntry entry;
            entry.firstNode = i;
            entry.nodeCount = 2;
            entry.country = country;
            // Time and distance are running totals up to the end of the entry: entry 4 ends at
            // node 5 with 300 s and 5000 m.
            entry.cumulativeTime = 60 * (i + 1);
            entry.cumulativeDistance = 1000 * (i + 1);
            entry.networkClass = 0;
            entry.attributes = attributes;
            entry.streetNameIndex = 1;
            entries.push_back(entry);
        }
        waypoints = {0, count};
    }
    // The entries from index on run in another country.
    void Country(int32_t from, uint16_t country) {
        // Node from keeps the old country because only the end node of each changed entry moves
        // over. With from = 3 on a route of 6, entries 3 to 5 and nodes 4 to 6 change, which
        // leaves 3000 m on either side.
        for (size_t i = static_cast<size_t>(from); i < entries.size(); ++i) {
            entries[i].country = country;
            nodes[i + 1].country = country;
        }
    }
    // An empty vehicle list is accepted; a filled one must have as many items as there are
    // waypoints.
    int16_t Set(CCountryInfo& info, const std::vector<TollVehicleParameter>& vehicles = {}) {
        return info.SetRouteList(
            start, nodes.data(), entries.data(), static_cast<uint32_t>(entries.size()),
            waypoints.data(), static_cast<uint32_t>(waypoints.size()), manoeuvres.data(),
            static_cast<uint32_t>(manoeuvres.size()), vehicles,
            breaks.empty() ? nullptr : breaks.data(), static_cast<uint32_t>(breaks.size()));
    }

    int64_t start = kStart;
    std::vector<TollNodePosition> nodes;
    std::vector<TollRouteListEntry> entries;
    std::vector<int32_t> waypoints;
    std::vector<TollManoeuvre> manoeuvres;
    std::vector<TollBreak> breaks;
};

// Gates 1, 2 and 3 at the ends of entries 4, 9 and 14 (x offsets 6, 11, 16).
TollDataFile GateFile(uint16_t country, const std::vector<fixtures::TollSection>& sections,
                      const std::vector<std::vector<fixtures::TollPrice>>& prices,
                      float carFactor = 0.25f) {
    TollDataFile file;
    file.country = country;
    std::vector<fixtures::TollLocation> gates;
    for (int32_t id = 1; id <= 3; ++id) {
        // Each gate refers to the first section in the list that starts at it, or holds -1 if none
        // does. With sections 1 to 2 and 2 to 3, gate 1 gets the offset of section 0, gate 2 that
        // of section 1 and gate 3 gets -1.
        int32_t first = -1;
        for (size_t k = 0; k < sections.size(); ++k) {
            if (sections[k].from == id) {
                first = fixtures::TollSectionOffset(k);
                break;
            }
        }
        gates.push_back(
            {static_cast<uint8_t>(1 + 5 * id), 50, 0,
             fixtures::TollLocationDetail{id, {{"ENG", "Gate " + std::to_string(id)}}, 1, first},
             std::nullopt});
    }
    file.tiles = {{kTile, gates}};
    file.sections = sections;
    file.priceGroups = prices;
    // The offsets are worked out from the file itself, so its sections and price groups have to be
    // in place before this loop runs.
    for (fixtures::TollSection& section : file.sections) {
        if (section.priceGroup >= 0) { // given as the group's index
            section.priceGroup =
                fixtures::TollPriceGroupOffset(file, static_cast<size_t>(section.priceGroup));
        }
    }
    // The order matters: CarAndLorry refers to these two by position. The default vehicle, type 1,
    // is priced by the first and the lorry of type 4 by the second.
    file.categories = {{-1, 1, 1, carFactor, 0, 1}, {-1, 2, 6, 0.5f, 0, 1}};
    file.countryRecord = fixtures::TollCountry{1, 0, {"X", "", "", "", ""}};
    file.scenario = fixtures::TollFileScenario{1, {{"ENG", "Tariff"}}, {}, {}};
    return file;
}

// priceGroup is the index of a group in the prices passed to GateFile, not yet a file offset. A
// length of 0 leaves the section without a length of its own, and the metres driven count instead.
fixtures::TollSection Section(int32_t id, int32_t from, int32_t to, uint8_t type,
                              int32_t priceGroup, int32_t length = 0) {
    fixtures::TollSection section;
    section.id = id;
    section.from = from;
    section.to = to;
    section.type = type;
    section.priceGroup = priceGroup;
    section.length = length;
    section.name = {{"ENG", "Section " + std::to_string(id)}};
    section.street = {{"ENG", "A " + std::to_string(id)}};
    return section;
}

// Makes one price group with a price for each of GateFile's two categories, in the same order, so
// that the vehicle type alone decides which amount a test sees.
std::vector<fixtures::TollPrice> CarAndLorry(int32_t car, int32_t lorry) {
    return {{fixtures::TollCategoryOffset(0), car, 1, 0, -1},
            {fixtures::TollCategoryOffset(1), lorry, 1, 0, -1}};
}

// Keeps the texts handed to it, or throws in their place to test how the calculation deals with a
// failing sink. Write takes text even while enabled is false, since the calculation still calls it
// then with an empty text.
class RecordingSink : public ITollTraceSink {
public:
    bool enabled = false;
    std::vector<std::string> texts;
    bool throwStd = false;
    bool throwOther = false;
    bool Enabled() override { return enabled; }
    void Write(const std::string& text) override {
        // This flag is looked at first, so a test that wants the other exception has to clear it.
        // A text that meets a throw is not recorded.
        if (throwStd) {
            throw std::runtime_error("sink failed");
        }
        if (throwOther) {
            // An int is not a std::exception, so only a catch-all handler can stop it.
            throw 7;
        }
        texts.push_back(text);
    }
};

class CountryInfoTest : public ::testing::Test {
protected:
    CountryInfoTest()
        : m_manager(
              WideString(Utf8String::FromUtf8((m_tree / "none.ini").c_str()).ToWide().get())) {
        fixtures::WriteTollCommonFiles(m_tree.Root());
    }
    // Toll data and common files share one folder here. The log path is the beginning of a file
    // name rather than a folder: the trace files are called log_CountryInfoLib_ and so on,
    // directly in the tree's root.
    SCIOptions Options() const {
        SCIOptions options;
        options.m_Language = kEnglish;
        options.m_MapRootPath = m_tree.Root();
        options.m_CommonPath = m_tree.Root();
        options.m_LogPath = m_tree / "log";
        return options;
    }
    // Writes both the index file and the scenario data, the latter with the help of the manager's
    // file cache. Tests call it before Open, so the data is there when the object is set up.
    void Country(const std::string& stem, const TollDataFile& file) {
        fixtures::WriteTollIndexFile(m_tree.Root(), stem, "001", file);
        fixtures::WriteTollScenarioData(*m_manager.GetFileCache(), m_tree.Root(), stem, "001",
                                        file.country, {kTile});
    }
    // The object, set up on the folder, with the recording sink and the clock at
    // 2024-01-02 03:04:05.
    void Open(bool logActivated = false) {
        ASSERT_EQ(info.SetDataAccessMgr(&m_manager), 0);
        SCIOptions options = Options();
        options.m_Logging = logActivated;
        ASSERT_EQ(info.SetOptions(options), 0);
        CiToll* toll = nullptr;
        ASSERT_EQ(info.GetIToll(toll), 0) << Error();
        toll->SetTraceSinkForTesting(&sink);
        // The fixed clock makes the date and time in the trace file names predictable. It is
        // separate from the route's starting time, which is 08:00 on the same day.
        toll->SetClockForTesting(
            [] { return static_cast<std::time_t>(Local(2024, 1, 2, 3, 4, 5)); });
    }
    std::string Error() {
        TollError error;
        info.GetLastError(error);
        return error.message + " | " + error.location;
    }
    std::vector<SCountry> Calculate() {
        uint16_t count = 0;
        EXPECT_EQ(info.CalculateCountryInfo(count, false), 0) << Error();
        std::vector<SCountry> countries(count);
        // The list is fetched only when there is something to fetch, as data() of an empty vector
        // may be null.
        if (count > 0) {
            EXPECT_EQ(info.GetCountryList(countries.data()), 0);
        }
        return countries;
    }
    // The country must come from the latest Calculate and index must be its place in that list,
    // because its section count fixes the size of the buffer that is filled here.
    std::vector<TollSectionResult> Sections(uint16_t index, const SCountry& country) {
        std::vector<TollSectionResult> sections(country.tollSectionCount);
        EXPECT_EQ(info.Toll()->GetTollPerCountry(index, sections.data()), 0);
        return sections;
    }

    // The order of these members counts: the manager's constructor argument is made from m_tree,
    // and since members are destroyed in reverse, info goes before the manager and the folder it
    // works with.
    TempTree m_tree;
    CDataAccessManager_Impl m_manager;
    CCountryInfo info;
    RecordingSink sink;
};

TEST_F(CountryInfoTest, SetOptionsCollectsEveryFailedCheck) {
    SCIOptions options;
    options.m_LogPath.clear();
    EXPECT_EQ(info.SetOptions(options), -7007);
    TollError error;
    info.GetLastError(error);
    // Comparing the whole text pins down that checking goes on after the first failure, in this
    // order, and that each part ends with a space.
    EXPECT_EQ(error.message,
              "SCIOptions::m_Language is not specified. SCIOptions::m_MapRootPath is empty. "
              "SCIOptions::m_CommonPath is empty. SCIOptions::m_LogPath is empty. ");
    EXPECT_EQ(error.location, "At CCountryInfo::SetOptions. ");
}

TEST_F(CountryInfoTest, RouteListChecksAndCalculationBeforeIt) {
    Country("deu", GateFile(49, {}, {}));
    Open();
    // The count starts at 7 so that the 0 expected below shows that a failed call resets it.
    uint16_t count = 7;
    EXPECT_EQ(info.CalculateCountryInfo(count, false), -7006);
    EXPECT_EQ(count, 0);
    EXPECT_NE(Error().find("The routelist is not set, call CountryInfo::SetRouteList first. "),
              std::string::npos);

    Route route(5);
    // Three waypoints against two vehicles breaks the rule that the numbers match.
    route.waypoints = {0, 2, 5};
    EXPECT_EQ(route.Set(info, {TollVehicleParameter(), TollVehicleParameter()}), -7007);
    EXPECT_NE(Error().find("Number of vehicle parameters must match number of waypoints. "),
              std::string::npos);
    // A pointer to a break together with a size of 0 contradicts itself and is refused.
    const TollBreak oneBreak{60, 2};
    EXPECT_EQ(info.SetRouteList(kStart, route.nodes.data(), route.entries.data(), 5,
                                route.waypoints.data(), 3, nullptr, 0, {}, &oneBreak, 0),
              -7007);
    EXPECT_NE(Error().find("Breaklistsize does not fit to breaklist array. "), std::string::npos);
    EXPECT_EQ(info.SetRouteList(0, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, {}, nullptr, 0),
              -7007);
    EXPECT_NE(Error().find("Starting time is 0. Node is NULL. Routelist is NULL. Routelistsize is "
                           "0. WaypointList is NULL. Number of waypoints is 0. "),
              std::string::npos);
}

TEST_F(CountryInfoTest, OneCountryAndABorderCrossing) {
    Country("deu", GateFile(49, {}, {}));
    TollDataFile danish = GateFile(45, {}, {});
    // Denmark keeps its country record but has no gates. Its currency differs from GateFile's 1,
    // so the test can tell whose record a result was taken from.
    danish.tiles.clear();
    danish.countryRecord->currency = 45;
    Country("dnk", danish);
    Open(true);
    Route inside(6, 0);
    ASSERT_EQ(inside.Set(info), 0);
    std::vector<SCountry> countries = Calculate();
    ASSERT_EQ(countries.size(), 1u);
    EXPECT_EQ(countries[0].countryCode, 49);
    EXPECT_EQ(countries[0].totalDistance, 6000);
    EXPECT_EQ(countries[0].currency, 1);

    Route across(6, 0);
    across.Country(3, 45);
    ASSERT_EQ(across.Set(info), 0);
    countries = Calculate();
    ASSERT_EQ(countries.size(), 2u);
    EXPECT_EQ(countries[1].countryCode, 45);
    EXPECT_EQ(countries[1].totalDistance, 3000);
    EXPECT_EQ(countries[1].currency, 45);
    // The border item comes before the entry's own item, both at the entry's position.
    const std::string list = ReadAll(info.Toll()->TraceFileNames()[1]);
    // The same line has to turn up twice, once for the border and once for entry 3, so the second
    // search starts just behind the first hit.
    const size_t border = list.find("      3  Country:  45");
    ASSERT_NE(border, std::string::npos);
    EXPECT_NE(list.find("      3  Country:  45", border + 1), std::string::npos);
}

TEST_F(CountryInfoTest, SectionsArePricedAndGetTheirManoeuvres) {
    Country("deu", GateFile(49, {Section(12, 1, 2, 1, 0), Section(23, 2, 3, 1, 1)},
                            {CarAndLorry(1000, 3000), CarAndLorry(250, 700)}));
    Open();
    Route route(20);
    ASSERT_EQ(route.Set(info), 0);
    std::vector<SCountry> countries = Calculate();
    ASSERT_EQ(countries.size(), 1u);
    // Both sections are priced for the default car: 1000 + 250 = 1250.
    EXPECT_EQ(countries[0].tollCosts, 1250);
    EXPECT_EQ(countries[0].costsByTollType[9], 1250);
    EXPECT_EQ(countries[0].costsByTollType[1], 1250);
    std::vector<TollSectionResult> sections = Sections(0, countries[0]);
    ASSERT_EQ(sections.size(), 2u);
    // Consecutive sections of one type meet with manoeuvre 0.
    EXPECT_EQ(sections[0].fromManoeuvre, 4);
    EXPECT_EQ(sections[0].toManoeuvre, 0);
    EXPECT_EQ(sections[1].fromManoeuvre, 0);
    EXPECT_EQ(sections[1].toManoeuvre, 5);
    // Gates 1 and 2 are five entries apart, so the section measures 5 x 1000 m.
    EXPECT_EQ(sections[0].distance, 5000);
    EXPECT_EQ(sections[0].sectionName, "Section 12");
    // The leg collects the prices in its national group.
    ASSERT_EQ(info.Toll()->GetLegList().size(), 1u);
    ASSERT_EQ(info.Toll()->GetLegList()[0].prices.size(), 1u);
    EXPECT_EQ(info.Toll()->GetLegList()[0].prices[0].price, 1250);
    // Sections without their own length: the leg takes the toll metres of the walk.
    EXPECT_EQ(info.Toll()->GetLegList()[0].tollDistance, 20000u);

    TollVehicleParameter lorry;
    // Type 4 falls under the second category, and the same route now costs 3000 + 700 = 3700.
    lorry.vehicleType = 4;
    ASSERT_EQ(info.SetVehicleParameters(lorry), 0);
    ASSERT_EQ(route.Set(info), 0);
    countries = Calculate();
    ASSERT_EQ(countries.size(), 1u);
    EXPECT_EQ(countries[0].tollCosts, 3700);

    TollSectionResult ignored;
    // With one country in the result, 0 is the only valid index.
    EXPECT_EQ(info.Toll()->GetTollPerCountry(1, &ignored), -7001);
    EXPECT_NE(Error().find("The index does not contain a toll list for a country. "),
              std::string::npos);
}

TEST_F(CountryInfoTest, DistancePricedSectionAndZeroPricedOnes) {
    // Gate 1 to 2 without a price: a distance-based national toll. The regional toll on the way
    // asks for the country's distance factor (0.25 for cars).
    Country("deu", GateFile(49, {Section(12, 1, 2, 1, -1, 12345)}, {}));
    Open();
    Route route(12);
    for (size_t i = 5; i < 7; ++i) {
        // The bit is added to the toll attributes already there, so entries 5 and 6, both between
        // gates 1 and 2, carry regional toll besides the national one.
        route.entries[i].attributes |= routeattribute::kRegionalToll;
    }
    ASSERT_EQ(route.Set(info), 0);
    std::vector<SCountry> countries = Calculate();
    ASSERT_EQ(countries.size(), 1u);
    std::vector<TollSectionResult> sections = Sections(0, countries[0]);
    ASSERT_GE(sections.size(), 1u);
    EXPECT_EQ(sections[0].type, 9);
    // The product is 308.625; adding 0.5 and rounding down gives 309.
    EXPECT_EQ(sections[0].price, 309); // floor(12345 x 1.0 x 0.25 x 0.1 + 0.5)
    EXPECT_EQ(sections[0].vehicleTariffId, 1);
    for (const TollSectionResult& s : sections) {
        // Sections that come to a price of 0 are left out of the list.
        EXPECT_NE(s.price, 0);
    }
    EXPECT_EQ(countries[0].tollSectionCount, sections.size());
}

// A distance factor of the toll file that prices a section beyond what an amount can hold
// gives the largest amount, not a wrapped one; a factor that is no number prices nothing.
class DistancePriceTest : public CountryInfoTest,
                          public ::testing::WithParamInterface<std::pair<float, int32_t>> {};

TEST_P(DistancePriceTest, StopsAtTheLimitOfAnAmount) {
    Country("deu", GateFile(49, {Section(12, 1, 2, 1, -1, 12345)}, {}, GetParam().first));
    Open();
    Route route(12);
    for (size_t i = 5; i < 7; ++i) {
        route.entries[i].attributes |= routeattribute::kRegionalToll;
    }
    ASSERT_EQ(route.Set(info), 0);
    std::vector<SCountry> countries = Calculate();
    ASSERT_EQ(countries.size(), 1u);
    // Starting at 0 lets a missing section of type 9 count as price 0, which is the outcome
    // expected for a factor that is no number.
    int32_t price = 0;
    for (const TollSectionResult& s : Sections(0, countries[0])) {
        if (s.type == 9) {
            price = s.price;
        }
    }
    EXPECT_EQ(price, GetParam().second);
    // The country's sum holds the section (and the regional toll beside it), at the limit too.
    if (GetParam().second == std::numeric_limits<int32_t>::max()) {
        EXPECT_EQ(countries[0].tollCosts, GetParam().second);
    } else {
        EXPECT_GE(countries[0].tollCosts, GetParam().second);
    }
}

// The factor 1e12 would give about 1.2 x 10^15, far above the largest 32-bit amount of 2147483647,
// and infinity ends at the same limit.
INSTANTIATE_TEST_SUITE_P(Factors, DistancePriceTest,
                         ::testing::Values(std::pair{0.25f, 309},
                                           std::pair{1e12f, std::numeric_limits<int32_t>::max()},
                                           std::pair{std::numeric_limits<float>::infinity(),
                                                     std::numeric_limits<int32_t>::max()},
                                           std::pair{std::numeric_limits<float>::quiet_NaN(), 0}));

// Prices of the toll file at the ends of an amount's range are taken as they stand: the
// section shows their size, and the sums stop at the limits.
TEST_F(CountryInfoTest, FilePricesAtTheEndsOfTheRangeStopTheSumsAtTheirLimits) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    Country("deu",
            GateFile(49, {Section(12, 1, 2, 1, 0), Section(23, 2, 3, 1, 1)},
                     {CarAndLorry(kMax, 1), CarAndLorry(std::numeric_limits<int32_t>::min(), 1)}));
    Open();
    Route route(20);
    ASSERT_EQ(route.Set(info), 0);
    std::vector<SCountry> countries = Calculate();
    ASSERT_EQ(countries.size(), 1u);
    const std::vector<TollSectionResult> sections = Sections(0, countries[0]);
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].price, kMax);
    // The size of the lowest amount is 2147483648, one more than an int32_t holds, so it stops at
    // 2147483647.
    EXPECT_EQ(sections[1].price, kMax); // the size of the lowest amount, as far as it goes
    // Adding the signed prices would give -1; the sum expected here is that of the sizes, held at
    // the limit.
    EXPECT_EQ(countries[0].tollCosts, kMax);
}

TEST_F(CountryInfoTest, NegativeSpecialChargeLowersTheNationalCosts) {
    Country("deu", GateFile(49, {Section(12, 1, 2, 1, 0), Section(23, 2, 3, 3, 1)},
                            {CarAndLorry(1000, 1000), CarAndLorry(-200, -200)}));
    Open();
    Route route(20);
    for (size_t i = 9; i < 20; ++i) {
        // The attributes are replaced, not extended: from the entry that ends at gate 2 onwards,
        // the route has extra toll and no car or truck toll.
        route.entries[i].attributes = routeattribute::kExtraToll;
    }
    ASSERT_EQ(route.Set(info), 0);
    std::vector<SCountry> countries = Calculate();
    ASSERT_EQ(countries.size(), 1u);
    // The charge enters the national sums with its sign, 1000 - 200 = 800, while its own entries
    // below show the size, 200.
    EXPECT_EQ(countries[0].costsByTollType[9], 800);
    EXPECT_EQ(countries[0].costsByTollType[1], 800);
    EXPECT_EQ(countries[0].costsByTollType[3], 200);
    EXPECT_EQ(countries[0].costsByTollType[0], 200);
}

TEST_F(CountryInfoTest, BreaksCountOnceFromTheirNode) {
    Country("deu", GateFile(49, {Section(12, 1, 2, 1, 0), Section(23, 2, 3, 1, 1)},
                            {CarAndLorry(1000, 1000), CarAndLorry(250, 250)}));
    Open();
    Route route(20);
    // A break holds its length in seconds and then its node.
    route.breaks = {{600, 2}, {300, 8}}; // after nodes 2 and 8
    ASSERT_EQ(route.Set(info), 0);
    std::vector<SCountry> countries = Calculate();
    ASSERT_EQ(countries.size(), 1u);
    std::vector<TollSectionResult> sections = Sections(0, countries[0]);
    ASSERT_EQ(sections.size(), 2u);
    // Gate 1 is at node 5, behind the first break only: 300 s of driving and 600 s of rest make
    // 08:15. By gate 2 both breaks have passed, 600 + 900 s, which is 08:25.
    EXPECT_EQ(sections[0].entryTime, kStart + 5 * 60 + 600);
    EXPECT_EQ(sections[0].exitTime, kStart + 10 * 60 + 900);
    EXPECT_EQ(sections[1].exitTime, kStart + 15 * 60 + 900);
    EXPECT_EQ(countries[0].totalDuration, 20 * 60 + 900);
}

TEST_F(CountryInfoTest, ScenarioQuestions) {
    Country("deu", GateFile(49, {}, {}));
    TollScenarioRecord record;
    // Scenario 1001 is refused in the same way with and without a reader, so the number is checked
    // before the reader is.
    EXPECT_EQ(info.GetScenarioInfo(49, 1001, record), -7023);
    EXPECT_EQ(info.GetScenarioInfo(49, 1, record), -7020); // no reader yet
    Open();
    EXPECT_EQ(info.GetScenarioInfo(49, 1001, record), -7023);
    ASSERT_EQ(info.GetScenarioInfo(49, 1, record), 0);
    EXPECT_EQ(record.name, "Tariff");
    std::vector<int32_t> ids;
    ASSERT_EQ(info.GetScenarioList(49, ids), 0);
    EXPECT_EQ(ids, std::vector<int32_t>{1});
    // No data was written for country 45. Its list is an error, yet its current scenario can still
    // be asked for and is 1001.
    EXPECT_EQ(info.GetScenarioList(45, ids), -7024);
    EXPECT_EQ(info.GetCurrentScenario(45), 1001);
    std::string name;
    EXPECT_EQ(info.GetName(2, 2, name), 0);
    EXPECT_EQ(name, "Total weight");
    EXPECT_EQ(info.GetName(2, 7, name), -7013);
}

TEST_F(CountryInfoTest, TollLocationsForTheWaypointLinker) {
    Country("deu", GateFile(49, {}, {}));
    ::CCountryInfo& linkerView = info;
    std::vector<TollLocation> locations;
    EXPECT_EQ(linkerView.GetTollLocations(0, 2, 2, 0, locations), -7006); // no reader yet
    Open();
    // The rectangle from 0 to 2 encloses the gates' tile; the one from 5 to 9 further down misses
    // it.
    ASSERT_EQ(linkerView.GetTollLocations(0, 2, 2, 0, locations), 0);
    ASSERT_EQ(locations.size(), 3u);
    EXPECT_EQ(locations[1].stationNumber, 2);
    EXPECT_EQ(locations[1].node, UniqueGeoID(49, kTile, 11, 50, 0));
    locations.clear();
    // A country without data is no error here: the call succeeds and leaves the list empty.
    // Clearing it first keeps the three gates found above out of the check.
    ASSERT_EQ(linkerView.GetCountryTollLocations(45, 0, 2, 2, 0, locations), 0);
    EXPECT_TRUE(locations.empty());
    ASSERT_EQ(linkerView.GetCountryTollLocations(49, 5, 9, 9, 5, locations), 0);
    EXPECT_TRUE(locations.empty()); // tiles outside the rectangle
}

TEST_F(CountryInfoTest, ExceptionsInsideTheCalculation) {
    Country("deu", GateFile(49, {}, {}));
    Open();
    Route route(4);
    ASSERT_EQ(route.Set(info), 0);
    uint16_t count = 0;
    // The sink is written to during the calculation, so its exception rises inside
    // CalculateCountryInfo, which has to turn it into an error code and keep the exception's text.
    sink.throwStd = true;
    EXPECT_EQ(info.CalculateCountryInfo(count, false), -7021);
    EXPECT_NE(Error().find("STL exception occured: sink failed"), std::string::npos);
    sink.throwStd = false;
    sink.throwOther = true;
    EXPECT_EQ(info.CalculateCountryInfo(count, false), -7022);
    EXPECT_NE(Error().find("unknown exception occured "), std::string::npos);
}

// --- the trace ---------------------------------------------------------------------------------

TEST_F(CountryInfoTest, TraceFilesWithTheirBlocks) {
    Country("deu", GateFile(49, {Section(12, 1, 2, 1, 0), Section(23, 2, 3, 1, 1)},
                            {CarAndLorry(1000, 3000), CarAndLorry(250, 700)}));
    Open(true);
    Route route(21);
    route.manoeuvres = {{4, 3}};
    ASSERT_EQ(route.Set(info), 0);
    std::vector<SCountry> countries = Calculate();
    ASSERT_EQ(countries.size(), 1u);
    const std::vector<std::string>& names = info.Toll()->TraceFileNames();
    ASSERT_EQ(names.size(), 4u);
    // The stem is the log path plus the time of the fixed clock, 2024-01-02 03:04:05.
    const std::string stem = m_tree / "log_CountryInfoLib_20240102_030405";
    EXPECT_EQ(names[0], stem + ".log");
    EXPECT_EQ(names[1], stem + "_SegmentList.log");
    EXPECT_EQ(names[3], stem + "_VsnLayer.txt");
    for (size_t k : {0u, 1u, 3u}) {
        EXPECT_EQ(ReadAll(names[k]).substr(0, 3), "\xEF\xBB\xBF") << names[k];
    }
    const std::string trace = ReadAll(names[0]);
    const std::string expected =
        "\xEF\xBB\xBFOPTIONS\n  Language           : " + std::to_string(kEnglish) +
        "\n  Map root path      : " + m_tree.Root() + "\n  Common path        : " + m_tree.Root() +
        "\n  Currency file      : Currencies.ini\n  Types file         : CountryInfos.ini\n  Cost "
        "factor file   : ModifiedCostFactors.bin\n  Log activated      : 1\n  Log path           "
        ": " +
        (m_tree / "log") +
        "\n\nVEHICLE PARAMETERS\n  Vehicle type             : 1\n  Total weight             : "
        "1750\n  Trailer weight           : 0\n  Axle load                : 0\n  Number of axles "
        "         : 0\n  Emission Class           : 5\n  Height                   : 0\n  Length  "
        "                 : 0\n  Width                    : 0\n  Cylinder capacity        : "
        "1600\n  Max number of passengers : 0\n\n";
    EXPECT_EQ(trace.substr(0, expected.size()), expected);
    // The totals are those of 21 entries: 21 x 60 = 1260 s and 21 x 1000 = 21000 m.
    const std::string result =
        "TOLL CALC RESULT\nCOUNTRY 1/1\n  Country ID     :      49\n  Scenario ID    :       1\n  "
        "Currency       :       1\n  Total Time     :    1260\n  Total distance :   21000\n\n  "
        "TOLL DISTANCE, DISTANCE AND DURATION PER NETWORK CLASS\n  Network class 0: Toll "
        "distance:  21000 -- Distance:  21000 -- Duration:   1260\n";
    EXPECT_NE(trace.find(result), std::string::npos) << trace;
    // Only the two sections count here, 2 x 5000 m, although toll roads cover the whole 21000 m.
    EXPECT_NE(trace.find("  National toll                distance:   10000 -- cost:    1250\n"),
              std::string::npos);
    // Gate 1 is five entries into the route, hence five minutes after the start at 08:00.
    EXPECT_NE(trace.find("  0 From toll location ID      1 \"Gate 1\" - Type 1 - Manoeuvre 4 - "
                         "Route list index      5 - Time 02/01/2024  08:05:00\n    To   toll "
                         "location ID      2 \"Gate 2\" - Type 1 - Manoeuvre 0"),
              std::string::npos);
    EXPECT_NE(trace.find("\tThe current route has 1 route leg(s)\n"), std::string::npos);
    EXPECT_TRUE(sink.texts.empty() ||
                sink.texts.back().find("TOLL CALC RESULT") != std::string::npos);

    const std::string layer = ReadAll(names[3]);
    // Entries are numbered from 0, so 20 is the last of 21 and a line for 21 must not appear.
    EXPECT_NE(layer.find(";20;\n"), std::string::npos);
    EXPECT_NE(layer.find(";M;\n"), std::string::npos);
    EXPECT_EQ(layer.find(";21;\n"), std::string::npos);
    size_t lines = 0;
    for (char c : layer) {
        lines += c == '\n' ? 1 : 0;
    }
    EXPECT_EQ(lines, 21u); // one per entry, none for the border item
}

TEST_F(CountryInfoTest, FailureBeforeTheResultsStillTracesOptionsVehicleAndError) {
    Country("deu", GateFile(49, {}, {}));
    Open(true);
    Route route(4);
    // SetRouteList accepts the class 8; it is the calculation that rejects it, after the options
    // and the vehicle have been traced.
    route.entries[2].networkClass = 8;
    ASSERT_EQ(route.Set(info), 0);
    uint16_t count = 0;
    EXPECT_EQ(info.CalculateCountryInfo(count, false), -7001);
    const std::string trace = ReadAll(info.Toll()->TraceFileNames()[0]);
    EXPECT_NE(trace.find("OPTIONS\n"), std::string::npos);
    EXPECT_NE(trace.find("VEHICLE PARAMETERS\n"), std::string::npos);
    EXPECT_NE(trace.find("ERROR\n  Error code        : -7001\n  Error description : Segment "
                         "network class > 7.\n"),
              std::string::npos);
    EXPECT_EQ(trace.find("TOLL CALC RESULT"), std::string::npos);
}

TEST_F(CountryInfoTest, WithoutLogTheSinkAloneGetsTheTrace) {
    Country("deu", GateFile(49, {}, {}));
    Open(false);
    Route route(4);
    ASSERT_EQ(route.Set(info), 0);
    Calculate();
    EXPECT_FALSE(std::filesystem::exists(m_tree / "log_CountryInfoLib_20240102_030405.log"));
    // The sink is written to once per calculation even while it is disabled.
    ASSERT_EQ(sink.texts.size(), 1u);
    EXPECT_EQ(sink.texts[0], ""); // the channel takes nothing: no blocks were traced

    sink.enabled = true;
    Calculate();
    ASSERT_EQ(sink.texts.size(), 2u);
    // Searching backwards from position 0 can match only at the start, so this checks the
    // beginning of the text. The sink's text has no byte order mark, unlike the files.
    EXPECT_EQ(sink.texts[1].rfind("OPTIONS\n", 0), 0u);
    // An enabled sink must not bring log files with it, so the folder is searched for names with
    // the log prefix.
    for (const auto& entry : std::filesystem::directory_iterator(m_tree.Root())) {
        EXPECT_EQ(entry.path().filename().string().find("log_"), std::string::npos);
    }
}

} // namespace
} // namespace toll
