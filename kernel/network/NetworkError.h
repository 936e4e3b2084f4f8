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
// The tile of a network element is not in the country's routing data.
inline constexpr int32_t NoSuchTile = -6112;
// A tile step leads to a tile that does not exist.
inline constexpr int32_t NoNeighbourTile = -6141;
} // namespace neterr
