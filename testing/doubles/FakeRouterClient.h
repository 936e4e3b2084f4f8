/*
 * Gives tests both sides of the routing worker: a gmock client whose callbacks can be expected,
 * and commands that run a callable and write each step into a shared log. Every ScriptedCommand
 * adds its lines to the CommandLog it was built with, so the order across several commands can be
 * compared as one list. The commands hold the log by reference and write to it even while being
 * destroyed, so the log has to outlive them.
 */
#pragma once
// A scripted client of the routing worker and commands that record what the worker did.

#include "routing/base/RtgException.h"
#include "routing/engine/manager/EngineCommand.h"
#include "routing/engine/manager/RouterClient.h"
#include "routing/engine/manager/WorkerContext.h"

#include <gmock/gmock.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace rtg::testing {

class MockRouterClient : public IRouterClient {
public:
    MOCK_METHOD(void, OnError,
                (int32_t, RouteResultBlock*, int32_t, int32_t, const char16_t*, IUnknown*),
                (override));
    MOCK_METHOD(int32_t, OnListed, (int32_t, RouteResultBlock*, int32_t, int32_t, bool, IUnknown*),
                (override));
    MOCK_METHOD(void, OnNextRoute, (), (override));
    MOCK_METHOD(void, OnOptimized, (int32_t, RouteResultBlock*, VARIANT), (override));
    MOCK_METHOD(void, OnTimeFactorCalculated, (int32_t, double), (override));
    MOCK_METHOD(void, OnConnectionChecked, (int32_t, int32_t, int32_t, int32_t, int32_t),
                (override));
    MOCK_METHOD(void, OnNextNode, (int32_t, int32_t, int32_t, int32_t, int32_t), (override));
    MOCK_METHOD(void, OnSegmentRead, (int32_t, int32_t, VARIANT), (override));
    MOCK_METHOD(void, OnNetStatesSet, (int32_t, int32_t), (override));
    MOCK_METHOD(void, OnTrafficInformationSet, (int32_t, int32_t), (override));
    MOCK_METHOD(int32_t, OnMatrixCalculated,
                (int32_t, RouteResultBlock*, VARIANT, VARIANT, IUnknown*), (override));
    MOCK_METHOD(void, OnStationsOptimizedExt, (int32_t, RouteResultBlock*, int32_t, VARIANT),
                (override));
    MOCK_METHOD(void, OnIsochronsCalculated, (int32_t, VARIANT), (override));
    MOCK_METHOD(void, OnSegmentMatched, (int32_t, VARIANT), (override));
    MOCK_METHOD(void, OnRoadMatchingCriticals, (int32_t, VARIANT), (override));
    MOCK_METHOD(void, OnFerriesFound, (int32_t, int32_t, VARIANT), (override));
    MOCK_METHOD(void, OnIDMapped, (int32_t, int32_t, int32_t, int32_t, int32_t, int32_t),
                (override));
    MOCK_METHOD(void, OnNotifyProgress, (const char16_t*, int32_t, bool&, IUnknown*), (override));
};

// What the worker did with the scripted commands, in order ("prepare 1", "do 1", "error 1
// -777", "finish 1", "destroy 1").
class CommandLog {
public:
    void Add(std::string line) {
        std::lock_guard lock(m_lock);
        m_lines.push_back(std::move(line));
    }
    // Returns a copy made under the lock, so a test can walk the lines while another thread is
    // still adding to the log.
    std::vector<std::string> Lines() const {
        std::lock_guard lock(m_lock);
        return m_lines;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
};

// A command whose work is a scripted callable; it logs each step under its tag.
class ScriptedCommand : public EngineCommand {
public:
    // The log's address also goes to the base as its first argument, so commands that share a log
    // pass the same pointer there. An empty work leaves DoCommand with nothing but its log line.
    ScriptedCommand(CommandLog& log, std::string tag, std::function<void(WorkerContext&)> work = {},
                    int32_t clientId = 1)
        : EngineCommand(&log, clientId), m_log(log), m_tag(std::move(tag)),
          m_work(std::move(work)) {}
    // Runs before the members are destroyed, so the tag is still readable; the line marks the
    // moment the last owner lets the command go.
    ~ScriptedCommand() override { m_log.Add("destroy " + m_tag); }

    void Prepare(WorkerContext&) override { m_log.Add("prepare " + m_tag); }
    void DoCommand(WorkerContext& context) override {
        // Logged before the work runs, so a work that throws still leaves its "do" line. The
        // exception is not caught here and passes on to the caller.
        m_log.Add("do " + m_tag);
        if (m_work) {
            m_work(context);
        }
    }
    void Finish(WorkerContext&) override { m_log.Add("finish " + m_tag); }
    void ReportError(WorkerContext&, const RtgException& error) override {
        m_log.Add("error " + m_tag + " " + std::to_string(error.Code()));
    }

private:
    CommandLog& m_log;
    std::string m_tag;
    std::function<void(WorkerContext&)> m_work;
};

} // namespace rtg::testing
