/*
 * The file frame, a header followed by numbered sections, is checked in its layout versions 4 and
 * 6 on top of a real FileCache. Tests build a frame in the order SetVersion, Create,
 * CreateSection, Commit, Close, then compare the raw file with hand-typed bytes or open it again
 * with a reading frame. Others fill sections through the cache and follow their contents while
 * sections are resized or deleted. Damaged headers are made by editing a closed file and opening
 * it again, and the count of files in use shows whether a failed open let go of its file.
 */
#include "kernel/geoaccess/cache/FileFrame.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "testing/CacheTestSupport.h"
#include "testing/doubles/FileCacheSeam.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>

namespace {

// Little-endian bytes typed from the layout tables.
std::string Int32s(std::initializer_list<int32_t> values) {
    std::string bytes;
    for (int32_t value : values) {
        for (int i = 0; i < 4; ++i) {
            // Going through uint32_t makes the shift well defined for negative values: -1 becomes
            // FF FF FF FF, and 128 becomes 80 00 00 00.
            bytes.push_back(static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF));
        }
    }
    return bytes;
}

// One byte per value, for the version 6 fields that are not four bytes wide.
std::string Raw(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values) {
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

class FileFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_cache = std::make_unique<FileCache>(Wide(m_tree / "none.ini"));
        ASSERT_TRUE(FileCacheSeam::SetPageSizeExp(*m_cache, 12));
    }
    WideString Path(const char* name) const { return Wide(m_tree / name); }
    // Writes bytes into a closed file at an offset.
    void Patch(const char* name, size_t offset, const std::string& bytes) const {
        // The whole file is rewritten, so no frame may have it open. The replaced range is as long
        // as the new bytes, so nothing behind it shifts, as long as the range lies within the
        // file.
        std::string content = ReadWholeFile(m_tree / name);
        content.replace(offset, bytes.size(), bytes);
        m_tree.File(name, content);
    }
    int32_t OpenResult(const char* name) {
        // The frame lives only for this call, so even a successful open leaves no file in use
        // afterwards.
        FileFrame frame(true, m_cache.get());
        return frame.Open(Path(name));
    }

    // Declared before the cache, so it is destroyed after it, and the cache can still let go of
    // its files while the tree exists.
    TempTree m_tree;
    std::unique_ptr<FileCache> m_cache;
};

// Checks the version 4 header byte by byte. The frame is created with 1000 bytes, but the closed
// file ends with the used area: 128 of header + 100 + 50 = 278.
TEST_F(FileFrameTest, Version4HeaderIsWrittenAsItsLayoutSays) {
    FileFrame frame(false, m_cache.get());
    ASSERT_EQ(frame.Create(Path("v4.lv1"), 1000), 0);
    EXPECT_EQ(frame.CreateSection(17, 100), 0);
    EXPECT_EQ(frame.CreateSection(1, 50), 0);
    EXPECT_EQ(frame.Commit(), 0);
    EXPECT_EQ(frame.Close(), 0);
    // Header length 128, version 4 and count 2 come first, then pairs of id and start: 17 at 128
    // and 1 at 228. The pair with id -1 closes the table and holds the used end, 278.
    std::string expected = Int32s({128, 4, 2, 17, 128, 1, 228, -1, 278, 0, 228});
    expected.resize(278, '\0');
    EXPECT_EQ(ReadWholeFile(m_tree / "v4.lv1"), expected);

    FileFrame reader(true, m_cache.get());
    ASSERT_EQ(reader.Open(Path("v4.lv1")), 0);
    EXPECT_EQ(reader.GetVersion(), 4);
    EXPECT_EQ(reader.GetSectionOffset(17), 128);
    EXPECT_EQ(reader.GetSectionEnd(17), 228);
    EXPECT_EQ(reader.GetSectionOffset(1), 228);
    EXPECT_EQ(reader.GetSectionEnd(1), 278);
    // An id that the frame does not hold gives -1 as its offset, not an error code.
    EXPECT_EQ(reader.GetSectionOffset(2), -1);
    EXPECT_EQ(reader.CreateSection(3, 1), geoerr::CannotModify);
}

