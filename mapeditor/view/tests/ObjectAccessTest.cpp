/*
 * Checks how object attributes travel as two-row SAFEARRAYs, ids in row 0 and values in row 1, and
 * how they are read from a layer database. The plain tests fill, update and parse such arrays in
 * memory, with Cell, Columns and TextOf unpacking the results. The ObjectAttributes tests need a
 * database: SetUp opens a model on a layer, PutFilter and Insert write through that model, and
 * Read runs the bound statement and turns its recordset into an array of arrays. They run once per
 * backend.
 */
#include "mapeditor/view/ObjectAccess.h"

#include "interfaces/mapeditor/MapEditorTypes.h"
#include "mapeditor/store/MEModel.h"
#include "mapeditor/view/MEBoundQuery.h"
#include "platform/com/SafeArray.h"
#include "testing/LayerFixture.h"
#include "testing/MapObjectArray.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using fixtures::FilterArray;
using fixtures::MapObjectArray;
using fixtures::ObjectEntry;
using meview::AttributeValue;
using meview::DefaultAttributes;
using storetest::Backend;
using storetest::Layer;

// Indexes are zero-based, row first. SafeArrayGetElement copies the element, so a cell holding a
// string or a nested array belongs to the caller; the tests put nested arrays into an
// OwnedVariant, while plain numbers need no release.
VARIANT Cell(SAFEARRAY* array, LONG row, LONG column) {
    std::array<LONG, 2> index{row, column};
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(SafeArrayGetElement(array, index.data(), &v), S_OK);
    return v;
}

// SafeArrayGetUBound counts dimensions from 1, so 2 is the column dimension. The result is a count
// only for arrays with lower bound 0. Starting at -2 keeps a failed call apart from an empty
// dimension: the failure gives -1, while an upper bound of -1 gives 0.
LONG Columns(SAFEARRAY* array) {
    LONG upper = -2;
    SafeArrayGetUBound(array, 2, &upper);
    return upper + 1;
}

// Converts a copy, so the variant passed in keeps its type. A value that cannot become text gives
// "?", which shows up as a mismatch in the comparison instead of stopping the test.
std::u16string TextOf(const VARIANT& v) {
    OwnedVariant text;
    if (FAILED(VariantChangeType(&text.Get(), &v, 0, VT_BSTR))) {
        return u"?";
    }
    return {text.Get().bstrVal, SysStringLen(text.Get().bstrVal)};
}

TEST(DefaultAttributes, FilledOnceWithTheDefaults) {
    DefaultAttributes list;
    EXPECT_TRUE(list.Empty());
    list.Fill();
    OwnedVariant array;
    ASSERT_EQ(list.ToArray(&array.Get()), S_OK);
    SAFEARRAY* cells = array.Get().parray;
    ASSERT_EQ(Columns(cells), 18);
    // Ids 1 to 17 lie in order, so id n is in column n - 1, and the lookups below rely on that.
    // The rotation angle breaks the pattern and takes the eighteenth column, index 17.
    for (LONG k = 0; k < 17; ++k) {
        EXPECT_EQ(Cell(cells, 0, k).lVal, k + 1);
    }
    EXPECT_EQ(Cell(cells, 0, 17).lVal, ftROTATIONANGLE);
    EXPECT_EQ(Cell(cells, 1, ftBRUSHCOLOR - 1).lVal, 0xFFFFFF);
    EXPECT_EQ(Cell(cells, 1, ftBKCOLOR - 1).lVal, -1);
    const VARIANT align = Cell(cells, 1, ftOBJECTALIGN - 1);
    EXPECT_EQ(align.vt, VT_UI1);
    EXPECT_EQ(align.bVal, oaHLEFT | oaVTOP);
}

// Update overwrites entries by id and adds none: of the four changes, ftID and ftMAXSCALE have no
// entry in the list and are dropped, so the size stays 18. The number 5 given for the description
// is stored as the string "5".
TEST(DefaultAttributes, UpdatesOnlyEntriesItHolds) {
    DefaultAttributes list;
    list.Fill();
    MapObjectArray change({{ftID, 99}, {ftDESCRIPTION, 5}, {ftPENCOLOR, 255}, {ftMAXSCALE, 2.0}});
    ASSERT_EQ(list.Update(change.Get(), false), S_OK);
    ASSERT_EQ(list.Entries().size(), 18u);
    const auto& description = list.Entries()[ftDESCRIPTION - 1].value.Get();
    EXPECT_EQ(description.vt, VT_BSTR); // converted to its column's type
    EXPECT_EQ(TextOf(description), u"5");
    EXPECT_EQ(list.Entries()[ftPENCOLOR - 1].value.Get().lVal, 255);
    for (const auto& entry : list.Entries()) {
        EXPECT_NE(entry.id, ftID);
        EXPECT_NE(entry.id, ftMAXSCALE);
    }

    MapObjectArray decimal({{ftPENWIDTH, 3}});
    ASSERT_EQ(list.Update(decimal.Get(), true), S_OK);
    // The stored width is converted to VT_I4 before comparing, so the check holds for the number 3
    // whatever numeric type the update with true leaves in the entry.
    OwnedVariant width;
    ASSERT_EQ(
        VariantChangeType(&width.Get(), &list.Entries()[ftPENWIDTH - 1].value.Get(), 0, VT_I4),
        S_OK);
    EXPECT_EQ(width.Get().lVal, 3);

    // A variant that holds no array is refused with E_FAIL rather than taken as an empty set of
    // changes.
    VARIANT empty;
    VariantInit(&empty);
    EXPECT_EQ(list.Update(empty, false), E_FAIL);
}

