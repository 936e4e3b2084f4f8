/*
 * Finds road-editor attributes in a shared-memory layer, applies the vehicle's settings to them,
 * and computes travel times from time-dependent profiles. After Init, SetActiveLayer picks the
 * layer in which lookups go from country to tile, table and attribute list, with Inside checking
 * offsets against the layer's size. The list methods derive blocking, maluses, lengths and changed
 * record copies from the switched-on codes. Travel times use the separate rows given to
 * SetGLLayerIndex: Prepare decodes a segment's profile into up to two heads, and TravelTimeWalk
 * spends the segment's length on their phases. Returned addresses point into the active layer.
 */
#include "routing/engine/layers/LayerAccess.h"

#include "routing/base/RouteListEntry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rtg {

namespace {

constexpr int32_t kNoLayer = -5012;
// The largest travel time that can be answered. Clamp cuts longer times to it, so a sum that runs
// too high reads as impassable too.
constexpr int32_t kImpassable = std::numeric_limits<int32_t>::max();
constexpr uint8_t kListEnd = 0xFF;
// Bits of a route-list entry's toll flags that road-editor codes 7, 8 and 49 set.
constexpr int kCarTollBit = 0;
constexpr int kTruckTollBit = 1;
constexpr int kVignetteBit = 4;
constexpr int32_t kREHeadSize = 48;

template <typename T> T Get(const uint8_t* at) {
    return shm::Read<T>(at);
}

// For these codes the blocking checks and FindDirectionalValue read the two payload bytes as
// separate values for direction 1 and direction 2. For other codes they form one 16-bit value.
// GetMalus makes its own, narrower choice.
bool IsDirectional(int32_t code) {
    return (code >= 4 && code <= 6) || (code >= 40 && code <= 49) || (code >= 60 && code <= 65) ||
           (code >= 70 && code <= 79) || (code >= 90 && code <= 119);
}
// Being in these ranges is not enough to block: the code's configured malus must be 2501 as well.
// With a smaller malus a code such as 50 merely costs.
bool IsBlocking(int32_t code) {
    return (code >= 45 && code <= 54) || (code >= 60 && code <= 65) || (code >= 90 && code <= 119);
}
// The absolute blocking codes 45 to 48 and 90 to 99 are left out: they close a segment in
// IsBlockedForVehicle and add no malus.
bool IsSegmentMalusCode(int32_t code) {
    return (code >= 50 && code <= 54) || (code >= 60 && code <= 67) || (code >= 70 && code <= 79) ||
           (code >= 100 && code <= 119);
}
// Wider than the segment ranges: 55 to 59, 68 and 69 count for ferries as well.
bool IsFerryMalusCode(int32_t code) {
    return (code >= 50 && code <= 79) || (code >= 100 && code <= 119);
}

int32_t Inverted(int32_t dir, bool invert) {
    if (!invert) {
        return dir;
    }
    // Directions are 0 and 1; under invert a value other than 0 becomes 0.
    return dir == 0 ? 1 : 0;
}

// Presence of an entry's value in direction 1 and 2.
std::pair<bool, bool> Presence(const uint8_t* entry, bool directional) {
    // Payload bytes 0 and 5 mean absent in direction 1 and present in direction 2 for a
    // directional code, but present in both for a 16-bit one.
    if (directional) {
        return {entry[1] != 0, entry[2] != 0};
    }
    const bool present = Get<int16_t>(entry + 1) != 0;
    return {present, present};
}

} // namespace

LayerAccess::LayerAccess() {
    // Without memory for the cache the access works without it.
    m_CountryCache.Reset(200, 200);
}

LayerAccess::~LayerAccess() {
    Close();
}

int32_t LayerAccess::Init(uint32_t sharedMemoryKey, const char* folder) {
    m_nCachedCountry = 0;
    m_nCachedTile = 0;
    m_pCachedTable = nullptr;
    auto access = std::make_unique<ShmLayerAccess>(folder != nullptr ? folder : "");
    const int32_t result = access->Open(sharedMemoryKey);
    if (result != 0) {
        // A failed open also drops the access held before, so after an error m_pShm is null.
        m_pShm.reset();
        return result;
    }
    // Stored only once it is open, which lets the other methods take a non-null m_pShm as ready
    // for use.
    m_pShm = std::move(access);
    m_bGLUsed = false;
    m_DynamicParameter.Reset();
    return 0;
}

int32_t LayerAccess::Close() {
    // These refer to the shared memory, so they are dropped before it is closed. A second Close
    // finds no access and returns 0.
    m_pActiveData = nullptr;
    m_nActiveSize = 0;
    m_nActiveRow = -1;
    m_pCachedTable = nullptr;
    m_CountryCache.Clear();
    if (m_pShm == nullptr) {
        return 0;
    }
    const int32_t result = m_pShm->Close();
    m_pShm.reset();
    return result;
}

int32_t LayerAccess::SetActiveLayer(int16_t row) {
    // Refused before anything changes, so the current layer stays active.
    if (row < -1) {
        return kNoLayer;
    }
    // The cached offsets and table belong to the layer being left; if kept, they would be applied
    // to the bytes of the new one.
    m_CountryCache.Clear();
    m_nCachedCountry = 0;
    m_nCachedTile = 0;
    m_pCachedTable = nullptr;
    if (row == -1) {
        m_nActiveRow = -1;
        m_pActiveData = nullptr;
        m_nActiveSize = 0;
        return 0;
    }
    if (m_pShm == nullptr) {
        return kNoLayer;
    }
    int32_t offset = 0;
    int32_t size = 0;
    if (m_pShm->GetLayerDataOffset(row) < 0 || !m_pShm->Slot(row, offset, size)) {
        m_pActiveData = nullptr;
        m_nActiveSize = 0;
        return kNoLayer;
    }
    m_nActiveRow = row;
    m_pActiveData = m_pShm->Data() + offset;
    m_nActiveSize = size;
    return 0;
}

// Looks at the row alone; GetCountry and Inside test the data pointer themselves.
bool LayerAccess::IsActive() const {
    return m_nActiveRow >= 0;
}

// Turns an offset relative to base into an address, or null unless the needed bytes lie within the
// active layer. In a layer of 100 bytes with base at 60, offset 30 passes with need 10 (30 + 60 +
// 10 = 100) and fails with need 11. Offsets read from the layer go through here before they are
// followed.
const uint8_t* LayerAccess::Inside(const uint8_t* base, int64_t offset, int64_t need) const {
    if (m_pActiveData == nullptr || base == nullptr || base < m_pActiveData) {
        return nullptr;
    }
    // Computed in 64 bits, so a large 32-bit offset from the data cannot wrap round and pass the
    // test.
    const int64_t at = (base - m_pActiveData) + offset;
    if (at < 0 || need < 0 || at + need > m_nActiveSize) {
        return nullptr;
    }
    return m_pActiveData + at;
}

// Gives list walks their upper limit; null means no limit. The copies made by
// SegmentAttributeEntries lie outside the layer and get null, which is why they must carry an end
// marker.
const uint8_t* LayerAccess::ListEnd(const uint8_t* list) const {
    if (m_pActiveData != nullptr && list >= m_pActiveData && list < m_pActiveData + m_nActiveSize) {
        return m_pActiveData + m_nActiveSize;
    }
    // A list of the caller's own is walked to its end marker.
    return nullptr;
}

