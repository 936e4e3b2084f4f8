/*
 * Defines a purely abstract contract that holds no state and no code besides constants. A host can
 * call a member early bound, by its position in the vtable, or late bound, through
 * IDispatch::Invoke with a number from routingdispid. Calculations with an Async form drop the out
 * parameters there, so such a call can hand back no more than its HRESULT, and routingeventid
 * numbers the notifications that a host sink receives. Identifiers, numbers and method order are
 * therefore all fixed for existing hosts.
 */
#pragma once
// The routing view's scripting facade: the dual interfaces IRoutingDispatch_5_7_1_10,
// IRoutingDispatch2, IRoutingDispatch3 and IRoutingDispatch (each derived from the one before),
// their dispatch identifiers, and the host event interface IRoutingDispatchEvents, raised
// through each host sink's IDispatch::Invoke with the arguments in reverse order.
//
// Every member answers an HRESULT and reports failures as the thread's error info (interface
// IRoutingDispatch). Host sinks are called on the thread that raises the event: the route
// lister's worker or listing thread for a calculation.

#include "interfaces/routing/StationObjectInterfaces.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

// The ids of the four facade interfaces differ only in the last digit, 1 to 4, rising with the
// derivation. They are inline so that the whole program shares one object for each; the kIid
// members below bind references to these objects, and a separate copy in each source file would
// break the one-definition rule.
inline constexpr IID IID_IRoutingDispatch_5_7_1_10 =
    MakeGuid("3E1A6F52-8D4C-4B7E-9A21-57C0D3E8B911");
inline constexpr IID IID_IRoutingDispatch2 = MakeGuid("3E1A6F52-8D4C-4B7E-9A21-57C0D3E8B912");
inline constexpr IID IID_IRoutingDispatch3 = MakeGuid("3E1A6F52-8D4C-4B7E-9A21-57C0D3E8B913");
inline constexpr IID IID_IRoutingDispatch = MakeGuid("3E1A6F52-8D4C-4B7E-9A21-57C0D3E8B914");
// Events travel through plain IDispatch::Invoke, so raising one takes the sink and a number from
// routingeventid, with no vtable of its own.
inline constexpr IID IID_IRoutingDispatchEvents = MakeGuid("9F3709FD-4B08-44AD-B6C5-128B22FE456F");

// The dispatch identifiers of the facade's members.
namespace routingdispid {
// A property's getter and setter share one number, and the flags given to Invoke tell a read from
// a write. The sign colours differ: reading is 17 and writing is 18.
inline constexpr DISPID CalcRoute = 2;
inline constexpr DISPID CalcNextAltRoute = 3;
inline constexpr DISPID CalcDistance = 4;
inline constexpr DISPID SurroundingRect = 5;
inline constexpr DISPID NumRoutes = 6;
inline constexpr DISPID Stations = 7;
inline constexpr DISPID DrawRoute = 8;
inline constexpr DISPID DrawStations = 10;
inline constexpr DISPID DrawFlags = 11;
inline constexpr DISPID DrawSigns = 12;
inline constexpr DISPID DrawCorridorObjects = 13;
inline constexpr DISPID RouteExpansion = 14;
inline constexpr DISPID AltRouteExpansion = 15;
inline constexpr DISPID RouteColor = 16;
inline constexpr DISPID GetSignColors = 17;
inline constexpr DISPID PutSignColors = 18;
inline constexpr DISPID CancelRouting = 26;
inline constexpr DISPID CalcRouteAsync = 27;
inline constexpr DISPID ResetRoute = 33;
inline constexpr DISPID RouteList = 34;
} // namespace routingdispid

// The host events' dispatch identifiers (no event has 2).
namespace routingeventid {
// The sink's Invoke receives only this number, not the event's name, so renumbering an event would
// make existing hosts take it for another one.
inline constexpr DISPID OnNotifyProgress = 1;
inline constexpr DISPID OnResult = 3;
inline constexpr DISPID OnTimeFactorCalculated = 4;
inline constexpr DISPID OnConnectionChecked = 5;
inline constexpr DISPID OnMatrixCalculated = 6;
inline constexpr DISPID OnStationsOptimizedExt = 7;
inline constexpr DISPID OnSegmentMatched = 8;
inline constexpr DISPID OnRoadMatchingCriticals = 9;
inline constexpr DISPID OnIsochronesCalculated = 10;
} // namespace routingeventid

