// Evaluation of a filter's condition table for one record.

#include "addressmonitor/view/SymbolConditions.h"
#include "addressmonitor/geoindex/GeoIndexDB.h"
#include "addressmonitor/view/FilterTables.h"
#include "common/variant/VariantArray.h"
#include "platform/com/OwnedVariant.h"
#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using addressmonitor::cpColor;
using addressmonitor::cpShape;
using addressmonitor::cpSize;
using addressmonitor::EvaluateSymbolConditions;
using addressmonitor::SymbolProperties;
using addressmonitor::TestedValues;

// One row of a condition table; bounds are texts, integers or absent.
struct Row {
    // The arguments follow a fixed order, and the defaults let a test stop after the last one it
    // needs: {cpSize, {}, {}, 0, 10, 5000.0} is a size of 10 without bounds, limited to scale
    // 5000.
    Row(int32_t partCode, std::optional<std::u16string> lowBound = {},
        std::optional<std::u16string> highBound = {}, int32_t colorValue = 0, int32_t sizeValue = 0,
        double maxScaleValue = 0.0, int32_t shapeValue = 0, std::u16string imageFile = {})
        : part(partCode), low(std::move(lowBound)), high(std::move(highBound)), color(colorValue),
          size(sizeValue), maxScale(maxScaleValue), shape(shapeValue), image(std::move(imageFile)) {
    }
    int32_t part;
    // An absent bound leaves its cell unwritten, while an empty text is stored as a text; the
    // colour cases cover both.
    std::optional<std::u16string> low;
    std::optional<std::u16string> high;
    int32_t color;
    int32_t size;
    double maxScale;
    int32_t shape;
    std::u16string image;
};

// The string belongs to v and is freed by VariantClear after it was stored. SetLong and SetDouble
// need no such step, as their types own no memory.
void SetText(VariantArray& array, int32_t row, int32_t column, const std::u16string& text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    array.SetAt(v, row, column);
    VariantClear(&v);
}
void SetLong(VariantArray& array, int32_t row, int32_t column, int32_t value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    array.SetAt(v, row, column);
}
void SetDouble(VariantArray& array, int32_t row, int32_t column, double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    array.SetAt(v, row, column);
}

// Builds the table in the layout the evaluation reads, one line per Row. Column name and stretch
// flag are the same in every row, so tests vary only the remaining fields.
void Write(OwnedVariant& table, const std::vector<Row>& rows) {
    VariantArray array(table.Get(), static_cast<int32_t>(rows.size()), 0,
                       addressmonitor::kFilterConditionFields, 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto r = static_cast<int32_t>(i);
        const Row& row = rows[i];
        SetText(array, r, addressmonitor::efcColumnName, u"CATEGORY");
        SetLong(array, r, addressmonitor::efcPart, row.part);
        if (row.low) {
            SetText(array, r, addressmonitor::efcLowBound, *row.low);
        }
        if (row.high) {
            SetText(array, r, addressmonitor::efcHighBound, *row.high);
        }
        SetLong(array, r, addressmonitor::efcColor, row.color);
        SetLong(array, r, addressmonitor::efcPixSize, row.size);
        SetDouble(array, r, addressmonitor::efcMaxScale, row.maxScale);
        SetLong(array, r, addressmonitor::efcShape, row.shape);
        SetText(array, r, addressmonitor::efcImagefile, row.image);
        SetLong(array, r, addressmonitor::efcStretchImage, 1);
    }
}

