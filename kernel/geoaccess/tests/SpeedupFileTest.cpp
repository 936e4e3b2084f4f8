/*
 * Tests an index of small copies taken from map data files, which lets a read be answered from one
 * speedup file. Loading is checked against a hand-written byte image and against damaged variants.
 * Lookup goes in two steps: a path below the base folder plus a file size selects an entry, then
 * an offset and length select a block, which yields the copy's place in the data area. The
 * recording tests go the other way, adding reads to the index and comparing repeated ones with the
 * copy already held.
 */
#include "kernel/geoaccess/cache/SpeedupFile.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testing/writers/SpeedupFileWriter.h"

namespace {

using fixtures::BuildSpeedupFile;
using fixtures::SpeedupFileLayout;

// The trailing separator belongs to the base, so what follows it is the relative path stored in an
// entry.
constexpr const char16_t* kBase = u"D:\\maps\\";

// Two data files: de\de.lv1 (5000 bytes) with an 8-byte and a 40-byte copy, de\de.gcd
// (700 bytes) with a 2-byte copy.
SpeedupFileLayout TwoFiles() {
    // Version 1 and fourth value 7. The copies are packed in this order, so their data offsets are
    // 0, 8 and 48.
    return {1,
            7,
            {{"de\\de.lv1", 5000, {{100, "ABCDEFGH"}, {300, std::string(40, 'x')}}},
             {"de\\de.gcd", 700, {{0, "gc"}}}}};
}

// The file's bytes are freed on return, so callers may use the entries and blocks afterwards but
// cannot reach the loaded copies.
void LoadInto(SpeedupFile& file, const SpeedupFileLayout& layout) {
    file.SetBasePath(kBase);
    const std::vector<uint8_t> bytes = BuildSpeedupFile(layout);
    EXPECT_EQ(file.Load(bytes.data(), bytes.size()), 0);
}

// Overwrites four bytes in little-endian order, as the format stores them: 0x7FFFFFF0 becomes F0
// FF FF 7F. The vector must already reach at least to at + 4.
void PutUInt32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
}

} // namespace

TEST(SpeedupFile, ReadsTheFileAsLaidOut) {
    const std::vector<uint8_t> expected = {
        0x01, 0x00, 0x00, 0x00,                                // version 1
        0x18, 0x00, 0x00, 0x00,                                // entry list at 24
        0x10, 0x00, 0x00, 0x00,                                // data area at 16
        0x2A, 0x00, 0x00, 0x00,                                // fourth value 42
        'A',  'B',  'C',  'D',  'E', 'F', 'G', 'H',            // data area: one 8-byte copy
        0x01, 0x00, 0x00, 0x00,                                // one entry
        'd',  'e',  '\\', 'd',  'e', '.', 'l', 'v', '1', 0x00, // its path
        0x88, 0x13, 0x00, 0x00,                                // data file size 5000
        0x01, 0x00, 0x00, 0x00,                                // one block
        0x64, 0x00, 0x00, 0x00,                                //   offset 100
        0x08, 0x00, 0x00, 0x00,                                //   length 8
        0x00, 0x00, 0x00, 0x00,                                //   data offset 0
    };
    // Holding the writer to the hand-written image first lets the other tests rely on files it
    // builds.
    EXPECT_EQ(BuildSpeedupFile({1, 42, {{"de\\de.lv1", 5000, {{100, "ABCDEFGH"}}}}}), expected);

    SpeedupFile file;
    file.SetBasePath(kBase);
    ASSERT_EQ(file.Load(expected.data(), expected.size()), 0);
    EXPECT_EQ(file.GetListOffset(), 24u);
    EXPECT_EQ(file.GetDataBase(), 16u);
    EXPECT_EQ(file.GetFourthValue(), 42u);
    ASSERT_EQ(file.Entries().size(), 1u);
    const SpeedupEntry* entry = file.FindEntry(u"D:\\maps\\de\\de.lv1", 5000);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::u16string(entry->RelativePath().CStr()), u"de\\de.lv1");
    ASSERT_EQ(entry->Blocks().size(), 1u);
    // Starts at a value that cannot be right, so the 0 expected below proves that FindBlock wrote
    // it.
    uint32_t dataOffset = 99;
    EXPECT_TRUE(entry->FindBlock(100, 8, dataOffset));
    EXPECT_EQ(dataOffset, 0u);
    EXPECT_EQ(std::memcmp(expected.data() + file.GetDataBase() + dataOffset, "ABCDEFGH", 8), 0);
}

