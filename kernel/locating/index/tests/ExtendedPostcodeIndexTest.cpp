/*
 * Runs postcode lookups against small index files that each test describes in memory, writes to a
 * temporary directory and opens through the fixture. Open turns a KxiFile description into a file
 * and hands it to the fixture's one index. Values then runs a lookup and reduces the entries found
 * to their Value1 numbers, so an expected list such as 1, 2, 3 fixes both which entries were found
 * and their order. Other tests step the cursor by hand, vary the header, patch single bytes of a
 * block or search with overlong texts. A lookup needs a successful Open first; without one it
 * finds nothing.
 */
#include "kernel/locating/index/ExtendedPostcodeIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text/WideString.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "testing/LocatingTestSupport.h"
#include "testing/writers/PostcodeIndexWriter.h"

using fixtures::KxiBlock;
using fixtures::KxiEntry;
using fixtures::KxiFile;

namespace {

// The second value is the negated first and empty texts alternate with filled ones, so a reader
// that swaps the values or skips an empty text gives a visibly wrong entry. A child of -1 means
// that no subtree follows the entry.
KxiEntry Entry(const char* key, int32_t value, int32_t child = -1) {
    KxiEntry entry;
    entry.key = key;
    entry.value1 = value;
    entry.value2 = -value;
    entry.child = child;
    entry.texts = {"t2", "", "t4", "", "t6"};
    return entry;
}

// One leaf: three spellings of one postcode and a later one.
KxiFile OneLeaf() {
    KxiFile file;
    // The first three keys all normalise to ab12cd, so their values 1, 2, 3 reveal the order in
    // which equal keys are returned; the fourth normalises to cd34ef.
    file.blocks = {KxiBlock{
        -1, {Entry("AB1 2CD", 1), Entry("ab12cd", 2), Entry("AB1-2CD", 3), Entry("CD3 4EF", 4)}}};
    return file;
}

// A key in the root block and twice in its left subtree.
KxiFile TwoLevels() {
    KxiFile file;
    file.levels = 2;
    // A block's leading number is the child with the keys before its first entry, and an entry's
    // child holds the keys that follow it. Block 1, then the root entry, then block 2 gives the
    // values 0, 1, 2, 3, 4.
    file.blocks = {KxiBlock{1, {Entry("ab12cd", 3, 2)}},
                   KxiBlock{-1, {Entry("aa11", 0), Entry("ab12cd", 1), Entry("AB1 2CD", 2)}},
                   KxiBlock{-1, {Entry("cd34", 4)}}};
    return file;
}

class ExtendedPostcodeIndexTest : public ::testing::Test {
protected:
    ExtendedPostcodeIndexTest()
        : m_cache(WideString::FromUtf8((m_tree / "none.ini").c_str())), m_index(&m_cache) {}

    // Writes the file as "<name>.kxi" and opens it.
    bool Open(const KxiFile& file, const std::vector<std::vector<uint8_t>>& blocks = {},
              const std::string& name = "db") {
        const std::string path = m_tree / (name + ".kxi");
        fixtures::WriteKxiFile(path, file, blocks);
        m_index.Open(WideString::FromUtf8(path.c_str()), 1);
        return m_index.IsOpen();
    }
    // The answer receives Lookup's own result, which does not say whether entries were found: a
    // successful exact search gives false.
    std::vector<int32_t> Values(const char* text, bool prefix, bool* answer = nullptr) {
        std::vector<PostcodeIndexEntry> entries;
        const bool result = m_index.Lookup(Utf8String::FromUtf8(text), entries, prefix);
        if (answer != nullptr) {
            *answer = result;
        }
        std::vector<int32_t> values;
        for (const PostcodeIndexEntry& entry : entries) {
            values.push_back(entry.Value1);
        }
        return values;
    }

    // The declaration order matters: the cache's path is built from the tree and the index takes
    // the cache's address, and destruction in reverse order ends the index before the cache.
    TempTree m_tree;
    FileCache m_cache;
    ExtendedPostcodeIndex m_index;
};

} // namespace

