/*
 * Turns an emission record into a map from pollutant key to value and serves that map to COM hosts
 * through IEmissionValues. FillEmissionValues picks a key table by record type and pairs its keys
 * with the record's values by position; the map is then moved into a CEmissionValues. Late-bound
 * calls arrive in DispatchInvoke, which forwards to the same get_ methods that early-bound callers
 * use, so both paths share their checks and error codes. The object holds just a const version and
 * a const map, so its getters change no state.
 */
#include "routing/lister/results/EmissionValuesObject.h"

#include "common/component/ObjectLifetime.h"
#include "platform/com/EnumVariant.h"
#include "platform/com/OwnedVariant.h"
#include "routing/base/RtgException.h"

#include <array>
#include <optional>
#include <vector>

namespace {

using emissions::EmissionValues;

constexpr DISPID kDispidCount = 0x60020000;
constexpr DISPID kDispidVersion = 1;
// Each id here needs a case in DispatchInvoke; a name listed without one would end in
// DISP_E_MEMBERNOTFOUND.
constexpr DispatchName kNames[] = {
    {u"Count", kDispidCount},
    {u"Item", DISPID_VALUE},
    {u"_NewEnum", DISPID_NEWENUM},
    {u"Version", kDispidVersion},
};

// The pollutant of each value, in the records' order.
constexpr std::array<int32_t, 15> kHbefa21Keys = {
    eemHC,  eemCO,  eemNox,  eemParticularMass, eemCh4,   eemNmhc, eemPb,      eemSo2,
    eemN2o, eemNh3, eemC6h6, eemC7h8,           eemC8h10, eemFC,   eemCo2Total};
// The two HBEFA tables are not interchangeable: they agree on positions 0 to 9, but position 10 is
// eemC6h6 in the older table and eemFC here, where eemC6h6 comes last.
constexpr std::array<int32_t, 16> kHbefa31Keys = {eemHC,
                                                  eemCO,
                                                  eemNox,
                                                  eemParticularMass,
                                                  eemCh4,
                                                  eemNmhc,
                                                  eemPb,
                                                  eemSo2,
                                                  eemN2o,
                                                  eemNh3,
                                                  eemFC,
                                                  eemCo2Total,
                                                  eemNo2,
                                                  eemCo2Fossil,
                                                  eemParticleNumber,
                                                  eemC6h6};
constexpr std::array<int32_t, 5> kCenKeys = {eemEN_TTW, eemEN_WTW, eemCO2_TTW, eemCO2_WTW, eemFC};

template <size_t N>
void Fill(EmissionValueMap& map, const EmissionValues& record, const std::array<int32_t, N>& keys) {
    // The shorter side decides: a record with fewer values leaves the remaining keys out of the
    // map, and values beyond the table are ignored.
    const size_t n = std::min(keys.size(), static_cast<size_t>(record.Count()));
    for (size_t i = 0; i < n; ++i) {
        map[keys[i]] = record[static_cast<int32_t>(i)];
    }
}

// The integer an index names, for the integer types a host may pass by value.
std::optional<int64_t> IntegerIndex(const VARIANT& index) noexcept {
    switch (index.vt) {
    case VT_I1:
        return index.cVal;
    case VT_UI1:
        return index.bVal;
    case VT_I2:
        return index.iVal;
    case VT_UI2:
        return index.uiVal;
    case VT_I4:
        return index.lVal;
    case VT_INT:
        return index.intVal;
    case VT_UI4:
        return index.ulVal;
    case VT_UINT:
        return index.uintVal;
    case VT_I8:
        return index.llVal;
    case VT_UI8:
        // Casting a value above INT64_MAX would turn it negative, so it is reported as no index at
        // all.
        return index.ullVal > static_cast<ULONGLONG>(INT64_MAX)
                   ? std::nullopt
                   : std::optional<int64_t>(static_cast<int64_t>(index.ullVal));
    // Strings, floating-point numbers, VT_EMPTY and by-reference variants all end here, which
    // get_Item answers with E_INVALIDARG.
    default:
        return std::nullopt;
    }
}

constexpr int64_t kHighestKey = 255;

} // namespace

EmissionValueMap FillEmissionValues(const EmissionValues& record) {
    EmissionValueMap map;
    switch (record.Type()) {
    case emissions::kResultHbefa21:
        Fill(map, record, kHbefa21Keys);
        break;
    case emissions::kResultHbefa31:
        Fill(map, record, kHbefa31Keys);
        break;
    case emissions::kResultCen2011:
    case emissions::kResultCen2012:
        Fill(map, record, kCenKeys);
        // Derived after Fill because both operands must already be in the map: 3.5 well-to-wheel
        // less 3.0 tank-to-wheel stores 0.5. The two differences are entries like the others, so
        // Count and the enumerator include them.
        map[eemEN_WTT] = map[eemEN_WTW] - map[eemEN_TTW];
        map[eemCO2_WTT] = map[eemCO2_WTW] - map[eemCO2_TTW];
        break;
    default:
        break;
    }
    return map;
}

