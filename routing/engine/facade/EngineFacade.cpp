/*
 * Runs a routing session over one map folder: it opens the map data, attaches a linker, a router
 * and a route lister to it, and passes waypoints through them. InitSession comes first because it
 * creates these objects; then the link request is filled, LinkWaypoints produces the link
 * response, CalcRoute moves that response into the route request, and CalcRouteList and
 * BuildRouteList work on the stored route result. The parameter blocks are members, so what a
 * setter writes lasts until it is overwritten or ResetDefaults runs. Further methods read single
 * segments and ferries into a SegmentRecord, match tracks to roads, and keep route alternatives
 * and section exceptions.
 */
#include "routing/engine/facade/EngineFacade.h"

#include "common/bstr/LanguageCodes.h"
#include "common/text/Utf8String.h"
#include "common/variant/VariantArray.h"
#include "interfaces/routing/RouteOptionsInterfaces.h"
#include "interfaces/routing/SegmentReadFields.h"
#include "kernel/geoaccess/MARCTransform.h"
#include "kernel/geoaccess/access/DataAccessManagerHolder.h"
#include "kernel/geoaccess/cursors/SuperSegmentExpander.h"
#include "kernel/geoaccess/records/LineReader.h"
#include "kernel/network/NetworkError.h"
#include "kernel/network/SegmentAttributeSources.h"
#include "kernel/network/SegmentNameReader.h"
#include "platform/com/ComError.h"
#include "platform/com/Hresult.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/SafeArray.h"
#include "routing/base/EngineErrors.h"
#include "routing/base/MalusValue.h"
#include "routing/engine/C1ToNRoutingParam.h"
#include "routing/engine/IsochroneRecords.h"
#include "routing/engine/MercatorToBriskUnits.h"
#include "routing/engine/ch/ChData.h"
#include "routing/engine/ch/ChRouter.h"
#include "routing/engine/facade/EngineError.h"
#include "routing/engine/facade/FerryNames.h"
#include "routing/engine/facade/RouteListRules.h"
#include "routing/engine/facade/SegmentEditorAttributes.h"
#include "routing/engine/layers/KernelLayerAccess.h"
#include "routing/engine/layers/LayerAccess.h"
#include "routing/engine/params/ParamManager.h"
#include "routing/engine/search/RouterCursors.h"
#include "routing/engine/search/ferry/FerryAccess.h"
#include "routing/toll/CountryInfo.h"
#include "routing/toll/RouteVehicle.h"
#include "routing/toll/TollText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>

namespace rtg {

namespace {

// Not an engine type: it asks SetWaypointType to derive the type from the waypoint's place in the
// request.
constexpr int32_t kWaypointTypeAuto = 1000;
constexpr int32_t kStart = 0;
constexpr int32_t kVia = 3;
constexpr int32_t kDestination = 2;
constexpr int32_t kFuzzyVia = 4;

// The value is cut to 16 bits before MalusValue sees it, so callers must pass numbers that fit
// int16_t.
int16_t Clamped(int32_t value) {
    return MalusValue(static_cast<int16_t>(value)).Get();
}

// The engine link kind of a public link type.
int32_t EngineLinkKind(int32_t selector) {
    // Any selector outside 1 to 4 links as ltSmart; the isochrone centre relies on this by passing
    // 0.
    switch (selector) {
    case 1:
        return CLocation::ltSegment;
    case 2:
        return CLocation::ltNode;
    case 3:
        return CLocation::ltMainNode;
    case 4:
        return CLocation::ltTollStation;
    default:
        return CLocation::ltSmart;
    }
}

// The router counts a route's time in seconds; the commands and the route lister read the
// totals in tenths of a second.
int32_t SecondsToTenths(int32_t seconds) {
    // The product is formed in 64 bits: 300,000,000 seconds would be 3,000,000,000 tenths, more
    // than int32_t holds, and comes back as INT32_MAX instead of wrapping to a negative time.
    const int64_t tenths = static_cast<int64_t>(seconds) * 10;
    return static_cast<int32_t>(std::clamp<int64_t>(tenths, INT32_MIN, INT32_MAX));
}

bool SamePosition(const ExceptionNodePosition& a, const ExceptionNodePosition& b) {
    return a.country == b.country && a.tile == b.tile && a.x == b.x && a.y == b.y && a.n == b.n;
}

// Compares ids in order, so the same links driven in another order count as a different route. The
// size test comes first because std::equal reads as many elements of b as a has.
bool SameLinks(const std::vector<CRouteSegment>& a, const std::vector<CRouteSegment>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](const CRouteSegment& x, const CRouteSegment& y) { return x.id == y.id; });
}

} // namespace

// One holder serves the whole process. It is built on the first call, which the language makes
// safe against several threads arriving at once, and every facade opens its map through the
// manager it holds.
DataAccessManagerHolder& RoutingDataAccess() {
    static DataAccessManagerHolder holder;
    return holder;
}

std::unique_ptr<Router> CreateSessionRouter() {
    return std::make_unique<kx::ChRouter>();
}

namespace {

// The flags of a map-data line: 1 bridge, 2 tunnel.
constexpr int32_t kLineBridgeFlag = 1;
constexpr int32_t kLineTunnelFlag = 2;

// The line's name in the language, after "\\" behind the name already there (alone when there
// is none); a line without a name in that language, or language 0, changes nothing.
void AppendLanguageName(CLineReader& reader, int32_t language, std::u16string& text) {
    if (language == 0) {
        return;
    }
    Utf8String name;
    int32_t found = 0;
    // The reader reports which language it found, and a name in another language than the
    // requested one is not appended.
    if (reader.GetName(language, name, found) != 0 || found != language || name.IsEmpty()) {
        return;
    }
    const WideString wide = WideString::FromUtf8(name);
    const std::u16string own(wide.CStr(), static_cast<size_t>(wide.Length()));
    // The separator is a single backslash: "Bozen" followed by "Bolzano" gives "Bozen\Bolzano".
    text = text.empty() ? own : text + u"\\" + own;
}

// The first ".chData" file of a folder by name (the suffix in any case); empty when none.
std::string FindChDataFile(const std::string& folder) {
    // The error_code forms are used so that a missing or unreadable folder ends in an empty result
    // and not in an exception. An error while testing one entry only skips that entry, because a
    // successful increment clears it again.
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    std::string found;
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error)) {
            continue;
        }
        std::string name = it->path().filename().string();
        std::string lower = name;
        // std::tolower is undefined for negative values, so each char is taken as unsigned first;
        // file names with bytes above 127 would otherwise break this.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        constexpr std::string_view kSuffix = ".chdata";
        // The size must exceed the suffix, so a file named just ".chData" does not count.
        // Directory order is unspecified; keeping the smallest path makes the choice the same on
        // every run when a folder holds several such files.
        if (lower.size() > kSuffix.size() &&
            lower.compare(lower.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0 &&
            (found.empty() || it->path().string() < found)) {
            found = it->path().string();
        }
    }
    return found;
}

} // namespace

// No engine object exists yet after construction; InitSession creates them. The reset gives the
// traffic maluses their starting values of 50, 100 and kBlocked and leaves no exception lists.
EngineFacade::EngineFacade(EngineFactories factories) : m_factories(std::move(factories)) {
    ResetSectionExceptions(false, 0, false);
}

EngineFacade::~EngineFacade() {
    ReleaseAlternativeStore();
    ReleaseEngine();
}

// Session ----------------------------------------------------------------------------------

bool EngineFacade::InitSession(const WideString& mapPath) {
    // Asking for the current path again returns false when the session is ready. If opening that
    // path failed before, the call throws at once and does not try again, because the path is
    // recorded before the opening starts. True therefore means that a map was opened by this very
    // call.
    if (m_hasMapPath && mapPath.Compare(m_mapPath) == 0) {
        if (m_initialised) {
            return false;
        }
        throw RtgException(ExtBSTR(), kMapNotInitialized, ExtBSTR(kMapNotInitializedText));
    }
    m_initialised = false;
    m_mapPath = mapPath;
    m_hasMapPath = true;

    // The engine objects outlive a change of map: they are created when missing and afterwards
    // only taken through Exit and Init.
    if (!m_linker) {
        m_linker = std::make_unique<CLinkerImpl>();
    }
    if (!m_router) {
        m_router = m_factories.router();
    }
    if (!m_lister) {
        m_lister = m_factories.lister();
    }
    // A factory that yields nothing is reported as "not enough memory for this operation", public
    // code -5.
    if (!m_router || !m_lister) {
        throw KXError(-3201, "create engine");
    }
    // All three leave the old map before Open replaces the contents of m_mapData, since each was
    // initialised with its address and would otherwise still be working on it.
    CheckEngineResult(m_linker->Exit(), "exit linker");
    CheckEngineResult(m_router->Exit(), "exit router");
    CheckEngineResult(m_lister->Exit(), "exit routelister");

    const int32_t opened = m_mapData.Open(RoutingDataAccess().Get(), m_mapPath);
    std::string openDetail;
    if (opened == neterr::DuplicateCountry) {
        // Both files of the one country code, so that the copy can be found and taken away.
        openDetail = " (" + std::string(Utf8String(m_mapData.DuplicateFirst()).CStr()) + " and " +
                     std::string(Utf8String(m_mapData.DuplicateSecond()).CStr()) + ")";
    } else if (opened != 0 && m_mapData.LastPath().Length() > 0) {
        // The file that could not be opened, so that a damaged one can be named.
        openDetail = " (" + std::string(Utf8String(m_mapData.LastPath()).CStr()) + ")";
    }
    CheckEngineResult(opened, "init RtgMapData", openDetail);
    CheckEngineResult(m_linker->Init(&m_mapData), "init linker");
    CheckEngineResult(m_router->Init(&m_mapData), "init router");
    CheckEngineResult(m_lister->Init(&m_mapData), "init lister");
    // The lister draws ferries along their real courses when the map has them, and the ferry
    // records follow the same courses: one access over the map's ferry files serves both (the
    // worker thread uses them one after the other). Without the files, straight lines.
    auto ferries = std::make_shared<FerryAccess>();
    if (ferries->Init(m_mapPath, RoutingDataAccess().Get()) == 0) {
        m_ferryCourses = std::move(ferries);
        m_lister->SetFerryAccess(m_ferryCourses);
    } else {
        m_ferryCourses.reset();
    }

    // The country information needs the opened map and the initialised linker, so it comes after
    // them. m_initialised is set last: an exception in any earlier step leaves the session marked
    // as not ready.
    ApplyCountryInfo();
    ResetDefaults();
    m_initialised = true;
    return true;
}

// Loads the contraction hierarchy data when the routing mode asks for it. CalcRoute and CalcMatrix
// call this before each search; a mode that does not need the data, a router without such data or
// a folder without a matching file ends it quietly, and only a failing load throws.
void EngineFacade::PrepareChData() {
    if (m_routerParameters.RoutingMode != routingmode::ContractionHierarchies || !m_router) {
        return;
    }
    // The query program lies beside the host's executable.
    kx::ChData* data = m_router->getChData(std::string());
    // Once loaded, the data is kept, so later calculations do not search the folder again.
    if (data == nullptr || data->isLoaded()) {
        return;
    }
    const std::string folder =
        m_mapPath.IsEmpty() ? std::string() : std::string(AnsiString(m_mapPath).CStr());
    const std::string file = folder.empty() ? std::string() : FindChDataFile(folder);
    if (file.empty()) {
        return;
    }
    data->setDataPath(file);
    CheckEngineResult(data->load(), "KX:R:LoadChData()");
}

// Takes the session down in dependency order. The callbacks go first so that nothing reports
// progress to the host during the shutdown, and the country information goes while the linker
// still exists, because ReleaseCountryInfo has to take its pointer back from it. Each step tests
// its object, so the method also works on a facade that never had a session.
void EngineFacade::ReleaseEngine() {
    if (m_router) {
        m_router->ClearProgressCallback();
    }
    if (m_lister) {
        m_lister->SetProgressCallback(nullptr);
    }
    ReleaseCountryInfo();
    if (m_linker) {
        m_linker->Exit();
    }
    if (m_router) {
        m_router->Exit();
    }
    m_netAccess.reset();
    m_lister.reset();
    m_linker.reset();
    m_router.reset();
}

// The editor is only borrowed: the facade stores the pointer and never deletes it, so it must stay
// alive until null is set here. The router flag follows the pointer, and BuildRouteList reads
// attributes only while that flag is on.
void EngineFacade::SetRoadEditor(KXRoadEditor* roadEditor) {
    m_roadEditor = roadEditor;
    m_routerParameters.m_bEnableRoadEditor = roadEditor != nullptr;
}

// Created on first use and kept until ReleaseEngine. It holds the address of m_mapData, which is a
// member and stays in place when InitSession opens another map. The object is stored only after
// SetMapData, so m_netAccess never refers to one without map data.
NetAccess& EngineFacade::LinkInfo() {
    if (!m_netAccess) {
        auto access = std::make_unique<NetAccess>();
        access->SetMapData(&m_mapData);
        m_netAccess = std::move(access);
    }
    return *m_netAccess;
}

