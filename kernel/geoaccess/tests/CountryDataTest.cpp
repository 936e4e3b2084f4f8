/*
 * Checks how a country record is decoded and how a table of countries is filled from map files.
 * CountryRecord builds the raw bytes, which some tests hand straight to CCountryDataReader::Parse
 * and others store as global area 1 of a map file. The fixture writes such a file through a
 * writable CDataAccess, opens it again through a second one and passes that to CCountryData::Add.
 * Both use the same FileCache, and the write is committed before the file is opened for reading.
 */
#include "kernel/geoaccess/access/CountryData.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/access/DataAccess.h"
#include "testing/DataAccessTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A country record as its layout table gives it.
Bytes CountryRecord(int16_t id, const std::string& name, const std::string& second,
                    const Bytes& codes = TextBytes("AUTATAUTAUSTRAT")) {
    // By offset: a zero byte at 0, the id at 1, the two fixed numbers at 3 and 5, 15 bytes of code
    // text at 7, the first name length at 22 and the name from 24. Tests patch byte 22 directly,
    // so codes of another total length would move the field they mean to damage.
    Bytes record{0};
    fixtures::AppendLE(record, static_cast<uint16_t>(id), 2);
    fixtures::AppendLE(record, 11, 2);
    fixtures::AppendLE(record, 12, 2);
    record = record + codes;
    fixtures::AppendLE(record, name.size(), 2);
    record = record + TextBytes(name);
    fixtures::AppendLE(record, second.size(), 2);
    return record + TextBytes(second);
}

TEST(CountryDataReader, RecordFieldsAsTheLayoutSays) {
    // The literal is split because a hex escape takes every hex digit that follows: "\x07D" would
    // be read as one character, not as 7 and then D.
    const Bytes record = CountryRecord(-40,
                                       "Wien\x07"
                                       "D",
                                       "");
    CCountryDataReader reader(nullptr);
    ASSERT_EQ(reader.Parse(record.data(), record.data() + record.size()), 0);
    EXPECT_EQ(reader.GetNumberA(), -40);
    EXPECT_EQ(reader.GetNumberB(), 11);
    EXPECT_EQ(reader.GetNumberC(), 12);
    // The code texts have no separators; their widths are fixed at 3, 2, 3, 5 and 2 bytes, 15
    // together.
    const char* codes[] = {"AUT", "AT", "AUT", "AUSTR", "AT"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(reader.GetCodeText(i).CStr(), codes[i]) << i;
    }
    EXPECT_STREQ(reader.GetName().Encoded().CStr(), "Wien\x07"
                                                    "D");
    EXPECT_STREQ(reader.GetSecondName().Encoded().CStr(), "");
}

TEST(CountryDataReader, ShortAndDamagedRecords) {
    Bytes pastEnd = CountryRecord(1, "ab", "");
    pastEnd[22] = 9; // the first name length says 9 bytes; 4 follow
    // Its first four bytes end one byte into the second number, so the cut case can still expect
    // -40 as number A.
    const Bytes full = CountryRecord(-40, "", "");
    // Each case: the record, the result, and number A (the fields read before a cut keep
    // their new values).
    struct Case {
        const char* name;
        Bytes record;
        int32_t result;
        // The records filled with 'a' (0x61) give 0x6161 here, from the two bytes at offsets 1 and
        // 2.
        int16_t numberA;
    } cases[] = {
        {"26 bytes with empty names", CountryRecord(1, "", ""), 0, 1},
        {"first name past the end", pastEnd, geoerr::BadBlockId, 1},
        {"no bytes", Bytes{}, geoerr::BadBlockId, 0},
        {"cut after number A", Bytes(full.begin(), full.begin() + 4), geoerr::BadBlockId, -40},
        {"cut in the code texts", Bytes(18, 'a'), geoerr::BadBlockId, 0x6161},
        {"no second length", Bytes(23, 'a'), geoerr::BadBlockId, 0x6161},
    };
    ASSERT_EQ(cases[0].record.size(), 26u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCountryDataReader reader(nullptr);
        EXPECT_EQ(reader.Parse(c.record.data(), c.record.data() + c.record.size()), c.result);
        EXPECT_EQ(reader.GetNumberA(), c.numberA);
    }
    // The five-byte code holds a zero after "DE", so its text must end there and leave out "XY".
    // The total stays 15 bytes, which keeps the name lengths in place.
    Bytes codes = TextBytes("AUTATAUT");
    codes = codes + Bytes{'D', 'E', 0, 'X', 'Y'} + TextBytes("AT");
    const Bytes shortCode = CountryRecord(2, "", "", codes);
    CCountryDataReader reader(nullptr);
    ASSERT_EQ(reader.Parse(shortCode.data(), shortCode.data() + shortCode.size()), 0);
    EXPECT_STREQ(reader.GetCodeText(3).CStr(), "DE");
}

