// The road network options and the driving options that share their implementations: the
// speed profile, the maluses of network classes and road kinds per section, the route-wide
// link, traffic information and low-emission options, the restriction pair and the call that
// lifts every restriction of a section; and the late-bound members of both interfaces.

#include "platform/com/ComError.h"
#include "routing/options/OptionTemplates.h"
#include "routing/options/OptionVariants.h"

#include <array>
#include <span>

namespace rtg {

namespace {

// Equals the largest uint8_t, the type the speed profile stores, so a speed that passes this limit
// can be narrowed without losing bits.
constexpr SHORT kMaxSpeedValue = 255;
// What put_SpeedProfile stores for a maximum speed of 0. A caller who puts 0 therefore reads 255
// back from get_SpeedProfile.
constexpr uint8_t kNoSpeedLimit = 255;
// maxSpeed and the fifteen speeds.
constexpr size_t kProfileArguments = 16;
// Two speeds, fast and slow, for each of the eight network classes. This matches kProfileArguments
// in number only: there the 16 are one maximum and fifteen speeds, because the last class is given
// a single speed for both of its places.
constexpr size_t kProfileBytes = 16;

// A link speed of 0 is refused, unlike the maximum of a speed profile, where 0 is accepted and
// stored as 255.
constexpr SHORT kMinLinkSpeed = 1;
constexpr SHORT kMaxNetworkClassIndex = 7;
// One more than kMaxNetworkClassIndex, so the accepted range 0 to 8 includes a value beyond the
// last class.
constexpr SHORT kMaxMinUrbanNC = 8;
constexpr LONG kMinLEZClass = 1;
constexpr LONG kMaxLEZClass = 15;
// The least speed and the largest malus that OpenAllRestrictedRoads leaves in place.
constexpr SHORT kOpenMinSpeed = 5;
// Applied as an upper cap only: a malus of 2500 or less, negative ones included, passes through
// unchanged.
constexpr SHORT kOpenMaxMalus = 2500;

// Works on the SHORT before any narrowing. Without this check 256 would be stored as 0 and -1 as
// 255 once cast to uint8_t.
bool IsSpeedValue(SHORT value) noexcept {
    return value >= 0 && value <= kMaxSpeedValue;
}

// Both ends belong to the range, so kBlocked itself is an accepted malus.
bool IsMalusValue(SHORT value) noexcept {
    return value >= MalusValue::kMinimum && value <= MalusValue::kBlocked;
}

// Gives the error text in the form PutNative takes it: nullptr means the factor is in range and
// the put may go on.
const char16_t* FactorError(SHORT factor) noexcept {
    return IsMalusValue(factor) ? nullptr : u"Invalid Factor";
}

// VARIANT_TRUE is -1, with all bits set, so a plain conversion from bool, which gives 1, would not
// compare equal to it on the caller's side.
VARIANT_BOOL AsFlag(bool value) noexcept {
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

// --- late-bound arguments ----------------------------------------------------------------------

// The positional argument at position converted to vt; an optional section that is absent or
// passed as omitted (VT_ERROR with DISP_E_PARAMNOTFOUND) reads as 0, the defaults.
HRESULT ReadArgument(DISPPARAMS* params, UINT position, VARTYPE vt, bool optionalSection,
                     OwnedVariant& value, UINT* argErr) {
    // COM stores arguments in reverse with the named ones at the front of rgvarg, so the
    // positional ones fill the end of the array. With cArgs 3 and no named arguments, position 0
    // is rgvarg[2] and position 2 is rgvarg[0].
    const UINT positional = params->cArgs - params->cNamedArgs;
    // Done before DispGetParam, which reports a missing argument as an error, whereas a missing
    // section is a legal call here.
    if (optionalSection) {
        const VARIANT* given =
            position < positional ? &params->rgvarg[params->cArgs - 1 - position] : nullptr;
        if (given == nullptr || (given->vt == VT_ERROR && given->scode == DISP_E_PARAMNOTFOUND)) {
            value.Get().vt = vt;
            // The members of the variant share storage, so clearing the 32-bit lVal also makes
            // iVal 0, which is what ReadShort then takes out.
            value.Get().lVal = 0;
            return S_OK;
        }
    }
    // DispGetParam finds the argument, named ones included, converts it to vt and fills argErr
    // when the conversion fails. A required argument that was not passed ends here as a failure
    // code.
    return DispGetParam(params, position, vt, &value.Get(), argErr);
}

// Leaves value untouched on failure, so a caller's initial value survives. The converted variant
// is local and owned, so nothing is left over on either path.
HRESULT ReadShort(DISPPARAMS* params, UINT position, bool optionalSection, SHORT& value,
                  UINT* argErr) {
    OwnedVariant converted;
    const HRESULT hr = ReadArgument(params, position, VT_I2, optionalSection, converted, argErr);
    if (SUCCEEDED(hr)) {
        value = converted.Get().iVal;
    }
    return hr;
}

// The output argument at position: a reference to vt or to a variant.
VARIANT* OutputArgument(DISPPARAMS* params, UINT position, VARTYPE vt) {
    // Checked first, because the subtraction in the index below is unsigned and would wrap for a
    // position past the last argument.
    if (position >= params->cArgs) {
        return nullptr;
    }
    VARIANT& out = params->rgvarg[params->cArgs - 1 - position];
    // Two forms are accepted: a typed reference, as early-typed callers pass it, and a reference
    // to a variant, as script callers do. The pointer inside is tested too, so a caller of this
    // function can write through it without testing again.
    const bool usable = (out.vt == (VT_BYREF | vt) && out.byref != nullptr) ||
                        (out.vt == (VT_BYREF | VT_VARIANT) && out.pvarVal != nullptr);
    return usable ? &out : nullptr;
}

// Expects an argument that OutputArgument has accepted with the same vt. One SHORT serves both
// kinds of output because VT_I2 and VT_BOOL are both 16 bits wide.
void WriteOutput(VARIANT& out, VARTYPE vt, SHORT value) {
    if (out.vt == (VT_BYREF | VT_VARIANT)) {
        // The caller's by-reference value is replaced: its previous value is ours to release first.
        VariantClear(out.pvarVal);
        out.pvarVal->vt = vt;
        // Also right for VT_BOOL, since boolVal and iVal occupy the same two bytes of the variant.
        out.pvarVal->iVal = value;
    } else if (vt == VT_BOOL) {
        *out.pboolVal = value;
    } else {
        *out.piVal = value;
    }
}

// A method of 16-bit arguments: inputs first (the first an optional section when
// sectionFirst), then outputs by reference as outVt; call receives the values, inputs filled
// and outputs to fill, in argument order.
template <class Call>
HRESULT InvokeShorts(DISPPARAMS* params, UINT* argErr, std::span<SHORT> values, UINT inputs,
                     bool sectionFirst, VARTYPE outVt, Call&& call) {
    // The size of values is the full argument count, section included; callers with fewer
    // arguments than their buffer has room for pass a shorter span.
    const UINT count = static_cast<UINT>(values.size());
    // Only the section may be left out. For put_SpeedProfile count is 17, so 16 or 17 arguments
    // are accepted; with sectionFirst false the count must match exactly, and shift below stays 0.
    const UINT required = sectionFirst ? count - 1 : count;
    // Named arguments are refused because everything below finds arguments by position, counted
    // from cArgs alone.
    if (params->cNamedArgs != 0 || params->cArgs < required || params->cArgs > count) {
        return DISP_E_BADPARAMCOUNT;
    }
    // Without the optional section every argument moves one position down.
    const UINT shift = params->cArgs < count ? 1 : 0;
    // k counts the method's own parameters and k - shift the arguments passed. When the section is
    // left out, parameter 1 is read from position 0; parameter 0 is handled separately, so the
    // unsigned difference never drops below zero.
    for (UINT k = 0; k < inputs; ++k) {
        if (shift == 1 && k == 0) {
            values[0] = 0;
            continue;
        }
        // The section can be missing in two ways: dropped from the count, which shift covers, or
        // passed as omitted in its place, which the optional flag given here covers. Inputs are
        // read as VT_I2 even when outVt is VT_BOOL; a true VT_BOOL arrives as -1.
        const HRESULT hr = ReadShort(params, k - shift, sectionFirst && k == 0, values[k], argErr);
        if (FAILED(hr)) {
            return hr;
        }
    }
    // Every output is checked before the call, so a reference of the wrong type is reported before
    // the method has run and before any other output was written.
    for (UINT k = inputs; k < count; ++k) {
        if (OutputArgument(params, k - shift, outVt) == nullptr) {
            if (argErr != nullptr) {
                *argErr = params->cArgs - 1 - (k - shift);
            }
            return DISP_E_TYPEMISMATCH;
        }
    }
    // The span refers to the caller's buffer, so a getter that is handed addresses of its elements
    // fills the very values that the loop below copies out.
    const HRESULT hr = call(values);
    if (FAILED(hr)) {
        return hr;
    }
    // Reached only on success, which leaves the caller's outputs as they were when the method
    // fails.
    for (UINT k = inputs; k < count; ++k) {
        WriteOutput(*OutputArgument(params, k - shift, outVt), outVt, values[k]);
    }
    // Handed on as it is rather than as S_OK, so a success code other than S_OK also reaches the
    // caller.
    return hr;
}

// A value of a section: the put takes the optional section and the value (a property put's
// named value or the last argument of a method), the get the optional section and answers the
// value as the result.
template <class T, class Put, class Get>
HRESULT InvokeSectionValue(bool put, DISPPARAMS* params, VARIANT* result, UINT* argErr, VARTYPE vt,
                           Put&& putter, Get&& getter) {
    // Stays 0, the section of the defaults, when the caller names none.
    SHORT section = 0;
    if (put) {
        OwnedVariant value;
        HRESULT hr = DispatchPutValue(*params, vt, &value.Get(), argErr);
        if (FAILED(hr)) {
            return hr;
        }
        // One argument is the value alone. From two on, position 0 is the section: in a property
        // put the value is the named argument and the section the positional one, in a method call
        // the section comes before the value.
        if (params->cArgs >= 2) {
            hr = ReadShort(params, 0, true, section, argErr);
            if (FAILED(hr)) {
                return hr;
            }
        }
        // T fixes the width and vt the meaning: SHORT serves both VT_I2 and VT_BOOL, the other
        // instances are LONG values taken from lVal. The choice is made at compile time because
        // the putter takes only one of the two.
        if constexpr (std::is_same_v<T, SHORT>) {
            return putter(section, vt == VT_BOOL ? value.Get().boolVal : value.Get().iVal);
        } else {
            return putter(section, value.Get().lVal);
        }
    }
    const HRESULT hr = ReadShort(params, 0, true, section, argErr);
    if (FAILED(hr)) {
        return hr;
    }
    T value{};
    const HRESULT got = getter(section, &value);
    // The getter runs even when the caller wants no result, so its failure is still reported; only
    // the writing is left out. On failure the caller's result keeps its old value.
    if (SUCCEEDED(got) && result != nullptr) {
        // The caller's result is replaced: its previous value is ours to release first.
        VariantClear(result);
        result->vt = vt;
        if constexpr (std::is_same_v<T, SHORT>) {
            (vt == VT_BOOL ? result->boolVal : result->iVal) = value;
        } else {
            result->lVal = value;
        }
    }
    return got;
}

// A route-wide value: the put takes the value (named or the one argument), the get answers it.
template <class T, class Put, class Get>
HRESULT InvokeRouteValue(bool put, DISPPARAMS* params, VARIANT* result, UINT* argErr, VARTYPE vt,
                         Put&& putter, Get&& getter) {
    // Reuses the section form by wrapping both calls so that the section is dropped. An argument
    // in the section's place is therefore still read and converted, but has no influence on the
    // value.
    return InvokeSectionValue<T>(
        put, params, result, argErr, vt, [&](SHORT /*section*/, T value) { return putter(value); },
        [&](SHORT /*section*/, T* value) { return getter(value); });
}

} // namespace

// Sets the maximum and the fifteen speeds as one unit: a single value outside 0 to 255 refuses the
// whole call. The speeds are compared with what the section reports under the new maximum, then
// each class row is rebuilt from its fast and slow speed.
HRESULT CRouteOptions::put_SpeedProfile(SHORT section, SHORT maxSpeed, SHORT motorWayFast,
                                        SHORT motorWaySlow, SHORT nc1Fast, SHORT nc1Slow,
                                        SHORT nc2Fast, SHORT nc2Slow, SHORT nc3Fast, SHORT nc3Slow,
                                        SHORT nc4Fast, SHORT nc4Slow, SHORT nc5Fast, SHORT nc5Slow,
                                        SHORT nc6Fast, SHORT nc6Slow, SHORT noCar) {
    // The order matters twice: values[i + 1] is the new value of pairs[i] further down, and
    // get_SpeedProfile lists its outputs in the same order.
    const std::array<SHORT, kProfileArguments> values = {
        maxSpeed, motorWayFast, motorWaySlow, nc1Fast, nc1Slow, nc2Fast, nc2Slow, nc3Fast,
        nc3Slow,  nc4Fast,      nc4Slow,      nc5Fast, nc5Slow, nc6Fast, nc6Slow, noCar};
    bool valid = true;
    for (const SHORT value : values) {
        valid = valid && IsSpeedValue(value);
    }
    return PutNative(
        u"put_SpeedProfile", IID_IDrivingOptions,
        valid ? nullptr : u"Irresponsible speed (limit is 255)", true, [&] {
            // Creates the section if it has no options of its own. This runs only inside
            // PutNative, after the range result has been handed over.
            CSectionOptions& target = m_Sections.Find(section, true);
            SpeedProfileTable& profile = target.SpeedProfile;
            // The comparison uses the argument, so a maximum of 0 (stored as 255) is a change
            // on every call.
            bool changed = static_cast<SHORT>(profile.m_VMax) != maxSpeed;
            // Has to come before the GetSpeed calls below, since they limit each speed to m_VMax.
            // With a stored 130 and a new maximum of 100 they report 100, so passing 130 again
            // counts as a change.
            profile.m_VMax = maxSpeed == 0 ? kNoSpeedLimit : static_cast<uint8_t>(maxSpeed);
            // The pairs as the new maximum caps them: byte 2 nc is category 0, 2 nc + 1 is 7.
            std::array<uint8_t, kProfileBytes> pairs{};
            // Reads only the two ends of each row; the categories between them are produced again
            // by FillRow.
            for (size_t nc = 0; nc < kNetworkClasses; ++nc) {
                const int networkClass = static_cast<int>(nc);
                pairs[2 * nc] = target.GetSpeed(networkClass, 0);
                pairs[2 * nc + 1] = target.GetSpeed(networkClass, kSpeedCategories - 1);
            }
            // Covers pairs 0 to 14, fed from values 1 to 15. Pair 4, for example, is the fast
            // speed of class 2 and comes from values[5], nc2Fast. SetOption stands on the left of
            // the || so that it runs even when an earlier change was already found.
            for (size_t i = 0; i + 1 < kProfileBytes; ++i) {
                changed = SetOption(pairs[i], values[i + 1]) == S_OK || changed;
            }
            // The class without cars is flat at the NoCar speed.
            changed = SetOption(pairs[kProfileBytes - 1], noCar) == S_OK || changed;
            // All eight rows are filled again, changed or not, because the maximum may have moved
            // and the pairs are the complete input for the rows.
            for (size_t nc = 0; nc < kNetworkClasses; ++nc) {
                profile.FillRow(static_cast<int>(nc), pairs[2 * nc], pairs[2 * nc + 1]);
            }
            return changed;
        });
}

// Reports the speeds as GetSpeed limits them, not as they were put: a speed above the section's
// maximum comes back as that maximum.
HRESULT CRouteOptions::get_SpeedProfile(SHORT section, SHORT* maxSpeed, SHORT* motorWayFast,
                                        SHORT* motorWaySlow, SHORT* nc1Fast, SHORT* nc1Slow,
                                        SHORT* nc2Fast, SHORT* nc2Slow, SHORT* nc3Fast,
                                        SHORT* nc3Slow, SHORT* nc4Fast, SHORT* nc4Slow,
                                        SHORT* nc5Fast, SHORT* nc5Slow, SHORT* nc6Fast,
                                        SHORT* nc6Slow, SHORT* noCar) {
    const std::array<SHORT*, kProfileArguments> outputs = {
        maxSpeed, motorWayFast, motorWaySlow, nc1Fast, nc1Slow, nc2Fast, nc2Slow, nc3Fast,
        nc3Slow,  nc4Fast,      nc4Slow,      nc5Fast, nc5Slow, nc6Fast, nc6Slow, noCar};
    // All pointers are tested before anything is written, so a null one leaves the other outputs
    // untouched.
    for (SHORT* output : outputs) {
        if (output == nullptr) {
            return E_POINTER;
        }
    }
    return GetNative(u"get_SpeedProfile", IID_IDrivingOptions, [&] {
        const CSectionOptions& source = SectionForRead(section);
        *maxSpeed = source.SpeedProfile.m_VMax;
        // Output i belongs to class (i - 1) / 2, odd i being the fast speed and even i the slow
        // one. Output 4 gives class 1 and the last category, nc1Slow; output 15 gives class 7 and
        // category 0, noCar.
        for (size_t i = 1; i < kProfileArguments; ++i) {
            const int nc = static_cast<int>((i - 1) / 2);
            const int category = (i - 1) % 2 == 0 ? 0 : kSpeedCategories - 1;
            *outputs[i] = source.GetSpeed(nc, category);
        }
    });
}

// Maps the late-bound call to the seventeen parameters: the optional section, the maximum and
// fifteen speeds. For the put all seventeen are inputs, for the get only the section is and the
// other sixteen are by-reference outputs.
HRESULT CRouteOptions::InvokeSpeedProfile(bool put, WORD flags, DISPPARAMS* params, UINT* argErr) {
    if ((flags & DISPATCH_METHOD) == 0 || params == nullptr) {
        return DISP_E_MEMBERNOTFOUND;
    }
    // Both lambdas use this array directly and ignore their parameter, which is a span over the
    // same elements.
    std::array<SHORT, kProfileArguments + 1> v{};
    if (put) {
        return InvokeShorts(params, argErr, v, kProfileArguments + 1, true, VT_I2, [&](auto) {
            return put_SpeedProfile(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9],
                                    v[10], v[11], v[12], v[13], v[14], v[15], v[16]);
        });
    }
    return InvokeShorts(params, argErr, v, 1, true, VT_I2, [&](auto) {
        return get_SpeedProfile(v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9],
                                &v[10], &v[11], &v[12], &v[13], &v[14], &v[15], &v[16]);
    });
}

