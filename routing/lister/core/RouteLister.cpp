/*
 * Runs the life cycle of a route lister, which owns its routes with their engine result blocks, a
 * registration with the process-wide router and a low-priority listing thread. Routes are created,
 * attached to the lister and then listed, and later calls look them up under m_routeListLock.
 * Attached routes hold references back to the lister, so Release watches for the moment when only
 * those are left and detaches the routes to break the cycle. A last release inside the lister's
 * own notification is put off by NotificationScope, and Teardown ends the thread before freeing
 * what it uses.
 */
#include "routing/lister/core/RouteLister.h"
#include "routing/lister/core/RouteListerTemplates.h"

#include "routing/lister/core/ListerExtensions.h"
#include "routing/lister/core/ListerRecordsets.h"

#include "common/component/ObjectLifetime.h"
#include "common/log/LogClient.h"
#include "common/os/PlatformWrappers.h"
#include "common/settings/IniCache.h"
#include "interfaces/map/Cvn5MapPresenter.h"
#include "interfaces/map/LanguageId.h"
#include "kernel/layers/KernelError.h"
#include "platform/com/Guid.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/QuietGuard.h"
#include "platform/com/RegistryText.h"
#include "platform/com/SafeArray.h"
#include "platform/registry/Registry.h"
#include "platform/sync/SyncObjects.h"
#include "platform/sync/Threads.h"
#include "routing/lister/core/ListerLog.h"

#include <sys/resource.h>
#include <unistd.h>

