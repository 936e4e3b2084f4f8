/*
 * Clients are called with m_lock released, so a callback can re-enter the registry without
 * deadlock. Each such call follows one pattern: read the entry under the lock, build a CallScope
 * that counts the call, unlock, then call the client. Remove detaches the entry under the same
 * lock and waits on m_callEnded until the count allows it to return. NotifyAll works through a
 * copy of the entry list between BeginBroadcast and EndBroadcast, while CallActive and
 * ReportProgress go to the one entry held in m_active.
 */
#include "routing/engine/manager/ClientRegistry.h"

#include "routing/base/RtgException.h"
#include "routing/engine/manager/WorkerContext.h"

#include <algorithm>

namespace rtg {

// Only reads the mark, so repeated calls keep throwing until the queue clears it for the next
// command.
void WorkerContext::ThrowIfCancelled() const {
    if (cancelled.load()) {
        throw RtgCancelException();
    }
}

// The constructor relies on the caller holding m_lock, but the destructor takes that lock itself.
// The creator must therefore unlock before the scope ends, or the thread would block on its own
// lock. The shared entry keeps the counter alive even if Remove has already erased it from the
// list.
class ClientRegistry::CallScope {
public:
    CallScope(ClientRegistry& registry, std::shared_ptr<Entry> entry)
        : m_registry(registry), m_entry(std::move(entry)) {
        ++m_entry->calls;
        m_entry->caller = std::this_thread::get_id();
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
    ~CallScope() {
        {
            std::lock_guard lock(m_registry.m_lock);
            --m_entry->calls;
        }
        // Notified after the count has dropped and the lock is free, so a Remove that wakes up can
        // take the lock and see the new count.
        m_registry.m_callEnded.notify_all();
    }

private:
    ClientRegistry& m_registry;
    std::shared_ptr<Entry> m_entry;
};

void ClientRegistry::Add(int32_t key, IRouterClient* client) {
    std::lock_guard lock(m_lock);
    m_entries.push_back(std::make_shared<Entry>(Entry{key, client}));
}

bool ClientRegistry::Remove(int32_t key) {
    std::unique_lock lock(m_lock);
    // Key 0 marks entries already removed during a broadcast, so Remove(0) finds nothing and
    // returns false.
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [key](const auto& e) { return e->key != 0 && e->key == key; });
    if (it == m_entries.end()) {
        return false;
    }
    // Keeps the entry alive after the erase below, because the wait still reads its call count and
    // caller.
    const std::shared_ptr<Entry> removed = *it;
    // Dropped before the wait, which releases the lock: no new progress report can start on this
    // client meanwhile.
    if (m_activeKey == key) {
        m_active = nullptr;
        m_activeKey = 0;
    }
    if (m_bBroadcasting) {
        // The running broadcast holds a copy of the entry: it skips it from now on and frees
        // it at its end.
        removed->key = 0;
        m_bRemovedDuringBroadcast = true;
    } else {
        m_entries.erase(it);
    }
    // The caller may free the client once this returns: a call into it still running on
    // another thread must end first. Its own thread's call is the one unregistering.
    m_callEnded.wait(lock, [&removed] {
        return removed->calls == 0 || removed->caller == std::this_thread::get_id();
    });
    return true;
}

size_t ClientRegistry::Count() const {
    std::lock_guard lock(m_lock);
    return m_entries.size();
}

size_t ClientRegistry::RegisteredCount() const {
    std::lock_guard lock(m_lock);
    // With three entries of which one was removed in the running broadcast, Count gives 3 and this
    // gives 2.
    return static_cast<size_t>(std::count_if(m_entries.begin(), m_entries.end(),
                                             [](const auto& e) { return e->key != 0; }));
}

void ClientRegistry::Activate(int32_t key) {
    std::lock_guard lock(m_lock);
    for (const auto& e : m_entries) {
        if (e->key != 0 && e->key == key) {
            if (e->client == nullptr) {
                throw RtgException(E_FAIL, ExtBSTR("Client connection not found"));
            }
            // Shares the entry rather than the bare client pointer, so calls to the active client
            // are counted where Remove looks for them.
            m_active = e;
            m_activeKey = key;
            return;
        }
    }
}

void ClientRegistry::Deactivate(int32_t key) {
    std::lock_guard lock(m_lock);
    if (key == 0 || key == m_activeKey) {
        m_active = nullptr;
        m_activeKey = 0;
    }
}

IRouterClient* ClientRegistry::ActiveClient() const {
    std::lock_guard lock(m_lock);
    return m_active != nullptr ? m_active->client : nullptr;
}

bool ClientRegistry::CallActive(const std::function<void(IRouterClient&)>& call) {
    std::unique_lock lock(m_lock);
    // A local reference, since the client may deactivate or unregister itself during the call and
    // so clear m_active.
    const std::shared_ptr<Entry> active = m_active;
    IRouterClient* client = active != nullptr ? active->client : nullptr;
    if (client == nullptr) {
        return false;
    }
    const CallScope scope(*this, active);
    lock.unlock();
    call(*client);
    return true;
}

std::vector<std::shared_ptr<ClientRegistry::Entry>> ClientRegistry::BeginBroadcast() {
    std::lock_guard lock(m_lock);
    if (m_bBroadcasting) {
        throw RtgException(E_FAIL, ExtBSTR("Can only broadcast once at a time!"));
    }
    // Copied before the flag is set: if the copy runs out of memory, no broadcast is left marked
    // as running.
    auto copy = m_entries;
    m_bBroadcasting = true;
    m_bRemovedDuringBroadcast = false;
    return copy;
}

void ClientRegistry::EndBroadcast(const std::vector<std::shared_ptr<Entry>>& copy) {
    std::lock_guard lock(m_lock);
    if (m_bRemovedDuringBroadcast) {
        // A client registered after the broadcast took its copy and unregistered before it
        // ended is not in the copy, so the registry itself is swept.
        for (const auto& e : copy) {
            if (e->key == 0) {
                e->client = nullptr;
            }
        }
        // Entries can be erased only now, since Remove leaves them in place while the flag is set.
        std::erase_if(m_entries, [](const auto& e) { return e->key == 0; });
    }
    m_bBroadcasting = false;
}

void ClientRegistry::NotifyAll() noexcept {
    try {
        auto copy = BeginBroadcast();
        for (const auto& e : copy) {
            IRouterClient* client = nullptr;
            // Taken anew for each entry. The key check and the call count share one locked
            // stretch, so a concurrent Remove either clears the key first and the client is
            // skipped, or finds the call counted and waits for it.
            std::unique_lock lock(m_lock);
            if (e->key != 0) {
                client = e->client;
            }
            if (client == nullptr) {
                continue;
            }
            const CallScope call(*this, e);
            lock.unlock();
            try {
                client->OnNextRoute();
            } catch (...) {
                // A client's failure does not keep the others from being told.
            }
        }
        EndBroadcast(copy);
    } catch (...) {
        // A nested broadcast or no memory: this broadcast is skipped, the worker goes on.
    }
}

bool ClientRegistry::ReportProgress(const char16_t* text, int32_t percent, IUnknown* sink,
                                    bool throwOnRefusal) {
    std::unique_lock lock(m_lock);
    const std::shared_ptr<Entry> active = m_active;
    IRouterClient* client = active != nullptr ? active->client : nullptr;
    if (client == nullptr) {
        throw RtgException(E_FAIL, ExtBSTR("Active connection not found"));
    }
    const CallScope call(*this, active);
    lock.unlock();
    // Starts as true, so a client that leaves the flag alone lets the work go on.
    bool proceed = true;
    if (m_context != nullptr && m_context->cancelled.load()) {
        client->OnNotifyProgress(u"%4", -1, proceed, sink);
    } else {
        client->OnNotifyProgress(text != nullptr ? text : u"", percent, proceed, sink);
    }
    if (throwOnRefusal && !proceed) {
        throw RtgCancelException();
    }
    return proceed;
}

} // namespace rtg
