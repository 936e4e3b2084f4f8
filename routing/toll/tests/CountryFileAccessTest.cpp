/*
 * Tests CCountryFileAccess against toll data files that the fixture writer generates, and the
 * writer against bytes spelled out by hand. SampleFile describes one small country; the tests
 * write it through Open, or alter a copy of it to provoke an error, and read it back with
 * MoveFirst, MoveNext and GetBlockValue. The status object gathers texts over several calls, so
 * tests reset it or take a new one before they compare a code or text. The last test uses no
 * reader, so a mistake shared by writer and reader would still show.
 */
#include "routing/toll/CountryFileAccess.h"
#include "routing/toll/TollText.h"

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/cache/CachePointer.h"
#include "testing/TempTree.h"
#include "testing/writers/TollDataFileWriter.h"

#include "common/text/Utf8String.h"
#include "common/text/WideString.h"

#include <gtest/gtest.h>

#include <memory>

namespace toll {
namespace {

using fixtures::TollDataFile;

constexpr uint32_t kTile = 0x00030004;

// Each value is cut to its low byte, so longer numbers are spelled out byte by byte, lowest first:
// 1000 is 0xE8, 3, 0, 0.
std::vector<uint8_t> B(std::initializer_list<int> values) {
    std::vector<uint8_t> bytes;
    for (int v : values) {
        bytes.push_back(static_cast<uint8_t>(v));
    }
    return bytes;
}

// The fixture file: two gates in one tile (and a node without details between them), four
// sections of which three leave gate 7, two price groups, conditions, providers, a link, the
// country record and the scenario.
TollDataFile SampleFile(int32_t frameVersion) {
    // The tests below repeat the numbers of this file, often as offsets or record counts, so a
    // record added or moved here changes their expected values.
    TollDataFile file;
    file.country = 49;
    file.frameVersion = frameVersion;
    fixtures::TollLocation gateA{
        1, 2, 0, fixtures::TollLocationDetail{7, {{"ENG", "Gate A"}, {"GER", "Tor A"}}, 3, 0}, 99};
    fixtures::TollLocation node{5, 6, 1, std::nullopt, std::nullopt};
    fixtures::TollLocation gateB{
        9, 9, 2,
        fixtures::TollLocationDetail{8, {{"ENG", "Gate B"}}, 1, fixtures::TollSectionOffset(3)},
        std::nullopt};
    file.tiles = {{kTile, {gateA, node, gateB}}};
    // The sections leaving one location stand next to each other, because the location stores only
    // the offset of its first one: gate 7 starts at section 0, gate 8 at section 3. In the last
    // field, bit 2 is read back as ownFlag and bit 1 asks for a lookup among the links.
    file.sections = {
        {100, 7, 8, 1, 0, 1, 1000, {{"ENG", "A1"}}, {{"ENG", "Gate A - Gate B"}}, 2},
        {101, 7, 9, 1, -1, 2, 0, {}, {}, 1},
        {102, 7, 10, 2, 0, 3, 500, {}, {}, 1},
        {103, 8, 7, 1, 0, 1, 1000, {}, {}, 0},
    };
    // The fields are category offset, price, currency, special factor id and time period offset.
    // Offset 0 is the first record of a block and not a missing one; -1 stands where a price
    // refers to no period.
    file.priceGroups = {
        {{0, 250, 1, 0, -1}, {fixtures::TollCategoryOffset(1), 900, 1, 5, 0}},
        {{0, 100, 2, 0, fixtures::TollTimePeriodOffset(1)}},
    };
    file.timePeriods = {{2012, 1, 1, 12, 1, 31, 0, 0, 7, 0, 86400},
                        {2013, 0, 6, 3, 1, 30, 1, 1, 5, 3600, 7200}};
    // A group is one count byte and five bytes per condition (kind, minimum, maximum), so the
    // second group starts at 1 + 2 * 5 = 11.
    file.conditionGroups = {{{2, 0, 3500}, {1, 1, 100}}, {{8, 0, 6}}};
    file.categories = {{0, 1, 1, 1.0f, 0, 0},
                       {fixtures::TollConditionGroupOffset(file, 1), 4, 12, 1.5f, 5, 1}};
    file.providers = {{1, {{"ENG", "Autobahn"}}}, {2, {}}};
    // The first pair matches no section, so the lookup for section 101 has to go past it to the
    // second pair, which leads to section 103.
    file.links = {{999, 5}, {fixtures::TollSectionOffset(1), fixtures::TollSectionOffset(3)}};
    // The second text has 12 characters on purpose: the reader hands out at most 10 of them, yet
    // must step over all 12 to find the "x".
    file.countryRecord = fixtures::TollCountry{1, 276, {"DE", "123456789012", "x", "", "y"}};
    file.scenario = fixtures::TollFileScenario{3, {{"ENG", "Tariff 2012"}}, {{"ENG", "BAG"}}, {}};
    return file;
}

class CountryFileAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_manager = std::make_unique<CDataAccessManager_Impl>(Wide(m_tree / "none.ini"));
    }
    static WideString Wide(const std::string& path) {
        return WideString(Utf8String::FromUtf8(path.c_str()).ToWide().get());
    }
    // Writes the file under a new name each time, so a test can open a second file while the first
    // is still in use. The status is not checked here, because some tests expect the opening to
    // fail; the object is returned in that case too.
    std::unique_ptr<CCountryFileAccess> Open(const TollDataFile& file, TollError& status,
                                             const char* language = "ENG") {
        const std::string path = m_tree / ("f" + std::to_string(m_files++) + ".tol");
        EXPECT_TRUE(fixtures::WriteTollDataFile(path, file));
        // Kept for the tests that compare an error text containing the path; it names the file of
        // the latest call.
        m_path = path;
        uint16_t country = 0;
        auto access = std::make_unique<CCountryFileAccess>(m_manager.get(), path,
                                                           LanguageIdOf(language), status, country);
        m_country = country;
        return access;
    }

