/*
 * Keeps a set of countries open for routing: per country a .rtg file, an optional .glx file and,
 * depending on the mode, a .lv1 map file. Opening a set closes the former one, obtains the files
 * from the manager and sorts the countries by code, because lookups by code are binary searches.
 * The tables run in parallel, so one index means the same country throughout them until the set is
 * opened again. Node and teleporter queries go from the code to the country's file and then read
 * the records of one tile. Close gives the files back but leaves the tables standing, which
 * FreeTables empties.
 */
#include "kernel/network/RtgMapData.h"

#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/DataLocator.h"
#include "kernel/geoaccess/access/RtgDataAccess.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/tiles/TileSetBase.h"
#include "kernel/network/NetworkError.h"
#include "kernel/network/NetworkTileRecord.h"
#include "kernel/network/RouteDescriptionRecord.h"
#include "kernel/network/RtgTileAccess.h"
#include "kernel/network/TileAdjacency.h"

#include <limits>
#include <memory>
#include <new>
#include <utility>

// The first set constructed while this is null enters itself; SetCurrent replaces the entry. The
// pointer does not own the set.
std::atomic<RtgMapData*> RtgMapData::s_current{nullptr};

namespace {

// Why the open of the country file failed: the file cache's note for a file that did not open
// (it names the file and says why), else the file and the code's text.
std::string FailureText(const WideString& path, int32_t code) {
    // An empty note falls through to the text built from the path and the code.
    if (code == geoerr::CannotOpenFile) {
        std::string note = FileCache::LastOpenFailure();
        if (!note.empty()) {
            return note;
        }
    }
    const std::string file(Utf8String(path).CStr());
    return code == neterr::MapDataMissing || code == geoerr::FileNotFound
               ? file + ": missing"
               : file + ": cannot be read: " + GeoAccessErrorText(code);
}

// The built-in green-zone default is clear for these country codes.
constexpr uint16_t kNoGreenZoneCountries[] = {31, 44, 45, 46};
constexpr int32_t kGrid = kTileGridSize;

// The sections that every routing data file has. Without the common meta information a file
// opens as country 0 with an empty rectangle; without the tile data or the description data every
// tile reads as empty.
constexpr int32_t kRequiredSections[] = {
    CRtgDataAccess::sidRtgMetaInfo, CRtgDataAccess::sidCommonMetaInfo,
    CRtgDataAccess::sidRtgTileList, CRtgDataAccess::sidRtgTileData,
    CRtgDataAccess::sidTileLink,    CRtgDataAccess::sidDescVector,
    CRtgDataAccess::sidDescData,
};

// Consulted when a file's own country flag is 0, that is, when the file leaves the choice open.
bool DefaultGreenZone(uint16_t code) {
    for (uint16_t c : kNoGreenZoneCountries) {
        if (c == code) {
            return false;
        }
    }
    return true;
}

// A tile's network and description records, read with the country's tile set in use.
struct TileRecords {
    explicit TileRecords(CRtgDataAccess* data, TileLookupMemo* tileLookups = nullptr)
        : use(data), lookups(tileLookups) {}
    // Declared first, so it is built before the accessor and the record holders and destroyed
    // after them. Moving it down would end the use of the tile set while they still exist.
    RtgTileSetUse use;
    TileLookupMemo* lookups; // the caller's, or null
    RtgTileAccessor accessor;
    RtgRecordHolder networkHolder;
    // description keeps pointers into the bytes this holder hands out, so the two have to live and
    // be refilled together.
    RtgRecordHolder descriptionHolder;
    NetworkTileRecord network;
    RouteDescriptionRecord description;

