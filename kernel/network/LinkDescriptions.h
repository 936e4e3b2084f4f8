#pragma once
// How a linked segment's ends are chosen and its length split: which routing nodes a route
// may start from or arrive at, given the waypoint's role, the segment's one-way state and
// the location's reference node.

#include <cstdint>

namespace linkdesc {
// A segment end without a node.
inline constexpr uint16_t kNoNode = 4095;
// Linked-node directions.
inline constexpr int32_t kStartOnly = 1;
inline constexpr int32_t kEndOnly = 2;
inline constexpr int32_t kBothNodes = 3;
} // namespace linkdesc

// Node marks of a segment for the linked-node choice: referenceMark (0 no reference node, 1
// the reference node is the segment's start node, 2 its end node), with 1 added for a start
// end without a node and 2 for an end without a node.
int32_t SegmentNodeMarks(int32_t referenceMark, uint16_t startNode, uint16_t endNode);

// The linked-node direction (1, 2 or 3) for the waypoint type, the segment's direction mode
// and the node marks, or a linkerr:: code: InvalidSegmentNodes for marks 3,
// InvalidDirectionNode when the marked node is the closed one, Unknown for a one-way segment
// and a waypoint type that names no role.
int32_t ChooseLinkedNodes(int32_t waypointType, int32_t directionMode, int32_t nodeMarks);

struct SplitLengths {
    int32_t length1 = 0;
    int32_t length2 = 0;
};

// The lengths from the link point to the linked nodes in the segment's recorded length unit.
// Both are rounded and what rounding lost of the recorded length is shared out, so that for
// both nodes length1 + length2 is the recorded length.
SplitLengths SplitSegmentLength(double fromStart, double toEnd, uint16_t recordedLength,
                                int32_t linkedDirection);

// The tile of a segment end from the segment's tile and the end's border code: 1 the next
// column, 2 the next column and row, 3 the next row (the column is the high half of the
// number); 0 the tile itself.
uint32_t StepTileNumber(uint32_t tile, uint8_t borderCode);
