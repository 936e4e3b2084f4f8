/*
 * Tests the opening of address databases, the list that holds them, the process-wide file manager
 * and the index builder, against maps written to temporary folders. Unopened gives a database
 * without files, IndexedMap a sample map with empty index files, and BuiltIndex the same map with
 * a filled index. Tests usually damage or replace files first, then open and compare codes, counts
 * and log text. A LogCapture has to exist before the call whose lines it checks, and log checks
 * run only while it is active. Tests that bind the process-wide manager shut it down before and
 * after, so no binding passes to the next test.
 */
#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/AddressDatabaseList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>

#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/GeoAccessSource.h"
#include "kernel/geoaccess/cursors/GeoRecordCursors.h"
#include "kernel/geoaccess/cursors/LineRecordCursor.h"
#include "kernel/locating/index/LocFileAccess.h"
#include "kernel/locating/index/LocatingFiles.h"
#include "kernel/locating/search/ExtendedPostcodeSearchTask.h"
#include "kernel/locating/search/ResultList.h"
#include "kernel/locating/search/SearchInput.h"
#include "kernel/locating/search/SearchSettings.h"
#include "kernel/locating/search/TaskFactory.h"
#include "testing/IndexedMapSupport.h"
#include "testing/LocatingTestSupport.h"
#include "testing/TempTree.h"
#include "testing/builders/AddressIndexBuilder.h"
#include "testing/builders/SampleMap.h"
#include "testing/writers/AddressIndexWriter.h"
#include "testing/writers/PostcodeIndexWriter.h"

namespace {

// The members depend on their order: the manager's path comes from the tree and the database takes
// the manager, and destruction runs the other way round.
struct Unopened {
    TempTree tree;
    CDataAccessManager_Impl manager{WideString::FromUtf8((tree / "none.ini").c_str())};
    CAddressDatabase database{&manager};
};

} // namespace

// The database has neither a path nor an Open call, so the relations and their indices must exist
// from construction.
TEST(CAddressDatabase, HoldsTheThirtyTwoRelationIndicesBoundToTheirLevels) {
    Unopened map;
    const auto& relations = map.database.Relations();
    ASSERT_EQ(relations.size(), 32u);
    std::set<std::string> names;
    for (const auto& relation : relations) {
        // The insert fails for a name already seen, so this line also proves that the 32 names
        // differ.
        EXPECT_TRUE(names.insert(relation.name).second) << relation.name;
        const bool regionTypes = relation.name == "RegionType.Region.SN";
        // "RegionType.Region.SN" is the one relation listed without an index; every other one must
        // have an index, which the lookup by name returns too.
        EXPECT_EQ(relation.index == nullptr, regionTypes) << relation.name;
        if (relation.index != nullptr) {
            EXPECT_EQ(relation.index->Name(), relation.name);
            EXPECT_EQ(map.database.FindIndex(relation.name), relation.index);
        }
    }
    // Parent and child level codes (Region 2, City 4, City2 8, Street 32, HNr 64, Town 128)
    // of the relations whose levels are easy to get wrong.
    const std::map<std::string, std::pair<int32_t, int32_t>> levels = {
        {"RegionType.Region.SN", {2, 2}},     {"Region.Postcode.SN", {2, 8}},
        {"City.Postcode.SN", {4, 8}},         {"Town.Region.SN", {128, 2}},
        {"Region.RegionPostcode.MN", {2, 2}}, {"Town.Town.SN", {128, 128}},
        {"Street.HNr.SN", {32, 64}},          {"Region.TownPostcode.SN", {2, 128}},
        {"City.Street.MP", {4, 32}},          {"Region.Street.SP", {2, 32}},
    };
    for (const auto& relation : relations) {
        const auto it = levels.find(relation.name);
        if (it != levels.end()) {
            SCOPED_TRACE(relation.name);
            EXPECT_EQ(relation.parentLevel, it->second.first);
            EXPECT_EQ(relation.childLevel, it->second.second);
        }
    }
    // The binding order: the standard indices, then SP, MN and MP in the same level order.
    EXPECT_EQ(relations[12].name, "Region.TownPostcode.SN");
    EXPECT_EQ(relations[14].name, "Region.City.SP");
    EXPECT_EQ(relations[19].name, "Region.Street.SP");
    EXPECT_EQ(relations[20].name, "Region.City.MN");
    EXPECT_EQ(relations[31].name, "Region.Street.MP");
    // Starts at 14 because the standard relations before it are not of these kinds; 14 + 3 * 6
    // gives the 32 relations in all.
    for (size_t i = 14; i < 32; ++i) {
        const auto kind = i < 20   ? CAddressDatabase::rkPhonetic
                          : i < 26 ? CAddressDatabase::rkMultiWord
                                   : CAddressDatabase::rkMultiWordPhonetic;
        EXPECT_EQ(relations[i].kind, kind) << relations[i].name;
    }
}

