// The late-bound half of the geocoder's dual interfaces: the member names of each interface and
// the calls by dispatch id. Arguments are converted to the types of the early-bound methods;
// the optional arguments of GeocodeTable take their defaults when a caller leaves them out
// (absent, or VT_ERROR with DISP_E_PARAMNOTFOUND).

#include "geocoder/GeocoderDispatch.h"

#include "geocoder/Geocoder.h"
#include "platform/com/OwnedBstr.h"

#include <array>

namespace geocoder {
namespace {

// Tests one bit instead of comparing, since callers may combine flags: DISPATCH_METHOD |
// DISPATCH_PROPERTYGET (3) counts as a get.
bool IsGet(WORD flags) {
    return (flags & DISPATCH_PROPERTYGET) != 0;
}

// DISPATCH_PROPERTYPUTREF is a different bit and does not count as a put here.
bool IsPut(WORD flags) {
    return (flags & DISPATCH_PROPERTYPUT) != 0;
}

// Late-bound callers often cannot tell a method from a property read, so either bit is accepted
// for a method.
bool IsCall(WORD flags) {
    return (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) != 0;
}

// The arguments of one late-bound call, by position (0 = the method's first argument).
class Arguments {
public:
    // Keeps only a reference and a pointer to the data of the running call, so an Arguments object
    // must not outlive that call.
    Arguments(DISPPARAMS& params, UINT* argErr) : m_params(params), m_argErr(argErr) {}

    // The argument as the caller passed it; null when absent.
    VARIANT* Raw(UINT position) const {
        // Named arguments occupy the first cNamedArgs slots of rgvarg, in the same order as their
        // ids in rgdispidNamedArgs. For a method, the id of a named argument is its position, so
        // the two can be compared directly.
        for (UINT i = 0; i < m_params.cNamedArgs && m_params.rgdispidNamedArgs != nullptr; ++i) {
            if (m_params.rgdispidNamedArgs[i] == static_cast<DISPID>(position)) {
                return &m_params.rgvarg[i];
            }
        }
        // Positional arguments lie behind the named ones in reverse order. With cArgs 3 and none
        // named, position 0 is rgvarg[2] and position 2 is rgvarg[0]. In a property put with one
        // index, cArgs is 2 and cNamedArgs is 1: position 0 is rgvarg[1], and position 1 gives
        // null, so the value being put is not taken for an argument.
        const UINT positional = m_params.cArgs - m_params.cNamedArgs;
        return position < positional ? &m_params.rgvarg[m_params.cArgs - 1 - position] : nullptr;
    }

    // Whether the caller left an optional argument out.
    bool Missing(UINT position) const {
        const VARIANT* value = Raw(position);
        return value == nullptr || (value->vt == VT_ERROR && value->scode == DISP_E_PARAMNOTFOUND);
    }