    // Folds a failed tile set use, an unreadable tile and a malformed record into false, so
    // callers cannot tell these cases apart.
    bool ReadNetwork(CRtgDataAccess* data, uint32_t tile) {
        if (use.Result() != 0) {
            return false;
        }
        accessor.Set(data, tile, lookups);
        return RtgTileData::ReadNetworkRecord(accessor, networkHolder) == 0 &&
               AttachNetworkRecord(accessor, networkHolder, network) == 0;
    }
    // Sets the accessor itself and fills its own holder, so it works with or without ReadNetwork
    // before it and leaves the network record usable.
    bool ReadDescription(CRtgDataAccess* data, uint32_t tile) {
        if (use.Result() != 0) {
            return false;
        }
        accessor.Set(data, tile, lookups);
        return RtgTileIterator::LoadCurrentTile(accessor, descriptionHolder) == 0 &&
               description.Attach(descriptionHolder.Begin(), descriptionHolder.End()) == 0;
    }
};

} // namespace

RtgMapData::RtgMapData(int32_t mode)
    : m_nMode(mode), m_pAdjacency(std::make_unique<TileAdjacencyStore>()) {
    RtgMapData* none = nullptr;
    // Takes the place only if no set is current; a second set leaves the first in it.
    s_current.compare_exchange_strong(none, this);
}

RtgMapData::~RtgMapData() {
    Close();
    FreeTables();
    RtgMapData* self = this;
    // Clears the entry only if it still names this set, so destroying one set does not unseat
    // another. No other living set moves up in its place.
    s_current.compare_exchange_strong(self, nullptr);
}

RtgMapData* RtgMapData::Current() {
    return s_current.load();
}

void RtgMapData::SetCurrent(RtgMapData* set) {
    s_current.store(set);
}

// Looks for the routing files under path and opens what it finds read-only. A search that fails or
// finds nothing returns before OpenCountryFiles, so a set that was open before stays open.
int32_t RtgMapData::Open(CDataAccessManager_Impl* manager, const WideString& path) {
    m_lastPath = WideString();
    m_openFailure.clear();
    CDataLocator locator;
    locator.SetupRtg(m_nMode == modeWithMapData);
    // modeMapDataWherePresent asks for no companions here; a .lv1 that does not open is accepted
    // later in OpenCountry.
    if (m_nMode == modeWithMapData) {
        locator.RequireCompanions();
    }
    std::vector<WideString> hits;
    const bool located = locator.Locate(path, hits);
    if (!located && !locator.Failure().empty()) {
        // A folder that cannot be listed is no folder without routing data.
        m_lastPath = locator.FailedPath();
        m_openFailure = locator.Failure();
        return geoerr::CannotOpenFile;
    }
    if (!located || hits.empty()) {
        return neterr::NoRoutingData;
    }
    // The countries are named by their paths without extension.
    for (WideString& hit : hits) {
        // OpenCountry appends the extensions itself, so "maps/a.RTG" has to become "maps/a". The
        // length test comes first so that four characters exist to cut off.
        if (hit.Length() >= 4 && hit.Right(4).CompareNoCase(u".rtg") == 0) {
            hit = hit.Left(hit.Length() - 4);
        }
    }
    return OpenCountryFiles(manager, hits, WideString(), true);
}

// Drops the pointers without giving the files back, so Close has to run first on an open set. The
// attribute layers are forgotten, not deleted.
void RtgMapData::FreeTables() {
    m_pAdjacency->Clear();
    m_codes.clear();
    m_rects.clear();
    m_baseNames.clear();
    m_rtg.clear();
    m_lv1.clear();
    m_glx.clear();
    m_greenZone.clear();
    m_attributeLayers.clear();
}

