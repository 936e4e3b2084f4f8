/*
 * Keeps the settings for one opened map and hands each request to the search that serves it. Init
 * binds the map data and builds the country permissions, the distance table and the scratch field
 * that a leg search needs; Exit undoes this and also runs at the start of Init and in the
 * destructor. Prices live in m_Prices, which the setters edit and the searches read, while
 * PricesOf builds a separate set and leaves it alone. CalcRoute and DispatchMatrix choose by
 * routing mode between the query client and the network search, and Calc1To1Intern runs a single
 * leg.
 */
#include "routing/engine/RouterImpl.h"

#include "routing/engine/ReachableObjects.h"
#include "routing/engine/RouteGraph.h"

#include "common/log/LogClient.h"
#include "common/os/PathHelpers.h"
#include "kernel/network/RtgMapData.h"
#include "kernel/network/RtgTileAccess.h"
#include "kernel/network/TollFlagHandler.h"
#include "platform/fs/FileSystem.h"
#include "routing/base/EngineErrors.h"
#include "routing/engine/IsochroneSearch.h"
#include "routing/engine/LinkFlagGeneration.h"
#include "routing/engine/MatrixCalculator.h"
#include "routing/engine/OneToManyRecalc.h"
#include "routing/engine/OneToManyRoute.h"
#include "routing/engine/RouterError.h"
#include "routing/engine/RouterLogicException.h"
#include "routing/engine/calculator/RouteCalculator.h"
#include "routing/engine/calculator/RouterCalculatorHost.h"
#include "routing/engine/layers/LayerAccess.h"
#include "routing/engine/search/MapExceptionNetwork.h"
#include "routing/engine/search/OneToManySearch.h"
#include "routing/engine/search/OneToOneSearch.h"
#include "routing/engine/search/RoadEditorLinkCursor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace rtg {

namespace {

constexpr const char* kChannel = "Router";
constexpr double kMetresPerUnitAtEquator = 4.809543;
// Pi times kEarthRadius, rounded to a metre; the two must change together or the equator shifts in
// MetresPerMapUnit.
constexpr double kHalfCircumference = 20015087.0;
constexpr double kEarthRadius = 6371000.0;
constexpr double kQuarterPi = 0.78539816339744830962;
constexpr uint32_t kMaximumSteps = 100;
constexpr int64_t kSecondsPerDay = 86400;

} // namespace

// The one-to-many state exists from here on because Exit, and so the destructor, dereferences it
// without a test, even when Init never ran.
CRouterImpl::CRouterImpl() : m_pOneToMany(std::make_unique<OneToManyState>()) {
    BindContext(nullptr);
}

// Uses of tile sets that are still held are given back through plain pointers here, so the map
// data must outlive the router unless Exit ran before.
CRouterImpl::~CRouterImpl() {
    Exit();
}

// Inverts the spherical Mercator projection: the latitude is 2 * (atan(exp(m / R)) - pi / 4), and
// the scale shrinks with its cosine. At y of about 4161536 the exponent is 0, the latitude is 0
// and a unit is 4.809543 m; at 60 degrees north or south it is half that, about 2.405 m.
double CRouterImpl::MetresPerMapUnit(uint32_t y) {
    const double latitudeTerm =
        std::atan(std::exp((kMetresPerUnitAtEquator * y - kHalfCircumference) / kEarthRadius));
    return kMetresPerUnitAtEquator * std::cos(2.0 * (latitudeTerm - kQuarterPi));
}

