#pragma once
// The route lister's interfaces: what a host calls on a RouteLister object (IRouteLister and
// its successors, the router configuration, road matching, distance matrices, ferries and ID
// mapping, the synchronous and receiver forms), the events it fires (IRouteListerEvents to
// IRouteListerEvents11 and IProgressCtrl), the private receiver of _IRoutingWithReceiver and
// the two foreign interfaces the lister uses by identity (external break calculator, external
// progress receiver).
//
// The numbered successors of IRouteLister each derive from the one before; the members of a
// successor that only adds members already declared are empty. Each method answers an HRESULT
// and reports failures as the thread's error info.

#include "interfaces/roadeditor/NetStateInterfaces.h"
#include "interfaces/routing/CorridorInterfaces.h"
#include "interfaces/routing/RouteInterfaces.h"
#include "interfaces/routing/RouteOptionsInterfaces.h"
#include "platform/base/Rect.h"
#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

#include <cstdint>

inline constexpr CLSID CLSID_RouteLister = MakeGuid("272D8BE8-D8D4-497C-8B7A-F18E02659566");

inline constexpr IID IID_IRouteLister = MakeGuid("62EC43C8-4488-4BAF-9B73-D910EAF999B4");
inline constexpr IID IID_IRouteLister2 = MakeGuid("CD6BC1F1-DEC0-4605-ACEB-2A4C9250524A");
inline constexpr IID IID_IRouteLister3 = MakeGuid("05DE83AA-468E-40F2-9E70-0AD65C854F1C");
inline constexpr IID IID_IRouteLister4 = MakeGuid("53FA4F55-0C40-44B7-9BFF-98A0E1DFB67E");
inline constexpr IID IID_IRouteLister5 = MakeGuid("41FF4653-E73F-4CBB-8F2D-9A59DB2FEC74");
inline constexpr IID IID_IRouteLister6 = MakeGuid("69B8BE5A-8E3F-44A8-BB03-129C4AAE31CD");
inline constexpr IID IID_IRouteLister7 = MakeGuid("1114D97F-0F67-44E5-9BCB-F794D1BC9339");
inline constexpr IID IID_IRouteLister8 = MakeGuid("A7887383-115E-4E60-A96A-580317C9128C");
inline constexpr IID IID_IRouteLister9 = MakeGuid("C5819F5E-01D7-44B9-97F8-329521DCE039");
inline constexpr IID IID_IRouteLister10 = MakeGuid("AA45322C-0047-47A7-A51C-D244C7FAD6D4");
inline constexpr IID IID_IRouteLister11 = MakeGuid("7ADBDFD7-5D0D-4A5C-BE4A-26FEE9820866");
inline constexpr IID IID_IRouteLister12 = MakeGuid("D7ACF6FE-2AEC-4CB2-8DAD-DC9ADCB9F2E7");
inline constexpr IID IID_IRouteLister13 = MakeGuid("C04A9C06-8F17-43B3-948A-988764E3AE42");
inline constexpr IID IID_IRouteLister14 = MakeGuid("8671364A-38C6-4870-9390-35876D653918");
inline constexpr IID IID_IRouteLister15 = MakeGuid("C83AAC82-1BFB-4858-BC2D-DF1F16889426");
inline constexpr IID IID_IConfigureRouter = MakeGuid("7AF283EA-66CF-47CB-85CF-EAA656DF5881");
inline constexpr IID IID_IConfigureRouter2 = MakeGuid("1B69C864-19C4-455D-8B8F-A938649AE086");
inline constexpr IID IID_IConfigureRouter3 = MakeGuid("4D597496-BD54-44E4-BC6B-22F62A06A840");
inline constexpr IID IID_IConfigureRouter4 = MakeGuid("437912FF-82BE-41E4-B733-01D6AEA2C85A");
inline constexpr IID IID_IRoadMatching2 = MakeGuid("9DED9F55-4790-42D4-A5BC-E1F7ED505FEB");
inline constexpr IID IID_IDistanceMatrix = MakeGuid("5CD1F873-383E-4C15-B113-E3D81791A038");
inline constexpr IID IID_IFerry = MakeGuid("7B2E030A-1A95-44A0-A323-362B9C598FE1");
inline constexpr IID IID_IIDMapping = MakeGuid("5C3191DB-4837-4C01-A82C-28CBE1B4059F");
inline constexpr IID IID__ISyncCommands = MakeGuid("A4ADFE5A-75F0-454C-B88C-ABF3F5B36D74");
inline constexpr IID IID__IRoutingWithReceiver = MakeGuid("6E1D375C-F6AD-4E3D-A88B-A79607D64675");
inline constexpr IID IID__IKXObjects = MakeGuid("86DBC3F6-A66D-4480-BD8E-D56DED7FC9A1");
inline constexpr IID IID_IProgressCtrl = MakeGuid("54BF0EAA-26CE-46D6-BF31-E3858A067714");
inline constexpr IID IID_IRouteListerEvents = MakeGuid("C1861E25-0980-4AE3-A907-7841773325DA");
inline constexpr IID IID_IRouteListerEvents2 = MakeGuid("C5058CE3-7EE0-40B2-8D0E-768F02E7C24C");
inline constexpr IID IID_IRouteListerEvents3 = MakeGuid("E3988C37-556E-46A9-8FE7-846AC0C44760");
inline constexpr IID IID_IRouteListerEvents4 = MakeGuid("14AE49BD-83BA-4F1E-9A9D-DD05C4BAEA7E");
inline constexpr IID IID_IRouteListerEvents5 = MakeGuid("042FD105-4351-4344-BD50-08103690233A");
inline constexpr IID IID_IRouteListerEvents6 = MakeGuid("0EB6A990-8C6B-4F33-A7EC-DCE78E55F01B");
inline constexpr IID IID_IRouteListerEvents10 = MakeGuid("35307B18-6939-4F11-8D0F-D7EDDB4D86D8");
inline constexpr IID IID_IRouteListerEvents11 = MakeGuid("87727994-4082-4AD1-8C5D-9A80F95183D7");
inline constexpr IID IID__IEventNotification = MakeGuid("9EBF027C-6608-4053-A545-E210E9EEE645");
inline constexpr IID IID__IExternalNotification = MakeGuid("9CB5A7D9-96F3-4E41-8BA1-573CB43FF3F1");
inline constexpr IID IID__IExternalBreakCalculator =
    MakeGuid("A7566A50-7758-45C8-923F-33421135B863");