namespace rtg {

namespace {

std::mutex& ProviderLock() {
    static std::mutex lock;
    return lock;
}

// The reference is to shared state: read or write it only while holding ProviderLock().
RouterPortProvider& Provider() {
    static RouterPortProvider provider;
    return provider;
}

// The error prefix of the lister's reports: "ROUTELISTER.<location>: <message> (HRESULT: n)".
const ExtBSTR kSource(u"ROUTELISTER");

} // namespace

void SetRouterPortProvider(RouterPortProvider provider) {
    const std::lock_guard lock(ProviderLock());
    Provider() = std::move(provider);
}

// Null means that no provider is installed or that the installed one has no router; FinalConstruct
// turns both into E_FAIL.
RouterPort* CurrentRouterPort() {
    RouterPortProvider provider;
    {
        // The provider is copied under the lock and called after it is given back, so a slow
        // provider blocks nobody, and one that itself calls SetRouterPortProvider does not
        // deadlock on this non-recursive mutex.
        const std::lock_guard lock(ProviderLock());
        provider = Provider();
    }
    return provider ? provider() : nullptr;
}

// The thread id is the one argument passed on, so the format may hold at most one conversion, and
// that one for an int.
void ListerLogLine(const char* format) noexcept {
    try {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        LogFormat(kRoutingLogChannel, 50, format, static_cast<int>(GetCurrentThreadId()));
#pragma GCC diagnostic pop
    } catch (...) {
        // Logging never stops the lister.
    }
}

// --- call lock -------------------------------------------------------------------------------

CRouteLister::CallLock::CallLock() : CSyncObject(CreateSemaphoreW(nullptr, 1, 1, nullptr)) {}

// The lock is a semaphore with a count of 0 or 1, not a mutex: it belongs to no thread, so a call
// may be started on one thread and its lock given back on another. A thread that waits for it
// twice blocks itself. Releasing it while it is free would push the count past 1, which
// ReleaseSemaphore refuses with FALSE.
BOOL CRouteLister::CallLock::Release() {
    return ReleaseSemaphore(Handle(), 1, nullptr);
}

// --- construction and tear-down -----------------------------------------------------------------

CRouteLister::CRouteLister() : CLayerModel(&CLSID_RouteLister), m_steps(CurrentRouteListSteps()) {
    CountObjectLifetime("CRouteLister", true);
    // The listing thread waits for its events before it touches any member.
    m_listingThread = std::thread([this] { ListingThreadProc(); });
}

// Teardown comes first because it stops the listing thread, which may still be raising events;
// only then are the connection points cut off from their sinks. It does nothing if it has already
// run.
CRouteLister::~CRouteLister() {
    Teardown();
    for (auto& point : m_eventPoints) {
        point.Disconnect();
    }
    m_progressPoint.Disconnect();
    CountObjectLifetime("CRouteLister", false);
}

// The geo connection is set up first, and its failure code goes back unchanged. After that a
// missing router, a refused registration or an exception all answer E_FAIL.
HRESULT CRouteLister::FinalConstruct() noexcept {
    const HRESULT connection = layers::CGeoConnection::FinalConstruct();
    if (FAILED(connection)) {
        return connection;
    }
    m_busy = false;
    m_pendingCommand = 0;
    m_cancelRequested = false;
    m_drawImmediately = false;
    m_currentRoute.Reset();
    const HRESULT hr =
        FixedTextBoundary(u"CRouteLister.FinalConstruct: Unknown error", E_FAIL, [&]() -> HRESULT {
            m_router = CurrentRouterPort();
            if (m_router == nullptr) {
                return E_FAIL;
            }
            int32_t id = 0;
            const HRESULT registered = m_router->RegisterClient(&m_client, &id);
            // An id of 0 counts as a failure even with a success code, because 0 is the value by
            // which Teardown and ReleaseDependencies recognise a lister that is not registered.
            if (FAILED(registered) || id == 0) {
                m_router = nullptr;
                return E_FAIL;
            }
            m_clientId = id;
            return S_OK;
        });
    if (FAILED(hr)) {
        // A lister that failed to construct keeps no registration with the router.
        if (m_router != nullptr && m_clientId != 0) {
            m_router->UnregisterClient(m_clientId);
        }
        m_clientId = 0;
        m_router = nullptr;
    }
    return hr;
}

// Drops one reference and, when only the routes' own references remain, makes the routes let go.
// With three listed routes that point is reached at a count of 6: nobody outside holds the lister,
// so its routes are detached, and the last of those releases frees it. With no routes the
// comparison cannot hold here, since a count of 0 has already returned above.
ULONG CRouteLister::Release() {
    // Inside its own notification on this thread the lister's code still runs further up the
    // stack: the last release leaves the freeing to the end of the outermost notification.
    NotificationScope* running = NotificationScope::Outermost(*this);
    const ULONG left = running != nullptr ? ReleaseKeepingObject() : CLayerModel::Release();
    if (left == 0) {
        if (running != nullptr) {
            running->m_lastReleased = true;
        }
        return 0;
    }
    // Detaching a route releases the lister again and comes back into this method; the flag stops
    // those nested calls from starting a second round.
    if (m_detaching) {
        return left;
    }
    std::vector<ComPtr<CRoute>> routes;
    {
        const std::lock_guard lock(m_routeListLock);
        // Each listed route's options hold the lister twice: its road matching and its toll
        // configuration.
        if (left != 2 * m_routes.size()) {
            return left;
        }
        // The routes are copied so that the detaching runs outside m_routeListLock. The nested
        // release that ends the lister clears m_routes under the same non-recursive mutex, and the
        // copies keep the route objects alive through the loop meanwhile.
        for (const RouteEntry& entry : m_routes) {
            routes.push_back(entry.route);
        }
    }
    m_detaching = true;
    // The last detach may free this lister: no member is touched after the loop.
    for (const ComPtr<CRoute>& route : routes) {
        route->AttachListerInterfaces(nullptr);
    }
    // A constant, since the lister and its count may be gone by now.
    return 0;
}

// The last release: end the listing thread, unregister and free the routes while every member
// still exists. The listing thread may still be ending a handed-over call with the lister's
// route and router, so it goes first; on that thread itself the call has ended already.
void CRouteLister::Teardown() noexcept {
    // The exchange lets exactly one caller do the work, so the destructor may call this again
    // after an earlier tear-down.
    if (m_tornDown.exchange(true)) {
        return;
    }
    {
        // A reference taken and given back while the lister ends frees nothing.
        const std::lock_guard lock(m_endLock);
        m_endState = EndState::Ending;
    }
    // Wakes the listing thread through the first of its two handles, which it answers by leaving
    // its loop.
    m_stopEvent.Release();
    // One of the two branches must run: destroying a std::thread that is still joinable ends the
    // process, and a thread that joins itself gets an exception, which would do the same in this
    // noexcept method.
    if (m_listingThread.joinable()) {
        if (m_listingThread.get_id() == std::this_thread::get_id()) {
            // The last release came in the listing thread's own work item: the thread ends
            // by itself once that item has freed the lister (ListingThreadProc).
            m_listingThread.detach();
        } else {
            m_listingThread.join();
        }
    }
    try {
        // The registration goes before the routes are freed, and the cleared id keeps a later pass
        // from unregistering twice.
        if (m_router != nullptr && m_clientId != 0) {
            m_router->UnregisterClient(m_clientId);
        }
        m_clientId = 0;
        m_router = nullptr;
        {
            const std::lock_guard lock(m_holderLock);
            m_roadEditorNetState.Reset();
        }
        {
            const std::lock_guard lock(m_routeListLock);
            m_routes.clear();
        }
        m_currentRoute.Reset();
    } catch (...) {
        // Tear-down goes on.
    }
}

// --- notification scopes ---------------------------------------------------------------------

thread_local CRouteLister::NotificationScope* CRouteLister::NotificationScope::s_innermost =
    nullptr;

// Scopes form a stack per thread through s_innermost. The initialisers run before the body pushes
// this scope, so Outermost sees only the scopes around it. If lister A notifies, then lister B,
// then A again, the third scope is not outermost for A, and only the first one may free A.
CRouteLister::NotificationScope::NotificationScope(CRouteLister& lister) noexcept
    : m_lister(lister), m_outer(s_innermost), m_outermost(Outermost(lister) == nullptr) {
    s_innermost = this;
}

CRouteLister::NotificationScope::~NotificationScope() {
    Close();
}

// Answers true only when it has just freed the lister, after which the caller must touch nothing
// of it. A second call, such as the destructor's after an explicit Close, does nothing.
bool CRouteLister::NotificationScope::Close() noexcept {
    if (m_closed) {
        return false;
    }
    m_closed = true;
    // Restoring the outer scope is right only if scopes close in the reverse order of their
    // opening, which their use as local objects gives.
    s_innermost = m_outer;
    if (!m_outermost) {
        return false;
    }
    // There are two ways to the end: the notification was marked by EndWithThisNotification, or
    // the last reference went during it and MayEndNow agrees. MayEndNow changes the end state, so
    // it must be asked only after m_lastReleased is known to be true; the order of the conditions
    // matters.
    if (!m_endsLister && (!m_lastReleased || !m_lister.MayEndNow())) {
        return false;
    }
    // The lister's count is 0: nobody else can reach it any more.
    delete &m_lister; // NOLINT(cppcoreguidelines-owning-memory)
    return true;
}

// Decides once who frees the lister. From Live the state moves to Ending, and the caller frees it,
// or to AfterCall, when a command is still pending and a later notification has to do it. In any
// other state the decision has been taken, so a second scope gets false and nothing is freed
// twice.
bool CRouteLister::MayEndNow() noexcept {
    const std::lock_guard lock(m_endLock);
    if (m_endState != EndState::Live) {
        return false;
    }
    if (m_pendingCommand.load() != 0) {
        // A progress report or another notification raised while the call still runs.
        m_endState = EndState::AfterCall;
        return false;
    }
    m_endState = EndState::Ending;
    return true;
}

// Completes an end that MayEndNow put off: AfterCall becomes Ending and the outermost scope on
// this thread is marked, so that its Close frees the lister. Outside a notification, or when no
// end was put off, nothing changes.
void CRouteLister::EndWithThisNotification() noexcept {
    NotificationScope* running = NotificationScope::Outermost(*this);
    if (running == nullptr) {
        return;
    }
    const std::lock_guard lock(m_endLock);
    if (m_endState == EndState::AfterCall) {
        m_endState = EndState::Ending;
        running->m_endsLister = true;
    }
}

// Walks from the innermost scope outwards and does not stop at the first match, so the last match,
// the outermost scope of this lister, wins. Null means that this thread is in no notification of
// the lister. Scopes of other threads are not seen, since the stack is thread-local.
CRouteLister::NotificationScope*
CRouteLister::NotificationScope::Outermost(const CRouteLister& lister) noexcept {
    NotificationScope* found = nullptr;
    for (NotificationScope* scope = s_innermost; scope != nullptr; scope = scope->m_outer) {
        if (&scope->m_lister == &lister) {
            found = scope;
        }
    }
    return found;
}

HRESULT CRouteLister::ReleaseDependencies() {
    // A failure answers S_FALSE, not an error code.
    return FixedTextBoundary(u"IRouteLister.ReleaseDependencies: Unknonw Error", S_FALSE, [&] {
        ComPtr<ILayerPresenter> presenter;
        Core().GetLayerPresenter(presenter.ReleaseAndGetAddressOf());
        // The registration is given up only when no layer presenter is found; with one the call
        // changes nothing and still answers S_OK.
        if (!presenter && m_router != nullptr && m_clientId != 0) {
            m_router->UnregisterClient(m_clientId);
            m_clientId = 0;
            m_router = nullptr;
        }
        return S_OK;
    });
}

// --- error boundary ----------------------------------------------------------------------------

const ExtBSTR& CRouteLister::ErrorPrefix() noexcept {
    return kSource;
}

namespace guard_detail {

// The caught code and text are dropped on purpose of the interface: callers see the fixed text
// carried in source.name and the code in source.failure, whatever went wrong inside.
HRESULT ReportFixedText(const com::ErrorSource& source, HRESULT /*code*/,
                        const OLECHAR* /*text*/) noexcept {
    try {
        kernel::ReportComError(ExtBSTR(source.name), source.iid);
    } catch (...) {
        // No memory for the text: the code still goes back.
    }
    return source.failure;
}

// Unlike ReportFixedText this sets no error info; it leaves the text in the source object. The
// downcast holds only for a SyncErrorSource, so no other kind of source may be paired with this
// reporter.
HRESULT ReportSyncText(const com::ErrorSource& source, HRESULT /*code*/,
                       const OLECHAR* /*text*/) noexcept {
    // The guard reports for the source SyncBoundary gave it.
    const auto& sync = static_cast<const SyncErrorSource&>(source);
    try {
        sync.text = ExtBSTR(source.name);
    } catch (...) {
        // No memory for the text: the call answers with its code alone.
        sync.text = ExtBSTR();
    }
    return source.failure;
}

} // namespace guard_detail

// --- connection points -------------------------------------------------------------------------

HRESULT CRouteLister::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
    // The progress point comes first, then the event points. FindConnectionPoint builds the same
    // list, so a point added to one belongs in the other too, or it could be enumerated but not
    // found.
    std::vector<ConnectionPoint*> points{&m_progressPoint};
    for (auto& point : m_eventPoints) {
        points.push_back(&point);
    }
    return ConnectionPoints(points).Enum(ppEnum);
}

