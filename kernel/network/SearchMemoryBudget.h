#pragma once
// The route search's memory budget: the caps on what the searches keep beside the map's files,
// stated once here and read by the stores they bound. Each cap bounds its store's bytes; past
// it the store takes no more and the search reads on without it (slower, same answers).
//
//   cap                  store                                     per                  freed when
//   kDecodedTiles        TileAdjacencyStore (the decoded tiles)    routing map data set the set is
//   closed kTileRecords         TileRecordPool (tile records read)        searching thread     its
//   search ends kKeptFieldBuckets    BucketCalcFieldAgency (label fields kept) router the router
//   goes kMatrixMemo          MatrixExpansionMemo (recorded expansions) matrix call          the
//   call ends
//
// One router on one thread computing a matrix may thus hold kOneMatrixCall (1,344 MiB) in these
// stores. Not capped here: the label fields a running search allocates beyond the kept ones
// (bounded by the router's bucket count), its heap, the file cache's pages and the map data's
// own tables. The country-wide matrix of the region benchmark (bench/routingengine/
// RegionRoutingBench.cpp, BM_RegionMatrix, 100 rows: its counter peak_rss_mb) reports the
// process's peak resident size with all of them.

#include <cstddef>

namespace searchmemory {

inline constexpr size_t kMiB = size_t{1} << 20;

// The decoded tiles of one routing map data set, shared by every thread's searches.
inline constexpr size_t kDecodedTiles = 256 * kMiB;
// The tile records (and their copies) that one thread's search holds.
inline constexpr size_t kTileRecords = 256 * kMiB;
// The label-field buckets that a router keeps from one search for the next.
inline constexpr size_t kKeptFieldBuckets = 64 * kMiB;
// The relaxations and chain steps that one matrix call records for its later rows.
inline constexpr size_t kMatrixMemo = 768 * kMiB;

inline constexpr size_t kOneMatrixCall =
    kDecodedTiles + kTileRecords + kKeptFieldBuckets + kMatrixMemo;
static_assert(kOneMatrixCall == 1344 * kMiB);

} // namespace searchmemory