// The header takes 128 of the 1000 bytes, which leaves 872. 800 + 72 fill this exactly, so one
// more byte is refused, and the log must name the id, the requested size and the room left.
TEST_F(FileFrameTest, Version4FrameOf1000BytesHolds872BytesOfSections) {
    LogCapture log(m_tree);
    ASSERT_TRUE(log.Active());
    FileFrame frame(false, m_cache.get());
    ASSERT_EQ(frame.Create(Path("room.lv1"), 1000), 0);
    EXPECT_EQ(frame.CreateSection(2, 800), 0);
    EXPECT_EQ(frame.CreateSection(3, 72), 0);
    EXPECT_EQ(frame.CreateSection(4, 1), geoerr::FileTooSmall);
    if (log.Active()) {
        EXPECT_TRUE(log.Contains("ID 4, CreateSection Failed: Requested size: 1, available: 0"));
    }
    EXPECT_EQ(frame.CreateSection(2, 0), geoerr::SectionExists);
    // Empty sections need no room, so a full frame still takes them. Id 4 is free because its
    // earlier creation failed. Ids 4 to 11 join 2 and 3 to make ten, and the next one is refused
    // for its count.
    for (int32_t id = 4; id < 12; ++id) {
        EXPECT_EQ(frame.CreateSection(id, 0), 0);
    }
    EXPECT_EQ(frame.CreateSection(20, 0), geoerr::TooManySections);

    // A fresh frame shows the limit for a single section: 873 is one byte more than an empty frame
    // has.
    FileFrame fresh(false, m_cache.get());
    ASSERT_EQ(fresh.Create(Path("room2.lv1"), 1000), 0);
    EXPECT_EQ(fresh.CreateSection(9, 873), geoerr::FileTooSmall);
    if (log.Active()) {
        EXPECT_TRUE(
            log.Contains("ID 9, CreateSection Failed: Requested size: 873, available: 872"));
    }
}

TEST_F(FileFrameTest, Version6HeaderAndAlignmentAreWrittenAsTheLayoutSays) {
    FileFrame frame(false, m_cache.get());
    ASSERT_EQ(frame.SetVersion(6), 0);
    ASSERT_EQ(frame.Create(Path("v6.gcd"), 8192), 0);
    // The version is fixed once the frame exists, so SetVersion has to come before Create.
    EXPECT_EQ(frame.SetVersion(4), geoerr::AlreadyOpen);
    EXPECT_EQ(frame.GetHeaderSize(), 512);
    EXPECT_EQ(frame.CreateSection(5, 700), 0);
    EXPECT_EQ(frame.CreateSection(1, 10, 12), 0); // the used area ends at 1212
    EXPECT_EQ(frame.CreateSection(7, 1, 25), geoerr::OutOfRange);
    EXPECT_EQ(frame.GetSectionOffset(1), 4096);
    EXPECT_EQ(frame.Commit(), 0);
    frame.Close();
    // An entry is an id, a start in groups of seven bits with the low group first, an alignment
    // exponent and a padding. BC 09 is 60 + 9 * 128 = 1212, and C4 16 is 68 + 22 * 128 = 2884. The
    // stored start is the end of the section before, so the data begin at 1212 + 2884 = 4096.
    std::string expected = Int32s({512, 6, 2, 5}) + Raw({0x80, 0x04, 0, 0}) + Int32s({1}) +
                           Raw({0xBC, 0x09, 12, 0xC4, 0x16}) + Int32s({-1}) +
                           Raw({0x8A, 0x20, 0, 0});
    expected.resize(4106, '\0');
    EXPECT_EQ(ReadWholeFile(m_tree / "v6.gcd"), expected);

    FileFrame reader(true, m_cache.get());
    ASSERT_EQ(reader.Open(Path("v6.gcd")), 0);
    EXPECT_EQ(reader.GetVersion(), 6);
    EXPECT_EQ(reader.GetSectionOffset(5), 512);
    EXPECT_EQ(reader.GetSectionEnd(5), 1212);
    EXPECT_EQ(reader.GetSectionOffset(1), 4096);
    EXPECT_EQ(reader.GetSectionEnd(1), 4106);
}