HRESULT CRouteLister::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
    std::vector<ConnectionPoint*> points{&m_progressPoint};
    for (auto& point : m_eventPoints) {
        points.push_back(&point);
    }
    return ConnectionPoints(points).Find(riid, ppCP);
}

HRESULT CRouteLister::InterfaceSupportsErrorInfo(REFIID riid) {
    static const IID* const kSupported[] = {
        &IID_IRouteLister,  &IID_IRouteLister2, &IID_IRouteLister3,
        &IID_IRouteLister4, &IID_IRouteLister5, &IID_IRouteLister6,
        &IID_IRouteLister7, &IID_IRouteLister8, &IID_IRouteLister12};
    for (const IID* iid : kSupported) {
        if (*iid == riid) {
            return S_OK;
        }
    }
    return S_FALSE;
}

// --- routes ------------------------------------------------------------------------------------

namespace {
constexpr const char16_t* kFindFailure = u"IRouteLister.FindRouteInList: Unknown error";
} // namespace

// Matches by the route's own identity test, not by pointer, so a different interface pointer to
// the same route can be found. The result carries no reference: it is valid only as long as the
// route stays listed or the caller holds it otherwise. A null or unknown route gives null and sets
// error info.
CRoute* CRouteLister::FindRouteInList(IRoute* route) {
    CRoute* found = nullptr;
    FixedTextBoundary(kFindFailure, E_FAIL, [&] {
        const std::lock_guard lock(m_routeListLock);
        for (const RouteEntry& entry : m_routes) {
            if (route != nullptr && entry.route->IsRouteIdentical(route) == S_OK) {
                found = entry.route.Get();
                return S_OK;
            }
        }
        kernel::ReportComError(ExtBSTR(u"IRouteLister.FindRouteInList: Unknown Route object"),
                               GUID{});
        return S_FALSE;
    });
    return found;
}