TEST(CAddressDatabase, ItsIndicesSearchTheLevelOfTheirChild) {
    Unopened map;
    // Each entry index copies its child level's code into its hits, which the connection
    // reports.
    struct Case {
        const char* name;
        int32_t level;
    } cases[] = {{"Region.Postcode.SN", 8},
                 {"Town.Region.SN", 2},
                 {"Region.Town.MP", 128},
                 {"Street.HNr.SN", 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IndexDatabase* index = map.database.FindIndex(c.name);
        ASSERT_NE(index, nullptr);
        EXPECT_EQ(index->GetEntryIndex().Connection()->LevelId(), c.level);
    }
    // An unknown name gives null, so a caller can ask for an index without knowing that it exists.
    EXPECT_EQ(map.database.FindIndex("Region.Town.XX"), nullptr);
}

namespace {

// The German data set of the sample map beside index files of every level and relation
// index, all empty, and "Statistics.nam" with the given data version.
struct IndexedMap {
    // The tree has to come first: the manager and dir are initialised from it, and it is destroyed
    // after the manager that may still use its files.
    TempTree tree;
    CDataAccessManager_Impl manager{WideString::FromUtf8((tree / "none.ini").c_str())};
    // Ends in a slash, so tests can append a file name directly and compare it with paths the
    // database reports.
    std::string dir = tree.Root() + "/";

    // dataMinor becomes the minor data version in "Statistics.nam", which lets a test tell a
    // version that was read from a default.
    explicit IndexedMap(uint32_t dataMinor = 1) {
        mapfixture::BuildSampleMap(dir, *manager.GetFileCache());
        addressindex::WriteEmptyAddressIndex(tree.Root(), RelationFilesOf(manager), dataMinor);
    }
    // Removes the files whose name begins with the prefix. "Town." takes "Town.Town.SN" files but
    // leaves "Region.Town.SN" ones, where the text stands further in.
    void Remove(const std::string& prefix) {
        for (const auto& entry : std::filesystem::directory_iterator(tree.Root())) {
            if (entry.path().filename().string().rfind(prefix, 0) == 0) {
                std::filesystem::remove(entry.path());
            }
        }
    }
    // Packs the index files into the folder's ".blk" container and removes them.
    std::string Pack() { return addressindex::PackAddressIndex(tree.Root()); }
    // Passes the folder without a trailing slash and the data set name without an extension. The
    // database stays open for the caller to look at.
    int32_t Open(CAddressDatabase& database, int32_t options = 0) {
        database.SetPath(WideString::FromUtf8(tree.Root().c_str()), WideString::FromUtf8("deu"));
        return database.Open(options);
    }
};

} // namespace

TEST(CAddressDatabase, OpensAnIndexedMapWithItsLogSequence) {
    IndexedMap map;
    LogCapture log;
    CAddressDatabase database{&map.manager};
    ASSERT_EQ(map.Open(database), 0);
    EXPECT_TRUE(database.HasStreetDirectory());
    EXPECT_TRUE(database.HasGcx());
    // Without rule table files the tables are the built-in fallbacks.
    EXPECT_TRUE(database.Phonemes().IsLoaded());
    EXPECT_EQ(database.SpecialCharacters().RowCount(), 1);
    const auto& flags = database.SearchDataFlags();
    // The flags agree with the log lines below, in the same order of search kinds: the first four
    // with mandatory, mandatory, optional, optional, the last four with found.
    EXPECT_EQ(std::vector<uint8_t>(flags.begin(), flags.end()),
              (std::vector<uint8_t>{1, 1, 0, 0, 1, 1, 1, 1}));
    if (log.Active()) {
        const std::string text = log.Text();
        const char* sequence[] = {
            "Opening connection to GeoDb ",
            "  GenerationGUID = {",
            "Format version: 1.1.0",
            "Data version: 1.1.0",
            "Data for standard search:            mandatory",
            "Data for phonetic search:            mandatory",
            "Data for multi-word standard search: optional",
            "Data for multi-word phonetic search: optional",
            "Data for standard search:            found",
            "Data for phonetic search:            found",
            "Data for multi-word standard search: found",
            "Data for multi-word phonetic search: found",
            "Found additional street directory indices.",
            "Extended postcode index (*.kxi):     not found (optional)",
        };
        size_t at = 0;
        for (const char* line : sequence) {
            // Each search starts at the place of the line before, so the lines must appear in this
            // order, though others may stand between them.
            at = text.find(line, at);
            ASSERT_NE(at, std::string::npos) << line << "\n" << text;
        }
    }
}

// Takes away one group of files per case. A missing optional multi-word index is merely reported,
// a missing mandatory phonetic index fails the open, and without the "Town." files the database
// opens but has no street directory. A missing "deu.gcx" changes HasGcx alone.
TEST(CAddressDatabase, OpenChecksTheKindsOfSearchDataByWhatIsMissing) {
    struct Case {
        const char* removed;
        bool opens;
        bool streetDirectory;
        const char* line;
    } cases[] = {
        {"Region.City.MN", true, true, "Data for multi-word standard search: MISSING"},
        {"City.Street.SP", false, true, "Couldn't open database. Path: "},
        {"Town.", true, false, "Data for standard search:            found"},
        {"deu.gcx", true, true, "Data for standard search:            found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed);
        IndexedMap map;
        map.Remove(c.removed);
        LogCapture log;
        CAddressDatabase database{&map.manager};
        const int32_t result = map.Open(database);
        EXPECT_EQ(result == 0, c.opens) << result;
        if (!c.opens) {
            EXPECT_EQ(result, locerr::Unspecified);
        }
        // Also checked for the failed open: without "City.Street.SP" the open returns an error,
        // yet the street directory is still reported as found.
        EXPECT_EQ(database.HasStreetDirectory(), c.streetDirectory);
        EXPECT_EQ(database.HasGcx(), std::string(c.removed) != "deu.gcx");
        if (log.Active()) {
            EXPECT_TRUE(log.Contains(c.line)) << log.Text();
            // Holds for the failing case too, so a missing index file is not reported as an error
            // of the map data source.
            EXPECT_FALSE(log.Contains("Error: Couldn't set GeoAccess Source"));
            EXPECT_TRUE(log.Contains("Extended postcode index (*.kxi):     not found (optional)"));
        }
    }
}

namespace {

// A database whose map data preload fails, counting the attempts.
class FailingPreloadDatabase : public CAddressDatabase {
public:
    using CAddressDatabase::CAddressDatabase;
    int preloads = 0;

protected:
    // Replaces the real preload, so the failure does not depend on any file. The counter shows
    // whether Open asked for a preload at all.
    int32_t PreloadSource() override {
        ++preloads;
        return geoerr::NotOpen;
    }
};

} // namespace

// Without the option no preload is tried and the metadata is dumped; with it the one attempt
// fails, and so does the open.
TEST(CAddressDatabase, AFailedPreloadSkipsTheMetadataDump) {
    struct Case {
        int32_t options;
        int preloads;
        bool dumped;
    } cases[] = {{0, 0, true}, {CAddressDatabase::kPreloadOption, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        IndexedMap map;
        LogCapture log;
        FailingPreloadDatabase database{&map.manager};
        const int32_t result = map.Open(database, c.options);
        EXPECT_EQ(database.preloads, c.preloads);
        EXPECT_EQ(result == 0, c.preloads == 0) << "a failed preload fails the open";
        if (log.Active()) {
            EXPECT_EQ(log.Contains("  GenerationGUID = {"), c.dumped) << log.Text();
            EXPECT_EQ(log.Contains("Error: Failed to preload data."), !c.dumped);
            // The format version is logged in both cases, so it does not depend on the preload.
            EXPECT_TRUE(log.Contains("Format version: 1.1.0"));
        }
    }
}

// Never calls Open: the directory and the data version are available once the path is set.
TEST(CAddressDatabase, PathsAndVersions) {
    // Minor version 2 differs from the fixture's default of 1, so the value read below must come
    // from the file.
    IndexedMap map(2);
    CAddressDatabase database{&map.manager};
    database.SetPath(WideString::FromUtf8("C:\\maps\\"), WideString::FromUtf8("deu"));
    // A path that already ends in a separator is kept as it is; the next one has none and gets a
    // slash.
    EXPECT_EQ(Utf8String(database.GetDirectory()), Utf8String("C:\\maps\\"));
    database.SetPath(WideString::FromUtf8(map.tree.Root().c_str()), WideString::FromUtf8("deu"));
    EXPECT_EQ(Utf8String(database.GetDirectory()), Utf8String((map.dir).c_str()));
    int32_t major = 0;
    int32_t minor = 0;
    int32_t revision = 0;
    database.GetDataVersion(major, minor, revision);
    EXPECT_EQ(minor, 2);
    // Close has to drop the version read before. If it stayed, the next call would still report
    // it, although "Statistics.nam" has been deleted.
    database.Close();
    std::filesystem::remove(map.dir + "Statistics.nam");
    database.GetDataVersion(major, minor, revision);
    EXPECT_EQ(major, 0) << "read again after Close";
}

namespace {

// A database whose city-parts flag a test can set, as an opened map would.
class CityPartsDatabase : public CAddressDatabase {
public:
    using CAddressDatabase::CAddressDatabase;
    // Has to be called after Open in order to decide the flag, since Open works out the flags from
    // the map.
    void SetCityParts(bool on) { m_openFlags[0] = on ? 1 : 0; }
};

// The map object handle of every town record of the data set (a town and each of its
// postcodes), by its name in language 0 and its postcode: "Berlin|10115".
std::map<std::string, uint64_t> TownHandles(CAddressDatabase& database) {
    std::map<std::string, uint64_t> handles;
    CityRecordCursor cursor(nullptr);
    for (int32_t code = database.Town().Reader().First(cursor); code == 0;
         code = database.Town().Reader().Next(cursor)) {
        Utf8String name;
        int32_t found = 0;
        GeoObjectId id;
        Utf8String postcode;
        cursor.GetPostcode(postcode);
        if (cursor.GetName(0, name, found) == 0 && cursor.GetID(id) == 0) {
            // The low half is made unsigned before widening. A negative value would otherwise fill
            // the upper 32 bits with ones and spoil the high half.
            handles[std::string(name.CStr()) + "|" + postcode.CStr()] =
                static_cast<uint32_t>(id.low) | static_cast<uint64_t>(id.high) << 32;
        }
    }
    return handles;
}

} // namespace

TEST(CAddressDatabase, GetTownNamesPrefixesTheParentOnlyWithCityParts) {
    IndexedMap map;
    std::map<std::string, uint64_t> handles;
    {
        CAddressDatabase scan{&map.manager};
        ASSERT_EQ(map.Open(scan), 0);
        handles = TownHandles(scan);
    }
    ASSERT_EQ(handles.count("Berlin|10115"), 1u);
    // The new Town level holds a single entry that names the map object of "Berlin|10115", so it
    // is record 1 in the GetTownNames calls below.
    addressindex::LevelLayout town;
    town.level = "Town";
    town.phonetic = true;
    addressindex::LevelEntry berlin;
    berlin.handle = handles.at("Berlin|10115");
    berlin.names = {{49, "berlin", "berlin"}};
    town.entries = {berlin};
    addressindex::WriteLevel(map.tree.Root(), town);

    CityPartsDatabase database{&map.manager};
    ASSERT_EQ(map.Open(database), 0);
    // Filled in advance, so the checks notice a call that leaves its results untouched.
    Utf8String name("stale");
    Utf8String second("stale");
    database.SetCityParts(false);
    ASSERT_EQ(database.GetTownNames(1, name, second), 0);
    // The index entry stores "berlin", so the capital letter shows that the name is taken from the
    // map record and not from the index.
    EXPECT_EQ(name, Utf8String("Berlin")) << "no city parts: the town's own name";
    // The second text is the postcode of the map object the record names.
    CityRecordCursor cursor(&database.Source());
    // The 64-bit handle is split again: the low 32 bits and the high 32 bits are the two parts of
    // the id that TownHandles put together.
    ASSERT_EQ(cursor.MoveToRecord(static_cast<uint32_t>(berlin.handle),
                                  static_cast<int32_t>(berlin.handle >> 32)),
              0);
    Utf8String postcode;
    cursor.GetPostcode(postcode);
    EXPECT_EQ(second, postcode);

    // With city parts a town whose record has a parent carries the parent's name in front.
    database.SetCityParts(true);
    ASSERT_EQ(database.GetTownNames(1, name, second), 0);
    GeoObjectId parentId;
    Utf8String parentName;
    int32_t found = 0;
    CityRecordCursor parent(&database.Source());
    // The expected text is worked out from the map itself: with a readable parent it is the
    // parent's name, a blank and "Berlin"; otherwise the name stays as it was without city parts.
    if (cursor.HasParent() && cursor.GetParentRecord(parentId) == 0 &&
        parent.MoveToRecord(static_cast<uint32_t>(parentId.low), parentId.high) == 0 &&
        parent.GetName(0, parentName, found) == 0) {
        EXPECT_EQ(name, Utf8String((std::string(parentName.CStr()) + " Berlin").c_str()));
    } else {
        EXPECT_EQ(name, Utf8String("Berlin"));
    }
    EXPECT_EQ(second, postcode);

    // The level has one entry, so record 7 does not exist. The failure must also empty both texts
    // and not leave the names of the call before.
    EXPECT_NE(database.GetTownNames(7, name, second), 0) << "no such Town record";
    EXPECT_EQ(name, Utf8String(""));
    EXPECT_EQ(second, Utf8String(""));
}

// The second round lacks "Region.City.SP", which makes the open fail. The extended postcode index
// must be open in both rounds, so its opening cannot hang on the result of the map's.
TEST(CAddressDatabase, TheExtendedPostcodeIndexIsOpenedBesideTheMapAlsoAfterAFailedOpen) {
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing);
        IndexedMap map;
        fixtures::KxiFile kxi;
        kxi.blocks = {{-1, {{"ab1 2cd", 1, 2, -1, {}}}}};
        fixtures::WriteKxiFile(map.dir + "deu.kxi", kxi);
        if (failing) {
            map.Remove("Region.City.SP");
        }
        LogCapture log;
        CAddressDatabase database{&map.manager};
        EXPECT_EQ(map.Open(database) != 0, failing);
        EXPECT_TRUE(database.ExtendedPostcodes().IsOpen());
        if (log.Active()) {
            EXPECT_TRUE(log.Contains("Extended postcode index (*.kxi):     found")) << log.Text();
            // The path in the message is the folder and the data set name without an extension,
            // and the message may appear in the failing round alone.
            EXPECT_EQ(log.Contains("Couldn't open database. Path: " + map.dir + "deu"), failing);
        }
    }
}

// The records an extended postcode search finds go, all of them, into one result task at the
// search's own priority, which adds them to the result list.
TEST(ExtendedPostcodeSearch, TheRecordsFoundBecomeOneResultTask) {
    IndexedMap map;
    fixtures::KxiFile kxi;
    kxi.blocks = {{-1, {{"1234AB", 700, 800, -1, {"Utrecht", "", "Dorpsstraat", "5", "9"}}}}};
    fixtures::WriteKxiFile(map.dir + "deu.kxi", kxi);
    CAddressDatabase database{&map.manager};
    ASSERT_EQ(map.Open(database), 0);

    SearchInput input;
    CSearchSettings settings;
    CResultList results;
    CLocatingTaskFactory factory;
    factory.Bind(&input, &settings, &results, nullptr);
    std::vector<std::unique_ptr<CTask>> created;

    WordList words;
    ExtendedPostcodeSearchTask search;
    search.SetDatabase(&database);
    // The search is given the address of words, so words must live as long as the search, and new
    // content reaches it without a second SetWords.
    search.SetWords(&words);
    search.SetPriority(30);
    words.SplitInto(Utf8String("9999ZZ"), AddressFieldSet::P());
    ASSERT_EQ(search.Execute(), 0);
    EXPECT_EQ(factory.CreateFollowUpTasks(search, created), 0);
    EXPECT_TRUE(created.empty()) << "nothing found, nothing to add";

    // Starts with an empty list in the same object, so the word of the first run is gone while the
    // address the search holds stays valid.
    words = WordList();
    words.SplitInto(Utf8String("1234AB"), AddressFieldSet::P());
    ASSERT_EQ(search.Execute(), 0);
    // One record after two runs: the first run found none, and the second must hold its own find
    // and nothing else.
    ASSERT_EQ(search.Records().size(), 1u);
    EXPECT_EQ(factory.CreateFollowUpTasks(search, created), 0);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0]->GetTaskType(), ttAddToResultList);
    EXPECT_EQ(created[0]->GetPriority(), 30);
    // The result list stays empty until the created task runs; the search itself adds nothing to
    // it.
    EXPECT_EQ(created[0]->Execute(), 0);
    ASSERT_EQ(results.Count(), 1);
    ResultAddress* added = nullptr;
    ASSERT_EQ(results.First(added), 0);
    EXPECT_EQ(added->DetailLevel, dlExtendedPostcode);
    // 700 is the first coordinate of the row written above, so the record's position has come
    // through the search, the task and the list.
    EXPECT_EQ(added->CoordX, 700);
}

