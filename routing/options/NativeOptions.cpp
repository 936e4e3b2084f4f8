// The native route options: the IRouteOptions chain, one implementation for every version.
//
// put_BlockCountries reads the country variant into a list of its own and stores it only when
// the reader accepts it: a refused variant answers E_INVALIDARG and leaves the blocked countries
// and their flag as they were, so a bad call loses no setting.

#include "routing/base/RouteLock.h"
#include "routing/base/RtgException.h"
#include "routing/options/OptionTemplates.h"
#include "routing/options/OptionVariants.h"
#include "routing/options/RouteOptions.h"

#include <algorithm>
#include <array>

namespace rtg {

namespace {

// The bounds from here to kMaxUTurnMalus are inclusive. Several setters repeat them as digits in
// their error texts, such as 0..100 or 110..200, so a changed bound needs its text changed as
// well.
constexpr int32_t kMaxTimeFactor = 100;
// Agrees with the last alternative that GeneralOptions::GetAlternativeRange accepts. The indexes 0
// to 4 make five routes, which is also kMaxRoutesToCalc.
constexpr int32_t kMaxAltRoutes = 4;
constexpr int32_t kMinAltRouteMalus = 110;
constexpr int32_t kMaxAltRouteMalus = 200;
// The largest value of a uint8_t. put_Speed and put_AdditionalSpeed narrow to that type after the
// check, so a higher limit would make the stored speeds wrap.
constexpr int32_t kMaxSpeed = 255;
constexpr int16_t kMaxOptimizeSequenceMode = 6;
constexpr int32_t kMinRoutesToCalc = 1;
constexpr int32_t kMaxRoutesToCalc = 5;
// Must stay within 65535, because GeneralOptions::UTurnMalus is a uint16_t while the setter takes
// a LONG.
constexpr LONG kMaxUTurnMalus = 50000;
// Equals the number of speed or factor parameters in the interface methods. The arrays built from
// those parameters use it as their size, and their loops fill table elements 0 to 11.
constexpr int kClassCount = 12;
// Elements of the speed and cost factor tables beyond the twelve classes.
constexpr size_t kResidentsIndex = 14;
// The setters here store the ferry factor as one of two values, this one or MalusValue::kBlocked.
constexpr int16_t kFerriesAllowed = 0;

// Compares with VARIANT_FALSE rather than VARIANT_TRUE, which is -1. A caller that passes 1 for
// true is therefore understood as well.
bool IsSet(VARIANT_BOOL flag) noexcept {
    return flag != VARIANT_FALSE;
}

// COM callers may test for exactly VARIANT_TRUE (-1), so a bool must not be handed out by plain
// conversion, which would give 1.
VARIANT_BOOL AsFlag(bool value) noexcept {
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

// The lower bound matters because SHORT is signed: -1 would become 255 when narrowed to uint8_t.
// The cost factor setters use the same range for their values.
bool InSpeedRange(SHORT value) noexcept {
    return value >= 0 && value <= kMaxSpeed;
}

// Compares and stores; true when the stored value differed.
template <class Field, class Value> bool Store(Field& field, Value value) {
    return SetOption(field, value) == S_OK;
}

// The section options of a native section argument: the sign of a cost-factor section carries
// CostFactorsActive, -1 - s being the section of a negative s.
int16_t CostFactorSection(SHORT section) noexcept {
    // Section 2 stays 2; -3 gives -1 - (-3) = 2, and -1 gives 0. The shift by one lets section 0
    // have a negative form too, and -32768 maps to 32767, so the cast loses nothing.
    return section >= 0 ? section : static_cast<int16_t>(-1 - section);
}

} // namespace

// --- IRouteOptions --------------------------------------------------------------------------

HRESULT CRouteOptions::put_TimeFactor(SHORT section, INT timeFactor) {
    // The range depends on the argument alone, so it is tested before PutNative is entered. The
    // outcome travels as the error text, with nullptr standing for a valid argument; most setters
    // with a range follow this pattern.
    const bool valid = timeFactor >= 0 && timeFactor <= kMaxTimeFactor;
    // The lambda does the store and returns whether the value differed, so setting the same factor
    // twice reports no change the second time.
    return PutNative(u"put_TimeFactor", IID_IRouteOptions,
                     valid ? nullptr : u"Incorrect TimeFactor(0..100)", true,
                     [&] { return Store(m_Sections.Find(section, true).TimeFactor, timeFactor); });
}

HRESULT CRouteOptions::put_MaxLinkRad(INT maxLinkRad) {
    return Guard(u"put_MaxLinkRad", IID_IRouteOptions,
                 [&]() -> HRESULT { return SetMaxLinkRad(maxLinkRad); });
}

// Accepts the call and ignores both arguments, so callers that still set a link mode get S_OK and
// no option changes.
HRESULT CRouteOptions::put_Linkmode(SHORT /*section*/, INT /*linkmode*/) {
    return S_OK;
}

HRESULT CRouteOptions::put_AltRoutes(SHORT section, INT altRoutes) {
    // Zero is valid and asks for no alternatives. The number belongs to one section's options;
    // get_MaxAltRoutes forms the largest over all of them.
    const bool valid = altRoutes >= 0 && altRoutes <= kMaxAltRoutes;
    return PutNative(u"put_AltRoutes", IID_IRouteOptions,
                     valid ? nullptr : u"Invalid amount of alternatives(0..4)", false,
                     [&] { return Store(m_Sections.Find(section, true).AltRoutes, altRoutes); });
}

HRESULT CRouteOptions::put_Speed(SHORT section, SHORT speed1, SHORT speed2, SHORT speed3,
                                 SHORT speed4, SHORT speed5, SHORT speed6, SHORT speed7,
                                 SHORT speed8, SHORT speed9, SHORT speed10, SHORT speed11,
                                 SHORT speed12) {
    // The parameter order is the table order: speed1 goes to element 0 and speed12 to element 11.
    const std::array<SHORT, kClassCount> speeds = {speed1, speed2,  speed3,  speed4,
                                                   speed5, speed6,  speed7,  speed8,
                                                   speed9, speed10, speed11, speed12};
    // All twelve speeds are tested together before the first is stored, so the error text covers
    // the call as a whole and does not tell which argument was out of range.
    const bool valid = std::all_of(speeds.begin(), speeds.end(), InSpeedRange);
    return PutNative(u"put_Speed", IID_IRouteOptions,
                     valid ? nullptr : u"One argument is not in range [0.. 255]", true, [&] {
                         CSectionOptions& options = m_Sections.Find(section, true);
                         // Only elements 0 to 11 are written. The residents' speed at
                         // kResidentsIndex belongs to put_AdditionalSpeed and survives this call.
                         // The derivation comes after the loop so that it runs with all twelve new
                         // speeds in place.
                         for (size_t i = 0; i < speeds.size(); ++i) {
                             options.Speed[i] = static_cast<uint8_t>(speeds[i]);
                         }
                         // The derivation always counts as a change.
                         return options.DeriveSpeedProfile();
                     });
}

// Like put_Linkmode, answers S_OK without storing the factor.
HRESULT CRouteOptions::put_TourFactor(SHORT /*section*/, INT /*tourFactor*/) {
    return S_OK;
}

HRESULT CRouteOptions::put_AltRoutesMalus(SHORT section, INT altRouteMalus) {
    // The lower bound is 110, not 0, so this setter cannot be used to clear the malus; 110 and 200
    // themselves are accepted.
    const bool valid = altRouteMalus >= kMinAltRouteMalus && altRouteMalus <= kMaxAltRouteMalus;
    return PutNative(u"put_AltRoutesMalus", IID_IRouteOptions,
                     valid ? nullptr : u"Argument not in range [110..200]", true, [&] {
                         return Store(m_Sections.Find(section, true).AltRouteMalus, altRouteMalus);
                     });
}

HRESULT CRouteOptions::put_HighwaySelrad(SHORT section, INT selrad) {
    return PutNative(u"put_HighwaySelrad", IID_IRouteOptions, nullptr, true,
                     [&] { return Store(m_Sections.Find(section, true).HighwaySelrad, selrad); });
}

HRESULT CRouteOptions::put_RouteWithoutVignette(SHORT section, VARIANT_BOOL newVal) {
    // The vignette option is one flag for the whole route, held in the general options, so section
    // 0 is the one number accepted. Any other is refused before the flag is touched.
    if (section != 0) {
        return E_INVALIDARG;
    }
    return PutNative(u"put_RouteWithoutVignette", IID_IRouteOptions, nullptr, true,
                     [&] { return Store(m_General.WithoutVignette, IsSet(newVal)); });
}

HRESULT CRouteOptions::put_Closings(VARIANT_BOOL lkw, VARIANT_BOOL lkw28t, VARIANT_BOOL gefGut,
                                    VARIANT_BOOL h2oGef, VARIANT_BOOL fahrweg) {
    return PutNative(u"put_Closings", IID_IRouteOptions, nullptr, true, [&] {
        // The lorry closing must agree with the vehicle of the defaults, when one is set.
        const int32_t vehicle = m_Sections.Defaults().Vehicle.m_VehicleType;
        // Vehicle type 0 means no vehicle is set and skips the check. Otherwise a truck needs lkw
        // set and any other vehicle needs it clear: a truck with lkw false throws, and so does
        // another vehicle with lkw true. The test stands before the first Store, so a refused call
        // leaves all five closings unchanged.
        if (vehicle != 0 && (vehicle == tollvehicle::Truck) != IsSet(lkw)) {
            throw RtgException(E_INVALIDARG, ExtBSTR(u"closings mismatch VehicleType."));
        }
        bool changed = Store(m_General.Lkw, IsSet(lkw));
        // Store has to be the left operand. With changed first, the || would stop at an earlier
        // difference and this flag would not be stored. The multi-field setters below depend on
        // the same order.
        changed = Store(m_General.Lkw28t, IsSet(lkw28t)) || changed;
        changed = Store(m_General.GefGut, IsSet(gefGut)) || changed;
        changed = Store(m_General.H2OGef, IsSet(h2oGef)) || changed;
        changed = Store(m_General.Fahrweg, IsSet(fahrweg)) || changed;
        return changed;
    });
}

HRESULT CRouteOptions::get_Closings(VARIANT_BOOL* lkw, VARIANT_BOOL* lkw28t, VARIANT_BOOL* gefGut,
                                    VARIANT_BOOL* h2oGef, VARIANT_BOOL* fahrweg) {
    // All five pointers are tested before the first is written, so a call with one null pointer
    // leaves the other outputs untouched.
    if (lkw == nullptr || lkw28t == nullptr || gefGut == nullptr || h2oGef == nullptr ||
        fahrweg == nullptr) {
        return E_POINTER;
    }
    return GetNative(u"get_Closings", IID_IRouteOptions, [&] {
        *lkw = AsFlag(m_General.Lkw);
        *lkw28t = AsFlag(m_General.Lkw28t);
        *gefGut = AsFlag(m_General.GefGut);
        *h2oGef = AsFlag(m_General.H2OGef);
        *fahrweg = AsFlag(m_General.Fahrweg);
    });
}

HRESULT CRouteOptions::put_OptimizeSequenceMode(SHORT newVal) {
    // The lower bound is the enumerator eostNone while the upper one is a plain constant, so
    // adding a mode to the enumeration does not widen the range by itself.
    const bool valid = newVal >= eostNone && newVal <= kMaxOptimizeSequenceMode;
    return PutNative(u"put_OptimizeSequenceMode", IID_IRouteOptions,
                     valid ? nullptr : u"Incorrect OptimizeSequenceMode(0..6)", true,
                     [&] { return Store(m_General.OptimizeSequenceMode, newVal); });
}

HRESULT CRouteOptions::put_DateTime(DATE dateTime, VARIANT_BOOL start) {
    return PutNative(u"put_DateTime", IID_IRouteOptions, nullptr, true, [&] {
        // The result is kept in a variable so that both stores run whatever the first returns. The
        // date goes into StartDateTime even when start is false; IsTimeStartTime then records that
        // it is not a start time.
        const bool changed = Store(m_General.StartDateTime, dateTime);
        return Store(m_General.IsTimeStartTime, IsSet(start)) || changed;
    });
}

HRESULT CRouteOptions::put_AmountRoutesToCalcImmediately(INT newVal) {
    // The lower bound of 1 keeps the range of GeneralOptions::GetAlternativeRange from being
    // empty: with 0, its last index would be one below its first.
    const bool valid = newVal >= kMinRoutesToCalc && newVal <= kMaxRoutesToCalc;
    return PutNative(u"put_AmountRoutesToCalcImmediatly", IID_IRouteOptions,
                     valid ? nullptr : u"Invalid number of routes to calculate", false,
                     [&] { return Store(m_General.AmountRoutesToCalcImmediately, newVal); });
}

HRESULT CRouteOptions::put_Pause(VARIANT_BOOL usePause, INT pauseTime, INT driveTime,
                                 INT stayTime) {
    // Zero is allowed for each of the three times. They are checked even when usePause is false,
    // so switching the pause off still needs non-negative times.
    const bool valid = pauseTime >= 0 && driveTime >= 0 && stayTime >= 0;
    return PutNative(u"put_Pause", IID_IRouteOptions, valid ? nullptr : u"Negative time", true,
                     [&] {
                         bool changed = Store(m_General.UsePause, IsSet(usePause));
                         changed = Store(m_General.PauseTime, pauseTime) || changed;
                         changed = Store(m_General.DriveTime, driveTime) || changed;
                         // Times are stored with the pause switched off too, and replace the ones
                         // held before. A caller that only wants to toggle the pause has to pass
                         // the current times again.
                         return Store(m_General.StayTime, stayTime) || changed;
                     });
}

HRESULT CRouteOptions::AddCountryInfo(VARIANT_BOOL newVal) {
    return PutNative(u"AddCountryInfo", IID_IRouteOptions, nullptr, true,
                     [&] { return Store(m_General.AddCountryInfo, IsSet(newVal)); });
}

HRESULT CRouteOptions::get_MaxAltRoutes(INT* maxAltRoutes) {
    if (maxAltRoutes == nullptr) {
        return E_POINTER;
    }
    return GetNative(u"GetMaxAltRoutes", IID_IRouteOptions, [&] {
        // Computed from the section options on each call, starting with the defaults, and not read
        // from GeneralOptions::MaxAltRoutes. With defaults of 1 and two sections holding 0 and 3
        // the answer is 3; without any section it is 1.
        INT largest = m_Sections.Defaults().AltRoutes;
        for (const auto& [number, options] : m_Sections.Sections()) {
            largest = std::max<INT>(largest, options.AltRoutes);
        }
        *maxAltRoutes = largest;
    });
}

// The name passed in is ignored. get_MapName answers from m_General.MapName, which this call
// leaves as it is.
HRESULT CRouteOptions::put_MapName(BSTR /*mapName*/) {
    return S_OK;
}

HRESULT CRouteOptions::get_MapName(BSTR* mapName) {
    if (mapName == nullptr) {
        return E_POINTER;
    }
    // Takes the lock directly instead of going through GetNative, since the lines below return
    // from several places with results of their own.
    CSyncLock lock(m_Lock);
    lock.Lock(INFINITE);
    *mapName = nullptr;
    const BSTR held = m_General.MapName.Get();
    // Having no map name is a success with a null string. The early return also keeps this case
    // apart from a failed allocation, which is the other way to end with a null string. The caller
    // owns a returned string and frees it with SysFreeString.
    if (held == nullptr) {
        return S_OK;
    }
    *mapName = SysAllocStringLen(held, SysStringLen(held));
    return *mapName != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Accepted without effect; the radius set by put_DynamicLinkRadius is a separate option and is not
// touched.
HRESULT CRouteOptions::put_DynamicLinking(VARIANT_BOOL /*newVal*/) {
    return S_OK;
}

HRESULT CRouteOptions::get_DynamicLinking(VARIANT_BOOL* /*newVal*/) {
    return S_OK;
}

HRESULT CRouteOptions::put_DynamicLinkRadius(LONG newVal) {
    return PutNative(u"put_DynamicLinkRadius", IID_IRouteOptions, nullptr, true,
                     [&] { return Store(m_General.DynamicLinkRadius, newVal); });
}

HRESULT CRouteOptions::get_DynamicLinkRadius(LONG* newVal) {
    if (newVal == nullptr) {
        return E_POINTER;
    }
    return GetNative(u"get_DynamicLinkRadius", IID_IRouteOptions,
                     [&] { *newVal = m_General.DynamicLinkRadius; });
}

HRESULT CRouteOptions::GetOptionsVariantForSectionX(SHORT section, VARIANT* options) {
    if (options == nullptr) {
        return E_POINTER;
    }
    // VariantInit sets VT_EMPTY without releasing earlier content, so the caller must pass a
    // variant that owns nothing. Doing it before GetNative gives the caller a valid variant even
    // when building the list fails.
    VariantInit(options);
    return GetNative(u"GetOptionsForSectionX", IID_IRouteOptions, [&] {
        // A positive section without options of its own leaves the result VT_EMPTY, which lets the
        // caller tell it from a section that has them. Zero and negative numbers skip that test
        // and are always answered with a list.
        if (section <= 0 || m_Sections.HasOwnOptions(section)) {
            m_Sections.Find(section).MakeVariant(*options);
        }
    });
}

HRESULT CRouteOptions::GetAllRoutingOptions(VARIANT* generalOptions, VARIANT* sectionOptions) {
    if (generalOptions == nullptr || sectionOptions == nullptr) {
        return E_POINTER;
    }
    // Both variants are initialised before either is filled, so an error while making the section
    // list does not leave the second one undefined.
    VariantInit(generalOptions);
    VariantInit(sectionOptions);
    return GetNative(u"GetAllRoutingOptions", IID_IRouteOptions, [&] {
        // The mask is 1 | 2 | 8 = 11. The pause group (4) is left out; GetAllListingOptions is the
        // method that delivers it.
        m_General.MakeVariant(*generalOptions,
                              generalgroup::Map | generalgroup::DateTime | generalgroup::General);
        m_Sections.MakeVariant(*sectionOptions);
    });
}

HRESULT CRouteOptions::GetAllListingOptions(VARIANT* options) {
    if (options == nullptr) {
        return E_POINTER;
    }
    VariantInit(options);
    return GetNative(u"GetAllListingOptions", IID_IRouteOptions, [&] {
        // The mask is 1 | 2 | 4 = 7, so the pause settings are included and the general group (8)
        // is not.
        m_General.MakeVariant(*options,
                              generalgroup::Map | generalgroup::DateTime | generalgroup::Pause);
    });
}

HRESULT CRouteOptions::GetGeneralOptions(VARIANT* options) {
    if (options == nullptr) {
        return E_POINTER;
    }
    VariantInit(options);
    return GetNative(u"GetGeneralOptions", IID_IRouteOptions, [&] {
        // The same mask, 11, as the general part of GetAllRoutingOptions. A group added to one of
        // the two has to be added to the other if they are to keep agreeing.
        m_General.MakeVariant(*options,
                              generalgroup::Map | generalgroup::DateTime | generalgroup::General);
    });
}

HRESULT CRouteOptions::SetDefaultParams() {
    return Guard(u"SetDefaultParams", IID_IRouteOptions, [&]() -> HRESULT {
        InitMembers();
        return S_OK;
    });
}

HRESULT CRouteOptions::DeleteOptionsForSectionX(SHORT section) {
    return Guard(u"DeleteOptionsForSectionX", IID_IRouteOptions, [&]() -> HRESULT {
        // RouteLock is given m_InUse besides the lock, unlike the plain CSyncLock in
        // put_QuickInfoText, which is meant to work during a calculation. It must be held before
        // Remove, because that changes the section sets.
        const RouteLock lock(m_Lock, m_InUse);
        m_Sections.Remove(section); // marks the options modified when it removes a set
        return S_OK;
    });
}

// --- IRouteOptions2 -------------------------------------------------------------------------

HRESULT CRouteOptions::put_EvaluationFlag(LONG flag) {
    // The variant with additional info is folded into the standard one before it is stored, so
    // get_EvaluationFlag answers eevStandard after either was set.
    const LONG stored = flag == eevStdWithAdditionalInfo ? eevStandard : flag;
    // This variant is refused before PutNative is entered, so the stored flag stays as it was.
    // Other values are stored as given.
    if (stored == eevVariant3) {
        return E_NOTIMPL;
    }
    return PutNative(u"put_EvaluationFlag", IID_IRouteOptions, nullptr, true,
                     [&] { return Store(m_General.EvaluationFlag, stored); });
}

HRESULT CRouteOptions::get_EvaluationFlag(LONG* flag) {
    if (flag == nullptr) {
        return E_POINTER;
    }
    return GetNative(u"get_EvaluationFlag", IID_IRouteOptions2,
                     [&] { *flag = m_General.EvaluationFlag; });
}

HRESULT CRouteOptions::put_RouteWithoutAutoroute(SHORT section, VARIANT_BOOL newVal) {
    return PutNative(u"put_RouteWithoutAutoroute", IID_IRouteOptions2, nullptr, true, [&] {
        return Store(m_Sections.Find(section, true).WithoutAutoRoute, IsSet(newVal));
    });
}

HRESULT CRouteOptions::put_AdditionalSpeed(SHORT section, SHORT speedFerry1, SHORT speedFerry2,
                                           SHORT speedResidents) {
    // The ferry arguments are switches, not speeds: 0 blocks and 1 allows. A value such as 30 is
    // an error here, although put_AdditionalCostFactors accepts it.
    const auto isFerryValue = [](SHORT v) { return v == 0 || v == 1; };
    const char16_t* error = nullptr;
    // The ferry values are tested first, so a call with both a wrong ferry value and a wrong
    // residents' speed gets the ferry text.
    if (!isFerryValue(speedFerry1) || !isFerryValue(speedFerry2)) {
        error = u"Ferry speeds must be 0 or 1)";
    } else if (!InSpeedRange(speedResidents)) {
        error = u"Argument not in range [0..255]";
    }
    return PutNative(u"put_AdditionalSpeed", IID_IRouteOptions2, error, true, [&] {
        CSectionOptions& options = m_Sections.Find(section, true);
        // One factor serves both ferry arguments, and a single 1 is enough to allow ferries.
        // Setting 1 and 0 therefore reads back as 1 and 1; ferries are blocked only by 0 and 0.
        const bool ferries = speedFerry1 == 1 || speedFerry2 == 1;
        // The result of Store can be dropped here because the return value of DeriveSpeedProfile
        // already reports a change.
        Store(options.FerryFactor, ferries ? kFerriesAllowed : MalusValue::kBlocked);
        options.Speed[kResidentsIndex] = static_cast<uint8_t>(speedResidents);
        // The derivation always counts as a change.
        return options.DeriveSpeedProfile();
    });
}

HRESULT CRouteOptions::get_AdditionalSpeed(SHORT section, SHORT* speedFerry1, SHORT* speedFerry2,
                                           SHORT* speedResidents) {
    if (speedFerry1 == nullptr || speedFerry2 == nullptr || speedResidents == nullptr) {
        return E_POINTER;
    }
    return GetNative(u"get_AdditionalSpeed", IID_IRouteOptions2, [&] {
        const CSectionOptions& options = SectionForRead(section);
        // Every factor other than kBlocked reads as allowed, not only the kFerriesAllowed written
        // by the setter. Both outputs receive the same value because a section holds a single
        // ferry factor.
        const SHORT ferries = options.FerryFactor != MalusValue::kBlocked ? 1 : 0;
        *speedFerry1 = ferries;
        *speedFerry2 = ferries;
        *speedResidents = options.Speed[kResidentsIndex];
    });
}

// --- IRouteOptions3 -------------------------------------------------------------------------

HRESULT CRouteOptions::put_UseTrafficInformation(VARIANT_BOOL use, VARIANT_BOOL detailed) {
    return PutNative(u"put_UseTrafficInformation", IID_IRouteOptions, nullptr, true, [&] {
        // Both flags are stored independently: detailed is kept as passed even when use is false.
        const bool changed = Store(m_General.UseTrafficInformation, IsSet(use));
        return Store(m_General.DetailedTrafficInformation, IsSet(detailed)) || changed;
    });
}

HRESULT CRouteOptions::get_UseTrafficInformation(VARIANT_BOOL* use, VARIANT_BOOL* detailed) {
    if (use == nullptr || detailed == nullptr) {
        return E_POINTER;
    }
    return GetNative(u"get_UseTrafficInformation", IID_IRouteOptions, [&] {
        *use = AsFlag(m_General.UseTrafficInformation);
        *detailed = AsFlag(m_General.DetailedTrafficInformation);
    });
}

HRESULT CRouteOptions::put_UTurnMalus(LONG malus) {
    // The check is made on the LONG, before the value reaches the 16-bit field. 50000 passes and
    // 50001 is refused.
    const bool valid = malus >= 0 && malus <= kMaxUTurnMalus;
    return PutNative(u"put_UTurnMalus", IID_IRouteOptions3,
                     valid ? nullptr : u"Incorrect UTurnMalus(0..50000)", true,
                     [&] { return Store(m_General.UTurnMalus, malus); });
}

HRESULT CRouteOptions::get_UTurnMalus(LONG* malus) {
    if (malus == nullptr) {
        return E_POINTER;
    }
    return GetNative(u"get_UTurnMalus", IID_IRouteOptions3, [&] { *malus = m_General.UTurnMalus; });
}

HRESULT CRouteOptions::put_BlockTollRoads(SHORT section, VARIANT_BOOL block) {
    return PutNative(u"put_BlockTollRoads", IID_IRouteOptions3, nullptr, true, [&] {
        CSectionOptions& options = m_Sections.Find(section, true);
        // Clearing the block stores 0 in both toll factors, not the values they had before. A
        // section with other toll factors loses them through this call, with block true as well as
        // false.
        const int16_t factor = IsSet(block) ? MalusValue::kBlocked : int16_t{0};
        const bool changed = Store(options.StandardTollFactor, factor);
        return Store(options.ExtraTollFactor, factor) || changed;
    });
}

HRESULT CRouteOptions::get_BlockTollRoads(SHORT section, VARIANT_BOOL* block) {
    if (block == nullptr) {
        return E_POINTER;
    }
    return GetNative(u"get_BlockTollRoads", IID_IRouteOptions3, [&] {
        // The answer is true only when both toll factors are blocked. A section with just the
        // standard toll blocked answers false, the same as one with no block at all.
        const CSectionOptions& options = SectionForRead(section);
        *block = AsFlag(options.StandardTollFactor == MalusValue::kBlocked &&
                        options.ExtraTollFactor == MalusValue::kBlocked);
    });
}

HRESULT CRouteOptions::ResetBlockTollRoads(SHORT section) {
    return PutNative(u"ResetBlockTollRoads", IID_IRouteOptions3, nullptr, true, [&] {
        CSectionOptions& options = m_Sections.Find(section, true);
        // Has the same effect on the section as put_BlockTollRoads with VARIANT_FALSE: both
        // factors become 0, whatever they held.
        const bool changed = Store(options.StandardTollFactor, 0);
        return Store(options.ExtraTollFactor, 0) || changed;
    });
}

// Answers E_NOTIMPL without writing the flag, so the caller must not read it. get_BlockTollRoads
// reports the state of the block.
HRESULT CRouteOptions::IsBlockTollRoadsSet(SHORT /*section*/, VARIANT_BOOL* /*set*/) {
    return E_NOTIMPL;
}

HRESULT CRouteOptions::put_IncludeTIUpToXMeter(LONG meters) {
    // Zero is a valid distance, and there is no upper limit in this check.
    return PutNative(u"put_IncludeTIUpToXMeter", IID_IRouteOptions3,
                     meters >= 0 ? nullptr : u"Negative distance for TIinclusion", true,
                     [&] { return Store(m_General.IncludeTIUpToXMeter, meters); });
}

HRESULT CRouteOptions::get_IncludeTIUpToXMeter(LONG* meters) {
    if (meters == nullptr) {
        return E_POINTER;
    }
    return GetNative(u"get_IncludeTIUpToXMeter", IID_IRouteOptions3,
                     [&] { *meters = m_General.IncludeTIUpToXMeter; });
}

// --- IRouteOptions4 -------------------------------------------------------------------------

HRESULT CRouteOptions::put_AltRouteToContionue(LONG alternative) {
    // The upper bound is the stored value, read under the lock that the store holds.
    return PutNative(u"put_AltRouteToContonue", IID_IRouteOptions4, nullptr, true, [&] {
        // The setter can keep or lower the stored index but not raise it. With 3 stored, 1 is
        // accepted; after that 2 is refused, because the bound has become 1. Right after a reset
        // only 0 passes.
        if (alternative < 0 || alternative > m_General.AltRouteToContinue) {
            throw ArgumentError(ExtBSTR(u"incorrect Value."));
        }
        return Store(m_General.AltRouteToContinue, alternative);
    });
}

HRESULT CRouteOptions::get_AltRouteToContionue(LONG* alternative) {
    if (alternative == nullptr) {
        return E_POINTER;
    }
    return GetNative(u"get_AltRouteToContionue", IID_IRouteOptions4,
                     [&] { *alternative = m_General.AltRouteToContinue; });
}

// --- IRouteOptions5 -------------------------------------------------------------------------

HRESULT CRouteOptions::UseMetricSystem(VARIANT_BOOL flag) {
    return PutNative(u"UseMetricSystem", IID_IRouteOptions, nullptr, true,
                     [&] { return Store(m_General.UseMetricSystem, IsSet(flag)); });
}

HRESULT CRouteOptions::put_Pause2(VARIANT_BOOL bufferResetsPrescribed, VARIANT_BOOL useRespite,
                                  INT respiteTime, INT respiteDriveTime) {
    // Negative times are refused with a bare E_INVALIDARG before PutNative is entered, so no error
    // text is handed over as put_Pause does. The test applies even when useRespite is false.
    if (respiteTime < 0 || respiteDriveTime < 0) {
        return E_INVALIDARG;
    }
    return PutNative(u"put_Pause2", IID_IRouteOptions, nullptr, true, [&] {
        // These four fields are separate from the ones put_Pause writes, so the two methods can be
        // called in either order without undoing each other.
        bool changed = Store(m_General.BufferResetsPrescribed, IsSet(bufferResetsPrescribed));
        changed = Store(m_General.UseRespite, IsSet(useRespite)) || changed;
        changed = Store(m_General.RespiteTime, respiteTime) || changed;
        return Store(m_General.RespiteDriveTime, respiteDriveTime) || changed;
    });
}

// --- IRouteOptions8 -------------------------------------------------------------------------

HRESULT CRouteOptions::put_QuickInfoText(BSTR text) {
    return Guard(u"put_QuickInfoText", IID_IRouteOptions8, [&]() -> HRESULT {
        // The text of the quick info may change while the route is calculated.
        CSyncLock lock(m_Lock);
        lock.Lock(INFINITE);
        const ExtBSTR value(text);
        // An unchanged text answers S_FALSE and leaves m_Modified alone, so repeating the call
        // does not mark the options as changed. Comparison and assignment share one lock, so no
        // other holder of it can change the text between them.
        if (m_General.QuickInfoText == value) {
            return S_FALSE;
        }
        m_General.QuickInfoText = value;
        m_Modified = true;
        return S_OK;
    });
}

HRESULT CRouteOptions::get_QuickInfoText(BSTR* text) {
    if (text == nullptr) {
        return E_POINTER;
    }
    *text = nullptr;
    return GetNative(u"get_QuickInfoText", IID_IRouteOptions8, [&] {
        // With no text held, SysAllocStringLen is called with length 0 and returns an empty
        // string, not null. A null result below can therefore only mean that the allocation
        // failed. get_MapName differs: it answers a missing name with a null string.
        const BSTR held = m_General.QuickInfoText.Get();
        *text = SysAllocStringLen(held, held != nullptr ? SysStringLen(held) : 0);
        if (*text == nullptr) {
            throw RtgException(E_OUTOFMEMORY, ExtBSTR(u""));
        }
    });
}

// --- IRouteOptions10 ------------------------------------------------------------------------

HRESULT CRouteOptions::put_BlockCountries(VARIANT countries, VARIANT_BOOL positiveList) {
    return Guard(u"put_BlockCountries", IID_IRouteOptions8, [&]() -> HRESULT {
        // Read into a list of its own: a refused variant leaves the stored list as it was.
        std::vector<BlockedCountryEntry> read;
        // Reading happens before the lock is taken, so a long list does not hold up other users of
        // the options.
        ReadCountriesVariant(countries, read);
        CSyncLock lock(m_Lock);
        lock.Lock(INFINITE);
        // The list and its flag are replaced under the same lock, because the flag decides whether
        // the countries are blocked or allowed. Split over two locks, a reader could see the new
        // countries with the old meaning.
        m_General.BlockedCountries = std::move(read);
        m_General.BlockedCountriesPL = IsSet(positiveList);
        return S_OK;
    });
}

HRESULT CRouteOptions::get_BlockCountries(VARIANT* countries, VARIANT_BOOL* positiveList) {
    if (countries == nullptr || positiveList == nullptr) {
        return E_POINTER;
    }
    VariantInit(countries);
    return GetNative(u"get_BlockCountries", IID_IRouteOptions8, [&] {
        // The flag is written after the list has been made, so positiveList keeps the caller's
        // value if making the list throws. The caller clears the returned variant.
        MakeCountriesVariant(*countries, m_General.BlockedCountries);
        *positiveList = AsFlag(m_General.BlockedCountriesPL);
    });
}

// --- IRouteOptions12 ------------------------------------------------------------------------

HRESULT CRouteOptions::put_CostFactors(SHORT section, SHORT factor1, SHORT factor2, SHORT factor3,
                                       SHORT factor4, SHORT factor5, SHORT factor6, SHORT factor7,
                                       SHORT factor8, SHORT factor9, SHORT factor10, SHORT factor11,
                                       SHORT factor12) {
    const std::array<SHORT, kClassCount> factors = {factor1, factor2,  factor3,  factor4,
                                                    factor5, factor6,  factor7,  factor8,
                                                    factor9, factor10, factor11, factor12};
    // The factors share the 0..255 range of the speeds, and one value outside it marks the whole
    // call as invalid.
    const bool valid = std::all_of(factors.begin(), factors.end(), InSpeedRange);
    return PutNative(
        u"put_CostFactors", IID_IRouteOptions12, valid ? nullptr : u"Invalid speed (limit is 255)",
        true, [&] {
            // Sections 2 and -3 both reach the options of section 2; they differ only in the
            // active entry written below.
            CSectionOptions& options = m_Sections.Find(CostFactorSection(section), true);
            bool changed = false;
            for (size_t i = 0; i < factors.size(); ++i) {
                // The factors are stored for a negative section too, so they are kept while
                // inactive. Unlike put_Speed, no profile is derived, so the result reports real
                // differences only.
                changed = Store(options.SpeedFactor[i], factors[i]) || changed;
            }
            // The sign is taken from the original argument, since CostFactorSection has already
            // removed it from the number used for the lookup. Section 2 stores 1 and section -3
            // stores 0. The entry lies in the same table as the factors, at an index of its own.
            const uint8_t active = section >= 0 ? 1 : 0;
            return Store(options.SpeedFactor[kCostFactorsActiveIndex], active) || changed;
        });
}

HRESULT CRouteOptions::get_CostFactors(SHORT section, SHORT* factor1, SHORT* factor2,
                                       SHORT* factor3, SHORT* factor4, SHORT* factor5,
                                       SHORT* factor6, SHORT* factor7, SHORT* factor8,
                                       SHORT* factor9, SHORT* factor10, SHORT* factor11,
                                       SHORT* factor12) {
    const std::array<SHORT*, kClassCount> out = {factor1, factor2,  factor3,  factor4,
                                                 factor5, factor6,  factor7,  factor8,
                                                 factor9, factor10, factor11, factor12};
    // Gathering the pointers in an array allows one test for all twelve, made before any is
    // written. The order matches put_CostFactors, so factor1 is element 0.
    if (std::find(out.begin(), out.end(), nullptr) != out.end()) {
        return E_POINTER;
    }
    return GetNative(u"get_CostFactors", IID_IRouteOptions12, [&] {
        const CSectionOptions& options = SectionForRead(section);
        for (size_t i = 0; i < out.size(); ++i) {
            *out[i] = options.SpeedFactor[i];
        }
    });
}

HRESULT CRouteOptions::put_AdditionalCostFactors(SHORT section, SHORT speedFerry1,
                                                 SHORT speedFerry2, SHORT speedResidents) {
    const bool valid =
        InSpeedRange(speedFerry1) && InSpeedRange(speedFerry2) && InSpeedRange(speedResidents);
    return PutNative(
        u"put_AdditionalCostFactors", IID_IRouteOptions12,
        valid ? nullptr : u"Invalid speed (0..255)", true, [&] {
            CSectionOptions& options = m_Sections.Find(section, true);
            // The residents' value goes into the SpeedFactor table here and into the Speed table
            // in put_AdditionalSpeed, at the same index, so the two methods do not overwrite each
            // other's value.
            const bool changed = Store(options.SpeedFactor[kResidentsIndex], speedResidents);
            // Any nonzero value allows ferries and its size is not kept: 200 and 0 store the same
            // factor as 1 and 1. The factor is shared with put_AdditionalSpeed, so the later of
            // the two calls decides.
            const bool ferries = speedFerry1 != 0 || speedFerry2 != 0;
            return Store(options.FerryFactor, ferries ? kFerriesAllowed : MalusValue::kBlocked) ||
                   changed;
        });
}

HRESULT CRouteOptions::get_AdditionalCostFactors(SHORT section, SHORT* speedFerry1,
                                                 SHORT* speedFerry2, SHORT* speedResidents) {
    if (speedFerry1 == nullptr || speedFerry2 == nullptr || speedResidents == nullptr) {
        return E_POINTER;
    }
    return GetNative(u"get_AdditionalCostFactors", IID_IRouteOptions12, [&] {
        const CSectionOptions& options = SectionForRead(section);
        // The outputs are 0 or 1, never the numbers given to the setter; after 200 and 0 both
        // ferry outputs are 1.
        const SHORT ferries = options.FerryFactor < MalusValue::kBlocked ? 1 : 0;
        *speedFerry1 = ferries;
        *speedFerry2 = ferries;
        *speedResidents = options.SpeedFactor[kResidentsIndex];
    });
}

} // namespace rtg
