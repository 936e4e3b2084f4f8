/*
 * Checks the binary form of a search graph by writing a three-node graph to a string and reading
 * it back, whole, canceled or damaged. The damaged copies each differ from a good one in a single
 * place or in the stated file size. A read that is canceled or finds a bad word must leave the
 * graph without nodes.
 */
#include "routing/engine/ContractionHierarchiesTools/SearchGraph.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace chtools {
namespace {

SearchGraph Triangle() {
    SearchGraph graph;
    // The edges of node v are those from firstEdge[v] up to, but not including, firstEdge[v + 1]:
    // node 0 has edges 0 and 1, node 1 has edge 2, node 2 has none. The last entry equals the edge
    // count.
    graph.firstEdge = {0, 2, 3, 3};
    graph.edges = {{1, 10, 100, 1000}, {2, 30, 300, 3000}, {2, 15, 150, 1500}};
    return graph;
}

std::string Bytes(const SearchGraph& graph) {
    std::ostringstream out;
    WriteSearchGraph(out, graph);
    return out.str();
}

// The file size is passed apart from the bytes so that a test can state one that does not match
// them.
GraphRead Read(const std::string& bytes, SearchGraph& graph, uint64_t fileBytes) {
    std::istringstream in(bytes);
    return ReadSearchGraph(in, fileBytes, graph, {});
}

void PutWord(std::string& bytes, size_t offset, uint32_t value) {
    std::memcpy(bytes.data() + offset, &value, 4);
}

TEST(SearchGraphTest, WrittenGraphReadsBack) {
    const std::string bytes = Bytes(Triangle());
    // A 28-byte header, four firstEdge words and three edges of 24 bytes: 28 + 16 + 72 = 116.
    EXPECT_EQ(28u + 4 * 4 + 24 * 3, bytes.size());
    EXPECT_EQ(0, bytes.compare(0, 8, "CvChSrGr"));
    SearchGraph graph;
    std::vector<int32_t> seen;
    std::istringstream in(bytes);
    ASSERT_EQ(GraphRead::Ok, ReadSearchGraph(in, bytes.size(), graph, [&](int32_t p) {
                  seen.push_back(p);
                  return true;
              }));
    EXPECT_EQ(3u, graph.NodeCount());
    EXPECT_EQ(Triangle().firstEdge, graph.firstEdge);
    EXPECT_EQ(1500, graph.edges[2].time);
    EXPECT_EQ(0, seen.front());
    EXPECT_EQ(100, seen.back());

    std::istringstream again(bytes);
    EXPECT_EQ(GraphRead::Canceled,
              ReadSearchGraph(again, bytes.size(), graph, [](int32_t) { return false; }));
    // The graph was filled by the first read, so this shows that canceling also drops earlier
    // contents.
    EXPECT_EQ(0u, graph.NodeCount());
}

TEST(SearchGraphTest, CountsAreCheckedBeforeAnythingIsAllocated) {
    const std::string good = Bytes(Triangle());
    SearchGraph graph;
    EXPECT_EQ(GraphRead::Bad, Read(good, graph, good.size() - 1)); // file shorter than member
    struct Case {
        size_t offset;
        uint32_t value;
    };
    // Offsets below 28 hit the header, 28 and 40 the first and last firstEdge words, and 44
    // onwards the first edge. For example, 4 at offset 40 claims more than the three edges
    // present, and 3 at offset 44 names a node beyond the last, 2.
    for (const Case c :
         {Case{8, 1}, Case{12, 0x7FFFFFFF}, Case{16, 0x7FFFFFFF}, Case{20, 1}, Case{28, 1},
          Case{40, 4}, Case{44, 3}, Case{60, 3}, Case{48, 0xFFFFFFFF}, Case{64, 0}}) {
        std::string bad = good;
        PutWord(bad, c.offset, c.value);
        EXPECT_EQ(GraphRead::Bad, Read(bad, graph, bad.size())) << c.offset;
        EXPECT_EQ(0u, graph.NodeCount()) << c.offset;
    }
    std::string magic = good;
    magic[0] = 'X';
    EXPECT_EQ(GraphRead::Bad, Read(magic, graph, magic.size()));
}

} // namespace
} // namespace chtools
