#pragma once
// The arithmetic of the map view's navigation animation: the view state it interpolates
// (centre in grid units, grid units per pixel, rotation in degrees), the eased progress of an
// animation and the interpolated state at a progress. Pure functions; any thread.

#include "interfaces/map/MapViewInterfaces.h"

#include <cstdint>

namespace maps {

struct AnimationState {
    double x = 0.0;
    double y = 0.0;
    double zoom = 0.0;
    double angle = 0.0;
};

// elapsed / duration, eased for amWAVE by 0.5 + 0.5 cos((p - 1) pi) applied twice; 1 or more
// means the animation is over (always for a duration of 0 or less).
double AnimationProgress(int32_t mode, uint32_t elapsed, int32_t duration);

// from + (to - from) x progress for each value; the angle turns the short way round (the
// difference brought into [-180, 180]).
AnimationState InterpolateAnimation(const AnimationState& from, const AnimationState& to,
                                    double progress);

} // namespace maps
