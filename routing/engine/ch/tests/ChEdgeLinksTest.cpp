// The edge links member: walks written by the data tool's writer are found again with both ends
// of every link, across tiles and countries; the cheapest walk to a node wins; nodes the tool
// did not walk and damaged members are told apart from walks that reach nowhere.

#include "routing/engine/ch/ChEdgeLinks.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace kx {
namespace {

ChKxNode At(uint16_t country, uint32_t tile, uint16_t index) {
    return ChKxNode{country, tile, index};
}

ChWalkStep Step(ChKxNode link, ChKxNode from, ChKxNode to, bool along, bool connections) {
    return ChWalkStep{along ? ChNetLink{link, from, to} : ChNetLink{link, to, from}, along,
                      connections};
}

// Graph node 0 at A: a walk of two steps into another tile and country, driven against the
// second link, and a dearer one-step walk to the same end; graph node 1 was not walked; graph
// node 2 has one walk to B; graph node 3 has none.
const ChKxNode kA = At(49, 0x00010002, 5);
const ChKxNode kMid = At(49, 0x00010003, 0);
const ChKxNode kEnd = At(50, 0x00020003, 65535);
const ChKxNode kB = At(49, 0x00010002, 6);

std::string Written(bool banned = false) {
    ChEdgeLinksWriter writer(banned);
    writer.BeginNode(0);
    writer.AddWalk(1, 70, kA,
                   {Step(At(49, 0x00010002, 3), kA, kMid, true, true),
                    Step(At(50, 0x00020003, 9), kMid, kEnd, false, false)});
    writer.AddWalk(2, 90, kA, {Step(At(49, 0x00010002, 4), kA, kEnd, true, true)});
    writer.AddWalk(0, 40, kA, {Step(At(49, 0x00010002, 7), kA, kB, false, true)});
    writer.BeginNode(2);
    writer.AddWalk(0, 10, kB, {Step(At(49, 0x00010002, 7), kB, kA, true, false)});
    writer.BeginNode(3);
    return writer.Finish(5);
}

bool SameSteps(const std::vector<ChWalkStep>& a, const std::vector<ChWalkStep>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (!(a[i].link.id == b[i].link.id && a[i].link.first == b[i].link.first &&
              a[i].link.second == b[i].link.second && a[i].along == b[i].along &&
              a[i].leftHasConnections == b[i].leftHasConnections)) {
            return false;
        }
    }
    return true;
}

TEST(ChEdgeLinks, WalksAreFoundWithBothEndsOfTheirLinks) {
    std::string why;
    const auto links = ChEdgeLinks::Parse(Written(true), 5, why);
    ASSERT_NE(links, nullptr) << why;
    EXPECT_TRUE(links->BannedTurns());
    std::vector<ChWalkStep> steps;
    ASSERT_EQ(links->Find(0, kA, kEnd, 1000, steps), ChEdgeLinks::Lookup::Found);
    EXPECT_TRUE(SameSteps(steps, {Step(At(49, 0x00010002, 3), kA, kMid, true, true),
                                  Step(At(50, 0x00020003, 9), kMid, kEnd, false, false)}));
    ASSERT_EQ(links->Find(0, kA, kB, 1000, steps), ChEdgeLinks::Lookup::Found);
    EXPECT_TRUE(SameSteps(steps, {Step(At(49, 0x00010002, 7), kA, kB, false, true)}));
    // The cheaper walk to the end is above the bound: the dearer one is not either.
    EXPECT_EQ(links->Find(0, kA, kEnd, 69, steps), ChEdgeLinks::Lookup::NoneReaches);
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(links->Find(0, kA, kMid, 1000, steps), ChEdgeLinks::Lookup::NoneReaches);
    EXPECT_EQ(links->Find(1, kA, kB, 1000, steps), ChEdgeLinks::Lookup::NotMade);
    EXPECT_EQ(links->Find(2, kB, kA, 1000, steps), ChEdgeLinks::Lookup::Found);
    EXPECT_EQ(links->Find(3, kB, kA, 1000, steps), ChEdgeLinks::Lookup::NoneReaches);
    // Nodes after the last one begun were not walked; past the count there is nothing.
    EXPECT_EQ(links->Find(4, kB, kA, 1000, steps), ChEdgeLinks::Lookup::NotMade);
    EXPECT_EQ(links->Find(5, kB, kA, 1000, steps), ChEdgeLinks::Lookup::NotMade);
}

