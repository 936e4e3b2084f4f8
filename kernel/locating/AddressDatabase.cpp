#include "kernel/locating/AddressDatabase.h"

#include <stdexcept>
#include <utility>

#include "kernel/geoaccess/DataAccessManager.h"
#include "kernel/geoaccess/GeoAccessSource.h"
#include "kernel/locating/LevelConnection.h"
#include "kernel/locating/MultiWordIndex.h"

namespace {

enum class KeyField { Town, Street, Postcode, Region, HouseNumber, None };
enum class IndexClass { Entry, MultiWord, HouseNumber, PostcodeVariant, RegionType };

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
    {"Region.TownPostcode.SN", kRegion, kTown, SN, KeyField::Postcode,
     IndexClass::PostcodeVariant},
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
    "RegionType.Region.SN", "Region.City.SN",    "City.Street.SN",  "City.City2.SN",
    "Street.HNr.SN",        "Region.Postcode.SN", "Region.City2.SN", "City.Postcode.SN",
    "Region.Town.SN",       "Town.Town.SN",      "Town.Region.SN",  "Region.RegionPostcode.MN",
    "Region.TownPostcode.SN", "Region.Street.SN", "Region.City.SP",  "City.Street.SP",
    "City.City2.SP",        "Region.City2.SP",   "Region.Town.SP",  "Region.Street.SP",
    "Region.City.MN",       "City.Street.MN",    "City.City2.MN",   "Region.City2.MN",
    "Region.Town.MN",       "Region.Street.MN",  "Region.City.MP",  "City.Street.MP",
    "City.City2.MP",        "Region.City2.MP",   "Region.Town.MP",  "Region.Street.MP",
};
static_assert(std::size(kBindOrder) == CAddressDatabase::kRelationCount);

const RelationRow& RowOf(const std::string& name) {
    for (const RelationRow& row : kRelations) {
        if (name == row.name) {
            return row;
        }
    }
    throw std::logic_error("unknown relation index " + name);
}

} // namespace

CAddressDatabase::CAddressDatabase(CDataAccessManager_Impl* manager)
    : m_pManager(manager), m_regionTypes(&m_preprocessor, aftREGION),
      m_pSource(std::make_unique<GeoAccessSource>(manager)),
      m_pTown(std::make_unique<TownPrimaryDataAccess>()) {
    const bool phoneticKinds[] = {false, true, false, true};
    for (const RelationRow& row : kRelations) {
        const bool phonetic = phoneticKinds[row.kind];
        switch (row.indexClass) {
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
        if (std::string(row.name) == "Region.Town.MN") {
            m_pTownStandardLevel = std::make_unique<RelationDataLevel>(*FindIndex("Region.Town.SN"));
            m_pTownMultiWordLevel = std::make_unique<RelationDataLevel>(*FindIndex(row.name));
        }
    }
    m_pAliasIndex =
        std::make_unique<CAliasIndex>(m_pTownStandardLevel.get(), m_pTownMultiWordLevel.get());
    m_pExtendedPostcodes = std::make_unique<ExtendedPostcodeIndex>(
        manager != nullptr ? manager->GetFileCache() : nullptr);
    BindRelations();
}

CAddressDatabase::~CAddressDatabase() = default;

IndexDatabase& CAddressDatabase::AddIndex(std::unique_ptr<IndexDatabase> index,
                                          const std::string& name) {
    m_constructed.emplace_back(name, index.get());
    m_indices.push_back(std::move(index));
    return *m_indices.back();
}

IndexDatabase* CAddressDatabase::FindIndex(const std::string& name) const {
    for (const auto& [indexName, index] : m_constructed) {
        if (indexName == name) {
            return index;
        }
    }
    return nullptr;
}

void CAddressDatabase::BindRelations() {
    int32_t number = 0;
    for (const char* name : kBindOrder) {
        const RelationRow& row = RowOf(name);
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
        switch (row.child) {
        case kRegion:
            connection = std::make_unique<LevelConnection<RegionLevel>>(m_region, field);
            break;
        case kCity:
            connection = std::make_unique<LevelConnection<CityLevel>>(m_city, field);
            break;
        case kCity2:
            connection = std::make_unique<LevelConnection<City2Level>>(m_city2, field);
            break;
        case kStreet:
            connection = std::make_unique<LevelConnection<StreetLevel>>(m_street, field);
            break;
        case kHNr:
            connection = std::make_unique<LevelConnection<HNrLevel>>(m_hnr, field);
            break;
        default:
            connection = std::make_unique<LevelConnection<TownLevel>>(*m_pTown, field);
            break;
        }
        IndexDatabase* index = FindIndex(name);
        if (row.indexClass == IndexClass::RegionType) {
            m_regionTypes.Attach(number, &m_region, std::move(connection));
        } else {
            index->Bind(number, std::move(connection), name);
        }
        m_relations.push_back({name, row.parent, row.child, row.kind, index});
        ++number;
    }
}
