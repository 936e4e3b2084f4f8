/*
 * Checks the named-value directory kept in a chain of blocks, and the postcode tree whose file
 * begins with such a directory. Files come from the fixture writers or from patched bytes in a
 * scratch folder, and are read back through the real classes. A tree is opened first, then Find or
 * First sets the position from which Next goes on in key order. Codes report the outcome of a
 * search, while a file that cannot be used raises PostcodeTree::Exception.
 */
#include "kernel/geoquery/PostcodeTree.h"
#include "kernel/geoquery/TableDirectory.h"

#include "testing/ScratchFolder.h"
#include "testing/writers/FixtureBytes.h"
#include "testing/writers/PostcodeTreeWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace geoquery {
namespace {

using fixtures::PostcodeTreeNode;
using fixtures::PostcodeTreeRecord;
using fixtures::PostcodeTreeSketch;

// A file that cannot be opened gives an empty vector, so the size checks of the callers fail and
// no error is raised here.
std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A directory loaded from a fresh file through the chain writer and reader.
class TableDirectoryTest : public ::testing::Test {
protected:
    // StoreTo and LoadFrom share this one path, so a load sees what the same test stored last.
    std::string Path() { return m_scratch.File("directory.bin"); }
    void StoreTo(const TableDirectory& directory) {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
        const int fd = ::open(Path().c_str(), O_RDWR | O_CREAT, 0600);
        // ASSERT macros return from the function they stand in, which must be void. LoadFrom
        // returns a value and therefore uses EXPECT.
        ASSERT_GE(fd, 0);
        {
            // The inner block ends the writer's life before the descriptor is closed.
            BlockChainStream writer(fd, true);
            ASSERT_TRUE(directory.Store(writer));
        }
        ::close(fd);
    }
    TableDirectory LoadFrom() {
        // Made with 0, the directory has no room for entries; Load has to provide it.
        TableDirectory directory(0);
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
        const int fd = ::open(Path().c_str(), O_RDONLY);
        EXPECT_GE(fd, 0);
        BlockChainStream reader(fd, false);
        EXPECT_TRUE(directory.Load(reader));
        ::close(fd);
        return directory;
    }
    ScratchFolder m_scratch{"tabledir"};
};

TEST_F(TableDirectoryTest, SetAndGet) {
    TableDirectory directory(0);
    const int32_t value = 0x01020304;
    // Without room an entry is refused and the lookup reports -1 until Resize is called.
    EXPECT_FALSE(directory.Set("a", &value, 4));
    EXPECT_EQ(directory.Get("a", nullptr, 0), -1);
    ASSERT_TRUE(directory.Resize(16, false));

    ASSERT_TRUE(directory.Set("levels", &value, 4));
    int32_t out = 0;
    EXPECT_EQ(directory.Get("levels", &out, 4), 4);
    EXPECT_EQ(out, value);
    int16_t small = 7;
    // Get returns the stored length, 4, though the buffer takes 2, and it copies nothing: part of
    // the value would have changed the 7. The caller has to compare the returned length with its
    // buffer.
    EXPECT_EQ(directory.Get("levels", &small, 2), 4);
    EXPECT_EQ(small, 7);
    // Names are matched with their letter case.
    EXPECT_EQ(directory.Get("LEVELS", &out, 4), -1);

    // Same length: in place; another length: to the end.
    ASSERT_TRUE(directory.Set("second", "xy", 2));
    const int32_t other = 9;
    ASSERT_TRUE(directory.Set("levels", &other, 4));
    std::vector<uint8_t> bytes = directory.UsedBytes();
    // The used bytes start with the name of the first entry, and the string stops at its zero
    // byte, so this shows which entry comes first.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), "levels");
    // Three bytes replace four, so the old entry is taken out and "second" moves to the front.
    ASSERT_TRUE(directory.Set("levels", "abc", 3));
    bytes = directory.UsedBytes();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), "second");

    ASSERT_TRUE(directory.Set("empty", nullptr, 0));
    char untouched = 'u';
    // An entry of length 0 gives 0, which differs from the -1 of an unknown name, and the buffer
    // is not touched.
    EXPECT_EQ(directory.Get("empty", &untouched, 1), 0);
    EXPECT_EQ(untouched, 'u');
    EXPECT_TRUE(directory.Valid());
}

