// What a search reads from a folder's block container is marked for the map data cache's
// read-ahead and collected for the folder's speedup file; a later cold open of the folder with
// that speedup file reads the heads of those files from it and the rest ahead of the search.
// The sample map with its address index packed into the container, each run on a data access
// manager (and so a file cache) of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/cache/PreloadJob.h"
#include "kernel/geoaccess/cache/SpeedupFile.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/AddressDatabaseList.h"
#include "kernel/locating/index/IndexDatabase.h"
#include "kernel/locating/index/LocFileAccess.h"
#include "kernel/locating/index/Preprocessor.h"
#include "testing/TempTree.h"
#include "testing/builders/AddressIndexBuilder.h"
#include "testing/doubles/FileCacheSeam.h"
#include "testing/writers/AddressIndexWriter.h"
#include "testing/writers/SpeedupFileWriter.h"

namespace {

uint32_t U32(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
}
uint16_t U16(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A member of the container as its directory gives it.
struct Member {
    uint32_t offset = 0;
    uint32_t length = 0;
};

// The directory of a container file: 40-byte entries (name, offset, length) behind the
// 34-byte file header and the 24-byte header.
std::map<std::string, Member> Directory(const std::vector<uint8_t>& container) {
    std::map<std::string, Member> members;
    const uint16_t length = U16(container, 8);
    for (size_t at = 58; at + 40 <= 58u + length; at += 40) {
        const std::string name(reinterpret_cast<const char*>(&container[at]));
        members[name] = {U32(container, at + 32), U32(container, at + 36)};
    }
    return members;
}

// Pages of the map data cache in the runs: one 32 KB block of the read-ahead each.
constexpr uint8_t kPageSizeExp = 15;
constexpr size_t kGap = size_t{1} << kPageSizeExp;

// The sample map with its address index "deu", packed into the folder's container with a
// page's worth of filler behind each index file, so that no two files share a page and a
// page the open does not read stays unmapped until something reads it.
struct PackedSample {
    TempTree tree;
    std::vector<addressindex::IndexedName> names;
    std::string container;
    PackedSample() {
        names = addressindex::BuildSampleMapWithAddressIndex(tree.Root());
        static const std::set<std::string> kIndexFiles = {".nam", ".lan", ".hdl", ".con",
                                                          ".lst", ".idx", ".mwe"};
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(tree.Root())) {
            if (kIndexFiles.count(entry.path().extension().string()) != 0) {
                files.push_back(entry.path().filename().string());
            }
        }
        std::sort(files.begin(), files.end());
        std::vector<std::pair<std::string, addressindex::Bytes>> members;
        for (const std::string& file : files) {
            members.emplace_back(file, ReadAll(tree / file));
            members.emplace_back(file + ".gap", addressindex::Bytes(kGap, 0));
            std::filesystem::remove(tree / file);
        }
        const std::string stem = std::filesystem::path(tree.Root()).filename().string();
        container = tree / (stem.substr(0, stem.find_last_of('.')) + ".blk");
        addressindex::WriteBytesTo(container, addressindex::BlockContainerBytes(members));
    }
    std::string SpeedupPath() const { return tree / "Speedup.dat"; }
};

PackedSample& Sample() {
    static PackedSample sample;
    return sample;
}

// One run on the folder: a data access manager of its own, whose cache reads the containers.
class Session {
public:
    explicit Session(int32_t options = CAddressDatabase::kPreloadOption)
        : m_manager(WideString::FromUtf8((Sample().tree / "none.ini").c_str())) {
        FileCacheSeam::SetPageSizeExp(*m_manager.GetFileCache(), kPageSizeExp);
        SetLocContainerFileCache(m_manager.GetFileCache());
        m_list = std::make_unique<CAddressDatabaseList>(&m_manager);
        uint32_t group = 0;
        m_nOpen = m_list->OpenDatabases(WideString::FromUtf8(Sample().tree.Root().c_str()), options,
                                        group);
        CAddressDatabase* database = nullptr;
        m_list->GetFirstDatabase(database);
        m_pDatabase = database;
    }
    ~Session() {
        m_list.reset();
        ReleaseAllContainers();
        SetLocContainerFileCache(nullptr);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    int32_t OpenResult() const { return m_nOpen; }
    CAddressDatabaseList& List() { return *m_list; }
    CAddressDatabase& Database() { return *m_pDatabase; }
    FileCache& Cache() { return *m_manager.GetFileCache(); }
    int32_t Statistic(int32_t kind) { return Cache().GetStatistic(kind); }

    // The records found for each name of the relation the builder indexed under its parent.
    std::set<uint32_t> Search(const std::string& relation, const std::string& mapName) {
        std::set<uint32_t> found;
        for (const auto& name : Sample().names) {
            if (name.relation != relation || name.mapName != mapName) {
                continue;
            }
            IndexSearchQuery query(
                Utf8String::FromUtf8(addressindex::NormalisedName(mapName).c_str()),
                static_cast<int32_t>(name.parent), indexsearch::kBinary, 0, 0);
            IndexHitSet hits;
            EXPECT_EQ(m_pDatabase->FindIndex(relation)->SearchChildren(query, hits), 0);
            for (const IndexHit& hit : hits) {
                found.insert(hit.HandleId);
            }
        }
        return found;
    }
    // The search every run makes: a town and a street of it.
    std::pair<std::set<uint32_t>, std::set<uint32_t>> TownAndStreet() {
        return {Search("Region.City.SN", "Berlin"), Search("City.Street.SN", "Hauptstraße")};
    }

private:
    CDataAccessManager_Impl m_manager;
    std::unique_ptr<CAddressDatabaseList> m_list;
    CAddressDatabase* m_pDatabase = nullptr;
    int32_t m_nOpen = -1;
};

// The container members whose heads a recording of the town and street search holds: the
// levels' files (no names on the house-number level, no phonetic ones on the region level)
// and the three files of the two relation indices searched.
const char* const kRecordedMembers[] = {
    "Region.N.nam",       "Region.SN.lan",      "Region.S.hdl",       "City.N.nam",
    "City.SN.lan",        "City.S.hdl",         "City.P.nam",         "City.SP.lan",
    "City2.N.nam",        "City2.SN.lan",       "City2.S.hdl",        "City2.P.nam",
    "City2.SP.lan",       "Street.N.nam",       "Street.SN.lan",      "Street.S.hdl",
    "Street.P.nam",       "Street.SP.lan",      "HNr.S.hdl",          "Town.N.nam",
    "Town.SN.lan",        "Town.S.hdl",         "Town.P.nam",         "Town.SP.lan",
    "Region.City.SN.con", "Region.City.SN.lst", "Region.City.SN.idx", "City.Street.SN.con",
    "City.Street.SN.lst", "City.Street.SN.idx",
};

// The usage marking: the handle, language and name files of the six levels that open them (no
// names on the house-number level, no phonetic ones on the region level), and the relation
// indices' three files.
const char* const kMarkedMembers[] = {
    "Region.S.hdl",       "Region.SN.lan",      "Region.N.nam",       "City.S.hdl",
    "City.SN.lan",        "City.N.nam",         "City.P.nam",         "City2.S.hdl",
    "City2.SN.lan",       "City2.N.nam",        "City2.P.nam",        "Street.S.hdl",
    "Street.SN.lan",      "Street.N.nam",       "Street.P.nam",       "HNr.S.hdl",
    "Town.S.hdl",         "Town.SN.lan",        "Town.N.nam",         "Town.P.nam",
    "Region.City.SN.con", "Region.City.SN.lst", "Region.City.SN.idx", "City.Street.SN.con",
    "City.Street.SN.lst", "City.Street.SN.idx",
};

// Whether the job marks the block of the container file holding byte `at`.
bool Marked(const CPreloadJob& job, int32_t at) {
    for (int32_t i = 0; i < job.GetRangeCount(); ++i) {
        const OffsetRange& range = job.GetRange(i);
        const int64_t origin = int64_t{range.origin} - CPreloadJob::kBlockSize;
        const int64_t block = (at - origin) / CPreloadJob::kBlockSize;
        if (at >= origin && block < range.blocks && range.flags[static_cast<size_t>(block)] != 0) {
            return true;
        }
    }
    return false;
}

class IndexPreload : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::remove(Sample().SpeedupPath()); }
    void TearDown() override { std::filesystem::remove(Sample().SpeedupPath()); }
};

} // namespace

