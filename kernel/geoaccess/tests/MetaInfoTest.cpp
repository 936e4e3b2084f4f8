#include "kernel/geoaccess/access/MetaInfo.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/access/CommonMetaInfo.h"
#include "testing/DataAccessTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

class MetaInfoTest : public ::testing::Test {
protected:
    void SetUp() override { m_cache = std::make_unique<FileCache>(Wide(m_tree / "none.ini")); }
    WideString Path(const char* name) const { return Wide(m_tree / name); }

    // Loads section 0 of the file into meta.
    int32_t LoadMeta(const char* name, MetaInfo& meta) {
        m_frame = std::make_unique<FileFrame>(true, m_cache.get());
        EXPECT_EQ(m_frame->Open(Path(name)), 0);
        meta.SetCache(m_cache.get());
        const int32_t result = meta.SetMemory(1, m_frame->GetFileId(), m_frame->GetSectionOffset(0),
                                              m_frame->GetSectionEnd(0));
        return result != 0 ? result : meta.Load();
    }
    // Writes the record of the version from meta's fields into a new section of size bytes.
    Bytes SaveMeta(int32_t version, int32_t size, const SMetaRecord& record) {
        EXPECT_TRUE(WriteSectionFile(*m_cache, Path("save.lv1"), {{0, Zeros(size)}}));
        FileFrame frame(false, m_cache.get());
        EXPECT_EQ(frame.Open(Path("save.lv1")), 0);
        MetaInfo meta(false);
        meta.SetCache(m_cache.get());
        meta.SetVersion(version);
        EXPECT_EQ(
            meta.SetMemory(1, frame.GetFileId(), frame.GetSectionOffset(0), frame.GetSectionEnd(0)),
            0);
        const uint8_t block[32] = {};
        EXPECT_EQ(meta.Create(block), 0);
        meta.MutableRecord() = record;
        EXPECT_EQ(meta.Save(), 0);
        frame.Close();
        return ReadSection(*m_cache, Path("save.lv1"), 0);
    }

    TempTree m_tree;
    std::unique_ptr<FileCache> m_cache;
    std::unique_ptr<FileFrame> m_frame;
};

SMetaRecord SampleRecord() {
    SMetaRecord record;
    record.minTileX = 10;
    record.maxTileY = 40;
    record.maxTileX = 30;
    record.minTileY = 20;
    record.tileFactor = 2;
    record.valueC1 = -7;
    record.valueC2 = 9;
    record.codeValue = 1;
    record.positiveMark = 0;
    record.valueA1 = 101;
    record.valueA2 = 102;
    record.dataSetId = 65535;
    record.valueB1 = 201;
    record.valueB2 = 202;
    record.valueB3 = 203;
    record.lineReaderParameter = 301;
    for (int i = 0; i < 16; ++i) {
        record.guid[i] = static_cast<uint8_t>(0xA0 + i);
    }
    record.formatVersion = 0x00020003;
    record.dataVersion = 0x00010203;
    record.geoDbVersion = 0x00040506;
    record.useCaseVersion = 0x00070809;
    record.valueD = 401;
    return record;
}

Bytes DoubleBytes(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    Bytes bytes;
    fixtures::AppendLE(bytes, bits, 8);
    return bytes;
}

TEST_F(MetaInfoTest, RecordsAreWrittenAsTheirLayoutsSay) {
    const SMetaRecord record = SampleRecord();
    Bytes guid;
    for (int i = 0; i < 16; ++i) {
        guid.push_back(static_cast<uint8_t>(0xA0 + i));
    }
    const Bytes v6 = Int32s({128, 6}) + guid +
                     Int32s({0x00020003, 0x00010203, 0x00040506, 0x00070809, 102, 101, 65535, 10,
                             40, 30, 20, 201, 202, 203, 301, 401}) +
                     Zeros(40);
    EXPECT_EQ(SaveMeta(6, 128, record), v6);
    const Bytes v5 =
        Int32s({128, 5, 0, 102, 101, 65535, 0, 0, 0, 0, 10, 40, 30, 20, 201, 202, 203}) + Zeros(60);
    EXPECT_EQ(SaveMeta(5, 128, record), v5);
    // Versions 3 and 4: code byte (mark 0, code 1 gives -3), C1 and C2 as doubles, tile
    // factor, then min x, min y, max x, max y at the end.
    const Bytes v3 = Int32s({288, 3}) + Zeros(194) + Bytes{0xFD} + DoubleBytes(-7.0) +
                     DoubleBytes(9.0) + Int32s({2}) + Zeros(49) + Int32s({10, 20, 30, 40});
    EXPECT_EQ(SaveMeta(3, 288, record), v3);
    Bytes v4 = v3;
    v4[4] = 4;
    EXPECT_EQ(SaveMeta(4, 288, record), v4);
}

