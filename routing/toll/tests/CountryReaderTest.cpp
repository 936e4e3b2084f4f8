/*
 * Checks the reading of toll files for countries and the price, time period and cost factor
 * answers built on them. A test builds country data in memory, writes it into a temporary
 * directory through the fixture, and then calls SetOptions, which discovers the files; whatever is
 * to be discovered must therefore be on disk before that call. Calls without a country argument,
 * such as IsInTimePeriod, follow an OpenFileAccess for the country. The cost factor tests put a
 * second country and a CiToll on top of the same reader. Many calls separate "no match" from
 * "error", so the return value and the status are checked side by side.
 */
#include "routing/toll/CountryReader.h"
#include "routing/toll/CostFactorFiles.h"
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

namespace toll {
namespace {

using fixtures::TollDataFile;

// The high 16 bits hold the column and the low 16 bits the row, so 0x00020001 is the neighbour to
// the right and 0x00020002 the one diagonally above.
constexpr uint32_t kTile = 0x00010001; // column 1, row 1
const uint16_t kEnglish = static_cast<uint16_t>(LanguageIdOf("ENG"));

// Takes the full year and a month from 1 to 12, while std::tm counts years from 1900 and months
// from 0. The result is in the time zone of the machine, and tm_isdst = -1 lets mktime work out
// daylight saving for the date.
int64_t Local(int year, int month, int day, int hour = 12, int minute = 0) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// A country file: gate 1 at x offset 254 of its tile, gate 2 inside it, gate 3 on the tile's
// upper right corner; one section 1 -> 2 with a price group for cars (class 1) and lorries
// (class 2); time periods; vehicle categories with conditions; a provider; the country record.
TollDataFile CountryFile(uint16_t country, int32_t scenario, float carFactor = 0.12f) {
    // Many expected numbers in the tests come from the values below, so a change here has to be
    // followed there. carFactor reaches only class 1; class 3 keeps 0.12, which makes the two
    // equal by default.
    TollDataFile file;
    file.country = country;
    file.tiles = {
        {kTile,
         {{254, 5, 0, fixtures::TollLocationDetail{1, {{"ENG", "Gate 1"}}, 1, 0}, std::nullopt},
          {100, 100, 0, fixtures::TollLocationDetail{2, {{"ENG", "Gate 2"}}, 1, -1}, std::nullopt},
          {254, 254, 0, fixtures::TollLocationDetail{3, {{"ENG", "Corner"}}, 0xFE, -1},
           std::nullopt}}}};
    file.sections = {{10, 1, 2, 1, 0, 1, 12000, {{"ENG", "A 1"}}, {{"ENG", "Gate 1 - Gate 2"}}, 0},
                     {11, 3, 3, 1, 1, 1, 0, {}, {{"ENG", "Barrier"}}, 0}};
    // The first group has one price for each of the first two categories and no time period (-1).
    // The second group is not bound to a category (-1) but to time period 1.
    file.priceGroups = {{{fixtures::TollCategoryOffset(0), 500, 1, 0, -1},
                         {fixtures::TollCategoryOffset(1), 900, 1, 0, -1}},
                        {{-1, 300, 1, 0, fixtures::TollTimePeriodOffset(1)}}};
    // Period 0 has a weekday type of 1, which the reader refuses. Period 1 starts at 79200 s
    // (22:00) and lasts 14400 s, so it runs to 02:00 of the next day. Period 2 covers the year
    // 2024 and has a start of 10:00 but a duration of 0.
    file.timePeriods = {{0, 0, 0, 0, 0, 0, 1, 1, 5, 0, 0},
                        {0, 0, 11, 3, 0, 0, 0, 0, 0, 79200, 14400},
                        {2024, 1, 0, 0, 0, 0, 0, 0, 0, 36000, 0}};
    // Kind 2 is a total weight from 3500 to 7500 and kind 8 an emission class from 3 to 20. The
    // group is filled before the categories because the second category asks for its offset in
    // this file.
    file.conditionGroups = {{{2, 3500, 7500}, {8, 3, 20}}};
    // The fields are condition offset (-1 for none), class ID, vehicle type mask, factor, extra
    // parameter mask and writable flag. Only class 1 accepts a user factor; class 2 takes the
    // types in mask 6 and has both extra parameter bits set.
    file.categories = {{-1, 1, 1, carFactor, 0, 1},
                       {fixtures::TollConditionGroupOffset(file, 0), 2, 6, 0.2f, 3, 0},
                       {-1, 3, 1, 0.12f, 0, 0}};
    file.providers = {{1, {{"ENG", "Autobahn GmbH"}}}};
    file.countryRecord = fixtures::TollCountry{1, 276, {"DE", "", "", "", ""}};
    // Scenario 0 stands for a file without a scenario record, as used for the index file without a
    // number suffix.
    if (scenario != 0) {
        file.scenario = fixtures::TollFileScenario{scenario, {{"ENG", "Tariff"}}, {}, {}};
    }
    return file;
}

// Gives each test its own directory and its own access manager. m_tree has to stay declared before
// m_manager: the manager's constructor argument uses the tree, and in the reverse order of
// destruction the manager goes before the directory.
class CountryReaderTest : public ::testing::Test {
protected:
    CountryReaderTest()
        : m_manager(
              WideString(Utf8String::FromUtf8((m_tree / "none.ini").c_str()).ToWide().get())) {
        fixtures::WriteTollCommonFiles(m_tree.Root());
    }
    // Map root and common path are the same directory, the one where the constructor put the
    // common files and Country() puts the index files.
    SCIOptions Options(uint16_t language = kEnglish) const {
        SCIOptions options;
        options.m_Language = language;
        options.m_MapRootPath = m_tree.Root();
        options.m_CommonPath = m_tree.Root();
        return options;
    }
    // Writes the index file and, for a numbered scenario, its data file too. The data covers kTile
    // alone, so a segment in another tile has no scenario data. An empty suffix never gets a data
    // file, whatever withData says.
    void Country(const std::string& stem, const std::string& suffix, const TollDataFile& file,
                 bool withData = true) {
        fixtures::WriteTollIndexFile(m_tree.Root(), stem, suffix, file);
        if (withData && !suffix.empty()) {
            fixtures::WriteTollScenarioData(*m_manager.GetFileCache(), m_tree.Root(), stem, suffix,
                                            file.country, {kTile});
        }
    }

