/*
 * Ranks, filters and delivers the candidates of one geocoding search. Add collects them in
 * m_items; Process then sorts, moves street results forward, selects and delivers, and each step
 * relies on the order or marks left by the one before. Exclusion only sets m_bExcluded, so indexes
 * stay valid. Both output paths end in Deliver, which converts coordinates in place and records in
 * m_lUniqueResultIndex whether one result or several went out. A second run over the same list
 * would convert the converted coordinates again.
 */
#include "geocoder/ResultList.h"

#include "common/coord/TransformFailure.h"
#include "common/log/LogClient.h"
#include "geocoder/GeoText.h"
#include "geocoder/GeocodeError.h"
#include "platform/com/Bstr.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string>

namespace geocoder {
namespace {

using Text = std::u16string;
using View = std::u16string_view;

// The order is that of the user's locale, so it can differ between machines. Anything but
// VARCMP_LT and VARCMP_GT, a failure code included, counts as equal.
int32_t CompareTexts(const ExtBSTR& a, const ExtBSTR& b) {
    const HRESULT order = VarBstrCmp(a.Get(), b.Get(), LOCALE_USER_DEFAULT, 0);
    return order == VARCMP_LT ? -1 : (order == VARCMP_GT ? 1 : 0);
}

template <class T> int32_t CompareValues(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// The house-number key: the leading number, or the largest value when the result has no house
// number although the query asked for one.
int32_t HouseNumberKey(const ResultItem& item) {
    if (item.m_strHouseNo.Length() != 0 || item.m_bQueryWithoutHouseNo) {
        return item.m_strHouseNo.ToLong();
    }
    // In ascending order this puts results without the requested number behind those that have
    // one.
    return INT32_MAX;
}

// -1, 0 or 1 for one key column; nullopt ends the comparison.
std::optional<int32_t> CompareColumn(const ResultItem& a, const ResultItem& b, int32_t column) {
    switch (column) {
    case colREFTABLE:
        return CompareTexts(a.m_strRefTable, b.m_strRefTable);
    case colREFPNTID:
        return CompareValues(a.m_llRefPointId, b.m_llRefPointId);
    case colXCOORD:
        return CompareValues(a.m_lX, b.m_lX);
    case colYCOORD:
        return CompareValues(a.m_lY, b.m_lY);
    case colLKZ:
        return CompareValues(a.m_lCountry, b.m_lCountry);
    case colPLZ:
        return CompareTexts(a.m_strPostCode, b.m_strPostCode);
    case colTOWN:
        return CompareTexts(a.m_strLocation, b.m_strLocation);
    case colTOWN2:
        return CompareTexts(a.m_strDistrict, b.m_strDistrict);
    case colSTREET:
        return CompareTexts(a.m_strStreet, b.m_strStreet);
    case colHOUSENR:
        // Beyond equal texts the numbers decide, so "9" stands before "10". "12a" and "12b" differ
        // as texts but share the key 12 and tie, which leaves the choice to the next sort key.
        if (CompareTexts(a.m_strHouseNo, b.m_strHouseNo) == 0) {
            return 0;
        }
        return CompareValues(HouseNumberKey(a), HouseNumberKey(b));
    case colSearchFlags:
        return CompareValues(a.m_lSearchFlags, b.m_lSearchFlags);
    case colGoodness:
        return CompareValues(a.Goodness(), b.Goodness());
    case colPOPULATION:
        return CompareValues(a.m_lPopulation, b.m_lPopulation);
    default:
        // ComesBefore then treats the pair as tied and does not look at the keys behind this one.
        return std::nullopt;
    }
}

// Leaves the house number out, so a street result matches the numbered results of its street.
bool SameStreet(const ResultItem& a, const ResultItem& b) {
    return a.m_lCountry == b.m_lCountry && CompareTexts(a.m_strPostCode, b.m_strPostCode) == 0 &&
           CompareTexts(a.m_strLocation, b.m_strLocation) == 0 &&
           CompareTexts(a.m_strDistrict, b.m_strDistrict) == 0 &&
           CompareTexts(a.m_strStreet, b.m_strStreet) == 0;
}

void LogTrace(const ExtBSTR& text) {
    ExtBSTR copy(text);
    LogText(kGeocoderLogChannel, loglevel::Trace, copy.ToNarrow());
}

} // namespace

std::vector<SortKey> ParseSortKeys(const ExtBSTR& text) {
    std::vector<SortKey> keys;
    const Text all = ToU16(text);
    if (Upper(all) == u"NONE") {
        return keys;
    }
    size_t start = 0;
    // Equality lets a text that ends in ';' reach the empty part behind it, where the loop breaks.
    // "5 -;7 +" gives column 5 descending, then column 7 ascending.
    while (start <= all.size()) {
        size_t end = all.find(u';', start);
        if (end == Text::npos) {
            end = all.size();
        }
        Text part = all.substr(start, end - start);
        const size_t first = part.find_first_not_of(u' ');
        if (first == Text::npos) {
            break;
        }
        part = part.substr(first, part.find_last_not_of(u' ') - first + 1);
        const size_t blank = part.find(u' ');
        SortKey key;
        key.column = ToExt(View(part).substr(0, blank)).ToLong();
        if (blank != Text::npos) {
            const size_t next = part.find(u' ', blank + 1);
            Text second =
                part.substr(blank + 1, next == Text::npos ? Text::npos : next - blank - 1);
            key.descending = second == u"-";
        }
        keys.push_back(key);
        start = end + 1;
    }
    return keys;
}

// The first key on which the two differ decides. Ties return false in both directions, as
// std::sort demands; negating the result for descending keys would break that.
bool ComesBefore(const ResultItem& a, const ResultItem& b, const std::vector<SortKey>& keys) {
    for (const SortKey& key : keys) {
        const std::optional<int32_t> order = CompareColumn(a, b, key.column);
        if (!order) {
            return false;
        }
        if (*order != 0) {
            return key.descending ? *order > 0 : *order < 0;
        }
    }
    return false;
}

CResultList::CResultList(CGeocoderSettings* settings, int32_t coordFormat, bool uniqueRequested,
                         const CSearchQuery* query, ITransform* transform,
                         const ExtBSTR& profilePath)
    : m_pSettings(settings), m_pQuery(query), m_lCoordFormat(coordFormat), m_pTransform(transform),
      m_bProfileMode(profilePath.Length() != 0) {
    // Set here because members are initialised in declaration order, and m_bUniqueMode is declared
    // before m_bProfileMode, which it needs.
    m_bUniqueMode = !m_bProfileMode && uniqueRequested;
}

// Settings, query and transform stay null. Process and WriteResultArray read the settings
// unchecked, so such a list must keep to calls like Add and SuggestionArray.
CResultList::CResultList() = default;

// Without a query or settings the item keeps the score it came with. It must not be null, since
// later steps dereference every entry.
void CResultList::Add(std::unique_ptr<ResultItem> result, bool computeScore) {
    if (computeScore && m_pQuery != nullptr && m_pSettings != nullptr) {
        result->ComputeScore(*m_pQuery, (m_pSettings->m_nSearchFlags & afCCExact) != 0,
                             (m_pSettings->m_nSearchFlags & afPCExact) != 0);
    }
    m_items.push_back(std::move(result));
}

void CResultList::Sort() {
    LogTrace(m_pSettings->m_SortKeys);
    if (m_pSettings->m_SortKeys == u"NONE" ||
        (m_pSettings->m_nSearchFlags & kFlagSortByKeys) == 0) {
        // Uses m_lScore, not Goodness(), highest first. std::sort is not stable, so equal scores
        // come out in no fixed order.
        std::sort(m_items.begin(), m_items.end(),
                  [](const auto& a, const auto& b) { return a->m_lScore > b->m_lScore; });
        return;
    }
    const std::vector<SortKey> keys = ParseSortKeys(m_pSettings->m_SortKeys);
    std::sort(m_items.begin(), m_items.end(),
              [&keys](const auto& a, const auto& b) { return ComesBefore(*a, *b, keys); });
}

void CResultList::ReorderStreetLevel() {
    if (m_items.empty() || !m_items.front()->m_bQueryWithoutHouseNo ||
        !m_items.front()->m_bStreetWithoutLocation) {
        return;
    }
    // A street result without house number is one of the street's own results; it moves in
    // front of the results of its street (those with a house number) that stand before it.
    // Another street result of the same street ends the walk: otherwise equal street results
    // would move in front of one another for ever. A single result of the street before it,
    // the first of the list, counts as a result it moves in front of, as longer runs do.
    auto isStreetLevel = [](const ResultItem& item) {
        return item.m_strLocation.Length() != 0 && item.m_strStreet.Length() != 0 &&
               !(item.m_strStreet == kTownLevelStreet) && item.m_strHouseNo.Length() == 0;
    };
    for (size_t index = m_items.size(); index-- > 0;) {
        const ResultItem& candidate = *m_items[index];
        // A population ends the whole pass, not just this step: results nearer the front are left
        // alone too.
        if (candidate.m_lPopulation != 0) {
            break;
        }
        if (!isStreetLevel(candidate)) {
            continue;
        }
        bool seen = false;
        size_t target = index;
        // Walks back over the unbroken run of numbered results of the same street; target ends at
        // the first of them.
        for (size_t j = index; j-- > 0;) {
            const ResultItem& other = *m_items[j];
            if (!SameStreet(other, candidate) || isStreetLevel(other)) {
                target = j + 1;
                break;
            }
            seen = true;
            target = j;
        }
        if (seen && target < index) {
            // Rotating by one place keeps the order of the results passed. With [X, S 1, S 2, S],
            // index 3 and target 1 give [X, S, S 1, S 2].
            std::rotate(m_items.begin() + static_cast<std::ptrdiff_t>(target),
                        m_items.begin() + static_cast<std::ptrdiff_t>(index),
                        m_items.begin() + static_cast<std::ptrdiff_t>(index) + 1);
            // Go on with the result that now stands where the moved one stood.
            ++index;
        }
    }
}

void CResultList::Select() {
    if (m_bUniqueMode) {
        // Starting at 0 excludes every result whose goodness is 0 or less, so possibly none is
        // kept. Ties keep the earlier one: goodness 40, 70, 70 keeps the second result.
        int32_t best = 0;
        ResultItem* kept = nullptr;
        for (const auto& item : m_items) {
            if (item->Goodness() <= best) {
                item->m_bExcluded = true;
                continue;
            }
            if (kept != nullptr) {
                kept->m_bExcluded = true;
            }
            kept = item.get();
            best = item->Goodness();
        }
        return;
    }
    if ((m_pSettings->m_nSearchFlags & afBestmatch) != 0) {
        int32_t best = 0;
        for (const auto& item : m_items) {
            // Only results whose post code does not differ set the bar, but it applies to all.
            // With scores 90 (post code differs), 80 and 70 the bar is 80: 70 goes, 90 stays.
            if (!item->PostCodeDiffers()) {
                best = std::max(best, item->m_lScore);
            }
        }
        for (const auto& item : m_items) {
            if (item->m_lScore < best) {
                item->m_bExcluded = true;
            }
        }
    }
    for (size_t i = 0; i < m_items.size(); ++i) {
        ResultItem& later = *m_items[i];
        for (size_t j = 0; j < i && !later.m_bExcluded; ++j) {
            ResultItem& earlier = *m_items[j];
            if (earlier.m_bExcluded || !later.IsDuplicateOf(earlier)) {
                continue;
            }
            // On equal goodness the later result stays and the earlier one goes. The first
            // duplicate that is not yet excluded settles it for this result.
            if (later.Goodness() >= earlier.Goodness()) {
                earlier.m_bExcluded = true;
            } else {
                later.m_bExcluded = true;
            }
            break;
        }
    }
}

void CResultList::Deliver(size_t index) {
    ResultItem& item = *m_items[index];
    // The size counts excluded results too. The flag must be set before WriteRow copies
    // m_lSearchFlags.
    if (m_bUniqueMode && m_items.size() > 1) {
        item.m_lSearchFlags |= GCF_BESTMATCHONLY;
    }
    DeliverCoordinates(item);
    // -1 means nothing delivered, 0 or more is the index of the only delivered result, -2 means
    // several. Only -1 accepts an index, so a third delivery stays at -2.
    m_lUniqueResultIndex = m_lUniqueResultIndex == -1 ? static_cast<int32_t>(index) : -2;
}

int32_t CResultList::Process(VARIANT* resultArray, std::unique_ptr<ResultItem>* uniqueClone) {
    if (m_bProfileMode) {
        // Writes to the caller's settings object, and the change outlasts this call. It makes the
        // delivery ignore exclusions.
        m_pSettings->m_bListAllResults = true;
    } else {
        Sort();
        ReorderStreetLevel();
        if (m_pQuery != nullptr && !m_pQuery->m_bAllEmpty) {
            Select();
        }
    }
    // Must follow the ranking steps, because ReorderStreetLevel recognises town-level results by
    // this text.
    if (!m_pSettings->m_bKeepTownLevelStreet) {
        for (const auto& item : m_items) {
            if (item->m_strStreet == kTownLevelStreet) {
                item->m_strStreet = ToExt(u"");
            }
        }
    }
    // This path returns early, so uniqueClone is not filled when both outputs are given.
    if (resultArray != nullptr) {
        return WriteResultArray(resultArray);
    }
    int32_t count = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->m_bExcluded && !m_pSettings->m_bListAllResults) {
            continue;
        }
        Deliver(i);
        ++count;
        if (m_bUniqueMode) {
            break;
        }
    }
    // Taken after delivery, so the copy carries the converted coordinates. With none or several
    // delivered, uniqueClone is left as it was.
    if (m_lUniqueResultIndex >= 0 && uniqueClone != nullptr) {
        *uniqueClone = m_items[static_cast<size_t>(m_lUniqueResultIndex)]->CloneItem();
    }
    return count;
}