// The caller owns the string and has to release it with VariantClear.
VARIANT Text(const char16_t* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    return v;
}
VARIANT Long(int32_t value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// Pins down how rows compete. Unbounded rows act as placeholders that later ones replace (0x11,
// then 0x22), whereas the first bounded match ends the search: 7 lies in 5 to 9, so 0x33 stands
// although 1 to 9 and an unbounded row follow. If nothing applies, the default colour stays.
TEST(SymbolConditions, ColourRows) {
    struct Case {
        const char* name;
        std::vector<Row> rows;
        VARIANT tested;
        int32_t defaultColor;
        int32_t expected;
    };
    // Bounds are stored as texts and compared in the kind of the tested value. For 7 the bounds
    // "1" and "3" are numbers, but "x" is none, so that row is passed over even though 7 is below
    // 9. The text bakery becomes BAKERY and lies between A and M; ZOO does not. A colour of
    // 0x80000005 is looked up as system colour 5.
    const std::vector<Case> cases = {
        {"no placeholder and no matching row", {{cpColor, u"1", u"3", 0xFF}}, Long(7), -1, -1},
        {"the later unbounded row wins",
         {{cpColor, {}, {}, 0x11}, {cpColor, {}, {}, 0x22}},
         Long(7),
         -1,
         0x22},
        {"a bounded match ends the search",
         {{cpColor, u"5", u"9", 0x33}, {cpColor, u"1", u"9", 0x44}, {cpColor, {}, {}, 0x55}},
         Long(7),
         -1,
         0x33},
        {"both bounds are inclusive", {{cpColor, u"7", u"7", 0x66}}, Long(7), -1, 0x66},
        {"texts compare upper-cased", {{cpColor, u"a", u"m", 0x77}}, Text(u"bakery"), -1, 0x77},
        {"a text past the high bound", {{cpColor, u"A", u"M", 0x77}}, Text(u"zoo"), 5, 5},
        {"a bound of another kind decides nothing", {{cpColor, u"x", u"9", 0x88}}, Long(7), 5, 5},
        {"an empty text bound is no bound", {{cpColor, u"", u"", 0x99}}, Long(7), -1, 0x99},
        {"a system colour",
         {{cpColor, {}, {}, static_cast<int32_t>(0x80000005)}},
         Long(0),
         -1,
         static_cast<int32_t>(GetSysColor(5))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedVariant table;
        Write(table, c.rows);
        SymbolProperties defaults;
        defaults.color = c.defaultColor;
        // A VARIANT is copied as a plain struct, so this one shares its string with the case. The
        // VariantClear at the end of the loop frees it for both, and each case can be evaluated
        // only once.
        VARIANT tested = c.tested;
        TestedValues values;
        values.color = &tested;
        EXPECT_EQ(
            EvaluateSymbolConditions(table.Get(), defaults, values, 1000.0, false, false).color,
            c.expected);
        VariantClear(&tested);
    }
}

// Size rows are chosen by scale: each holds up to and including its own limit. At 3000 both rows
// fit and the tighter limit gives 10; at 10000 only the second fits and gives 5; at 50000 neither
// does, and the default of -1 remains.
TEST(SymbolConditions, SizeRowsFollowTheScale) {
    OwnedVariant table;
    Write(table, {{cpSize, {}, {}, 0, 10, 5000.0}, {cpSize, {}, {}, 0, 5, 20000.0}});
    struct Case {
        double scale;
        bool selectionPass;
        bool ignoreScale;
        int32_t expected;
    };
    // The last two cases repeat 50000 with one flag set each: either the selection pass or
    // ignoring the scale is enough to get the size 5 of the row limited to 20000.
    for (const Case& c : {Case{3000.0, false, false, 10}, Case{5000.0, false, false, 10},
                          Case{10000.0, false, false, 5}, Case{50000.0, false, false, -1},
                          Case{50000.0, true, false, 5}, Case{50000.0, false, true, 5}}) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(
            EvaluateSymbolConditions(table.Get(), {}, {}, c.scale, c.selectionPass, c.ignoreScale)
                .size,
            c.expected);
    }
    // A limit of 0 means no limit, not a row that never applies.
    OwnedVariant everywhere;
    Write(everywhere, {{cpSize, {}, {}, 0, 12, 0.0}});
    for (const double scale : {1.0, 5000.0, 1e9}) {
        EXPECT_EQ(EvaluateSymbolConditions(everywhere.Get(), {}, {}, scale, false, false).size, 12);
    }
}

TEST(SymbolConditions, ShapeRowsCarryPictureAndStretch) {
    OwnedVariant table;
    // For BAKERY, the first row sets 5 for the time being; then the row from B to C matches,
    // brings its picture along and ends the search, so the last row's 2 is not reached.
    Write(table, {{cpShape, {}, {}, 0, 0, 0.0, 5},
                  {cpShape, u"b", u"c", 0, 0, 0.0, 10, u"a.bmp"},
                  {cpShape, {}, {}, 0, 0, 0.0, 2}});
    // TestedValues holds only a pointer, so the variant must stay alive until the evaluation is
    // done.
    VARIANT shop = Text(u"Bakery");
    TestedValues values;
    values.shape = &shop;
    const SymbolProperties matched =
        EvaluateSymbolConditions(table.Get(), {}, values, 1.0, false, false);
    EXPECT_EQ(matched.shape, 10);
    EXPECT_EQ(matched.imageFile, u"a.bmp");
    EXPECT_TRUE(matched.stretch);
    VariantClear(&shop);
    // Without a shape column the value -1 is tested: only unbounded rows apply.
    EXPECT_EQ(EvaluateSymbolConditions(table.Get(), {}, {}, 1.0, false, false).shape, 2);
}

} // namespace
