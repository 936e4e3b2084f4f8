#pragma once
// CSuggestionWorker: the geocoder's thread for suggestion searches that the host asks to run
// in the background. The geocoder holds one; it starts no thread until a background search is
// asked for, and its thread ends when no request waits.
//
// Requests that come faster than the searches are coalesced: a new request replaces the one
// still waiting, and the thread always takes the newest. The thread decides to end only under
// the request lock, and a request that finds no running thread waits for an ending one before
// it starts a new one, so no request is lost between the two. Each request taken is handed to
// the search function on the worker thread (the function raises the event).
//
// The thread holds a reference on the geocoder (the owner) while it runs, so the geocoder's
// members outlive every search that reads them and every event it raises: a host that lets go
// of the geocoder meanwhile, or from inside its OnSuggestionsFound, only ends its own hold, and
// the geocoder goes when the thread gives up its reference after its last request. That
// destruction runs on the worker thread; Close, which the geocoder calls first in its
// destruction, then waits for nothing, and the thread touches the object no more.
//
// Close stops taking requests and waits for a running thread to end (at once on the worker
// thread itself). Request and Close run on any thread.

#include "common/bstr/ExtBSTR.h"
#include "common/thread/WorkerThread.h"

#include <functional>
#include <mutex>

namespace geocoder {

class CSuggestionWorker : public WorkerThread {
public:
    using SearchFunction = std::function<void(const ExtBSTR& text, int32_t tableIndex)>;

    // owner: the geocoder's identity, held by the running thread (borrowed otherwise).
    CSuggestionWorker(SearchFunction search, IUnknown* owner)
        : m_search(std::move(search)), m_owner(owner) {}
    ~CSuggestionWorker() override { Close(); }
    CSuggestionWorker(const CSuggestionWorker&) = delete;
    CSuggestionWorker& operator=(const CSuggestionWorker&) = delete;

    // Stores the request as the newest and starts a thread when none takes requests. An empty
    // text is stored too: the thread then ends without a search. Nothing after Close.
    void Request(const ExtBSTR& text, int32_t tableIndex);
    // Takes no more requests, drops the waiting one and waits for the thread to end.
    void Close() noexcept;

protected:
    bool Run() override;

private:
    SearchFunction m_search;
    IUnknown* m_owner;
    std::mutex m_lock;
    ExtBSTR m_pending;          // guarded by m_lock
    int32_t m_pendingIndex = 0; // guarded by m_lock
    bool m_active = false;      // a thread takes requests; guarded by m_lock
    bool m_closed = false;      // guarded by m_lock
};

} // namespace geocoder