ResultItem* CResultList::UniqueResult() const {
    LogTrace(ExtBSTR::Format(u"m_lUniqueResultIndex = %d", m_lUniqueResultIndex));
    if (m_lUniqueResultIndex < 0) {
        return nullptr;
    }
    return m_items[static_cast<size_t>(m_lUniqueResultIndex)].get();
}

void CResultList::DeliverCoordinates(ResultItem& result) const {
    if (m_lCoordFormat == cfMERCATOR || !m_pTransform) {
        return;
    }
    // Works on a copy, so a failed conversion leaves the result's coordinates unchanged.
    POINT point{result.m_lX, result.m_lY};
    const HRESULT converted =
        m_pTransform->Trans(cfMERCATOR, static_cast<ECoordFormat>(m_lCoordFormat), &point, 1);
    if (FAILED(converted)) {
        // Map units handed out as the format asked for would be a wrong position.
        const std::u16string reason = coord::TransformFailureReason(converted);
        throw CGeocodeError(converted,
                            ExtBSTR::Format(u"the coordinates cannot be converted to the "
                                            u"coordinate format %d: ",
                                            m_lCoordFormat) +
                                ExtBSTR(reason.c_str()));
    }
    result.m_lX = point.x;
    result.m_lY = point.y;
}

} // namespace geocoder
