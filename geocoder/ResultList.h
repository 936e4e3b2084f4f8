#pragma once
// CResultList: the candidates of one search. It scores them as they come, orders them by score
// or by the sort keys of the settings, moves a street result without house number in front of
// the results of its street, selects the unique or best ones, drops duplicates, converts the
// delivered coordinates into the caller's format and hands them out as a result array, as the
// unique result, or (for suggestions) as an array of location names.
//
// Sort keys: "<column id> +|-;" parts; "NONE" (exactly, or with bit 256 of the flag word clear)
// sorts by score. Each list parses its own keys, so lists of different threads sort at once.
//
// Result arrays: VT_ARRAY | VT_VARIANT of two dimensions (column, row), 29 columns (19 in the
// result-property layout); cells not filled stay VT_EMPTY.
//
// Failures: a result array that cannot be made throws CGeocodeError(E_OUTOFMEMORY); texts
// that cannot be allocated throw std::bad_alloc. A list belongs to one thread.

#include "geocoder/AddressRecords.h"
#include "geocoder/GeocoderSettings.h"
#include "interfaces/map/MapInterfaces.h"
#include "platform/com/ComPtr.h"

#include <memory>
#include <vector>

namespace geocoder {

inline constexpr const char* kGeocoderLogChannel = "CVN.GCD";

struct SortKey {
    int32_t column = 0;
    bool descending = false;
};

// The keys of a sort text: none for "NONE" in any case; parsing stops at the first empty part.
std::vector<SortKey> ParseSortKeys(const ExtBSTR& text);
// Whether a comes before b under the keys.
bool ComesBefore(const ResultItem& a, const ResultItem& b, const std::vector<SortKey>& keys);

class CResultList {
public:
    // settings and query are not owned and outlive the list; transform may be null. A
    // non-empty profile path leaves ranking and selection to the search.
    CResultList(CGeocoderSettings* settings, int32_t coordFormat, bool uniqueRequested,
                const CSearchQuery* query, ITransform* transform, const ExtBSTR& profilePath);
    // The reduced list of the suggestion search.
    CResultList();
    CResultList(const CResultList&) = delete;
    CResultList& operator=(const CResultList&) = delete;
    virtual ~CResultList() = default;

    // Takes the result; scores it first when computeScore is set.
    void Add(std::unique_ptr<ResultItem> result, bool computeScore);
    // Orders, selects and delivers; returns the number of delivered results. With resultArray
    // the delivered rows go there; otherwise uniqueClone (when given) receives a copy of the
    // only delivered result.
    int32_t Process(VARIANT* resultArray, std::unique_ptr<ResultItem>* uniqueClone);
    // The only delivered result, or null; owned by the list.
    ResultItem* UniqueResult() const;
    // The result's coordinates from map units into the list's format, in place; without a
    // transform they stay in map units. A conversion the transform fails (its coordinate
    // library missing) throws CGeocodeError with the transform's reason: the search fails
    // rather than answer map units as the format asked for.
    void DeliverCoordinates(ResultItem& result) const;

    // The delivered rows into out; returns their count. A delivery that throws leaves out as
    // it was.
    int32_t WriteResultArray(VARIANT* out);
    // The locations of all results, in order, as a one-dimensional array of texts.
    void SuggestionArray(VARIANT* out) const;

    const std::vector<std::unique_ptr<ResultItem>>& Items() const noexcept { return m_items; }
    // The settings the list works on; null for the suggestion list.
    const CGeocoderSettings* Settings() const noexcept { return m_pSettings; }
    int32_t UniqueResultIndex() const noexcept { return m_lUniqueResultIndex; }

private:
    void Sort();
    void ReorderStreetLevel();
    void Select();
    // Marks the result delivered at index.
    void Deliver(size_t index);

    CGeocoderSettings* m_pSettings = nullptr;
    const CSearchQuery* m_pQuery = nullptr;
    bool m_bUniqueMode = false;
    int32_t m_lCoordFormat = cfMERCATOR;
    ComPtr<ITransform> m_pTransform;
    std::vector<std::unique_ptr<ResultItem>> m_items;
    int32_t m_lUniqueResultIndex = -1;
    bool m_bProfileMode = false;
};

} // namespace geocoder