// The link type of a connection check (eltStandard: the ordinary link to the next road).
inline constexpr LONG kLinkTypeStandard = 0;

// The optional flag modes (stored only).
enum EOptFlagMode : LONG { ofmNone = 0, ofmOptional = 1, ofmMandatory = 2 };

class _IEventNotification;

class IRouteLister : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IRouteLister;
    using Base = IUnknown;

    virtual HRESULT CreateNewRoute(IRoute** route) = 0;
    virtual HRESULT CalcRouteSimple(IRoute* route) = 0;
    virtual HRESULT CalcRouteExtended(IRoute* route, BOOL drawImmediately) = 0;
    virtual HRESULT CalcNextAltRoute(IRoute* route, BOOL drawImmediately) = 0;
    virtual HRESULT CancelRouteCalculation(IRoute* route) = 0;
    virtual HRESULT ResetRoute(IRoute* route, BOOL complete, INT altRoute) = 0;
    virtual HRESULT DestroyRoute(IRoute* route, BOOL complete, INT altRoute) = 0;
    virtual HRESULT put_RouteStations(IRoute* route, VARIANT stations) = 0;
    virtual HRESULT CalcTimeFactor(LONG costPerKm, LONG costPerHour) = 0;
    virtual HRESULT OptimizeStationSequence(IRoute* route, VARIANT stations) = 0;
    virtual HRESULT GetInitializedEntry(VARIANT* entry) = 0;
    virtual HRESULT get_ModulePath(BSTR* modulePath) = 0;
    virtual HRESULT ReleaseDependencies() = 0;
    // altRoute 0..4; level 1-based; insertCorridorObjects VARIANT_TRUE inserts them.
    virtual HRESULT GetRoute(IRoute* route, LONG altRoute, LONG level,
                             VARIANT_BOOL insertCorridorObjects, VARIANT* routeVar) = 0;
    virtual HRESULT GetEntry(IRoute* route, LONG altRoute, LONG* index, LONG* level, BSTR* entryId,
                             LONG* expandable, LONG levelDiffKm, VARIANT* entry) = 0;
    virtual HRESULT put_RoadEditorInterface(IUnknown* roadEditor, INT combineModus) = 0;
    virtual HRESULT put_StretchFactorForRoadeditorRect(DOUBLE x, DOUBLE y, DOUBLE z) = 0;
    virtual HRESULT get_StretchFactorForRoadeditorRect(DOUBLE* x, DOUBLE* y, DOUBLE* z) = 0;
    virtual HRESULT CheckIfNetIsWritable(BOOL* writable) = 0;
    virtual HRESULT GetPolygon(IRoute* route, INT altRoute, VARIANT* polygon) = 0;
    // Adds an entry of the host's own (the entry form of GetInitializedEntry) to the
    // alternative's route list: next to the entry at entryId (mode 0) or as the first entry
    // mode levels below it (1 to 3). The list's result of the insertion; S_FALSE when the
    // route is not the lister's.
    virtual HRESULT AddEntry(IRoute* route, INT altRoute, INT mode, BSTR entryId,
                             VARIANT entry) = 0;
    // Changes the entry at entryId of the alternative's route list (the entry form of
    // GetInitializedEntry); adjust has no effect. S_FALSE when the route or the entry is not
    // found.
    virtual HRESULT EditEntry(IRoute* route, INT altRoute, BSTR entryId, VARIANT entry,
                              BOOL adjust) = 0;
    // Deletes the entry at entryId (with its sub-levels when asked) from the route
    // description; E_NOTIMPL unless onlyFromRouteDescription.
    virtual HRESULT DeleteEntry(IRoute* route, INT altRoute, BSTR entryId, BOOL deleteSubLevels,
                                BOOL onlyFromRouteDescription) = 0;
    // Deletes the entries between startAfter and stopBefore (both kept); as DeleteEntry.
    virtual HRESULT DeleteEntries(IRoute* route, INT altRoute, BSTR startAfter, BSTR stopBefore,
                                  BOOL onlyFromRouteDescription) = 0;

