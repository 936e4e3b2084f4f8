#pragma once
// MapNameSource: where the map view's name look-ups (CMapViewRenderer::StreetNameAt and
// TownNameAt) find the street or town near a point: by default the view's map renderer and its
// map data; tests put a source with chosen objects and distances in its place.
//
// A Find call remembers the object it found; the name and postcode calls read that object and
// answer false when there is none or it cannot be read. Points are map-grid units, distances
// map units (metres). Threads: the view's thread.

#include "common/bstr/ExtBSTR.h"
#include "platform/base/Rect.h"

#include <cstdint>

namespace maps {

class MapNameSource {
public:
    virtual ~MapNameSource() = default;

    // True while the map is loaded (the renderer initialised for the bound map).
    virtual bool Ready() = 0;
    // The pixel rectangle of the renderer's picture.
    virtual RECT PixelRect() = 0;

    // The nearest street within tolerance: its distance, or -1 when none.
    virtual int32_t FindStreet(POINT grid, int32_t tolerance) = 0;
    // The found street's name in the language (a names-language number).
    virtual bool StreetName(uint16_t language, ExtBSTR& name) = 0;

    // The nearest town within tolerance: its distance, or -1 when none; position becomes the
    // town's position.
    virtual int32_t FindTown(POINT grid, int32_t tolerance, POINT& position) = 0;
    virtual bool TownName(uint16_t language, ExtBSTR& name) = 0;
    // The short code of the found town's country; empty when it has none.
    virtual ExtBSTR TownCountryCode() = 0;
    virtual int32_t TownPostcodeCount() = 0;
    virtual bool TownPostcode(int32_t index, ExtBSTR& postcode) = 0;
};

} // namespace maps