// The key is the address of the result block, which belongs to one entry alone. The reference is
// taken while the list is locked, so the route stays alive even if it leaves the list right
// afterwards.
ComPtr<CRoute> CRouteLister::FindRouteById(RouteResultBlock* block) {
    ComPtr<CRoute> found;
    FixedTextBoundary(kFindFailure, E_FAIL, [&] {
        const std::lock_guard lock(m_routeListLock);
        for (const RouteEntry& entry : m_routes) {
            if (block != nullptr && entry.block.get() == block) {
                found = entry.route;
                return S_OK;
            }
        }
        kernel::ReportComError(ExtBSTR(u"IRouteLister.FindRouteInList: Unknown Route object."),
                               GUID{});
        return S_FALSE;
    });
    return found;
}

ComPtr<CRoute> CRouteLister::FindRouteByName(const ExtBSTR& name) {
    ComPtr<CRoute> found;
    FixedTextBoundary(kFindFailure, E_FAIL, [&] {
        const std::lock_guard lock(m_routeListLock);
        for (const RouteEntry& entry : m_routes) {
            // Declared inside the loop so that the text of one route is freed before the next
            // route is asked.
            OwnedBstr text;
            entry.route->GetIdentifingString(text.Out());
            const ExtBSTR own(text.Get());
            if (own == name) {
                found = entry.route;
                return S_OK;
            }
        }
        kernel::ReportComError(ExtBSTR(u"IRouteLister.FindRouteInList: Unknown Route object."),
                               GUID{});
        return S_FALSE;
    });
    return found;
}

// Takes the route and its result block off the list; a route that is not listed answers E_FAIL and
// changes nothing. The comparison is by object pointer, not by route identity.
HRESULT CRouteLister::FindRouteAndDeleteFromList(CRoute* route) {
    return FixedTextBoundary(
        u"IRouteLister.FindRouteAndDeleteFromList: Unknown error", E_FAIL, [&]() -> HRESULT {
            RouteEntry removed;
            {
                const std::lock_guard lock(m_routeListLock);
                auto it = std::find_if(m_routes.begin(), m_routes.end(),
                                       [&](const RouteEntry& e) { return e.route.Get() == route; });
                if (it == m_routes.end()) {
                    return E_FAIL;
                }
                // The entry is moved out so that the detaching happens without the list lock.
                // Detaching releases the lister, and Release locks m_routeListLock itself, which
                // would deadlock here. The moved entry also keeps the route alive until the call
                // ends, when the block is freed with it.
                removed = std::move(*it);
                m_routes.erase(it);
            }
            // A route that leaves the list lets go of its lister.
            removed.route->AttachListerInterfaces(nullptr);
            if (m_currentRoute.Get() == route) {
                m_currentRoute.Reset();
            }
            return S_OK;
        });
}

// The block stays owned by its list entry, so the pointer is valid only until the route leaves the
// list. Null stands for a route that is not listed.
RouteResultBlock* CRouteLister::BlockOf(const CRoute* route) {
    const std::lock_guard lock(m_routeListLock);
    for (const RouteEntry& entry : m_routes) {
        if (entry.route.Get() == route) {
            return entry.block.get();
        }
    }
    return nullptr;
}

size_t CRouteLister::RouteCount() {
    const std::lock_guard lock(m_routeListLock);
    return m_routes.size();
}

// Gives the text of a new GUID without its braces: of the 38 characters of the braced form the
// first and the last are cut, which leaves 36. When no GUID can be made, the text is empty.
ExtBSTR CRouteLister::NewRouteIdText() {
    ExtBSTR text;
    try {
        GUID guid{};
        if (FAILED(CoCreateGuid(&guid)) || guid == GUID{}) {
            return ExtBSTR::Empty();
        }
        const std::u16string braced = com::GuidText(guid);
        text = ExtBSTR(braced.substr(1, braced.size() - 2).c_str());
    } catch (...) {
        // The text built so far.
    }
    return text;
}

