/*
 * Finds, walks, reads and rewrites tile records of three sections, in one of two layouts that
 * ChooseImpl picks by version number. Version 0 keeps all sections in one record of one table.
 * Versions 1 and 2 keep sections 0 and 2 together in table A and section 1 in table B; where table
 * C is used it holds the records of sections 0 and 2 too, and they are read from there. Create or
 * Initialize opens the tables; until then lookups find nothing. A handle carries the current tile,
 * its rectangle and a lookup memo, and must stand on a tile before LockTileSec can find its bytes.
 */
#include "kernel/geoaccess/gcd/GcdTileSet.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/ReaderHelper.h"

#include "common/log/LogClient.h"
#include "kernel/geoaccess/cache/FileCache.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr const char* kChannel = "GeoAccess";
constexpr int32_t kSectionCount = 3;
// Accepted by LockTileSec alone, as a request for an empty range; UpdateTileSection refuses it
// with geoerr::Unknown.
constexpr int32_t kEmptySection = 3;
constexpr int32_t kBlockBytes = 32768;
// Sizes table C's list in SizesFromParams, where a category takes 4 bytes and a tile 8.
constexpr int32_t kDefaultCategories = 8;

// Where the empty sections of versions 1 and 2 point: one shared location, never null.
const uint8_t kSharedEmpty[1] = {0};

