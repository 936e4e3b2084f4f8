/*
 * Tests the record store from single inserts up to searches over several tables. Each category has
 * its own tree of rectangles: Insert puts a record into the block of the smallest node that holds
 * it, a full leaf is halved, and a leaf that cannot be halved chains another block. GeoTreeIO
 * writes the 256 trees into a chain of blocks and loads them again, while cursors and range
 * predicates walk the blocks for a query. Rectangles are given as left, top, right, bottom, with
 * top the larger y. Tests pick block and name sizes so that splits, chains and limits fall at
 * known places.
 */
#include "rasterviewer/storage/GeoTable.h"

#include "rasterviewer/storage/GeoTreeIO.h"
#include "rasterviewer/storage/RasterRangePredicate.h"
#include "rasterviewer/storage/tests/StorageTestSupport.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/RecordingLog.h"
#include "testing/writers/RasterDatabaseWriter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace rasterviewer {
namespace {

using testsupport::FileBytes;
using testsupport::IntAt;
using testsupport::PatchInt;

// The name length sets the stored size, 18 bytes plus the name: 100 letters give a record of 118
// bytes. The fill letter tells records apart after a walk.
RasterRecord MakeRecord(int32_t category, const GeoRect& rect, size_t nameLength = 5,
                        char fill = 'r') {
    RasterRecord record;
    record.SetCategory(category);
    record.SetRect(rect);
    record.SetName(std::string(nameLength, fill));
    return record;
}

// A tile of category 2, named after the order in which its corners are given.
RasterRecord MakeTile(const char* name, const GeoRect& given) {
    RasterRecord record;
    record.SetCategory(2);
    record.SetRect(given);
    record.SetName(name);
    return record;
}

// Every record of the category, in the order of a whole-extent walk.
std::vector<std::string> Walk(GeoTable& table, int32_t category) {
    RasterRangePredicate search({&table}, {{-2147483647, 2147483647}, {2147483647, -2147483647}},
                                geoquery::tokRECTANGLE, category, category, false, 1);
    // The search is reset to its start before the first FetchNext.
    search.Reset();
    RasterRecord record;
    std::vector<std::string> names;
    while (search.FetchNext(record)) {
        names.push_back(record.GetName());
    }
    return names;
}

class GeoTableTest : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return m_folder.File(name); }
    ScratchFolder m_folder{"rvtable"};
};

TEST_F(GeoTableTest, CreatedAndClosedWithoutRecordsIsTheTypedEmptyDatabase) {
    GeoTable table;
    ASSERT_TRUE(table.Create(Path("e.rvDB"), {100, 200, 300, 50}, 131072, {}));
    uint8_t lowest = 1;
    uint8_t highest = 1;
    // A new table reports the full range 0 to 255. Closed without records it stores the empty
    // range, lowest 255 above highest 0, and GetCategories then answers false. Both variables
    // start at 1 so that an untouched one would show.
    EXPECT_TRUE(table.GetCategories(lowest, highest));
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 255);
    EXPECT_EQ(table.Close(), 1);
    EXPECT_EQ(FileBytes(Path("e.rvDB")),
              fixtures::EmptyRasterDatabaseBytes(131072, 100, 200, 300, 50));
    ASSERT_TRUE(table.Open(Path("e.rvDB"), 0));
    EXPECT_FALSE(table.GetCategories(lowest, highest));
    EXPECT_EQ(lowest, 255);
    EXPECT_EQ(highest, 0);
    EXPECT_TRUE(Walk(table, 3).empty());
    table.Close();
}