TEST_F(MetaInfoTest, EachVersionReadsBackWhatWasSaved) {
    const SMetaRecord record = SampleRecord();
    for (int32_t version : {3, 4, 5, 6}) {
        SCOPED_TRACE(version);
        m_frame.reset();
        const Bytes bytes = SaveMeta(version, version < 5 ? 288 : 128, record);
        ASSERT_TRUE(WriteSectionFile(*m_cache, Path("read.lv1"), {{0, bytes}}));
        MetaInfo meta(true);
        ASSERT_EQ(LoadMeta("read.lv1", meta), 0);
        EXPECT_TRUE(meta.IsOpen());
        EXPECT_EQ(meta.GetVersion(), version);
        const SMetaRecord& read = meta.Record();
        EXPECT_EQ(read.minTileX, 10);
        EXPECT_EQ(read.maxTileY, 40);
        EXPECT_EQ(read.maxTileX, 30);
        EXPECT_EQ(read.minTileY, 20);
        int32_t extent[4] = {};
        meta.GetExtent(extent);
        const int32_t factor = version < 5 ? 2 * 254 : 254;
        EXPECT_EQ(extent[0], 10 * factor);
        EXPECT_EQ(extent[1], 40 * factor);
        EXPECT_EQ(extent[2], 30 * factor);
        EXPECT_EQ(extent[3], 20 * factor);
        int32_t major = -1;
        int32_t minor = -1;
        int32_t build = -1;
        EXPECT_EQ(meta.GetDataVersion(major, minor, build), 0);
        if (version < 5) {
            EXPECT_EQ(meta.GetRecordSize(), 288);
            EXPECT_EQ(read.tileFactor, 2);
            EXPECT_EQ(read.valueC1, -7);
            EXPECT_EQ(read.valueC2, 9);
            EXPECT_EQ(read.dataSetId, 0);
        } else {
            EXPECT_EQ(meta.GetRecordSize(), 128);
            EXPECT_EQ(read.tileFactor, 1);
            EXPECT_EQ(read.valueC1, 0);
            EXPECT_EQ(read.dataSetId, 65535);
            EXPECT_EQ(read.valueB3, 203);
        }
        if (version == 6) {
            EXPECT_EQ(std::memcmp(meta.GetGuid(), record.guid, 16), 0);
            EXPECT_EQ(meta.GetLineReaderParameter(), 301);
            EXPECT_EQ(meta.GetValueD(), 401);
            EXPECT_EQ(major, 1);
            EXPECT_EQ(minor, 2);
            EXPECT_EQ(build, 3);
            MetaInfo::SplitVersion(meta.GetUseCaseVersion(), major, minor, build);
            EXPECT_EQ(major, 7);
            EXPECT_EQ(minor, 8);
            EXPECT_EQ(build, 9);
            meta.GetFormatVersion(major, minor);
            EXPECT_EQ(major, 2);
            EXPECT_EQ(minor, 3);
        } else {
            EXPECT_EQ(major, 0);
            EXPECT_EQ(minor, 0);
            EXPECT_EQ(build, 0);
            EXPECT_EQ(meta.GetUseCaseVersion(), 0);
        }
    }
}

TEST_F(MetaInfoTest, Version3CodeByteMinus2ReadsAsMark0Code1AndIsWrittenBackAsMinus3) {
    Bytes bytes = Int32s({288, 3}) + Zeros(280);
    bytes[202] = 0xFE;
    ASSERT_TRUE(WriteSectionFile(*m_cache, Path("code.lv1"), {{0, bytes}}));
    MetaInfo meta(true);
    ASSERT_EQ(LoadMeta("code.lv1", meta), 0);
    EXPECT_EQ(meta.Record().positiveMark, 0);
    EXPECT_EQ(meta.Record().codeValue, 1);
    EXPECT_EQ(SaveMeta(3, 288, meta.Record())[202], 0xFD);
}