namespace {

// The map version of "Map.ini" in the map folder (0.0 without the file or its keys).
void MapIniVersion(const ExtBSTR& mapPath, int32_t& major, int32_t& minor) {
    major = 0;
    minor = 0;
    if (mapPath.Length() == 0) {
        return;
    }
    ExtBSTR file(mapPath);
    file.AppendPath(ExtBSTR(u"Map.ini"), u'/');
    IniCache ini;
    major = ini.ReadInt(file, ExtBSTR(u"MapModel"), ExtBSTR(u"Version.Major"), 0);
    minor = ini.ReadInt(file, ExtBSTR(u"MapModel"), ExtBSTR(u"Version.Minor"), 0);
}

} // namespace

// Builds a route, fills in its general data, attaches it to the lister and lists it with a new
// result block. It throws RtgException on failure, so callers need a boundary around it. The
// result holds its own reference besides the one handed out through route, which may be null.
ComPtr<CRoute> CRouteLister::CreateRouteIntern(const ExtBSTR& name, IRoute** route) {
    if (route != nullptr) {
        *route = nullptr;
    }
    ComPtr<CRoute> object = CRoute::Create(name);
    if (!object) {
        throw RtgException(E_FAIL, ExtBSTR(u"create route object failed"));
    }
    ComPtr<IRoute> asRoute;
    // Tells the handlers below whether the route has reached the list and must be taken off again.
    bool listed = false;
    try {
        const HRESULT hr = object->QueryInterface(IID_IRoute, asRoute.PutVoid());
        if (FAILED(hr)) {
            throw RtgException(hr, ExtBSTR(u"QI on route object failed."));
        }
        int32_t major = 0;
        int32_t minor = 0;
        ComPtr<IMapModel> model;
        {
            const std::lock_guard lock(m_holderLock);
            // Copied under the lock so that the call into the model runs without it.
            model = m_mapModel;
        }
        if (model) {
            LONG ma = 0;
            LONG mi = 0;
            // A map model that fails to answer leaves the version at 0.0; Map.ini is read only
            // when there is no model at all.
            if (SUCCEEDED(model->get_Version(&ma, &mi))) {
                major = ma;
                minor = mi;
            }
        } else {
            MapIniVersion(m_mapPath, major, minor);
        }
        {
            // The route's options are written under its own lock, which ends with this block,
            // before the route is attached and listed.
            CSyncLock lock(object->m_Lock);
            lock.Lock();
            object->SetIdentifingString(name);
            object->m_General.RouteId = name;
            object->m_General.MapVersionMajor = major;
            object->m_General.MapVersionMinor = minor;
            object->m_General.MapName = m_mapPath;
            object->m_General.LowDetailNet = false;
        }
        // Attaching comes before listing so that a route in m_routes already holds its two
        // references to the lister, the number that Release reckons with.
        object->AttachListerInterfaces(GetUnknown());
        {
            const std::lock_guard lock(m_routeListLock);
            m_routes.push_back(RouteEntry{object, NewResultBlock()});
            listed = true;
        }
        // Handing out the reference is the last step, so a failure before it leaves the caller's
        // pointer null.
        if (route != nullptr) {
            *route = asRoute.Detach();
        }
        return object;
    } catch (RtgException& failure) {
        if (listed) {
            FindRouteAndDeleteFromList(object.Get());
        }
        // Adds this method to the location of the report and keeps the original code; the handler
        // below gives any other exception the same location with E_FAIL.
        failure.AddLocation(ExtBSTR(u"CreateRouteIntern"));
        throw;
    } catch (...) {
        if (listed) {
            FindRouteAndDeleteFromList(object.Get());
        }
        throw RtgException(ExtBSTR(u"CreateRouteIntern"), E_FAIL, ExtBSTR());
    }
}

HRESULT CRouteLister::CreateNewRoute(IRoute** route) {
    if (route == nullptr) {
        return E_POINTER;
    }
    *route = nullptr;
    return Boundary(u"CreateNewRoute", IID_IRouteLister, [&]() -> HRESULT {
        RTG_LISTER_LOG("CreateNewRoute BEGIN");
        CreateRouteIntern(NewRouteIdText(), route);
        RTG_LISTER_LOG("CreateNewRoute END");
        return S_OK;
    });
}

// --- presenter, language, layer model ------------------------------------------------------

void CRouteLister::SetMapPresenter(IUnknown* presenter) {
    {
        // The lock ends before the extension is called, because the extension gets the lister and
        // may ask for MapPresenter(), which takes the same non-recursive lock.
        const std::lock_guard lock(m_holderLock);
        m_mapPresenter = ComPtr<IUnknown>(presenter);
    }
    if (presenter != nullptr) {
        // The kernel's data access manager, where the routing module has none yet.
        CurrentListerExtensions()->MapPresenterAttached(*this, presenter);
    }
}

ComPtr<IUnknown> CRouteLister::MapPresenter() {
    const std::lock_guard lock(m_holderLock);
    return m_mapPresenter;
}

void CRouteLister::SetMapModel(IMapModel* model) {
    const std::lock_guard lock(m_holderLock);
    m_mapModel = ComPtr<IMapModel>(model);
}

