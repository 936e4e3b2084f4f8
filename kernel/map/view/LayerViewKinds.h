#pragma once
// The identities of the layer views the map view keeps apart for its quick info: the first
// town view and the first street view it holds. Only their identities are asked for here.

#include "interfaces/map/StreetViewInterfaces.h"
#include "interfaces/map/TownViewInterfaces.h"

namespace maps {

inline constexpr const IID& kIID_ITownView = IID_ITownView;
inline constexpr const IID& kIID_IStreetView = IID_IStreetView;

} // namespace maps
