/*
 * Builds, locates, opens and closes the relation indices of a map data set, together with the
 * record levels they lead to. Static tables drive it: the constructor creates the indices from the
 * rows, BindRelations numbers them and connects each to its child level, and SetPath hands out
 * directory and names. Open then opens the source, the levels and the indices, and grades four
 * groups of search data as found or missing. Everything reads through one shared source, so
 * SetPath must come before Open, and Close releases the levels before that source.
 */
#include "kernel/locating/index/AddressDatabase.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "common/log/LogClient.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/GeoAccessSource.h"
#include "kernel/geoaccess/cache/PreloadJob.h"
#include "kernel/geoaccess/cursors/GcdTableCursors.h"
#include "kernel/locating/index/AddressResultDatabase.h"
#include "kernel/locating/index/LevelConnection.h"
#include "kernel/locating/index/MultiWordIndex.h"

namespace {

// Selects the input field a relation is searched with and, for Entry rows, the field type of the
// index. The multi-word rows use None, so their connection gets no field.
enum class KeyField { Town, Street, Postcode, Region, HouseNumber, None };
// Decides which index object the constructor builds for a row. RegionType builds none, because
// m_regionTypes serves that relation.
enum class IndexClass { Entry, MultiWord, HouseNumber, PostcodeVariant, RegionType };

// One relation from a parent level to a child level. The name is the key that ties a row to
// kBindOrder, kGroups and the street directory lists, so renaming a row means renaming it there as
// well.
struct RelationRow {
    const char* name;
    int32_t parent;
    int32_t child;
    CAddressDatabase::ERelationKind kind;
    KeyField key;
    IndexClass indexClass;
};

constexpr int32_t kRegion = RegionLevel::kId;
constexpr int32_t kCity = CityLevel::kId;
constexpr int32_t kCity2 = City2Level::kId;
constexpr int32_t kStreet = StreetLevel::kId;
constexpr int32_t kHNr = HNrLevel::kId;
constexpr int32_t kTown = TownLevel::kId;
constexpr auto SN = CAddressDatabase::rkStandard;
constexpr auto SP = CAddressDatabase::rkPhonetic;
constexpr auto MN = CAddressDatabase::rkMultiWord;
constexpr auto MP = CAddressDatabase::rkMultiWordPhonetic;

// Every relation index in construction order.
constexpr RelationRow kRelations[] = {
    {"RegionType.Region.SN", kRegion, kRegion, SN, KeyField::Region, IndexClass::RegionType},
    {"Region.City.SN", kRegion, kCity, SN, KeyField::Town, IndexClass::Entry},
    {"City.Street.SN", kCity, kStreet, SN, KeyField::Street, IndexClass::Entry},
    {"City.City2.SN", kCity, kCity2, SN, KeyField::Town, IndexClass::Entry},
    {"Street.HNr.SN", kStreet, kHNr, SN, KeyField::HouseNumber, IndexClass::HouseNumber},
    {"Region.Postcode.SN", kRegion, kCity2, SN, KeyField::Postcode, IndexClass::Entry},
    {"Region.City2.SN", kRegion, kCity2, SN, KeyField::Town, IndexClass::Entry},
    {"City.Postcode.SN", kCity, kCity2, SN, KeyField::Postcode, IndexClass::Entry},
    {"Region.City2.SP", kRegion, kCity2, SP, KeyField::Town, IndexClass::Entry},
    {"City.City2.SP", kCity, kCity2, SP, KeyField::Town, IndexClass::Entry},
    {"City.Street.SP", kCity, kStreet, SP, KeyField::Street, IndexClass::Entry},
    {"Region.City.SP", kRegion, kCity, SP, KeyField::Town, IndexClass::Entry},
    {"Region.City2.MN", kRegion, kCity2, MN, KeyField::None, IndexClass::MultiWord},
    {"City.City2.MN", kCity, kCity2, MN, KeyField::None, IndexClass::MultiWord},
    {"City.Street.MN", kCity, kStreet, MN, KeyField::None, IndexClass::MultiWord},
    {"Region.City.MN", kRegion, kCity, MN, KeyField::None, IndexClass::MultiWord},
    {"Region.City.MP", kRegion, kCity, MP, KeyField::None, IndexClass::MultiWord},
    {"City.Street.MP", kCity, kStreet, MP, KeyField::None, IndexClass::MultiWord},
    {"City.City2.MP", kCity, kCity2, MP, KeyField::None, IndexClass::MultiWord},
    {"Region.City2.MP", kRegion, kCity2, MP, KeyField::None, IndexClass::MultiWord},
    {"Region.Town.SN", kRegion, kTown, SN, KeyField::Town, IndexClass::Entry},
    {"Region.TownPostcode.SN", kRegion, kTown, SN, KeyField::Postcode, IndexClass::PostcodeVariant},
    {"Region.Town.SP", kRegion, kTown, SP, KeyField::Town, IndexClass::Entry},
    {"Region.Town.MN", kRegion, kTown, MN, KeyField::None, IndexClass::MultiWord},
    {"Region.Town.MP", kRegion, kTown, MP, KeyField::None, IndexClass::MultiWord},
    {"Town.Town.SN", kTown, kTown, SN, KeyField::Town, IndexClass::Entry},
    {"Town.Region.SN", kTown, kRegion, SN, KeyField::Region, IndexClass::Entry},
    {"Region.RegionPostcode.MN", kRegion, kRegion, MN, KeyField::None, IndexClass::MultiWord},
    {"Region.Street.SN", kRegion, kStreet, SN, KeyField::Street, IndexClass::Entry},
    {"Region.Street.SP", kRegion, kStreet, SP, KeyField::Street, IndexClass::Entry},
    {"Region.Street.MN", kRegion, kStreet, MN, KeyField::None, IndexClass::MultiWord},
    {"Region.Street.MP", kRegion, kStreet, MP, KeyField::None, IndexClass::MultiWord},
};
static_assert(std::size(kRelations) == CAddressDatabase::kRelationCount);

// The order in which the relation indices are bound, and so numbered.
constexpr const char* kBindOrder[] = {
    "RegionType.Region.SN",   "Region.City.SN",     "City.Street.SN",  "City.City2.SN",
    "Street.HNr.SN",          "Region.Postcode.SN", "Region.City2.SN", "City.Postcode.SN",
    "Region.Town.SN",         "Town.Town.SN",       "Town.Region.SN",  "Region.RegionPostcode.MN",
    "Region.TownPostcode.SN", "Region.Street.SN",   "Region.City.SP",  "City.Street.SP",
    "City.City2.SP",          "Region.City2.SP",    "Region.Town.SP",  "Region.Street.SP",
    "Region.City.MN",         "City.Street.MN",     "City.City2.MN",   "Region.City2.MN",
    "Region.Town.MN",         "Region.Street.MN",   "Region.City.MP",  "City.Street.MP",
    "City.City2.MP",          "Region.City2.MP",    "Region.Town.MP",  "Region.Street.MP",
};
// The two assertions compare only the number of rows. A misspelled name in kBindOrder shows up
// when RowOf throws during construction; a name entered twice in place of another is not noticed.
static_assert(std::size(kBindOrder) == CAddressDatabase::kRelationCount);

// Throws instead of returning null because an unknown name can only come from tables that
// disagree, not from data.
const RelationRow& RowOf(const std::string& name) {
    for (const RelationRow& row : kRelations) {
        if (name == row.name) {
            return row;
        }
    }
    throw std::logic_error("unknown relation index " + name);
}

// The language ids of the map data set's language table, read through the database's source.
class MapLanguages : public LanguageResolver {
public:
    explicit MapLanguages(GeoAccessSource* source) : m_pSource(source) {}
    // Each call uses its own cursor, so no position is carried from one lookup to the next. Every
    // nonzero code gives no id, whether the language is absent or the table can't be read.
    std::optional<int16_t> LanguageId(const Utf8String& code) const override {
        LanguageCursor languages;
        languages.SetSource(m_pSource);
        int16_t id = 0;
        if (languages.LookupLanguageId(code.CStr(), id) != 0) {
            return std::nullopt;
        }
        return id;
    }

private:
    GeoAccessSource* m_pSource; // the database's
};

} // namespace