TEST_F(GeoTableTest, CreateRefusesReversedRectanglesAndInsertRefusesRecordsOutsideTheBounds) {
    GeoTable table;
    // Refused in turn: left beyond right, top below bottom, and a category range whose first is
    // above its last.
    EXPECT_FALSE(table.Create(Path("r.rvDB"), {10, 0, 0, -5}, 4096, {}));
    EXPECT_FALSE(table.Create(Path("r.rvDB"), {0, -5, 10, 0}, 4096, {}));
    EXPECT_FALSE(table.Create(Path("r.rvDB"), {0, 10, 10, 0}, 4096, {1, 0}));
    ASSERT_TRUE(table.Create(Path("r.rvDB"), {0, 10, 10, 0}, 131072, {}));
    EXPECT_EQ(table.Insert(MakeRecord(1, {5, 11, 6, 5})), -1);
    EXPECT_GE(table.Insert(MakeRecord(1, {0, 10, 10, 0})), 0);
    EXPECT_GE(table.Insert(MakeRecord(1, {10, 10, 10, 10})), 0);
    // The largest record is 131008 bytes, 64 less than the 131072-byte block; one byte more is
    // refused.
    EXPECT_GE(table.Insert(MakeRecord(1, {0, 10, 10, 0}, 131008 - 18)), 0);
    EXPECT_EQ(table.Insert(MakeRecord(1, {0, 10, 10, 0}, 131009 - 18)), -1);
    // Corners in the other order (a list that gives the lower corner first) are stored.
    EXPECT_GE(table.Insert(MakeRecord(2, {2, 3, 8, 7})), 0);
    EXPECT_GE(table.Insert(MakeRecord(2, {8, 10, 2, 0})), 0);
    GeoTableCursor cursor;
    cursor.Init(2, 2, {&table}, {0, 10, 10, 0});
    std::unique_ptr<LeafBlockRef> block;
    ASSERT_TRUE(cursor.NextBlock(block));
    EXPECT_EQ(block->GetCount(), 2);
    // The block reference is dropped before the table closes, so that no block is still held then.
    block.reset();
    EXPECT_EQ(table.Close(), 1);
    GeoTable line;
    // Bounds of zero width are valid; equal edges do not count as reversed.
    EXPECT_TRUE(line.Create(Path("l.rvDB"), {5, 10, 5, 0}, 4096, {}));
    line.Close();
}

// A tile given by any two opposite corners, in any order, covers the same area: a search finds
// it wherever that area meets the query, also after the leaves around it were split.
TEST_F(GeoTableTest, ATileGivenByItsCornersInAnyOrderIsFoundWhereItsAreaMeetsTheQuery) {
    GeoTable table;
    ASSERT_TRUE(table.Create(Path("o.rvDB"), {0, 1000, 1000, 0}, 4096, {}));
    // Enough small tiles of the same category over the whole extent to split its leaves
    // several times.
    for (int32_t i = 0; i < 900; ++i) {
        const int32_t x = (i % 30) * 33;
        const int32_t y = (i / 30) * 33;
        ASSERT_GE(table.Insert(MakeRecord(2, {x, y + 1, x + 1, y})), 0);
    }
    const GeoRect area{400, 700, 600, 300};
    const struct {
        const char* name;
        GeoRect given;
    } tiles[] = {{"upper left first", {400, 700, 600, 300}},
                 {"lower left first", {400, 300, 600, 700}},
                 {"lower right first", {600, 300, 400, 700}},
                 {"upper right first", {600, 700, 400, 300}}};
    for (const auto& tile : tiles) {
        ASSERT_GE(table.Insert(MakeTile(tile.name, tile.given)), 0) << tile.name;
    }
    // The queries run on a stored copy, so the tiles have to survive the writing and reading as
    // well as the splits.
    ASSERT_EQ(table.CopyTo(Path("o2.rvDB")), 1);
    table.Close();
    GeoTable copy;
    ASSERT_TRUE(copy.Open(Path("o2.rvDB"), 0));
    const struct {
        const char* what;
        GeoRect query;
        bool found;
    } queries[] = {{"inside the tile", {450, 650, 550, 350}, true},
                   {"around the tile", {0, 1000, 1000, 0}, true},
                   {"over its upper edge", {500, 900, 520, 690}, true},
                   {"over its lower right corner", {590, 310, 1000, 0}, true},
                   {"touching its corner", {600, 300, 610, 290}, true},
                   {"beside it", {601, 650, 1000, 350}, false}};
    for (const auto& q : queries) {
        RasterRangePredicate search({&copy},
                                    {{q.query.left, q.query.top}, {q.query.right, q.query.bottom}},
                                    geoquery::tokRECTANGLE, 2, 2, false, 1);
        search.Reset();
        RasterRecord record;
        std::vector<std::string> names;
        while (search.FetchNext(record)) {
            // The grid tiles carry MakeRecord's default name of five r's and are left out of the
            // comparison.
            if (record.GetName() != "rrrrr") {
                names.push_back(record.GetName());
                EXPECT_EQ(record.GetRect(), area) << record.GetName();
            }
        }
        EXPECT_EQ(names.size(), q.found ? 4U : 0U) << q.what;
    }
    copy.Close();
}