TEST_F(MetaInfoTest, SizeFieldOf140IsKeptAsRecordSize) {
    ASSERT_TRUE(WriteSectionFile(*m_cache, Path("big.lv1"), {{0, Int32s({140, 6}) + Zeros(132)}}));
    MetaInfo meta(true);
    ASSERT_EQ(LoadMeta("big.lv1", meta), 0);
    EXPECT_EQ(meta.GetRecordSize(), 140);
}

TEST_F(MetaInfoTest, UnknownVersionFailsWithItsLogLine) {
    LogCapture log(m_tree);
    ASSERT_TRUE(log.Active());
    ASSERT_TRUE(WriteSectionFile(*m_cache, Path("v7.lv1"), {{0, Int32s({128, 7}) + Zeros(120)}}));
    MetaInfo meta(true);
    EXPECT_EQ(LoadMeta("v7.lv1", meta), geoerr::Unknown);
    EXPECT_FALSE(meta.IsOpen());
    EXPECT_TRUE(log.Contains("Unknown MetaInfo version 7."));
}

// A section shorter than the version's record is refused, not read past its end.
TEST_F(MetaInfoTest, SectionShorterThanTheVersionsRecordIsRefused) {
    struct Case {
        int32_t version;
        size_t size;
    } cases[] = {{6, 127}, {5, 64}, {3, 200}, {4, 287}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        m_frame.reset();
        ASSERT_TRUE(WriteSectionFile(
            *m_cache, Path("short.lv1"),
            {{0, Int32s({static_cast<int64_t>(c.size), c.version}) + Zeros(c.size - 8)}}));
        MetaInfo meta(true);
        EXPECT_EQ(LoadMeta("short.lv1", meta), geoerr::NoMemoryGiven);
        EXPECT_FALSE(meta.IsOpen());
    }
}

TEST_F(MetaInfoTest, SetMemoryChecksKindBoundsAndState) {
    MetaInfo meta(true);
    EXPECT_EQ(meta.SetMemory(13, 0, 0, 200), geoerr::SectionNotUsed);
    EXPECT_EQ(meta.SetMemory(1, 0, -1, 200), geoerr::SectionTooSmall);
    EXPECT_EQ(meta.SetMemory(1, 0, 100, 131), geoerr::SectionTooSmall);
    ASSERT_TRUE(WriteSectionFile(*m_cache, Path("ok.lv1"), {{0, Int32s({128, 6}) + Zeros(120)}}));
    ASSERT_EQ(LoadMeta("ok.lv1", meta), 0);
    EXPECT_EQ(meta.SetMemory(1, 0, 0, 500), geoerr::AlreadyOpen);
    EXPECT_TRUE(meta.IsOpen());
}

class CommonMetaInfoTest : public MetaInfoTest {};

TEST_F(CommonMetaInfoTest, SectionIsWrittenAsItsLayoutSays) {
    ASSERT_TRUE(WriteSectionFile(*m_cache, Path("cm.lv1"), {{17, Bytes(130, 0xEE)}}));
    {
        FileFrame frame(false, m_cache.get());
        ASSERT_EQ(frame.Open(Path("cm.lv1")), 0);
        CommonMetaInfo common(false, m_cache.get(), -1);
        ASSERT_EQ(common.SetMemory(13, frame.GetFileId(), frame.GetSectionOffset(17),
                                   frame.GetSectionEnd(17)),
                  0);
        const int32_t values[8] = {11, 12, 13, 14, 15, 0x10203, 0x40000, 0x50A03};
        ASSERT_EQ(common.Create(values), 0);
        EXPECT_EQ(common.GetDataSetId(), 65535);
        EXPECT_STREQ(common.GetVersionText().CStr(), "unknown");
    }
    const Bytes expected = Int32s({1,     11, 12, 13, 14, 15, 0x10203, 0x40000, 0x50A03, 0, -1,
                                   65535, 0,  0,  0,  0,  0,  0,       0,       0,       0, 0}) +
                           Zeros(42);
    EXPECT_EQ(ReadSection(*m_cache, Path("cm.lv1"), 17), expected);

    FileFrame frame(true, m_cache.get());
    ASSERT_EQ(frame.Open(Path("cm.lv1")), 0);
    CommonMetaInfo common(true, m_cache.get(), -1);
    ASSERT_EQ(common.SetMemory(13, frame.GetFileId(), frame.GetSectionOffset(17),
                               frame.GetSectionEnd(17)),
              0);
    ASSERT_EQ(common.Initialize(), 0);
    int32_t major = 0;
    int32_t minor = 0;
    int32_t build = 0;
    common.GetVersion(major, minor, build);
    EXPECT_EQ(major, 5);
    EXPECT_EQ(minor, 10);
    EXPECT_EQ(build, 3);
    EXPECT_STREQ(common.GetVersionText().CStr(), "1.2.3");
    EXPECT_EQ(common.GetDataSetId(), 65535);
    EXPECT_EQ(common.GetGeoDbVersion(), 0x40000);
}