namespace {

// One of the presenter's two languages into language; unchanged without a presenter that
// answers it.
void PresenterLanguage(IUnknown* presenter, bool geographic, int16_t& language) {
    try {
        if (presenter == nullptr) {
            return;
        }
        ComPtr<ILanguageID> ids;
        if (SUCCEEDED(presenter->QueryInterface(IID_ILanguageID, ids.PutVoid())) && ids) {
            LONG value = 0;
            const HRESULT hr =
                geographic ? ids->get_GeoLanguageID(&value) : ids->get_GuiLanguageID(&value);
            if (SUCCEEDED(hr)) {
                // Language ids are 16 bits wide, so 1033 passes unchanged, while an id above 32767
                // would come out negative.
                language = static_cast<int16_t>(value);
            }
        }
    } catch (...) {
        // The language stays as it was.
    }
}

} // namespace

void CRouteLister::GetGeoLanguageId(int16_t& language) {
    PresenterLanguage(MapPresenter().Get(), true, language);
}

// The last language seen is kept in m_languageId and serves as the answer when there is no
// presenter or it does not reply. If a presenter has answered 1031 and is then taken away, the
// lister goes on with 1031.
int16_t CRouteLister::LanguageId() {
    // The vocabulary of the texts follows the host's user interface language.
    int16_t language = m_languageId.load();
    PresenterLanguage(MapPresenter().Get(), false, language);
    m_languageId = language;
    return language;
}

HRESULT CRouteLister::put_Path(BSTR path) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // The base class must accept the path first; if it refuses, the lister keeps its former
        // path, settings and connection.
        const HRESULT hr = CLayerModel::put_Path(path);
        if (FAILED(hr)) {
            return E_FAIL;
        }
        m_mapPath = ExtBSTR(path);
        // Clears the thread's error info, so that whatever is found after ReadSettings comes from
        // the settings and not from an earlier call.
        SetErrorInfo(0, nullptr);
        m_steps->ReadSettings(*this, m_mapPath);
        // A refused part of the settings stays the call's error info, also when the map opens.
        ComPtr<IErrorInfo> settingsReport;
        (void)GetErrorInfo(0, settingsReport.ReleaseAndGetAddressOf());
        // A connection still open on the former path is closed first.
        CloseConnection();
        ExtBSTR none(u"");
        const HRESULT opened = OpenConnection(m_mapPath.Get(), none.Get(), none.Get(), -1);
        // GetErrorInfo took the report off the thread, so it has to be put back. That is done only
        // after a successful open; when the open fails, its own error info is left in place.
        if (SUCCEEDED(opened) && settingsReport) {
            (void)SetErrorInfo(0, settingsReport.Get());
        }
        return opened;
    });
}

HRESULT CRouteLister::CreateRecordset(IGeoRecordset** out) noexcept {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        const ListerRecordsetFactory factory = CurrentListerRecordsetFactory();
        if (!factory) {
            // Without an installed factory the caller gets E_NOTIMPL and a null recordset.
            return E_NOTIMPL;
        }
        return factory(*this, out);
    });
}

HRESULT CRouteLister::put_VisibleName(BSTR name) {
    m_visibleName = ExtBSTR(name);
    return CLayerModel::put_VisibleName(name);
}

HRESULT CRouteLister::get_VisibleName(BSTR* name) {
    if (name == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // One arm is a member and the other a temporary, so the result is a temporary copy, which
        // the reference keeps alive to the end of the scope. An empty name is shown as "Routing";
        // the string allocated from it belongs to the caller.
        const ExtBSTR& text = m_visibleName.Length() > 0 ? m_visibleName : ExtBSTR(u"Routing");
        *name = SysAllocString(text.Get());
        return S_OK;
    });
}

// The lister reports no extent of its own: the rectangle is empty whatever routes it holds.
HRESULT CRouteLister::get_TotalRect(RECT* rect) {
    if (rect == nullptr) {
        return E_POINTER;
    }
    *rect = RECT{0, 0, 0, 0};
    return S_OK;
}

HRESULT CRouteLister::get_Categories(LONG* min, LONG* max) {
    if (min == nullptr || max == nullptr) {
        return E_POINTER;
    }
    *min = 0;
    *max = 0;
    return S_OK;
}

// --- small members -------------------------------------------------------------------------------

