#pragma once
// The query interface of the road network: where nodes, links (segments) and teleporters are,
// what a link's attributes are, which link joins two positions and which turns are banned at
// a node, over the countries of one routing map data set. Identifiers are CUniqueID {country
// code, tile number, index}; positions are UniqueGeoID with the country code in the level
// field.
//
// Integer results are 0 or a negative code: the neterr:: codes of the network access (-6101
// to -6141), the map data access codes (for example geoerr::Unknown for a missing description
// record) passed on. A query that fails clears its result records and out ids; the arrays of
// the banned-turn lists keep what was written before the failure. A link end without node
// (node number 4095) is read from its link-end coordinate record.
//
// The map data set is borrowed and must stay open while queries run; every query except
// SetMapData, GetVersion, GetCountryCount and Reserved needs one (neterr::NoSuchCountry
// without). Road-editor overrides and toll data are read through the set. One object belongs
// to one thread: the speed table follows the country of the last segment or teleporter query.
//
// A library does not write to its application's standard output: the unknown network version
// of GetCountries and a node that is neither end of a link its list names (GetBannedTurns by
// position) go to the log ("NetAccess" channel) instead of two lines printed there.

#include "common/text/AnsiString.h"
#include "kernel/geoaccess/UniqueEdge.h"
#include "kernel/network/RouteDescriptionRecord.h"
#include "kernel/network/RtgMapData.h"

#include <cstdint>

struct NodeInfo {
    uint8_t value = 0; // bits 0-3 of the node byte
    uint8_t hasBannedTurns = 0;
    uint8_t hasTeleporters = 0;
};

struct SegmentInfo {
    uint16_t length = 0; // the 11-bit field; 2047 for long links
    uint8_t speed = 0;
    uint8_t carBlocking = 0; // bit 0 first, bit 1 second driving direction
    uint8_t truckBlocking = 0;
    uint8_t toll = 0; // 1 when any of the link's toll flags is set
    uint8_t urban = 0;
    uint8_t ramp = 0;
    uint8_t residentsOnly = 0; // W2 bit 13
    UniqueGeoID endA;
    UniqueGeoID endB;
    uint8_t networkClass = 0;
    uint8_t speedClass = 0;
};

struct TeleporterInfo {
    uint32_t value2 = 0;
    uint32_t value1 = 0;
    uint8_t speed = 0;
    uint8_t code1 = 0; // bits 12-13 of the entry's first word
    uint8_t code2 = 0; // bits 14-15
    uint8_t flag = 0;
};

struct NetRouteDescription {
    std::array<uint8_t, 15> fields = {}; // fields 1 to 15
    UniqueGeoID endA;
    UniqueGeoID endB;
};

class NetAccess {
public:
    NetAccess() = default;
    NetAccess(const NetAccess&) = delete;
    NetAccess& operator=(const NetAccess&) = delete;
    virtual ~NetAccess() = default;

    // Stores the set in either case; NoMapData when null.
    virtual int32_t SetMapData(const RtgMapData* set);
    // The set last given (borrowed), or null.
    const RtgMapData* MapData() const { return m_pSet; }
    // "0.0.1" into a non-empty text; EmptyVersionText (text unchanged) for an empty one.
    virtual int32_t GetVersion(AnsiString& text) const;
    virtual int32_t Reserved(int32_t first, int32_t second);
    // The set's country count; untouched without a set.
    virtual int32_t GetCountryCount(int32_t& count) const;
    // count must equal the country count (NoSuchCountry, nothing written); count <= 0 writes
    // nothing. codes: count entries, sorted; versions (may be null): count texts "0.0.0".
    virtual int32_t GetCountries(int16_t count, uint16_t* codes, AnsiString* versions) const;
    virtual int32_t GetNodePosition(const CUniqueID& node, UniqueGeoID& position) const;
    virtual int32_t GetSegmentEnds(const CUniqueID& link, UniqueGeoID& endA,
                                   UniqueGeoID& endB) const;
    virtual int32_t GetTeleporterEnds(const CUniqueID& teleporter, UniqueGeoID& endA,
                                      UniqueGeoID& endB) const;
    virtual int32_t FindNode(const UniqueGeoID& position, CUniqueID& node) const;
    virtual int32_t FindSegment(const UniqueGeoID& a, const UniqueGeoID& b, CUniqueID& link) const;
    virtual int32_t FindTeleporter(const UniqueGeoID& a, const UniqueGeoID& b,
                                   CUniqueID& teleporter) const;
    virtual int32_t GetNodeInfo(const UniqueGeoID& position, NodeInfo& info, CUniqueID* node) const;
    virtual int32_t GetNodeInfo(const CUniqueID& node, NodeInfo& info) const;
    virtual int32_t GetSegmentInfo(const UniqueGeoID& a, const UniqueGeoID& b, SegmentInfo& info,
                                   CUniqueID* link);
    virtual int32_t GetSegmentInfo(const CUniqueID& link, SegmentInfo& info);
    virtual int32_t GetTeleporterInfo(const UniqueGeoID& a, const UniqueGeoID& b,
                                      TeleporterInfo& info, CUniqueID* teleporter);
    virtual int32_t GetTeleporterInfo(const CUniqueID& teleporter, TeleporterInfo& info);
    virtual int32_t GetRouteDescription(const UniqueGeoID& a, const UniqueGeoID& b,
                                        NetRouteDescription& info, CUniqueID* link) const;
    virtual int32_t GetRouteDescription(const CUniqueID& link, NetRouteDescription& info) const;
    // The number of banned turns (>= 0) or a code.
    virtual int32_t GetBannedTurnCount(const UniqueGeoID& node) const;
    virtual int32_t GetBannedTurnCount(const CUniqueID& node) const;
    // count entries per array: the far ends of the turns' first and second links, and the
    // links' positions in the node's list (may be null).
    virtual int32_t GetBannedTurns(const UniqueGeoID& node, int32_t count, UniqueGeoID* firstEnds,
                                   UniqueGeoID* secondEnds, uint8_t* firstPositions,
                                   uint8_t* secondPositions) const;
    virtual int32_t GetBannedTurns(const CUniqueID& node, int32_t count, CUniqueID* firstLinks,
                                   CUniqueID* secondLinks, uint8_t* firstPositions,
                                   uint8_t* secondPositions) const;

private:
    int32_t LoadSpeedTable(uint16_t country);
    int32_t SegmentInfoOf(const CUniqueID& link, SegmentInfo& info, bool withEnds);
    int32_t RouteDescriptionOf(const CUniqueID& link, NetRouteDescription& info,
                               bool withEnds) const;

    const RtgMapData* m_pSet = nullptr; // borrowed
    uint16_t m_nSpeedCountry = 0;
    RtgParameterSection m_speeds;
};
