#pragma once
// The route search's memory budget: the caps on what the searches keep beside the map's files,
// stated once here and read by the stores they bound. Each cap bounds its store's bytes; past
// it the store keeps no more, and the searches work without what it would have kept (slower,
// with the same answers).
//
// - kDecodedTiles: TileAdjacencyStore, the decoded tiles of one routing map data set, shared by
//   every thread's searches; freed when the set is closed or opened again.
// - kTileRecords: TileRecordPool, the tile records one router's search holds. When its search
//   ends, a router keeps up to kKeptTileRecords of them for its next search on the same map
//   data set (records on decoded tiles only); the rest is freed then, and the kept records when
//   the set is closed or opened again, the router is initialised on another set, or destroyed.
// - kKeptFieldBuckets: BucketCalcFieldAgency, the label-field buckets one router keeps from one
//   search for the next; freed with the router.
// - kMatrixMemo: ExpansionMemo, what one matrix call records of its rows' expansions;
//   freed when the call ends.
// - kLegMemo: LegExpansionMemo, what one router's leg searches record of their expansions for
//   the leg searches after them (both directions); kept while the parameters that price the
//   links and the map data set stay the same, freed with the router.
//
// One router on one thread computing a matrix may thus hold kOneMatrixCall (1,344 MiB) in these
// stores; a router between calls holds kOneRouterAtRest (196 MiB) at most of its own. The kept
// records are few on purpose: records read back from memory cost a search about as much as
// making them again, so only what the processor's caches may still hold is kept. Not capped
// here: the label fields a running search allocates beyond the kept ones, its heap, the entries
// it keeps by tile record (16 bytes for each 128-byte record of the pool: 16 MiB reserved when it
// takes its first record, at most kTileRecords / 8 with a full pool), the file cache's pages and
// the map data's own tables. The country-wide matrix of the region benchmark
// (bench/routingengine/RegionRoutingBench.cpp, BM_RegionMatrix, 100 x 100 on the generated
// country) reports the process's peak resident size with all of them in its counter
// peak_rss_mb: about 360 MiB, the open region included, when these caps were written down.

#include <cstddef>

namespace searchmemory {

inline constexpr size_t kMiB = size_t{1} << 20;

// The decoded tiles of one routing map data set, shared by every thread's searches.
inline constexpr size_t kDecodedTiles = 256 * kMiB;
// The tile records (and their copies) that one router's search holds.
inline constexpr size_t kTileRecords = 256 * kMiB;
// The tile records that a router keeps from one search for the next on the same map data set
// (some 23,000 records of the generated networks, counted with their blocks' bytes as the pool
// counts them).
inline constexpr size_t kKeptTileRecords = 4 * kMiB;
static_assert(kKeptTileRecords <= kTileRecords);
// The label-field buckets that a router keeps from one search for the next.
inline constexpr size_t kKeptFieldBuckets = 64 * kMiB;
// The relaxations and chain steps that one matrix call records for its later rows.
inline constexpr size_t kMatrixMemo = 768 * kMiB;

inline constexpr size_t kOneMatrixCall =
    kDecodedTiles + kTileRecords + kKeptFieldBuckets + kMatrixMemo;
static_assert(kOneMatrixCall == 1344 * kMiB);

// What one router's leg searches record for the ones after them: the expansions of about a
// million nodes, the whole of a region's network searched from one side.
inline constexpr size_t kLegMemo = 128 * kMiB;

// What a router holds of its own between calls: the kept records and buckets and the record of
// its leg searches.
inline constexpr size_t kOneRouterAtRest = kKeptTileRecords + kKeptFieldBuckets + kLegMemo;
static_assert(kOneRouterAtRest == 196 * kMiB);

} // namespace searchmemory
