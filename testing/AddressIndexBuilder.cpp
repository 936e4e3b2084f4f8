/*
 * Builds an address index on disk in four passes, each with its own database object on the same
 * manager and path. An empty index comes first, so that a database can open and walk the map for
 * its regions and towns. Those become level records, and the order of writing fixes the record
 * numbers that later passes refer to. A database reopened over the filled levels then computes a
 * search key for each town that has an indexed region. The last pass writes the towns in key order
 * as entries, lists and connectors of the relation indices.
 */
#include "testing/AddressIndexBuilder.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

#include "common/text/Utf8String.h"
#include "common/text/WideString.h"
#include "kernel/geoaccess/GeoRecordCursors.h"
#include "kernel/locating/AddressDatabase.h"
#include "kernel/locating/IndexRecords.h"

namespace addressindex {

namespace {

// Selects the standard or the phonetic side of a level in the create, name and language calls
// below.
constexpr int32_t kStandard = 1;
constexpr int32_t kPhonetic = 2;
// Names of the map data that carry no language are indexed under the default language.
constexpr uint16_t kDefaultLanguage = 48;
constexpr size_t kRegionNameTypes = 5;
constexpr const char* kTownRelations[] = {"Region.City.SN", "Region.City.SP"};

// Takes zero as success and throws on every other code, so the code after a checked call can rely
// on the call's output arguments.
void Check(const char* step, int32_t code) {
    if (code != 0) {
        throw std::runtime_error(std::string("address index builder: ") + step + " failed with " +
                                 std::to_string(code));
    }
}

// Joins both halves into one map key, the high half on top: high 1 and low 5 give 4294967301. The
// casts to uint32_t come before the widening, so that a negative half cannot spread its sign over
// the other.
uint64_t HandleOf(const GeoObjectId& id) {
    return static_cast<uint32_t>(id.low) | static_cast<uint64_t>(static_cast<uint32_t>(id.high))
                                               << 32;
}

struct MapTown {
    uint64_t handle = 0;
    std::string name;
    uint64_t parent = 0; // the region's map object
};

struct MapContent {
    std::vector<std::pair<uint64_t, std::string>> regions; // in walk order
    // The order is part of the contract: WriteTowns appends records in it and BuildAddressIndex
    // takes position plus one as the record number, so nothing may sort or remove towns in
    // between.
    std::vector<MapTown> towns;
};

MapContent WalkMap(CAddressDatabase& database) {
    MapContent content;
    RegionRecordCursor region(nullptr);
    for (int32_t code = database.Region().Reader().First(region); code == 0;
         code = database.Region().Reader().Next(region)) {
        Utf8String name;
        int32_t found = 0;
        GeoObjectId id;
        // A region left out here gets no record number, so its towns later find no parent and stay
        // out of the relation indices, though they still get records in the City level.
        if (region.GetName(0, name, found) == 0 && region.GetID(id) == 0 && !name.IsEmpty()) {
            content.regions.emplace_back(HandleOf(id), name.CStr());
        }
    }
    CityRecordCursor town(nullptr);
    for (int32_t code = database.City().Reader().First(town); code == 0;
         code = database.City().Reader().Next(town)) {
        Utf8String name;
        int32_t found = 0;
        GeoObjectId id;
        GeoObjectId parent;
        if (town.GetName(0, name, found) != 0 || town.GetID(id) != 0 ||
            town.GetParentID(parent) != 0) {
            continue;
        }
        // A town's postcodes are further steps of its record, under the town's own handle.
        const uint64_t handle = HandleOf(id);
        // The first step of a handle supplies name and parent; later steps add nothing. The scan
        // is linear, so the cost grows with the square of the town count.
        const bool known = std::any_of(content.towns.begin(), content.towns.end(),
                                       [&](const MapTown& t) { return t.handle == handle; });
        if (!known) {
            content.towns.push_back({handle, name.CStr(), HandleOf(parent)});
        }
    }
    return content;
}

VersionHeader Version11() {
    VersionHeader header;
    header.formatMajor = 1;
    header.formatMinor = 1;
    header.dataMajor = 1;
    header.dataMinor = 1;
    return header;
}

// Flushes and closes one file of a level, checking both.
void FlushAndClose(const char* what, IndexDataFile& file) {
    Check(what, file.Flush());
    Check(what, file.Close());
}

// Writes the Region level: one record per region, its name under every name type.
void WriteRegions(const std::string& dir, const std::string& base, GeoAccessSource* source,
                  const MapContent& content, std::map<uint64_t, uint32_t>& numbers) {
    RegionPrimaryDataAccess level;
    level.SetDirectory(dir);
    level.SetBaseName(base);
    Check("creating the Region level", level.CreateFiles(Version11(), source, kStandard));
    for (const auto& [handle, mapName] : content.regions) {
        uint32_t offset = 0;
        uint32_t index = 0;
        uint32_t number = 0;
        // The three appends feed one another: the name's offset goes into the language entry, and
        // that entry's index into the record, so their order is fixed.
        Check("writing a region name",
              level.AppendName(Utf8String(NormalisedName(mapName).c_str()), offset, kStandard));
        Check("writing a region language entry",
              level.AppendLanguageEntry({offset, kDefaultLanguage}, index, kStandard));
        RegionHandle entry;
        entry.LanguageIndex = index;
        entry.Length = 1;
        entry.GeoAccessHandle = handle;
        // Every name type points at the one stored text.
        entry.NameOffset.fill(offset);
        Check("writing a region record", level.AppendHandle(entry, number));
        // Towns know their region by map handle alone; this map later turns that handle into the
        // record number.
        numbers[handle] = number;
    }
    static_assert(sizeof(RegionHandle::NameOffset) / sizeof(uint32_t) == kRegionNameTypes);
    FlushAndClose("writing the Region names", level.N());
    FlushAndClose("writing the Region languages", level.SN());
    FlushAndClose("writing the Region records", level.S());
}

// Writes the City level: one record per town, standard and phonetic name alike.
void WriteTowns(const std::string& dir, const std::string& base, GeoAccessSource* source,
                const MapContent& content) {
    CityPrimaryDataAccess level;
    level.SetDirectory(dir);
    level.SetBaseName(base);
    Check("creating the City level", level.CreateFiles(Version11(), source, kStandard));
    // The second call on the same level sets up the phonetic side, which must exist before the
    // first phonetic append.
    Check("creating the City phonetic names", level.CreateFiles(Version11(), source, kPhonetic));
    for (const MapTown& town : content.towns) {
        const Utf8String name(NormalisedName(town.name).c_str());
        uint32_t offset = 0;
        uint32_t phoneticOffset = 0;
        uint32_t index = 0;
        uint32_t phoneticIndex = 0;
        uint32_t number = 0;
        Check("writing a town name", level.AppendName(name, offset, kStandard));
        // The text is the same as the standard name, but its offset and index are kept apart
        // because the record refers to both sides.
        Check("writing a town phonetic name", level.AppendName(name, phoneticOffset, kPhonetic));
        Check("writing a town language entry",
              level.AppendLanguageEntry({offset, kDefaultLanguage}, index, kStandard));
        Check("writing a town phonetic language entry",
              level.AppendLanguageEntry({phoneticOffset, kDefaultLanguage}, phoneticIndex,
                                        kPhonetic));
        CityHandle entry;
        entry.LanguageIndex = index;
        entry.Length = 1;
        entry.GeoAccessHandle = town.handle;
        entry.PhonemeIndex = phoneticIndex;
        entry.LengthPhoneme = 1;
        Check("writing a town record", level.AppendHandle(entry, number));
    }
    FlushAndClose("writing the City names", level.N());
    FlushAndClose("writing the City languages", level.SN());
    FlushAndClose("writing the City phonetic names", level.P());
    FlushAndClose("writing the City phonetic languages", level.SP());
    FlushAndClose("writing the City records", level.S());
}

// One run of a relation index: the child records of one parent with their keys.
struct Run {
    // The region's record number, repeated here because the runs are moved out of the map keyed by
    // it.
    uint32_t parent = 0;
    // With the key first, a plain sort orders by key and settles equal keys by record number.
    std::vector<std::pair<std::string, uint32_t>> children; // key, record number
};

} // namespace

// Lowers the whole text first, then squeezes blanks byte by byte, which UTF-8 allows because no
// byte of a longer character equals a space or tab. " Bad \t Homburg " becomes "bad homburg";
// other white space passes through.
std::string NormalisedName(const std::string& name) {
    Utf8String lower(name.c_str());
    lower.MakeLowerUnicode();
    std::string text = lower.CStr();
    std::string out;
    bool blank = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t') {
            // A blank is only remembered and gets written when the next word starts, so leading
            // and trailing ones leave nothing behind.
            blank = !out.empty();
            continue;
        }
        if (blank) {
            out += ' ';
            blank = false;
        }
        out += c;
    }
    return out;
}