// Country information is optional up to a point: if the object cannot be created or refuses the
// data access, the session runs without it. After it has been attached to the map data, a failing
// step throws and so fails InitSession.
void EngineFacade::ApplyCountryInfo() {
    ReleaseCountryInfo();
    m_countryInfo = toll::CreateCountryInfo();
    if (!m_countryInfo) {
        return;
    }
    if (m_countryInfo->SetDataAccessMgr(RoutingDataAccess().Get()) != 0) {
        // A released object is never used again: the session goes on without it.
        ReleaseCountryInfo();
        return;
    }
    m_mapData.SetCountryInfo(m_countryInfo.get());
    // A fresh vehicle block: a passenger car with its axles, dimensions and seats.
    CheckEngineResult(m_countryInfo->SetVehicleParameters(ToTollVehicle(TollVehicleParameter())),
                      "");
    toll::SCIOptions options;
    const std::string path = m_mapPath.IsEmpty() ? std::string() : AnsiString(m_mapPath).CStr();
    // Both paths are the map folder; an empty map path leaves both empty.
    options.m_MapRootPath = path;
    options.m_CommonPath = path;
    options.m_Language = static_cast<uint16_t>(toll::LanguageIdOf("ENG"));
    CheckEngineResult(m_countryInfo->SetOptions(options), "CountryInfo SetOptions");
    // Without a linker the result is taken as 0, which the check accepts.
    CheckEngineResult(m_linker ? m_linker->SetCountryInfo(m_countryInfo.get()) : 0,
                      "linker SetCountryInfo");
}

// The linker and the map data hold this object by plain pointer, so both get null before it is
// released; the other order would leave them pointing at a dead object for a moment. A second call
// returns at once.
void EngineFacade::ReleaseCountryInfo() {
    if (!m_countryInfo) {
        return;
    }
    if (m_linker) {
        m_linker->SetCountryInfo(nullptr);
    }
    m_mapData.SetCountryInfo(nullptr);
    m_countryInfo->Release();
    m_countryInfo.reset();
}

// Replaces all three parameter blocks and then puts back what the facade itself decides. Settings
// kept in members, such as the smart link distances and the road editor, survive the reset;
// whatever the malus, speed or vehicle setters wrote is lost, so those must be called after it.
void EngineFacade::ResetDefaults() {
    m_linkerParameters = LinkerParameter();
    m_routerParameters.Reset();
    m_listerParameters.Reset();
    m_routerParameters.AstarAggressiveness = 1.3;
    m_routeRequest.m_bFirstFlag = true;
    m_listerOption = true;
    m_routerParameters.RoutingMode = routingmode::Kbistar;
    m_routerParameters.ConsiderBannedTurns = true;
    m_routerParameters.BlockedSegmentsMalus = MalusValue::kBlocked;
    // The road editor stays set across a reset, and the router keeps honouring it.
    m_routerParameters.m_bEnableRoadEditor = m_roadEditor != nullptr;
    // Has to follow the reset, because it reads the speeds and scopes of the fresh block to choose
    // its classes.
    SetLevellingScope(false, false);
    m_routerParameters.m_speedTable.MaximumSpeed = 250;
    m_listerParameters.detailLevel = 255;
    m_listerParameters.urbanInfo = true;
    m_listerParameters.urbanInfoMinimumNetworkClass = 1;
    m_linkerParameters.SmartMainNodeDistance = m_smartMainNodeDistance;
    m_linkerParameters.SmartNC0MainNodeDistance = m_smartNC0MainNodeDistance;
    m_linkerParameters.SmartNCCheckOnlyForVias = m_smartCheckOnlyForVias ? 1 : 0;
}

// Only remembers the values. They reach the linker parameters with the next ResetDefaults, so a
// call after the reset does not affect the waypoints linked under it.
void EngineFacade::SetSmartLinking(int32_t mainNodeDistance, int32_t nc0MainNodeDistance,
                                   bool checkOnlyForVias) {
    m_smartMainNodeDistance = mainNodeDistance;
    m_smartNC0MainNodeDistance = nc0MainNodeDistance;
    m_smartCheckOnlyForVias = checkOnlyForVias;
}

// An empty callback switches progress off: the router has a separate call for this, while the
// lister is given the empty callback itself. Only objects that exist now are reached, so the call
// belongs after InitSession.
void EngineFacade::SetProgressCallback(const Router::ProgressCallback& callback) {
    if (m_router) {
        if (callback) {
            m_router->SetProgressCallback(100, callback);
        } else {
            m_router->ClearProgressCallback();
        }
    }
    if (m_lister) {
        m_lister->SetProgressCallback(callback);
    }
}

// The access is borrowed and may be null. Besides the router and the lister, the facade uses it to
// read road editor attributes of segments and ferries. The lister's code is handed back unchecked,
// so judging it is left to the caller; without a lister the result is 0.
int32_t EngineFacade::SetLayerAccess(LayerAccess* layerAccess) {
    m_layerAccess = layerAccess;
    if (m_router) {
        m_router->SetLayerAccess(layerAccess);
    }
    return m_lister ? m_lister->SetAttributeProvider(layerAccess) : 0;
}

void EngineFacade::SetViaFunction(const Router::ViaFunction& function) {
    if (!m_router) {
        return;
    }
    CheckEngineResult(function ? m_router->SetViaFunction(function) : m_router->ClearViaFunction(),
                      "SetViaFunction");
}

// Writes the router and linker parameters of one route calculation. The file is truncated each
// time and so shows the latest route, while CalcMatrix and the isochrones append to the same file.
// An empty file name switches the log off.
void EngineFacade::DumpEngineInput() {
    if (m_inputLogFile.empty()) {
        return;
    }
    std::ofstream out(m_inputLogFile, std::ios::trunc);
    params::ParamManager manager;
    manager.Router().Parameter() = m_routerParameters;
    manager.WriteSections(out, "RouterParameter");
    out << "\n[LinkerParameter]\n" << m_linkerParameters.Dump().CStr() << "\n";
}

// Waypoints and linking --------------------------------------------------------------------

void EngineFacade::ResetLinkRequest(uint32_t count) {
    m_linkRequest.SetWaypointCount(count);
}

// Makes room for the candidates and sets the type. With three waypoints the automatic type gives 0
// for the first, 3 for the middle one and 2 for the last; a single waypoint is a start.
// ResetLinkRequest must have set the count before, or the index is rejected.
void EngineFacade::SetWaypointType(uint32_t index, int32_t type, uint32_t candidates) {
    if (index >= m_linkRequest.m_nWaypointCount) {
        throw RtgException(E_FAIL, ExtBSTR("inconsistent LinkInfo access"));
    }
    CWaypointDesc& waypoint = m_linkRequest.m_pWaypointList[index];
    waypoint.SetLocationCount(candidates);
    if (type == kWaypointTypeAuto) {
        type = index == 0 ? kStart
                          : (index + 1 == m_linkRequest.m_nWaypointCount ? kDestination : kVia);
    }
    waypoint.m_nWaypointType = type;
}

// Sets a waypoint with exactly one candidate. SetWaypointType comes first because it checks the
// index and creates the location that is filled below. Pass convert as false when x and y are
// already in engine units.
void EngineFacade::SetWaypoint(uint32_t index, double x, double y, int32_t linkType, int32_t type,
                               bool convert) {
    SetWaypointType(index, type, 1);
    if (convert) {
        MercatorToBriskUnits(x, y);
    }
    CLocation& location = m_linkRequest.m_pWaypointList[index].m_pLocationList[0];
    location.SetCoordinate(x, y);
    location.m_nLinkType = EngineLinkKind(linkType);
}

// The linker may choose among several candidates for one waypoint. Their positions are converted
// from map units without asking, and the type comes from the waypoint's place, so the waypoint
// count must be final before this call.
void EngineFacade::SetWaypointCandidates(
    uint32_t index, const std::vector<std::pair<LinkPoint, int32_t>>& candidates) {
    SetWaypointType(index, kWaypointTypeAuto, static_cast<uint32_t>(candidates.size()));
    for (size_t k = 0; k < candidates.size(); ++k) {
        double x = candidates[k].first.x;
        double y = candidates[k].first.y;
        MercatorToBriskUnits(x, y);
        CLocation& location = m_linkRequest.m_pWaypointList[index].m_pLocationList[k];
        location.SetCoordinate(x, y);
        location.m_nLinkType = EngineLinkKind(candidates[k].second);
    }
}

// Only a waypoint between two others can be fuzzy: with three waypoints just index 1 passes. Call
// it after SetWaypoint, which would write the type again, and with a value that is not negative,
// since it is stored unsigned.
void EngineFacade::SetFuzzyVia(uint32_t index, int32_t value) {
    if (index == 0 || index + 1 >= m_linkRequest.m_nWaypointCount) {
        throw RtgException(E_FAIL, ExtBSTR("invalid index for fuzzy via"));
    }
    CWaypointDesc& waypoint = m_linkRequest.m_pWaypointList[index];
    waypoint.m_nWaypointType = kFuzzyVia;
    waypoint.m_nFuzzyRadius = static_cast<uint32_t>(value);
}

// Ties a waypoint to a known network node. It does not set the waypoint type, so SetWaypointType
// or SetWaypoint has to do that; if there are candidates already, the first one is overwritten and
// the others stay.
void EngineFacade::SetWaypointNode(uint32_t index, const UniqueGeoID& node) {
    if (index >= m_linkRequest.m_nWaypointCount) {
        throw RtgException(E_FAIL, ExtBSTR("inconsistent LinkInfo access"));
    }
    CWaypointDesc& waypoint = m_linkRequest.m_pWaypointList[index];
    if (waypoint.m_nLocationCount == 0) {
        waypoint.SetLocationCount(1);
    }
    CUniqueID id;
    CheckEngineResult(LinkInfo().FindNode(node, id), "SetLinkInfo(node)");
    int32_t x = 0;
    int32_t y = 0;
    node.GetXY(x, y);
    CLocation& location = waypoint.m_pLocationList[0];
    // The node itself is the element to link; its position is where the linker measures from.
    location.SetCoordinate(static_cast<double>(x), static_cast<double>(y));
    location.m_pElementId = std::make_unique<CUniqueID>(id);
    location.m_nLinkType = CLocation::ltNode;
}

// Links the stored request and fills m_linkResponse. False comes back only for waypoints that
// could not be linked in quiet mode; every other failure throws. Parameters passed in replace the
// stored ones for later calls as well.
bool EngineFacade::LinkWaypoints(bool quiet, const LinkerParameter* parameters) {
    if (parameters != nullptr) {
        m_linkerParameters = *parameters;
    }
    if (!m_linker) {
        throw KXError(-3231, "");
    }
    CheckEngineResult(m_linker->SetParams(m_linkerParameters), "");
    // The mark is taken before linking, so that only damage met during this call counts and not
    // what an earlier call ran into.
    const RtgMapData::DamageMark mark = m_mapData.MarkDamage();
    const int32_t code = m_linker->Link(&m_linkRequest, &m_linkResponse);
    // All marks are cleared before the result is judged; after a failure no marks of an earlier
    // request remain.
    m_linkMarks.assign(m_linkResponse.m_nLinkDescCount, false);
    FailOnDamage(mark, "");
    std::string detail;
    if (code == enginecode::NotLinked) {
        if (quiet) {
            return false;
        }
        // Lists the failed waypoints, counted from 1: if the second and the fourth fail, the
        // detail reads " |2,4|". The opening " |" is two characters long, so a longer text means
        // that a number is already there and a comma is due.
        detail = " |";
        for (uint32_t i = 0; i < m_linkResponse.m_nLinkDescCount; ++i) {
            if (m_linkResponse.m_pLinkDescList[i].m_nResult != 0) {
                if (detail.size() > 2) {
                    detail += ",";
                }
                detail += std::to_string(i + 1);
            }
        }
        detail += "|";
    }
    CheckEngineResult(code, "", detail);
    m_linkMarks = LinkMarksOf(m_linkResponse);
    return true;
}

// Marks the waypoints whose first link is a main node or a toll station. Entries 0 and 1 are never
// marked: with five entries only 2, 3 and 4 can be. Further links of an entry are not looked at.
std::vector<bool> EngineFacade::LinkMarksOf(const CLinkResponse& response) {
    std::vector<bool> marks(response.m_nLinkDescCount, false);
    for (uint32_t i = 2; i < response.m_nLinkDescCount; ++i) {
        const CLinkDesc& entry = response.m_pLinkDescList[i];
        if (entry.m_nLinkCount > 0 &&
            (entry.m_pLinkList[0].m_nLinkType == CLocation::ltMainNode ||
             entry.m_pLinkList[0].m_nLinkType == CLocation::ltTollStation)) {
            marks[i] = true;
        }
    }
    return marks;
}

// Hands the linked waypoints to the caller. The count is set to 0 together with the move, so that
// readers of m_linkResponse do not index a list that is gone.
std::unique_ptr<CLinkDesc[]> EngineFacade::TakeLinkedWaypoints(uint32_t& count) {
    count = m_linkResponse.m_nLinkDescCount;
    m_linkResponse.m_nLinkDescCount = 0;
    return std::move(m_linkResponse.m_pLinkDescList);
}

// Gives the second of the router's two totals; without a router, or for a negative total, the
// value is 0.
void EngineFacade::GetRouterCounters(int32_t& value) const {
    int32_t first = 0;
    int32_t second = 0;
    if (m_router) {
        m_router->GetRouteTotals(first, second);
    }
    value = std::max(second, 0);
}

LinkPoint EngineFacade::GetLinkedPosition() const {
    LinkPoint point;
    if (m_linkResponse.m_nLinkDescCount == 0 ||
        m_linkResponse.m_pLinkDescList[0].m_nLinkCount == 0 ||
        !m_linkResponse.m_pLinkDescList[0].m_pLinkList[0].m_pLinkPoint) {
        return point;
    }
    const LinkPoint& linked = *m_linkResponse.m_pLinkDescList[0].m_pLinkList[0].m_pLinkPoint;
    double x = linked.x;
    double y = linked.y;
    BriskUnitsToMercator(x, y);
    point.x = std::trunc(x);
    point.y = std::trunc(y);
    return point;
}

// Route ------------------------------------------------------------------------------------

