#pragma once
// Where the registered geocoder puts an address: the tests that need a point of the map take it
// as an application does, from the geocoder, not from the map data.

#include "platform/base/Rect.h"

#include <optional>
#include <string>

namespace apphost {

// The position (map units) of the street in the town, as the geocoder finds it in the map
// folder; none when the geocoder cannot be created or finds nothing.
std::optional<POINT> GeocodedAddress(const std::string& mapFolder, const std::string& town,
                                     const std::string& street);

} // namespace apphost