// With 512-byte blocks four records of 118 bytes fill a leaf; the fifth splits it.
TEST_F(GeoTableTest, AFullLeafSplitsInItsLongerAxis) {
    struct Case {
        GeoRect bounds;
        GeoRect lowHalf;
    };
    // The first bounds are wider than tall and split in x at (0 + 7) / 2 = 3. The second are
    // square, which counts as a split in y, at (3 + 0) / 2 = 1; the low half is the one with the
    // smaller y.
    for (const Case& c : {Case{{0, 3, 7, 0}, {0, 3, 3, 0}}, Case{{0, 3, 3, 0}, {0, 1, 3, 0}}}) {
        GeoTable table;
        ASSERT_TRUE(table.Create(Path("s.rvDB"), c.bounds, 512, {}));
        for (int i = 0; i < 5; ++i) {
            // The records lie at the point 0, 0, so they fall into the low half together and none
            // stays behind in the root.
            ASSERT_GE(table.Insert(MakeRecord(2, {0, 0, 0, 0}, 100, static_cast<char>('a' + i))),
                      0);
        }
        const GeoTreeNode* root = table.Tree(2).Root();
        ASSERT_TRUE(root->left);
        EXPECT_EQ(root->left->rect, c.lowHalf);
        EXPECT_EQ(root->handle, -1) << "no record crosses the split line";
        EXPECT_EQ(Walk(table, 2).size(), 5U);
        table.Close();
    }
}

TEST_F(GeoTableTest, ASplitNeverHappensAtMinusOne) {
    GeoTable table;
    // The middle of -2 and 0 is -1, the value that marks a leaf in a stored tree. The split moves
    // to -2 instead, which gives the halves -2 to -2 and -1 to 0.
    ASSERT_TRUE(table.Create(Path("m.rvDB"), {-2, 1, 0, 0}, 512, {}));
    FakeLogRecord* log = fixtures::FreshLogRecord();
    for (int i = 0; i < 5; ++i) {
        ASSERT_GE(table.Insert(MakeRecord(0, {0, 1, 0, 0}, 100)), 0);
    }
    const GeoTreeNode* root = table.Tree(0).Root();
    ASSERT_TRUE(root->left);
    EXPECT_EQ(root->left->rect.left, -2);
    EXPECT_EQ(root->left->rect.right, -2);
    EXPECT_EQ(root->right->rect.left, -1);
    EXPECT_EQ(root->right->rect.right, 0);
    if (log != nullptr) {
        EXPECT_EQ(log->format, "Split bei -1 wurde verhindert");
        EXPECT_EQ(log->level, 300);
    }
    table.Close();
}

// A leaf one unit tall at y -1 .. 0 (and not wider) can only be halved at -1, the stored
// leaf marker: its full block takes a chained block in front instead of splitting forever.
TEST_F(GeoTableTest, ALeafThatCanOnlyBeHalvedAtMinusOneChainsItsFullBlock) {
    GeoTable table;
    ASSERT_TRUE(table.Create(Path("m1.rvDB"), {5, 0, 6, -1}, 512, {}));
    std::vector<std::string> names;
    // Four records fill a block, so twelve need a chain of three.
    for (int i = 0; i < 12; ++i) {
        names.push_back(std::string(100, static_cast<char>('a' + i)));
        ASSERT_GE(table.Insert(MakeRecord(0, {5, 0, 5, 0}, 100, static_cast<char>('a' + i))), 0)
            << i;
    }
    EXPECT_FALSE(table.Tree(0).Root()->left);
    std::vector<std::string> walked = Walk(table, 0);
    // Blocks are chained in front, so the walk does not follow the order of insertion; sorting
    // leaves a check that each record comes back exactly once.
    std::sort(walked.begin(), walked.end());
    EXPECT_EQ(walked, names);
    table.Close();
}

