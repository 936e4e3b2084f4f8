/*
 * Reads one country's toll data file and hands out its records one at a time. Opening the file
 * stores a byte range for each of nine blocks, and location records use a range that the caller
 * gets from LockTile and passes to MoveFirst. MoveFirst sets up a cursor and reads the first
 * record through MoveNext, which leaves the decoding to ReadRecord. ReadRecord keeps the latest
 * record of each type in a member, and GetBlockValue copies that member out and looks up its names
 * in the string pool. A scan must therefore succeed before GetBlockValue returns anything but
 * defaults or an earlier record, and the next read of that type replaces the member.
 */
#include "routing/toll/CountryFileAccess.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/text/Utf8String.h"
#include "common/text/WideString.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/cache/CachePointer.h"

namespace toll {

namespace {

// The location bits are tested in the first byte of a location record, the section bits in the
// last byte of a section record. Equal values therefore do not clash, but the two sets must not be
// mixed.
constexpr uint8_t kLocationExtraBit = 0x01;
constexpr uint8_t kLocationDetailBit = 0x02;
constexpr uint8_t kSectionLinkBit = 0x01;
constexpr uint8_t kSectionOwnFlagBit = 0x02;

// Builds the value byte by byte, so the result depends neither on the byte order of the machine
// nor on the alignment of p. The bytes 2C 01 with width 2 give 0x2C + (0x01 << 8) = 300. The
// callers check the range first; nothing is checked here.
uint32_t LE(const uint8_t* p, int width) {
    uint32_t value = 0;
    for (int i = 0; i < width; ++i) {
        value |= static_cast<uint32_t>(p[i]) << (8 * i);
    }
    return value;
}
int32_t I32(const uint8_t* p) {
    return static_cast<int32_t>(LE(p, 4));
}
// The narrowing cast restores the sign: the bytes FF FF are read as 65535 and become -1.
int16_t I16(const uint8_t* p) {
    return static_cast<int16_t>(LE(p, 2));
}
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(LE(p, 2));
}
float F32(const uint8_t* p) {
    const uint32_t bits = LE(p, 4);
    float value = 0.0f;
    // Copying the bits keeps the stored float exactly; a cast from the integer would convert its
    // numeric value instead.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Bytes left between the cursor and the end; 0 when the cursor is outside the range.
size_t Left(const uint8_t* at, const uint8_t* end) {
    // The null test lets a block that was not found, whose cursor is all null, behave like an
    // empty one. The order test keeps the subtraction from wrapping to a huge size.
    return at != nullptr && at < end ? static_cast<size_t>(end - at) : 0;
}

// Block id in the global information of a block type; 0 for none.
int32_t BlockIdOf(int32_t blockType) {
    // The ids start at 1, so callers subtract 1 to index m_blocks. Locations also give 0 because
    // they lie in tiles, and CursorOf has to handle them before it asks here.
    switch (blockType) {
    case blocktype::kSection:
        return 1;
    case blocktype::kPrice:
        return 2;
    case blocktype::kTimePeriod:
        return 3;
    case blocktype::kCategory:
        return 4;
    case blocktype::kCondition:
        return 5;
    case blocktype::kProvider:
        return 6;
    case blocktype::kLink:
        return 7;
    case blocktype::kCountry:
        return 8;
    case blocktype::kScenario:
        return 9;
    default:
        return 0;
    }
}

} // namespace

// The readers are built on the members next to them, so each data member has to be declared before
// its reader in the class. The base receives plain pointers to these readers, which live exactly
// as long as this object.
CCountryDataAccess::CCountryDataAccess(FileCache* cache, bool readOnly)
    : CDataAccessBase(cache, readOnly), m_tiles(cache, false), m_tilesReader(m_tiles, false),
      m_pool(cache, 0), m_poolReader(m_pool, true),
      m_globalInfo(readOnly ? 0 : dataaccessflags::Writable, cache),
      m_globalInfoReader(m_globalInfo, true) {
    RegisterReader(&m_tilesReader);
    RegisterReader(&m_globalInfoReader);
    RegisterReader(&m_poolReader);
}

CCountryDataAccess::~CCountryDataAccess() {
    // Closing here happens while the registered readers and their data members still exist; by the
    // time the base destructor runs they are already destroyed.
    Close();
}

void CCountryDataAccess::GetUseCaseVersionRange(int32_t& minimum, int32_t& maximum) const {
    minimum = kMinUseCaseVersion;
    maximum = kMaxUseCaseVersion;
}

int32_t CCountryDataAccess::GetSectionId(int32_t kind) const {
    switch (kind) {
    case readerkind::TileTable:
        return 2;
    case readerkind::TileData:
        return 1;
    case readerkind::StringPool0:
        return 3;
    case readerkind::GlobalInfo:
        return 16;
    default:
        // -1 marks a reader kind that has no section in this file type.
        return -1;
    }
}

CCountryFileAccess::CCountryFileAccess(CDataAccessManager_Impl* manager, std::string path,
                                       int32_t language, TollError& status, uint16_t& countryCode)
    : m_path(std::move(path)), m_language(language) {
    // On failure the caller's countryCode is left untouched and all cursors stay null, so later
    // scans find nothing to read.
    if (!Initialize(manager, status)) {
        return;
    }
    m_countryCode = m_access->GetCommonMetaInfo().GetDataSetId();
    countryCode = m_countryCode;
    for (int32_t id = 1; id <= kBlockCount; ++id) {
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        // A block that cannot be found, or whose range is reversed, is not an error of the whole
        // file. It gets an empty range, and a scan of it ends at once with kEndOfBlock.
        if (m_access->GlobalInfo().GetArea(static_cast<uint32_t>(id), begin, end) != 0 ||
            begin == nullptr || end == nullptr || end < begin) {
            begin = end = nullptr;
        }
        Cursor& block = m_blocks[static_cast<size_t>(id - 1)];
        block.begin = begin;
        block.end = end;
        block.at = begin;
    }
}

CCountryFileAccess::~CCountryFileAccess() {
    // Only a successful Access is undone here; Initialize has already undone a failed one. This
    // must come before m_access is destroyed, which closes the file.
    if (m_accessed) {
        m_access->Unaccess();
    }
}

bool CCountryFileAccess::Initialize(CDataAccessManager_Impl* manager, TollError& status) {
    // Without a manager there is no cache, and Open is skipped with result -1, so this case takes
    // the same error path as a file that does not open.
    FileCache* cache = manager != nullptr ? manager->GetFileCache() : nullptr;
    m_access = std::make_unique<CCountryDataAccess>(cache, true);
    const std::unique_ptr<char16_t[]> wide = Utf8String::FromUtf8(m_path.c_str()).ToWide();
    int32_t result = cache != nullptr ? m_access->Open(WideString(wide.get())) : -1;
    if (result == 0) {
        result = m_access->Access();
        // A successful Access with a frame that is not open counts as a failure, so it goes
        // through the Unaccess below and m_accessed stays false.
        if (result == 0 && !m_access->Frame().IsOpen()) {
            result = -1;
        }
        if (result == 0) {
            m_accessed = true;
        } else {
            m_access->Unaccess();
        }
    }
    if (result != 0) {
        status.Set(codes::kOpenFailed, "At CCountryFileAccess::Initialize. ",
                   "Cannot open file: \"" + m_path +
                       (result == geoerr::VersionMismatch ? "\", wrong file version. " : "\". "));
        return false;
    }
    return true;
}

bool CCountryFileAccess::LockTile(uint32_t tile, CachePointer& pointer, TollTileData& data) {
    // Clearing the range first means every failure leaves null pointers, which MoveFirst rejects,
    // rather than the range of an earlier tile.
    data = TollTileData();
    if (!m_accessed) {
        return false;
    }
    TileSetBase& tiles = m_access->Tiles();
    const int32_t position = tiles.FindTile(tile);
    if (position < 0 || position >= tiles.EndPosition()) {
        return false;
    }
    TileEntry entry;
    // A valid position alone does not prove a match, so the entry must carry the requested number
    // before its data is locked.
    if (tiles.ReadEntry(position, entry) != 0 || entry.tile != tile) {
        return false;
    }
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    if (tiles.LockTileData(position, pointer, begin, end) != 0) {
        return false;
    }
    // The range points into the locked data, so the caller has to keep the pointer object for as
    // long as it scans this tile.
    data.begin = begin;
    data.end = end;
    return true;
}

std::vector<uint32_t> CCountryFileAccess::TileNumbers() {
    std::vector<uint32_t> tiles;
    if (!m_accessed) {
        return tiles;
    }
    TileSetBase& set = m_access->Tiles();
    for (int32_t position = 0; position < set.EndPosition(); ++position) {
        TileEntry entry;
        if (set.ReadEntry(position, entry) != 0) {
            // An unreadable entry ends the list, and the numbers collected before it are still
            // returned.
            break;
        }
        tiles.push_back(entry.tile);
    }
    return tiles;
}

CCountryFileAccess::Cursor* CCountryFileAccess::CursorOf(int32_t blockType) {
    if (blockType == blocktype::kLocation) {
        return &m_tile;
    }
    const int32_t id = BlockIdOf(blockType);
    return id == 0 ? nullptr : &m_blocks[static_cast<size_t>(id - 1)];
}

bool CCountryFileAccess::WrongType(TollError& status, const char* where) {
    status.Set(codes::kWrongParameter, where, "Wrong block type parameter. ");
    return false;
}

// For locations, position carries the tile number on input; for blocks that can be positioned it
// is a byte offset or -1. On success it is replaced by the key of the first record, so a caller
// that needs the input again must keep a copy. On failure it is unchanged.
bool CCountryFileAccess::MoveFirst(int32_t blockType, int32_t& position, TollError& status,
                                   const TollTileData* tileData) {
    Cursor* cursor = CursorOf(blockType);
    if (cursor == nullptr) {
        return WrongType(status, "CCountryFileAccess::MoveFirst");
    }
    if (blockType == blocktype::kLocation) {
        if (tileData == nullptr || tileData->begin == nullptr || tileData->end == nullptr) {
            status.Set(codes::kWrongParameter, "CCountryFileAccess::MoveFirst",
                       "Wrong toll location section. ");
            return false;
        }
        cursor->begin = tileData->begin;
        cursor->end = tileData->end;
        // The records store only the part of the node id inside the tile, so the tile number is
        // kept here for ReadRecord to complete it.
        m_tileNumber = static_cast<uint32_t>(position);
    }
    // These types are always scanned from the start. Locations must be in this list, or their tile
    // number would be taken for a byte offset.
    const bool ignoresPosition =
        blockType == blocktype::kProvider || blockType == blocktype::kLink ||
        blockType == blocktype::kCountry || blockType == blocktype::kScenario ||
        blockType == blocktype::kLocation;
    cursor->at = cursor->begin;
    cursor->positioned = false;
    cursor->first = true;
    // Clearing both counters makes the next read of a price or condition begin with a group's
    // count byte; leftovers from a scan stopped halfway would make it read that byte as record
    // data.
    cursor->groupSize = 0;
    cursor->groupRead = 0;
    // Offset 0 is not the same as -1: both start at the first byte, but 0 stops after one group,
    // one record or one from-location, while -1 runs through the whole block.
    if (!ignoresPosition && position != -1) {
        cursor->positioned = true;
        const size_t size = Left(cursor->begin, cursor->end);
        // In a block of 100 bytes the offsets 0 to 99 pass and 100 ends the scan. The sign is
        // tested first because the cast would turn a negative offset into a huge number.
        if (position < 0 || static_cast<size_t>(position) >= size) {
            status.code = codes::kEndOfBlock;
            return false;
        }
        cursor->at = cursor->begin + position;
    }
    // Time periods and scenarios set no key, so for them the caller gets the position back as it
    // was passed in.
    int32_t key = position;
    if (!MoveNext(blockType, key, status)) {
        return false;
    }
    position = key;
    return true;
}

bool CCountryFileAccess::MoveNext(int32_t blockType, int32_t& key, TollError& status) {
    Cursor* cursor = CursorOf(blockType);
    if (cursor == nullptr) {
        return WrongType(status, "CCountryFileAccess::MoveNext");
    }
    if (!ReadRecord(blockType, *cursor, key)) {
        status.code = codes::kEndOfBlock;
        return false;
    }
    // Cleared only after a successful read. ReadRecord uses the flag to let the first record of a
    // positioned scan through and to test for the end from the second one on.
    cursor->first = false;
    return true;
}

// Decodes the record at the cursor into the member of its type and moves the cursor behind it. On
// false that member keeps its former value, so a caller must not take it for a new record.
bool CCountryFileAccess::ReadRecord(int32_t blockType, Cursor& c, int32_t& key) {
    // Counts each attempt, including the one that finds the end of a scan.
    ++m_recordReads;
    const uint8_t* p = c.at;
    const size_t left = Left(p, c.end);
    if (left == 0) {
        return false;
    }
    switch (blockType) {
    case blocktype::kLocation: {
        if (left < recordsize::kLocationMin) {
            return false;
        }
        const uint8_t flags = p[0];
        // The flags decide the length: 4 bytes with neither bit, 8 with the extra part, 17 with
        // the details and 21 with both. The full length is checked before the optional parts are
        // read.
        const size_t size = recordsize::kLocationMin +
                            ((flags & kLocationDetailBit) ? recordsize::kLocationDetail : 0) +
                            ((flags & kLocationExtraBit) ? recordsize::kLocationExtra : 0);
        if (left < size) {
            return false;
        }
        TollLocationRecord location;
        location.node =
            UniqueGeoID(static_cast<int16_t>(m_countryCode), m_tileNumber, p[1], p[2], p[3]);
        const uint8_t* q = p + recordsize::kLocationMin;
        if (flags & kLocationDetailBit) {
            location.hasDetails = true;
            location.id = I32(q);
            m_locationName = I32(q + 4);
            location.type = q[8];
            location.firstSectionOffset = I32(q + 9);
            // The extra part follows the details if they are present, so q must move on: the extra
            // value is at byte 17 with details and at byte 4 without.
            q += recordsize::kLocationDetail;
        }
        if (flags & kLocationExtraBit) {
            location.hasExtra = true;
            location.extra = I32(q);
        }
        m_location = location;
        // The key packs the three node bytes, lowest first: 1, 2, 3 give 0x030201 = 197121.
        key = static_cast<int32_t>(LE(p + 1, 3));
        c.at = p + size;
        return true;
    }
    case blocktype::kSection: {
        if (left < recordsize::kSection) {
            return false;
        }
        // m_section still holds the previous record here. If a scan starts at a section leaving
        // location 7 and the following ones leave 7 and 9, it yields two records and stops at the
        // third. This relies on the sections of one location lying next to each other.
        if (c.positioned && !c.first && I32(p + 4) != m_section.fromLocationId) {
            return false; // the next from-location: the positioned scan is complete
        }
        TollSectionRecord section;
        section.id = I32(p);
        section.fromLocationId = I32(p + 4);
        section.toLocationId = I32(p + 8);
        section.providerId = p[12];
        section.priceOffset = I32(p + 13);
        section.type = p[17];
        section.length = I32(p + 18);
        m_sectionStreet = I32(p + 22);
        m_sectionName = I32(p + 26);
        m_sectionFlags = p[30];
        section.ownFlag = (m_sectionFlags & kSectionOwnFlagBit) != 0;
        // Counted from the start of the block, also in a positioned scan, because the link records
        // use this offset as their key. The third section has offset 2 * 31 = 62.
        m_sectionOffset = static_cast<int32_t>(p - c.begin);
        m_section = section;
        key = section.fromLocationId;
        c.at = p + recordsize::kSection;
        return true;
    }
    case blocktype::kPrice:
    case blocktype::kCondition: {
        const size_t size =
            blockType == blocktype::kPrice ? recordsize::kPrice : recordsize::kCondition;
        // A group is a count byte followed by that many records. For a price scan positioned at 40
        // with count 2, the records take bytes 41 to 55 and 56 to 70, and the next call ends the
        // scan. An unpositioned scan reads the next count byte instead and loops past groups with
        // count 0.
        while (c.groupRead >= c.groupSize) {
            if (c.positioned && !c.first) {
                return false; // the positioned group is complete
            }
            if (Left(p, c.end) == 0) {
                return false;
            }
            c.groupSize = *p++;
            c.groupRead = 0;
            c.at = p;
            // A positioned scan of an empty group has to end here; another turn of the loop would
            // return records of the following group.
            if (c.groupSize == 0 && c.positioned) {
                return false;
            }
        }
        // The count byte may have moved p, so the value in left no longer applies and the rest is
        // measured again.
        if (Left(p, c.end) < size) {
            return false;
        }
        if (blockType == blocktype::kPrice) {
            TollPriceRecord price;
            price.vehicleCategoryOffset = I32(p);
            price.price = I32(p + 4);
            price.currency = p[8];
            price.specialFactorId = I16(p + 9);
            price.timePeriodOffset = I32(p + 11);
            m_price = price;
            key = price.vehicleCategoryOffset;
        } else {
            m_condition = {p[0], U16(p + 1), U16(p + 3)};
            key = m_condition.kind;
        }
        ++c.groupRead;
        c.at = p + size;
        return true;
    }
    case blocktype::kTimePeriod: {
        // An offset names a single time period, so the second read of a positioned scan ends it
        // even if more records follow.
        if ((c.positioned && !c.first) || left < recordsize::kTimePeriod) {
            return false;
        }
        TimePeriodRecord period;
        period.yearBegin = U16(p);
        period.yearDuration = p[2];
        period.monthBegin = p[3];
        period.monthDuration = p[4];
        period.dayBegin = p[5];
        period.dayDuration = p[6];
        period.weekDayType = p[7];
        period.weekDayBegin = p[8];
        period.weekDayDuration = p[9];
        period.timeBegin = I32(p + 10);
        period.timeDuration = I32(p + 14);
        m_timePeriod = period;
        c.at = p + recordsize::kTimePeriod;
        return true;
    }
    case blocktype::kCategory: {
        if ((c.positioned && !c.first) || left < recordsize::kCategory) {
            return false;
        }
        VehicleCategoryRecord category;
        // Keeps the record's own offset, the form in which a positioned scan of this block takes
        // its start.
        category.recordOffset = static_cast<int32_t>(p - c.begin);
        category.conditionsOffset = I32(p);
        category.classId = I16(p + 4);
        category.vehicleTypeMask = I32(p + 6);
        category.costFactor = F32(p + 10);
        category.specialFactorId = I16(p + 14);
        category.factorEditable = p[16];
        m_category = category;
        key = category.conditionsOffset;
        c.at = p + recordsize::kCategory;
        return true;
    }
    case blocktype::kProvider: {
        if (left < recordsize::kProvider) {
            return false;
        }
        m_provider = TollProviderRecord();
        m_provider.id = p[0];
        m_providerName = I32(p + 1);
        key = m_provider.id;
        c.at = p + recordsize::kProvider;
        return true;
    }
    case blocktype::kLink: {
        if (left < recordsize::kLink) {
            return false;
        }
        m_link = {I32(p), I32(p + 4)};
        key = m_link.key;
        c.at = p + recordsize::kLink;
        return true;
    }
    case blocktype::kCountry: {
        if (left < recordsize::kCountryHead) {
            return false;
        }
        // Filled as a local copy, so a text that does not fit leaves m_country as it was instead
        // of half replaced.
        CountryDataRecord country;
        country.defaultCurrency = U16(p);
        country.secondCode = I16(p + 2);
        const uint8_t* q = p + recordsize::kCountryHead;
        for (std::string& text : country.texts) {
            // Each text, its length byte and its bytes, must lie inside the block.
            if (Left(q, c.end) < 1) {
                return false;
            }
            const size_t length = *q++;
            if (Left(q, c.end) < length) {
                return false;
            }
            // At most 10 bytes are kept, but the cursor skips the full stored length. A text of 14
            // bytes is cut to 10 and q still moves by 14, so the next length byte is found.
            text.assign(reinterpret_cast<const char*>(q),
                        std::min(length, recordsize::kCountryTextMax));
            q += length;
        }
        m_country = country;
        key = country.defaultCurrency;
        c.at = q;
        return true;
    }
    case blocktype::kScenario: {
        if (left < recordsize::kScenario) {
            return false;
        }
        m_scenario = TollScenarioRecord();
        m_scenario.id = I32(p);
        // Only the references are stored; GetBlockValue turns them into name, source and
        // description.
        m_scenarioRefs[0] = I32(p + 4);
        m_scenarioRefs[1] = I32(p + 8);
        m_scenarioRefs[2] = I32(p + 12);
        c.at = p + recordsize::kScenario;
        return true;
    }
    default:
        return false;
    }
}

std::string CCountryFileAccess::Name(int32_t reference) {
    // -1 stands for no name. A failed lookup also gives an empty string, so callers cannot tell
    // the two apart.
    if (reference == -1 || !m_accessed) {
        return std::string();
    }
    Utf8String text;
    bool found = false;
    if (m_access->Pool().GetLanguageText(reference, m_language, text, found) != 0) {
        return std::string();
    }
    const char* bytes = text.CStr();
    return bytes != nullptr ? std::string(bytes) : std::string();
}

template <typename Record>
bool CCountryFileAccess::Copy(int32_t blockType, int32_t wanted, const Record& current, Record& out,
                              TollError& status) {
    // Each overload passes the one block type that matches its record, which catches a caller
    // whose type and record disagree. It does not check that a record of that type has been read.
    if (blockType != wanted) {
        return WrongType(status, "CCountryFileaccess::GetBlockValue");
    }
    out = current;
    return true;
}

bool CCountryFileAccess::GetBlockValue(int32_t blockType, TollLocationRecord& record,
                                       TollError& status) {
    if (!Copy(blockType, blocktype::kLocation, m_location, record, status)) {
        return false;
    }
    record.name = Name(m_locationName);
    return true;
}

bool CCountryFileAccess::GetBlockValue(int32_t blockType, TollSectionRecord& record,
                                       TollError& status) {
    if (!Copy(blockType, blocktype::kSection, m_section, record, status)) {
        return false;
    }
    // Names are looked up only when the value is asked for, so a scan that merely steps over
    // sections costs no pool access.
    record.streetName = Name(m_sectionStreet);
    record.sectionName = Name(m_sectionName);
    if ((m_sectionFlags & kSectionLinkBit) == 0) {
        return true;
    }
    // The link of this section is keyed by the section's offset in block 1.
    Cursor& links = m_blocks[static_cast<size_t>(BlockIdOf(blocktype::kLink) - 1)];
    // The search below uses the same cursor as a caller's own link scan. Saving it, and restoring
    // it on both ways out, lets such a scan go on from its place.
    const Cursor saved = links;
    int32_t key = -1;
    // The key -1 is only a start value, as links are always searched from the beginning. A section
    // with the link bit set fails here if the file has no link records.
    if (!MoveFirst(blocktype::kLink, key, status)) {
        links = saved;
        status.AppendMessage("CountryAccess->GetBlockValue failed in CountryAccess->MoveFirst. ");
        return false;
    }
    // MoveFirst has already read one link, so the comparison comes before the next read. For the
    // section at offset 62, a link {62, 310} sets throughSectionOffset to 310. Each such section
    // costs a linear search of the link block.
    do {
        if (key == m_sectionOffset) {
            record.throughSectionOffset = m_link.value;
            break;
        }
    } while (MoveNext(blocktype::kLink, key, status));
    links = saved;
    return true;
}

bool CCountryFileAccess::GetBlockValue(int32_t blockType, TollPriceRecord& record,
                                       TollError& status) {
    return Copy(blockType, blocktype::kPrice, m_price, record, status);
}

bool CCountryFileAccess::GetBlockValue(int32_t blockType, TimePeriodRecord& record,
                                       TollError& status) {
    return Copy(blockType, blocktype::kTimePeriod, m_timePeriod, record, status);
}

bool CCountryFileAccess::GetBlockValue(int32_t blockType, VehicleCategoryRecord& record,
                                       TollError& status) {
    return Copy(blockType, blocktype::kCategory, m_category, record, status);
}

bool CCountryFileAccess::GetBlockValue(int32_t blockType, VehicleConditionRecord& record,
                                       TollError& status) {
    // This overload returns one condition; a caller collects a whole group by calling MoveNext
    // until it fails.
    return Copy(blockType, blocktype::kCondition, m_condition, record, status);
}

bool CCountryFileAccess::GetBlockValue(int32_t blockType, TollProviderRecord& record,
                                       TollError& status) {
    if (!Copy(blockType, blocktype::kProvider, m_provider, record, status)) {
        return false;
    }
    record.name = Name(m_providerName);
    return true;
}

bool CCountryFileAccess::GetBlockValue(int32_t blockType, ThroughSectionLink& record,
                                       TollError& status) {
    return Copy(blockType, blocktype::kLink, m_link, record, status);
}

bool CCountryFileAccess::GetBlockValue(int32_t blockType, CountryDataRecord& record,
                                       TollError& status) {
    return Copy(blockType, blocktype::kCountry, m_country, record, status);
}

bool CCountryFileAccess::GetBlockValue(int32_t blockType, TollScenarioRecord& record,
                                       TollError& status) {
    if (!Copy(blockType, blocktype::kScenario, m_scenario, record, status)) {
        return false;
    }
    // The order of the references is fixed by ReadRecord: bytes 4, 8 and 12 of the record hold
    // name, source and description.
    record.name = Name(m_scenarioRefs[0]);
    record.source = Name(m_scenarioRefs[1]);
    record.description = Name(m_scenarioRefs[2]);
    return true;
}

} // namespace toll