TEST_F(TableDirectoryTest, AnEmptyNameIsRefused) {
    // Its zero byte would end every walk and hide the entries set after it.
    TableDirectory directory(16);
    ASSERT_TRUE(directory.Set("a", "1", 1));
    EXPECT_FALSE(directory.Set("", "2", 1));
    ASSERT_TRUE(directory.Set("b", "3", 1));
    char out = 0;
    EXPECT_EQ(directory.Get("a", &out, 1), 1);
    EXPECT_EQ(directory.Get("b", &out, 1), 1);
    EXPECT_EQ(out, '3');
}

TEST_F(TableDirectoryTest, StoresItsChainByteForByte) {
    TableDirectory directory(8);
    const int32_t two = 2;
    ASSERT_TRUE(directory.Set("levels", &two, 4));
    StoreTo(directory);
    // The writer leaves each block of the chain for the next, appending the second block.
    const std::vector<uint8_t> bytes = FileBytes(Path());
    // Two blocks of 4096 bytes: the one with the data and the appended one.
    ASSERT_EQ(bytes.size(), 8192U);
    // The count covers the entries but not itself: 7 bytes of name, 4 of length and 4 of value
    // make 15, or 0x0F.
    const std::vector<uint8_t> expected = {
        0x0F, 0,   0,   0,                // used bytes
        'l',  'e', 'v', 'e', 'l', 's', 0, // name
        0x04, 0,   0,   0,                // value length
        0x02, 0,   0,   0,                // value
    };
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 19), expected);
    // The last 4 bytes of a block hold the file offset of the next one, which leaves 4092 bytes of
    // payload.
    const std::vector<uint8_t> next = {0x00, 0x10, 0, 0}; // the next block at 4096
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4092, bytes.begin() + 4096), next);
    // Everything outside the data and the first link is zero, including the link of the second
    // block.
    for (size_t i = 19; i < bytes.size(); ++i) {
        if (i < 4092 || i >= 4096) {
            ASSERT_EQ(bytes[i], 0) << i;
        }
    }
    EXPECT_EQ(LoadFrom().UsedBytes(), directory.UsedBytes());
}

TEST_F(TableDirectoryTest, AStoredDirectoryReloadsInOrderAcrossBlocks) {
    TableDirectory directory(16);
    // Longer than the 4092 payload bytes of one block, so the value has to cross a block border.
    const std::string big(5000, 'v');
    ASSERT_TRUE(directory.Set("first", "1", 1));
    ASSERT_TRUE(directory.Set("big", big.data(), static_cast<int32_t>(big.size())));
    ASSERT_TRUE(directory.Set("last", "22", 2));
    StoreTo(directory);
    // The entries take 11 + 5008 + 11 = 5030 bytes, with the count 5034. That needs two payloads
    // of 4092, and the appended block makes three: 3 * 4096 = 12288.
    EXPECT_EQ(FileBytes(Path()).size(), 12288U);
    const TableDirectory loaded = LoadFrom();
    EXPECT_EQ(loaded.UsedBytes(), directory.UsedBytes());
    std::string value(5000, '\0');
    EXPECT_EQ(loaded.Get("big", value.data(), 5000), 5000);
    EXPECT_EQ(value, big);
}

// A chain held in memory: blocks of the given payloads.
class MemoryChain : public BlockChain {
public:
    explicit MemoryChain(std::vector<std::vector<uint8_t>> blocks) : m_blocks(std::move(blocks)) {}
    void Rewind() override { m_at = 0; }
    void NextBlock() override { ++m_at; }
    // Past the last block both Begin and End give null, an empty range that marks the end of the
    // chain. The blocks hold payload alone, without link bytes.
    uint8_t* Begin() override { return m_at < m_blocks.size() ? m_blocks[m_at].data() : nullptr; }
    uint8_t* End() override {
        return m_at < m_blocks.size() ? m_blocks[m_at].data() + m_blocks[m_at].size() : nullptr;
    }

private:
    std::vector<std::vector<uint8_t>> m_blocks;
    size_t m_at = 0;
};