// Seven columns go in and three changes come out, in the order of the columns. The rotation angle
// gets the id kRotationEntry, 7 becomes the text "7" and the text "4" becomes a VT_I4. The empty
// description, the column without an id, ftMAXSCALE and ftOBJECTPOINT are left out.
TEST(AttributeChanges, RotationEmptyValuesAndForeignIds) {
    MapObjectArray array({{ftROTATIONANGLE, 45},
                          {ftTEXTOUT, 7},
                          ObjectEntry(ftDESCRIPTION),
                          {ftMAXSCALE, 2.0},
                          {ftOBJECTPOINT, 1},
                          {{}, 3},
                          {ftLAYER, u"4"}});
    // An empty value cell: a null from the fixture becomes empty here.
    std::array<LONG, 2> index{1, 2};
    VARIANT emptyValue;
    VariantInit(&emptyValue);
    // Index {1, 2} is the value row of the third column, the description. The put has to come
    // before ReadAttributeChanges, which is meant to meet VT_EMPTY there.
    ASSERT_EQ(SafeArrayPutElement(array.Get().parray, index.data(), &emptyValue), S_OK);
    std::vector<AttributeValue> changes;
    ASSERT_EQ(meview::ReadAttributeChanges(array.Get(), changes), S_OK);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].id, meview::kRotationEntry);
    EXPECT_EQ(changes[0].value.Get().lVal, 45);
    EXPECT_EQ(changes[1].id, ftTEXTOUT);
    EXPECT_EQ(TextOf(changes[1].value.Get()), u"7");
    EXPECT_EQ(changes[2].id, ftLAYER);
    EXPECT_EQ(changes[2].value.Get().vt, VT_I4);

    VARIANT null;
    VariantInit(&null);
    null.vt = VT_NULL;
    EXPECT_EQ(meview::ReadAttributeChanges(null, changes), E_FAIL);
}

// An empty list gives an empty text, a single id has no separator, and a negative id keeps its
// sign: {7, -12} becomes "ID = 7 OR ID = -12".
TEST(IdTexts, ListAndDataSetCriterion) {
    EXPECT_EQ(meview::IdListText({}), u"");
    EXPECT_EQ(meview::IdListText({7, 12}), u"7,12");
    EXPECT_EQ(meview::DataSetIdCriterion({7}), u"ID = 7");
    EXPECT_EQ(meview::DataSetIdCriterion({7, -12}), u"ID = 7 OR ID = -12");
}

// The selected objects' attributes read from a layer database, through the model's bound reads.
class ObjectAttributes : public ::testing::TestWithParam<Backend> {
protected:
    // Both the skip and a failed assertion here keep the test body from running, so the bodies can
    // use m_model without checking it.
    void SetUp() override {
        m_layer = std::make_unique<Layer>(GetParam());
        if (!m_layer->Ready()) {
            GTEST_SKIP() << "no test server (CARTAVION_TEST_PG)";
        }
        m_model = MakeComObject<CMEModel>();
        const ado::OwnedBstr layerString(m_layer->LayerString());
        ASSERT_EQ(m_model->Open(layerString.Get(), nullptr, nullptr, 0), S_OK);
    }
    // Returns the id that the model gave the new object, or 0 if it wrote none. The check is an
    // EXPECT because the fatal ASSERT macros can't be used in a function that returns a value.
    LONG Insert(const std::vector<ObjectEntry>& entries) {
        MapObjectArray array(entries);
        LONG id = 0;
        EXPECT_EQ(m_model->InsertGeoDataToDB(array.Get(), &id, rtNO), S_OK);
        return id;
    }
    // Stores a filter with one group, Red, and its maximum scale. Calling it under two names puts
    // the same group into two filters with different scales.
    void PutFilter(const char16_t* name, double maxScale) {
        FilterArray array({{{7, u"Red"}, {18, maxScale}}});
        const ado::OwnedBstr text(name);
        ASSERT_EQ(m_model->put_FilterProperties(text.Get(), array.Get()), S_OK);
    }
    // Passes back the result of the array conversion, which the tests compare with S_OK or
    // S_FALSE; the steps before it are checked here. The statement's values are handed over apart
    // from its text.
    HRESULT Read(const std::u16string& filter, const std::vector<int32_t>& ids, VARIANT* out) {
        const auto statement = meview::ObjectAttributesStatement(filter, ids);
        ComPtr<IMEBoundQuery> query;
        EXPECT_EQ(m_model->QueryInterface(IID_IMEBoundQuery, query.PutVoid()), S_OK);
        ComPtr<IUnknown> result;
        EXPECT_EQ(
            query->QueryBound(statement.text, statement.values, result.ReleaseAndGetAddressOf()),
            S_OK);
        ComPtr<_Recordset> rs;
        EXPECT_EQ(result->QueryInterface(IID__Recordset, rs.PutVoid()), S_OK);
        return meview::ObjectAttributesArray(rs.Get(), false, out);
    }

