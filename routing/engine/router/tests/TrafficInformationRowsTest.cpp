/*
 * These tests build traffic rows as COM variants and check what ForEachTrafficInfoRow and
 * ReadTrafficInfoRow make of them, or the RtgException they raise. I4, Date and LongPolyline make
 * single values, and Row puts them into the columns of one row. OwnedVariant holds the finished
 * variants, while the VariantArray writers in the reading tests sit in inner scopes that end
 * before anything is read.
 */
#include "routing/engine/router/TrafficInformationRows.h"

#include "common/variant/VariantArray.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/SafeArray.h"
#include "routing/base/RtgException.h"

#include <gtest/gtest.h>

#include <string>

namespace rtg {
namespace {

using Points = std::vector<std::pair<int32_t, int32_t>>;

// A polyline as the host sends it: rows of (x, y) longs from the given lower bound.
void LongPolyline(VARIANT& out, const Points& points, LONG lower = 0) {
    // The first dimension counts the points and the second the two coordinates, both from the same
    // lower bound: three points from 1 give rows 1 to 3 and columns 1 to 2.
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(points.size()), lower}, {2, lower}};
    SAFEARRAY* array = SafeArrayCreate(VT_I4, 2, bounds);
    for (size_t i = 0; i < points.size(); ++i) {
        LONG at[2] = {lower + static_cast<LONG>(i), lower};
        LONG x = points[i].first;
        LONG y = points[i].second;
        // SafeArrayPutElement copies the long it is pointed at, so the address of a local is
        // enough.
        SafeArrayPutElement(array, at, &x);
        at[1] = lower + 1;
        SafeArrayPutElement(array, at, &y);
    }
    // The array now belongs to the variant, and clearing the variant frees it. Whatever out held
    // before is overwritten without being cleared, so it has to come in empty.
    out.vt = VT_ARRAY | VT_I4;
    out.parray = array;
}

VARIANT I4(int32_t v) {
    VARIANT out;
    VariantInit(&out);
    out.vt = VT_I4;
    out.lVal = v;
    return out;
}

VARIANT Date(double v) {
    VARIANT out;
    VariantInit(&out);
    out.vt = VT_DATE;
    out.date = v;
    return out;
}

// A row of the twelve columns from lowerBound; the polyline goes into column 8.
void Row(VARIANT& out, int32_t segment, int32_t direction, int32_t type, const Points& points,
         int32_t lowerBound = 0) {
    // Columns 2, 3, 7 and 9 to 11 are never set and stay empty. The row is written with one index
    // per element, unlike the two-dimensional polyline of variants further down.
    VariantArray row(out, 12, lowerBound, -1, 0);
    row.SetAt(I4(segment), lowerBound + 0);
    row.SetAt(I4(direction), lowerBound + 1);
    // A VT_DATE counts days with the time of day as its fraction: .25 is 6 in the morning, and .5
    // in the next column is noon.
    row.SetAt(Date(45000.25), lowerBound + 4);
    row.SetAt(Date(45001.5), lowerBound + 5);
    row.SetAt(I4(type), lowerBound + 6);
    OwnedVariant line;
    // The polyline counts from 0 even when the row counts from 1, so the two lower bounds differ
    // in that case.
    LongPolyline(line.Get(), points);
    row.SetAt(line.Get(), lowerBound + 8);
}

TEST(TrafficInformationRowsTest, RowsAreReadWithTheirDatesTypeDirectionAndPoints) {
    OwnedVariant rows;
    {
        // Three elements counted from 1, of which element 2 is never set; it must still be
        // visited, as an empty row.
        VariantArray list(rows.Get(), 3, 1, -1, 0);
        OwnedVariant first;
        Row(first.Get(), kLocateByCoordinates, 2, 3, {{10, 20}, {30, 40}, {50, 60}});
        list.SetAt(first.Get(), 1);
        OwnedVariant second;
        Row(second.Get(), 17, 0, 1, {}, 1); // a row counted from 1, without polyline points
        list.SetAt(second.Get(), 3);
    }
    std::vector<TrafficInfoRow> read;
    ForEachTrafficInfoRow(rows.Get(),
                          [&](int32_t, const TrafficInfoRow& row) { read.push_back(row); });
    // An assertion that ends the test, because the lines below index all three rows.
    ASSERT_EQ(read.size(), 3U);
    EXPECT_FALSE(read[0].empty);
    EXPECT_EQ(read[0].segmentId, kLocateByCoordinates);
    EXPECT_EQ(read[0].direction, 2);
    EXPECT_EQ(read[0].type, 3);
    EXPECT_DOUBLE_EQ(read[0].validFrom, 45000.25);
    EXPECT_DOUBLE_EQ(read[0].validTo, 45001.5);
    EXPECT_EQ(read[0].points, (Points{{10, 20}, {30, 40}, {50, 60}}));
    EXPECT_TRUE(read[1].empty); // the element left empty
    EXPECT_EQ(read[2].segmentId, 17);
    EXPECT_EQ(read[2].type, 1);
    EXPECT_TRUE(read[2].points.empty());
}