// --- factors, speeds and flags of a section ---------------------------------------------------

HRESULT CRouteOptions::PutSectionFactor(const char16_t* method, int16_t CSectionOptions::*field,
                                        SHORT section, SHORT factor) noexcept {
    return PutNative(method, IID_IDrivingOptions, FactorError(factor), true, [&] {
        return SetOption(m_Sections.Find(section, true).*field, factor) == S_OK;
    });
}

// No range is tested on reading, which lets get_MinimumUrbanNetworkClass use it as well, though
// its field is no malus.
HRESULT CRouteOptions::GetSectionFactor(const char16_t* method, int16_t CSectionOptions::*field,
                                        SHORT section, SHORT* factor) noexcept {
    if (factor == nullptr) {
        return E_POINTER;
    }
    return GetNative(method, IID_IDrivingOptions,
                     [&] { *factor = SectionForRead(section).*field; });
}

// The ten put and get pairs from here to LEZFactor follow one pattern. The first argument is the
// method's own name, passed on to PutNative or GetNative, so a copied pair needs both the name and
// the field changed.
HRESULT CRouteOptions::put_RampFactor(SHORT section, SHORT factor) {
    return PutSectionFactor(u"put_RampFactor", &CSectionOptions::RampFactor, section, factor);
}

HRESULT CRouteOptions::get_RampFactor(SHORT section, SHORT* factor) {
    return GetSectionFactor(u"get_RampFactor", &CSectionOptions::RampFactor, section, factor);
}

