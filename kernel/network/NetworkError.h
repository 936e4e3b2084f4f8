#pragma once
// Result codes of the road network library that the map data access catalogue does not hold.
// The network reports the map data access codes (geoerr::) unchanged, and geoerr::BadTileData
// for a network or description record whose counts or offsets do not fit its bytes. These
// codes have no texts.

#include <cstdint>

namespace neterr {
// A lookup that cannot find its country, tile, node or teleporter; a close without manager.
inline constexpr int32_t NotFound = -3000;
// A table of the routing map data set could not be allocated.
inline constexpr int32_t OutOfMemory = -3201;
// Two countries of one routing map data set have the same code.
inline constexpr int32_t DuplicateCountry = -3203;
// Nothing was located under the folder, or the list of countries is empty.
inline constexpr int32_t NoRoutingData = -3501;
// A map data file (".lv1") is missing where every country needs one.
inline constexpr int32_t MapDataMissing = -3502;
// The network access's codes.
// GetVersion was given an empty text.
inline constexpr int32_t EmptyVersionText = -6101;
// SetMapData was given no map data set.
inline constexpr int32_t NoMapData = -6102;
// The country is not in the map data set, or a country count differs from the set's.
inline constexpr int32_t NoSuchCountry = -6111;
// The tile of a network element is not in the country's routing data.
inline constexpr int32_t NoSuchTile = -6112;
// No node at the position, or a node number out of range (node queries by id).
inline constexpr int32_t NoSuchNode = -6113;
// The node has no links.
inline constexpr int32_t NodeWithoutLinks = -6114;
// No teleporter joins the two positions.
inline constexpr int32_t NoSuchTeleporter = -6115;
inline constexpr int32_t LinkOutOfRange = -6117;
// A node number out of range (queries by position).
inline constexpr int32_t NodeOutOfRange = -6118;
inline constexpr int32_t TeleporterOutOfRange = -6119;
// The given banned-turn count differs from the stored one.
inline constexpr int32_t BannedTurnCountDiffers = -6131;
// No link joins the two positions.
inline constexpr int32_t NoSuchSegment = -6132;
// The node is neither end of a link that its list names.
inline constexpr int32_t NotAnEndOfLink = -6133;
// A tile step leads to a tile that does not exist.
inline constexpr int32_t NoNeighbourTile = -6141;
} // namespace neterr