CEmissionValues::CEmissionValues(int32_t version, EmissionValueMap values)
    : m_Version(version), m_Values(std::move(values)) {
    CountObjectLifetime("CEmissionValues", true);
}

CEmissionValues::~CEmissionValues() {
    CountObjectLifetime("CEmissionValues", false);
}

HRESULT CEmissionValues::get_Count(LONG* c) noexcept {
    if (c == nullptr) {
        return E_POINTER;
    }
    *c = static_cast<LONG>(m_Values.size());
    return S_OK;
}

HRESULT CEmissionValues::get_Item(VARIANT index, DOUBLE* value) noexcept {
    if (value == nullptr) {
        return E_POINTER;
    }
    // Only keys 0 to 255 exist: a larger index names no pollutant rather than its low byte.
    const std::optional<int64_t> key = IntegerIndex(index);
    if (!key || *key < 0 || *key > kHighestKey) {
        return E_INVALIDARG;
    }
    // The range check above makes the narrowing cast lossless. A key within 0 to 255 that this
    // list lacks is also E_INVALIDARG, and value is then left untouched.
    const auto found = m_Values.find(static_cast<int32_t>(*key));
    if (found == m_Values.end()) {
        return E_INVALIDARG;
    }
    *value = found->second;
    return S_OK;
}

HRESULT CEmissionValues::get__NewEnum(IUnknown** ppvObject) noexcept {
    if (ppvObject == nullptr) {
        return E_POINTER;
    }
    *ppvObject = nullptr;
    return rtg::RtgGuarded(GetUnknown(), IID_IEmissionValues, ExtBSTR(u"EMISSIONVALUES"),
                           u"get__NewEnum", [&] {
                               // The snapshot holds the values alone, without their keys, in
                               // ascending key order because std::map iterates that way. VT_R8
                               // variants own nothing, so the vector needs no VariantClear.
                               std::vector<VARIANT> items(m_Values.size());
                               size_t i = 0;
                               for (const auto& [key, number] : m_Values) {
                                   VariantInit(&items[i]);
                                   items[i].vt = VT_R8;
                                   items[i].dblVal = number;
                                   ++i;
                               }
                               const HRESULT hr = CreateVariantSnapshotEnum(items, ppvObject);
                               if (FAILED(hr)) {
                                   // Thrown rather than returned, so that a failed enumerator
                                   // leaves through RtgGuarded in the same way as an exception
                                   // from the vector allocation.
                                   throw rtg::RtgException(hr, ExtBSTR());
                               }
                               return S_OK;
                           });
}

HRESULT CEmissionValues::get_Version(LONG* emVersion) noexcept {
    if (emVersion == nullptr) {
        return E_POINTER;
    }
    *emVersion = m_Version;
    return S_OK;
}

std::span<const DispatchName>
CEmissionValues::DispatchNames(const IEmissionValues* /*tag*/) const noexcept {
    return kNames;
}

HRESULT CEmissionValues::DispatchInvoke(const IEmissionValues* /*tag*/, DISPID id, WORD /*flags*/,
                                        DISPPARAMS& params, VARIANT* result, UINT* /*argErr*/) {
    OwnedVariant answer;
    VARIANT& out = answer.Get();
    HRESULT hr = S_OK;
    switch (id) {
    case kDispidCount:
        out.vt = VT_I4;
        hr = get_Count(&out.lVal);
        break;
    case kDispidVersion:
        out.vt = VT_I4;
        hr = get_Version(&out.lVal);
        break;
    case DISPID_VALUE: {
        // COM stores named arguments first and positional ones in reverse, so the first positional
        // argument is the last element: with cArgs 1 and cNamedArgs 0 it is rgvarg[0]. The min
        // keeps the unsigned subtraction from wrapping. Without a positional argument the index
        // stays VT_EMPTY and get_Item rejects it.
        const UINT positional = params.cArgs - std::min(params.cArgs, params.cNamedArgs);
        VARIANT index;
        VariantInit(&index);
        if (positional > 0) {
            index = params.rgvarg[params.cArgs - 1];
        }
        out.vt = VT_R8;
        hr = get_Item(index, &out.dblVal);
        break;
    }
    case DISPID_NEWENUM:
        // The type is set before the pointer is known; this works because get__NewEnum nulls the
        // pointer before it can fail.
        out.vt = VT_UNKNOWN;
        hr = get__NewEnum(&out.punkVal);
        break;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
    if (FAILED(hr)) {
        return hr;
    }
    // A caller may pass no result; the answer then stays with OwnedVariant instead of being handed
    // over.
    if (result != nullptr) {
        *result = answer.Release();
    }
    return hr;
}