// 24 sections of 3 bytes end at 512 + 72 = 584, far below 2000, so only the count can refuse the
// next one. Id 123 is the last of them and must be found again after reopening.
TEST_F(FileFrameTest, Version6HoldsAtMost24Sections) {
    FileFrame frame(false, m_cache.get());
    frame.SetVersion(6);
    ASSERT_EQ(frame.Create(Path("many.gcd"), 2000), 0);
    for (int32_t id = 0; id < 24; ++id) {
        ASSERT_EQ(frame.CreateSection(id + 100, 3), 0);
    }
    EXPECT_EQ(frame.CreateSection(200, 3), geoerr::TooManySections);
    EXPECT_EQ(frame.Commit(), 0);
    frame.Close();
    FileFrame reader(true, m_cache.get());
    ASSERT_EQ(reader.Open(Path("many.gcd")), 0);
    EXPECT_EQ(reader.GetSectionOffset(123), 512 + 23 * 3);
}

// Sections a (id 2), b (id 3, aligned to 2^e in version 6), c (id 4) filled with 'a', 'b',
// 'c'; then b changes size or goes.
class SectionMoves : public FileFrameTest, public ::testing::WithParamInterface<int32_t> {
protected:
    // With version 6 and exponent 9, section 2 lies at 512 to 612, section 3 at 1024 to 6024 and
    // section 4 at 6144 to 6444, so there are gaps that a move has to handle.
    void Build(FileFrame& frame, uint8_t alignment) {
        frame.SetVersion(GetParam());
        ASSERT_EQ(frame.Create(Path("moves.bin"), 3 * 4096), 0);
        ASSERT_EQ(frame.CreateSection(2, 100), 0);
        ASSERT_EQ(frame.CreateSection(3, 5000, alignment), 0);
        ASSERT_EQ(frame.CreateSection(4, 300, alignment), 0);
        for (int32_t id : {2, 3, 4}) {
            // Offsets are asked from the frame, not written out, because they differ by version
            // and alignment.
            const int32_t begin = frame.GetSectionOffset(id);
            const std::string fill(static_cast<size_t>(frame.GetSectionEnd(id) - begin),
                                   static_cast<char>('a' + id - 2));
            // The fill goes straight through the cache under the frame's file id. Later moves then
            // have real contents to carry along.
            ASSERT_EQ(m_cache->WriteBytes(frame.GetFileId(), fill.data(), begin,
                                          static_cast<int32_t>(fill.size())),
                      0);
        }
    }
    // The section's bytes and, behind the used area, zeros up to the frame's end.
    void ExpectSection(FileFrame& frame, int32_t id, char value) {
        const int32_t begin = frame.GetSectionOffset(id);
        const int32_t size = frame.GetSectionEnd(id) - begin;
        std::string bytes(static_cast<size_t>(size), '\0');
        ASSERT_EQ(m_cache->ReadBytes(frame.GetFileId(), bytes.data(), begin, size), 0);
        EXPECT_EQ(bytes, std::string(static_cast<size_t>(size), value)) << "section " << id;
    }
    // Section 4 must be present and the last one, since its end is taken as the end of the used
    // area. The buffer starts as 0x01, so bytes that were not read cannot pass for zeros.
    void ExpectZeroTail(FileFrame& frame) {
        const int32_t end = frame.GetSectionEnd(4);
        const int32_t size = 3 * 4096 - end;
        std::string bytes(static_cast<size_t>(size), '\x01');
        ASSERT_EQ(m_cache->ReadBytes(frame.GetFileId(), bytes.data(), end, size), 0);
        EXPECT_EQ(bytes, std::string(static_cast<size_t>(size), '\0'));
    }
};

