/*
 * Fixes the byte layout of a result record, the texts built from it and its column access. One
 * sample record is written through a helper that sizes the buffer by the record's own answer, and
 * the bytes are compared with literals and read back. The flag picks the form, 0 for full and 1
 * for compact, and reader and writer must be given the same one. Reading returns the number of
 * bytes used, or 0 when the data is too short.
 */
#include "kernel/geoquery/LocatingResultRecord.h"

#include "interfaces/kernel/GeoInterfaces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace geoquery {
namespace {

// The handle halves differ, 1 and 2, so that swapped halves show up, and Y is negative to cover
// the sign. The second town text and the second country code keep their initial values; the latter
// is written as 0xFFFF.
CLocatingResultRecord Sample() {
    CLocatingResultRecord record;
    record.m_handle = (int64_t{1} << 32) | 2;
    record.m_x = 3;
    record.m_y = -4;
    record.m_city.Set(u"Ab");
    record.m_countryCode = 49;
    record.m_street.Set(u"St");
    record.m_houseNr.Set(u"5");
    record.m_searchFlags = 0x4001;
    record.m_postalCode.Set(u"1");
    return record;
}

std::vector<uint8_t> Serialized(const CLocatingResultRecord& record, int32_t flag) {
    // The 0xEE filling makes a byte that Serialize skips differ from a written zero.
    std::vector<uint8_t> bytes(static_cast<size_t>(record.GetSerializedSize(flag)), 0xEE);
    record.Serialize(bytes.data(), flag);
    return bytes;
}

TEST(LocatingResultRecord, FullFormByteForByte) {
    const CLocatingResultRecord record = Sample();
    const std::vector<uint8_t> bytes = Serialized(record, 0);
    // Numbers are stored with the low byte first, so -4 becomes FC FF FF FF, and each text ends
    // with a zero byte. An empty text still takes that one byte.
    const std::vector<uint8_t> expected = {
        0x02, 0,    0,    0,    // handle low half
        0x01, 0,    0,    0,    // handle high half
        0x03, 0,    0,    0,    // X
        0xFC, 0xFF, 0xFF, 0xFF, // Y
        'A',  'b',  0,          // City
        0,                      // City2
        49,   0,                // country code
        0xFF, 0xFF,             // second country code
        'S',  't',  0,          // Street
        '5',  0,                // HouseNr
        0x01, 0x40,             // search flags
        '1',  0,                // PostalCode
    };
    // GetSerializedSize gives more room than the fields take, here 98 bytes for 33 in use, so it
    // cannot serve as the length of the data.
    ASSERT_EQ(bytes.size(), expected.size() + 65);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 33), expected);
    CLocatingResultRecord read;
    EXPECT_EQ(read.Deserialize(bytes.data(), static_cast<int32_t>(bytes.size()), 0), 33);
    EXPECT_EQ(read.m_handle, record.m_handle);
    EXPECT_EQ(read.m_y, -4);
    EXPECT_EQ(read.m_city.View(), u"Ab");
    EXPECT_EQ(read.m_houseNr.View(), u"5");
    EXPECT_EQ(read.m_searchFlags, 0x4001);
    EXPECT_EQ(read.m_postalCode.View(), u"1");
    // Cut short anywhere: nothing is read.
    for (int32_t size = 0; size < 33; ++size) {
        CLocatingResultRecord cut;
        // The buffer stays complete and just the stated size shrinks. Even 32, which loses no more
        // than the closing zero of the postcode, has to be refused.
        EXPECT_EQ(cut.Deserialize(bytes.data(), size, 0), 0) << size;
    }
}

TEST(LocatingResultRecord, CompactFormByteForByte) {
    CLocatingResultRecord record = Sample();
    // The euro sign is 0x80 in code page 1252 but U+20AC in UTF-16, so merely dropping the high
    // byte would give 0xAC and be noticed.
    record.m_city.Set(u"\u00C4\u20AC");
    const std::vector<uint8_t> bytes = Serialized(record, 1);
    // Compared with the full form, the high half of the handle (4 bytes) and the search flags (2
    // bytes) are left out: 33 - 6 = 27.
    const std::vector<uint8_t> expected = {
        0x02, 0,    0,    0,    // handle low half
        0x03, 0,    0,    0,    // X
        0xFC, 0xFF, 0xFF, 0xFF, // Y
        0xC4, 0x80, 0,          // City in code page 1252
        0,                      // City2
        49,   0,                // country code
        0xFF, 0xFF,             // second country code
        'S',  't',  0,          // Street
        '5',  0,                // HouseNr
        '1',  0,                // PostalCode
    };
    ASSERT_EQ(bytes.size(), expected.size() + 69);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 27), expected);
    CLocatingResultRecord read;
    EXPECT_EQ(read.Deserialize(bytes.data(), static_cast<int32_t>(bytes.size()), 1), 27);
    EXPECT_EQ(read.m_city.View(), u"\u00C4\u20AC");
    // The compact handle: the low half with the country code as its high half.
    EXPECT_EQ(read.m_handle, (int64_t{49} << 32) | 2);
}

