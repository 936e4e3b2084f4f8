#pragma once
// A scripted router behind the route lister's router port. Each post is recorded and queued
// with the answer the test scripted for it (Answer: a function that calls the lister's router
// client as the router would); FailNextPost makes the next post fail at once. The queue runs
// either on the test's thread (RunAll) or, with a worker, on a thread of its own in posting
// order; Hold keeps the next command waiting until Release (events, no sleeps). Cancel is
// recorded and answers 0. The engine lock is a real recursive mutex; the layer management is
// the address of a member.

#include "common/sync/SyncObject.h"
#include "routing/engine/manager/RouterClient.h"
#include "routing/lister/core/RouterPort.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace listerfakes {

using rtg::IRouterClient;
using rtg::RouteResultBlock;

struct Posted {
    std::string kind;
    int32_t id = 0;
    int32_t clientId = 0;
    RouteResultBlock* route = nullptr;
    IUnknown* receiver = nullptr;
    INetState* netState = nullptr;
    std::u16string iniPath;
    std::u16string language;
    int32_t x = 0, y = 0, direction = 0, linkType = -1, radius = 0;
    bool allowPartial = false, allow1To1 = false;
    int32_t distanceLimit = 0, travelTimeLimit = 0;
};

class ScriptedRouter final : public rtg::RouterPort {
public:
    using Script = std::function<void(IRouterClient&, const Posted&)>;

    explicit ScriptedRouter(bool worker) {
        if (worker) {
            m_worker = std::thread([this] { WorkerLoop(); });
        }
    }
    ~ScriptedRouter() override {
        {
            const std::lock_guard lock(m_lock);
            m_stop = true;
            m_held = false;
        }
        m_changed.notify_all();
        if (m_worker.joinable()) {
            m_worker.join();
        }
    }