TEST_F(TableDirectoryTest, AFailedLoadLeavesNoEntries) {
    // A chain of 12 payload bytes: the used count, then "a", its length 1 and the value.
    MemoryChain good({{7, 0, 0, 0, 'a', 0, 1, 0, 0, 0, 'x', 0}});
    TableDirectory directory(0);
    ASSERT_TRUE(directory.Load(good));
    char out = 0;
    ASSERT_EQ(directory.Get("a", &out, 1), 1);
    // The same size again, but with a used count the chain cannot hold.
    MemoryChain damaged({{200, 0, 0, 0, 'a', 0, 1, 0, 0, 0, 'x', 0}});
    // The count claims 200 bytes where 8 follow it. The entries of the earlier good load must go
    // as well, so "a" is no longer found.
    EXPECT_FALSE(directory.Load(damaged));
    EXPECT_EQ(directory.Used(), 0);
    EXPECT_EQ(directory.Get("a", &out, 1), -1);
}

TEST_F(TableDirectoryTest, AnEmptyValueIsOverwrittenInPlace) {
    TableDirectory directory(16);
    ASSERT_TRUE(directory.Set("e", nullptr, 0));
    // The lengths are equal, 0 and 0, so this is the in-place case with no bytes to copy.
    ASSERT_TRUE(directory.Set("e", nullptr, 0));
    EXPECT_EQ(directory.Get("e", nullptr, 0), 0);
}

// A postcode three times in one root leaf: "1-99" odd, "2-98" even, then both.
PostcodeTreeSketch SingleLeaf() {
    PostcodeTreeSketch sketch;
    // The leading -1 means no leftmost child, which makes the node a leaf. The entries stand in
    // key order, and equal keys keep the order given here.
    sketch.nodes = {PostcodeTreeNode{-1,
                                     {{"10115", "Berlin", "Mitte", "1-99"},
                                      {"10115", "Berlin", "Mitte", "2-98"},
                                      {"10115", "Berlin", "", "Hauptstrasse"},
                                      {"10117", "Berlin", "Mitte", ""}}}};
    return sketch;
}

// A key in the inner block and twice in its left subtree.
PostcodeTreeSketch TwoLevels() {
    PostcodeTreeSketch sketch;
    sketch.levels = 2;
    // Children are given as indexes into this list: the inner node has node 1 on the left, and its
    // record names node 2, the last value, as its right child. The writer puts the directory
    // first, so node 2 lies in the fourth block.
    sketch.nodes = {
        PostcodeTreeNode{1, {{"20095", "Hamburg", "", "inner", 0, 0, 49, 2}}},
        PostcodeTreeNode{-1,
                         {{"10115", "Berlin", "", "a"},
                          {"20095", "Hamburg", "", "left1"},
                          {"20095", "Hamburg", "", "left2"}}},
        PostcodeTreeNode{-1, {{"80331", "M\xC3\xBCnchen", "", "right"}}},
    };
    return sketch;
}

class PostcodeTreeTest : public ::testing::Test {
protected:
    std::string Write(const PostcodeTreeSketch& sketch) {
        // The counter gives each file a new name, so a tree that is still open keeps its own file.
        const std::string path = m_scratch.File("tree" + std::to_string(m_files++) + ".bin");
        EXPECT_TRUE(fixtures::WritePostcodeTree(path, sketch));
        return path;
    }
    std::string WriteBytes(const std::vector<uint8_t>& bytes) {
        const std::string path = m_scratch.File("raw" + std::to_string(m_files++) + ".bin");
        EXPECT_TRUE(fixtures::WriteFileBytes(path, bytes));
        return path;
    }
    // The open's failure message and what it printed.
    static std::pair<std::string, std::string> OpenFailure(const std::string& path) {
        // The message stays empty if Open succeeds. The captured output is fetched after the
        // catch, so that capturing ends on both paths; a second capture may not start before that.
        PostcodeTree tree;
        ::testing::internal::CaptureStdout();
        std::string message;
        try {
            tree.Open(path, 1, true);
        } catch (const PostcodeTree::Exception& e) {
            message = e.what();
        }
        return {message, ::testing::internal::GetCapturedStdout()};
    }
    ScratchFolder m_scratch{"pcdtree"};
    int m_files = 0;
};