// In version 4 without alignment, section 4 starts at 5228, then at 1228 after the shrink, 6228
// after the growth and 228 after the delete. Its letters must travel along each time, and the
// space it gives up must read as zeros.
TEST_P(SectionMoves, ShrinkingGrowingAndDeletingMoveLaterSections) {
    for (uint8_t alignment : {uint8_t{0}, uint8_t{9}}) {
        SCOPED_TRACE(static_cast<int>(alignment));
        FileFrame frame(false, m_cache.get());
        Build(frame, alignment);
        EXPECT_EQ(frame.ResizeSection(3, 1000), 0);
        EXPECT_EQ(frame.GetSectionEnd(3) - frame.GetSectionOffset(3), 1000);
        ExpectSection(frame, 4, 'c');
        ExpectZeroTail(frame);
        EXPECT_EQ(frame.ResizeSection(3, 6000), 0);
        ExpectSection(frame, 2, 'a');
        ExpectSection(frame, 4, 'c');
        EXPECT_EQ(frame.ResizeSection(9, 10), geoerr::NoSuchSection);
        // 20000 is more than the whole frame of 12288 bytes, so the resize is refused. The delete
        // that follows still finds section 3 in place.
        EXPECT_EQ(frame.ResizeSection(3, 20000), geoerr::FileTooSmall);
        EXPECT_EQ(frame.DeleteSection(3), 0);
        EXPECT_EQ(frame.GetSectionOffset(3), -1);
        ExpectSection(frame, 2, 'a');
        ExpectSection(frame, 4, 'c');
        ExpectZeroTail(frame);
        EXPECT_EQ(frame.DeleteSection(3), geoerr::NoSuchSection);
        EXPECT_EQ(frame.Commit(), 0);
        ExpectSection(frame, 4, 'c');
        frame.Close();
    }
}

INSTANTIATE_TEST_SUITE_P(BothVersions, SectionMoves, ::testing::Values(4, 6));

// Section 2 ends at 522, and 502 bytes of padding bring section 3 to 1024. With its padding,
// section 3 already spans 602 bytes, so a resize that counted padding as size would see nothing to
// do. The size counts from the data, and section 4 moves to 1626.
TEST_F(FileFrameTest, Version6ResizeByThePaddingGrowsTheSection) {
    FileFrame frame(false, m_cache.get());
    frame.SetVersion(6);
    ASSERT_EQ(frame.Create(Path("pad.gcd"), 8192), 0);
    ASSERT_EQ(frame.CreateSection(2, 10), 0);
    ASSERT_EQ(frame.CreateSection(3, 100, 10), 0); // data at 1024, padding 502
    ASSERT_EQ(frame.CreateSection(4, 50), 0);
    EXPECT_EQ(frame.GetSectionOffset(3), 1024);
    EXPECT_EQ(frame.ResizeSection(3, 100 + 502), 0);
    EXPECT_EQ(frame.GetSectionEnd(3) - frame.GetSectionOffset(3), 602);
    EXPECT_EQ(frame.GetSectionOffset(4), 1024 + 602);
}

// A version 6 frame of another writer whose section 4 claims an alignment of 2^9 while its data
// lie at 712: moving it to its alignment takes it upwards, against the others of the same move.
class MisalignedSection : public FileFrameTest {
protected:
    // In creation order, which is also the order in the file: 512 to 612, 612 to 712, 712 to 812
    // and, with 400 bytes, 812 to 1212.
    static constexpr int32_t kIds[] = {2, 3, 4, 5};
    void SetUp() override {
        FileFrameTest::SetUp();
        {
            // The inner block ends the frame's life before the file is edited on disk.
            FileFrame frame(false, m_cache.get());
            frame.SetVersion(6);
            ASSERT_EQ(frame.Create(Path("odd.gcd"), 4096), 0);
            for (const int32_t id : kIds) {
                const int32_t size = id == 5 ? 400 : 100;
                ASSERT_EQ(frame.CreateSection(id, size), 0);
                const std::string fill(static_cast<size_t>(size), Letter(id));
                ASSERT_EQ(m_cache->WriteBytes(frame.GetFileId(), fill.data(),
                                              frame.GetSectionOffset(id), size),
                          0);
            }
            ASSERT_EQ(frame.Commit(), 0);
        }
        std::string bytes = ReadWholeFile(m_tree / "odd.gcd");
        // Guards the edit that follows: the entry at byte 28 must be section 4 with start 712, so
        // that byte 34 is indeed its alignment. Should the layout differ, the setup fails here and
        // no other field is changed.
        ASSERT_EQ(bytes.substr(28, 6), Int32s({4}) + Raw({0xC8, 0x05})); // section 4 at 712
        bytes[34] = 9;
        bytes.resize(4096, '\0'); // room behind the used area
        m_tree.File("odd.gcd", bytes);
        // A new cache holds nothing read before the edit, so the tests see the changed file.
        m_cache = std::make_unique<FileCache>(Wide(m_tree / "none.ini"));
    }
    static char Letter(int32_t id) { return static_cast<char>('a' + id - 2); }
    // Every section still present holds its own letter from its offset to its end.
    void ExpectSections(FileFrame& frame) {
        for (const int32_t id : kIds) {
            const int32_t begin = frame.GetSectionOffset(id);
            // A deleted section has offset -1 and is passed over, so the same check serves before
            // and after a delete.
            if (begin < 0) {
                continue;
            }
            const int32_t size = frame.GetSectionEnd(id) - begin;
            std::string bytes(static_cast<size_t>(size), '\0');
            ASSERT_EQ(m_cache->ReadBytes(frame.GetFileId(), bytes.data(), begin, size), 0);
            EXPECT_EQ(bytes, std::string(static_cast<size_t>(size), Letter(id)))
                << "section " << id;
        }
    }
};