    TempTree m_tree;
    // The accesses get this as a plain pointer and must not outlive it. They are locals of the
    // test bodies, so they are gone before the fixture's members are destroyed.
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    std::string m_path;
    uint16_t m_country = 0;
    int m_files = 0;
};

TEST_F(CountryFileAccessTest, ReadsEveryRecordTypeInBothFrameVersions) {
    // Both frame versions carry the same records, so one set of expected values serves for both;
    // the trace names the version that failed.
    for (int32_t frameVersion : {4, 6}) {
        SCOPED_TRACE(frameVersion);
        TollError status;
        auto access = Open(SampleFile(frameVersion), status);
        ASSERT_TRUE(status.Ok()) << status.message;
        EXPECT_EQ(m_country, 49);

        CachePointer pointer;
        TollTileData tile;
        ASSERT_TRUE(access->LockTile(kTile, pointer, tile));
        // The position works both ways: the tile id goes in, the key of the first record comes
        // out.
        int32_t position = static_cast<int32_t>(kTile);
        ASSERT_TRUE(access->MoveFirst(blocktype::kLocation, position, status, &tile));
        // The key packs the node's three numbers, the first in the lowest byte: 1, 2, 0 gives
        // 0x000201, and the next node 5, 6, 1 gives 0x010605.
        EXPECT_EQ(position, 0x000201);
        TollLocationRecord location;
        ASSERT_TRUE(access->GetBlockValue(blocktype::kLocation, location, status));
        EXPECT_EQ(location.id, 7);
        EXPECT_EQ(location.type, 3);
        EXPECT_EQ(location.extra, 99);
        EXPECT_TRUE(location.hasDetails && location.hasExtra);
        EXPECT_EQ(location.name, "Gate A");
        EXPECT_EQ(location.firstSectionOffset, 0);
        EXPECT_EQ(location.node, UniqueGeoID(49, kTile, 1, 2, 0));

        // Without its detail part a location keeps the name of the detail record before it.
        int32_t key = 0;
        ASSERT_TRUE(access->MoveNext(blocktype::kLocation, key, status));
        EXPECT_EQ(key, 0x010605);
        ASSERT_TRUE(access->GetBlockValue(blocktype::kLocation, location, status));
        // Id, type and section offset go back to their defaults while the name stays, so a caller
        // has to look at hasDetails before using the name.
        EXPECT_EQ(location.id, 0);
        EXPECT_EQ(location.type, 0);
        EXPECT_EQ(location.firstSectionOffset, -1);
        EXPECT_FALSE(location.hasDetails || location.hasExtra);
        EXPECT_EQ(location.name, "Gate A");
        ASSERT_TRUE(access->MoveNext(blocktype::kLocation, key, status));
        ASSERT_TRUE(access->GetBlockValue(blocktype::kLocation, location, status));
        EXPECT_EQ(location.firstSectionOffset, fixtures::TollSectionOffset(3));
        EXPECT_FALSE(access->MoveNext(blocktype::kLocation, key, status));
        EXPECT_EQ(status.code, -7001);
        // The end of a scan is reported as code -7001 like an error. Without the reset it would
        // still be there at the check at the end of the loop body.
        status.Reset();

        // -1 scans the whole block from its first record. What comes back is that record's
        // location id, 7, and not an offset.
        position = -1;
        ASSERT_TRUE(access->MoveFirst(blocktype::kSection, position, status));
        EXPECT_EQ(position, 7);
        TollSectionRecord section;
        ASSERT_TRUE(access->GetBlockValue(blocktype::kSection, section, status));
        EXPECT_EQ(section.id, 100);
        EXPECT_EQ(section.toLocationId, 8);
        EXPECT_EQ(section.providerId, 1);
        EXPECT_EQ(section.priceOffset, 0);
        EXPECT_EQ(section.type, 1);
        EXPECT_EQ(section.length, 1000);
        EXPECT_EQ(section.streetName, "A1");
        EXPECT_EQ(section.sectionName, "Gate A - Gate B");
        EXPECT_TRUE(section.ownFlag);
        EXPECT_EQ(section.throughSectionOffset, -1);

        position = -1;
        ASSERT_TRUE(access->MoveFirst(blocktype::kPrice, position, status));
        TollPriceRecord price;
        // Moves on without having read the first price: a scan does not depend on GetBlockValue
        // being called in between. The key of a price is the offset of its vehicle category.
        ASSERT_TRUE(access->MoveNext(blocktype::kPrice, key, status));
        EXPECT_EQ(key, fixtures::TollCategoryOffset(1));
        ASSERT_TRUE(access->GetBlockValue(blocktype::kPrice, price, status));
        EXPECT_EQ(price.price, 900);
        EXPECT_EQ(price.currency, 1);
        EXPECT_EQ(price.specialFactorId, 5);
        EXPECT_EQ(price.timePeriodOffset, 0);

        // An offset as position goes straight to that record, the way a price refers to its
        // period.
        position = fixtures::TollTimePeriodOffset(1);
        ASSERT_TRUE(access->MoveFirst(blocktype::kTimePeriod, position, status));
        TimePeriodRecord period;
        ASSERT_TRUE(access->GetBlockValue(blocktype::kTimePeriod, period, status));
        EXPECT_EQ(period.yearBegin, 2013);
        EXPECT_EQ(period.monthBegin, 6);
        EXPECT_EQ(period.weekDayDuration, 5);
        EXPECT_EQ(period.timeBegin, 3600);
        EXPECT_EQ(period.timeDuration, 7200);

        position = fixtures::TollCategoryOffset(1);
        ASSERT_TRUE(access->MoveFirst(blocktype::kCategory, position, status));
        VehicleCategoryRecord category;
        ASSERT_TRUE(access->GetBlockValue(blocktype::kCategory, category, status));
        EXPECT_EQ(category.recordOffset, fixtures::TollCategoryOffset(1));
        EXPECT_EQ(category.conditionsOffset, 11); // behind a group of two
        EXPECT_EQ(category.classId, 4);
        EXPECT_EQ(category.vehicleTypeMask, 12);
        EXPECT_FLOAT_EQ(category.costFactor, 1.5f);
        EXPECT_EQ(category.specialFactorId, 5);
        EXPECT_EQ(category.factorEditable, 1);

        // Follows the reference from the category to its conditions, as a caller would when
        // matching a vehicle. The key that comes back is the condition's kind, 8.
        position = category.conditionsOffset;
        ASSERT_TRUE(access->MoveFirst(blocktype::kCondition, position, status));
        EXPECT_EQ(position, 8);
        VehicleConditionRecord condition;
        ASSERT_TRUE(access->GetBlockValue(blocktype::kCondition, condition, status));
        EXPECT_EQ(condition.minimum, 0);
        EXPECT_EQ(condition.maximum, 6);
        // The second group holds a single condition, so the scan is over after it.
        EXPECT_FALSE(access->MoveNext(blocktype::kCondition, key, status));
        status.Reset();

        // The position still holds 8 from the condition scan, and provider 1 comes first all the
        // same: it is not taken as an offset for this block.
        ASSERT_TRUE(access->MoveFirst(blocktype::kProvider, position, status));
        TollProviderRecord provider;
        ASSERT_TRUE(access->GetBlockValue(blocktype::kProvider, provider, status));
        EXPECT_EQ(provider.id, 1);
        EXPECT_EQ(provider.name, "Autobahn");
        ASSERT_TRUE(access->MoveNext(blocktype::kProvider, key, status));
        ASSERT_TRUE(access->GetBlockValue(blocktype::kProvider, provider, status));
        // Provider 2 has no names; the text must come back empty and not keep "Autobahn" from the
        // record read before into the same variable.
        EXPECT_EQ(provider.name, "");

        ASSERT_TRUE(access->MoveFirst(blocktype::kLink, position, status));
        ThroughSectionLink link;
        ASSERT_TRUE(access->GetBlockValue(blocktype::kLink, link, status));
        EXPECT_EQ(link.key, 999);
        EXPECT_EQ(link.value, 5);

        // A 12-byte text gives its first 10 bytes and the next text follows 12 bytes on.
        ASSERT_TRUE(access->MoveFirst(blocktype::kCountry, position, status));
        EXPECT_EQ(position, 1);
        CountryDataRecord country;
        ASSERT_TRUE(access->GetBlockValue(blocktype::kCountry, country, status));
        EXPECT_EQ(country.defaultCurrency, 1);
        EXPECT_EQ(country.secondCode, 276);
        EXPECT_EQ(country.texts, (std::array<std::string, 5>{"DE", "1234567890", "x", "", "y"}));

        ASSERT_TRUE(access->MoveFirst(blocktype::kScenario, position, status));
        TollScenarioRecord scenario;
        ASSERT_TRUE(access->GetBlockValue(blocktype::kScenario, scenario, status));
        EXPECT_EQ(scenario.id, 3);
        EXPECT_EQ(scenario.name, "Tariff 2012");
        EXPECT_EQ(scenario.source, "BAG");
        EXPECT_EQ(scenario.description, "");
        EXPECT_TRUE(status.Ok());
    }
}

