#pragma once
// CRoutingOptionFacades: the option tree of the routing view's scripting facade. A host that
// queries the view for IRoutingOptions walks Drawing, Linking, RoadNetwork, Time, Vehicle,
// Toll, DynamicRouting, RoadEditor, RoadMatching and Isochrones; every node is another dual
// interface of the same view object, and the view also answers IDrivingOptions (all versions)
// and IDistanceMatrix. It is a base of CRoutingView, next to the facade (CRoutingDispatch).
//
// No node keeps option values of its own except the four matrix settings: each member hands
// its call to where the option lives and answers that target's result unchanged, error info
// included.
// - Route options (the facade's route: IVehicle, ILinkingOptions, ITimeOptions,
//   IRoadNetworkOptions, IDrivingOptions, ITollDispatch, IDynamicOptions, IIsochroneOptions):
//   the member runs the facade's lazy initialisation first (E_FAIL without error info before
//   the view has a layer model) and queries the route for the interface on each call. The
//   dispatch side of these interfaces hands Invoke and GetIDsOfNames to the route's interface
//   of the same name, which serves the same members.
// - The route lister (IRoadMatching) for MinimalDistanceForTrailPoints.
// - The facade's own members (DrawRoute, DrawStations, RouteExpansion, RouteColor, TimeFactor,
//   CalcTimeFactor...) and the view's drawing settings for the Drawing branch.
// Setters, methods and invokes that are not property reads hold the facade lock.
//
// Threads: any thread may call; the facade lock serialises the setters with the calculation
// starts. Ownership: every node handed out is a new reference to the view object.

#include "interfaces/routing/RouteListerInterfaces.h"
#include "interfaces/routing/RouteOptionsInterfaces.h"
#include "interfaces/routing/RoutingOptionFacadeInterfaces.h"
#include "interfaces/routing/RoutingViewInterfaces.h"
#include "platform/com/ComPtr.h"
#include "platform/com/DualInterface.h"
#include "routing/lister/view/RoutingDispatch.h"

#include <span>

