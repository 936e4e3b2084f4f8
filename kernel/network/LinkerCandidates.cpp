/*
 * Keeps the nearest elements found for a location in a sorted, bounded list, and supplies the
 * geometry and parameter tests for a tile search around it. AdmitCandidate judges a distance
 * without touching the list, and InsertCandidate applies that verdict and trims. SearchRingCount
 * gives the number of rings and RingTile the tiles on each. HeadingMatches compares directions
 * through AngleDifference. The functions hold no state of their own; the list belongs to the
 * caller.
 */
#include "kernel/network/LinkerCandidates.h"

#include "common/log/LogClient.h"
#include "kernel/geoaccess/PlanarGeometry.h"
#include "kernel/geoaccess/access/DataAccessBase.h"
#include "kernel/network/LinkerError.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kUnitMetres = 4.809543;
constexpr double kTileUnits = 254.0;

int32_t EffectiveMost(int32_t mostCandidates) {
    return mostCandidates < 1 ? linkcand::kUnlimitedCandidates : mostCandidates;
}

// Smallest angle between two headings, 0 to 180, across the north wrap: 350 and 10 differ by 340,
// which becomes 20. The repeated modulo keeps the value from going negative, and 360 counts as 0.
int32_t AngleDifference(int32_t a, int32_t b) {
    const int32_t difference = ((a - b + 360) % 360 + 360) % 360;
    return difference > 180 ? 360 - difference : difference;
}

} // namespace

int32_t AdmitCandidate(const LinkCandidateList& list, double distance, double factor,
                       int32_t mostCandidates) {
    const int32_t most = EffectiveMost(mostCandidates);
    if (list.empty()) {
        return linkcand::kFirst;
    }
    const double best = list.front().distance;
    // An equal distance isn't a new best, so in a single-candidate list the element found first
    // stays.
    if (distance < best) {
        return linkcand::kBest;
    }
    if (most == 1) {
        return linkcand::kRefused;
    }
    // With factor 1.5 and a best of 100, a distance of 149 may enter and 150 may not. A factor of
    // 1 or less switches this limit off.
    if (factor > 1.0 && distance >= factor * best) {
        return linkcand::kRefused;
    }
    if (std::cmp_greater_equal(list.size(), most) && distance >= list.back().distance) {
        return linkcand::kRefused;
    }
    return linkcand::kBetween;
}

void InsertCandidate(LinkCandidateList& list, const LinkCandidate& record, int32_t code,
                     double factor, int32_t mostCandidates) {
    const int32_t most = EffectiveMost(mostCandidates);
    // Any other code is used as it stands, so it has to come from AdmitCandidate for this same
    // distance and an unchanged list; a stale kFirst would append without sorting.
    if (code == linkcand::kAdmitFirst) {
        code = AdmitCandidate(list, record.distance, factor, mostCandidates);
    }
    if (code == linkcand::kRefused) {
        return;
    }
    if (code == linkcand::kFirst) {
        list.push_back(record);
        return;
    }
    if (code == linkcand::kBest && most == 1) {
        list.clear();
        list.push_back(record);
        return;
    }
    // Stopping at the first strictly greater distance puts the record behind equal ones and keeps
    // the list ascending, which the front and back tests in AdmitCandidate rely on.
    const auto place = std::find_if(list.begin(), list.end(), [&record](const LinkCandidate& c) {
        return c.distance > record.distance;
    });
    list.insert(place, record);
    // A new best lowers the limit for those already listed: with factor 1.5, a new 80 ahead of 100
    // and 140 sets it to 120, and 140 is dropped.
    if (code == linkcand::kBest && factor > 1.0) {
        const double limit = factor * record.distance;
        while (list.size() > 1 && list.back().distance > limit) {
            list.pop_back();
        }
    }
    while (std::cmp_greater(list.size(), most)) {
        list.pop_back();
    }
}

int32_t PieceHeading(double x1, double y1, double x2, double y2) {
    const double degrees = std::atan2(y2 - y1, x2 - x1) * kDegreesPerRadian + 0.5;
    const auto truncated = static_cast<int32_t>(std::trunc(degrees));
    return ((truncated + 450) % 360 + 360) % 360;
}

