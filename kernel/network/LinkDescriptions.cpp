/*
 * Decides which ends of a segment a route may use and how its length divides at the link point.
 * SegmentNodeMarks encodes the missing ends, ChooseLinkedNodes turns such marks into a direction
 * code or an error, and SplitSegmentLength reads a direction code to pick which lengths to report.
 * No state is kept between calls.
 */
#include "kernel/network/LinkDescriptions.h"

#include "common/log/LogClient.h"
#include "kernel/network/LinkerError.h"

#include <cmath>

namespace {

constexpr const char* kChannel = "Router";

// Also true for types 0 and 2, but for direction modes 1 and 2 ChooseLinkedNodes has answered
// those types before it asks.
bool IsRoleless(int32_t waypointType) {
    return waypointType != 1 && waypointType != 3 && waypointType != 4;
}

} // namespace

int32_t SegmentNodeMarks(int32_t referenceMark, uint16_t startNode, uint16_t endNode) {
    int32_t marks = referenceMark;
    // The marks are OR-ed: reference mark 1 with a missing start stays 1, while reference mark 2
    // with a missing start becomes 3, which ChooseLinkedNodes refuses.
    if (startNode == linkdesc::kNoNode) {
        marks |= 1;
    }
    if (endNode == linkdesc::kNoNode) {
        marks |= 2;
    }
    return marks;
}

int32_t ChooseLinkedNodes(int32_t waypointType, int32_t directionMode, int32_t nodeMarks) {
    if (nodeMarks == 3) {
        LogText(kChannel, loglevel::Error, "Invalid segment nodes.");
        return linkerr::InvalidSegmentNodes;
    }
    if ((directionMode == 2 && nodeMarks == 2) || (directionMode == 1 && nodeMarks == 1)) {
        LogText(kChannel, loglevel::Error, "Invalid direction node.");
        return linkerr::InvalidDirectionNode;
    }
    const int32_t g = directionMode;
    const int32_t e = nodeMarks;
    // Mode 2 with marks 2 and mode 1 with marks 1 were refused above, so the two tests for a type
    // can't both hold and their order doesn't matter.
    if (waypointType == 0 && (g == 2 || e == 1)) {
        return linkdesc::kEndOnly;
    }
    if (waypointType == 2 && (g == 1 || e == 2)) {
        return linkdesc::kEndOnly;
    }
    if (waypointType == 0 && (g == 1 || e == 2)) {
        return linkdesc::kStartOnly;
    }
    if (waypointType == 2 && (g == 2 || e == 1)) {
        return linkdesc::kStartOnly;
    }
    if (g == 0 || !IsRoleless(waypointType)) {
        return linkdesc::kBothNodes;
    }
    LogText(kChannel, loglevel::Error, "Unknown error.");
    return linkerr::Unknown;
}

SplitLengths SplitSegmentLength(double fromStart, double toEnd, uint16_t recordedLength,
                                int32_t linkedDirection) {
    auto l = static_cast<int32_t>(std::trunc(fromStart + 0.5));
    auto o = static_cast<int32_t>(std::trunc(toEnd + 0.5));
    const int32_t lost = static_cast<int32_t>(recordedLength) - o - l;
    // An odd unit goes to the end side: with recorded length 10, inputs 3.2 and 6.3 round to 3 and
    // 6, and the lost unit makes them 3 and 7.
    if (lost > 0) {
        l += lost / 2;
        o += (lost + 1) / 2;
    }
    SplitLengths lengths;
    if (linkedDirection == linkdesc::kStartOnly) {
        lengths.length1 = l;
    } else if (linkedDirection == linkdesc::kEndOnly) {
        // With a single linked node its length goes into length1, whichever end it is, and length2
        // stays 0.
        lengths.length1 = o;
    } else if (linkedDirection == linkdesc::kBothNodes) {
        lengths.length1 = l;
        lengths.length2 = o;
    }
    return lengths;
}

uint32_t StepTileNumber(uint32_t tile, uint8_t borderCode) {
    constexpr uint32_t kColumn = 0x10000;
    // The codes add to the packed halves: tile 0x00050007 with code 2 gives 0x00060008.
    switch (borderCode) {
    case 1:
        return tile + kColumn;
    case 2:
        return tile + kColumn + 1;
    case 3:
        return tile + 1;
    default:
        return tile;
    }
}
