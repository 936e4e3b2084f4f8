// Whole searches through the engine on the sample map: the address index the builder makes of
// it, the built-in profiles loaded as a host loads them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kernel/geoaccess/PlanarGeometry.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/cursors/LineRecordCursor.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/AddressDatabaseList.h"
#include "kernel/locating/index/Dictionaries.h"
#include "kernel/locating/index/EntryIndex.h"
#include "kernel/locating/index/LocatingStatistics.h"
#include "kernel/locating/index/MultiWordIndex.h"
#include "kernel/locating/index/RegionTypeIndex.h"
#include "kernel/locating/search/BuiltInProfiles.h"
#include "kernel/locating/search/LocatingEngine.h"
#include "kernel/locating/search/LocatingEngineImpl.h"
#include "kernel/locating/search/ResultSet.h"
#include "kernel/locating/search/StreetPointFilters.h"
#include "kernel/locating/search/SuggestionSearch.h"
#include "testing/IndexedMapSupport.h"
#include "testing/LocatingTestSupport.h"
#include "testing/TempTree.h"
#include "testing/builders/AddressIndexBuilder.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/MapSketch.h"
#include "testing/builders/SampleMap.h"
#include "testing/writers/PostcodeIndexWriter.h"

namespace {

// The sample map with its address index, built once per test program.
struct SampleFolder {
    TempTree tree;
    SampleFolder() {
        CDataAccessManager_Impl manager{WideString::FromUtf8((tree / "none.ini").c_str())};
        mapfixture::BuildSampleMap(tree.Root() + "/", *manager.GetFileCache());
        addressindex::BuildAddressIndex(tree.Root(), "deu", manager, RelationFilesOf(manager));
    }
};

const std::string& SampleRoot() {
    static SampleFolder folder;
    return folder.tree.Root();
}

std::string Text(const Utf8String& text) {
    return text.CStr() == nullptr ? std::string() : std::string(text.CStr());
}

// One result's fields as the host reads them.
struct Row {
    std::string city;
    std::string city2;
    std::string postcode;
    std::string street;
    std::string houseNumber;
    std::string state;
    int32_t x = 0;
    int32_t y = 0;
    int32_t level = 0;
    int32_t score = 0;
};

// An engine on the sample map folder with the profiles 443, 464 and 125 loaded.
class SampleEngine {
public:
    SampleEngine() : SampleEngine(SampleRoot()) {}
    explicit SampleEngine(const std::string& root,
                          std::initializer_list<int32_t> profiles = {443, 464, 125}) {
        CLocatingEngineFactory factory;
        ILocatingEngine* engine = nullptr;
        EXPECT_EQ(factory.CreateEngine(engine), 0);
        m_engine.reset(engine);
        CAddressDatabaseList* list = nullptr;
        m_engine->GetDatabaseList(list);
        uint32_t group = 0;
        EXPECT_EQ(list->OpenDatabases(WideString::FromUtf8(root.c_str()), 0, group), 0);
        for (const int32_t id : profiles) {
            const BuiltInProfile* profile = FindBuiltInProfile(id);
            EXPECT_EQ(m_engine->LoadProfileText(AnsiString(std::string(profile->text).c_str())), 0)
                << id;
        }
    }

    ILocatingEngine& Engine() { return *m_engine; }

    // Sets the input fields (the others empty) and searches; the search's code.
    int32_t Search(std::initializer_list<std::pair<const char*, const char*>> fields,
                   int32_t& count) {
        CInputAddressSet* input = nullptr;
        m_engine->GetInputAddress(input);
        for (const char* name :
             {"Country", "State", "City", "City2", "PostalCode", "Street", "HouseNr", "Address"}) {
            input->SetString(Utf8String(name), Utf8String());
        }
        for (const auto& [name, value] : fields) {
            input->SetString(Utf8String(name), Utf8String::FromUtf8(value));
        }
        return m_engine->Search(count);
    }

    Row Result(uint32_t index) {
        CResultSet* results = nullptr;
        m_engine->GetResultSet(results);
        const CResultFieldSet* fields = nullptr;
        Row row;
        if (results->GetResult(index, fields) != 0) {
            return row;
        }
        Utf8String text;
        fields->GetString(Utf8String("City"), text);
        row.city = Text(text);
        fields->GetString(Utf8String("City2"), text);
        row.city2 = Text(text);
        fields->GetString(Utf8String("PostalCode"), text);
        row.postcode = Text(text);
        fields->GetString(Utf8String("Street"), text);
        row.street = Text(text);
        fields->GetString(Utf8String("HouseNr"), text);
        row.houseNumber = Text(text);
        fields->GetString(Utf8String("State"), text);
        row.state = Text(text);
        fields->GetLong(Utf8String("CoordX"), row.x);
        fields->GetLong(Utf8String("CoordY"), row.y);
        fields->GetLong(Utf8String("DetailLevel"), row.level);
        fields->GetLong(Utf8String("Score.TotalScore"), row.score);
        return row;
    }

private:
    std::unique_ptr<ILocatingEngine> m_engine;
};

} // namespace

namespace {

// Where number 12 stands on the sample map, as the host receives it: the section of
// Hauptstraße with the numbers 2 to 48, shifted sideways by the profile's two metres (less than
// a map unit) to its numbered side, at the centre of its slot for the section's structure, in
// degrees times 100000.
std::pair<int32_t, int32_t> NumberTwelve(ILocatingEngine& engine) {
    CAddressDatabaseList* list = nullptr;
    engine.GetDatabaseList(list);
    CAddressDatabase* database = nullptr;
    EXPECT_EQ(list->GetFirstDatabase(database), 0);
    std::vector<GridPoint> points;
    uint8_t side = 0;
    uint8_t structure = 0;
    LineRecordCursor line(nullptr);
    for (int32_t code = database->Street().Reader().First(line); code == 0;
         code = database->Street().Reader().Next(line)) {
        Utf8String first;
        Utf8String last;
        line.GetFirstHouseNumber(first);
        line.GetLastHouseNumber(last);
        int32_t count = 0;
        if (first == Utf8String("2") && last == Utf8String("48") &&
            line.GetPointCount(count) == 0) {
            std::vector<int32_t> raw(2 * static_cast<size_t>(count));
            line.GetPoints(raw.data());
            line.GetSide(side);
            line.GetParityCode(structure);
            for (size_t i = 0; i + 1 < raw.size(); i += 2) {
                points.push_back({raw[i] * 256, raw[i + 1] * 256});
            }
        }
    }
    EXPECT_GE(points.size(), 2u);
    if (points.size() < 2) {
        return {};
    }
    const double metre = 1 / (10 * 0.4809543);
    points = OffsetPolyline(points.data(), static_cast<uint32_t>(points.size()),
                            static_cast<int32_t>(2 * metre) * 256, side == 1);
    std::vector<std::pair<int32_t, int32_t>> shifted;
    for (const GridPoint& p : points) {
        shifted.emplace_back(p.x, p.y);
    }
    const double t = PositionFraction(12, 2, 48, structure);
    const auto [x, y] = PointAtFraction(shifted, t);
    const auto metres = [](int32_t v) { return v / 256.0 * 10 * 0.4809543 - 20015087; };
    const double degrees = 180.0 / M_PI * 100000.0;
    return {static_cast<int32_t>(std::lround(metres(x) / 6371000.0 * degrees)),
            static_cast<int32_t>(std::lround(
                (2 * std::atan(std::exp(metres(y) / 6371000.0)) - M_PI / 2) * degrees))};
}

} // namespace

// The address typed right and with a typo in the town and in the street both lead to the same
// house, placed along its section of the street; the typo costs score.
namespace {

// The rows of the last search.
std::vector<Row> Rows(SampleEngine& engine, int32_t count) {
    std::vector<Row> rows;
    for (uint32_t i = 0; i < static_cast<uint32_t>(count); ++i) {
        rows.push_back(engine.Result(i));
    }
    return rows;
}

} // namespace

TEST(EndToEndSearch, AnAddressWithTyposIsFoundOnTheSampleMap) {
    SampleEngine engine;
    int32_t count = 0;
    ASSERT_EQ(
        engine.Search({{"City", "Berlin"}, {"Street", "Hauptstraße"}, {"HouseNr", "12"}}, count),
        0);
    ASSERT_GE(count, 1);
    const Row exact = engine.Result(0);
    EXPECT_EQ(exact.city, "Berlin");
    EXPECT_EQ(exact.postcode, "10115");
    EXPECT_EQ(exact.street, "Hauptstraße");
    EXPECT_EQ(exact.houseNumber, "12");
    EXPECT_EQ(exact.level, 9) << "interpolated";
    const auto [x, y] = NumberTwelve(engine.Engine());
    EXPECT_NEAR(exact.x, x, 1);
    EXPECT_NEAR(exact.y, y, 1);

    ASSERT_EQ(
        engine.Search({{"City", "Berln"}, {"Street", "Hauptstrase"}, {"HouseNr", "12"}}, count), 0);
    ASSERT_GE(count, 1);
    const Row typed = engine.Result(0);
    EXPECT_EQ(typed.city, "Berlin");
    EXPECT_EQ(typed.postcode, "10115");
    EXPECT_EQ(typed.street, "Hauptstraße");
    EXPECT_EQ(typed.houseNumber, "12");
    EXPECT_EQ(typed.x, exact.x);
    EXPECT_EQ(typed.y, exact.y);
    EXPECT_EQ(typed.level, exact.level);
    EXPECT_LT(typed.score, exact.score);

    CLocatingParameters* parameters = nullptr;
    engine.Engine().GetSearchParameters(parameters);
    ASSERT_EQ(parameters->SetLong(Utf8String("AddressInputMode"), 2), 0);
    ASSERT_EQ(engine.Search({{"Address", "Hauptstrase 12, 10115 Berln"}}, count), 0);
    ASSERT_GE(count, 1);
    // The one-line input finds the same house, placed the same, among its results.
    bool found = false;
    for (uint32_t i = 0; i < static_cast<uint32_t>(count); ++i) {
        const Row row = engine.Result(i);
        if (row.level == 9 && row.houseNumber == "12") {
            found = true;
            EXPECT_EQ(row.street, "Hauptstraße");
            EXPECT_EQ(row.x, exact.x);
            EXPECT_EQ(row.y, exact.y);
        }
    }
    EXPECT_TRUE(found);
}

