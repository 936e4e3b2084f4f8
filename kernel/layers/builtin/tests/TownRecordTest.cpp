#include "kernel/layers/builtin/TownRecord.h"

#include "kernel/geoquery/CountryTables.h"
#include "platform/com/Bstr.h"
#include "platform/com/SafeArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using builtinlayers::TownRecord;

TownRecord AddressRecord() {
    TownRecord record;
    record.m_handle = (int64_t{59} << 32) | 0x102;
    record.m_x = 100;
    record.m_y = 200;
    record.m_town.Set(u"Z\u00fc");
    record.m_postcodeCopy.Set(u"1000");
    record.m_objectType = 2;
    record.m_countryCode = 59;
    record.m_category = 3;
    record.m_valueA = 7;
    record.m_valueB = 9;
    record.m_valueC = -1;
    record.m_street.Set(u"Main");
    record.m_houseNumber.Set(u"12a");
    record.m_segments = {{5, 6}};
    record.m_flags = 1;
    record.m_postcode.Set(u"1000");
    return record;
}

std::vector<uint8_t> Pack(const TownRecord& record, int32_t form) {
    std::vector<uint8_t> bytes(static_cast<size_t>(record.GetSerializedSize(form)), 0xCD);
    record.Serialize(bytes.data(), form);
    return bytes;
}

// Typed from the record layout: handle low, [high], x, y, town, district, postcode copy, type,
// country, category, value A, value B, value C, street, house number, pair count, 0, pairs,
// [flags], postcode, and the compact form's 4 trailing bytes.
const std::vector<uint8_t> kFullForm = {
    0x02, 0x01, 0x00, 0x00, 0x3B, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0xC8, 0x00, 0x00,
    0x00, 0x5A, 0xC3, 0xBC, 0x00, 0x00, '1',  '0',  '0',  '0',  0x00, 0x02, 0x3B, 0x00, 0x03,
    0x07, 0x00, 0x00, 0x00, 0x09, 0xFF, 0xFF, 0xFF, 0xFF, 'M',  'a',  'i',  'n',  0x00, '1',
    '2',  'a',  0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00,
    0x06, 0x00, 0x00, 0x00, 0x01, 0x00, '1',  '0',  '0',  '0',  0x00};
const std::vector<uint8_t> kCompactForm = {
    0x02, 0x01, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0xC8, 0x00, 0x00, 0x00, 0x5A, 0xFC,
    0x00, 0x00, '1',  '0',  '0',  '0',  0x00, 0x02, 0x3B, 0x00, 0x03, 0x07, 0x00, 0x00,
    0x00, 0x09, 0xFF, 0xFF, 0xFF, 0xFF, 'M',  'a',  'i',  'n',  0x00, '1',  '2',  'a',
    0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x06,
    0x00, 0x00, 0x00, '1',  '0',  '0',  '0',  0x00, 0x00, 0x00, 0x00, 0x00};

void ExpectSameFields(const TownRecord& a, const TownRecord& b) {
    EXPECT_EQ(a.m_handle, b.m_handle);
    EXPECT_EQ(a.m_x, b.m_x);
    EXPECT_EQ(a.m_y, b.m_y);
    EXPECT_EQ(a.m_town.View(), b.m_town.View());
    EXPECT_EQ(a.m_district.View(), b.m_district.View());
    EXPECT_EQ(a.m_postcodeCopy.View(), b.m_postcodeCopy.View());
    EXPECT_EQ(a.m_objectType, b.m_objectType);
    EXPECT_EQ(a.m_countryCode, b.m_countryCode);
    EXPECT_EQ(a.m_category, b.m_category);
    EXPECT_EQ(a.m_valueA, b.m_valueA);
    EXPECT_EQ(a.m_valueB, b.m_valueB);
    EXPECT_EQ(a.m_valueC, b.m_valueC);
    EXPECT_EQ(a.m_street.View(), b.m_street.View());
    EXPECT_EQ(a.m_houseNumber.View(), b.m_houseNumber.View());
    EXPECT_EQ(a.m_segments, b.m_segments);
    EXPECT_EQ(a.m_postcode.View(), b.m_postcode.View());
}

TEST(TownRecord, PacksBothFormsAsTheLayoutSaysAndRestoresEveryField) {
    const TownRecord record = AddressRecord();
    EXPECT_EQ(Pack(record, 0), kFullForm);
    EXPECT_EQ(Pack(record, 1), kCompactForm);

    TownRecord full;
    EXPECT_EQ(full.Deserialize(kFullForm.data(), static_cast<int32_t>(kFullForm.size()), 0),
              static_cast<int32_t>(kFullForm.size()));
    ExpectSameFields(full, record);
    EXPECT_EQ(full.m_flags, 1);

    // The compact form rebuilds the handle's high half from the country code and keeps flags.
    TownRecord compact;
    EXPECT_EQ(
        compact.Deserialize(kCompactForm.data(), static_cast<int32_t>(kCompactForm.size()), 1),
        static_cast<int32_t>(kCompactForm.size()));
    ExpectSameFields(compact, record);
    EXPECT_EQ(compact.m_flags, -1);
}