    TempTree m_tree;
    CDataAccessManager_Impl m_manager;
};

TEST_F(CountryReaderTest, DiscoversIndexAndDataFilesOfTheScenarios) {
    Country("deu", "001", CountryFile(49, 1));
    CCountryReader reader(&m_manager);
    TollError status;
    ASSERT_TRUE(reader.SetOptions(Options(), status)) << status.message << status.location;
    ASSERT_EQ(reader.Countries().size(), 1u);
    const TollCountry& country = reader.Countries()[0];
    EXPECT_EQ(country.country, 49);
    ASSERT_EQ(country.scenarios.size(), 1u);
    EXPECT_EQ(country.scenarios[0].scenarioId, 1);
    EXPECT_TRUE(country.scenarioData != nullptr);
    EXPECT_TRUE(reader.HasScenarioData(49));

    // A further scenario without its data file ends the discovery.
    Country("deu", "002", CountryFile(49, 2), false);
    // A new reader runs the discovery over the changed directory; the index file of scenario 2 is
    // there but its data is not, which fails the whole SetOptions call.
    CCountryReader second(&m_manager);
    EXPECT_FALSE(second.SetOptions(Options(), status));
    EXPECT_EQ(status.code, -7026);
}

// The file has no scenario record, yet the country is listed with scenario 1. Asking for its
// scenario list is still an error, because there is no scenario data behind it.
TEST_F(CountryReaderTest, SingleCiFilesAreTheOneScenarioWithoutData) {
    Country("deu", "", CountryFile(49, 0));
    CCountryReader reader(&m_manager);
    TollError status;
    ASSERT_TRUE(reader.SetOptions(Options(), status)) << status.message;
    ASSERT_EQ(reader.Countries().size(), 1u);
    EXPECT_EQ(reader.Countries()[0].scenarios[0].scenarioId, 1);
    EXPECT_FALSE(reader.Countries()[0].scenarioData);
    std::vector<int32_t> ids;
    EXPECT_EQ(reader.GetScenarioList(49, ids, status), -7025);
}

TEST_F(CountryReaderTest, CountryWithoutScenarioOneFails) {
    Country("aut", "003", CountryFile(43, 3));
    CCountryReader reader(&m_manager);
    TollError status;
    EXPECT_FALSE(reader.SetOptions(Options(), status));
    EXPECT_EQ(status.code, -7027);
}

TEST_F(CountryReaderTest, UnsetLanguageFailsAndAMissingFileIsRememberedQuietly) {
    Country("deu", "001", CountryFile(49, 1));
    {
        CCountryReader reader(&m_manager);
        TollError status;
        EXPECT_FALSE(reader.SetOptions(Options(SCIOptions::kNoLanguage), status));
        EXPECT_EQ(status.code, -7010);
        EXPECT_EQ(status.message,
                  "The language is not set, therefore the FileAccess could not be opened. ");
    }
    CCountryReader reader(&m_manager);
    TollError status;
    ASSERT_TRUE(reader.SetOptions(Options(), status));
    // The file disappears after the discovery but before it is opened. Both the open and the later
    // read then return false with a clean status, so a caller can't take false alone as an error.
    std::filesystem::remove(m_tree / "deu.cix001");
    EXPECT_FALSE(reader.OpenFileAccess(49, kCurrentScenario, status));
    EXPECT_TRUE(status.Ok()) << status.message;
    CountryDataRecord data;
    EXPECT_FALSE(reader.GetCountryData(49, data, status));
    EXPECT_TRUE(status.Ok());
}

TEST_F(CountryReaderTest, LocationsOnTileEdgesAreFoundFromTheNeighbourTile) {
    Country("deu", "001", CountryFile(49, 1));
    CCountryReader reader(&m_manager);
    TollError status;
    ASSERT_TRUE(reader.SetOptions(Options(), status));
    // Offsets in a tile run up to 254, and that edge is the same place as offset 0 of the next
    // tile. Gate 1 at x 254 in column 1 is thus also x 0 in column 2, and the corner at 254, 254
    // is also 0, 0 of the diagonal tile. The gates are stored in kTile only, so the reader has to
    // look there for a node given by a neighbour.
    const struct {
        UniqueGeoID node;
        int32_t id;
    } cases[] = {
        {UniqueGeoID(49, kTile, 254, 5, 0), 1},
        {UniqueGeoID(49, 0x00020001, 0, 5, 0), 1}, // x offset 0 of the tile to the right
        {UniqueGeoID(49, 0x00020002, 0, 0, 0), 3}, // through the diagonal tile
        {UniqueGeoID(49, kTile, 100, 100, 0), 2},
        {UniqueGeoID(49, 0x00020001, 1, 5, 0), 0}, // not on the edge: nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node.ToString());
        TollLocationRecord location;
        // Finding nothing is a normal answer: false, with the status still Ok.
        EXPECT_EQ(reader.IsTollLocation(c.node, status, location), c.id != 0);
        EXPECT_TRUE(status.Ok());
        if (c.id != 0) {
            EXPECT_EQ(location.id, c.id);
        }
    }
    std::vector<TollNode> opened;
    EXPECT_FALSE(reader.GetOpenedTollNodes(49, opened, status)); // gate 3 is no opened node
    std::vector<TollNode> inside;
    ASSERT_TRUE(reader.GetTollLocations(1, 2, 1, 0, inside, status));
    EXPECT_EQ(inside.size(), 3u);
}

TEST_F(CountryReaderTest, PricesFollowVehicleAndTimePeriod) {
    Country("deu", "001", CountryFile(49, 1));
    CCountryReader reader(&m_manager);
    TollError status;
    ASSERT_TRUE(reader.SetOptions(Options(), status));
    TollVehicle car;
    TollVehicle lorry;
    // Type 4 is in the mask 6 of class 2, the weight 7000 lies within 3500 to 7500 and the
    // emission class 5 within 3 to 20, so the second price of the group applies.
    lorry.parameter.vehicleType = 4;
    lorry.parameter.totalWeight = 7000;
    lorry.parameter.emissionClass = 5;
    TollPriceRecord price;
    ASSERT_TRUE(reader.GetTollCosts(49, 0, Local(2024, 1, 2), car, status, price));
    EXPECT_EQ(price.price, 500);
    EXPECT_EQ(price.vehicleCategoryOffset, 1); // the class id in place of the category
    ASSERT_TRUE(reader.GetTollCosts(49, 0, Local(2024, 1, 2), lorry, status, price));
    EXPECT_EQ(price.price, 900);
    EXPECT_EQ(price.vehicleCategoryOffset, 2);
    lorry.parameter.totalWeight = 12000; // outside 3.5 t to 7.5 t
    // With 12000 the weight condition fails and class 1 does not take this vehicle type, so no
    // price is left. That is no error, and the category in the record becomes -1.
    EXPECT_FALSE(reader.GetTollCosts(49, 0, Local(2024, 1, 2), lorry, status, price));
    EXPECT_TRUE(status.Ok());
    EXPECT_EQ(price.vehicleCategoryOffset, -1);

    // Without a toll file the record stays as it was.
    TollPriceRecord untouched{77, 2, 0, 5, 6};
    // A country without a toll file gives true, unlike a country with a file but no matching
    // price, so true does not prove that the record was filled.
    EXPECT_TRUE(reader.GetTollCosts(45, 0, 0, car, status, untouched));
    EXPECT_EQ(untouched.price, 77);
    EXPECT_EQ(untouched.timePeriodOffset, 6);
}

TEST_F(CountryReaderTest, TimePeriodBoundaries) {
    Country("deu", "001", CountryFile(49, 1));
    CCountryReader reader(&m_manager);
    TollError status;
    ASSERT_TRUE(reader.SetOptions(Options(), status));
    // IsInTimePeriod has no country argument and resolves the offset in the opened file, so this
    // call must come first.
    ASSERT_TRUE(reader.OpenFileAccess(49, kCurrentScenario, status));
    const int32_t period = fixtures::TollTimePeriodOffset(1); // November for 3 months, 22:00 + 4 h
    // The window ends at 79200 + 14400 = 93600 s, which is 7200 s past midnight: 01:59 (7140 s) is
    // inside and 02:00 (7200 s) is not. The months wrap in the same way, so three months from
    // November end with January.
    const struct {
        int64_t time;
        bool inside;
    } cases[] = {
        {Local(2024, 11, 5, 22, 0), true}, // the start counts as inside
        {Local(2024, 12, 31, 23, 30), true},
        {Local(2025, 1, 10, 1, 59), true}, // across the year end and midnight
        {Local(2025, 1, 10, 2, 0), false}, // the end counts as outside
        {Local(2025, 2, 1, 23, 0), false}, // after the months
        {Local(2024, 11, 5, 21, 59), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(reader.IsInTimePeriod(c.time, period, status), c.inside);
        EXPECT_TRUE(status.Ok());
    }
    // A duration of 0 seconds is the whole day.
    const int32_t wholeDay = fixtures::TollTimePeriodOffset(2);
    // 00:30 is before the period's start of 10:00 and still inside, so a duration of 0 makes the
    // start time irrelevant. The year still counts, as the same time in 2025 shows.
    EXPECT_TRUE(reader.IsInTimePeriod(Local(2024, 3, 3, 0, 30), wholeDay, status));
    EXPECT_FALSE(reader.IsInTimePeriod(Local(2025, 3, 3, 0, 30), wholeDay, status));
    // Offset -1 means no time restriction and matches any time.
    EXPECT_TRUE(reader.IsInTimePeriod(Local(2024, 1, 1), -1, status));
    EXPECT_FALSE(
        reader.IsInTimePeriod(Local(2024, 1, 1), fixtures::TollTimePeriodOffset(0), status));
    EXPECT_EQ(status.code, -7019);
    EXPECT_EQ(status.message, "WeekDayType != 0 not supported!");
}

// A damaged file's time of day beyond a day is taken by the same rule as one that passes
// midnight, without its end leaving the 32 bits.
TEST_F(CountryReaderTest, ATimeOfDayBeyondTheRangeOfTheFileIsAnsweredByTheMidnightRule) {
    TollDataFile file = CountryFile(49, 1);
    // The start is the largest 32-bit value, so adding the duration of 3600 in 32 bits would
    // overflow. The entry is appended as the fourth one, hence the index 3 further down.
    file.timePeriods.push_back(
        {0, 0, 0, 0, 0, 0, 0, 0, 0, std::numeric_limits<int32_t>::max(), 3600});
    Country("deu", "001", file);
    CCountryReader reader(&m_manager);
    TollError status;
    ASSERT_TRUE(reader.SetOptions(Options(), status));
    ASSERT_TRUE(reader.OpenFileAccess(49, kCurrentScenario, status));
    // The end lies beyond 86400 s, so a time before the end less one day counts as inside. Noon is
    // 43200 s, far below 2147483647 + 3600 - 86400.
    EXPECT_TRUE(reader.IsInTimePeriod(Local(2024, 11, 5, 12, 0), fixtures::TollTimePeriodOffset(3),
                                      status));
    EXPECT_TRUE(status.Ok());
}

TEST_F(CountryReaderTest, ProvidersAreReadOnceAndIdZeroReadsNothing) {
    Country("deu", "001", CountryFile(49, 1));
    CCountryReader reader(&m_manager);
    TollError status;
    ASSERT_TRUE(reader.SetOptions(Options(), status));
    std::string name = "x";
    // The block counter tells whether a call went to the file. ID 0 succeeds, clears the name and
    // leaves the counter alone.
    const uint64_t before = reader.BlockReads();
    EXPECT_TRUE(reader.GetTollProvider(0, name, status));
    EXPECT_EQ(name, "");
    EXPECT_EQ(reader.BlockReads(), before);
    EXPECT_TRUE(reader.GetTollProvider(1, name, status));
    EXPECT_EQ(name, "Autobahn GmbH");
    // The lookup of ID 1 has loaded the providers. The unknown ID 9 is then refused from what is
    // in memory, without another read.
    const uint64_t filled = reader.BlockReads();
    EXPECT_FALSE(reader.GetTollProvider(9, name, status));
    EXPECT_EQ(status.code, -7001);
    EXPECT_EQ(reader.BlockReads(), filled);
}

TEST_F(CountryReaderTest, ScenariosAndScenarioData) {
    Country("deu", "001", CountryFile(49, 1));
    CCountryReader reader(&m_manager);
    TollError status;
    ASSERT_TRUE(reader.SetOptions(Options(), status));
    EXPECT_EQ(reader.SetCurrentScenario(49, 7, status), -7023);
    status.Reset();
    EXPECT_EQ(reader.SetCurrentScenario(49, 1, status), 0);
    EXPECT_EQ(reader.GetCurrentScenario(49), 1);
    EXPECT_EQ(reader.GetCurrentScenario(45), kNoScenario);

    // Stands in for the reading of segment data and returns fixed values; the seventh one is
    // checked later to show that the whole array arrives.
    struct Accessor : CScenarioAttributeAccessor {
        bool GetSegmentAttributes(const ScenarioSegmentRef&,
                                  ScenarioSegmentAttributes& v) override {
            v = {1, 2, 3, 4, 5, 6, 7};
            return true;
        }
    };
    // The factory is exchanged before the first segment is read, and the scenario is set once more
    // after the exchange.
    reader.SetScenarioAccessorFactoryForTesting(
        [](CDataAccess&) { return std::make_unique<Accessor>(); });
    ASSERT_EQ(reader.SetCurrentScenario(49, 1, status), 0);
    ScenarioSegmentAttributes values{};
    EXPECT_EQ(reader.GetScenarioSegmentAttributes({49, kTile, 3, 0}, values, status), 0);
    EXPECT_EQ(values[6], 7);
    // The scenario data was written for kTile alone, so this tile gives an error even though the
    // accessor would answer for any segment.
    EXPECT_EQ(reader.GetScenarioSegmentAttributes({49, 0x00050005, 3, 0}, values, status), -7028);
}

// --- cost factors and tariffs -------------------------------------------------------------------

class CostFactorTest : public CountryReaderTest {
protected:
    // Both countries use class IDs 1 to 3, but class 1 has the factor 0.12 in country 49 and 0.5
    // in country 45, which shows when the two get mixed up. The files are written before
    // SetOptions looks for them.
    void SetUp() override {
        Country("deu", "001", CountryFile(49, 1));
        Country("dnk", "001", CountryFile(45, 1, 0.5f));
        ASSERT_TRUE(toll.Reader().SetOptions(Options(), status)) << status.message;
    }
    TollError status;
    CTypes types;
    // Errors of toll calls show up in the fixture's status, and toll also gets the address of
    // types. Both must therefore be declared above it, so that they are built earlier and
    // destroyed later.
    CiToll toll{status, nullptr, &types, &m_manager};
};

TEST_F(CostFactorTest, LowestMatchingFactorWinsAndTheFirstOfEqualOnes) {
    int32_t currency = 0;
    int32_t tariff = -1;
    uint16_t mask = 0;
    // Classes 1 and 3 both hold 0.12 for cars: the first one stays.
    EXPECT_NEAR(toll.GetTollFactor(49, currency, tariff, mask), 0.12, 1e-6);
    EXPECT_EQ(tariff, 1);
    EXPECT_EQ(currency, 1);
    // A user factor of 0.11 for class 3 replaces it.
    ASSERT_EQ(toll.SetTollFactor(49, 1, 0.13f), 0);
    // The refused change gets its own error object, so the status shared with toll stays free of
    // it.
    TollError ignored;
    EXPECT_FALSE(toll.Reader().SetTollFactor(49, 3, 0.11f, ignored)); // class 3 is fixed
    EXPECT_EQ(ignored.code, -7002);
    EXPECT_EQ(ignored.message, "The classID 3 is not writable. ");
    EXPECT_NEAR(toll.GetTollFactor(49, currency, tariff, mask), 0.12, 1e-6);
    EXPECT_EQ(tariff, 3);
    ASSERT_EQ(toll.SetTollFactor(49, 1, 0.11f), 0);
    EXPECT_NEAR(toll.GetTollFactor(49, currency, tariff, mask), 0.11, 1e-6);
    EXPECT_EQ(tariff, 1);
}

TEST_F(CostFactorTest, FactorsBelongToTheirCountry) {
    float factor = 0.0f;
    ASSERT_EQ(toll.GetRawTariffFactor(45, 1, factor), 0);
    EXPECT_FLOAT_EQ(factor, 0.5f);
    ASSERT_EQ(toll.GetRawTariffFactor(49, 1, factor), 0);
    EXPECT_FLOAT_EQ(factor, 0.12f);
    ASSERT_EQ(toll.SetTollFactor(49, 1, 0.3f), 0);
    ASSERT_EQ(toll.GetRawTariffFactor(45, 1, factor), 0);
    EXPECT_FLOAT_EQ(factor, 0.5f);
    ASSERT_EQ(toll.GetRawTariffFactor(49, 1, factor), 0);
    EXPECT_FLOAT_EQ(factor, 0.3f);
    // Class 0xFFFF restores every file factor.
    ASSERT_EQ(toll.ResetTollFactors(), 0);
    ASSERT_EQ(toll.GetRawTariffFactor(49, 1, factor), 0);
    EXPECT_FLOAT_EQ(factor, 0.12f);
    EXPECT_EQ(toll.GetRawTariffFactor(49, 77, factor), -7013);
    EXPECT_EQ(status.message, "The vehicle category ID 77 was not found. ");
}

TEST_F(CostFactorTest, ResettingOneCountryKeepsTheUserFactorsOfTheOthers) {
    ASSERT_EQ(toll.SetTollFactor(45, 1, 0.7f), 0);
    ASSERT_EQ(toll.SetTollFactor(49, 1, 0.3f), 0);
    // Class 0xFFFF stands for all classes, here of country 49 alone.
    ASSERT_EQ(toll.SetTollFactor(49, 0xFFFF, 0.0f), 0);
    float factor = 0.0f;
    ASSERT_EQ(toll.GetRawTariffFactor(49, 1, factor), 0);
    EXPECT_FLOAT_EQ(factor, 0.12f);
    ASSERT_EQ(toll.GetRawTariffFactor(45, 1, factor), 0);
    EXPECT_FLOAT_EQ(factor, 0.7f);
    // The saved file agrees: only the reset country's user factor is gone.
    ASSERT_TRUE(toll.Reader().ReleaseModifiedCostFactorFileAccess(status)) << status.message;
    CModifiedCostFactorFileAccess saved(m_tree.Root(), Options().m_CostFactorsFile, status);
    ASSERT_TRUE(status.Ok()) << status.message;
    float kept = 0.0f;
    saved.GetCostFactor(45, 1, 1, kept);
    EXPECT_FLOAT_EQ(kept, 0.7f);
    float dropped = 0.0f;
    saved.GetCostFactor(49, 1, 1, dropped);
    EXPECT_FLOAT_EQ(dropped, 0.0f);
}

TEST_F(CostFactorTest, ExtraParametersMultiplyTheFactor) {
    TollVehicleParameter lorry;
    lorry.totalWeight = 18500;
    lorry.trailerWeight = 7200;
    // Weights count in whole tonnes with the rest dropped: 18500 gives 18 and 7200 gives 7. Mask 3
    // has both bits set, so both weights multiply the factor.
    EXPECT_FLOAT_EQ(ApplyExtraParameters(0.2f, 3, lorry), 0.2f * 7 * 18);
    toll.Vehicle().parameter = lorry;
    toll.Vehicle().parameter.vehicleType = 4;
    toll.Vehicle().parameter.emissionClass = 5;
    // The 18500 from above would miss the weight condition of class 2. With 7000 the class
    // matches, and the factor becomes 0.2 * 7 * 7 = 9.8.
    toll.Vehicle().parameter.totalWeight = 7000;
    int32_t currency = 0;
    int32_t tariff = -1;
    uint16_t mask = 0;
    EXPECT_NEAR(toll.GetTollFactor(49, currency, tariff, mask), 0.2 * 7 * 7, 1e-4);
    EXPECT_EQ(mask, 3);
    EXPECT_EQ(tariff, 2);
}

TEST_F(CostFactorTest, VehicleTypeMaskOfATariff) {
    ASSERT_TRUE(toll.Reader().OpenFileAccess(49, kCurrentScenario, status));
    // The type and the mask 6 match when they share a bit: 2, 4 and 6 do, 1 does not.
    for (const auto& [type, meets] :
         std::vector<std::pair<int32_t, bool>>{{2, true}, {4, true}, {6, true}, {1, false}}) {
        SCOPED_TRACE(type);
        TollVehicle vehicle;
        vehicle.parameter.vehicleType = type;
        vehicle.parameter.totalWeight = 5000;
        // The argument works both ways: it goes in as the category offset and comes back as the
        // class ID 2, even when the vehicle does not match. It has to be set again for each round.
        int32_t tariff = fixtures::TollCategoryOffset(1);
        EXPECT_EQ(toll.Reader().IsVehicleTariff(vehicle, tariff, status), meets);
        EXPECT_EQ(tariff, 2);
    }
}

TEST(ConditionText, PrintsEachKind) {
    // Each condition is kind, lower and upper bound. Kind 2 is divided by 1000, kind 3 by 100, and
    // kind 7 is printed as it is. A lower bound of 0 or an upper bound of 0xFFFE, 9999 or 9, by
    // kind, leaves that side open, and equal bounds print one value. Some lower bounds are printed
    // a hundredth lower: 10040 gives 10.03 and 150 gives 1.49. Kinds 8 and 13 list names. The
    // label is plain text from the caller, so it stays "Total weight" for every kind.
    const struct {
        VehicleConditionRecord condition;
        const char* text;
    } cases[] = {
        {{2, 3500, 7500}, "Total weight: 3.5 - 7.5"},
        {{2, 0, 3500}, "Total weight: <= 3.5"},
        {{2, 10040, 0xFFFE}, "Total weight: > 10.03"},
        {{2, 7500, 0xFFFE}, "Total weight: >= 7.5"},
        {{2, 7500, 7500}, "Total weight: 7.5"},
        {{3, 400, 9999}, "Total weight: >= 4"},
        {{3, 150, 400}, "Total weight: 1.49 - 4"},
        {{7, 3, 9}, "Total weight: >= 3"},
        {{7, 2, 4}, "Total weight: 2 - 4"},
        {{8, 3, 20}, "Total weight: EURO_3, EURO_4, EURO_5, EURO_EEV, EURO_6, EURO_7"},
        {{13, 1, 2}, "Total weight: INSTALLED, RETROFIT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The text is appended, so each case needs an empty string to start from.
        std::string description;
        TollError status;
        ASSERT_TRUE(AppendConditionText(c.condition, "Total weight", description, status));
        EXPECT_EQ(description, c.text);
    }
    // With text already present, the new condition follows after "; ".
    std::string description = "Axles: 2";
    TollError status;
    ASSERT_TRUE(AppendConditionText({7, 0, 2}, "Axles", description, status));
    EXPECT_EQ(description, "Axles: 2; Axles: <= 2");
    EXPECT_FALSE(AppendConditionText({14, 0, 2}, "x", description, status));
    EXPECT_EQ(status.code, -7007);
    EXPECT_EQ(status.message, "Transport system subtype is not defined! ");
}

TEST_F(CostFactorTest, NameTablesOfTheTypesFile) {
    // SetUp passes the options to the reader only; the name tables need them separately before a
    // lookup.
    types.SetOptions(Options());
    std::string name = "x";
    EXPECT_FALSE(types.GetStringByID(6, 1, name, status));
    EXPECT_EQ(status.code, -7007);
    EXPECT_EQ(status.message, "The name type parameter is wrong. ");
    EXPECT_EQ(name, "");
    status.Reset();
    name = "x";
    // ID 0 means no name: the call succeeds and empties the string. An ID that the table lacks is
    // an error, as the last lookup shows.
    EXPECT_TRUE(types.GetStringByID(2, 0, name, status));
    EXPECT_EQ(name, "");
    EXPECT_TRUE(types.GetStringByID(2, 8, name, status));
    EXPECT_EQ(name, "Emission class");
    EXPECT_FALSE(types.GetStringByID(3, 9, name, status));
    EXPECT_EQ(status.code, -7013);
}

TEST_F(CostFactorTest, FactorTableWithDescriptionsAndItsTraceFile) {
    types.SetOptions(Options());
    SCIOptions options = Options();
    options.m_Logging = true;
    options.m_LogPath = m_tree / "log";
    ASSERT_TRUE(toll.Reader().SetOptions(options, status));
    // The time of the call becomes part of the log file's name, so the clock is fixed at 03:04:05
    // to make that name predictable.
    toll.SetClockForTesting([] { return static_cast<std::time_t>(Local(2024, 1, 2, 3, 4) + 5); });
    int16_t size = 0;
    ASSERT_EQ(toll.GetTollFactorTableSize(size), 0);
    ASSERT_EQ(size, 6); // three categories in each country
    // The table call gets a bare pointer and no length, so the size must be asked for first and
    // the rows allocated by the caller.
    std::vector<TollFactorRecord> rows(static_cast<size_t>(size));
    ASSERT_EQ(toll.GetTollFactorTable(rows.data()), 0) << status.message << status.location;
    EXPECT_EQ(rows[1].description, "Total weight: 3.5 - 7.5; Emission class: EURO_3, EURO_4, "
                                   "EURO_5, EURO_EEV, EURO_6, EURO_7");
    // The log path is a prefix of the file name and not a directory: "log" is continued with
    // "_CountryInfoLib_" and the time.
    std::ifstream in(m_tree / "log_CountryInfoLib_20240102_030405_CostFactor.log",
                     std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(text.size(), 3u);
    // The file starts with the UTF-8 byte order mark.
    EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(text.find("Country:  49; Class ID:    2; Extra parameters: 3; Is writable: 0; "
                        "Class description: Total weight: 3.5 - 7.5"),
              std::string::npos);
}

TEST_F(CostFactorTest, TariffFactorIsRoundedToSixDecimals) {
    TollError ignored;
    ASSERT_TRUE(toll.Reader().SetTollFactor(49, 1, 0.1234565f, ignored));
    double factor = 0.0;
    ASSERT_EQ(toll.GetTariffFactor(49, 1, factor), 0);
    // The factor is rounded to six decimals and then raised by 1e-15. An unknown class leaves 0
    // plus that same amount, so the caller never sees an exact zero there.
    EXPECT_DOUBLE_EQ(factor, 0.123457 + 1e-15);
    status.Reset();
    EXPECT_NE(toll.GetTariffFactor(49, 99, factor), 0);
    EXPECT_DOUBLE_EQ(factor, 1e-15);
}

TEST_F(CostFactorTest, MatchingTariffsOfEveryCountry) {
    std::vector<std::pair<uint16_t, int32_t>> tariffs;
    ASSERT_TRUE(toll.Reader().GetMatchingVehicleTariffs(toll.Vehicle(), tariffs, status));
    // The order is part of the check: country 49 comes before 45, so the list is not sorted by
    // country number. Class 2 is missing in both, as its type mask does not fit the default
    // vehicle.
    const std::vector<std::pair<uint16_t, int32_t>> expected = {{49, 1}, {49, 3}, {45, 1}, {45, 3}};
    EXPECT_EQ(tariffs, expected);
}

} // namespace
} // namespace toll
