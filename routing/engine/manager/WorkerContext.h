#pragma once
// What the routing worker shares with its commands, the completion broadcast and the progress
// reports: the client registry, the distance manager, the general options of the running
// command, the progress meter and the cancel mark of the running command.
//
// The cancel mark is written by the cancelling thread, by refused progress reports and by a
// cancelled engine call, and read by the worker between engine steps: it is atomic.

#include <atomic>

namespace rtg {

class ClientRegistry;
class CDistanceManager;
class ProgressMeter;
struct GeneralOptions;

struct WorkerContext {
    ClientRegistry* registry = nullptr;
    CDistanceManager* distanceManager = nullptr;
    GeneralOptions* generalOptions = nullptr;
    ProgressMeter* progress = nullptr;
    std::atomic<bool> cancelled{false};

    // Throws RtgCancelException when the cancel mark is set.
    void ThrowIfCancelled() const;
};

} // namespace rtg
