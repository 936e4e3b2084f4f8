#include "testing/builders/AddressIndexBuilder.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "common/text/Utf8String.h"
#include "common/text/WideString.h"
#include "kernel/geoaccess/access/CountryData.h"
#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/GeoAccessSource.h"
#include "kernel/geoaccess/cursors/GeoRecordCursors.h"
#include "kernel/geoaccess/cursors/LineRecordCursor.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/IndexRecords.h"
#include "kernel/locating/index/WordList.h"
#include "testing/builders/SampleMap.h"

namespace addressindex {

namespace {

constexpr int32_t kStandard = 1;
constexpr int32_t kPhonetic = 2;
// The sample maps are German maps: their names are indexed in German, as a real index holds a
// map's names in their language, so that the German special characters and phoneme rules make
// their keys ("Hauptstraße" and "hauptstrasse" alike). A map without that language indexes
// them under the default language "0".
constexpr const char* kNameLanguageCode = "GER";
constexpr uint16_t kFallbackLanguage = 48;
uint16_t kDefaultLanguage = kFallbackLanguage; // set per build from the map's language table
constexpr size_t kRegionNameTypes = 5;
// Level codes of the levels whose names the multi-word indices hold.
constexpr int32_t kRegionLevel = 2;
constexpr int32_t kCityLevel = 4;
constexpr int32_t kCity2Level = 8;
constexpr int32_t kStreetLevel = 32;
constexpr int32_t kTownLevel = 128;

// The region types of the index: countries, then one type per level below them.
constexpr int32_t kCountryType = 3;
constexpr int32_t kStateType = 4;
// The name type under which the Region level holds a state's code ("BE" for Berlin).
constexpr size_t kStateCodeNameType = 3;
// The codes of the German states, by their names on the map; the map's region records carry
// none, so a state of this table gets its code under kStateCodeNameType, every other name
// type of a state being its name.
constexpr std::pair<const char*, const char*> kStateCodes[] = {{"Baden-Württemberg", "BW"},
                                                               {"Bayern", "BY"},
                                                               {"Berlin", "BE"},
                                                               {"Brandenburg", "BB"},
                                                               {"Bremen", "HB"},
                                                               {"Hamburg", "HH"},
                                                               {"Hessen", "HE"},
                                                               {"Mecklenburg-Vorpommern", "MV"},
                                                               {"Niedersachsen", "NI"},
                                                               {"Nordrhein-Westfalen", "NW"},
                                                               {"Rheinland-Pfalz", "RP"},
                                                               {"Saarland", "SL"},
                                                               {"Sachsen", "SN"},
                                                               {"Sachsen-Anhalt", "ST"},
                                                               {"Schleswig-Holstein", "SH"},
                                                               {"Thüringen", "TH"}};

const char* StateCodeOf(const std::string& name) {
    for (const auto& [state, code] : kStateCodes) {
        if (name == state) {
            return code;
        }
    }
    return nullptr;
}
constexpr int32_t kDeepestRegionType = 31;
constexpr const char* kStreetRelations[] = {"City.Street.SN", "City.Street.SP"};
constexpr const char* kRegionStreetRelations[] = {"Region.Street.SN", "Region.Street.SP"};
constexpr const char* kHouseNumberRelation = "Street.HNr.SN";

void Check(const char* step, int32_t code) {
    if (code != 0) {
        throw std::runtime_error(std::string("address index builder: ") + step + " failed with " +
                                 std::to_string(code));
    }
}

uint64_t HandleOf(const GeoObjectId& id) {
    return static_cast<uint32_t>(id.low) | static_cast<uint64_t>(static_cast<uint32_t>(id.high))
                                               << 32;
}

struct MapTown {
    uint64_t handle = 0;
    std::string name;
    uint64_t parent = 0;     // its country's map object
    uint64_t parentTown = 0; // the map object its record names as parent town
    std::vector<std::string> postcodes;
    uint64_t region = 0; // the region its record names (its state), 0 until the walk ends
};

struct MapRegion {
    uint64_t handle = 0;    // unique among the data sets indexed together (RegionKey)
    uint64_t mapHandle = 0; // the region's object handle in its own data set
    std::string name;
    int32_t type = 0;    // region type of the index, from its depth below the country
    uint64_t parent = 0; // the region holding it; 0 for none
    // A country's codes from its map's country record, as the Region level's name types 1 to
    // 4 hold them: ISO2, ISO3, vehicle code, dialling code. Empty for other regions and when
    // the map has no record.
    std::array<std::string, 4> countryCodes;
    size_t dataSet = 0; // the number of its data set among those indexed together
};

// One step of the street line walk: one house-number range of a street line.
struct MapLine {
    uint64_t handle = 0;
    std::string name;
    uint64_t town = 0; // the town's map object
    std::string postcode;
    std::string firstNumber;
    std::string lastNumber;
};

struct MapContent {
    std::vector<MapRegion> regions; // by type, in name order within a type
    std::vector<MapTown> towns;
    std::vector<MapLine> lines;
};

// A street of the Street level: its name under one town and the line steps that carry its
// house numbers; its record stands for the first of them.
struct MapStreet {
    uint64_t town = 0;
    std::string name;
    std::vector<size_t> lines; // into MapContent::lines
};

// The streets of the lines, by town and name in the order of their first line.
std::vector<MapStreet> StreetsOf(const MapContent& content) {
    std::vector<MapStreet> streets;
    std::map<std::pair<uint64_t, std::string>, size_t> known;
    for (size_t i = 0; i < content.lines.size(); ++i) {
        const MapLine& line = content.lines[i];
        const auto [at, added] = known.try_emplace({line.town, line.name}, streets.size());
        if (added) {
            streets.push_back({line.town, line.name, {}});
        }
        streets[at->second].lines.push_back(i);
    }
    return streets;
}

// The country codes of the map data set's ".lv1" country record (its texts are ISO3, ISO2,
// vehicle code and dialling code), empty when the record cannot be read.
std::array<std::string, 4> CountryCodesOf(CAddressDatabase& database) {
    std::array<std::string, 4> codes;
    CDataAccess* lv1 = database.Source().GetDataAccess();
    std::unique_ptr<CCountryDataReader> reader =
        lv1 != nullptr ? lv1->CreateCountryDataReader() : nullptr;
    if (reader == nullptr || reader->Read() != 0) {
        return codes;
    }
    const int32_t order[4] = {1, 0, 2, 3};
    for (size_t i = 0; i < codes.size(); ++i) {
        codes[i] = reader->GetCodeText(order[i]).CStr();
    }
    return codes;
}

// The key of a region of the data set numbered dataSet among those indexed together: its object
// handle, except that a region record of the data set's global part (tile 0), whose handles
// every data set numbers alike, is told apart by its data set in the tile part.
uint64_t RegionKey(size_t dataSet, uint64_t handle) {
    if (dataSet == 0 || handle == 0 || (handle & 0xFFFFFFFFu) != 0) {
        return handle;
    }
    return handle | (0xFFFF0000u | (dataSet & 0xFFFFu));
}

// Sorts the regions as the region type index needs them: the records of a type together, and
// within a type's range in name order for its searches by name. The countries of several data
// sets keep the order of their data sets instead: the searches that start from a database's
// country (the suggestions, the town-level searches) look for it at the first Region record,
// which so stays the first data set's.
void SortRegions(std::vector<MapRegion>& regions) {
    std::stable_sort(regions.begin(), regions.end(), [](const MapRegion& a, const MapRegion& b) {
        const size_t first = a.type == kCountryType ? a.dataSet : 0;
        const size_t second = b.type == kCountryType ? b.dataSet : 0;
        return std::tuple(a.type, first, NormalisedName(a.name)) <
               std::tuple(b.type, second, NormalisedName(b.name));
    });
}

// The content of the data set numbered dataSet among those indexed together.
MapContent WalkMap(CAddressDatabase& database, size_t dataSet) {
    MapContent content;
    const std::array<std::string, 4> countryCodes = CountryCodesOf(database);
    RegionRecordCursor region(nullptr);
    for (int32_t code = database.Region().Reader().First(region); code == 0;
         code = database.Region().Reader().Next(region)) {
        Utf8String name;
        int32_t found = 0;
        GeoObjectId id;
        if (region.GetName(0, name, found) == 0 && region.GetID(id) == 0 && !name.IsEmpty()) {
            GeoObjectId parent{0, 0};
            region.GetParentID(parent);
            content.regions.push_back(
                {RegionKey(dataSet, HandleOf(id)),
                 HandleOf(id),
                 name.CStr(),
                 region.GetType(),
                 HandleOf(parent) == HandleOf(id) ? 0 : RegionKey(dataSet, HandleOf(parent)),
                 {},
                 dataSet});
        }
    }
    // The index numbers its regions by their depth below the country, whatever type the map
    // gives them: the country is region type 3, its states 4, the regions below a state 5 and so
    // on. The search looks for countries under type 3 and checks states under type 4.
    std::map<uint64_t, uint64_t> parents;
    for (const MapRegion& held : content.regions) {
        parents[held.handle] = held.parent;
    }
    for (MapRegion& held : content.regions) {
        int32_t depth = 0;
        // A damaged parent chain (a loop) ends at the deepest type.
        for (uint64_t parent = held.parent;
             parent != 0 && parents.count(parent) != 0 && depth < kDeepestRegionType - kCountryType;
             parent = parents[parent]) {
            ++depth;
        }
        held.type = kCountryType + depth;
        if (held.type == kCountryType) {
            held.countryCodes = countryCodes;
        }
    }
    SortRegions(content.regions);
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
        auto known = std::find_if(content.towns.begin(), content.towns.end(),
                                  [&](const MapTown& t) { return t.handle == handle; });
        if (known == content.towns.end()) {
            GeoObjectId parentTown{0, 0};
            town.GetParentRecord(parentTown);
            content.towns.push_back({handle,
                                     name.CStr(),
                                     RegionKey(dataSet, HandleOf(parent)),
                                     HandleOf(parentTown),
                                     {}});
            known = content.towns.end() - 1;
        }
        Utf8String postcode;
        if (town.GetPostcode(postcode) == 0 && !postcode.IsEmpty()) {
            known->postcodes.emplace_back(postcode.CStr());
        }
    }
    // The search reaches a map's towns from its country: the region relations list a town under
    // the country at the top of its region chain, not under its state.
    // A city record's parent reference names a parent city only; a town without a region of
    // its own lies in the data set's country.
    uint64_t country = 0;
    for (const MapRegion& held : content.regions) {
        if (parents.count(held.parent) == 0 && country == 0) {
            country = held.handle;
        }
    }
    for (MapTown& held : content.towns) {
        if (parents.count(held.parent) == 0) {
            held.parent = country;
        }
        held.region = held.parent;
        std::set<uint64_t> passed;
        while (parents.count(held.parent) != 0 && parents.count(parents.at(held.parent)) != 0 &&
               passed.insert(held.parent).second) {
            held.parent = parents.at(held.parent);
        }
    }
    // Street lines with a name and a town; one step per house-number range.
    LineRecordCursor line(nullptr);
    for (int32_t code = database.Street().Reader().First(line); code == 0;
         code = database.Street().Reader().Next(line)) {
        MapLine step;
        Utf8String name;
        Utf8String postcode;
        Utf8String first;
        Utf8String last;
        step.handle = line.GetHandle();
        if (line.GetName(0, name, nullptr) != 0 || name.IsEmpty() ||
            line.GetParentRecord(step.town) != 0) {
            continue;
        }
        line.GetPostcode(postcode);
        line.GetFirstHouseNumber(first);
        line.GetLastHouseNumber(last);
        step.name = name.CStr();
        step.postcode = postcode.CStr();
        step.firstNumber = first.CStr();
        step.lastNumber = last.CStr();
        content.lines.push_back(std::move(step));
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

// The words of a level's names as its multi-word indices hold them (the search's key steps,
// standard and phonetic), and where each word's text lies in the level's name files.
struct LevelWords {
    std::map<std::string, std::vector<std::string>> standard; // by stored name
    std::map<std::string, std::vector<std::string>> phonetic;
    std::map<std::string, uint32_t> standardOffsets; // by word
    std::map<std::string, uint32_t> phoneticOffsets;
};

// Appends every word of the level's names once, in byte order, to its standard and phonetic
// names, and keeps their offsets.
template <typename Access> void AppendWords(Access& level, LevelWords& words) {
    std::set<std::string> standard;
    std::set<std::string> phonetic;
    for (const auto& [name, list] : words.standard) {
        standard.insert(list.begin(), list.end());
    }
    for (const auto& [name, list] : words.phonetic) {
        phonetic.insert(list.begin(), list.end());
    }
    for (const std::string& word : standard) {
        Check("writing a word", level.AppendName(Utf8String::FromUtf8(word.c_str()),
                                                 words.standardOffsets[word], kStandard));
    }
    for (const std::string& word : phonetic) {
        Check("writing a phonetic word", level.AppendName(Utf8String::FromUtf8(word.c_str()),
                                                          words.phoneticOffsets[word], kPhonetic));
    }
}

// Writes the Region level: one record per region, its name under every name type.
void WriteRegions(const std::string& dir, const std::string& base, GeoAccessSource* source,
                  const MapContent& content, std::map<uint64_t, uint32_t>& numbers,
                  LevelWords& words) {
    RegionPrimaryDataAccess level;
    level.SetDirectory(dir);
    level.SetBaseName(base);
    Check("creating the Region level", level.CreateFiles(Version11(), source, kStandard));
    std::map<int32_t, std::pair<int32_t, int32_t>> types; // first and last record
    for (const MapRegion& region : content.regions) {
        const uint64_t handle = region.handle;
        const std::string& mapName = region.name;
        uint32_t offset = 0;
        uint32_t index = 0;
        uint32_t number = 0;
        Check("writing a region name",
              level.AppendName(Utf8String::FromUtf8(NormalisedName(mapName).c_str()), offset,
                               kStandard));
        Check("writing a region language entry",
              level.AppendLanguageEntry({offset, kDefaultLanguage}, index, kStandard));
        RegionHandle entry;
        entry.LanguageIndex = index;
        entry.Length = 1;
        entry.GeoAccessHandle = region.mapHandle;
        // Name types 1 to 4 of a country are its codes; a state's type 3 is its code; every
        // other name type is the region's name.
        entry.NameOffset.fill(offset);
        if (const char* code = region.type == kStateType ? StateCodeOf(mapName) : nullptr) {
            Check("writing a state code",
                  level.AppendName(Utf8String::FromUtf8(NormalisedName(code).c_str()),
                                   entry.NameOffset[kStateCodeNameType - 1], kStandard));
        }
        if (region.type == kCountryType) {
            for (size_t type = 0; type < region.countryCodes.size(); ++type) {
                const std::string& code = region.countryCodes[type];
                if (!code.empty()) {
                    Check("writing a country code",
                          level.AppendName(Utf8String::FromUtf8(NormalisedName(code).c_str()),
                                           entry.NameOffset[type], kStandard));
                }
            }
        }
        Check("writing a region record", level.AppendHandle(entry, number));
        numbers[handle] = number;
        auto range = types.try_emplace(region.type, static_cast<int32_t>(number), 0).first;
        range->second.second = static_cast<int32_t>(number);
    }
    for (const auto& [type, range] : types) {
        Check("setting a region type range",
              level.SetRegionTypeRange(static_cast<uint32_t>(type), range.first, range.second));
    }
    Check("writing the region type table", level.WriteRegionTypeTable());
    // "RegionType.Region.SN": one entry per region record, in record order, so that a type's
    // range of records is also its range of entries.
    IndexDatabaseLayout byType;
    for (const MapRegion& region : content.regions) {
        byType.entries.push_back({numbers.at(region.handle), 0});
    }
    WriteIndexDatabase(dir, CRegionTypeIndex::kName, byType);
    static_assert(sizeof(RegionHandle::NameOffset) / sizeof(uint32_t) == kRegionNameTypes);
    // The Region level has standard names only; its multi-word index reads its words there.
    AppendWords(level, words);
    FlushAndClose("writing the Region names", level.N());
    FlushAndClose("writing the Region languages", level.SN());
    FlushAndClose("writing the Region records", level.S());
}

// Writes the City level: one record per town, standard and phonetic name alike.
void WriteTowns(const std::string& dir, const std::string& base, GeoAccessSource* source,
                const MapContent& content, std::map<uint64_t, uint32_t>& numbers,
                LevelWords& words) {
    CityPrimaryDataAccess level;
    level.SetDirectory(dir);
    level.SetBaseName(base);
    Check("creating the City level", level.CreateFiles(Version11(), source, kStandard));
    Check("creating the City phonetic names", level.CreateFiles(Version11(), source, kPhonetic));
    for (const MapTown& town : content.towns) {
        const Utf8String name = Utf8String::FromUtf8(NormalisedName(town.name).c_str());
        uint32_t offset = 0;
        uint32_t phoneticOffset = 0;
        uint32_t index = 0;
        uint32_t phoneticIndex = 0;
        uint32_t number = 0;
        Check("writing a town name", level.AppendName(name, offset, kStandard));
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
        numbers[town.handle] = number;
    }
    AppendWords(level, words);
    FlushAndClose("writing the City names", level.N());
    FlushAndClose("writing the City languages", level.SN());
    FlushAndClose("writing the City phonetic names", level.P());
    FlushAndClose("writing the City phonetic languages", level.SP());
    FlushAndClose("writing the City records", level.S());
}

// Appends a City2 or Town record of the town: its name standard and phonetic under the
// default language, the postcode (none: offset 0) and the town's first postcode as its
// representative. The record number.
template <typename Access, typename Handle>
uint32_t AppendTownRecord(Access& level, const MapTown& town, const std::string& postcode,
                          Handle entry) {
    const Utf8String name = Utf8String::FromUtf8(NormalisedName(town.name).c_str());
    uint32_t offset = 0;
    uint32_t phoneticOffset = 0;
    uint32_t index = 0;
    uint32_t phoneticIndex = 0;
    uint32_t number = 0;
    Check("writing a town name", level.AppendName(name, offset, kStandard));
    Check("writing a town phonetic name", level.AppendName(name, phoneticOffset, kPhonetic));
    entry.PostcodeOffset = 0;
    if (!postcode.empty()) {
        Check("writing a postcode", level.AppendName(Utf8String::FromUtf8(postcode.c_str()),
                                                     entry.PostcodeOffset, kStandard));
    }
    if (!town.postcodes.empty()) {
        Check("writing a representative postcode",
              level.AppendName(Utf8String::FromUtf8(town.postcodes.front().c_str()),
                               entry.RepPostcodeOffset, kStandard));
    }
    Check("writing a town language entry",
          level.AppendLanguageEntry({offset, kDefaultLanguage}, index, kStandard));
    Check("writing a town phonetic language entry",
          level.AppendLanguageEntry({phoneticOffset, kDefaultLanguage}, phoneticIndex, kPhonetic));
    entry.LanguageIndex = index;
    entry.GeoAccessHandle = town.handle;
    entry.PhonemeIndex = phoneticIndex;
    Check("writing a town record", level.AppendHandle(entry, number));
    return number;
}

// The Town level's records of one town: its own record and one per postcode, linked to it.
struct TownRecords {
    uint32_t own = 0;
    std::vector<uint32_t> postcodes; // as MapTown::postcodes
};

// Writes the Town level: per town its own record (PostcodeOffset 0) and a record per postcode
// whose LinkedIndex is the own record's number, each with the town's City record number as its
// extra value. The records by town.
std::vector<TownRecords> WriteTownLevel(const std::string& dir, const std::string& base,
                                        GeoAccessSource* source, const MapContent& content,
                                        const std::map<uint64_t, uint32_t>& cityNumbers,
                                        LevelWords& words) {
    TownPrimaryDataAccess level;
    level.SetDirectory(dir);
    level.SetBaseName(base);
    Check("creating the Town level", level.CreateFiles(Version11(), source, kStandard));
    Check("creating the Town phonetic names", level.CreateFiles(Version11(), source, kPhonetic));
    std::vector<TownRecords> numbers;
    for (const MapTown& town : content.towns) {
        TownRecords records;
        // Every record of a town carries the town's City record, under which "City.Street"
        // lists its streets: the street parent handle of the town-level street search.
        TownHandle own;
        own.ExtraValue = cityNumbers.at(town.handle);
        records.own = AppendTownRecord(level, town, std::string(), own);
        for (const std::string& postcode : town.postcodes) {
            TownHandle entry = own;
            entry.LinkedIndex = records.own;
            records.postcodes.push_back(AppendTownRecord(level, town, postcode, entry));
        }
        numbers.push_back(std::move(records));
    }
    AppendWords(level, words);
    FlushAndClose("writing the Town names", level.N());
    FlushAndClose("writing the Town languages", level.SN());
    FlushAndClose("writing the Town phonetic names", level.P());
    FlushAndClose("writing the Town phonetic languages", level.SP());
    FlushAndClose("writing the Town records", level.S());
    return numbers;
}

// One record of the City2 level: a town under one of its postcodes.
struct MapTownPostcode {
    size_t town = 0; // into MapContent::towns
    std::string postcode;
};

// The town of the map that the town's record names as the city it is part of, or null.
const MapTown* ParentTownOf(const MapContent& content, const MapTown& town) {
    for (const MapTown& other : content.towns) {
        if (town.parentTown != 0 && other.handle == town.parentTown && &other != &town) {
            return &other;
        }
    }
    return nullptr;
}

// A district without a postcode of its own has one record without postcode, under which its
// city lists it among its districts.
std::vector<MapTownPostcode> TownPostcodesOf(const MapContent& content) {
    std::vector<MapTownPostcode> records;
    for (size_t i = 0; i < content.towns.size(); ++i) {
        for (const std::string& postcode : content.towns[i].postcodes) {
            records.push_back({i, postcode});
        }
        if (content.towns[i].postcodes.empty() &&
            ParentTownOf(content, content.towns[i]) != nullptr) {
            records.push_back({i, std::string()});
        }
    }
    return records;
}

// Writes the City2 level: one record per town and postcode, the town's name standard and
// phonetic, the postcode, the town's first postcode as representative and the town's City
// record; the city-parts
// flag in the record file's header extension (set when a town's record names another town of
// the map as its parent). The record numbers by entry.
std::vector<uint32_t> WriteTownPostcodes(const std::string& dir, const std::string& base,
                                         GeoAccessSource* source, const MapContent& content,
                                         const std::vector<MapTownPostcode>& records,
                                         const std::map<uint64_t, uint32_t>& cityNumbers,
                                         LevelWords& words) {
    City2PrimaryDataAccess level;
    level.SetDirectory(dir);
    level.SetBaseName(base);
    Check("creating the City2 level", level.CreateFiles(Version11(), source, kStandard));
    Check("creating the City2 phonetic names", level.CreateFiles(Version11(), source, kPhonetic));
    const bool cityParts =
        std::any_of(content.towns.begin(), content.towns.end(), [&](const MapTown& town) {
            return std::any_of(
                content.towns.begin(), content.towns.end(), [&](const MapTown& other) {
                    return other.handle == town.parentTown && other.handle != town.handle;
                });
        });
    const uint8_t flag = cityParts ? 1 : 0;
    Check("writing the city-parts flag", level.S().WriteHeaderExtension(&flag, 1));
    std::vector<uint32_t> numbers;
    for (const MapTownPostcode& record : records) {
        const MapTown& town = content.towns[record.town];
        // The City record of the town, by which a postcode found without its town leads to it.
        City2Handle entry;
        entry.Reserved2 = cityNumbers.at(town.handle);
        numbers.push_back(AppendTownRecord(level, town, record.postcode, entry));
    }
    AppendWords(level, words);
    FlushAndClose("writing the City2 names", level.N());
    FlushAndClose("writing the City2 languages", level.SN());
    FlushAndClose("writing the City2 phonetic names", level.P());
    FlushAndClose("writing the City2 phonetic languages", level.SP());
    FlushAndClose("writing the City2 records", level.S());
    return numbers;
}

// Writes the Street level: one record per street of a town, standard and phonetic name alike
// under one language index, the postcode of its first line as its representative postcode;
// the names are left as "Street.N.nam" and "Street.P.nam", where the opening side reads them.
// The record numbers by street.
std::vector<uint32_t> WriteStreets(const std::string& dir, const std::string& base,
                                   GeoAccessSource* source, const MapContent& content,
                                   const std::vector<MapStreet>& streets, LevelWords& words) {
    StreetPrimaryDataAccess level;
    level.SetDirectory(dir);
    level.SetBaseName(base);
    Check("creating the Street level", level.CreateFiles(Version11(), source, kStandard));
    Check("creating the Street phonetic names", level.CreateFiles(Version11(), source, kPhonetic));
    std::vector<uint32_t> numbers;
    for (const MapStreet& street : streets) {
        const Utf8String name = Utf8String::FromUtf8(NormalisedName(street.name).c_str());
        const std::string& postcode = content.lines[street.lines.front()].postcode;
        uint32_t offset = 0;
        uint32_t phoneticOffset = 0;
        uint32_t postcodeOffset = 0;
        uint32_t index = 0;
        uint32_t phoneticIndex = 0;
        uint32_t number = 0;
        Check("writing a street name", level.AppendName(name, offset, kStandard));
        Check("writing a street phonetic name", level.AppendName(name, phoneticOffset, kPhonetic));
        Check("writing a street postcode",
              level.AppendName(Utf8String::FromUtf8(postcode.c_str()), postcodeOffset, kStandard));
        Check("writing a street language entry",
              level.AppendLanguageEntry({offset, kDefaultLanguage}, index, kStandard));
        Check("writing a street phonetic language entry",
              level.AppendLanguageEntry({phoneticOffset, kDefaultLanguage}, phoneticIndex,
                                        kPhonetic));
        // The phonetic fill reads its language entry at the standard entry's index.
        if (index != phoneticIndex) {
            throw std::runtime_error("address index builder: street language entries diverge");
        }
        StreetHandle entry;
        entry.LanguageIndex = index;
        entry.GeoAccessHandle = content.lines[street.lines.front()].handle;
        entry.RepPostcodeOffset = postcodeOffset;
        Check("writing a street record", level.AppendHandle(entry, number));
        numbers.push_back(number);
    }
    AppendWords(level, words);
    FlushAndClose("writing the Street names", level.N());
    FlushAndClose("writing the Street languages", level.SN());
    FlushAndClose("writing the Street phonetic names", level.P());
    FlushAndClose("writing the Street phonetic languages", level.SP());
    FlushAndClose("writing the Street records", level.S());
    std::filesystem::rename(dir + "Street.SN.nam", dir + "Street.N.nam");
    std::filesystem::rename(dir + "Street.SP.nam", dir + "Street.P.nam");
    return numbers;
}

// Writes the HNr level: one record per line step, in walk order (record number = step + 1
// when every step is written). The record numbers by line.
std::vector<uint32_t> WriteHouseNumbers(const std::string& dir, const std::string& base,
                                        GeoAccessSource* source, const MapContent& content) {
    HNrPrimaryDataAccess level;
    level.SetDirectory(dir);
    level.SetBaseName(base);
    Check("creating the HNr level", level.CreateFiles(Version11(), source, kStandard));
    std::vector<uint32_t> numbers;
    for (const MapLine& line : content.lines) {
        HNrHandle entry;
        entry.GeoAccessHandle = line.handle;
        uint32_t number = 0;
        Check("writing a house-number record", level.AppendHandle(entry, number));
        numbers.push_back(number);
    }
    FlushAndClose("writing the HNr records", level.S());
    return numbers;
}

// One run of a relation index: the child records of one parent with their keys.
struct Run {
    uint32_t parent = 0;
    std::vector<std::pair<std::string, uint32_t>> children; // key, record number
};

} // namespace

std::string NormalisedName(const std::string& name) {
    Utf8String lower = Utf8String::FromUtf8(name.c_str());
    lower.MakeLowerUnicode();
    std::string text = lower.CStr();
    std::string out;
    bool blank = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t') {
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
    return BuildAddressIndex(folder, std::vector<std::string>{base}, manager, relations);
}

std::vector<IndexedName> BuildAddressIndex(const std::string& folder,
                                           const std::vector<std::string>& bases,
                                           CDataAccessManager_Impl& manager,
                                           const std::vector<RelationFiles>& relations) {
    if (bases.empty()) {
        throw std::invalid_argument("address index builder: no data set to index");
    }
    const std::string dir = folder + "/";
    const WideString wideFolder = WideString::FromUtf8(folder.c_str());
    // The files the levels are created with are named by the folder alone; the first data set
    // lends them its map data.
    const std::string& base = bases.front();
    const WideString wideBase = WideString::FromUtf8(base.c_str());
    WriteEmptyAddressIndex(folder, relations);

    MapContent content;
    for (size_t dataSet = 0; dataSet < bases.size(); ++dataSet) {
        // The empty index opens, and its levels walk the map data.
        CAddressDatabase database{&manager};
        Check("setting the database path",
              database.SetPath(wideFolder, WideString::FromUtf8(bases[dataSet].c_str())));
        Check("opening the empty index", database.Open(0));
        MapContent own = WalkMap(database, dataSet);
        database.Close();
        content.regions.insert(content.regions.end(), own.regions.begin(), own.regions.end());
        content.towns.insert(content.towns.end(), own.towns.begin(), own.towns.end());
        content.lines.insert(content.lines.end(), own.lines.begin(), own.lines.end());
    }
    SortRegions(content.regions);
    const std::vector<MapStreet> streets = StreetsOf(content);
    std::map<uint64_t, uint32_t> regionNumbers;
    std::map<uint64_t, uint32_t> townNumbers;
    const std::vector<MapTownPostcode> townPostcodes = TownPostcodesOf(content);
    std::vector<uint32_t> city2Numbers;
    std::vector<TownRecords> townRecords;
    std::vector<uint32_t> streetNumbers;
    std::vector<uint32_t> lineNumbers;
    {
        // The rule tables from the built-in rows, the languages resolved by this map.
        CAddressDatabase database{&manager};
        Check("opening the map data", database.SetPath(wideFolder, wideBase));
        const std::optional<int16_t> german =
            database.Languages().LanguageId(Utf8String(kNameLanguageCode));
        kDefaultLanguage = german ? static_cast<uint16_t>(*german) : kFallbackLanguage;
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
    // The words of the names, made by the database's preprocessor with these rule tables.
    std::map<int32_t, LevelWords> words; // by level code
    {
        CAddressDatabase database{&manager};
        Check("setting the database path", database.SetPath(wideFolder, wideBase));
        Check("opening the rule tables", database.Open(0));
        auto add = [&](int32_t level, const std::string& mapName) {
            const std::string name = NormalisedName(mapName);
            const int32_t fieldType = level == kStreetLevel ? aftSTREET : aftSTRING;
            for (const bool phonetic : {false, true}) {
                WordList list;
                Utf8String processed;
                // The search takes its query words whatever the dictionary steps answer (a
                // database without dictionaries answers -4112); the words are made alike.
                database.Preprocessor().PreprocessText(
                    Utf8String::FromUtf8(name.c_str()),
                    phonetic ? indexsearch::kPhoneticKeySteps : indexsearch::kKeySteps,
                    kDefaultLanguage, fieldType, processed, list);
                std::vector<std::string>& out =
                    phonetic ? words[level].phonetic[name] : words[level].standard[name];
                out.clear();
                for (int32_t i = 0; i < list.Count(); ++i) {
                    out.emplace_back(list[i].text.CStr());
                }
            }
        };
        for (const MapTown& town : content.towns) {
            for (const int32_t level : {kCityLevel, kCity2Level, kTownLevel}) {
                add(level, town.name);
            }
        }
        for (const MapStreet& street : streets) {
            add(kStreetLevel, street.name);
        }
        for (const MapRegion& region : content.regions) {
            add(kRegionLevel, region.name);
        }
        // The Region level has no phonetic names.
        words[kRegionLevel].phonetic.clear();
        database.Close();
    }
    {
        CAddressDatabase database{&manager};
        Check("opening the map data", database.SetPath(wideFolder, wideBase));
        WriteRegions(dir, base, &database.Source(), content, regionNumbers, words[kRegionLevel]);
        WriteTowns(dir, base, &database.Source(), content, townNumbers, words[kCityLevel]);
        city2Numbers = WriteTownPostcodes(dir, base, &database.Source(), content, townPostcodes,
                                          townNumbers, words[kCity2Level]);
        townRecords =
            WriteTownLevel(dir, base, &database.Source(), content, townNumbers, words[kTownLevel]);
        streetNumbers =
            WriteStreets(dir, base, &database.Source(), content, streets, words[kStreetLevel]);
        lineNumbers = WriteHouseNumbers(dir, base, &database.Source(), content);
        database.Close();
    }

    // Every relation written: its parent count and its (parent, child, map name) links.
    struct Link {
        uint32_t parent = 0;
        uint32_t child = 0;
        std::string mapName;
        std::string firstNumber;
        std::string lastNumber;
    };
    struct Relation {
        const char* name = nullptr;
        uint32_t parents = 0;
        bool keyed = true; // house numbers are compared with every range of a run
        std::vector<Link> links;
    };
    std::vector<Relation> written;
    for (const char* name : {"Region.City.SN", "Region.City.SP"}) {
        Relation relation{name, static_cast<uint32_t>(regionNumbers.size()), true, {}};
        for (const MapTown& town : content.towns) {
            const auto region = regionNumbers.find(town.parent);
            if (region != regionNumbers.end()) {
                relation.links.push_back(
                    {region->second, townNumbers.at(town.handle), town.name, {}, {}});
            }
        }
        written.push_back(std::move(relation));
    }
    for (const char* name : kStreetRelations) {
        Relation relation{name, static_cast<uint32_t>(townNumbers.size()), true, {}};
        for (size_t i = 0; i < streets.size(); ++i) {
            const auto town = townNumbers.find(streets[i].town);
            if (town != townNumbers.end()) {
                relation.links.push_back({town->second, streetNumbers[i], streets[i].name, {}, {}});
            }
        }
        written.push_back(std::move(relation));
    }
    // The streets under the regions of their towns.
    for (const char* name : kRegionStreetRelations) {
        Relation relation{name, static_cast<uint32_t>(regionNumbers.size()), true, {}};
        for (size_t i = 0; i < streets.size(); ++i) {
            for (const MapTown& town : content.towns) {
                const auto region = regionNumbers.find(town.parent);
                if (town.handle == streets[i].town && region != regionNumbers.end()) {
                    relation.links.push_back(
                        {region->second, streetNumbers[i], streets[i].name, {}, {}});
                }
            }
        }
        written.push_back(std::move(relation));
    }
    // The towns by postcode under their regions and under themselves, by name and by postcode;
    // the districts also by name under the city they are part of.
    struct TownPostcodeRelation {
        const char* name;
        bool underRegion;
        bool byPostcode;
    };
    const TownPostcodeRelation kTownPostcodeRelations[] = {
        {"City.City2.SN", false, false},   {"City.City2.SP", false, false},
        {"Region.City2.SN", true, false},  {"Region.City2.SP", true, false},
        {"City.Postcode.SN", false, true}, {"Region.Postcode.SN", true, true}};
    for (const TownPostcodeRelation& kind : kTownPostcodeRelations) {
        Relation relation{
            kind.name,
            static_cast<uint32_t>(kind.underRegion ? regionNumbers.size() : townNumbers.size()),
            true,
            {}};
        for (size_t i = 0; i < townPostcodes.size(); ++i) {
            const MapTown& town = content.towns[townPostcodes[i].town];
            if (kind.byPostcode && townPostcodes[i].postcode.empty()) {
                continue;
            }
            const MapTown* city = ParentTownOf(content, town);
            if (!kind.underRegion && !kind.byPostcode && city != nullptr) {
                relation.links.push_back(
                    {townNumbers.at(city->handle), city2Numbers[i], town.name, {}, {}});
            }
            uint32_t parent = townNumbers.at(town.handle);
            if (kind.underRegion) {
                const auto region = regionNumbers.find(town.parent);
                if (region == regionNumbers.end()) {
                    continue;
                }
                parent = region->second;
            }
            relation.links.push_back({parent,
                                      city2Numbers[i],
                                      kind.byPostcode ? townPostcodes[i].postcode : town.name,
                                      {},
                                      {}});
        }
        written.push_back(std::move(relation));
    }
    // The Town level: the towns by name and their postcode records by postcode under their
    // regions, and from every Town record back to its region.
    uint32_t townLevelRecords = 0;
    for (const TownRecords& records : townRecords) {
        townLevelRecords += 1 + static_cast<uint32_t>(records.postcodes.size());
    }
    for (const char* name : {"Region.Town.SN", "Region.Town.SP", "Region.TownPostcode.SN"}) {
        const bool byPostcode = std::string(name) == "Region.TownPostcode.SN";
        Relation relation{name, static_cast<uint32_t>(regionNumbers.size()), true, {}};
        for (size_t i = 0; i < content.towns.size(); ++i) {
            const MapTown& town = content.towns[i];
            const auto region = regionNumbers.find(town.parent);
            if (region == regionNumbers.end()) {
                continue;
            }
            if (!byPostcode) {
                relation.links.push_back({region->second, townRecords[i].own, town.name, {}, {}});
                continue;
            }
            for (size_t p = 0; p < town.postcodes.size(); ++p) {
                relation.links.push_back(
                    {region->second, townRecords[i].postcodes[p], town.postcodes[p], {}, {}});
            }
        }
        written.push_back(std::move(relation));
    }
    {
        Relation relation{"Town.Region.SN", townLevelRecords, true, {}};
        for (size_t i = 0; i < content.towns.size(); ++i) {
            const auto region = regionNumbers.find(content.towns[i].region);
            if (region == regionNumbers.end()) {
                continue;
            }
            const auto regionName =
                std::find_if(content.regions.begin(), content.regions.end(),
                             [&](const MapRegion& r) { return r.handle == region->first; });
            relation.links.push_back(
                {townRecords[i].own, region->second, regionName->name, {}, {}});
            for (const uint32_t record : townRecords[i].postcodes) {
                relation.links.push_back({record, region->second, regionName->name, {}, {}});
            }
        }
        written.push_back(std::move(relation));
    }
    {
        // A town's children in the Town level: its postcode records and the own records of
        // the towns that name it as their parent town (its districts).
        Relation relation{"Town.Town.SN", townLevelRecords, true, {}};
        for (size_t i = 0; i < content.towns.size(); ++i) {
            const MapTown& town = content.towns[i];
            for (size_t p = 0; p < town.postcodes.size(); ++p) {
                relation.links.push_back(
                    {townRecords[i].own, townRecords[i].postcodes[p], town.name, {}, {}});
            }
            for (size_t d = 0; d < content.towns.size(); ++d) {
                const MapTown& district = content.towns[d];
                if (d != i && district.parentTown == town.handle) {
                    relation.links.push_back(
                        {townRecords[i].own, townRecords[d].own, district.name, {}, {}});
                }
            }
        }
        written.push_back(std::move(relation));
    }
    {
        Relation relation{kHouseNumberRelation, static_cast<uint32_t>(streets.size()), false, {}};
        for (size_t i = 0; i < streets.size(); ++i) {
            for (const size_t line : streets[i].lines) {
                const MapLine& step = content.lines[line];
                if (!step.firstNumber.empty()) {
                    relation.links.push_back({streetNumbers[i], lineNumbers[line], streets[i].name,
                                              step.firstNumber, step.lastNumber});
                }
            }
        }
        written.push_back(std::move(relation));
    }

    // Relations that exist only in their multi-word form, named by a standard stem: the
    // regions under the regions that hold them.
    std::vector<Relation> multiWordOnly;
    {
        Relation relation{
            "Region.RegionPostcode.SN", static_cast<uint32_t>(regionNumbers.size()), true, {}};
        for (const MapRegion& region : content.regions) {
            const auto parent = regionNumbers.find(region.parent);
            if (parent != regionNumbers.end()) {
                relation.links.push_back(
                    {parent->second, regionNumbers.at(region.handle), region.name, {}, {}});
            }
        }
        multiWordOnly.push_back(std::move(relation));
    }

    // The runs, keyed as the database computes the keys.
    std::map<std::string, std::vector<Run>> runs;
    {
        CAddressDatabase database{&manager};
        Check("setting the database path", database.SetPath(wideFolder, wideBase));
        Check("opening the database", database.Open(0));
        // The index connections make the keys with the database's own preprocessor, as its
        // searches make them.
        for (const Relation& relation : written) {
            IndexDatabase* index = database.FindIndex(relation.name);
            const bool phonetic = std::string(relation.name).ends_with(".SP");
            std::map<uint32_t, Run> byParent;
            for (const Link& link : relation.links) {
                Utf8String key;
                uint16_t language = 0;
                if (relation.keyed) {
                    Check("computing a key", index->GetEntryIndex().Connection()->ReadKey(
                                                 link.child, 0, phonetic, key, language));
                }
                Run& run = byParent[link.parent];
                run.parent = link.parent;
                run.children.emplace_back(key.CStr(), link.child);
            }
            for (auto& [parent, run] : byParent) {
                if (relation.keyed) {
                    std::sort(run.children.begin(), run.children.end());
                }
                runs[relation.name].push_back(std::move(run));
            }
        }
        database.Close();
    }

    std::vector<IndexedName> indexed;
    CAddressDatabase writer{&manager};
    Check("setting the writer's path", writer.SetPath(wideFolder, wideBase));
    for (const Relation& relation : written) {
        IndexDatabase* index = writer.FindIndex(relation.name);
        Check("creating a relation index", index->CreateFiles(Version11()));
        std::map<std::pair<uint32_t, uint32_t>, const Link*> linkOf; // by parent and child
        for (const Link& link : relation.links) {
            linkOf[{link.parent, link.child}] = &link;
        }
        const std::vector<Run>& relationRuns = runs[relation.name];
        auto next = relationRuns.begin();
        uint32_t list = 0;
        uint32_t entry = 0;
        for (uint32_t parent = 1; parent <= relation.parents; ++parent) {
            uint32_t number = 0;
            if (next == relationRuns.end() || next->parent != parent) {
                Check("writing a connector", index->AppendConnector({0, 0}, number));
                continue;
            }
            const uint32_t first = entry + 1;
            for (const auto& [key, child] : next->children) {
                Check("writing an index entry", index->AppendIndexEntry(child, 0, entry));
                const Link& link = *linkOf.at({parent, child});
                indexed.push_back({relation.name, parent, child, link.mapName, link.firstNumber,
                                   link.lastNumber});
            }
            Check("writing a list entry",
                  index->AppendList({kDefaultLanguage, first, entry}, list));
            Check("writing a connector", index->AppendConnector({list, 0}, number));
            ++next;
        }
        Check("closing a relation index", index->Close());
    }
    // The multi-word indices beside the standard ones: per parent the words of its children's
    // names in byte order, each with the run of children whose name holds it.
    std::vector<const Relation*> multiWordSources;
    multiWordSources.reserve(written.size() + multiWordOnly.size());
    for (const Relation& relation : written) {
        multiWordSources.push_back(&relation);
    }
    for (const Relation& relation : multiWordOnly) {
        multiWordSources.push_back(&relation);
    }
    for (const Relation* source : multiWordSources) {
        const Relation& relation = *source;
        const std::string name = relation.name;
        if (!name.ends_with(".SN")) {
            continue;
        }
        const std::string stem = name.substr(0, name.size() - 3);
        for (const bool phonetic : {false, true}) {
            const std::string multiWord = stem + (phonetic ? ".MP" : ".MN");
            const auto bound = std::find_if(
                writer.Relations().begin(), writer.Relations().end(),
                [&](const CAddressDatabase::Relation& r) { return r.name == multiWord; });
            if (bound == writer.Relations().end() || bound->index == nullptr ||
                !words.contains(bound->childLevel)) {
                continue;
            }
            const LevelWords& levelWords = words.at(bound->childLevel);
            IndexDatabase& index = *bound->index;
            Check("creating a multi-word index", index.CreateFiles(Version11()));
            std::map<uint32_t, std::map<std::string, std::set<uint32_t>>> byParent;
            std::map<std::pair<uint32_t, uint32_t>, std::string> mapNames;
            for (const Link& link : relation.links) {
                const auto& byName = phonetic ? levelWords.phonetic : levelWords.standard;
                for (const std::string& word : byName.at(NormalisedName(link.mapName))) {
                    byParent[link.parent][word].insert(link.child);
                }
                mapNames[{link.parent, link.child}] = link.mapName;
            }
            uint32_t list = 0;
            for (uint32_t parent = 1; parent <= relation.parents; ++parent) {
                uint32_t number = 0;
                const auto run = byParent.find(parent);
                if (run == byParent.end()) {
                    Check("writing a connector", index.AppendConnector({0, 0}, number));
                    continue;
                }
                uint32_t firstWord = 0;
                uint32_t lastWord = 0;
                for (const auto& [word, children] : run->second) {
                    uint32_t firstPosting = 0;
                    uint32_t lastPosting = 0;
                    for (const uint32_t child : children) {
                        Check("writing a posting",
                              index.AppendPosting(static_cast<int32_t>(child), lastPosting));
                        firstPosting = firstPosting == 0 ? lastPosting : firstPosting;
                    }
                    const auto& offsets =
                        phonetic ? levelWords.phoneticOffsets : levelWords.standardOffsets;
                    Check("writing a word record",
                          index.AppendWordRecord(offsets.at(word), firstPosting, lastPosting, 0,
                                                 lastWord));
                    firstWord = firstWord == 0 ? lastWord : firstWord;
                }
                Check("writing a list entry",
                      index.AppendList({kDefaultLanguage, firstWord, lastWord}, list));
                Check("writing a connector", index.AppendConnector({list, 0}, number));
            }
            Check("closing a multi-word index", index.Close());
            for (const auto& [link, mapName] : mapNames) {
                indexed.push_back({multiWord, link.first, link.second, mapName, {}, {}});
            }
        }
    }
    writer.Close();
    return indexed;
}

std::vector<RelationFiles> RelationFilesOf(CDataAccessManager_Impl& manager) {
    std::vector<RelationFiles> files;
    const CAddressDatabase names{&manager};
    for (const auto& relation : names.Relations()) {
        files.push_back(
            {relation.name, relation.kind == CAddressDatabase::rkMultiWord ||
                                relation.kind == CAddressDatabase::rkMultiWordPhonetic});
    }
    return files;
}

std::vector<IndexedName> BuildSampleMapWithAddressIndex(const std::string& folder) {
    CDataAccessManager_Impl manager{WideString::FromUtf8((folder + "/none.ini").c_str())};
    mapfixture::BuildSampleMap(folder + "/", *manager.GetFileCache());
    return BuildAddressIndex(folder, kSampleMapDataSets, manager, RelationFilesOf(manager));
}

std::vector<IndexedName> BuildSampleMapTownIndex(const std::string& folder) {
    CDataAccessManager_Impl manager{WideString::FromUtf8((folder + "/none.ini").c_str())};
    return BuildAddressIndex(folder, kSampleMapDataSets, manager, RelationFilesOf(manager));
}

} // namespace addressindex