int32_t EngineFacade::CalcRoute(int32_t direction, bool takeLinked,
                                const RouterParameter* parameters) {
    // Parameters passed in replace the stored block and stay in force for later routes. The
    // session must have been initialised, since the router is used without a test.
    if (parameters != nullptr) {
        m_routerParameters = *parameters;
    }
    m_routeRequest.m_bFirstFlag = direction == 0;
    // The toll calculation of a listed route reads its nodes by their positions in the tiles.
    m_routeRequest.m_bGeoNodeIDsWanted = true;
    // With takeLinked the linked waypoints move into the route request and the response is left
    // empty. Without it the request keeps the waypoints of the route before, which allows the same
    // ones to be routed again under other parameters.
    if (takeLinked) {
        m_routeRequest.m_nWaypointCount = m_linkResponse.m_nLinkDescCount;
        m_routeRequest.m_pWaypoints = std::move(m_linkResponse.m_pLinkDescList);
        m_linkResponse.m_nLinkDescCount = 0;
    }
    m_router->SetParams(&m_routerParameters);
    PrepareChData();
    DumpEngineInput();
    m_currentSection = 0;
    const RtgMapData::DamageMark mark = m_mapData.MarkDamage();
    const int32_t code = m_router->CalcRoute(&m_routeRequest, &m_routeResult, 0);
    FailOnDamage(mark, "KX:R:CalcRoute()");
    // An empty route counts as success, so the old result has to be cleared here; GetRoute would
    // otherwise still report the route before.
    if (code == enginecode::EmptyRoute) {
        m_routeResult.Clear();
    }
    return CheckEngineResult(code, "KX:R:CalcRoute()",
                             code < 0 ? " for section  |" + std::to_string(m_currentSection) + "|"
                                      : std::string());
}

// Throws when the map data has noted damage since the mark, naming the file in the detail. Callers
// run it before checking the engine's own code: a damaged tile is read as empty, and the user
// should hear about the file and not about a route that could not be found.
void EngineFacade::FailOnDamage(const RtgMapData::DamageMark& mark,
                                const std::string& context) const {
    int32_t code = 0;
    WideString path;
    if (!m_mapData.DamageSince(mark, code, path)) {
        return;
    }
    throw KXError(code, context, " (" + std::string(Utf8String(path).CStr()) + ")");
}

// Calculates a matrix from all sources to all destinations, whose descriptions are moved into the
// request. A limit of 0 or less is not passed on, so the default of the parameter object holds.
// The changed rectangle settings stay in the stored router parameters afterwards.
int32_t EngineFacade::CalcMatrix(std::vector<CLinkDesc> sources,
                                 std::vector<CLinkDesc> destinations, int32_t distanceLimit,
                                 int32_t timeLimit) {
    // A matrix spans the whole map: no search rectangle.
    m_routerParameters.RectangleRestrictionMode = 0;
    m_routerParameters.m_RectangleExtension = 50;
    C1ToNRoutingParam oneToMany;
    oneToMany.PrecomputeDestinationScopes = true;
    if (distanceLimit > 0) {
        oneToMany.SearchLimitByDistance = static_cast<uint32_t>(distanceLimit);
    }
    if (timeLimit > 0) {
        oneToMany.SearchLimitByTravelTime = static_cast<uint32_t>(timeLimit);
    }
    m_router->Set1ToNParams(&oneToMany);
    m_matrixRequest.m_Starts = std::move(sources);
    m_matrixRequest.m_Destinations = std::move(destinations);
    m_router->SetParams(&m_routerParameters);
    PrepareChData();
    if (!m_inputLogFile.empty()) {
        std::ofstream(m_inputLogFile, std::ios::app) << "m_RoutingParam"
                                                     << ":\n"
                                                     << m_routerParameters.Dump().CStr() << "\n";
    }
    int32_t code = 0;
    const RtgMapData::DamageMark mark = m_mapData.MarkDamage();
    try {
        code = m_router->CalcMatrix(&m_matrixRequest, &m_matrixResult, 0);
    } catch (...) {
        // Anything thrown inside the router becomes -3000. No text belongs to that code, so it
        // surfaces as KXError "unknown kx-error" with -3000 as public code, unless damage to the
        // map data is found first.
        code = -3000;
    }
    FailOnDamage(mark, "KX:R:DoCalcMatrix()");
    return CheckEngineResult(code, "KX:R:DoCalcMatrix()");
}

// Loads tiles ahead of the search for one section. Sections count from 0 here and run from
// waypoint n to waypoint n + 1, using the first link of each. If either end has no link point,
// nothing is loaded and no error is raised.
void EngineFacade::PreloadSectionTiles(int32_t section, PreloadTrace* trace) {
    const auto linkedPoint = [&](int32_t index) -> const LinkPoint* {
        if (index < 0 || static_cast<uint32_t>(index) >= m_routeRequest.m_nWaypointCount ||
            m_routeRequest.m_pWaypoints == nullptr) {
            return nullptr;
        }
        const CLinkDesc& waypoint = m_routeRequest.m_pWaypoints[index];
        if (waypoint.m_nLinkCount == 0 || waypoint.m_pLinkList == nullptr) {
            return nullptr;
        }
        return waypoint.m_pLinkList[0].m_pLinkPoint.get();
    };
    const LinkPoint* start = linkedPoint(section);
    const LinkPoint* destination = linkedPoint(section + 1);
    if (start == nullptr || destination == nullptr) {
        return;
    }
    std::array<int16_t, 8> scopes{};
    // The scopes are copied into an array of the fixed size that the preloading expects, so
    // NetworkClassLevellingScope must have at least eight entries.
    std::copy_n(m_routerParameters.NetworkClassLevellingScope, scopes.size(), scopes.begin());
    PreloadTilesAroundRoute(m_mapData, *start, *destination, scopes, trace);
}

// Summarises the stored route; without one the summary keeps its defaults. The links are copied,
// so the summary stays valid when the next route replaces the result. A total of 90 seconds is
// reported as 900.
RouteSummary EngineFacade::GetRoute() const {
    RouteSummary summary;
    if (const CEngineRoute* route = m_routeResult.m_pRoute.get()) {
        summary.totalLength = route->m_nTotalLength;
        summary.totalTime = SecondsToTenths(route->m_nTotalTime);
        summary.links = route->m_pSegments;
    }
    return summary;
}

// Lists the stored route, so CalcRoute or MatchRoad must have filled m_routeResult. The polygon is
// kept twice: m_routePolygon holds engine units, while out receives map units, added behind
// whatever it already contains.
void EngineFacade::CalcRouteList(std::vector<LinkPoint>& out) {
    m_listerParameters.nodeIds = m_listerOption;
    m_listerParameters.geoNodeIds = true;
    m_lister->SetParameters(m_listerParameters);
    RouteListRequest request;
    request.route = &m_routeResult;
    const RtgMapData::DamageMark mark = m_mapData.MarkDamage();
    const int32_t code = m_lister->Calc(&request, &m_routeListResponse);
    FailOnDamage(mark, "kx::RouteLister::Calc()");
    // Only negative codes are failures, and an empty route list is not one of them. A positive
    // code must not go to CheckEngineResult, which would throw for it.
    if (code < 0 && code != listerr::EmptyRouteList) {
        CheckEngineResult(code, "kx::RouteLister::Calc()");
    }
    m_routePolygon = m_routeListResponse.m_Polygon;
    for (const RouteListPolygonPoint& point : m_routeListResponse.m_Polygon) {
        double x = point.x;
        double y = point.y;
        BriskUnitsToMercator(x, y);
        out.push_back({x, y});
    }
}

// Builds the public route list from the last CalcRouteList. The sources only point at members and
// at the local reader, so they are good for this one call, and the reader must stay alive until
// BuildRouteList returns.
uint16_t EngineFacade::BuildRouteList(BuiltRouteList& out, const CStationVector& stations) {
    RouteListSources sources;
    sources.response = &m_routeListResponse;
    sources.route = m_routeResult.m_pRoute.get();
    sources.waypoints = m_routeRequest.m_pWaypoints.get();
    sources.waypointCount = m_routeRequest.m_nWaypointCount;
    sources.vehicleType = m_routerParameters.VehicleType;
    std::unique_ptr<RouteAttributeReader> reader;
    if (m_routerParameters.m_bEnableRoadEditor) {
        reader = m_attributeReaderFactory ? m_attributeReaderFactory(*this)
                                          : std::make_unique<ListedAttributeReader>();
        sources.attributes = reader.get();
    }
    // The lookup is installed only when there are exception lists, which spares a call for every
    // link of an ordinary route.
    if (!m_sectionExceptions.empty()) {
        sources.exceptionKind = [this](int32_t section, const ExceptionNodePosition& first,
                                       const ExceptionNodePosition& second) {
            return LookupSectionException(section, first, second);
        };
    }
    const uint16_t stationCount = rtg::BuildRouteList(sources, stations, out);
    // The list gets its own copy of the engine's response, so it can outlive the next calculation,
    // which overwrites m_routeListResponse.
    out.engineList = std::make_shared<const lister::RouteListResponse>(m_routeListResponse);
    return stationCount;
}

// Measures a route through the given points on the side. Requests and results are local, so the
// facade's waypoints, links and route are left alone; only the state inside the linker and the
// router changes. Failures do not throw: the method returns false and engineCode tells why, or
// stays 0 when there were fewer than two points or no engine.
bool EngineFacade::CalcRouteThroughPoints(const std::vector<LinkPoint>& points, int32_t& length,
                                          int32_t& time, int32_t* engineCode) {
    length = 0;
    time = 0;
    int32_t unused = 0;
    int32_t& code = engineCode != nullptr ? *engineCode : unused;
    code = 0;
    if (!m_linker || !m_router || points.size() < 2) {
        return false;
    }
    try {
        const RtgMapData::DamageMark mark = m_mapData.MarkDamage();
        CLinkRequest request;
        request.SetWaypointCount(static_cast<uint32_t>(points.size()));
        for (size_t i = 0; i < points.size(); ++i) {
            const bool end = i == 0 || i + 1 == points.size();
            CWaypointDesc& waypoint = request.m_pWaypointList[i];
            // The points between the ends get type 1 and link to segments, while the two ends link
            // to nodes. For three points the types are 0, 1 and 2.
            waypoint.m_nWaypointType =
                i == 0 ? kStart : (i + 1 == points.size() ? kDestination : 1);
            waypoint.SetLocationCount(1);
            double x = points[i].x;
            double y = points[i].y;
            MercatorToBriskUnits(x, y);
            waypoint.m_pLocationList[0].SetCoordinate(x, y);
            waypoint.m_pLocationList[0].m_nLinkType =
                end ? CLocation::ltNode : CLocation::ltSegment;
        }
        // The linker may still hold the parameters of the last link of waypoints (or none yet):
        // the points link with the facade's own.
        if (const int32_t r = m_linker->SetParams(m_linkerParameters); r < 0) {
            code = r;
            return false;
        }
        CLinkResponse response;
        if (const int32_t r = m_linker->Link(&request, &response); r < 0) {
            code = r;
            return false;
        }
        C1To1RouteRequest routeRequest;
        routeRequest.m_bFirstFlag = true;
        routeRequest.m_nWaypointCount = response.m_nLinkDescCount;
        routeRequest.m_pWaypoints = std::move(response.m_pLinkDescList);
        // The side route must not be bent by closures or by alternatives of the main calculation.
        // The router forgets those lists here, so ApplySectionExceptions has to set them again
        // before they count for a later route.
        m_router->ClearExceptionLists();
        // The router's cost weights may still be those of an isochrone calculation: the route
        // always runs with the facade's own parameters.
        m_router->SetParams(&m_routerParameters);
        C1To1RouteResponse result;
        // A route that read a damaged tile as empty is no route, and the damage is why (also
        // when the search found nothing over the empty tile).
        const int32_t routed = m_router->CalcRoute(&routeRequest, &result, 0);
        int32_t damage = 0;
        WideString damaged;
        if (m_mapData.DamageSince(mark, damage, damaged)) {
            code = damage;
            return false;
        }
        if (routed < 0) {
            code = routed;
            return false;
        }
        if (result.m_pRoute) {
            length = result.m_pRoute->m_nTotalLength;
            time = SecondsToTenths(result.m_pRoute->m_nTotalTime);
        }
        return true;
    } catch (...) {
        // An exception leaves code as it was, so false together with code 0 can also mean this.
        return false;
    }
}

// Wraps the calculation so that only RtgException leaves it. One that is already of that type gets
// the location added and keeps its code; a system error keeps its code inside a new one; anything
// else becomes E_FAIL.
void EngineFacade::CreateIsochrones(const LinkPoint& centre, int16_t limitType, VARIANT& limits,
                                    int32_t filterMode, double smoothing1, double smoothing2,
                                    int32_t searchMode, VARIANT* result) {
    const ExtBSTR location("CreateIsochrones");
    try {
        IsochronesUnguarded(centre, limitType, limits, filterMode, smoothing1, smoothing2,
                            searchMode, result);
    } catch (RtgException& error) {
        error.AddLocation(location);
        throw;
    } catch (const com::SystemError& error) {
        throw RtgException(location, error.Code(),
                           ExtBSTR((std::string("ComError: ") + error.what()).c_str()));
    } catch (...) {
        throw RtgException(location, E_FAIL, ExtBSTR());
    }
}