// Each search runs one region search per database and search unit, once: a search in fields
// has one unit, so the sample map's two databases give two ("RegionSearch" also counts the
// state checks, which are region searches too).
TEST(EndToEndSearch, EachRegionSearchRunsOncePerDatabaseAndUnit) {
    SampleEngine engine;
    int16_t databases = 0;
    CAddressDatabaseList* list = nullptr;
    engine.Engine().GetDatabaseList(list);
    list->GetDatabaseCount(databases);
    ASSERT_GE(databases, 2);
    int32_t count = 0;
    ASSERT_EQ(
        engine.Search({{"City", "Berlin"}, {"Street", "Hauptstraße"}, {"HouseNr", "12"}}, count),
        0);
    const CLocatingStatistics& statistics = GetLocatingStatistics();
    EXPECT_EQ(statistics.Get(lcTaskRegionSearch) - statistics.Get(lcTaskCheckState), databases);
}

namespace {

// What one database keeps between searches: the entries and result caches of its six
// dictionaries and the search caches of its indices.
struct DatabaseCaches {
    std::vector<size_t> dictionaryEntries;
    size_t dictionaryCache = 0;
    size_t indexCache = 0;
};

DatabaseCaches CachesOf(CAddressDatabase& database) {
    DictionaryDb& d = database.Dictionaries();
    DatabaseCaches caches;
    caches.dictionaryEntries = {d.GetRegionAffixDictionary()->Entries().size(),
                                d.GetRegionAbbreviationDictionary()->Entries().size(),
                                d.GetLinkAffixDictionary()->Entries().size(),
                                d.GetLinkAbbreviationDictionary()->Entries().size(),
                                d.GetPhonemeDictionary()->Entries().size(),
                                d.GetSpecialCharacterDictionary()->Entries().size()};
    caches.dictionaryCache =
        d.GetRegionAffixDictionary()->CacheSize() +
        d.GetRegionAbbreviationDictionary()->CacheSize() + d.GetLinkAffixDictionary()->CacheSize() +
        d.GetLinkAbbreviationDictionary()->CacheSize() + d.GetPhonemeDictionary()->CacheSize() +
        d.GetSpecialCharacterDictionary()->CacheSize();
    caches.indexCache = database.RegionTypeIndex().Index().Cache().Size();
    for (const CAddressDatabase::Relation& relation : database.Relations()) {
        if (relation.index == nullptr) {
            continue;
        }
        CIndexBase& index = relation.index->GetEntryIndex();
        if (const auto* entries = dynamic_cast<const EntryIndex*>(&index)) {
            caches.indexCache += entries->Cache().Size();
        } else if (const auto* words = dynamic_cast<const MultiWordIndex*>(&index)) {
            caches.indexCache += words->Cache().Size();
        }
    }
    return caches;
}

} // namespace

// A long-lived engine (a map layer keeps one for as long as its map is open) does not grow
// with the inputs it meets: each search leaves every dictionary cache and index search cache
// of its databases empty, and the dictionaries' entries as they were loaded.
TEST(EndToEndSearch, TwoSearchesInARowLeaveTheDatabaseCachesEmpty) {
    SampleEngine engine;
    CAddressDatabaseList* list = nullptr;
    engine.Engine().GetDatabaseList(list);
    CAddressDatabase* database = nullptr;
    ASSERT_EQ(list->GetFirstDatabase(database), 0);
    const DatabaseCaches opened = CachesOf(*database);
    ASSERT_GT(opened.dictionaryEntries[5], 0u) << "the sample map has special characters";

    int32_t count = 0;
    ASSERT_EQ(
        engine.Search({{"City", "Berln"}, {"Street", "Hauptstrase"}, {"HouseNr", "12"}}, count), 0);
    EXPECT_GE(count, 1);
    DatabaseCaches after = CachesOf(*database);
    EXPECT_EQ(after.dictionaryCache, 0u);
    EXPECT_EQ(after.indexCache, 0u);
    EXPECT_EQ(after.dictionaryEntries, opened.dictionaryEntries);

    CLocatingParameters* parameters = nullptr;
    engine.Engine().GetSearchParameters(parameters);
    ASSERT_EQ(parameters->SetLong(Utf8String("AddressInputMode"), 2), 0);
    ASSERT_EQ(engine.Search({{"Address", "Lindenweg 7, Potsdam"}}, count), 0);
    EXPECT_GE(count, 1);
    after = CachesOf(*database);
    EXPECT_EQ(after.dictionaryCache, 0u);
    EXPECT_EQ(after.indexCache, 0u);
    EXPECT_EQ(after.dictionaryEntries, opened.dictionaryEntries);
}

// A search that fails leaves the result set empty, as the application reads it: no result and a
// length of 0, not the results of the search before. An input mode the engine does not know
// is refused so, without searching the input of the search before (all the engine has read).
TEST(EndToEndSearch, ASearchThatFailsLeavesNoResultOfTheSearchBefore) {
    const struct {
        const char* name;
        int32_t mode;
        bool closeDatabases;
        int32_t code;
    } cases[] = {{"input mode 4", 4, false, -4021},
                 {"no input mode", -1, false, -4021},
                 {"no database open", 0, true, -4020}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SampleEngine engine;
        CLocatingParameters* parameters = nullptr;
        engine.Engine().GetSearchParameters(parameters);
        CResultSet* results = nullptr;
        engine.Engine().GetResultSet(results);
        const auto held = [results] {
            int32_t count = -1;
            int32_t length = -1;
            results->GetResultCount(count);
            results->GetLong(Utf8String("Length"), length);
            return std::make_pair(count, length);
        };
        int32_t count = 0;
        ASSERT_EQ(engine.Search({{"City", "Berlin"}, {"Street", "Hauptstraße"}, {"HouseNr", "12"}},
                                count),
                  0);
        ASSERT_EQ(count, 1);
        ASSERT_EQ(held(), std::make_pair(1, 1));

        CAddressDatabaseList* list = nullptr;
        engine.Engine().GetDatabaseList(list);
        if (c.closeDatabases) {
            std::vector<int32_t> handles;
            list->GetDatabaseHandles(handles);
            for (const int32_t handle : handles) {
                ASSERT_EQ(list->RemoveDatabase(static_cast<uint32_t>(handle)), 0);
            }
        }
        LogCapture log;
        ASSERT_EQ(parameters->SetLong(Utf8String("AddressInputMode"), c.mode), 0);
        EXPECT_EQ(engine.Search({{"City", "Potsdam"}, {"Street", "Lindenweg"}}, count), c.code);
        EXPECT_EQ(count, -1);
        EXPECT_EQ(held(), std::make_pair(0, 0));
        if (c.code == -4021) {
            EXPECT_TRUE(
                log.Contains("Address input mode " + std::to_string(c.mode) + " is not supported"));
        }

        if (c.closeDatabases) {
            uint32_t group = 0;
            ASSERT_EQ(list->OpenDatabases(WideString::FromUtf8(SampleRoot().c_str()), 0, group), 0);
        }
        ASSERT_EQ(parameters->SetLong(Utf8String("AddressInputMode"), 0), 0);
        ASSERT_EQ(engine.Search({{"City", "Potsdam"}, {"Street", "Lindenweg"}}, count), 0);
        ASSERT_GE(count, 1);
        EXPECT_EQ(engine.Result(0).street, "Lindenweg");
        EXPECT_EQ(held(), std::make_pair(count, count));
    }
}

namespace {

std::vector<std::string> Suggestions(SampleEngine& engine, const char* text) {
    CInputAddressSet* input = nullptr;
    engine.Engine().GetInputAddress(input);
    input->SetString(Utf8String("Address"), Utf8String::FromUtf8(text));
    EXPECT_EQ(engine.Engine().SearchSuggestions(), 0);
    CResultSet* results = nullptr;
    engine.Engine().GetResultSet(results);
    std::vector<std::string> texts;
    for (const Utf8String& suggestion : results->GetSuggestionList()) {
        texts.push_back(Text(suggestion));
    }
    int32_t length = -1;
    results->GetLong(Utf8String("Length"), length);
    EXPECT_EQ(length, static_cast<int32_t>(texts.size())) << text;
    return texts;
}

} // namespace

// Towns by prefix of name or postcode, one text per display text (Berlin's town records by
// name give one "Berlin", its records by postcode show their postcodes); streets after a comma
// for the towns named exactly so, else the towns; more than one comma gives nothing. A street
// typed in full is found however its sharp s is typed: the index's keys are read with the
// database's own special characters, as the index was sorted.
TEST(EndToEndSearch, SuggestionsOfTownsAndStreets) {
    SampleEngine engine;
    using Texts = std::vector<std::string>;
    const struct {
        const char* input;
        Texts expected;
    } cases[] = {
        {"be", {"Berlin"}},
        {"Pots", {"Potsdam"}},
        {"1", {"Berlin", "10115 Berlin", "10117 Berlin"}},
        {"Berlin, Haupt", {"Berlin, Hauptstraße"}},
        {"Berlin, Hauptstraße", {"Berlin, Hauptstraße"}},
        {"Berlin, Hauptstrasse", {"Berlin, Hauptstraße"}},
        {"Berlin, Xyz", {"Berlin"}},
        {"Be,a", {"Berlin"}},
        {"B,a", {}},
        {"a,b,c", {}},
        {"qq", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Suggestions(engine, c.input), c.expected) << c.input;
    }
}

