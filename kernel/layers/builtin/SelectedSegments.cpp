/*
 * Keeps a copy of the selected segments' geometry and rebuilds it only when the selection differs
 * from what is held. Load compares through Holds, then binds the handle set to the recordset,
 * opens the query and feeds each fetched byte block to ReadBlock, which appends entries. The
 * largest point count seen sizes the one buffer that Get copies into, so Load has to succeed
 * before Get has anything to hand out.
 */
#include "kernel/layers/builtin/SelectedSegments.h"

#include "kernel/layers/builtin/StreetRecord.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"

namespace builtinlayers {

namespace {

constexpr LONG kBlockRows = 20;
constexpr int32_t kReversedFlag = 1 << 30;

int64_t HandleOf(LONG high, ULONG low) {
    // Both halves are widened unsigned, so neither can spill sign bits into the other: high 1 and
    // low 2 give 4294967298.
    return static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32 | low);
}

} // namespace

bool SelectedSegments::Holds(IHandleSet2& handles, LONG count) const {
    if (m_entries.size() != static_cast<size_t>(count)) {
        return false;
    }
    for (LONG i = 0; i < count; ++i) {
        LONG high = 0;
        ULONG low = 0;
        // Positions in the handle set count from 1, those in m_entries from 0. A failed read
        // counts as a difference and leads to a reload.
        if (FAILED(handles.GetHandleEx(i + 1, &high, &low)) ||
            m_entries[static_cast<size_t>(i)].id != HandleOf(high, low)) {
            return false;
        }
    }
    return true;
}

HRESULT SelectedSegments::ReadBlock(const VARIANT& rows) {
    if (rows.vt != (VT_ARRAY | VT_UI1) || rows.parray == nullptr) {
        return E_FAIL;
    }
    LONG lower = 0;
    LONG upper = -1;
    SafeArrayGetLBound(rows.parray, 1, &lower);
    SafeArrayGetUBound(rows.parray, 1, &upper);
    const int64_t size = static_cast<int64_t>(upper) - lower + 1;
    void* data = nullptr;
    if (size < 4 || FAILED(SafeArrayAccessData(rows.parray, &data))) {
        return E_FAIL;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The block starts with its row count, lowest byte first: 20, 0, 0, 0 means 20 rows. The top
    // byte is made unsigned before the shift so that it cannot overflow a signed int.
    const int32_t count = static_cast<int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                               static_cast<uint32_t>(bytes[3]) << 24);
    int64_t at = 4;
    HRESULT hr = S_OK;
    try {
        for (int32_t row = 0; row < count; ++row) {
            StreetRecord record;
            const int32_t used = record.Deserialize(bytes + at, static_cast<int32_t>(size - at), 0);
            if (used <= 0) {
                hr = E_FAIL; // a cut-short row: the rest of the block cannot be read
                break;
            }
            // Advance before the empty-points check, or the next row would be read from the start
            // of the skipped one.
            at += used;
            if (record.m_points.empty()) {
                continue;
            }
            // Must come before the entry is built, since the move there empties the record's
            // points.
            m_largest = std::max(m_largest, record.m_points.size());
            m_entries.push_back(Entry{record.m_handle, std::move(record.m_points),
                                      (record.m_attributeFlags & kReversedFlag) != 0,
                                      static_cast<int16_t>(record.m_roadClass)});
        }
    } catch (...) {
        // The array is locked while its data is accessed, and a locked array cannot be destroyed;
        // the lock is therefore released before the exception goes on.
        SafeArrayUnaccessData(rows.parray);
        throw;
    }
    SafeArrayUnaccessData(rows.parray);
    return hr;
}

HRESULT SelectedSegments::Load(IHandleSet2& handles, IGeoRecordset& recordset) {
    LONG count = 0;
    HRESULT hr = handles.get_Count(&count);
    if (FAILED(hr)) {
        return hr;
    }
    if (count <= 0) {
        m_entries.clear();
        return S_OK;
    }
    if (Holds(handles, count)) {
        return S_OK;
    }
    m_entries.clear();
    const size_t largestBefore = m_largest;

    ComPtr<IGeoParameter> parameter;
    hr = recordset.QueryInterface(IID_IGeoParameter, parameter.PutVoid());
    if (FAILED(hr)) {
        return hr;
    }
    OwnedVariant value;
    value.Get().vt = VT_UNKNOWN;
    value.Get().punkVal = &handles;
    // The variant counts as an owner of the set and releases it when cleared, so it needs a
    // reference of its own.
    handles.AddRef();
    hr = parameter->put_Value(value.Get());
    if (FAILED(hr)) {
        return hr;
    }
    OwnedVariant source;
    source.Get().vt = VT_BSTR;
    source.Get().bstrVal = SysAllocString(u"SELECT * WHERE ID IS \"@p\"");
    if (source.Get().bstrVal == nullptr) {
        return E_OUTOFMEMORY;
    }
    OwnedVariant none;
    hr = recordset.Open(source.Get(), none.Get(), -1, -1, -1);
    if (SUCCEEDED(hr)) {
        hr = recordset.MoveFirst();
    }
    VARIANT_BOOL eof = VARIANT_TRUE;
    // Each pass asks for the end again: 45 rows arrive as blocks of 20, 20 and 5. The first
    // failure in any call stops the loop with its result in hr.
    while (SUCCEEDED(hr) && SUCCEEDED(hr = recordset.get_EOF(&eof)) && eof == VARIANT_FALSE) {
        OwnedVariant rows;
        hr = recordset.GetRows(kBlockRows, none.Get(), none.Get(), &rows.Get());
        if (SUCCEEDED(hr)) {
            hr = ReadBlock(rows.Get());
        }
    }
    if (FAILED(hr)) {
        m_entries.clear();
        return hr;
    }
    // m_largest never shrinks, and a failed load may have raised it without resizing the buffer.
    // The size test catches that: with a buffer of 30 and m_largest already at 50, a later load
    // whose longest entry is 40 still grows the buffer to 50.
    if (m_largest > largestBefore || m_buffer.size() < m_largest) {
        m_buffer.assign(m_largest, POINT{0, 0});
    }
    return S_OK;
}

const POINT* SelectedSegments::Get(size_t index, int32_t& count, bool& reversed,
                                   int16_t& category) {
    if (index >= m_entries.size()) {
        return nullptr;
    }
    const Entry& entry = m_entries[index];
    // Fits without a check because Load leaves the buffer at least as large as any entry it kept.
    std::copy(entry.points.begin(), entry.points.end(), m_buffer.begin());
    count = static_cast<int32_t>(entry.points.size());
    reversed = entry.reversed;
    category = entry.category;
    return m_buffer.data();
}

} // namespace builtinlayers