// Links the centre as the only waypoint, converts the limits, runs the search and packs the areas
// for the host. The link request and response are the shared ones, so waypoints set before are
// lost.
void EngineFacade::IsochronesUnguarded(const LinkPoint& centre, int16_t limitType, VARIANT& limits,
                                       int32_t filterMode, double smoothing1, double smoothing2,
                                       int32_t searchMode, VARIANT* result) {
    ResetLinkRequest(1);
    SetWaypoint(0, centre.x, centre.y, 0, kWaypointTypeAuto, true);
    LinkWaypoints(false);

    CIsochroneRouteRequest request;
    {
        VariantArray array(limits);
        for (int32_t i = 0; i < array.Rows(); ++i) {
            VARIANT element = array.GetAt(array.RowLowerBound() + i, -1);
            VARIANT number;
            VariantInit(&number);
            // Accepts whatever converts to a 32-bit integer: 15.0 or the text "15" both give 15.
            // Other values are refused before any search starts.
            if (VariantChangeType(&number, &element, 0, VT_I4) != S_OK) {
                throw RtgException(E_INVALIDARG, ExtBSTR("limits must be numbers"));
            }
            request.m_Horizons.push_back(number.lVal);
        }
    }
    if (!m_inputLogFile.empty()) {
        std::ofstream(m_inputLogFile, std::ios::app) << "m_RoutingParam"
                                                     << ":\n"
                                                     << m_routerParameters.Dump().CStr() << "\n";
    }
    CheckEngineResult(m_router->SetParams(&m_routerParameters), "SetParams()");
    CIsochroneRoutingParam isochrone;
    isochrone.Filter = filterMode;
    isochrone.Smoothe1 = smoothing1;
    isochrone.Smoothe2 = smoothing2;
    isochrone.MaxEmptyAngle = 20.0;
    isochrone.PolyCalcMode = searchMode == 1 ? 1 : 0;
    CheckEngineResult(m_router->SetIsochronParams(&isochrone), "SetIsochronParams()");

    // The linked centre moves into the request; the response count is zeroed along with it, as in
    // CalcRoute.
    request.m_nWaypointCount = m_linkResponse.m_nLinkDescCount;
    request.m_pWaypoints = std::move(m_linkResponse.m_pLinkDescList);
    m_linkResponse.m_nLinkDescCount = 0;
    request.m_nLimitType = limitType;
    // The host gets the areas; the search itself only fills what the request asks for.
    request.m_bCreatePolygons = true;
    CIsochroneRouteResponse response;
    // A failed search must not come back as an empty isochrone.
    CheckEngineResult(m_router->CalcIsochrone(&request, &response), "CalcIsochrone()");

    const auto count = static_cast<int32_t>(request.m_Horizons.size());
    VariantInit(result);
    std::unique_ptr<VariantArray> elements;
    // With one limit the result is the point array itself; with several it is an array that has
    // one point array for each limit.
    if (count != 1) {
        elements = VariantArray::CreateArray(*result, count);
    }
    // Positions past the end of the result list stay empty.
    for (int32_t k = 0; k < count && static_cast<size_t>(k) < response.m_Polygons.size(); ++k) {
        const IsochronePolygon& polygon = response.m_Polygons[static_cast<size_t>(k)];
        // The comparison is unsigned so that one test covers both sides: a horizon of -1 turns
        // into 4294967295 and also ends the loop. The polygons after it are then not read either.
        if (static_cast<uint32_t>(static_cast<int32_t>(polygon.horizon)) >
            static_cast<uint32_t>(count)) {
            break;
        }
        // Two rows by as many columns as there are points: row 0 holds x and row 1 holds y, both
        // counted from 0 and cut to whole map units.
        SAFEARRAYBOUND bounds[2] = {{2, 0}, {static_cast<ULONG>(polygon.points.size()), 0}};
        SAFEARRAY* points = SafeArrayCreate(VT_I4, 2, bounds);
        if (points == nullptr) {
            throw RtgException(E_OUTOFMEMORY, ExtBSTR("no memory for the isochrone"));
        }
        for (size_t i = 0; i < polygon.points.size(); ++i) {
            double x = polygon.points[i].x;
            double y = polygon.points[i].y;
            BriskUnitsToMercator(x, y);
            int32_t values[2] = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
            for (LONG row = 0; row < 2; ++row) {
                LONG indices[2] = {row, static_cast<LONG>(i)};
                SafeArrayPutElement(points, indices, &values[row]);
            }
        }
        // The holder owns the point array from here on, so that it is freed if SetAt throws. With
        // a single limit, ownership passes to the result.
        OwnedVariant holder;
        holder.Get().vt = VT_ARRAY | VT_I4;
        holder.Get().parray = points;
        if (elements) {
            elements->SetAt(holder.Get(), k);
        } else {
            *result = holder.Release();
        }
    }
}

void EngineFacade::ClearRouterExceptionLists() {
    if (m_router) {
        m_router->ClearExceptionLists();
    }
}

// Gives the router the exceptions for a section, counted from 1. Section 1 always rebuilds the
// lists; later sections do so only if each has its own list, because otherwise what section 1 set
// still applies.
void EngineFacade::ApplySectionExceptions(int32_t section) {
    if (section != 1 && (m_sectionExceptions.empty() || !m_exceptionsPerSection)) {
        return;
    }
    m_router->ClearExceptionLists();
    // Clearing removed the alternatives' list too, so it is added again before the traffic
    // entries, for each section that rebuilds.
    if (m_alternatives != nullptr) {
        m_router->AddExceptionList(&m_alternatives->exceptions);
    }
    if (m_sectionExceptions.empty()) {
        return;
    }
    // With lists per section, section 3 reads list 2; a shared list is list 0 for all. A section
    // beyond the lists ends here with only the alternatives applied.
    const size_t list = m_exceptionsPerSection ? static_cast<size_t>(section - 1) : 0;
    if (list >= m_sectionExceptions.size()) {
        return;
    }
    for (const ExceptionEntry& entry : m_sectionExceptions[list]) {
        // These entries name their nodes by position, whereas the alternatives' list names them by
        // id; count has to match the vector that is filled.
        CExceptionListElem element;
        element.count = static_cast<uint32_t>(entry.links.size());
        element.positions = entry.links;
        element.malus = entry.malus;
        m_router->AddExceptionList(&element);
    }
}

// Section exceptions -----------------------------------------------------------------------

void EngineFacade::ResetSectionExceptions(bool keepMaluses, uint32_t count, bool perSection) {
    // Starts the exceptions afresh. Without keepMaluses the maluses return to their defaults and
    // count is ignored, so no list exists and AddSectionException drops what it is given. To
    // collect exceptions, call it with keepMaluses set and the number of lists: one, or one for
    // each section.
    m_sectionExceptions.clear();
    if (!keepMaluses) {
        m_shortMalus = 50;
        m_longMalus = 100;
        m_closureMalus = MalusValue::kBlocked;
        count = 0;
    }
    m_sectionExceptions.resize(count);
    m_exceptionsPerSection = perSection;
}

// Each entry stores its malus at the moment it is added, so new values apply only to exceptions
// added afterwards.
void EngineFacade::SetTrafficMaluses(int16_t shortJam, int16_t longJam, int16_t closure) {
    m_shortMalus = shortJam;
    m_longMalus = longJam;
    m_closureMalus = closure;
}

// Type 1 gets the short jam malus, type 2 the long one and any other type the closure malus.
// Sections without a list are ignored silently.
void EngineFacade::AddSectionException(int32_t section,
                                       const std::vector<ExceptionNodePosition>& links,
                                       int32_t type) {
    // For section 0 the subtraction wraps to a huge index, but the test for section < 1 rejects it
    // before the index is used. With a shared list any section from 1 upwards lands in list 0.
    const size_t list = m_exceptionsPerSection ? static_cast<size_t>(section - 1) : 0;
    if (section < 1 || list >= m_sectionExceptions.size()) {
        return;
    }
    const int16_t malus = type == 1 ? m_shortMalus : (type == 2 ? m_longMalus : m_closureMalus);
    m_sectionExceptions[list].push_back({links, malus});
}

bool EngineFacade::HasSectionExceptions(int32_t section) const {
    const size_t list = m_exceptionsPerSection ? static_cast<size_t>(section - 1) : 0;
    return section >= 1 && list < m_sectionExceptions.size() && !m_sectionExceptions[list].empty();
}

// Finds the traffic kind of a link given by its two end nodes: 0 none, 1 short jam, 2 long jam, 3
// closed. If several entries cover the link, the one with the largest malus decides.
int32_t EngineFacade::LookupSectionException(int32_t section, const ExceptionNodePosition& first,
                                             const ExceptionNodePosition& second) const {
    if (!HasSectionExceptions(section)) {
        return 0;
    }
    const size_t list = m_exceptionsPerSection ? static_cast<size_t>(section - 1) : 0;
    int16_t largest = INT16_MIN;
    for (const ExceptionEntry& entry : m_sectionExceptions[list]) {
        // An entry is a chain of nodes and matches on neighbouring pairs in either direction: the
        // chain A, B, C covers A-B, B-A, B-C and C-B, but not A-C.
        for (size_t i = 0; i + 1 < entry.links.size(); ++i) {
            const bool pair =
                (SamePosition(entry.links[i], first) && SamePosition(entry.links[i + 1], second)) ||
                (SamePosition(entry.links[i], second) && SamePosition(entry.links[i + 1], first));
            if (pair) {
                largest = std::max(largest, entry.malus);
                break;
            }
        }
        // kBlocked outranks the other maluses, so the search can stop here.
        if (largest == MalusValue::kBlocked) {
            break;
        }
    }
    // The kind is read back from the malus itself and not from the type given when adding, so
    // these numbers must agree with the defaults in ResetSectionExceptions. A value other than 50,
    // 100 and kBlocked gives kind 0.
    if (largest == 50) {
        return 1;
    }
    if (largest == 100) {
        return 2;
    }
    return largest == MalusValue::kBlocked ? 3 : 0;
}

// Alternatives -----------------------------------------------------------------------------

void AlternativeRouteState::Write(RtgStream& stream) const {
    // The order of the writes is the stream format: a marker for versions from 0 upwards, the
    // number of routes, then for each node list its length followed by country, tile and node of
    // every element. A reader has to take the fields in the same order and widths.
    if (stream.Version() >= 0) {
        const int16_t marker = 1;
        stream.Write(&marker, sizeof marker);
    }
    stream.AddLong(count, 0);
    for (int32_t i = 0; i < count && i < kNodeLists; ++i) {
        const CExceptionListElem& list = nodeLists[i];
        // A list that claims more nodes than it holds would be read past its end below, so it is
        // refused before its length is written.
        if (list.count > 0 && list.ids.size() < list.count) {
            throw RtgException(E_FAIL, ExtBSTR("invalid AltRoute-Nodes"));
        }
        stream.AddLong(static_cast<int32_t>(list.count), 0);
        for (uint32_t n = 0; n < list.count; ++n) {
            stream.AddShort(static_cast<int16_t>(list.ids[n].country), 0);
            stream.AddLong(static_cast<int32_t>(list.ids[n].tile), 0);
            stream.AddShort(static_cast<int16_t>(list.ids[n].node), 0);
        }
    }
}

// Attaches a store for the alternatives; owned says whether the facade deletes it. The previous
// store is released first, so a store the facade already owns must not be passed in again.
void EngineFacade::SetAlternativeState(AlternativeRouteState* store, bool owned) {
    ReleaseAlternativeStore();
    m_alternatives = store;
    m_ownsAlternatives = owned;
}

// Detaches the store without deleting it. Whoever calls this takes over the duty to delete it if
// the facade owned it.
AlternativeRouteState* EngineFacade::TakeAlternativeState() {
    AlternativeRouteState* store = m_alternatives;
    m_alternatives = nullptr;
    m_ownsAlternatives = false;
    return store;
}

void EngineFacade::ReleaseAlternativeStore() {
    if (m_ownsAlternatives) {
        delete m_alternatives;
    }
    m_alternatives = nullptr;
    m_ownsAlternatives = false;
}

// Moves the links of the current route into the next free entry and adds its nodes to the
// exclusions. It leaves count unchanged; StoreAlternativeResult raises it once the entry is
// complete. The stored route has no links afterwards, so IsNewAlternative has to be asked before.
void EngineFacade::StoreAlternativeLinks() {
    if (m_alternatives == nullptr || m_alternatives->count > 3 || !m_routeResult.m_pRoute) {
        return;
    }
    const int32_t index = m_alternatives->count;
    AlternativeEntry& entry = m_alternatives->entries[index];
    entry.links = std::move(m_routeResult.m_pRoute->m_pSegments);
    m_routeResult.m_pRoute->m_pSegments.clear();
    CExceptionListElem& nodes = m_alternatives->nodeLists[index];
    nodes.ids.clear();
    for (const RouteElementId& node : m_routeResult.m_pRoute->m_pNodeIDs) {
        nodes.ids.push_back({node.country, node.tile, node.index});
    }
    nodes.count = static_cast<uint32_t>(nodes.ids.size());
    // The routes found so far weigh on the next pass: the store's exception list, which the
    // router gets with the section's exceptions, holds their nodes one route after the other
    // (the router starts a new chain where two routes do not join).
    CExceptionListElem& excluded = m_alternatives->exceptions;
    excluded.ids.insert(excluded.ids.end(), nodes.ids.begin(), nodes.ids.end());
    excluded.count = static_cast<uint32_t>(excluded.ids.size());
}

// Scales the value and cuts it to a whole number: 100 becomes 73. The same malus goes to every
// entry and to the common exception list, and it is the latter that the router receives.
void EngineFacade::SetAlternativeMalus(int32_t value) {
    if (m_alternatives == nullptr) {
        return;
    }
    const auto malus = static_cast<int16_t>(static_cast<float>(value) * 0.738F);
    for (AlternativeEntry& entry : m_alternatives->entries) {
        entry.malus = malus;
    }
    m_alternatives->exceptions.malus = malus;
}