TEST_F(CountryFileAccessTest, NamesComeInTheReadersLanguage) {
    TollError status;
    // The language is fixed when the access is created. The same gate reads "Gate A" with the
    // default language of Open and "Tor A" here.
    auto access = Open(SampleFile(4), status, "GER");
    CachePointer pointer;
    TollTileData tile;
    ASSERT_TRUE(access->LockTile(kTile, pointer, tile));
    int32_t position = static_cast<int32_t>(kTile);
    ASSERT_TRUE(access->MoveFirst(blocktype::kLocation, position, status, &tile));
    TollLocationRecord location;
    ASSERT_TRUE(access->GetBlockValue(blocktype::kLocation, location, status));
    EXPECT_EQ(location.name, "Tor A");
}

TEST_F(CountryFileAccessTest, PositionedScansYieldTheirRecordsOnly) {
    TollError status;
    auto access = Open(SampleFile(4), status);
    ASSERT_TRUE(status.Ok());
    // Counts the records of one scan. The status is new for each scan, and its code must be -7001
    // at the end, whether records were found or not.
    const auto count = [&](int32_t type, int32_t position) {
        int n = 0;
        int32_t key = position;
        TollError scan;
        if (access->MoveFirst(type, key, scan)) {
            ++n;
            while (access->MoveNext(type, key, scan)) {
                ++n;
            }
        }
        EXPECT_EQ(scan.code, -7001);
        return n;
    };
    // Starting at an offset yields the records belonging together there: the three sections of
    // gate 7, then the one of gate 8. With -1 all four come, across the change of location.
    EXPECT_EQ(count(blocktype::kSection, fixtures::TollSectionOffset(0)), 3);
    EXPECT_EQ(count(blocktype::kSection, fixtures::TollSectionOffset(3)), 1);
    EXPECT_EQ(count(blocktype::kSection, -1), 4);
    // For prices and conditions the offset names a group, and the scan stops after as many records
    // as the group's count says: 2 of 3 in both cases.
    EXPECT_EQ(count(blocktype::kPrice, 0), 2);
    EXPECT_EQ(count(blocktype::kPrice, -1), 3);
    EXPECT_EQ(count(blocktype::kCondition, 0), 2);
    EXPECT_EQ(count(blocktype::kCondition, -1), 3);
    // Time periods and categories have no groups, so an offset yields exactly one record, and only
    // -1 goes on to the next.
    EXPECT_EQ(count(blocktype::kTimePeriod, 0), 1);
    EXPECT_EQ(count(blocktype::kTimePeriod, -1), 2);
    EXPECT_EQ(count(blocktype::kCategory, 0), 1);
    EXPECT_EQ(count(blocktype::kCategory, -1), 2);
    EXPECT_EQ(count(blocktype::kSection, 5000), 0); // past the block
}

