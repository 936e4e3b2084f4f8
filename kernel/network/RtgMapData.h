#pragma once
// The routing map data set: the routing data of every country found under one folder, opened
// together and addressed by country code. Per country: the routing data file (".rtg"), an
// optional second routing data file (".glx"), the map data file (".lv1", depending on the
// mode), a rectangle in grid units, a green-zone flag and the base name. After opening the
// countries are sorted by code, so a country index addresses the same country in every table.
// The combined-transports index is built from the map data of all countries.
//
// Modes: 1 routing data only; 2 routing and map data, every ".lv1" required; 3 routing data
// with map data where present. Map-data state after opening: 1 no map data, 2 map data for
// every country, 3 for some.
//
// The first set constructed in a module becomes the module's current set (each module that
// compiles this library keeps its own); the linker and the router may make another one current,
// and the destructor of the current set clears it. Network readers that are given no set find
// the countries through it; the route searches read the set they are given (their search
// context) and never the current one.
//
// Results: 0; neterr::NotFound a lookup without its country, tile, node or teleporter, or a
// close without manager; neterr::OutOfMemory a table that cannot be allocated (nothing is then
// opened); neterr::DuplicateCountry two countries of one code (the set stays opened);
// neterr::NoRoutingData nothing located; neterr::MapDataMissing a ".lv1" missing in mode 2;
// geoerr::NoSuchSection a routing data file without one of the sections that every routing data
// file has (its meta information, common meta information, tile list, tile data, tile links and
// description sections: a damaged section id would otherwise open it as an empty country of code
// 0); geoerr::BadTileSetFormat a file whose tile rectangle is inverted (left past right, bottom
// past top); and the data access manager's codes. Every index is checked against this set's own
// count: an index at or past it answers as for a missing country. The data access objects are
// borrowed from the manager (which must outlive the set) and given back at Close; the road editor's
// objects are borrowed. Open, Close and the setters run on one thread; the lookups may run in
// parallel once the set is open.

#include "common/text/WideString.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/UniqueEdge.h"
#include "kernel/geoaccess/cursors/CombinedTransports.h"
#include "platform/base/Rect.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AttributeLayer;
class CDataAccess;
class CDataAccessManager_Impl;
class CRtgDataAccess;
class LinkModifier;
class RoadEditorLinkData;
class RtgTileAccessor;
class TileAdjacencyStore;
struct TileLookupMemo;

// The identifier of a node, link or teleporter: country code, tile number, index in the tile.
struct CUniqueID {
    uint16_t code = 0;
    uint32_t number = 0;
    uint16_t index = 0;

    CUniqueID() = default;
    CUniqueID(uint16_t codeValue, uint32_t numberValue, uint16_t indexValue)
        : code(codeValue), number(numberValue), index(indexValue) {}
    bool operator==(const CUniqueID&) const = default;
    void Clear() { *this = CUniqueID(); }
};

// A country's rectangle in grid units (tile x 254).
struct CountryRectangle {
    uint16_t code = 0;
    int32_t left = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t top = 0;
};

class CCountryInfo;

class RtgMapData {
public:
    static constexpr uint16_t kNoCountry = 65535;
    enum EMode : int32_t { modeRoutingOnly = 1, modeWithMapData = 2, modeMapDataWherePresent = 3 };
    enum EMapDataState : int32_t {
        mdsNotOpened = 0,
        mdsNone = 1,
        mdsAll = 2,
        mdsSome = 3,
    };

    explicit RtgMapData(int32_t mode);
    ~RtgMapData();
    RtgMapData(const RtgMapData&) = delete;
    RtgMapData& operator=(const RtgMapData&) = delete;

    // The current set: the module's process-wide set, or null. The linker and the router's Init
    // make the set they are given the current one.
    static RtgMapData* Current();
    static void SetCurrent(RtgMapData* set);

    int32_t Open(CDataAccessManager_Impl* manager, const WideString& path);
    int32_t OpenCountryFiles(CDataAccessManager_Impl* manager, const std::vector<WideString>& names,
                             const WideString& folder, bool readOnly);
    int32_t Close();

    bool IsOpened() const { return m_bOpened; }
    // The file the last open came to last (empty before one, and when no file was found): the
    // file that failed when the open failed on a file, or the folder that could not be listed
    // (geoerr::CannotOpenFile).
    const WideString& LastPath() const { return m_lastPath; }
    // Why the last open failed, naming the file or folder and the reason ("<path>: cannot be
    // opened: too many open files"); empty after an open that did not fail on a file.
    const std::string& OpenFailure() const { return m_openFailure; }
    // After an open that gave neterr::DuplicateCountry: the routing data files of the two
    // countries of one code (empty otherwise).
    const WideString& DuplicateFirst() const { return m_duplicate[0]; }
    const WideString& DuplicateSecond() const { return m_duplicate[1]; }
    // The map folder and the data access manager of the last open (empty and null before).
    const WideString& Folder() const { return m_folder; }
    CDataAccessManager_Impl* Manager() const { return m_pManager; }
    int32_t Mode() const { return m_nMode; }
    int32_t MapDataState() const { return m_nMapDataState; }
    uint16_t CountryCount() const { return static_cast<uint16_t>(m_codes.size()); }
    // kNoCountry for an index at or past the count.
    uint16_t GetCountryCode(uint16_t index) const;
    uint16_t FindCountryIndex(uint16_t code) const;
    // Null when the index or code is not in the set, or the file is absent.
    CRtgDataAccess* GetRtgData(uint16_t index) const;
    CRtgDataAccess* GetSecondRtgData(uint16_t index) const;
    CDataAccess* GetMapData(uint16_t index) const;
    CRtgDataAccess* FindRtgDataByCountry(uint16_t code) const;
    CDataAccess* FindMapDataByCountry(uint16_t code) const;
    const WideString& GetBaseName(uint16_t index) const;
    // (left, top, right, bottom); the empty rectangle (2147483647, -2147483648, -2147483648,
    // 2147483647) for an index at or past the count.
    RECT GetCountryRect(uint16_t index) const;
    // The green-zone flag; false for an index at or past the count.
    bool GetCountryFlag(uint16_t index) const;
    const CombinedTransports& GetCombinedTransports() const { return m_combinedTransports; }