// The language resolver and the term tables are handed the address of the source, so m_pSource
// must stay declared before them in the class: members are initialized in the order of
// declaration, not in the order of this list. The phoneme and special character tables get their
// resolver in the body, before the preprocessor receives the dictionaries built on them.
CAddressDatabase::CAddressDatabase(CDataAccessManager_Impl* manager)
    : m_pManager(manager), m_regionTypes(&m_preprocessor, aftREGION),
      m_pSource(std::make_unique<GeoAccessSource>(manager)),
      m_pLanguages(std::make_unique<MapLanguages>(m_pSource.get())),
      m_regionTerms(0, m_pSource.get()), m_regionTermRelations(0, m_pSource.get()),
      m_linkTerms(1, m_pSource.get()), m_linkTermRelations(1, m_pSource.get()),
      m_pDictionaries(std::make_unique<DictionaryDb>(&m_regionTerms, &m_regionTermRelations,
                                                     &m_linkTerms, &m_linkTermRelations,
                                                     &m_phonemes, &m_specialCharacters)),
      m_pTown(std::make_unique<TownPrimaryDataAccess>()),
      m_pResultView(std::make_unique<AddressResultDatabase>(this)) {
    m_phonemes.SetSource(m_pLanguages.get());
    m_specialCharacters.SetSource(m_pLanguages.get());
    m_preprocessor.SetDictionaryDb(m_pDictionaries.get());
    // Indexed by the number of the relation kind. Renumbering ERelationKind without changing this
    // array would build phonetic indices as standard ones and the reverse.
    const bool phoneticKinds[] = {false, true, false, true};
    for (const RelationRow& row : kRelations) {
        const bool phonetic = phoneticKinds[row.kind];
        switch (row.indexClass) {
        // No index is added here, so FindIndex returns null for this name and its entry in
        // m_relations has a null index.
        case IndexClass::RegionType:
            break;
        case IndexClass::HouseNumber:
            AddIndex(std::make_unique<HouseNumberIndexDatabase>(), row.name);
            break;
        case IndexClass::PostcodeVariant:
            AddIndex(std::make_unique<PostcodeIndexDatabase>(
                         std::make_unique<EntryIndex>(aftPOSTCODE, false, &m_preprocessor)),
                     row.name);
            break;
        case IndexClass::MultiWord:
            AddIndex(std::make_unique<IndexDatabase>(
                         std::make_unique<MultiWordIndex>(row.child, phonetic, &m_preprocessor)),
                     row.name);
            break;
        case IndexClass::Entry: {
            // The key field becomes the field type of the index, with town as the fallback for
            // whatever isn't street, postcode or region.
            const int32_t fieldType = row.key == KeyField::Street     ? aftSTREET
                                      : row.key == KeyField::Postcode ? aftPOSTCODE
                                      : row.key == KeyField::Region   ? aftREGION
                                                                      : aftTOWN;
            AddIndex(std::make_unique<IndexDatabase>(
                         std::make_unique<EntryIndex>(fieldType, phonetic, &m_preprocessor)),
                     row.name);
            break;
        }
        }
        // The standard town index is dereferenced here, which works because its row stands before
        // this one in kRelations. Moving "Region.Town.SN" below would dereference null.
        if (std::string(row.name) == "Region.Town.MN") {
            m_pTownStandardLevel =
                std::make_unique<RelationDataLevel>(*FindIndex("Region.Town.SN"));
            m_pTownMultiWordLevel = std::make_unique<RelationDataLevel>(*FindIndex(row.name));
        }
    }
    // Takes plain pointers to the two town levels, so it can be built only after the loop has
    // created them.
    m_pAliasIndex =
        std::make_unique<CAliasIndex>(m_pTownStandardLevel.get(), m_pTownMultiWordLevel.get());
    m_pExtendedPostcodes = std::make_unique<ExtendedPostcodeIndex>(
        manager != nullptr ? manager->GetFileCache() : nullptr);
    // Comes last because binding looks up the indices by name and needs all of them constructed.
    BindRelations();
}

