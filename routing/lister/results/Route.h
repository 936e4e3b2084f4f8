#pragma once
// CRoute: the route object. It is the route's options (CRouteObjectBase over CRouteOptions),
// its stations and the results of up to five alternatives (0 the basis route, 1 to 4 the
// alternatives): each with its entries, rectangles, totals, dynamic durations, emission block
// and route-list tree. The route lister creates it (never a class factory) and hands it to the host
// as IRoute; the routing view registers change receivers through _IRouteListeners.
//
// Locks: the data lock (a message-pumping CSyncMutex) guards the results; the busy flag is set
// before it is taken and cleared after a clearing, and GetPointsOfStations answers S_FALSE
// while it is set. The stations belong to the options' lock. Lock order: the options' lock
// (and RouteLock) before the data lock; no method holds the data lock while it takes the
// options' lock. Change receivers are called on the changing thread, without a lock.
//
// Failures are reported as error info of IRoute (source "ROUTE") with the code returned, as
// each method states; the clearing operations and SetRouteStations throw RtgException with
// their name added to its location, for the route lister to report.

#include "common/bstr/ExtBSTR.h"
#include "common/coord/GeoRect.h"
#include "common/sync/SyncObject.h"
#include "interfaces/routing/CorridorInterfaces.h"
#include "routing/base/RouteListEntry.h"
#include "routing/base/RtgException.h"
#include "routing/base/Station.h"
#include "routing/emissions/EmissionRecords.h"
#include "routing/lister/results/CountryInfo.h"
#include "routing/lister/results/ResultListTree.h"
#include "routing/lister/results/RouteCorridorObject.h"
#include "routing/lister/results/RouteDrawData.h"
#include "routing/lister/results/RouteListNavigator.h"
#include "routing/options/RouteObjectHelpers.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace toll {
class CCountryInfo;
}

namespace rtg {

inline constexpr size_t kEmissionSets = 5;

// A stay along an alternative: seconds, taken at the segment record of the index.
struct AlternativeStay {
    int32_t Seconds = 0;
    int32_t SegmentIndex = 0;
};

// A leg of an alternative as the engine reported it: the station it ends at and its two
// values (time and distance since the station before), which the break calculator is given.
struct AlternativeLeg {
    int32_t EndStation = 0;
    int32_t Value1 = 0;
    int32_t Value2 = 0;
};

// The engine's route list of an alternative in the forms the toll and emission steps of a
// list build read (defined with those steps).
struct ListedEngineRoute;

// The results of one alternative, filled by the result processing.
struct AlternativeRouteData {
    bool Calculated = false;
    std::vector<RouteListEntry> Entries;
    int32_t PointCount = 0;
    GeoRect RouteRect;
    GeoRect CorridorRect;
    int32_t TotalDistance = 0;             // metres
    int32_t TotalDuration = 0;             // tenths of a second
    std::vector<int32_t> DynamicDurations; // tenths of a second
    // The pause totals of the scheduled stays, in seconds.
    int32_t PauseBuffer = 0;
    int32_t PausePrescribed = 0;
    int32_t PauseRespite = 0;
    // The emission block: HBEFA, CEN 2011, CEN 2011 from HBEFA 3.1, CEN 2012, CEN 2012 from
    // HBEFA 3.1.
    std::array<emissions::EmissionResultSet, kEmissionSets> Emissions;
    ExtBSTR EmissionError;
    // The objects the corridor search found along the alternative.
    std::vector<RouteCorridorObject> CorridorObjects;
    // The drawing texts of the entries, built on first use.
    std::vector<ExtBSTR> SignTexts;
    std::vector<ExtBSTR> QuickInfoTexts;
    // The evaluation state: the segment records completed (distances, times, pauses, texts,
    // manoeuvres), the alternative's figures and directions evaluated, and its route list
    // filed in the tree.
    bool SegmentsEvaluated = false;
    bool RouteEvaluated = false;
    bool RouteListBuilt = false;
    // The stays the segment evaluation found, in route order.
    std::vector<AlternativeStay> Stays;
    // What the engine's listing gave besides the entries, for the steps of a list build: the
    // legs, and its route list (null when the route does not have it, as after loading).
    std::vector<AlternativeLeg> Legs;
    std::shared_ptr<const ListedEngineRoute> EngineRoute;