// Vtable callers find each method by its position, so inserting, removing or moving one breaks
// hosts built against this id. New members belong in a further derived interface with an id of its
// own.
class IRoutingDispatch_5_7_1_10 : public IDispatch {
public:
    // Each derived interface declares its own kIid and Base, hiding the inherited ones; without
    // them the name would quietly yield the parent's id.
    static constexpr const IID& kIid = IID_IRoutingDispatch_5_7_1_10;
    using Base = IDispatch;

    // VARIANT_BOOL is a 16-bit value in which true is -1, not 1, so test it against zero.
    virtual HRESULT CalcRoute(VARIANT_BOOL adaptStations) = 0;
    virtual HRESULT CalcNextAltRoute() = 0;
    virtual HRESULT CalcDistance(LONG* distance, LONG* duration) = 0;
    virtual HRESULT get_SurroundingRect(LONG altRoute, LONG* left, LONG* top, LONG* right,
                                        LONG* bottom) = 0;
    virtual HRESULT get_NumRoutes(LONG* pVal) = 0;
    // By COM's rule the returned interface carries a reference that the caller must release.
    virtual HRESULT get_Stations(IStations** pVal) = 0;
    virtual HRESULT put_Stations(IStations* newVal) = 0;
    virtual HRESULT put_DrawRoute(LONG altRoute, VARIANT_BOOL newVal) = 0;
    virtual HRESULT get_DrawRoute(LONG altRoute, VARIANT_BOOL* pVal) = 0;
    virtual HRESULT put_DrawStations(VARIANT_BOOL newVal) = 0;
    virtual HRESULT get_DrawStations(VARIANT_BOOL* pVal) = 0;
    virtual HRESULT put_DrawFlags(VARIANT_BOOL newVal) = 0;
    virtual HRESULT get_DrawFlags(VARIANT_BOOL* pVal) = 0;
    virtual HRESULT put_DrawSigns(VARIANT_BOOL newVal) = 0;
    virtual HRESULT get_DrawSigns(VARIANT_BOOL* pVal) = 0;
    virtual HRESULT put_DrawCorridorObjects(VARIANT_BOOL newVal) = 0;
    virtual HRESULT get_DrawCorridorObjects(VARIANT_BOOL* pVal) = 0;
    virtual HRESULT put_RouteExpansion(LONG newVal) = 0;
    virtual HRESULT get_RouteExpansion(LONG* pVal) = 0;
    virtual HRESULT put_AltRouteExpansion(LONG newVal) = 0;
    virtual HRESULT get_AltRouteExpansion(LONG* pVal) = 0;
    virtual HRESULT put_RouteColor(LONG altRoute, ULONG newVal) = 0;
    virtual HRESULT get_RouteColor(LONG altRoute, ULONG* pVal) = 0;
    virtual HRESULT get_SignColors(LONG roadTyp, ULONG* textColor, ULONG* backColor) = 0;
    virtual HRESULT put_SignColors(LONG roadTyp, ULONG textColor, ULONG backColor) = 0;
    virtual HRESULT put_TimeFactor(LONG newVal) = 0;
    virtual HRESULT get_TimeFactor(LONG* pVal) = 0;
    virtual HRESULT CalcTimeFactor(LONG costPerKm, LONG costPerHour) = 0;
    virtual HRESULT put_OptimizeSequenceMode(SHORT newVal) = 0;
    virtual HRESULT get_OptimizeSequenceMode(SHORT* pVal) = 0;
    virtual HRESULT put_TouristicFactor(LONG newVal) = 0;
    virtual HRESULT get_TouristicFactor(LONG* pVal) = 0;
    // All fifteen values are SHORT, so the compiler cannot notice two of them swapped. The order
    // is three each for hiWy, federal, county and city, then the two ferry values and
    // residentRestricted; get_SpeedTable uses the same order.
    virtual HRESULT put_SpeedTable(SHORT hiWyF, SHORT hiWyM, SHORT hiWyS, SHORT federalF,
                                   SHORT federalM, SHORT federalS, SHORT countyF, SHORT countyM,
                                   SHORT countyS, SHORT cityF, SHORT cityM, SHORT cityS,
                                   SHORT ferry1, SHORT ferry2, SHORT residentRestricted) = 0;
    // The five flags are set together. To change one, read the current values with get_Closings
    // and pass the other four back unchanged.
    virtual HRESULT put_Closings(VARIANT_BOOL truck, VARIANT_BOOL over28t,
                                 VARIANT_BOOL hazardMaterials, VARIANT_BOOL hazard2Water,
                                 VARIANT_BOOL routeBy77a) = 0;
    virtual HRESULT CancelRouting() = 0;
    virtual HRESULT CalcRouteAsync(VARIANT_BOOL adaptStations) = 0;
    virtual HRESULT CalcAltRouteAsync() = 0;
    virtual HRESULT CheckConnection(LONG x, LONG y, LONG dir, LONG* newX, LONG* newY,
                                    VARIANT_BOOL* connectable) = 0;
    // Unlike CheckConnection, this has nowhere to put newX, newY and connectable.
    virtual HRESULT CheckConnectionAsync(LONG x, LONG y, LONG dir) = 0;
    virtual HRESULT CalcDistanceAsync() = 0;
    virtual HRESULT CalcTimeFactorAsync(LONG costPerKm, LONG costPerHour) = 0;
    virtual HRESULT ResetRoute() = 0;
    virtual HRESULT get_RouteList(LONG altRoute, LONG detailLevel, VARIANT_BOOL withCorridorObjects,
                                  VARIANT* pVal) = 0;
    // The station arguments stay the caller's property, as COM rules for input values; the two
    // result variants are the caller's to clear.
    virtual HRESULT CalcDistanceMatrix(VARIANT startStations, VARIANT destStations,
                                       VARIANT* distances, VARIANT* durations) = 0;
    virtual HRESULT CalcDistanceMatrixAsync(VARIANT startStations, VARIANT destStations) = 0;
    // This getter and get_Closings stand far from their setters. Moving them next to these would
    // shift the position of every method in between.
    virtual HRESULT get_SpeedTable(SHORT* hiWyF, SHORT* hiWyM, SHORT* hiWyS, SHORT* federalF,
                                   SHORT* federalM, SHORT* federalS, SHORT* countyF, SHORT* countyM,
                                   SHORT* countyS, SHORT* cityF, SHORT* cityM, SHORT* cityS,
                                   SHORT* ferry1, SHORT* ferry2, SHORT* residentRestricted) = 0;
    virtual HRESULT get_Closings(VARIANT_BOOL* truck, VARIANT_BOOL* over28t,
                                 VARIANT_BOOL* hazardMaterials, VARIANT_BOOL* hazard2Water,
                                 VARIANT_BOOL* routeBy77a) = 0;
    // A DATE counts days from midnight on 30 December 1899, with the time of day as the fraction:
    // 2.25 is 1 January 1900, 06:00.
    virtual HRESULT put_DateTime(DATE dateTime, VARIANT_BOOL start) = 0;

protected:
    // Protected and not virtual: an interface pointer cannot be deleted, only released, and the
    // destructor takes no place in the vtable.
    ~IRoutingDispatch_5_7_1_10() = default;
};