    // Declared before m_model, so the model is released first and the layer it was opened on is
    // destroyed after it.
    std::unique_ptr<Layer> m_layer;
    ComPtr<CMEModel> m_model;
};

// Red is in both filters, so a careless join would return its object twice or with the scale 5000;
// reading with Night must give one object with 100. The Blue object belongs to neither filter and
// still has to appear.
TEST_P(ObjectAttributes, EachObjectOnceWithItsCurrentFilterScale) {
    PutFilter(u"Standard", 5000);
    PutFilter(u"Night", 100);
    const LONG red = Insert({{19, fsPOLYGON},
                             {21, 3},
                             {{}, 0},
                             {{}, 0},
                             {{}, 10},
                             {{}, 0},
                             {{}, 10},
                             {{}, 10},
                             {7, u"Red"},
                             {8, u"Depot"},
                             {23, 45}});
    const LONG plain = Insert({{19, fsPOINT}, {20, 0}, {{}, 5}, {{}, 5}, {21, 0}, {7, u"Blue"}});

    OwnedVariant result;
    ASSERT_EQ(
        Read(u"Night", {static_cast<int32_t>(red), static_cast<int32_t>(plain)}, &result.Get()),
        S_OK);
    SAFEARRAY* objects = result.Get().parray;
    ASSERT_EQ(Columns(objects), 2); // the group in two filters still gives one object
    OwnedVariant first;
    first.Get() = Cell(objects, 0, 0);
    SAFEARRAY* cells = first.Get().parray;
    ASSERT_EQ(Columns(cells), 21);
    EXPECT_EQ(Cell(cells, 0, 0).lVal, ftOBJECTTYPE);
    // The order of the two objects is not fixed, so the id in the first one decides which column
    // holds the red object. Column 0 of an object is its type, and the attributes looked up by id
    // here sit at 1 + id.
    const bool redFirst = Cell(cells, 1, 1 + ftID).lVal == red;
    OwnedVariant redObject;
    redObject.Get() = Cell(objects, 0, redFirst ? 0 : 1);
    cells = redObject.Get().parray;
    EXPECT_EQ(Cell(cells, 1, 0).lVal, fsPOLYGON);
    OwnedVariant description;
    description.Get() = Cell(cells, 1, 1 + ftDESCRIPTION);
    EXPECT_EQ(TextOf(description.Get()), u"Depot");
    EXPECT_EQ(Cell(cells, 0, 19).lVal, ftMAXSCALE);
    EXPECT_EQ(Cell(cells, 1, 19).vt, VT_R8);
    EXPECT_EQ(Cell(cells, 1, 19).dblVal, 100.0);
    EXPECT_EQ(Cell(cells, 0, 20).lVal, ftROTATIONANGLE);
    EXPECT_EQ(Cell(cells, 1, 20).lVal, 45);

    // Unknown IDs: no rows, the result untouched.
    VARIANT untouched;
    // A recognisable value is set beforehand, because a result that started out empty could not
    // show whether the call had cleared it.
    VariantInit(&untouched);
    untouched.vt = VT_I4;
    untouched.lVal = 3;
    EXPECT_EQ(Read(u"Standard", {9999}, &untouched), S_FALSE);
    EXPECT_EQ(untouched.vt, VT_I4);
}

// Two separate instantiations give each backend its own test name prefix, so one can be selected
// with a filter. Without a test server the Postgres tests are reported as skipped.
INSTANTIATE_TEST_SUITE_P(Sqlite, ObjectAttributes, ::testing::Values(Backend::kSqlite),
                         storetest::BackendName);
INSTANTIATE_TEST_SUITE_P(Postgres, ObjectAttributes, ::testing::Values(Backend::kPostgres),
                         storetest::BackendName);

} // namespace