TEST(CAddressDatabase, ResolveLanguageTakesTheMapsLanguageTable) {
    IndexedMap map;
    CAddressDatabase database{&map.manager};
    ASSERT_EQ(map.Open(database), 0);
    LogCapture log;
    // Set to 7 before each call, a value none of the calls should leave, so an unwritten result is
    // noticed.
    int16_t code = 7;
    EXPECT_EQ(ResolveLanguage(database, Utf8String("default"), code), 0);
    EXPECT_EQ(code, 48);
    code = 7;
    // An unknown language returns a code but still sets 48, the same value "default" gives, so a
    // caller can go on with it.
    EXPECT_EQ(ResolveLanguage(database, Utf8String("xq"), code), -4800);
    EXPECT_EQ(code, 48);
    code = 7;
    EXPECT_EQ(ResolveLanguage(database, Utf8String("ger"), code), 0);
    EXPECT_NE(code, 48);
    if (log.Active()) {
        const std::string text = log.Text();
        const std::string warning = "Warning: Language XQ not supported";
        EXPECT_NE(text.find(warning), std::string::npos) << text;
        // Looks for the warning again from one character after its first place, so it must appear
        // exactly once. The text asked for is lower case, the logged one upper case.
        EXPECT_EQ(text.find(warning, text.find(warning) + 1), std::string::npos);
    }
}

