#pragma once
// CIDMappingAccess: one direction of a map's ID mapping files (IDMappingRecords.h), opened for
// every country of the map's routing data, with the lookups that join them to the road
// network. The ".a2i" instance turns a data provider's element id into the element's node
// chain; the ".i2a" instance turns a chain of nodes into the provider ids of the segments
// between them.
//
// A segment of the ID mapping files is a link of the routing tile that stores it (its index in
// the tile's link table); a node is named by its tile and its position in that tile, read from
// the tile's description record. A node at offset 254 is the node at offset 0 of the next
// column (row); nodes are compared after that normalisation.
//
// Codes (beside those of IDMappingRecords.h; negative: error, positive: a miss with a
// well-formed result):
//   2 the slot's country has no ID mapping file; 100 opening: some files missing (not
//   strict); 111 no slot or no routing data for the country; 301 a node is not in its tile's
//   node table; 302 no segment between the two nodes; 304 the nodes of a pair lie in
//   different countries; 308 two interior nodes in different tiles; 309 the nodes' tiles more
//   than one column or row apart; 310 the same node twice; 312 a node not in or next to the
//   candidate tile; -100 opening: a file missing (strict); -112 a routing tile, its data or a
//   node or link of it absent; -120 no routing data; -200 the bucket tile not in the ".a2i"
//   file; -300 fewer than two nodes; -307 GetIDList on the ".a2i" instance.
//
// The routing data set is borrowed and must stay open while lookups run; the countries'
// routing data are taken in use for each lookup only, so the object may outlive the set (it
// then serves no lookup). Its own files stay open and in use until it is destroyed. One
// thread at a time (the router's worker).

#include "routing/engine/router/IDMappingRecords.h"

#include <cstdint>
#include <memory>
#include <vector>

class CRtgDataAccess;
class RtgMapData;

namespace rtg::idmap {

inline constexpr int32_t kNoFile = 2;
inline constexpr int32_t kSomeFilesMissing = 100;
inline constexpr int32_t kNoCountry = 111;
inline constexpr int32_t kNodeNotInTile = 301;
inline constexpr int32_t kNoSegment = 302;
inline constexpr int32_t kOtherCountries = 304;
inline constexpr int32_t kInteriorApart = 308;
inline constexpr int32_t kTilesApart = 309;
inline constexpr int32_t kSameNode = 310;
inline constexpr int32_t kNotNextToTile = 312;
inline constexpr int32_t kFileMissing = -100;
inline constexpr int32_t kTileAbsent = -112;
inline constexpr int32_t kNoRoutingData = -120;
inline constexpr int32_t kNoBucketTile = -200;
inline constexpr int32_t kTooFewNodes = -300;
inline constexpr int32_t kWrongDirection = -307;

enum class MappingDirection {
    ProviderToSegment, // ".a2i"
    SegmentToProvider, // ".i2a"
};

// A provider element: its id and country (0: any; a lookup without one writes back the
// country where it found the id).
struct ProviderKey {
    int32_t providerId = 0;
    uint16_t country = 0;
};

// The provider id of the segment between two nodes; direction 1 when the routing tile stores
// the segment from the second node to the first. All 0 when there is none.
struct IDMappingResult {
    int32_t providerId = 0;
    uint16_t country = 0;
    uint8_t direction = 0;
    bool operator==(const IDMappingResult&) const = default;
};

// A segment found between two nodes: the routing tile that stores it and its link index.
struct FoundSegment {
    uint32_t tile = 0;
    uint16_t index = 0;
    uint8_t direction = 0; // 1: stored from node A to node B
};

class CIDMappingAccess {
public:
    CIDMappingAccess();
    ~CIDMappingAccess();
    CIDMappingAccess(const CIDMappingAccess&) = delete;
    CIDMappingAccess& operator=(const CIDMappingAccess&) = delete;

    // Opens the files of the given direction beside every country's routing data file, in
    // slot order (countryOrder: wanted country codes per slot, see SlotOrder; null for the
    // default). 0 when all opened; 100 when some are missing and strict is false; -100 at the
    // first missing one when strict; -101 for an ".a2i" file whose header cannot be read;
    // -120 without routing data. Call once.
    int32_t Init(RtgMapData* dataSets, MappingDirection direction,
                 const std::vector<uint16_t>* countryOrder, bool strict);

    // ".a2i": appends the node chain of the element to nodes and the final code to statuses,
    // and returns it: 0 or 222 for a chain, 3 for every miss, 4 or 220 for a chain that does
    // not join, or a negative code.
    int32_t LookupProviderId(ProviderKey& key, std::vector<NodeId>& nodes,
                             std::vector<int32_t>& statuses);

    // ".i2a": appends one result per consecutive pair of nodes and returns the last non-zero
    // code (0 when none); a negative code clears the results and ends the walk.
    int32_t GetIDList(const std::vector<NodeId>& nodes, std::vector<IDMappingResult>& results);

    // The segment between node A and node B in the country of that index.
    int32_t FindSegment(uint16_t countryIndex, const NodeId& a, const NodeId& b,
                        FoundSegment& found);

    // The (start, end) nodes of every segment of the chain, in order.
    int32_t SegmentsToNodes(uint16_t countryIndex, const std::vector<SegmentItem>& chain,
                            std::vector<NodeId>& nodes);

    // The country codes of the slots, in slot order.
    std::vector<uint16_t> SlotCountries() const;
    // The bucket count of a slot's ".a2i" file (0 without a file).
    int32_t BucketCount(size_t slot) const;

private:
    struct Slot;

    int32_t FindSlot(uint16_t country, size_t& slot) const;
    int32_t ReadSegmentChain(size_t slot, int32_t providerId, std::vector<SegmentItem>& chain);
    int32_t ReadProviderId(size_t slot, uint32_t tile, uint16_t index, int32_t& providerId);
    CRtgDataAccess* CountryData(uint16_t countryIndex) const;
    int32_t NodeAt(uint16_t countryIndex, uint32_t tile, uint16_t node, NodeId& out);
    int32_t NodeIndexOf(uint16_t countryIndex, const NodeId& node, uint16_t& index);

    RtgMapData* m_pDataSets = nullptr; // borrowed
    MappingDirection m_direction = MappingDirection::SegmentToProvider;
    std::vector<Slot> m_slots;
};

// The 64-bit identifier of a road segment (a routing tile's link): country code in bits
// 48-63, tile in bits 16-47, link index in bits 0-15. Teleporter identifiers have bit 63 set.
uint64_t SegmentIdOf(uint16_t country, uint32_t tile, uint16_t index) noexcept;
bool IsTeleporterId(uint64_t id) noexcept;

} // namespace rtg::idmap
