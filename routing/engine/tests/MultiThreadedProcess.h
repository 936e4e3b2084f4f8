#pragma once
// The multi-thread flag that the routing module's load handler sets, for the map data opened
// while it lives: the data access objects lock their shared state only when it was set as they
// were built. The threads tests make one before they open their networks.

#include "common/module/ModuleGlobals.h"

namespace routetests {

struct MultiThreadedProcess {
    MultiThreadedProcess() { PlatformContext::Set(1); }
    ~MultiThreadedProcess() { PlatformContext::Set(0); }
    MultiThreadedProcess(const MultiThreadedProcess&) = delete;
    MultiThreadedProcess& operator=(const MultiThreadedProcess&) = delete;
};

} // namespace routetests
