#pragma once
// The result list of a search: the ResultAddress records that the search tasks add, held in
// ascending sort key (records of equal key in the order they came), bounded in length, with
// duplicate suppression per address level, merging of postcode variants of one place and
// indexed access in the order of a CSortingOrder.
//
// Codes: 0; -4601 (locerr::ResultListFull) from AddResult on a full list, whether the
// candidate took a held record's place or was rejected (only a rejection sets the overflow
// flag); -4602 for an index out of range or a cursor at the end; -4603 from First on an empty
// list. Only the allocator throws.
// Ownership: the list owns its records; GetResult hands out copies, First, Current and Next
// pointers that stay valid until the record is removed or the list cleared.
// Threads: one thread at a time.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "common/text/Utf8String.h"
#include "kernel/locating/index/ResultAddress.h"

class CSortingOrder;

class CResultList {
public:
    static constexpr int32_t kDefaultMaxResults = 7500;

    CResultList() = default;
    virtual ~CResultList() = default;
    CResultList(const CResultList&) = delete;
    CResultList& operator=(const CResultList&) = delete;

    void SetMaxResults(int32_t maximum) noexcept { m_maxResults = maximum; }
    int32_t MaxResults() const noexcept { return m_maxResults; }
    // The "Result.Language" code in which combined transport names are given.
    void SetResultLanguage(const Utf8String& language) { m_resultLanguage = language; }

    // Adds a copy of the candidate with the next entry id. A full list compares the candidate
    // with the held record of the lowest sort key: a higher key takes that record's place,
    // otherwise the candidate is rejected and the overflow flag set; -4601 either way.
    int32_t AddResult(const ResultAddress& candidate, int32_t addMode);
    // Whether a held record of the same address makes the candidate redundant (true). When the
    // candidate is the better one, the held record is removed and false returned. Both
    // records get the larger of their two town scores.
    bool ResolveDuplicate(ResultAddress& candidate, int32_t level, int32_t addMode,
                          const Utf8String& houseNumberText);

    int32_t Count() const noexcept { return static_cast<int32_t>(m_entries.size()); }

    // The cursor, in key order.
    int32_t First(ResultAddress*& record);
    int32_t Current(ResultAddress*& record);
    int32_t Next(ResultAddress*& record);
    // Removes the record under the cursor and moves on; -4602 at the end.
    int32_t RemoveCurrent();

    // A copy of the index-th record in the current order: the sort order after Sort, key order
    // after any change.
    int32_t GetResult(uint32_t index, ResultAddress& record);
    // Orders the indexed access by the order's comparison, keeping equal records in key order.
    void Sort(const CSortingOrder& order);
    // Merges street-less records of one place whose postcodes differ into the first of them,
    // whose postcode keeps the common beginning padded with "*".
    void AggregatePostcodes();

    bool HasOverflowed() const noexcept { return m_lengthExceeded; }
    bool HasTimedOut() const noexcept { return m_timeoutOccurred; }
    void SetTimedOut(bool timedOut) noexcept { m_timeoutOccurred = timedOut; }
    // For the search, whose tasks also report a full list when their record took a held one's
    // place: a result was lost to the bound either way.
    void SetOverflowed() noexcept { m_lengthExceeded = true; }
    // Removes every record and clears both flags; entry ids go on counting.
    void Clear();

private:
    // The duplicate indexes: handles (levels 3 to 5), streets (6, 7), house numbers (8 to
    // 10), intersections (11).
    enum EIndexKind : int32_t {
        ikNone = -1,
        ikHandle,
        ikStreet,
        ikHouseNr,
        ikIntersection,
        ikCount
    };

    struct Entry {
        ResultAddress record;
        EIndexKind kind = ikNone;
        DuplicateKey key; // the key the record was registered under
    };
    using Entries = std::multimap<int32_t, Entry>;
    using DuplicateIndex = std::map<DuplicateKey, Entries::iterator, DuplicateKeyLess>;

    static EIndexKind KindOf(int32_t level) noexcept;
    // The index entry of a held record that is the same address as key, or the end.
    static DuplicateIndex::iterator FindDuplicate(DuplicateIndex& index, const DuplicateKey& key);
    static DuplicateKey KeyOf(const ResultAddress& record, int32_t level, int32_t addMode,
                              const Utf8String& houseNumberText);
    void ResolveNames(ResultAddress& record) const;
    Entries::iterator Remove(Entries::iterator position);
    void BuildIndex();

    bool m_indexValid = false;
    Entries m_entries;
    int32_t m_maxResults = kDefaultMaxResults;
    bool m_lengthExceeded = false;
    bool m_timeoutOccurred = false;
    std::vector<std::pair<ResultAddress*, Entries::iterator>> m_index;
    Entries::iterator m_cursor = m_entries.end();
    DuplicateIndex m_duplicates[ikCount];
    uint32_t m_nextEntryId = 0;
    Utf8String m_resultLanguage;
};