// Null map data is accepted and counts as zero countries. The closing SetParams installs default
// parameters, and Exit drops the layer access and the exception lists, so callers set all three
// after Init and not before. The via function, the progress callback and the one-to-many settings
// survive.
int32_t CRouterImpl::Init(RtgMapData* mapData) {
    LogText(kChannel, loglevel::Trace, "--> CRouterImpl::Init()");
    // Gives back uses of the previous map's tile sets while m_pMapData still names that map.
    Exit();
    SettingsChanged();
    m_pMapData = mapData;
    BindContext(mapData);
    const uint16_t countries = mapData != nullptr ? mapData->CountryCount() : 0;
    m_pTollFlagHandler = std::make_unique<TollFlagHandler>(mapData);
    // Fixes the length of the permission vector. CountryPermissionsOf fills and sets existing
    // entries but does not resize, so this has to precede the SetParams call below.
    m_Prices.SetCountryPermissions(std::vector<bool>(countries, true));
    m_MapBox = MapBox{};
    if (countries > 0) {
        // Starts inside out, so the first country's rectangle replaces all four limits and later
        // ones can only widen the box.
        m_MapBox = MapBox{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
        for (uint16_t i = 0; i < countries; ++i) {
            const RECT rect = mapData->GetCountryRect(i);
            m_MapBox.minX = std::min<int32_t>(m_MapBox.minX, rect.left);
            m_MapBox.maxX = std::max<int32_t>(m_MapBox.maxX, rect.right);
            // Y grows northwards in map units, hence the lower limit comes from the rectangle's
            // bottom and the upper one from its top.
            m_MapBox.minY = std::min<int32_t>(m_MapBox.minY, rect.bottom);
            m_MapBox.maxY = std::max<int32_t>(m_MapBox.maxY, rect.top);
        }
    }
    const uint32_t firstBand = static_cast<uint32_t>(m_MapBox.minY) / kBandHeight;
    const uint32_t lastBand = static_cast<uint32_t>(m_MapBox.maxY) / kBandHeight;
    std::vector<double> distances;
    // Both end bands are included: a box reaching from band 3 into band 5 gives three entries, for
    // bands 3, 4 and 5.
    if (lastBand >= firstBand) {
        distances.reserve(lastBand - firstBand + 1);
        for (uint32_t b = firstBand; b <= lastBand; ++b) {
            const uint32_t y = b * static_cast<uint32_t>(kBandHeight);
            // The scale falls away from the equator on both sides, so its minimum within a band
            // lies at one of the band's edges. Taking the smaller edge value makes the entry a
            // lower bound for the whole band, and a length worked out with it does not exceed the
            // projected one.
            distances.push_back(
                std::min(MetresPerMapUnit(y), MetresPerMapUnit(y + kBandHeight - 1)));
        }
    }
    // The first band goes along because entry 0 of the table stands for that band and not for band
    // 0.
    m_Prices.SetDistanceTable(firstBand, std::move(distances));
    int32_t result = routererr::Ok;
    // A failure here does not stop Init: the map stays bound and the default parameters are still
    // set, then the code is returned. If the agency object itself could not be created, the
    // pointer stays null from Exit and Calc1To1Intern refuses to run.
    try {
        m_Scratch.agency = std::make_unique<BucketCalcFieldAgency>(false, false, false);
        result = m_Scratch.agency->Init(50000, 1, 1000000);
    } catch (const std::bad_alloc&) {
        LogText(kChannel, loglevel::Error,
                "Not enough memory to create object m_pCalcFieldAgency.");
        result = routererr::OutOfMemory;
    }
    RtgMapData::SetCurrent(mapData);
    SetParams(RouterParameter());
    LogText(kChannel, loglevel::Trace, "<-- CRouterImpl::Init()");
    return result;
}

// Takes a use of the routing and the dynamic tile sets of the countries that have them;
// ReleaseCountryData is the counterpart.
void CRouterImpl::TakeCountryData() {
    const uint16_t countries = m_pMapData != nullptr ? m_pMapData->CountryCount() : 0;
    for (uint16_t i = 0; i < countries; ++i) {
        CRtgDataAccess* routing = m_pMapData->GetRtgData(i);
        // Only a set whose Access answered 0 is recorded, so that Unaccess is later called exactly
        // for the uses really gained. With three countries, one of them without routing data and
        // one refusing, the list grows by one.
        if (routing != nullptr && RtgTileSetUse::Access(routing) == 0) {
            m_TakenCountries.push_back(routing);
        }
    }
    TakeDynamicData();
}

void CRouterImpl::ReleaseCountryData() {
    for (CRtgDataAccess* routing : m_TakenCountries) {
        RtgTileSetUse::Unaccess(routing);
    }
    m_TakenCountries.clear();
    ReleaseDynamicData();
}

// Also runs without TakeCountryData, for a calculation in contraction-hierarchies mode with
// dynamic data switched on.
void CRouterImpl::TakeDynamicData() {
    const uint16_t countries = m_pMapData != nullptr ? m_pMapData->CountryCount() : 0;
    for (uint16_t i = 0; i < countries; ++i) {
        CRtgDataAccess* dynamic = m_pMapData->GetSecondRtgData(i);
        if (dynamic != nullptr && RtgTileSetUse::Access(dynamic) == 0) {
            m_TakenDynamic.push_back(dynamic);
        }
    }
}

// Takes are not nested: one call gives back every recorded dynamic use, those from TakeCountryData
// included. Clearing the list afterwards makes a second call, such as the one in Exit, harmless.
void CRouterImpl::ReleaseDynamicData() {
    for (CRtgDataAccess* dynamic : m_TakenDynamic) {
        RtgTileSetUse::Unaccess(dynamic);
    }
    m_TakenDynamic.clear();
}

int32_t CRouterImpl::Exit() {
    // Uses of the map data end before the map data is let go.
    ReleaseCountryData();
    m_pTollFlagHandler.reset();
    m_pMapData = nullptr;
    m_Prices.SetLayer(nullptr);
    m_Scratch.agency.reset();
    m_pExceptions.reset();
    BindContext(nullptr);
    // The levelling-scope table and the destination boxes it was built for describe the map
    // data just let go: the next one-to-many search must build its table anew.
    m_pOneToMany->scopes = LevellingScopeTable();
    m_pOneToMany->ForgetDestinationBoxes();
    // The random-pick seed of the link-flag generation, the isochrone corridor data and the
    // street-name filter are held by the calculation that uses them and end with it, so none
    // is left for Exit to free.
    return routererr::Ok;
}

int32_t CRouterImpl::GetParams(RouterParameter& out) const {
    // The cast copies just the RouterParameter part out of the precomputed object, leaving its
    // derived values behind.
    out = static_cast<const RouterParameter&>(m_Prices.Params());
    return routererr::Ok;
}

int32_t CRouterImpl::GetIsochroneParams(CIsochroneRoutingParam& out) const {
    m_IsochroneState.GetParams(out);
    return routererr::Ok;
}

int32_t CRouterImpl::SetIsochronParams(const CIsochroneRoutingParam* parameters) {
    if (parameters == nullptr) {
        return routererr::InternalError;
    }
    m_IsochroneState.SetParams(*parameters);
    return routererr::Ok;
}

int32_t CRouterImpl::SetParams(const RouterParameter* parameters) {
    if (parameters == nullptr) {
        LogText(kChannel, loglevel::Error, "Internal error.");
        return routererr::InternalError;
    }
    return SetParams(*parameters);
}

// Translates a country code into the map's index and changes the caller's vector, not the
// router's; the change counts once the vector is handed to SetCountryPermissions. Without map
// data, or for a code the map lacks, the vector stays as it was and InvalidCountryCode is
// returned.
int32_t CRouterImpl::SetCountryBit(std::vector<bool>& allowed, uint16_t code, bool value) {
    const uint16_t index =
        m_pMapData != nullptr ? m_pMapData->FindCountryIndex(code) : RtgMapData::kNoCountry;
    if (index == RtgMapData::kNoCountry || index >= allowed.size()) {
        LogText(kChannel, loglevel::Error, "Invalid country code.");
        return routererr::InvalidCountryCode;
    }
    allowed[index] = value;
    SettingsChanged();
    return routererr::Ok;
}

void CRouterImpl::SetCostWeights(int32_t time, int32_t distance) {
    // EditParams discards what the leg searches recorded, so it is called only when a weight
    // really differs.
    if (time != m_Prices.Params().TimeWeight() || distance != m_Prices.Params().DistanceWeight()) {
        m_Prices.EditParams().SetCostWeights(time, distance);
    }
    SettingsChanged();
}

// Replaces the pricing parameters, then derives the search flags, the toll handler's switch and
// the country permissions from them. If the precomputation throws, the old parameters and flags
// stay, yet the toll switch is set again from those old values and the country lists of the new
// ones are still applied.
int32_t CRouterImpl::SetParams(const RouterParameter& parameters) {
    LogText(kChannel, loglevel::Trace, "--> CRouterImpl::SetParams()");
    LogText(kChannel, loglevel::Debug, parameters.Dump().CStr());
    int32_t result = routererr::Ok;
    SettingsChanged();
    // A levelling-scope table built for other scopes would cut the next one-to-many search
    // wrongly: forgetting the destination boxes makes that search rebuild it.
    if (!std::equal(parameters.GetEffectiveLevellingScope(),
                    parameters.GetEffectiveLevellingScope() + kNetworkClasses,
                    m_Prices.Params().GetEffectiveLevellingScope())) {
        m_pOneToMany->ForgetDestinationBoxes();
    }
    try {
        // Parameters equal to the set's keep it as it is, with what its searches recorded.
        m_Prices.SetParams(PrecomputedRouterParameter(parameters));
        const int32_t mode = m_Prices.Params().RoutingMode;
        // The flags describe the mode just stored: Kbistar sets all three, Kstar sets the estimate
        // and k-best flags but not the bidirectional one.
        m_bBidirectional =
            mode == routingmode::Bi || mode == routingmode::Bistar || mode == routingmode::Kbistar;
        // A range test on the mode numbers: every mode between Astar and Kbistar counts as
        // estimating, so a new mode value has to be placed with that in mind.
        m_bEstimate = mode >= routingmode::Astar && mode <= routingmode::Kbistar;
        m_bKBest = mode == routingmode::Kstar || mode == routingmode::Kbistar;
        m_Prices.TravelTimes().Bind(&m_Prices.Params(), m_Prices.Layer());
    } catch (const kx::RouterLogicException& e) {
        result = e.ErrorCode();
    }
    // The handler exists only between Init and Exit; outside that span the parameters are still
    // taken and a warning is logged.
    if (m_pTollFlagHandler) {
        m_pTollFlagHandler->SetEnabled(m_Prices.Params().TollSegmentsMalus != 0 ||
                                       m_Prices.Params().ExtraTollSegmentsMalus != 0 ||
                                       m_Prices.Params().VignetteSegmentsMalus != 0);
    } else {
        LogText(kChannel, loglevel::Warning, "The TollFlagHandler is not initialized");
    }
    // Works on a copy and stores it even after a failure, so the permissions reflect the lists up
    // to the first code that was refused.
    std::vector<bool> allowed = m_Prices.CountryPermissions();
    result = CountryPermissionsOf(parameters, result, allowed);
    m_Prices.SetCountryPermissions(std::move(allowed));
    LogText(kChannel, loglevel::Trace, "<-- CRouterImpl::SetParams()");
    return result;
}

// Builds prices for other parameters on top of a base set without changing m_Prices. The result
// and the set are independent: a refused parameter set leaves out empty, while an unknown country
// code returns an error with out filled. Callers therefore check the returned code first.
int32_t CRouterImpl::PricesOf(const RouterParameter& parameters, const PriceSet& base,
                              std::optional<PriceSet>& out) {
    out.reset();
    int32_t result = routererr::Ok;
    try {
        // Constructed in place, so the addresses bound on the next step belong to the object the
        // caller receives and not to a temporary.
        out.emplace(base, PrecomputedRouterParameter(parameters));
        out->TravelTimes().Bind(&out->Params(), out->Layer());
    } catch (const kx::RouterLogicException& e) {
        result = e.ErrorCode();
    }
    std::vector<bool> allowed = base.CountryPermissions();
    result = CountryPermissionsOf(parameters, result, allowed);
    if (out) {
        out->SetCountryPermissions(std::move(allowed));
    }
    return result;
}

// An empty allowed list permits every country; otherwise just the listed ones are permitted, and
// the forbidden list is then taken away. With countries A, B and C, allowed {A, B} and forbidden
// {B}, only A remains. An error passed in as result is kept unless a refused allowed code replaces
// it.
int32_t CRouterImpl::CountryPermissionsOf(const RouterParameter& parameters, int32_t result,
                                          std::vector<bool>& allowed) {
    // The country lists are applied up to their first problem even when the set was refused;
    // the forbidden list only while nothing has failed.
    if (!parameters.AllowedCountries.empty()) {
        // Everything is cleared first, so after an unknown code the countries listed behind it
        // stay shut: {A, unknown, B} leaves A alone permitted.
        std::fill(allowed.begin(), allowed.end(), false);
        for (uint16_t code : parameters.AllowedCountries) {
            const int32_t refused = SetCountryBit(allowed, code, true);
            if (refused != routererr::Ok) {
                result = refused;
                break;
            }
        }
    } else {
        std::fill(allowed.begin(), allowed.end(), true);
    }
    if (result == routererr::Ok) {
        for (uint16_t code : parameters.ForbiddenCountries) {
            result = SetCountryBit(allowed, code, false);
            if (result != routererr::Ok) {
                break;
            }
        }
    }
    return result;
}

uint16_t CRouterImpl::GetSecondsPerKm(int16_t networkClass, int16_t category) const {
    if (networkClass < 0 || networkClass >= kNetworkClasses || category < 0 ||
        category >= kSpeedCategories) {
        // This 0 is no result code but a speed that a caller must not divide by.
        return 0;
    }
    return m_Prices.Params().SecondsPerKm(networkClass, category);
}

int32_t CRouterImpl::SetViaFunction(const ViaFunction& function) {
    m_Via = function;
    return routererr::Ok;
}

int32_t CRouterImpl::ClearViaFunction() {
    m_Via = nullptr;
    return routererr::Ok;
}

int32_t CRouterImpl::SetProgressCallback(uint32_t frequency, const ProgressCallback& callback) {
    // A frequency of 0 is refused before anything is stored, so the previous callback and
    // frequency remain in force.
    if (frequency == 0) {
        LogText(kChannel, loglevel::Error,
                AnsiString::FormatNew("Invalid progess frequency (%u).", frequency).CStr());
        return routererr::InvalidProgressFrequency;
    }
    m_nProgressFrequency = frequency;
    m_Progress = callback;
    return routererr::Ok;
}

int32_t CRouterImpl::ClearProgressCallback() {
    // The frequency keeps its last value; an empty function is what stands for no callback.
    m_Progress = nullptr;
    return routererr::Ok;
}

int32_t CRouterImpl::AddExceptionList(const CExceptionListElem& list,
                                      const ExceptionNetwork& network) {
    SettingsChanged();
    // The container is created with the first list, so a router without exceptions carries a null
    // pointer in its context.
    if (!m_pExceptions) {
        try {
            m_pExceptions = std::make_unique<RouterExceptions>();
            // The context holds a plain pointer to the object owned by m_pExceptions. Whoever
            // replaces or frees that object must update the context too, as ClearExceptionLists
            // does.
            m_Context.exceptions = m_pExceptions.get();
        } catch (const std::bad_alloc&) {
            LogText(kChannel, loglevel::Error,
                    "Not enough memory to create dynamic array m_pExceptions.");
            return routererr::OutOfMemory;
        }
    }
    return m_pExceptions->AddExceptionList(list, network);
}

// Replaces the present lists. If one is refused, its code is returned at once; the lists before it
// stay in force and the old ones are already gone.
int32_t CRouterImpl::SetExceptionLists(const CExceptionLists& lists,
                                       const ExceptionNetwork& network) {
    ClearExceptionLists();
    // The stated count is capped by what the container holds: a count of 5 with 3 stored lists
    // adds 3.
    const auto n = std::min<size_t>(lists.count, lists.lists.size());
    for (size_t i = 0; i < n; ++i) {
        const int32_t result = AddExceptionList(lists.lists[i], network);
        if (result != routererr::Ok) {
            return result;
        }
    }
    return routererr::Ok;
}

int32_t CRouterImpl::AddExceptionList(const CExceptionListElem* list) {
    if (list == nullptr) {
        return routererr::InternalError;
    }
    // The network adapter is a temporary that lives until this call returns, so the exception code
    // can use it during the call but must not keep a reference.
    return AddExceptionList(*list, MapExceptionNetwork(m_pMapData));
}

int32_t CRouterImpl::SetExceptionLists(const CExceptionLists* lists) {
    if (lists == nullptr) {
        return routererr::InternalError;
    }
    return SetExceptionLists(*lists, MapExceptionNetwork(m_pMapData));
}

int32_t CRouterImpl::ClearExceptionLists() {
    m_pExceptions.reset();
    m_Context.exceptions = nullptr;
    SettingsChanged();
    return routererr::Ok;
}

// The searches' link cursors carry the layer access and apply its road-editor lists to the
// links they price, the toll codes included (RoadEditorLinkCursor, ReadTollAttributes); the
// toll flag handler is not the cost's reader of toll flags and has no use for the layer.
int32_t CRouterImpl::SetLayerAccess(LayerAccess* layer) {
    m_Prices.SetLayer(layer);
    SettingsChanged();
    return routererr::Ok;
}

int32_t CRouterImpl::ClearLayerAccess() {
    m_Prices.SetLayer(nullptr);
    SettingsChanged();
    return routererr::Ok;
}

// In contraction-hierarchies mode the query client answers first, and the network search steps in
// only on QueryTooClose; any other code goes straight back to the caller. All other modes use the
// network search with the router's own prices.
int32_t CRouterImpl::CalcRoute(const CRouteRequest* request, CRouteResponse* response,
                               int32_t progress) {
    LogText(kChannel, loglevel::Trace, "CalcRoute start");
    if (m_Prices.Params().RoutingMode == routingmode::ContractionHierarchies) {
        // Every return gives back the dynamic data taken here.
        const bool dynamic = m_Prices.Params().m_bEnableDynamic;
        // The flag is held in a local constant because PrepareDynamicLayer can edit that parameter
        // in a price set; reading it again at the end could leave the take without its release.
        if (dynamic) {
            TakeDynamicData();
        }
        int32_t result = routererr::QueryClientMissing;
        if (HasQueryClient()) {
            result = CalcChRoute(request, response);
            if (result == routererr::QueryTooClose) {
                // The legs run as a plain bidirectional search, priced as the router prices; the
                // router's search flags of mode 6 stay.
                PrecomputedRouterParameter bi = m_Prices.Params();
                bi.RoutingMode = routingmode::Bi;
                // A set of its own for this request, so m_Prices keeps the caller's routing mode
                // and no mode has to be restored afterwards.
                PriceSet prices(m_Prices, bi);
                // The leg searches report blocked links into this member, so it is emptied per
                // request or a route would show those of the one before.
                m_BlockedLinks.clear();
                result = CalcNetworkRoute(request, response, progress, &prices);
            }
        }
        if (dynamic) {
            ReleaseDynamicData();
        }
        return result;
    }
    m_BlockedLinks.clear();
    return CalcNetworkRoute(request, response, progress, nullptr);
}

// A null prices pointer stands for the router's own price set; CalcRoute passes a set of its own
// for the fallback.
int32_t CRouterImpl::CalcNetworkRoute(const CRouteRequest* request, CRouteResponse* response,
                                      int32_t /*progress*/, PriceSet* prices) {
    // The casts give null both for a null pointer and for a record of another kind, so one test
    // below covers the two cases.
    const auto* oneToOne = dynamic_cast<const C1To1RouteRequest*>(request);
    auto* result = dynamic_cast<C1To1RouteResponse*>(response);
    if (oneToOne == nullptr || result == nullptr) {
        LogText(kChannel, loglevel::Error, "Internal error.");
        return routererr::InternalError;
    }
    RouterCalculatorHost host(*this, prices);
    RouteCalculator calculator(host, *oneToOne, *result);
    // The callback refers to host by reference, which holds because host is declared before the
    // calculator and destroyed after it.
    calculator.SetDynamicTravelTime(
        [&host](CEngineRoute& route) { return host.EvaluateDynamicTravelTimes(route); });
    return calculator.calc();
}

int32_t CRouterImpl::CalcChRoute(const CRouteRequest* /*request*/, CRouteResponse* /*response*/) {
    LogText(kChannel, loglevel::Error, "Internal error.");
    return routererr::InternalError;
}

int32_t CRouterImpl::CalcMatrix(const CMatrixRequest* request, const CMatrixRowSink* sink,
                                int32_t progress) {
    return DispatchMatrix(request, nullptr, sink, progress);
}

int32_t CRouterImpl::CalcMatrix(const CMatrixRequest* request, CMatrixResult* result,
                                int32_t progress) {
    return DispatchMatrix(request, result, nullptr, progress);
}

// Both CalcMatrix overloads meet here, with either result or sink null to tell where the rows go.
// Unlike CalcRoute, this has no fallback to the network search when the query client reports a
// problem.
int32_t CRouterImpl::DispatchMatrix(const CMatrixRequest* request, CMatrixResult* result,
                                    const CMatrixRowSink* sink, int32_t progress) {
    if (m_Prices.Params().RoutingMode != routingmode::ContractionHierarchies) {
        return CalcNetworkMatrix(request, result, sink, progress);
    }
    const bool dynamic = m_Prices.Params().m_bEnableDynamic;
    if (dynamic) {
        TakeDynamicData();
    }
    const int32_t code = HasQueryClient() ? CalcChMatrix(request, result, sink, progress)
                                          : routererr::QueryClientMissing;
    if (dynamic) {
        ReleaseDynamicData();
    }
    return code;
}

int32_t CRouterImpl::CalcChMatrix(const CMatrixRequest* /*request*/, CMatrixResult* /*result*/,
                                  const CMatrixRowSink* /*sink*/, int32_t /*progress*/) {
    LogText(kChannel, loglevel::Error, "Internal error.");
    return routererr::InternalError;
}

int32_t CRouterImpl::CalcNetworkMatrix(const CMatrixRequest* request, CMatrixResult* result,
                                       const CMatrixRowSink* sink, int32_t progress) {
    MatrixCalculator calculator(*this);
    return calculator.calc(request, result, sink, progress);
}

// Turns a folder into the full path of the query program. A relative or empty folder is taken from
// the directory of the running program: with the program in /opt/app, the folder data\ch gives
// /opt/app/data/ch/ followed by kQueryProgram.
std::string CRouterImpl::QueryProgramPath(const std::string& folder) {
    std::string path = folder;
    if (path.empty() || !IsAbsolutePath(WideString::FromUtf8(path.c_str()))) {
        std::string base = platform::fs::FolderOf(platform::fs::ProcessFileName());
        if (!base.empty() && base.back() != '/') {
            base += '/';
        }
        path = base + path;
    }
    // Comes after the test for an absolute path, which sees the folder as it was given, and before
    // the check for a closing slash, so a trailing backslash is not doubled.
    std::replace(path.begin(), path.end(), '\\', '/');
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path + kQueryProgram;
}

bool CRouterImpl::StartQueryClient(const std::string& /*programPath*/) {
    return false;
}

kx::ChData* CRouterImpl::getChData(const std::string& folder) {
    // Starting is tried again on each call until it succeeds; from then on the folder argument has
    // no effect.
    if (!m_bQueryClient) {
        m_bQueryClient = StartQueryClient(QueryProgramPath(folder));
    }
    return nullptr;
}

// The shared answer of the calculations and setters here that were given a null record: it logs
// and returns InternalError.
int32_t CRouterImpl::SearchNotBound() const {
    LogText(kChannel, loglevel::Error, "Internal error.");
    return routererr::InternalError;
}

int32_t CRouterImpl::Get1ToNParams(C1ToNRoutingParam& out) const {
    m_pOneToMany->settings.Get(out);
    return routererr::Ok;
}

int32_t CRouterImpl::Set1ToNParams(const C1ToNRoutingParam* parameters) {
    if (parameters == nullptr) {
        return SearchNotBound();
    }
    m_pOneToMany->settings.Set(*parameters);
    SettingsChanged();
    return routererr::Ok;
}

int32_t CRouterImpl::Calc1ToNRoute(const C1ToNRouteRequest* request, C1ToNRouteResponse* response,
                                   int32_t /*progress*/) {
    // The scratch and the one-to-many state outlive the call, so a later search can reuse the
    // levelling-scope table as long as its destination boxes still match. The rtg prefix is
    // needed, because the bare name would find this member function.
    return rtg::Calc1ToNRoute(*this, m_Scratch, *m_pOneToMany, request, response, {});
}

int32_t CRouterImpl::CalcIsochrone(const CIsochroneRouteRequest* request,
                                   CIsochroneRouteResponse* response) {
    if (request == nullptr || response == nullptr) {
        return SearchNotBound();
    }
    return rtg::CalcIsochrone(*this, *request, *response);
}

int32_t CRouterImpl::CalcReachableObjects(const CReachableObjectsRequest* request,
                                          CReachableObjectsResponse* response) {
    if (request == nullptr || response == nullptr) {
        return SearchNotBound();
    }
    return rtg::CalcReachableObjects(*this, *request, *response);
}

int32_t CRouterImpl::GenerateLinkFlags(const CLinkFlagRequest* request, CLinkFlagResponse* response,
                                       CLinkFlagProgress* progress) {
    if (request == nullptr || response == nullptr) {
        return SearchNotBound();
    }
    return rtg::GenerateLinkFlags(*this, *request, *response, progress);
}

int32_t CRouterImpl::BuildRouteGraph(const CEngineRoute* route, const CLinkDesc* destination,
                                     const CRouteGraphParameter* parameters, CRouteGraph* graph) {
    return rtg::BuildRouteGraph(*this, route, destination, parameters, graph);
}

int32_t CRouterImpl::Recalc1ToNRoute(const C1ToNRouteRequest* request,
                                     const C1ToNRouteResponse* previous,
                                     std::vector<int32_t>* times) {
    return rtg::Recalc1ToNRoute(*this, request, previous, times);
}

int32_t CRouterImpl::GetRouteTotals(int32_t& first, int32_t& second) const {
    // Negative stored totals are reported as 0, so -1 reads as 0 and 250 stays 250.
    first = std::max(m_nRouteTotal1, 0);
    second = std::max(m_nRouteTotal2, 0);
    return routererr::Ok;
}

int32_t CRouterImpl::GetErrorText(AnsiString& out, int32_t code) const {
    out = GetEngineErrorText(code, engineerrortext::Description);
    out.Append("\n");
    out.Append(GetEngineErrorText(code, engineerrortext::Reasons).CStr());
    return routererr::Ok;
}

// Prices a ferry or similar connection. For a blocked one only the blocked flag is written and the
// other fields keep what they held, so callers must test the flag before reading the cost.
void CRouterImpl::EvaluateConnection(const ConnectionPriceInput& connection, int16_t exceptionMalus,
                                     ConnectionEvaluation& out) const {
    if (ConnectionBlocked(m_Prices.Params(), connection)) {
        out.blocked = true;
        return;
    }
    out.blocked = false;
    int32_t cost = ConnectionCost(m_Prices.Params(), connection);
    // The order matters for the result: the exception malus is applied last and so works on a cost
    // that already includes the connection's own malus.
    ApplyConnectionMalus(m_Prices.Params(), connection, cost);
    ApplyMalus(exceptionMalus, cost);
    out.cost = cost;
    // Duration and length occupy the low 24 bits of their words; the upper byte is cut off, so
    // 0x01000010 reads as 16.
    out.duration = static_cast<int32_t>(connection.duration & 0xFFFFFF);
    out.storedLength = static_cast<int32_t>(connection.length & 0xFFFFFF);
    // A missing length is derived from the duration, 100 length units for every 36 of time: a
    // duration of 360 gives 1000. The largest masked duration times 100 still fits into 32 bits.
    // The field storedLength keeps its 0, which shows that the length was estimated.
    out.length = out.storedLength != 0 ? out.storedLength : 100 * out.duration / 36;
    out.type = connection.type;
}

// False means that no valid record was found, and out is then untouched. A blocked connection
// still answers true, with out.blocked set, so both have to be checked.
bool CRouterImpl::EvaluateConnection(const CUniqueID& connection, ConnectionEvaluation& out) const {
    const FerryCursor ferry(m_Context, m_Prices.Params().m_bEnableRoadEditor, m_Prices.Layer(),
                            connection);
    if (!ferry.IsValid()) {
        return false;
    }
    if (IsConnectionBlocked(ferry)) {
        out.blocked = true;
        return true;
    }
    const ConnectionPriceInput input{ferry.Duration(), ferry.StoredLength(), ferry.ConnectionType(),
                                     ferry.AccessWord()};
    EvaluateConnection(input, FerryExceptionMalus(ferry), out);
    return true;
}

void CRouterImpl::GetNextNode(NetworkNode& out, const SearchSegment& segment, int32_t dir) const {
    RouterLinkCursor link(m_Context);
    link.Tile().MoveTo(segment.tile, segment.country);
    RouterNodeCursor node;
    if (link.SetLink(segment.link)) {
        // The segment's direction bit flips the meaning of dir: dir 0 takes the first node without
        // the bit and the second with it, and any other dir does the opposite.
        const bool first = (dir == 0) != segment.directionBit;
        if (first ? node.ToFirstNode(link) : node.ToSecondNode(link)) {
            out =
                NetworkNode{node.Tile().CountryIndex(), node.Tile().TileNumber(), node.NodeIndex()};
            return;
        }
    }
    LogText(kChannel, loglevel::Error,
            AnsiString::FormatNew("Error in GetNextNode(): segment is not valid (%u,%u,%u)",
                                  segment.tile, static_cast<unsigned>(segment.country),
                                  static_cast<unsigned>(segment.link))
                .CStr());
    // An invalid segment yields a default node, so the caller never works on with the contents out
    // had before.
    out = NetworkNode{};
}

bool CRouterImpl::PassesThrough(RouterNodeCursor& node, const CalcField& field, uint8_t levelByte,
                                const LevellingTest& levelling) {
    // A new link cursor is made for each call; the longer overload takes one from the caller, who
    // can then reuse it.
    RoadEditorLinkCursor link(m_Prices.Params().m_bEnableRoadEditor, m_Prices.Layer());
    return PassesThrough(node, field, levelByte, levelling, link, nullptr);
}

// Checks a stored route against the present map: every segment's record must still exist and join
// the two nodes listed beside it. Inner nodes are compared twice, as the end of one segment and
// the start of the next, which proves the chain unbroken.
bool CRouterImpl::CheckRoute(const CRouteDescription& description) {
    const size_t n = description.nodes.size();
    // Adding 1 to the segment count avoids an unsigned wrap of n - 1 at n = 0. Three nodes need
    // two segments, a single node needs none, and a wholly empty description is let through by the
    // second part.
    if (description.segments.size() + 1 != n && !(n == 0 && description.segments.empty())) {
        return false;
    }
    const RtgMapData* map = m_pMapData;
    if (map == nullptr) {
        // Without a map no record can be looked up, so only a description free of segments passes.
        return description.segments.empty();
    }
    auto idOf = [map](const RouterTileCursor& tile, uint16_t index) {
        // Cursors speak of countries by index but descriptions by code, so the index is translated
        // before the comparison.
        return RouteElementId{map->GetCountryCode(tile.CountryIndex()), tile.TileNumber(), index};
    };
    for (size_t i = 0; i < description.segments.size(); ++i) {
        const RouteDescriptionSegment& s = description.segments[i];
        const CUniqueID id(s.segment.country, s.segment.tile, s.segment.index);
        RouteElementId start;
        RouteElementId end;
        if (s.kind == RouteDescriptionSegment::kLink) {
            RouterLinkCursor link(m_Context);
            link.Tile().MoveTo(id.number, m_Context.CountryIndex(id.code));
            RouterNodeCursor first;
            RouterNodeCursor second;
            if (!link.SetLink(id.index) || !first.ToFirstNode(link) || !second.ToSecondNode(link)) {
                return false;
            }
            start = idOf(first.Tile(), first.NodeIndex());
            end = idOf(second.Tile(), second.NodeIndex());
        } else if (s.kind == RouteDescriptionSegment::kFerry ||
                   s.kind == RouteDescriptionSegment::kTeleporter) {
            const bool ferry = s.kind == RouteDescriptionSegment::kFerry;
            const ConnectionCursor record(m_Context, ferry, id);
            ConnectionCursor target(ferry);
            if (!record.IsValid() || !record.FindCounterpart(target)) {
                return false;
            }
            start = idOf(record.Tile(), record.Record().startNode);
            // A connection record is read for its start node only; the far end is the start node
            // of its counterpart record, which is why a missing counterpart fails the check.
            end = idOf(target.Tile(), target.Record().startNode);
        } else {
            return false;
        }
        // Swapping puts the ends into driving order, so the comparison below needs no case for the
        // direction.
        if (s.reverse) {
            std::swap(start, end);
        }
        if (!(start == description.nodes[i]) || !(end == description.nodes[i + 1])) {
            return false;
        }
    }
    return true;
}

bool CRouterImpl::DynamicAfterLayer(const PriceSet& prices) {
    const LayerAccess* layer = prices.Layer();
    const PrecomputedRouterParameter& p = prices.Params();
    if (layer == nullptr) {
        return p.m_bEnableDynamic;
    }
    // With a layer, dynamic data needs either the free-flow option or both the parameter and a GL
    // layer. The parameter alone, with a layer that has none, gives false.
    return p.EnableDynamicWithFreeFlowSpeed || (p.m_bEnableDynamic && layer->HasGLLayer());
}

void CRouterImpl::PrepareDynamicLayer(PriceSet& prices) {
    LayerAccess* layer = prices.Layer();
    if (layer == nullptr) {
        return;
    }
    // The flag is edited only where it changes: an edit forgets what the leg searches recorded.
    const bool enable = DynamicAfterLayer(prices);
    if (enable != prices.Params().m_bEnableDynamic) {
        prices.EditParams().m_bEnableDynamic = enable;
    }
    // The record is read, changed in one field and written back, so the layer's other dynamic
    // settings are preserved.
    DynamicParameter dynamic = layer->GetDynamicParameter();
    if (prices.Params().EnableDynamicWithFreeFlowSpeed) {
        prices.TravelTimes().SetUseDynamic(true);
        dynamic.m_bFreeFlow = true;
    } else {
        // Tests the flag as edited above. This branch only switches dynamic use off; if the flag
        // is on, the present setting of the travel times is left as it is.
        if (!prices.Params().m_bEnableDynamic) {
            prices.TravelTimes().SetUseDynamic(false);
        }
        dynamic.m_bFreeFlow = false;
    }
    layer->SetDynamicParameter(dynamic);
}

// Checks that all departure steps fit into one local day. Counts of 0 and 1 need no step length
// and pass, 100 is the highest count allowed and 101 is refused.
int32_t CRouterImpl::CheckDynamicTravelTimeSteps() const {
    const uint32_t count = m_Prices.Params().m_calculateDynamicTravelTimeStepCount;
    const uint32_t size = m_Prices.Params().m_calculateDynamicTravelTimeStepSize;
    if (count > kMaximumSteps) {
        return routererr::StepCountTooLarge;
    }
    if (count > 1 && size == 0) {
        return routererr::StepLengthInvalid;
    }
    if (count > 1) {
        const time_t first = m_Prices.Params().m_nStartTime;
        // The last step starts count - 1 lengths after the first. The 64-bit factor keeps the
        // product from wrapping: 24 steps of 3600 s put it 82800 s later.
        const time_t last = static_cast<time_t>(first + static_cast<int64_t>(count - 1) * size);
        tm firstDay{};
        tm lastDay{};
        // Equal days of the month alone would also accept a range ending a month later, so the
        // total span is limited to 86400 s as well. In the example the span is exactly 86400 s and
        // passes if the first step lies within the first hour of an ordinary 24-hour day.
        if (localtime_r(&first, &firstDay) == nullptr || localtime_r(&last, &lastDay) == nullptr ||
            firstDay.tm_mday != lastDay.tm_mday ||
            static_cast<int64_t>(count) * size > kSecondsPerDay) {
            return routererr::StepRangeTooLong;
        }
    }
    return routererr::Ok;
}

namespace {

// The tile box of a waypoint: every node entry of every description.
TileBox WaypointBox(const CLinkDesc& waypoint) {
    TileBox box;
    // The loop conditions test the pointers too, so a waypoint without descriptions, or a
    // description without nodes, adds nothing to the box.
    for (uint32_t d = 0; waypoint.m_pLinkList && d < waypoint.m_nLinkCount; ++d) {
        const CStandardLinkDesc& link = waypoint.m_pLinkList[d];
        for (int16_t k = 0; link.m_pRtgNodeIds && k < link.m_nNodeCount; ++k) {
            box.ExtendByTile(link.m_pRtgNodeIds[k].number);
        }
    }
    return box;
}

} // namespace

// Runs one leg between two waypoints and writes it to leg. Mode and options come from the given
// price set rather than from the router's flags, so a request that falls back to bidirectional
// search is run as such although the router stays in its own mode.
int32_t CRouterImpl::Calc1To1Intern(const Continuation& startContinuation, const CLinkDesc& start,
                                    const Continuation& destinationContinuation,
                                    const CLinkDesc& destination, CEngineRoute& leg,
                                    const LinkCallback& callback, const PriceSet& prices) {
    // The agency exists only after a successful allocation in Init and is gone after Exit, so this
    // catches a leg requested outside that span.
    if (!m_Scratch.agency) {
        LogText(kChannel, loglevel::Error, "Internal error.");
        return routererr::InternalError;
    }
    CalcInfo config = CalcInfo::ForMode(prices.Params().RoutingMode);
    config.startBox = WaypointBox(start);
    config.destinationBox = WaypointBox(destination);
    LegSearchSettings settings;
    settings.isDestTime = prices.Params().m_bIsDestTime;
    settings.enableDynamic = prices.Params().m_bEnableDynamic;
    settings.dynamicWithFreeFlowSpeed = prices.Params().EnableDynamicWithFreeFlowSpeed;
    settings.progressFrequency = m_nProgressFrequency;
    settings.cancel = m_Progress;
    settings.progress = m_pProgressInfo;
    // The search sees the configuration the driver will run with.
    CalcInfo effective = config;
    // Dynamic data without the free-flow option rules out searching from both ends. The driver
    // receives the unchanged config and the settings, so this condition must stay in step with the
    // one it applies.
    if (settings.enableDynamic && !settings.dynamicWithFreeFlowSpeed) {
        effective.bidirectional = false;
    }
    // Prepares the shared calculation fields for this leg before the search object refers to them;
    // if that fails, no search is built and its code is returned.
    int32_t result = m_Scratch.agency->Reset(prices.Params().m_bEnableDynamic, false, false);
    if (result == routererr::Ok) {
        // The report points at router members, so blocked links gather over all legs of a request
        // and are emptied only at its start.
        OneToOneSearch search(m_Context, prices, m_Scratch, effective, startContinuation, start,
                              destinationContinuation, destination, callback, settings.isDestTime,
                              LegReport{&m_BlockedLinks, &m_nLegTime});
        search.SetNodeIdentifiers(m_bLegNodeIds, m_bLegGeoNodeIds);
        // The search is given the address of a local, which is declared earlier and so outlives
        // it.
        search.SetSettings(&settings);
        MeetingRecord meeting;
        result =
            RunLegSearch(config, settings, search, m_Scratch.startSeeds, m_Scratch.destinationSeeds,
                         meeting, leg, m_LegStatistics, m_Scratch.heaps);
    }
    return result;
}

} // namespace rtg