TEST(EndToEndSearch, TheWarmUpFillsTheCacheOfShortInputsOnce) {
    SampleEngine engine;
    auto& impl = static_cast<CLocatingEngineImpl&>(engine.Engine());
    CSuggestionSearch& search = impl.Suggestions();
    LogCapture log;
    EXPECT_EQ(engine.Engine().WarmupSuggestionSearch(), 0);
    EXPECT_EQ(search.CacheSize(), 812u);
    EXPECT_TRUE(log.Contains("Warmup suggestion search."));
    EXPECT_TRUE(search.IsCached("be"));
    EXPECT_FALSE(search.IsCached("ber"));
    Suggestions(engine, "Ber");
    EXPECT_TRUE(search.IsCached("ber")) << "from its second search on";
    Suggestions(engine, "Berl");
    EXPECT_FALSE(search.IsCached("berl"));
    EXPECT_EQ(search.CacheSize(), 813u);

    search.SetMaxResults(search.MaxResults());
    EXPECT_EQ(search.CacheSize(), 813u) << "the same maximum keeps the cache";
    search.SetMaxResults(search.MaxResults() + 1);
    EXPECT_EQ(search.CacheSize(), 0u);
    EXPECT_EQ(engine.Engine().WarmupSuggestionSearch(), 0);
    EXPECT_EQ(search.CacheSize(), 0u) << "a second warm-up does nothing";
}

// The answers kept for short inputs are those of the databases open now: closing the data set
// takes its towns out of them, even after a warm-up, and opening it again brings them back.
TEST(EndToEndSearch, SuggestionsFollowTheDatabasesOpenNow) {
    SampleEngine engine;
    CAddressDatabaseList* list = nullptr;
    engine.Engine().GetDatabaseList(list);
    const auto closeAll = [list] {
        std::vector<int32_t> handles;
        list->GetDatabaseHandles(handles);
        for (const int32_t handle : handles) {
            EXPECT_EQ(list->RemoveDatabase(static_cast<uint32_t>(handle)), 0);
        }
    };
    using Texts = std::vector<std::string>;
    EXPECT_EQ(Suggestions(engine, "be"), Texts{"Berlin"});
    closeAll();
    EXPECT_EQ(Suggestions(engine, "be"), Texts{}) << "no database open";
    uint32_t group = 0;
    ASSERT_EQ(list->OpenDatabases(WideString::FromUtf8(SampleRoot().c_str()), 0, group), 0);
    EXPECT_EQ(Suggestions(engine, "be"), Texts{"Berlin"}) << "open again";
    EXPECT_EQ(engine.Engine().WarmupSuggestionSearch(), 0);
    closeAll();
    EXPECT_EQ(Suggestions(engine, "po"), Texts{}) << "closed after the warm-up";
}

TEST(EndToEndSearch, ATownTextIsReadAsPostcodeAndTownBothWaysRound) {
    std::vector<std::pair<std::string, std::string>> readings;
    for (const auto& [postcode, town] :
         CSuggestionSearch::SplitTownInput(Utf8String("12345 bad orb"))) {
        readings.emplace_back(Text(postcode), Text(town));
    }
    EXPECT_EQ(readings, (std::vector<std::pair<std::string, std::string>>{{"12345", "bad orb"},
                                                                          {"bad orb", "12345"},
                                                                          {"12345 bad", "orb"},
                                                                          {"orb", "12345 bad"},
                                                                          {"12345 bad orb", ""},
                                                                          {"", "12345 bad orb"}}));
}

// The street field splits at the profile's intersection separators (the input is split by the
// database's preprocessor, which takes the search's separators), so the second street of a
// crossing is searched in the town where the first one was found.
TEST(EndToEndSearch, ACrossingInputSearchesTheSecondStreetInTheTownOfTheFirst) {
    SampleEngine engine;
    int32_t count = 0;
    EXPECT_EQ(
        engine.Search({{"City", "Berlin"}, {"Street", "Hauptstraße / Friedrichstraße"}}, count), 0);
    EXPECT_GT(GetLocatingStatistics().Get(lcTaskCrossingStreetSearch), 0);
    EXPECT_GT(GetLocatingStatistics().Get(lcTaskCrossingSearch), 0);
    // Friedrichstraße has no house numbers and is indexed all the same, so the crossing is
    // found: an intersection result named by its second street first.
    bool found = false;
    for (const Row& row : Rows(engine, count)) {
        if (row.level == dlIntersection) {
            found = true;
            EXPECT_EQ(row.city, "Berlin");
            EXPECT_TRUE(row.street == "Friedrichstraße / Hauptstraße" ||
                        row.street == "Hauptstraße / Friedrichstraße")
                << row.street;
        }
    }
    EXPECT_TRUE(found);
}

namespace {

// A map whose town has a district of its own with a postcode of its own.
struct DistrictFolder {
    TempTree tree;
    DistrictFolder() {
        CDataAccessManager_Impl manager{WideString::FromUtf8((tree / "none.ini").c_str())};
        const char* const sketch = R"(map:
  a------------b
  c
ways:
  ab "Seestraße" class=local hn=1-9,2-10 town=Wedding
  ac "Uferweg" class=local hn=1-9,2-10 town=Berlin
countries:
  49 "Germany" deu columns=0-20
towns:
  "Berlin" country=49 postcodes=10115 at=c
  "Wedding" country=49 within=Berlin postcodes=13347 at=b
)";
        mapfixture::BuildMap(mapfixture::ParseSketch(sketch), tree.Root() + "/",
                             *manager.GetFileCache());
        addressindex::BuildAddressIndex(tree.Root(), "deu", manager, RelationFilesOf(manager));
    }
};

void ExpandTowns(SampleEngine& engine) {
    CLocatingParameters* parameters = nullptr;
    engine.Engine().GetSearchParameters(parameters);
    ASSERT_EQ(parameters->SetBool(Utf8String("City.ReturnAllCity2"), true), 0);
    ASSERT_EQ(parameters->SetLong(Utf8String("Penalty.GetAllPostcode"), 0), 0);
    ASSERT_EQ(parameters->SetLong(Utf8String("Penalty.GetAllCity2"), 0), 0);
}

} // namespace

std::vector<std::string> Postcodes(const std::vector<Row>& rows) {
    std::vector<std::string> postcodes;
    for (const Row& row : rows) {
        postcodes.push_back(row.postcode);
    }
    return postcodes;
}

// With "City.ReturnAllCity2" a town result is expanded into its children, each child object
// once: the district the search found already is not added a second time. The sample map's
// Berlin lists its two postcodes on its own record: the town stands for the first, the second
// is added.
TEST(EndToEndSearch, ATownIsExpandedIntoChildObjectsNotYetListed) {
    DistrictFolder folder;
    SampleEngine engine(folder.tree.Root());
    int32_t count = 0;
    ASSERT_EQ(engine.Search({{"City", "Berlin"}}, count), 0);
    const std::vector<Row> plain = Rows(engine, count);
    ASSERT_EQ(Postcodes(plain), (std::vector<std::string>{"10115", "13347"}));

    ExpandTowns(engine);
    ASSERT_EQ(engine.Search({{"City", "Berlin"}}, count), 0);
    EXPECT_EQ(Postcodes(Rows(engine, count)), Postcodes(plain));

    SampleEngine sample;
    ExpandTowns(sample);
    ASSERT_EQ(sample.Search({{"City", "Berlin"}}, count), 0);
    EXPECT_EQ(Postcodes(Rows(sample, count)), (std::vector<std::string>{"10115", "10117"}));
}

namespace {

// A town with two postcodes, a district with a postcode of its own and a district without.
struct ChildrenFolder {
    TempTree tree;
    ChildrenFolder() {
        CDataAccessManager_Impl manager{WideString::FromUtf8((tree / "none.ini").c_str())};
        const char* const sketch = R"(map:
  a------------b
  c           d
ways:
  ab "Seestraße" class=local hn=1-9,2-10 town=Wedding
  ac "Uferweg" class=local hn=1-9,2-10 town=Berlin
  bd "Turmstraße" class=local hn=1-9,2-10 town=Moabit
countries:
  49 "Germany" deu columns=0-20
towns:
  "Berlin" country=49 postcodes=10115,10117 at=c
  "Wedding" country=49 within=Berlin postcodes=13347 at=b
  "Moabit" country=49 within=Berlin at=d
)";
        mapfixture::BuildMap(mapfixture::ParseSketch(sketch), tree.Root() + "/",
                             *manager.GetFileCache());
        addressindex::BuildAddressIndex(tree.Root(), "deu", manager, RelationFilesOf(manager));
    }
};

// The results of a search for Berlin found through the town level, children expanded, as
// "postcode/district" texts.
std::multiset<std::string> ExpandedBerlin(SampleEngine& engine) {
    ExpandTowns(engine);
    int32_t count = 0;
    EXPECT_EQ(engine.Search({{"City", "Berlin"}}, count), 0);
    std::multiset<std::string> texts;
    for (const Row& row : Rows(engine, count)) {
        EXPECT_EQ(row.city, "Berlin") << row.postcode << " " << row.city2;
        texts.insert(row.postcode + "/" + row.city2);
    }
    return texts;
}

} // namespace

// A town found through the town level is expanded into each of its postcodes, though they are
// steps of the town's own map object, and into its districts, each once: the town itself
// stands for its first postcode. A district without a postcode of its own carries its fallback
// postcode (none on this map).
TEST(EndToEndSearch, ATownIsExpandedIntoItsPostcodesAndDistricts) {
    const ChildrenFolder folder;
    SampleEngine engine(folder.tree.Root());
    EXPECT_EQ(ExpandedBerlin(engine),
              (std::multiset<std::string>{"10115/", "10117/", "13347/Wedding", "/Moabit"}));
}