    // Back to an uncalculated alternative with empty rectangles, no emissions and no corridor
    // objects.
    void Reset();
};

// The codes the route object answers besides the platform's.
namespace routecode {
inline constexpr HRESULT NoStations = -71;       // fewer than two stations
inline constexpr HRESULT OptionsChanged = -2004; // stations changed since the last calculation
} // namespace routecode

// The detail class of corridor objects when the entry key advances.
inline constexpr int32_t kCorridorDetailClass = 100;
// The alternative index that asks GetSurroundingRect for the stations' box.
inline constexpr INT kStationsRect = 255;

inline constexpr IID IID_IRoute5 = MakeGuid("CC638AEE-9A5E-4A17-A090-E4534034440D");

// The drawing flags the routing view passes with its drawing calls.
namespace drawflag {
inline constexpr LONG Route = 0x01;
inline constexpr LONG Corridor = 0x02;
inline constexpr LONG StationsWithoutResults = 0x200;
inline constexpr LONG StationsOnly = 512;
} // namespace drawflag

// The routing view's question before it paints a route (private to the routing module).
class IRoute5 : public _IRouteInternal {
public:
    static constexpr const IID& kIid = IID_IRoute5;
    using Base = _IRouteInternal;

    // S_OK with flags and alternatives narrowed to what lies in updateRect; S_FALSE with both
    // 0 when nothing does. A route without results draws its stations (flags 512) when asked
    // with 0x200 and one of them lies in the rectangle.
    virtual HRESULT CheckDrawData(RECT updateRect, LONG* flags, LONG* alternatives) = 0;

protected:
    ~IRoute5() = default;
};

inline constexpr IID IID__IRouteDrawData = MakeGuid("F7D9CB05-F7BB-452B-818B-D474C3874ED8");

// The routing view's access to the drawing data (private to the routing module).
class _IRouteDrawData : public IUnknown {
public:
    static constexpr const IID& kIid = IID__IRouteDrawData;

