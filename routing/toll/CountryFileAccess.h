#pragma once
// The country toll data file: a section container file (frame versions 4 and 6, use-case
// version 1.x.y) with the common meta information (section 17; its data-set id is the country
// code), a tile table (sections 2 and 1) whose tiles hold the toll location records, the string
// pool of every name (section 3) and the global information (section 16) whose blocks 1 to 9
// hold the toll sections, prices, time periods, vehicle categories, vehicle conditions,
// providers, through-section links, the country record and the file's scenario.
//
// CCountryFileAccess hands the records out block by block through a cursor: MoveFirst starts
// a scan (position -1: the whole block; an offset: a positioned scan, see below), MoveNext reads
// the next record and GetBlockValue copies it out with its names resolved in the reader's
// language. Positioned scans yield the sections leaving one toll location (type 10), one record
// (types 12 and 13) or one group (types 11 and 14).
//
// Every record, and each text of the country record, is checked to lie inside its block (for
// type 1 inside the tile's byte range) before it is read; a record that does not fit ends the
// scan like the end of the block: false with -7001, which callers reset to success. Wrong block
// types give -7007. A file that cannot be opened gives -7011 and nothing else is read.
//
// The data access manager is borrowed and must outlive the object; the tile data passed to
// MoveFirst is borrowed for the scan. One object belongs to one thread.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/geoaccess/UniqueEdge.h"
#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/access/DataAccessBase.h"
#include "kernel/geoaccess/access/GlobalInfo.h"
#include "kernel/geoaccess/records/StringPool.h"
#include "kernel/geoaccess/tiles/TileSetBase.h"
#include "routing/toll/TollTypes.h"

class CDataAccessManager_Impl;
class FileCache;

namespace toll {

// Block types of the cursor interface.
namespace blocktype {
constexpr int32_t kLocation = 1;    // tile data
constexpr int32_t kSection = 10;    // block 1
constexpr int32_t kPrice = 11;      // block 2, grouped
constexpr int32_t kTimePeriod = 12; // block 3
constexpr int32_t kCategory = 13;   // block 4
constexpr int32_t kCondition = 14;  // block 5, grouped
constexpr int32_t kProvider = 15;   // block 6
constexpr int32_t kLink = 16;       // block 7
constexpr int32_t kCountry = 18;    // block 8
constexpr int32_t kScenario = 20;   // block 9
} // namespace blocktype

// Record sizes of the blocks.
namespace recordsize {
constexpr size_t kLocationMin = 4;
constexpr size_t kLocationDetail = 13;
constexpr size_t kLocationExtra = 4;
constexpr size_t kSection = 31;
constexpr size_t kPrice = 15;
constexpr size_t kTimePeriod = 18;
constexpr size_t kCategory = 17;
constexpr size_t kCondition = 5;
constexpr size_t kProvider = 5;
constexpr size_t kLink = 8;
constexpr size_t kCountryHead = 4;
constexpr size_t kCountryTexts = 5;
constexpr size_t kCountryTextMax = 10;
constexpr size_t kScenario = 16;
} // namespace recordsize

struct TollLocationRecord {
    int32_t id = 0;
    int32_t type = 0;
    int32_t extra = 0;
    bool hasDetails = false;
    bool hasExtra = false;
    std::string name;
    int32_t firstSectionOffset = -1;
    UniqueGeoID node; // level: the file's country code
};

struct TollSectionRecord {
    int32_t id = 0;
    int32_t fromLocationId = 0;
    int32_t fromLocationIndex = -1;
    int32_t toLocationId = 0;
    int32_t toLocationIndex = -1;
    int32_t length = 0;
    uint8_t providerId = 0;
    int32_t type = 2147483647;
    bool ownFlag = false;
    int32_t throughSectionOffset = -1;
    int32_t priceOffset = -1;
    std::string streetName;
    std::string sectionName;
};

struct TollPriceRecord {
    int32_t price = 0;
    int32_t currency = 0;
    int16_t specialFactorId = 0;
    int32_t vehicleCategoryOffset = -1;
    int32_t timePeriodOffset = -1;
};

struct TimePeriodRecord {
    uint16_t yearBegin = 0;
    uint8_t yearDuration = 0;
    uint8_t monthBegin = 0;
    uint8_t monthDuration = 0;
    uint8_t dayBegin = 0;
    uint8_t dayDuration = 0;
    uint8_t weekDayType = 0;
    uint8_t weekDayBegin = 0;
    uint8_t weekDayDuration = 0;
    int32_t timeBegin = 0;
    int32_t timeDuration = 0;
};

struct VehicleCategoryRecord {
    int32_t recordOffset = -1;
    int32_t conditionsOffset = -1;
    int32_t vehicleTypeMask = 0;
    int16_t classId = 0;
    float costFactor = 0.0f;
    int16_t specialFactorId = 0;
    uint8_t factorEditable = 0;
};

struct TollProviderRecord {
    uint8_t id = 0;
    std::string name;
};

struct ThroughSectionLink {
    int32_t key = -1;
    int32_t value = -1;
};

struct CountryDataRecord {
    int32_t defaultCurrency = 0;
    int16_t secondCode = 0;
    std::array<std::string, recordsize::kCountryTexts> texts;
};

// The byte range of one tile's toll location records, as the tile table locks it.
struct TollTileData {
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
};

// The data-access class of country toll data files (and of the toll flag files' tile table).
class CCountryDataAccess : public CDataAccessBase {
public:
    static constexpr int32_t kMinUseCaseVersion = 0x10000;
    static constexpr int32_t kMaxUseCaseVersion = 0x1FFFF;