namespace {

// The results of a search for Berlin and a postcode on the children map without the town
// level: the town comes from the city search, with no town-level hit. Each as
// "postcode/district/detail level".
std::multiset<std::string> BerlinWithoutTheTownLevel(const ChildrenFolder& folder, bool expand,
                                                     const char* postcode) {
    SampleEngine engine(folder.tree.Root());
    CLocatingParameters* parameters = nullptr;
    engine.Engine().GetSearchParameters(parameters);
    EXPECT_EQ(parameters->SetBool(Utf8String("Town.Active"), false), 0);
    EXPECT_EQ(parameters->SetBool(Utf8String("Postcode.Exact"), false), 0);
    if (expand) {
        ExpandTowns(engine);
    } else {
        EXPECT_EQ(parameters->SetBool(Utf8String("City.ReturnAllCity2"), false), 0);
    }
    int32_t count = 0;
    EXPECT_EQ(engine.Search({{"City", "Berlin"}, {"PostalCode", postcode}}, count), 0);
    std::multiset<std::string> texts;
    for (const Row& row : Rows(engine, count)) {
        EXPECT_EQ(row.city, "Berlin") << row.postcode << " " << row.city2;
        texts.insert(row.postcode + "/" + row.city2 + "/" + std::to_string(row.level));
    }
    return texts;
}

} // namespace

// A town found by the city search, without the town level, is expanded into the postcodes and
// the districts its city lists; a district without a postcode of its own is left out. Without
// a typed postcode the town stays beside its children; with one the town goes and its
// postcodes stand for it, its first one too. Each result comes once, though the binary, fuzzy
// and phonetic city searches all find the town. A typed postcode that a form of it finds
// directly (here "10118" cut short) gives the postcode result of that form instead, scored
// against the form, which outranks the town and its children.
TEST(EndToEndSearch, ATownOfTheCitySearchIsExpandedIntoItsPostcodesAndDistrictsWithPostcodes) {
    const struct {
        bool expand;
        const char* postcode;
        std::multiset<std::string> expected;
    } cases[] = {
        {false, "", {"10115//3"}},
        {false, "10118", {"10115//5"}},
        {true, "", {"10115//3", "10115//5", "10117//5", "13347/Wedding/5"}},
        {true, "10118", {"10115//5"}},
    };
    const ChildrenFolder folder;
    for (const auto& c : cases) {
        EXPECT_EQ(BerlinWithoutTheTownLevel(folder, c.expand, c.postcode), c.expected)
            << (c.expand ? "expanded, " : "") << "postcode \"" << c.postcode << "\"";
    }
}

// Without the fuzzy search the street is still found however its "ß" is typed: the index keys
// are made with the German special characters, and the phonetic pass finds the single "s".
TEST(EndToEndSearch, AStreetIsFoundWhateverItsSharpSIsTypedWithoutFuzzySearch) {
    SampleEngine engine;
    CLocatingParameters* parameters = nullptr;
    engine.Engine().GetSearchParameters(parameters);
    ASSERT_EQ(parameters->SetBool(Utf8String("Search.Fuzzy"), false), 0);
    for (const char* street : {"Hauptstraße", "HAUPTSTRASSE", "Hauptstrasse", "Hauptstrase"}) {
        int32_t count = 0;
        ASSERT_EQ(engine.Search({{"City", "Berlin"}, {"Street", street}}, count), 0) << street;
        ASSERT_GE(count, 1) << street;
        const Row first = engine.Result(0);
        EXPECT_EQ(first.street, "Hauptstraße") << street;
        EXPECT_EQ(first.level, 6) << street;
    }
}

namespace {

// Searches a postcode beside a misspelt street and expects the house, as it is found without
// the postcode.
void ExpectThePostcodeSearchFindsTheHouse(const char* city, bool phonetic) {
    SampleEngine engine;
    CLocatingParameters* parameters = nullptr;
    engine.Engine().GetSearchParameters(parameters);
    ASSERT_EQ(parameters->SetBool(Utf8String("Search.Phonetic"), phonetic), 0);
    int32_t count = 0;
    ASSERT_EQ(engine.Search({{"City", city}, {"PostalCode", "10115"}, {"Street", "Hauptstrase 12"}},
                            count),
              0);
    ASSERT_GE(count, 1) << city;
    const Row first = engine.Result(0);
    EXPECT_EQ(first.city, "Berlin") << city;
    EXPECT_EQ(first.postcode, "10115") << city;
    EXPECT_EQ(first.street, "Hauptstraße") << city;
    EXPECT_EQ(first.houseNumber, "12") << city;
    EXPECT_EQ(first.level, 9) << city;
}

} // namespace

// The typed postcode is scored with the profile's postcode maluses: a near number costs the
// numerical malus per point of the ratio, a missing leading zero the zero malus, and a host
// that changes a malus changes the score.
TEST(EndToEndSearch, ATypedPostcodeIsScoredWithTheProfilesMaluses) {
    const struct {
        const char* postcode;
        const char* parameter; // a malus the host sets, or null
        int32_t value;
        int32_t expected; // Score.PostalCodeScore of Berlin's result
    } cases[] = {
        {"10115", nullptr, 0, 100},
        {"10116", nullptr, 0, 90}, // (100 - 10115 * 100 / 10116) x 10
        {"10116", "Postcode.NumericalMalus", 5, 95},
        {"10116", "Postcode.NumericalMalus", 0, 100},
        {"010115", nullptr, 0, 99}, // one zero more, x 1
        {"010115", "Postcode.Missing0Malus", 6, 94},
    };
    for (const auto& c : cases) {
        SampleEngine engine;
        CLocatingParameters* parameters = nullptr;
        engine.Engine().GetSearchParameters(parameters);
        if (c.parameter != nullptr) {
            ASSERT_EQ(parameters->SetLong(Utf8String(c.parameter), c.value), 0) << c.parameter;
        }
        int32_t count = 0;
        ASSERT_EQ(engine.Search({{"City", "Berlin"}, {"PostalCode", c.postcode}}, count), 0);
        int32_t score = -1;
        CResultSet* results = nullptr;
        engine.Engine().GetResultSet(results);
        for (uint32_t i = 0; i < static_cast<uint32_t>(count) && score < 0; ++i) {
            const CResultFieldSet* fields = nullptr;
            Utf8String city;
            if (results->GetResult(i, fields) == 0 &&
                fields->GetString(Utf8String("City"), city) == 0 && Text(city) == "Berlin") {
                fields->GetLong(Utf8String("Score.PostalCodeScore"), score);
            }
        }
        EXPECT_EQ(score, c.expected)
            << c.postcode << " " << (c.parameter ? c.parameter : "") << " " << c.value;
    }
}

namespace {

// The sample map with Potsdam's postcode written with a leading zero, 01467, and its address
// index.
struct LeadingZeroFolder {
    TempTree tree;
    LeadingZeroFolder() {
        CDataAccessManager_Impl manager{WideString::FromUtf8((tree / "none.ini").c_str())};
        std::string sketch = mapfixture::SampleMapSketch();
        const std::string postcode = "postcodes=14467";
        sketch.replace(sketch.find(postcode), postcode.size(), "postcodes=01467");
        mapfixture::BuildMap(mapfixture::ParseSketch(sketch), tree.Root() + "/",
                             *manager.GetFileCache());
        addressindex::BuildAddressIndex(tree.Root(), "deu", manager, RelationFilesOf(manager));
    }
};

} // namespace

// A postcode typed without its leading zero still finds its town, in the fields and in one
// line: its form with the zero is searched on the town level.
TEST(EndToEndSearch, APostcodeTypedWithoutItsLeadingZeroFindsTheTown) {
    LeadingZeroFolder folder;
    for (const int32_t mode : {0, 2}) {
        SampleEngine engine(folder.tree.Root());
        CLocatingParameters* parameters = nullptr;
        engine.Engine().GetSearchParameters(parameters);
        ASSERT_EQ(parameters->SetLong(Utf8String("AddressInputMode"), mode), 0);
        int32_t count = 0;
        ASSERT_EQ(mode == 0 ? engine.Search({{"PostalCode", "1467"}}, count)
                            : engine.Search({{"Address", "1467"}}, count),
                  0);
        bool found = false;
        for (const Row& row : Rows(engine, count)) {
            found = found || (row.city == "Potsdam" && row.postcode == "01467");
        }
        EXPECT_TRUE(found) << "mode " << mode << ", " << count << " results";
    }
}

// A town found by a form of the typed postcode is scored against that form, not against the
// text typed: Potsdam, found by "01467" for a typed "1467", earns the full postcode score.
TEST(EndToEndSearch, ATownFoundByAPostcodeFormIsScoredAgainstThatForm) {
    LeadingZeroFolder folder;
    SampleEngine engine(folder.tree.Root());
    int32_t count = 0;
    ASSERT_EQ(engine.Search({{"PostalCode", "1467"}}, count), 0);
    CResultSet* results = nullptr;
    engine.Engine().GetResultSet(results);
    int32_t score = -1;
    for (uint32_t i = 0; i < static_cast<uint32_t>(count) && score < 0; ++i) {
        const CResultFieldSet* fields = nullptr;
        Utf8String city;
        Utf8String postcode;
        if (results->GetResult(i, fields) == 0 &&
            fields->GetString(Utf8String("City"), city) == 0 && Text(city) == "Potsdam" &&
            fields->GetString(Utf8String("PostalCode"), postcode) == 0 &&
            Text(postcode) == "01467") {
            fields->GetLong(Utf8String("Score.PostalCodeScore"), score);
        }
    }
    EXPECT_EQ(score, 100) << count << " results";
}

