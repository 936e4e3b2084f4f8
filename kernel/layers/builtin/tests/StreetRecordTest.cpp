/*
 * Compares StreetRecord with byte tables, small polylines and expected column values. NamedStreet
 * builds the sample, Pack serializes it, and the two tables serve as the yardstick for writing and
 * for reading. Sample, tables and column checks share their numbers, so a field changed in one has
 * to be changed in the others. Length is looked at without a transform, with a measuring one and
 * with a failing one, each registered only for a limited scope.
 */
#include "kernel/layers/builtin/StreetRecord.h"

#include "interfaces/map/TransformInterfaces.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComObject.h"
#include "platform/com/SafeArray.h"
#include "testing/ClassRegistration.h"
#include "testing/doubles/FakeNotUsed.h"
#include "testing/doubles/ScaledDistanceTransform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using builtinlayers::StreetRecord;

// The upper half of the handle, 59, equals the country code. Only the first of the four
// house-number entries is filled; the others pack as a zero value and an empty text.
StreetRecord NamedStreet() {
    StreetRecord record;
    record.m_handle = (int64_t{59} << 32) | 0x10;
    record.m_attributeFlags = 0x20000000;
    record.m_type = 3;
    record.SetName("A\\B");
    record.m_points = {{10, 20}, {30, 40}};
    record.m_countryCode = 59;
    record.m_roadClass = 5;
    record.m_houseNumbers[0].value = 2;
    record.SetHouseNumberText(0, "a");
    return record;
}

// The 0xCD filling makes untouched bytes visible: if Serialize skipped one of the three bytes
// after the type, it would differ from the zero in the table. Size and content must be asked for
// with the same form.
std::vector<uint8_t> Pack(const StreetRecord& record, int32_t form) {
    std::vector<uint8_t> bytes(static_cast<size_t>(record.GetSerializedSize(form)), 0xCD);
    record.Serialize(bytes.data(), form);
    return bytes;
}