    // DispGetParam finds the argument and converts it, so the text "12" arrives as 12. The result
    // is read into a local first, which leaves out unchanged when the conversion fails. On a type
    // mismatch, m_argErr receives the index of the offending argument.
    HRESULT Long(UINT position, LONG& out) const {
        OwnedVariant value;
        const HRESULT hr = DispGetParam(&m_params, position, VT_I4, &value.Get(), m_argErr);
        if (SUCCEEDED(hr)) {
            out = value.Get().lVal;
        }
        return hr;
    }
    // The default stands in for a missing argument only. One that is present but cannot be
    // converted still returns its error.
    HRESULT Long(UINT position, LONG& out, LONG defaultValue) const {
        if (Missing(position)) {
            out = defaultValue;
            return S_OK;
        }
        return Long(position, out);
    }
    // The conversion to VT_BOOL normalizes numbers: a LONG of 1 arrives as VARIANT_TRUE, which is
    // -1.
    HRESULT Bool(UINT position, VARIANT_BOOL& out) const {
        OwnedVariant value;
        const HRESULT hr = DispGetParam(&m_params, position, VT_BOOL, &value.Get(), m_argErr);
        if (SUCCEEDED(hr)) {
            out = value.Get().boolVal;
        }
        return hr;
    }
    HRESULT Bool(UINT position, VARIANT_BOOL& out, VARIANT_BOOL defaultValue) const {
        if (Missing(position)) {
            out = defaultValue;
            return S_OK;
        }
        return Bool(position, out);
    }
    // The text stays owned by value.
    HRESULT Text(UINT position, OwnedVariant& value) const {
        // Numbers are converted too, so 80331 arrives as the text "80331". Callers pass on the
        // bare bstrVal, which is valid only while value lives and is not overwritten.
        return DispGetParam(&m_params, position, VT_BSTR, &value.Get(), m_argErr);
    }
    // A VARIANT argument, by-reference values resolved.
    HRESULT Value(UINT position, OwnedVariant& value) const {
        const VARIANT* raw = Raw(position);
        if (raw == nullptr) {
            return DISP_E_PARAMNOTFOUND;
        }
        // Makes a copy of its own with one by-reference level removed, so the method works on a
        // value that is independent of the caller's variable. No type is enforced here.
        return VariantCopyInd(&value.Get(), raw);
    }
    // An out VARIANT argument: the caller's variable, emptied.
    HRESULT OutValue(UINT position, VARIANT*& out) const {
        VARIANT* raw = Raw(position);
        if (raw == nullptr) {
            return DISP_E_PARAMNOTFOUND;
        }
        // The type has to match exactly, because the answer is written through this pointer. The
        // test comes before the clearing, so a mismatch leaves the caller's variable as it was.
        if (raw->vt != (VT_BYREF | VT_VARIANT) || raw->pvarVal == nullptr) {
            return DISP_E_TYPEMISMATCH;
        }
        // The caller's value in the out slot is ours to release before the answer goes in.
        VariantClear(raw->pvarVal);
        out = raw->pvarVal;
        return S_OK;
    }
    // An in/out text argument: the caller's variable.
    HRESULT InOutText(UINT position, BSTR*& out) const {
        VARIANT* raw = Raw(position);
        if (raw == nullptr) {
            return DISP_E_PARAMNOTFOUND;
        }
        // No conversion is tried: a converted copy would lose the text that the method writes
        // back. The method gets the address of the caller's own BSTR.
        if (raw->vt != (VT_BYREF | VT_BSTR) || raw->pbstrVal == nullptr) {
            return DISP_E_TYPEMISMATCH;
        }
        out = raw->pbstrVal;
        return S_OK;
    }
    // An object argument; VT_EMPTY and VT_NULL give null.
    HRESULT Object(UINT position, IUnknown*& out) const {
        const VARIANT* raw = Raw(position);
        if (raw == nullptr) {
            return DISP_E_PARAMNOTFOUND;
        }
        // The pointer handed out is borrowed: no reference is added, so the receiver must not
        // release it. The caller's VARIANT holds the object during the call.
        switch (raw->vt) {
        case VT_EMPTY:
        case VT_NULL:
            out = nullptr;
            return S_OK;
        case VT_UNKNOWN:
            out = raw->punkVal;
            return S_OK;
        case VT_DISPATCH:
            out = raw->pdispVal;
            return S_OK;
        case VT_BYREF | VT_UNKNOWN:
            // A null by-reference pointer is treated like VT_EMPTY and gives a null object instead
            // of an error.
            out = raw->ppunkVal != nullptr ? *raw->ppunkVal : nullptr;
            return S_OK;
        case VT_BYREF | VT_DISPATCH:
            out = raw->ppdispVal != nullptr ? *raw->ppdispVal : nullptr;
            return S_OK;
        default:
            return DISP_E_TYPEMISMATCH;
        }
    }
    // The value of a property put.
    HRESULT PutLong(LONG& out) const {
        OwnedVariant value;
        // The value of a put is named DISPID_PROPERTYPUT and has no position, so Long cannot fetch
        // it. In a put with an index, Long(0) reads the index and PutLong the value.
        const HRESULT hr = DispatchPutValue(m_params, VT_I4, &value.Get(), m_argErr);
        if (SUCCEEDED(hr)) {
            out = value.Get().lVal;
        }
        return hr;
    }
    HRESULT PutText(OwnedVariant& value) const {
        return DispatchPutValue(m_params, VT_BSTR, &value.Get(), m_argErr);
    }
    // Unlike PutLong and PutText, this keeps the type the caller sent and resolves only a
    // by-reference value.
    HRESULT PutValue(OwnedVariant& value) const {
        if (m_params.cArgs == 0) {
            return DISP_E_PARAMNOTFOUND;
        }
        // Slot 0 holds the last argument, which is the value when the caller did not name it. A
        // slot named DISPID_PROPERTYPUT takes precedence.
        UINT index = 0;
        for (UINT i = 0; i < m_params.cNamedArgs && m_params.rgdispidNamedArgs != nullptr; ++i) {
            if (m_params.rgdispidNamedArgs[i] == DISPID_PROPERTYPUT) {
                index = i;
            }
        }
        return VariantCopyInd(&value.Get(), &m_params.rgvarg[index]);
    }

private:
    DISPPARAMS& m_params;
    UINT* m_argErr;
};

// Result writers: nothing is written when the caller wants no result.
void ReturnLong(VARIANT* result, LONG value) {
    if (result != nullptr) {
        // The result slot is treated as uninitialized: VariantInit sets it to empty without
        // releasing any earlier content.
        VariantInit(result);
        result->vt = VT_I4;
        result->lVal = value;
    }
}

void ReturnBool(VARIANT* result, VARIANT_BOOL value) {
    if (result != nullptr) {
        VariantInit(result);
        result->vt = VT_BOOL;
        result->boolVal = value;
    }
}

// Hands a method's out VARIANT to the caller's result, or frees it.
void ReturnValue(VARIANT* result, OwnedVariant& value) {
    // Release passes ownership to the caller, so the content must not be freed here as well.
    // Without a result slot, value keeps it.
    if (result != nullptr) {
        *result = value.Release();
    }
}

// Runs a property of type LONG through a getter and a setter.
template <class Get, class Put>
HRESULT LongProperty(WORD flags, const Arguments& args, VARIANT* result, Get get, Put put) {
    // Put is tested first, so flags that carry both bits run the setter. The put value is
    // converted before the setter is called, and a failed conversion leaves the property
    // unchanged.
    if (IsPut(flags)) {
        LONG value = 0;
        const HRESULT hr = args.PutLong(value);
        return FAILED(hr) ? hr : put(value);
    }
    if (IsGet(flags)) {
        LONG value = 0;
        const HRESULT hr = get(&value);
        // The result is written only on success, so a getter may leave anything in value when it
        // fails.
        if (SUCCEEDED(hr)) {
            ReturnLong(result, value);
        }
        return hr;
    }
    // Reached with DISPATCH_METHOD alone, for example: a property cannot be called purely as a
    // method.
    return DISP_E_MEMBERNOTFOUND;
}

// The ids pair these names with the cases in DispatchInvoke; a name whose id has no case there
// ends in DISP_E_MEMBERNOTFOUND. Keep the array size in step with the list: too many entries do
// not compile, but too few leave value-initialized ones at the end.
constexpr std::array<DispatchName, 10> kGeocoderNames{{
    {u"GetReferenceTables", dispidGetReferenceTables},
    {u"SearchCoordinates", dispidSearchCoordinates},
    {u"SetMap", dispidSetMap},
    {u"FindCoordinates", dispidFindCoordinates},
    {u"CCType", dispidCCType},
    {u"SetFlag", dispidSetFlag},
    {u"GetFlag", dispidGetFlag},
    {u"FindSuggestions", dispidFindSuggestions},
    {u"MinimalCharactersForSuggestions", dispidMinimalCharactersForSuggestions},
    {u"FindCoordinatesBySingleString", dispidFindCoordinatesBySingleString},
}};
// Interfaces with a single member share kDispidOnlyMember, so this id has a meaning only together
// with the interface it is used on.
constexpr std::array<DispatchName, 1> kCountryCodeNames{{{u"countryCodeType", kDispidOnlyMember}}};
constexpr std::array<DispatchName, 1> kAdditionalFlagsNames{
    {{u"AdditionalFlag", kDispidOnlyMember}}};
constexpr std::array<DispatchName, 2> kGeocodingFlagsNames{{
    {u"SetGeocodingFlag", dispidSetGeocodingFlag},
    {u"GetGeocodingFlag", dispidGetGeocodingFlag},
}};
constexpr std::array<DispatchName, 1> kLanguageNames{{{u"LanguageID", kDispidOnlyMember}}};
constexpr std::array<DispatchName, 2> kProfileNames{{
    {u"ProfilePath", dispidProfilePath},
    {u"ResetProfilePath", dispidResetProfilePath},
}};
constexpr std::array<DispatchName, 1> kAdminNames{{{u"AddReferenceTable", kDispidOnlyMember}}};
constexpr std::array<DispatchName, 1> kTableGeocoderNames{{{u"GeocodeTable", kDispidOnlyMember}}};
constexpr std::array<DispatchName, 3> kReverseNames{{
    {u"SearchAddress", dispidSearchAddress},
    {u"RefTables", dispidRefTables},
    {u"coordFormat", dispidCoordFormat},
}};

// The optional arguments of GeocodeTable and their defaults: sortTableData, coordFormat,
// infoDistributionMask, progressNotifyInterval and progressBlockSize.
constexpr VARIANT_BOOL kDefaultSortTableData = VARIANT_TRUE;
// Applies to GeocodeTable only. SearchCoordinates, FindCoordinates and
// FindCoordinatesBySingleString require their format argument.
constexpr LONG kDefaultTableCoordFormat = cfMERCATOR;
constexpr LONG kDefaultInfoDistribution = 0;
constexpr LONG kDefaultNotifyInterval = 100;
constexpr LONG kDefaultBlockSize = 100;

} // namespace

// The tag parameter serves only to select the overload by interface type and is not read. The span
// refers to a constant with static storage, so it stays valid after the call.
std::span<const DispatchName> CGeocoder::DispatchNames(const IGeocoder* /*tag*/) const noexcept {
    return kGeocoderNames;
}
std::span<const DispatchName> CGeocoder::DispatchNames(const ICountryCode* /*tag*/) const noexcept {
    return kCountryCodeNames;
}
std::span<const DispatchName>
CGeocoder::DispatchNames(const IAdditionalFlags* /*tag*/) const noexcept {
    return kAdditionalFlagsNames;
}
std::span<const DispatchName>
CGeocoder::DispatchNames(const IGeocodingFlags* /*tag*/) const noexcept {
    return kGeocodingFlagsNames;
}
std::span<const DispatchName>
CGeocoder::DispatchNames(const ILanguageID_5_3_2* /*tag*/) const noexcept {
    return kLanguageNames;
}
std::span<const DispatchName> CGeocoder::DispatchNames(const _IProfile* /*tag*/) const noexcept {
    return kProfileNames;
}
std::span<const DispatchName>
CGeocoder::DispatchNames(const IGeocoderAdmin* /*tag*/) const noexcept {
    return kAdminNames;
}
std::span<const DispatchName>
CGeocoder::DispatchNames(const ITableGeocoder* /*tag*/) const noexcept {
    return kTableGeocoderNames;
}
std::span<const DispatchName>
CGeocoder::DispatchNames(const IReverseGeocoder* /*tag*/) const noexcept {
    return kReverseNames;
}

// Each case reads and converts its arguments completely before it calls the early-bound method, so
// a bad argument returns its error without the method having run. Only the two properties look at
// flags; the methods run whichever flags are given.
HRESULT CGeocoder::DispatchInvoke(const IGeocoder* /*tag*/, DISPID id, WORD flags,
                                  DISPPARAMS& params, VARIANT* result, UINT* argErr) {
    const Arguments args(params, argErr);
    switch (id) {
    case dispidGetReferenceTables: {
        VARIANT* out = nullptr;
        // The answer goes into the caller's variable at position 0, and result stays untouched.
        const HRESULT hr = args.OutValue(0, out);
        return FAILED(hr) ? hr : GetReferenceTables(out);
    }
    case dispidSearchCoordinates: {
        OwnedVariant tables;
        // The 14 arguments by position: 0 the tables, 1 to 5 the in/out texts, 6 to 12 the
        // numbers, 13 the out value.
        std::array<BSTR*, 5> texts{};
        std::array<LONG, 7> numbers{};
        VARIANT* out = nullptr;
        HRESULT hr = args.Value(0, tables);
        // Each loop stops at the first failure and keeps its code in hr. The index is offset by
        // the group's first position: texts[4] comes from position 5, numbers[6] from position 12.
        for (UINT i = 0; i < texts.size() && SUCCEEDED(hr); ++i) {
            hr = args.InOutText(1 + i, texts[i]);
        }
        for (UINT i = 0; i < numbers.size() && SUCCEEDED(hr); ++i) {
            hr = args.Long(6 + i, numbers[i]);
        }
        if (SUCCEEDED(hr)) {
            // Read last because OutValue empties the caller's variable; an error in an earlier
            // argument leaves that variable intact.
            hr = args.OutValue(13, out);
        }
        if (FAILED(hr)) {
            return hr;
        }
        furtherResultProcessing decision = frpSKIP;
        // numbers[1] to numbers[5] are passed as furtherResultProcessing, while numbers[0] stays a
        // plain LONG and numbers[6] becomes the coordinate format. The cast checks no range.
        const auto frp = [&](size_t i) { return static_cast<furtherResultProcessing>(numbers[i]); };
        hr = SearchCoordinates(tables.Get(), texts[0], texts[1], texts[2], texts[3], texts[4],
                               numbers[0], frp(1), frp(2), frp(3), frp(4), frp(5),
                               static_cast<ECoordFormat>(numbers[6]), out, &decision);
        if (SUCCEEDED(hr)) {
            // The method's last out parameter becomes the return value of the late-bound call, as
            // a VT_I4.
            ReturnLong(result, decision);
        }
        return hr;
    }
    case dispidSetMap: {
        // map owns the copy until SetMap has returned.
        OwnedVariant map;
        const HRESULT hr = args.Value(0, map);
        return FAILED(hr) ? hr : SetMap(map.Get());
    }
    case dispidFindCoordinates: {
        // Positions 0 to 5 are texts and position 6 is the format. All seven are required, and the
        // array keeps the converted texts alive until FindCoordinates returns.
        std::array<OwnedVariant, 6> texts;
        LONG format = 0;
        HRESULT hr = S_OK;
        for (UINT i = 0; i < texts.size() && SUCCEEDED(hr); ++i) {
            hr = args.Text(i, texts[i]);
        }
        if (SUCCEEDED(hr)) {
            hr = args.Long(6, format);
        }
        if (FAILED(hr)) {
            return hr;
        }
        OwnedVariant found;
        hr = FindCoordinates(texts[0].Get().bstrVal, texts[1].Get().bstrVal, texts[2].Get().bstrVal,
                             texts[3].Get().bstrVal, texts[4].Get().bstrVal, texts[5].Get().bstrVal,
                             static_cast<ECoordFormat>(format), &found.Get());
        // Runs whether the method succeeded or not, so result then receives whatever found holds.
        ReturnValue(result, found);
        return hr;
    }
    case dispidCCType:
        return LongProperty(
            flags, args, result,
            [this](LONG* v) {
                // The getter wants a pointer to the enum type, so the value takes a detour through
                // a local before it is widened to LONG. LongProperty ignores it when hr is a
                // failure.
                ECountryCodeType type = cctCCPlate;
                const HRESULT hr = get_CCType(&type);
                *v = type;
                return hr;
            },
            [this](LONG v) { return put_CCType(static_cast<ECountryCodeType>(v)); });
    case dispidSetFlag: {
        LONG flag = 0;
        VARIANT_BOOL state = VARIANT_FALSE;
        // The flag is at position 0 and the new state at position 1, both plain method arguments.
        // AdditionalFlag on IAdditionalFlags instead takes the state as a put value.
        HRESULT hr = args.Long(0, flag);
        if (SUCCEEDED(hr)) {
            hr = args.Bool(1, state);
        }
        return FAILED(hr) ? hr : SetFlag(static_cast<EAdditionalFlags>(flag), state);
    }
    case dispidGetFlag: {
        LONG flag = 0;
        VARIANT_BOOL state = VARIANT_FALSE;
        HRESULT hr = args.Long(0, flag);
        if (SUCCEEDED(hr)) {
            hr = GetFlag(static_cast<EAdditionalFlags>(flag), &state);
        }
        // Reached with a failure from either the argument or GetFlag; result is written only when
        // both succeeded.
        if (SUCCEEDED(hr)) {
            ReturnBool(result, state);
        }
        return hr;
    }
    case dispidFindSuggestions: {
        OwnedVariant input;
        // Has no default here: a call without the second argument fails before FindSuggestions
        // runs.
        VARIANT_BOOL asynchronous = VARIANT_FALSE;
        HRESULT hr = args.Text(0, input);
        if (SUCCEEDED(hr)) {
            hr = args.Bool(1, asynchronous);
        }
        if (FAILED(hr)) {
            return hr;
        }
        OwnedVariant found;
        hr = FindSuggestions(input.Get().bstrVal, asynchronous, &found.Get());
        ReturnValue(result, found);
        return hr;
    }
    case dispidMinimalCharactersForSuggestions:
        return LongProperty(
            flags, args, result, [this](LONG* v) { return get_MinimalCharactersForSuggestions(v); },
            [this](LONG v) { return put_MinimalCharactersForSuggestions(v); });
    case dispidFindCoordinatesBySingleString: {
        OwnedVariant address;
        LONG format = 0;
        HRESULT hr = args.Text(0, address);
        if (SUCCEEDED(hr)) {
            hr = args.Long(1, format);
        }
        if (FAILED(hr)) {
            return hr;
        }
        // Declared only after the arguments are read, so a failed read returns with result
        // untouched.
        OwnedVariant found;
        hr = FindCoordinatesBySingleString(address.Get().bstrVal, static_cast<ECoordFormat>(format),
                                           &found.Get());
        ReturnValue(result, found);
        return hr;
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

HRESULT CGeocoder::DispatchInvoke(const ICountryCode* /*tag*/, DISPID id, WORD flags,
                                  DISPPARAMS& params, VARIANT* result, UINT* argErr) {
    // Any other id is turned away before the arguments are looked at.
    if (id != kDispidOnlyMember) {
        return DISP_E_MEMBERNOTFOUND;
    }
    // The temporary Arguments object lives until the end of this full expression, which covers the
    // whole of LongProperty.
    return LongProperty(
        flags, Arguments(params, argErr), result,
        [this](LONG* v) {
            ECountryCodeType type = cctCCPlate;
            const HRESULT hr = get_countryCodeType(&type);
            *v = type;
            return hr;
        },
        [this](LONG v) { return put_countryCodeType(static_cast<ECountryCodeType>(v)); });
}

HRESULT CGeocoder::DispatchInvoke(const IAdditionalFlags* /*tag*/, DISPID id, WORD flags,
                                  DISPPARAMS& params, VARIANT* result, UINT* argErr) {
    if (id != kDispidOnlyMember) {
        return DISP_E_MEMBERNOTFOUND;
    }
    const Arguments args(params, argErr);
    LONG flag = 0;
    // The flag is the index of the property and is needed for get and put alike. In a put, the
    // value is the named argument, so position 0 still finds the flag.
    HRESULT hr = args.Long(0, flag);
    if (FAILED(hr)) {
        return hr;
    }
    if (IsPut(flags)) {
        LONG state = 0;
        hr = args.PutLong(state);
        // Reduces the state to 0 or 1 before narrowing. VARIANT_TRUE (-1) becomes 1, and so does
        // 256, which a bare cast to signed char would turn into 0.
        return FAILED(hr) ? hr
                          : put_AdditionalFlag(static_cast<EAdditionalFlags>(flag),
                                               static_cast<signed char>(state != 0 ? 1 : 0));
    }
    if (!IsGet(flags)) {
        return DISP_E_MEMBERNOTFOUND;
    }
    signed char state = 0;
    hr = get_AdditionalFlag(static_cast<EAdditionalFlags>(flag), &state);
    if (SUCCEEDED(hr) && result != nullptr) {
        VariantInit(result);
        // The state goes back as a one-byte integer, matching the signed char of the early-bound
        // getter, so callers see a number and not a Boolean.
        result->vt = VT_I1;
        result->cVal = static_cast<CHAR>(state);
    }
    return hr;
}

HRESULT CGeocoder::DispatchInvoke(const IGeocodingFlags* /*tag*/, DISPID id, WORD /*flags*/,
                                  DISPPARAMS& params, VARIANT* result, UINT* argErr) {
    // Both members take the flag as their first argument, so it is read before id is examined. The
    // request kind plays no part, as both are methods.
    const Arguments args(params, argErr);
    LONG flag = 0;
    HRESULT hr = args.Long(0, flag);
    if (FAILED(hr)) {
        return hr;
    }
    if (id == dispidSetGeocodingFlag) {
        VARIANT_BOOL state = VARIANT_FALSE;
        hr = args.Bool(1, state);
        return FAILED(hr) ? hr : SetGeocodingFlag(static_cast<EAdditionalFlags>(flag), state);
    }
    if (id == dispidGetGeocodingFlag) {
        VARIANT_BOOL state = VARIANT_FALSE;
        hr = GetGeocodingFlag(static_cast<EAdditionalFlags>(flag), &state);
        if (SUCCEEDED(hr)) {
            ReturnBool(result, state);
        }
        return hr;
    }
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT CGeocoder::DispatchInvoke(const ILanguageID_5_3_2* /*tag*/, DISPID id, WORD flags,
                                  DISPPARAMS& params, VARIANT* result, UINT* argErr) {
    if (id != kDispidOnlyMember) {
        return DISP_E_MEMBERNOTFOUND;
    }
    // The value is a LONG on both sides, so the accessors are passed through without a cast.
    return LongProperty(
        flags, Arguments(params, argErr), result, [this](LONG* v) { return get_LanguageID(v); },
        [this](LONG v) { return put_LanguageID(v); });
}

HRESULT CGeocoder::DispatchInvoke(const _IProfile* /*tag*/, DISPID id, WORD flags,
                                  DISPPARAMS& params, VARIANT* result, UINT* argErr) {
    const Arguments args(params, argErr);
    // Takes no arguments and is handled ahead of the flag tests, which concern only the
    // ProfilePath property.
    if (id == dispidResetProfilePath) {
        return ResetProfilePath();
    }
    if (id != dispidProfilePath) {
        return DISP_E_MEMBERNOTFOUND;
    }
    if (IsPut(flags)) {
        // Owns the converted string until put_ProfilePath has returned.
        OwnedVariant text;
        const HRESULT hr = args.PutText(text);
        return FAILED(hr) ? hr : put_ProfilePath(text.Get().bstrVal);
    }
    if (!IsGet(flags)) {
        return DISP_E_MEMBERNOTFOUND;
    }
    OwnedBstr path;
    const HRESULT hr = get_ProfilePath(path.Out());
    // Release moves the string into result without copying it. When the getter fails or no result
    // is wanted, the string stays with path.
    if (SUCCEEDED(hr) && result != nullptr) {
        VariantInit(result);
        result->vt = VT_BSTR;
        result->bstrVal = path.Release();
    }
    return hr;
}

HRESULT CGeocoder::DispatchInvoke(const IGeocoderAdmin* /*tag*/, DISPID id, WORD flags,
                                  DISPPARAMS& params, VARIANT* /*result*/, UINT* argErr) {
    if (id != kDispidOnlyMember || !IsCall(flags)) {
        return DISP_E_MEMBERNOTFOUND;
    }
    const Arguments args(params, argErr);
    OwnedVariant name;
    // Borrowed from the caller's argument, so nothing is released here. It is null when the caller
    // passes VT_EMPTY or VT_NULL, and AddReferenceTable then receives null.
    IUnknown* table = nullptr;
    HRESULT hr = args.Text(0, name);
    if (SUCCEEDED(hr)) {
        hr = args.Object(1, table);
    }
    return FAILED(hr) ? hr : AddReferenceTable(name.Get().bstrVal, table);
}

// Fills call from the 14 arguments by position: 0 the reference tables, 1 to 5 the texts, 6 to 8
// the columns, 9 to 13 the optional settings. Reading stops at the first failure and leaves call
// partly filled, so its content counts only when the returned code is a success.
HRESULT ReadGeocodeTableCall(DISPPARAMS& params, UINT* argErr, GeocodeTableCall& call) {
    const Arguments args(params, argErr);
    // The values of an earlier call go first: the readers overwrite their targets.
    call.referenceTables = OwnedVariant();
    for (OwnedVariant& value : call.texts) {
        value = OwnedVariant();
    }
    for (OwnedVariant& value : call.columns) {
        value = OwnedVariant();
    }
    HRESULT hr = args.Value(0, call.referenceTables);
    for (UINT i = 0; i < call.texts.size() && SUCCEEDED(hr); ++i) {
        hr = args.Text(1 + i, call.texts[i]);
    }
    for (UINT i = 0; i < call.columns.size() && SUCCEEDED(hr); ++i) {
        // Columns keep the type the caller gave them, while the texts above are converted to BSTR.
        hr = args.Value(6 + i, call.columns[i]);
    }
    if (SUCCEEDED(hr)) {
        // From here on an argument may be missing. A call with only positions 0 to 8 gets
        // VARIANT_TRUE, cfMERCATOR, 0, 100 and 100. A caller may also name a later one: with id 10
        // named, coordFormat is taken from the call and sortTableData still gets its default.
        hr = args.Bool(9, call.sortTableData, kDefaultSortTableData);
    }
    if (SUCCEEDED(hr)) {
        hr = args.Long(10, call.coordFormat, kDefaultTableCoordFormat);
    }
    if (SUCCEEDED(hr)) {
        hr = args.Long(11, call.infoDistributionMask, kDefaultInfoDistribution);
    }
    if (SUCCEEDED(hr)) {
        hr = args.Long(12, call.progressNotifyInterval, kDefaultNotifyInterval);
    }
    if (SUCCEEDED(hr)) {
        hr = args.Long(13, call.progressBlockSize, kDefaultBlockSize);
    }
    return hr;
}

HRESULT CGeocoder::DispatchInvoke(const ITableGeocoder* /*tag*/, DISPID id, WORD flags,
                                  DISPPARAMS& params, VARIANT* /*result*/, UINT* argErr) {
    if (id != kDispidOnlyMember || !IsCall(flags)) {
        return DISP_E_MEMBERNOTFOUND;
    }
    // Owns the converted arguments. It has to stay alive during GeocodeTable, which gets bare BSTR
    // pointers out of it.
    GeocodeTableCall call;
    const HRESULT hr = ReadGeocodeTableCall(params, argErr, call);
    if (FAILED(hr)) {
        return hr;
    }
    return GeocodeTable(
        call.referenceTables.Get(), call.texts[0].Get().bstrVal, call.texts[1].Get().bstrVal,
        call.texts[2].Get().bstrVal, call.texts[3].Get().bstrVal, call.texts[4].Get().bstrVal,
        call.columns[0].Get(), call.columns[1].Get(), call.columns[2].Get(), call.sortTableData,
        static_cast<ECoordFormat>(call.coordFormat), call.infoDistributionMask,
        call.progressNotifyInterval, call.progressBlockSize);
}

HRESULT CGeocoder::DispatchInvoke(const IReverseGeocoder* /*tag*/, DISPID id, WORD flags,
                                  DISPPARAMS& params, VARIANT* /*result*/, UINT* argErr) {
    const Arguments args(params, argErr);
    switch (id) {
    case dispidSearchAddress: {
        LONG x = 0;
        LONG y = 0;
        VARIANT* out = nullptr;
        HRESULT hr = args.Long(0, x);
        if (SUCCEEDED(hr)) {
            hr = args.Long(1, y);
        }
        if (SUCCEEDED(hr)) {
            // Comes after both coordinates, so a bad x or y does not empty the caller's variable.
            hr = args.OutValue(2, out);
        }
        return FAILED(hr) ? hr : SearchAddress(x, y, out);
    }
    case dispidRefTables: {
        // This property can only be set through late binding; a read gives DISP_E_MEMBERNOTFOUND,
        // and the same holds for coordFormat below.
        if (!IsPut(flags)) {
            return DISP_E_MEMBERNOTFOUND;
        }
        OwnedVariant value;
        // Taken without conversion, because put_RefTables accepts a VARIANT and not one fixed
        // type.
        const HRESULT hr = args.PutValue(value);
        return FAILED(hr) ? hr : put_RefTables(value.Get());
    }
    case dispidCoordFormat: {
        if (!IsPut(flags)) {
            return DISP_E_MEMBERNOTFOUND;
        }
        LONG format = 0;
        // Converted to LONG first, so a format sent as a short integer or as numeric text is
        // accepted as well.
        const HRESULT hr = args.PutLong(format);
        return FAILED(hr) ? hr : put_coordFormat(static_cast<ECoordFormat>(format));
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

} // namespace geocoder