// Compares the current route, link by link, with those already stored. Without a store or a route
// there is nothing to compare with and the answer is true.
bool EngineFacade::IsNewAlternative() const {
    if (m_alternatives == nullptr || !m_routeResult.m_pRoute) {
        return true;
    }
    for (int32_t i = 0; i < m_alternatives->count && i < AlternativeRouteState::kMaximum; ++i) {
        if (SameLinks(m_alternatives->entries[i].links, m_routeResult.m_pRoute->m_pSegments)) {
            return false;
        }
    }
    return true;
}

// Completes one alternative with links, route list and polygon. A full store drops the route
// silently. The lists are moved and not copied, so CalcRouteList must run again before the
// facade's own list can be used.
void EngineFacade::StoreAlternativeResult(bool withLists, bool withPolygon) {
    if (m_alternatives == nullptr || m_alternatives->count >= AlternativeRouteState::kMaximum) {
        return;
    }
    StoreAlternativeLinks();
    AlternativeEntry& entry = m_alternatives->entries[m_alternatives->count];
    // The route list is taken along even if only the polygon was asked for; withLists records
    // whether the lists themselves were wanted.
    if (withLists || withPolygon) {
        entry.routeList = std::move(m_routeListResponse);
        m_routeListResponse.Clear();
        entry.withLists = withLists;
    }
    if (withPolygon) {
        entry.polygon = std::move(m_routePolygon);
        m_routePolygon.clear();
    }
    // Raised last, because the entry above and StoreAlternativeLinks both use the old count as
    // their index.
    ++m_alternatives->count;
}

// Speed table and network classes ----------------------------------------------------------

void EngineFacade::FillSpeedRow(uint8_t* row, uint8_t low, uint8_t high) {
    // Spreads the speeds evenly from low in category 0 to high in category 7; adding 3 before
    // dividing by 7 rounds to the nearest number. From 0 to 10, category 1 gives 13 / 7 = 1
    // (exactly 1.43) and category 2 gives 23 / 7 = 3 (exactly 2.86).
    for (int32_t k = 0; k < kSpeedCategories; ++k) {
        row[k] = static_cast<uint8_t>((low * (7 - k) + high * k + 3) / 7);
    }
}

// Derives the speed table of the network classes from one speed for each road type. Every class
// gets the speeds of its first and last category as weighted sums, and FillSpeedRow fills in those
// between.
void EngineFacade::SetSpeedProfile(const uint8_t (&s)[kRoadSpeedTypes], bool noMotorway) {
    // A weighted sum of speeds, truncated and kept within a byte. The weights of classes 0 and
    // 3 add up to more than 1, so fast road speeds can sum to more than 255 km/h; such a sum
    // stays at 255 rather than keeping its low 8 bits, which would make the motorways the
    // slowest roads (280 would read 24). The section options derive their profile alike.
    const auto b = [](double sum) {
        return static_cast<uint8_t>(std::clamp<int64_t>(static_cast<int64_t>(sum), 0, 255));
    };
    double d[kRoadSpeedTypes];
    for (int32_t i = 0; i < kRoadSpeedTypes; ++i) {
        d[i] = s[i];
    }
    // If all speeds are 100, class 0 gets 0.4 * 100 + 0.7 * 100 = 110 for category 0 and 100 for
    // category 7, and category 1 comes out as 109. With noMotorway the whole class 0 becomes 0,
    // which SetLevellingScope treats as not usable.
    const std::pair<uint8_t, uint8_t> rows[7] = {
        {noMotorway ? 0 : b(0.4 * d[1] + 0.7 * d[0]),
         noMotorway ? 0 : b(0.2 * d[3] + 0.3 * d[4] + 0.5 * d[2])},
        {b(0.3 * d[2] + 0.7 * d[0]), b(0.2 * d[10] + 0.5 * d[9] + 0.1 * d[5] + 0.2 * d[7])},
        {b(0.4 * d[0] + 0.3 * d[3] + 0.3 * d[4]), b(0.1 * d[8] + 0.1 * d[9] + 0.8 * d[10])},
        {b(0.1 * d[3] + 0.5 * d[6] + 0.1 * d[5] + 0.2 * d[7] + 0.3 * d[4]),
         b(0.1 * d[11] + 0.1 * d[9] + 0.8 * d[10])},
        {b(0.1 * d[6] + 0.4 * d[5] + 0.5 * d[4]), b(0.5 * (d[11] + d[10]))},
        {b(0.4 * d[10] + 0.6 * d[6]), b(0.1 * d[10] + 0.9 * d[11])},
        {s[14], s[14]},
    };
    for (int32_t row = 0; row < 7; ++row) {
        FillSpeedRow(m_routerParameters.m_speedTable.Speeds[row], rows[row].first,
                     rows[row].second);
    }
    m_routerParameters.m_speedTable.MaximumSpeed = 255;
}

// Takes over a finished table, including its maximum speed, in place of a derived one; noMotorway
// then sets class 0 to 0 as SetSpeedProfile does.
void EngineFacade::SetSpeedTable(const SpeedTable& table, bool noMotorway) {
    m_routerParameters.m_speedTable = table;
    if (noMotorway) {
        FillSpeedRow(m_routerParameters.m_speedTable.Speeds[0], 0, 0);
    }
}

// Turns factors for each road type into maluses for each network class. The scale is malus = 10 *
// factor - 100, so 10 is neutral: if all factors are 10, class 0 gets 0.4 * 20 + 0.2 * 10 = 10 and
// a malus of 0; if all are 20, it gets 100.
void EngineFacade::SetNetworkClassMalusFromFactors(const uint8_t (&f)[kRoadSpeedTypes]) {
    double s[kRoadSpeedTypes];
    for (int32_t i = 0; i < kRoadSpeedTypes; ++i) {
        s[i] = f[i];
    }
    const auto mv = [](double x) { return Clamped(static_cast<int32_t>(x)); };
    int16_t m[7];
    m[0] = mv(0.4 * (s[0] + s[1]) + 0.2 * s[2]);
    m[1] = mv(0.15 * (s[7] + s[10]) + 0.07 * s[5] + 0.4 * s[9] + 0.23 * s[2]);
    m[2] = mv(0.06 * s[8] + 0.5 * s[10] + 0.19 * s[3] + 0.19 * s[4] + 0.06 * s[9]);
    // Classes 3 to 5 are cut to whole numbers twice, once here and once after their surcharge: c =
    // 11 gives 1.5 * 11 = 16.5 and thus 16. Merging the two steps would change some results.
    const int16_t a = mv(0.03 * (s[11] + s[3]) + 0.04 * s[9] + 0.14 * s[4] + 0.05 * s[5] +
                         0.23 * s[6] + 0.39 * s[10] + 0.09 * s[7]);
    const int16_t b = mv(0.25 * (s[11] + s[4]) + 0.05 * s[6] + 0.2 * s[5] + 0.25 * s[10]);
    const int16_t c = mv(0.45 * s[11] + 0.3 * s[6] + 0.25 * s[10]);
    m[3] = mv(1.1 * a);
    m[4] = mv(1.2 * b);
    m[5] = mv(1.5 * c);
    m[6] = mv(2.0 * s[14]);
    for (int32_t k = 0; k < 7; ++k) {
        // MalusValue is applied to the tenfold value and again after the subtraction, so the
        // stored malus has passed its range rule.
        const auto tenfold = static_cast<int16_t>(10 * m[k]);
        m_routerParameters.NetworkClassMalus[k] = Clamped(Clamped(tenfold) - 100);
    }
}

void EngineFacade::SetDefaultNetworkClassMalus() {
    const int16_t defaults[7] = {0, 0, 0, 10, 20, 50, 100};
    std::copy(defaults, defaults + 7, m_routerParameters.NetworkClassMalus);
}

// Chooses the classes that get a levelling scope. It reads the speeds, so it must run again after
// the speed table has been changed if the choice is to follow the new speeds.
void EngineFacade::SetLevellingScope(bool skipFirstClass, bool noLevelling) {
    int32_t k = noLevelling ? 7 : (skipFirstClass ? 2 : 1);
    const int16_t* scope = m_routerParameters.GetEffectiveLevellingScope();
    // Moves on to the first class that has a speed in both its first and its last category and
    // whose scope is at most 2500. If there is none, k ends at 7 and all classes get -1, as with
    // noLevelling.
    while (k < 7) {
        if (m_routerParameters.EffectiveSpeed(k, 0) != 0 &&
            m_routerParameters.EffectiveSpeed(k, 7) != 0 && scope[k] <= 2500) {
            break;
        }
        ++k;
    }
    const int16_t schedule[kNetworkClasses] = {-1, -1, -1, 200, 20, 10, 10, 10};
    for (int32_t c = 0; c < kNetworkClasses; ++c) {
        // All classes up to k get -1 and the others take their value from the schedule: k = 1
        // gives -1, -1, -1, 200, 20, 10, 10, 10, and k = 3 also replaces the 200 by -1.
        m_routerParameters.NetworkClassLevellingScope[c] = c <= k ? int16_t{-1} : schedule[c];
    }
}

// Parameter setters ------------------------------------------------------------------------

void EngineFacade::SetMalus(int16_t& field, int16_t value) {
    // The common way for the malus setters: what ends up in the field has passed MalusValue and
    // may differ from the argument.
    field = MalusValue(value).Get();
}

// The linker has to agree with the router: a waypoint linked to a segment that the router may not
// use could not be reached. The flag is therefore derived from the stored malus and not from the
// argument. The setters down to SetFreeForDeliveryMalus follow the same pattern.
void EngineFacade::SetVignetteMalus(int16_t value) {
    SetMalus(m_routerParameters.VignetteSegmentsMalus, value);
    m_linkerParameters.AllowVignetteSegments =
        m_routerParameters.VignetteSegmentsMalus != MalusValue::kBlocked;
}

void EngineFacade::SetFreeForEmergencyMalus(int16_t value) {
    SetMalus(m_routerParameters.FreeForEmergencySegmentsMalus, value);
    // As long as these segments are open to the vehicle, the banned turns that go with them are
    // ignored too.
    m_routerParameters.IgnoreFreeForEmergencyBannedTurns =
        m_routerParameters.FreeForEmergencySegmentsMalus != MalusValue::kBlocked;
    m_linkerParameters.AllowFreeForEmergencySegments =
        m_routerParameters.FreeForEmergencySegmentsMalus != MalusValue::kBlocked;
}

void EngineFacade::SetBlockedInWinterMalus(int16_t value) {
    SetMalus(m_routerParameters.BlockedInWinterSegmentsMalus, value);
    m_linkerParameters.AllowBlockedInWinterSegments =
        m_routerParameters.BlockedInWinterSegmentsMalus != MalusValue::kBlocked;
}

void EngineFacade::SetBlockedTimeDependentMalus(int16_t value) {
    SetMalus(m_routerParameters.BlockedTimeDependentSegmentsMalus, value);
    m_linkerParameters.AllowBlockedTimeDependentSegments =
        m_routerParameters.BlockedTimeDependentSegmentsMalus != MalusValue::kBlocked;
}

void EngineFacade::SetFreeForDeliveryMalus(int16_t value) {
    SetMalus(m_routerParameters.FreeForDeliverySegmentsMalus, value);
    m_linkerParameters.AllowFreeForDeliverySegments =
        m_routerParameters.FreeForDeliverySegmentsMalus != MalusValue::kBlocked;
}

// This setter and those that follow, up to SetForbiddenGreenZoneMalus, change only the router's
// block; the linker parameters stay as they are.
void EngineFacade::SetFreeForProjectMalus(int16_t value) {
    SetMalus(m_routerParameters.FreeForProjectSegmentsMalus, value);
}

void EngineFacade::SetBlockedForProjectMalus(int16_t value) {
    SetMalus(m_routerParameters.BlockedForProjectSegmentsMalus, value);
}

void EngineFacade::SetUrbanMalus(int16_t value) {
    SetMalus(m_routerParameters.UrbanSegmentsMalus, value);
}

void EngineFacade::SetFerryMalus(int16_t value) {
    SetMalus(m_routerParameters.FerryMalus, value);
}

void EngineFacade::SetPiggyBackMalus(int16_t value) {
    SetMalus(m_routerParameters.PiggyBackMalus, value);
}

void EngineFacade::SetRampMalus(int16_t value) {
    SetMalus(m_routerParameters.RampSegmentsMalus, value);
}

void EngineFacade::SetResidentialMalus(int16_t value) {
    SetMalus(m_routerParameters.ResidentialSegmentsMalus, value);
}

void EngineFacade::SetForbiddenGreenZoneMalus(int16_t value) {
    SetMalus(m_routerParameters.ForbiddenGreenZoneSegmentsMalus, value);
}

// Tolls count as blocked only if both kinds are. With toll segments blocked and extra toll
// segments at 0, waypoints may still link to toll segments.
bool EngineFacade::AreTollsBlocked() const {
    return m_routerParameters.TollSegmentsMalus == MalusValue::kBlocked &&
           m_routerParameters.ExtraTollSegmentsMalus == MalusValue::kBlocked;
}

// The malus is written before the linker flag is worked out, because AreTollsBlocked reads both
// fields. This setter and SetExtraTollMalus can therefore be called in either order with the same
// result.
void EngineFacade::SetTollMalus(int16_t value) {
    SetMalus(m_routerParameters.TollSegmentsMalus, value);
    m_linkerParameters.AllowTollSegments = !AreTollsBlocked();
}

void EngineFacade::SetExtraTollMalus(int16_t value) {
    SetMalus(m_routerParameters.ExtraTollSegmentsMalus, value);
    m_linkerParameters.AllowTollSegments = !AreTollsBlocked();
}