// Typed from the record layout: handle low, [high], attribute flags, type and 3 bytes, name,
// point count, points, country, [road class, house-number byte, four (value, text)].
const std::vector<uint8_t> kFullForm = {
    0x10, 0x00, 0x00, 0x00, 0x3B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x03, 0x00, 0x00,
    0x00, 'A',  '\\', 'B',  0x00, 0x02, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x14, 0x00,
    0x00, 0x00, 0x1E, 0x00, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x3B, 0x00, 0x05, 0x00, 0x00,
    0x00, 0x01, 0x02, 0x00, 'a',  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
// Form 1 leaves out 22 of the 60 bytes: 4 for the upper half of the handle, 4 for the road class,
// the house-number byte and 13 for the entries. That leaves 38.
const std::vector<uint8_t> kCompactForm = {
    0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x03, 0x00, 0x00, 0x00, 'A',
    '\\', 'B',  0x00, 0x02, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x14, 0x00,
    0x00, 0x00, 0x1E, 0x00, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x3B, 0x00};

TEST(StreetRecord, PacksBothFormsAsTheLayoutSaysAndRestoresEveryField) {
    const StreetRecord record = NamedStreet();
    EXPECT_EQ(Pack(record, 0), kFullForm);
    EXPECT_EQ(Pack(record, 1), kCompactForm);

    StreetRecord full;
    ASSERT_EQ(full.Deserialize(kFullForm.data(), static_cast<int32_t>(kFullForm.size()), 0),
              static_cast<int32_t>(kFullForm.size()));
    EXPECT_EQ(full.m_handle, record.m_handle);
    EXPECT_EQ(full.m_attributeFlags, record.m_attributeFlags);
    EXPECT_EQ(full.m_type, 3);
    EXPECT_EQ(full.m_name, "A\\B");
    ASSERT_EQ(full.m_points.size(), 2U);
    EXPECT_EQ(full.m_points[1].y, 40);
    EXPECT_EQ(full.m_countryCode, 59);
    EXPECT_EQ(full.m_roadClass, 5);
    EXPECT_EQ(full.m_houseNumbers[0].value, 2);
    EXPECT_STREQ(full.m_houseNumbers[0].text.data(), "a");

    // The target already holds a house number, so the check below shows that reading the compact
    // form clears it. A default record would pass even if nothing were cleared.
    StreetRecord compact = NamedStreet();
    ASSERT_EQ(
        compact.Deserialize(kCompactForm.data(), static_cast<int32_t>(kCompactForm.size()), 1),
        static_cast<int32_t>(kCompactForm.size()));
    EXPECT_EQ(compact.m_handle, record.m_handle);
    EXPECT_FALSE(compact.HasHouseNumbers());
}

TEST(StreetRecord, ATypeOfEightOrMoreSurvivesARoundTrip) {
    StreetRecord record = NamedStreet();
    record.m_type = 9;
    const auto bytes = Pack(record, 0);
    StreetRecord back;
    ASSERT_GT(back.Deserialize(bytes.data(), static_cast<int32_t>(bytes.size()), 0), 0);
    EXPECT_EQ(back.m_type, 9);
}

TEST(StreetRecord, CutShortBytesAreRefused) {
    for (const auto& [bytes, form] : {std::pair{kFullForm, 0}, std::pair{kCompactForm, 1}}) {
        // Tries each proper prefix, from no bytes up to one byte short. The pointer still leads to
        // the whole array, so only the size argument tells Deserialize where the input ends; 0 is
        // its answer for refusal.
        for (size_t size = 0; size < bytes.size(); ++size) {
            StreetRecord record;
            EXPECT_EQ(record.Deserialize(bytes.data(), static_cast<int32_t>(size), form), 0)
                << "form " << form << " size " << size;
        }
    }
}

TEST(StreetRecord, WithoutHouseNumbersThePresenceByteIsZeroAndNothingFollows) {
    StreetRecord record = NamedStreet();
    record.m_houseNumbers = {};
    const auto bytes = Pack(record, 0);
    // The 13 bytes are the four entries: value 2 and "a" with its closing zero take 4, and the
    // three empty ones take 3 each. The house-number byte is then the last one left.
    ASSERT_EQ(bytes.size(), kFullForm.size() - 13);
    EXPECT_EQ(bytes.back(), 0);
}

TEST(StreetRecord, TwoPiecesHeadToHeadBecomeOneLineWithoutARepeatedPoint) {
    struct Case {
        const char* name;
        std::vector<std::vector<POINT>> pieces;
        std::vector<POINT> expected;
    };
    // "end meets end" needs the new piece turned round, "start meets start" the line gathered so
    // far. A shared point is kept once, so three pieces of two points give 6 - 2 = 4 points.
    const std::vector<Case> cases = {
        {"end meets end", {{{0, 0}, {10, 0}}, {{20, 0}, {10, 0}}}, {{0, 0}, {10, 0}, {20, 0}}},
        {"end meets start", {{{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}}, {{0, 0}, {10, 0}, {20, 0}}},
        {"start meets start", {{{10, 0}, {0, 0}}, {{10, 0}, {20, 0}}}, {{0, 0}, {10, 0}, {20, 0}}},
        {"three pieces",
         {{{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}, {{30, 0}, {20, 0}}},
         {{0, 0}, {10, 0}, {20, 0}, {30, 0}}},
    };
    for (const Case& c : cases) {
        StreetRecord record;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            record.AppendPiece(c.pieces[i], i);
        }
        ASSERT_EQ(record.m_points.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(record.m_points[i].x, c.expected[i].x) << c.name << " point " << i;
            EXPECT_EQ(record.m_points[i].y, c.expected[i].y) << c.name << " point " << i;
        }
    }
}

// An empty line leaves the caller's point alone, hence the -7. Four points give the halfway point
// of the middle two, (10 + 21) / 2 = 15 and (3 + 8) / 2 = 5 in whole numbers; three give the
// middle point itself. Points are counted, not distances along the line.
TEST(StreetRecord, ReferencePointIsTheMiddleOfTheLine) {
    StreetRecord record;
    POINT p{-7, -7};
    record.GetReferencePoint(p);
    EXPECT_EQ(p.x, -7);
    record.m_points = {{0, 0}, {10, 3}, {21, 8}, {40, 40}};
    record.GetReferencePoint(p);
    EXPECT_EQ(p.x, 15);
    EXPECT_EQ(p.y, 5);
    record.m_points.pop_back();
    record.GetReferencePoint(p);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 3);
}

TEST(StreetRecord, DistanceLengthAndGridConversion) {
    StreetRecord record;
    EXPECT_EQ(record.DistanceTo(POINT{0, 0}), 2147483647);
    record.m_points = {{0, 0}, {30, 0}, {30, 40}};
    EXPECT_EQ(record.DistanceTo(POINT{10, 5}), 5);
    EXPECT_EQ(record.DistanceTo(POINT{0, 40}), 30);
    EXPECT_EQ(record.Length().value_or(-1), 70);
    EXPECT_EQ(builtinlayers::GridToMapUnits(100, 2.5), 250 - 20015087);
    // -1 * 0.4 is -0.4 and has to become 0 before the offset is subtracted; rounding down would
    // end one unit lower.
    EXPECT_EQ(builtinlayers::GridToMapUnits(-1, 0.4), 0 - 20015087);
}

// The kernel's transform whose coordinate library lacks the distance.
class UnmeasuringTransform final : public ComObject<UnmeasuringTransform, ITransform2> {
public:
    CARTAVION_FAKE_NOT_USED(get_LogicalRect(RECT*))
    CARTAVION_FAKE_NOT_USED(put_LogicalRect(RECT, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_PixelRect(RECT*))
    CARTAVION_FAKE_NOT_USED(put_PixelRect(RECT, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_RotationAngle(double*))
    CARTAVION_FAKE_NOT_USED(put_RotationAngle(double, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(Trans(ECoordFormat, ECoordFormat, POINT*, LONG))
    CARTAVION_FAKE_NOT_USED(ShrinkTrans(ECoordFormat, ECoordFormat, POINT*, LONG*))
    HRESULT Distance(POINT, POINT, double*) override { return E_FAIL; }
};

// The length goes through the kernel's transform: its metres when it measures, none when it
// fails (the map units of straight lines would be a wrong length), straight lines without one.
TEST(StreetRecord, TheLengthIsTheTransformsOrNone) {
    StreetRecord record;
    record.m_points = {{0, 0}, {30, 0}, {30, 40}};
    VARIANT cell;
    VariantInit(&cell);
    {
        // The factor is static and outlives the test, so it goes back to 1.0 before the block
        // ends. The check in between is an EXPECT, which lets the reset run even after a mismatch.
        // The block also ends this registration before another is made for the same class ID.
        testing_fakes::ScaledDistanceTransform::scale = 2.0;
        const mapfakes::ClassRegistration measuring(
            CLSID_Transform, &testing_fakes::ScaledDistanceTransform::Create);
        EXPECT_EQ(record.Length().value_or(-1), 140);
        testing_fakes::ScaledDistanceTransform::scale = 1.0;
    }
    const mapfakes::ClassRegistration failing(CLSID_Transform,
                                              &CreateComInstance<UnmeasuringTransform>);
    EXPECT_FALSE(record.Length().has_value());
    EXPECT_FALSE(record.GetColumnValue(7, cell));
    EXPECT_EQ(cell.vt, VT_EMPTY);
}

// A variant of another type yields a marker text, so the comparison fails without bstrVal being
// read from a union that holds something else.
std::u16string TextOf(const VARIANT& v) {
    return v.vt == VT_BSTR ? std::u16string(v.bstrVal, SysStringLen(v.bstrVal)) : u"<not text>";
}

TEST(StreetRecord, ColumnsAndGroups) {
    const StreetRecord record = NamedStreet();
    int32_t count = 0;
    const int32_t* columns = nullptr;
    ASSERT_TRUE(record.GetColumnGroup("HOUSENUMBERS", count, columns));
    EXPECT_EQ(std::vector<int32_t>(columns, columns + count),
              (std::vector<int32_t>{13, 14, 15, 16, 17, 18, 19, 20}));
    ASSERT_TRUE(record.GetColumnGroup("SEGMENT", count, columns));
    EXPECT_EQ(count, 13);
    EXPECT_FALSE(record.GetColumnGroup("STREETNAME", count, columns));

    VARIANT v;
    VariantInit(&v);
    ASSERT_TRUE(record.GetColumnValue(0, v));
    // The order is smallest x, largest y, largest x, smallest y, taken from the points (10, 20)
    // and (30, 40).
    EXPECT_EQ(TextOf(v), u"10,40,30,20");
    ASSERT_TRUE(record.GetColumnValue(5, v));
    EXPECT_EQ(TextOf(v), u"20,30");
    ASSERT_TRUE(record.GetColumnValue(4, v));
    EXPECT_EQ(v.lVal, static_cast<int32_t>(kFullForm.size()));
    ASSERT_TRUE(record.GetColumnValue(13, v));
    EXPECT_EQ(v.lVal, 2);
    ASSERT_TRUE(record.GetColumnValue(14, v));
    EXPECT_EQ(TextOf(v), u"a");
    ASSERT_TRUE(record.GetColumnValue(10, v));
    ASSERT_EQ(v.vt, VT_ARRAY | VT_I4);
    LONG upper = -1;
    SafeArrayGetUBound(v.parray, 1, &upper);
    EXPECT_EQ(upper, 3);
    // The geometry column hands out the bounding rectangle as column 0 does.
    ASSERT_TRUE(record.GetColumnValue(StreetRecord::kGeometryColumn, v));
    EXPECT_EQ(TextOf(v), u"10,40,30,20");
    for (const int32_t column : {22, -1}) {
        // On the first pass v still holds the text of the geometry column, so the empty type shows
        // that a refused column also wipes the earlier value.
        EXPECT_FALSE(record.GetColumnValue(column, v));
        EXPECT_EQ(v.vt, VT_EMPTY);
    }
    VariantClear(&v);
}

} // namespace
