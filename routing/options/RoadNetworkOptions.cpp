// The road network options: the speed profile of a section.

#include "routing/options/OptionTemplates.h"
#include "routing/options/OptionVariants.h"

#include <array>

namespace rtg {

namespace {

constexpr SHORT kMaxSpeedValue = 255;
constexpr uint8_t kNoSpeedLimit = 255;
// maxSpeed and the fifteen speeds.
constexpr size_t kProfileArguments = 16;
constexpr size_t kProfileBytes = 16;

bool IsSpeedValue(SHORT value) noexcept {
    return value >= 0 && value <= kMaxSpeedValue;
}

} // namespace

HRESULT CRouteOptions::put_SpeedProfile(SHORT section, SHORT maxSpeed, SHORT motorWayFast,
                                        SHORT motorWaySlow, SHORT nc1Fast, SHORT nc1Slow,
                                        SHORT nc2Fast, SHORT nc2Slow, SHORT nc3Fast, SHORT nc3Slow,
                                        SHORT nc4Fast, SHORT nc4Slow, SHORT nc5Fast, SHORT nc5Slow,
                                        SHORT nc6Fast, SHORT nc6Slow, SHORT noCar) {
    const std::array<SHORT, kProfileArguments> values = {
        maxSpeed, motorWayFast, motorWaySlow, nc1Fast, nc1Slow, nc2Fast, nc2Slow, nc3Fast,
        nc3Slow,  nc4Fast,      nc4Slow,      nc5Fast, nc5Slow, nc6Fast, nc6Slow, noCar};
    bool valid = true;
    for (const SHORT value : values) {
        valid = valid && IsSpeedValue(value);
    }
    return PutNative(
        u"put_SpeedProfile", IID_IRoadNetworkOptions,
        valid ? nullptr : u"Irresponsible speed (limit is 255)", true, [&] {
            CSectionOptions& target = m_Sections.Find(section, true);
            SpeedProfileTable& profile = target.SpeedProfile;
            // The comparison uses the argument, so a maximum of 0 (stored as 255) is a change
            // on every call.
            bool changed = static_cast<SHORT>(profile.m_VMax) != maxSpeed;
            profile.m_VMax = maxSpeed == 0 ? kNoSpeedLimit : static_cast<uint8_t>(maxSpeed);
            // The pairs as the new maximum caps them: byte 2 nc is category 0, 2 nc + 1 is 7.
            std::array<uint8_t, kProfileBytes> pairs{};
            for (size_t nc = 0; nc < kNetworkClasses; ++nc) {
                const int networkClass = static_cast<int>(nc);
                pairs[2 * nc] = target.GetSpeed(networkClass, 0);
                pairs[2 * nc + 1] = target.GetSpeed(networkClass, kSpeedCategories - 1);
            }
            for (size_t i = 0; i + 1 < kProfileBytes; ++i) {
                changed = SetOption(pairs[i], values[i + 1]) == S_OK || changed;
            }
            // The class without cars is flat at the NoCar speed.
            changed = SetOption(pairs[kProfileBytes - 1], noCar) == S_OK || changed;
            for (size_t nc = 0; nc < kNetworkClasses; ++nc) {
                profile.FillRow(static_cast<int>(nc), pairs[2 * nc], pairs[2 * nc + 1]);
            }
            return changed;
        });
}

HRESULT CRouteOptions::get_SpeedProfile(SHORT section, SHORT* maxSpeed, SHORT* motorWayFast,
                                        SHORT* motorWaySlow, SHORT* nc1Fast, SHORT* nc1Slow,
                                        SHORT* nc2Fast, SHORT* nc2Slow, SHORT* nc3Fast,
                                        SHORT* nc3Slow, SHORT* nc4Fast, SHORT* nc4Slow,
                                        SHORT* nc5Fast, SHORT* nc5Slow, SHORT* nc6Fast,
                                        SHORT* nc6Slow, SHORT* noCar) {
    const std::array<SHORT*, kProfileArguments> outputs = {
        maxSpeed, motorWayFast, motorWaySlow, nc1Fast, nc1Slow, nc2Fast, nc2Slow, nc3Fast,
        nc3Slow,  nc4Fast,      nc4Slow,      nc5Fast, nc5Slow, nc6Fast, nc6Slow, noCar};
    for (SHORT* output : outputs) {
        if (output == nullptr) {
            return E_POINTER;
        }
    }
    return GetNative(u"get_SpeedProfile", IID_IRoadNetworkOptions, [&] {
        const CSectionOptions& source = SectionForRead(section);
        *maxSpeed = source.SpeedProfile.m_VMax;
        for (size_t i = 1; i < kProfileArguments; ++i) {
            const int nc = static_cast<int>((i - 1) / 2);
            const int category = (i - 1) % 2 == 0 ? 0 : kSpeedCategories - 1;
            *outputs[i] = source.GetSpeed(nc, category);
        }
    });
}

HRESULT CRouteOptions::InvokeSpeedProfile(bool put, WORD flags, DISPPARAMS* params, UINT* argErr) {
    constexpr UINT kArguments = kProfileArguments + 1;
    if ((flags & DISPATCH_METHOD) == 0 || params == nullptr) {
        return DISP_E_MEMBERNOTFOUND;
    }
    if (params->cArgs != kArguments || params->cNamedArgs != 0) {
        return DISP_E_BADPARAMCOUNT;
    }
    // Argument k (0 = section) sits at rgvarg[kArguments - 1 - k].
    std::array<SHORT, kArguments> values{};
    const auto fail = [&](UINT position, HRESULT hr) {
        if (argErr != nullptr) {
            *argErr = position;
        }
        return hr;
    };
    for (UINT k = 0; k < kArguments; ++k) {
        const UINT position = kArguments - 1 - k;
        if (put || k == 0) {
            OwnedVariant converted;
            const HRESULT hr =
                VariantChangeType(&converted.Get(), &params->rgvarg[position], 0, VT_I2);
            if (FAILED(hr)) {
                return fail(position, hr);
            }
            values[k] = converted.Get().iVal;
        } else {
            const VARTYPE vt = params->rgvarg[position].vt;
            if (vt != (VT_BYREF | VT_I2) && vt != (VT_BYREF | VT_VARIANT)) {
                return fail(position, DISP_E_TYPEMISMATCH);
            }
        }
    }
    auto& v = values;
    if (put) {
        return put_SpeedProfile(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10],
                                v[11], v[12], v[13], v[14], v[15], v[16]);
    }
    const HRESULT hr =
        get_SpeedProfile(v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9],
                         &v[10], &v[11], &v[12], &v[13], &v[14], &v[15], &v[16]);
    if (FAILED(hr)) {
        return hr;
    }
    for (UINT k = 1; k < kArguments; ++k) {
        VARIANT& out = params->rgvarg[kArguments - 1 - k];
        if (out.vt == (VT_BYREF | VT_I2)) {
            *out.piVal = v[k];
        } else {
            VariantClear(out.pvarVal);
            out.pvarVal->vt = VT_I2;
            out.pvarVal->iVal = v[k];
        }
    }
    return hr;
}

} // namespace rtg
