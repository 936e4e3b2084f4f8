#pragma once
// CRouteOptions: every option of one route calculation (the route-wide GeneralOptions and the
// section map), the object lock and in-use mark that keep the options still while a
// calculation runs, the modified flag, the error reporting of the option methods and the
// persistence of the section "Route". No class factory creates it: the route object derives
// from it, and hosts reach the options by querying a route.
//
// Interfaces (QueryInterface searches them in this order): IDispatch (answered by
// IRoutingOptions), ISupportErrorInfo, the persistence interfaces of PropertyStore, the
// IRoutingOptions chain, ILinkingOptions, IRoadNetworkOptions, ITimeOptions, IVehicle, the
// ITollDispatch chain, IDynamicRoutingOptions, IRoadEditorOptionsDispatch,
// IRoadMatchingOptions, IIsochroneOptions, _IInternalOptions, IProjectDrivingOptions,
// IExternalBreaks, the IRoadEditorOptions chain, the IRouteOptions chain, the ITollOptions
// chain, IDynamicOptions, the IVehicleOptions chain, the IDrivingOptions chain. Each dual
// interface answers its own member names and ids (DualInterface). A derived route answers its
// own interfaces first and passes the rest here.
//
// Option methods: a setter refuses a value outside its range with E_INVALIDARG (no error
// info), takes RouteLock (-2001 "Route is in use!" during a calculation), reaches the section
// with create, stores with change detection (S_FALSE when the value was already stored) and
// sets m_Modified on a change. A getter takes the lock (never refused), answers E_POINTER for a
// null result and E_INVALIDARG "no options for this section" for a positive section without
// options of its own, leaving the result unwritten. Every failure is reported as error info
// "ROUTEOPTIONS.<method>[/<inner location>]: <text> (HRESULT: <code>)" and returns its code.
//
// Threads: any thread may call; m_Lock (recursive for its owner, its wait pumps messages)
// guards m_General, m_Sections, m_InUse and the dispatch copies (m_DispMaximumLinkRadius to
// m_DispAvoidVignette, m_ScenarioSelectionMode, m_DateOfScenarioSelection), the lister
// holders and the isochrone members. The copies are
// locked only around each read or write, never across a call.

#include "common/settings/PropertyStore.h"
#include "common/sync/SyncObject.h"
#include "interfaces/routing/RouteOptionsInterfaces.h"
#include "platform/com/DualInterface.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/OwnedVariant.h"
#include "routing/base/RtgException.h"
#include "routing/options/DispatchValues.h"
#include "routing/options/GeneralOptions.h"
#include "routing/options/SectionOptions.h"

#include <cstdint>
#include <utility>

namespace rtg {

class CRouteOptions : public PropertyStore,
                      public ISupportErrorInfo,
                      public DualInterface<IRoutingOptions>,
                      public DualInterface<ILinkingOptions>,
                      public DualInterface<ITimeOptions>,
                      public DualInterface<IVehicle>,
                      public DualInterface<IRoadNetworkOptions>,
                      public DualInterface<IDrivingOptions>,
                      public DualInterface<IRoadEditorOptionsDispatch>,
                      public DualInterface<ITollDispatch>,
                      public DualInterface<IDynamicRoutingOptions>,
                      public DualInterface<IRoadMatchingOptions>,
                      public DualInterface<IIsochroneOptions>,
                      public ITollOptions2,
                      public IDynamicOptions,
                      public IRoadEditorOptions,
                      public IVehicleOptions,
                      public IRouteOptions12,
                      public _IInternalOptions,
                      public IProjectDrivingOptions,
                      public IExternalBreaks {
public:
    CRouteOptions();
    ~CRouteOptions() override;

    CRouteOptions(const CRouteOptions&) = delete;
    CRouteOptions& operator=(const CRouteOptions&) = delete;

    // Gives the section map the modified flag and resets every option; S_OK or the code of
    // the reported failure.
    HRESULT FinalConstruct() noexcept;
    // Under RouteLock: the route-wide options and the section map back to their defaults
    // (MapName and RouteId keep their values); m_Modified set.
    void InitMembers();
    // The route file's options block and section option records, under the options' lock.
    // The read fails as the records' readers do and keeps what was read.
    void WriteRouteFileOptions(RtgStream& stream);
    void ReadRouteFileOptions(RtgStream& stream);
    // The calculation bracket of the route lister: SetInUse throws -2001 "Route is in use!"
    // when the mark is already set.
    void SetInUse();
    void ClearInUse();
    // Holds the route lister's road matching and toll configuration (a failed query leaves
    // its holder empty); the holders are written and read under m_Lock.
    void AttachListerInterfaces(IUnknown* lister);

    // The start of an alternative route (0..4): StartDateTime when it is the start time,
    // otherwise StartDateTime less the alternative's travel time.
    double GetStartDateForSection(int32_t alternative) const;

    // The one range check of MaxLinkRad (-65000..65; ArgumentError "Incorrect
    // MaxLinkRad(-65000..0..65)"), then the setter template; S_OK or S_FALSE.
    HRESULT SetMaxLinkRad(int32_t value);

    // Persistence hooks: the twenty keys of the section "Route"; loading restores MaxLinkRad
    // alone, through its range check.
    void SaveOptions(PropertyStore& store);
    void LoadOptions(PropertyStore& store);
    static ExtBSTR GetPersistSection() { return ExtBSTR(u"Route"); }
    static ExtBSTR GetDefaultFile() { return ExtBSTR(u""); }

    // IUnknown
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return PropertyStore::AddRef(); }
    ULONG Release() override { return PropertyStore::Release(); }