// Shrinking section 2 by 10 would take section 3 down to 602, but section 4 must go to a multiple
// of 512 and so up from 712 to 1024. The resize refuses such mixed directions with Unknown and
// leaves offsets and contents as they were.
TEST_F(MisalignedSection, AResizeThatWouldMoveItTheWrongWayChangesNothing) {
    LogCapture log(m_tree);
    FileFrame frame(false, m_cache.get());
    ASSERT_EQ(frame.Open(Path("odd.gcd")), 0);
    EXPECT_EQ(frame.ResizeSection(2, 90), geoerr::Unknown);
    if (log.Active()) {
        EXPECT_TRUE(log.Contains("Software error in FileFrameV6::ResizeSection()"));
    }
    EXPECT_EQ(frame.GetSectionEnd(2), 612);
    EXPECT_EQ(frame.GetSectionOffset(4), 712);
    ExpectSections(frame);
}

// With section 3 gone, section 4 goes up to 1024 and section 5 to 1124. The new place of section 4
// lies inside the old range of section 5, 812 to 1212, so section 5 has to be moved first or its
// bytes would be overwritten.
TEST_F(MisalignedSection, DeletingBeforeItMovesEverySectionIntact) {
    FileFrame frame(false, m_cache.get());
    ASSERT_EQ(frame.Open(Path("odd.gcd")), 0);
    ASSERT_EQ(frame.DeleteSection(3), 0);
    EXPECT_EQ(frame.GetSectionOffset(4), 1024);
    EXPECT_EQ(frame.GetSectionOffset(5), 1124);
    ExpectSections(frame);
}

TEST_F(MisalignedSection, ADeleteThatNeedsMoreRoomThanTheFrameHasChangesNothing) {
    // Cut to the used area, the frame has no spare room. After the delete section 5 would end at
    // 1524, so removing 100 bytes needs 312 more than there are, and the call must fail before it
    // moves anything.
    m_tree.File("odd.gcd", ReadWholeFile(m_tree / "odd.gcd").substr(0, 1212));
    FileFrame frame(false, m_cache.get());
    ASSERT_EQ(frame.Open(Path("odd.gcd")), 0);
    EXPECT_EQ(frame.DeleteSection(3), geoerr::FileTooSmall);
    EXPECT_EQ(frame.GetSectionOffset(3), 612);
    EXPECT_EQ(frame.GetSectionEnd(5), 1212);
    ExpectSections(frame);
}