int32_t RtgMapData::OpenCountryFiles(CDataAccessManager_Impl* manager,
                                     const std::vector<WideString>& names, const WideString& folder,
                                     bool readOnly) {
    // If the old files cannot be given back the call stops here, with the tables that still hold
    // them intact.
    if (const int32_t result = Close(); result != 0) {
        return result;
    }
    FreeTables();
    m_duplicate[0] = m_duplicate[1] = WideString();
    // An empty folder leaves the folder of an earlier call in place.
    if (folder.Length() > 0) {
        m_folder = folder;
    }
    m_pManager = manager;
    // Set before the first file is opened: when a later country fails, the countries opened so far
    // stay in the tables, and Close needs this flag to give them back.
    m_bOpened = true;
    m_nMapDataState = mdsNotOpened;
    const size_t count = names.size();
    if (count == 0) {
        return neterr::NoRoutingData;
    }
    // An index has to stay below kNoCountry, the value that FindCountryIndex returns for no match.
    if (manager == nullptr || count >= kNoCountry) {
        return neterr::NotFound;
    }
    // The tables get their full size before a file is opened. If memory runs out, the slots hold
    // no access yet, so emptying them loses nothing and no release is needed.
    try {
        m_codes.assign(count, 0);
        m_rects.assign(count, CountryRectangle());
        m_baseNames.assign(count, WideString());
        m_rtg.assign(count, nullptr);
        m_glx.assign(count, nullptr);
        if (m_nMode != modeRoutingOnly) {
            m_lv1.assign(count, nullptr);
        }
        m_greenZone.assign(count, true);
    } catch (const std::bad_alloc&) {
        FreeTables();
        m_bOpened = false;
        return neterr::OutOfMemory;
    }
    m_openFailure.clear();
    for (size_t i = 0; i < count; ++i) {
        m_baseNames[i] = names[i];
        if (const int32_t result = OpenCountry(i, m_folder + names[i], readOnly); result != 0) {
            // For a .lv1 file OpenCountry has already stored the text, because its result code no
            // longer tells the cause. Otherwise the text is built from m_lastPath, which
            // OpenCountry leaves at the file that failed.
            if (m_openFailure.empty()) {
                m_openFailure = FailureText(m_lastPath, result);
            }
            return result;
        }
    }
    // Of three countries, three map files give mdsAll, two give mdsSome and none gives mdsNone. In
    // modeRoutingOnly the table is empty, which also counts as none.
    size_t opened = 0;
    for (CDataAccess* data : m_lv1) {
        opened += data != nullptr ? 1 : 0;
    }
    if (opened == 0) {
        m_nMapDataState = mdsNone;
        if (m_nMode != modeRoutingOnly) {
            // An empty table makes GetMapData return null and lets SortCountries, Close and the
            // transport loading below skip the map files.
            m_lv1.clear();
        }
    } else {
        m_nMapDataState = opened == count ? mdsAll : mdsSome;
    }
    // Has to precede the loading of the transports, which receives the map files in their final
    // order. With mdsSome that range contains null entries.
    if (const int32_t result = SortCountries(); result != 0) {
        return result;
    }
    if (!m_lv1.empty()) {
        m_combinedTransports.Load(m_lv1.data(), m_lv1.data() + m_lv1.size());
    }
    return 0;
}