// The truck argument matters only for the types that can be either: none, mobile home, bus and
// van. A lorry is always a truck, and cars and motorcycles are always cars.
void EngineFacade::SetVehicleKind(int32_t vehicle, bool truck) {
    // vehicle is the public vehicle type (EVehicleType); the router knows only cars and
    // trucks, the linker also bicycles.
    constexpr int32_t kCar = 0;
    constexpr int32_t kTruck = 1;
    constexpr int32_t kBike = 3;
    int32_t type = kCar;
    switch (vehicle) {
    case vtNone:
    case vtMobilHome:
    case vtBus:
    case vtVan:
        type = truck ? kTruck : kCar;
        break;
    case vtLorry:
        type = kTruck;
        break;
    case vtBike:
        // The router has no bicycle, so it searches as for a car, but blocked segments are free
        // and driving against a one-way street is barred. SetUseBlockingInfo writes the same two
        // fields, so the later of the two calls wins.
        m_routerParameters.BlockedSegmentsMalus = 0;
        m_routerParameters.AgainstOneWayMalus = MalusValue::kBlocked;
        break;
    default: // vtCar, vtMotorCycle
        break;
    }
    m_routerParameters.VehicleType = type;
    m_linkerParameters.VehicleType = vehicle == vtBike ? kBike : type;
}

// Switching the blocking information off also opens the linker to blocked segments and to the
// wrong direction. Switching it on sets only the router's maluses; the linker flags get their
// defaults back through ResetDefaults.
void EngineFacade::SetUseBlockingInfo(bool use) {
    const int16_t malus = use ? MalusValue::kBlocked : 0;
    m_routerParameters.BlockedSegmentsMalus = malus;
    m_routerParameters.AgainstOneWayMalus = malus;
    if (!use) {
        m_linkerParameters.ConsiderLinkFlags = false;
        m_linkerParameters.AllowBlockedSegments = true;
        m_linkerParameters.AllowAgainstOneWayDirection = true;
    }
}

void EngineFacade::SetLinkNetworkClasses(uint8_t minimum, uint8_t maximum) {
    m_linkerParameters.SetMinimumNetworkClass(minimum);
    m_linkerParameters.SetMaximumNetworkClass(maximum);
}

void EngineFacade::SetConsiderLinkFlags(bool flag) {
    m_linkerParameters.ConsiderLinkFlags = !flag;
}

void EngineFacade::SetMaximumLinkDistance(uint16_t distance) {
    m_linkerParameters.MaximumDistance =
        std::min<int32_t>(distance, LinkerParameter::kMaximumDistanceLimit);
}

void EngineFacade::SetDynamicTravelTime(bool flag) {
    m_routerParameters.m_calculateDynamicTravelTime = flag;
}

void EngineFacade::SetListerLanguage(uint16_t languageId) {
    // The table adds rows on lookup, so each call reads a table of its own.
    MARCTransform table;
    ExtBSTR code = LanguageIdToCode(languageId);
    m_listerParameters.languageCode = table.GetLanguageId(code.ToNarrow());
}

// An empty list clears both the allowed and the forbidden countries, whatever allow says. A filled
// list replaces only its own kind, so the other one stays in force until it is cleared.
void EngineFacade::SetCountryLists(const std::vector<uint16_t>& countries, bool allow) {
    if (countries.empty()) {
        m_routerParameters.AllowedCountries.clear();
        m_routerParameters.ForbiddenCountries.clear();
    } else if (allow) {
        m_routerParameters.AllowedCountries = countries;
    } else {
        m_routerParameters.ForbiddenCountries = countries;
    }
}

// Road matching ------------------------------------------------------------------------------

namespace {

// How far the quick route and the track may lie apart (engine units).
constexpr double kQuickRouteTolerance = 400.0;

} // namespace

// Finds the two end nodes of a packed id; false means there are none. Bit 63 marks a ferry.
// Otherwise the id holds 16 bits of country, 32 bits of tile and 16 bits of index:
// 0x0031001200340005 is country 0x31, tile 0x00120034, index 5.
bool EngineFacade::ReadSegmentNodes(uint64_t segmentId, UniqueGeoID& first, UniqueGeoID& second) {
    if ((segmentId >> 63U) != 0) {
        CUniqueID teleporter;
        return FindTeleporterEnds(segmentId, first, second, teleporter);
    }
    const CUniqueID link(static_cast<uint16_t>(segmentId >> 48),
                         static_cast<uint32_t>((segmentId >> 16) & 0xFFFFFFFFU),
                         static_cast<uint16_t>(segmentId & 0xFFFFU));
    return LinkInfo().GetSegmentEnds(link, first, second) == 0;
}

// A teleporter is found by its ends, entry by entry: the network record's teleporter blocks
// hold no kind, class or segment number to look one up by.
bool EngineFacade::FindTeleporterEnds(uint64_t id, UniqueGeoID& first, UniqueGeoID& second,
                                      CUniqueID& teleporter) {
    // Below the ferry mark, the upper half of the id holds the tile of the first end and a bit
    // that says whether both ends share it. The lower half is then the offsets of both ends, one
    // byte each, and otherwise the tile of the second end.
    if ((id >> 63U) == 0 || !m_mapData.IsOpened()) {
        return false;
    }
    const auto high = static_cast<uint32_t>(id >> 32U);
    const auto low = static_cast<uint32_t>(id);
    constexpr uint32_t kSameTile = 0x8000U;
    // The mask removes both flag bits, which leaves 15 bits each for the column and the row of the
    // tile.
    const uint32_t tile = high & 0x7FFF7FFFU;
    const bool sameTile = (high & kSameTile) != 0;
    // The id carries no country, so all countries of the map are tried in turn and the first match
    // wins.
    for (uint16_t c = 0; c < m_mapData.CountryCount(); ++c) {
        const uint16_t code = m_mapData.GetCountryCode(c);
        // The counter is wider than the index: a 16-bit one would wrap after 0xFFFF and the loop
        // would never end. The entries of a tile are taken to be without gaps, so the first index
        // that fails ends the tile.
        for (uint32_t i = 0; i <= 0xFFFFU; ++i) {
            const CUniqueID candidate(code, tile, static_cast<uint16_t>(i));
            UniqueGeoID from;
            UniqueGeoID to;
            if (LinkInfo().GetTeleporterEnds(candidate, from, to) != 0) {
                break;
            }
            const uint32_t offsets = uint32_t{from.offset.x} << 24U |
                                     uint32_t{from.offset.y} << 16U | uint32_t{to.offset.x} << 8U |
                                     uint32_t{to.offset.y};
            // Ends at (1, 2) and (3, 4) of one tile give the offsets 0x01020304, which must equal
            // the lower half. For ends in different tiles only the tile of the second end is
            // compared.
            if (sameTile ? to.tileNumber == tile && offsets == low : to.tileNumber == low) {
                first = from;
                second = to;
                teleporter = candidate;
                return true;
            }
        }
    }
    return false;
}

namespace {

// The language of a ferry's name in its segment record when the caller names none: the map's
// default names.
constexpr int32_t kFerryNameLanguage = 48;

// A network position (country code in its level field) in map units.
std::array<int32_t, 2> MapUnitsOf(const UniqueGeoID& node) {
    int32_t gx = 0;
    int32_t gy = 0;
    node.GetXY(gx, gy);
    double x = gx;
    double y = gy;
    BriskUnitsToMercator(x, y);
    return {static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y))};
}

} // namespace

// Fills the record for the ferry between two nodes, and throws if the network has none there. Ends
// of different countries make it an international ferry with a country code of its own.
void EngineFacade::GetFerry(const UniqueGeoID& first, const UniqueGeoID& second, SegmentRecord& out,
                            bool fromRoadEditor, int32_t language) {
    TeleporterInfo info;
    CUniqueID id;
    CheckEngineResult(LinkInfo().GetTeleporterInfo(first, second, info, &id), "GetTeleporter()");
    out.Clear();
    out.countryCode = first.level == second.level ? static_cast<uint16_t>(first.level)
                                                  : kInternationalFerryCountry;
    out.length = FerryLengthMinutes(info.value1);
    out.roadType = kFerryRoadType;
    out.segmentType = kFerrySegmentType;
    // A ferry belongs to no network or speed class, so both fields get 255, which is none of the
    // network's classes.
    out.networkClass = 255;
    out.speedClass = 255;
    out.normalSpeed = info.speed;
    out.node1 = GeoIdKey(first);
    out.node2 = GeoIdKey(second);
    std::u16string portFrom;
    std::u16string portTo;
    out.text = FerryName(m_mapData, first, second, language != 0 ? language : kFerryNameLanguage,
                         portFrom, portTo);
    // The straight line between the ports is set first and stays if there is no ferry course for
    // the pair or the course has fewer than two points.
    out.polygon = {MapUnitsOf(first), MapUnitsOf(second)};
    if (m_ferryCourses && m_ferryCourses->MoveTo(first, second, nullptr, nullptr) == 0) {
        std::vector<FerryPoint> course;
        if (m_ferryCourses->GetPolyline(course) >= 2 && course.size() >= 2) {
            out.polygon.clear();
            for (const FerryPoint& point : course) {
                double x = point.x;
                double y = point.y;
                BriskUnitsToMercator(x, y);
                out.polygon.push_back(
                    {static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y))});
            }
        }
    }
    // Two bits for each of the two codes, packed like the car and truck closures of a segment:
    // code1 = 1 and code2 = 2 give 1 + 8 = 9.
    out.closures = static_cast<uint16_t>((info.code1 & 3U) | (info.code2 & 3U) << 2U);
    out.ferryBlocked = info.flag;
    // The attributes are applied in both cases; a plain read passes an empty list, so the record's
    // attribute fields are still set for the vehicle type.
    if (fromRoadEditor) {
        ReadFerryEditorAttributes(id, out);
    } else {
        ApplyRoadEditorAttributes({}, m_routerParameters.VehicleType, out);
    }
}

void EngineFacade::ReadFerryEditorAttributes(const CUniqueID& id, SegmentRecord& out) {
    // The street view's attribute collection knows segment tables only: a ferry connection's
    // values come straight from the layer's ferry table, one value per switched-on code.
    constexpr int32_t kLastFerryCode = 254;
    std::vector<SegmentAttributeValue> attributes;
    // No layer access and a ferry without an entry both end as a null list, and the record then
    // gets an empty attribute list.
    const uint8_t* list =
        m_layerAccess != nullptr
            ? m_layerAccess->GetFerryAttributes(ElementKey{id.code, id.number, id.index})
            : nullptr;
    if (list != nullptr) {
        const AttributeValueTable& table = m_layerAccess->GetAttributeValues();
        for (int32_t code = 0; code <= kLastFerryCode; ++code) {
            int16_t value = 0;
            if (table.ferries.at(static_cast<size_t>(code)).active &&
                m_layerAccess->FindValue(list, code, value)) {
                attributes.emplace_back(code, AttributeValue::Int(value));
            }
        }
    }
    ApplyRoadEditorAttributes(attributes, m_routerParameters.VehicleType, out);
}

// Adds a score to the segment nearest to a point. Probe 0 uses the point itself and 1 to 4 shift
// it by 3 map units along one axis, at half the weight. It links through the shared request and
// response, so waypoints set before are lost.
void EngineFacade::RateSegmentsNearPoint(int32_t x, int32_t y, int32_t probe,
                                         std::map<uint64_t, int32_t>& scores) {
    constexpr int32_t kProbeStep = 3;
    constexpr int32_t kSegmentLink = 1;
    switch (probe) {
    case 1:
        x += kProbeStep;
        break;
    case 2:
        x -= kProbeStep;
        break;
    case 3:
        y += kProbeStep;
        break;
    case 4:
        y -= kProbeStep;
        break;
    default:
        break;
    }
    const double weight = probe == 0 ? 1.0 : 0.5;
    ResetLinkRequest(1);
    SetWaypoint(0, x, y, kSegmentLink, kStart, true);
    try {
        if (!LinkWaypoints(true) || m_linkResponse.m_nLinkDescCount == 0) {
            return;
        }
    } catch (const KXError&) {
        return; // a probe outside the network rates nothing
    }
    const CLinkDesc& linked = m_linkResponse.m_pLinkDescList[0];
    if (linked.m_nResult != 0 || linked.m_nLinkCount == 0 || !linked.m_pLinkList ||
        !linked.m_pLinkList[0].m_pElementId) {
        return;
    }
    const CStandardLinkDesc& link = linked.m_pLinkList[0];
    // Half the link distance is taken off 100: a distance of 60 scores 70 for the point itself and
    // 35 for a shifted probe. The negated test also turns away a distance that is not a number.
    const double d = link.m_dDistance * 0.5;
    if (!(d < 100.0)) {
        return;
    }
    const CUniqueID& element = *link.m_pElementId;
    const auto id = static_cast<uint64_t>(
        PackedLinkId(RouteElementId{element.code, element.number, element.index}));
    // A missing id starts at 0, so the scores of several probes and points add up in the same map.
    scores[id] += static_cast<int32_t>((100.0 - d) * weight);
}

// Gives the shortest distance from a point to any stretch of the line. With fewer than two points
// there is no stretch and the result is the largest double, which exceeds any tolerance.
double EngineFacade::PointToPolylineDistance(const LinkPoint& point,
                                             const std::vector<LinkPoint>& polyline) {
    double best = std::numeric_limits<double>::max();
    for (size_t k = 1; k < polyline.size() && best > 0.0; ++k) {
        const LinkPoint& a = polyline[k - 1];
        const LinkPoint& b = polyline[k];
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double squared = dx * dx + dy * dy;
        double t = 0.0;
        // t is the foot of the perpendicular along the stretch, held between its ends. For the
        // stretch (0, 0) to (10, 0), the point (5, 3) has t = 0.5 and distance 3, while (14, 3) is
        // held at t = 1 and has distance 5. Two equal points keep t at 0, which avoids a division
        // by zero.
        if (squared > 0.0) {
            t = std::clamp(((point.x - a.x) * dx + (point.y - a.y) * dy) / squared, 0.0, 1.0);
        }
        best = std::min(best, std::hypot(point.x - (a.x + t * dx), point.y - (a.y + t * dy)));
    }
    return best;
}