TEST_F(CountryFileAccessTest, FindsTheThroughSectionOfALinkedSection) {
    TollError status;
    auto access = Open(SampleFile(4), status);
    int32_t position = fixtures::TollSectionOffset(1);
    ASSERT_TRUE(access->MoveFirst(blocktype::kSection, position, status));
    TollSectionRecord section;
    ASSERT_TRUE(access->GetBlockValue(blocktype::kSection, section, status));
    EXPECT_EQ(section.id, 101);
    // Section 101 has bit 1 set, and its own offset is the key of the second link, whose value is
    // the offset of section 103.
    EXPECT_EQ(section.throughSectionOffset, fixtures::TollSectionOffset(3));

    // Section 102 has its bit set but no link: handed out without, the status at -7001.
    int32_t key = 0;
    ASSERT_TRUE(access->MoveNext(blocktype::kSection, key, status));
    ASSERT_TRUE(access->GetBlockValue(blocktype::kSection, section, status));
    EXPECT_EQ(section.id, 102);
    EXPECT_EQ(section.throughSectionOffset, -1);
    // The search through the links leaves its end code in the status although the read succeeded.
    // A caller must go by the return value here and reset the status before using it again.
    EXPECT_EQ(status.code, -7001);

    // Without any link the copy fails.
    TollDataFile noLinks = SampleFile(4);
    // With an empty link block the search cannot even start. That is treated differently from a
    // search without a match: the read itself returns false.
    noLinks.links.clear();
    TollError second;
    auto other = Open(noLinks, second);
    position = fixtures::TollSectionOffset(1);
    ASSERT_TRUE(other->MoveFirst(blocktype::kSection, position, second));
    EXPECT_FALSE(other->GetBlockValue(blocktype::kSection, section, second));
    EXPECT_EQ(second.code, -7001);
    EXPECT_EQ(second.message, "CountryAccess->GetBlockValue failed in CountryAccess->MoveFirst. ");
}