// The levels' cursors point into the map source, which is a member destroyed before
// them; closing first releases them while the source is still there.
CAddressDatabase::~CAddressDatabase() {
    Close();
}

// Ownership goes to m_indices, while m_constructed keeps a plain pointer for lookups by name. The
// pointer is taken before the move, which would leave index empty; it stays valid when m_indices
// grows, since only the owning pointers move.
IndexDatabase& CAddressDatabase::AddIndex(std::unique_ptr<IndexDatabase> index,
                                          const std::string& name) {
    m_constructed.emplace_back(name, index.get());
    m_indices.push_back(std::move(index));
    return *m_indices.back();
}

// Returns null for an unknown name and for "RegionType.Region.SN", which has no index object.
// Callers that go through all relations have to allow for that.
IndexDatabase* CAddressDatabase::FindIndex(std::string_view name) const {
    for (const auto& [indexName, index] : m_constructed) {
        if (indexName == name) {
            return index;
        }
    }
    return nullptr;
}

// Numbers the relations by their position in kBindOrder, not in kRelations: "Region.Town.SN" is
// the 21st row of the table but gets number 8, counted from 0. m_relations is filled in the same
// order, so a relation's number is also its position there. Reordering kBindOrder changes both.
void CAddressDatabase::BindRelations() {
    int32_t number = 0;
    for (const char* name : kBindOrder) {
        const RelationRow& row = RowOf(name);
        // Stays null for rows without a key field, and the connection is then made without one.
        CAddressField* field = nullptr;
        switch (row.key) {
        case KeyField::Town:
            field = &m_townField;
            break;
        case KeyField::Street:
            field = &m_streetField;
            break;
        case KeyField::Postcode:
            field = &m_postcodeField;
            break;
        case KeyField::Region:
            field = &m_regionField;
            break;
        case KeyField::HouseNumber:
            field = &m_houseNumberField;
            break;
        case KeyField::None:
            break;
        }
        std::unique_ptr<IndexConnection> connection;
        // The child level fixes the template argument, and with it the kind of records a hit of
        // this index leads to.
        switch (row.child) {
        case kRegion:
            connection =
                std::make_unique<LevelConnection<RegionLevel>>(m_region, field, &m_preprocessor);
            break;
        case kCity:
            connection =
                std::make_unique<LevelConnection<CityLevel>>(m_city, field, &m_preprocessor);
            break;
        case kCity2:
            connection =
                std::make_unique<LevelConnection<City2Level>>(m_city2, field, &m_preprocessor);
            break;
        case kStreet:
            connection =
                std::make_unique<LevelConnection<StreetLevel>>(m_street, field, &m_preprocessor);
            break;
        case kHNr:
            connection = std::make_unique<LevelConnection<HNrLevel>>(m_hnr, field, &m_preprocessor);
            break;
        // Only the town level is left for this branch among the rows of kRelations. A row with a
        // new child level needs its own case, or it would be connected to the town level without
        // any error.
        default:
            connection =
                std::make_unique<LevelConnection<TownLevel>>(*m_pTown, field, &m_preprocessor);
            break;
        }
        IndexDatabase* index = FindIndex(name);
        // The region type relation has no IndexDatabase to bind, so its connection goes to
        // m_regionTypes. Testing the class first also keeps the null index from being used.
        if (row.indexClass == IndexClass::RegionType) {
            m_regionTypes.Attach(number, &m_region, std::move(connection));
        } else {
            index->Bind(number, std::move(connection), name);
        }
        m_relations.push_back({name, row.parent, row.child, row.kind, index});
        ++number;
    }
}

