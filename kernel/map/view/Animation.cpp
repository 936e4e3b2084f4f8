// Progress and interpolation of the navigation animation.

#include "kernel/map/view/Animation.h"

#include <cmath>

namespace maps {

namespace {

constexpr double kPi = 3.141592653589793;

double Ease(double p) {
    return 0.5 + 0.5 * std::cos((p - 1.0) * kPi);
}

} // namespace

double AnimationProgress(int32_t mode, uint32_t elapsed, int32_t duration) {
    if (duration <= 0) {
        return 1.0;
    }
    const double p = static_cast<double>(elapsed) / duration;
    if (p >= 1.0) {
        return p;
    }
    return mode == amWAVE ? Ease(Ease(p)) : p;
}

AnimationState InterpolateAnimation(const AnimationState& from, const AnimationState& to,
                                    double progress) {
    double turn = to.angle - from.angle;
    while (turn < -180.0) {
        turn += 360.0;
    }
    while (turn > 180.0) {
        turn -= 360.0;
    }
    AnimationState now;
    now.angle = from.angle + turn * progress;
    now.zoom = from.zoom + (to.zoom - from.zoom) * progress;
    now.x = from.x + (to.x - from.x) * progress;
    now.y = from.y + (to.y - from.y) * progress;
    return now;
}

} // namespace maps