// Its methods follow the inherited ones in the vtable, so a pointer to this interface also serves
// callers that know only the parent.
class IRoutingDispatch2 : public IRoutingDispatch_5_7_1_10 {
public:
    static constexpr const IID& kIid = IID_IRoutingDispatch2;
    using Base = IRoutingDispatch_5_7_1_10;

    virtual HRESULT put_AddCountryInfo(VARIANT_BOOL newVal) = 0;
    virtual HRESULT GetCountryListSingle(LONG alt, VARIANT* result) = 0;
    virtual HRESULT GetCountryListSummedUp(LONG alt, VARIANT* result) = 0;
    // Answers three values where put_Pause takes five, so it cannot serve to read those settings
    // back.
    virtual HRESULT GetPauseInfo(LONG altRoute, LONG* buffer, LONG* prescribed, LONG* respite) = 0;
    virtual HRESULT GetSectionInfo(LONG altRoute, LONG section, VARIANT* result) = 0;
    virtual HRESULT OptimizeStationSequenceExt(VARIANT stations, VARIANT options) = 0;
    virtual HRESULT put_Pause(LONG buffer, LONG prescribedDriveTime, LONG prescribedTime,
                              LONG respiteDriveTime, LONG respiteTime) = 0;

protected:
    ~IRoutingDispatch2() = default;
};

class IRoutingDispatch3 : public IRoutingDispatch2 {
public:
    static constexpr const IID& kIid = IID_IRoutingDispatch3;
    using Base = IRoutingDispatch2;

    virtual HRESULT DoRoadMatching(VARIANT trail) = 0;
    virtual HRESULT MatchSegment(VARIANT points) = 0;
    virtual HRESULT CalcIsochrones() = 0;

protected:
    ~IRoutingDispatch3() = default;
};

// Adds no methods, so its vtable layout equals that of IRoutingDispatch3. The id is still a
// separate one, which QueryInterface has to recognise along with those of the parents.
class IRoutingDispatch : public IRoutingDispatch3 {
public:
    static constexpr const IID& kIid = IID_IRoutingDispatch;
    using Base = IRoutingDispatch3;

protected:
    ~IRoutingDispatch() = default;
};