TEST(SpeedupFile, RefusesFilesThatDoNotHoldWhatTheyDeclare) {
    const std::vector<uint8_t> good = BuildSpeedupFile(TwoFiles());
    // The list follows the 16-byte header and the three copies, so it starts at 66.
    const size_t list = 16 + 8 + 40 + 2;
    // Skips the entry count (4), the path of nine characters with its zero (10) and the file size
    // (4), which gives 84.
    const size_t firstBlockCount = list + 4 + 10 + 4;
    // Each case damages a fresh copy of the good file in one place, so the expected result can be
    // traced to that damage alone.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t result;
    } cases[] = {
        {"version 2",
         [&] {
             auto b = good;
             b[0] = 2;
             return b;
         }(),
         geoerr::VersionMismatch},
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 15), geoerr::EndOfData},
        {"list beyond the end",
         [&] {
             auto b = good;
             // The header field at 4 holds the list offset; this value lies far past the end but
             // is still positive as a signed number.
             PutUInt32(b, 4, 0x7FFFFFF0);
             return b;
         }(),
         geoerr::EndOfData},
        {"list at the last 3 bytes",
         [&] {
             auto b = good;
             // The list begins inside the file, but its 4-byte entry count does not fit in the 3
             // bytes left.
             PutUInt32(b, 4, static_cast<uint32_t>(b.size() - 3));
             return b;
         }(),
         geoerr::EndOfData},
        {"entry count beyond the bytes",
         [&] {
             auto b = good;
             PutUInt32(b, list, 0x10000000);
             return b;
         }(),
         geoerr::EndOfData},
        {"block count beyond the bytes",
         [&] {
             auto b = good;
             // The first entry really has two blocks of 12 bytes each; the count now claims more
             // than the file could hold.
             PutUInt32(b, firstBlockCount, 0xFFFFFFFF);
             return b;
         }(),
         geoerr::EndOfData},
        {"last block cut", std::vector<uint8_t>(good.begin(), good.end() - 1), geoerr::EndOfData},
        {"path without its zero",
         [&] {
             auto b = good;
             // The search for the path's terminating zero has to stop at the end of the bytes.
             b.resize(list + 4 + 3); // "de\" and the end of the bytes
             return b;
         }(),
         geoerr::EndOfData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpeedupFile file;
        file.SetBasePath(kBase);
        EXPECT_EQ(file.Load(c.bytes.data(), c.bytes.size()), c.result);
        // A failed load keeps nothing, not even entries read before the damage: with the last
        // block cut, the first entry was still complete.
        EXPECT_EQ(file.Entries().size(), 0u);
        EXPECT_EQ(file.FindEntry(u"D:\\maps\\de\\de.lv1", 5000), nullptr);
    }
    SpeedupFile file;
    EXPECT_EQ(file.Load(nullptr, 0), geoerr::EndOfData);
}

TEST(SpeedupFile, FindsEntriesByRelativePathAndSize) {
    SpeedupFile file;
    LoadInto(file, TwoFiles());
    // The size 5000 + 2^32 has the same low 32 bits as 5000, so it is found by mistake if the
    // 64-bit size is narrowed before the comparison. The folder itself leaves an empty relative
    // path, and a path shorter than the base must not be read past its end.
    struct Case {
        const char16_t* path;
        uint64_t size;
        bool found;
    } cases[] = {
        {u"D:\\maps\\de\\de.lv1", 5000, true},
        {u"D:\\maps\\DE\\De.LV1", 5000, true}, // the relative part ignores case
        {u"D:\\maps\\de\\de.gcd", 700, true},
        {u"D:\\maps\\de\\de.lv1", 5001, false}, // another size
        {u"D:\\maps\\de\\de.lv1", 5000 + (uint64_t{1} << 32), false},
        {u"d:\\maps\\de\\de.lv1", 5000, false},  // the base path keeps its case
        {u"D:\\other\\de\\de.lv1", 5000, false}, // another folder
        {u"D:\\maps\\", 5000, false},            // the folder itself
        {u"D:\\map", 5000, false},               // shorter than the base
        {u"D:\\maps\\de\\de.lv", 5000, false},
        {nullptr, 5000, false},
    };
    for (const Case& c : cases) {
        // The null case needs its own label, because measuring the path would dereference it.
        SCOPED_TRACE(c.path == nullptr
                         ? std::string("null")
                         : std::string(c.path, c.path + std::u16string(c.path).size()));
        EXPECT_EQ(file.FindEntry(c.path, c.size) != nullptr, c.found);
        EXPECT_EQ(file.Lookup(c.path, c.size) != nullptr, c.found);
    }
}

