#pragma once
// The region type index "RegionType.Region.SN": an entry index over region names whose entries
// point to region records, searched within the range of one region type (the query's
// selector). On opening it corrects the region level's type table, which the files give as
// ranges of index entries, into the smallest and largest region record of each type
// (PatchRegionTypeBounds), and derives per type the first and last index entry whose region
// falls into the type's corrected range (ComputeIndexBounds; type 0 never gets bounds).
//
// A search with an empty text lists the type's range: the region records of the type table
// under name types 1 to 5 (never beyond the region entries of an open level: a damaged table
// would otherwise list millions of regions that do not exist), the index entry positions of
// the bounds under name type 0. Name type 6 searches name types 0 to 5 in turn. The region
// level is borrowed (set by Attach) and must outlive the index; before Attach searches answer
// as the entry index does (-4402).
// One thread at a time.

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "kernel/locating/index/EntryIndex.h"

class RegionPrimaryDataAccess;

class CRegionTypeIndex {
public:
    static constexpr const char* kName = "RegionType.Region.SN";
    static constexpr int32_t kHitFieldType = 2;
    static constexpr int32_t kAllNameTypes = 6;
    static constexpr size_t kBoundCount = 33;
    using Bound = std::pair<uint32_t, uint32_t>;

    CRegionTypeIndex(CPreprocessor* preprocessor, int32_t keyFieldType);

    // The connection reads region names through the level (LevelConnection over it).
    void Attach(int32_t number, RegionPrimaryDataAccess* level,
                std::unique_ptr<IndexConnection> connection);
    // Opens the entry index, patches the type table and computes the index bounds; the open's
    // result (the patch and the bounds are computed in any case).
    int32_t PrepareBounds();
    void PatchRegionTypeBounds();
    void ComputeIndexBounds();

    int32_t Search(const IndexSearchQuery& query, IndexHitSet& hits);
    int32_t Count(const IndexSearchQuery& query, int32_t& exactCount, int32_t& otherCount);
    int32_t ListRange(uint32_t regionType, std::vector<IndexEntryHit>& list);
    int32_t Close() { return m_index.Close(); }
    int32_t ClearCache() { return m_index.ClearCache(); }

    // (4294967295, 0) for a type without entries and outside 0 to 32.
    Bound IndexBounds(uint32_t regionType) const;
    EntryIndex& Index() noexcept { return m_index; }

private:
    // (first, last) of the selector under name type `nameType`; false when none.
    bool RangeFor(int32_t selector, int32_t nameType, int64_t& first, int64_t& last);
    int32_t SearchNameType(const IndexSearchQuery& query, int32_t nameType, IndexHitSet& hits);

    RegionPrimaryDataAccess* m_pLevel = nullptr; // borrowed
    EntryIndex m_index;
    std::vector<Bound> m_bounds;
};
