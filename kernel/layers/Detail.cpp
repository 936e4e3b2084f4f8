/*
 * Turns a map scale into integer settings through a list of thresholds and rows of values, and
 * keeps both in the property store. Each present row holds one value more than there are ranges;
 * put_Ranges and put_ZoomProperty maintain this, and the lookups index by it. Reading by scale
 * fetches the scale from the navigator and continues as reading by range, where level and factor
 * are applied. Loading sends the stored values through the public setters, ranges first, since row
 * length and level limit both follow from the number of ranges.
 */
#include "kernel/layers/Detail.h"

#include "common/component/ObjectLifetime.h"
#include "common/log/LogClient.h"
#include "platform/com/Guard.h"
#include "platform/com/Memory.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace {

const com::ErrorSource kSource{IID_IDetail, u"Cartavion5.Kernel.Detail", E_FAIL};
constexpr const char* kCountedName = "CDetail";
constexpr const char16_t* kObjectName = u"IDetail";
constexpr const char* kDetailLogChannel = "CVN.KE";

// Hands a list to a COM caller as a CoTaskMemAlloc block, which the caller frees with
// CoTaskMemFree. At least one element is allocated, so an empty list still gives a pointer and
// null means only that memory ran out. The memcpy needs a trivially copyable T.
template <class T> T* CopyOut(const std::vector<T>& values) {
    auto* out = static_cast<T*>(CoTaskMemAlloc(std::max<size_t>(values.size(), 1) * sizeof(T)));
    if (out != nullptr && !values.empty()) {
        std::memcpy(out, values.data(), values.size() * sizeof(T));
    }
    return out;
}

// The fields of a text split at ",", each trimmed (a missing text has none). One pass, so a
// long stored list is read in time linear in its length.
std::vector<ExtBSTR> FieldsOf(const ExtBSTR& text) {
    std::vector<ExtBSTR> fields;
    const BSTR units = text.Get();
    const auto length = static_cast<size_t>(std::max(text.Length(), 0));
    if (units == nullptr || length == 0) {
        return fields;
    }
    std::u16string piece;
    // The loop runs one step past the last character so that the final field is closed like the
    // others. Empty fields are kept to hold the positions in line: "5,,7" gives three fields, and
    // so does "100,50,", the last one empty.
    for (size_t i = 0; i <= length; ++i) {
        if (i == length || units[i] == u',') {
            ExtBSTR field(piece.c_str());
            field.Trim();
            fields.push_back(std::move(field));
            piece.clear();
        } else {
            piece.push_back(units[i]);
        }
    }
    return fields;
}

// A stored count above its limit is a damaged store: what the detail holds stays.
void RefuseCount(const char* key, int32_t count, int32_t limit) {
    const std::string text = std::string("IDetail: ") + key + "=" + std::to_string(count) +
                             " is above the limit of " + std::to_string(limit) +
                             "; the stored values are not read";
    LogText(kDetailLogChannel, loglevel::Warning, text.c_str());
}

} // namespace

CDetail::CDetail() : PropertyStore(&CLSID_Detail) {
    CountObjectLifetime(kCountedName, true);
}

CDetail::~CDetail() {
    CountObjectLifetime(kCountedName, false);
}

HRESULT CDetail::Create(IUnknown* outer, REFIID riid, void** ppv) noexcept {
    return CreateComInstance<CDetail>(outer, riid, ppv);
}

HRESULT CDetail::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    if (riid == IID_IDetail || riid == IID_IDetail3) {
        *ppv = static_cast<IDetail3*>(this);
        AddRef();
        return S_OK;
    }
    return PropertyStore::QueryInterface(riid, ppv);
}

// A stored maximal level of 0 means that none was set. With 5 ranges, a maximal level of 3 gives 3
// and one of 8 gives 5. The result is never negative, which put_Level needs for its clamp bounds.
LONG CDetail::EffectiveMaximalLevel() const {
    const auto count = static_cast<LONG>(m_ranges.size());
    return m_maximalLevel == 0 ? count : std::min(count, m_maximalLevel);
}

