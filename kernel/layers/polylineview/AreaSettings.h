#pragma once
// The area entries of a polyline view in its saved settings. Entry i is kept under the keys
// "Type[i]" (byte), "BrushColor[i]", "HatchLineColor[i]" (unsigned), "HatchStyle[i]" (integer)
// and "Alphablending[i]" (double); pen colours are not kept.
//
// LoadAreaEntries reads the stored type of each current entry (its current type as default);
// only when that type equals the entry's the four values are read, each with the entry's
// initial value as default (initial entries beyond its count default to the current values), so
// settings stored for another layout of entries never land on the wrong entry. It runs inside
// the store's load pass, SaveAreaEntries inside its save pass; outside them reads give the
// defaults and writes do nothing.

#include "kernel/layers/polylineview/PolylineStyles.h"

class PropertyStore;

namespace polylineview {

void SaveAreaEntries(PropertyStore& store, const AreaPropertySet& set);
void LoadAreaEntries(PropertyStore& store, AreaPropertySet& current,
                     const AreaPropertySet& initial);

} // namespace polylineview