// Tries a shortcut for matching: it routes from the first to the last track point and accepts that
// route if it runs close to the track everywhere. The track needs at least two points. The linker,
// router and lister parameters are overwritten and not restored, and a failure to link or route is
// thrown, not returned as false.
bool EngineFacade::QuickRouteMatches(const TrackPoints& track, std::vector<RouteElementId>& links) {
    const int32_t last = track.Count() - 1;
    ResetLinkRequest(2);
    SetWaypoint(0, track[0].x, track[0].y, 2, kStart, true);
    SetWaypoint(1, track[last].x, track[last].y, 2, kDestination, true);
    LinkerParameter& linker = m_linkerParameters;
    linker.VehicleType = 0; // car
    linker.MaximumDistance = 20;
    linker.SetMinimumNetworkClass(0);
    linker.SetMaximumNetworkClass(7);
    linker.MaximumDistanceForHighways = 65535;
    linker.AllowBlockedSegments = true;
    linker.AllowRampSegments = true;
    linker.AllowResidentialSegments = true;
    linker.AllowTollSegments = true;
    linker.AllowUrbanSegments = true;
    linker.AllowVignetteSegments = true;
    m_linkRequest.m_pWaypointList[0].m_nUserValue = 0;
    LinkWaypoints(false);

    for (int32_t row = 0; row < kNetworkClasses; ++row) {
        // Speeds fall steadily with the class: class 0 runs from 100 to 90, class 3 from 70 to 63.
        // Together with the maluses of 0 below, this opens nearly everything, because the track
        // may have used any road.
        FillSpeedRow(m_routerParameters.m_speedTable.Speeds[row],
                     static_cast<uint8_t>(100 - 10 * row), static_cast<uint8_t>(90 - 9 * row));
    }
    m_routerParameters.m_speedTable.MaximumSpeed = 255;
    SetDefaultNetworkClassMalus();
    RouterParameter& router = m_routerParameters;
    router.VehicleType = 0;
    router.BlockedSegmentsMalus = 0;
    router.AgainstOneWayMalus = 0;
    router.TollSegmentsMalus = 0;
    router.ExtraTollSegmentsMalus = 0;
    router.FerryMalus = 0;
    router.UrbanSegmentsMalus = 0;
    router.ResidentialSegmentsMalus = 0;
    router.RampSegmentsMalus = 0;
    router.VignetteSegmentsMalus = 0;
    router.ConsiderBannedTurns = false;
    router.DistanceTimeWeighting = 100;
    router.RoutingMode = 5;
    router.UTurnCost = 50000;
    router.SpeedForLinkDistance = 36;
    m_listerOption = true;
    CalcRoute(0, true, nullptr);
    const CEngineRoute* route = m_routeResult.m_pRoute.get();
    // A route of fewer than two segments is not accepted here; the full matching decides then.
    if (route == nullptr || route->m_pSegments.size() < 2) {
        return false;
    }

    m_listerParameters.Reset();
    m_listerParameters.waypoints = true;
    m_listerParameters.polygons = true;
    m_listerParameters.manoeuvres = false;
    m_listerParameters.manoeuvreGroups = false;
    m_listerParameters.nodeIds = false;
    m_listerParameters.geoNodeIds = false;
    // Only the polygon inside the response is needed, in engine units like the trail below; the
    // converted copy is thrown away.
    std::vector<LinkPoint> ignored;
    CalcRouteList(ignored);

    std::vector<LinkPoint> polygon;
    for (const RouteListPolygonPoint& p : m_routeListResponse.m_Polygon) {
        polygon.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
    }
    std::vector<LinkPoint> trail;
    for (int32_t i = 0; i < track.Count(); ++i) {
        const auto [x, y] = MercatorPointToBriskUnits(track[i].x, track[i].y);
        trail.push_back({static_cast<double>(x), static_cast<double>(y)});
    }
    // The comparison runs both ways. The first loop finds track points away from the route; the
    // second finds detours of the route that the track never took, which the first alone would
    // miss.
    for (const LinkPoint& p : trail) {
        if (PointToPolylineDistance(p, polygon) > kQuickRouteTolerance) {
            return false;
        }
    }
    for (const LinkPoint& p : polygon) {
        if (PointToPolylineDistance(p, trail) > kQuickRouteTolerance) {
            return false;
        }
    }
    // What is handed out are the ids of the route's nodes, added behind anything already in the
    // vector.
    links.insert(links.end(), route->m_pNodeIDs.begin(), route->m_pNodeIDs.end());
    return true;
}

// Matches a track to roads. Fewer than two points return the point count (0 or 1) and no links. A
// quick route that fits returns 0 and writes neither totals nor unmatched; otherwise the result is
// that of the adapter's BuildResultRoute.
int32_t EngineFacade::MatchRoad(TrackPoints& track, std::vector<RouteElementId>& links,
                                const std::vector<std::pair<int32_t, int32_t>>* stations,
                                std::pair<int32_t, int32_t>* totals, VARIANT* unmatched,
                                bool quickCheck) {
    links.clear();
    if (track.Count() < 2) {
        return track.Count();
    }
    if (quickCheck && QuickRouteMatches(track, links)) {
        return 0;
    }
    links.clear();
    // Called only for its effect: it creates the network access if there is none yet.
    LinkInfo();
    RoadMatchingAdapter adapter(links, m_routerParameters, m_matcherFactory);
    adapter.Init(&m_mapData);
    const int32_t last = track.Count() - 1;
    std::pair<int32_t, int32_t> start{track[0].x, track[0].y};
    std::pair<int32_t, int32_t> end{track[last].x, track[last].y};
    // Exactly two stations replace the ends of the track; any other number is ignored.
    if (stations != nullptr && stations->size() == 2) {
        start = stations->front();
        end = stations->back();
    }
    adapter.SetEnds(MercatorPointToBriskUnits(start.first, start.second),
                    MercatorPointToBriskUnits(end.first, end.second));
    adapter.SetFacade(this);
    adapter.Match(track);
    const int32_t result = adapter.BuildResultRoute(m_routeResult, totals, unmatched);
    // The matched route now stands in m_routeResult as if CalcRoute had produced it, so the flags
    // are put to the values a route listing expects, whatever the quick route left behind.
    m_routeRequest.m_bFirstFlag = true;
    m_listerOption = true;
    return result;
}