TEST(LocatingResultRecord, AOneCharacterStreetCarriesNoHouseNumber) {
    CLocatingResultRecord record = Sample();
    record.m_street.Set(u"@");
    record.m_city2.Set(u"Mitte");
    const std::vector<uint8_t> bytes = Serialized(record, 0);
    CLocatingResultRecord read;
    // An old value is set so that the read has to clear the field when the data carries no house
    // number.
    read.m_houseNr.Set(u"old");
    // From the 33 bytes of the sample, "@" takes one less than "St", the house number and its zero
    // byte drop out (2), and "Mitte" adds 5: 33 - 1 - 2 + 5 = 35.
    EXPECT_EQ(read.Deserialize(bytes.data(), static_cast<int32_t>(bytes.size()), 0), 35);
    EXPECT_EQ(read.m_houseNr.View(), u"");
    EXPECT_EQ(read.m_postalCode.View(), u"1");
    // The record still holds house number 5, but with a street of one character neither street nor
    // number is shown.
    EXPECT_EQ(record.Description(), u"1 Ab-Mitte");
    record.m_street.Set(u"Hauptstra\u00DFe");
    EXPECT_EQ(record.Description(), u"1 Ab-Mitte,Hauptstra\u00DFe 5");
}

TEST(LocatingResultRecord, CountryAndPostcodeTexts) {
    CLocatingResultRecord record = Sample();
    EXPECT_EQ(record.GetCountryText(), u"");
    EXPECT_EQ(record.GetPostcodeText(), u"1");
    // The country code was 49 from the start, so the prefix depends on the second code, which was
    // unset until here.
    record.m_secondCountryCode = 49;
    EXPECT_EQ(record.GetPostcodeText(), u"D-1");
}

TEST(LocatingResultRecord, Fields) {
    const CLocatingResultRecord record = Sample();
    int32_t count = 0;
    const layers::GeoFieldDescriptor* table = nullptr;
    ASSERT_TRUE(record.GetColumns(count, table));
    ASSERT_EQ(count, 31);
    EXPECT_STREQ(table[0].name, "IDHigh");
    EXPECT_STREQ(table[30].name, "HNrCharacteristics");
    EXPECT_EQ(table[9].definedSize, 20);
    EXPECT_EQ(table[17].type, geoBoolean);

    // The value is compared for VT_I4 alone; for the other types it is a filler. Indexes 31 and -1
    // lie just outside the 31 columns and must be refused with the VARIANT left empty.
    struct Case {
        int32_t index;
        VARTYPE type;
        LONG value;
    } const cases[] = {
        {0, VT_I4, 1},    {1, VT_I4, 2},     {4, VT_I4, 49},    {10, VT_I4, 0x4001},
        {12, VT_I4, -1},  {18, VT_I4, -1},   {19, VT_I4, -1},   {21, VT_I4, 65535},
        {17, VT_BOOL, 0}, {31, VT_EMPTY, 0}, {-1, VT_EMPTY, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        VARIANT value;
        // VariantClear frees by the type tag, so the tag must be valid before the first use, also
        // when GetColumnValue refuses the index.
        VariantInit(&value);
        EXPECT_EQ(record.GetColumnValue(c.index, value), c.type != VT_EMPTY);
        EXPECT_EQ(value.vt, c.type);
        if (c.type == VT_I4) {
            EXPECT_EQ(value.lVal, c.value);
        }
        VariantClear(&value);
    }
    VARIANT town;
    VariantInit(&town);
    ASSERT_TRUE(record.GetColumnValue(6, town));
    // The text is copied out for the comparison before VariantClear frees the BSTR.
    EXPECT_EQ(std::u16string(town.bstrVal), u"Ab");
    VariantClear(&town);
}

} // namespace
} // namespace geoquery