TEST_F(CountryFileAccessTest, EmptyBlocksEndEveryScanAtOnce) {
    TollDataFile file;
    file.country = 43;
    // One tile with a bare node is the only content, so the file opens without error while the
    // other blocks hold no records.
    file.tiles = {{kTile, {{1, 1, 1, std::nullopt, std::nullopt}}}};
    TollError status;
    auto access = Open(file, status);
    ASSERT_TRUE(status.Ok()) << status.message;
    EXPECT_EQ(m_country, 43);
    // The numbers 17 and 19 are left out because they are no valid types; they would give -7007
    // instead of the end code.
    for (int32_t type : {10, 11, 12, 13, 14, 15, 16, 18, 20}) {
        SCOPED_TRACE(type);
        TollError scan;
        int32_t position = -1;
        EXPECT_FALSE(access->MoveFirst(type, position, scan));
        EXPECT_EQ(scan.code, -7001);
    }
}

TEST_F(CountryFileAccessTest, RecordsThatDoNotFitEndTheScan) {
    // Each block is too short for its record: a section takes 31 bytes and gets 30, the country's
    // second text claims 20 bytes with one left, and a scenario takes 16 bytes and gets 12. The
    // scan has to end before reading past the block.
    TollDataFile file = SampleFile(4);
    // A section of 30 bytes, a country record whose second text runs past the block, and a
    // scenario record of 12 bytes.
    file.rawBlocks = {{1, std::vector<uint8_t>(30, 0)},
                      {8, B({1, 0, 0, 0, 2, 'D', 'E', 20, 'x'})},
                      {9, std::vector<uint8_t>(12, 1)}};
    TollError status;
    auto access = Open(file, status);
    ASSERT_TRUE(status.Ok());
    for (int32_t type : {10, 18, 20}) {
        SCOPED_TRACE(type);
        TollError scan;
        int32_t position = -1;
        EXPECT_FALSE(access->MoveFirst(type, position, scan));
        EXPECT_EQ(scan.code, -7001);
    }
    // Toll locations are checked against the tile's range.
    const uint8_t cut[] = {0x03, 1, 2, 3, 7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0};
    // A tile is just a begin and an end pointer, so the test can pass its own bytes without
    // locking a tile of the file.
    TollTileData tile{cut, cut + sizeof cut};
    TollError scan;
    int32_t position = 5;
    EXPECT_FALSE(access->MoveFirst(blocktype::kLocation, position, scan, &tile));
    EXPECT_EQ(scan.code, -7001);
}