protected:
    ~IRouteLister() = default;
};

class IRouteLister2 : public IRouteLister {
public:
    static constexpr const IID& kIid = IID_IRouteLister2;
    using Base = IRouteLister;

    // objId is not used; the check runs with the standard link type.
    virtual HRESULT CheckConnection(IRoute* route, LONG objId, LONG x, LONG y, INT dir) = 0;
    virtual HRESULT ReadSegment(LONG segIdHigh, LONG segIdLow, BOOL useRoadEditor) = 0;
    virtual HRESULT NextNode(LONG x, LONG y) = 0;
    virtual HRESULT SetNetStates(INetState* netState) = 0;
    virtual HRESULT EvluateRouteForDrawing(IRoute* route, VARIANT_BOOL complete, LONG altRoute) = 0;
    // The countries of the alternative (0 to 4) as a two-dimensional array, first index the
    // country, second the ECountryList column: each country once (summed up) or as passed.
    // S_OK, 1 when the route is not the lister's or carries no country list.
    virtual HRESULT GetCountryListSumedUp(IRoute* route, LONG altRoute, VARIANT* pCountryList) = 0;
    virtual HRESULT GetCountryListSingle(IRoute* route, LONG altRoute, VARIANT* pCountryList) = 0;
    // Throws away the route lists of every alternative (complete) or of altRoute, to be built
    // again by the next reader; S_FALSE when the route is not the lister's.
    virtual HRESULT ClearRouteList(IRoute* route, BOOL complete, INT altRoute) = 0;

protected:
    ~IRouteLister2() = default;
};

class IRouteLister3 : public IRouteLister2 {
public:
    static constexpr const IID& kIid = IID_IRouteLister3;
    using Base = IRouteLister2;

    // Route files in the folder path: name + ".rtr". Type 1 with mode 1 only (Type 0:
    // E_NOTIMPL). SaveRoute answers 1 for a route of another lister and returns the route's
    // save name; LoadRoute creates a new route of that name and returns it (the caller owns
    // the reference); AltRoutesToLoad is not used. GetSaveNameOfRoute: the caller frees name.
    virtual HRESULT SaveRoute(BSTR path, LONG type, LONG mode, LONG altRoutesToSave, IRoute* route,
                              BSTR* name) = 0;
    virtual HRESULT LoadRoute(BSTR path, LONG type, LONG mode, LONG altRoutesToLoad, BSTR name,
                              IRoute** route) = 0;
    virtual HRESULT GetSaveNameOfRoute(IRoute* route, BSTR* name) = 0;

protected:
    ~IRouteLister3() = default;
};

