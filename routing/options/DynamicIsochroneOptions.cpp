// The dynamic speed profile and travel-time intervals (IDynamicOptions and its dual view of the
// defaults), the isochrone settings and the road matching distance of the route lister.

#include "platform/com/SafeArray.h"
#include "routing/options/OptionTemplates.h"
#include "routing/options/OptionVariants.h"

#include <array>
#include <utility>

namespace rtg {

namespace {

// One entry per speedVal parameter: index 0 is speedVal1, and index i from 1 to 14 is the
// parameter numbered 10 * i, so index 7 is speedVal70. The parameter lists, the stored profile and
// the late-bound argument count all depend on this order and number.
constexpr size_t kDynamicSpeedCount = 15;
// Inclusive upper bound of a profile entry; the lower bound is 0, so 0 and 255 pass while -1 and
// 256 are refused.
constexpr SHORT kMaxDynamicSpeed = 255;

// The names a late-bound client can ask for, with the ids that DispatchInvoke for the same
// interface switches on; a new member needs an entry here and a case there. The speed profile has
// two names because it is served as a pair of methods, not as a property.
const DispatchName kDynamicRoutingNames[] = {
    {u"put_DynamicSpeedProfile", IDynamicRoutingOptions::dispidPutDynamicSpeedProfile},
    {u"get_DynamicSpeedProfile", IDynamicRoutingOptions::dispidGetDynamicSpeedProfile},
    {u"CutSpeeds", IDynamicRoutingOptions::dispidCutSpeeds},
    {u"EnableTravelTimeCalculation", IDynamicRoutingOptions::dispidEnableTravelTimeCalculation},
    {u"TravelIntervalCount", IDynamicRoutingOptions::dispidTravelIntervalCount},
    {u"StartTravelIntervalAtMidnight", IDynamicRoutingOptions::dispidStartTravelIntervalAtMidnight},
    {u"TravelIntervalLength", IDynamicRoutingOptions::dispidTravelIntervalLength},
};

const DispatchName kRoadMatchingNames[] = {
    {u"MinimalDistanceForTrailPoints", IRoadMatchingOptions::dispidMinimalDistanceForTrailPoints},
};

const DispatchName kIsochroneNames[] = {
    {u"CenterX", IIsochroneOptions::dispidCenterX},
    {u"CenterY", IIsochroneOptions::dispidCenterY},
    {u"LimitType", IIsochroneOptions::dispidLimitType},
    {u"Limits", IIsochroneOptions::dispidLimits},
    {u"SmoothingFilter", IIsochroneOptions::dispidSmoothingFilter},
    {u"SearchMode", IIsochroneOptions::dispidSearchMode},
};

// VARIANT_TRUE is -1, so a bool cannot simply be assigned: true would become 1 and fail a caller's
// comparison with VARIANT_TRUE.
VARIANT_BOOL AsVariantBool(bool value) {
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

// Two arrays of VT_I4 limits are equal when their bounds and elements are; two empty variants
// are equal too.
bool SameLimits(const VARIANT& a, const VARIANT& b) {
    // Covers stored limits that are still empty: ConvertLimits yields an array whenever it
    // succeeds, so a put against an empty variant counts as a change.
    if (a.vt == VT_EMPTY || b.vt == VT_EMPTY) {
        return a.vt == b.vt;
    }
    // Only the stored form, an array of variants, is compared element by element; two scalars
    // count as different even when their values match.
    if (a.vt != b.vt || a.vt != (VT_ARRAY | VT_VARIANT) || a.parray == nullptr ||
        b.parray == nullptr) {
        return false;
    }
    LONG lowerA = 0;
    LONG upperA = -1;
    LONG lowerB = 0;
    LONG upperB = -1;
    SafeArrayGetLBound(a.parray, 1, &lowerA);
    SafeArrayGetUBound(a.parray, 1, &upperA);
    SafeArrayGetLBound(b.parray, 1, &lowerB);
    SafeArrayGetUBound(b.parray, 1, &upperB);
    // Equal lengths are not enough: 10, 20 at indexes 0..1 differs from 10, 20 at 1..2, because a
    // client reading the limits back sees the bounds. Equal bounds also let one index serve both
    // arrays.
    if (lowerA != lowerB || upperA != upperB) {
        return false;
    }
    for (LONG i = lowerA; i <= upperA; ++i) {
        void* elementA = nullptr;
        void* elementB = nullptr;
        LONG index = i;
        if (FAILED(SafeArrayPtrOfIndex(a.parray, &index, &elementA)) ||
            FAILED(SafeArrayPtrOfIndex(b.parray, &index, &elementB))) {
            return false;
        }
        // SafeArrayPtrOfIndex points into the array, so these variants are borrowed and must not
        // be cleared here.
        const auto* va = static_cast<const VARIANT*>(elementA);
        const auto* vb = static_cast<const VARIANT*>(elementB);
        if (va->vt != VT_I4 || vb->vt != VT_I4 || va->lVal != vb->lVal) {
            return false;
        }
    }
    return true;
}

// The limits as stored: a copy of the argument, a scalar wrapped into a one-element array
// (lower bound 0), every element of the first dimension converted to VT_I4. E_INVALIDARG for
// an array that is not a one-dimensional array of variants or an element that does not convert.
HRESULT ConvertLimits(const VARIANT& limits, OwnedVariant& out) {
    // All work happens on this copy, so out stays untouched on each error path and the caller's
    // array is not converted in place.
    OwnedVariant copy;
    // VariantCopyInd also resolves a by-reference argument into a value of its own; an array is
    // duplicated with its elements.
    HRESULT hr = VariantCopyInd(&copy.Get(), &limits);
    if (FAILED(hr)) {
        return E_INVALIDARG;
    }
    // A single limit of 600 becomes an array with bounds 0..0 that holds 600. An empty variant
    // takes this path too and ends as one element of 0, since VT_EMPTY converts to 0.
    if ((copy.Get().vt & VT_ARRAY) == 0) {
        SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 1);
        if (array == nullptr) {
            return E_OUTOFMEMORY;
        }
        LONG index = 0;
        hr = SafeArrayPutElement(array, &index, &copy.Get());
        if (FAILED(hr)) {
            // No variant owns the new array until parray is set below, so this path has to destroy
            // it.
            SafeArrayDestroy(array);
            return hr;
        }
        VARIANT* target = copy.Out();
        target->vt = VT_ARRAY | VT_VARIANT;
        target->parray = array;
    }
    // Checks both the wrapped scalar and an array from the client. A typed array such as VT_ARRAY
    // | VT_I4 is refused, since the loop below treats each element as a VARIANT.
    if (copy.Get().vt != (VT_ARRAY | VT_VARIANT) || copy.Get().parray == nullptr ||
        copy.Get().parray->cDims != 1) {
        return E_INVALIDARG;
    }
    SAFEARRAY* array = copy.Get().parray;
    LONG lower = 0;
    LONG upper = -1;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    // The client's lower bound is kept, so the loop starts at lower rather than 0. An array
    // without elements has upper = lower - 1, skips the loop and is accepted.
    for (LONG i = lower; i <= upper; ++i) {
        void* element = nullptr;
        LONG index = i;
        if (FAILED(SafeArrayPtrOfIndex(array, &index, &element))) {
            return E_INVALIDARG;
        }
        auto* value = static_cast<VARIANT*>(element);
        // VariantChangeType may convert in place when source and destination are the same variant:
        // a string 12 becomes the VT_I4 value 12. One element that fails ends the whole
        // conversion.
        if (FAILED(VariantChangeType(value, value, 0, VT_I4))) {
            return E_INVALIDARG;
        }
    }
    // Ownership moves to out only after the last element has been converted.
    out.Get() = copy.Release();
    return S_OK;
}

} // namespace

// --- IDynamicOptions ------------------------------------------------------------------------

HRESULT CRouteOptions::put_DynamicSpeedProfile(SHORT section, SHORT speedVal1, SHORT speedVal10,
                                               SHORT speedVal20, SHORT speedVal30, SHORT speedVal40,
                                               SHORT speedVal50, SHORT speedVal60, SHORT speedVal70,
                                               SHORT speedVal80, SHORT speedVal90,
                                               SHORT speedVal100, SHORT speedVal110,
                                               SHORT speedVal120, SHORT speedVal130,
                                               SHORT speedVal140) {
    const std::array<SHORT, kDynamicSpeedCount> speeds = {
        speedVal1,   speedVal10,  speedVal20,  speedVal30,  speedVal40,
        speedVal50,  speedVal60,  speedVal70,  speedVal80,  speedVal90,
        speedVal100, speedVal110, speedVal120, speedVal130, speedVal140};
    bool valid = true;
    // One entry out of range marks the whole profile invalid; a negative speed is reported with
    // the same text as one above 255.
    for (const SHORT speed : speeds) {
        valid = valid && speed >= 0 && speed <= kMaxDynamicSpeed;
    }
    return PutNative(
        u"put_DynamicSpeedProfile", IID_IDynamicOptions,
        valid ? nullptr : u"exceeding max speed of 255", true, [&] {
            CSectionOptions& target = m_Sections.Find(section, true);
            bool changed = false;
            for (size_t i = 0; i < kDynamicSpeedCount; ++i) {
                // SetOption has to stand left of the ||: with changed first, the short circuit
                // would skip each store after the first change. If entry 3 is the first to differ,
                // changed becomes true at i = 3 and entries 4 to 14 are still written.
                changed = (SetOption(target.DynamicSpeedProfile[i], speeds[i]) == S_OK) || changed;
            }
            return changed;
        });
}

HRESULT CRouteOptions::get_DynamicSpeedProfile(
    SHORT section, SHORT* speedVal1, SHORT* speedVal10, SHORT* speedVal20, SHORT* speedVal30,
    SHORT* speedVal40, SHORT* speedVal50, SHORT* speedVal60, SHORT* speedVal70, SHORT* speedVal80,
    SHORT* speedVal90, SHORT* speedVal100, SHORT* speedVal110, SHORT* speedVal120,
    SHORT* speedVal130, SHORT* speedVal140) {
    const std::array<SHORT*, kDynamicSpeedCount> speeds = {
        speedVal1,   speedVal10,  speedVal20,  speedVal30,  speedVal40,
        speedVal50,  speedVal60,  speedVal70,  speedVal80,  speedVal90,
        speedVal100, speedVal110, speedVal120, speedVal130, speedVal140};
    // All fifteen pointers are checked before the first write, so a null among them leaves no
    // output half filled.
    for (SHORT* speed : speeds) {
        if (speed == nullptr) {
            return E_POINTER;
        }
    }
    return GetNative(u"get_DynamicSpeedProfile", IID_IDynamicOptions, [&] {
        const CSectionOptions& source = SectionForRead(section);
        for (size_t i = 0; i < kDynamicSpeedCount; ++i) {
            *speeds[i] = source.DynamicSpeedProfile[i];
        }
    });
}

HRESULT CRouteOptions::put_CutSpeeds(SHORT section, VARIANT_BOOL cutSpeeds) {
    return PutNative(u"put_CutSpeeds", IID_IDynamicOptions, nullptr, true, [&] {
        return SetOption(m_Sections.Find(section, true).DynamicCutSpeeds,
                         cutSpeeds != VARIANT_FALSE) == S_OK;
    });
}

HRESULT CRouteOptions::get_CutSpeeds(SHORT section, VARIANT_BOOL* cutSpeeds) {
    if (cutSpeeds == nullptr) {
        return E_POINTER;
    }
    return GetNative(u"get_CutSpeeds", IID_IDynamicOptions,
                     [&] { *cutSpeeds = AsVariantBool(SectionForRead(section).DynamicCutSpeeds); });
}

HRESULT CRouteOptions::put_TravelIntervalCount(LONG count, VARIANT_BOOL startAtMidnight) {
    return PutNative(u"put_TravelIntervalCount", IID_IDynamicOptions, nullptr, true, [&] {
        // Both stores run before their results are combined; two SetOption calls inside one ||
        // would leave the flag unwritten whenever the count changed.
        const bool countChanged = SetOption(m_General.TravelIntervalCount, count) == S_OK;
        const bool flagChanged = SetOption(m_General.StartTravelIntervalAtMidnight,
                                           startAtMidnight != VARIANT_FALSE) == S_OK;
        return countChanged || flagChanged;
    });
}

HRESULT CRouteOptions::get_TravelIntervalCount(LONG* count, VARIANT_BOOL* startAtMidnight) {
    if (count == nullptr || startAtMidnight == nullptr) {
        return E_POINTER;
    }
    return GetNative(u"get_TravelIntervalCount", IID_IDynamicOptions, [&] {
        *count = m_General.TravelIntervalCount;
        *startAtMidnight = AsVariantBool(m_General.StartTravelIntervalAtMidnight);
    });
}

HRESULT CRouteOptions::put_TravelInterval(LONG interval) {
    return PutNative(u"put_TravelInterval", IID_IDynamicOptions, nullptr, true,
                     [&] { return SetOption(m_General.TravelInterval, interval) == S_OK; });
}

HRESULT CRouteOptions::get_TravelInterval(LONG* interval) {
    if (interval == nullptr) {
        return E_POINTER;
    }
    return GetNative(u"get_TravelInterval", IID_IDynamicOptions,
                     [&] { *interval = m_General.TravelInterval; });
}

HRESULT CRouteOptions::put_EnableTravelTimeCalculation(VARIANT_BOOL enable) {
    return PutNative(u"put_EnableTravelTimeCalculation", IID_IDynamicOptions, nullptr, true, [&] {
        return SetOption(m_General.EnableTravelTimeCalculation, enable != VARIANT_FALSE) == S_OK;
    });
}

HRESULT CRouteOptions::get_EnableTravelTimeCalculation(VARIANT_BOOL* enable) {
    if (enable == nullptr) {
        return E_POINTER;
    }
    return GetNative(u"get_EnableTravelTimeCalculation", IID_IDynamicOptions,
                     [&] { *enable = AsVariantBool(m_General.EnableTravelTimeCalculation); });
}

// --- IDynamicRoutingOptions: the defaults through IDynamicOptions ----------------------------

HRESULT CRouteOptions::put_DynamicSpeedProfile(SHORT speedVal1, SHORT speedVal10, SHORT speedVal20,
                                               SHORT speedVal30, SHORT speedVal40, SHORT speedVal50,
                                               SHORT speedVal60, SHORT speedVal70, SHORT speedVal80,
                                               SHORT speedVal90, SHORT speedVal100,
                                               SHORT speedVal110, SHORT speedVal120,
                                               SHORT speedVal130, SHORT speedVal140) {
    // Section 0 carries the defaults, so this dual view and the section-based interface work on
    // the same stored values: a profile put here is read back there with section 0. The extra
    // first argument picks the sixteen-parameter overload.
    return put_DynamicSpeedProfile(0, speedVal1, speedVal10, speedVal20, speedVal30, speedVal40,
                                   speedVal50, speedVal60, speedVal70, speedVal80, speedVal90,
                                   speedVal100, speedVal110, speedVal120, speedVal130, speedVal140);
}

HRESULT
CRouteOptions::get_DynamicSpeedProfile(SHORT* speedVal1, SHORT* speedVal10, SHORT* speedVal20,
                                       SHORT* speedVal30, SHORT* speedVal40, SHORT* speedVal50,
                                       SHORT* speedVal60, SHORT* speedVal70, SHORT* speedVal80,
                                       SHORT* speedVal90, SHORT* speedVal100, SHORT* speedVal110,
                                       SHORT* speedVal120, SHORT* speedVal130, SHORT* speedVal140) {
    return get_DynamicSpeedProfile(0, speedVal1, speedVal10, speedVal20, speedVal30, speedVal40,
                                   speedVal50, speedVal60, speedVal70, speedVal80, speedVal90,
                                   speedVal100, speedVal110, speedVal120, speedVal130, speedVal140);
}

HRESULT CRouteOptions::put_CutSpeeds(VARIANT_BOOL cutSpeeds) {
    return put_CutSpeeds(0, cutSpeeds);
}

HRESULT CRouteOptions::get_CutSpeeds(VARIANT_BOOL* cutSpeeds) {
    return get_CutSpeeds(0, cutSpeeds);
}

HRESULT CRouteOptions::put_TravelIntervalCount(LONG count) {
    LONG current = 0;
    VARIANT_BOOL startAtMidnight = VARIANT_FALSE;
    // IDynamicOptions sets the count and the midnight flag together, so the current flag is read
    // first and written back. With 4 and true stored, a put of 6 leaves 6 and true.
    const HRESULT hr = get_TravelIntervalCount(&current, &startAtMidnight);
    if (FAILED(hr)) {
        return hr;
    }
    return put_TravelIntervalCount(count, startAtMidnight);
}

HRESULT CRouteOptions::get_TravelIntervalCount(LONG* count) {
    // A local takes the flag because the two-value getter refuses a null pointer; it also checks
    // count for null.
    VARIANT_BOOL startAtMidnight = VARIANT_FALSE;
    return get_TravelIntervalCount(count, &startAtMidnight);
}

HRESULT CRouteOptions::put_StartTravelIntervalAtMidnight(VARIANT_BOOL startAtMidnight) {
    LONG count = 0;
    VARIANT_BOOL current = VARIANT_FALSE;
    // Mirror image of the count setter: here the count is carried over and only the flag is
    // replaced.
    const HRESULT hr = get_TravelIntervalCount(&count, &current);
    if (FAILED(hr)) {
        return hr;
    }
    return put_TravelIntervalCount(count, startAtMidnight);
}

HRESULT CRouteOptions::get_StartTravelIntervalAtMidnight(VARIANT_BOOL* startAtMidnight) {
    LONG count = 0;
    return get_TravelIntervalCount(&count, startAtMidnight);
}

HRESULT CRouteOptions::put_TravelIntervalLength(LONG length) {
    return put_TravelInterval(length);
}

HRESULT CRouteOptions::get_TravelIntervalLength(LONG* length) {
    return get_TravelInterval(length);
}

// The tag's type alone selects the overload: each of these dispatch interfaces has its own name
// table and its own DispatchInvoke.
std::span<const DispatchName>
CRouteOptions::DispatchNames(const IDynamicRoutingOptions* /*tag*/) const noexcept {
    return kDynamicRoutingNames;
}

HRESULT CRouteOptions::DispatchInvoke(const IDynamicRoutingOptions* /*tag*/, DISPID id, WORD flags,
                                      DISPPARAMS& paramsGiven, VARIANT* result, UINT* argErr) {
    DISPPARAMS* params = &paramsGiven;
    using Self = CRouteOptions;
    switch (id) {
    case IDynamicRoutingOptions::dispidPutDynamicSpeedProfile:
    case IDynamicRoutingOptions::dispidGetDynamicSpeedProfile: {
        // InvokeValue serves a single value and cannot carry fifteen, so these two ids are
        // accepted only as method calls.
        if ((flags & DISPATCH_METHOD) == 0 || params == nullptr) {
            return DISP_E_MEMBERNOTFOUND;
        }
        // Named arguments are refused because the positions below are computed from a complete,
        // unnamed list.
        if (params->cArgs != kDynamicSpeedCount || params->cNamedArgs != 0) {
            return DISP_E_BADPARAMCOUNT;
        }
        // The arguments come last to first.
        std::array<SHORT, kDynamicSpeedCount> speeds{};
        const bool put = id == IDynamicRoutingOptions::dispidPutDynamicSpeedProfile;
        // The loop is skipped for a get, whose arguments are output references and are checked
        // further down.
        for (size_t i = 0; i < kDynamicSpeedCount && put; ++i) {
            OwnedVariant converted;
            // speedVal1 (i = 0) sits at rgvarg[14] and speedVal140 (i = 14) at rgvarg[0]. The same
            // index goes into argErr, so a speedVal1 that does not convert is reported as 14.
            const UINT position = static_cast<UINT>(kDynamicSpeedCount - 1 - i);
            const HRESULT hr =
                VariantChangeType(&converted.Get(), &params->rgvarg[position], 0, VT_I2);
            if (FAILED(hr)) {
                if (argErr != nullptr) {
                    *argErr = position;
                }
                return hr;
            }
            speeds[i] = converted.Get().iVal;
        }
        if (put) {
            return put_DynamicSpeedProfile(speeds[0], speeds[1], speeds[2], speeds[3], speeds[4],
                                           speeds[5], speeds[6], speeds[7], speeds[8], speeds[9],
                                           speeds[10], speeds[11], speeds[12], speeds[13],
                                           speeds[14]);
        }
        // The types of all references are checked before the profile is read or anything is
        // written, so a mismatch in the last one does not leave the earlier ones changed. A client
        // may pass references to 16-bit integers or to variants, also mixed.
        for (UINT position = 0; position < kDynamicSpeedCount; ++position) {
            const VARTYPE vt = params->rgvarg[position].vt;
            if (vt != (VT_BYREF | VT_I2) && vt != (VT_BYREF | VT_VARIANT)) {
                if (argErr != nullptr) {
                    *argErr = position;
                }
                return DISP_E_TYPEMISMATCH;
            }
        }
        const HRESULT hr = get_DynamicSpeedProfile(&speeds[0], &speeds[1], &speeds[2], &speeds[3],
                                                   &speeds[4], &speeds[5], &speeds[6], &speeds[7],
                                                   &speeds[8], &speeds[9], &speeds[10], &speeds[11],
                                                   &speeds[12], &speeds[13], &speeds[14]);
        if (FAILED(hr)) {
            return hr;
        }
        for (size_t i = 0; i < kDynamicSpeedCount; ++i) {
            VARIANT& out = params->rgvarg[kDynamicSpeedCount - 1 - i];
            if (out.vt == (VT_BYREF | VT_I2)) {
                *out.piVal = speeds[i];
            } else {
                // The caller's by-reference value is replaced: its previous value is ours to
                // release first.
                VariantClear(out.pvarVal);
                // The referenced variant takes on VT_I2 whatever type it held before, so the
                // client need not prepare it.
                out.pvarVal->vt = VT_I2;
                out.pvarVal->iVal = speeds[i];
            }
        }
        return hr;
    }
    case IDynamicRoutingOptions::dispidCutSpeeds:
        // VARIANT_BOOL is a typedef of short, so the template cannot tell the two apart and needs
        // VT_BOOL stated. The explicit SHORT and Self also pick the put_CutSpeeds without a
        // section from its overloads.
        return InvokeValue<SHORT, Self>(*this, &Self::put_CutSpeeds, &Self::get_CutSpeeds, flags,
                                        params, result, argErr, VT_BOOL);
    case IDynamicRoutingOptions::dispidEnableTravelTimeCalculation:
        return InvokeValue<SHORT, Self>(*this, &Self::put_EnableTravelTimeCalculation,
                                        &Self::get_EnableTravelTimeCalculation, flags, params,
                                        result, argErr, VT_BOOL);
    // With LONG the variant type defaults to VT_I4, and the explicit template arguments select the
    // overload that takes the count alone.
    case IDynamicRoutingOptions::dispidTravelIntervalCount:
        return InvokeValue<LONG, Self>(*this, &Self::put_TravelIntervalCount,
                                       &Self::get_TravelIntervalCount, flags, params, result,
                                       argErr);
    case IDynamicRoutingOptions::dispidStartTravelIntervalAtMidnight:
        return InvokeValue<SHORT, Self>(*this, &Self::put_StartTravelIntervalAtMidnight,
                                        &Self::get_StartTravelIntervalAtMidnight, flags, params,
                                        result, argErr, VT_BOOL);
    case IDynamicRoutingOptions::dispidTravelIntervalLength:
        return InvokeValue<LONG, Self>(*this, &Self::put_TravelIntervalLength,
                                       &Self::get_TravelIntervalLength, flags, params, result,
                                       argErr);
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// --- IIsochroneOptions ----------------------------------------------------------------------

HRESULT CRouteOptions::PutIsoValue(const char16_t* method, int32_t& member,
                                   int32_t value) noexcept {
    // The member arrives as a reference, so the old value is compared and replaced only when
    // PutNative runs the lambda, not when the setter makes the call.
    return PutNative(method, IID_IIsochroneOptions, nullptr, false,
                     [&] { return SetOption(member, value) == S_OK; });
}

// Binding the member by reference only takes its address; the value is read once the lock is held.
// The enumeration getters and the late-bound gets come through here too, so reads of the integer
// isochrone settings share this one lock sequence.
HRESULT CRouteOptions::GetIsoValue(const int32_t& member, int32_t* value) noexcept {
    if (value == nullptr) {
        return E_POINTER;
    }
    CSyncLock lock(m_Lock);
    lock.Lock(INFINITE);
    *value = member;
    return S_OK;
}

HRESULT CRouteOptions::put_CenterX(LONG x) {
    return PutIsoValue(u"put_CenterX", m_IsoCenterX, x);
}

HRESULT CRouteOptions::get_CenterX(LONG* x) {
    return GetIsoValue(m_IsoCenterX, x);
}

HRESULT CRouteOptions::put_CenterY(LONG y) {
    return PutIsoValue(u"put_CenterY", m_IsoCenterY, y);
}

HRESULT CRouteOptions::get_CenterY(LONG* y) {
    return GetIsoValue(m_IsoCenterY, y);
}

HRESULT CRouteOptions::put_LimitType(ELimitType type) {
    return PutIsoValue(u"put_LimitType", m_IsoLimitType, type);
}

HRESULT CRouteOptions::get_LimitType(ELimitType* type) {
    if (type == nullptr) {
        return E_POINTER;
    }
    // An ELimitType pointer cannot be passed as an int32_t pointer, so the value goes through a
    // local and is cast back. GetIsoValue fails only on null, which &value is not.
    int32_t value = 0;
    const HRESULT hr = GetIsoValue(m_IsoLimitType, &value);
    *type = static_cast<ELimitType>(value);
    return hr;
}

HRESULT CRouteOptions::put_Limits(VARIANT limits) {
    return Guard(u"put_Limits", IID_IIsochroneOptions, [&]() -> HRESULT {
        const RouteLock lock(m_Lock, m_InUse);
        OwnedVariant converted;
        // Converting before comparing makes limits that differ only in form count as equal: with
        // 600 stored, an array 0..0 holding the string 600 returns S_FALSE and keeps the stored
        // array. A failed conversion leaves the stored limits as they were.
        const HRESULT hr = ConvertLimits(limits, converted);
        if (FAILED(hr)) {
            return hr;
        }
        if (SameLimits(converted.Get(), m_IsoLimits.Get())) {
            return S_FALSE;
        }
        m_IsoLimits = std::move(converted);
        return S_OK;
    });
}

HRESULT CRouteOptions::get_Limits(VARIANT* limits) {
    if (limits == nullptr) {
        return E_POINTER;
    }
    // The copy is made under the lock and handed over after that lock's scope ends. Clearing the
    // caller's variant may release an object and run its code, which should not happen inside the
    // locked block. If the copy fails, the caller's variant is still untouched.
    OwnedVariant copy;
    {
        CSyncLock lock(m_Lock);
        lock.Lock(INFINITE);
        const HRESULT hr = VariantCopy(&copy.Get(), &m_IsoLimits.Get());
        if (FAILED(hr)) {
            return hr;
        }
    }
    // The caller's previous limits are ours to release before the copy goes in.
    const HRESULT hr = VariantClear(limits);
    if (FAILED(hr)) {
        return hr;
    }
    *limits = copy.Release();
    return S_OK;
}

HRESULT CRouteOptions::put_SmoothingFilter(ESmoothingFilter filter) {
    return PutIsoValue(u"put_SmoothingFilter", m_IsoSmoothingFilter, filter);
}

HRESULT CRouteOptions::get_SmoothingFilter(ESmoothingFilter* filter) {
    if (filter == nullptr) {
        return E_POINTER;
    }
    int32_t value = 0;
    const HRESULT hr = GetIsoValue(m_IsoSmoothingFilter, &value);
    *filter = static_cast<ESmoothingFilter>(value);
    return hr;
}

HRESULT CRouteOptions::put_SearchMode(ESearchMode mode) {
    return PutIsoValue(u"put_SearchMode", m_IsoSearchMode, mode);
}

HRESULT CRouteOptions::get_SearchMode(ESearchMode* mode) {
    if (mode == nullptr) {
        return E_POINTER;
    }
    int32_t value = 0;
    const HRESULT hr = GetIsoValue(m_IsoSearchMode, &value);
    *mode = static_cast<ESearchMode>(value);
    return hr;
}

std::span<const DispatchName>
CRouteOptions::DispatchNames(const IIsochroneOptions* /*tag*/) const noexcept {
    return kIsochroneNames;
}

HRESULT CRouteOptions::DispatchInvoke(const IIsochroneOptions* /*tag*/, DISPID id, WORD flags,
                                      DISPPARAMS& paramsGiven, VARIANT* result, UINT* argErr) {
    DISPPARAMS* params = &paramsGiven;
    using Self = CRouteOptions;
    switch (id) {
    case IIsochroneOptions::dispidCenterX:
        return InvokeValue<LONG, Self>(*this, &Self::put_CenterX, &Self::get_CenterX, flags, params,
                                       result, argErr);
    case IIsochroneOptions::dispidCenterY:
        return InvokeValue<LONG, Self>(*this, &Self::put_CenterY, &Self::get_CenterY, flags, params,
                                       result, argErr);
    case IIsochroneOptions::dispidLimitType:
        // InvokeLong passes the getter an int32_t pointer, so the get reads through GetIsoValue
        // directly and only the put casts to the enumeration. The next two cases work the same
        // way.
        return InvokeLong(
            flags, params, result, argErr,
            [this](int32_t value) { return put_LimitType(static_cast<ELimitType>(value)); },
            [this](int32_t* value) { return GetIsoValue(m_IsoLimitType, value); });
    case IIsochroneOptions::dispidSmoothingFilter:
        return InvokeLong(
            flags, params, result, argErr,
            [this](int32_t value) {
                return put_SmoothingFilter(static_cast<ESmoothingFilter>(value));
            },
            [this](int32_t* value) { return GetIsoValue(m_IsoSmoothingFilter, value); });
    case IIsochroneOptions::dispidSearchMode:
        return InvokeLong(
            flags, params, result, argErr,
            [this](int32_t value) { return put_SearchMode(static_cast<ESearchMode>(value)); },
            [this](int32_t* value) { return GetIsoValue(m_IsoSearchMode, value); });
    // The limits may be a scalar or an array, so they cannot be converted to one fixed type before
    // the call; put_Limits gets the argument as it came and ConvertLimits sorts it out.
    case IIsochroneOptions::dispidLimits:
        if ((flags & DISPATCH_PROPERTYPUT) != 0) {
            const VARIANT* argument = PutArgument(params);
            if (argument == nullptr) {
                return DISP_E_PARAMNOTFOUND;
            }
            return put_Limits(*argument);
        }
        if ((flags & DISPATCH_PROPERTYGET) != 0) {
            // get_Limits refuses null, so a caller that wants no result still gets the getter's
            // HRESULT by way of a throwaway variant.
            OwnedVariant ignored;
            return get_Limits(result != nullptr ? result : &ignored.Get());
        }
        return DISP_E_MEMBERNOTFOUND;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// --- IRoadMatchingOptions -------------------------------------------------------------------

HRESULT CRouteOptions::ListerRoadMatching(const char16_t* method,
                                          ComPtr<IRoadMatching>& matching) noexcept {
    // The reference is taken under the lock and QueryInterface runs after it: held keeps the
    // lister alive even if m_RoadMatching is replaced meanwhile, and the lister's code does not
    // run inside the locked block.
    ComPtr<IUnknown> held;
    {
        CSyncLock lock(m_Lock);
        lock.Lock(INFINITE);
        held = m_RoadMatching;
    }
    // A lister that does not offer IRoadMatching ends in the same error as no lister at all.
    if (held && SUCCEEDED(held->QueryInterface(IID_IRoadMatching, matching.PutVoid()))) {
        return S_OK;
    }
    // The throw has to stay inside Guard because this method is noexcept: an exception leaving it
    // would end the process. The method argument names the calling accessor, so the failure is
    // reported under that name.
    return Guard(method, IID_IRoadMatchingOptions, [&]() -> HRESULT {
        throw RtgException(E_PENDING, ExtBSTR(u"no route lister attached"));
    });
}

HRESULT CRouteOptions::put_MinimalDistanceForTrailPoints(LONG distance) {
    ComPtr<IRoadMatching> matching;
    HRESULT hr = ListerRoadMatching(u"put_MinimalDistanceForTrailPoints", matching);
    if (FAILED(hr)) {
        return hr;
    }
    LONG currentDistance = 0;
    LONG minAmount = 0;
    // put_MinMatchPointDist takes both values at once, so the current amount is read and passed
    // back unchanged. With a distance of 50 and an amount of 3, a put of 80 sends 80 and 3.
    hr = matching->get_MinMatchPointDist(&currentDistance, &minAmount);
    if (FAILED(hr)) {
        return hr;
    }
    return matching->put_MinMatchPointDist(distance, minAmount);
}

HRESULT CRouteOptions::get_MinimalDistanceForTrailPoints(LONG* distance) {
    ComPtr<IRoadMatching> matching;
    // The distance lives in the lister rather than in these options, so without a lister a get
    // fails too instead of answering a default.
    const HRESULT hr = ListerRoadMatching(u"get_MinimalDistanceForTrailPoints", matching);
    if (FAILED(hr)) {
        return hr;
    }
    return matching->get_MinMatchPointDist(distance, nullptr);
}

std::span<const DispatchName>
CRouteOptions::DispatchNames(const IRoadMatchingOptions* /*tag*/) const noexcept {
    return kRoadMatchingNames;
}

HRESULT CRouteOptions::DispatchInvoke(const IRoadMatchingOptions* /*tag*/, DISPID id, WORD flags,
                                      DISPPARAMS& paramsGiven, VARIANT* result, UINT* argErr) {
    DISPPARAMS* params = &paramsGiven;
    using Self = CRouteOptions;
    if (id != IRoadMatchingOptions::dispidMinimalDistanceForTrailPoints) {
        return DISP_E_MEMBERNOTFOUND;
    }
    // The argument is converted to VT_I4 before the setter runs, so a value that does not convert
    // never reaches the lister.
    return InvokeValue<LONG, Self>(*this, &Self::put_MinimalDistanceForTrailPoints,
                                   &Self::get_MinimalDistanceForTrailPoints, flags, params, result,
                                   argErr);
}

} // namespace rtg