HRESULT CRouteOptions::put_UrbanFactor(SHORT section, SHORT factor) {
    return PutSectionFactor(u"put_UrbanFactor", &CSectionOptions::UrbanFactor, section, factor);
}

HRESULT CRouteOptions::get_UrbanFactor(SHORT section, SHORT* factor) {
    return GetSectionFactor(u"get_UrbanFactor", &CSectionOptions::UrbanFactor, section, factor);
}

HRESULT CRouteOptions::put_FerryFactor(SHORT section, SHORT factor) {
    return PutSectionFactor(u"put_FerryFactor", &CSectionOptions::FerryFactor, section, factor);
}

HRESULT CRouteOptions::get_FerryFactor(SHORT section, SHORT* factor) {
    return GetSectionFactor(u"get_FerryFactor", &CSectionOptions::FerryFactor, section, factor);
}

HRESULT CRouteOptions::put_PiggyBackFactor(SHORT section, SHORT factor) {
    return PutSectionFactor(u"put_PiggyBackFactor", &CSectionOptions::PiggyBackFactor, section,
                            factor);
}

HRESULT CRouteOptions::get_PiggyBackFactor(SHORT section, SHORT* factor) {
    return GetSectionFactor(u"get_PiggyBackFactor", &CSectionOptions::PiggyBackFactor, section,
                            factor);
}

HRESULT CRouteOptions::put_ResidentsOnlyFactor(SHORT section, SHORT factor) {
    return PutSectionFactor(u"put_ResidentsOnlyFactor", &CSectionOptions::ResidentsOnlyFactor,
                            section, factor);
}

HRESULT CRouteOptions::get_ResidentsOnlyFactor(SHORT section, SHORT* factor) {
    return GetSectionFactor(u"get_ResidentsOnlyFactor", &CSectionOptions::ResidentsOnlyFactor,
                            section, factor);
}

HRESULT CRouteOptions::put_EmergencyFactor(SHORT section, SHORT factor) {
    return PutSectionFactor(u"put_EmergencyFactor", &CSectionOptions::EmergencyFactor, section,
                            factor);
}

HRESULT CRouteOptions::get_EmergencyFactor(SHORT section, SHORT* factor) {
    return GetSectionFactor(u"get_EmergencyFactor", &CSectionOptions::EmergencyFactor, section,
                            factor);
}

HRESULT CRouteOptions::put_WinterFactor(SHORT section, SHORT factor) {
    return PutSectionFactor(u"put_WinterFactor", &CSectionOptions::WinterFactor, section, factor);
}

HRESULT CRouteOptions::get_WinterFactor(SHORT section, SHORT* factor) {
    return GetSectionFactor(u"get_WinterFactor", &CSectionOptions::WinterFactor, section, factor);
}

HRESULT CRouteOptions::put_TimeBlockingFactor(SHORT section, SHORT factor) {
    return PutSectionFactor(u"put_TimeBlockingFactor", &CSectionOptions::TimeBlockingFactor,
                            section, factor);
}

HRESULT CRouteOptions::get_TimeBlockingFactor(SHORT section, SHORT* factor) {
    return GetSectionFactor(u"get_TimeBlockingFactor", &CSectionOptions::TimeBlockingFactor,
                            section, factor);
}

HRESULT CRouteOptions::put_DeliveryFactor(SHORT section, SHORT factor) {
    return PutSectionFactor(u"put_DeliveryFactor", &CSectionOptions::DeliveryFactor, section,
                            factor);
}

HRESULT CRouteOptions::get_DeliveryFactor(SHORT section, SHORT* factor) {
    return GetSectionFactor(u"get_DeliveryFactor", &CSectionOptions::DeliveryFactor, section,
                            factor);
}

HRESULT CRouteOptions::put_LEZFactor(SHORT section, SHORT factor) {
    return PutSectionFactor(u"put_LEZFactor", &CSectionOptions::LEZFactor, section, factor);
}

HRESULT CRouteOptions::get_LEZFactor(SHORT section, SHORT* factor) {
    return GetSectionFactor(u"get_LEZFactor", &CSectionOptions::LEZFactor, section, factor);
}

// Reads one cell of the speed table, limited to the section's maximum. Both indices run from 0 to
// 7; they are tested inside the GetNative call because a bad one is reported by throwing.
HRESULT CRouteOptions::get_Speed(SHORT section, SHORT nc, SHORT sc, SHORT* speed) {
    if (speed == nullptr) {
        return E_POINTER;
    }
    return GetNative(u"get_Speed", IID_IDrivingOptions, [&] {
        const CSectionOptions& source = SectionForRead(section);
        if (nc < 0 || nc > kMaxNetworkClassIndex) {
            throw ArgumentError(ExtBSTR(u"Invalid network class"));
        }
        if (sc < 0 || sc >= kSpeedCategories) {
            throw ArgumentError(ExtBSTR(u"Invalid speed class"));
        }
        *speed = source.GetSpeed(nc, sc);
    });
}

// Takes all eight factors or none: one outside the malus range refuses the call before the section
// is touched.
HRESULT CRouteOptions::put_NCFactors(SHORT section, SHORT motorway, SHORT nc1, SHORT nc2, SHORT nc3,
                                     SHORT nc4, SHORT nc5, SHORT nc6, SHORT noCar) {
    const std::array<SHORT, kNetworkClasses> factors = {motorway, nc1, nc2, nc3,
                                                        nc4,      nc5, nc6, noCar};
    bool valid = true;
    for (const SHORT factor : factors) {
        valid = valid && IsMalusValue(factor);
    }
    return PutNative(u"put_NCFactors", IID_IDrivingOptions, valid ? nullptr : u"Invalid Factor",
                     true, [&] {
                         CSectionOptions& target = m_Sections.Find(section, true);
                         // Putting factors also switches their use on for the section, and that
                         // alone counts as a change, even when all eight values equal the stored
                         // ones.
                         bool changed = SetOption(target.UseNCFactors, true) == S_OK;
                         for (size_t nc = 0; nc < kNetworkClasses; ++nc) {
                             const MalusValue value(factors[nc]);
                             // Compares what two MalusValue objects return rather than the raw
                             // argument, so the test uses the value as it would be read back.
                             if (target.NCFactors[nc].Get() != value.Get()) {
                                 target.NCFactors[nc] = value;
                                 changed = true;
                             }
                         }
                         return changed;
                     });
}