TEST_F(CountryFileAccessTest, ReportsWrongTypesAndVersions) {
    TollError status;
    auto access = Open(SampleFile(4), status);
    int32_t key = 0;
    EXPECT_FALSE(access->MoveNext(17, key, status));
    EXPECT_EQ(status.code, -7007);
    EXPECT_EQ(status.message, "Wrong block type parameter. ");
    EXPECT_EQ(status.location, "CCountryFileAccess::MoveNext");
    status.Reset();
    // Locations are read from a tile, and none is passed here. The type is valid, so the text
    // differs from that for a wrong type.
    EXPECT_FALSE(access->MoveFirst(blocktype::kLocation, key, status));
    EXPECT_EQ(status.message, "Wrong toll location section. ");
    status.Reset();
    // These values lie around and between the valid types, which catches a check that only
    // compares with a lowest and a highest number.
    for (int32_t type : {0, 2, 9, 17, 19, 21}) {
        TollError wrong;
        EXPECT_FALSE(access->MoveFirst(type, key, wrong));
        EXPECT_EQ(wrong.code, -7007);
    }
    TollSectionRecord section;
    // The record variable has to fit the block type. This mismatch compiles, so it can only be
    // refused when the call is made.
    EXPECT_FALSE(access->GetBlockValue(blocktype::kPrice, section, status));
    EXPECT_EQ(status.location, "CCountryFileaccess::GetBlockValue");

    TollDataFile newer = SampleFile(4);
    newer.useCaseVersion = 0x20000;
    TollError version;
    auto refused = Open(newer, version);
    // The constructor does not throw on a refused file. The object exists, and IsAccessed and the
    // status tell that it cannot be used.
    EXPECT_FALSE(refused->IsAccessed());
    EXPECT_EQ(version.code, -7011);
    EXPECT_EQ(version.location, "At CCountryFileAccess::Initialize. ");
    EXPECT_EQ(version.message, "Cannot open file: \"" + m_path + "\", wrong file version. ");

    TollError noManager;
    uint16_t country = 0;
    CCountryFileAccess without(nullptr, m_path, 50, noManager, country);
    EXPECT_EQ(noManager.code, -7011);
    EXPECT_FALSE(without.IsAccessed());

    TollError missing;
    CCountryFileAccess none(m_manager.get(), m_tree / "none.tol", 50, missing, country);
    // A file that does not exist gives the same text as a wrong version, but without the part
    // about the version.
    EXPECT_EQ(missing.message, "Cannot open file: \"" + (m_tree / "none.tol") + "\". ");
}