TEST(ChEdgeLinks, EqualWalksGiveTheFirst) {
    ChEdgeLinksWriter writer(false);
    writer.BeginNode(0);
    writer.AddWalk(0, 30, kA, {Step(At(49, 0x00010002, 1), kA, kB, true, false)});
    writer.AddWalk(1, 30, kA, {Step(At(49, 0x00010002, 2), kA, kB, true, false)});
    std::string why;
    const auto links = ChEdgeLinks::Parse(writer.Finish(1), 1, why);
    ASSERT_NE(links, nullptr) << why;
    EXPECT_FALSE(links->BannedTurns());
    std::vector<ChWalkStep> steps;
    ASSERT_EQ(links->Find(0, kA, kB, 30, steps), ChEdgeLinks::Lookup::Found);
    ASSERT_EQ(steps.size(), 1U);
    EXPECT_EQ(steps[0].link.id.index, 1);
}

// Graph node 0 at A with three one-step walks to B: of cost 50, 30 and `lastCost`; with
// `brokenLast` the last walk's step is marked as lying in another tile, whose place would be
// read past the node's bytes; the check sum is set again, so that the member is taken and only
// the walk fails to read back.
std::string ThreeWalks(int32_t lastCost, bool brokenLast) {
    ChEdgeLinksWriter writer(false);
    writer.BeginNode(0);
    writer.AddWalk(0, 50, kA, {Step(At(49, 0x00010002, 1), kA, kB, true, false)});
    writer.AddWalk(1, 30, kA, {Step(At(49, 0x00010002, 2), kA, kB, true, false)});
    writer.AddWalk(2, lastCost, kA, {Step(At(49, 0x00010002, 3), kA, kB, true, false)});
    std::string bytes = writer.Finish(1);
    if (brokenLast) {
        // Each walk: position, count, cost (4), one step of bits, link and node (5).
        constexpr size_t kWalk = 11;
        bytes[ChEdgeLinks::kHeaderSize + 8 + 2 * kWalk + 6] |= 0x02;
        const auto* tail = reinterpret_cast<const Bytef*>(bytes.data()) + ChEdgeLinks::kHeaderSize;
        const auto crc = static_cast<uint32_t>(
            crc32(crc32(0L, Z_NULL, 0), tail,
                  static_cast<uInt>(bytes.size() - ChEdgeLinks::kHeaderSize)));
        for (size_t i = 0; i < 4; ++i) {
            bytes[24 + i] = static_cast<char>(static_cast<uint8_t>(crc >> (8 * i)));
        }
    }
    return bytes;
}