TEST(TrafficInformationRowsTest, APolylineOfVariantsAndAnEmptyListAreRead) {
    OwnedVariant line;
    {
        VariantArray points(line.Get(), 2, 1, 2, 1);
        points.SetAt(I4(5), 1, 1);
        points.SetAt(I4(6), 1, 2);
        points.SetAt(I4(7), 2, 1);
        points.SetAt(I4(8), 2, 2);
    }
    OwnedVariant row;
    {
        // Nine fields from 0 are the shortest row that still has the polyline's column 8.
        VariantArray fields(row.Get(), 9, 0, -1, 0);
        fields.SetAt(I4(1), 6);
        fields.SetAt(line.Get(), 8);
    }
    EXPECT_EQ(ReadTrafficInfoRow(row.Get(), 0).points, (Points{{5, 6}, {7, 8}}));
    int visited = 0;
    OwnedVariant none;
    ForEachTrafficInfoRow(none.Get(), [&](int32_t, const TrafficInfoRow&) { ++visited; });
    EXPECT_EQ(visited, 0);
}

TEST(TrafficInformationRowsTest, MalformedRowsAreRefusedNamingTheRowAndField) {
    // Each case fills an empty variant and names a fragment of the expected message, so the
    // wording around the fragment may change freely.
    struct Case {
        const char* what;
        std::function<void(VARIANT&)> make;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"a row that is a number", [](VARIANT& v) { v = I4(3); }, "row 0: the row is not"},
        {"a type given as text",
         [](VARIANT& v) {
             VariantArray fields(v, 9, 0, -1, 0);
             VARIANT text;
             VariantInit(&text);
             text.vt = VT_BSTR;
             text.bstrVal = SysAllocString(u"closure");
             fields.SetAt(text, 6);
             // The string allocated above is held by a plain VARIANT, so it has to be freed by
             // hand.
             VariantClear(&text);
         },
         "row 0: type"},
        {"a polyline with one column",
         [](VARIANT& v) {
             VariantArray fields(v, 9, 0, -1, 0);
             OwnedVariant line;
             // The element type is right and only the shape is wrong, three rows of one column;
             // the next case has the right shape and the wrong type.
             SAFEARRAYBOUND bounds[2] = {{3, 0}, {1, 0}};
             line.Get().vt = VT_ARRAY | VT_I4;
             line.Get().parray = SafeArrayCreate(VT_I4, 2, bounds);
             fields.SetAt(line.Get(), 8);
         },
         "row 0: the polyline needs an x and a y column"},
        {"a polyline of doubles",
         [](VARIANT& v) {
             VariantArray fields(v, 9, 0, -1, 0);
             OwnedVariant line;
             SAFEARRAYBOUND bounds[2] = {{3, 0}, {2, 0}};
             line.Get().vt = VT_ARRAY | VT_R8;
             line.Get().parray = SafeArrayCreate(VT_R8, 2, bounds);
             fields.SetAt(line.Get(), 8);
         },
         "row 0: the polyline is not an array of longs"},
    };
    for (const Case& c : cases) {
        OwnedVariant row;
        c.make(row.Get());
        try {
            ReadTrafficInfoRow(row.Get(), 0);
            // Reached only when nothing was thrown; it records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << c.what << " was read";
        } catch (const RtgException& e) {
            EXPECT_EQ(e.Code(), E_INVALIDARG) << c.what;
            const ExtBSTR message = e.Message();
            // The message may be null, and a string must not be built from a null pointer.
            const std::u16string text(message.Get() != nullptr ? message.Get() : u"");
            // Each UTF-16 unit is narrowed to a char, which keeps the ASCII text of the expected
            // fragments intact.
            EXPECT_NE(std::string(text.begin(), text.end()).find(c.text), std::string::npos)
                << c.what;
        }
    }
    // A list that is no array of rows.
    OwnedVariant number;
    number.Get() = I4(1);
    EXPECT_THROW(ForEachTrafficInfoRow(number.Get(), [](int32_t, const TrafficInfoRow&) {}),
                 RtgException);
}

} // namespace
} // namespace rtg