TEST_F(CommonMetaInfoTest, ReadKeepsFieldsAndLow16Bits) {
    const Bytes section =
        Int32s({3,  1,          2,  3,  4,       5,       6,       7,       8,       21,
                22, 0x7FFF0005, 23, 24, 0x10009, 0x20001, 0x20002, 0x20003, 0x20004, -42}) +
        Bytes{1, 2, 3, 4, 5, 6, 7, 8} + Zeros(40);
    ASSERT_TRUE(WriteSectionFile(*m_cache, Path("read.lv1"), {{17, section}}));
    FileFrame frame(true, m_cache.get());
    ASSERT_EQ(frame.Open(Path("read.lv1")), 0);
    CommonMetaInfo common(false, m_cache.get(), -1);
    ASSERT_EQ(common.SetMemory(13, frame.GetFileId(), frame.GetSectionOffset(17),
                               frame.GetSectionEnd(17)),
              0);
    ASSERT_EQ(common.Initialize(), 0);
    EXPECT_EQ(common.GetFormatVersion(), 3);
    EXPECT_EQ(common.GetDataSetId(), 5);
    EXPECT_EQ(common.GetCountryFlag(), 7);
    EXPECT_STREQ(common.GetValueFText().CStr(), "-42");
    EXPECT_STREQ(common.GetVersionText().CStr(), "0.0.6");
    EXPECT_EQ(common.SetMemory(13, frame.GetFileId(), 0, 500), geoerr::AlreadyOpen);
}

TEST_F(CommonMetaInfoTest, BoundsKindAndDamagedSections) {
    CommonMetaInfo common(true, m_cache.get(), -1);
    EXPECT_EQ(common.SetMemory(1, 0, 0, 128), geoerr::SectionNotUsed);
    EXPECT_EQ(common.SetMemory(13, 0, 10, 137), geoerr::SectionTooSmall);
    EXPECT_EQ(common.SetMemory(13, 0, -1, 200), geoerr::SectionTooSmall);
    EXPECT_EQ(common.Initialize(), geoerr::NoMemoryGiven);
    EXPECT_EQ(common.SetMemory(13, 0, 10, 138), 0);

    ASSERT_TRUE(WriteSectionFile(*m_cache, Path("neg.lv1"), {{17, Int32s({-1}) + Zeros(124)}}));
    FileFrame frame(true, m_cache.get());
    ASSERT_EQ(frame.Open(Path("neg.lv1")), 0);
    CommonMetaInfo damaged(true, m_cache.get(), -1);
    ASSERT_EQ(damaged.SetMemory(13, frame.GetFileId(), frame.GetSectionOffset(17),
                                frame.GetSectionEnd(17)),
              0);
    EXPECT_EQ(damaged.Initialize(), geoerr::VersionMismatch);
    EXPECT_FALSE(damaged.IsOpen());
}

TEST_F(CommonMetaInfoTest, CloseOnReadOnlyObjectLeavesSectionUnchanged) {
    const Bytes section = Int32s({1}) + Bytes(124, 0x33);
    ASSERT_TRUE(WriteSectionFile(*m_cache, Path("ro.lv1"), {{17, section}}));
    {
        FileFrame frame(true, m_cache.get());
        ASSERT_EQ(frame.Open(Path("ro.lv1")), 0);
        CommonMetaInfo common(true, m_cache.get(), -1);
        ASSERT_EQ(common.SetMemory(13, frame.GetFileId(), frame.GetSectionOffset(17),
                                   frame.GetSectionEnd(17)),
                  0);
        ASSERT_EQ(common.Initialize(), 0);
        EXPECT_EQ(common.Close(), 0);
        EXPECT_FALSE(common.IsOpen());
    }
    EXPECT_EQ(ReadSection(*m_cache, Path("ro.lv1"), 17), section);
}

} // namespace