HRESULT CRouteLister::GetInitializedEntry(VARIANT* entry) {
    if (entry == nullptr) {
        return E_POINTER;
    }
    return FixedTextBoundary(u"IRouteLister.GetInitializedEntry: Unknown error", E_FAIL, [&] {
        // The caller's in-out value is replaced; the array filled below becomes the caller's.
        VariantClear(entry);
        // Twelve rows by two columns, both counted from 1: column 1 holds the field number and
        // column 2 its starting value.
        SAFEARRAYBOUND bounds[2] = {{12, 1}, {2, 1}};
        SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
        if (array == nullptr) {
            kernel::ReportComError(
                ExtBSTR(u"IRouteLister.GetInitializedEntry: No memory available for result array"),
                IID_IRouteLister);
            return E_OUTOFMEMORY;
        }
        struct Row {
            int32_t field;
            VARTYPE type;
            const char16_t* text;
            double number;
        };
        // The rows are not in the order of their field numbers, so a reader must look for the
        // number in column 1. Row 7, for example, holds field 3 with the text "0,0", and row 8
        // holds field 2 with the integer -1.
        static const Row kRows[12] = {
            {4, VT_BSTR, nullptr, 0},  {6, VT_BSTR, nullptr, 0}, {9, VT_BSTR, nullptr, 0},
            {11, VT_DATE, nullptr, 0}, {7, VT_R8, nullptr, 0},   {5, VT_R8, nullptr, 0},
            {3, VT_BSTR, u"0,0", 0},   {2, VT_I4, nullptr, -1},  {8, VT_I4, nullptr, 0},
            {10, VT_I4, nullptr, 0},   {1, VT_BSTR, nullptr, 0}, {12, VT_BSTR, u"1;1;1;0", 0}};
        for (LONG row = 1; row <= 12; ++row) {
            const Row& r = kRows[row - 1];
            VARIANT field;
            VariantInit(&field);
            field.vt = VT_I4;
            field.lVal = r.field;
            LONG at[2] = {row, 1};
            SafeArrayPutElement(array, at, &field);
            // SafeArrayPutElement stores a copy, so this variant and its string are freed at the
            // end of the pass without harm to the array.
            OwnedVariant value;
            value.Get().vt = r.type;
            switch (r.type) {
            case VT_BSTR:
                // A null BSTR is by convention an empty string, so rows without a text need no
                // allocation.
                value.Get().bstrVal = r.text != nullptr ? SysAllocString(r.text) : nullptr;
                break;
            case VT_DATE:
                value.Get().date = r.number;
                break;
            case VT_R8:
                value.Get().dblVal = r.number;
                break;
            default:
                value.Get().lVal = static_cast<LONG>(r.number);
                break;
            }
            at[1] = 2;
            SafeArrayPutElement(array, at, &value.Get());
        }
        // Filled in last: until here the cleared entry stays empty, so a caller whose call fails
        // does not receive a half-built array.
        entry->vt = VT_ARRAY | VT_VARIANT;
        entry->parray = array;
        return S_OK;
    });
}

HRESULT CRouteLister::get_ModulePath(BSTR* modulePath) {
    if (modulePath == nullptr) {
        return E_POINTER;
    }
    *modulePath = nullptr;
    return FixedTextBoundary(u"IRouteLister.GetModulePath: Unknown error", E_FAIL, [&] {
        std::u16string key(u"CLSID\\");
        key += com::GuidText(CLSID_RouteLister);
        key += u"\\InprocServer32";
        std::u16string path;
        // An absent or empty registry value and a path whose file does not exist all answer
        // S_FALSE with a null string. S_FALSE passes a SUCCEEDED test, so callers should check the
        // pointer as well.
        if (!com::ReadRegistryString(HKEY_CLASSES_ROOT, key, nullptr, path) || path.empty() ||
            !FileExists(WideString(path.c_str()))) {
            return S_FALSE;
        }
        *modulePath = SysAllocString(path.c_str());
        return S_OK;
    });
}

HRESULT CRouteLister::get_StretchFactorForRoadeditorRect(DOUBLE* x, DOUBLE* y, DOUBLE* z) {
    for (DOUBLE* value : {x, y, z}) {
        if (value != nullptr) {
            *value = 0.0;
        }
    }
    return S_OK;
}

HRESULT CRouteLister::CheckIfNetIsWritable(BOOL* writable) {
    if (writable == nullptr) {
        return E_POINTER;
    }
    *writable = VARIANT_TRUE;
    return S_OK;
}

HRESULT CRouteLister::get_MaximumCache(LONG* value) {
    if (value != nullptr) {
        *value = 0;
    }
    return S_OK;
}

// Both values are stored as given, without a range check, and get_MinMatchPointDist hands them
// back unchanged.
HRESULT CRouteLister::put_MinMatchPointDist(LONG distance, LONG minAmount) {
    m_matchPointDistance = distance;
    m_matchPointAmount = minAmount;
    return S_OK;
}

HRESULT CRouteLister::get_MinMatchPointDist(LONG* distance, LONG* minAmount) {
    if (distance != nullptr) {
        *distance = m_matchPointDistance;
    }
    if (minAmount != nullptr) {
        *minAmount = m_matchPointAmount;
    }
    return S_OK;
}

// Returns a counted reference taken under the lock, so the object outlives a replacement of the
// holder while the caller uses it.
ComPtr<IUnknown> CRouteLister::BreakCalculator() {
    const std::lock_guard lock(m_holderLock);
    return m_breakCalculator;
}

ComPtr<INetState> CRouteLister::RoadEditorNetState() {
    const std::lock_guard lock(m_holderLock);
    return m_roadEditorNetState;
}

// --- listing thread ------------------------------------------------------------------------------

void CRouteLister::ListingThreadProc() {
    // As low as an unprivileged thread may go; a refusal leaves the priority as it is.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
    // The order of the handles fixes the results tested below: index 0 ends the thread, index 1
    // asks for work.
    const HANDLE handles[2] = {m_stopEvent.Handle(), m_workEvent.Handle()};
    for (;;) {
        CSyncObject both(handles, 2);
        // The events are members of the lister and only lent to this object; without this call its
        // destruction at the end of a pass would close them.
        both.SetOwnsHandles(false);
        const DWORD result = both.Wait(INFINITE);
        if (result == WAIT_OBJECT_0 || result == WAIT_TIMEOUT) {
            return;
        }
        if (result == WAIT_OBJECT_0 + 1) {
            // Opened before the work begins, so that a last release during FillSegmentVector finds
            // a running notification and leaves the freeing to Close below.
            NotificationScope scope(*this);
            try {
                FillSegmentVector();
            } catch (...) {
                // The thread goes on.
            }
            if (scope.Close()) {
                // The work item's events let go of the lister, which has gone with the end of
                // the item: this thread was detached and touches nothing of it.
                return;
            }
        }
    }
}