TEST_F(FileFrameTest, VersionsThatCannotBeOpenedOrCreated) {
    LogCapture log(m_tree);
    m_tree.File("tns.bin",
                Raw({0x74, 0, 0x6E, 0, 0x73, 0, 0, 0, 0, 0, 0, 0, 3}) + std::string(200, '\0'));
    // Frames of the versions this library does not read are of another version; a file
    // whose header names no version at all is damaged; only a missing file is not found.
    EXPECT_EQ(OpenResult("tns.bin"), geoerr::VersionMismatch);
    m_tree.File("v3.bin", Int32s({128, 3}) + std::string(200, '\0'));
    EXPECT_EQ(OpenResult("v3.bin"), geoerr::VersionMismatch);
    m_tree.File("v5.bin", Int32s({128, 5}) + std::string(200, '\0'));
    EXPECT_EQ(OpenResult("v5.bin"), geoerr::VersionMismatch);
    EXPECT_EQ(OpenResult("missing.bin"), geoerr::FileNotFound);
    m_tree.File("tiny.bin", "abc");
    EXPECT_EQ(OpenResult("tiny.bin"), geoerr::BadFileFrame);
    m_tree.File("noise.bin", Raw({0x5A, 0x13, 0x7F, 0x00, 0xC4, 0x99, 0x21, 0xEE, 0x08, 0x6B, 0xD0,
                                  0x3C, 0x45, 0xF1, 0x0A, 0x77}) +
                                 std::string(200, '\0'));
    EXPECT_EQ(OpenResult("noise.bin"), geoerr::BadFileFrame);
    // The result of SetVersion is not looked at: the refusal is expected from Create, which must
    // also leave the frame closed. Version 5 has a log text of its own, while 31 and 32 share one.
    for (int32_t version : {5, 31, 32}) {
        FileFrame frame(false, m_cache.get());
        frame.SetVersion(version);
        EXPECT_EQ(frame.Create(Path("new.bin"), 1000), geoerr::VersionMismatch);
        EXPECT_FALSE(frame.IsOpen());
    }
    if (log.Active()) {
        EXPECT_TRUE(log.Contains("Cannot create unsupported version 5 of FileFrame"));
        EXPECT_TRUE(log.Contains("Cannot create unsupported versions 31 and 32 of FileFrame"));
    }
    FileFrame small(false, m_cache.get());
    // 100 bytes cannot even hold the 128 bytes of a version 4 header, the version a frame gets
    // without SetVersion.
    EXPECT_EQ(small.Create(Path("small.bin"), 100), geoerr::FileTooSmall);
    EXPECT_FALSE(small.IsOpen());
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatFilesInUse), 0);
}

// Two good files are made first, one per version. Each case then overwrites a single field and
// expects a certain result from Open.
TEST_F(FileFrameTest, OffsetsFromTheFileAreCheckedBeforeUse) {
    {
        FileFrame frame(false, m_cache.get());
        ASSERT_EQ(frame.Create(Path("v4.lv1"), 1000), 0);
        frame.CreateSection(2, 100);
        frame.CreateSection(3, 100);
        frame.Commit();
    }
    {
        FileFrame frame(false, m_cache.get());
        frame.SetVersion(6);
        ASSERT_EQ(frame.Create(Path("v6.gcd"), 1000), 0);
        frame.CreateSection(2, 100);
        frame.Commit();
    }
    const std::string v4 = ReadWholeFile(m_tree / "v4.lv1");
    const std::string v6 = ReadWholeFile(m_tree / "v6.gcd");
    // One damage: which good file to copy, where to write which bytes, and what Open must return.
    // The name is shown in the trace when a case fails.
    struct Case {
        const char* what;
        const std::string* original;
        size_t offset;
        std::string bytes;
        int32_t result;
    };
    // The version 4 file has count at 8, starts at 16 and 24, and the closing pair at 28 and 32.
    // It ends at 328, so 329 is the smallest used end that is too large. In the version 6 file the
    // used end is 612, and E5 04 makes it 613.
    const Case cases[] = {
        {"v4 count 11", &v4, 8, Int32s({11}), geoerr::BadFileFrame},
        {"v4 starts out of order", &v4, 24, Int32s({100}), geoerr::BadFileFrame},
        {"v4 start inside the header", &v4, 16, Int32s({64}), geoerr::BadFileFrame},
        {"v4 terminator id", &v4, 28, Int32s({5}), geoerr::BadFileFrame},
        {"v4 used end past the file", &v4, 32, Int32s({329}), geoerr::FileTruncated},
        {"v4 negative start", &v4, 24, Int32s({-5}), geoerr::BadFileFrame},
        {"v6 negative header length", &v6, 0, Int32s({-1}), geoerr::BadFileFrame},
        {"v6 header length 8", &v6, 0, Int32s({8}), geoerr::EndOfData},
        {"v6 header longer than the file", &v6, 0, Int32s({5000}), geoerr::BadFileFrame},
        {"v6 count 25", &v6, 8, Int32s({25}), geoerr::BadFileFrame},
        {"v6 start beyond 31 bits", &v6, 16, Raw({0xFF, 0xFF, 0xFF, 0xFF, 0x0F}),
         geoerr::BadFileFrame},
        {"v6 alignment 25", &v6, 18, Raw({25}), geoerr::BadFileFrame},
        {"v6 used end past the file", &v6, 24, Raw({0xE5, 0x04}), geoerr::FileTruncated},
        // The terminator's alignment and padding are taken as 0 whatever is stored.
        {"v6 terminator alignment 25", &v6, 26, Raw({25}), 0},
        {"v6 terminator padding 72", &v6, 27, Raw({0x48}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = *c.original;
        bytes.replace(c.offset, c.bytes.size(), c.bytes);
        m_tree.File("bad.bin", bytes);
        EXPECT_EQ(OpenResult("bad.bin"), c.result);
        // Opening without an error is not enough for these cases: the section bounds must also be
        // unaffected by the changed byte. Were the padding of 72 counted, the used end would be
        // 684 and not 612.
        if (c.result == 0) {
            FileFrame frame(true, m_cache.get());
            ASSERT_EQ(frame.Open(Path("bad.bin")), 0);
            EXPECT_EQ(frame.GetSectionOffset(2), 512);
            EXPECT_EQ(frame.GetSectionEnd(2), 612);
            EXPECT_EQ(frame.GetImpl()->GetUsedEnd(), 612);
        }
        EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatFilesInUse), 0);
    }
    // 250 bytes keep the whole header but cut section 3, which runs from 228 to 328.
    m_tree.File("cut.bin", v4.substr(0, 250));
    EXPECT_EQ(OpenResult("cut.bin"), geoerr::FileTruncated);
    // An emptied file is cut before its first byte: truncated too, never a missing file.
    m_tree.File("empty.bin", "");
    EXPECT_EQ(OpenResult("empty.bin"), geoerr::FileTruncated);
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatFilesInUse), 0);
}