TEST(SpeedupFile, OnlyTheFirstEntryOfANameCounts) {
    SpeedupFile file;
    // The names are equal when case is ignored. Asking for size 20 fails although the second entry
    // has it, so the name picks the entry and the size is then checked against that one.
    LoadInto(file, {1, 0, {{"a.lv1", 10, {{0, "x"}}}, {"A.LV1", 20, {{0, "y"}}}}});
    EXPECT_NE(file.FindEntry(u"D:\\maps\\a.lv1", 10), nullptr);
    EXPECT_EQ(file.FindEntry(u"D:\\maps\\a.lv1", 20), nullptr);
}

TEST(SpeedupFile, ServesSmallReadsThatStartAtARecordedBlock) {
    SpeedupFile file;
    LoadInto(file, TwoFiles());
    const SpeedupEntry* entry = file.FindEntry(u"D:\\maps\\de\\de.lv1", 5000);
    ASSERT_NE(entry, nullptr);
    // A read is served when it starts exactly at a block and is no longer than it. So 100+4 is
    // served from the 8-byte copy, but 101+4 is not, although it lies wholly inside. Blocks at 300
    // answer with 8 because the first copy takes up data bytes 0 to 7.
    struct Case {
        uint32_t offset;
        uint32_t length;
        bool served;
        uint32_t dataOffset;
    } cases[] = {
        {100, 8, true, 0}, {100, 4, true, 0},  {100, 0, true, 0},  {101, 4, false, 0},
        {99, 4, false, 0}, {100, 9, false, 0}, {300, 40, true, 8}, {300, 41, false, 0},
        {300, 1, true, 8}, {0, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << "+" << c.length);
        // A miss must leave the output alone, so this marker has to survive it.
        uint32_t dataOffset = 12345;
        EXPECT_EQ(entry->FindBlock(c.offset, c.length, dataOffset), c.served);
        EXPECT_EQ(dataOffset, c.served ? c.dataOffset : 12345u);
        EXPECT_EQ(SpeedupFile::FindCopy(*entry, c.offset, c.length, dataOffset), c.served);
    }
    SpeedupEntry empty;
    uint32_t dataOffset = 0;
    EXPECT_FALSE(empty.FindBlock(0, 1, dataOffset));
}

// Recording is not bound by the length that reads are served up to: a long range read again
// is checked against its copy, not copied a second time.
TEST(SpeedupFile, LongRangesAreRecordedOnce) {
    SpeedupFile file;
    file.SetBasePath(kBase);
    uint8_t bytes[100] = {};
    // Every byte differs from the others, so a comparison at a shifted position would be noticed.
    for (size_t i = 0; i < sizeof bytes; ++i) {
        bytes[i] = static_cast<uint8_t>(i);
    }
    const char16_t* lv1 = u"D:\\maps\\de\\de.lv1";
    // The first call appends the 100 bytes; the repeat and the 60-byte prefix are compared with
    // that copy and add neither a block nor data.
    EXPECT_EQ(file.AddRead(lv1, 5000, 0, 100, bytes), 0);
    EXPECT_EQ(file.AddRead(lv1, 5000, 0, 100, bytes), 0);
    EXPECT_EQ(file.AddRead(lv1, 5000, 0, 60, bytes), 0);
    ASSERT_EQ(file.Entries().size(), 1u);
    EXPECT_EQ(file.Entries()[0].Blocks().size(), 1u);
    EXPECT_EQ(file.Data().size(), 100u);
    bytes[50] = 0xFF;
    // Byte 50 was 50 and is now 0xFF. The mismatch is reported, and the data stays at 100 bytes.
    EXPECT_EQ(file.AddRead(lv1, 5000, 0, 100, bytes), geoerr::Unknown);
    EXPECT_EQ(file.Data().size(), 100u);
}