std::vector<IndexedName> BuildAddressIndex(const std::string& folder, const std::string& base,
                                           CDataAccessManager_Impl& manager,
                                           const std::vector<RelationFiles>& relations) {
    const std::string dir = folder + "/";
    const WideString wideFolder = WideString::FromUtf8(folder.c_str());
    const WideString wideBase = WideString::FromUtf8(base.c_str());
    WriteEmptyAddressIndex(folder, relations);

    MapContent content;
    std::map<uint64_t, uint32_t> regionNumbers;
    {
        // The empty index opens, and its levels walk the map data.
        CAddressDatabase database{&manager};
        Check("setting the database path", database.SetPath(wideFolder, wideBase));
        Check("opening the empty index", database.Open(0));
        content = WalkMap(database);
        database.Close();
    }
    {
        // This database gets its path but is not opened while the level files are written. The
        // level writers and rule tables use its source and languages, so it closes after the last
        // Load.
        CAddressDatabase database{&manager};
        Check("opening the map data", database.SetPath(wideFolder, wideBase));
        WriteRegions(dir, base, &database.Source(), content, regionNumbers);
        WriteTowns(dir, base, &database.Source(), content);
        // The rule tables from the built-in rows, the languages resolved by this map.
        PhonemeTable phonemes;
        phonemes.SetSource(&database.Languages());
        phonemes.SetDirectory(dir);
        Check("writing the phoneme table", phonemes.Load(true, Version11()));
        SpecialCharacterTable specialCharacters;
        specialCharacters.SetSource(&database.Languages());
        specialCharacters.SetDirectory(dir);
        Check("writing the special-character table", specialCharacters.Load(true, Version11()));
        database.Close();
    }

    // The runs: the towns under their regions, keyed as the database computes the keys.
    std::map<std::string, std::vector<Run>> runs;
    {
        // Opened only after the levels are complete, since the keys are read by town record
        // number.
        CAddressDatabase database{&manager};
        Check("setting the database path", database.SetPath(wideFolder, wideBase));
        Check("opening the database", database.Open(0));
        // Keys are made with the database's own preprocessor, as its searches make them.
        CPreprocessor::SetInstance(&database.Preprocessor());
        for (const char* relation : kTownRelations) {
            IndexDatabase* index = database.FindIndex(relation);
            const bool phonetic = std::string(relation).ends_with(".SP");
            std::map<uint32_t, Run> byParent;
            for (size_t i = 0; i < content.towns.size(); ++i) {
                const auto found = regionNumbers.find(content.towns[i].parent);
                if (found == regionNumbers.end()) {
                    continue;
                }
                // Record numbers start at 1, so the town at position 0 is record 1; the writing
                // pass reverses this with child - 1.
                const auto number = static_cast<uint32_t>(i + 1);
                Utf8String key;
                uint16_t language = 0;
                Check("computing a town key", index->GetEntryIndex().Connection()->ReadKey(
                                                  number, 0, phonetic, key, language));
                Run& run = byParent[found->second];
                run.parent = found->second;
                run.children.emplace_back(key.CStr(), number);
            }
            // The map yields regions in ascending record number, which the single forward pass of
            // the writer depends on.
            for (auto& [parent, run] : byParent) {
                std::sort(run.children.begin(), run.children.end());
                runs[relation].push_back(std::move(run));
            }
        }
        // The shared instance points into this database, so it is cleared before the database
        // closes and goes out of scope.
        CPreprocessor::SetInstance(nullptr);
        database.Close();
    }

    std::vector<IndexedName> indexed;
    CAddressDatabase writer{&manager};
    Check("setting the writer's path", writer.SetPath(wideFolder, wideBase));
    for (const char* relation : kTownRelations) {
        IndexDatabase* index = writer.FindIndex(relation);
        Check("creating a relation index", index->CreateFiles(Version11()));
        const std::vector<Run>& relationRuns = runs[relation];
        auto next = relationRuns.begin();
        // Both numbers run on across the regions of one relation and start again for the next.
        uint32_t list = 0;
        uint32_t entry = 0;
        // Each region gets a connector, even without towns, so that connectors line up with region
        // numbers. With two towns in region 1, none in 2 and one in 3, the lists span entries 1 to
        // 2 and 3 to 3, and the connectors hold lists 1, 0 and 2.
        for (uint32_t region = 1; region <= regionNumbers.size(); ++region) {
            uint32_t number = 0;
            if (next == relationRuns.end() || next->parent != region) {
                Check("writing a connector", index->AppendConnector({0, 0}, number));
                continue;
            }
            const uint32_t first = entry + 1;
            for (const auto& [key, child] : next->children) {
                Check("writing an index entry", index->AppendIndexEntry(child, 0, entry));
                // Reports the map's own spelling, not the normalised one; a town appears once for
                // each relation.
                indexed.push_back({relation, region, child, content.towns[child - 1].name});
            }
            Check("writing a list entry",
                  index->AppendList({kDefaultLanguage, first, entry}, list));
            Check("writing a connector", index->AppendConnector({list, 0}, number));
            ++next;
        }
        Check("closing a relation index", index->Close());
    }
    writer.Close();
    return indexed;
}

} // namespace addressindex