class IRouteLister4 : public IRouteLister3 {
public:
    static constexpr const IID& kIid = IID_IRouteLister4;
    using Base = IRouteLister3;

    virtual HRESULT SetTrafficInformation(VARIANT trafficInformation) = 0;
    virtual HRESULT GetSegmentIds64(IRoute* route, INT altRoute, VARIANT* segmentIds) = 0;

protected:
    ~IRouteLister4() = default;
};

class IRouteLister5 : public IRouteLister4 {
public:
    static constexpr const IID& kIid = IID_IRouteLister5;
    using Base = IRouteLister4;

    virtual HRESULT OptimizeStationSequenceExt(IRoute* route, VARIANT stationsExt,
                                               VARIANT optParams) = 0;
    virtual HRESULT CalcDistanceMatrix(IRoute* route, VARIANT startCoords, VARIANT endCoords) = 0;

protected:
    ~IRouteLister5() = default;
};

class IRouteLister6 : public IRouteLister5 {
public:
    static constexpr const IID& kIid = IID_IRouteLister6;
    using Base = IRouteLister5;

    // The figures of one section (1 .. stations - 1) of the alternative as a (ESectionInfo,
    // value) array; E_FAIL for a route of another lister.
    virtual HRESULT GetSectionInfo(IRoute* route, LONG altRoute, LONG section,
                                   VARIANT* sectionInfo) = 0;
    // The alternative's pause totals in seconds; S_FALSE for a route of another lister.
    virtual HRESULT GetPauseInfo(IRoute* route, LONG altRoute, LONG* buffer, LONG* prescribed,
                                 LONG* respite) = 0;

protected:
    ~IRouteLister6() = default;
};

class IRouteLister7 : public IRouteLister6 {
public:
    static constexpr const IID& kIid = IID_IRouteLister7;
    using Base = IRouteLister6;

    // The language of the route-list texts: S_OK when the vocabulary has this identifier,
    // S_FALSE otherwise (stored either way).
    virtual HRESULT put_ActualLanguageID(USHORT newVal) = 0;

protected:
    ~IRouteLister7() = default;
};

class IRouteLister8 : public IRouteLister7 {
public:
    static constexpr const IID& kIid = IID_IRouteLister8;
    using Base = IRouteLister7;

    // Sets the route's isochrone options (centre, limit type, borderCount limits from borders,
    // smoothing filter, search mode 0), then CalcIsochrones.
    virtual HRESULT CalcIsochrons(IRoute* route, POINT center, LONG type, LONG filter,
                                  LONG* borders, LONG borderCount) = 0;

protected:
    ~IRouteLister8() = default;
};

class IRouteLister9 : public IRouteLister8 {
public:
    static constexpr const IID& kIid = IID_IRouteLister9;
    using Base = IRouteLister8;

protected:
    ~IRouteLister9() = default;
};

class IRouteLister10 : public IRouteLister9 {
public:
    static constexpr const IID& kIid = IID_IRouteLister10;
    using Base = IRouteLister9;

protected:
    ~IRouteLister10() = default;
};

class IRouteLister11 : public IRouteLister10 {
public:
    static constexpr const IID& kIid = IID_IRouteLister11;
    using Base = IRouteLister10;

protected:
    ~IRouteLister11() = default;
};

class IRouteLister12 : public IRouteLister11 {
public:
    static constexpr const IID& kIid = IID_IRouteLister12;
    using Base = IRouteLister11;

    virtual HRESULT PreloadArea(POINT center, LONG radius) = 0;

protected:
    ~IRouteLister12() = default;
};

class IRouteLister13 : public IRouteLister12 {
public:
    static constexpr const IID& kIid = IID_IRouteLister13;
    using Base = IRouteLister12;

protected:
    ~IRouteLister13() = default;
};

class IRouteLister14 : public IRouteLister13 {
public:
    static constexpr const IID& kIid = IID_IRouteLister14;
    using Base = IRouteLister13;

    virtual HRESULT GetDistLibVersion(BSTR* version) = 0;

protected:
    ~IRouteLister14() = default;
};

// The last of the chain; it also carries the members of the lister's dated interface
// revisions (calculation by ini file, the synchronous calculations, the data paths and the
// segment-read batch).
class IRouteLister15 : public IRouteLister14 {
public:
    static constexpr const IID& kIid = IID_IRouteLister15;
    using Base = IRouteLister14;