TEST(CAddressDatabaseList, AFolderOpenedTwiceKeepsOneDatabasePerDataSet) {
    IndexedMap map;
    LogCapture log;
    CAddressDatabaseList list(&map.manager);
    CAddressDatabase* database = nullptr;
    // An empty list reports the end and a null pointer, and counts as consisting of town
    // databases, since no database contradicts that.
    EXPECT_EQ(list.GetFirstDatabase(database), locerr::EndOfRecords);
    EXPECT_EQ(database, nullptr);
    EXPECT_TRUE(list.AreAllDatabasesTownDatabases());

    TempTree empty;
    uint32_t group = 0;
    // The folder holds no data set: the call fails, group keeps its 0 and no number is used up, so
    // the next folder gets group 1.
    EXPECT_EQ(list.OpenDatabases(WideString::FromUtf8(empty.Root().c_str()), 0, group),
              locerr::DatabaseMissing);
    EXPECT_EQ(group, 0u);
    ASSERT_EQ(list.OpenDatabases(WideString::FromUtf8(map.tree.Root().c_str()), 0, group), 0);
    EXPECT_EQ(group, 1u) << "a folder without data sets uses no group";
    int16_t count = 0;
    list.GetDatabaseCount(count);
    const int16_t dataSets = count;
    ASSERT_GE(dataSets, 1);
    // Opening the folder again succeeds and takes group number 2, but adds no database; the count
    // below must stay the same.
    EXPECT_EQ(list.OpenDatabases(WideString::FromUtf8(map.tree.Root().c_str()), 0, group), 0);
    EXPECT_EQ(group, 2u);
    // The same data set spelled in other case is still the same database.
    uint32_t handle = 99;
    std::string upper = map.dir;
    // The folder is spelled as before and the data set name differs in case alone. The call
    // succeeds without adding anything.
    EXPECT_EQ(list.AddDatabase(WideString::FromUtf8(upper.c_str()), WideString::FromUtf8("DEU"), 0,
                               handle),
              0);
    // The handle is not written for a data set that is already there, so a caller cannot take it
    // from this call.
    EXPECT_EQ(handle, 99u);
    list.GetDatabaseCount(count);
    EXPECT_EQ(count, dataSets);
    EXPECT_TRUE(list.AreAllDatabasesTownDatabases());

    Utf8String name;
    ASSERT_EQ(list.GetFirstDatabase(database), 0);
    ASSERT_EQ(list.GetDatabaseName(1, name), 0);
    EXPECT_EQ(name, Utf8String("deu"));
    int32_t major = 0;
    int32_t minor = 0;
    int32_t revision = 0;
    EXPECT_EQ(list.GetDatabaseDataVersion(1, major, minor, revision), 0);
    EXPECT_EQ(minor, 1);
    EXPECT_EQ(list.RemoveDatabase(77), locerr::InvalidDatabaseHandle);
    if (log.Active()) {
        EXPECT_TRUE(log.Contains("The database handle is invalid.")) << log.Text();
    }
    // The databases stay with group 1, which opened them first, so removing group 2 finds nothing
    // and still returns 0.
    EXPECT_EQ(list.RemoveDatabases(2), 0) << "group 2 added nothing";
    list.GetDatabaseCount(count);
    EXPECT_EQ(count, dataSets);
    EXPECT_EQ(list.RemoveDatabases(1), 0);
    list.GetDatabaseCount(count);
    EXPECT_EQ(count, 0);
    // The alias rules go with the databases they came from, so nothing is left once the list is
    // empty.
    EXPECT_TRUE(list.AliasRules().Rules().empty());
}