// Adds up the lengths of the given segments and ferries. One unknown element makes the whole sum
// fail, and distance is written only on success, so the caller's value survives a failure.
bool EngineFacade::CalcRouteDistance(const std::vector<uint64_t>& segments, int32_t& distance) {
    if (segments.empty() || !m_mapData.IsOpened()) {
        return false;
    }
    const SearchContext context(&m_mapData);
    // Summed in 64 bits, so that a long list cannot overflow before the range test at the end.
    int64_t sum = 0;
    for (const uint64_t id : segments) {
        const CUniqueID key(static_cast<uint16_t>((id >> 48U) & 0x7FFFU),
                            static_cast<uint32_t>((id >> 16U) & 0xFFFFFFFFU),
                            static_cast<uint16_t>(id & 0xFFFFU));
        if ((id >> 63U) != 0) {
            UniqueGeoID from;
            UniqueGeoID to;
            CUniqueID teleporter;
            TeleporterInfo info;
            if (!FindTeleporterEnds(id, from, to, teleporter) ||
                LinkInfo().GetTeleporterInfo(teleporter, info) != 0) {
                return false;
            }
            // Only the lower 24 bits of this field are used as the ferry's length.
            sum += info.value2 & 0xFFFFFFU;
            continue;
        }
        // The tile cursor works with the country's index in the opened map and not with its code,
        // hence the lookup.
        const uint16_t country = m_mapData.FindCountryIndex(key.code);
        if (country == RtgMapData::kNoCountry) {
            return false;
        }
        RouterLinkCursor link(context);
        link.Tile().MoveTo(key.number, country);
        if (!link.SetLink(key.index)) {
            return false;
        }
        sum += link.Length();
    }
    if (sum > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    distance = static_cast<int32_t>(sum);
    return true;
}

// Fills a record for a segment or ferry id. For a segment it reads the network facts, then the
// name and the shape, then the remaining pieces of the same road, and last the attributes. Unknown
// ids throw.
void EngineFacade::ReadSegment(uint64_t segmentId, SegmentRecord& out, bool fromRoadEditor,
                               int32_t language) {
    if ((segmentId >> 63U) != 0) {
        UniqueGeoID from;
        UniqueGeoID to;
        if (!ReadSegmentNodes(segmentId, from, to)) {
            throw RtgException(E_FAIL, ExtBSTR("Ferry not found"));
        }
        GetFerry(from, to, out, fromRoadEditor, language);
        return;
    }
    const CUniqueID key(static_cast<uint16_t>(segmentId >> 48U),
                        static_cast<uint32_t>((segmentId >> 16U) & 0xFFFFFFFFU),
                        static_cast<uint16_t>(segmentId & 0xFFFFU));
    const uint16_t country =
        m_mapData.IsOpened() ? m_mapData.FindCountryIndex(key.code) : RtgMapData::kNoCountry;
    if (country == RtgMapData::kNoCountry) {
        throw RtgException(-9, ExtBSTR("Segment not found"));
    }
    SegmentInfo info;
    CheckEngineResult(LinkInfo().GetSegmentInfo(key, info), "getSegment");
    const SearchContext context(&m_mapData);
    RouterLinkCursor link(context);
    link.Tile().MoveTo(key.number, country);
    out.Clear();
    const bool onLink = link.SetLink(key.index);
    // The length from the link cursor is preferred; the value from the segment facts stands in if
    // the cursor cannot find the link.
    out.length = onLink ? link.Length() : info.length;
    out.countryCode = key.code;
    out.networkClass = info.networkClass;
    out.speedClass = info.speedClass;
    // The same segment and road types as the segment's route-list entries get.
    const routelist::SegmentTypes types = routelist::SegmentTypesOf(
        info.networkClass, info.speedClass, info.ramp != 0 ? routelist::kRampBit : 0U);
    out.segmentType = types.segmentType;
    out.roadType = types.roadType;
    out.normalSpeed = info.speed;
    out.toll = info.toll != 0;
    out.urban = info.urban != 0;
    out.access[0] = info.residentsOnly != 0;
    if (onLink) {
        ReadKeyedFlags(link.Tile().Record(), key.index, out);
    }
    // Cars take the lower two bits and trucks the next two: a car value of 3 and a truck value of
    // 1 give 3 + 4 = 7.
    out.closures = static_cast<uint16_t>((info.carBlocking & 3U) | (info.truckBlocking & 3U) << 2U);

    // The ends relative to the segment's tile (an end in a neighbouring tile lies beyond it).
    const int32_t originX = static_cast<int32_t>(key.number >> 16U) * kTileGridSize;
    const int32_t originY = static_cast<int32_t>(key.number & 0xFFFFU) * kTileGridSize;
    const auto local = [&](const UniqueGeoID& end) {
        int32_t gx = 0;
        int32_t gy = 0;
        end.GetXY(gx, gy);
        return std::array<int32_t, 2>{gx - originX, gy - originY};
    };
    const std::array<int32_t, 2> a = local(info.endA);
    const std::array<int32_t, 2> b = local(info.endB);
    // The two ends serve as a straight line until a real shape with at least two points replaces
    // them, so the record always gets a polyline.
    std::vector<std::array<int32_t, 2>> points{a, b};
    SegmentNameReader names(&m_mapData);
    if (names.Open(key.number, country) == 0) {
        SegmentNameFacts facts;
        std::vector<qorlib::CPointI> shape;
        if (names.FindLine({a[0], a[1], info.endA.offset.n}, {b[0], b[1], info.endB.offset.n},
                           facts, &shape) == 0 &&
            facts.lineFound) {
            out.text.assign(facts.name.CStr(), static_cast<size_t>(facts.name.Length()));
            if (CLineReader* reader = names.Reader()) {
                uint8_t bridge = 0;
                uint8_t tunnel = 0;
                reader->GetFlag(kLineBridgeFlag, bridge);
                reader->GetFlag(kLineTunnelFlag, tunnel);
                // If a line carries both flags, the tunnel wins.
                out.brunnelType = tunnel != 0 ? ebtTunnel : (bridge != 0 ? ebtBridge : ebtNothing);
                AppendLanguageName(*reader, language, out.text);
            }
            if (shape.size() >= 2) {
                points.clear();
                for (const qorlib::CPointI& p : shape) {
                    points.push_back({p.x, p.y});
                }
            }
        }
        names.Close();
    }
    out.AddPiece(points, SegmentRecord::jmFirst, key.number, key.code, info.endA.offset.n,
                 info.endB.offset.n);
    // The ends are known exactly from the segment facts, so they replace the keys that AddPiece
    // worked out from the shape. This must happen before AddFurtherPieces, which moves both nodes
    // outwards as the road grows.
    out.node1 = GeoIdKey(info.endA);
    out.node2 = GeoIdKey(info.endB);

    CUniqueEdge edge;
    edge.dataSetId = static_cast<int16_t>(key.code);
    edge.tileNumber = key.number;
    edge.from.Set(static_cast<uint8_t>(a[0]), static_cast<uint8_t>(a[1]), info.endA.offset.n);
    edge.to.Set(static_cast<uint8_t>(b[0]), static_cast<uint8_t>(b[1]), info.endB.offset.n);
    AddFurtherPieces(edge, country, out);
    if (fromRoadEditor) {
        ReadRoadEditorAttributes(edge, key, out);
    } else {
        ApplyRoadEditorAttributes({}, m_routerParameters.VehicleType, out);
    }
}

// Extends the record from the one piece read to the whole road it belongs to: length, polyline and
// end nodes grow with each further piece. If the road cannot be expanded or does not contain the
// piece, the record stays as it is.
void EngineFacade::AddFurtherPieces(const CUniqueEdge& read, uint16_t country, SegmentRecord& out) {
    const auto countryCode = static_cast<uint16_t>(read.dataSetId);
    CDataAccess* lines = m_mapData.FindMapDataByCountry(countryCode);
    if (lines == nullptr) {
        return;
    }
    // The road the piece belongs to, in road order, followed across the tile borders it is cut
    // at. A piece without a line of its own (or a road of one piece) keeps the record as read.
    SuperSegmentExpander expander;
    expander.SetDataAccess(lines);
    std::vector<CUniqueEdge> pieces;
    int32_t least = 0;
    if (expander.Expand(read, pieces, least, nullptr) != 0 || pieces.size() < 2) {
        return;
    }
    // Two edges are the same piece if their tile and both positions agree, in either direction.
    // The third part of the offsets is left out of the comparison.
    const auto samePiece = [](const CUniqueEdge& e, const CUniqueEdge& f) {
        const auto at = [](const XYNOffset& p, const XYNOffset& q) {
            return p.x == q.x && p.y == q.y;
        };
        return e.tileNumber == f.tileNumber &&
               ((at(e.from, f.from) && at(e.to, f.to)) || (at(e.from, f.to) && at(e.to, f.from)));
    };
    const auto self = std::find_if(pieces.begin(), pieces.end(),
                                   [&](const CUniqueEdge& e) { return samePiece(e, read); });
    if (self == pieces.end()) {
        return;
    }
    const auto code = static_cast<int16_t>(read.dataSetId);
    const auto addPiece = [&](const CUniqueEdge& piece, int32_t joinMode) {
        // A cut end on the tile's far border is a node of the neighbouring tile.
        UniqueGeoID from(code, piece.tileNumber, piece.from.x, piece.from.y, piece.from.n);
        UniqueGeoID to(code, piece.tileNumber, piece.to.x, piece.to.y, piece.to.n);
        // Without this, the network would be asked for a node on the far edge of this tile,
        // although that node is stored in the neighbouring one.
        from.Normalize();
        to.Normalize();
        SegmentInfo info;
        CheckEngineResult(LinkInfo().GetSegmentInfo(from, to, info, nullptr), "getSegment");
        out.length += info.length;
        std::vector<std::array<int32_t, 2>> points{{piece.from.x, piece.from.y},
                                                   {piece.to.x, piece.to.y}};
        SegmentNameReader names(&m_mapData);
        if (names.Open(piece.tileNumber, country) == 0) {
            SegmentNameFacts facts;
            std::vector<qorlib::CPointI> shape;
            if (names.FindLine({piece.from.x, piece.from.y, piece.from.n},
                               {piece.to.x, piece.to.y, piece.to.n}, facts, &shape) == 0 &&
                facts.lineFound && shape.size() >= 2) {
                points.clear();
                for (const qorlib::CPointI& p : shape) {
                    points.push_back({p.x, p.y});
                }
            }
            names.Close();
        }
        out.AddPiece(points, joinMode, piece.tileNumber, countryCode, piece.from.n, piece.to.n);
    };
    // The pieces after the read one, then those before it: each joins the polyline's end, which
    // is turned round once for each direction when the read piece runs against the road.
    for (auto it = self + 1; it != pieces.end(); ++it) {
        addPiece(*it, it == self + 1 ? SegmentRecord::jmMayReverse : SegmentRecord::jmAppend);
    }
    for (auto it = std::make_reverse_iterator(self); it != pieces.rend(); ++it) {
        addPiece(*it, it == std::make_reverse_iterator(self) ? SegmentRecord::jmMayReverse
                                                             : SegmentRecord::jmAppend);
    }
}

void EngineFacade::ReadRoadEditorAttributes(const CUniqueEdge& edge, const CUniqueID& id,
                                            SegmentRecord& out) {
    std::vector<SegmentAttributeValue> attributes;
    // With neither layers nor a road editor there is nothing to collect, and the record gets an
    // empty attribute list as in a plain read.
    if (m_layerAccess != nullptr || m_roadEditor != nullptr) {
        KernelLayerAccess layers;
        layers.Bind(m_layerAccess);
        SegmentAttributeSources sources;
        // The network's own closure and toll flags are the record's fields already: only the
        // road editor's layers and objects are read.
        sources.layerAccess = m_layerAccess != nullptr ? &layers : nullptr;
        sources.roadEditor = m_roadEditor;
        sources.attributeSet = m_roadEditorAttributeSet;
        sources.time = m_roadEditorTime;
        SegmentAttributeMap found;
        sources.Collect(edge, id, false, found);
        attributes.reserve(found.size());
        for (const auto& [code, value] : found) {
            attributes.push_back(value);
        }
    }
    ApplyRoadEditorAttributes(attributes, m_routerParameters.VehicleType, out);
}

std::vector<EngineFacade::FerryEnds> EngineFacade::FindFerries(int32_t x, int32_t y,
                                                               int32_t radius) {
    std::vector<FerryEnds> found;
    // A positive radius looks for the nearest ferry departure and returns all ferries from that
    // port. A radius of 0 or less returns every ferry in the tiles around the point without
    // measuring distances; its absolute value still sets how many tiles are visited.
    if (!m_mapData.IsOpened()) {
        return found;
    }
    constexpr double kTileMapUnits = kTileGridSize * kBriskUnitFactor;
    double ex = x;
    double ey = y;
    MercatorToBriskUnits(ex, ey);
    const auto tx = static_cast<int32_t>(ex) / kTileGridSize;
    const auto ty = static_cast<int32_t>(ey) / kTileGridSize;
    const double reach = std::abs(static_cast<double>(radius));
    // The number of tiles to look at on each side, with one added so that a point near a tile's
    // edge also sees the neighbour: a reach of 2.5 tiles gives 3, and a reach of 0 gives 1.
    const auto d = static_cast<int32_t>(reach / kTileMapUnits + 1.0);
    // The radius in engine units, the measure used for the distances below, widened by one unit.
    const double limit = reach / kBriskUnitFactor + 1.0;
    // Every teleporter of a tile of a country, in order.
    const auto eachFerry = [this](uint16_t code, uint32_t tile, const auto& visit) {
        for (uint16_t i = 0;; ++i) {
            FerryEnds ends;
            if (LinkInfo().GetTeleporterEnds(CUniqueID(code, tile, i), ends.from, ends.to) != 0) {
                break;
            }
            visit(ends);
            // The counter has 16 bits and would start again at 0 after 0xFFFF, so the last index
            // has to end the loop itself.
            if (i == 0xFFFFU) {
                break;
            }
        }
    };
    std::optional<FerryEnds> best;
    double bestDistance = 0.0;
    for (uint16_t c = 0; c < m_mapData.CountryCount(); ++c) {
        const uint16_t code = m_mapData.GetCountryCode(c);
        // Columns and rows are kept within 16 bits, because each fills one half of the tile
        // number; a negative column would otherwise address a distant tile.
        for (int32_t col = std::max(tx - d, 0); col <= tx + d && col <= 0xFFFF; ++col) {
            for (int32_t row = std::max(ty - d, 0); row <= ty + d && row <= 0xFFFF; ++row) {
                const auto tile = static_cast<uint32_t>(col) << 16U | static_cast<uint32_t>(row);
                eachFerry(code, tile, [&](const FerryEnds& ends) {
                    if (radius <= 0) {
                        found.push_back(ends);
                        return;
                    }
                    int32_t gx = 0;
                    int32_t gy = 0;
                    ends.from.GetXY(gx, gy);
                    // Measured to the starting port only; a ferry that merely arrives nearby is
                    // found through the entry that starts there.
                    const double distance = std::hypot(gx - ex, gy - ey);
                    if (distance < limit && (!best || distance < bestDistance)) {
                        best = ends;
                        bestDistance = distance;
                    }
                });
            }
        }
    }
    if (best) {
        // Several ferries can leave the same port, so its tile is read once more and all entries
        // with exactly this start are collected. The level field of the position holds the country
        // code.
        eachFerry(static_cast<uint16_t>(best->from.level), best->from.tileNumber,
                  [&](const FerryEnds& ends) {
                      if (ends.from == best->from) {
                          found.push_back(ends);
                      }
                  });
    }
    return found;
}

// Adds the flags that the tile record keeps by link number. Without a green zone entry lezClass
// stays at the value from Clear, so the record must be cleared first. Bits 0 to 6 go to access[1]
// to access[7], as ReadSegment fills access[0]: flags of 5 set access[1] and access[3].
void ReadKeyedFlags(const NetworkTileRecord& record, uint16_t link, SegmentRecord& out) {
    uint16_t linkNumber = 0;
    uint16_t zone = 0;
    if (record.GreenZoneOf(link, linkNumber, zone) == 0) {
        out.lezClass = static_cast<int16_t>(zone & 0x0FU);
    }
    LinkRoutingFlags flags;
    if (record.ReadLinkRoutingFlags(link, flags) == 0) {
        for (uint32_t bit = 0; bit < 7; ++bit) {
            out.access[bit + 1] = ((flags.flags >> bit) & 1U) != 0;
        }
    }
}

// Brings every field back to its starting value, so that a record can be used again. lezClass
// starts at 15 and not at 0, since 0 is a value that a green zone entry can yield.
void SegmentRecord::Clear() {
    length = 0;
    roadType = 0;
    segmentType = 0;
    text.clear();
    countryCode = 0;
    node1 = 0;
    node2 = 0;
    polygon.clear();
    toll = false;
    closures = 0;
    networkClass = 0;
    speedClass = 0;
    normalSpeed = 0;
    roadEditorAttributeCount = 0;
    roadEditorAttributes = OwnedVariant();
    ferryBlocked = 0;
    urban = false;
    lezClass = 15;
    brunnelType = 0;
    access = {};
}

// Packs a node position into 64 bits: tile from bit 32, n from bit 28, level from bit 16, then x
// and y with one byte each. Tile 0x00120034, n 0, level 49, x 5 and y 7 give 0x0012003400310507.
uint64_t GeoIdKey(const UniqueGeoID& id) noexcept {
    const auto level = static_cast<uint16_t>(id.level);
    // The level has 12 bits and n has 4, so large values share a code: levels above 4094 become
    // 4095, n from 14 to 254 becomes 14, and 255 becomes 15. Positions that differ only within
    // these ranges get the same key.
    const uint64_t levelCode = level > 4094 ? 4095 : level;
    const uint8_t n = id.offset.n;
    const uint64_t nCode = n < 14 ? n : n == 255 ? 15 : 14;
    return uint64_t{id.tileNumber} << 32U | nCode << 28U | levelCode << 16U |
           uint64_t{id.offset.x} << 8U | id.offset.y;
}

// Appends one piece, given in coordinates of its tile, to the polyline in map units and keeps
// node1 and node2 at the ends of the whole line. An empty piece changes nothing.
void SegmentRecord::AddPiece(std::span<const std::array<int32_t, 2>> points, int32_t joinMode,
                             uint32_t tile, uint16_t country, uint8_t startN, uint8_t endN) {
    if (points.empty()) {
        return;
    }
    const int32_t column = static_cast<int32_t>(tile >> 16U);
    const int32_t row = static_cast<int32_t>(tile & 0xFFFFU);
    std::vector<std::array<int32_t, 2>> piece;
    piece.reserve(points.size());
    for (const auto& p : points) {
        // A border point has different local coordinates in the two tiles it joins but the same
        // global ones. It therefore rounds to the same map position from both sides, which lets
        // the joins below compare points for equality.
        double x = column * kTileGridSize + p[0];
        double y = row * kTileGridSize + p[1];
        BriskUnitsToMercator(x, y);
        piece.push_back(
            {static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y))});
    }
    // A point on the tile's far border is the node of the neighbouring tile.
    const auto nodeKey = [&](const std::array<int32_t, 2>& p, uint8_t n) {
        UniqueGeoID node(static_cast<int16_t>(country), tile, static_cast<uint8_t>(p[0]),
                         static_cast<uint8_t>(p[1]), n);
        node.Normalize();
        return GeoIdKey(node);
    };
    // The first piece defines the line and both nodes; an empty polyline treats any piece as the
    // first.
    if (joinMode == jmFirst || polygon.empty()) {
        polygon = std::move(piece);
        node1 = nodeKey(points.front(), startN);
        node2 = nodeKey(points.back(), endN);
        return;
    }
    // New pieces are added only at the back. If the piece touches the front instead, the line is
    // turned round, and the two nodes change places with it.
    if (joinMode == jmMayReverse &&
        (polygon.front() == piece.front() || polygon.front() == piece.back())) {
        std::reverse(polygon.begin(), polygon.end());
        std::swap(node1, node2);
    }
    // The shared point is left out so that it does not appear twice: the line A, B and a piece B,
    // C give A, B, C. In the other case the piece is taken to end at the joint and is added
    // backwards, so a piece C, B gives the same line, and node2 comes from the piece's start.
    if (polygon.back() == piece.front()) {
        polygon.insert(polygon.end(), piece.begin() + 1, piece.end());
        node2 = nodeKey(points.back(), endN);
    } else {
        polygon.insert(polygon.end(), piece.rbegin() + 1, piece.rend());
        node2 = nodeKey(points.front(), startN);
    }
}

} // namespace rtg
