#pragma once
// The module's one language of geographic names: the map presenter sets it through ILanguageID
// and the town layer's address search reads it for the result language. A Windows language
// identifier; 0 until set. Any thread may call.

#include <cstdint>

namespace layers {

uint16_t GeoLanguageID() noexcept;
// Sets the language; false when it was that language already.
bool SetGeoLanguageID(uint16_t language) noexcept;

} // namespace layers
