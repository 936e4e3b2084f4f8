/*
 * Checks CGlobalInfo, a file section with a header, a directory of areas and the area bytes, by
 * writing it, comparing the raw bytes and loading it again. Bind opens a file and attaches its
 * section 16, after which Create or Load must succeed before Access, and Access before areas are
 * added or read. NewInfo does all this for a fresh section, and CloseInfo ends the use of one so
 * that the file can be read or bound again. Other tests load hand-written directories with wrong
 * sizes, counts or offsets.
 */
#include "kernel/geoaccess/access/GlobalInfo.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/cache/SectionReader.h"
#include "testing/DataAccessTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class GlobalInfoTest : public ::testing::Test {
protected:
    void SetUp() override { m_cache = std::make_unique<FileCache>(Wide(m_tree / "none.ini")); }
    // Closes in the destructor body, while the cache and the temporary directory still exist, also
    // when an ASSERT ended the test early.
    ~GlobalInfoTest() override { CloseInfo(); }
    WideString Path(const char* name) const { return Wide(m_tree / name); }

    int32_t Bind(const char* name, bool writable) {
        // Drops the former object first, since it was bound through the frame that is replaced
        // next.
        CloseInfo();
        m_frame = std::make_unique<FileFrame>(!writable, m_cache.get());
        EXPECT_EQ(m_frame->Open(Path(name)), 0);
        m_info = std::make_unique<CGlobalInfo>(0, m_cache.get());
        return m_info->AssignSection(readerkind::GlobalInfo, m_frame->GetFileId(),
                                     m_frame->GetSectionOffset(16), m_frame->GetSectionEnd(16));
    }
    // A new section sized for the parameters, opened and accessed.
    void NewInfo(const char* name, int32_t dataBytes, int32_t areas) {
        SCreateParams params;
        params.nGlobalDataBytes = dataBytes;
        params.nGlobalAreas = areas;
        SectionSizes sizes;
        CGlobalInfo sizer(0, m_cache.get());
        ASSERT_EQ(sizer.GetSizes(sizes, params), 0);
        // The section is filled with 0x5A beforehand, so zeros found later in gaps and unused
        // entries were written by the class and are not left over from the file.
        ASSERT_TRUE(WriteSectionFile(*m_cache, Path(name),
                                     {{16, Bytes(sizes.size[readerkind::GlobalInfo], 0x5A)}}));
        ASSERT_EQ(Bind(name, true), 0);
        ASSERT_EQ(m_info->Create(params), 0);
        ASSERT_EQ(m_info->Access(), 0);
    }
    void CloseInfo() {
        // The info object goes before the frame whose file id it was given. Calling this twice is
        // harmless, because the pointers are null the second time.
        if (m_info) {
            m_info->Unaccess();
            m_info->Close();
        }
        m_info.reset();
        m_frame.reset();
    }
    int32_t Add(uint32_t id, const Bytes& bytes) {
        return m_info->AddArea(id, bytes.data(), bytes.data() + bytes.size());
    }
    // The area's offsets relative to the data area and its bytes.
    void ExpectArea(uint32_t id, int32_t start, const Bytes& bytes) {
        // A lookup of an absent id fails but sets the pointer to the start of the data area, which
        // serves as the base for the offset. No test may therefore use 0xFFFFFFF0 for an area of
        // its own.
        const uint8_t* dataStart = nullptr;
        const uint8_t* ignored = nullptr;
        ASSERT_EQ(m_info->GetArea(0xFFFFFFF0u, dataStart, ignored), geoerr::NoSuchArea);
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        ASSERT_EQ(m_info->GetArea(id, begin, end), 0);
        EXPECT_EQ(begin - dataStart, start);
        EXPECT_EQ(Bytes(begin, end), bytes);
    }

    TempTree m_tree;
    std::unique_ptr<FileCache> m_cache;
    std::unique_ptr<FileFrame> m_frame;
    std::unique_ptr<CGlobalInfo> m_info;
};

TEST_F(GlobalInfoTest, SizesForNewSections) {
    // A header has room for at least nine entries: 3 and 9 areas both need 137 bytes, 128 of
    // header and 9 gap bytes. For 12 areas it is 16 + 12 * 12 = 160, and 12 gap bytes make 172.
    // With neither data nor areas the size is 0.
    struct Case {
        int32_t data;
        int32_t areas;
        int32_t size;
    } cases[] = {{0, 0, 0}, {35, 3, 35 + 137}, {0, 9, 137}, {100, 12, 100 + 13 * 12 + 16}};
    for (const Case& c : cases) {
        SCreateParams params;
        params.nGlobalDataBytes = c.data;
        params.nGlobalAreas = c.areas;
        SectionSizes sizes;
        CGlobalInfo info(0, m_cache.get());
        EXPECT_EQ(info.GetSizes(sizes, params), 0);
        EXPECT_EQ(sizes.size[readerkind::GlobalInfo], c.size) << c.data << " " << c.areas;
    }
}