    virtual HRESULT CalcIsochrones(IRoute* route) = 0;
    virtual HRESULT CheckConnectionEx(IRoute* route, LONG x, LONG y, INT dir, LONG linkType) = 0;
    virtual HRESULT CalcRouteByIniFile(IRoute* route, BOOL drawImmediately, BSTR path) = 0;
    virtual HRESULT CalcRouteExtendedSync(IRoute* route, BOOL drawImmediately, INT* distance,
                                          INT* duration, BSTR* errorText) = 0;
    virtual HRESULT CalcNextAltRouteSync(IRoute* route, BOOL drawImmediately, INT* distance,
                                         INT* duration, BSTR* errorText) = 0;
    virtual HRESULT put_DynamicDataPath(BSTR dataPath) = 0;
    virtual HRESULT get_DynamicDataPath(BSTR* dataPath) = 0;
    virtual HRESULT put_HeightDataPath(BSTR dataPath) = 0;
    virtual HRESULT get_HeightDataPath(BSTR* dataPath) = 0;
    virtual HRESULT ReadSegmentBatchBegin() = 0;
    virtual HRESULT ReadSegmentBatchEnd() = 0;
    // The corridor object whose finds the route's lists carry (null: none). put answers
    // S_FALSE for a route of another lister; get hands out a reference the caller releases.
    virtual HRESULT put_CorridorObject(IRoute* route, ICorridorObject* pICorridorObject) = 0;
    virtual HRESULT get_CorridorObject(IRoute* route, ICorridorObject** ppICorridorObject) = 0;

protected:
    ~IRouteLister15() = default;
};

class IConfigureRouter : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IConfigureRouter;
    using Base = IUnknown;

    virtual HRESULT FreeCache() = 0;
    virtual HRESULT put_MaximumCache(LONG value) = 0;
    virtual HRESULT get_MaximumCache(LONG* value) = 0;

protected:
    ~IConfigureRouter() = default;
};

class IConfigureRouter2 : public IConfigureRouter {
public:
    static constexpr const IID& kIid = IID_IConfigureRouter2;
    using Base = IConfigureRouter;

    virtual HRESULT PreloadNet(VARIANT_BOOL active, RECT rect, VARIANT_BOOL immediately) = 0;
    virtual HRESULT PreloadNetSync(VARIANT_BOOL active, RECT rect, VARIANT_BOOL immediately) = 0;

protected:
    ~IConfigureRouter2() = default;
};

class IConfigureRouter3 : public IConfigureRouter2 {
public:
    static constexpr const IID& kIid = IID_IConfigureRouter3;
    using Base = IConfigureRouter2;

    virtual HRESULT PreloadDetailedNet(VARIANT_BOOL active, RECT rect,
                                       VARIANT_BOOL immediately) = 0;

protected:
    ~IConfigureRouter3() = default;
};

class IConfigureRouter4 : public IConfigureRouter3 {
public:
    static constexpr const IID& kIid = IID_IConfigureRouter4;
    using Base = IConfigureRouter3;

    virtual HRESULT put_OptionalFlagMode(EOptFlagMode mode) = 0;
    virtual HRESULT get_OptionalFlagMode(EOptFlagMode* mode) = 0;

protected:
    ~IConfigureRouter4() = default;
};

// The road matching calls of the route lister beside its match point settings (IRoadMatching).
class IRoadMatching2 : public IRoadMatching {
public:
    static constexpr const IID& kIid = IID_IRoadMatching2;
    using Base = IRoadMatching;

    virtual HRESULT DoRoadMatching(IRoute* route, VARIANT trail) = 0;
    virtual HRESULT MatchSegment(VARIANT points) = 0;
    virtual HRESULT put_AllowDiscontinuity(BOOL allow) = 0;
    virtual HRESULT get_AllowDiscontinuity(BOOL* allow) = 0;

protected:
    ~IRoadMatching2() = default;
};

// The matrix search settings (all revisions of the interface in one).
class IDistanceMatrix : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IDistanceMatrix;
    using Base = IUnknown;

    virtual HRESULT put_Allow1To1CalculationOnError(BOOL allow) = 0;
    virtual HRESULT get_Allow1To1CalculationOnError(BOOL* allow) = 0;
    virtual HRESULT put_AllowPartialResults(BOOL allow) = 0;
    virtual HRESULT get_AllowPartialResults(BOOL* allow) = 0;
    // -1 no limit; 0 and values below -1 are refused.
    virtual HRESULT put_SearchLimitByDistance(LONG limit) = 0;
    virtual HRESULT get_SearchLimitByDistance(LONG* limit) = 0;
    virtual HRESULT put_SearchLimitByTravelTime(LONG limit) = 0;
    virtual HRESULT get_SearchLimitByTravelTime(LONG* limit) = 0;

