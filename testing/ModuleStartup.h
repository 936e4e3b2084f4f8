#pragma once
// Test seam of the module start-up (common/module/ModuleGlobals.cpp): the start-up with two
// file names given instead of those of the running program and of the module, so that a test
// places a module in a folder of its choice. Both are full file names with either separator.
//
// It rewrites every value and creates the Global Interface Table anew, under whatever still
// holds the old one, so it is for tests only: no shipped header declares it, and no module
// exports it (each module keeps the base library as a hidden static copy).

#include "common/bstr/ExtPath.h"

namespace modulestartup {

void StartFrom(const ExtPath& processFile, const ExtPath& moduleFile);

} // namespace modulestartup