const std::vector<int32_t>* CDetail::RowAt(LONG property) const {
    if (property < 0 || static_cast<size_t>(property) >= m_rows.size() ||
        !m_rows[static_cast<size_t>(property)]) {
        return nullptr;
    }
    return &*m_rows[static_cast<size_t>(property)];
}

HRESULT CDetail::get_NumRanges(LONG* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = static_cast<LONG>(m_ranges.size());
    return S_OK;
}

HRESULT CDetail::get_Ranges(double** ranges, LONG* count) {
    if (ranges == nullptr || count == nullptr) {
        return E_POINTER;
    }
    *ranges = CopyOut(m_ranges);
    if (*ranges == nullptr) {
        *count = 0;
        return E_OUTOFMEMORY;
    }
    *count = static_cast<LONG>(m_ranges.size());
    return S_OK;
}

HRESULT CDetail::put_Ranges(double* ranges, LONG count) {
    if (count < 0 || (count > 0 && ranges == nullptr)) {
        return E_INVALIDARG;
    }
    return com::Guarded(kSource, [&] {
        const std::vector<double> next(ranges, ranges + count);
        if (next == m_ranges) {
            return S_FALSE;
        }
        const size_t oldCount = m_ranges.size();
        m_ranges = next;
        if (oldCount != next.size()) {
            for (Row& row : m_rows) {
                if (row) {
                    // A row has at least one value even when there are no ranges, so back() is
                    // valid. Going from 2 to 4 ranges turns {1, 2, 3} into {1, 2, 3, 3, 3}; going
                    // to 1 range cuts it to {1, 2}.
                    const int32_t last = row->back();
                    row->resize(next.size() + 1, last);
                }
            }
        }
        return S_OK;
    });
}

HRESULT CDetail::get_ZoomProperty(LONG property, LONG** values, LONG* count) {
    if (values == nullptr || count == nullptr) {
        return E_POINTER;
    }
    *values = nullptr;
    *count = 0;
    const std::vector<int32_t>* row = RowAt(property);
    if (row == nullptr) {
        return E_FAIL;
    }
    *values = reinterpret_cast<LONG*>(CopyOut(*row));
    if (*values == nullptr) {
        return E_OUTOFMEMORY;
    }
    *count = static_cast<LONG>(row->size());
    return S_OK;
}

HRESULT CDetail::put_ZoomProperty(LONG property, LONG* values, LONG count) {
    // A property number beyond the slots the settings keep would be lost at the next load
    // (and a number near 2^31 would ask for billions of slots).
    if (property < 0 || property >= kMaxDetailZoomProperties || count < 0 ||
        (count > 0 && values == nullptr)) {
        return E_INVALIDARG;
    }
    return com::Guarded(kSource, [&] {
        const auto slot = static_cast<size_t>(property);
        // No values means that the row is dropped. Its slot stays, because the position is the
        // property number and erasing it would renumber the rows behind it.
        if (count == 0) {
            if (slot < m_rows.size()) {
                m_rows[slot].reset();
            }
            return S_OK;
        }
        if (slot >= m_rows.size()) {
            m_rows.resize(slot + 1);
        }
        bool changed = false;
        Row& row = m_rows[slot];
        if (!row) {
            row.emplace(m_ranges.size() + 1, 0);
            // A new row counts as a change even when only zeros are written, since the getters
            // fail for an absent row.
            changed = true;
        }
        for (size_t place = 0; place < row->size(); ++place) {
            // A short input repeats its last value and surplus values are ignored: {5, 7} written
            // to a row of four gives 5, 7, 7, 7.
            const int32_t value = values[std::min(place, static_cast<size_t>(count) - 1)];
            if ((*row)[place] != value) {
                (*row)[place] = value;
                changed = true;
            }
        }
        return changed ? S_OK : S_FALSE;
    });
}