TEST(ChEdgeLinks, ACheaperLaterWalkWinsAndAnUnreadableOneMakesTheNodeNotMade) {
    struct Case {
        const char* what;
        int32_t lastCost;
        bool broken;
        ChEdgeLinks::Lookup lookup;
        uint16_t link; // of the walk found
    };
    const std::vector<Case> cases = {
        {"the second, cheaper walk", 40, false, ChEdgeLinks::Lookup::Found, 2},
        {"the last, cheapest walk", 20, false, ChEdgeLinks::Lookup::Found, 3},
        {"a dearer walk that cannot be read", 60, true, ChEdgeLinks::Lookup::NotMade, 0},
        {"a cheaper walk that cannot be read", 10, true, ChEdgeLinks::Lookup::NotMade, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        const auto links = ChEdgeLinks::Parse(ThreeWalks(c.lastCost, c.broken), 1, why);
        ASSERT_NE(links, nullptr) << why;
        std::vector<ChWalkStep> steps;
        ASSERT_EQ(links->Find(0, kA, kB, 1000, steps), c.lookup);
        if (c.lookup == ChEdgeLinks::Lookup::Found) {
            EXPECT_TRUE(SameSteps(steps, {Step(At(49, 0x00010002, c.link), kA, kB, true, false)}));
        } else {
            EXPECT_TRUE(steps.empty());
        }
    }
}

TEST(ChEdgeLinks, DamagedOrForeignMembersAreRefused) {
    const std::string good = Written();
    struct Case {
        const char* what;
        size_t at; // byte changed
        int delta; // added to it
        uint32_t nodes = 5;
    };
    const std::vector<Case> cases = {
        {"magic", 0, 1},
        {"version", 8, 1},
        {"node count", 16, 1},
        {"body length", 20, 1},
        {"check sum", 24, 1},
        {"index", ChEdgeLinks::kHeaderSize + 4, 1},
        {"body", good.size() - 3, 1},
        {"another mapping", 0, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        bytes[c.at] = static_cast<char>(bytes[c.at] + c.delta);
        std::string why;
        EXPECT_EQ(ChEdgeLinks::Parse(bytes, c.nodes, why), nullptr);
        EXPECT_FALSE(why.empty());
    }
    std::string why;
    EXPECT_EQ(ChEdgeLinks::Parse(good.substr(0, good.size() - 1), 5, why), nullptr);
    EXPECT_EQ(ChEdgeLinks::Parse(std::string(), 0, why), nullptr);
    EXPECT_NE(ChEdgeLinks::Parse(good, 5, why), nullptr);
}

// A member of a country-sized network (megabytes, held apart from the heap) reads back as a
// small one does: every node's walk, with a node reached in another tile now and then and the
// last node's walk at the member's end.
TEST(ChEdgeLinks, ALargeMemberIsReadAsWritten) {
    constexpr uint32_t kNodes = 120000;
    const auto origin = [](uint32_t v) {
        return At(49, 0x00010000 + v / 2, static_cast<uint16_t>(v % 2));
    };
    const auto end = [&](uint32_t v) {
        return v % 7 == 0 ? At(50, 0x00020000 + v, 3) : origin(v + 1);
    };
    const auto step = [&](uint32_t v) {
        return Step(At(49, 0x00010000 + v / 2, static_cast<uint16_t>(v % 5)), origin(v), end(v),
                    v % 2 == 0, v % 3 == 0);
    };
    ChEdgeLinksWriter writer(false);
    for (uint32_t v = 0; v < kNodes; ++v) {
        writer.BeginNode(v);
        writer.AddWalk(static_cast<uint8_t>(v % 3), static_cast<int32_t>(v % 1000), origin(v),
                       {step(v)});
    }
    std::string bytes = writer.Finish(kNodes);
    ASSERT_GT(bytes.size(), size_t{2} << 20);
    std::string why;
    const auto links = ChEdgeLinks::Parse(std::move(bytes), kNodes, why);
    ASSERT_NE(links, nullptr) << why;
    std::vector<ChWalkStep> steps;
    for (uint32_t v = 0; v < kNodes; v += v < 64 ? 1 : 997) {
        SCOPED_TRACE(v);
        ASSERT_EQ(links->Find(v, origin(v), end(v), 1000, steps), ChEdgeLinks::Lookup::Found);
        EXPECT_TRUE(SameSteps(steps, {step(v)}));
        EXPECT_EQ(links->Find(v, origin(v), At(51, 1, 1), 1000, steps),
                  ChEdgeLinks::Lookup::NoneReaches);
    }
    ASSERT_EQ(links->Find(kNodes - 1, origin(kNodes - 1), end(kNodes - 1), 1000, steps),
              ChEdgeLinks::Lookup::Found);
    EXPECT_TRUE(SameSteps(steps, {step(kNodes - 1)}));
    EXPECT_EQ(links->Find(kNodes, origin(0), end(0), 1000, steps), ChEdgeLinks::Lookup::NotMade);
}

} // namespace
} // namespace kx