namespace {

constexpr const char* kChannel = "ZudoradaZev";
constexpr size_t kStandardData = 0;
constexpr size_t kPhoneticData = 1;
constexpr size_t kMultiWordData = 2;
constexpr size_t kMultiWordPhoneticData = 3;
// m_searchData has two halves: entries 0 to 3 say whether a kind of data is mandatory, entries 4
// to 7 whether it was found. Multi-word data is thus required in entry 2 and reported in entry 6.
constexpr size_t kFound = 4;

// Returns a std::string because the Utf8String is a temporary, and a pointer into it would dangle
// after the return.
std::string Utf8(const WideString& text) {
    return Utf8String(text).CStr();
}

// Open uses a group's position in kGroups as the index into m_searchData, so the groups must keep
// the order of kStandardData to kMultiWordPhoneticData. A failure in own makes the whole group
// count as missing; one in extra does not.
struct DataGroup {
    const char* label;
    std::vector<const char*> own;
    std::vector<const char*> extra;
};

// The relation indices that Open counts for each kind of search data, then the extra indices
// opened after them, which do not count.
const DataGroup kGroups[] = {
    {"Data for standard search:            ",
     {"Region.City.SN", "City.Street.SN", "City.City2.SN", "Street.HNr.SN", "Region.Postcode.SN",
      "Region.City2.SN", "City.Postcode.SN"},
     {"Region.Town.SN", "Town.Town.SN", "Town.Region.SN", "Region.RegionPostcode.MN",
      "Region.TownPostcode.SN", "Region.Street.SN"}},
    {"Data for phonetic search:            ",
     {"Region.City.SP", "City.Street.SP", "City.City2.SP", "Region.City2.SP"},
     {"Region.Town.SP", "Region.Street.SP"}},
    {"Data for multi-word standard search: ",
     {"Region.City.MN", "City.Street.MN", "City.City2.MN", "Region.City2.MN"},
     {"Region.Town.MN", "Region.Street.MN"}},
    {"Data for multi-word phonetic search: ",
     {"Region.City.MP", "City.Street.MP", "City.City2.MP", "Region.City2.MP"},
     {"Region.Town.MP", "Region.Street.MP"}},
};

// The indices that, with the Town level, make the street directory.
const char* const kStreetDirectory[] = {
    "Region.Town.SN", "Town.Town.SN",     "Region.TownPostcode.SN", "Region.Street.SN",
    "Region.Town.SP", "Region.Street.SP", "Region.Town.MN",         "Region.Street.MN",
    "Region.Town.MP", "Region.Street.MP",
};
// These two only decide whether a line is logged; they have no part in the street directory flag.
const char* const kAdditionalStreetDirectory[] = {"Town.Region.SN", "Region.RegionPostcode.MN"};

} // namespace

int32_t CAddressDatabase::GetName(Utf8String& name) const {
    name = Utf8String(m_baseName);
    return locerr::NoError;
}

// Reads the town's name and postcode and puts the parent's name in front when the data has city
// parts. Only a failure to fetch the town record itself is returned. Both outputs are emptied
// first, so they hold nothing from an earlier call when that happens.
int32_t CAddressDatabase::GetTownNames(uint32_t townHandle, Utf8String& name,
                                       Utf8String& secondText) {
    name = Utf8String();
    secondText = Utf8String();
    PrimaryDataResult<TownLevel>* result = nullptr;
    if (const int32_t code = m_pTown->GetRecord(townHandle, 0, result); code != locerr::NoError) {
        return code;
    }
    CityRecordCursor& town = result->PositionCursor();
    int32_t found = 0;
    town.GetPostcode(secondText);
    town.GetName(0, name, found);
    // From here on the plain town name is a valid answer, which is why a missing or unreadable
    // parent still returns NoError.
    if (!town.HasParent() || !HasCityParts()) {
        return locerr::NoError;
    }
    GeoObjectId parentId;
    if (town.GetParentRecord(parentId) != 0) {
        return locerr::NoError;
    }
    // A second cursor reads the parent, so the cursor of the town's record keeps its position.
    CityRecordCursor parent(m_pSource.get());
    Utf8String parentName;
    if (parent.MoveToRecord(static_cast<uint32_t>(parentId.low), parentId.high) == 0 &&
        parent.GetName(0, parentName, found) == 0) {
        // The parent comes first: town "Nord" under parent "Halle" gives "Halle Nord".
        name = Utf8String((std::string(parentName.CStr()) + " " + name.CStr()).c_str());
    }
    return locerr::NoError;
}