TEST(TollDataFileWriter, WritesRecordsByteForByte) {
    using namespace fixtures;
    std::vector<uint8_t> bytes;
    // The first byte tells which optional parts follow: 1 for the details, 2 for the extra value,
    // so 3 for both. The 9 passed behind the record is written as the name offset, after the id;
    // -2 ends up as 0xFE and three times 0xFF.
    AppendTollLocation(bytes, {1, 2, 3, TollLocationDetail{7, {}, 4, 62}, -2}, 9);
    EXPECT_EQ(bytes,
              B({0x03, 1, 2, 3, 7, 0, 0, 0, 9, 0, 0, 0, 4, 62, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
    bytes.clear();
    // Without both parts only the flag byte and the three node numbers remain, 4 bytes instead of
    // 21. Records therefore differ in length and can only be walked one after the other.
    AppendTollLocation(bytes, {1, 2, 3, std::nullopt, std::nullopt}, -1);
    EXPECT_EQ(bytes, B({0x00, 1, 2, 3}));
    bytes.clear();
    // The -1 and the 5 are the offsets of the two names, which the writer takes separately. They
    // stand before the last byte, the flags, and bring the record to 31 bytes.
    AppendTollSection(bytes, {100, 7, 8, 1, 16, 2, 1000, {}, {}, 3}, -1, 5);
    EXPECT_EQ(bytes, B({100, 0, 0,    0, 7, 0, 0,    0,    8,    0,    0, 0, 1, 16, 0, 0,
                        0,   2, 0xE8, 3, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0,  3}));
    bytes.clear();
    // A count byte comes first, then 15 bytes per price. The price 0x01020304 has four different
    // bytes, so a wrong byte order would show.
    AppendTollPriceGroup(bytes, {{17, 250, 1, 0, -1}, {34, 0x01020304, 2, -1, 18}});
    EXPECT_EQ(bytes, B({2,  17, 0, 0, 0, 250, 0, 0, 0, 1,    0,    0,  0xFF, 0xFF, 0xFF, 0xFF,
                        34, 0,  0, 0, 4, 3,   2, 1, 2, 0xFF, 0xFF, 18, 0,    0,    0}));
    bytes.clear();
    AppendTollTimePeriod(bytes, {2012, 1, 2, 3, 4, 5, 6, 7, 8, 3600, 60});
    EXPECT_EQ(bytes, B({0xDC, 0x07, 1, 2, 3, 4, 5, 6, 7, 8, 0x10, 0x0E, 0, 0, 60, 0, 0, 0}));
    bytes.clear();
    // The float is stored as its four bytes, lowest first: 1.5 is 0x3FC00000 and appears as 0, 0,
    // 0xC0, 0x3F.
    AppendTollCategory(bytes, {10, 4, 12, 1.5f, 5, 1});
    EXPECT_EQ(bytes, B({10, 0, 0, 0, 4, 0, 12, 0, 0, 0, 0, 0, 0xC0, 0x3F, 5, 0, 1}));
    bytes.clear();
    // The append functions add behind what is already there, so three short records are checked in
    // one go: 6 bytes for the group, 5 for the provider, 8 for the link.
    AppendTollConditionGroup(bytes, {{2, 0, 3500}});
    AppendTollProvider(bytes, {7, {}}, 300);
    AppendTollLink(bytes, {31, -1});
    EXPECT_EQ(bytes,
              B({1, 2, 0, 0, 0xAC, 0x0D, 7, 0x2C, 1, 0, 0, 31, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    bytes.clear();
    // Each text is a length byte and its characters; an empty one is a single 0. The writer puts
    // out all 12 characters, so the limit of 10 belongs to the reader alone.
    AppendTollCountry(bytes, {1, 276, {"123456789012", "", "", "", "z"}});
    EXPECT_EQ(bytes, B({1,   0,   0x14, 0x01, 12,  '1', '2', '3', '4', '5', '6',
                        '7', '8', '9',  '0',  '1', '2', 0,   0,   0,   1,   'z'}));
    bytes.clear();
    AppendTollScenario(bytes, 3, 4, -1, 6);
    EXPECT_EQ(bytes, B({3, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 6, 0, 0, 0}));
}

} // namespace
} // namespace toll