// The ferry's name typed in one line comes back as the connection itself (detail level 12)
// when the host asks for combined transports; the country texts of its ends follow the
// profile's code type, its country code that of the data set it starts in. Without the setting, or
// with separate fields, no connection comes.
// One engine searching one-line postcodes in turn finds each one's town: the postcode forms a
// search prepares are its own, never the previous search's.
TEST(EndToEndSearch, OneEngineFindsTheTownOfEachOneLinePostcodeInTurn) {
    LeadingZeroFolder folder;
    SampleEngine engine(folder.tree.Root());
    CLocatingParameters* parameters = nullptr;
    engine.Engine().GetSearchParameters(parameters);
    ASSERT_EQ(parameters->SetLong(Utf8String("AddressInputMode"), 2), 0);
    const std::pair<const char*, const char*> searches[] = {
        {"1467", "Potsdam"}, {"10115", "Berlin"}, {"1467", "Potsdam"}, {"10117", "Berlin"}};
    for (const auto& [postcode, town] : searches) {
        int32_t count = 0;
        ASSERT_EQ(engine.Search({{"Address", postcode}}, count), 0);
        std::set<std::string> towns;
        for (const Row& row : Rows(engine, count)) {
            towns.insert(row.city);
        }
        EXPECT_EQ(towns, std::set<std::string>{town}) << postcode;
    }
}

TEST(EndToEndSearch, AFerrysNameFindsTheConnectionWhenCombinedTransportsAreAskedFor) {
    const struct {
        bool enable;
        int32_t mode;
        bool expected;
    } cases[] = {{true, 2, true}, {false, 2, false}, {true, 0, false}};
    for (const auto& c : cases) {
        SampleEngine engine;
        CLocatingParameters* parameters = nullptr;
        engine.Engine().GetSearchParameters(parameters);
        ASSERT_EQ(parameters->SetLong(Utf8String("AddressInputMode"), c.mode), 0);
        ASSERT_EQ(
            parameters->SetBool(Utf8String("Engine.CombinedTransportSearch.Enable"), c.enable), 0);
        int32_t count = 0;
        ASSERT_EQ(c.mode == 2 ? engine.Search({{"Address", "Fehmarnbelt"}}, count)
                              : engine.Search({{"City", "Fehmarnbelt"}}, count),
                  0);
        CResultSet* results = nullptr;
        engine.Engine().GetResultSet(results);
        std::vector<std::string> connections;
        std::vector<std::string> countries;
        for (uint32_t i = 0; i < static_cast<uint32_t>(count); ++i) {
            const CResultFieldSet* fields = nullptr;
            int32_t level = 0;
            if (results->GetResult(i, fields) != 0 ||
                fields->GetLong(Utf8String("DetailLevel"), level) != 0 || level != 12) {
                continue;
            }
            Utf8String text;
            fields->GetString(Utf8String("CombinedTransport.Name"), text);
            connections.push_back(Text(text));
            fields->GetString(Utf8String("CombinedTransport.Start.Country"), text);
            int32_t code = 0;
            fields->GetLong(Utf8String("CombinedTransport.Start.Location.CountryCode"), code);
            countries.push_back(Text(text) + " " + std::to_string(code));
        }
        if (c.expected) {
            EXPECT_EQ(connections, std::vector<std::string>{"Fehmarnbelt"});
            ASSERT_EQ(countries.size(), 1u);
            EXPECT_TRUE(countries[0] == "D 49" || countries[0] == "DK 45") << countries[0];
        } else {
            EXPECT_TRUE(connections.empty()) << c.enable << " mode " << c.mode;
        }
    }
}

TEST(EndToEndSearch, APostcodeBesideTyposStillLeadsToTheHouse) {
    ExpectThePostcodeSearchFindsTheHouse("Berln", true);
}

// Without the phonetic search the house is not reached, and the search's own steps say so:
// the global postcode search's result (GetCityHandle, then the postcode-level GetData at 3 + 3
// penalty points) is rated 75, the street asked for being missing from it (town weights 40 +
// 40, postcode 40, street 39), so it is added at priority 435 ("Berlin") or 555 ("Berln").
// That town-level result sets the town bound to 440 or 560, above which the queue drops every
// other task: the fuzzy street searches start at 500 (fuzzy street penalty 50), and for
// "Berln" the house-number search after the fuzzy street hit comes at 680. The town comes back
// first under the postcode typed, at the postcode's detail level.
TEST(EndToEndSearch, WithoutPhoneticSearchAPostcodeBesideTyposGivesTheTown) {
    for (const char* city : {"Berlin", "Berln"}) {
        SampleEngine engine;
        CLocatingParameters* parameters = nullptr;
        engine.Engine().GetSearchParameters(parameters);
        ASSERT_EQ(parameters->SetBool(Utf8String("Search.Phonetic"), false), 0);
        int32_t count = 0;
        ASSERT_EQ(
            engine.Search({{"City", city}, {"PostalCode", "10115"}, {"Street", "Hauptstrase 12"}},
                          count),
            0);
        ASSERT_GE(count, 1) << city;
        const Row first = engine.Result(0);
        EXPECT_EQ(first.city, "Berlin") << city;
        EXPECT_EQ(first.postcode, "10115") << city;
        EXPECT_EQ(first.street, "") << city;
        EXPECT_EQ(first.level, 5) << city;
    }
}

namespace {

// The sample map and its index with an extended postcode index beside it: one finer postcode
// of Berlin's Hauptstraße.
struct ExtendedPostcodeFolder {
    TempTree tree;
    ExtendedPostcodeFolder() {
        addressindex::BuildSampleMapWithAddressIndex(tree.Root());
        fixtures::KxiEntry entry;
        entry.key = "10115AB";
        entry.value1 = 1338000;
        entry.value2 = 5252000;
        entry.texts = {"Berlin", "", "Hauptstraße", "5", "9"};
        fixtures::KxiFile file;
        file.blocks = {fixtures::KxiBlock{-1, {entry}}};
        fixtures::WriteKxiFile(tree / "deu.kxi", file);
    }
};

} // namespace

// A region found leads on to the extended postcode index when the database has one: the finer
// postcode typed in one line comes back as its own result with the index's address.
TEST(EndToEndSearch, AFinerPostcodeIsFoundInTheExtendedPostcodeIndex) {
    ExtendedPostcodeFolder folder;
    SampleEngine engine(folder.tree.Root());
    CLocatingParameters* parameters = nullptr;
    engine.Engine().GetSearchParameters(parameters);
    ASSERT_EQ(parameters->SetLong(Utf8String("AddressInputMode"), 2), 0);
    int32_t count = 0;
    ASSERT_EQ(engine.Search({{"Address", "10115 AB"}}, count), 0);
    bool found = false;
    for (const Row& row : Rows(engine, count)) {
        if (row.level == dlExtendedPostcode) {
            found = true;
            EXPECT_EQ(row.postcode, "10115AB");
            EXPECT_EQ(row.street, "Hauptstraße");
            EXPECT_EQ(row.houseNumber, "5 - 9");
        }
    }
    EXPECT_TRUE(found);

    // Without the index no such search is made.
    SampleEngine plain;
    plain.Engine().GetSearchParameters(parameters);
    ASSERT_EQ(parameters->SetLong(Utf8String("AddressInputMode"), 2), 0);
    ASSERT_EQ(plain.Search({{"Address", "10115 AB"}}, count), 0);
    for (const Row& row : Rows(plain, count)) {
        EXPECT_NE(row.level, dlExtendedPostcode);
    }
}

// The country is found by the code that the country code type names, and every result carries
// the country's codes; its Country field is that code.
TEST(EndToEndSearch, TheCountryIsFoundByItsCodes) {
    SampleEngine engine;
    CLocatingParameters* parameters = nullptr;
    engine.Engine().GetSearchParameters(parameters);
    const struct {
        int32_t codeType;
        const char* country;
        const char* field;
    } cases[] = {{3, "D", "D"}, {1, "DE", "DE"}, {2, "DEU", "DEU"}, {4, "49", "49"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.country);
        ASSERT_EQ(parameters->SetLong(Utf8String("Country.CodeType"), c.codeType), 0);
        int32_t count = 0;
        ASSERT_EQ(engine.Search({{"Country", c.country},
                                 {"City", "Berlin"},
                                 {"Street", "Hauptstraße"},
                                 {"HouseNr", "12"}},
                                count),
                  0);
        ASSERT_GE(count, 1);
        const Row row = engine.Result(0);
        EXPECT_EQ(row.street, "Hauptstraße");
        EXPECT_EQ(row.houseNumber, "12");
        CResultSet* results = nullptr;
        engine.Engine().GetResultSet(results);
        const CResultFieldSet* fields = nullptr;
        ASSERT_EQ(results->GetResult(0, fields), 0);
        const auto field = [&](const char* name) {
            Utf8String text;
            fields->GetString(Utf8String(name), text);
            return Text(text);
        };
        EXPECT_EQ(field("Country"), c.field);
        EXPECT_EQ(field("Country.Name"), "Germany");
        EXPECT_EQ(field("Country.ISO2"), "DE");
        EXPECT_EQ(field("Country.ISO3"), "DEU");
        EXPECT_EQ(field("Country.CountryCodePlate"), "D");
        EXPECT_EQ(field("Country.DialingCode"), "49");
    }
    ASSERT_EQ(parameters->SetLong(Utf8String("Country.CodeType"), 3), 0);
    int32_t count = 0;
    EXPECT_EQ(engine.Search({{"Country", "DK"}, {"City", "Berlin"}}, count), 0);
    EXPECT_EQ(count, 0) << "no country of the index has that code";
}

// A one-line address in the orders people type it (postcode and town first or last, with or
// without a comma) finds the house, placed as a house of its street (detail level 9).
TEST(EndToEndSearch, AOneLineAddressFindsTheHouseInEveryOrder) {
    const struct {
        const char* line;
        const char* city;
        const char* street;
        const char* number;
    } cases[] = {
        {"10115 Berlin, Hauptstraße 33", "Berlin", "Hauptstraße", "33"},
        {"Hauptstraße 33, 10115 Berlin", "Berlin", "Hauptstraße", "33"},
        {"Berlin Hauptstraße 33", "Berlin", "Hauptstraße", "33"},
        {"Unter den Linden 17 Berlin", "Berlin", "Unter den Linden", "17"},
        {"Potsdam, Lindenweg 7", "Potsdam", "Lindenweg", "7"},
    };
    SampleEngine engine;
    CLocatingParameters* parameters = nullptr;
    engine.Engine().GetSearchParameters(parameters);
    ASSERT_EQ(parameters->SetLong(Utf8String("AddressInputMode"), 2), 0);
    for (const auto& c : cases) {
        int32_t count = 0;
        ASSERT_EQ(engine.Search({{"Address", c.line}}, count), 0) << c.line;
        bool found = false;
        for (const Row& row : Rows(engine, count)) {
            found = found || (row.level == 9 && row.city == c.city && row.street == c.street &&
                              row.houseNumber == c.number);
        }
        EXPECT_TRUE(found) << c.line << ": " << count << " results";
    }
}

