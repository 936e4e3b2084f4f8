/*
 * Searches and lists region names within the range that belongs to one region type. PrepareBounds
 * comes after Attach: it opens the index, adjusts the level's type ranges, then derives from them
 * the index record bounds of each type. A search picks its range by the level's name type, index
 * bounds for name type 0 and the level's type range otherwise, and runs the index search over it.
 * The level is shared state: its ranges are rewritten here, and its name type is switched during a
 * search.
 */
#include "kernel/locating/index/RegionTypeIndex.h"

#include <algorithm>
#include <limits>
#include <string>

#include "common/log/LogClient.h"
#include "kernel/locating/index/AddressLevels.h"
#include "kernel/locating/index/PrimaryDataFiles.h"

namespace {
constexpr const char* kChannel = "ZudoradaZev";
constexpr uint32_t kNoEntry = std::numeric_limits<uint32_t>::max();
constexpr int32_t kTypeWithRange = 3;
} // namespace

CRegionTypeIndex::CRegionTypeIndex(CPreprocessor* preprocessor, int32_t keyFieldType)
    : m_index(keyFieldType, false, preprocessor) {}

void CRegionTypeIndex::Attach(int32_t number, RegionPrimaryDataAccess* level,
                              std::unique_ptr<IndexConnection> connection) {
    m_index.Attach(number, std::move(connection));
    m_pLevel = level;
}

// The order matters: ComputeIndexBounds reads the ranges that the patch may just have replaced.
// Both steps run even when Open fails, and only the result of Open is returned.
int32_t CRegionTypeIndex::PrepareBounds() {
    const int32_t result = m_index.Open();
    PatchRegionTypeBounds();
    ComputeIndexBounds();
    return result;
}

void CRegionTypeIndex::PatchRegionTypeBounds() {
    if (m_pLevel == nullptr) {
        return;
    }
    m_pLevel->LoadRegionTypeTable();
    RegionPrimaryDataAccess::Range range;
    // Type 3 decides for the whole table: without a range for it, or with one whose two ends are
    // equal, no type is patched.
    if (m_pLevel->GetRegionTypeRange(kTypeWithRange, range) != 0 || range.first == range.second) {
        return;
    }
    for (uint32_t type = 0; type < kRegionTypeCount; ++type) {
        if (m_pLevel->GetRegionTypeRange(type, range) != 0 || range.first == 0) {
            continue;
        }
        IndexHitSet hits;
        m_index.ListAllAsHits(range.first, range.second, hits);
        // The new range takes the handles of the first and last hit in the set's own order. With
        // no hits it becomes (0, 0), which the code below treats as a type without a range.
        int32_t newFirst = 0;
        int32_t newLast = 0;
        for (const IndexHit& hit : hits) {
            if (newFirst == 0) {
                newFirst = static_cast<int32_t>(hit.HandleId);
            }
            newLast = static_cast<int32_t>(hit.HandleId);
        }
        m_pLevel->SetRegionTypeRange(type, newFirst, newLast);
        LogFormat(kChannel, loglevel::Detail,
                  "Patch for region type %d: Old bounds (%ld-%ld) replaced by new bounds "
                  "(%ld-%ld)",
                  static_cast<int>(type), static_cast<long>(range.first),
                  static_cast<long>(range.second), static_cast<long>(newFirst),
                  static_cast<long>(newLast));
    }
}

void CRegionTypeIndex::ComputeIndexBounds() {
    // The start value (4294967295, 0) lets min and max take over the first record found, and reads
    // as an empty range for a type that gets none.
    m_bounds.assign(kBoundCount, Bound(kNoEntry, 0));
    if (m_pLevel == nullptr) {
        return;
    }
    // (last, type) of every type with a range, in that order.
    std::vector<std::pair<int64_t, uint32_t>> lasts;
    RegionPrimaryDataAccess::Range range;
    for (uint32_t type = 0; type < kRegionTypeCount; ++type) {
        if (m_pLevel->GetRegionTypeRange(type, range) == 0 && range.first != 0 &&
            range.second != 0) {
            lasts.emplace_back(range.second, type);
        }
    }
    std::sort(lasts.begin(), lasts.end());
    // Every entry names a region record of the level: the walk reads each entry anyway.
    const uint32_t regions = m_pLevel->S().RecordCount();
    IndexRecord record{};
    // Starts at 1 because record 0 is empty. Any nonzero result of Read ends the walk, and bounds
    // gathered up to then are kept, as they are after the damage note below.
    for (uint32_t i = 1; m_index.File().Read(i, record) == 0; ++i) {
        const int64_t value = IndexRecordHandle(record);
        if (regions != 0 && value >= regions) {
            m_index.File().NoteDamage("record " + std::to_string(i) + " names region record " +
                                      std::to_string(value) + ", the region level holds " +
                                      std::to_string(regions) + " records");
            break;
        }
        // The first type whose last is above the record, or equal to it for a type above 0.
        const auto found =
            std::upper_bound(lasts.begin(), lasts.end(), std::pair<int64_t, uint32_t>(value, 0));
        // With lasts (10, 1) and (20, 2), record handle 10 finds type 1, 11 finds type 2, and 21
        // finds nothing and is skipped. Type 0 gets no bounds.
        if (found == lasts.end() || found->second < 1 || found->second > 32) {
            continue;
        }
        // Bounds span from the lowest to the highest record of the type: records 4, 9 and 6 give
        // (4, 9), whatever types lie between.
        Bound& bound = m_bounds[found->second];
        bound.first = std::min(bound.first, i);
        bound.second = std::max(bound.second, i);
    }
}

