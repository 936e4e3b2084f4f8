#pragma once
// The identities of the layer views the map view keeps apart for its quick info: the first
// town view and the first street view it holds. Only their identities are asked for here.

#include "platform/com/Guid.h"

namespace maps {

inline constexpr IID kIID_ITownView = MakeGuid("92E9A20C-FA7B-49F4-BA7F-396595E6AC5F");
inline constexpr IID kIID_IStreetView = MakeGuid("3D0F6B52-8E1A-4C27-9B64-5F2A7C1E0D93");

} // namespace maps
