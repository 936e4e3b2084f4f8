#include "common/component/ObjectLifetime.h"

#include "common/log/LogClient.h"
#include "platform/base/DebugOutput.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

namespace {

struct Counts {
    int32_t constructed = 0;
    int32_t destroyed = 0;
};

std::atomic<bool> g_counting{false};

// Kernel objects are built and destroyed on several threads (paint and worker threads), so
// the table is locked while counting is on.
std::mutex& TableLock() {
    static std::mutex lock;
    return lock;
}

std::map<std::string, Counts>& Table() {
    static std::map<std::string, Counts> table;
    return table;
}

} // namespace

void SetObjectLifetimeCounting(bool on) noexcept {
    g_counting.store(on, std::memory_order_relaxed);
}

void CountObjectLifetime(const char* className, bool constructed) noexcept {
    if (!g_counting.load(std::memory_order_relaxed) || className == nullptr) {
        return;
    }
    // Called from destructors: a failed insertion loses one count rather than the process.
    try {
        std::lock_guard guard(TableLock());
        Counts& counts = Table()[className];
        if (constructed) {
            ++counts.constructed;
        } else {
            ++counts.destroyed;
        }
    } catch (...) {
    }
}

void ReportObjectLeaks() {
    if (!g_counting.load(std::memory_order_relaxed)) {
        return;
    }
    std::lock_guard guard(TableLock());
    for (const auto& [name, counts] : Table()) {
        const char* mark = counts.constructed != counts.destroyed ? "MEMORY LEAK !!!" : "";
        const int length = std::snprintf(nullptr, 0, "%s: Konstr: %d Destr: %d   %s\n",
                                         name.c_str(), counts.constructed, counts.destroyed, mark);
        if (length < 0) {
            continue;
        }
        std::string line(static_cast<size_t>(length), '\0');
        std::snprintf(line.data(), line.size() + 1, "%s: Konstr: %d Destr: %d   %s\n", name.c_str(),
                      counts.constructed, counts.destroyed, mark);
        try {
            LogText("CVN.KE", loglevel::Debug, line.c_str());
        } catch (...) {
            // The report must reach the debugger output even when logging fails.
        }
        // Only a developer watching in a debugger sees it; a host's own standard error
        // stays clean.
        OutputDebugStringA(line.c_str());
    }
}
