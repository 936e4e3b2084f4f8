#include "kernel/geoaccess/cursors/CombinedTransportReader.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/tests/NamePoolFixture.h"
#include "testing/writers/GcdSectionWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using fixtures::CombinedTransportRecord;
using CT = SCombinedTransport;

constexpr int16_t kDataSet = 42;

std::string Text(const MultiLanguageString& name) {
    int32_t language = 0;
    bool found = false;
    return name.GetText(0, found, language).CStr();
}

} // namespace

class CombinedTransportReaderTest : public NamePoolFixture {
protected:
    int32_t Read(const Bytes& block) {
        m_block = block;
        m_records.clear();
        CCombinedTransportReader_v1 reader(m_pool.get(), kDataSet);
        return reader.Read(m_block.data(), m_block.data() + m_block.size(), m_records);
    }

    Bytes m_block;
    std::vector<CT> m_records;
};

TEST_F(CombinedTransportReaderTest, RecordsWithPointsNamesAndFlags) {
    const uint32_t ferry = m_names.Add("Faehre");
    const uint32_t harbour = m_names.Add("Hafen");
    OpenPool();
    CombinedTransportRecord first;
    first.tileL = 0x00010002;
    first.offsetL[0] = 1;
    first.offsetL[1] = 2;
    first.offsetL[2] = 3;
    first.name1 = ferry;
    first.tileP = 0x00050006;
    first.offsetP[0] = 7;
    first.offsetP[1] = 8;
    first.dataSetQ = 77;
    first.tileQ = 0x00090009;
    first.offsetQ[0] = 10;
    first.name2 = harbour;
    first.valueV = -5;
    first.type = 2;
    first.level = 4;
    first.passage = 0x7F;
    CombinedTransportRecord second = first;
    second.type = 5;
    second.passage = 0xFFFFFFFF;
    ASSERT_EQ(Read(fixtures::CombinedTransportBlock({fixtures::CombinedTransportBytes(first),
                                                     fixtures::CombinedTransportBytes(second)})),
              0);
    ASSERT_EQ(m_records.size(), 2u);
    const CT& record = m_records[0];
    EXPECT_EQ(record.locationL, UniqueGeoID(kDataSet, 0x00010002, 1, 2, 3));
    EXPECT_EQ(record.pointP, UniqueGeoID(kDataSet, 0x00050006, 7, 8, 255));
    EXPECT_EQ(record.pointQ, UniqueGeoID(77, 0x00090009, 10, 0, 255));
    EXPECT_EQ(Text(record.name1), "Faehre");
    EXPECT_EQ(Text(record.name2), "Hafen");
    EXPECT_EQ(record.valueV, -5);
    EXPECT_EQ(record.type, 2);
    EXPECT_EQ(record.level, 4);
    // Bits 0x7F: campers, buses and pedestrians are blocked.
    for (int32_t k = 0; k < CT::kBlockedCount; ++k) {
        EXPECT_EQ(record.blocked[static_cast<size_t>(k)], k >= CT::Campers ? 1 : 0) << k;
    }
    EXPECT_TRUE(record.IsBlocked(CT::Buses));
    EXPECT_FALSE(record.IsBlocked(CT::Cars));
    EXPECT_EQ(m_records[1].type, 0); // a type byte of 5
    EXPECT_FALSE(m_records[1].IsBlocked(CT::Pedestrians));
}

// A record cut after 20 bytes keeps what it holds (location, name 1, point P) and the
// initial values of everything else, never the previous record's.
TEST_F(CombinedTransportReaderTest, CutRecordKeepsItsInitialValues) {
    const uint32_t ferry = m_names.Add("Faehre");
    const uint32_t harbour = m_names.Add("Hafen");
    OpenPool();
    CombinedTransportRecord first;
    first.tileL = 5;
    first.name1 = ferry;
    first.tileQ = 9;
    first.name2 = harbour;
    first.valueV = 3;
    first.type = 1;
    first.level = 2;
    first.passage = 0;
    CombinedTransportRecord second;
    second.tileL = 6;
    second.name1 = harbour;
    second.tileP = 8;
    Bytes cut = fixtures::CombinedTransportBytes(second);
    cut.resize(20);
    ASSERT_EQ(
        Read(fixtures::CombinedTransportBlock({fixtures::CombinedTransportBytes(first), cut})), 0);
    ASSERT_EQ(m_records.size(), 2u);
    EXPECT_EQ(m_records[0].type, 1);
    EXPECT_TRUE(m_records[0].IsBlocked(CT::Cars));
    const CT& record = m_records[1];
    // UniqueGeoID is packed: its fields are copied before comparing.
    EXPECT_EQ(record.locationL, UniqueGeoID(kDataSet, 6, 0, 0, 0));
    EXPECT_EQ(Text(record.name1), "Hafen");
    EXPECT_EQ(record.pointP, UniqueGeoID(kDataSet, 8, 0, 0, 255));
    EXPECT_EQ(record.pointQ, UniqueGeoID());
    EXPECT_EQ(Text(record.name2), "");
    EXPECT_EQ(record.valueV, -1);
    EXPECT_EQ(record.type, 0);
    EXPECT_EQ(record.level, 255);
    for (uint8_t flag : record.blocked) {
        EXPECT_EQ(flag, 0);
    }
}

TEST_F(CombinedTransportReaderTest, EmptyNullAndOvercountedBlocks) {
    OpenPool();
    EXPECT_EQ(Read(fixtures::CombinedTransportBlock({})), 0);
    EXPECT_TRUE(m_records.empty());
    // A count beyond the block lists only the records that begin inside it.
    EXPECT_EQ(
        Read(fixtures::CombinedTransportBlock({fixtures::CombinedTransportBytes({})}, 1000000)), 0);
    EXPECT_EQ(m_records.size(), 1u);
    CCombinedTransportReader_v1 reader(m_pool.get(), kDataSet);
    const uint8_t bytes[8] = {1};
    EXPECT_EQ(reader.Read(nullptr, bytes + 8, m_records), geoerr::NullBlock);
    EXPECT_EQ(reader.Read(bytes, nullptr, m_records), geoerr::NullBlock);
    EXPECT_EQ(reader.Read(bytes + 8, bytes, m_records), geoerr::CannotReadBuffer);
    EXPECT_EQ(reader.Read(bytes, bytes, m_records), geoerr::CannotReadBuffer);

    CDataAccess access(0, nullptr);
    EXPECT_NE(CreateCombinedTransportReader(&access, bytes, bytes + 8), nullptr);
}