TEST(PostcodeKey, NormalisesCaseSeparatorsAndBlanks) {
    // The separators are a set of characters to drop, not one string to match. A hyphen outside
    // the set stays in the key, and lower-casing reaches beyond ASCII, as the umlaut case shows.
    struct Case {
        const char* text;
        std::u16string separators;
        const char* key;
    } const cases[] = {
        {"AB1 2CD", u" -", "ab12cd"},         {"ab12cd", u" -", "ab12cd"},
        {"AB1-2CD", u" -", "ab12cd"},         {" AB1 - 2CD ", u" -", "ab12cd"},
        {"AB1-2CD", u"/", "ab1-2cd"},         {"AB1/2CD", u"/", "ab12cd"},
        {"\xC3\x84Z 1", u" -", "\xC3\xA4z1"}, {"", u" -", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(kxi::NormaliseKey(Utf8String::FromUtf8(c.text), c.separators), c.key);
    }
}

TEST_F(ExtendedPostcodeIndexTest, ExactAndPrefixLookupsOfOneLeaf) {
    ASSERT_TRUE(Open(OneLeaf()));
    // Starts as true so that the first false must have come from the lookup.
    bool answer = true;
    EXPECT_EQ(Values("ab1 2cd", false, &answer), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_FALSE(answer);
    // No key equals ab1, yet three begin with it, and the result true reports just that. Nothing
    // begins with zz, so the same empty list comes with false.
    EXPECT_TRUE(Values("ab1", false, &answer).empty());
    EXPECT_TRUE(answer);
    EXPECT_TRUE(Values("zz", false, &answer).empty());
    EXPECT_FALSE(answer);
    EXPECT_EQ(Values("ab1", true, &answer), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_FALSE(answer);
    // Every key begins with the empty text, so an empty prefix search lists the whole index in key
    // order.
    EXPECT_EQ(Values("", true), (std::vector<int32_t>{1, 2, 3, 4}));

    std::vector<PostcodeIndexEntry> entries;
    m_index.Lookup(Utf8String::FromUtf8("CD34EF"), entries, false);
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].Value2, -4);
    // The search is made by the normalised key, but the entry returns the postcode as it was
    // stored, with its blank and capitals.
    EXPECT_STREQ(entries[0].Text1.CStr(), "CD3 4EF");
    EXPECT_STREQ(entries[0].Text2.CStr(), "t2");
    EXPECT_STREQ(entries[0].Text6.CStr(), "t6");
}

TEST_F(ExtendedPostcodeIndexTest, NextPastTheLastEntryOfOneLeafEndsTheTree) {
    ASSERT_TRUE(Open(OneLeaf()));
    BlockTreeCursor& cursor = *m_index.Cursor();
    cursor.SeekFirst();
    std::vector<uint8_t> entry;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(cursor.Next(entry), 1);
    }
    // The end is a lasting state: a further call must report it again rather than start over or
    // run past the block.
    EXPECT_EQ(cursor.Next(entry), BlockTreeCursor::kEndOfTree);
    EXPECT_EQ(cursor.Next(entry), BlockTreeCursor::kEndOfTree);
}

TEST_F(ExtendedPostcodeIndexTest, SeparatorsFromTheHeader) {
    KxiFile file;
    file.separators = "/";
    // With only the slash as separator the hyphen belongs to the key, and ab1-2cd sorts before
    // ab12cd because the hyphen's code is below that of the digit 2. The entries must be given in
    // that order, hence the value 2 before 1.
    file.blocks = {KxiBlock{-1, {Entry("AB1-2CD", 2), Entry("AB12CD", 1)}}};
    ASSERT_TRUE(Open(file));
    EXPECT_EQ(Values("AB1/2CD", false), (std::vector<int32_t>{1}));
    EXPECT_EQ(Values("AB12CD", false), (std::vector<int32_t>{1}));
    EXPECT_EQ(Values("AB1-2CD", false), (std::vector<int32_t>{2}));
}