// --- route-list steps --------------------------------------------------------------------------

namespace {
// Without a router there is no engine to lock, yet the lock member needs some object to refer to;
// the route's data lock fills that place, and the constructor below passes false so that it is not
// taken through this member.
CSyncObject& EngineLockOf(CRouteLister& lister, CRoute& route) {
    RouterPort* router = lister.Router();
    if (router == nullptr) {
        return route.DataLock();
    }
    const ExtBSTR& path = lister.MapPath();
    // A std::u16string must not be built from a null pointer, so an unset path is passed as an
    // empty one.
    return router->EngineLock(std::u16string(path.Get() != nullptr ? path.Get() : u""));
}
} // namespace

RouteListLocks::RouteListLocks(CRouteLister& lister, CRoute& route, bool withOptions)
    : m_engine(EngineLockOf(lister, route), lister.Router() != nullptr),
      m_options(route.m_Lock, withOptions), m_data(route.DataLock()) {
    // The order engine, options, data is the same for all users of this class; changing it here
    // could deadlock against code that holds one of the locks and waits for the next. The members
    // are destroyed in reverse, so the data lock goes first and the engine lock last.
    m_engine.Lock(INFINITE);
    m_options.Lock(INFINITE);
    m_data.Lock(INFINITE);
}

// Builds the list on demand, which is what mode 0 tells the steps. The caller must not come in
// holding just the route's data lock, since the engine lock is taken first here.
HRESULT CRouteLister::BuildRouteListOf(CRoute& route, int32_t alternative) {
    const RouteListLocks locks(*this, route);
    return m_steps->BuildRouteList(*this, route, alternative, 0);
}

void RouteListSteps::GetSegments(CRouteLister&, CRoute&, int32_t) {}
// Success from the default step says nothing about a list: none is built and the route is
// unchanged.
HRESULT RouteListSteps::BuildRouteList(CRouteLister&, CRoute&, int32_t, int32_t) {
    return S_OK;
}
// The one default step here that passes its work on, to the installed lister extensions, instead
// of leaving it undone.
void RouteListSteps::AutoSelectScenarios(CRouteLister& lister, CRoute& route) {
    CurrentListerExtensions()->AutoSelectScenarios(lister, route);
}
void RouteListSteps::ReadSettings(CRouteLister&, const ExtBSTR&) {}
// This and the other query and edit defaults refuse without touching their output arguments, so
// callers must look at the code before they read a result.
HRESULT RouteListSteps::GetSectionInfo(CRouteLister&, IRoute*, int32_t, int32_t, VARIANT*) {
    return E_NOTIMPL;
}
HRESULT RouteListSteps::GetPauseInfo(CRouteLister&, IRoute*, int32_t, int32_t*, int32_t*,
                                     int32_t*) {
    return E_NOTIMPL;
}
HRESULT RouteListSteps::AddEntry(CRouteLister&, IRoute*, int32_t, int32_t, const ExtBSTR&,
                                 const VARIANT&) {
    return E_NOTIMPL;
}
HRESULT RouteListSteps::EditEntry(CRouteLister&, IRoute*, int32_t, const ExtBSTR&, const VARIANT&) {
    return E_NOTIMPL;
}
HRESULT RouteListSteps::DeleteEntry(CRouteLister&, IRoute*, int32_t, const ExtBSTR&, bool, bool) {
    return E_NOTIMPL;
}
HRESULT RouteListSteps::DeleteEntries(CRouteLister&, IRoute*, int32_t, const ExtBSTR&,
                                      const ExtBSTR&, bool) {
    return E_NOTIMPL;
}
HRESULT RouteListSteps::ClearRouteList(CRouteLister&, IRoute*, bool, int32_t) {
    return E_NOTIMPL;
}

namespace {
std::mutex& StepsLock() {
    static std::mutex lock;
    return lock;
}
// Created with the default steps on first use, so the pointer is not null even before anything is
// installed. The reference may be used only under StepsLock().
std::shared_ptr<RouteListSteps>& Steps() {
    static std::shared_ptr<RouteListSteps> steps = std::make_shared<RouteListSteps>();
    return steps;
}
} // namespace

// A lister picks up its steps in its constructor, so install replacements before creating the
// listers that should use them.
void SetRouteListSteps(std::shared_ptr<RouteListSteps> steps) {
    const std::lock_guard lock(StepsLock());
    Steps() = steps ? std::move(steps) : std::make_shared<RouteListSteps>();
}

// The copy shares ownership, so steps that have been replaced live on until their last user lets
// go.
std::shared_ptr<RouteListSteps> CurrentRouteListSteps() {
    const std::lock_guard lock(StepsLock());
    return Steps();
}

} // namespace rtg
