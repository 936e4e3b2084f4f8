#pragma once
// The linker's candidate list: the nearest network elements found for one location, kept in
// ascending distance (a new one behind equal distances), trimmed by a most-candidates count
// and a distance factor relative to the best one. Also the heading comparison of a segment's
// shape piece with a location's direction of travel.

#include "kernel/network/LinkerTypes.h"

#include <cstdint>
#include <list>

class CDataAccessBase;

struct LinkCandidate {
    int16_t countryIndex = 0;
    uint32_t tileNumber = 0;
    int16_t elementIndex = 0;
    double distance = 0.0;
    // Segments: lengths from the segment start to the link point and on to the end, in the
    // segment's recorded length unit, and that recorded length.
    double lengthFromStart = 0.0;
    double lengthToEnd = 0.0;
    uint16_t recordedLength = 0;
    LinkPoint linkPoint;
    // Segments: the heading result; 0 for nodes and main nodes.
    int16_t directionInfo = -1;
    uint16_t startNode = 0;
    uint8_t startBorder = 0;
    uint16_t endNode = 0;
    uint8_t endBorder = 0;
    uint8_t networkClass = 0;
    bool ramp = false;
    int32_t directionMode = 0;
};

using LinkCandidateList = std::list<LinkCandidate>;

namespace linkcand {
// Admission codes.
inline constexpr int32_t kRefused = 0;
inline constexpr int32_t kFirst = 1;
inline constexpr int32_t kBetween = 2;
inline constexpr int32_t kBest = 3;
// Most candidates below 1 stand for this many.
inline constexpr int32_t kUnlimitedCandidates = 200;
// InsertCandidate computes the admission itself.
inline constexpr int32_t kAdmitFirst = -1;
} // namespace linkcand

// Whether a candidate at distance may enter the list: 1 into an empty list, 3 ahead of the
// best, 2 somewhere behind it, 0 not at all (a single-candidate list that already has its
// best, beyond factor times the best when the factor is above 1, or a full list and not
// nearer than its last).
int32_t AdmitCandidate(const LinkCandidateList& list, double distance, double factor,
                       int32_t mostCandidates);

// Puts the record into the list under the admission code (computed first for kAdmitFirst; 0
// leaves the list alone) and trims the list to factor and count.
void InsertCandidate(LinkCandidateList& list, const LinkCandidate& record, int32_t code,
                     double factor, int32_t mostCandidates);

// Heading in degrees (0 north, clockwise) of the piece from (x1, y1) to (x2, y2).
int32_t PieceHeading(double x1, double y1, double x2, double y2);

// Compares a piece heading with a location heading under the tolerance. directionInfo: 0 the
// reverse direction matches, 1 only the forward direction, -1 neither. The answer: for
// direction mode 1 the forward match, for mode 2 the reverse match, otherwise either.
bool HeadingMatches(int32_t pieceHeading, int32_t locationHeading, int32_t tolerance,
                    int32_t directionMode, int16_t& directionInfo);

// Rectangles given by their x and y ranges, each range in either order.
struct RangeRect {
    int32_t x1 = 0;
    int32_t x2 = 0;
    int32_t y1 = 0;
    int32_t y2 = 0;
};

// True when the two rectangles overlap or touch on both axes.
bool RectIntersects(const RangeRect& a, const RangeRect& b);

// Gives back the use of a held map data object and clears the holder; the release's result,
// or 0 when nothing was held.
int32_t ReleaseHeldDataAccess(CDataAccessBase*& held);

struct TileColumnRow {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const TileColumnRow&) const = default;
};

// How many rings of tiles around the centre tile a search of radius metres at map y visits
// (the centre counting as the first).
int32_t SearchRingCount(double radius, double y);

// The tile of ring k (1 and up), step j (0 .. 2k - 1) and side d (0 .. 3) around the centre:
// each side starts in its middle and alternates outwards (offsets 0, +1, -1, +2, ...).
TileColumnRow RingTile(TileColumnRow centre, int32_t ring, int32_t step, int32_t side);

// The main-node radius of a smart link after its segment search: the wide highway radius
// when the nearest segment is a highway or ramp (segmentResult linkerr::NearHighway) unless
// that case is kept for vias and the waypoint is a start or destination.
int32_t SmartMainNodeRadius(const LinkerParameter& parameters, int32_t segmentResult,
                            int32_t waypointType);

// The heading test runs with restrictions on, an active tolerance and a location heading.
bool IsHeadingTestActive(const LinkerParameter& parameters, bool considerRestrictions,
                         int16_t locationHeading);

// A location's heading, when the heading test looks at it, must be -1 or within 0..360:
// 0, or linkerr::InvalidLocation (logged "Invalid heading at location.").
int32_t CheckLocationHeading(const LinkerParameter& parameters, int16_t locationHeading);

// Metre lengths along a segment scaled to its recorded length; unchanged when they sum to 0.
void ScaleToRecordedLength(double& fromStart, double& toEnd, uint16_t recordedLength);