    // The answer of the next post that has none yet (posts without an answer do nothing).
    void Answer(Script script) {
        const std::lock_guard lock(m_lock);
        m_scripts.push_back(std::move(script));
    }
    void FailNextPost(HRESULT hr) {
        const std::lock_guard lock(m_lock);
        m_failNext = hr;
    }
    // The next command to run waits until Release.
    void Hold() {
        const std::lock_guard lock(m_lock);
        m_holdNext = true;
    }
    void Release() {
        {
            const std::lock_guard lock(m_lock);
            m_held = false;
        }
        m_changed.notify_all();
    }
    // Waits until a command is held (worker mode).
    void WaitHeld() {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [&] { return m_held; });
    }
    // Runs the queued commands on the calling thread.
    void RunAll() {
        for (;;) {
            Job job;
            {
                const std::lock_guard lock(m_lock);
                if (m_queue.empty()) {
                    return;
                }
                job = std::move(m_queue.front());
                m_queue.pop_front();
            }
            Run(job);
        }
    }
    // Waits until the worker has run every queued command.
    void WaitIdle() {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [&] { return m_queue.empty() && !m_running; });
    }
    // Lets a held command go and, in worker mode, waits until the worker has finished every
    // command, so that no script still calls a client that the test is about to free.
    void Drain() {
        {
            const std::lock_guard lock(m_lock);
            m_draining = true;
            m_held = false;
        }
        m_changed.notify_all();
        if (m_worker.joinable()) {
            WaitIdle();
        }
    }
    std::vector<Posted> Posts() {
        const std::lock_guard lock(m_lock);
        return m_posts;
    }
    std::vector<int32_t> Cancels() {
        const std::lock_guard lock(m_lock);
        return m_cancels;
    }
    IRouterClient* Client(int32_t id) {
        const std::lock_guard lock(m_lock);
        auto it = m_clients.find(id);
        return it == m_clients.end() ? nullptr : it->second;
    }
    size_t ClientCount() {
        const std::lock_guard lock(m_lock);
        return m_clients.size();
    }
    bool SegmentBatch() const noexcept { return m_batch; }
    int m_layerManagement = 0;

    // RouterPort
    HRESULT RegisterClient(IRouterClient* client, int32_t* clientId) override {
        const std::lock_guard lock(m_lock);
        *clientId = m_nextClient++;
        m_clients[*clientId] = client;
        return S_OK;
    }
    HRESULT UnregisterClient(int32_t clientId) override {
        const std::lock_guard lock(m_lock);
        return m_clients.erase(clientId) == 1 ? S_OK : E_FAIL;
    }
    // A queued command never runs (0); the running one answers 1.
    HRESULT Cancel(RouteResultBlock*, int32_t, int32_t commandId) override {
        const std::lock_guard lock(m_lock);
        m_cancels.push_back(commandId);
        for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
            if (it->posted.id == commandId) {
                m_queue.erase(it);
                return S_OK;
            }
        }
        return S_FALSE;
    }
    HRESULT PostRoute(const rtg::RouteCommand& c, int32_t* id) override {
        static const char* const kKinds[] = {"Simple", "Extended", "NextAlternative", "Isochrones",
                                             "RoadMatching"};
        Posted p;
        p.kind = kKinds[static_cast<int>(c.kind)];
        p.clientId = c.clientId;
        p.route = c.route;
        p.receiver = c.receiver;
        p.netState = c.netState;
        p.iniPath = c.iniPath;
        return Queue(p, id);
    }
    HRESULT PostMatrix(const rtg::MatrixCommand& c, int32_t* id) override {
        Posted p;
        p.kind = "Matrix";
        p.clientId = c.clientId;
        p.route = c.route;
        p.receiver = c.receiver;
        p.netState = c.netState;
        p.allowPartial = c.allowPartialResults;
        p.allow1To1 = c.allow1To1OnError;
        p.distanceLimit = c.distanceLimit;
        p.travelTimeLimit = c.travelTimeLimit;
        return Queue(p, id);
    }
    HRESULT CheckConnection(int32_t clientId, int32_t* id, IRouteOptions*, int32_t x, int32_t y,
                            int32_t direction, int16_t linkType) override {
        Posted p;
        p.kind = "CheckConnection";
        p.clientId = clientId;
        p.x = x;
        p.y = y;
        p.direction = direction;
        p.linkType = linkType;
        return Queue(p, id);
    }
    HRESULT CalcTimeFactor(const std::u16string&, int32_t clientId, int32_t* id, int32_t,
                           int32_t) override {
        return Simple("TimeFactor", clientId, id);
    }
    HRESULT OptimizeStations(RouteResultBlock* route, int32_t clientId, int32_t* id, IRouteOptions*,
                             const VARIANT&, const VARIANT* optParams, bool) override {
        Posted p;
        p.kind = optParams != nullptr ? "OptimizeExt" : "Optimize";
        p.clientId = clientId;
        p.route = route;
        return Queue(p, id);
    }
    HRESULT ReadSegment(const std::u16string&, int32_t clientId, int32_t* id, int32_t, int32_t,
                        INetState* netState, const std::u16string& language) override {
        Posted p;
        p.kind = "ReadSegment";
        p.clientId = clientId;
        p.netState = netState;
        p.language = language;
        return Queue(p, id);
    }
    // The engine bridge offers neither the node walk nor net states.
    HRESULT NextNode(const std::u16string&, int32_t, int32_t* id, int32_t, int32_t) override {
        return id == nullptr ? E_POINTER : E_NOTIMPL;
    }
    HRESULT SetNetStates(const std::u16string&, int32_t, int32_t* id, INetState*) override {
        return id == nullptr ? E_POINTER : E_NOTIMPL;
    }
    HRESULT SetTrafficInformation(const std::u16string&, int32_t clientId, int32_t* id,
                                  const VARIANT&) override {
        return Simple("TrafficInformation", clientId, id);
    }
    HRESULT MatchSegment(const std::u16string&, int32_t clientId, int32_t* id,
                         const VARIANT&) override {
        return Simple("MatchSegment", clientId, id);
    }
    HRESULT GetFerries(const std::u16string&, int32_t clientId, int32_t* id, int32_t x, int32_t y,
                       int32_t radius, const std::u16string& language) override {
        Posted p;
        p.kind = "Ferries";
        p.clientId = clientId;
        p.x = x;
        p.y = y;
        p.radius = radius;
        p.language = language;
        return Queue(p, id);
    }
    HRESULT GetSegmentIDByProviderID(const std::u16string&, int32_t clientId, int32_t* id, int32_t,
                                     int32_t) override {
        return Simple("SegmentByProvider", clientId, id);
    }
    HRESULT GetProviderIDBySegmentID(const std::u16string&, int32_t clientId, int32_t* id, int32_t,
                                     int32_t) override {
        return Simple("ProviderBySegment", clientId, id);
    }
    CSyncMutex& EngineLock(const std::u16string&) override { return m_engineLock; }
    // The toll object the router answers (none unless a test sets one).
    toll::CCountryInfo* countryInfo = nullptr;
    toll::CCountryInfo* CountryInfo(const std::u16string&) override { return countryInfo; }
    // Route lengths through points, answered from the table by the middle point's x (E_FAIL
    // for any other); every question is kept in routeDistanceCalls.
    std::map<int32_t, int32_t> routeDistances;
    std::vector<std::vector<POINT>> routeDistanceCalls;
    HRESULT CalcRouteDistance(const std::u16string&, const std::vector<POINT>& points,
                              int32_t* distance) override {
        routeDistanceCalls.push_back(points);
        const auto found =
            points.size() == 3 ? routeDistances.find(points[1].x) : routeDistances.end();
        if (found == routeDistances.end()) {
            return E_FAIL;
        }
        *distance = found->second;
        return S_OK;
    }
    intptr_t LayerManagement(const std::u16string&) override {
        return reinterpret_cast<intptr_t>(&m_layerManagement);
    }
    HRESULT SetSegmentBatch(bool on) override {
        m_batch = on;
        return S_OK;
    }
    HRESULT SetDynamicDataPath(const std::u16string&, const std::u16string& path) override {
        m_dynamicPath = path;
        return S_OK;
    }
    HRESULT GetDynamicDataPath(std::u16string& path) override {
        path = m_dynamicPath;
        return S_OK;
    }