// Opens the files of one country into slot i and fills its rectangle, code and flag. The .rtg file
// must open, the .glx file may be absent, and the mode decides about the .lv1 file. m_lastPath
// follows the file in hand, since the caller names it when reporting a failure.
int32_t RtgMapData::OpenCountry(size_t i, const WideString& base, bool readOnly) {
    m_lastPath = base + u".rtg";
    if (const int32_t result = m_pManager->GetRtgDataAccess(m_lastPath, m_rtg[i], readOnly);
        result != 0) {
        m_rtg[i] = nullptr;
        return result;
    }
    for (const int32_t section : kRequiredSections) {
        if (m_rtg[i]->Frame().GetSectionOffset(section) < 0) {
            // Given back and cleared here, so that Close does not give the same access back a
            // second time.
            m_pManager->ReleaseRtgDataAccess(m_rtg[i]);
            m_rtg[i] = nullptr;
            return geoerr::NoSuchSection;
        }
    }
    m_lastPath = base + u".glx";
    // A .glx file that does not open is no error; GetSecondRtgData then returns null for this
    // country.
    if (m_pManager->GetRtgDataAccess(m_lastPath, m_glx[i], readOnly) != 0) {
        m_glx[i] = nullptr;
    }
    const CommonMetaInfo& meta = m_rtg[i]->GetCommonMetaInfo();
    uint16_t left = 0;
    uint16_t top = 0;
    uint16_t right = 0;
    uint16_t bottom = 0;
    meta.GetTileRect(left, top, right, bottom);
    // A country whose tile list holds tiles has a rectangle round them: an inverted one is
    // damaged, and its stations would link nowhere. A country without tiles keeps the
    // rectangle it was written with.
    if ((left > right || bottom > top) && m_rtg[i]->TileSet().UsedCount() > 0) {
        m_pManager->ReleaseRtgDataAccess(m_rtg[i]);
        m_rtg[i] = nullptr;
        m_pManager->ReleaseRtgDataAccess(m_glx[i]);
        m_glx[i] = nullptr;
        // m_lastPath names the .glx file by now, but the rectangle came from the .rtg file, which
        // the failure text has to name.
        m_lastPath = base + u".rtg";
        return geoerr::BadTileSetFormat;
    }
    CountryRectangle& rect = m_rects[i];
    rect.code = meta.GetDataSetId();
    // Tile numbers become grid positions with both borders inside: left 3 and right 5 give 3 *
    // kGrid to 6 * kGrid - 1. top is the larger vertical value, bottom the smaller.
    rect.left = left * kGrid;
    rect.right = right * kGrid + kGrid - 1;
    rect.bottom = bottom * kGrid;
    rect.top = top * kGrid + kGrid - 1;
    m_codes[i] = rect.code;
    const uint8_t flag = meta.GetCountryFlag();
    // Flag 0 takes the built-in default, 1 sets the entry and other values clear it: country 31 is
    // clear with flag 0 but set with flag 1.
    m_greenZone[i] = flag == 0 ? DefaultGreenZone(rect.code) : flag == 1;
    if (m_nMode != modeRoutingOnly) {
        m_lastPath = base + u".lv1";
        if (const int32_t lv1 = m_pManager->GetDataAccess(m_lastPath, m_lv1[i], true, true);
            lv1 != 0) {
            m_lv1[i] = nullptr;
            // Where map data is required, the failure ends the opening. The country's .rtg and
            // .glx accesses remain in their slots until Close.
            if (m_nMode != modeMapDataWherePresent) {
                // Why it did not open: missing, damaged, or there and not opened.
                m_openFailure = FailureText(m_lastPath, lv1);
                return neterr::MapDataMissing;
            }
        }
    }
    return 0;
}

// Selection sort by code, then a check for codes that occur twice. Codes 44, 7, 31 become 7, 44,
// 31 and then 7, 31, 44. A new table with one entry per country has to join the exchange below, or
// its entries end up with the wrong country.
int32_t RtgMapData::SortCountries() {
    const size_t count = m_rects.size();
    // Every exchange moves all of a country's tables together.
    for (size_t i = 0; i + 1 < count; ++i) {
        size_t smallest = i;
        for (size_t j = i + 1; j < count; ++j) {
            if (m_rects[j].code < m_rects[smallest].code) {
                smallest = j;
            }
        }
        if (smallest == i) {
            continue;
        }
        std::swap(m_rects[i], m_rects[smallest]);
        const bool flag = m_greenZone[i];
        m_greenZone[i] = m_greenZone[smallest];
        m_greenZone[smallest] = flag;
        std::swap(m_baseNames[i], m_baseNames[smallest]);
        std::swap(m_rtg[i], m_rtg[smallest]);
        std::swap(m_glx[i], m_glx[smallest]);
        if (!m_lv1.empty()) {
            std::swap(m_lv1[i], m_lv1[smallest]);
        }
    }
    for (size_t i = 0; i < count; ++i) {
        // m_codes took no part in the exchanges and is rebuilt from the rectangles. Equal codes
        // are neighbours after sorting, so comparing with the predecessor finds duplicates.
        m_codes[i] = m_rects[i].code;
        if (i > 0 && m_codes[i] == m_codes[i - 1]) {
            // Both paths are kept so that the two clashing files can be named.
            m_duplicate[0] = RoutingFilePath(i - 1, false);
            m_duplicate[1] = RoutingFilePath(i, false);
            return neterr::DuplicateCountry;
        }
    }
    return 0;
}

