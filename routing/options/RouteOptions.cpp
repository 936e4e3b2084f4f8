/*
 * Builds the shared core of a route's options: construction, reset, the in-use mark, the stream
 * and property-store paths, interface lookup and the section lookup for getters. The state lives
 * in m_General and m_Sections. Calls that change options go through RouteLock, which refuses them
 * while m_InUse is set, whereas the stream methods, saving and the mark itself take the plain
 * lock. FinalConstruct has to follow the constructor, since it connects the section map to
 * m_Modified and puts the options at their defaults. Several methods here throw instead of
 * returning a code, so their callers need Guard or a handler of their own.
 */
#include "routing/options/RouteOptions.h"

#include "common/component/ObjectLifetime.h"
#include "interfaces/routing/RouteInterfaces.h"
#include "routing/base/RouteLock.h"
#include "routing/base/RtgException.h"

#include <utility>

namespace rtg {

namespace {

constexpr const char* kClassName = "CRouteOptions";
constexpr const char16_t* kErrorSource = u"ROUTEOPTIONS";
constexpr int32_t kMinMaxLinkRad = -65000;
constexpr int32_t kMaxMaxLinkRad = 65;
constexpr int32_t kDefaultIsoLimit = 10000;
// DATE values count days, so a time in seconds is divided by this before it is combined with one.
constexpr double kSecondsPerDay = 86400.0;

} // namespace

CRouteOptions::CRouteOptions() : PropertyStore(&CLSID_RouteOptions) {
    CountObjectLifetime(kClassName, true);
    m_DispDateTime = OleDateNowUtc();
    // Copied from the first reading instead of asking the clock again, so both dates start out
    // exactly equal.
    m_DateOfScenarioSelection = m_DispDateTime;
    // Stored as every later put stores it: a one-element array of VT_I4.
    VARIANT limit;
    VariantInit(&limit);
    limit.vt = VT_I4;
    limit.lVal = kDefaultIsoLimit;
    put_Limits(limit);
}

CRouteOptions::~CRouteOptions() {
    CountObjectLifetime(kClassName, false);
}

// Guard turns anything thrown inside into error info and a return code, which lets this method be
// noexcept although InitMembers can throw.
HRESULT CRouteOptions::FinalConstruct() noexcept {
    return Guard(u"FinalConstruct", IID_IRouteOptions, [&]() -> HRESULT {
        // The map gets the address of the member, not its value, and gets it before InitMembers
        // clears the map.
        m_Sections.SetModifiedFlag(&m_Modified);
        InitMembers();
        return S_OK;
    });
}

// Resets only the route-wide options and the section map; the m_Disp copies, the isochrone members
// and the lister holders are not touched. It throws during a calculation, because RouteLock
// refuses then.
void CRouteOptions::InitMembers() {
    const RouteLock lock(m_Lock, m_InUse);
    m_General.Reset();
    m_Sections.Clear(true);
    m_Modified = true;
}

// The stream carries the general options first and the section records second.
// ReadRouteFileOptions relies on the same order, so the two methods must change together.
void CRouteOptions::WriteRouteFileOptions(RtgStream& stream) {
    CSyncLock lock(m_Lock);
    lock.Lock(INFINITE);
    m_General.WriteToStream(stream);
    m_Sections.WriteToStream(stream);
}

void CRouteOptions::ReadRouteFileOptions(RtgStream& stream) {
    CSyncLock lock(m_Lock);
    lock.Lock(INFINITE);
    m_General.ReadFromStream(stream);
    m_Sections.ReadFromStream(stream);
    m_Modified = true;
}

// The test and the set happen under one lock, so of two threads starting a calculation only one
// finds the mark clear. The lock ends with this call; the mark stays until ClearInUse. A lock
// alone would not do, as m_Lock lets its owner in again.
void CRouteOptions::SetInUse() {
    CSyncLock lock(m_Lock);
    lock.Lock(INFINITE);
    if (m_InUse) {
        throw RtgException(rtgcode::RouteInUse, ExtBSTR(u"Route is in use!"));
    }
    m_InUse = true;
}

// Clears the mark without counting or checking who set it. Call it only after a SetInUse that
// succeeded; after one that threw, it would end the protection of the calculation still running.
void CRouteOptions::ClearInUse() {
    CSyncLock lock(m_Lock);
    lock.Lock(INFINITE);
    m_InUse = false;
}

// Both queries run before the lock is taken, so no call into the lister is made under it. A null
// lister leaves both local holders empty, and the swap then detaches the previous lister.
void CRouteOptions::AttachListerInterfaces(IUnknown* lister) {
    // These holders must stay declared ahead of the lock: locals are destroyed in reverse order,
    // so the lock is released first and the old references, swapped in here, after it.
    ComPtr<IUnknown> matchingHeld;
    ComPtr<IUnknown> tollHeld;
    if (lister != nullptr) {
        IUnknown* matching = nullptr;
        if (SUCCEEDED(
                lister->QueryInterface(IID_IRoadMatching, reinterpret_cast<void**>(&matching)))) {
            // QueryInterface returns a reference already counted for the caller; Attach takes that
            // one over.
            matchingHeld.Attach(matching);
        }
        IUnknown* toll = nullptr;
        if (SUCCEEDED(
                lister->QueryInterface(IID_IConfigureToll, reinterpret_cast<void**>(&toll)))) {
            tollHeld.Attach(toll);
        }
    }
    // The references given back go after the lock: the last one may end the lister, which
    // waits for its listing thread, and that thread may be waiting for this lock.
    CSyncLock lock(m_Lock);
    lock.Lock(INFINITE);
    std::swap(m_RoadMatching, matchingHeld);
    std::swap(m_TollConfig, tollHeld);
}

// When the stored date is not the start, the travel time is taken off it: 45000.5 with 21600
// seconds gives 45000.5 - 0.25 = 45000.25. The virtual TravelTimeOfAlternative runs with m_Lock
// held.
double CRouteOptions::GetStartDateForSection(int32_t alternative) const {
    CSyncLock lock(m_Lock);
    lock.Lock(INFINITE);
    if (m_General.IsTimeStartTime) {
        return m_General.StartDateTime;
    }
    return m_General.StartDateTime -
           static_cast<double>(TravelTimeOfAlternative(alternative)) / kSecondsPerDay;
}

int32_t CRouteOptions::TravelTimeOfAlternative(int32_t /*alternative*/) const {
    return 0;
}

// The range is checked before the lock, so a bad value is reported as an argument error even
// during a calculation. Both ends are allowed: 65 passes, 66 throws.
HRESULT CRouteOptions::SetMaxLinkRad(int32_t value) {
    if (value < kMinMaxLinkRad || value > kMaxMaxLinkRad) {
        throw ArgumentError(ExtBSTR(u"Incorrect MaxLinkRad(-65000..0..65)"));
    }
    const RouteLock lock(m_Lock, m_InUse);
    const HRESULT result = SetOption(m_General.MaxLinkRad, value);
    // S_FALSE, meaning the value was already stored, is a success code too, so the test has to be
    // for S_OK itself.
    if (result == S_OK) {
        m_Modified = true;
    }
    return result;
}

// One lock spans all the writes, so the stored keys show the options of a single moment.
// m_Modified is left as it is.
void CRouteOptions::SaveOptions(PropertyStore& store) {
    CSyncLock lock(m_Lock);
    lock.Lock(INFINITE);
    const GeneralOptions& g = m_General;
    store.WriteString(ExtBSTR(u"MapName"), g.MapName);
    store.WriteBool(ExtBSTR(u"UsePause"), g.UsePause);
    store.WriteBool(ExtBSTR(u"AddCountryInfo"), g.AddCountryInfo);
    store.WriteLong(ExtBSTR(u"OptimizeSequenceMode"), g.OptimizeSequenceMode);
    store.WriteLong(ExtBSTR(u"MaxLinkRad"), g.MaxLinkRad);
    store.WriteLong(ExtBSTR(u"PauseTime"), g.PauseTime);
    store.WriteLong(ExtBSTR(u"DriveTime"), g.DriveTime);
    store.WriteLong(ExtBSTR(u"StayTime"), g.StayTime);
    store.WriteDouble(ExtBSTR(u"StartDateTime"), g.StartDateTime);
    store.WriteBool(ExtBSTR(u"IsTimeStartTime"), g.IsTimeStartTime);
    store.WriteLong(ExtBSTR(u"AmountRoutesToCalcImmediately"), g.AmountRoutesToCalcImmediately);
    store.WriteBool(ExtBSTR(u"Lkw"), g.Lkw);
    // The key differs from the member name, as ResetPauseSum does below. Renaming a key would
    // strand values already stored under it.
    store.WriteBool(ExtBSTR(u"Lkw24"), g.Lkw28t);
    store.WriteBool(ExtBSTR(u"GefGut"), g.GefGut);
    store.WriteBool(ExtBSTR(u"H2OGef"), g.H2OGef);
    store.WriteBool(ExtBSTR(u"Fahrweg"), g.Fahrweg);
    store.WriteLong(ExtBSTR(u"RespiteTime"), g.RespiteTime);
    store.WriteLong(ExtBSTR(u"RespiteDriveTime"), g.RespiteDriveTime);
    store.WriteBool(ExtBSTR(u"ResetPauseSum"), g.BufferResetsPrescribed);
    store.WriteBool(ExtBSTR(u"UseRespite"), g.UseRespite);
}

// Going through SetMaxLinkRad means a stored value outside the range throws, as does loading
// during a calculation, and a value that differs sets m_Modified.
void CRouteOptions::LoadOptions(PropertyStore& store) {
    SetMaxLinkRad(store.ReadLong(ExtBSTR(u"MaxLinkRad"), 0));
}

void CRouteOptions::SaveProperties() {
    SaveOptions(*this);
}

void CRouteOptions::LoadProperties() {
    LoadOptions(*this);
}

void CRouteOptions::GetSectionName(ExtBSTR& name) {
    name = GetPersistSection();
}

void CRouteOptions::GetDefaultFilePath(ExtBSTR& path) {
    path = GetDefaultFile();
}

// Each cast selects the base subobject whose vtable the caller expects, so the casts are not
// interchangeable. Older ids of a chain are answered with its newest interface.
HRESULT CRouteOptions::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    // IDispatch is reachable through several dual bases, so one must be chosen; late-bound callers
    // asking for it get the IRoutingOptions members.
    if (riid == IID_IDispatch || riid == IID_IRoutingOptions_5_7_1_10 ||
        riid == IID_IRoutingOptions) {
        *ppv = static_cast<IRoutingOptions*>(this);
    } else if (riid == IID_ISupportErrorInfo) {
        *ppv = static_cast<ISupportErrorInfo*>(this);
    } else if (riid == IID_ILinkingOptions) {
        *ppv = static_cast<ILinkingOptions*>(this);
    } else if (riid == IID_IRoadNetworkOptions) {
        *ppv = static_cast<IRoadNetworkOptions*>(this);
    } else if (riid == IID_ITimeOptions) {
        *ppv = static_cast<ITimeOptions*>(this);
    } else if (riid == IID_ITollDispatch_5_5_1_23 || riid == IID_ITollDispatch_5_6_2_39 ||
               riid == IID_ITollDispatch) {
        *ppv = static_cast<ITollDispatch*>(this);
    } else if (riid == IID_IDynamicRoutingOptions) {
        *ppv = static_cast<IDynamicRoutingOptions*>(this);
    } else if (riid == IID_IRoadEditorOptionsDispatch) {
        *ppv = static_cast<IRoadEditorOptionsDispatch*>(this);
    } else if (riid == IID_IRoadMatchingOptions) {
        *ppv = static_cast<IRoadMatchingOptions*>(this);
    } else if (riid == IID_IIsochroneOptions) {
        *ppv = static_cast<IIsochroneOptions*>(this);
    } else if (riid == IID__IInternalOptions) {
        *ppv = static_cast<_IInternalOptions*>(this);
    } else if (riid == IID_IProjectDrivingOptions) {
        *ppv = static_cast<IProjectDrivingOptions*>(this);
    } else if (riid == IID_IExternalBreaks) {
        *ppv = static_cast<IExternalBreaks*>(this);
    } else if (riid == IID_IRoadEditorOptions_5_4_2_23 || riid == IID_IRoadEditorOptions) {
        *ppv = static_cast<IRoadEditorOptions*>(this);
    } else if (riid == IID_IVehicle) {
        *ppv = static_cast<IVehicle*>(this);
    } else if (riid == IID_IRouteOptions || riid == IID_IRouteOptions2 ||
               riid == IID_IRouteOptions3 || riid == IID_IRouteOptions4 ||
               riid == IID_IRouteOptions5 || riid == IID_IRouteOptions8 ||
               riid == IID_IRouteOptions10 || riid == IID_IRouteOptions12) {
        *ppv = static_cast<IRouteOptions12*>(this);
    } else if (riid == IID_ITollOptions || riid == IID_ITollOptions2) {
        *ppv = static_cast<ITollOptions2*>(this);
    } else if (riid == IID_IDynamicOptions) {
        *ppv = static_cast<IDynamicOptions*>(this);
    } else if (riid == IID_IVehicleOptions_5_6_1_13 || riid == IID_IVehicleOptions_5_6_1_17 ||
               riid == IID_IVehicleOptions_5_6_2_13 || riid == IID_IVehicleOptions) {
        *ppv = static_cast<IVehicleOptions*>(this);
    } else if (riid == IID_IDrivingOptions_5_4_0_0 || riid == IID_IDrivingOptions_5_4_0_47 ||
               riid == IID_IDrivingOptions_5_4_0_59 || riid == IID_IDrivingOptions_5_4_2_13 ||
               riid == IID_IDrivingOptions_5_4_2_26 || riid == IID_IDrivingOptions_5_4_2_44 ||
               riid == IID_IDrivingOptions_5_5_1_23 || riid == IID_IDrivingOptions_5_5_1_29 ||
               riid == IID_IDrivingOptions_5_6_2_12 || riid == IID_IDrivingOptions) {
        *ppv = static_cast<IDrivingOptions*>(this);
    } else {
        // IUnknown (the identity) and the persistence interfaces.
        return PropertyStore::QueryInterface(riid, ppv);
    }
    // Counts the reference for the branches above; the PropertyStore fallback has returned by now,
    // so it is not counted here.
    AddRef();
    return S_OK;
}

HRESULT CRouteOptions::InterfaceSupportsErrorInfo(REFIID riid) {
    // Only the route's own interface claims error info, although the option methods set it:
    // hosts read the answer as it has always been given.
    return riid == IID_IRoute ? S_OK : S_FALSE;
}

// The static is built on the first call, with thread-safe initialisation, and later calls share
// the reference.
const ExtBSTR& CRouteOptions::ErrorPrefix() noexcept {
    static const ExtBSTR prefix(kErrorSource);
    return prefix;
}

// The result refers into the section map, so use it before m_Lock is released. Section 0 and
// negative numbers skip the check; section 3 without a set of its own throws.
const CSectionOptions& CRouteOptions::SectionForRead(int16_t section) {
    if (section > 0 && !m_Sections.HasOwnOptions(section)) {
        throw ArgumentError(ExtBSTR(u"no options for this section"));
    }
    return m_Sections.Find(section);
}

} // namespace rtg