// Needs a file system that tells "maps" from "MAPS"; elsewhere the second rename would meet the
// folder of the first.
TEST(CAddressDatabaseList, DataSetsWhoseFoldersDifferOnlyInCaseStayTwo) {
    TempTree tree;
    CDataAccessManager_Impl manager{WideString::FromUtf8((tree / "none.ini").c_str())};
    CAddressDatabaseList list(&manager);
    for (const char* folder : {"maps", "MAPS"}) {
        IndexedMap map;
        // Moves the whole map folder away from under its fixture, which is why the old root is
        // created again before the fixture ends.
        std::filesystem::rename(map.tree.Root(), tree / folder);
        uint32_t group = 0;
        EXPECT_EQ(list.OpenDatabases(WideString::FromUtf8((tree / folder).c_str()), 0, group), 0);
        std::filesystem::create_directories(map.tree.Root()); // for its own clean-up
    }
    int16_t count = 0;
    list.GetDatabaseCount(count);
    // Both folders hold the same data sets, so taking the second folder for the first would give
    // half the count, and losing a single data set an odd one.
    EXPECT_EQ(count % 2, 0);
    EXPECT_GE(count, 2);
    CAddressDatabase* first = nullptr;
    ASSERT_EQ(list.GetFirstDatabase(first), 0);
    CAddressDatabase* database = first;
    int16_t seen = 0;
    // Ends on the pointer and not on a code, so GetNextDatabase has to set it to null after the
    // last database.
    while (database != nullptr) {
        ++seen;
        list.GetNextDatabase(database);
    }
    EXPECT_EQ(seen, count);
    EXPECT_EQ(list.GetNextDatabase(database), locerr::EndOfRecords);
}

TEST(CAddressDatabaseList, ADataSetThatFailsLeavesTheOtherUnderTheGroup) {
    IndexedMap map;
    // Ten bytes leave a file that exists but cannot be read as map data, which is a different case
    // from a missing file.
    std::filesystem::resize_file(map.dir + "dnk.gcd", 10);
    LogCapture log;
    CAddressDatabaseList list(&map.manager);
    uint32_t group = 0;
    // The call reports the failure although the other data set was opened, so a code other than 0
    // does not mean that the list is empty. The group number is handed out as well and is needed
    // to remove what did open.
    EXPECT_NE(list.OpenDatabases(WideString::FromUtf8(map.tree.Root().c_str()), 0, group), 0);
    EXPECT_EQ(group, 1u);
    int16_t count = 0;
    list.GetDatabaseCount(count);
    EXPECT_EQ(count, 1);
    Utf8String name;
    CAddressDatabase* database = nullptr;
    ASSERT_EQ(list.GetFirstDatabase(database), 0);
    EXPECT_EQ(database->GetName(name), 0);
    EXPECT_EQ(name, Utf8String("deu"));
    // The data set's map data file is there but damaged: the refusal names it.
    const std::string refusal = "The database " + map.dir + "dnk could not be opened: " + map.dir +
                                "dnk.gcd: map data file refused: ";
    // rfind at position 0 tests the beginning of the text; the reason after "refused: " is left
    // open.
    EXPECT_EQ(list.OpenFailure().rfind(refusal, 0), 0u) << list.OpenFailure();
    if (log.Active()) {
        EXPECT_TRUE(log.Contains(refusal)) << log.Text();
    }
    EXPECT_EQ(list.RemoveDatabases(1), 0);
    EXPECT_EQ(list.GetFirstDatabase(database), locerr::EndOfRecords);
}

// The combined transports join the countries, so they are fed in after the whole folder opened.
// With "dnk" damaged the count stays 0, even though "deu" is in the list.
TEST(CAddressDatabaseList, FeedsTheCombinedTransportsOnlyWhenEveryDatabaseOpened) {
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "one data set fails" : "every data set opens");
        IndexedMap map;
        if (failing) {
            std::filesystem::resize_file(map.dir + "dnk.gcd", 10);
        }
        LogCapture log;
        CAddressDatabaseList list(&map.manager);
        uint32_t group = 0;
        EXPECT_EQ(list.OpenDatabases(WideString::FromUtf8(map.tree.Root().c_str()), 0, group) == 0,
                  !failing);
        if (failing) {
            EXPECT_EQ(list.CombinedTransportIndex().GetCount(), 0u);
            if (log.Active()) {
                EXPECT_FALSE(log.Contains("combined transports loaded.")) << log.Text();
            }
            // Skips the rest of the round, because the searches below need the transports to be
            // loaded.
            continue;
        }
        // The ferry between the two countries, one record per direction, found by its name.
        ASSERT_EQ(list.CombinedTransportIndex().GetCount(), 2u);
        std::vector<IndexHit> hits;
        list.CombinedTransportIndex().Search(Utf8String("fehmarnbelt"), hits);
        EXPECT_EQ(hits.size(), 2u);
        if (log.Active()) {
            EXPECT_TRUE(log.Contains("2 combined transports loaded.")) << log.Text();
        }
    }
}

TEST(CAddressDatabaseList, EntriesWalkTheDatabasesInListOrderBesideTheCursor) {
    IndexedMap map;
    CAddressDatabaseList list(&map.manager);
    uint32_t group = 0;
    ASSERT_EQ(list.OpenDatabases(WideString::FromUtf8(map.tree.Root().c_str()), 0, group), 0);
    std::vector<int32_t> handles;
    ASSERT_EQ(list.GetDatabaseHandles(handles), 0);
    // Handles are numbered from 1 in the order in which the data sets were opened.
    ASSERT_EQ(handles, (std::vector<int32_t>{1, 2}));
    CAddressDatabase* cursor = nullptr;
    ASSERT_EQ(list.GetFirstDatabase(cursor), 0);
    std::vector<std::string> names;
    // Walks by position and leaves the list's own cursor alone, which the GetNextDatabase call
    // after the loop proves.
    for (size_t at = list.EntriesBegin(); at != list.EntriesEnd(); ++at) {
        Utf8String name;
        list.EntryDatabase(at).GetName(name);
        names.emplace_back(name.CStr());
        EXPECT_EQ(&list.EntrySource(at), &list.EntryDatabase(at).Source());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"deu", "dnk"}));
    // Starts as null and still receives the second database: the list remembers the position, and
    // the argument only takes the result.
    CAddressDatabase* next = nullptr;
    ASSERT_EQ(list.GetNextDatabase(next), 0) << "the walk left the cursor where it was";
    EXPECT_EQ(next, &list.EntryDatabase(1));
    EXPECT_EQ(list.GetNextDatabase(next), locerr::EndOfRecords);
    // Asking again after the end gives the same answer and does not start over at the first
    // database.
    EXPECT_EQ(list.GetNextDatabase(next), locerr::EndOfRecords);
    EXPECT_EQ(next, nullptr);
    EXPECT_EQ(cursor, &list.EntryDatabase(0));
}

namespace {

// A list whose counters a test can run up to their last value.
class WrappingList : public CAddressDatabaseList {
public:
    using CAddressDatabaseList::CAddressDatabaseList;
    // Sets both counters directly, since reaching their last value by opening databases would take
    // billions of calls.
    void SetNext(uint32_t group, uint32_t handle) {
        m_nNextGroup = group;
        m_nNextHandle = handle;
    }
};

} // namespace