namespace rtg {

class CRoutingDispatch;
class CRoutingOptionFacades;

// The IDispatch half of an option interface whose late-bound calls go to the route's interface
// of the same name: the owner's ForwardNames and ForwardInvoke serve them.
template <class Interface> class ForwardedDual : public Interface {
public:
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (count == nullptr) {
            return E_POINTER;
        }
        *count = 1;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT /*index*/, LCID /*lcid*/, ITypeInfo** info) override {
        if (info != nullptr) {
            *info = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID /*riid*/, LPOLESTR* names, UINT count, LCID /*lcid*/,
                          DISPID* ids) override {
        return ForwardNames(static_cast<const Interface*>(nullptr), names, count, ids);
    }
    HRESULT Invoke(DISPID id, REFIID riid, LCID /*lcid*/, WORD flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* /*excepInfo*/, UINT* argErr) override {
        if (riid != GUID_NULL) {
            return DISP_E_UNKNOWNINTERFACE;
        }
        if (params == nullptr || FAILED(CheckDispParams(*params))) {
            return E_INVALIDARG;
        }
        return ForwardInvoke(static_cast<const Interface*>(nullptr), id, flags, *params, result,
                             argErr);
    }

protected:
    virtual HRESULT ForwardNames(const Interface* tag, LPOLESTR* names, UINT count,
                                 DISPID* ids) = 0;
    virtual HRESULT ForwardInvoke(const Interface* tag, DISPID id, WORD flags, DISPPARAMS& params,
                                  VARIANT* result, UINT* argErr) = 0;
    ~ForwardedDual() = default;
};

// IDrawingOptions, ISignOptions and INavigationHintOptions each have an Enabled: these three
// layers give each its own name in the owner.
class DrawingOptionsDual : public DualInterface<IDrawingOptions> {
public:
    HRESULT put_Enabled(LONG altRoute, VARIANT_BOOL enabled) final {
        return PutRouteEnabled(altRoute, enabled);
    }
    HRESULT get_Enabled(LONG altRoute, VARIANT_BOOL* enabled) final {
        return GetRouteEnabled(altRoute, enabled);
    }

protected:
    virtual HRESULT PutRouteEnabled(LONG altRoute, VARIANT_BOOL enabled) = 0;
    virtual HRESULT GetRouteEnabled(LONG altRoute, VARIANT_BOOL* enabled) = 0;
    ~DrawingOptionsDual() = default;
};

class SignOptionsDual : public DualInterface<ISignOptions> {
public:
    HRESULT put_Enabled(VARIANT_BOOL enabled) final { return PutSignsEnabled(enabled); }
    HRESULT get_Enabled(VARIANT_BOOL* enabled) final { return GetSignsEnabled(enabled); }

protected:
    virtual HRESULT PutSignsEnabled(VARIANT_BOOL enabled) = 0;
    virtual HRESULT GetSignsEnabled(VARIANT_BOOL* enabled) = 0;
    ~SignOptionsDual() = default;
};

class NavigationHintOptionsDual : public DualInterface<INavigationHintOptions> {
public:
    HRESULT put_Enabled(VARIANT_BOOL enabled) final { return PutHintsEnabled(enabled); }
    HRESULT get_Enabled(VARIANT_BOOL* enabled) final { return GetHintsEnabled(enabled); }

protected:
    virtual HRESULT PutHintsEnabled(VARIANT_BOOL enabled) = 0;
    virtual HRESULT GetHintsEnabled(VARIANT_BOOL* enabled) = 0;
    ~NavigationHintOptionsDual() = default;
};

// The defaults of the facade's matrix settings.
inline constexpr LONG kNoSearchLimit = -1;

// A forwarding member: Target queried from the route, the call made on it (locked or not).
#define RTG_FORWARD(Target, locked, Method, Params, Args)                                          \
    HRESULT Method Params override {                                                               \
        return Forward<Target>(locked, [&](Target& t) { return t.Method Args; });                  \
    }
// A section property of type T forwarded to Target.
#define RTG_FORWARD_SECTION(Target, Name, T)                                                       \
    RTG_FORWARD(Target, true, put_##Name, (SHORT section, T value), (section, value))              \
    RTG_FORWARD(Target, false, get_##Name, (SHORT section, T * value), (section, value))
// A property of type T without a section forwarded to Target.
#define RTG_FORWARD_PLAIN(Target, Name, T)                                                         \
    RTG_FORWARD(Target, true, put_##Name, (T value), (value))                                      \
    RTG_FORWARD(Target, false, get_##Name, (T * value), (value))

class CRoutingOptionFacades : public DualInterface<IRoutingOptions>,
                              public DrawingOptionsDual,
                              public DualInterface<IPolylineOptions>,
                              public SignOptionsDual,
                              public NavigationHintOptionsDual,
                              public DualInterface<IRoadEditorOptionsDispatch>,
                              public DualInterface<IRoadMatchingOptions>,
                              public ForwardedDual<ILinkingOptions>,
                              public ForwardedDual<ITimeOptions>,
                              public ForwardedDual<IVehicle>,
                              public ForwardedDual<IRoadNetworkOptions>,
                              public ForwardedDual<IDrivingOptions>,
                              public ForwardedDual<ITollDispatch>,
                              public ForwardedDual<IDynamicRoutingOptions>,
                              public ForwardedDual<IIsochroneOptions>,
                              public IDistanceMatrix {
public:
    // facade and view: the object this is a base of (borrowed for its whole life).
    CRoutingOptionFacades(CRoutingDispatch& facade, IRoutingView3& view) noexcept
        : m_facade(facade), m_view(view) {}
    CRoutingOptionFacades(const CRoutingOptionFacades&) = delete;
    CRoutingOptionFacades& operator=(const CRoutingOptionFacades&) = delete;

    // The option interface riid of this object into *ppv without a reference added; false
    // when riid is none of them.
    bool FindOptionInterface(REFIID riid, void** ppv) noexcept;
    // Copies the four matrix settings into the route lister's matrix settings (before a matrix
    // calculation); the first failing setter's result.
    HRESULT CopyMatrixSettings(IDistanceMatrix& lister);

    // IRoutingOptions: the tree nodes, new references to this object.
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

    // IDrawingOptions
    HRESULT get_Polyline(IPolylineOptions** polyline) override;
    HRESULT put_StationTexts(VARIANT_BOOL draw) override;
    HRESULT get_StationTexts(VARIANT_BOOL* draw) override;
    HRESULT put_Flags(VARIANT_BOOL draw) override;
    HRESULT get_Flags(VARIANT_BOOL* draw) override;
    HRESULT get_Signs(ISignOptions** signs) override;
    HRESULT get_NavigationHints(INavigationHintOptions** hints) override;
    HRESULT get_Corridor(IDispatch** corridor) override;
    // Before the facade is initialised there is no route: E_FAIL.
    HRESULT put_QuickInfoText(BSTR text) override;
    HRESULT get_QuickInfoText(BSTR* text) override;

    // IPolylineOptions
    HRESULT put_Width(LONG width) override;
    HRESULT get_Width(LONG* width) override;
    HRESULT put_AdditionalWidthForAlternatives(LONG width) override;
    HRESULT get_AdditionalWidthForAlternatives(LONG* width) override;
    HRESULT put_Color(LONG altRoute, ULONG color) override;
    HRESULT get_Color(LONG altRoute, ULONG* color) override;
    HRESULT put_AlphaBlending(LONG altRoute, LONG transparency) override;
    HRESULT get_AlphaBlending(LONG altRoute, LONG* transparency) override;

    // ISignOptions
    HRESULT put_Font(LONG lfHeight, LONG lfWidth, LONG lfEscapement, LONG lfOrientation,
                     LONG lfWeight, BYTE lfItalic, BYTE lfUnderline, BYTE lfStrikeOut,
                     BYTE lfCharSet, BYTE lfOutPrecision, BYTE lfClipPrecision, BYTE lfQuality,
                     BYTE lfPitchAndFamily, BSTR lfFaceName) override;
    HRESULT get_Font(LONG* lfHeight, LONG* lfWidth, LONG* lfEscapement, LONG* lfOrientation,
                     LONG* lfWeight, BYTE* lfItalic, BYTE* lfUnderline, BYTE* lfStrikeOut,
                     BYTE* lfCharSet, BYTE* lfOutPrecision, BYTE* lfClipPrecision, BYTE* lfQuality,
                     BYTE* lfPitchAndFamily, BSTR* lfFaceName) override;
    HRESULT put_AdditionalSpace(LONG space) override;
    HRESULT get_AdditionalSpace(LONG* space) override;
    HRESULT put_CheckSpace(LONG space) override;
    HRESULT get_CheckSpace(LONG* space) override;

    // INavigationHintOptions
    HRESULT put_Colored(VARIANT_BOOL colored) override;
    HRESULT get_Colored(VARIANT_BOOL* colored) override;

    // IRoadMatchingOptions: the route lister's IRoadMatching, its minimum amount kept.
    HRESULT put_MinimalDistanceForTrailPoints(LONG distance) override;
    HRESULT get_MinimalDistanceForTrailPoints(LONG* distance) override;

    // ILinkingOptions
    RTG_FORWARD_PLAIN(ILinkingOptions, MaximumLinkRadius, LONG)
    RTG_FORWARD_PLAIN(ILinkingOptions, ToleranceRadiusForHighwayLinking, LONG)

    // ITimeOptions: TimeFactor is the facade's, UseOptimizedTimeFactor its CalcTimeFactor.
    HRESULT put_TimeFactor(LONG factor) override;
    HRESULT get_TimeFactor(LONG* factor) override;
    HRESULT UseOptimizedTimeFactor(LONG costPerKM, LONG costPerHour) override;
    RTG_FORWARD_PLAIN(ITimeOptions, DateTime, DATE)
    RTG_FORWARD_PLAIN(ITimeOptions, DateTimeIsStart, VARIANT_BOOL)

    // IVehicle
    RTG_FORWARD_SECTION(IVehicle, Type, LONG)
    RTG_FORWARD_SECTION(IVehicle, Length, LONG)
    RTG_FORWARD_SECTION(IVehicle, Width, LONG)
    RTG_FORWARD_SECTION(IVehicle, Height, LONG)
    RTG_FORWARD_SECTION(IVehicle, HeightAboveFrontAxle, SHORT)
    RTG_FORWARD_SECTION(IVehicle, NumberOfAxles, LONG)
    RTG_FORWARD_SECTION(IVehicle, Weight, LONG)
    RTG_FORWARD_SECTION(IVehicle, TrailerWeight, LONG)
    RTG_FORWARD_SECTION(IVehicle, EmptyWeight, LONG)
    RTG_FORWARD_SECTION(IVehicle, LoadWeight, LONG)
    RTG_FORWARD_SECTION(IVehicle, AxleWeight, LONG)
    RTG_FORWARD_SECTION(IVehicle, CylinderCapacity, LONG)
    RTG_FORWARD_SECTION(IVehicle, FuelType, LONG)
    RTG_FORWARD_SECTION(IVehicle, FuelConsumption, DOUBLE)
    RTG_FORWARD_SECTION(IVehicle, BioFuelRatio, SHORT)
    RTG_FORWARD_SECTION(IVehicle, EmissionClass, LONG)
    RTG_FORWARD_SECTION(IVehicle, EmissionTechnology, LONG)
    RTG_FORWARD_SECTION(IVehicle, ParticleFilterType, LONG)
    RTG_FORWARD_SECTION(IVehicle, ParticleReductionClass, SHORT)

    // IDrivingOptions, whose members IVehicle, IRoadNetworkOptions, ITimeOptions and
    // ITollDispatch share where they have the same name and signature.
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
    HRESULT put_NCFactors(SHORT section, SHORT motorway, SHORT nc1, SHORT nc2, SHORT nc3, SHORT nc4,
                          SHORT nc5, SHORT nc6, SHORT noCar) override;
    HRESULT get_NCFactors(SHORT section, SHORT* motorway, SHORT* nc1, SHORT* nc2, SHORT* nc3,
                          SHORT* nc4, SHORT* nc5, SHORT* nc6, SHORT* noCar) override;
    RTG_FORWARD(IDrivingOptions, false, get_Speed, (SHORT section, SHORT nc, SHORT sc, SHORT* v),
                (section, nc, sc, v))
    RTG_FORWARD_SECTION(IDrivingOptions, UrbanFactor, SHORT)
    RTG_FORWARD_SECTION(IDrivingOptions, FerryFactor, SHORT)
    RTG_FORWARD_SECTION(IDrivingOptions, ResidentsOnlyFactor, SHORT)
    RTG_FORWARD_SECTION(IDrivingOptions, RampFactor, SHORT)
    RTG_FORWARD_SECTION(IDrivingOptions, LEZFactor, SHORT)
    RTG_FORWARD_SECTION(IDrivingOptions, MinimumUrbanNetworkClass, SHORT)
    RTG_FORWARD_SECTION(IDrivingOptions, StandardTollFactor, SHORT)
    RTG_FORWARD_SECTION(IDrivingOptions, ExtraTollFactor, SHORT)
    RTG_FORWARD_SECTION(IDrivingOptions, EmergencyFactor, SHORT)
    RTG_FORWARD_SECTION(IDrivingOptions, WinterFactor, SHORT)
    RTG_FORWARD_SECTION(IDrivingOptions, TimeBlockingFactor, SHORT)
    RTG_FORWARD_SECTION(IDrivingOptions, DeliveryFactor, SHORT)
    RTG_FORWARD_SECTION(IDrivingOptions, PiggyBackFactor, SHORT)
    RTG_FORWARD_SECTION(IDrivingOptions, IgnoreAuthorizedVehiclesBannedTurn, VARIANT_BOOL)
    RTG_FORWARD(IDrivingOptions, true, put_RespectRestrictions,
                (SHORT section, VARIANT_BOOL bannedTurns, VARIANT_BOOL blockings),
                (section, bannedTurns, blockings))
    RTG_FORWARD(IDrivingOptions, false, get_RespectRestrictions,
                (SHORT section, VARIANT_BOOL* bannedTurns, VARIANT_BOOL* blockings),
                (section, bannedTurns, blockings))
    RTG_FORWARD_PLAIN(IDrivingOptions, VehicleLEZClass, LONG)
    RTG_FORWARD(IDrivingOptions, true, put_TrafficInformationFactors,
                (SHORT shortJam, SHORT longJam, SHORT blocking), (shortJam, longJam, blocking))
    RTG_FORWARD(IDrivingOptions, false, get_TrafficInformationFactors,
                (SHORT * shortJam, SHORT* longJam, SHORT* blocking), (shortJam, longJam, blocking))
    RTG_FORWARD_PLAIN(IDrivingOptions, IgnoreLinkFlags, VARIANT_BOOL)
    RTG_FORWARD(IDrivingOptions, true, OpenAllRestrictedRoads, (SHORT section), (section))
    RTG_FORWARD_PLAIN(IDrivingOptions, UseTollCostExtension, VARIANT_BOOL)
    RTG_FORWARD_PLAIN(IDrivingOptions, UseEmissionCalculation, VARIANT_BOOL)
    RTG_FORWARD_PLAIN(IDrivingOptions, ForceShortestTimeFactorTreshold, SHORT)
    RTG_FORWARD_PLAIN(IDrivingOptions, SpeedForLinkDistance, SHORT)

    // IRoadNetworkOptions members of the native options.
    RTG_FORWARD_SECTION(IRoadNetworkOptions, RespectBannedTurns, VARIANT_BOOL)
    RTG_FORWARD_SECTION(IRoadNetworkOptions, RespectBlockedRoads, VARIANT_BOOL)
    RTG_FORWARD_SECTION(IRoadNetworkOptions, MalusForAlternativeRoutes, INT)
    RTG_FORWARD(IRoadNetworkOptions, true, put_BlockCountries,
                (VARIANT countries, VARIANT_BOOL positiveList), (countries, positiveList))
    RTG_FORWARD(IRoadNetworkOptions, false, get_BlockCountries,
                (VARIANT * countries, VARIANT_BOOL* positiveList), (countries, positiveList))

    // ITollDispatch: the vehicle values are this object's IVehicle members of section 0, the
    // toll factors its IDrivingOptions members of section 0.
    HRESULT put_NumberOfAxles(LONG value) override { return put_NumberOfAxles(0, value); }
    HRESULT get_NumberOfAxles(LONG* value) override { return get_NumberOfAxles(0, value); }
    HRESULT put_VehicleWeight(LONG value) override { return put_Weight(0, value); }
    HRESULT get_VehicleWeight(LONG* value) override { return get_Weight(0, value); }
    HRESULT put_TrailerWeight(LONG value) override { return put_TrailerWeight(0, value); }
    HRESULT get_TrailerWeight(LONG* value) override { return get_TrailerWeight(0, value); }
    HRESULT put_VehicleLength(LONG value) override { return put_Length(0, value); }
    HRESULT get_VehicleLength(LONG* value) override { return get_Length(0, value); }
    HRESULT put_VehicleHeight(LONG value) override { return put_Height(0, value); }
    HRESULT get_VehicleHeight(LONG* value) override { return get_Height(0, value); }
    HRESULT put_VehicleWidth(LONG value) override { return put_Width(0, value); }
    HRESULT get_VehicleWidth(LONG* value) override { return get_Width(0, value); }
    HRESULT put_EmissionClass(EEmissionClass value) override;
    HRESULT get_EmissionClass(EEmissionClass* value) override;
    HRESULT put_VehicleType(EVehicleType value) override;
    HRESULT get_VehicleType(EVehicleType* value) override;
    HRESULT put_StandardTollFactor(SHORT factor) override {
        return put_StandardTollFactor(0, factor);
    }
    HRESULT get_StandardTollFactor(SHORT* factor) override {
        return get_StandardTollFactor(0, factor);
    }
    HRESULT put_ExtraTollFactor(SHORT factor) override { return put_ExtraTollFactor(0, factor); }
    HRESULT get_ExtraTollFactor(SHORT* factor) override { return get_ExtraTollFactor(0, factor); }
    RTG_FORWARD(ITollDispatch, true, put_TollFactorTable, (VARIANT table), (table))
    RTG_FORWARD(ITollDispatch, false, get_TollFactorTable, (VARIANT * table), (table))
    RTG_FORWARD(ITollDispatch, true, ResetTollFactorTable, (), ())
    RTG_FORWARD(ITollDispatch, true, put_CurrentScenario, (LONG countryCode, LONG scenario),
                (countryCode, scenario))
    RTG_FORWARD(ITollDispatch, false, get_CurrentScenario, (LONG countryCode, LONG* scenario),
                (countryCode, scenario))
    RTG_FORWARD(ITollDispatch, true, GetScenarioList, (LONG countryCode, VARIANT* scenarios),
                (countryCode, scenarios))
    RTG_FORWARD_PLAIN(ITollDispatch, AvoidVignette, VARIANT_BOOL)
    RTG_FORWARD_PLAIN(ITollDispatch, ScenarioSelectionMode, EScenarioSelectionMode)
    RTG_FORWARD_PLAIN(ITollDispatch, DateOfScenarioSelection, DATE)

    // IDynamicRoutingOptions: the route's IDynamicOptions with section 0.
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
    HRESULT put_EnableTravelTimeCalculation(VARIANT_BOOL enable) override;
    HRESULT get_EnableTravelTimeCalculation(VARIANT_BOOL* enable) override;
    // Each keeps the other half of the stored (count, start at midnight) pair.
    HRESULT put_TravelIntervalCount(LONG count) override;
    HRESULT get_TravelIntervalCount(LONG* count) override;
    HRESULT put_StartTravelIntervalAtMidnight(VARIANT_BOOL startAtMidnight) override;
    HRESULT get_StartTravelIntervalAtMidnight(VARIANT_BOOL* startAtMidnight) override;
    HRESULT put_TravelIntervalLength(LONG length) override;
    HRESULT get_TravelIntervalLength(LONG* length) override;

    // IIsochroneOptions
    RTG_FORWARD_PLAIN(IIsochroneOptions, CenterX, LONG)
    RTG_FORWARD_PLAIN(IIsochroneOptions, CenterY, LONG)
    RTG_FORWARD_PLAIN(IIsochroneOptions, LimitType, ELimitType)
    RTG_FORWARD(IIsochroneOptions, true, put_Limits, (VARIANT limits), (limits))
    RTG_FORWARD(IIsochroneOptions, false, get_Limits, (VARIANT * limits), (limits))
    RTG_FORWARD_PLAIN(IIsochroneOptions, SmoothingFilter, ESmoothingFilter)
    RTG_FORWARD_PLAIN(IIsochroneOptions, SearchMode, ESearchMode)

    // IDistanceMatrix: the facade's own four settings. A put of the stored value answers
    // S_FALSE; the limits refuse 0 and values below -1 with E_INVALIDARG. AllowPartialResults
    // and SearchLimitByDistance hold the facade lock and run its initialisation first.
    HRESULT put_Allow1To1CalculationOnError(BOOL allow) override;
    HRESULT get_Allow1To1CalculationOnError(BOOL* allow) override;
    HRESULT put_AllowPartialResults(BOOL allow) override;
    HRESULT get_AllowPartialResults(BOOL* allow) override;
    HRESULT put_SearchLimitByDistance(LONG limit) override;
    HRESULT get_SearchLimitByDistance(LONG* limit) override;
    HRESULT put_SearchLimitByTravelTime(LONG limit) override;
    HRESULT get_SearchLimitByTravelTime(LONG* limit) override;

protected:
    ~CRoutingOptionFacades() = default;

    // DrawingOptionsDual, SignOptionsDual, NavigationHintOptionsDual
    HRESULT PutRouteEnabled(LONG altRoute, VARIANT_BOOL enabled) override;
    HRESULT GetRouteEnabled(LONG altRoute, VARIANT_BOOL* enabled) override;
    HRESULT PutSignsEnabled(VARIANT_BOOL enabled) override;
    HRESULT GetSignsEnabled(VARIANT_BOOL* enabled) override;
    HRESULT PutHintsEnabled(VARIANT_BOOL enabled) override;
    HRESULT GetHintsEnabled(VARIANT_BOOL* enabled) override;

    // The dispatch tables of the nodes this object serves itself.
    std::span<const DispatchName> DispatchNames(const IRoutingOptions* tag) const noexcept override;
    HRESULT DispatchInvoke(const IRoutingOptions* tag, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override;
    std::span<const DispatchName> DispatchNames(const IDrawingOptions* tag) const noexcept override;
    HRESULT DispatchInvoke(const IDrawingOptions* tag, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override;
    std::span<const DispatchName>
    DispatchNames(const IPolylineOptions* tag) const noexcept override;
    HRESULT DispatchInvoke(const IPolylineOptions* tag, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override;
    std::span<const DispatchName> DispatchNames(const ISignOptions* tag) const noexcept override;
    HRESULT DispatchInvoke(const ISignOptions* tag, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override;
    std::span<const DispatchName>
    DispatchNames(const INavigationHintOptions* tag) const noexcept override;
    HRESULT DispatchInvoke(const INavigationHintOptions* tag, DISPID id, WORD flags,
                           DISPPARAMS& params, VARIANT* result, UINT* argErr) override;
    std::span<const DispatchName>
    DispatchNames(const IRoadEditorOptionsDispatch* tag) const noexcept override;
    HRESULT DispatchInvoke(const IRoadEditorOptionsDispatch* tag, DISPID id, WORD flags,
                           DISPPARAMS& params, VARIANT* result, UINT* argErr) override;
    std::span<const DispatchName>
    DispatchNames(const IRoadMatchingOptions* tag) const noexcept override;
    HRESULT DispatchInvoke(const IRoadMatchingOptions* tag, DISPID id, WORD flags,
                           DISPPARAMS& params, VARIANT* result, UINT* argErr) override;

    // The late-bound calls of the route-backed nodes.
    HRESULT ForwardNames(const ILinkingOptions* tag, LPOLESTR* names, UINT count,
                         DISPID* ids) override;
    HRESULT ForwardInvoke(const ILinkingOptions* tag, DISPID id, WORD flags, DISPPARAMS& params,
                          VARIANT* result, UINT* argErr) override;
    HRESULT ForwardNames(const ITimeOptions* tag, LPOLESTR* names, UINT count,
                         DISPID* ids) override;
    // UseOptimizedTimeFactor is served here (the facade's CalcTimeFactor).
    HRESULT ForwardInvoke(const ITimeOptions* tag, DISPID id, WORD flags, DISPPARAMS& params,
                          VARIANT* result, UINT* argErr) override;
    HRESULT ForwardNames(const IVehicle* tag, LPOLESTR* names, UINT count, DISPID* ids) override;
    HRESULT ForwardInvoke(const IVehicle* tag, DISPID id, WORD flags, DISPPARAMS& params,
                          VARIANT* result, UINT* argErr) override;
    HRESULT ForwardNames(const IRoadNetworkOptions* tag, LPOLESTR* names, UINT count,
                         DISPID* ids) override;
    HRESULT ForwardInvoke(const IRoadNetworkOptions* tag, DISPID id, WORD flags, DISPPARAMS& params,
                          VARIANT* result, UINT* argErr) override;
    HRESULT ForwardNames(const IDrivingOptions* tag, LPOLESTR* names, UINT count,
                         DISPID* ids) override;
    HRESULT ForwardInvoke(const IDrivingOptions* tag, DISPID id, WORD flags, DISPPARAMS& params,
                          VARIANT* result, UINT* argErr) override;
    HRESULT ForwardNames(const ITollDispatch* tag, LPOLESTR* names, UINT count,
                         DISPID* ids) override;
    HRESULT ForwardInvoke(const ITollDispatch* tag, DISPID id, WORD flags, DISPPARAMS& params,
                          VARIANT* result, UINT* argErr) override;
    HRESULT ForwardNames(const IDynamicRoutingOptions* tag, LPOLESTR* names, UINT count,
                         DISPID* ids) override;
    // TravelIntervalCount and StartTravelIntervalAtMidnight are served here.
    HRESULT ForwardInvoke(const IDynamicRoutingOptions* tag, DISPID id, WORD flags,
                          DISPPARAMS& params, VARIANT* result, UINT* argErr) override;
    HRESULT ForwardNames(const IIsochroneOptions* tag, LPOLESTR* names, UINT count,
                         DISPID* ids) override;
    HRESULT ForwardInvoke(const IIsochroneOptions* tag, DISPID id, WORD flags, DISPPARAMS& params,
                          VARIANT* result, UINT* argErr) override;

private:
    // Runs call on the route's Target after the facade's initialisation, under the facade
    // lock when locked; E_NOINTERFACE when the route lacks Target.
    template <class Target, class Call> HRESULT Forward(bool locked, Call&& call);
    // The late-bound forms of Forward.
    template <class Target> HRESULT ForwardNamesTo(LPOLESTR* names, UINT count, DISPID* ids);
    template <class Target>
    HRESULT ForwardInvokeTo(DISPID id, WORD flags, DISPPARAMS& params, VARIANT* result,
                            UINT* argErr);
    // Runs call on the route's IDynamicOptions (locked for the setters).
    template <class Call> HRESULT Dynamic(bool locked, Call&& call);
    // A new reference to this object as node.
    template <class Node> HRESULT Hand(Node* node, Node** out);
    // The facade's initialisation, locked or not (for members that hold no target).
    HRESULT Initialize(bool locked);
    // Runs body; a throw answers E_FAIL with text as the error info of iid under the view's
    // source name.
    template <class Body> HRESULT Guard(const char16_t* text, REFIID iid, Body&& body) noexcept;
    // As Guard for the sign options, whose failures the facade reports as its own: a throw also
    // ends the task the facade waits for, and the error info is the dispatch interface's.
    template <class Body> HRESULT DispatchGuard(const char16_t* text, Body&& body) noexcept;

    CRoutingDispatch& m_facade;
    IRoutingView3& m_view;
    // The matrix settings, handed to the route lister before a matrix calculation.
    int16_t m_allowPartialResults = VARIANT_FALSE;
    int16_t m_allow1To1CalculationOnError = VARIANT_FALSE;
    LONG m_searchLimitByDistance = kNoSearchLimit;
    LONG m_searchLimitByTravelTime = kNoSearchLimit;
};

template <class Target, class Call>
HRESULT CRoutingOptionFacades::Forward(bool locked, Call&& call) {
    CSyncLock lock(m_facade.m_lock, locked);
    lock.Lock(INFINITE);
    const HRESULT hr = m_facade.EnsureInitialized(dtNone);
    if (FAILED(hr)) {
        return hr;
    }
    ComPtr<Target> target;
    if (FAILED(m_facade.m_route->QueryInterface(Target::kIid, target.PutVoid()))) {
        return E_NOINTERFACE;
    }
    return call(*target.Get());
}

#undef RTG_FORWARD_PLAIN
#undef RTG_FORWARD_SECTION
#undef RTG_FORWARD

} // namespace rtg