// Opens the map source at the directory and base name, closing it first when it is already open,
// so SetPath and Open can both call it. The result is 0 or the code that ReportGeoAccessError
// makes of the failure.
int32_t CAddressDatabase::OpenSource() {
    if (m_pSource->IsOpen()) {
        m_pSource->Close();
    }
    int32_t code = m_pSource->Open(m_directory + m_baseName);
    // Cleared on each open, so a refusal of the previous data set doesn't stick to this one. A
    // refused file is recorded as text in m_sourceRefusal and does not alter the code returned
    // here.
    m_sourceRefusal.clear();
    // A damaged ".gcx" leaves the source open without crossings; the data set is refused all
    // the same, as its searches would answer without the crossings as if there were none.
    if (!m_pSource->RefusedFile().IsEmpty()) {
        m_sourceRefusal = !m_pSource->RefusedReason().empty()
                              ? m_pSource->RefusedReason()
                              : Utf8(m_pSource->RefusedFile()) + ": map data file refused: " +
                                    GeoAccessErrorText(m_pSource->RefusedCode());
    }
    // This one code is tolerated: m_openFlags[1] becomes 0 and the open counts as successful. Any
    // other failure is reported below.
    if (code == geoerr::CannotOpenGcx) {
        m_openFlags[1] = 0;
        code = 0;
    } else {
        m_openFlags[1] = 1;
    }
    return code == 0 ? 0 : ReportGeoAccessError(code);
}

// Stores the location, opens the source and passes directory and names on to the levels, the rule
// tables and the indices. The result of opening the source is held back until the end, so
// everything is placed even if the source can't be opened.
int32_t CAddressDatabase::SetPath(const WideString& directory, const WideString& name) {
    m_directory = directory;
    const std::string text = Utf8(directory);
    // Code elsewhere appends file names directly to m_directory, so it must end in a separator:
    // "maps/de" becomes "maps/de/", while a path ending in a slash or backslash stays as it is.
    if (text.empty() || (text.back() != '/' && text.back() != '\\')) {
        m_directory = m_directory + u"/";
    }
    m_baseName = name;
    const int32_t result = OpenSource();
    const std::string dir = Utf8(m_directory);
    const std::string base = Utf8(m_baseName);
    auto place = [&](auto& level) {
        level.SetDirectory(dir);
        level.SetBaseName(base);
    };
    place(m_region);
    place(*m_pTown);
    place(m_city);
    place(m_city2);
    place(m_street);
    place(m_hnr);
    // The region type index is placed by hand, because its relation has a null index and the loop
    // below skips it.
    m_regionTypes.Index().SetLocation(dir, CRegionTypeIndex::kName);
    m_phonemes.SetDirectory(dir);
    m_specialCharacters.SetDirectory(dir);
    for (const Relation& relation : m_relations) {
        if (relation.index != nullptr) {
            relation.index->SetLocation(dir, relation.name);
        }
    }
    return result;
}

// One read of the "Statistics" header fills both the format and the data version, so asking for
// the second one usually costs no further file access.
void CAddressDatabase::ReadVersions() {
    StringFile statistics(".nam");
    statistics.Open(Utf8(m_directory) + "Statistics", true, false, 0);
    const VersionHeader& header = statistics.Header();
    m_formatVersion = {header.formatMajor, header.formatMinor, header.formatRevision};
    m_dataVersion = {header.dataMajor, header.dataMinor, header.dataRevision};
    statistics.Close();
}

// A major number of 0 means not read yet. A header whose own major number is 0 is therefore read
// again on every call. Close sets the numbers back to 0, which makes the next call read the file
// anew.
int32_t CAddressDatabase::GetFormatVersion(int32_t& major, int32_t& minor, int32_t& revision) {
    if (m_formatVersion[0] == 0) {
        ReadVersions();
    }
    major = static_cast<int32_t>(m_formatVersion[0]);
    minor = static_cast<int32_t>(m_formatVersion[1]);
    revision = static_cast<int32_t>(m_formatVersion[2]);
    return locerr::NoError;
}

int32_t CAddressDatabase::GetDataVersion(int32_t& major, int32_t& minor, int32_t& revision) {
    if (m_dataVersion[0] == 0) {
        ReadVersions();
    }
    major = static_cast<int32_t>(m_dataVersion[0]);
    minor = static_cast<int32_t>(m_dataVersion[1]);
    revision = static_cast<int32_t>(m_dataVersion[2]);
    return locerr::NoError;
}

// The region types are cleared separately because they are not among m_indices.
int32_t CAddressDatabase::ClearIndexCaches() {
    m_regionTypes.ClearCache();
    for (const std::unique_ptr<IndexDatabase>& index : m_indices) {
        index->ClearEntryIndexCache();
    }
    return locerr::NoError;
}

// Releases the cursors of all levels before the source gives up its access. The codes are combined
// bit by bit, so a nonzero result says that something failed, but need not be the code of any
// single failure.
int32_t CAddressDatabase::ReleaseDataCaches() {
    int32_t result = m_region.ReleaseCursor();
    result |= m_city.ReleaseCursor();
    result |= m_city2.ReleaseCursor();
    result |= m_street.ReleaseCursor();
    result |= m_hnr.ReleaseCursor();
    result |= m_pTown->ReleaseCursor();
    if (m_pSource) {
        result |= m_pSource->Unaccess();
    }
    return result;
}