// Starts with both counters at 0xFFFFFFFF. One more step makes them 0, and 0 is refused as a new
// number, so that no number is given out twice.
TEST(CAddressDatabaseList, CountersThatWrappedAroundRefuseFurtherDatabases) {
    IndexedMap map;
    WrappingList list(&map.manager);
    const WideString folder = WideString::FromUtf8(map.tree.Root().c_str());
    list.SetNext(0xFFFFFFFFu, 0xFFFFFFFFu);
    uint32_t group = 0;
    // The last handle goes to the first data set; the second finds the counter at 0.
    EXPECT_EQ(list.OpenDatabases(folder, 0, group), locerr::TooManyDatabases);
    EXPECT_EQ(group, 0xFFFFFFFFu);
    std::vector<int32_t> handles;
    list.GetDatabaseHandles(handles);
    // The last handle 0xFFFFFFFF reads as -1 in the signed list of handles. The first data set
    // keeps it although the call as a whole failed.
    EXPECT_EQ(handles, (std::vector<int32_t>{-1}));
    group = 7;
    EXPECT_EQ(list.OpenDatabases(folder, 0, group), locerr::TooManyDatabases);
    EXPECT_EQ(group, 7u) << "no group once the group counter wrapped";
    int16_t count = 0;
    list.GetDatabaseCount(count);
    // The refused second call neither added nor removed anything, so the one database of the first
    // call remains.
    EXPECT_EQ(count, 1);
}

TEST(CAddressDatabaseList, RemovingAGroupReleasesItsBlockContainer) {
    IndexedMap map;
    // Packing removes the plain index files, so the databases opened below have to read through
    // the container.
    const std::string container = map.Pack();
    CAddressDatabaseList list(&map.manager);
    uint32_t group = 0;
    ASSERT_EQ(list.OpenDatabases(WideString::FromUtf8(map.tree.Root().c_str()), 0, group), 0);
    // Only the process-wide cache holds the container now.
    std::weak_ptr<BlockContainer> held = OpenBlockContainer(container);
    ASSERT_FALSE(held.expired());
    ASSERT_EQ(list.RemoveDatabases(group), 0);
    EXPECT_TRUE(held.expired());
}

TEST(LocatingFiles, TheFirstManagerBoundStaysBound) {
    TempTree tree;
    CDataAccessManager_Impl first{WideString::FromUtf8((tree / "a.ini").c_str())};
    CDataAccessManager_Impl second{WideString::FromUtf8((tree / "b.ini").c_str())};
    // Clears a binding that an earlier test of the same process may have left; otherwise the first
    // SetDataAccessManager could be refused.
    ShutdownLocatingFiles();
    EXPECT_TRUE(SetDataAccessManager(&first));
    // Binding the same manager again is accepted and changes nothing, while another one is refused
    // until null has been bound.
    EXPECT_TRUE(SetDataAccessManager(&first));
    EXPECT_FALSE(SetDataAccessManager(&second));
    EXPECT_EQ(GetDataAccessManager(), &first);
    EXPECT_EQ(GetLocatingFileCache(), first.GetFileCache());
    EXPECT_TRUE(SetDataAccessManager(nullptr)) << "null unbinds";
    EXPECT_TRUE(SetDataAccessManager(&second));
    EXPECT_EQ(GetDataAccessManager(), &second);
    ShutdownLocatingFiles();
    // Without a binding the library makes a manager of its own, until shutdown.
    CDataAccessManager_Impl* own = GetDataAccessManager();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, &second);
    // The library's own manager counts as bound too, so a caller that wants its own has to bind it
    // before anything asks for one.
    EXPECT_FALSE(SetDataAccessManager(&first));
    // Unbound, it is bound again rather than replaced under the lists that read through it.
    EXPECT_TRUE(SetDataAccessManager(nullptr));
    EXPECT_EQ(GetDataAccessManager(), own);
    // Ends the library's manager, so the next test starts without a binding.
    ShutdownLocatingFiles();
}

// An engine whose list reads through the manager the library made and ends after it, as the
// engines of a process do at exit when a map failed to open: the manager's end closes the
// list's databases first, and the list's own end then reads nothing of the deleted manager.
// The data sets of one folder open; in a second folder the tenth index file finds no
// descriptor left, and the list says which file that was.
TEST(LocatingFiles, AListThatOutlivesTheLibrarysManagerReadsNothingOfIt) {
    IndexedMap map;
    TempTree other;
    const std::string second = other / "second";
    // Copied before anything is opened, so both folders hold the same data sets and differ in
    // their path alone, which the message checks below rely on.
    std::filesystem::copy(map.tree.Root(), second, std::filesystem::copy_options::recursive);
    ShutdownLocatingFiles();
    // Built without a manager, so it takes the one the library makes. The pointer allows the list
    // to be ended at a chosen moment, after that manager.
    auto list = std::make_unique<CAddressDatabaseList>();
    ASSERT_EQ(list->Manager(), GetDataAccessManager());
    uint32_t group = 0;
    ASSERT_EQ(list->OpenDatabases(WideString::FromUtf8(map.tree.Root().c_str()), 0, group), 0);
    EXPECT_EQ(list->OpenFailure(), "");
    int16_t opened = 0;
    list->GetDatabaseCount(opened);
    ASSERT_GT(opened, 0);
    LocFileAccessSeam::FailOpensFrom(10, EMFILE);
    const int32_t failed = list->OpenDatabases(WideString::FromUtf8(second.c_str()), 0, group);
    // Switched off directly after the call, before any check, so that later opens in this process
    // work again.
    LocFileAccessSeam::FailOpensFrom(0, 0);
    EXPECT_EQ(failed, locerr::DatabaseNotOpened);
    const std::string& why = list->OpenFailure();
    // The three checks follow the message from front to back: the data set in the second folder,
    // the file in that folder, then the system's reason.
    EXPECT_EQ(why.rfind("The database " + second + "/", 0), 0U) << why;
    EXPECT_NE(why.find(" could not be opened: " + second + "/"), std::string::npos) << why;
    EXPECT_NE(why.find(": cannot be opened: too many open files"), std::string::npos) << why;
    int16_t count = 0;
    list->GetDatabaseCount(count);
    // The failed folder must leave the databases of the first folder in the list, so that the
    // shutdown below has something to close.
    ASSERT_EQ(count, opened);
    ASSERT_EQ(list->EntrySource(0).Access(), 0);
    // The order is the test: the manager ends while the list still holds databases, then the list
    // ends. No check follows, because the test passes if the reset runs through without touching
    // the deleted manager.
    ShutdownLocatingFiles();
    list.reset();
}

