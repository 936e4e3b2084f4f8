#pragma once
// The records of the library's exports are published for the routing module's binding.

#include "interfaces/sequencing/TourRecords.h"
