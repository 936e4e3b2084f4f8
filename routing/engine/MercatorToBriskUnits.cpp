/*
 * Shifts and scales coordinates in place; an x wrapped on the way in comes back from the inverse
 * 40030174 higher.
 */
#include "routing/engine/MercatorToBriskUnits.h"

namespace rtg {

void MercatorToBriskUnits(double& x, double& y) {
    if (x + kBriskUnitOffset < 0.0) {
        x += 2.0 * kBriskUnitOffset;
    }
    x = (x + kBriskUnitOffset) / kBriskUnitFactor;
    y = (y + kBriskUnitOffset) / kBriskUnitFactor;
}

void BriskUnitsToMercator(double& x, double& y) {
    x = x * kBriskUnitFactor - kBriskUnitOffset;
    y = y * kBriskUnitFactor - kBriskUnitOffset;
}

} // namespace rtg