HRESULT CDetail::get_Level(LONG* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = m_level;
    return S_OK;
}

HRESULT CDetail::put_Level(LONG level) {
    // The comparison below uses the clamped level: with 3 ranges a request for 5 stores 3, and a
    // second request for 5 answers S_FALSE.
    const LONG limit = EffectiveMaximalLevel();
    const LONG clamped = std::clamp(level, -limit, limit);
    if (clamped == m_level) {
        return S_FALSE;
    }
    m_level = clamped;
    return S_OK;
}

HRESULT CDetail::get_ZoomPropertyByRange(LONG property, double scale, LONG* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    const std::vector<int32_t>* row = RowAt(property);
    if (row == nullptr) {
        return E_FAIL;
    }
    LONG interval = 0;
    // Counts thresholds above the scale and stops at the first that is not, which is why the
    // ranges must descend. With {1000, 500}, a scale of 1000 gives interval 0, 700 gives 1 and 499
    // gives 2.
    while (static_cast<size_t>(interval) < m_ranges.size() &&
           scale < m_ranges[static_cast<size_t>(interval)]) {
        ++interval;
    }
    // put_Ranges does not adjust the level, so it can exceed the present number of ranges; the
    // clamp keeps the index inside the row. With {1000, 500}, scale 700 and level 1, index 2 picks
    // 30 from {10, 20, 30}, and a factor of 1.25 makes 37.5, rounded to 38.
    const LONG index = std::clamp<LONG>(interval + m_level, 0, static_cast<LONG>(m_ranges.size()));
    // A large factor can carry a value beyond 32 bits: it stays at the end of the range.
    const double value = std::round((*row)[static_cast<size_t>(index)] * m_factor);
    *out = static_cast<LONG>(
        std::clamp(value, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
    return S_OK;
}

HRESULT CDetail::get_ZoomPropertyByScale(LONG property, INavigate* navigate, LONG* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    if (property < 0 || static_cast<size_t>(property) >= m_rows.size()) {
        return E_FAIL;
    }
    if (navigate == nullptr) {
        return E_POINTER;
    }
    double scale = 0;
    const HRESULT hr = navigate->get_Scale(&scale);
    if (FAILED(hr)) {
        return hr;
    }
    return get_ZoomPropertyByRange(property, scale, out);
}

HRESULT CDetail::get_Factor(double* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = m_factor;
    return S_OK;
}

HRESULT CDetail::put_Factor(double factor) {
    // Not a number and infinity are no factor: every value would be undefined.
    if (!(factor > 0) || !std::isfinite(factor)) {
        return E_INVALIDARG;
    }
    if (factor == m_factor) {
        return S_FALSE;
    }
    m_factor = factor;
    return S_OK;
}

HRESULT CDetail::get_MaximalLevel(LONG* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = EffectiveMaximalLevel();
    return S_OK;
}

HRESULT CDetail::put_MaximalLevel(LONG level) {
    // 0 is refused because m_maximalLevel uses it for "not set": this method can raise or lower a
    // limit but not remove it. The current level is left as it is.
    if (level <= 0) {
        return E_INVALIDARG;
    }
    if (level == m_maximalLevel) {
        return S_FALSE;
    }
    m_maximalLevel = level;
    return S_OK;
}

void CDetail::SaveProperties() {
    WriteLong(u"NumRanges", static_cast<int32_t>(m_ranges.size()));
    ExtBSTR ranges(u"");
    for (const double range : m_ranges) {
        ranges.Append(ExtBSTR(range));
        // The last threshold gets a comma too. Loading ignores the empty field this leaves, as it
        // reads no more fields than NumRanges says.
        ranges.Append(ExtBSTR(u","));
    }
    WriteString(u"Ranges", ranges);
    WriteLong(u"NumZoomProperties", static_cast<int32_t>(m_rows.size()));
    for (size_t slot = 0; slot < m_rows.size(); ++slot) {
        // An absent row writes no key, yet its slot counts in NumZoomProperties and the keys carry
        // slot numbers, so the rows behind it keep theirs.
        if (!m_rows[slot]) {
            continue;
        }
        ExtBSTR values(u"");
        for (size_t place = 0; place < m_rows[slot]->size(); ++place) {
            if (place > 0) {
                values.Append(ExtBSTR(u","));
            }
            values.Append(ExtBSTR((*m_rows[slot])[place]));
        }
        WriteString(ExtBSTR(u"ZoomProperty") + ExtBSTR(static_cast<int32_t>(slot)), values);
    }
    WriteLong(u"Level", m_level);
    WriteDouble(u"Factor", m_factor);
}

void CDetail::LoadProperties() {
    const int32_t storedRanges = ReadLong(u"NumRanges", static_cast<int32_t>(m_ranges.size()));
    const size_t previousRanges = m_ranges.size();
    // Copied before put_Ranges resizes the rows, so that missing values are filled from the state
    // before the load.
    const std::vector<Row> previousRows = m_rows;
    if (storedRanges > kMaxDetailRanges) {
        RefuseCount("NumRanges", storedRanges, kMaxDetailRanges);
    } else {
        const auto rangeCount = static_cast<size_t>(std::max(storedRanges, 0));
        ExtBSTR rangeText(u"");
        ReadString(u"Ranges", rangeText);
        const std::vector<ExtBSTR> fields = FieldsOf(rangeText);
        std::vector<double> ranges;
        ranges.reserve(rangeCount);
        for (size_t i = 0; i < rangeCount; ++i) {
            if (i < fields.size() && fields[i].Length() > 0) {
                ranges.push_back(fields[i].ToDouble());
            } else {
                ranges.push_back(i < previousRanges ? m_ranges[i] : 0.0);
            }
        }
        put_Ranges(ranges.data(), static_cast<LONG>(ranges.size()));
    }

    const int32_t storedRows = ReadLong(u"NumZoomProperties", static_cast<int32_t>(m_rows.size()));
    if (storedRows > kMaxDetailZoomProperties) {
        RefuseCount("NumZoomProperties", storedRows, kMaxDetailZoomProperties);
    } else {
        const int32_t rowCount = std::max(storedRows, 0);
        std::vector<LONG> values;
        for (int32_t slot = 0; slot < rowCount; ++slot) {
            ExtBSTR text(u"");
            ReadString(ExtBSTR(u"ZoomProperty") + ExtBSTR(slot), text);
            const std::vector<ExtBSTR> fields = FieldsOf(text);
            const Row* previous =
                static_cast<size_t>(slot) < previousRows.size() ? &previousRows[slot] : nullptr;
            values.clear();
            // One value is gathered per interval of the ranges now in force. The list therefore
            // has at least one value, and put_ZoomProperty never takes its row-clearing path here.
            for (size_t place = 0; place <= m_ranges.size(); ++place) {
                if (place < fields.size() && fields[place].Length() > 0) {
                    values.push_back(fields[place].ToLong());
                } else if (previous != nullptr && *previous && !(*previous)->empty()) {
                    // Places past the old row repeat its last value: for {1, 2, 3}, held with 2
                    // ranges, place 4 reads index 2 and gets 3.
                    const size_t from = std::min({place, previousRanges, (*previous)->size() - 1});
                    values.push_back((**previous)[from]);
                } else {
                    values.push_back(0);
                }
            }
            put_ZoomProperty(slot, values.data(), static_cast<LONG>(values.size()));
        }
    }
    // The level follows the ranges because put_Level clamps to their number; with no ranges held,
    // a stored 2 would become 0. A stored factor that put_Factor refuses leaves the current one in
    // place.
    put_Level(ReadLong(u"Level", 0));
    put_Factor(ReadDouble(u"Factor", 1.0));
}

void CDetail::GetSectionName(ExtBSTR& name) {
    name = kObjectName;
}

void CDetail::GetDefaultFilePath(ExtBSTR& path) {
    path = ExtBSTR::Empty();
}