// The levels go before the source because their cursors point into it. The version numbers and the
// street directory flag are reset as well, so nothing about the closed data set is reported as
// current. The destructor calls this too.
void CAddressDatabase::Close() {
    m_region.Close();
    m_city.Close();
    m_city2.Close();
    m_street.Close();
    m_hnr.Close();
    m_pTown->Close();
    m_regionTypes.Close();
    for (const Relation& relation : m_relations) {
        // Null for the region type relation, which was closed just above through m_regionTypes.
        if (relation.index != nullptr) {
            relation.index->Close();
        }
    }
    m_pExtendedPostcodes->Close();
    m_pSource->Close();
    m_formatVersion = {};
    m_dataVersion = {};
    m_openFlags[2] = 0;
}

// The metadata of the map's geocoding data, each value as its getter leaves it.
void CAddressDatabase::DumpMetadata() {
    DataSetInfoCursor info;
    info.SetSource(m_pSource.get());
    int32_t major = 0;
    int32_t minor = 0;
    int32_t build = 0;
    std::array<uint8_t, 3> base{};
    std::string text;
    info.GetContentVersion(major, minor);
    LogFormat(kChannel, loglevel::Detail, "  ContentVersion = %d.%d", major, minor);
    info.GetBaseVersion1(base[0]);
    info.GetBaseVersion2(base[1]);
    info.GetBaseVersion3(base[2]);
    LogFormat(kChannel, loglevel::Detail, "  BaseVersion = %d.%d.%d", base[0], base[1], base[2]);
    info.GetCharset(text);
    LogFormat(kChannel, loglevel::Detail, "  Charset = %s", text.c_str());
    // The getters' codes are ignored, so the text is emptied between calls; otherwise a getter
    // that writes nothing would have the previous value logged under its name.
    text.clear();
    info.GetContent(text);
    LogFormat(kChannel, loglevel::Detail, "  Content = %s", text.c_str());
    text.clear();
    info.GetCoordinateSystem(text);
    LogFormat(kChannel, loglevel::Detail, "  CoordinateSystem = %s", text.c_str());
    int16_t value16 = 0;
    info.GetCurrencyCode(value16);
    LogFormat(kChannel, loglevel::Detail, "  CurrencyCode = %d", value16);
    uint8_t guid[16] = {};
    info.GetGenerationGuid(guid);
    // The first three parts are put together from the lowest byte up: bytes 78 56 34 12 give
    // 12345678. The cast before the shift matters, since a byte of 80 or more, promoted to int and
    // shifted by 24, would run into the sign bit.
    const uint32_t data1 =
        guid[0] | (uint32_t{guid[1]} << 8) | (uint32_t{guid[2]} << 16) | (uint32_t{guid[3]} << 24);
    const unsigned data2 = guid[4] | (unsigned{guid[5]} << 8);
    const unsigned data3 = guid[6] | (unsigned{guid[7]} << 8);
    LogFormat(kChannel, loglevel::Detail,
              "  GenerationGUID = {%04X-%02X-%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", data1, data2,
              data3, guid[8], guid[9], guid[10], guid[11], guid[12], guid[13], guid[14], guid[15]);
    text.clear();
    info.GetDataVersion(text);
    LogFormat(kChannel, loglevel::Detail, "  DataVersion = %s", text.c_str());
    uint8_t value8 = 0;
    info.GetDecimalPlace(value8);
    LogFormat(kChannel, loglevel::Detail, "  DecimalPlace = %d", value8);
    text.clear();
    info.GetDocumentVersion(text);
    LogFormat(kChannel, loglevel::Detail, "  DocumentVersion = %s", text.c_str());
    info.GetGeoDbVersion(major, minor, build);
    LogFormat(kChannel, loglevel::Detail, "  GeoDBVersion = %d.%d.%d", major, minor, build);
    text.clear();
    info.GetId(text);
    LogFormat(kChannel, loglevel::Detail, "  Id = %s", text.c_str());
    text.clear();
    info.GetMapName(text);
    LogFormat(kChannel, loglevel::Detail, "  MapName = %s", text.c_str());
    text.clear();
    info.GetMapVersion(text);
    LogFormat(kChannel, loglevel::Detail, "  MapVersion = %s", text.c_str());
    value16 = 0;
    info.GetScale(value16);
    LogFormat(kChannel, loglevel::Detail, "  Scale = %d", value16);
    major = minor = build = 0;
    info.GetTagfVersion(major, minor, build);
    LogFormat(kChannel, loglevel::Detail, "  TAGFVersion = %d.%d.%d", major, minor, build);
    value8 = 0;
    info.GetUnitSystem(value8);
    LogFormat(kChannel, loglevel::Detail, "  UnitSystem = %d", value8);
    text.clear();
    info.GetVersionDate(text);
    LogFormat(kChannel, loglevel::Detail, "  VersionDate = %s", text.c_str());
    LogFormat(kChannel, loglevel::Detail, "%s", "");
}

// Returns the source's own code; Open turns it into a locating error.
int32_t CAddressDatabase::PreloadSource() {
    return m_pSource->Preload();
}