// Does nothing on a set that is not open. A failed release returns at once with the set still
// marked open; the slots released before it are already null. Codes, rectangles and names stay
// readable after closing, while the file getters return null.
int32_t RtgMapData::Close() {
    if (!m_bOpened) {
        return 0;
    }
    if (m_pManager == nullptr) {
        return neterr::NotFound;
    }
    // The decoded tiles belong to the files given back now: a set opened again, on the same
    // files or on changed ones, decodes its tiles afresh.
    m_pAdjacency->Clear();
    for (size_t i = 0; i < m_rtg.size(); ++i) {
        if (const int32_t result = m_pManager->ReleaseRtgDataAccess(m_rtg[i]); result != 0) {
            return result;
        }
        m_rtg[i] = nullptr;
        if (const int32_t result = m_pManager->ReleaseRtgDataAccess(m_glx[i]); result != 0) {
            return result;
        }
        m_glx[i] = nullptr;
        // The size test is needed because m_lv1 is emptied when no map file opened, although the
        // mode asks for them.
        if (m_nMode != modeRoutingOnly && i < m_lv1.size()) {
            if (const int32_t result = m_pManager->ReleaseDataAccess(m_lv1[i]); result != 0) {
                return result;
            }
            m_lv1[i] = nullptr;
        }
    }
    m_bOpened = false;
    return 0;
}

uint16_t RtgMapData::GetCountryCode(uint16_t index) const {
    return index < m_codes.size() ? m_codes[index] : kNoCountry;
}

