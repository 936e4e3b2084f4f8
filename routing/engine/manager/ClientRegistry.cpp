#include "routing/engine/manager/ClientRegistry.h"

#include "routing/base/RtgException.h"
#include "routing/engine/manager/WorkerContext.h"

#include <algorithm>

namespace rtg {

void WorkerContext::ThrowIfCancelled() const {
    if (cancelled.load()) {
        throw RtgCancelException();
    }
}

void ClientRegistry::Add(int32_t key, IRouterClient* client) {
    std::lock_guard lock(m_lock);
    m_entries.push_back(std::make_shared<Entry>(Entry{key, client}));
}

bool ClientRegistry::Remove(int32_t key) {
    std::lock_guard lock(m_lock);
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [key](const auto& e) { return e->key != 0 && e->key == key; });
    if (it == m_entries.end()) {
        return false;
    }
    if (m_activeKey == key) {
        m_active = nullptr;
        m_activeKey = 0;
    }
    if (m_bBroadcasting) {
        // The running broadcast holds a copy of the entry: it skips it from now on and frees
        // it at its end.
        (*it)->key = 0;
        m_bRemovedDuringBroadcast = true;
    } else {
        m_entries.erase(it);
    }
    return true;
}

size_t ClientRegistry::Count() const {
    std::lock_guard lock(m_lock);
    return m_entries.size();
}

void ClientRegistry::Activate(int32_t key) {
    std::lock_guard lock(m_lock);
    for (const auto& e : m_entries) {
        if (e->key != 0 && e->key == key) {
            if (e->client == nullptr) {
                throw RtgException(E_FAIL, ExtBSTR("Client connection not found"));
            }
            m_active = e->client;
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
    return m_active;
}

std::vector<std::shared_ptr<ClientRegistry::Entry>> ClientRegistry::BeginBroadcast() {
    std::lock_guard lock(m_lock);
    if (m_bBroadcasting) {
        throw RtgException(E_FAIL, ExtBSTR("Can only broadcast once at a time!"));
    }
    auto copy = m_entries;
    m_bBroadcasting = true;
    m_bRemovedDuringBroadcast = false;
    return copy;
}

void ClientRegistry::EndBroadcast(const std::vector<std::shared_ptr<Entry>>& copy) {
    std::lock_guard lock(m_lock);
    if (m_bRemovedDuringBroadcast) {
        for (const auto& e : copy) {
            if (e->key == 0) {
                e->client = nullptr;
                std::erase(m_entries, e);
            }
        }
    }
    m_bBroadcasting = false;
}

void ClientRegistry::NotifyAll() noexcept {
    try {
        auto copy = BeginBroadcast();
        for (const auto& e : copy) {
            IRouterClient* client = nullptr;
            {
                std::lock_guard lock(m_lock);
                if (e->key != 0) {
                    client = e->client;
                }
            }
            if (client == nullptr) {
                continue;
            }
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
    IRouterClient* client = nullptr;
    {
        std::lock_guard lock(m_lock);
        client = m_active;
    }
    if (client == nullptr) {
        throw RtgException(E_FAIL, ExtBSTR("Active connection not found"));
    }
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