// Binary search in the layer's country table. The 32-bit value at byte 10 is the table's offset;
// the table is a 16-bit count followed by 6-byte entries (16-bit country, 32-bit offset from the
// layer's start) that must be sorted by country.
const uint8_t* LayerAccess::GetCountry(uint16_t country) {
    if (!IsActive() || m_pShm == nullptr || m_pActiveData == nullptr) {
        return nullptr;
    }
    CountryBlock cached;
    // A cached offset passed the Inside check before it was stored, so it is used directly.
    // Countries that were not found are not cached and are searched again next time.
    if (m_CountryCache.Find(CountryKey{country}, cached)) {
        return m_pActiveData + cached.address;
    }
    const uint8_t* head = Inside(m_pActiveData, 10, 4);
    const uint8_t* table = head != nullptr ? Inside(m_pActiveData, Get<int32_t>(head), 2) : nullptr;
    if (table == nullptr) {
        return nullptr;
    }
    const int32_t count = Get<int16_t>(table);
    // Checks the whole table once, so the search below can read its entries without further
    // checks.
    if (count <= 0 || Inside(table, 2, int64_t{count} * 6) == nullptr) {
        return nullptr;
    }
    int32_t lo = 0;
    int32_t hi = count - 1;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        const uint8_t* entry = table + 2 + int64_t{6} * mid;
        const auto number = Get<uint16_t>(entry);
        if (number == country) {
            const int32_t offset = Get<int32_t>(entry + 2);
            // The block's head (metadata and tile count) must lie inside the layer.
            const uint8_t* block = Inside(m_pActiveData, offset, 24);
            if (block == nullptr) {
                return nullptr;
            }
            // Stores the offset rather than the address; it holds for this layer alone, hence the
            // Clear in SetActiveLayer.
            m_CountryCache.Insert(CountryKey{country},
                                  CountryBlock{offset, static_cast<int16_t>(country)});
            return block;
        }
        if (number < country) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return nullptr;
}

const uint8_t* LayerAccess::GetTileAt(const uint8_t* country, uint16_t column, uint16_t row) {
    // The column takes the high 16 bits: column 2, row 3 becomes 0x00020003.
    return GetTile(country, static_cast<uint32_t>(column) << 16 | row);
}

