#pragma once
// CSuggestionWorker: the geocoder's thread for suggestion searches that the host asks to run
// in the background. The geocoder holds one; it starts no thread until a background search is
// asked for. Close waits for a running search to end, so the geocoder's members outlive
// every search that reads them; the geocoder calls it as a step of its destruction.
//
// Start and Close run on the geocoder's host thread.

#include "common/thread/WorkerThread.h"

namespace geocoder {

class CSuggestionWorker : public WorkerThread {
public:
    CSuggestionWorker() = default;
    ~CSuggestionWorker() override { Close(); }
    CSuggestionWorker(const CSuggestionWorker&) = delete;
    CSuggestionWorker& operator=(const CSuggestionWorker&) = delete;

    // Waits for a running thread to end; nothing when none runs.
    void Close() noexcept { Wait(INFINITE); }
};

} // namespace geocoder