    CCountryDataAccess(FileCache* cache, bool readOnly);
    ~CCountryDataAccess() override;

    void GetUseCaseVersionRange(int32_t& minimum, int32_t& maximum) const override;
    int32_t GetSectionId(int32_t kind) const override;

    TileSetBase& Tiles() { return m_tiles; }
    StringPool& Pool() { return m_pool; }
    CGlobalInfo& GlobalInfo() { return m_globalInfo; }

private:
    TileSetBase m_tiles;
    CTileSetReader m_tilesReader;
    StringPool m_pool;
    CStringPoolReader m_poolReader;
    CGlobalInfo m_globalInfo;
    CGlobalInfoReader m_globalInfoReader;
};

class CCountryFileAccess {
public:
    static constexpr int32_t kBlockCount = 9;

    // Opens and accesses the file on the manager's file cache; on success writes the country
    // code and finds blocks 1 to 9. On failure (a null manager included) the status holds
    // -7011 and the object is only good for destruction. The manager is borrowed and must
    // outlive the object.
    CCountryFileAccess(CDataAccessManager_Impl* manager, std::string path, int32_t language,
                       TollError& status, uint16_t& countryCode);
    ~CCountryFileAccess();
    CCountryFileAccess(const CCountryFileAccess&) = delete;
    CCountryFileAccess& operator=(const CCountryFileAccess&) = delete;

    bool IsAccessed() const noexcept { return m_accessed; }
    // The records read so far (every record of every scan, the link scans included).
    uint64_t RecordReads() const noexcept { return m_recordReads; }
    uint16_t CountryCode() const noexcept { return m_countryCode; }
    // The tile's record range, locked through the pointer (which keeps the lock); false when
    // the tile has no records.
    bool LockTile(uint32_t tile, CachePointer& pointer, TollTileData& data);
    // The tile numbers of the file's tile index, in index order; empty when not accessed.
    std::vector<uint32_t> TileNumbers();

    bool MoveFirst(int32_t blockType, int32_t& position, TollError& status,
                   const TollTileData* tileData = nullptr);
    bool MoveNext(int32_t blockType, int32_t& key, TollError& status);

    bool GetBlockValue(int32_t blockType, TollLocationRecord& record, TollError& status);
    bool GetBlockValue(int32_t blockType, TollSectionRecord& record, TollError& status);
    bool GetBlockValue(int32_t blockType, TollPriceRecord& record, TollError& status);
    bool GetBlockValue(int32_t blockType, TimePeriodRecord& record, TollError& status);
    bool GetBlockValue(int32_t blockType, VehicleCategoryRecord& record, TollError& status);
    bool GetBlockValue(int32_t blockType, VehicleConditionRecord& record, TollError& status);
    bool GetBlockValue(int32_t blockType, TollProviderRecord& record, TollError& status);
    bool GetBlockValue(int32_t blockType, ThroughSectionLink& record, TollError& status);
    bool GetBlockValue(int32_t blockType, CountryDataRecord& record, TollError& status);
    bool GetBlockValue(int32_t blockType, TollScenarioRecord& record, TollError& status);

private:
    struct Cursor {
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        const uint8_t* at = nullptr;
        bool positioned = false;
        bool first = true;
        uint32_t groupSize = 0;
        uint32_t groupRead = 0;
    };

    bool Initialize(CDataAccessManager_Impl* manager, TollError& status);
    Cursor* CursorOf(int32_t blockType);
    bool ReadRecord(int32_t blockType, Cursor& cursor, int32_t& key);
    bool WrongType(TollError& status, const char* where);
    std::string Name(int32_t reference);
    template <typename Record>
    bool Copy(int32_t blockType, int32_t wanted, const Record& current, Record& out,
              TollError& status);

    std::string m_path;
    int32_t m_language = 0;
    uint16_t m_countryCode = 0;
    bool m_accessed = false;
    uint64_t m_recordReads = 0;
    std::unique_ptr<CCountryDataAccess> m_access;

    std::array<Cursor, kBlockCount> m_blocks; // blocks 1 to 9
    Cursor m_tile;
    uint32_t m_tileNumber = 0;

    // Current records and the name references behind them.
    TollLocationRecord m_location;
    int32_t m_locationName = -1;
    TollSectionRecord m_section;
    int32_t m_sectionStreet = -1;
    int32_t m_sectionName = -1;
    int32_t m_sectionOffset = -1;
    uint8_t m_sectionFlags = 0;
    TollPriceRecord m_price;
    TimePeriodRecord m_timePeriod;
    VehicleCategoryRecord m_category;
    VehicleConditionRecord m_condition;
    TollProviderRecord m_provider;
    int32_t m_providerName = -1;
    ThroughSectionLink m_link;
    CountryDataRecord m_country;
    TollScenarioRecord m_scenario;
    int32_t m_scenarioRefs[3] = {-1, -1, -1};
};

} // namespace toll