    // Damaged records met in the set's routing data files (CRtgDataAccess::NoteDamage): a mark
    // taken before a calculation, and after it the first file (in country order, the routing
    // data file before the second one) whose count grew since the mark, with the code of that
    // file's first damage. False, code 0 and an empty path when none did.
    using DamageMark = std::vector<uint32_t>;
    DamageMark MarkDamage() const;
    bool DamageSince(const DamageMark& mark, int32_t& code, WideString& path) const;
    // Notes a damaged record of a country index of the set (readers that hold a tile record
    // without its file); nothing for an index outside it.
    void NoteDamagedTile(uint16_t countryIndex, int32_t code = geoerr::BadTileData) const;

    // The node's grid position; (0, 0) when its country, tile or node cannot be read.
    POINT GetNodeGridPosition(const CUniqueID& node) const;
    // A caller that asks for many nodes, most of a few tiles, passes the memo it keeps for its
    // tile lookups.
    int32_t GetNodePosition(const CUniqueID& node, UniqueGeoID& position,
                            TileLookupMemo* lookups = nullptr) const;
    // The positions of the first nodeCount nodes (the node count of its network record, which
    // the caller has read) of the tile that the accessor stands on, in node order, each as
    // GetNodePosition gives it, with the tile's description read once and without a lookup
    // in the tile set: known[i] is 0 for a node whose position cannot be read. Both are empty
    // when the accessor stands on no tile.
    static void GetTileNodePositions(const RtgTileAccessor& tile, uint16_t nodeCount,
                                     std::vector<XYNOffset>& positions,
                                     std::vector<uint8_t>& known);
    int32_t FindNodeByPosition(const UniqueGeoID& position, CUniqueID& node) const;
    int32_t FindTeleporterByEnds(const UniqueGeoID& endA, const UniqueGeoID& endB,
                                 CUniqueID& teleporter) const;

    // The road editor's link data and link modifier, borrowed; both null unless a caller sets
    // them. No module of the system sets them (the street layer keeps its road-editor link to
    // itself), so the linker, the link iterator and the toll flag handler read the network as
    // stored.
    void SetRoadEditorData(RoadEditorLinkData* data) { m_pRoadEditorData = data; }
    RoadEditorLinkData* GetRoadEditorData() const { return m_pRoadEditorData; }
    void SetLinkModifier(LinkModifier* modifier) { m_pLinkModifier = modifier; }
    // The toll library's country information of the session, borrowed; null without one.
    void SetCountryInfo(CCountryInfo* info) { m_pCountryInfo = info; }
    CCountryInfo* GetCountryInfo() const { return m_pCountryInfo; }
    LinkModifier* GetLinkModifier() const { return m_pLinkModifier; }
    // The attribute layer of a country index (borrowed; null clears it). A country has none
    // until one is set; an index at or past the count is refused (neterr::NotFound) and
    // answers null. Closing the set clears every slot.
    int32_t SetAttributeLayer(uint16_t index, AttributeLayer* layer);
    AttributeLayer* GetAttributeLayer(uint16_t index) const;

    // The routing tiles decoded for the route searches, kept while the set stays open: closing
    // or opening the set empties it. Owned by the set; any thread may use it while the set is
    // open.
    TileAdjacencyStore& Adjacency() const { return *m_pAdjacency; }

private:
    int32_t OpenCountry(size_t i, const WideString& base, bool readOnly);
    WideString RoutingFilePath(size_t i, bool second) const;
    int32_t SortCountries();
    void FreeTables();

    CDataAccessManager_Impl* m_pManager = nullptr; // borrowed
    std::vector<uint16_t> m_codes;
    std::vector<CountryRectangle> m_rects;
    WideString m_folder;
    WideString m_lastPath;
    std::string m_openFailure;
    WideString m_duplicate[2];
    std::vector<WideString> m_baseNames;
    std::vector<CRtgDataAccess*> m_rtg; // borrowed from the manager until Close
    std::vector<CDataAccess*> m_lv1;
    CombinedTransports m_combinedTransports;
    std::vector<CRtgDataAccess*> m_glx;
    RoadEditorLinkData* m_pRoadEditorData = nullptr; // borrowed
    LinkModifier* m_pLinkModifier = nullptr;         // borrowed
    CCountryInfo* m_pCountryInfo = nullptr;          // borrowed
    std::vector<AttributeLayer*> m_attributeLayers;  // borrowed, per country index
    int32_t m_nMode;
    int32_t m_nMapDataState = mdsNotOpened;
    bool m_bOpened = false;
    std::vector<bool> m_greenZone;
    std::unique_ptr<TileAdjacencyStore> m_pAdjacency;

    static std::atomic<RtgMapData*> s_current;
};