TEST_F(GlobalInfoTest, AreasFollowWithOneByteGapsAndAreWrittenAsTheLayoutSays) {
    NewInfo("areas.lv1", 35, 3);
    EXPECT_EQ(m_info->HeaderSize(), 128);
    EXPECT_EQ(m_info->Capacity(), 9);
    const Bytes first(10, 1);
    const Bytes second(20, 2);
    const Bytes third(5, 3);
    EXPECT_EQ(Add(7, first), 0);
    EXPECT_EQ(Add(8, second), 0);
    EXPECT_EQ(Add(0xFFFFFFFFu, third), 0);
    // Two gap bytes lie between three areas, and 172 - 128 - 35 - 2 = 7 bytes remain, the zeros at
    // the end of the expected section.
    EXPECT_EQ(m_info->FreeBytes(), 172 - 128 - 35 - 2);
    CloseInfo();

    // The fields are section size, header size, 2, area count, and then id, start and end for each
    // area. Ends are exclusive and one gap byte follows: 0 to 10, 11 to 31, 32 to 37. The 13
    // numbers take 52 bytes, and 76 zeros fill the header to 128.
    const Bytes expected = Int32s({172, 128, 2, 3, 7, 0, 10, 8, 11, 31, -1, 32, 37}) + Zeros(76) +
                           first + Zeros(1) + second + Zeros(1) + third + Zeros(7);
    EXPECT_EQ(ReadSection(*m_cache, Path("areas.lv1"), 16), expected);

    ASSERT_EQ(Bind("areas.lv1", false), 0);
    ASSERT_EQ(m_info->Load(), 0);
    ASSERT_EQ(m_info->Access(), 0);
    EXPECT_EQ(m_info->AreaCount(), 3);
    ExpectArea(7, 0, first);
    ExpectArea(8, 11, second);
    ExpectArea(0xFFFFFFFFu, 32, third);
}

TEST_F(GlobalInfoTest, DirectoryRefusesBadIdsFullDirectoryAndOverflow) {
    NewInfo("full.lv1", 13, 12);
    EXPECT_EQ(m_info->HeaderSize(), 160);
    EXPECT_EQ(m_info->Capacity(), 12);
    for (uint32_t id = 1; id <= 12; ++id) {
        ASSERT_EQ(Add(id, Bytes{static_cast<uint8_t>(id)}), 0) << id;
    }
    // All 12 entries are taken, so a valid id gets the same error as id 0.
    EXPECT_EQ(Add(13, Bytes{13}), geoerr::BadBlockId);
    EXPECT_EQ(Add(0, Bytes{1}), geoerr::BadBlockId);
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    EXPECT_EQ(m_info->GetArea(0, begin, end), geoerr::BadBlockId);
    EXPECT_EQ(m_info->GetArea(99, begin, end), geoerr::NoSuchArea);
    EXPECT_EQ(begin, end);
    // Each one-byte area takes two bytes with its gap, so the twelfth starts at 11 * 2 = 22.
    ExpectArea(12, 22, Bytes{12});
    CloseInfo();

    // The section has 10 + 137 = 147 bytes, 19 of them for data. After the first 8 bytes 11 are
    // free, so 11 more fail only because of the gap byte, while 20 exceed the free space itself
    // and get another error.
    NewInfo("room.lv1", 10, 2);
    EXPECT_EQ(Add(5, Bytes(8, 5)), 0);
    EXPECT_EQ(Add(5, Bytes(1, 5)), geoerr::AlreadyExists);
    EXPECT_EQ(Add(6, Bytes(11, 6)),
              geoerr::SectionTooSmall); // 11 bytes are free, but not after the gap byte
    EXPECT_EQ(Add(6, Bytes(20, 6)), geoerr::NoMemoryGiven);
    EXPECT_EQ(m_info->AreaCount(), 1);
}

