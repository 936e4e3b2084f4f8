#include "routing/base/BlockHashTable.h"

#include "common/log/LogClient.h"

namespace rtg {

int32_t LargestPrimeAtMost(int32_t n) {
    if (n < 2) {
        return 1;
    }
    std::vector<bool> candidate(static_cast<size_t>(n) + 1, true);
    for (int64_t i = 2; i * i <= n; ++i) {
        if (candidate[static_cast<size_t>(i)]) {
            for (int64_t m = 2 * i; m <= n; m += i) {
                candidate[static_cast<size_t>(m)] = false;
            }
        }
    }
    for (int32_t p = n; p > 1; --p) {
        if (candidate[static_cast<size_t>(p)]) {
            return p;
        }
    }
    return 1;
}

void LogHashTableNoMemory() {
    LogText("Router", loglevel::Error,
            "Not enough memory to create dynamic array m_ppHashTable or m_ppOccupied.");
}

} // namespace rtg