    // ISupportErrorInfo: S_OK for IRoute only, S_FALSE for every other interface.
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    // The late-bound members of each dual interface.
    std::span<const DispatchName> DispatchNames(const IVehicle* tag) const noexcept override;
    HRESULT DispatchInvoke(const IVehicle* tag, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override;
    std::span<const DispatchName> DispatchNames(const IRoutingOptions* tag) const noexcept override;
    HRESULT DispatchInvoke(const IRoutingOptions* tag, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override;
    std::span<const DispatchName> DispatchNames(const ILinkingOptions* tag) const noexcept override;
    HRESULT DispatchInvoke(const ILinkingOptions* tag, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override;
    std::span<const DispatchName> DispatchNames(const ITimeOptions* tag) const noexcept override;
    HRESULT DispatchInvoke(const ITimeOptions* tag, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override;

    std::span<const DispatchName>
    DispatchNames(const IRoadNetworkOptions* tag) const noexcept override;
    HRESULT DispatchInvoke(const IRoadNetworkOptions* tag, DISPID id, WORD flags,
                           DISPPARAMS& params, VARIANT* result, UINT* argErr) override;
    std::span<const DispatchName> DispatchNames(const IDrivingOptions* tag) const noexcept override;
    HRESULT DispatchInvoke(const IDrivingOptions* tag, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override;

    std::span<const DispatchName>
    DispatchNames(const IRoadEditorOptionsDispatch* tag) const noexcept override;
    HRESULT DispatchInvoke(const IRoadEditorOptionsDispatch* tag, DISPID id, WORD flags,
                           DISPPARAMS& params, VARIANT* result, UINT* argErr) override;

    std::span<const DispatchName> DispatchNames(const ITollDispatch* tag) const noexcept override;
    HRESULT DispatchInvoke(const ITollDispatch* tag, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override;
    std::span<const DispatchName>
    DispatchNames(const IDynamicRoutingOptions* tag) const noexcept override;
    HRESULT DispatchInvoke(const IDynamicRoutingOptions* tag, DISPID id, WORD flags,
                           DISPPARAMS& params, VARIANT* result, UINT* argErr) override;
    std::span<const DispatchName>
    DispatchNames(const IRoadMatchingOptions* tag) const noexcept override;
    HRESULT DispatchInvoke(const IRoadMatchingOptions* tag, DISPID id, WORD flags,
                           DISPPARAMS& params, VARIANT* result, UINT* argErr) override;
    std::span<const DispatchName>
    DispatchNames(const IIsochroneOptions* tag) const noexcept override;
    HRESULT DispatchInvoke(const IIsochroneOptions* tag, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override;

    // IDynamicOptions, the IDynamicRoutingOptions views of its defaults, IIsochroneOptions and
    // IRoadMatchingOptions (DynamicIsochroneOptions.cpp). EnableTravelTimeCalculation has one
    // implementation for both dynamic interfaces.
    HRESULT put_DynamicSpeedProfile(SHORT section, SHORT speedVal1, SHORT speedVal10,
                                    SHORT speedVal20, SHORT speedVal30, SHORT speedVal40,
                                    SHORT speedVal50, SHORT speedVal60, SHORT speedVal70,
                                    SHORT speedVal80, SHORT speedVal90, SHORT speedVal100,
                                    SHORT speedVal110, SHORT speedVal120, SHORT speedVal130,
                                    SHORT speedVal140) override;
    HRESULT get_DynamicSpeedProfile(SHORT section, SHORT* speedVal1, SHORT* speedVal10,
                                    SHORT* speedVal20, SHORT* speedVal30, SHORT* speedVal40,
                                    SHORT* speedVal50, SHORT* speedVal60, SHORT* speedVal70,
                                    SHORT* speedVal80, SHORT* speedVal90, SHORT* speedVal100,
                                    SHORT* speedVal110, SHORT* speedVal120, SHORT* speedVal130,
                                    SHORT* speedVal140) override;
    HRESULT put_CutSpeeds(SHORT section, VARIANT_BOOL cutSpeeds) override;
    HRESULT get_CutSpeeds(SHORT section, VARIANT_BOOL* cutSpeeds) override;
    HRESULT put_TravelIntervalCount(LONG count, VARIANT_BOOL startAtMidnight) override;
    HRESULT get_TravelIntervalCount(LONG* count, VARIANT_BOOL* startAtMidnight) override;
    HRESULT put_TravelInterval(LONG interval) override;
    HRESULT get_TravelInterval(LONG* interval) override;
    HRESULT put_EnableTravelTimeCalculation(VARIANT_BOOL enable) override;
    HRESULT get_EnableTravelTimeCalculation(VARIANT_BOOL* enable) override;
    HRESULT put_DynamicSpeedProfile(SHORT speedVal1, SHORT speedVal10, SHORT speedVal20,
                                    SHORT speedVal30, SHORT speedVal40, SHORT speedVal50,
                                    SHORT speedVal60, SHORT speedVal70, SHORT speedVal80,
                                    SHORT speedVal90, SHORT speedVal100, SHORT speedVal110,
                                    SHORT speedVal120, SHORT speedVal130,
                                    SHORT speedVal140) override;
    HRESULT get_DynamicSpeedProfile(SHORT* speedVal1, SHORT* speedVal10, SHORT* speedVal20,
                                    SHORT* speedVal30, SHORT* speedVal40, SHORT* speedVal50,
                                    SHORT* speedVal60, SHORT* speedVal70, SHORT* speedVal80,
                                    SHORT* speedVal90, SHORT* speedVal100, SHORT* speedVal110,
                                    SHORT* speedVal120, SHORT* speedVal130,
                                    SHORT* speedVal140) override;
    HRESULT put_CutSpeeds(VARIANT_BOOL cutSpeeds) override;
    HRESULT get_CutSpeeds(VARIANT_BOOL* cutSpeeds) override;
    HRESULT put_TravelIntervalCount(LONG count) override;
    HRESULT get_TravelIntervalCount(LONG* count) override;
    HRESULT put_StartTravelIntervalAtMidnight(VARIANT_BOOL startAtMidnight) override;
    HRESULT get_StartTravelIntervalAtMidnight(VARIANT_BOOL* startAtMidnight) override;
    HRESULT put_TravelIntervalLength(LONG length) override;
    HRESULT get_TravelIntervalLength(LONG* length) override;
    HRESULT put_CenterX(LONG x) override;
    HRESULT get_CenterX(LONG* x) override;
    HRESULT put_CenterY(LONG y) override;
    HRESULT get_CenterY(LONG* y) override;
    HRESULT put_LimitType(ELimitType type) override;
    HRESULT get_LimitType(ELimitType* type) override;
    HRESULT put_Limits(VARIANT limits) override;
    HRESULT get_Limits(VARIANT* limits) override;
    HRESULT put_SmoothingFilter(ESmoothingFilter filter) override;
    HRESULT get_SmoothingFilter(ESmoothingFilter* filter) override;
    HRESULT put_SearchMode(ESearchMode mode) override;
    HRESULT get_SearchMode(ESearchMode* mode) override;
    // Without a route lister attached both answer E_PENDING with error info.
    HRESULT put_MinimalDistanceForTrailPoints(LONG distance) override;
    HRESULT get_MinimalDistanceForTrailPoints(LONG* distance) override;

    // The ITollDispatch and ITollOptions chains (TollOptions.cpp; one implementation for the
    // members both have). UseTollCostExtension, m_DispAvoidVignette, m_ScenarioSelectionMode
    // and m_DateOfScenarioSelection are read and written under the plain lock, never held
    // across a call of the toll configuration or the native options.
    HRESULT put_UseTollCostExtension(VARIANT_BOOL use) override;
    HRESULT get_UseTollCostExtension(VARIANT_BOOL* use) override;
    HRESULT put_NumberOfAxles(LONG value) override;
    HRESULT get_NumberOfAxles(LONG* value) override;
    HRESULT put_VehicleWeight(LONG value) override;
    HRESULT get_VehicleWeight(LONG* value) override;
    HRESULT put_TrailerWeight(LONG value) override;
    HRESULT get_TrailerWeight(LONG* value) override;
    HRESULT put_VehicleLength(LONG value) override;
    HRESULT get_VehicleLength(LONG* value) override;
    HRESULT put_VehicleHeight(LONG value) override;
    HRESULT get_VehicleHeight(LONG* value) override;
    HRESULT put_VehicleWidth(LONG value) override;
    HRESULT get_VehicleWidth(LONG* value) override;
    HRESULT put_EmissionClass(EEmissionClass value) override;
    HRESULT get_EmissionClass(EEmissionClass* value) override;
    HRESULT put_VehicleType(EVehicleType value) override;
    HRESULT get_VehicleType(EVehicleType* value) override;
    HRESULT put_TollFactorTable(VARIANT table) override;
    HRESULT get_TollFactorTable(VARIANT* table) override;
    HRESULT ResetTollFactorTable() override;
    HRESULT put_CurrentScenario(LONG countryCode, LONG scenario) override;
    HRESULT get_CurrentScenario(LONG countryCode, LONG* scenario) override;
    HRESULT GetScenarioList(LONG countryCode, VARIANT* scenarios) override;
    HRESULT put_StandardTollFactor(SHORT factor) override;
    HRESULT get_StandardTollFactor(SHORT* factor) override;
    HRESULT put_ExtraTollFactor(SHORT factor) override;
    HRESULT get_ExtraTollFactor(SHORT* factor) override;
    HRESULT put_AvoidVignette(VARIANT_BOOL avoid) override;
    HRESULT get_AvoidVignette(VARIANT_BOOL* avoid) override;
    HRESULT put_ScenarioSelectionMode(EScenarioSelectionMode mode) override;
    HRESULT get_ScenarioSelectionMode(EScenarioSelectionMode* mode) override;
    HRESULT put_DateOfScenarioSelection(DATE date) override;
    HRESULT get_DateOfScenarioSelection(DATE* date) override;
    HRESULT put_VehicleAxleWeight(LONG value) override;
    HRESULT get_VehicleAxleWeight(LONG* value) override;
    // The toll factors of a section (-99..2501; "Invalid Factor"), errors under the driving
    // options' id.
    HRESULT put_StandardTollFactor(SHORT section, SHORT factor) override;
    HRESULT get_StandardTollFactor(SHORT section, SHORT* factor) override;
    HRESULT put_ExtraTollFactor(SHORT section, SHORT factor) override;
    HRESULT get_ExtraTollFactor(SHORT section, SHORT* factor) override;

    // The IRoadEditorOptions chain (RoadEditorOptions.cpp).
    HRESULT put_AllowAutomaticConfiguration(VARIANT_BOOL allow) override;
    HRESULT get_AllowAutomaticConfiguration(VARIANT_BOOL* allow) override;
    HRESULT put_AttributeOptions(SHORT section, VARIANT options) override;
    HRESULT get_AttributeOptions(SHORT section, VARIANT* options) override;

    // IProjectDrivingOptions and IExternalBreaks (DrivingOptions.cpp).
    HRESULT put_IgnoreFreeForProjectBannedTurns(SHORT section, VARIANT_BOOL ignore) override;
    HRESULT get_IgnoreFreeForProjectBannedTurns(SHORT section, VARIANT_BOOL* ignore) override;
    HRESULT put_FreeForProjectSegmentsMalus(SHORT section, SHORT malus) override;
    HRESULT get_FreeForProjectSegmentsMalus(SHORT section, SHORT* malus) override;
    HRESULT put_BlockedForProjectSegmentsMalus(SHORT section, SHORT malus) override;
    HRESULT get_BlockedForProjectSegmentsMalus(SHORT section, SHORT* malus) override;
    HRESULT put_FreeForProjectBannedTurnCosts(SHORT section, SHORT costs) override;
    HRESULT get_FreeForProjectBannedTurnCosts(SHORT section, SHORT* costs) override;
    HRESULT put_BreakCalculator(IUnknown* breakCalculator) override;

    // IRoutingOptions: the object's option interfaces (E_NOINTERFACE for a group the object
    // does not offer).
    HRESULT get_Drawing(IDispatch** drawing) override;
    HRESULT get_Linking(ILinkingOptions** linking) override;
    HRESULT get_RoadNetwork(IRoadNetworkOptions** roadNetwork) override;
    HRESULT get_Time(ITimeOptions** time) override;
    HRESULT get_Vehicle(IVehicle** vehicle) override;
    HRESULT get_Toll(ITollDispatch** toll) override;
    HRESULT get_DynamicRouting(IDynamicRoutingOptions** dynamicRouting) override;
    HRESULT get_RoadEditor(IRoadEditorOptionsDispatch** roadEditor) override;
    HRESULT get_RoadMatching(IRoadMatchingOptions** roadMatching) override;
    HRESULT get_Isochrones(IIsochroneOptions** isochrones) override;

    // ILinkingOptions and ITimeOptions (TimeLinkingOptions.cpp). The kept copies are read and
    // written under m_Lock, which is never held across the native call.
    HRESULT put_MaximumLinkRadius(LONG meters) override;
    HRESULT get_MaximumLinkRadius(LONG* meters) override;
    HRESULT put_ToleranceRadiusForHighwayLinking(LONG radius) override;
    HRESULT get_ToleranceRadiusForHighwayLinking(LONG* radius) override;
    HRESULT put_TimeFactor(LONG factor) override;
    HRESULT get_TimeFactor(LONG* factor) override;
    HRESULT UseOptimizedTimeFactor(LONG costPerKM, LONG costPerHour) override;
    HRESULT put_ForceShortestTimeFactorTreshold(SHORT treshold) override;
    HRESULT get_ForceShortestTimeFactorTreshold(SHORT* treshold) override;
    HRESULT put_DateTime(DATE dateTime) override;
    HRESULT get_DateTime(DATE* dateTime) override;
    HRESULT put_DateTimeIsStart(VARIANT_BOOL isStart) override;
    HRESULT get_DateTimeIsStart(VARIANT_BOOL* isStart) override;

    // _IInternalOptions
    HRESULT put_AStarAggressiveness(DOUBLE value) override;
    HRESULT get_AStarAggressiveness(DOUBLE* value) override;

    // IVehicle and the IVehicleOptions chain (one implementation each).
    HRESULT put_Type(SHORT section, LONG value) override;
    HRESULT get_Type(SHORT section, LONG* value) override;
    HRESULT put_Length(SHORT section, LONG value) override;
    HRESULT get_Length(SHORT section, LONG* value) override;
    HRESULT put_Width(SHORT section, LONG value) override;
    HRESULT get_Width(SHORT section, LONG* value) override;
    HRESULT put_Height(SHORT section, LONG value) override;
    HRESULT get_Height(SHORT section, LONG* value) override;
    HRESULT put_HeightAboveFrontAxle(SHORT section, SHORT value) override;
    HRESULT get_HeightAboveFrontAxle(SHORT section, SHORT* value) override;
    HRESULT put_NumberOfAxles(SHORT section, LONG value) override;
    HRESULT get_NumberOfAxles(SHORT section, LONG* value) override;
    HRESULT put_Weight(SHORT section, LONG value) override;
    HRESULT get_Weight(SHORT section, LONG* value) override;
    HRESULT put_TrailerWeight(SHORT section, LONG value) override;
    HRESULT get_TrailerWeight(SHORT section, LONG* value) override;
    HRESULT put_EmptyWeight(SHORT section, LONG value) override;
    HRESULT get_EmptyWeight(SHORT section, LONG* value) override;
    HRESULT put_LoadWeight(SHORT section, LONG value) override;
    HRESULT get_LoadWeight(SHORT section, LONG* value) override;
    HRESULT put_AxleWeight(SHORT section, LONG value) override;
    HRESULT get_AxleWeight(SHORT section, LONG* value) override;
    HRESULT put_CylinderCapacity(SHORT section, LONG value) override;
    HRESULT get_CylinderCapacity(SHORT section, LONG* value) override;
    HRESULT put_FuelType(SHORT section, LONG value) override;
    HRESULT get_FuelType(SHORT section, LONG* value) override;
    HRESULT put_FuelConsumption(SHORT section, DOUBLE value) override;
    HRESULT get_FuelConsumption(SHORT section, DOUBLE* value) override;
    HRESULT put_BioFuelRatio(SHORT section, SHORT value) override;
    HRESULT get_BioFuelRatio(SHORT section, SHORT* value) override;
    HRESULT put_EmissionClass(SHORT section, LONG value) override;
    HRESULT get_EmissionClass(SHORT section, LONG* value) override;
    HRESULT put_EmissionTechnology(SHORT section, LONG value) override;
    HRESULT get_EmissionTechnology(SHORT section, LONG* value) override;
    HRESULT put_ParticleFilterType(SHORT section, LONG value) override;
    HRESULT get_ParticleFilterType(SHORT section, LONG* value) override;
    HRESULT put_ParticleReductionClass(SHORT section, SHORT value) override;
    HRESULT get_ParticleReductionClass(SHORT section, SHORT* value) override;
    // The speed profile of a section (RoadNetworkOptions.cpp): the maximum speed (0 stores
    // 255, no limit, and counts as a change on every call) and the fast and slow speed of each
    // network class, the class without cars flat at NoCar; E_INVALIDARG "Irresponsible speed
    // (limit is 255)" for a value outside 0..255. Errors name IRoadNetworkOptions.
    HRESULT put_SpeedProfile(SHORT section, SHORT maxSpeed, SHORT motorWayFast, SHORT motorWaySlow,
                             SHORT nc1Fast, SHORT nc1Slow, SHORT nc2Fast, SHORT nc2Slow,
                             SHORT nc3Fast, SHORT nc3Slow, SHORT nc4Fast, SHORT nc4Slow,
                             SHORT nc5Fast, SHORT nc5Slow, SHORT nc6Fast, SHORT nc6Slow,
                             SHORT noCar) override;
    HRESULT get_SpeedProfile(SHORT section, SHORT* maxSpeed, SHORT* motorWayFast,
                             SHORT* motorWaySlow, SHORT* nc1Fast, SHORT* nc1Slow, SHORT* nc2Fast,
                             SHORT* nc2Slow, SHORT* nc3Fast, SHORT* nc3Slow, SHORT* nc4Fast,
                             SHORT* nc4Slow, SHORT* nc5Fast, SHORT* nc5Slow, SHORT* nc6Fast,
                             SHORT* nc6Slow, SHORT* noCar) override;

    // The rest of IRoadNetworkOptions and the IDrivingOptions chain (RoadNetworkOptions.cpp;
    // one implementation for the members of the same name). The factor setters refuse a value
    // outside -99..2501 with "Invalid Factor" before the lock. Errors name IDrivingOptions.
    HRESULT get_Speed(SHORT section, SHORT nc, SHORT sc, SHORT* speed) override;
    HRESULT put_SpeedForLinkDistance(SHORT speed) override;
    HRESULT get_SpeedForLinkDistance(SHORT* speed) override;
    HRESULT put_NCFactors(SHORT section, SHORT motorway, SHORT nc1, SHORT nc2, SHORT nc3, SHORT nc4,
                          SHORT nc5, SHORT nc6, SHORT noCar) override;
    HRESULT get_NCFactors(SHORT section, SHORT* motorway, SHORT* nc1, SHORT* nc2, SHORT* nc3,
                          SHORT* nc4, SHORT* nc5, SHORT* nc6, SHORT* noCar) override;
    HRESULT put_IgnoreLinkFlags(VARIANT_BOOL ignore) override;
    HRESULT get_IgnoreLinkFlags(VARIANT_BOOL* ignore) override;
    HRESULT put_RampFactor(SHORT section, SHORT factor) override;
    HRESULT get_RampFactor(SHORT section, SHORT* factor) override;
    HRESULT put_UrbanFactor(SHORT section, SHORT factor) override;
    HRESULT get_UrbanFactor(SHORT section, SHORT* factor) override;
    HRESULT put_MinimumUrbanNetworkClass(SHORT section, SHORT nc) override;
    HRESULT get_MinimumUrbanNetworkClass(SHORT section, SHORT* nc) override;
    HRESULT put_FerryFactor(SHORT section, SHORT factor) override;
    HRESULT get_FerryFactor(SHORT section, SHORT* factor) override;
    HRESULT put_PiggyBackFactor(SHORT section, SHORT factor) override;
    HRESULT get_PiggyBackFactor(SHORT section, SHORT* factor) override;
    HRESULT put_ResidentsOnlyFactor(SHORT section, SHORT factor) override;
    HRESULT get_ResidentsOnlyFactor(SHORT section, SHORT* factor) override;
    HRESULT put_EmergencyFactor(SHORT section, SHORT factor) override;
    HRESULT get_EmergencyFactor(SHORT section, SHORT* factor) override;
    HRESULT put_WinterFactor(SHORT section, SHORT factor) override;
    HRESULT get_WinterFactor(SHORT section, SHORT* factor) override;
    HRESULT put_TimeBlockingFactor(SHORT section, SHORT factor) override;
    HRESULT get_TimeBlockingFactor(SHORT section, SHORT* factor) override;
    HRESULT put_DeliveryFactor(SHORT section, SHORT factor) override;
    HRESULT get_DeliveryFactor(SHORT section, SHORT* factor) override;
    HRESULT put_LEZFactor(SHORT section, SHORT factor) override;
    HRESULT get_LEZFactor(SHORT section, SHORT* factor) override;
    // Holds no lock across its steps: each step locks for itself. A section without options
    // of its own is read from the defaults before the first put creates it.
    HRESULT OpenAllRestrictedRoads(SHORT section) override;
    HRESULT put_RespectBannedTurns(SHORT section, VARIANT_BOOL respect) override;
    HRESULT get_RespectBannedTurns(SHORT section, VARIANT_BOOL* respect) override;
    HRESULT put_RespectBlockedRoads(SHORT section, VARIANT_BOOL respect) override;
    HRESULT get_RespectBlockedRoads(SHORT section, VARIANT_BOOL* respect) override;
    HRESULT put_IgnoreAuthorizedVehiclesBannedTurn(SHORT section, VARIANT_BOOL ignore) override;
    HRESULT get_IgnoreAuthorizedVehiclesBannedTurn(SHORT section, VARIANT_BOOL* ignore) override;
    HRESULT put_VehicleLEZClass(LONG lezClass) override;
    HRESULT get_VehicleLEZClass(LONG* lezClass) override;
    HRESULT put_TrafficInformationFactors(SHORT shortJam, SHORT longJam, SHORT blocking) override;
    HRESULT get_TrafficInformationFactors(SHORT* shortJam, SHORT* longJam,
                                          SHORT* blocking) override;
    HRESULT put_UseEmissionCalculation(VARIANT_BOOL use) override;
    HRESULT get_UseEmissionCalculation(VARIANT_BOOL* use) override;
    // m_DispAltRoutesMalus is read and written under the plain lock, never across the call.
    HRESULT put_MalusForAlternativeRoutes(SHORT section, INT malus) override;
    HRESULT get_MalusForAlternativeRoutes(SHORT section, INT* malus) override;
    HRESULT put_RespectRestrictions(SHORT section, VARIANT_BOOL bannedTurns,
                                    VARIANT_BOOL blockings) override;
    HRESULT get_RespectRestrictions(SHORT section, VARIANT_BOOL* bannedTurns,
                                    VARIANT_BOOL* blockings) override;

    // The IRouteOptions chain (NativeOptions.cpp; one implementation for every version).
    HRESULT put_TimeFactor(SHORT section, INT timeFactor) override;
    HRESULT put_MaxLinkRad(INT maxLinkRad) override;
    HRESULT put_Linkmode(SHORT section, INT linkmode) override;
    HRESULT put_AltRoutes(SHORT section, INT altRoutes) override;
    HRESULT put_Speed(SHORT section, SHORT speed1, SHORT speed2, SHORT speed3, SHORT speed4,
                      SHORT speed5, SHORT speed6, SHORT speed7, SHORT speed8, SHORT speed9,
                      SHORT speed10, SHORT speed11, SHORT speed12) override;
    HRESULT put_TourFactor(SHORT section, INT tourFactor) override;
    HRESULT put_AltRoutesMalus(SHORT section, INT altRouteMalus) override;
    HRESULT put_HighwaySelrad(SHORT section, INT selrad) override;
    HRESULT put_RouteWithoutVignette(SHORT section, VARIANT_BOOL newVal) override;
    HRESULT put_Closings(VARIANT_BOOL lkw, VARIANT_BOOL lkw28t, VARIANT_BOOL gefGut,
                         VARIANT_BOOL h2oGef, VARIANT_BOOL fahrweg) override;
    HRESULT get_Closings(VARIANT_BOOL* lkw, VARIANT_BOOL* lkw28t, VARIANT_BOOL* gefGut,
                         VARIANT_BOOL* h2oGef, VARIANT_BOOL* fahrweg) override;
    HRESULT put_OptimizeSequenceMode(SHORT newVal) override;
    HRESULT put_DateTime(DATE dateTime, VARIANT_BOOL start) override;
    HRESULT put_AmountRoutesToCalcImmediately(INT newVal) override;
    HRESULT put_Pause(VARIANT_BOOL usePause, INT pauseTime, INT driveTime, INT stayTime) override;
    HRESULT AddCountryInfo(VARIANT_BOOL newVal) override;
    HRESULT get_MaxAltRoutes(INT* maxAltRoutes) override;
    HRESULT put_MapName(BSTR mapName) override;
    HRESULT get_MapName(BSTR* mapName) override;
    HRESULT put_DynamicLinking(VARIANT_BOOL newVal) override;
    HRESULT get_DynamicLinking(VARIANT_BOOL* newVal) override;
    HRESULT put_DynamicLinkRadius(LONG newVal) override;
    HRESULT get_DynamicLinkRadius(LONG* newVal) override;
    HRESULT GetOptionsVariantForSectionX(SHORT section, VARIANT* options) override;
    HRESULT GetAllRoutingOptions(VARIANT* generalOptions, VARIANT* sectionOptions) override;
    HRESULT GetAllListingOptions(VARIANT* options) override;
    HRESULT GetGeneralOptions(VARIANT* options) override;
    HRESULT SetDefaultParams() override;
    HRESULT DeleteOptionsForSectionX(SHORT section) override;
    HRESULT put_EvaluationFlag(LONG flag) override;
    HRESULT get_EvaluationFlag(LONG* flag) override;
    HRESULT put_RouteWithoutAutoroute(SHORT section, VARIANT_BOOL newVal) override;
    HRESULT put_AdditionalSpeed(SHORT section, SHORT speedFerry1, SHORT speedFerry2,
                                SHORT speedResidents) override;
    HRESULT get_AdditionalSpeed(SHORT section, SHORT* speedFerry1, SHORT* speedFerry2,
                                SHORT* speedResidents) override;
    HRESULT put_UseTrafficInformation(VARIANT_BOOL use, VARIANT_BOOL detailed) override;
    HRESULT get_UseTrafficInformation(VARIANT_BOOL* use, VARIANT_BOOL* detailed) override;
    HRESULT put_UTurnMalus(LONG malus) override;
    HRESULT get_UTurnMalus(LONG* malus) override;
    HRESULT put_BlockTollRoads(SHORT section, VARIANT_BOOL block) override;
    HRESULT get_BlockTollRoads(SHORT section, VARIANT_BOOL* block) override;
    HRESULT ResetBlockTollRoads(SHORT section) override;
    HRESULT IsBlockTollRoadsSet(SHORT section, VARIANT_BOOL* set) override;
    HRESULT put_IncludeTIUpToXMeter(LONG meters) override;
    HRESULT get_IncludeTIUpToXMeter(LONG* meters) override;
    HRESULT put_AltRouteToContionue(LONG alternative) override;
    HRESULT get_AltRouteToContionue(LONG* alternative) override;
    HRESULT UseMetricSystem(VARIANT_BOOL flag) override;
    HRESULT put_Pause2(VARIANT_BOOL bufferResetsPrescribed, VARIANT_BOOL useRespite,
                       INT respiteTime, INT respiteDriveTime) override;
    HRESULT put_QuickInfoText(BSTR text) override;
    HRESULT get_QuickInfoText(BSTR* text) override;
    // The blocked countries: under the plain lock (also during a calculation), no change
    // detection, m_Modified untouched. A variant the countries reader refuses leaves the list
    // and the flag as they were.
    HRESULT put_BlockCountries(VARIANT countries, VARIANT_BOOL positiveList) override;
    HRESULT get_BlockCountries(VARIANT* countries, VARIANT_BOOL* positiveList) override;
    HRESULT put_CostFactors(SHORT section, SHORT factor1, SHORT factor2, SHORT factor3,
                            SHORT factor4, SHORT factor5, SHORT factor6, SHORT factor7,
                            SHORT factor8, SHORT factor9, SHORT factor10, SHORT factor11,
                            SHORT factor12) override;
    HRESULT get_CostFactors(SHORT section, SHORT* factor1, SHORT* factor2, SHORT* factor3,
                            SHORT* factor4, SHORT* factor5, SHORT* factor6, SHORT* factor7,
                            SHORT* factor8, SHORT* factor9, SHORT* factor10, SHORT* factor11,
                            SHORT* factor12) override;
    HRESULT put_AdditionalCostFactors(SHORT section, SHORT speedFerry1, SHORT speedFerry2,
                                      SHORT speedResidents) override;
    HRESULT get_AdditionalCostFactors(SHORT section, SHORT* speedFerry1, SHORT* speedFerry2,
                                      SHORT* speedResidents) override;

    // Members read directly by the route object, the engine side and route files.
    GeneralOptions m_General;
    bool m_Modified = false;
    CSOMap m_Sections;
    bool m_InUse = false;
    mutable CSyncMutex m_Lock;
    int32_t m_DispMaximumLinkRadius = 65000;
    int32_t m_DispToleranceRadius = 30;
    int32_t m_DispAltRoutesMalus = 130;
    int32_t m_DispTimeFactor = 75;
    VARIANT_BOOL m_DispDateTimeIsStart = VARIANT_TRUE;
    double m_DispDateTime = 0.0;
    ComPtr<IUnknown> m_TollConfig;
    VARIANT_BOOL m_DispAvoidVignette = VARIANT_FALSE;
    int32_t m_ScenarioSelectionMode = 0;
    double m_DateOfScenarioSelection = 0.0;
    ComPtr<IUnknown> m_RoadMatching;
    int32_t m_IsoCenterX = 1111100;
    int32_t m_IsoCenterY = 7078199;
    int32_t m_IsoLimitType = 1;
    OwnedVariant m_IsoLimits;
    int32_t m_IsoSmoothingFilter = 5;
    int32_t m_IsoSearchMode = 0;

protected:
    // The travel time in seconds of an alternative route (0..4), kept by the route object;
    // 0 here.
    virtual int32_t TravelTimeOfAlternative(int32_t alternative) const;

    // PropertyStore
    void SaveProperties() override;
    void LoadProperties() override;
    void GetSectionName(ExtBSTR& name) override;
    void GetDefaultFilePath(ExtBSTR& path) override;

    // The error boundary of every option method: runs body (which returns the method's
    // result); a failure is located at method and reported as error info of iid under the
    // object's error prefix, and its code returned.
    template <class Body> HRESULT Guard(const char16_t* method, REFIID iid, Body&& body) noexcept {
        return RtgGuarded(GetUnknown(), iid, ErrorPrefix(), method, std::forward<Body>(body));
    }
    // "ROUTEOPTIONS", made once.
    static const ExtBSTR& ErrorPrefix() noexcept;

    // The set a getter reads: the defaults for 0 or below, the section's own set, otherwise
    // ArgumentError "no options for this section". Call under m_Lock.
    const CSectionOptions& SectionForRead(int16_t section);

private:
    // The speed profile members of a dual interface: seventeen arguments, last to first, the
    // results of the get by reference (VT_BYREF|VT_I2 or VT_BYREF|VT_VARIANT).
    HRESULT InvokeSpeedProfile(bool put, WORD flags, DISPPARAMS* params, UINT* argErr);
    // A factor of a section: the setter template with the malus range check, the getter
    // template; errors under IDrivingOptions.
    HRESULT PutSectionFactor(const char16_t* method, int16_t CSectionOptions::*field, SHORT section,
                             SHORT factor) noexcept;
    HRESULT GetSectionFactor(const char16_t* method, int16_t CSectionOptions::*field, SHORT section,
                             SHORT* factor) noexcept;
    // A member of the road network options (by its IRoadNetworkOptions id), put or get,
    // reached late-bound through either interface.
    HRESULT InvokeNetworkMember(DISPID id, bool put, DISPPARAMS* params, VARIANT* result,
                                UINT* argErr);
    // The section whose options a read-then-write call reads: the defaults for a section
    // without options of its own, which the write then creates from them.
    SHORT SectionToRead(SHORT section) const;
    // The isochrone puts of a 32-bit member: RouteLock, change detection, m_Modified untouched.
    HRESULT PutIsoValue(const char16_t* method, int32_t& member, int32_t value) noexcept;
    HRESULT GetIsoValue(const int32_t& member, int32_t* value) noexcept;
    // The toll configuration of the attached route lister, or E_PENDING reported at method.
    HRESULT ListerTollConfig(const char16_t* method, ComPtr<IConfigureToll>& toll) noexcept;
    // The road matching of the attached route lister, or E_PENDING reported at method.
    HRESULT ListerRoadMatching(const char16_t* method, ComPtr<IRoadMatching>& matching) noexcept;

    template <class Storer>
    HRESULT PutVehicle(const char16_t* method, SHORT section, bool valid, Storer&& store) noexcept;
    // The native setter template: an argument error (null when the arguments are in range)
    // is thrown before the lock; then RouteLock, store (answers whether anything changed) and
    // m_Modified on a change unless markModified is false; S_OK or S_FALSE. Failures are
    // reported under iid at method.
    template <class Storer>
    HRESULT PutNative(const char16_t* method, REFIID iid, const char16_t* argumentError,
                      bool markModified, Storer&& store) noexcept;
    // The native getter template: under m_Lock, read(); S_OK. Failures reported as above.
    template <class Reader>
    HRESULT GetNative(const char16_t* method, REFIID iid, Reader&& read) noexcept;
    template <class Out, class Reader>
    HRESULT GetVehicle(const char16_t* method, REFIID iid, SHORT section, Out* value,
                       Reader&& read) noexcept;
};

// Stores value into field with change detection: S_FALSE when equal (after narrowing to the
// field's type), else S_OK.
template <class Field, class Value> HRESULT SetOption(Field& field, Value value) {
    const auto narrowed = static_cast<Field>(value);
    if (field == narrowed) {
        return S_FALSE;
    }
    field = narrowed;
    return S_OK;
}

} // namespace rtg