const uint8_t* LayerAccess::GetTile(const uint8_t* country, uint32_t tile) {
    // A country block starts with 20 bytes of metadata, then its tile count and table.
    const uint8_t* head = Inside(country, 20, 4);
    if (head == nullptr) {
        return nullptr;
    }
    const int32_t count = Get<int32_t>(head);
    // Entries are 8 bytes, a 32-bit tile number and a 32-bit offset from the country block, sorted
    // by number.
    if (count <= 0 || Inside(country, 24, int64_t{count} * 8) == nullptr) {
        return nullptr;
    }
    int32_t lo = 0;
    int32_t hi = count - 1;
    while (lo <= hi) {
        // The count is 32 bits wide here, so lo + hi could overflow; the tables with 16-bit counts
        // do not have that problem.
        const int32_t mid = lo + (hi - lo) / 2;
        const uint8_t* entry = country + 24 + int64_t{8} * mid;
        const auto number = Get<uint32_t>(entry);
        if (number == tile) {
            // The offset is read unsigned and so cannot point before the country block. Three
            // bytes are room for the first table descriptor.
            return Inside(country, Get<uint32_t>(entry + 4), 3);
        }
        if (number < tile) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return nullptr;
}

// A tile starts with 3-byte descriptors: the low four bits of the first byte are the table kind,
// bit 0x10 marks the last descriptor, and the next two bytes are the table's offset from the tile.
// Thus 0x11 is a table of kind 1 with no descriptor after it. Without a last mark the search stops
// at the layer's end.
const uint8_t* LayerAccess::FindTable(const uint8_t* tile, uint8_t kind) {
    for (int64_t at = 0;; at += 3) {
        const uint8_t* descriptor = Inside(tile, at, 3);
        if (descriptor == nullptr) {
            return nullptr;
        }
        const bool last = (descriptor[0] & 0x10) != 0;
        // Tested before the last mark takes effect, as the last descriptor can be the one wanted.
        if ((descriptor[0] & 0x0F) == kind) {
            return Inside(tile, Get<uint16_t>(descriptor + 1), 2);
        }
        if (last) {
            return nullptr;
        }
    }
}

// Binary search shared by the tables of kinds 0, 1 and 2: a 16-bit count, then 4-byte entries
// (16-bit index, 16-bit offset) sorted by index.
const uint8_t* LayerAccess::FindElement(const uint8_t* table, uint16_t index) {
    if (table == nullptr) {
        return nullptr;
    }
    const int32_t count = Get<int16_t>(table);
    if (count <= 0 || Inside(table, 2, int64_t{count} * 4) == nullptr) {
        return nullptr;
    }
    int32_t lo = 0;
    int32_t hi = count - 1;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        const uint8_t* entry = table + 2 + int64_t{4} * mid;
        const auto number = Get<uint16_t>(entry);
        if (number == index) {
            // The offset counts from the start of the table, not of the tile. One byte is enough
            // for a list that holds nothing but its end marker.
            return Inside(table, Get<uint16_t>(entry + 2), 1);
        }
        if (number < index) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return nullptr;
}

const uint8_t* LayerAccess::GetKind0Table(const uint8_t* tile) {
    return FindTable(tile, 0);
}
const uint8_t* LayerAccess::GetKind0Element(const uint8_t* table, uint16_t index) {
    return FindElement(table, index);
}
// A null at one step skips the remaining ones and gives false, with value unchanged.
bool LayerAccess::FindKind0Value(const ElementKey& key, int32_t code, uint8_t& value) {
    const uint8_t* country = GetCountry(key.country);
    const uint8_t* tile = country != nullptr ? GetTile(country, key.tile) : nullptr;
    const uint8_t* table = tile != nullptr ? GetKind0Table(tile) : nullptr;
    const uint8_t* list = table != nullptr ? GetKind0Element(table, key.index) : nullptr;
    return list != nullptr && FindShortValue(list, code, value);
}
// Lists of kind 0 differ from the others: entries are 2 bytes, the code sits in the low five bits
// of the first and the value is the second.
bool LayerAccess::FindShortValue(const uint8_t* list, int32_t code, uint8_t& value) {
    if (list == nullptr) {
        return false;
    }
    const uint8_t* end = ListEnd(list);
    for (const uint8_t* entry = list; end == nullptr || entry + 2 <= end; entry += 2) {
        const int32_t raw = entry[0] & 0x1F;
        if (raw == 0x1F) {
            return false;
        }
        // The five bits are a signed code: 5 stays 5, 16 means -16 and 30 means -2. The pattern
        // for -1 is 31, the end marker, so -1 cannot be found.
        if ((raw >= 16 ? raw - 32 : raw) == code) {
            value = entry[1];
            return true;
        }
    }
    return false;
}
const uint8_t* LayerAccess::GetSegmentTable(const uint8_t* tile) {
    return FindTable(tile, 1);
}
// Remembers the segment table of the last tile asked for, so further segments of that tile skip
// the country and tile searches.
const uint8_t* LayerAccess::GetSegmentAttributes(uint16_t country, uint32_t tile, uint16_t index) {
    if (country != m_nCachedCountry || tile != m_nCachedTile) {
        m_nCachedCountry = country;
        m_nCachedTile = tile;
        const uint8_t* block = GetCountry(country);
        const uint8_t* tileBlock = block != nullptr ? GetTile(block, tile) : nullptr;
        // A miss is remembered as null too, so a tile without segment attributes is not searched
        // again for its next segment.
        m_pCachedTable = tileBlock != nullptr ? GetSegmentTable(tileBlock) : nullptr;
    }
    return m_pCachedTable != nullptr ? GetSegmentElement(m_pCachedTable, index) : nullptr;
}
// Copies a segment's list so that it can be used apart from the shared memory. An empty vector
// means there is no list; a list without entries gives the 3-byte end marker alone, and two
// entries give 9 bytes.
std::vector<uint8_t> LayerAccess::SegmentAttributeEntries(uint16_t country, uint32_t tile,
                                                          uint16_t index) {
    std::vector<uint8_t> entries;
    const uint8_t* list = GetSegmentAttributes(country, tile, index);
    if (list == nullptr) {
        return entries;
    }
    const uint8_t* end = ListEnd(list);
    for (const uint8_t* entry = list; end == nullptr || entry + 3 <= end; entry += 3) {
        if (entry[0] == kListEnd) {
            break;
        }
        entries.insert(entries.end(), entry, entry + 3);
    }
    // Added also when the walk stopped at the layer's end without meeting a marker, so the copy
    // can be walked without a limit.
    entries.insert(entries.end(), {kListEnd, 0, 0});
    return entries;
}

const uint8_t* LayerAccess::GetSegmentElement(const uint8_t* table, uint16_t index) {
    return FindElement(table, index);
}
// first and second keep their values when the result is false.
bool LayerAccess::FindSegmentValue(const ElementKey& key, int32_t code, int16_t& first,
                                   int16_t& second) {
    const uint8_t* list = GetSegmentAttributes(key.country, key.tile, key.index);
    return list != nullptr && FindDirectionalValue(list, code, first, second);
}

namespace {

// Walks 3-byte attribute entries up to the end marker (or the layer's end).
class EntryWalk {
public:
    EntryWalk(const uint8_t* list, const uint8_t* end) : m_at(list), m_end(end) {}
    const uint8_t* Current() const {
        // The order matters: the code byte is read after the null and limit tests. A remainder
        // shorter than one entry ends the walk like a marker does.
        if (m_at == nullptr || (m_end != nullptr && m_at + 3 > m_end) || m_at[0] == kListEnd) {
            return nullptr;
        }
        return m_at;
    }
    void Next() { m_at += 3; }
    // Sums the run of entries with the current code; the walk stands on its last entry.
    std::pair<int32_t, int32_t> SumRun() {
        // Needs a non-null Current(). Values above 255 are spread over neighbouring entries of one
        // code: (200, 0) followed by (100, 5) gives (300, 5). As the walk is left on the run's
        // last entry, Next() goes on behind the run and the parts are not seen again.
        const uint8_t code = m_at[0];
        int32_t first = m_at[1];
        int32_t second = m_at[2];
        while (true) {
            const uint8_t* next = m_at + 3;
            if ((m_end != nullptr && next + 3 > m_end) || next[0] != code) {
                break;
            }
            m_at = next;
            first += next[1];
            second += next[2];
        }
        return {first, second};
    }

private:
    const uint8_t* m_at;
    const uint8_t* m_end;
};

} // namespace

// The first entry with the code decides. A null list gives a walk without entries and so false.
bool LayerAccess::FindDirectionalValue(const uint8_t* list, int32_t code, int16_t& first,
                                       int16_t& second) {
    for (EntryWalk walk(list, ListEnd(list)); const uint8_t* entry = walk.Current(); walk.Next()) {
        if (entry[0] != code) {
            continue;
        }
        if (IsDirectional(code)) {
            const auto [a, b] = walk.SumRun();
            first = static_cast<int16_t>(a);
            second = static_cast<int16_t>(b);
        } else {
            first = Get<int16_t>(entry + 1);
            // A 16-bit value is one for both directions and is handed out in first.
            second = 0;
        }
        return true;
    }
    return false;
}
bool LayerAccess::IsSegmentBlocked(const ElementKey& key, bool invert, int32_t dir) {
    const uint8_t* list = GetSegmentAttributes(key.country, key.tile, key.index);
    return list != nullptr && IsBlockedForVehicle(list, invert, dir);
}
// Three kinds of switched-on codes can close the segment in the direction asked for: blocking
// codes with malus 2501, codes 20 to 39 whose 16-bit value is below the vehicle's limit, and codes
// 40 to 44 whose summed byte values are below it. The first hit ends the walk.
bool LayerAccess::IsBlockedForVehicle(const uint8_t* list, bool invert, int32_t dir) {
    const int32_t d = Inverted(dir, invert);
    for (EntryWalk walk(list, ListEnd(list)); const uint8_t* entry = walk.Current(); walk.Next()) {
        const int32_t code = entry[0];
        const AttributeValueEntry& setting = m_AttributeValues.segments[entry[0]];
        if (!setting.active) {
            continue;
        }
        const auto [present1, present2] = Presence(entry, IsDirectional(code));
        if (IsBlocking(code)) {
            // For the absolute blocking codes this returns 2501 whatever malus the entry holds, so
            // being switched on and present is enough for them.
            const auto [malus1, malus2] = m_AttributeValues.GetSegmentMalus(code);
            if ((d == 0 && present1 && malus1 == kBlockingMalus) ||
                (d == 1 && present2 && malus2 == kBlockingMalus)) {
                return true;
            }
        } else if (code >= 20 && code <= 39) {
            const auto value = Get<uint16_t>(entry + 1);
            // A value of 0 is not present and sets no limit. A value of 300 against limit1 350
            // blocks direction 0, while 350 does not.
            if ((d == 0 && present1 && value < setting.limit1) ||
                (d == 1 && present2 && value < setting.limit2)) {
                return true;
            }
        } else if (code >= 40 && code <= 44) {
            // The run has to be summed before comparing: 200 and 100 against a limit of 250 pass
            // as 300, though either part alone would block.
            const auto [s1, s2] = walk.SumRun();
            if ((d == 0 && present1 && s1 < setting.limit1) ||
                (d == 1 && present2 && s2 < setting.limit2)) {
                return true;
            }
        }
    }
    return false;
}
bool LayerAccess::CollectSegmentRestrictions(const ElementKey& key, bool invert, int32_t dir,
                                             std::map<int32_t, int32_t>& out) {
    const uint8_t* list = GetSegmentAttributes(key.country, key.tile, key.index);
    return list != nullptr && CollectRestrictions(list, invert, dir, out);
}
// Applies the tests of IsBlockedForVehicle but goes through the whole list, noting for a code that
// blocks the value found in the list. If a code blocks more than once, the later value replaces
// the earlier.
bool LayerAccess::CollectRestrictions(const uint8_t* list, bool invert, int32_t dir,
                                      std::map<int32_t, int32_t>& out) {
    const int32_t d = Inverted(dir, invert);
    for (EntryWalk walk(list, ListEnd(list)); const uint8_t* entry = walk.Current(); walk.Next()) {
        const int32_t code = entry[0];
        const AttributeValueEntry& setting = m_AttributeValues.segments[entry[0]];
        if (!setting.active) {
            continue;
        }
        const auto [present1, present2] = Presence(entry, IsDirectional(code));
        if (IsBlocking(code)) {
            const auto [malus1, malus2] = m_AttributeValues.GetSegmentMalus(code);
            if (d == 0 && present1 && malus1 == kBlockingMalus) {
                out[code] = entry[1];
            } else if (d == 1 && present2 && malus2 == kBlockingMalus) {
                out[code] = entry[2];
            }
        } else if (code >= 40 && code <= 44) {
            const auto [s1, s2] = walk.SumRun();
            if (d == 0 && present1 && s1 < setting.limit1) {
                out[code] = s1;
            } else if (d == 1 && present2 && s2 < setting.limit2) {
                out[code] = s2;
            }
        } else if (code >= 20 && code <= 39) {
            const auto value = Get<uint16_t>(entry + 1);
            if ((d == 0 && present1 && value < setting.limit1) ||
                (d == 1 && present2 && value < setting.limit2)) {
                out[code] = value;
            }
        }
    }
    // out is not cleared at the start, so entries from an earlier call also give true; pass an
    // empty map to ask about one list.
    return !out.empty();
}
// Returns a reference to the caller's own malus, which is set to 0 when the segment has no list.
int16_t& LayerAccess::GetSegmentListMalus(int16_t& malus, const ElementKey& key, bool invert,
                                          int32_t dir) {
    const uint8_t* list = GetSegmentAttributes(key.country, key.tile, key.index);
    if (list == nullptr) {
        malus = 0;
        return malus;
    }
    return GetMalus(malus, list, invert, dir);
}
// The first entry that applies decides, also with a malus of 0; maluses are not added up. List
// order therefore matters when several switched-on codes are present.
int16_t& LayerAccess::GetMalus(int16_t& malus, const uint8_t* list, bool invert, int32_t dir) {
    const int32_t d = Inverted(dir, invert);
    malus = 0;
    for (EntryWalk walk(list, ListEnd(list)); const uint8_t* entry = walk.Current(); walk.Next()) {
        const int32_t code = entry[0];
        const AttributeValueEntry& setting = m_AttributeValues.segments[entry[0]];
        if (!setting.active || !IsSegmentMalusCode(code)) {
            continue;
        }
        const bool threshold = code >= 70 && code <= 79;
        // Only codes 70 to 79 are told apart by direction here. For the rest a non-zero 16-bit
        // value counts for both directions, and the direction merely selects malus 1 or malus 2.
        const auto [present1, present2] = Presence(entry, threshold);
        const auto [malus1, malus2] = m_AttributeValues.GetSegmentMalus(code);
        // These codes cost only when the value is below the limit: bytes (30, 50) under code 70
        // with both limits at 40 give malus 1 in direction 0 and nothing in direction 1. Code 67
        // is compared byte by byte without summing a run.
        if (threshold || code == 67) {
            int32_t b1 = entry[1];
            int32_t b2 = entry[2];
            if (threshold) {
                std::tie(b1, b2) = walk.SumRun();
            }
            if (d == 0 && present1 && b1 < setting.limit1) {
                malus = malus1;
                return malus;
            }
            if (d == 1 && present2 && b2 < setting.limit2) {
                malus = malus2;
                return malus;
            }
            // A value that reaches its limit costs nothing, and a later entry may still apply.
            continue;
        }
        if (d == 0 && present1) {
            malus = malus1;
            return malus;
        }
        if (d == 1 && present2) {
            malus = malus2;
            return malus;
        }
    }
    return malus;
}
const uint8_t* LayerAccess::GetFerryTable(const uint8_t* tile) {
    return FindTable(tile, 2);
}
const uint8_t* LayerAccess::GetFerryElement(const uint8_t* table, uint16_t index) {
    return FindElement(table, index);
}
// Goes through the country and tile searches on each call; the remembered segment table is not
// used for ferries.
const uint8_t* LayerAccess::GetFerryAttributes(const ElementKey& key) {
    const uint8_t* country = GetCountry(key.country);
    const uint8_t* tile = country != nullptr ? GetTile(country, key.tile) : nullptr;
    const uint8_t* table = tile != nullptr ? GetFerryTable(tile) : nullptr;
    return table != nullptr ? GetFerryElement(table, key.index) : nullptr;
}
bool LayerAccess::FindFerryValue(const ElementKey& key, int32_t code, int16_t& value) {
    const uint8_t* list = GetFerryAttributes(key);
    return list != nullptr && FindValue(list, code, value);
}
// Reads the payload as one 16-bit value whatever the code, without summing runs.
bool LayerAccess::FindValue(const uint8_t* list, int32_t code, int16_t& value) {
    for (EntryWalk walk(list, ListEnd(list)); const uint8_t* entry = walk.Current(); walk.Next()) {
        if (entry[0] == code) {
            value = Get<int16_t>(entry + 1);
            return true;
        }
    }
    return false;
}
bool LayerAccess::IsFerryBlocked(const ElementKey& key) {
    const uint8_t* list = GetFerryAttributes(key);
    return list != nullptr && IsFerryListBlocked(list);
}
// Ferries are judged without a direction: either malus at 2501 makes a present blocking code close
// the connection.
bool LayerAccess::IsFerryListBlocked(const uint8_t* list) {
    for (EntryWalk walk(list, ListEnd(list)); const uint8_t* entry = walk.Current(); walk.Next()) {
        const int32_t code = entry[0];
        const AttributeValueEntry& setting = m_AttributeValues.ferries[entry[0]];
        if (!setting.active) {
            continue;
        }
        const auto value = Get<int16_t>(entry + 1);
        if (IsBlocking(code)) {
            const auto [malus1, malus2] = m_AttributeValues.GetFerryMalus(code);
            if ((malus1 == kBlockingMalus || malus2 == kBlockingMalus) && value != 0) {
                return true;
            }
        } else if (code >= 20 && code <= 24) {
            // Taken as unsigned, so a size above 32767 does not turn negative and fall below the
            // limits.
            const auto size = static_cast<uint16_t>(value);
            // The stricter limit decides: size 250 with limits 240 and 260 blocks.
            if (size < setting.limit1 || size < setting.limit2) {
                return true;
            }
        }
    }
    return false;
}
int16_t& LayerAccess::GetFerryMalus(int16_t& malus, const ElementKey& key) {
    const uint8_t* list = GetFerryAttributes(key);
    if (list == nullptr) {
        malus = 0;
        return malus;
    }
    return GetFerryListMalus(malus, list);
}
// As with segments, the first entry that applies decides. The ferry malus codes contain no
// absolute blocking code, so the maluses can be read straight from the setting.
int16_t& LayerAccess::GetFerryListMalus(int16_t& malus, const uint8_t* list) {
    malus = 0;
    for (EntryWalk walk(list, ListEnd(list)); const uint8_t* entry = walk.Current(); walk.Next()) {
        const int32_t code = entry[0];
        const AttributeValueEntry& setting = m_AttributeValues.ferries[entry[0]];
        if (!setting.active || !IsFerryMalusCode(code)) {
            continue;
        }
        const auto value = Get<uint16_t>(entry + 1);
        // A threshold code is passed over only when its value reaches both limits; falling short
        // of one is enough to cost.
        if (code >= 70 && code <= 79 && value >= setting.limit1 && value >= setting.limit2) {
            continue;
        }
        // Without a direction there is one malus to give: malus 1, or malus 2 when malus 1 is 0.
        malus = setting.malus1 != 0 ? setting.malus1 : setting.malus2;
        return malus;
    }
    return malus;
}

void LayerAccess::GetSegmentLength(const uint8_t* list, int16_t defaultLength, int16_t& length) {
    length = defaultLength;
    for (EntryWalk walk(list, ListEnd(list)); const uint8_t* entry = walk.Current(); walk.Next()) {
        // The walk does not stop at a hit, so the last entry of code 1 wins. With code 1 switched
        // off the default length stands.
        if (entry[0] == 1 && m_AttributeValues.segments[1].active) {
            length = Get<int16_t>(entry + 1);
        }
    }
}

// Lays the switched-on attributes over a 7-byte segment record. The shared record is not written
// to: changes go to copy, which needs room for 7 bytes, and out names the copy only when something
// was applied.
bool LayerAccess::ApplyToSegmentRecord(const uint8_t* list, const uint8_t* record, uint8_t* copy,
                                       const uint8_t*& out) {
    out = record;
    if (list == nullptr || copy == nullptr) {
        return false;
    }
    std::copy_n(record, 7, copy);
    bool changed = false;
    for (EntryWalk walk(list, ListEnd(list)); const uint8_t* entry = walk.Current(); walk.Next()) {
        const int32_t code = entry[0];
        if (!m_AttributeValues.segments[entry[0]].active) {
            continue;
        }
        const auto value = Get<uint16_t>(entry + 1);
        if (code == 2 || code == 3) {
            auto word = Get<uint16_t>(copy + 5);
            const int bit = code == 2 ? 11 : 12;
            // Replaces the one bit, 11 for code 2 and 12 for code 3, by the value's low bit and so
            // can clear it as well as set it.
            word = static_cast<uint16_t>((word & ~(1U << bit)) | ((value & 1U) << bit));
            shm::Write<uint16_t>(copy + 5, word);
            changed = true;
        } else if (code == 5 || code == 6) {
            const int shift = code == 5 ? 12 : 14;
            // The field holds direction 1 in its low bit and direction 2 in its high bit: payload
            // (1, 0) gives 1, (0, 1) gives 2, and both give 3.
            const uint32_t sum = (entry[1] != 0 ? 1U : 0U) + (entry[2] != 0 ? 2U : 0U);
            const auto before = Get<uint16_t>(record + 2);
            // Read from the copy, so that what an earlier entry wrote into the same word is kept;
            // the record itself serves for the comparison below.
            auto word = Get<uint16_t>(copy + 2);
            word = static_cast<uint16_t>((word & ~(3U << shift)) | (sum << shift));
            shm::Write<uint16_t>(copy + 2, word);
            changed = changed || ((before >> shift) & 3U) != sum;
        } else if (code == 7 || code == 8 || code == 49) {
            // The bit is set but not cleared here: a value of 0 leaves it as the record had it,
            // yet the result still counts as changed.
            if (value != 0) {
                copy[4] = static_cast<uint8_t>(copy[4] | 0x40);
            }
            changed = true;
        }
    }
    if (changed) {
        out = copy;
    }
    return changed;
}

// Collects which toll bits the list decides (mask) and what they become (bits), leaving it to the
// caller to merge them. A bit decided as 0 is in mask alone, which sets it apart from one the list
// says nothing about.
bool LayerAccess::TollFlagBits(const uint8_t* list, uint8_t& mask, uint8_t& bits) const {
    mask = 0;
    bits = 0;
    if (list == nullptr) {
        return false;
    }
    bool decided = false;
    for (EntryWalk walk(list, ListEnd(list)); const uint8_t* entry = walk.Current(); walk.Next()) {
        const int32_t code = entry[0];
        if (!m_AttributeValues.segments[entry[0]].active) {
            continue;
        }
        int bit = -1;
        switch (code) {
        case 7:
            bit = kCarTollBit;
            break;
        case 8:
            bit = kTruckTollBit;
            break;
        case 49:
            bit = kVignetteBit;
            break;
        default:
            // Continues the walk, not the switch, so other codes do not reach the shift with bit
            // at -1.
            continue;
        }
        const auto one = static_cast<uint8_t>(1U << bit);
        mask = static_cast<uint8_t>(mask | one);
        // The old bit is cleared first, so the last entry of a repeated code wins.
        bits = static_cast<uint8_t>((bits & ~one) | ((entry[1] & 1U) << bit));
        decided = true;
    }
    return decided;
}

// copy is filled as soon as there is a list, but out points to it only when a toll code was
// applied.
bool LayerAccess::ApplyTollFlags(const uint8_t* list, const RouteListEntry& record,
                                 RouteListEntry* copy, const RouteListEntry*& out) {
    out = &record;
    if (list == nullptr || copy == nullptr) {
        return false;
    }
    *copy = record;
    uint8_t mask = 0;
    uint8_t bits = 0;
    if (!TollFlagBits(list, mask, bits)) {
        return false;
    }
    // Example: code 7 with value 1 and code 49 with value 0 give mask 0x11 and bits 0x01, which
    // turn a flag byte of 0x12 into 0x03; the undecided bit 0x02 survives.
    copy->m_TollFlag = static_cast<uint8_t>((copy->m_TollFlag & ~mask) | bits);
    out = copy;
    return true;
}

// The ferry counterpart of ApplyToSegmentRecord, with a 22-byte record and the ferry settings;
// copy needs room for 22 bytes.
bool LayerAccess::ApplyToFerryRecord(const uint8_t* list, const uint8_t* record, uint8_t* copy,
                                     const uint8_t*& out) {
    out = record;
    if (list == nullptr || copy == nullptr) {
        return false;
    }
    std::copy_n(record, 22, copy);
    bool changed = false;
    const auto set24 = [&](int at, uint32_t value) {
        const auto word = Get<uint32_t>(copy + at);
        // The numbers fill the low 24 bits of their word. The top byte must be kept, as in the
        // word at 18 it holds the flag that codes 7, 8 and 49 set.
        shm::Write<uint32_t>(copy + at, (word & 0xFF000000U) | (value & 0x00FFFFFFU));
    };
    for (EntryWalk walk(list, ListEnd(list)); const uint8_t* entry = walk.Current(); walk.Next()) {
        const int32_t code = entry[0];
        if (!m_AttributeValues.ferries[entry[0]].active) {
            continue;
        }
        const auto value = Get<uint16_t>(entry + 1);
        switch (code) {
        case 1:
            set24(14, value * 10U);
            changed = true;
            break;
        case 2:
            // The largest product, 65535 * 100 = 6553500, still fits into 24 bits.
            set24(18, value * 100U);
            changed = true;
            break;
        case 5:
        case 6:
            if (value != 0) {
                const uint32_t bits = code == 5 ? 0x3000U : 0xC000U;
                // Sets both bits of the code's pair at once and does not clear them; a value of 0
                // changes nothing.
                shm::Write<uint16_t>(copy, static_cast<uint16_t>(Get<uint16_t>(copy) | bits));
                changed = true;
            }
            break;
        case 7:
        case 8:
        case 49: {
            const auto word = Get<uint32_t>(copy + 18);
            // The three codes share this one bit, so the last of them in the list decides.
            shm::Write<uint32_t>(copy + 18, (word & ~(1U << 24)) | ((value & 1U) << 24));
            changed = true;
            break;
        }
        default:
            break;
        }
    }
    if (changed) {
        out = copy;
    }
    return changed;
}

int32_t LayerAccess::GetActiveLayerBody(const uint8_t*& body, int32_t& size) const {
    // On failure body and size are left alone. A layer of exactly 48 bytes is accepted and has a
    // body of size 0.
    if (m_pActiveData == nullptr || m_nActiveSize < kREHeadSize) {
        return kNoLayer;
    }
    body = m_pActiveData + kREHeadSize;
    size = m_nActiveSize - kREHeadSize;
    return 0;
}

// Chooses up to two rows for travel times; -1 means none. Rows (3, -1) count as one layer, and
// with first at -1 the count is 0 even if second names a row. Whether the rows exist is not tested
// here.
int32_t LayerAccess::SetGLLayerIndex(int16_t first, int16_t second) {
    if (first < -1 || second < -1) {
        return kNoLayer;
    }
    m_nGLLayerCount = static_cast<int16_t>(first == -1 ? 0 : (second == -1 ? 1 : 2));
    m_GLRows[0] = first;
    m_GLRows[1] = second;
    return 0;
}
// A value of 1 makes the travel times walk backwards from the given time; other values walk
// forwards.
int32_t LayerAccess::SetRoutingDirection(uint8_t direction) {
    m_nRoutingDirection = direction;
    return 0;
}

namespace {

int32_t Clamp(uint64_t value) {
    return value >= static_cast<uint64_t>(kImpassable) ? kImpassable : static_cast<int32_t>(value);
}

// The static time of a stretch, L times the time per metre, or impassable without a time per
// metre. 65535 m at 65535 ms a metre is beyond the answer's 31 bits: such a time is
// impassable rather than wrapped to a negative one.
int32_t StaticTime(uint16_t length, uint16_t timePerMetre) {
    return timePerMetre != 0 ? Clamp(uint64_t{length} * timePerMetre) : kImpassable;
}

} // namespace

// In free-flow mode this is the profile's speed, otherwise the speed that follows from the travel
// time. An impassable stretch gives 0.
uint8_t LayerAccess::GetAverageSpeed(int32_t segmentCode, uint16_t length, uint8_t speed,
                                     uint16_t timePerMetre, const CurrTime& time, int32_t dir) {
    if (m_DynamicParameter.m_bFreeFlow) {
        uint8_t kind = 0;
        return GetProfileSpeed(segmentCode, speed, time, dir, kind);
    }
    int64_t t = GetTravelTime(segmentCode, length, timePerMetre, time, dir);
    if (t == kImpassable) {
        return 0;
    }
    int64_t metres = length;
    // A segment of length 0 has no travel time to divide by, so the time of one metre stands in
    // for it.
    if (length == 0) {
        t = GetTravelTime(segmentCode, 1, timePerMetre, time, dir);
        metres = 1;
    }
    // At least 1 ms keeps the division below defined. That division is 3600 * metres / ms, rounded
    // by working in tenths: 100 m in 7200 ms give 3636000 / 72000 = 50 km/h.
    const int64_t g = std::max<int64_t>(t, 1);
    // Whole milliseconds round a fast stretch's time down, so a speed of 255 km/h can come out
    // a little above it (1 m in 14 ms reads 257): it stays at 255 instead of wrapping in the
    // byte to a crawl.
    return static_cast<uint8_t>(std::min<int64_t>((36000 * metres + 5 * g) / (10 * g), 255));
}

// kind reports where the speed comes from: 2 the profile's free-flow value, 1 its highest phase
// value, 0 the caller's own speed because no layer in speed mode covers the time. Profile values
// pass through the speed table, the caller's speed does not.
uint8_t LayerAccess::GetProfileSpeed(int32_t segmentCode, uint8_t speed, const CurrTime& time,
                                     int32_t dir, uint8_t& kind) {
    // A negative code stands for the same segment taken in the other direction.
    if (segmentCode < 0) {
        dir = Inverted(dir, true);
        segmentCode = -segmentCode;
    }
    Prepare(segmentCode, dir, m_nRoutingDirection == 1);
    const int16_t h = FindHead(time);
    if (h >= 0 && m_Heads[static_cast<size_t>(h)].speedMode) {
        const GLHead& head = m_Heads[static_cast<size_t>(h)];
        uint8_t value = 0;
        if (head.freeFlow != 0) {
            kind = 2;
            value = head.freeFlow;
        } else {
            kind = 1;
            for (int32_t i = 0; i < head.count; ++i) {
                value = std::max(value, head.Value(i));
            }
        }
        return m_DynamicParameter.MappedSpeed(value);
    }
    kind = 0;
    return speed;
}

// Answers in milliseconds. Free-flow mode uses one speed for the whole segment; otherwise the walk
// through the phases starts at the given time.
int32_t LayerAccess::GetTravelTime(int32_t segmentCode, uint16_t length, uint16_t timePerMetre,
                                   const CurrTime& time, int32_t dir) {
    if (length == 0) {
        return 0;
    }
    if (m_DynamicParameter.m_bFreeFlow) {
        uint8_t kind = 0;
        // Passing 0 as the speed makes 0 come back when no profile applies, which selects the
        // static time below.
        const uint8_t v = GetProfileSpeed(segmentCode, 0, time, dir, kind);
        // 3600 turns km/h into metres and milliseconds: 100 m at 50 km/h take 360000 / 50 = 7200
        // ms.
        return v != 0 ? static_cast<int32_t>(int64_t{length} * 3600 / v)
                      : Clamp(uint64_t{length} * timePerMetre);
    }
    if (segmentCode < 0) {
        dir = Inverted(dir, true);
        segmentCode = -segmentCode;
    }
    if (m_nRoutingDirection == 1) {
        // The backward walk uses the opposite direction. This comes after the sign was handled, so
        // both can cancel out: code -7 with direction 0 becomes 7 with 1 and is walked with 0.
        return TravelTimeBackward(segmentCode, length, timePerMetre, time, Inverted(dir, true));
    }
    return TravelTimeForward(segmentCode, length, timePerMetre, time, dir);
}

bool LayerAccess::HasGLLayer() const {
    for (int32_t i = 0; i < m_nGLLayerCount && i < 2; ++i) {
        if (m_GLRows[i] >= 0) {
            return true;
        }
    }
    return false;
}
// Set once a walk has found a phase for its time, and kept until ResetGLUsed or Init; the
// free-flow path does not set it.
bool LayerAccess::WasGLUsed() const {
    return m_bGLUsed;
}
void LayerAccess::ResetGLUsed() {
    m_bGLUsed = false;
}

// Decodes the profile of one segment and direction from the chosen rows into m_Heads. FindHead,
// FindPhase and the walk read what the last call left there, so it must run before them.
void LayerAccess::Prepare(int32_t segmentCode, int32_t dir, bool backward) {
    // Both heads start afresh, also those without a row now. speedMode is only cleared further
    // down, so it would otherwise stay off from the previous segment.
    for (GLHead& head : m_Heads) {
        head = GLHead{};
    }
    if (m_pShm == nullptr) {
        return;
    }
    const int32_t count = std::min<int32_t>(m_nGLLayerCount, 2);
    for (int32_t i = 0; i < count; ++i) {
        const int16_t row = m_GLRows[i];
        // Walking backwards with two layers, the first row goes to head 1 and the second to head
        // 0. The walk's step to h - 1 then leads from the first row to the second, as h + 1 does
        // forwards.
        const size_t h = static_cast<size_t>(backward ? count - 1 - i : i);
        GLHead& head = m_Heads[h];
        head.valid = true;
        head.start = m_pShm->GetLayerStart(row);
        // Minutes become seconds, the unit of head.start and CurrTime.
        head.duration = m_pShm->GetLayerDuration(row) * 60;
        const int32_t offset = m_pShm->GetProfileRecord(row, segmentCode, dir);
        if (offset < 0) {
            head.valid = false;
            continue;
        }
        const uint8_t* record = m_pShm->Data() + offset;
        head.raster = Get<int16_t>(record);
        const int32_t n = Get<int16_t>(record + 2);
        // A count of zero or below means that the entries already hold start steps and can be used
        // in place. A positive count means that their first bytes are phase lengths, which are
        // turned into starts.
        if (n <= 0) {
            head.count = static_cast<int16_t>(-n);
            head.phases = record + 4;
        } else {
            head.count = static_cast<int16_t>(std::min(n, 512));
            // Each head owns 1024 bytes of m_Entries, room for the 512 two-byte entries the count
            // is cut to. The decoded phases last until the next Prepare.
            uint8_t* entries = m_Entries.data() + 1024 * h;
            uint8_t start = 1;
            for (int32_t j = 0; j < head.count; ++j) {
                if (j > 0) {
                    // Steps count from 1, so lengths 4, 8 and 12 give the starts 1, 5 and 13.
                    start = static_cast<uint8_t>(start + record[4 + 2 * (j - 1)]);
                }
                entries[static_cast<size_t>(2 * j)] = start;
                entries[2 * j + 1] = record[4 + 2 * j + 1];
            }
            head.phases = entries;
        }
        // An entry that starts behind the last step is no phase but carries the free-flow value:
        // with a raster of 96, one that starts at 97. It is taken off so that the phase search
        // does not meet it.
        if (head.count > 0 && head.Start(head.count - 1) > head.raster) {
            head.freeFlow = head.Value(head.count - 1);
            --head.count;
        }
        // A first entry with start 0 marks a profile whose values are durations instead of speeds;
        // the marker itself is skipped. Decoded lengths start at 1, so such profiles come with
        // ready-made starts.
        if (head.count > 0 && head.Start(0) == 0) {
            head.speedMode = false;
            head.phases += 2;
            --head.count;
        }
        // The raster is the number of steps in the layer: 86400 s in 96 steps make 900 s each. A
        // raster that does not divide the duration evenly makes the head unusable, as step is in
        // whole seconds.
        if (head.raster > 0 && head.duration % head.raster == 0) {
            head.step = head.duration / head.raster;
        } else {
            head.valid = false;
        }
    }
}

void LayerAccess::PrepareForward(int32_t segmentCode, int32_t dir) {
    Prepare(segmentCode, dir, false);
}
void LayerAccess::PrepareBackward(int32_t segmentCode, int32_t dir) {
    Prepare(segmentCode, dir, true);
}

// Finds the first usable head whose span holds the time. The end is exclusive, so a time on the
// boundary of two layers belongs to the later one.
int16_t LayerAccess::FindHead(const CurrTime& time) {
    for (int32_t i = 0; i < std::min<int32_t>(m_nGLLayerCount, 2); ++i) {
        const GLHead& head = m_Heads[static_cast<size_t>(i)];
        if (head.valid && head.start <= time.seconds &&
            int64_t{time.seconds} < int64_t{head.start} + head.duration) {
            return static_cast<int16_t>(i);
        }
    }
    return -1;
}

// Binary search for the phase that holds the time, in a head that FindHead has chosen. A head
// without phases gives -1, as lo is 0 and hi is -1; a single phase is taken without comparing.
int16_t LayerAccess::FindPhase(const CurrTime& time, int16_t h) {
    if (h < 0 || h >= 2) {
        return -1;
    }
    const GLHead& head = m_Heads[static_cast<size_t>(h)];
    if (head.step <= 0) {
        return -1;
    }
    // The step number, counted from 1 like the phase starts: with steps of 900 s, 2700 s after the
    // start is step 4.
    const int64_t a = (int64_t{time.seconds} - head.start) / head.step + 1;
    int32_t lo = 0;
    int32_t hi = head.count - 1;
    if (hi > 0) {
        while (lo < hi) {
            const int32_t mid = (lo + hi) / 2;
            if (a < head.Start(mid)) {
                hi = mid - 1;
            } else if (a < head.Start(mid + 1)) {
                // Found between two starts: with starts 1, 5 and 13, step 6 lies in phase 1. mid +
                // 1 exists because lo < hi.
                return static_cast<int16_t>(mid);
            } else {
                lo = mid + 1;
            }
        }
    }
    return static_cast<int16_t>(lo == hi ? lo : -1);
}

int32_t LayerAccess::Finish(uint64_t result, int64_t staticTime) const {
    // With the limit on, traffic data can slow a segment down but not make it faster than its
    // static time. An impassable static time then makes the shorter dynamic result impassable too.
    if (m_DynamicParameter.LimitDynamicSpeedToStaticSpeed &&
        static_cast<int64_t>(result) < staticTime) {
        return static_cast<int32_t>(staticTime);
    }
    return Clamp(result);
}

// Handles the piece of r0 milliseconds left in the phase where the walk starts. It either finishes
// the segment (done, with its time in result) or reports how much was covered. Totals are metres
// in speed mode and finer units in duration mode.
LayerAccess::FirstPiece LayerAccess::FirstPhase(const GLHead& head, int32_t p, uint64_t r0,
                                                uint16_t length, uint64_t unitsPerMetre) const {
    FirstPiece first;
    const uint32_t v = head.Value(p);
    if (head.speedMode) {
        const uint64_t k = m_DynamicParameter.MappedSpeed(v);
        first.total = length;
        // Rounded to whole metres: 50 km/h for 3600 ms cover (180000 + 1800) / 3600 = 50 m.
        first.covered = (k * r0 + 1800) / 3600;
        if (first.covered >= length) {
            first.done = true;
            // k cannot be 0 here: speed 0 covers 0 m, and the length is at least 1.
            first.result = 3600ULL * length / k;
        }
        return first;
    }
    first.total = length * unitsPerMetre;
    if (v == 0) {
        first.done = true;
        return first;
    }
    // In duration mode v is the minutes the whole segment takes, so 60000 ms of a 2-minute phase
    // cover half of it. 255 means closed: nothing is covered and the walk waits for the next
    // phase.
    if (v != 255) {
        // A piece that lasts the whole phase value or more covers the segment: its time is
        // the phase value in minutes.
        const double x = static_cast<double>(first.total) * static_cast<double>(r0) / (v * 60000.0);
        if (x >= static_cast<double>(first.total)) {
            first.done = true;
        } else {
            first.covered = static_cast<uint64_t>(std::llround(x));
            first.done = first.covered >= first.total;
        }
        if (first.done) {
            first.result = uint64_t{v} * 60000;
        }
    }
    return first;
}

int32_t LayerAccess::TravelTimeForward(int32_t segmentCode, uint16_t length, uint16_t timePerMetre,
                                       const CurrTime& time, int32_t dir) {
    return TravelTimeWalk(WalkDirection::Forward, segmentCode, length, timePerMetre, time, dir);
}

int32_t LayerAccess::TravelTimeBackward(int32_t segmentCode, uint16_t length, uint16_t timePerMetre,
                                        const CurrTime& time, int32_t dir) {
    return TravelTimeWalk(WalkDirection::Backward, segmentCode, length, timePerMetre, time, dir);
}

// Uses up the segment phase by phase: rest is the part still to cover and accumulated the time
// spent so far. The phase in which rest runs out supplies the last, partial time. Without shared
// memory, a segment code or a phase for the time, the static time is the answer.
int32_t LayerAccess::TravelTimeWalk(WalkDirection direction, int32_t segmentCode, uint16_t length,
                                    uint16_t timePerMetre, const CurrTime& time, int32_t dir) {
    if (length == 0) {
        return 0;
    }
    const bool backward = direction == WalkDirection::Backward;
    const int64_t staticTime = StaticTime(length, timePerMetre);
    // Makes a segment more than 10000 units long, which keeps rounding small when a phase covers a
    // fraction of a short one: 100 m give 101 units a metre, 10100 in all.
    const uint64_t unitsPerMetre = 10000 / length + 1;
    if (m_pShm == nullptr || segmentCode == 0) {
        return static_cast<int32_t>(staticTime);
    }
    if (backward) {
        PrepareBackward(segmentCode, dir);
    } else {
        PrepareForward(segmentCode, dir);
    }
    // Walking backwards the segment is left at the given time: the phase before it counts.
    CurrTime lookup = time;
    if (backward) {
        lookup.seconds -= 1;
    }
    int32_t h = FindHead(lookup);
    int32_t p = h >= 0 ? FindPhase(lookup, static_cast<int16_t>(h)) : -1;
    if (h < 0 || p < 0) {
        return static_cast<int32_t>(staticTime);
    }
    m_bGLUsed = true;
    const auto finish = [&](uint64_t result) { return Finish(result, staticTime); };
    const GLHead* head = &m_Heads[static_cast<size_t>(h)];
    // The part of the first phase the walk spends: up to its end forwards, back to its start
    // backwards.
    const int64_t firstPiece =
        backward
            ? (int64_t{time.seconds} -
               (int64_t{head->start} + int64_t{head->Start(p) - 1} * head->step)) *
                      1000 +
                  time.milliseconds
            : (int64_t{head->start} + int64_t{head->End(p)} * head->step - time.seconds) * 1000 -
                  time.milliseconds;
    // A negative piece must become 0 before the cast, or it would turn into a huge unsigned time.
    const uint64_t r0 = static_cast<uint64_t>(std::max<int64_t>(firstPiece, 0));
    const FirstPiece first = FirstPhase(*head, p, r0, length, unitsPerMetre);
    if (first.done) {
        return finish(first.result);
    }
    const int32_t heads = std::min<int32_t>(m_nGLLayerCount, 2);
    uint64_t total = first.total;
    uint64_t rest = first.total - first.covered;
    uint64_t accumulated = r0;
    while (true) {
        // The next phase in the walk's direction, in this head or at the near end of the next.
        const bool speedMode = head->speedMode;
        if (backward ? p > 0 : p + 1 < head->count) {
            p += backward ? -1 : 1;
        } else {
            const int32_t next = backward ? h - 1 : h + 1;
            // The data ends here when there is no further head, or it has no usable profile. No
            // time is added between two heads, so the layers have to adjoin.
            if (next < 0 || next >= heads || !m_Heads[static_cast<size_t>(next)].valid ||
                m_Heads[static_cast<size_t>(next)].count == 0) {
                break;
            }
            h = next;
            head = &m_Heads[static_cast<size_t>(h)];
            p = backward ? head->count - 1 : 0;
            // A speed profile counts metres and a duration profile units, so rest and total change
            // together. 250 units at 101 a metre become 2 m; the fraction is dropped.
            if (head->speedMode != speedMode) {
                if (head->speedMode) {
                    rest /= unitsPerMetre;
                    total /= unitsPerMetre;
                } else {
                    rest *= unitsPerMetre;
                    total *= unitsPerMetre;
                }
            }
        }
        // The phase's full length in milliseconds, both end steps included: steps 5 to 12 of 900 s
        // are 8 * 900 * 1000 = 7200000.
        const uint64_t r = static_cast<uint64_t>(head->End(p) - head->Start(p) + 1) *
                           static_cast<uint64_t>(head->step) * 1000;
        const uint32_t v = head->Value(p);
        // last marks a duration phase that finishes the segment; c is what a phase covers
        // otherwise. It stays 0 for the closed value 255, so the phase's time passes without
        // progress.
        bool last = false;
        uint64_t c = 0;
        if (head->speedMode) {
            c = (uint64_t{m_DynamicParameter.MappedSpeed(v)} * r + 1800) / 3600;
        } else if (v == 0) {
            last = true;
        } else if (v != 255) {
            // The share is taken of the whole segment, not of the rest, because the phase value is
            // the time for all of it.
            const double x = static_cast<double>(total) * static_cast<double>(r) / (v * 60000.0);
            if (x >= static_cast<double>(rest)) {
                last = true;
            } else {
                c = static_cast<uint64_t>(std::llround(x));
            }
        }
        if (last || c >= rest) {
            if (head->speedMode) {
                // Less than a metre carried over from a duration-mode layer is none: the segment
                // was passed at the layers' boundary, also when this phase is closed (speed 0).
                return finish(rest == 0
                                  ? accumulated
                                  : accumulated + 3600 * rest / m_DynamicParameter.MappedSpeed(v));
            }
            // The final duration piece takes the value through the speed table forwards;
            // walking backwards the duration is taken in minutes as it stands.
            const uint64_t m = backward ? uint64_t{v} : m_DynamicParameter.MappedSpeed(v);
            // The share of the duration that the rest needs, rounded to the nearest: 10 minutes
            // with half the segment left add 300000 ms.
            return finish(accumulated + (m * rest * 60000 + total / 2) / total);
        }
        rest -= c;
        accumulated += r;
    }
    // Out of data: the last phase the walk reached decides.
    const uint32_t lastValue = head->Value(p);
    // The closed value depends on the mode, 0 for a speed and 255 for a duration. If the data ends
    // in a closed phase, nothing shows the segment opening again.
    if ((head->speedMode && lastValue == 0) || (!head->speedMode && lastValue == 255)) {
        return kImpassable;
    }
    // The time per metre below needs metres, so units are converted back first.
    if (!head->speedMode) {
        rest /= unitsPerMetre;
    }
    // The remainder is driven at the static time: 40 m at 72 ms a metre add 2880 ms.
    return finish(accumulated + rest * timePerMetre);
}

} // namespace rtg