TEST_F(GeoTableTest, ARecordCrossingTheSplitLineStaysInTheInnerNodesBlock) {
    GeoTable table;
    ASSERT_TRUE(table.Create(Path("x.rvDB"), {0, 3, 7, 0}, 512, {}));
    // The bounds split at x 3. This record reaches from 2 to 5 and fits in neither half, while the
    // four that follow lie at 6 to 7 and go to the right.
    ASSERT_GE(table.Insert(MakeRecord(4, {2, 1, 5, 0}, 100, 'x')), 0);
    for (int i = 0; i < 4; ++i) {
        ASSERT_GE(table.Insert(MakeRecord(4, {6, 1, 7, 0}, 100)), 0);
    }
    const GeoTreeNode* root = table.Tree(4).Root();
    ASSERT_TRUE(root->left);
    ASSERT_NE(root->handle, -1);
    // The inner node keeps a block of its own for crossing records; its handle would be -1 if
    // there were none, as in the split test above.
    auto block = table.GetBlock(root->handle);
    EXPECT_EQ(block->GetCount(), 1);
    RasterRecord record;
    // Records follow the 32-byte header; the header's used count includes those 32 bytes, hence
    // the subtraction.
    record.Deserialize(block->Data() + 32, block->Header()->used - 32, 0);
    EXPECT_EQ(record.GetName(), std::string(100, 'x'));
    block.reset();
    table.Close();
}

TEST_F(GeoTableTest, AFullLineShapedNodeChainsANewBlockInFront) {
    GeoTable table;
    ASSERT_TRUE(table.Create(Path("c.rvDB"), {0, 9, 0, 0}, 512, {}));
    for (int i = 0; i < 6; ++i) {
        ASSERT_GE(table.Insert(MakeRecord(1, {0, 5, 0, 5}, 100, static_cast<char>('a' + i))), 0);
    }
    const std::vector<std::string> names = Walk(table, 1);
    ASSERT_EQ(names.size(), 6U);
    // The first block holds a to d. The fifth record opens a new block in front of it, so the walk
    // gives e and f before a.
    EXPECT_EQ(names[0], std::string(100, 'e'));
    EXPECT_EQ(names[1], std::string(100, 'f'));
    EXPECT_EQ(names[2], std::string(100, 'a'));
    EXPECT_FALSE(table.Tree(1).Root()->left);
    table.Close();
}

// A position is handle * 65536 + offset; past handle 32767 that no longer fits 31 bits, and a
// stored record must still not be answered as refused (a negative position).
TEST_F(GeoTableTest, ARecordInABlockPastHandle32767IsStillAccepted) {
    GeoTable table;
    ASSERT_TRUE(table.Create(Path("h.rvDB"), {0, 9, 0, 0}, 512, {}));
    // 300-byte records: one per block, so every insert chains a block with a new handle.
    const RasterRecord record = MakeRecord(1, {0, 5, 0, 5}, 282);
    int32_t refused = 0;
    int32_t last = 0;
    for (int i = 0; i < 32770; ++i) {
        last = table.Insert(record);
        refused += last < 0 ? 1 : 0;
    }
    EXPECT_EQ(refused, 0);
    // The last handle is 32769, as handles count from 0. Its position is 2147549216, which exceeds
    // 2147483647 and as a signed 32-bit number would be negative; with the top bit cleared it is
    // 65568.
    EXPECT_EQ(last, static_cast<int32_t>((int64_t{32769} * 65536 + 32) & 0x7FFFFFFF));
    table.Close();
}

TEST_F(GeoTableTest, ATreeSplitOnceIsStoredInPreOrderAndLoadsItsHalves) {
    LeafBlockCache cache;
    ASSERT_TRUE(cache.Create(Path("t.rvDB"), 4096, 4));
    std::vector<GeoTree> trees(256);
    for (GeoTree& tree : trees) {
        // The root rectangle is shared by the trees, and -1 says that the node has no block yet.
        tree.SetRoot({0, 5, 20, 0}, -1);
    }
    trees[1].SplitNode({0, 5, 20, 0}, 7, {0, 5, 10, 0}, 8, {11, 5, 20, 0}, 9);
    int32_t chain = -1;
    {
        BlockChainWriter writer(cache, -1);
        chain = writer.FirstHandle();
        GeoTreeIO io;
        EXPECT_TRUE(io.WriteTrees(writer, 256, trees.data()));
    }
    {
        ChainBlockRef block(cache, chain);
        const std::vector<uint8_t> bytes(block.Data(), block.Data() + block.Header()->used);
        // The block has 12 bytes of chain header, 16 for the root rectangle and 8 for each node.
        // 255 trees have one node and tree 1 has three, which makes 258.
        EXPECT_EQ(static_cast<int32_t>(bytes.size()), 12 + 16 + 8 * 258);
        // Tree 1 starts after the header, the rectangle and the single node of tree 0.
        const size_t tree1 = 28 + 8;
        // A node is stored as its block handle and its split value, with -1 as the split value of
        // a leaf. The order is the node, its low half, then its high half.
        EXPECT_EQ(IntAt(bytes, tree1), 7);
        EXPECT_EQ(IntAt(bytes, tree1 + 4), 10);
        EXPECT_EQ(IntAt(bytes, tree1 + 8), 8);
        EXPECT_EQ(IntAt(bytes, tree1 + 12), -1);
        EXPECT_EQ(IntAt(bytes, tree1 + 16), 9);
        EXPECT_EQ(IntAt(bytes, tree1 + 20), -1);
    }
    std::vector<GeoTree> loaded(256);
    BlockChainReader reader(cache, chain);
    GeoTreeIO io;
    ASSERT_TRUE(io.LoadTrees(reader, 256, loaded.data()));
    const GeoTreeNode* root = loaded[1].Root();
    ASSERT_TRUE(root->left);
    // Rectangles of inner nodes are not stored. Loading works them out from the root's rectangle
    // and the split value: 10 ends the left half, and the right one starts at 11.
    EXPECT_EQ(root->left->rect.right, 10);
    EXPECT_EQ(root->right->rect.left, 11);
    EXPECT_EQ(root->right->handle, 9);
    cache.Close();
}