// A header length of 300 differs from the 512 that this library writes, while the section data
// still begin at 512. Reading works, but resize, delete and create must each answer CannotModify
// although the frame is opened for writing.
TEST_F(FileFrameTest, Version6FrameWithAShortHeaderIsReadButNotChanged) {
    {
        FileFrame frame(false, m_cache.get());
        frame.SetVersion(6);
        ASSERT_EQ(frame.Create(Path("short.gcd"), 1000), 0);
        ASSERT_EQ(frame.CreateSection(2, 100), 0);
        frame.Commit();
    }
    // Another writer's header of 300 bytes: the sections behind it stay readable.
    Patch("short.gcd", 0, Int32s({300}));
    // Taken after the patch, so the comparison at the end covers the file as the frame found it,
    // and closing the frame must not rewrite the header either.
    const std::string before = ReadWholeFile(m_tree / "short.gcd");
    {
        FileFrame frame(false, m_cache.get());
        ASSERT_EQ(frame.Open(Path("short.gcd")), 0);
        EXPECT_EQ(frame.GetSectionOffset(2), 512);
        EXPECT_EQ(frame.ResizeSection(2, 50), geoerr::CannotModify);
        EXPECT_EQ(frame.DeleteSection(2), geoerr::CannotModify);
        EXPECT_EQ(frame.CreateSection(3, 10), geoerr::CannotModify);
    }
    EXPECT_EQ(ReadWholeFile(m_tree / "short.gcd"), before);
}

// Uses the version 4 implementation directly on a block of memory. The same offsets apply, but
// they come back as addresses: the section starts behind the 128 bytes of header and ends at 178.
TEST_F(FileFrameTest, Version4FrameInMemoryGivesSectionAddresses) {
    // Declared before the frame, so the memory that the frame points into outlives it.
    std::byte block[400] = {};
    FileFrame_Impl_V4_CP frame(m_cache.get());
    ASSERT_EQ(frame.InitFrameInMemory(block, block + 400), 0);
    ASSERT_EQ(frame.CreateSection(8, 50, 0), 0);
    EXPECT_EQ(frame.GetSectionPointer(8), block + 128);
    EXPECT_EQ(frame.GetSectionEndPointer(8), block + 178);
    EXPECT_EQ(frame.WriteFrame(), 0);
    // Seven values of four bytes are 28: length, version and count, then section 8 at 128 and the
    // closing pair with the used end 178.
    EXPECT_EQ(std::memcmp(block, Int32s({128, 4, 1, 8, 128, -1, 178}).data(), 28), 0);
    EXPECT_EQ(frame.OpenMemory(), geoerr::NotImplemented);
}

} // namespace
