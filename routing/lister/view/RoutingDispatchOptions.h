#pragma once
// The dispatch facade's cached settings as a route's option lists give them. An option list is
// the two-dimensional VARIANT array of GetOptionsVariantForSectionX and GetGeneralOptions
// (option id, value by entry). Entries the readers do not know, and values of a type they
// cannot convert, leave the cache as it was.

#include "platform/com/Variant.h"

#include <array>
#include <cstdint>

namespace rtg {

struct DispatchOptionCache {
    // Motorway, federal, county and city roads (fast, medium, slow), ferries 1 and 2, residents.
    std::array<uint8_t, 15> SpeedTable{};
    LONG TimeFactor = 0;
    LONG TouristicFactor = 0;
    // Truck, over 28 t, hazardous goods, water-hazardous goods, driving ordinance.
    std::array<bool, 5> Closings{};
    SHORT OptimizeSequenceMode = 0;
};

// A section's list: the speed table (its elements from the table's first place, in order),
// the time factor and the touristic factor.
void ReadSectionOptionList(const VARIANT& list, DispatchOptionCache& cache);
// The general list: the five closings and the sequence optimisation mode.
void ReadGeneralOptionList(const VARIANT& list, DispatchOptionCache& cache);

} // namespace rtg