// Every result carries its state as the profile's region code type asks, the state of its own
// town on the sample map, which has two: both base profiles (one with code type 6, taken as 3,
// one with 3) give the state's code, whichever overlay a host loads on top; code type 1 gives
// the state's name (a state has no other name of that type), code type 0 the state of the
// town's region chain by its name. Towns and houses alike.
TEST(EndToEndSearch, EveryResultCarriesTheStateOfTheProfilesCodeType) {
    struct Case {
        std::initializer_list<int32_t> profiles;
        int32_t codeType; // set after the profiles; -1 keeps theirs
        const char* berlin;
        const char* potsdam;
    };
    const Case cases[] = {
        {{443}, -1, "BE", "BB"},
        {{464}, -1, "BE", "BB"},
        {{443, 125}, -1, "BE", "BB"},
        {{464, 451}, -1, "BE", "BB"},
        {{464, 452}, -1, "BE", "BB"},
        {{443, 453}, -1, "BE", "BB"},
        {{464}, 1, "Berlin", "Brandenburg"},
        {{464}, 0, "Berlin", "Brandenburg"},
    };
    struct Town {
        const char* city;
        const char* street;
        const char* postcode;
        const char* Case::*state;
    };
    const Town towns[] = {{"Berlin", "Hauptstraße 12", "10115", &Case::berlin},
                          {"Potsdam", "Lindenweg 7", "14467", &Case::potsdam}};
    for (const Case& c : cases) {
        for (const Town& town : towns) {
            SampleEngine engine(SampleRoot(), c.profiles);
            const std::string label = std::to_string(*c.profiles.begin()) + "+" +
                                      std::to_string(c.profiles.size()) + " code type " +
                                      std::to_string(c.codeType) + " " + town.city;
            if (c.codeType >= 0) {
                CLocatingParameters* parameters = nullptr;
                engine.Engine().GetSearchParameters(parameters);
                ASSERT_EQ(parameters->SetLong(Utf8String("Region.CodeType"), c.codeType), 0);
            }
            for (const bool house : {false, true}) {
                int32_t count = 0;
                if (house) {
                    ASSERT_EQ(engine.Search({{"City", town.city},
                                             {"PostalCode", town.postcode},
                                             {"Street", town.street}},
                                            count),
                              0);
                } else {
                    ASSERT_EQ(
                        engine.Search({{"City", town.city}, {"PostalCode", town.postcode}}, count),
                        0);
                }
                ASSERT_GE(count, 1) << label;
                const Row first = engine.Result(0);
                EXPECT_EQ(first.city, town.city) << label;
                EXPECT_EQ(first.level, house ? 9 : 5) << label;
                EXPECT_EQ(first.state, c.*town.state) << label << " " << first.street;
            }
        }
    }
}

namespace {

// The first result's "HouseNrDirectory" field; -1 when the result or the field is missing.
int32_t HouseNrDirectoryOfFirst(SampleEngine& engine) {
    CResultSet* results = nullptr;
    engine.Engine().GetResultSet(results);
    const CResultFieldSet* fields = nullptr;
    int32_t directory = -1;
    if (results != nullptr && results->GetResult(0, fields) == 0 && fields != nullptr) {
        fields->GetLong(Utf8String("HouseNrDirectory"), directory);
    }
    return directory;
}

} // namespace

// A street found as a street tells whether it has house numbers: Hauptstraße has (2), the
// street without any, Friedrichstraße, has not (1); its postcode is the street's own.
TEST(EndToEndSearch, AStreetResultTellsWhetherItsStreetHasHouseNumbers) {
    SampleEngine engine;
    const struct {
        const char* street;
        int32_t directory;
    } cases[] = {{"Hauptstraße", 2}, {"Friedrichstraße", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.street);
        int32_t count = 0;
        ASSERT_EQ(engine.Search({{"City", "Berlin"}, {"Street", c.street}}, count), 0);
        ASSERT_GE(count, 1);
        const Row row = engine.Result(0);
        EXPECT_EQ(row.street, c.street);
        EXPECT_EQ(row.level, dlStreet);
        EXPECT_EQ(row.city, "Berlin");
        EXPECT_EQ(row.postcode, "10115");
        EXPECT_EQ(HouseNrDirectoryOfFirst(engine), c.directory);
    }
}

namespace {

// One street of two lines that meet at its first node, numbered on one of them only.
struct SplitNumberedStreetFolder {
    TempTree tree;
    explicit SplitNumberedStreetFolder(bool numberedFirst) {
        CDataAccessManager_Impl manager{WideString::FromUtf8((tree / "none.ini").c_str())};
        const std::string numbered = " hn=1-9,2-10";
        const std::string sketch =
            std::string("map:\n  a-b\n  |\n  c\nways:\n") + "  ab \"Kurze Gasse\" class=local" +
            (numberedFirst ? numbered : "") + " town=Marnholt\n" +
            "  ac \"Kurze Gasse\" class=local" + (numberedFirst ? "" : numbered) +
            " town=Marnholt\ncountries:\n  49 \"Germany\" deu columns=0-40\n" +
            "towns:\n  \"Marnholt\" country=49 postcodes=11010 at=a\n";
        mapfixture::BuildMap(mapfixture::ParseSketch(sketch), tree.Root() + "/",
                             *manager.GetFileCache());
        addressindex::BuildAddressIndex(tree.Root(), "deu", manager, RelationFilesOf(manager));
    }
};

} // namespace

// A street numbered on one of its lines only has house numbers (2), whichever line it starts
// with.
TEST(EndToEndSearch, AStreetNumberedOnOneOfItsLinesHasHouseNumbers) {
    for (const bool numberedFirst : {true, false}) {
        SCOPED_TRACE(numberedFirst ? "first line numbered" : "second line numbered");
        SplitNumberedStreetFolder folder(numberedFirst);
        SampleEngine engine(folder.tree.Root());
        int32_t count = 0;
        ASSERT_EQ(engine.Search({{"City", "Marnholt"}, {"Street", "Kurze Gasse"}}, count), 0);
        ASSERT_GE(count, 1);
        const Row row = engine.Result(0);
        EXPECT_EQ(row.street, "Kurze Gasse");
        EXPECT_EQ(row.level, dlStreet);
        EXPECT_EQ(HouseNrDirectoryOfFirst(engine), 2);
    }
}

namespace {

// A town of twenty streets of one type ("... Ring"), each of two lines numbered 1-41 and 2-42,
// all in one tile of the map: more house-number records in the tile than the map readers step
// over from one mark to the next. With a second data set, a Danish town of one street lies
// beside it in a data set of its own, and one address index covers both: the search then opens
// a database per data set over that index, each finding the streets and numbers of the other
// data set too.
struct RingStreetsFolder {
    static constexpr const char* kNames[] = {
        "Oststeiner",  "Westfelder",   "Nordtaler",  "Sudheimer", "Lindauer",
        "Ahornhainer", "Birkener",     "Eichwalder", "Fichtauer", "Rosentaler",
        "Moosheimer",  "Kieselbacher", "Holunderer", "Brunnener", "Wiesener",
        "Talgrunder",  "Bergfelder",   "Seehainer",  "Lerchener", "Falkener"};
    TempTree tree;
    explicit RingStreetsFolder(bool secondDataSet = false) {
        CDataAccessManager_Impl manager{WideString::FromUtf8((tree / "none.ini").c_str())};
        const std::string nodes = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::string sketch = "map:\n";
        std::string ways = "ways:\n";
        for (size_t street = 0; street < std::size(kNames); ++street) {
            const std::string way = nodes.substr(3 * street, 3);
            sketch += std::string("  ") + way[0] + "-" + way[1] + "-" + way[2];
            if (street % 2 == 1) {
                sketch += "\n";
            }
            ways += "  " + way + " \"" + kNames[street] +
                    " Ring\" class=local hn=1-41,2-42 town=Marnholt\n";
        }
        std::string countries = "countries:\n  49 \"Germany\" deu columns=0-40\n";
        std::string towns = "towns:\n  \"Marnholt\" country=49 postcodes=11010 at=a\n";
        if (secondDataSet) {
            sketch += std::string(50, ' ') + "8-9\n";
            ways += "  89 \"Strandvej\" class=local hn=1-9,2-10 town=Skagby\n";
            countries += "  45 \"Denmark\" dnk columns=45-60\n";
            towns += "  \"Skagby\" country=45 postcodes=9990 at=8\n";
        }
        sketch += ways + countries + towns;
        mapfixture::BuildMap(mapfixture::ParseSketch(sketch), tree.Root() + "/",
                             *manager.GetFileCache());
        const std::vector<std::string> dataSets = secondDataSet
                                                      ? std::vector<std::string>{"deu", "dnk"}
                                                      : std::vector<std::string>{"deu"};
        addressindex::BuildAddressIndex(tree.Root(), dataSets, manager, RelationFilesOf(manager));
    }
};

} // namespace