TEST(SpeedupFile, RecordsReadsAndChecksThemAgainstTheirCopies) {
    SpeedupFile file;
    file.SetBasePath(kBase);
    const uint8_t header[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Differs from header in the last byte alone, so a comparison that stops early would miss it.
    const uint8_t other[8] = {1, 2, 3, 4, 5, 6, 7, 9};
    const char16_t* lv1 = u"D:\\maps\\de\\de.lv1";

    // A path outside the base, or the base itself, has no relative path to record under, and the
    // refusal must not leave an empty entry behind.
    EXPECT_EQ(file.AddRead(u"D:\\elsewhere\\de.lv1", 5000, 0, 8, header), geoerr::NotFound);
    EXPECT_EQ(file.AddRead(u"D:\\maps\\", 5000, 0, 8, header), geoerr::NotFound);
    EXPECT_EQ(file.Entries().size(), 0u);

    EXPECT_EQ(file.AddRead(lv1, 5000, 100, 8, header), 0);
    EXPECT_EQ(file.AddRead(u"D:\\maps\\DE\\DE.LV1", 5000, 100, 4, header), 0); // same bytes
    EXPECT_EQ(file.AddRead(lv1, 5000, 100, 8, other), geoerr::Unknown);
    // Appends 6, 7, 9 behind the 8 bytes held so far, as the rejected read before it added
    // nothing. That makes 11 bytes, with the 6 at index 8.
    EXPECT_EQ(file.AddRange(lv1, 5000, 200, 3, other + 5), 0);
    ASSERT_EQ(file.Entries().size(), 1u);
    ASSERT_EQ(file.Data().size(), 11u);
    EXPECT_EQ(file.Data()[8], 6);

    const SpeedupEntry* entry = file.FindEntry(lv1, 5000);
    ASSERT_NE(entry, nullptr);
    uint32_t dataOffset = 0;
    ASSERT_TRUE(entry->FindBlock(200, 3, dataOffset));
    EXPECT_EQ(dataOffset, 8u); // the data's length before the copy was appended

    // The same file at another size gets an entry of its own.
    EXPECT_EQ(file.AddRead(lv1, 6000, 100, 8, other), 0);
    EXPECT_EQ(file.Entries().size(), 2u);

    // A file recorded again at its new size keeps that one entry.
    EXPECT_EQ(file.AddRead(lv1, 6000, 200, 8, other), 0);
    EXPECT_EQ(file.Entries().size(), 2u);

    SpeedupEntry blocks;
    // For one start offset, a new block of equal or shorter length is refused since the existing
    // one covers it. A longer one, 5 against 4 bytes, is accepted.
    EXPECT_EQ(blocks.AddBlock(10, 4, 0), 0);
    EXPECT_EQ(blocks.AddBlock(10, 4, 4), geoerr::SectionExists);
    EXPECT_EQ(blocks.AddBlock(10, 2, 4), geoerr::SectionExists);
    EXPECT_EQ(blocks.AddBlock(10, 5, 4), 0);
}

TEST(SpeedupFile, ARecordedReadOfALoadedCopyCannotBeConfirmed) {
    // A loaded file's copies lie in the speedup file, not in the index's own data.
    SpeedupFile file;
    LoadInto(file, TwoFiles());
    const uint8_t bytes[8] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
    // The bytes do equal the loaded copy, but the index holds no data of its own to compare with,
    // so the result is an error rather than a match.
    EXPECT_EQ(file.AddRead(u"D:\\maps\\de\\de.lv1", 5000, 100, 8, bytes), geoerr::Unknown);
    // Offset 108 is not the start of a loaded block, so this read is new and its 8 bytes become
    // the first of the index's own data.
    EXPECT_EQ(file.AddRead(u"D:\\maps\\de\\de.lv1", 5000, 108, 8, bytes), 0);
    EXPECT_EQ(file.Data().size(), 8u);
    // Once the index holds copies of its own, a loaded block is still not compared with them:
    // its data offset points into the speedup file.
    const uint8_t other[8] = {'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z'};
    SpeedupFile mixed;
    LoadInto(mixed, TwoFiles());
    ASSERT_EQ(mixed.AddRead(u"D:\\maps\\de\\de.lv1", 5000, 108, 8, other), 0);
    // The loaded block at 100 has data offset 0, and the index's own data now begins with these
    // same eight Z bytes. Comparing the two would wrongly succeed, which is why the test reuses
    // them here.
    EXPECT_EQ(mixed.AddRead(u"D:\\maps\\de\\de.lv1", 5000, 100, 8, other), geoerr::Unknown);
}