// Answers the stored factors whether or not UseNCFactors is set, so the result does not tell if
// they are in use.
HRESULT CRouteOptions::get_NCFactors(SHORT section, SHORT* motorway, SHORT* nc1, SHORT* nc2,
                                     SHORT* nc3, SHORT* nc4, SHORT* nc5, SHORT* nc6, SHORT* noCar) {
    const std::array<SHORT*, kNetworkClasses> outputs = {motorway, nc1, nc2, nc3,
                                                         nc4,      nc5, nc6, noCar};
    for (SHORT* output : outputs) {
        if (output == nullptr) {
            return E_POINTER;
        }
    }
    return GetNative(u"get_NCFactors", IID_IDrivingOptions, [&] {
        const CSectionOptions& source = SectionForRead(section);
        for (size_t nc = 0; nc < kNetworkClasses; ++nc) {
            *outputs[nc] = source.NCFactors[nc].Get();
        }
    });
}

// Has its own range, 0 to 8, and its own error text, and so does not go through PutSectionFactor,
// which tests for a malus.
HRESULT CRouteOptions::put_MinimumUrbanNetworkClass(SHORT section, SHORT nc) {
    return PutNative(u"put_MinimumUrbanNetworkClass", IID_IDrivingOptions,
                     nc >= 0 && nc <= kMaxMinUrbanNC ? nullptr : u"Invalid NC value", true, [&] {
                         return SetOption(m_Sections.Find(section, true).MinUrbanNC, nc) == S_OK;
                     });
}

HRESULT CRouteOptions::get_MinimumUrbanNetworkClass(SHORT section, SHORT* nc) {
    return GetSectionFactor(u"get_MinimumUrbanNetworkClass", &CSectionOptions::MinUrbanNC, section,
                            nc);
}

HRESULT CRouteOptions::put_IgnoreAuthorizedVehiclesBannedTurn(SHORT section, VARIANT_BOOL ignore) {
    // Any value other than VARIANT_FALSE counts as true, so a 1 from a late-bound caller works as
    // well as VARIANT_TRUE.
    return PutNative(
        u"put_IgnoreAuthorizedVehiclesBannedTurn", IID_IDrivingOptions, nullptr, true, [&] {
            return SetOption(m_Sections.Find(section, true).IgnoreAuthorizedVehiclesBannedTurn,
                             ignore != VARIANT_FALSE) == S_OK;
        });
}

HRESULT CRouteOptions::get_IgnoreAuthorizedVehiclesBannedTurn(SHORT section, VARIANT_BOOL* ignore) {
    if (ignore == nullptr) {
        return E_POINTER;
    }
    return GetNative(u"get_IgnoreAuthorizedVehiclesBannedTurn", IID_IDrivingOptions, [&] {
        *ignore = AsFlag(SectionForRead(section).IgnoreAuthorizedVehiclesBannedTurn);
    });
}

// --- route-wide options ------------------------------------------------------------------------

HRESULT CRouteOptions::put_SpeedForLinkDistance(SHORT speed) {
    // Accepts 1 to 255. The value belongs to the whole route and is kept in m_General, so no
    // section is looked up or created.
    return PutNative(u"put_SpeedForLinkDistance", IID_IDrivingOptions,
                     speed >= kMinLinkSpeed && speed <= kMaxSpeedValue ? nullptr : u"Invalid speed",
                     true,
                     [&] { return SetOption(m_General.SpeedForLinkDistance, speed) == S_OK; });
}

HRESULT CRouteOptions::get_SpeedForLinkDistance(SHORT* speed) {
    if (speed == nullptr) {
        return E_POINTER;
    }
    return GetNative(u"get_SpeedForLinkDistance", IID_IDrivingOptions,
                     [&] { *speed = m_General.SpeedForLinkDistance; });
}

HRESULT CRouteOptions::put_IgnoreLinkFlags(VARIANT_BOOL ignore) {
    return PutNative(u"put_IgnoreLinkFlags", IID_IDrivingOptions, nullptr, true, [&] {
        return SetOption(m_General.IgnoreLinkFlags, ignore != VARIANT_FALSE) == S_OK;
    });
}

HRESULT CRouteOptions::get_IgnoreLinkFlags(VARIANT_BOOL* ignore) {
    if (ignore == nullptr) {
        return E_POINTER;
    }
    return GetNative(u"get_IgnoreLinkFlags", IID_IDrivingOptions,
                     [&] { *ignore = AsFlag(m_General.IgnoreLinkFlags); });
}

// Differs from the other puts of this group: the class is tested up front with a bare E_INVALIDARG
// for anything outside 1 to 15, and the lock and the modified mark are handled here instead of by
// PutNative.
HRESULT CRouteOptions::put_VehicleLEZClass(LONG lezClass) {
    if (lezClass < kMinLEZClass || lezClass > kMaxLEZClass) {
        return E_INVALIDARG;
    }
    return Guard(u"put_VehicleLEZClass", IID_IDrivingOptions, [&]() -> HRESULT {
        // The plain lock: the class may change while a calculation runs.
        CSyncLock lock(m_Lock);
        lock.Lock(INFINITE);
        const HRESULT result = SetOption(m_General.VehicleLEZClass, lezClass);
        // The mark is set under the same lock as the value, and only for a real change. Putting
        // the class that is already stored leaves m_Modified alone and hands SetOption's own code
        // back to the caller.
        if (result == S_OK) {
            m_Modified = true;
        }
        return result;
    });
}

HRESULT CRouteOptions::get_VehicleLEZClass(LONG* lezClass) {
    if (lezClass == nullptr) {
        return E_POINTER;
    }
    return GetNative(u"get_VehicleLEZClass", IID_IDrivingOptions,
                     [&] { *lezClass = m_General.VehicleLEZClass; });
}

HRESULT CRouteOptions::put_TrafficInformationFactors(SHORT shortJam, SHORT longJam,
                                                     SHORT blocking) {
    // No range is tested here, so every SHORT is accepted for the three factors.
    return PutNative(u"put_TrafficInformationFactors", IID_IDrivingOptions, nullptr, true, [&] {
        bool changed = SetOption(m_General.TIShortJamFactor, shortJam) == S_OK;
        // SetOption comes first in each || so that all three factors are stored; with the operands
        // swapped, a change in the first would skip the others.
        changed = SetOption(m_General.TILongJamFactor, longJam) == S_OK || changed;
        return SetOption(m_General.TIBlockingFactor, blocking) == S_OK || changed;
    });
}

HRESULT CRouteOptions::get_TrafficInformationFactors(SHORT* shortJam, SHORT* longJam,
                                                     SHORT* blocking) {
    if (shortJam == nullptr || longJam == nullptr || blocking == nullptr) {
        return E_POINTER;
    }
    return GetNative(u"get_TrafficInformationFactors", IID_IDrivingOptions, [&] {
        *shortJam = m_General.TIShortJamFactor;
        *longJam = m_General.TILongJamFactor;
        *blocking = m_General.TIBlockingFactor;
    });
}

HRESULT CRouteOptions::put_UseEmissionCalculation(VARIANT_BOOL use) {
    return PutNative(u"put_UseEmissionCalculation", IID_IDrivingOptions, nullptr, true, [&] {
        return SetOption(m_General.UseEmissionCalculation, use != VARIANT_FALSE) == S_OK;
    });
}

HRESULT CRouteOptions::get_UseEmissionCalculation(VARIANT_BOOL* use) {
    if (use == nullptr) {
        return E_POINTER;
    }
    return GetNative(u"get_UseEmissionCalculation", IID_IDrivingOptions,
                     [&] { *use = AsFlag(m_General.UseEmissionCalculation); });
}

// Stores the malus through put_AltRoutesMalus and, once that has succeeded, remembers it for the
// matching get. The lock is taken only after that call has returned.
HRESULT CRouteOptions::put_MalusForAlternativeRoutes(SHORT section, INT malus) {
    const HRESULT hr = put_AltRoutesMalus(section, malus);
    if (SUCCEEDED(hr)) {
        CSyncLock lock(m_Lock);
        lock.Lock(INFINITE);
        m_DispAltRoutesMalus = malus;
    }
    return hr;
}