TEST_F(PostcodeTreeTest, NodeBlockByteForByte) {
    const std::vector<uint8_t> block = fixtures::PostcodeNodeBlock(
        PostcodeTreeNode{-1, {{"123", "A", "", "B", 5, -2, 49, -1}}}, 4096);
    // An entry has 15 fixed bytes: right child, X and Y with 4 each, country with 2 and the length
    // with 1. The texts add 4 + 2 + 1 + 2 = 9, giving the 24 that appears both as entry length and
    // as used bytes.
    const std::vector<uint8_t> expected = {
        0x00, 0x10, 0,    0,    // own offset 4096
        24,   0,    0,    0,    // used bytes
        0xFF, 0xFF, 0xFF, 0xFF, // leftmost child: none
        0xFF, 0xFF, 0xFF, 0xFF, // right child: none
        5,    0,    0,    0,    // X
        0xFE, 0xFF, 0xFF, 0xFF, // Y
        49,   0,                // country
        24,                     // entry length
        '1',  '2',  '3',  0,    'A', 0, 0, 'B', 0,
    };
    ASSERT_EQ(block.size(), 4096U);
    EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + 36), expected);
}

TEST_F(PostcodeTreeTest, FindsTheFirstOfEqualKeysInASingleLeaf) {
    PostcodeTree tree;
    ASSERT_EQ(tree.Open(Write(SingleLeaf()), 1, true), 1);
    const int32_t readsAfterOpen = tree.BlockReads();
    EXPECT_EQ(tree.FirstFreeBlock(), -1);
    EXPECT_EQ(tree.Levels(), 1);
    EXPECT_TRUE(tree.HasPostcodeLength(5));
    EXPECT_FALSE(tree.HasPostcodeLength(4));

    CExtPlzIdx2 record("10115");
    // The record is key and result in one: Find searches for its postcode and fills in the other
    // fields.
    ASSERT_EQ(tree.Find(record), 1);
    EXPECT_EQ(record.Street(), "1-99");
    EXPECT_EQ(record.TownPart(), "Mitte");
    ASSERT_EQ(tree.Next(record), 1);
    EXPECT_EQ(record.Street(), "2-98");
    ASSERT_EQ(tree.Next(record), 1);
    EXPECT_EQ(record.Street(), "Hauptstrasse");
    // Next does not stop at the end of the equal keys. A caller that wants one postcode has to
    // compare it after each step.
    ASSERT_EQ(tree.Next(record), 1);
    EXPECT_EQ(record.Postcode(), "10117");
    EXPECT_EQ(tree.Next(record), -2);
    // The end is lasting: a further call gives -2 again.
    EXPECT_EQ(tree.Next(record), -2);

    CExtPlzIdx2 missing("10116");
    EXPECT_EQ(tree.Find(missing), 0);
    // First places the position before the first record, so the following Next delivers that
    // record and not the second.
    tree.First();
    std::vector<std::string> walk;
    while (tree.Next(record) == 1) {
        walk.emplace_back(record.Street());
    }
    EXPECT_EQ(walk, (std::vector<std::string>{"1-99", "2-98", "Hauptstrasse", ""}));
    // The single node was read by Open, so searches and walks need no further block.
    EXPECT_EQ(tree.BlockReads(), readsAfterOpen);
    EXPECT_EQ(tree.Close(), 1);
    // Closing a tree that is already closed is allowed and also returns 1.
    EXPECT_EQ(tree.Close(), 1);
}