TEST(LocatingFiles, ATenByteKeyIsFullWithoutAZeroByte) {
    const uint8_t full[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const uint8_t gap[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
    EXPECT_TRUE(IsFullTenByteKey(full));
    EXPECT_FALSE(IsFullTenByteKey(gap));
}

namespace {

// The sample map's German data set with the address index the builder makes of it.
struct BuiltIndex {
    // Here too the order counts: the manager is built from the tree, and the constructor needs
    // both. names keeps what the builder reports as indexed, which the searches are later checked
    // against.
    TempTree tree;
    CDataAccessManager_Impl manager{WideString::FromUtf8((tree / "none.ini").c_str())};
    std::vector<addressindex::IndexedName> names;

    BuiltIndex() {
        // The map has to be written first, because the builder reads the data set "deu" from the
        // same folder.
        mapfixture::BuildSampleMap(tree.Root() + "/", *manager.GetFileCache());
        names =
            addressindex::BuildAddressIndex(tree.Root(), "deu", manager, RelationFilesOf(manager));
    }
};

} // namespace

TEST(AddressIndexBuilder, NamesAreStoredLowerCaseWithOneBlankBetweenWords) {
    // Blanks at both ends go, and a run of blanks or a tab between words becomes one blank. An
    // empty name stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"  Unter   den\tLinden ", "unter den linden"},
        {"Hauptstraße", "hauptstraße"}, // UTF-8 in and out, not Latin-1
        {"RØDBY", "rødby"},
        {"", ""},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(addressindex::NormalisedName(name), expected) << name;
    }
}

// Collects the towns by id first and then looks up the parent of every street line among them. A
// line whose parent is not a town id stops the test and names the street.
TEST(SampleMap, TheStreetLinesNameTheirTownsByTheTownRecordsIds) {
    IndexedMap map;
    CAddressDatabase database{&map.manager};
    ASSERT_EQ(map.Open(database), 0);
    std::map<uint64_t, std::string> towns;
    CityRecordCursor town(nullptr);
    for (int32_t code = database.City().Reader().First(town); code == 0;
         code = database.City().Reader().Next(town)) {
        Utf8String name;
        int32_t found = 0;
        GeoObjectId id;
        ASSERT_EQ(town.GetName(0, name, found), 0);
        ASSERT_EQ(town.GetID(id), 0);
        // Both halves are made unsigned before they are joined, so the key has the same form as
        // the parent number of a line record.
        const uint64_t handle = static_cast<uint32_t>(id.low) |
                                static_cast<uint64_t>(static_cast<uint32_t>(id.high)) << 32;
        const auto [at, added] = towns.emplace(handle, name.CStr());
        // An id may turn up again as long as the name is the same, as with several records of one
        // town; a different name under it is an error.
        EXPECT_TRUE(added || at->second == name.CStr()) << "two towns share one id";
    }
    std::set<std::string> streets;
    LineRecordCursor line(nullptr);
    for (int32_t code = database.Street().Reader().First(line); code == 0;
         code = database.Street().Reader().Next(line)) {
        Utf8String name;
        uint64_t parent = 0;
        ASSERT_EQ(line.GetName(0, name, nullptr), 0);
        ASSERT_EQ(line.GetParentRecord(parent), 0);
        const auto it = towns.find(parent);
        ASSERT_NE(it, towns.end()) << name.CStr() << " names no town record";
        // A street made of several lines gives the same text each time and appears once in the
        // set.
        streets.insert(std::string(name.CStr()) + " in " + it->second);
    }
    // Every named street of a town, with house numbers or without.
    EXPECT_EQ(streets, (std::set<std::string>{"Hauptstraße in Berlin", "Unter den Linden in Berlin",
                                              "Friedrichstraße in Berlin", "Lindenweg in Potsdam",
                                              "Potsdamer Weg in Potsdam"}));
}

namespace {

// The hits of a search under a parent, by record number.
std::set<uint32_t> Found(IndexDatabase& index, const std::string& text, uint32_t parent,
                         int32_t method = indexsearch::kBinary, int32_t threshold = 0) {
    IndexSearchQuery query(Utf8String::FromUtf8(text.c_str()), static_cast<int32_t>(parent), method,
                           threshold, 0);
    IndexHitSet hits;
    EXPECT_EQ(index.SearchChildren(query, hits), 0);
    std::set<uint32_t> found;
    for (const IndexHit& hit : hits) {
        found.insert(hit.HandleId);
    }
    return found;
}

} // namespace

namespace {
// Opens the built index and searches every name it indexed under its parent, and every house
// number of every range under its street.
void ExpectEveryNameFound(BuiltIndex& built);
} // namespace

TEST(AddressIndexBuilder, EveryIndexedNameIsFoundUnderItsParentBySearchingItsName) {
    for (const bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "packed into its container" : "plain files");
        // Built anew for each round, since packing removes the plain files.
        BuiltIndex built;
        if (packed) {
            addressindex::PackAddressIndex(built.tree.Root());
            // Without this check the second round could read plain files that were left behind and
            // prove nothing about the container.
            ASSERT_FALSE(std::filesystem::exists(built.tree / "City.Street.SN.idx"));
        }
        ExpectEveryNameFound(built);
    }
}