// Answers the malus last accepted by put_MalusForAlternativeRoutes, whichever section it was for.
// After a put of 50 for section 1 and of 80 for section 2, asking for section 1 gives 80.
HRESULT CRouteOptions::get_MalusForAlternativeRoutes(SHORT /*section*/, INT* malus) {
    if (malus == nullptr) {
        return E_POINTER;
    }
    CSyncLock lock(m_Lock);
    lock.Lock(INFINITE);
    *malus = m_DispAltRoutesMalus;
    return S_OK;
}

// --- the restriction pair and its facades
// ---------------------------------------------------------

HRESULT CRouteOptions::put_RespectRestrictions(SHORT section, VARIANT_BOOL bannedTurns,
                                               VARIANT_BOOL blockings) {
    // The flags alone do not mark the options modified; a created section does.
    return PutNative(u"put_RespectRestrictions", IID_IDrivingOptions, nullptr, false, [&] {
        // Both flags are always written together, which is why the single-flag puts below read the
        // pair first.
        CSectionOptions& target = m_Sections.Find(section, true);
        const bool changed =
            SetOption(target.RespectBannedTurns, bannedTurns != VARIANT_FALSE) == S_OK;
        return SetOption(target.RespectBlockings, blockings != VARIANT_FALSE) == S_OK || changed;
    });
}

HRESULT CRouteOptions::get_RespectRestrictions(SHORT section, VARIANT_BOOL* bannedTurns,
                                               VARIANT_BOOL* blockings) {
    if (bannedTurns == nullptr || blockings == nullptr) {
        return E_POINTER;
    }
    return GetNative(u"get_RespectRestrictions", IID_IDrivingOptions, [&] {
        const CSectionOptions& source = SectionForRead(section);
        *bannedTurns = AsFlag(source.RespectBannedTurns);
        *blockings = AsFlag(source.RespectBlockings);
    });
}

// Picks the section to read from before a change is written: a positive section without options of
// its own reads as 0, the defaults, and other numbers stay as they are. The lock is held for this
// lookup only.
SHORT CRouteOptions::SectionToRead(SHORT section) const {
    CSyncLock lock(m_Lock);
    lock.Lock(INFINITE);
    return section > 0 && !m_Sections.HasOwnOptions(section) ? SHORT{0} : section;
}

// Changes one flag of the pair and writes the other back as it was. If section 3 has no options of
// its own and the defaults respect blockings, putting false here stores false for banned turns and
// true for blockings in section 3.
HRESULT CRouteOptions::put_RespectBannedTurns(SHORT section, VARIANT_BOOL respect) {
    VARIANT_BOOL bannedTurns = VARIANT_FALSE;
    VARIANT_BOOL blockings = VARIANT_FALSE;
    const HRESULT hr = get_RespectRestrictions(SectionToRead(section), &bannedTurns, &blockings);
    return FAILED(hr) ? hr : put_RespectRestrictions(section, respect, blockings);
}

HRESULT CRouteOptions::get_RespectBannedTurns(SHORT section, VARIANT_BOOL* respect) {
    VARIANT_BOOL blockings = VARIANT_FALSE;
    // A null respect is passed on, and get_RespectRestrictions answers it with E_POINTER; the
    // other flag is read into a local and dropped.
    return get_RespectRestrictions(section, respect, respect == nullptr ? nullptr : &blockings);
}

// The mirror of put_RespectBannedTurns: here the banned turns flag is carried over and the
// blockings flag is replaced.
HRESULT CRouteOptions::put_RespectBlockedRoads(SHORT section, VARIANT_BOOL respect) {
    VARIANT_BOOL bannedTurns = VARIANT_FALSE;
    VARIANT_BOOL blockings = VARIANT_FALSE;
    const HRESULT hr = get_RespectRestrictions(SectionToRead(section), &bannedTurns, &blockings);
    return FAILED(hr) ? hr : put_RespectRestrictions(section, bannedTurns, respect);
}

HRESULT CRouteOptions::get_RespectBlockedRoads(SHORT section, VARIANT_BOOL* respect) {
    VARIANT_BOOL bannedTurns = VARIANT_FALSE;
    return get_RespectRestrictions(section, respect == nullptr ? nullptr : &bannedTurns, respect);
}

// Rewrites the section step by step through the public getters and setters, so each step keeps its
// own checks. A failed step ends the run, and nothing here undoes the steps before it. Ferry and
// piggyback factors are not among the values changed.
HRESULT CRouteOptions::OpenAllRestrictedRoads(SHORT section) {
    return Guard(u"OpenAllRestrictedRoads", IID_IDrivingOptions, [&]() -> HRESULT {
        using FactorGet = HRESULT (CRouteOptions::*)(SHORT, SHORT*);
        using FactorPut = HRESULT (CRouteOptions::*)(SHORT, SHORT);
        // Reads from the section or the defaults, but always writes to the section, so the
        // defaults keep their value unless section is 0. SectionToRead is asked anew each time,
        // since an earlier put may have given the section options of its own.
        const auto lowerFactor = [&](FactorGet get, FactorPut put) {
            SHORT factor = 0;
            ComCheck((this->*get)(SectionToRead(section), &factor));
            ComCheck((this->*put)(section, factor > kOpenMaxMalus ? kOpenMaxMalus : factor));
        };

        std::array<SHORT, kProfileArguments> p{};
        ComCheck(get_SpeedProfile(SectionToRead(section), &p[0], &p[1], &p[2], &p[3], &p[4], &p[5],
                                  &p[6], &p[7], &p[8], &p[9], &p[10], &p[11], &p[12], &p[13],
                                  &p[14], &p[15]));
        // Raises the maximum in p[0] as well as the fifteen speeds: a class speed of 0 becomes 5,
        // while 80 stays 80. The values were read as limited by the old maximum and are written
        // back in that form.
        for (SHORT& speed : p) {
            speed = speed < kOpenMinSpeed ? kOpenMinSpeed : speed;
        }
        ComCheck(put_SpeedProfile(section, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8],
                                  p[9], p[10], p[11], p[12], p[13], p[14], p[15]));

        std::array<SHORT, kNetworkClasses> f{};
        ComCheck(get_NCFactors(SectionToRead(section), &f[0], &f[1], &f[2], &f[3], &f[4], &f[5],
                               &f[6], &f[7]));
        // Works as a cap, so a class with a malus of 300 keeps it and a blocked class comes down
        // to 2500 when its value lies above that.
        for (SHORT& factor : f) {
            factor = factor > kOpenMaxMalus ? kOpenMaxMalus : factor;
        }
        // As a side effect of put_NCFactors this turns the use of the class factors on for the
        // section, even when none of them had to be lowered.
        ComCheck(put_NCFactors(section, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]));

        ComCheck(put_RespectRestrictions(section, VARIANT_FALSE, VARIANT_FALSE));
        lowerFactor(&CRouteOptions::get_ResidentsOnlyFactor,
                    &CRouteOptions::put_ResidentsOnlyFactor);
        lowerFactor(&CRouteOptions::get_LEZFactor, &CRouteOptions::put_LEZFactor);
        // The casts name the SHORT signatures that lowerFactor takes, which selects the matching
        // function where a name has more than one.
        lowerFactor(static_cast<FactorGet>(&CRouteOptions::get_StandardTollFactor),
                    static_cast<FactorPut>(&CRouteOptions::put_StandardTollFactor));
        lowerFactor(static_cast<FactorGet>(&CRouteOptions::get_ExtraTollFactor),
                    static_cast<FactorPut>(&CRouteOptions::put_ExtraTollFactor));
        // Set to 0 outright instead of capped, as the delivery factor is below, so whatever malus
        // the section had here is lost, a small or negative one too.
        ComCheck(put_EmergencyFactor(section, 0));
        lowerFactor(&CRouteOptions::get_WinterFactor, &CRouteOptions::put_WinterFactor);
        lowerFactor(&CRouteOptions::get_TimeBlockingFactor, &CRouteOptions::put_TimeBlockingFactor);
        ComCheck(put_DeliveryFactor(section, 0));
        lowerFactor(&CRouteOptions::get_RampFactor, &CRouteOptions::put_RampFactor);
        lowerFactor(&CRouteOptions::get_UrbanFactor, &CRouteOptions::put_UrbanFactor);
        ComCheck(put_IgnoreAuthorizedVehiclesBannedTurn(section, VARIANT_TRUE));
        ComCheck(put_IgnoreFreeForProjectBannedTurns(section, VARIANT_TRUE));
        ComCheck(put_FreeForProjectSegmentsMalus(section, 0));
        // The success codes of the single steps are not passed on, so the caller cannot tell from
        // the result whether anything changed.
        return S_OK;
    });
}

// --- late-bound members
// ---------------------------------------------------------------------------