TEST_F(PostcodeTreeTest, WalksInnerRecordsInOrder) {
    PostcodeTree tree;
    ASSERT_EQ(tree.Open(Write(TwoLevels()), 1, true), 1);
    CExtPlzIdx2 record("20095");
    // The key is met in the inner node first, but equal keys may lie in the subtree to its left.
    // The search has to go on down there to find the first one, "left1".
    ASSERT_EQ(tree.Find(record), 1);
    EXPECT_EQ(record.Street(), "left1");
    ASSERT_EQ(tree.Next(record), 1);
    EXPECT_EQ(record.Street(), "left2");
    // After the left subtree comes the inner record itself, then its right subtree.
    ASSERT_EQ(tree.Next(record), 1);
    EXPECT_EQ(record.Street(), "inner");
    ASSERT_EQ(tree.Next(record), 1);
    EXPECT_EQ(record.Street(), "right");
    EXPECT_EQ(tree.Next(record), -2);

    tree.First();
    std::vector<std::string> walk;
    while (tree.Next(record) == 1) {
        walk.emplace_back(record.Street());
    }
    EXPECT_EQ(walk, (std::vector<std::string>{"a", "left1", "left2", "inner", "right"}));
}

TEST_F(PostcodeTreeTest, DirectoryEntries) {
    PostcodeTreeSketch noFirstFree = SingleLeaf();
    noFirstFree.withFirstFree = false;
    // The entry is left out of the file, so this 7 must not appear; the tree reports -1 for no
    // free block.
    noFirstFree.firstFree = 7;
    PostcodeTree tree;
    ASSERT_EQ(tree.Open(Write(noFirstFree), 1, true), 1);
    EXPECT_EQ(tree.FirstFreeBlock(), -1);

    struct Case {
        const char* info;
        std::vector<int32_t> lengths;
    } const cases[] = {{"5,7", {5, 7}}, {"5", {5}}, {"", {}}, {"5,x,9", {5, 9}}};
    // A part of the list that is not a number is skipped and the rest still counts: "5,x,9" gives
    // 5 and 9.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info);
        PostcodeTreeSketch sketch = SingleLeaf();
        sketch.pcdLengthInfo = c.info;
        PostcodeTree lengths;
        ASSERT_EQ(lengths.Open(Write(sketch), 1, true), 1);
        EXPECT_EQ(lengths.PostcodeLengths(), c.lengths);
    }

    // A length list of no bytes at all.
    fixtures::DirectoryEntries entries = fixtures::PostcodeTreeDirectory(SingleLeaf());
    entries[1].second = {0, 0, 0, 0};
    entries[2].second = {};
    std::vector<uint8_t> bytes = fixtures::DirectoryBlock(entries);
    // The node carries its own offset 4096, so it has to follow the directory directly, which must
    // fill exactly one block.
    const std::vector<uint8_t> root = fixtures::PostcodeNodeBlock(SingleLeaf().nodes[0], 4096);
    bytes.insert(bytes.end(), root.begin(), root.end());
    PostcodeTree none;
    ASSERT_EQ(none.Open(WriteBytes(bytes), 1, true), 1);
    EXPECT_TRUE(none.PostcodeLengths().empty());

    PostcodeTreeSketch noLevels = SingleLeaf();
    // Unlike the first free block, the number of levels has no fallback, and Open fails without
    // it.
    noLevels.withLevels = false;
    const auto [message, printed] = OpenFailure(Write(noLevels));
    EXPECT_EQ(message, "ERROR - While opening file: Couldn't read number of levels");
    EXPECT_EQ(printed, "Exception: ERROR - While opening file: Couldn't read number of levels -- "
                       "BplusTree\n");

    PostcodeTree absent;
    EXPECT_THROW(absent.Open(m_scratch.File("absent.bin"), 1, true), PostcodeTree::Exception);
    // After the failed Open the object is still there and must report itself as closed.
    EXPECT_FALSE(absent.IsOpen());
}