// Finds the first code not below the wanted one, which needs the ascending order made by
// SortCountries. In 7, 31, 44 the search for 31 ends at index 1; the search for 40 ends at 2,
// where 44 does not match, so the result is kNoCountry.
uint16_t RtgMapData::FindCountryIndex(uint16_t code) const {
    size_t low = 0;
    size_t high = m_codes.size();
    while (low < high) {
        const size_t middle = (low + high) / 2;
        if (m_codes[middle] < code) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low < m_codes.size() && m_codes[low] == code ? static_cast<uint16_t>(low) : kNoCountry;
}

CRtgDataAccess* RtgMapData::GetRtgData(uint16_t index) const {
    return index < m_rtg.size() ? m_rtg[index] : nullptr;
}

CRtgDataAccess* RtgMapData::GetSecondRtgData(uint16_t index) const {
    return index < m_glx.size() ? m_glx[index] : nullptr;
}

CDataAccess* RtgMapData::GetMapData(uint16_t index) const {
    return index < m_lv1.size() ? m_lv1[index] : nullptr;
}

CRtgDataAccess* RtgMapData::FindRtgDataByCountry(uint16_t code) const {
    // An unknown code needs no test of its own: kNoCountry lies past the end of the table, so
    // GetRtgData returns null.
    return GetRtgData(FindCountryIndex(code));
}

CDataAccess* RtgMapData::FindMapDataByCountry(uint16_t code) const {
    return GetMapData(FindCountryIndex(code));
}

const WideString& RtgMapData::GetBaseName(uint16_t index) const {
    // Static, so that the returned reference stays valid for an index out of range too.
    static const WideString kNone;
    return index < m_baseNames.size() ? m_baseNames[index] : kNone;
}

RECT RtgMapData::GetCountryRect(uint16_t index) const {
    if (index >= m_rects.size()) {
        // left lies above right and bottom above top, so no point falls inside this rectangle.
        return {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(),
                std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    }
    const CountryRectangle& r = m_rects[index];
    return {r.left, r.top, r.right, r.bottom};
}

bool RtgMapData::GetCountryFlag(uint16_t index) const {
    return index < m_greenZone.size() && m_greenZone[index];
}

// Returns {0, 0} on failure, which is also the position of a node at the grid origin;
// GetNodePosition reports failure separately.
POINT RtgMapData::GetNodeGridPosition(const CUniqueID& node) const {
    CRtgDataAccess* data = FindRtgDataByCountry(node.code);
    TileRecords records(data);
    XYNOffset position;
    if (data == nullptr || !records.ReadDescription(data, node.number) ||
        records.description.NodePosition(node.index, position) != 0) {
        return {0, 0};
    }
    // The tile number holds the column in its upper 16 bits and the row in its lower 16. Tile
    // 0x00030002 with offset (10, 20) gives (3 * kGrid + 10, 2 * kGrid + 20).
    return {static_cast<int32_t>(position.x + (node.number >> 16) * kGrid),
            static_cast<int32_t>(position.y + (node.number & 0xFFFF) * kGrid)};
}

int32_t RtgMapData::GetNodePosition(const CUniqueID& node, UniqueGeoID& position,
                                    TileLookupMemo* lookups) const {
    position.Clear();
    CRtgDataAccess* data = FindRtgDataByCountry(node.code);
    if (data == nullptr) {
        return neterr::NotFound;
    }
    TileRecords records(data, lookups);
    XYNOffset offset;
    // The index is tested against the network record before the description is read, so a node
    // that only the description lists is refused.
    if (!records.ReadNetwork(data, node.number) || node.index >= records.network.NodeCount() ||
        !records.ReadDescription(data, node.number) ||
        records.description.NodePosition(node.index, offset) != 0) {
        return neterr::NotFound;
    }
    // The country code travels in the signed level field: 40000 is stored as -25536, and the cast
    // in FindNodeByPosition turns it back into 40000.
    position =
        UniqueGeoID(static_cast<int16_t>(node.code), node.number, offset.x, offset.y, offset.n);
    return 0;
}

// Reads the positions of a whole tile with one load of its description. Without data or a tile
// entry both vectors come back empty; if the record cannot be read they have nodeCount entries
// with known at 0. Test known before using a position, since an unread one looks like (0, 0, 0).
void RtgMapData::GetTileNodePositions(const RtgTileAccessor& tile, uint16_t nodeCount,
                                      std::vector<XYNOffset>& positions,
                                      std::vector<uint8_t>& known) {
    positions.clear();
    known.clear();
    CRtgDataAccess* data = tile.Data();
    if (data == nullptr || !tile.HasEntry()) {
        return;
    }
    TileRecords records(data);
    positions.assign(nodeCount, XYNOffset{});
    known.assign(nodeCount, 0);
    // The caller's accessor is const, so the loading works on a copy.
    records.accessor = tile;
    if (records.use.Result() != 0 ||
        RtgTileIterator::LoadCurrentTile(records.accessor, records.descriptionHolder) != 0 ||
        records.description.Attach(records.descriptionHolder.Begin(),
                                   records.descriptionHolder.End()) != 0) {
        return;
    }
    for (uint16_t node = 0; node < nodeCount; ++node) {
        XYNOffset offset;
        if (records.description.NodePosition(node, offset) == 0) {
            positions[node] = offset;
            known[node] = 1;
        }
    }
}

// The way back from GetNodePosition. If several nodes share a position, the lowest index is
// returned.
int32_t RtgMapData::FindNodeByPosition(const UniqueGeoID& position, CUniqueID& node) const {
    node.Clear();
    const auto code = static_cast<uint16_t>(position.level);
    CRtgDataAccess* data = FindRtgDataByCountry(code);
    if (data == nullptr) {
        return neterr::NotFound;
    }
    TileRecords records(data);
    bool found = false;
    uint16_t index = 0;
    if (!records.ReadDescription(data, position.tileNumber) ||
        records.description.FindNodeByPosition(position.offset, found, index) != 0 || !found) {
        return neterr::NotFound;
    }
    node = CUniqueID(code, position.tileNumber, index);
    return 0;
}

// Searches only the tile of endA, because the teleporter records read there give the tile and
// country of end B but not of end A. The order of the ends therefore matters: swapped, they lead
// to another tile or fail to match.
int32_t RtgMapData::FindTeleporterByEnds(const UniqueGeoID& endA, const UniqueGeoID& endB,
                                         CUniqueID& teleporter) const {
    teleporter.Clear();
    const auto codeA = static_cast<uint16_t>(endA.level);
    const auto codeB = static_cast<uint16_t>(endB.level);
    CRtgDataAccess* data = FindRtgDataByCountry(codeA);
    if (data == nullptr || FindCountryIndex(codeB) == kNoCountry) {
        return neterr::NotFound;
    }
    TileRecords records(data);
    uint16_t count = 0;
    if (!records.ReadNetwork(data, endA.tileNumber) ||
        records.network.TeleporterCount(count) != 0) {
        return neterr::NotFound;
    }
    for (uint16_t k = 0; k < count; ++k) {
        NetTeleporter t;
        if (records.network.Teleporter(k, t) != 0) {
            return neterr::NotFound;
        }
        if (t.endA == endA.offset && t.endB == endB.offset && t.tileB == endB.tileNumber &&
            t.countryB == codeB) {
            // k is the teleporter's index within the tile of end A, so the id is formed with that
            // tile and country.
            teleporter = CUniqueID(codeA, endA.tileNumber, k);
            return 0;
        }
    }
    return neterr::NotFound;
}

int32_t RtgMapData::SetAttributeLayer(uint16_t index, AttributeLayer* layer) {
    if (index >= m_codes.size()) {
        return neterr::NotFound;
    }
    // The table is created on first use. The layer belongs to the index after sorting and is
    // forgotten when a set is opened again; null removes it.
    if (m_attributeLayers.size() < m_codes.size()) {
        m_attributeLayers.resize(m_codes.size(), nullptr);
    }
    m_attributeLayers[index] = layer;
    return 0;
}

AttributeLayer* RtgMapData::GetAttributeLayer(uint16_t index) const {
    return index < m_attributeLayers.size() ? m_attributeLayers[index] : nullptr;
}

// Valid after sorting too, since the base names move along with their files.
WideString RtgMapData::RoutingFilePath(size_t i, bool second) const {
    return m_folder + m_baseNames[i] + (second ? u".glx" : u".rtg");
}

RtgMapData::DamageMark RtgMapData::MarkDamage() const {
    // Two slots per country, .rtg before .glx: country 3 uses 6 and 7. A file that is not open
    // counts 0.
    DamageMark mark(m_rtg.size() * 2, 0);
    for (size_t i = 0; i < m_rtg.size(); ++i) {
        mark[2 * i] = m_rtg[i] != nullptr ? m_rtg[i]->DamageCount() : 0;
        mark[2 * i + 1] = m_glx[i] != nullptr ? m_glx[i]->DamageCount() : 0;
    }
    return mark;
}

bool RtgMapData::DamageSince(const DamageMark& mark, int32_t& code, WideString& path) const {
    code = 0;
    path = WideString();
    for (size_t i = 0; i < m_rtg.size(); ++i) {
        for (const bool second : {false, true}) {
            const CRtgDataAccess* data = second ? m_glx[i] : m_rtg[i];
            const size_t slot = 2 * i + (second ? 1 : 0);
            // A country the mark does not know (the set was opened anew) counts from 0.
            const uint32_t before = slot < mark.size() ? mark[slot] : 0;
            // Stops at the first file whose count differs from the mark, in country order with
            // .rtg before .glx; further changed files are not reported.
            if (data != nullptr && data->DamageCount() != before) {
                code = data->FirstDamage();
                path = RoutingFilePath(i, second);
                return true;
            }
        }
    }
    return false;
}

void RtgMapData::NoteDamagedTile(uint16_t countryIndex, int32_t code) const {
    // An index out of range or a closed country is ignored. The note goes to the .rtg access, not
    // to the .glx one.
    if (CRtgDataAccess* data = GetRtgData(countryIndex)) {
        data->NoteDamage(code);
    }
}