TEST_F(GlobalInfoTest, BindingAndStateChecks) {
    CGlobalInfo info(0, m_cache.get());
    EXPECT_EQ(info.AssignSection(2, 0, 0, 200), geoerr::SectionNotUsed);
    EXPECT_EQ(info.AssignSection(12, 0, 0, 127), geoerr::SectionTooSmall);
    EXPECT_EQ(info.Load(), geoerr::NoMemoryGiven);
    EXPECT_EQ(info.Access(), geoerr::NoMemoryGiven);
    // 128 bytes, the smallest header, are just enough. Access still fails, because neither Create
    // nor Load has run.
    EXPECT_EQ(info.AssignSection(12, 0, 0, 128), 0);
    EXPECT_EQ(info.Access(), geoerr::NotOpen);
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    EXPECT_EQ(info.GetArea(4, begin, end), geoerr::NotOpen);
}

// Directories that do not describe their section are refused before anything is read from
// them; the object stays not open.
TEST_F(GlobalInfoTest, DamagedDirectoriesAreRefused) {
    const Bytes area = Bytes(20, 9);
    // The sections are 148 bytes long, 128 of header and 20 of data, but for the one with header
    // size 140. That one holds (140 - 16) / 12 = 10 whole entries, so a count of 11 is too many.
    // The huge end would overflow 32 bits when added to the header size.
    struct Case {
        const char* name;
        Bytes section;
    } cases[] = {
        {"header size below 16", Int32s({148, 8, 2, 0}) + Zeros(112) + area},
        {"header size past the section", Int32s({148, 400, 2, 0}) + Zeros(112) + area},
        {"negative area count", Int32s({148, 128, 2, -1}) + Zeros(112) + area},
        {"count above the small capacity", Int32s({148, 128, 2, 10}) + Zeros(112) + area},
        {"count above the capacity of H", Int32s({160, 140, 2, 11}) + Zeros(144)},
        {"start after end", Int32s({148, 128, 2, 1, 1, 5, 4}) + Zeros(100) + area},
        {"negative start", Int32s({148, 128, 2, 1, 1, -200, 4}) + Zeros(100) + area},
        {"end past the section", Int32s({148, 128, 2, 1, 1, 0, 21}) + Zeros(100) + area},
        {"huge end", Int32s({148, 128, 2, 1, 1, 0, 0x7FFFFFFF}) + Zeros(100) + area},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteSectionFile(*m_cache, Path("bad.lv1"), {{16, c.section}}));
        ASSERT_EQ(Bind("bad.lv1", false), 0);
        EXPECT_EQ(m_info->Load(), geoerr::NoMemoryGiven);
        EXPECT_FALSE(m_info->IsOpen());
        EXPECT_EQ(m_info->Access(), geoerr::NotOpen);
        // Releases the file before the next case writes the same name again.
        CloseInfo();
    }
    // The same directory with an end exactly at the section's end loads.
    ASSERT_TRUE(WriteSectionFile(*m_cache, Path("good.lv1"),
                                 {{16, Int32s({148, 128, 2, 1, 1, 0, 20}) + Zeros(100) + area}}));
    ASSERT_EQ(Bind("good.lv1", false), 0);
    ASSERT_EQ(m_info->Load(), 0);
    ASSERT_EQ(m_info->Access(), 0);
    ExpectArea(1, 0, area);
}

} // namespace

namespace {

// A stored directory whose header is shorter than nine entries: its entries end where the
// header ends, and adding an area never writes past the header into the data area.
TEST_F(GlobalInfoTest, ShortStoredHeaderTakesNoEntryPastItsEnd) {
    ASSERT_TRUE(
        WriteSectionFile(*m_cache, Path("short.lv1"),
                         {{16, Int32s({148, 40, 2, 1, 1, 0, 4}) + Zeros(12) + Bytes(108, 7)}}));
    ASSERT_EQ(Bind("short.lv1", true), 0);
    ASSERT_EQ(m_info->Load(), 0);
    ASSERT_EQ(m_info->Access(), 0);
    EXPECT_EQ(Add(2, Bytes(3, 2)), 0);
    // A header of 40 bytes holds (40 - 16) / 12 = 2 entries. A third would occupy bytes 40 to 51
    // and overwrite the start of area 1, so it is refused although plenty of data space is free.
    EXPECT_EQ(Add(3, Bytes(3, 3)), geoerr::BadBlockId);
    EXPECT_EQ(m_info->AreaCount(), 2);
    ExpectArea(1, 0, Bytes(4, 7));
    ExpectArea(2, 5, Bytes(3, 2));
}

} // namespace
