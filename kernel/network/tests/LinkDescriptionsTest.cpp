#include "kernel/network/LinkDescriptions.h"
#include "kernel/network/LinkerError.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct NodeCase {
    int32_t waypointType;
    int32_t directionMode;
    int32_t marks;
    int32_t expected;
};

TEST(LinkedNodeChoiceTest, RowsByWaypointTypeAndDirectionMode) {
    using namespace linkdesc;
    const std::vector<NodeCase> cases = {
        // Start and destination on a segment closed in direction 0 (mode 2), and in direction 1.
        {0, 2, 0, kEndOnly},
        {2, 2, 0, kStartOnly},
        {0, 1, 0, kStartOnly},
        {2, 1, 0, kEndOnly},
        // The reference node decides on an open segment.
        {0, 0, 1, kEndOnly},
        {0, 0, 2, kStartOnly},
        {2, 0, 1, kStartOnly},
        {2, 0, 2, kEndOnly},
        {0, 0, 0, kBothNodes},
        // Vias take both ends of a one-way segment; a type without a role cannot.
        {1, 1, 0, kBothNodes},
        {3, 2, 0, kBothNodes},
        {4, 1, 0, kBothNodes},
        {6, 1, 0, linkerr::Unknown},
        {6, 0, 0, kBothNodes},
        // Marks naming the closed end, and both ends marked.
        {1, 1, 1, linkerr::InvalidDirectionNode},
        {1, 2, 2, linkerr::InvalidDirectionNode},
        {1, 0, 3, linkerr::InvalidSegmentNodes},
    };
    for (const NodeCase& c : cases) {
        EXPECT_EQ(ChooseLinkedNodes(c.waypointType, c.directionMode, c.marks), c.expected)
            << "type " << c.waypointType << " mode " << c.directionMode << " marks " << c.marks;
    }
}

TEST(LinkedNodeChoiceTest, AMissingEndNodeMarksThatEnd) {
    using linkdesc::kNoNode;
    EXPECT_EQ(SegmentNodeMarks(0, 10, kNoNode), 2);
    EXPECT_EQ(ChooseLinkedNodes(0, 0, SegmentNodeMarks(0, 10, kNoNode)), linkdesc::kStartOnly);
    EXPECT_EQ(SegmentNodeMarks(0, kNoNode, 10), 1);
    EXPECT_EQ(SegmentNodeMarks(1, kNoNode, 10), 1);
    EXPECT_EQ(SegmentNodeMarks(1, 10, kNoNode), 3);
}

TEST(SegmentLengthSplitTest, RoundingLossIsSharedSoBothLengthsMakeTheRecordedLength) {
    const SplitLengths both = SplitSegmentLength(30.4, 69.4, 100, linkdesc::kBothNodes);
    EXPECT_EQ(both.length1, 30);
    EXPECT_EQ(both.length2, 70);
    const SplitLengths start = SplitSegmentLength(30.4, 69.4, 100, linkdesc::kStartOnly);
    EXPECT_EQ(start.length1, 30);
    EXPECT_EQ(start.length2, 0);
    const SplitLengths end = SplitSegmentLength(30.4, 69.4, 100, linkdesc::kEndOnly);
    EXPECT_EQ(end.length1, 70);
    EXPECT_EQ(end.length2, 0);
    // A loss of 3 goes 1 to the start side and 2 to the end side; an excess is kept.
    const SplitLengths lost = SplitSegmentLength(10.0, 10.0, 23, linkdesc::kBothNodes);
    EXPECT_EQ(lost.length1, 11);
    EXPECT_EQ(lost.length2, 12);
    const SplitLengths excess = SplitSegmentLength(60.0, 60.0, 100, linkdesc::kBothNodes);
    EXPECT_EQ(excess.length1, 60);
    EXPECT_EQ(excess.length2, 60);
}

} // namespace