// Enters the used ranges of the levels and of the indices searched so far into the usage map. The
// plain | evaluates both sides, so a failure at one level doesn't keep the others from being
// marked, as || would.
int32_t CAddressDatabase::MarkUsage(CPreloadJob& usageMap) {
    auto mark = [&](const auto& level) {
        return level.MarkUsage(usageMap) | level.MarkNameUsage(usageMap);
    };
    int32_t result = mark(m_region) | mark(m_city) | mark(m_city2) | mark(m_street) | mark(m_hnr) |
                     mark(*m_pTown);
    for (const auto& index : m_indices) {
        if (index->WasUsed()) {
            result |= index->MarkUsage(usageMap);
        }
    }
    return result;
}

// Hands all levels to the collector, but only those indices that have been used. As in MarkUsage,
// a failure doesn't stop the rest and the codes are merged into one.
int32_t CAddressDatabase::Preload(SpeedupIndex& collector) {
    int32_t result = m_region.Preload(collector) | m_city.Preload(collector) |
                     m_city2.Preload(collector) | m_street.Preload(collector) |
                     m_hnr.Preload(collector) | m_pTown->Preload(collector);
    for (const auto& index : m_indices) {
        if (index->WasUsed()) {
            result |= index->Preload(collector);
        }
    }
    return result;
}

// Reads ahead the ranges of levels and indices that have a speedup copy, gathered into a single
// job on the file cache. Without a manager or a cache there is nowhere to put the data, and the
// call succeeds without doing anything.
int32_t CAddressDatabase::PreloadIndexUsage() {
    FileCache* cache = m_pManager == nullptr ? nullptr : m_pManager->GetFileCache();
    if (cache == nullptr) {
        return 0;
    }
    CPreloadJob job(cache);
    auto mark = [&](const auto& level) {
        if (level.HasSpeedupCopy()) {
            // The codes of the marking are dropped; a range that isn't marked is merely not read
            // ahead.
            level.MarkUsage(job);
            level.MarkNameUsage(job);
        }
    };
    mark(m_region);
    mark(m_city);
    mark(m_city2);
    mark(m_street);
    mark(m_hnr);
    mark(*m_pTown);
    for (const auto& index : m_indices) {
        if (index->HasSpeedupCopy()) {
            index->MarkUsage(job);
        }
    }
    // Without a marked range the job isn't run at all, and the result is 0.
    return job.GetRangeCount() == 0 ? 0 : job.Execute(0);
}

