// The facade's cached settings read from its route's own options at initialisation: the
// defaults stand where the route's lists do not name a setting.

#include "routing/lister/view/RoutingDispatchOptions.h"

#include "platform/com/OwnedVariant.h"
#include "platform/com/SafeArray.h"
#include "routing/lister/view/RoutingDispatch.h"
#include "routing/options/OptionFields.h"

#include <array>
#include <cstddef>

namespace rtg {
namespace {

// Calls visit(id, value) for each entry of an option list (two dimensions: id, value by
// entry).
template <class Visit> void ForEachOption(const VARIANT& list, Visit visit) {
    // Only an exact array of VARIANTs passes; an empty VARIANT, another element type or a
    // by-reference array gives no visits, so the cache keeps what it held.
    if (list.vt != (VT_ARRAY | VT_VARIANT) || list.parray == nullptr ||
        SafeArrayGetDim(list.parray) != 2) {
        return;
    }
    LONG firstRow = 0;
    LONG firstEntry = 0;
    // Starting the upper bound below the lower one makes the loop run zero times if the bounds
    // cannot be read.
    LONG lastEntry = -1;
    SafeArrayGetLBound(list.parray, 1, &firstRow);
    SafeArrayGetLBound(list.parray, 2, &firstEntry);
    SafeArrayGetUBound(list.parray, 2, &lastEntry);
    for (LONG k = firstEntry; k <= lastEntry; ++k) {
        OwnedVariant id;
        OwnedVariant value;
        // The first index picks the row, the second the entry. With both lower bounds 0, entry 2
        // has its id at (0, 2) and its value at (1, 2). An id listed twice is visited twice, so
        // the later value wins.
        std::array<LONG, 2> at{firstRow, k};
        if (FAILED(SafeArrayGetElement(list.parray, at.data(), &id.Get()))) {
            continue;
        }
        at[0] = firstRow + 1;
        if (FAILED(SafeArrayGetElement(list.parray, at.data(), &value.Get()))) {
            continue;
        }
        OwnedVariant number;
        if (FAILED(VariantChangeType(&number.Get(), &id.Get(), 0, VT_I4))) {
            continue;
        }
        visit(number.Get().lVal, value.Get());
    }
}

// Leaves out untouched on failure. The conversion follows VariantChangeType: the string "74" gives
// 74, an empty VARIANT gives 0, and VT_NULL fails.
bool ToLong(const VARIANT& value, LONG& out) {
    OwnedVariant number;
    if (FAILED(VariantChangeType(&number.Get(), const_cast<VARIANT*>(&value), 0, VT_I4))) {
        return false;
    }
    out = number.Get().lVal;
    return true;
}

// The elements of a one-dimensional array value, in order, into table from its first place;
// elements past the table's end are left out.
template <size_t N> void CopyElements(const VARIANT& value, std::array<uint8_t, N>& table) {
    if ((value.vt & VT_ARRAY) == 0 || value.parray == nullptr ||
        SafeArrayGetDim(value.parray) != 1) {
        return;
    }
    LONG first = 0;
    LONG last = -1;
    SafeArrayGetLBound(value.parray, 1, &first);
    SafeArrayGetUBound(value.parray, 1, &last);
    const VARTYPE type = static_cast<VARTYPE>(value.vt & ~VT_ARRAY);
    size_t place = 0;
    // The place advances with the index even when an element is skipped, so later speeds keep
    // their position. For 130, Null, 90 the first and third places change and the second keeps its
    // old speed.
    for (LONG i = first; i <= last && place < N; ++i, ++place) {
        OwnedVariant element;
        if (type == VT_VARIANT) {
            if (FAILED(SafeArrayGetElement(value.parray, &i, &element.Get()))) {
                continue;
            }
        } else {
            // An array of plain elements delivers the bare value without a type, so the type is
            // set first and the data goes straight into the VARIANT's union.
            element.Get().vt = type;
            if (FAILED(SafeArrayGetElement(value.parray, &i, &element.Get().lVal))) {
                // Nothing was stored, so the type is withdrawn before the VARIANT is cleaned up; a
                // string type would otherwise vouch for a pointer that was never delivered.
                element.Get().vt = VT_EMPTY;
                continue;
            }
        }
        LONG speed = 0;
        if (ToLong(element.Get(), speed)) {
            table[place] = static_cast<uint8_t>(speed);
        }
    }
}

} // namespace

void ReadSectionOptionList(const VARIANT& list, DispatchOptionCache& cache) {
    ForEachOption(list, [&cache](LONG id, const VARIANT& value) {
        LONG number = 0;
        switch (id) {
        case eoSpeed:
            CopyElements(value, cache.SpeedTable);
            break;
        case eoTimeFactor:
            if (ToLong(value, number)) {
                cache.TimeFactor = number;
            }
            break;
        case eoTourFactor:
            if (ToLong(value, number)) {
                cache.TouristicFactor = number;
            }
            break;
        default:
            break;
        }
    });
}

void ReadGeneralOptionList(const VARIANT& list, DispatchOptionCache& cache) {
    ForEachOption(list, [&cache](LONG id, const VARIANT& value) {
        LONG number = 0;
        if (!ToLong(value, number)) {
            return;
        }
        if (id >= eoLKW && id <= eoDrivingOrdinace) {
            // The index is the distance from eoLKW, so the option ids in this range must stay
            // consecutive and in the order of Closings. A VARIANT_TRUE converts to -1, hence the
            // test against zero.
            cache.Closings[static_cast<size_t>(id - eoLKW)] = number != 0;
        } else if (id == eoOptimizeSequence) {
            cache.OptimizeSequenceMode = static_cast<SHORT>(number);
        }
    });
}

HRESULT CRoutingDispatch::ReadRouteOptions() {
    // The speed table and both factors start from the current members and survive if the list
    // omits them; closings and sequence mode start cleared.
    DispatchOptionCache cache{m_speedTable, m_timeFactor, m_touristicFactor, {}, 0};
    OwnedVariant section;
    HRESULT hr = m_routeOptions->GetOptionsVariantForSectionX(0, &section.Get());
    if (FAILED(hr)) {
        return hr;
    }
    ReadSectionOptionList(section.Get(), cache);
    OwnedVariant general;
    hr = m_routeOptions->GetGeneralOptions(&general.Get());
    if (FAILED(hr)) {
        return hr;
    }
    ReadGeneralOptionList(general.Get(), cache);
    // The members are written only after both lists were fetched, so a failed call leaves all the
    // settings unchanged.
    m_speedTable = cache.SpeedTable;
    m_timeFactor = cache.TimeFactor;
    m_touristicFactor = cache.TouristicFactor;
    m_closings = cache.Closings;
    m_optimizeSequenceMode = cache.OptimizeSequenceMode;
    return S_OK;
}

} // namespace rtg