private:
    struct Job {
        Posted posted;
        Script script;
        bool hold = false;
    };

    HRESULT Simple(const char* kind, int32_t clientId, int32_t* id) {
        Posted p;
        p.kind = kind;
        p.clientId = clientId;
        return Queue(p, id);
    }
    HRESULT Queue(Posted p, int32_t* id) {
        HRESULT before = 0;
        {
            const std::lock_guard lock(m_lock);
            if (m_failNext != S_OK) {
                const HRESULT hr = m_failNext;
                m_failNext = S_OK;
                return hr;
            }
            p.id = m_nextCommand++;
            *id = p.id;
            m_posts.push_back(p);
            Job job{p, {}, m_holdNext};
            m_holdNext = false;
            if (!m_scripts.empty()) {
                job.script = std::move(m_scripts.front());
                m_scripts.pop_front();
            }
            before = static_cast<HRESULT>(m_queue.size() + (m_running ? 1 : 0));
            m_queue.push_back(std::move(job));
        }
        m_changed.notify_all();
        return before;
    }
    void Run(Job& job) {
        {
            // A command posted before its answer takes the answer given since.
            const std::lock_guard lock(m_lock);
            if (!job.script && !m_scripts.empty()) {
                job.script = std::move(m_scripts.front());
                m_scripts.pop_front();
            }
        }
        if (job.hold) {
            std::unique_lock lock(m_lock);
            if (!m_draining) {
                m_held = true;
                m_changed.notify_all();
                m_changed.wait(lock, [&] { return !m_held || m_stop || m_draining; });
            }
        }
        IRouterClient* client = Client(job.posted.clientId);
        if (job.script && client != nullptr) {
            try {
                job.script(*client, job.posted);
            } catch (...) {
                // The router drops what a client throws.
            }
        }
    }
    void WorkerLoop() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_lock);
                m_changed.wait(lock, [&] { return m_stop || !m_queue.empty(); });
                if (m_stop) {
                    return;
                }
                job = std::move(m_queue.front());
                m_queue.pop_front();
                m_running = true;
            }
            Run(job);
            {
                const std::lock_guard lock(m_lock);
                m_running = false;
            }
            m_changed.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<int32_t, IRouterClient*> m_clients;
    int32_t m_nextClient = 1;
    int32_t m_nextCommand = 100;
    std::deque<Script> m_scripts;
    std::deque<Job> m_queue;
    std::vector<Posted> m_posts;
    std::vector<int32_t> m_cancels;
    HRESULT m_failNext = S_OK;
    bool m_holdNext = false;
    bool m_held = false;
    // Set at the test's end: commands no longer wait to be released.
    bool m_draining = false;
    bool m_running = false;
    bool m_stop = false;
    bool m_batch = false;
    std::u16string m_dynamicPath;
    CSyncMutex m_engineLock;
    std::thread m_worker;
};

} // namespace listerfakes
