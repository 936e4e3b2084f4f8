#pragma once
// The engine facade's conversion of a Mercator point (metres, doubles) into engine units (map
// units of 4.809543 m from the Mercator origin shifted by 20015087 m). Pure; any thread.

namespace rtg {

// Engine units of one metre's worth: the process-wide factor that the conversion back to
// Mercator (BriskUnitsToMercator) uses too.
inline constexpr double kBriskUnitFactor = 4.809543;
inline constexpr double kBriskUnitOffset = 20015087.0;

// Converts (x, y) in place: an x with x + 20015087 below 0 first gets 40030174 added (a point
// west of the date line), then both become (v + 20015087) / 4.809543, unrounded.
void MercatorToBriskUnits(double& x, double& y);

// The inverse: engine units back to Mercator metres, v * 4.809543 - 20015087 for both.
void BriskUnitsToMercator(double& x, double& y);

} // namespace rtg