TEST_F(GeoTableTest, ALeafWhoseMiddleIsMinusOneIsReportedAndLoads) {
    LeafBlockCache cache;
    ASSERT_TRUE(cache.Create(Path("warn.rvDB"), 4096, 4));
    std::vector<GeoTree> trees(256);
    for (GeoTree& tree : trees) {
        tree.SetRoot({-3, 5, 1, 0}, 4); // (-3 + 1) / 2 = -1
    }
    int32_t chain = -1;
    {
        BlockChainWriter writer(cache, -1);
        chain = writer.FirstHandle();
        GeoTreeIO io;
        EXPECT_TRUE(io.WriteTrees(writer, 256, trees.data()));
    }
    FakeLogRecord* log = fixtures::FreshLogRecord();
    std::vector<GeoTree> loaded(256);
    BlockChainReader reader(cache, chain);
    GeoTreeIO io;
    EXPECT_TRUE(io.LoadTrees(reader, 256, loaded.data()));
    if (log != nullptr) {
        // A split at -1 could not be told from a leaf when stored, so such a leaf is logged with
        // its rectangle and handle. That is a notice at level 300; loading goes on.
        EXPECT_EQ(log->format, "Rechteck: (-3,5,1,0), BlockHdl 4");
        EXPECT_EQ(log->level, 300);
    }
    // The last tree is checked to show that the notice did not end the loading early.
    ASSERT_TRUE(loaded[255].Root() != nullptr);
    EXPECT_EQ(loaded[255].Root()->handle, 4);
    cache.Close();
}

// A chain of n nodes: the root split, then always its right half.
void GrowTree(GeoTree& tree, int64_t nodes) {
    tree.SetRoot({0, 1, 1000000, 0}, -1);
    GeoTreeNode* node = tree.Root();
    // Each pass adds two nodes, so the count stays odd, and an even number asked for gives one
    // node less.
    for (int64_t n = 1; n + 2 <= nodes; n += 2) {
        GeoRect r = node->rect;
        node->left = std::make_unique<GeoTreeNode>();
        node->right = std::make_unique<GeoTreeNode>();
        // The children are owned by their parent through left and right; the way back up is a
        // plain pointer that has to be set by hand.
        node->left->parent = node->right->parent = node;
        // The left child takes a single column of x and the right one the rest, so the width of
        // 1000000 is enough for thousands of splits.
        node->left->rect = {r.left, r.top, r.left, r.bottom};
        node->right->rect = {r.left + 1, r.top, r.right, r.bottom};
        node = node->right.get();
    }
}