protected:
    ~IDistanceMatrix() = default;
};

class IFerry : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IFerry;
    using Base = IUnknown;

    virtual HRESULT FindFerries(LONG x, LONG y, LONG radius, VARIANT* ferries) = 0;

protected:
    ~IFerry() = default;
};

class IIDMapping : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IIDMapping;
    using Base = IUnknown;

    virtual HRESULT GetSegmentIDByProviderID(LONG countryCode, LONG providerId, LONG* segIdHigh,
                                             LONG* segIdLow) = 0;
    virtual HRESULT GetProviderIDBySegmentID(LONG segIdHigh, LONG segIdLow, LONG* countryCode,
                                             LONG* providerId) = 0;

protected:
    ~IIDMapping() = default;
};

class _ISyncCommands : public IUnknown {
public:
    static constexpr const IID& kIid = IID__ISyncCommands;
    using Base = IUnknown;

    virtual HRESULT put_ExternalNotificationReceiver(IUnknown* receiver) = 0;
    virtual HRESULT CalcDistanceMatrixSync(IRoute* route, VARIANT startCoords, VARIANT destCoords,
                                           VARIANT* distances, VARIANT* durations,
                                           BSTR* errorText) = 0;

protected:
    ~_ISyncCommands() = default;
};

class _IRoutingWithReceiver : public IUnknown {
public:
    static constexpr const IID& kIid = IID__IRoutingWithReceiver;
    using Base = IUnknown;

    virtual HRESULT CalcRouteExtendedAsync(IRoute* route, BOOL drawImmediately,
                                           _IEventNotification* receiver) = 0;
    virtual HRESULT CalcMatrixAsync(IRoute* route, VARIANT startStations, VARIANT destStations,
                                    _IEventNotification* receiver) = 0;

protected:
    ~_IRoutingWithReceiver() = default;
};

class _IKXObjects : public IUnknown {
public:
    static constexpr const IID& kIid = IID__IKXObjects;
    using Base = IUnknown;

    // The map view (an object offering IMapView) is refreshed once after the next listing.
    virtual HRESULT RegisterForRefresh(IUnknown* mapView) = 0;
    // The routing layer management as its address; borrowed, never freed by the caller.
    virtual HRESULT get_LayerManagement(intptr_t* layerManagement) = 0;

protected:
    ~_IKXObjects() = default;
};

// Progress of a long operation; *proceed VARIANT_FALSE asks to stop it.
class IProgressCtrl : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IProgressCtrl;
    using Base = IUnknown;

    virtual HRESULT OnNotifyProgress(BSTR taskInfo, LONG progress, VARIANT_BOOL* proceed) = 0;

protected:
    ~IProgressCtrl() = default;
};

class IRouteListerEvents : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IRouteListerEvents;
    using Base = IUnknown;

    virtual HRESULT OnCalculated(IRoute* route, LONG altRoute, LONG distance, LONG duration) = 0;
    virtual HRESULT OnError(IRoute* route, LONG errorCode, LONG altRoute, BSTR errorText) = 0;
    virtual HRESULT OnListed(IRoute* route) = 0;
    virtual HRESULT OnNextRoute() = 0;
    virtual HRESULT OnStationsOptimized(IRoute* route, VARIANT stations) = 0;
    virtual HRESULT OnTimeFactorCalculated(DOUBLE timeFactor) = 0;
    virtual HRESULT OnConnectionChecked(LONG result, LONG objId, LONG x, LONG y) = 0;

protected:
    ~IRouteListerEvents() = default;
};

class IRouteListerEvents2 : public IRouteListerEvents {
public:
    static constexpr const IID& kIid = IID_IRouteListerEvents2;
    using Base = IRouteListerEvents;

    virtual HRESULT OnNextNode(LONG result, LONG nodeId, LONG x, LONG y) = 0;
    virtual HRESULT OnSegmentRead(LONG result, VARIANT segment) = 0;
    virtual HRESULT OnNetStatesSet(LONG result) = 0;

protected:
    ~IRouteListerEvents2() = default;
};