TEST_F(IndexPreload, ASearchMarksAndCollectsTheContainerRangesOfWhatItRead) {
    const std::vector<uint8_t> container = ReadAll(Sample().container);
    const std::map<std::string, Member> members = Directory(container);
    Session recording;
    ASSERT_EQ(recording.OpenResult(), 0);
    const auto [towns, streets] = recording.TownAndStreet();
    ASSERT_FALSE(towns.empty());
    ASSERT_FALSE(streets.empty());

    CPreloadJob usage(&recording.Cache());
    EXPECT_EQ(recording.List().MarkUsage(usage), 0);
    for (const char* name : kMarkedMembers) {
        SCOPED_TRACE(name);
        ASSERT_EQ(members.count(name), 1u);
        const Member& member = members.at(name);
        EXPECT_TRUE(Marked(usage, static_cast<int32_t>(member.offset)));
        EXPECT_TRUE(Marked(usage, static_cast<int32_t>(member.offset + member.length - 1)));
    }

    // The collector gets the three areas at the head of each file as container bytes: the file
    // header, the version header and the header extension (where the file has one).
    SpeedupIndex recorder;
    const std::string base = std::filesystem::canonical(Sample().tree.Root()).string() + "/";
    recorder.SetBasePath(WideString::FromUtf8(base.c_str()).CStr());
    EXPECT_EQ(recording.List().Preload(recorder), 0);
    ASSERT_EQ(recorder.Entries().size(), 1u);
    const SpeedupEntry& entry = recorder.Entries()[0];
    EXPECT_EQ(Utf8String(entry.RelativePath()).CStr(),
              std::filesystem::path(Sample().container).filename().string());
    EXPECT_EQ(entry.Size(), container.size());
    std::set<std::pair<uint32_t, uint32_t>> expected;
    for (const char* name : kRecordedMembers) {
        SCOPED_TRACE(name);
        ASSERT_EQ(members.count(name), 1u);
        const uint32_t at = members.at(name).offset;
        const uint16_t header = U16(container, at + 6);
        const uint16_t extension = U16(container, at + 8);
        expected.insert({at, 34});
        EXPECT_EQ(header, 24);
        expected.insert({at + 34, header});
        if (extension != 0) {
            expected.insert({at + 34 + header, extension});
        }
    }
    std::set<std::pair<uint32_t, uint32_t>> recorded;
    for (const SpeedupBlock& block : entry.Blocks()) {
        recorded.insert({block.offset, block.length});
        ASSERT_LE(uint64_t{block.offset} + block.length, container.size());
        for (uint32_t i = 0; i < block.length; ++i) {
            ASSERT_EQ(recorder.Data()[block.dataOffset + i], container[block.offset + i])
                << "the copy of byte " << block.offset + i;
        }
    }
    EXPECT_EQ(recorded, expected);
}