// Opens everything and goes on after a failure, so the log and the found flags cover the whole
// data set and not just the first fault. The result is 0 only if the source, the five levels
// besides the town, the mandatory groups and the rule tables all succeed. Missing optional data
// shows only in m_searchData and m_openFlags.
int32_t CAddressDatabase::Open(int32_t options) {
    ClearIndexCaches();
    // Standard and phonetic data are mandatory, both multi-word kinds optional. The flags are set
    // anew on each call, before the levels receive them.
    m_searchData[kStandardData] = 1;
    m_searchData[kPhoneticData] = 1;
    m_searchData[kMultiWordData] = 0;
    m_searchData[kMultiWordPhoneticData] = 0;
    const std::string path = Utf8(m_directory) + Utf8(m_baseName);
    LogFormat(kChannel, loglevel::Detail, "Opening connection to GeoDb %s", path.c_str());
    int32_t running = OpenSource();
    if (running != 0) {
        LogFormat(kChannel, loglevel::Error, "Error: Couldn't set GeoAccess Source. Path: %s",
                  path.c_str());
    } else if ((options & kPreloadOption) != 0) {
        // Skipped when the source didn't open. A failed preload of the source counts as a failure
        // of Open, unlike the index read-ahead further down.
        const int32_t preload = PreloadSource();
        running = preload == 0 ? 0 : ReportGeoAccessError(preload);
        if (running != 0) {
            LogFormat(kChannel, loglevel::Error, "Error: Failed to preload data.");
        }
    }
    if (running == 0) {
        DumpMetadata();
    }
    int32_t major = 0;
    int32_t minor = 0;
    int32_t revision = 0;
    GetFormatVersion(major, minor, revision);
    LogFormat(kChannel, loglevel::Info, "Format version: %d.%d.%d", major, minor, revision);
    GetDataVersion(major, minor, revision);
    LogFormat(kChannel, loglevel::Info, "Data version: %d.%d.%d", major, minor, revision);
    for (size_t group = 0; group < std::size(kGroups); ++group) {
        LogFormat(kChannel, loglevel::Detail, "%s%s", kGroups[group].label,
                  m_searchData[group] != 0 ? "mandatory" : "optional");
    }

    const auto levelOptions = static_cast<uint32_t>(options);
    GeoAccessSource* source = m_pSource.get();
    // The region and house number levels are opened with the phonetic data shown as not mandatory.
    // The flag is put back right after, since the remaining levels and the grading of the groups
    // below need its real value.
    const uint8_t phoneticMandatory = m_searchData[kPhoneticData];
    m_searchData[kPhoneticData] = 0;
    running |= m_region.Open(source, true, false, m_searchData, levelOptions);
    running |= m_hnr.Open(source, true, false, m_searchData, levelOptions);
    m_searchData[kPhoneticData] = phoneticMandatory;
    running |= m_city.Open(source, true, false, m_searchData, levelOptions);
    running |= m_city2.Open(source, true, false, m_searchData, levelOptions);
    // Kept apart from running: a data set without the town level can still be opened, it just has
    // no street directory.
    const int32_t town = m_pTown->Open(source, true, false, m_searchData, levelOptions);
    running |= m_street.Open(source, true, false, m_searchData, levelOptions);
    // Read only now, because the flag comes from the header of the level opened above.
    m_openFlags[0] = m_city2.ReadHeaderFlag() ? 1 : 0;

    std::vector<std::pair<std::string, int32_t>> opened;
    // Opens one index and notes its code for openedWell. FindIndex must not return null here, so
    // the region type relation can't be listed in kGroups.
    auto openIndex = [&](const char* name) {
        const int32_t code = FindIndex(name)->Open();
        opened.emplace_back(name, code);
        return code;
    };
    int32_t result = running;
    for (size_t group = 0; group < std::size(kGroups); ++group) {
        // The region types have no entry in the group lists, so their preparation is counted with
        // the standard data here.
        int32_t own = group == kStandardData ? m_regionTypes.PrepareBounds() : 0;
        for (const char* name : kGroups[group].own) {
            own |= openIndex(name);
        }
        for (const char* name : kGroups[group].extra) {
            // The code is left out of the group's grade on purpose, but openIndex has noted it for
            // the street directory check.
            openIndex(name);
        }
        m_searchData[kFound + group] = own == 0 ? 1 : 0;
        // Only a mandatory group can fail the call. If "City.Street.MN" doesn't open, entry 6
        // becomes 0 and result is unchanged; if "City.Street.SP" doesn't open, entry 5 becomes 0
        // and result becomes Unspecified.
        if (m_searchData[group] != 0 && own != 0) {
            result = locerr::Unspecified;
        }
    }
    // A name that was never opened counts as not opened well, so a list entry missing from kGroups
    // turns the check false.
    auto openedWell = [&](const char* name) {
        for (const auto& [openedName, code] : opened) {
            if (openedName == name) {
                return code == 0;
            }
        }
        return false;
    };
    // The rule tables; a missing file gives the built-in rows.
    result |= m_phonemes.Load(false);
    result |= m_specialCharacters.Load(false);
    // The dictionaries read the tables just loaded and the map's term tables.
    m_pDictionaries->Init(Utf8(m_directory));
    // The street directory needs the town level and all ten indices of the list; one failure
    // switches it off as a whole. It has no influence on the result of Open.
    bool streetDirectory = town == 0;
    for (const char* name : kStreetDirectory) {
        streetDirectory = streetDirectory && openedWell(name);
    }
    m_openFlags[2] = streetDirectory ? 1 : 0;

    if (result != 0) {
        LogFormat(kChannel, loglevel::Error, "Couldn't open database. Path: %s", path.c_str());
    } else {
        for (size_t group = 0; group < std::size(kGroups); ++group) {
            LogFormat(kChannel, loglevel::Detail, "%s%s", kGroups[group].label,
                      m_searchData[kFound + group] != 0 ? "found" : "MISSING");
        }
        if (openedWell(kAdditionalStreetDirectory[0]) &&
            openedWell(kAdditionalStreetDirectory[1])) {
            LogFormat(kChannel, loglevel::Detail, "Found additional street directory indices.");
        }
    }
    if ((options & kPreloadOption) != 0) {
        // A read-ahead that fails costs time only: the search reads the files on demand.
        PreloadIndexUsage();
    }
    // The extended postcodes are optional, so success is judged by IsOpen for the log alone and
    // the result stays as it is.
    m_pExtendedPostcodes->Open(m_directory + m_baseName + u".kxi", 1);
    LogFormat(kChannel, loglevel::Detail, "Extended postcode index (*.kxi):     %s",
              m_pExtendedPostcodes->IsOpen() ? "found" : "not found (optional)");
    return result;
}

// Turns a language name into the id the map data uses. "default" in any case of letters gives the
// default id without touching the map. A language the data doesn't know also gives the default id,
// but with LanguageNotAvailable, so a caller can go on and still tell the difference.
int16_t ResolveLanguage(CAddressDatabase& database, const Utf8String& name, int16_t& code) {
    constexpr int16_t kDefaultLanguage = 48;
    std::string upper = name.CStr();
    // Only ASCII letters are raised, independent of the locale; the bytes of multi-byte UTF-8
    // characters pass unchanged.
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    if (upper == "DEFAULT") {
        code = kDefaultLanguage;
        return locerr::NoError;
    }
    LanguageCursor languages;
    languages.SetSource(&database.Source());
    int16_t id = 0;
    const int32_t found = languages.LookupLanguageId(upper.c_str(), id);
    if (found == geoerr::NoLanguageInfo) {
        LogFormat(kChannel, loglevel::Warning, "Warning: Language %s not supported", upper.c_str());
        code = kDefaultLanguage;
        return static_cast<int16_t>(locerr::LanguageNotAvailable);
    }
    // For any code other than 0 and NoLanguageInfo, code keeps the value the caller put in, so it
    // should be initialized before the call.
    if (found == 0) {
        code = id;
    }
    return locerr::NoError;
}