// A letter left out of the street's own word: the search meets every street its type word
// brings, and its results are still the street typed and its house alone, typed in one line as
// field by field (and without the typo); the same search again gives the same results. Field by
// field, the other streets' house numbers are neither searched nor read.
TEST(EndToEndSearch, AStreetWithATypoIsFoundAmongTheStreetsOfItsType) {
    static RingStreetsFolder folder;
    SampleEngine engine(folder.tree.Root());
    CLocatingParameters* parameters = nullptr;
    engine.Engine().GetSearchParameters(parameters);
    const struct {
        int32_t mode;
        std::initializer_list<std::pair<const char*, const char*>> fields;
    } cases[] = {
        {2, {{"Address", "Oststeier Ring 21, Marnholt"}}},
        {0, {{"City", "Marnholt"}, {"Street", "Oststeier Ring"}, {"HouseNr", "21"}}},
        {2, {{"Address", "Rosentler Ring 8, Marnholt"}}},
        {0, {{"City", "Marnholt"}, {"Street", "Oststeiner Ring"}, {"HouseNr", "21"}}},
    };
    const char* const expected[] = {"Oststeiner Ring", "Oststeiner Ring", "Rosentaler Ring",
                                    "Oststeiner Ring"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(expected[i]);
        ASSERT_EQ(parameters->SetLong(Utf8String("AddressInputMode"), cases[i].mode), 0);
        int32_t count = 0;
        ASSERT_EQ(engine.Search(cases[i].fields, count), 0);
        if (i == 1) {
            // Field by field the street results come first and fix the cut-off; the
            // candidates of the other streets, which the type word alone brought, could rate
            // no higher than above it, and go before their numbers are searched or read.
            EXPECT_LT(GetLocatingStatistics().Get(lcTaskGetDataExecuted), 20)
                << "fewer data reads than streets of the type";
            EXPECT_LT(GetLocatingStatistics().Get(lcTaskExecutedLevelSearch), 20)
                << "fewer index searches than streets of the type: their house numbers are "
                   "not searched either";
        }
        const std::vector<Row> first = Rows(engine, count);
        ASSERT_FALSE(first.empty());
        bool house = false;
        for (const Row& row : first) {
            EXPECT_EQ(row.street, expected[i]);
            EXPECT_EQ(row.city, "Marnholt");
            house = house || (row.level == 9 && row.houseNumber == (i == 2 ? "8" : "21"));
        }
        EXPECT_TRUE(house);
        ASSERT_EQ(engine.Search(cases[i].fields, count), 0);
        const std::vector<Row> again = Rows(engine, count);
        ASSERT_EQ(again.size(), first.size());
        for (size_t r = 0; r < first.size(); ++r) {
            EXPECT_EQ(again[r].street, first[r].street) << r;
            EXPECT_EQ(again[r].houseNumber, first[r].houseNumber) << r;
            EXPECT_EQ(again[r].postcode, first[r].postcode) << r;
            EXPECT_EQ(again[r].score, first[r].score) << r;
            EXPECT_EQ(std::make_pair(again[r].x, again[r].y),
                      std::make_pair(first[r].x, first[r].y))
                << r;
        }
    }
}

