// The options of road-editor project roads per section, and the host's break calculator.

#include "routing/options/OptionTemplates.h"

namespace rtg {

namespace {

// The lowest malus accepted: -99 passes, -100 is refused. The banned-turn costs below share this
// bound.
constexpr int16_t kMinMalus = -99;

// Both ends belong to the range. The setters turn a false into the error text they hand to
// PutNative, so the range is checked before any section is looked up.
bool IsMalusValue(SHORT value) noexcept {
    return value >= kMinMalus && value <= MalusValue::kBlocked;
}

// Registered in the Global Interface Table, so the routing worker gets a pointer valid on its
// own thread.
constexpr int32_t kRegisteredOnly = 1;

// The identity of an object (null for null).
ComPtr<IUnknown> ObjectIdentity(IUnknown* object) {
    // COM promises equal pointers for one object only for the IUnknown obtained by QueryInterface;
    // other interface pointers of the same object may differ, so these results are compared
    // instead of the raw pointers.
    ComPtr<IUnknown> identity;
    if (object != nullptr) {
        object->QueryInterface(IID_IUnknown, identity.PutVoid());
    }
    return identity;
}

} // namespace

HRESULT CRouteOptions::put_IgnoreFreeForProjectBannedTurns(SHORT section, VARIANT_BOOL ignore) {
    return PutNative(
        u"put_IgnoreFreeForProjectBannedTurns", IID_IDrivingOptions, nullptr, true, [&] {
            // Any non-zero VARIANT_BOOL counts as true, so a caller that passes 1 is served like
            // one that passes VARIANT_TRUE (-1). The comparison with S_OK tells PutNative whether
            // the stored option changed.
            return SetOption(m_Sections.Find(section, true).IgnoreFreeForProjectBannedTurns,
                             ignore != VARIANT_FALSE) == S_OK;
        });
}

HRESULT CRouteOptions::get_IgnoreFreeForProjectBannedTurns(SHORT section, VARIANT_BOOL* ignore) {
    if (ignore == nullptr) {
        return E_POINTER;
    }
    return GetNative(u"get_IgnoreFreeForProjectBannedTurns", IID_IDrivingOptions, [&] {
        *ignore =
            SectionForRead(section).IgnoreFreeForProjectBannedTurns ? VARIANT_TRUE : VARIANT_FALSE;
    });
}

HRESULT CRouteOptions::put_FreeForProjectSegmentsMalus(SHORT section, SHORT malus) {
    return PutNative(
        u"put_FreeForProjectSegmentsMalus", IID_IDrivingOptions,
        IsMalusValue(malus) ? nullptr : u"Invalid Factor", true, [&] {
            return SetOption(m_Sections.Find(section, true).FreeForProjectSegmentsMalus, malus) ==
                   S_OK;
        });
}

HRESULT CRouteOptions::get_FreeForProjectSegmentsMalus(SHORT section, SHORT* malus) {
    if (malus == nullptr) {
        return E_POINTER;
    }
    return GetNative(u"get_FreeForProjectSegmentsMalus", IID_IDrivingOptions,
                     [&] { *malus = SectionForRead(section).FreeForProjectSegmentsMalus; });
}

HRESULT CRouteOptions::put_BlockedForProjectSegmentsMalus(SHORT section, SHORT malus) {
    return PutNative(u"put_BlockedForProjectSegmentsMalus", IID_IDrivingOptions,
                     IsMalusValue(malus) ? nullptr : u"Invalid Factor", true, [&] {
                         return SetOption(
                                    m_Sections.Find(section, true).BlockedForProjectSegmentsMalus,
                                    malus) == S_OK;
                     });
}

HRESULT CRouteOptions::get_BlockedForProjectSegmentsMalus(SHORT section, SHORT* malus) {
    if (malus == nullptr) {
        return E_POINTER;
    }
    return GetNative(u"get_BlockedForProjectSegmentsMalus", IID_IDrivingOptions,
                     [&] { *malus = SectionForRead(section).BlockedForProjectSegmentsMalus; });
}

// The costs pass the same range check as the two malus values and report the same text, so a
// change to IsMalusValue changes what all three setters accept.
HRESULT CRouteOptions::put_FreeForProjectBannedTurnCosts(SHORT section, SHORT costs) {
    return PutNative(
        u"put_FreeForProjectBannedTurnCosts", IID_IDrivingOptions,
        IsMalusValue(costs) ? nullptr : u"Invalid Factor", true, [&] {
            return SetOption(m_Sections.Find(section, true).FreeForProjectBannedTurnCosts, costs) ==
                   S_OK;
        });
}

HRESULT CRouteOptions::get_FreeForProjectBannedTurnCosts(SHORT section, SHORT* costs) {
    if (costs == nullptr) {
        return E_POINTER;
    }
    return GetNative(u"get_FreeForProjectBannedTurnCosts", IID_IDrivingOptions,
                     [&] { *costs = SectionForRead(section).FreeForProjectBannedTurnCosts; });
}

HRESULT CRouteOptions::put_BreakCalculator(IUnknown* breakCalculator) {
    return Guard(u"put_BreakCalculator", IID_IExternalBreaks, [&]() -> HRESULT {
        // One lock covers the comparison and the replacement, so the calculator compared is still
        // the one being replaced.
        const RouteLock lock(m_Lock, m_InUse);
        // Stays null when no calculator is set; a null argument then compares as equal and nothing
        // is registered.
        ComPtr<IUnknown> held;
        if (m_General.BreakCalculator.IsSet()) {
            m_General.BreakCalculator.Get(held.PutVoid());
        }
        // The same calculator handed in through another of its interfaces is recognised here and
        // keeps its registration.
        if (ObjectIdentity(held.Get()).Get() == ObjectIdentity(breakCalculator).Get()) {
            return S_OK;
        }
        // A registration that fails leaves the holder empty; the calculator is optional.
        m_General.BreakCalculator.Set(IID_IBreakCalculator, breakCalculator, kRegisteredOnly);
        return S_FALSE;
    });
}

} // namespace rtg
