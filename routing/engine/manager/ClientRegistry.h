#pragma once
// The clients of the routing worker: each registered client with its key, the active
// connection (the client of the running command, which receives progress reports) and the
// completion broadcast that tells every client that a command has finished.
//
// The broadcast copies the entries and calls the clients without the registry's lock, so a
// client may unregister (or register another) from inside its notification. An entry removed
// during a broadcast keeps its place with key 0 and is skipped by the rest of the broadcast;
// the broadcast frees it at its end. Every operation may be called from any thread.
//
// A client is borrowed, so once Remove returns the registry never calls it again: a removal
// from another thread waits while a notification or progress report into that client runs.
// A client that unregisters from inside its own call is not waited for.

#include "routing/engine/manager/RouterClient.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class IUnknown;

namespace rtg {

struct WorkerContext;

class ClientRegistry {
public:
    explicit ClientRegistry(WorkerContext* context = nullptr) : m_context(context) {}
    ClientRegistry(const ClientRegistry&) = delete;
    ClientRegistry& operator=(const ClientRegistry&) = delete;

    void SetContext(WorkerContext* context) noexcept { m_context = context; }

    // Adds a client (borrowed until it unregisters) under a key that is not 0.
    void Add(int32_t key, IRouterClient* client);
    // Removes the entry with key; during a broadcast the entry stays with key 0 until the
    // broadcast ends. Waits for a call into the client running on another thread. False when
    // no entry has the key.
    bool Remove(int32_t key);
    size_t Count() const;
    // The clients registered now: Count without the entries a running broadcast still keeps
    // for clients that already unregistered.
    size_t RegisteredCount() const;

    // Makes the client of key the active connection; an unknown key leaves it unchanged.
    void Activate(int32_t key);
    // With 0 or the active key: no active connection.
    void Deactivate(int32_t key);
    IRouterClient* ActiveClient() const;
    // Calls the active connection's client, counted as a call into it (a removal from another
    // thread waits for it); false without an active client. Exceptions of the call propagate.
    bool CallActive(const std::function<void(IRouterClient&)>& call);

    // Tells every registered client that a command finished (OnNextRoute), in registration
    // order. Never throws: the clients' exceptions and a nested broadcast are swallowed.
    void NotifyAll() noexcept;

    // Hands a progress report to the active connection and returns its proceed flag. With the
    // cancel mark already set the text "%4" and -1 are sent instead. Throws "Active connection
    // not found" without an active connection, and RtgCancelException when throwOnRefusal is
    // set and the client refused.
    bool ReportProgress(const char16_t* text, int32_t percent, IUnknown* sink, bool throwOnRefusal);

private:
    struct Entry {
        int32_t key;
        IRouterClient* client;
        int calls = 0;            // calls into the client running now
        std::thread::id caller{}; // the thread of the latest of them
    };
    // Counts a call into an entry's client for as long as it lives; built under m_lock.
    class CallScope;
    // The broadcast's copy; throws when a broadcast already runs.
    std::vector<std::shared_ptr<Entry>> BeginBroadcast();
    void EndBroadcast(const std::vector<std::shared_ptr<Entry>>& copy);

    WorkerContext* m_context;
    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<Entry>> m_entries; // guarded by m_lock
    std::condition_variable m_callEnded;
    std::shared_ptr<Entry> m_active;        // guarded by m_lock
    int32_t m_activeKey = 0;                // guarded by m_lock
    bool m_bBroadcasting = false;           // guarded by m_lock
    bool m_bRemovedDuringBroadcast = false; // guarded by m_lock
};

} // namespace rtg