// Beside a second data set under the same index, the database of that data set finds the ring
// streets and their house numbers in the index but not in its own map data: it makes no data
// read of them (each would fail and rate nothing), and the search answers as on the ring
// streets alone, row by row (but for the coordinates: the second data set moves the map's grid),
// with typos and without, in one line and field by field.
TEST(EndToEndSearch, HouseNumbersOfAnotherDataSetAreNotReadThroughADatabaseWithoutThem) {
    static RingStreetsFolder alone;
    static RingStreetsFolder beside(true);
    SampleEngine one(alone.tree.Root());
    SampleEngine two(beside.tree.Root());
    const struct {
        int32_t mode;
        std::initializer_list<std::pair<const char*, const char*>> fields;
    } cases[] = {
        {2, {{"Address", "Oststeier Ring 21, Marnholt"}}},
        {2, {{"Address", "Rosentaler Ring 8, Marnholt"}}},
        {2, {{"Address", "Westfelder Ring 99, Marnholt"}}},
        {0, {{"City", "Marnholt"}, {"Street", "Oststeiner Ring"}, {"HouseNr", "21"}}},
        {0, {{"City", "Marnholt"}, {"Street", "Nordtaler Ring"}, {"HouseNr", "99"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields.begin()->second);
        std::vector<Row> rows[2];
        int64_t reads[2] = {};
        for (int e = 0; e < 2; ++e) {
            SampleEngine& engine = e == 0 ? one : two;
            CLocatingParameters* parameters = nullptr;
            engine.Engine().GetSearchParameters(parameters);
            ASSERT_EQ(parameters->SetLong(Utf8String("AddressInputMode"), c.mode), 0);
            int32_t count = 0;
            ASSERT_EQ(engine.Search(c.fields, count), 0);
            reads[e] = GetLocatingStatistics().Get(lcTaskGetDataExecuted);
            rows[e] = Rows(engine, count);
        }
        ASSERT_FALSE(rows[0].empty());
        ASSERT_EQ(rows[1].size(), rows[0].size());
        for (size_t r = 0; r < rows[0].size(); ++r) {
            const Row& a = rows[0][r];
            const Row& b = rows[1][r];
            EXPECT_EQ(b.street, a.street) << r;
            EXPECT_EQ(b.houseNumber, a.houseNumber) << r;
            EXPECT_EQ(b.city, a.city) << r;
            EXPECT_EQ(b.postcode, a.postcode) << r;
            EXPECT_EQ(b.state, a.state) << r;
            EXPECT_EQ(b.level, a.level) << r;
            EXPECT_EQ(b.score, a.score) << r;
        }
        // The Danish database makes no read of the ring streets or their numbers it finds in
        // the index (each would fail): one read more at most, of a record of its own data set.
        EXPECT_LE(reads[1], reads[0] + 1) << reads[0] << " data reads on the ring streets alone";
    }
}

// Two data sets of one folder under one address index that overlap at a border: the Grenzweg
// of Marnholt begins on a tile of the first data set (numbers 1 to 20) and goes on over the
// next in the second (51 to 60), whose Marnholt stands at the same place, so that the index
// holds one street with the numbers of both. The second data set's database lacks the
// street's own line (its first) and the numbers on that tile, but finds the numbers it has,
// typed in one line (with a typo and without) and field by field; the first data set's
// database finds its own.
TEST(EndToEndSearch, AStreetOfAnotherDataSetFindsTheNumbersOnTheTilesOfItsOwn) {
    static const struct Folder {
        TempTree tree;
        Folder() {
            CDataAccessManager_Impl manager{WideString::FromUtf8((tree / "none.ini").c_str())};
            // Tiles are about 16 columns wide: the town on the first, the first data set's
            // line on the second, the second data set's on the third; each data set draws its
            // own nodes only.
            const auto drawing = [](std::initializer_list<std::pair<char, size_t>> nodes) {
                std::string row(50, ' ');
                for (const auto& [node, column] : nodes) {
                    row[column] = node;
                }
                return "map:\n" + row + "\n";
            };
            const struct {
                std::string map;
                const char* way;
                const char* country;
                const char* towns;
            } dataSets[] = {
                {drawing({{'a', 2}, {'b', 18}, {'e', 28}}),
                 "be \"Grenzweg\" class=local hn=1-19,2-20", "49 \"Germany\" deu",
                 "  \"Marnholt\" country=49 postcodes=11010 at=a\n"},
                {drawing({{'a', 2}, {'d', 34}, {'c', 46}}),
                 "dc \"Grenzweg\" class=local hn=51-59,52-60", "45 \"Denmark\" dnk",
                 "  \"Skagby\" country=45 postcodes=9990 at=c\n"
                 "  \"Marnholt\" country=45 postcodes=11010 at=a\n"},
            };
            for (const auto& set : dataSets) {
                mapfixture::BuildMap(mapfixture::ParseSketch(set.map + "ways:\n  " + set.way +
                                                             " town=Marnholt\ncountries:\n  " +
                                                             set.country +
                                                             " columns=0-60\ntowns:\n" + set.towns),
                                     tree.Root() + "/", *manager.GetFileCache());
            }
            addressindex::BuildAddressIndex(tree.Root(), std::vector<std::string>{"deu", "dnk"},
                                            manager, RelationFilesOf(manager));
        }
    } folder;
    const TempTree& tree = folder.tree;
    SampleEngine engine(tree.Root());
    CLocatingParameters* parameters = nullptr;
    engine.Engine().GetSearchParameters(parameters);
    const struct {
        int32_t mode;
        std::initializer_list<std::pair<const char*, const char*>> fields;
        const char* number;
    } cases[] = {
        {2, {{"Address", "Grenzweg 55, Marnholt"}}, "55"},
        {2, {{"Address", "Grenweg 58, Marnholt"}}, "58"},
        {0, {{"City", "Marnholt"}, {"Street", "Grenzweg"}, {"HouseNr", "53"}}, "53"},
        {2, {{"Address", "Grenzweg 3, Marnholt"}}, "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields.begin()->second);
        ASSERT_EQ(parameters->SetLong(Utf8String("AddressInputMode"), c.mode), 0);
        int32_t count = 0;
        ASSERT_EQ(engine.Search(c.fields, count), 0);
        bool house = false;
        for (const Row& row : Rows(engine, count)) {
            house = house ||
                    (row.level == 9 && row.street == "Grenzweg" && row.houseNumber == c.number);
        }
        EXPECT_TRUE(house);
    }
}

namespace {

// The sample map with a city alias file beside it: "Spree Athen" is another name of Berlin.
struct AliasFolder {
    TempTree tree;
    AliasFolder() {
        CDataAccessManager_Impl manager{WideString::FromUtf8((tree / "none.ini").c_str())};
        mapfixture::BuildSampleMap(tree.Root() + "/", *manager.GetFileCache());
        addressindex::BuildAddressIndex(tree.Root(), "deu", manager, RelationFilesOf(manager));
        std::ofstream(tree / "CityAlias.txt") << "## CITY ALIAS FILE V1.0\n"
                                              << "Spree Athen~Berlin # the old nickname\n";
    }
};

} // namespace

// A town typed by its alias, or by one word of it, finds the town the alias names; the town is
// rated against the alias, so the whole alias scores as the town's own name does.
TEST(EndToEndSearch, ATownTypedByItsAliasFindsTheTownItNames) {
    AliasFolder folder;
    SampleEngine engine(folder.tree.Root());
    // The best score of a result that is the town Berlin itself; -1 when there is none.
    const auto berlin = [&engine](const char* city) {
        int32_t count = 0;
        EXPECT_EQ(engine.Search({{"City", city}}, count), 0);
        int32_t best = -1;
        for (const Row& row : Rows(engine, count)) {
            best = row.city == "Berlin" && row.street.empty() ? std::max(best, row.score) : best;
        }
        return best;
    };
    const int32_t ownName = berlin("Berlin");
    ASSERT_GT(ownName, 0);
    for (const char* alias : {"Spree Athen", "spree athen"}) {
        EXPECT_EQ(berlin(alias), ownName) << alias;
    }
    // One word of the alias is rated against the whole alias; a text that is no alias word
    // (only its start) finds nothing.
    const int32_t oneWord = berlin("Athen");
    EXPECT_GT(oneWord, 0);
    EXPECT_LT(oneWord, ownName);
    EXPECT_EQ(berlin("Athens"), -1);
}

// The alias rules are those of the folder opened last: a folder without an alias file gives its
// data sets none, not the rules of a folder opened before it.
TEST(EndToEndSearch, AFolderWithoutAnAliasFileTakesNoAliasesOfAnother) {
    AliasFolder folder;
    SampleEngine engine(folder.tree.Root());
    CAddressDatabaseList* list = nullptr;
    engine.Engine().GetDatabaseList(list);
    ASSERT_EQ(list->AliasRules().Rules().size(), 1u);
    uint32_t group = 0;
    ASSERT_EQ(list->OpenDatabases(WideString::FromUtf8(SampleRoot().c_str()), 0, group), 0);
    EXPECT_TRUE(list->AliasRules().Rules().empty());
}

// What a person reading the report of a search on the sample map sees: the data set with its
// version and folder, the result parameters and every result's fields.
TEST(EndToEndSearch, TheSearchReportShowsTheDataSetAndEveryResult) {
    SampleEngine engine;
    int32_t count = 0;
    ASSERT_EQ(engine.Search({{"City", "Berlin"}, {"Street", "Hauptstraße"}}, count), 0);
    ASSERT_GE(count, 1);
    Utf8String text;
    ASSERT_EQ(engine.Engine().WriteSearchReport(text), 0);
    const std::string report = Text(text);
    const std::string line(50, '-');
    const size_t units = report.find("List of Integration Units\n" + line + "\n");
    ASSERT_NE(units, std::string::npos);
    const size_t unitsEnd = report.find("\n\nInput address\n", units);
    ASSERT_NE(unitsEnd, std::string::npos);
    const std::string unitLines =
        report.substr(units + 27 + line.size(), unitsEnd + 1 - (units + 27 + line.size()));
    // One line per data set: its name, its data version and its folder.
    CAddressDatabaseList* list = nullptr;
    engine.Engine().GetDatabaseList(list);
    int16_t databases = 0;
    list->GetDatabaseCount(databases);
    ASSERT_GE(databases, 1);
    const std::string folder = SampleRoot() + "/";
    EXPECT_EQ(std::count(unitLines.begin(), unitLines.end(), '\n'), databases) << unitLines;
    EXPECT_EQ(unitLines.rfind("deu 1.1.0 " + folder + "\n", 0), 0u) << unitLines;
    EXPECT_NE(
        report.find("Length                                  : " + std::to_string(count) + "\n"),
        std::string::npos);
    EXPECT_NE(
        report.find("\nResult " + std::to_string(count - 1) + " --------------------------\n"),
        std::string::npos);
    EXPECT_EQ(report.find("\nResult " + std::to_string(count) + " "), std::string::npos);
}

namespace {

// A district within a town of a map with two states.
struct DistrictStateFolder {
    TempTree tree;
    DistrictStateFolder() {
        CDataAccessManager_Impl manager{WideString::FromUtf8((tree / "none.ini").c_str())};
        const char* const sketch = R"(map:
  a------------b
  c           d
ways:
  ab "Seestraße" class=local hn=1-9,2-10 town=Wedding
  ac "Uferweg" class=local hn=1-9,2-10 town=Berlin
  bd "Lindenweg" class=local hn=1-9,2-10 town=Potsdam
countries:
  49 "Germany" deu columns=0-20
towns:
  "Berlin" country=49 state="Berlin" postcodes=10115 at=c
  "Potsdam" country=49 state="Brandenburg" postcodes=14467 at=d
  "Wedding" country=49 within=Berlin postcodes=13347 at=b
)";
        mapfixture::BuildMap(mapfixture::ParseSketch(sketch), tree.Root() + "/",
                             *manager.GetFileCache());
        addressindex::BuildAddressIndex(tree.Root(), "deu", manager, RelationFilesOf(manager));
    }
};

} // namespace

// A district carries the state of the town it lies in, whether it was found as a town, as a
// district or through its postcode, by the state's code and by the region chain's name.
TEST(EndToEndSearch, ADistrictCarriesTheStateOfItsTown) {
    const DistrictStateFolder folder;
    struct Case {
        int32_t codeType; // -1 keeps the profile's
        const char* state;
    };
    for (const Case c : {Case{-1, "BE"}, Case{0, "Berlin"}}) {
        SampleEngine engine(folder.tree.Root());
        if (c.codeType >= 0) {
            CLocatingParameters* parameters = nullptr;
            engine.Engine().GetSearchParameters(parameters);
            ASSERT_EQ(parameters->SetLong(Utf8String("Region.CodeType"), c.codeType), 0);
        }
        const std::initializer_list<std::pair<const char*, const char*>> inputs[] = {
            {{"City", "Wedding"}},
            {{"City", "Berlin"}, {"City2", "Wedding"}},
            {{"PostalCode", "13347"}},
        };
        for (const auto& input : inputs) {
            int32_t count = 0;
            ASSERT_EQ(engine.Search(input, count), 0);
            bool found = false;
            for (const Row& row : Rows(engine, count)) {
                if (row.city2 == "Wedding") {
                    found = true;
                    EXPECT_EQ(row.city, "Berlin");
                }
                EXPECT_EQ(row.state, c.state)
                    << input.begin()->second << " " << row.city2 << " level " << row.level;
            }
            EXPECT_TRUE(found) << input.begin()->second << " code type " << c.codeType;
        }
    }
}

// A district without postcodes is shown under its town: found as a town or as a district of
// its town, the district fills the City2 field, its town the City field, and the result is one
// of district level.
TEST(EndToEndSearch, ADistrictWithoutPostcodesIsADistrictOfItsTown) {
    TempTree tree;
    {
        CDataAccessManager_Impl manager{WideString::FromUtf8((tree / "none.ini").c_str())};
        const char* const sketch = R"(map:
  a------------b
  c
ways:
  ab "Seestraße" class=local hn=1-9,2-10 town=Moabit
  ac "Uferweg" class=local hn=1-9,2-10 town=Berlin
countries:
  49 "Germany" deu columns=0-20
towns:
  "Berlin" country=49 state="Berlin" postcodes=10115 at=c
  "Moabit" country=49 within=Berlin at=b
)";
        mapfixture::BuildMap(mapfixture::ParseSketch(sketch), tree.Root() + "/",
                             *manager.GetFileCache());
        addressindex::BuildAddressIndex(tree.Root(), "deu", manager, RelationFilesOf(manager));
    }
    SampleEngine engine(tree.Root());
    const std::initializer_list<std::pair<const char*, const char*>> inputs[] = {
        {{"City", "Moabit"}},
        {{"City", "Berlin"}, {"City2", "Moabit"}},
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(std::string(input.begin()->second) + " " + std::to_string(input.size()));
        int32_t count = 0;
        ASSERT_EQ(engine.Search(input, count), 0);
        bool found = false;
        for (const Row& row : Rows(engine, count)) {
            if (row.city2 != "Moabit") {
                continue;
            }
            found = true;
            EXPECT_EQ(row.city, "Berlin");
            EXPECT_EQ(row.level, dlCity2);
        }
        EXPECT_TRUE(found);
    }
}

// A copy of the map whose town names and town multi-word index were left out: the database
// opens, and every key the town postcode index looks up cannot be read. The postcode typed
// with the town is counted before it is searched; a count that cannot be read leaves that
// search to find what it can, and the search ends with its own answer (nothing placed here)
// rather than as a whole with "An exception was thrown".
TEST(EndToEndSearch, APostcodeThatCannotBeCountedLeavesTheSearchItsOwnAnswer) {
    TempTree tree;
    {
        CDataAccessManager_Impl manager{WideString::FromUtf8((tree / "none.ini").c_str())};
        mapfixture::BuildSampleMap(tree.Root() + "/", *manager.GetFileCache());
        addressindex::BuildAddressIndex(tree.Root(), "deu", manager, RelationFilesOf(manager));
    }
    ASSERT_TRUE(std::filesystem::remove(tree / "Town.N.nam"));
    for (const char* index : {"Region.Town.MN", "Region.Town.MP"}) {
        for (const char* kind : {".con", ".idx", ".lst", ".mwe"}) {
            ASSERT_TRUE(std::filesystem::remove(tree / (std::string(index) + kind)));
        }
    }
    SampleEngine engine(tree.Root());
    CLocatingParameters* parameters = nullptr;
    engine.Engine().GetSearchParameters(parameters);
    ASSERT_EQ(parameters->SetLong(Utf8String("AddressInputMode"), 2), 0);
    for (const char* address : {"10115 Berlin", "Hauptstraße 12, 10115 Berlin"}) {
        SCOPED_TRACE(address);
        int32_t count = -1;
        EXPECT_EQ(engine.Search({{"Address", address}}, count), 0);
        EXPECT_EQ(count, 0);
    }
}