    // Empties data, then fills it with the drawing data of the alternatives in *alternatives
    // that lie in the rectangle (flags as CheckDrawData left them; 512 alone: the stations);
    // alternatives not drawn are cleared from the mask. S_FALSE when the route is busy or
    // nothing lies in the rectangle; E_INVALIDARG without data.
    virtual HRESULT GetRouteLineDataIntern(LONG left, LONG top, LONG right, LONG bottom,
                                           LONG withPoints, LONG* alternatives, LONG* flags,
                                           RouteDrawData* data) = 0;

protected:
    ~_IRouteDrawData() = default;
};

class CRoute final : public CRouteObjectBase,
                     public IRoute5,
                     public _IRouteListeners,
                     public _IRouteDrawData {
public:
    // A constructed and completed route, or null when its options could not be completed.
    static ComPtr<CRoute> Create(const ExtBSTR& name);

    CRoute();
    ~CRoute() override;
    CRoute(const CRoute&) = delete;
    CRoute& operator=(const CRoute&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return CRouteObjectBase::AddRef(); }
    ULONG Release() override { return CRouteObjectBase::Release(); }

    // IRoute, IRoute2: under the data lock, S_OK when the route rectangle (or the corridor
    // rectangle) meets updateRect, else S_FALSE.
    HRESULT IsDataInRect(RECT updateRect) override;
    HRESULT IsDataInRouteOrCorridorRect(RECT updateRect) override;
    // The drawing data of GetRouteLineDataIntern (with points) as a VARIANT (RouteDrawData.h);
    // a result other than S_OK is returned with data untouched.
    HRESULT GetRouteLineData(RECT updateRect, LONG* alternatives, LONG* flags,
                             VARIANT* data) override;
    // count = number of stations; S_FALSE and nothing written when busy or size is smaller.
    HRESULT GetPointsOfStations(POINT* points, LONG* count, LONG size) override;
    // -1 the route rectangle, 0..4 an alternative's (S_FALSE for four zeros), 255 the stations'
    // box; E_INVALIDARG otherwise.
    HRESULT GetSurroundingRect(INT alternative, RECT* rect) override;
    HRESULT GetIdentifingString(BSTR* pIdStr) override {
        return CRouteObjectBase::GetIdentifingString(pIdStr);
    }
    HRESULT IsRouteIdentical(IUnknown* piRoute) override {
        return CRouteObjectBase::IsRouteIdentical(piRoute);
    }
    // Rows 1..2 (seconds, then metres or yards without the metric system) by columns 1..5
    // (alternatives 0..4); -1 in both rows of an uncalculated alternative.
    HRESULT GetDurationAndDistance(VARIANT* result) override;
    HRESULT CheckDrawData(RECT updateRect, LONG* flags, LONG* alternatives) override;
    HRESULT GetRouteLineDataIntern(LONG left, LONG top, LONG right, LONG bottom, LONG withPoints,
                                   LONG* alternatives, LONG* flags, RouteDrawData* data) override;
    HRESULT put_RouteIsSimple(LONG flag) override {
        return CRouteObjectBase::put_RouteIsSimple(flag);
    }
    HRESULT AddListener(intptr_t listener, LONG* serial) override {
        return CRouteObjectBase::AddListener(listener, serial);
    }
    HRESULT RemoveListener(intptr_t listener) override {
        return CRouteObjectBase::RemoveListener(listener);
    }

    // n x 5 from 0 (n the basis route's dynamic durations): seconds of each calculated
    // alternative, -1 for the others and for an alternative with fewer durations.
    HRESULT GetDynamicDurations(VARIANT* result);

    // The alternative's polygon as an int32 array [n x 2] from 1 (x, y): each entry's points
    // but its last, or its position when it has none. S_FALSE and an empty result for a
    // polygon point count of 0; E_FAIL "Inconsistency in AmountPoints" when the entries hold
    // more points than the count. E_INVALIDARG for an alternative outside 0..4.
    HRESULT GetPolygon(int32_t alternative, VARIANT* result);

    // One VT_UI8 per entry of the alternative, from 1: the entry's segment id (its first link
    // id). S_FALSE and an empty result without entries; E_INVALIDARG outside 0..4.
    HRESULT GetSegmentIds(int32_t alternative, VARIANT* result);

    // The emission values array of set emissionSet (0..4, the block's order) of the
    // alternative: its total (GetTotalEmissions) or its section 1.. (GetSectionEmissions), a
    // section running between two stations without via radius. E_FAIL "... No emissions
    // calculated" for an empty set; E_INVALIDARG for an alternative, set or section outside
    // the route's.
    HRESULT GetTotalEmissions(VARIANT* result, int32_t alternative, int32_t emissionSet);
    HRESULT GetSectionEmissions(VARIANT* result, int32_t alternative, int32_t emissionSet,
                                int32_t section);
    // The station indices that begin and end section 1..; false beyond the route's sections.
    bool SectionStations(int32_t section, int32_t& first, int32_t& last) const;
    // A one-dimensional array of eemAmountFields VARIANTs from 0: the record's values under
    // their pollutant keys as VT_R8, the other keys empty. E_FAIL for an unknown record type.
    static HRESULT EmissionValuesArray(VARIANT* result, const emissions::EmissionValues& record);

    // The toll of section 1.. of the alternative as a [6 x items] array from 0 (rows country
    // code, summed, standard and extra costs as currency values, ECurrency and the currency
    // number), key the leg's toll distance. E_FAIL "IRoute.GetSectionToll: No toll
    // calculated" without section tolls; E_INVALIDARG for an alternative outside 0..4 or a
    // section the route does not have; an unknown currency number gives E_INVALIDARG.
    HRESULT GetSectionToll(int32_t alternative, int32_t section, VARIANT* result, int32_t* key);
    // The country lists of the alternative, each country once (SumedUp) or as passed
    // (Single). S_FALSE and an empty result when the route adds no country information, the
    // list is empty or not valid. After a failed toll calculation (on a map without toll data
    // the toll library fails for want of a currency) the list with toll costs
    // (UseTollCostExtension) fails with E_FAIL and the calculation's text, since costs of 0
    // would read as a toll-free route; the plain list, which carries no toll field, is
    // answered with the countries' distances, times and vignettes, which do not depend on the
    // toll library. The leg tolls (GetSectionToll) then answer "No toll calculated". The list
    // form itself is written by the country list writer that the toll work installs (E_NOTIMPL
    // without one); countryInfo (borrowed, may be null) names each country's current toll
    // scenario.
    HRESULT GetCountryListSingle(int32_t alternative, VARIANT* result,
                                 toll::CCountryInfo* countryInfo = nullptr) {
        return CountryList(alternative, result, false, countryInfo);
    }
    HRESULT GetCountryListSumedUp(int32_t alternative, VARIANT* result,
                                  toll::CCountryInfo* countryInfo = nullptr) {
        return CountryList(alternative, result, true, countryInfo);
    }
    // Writes the country list form of countries into out (summed up by country or as passed);
    // throws RtgException.
    using CountryListWriter =
        std::function<void(const std::vector<CountryEntry>& countries, VARIANT& out, bool metric,
                           bool extended, bool summedUp, toll::CCountryInfo* countryInfo)>;
    // The writer every route uses (process-wide; empty: none).
    static void SetCountryListWriter(CountryListWriter writer);
    // The route's options that its country lists follow, read under the options' lock.
    struct CountryListOptions {
        bool Wanted = false; // AddCountryInfo
        bool Metric = true;
        bool Extended = false;
    };
    CountryListOptions ReadCountryListOptions() const;
    // The country list of the alternative as the route builds it, for the route lister, which
    // reports the failures itself: clears result; S_FALSE in the cases above; else writer
    // fills result and S_OK (E_NOTIMPL without a writer); error stays empty. The writer's failures
    // pass through. Takes the data lock only, so a caller holding the engine lock may call it with
    // the options read before. The alternative lies in 0..4.
    HRESULT BuildCountryList(int32_t alternative, const CountryListOptions& options, bool summedUp,
                             toll::CCountryInfo* countryInfo, const CountryListWriter& writer,
                             VARIANT& result, ExtBSTR& error);
    // The alternative's country information, for the toll evaluation and tests (data lock).
    CountryInfoList& CountryInfo(int32_t alternative);

    // --- operations of the route lister -----------------------------------------------------

    // With more than one station: without keepResults the results are cleared and the
    // stations-changed mark too; with keepResults and the mark set, -2004. Then the station
    // list form into stations (overwritten) and S_OK. With fewer stations -71 and the error
    // info "IRoute.PrepareForRouting: No valid waypoints set". With matchPoints (a trail: a
    // two-dimensional array from 0, one row per point, x and y in columns 0 and 1) and no
    // stations, two stations at the first and the last match point are added first; fewer
    // than two points give E_FAIL "IRoute.PrepareForRouting: No waypoints and less than 2
    // match-points", a trail not from 0 E_FAIL "trail-variant needs to be 0-based".
    HRESULT PrepareForRouting(VARIANT& stations, bool keepResults,
                              const VARIANT* matchPoints = nullptr);
    // The vehicle of each section 1 .. stations - 1 in section order (a section without
    // options of its own has the defaults'); empty with fewer than two stations.
    std::vector<TollVehicleParameter> SectionVehicleData();
    // ClearAll, then the stations from the station list form; marks the stations changed.
    void SetRouteStations(const VARIANT& list);
    // Every alternative's results, trees, corridor objects; notifies mask 31.
    void ClearAll();
    // The data and rectangles of all alternatives, under the data lock.
    void ClearSegmentVectors();
    // One alternative 0..4 (ArgumentError otherwise); notifies its bit.
    void ClearAllOfAltRoute(int32_t alternative);
    void NotifyChangeReceivers(int32_t mask) { NotifyRouteChanged(mask); }

    // The entry key for a new entry of detail class detailClass.
    static void AdvanceEntryKey(int32_t detailClass, LevelKey& key) noexcept;
    static void ResetEntryKey(LevelKey& key) noexcept { key = {-1, -1, -1, -1}; }
    // The LevelKey of an EntryID text; ArgumentError when it cannot be read.
    static LevelKey EntryKeyOf(const ExtBSTR& entryId);

    // One entry of the alternative's route list as a variant (the navigator's GetEntryIntern,
    // the difference taken down to levelDistance - 1), in the route's list type and units.
    // result is cleared first. Failures are reported as error info of IRoute with the
    // navigator's message; E_INVALIDARG for an alternative outside 0..4.
    HRESULT GetEntry(int32_t alternative, int32_t index, int32_t level, ExtBSTR& entryId,
                     int32_t levelDistance, VARIANT* result);
    // The alternative's route list at level 0..4 (the navigator's GetRoute), in the route's list
    // type and units, the segment list timed from the alternative's start. Reported as
    // GetEntry.
    HRESULT GetRoute(int32_t alternative, int32_t level, bool insertCorridorObjects,
                     VARIANT* result);
    // The same list as the routing recordset's rows (RouteRows.h), appended to rows; reported
    // as GetRoute.
    HRESULT GetRouteRows(int32_t alternative, int32_t level, bool insertCorridorObjects,
                         std::vector<RouteRowValues>& rows);
    // The layout of the route lists: 1 and 5 standard, 2 variant 1, 3 variant 2.
    int32_t RouteListType() const noexcept { return m_RouteListType.load(); }
    void SetRouteListType(int32_t type) noexcept { m_RouteListType = type; }

    // Files object (the alternative's corridor object runningNumber) as a corridor object item
    // at the running entry key advanced for detail class 100; timed at time (DATE). A failure
    // is reported as error info of IRoute with the tree's message and returned.
    HRESULT InsertCorridorObject(int32_t alternative, const RouteCorridorObject& object,
                                 int32_t runningNumber, double time);

    // Inserts item at key (the running entry key) into the alternative's tree; the tree's
    // result. An unexpected failure gives E_FAIL and "CCROUTE: Unknown error in insert." with the
    // key.
    HRESULT InsertEntry(int32_t alternative, LevelKey& key, std::unique_ptr<RouteListItem>& item,
                        ExtBSTR& error);
    // Deletes the entry at entryId (with its subtree when asked); a failure is reported.
    HRESULT DeleteEntry(int32_t alternative, const ExtBSTR& entryId, bool subtree);
    HRESULT DeleteEntries(int32_t alternative, const ExtBSTR& first, const ExtBSTR& last);

    // The results, for the result processing and tests: take the data lock around changes,
    // and call UpdateRects after changing an alternative's rectangles.
    AlternativeRouteData& Alternative(int32_t alternative);
    CResultListTree& Tree(int32_t alternative);
    CSyncMutex& DataLock() noexcept { return m_DataLock; }
    void SetCalculated(int32_t alternative, bool calculated);
    int32_t CalculatedMask() const noexcept { return m_CalculatedMask; }
    // The route and corridor rectangles as the unions over the five alternatives.
    void UpdateRects();
    CStationVector& Stations() noexcept { return m_Stations; }
    // What a route file stores beside the alternatives.
    const GeoRect& RouteRect() const noexcept { return m_RouteRect; }
    const GeoRect& CorridorRect() const noexcept { return m_CorridorRect; }
    void SetRects(const GeoRect& route, const GeoRect& corridor) noexcept {
        m_RouteRect = route;
        m_CorridorRect = corridor;
    }
    bool StationsChanged() const noexcept { return m_StationsChanged; }
    void SetStationsChanged(bool changed) noexcept { m_StationsChanged = changed; }
    LevelKey& RunningEntryKey() noexcept { return m_EntryKey; }
    // Whether the route's results are drawn as soon as they are listed: set with each
    // calculation request, cleared by loading a route file.
    bool DrawImmediately() const noexcept { return m_DrawImmediately.load(); }
    void SetDrawImmediately(bool draw) noexcept { m_DrawImmediately = draw; }
    // The alternatives whose segments were evaluated (bit 1 << alternative); data lock.
    int32_t EvaluatedMask() const noexcept { return m_EvaluatedMask; }
    void SetEvaluatedMask(int32_t mask) noexcept { m_EvaluatedMask = mask; }
    // Widens the route rectangle by rect (the smaller left and bottom, the larger right and
    // top); data lock.
    void MergeRouteRect(const GeoRect& rect) noexcept;
    // The corridor object whose finds the route's lists carry (null: none). Any thread.
    void SetCorridorObject(ICorridorObject* object) {
        const std::lock_guard lock(m_CorridorObjectLock);
        m_CorridorObject = ComPtr<ICorridorObject>(object);
    }
    ComPtr<ICorridorObject> GetCorridorObject() {
        const std::lock_guard lock(m_CorridorObjectLock);
        return m_CorridorObject;
    }

protected:
    // Saves "Test" with the route's name, then the route options' keys.
    void SaveProperties() override;

private:
    static size_t Slot(int32_t alternative);
    HRESULT Report(const RtgException& e);
    // The units and the start of the alternative for a listing, under the options' lock.
    bool UsesMetricSystem() const;
    HRESULT CountryList(int32_t alternative, VARIANT* result, bool summedUp,
                        toll::CCountryInfo* countryInfo);
    // The first and the last point of a match point trail; failures reported as error info.
    HRESULT TrailEnds(const VARIANT& trail, POINT& first, POINT& last);

    std::atomic<bool> m_Busy{false};
    CSyncMutex m_DataLock;
    std::array<AlternativeRouteData, kAlternatives> m_Alternatives;
    std::array<CResultListTree, kAlternatives> m_Trees;
    std::array<CRouteListTreeNavigator, kAlternatives> m_Navigators;
    std::array<CountryInfoList, kAlternatives> m_CountryInfo;
    std::atomic<int32_t> m_RouteListType{listtype::Standard};
    GeoRect m_RouteRect;
    GeoRect m_CorridorRect;
    int32_t m_CalculatedMask = 0;
    CStationVector m_Stations; // guarded by the options' lock
    bool m_StationsChanged = false;
    LevelKey m_EntryKey{-1, -1, -1, -1};
    int32_t m_EvaluatedMask = 0;
    std::atomic<bool> m_DrawImmediately{false};
    std::mutex m_CorridorObjectLock;
    ComPtr<ICorridorObject> m_CorridorObject; // guarded by m_CorridorObjectLock
};

} // namespace rtg
