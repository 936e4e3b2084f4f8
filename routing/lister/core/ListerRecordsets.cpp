/*
 * Holds the process-wide recordset factory behind a mutex; it is empty until one is installed.
 */
#include "routing/lister/core/ListerRecordsets.h"

#include <mutex>
#include <utility>

namespace rtg {

namespace {

std::mutex& FactoryLock() {
    static std::mutex lock;
    return lock;
}

ListerRecordsetFactory& FactorySlot() {
    static ListerRecordsetFactory factory;
    return factory;
}

} // namespace

void SetListerRecordsetFactory(ListerRecordsetFactory factory) {
    const std::lock_guard lock(FactoryLock());
    FactorySlot() = std::move(factory);
}

// Returns a copy, so the caller can run the factory without holding the lock.
ListerRecordsetFactory CurrentListerRecordsetFactory() {
    const std::lock_guard lock(FactoryLock());
    return FactorySlot();
}

} // namespace rtg