TEST_F(ExtendedPostcodeIndexTest, SeekStopsOnTheFirstOfEqualKeysAcrossLevels) {
    ASSERT_TRUE(Open(TwoLevels()));
    // The root entry already matches with value 3, but equal keys 1 and 2 lie in its left subtree.
    // A seek that stopped at the first match on its way down would lose them.
    EXPECT_EQ(Values("AB1-2CD", false), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(Values("", true), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Values("c", true), (std::vector<int32_t>{4}));
    bool answer = true;
    // The text ab2 falls between ab12cd and cd34, at the boundary of two blocks, and no key begins
    // with it, so the result is false as well.
    EXPECT_TRUE(Values("ab2", false, &answer).empty());
    EXPECT_FALSE(answer);
}

TEST_F(ExtendedPostcodeIndexTest, HeaderDecidesWhetherTheFileOpens) {
    // The two versions mark the limit: 0x1FFFF is still accepted, 0x20000 is not. The file has a
    // single block, number 0, so a root block of 1 lies just outside it.
    struct Case {
        const char* name;
        void (*change)(KxiFile&);
        bool opens;
    } const cases[] = {
        {"version 131071", [](KxiFile& f) { f.version = 0x1FFFF; }, true},
        {"version 131072", [](KxiFile& f) { f.version = 0x20000; }, false},
        {"no version", [](KxiFile& f) { f.version.reset(); }, false},
        {"no levels", [](KxiFile& f) { f.writeLevels = false; }, false},
        {"no root block", [](KxiFile& f) { f.writeRootBlock = false; }, false},
        {"root outside", [](KxiFile& f) { f.rootBlock = 1; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KxiFile file = OneLeaf();
        c.change(file);
        // The same index is opened again without a Close in between, so a refused file must also
        // end the access to one opened before.
        EXPECT_EQ(Open(file), c.opens);
        EXPECT_EQ(Values("ab12cd", false).size(), c.opens ? 3U : 0U);
    }
    m_index.Open(WideString::FromUtf8((m_tree / "absent.kxi").c_str()), 1);
    EXPECT_FALSE(m_index.IsOpen());
    // Two entries are put in beforehand to show that a lookup on an index that is not open leaves
    // the caller's list alone instead of clearing it.
    std::vector<PostcodeIndexEntry> untouched(2);
    EXPECT_FALSE(m_index.Lookup(Utf8String::FromUtf8("ab"), untouched, true));
    EXPECT_EQ(untouched.size(), 2U);
}

TEST_F(ExtendedPostcodeIndexTest, DamagedBlocksFindNothingAndAreLoggedOnce) {
    // Root block 0 leads to a sound leaf 1 before "m" and to block 2 after it; block 2 is
    // damaged in each case, so the file opens and only a lookup behind "m" meets the damage.
    auto blocks = [](int32_t afterM, const std::vector<uint8_t>& third) {
        KxiFile file;
        file.levels = 2;
        file.blocks = {KxiBlock{1, {Entry("m", 5, afterM)}}, KxiBlock{-1, {Entry("a", 1)}}};
        // The blocks are passed as ready bytes because a KxiFile can only describe well-formed
        // ones; the file object still supplies the header.
        std::vector<std::vector<uint8_t>> bytes = {fixtures::KxiBlockBytes(file.blocks[0], 0),
                                                   fixtures::KxiBlockBytes(file.blocks[1], 1),
                                                   third};
        return std::make_pair(file, bytes);
    };
    const std::vector<uint8_t> leaf = fixtures::KxiBlockBytes(KxiBlock{-1, {Entry("x", 9)}}, 2);
    // Overwrites bytes of the sound leaf. Numbers are stored low byte first: the used size at 4, a
    // child block number at 8, and the first entry's length byte at 16. So F5 0F at offset 4 gives
    // 0x0FF5, or 4085.
    auto patched = [&leaf](size_t offset, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> out = leaf;
        std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(offset));
        return out;
    };
    struct Case {
        const char* name;
        int32_t afterM;
        std::vector<uint8_t> third;
    } const cases[] = {
        {"sound", 2, leaf},
        {"block number outside", 7, leaf},
        {"negative block number", -5, leaf},
        {"used size 4085", 2, patched(4, {0xF5, 0x0F, 0, 0})},
        {"entry length 0", 2, patched(16, {0})},
        {"entry length 12", 2, patched(16, {12})},
        {"entry past the used bytes", 2, patched(4, {20, 0, 0, 0})},
        {"child leads back to itself", 2, patched(8, {2, 0, 0, 0})},
        {"child leads back to the root", 2, patched(8, {0, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const auto [file, bytes] = blocks(c.afterM, c.third);
        // Only the name "sound" begins with an s, so that case has its own file while the damaged
        // ones share another.
        ASSERT_TRUE(Open(file, bytes, c.name[0] == 's' ? "sound" : "damaged"));
        // The key a sorts before m, so this search stays clear of block 2 and must succeed in
        // every case.
        EXPECT_EQ(Values("a", false), (std::vector<int32_t>{1}));
        const bool sound = c.third == leaf && c.afterM == 2;
        EXPECT_EQ(Values("x", false), sound ? std::vector<int32_t>{9} : std::vector<int32_t>{});
        // A sound tree lists a, m and x. With damage the walk has already passed a and m when it
        // fails, and those partial results must be dropped too.
        EXPECT_EQ(Values("", true).size(), sound ? 3U : 0U);
        if (log.Active()) {
            const std::string text = log.Text();
            // Both the search for x and the full listing meet the damage, but only one message may
            // appear. Each damaged case expects its own, so the limit holds per opened file and
            // not for the life of the index object.
            const size_t first = text.find("Extended postcode index damaged");
            EXPECT_EQ(first != std::string::npos, !sound);
            if (first != std::string::npos) {
                EXPECT_EQ(text.find("Extended postcode index damaged", first + 1),
                          std::string::npos);
            }
        }
        m_index.Close();
    }
}

TEST_F(ExtendedPostcodeIndexTest, SearchTextLongerThanAnyKeyFindsNothing) {
    KxiFile file;
    // An entry needs 19 bytes besides the key when its other texts are empty, so 236 characters
    // make 255, the largest size its length byte can hold.
    const std::string longest(236, 'a');
    KxiEntry entry = Entry(longest.c_str(), 1);
    entry.texts = {}; // 255 bytes in all
    file.blocks = {KxiBlock{-1, {entry}}};
    ASSERT_TRUE(Open(file));
    EXPECT_EQ(Values(longest.c_str(), false), (std::vector<int32_t>{1}));
    EXPECT_EQ(
        ExtendedPostcodeIndex::EncodeSearchEntry(Utf8String::FromUtf8(longest.c_str())).size(),
        255U);
    // The shortest of these is one character longer than the stored key. A comparison that cut the
    // text to the key's length would wrongly report a match.
    for (size_t length : {237U, 1028U, 5000U}) {
        SCOPED_TRACE(length);
        const std::string text(length, 'a');
        bool answer = true;
        EXPECT_TRUE(Values(text.c_str(), true, &answer).empty());
        EXPECT_FALSE(answer);
    }
}

TEST_F(ExtendedPostcodeIndexTest, ALongSearchTextIsComparedByItsNormalisedKey) {
    // Blanks and separators typed around a postcode make the text longer than an entry, but
    // not its key.
    ASSERT_TRUE(Open(OneLeaf()));
    // The text has 309 characters, but its key is the six characters ab12cd, so rejecting it by
    // raw length would lose a valid search.
    const std::string padded = "AB1 - 2CD" + std::string(300, ' ');
    bool answer = true;
    EXPECT_EQ(Values(padded.c_str(), false, &answer), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_FALSE(answer);
    EXPECT_EQ(Values(("ab1" + std::string(260, '-')).c_str(), true),
              (std::vector<int32_t>{1, 2, 3}));
    // The length byte of such a search entry is 0.
    const std::vector<uint8_t> search =
        ExtendedPostcodeIndex::EncodeSearchEntry(Utf8String::FromUtf8(padded.c_str()));
    ASSERT_GT(search.size(), 255U);
    EXPECT_EQ(search[4], 0);
}