namespace {

using RN = IRoadNetworkOptions;
using DO = IDrivingOptions;

// Serves as the name list and as the gate of DispatchInvoke, which refuses an id not found here. A
// new member needs an entry here and a case in InvokeNetworkMember; with only the entry, its name
// resolves but the call ends in DISP_E_MEMBERNOTFOUND. A readable and writable value has one
// entry, while members with several values have a put_ and a get_ entry.
const DispatchName kRoadNetworkNames[] = {
    {u"put_SpeedProfile", RN::dispidPutSpeedProfile},
    {u"get_SpeedProfile", RN::dispidGetSpeedProfile},
    {u"Speed", RN::dispidSpeed},
    {u"SpeedForLinkDistance", RN::dispidSpeedForLinkDistance},
    {u"put_NCFactors", RN::dispidPutNCFactors},
    {u"get_NCFactors", RN::dispidGetNCFactors},
    {u"IgnoreLinkFlags", RN::dispidIgnoreLinkFlags},
    {u"RampFactor", RN::dispidRampFactor},
    {u"UrbanFactor", RN::dispidUrbanFactor},
    {u"MinimumUrbanNetworkClass", RN::dispidMinimumUrbanNetworkClass},
    {u"FerryFactor", RN::dispidFerryFactor},
    {u"PiggyBackFactor", RN::dispidPiggyBackFactor},
    {u"ResidentsOnlyFactor", RN::dispidResidentsOnlyFactor},
    {u"EmergencyFactor", RN::dispidEmergencyFactor},
    {u"WinterFactor", RN::dispidWinterFactor},
    {u"TimeBlockingFactor", RN::dispidTimeBlockingFactor},
    {u"DeliveryFactor", RN::dispidDeliveryFactor},
    {u"OpenAllRestrictedRoads", RN::dispidOpenAllRestrictedRoads},
    {u"RespectBannedTurns", RN::dispidRespectBannedTurns},
    {u"RespectBlockedRoads", RN::dispidRespectBlockedRoads},
    {u"IgnoreAuthorizedVehiclesBannedTurn", RN::dispidIgnoreAuthorizedVehiclesBannedTurn},
    {u"LEZFactor", RN::dispidLEZFactor},
    {u"VehicleLEZClass", RN::dispidVehicleLEZClass},
    {u"StandardTollFactor", RN::dispidStandardTollFactor},
    {u"ExtraTollFactor", RN::dispidExtraTollFactor},
    {u"put_TrafficInformationFactors", RN::dispidPutTrafficInformationFactors},
    {u"get_TrafficInformationFactors", RN::dispidGetTrafficInformationFactors},
    {u"UseEmissionCalculation", RN::dispidUseEmissionCalculation},
    {u"MalusForAlternativeRoutes", RN::dispidMalusForAlternativeRoutes},
    {u"put_BlockCountries", RN::dispidPutBlockCountries},
    {u"get_BlockCountries", RN::dispidGetBlockCountries},
};

// A member of the driving options: its name, its own id and the road network member (with
// put or get) whose implementation it shares; 0 for the restriction pair, its own.
struct DrivingMember {
    const char16_t* name;
    DISPID id;
    // Put and get of one value usually share this id: put_UrbanFactor and get_UrbanFactor both
    // lead to RN::dispidUrbanFactor.
    DISPID network;
    // Gives the direction that the shared id leaves open. Where the network id already fixes it,
    // as with the speed profile, or there is none, as with OpenAllRestrictedRoads,
    // InvokeNetworkMember does not look at it.
    bool put;
};

// Marks the members that the driving options' DispatchInvoke handles in its own switch: besides
// the restriction pair, the toll cost extension and the ForceShortestTimeFactorTreshold members.
// Its table search passes over them.
constexpr DISPID kOwnMember = 0;

// The one list behind both the names and the forwarding of the driving options. An entry with a
// network id needs nothing more; one with kOwnMember also needs a case in DispatchInvoke, or
// calling it ends in DISP_E_MEMBERNOTFOUND.
constexpr DrivingMember kDrivingMembers[] = {
    {u"put_SpeedProfile", DO::dispidPutSpeedProfile, RN::dispidPutSpeedProfile, true},
    {u"get_SpeedProfile", DO::dispidGetSpeedProfile, RN::dispidGetSpeedProfile, false},
    {u"put_NCFactors", DO::dispidPutNCFactors, RN::dispidPutNCFactors, true},
    {u"get_NCFactors", DO::dispidGetNCFactors, RN::dispidGetNCFactors, false},
    {u"put_UrbanFactor", DO::dispidPutUrbanFactor, RN::dispidUrbanFactor, true},
    {u"get_UrbanFactor", DO::dispidGetUrbanFactor, RN::dispidUrbanFactor, false},
    {u"put_FerryFactor", DO::dispidPutFerryFactor, RN::dispidFerryFactor, true},
    {u"get_FerryFactor", DO::dispidGetFerryFactor, RN::dispidFerryFactor, false},
    {u"put_ResidentsOnlyFactor", DO::dispidPutResidentsOnlyFactor, RN::dispidResidentsOnlyFactor,
     true},
    {u"get_ResidentsOnlyFactor", DO::dispidGetResidentsOnlyFactor, RN::dispidResidentsOnlyFactor,
     false},
    {u"put_RampFactor", DO::dispidPutRampFactor, RN::dispidRampFactor, true},
    {u"get_RampFactor", DO::dispidGetRampFactor, RN::dispidRampFactor, false},
    {u"put_RespectRestrictions", DO::dispidPutRespectRestrictions, kOwnMember, true},
    {u"get_RespectRestrictions", DO::dispidGetRespectRestrictions, kOwnMember, false},
    {u"put_LEZFactor", DO::dispidPutLEZFactor, RN::dispidLEZFactor, true},
    {u"get_LEZFactor", DO::dispidGetLEZFactor, RN::dispidLEZFactor, false},
    {u"put_VehicleLEZClass", DO::dispidPutVehicleLEZClass, RN::dispidVehicleLEZClass, true},
    {u"get_VehicleLEZClass", DO::dispidGetVehicleLEZClass, RN::dispidVehicleLEZClass, false},
    {u"put_MinimumUrbanNetworkClass", DO::dispidPutMinimumUrbanNetworkClass,
     RN::dispidMinimumUrbanNetworkClass, true},
    {u"get_MinimumUrbanNetworkClass", DO::dispidGetMinimumUrbanNetworkClass,
     RN::dispidMinimumUrbanNetworkClass, false},
    {u"put_StandardTollFactor", DO::dispidPutStandardTollFactor, RN::dispidStandardTollFactor,
     true},
    {u"get_StandardTollFactor", DO::dispidGetStandardTollFactor, RN::dispidStandardTollFactor,
     false},
    {u"put_ExtraTollFactor", DO::dispidPutExtraTollFactor, RN::dispidExtraTollFactor, true},
    {u"get_ExtraTollFactor", DO::dispidGetExtraTollFactor, RN::dispidExtraTollFactor, false},
    {u"get_Speed", DO::dispidGetSpeed, RN::dispidSpeed, false},
    {u"put_EmergencyFactor", DO::dispidPutEmergencyFactor, RN::dispidEmergencyFactor, true},
    {u"get_EmergencyFactor", DO::dispidGetEmergencyFactor, RN::dispidEmergencyFactor, false},
    {u"put_WinterFactor", DO::dispidPutWinterFactor, RN::dispidWinterFactor, true},
    {u"get_WinterFactor", DO::dispidGetWinterFactor, RN::dispidWinterFactor, false},
    {u"put_TimeBlockingFactor", DO::dispidPutTimeBlockingFactor, RN::dispidTimeBlockingFactor,
     true},
    {u"get_TimeBlockingFactor", DO::dispidGetTimeBlockingFactor, RN::dispidTimeBlockingFactor,
     false},
    {u"put_DeliveryFactor", DO::dispidPutDeliveryFactor, RN::dispidDeliveryFactor, true},
    {u"get_DeliveryFactor", DO::dispidGetDeliveryFactor, RN::dispidDeliveryFactor, false},
    {u"put_IgnoreAuthorizedVehiclesBannedTurn", DO::dispidPutIgnoreAuthorizedVehiclesBannedTurn,
     RN::dispidIgnoreAuthorizedVehiclesBannedTurn, true},
    {u"get_IgnoreAuthorizedVehiclesBannedTurn", DO::dispidGetIgnoreAuthorizedVehiclesBannedTurn,
     RN::dispidIgnoreAuthorizedVehiclesBannedTurn, false},
    {u"put_TrafficInformationFactors", DO::dispidPutTrafficInformationFactors,
     RN::dispidPutTrafficInformationFactors, true},
    {u"get_TrafficInformationFactors", DO::dispidGetTrafficInformationFactors,
     RN::dispidGetTrafficInformationFactors, false},
    {u"put_IgnoreLinkFlags", DO::dispidPutIgnoreLinkFlags, RN::dispidIgnoreLinkFlags, true},
    {u"get_IgnoreLinkFlags", DO::dispidGetIgnoreLinkFlags, RN::dispidIgnoreLinkFlags, false},
    {u"OpenAllRestrictedRoads", DO::dispidOpenAllRestrictedRoads, RN::dispidOpenAllRestrictedRoads,
     true},
    {u"put_PiggyBackFactor", DO::dispidPutPiggyBackFactor, RN::dispidPiggyBackFactor, true},
    {u"get_PiggyBackFactor", DO::dispidGetPiggyBackFactor, RN::dispidPiggyBackFactor, false},
    {u"put_SpeedForLinkDistance", DO::dispidPutSpeedForLinkDistance, RN::dispidSpeedForLinkDistance,
     true},
    {u"get_SpeedForLinkDistance", DO::dispidGetSpeedForLinkDistance, RN::dispidSpeedForLinkDistance,
     false},
    {u"put_UseTollCostExtension", DO::dispidPutUseTollCostExtension, kOwnMember, true},
    {u"get_UseTollCostExtension", DO::dispidGetUseTollCostExtension, kOwnMember, false},
    {u"put_UseEmissionCalculation", DO::dispidPutUseEmissionCalculation,
     RN::dispidUseEmissionCalculation, true},
    {u"get_UseEmissionCalculation", DO::dispidGetUseEmissionCalculation,
     RN::dispidUseEmissionCalculation, false},
    {u"put_ForceShortestTimeFactorTreshold", DO::dispidPutForceShortestTimeFactorTreshold,
     kOwnMember, true},
    {u"get_ForceShortestTimeFactorTreshold", DO::dispidGetForceShortestTimeFactorTreshold,
     kOwnMember, false},
};

constexpr size_t kDrivingMemberCount = std::size(kDrivingMembers);

// Copies name and id out of the member table at compile time, so the name list cannot get out of
// step with the table that DispatchInvoke searches.
constexpr std::array<DispatchName, kDrivingMemberCount> DrivingNames() {
    std::array<DispatchName, kDrivingMemberCount> names{};
    for (size_t i = 0; i < kDrivingMemberCount; ++i) {
        names[i] = {kDrivingMembers[i].name, kDrivingMembers[i].id};
    }
    return names;
}

// Has static storage, so the span that DispatchNames returns over it stays valid for as long as
// the program runs.
constexpr std::array<DispatchName, kDrivingMemberCount> kDrivingNames = DrivingNames();

// The country variant of put_BlockCountries, taken as given (a reference to a variant is
// followed).
const VARIANT* CountriesArgument(const DISPPARAMS* params) {
    // The first argument stands last in rgvarg. The caller has to make sure there is at least one
    // argument, as otherwise the index wraps. The value is not converted, because a country list
    // may come as a single value or as an array.
    const VARIANT& given = params->rgvarg[params->cArgs - 1];
    if (given.vt == (VT_BYREF | VT_VARIANT)) {
        return given.pvarVal;
    }
    return &given;
}

} // namespace