CRegionTypeIndex::Bound CRegionTypeIndex::IndexBounds(uint32_t regionType) const {
    return regionType < m_bounds.size() ? m_bounds[regionType] : Bound(kNoEntry, 0);
}

// Needs a level when nameType is not 0. If that lookup fails, first and last are left untouched,
// so callers set them to 0 beforehand. True does not promise entries: an unused type yields first
// 4294967295 and last 0.
bool CRegionTypeIndex::RangeFor(int32_t selector, int32_t nameType, int64_t& first, int64_t& last) {
    if (nameType != 0) {
        RegionPrimaryDataAccess::Range range;
        if (selector < 0 ||
            m_pLevel->GetRegionTypeRange(static_cast<uint32_t>(selector), range) != 0) {
            return false;
        }
        first = range.first;
        last = range.second;
    } else {
        // The bounds have 33 places; a selector outside them has no range.
        const Bound bound =
            selector < 0 ? Bound(kNoEntry, 0) : IndexBounds(static_cast<uint32_t>(selector));
        first = bound.first;
        last = bound.second;
    }
    return first != 0;
}

int32_t CRegionTypeIndex::SearchNameType(const IndexSearchQuery& query, int32_t nameType,
                                         IndexHitSet& hits) {
    // The name type belongs to the level, not to the query, so the caller's choice is put back
    // before returning.
    const int32_t saved = m_pLevel->NameType();
    m_pLevel->SetNameType(nameType);
    int64_t first = 0;
    int64_t last = 0;
    RangeFor(query.GetSelector(), nameType, first, last);
    // An unused type's bounds (4294967295, 0) and a last below first find nothing.
    const int32_t result =
        first > std::numeric_limits<int32_t>::max()
            ? 0
            : m_index.Search(query, static_cast<int32_t>(first), static_cast<int32_t>(last),
                             IndexHit::kUnknownLanguage, hits);
    m_pLevel->SetNameType(saved);
    return result;
}

int32_t CRegionTypeIndex::Search(const IndexSearchQuery& query, IndexHitSet& hits) {
    hits = IndexHitSet();
    if (m_pLevel == nullptr) {
        return m_index.Search(query, 0, -1, IndexHit::kUnknownLanguage, hits);
    }
    const int32_t nameType = m_pLevel->NameType();
    if (query.GetText().IsEmpty()) {
        int64_t first = 0;
        int64_t last = 0;
        if (RangeFor(query.GetSelector(), nameType, first, last)) {
            // A type range comes from the region file: one that reaches beyond the region
            // entries lists only those that exist (entry 0 of the file is no region).
            const uint32_t regions = m_pLevel->S().RecordCount();
            if (nameType != 0 && regions > 0) {
                // For example, a last of 500 with 120 region records becomes 119. Index bounds
                // need no such cut, since they come from records that were read.
                last = std::min<int64_t>(last, int64_t{regions} - 1);
            }
            // The 64-bit counter holds a first of 4294967295 unchanged, so an unused type with
            // last 0 lists nothing.
            for (int64_t i = first; i <= last; ++i) {
                IndexHit hit;
                hit.SetSource(kHitFieldType, static_cast<uint32_t>(i), IndexHit::kUnknownLanguage);
                hit.Match.Score = 100;
                hit.Match.FoundBy = indexsearch::kFoundByListing;
                hits.Insert(hit);
            }
        }
        return 0;
    }
    if (nameType != kAllNameTypes) {
        return SearchNameType(query, nameType, hits);
    }
    // All name types add to the same hit set. Their single results are dropped, so one that fails
    // does not stop the others and the search reports 0.
    for (int32_t m = 0; m < kAllNameTypes; ++m) {
        SearchNameType(query, m, hits);
    }
    return 0;
}

// Runs the full search and counts its hits, whatever the result: 7 hits with 3 exact ones give 3
// and 4.
int32_t CRegionTypeIndex::Count(const IndexSearchQuery& query, int32_t& exactCount,
                                int32_t& otherCount) {
    IndexHitSet hits;
    const int32_t result = Search(query, hits);
    exactCount = hits.CountExact();
    otherCount = static_cast<int32_t>(hits.Size()) - exactCount;
    return result;
}

// Uses the level's type range whatever the name type. The list is emptied first, so a failed range
// lookup leaves it empty.
int32_t CRegionTypeIndex::ListRange(uint32_t regionType, std::vector<IndexEntryHit>& list) {
    list.clear();
    if (m_pLevel == nullptr) {
        return m_index.ListRange(0, -1, list);
    }
    RegionPrimaryDataAccess::Range range;
    if (const int32_t result = m_pLevel->GetRegionTypeRange(regionType, range); result != 0) {
        return result;
    }
    return m_index.ListRange(range.first, range.second, list);
}
