#pragma once
// The routing module's class table (RoutingClasses.cpp).

#include "apptests/support/ClassTable.h"

#include <vector>

namespace routingtable {

std::vector<apphost::ClassRow> RoutingClasses();

} // namespace routingtable