// Common target of both interfaces: the network options pass their own id, the driving options the
// id from their table. put decides only for members that are values; methods with a put_ and a
// get_ id take the direction from the id.
HRESULT CRouteOptions::InvokeNetworkMember(DISPID id, bool put, DISPPARAMS* params, VARIANT* result,
                                           UINT* argErr) {
    using Self = CRouteOptions;
    // Binds a setter and getter pair to the current call. It captures put and the argument
    // pointers by reference, so the cases below have only to name the two members.
    const auto factor = [&](HRESULT (Self::*setter)(SHORT, SHORT),
                            HRESULT (Self::*getter)(SHORT, SHORT*)) {
        return InvokeSectionValue<SHORT>(
            put, params, result, argErr, VT_I2,
            [&](SHORT section, SHORT value) { return (this->*setter)(section, value); },
            [&](SHORT section, SHORT* value) { return (this->*getter)(section, value); });
    };
    // Same as factor but with VT_BOOL, so arguments and results are converted as flags. The SHORT
    // lambdas fit because VARIANT_BOOL is a 16-bit integer as well.
    const auto flag = [&](HRESULT (Self::*setter)(SHORT, VARIANT_BOOL),
                          HRESULT (Self::*getter)(SHORT, VARIANT_BOOL*)) {
        return InvokeSectionValue<SHORT>(
            put, params, result, argErr, VT_BOOL,
            [&](SHORT section, SHORT value) { return (this->*setter)(section, value); },
            [&](SHORT section, SHORT* value) { return (this->*getter)(section, value); });
    };
    // Large enough for the section and the eight class factors. Methods with fewer arguments pass
    // a shorter span over it, as the span's length sets the expected argument count.
    std::array<SHORT, kNetworkClasses + 1> values{};
    switch (id) {
    case RN::dispidPutSpeedProfile:
    case RN::dispidGetSpeedProfile:
        // Passes DISPATCH_METHOD as a constant, since the flags of the call were already tested by
        // the DispatchInvoke that led here.
        return InvokeSpeedProfile(id == RN::dispidPutSpeedProfile, DISPATCH_METHOD, params, argErr);
    case RN::dispidSpeed: {
        // Section (optional), network class, speed category.
        const UINT shift = params->cArgs - params->cNamedArgs < 3 ? 1 : 0;
        std::array<SHORT, 3> cell{};
        // With two arguments shift is 1: cell[0] stays 0, the defaults, and positions 0 and 1 fill
        // network class and speed category. With three, k starts at 0 and a section passed as
        // omitted also reads as 0. With one, the category is missing and the read fails.
        for (UINT k = shift; k < cell.size(); ++k) {
            const HRESULT hr = ReadShort(params, k - shift, k == 0, cell[k], argErr);
            if (FAILED(hr)) {
                return hr;
            }
        }
        SHORT speed = 0;
        const HRESULT hr = get_Speed(cell[0], cell[1], cell[2], &speed);
        if (SUCCEEDED(hr) && result != nullptr) {
            // The caller's result is replaced: its previous value is ours to release first.
            VariantClear(result);
            result->vt = VT_I2;
            result->iVal = speed;
        }
        return hr;
    }
    case RN::dispidSpeedForLinkDistance:
        return InvokeRouteValue<SHORT>(
            put, params, result, argErr, VT_I2,
            [&](SHORT value) { return put_SpeedForLinkDistance(value); },
            [&](SHORT* value) { return get_SpeedForLinkDistance(value); });
    case RN::dispidPutNCFactors:
        return InvokeShorts(params, argErr, values, kNetworkClasses + 1, true, VT_I2, [&](auto v) {
            return put_NCFactors(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
        });
    case RN::dispidGetNCFactors:
        // v is a copy of the span, not of the numbers, so the addresses passed here point into
        // values, from which InvokeShorts writes the outputs.
        return InvokeShorts(params, argErr, values, 1, true, VT_I2, [&](auto v) {
            return get_NCFactors(v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
        });
    case RN::dispidIgnoreLinkFlags:
        return InvokeRouteValue<SHORT>(
            put, params, result, argErr, VT_BOOL,
            [&](SHORT value) { return put_IgnoreLinkFlags(value); },
            [&](SHORT* value) { return get_IgnoreLinkFlags(value); });
    case RN::dispidRampFactor:
        return factor(&Self::put_RampFactor, &Self::get_RampFactor);
    case RN::dispidUrbanFactor:
        return factor(&Self::put_UrbanFactor, &Self::get_UrbanFactor);
    case RN::dispidMinimumUrbanNetworkClass:
        return factor(&Self::put_MinimumUrbanNetworkClass, &Self::get_MinimumUrbanNetworkClass);
    case RN::dispidFerryFactor:
        return factor(&Self::put_FerryFactor, &Self::get_FerryFactor);
    case RN::dispidPiggyBackFactor:
        return factor(&Self::put_PiggyBackFactor, &Self::get_PiggyBackFactor);
    case RN::dispidResidentsOnlyFactor:
        return factor(&Self::put_ResidentsOnlyFactor, &Self::get_ResidentsOnlyFactor);
    case RN::dispidEmergencyFactor:
        return factor(&Self::put_EmergencyFactor, &Self::get_EmergencyFactor);
    case RN::dispidWinterFactor:
        return factor(&Self::put_WinterFactor, &Self::get_WinterFactor);
    case RN::dispidTimeBlockingFactor:
        return factor(&Self::put_TimeBlockingFactor, &Self::get_TimeBlockingFactor);
    case RN::dispidDeliveryFactor:
        return factor(&Self::put_DeliveryFactor, &Self::get_DeliveryFactor);
    case RN::dispidLEZFactor:
        return factor(&Self::put_LEZFactor, &Self::get_LEZFactor);
    case RN::dispidStandardTollFactor:
        return factor(static_cast<HRESULT (Self::*)(SHORT, SHORT)>(&Self::put_StandardTollFactor),
                      static_cast<HRESULT (Self::*)(SHORT, SHORT*)>(&Self::get_StandardTollFactor));
    case RN::dispidExtraTollFactor:
        return factor(static_cast<HRESULT (Self::*)(SHORT, SHORT)>(&Self::put_ExtraTollFactor),
                      static_cast<HRESULT (Self::*)(SHORT, SHORT*)>(&Self::get_ExtraTollFactor));
    case RN::dispidOpenAllRestrictedRoads:
        // A span of one element whose only argument is the optional section, so the method can be
        // called with no argument at all and then works on the defaults.
        return InvokeShorts(params, argErr, std::span<SHORT>(values.data(), 1), 1, true, VT_I2,
                            [&](auto v) { return OpenAllRestrictedRoads(v[0]); });
    case RN::dispidRespectBannedTurns:
        return flag(&Self::put_RespectBannedTurns, &Self::get_RespectBannedTurns);
    case RN::dispidRespectBlockedRoads:
        return flag(&Self::put_RespectBlockedRoads, &Self::get_RespectBlockedRoads);
    case RN::dispidIgnoreAuthorizedVehiclesBannedTurn:
        return flag(&Self::put_IgnoreAuthorizedVehiclesBannedTurn,
                    &Self::get_IgnoreAuthorizedVehiclesBannedTurn);
    case RN::dispidVehicleLEZClass:
        return InvokeRouteValue<LONG>(
            put, params, result, argErr, VT_I4,
            [&](LONG value) { return put_VehicleLEZClass(value); },
            [&](LONG* value) { return get_VehicleLEZClass(value); });
    case RN::dispidPutTrafficInformationFactors:
        // No section here, so sectionFirst is false and exactly three arguments are required.
        return InvokeShorts(
            params, argErr, std::span<SHORT>(values.data(), 3), 3, false, VT_I2,
            [&](auto v) { return put_TrafficInformationFactors(v[0], v[1], v[2]); });
    case RN::dispidGetTrafficInformationFactors:
        // Zero inputs: all three arguments are outputs and have to be references.
        return InvokeShorts(
            params, argErr, std::span<SHORT>(values.data(), 3), 0, false, VT_I2,
            [&](auto v) { return get_TrafficInformationFactors(&v[0], &v[1], &v[2]); });
    case RN::dispidUseEmissionCalculation:
        return InvokeRouteValue<SHORT>(
            put, params, result, argErr, VT_BOOL,
            [&](SHORT value) { return put_UseEmissionCalculation(value); },
            [&](SHORT* value) { return get_UseEmissionCalculation(value); });
    case RN::dispidMalusForAlternativeRoutes:
        return InvokeSectionValue<LONG>(
            put, params, result, argErr, VT_I4,
            [&](SHORT section, LONG value) {
                return put_MalusForAlternativeRoutes(section, value);
            },
            [&](SHORT section, LONG* value) {
                return get_MalusForAlternativeRoutes(section, value);
            });
    case RN::dispidPutBlockCountries: {
        if (params->cArgs != 2 || params->cNamedArgs != 0) {
            return DISP_E_BADPARAMCOUNT;
        }
        SHORT positive = 0;
        // The second argument is converted before put_BlockCountries is called, so one that cannot
        // be read as a number leaves the country list unchanged.
        const HRESULT hr = ReadShort(params, 1, false, positive, argErr);
        if (FAILED(hr)) {
            return hr;
        }
        return put_BlockCountries(*CountriesArgument(params), positive);
    }
    case RN::dispidGetBlockCountries: {
        if (params->cArgs != 2 || params->cNamedArgs != 0) {
            return DISP_E_BADPARAMCOUNT;
        }
        // With exactly two arguments, index 1 is the first, the list, and index 0 the second, the
        // flag. The list has to be a reference to a variant, because the array written to it would
        // not fit a typed reference.
        VARIANT& countries = params->rgvarg[1];
        VARIANT* positive = OutputArgument(params, 1, VT_BOOL);
        if (countries.vt != (VT_BYREF | VT_VARIANT) || countries.pvarVal == nullptr ||
            positive == nullptr) {
            return DISP_E_TYPEMISMATCH;
        }
        // The list is built in an owned local and handed over only on success, so after a failure
        // the caller's variant is unchanged and the local one is released here.
        OwnedVariant list;
        VARIANT_BOOL positiveList = VARIANT_FALSE;
        const HRESULT hr = get_BlockCountries(&list.Get(), &positiveList);
        if (SUCCEEDED(hr)) {
            // The caller's old value is replaced: the caller handed it over with the argument.
            VariantClear(countries.pvarVal);
            *countries.pvarVal = list.Release();
            WriteOutput(*positive, VT_BOOL, positiveList);
        }
        return hr;
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

std::span<const DispatchName>
CRouteOptions::DispatchNames(const IRoadNetworkOptions* /*tag*/) const noexcept {
    // A static table, so the returned span does not depend on the life of the object.
    return kRoadNetworkNames;
}

HRESULT CRouteOptions::DispatchInvoke(const IRoadNetworkOptions* /*tag*/, DISPID id, WORD flags,
                                      DISPPARAMS& paramsGiven, VARIANT* result, UINT* argErr) {
    DISPPARAMS* params = &paramsGiven;
    if (DispatchNameOf(kRoadNetworkNames, id) == nullptr) {
        return DISP_E_MEMBERNOTFOUND;
    }
    // Either put flag selects writing and wins over the others. Without one, both a property get
    // and a method call lead to reading, so RampFactor called as a method answers the value.
    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    if (!put && (flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) == 0) {
        return DISP_E_MEMBERNOTFOUND;
    }
    return InvokeNetworkMember(id, put, params, result, argErr);
}

std::span<const DispatchName>
CRouteOptions::DispatchNames(const IDrivingOptions* /*tag*/) const noexcept {
    return kDrivingNames;
}

HRESULT CRouteOptions::DispatchInvoke(const IDrivingOptions* /*tag*/, DISPID id, WORD flags,
                                      DISPPARAMS& paramsGiven, VARIANT* result, UINT* argErr) {
    DISPPARAMS* params = &paramsGiven;
    // Every member of this interface is a method, with put and get under separate names, so
    // property flags alone are refused and the direction comes from the id.
    if ((flags & DISPATCH_METHOD) == 0) {
        return DISP_E_MEMBERNOTFOUND;
    }
    // Holds the section and the two flags of the restriction pair; the other members do not use
    // it.
    std::array<SHORT, 3> pair{};
    switch (id) {
    // These cases are the entries marked kOwnMember in the table; every other id drops through the
    // default to the search below.
    case DO::dispidPutRespectRestrictions:
        return InvokeShorts(params, argErr, pair, 3, true, VT_BOOL,
                            [&](auto v) { return put_RespectRestrictions(v[0], v[1], v[2]); });
    case DO::dispidGetRespectRestrictions:
        return InvokeShorts(params, argErr, pair, 1, true, VT_BOOL,
                            [&](auto v) { return get_RespectRestrictions(v[0], &v[1], &v[2]); });
    case DO::dispidPutUseTollCostExtension:
    case DO::dispidGetUseTollCostExtension:
        // The put takes its value from the last argument, and the get answers through result, not
        // through a by-reference argument as the restriction pair does.
        return InvokeRouteValue<SHORT>(
            id == DO::dispidPutUseTollCostExtension, params, result, argErr, VT_BOOL,
            [&](SHORT value) { return put_UseTollCostExtension(value); },
            [&](SHORT* value) { return get_UseTollCostExtension(value); });
    case DO::dispidPutForceShortestTimeFactorTreshold:
    case DO::dispidGetForceShortestTimeFactorTreshold:
        return InvokeRouteValue<SHORT>(
            id == DO::dispidPutForceShortestTimeFactorTreshold, params, result, argErr, VT_I2,
            [&](SHORT value) { return put_ForceShortestTimeFactorTreshold(value); },
            [&](SHORT* value) { return get_ForceShortestTimeFactorTreshold(value); });
    default:
        break;
    }
    // Translates the id and forwards the same arguments. get_UrbanFactor, for example, becomes
    // RN::dispidUrbanFactor with put false, and then reads an optional section and answers through
    // result.
    for (const DrivingMember& member : kDrivingMembers) {
        if (member.id == id && member.network != kOwnMember) {
            return InvokeNetworkMember(member.network, member.put, params, result, argErr);
        }
    }
    // Reached by an unknown id, and by an own member without a case in the switch above.
    return DISP_E_MEMBERNOTFOUND;
}

} // namespace rtg