TEST(TownRecord, CutShortBytesAreRefused) {
    for (const auto& [bytes, form] : {std::pair{kFullForm, 0}, std::pair{kCompactForm, 1}}) {
        for (size_t size = 0; size < bytes.size(); ++size) {
            TownRecord record;
            EXPECT_EQ(record.Deserialize(bytes.data(), static_cast<int32_t>(size), form), 0)
                << "form " << form << " size " << size;
        }
    }
}

TEST(TownRecord, LongTownNameComesBackCutTo40) {
    TownRecord record;
    const std::u16string name(45, u'x');
    record.m_town.Set(name);
    EXPECT_EQ(record.m_town.View().size(), 40U);
    TownRecord back;
    const auto bytes = Pack(record, 0);
    EXPECT_EQ(back.Deserialize(bytes.data(), static_cast<int32_t>(bytes.size()), 0),
              static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(back.m_town.View(), std::u16string(40, u'x'));
}

TEST(TownRecord, OneCharacterStreetPacksWithoutHouseNumberAndSegments) {
    TownRecord record = AddressRecord();
    record.m_street.Set(u"M");
    const auto bytes = Pack(record, 0);
    EXPECT_EQ(bytes.size(), kFullForm.size() - 20 - 3);
    TownRecord back = AddressRecord();
    EXPECT_EQ(back.Deserialize(bytes.data(), static_cast<int32_t>(bytes.size()), 0),
              static_cast<int32_t>(bytes.size()));
    EXPECT_TRUE(back.m_houseNumber.View().empty());
    EXPECT_TRUE(back.m_segments.empty());
    EXPECT_EQ(back.m_postcode.View(), u"1000");
}

TEST(TownRecord, TwoCompactPacksOfOneRecordAreIdentical) {
    const TownRecord record = AddressRecord();
    std::vector<uint8_t> first(static_cast<size_t>(record.GetSerializedSize(1)), 0x11);
    std::vector<uint8_t> second(first.size(), 0xEE);
    record.Serialize(first.data(), 1);
    record.Serialize(second.data(), 1);
    EXPECT_EQ(first, second);
}

std::u16string TextOf(const VARIANT& v) {
    return v.vt == VT_BSTR ? std::u16string(v.bstrVal, SysStringLen(v.bstrVal)) : u"<not text>";
}

TEST(TownRecord, ColumnValues) {
    TownRecord record = AddressRecord();
    record.m_countryTable = &geoquery::CountryText;
    record.m_district.Set(u"Nord");
    VARIANT v;
    VariantInit(&v);
    ASSERT_TRUE(record.GetColumnValue(0, v));
    EXPECT_EQ(TextOf(v), u"100,200,100,200");
    ASSERT_TRUE(record.GetColumnValue(5, v));
    EXPECT_EQ(TextOf(v), u"100,200");
    ASSERT_TRUE(record.GetColumnValue(2, v));
    EXPECT_EQ(v.lVal, 59);
    ASSERT_TRUE(record.GetColumnValue(4, v));
    EXPECT_EQ(v.lVal, static_cast<int32_t>(kFullForm.size()) + 4);
    ASSERT_TRUE(record.GetColumnValue(11, v));
    EXPECT_EQ(v.lVal, 3);
    const std::u16string country = geoquery::CountryText(59, 0);
    ASSERT_TRUE(record.GetColumnValue(21, v));
    EXPECT_EQ(TextOf(v), country.empty() ? u"1000" : country + u"-1000");
    ASSERT_TRUE(record.GetColumnValue(6, v));
    EXPECT_EQ(TextOf(v),
              (country.empty() ? u"1000" : country + u"-1000") + u" Z\u00fc-Nord,Main 12a");
    ASSERT_TRUE(record.GetColumnValue(17, v));
    ASSERT_EQ(v.vt, VT_ARRAY | VT_I4);
    LONG upper = -1;
    SafeArrayGetUBound(v.parray, 1, &upper);
    EXPECT_EQ(upper, 1);
    // The geometry column hands out the bounding rectangle as column 0 does.
    ASSERT_TRUE(record.GetColumnValue(TownRecord::kGeometryColumn, v));
    EXPECT_EQ(TextOf(v), u"100,200,100,200");
    for (const int32_t column : {23, -1}) {
        EXPECT_FALSE(record.GetColumnValue(column, v));
        EXPECT_EQ(v.vt, VT_EMPTY);
    }
    VariantClear(&v);
}

TEST(TownRecord, NewRecordDefaultsAndAssignmentKeepsTheLanguage) {
    TownRecord source = AddressRecord();
    source.m_language = 3;
    TownRecord target;
    EXPECT_EQ(target.m_language, 57);
    EXPECT_EQ(target.m_flags, -1);
    EXPECT_EQ(target.m_adminPoint.x, -1);
    EXPECT_EQ(target.m_streetPoint.y, -1);
    target = source;
    EXPECT_EQ(target.m_language, 57);
    ExpectSameFields(target, source);
}

} // namespace