class IRouteListerEvents3 : public IRouteListerEvents2 {
public:
    static constexpr const IID& kIid = IID_IRouteListerEvents3;
    using Base = IRouteListerEvents2;

    virtual HRESULT OnTrafficInformationSet(LONG result) = 0;

protected:
    ~IRouteListerEvents3() = default;
};

class IRouteListerEvents4 : public IRouteListerEvents3 {
public:
    static constexpr const IID& kIid = IID_IRouteListerEvents4;
    using Base = IRouteListerEvents3;

    virtual HRESULT OnMatrixCalculated(IRoute* route, VARIANT distances, VARIANT durations) = 0;
    virtual HRESULT OnStationsOptimizedExt(IRoute* route, LONG result, VARIANT stationsExt) = 0;

protected:
    ~IRouteListerEvents4() = default;
};

class IRouteListerEvents5 : public IRouteListerEvents4 {
public:
    static constexpr const IID& kIid = IID_IRouteListerEvents5;
    using Base = IRouteListerEvents4;

    // Declared for hosts; never fired.
    virtual HRESULT OnNetPreloaded() = 0;

protected:
    ~IRouteListerEvents5() = default;
};

class IRouteListerEvents6 : public IRouteListerEvents5 {
public:
    static constexpr const IID& kIid = IID_IRouteListerEvents6;
    using Base = IRouteListerEvents5;

    virtual HRESULT OnIsochronsCalculated(IRoute* route, VARIANT result) = 0;

protected:
    ~IRouteListerEvents6() = default;
};

class IRouteListerEvents10 : public IRouteListerEvents6 {
public:
    static constexpr const IID& kIid = IID_IRouteListerEvents10;
    using Base = IRouteListerEvents6;

    virtual HRESULT OnSegmentMatched(VARIANT result) = 0;

protected:
    ~IRouteListerEvents10() = default;
};

class IRouteListerEvents11 : public IRouteListerEvents10 {
public:
    static constexpr const IID& kIid = IID_IRouteListerEvents11;
    using Base = IRouteListerEvents10;

    virtual HRESULT OnRoadMatchingCriticals(VARIANT criticalTrailIndices) = 0;

protected:
    ~IRouteListerEvents11() = default;
};

// The private receiver of a calculation started through _IRoutingWithReceiver: it gets the
// events of that calculation in place of the connection points.
class _IEventNotification : public IUnknown {
public:
    static constexpr const IID& kIid = IID__IEventNotification;
    using Base = IUnknown;

    virtual HRESULT OnNotifyProgress(BSTR taskInfo, LONG progress, VARIANT_BOOL* proceed) = 0;
    virtual HRESULT OnMatrixCalculated(VARIANT distances, VARIANT durations) = 0;
    virtual HRESULT OnError(LONG errorCode, LONG altRoute, BSTR errorText) = 0;
    virtual HRESULT OnListed() = 0;
    virtual HRESULT OnCalculated(LONG altRoute, LONG distance, LONG duration) = 0;

protected:
    ~_IEventNotification() = default;
};

// The external progress receiver set through _ISyncCommands: asked before the lister's own
// progress sinks; a failure or VARIANT_FALSE stops the running command.
class _IExternalNotification : public IUnknown {
public:
    static constexpr const IID& kIid = IID__IExternalNotification;
    using Base = IUnknown;

    virtual HRESULT OnNotifyProgress(BSTR taskInfo, LONG progress, VARIANT_BOOL* proceed) = 0;

protected:
    ~_IExternalNotification() = default;
};

// The external break calculator a host sets through IExternalBreaks; the pause scheduling of
// the route lists calls Calculate once per evaluation of an alternative.
class _IExternalBreakCalculator : public IUnknown {
public:
    static constexpr const IID& kIid = IID__IExternalBreakCalculator;
    using Base = IUnknown;

    // input: a five-element array from 0: the legs' first values and their second values (two
    // one-dimensional arrays of int32), the stations as rows of (x, y, description, buffer in
    // seconds), the route's DateTime (VT_R8) and the route (VT_UNKNOWN). output: one element per
    // break, each a two-dimensional array of (EBreakFields key, value) rows. The result code is
    // not looked at; what output holds is read.
    virtual HRESULT Calculate(VARIANT input, VARIANT* output) = 0;

protected:
    ~_IExternalBreakCalculator() = default;
};