class CountryDataTest : public ::testing::Test {
protected:
    void SetUp() override { m_cache = std::make_unique<FileCache>(Wide(m_tree / "none.ini")); }
    WideString Path(const std::string& name) const { return Wide(m_tree / name); }
    // A level-1 (or -2) map file whose global area 1 holds the country record.
    void CreateMap(const std::string& name, const Bytes& record) {
        // Writable is needed to create the file; AddMap later opens it with flags 0.
        CDataAccess access(dataaccessflags::Writable, m_cache.get());
        SCreateParams params;
        params.nTiles = 1;
        params.nGlobalDataBytes = static_cast<int32_t>(record.size());
        params.nGlobalAreas = 1;
        const int32_t values[8] = {};
        ASSERT_EQ(access.Create(Path(name), params, values), 0);
        // The area is added between Access and Unaccess, and Commit follows once the access has
        // ended.
        ASSERT_EQ(access.Access(), 0);
        ASSERT_EQ(access.GetGlobalInfo().AddArea(1, record.data(), record.data() + record.size()),
                  0);
        ASSERT_EQ(access.Unaccess(), 0);
        ASSERT_EQ(access.Commit(), 0);
    }
    int32_t AddMap(CCountryData& table, const std::string& name) {
        CDataAccess access(0, m_cache.get());
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this helper has to
        // return a result.
        EXPECT_EQ(access.Open(Path(name)), 0);
        return table.Add(access);
    }

    // Declared before the cache so that it is destroyed after it.
    TempTree m_tree;
    std::unique_ptr<FileCache> m_cache;
};

TEST_F(CountryDataTest, EachCountryIsKeptOnceAndLevel2FilesChangeNothing) {
    CreateMap("a.lv1", CountryRecord(40, "Austria", ""));
    CreateMap("b.lv1", CountryRecord(40, "Other", ""));
    CreateMap("c.lv2", CountryRecord(49, "Germany", ""));
    CCountryData table;
    int16_t id = 0;
    EXPECT_EQ(table.GetCountryId(0, id), geoerr::NoSuchElement);
    EXPECT_EQ(AddMap(table, "a.lv1"), 0);
    EXPECT_EQ(AddMap(table, "b.lv1"), 0);
    // Returns 0 although country 49 is new to the table: a level-2 file is passed over, not
    // refused.
    EXPECT_EQ(AddMap(table, "c.lv2"), 0);
    EXPECT_EQ(table.Count(), 1);
    EXPECT_EQ(table.GetCountryId(0, id), 0);
    EXPECT_EQ(id, 40);
    // The first record for id 40 wins. The name is read after the CDataAccess it came from has
    // been destroyed.
    EXPECT_STREQ(table.At(0).name.Encoded().CStr(), "Austria");
    Utf8String code;
    EXPECT_EQ(table.GetThirdText(0, code), 0);
    EXPECT_STREQ(code.CStr(), "AUT");
    EXPECT_EQ(table.GetThirdText(1, code), geoerr::NoSuchElement);
}

TEST_F(CountryDataTest, DamagedRecordIsReportedAndNotKept) {
    Bytes record = CountryRecord(7, "ab", "");
    record[22] = 50;
    CreateMap("bad.lv1", record);
    CCountryData table;
    EXPECT_EQ(AddMap(table, "bad.lv1"), geoerr::BadBlockId);
    EXPECT_EQ(table.Count(), 0);
}

TEST_F(CountryDataTest, TableGrowsInStepsOf100) {
    CCountryData table;
    auto addCountry = [&](int16_t id) {
        // Every call writes c.lv1 anew, so one path supplies all the countries.
        CreateMap("c.lv1", CountryRecord(id, "", ""));
        return AddMap(table, "c.lv1");
    };
    // Id 0 is an ordinary country and takes a place; ids 0 to 99 therefore fill the first 100
    // places exactly.
    ASSERT_EQ(addCountry(0), 0);
    EXPECT_EQ(table.Capacity(), 100);
    for (int16_t id = 1; id < 100; ++id) {
        ASSERT_EQ(addCountry(id), 0);
    }
    EXPECT_EQ(table.Count(), 100);
    EXPECT_EQ(table.Capacity(), 100);
    EXPECT_EQ(addCountry(100), 0);
    EXPECT_EQ(table.Count(), 101);
    EXPECT_EQ(table.Capacity(), 200);
    int16_t id = 0;
    EXPECT_EQ(table.GetCountryId(100, id), 0);
    EXPECT_EQ(id, 100);
    // A duplicate that arrives at a full table grows it, and is not kept.
    for (int16_t next = 101; next < 200; ++next) {
        ASSERT_EQ(addCountry(next), 0);
    }
    EXPECT_EQ(table.Capacity(), 200);
    // Id 5 is already there, so the count stays 200, yet the capacity goes from 200 to 300: room
    // is made before the duplicate is noticed.
    EXPECT_EQ(addCountry(5), 0);
    EXPECT_EQ(table.Count(), 200);
    EXPECT_EQ(table.Capacity(), 300);
}

} // namespace