// Low byte first: 300 is stored as 44, 1. Higher bits are dropped, so a value above 65535 would be
// stored wrongly.
void Append16(std::vector<uint8_t>& bytes, size_t value) {
    bytes.push_back(static_cast<uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// A length-prefixed record's whole size: 2 bytes of length, 6 from 65535 payload bytes on.
int64_t SizedRecordBytes(size_t payload) {
    // The prefix counts because it takes room in table C's data: a payload of 65534 bytes needs
    // 65536, one of 65535 needs 65541.
    return static_cast<int64_t>(payload) + (payload >= TileSetBase::kLongLength ? 6 : 2);
}

// The first tile whose number is >= tile; 0 at the end or when the table cannot tell.
uint32_t SeekTile(TileSetBase& table, uint32_t tile, TileLookupMemo& memo) {
    // A closed table answers like an empty one, so the walks need no test of their own.
    if (!table.IsOpen()) {
        return 0;
    }
    const int32_t position = table.FindTile(tile, memo);
    TileEntry entry;
    // A position at or past UsedCount() holds no tile, so it is ruled out before the entry is
    // read.
    if (position < 0 || position >= table.UsedCount() || table.ReadEntry(position, entry) != 0) {
        return 0;
    }
    return entry.tile;
}

// The position of exactly this tile, or -1.
int32_t ExactTile(TileSetBase& table, uint32_t tile, TileLookupMemo& memo) {
    // Number 0 marks a handle at the end, so it must not match an entry.
    if (tile == 0 || !table.IsOpen()) {
        return -1;
    }
    const int32_t position = table.FindTile(tile, memo);
    TileEntry entry;
    // FindTile may stand on the next higher tile, so the entry's own number decides. With tiles 5
    // and 9, a search for 7 stands on 9 and gives -1.
    if (position < 0 || position >= table.UsedCount() || table.ReadEntry(position, entry) != 0 ||
        entry.tile != tile) {
        return -1;
    }
    return position;
}

// The same for a lookup of no handle (the writers'): a search.
int32_t ExactTile(TileSetBase& table, uint32_t tile) {
    TileLookupMemo none;
    return ExactTile(table, tile, none);
}

// The first tile from key on inside the rectangle (x in [xMin, xMax], y in [yMin, yMax]).
uint32_t FirstInRange(TileSetBase& table, uint64_t key, const GcdTileHandle& range) {
    // A tile number is x << 16 | y, so tiles run column by column and the rectangle is one stretch
    // of rows in each column. A tile found outside it makes the search jump to the next number
    // that can be inside. The key has 64 bits so that a step past 0xFFFFFFFF ends the loop instead
    // of wrapping to 0.
    while (key <= 0xFFFFFFFFu) {
        const uint32_t tile = SeekTile(table, static_cast<uint32_t>(key), range.lookups);
        if (tile == 0) {
            return 0;
        }
        const uint32_t x = tile >> 16;
        const uint32_t y = tile & 0xFFFF;
        // Later tiles have the same or a higher column, so none of them can be inside.
        if (x > range.xMax) {
            return 0;
        }
        if (x < range.xMin) {
            key = uint64_t{range.xMin} << 16 | range.yMin;
        } else if (y < range.yMin) {
            key = uint64_t{x} << 16 | range.yMin;
        } else if (y > range.yMax) {
            // For x 2 to 3 and y 5 to 6, tile 0x20009 lies past the rows of column 2, and the
            // search goes on at 0x30005.
            key = (uint64_t{x} + 1) << 16 | range.yMin;
        } else {
            return tile;
        }
        // The next key must be above the tile just found, or the same tile would come back without
        // end.
        if (key <= tile) {
            key = uint64_t{tile} + 1;
        }
    }
    return 0;
}

// The order xMin, yMax, xMax, yMin is that of MoveFirst and MoveNext. All four have the same type,
// so the compiler does not notice swapped arguments.
void SetRange(GcdTileHandle& handle, uint16_t xMin, uint16_t yMax, uint16_t xMax, uint16_t yMin) {
    handle.xMin = xMin;
    handle.yMax = yMax;
    handle.xMax = xMax;
    handle.yMin = yMin;
}

// Sections 0, 1, 2 of a version 0 record; false when its header points outside it.
bool SplitRecordV0(const uint8_t* begin, const uint8_t* end, std::vector<uint8_t> sections[3]) {
    const size_t n = static_cast<size_t>(end - begin);
    // An empty record is valid and leaves the vectors as they came; SetTileData uses this to write
    // three empty sections.
    if (n == 0) {
        return true;
    }
    ReaderHelper in(begin, end);
    uint16_t e0 = 0;
    uint16_t e1 = 0;
    // Both ends count from the start of the record, header included: sections of 3, 5 and 2 bytes
    // give e0 = 7, e1 = 12 and n = 14. The tests ensure 4 <= e0 <= e1 <= n, without which the
    // ranges below could leave the record.
    if (in.ReadUInt16(e0) != 0 || in.ReadUInt16(e1) != 0 || e0 < 4 || e1 < e0 || e1 > n) {
        return false;
    }
    sections[0].assign(begin + 4, begin + e0);
    sections[1].assign(begin + e0, begin + e1);
    sections[2].assign(begin + e1, end);
    return true;
}

// Sections 0 and 2 of a table A record (or of a table C payload).
bool SplitRecordA(const uint8_t* begin, const uint8_t* end, const uint8_t*& s0Begin,
                  const uint8_t*& s0End, const uint8_t*& s2Begin) {
    const size_t n = static_cast<size_t>(end - begin);
    ReaderHelper in(begin, end);
    uint16_t e0 = 0;
    // Two sections need only one end: 3 bytes of section 0 and 2 of section 2 give e0 = 5 in a
    // 7-byte record. An e0 below 2 would put section 0 inside the header. The pointers given back
    // lie in the record itself, so they last no longer than its lock.
    if (in.ReadUInt16(e0) != 0 || e0 < 2 || e0 > n) {
        return false;
    }
    s0Begin = begin + 2;
    s0End = begin + e0;
    s2Begin = begin + e0;
    return true;
}

bool ValidSection(int32_t section) {
    return section >= 0 && section <= kEmptySection;
}

} // namespace

int32_t GcdTileSetImpl::FreeCachePtr(GcdCachePtr& lock) {
    lock.reset();
    return 0;
}

// GcdTileSet ----------------------------------------------------------------------------------

int32_t GcdTileSet::ChooseImpl(int32_t version) {
    if (version < 0 || version > 2) {
        LogFormat(kChannel, loglevel::Error,
                  "Requested implementation (version %d) of GcdTileSetImpl is not available",
                  version);
        return geoerr::VersionMismatch;
    }
    std::unique_ptr<GcdTileSetImpl> impl;
    try {
        if (version == 0) {
            impl = std::make_unique<GcdTileSetImpl_v0>(m_pCache, m_bReadOnly);
        } else {
            impl = std::make_unique<GcdTileSetImpl_v1>(m_pCache, m_bReadOnly, version);
        }
    } catch (const std::bad_alloc&) {
        LogFormat(kChannel, loglevel::Error,
                  "Not enough memory to create GcdTileSetImpl version %d in "
                  "GcdTileSet::ChooseImpl()",
                  version);
        return geoerr::OutOfMemory;
    }
    m_pImpl = std::move(impl);
    m_nVersion = version;
    return 0;
}

// Version 0 ----------------------------------------------------------------------------------

GcdTileSetImpl_v0::GcdTileSetImpl_v0(FileCache* cache, bool /*readOnly*/) : m_table(cache, false) {}

// A tile takes 8 bytes of list and 4 bytes of section header in the data, and the list has 8 bytes
// more. 100 tiles with 5000 bytes give 808 and 5400. Negative parameters count as 0.
int32_t GcdTileSetImpl_v0::SizesFromParams(SectionSizes& sizes, const SCreateParams& params) const {
    const int32_t tiles = std::max(0, params.nTiles);
    sizes.size[gcdkind::ListA] = 8 * tiles + 8;
    sizes.size[gcdkind::DataA] = std::max(0, params.nTileDataBytes) + 4 * tiles;
    return 0;
}

// Undoes SizesFromParams: 808 / 8 - 1 is 100 tiles and 5400 - 400 is 5000 bytes. The list size
// must include its fixed 8 bytes, as a smaller one gives -1 tiles.
int32_t GcdTileSetImpl_v0::ParamsFromSizes(SCreateParams& params, const SectionSizes& sizes) const {
    params.nTiles = sizes.size[gcdkind::ListA] / 8 - 1;
    params.nTileDataBytes = sizes.size[gcdkind::DataA] - 4 * params.nTiles;
    return 0;
}

int32_t GcdTileSetImpl_v0::CurrentSizes(SectionSizes& sizes) const {
    return m_table.GetUsedSizes(sizes);
}

int32_t GcdTileSetImpl_v0::SetMemory(int32_t kind, int32_t fileId, int32_t begin, int32_t end) {
    return m_table.SetMemory(kind, fileId, begin, end);
}

int32_t GcdTileSetImpl_v0::Create(const SCreateParams& /*params*/) {
    const int32_t result = m_table.InitNew();
    m_bInitialized = result == 0;
    return result;
}

// The table counts as initialized only if Count() is not negative either, so a result of 0 alone
// does not prove that it is open.
int32_t GcdTileSetImpl_v0::Initialize() {
    const int32_t result = m_table.Finalize();
    m_bInitialized = result == 0 && m_table.Count() >= 0;
    return result;
}

int32_t GcdTileSetImpl_v0::Close() {
    m_bInitialized = false;
    return m_table.Release();
}

int32_t GcdTileSetImpl_v0::Access(bool /*keep*/) {
    return m_table.Access();
}

int32_t GcdTileSetImpl_v0::Unaccess(bool keep) {
    return m_table.Unaccess(keep);
}

int32_t GcdTileSetImpl_v0::UnlockPages(bool /*keep*/) {
    return m_table.Reset();
}

int32_t GcdTileSetImpl_v0::GetTileCount() const {
    return std::max(0, m_table.UsedCount());
}

// A tile that is not in the table gives 0 with null pointers, so callers must test begin as well
// as the result. The lock object is made on first use and taken again by later calls; the pointers
// lie in the record it locks.
int32_t GcdTileSetImpl_v0::LockTileSec(const GcdTileHandle* handle, int32_t section,
                                       GcdCachePtr& lock, const uint8_t*& begin,
                                       const uint8_t*& end) {
    begin = end = nullptr;
    if (!ValidSection(section)) {
        return geoerr::Unknown;
    }
    if (handle == nullptr) {
        return geoerr::NoSuchTile;
    }
    if (!lock) {
        try {
            lock = std::make_unique<CachePointer>();
        } catch (const std::bad_alloc&) {
            LogText(kChannel, loglevel::Error,
                    "Not enough memory to create RdrTileSet::CachePtr in "
                    "GcdTileSetImpl_v0::LockTileSec()");
            return geoerr::OutOfMemory;
        }
    }
    const int32_t position = ExactTile(m_table, handle->tile, handle->lookups);
    if (position < 0) {
        return 0;
    }
    const uint8_t* record = nullptr;
    const uint8_t* recordEnd = nullptr;
    const int32_t result = m_table.LockTileData(position, *lock, record, recordEnd);
    if (result != 0 || record == nullptr) {
        return result;
    }
    const size_t n = static_cast<size_t>(recordEnd - record);
    // Both pointers stand at the record's end: the empty range of an existing tile is not null,
    // unlike the answer for a missing one.
    if (section == kEmptySection) {
        begin = end = recordEnd;
        return 0;
    }
    // The section ends come from the file: they must lie inside the record.
    ReaderHelper in(record, recordEnd);
    uint16_t e0 = 0;
    uint16_t e1 = 0;
    if (in.ReadUInt16(e0) != 0 || in.ReadUInt16(e1) != 0 || e0 < 4 || e1 < e0 || e1 > n) {
        return geoerr::BadTileSetFormat;
    }
    // With e0 = 7, e1 = 12 and n = 14 the ranges are [4, 7), [7, 12) and [12, 14).
    const size_t from[kSectionCount] = {4, e0, e1};
    const size_t to[kSectionCount] = {e0, e1, n};
    begin = record + from[section];
    end = record + to[section];
    return 0;
}

int32_t GcdTileSetImpl_v0::UnlockTileSec(const GcdTileHandle* /*handle*/, GcdCachePtr& lock) {
    lock.reset();
    return 0;
}

// Builds the whole record anew with one section exchanged, because a change of size moves the
// later sections and the ends in the header. The tile must exist already; InsertTile makes it.
int32_t GcdTileSetImpl_v0::UpdateTileSection(GcdTileHandle* handle, int32_t section,
                                             const uint8_t* bytes, int32_t length) {
    if (section < 0 || section >= kSectionCount) {
        return geoerr::Unknown;
    }
    if (handle == nullptr || length < 0) {
        return geoerr::NoSuchTile;
    }
    const int32_t position = ExactTile(m_table, handle->tile, handle->lookups);
    if (position < 0) {
        return geoerr::NoSuchTile;
    }
    std::vector<uint8_t> sections[kSectionCount];
    {
        // The sections are copied out, so this lock can end with the block, before ReplaceTileData
        // changes the table.
        CachePointer lock;
        const uint8_t* record = nullptr;
        const uint8_t* recordEnd = nullptr;
        const int32_t result = m_table.LockTileData(position, lock, record, recordEnd);
        if (result != 0) {
            return result;
        }
        // A record too short for its header holds no section: a fresh record replaces it. One
        // with a header whose section ends point outside it is refused, its bytes kept.
        if (record != nullptr && recordEnd - record >= 4 &&
            !SplitRecordV0(record, recordEnd, sections)) {
            return geoerr::BadTileSetFormat;
        }
    }
    sections[section].assign(bytes, bytes + length);
    const size_t total = 4 + sections[0].size() + sections[1].size() + sections[2].size();
    // Tested before the table is touched, so a record that is too large leaves the old one in
    // place.
    if (total > static_cast<size_t>(kMaxRecordBytes)) {
        return geoerr::TileTooLarge;
    }
    std::vector<uint8_t> record;
    record.reserve(total);
    Append16(record, 4 + sections[0].size());
    Append16(record, 4 + sections[0].size() + sections[1].size());
    for (const std::vector<uint8_t>& part : sections) {
        record.insert(record.end(), part.begin(), part.end());
    }
    return m_table.ReplaceTileData(position, record.data(), static_cast<int32_t>(record.size()));
}

int32_t GcdTileSetImpl_v0::GetTileByID(GcdHandlePtr& handle, uint32_t tile) {
    if (!handle) {
        try {
            handle = std::make_unique<GcdTileHandle>();
        } catch (const std::bad_alloc&) {
            LogText(kChannel, loglevel::Error,
                    "Not enough memory to create RdrTileSet::LP_TileStruct in "
                    "GcdTileSetImpl_v0::GetTileByID()");
            return geoerr::OutOfMemory;
        }
    }
    // The handle stands on the first tile at or after the number, or at the end (tile 0).
    handle->tile = 0;
    // A negative position is an error, but a place past the last tile is not. With tiles 5 and 9,
    // asking for 7 gives 0 and tile 9, and asking for 10 gives 0 and tile 0. Callers must
    // therefore compare handle->tile with the number they asked for.
    if (!m_table.IsOpen() || m_table.FindTile(tile, handle->lookups) < 0) {
        return geoerr::Unknown;
    }
    handle->tile = SeekTile(m_table, tile, handle->lookups);
    return 0;
}

// The copy takes the rectangle and the memo along and then moves on its own. A null source frees
// the target; when memory runs out the target keeps its old handle, as the exception comes before
// the assignment.
void GcdTileSetImpl_v0::DuplicateTileHandle(GcdHandlePtr& target, const GcdTileHandle* source) {
    if (source == nullptr) {
        target.reset();
        return;
    }
    try {
        target = std::make_unique<GcdTileHandle>(*source);
    } catch (const std::bad_alloc&) {
        LogText(kChannel, loglevel::Error,
                "Not enough memory to create RdrTileSet::LP_TileStruct in "
                "GcdTileSetImpl_v0::DuplicateTileHandle()");
    }
}

bool GcdTileSetImpl_v0::MoveFirst(GcdHandlePtr& handle, uint16_t xMin, uint16_t yMax, uint16_t xMax,
                                  uint16_t yMin) {
    if (!handle) {
        try {
            handle = std::make_unique<GcdTileHandle>();
        } catch (const std::bad_alloc&) {
            LogText(kChannel, loglevel::Error,
                    "Not enough memory to create RdrTileSet::LP_TileStruct in "
                    "GcdTileSetImpl_v0::MoveFirst()");
            return false;
        }
    }
    SetRange(*handle, xMin, yMax, xMax, yMin);
    // This start is the lowest number that can lie in the rectangle.
    handle->tile = FirstInRange(m_table, uint64_t{xMin} << 16 | yMin, *handle);
    return handle->tile != 0;
}

bool GcdTileSetImpl_v0::MoveNext(GcdTileHandle* handle, uint16_t xMin, uint16_t yMax, uint16_t xMax,
                                 uint16_t yMin) {
    if (handle == nullptr || handle->tile == 0) {
        return false;
    }
    SetRange(*handle, xMin, yMax, xMax, yMin);
    // The walk goes on from the number alone, so the current tile need not be in the table any
    // more. The 64-bit sum lets a walk that stands on 0xFFFFFFFF end.
    handle->tile = FirstInRange(m_table, uint64_t{handle->tile} + 1, *handle);
    return handle->tile != 0;
}

int32_t GcdTileSetImpl_v0::InsertTile(uint32_t tile, const uint8_t* bytes, int32_t length,
                                      GcdHandlePtr& handle) {
    if (length > kMaxRecordBytes) {
        return geoerr::TileTooLarge;
    }
    if (!handle) {
        try {
            handle = std::make_unique<GcdTileHandle>();
        } catch (const std::bad_alloc&) {
            LogText(kChannel, loglevel::Error,
                    "Not enough memory to create RdrTileSet::LP_TileStruct in "
                    "GcdTileSetImpl_v0::InsertTile()");
            return geoerr::OutOfMemory;
        }
    }
    // Without bytes the tile gets an empty record, whatever the length says, and UpdateTileSection
    // can fill it later. Given bytes are stored as they are; their header is checked when a
    // section is locked or updated.
    const int32_t result = m_table.InsertTile(tile, bytes, bytes == nullptr ? 0 : length);
    if (result == 0) {
        handle->tile = tile;
    }
    return result;
}

// Versions 1 and 2 ---------------------------------------------------------------------------

struct GcdTileSetImpl_v1::Handle : GcdTileHandle {
    // These are the cursors of a merge over the tables, while the inherited tile is the one the
    // handle stands on. LockTileSec reads from a table only if its cursor equals that tile.
    uint32_t tileA = 0; // the current tile of each table (0: none)
    uint32_t tileB = 0;
    uint32_t tileC = 0;
};

GcdTileSetImpl_v1::GcdTileSetImpl_v1(FileCache* cache, bool readOnly, int32_t version)
    : m_bReadOnly(readOnly), m_nVersion(version), m_a(cache, false), m_b(cache, false),
      m_c(readOnly, cache) {}

GcdTileSetImpl_v1::~GcdTileSetImpl_v1() {
    Close();
}

// Null for a null handle and also for one of another class, such as a version 0 handle.
// GetTileByID, MoveFirst and InsertTile then put a new Handle in its place; the other methods
// treat it as no handle.
GcdTileSetImpl_v1::Handle* GcdTileSetImpl_v1::AsHandle(GcdTileHandle* handle) {
    return dynamic_cast<Handle*>(handle);
}

const GcdTileSetImpl_v1::Handle* GcdTileSetImpl_v1::AsHandle(const GcdTileHandle* handle) {
    return dynamic_cast<const Handle*>(handle);
}

// Table C must stay last, because Unaccess answers with the result of the last table.
std::vector<TileSetBase*> GcdTileSetImpl_v1::WalkTables() {
    std::vector<TileSetBase*> tables;
    if (UsesA()) {
        tables.push_back(&m_a);
    }
    tables.push_back(&m_b);
    if (UsesC()) {
        tables.push_back(&m_c.Plain());
    }
    return tables;
}

// Records of table A have a 2-byte header, those of B none, and those of C add a 2-byte length to
// A's form. 100 tiles with 5000 bytes give 808 and 5200 for A, 808 and 5000 for B, 852 and 5400
// for C. Each table gets room for all the data, since the parameters do not say how it is spread
// over the sections.
int32_t GcdTileSetImpl_v1::SizesFromParams(SectionSizes& sizes, const SCreateParams& params) const {
    const int32_t tiles = std::max(0, params.nTiles);
    const int32_t data = std::max(0, params.nTileDataBytes);
    sizes.size[gcdkind::ListA] = 8 * tiles + 8;
    sizes.size[gcdkind::DataA] = data + 2 * tiles;
    sizes.size[gcdkind::ListB] = 8 * tiles + 8;
    sizes.size[gcdkind::DataB] = data;
    if (UsesC()) {
        sizes.size[gcdkind::ListC] = (kDefaultCategories + 2 * tiles) * 4 + 20;
        sizes.size[gcdkind::DataC] = data + 4 * tiles;
    }
    return 0;
}

// Adds up tables A and B and leaves out C, which repeats A's records. Lists of 808 bytes with data
// of 5200 and 5000 give 200 tiles and 10000 bytes, after the headers of A's 100 tiles are taken
// off.
int32_t GcdTileSetImpl_v1::ParamsFromSizes(SCreateParams& params, const SectionSizes& sizes) const {
    const int32_t tilesA = sizes.size[gcdkind::ListA] / 8 - 1;
    params.nTiles = tilesA + (sizes.size[gcdkind::ListB] / 8 - 1);
    params.nTileDataBytes = (sizes.size[gcdkind::DataA] - 2 * tilesA) + sizes.size[gcdkind::DataB];
    return 0;
}

int32_t GcdTileSetImpl_v1::CurrentSizes(SectionSizes& sizes) const {
    SectionSizes table;
    if (UsesA()) {
        m_a.GetUsedSizes(table);
        sizes.size[gcdkind::ListA] = table.size[readerkind::TileTable];
        sizes.size[gcdkind::DataA] = table.size[readerkind::TileData];
    } else {
        // Without table A its sizes are derived from C, whose records are 2 bytes longer for their
        // length: 5400 bytes for 100 tiles become 5200, as SizesFromParams has it for A.
        const bool open = m_c.IsTableOpen();
        const int32_t capacity = open ? std::max(0, m_c.Plain().Count()) : 0;
        sizes.size[gcdkind::ListA] = 8 * capacity + 8;
        sizes.size[gcdkind::DataA] = open ? m_c.Plain().EndOfData() - 2 * capacity : 0;
    }
    m_b.GetUsedSizes(table);
    sizes.size[gcdkind::ListB] = table.size[readerkind::TileTable];
    sizes.size[gcdkind::DataB] = table.size[readerkind::TileData];
    if (UsesC()) {
        const int32_t count = std::max(0, m_c.UsedCount());
        sizes.size[gcdkind::ListC] = (m_c.Categories() + 2 * count) * 4 + 20;
        sizes.size[gcdkind::DataC] = m_c.Plain().EndOfData();
    }
    return 0;
}

// Memory for a table that is not in use is ignored with result 0, so a caller can offer all six
// kinds in any version. Table A takes its kinds unchanged; those of B and C are turned into the
// two kinds of a single table.
int32_t GcdTileSetImpl_v1::SetMemory(int32_t kind, int32_t fileId, int32_t begin, int32_t end) {
    switch (kind) {
    case gcdkind::ListA:
    case gcdkind::DataA:
        if (!UsesA()) {
            return 0;
        }
        return m_a.SetMemory(kind, fileId, begin, end);
    case gcdkind::ListB:
        return m_b.SetMemory(readerkind::TileTable, fileId, begin, end);
    case gcdkind::DataB:
        return m_b.SetMemory(readerkind::TileData, fileId, begin, end);
    case gcdkind::ListC:
        if (!UsesC()) {
            return 0;
        }
        return m_c.SetMemory(readerkind::TileTable, fileId, begin, end);
    case gcdkind::DataC:
        if (!UsesC()) {
            return 0;
        }
        if (m_c.IsTableOpen()) {
            return geoerr::AlreadyOpen;
        }
        if (end < begin) {
            return geoerr::SectionTooSmall;
        }
        return m_c.SetMemory(readerkind::TileData, fileId, begin, end);
    default:
        return 0;
    }
}

// Tells whether table C can take a record, without changing anything, so that UpdateTileSection
// can refuse before it writes table A. A tile already in C needs no new entry and gives back the
// bytes of its old record; a new tile also needs a free entry.
int32_t GcdTileSetImpl_v1::RoomInC(uint32_t tile, size_t payload) {
    const int32_t position = ExactTile(m_c.Plain(), tile);
    int64_t oldSize = 0;
    if (position >= 0) {
        TileEntry entry;
        int32_t result = m_c.ReadEntry(position, entry);
        if (result != 0) {
            return result;
        }
        // A negative offset marks an entry without a record, which has no bytes to give back.
        if (entry.offset >= 0) {
            CachePointer lock;
            const uint8_t* begin = nullptr;
            const uint8_t* end = nullptr;
            result = m_c.ReadSizedRecord(position, lock, begin, end);
            if (result != 0) {
                return result;
            }
            oldSize = SizedRecordBytes(static_cast<size_t>(end - begin));
        }
    } else if (m_c.UsedCount() >= m_c.Plain().Count()) {
        return geoerr::NoSpaceForTile;
    }
    const int64_t used = m_c.Plain().EndOfData();
    // With 1000 bytes in use, an old payload of 100 (102 with its length) and a new one of 300
    // (302), the data section must hold 1200. The sum has 64 bits, so large sizes do not overflow
    // it.
    if (used + SizedRecordBytes(payload) - oldSize > m_c.DataBytes()) {
        return geoerr::SectionTooSmall;
    }
    return 0;
}

// The first failure ends the call; tables opened before it stay open until Close().
int32_t GcdTileSetImpl_v1::Create(const SCreateParams& params) {
    int32_t result = 0;
    if (UsesA()) {
        result = m_a.InitNew();
        m_bOpenA = result == 0;
    }
    if (result == 0) {
        result = m_b.InitNew();
        m_bOpenB = result == 0;
    }
    if (result == 0 && UsesC()) {
        // Table C takes the tile count and data bytes; its category count is the default.
        int32_t tableParams[createparam::kCount] = {};
        tableParams[createparam::Tiles] = params.nTiles;
        tableParams[createparam::TileDataBytes] = params.nTileDataBytes;
        result = m_c.Create(tableParams);
    }
    return result;
}

// A table whose Count() is negative after Finalize() does not count as open even though the result
// is 0, so IsOpen() has to be asked as well.
int32_t GcdTileSetImpl_v1::Initialize() {
    int32_t result = 0;
    if (UsesA()) {
        result = m_a.Finalize();
        m_bOpenA = result == 0 && m_a.Count() >= 0;
    }
    if (result == 0) {
        result = m_b.Finalize();
        m_bOpenB = result == 0 && m_b.Count() >= 0;
    }
    if (result == 0 && UsesC()) {
        result = m_c.Initialize();
    }
    return result;
}

// All three tables are released, whether in use or not, but only table C's result is returned.
int32_t GcdTileSetImpl_v1::Close() {
    m_a.Release();
    m_b.Release();
    const int32_t result = m_c.Close();
    m_bOpenA = m_bOpenB = false;
    return result;
}

// Tries every table even after a failure and answers with the first failure.
int32_t GcdTileSetImpl_v1::Access(bool /*keep*/) {
    int32_t first = 0;
    for (TileSetBase* table : WalkTables()) {
        const int32_t result = table->Access();
        if (first == 0) {
            first = result;
        }
    }
    return first;
}

int32_t GcdTileSetImpl_v1::Unaccess(bool keep) {
    int32_t last = 0;
    for (TileSetBase* table : WalkTables()) {
        last = table->Unaccess(keep);
    }
    // With table C this is C's result; without it the tables' results are dropped.
    return UsesC() ? last : 0;
}

int32_t GcdTileSetImpl_v1::UnlockPages(bool /*keep*/) {
    for (TileSetBase* table : WalkTables()) {
        table->Reset();
    }
    return 0;
}

bool GcdTileSetImpl_v1::IsOpen() const {
    if (UsesC()) {
        // A read-only set with table C can do without table A, because sections 0 and 2 are then
        // read from C.
        return (m_bReadOnly || m_bOpenA) && m_bOpenB && m_c.IsTableOpen();
    }
    return m_bOpenA && m_bOpenB;
}

bool GcdTileSetImpl_v1::IsBaseOpen() const {
    if (UsesC()) {
        return (m_bReadOnly || m_bOpenA) && m_bOpenB;
    }
    return IsOpen();
}

int32_t GcdTileSetImpl_v1::GetTileCount() const {
    const int32_t b = std::max(0, m_b.UsedCount());
    // Table C stands in for A, as both hold the same records. A tile present in B and in the other
    // table counts twice, so the sum can exceed the number of different tiles.
    return UsesC() ? b + std::max(0, m_c.UsedCount()) : std::max(0, m_a.UsedCount()) + b;
}

// Section 1 comes from table B, sections 0 and 2 from table C if it is used and else from A.
// Unlike version 0, a tile or section that is missing gives 0 with an empty range that is not
// null.
int32_t GcdTileSetImpl_v1::LockTileSec(const GcdTileHandle* base, int32_t section,
                                       GcdCachePtr& lock, const uint8_t*& begin,
                                       const uint8_t*& end) {
    begin = end = nullptr;
    if (!ValidSection(section)) {
        return geoerr::Unknown;
    }
    const Handle* handle = AsHandle(base);
    if (handle == nullptr) {
        return geoerr::NoSuchTile;
    }
    const uint32_t tile = handle->tile;
    const bool fromC = UsesC() && section != 1;
    TileSetBase& table = section == 1 ? m_b : (fromC ? m_c.Plain() : m_a);
    const uint32_t current = section == 1 ? handle->tileB : (fromC ? handle->tileC : handle->tileA);
    // A table is searched only if its cursor stands on the handle's tile. For a tile found in
    // table B alone, sections 0 and 2 are thus empty without a lookup.
    const int32_t position = tile != 0 && current == tile && section < kEmptySection
                                 ? ExactTile(table, tile, handle->lookups)
                                 : -1;
    if (position >= 0) {
        if (!lock) {
            try {
                lock = std::make_unique<CachePointer>();
            } catch (const std::bad_alloc&) {
                LogFormat(kChannel, loglevel::Error,
                          "Not enough memory to create %s::CachePtr in "
                          "GcdTileSetImpl_v%d::LockTileSec()",
                          fromC ? "TileSetCategorySorted" : "TileSetStripeSorted", m_nVersion);
                return geoerr::OutOfMemory;
            }
        }
        const uint8_t* record = nullptr;
        const uint8_t* recordEnd = nullptr;
        // Table C stores a length before each record, which ReadSizedRecord takes off; what
        // remains has the form of a table A record.
        const int32_t result = fromC ? table.ReadSizedRecord(position, *lock, record, recordEnd)
                                     : table.LockTileData(position, *lock, record, recordEnd);
        if (result != 0) {
            return result;
        }
        if (record != nullptr) {
            if (section == 1) {
                begin = record;
                end = recordEnd;
                return 0;
            }
            const uint8_t* s0Begin = nullptr;
            const uint8_t* s0End = nullptr;
            const uint8_t* s2Begin = nullptr;
            if (!SplitRecordA(record, recordEnd, s0Begin, s0End, s2Begin)) {
                return geoerr::BadTileSetFormat;
            }
            begin = section == 0 ? s0Begin : s2Begin;
            end = section == 0 ? s0End : recordEnd;
            return 0;
        }
    }
    begin = end = kSharedEmpty;
    if (UsesC()) {
        // Nothing is locked here, so with table C the caller's lock is freed; UnlockTileSec
        // accepts the null lock this leaves.
        FreeCachePtr(lock);
    }
    return 0;
}

int32_t GcdTileSetImpl_v1::UnlockTileSec(const GcdTileHandle* handle, GcdCachePtr& lock) {
    if (UsesC() && !lock) {
        return 0;
    }
    if (handle == nullptr) {
        return geoerr::NoSuchTile;
    }
    if (lock && lock->IsLocked()) {
        lock->Unlock();
    }
    // With table C the unlocked object stays with the caller, and the next LockTileSec uses it
    // again.
    if (!UsesC()) {
        lock.reset();
    }
    return 0;
}

// Unlike version 0, a tile that the table lacks is inserted. Sections 0 and 2 share a record, so
// writing one carries the other over from the old record; section 1 is a record of its own.
int32_t GcdTileSetImpl_v1::UpdateTileSection(GcdTileHandle* base, int32_t section,
                                             const uint8_t* bytes, int32_t length) {
    if (section < 0 || section >= kSectionCount) {
        return geoerr::Unknown;
    }
    Handle* handle = AsHandle(base);
    if (handle == nullptr || handle->tile == 0 || length < 0) {
        return geoerr::NoSuchTile;
    }
    const uint32_t tile = handle->tile;
    TileSetBase& table = section == 1 ? m_b : m_a;
    const int32_t position = ExactTile(table, tile, handle->lookups);
    std::vector<uint8_t> record;
    if (section == 1) {
        record.assign(bytes, bytes + length);
    } else {
        std::vector<uint8_t> parts[2];
        if (position >= 0) {
            // Both parts are copied, so the lock can end before the table is changed.
            CachePointer lock;
            const uint8_t* old = nullptr;
            const uint8_t* oldEnd = nullptr;
            const int32_t result = table.LockTileData(position, lock, old, oldEnd);
            if (result != 0) {
                return result;
            }
            const uint8_t* s0Begin = nullptr;
            const uint8_t* s0End = nullptr;
            const uint8_t* s2Begin = nullptr;
            if (old != nullptr) {
                if (!SplitRecordA(old, oldEnd, s0Begin, s0End, s2Begin)) {
                    return geoerr::BadTileSetFormat;
                }
                parts[0].assign(s0Begin, s0End);
                parts[1].assign(s2Begin, oldEnd);
            }
        }
        parts[section == 0 ? 0 : 1].assign(bytes, bytes + length);
        // A new section 0 of 4 bytes beside a section 2 of 2 bytes gives the end 6 and a record of
        // 8 bytes.
        Append16(record, 2 + parts[0].size());
        record.insert(record.end(), parts[0].begin(), parts[0].end());
        record.insert(record.end(), parts[1].begin(), parts[1].end());
    }
    if (record.size() > static_cast<size_t>(kMaxRecordBytes)) {
        return geoerr::TileTooLarge;
    }
    const auto size = static_cast<int32_t>(record.size());
    if (UsesC() && section != 1) {
        // Checked before table A changes, so A and C never part.
        const int32_t room = RoomInC(tile, record.size());
        if (room != 0) {
            return room;
        }
    }
    // The cursor is set only after the write succeeds; from then on LockTileSec can find the
    // record through this handle.
    int32_t result = position >= 0 ? table.ReplaceTileData(position, record.data(), size)
                                   : table.InsertTile(tile, record.data(), size);
    if (result != 0) {
        return result;
    }
    (section == 1 ? handle->tileB : handle->tileA) = tile;
    if (section == 1 || !UsesC()) {
        return 0;
    }
    // The same record in table C; a new tile's record goes to category 0.
    int32_t positionC = ExactTile(m_c.Plain(), tile, handle->lookups);
    result = positionC >= 0 ? m_c.ReplaceRecord(positionC, record.data(), size)
                            : m_c.InsertTile(tile, record.data(), size, &positionC, 0);
    if (result == 0) {
        handle->tileC = tile;
    }
    return result;
}

// Moves the cursor of each table that is read to its first tile at or after the number. When
// neither stands on the exact tile the answer is geoerr::Unknown, yet the handle is usable and
// stands on the nearer one: with tiles 5 and 12 in one table and 9 in the other, asking for 7
// leaves it on 9.
int32_t GcdTileSetImpl_v1::GetTileByID(GcdHandlePtr& base, uint32_t tile) {
    if (!AsHandle(base.get())) {
        try {
            base = std::make_unique<Handle>();
        } catch (const std::bad_alloc&) {
            LogFormat(kChannel, loglevel::Error,
                      "Not enough memory to create GcdTileData_v%d in "
                      "GcdTileSetImpl_v%d::GetTileByID()",
                      m_nVersion, m_nVersion);
            return m_nVersion == 1 ? geoerr::NoMemoryGiven : geoerr::OutOfMemory;
        }
    }
    Handle* handle = AsHandle(base.get());
    uint32_t found[2] = {};
    if (UsesC()) {
        handle->tileB = found[0] = SeekTile(m_b, tile, handle->lookups);
        handle->tileC = found[1] = SeekTile(m_c.Plain(), tile, handle->lookups);
    } else {
        handle->tileA = found[0] = SeekTile(m_a, tile, handle->lookups);
        handle->tileB = found[1] = SeekTile(m_b, tile, handle->lookups);
    }
    // One table with the exact tile is enough. The other cursor may stand on a later tile, and
    // LockTileSec then gives that table's sections as empty.
    if (found[0] == tile || found[1] == tile) {
        handle->tile = tile;
        return 0;
    }
    handle->tile = found[0] == 0   ? found[1]
                   : found[1] == 0 ? found[0]
                                   : std::min(found[0], found[1]);
    return geoerr::Unknown;
}

// Without a usable source the target is kept and set to the end, where version 0 frees it. The
// copy is made as a Handle, so the three cursors go along.
void GcdTileSetImpl_v1::DuplicateTileHandle(GcdHandlePtr& target, const GcdTileHandle* source) {
    const Handle* from = AsHandle(source);
    if (from == nullptr) {
        if (target) {
            target->tile = 0;
        }
        return;
    }
    try {
        target = std::make_unique<Handle>(*from);
    } catch (const std::bad_alloc&) {
        LogFormat(kChannel, loglevel::Error,
                  "Not enough memory to create GcdTileData_v%d in "
                  "GcdTileSetImpl_v%d::DuplicateTileHandle()",
                  m_nVersion, m_nVersion);
    }
}

bool GcdTileSetImpl_v1::MoveFirst(GcdHandlePtr& base, uint16_t xMin, uint16_t yMax, uint16_t xMax,
                                  uint16_t yMin) {
    if (!AsHandle(base.get())) {
        try {
            base = std::make_unique<Handle>();
        } catch (const std::bad_alloc&) {
            LogFormat(kChannel, loglevel::Error,
                      "Not enough memory to create GcdTileData_v%d in "
                      "GcdTileSetImpl_v%d::MoveFirst()",
                      m_nVersion, m_nVersion);
            return false;
        }
    }
    Handle* handle = AsHandle(base.get());
    SetRange(*handle, xMin, yMax, xMax, yMin);
    handle->tile = 0;
    const uint64_t start = uint64_t{xMin} << 16 | yMin;
    // Starts the merge: each cursor goes to its table's first tile in the rectangle and the handle
    // takes the lowest of them. A cursor of 0 has no tile and must not win the comparison.
    auto take = [&](TileSetBase& table, uint32_t& current) {
        current = FirstInRange(table, start, *handle);
        if (current != 0 && (handle->tile == 0 || current < handle->tile)) {
            handle->tile = current;
        }
    };
    if (UsesA()) {
        take(m_a, handle->tileA);
    }
    take(m_b, handle->tileB);
    if (UsesC()) {
        take(m_c.Plain(), handle->tileC);
    }
    return handle->tile != 0;
}

// Moves only the cursors that stand on the current tile, as the others are already ahead. With
// tiles 5 and 9 in A and 7 and 9 in B the walk gives 5, 7, 9: both cursors leave 9 together, so it
// comes once. A cursor that is ahead is not tested against the rectangle again, so pass the same
// one as to MoveFirst.
bool GcdTileSetImpl_v1::MoveNext(GcdTileHandle* base, uint16_t xMin, uint16_t yMax, uint16_t xMax,
                                 uint16_t yMin) {
    Handle* handle = AsHandle(base);
    if (handle == nullptr || handle->tile == 0) {
        return false;
    }
    SetRange(*handle, xMin, yMax, xMax, yMin);
    const uint32_t tile = handle->tile;
    auto advance = [&](TileSetBase& table, uint32_t& current) {
        if (current == tile) {
            current = FirstInRange(table, uint64_t{tile} + 1, *handle);
        }
    };
    if (UsesA()) {
        advance(m_a, handle->tileA);
    }
    advance(m_b, handle->tileB);
    if (UsesC()) {
        advance(m_c.Plain(), handle->tileC);
    }
    // With table C in use A's cursor is left out of the choice, because C holds the same tiles.
    const uint32_t primary = UsesC() ? handle->tileC : handle->tileA;
    handle->tile = primary;
    if (handle->tileB != 0 && (primary == 0 || handle->tileB < primary)) {
        handle->tile = handle->tileB;
    }
    return handle->tile != 0;
}

// Without bytes no table changes: the handle only takes the number, and the first
// UpdateTileSection creates the tile. Given bytes are a record in the version 0 form, which
// SetTileData splits over the tables. The handle keeps the number even if that fails.
int32_t GcdTileSetImpl_v1::InsertTile(uint32_t tile, const uint8_t* bytes, int32_t length,
                                      GcdHandlePtr& base) {
    if (length > kMaxRecordBytes) {
        return geoerr::TileTooLarge;
    }
    if (!AsHandle(base.get())) {
        try {
            base = std::make_unique<Handle>();
        } catch (const std::bad_alloc&) {
            LogFormat(kChannel, loglevel::Error,
                      m_nVersion == 1 ? "Not enough memory to create GcdTileData_v1 in "
                                        "GcdTileSetImpl_v1::InsertTile()"
                                      : "Not enough memory to create _GcdTileData_v2 in "
                                        "GcdTileSetImpl_v2::InsertTile()");
            return geoerr::OutOfMemory;
        }
    }
    base->tile = tile;
    return bytes != nullptr ? SetTileData(base.get(), bytes, length) : 0;
}

int32_t GcdTileSetImpl_v1::SetTileData(GcdTileHandle* handle, const uint8_t* record,
                                       int32_t length) {
    if (handle == nullptr) {
        return geoerr::NoSuchTile;
    }
    std::vector<uint8_t> sections[kSectionCount];
    // The whole header is checked before the first write. With length 0 the record may be null,
    // and three empty sections are written.
    if (length < 0 || (length > 0 && record == nullptr) ||
        (length > 0 && !SplitRecordV0(record, record + length, sections))) {
        return geoerr::BadTileSetFormat;
    }
    // Empty sections are written too, so the tile gets an entry in table B even without section 1.
    // A failure leaves the sections written before it in place.
    for (int32_t section = 0; section < kSectionCount; ++section) {
        const std::vector<uint8_t>& part = sections[section];
        const int32_t result =
            UpdateTileSection(handle, section, part.data(), static_cast<int32_t>(part.size()));
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

// Deletes the tile from each table that has it and goes on after a failure, so that trouble in one
// table does not keep the tile in the others. The first failure is the result.
int32_t GcdTileSetImpl_v1::DeleteTile(uint32_t tile) {
    int32_t first = 0;
    bool any = false;
    auto note = [&](int32_t result) {
        any = true;
        if (first == 0) {
            first = result;
        }
    };
    for (TileSetBase* table : {static_cast<TileSetBase*>(&m_a), &m_b}) {
        if ((table != &m_a || UsesA()) && ExactTile(*table, tile) >= 0) {
            note(table->DeleteTile(tile));
        }
    }
    if (UsesC() && ExactTile(m_c.Plain(), tile) >= 0) {
        note(m_c.DeleteTile(tile));
    }
    return any ? first : geoerr::NoSuchTile;
}

// Gives the block of table C in which the record of sections 0 and 2 begins, or -1 for section 1,
// without table C, or when C's cursor is not on the handle's tile.
int32_t GcdTileSetImpl_v1::RecordBlock(const GcdTileHandle* base, int32_t section) {
    const Handle* handle = AsHandle(base);
    if ((section != 0 && section != 2) || !UsesC() || handle == nullptr || handle->tile == 0 ||
        handle->tileC != handle->tile) {
        return -1;
    }
    const int32_t position = ExactTile(m_c.Plain(), handle->tile, handle->lookups);
    TileEntry entry;
    if (position < 0 || m_c.ReadEntry(position, entry) != 0 || entry.offset < 0) {
        return -1;
    }
    // Offset 70000 lies in block 2. Only the start counts; the record may run on into a later
    // block.
    return entry.offset / kBlockBytes;
}

// The job goes to the table from which sections 0 and 2 are read; table B takes no part.
int32_t GcdTileSetImpl_v1::Preload(CPreloadJob& job, const SPreloadRequest& request,
                                   uint32_t flags) {
    return UsesC() ? m_c.Preload(job, request, flags) : m_a.Preload(job, request, flags);
}