TEST_F(GeoTableTest, AWholeTreeGoesIntoOneBlockOrIsReplaced) {
    struct Case {
        int64_t nodes;
        bool written;
        bool secondBlock;
    };
    // After the 12-byte chain header a block of 131072 bytes has room for 16382 nodes of 8 bytes.
    // Node counts are odd, so 16381 is the largest tree that fits and 16383 the first that does
    // not.
    for (const Case& c : {Case{16381, true, true}, Case{16383, false, true}}) {
        SCOPED_TRACE(c.nodes);
        LeafBlockCache cache;
        ASSERT_TRUE(cache.Create(Path("big.rvDB"), 131072, 4));
        std::vector<GeoTree> trees(256);
        for (GeoTree& tree : trees) {
            tree.SetRoot({0, 1, 1000000, 0}, -1);
        }
        GrowTree(trees[0], c.nodes);
        EXPECT_EQ(trees[0].StoredSize(), 8 * c.nodes);
        int32_t chain = -1;
        FakeLogRecord* log = fixtures::FreshLogRecord();
        {
            BlockChainWriter writer(cache, -1);
            chain = writer.FirstHandle();
            GeoTreeIO io;
            EXPECT_EQ(io.WriteTrees(writer, 256, trees.data()), c.written);
        }
        if (!c.written && log != nullptr) {
            EXPECT_EQ(log->format,
                      "Bitte verwenden Sie eine neuere Datenversion, die auch grössere Bäume "
                      "unterstützt");
        }
        {
            ChainBlockRef first(cache, chain);
            // With 28 bytes used, the first block holds just its header and the rectangle. The 16
            // bytes of the rectangle leave room for 16380 nodes there, so the tree moves to a
            // block of its own.
            EXPECT_EQ(first.Header()->used == 28, c.secondBlock);
        }
        std::vector<GeoTree> loaded(256);
        BlockChainReader reader(cache, chain);
        GeoTreeIO io;
        ASSERT_TRUE(io.LoadTrees(reader, 256, loaded.data()));
        // A tree that is too large is replaced by a single node, so the other trees still load
        // although WriteTrees answered false.
        EXPECT_EQ(loaded[0].NodeCount(), c.written ? c.nodes : 1);
        cache.Close();
    }
}

TEST_F(GeoTableTest, AChainBrokenAfter100TreesLoadsThoseAndSaysSo) {
    std::vector<uint8_t> bytes = fixtures::EmptyRasterDatabaseBytes(4096, 0, 10, 10, 0);
    // The chain's first block starts at unit 16. Its used count is cut to the header, the
    // rectangle and 100 trees of one 8-byte node, and its link is set to handle 5, from which no
    // further trees can be loaded.
    PatchInt(bytes, 16 * 512 + 4, 12 + 16 + 800);
    PatchInt(bytes, 16 * 512 + 8, 5);
    ASSERT_TRUE(fixtures::WriteFileBytes(Path("broken.rvDB"), bytes));
    FakeLogRecord* log = fixtures::FreshLogRecord();
    GeoTable table;
    EXPECT_TRUE(table.Open(Path("broken.rvDB"), 0));
    if (log != nullptr) {
        EXPECT_EQ(log->format, "Es konnten nur 100 Trees geladen werden.");
        EXPECT_EQ(log->level, 20);
    }
    EXPECT_TRUE(table.Tree(99).Root() != nullptr);
    // Trees 0 to 99 are there, and the first one missing has no root, so code that walks a tree
    // after such a load must expect a null root.
    EXPECT_TRUE(table.Tree(100).Root() == nullptr);
    table.Close();
}

TEST_F(GeoTableTest, AnotherVersionOrAMissingTreeChainFailsTheOpenAndClosesTheFile) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string logged;
    };
    std::vector<uint8_t> version = fixtures::EmptyRasterDatabaseBytes(4096, 0, 10, 10, 0);
    std::vector<uint8_t> noTree = version;
    // Entries from byte 12: FirstBatBlock 22, MaxBlockSize 21, FREE_BLOCK_LIST 24, TotalRect
    // 30, Version 16, Categories 17, binaryTree 19 bytes. Version's first half becomes 1, and
    // "binaryTree" is renamed.
    const size_t versionValue = 12 + 22 + 21 + 24 + 30 + 12;
    version[versionValue] = 1;
    const size_t binaryTreeName = 12 + 22 + 21 + 24 + 30 + 16 + 17;
    // A changed first letter is enough for the lookup of the name to fail, while the lengths and
    // the entries after it stay as they were.
    noTree[binaryTreeName] = 'B';
    const std::string path = Path("v.rvDB");
    for (const Case& c : {Case{"version 1,0", version,
                               "Die Tabelle " + path +
                                   " hat Version '1,0' und kann deshalb nicht gelesen werden\n"},
                          Case{"no binaryTree", noTree, ""}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(fixtures::WriteFileBytes(path, c.bytes));
        FakeLogRecord* log = fixtures::FreshLogRecord();
        GeoTable table;
        EXPECT_FALSE(table.Open(path, 0));
        EXPECT_FALSE(table.IsOpen());
        if (log != nullptr) {
            EXPECT_EQ(log->level, 20);
            // The case without a tree chain has no expected text; there the level alone is
            // checked.
            if (!c.logged.empty()) {
                EXPECT_EQ(log->format, c.logged);
            }
        }
        // Creating a file at the same path needs it to be free, which shows that the failed Open
        // let go of it.
        GeoTable writer;
        EXPECT_TRUE(writer.Create(path, {0, 1, 1, 0}, 4096, {}));
        writer.Close();
    }
}

