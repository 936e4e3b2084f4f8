#pragma once
// The kernel's class table (KernelClasses.cpp).

#include "apptests/support/ClassTable.h"

#include <vector>

namespace kerneltable {

std::vector<apphost::ClassRow> KernelClasses();

} // namespace kerneltable
