#pragma once
// The shared temporary folder of the tests lives in testing/; this name stays for the test
// folders that still include it from here.

#include "testing/TempTree.h"