TEST_F(GeoTableTest, AFileWithoutCategoriesOrTotalRectTakesAllCategoriesAndItsBounds) {
    std::vector<uint8_t> bytes = fixtures::EmptyRasterDatabaseBytes(4096, 0, 10, 20, -5);
    // The entries as in the test above: "TotalRect" (its value changed too, so that only its
    // absence gives the bounds) and "Categories" are renamed.
    const size_t totalRect = 12 + 22 + 21 + 24;
    // The value starts 14 bytes into the entry, after 9 letters and 5 more bytes. Were it still
    // read, the left edge would be 7 instead of 0.
    PatchInt(bytes, totalRect + 14, 7);
    bytes[totalRect] = 'X';
    // The stored range of this empty database is 255 to 0. With its name gone, the full range 0 to
    // 255 is taken instead.
    bytes[12 + 22 + 21 + 24 + 30 + 16] = 'X';
    ASSERT_TRUE(fixtures::WriteFileBytes(Path("d.rvDB"), bytes));
    GeoTable table;
    ASSERT_TRUE(table.Open(Path("d.rvDB"), 0));
    uint8_t lowest = 1;
    uint8_t highest = 1;
    EXPECT_TRUE(table.GetCategories(lowest, highest));
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 255);
    EXPECT_EQ(table.GetTotalRect(), (GeoRect{0, 10, 20, -5}));
    table.Close();
}

// Tables in list order, categories ascending within each; a table whose bounds miss the query
// is skipped.
TEST_F(GeoTableTest, ACursorWalksTablesInListOrderAndCategoriesAscending) {
    GeoTable first;
    GeoTable far;
    GeoTable second;
    ASSERT_TRUE(first.Create(Path("1.rvDB"), {0, 10, 10, 0}, 4096, {}));
    ASSERT_TRUE(far.Create(Path("2.rvDB"), {100, 110, 110, 100}, 4096, {}));
    ASSERT_TRUE(second.Create(Path("3.rvDB"), {0, 10, 10, 0}, 4096, {}));
    // Category 9 goes in before 3, so the expected order cannot come from the order of insertion.
    ASSERT_GE(first.Insert(MakeRecord(9, {1, 2, 2, 1})), 0);
    ASSERT_GE(first.Insert(MakeRecord(3, {1, 2, 2, 1})), 0);
    // This record has a category within the range asked for, so it is left out solely because its
    // table lies outside the query.
    ASSERT_GE(far.Insert(MakeRecord(3, {101, 102, 102, 101})), 0);
    ASSERT_GE(second.Insert(MakeRecord(4, {1, 2, 2, 1})), 0);
    const std::vector<GeoTable*> tables{&first, &far, &second};
    GeoTableCursor cursor;
    cursor.Init(0, 255, tables, {0, 10, 10, 0});
    std::vector<std::pair<GeoTable*, int>> seen;
    std::unique_ptr<LeafBlockRef> block;
    while (cursor.NextBlock(block)) {
        seen.emplace_back(cursor.CurrentTable(), cursor.CurrentCategory());
        block.reset();
    }
    const std::vector<std::pair<GeoTable*, int>> expected{{&first, 3}, {&first, 9}, {&second, 4}};
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(cursor.IsAtEnd());
    // A range whose lowest category is above its highest gives no block, even though the tables
    // hold categories 3 and 4.
    cursor.Init(5, 3, tables, {0, 10, 10, 0});
    EXPECT_FALSE(cursor.NextBlock(block));
    first.Close();
    far.Close();
    second.Close();
}

} // namespace
} // namespace rasterviewer