TEST_F(IndexPreload, PlainIndexFilesAreNeitherMarkedNorCollected) {
    TempTree plain;
    addressindex::BuildSampleMapWithAddressIndex(plain.Root());
    CDataAccessManager_Impl manager{WideString::FromUtf8((plain / "none.ini").c_str())};
    SetLocContainerFileCache(manager.GetFileCache());
    {
        CAddressDatabaseList list(&manager);
        uint32_t group = 0;
        ASSERT_EQ(list.OpenDatabases(WideString::FromUtf8(plain.Root().c_str()), 0, group), 0);
        CAddressDatabase* database = nullptr;
        list.GetFirstDatabase(database);
        IndexSearchQuery query(Utf8String("berlin"), 1, indexsearch::kBinary, 0, 0);
        IndexHitSet hits;
        database->FindIndex("Region.City.SN")->SearchChildren(query, hits);
        CPreloadJob usage(manager.GetFileCache());
        EXPECT_EQ(list.MarkUsage(usage), 0);
        EXPECT_EQ(usage.GetRangeCount(), 0);
        SpeedupIndex recorder;
        recorder.SetBasePath(WideString::FromUtf8((plain.Root() + "/").c_str()).CStr());
        EXPECT_EQ(list.Preload(recorder), 0);
        EXPECT_EQ(recorder.Entries().size(), 0u);
    }
    ReleaseAllContainers();
    SetLocContainerFileCache(nullptr);
}

TEST_F(IndexPreload, AColdOpenWithTheRecordedSpeedupFileReadsThroughItsRanges) {
    std::pair<std::set<uint32_t>, std::set<uint32_t>> first;
    {
        Session recording;
        ASSERT_EQ(recording.OpenResult(), 0);
        first = recording.TownAndStreet();
        SpeedupIndex recorder;
        const std::string base = std::filesystem::canonical(Sample().tree.Root()).string() + "/";
        recorder.SetBasePath(WideString::FromUtf8(base.c_str()).CStr());
        ASSERT_EQ(recording.List().Preload(recorder), 0);
        addressindex::WriteBytesTo(Sample().SpeedupPath(),
                                   fixtures::BuildSpeedupFile(fixtures::RecordedLayout(recorder)));
    }
    // With the read-ahead (the open option the kernel passes) the search maps no view of its
    // own; without it, the heads still come from the speedup file but the search maps the
    // pages of the files it reads itself.
    struct Case {
        const char* name;
        int32_t options;
        bool searchMaps;
    };
    const Case cases[] = {
        {"read ahead", CAddressDatabase::kPreloadOption, false},
        {"no read-ahead", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session cold(c.options);
        ASSERT_EQ(cold.OpenResult(), 0);
        // Every file whose head was recorded opened from the copies: the file header and the
        // version header of each (reads of at most 40 bytes).
        EXPECT_GE(cold.Statistic(FileCache::kStatSpeedupReads),
                  2 * static_cast<int32_t>(std::size(kRecordedMembers)));
        const int32_t loadsBefore = cold.Statistic(FileCache::kStatViewLoads);
        EXPECT_EQ(cold.TownAndStreet(), first);
        const int32_t searchMaps = cold.Statistic(FileCache::kStatViewLoads) - loadsBefore;
        EXPECT_EQ(searchMaps > 0, c.searchMaps) << searchMaps << " views mapped";
    }
    // Without the speedup file nothing is served from copies.
    std::filesystem::remove(Sample().SpeedupPath());
    Session plain;
    ASSERT_EQ(plain.OpenResult(), 0);
    EXPECT_EQ(plain.Statistic(FileCache::kStatSpeedupReads), 0);
    EXPECT_EQ(plain.TownAndStreet(), first);
}
