#pragma once
// The base of every command that the routing worker runs. A command is posted with
// CommandQueue::Post, which gives it its id; the worker calls Prepare (apply the command's
// options to the engine), then DoCommand (the work), ReportError when either threw, and
// Finish in every case. A command cancelled while queued is destroyed without any of these.
//
// The stop command is a bare EngineCommand without receiver: it ends the worker.

#include "platform/com/ComPtr.h"

#include <cstdint>
#include <memory>

class IUnknown;

namespace rtg {

class RtgException;
struct WorkerContext;

class EngineCommand {
public:
    // receiver: the object the command delivers its results to (borrowed); null only for the
    // stop command. sink: the caller's optional event notification, held for the command.
    EngineCommand(void* receiver, int32_t clientId, IUnknown* sink = nullptr)
        : m_receiver(receiver), m_clientId(clientId), m_sink(sink) {}
    virtual ~EngineCommand() = default;
    EngineCommand(const EngineCommand&) = delete;
    EngineCommand& operator=(const EngineCommand&) = delete;

    static std::unique_ptr<EngineCommand> MakeStop() {
        return std::make_unique<EngineCommand>(nullptr, 0);
    }

    virtual void Prepare(WorkerContext& /*context*/) {}
    virtual void DoCommand(WorkerContext& /*context*/) {}
    virtual void Finish(WorkerContext& /*context*/) {}
    virtual void ReportError(WorkerContext& /*context*/, const RtgException& /*error*/) {}

    // Runs the command: Prepare and DoCommand; an RtgException goes to ReportError (with
    // -777 the cancel mark is set), anything else as E_FAIL without message; Finish always.
    // Exceptions of ReportError and Finish are swallowed.
    void Execute(WorkerContext& context) noexcept;

    bool IsStop() const noexcept { return m_receiver == nullptr; }
    void* Receiver() const noexcept { return m_receiver; }
    int32_t Id() const noexcept { return m_id; }
    void SetId(int32_t id) noexcept { m_id = id; }
    int32_t ClientId() const noexcept { return m_clientId; }
    IUnknown* Sink() const noexcept { return m_sink.Get(); }

private:
    void* m_receiver;
    int32_t m_id = 0;
    int32_t m_clientId;
    ComPtr<IUnknown> m_sink;
};

} // namespace rtg