namespace {

// Works from the builder's own list of names, searches each one in the index of its relation, and
// gathers the names per relation for the comparisons that follow the loop.
void ExpectEveryNameFound(BuiltIndex& built) {
    CAddressDatabase database{&built.manager};
    database.SetPath(WideString::FromUtf8(built.tree.Root().c_str()), WideString::FromUtf8("deu"));
    ASSERT_EQ(database.Open(0), 0);
    // The rule tables come from the files the builder wrote, not from the one-row fallback.
    EXPECT_TRUE(database.Phonemes().IsLoaded());
    EXPECT_GT(database.SpecialCharacters().RowCount(), 1);
    std::map<std::string, std::set<std::string>> names;
    for (const auto& name : built.names) {
        SCOPED_TRACE(name.relation + " " + name.mapName + " " + name.firstNumber);
        IndexDatabase& index = *database.FindIndex(name.relation);
        if (name.relation != "Street.HNr.SN") {
            names[name.relation].insert(name.mapName);
            // A phonetic multi-word index is searched for its phonetic words.
            const int32_t method =
                name.relation.ends_with(".MP") ? indexsearch::kPhonetic : indexsearch::kBinary;
            // A region is keyed by its name of the Region level's name type, 3: the country by
            // its vehicle code, a state by its code, a district by its name.
            const std::map<std::string, std::string> codes = {
                {"Germany", "d"}, {"Berlin", "be"}, {"Brandenburg", "bb"}};
            const auto code = codes.find(name.mapName);
            // "Germany" is therefore searched as "d" in the Town.Region relations, but as
            // "germany" elsewhere. "Mitte" has no code and is searched as "mitte" in both.
            const std::string key = name.relation.starts_with("Town.Region") && code != codes.end()
                                        ? code->second
                                        : addressindex::NormalisedName(name.mapName);
            // The entry has to be among the hits; others may be found beside it, since a name can
            // belong to several records.
            EXPECT_EQ(Found(index, key, name.parent, method).count(name.handleId), 1u);
            continue;
        }
        // Every number of the range, in steps of two as the sides are numbered.
        names[name.relation].insert(name.mapName + " " + name.firstNumber + "-" + name.lastNumber);
        const int first = std::stoi(name.firstNumber);
        const int last = std::stoi(name.lastNumber);
        // A range may run downwards along its line, so the smaller number is taken as the start.
        // For 1-9 the numbers 1, 3, 5, 7 and 9 are searched.
        for (int number = std::min(first, last); number <= std::max(first, last); number += 2) {
            EXPECT_EQ(Found(index, std::to_string(number), name.parent).count(name.handleId), 1u)
                << number;
        }
        // The next number of the same side must not lead to this range. After 1-9 that is 11,
        // which may well be found, but as another entry, such as the range 11-21.
        EXPECT_EQ(Found(index, std::to_string(std::max(first, last) + 2), name.parent)
                      .count(name.handleId),
                  0u);
    }
    EXPECT_EQ(names["Region.City.SN"], (std::set<std::string>{"Berlin", "Potsdam"}));
    // A relation without names would give an empty set here, so this comparison rests on the full
    // street list for "City.Street.SN" further down.
    EXPECT_EQ(names["City.Street.SP"], names["City.Street.SN"]);
    for (const char* stem : {"Region.City", "City.Street", "Region.Street", "Region.Town",
                             "City.City2", "Region.City2"}) {
        for (const char* kind : {".MN", ".MP"}) {
            EXPECT_EQ(names[std::string(stem) + kind], names[std::string(stem) + ".SN"])
                << stem << kind;
        }
    }
    EXPECT_EQ(names["Region.Street.SN"], names["City.Street.SN"]);
    EXPECT_EQ(names["City.City2.SN"], names["Region.City.SN"]);
    EXPECT_EQ(names["Region.City2.SP"], names["Region.City.SN"]);
    EXPECT_EQ(names["Region.Postcode.SN"], (std::set<std::string>{"10115", "10117", "14467"}));
    EXPECT_EQ(names["City.Postcode.SN"], names["Region.Postcode.SN"]);
    EXPECT_EQ(names["Region.Town.SP"], names["Region.City.SN"]);
    EXPECT_EQ(names["Region.TownPostcode.SN"], names["Region.Postcode.SN"]);
    // Each town back to the region its record names: Berlin to its district, Potsdam to its
    // state.
    EXPECT_EQ(names["Town.Region.SN"], (std::set<std::string>{"Brandenburg", "Mitte"}));
    // A town's children in the Town level (its postcode records), and the states under their
    // country with the district under its state.
    EXPECT_EQ(names["Town.Town.SN"], (std::set<std::string>{"Berlin", "Potsdam"}));
    EXPECT_EQ(names["Region.RegionPostcode.MN"],
              (std::set<std::string>{"Berlin", "Brandenburg", "Mitte"}));
    // A town's own record and its postcode records, which link to it.
    // Each carries its town's City record, under which "City.Street" lists the streets.
    for (uint32_t record = 1; record <= 5; ++record) {
        const int32_t own = record <= 3 ? 1 : 4;
        EXPECT_EQ(database.Town().ResolveTownIndex(record), own) << record;
        EXPECT_EQ(database.Town().GetExtraValue(record), record <= 3 ? 1 : 2) << record;
    }
    EXPECT_TRUE(database.HasStreetDirectory());
    // The region records lie together by their depth below the country (country 3, states 4,
    // the district 5), whatever the map's own types (1, 2 and 9), and the towns of the map lie
    // within no other town.
    const std::pair<uint32_t, RegionPrimaryDataAccess::Range> types[] = {
        {3, {1, 1}}, {4, {2, 3}}, {5, {4, 4}}, {1, {0, 0}}, {2, {0, 0}}, {9, {0, 0}}};
    for (const auto& [type, expected] : types) {
        RegionPrimaryDataAccess::Range range;
        EXPECT_EQ(database.Region().GetRegionTypeRange(type, range), 0);
        EXPECT_EQ(range, expected) << "type " << type;
    }
    EXPECT_FALSE(database.HasCityParts());
    EXPECT_EQ(names["City.Street.SN"],
              (std::set<std::string>{"Hauptstraße", "Unter den Linden", "Friedrichstraße",
                                     "Lindenweg", "Potsdamer Weg"}));
    // A line's ranges are cut where the line crosses into the next tile.
    EXPECT_EQ(names["Street.HNr.SN"],
              (std::set<std::string>{"Hauptstraße 1-49", "Hauptstraße 51-99", "Hauptstraße 2-48",
                                     "Hauptstraße 50-98", "Unter den Linden 1-9",
                                     "Unter den Linden 11-21", "Lindenweg 1-1", "Lindenweg 3-9",
                                     "Lindenweg 2-2", "Lindenweg 4-10"}));
}

} // namespace

// The two builds lie in different temporary folders, so equal bytes also mean that no folder name
// gets into the files.
TEST(AddressIndexBuilder, TwoBuildsOfTheSameMapWriteTheSameBytes) {
    const auto bytesOf = [](const BuiltIndex& built) {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(built.tree.Root())) {
            const std::string name = entry.path().filename().string();
            const std::string extension = entry.path().extension().string();
            // Leaves out the files with these extensions, among them the map data, so the
            // comparison is about what the index builder writes.
            if (extension != ".gcd" && extension != ".lv1" && extension != ".gcx" &&
                extension != ".rtg" && extension != ".ini") {
                std::ifstream in(entry.path(), std::ios::binary);
                files[name] = std::string(std::istreambuf_iterator<char>(in), {});
            }
        }
        return files;
    };
    const BuiltIndex first;
    const BuiltIndex second;
    const auto firstFiles = bytesOf(first);
    // Makes sure that files of each sort were collected; two empty collections would be equal as
    // well.
    for (const char* name : {"Region.City.SN.idx", "City.Street.SP.idx", "Street.HNr.SN.idx",
                             "Street.N.nam", "Street.P.nam", "HNr.S.hdl"}) {
        EXPECT_EQ(firstFiles.count(name), 1u) << name;
    }
    EXPECT_EQ(firstFiles.count("Street.SN.nam"), 0u) << "left under the name the opening reads";
    EXPECT_TRUE(std::filesystem::exists(first.tree / "Phoneme.nam"));
    EXPECT_TRUE(std::filesystem::exists(first.tree / "SpecialCharacter.nam"));
    // Compares names and contents at once. Written as a plain truth check, a failure does not
    // print the binary contents of the files.
    EXPECT_TRUE(firstFiles == bytesOf(second));
}
