#pragma once
// Pruning of candidates that street-name waypoints share: when two such waypoints list the
// same single-node element, the one that is farther from it (or whose rival has no other
// choice) drops it, so that consecutive stations do not collapse onto one node.

#include "kernel/network/LinkerTypes.h"

#include <cstdint>

// Runs over the waypoints whose first description is a street-name link; never fails.
void PruneSharedCandidates(CLinkDesc* descriptions, uint32_t count);