// directionInfo is written whatever the mode, so it can be 0 or 1 even when the answer is false.
// When the tolerance is wide enough for both directions to match, reverse wins and it is 0.
bool HeadingMatches(int32_t pieceHeading, int32_t locationHeading, int32_t tolerance,
                    int32_t directionMode, int16_t& directionInfo) {
    const bool forward = AngleDifference(pieceHeading, locationHeading) <= tolerance;
    const bool reverse = AngleDifference((pieceHeading + 180) % 360, locationHeading) <= tolerance;
    directionInfo = static_cast<int16_t>(reverse ? 0 : (forward ? 1 : -1));
    if (directionMode == 1) {
        return forward;
    }
    if (directionMode == 2) {
        return reverse;
    }
    return forward || reverse;
}

bool RectIntersects(const RangeRect& a, const RangeRect& b) {
    const auto overlaps = [](int32_t a1, int32_t a2, int32_t b1, int32_t b2) {
        // Ranges meet when the larger of their lower ends doesn't exceed the smaller of their
        // upper ends; equality counts as touching.
        return std::max(std::min(a1, a2), std::min(b1, b2)) <=
               std::min(std::max(a1, a2), std::max(b1, b2));
    };
    return overlaps(a.x1, a.x2, b.x1, b.x2) && overlaps(a.y1, a.y2, b.y1, b.y2);
}

int32_t ReleaseHeldDataAccess(CDataAccessBase*& held) {
    if (held == nullptr) {
        return 0;
    }
    const int32_t result = held->Unaccess();
    // Cleared even if the release reports an error, so a second call does nothing and returns 0.
    held = nullptr;
    return result;
}

int32_t SearchRingCount(double radius, double y) {
    const auto tileMetres =
        static_cast<int32_t>(std::trunc(kTileUnits * kUnitMetres * MercatorScale(y)));
    // A tile width that truncates to 0 would divide by zero below; only the centre is searched
    // then.
    if (tileMetres <= 0) {
        return 1;
    }
    // Where the scale is 1 a tile is 1221 metres wide, so a radius of 3000 gives 2.46 + 2.5,
    // truncated to 4 rings including the centre.
    return static_cast<int32_t>(std::trunc(radius / tileMetres + 2.5));
}

TileColumnRow RingTile(TileColumnRow centre, int32_t ring, int32_t step, int32_t side) {
    // Steps 0, 1, 2, 3 give offsets 0, +1, -1, +2. Each side thus reaches only one of its two
    // corners and the next side takes the other, so ring 2 yields its 16 tiles once each.
    const int32_t h = (step + 1) / 2;
    const int32_t s = (step % 2 == 0) ? -1 : 1;
    switch (side) {
    case 0:
        return {centre.x + s * h, centre.y + ring};
    case 1:
        return {centre.x + ring, centre.y - s * h};
    case 2:
        return {centre.x - s * h, centre.y - ring};
    default:
        return {centre.x - ring, centre.y + s * h};
    }
}

int32_t SmartMainNodeRadius(const LinkerParameter& parameters, int32_t segmentResult,
                            int32_t waypointType) {
    const bool startOrDestination = waypointType == 0 || waypointType == 2;
    // A nonzero SmartNCCheckOnlyForVias withholds the highway radius from types 0 and 2 only.
    if (segmentResult == linkerr::NearHighway &&
        !(parameters.SmartNCCheckOnlyForVias != 0 && startOrDestination)) {
        return parameters.SmartNC0MainNodeDistance;
    }
    return parameters.SmartMainNodeDistance;
}

bool IsHeadingTestActive(const LinkerParameter& parameters, bool considerRestrictions,
                         int16_t locationHeading) {
    return considerRestrictions && parameters.IsHeadingToleranceActive() && locationHeading != -1;
}

// Unlike IsHeadingTestActive this ignores the restrictions switch, so a bad heading is refused
// even when restrictions are off.
int32_t CheckLocationHeading(const LinkerParameter& parameters, int16_t locationHeading) {
    if (parameters.IsHeadingToleranceActive() && locationHeading != -1 &&
        (locationHeading < 0 || locationHeading > 360)) {
        LogText("Router", loglevel::Error, "Invalid heading at location.");
        return linkerr::InvalidLocation;
    }
    return 0;
}

void ScaleToRecordedLength(double& fromStart, double& toEnd, uint16_t recordedLength) {
    // The sum is taken before either length is overwritten, as both need the original total: 30
    // and 90 with a recorded length of 60 become 15 and 45.
    const double sum = fromStart + toEnd;
    if (sum > 0.0) {
        fromStart = fromStart * recordedLength / sum;
        toEnd = toEnd * recordedLength / sum;
    }
}