TEST_F(PostcodeTreeTest, RefusesDamagedFiles) {
    const std::vector<uint8_t> good = fixtures::PostcodeTreeBytes(SingleLeaf());
    constexpr size_t kRoot = 4096;
    // Entries begin after the 12 header bytes of a node: own offset, used bytes and leftmost
    // child. The length byte of an entry lies 14 bytes further on, behind right child, X, Y and
    // country.
    constexpr size_t kFirstEntry = kRoot + 12;
    // Overwrites bytes in a copy of the good file. The patch must lie within the file, as
    // std::copy does not extend the vector.
    auto with = [&](size_t at, std::vector<uint8_t> patch) {
        std::vector<uint8_t> bytes = good;
        std::copy(patch.begin(), patch.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        return bytes;
    };
    struct Case {
        const char* name;
        // Some numbers sit right at a limit: used bytes 0x0FF5 is 4085, one above the 4084 left
        // after the node header; a length of 18 leaves 3 bytes for texts that need 24; used bytes
        // of 30 end inside the first entry of 39; child 0x1001 is 4097, no multiple of 4096.
        std::vector<uint8_t> bytes;
    } const cases[] = {
        {"entry length 255", with(kFirstEntry + 14, {255})},
        {"entry length 0", with(kFirstEntry + 14, {0})},
        {"entry shorter than its texts", with(kFirstEntry + 14, {18})},
        {"used bytes above the area", with(kRoot + 4, {0xF5, 0x0F, 0, 0})},
        {"used bytes cut an entry", with(kRoot + 4, {30, 0, 0, 0})},
        {"leftmost child outside the file", with(kRoot + 8, {0, 0x40, 0, 0})},
        {"right child not a block", with(kFirstEntry, {1, 0x10, 0, 0})},
        {"root outside the file", std::vector<uint8_t>(good.begin(), good.begin() + 4096)},
        {"directory value past its chain", with(4 + 8, {0xFF, 0xFF, 0, 0})},
        {"directory size past its chain", with(0, {0xFF, 0xFF, 0, 0})},
        {"empty file", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [message, printed] = OpenFailure(WriteBytes(c.bytes));
        EXPECT_FALSE(message.empty());
        EXPECT_NE(printed.find(message), std::string::npos);
    }
    // A damaged inner node is refused when the walk reaches it.
    std::vector<uint8_t> deep = fixtures::PostcodeTreeBytes(TwoLevels());
    // Block 3 is the right leaf, and the byte is the length of its first entry. Open does not read
    // that far and succeeds; the search for 80331 goes right of 20095 and reaches it.
    deep[3 * 4096 + 12 + 14] = 200;
    PostcodeTree tree;
    ASSERT_EQ(tree.Open(WriteBytes(deep), 1, true), 1);
    CExtPlzIdx2 record("80331");
    try {
        tree.Find(record);
        // Without this line the test would pass silently if Find did not throw.
        ADD_FAILURE() << "a damaged node was read";
    } catch (const PostcodeTree::Exception& e) {
        EXPECT_STREQ(e.what(), "ERROR - While reading file");
    }
}

TEST_F(PostcodeTreeTest, DescriptorZeroIsAFile) {
    const std::string path = Write(SingleLeaf());
    // Standard input is kept in a copy, because the test closes descriptor 0. The next open then
    // gets 0, the lowest free number, and the tree must accept it as a valid file.
    const int saved = ::dup(0);
    ASSERT_GE(saved, 0);
    ::close(0);
    {
        PostcodeTree tree;
        EXPECT_EQ(tree.Open(path, 1, true), 1);
        // The tree has to let go of descriptor 0 before dup2 puts standard input back there; a
        // later close by the tree would hit the restored input.
        tree.Close();
    }
    ::dup2(saved, 0);
    ::close(saved);
}

TEST_F(PostcodeTreeTest, AWritableTreeStoresItsDirectoryOnClose) {
    const std::string path = Write(SingleLeaf());
    {
        PostcodeTree tree;
        // With false as the last argument the file is opened for writing, and Close writes the
        // directory back.
        ASSERT_EQ(tree.Open(path, 1, false), 1);
        EXPECT_EQ(tree.Close(), 1);
    }
    PostcodeTree again;
    ASSERT_EQ(again.Open(path, 1, true), 1);
    // A second tree reads the stored directory from the file, so the values cannot come from the
    // first object's memory. The search below shows that the root node survived the writing.
    EXPECT_EQ(again.PostcodeLengths(), std::vector<int32_t>{5});
    EXPECT_EQ(again.Levels(), 1);
    CExtPlzIdx2 record("10117");
    EXPECT_EQ(again.Find(record), 1);
}

} // namespace
} // namespace geoquery
