/*
 * Checks how CMEModel writes, updates and deletes objects, first in the tables of a layer database
 * and then in the temporary data set. The database tests write through the model and read the rows
 * back with SQL through the layer fixture; the data set tests look at the model's recordset and at
 * its row count, highest ID and change counter. A subclass of the model that fails at a chosen
 * field shows that a broken write or compaction leaves the earlier state whole. Further tests
 * cover a read-only layer, a model that was never opened and the refreshing of attached views. The
 * two stores differ in places, for example in how they hand out IDs and cut long texts, so a rule
 * proven for one need not hold for the other.
 */
#include "mapeditor/store/MEModel.h"

#include "kernel/layers/EnumUnknown.h"
#include "platform/com/ComObject.h"
#include "testing/LayerFixture.h"
#include "testing/MapObjectArray.h"
#include "testing/doubles/MapAssemblyFakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace storetest {
namespace {

using fixtures::MapObjectArray;
using fixtures::ObjectEntry;
using Rows = std::vector<std::vector<std::string>>;

std::string Text(const std::u16string& text) {
    return com::ToUtf8(text);
}

// Type 6 with the two points (0, 0) and (10, 10) and no attributes. Entries with an empty first
// member are the coordinates and have to follow entry 21, which gives their number of points. It
// is stored as the point list "0,0,10,10".
const std::vector<ObjectEntry> kSquare = {{19, 6}, {21, 2}, {{}, 0}, {{}, 0}, {{}, 10}, {{}, 10}};

class ModelWriting : public ::testing::TestWithParam<Backend> {
protected:
    // The skip comes before the model is made, so m_model can still be null when TearDown runs.
    void SetUp() override {
        m_layer = std::make_unique<Layer>(GetParam());
        if (!m_layer->Ready()) {
            GTEST_SKIP() << "no test server (CARTAVION_TEST_PG)";
        }
        m_model = MakeComObject<CMEModel>();
        const ado::OwnedBstr layerString(m_layer->LayerString());
        ASSERT_EQ(m_model->Open(layerString.Get(), nullptr, nullptr, 0), S_OK);
    }
    // The model goes first, because it was opened on the database that belongs to the layer. This
    // also runs after a skipped SetUp, where resetting a null pointer does nothing.
    void TearDown() override {
        m_model.Reset();
        m_layer.reset();
    }
    // `expected` lets a test demand a failure. The ID then stays 0 unless the model wrote one.
    LONG Insert(const std::vector<ObjectEntry>& entries, HRESULT expected = S_OK) {
        MapObjectArray array(entries);
        LONG id = 0;
        EXPECT_EQ(m_model->InsertGeoDataToDB(array.Get(), &id, rtNO), expected);
        return id;
    }
    // The ID goes in by pointer and names the object to replace. If no object has it, the update
    // adds one.
    HRESULT Update(const std::vector<ObjectEntry>& entries, LONG id) {
        MapObjectArray array(entries);
        return m_model->UpdateGeoDataFromDB(array.Get(), &id, rtNO);
    }
    std::string Count(const char16_t* table) {
        return m_layer->Value(u"SELECT COUNT(*) FROM " + std::u16string(table));
    }

    std::unique_ptr<Layer> m_layer;
    ComPtr<CMEModel> m_model;
};

// The next ID is one above the highest value in either column: the row put in by hand has AUTOINC
// 41 and ID 3, so 42 follows, not 4.
TEST_P(ModelWriting, IdsFollowTheHighestKeyAndId) {
    EXPECT_EQ(Insert(kSquare), 1);
    m_layer->Execute(u"INSERT INTO %IndexTab% (AUTOINC, ID) VALUES (41, 3)");
    EXPECT_EQ(Insert(kSquare), 42);
}

TEST_P(ModelWriting, UpdatedIdIsNotHandedOutAgain) {
    // In a database the update adds object 5 and later inserts go on from 6. The free IDs 1 to 4
    // are not filled, unlike in the temporary data set.
    ASSERT_EQ(Update(kSquare, 5), S_OK);
    std::vector<LONG> ids{5};
    for (int i = 0; i < 4; ++i) {
        ids.push_back(Insert(kSquare));
    }
    EXPECT_EQ(ids, (std::vector<LONG>{5, 6, 7, 8, 9}));
    EXPECT_EQ(m_layer->Value(u"SELECT COUNT(DISTINCT ID) FROM %IndexTab%"), "5");
}

TEST_P(ModelWriting, ObjectRowsHoldTheRecord) {
    // The box is worked out from all three points (0, 0), (10, 5) and (-3, 8): left -3, top 8,
    // right 10, bottom 0. Top is the larger y. The points themselves are stored as one text of
    // comma-separated numbers, x before y.
    const LONG id = Insert({{19, 10},
                            {21, 3},
                            {{}, 0},
                            {{}, 0},
                            {{}, 10},
                            {{}, 5},
                            {{}, -3},
                            {{}, 8},
                            {23, 45},
                            {2, 255}});
    EXPECT_EQ(m_layer->Rows(u"SELECT ObjectType, ID, Left_X, Top_Y, Right_X, Bottom_Y, "
                            u"NumberOfPoints FROM %IndexTab%"),
              (Rows{{"10", "1", "-3", "8", "10", "0", "3"}}));
    EXPECT_EQ(m_layer->Rows(u"SELECT ID, KOO FROM %AreaTab%"), (Rows{{"1", "0,0,10,5,-3,8"}}));
    // Entry 2 ends up in PenColor and entry 23 in Note. BrushColor was not given and gets a
    // default, while the text columns stay NULL because this type has no text.
    EXPECT_EQ(m_layer->Rows(u"SELECT ID, GeoFlag, PenColor, BrushColor, [Note], TextColor, "
                            u"TextAlign FROM %AttrTab%"),
              (Rows{{"1", "0", "255", "16777215", "45", "NULL", "NULL"}}));
    EXPECT_EQ(id, 1);
}

TEST_P(ModelWriting, ColumnGroupsByObjectType) {
    struct Case {
        const char* name;
        std::vector<ObjectEntry> entries;
        Rows attributes; // PenColor, TextColor, TextAlign, Imagefile, ObjectAlign
    };
    // None of these objects gives a colour or an alignment, so the numbers expected are defaults,
    // and NULL marks a column that the type does not use. The pushpin fills both the pen and the
    // text columns, and a line fills neither text nor alignment.
    const Case cases[] = {
        {"text", {{19, 13}, {20, 0}, {{}, 1}, {{}, 2}}, {{"NULL", "0", "1", "NULL", "9"}}},
        {"picture",
         {{19, 16}, {15, u"a.png"}, {20, 0}, {{}, 1}, {{}, 2}},
         {{"0", "NULL", "NULL", "a.png", "9"}}},
        {"pushpin without image",
         {{19, 15}, {20, 0}, {{}, 1}, {{}, 2}},
         {{"0", "0", "1", "NULL", "9"}}},
        {"pushpin with image", {{19, 15}, {15, u"p.bmp"}}, {{"0", "0", "1", "p.bmp", "9"}}},
        {"line",
         {{19, 8}, {21, 2}, {{}, 0}, {{}, 0}, {{}, 5}, {{}, 5}},
         {{"0", "NULL", "NULL", "NULL", "NULL"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the attribute table so that the query below returns just the row of this case.
        m_layer->Execute(u"DELETE FROM %AttrTab%");
        Insert(c.entries);
        EXPECT_EQ(m_layer->Rows(u"SELECT PenColor, TextColor, TextAlign, Imagefile, ObjectAlign "
                                u"FROM %AttrTab%"),
                  c.attributes);
    }
}

TEST_P(ModelWriting, TextsAreStoredAsGiven) {
    const std::u16string longDescription(300, u'd');
    // Apostrophes and accented letters must come back unchanged, which would break if the texts
    // were pasted into an SQL statement without quoting.
    Insert({{19, 6}, {7, u"O'Brien's"}, {8, u"it's"}, {9, u"l'\u00e9t\u00e9"}});
    EXPECT_EQ(m_layer->Rows(u"SELECT ObjectGroup, Description, TextOut FROM %AttrTab%"),
              (Rows{{"O'Brien's", "it's", "l'\u00e9t\u00e9"}}));
    m_layer->Execute(u"DELETE FROM %AttrTab%");
    // A description of 300 characters is cut to the 255 of its column and the insert still
    // succeeds. A group that is too long fails instead, as the next test shows.
    Insert({{19, 6}, {8, longDescription}});
    EXPECT_EQ(m_layer->Value(u"SELECT Description FROM %AttrTab%"), std::string(255, 'd'));
}

TEST_P(ModelWriting, FailedInsertLeavesNothing) {
    // The group has 51 characters and its column takes 50. The insert must fail as a whole: no row
    // may remain in any of the three tables, not even in the index table.
    Insert({{19, 6}, {7, std::u16string(51, u'g')}}, E_FAIL);
    EXPECT_EQ(Count(u"%IndexTab%"), "0");
    EXPECT_EQ(Count(u"%AreaTab%"), "0");
    EXPECT_EQ(Count(u"%AttrTab%"), "0");
    MapObjectArray none({});
    LONG id = 0;
    // A VARIANT without an array gives E_FAIL, a null ID pointer E_POINTER. Neither may write a
    // row.
    VARIANT empty;
    VariantInit(&empty);
    EXPECT_EQ(m_model->InsertGeoDataToDB(empty, &id, rtNO), E_FAIL);
    EXPECT_EQ(m_model->InsertGeoDataToDB(none.Get(), nullptr, rtNO), E_POINTER);
    EXPECT_EQ(Count(u"%IndexTab%"), "0");
}

TEST_P(ModelWriting, ObjectWithoutPointsHasNoAreaRow) {
    // The index and attribute rows are written for any object, the area row only when there are
    // points. Code that joins the three tables has to allow for the missing one.
    Insert({{19, 6}});
    EXPECT_EQ(Count(u"%IndexTab%"), "1");
    EXPECT_EQ(Count(u"%AttrTab%"), "1");
    EXPECT_EQ(Count(u"%AreaTab%"), "0");
}

TEST_P(ModelWriting, UpdateReplacesTheObjectAndKeepsItsId) {
    const LONG id = Insert(kSquare);
    // All three tables change: type 6 becomes 10, the two points become (7, 8) and the group is
    // new. Single rows afterwards prove that nothing of the old object is left beside the new one.
    ASSERT_EQ(Update({{19, 10}, {21, 1}, {{}, 7}, {{}, 8}, {7, u"new"}}, id), S_OK);
    EXPECT_EQ(m_layer->Rows(u"SELECT ID, ObjectType FROM %IndexTab%"), (Rows{{"1", "10"}}));
    EXPECT_EQ(m_layer->Rows(u"SELECT ID, KOO FROM %AreaTab%"), (Rows{{"1", "7,8"}}));
    EXPECT_EQ(m_layer->Rows(u"SELECT ID, ObjectGroup FROM %AttrTab%"), (Rows{{"1", "new"}}));
    // An update whose insert fails keeps the object it was to replace.
    EXPECT_EQ(Update({{19, 6}, {7, std::u16string(51, u'g')}}, id), E_FAIL);
    EXPECT_EQ(m_layer->Rows(u"SELECT ID, ObjectGroup FROM %AttrTab%"), (Rows{{"1", "new"}}));
    EXPECT_EQ(m_layer->Rows(u"SELECT ID, KOO FROM %AreaTab%"), (Rows{{"1", "7,8"}}));
}

TEST_P(ModelWriting, Deleting) {
    const LONG id = Insert(kSquare);
    Insert(kSquare);
    m_layer->Execute(u"INSERT INTO %FltPropsTab% (FilterName, ObjectGroup, MaxScale) VALUES "
                     u"('Standard', 'Roads', 2.5)");
    // Deleting an ID that does not exist is a success and changes nothing.
    EXPECT_EQ(m_model->DeleteGeoDataFromDB(99, rtNO), S_OK);
    EXPECT_EQ(m_model->DeleteGeoDataFromDB(id, rtNO), S_OK);
    // The second object keeps its ID 2; the remaining IDs are not closed up.
    EXPECT_EQ(m_layer->Rows(u"SELECT ID FROM %IndexTab%"), (Rows{{"2"}}));
    EXPECT_EQ(Count(u"%AttrTab%"), "1");
    EXPECT_EQ(m_model->DeleteAllDataFromDB(rtNO), S_OK);
    EXPECT_EQ(Count(u"%IndexTab%"), "0");
    EXPECT_EQ(Count(u"%AreaTab%"), "0");
    // Emptying a database layer leaves its filter entries in place. In the temporary data set the
    // same call drops the filter.
    EXPECT_EQ(Count(u"%FltPropsTab%"), "1");
}

TEST_P(ModelWriting, NameOfADatabaseLayer) {
    ado::OwnedBstr name;
    ASSERT_EQ(m_model->get_Name(name.Out()), S_OK);
    // The name is "MapEdit " followed by the layer's name. It comes from the open layer, so an
    // unopened model has none.
    EXPECT_EQ(Text(name.Text()), "MapEdit Roads");
    // Error info is promised for IMEModel only; for ILayerModel the answer is S_FALSE, which a
    // caller testing with SUCCEEDED would take for yes.
    EXPECT_EQ(m_model->InterfaceSupportsErrorInfo(IID_IMEModel), S_OK);
    EXPECT_EQ(m_model->InterfaceSupportsErrorInfo(IID_ILayerModel), S_FALSE);
}

TEST_P(ModelWriting, SwitchingOnStartsEmpty) {
    Insert(kSquare);
    signed char on = 0;
    EXPECT_EQ(m_model->get_UseTemporaryDataSet(&on), S_OK);
    EXPECT_EQ(on, 0);
    ASSERT_EQ(m_model->put_UseTemporaryDataSet(1), S_OK);
    // The data set does not take over the object already in the database, and it counts its own
    // IDs, so the next insert gets 1 again. The database count of 1 below shows that this insert
    // went to the data set alone.
    EXPECT_EQ(m_model->DataSet()->GetRecordCount(), 0);
    EXPECT_EQ(Insert(kSquare), 1);
    EXPECT_EQ(Count(u"%IndexTab%"), "1");
    EXPECT_EQ(m_model->put_UseTemporaryDataSet(0), S_OK);
    // Switching off gives up the data set together with its rows. Nothing is carried over to the
    // database.
    EXPECT_EQ(m_model->DataSet(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, ModelWriting, ::testing::Values(Backend::kSqlite), BackendName);
INSTANTIATE_TEST_SUITE_P(Postgres, ModelWriting, ::testing::Values(Backend::kPostgres),
                         BackendName);

// Uses two ways into one file: the model opens it read-only, while `layer` can still read the
// tables for the final count.
TEST(ReadOnlyLayer, WritersAreRefused) {
    Layer layer(Backend::kSqlite);
    auto model = MakeComObject<CMEModel>();
    // The same file, opened read-only.
    auto layerString = layer.LayerString();
    // The keyword goes in just before "Data Source=". Were that text missing, find would give npos
    // and insert would throw, so the test cannot run by mistake on a writable layer.
    layerString.insert(layerString.find(u"Data Source="), u"forcereadonly=true;");
    const ado::OwnedBstr text(layerString);
    ASSERT_EQ(model->Open(text.Get(), nullptr, nullptr, 0), S_OK);
    MapObjectArray array(kSquare);
    LONG id = 0;
    EXPECT_EQ(model->InsertGeoDataToDB(array.Get(), &id, rtNO), E_FAIL);
    ComPtr<IErrorInfo> info;
    // GetErrorInfo answers S_OK only when the thread holds an error object, and takes it away from
    // the thread. So this also proves that the refused insert set one.
    ASSERT_EQ(GetErrorInfo(0, info.ReleaseAndGetAddressOf()), S_OK);
    ado::OwnedBstr description;
    info->GetDescription(description.Out());
    EXPECT_EQ(description.Text(), u"You have only permission to read data!");
    EXPECT_EQ(model->DeleteAllDataFromDB(rtNO), E_FAIL);
    EXPECT_EQ(layer.Value(u"SELECT COUNT(*) FROM %IndexTab%"), "0");
}

// --- the temporary data set

class DataSet : public ::testing::Test {
protected:
    // No layer is opened here: the data set works without a database, and these tests need no
    // server.
    void SetUp() override {
        m_model = MakeComObject<CMEModel>();
        ASSERT_EQ(m_model->put_UseTemporaryDataSet(1), S_OK);
    }
    LONG Insert(const std::vector<ObjectEntry>& entries) {
        MapObjectArray array(entries);
        LONG id = 0;
        EXPECT_EQ(m_model->InsertGeoDataToDB(array.Get(), &id, rtNO), S_OK);
        return id;
    }
    HRESULT Update(const std::vector<ObjectEntry>& entries, LONG id) {
        MapObjectArray array(entries);
        return m_model->UpdateGeoDataFromDB(array.Get(), &id, rtNO);
    }
    std::u16string FieldText(LONG id, const char16_t* field) {
        auto rs = m_model->DataSet();
        rs->Find(u"ID = " + com::ToUtf16(std::to_string(id)), 0, adSearchForward, adBookmarkFirst);
        if (rs->GetEOF()) {
            return u"<none>";
        }
        const auto value = rs->GetCollect(field);
        return value.Get().vt == VT_BSTR
                   ? std::u16string(value.Get().bstrVal, SysStringLen(value.Get().bstrVal))
                   : u"<not text>";
    }
    ComPtr<CMEModel> m_model;
};

TEST_F(DataSet, SwitchingOnTwiceKeepsTheRows) {
    Insert(kSquare);
    // S_FALSE says that the data set was already on. Had it been made anew, the row would be lost.
    EXPECT_EQ(m_model->put_UseTemporaryDataSet(1), S_FALSE);
    EXPECT_EQ(m_model->DataSet()->GetRecordCount(), 1);
    signed char on = 0;
    // The flag is still delivered: S_FALSE here tells only that no layer database is open. With
    // one open the same call answers S_OK.
    EXPECT_EQ(m_model->get_UseTemporaryDataSet(&on), S_FALSE); // no layer database
    EXPECT_EQ(on, 1);
}

TEST_F(DataSet, ATextCutToItsColumnKeepsNoHalfCharacter) {
    // The object group's column holds 50 units; the 50th would be the first half of the face.
    const LONG id = Insert({{19, 6},
                            {7, std::u16string(49, u'g') + u"\U0001F600"},
                            {21, 2},
                            {{}, 0},
                            {{}, 0},
                            {{}, 10},
                            {{}, 10}});
    // 49 letters and a surrogate pair make 51 units. A cut at 50 would leave a lone half, so the
    // whole pair goes and 49 units remain. The data set shortens a long group where the database
    // refuses it.
    EXPECT_EQ(FieldText(id, u"ObjectGroup"), std::u16string(49, u'g'));
}

TEST_F(DataSet, IdsPassOverUpdatedOnes) {
    EXPECT_EQ(Insert(kSquare), 1);
    EXPECT_EQ(Insert(kSquare), 2);
    // Emptying the set starts the IDs again at 1. The update then adds a row under 5 and the model
    // remembers that ID in its list.
    ASSERT_EQ(m_model->DeleteAllDataFromDB(rtNO), S_OK);
    ASSERT_EQ(Update(kSquare, 5), S_OK);
    EXPECT_EQ(m_model->UpdateIds(), (std::vector<int32_t>{5}));
    EXPECT_EQ(m_model->RowCount(), 1);
    // Inserts count up from 1 and step over the remembered 5, so the fifth one gets 6. Without the
    // list two rows would share ID 5.
    for (LONG expected : {1, 2, 3, 4, 6}) {
        EXPECT_EQ(Insert(kSquare), expected);
    }
}

TEST_F(DataSet, CompactionAtTheLargerOfAThousandAndTheRowCount) {
    // Inserts do not move the change counter: after these ten and the 999 updates below it stands
    // at 999.
    for (int i = 0; i < 10; ++i) {
        Insert(kSquare);
    }
    for (int i = 0; i < 999; ++i) {
        // 1 + i % 10 goes round the IDs 1 to 10, so each update replaces an existing row and the
        // row count stays at ten.
        ASSERT_EQ(Update(kSquare, 1 + i % 10), S_OK);
    }
    EXPECT_EQ(m_model->ChangeCounter(), 999);
    // The thousandth change starts the compaction, which sets the counter back to 0. With ten rows
    // it is the thousand that decides and not the row count. The checks after it make sure that
    // the last update, the untouched rows and the ID sequence survive.
    ASSERT_EQ(Update({{19, 6}, {7, u"kept"}}, 3), S_OK);
    EXPECT_EQ(m_model->ChangeCounter(), 0);
    EXPECT_EQ(FieldText(3, u"ObjectGroup"), u"kept");
    EXPECT_EQ(FieldText(4, u"KOO"), u"0,0,10,10");
    EXPECT_EQ(m_model->RowCount(), 10);
    EXPECT_EQ(m_model->DataSet()->GetRecordCount(), 10);
    EXPECT_GE(m_model->HighestId(), 10);
    EXPECT_EQ(Insert(kSquare), 11);
}

// A host's update may use the largest ID; once a compaction has made it the highest, a plain
// insert has no ID left and fails, adding no row.
TEST_F(DataSet, NoIdLeftAboveTheHighestFailsTheInsert) {
    // The first pass adds the row and the rest replace it. A thousand changes are needed because
    // only the compaction raises the highest ID to that of an updated row; before it the ID is
    // merely listed.
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(Update(kSquare, INT32_MAX), S_OK);
    }
    ASSERT_EQ(m_model->HighestId(), INT32_MAX);
    MapObjectArray array(kSquare);
    LONG id = 0;
    // One more than INT32_MAX would overflow, so the insert has to refuse before it adds a row.
    // The ID variable and all counts stay as they were.
    EXPECT_EQ(m_model->InsertGeoDataToDB(array.Get(), &id, rtNO), E_FAIL);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(m_model->RowCount(), 1);
    EXPECT_EQ(m_model->DataSet()->GetRecordCount(), 1);
    EXPECT_EQ(m_model->HighestId(), INT32_MAX);
    ASSERT_EQ(m_model->DeleteGeoDataFromDB(INT32_MAX, rtNO), S_OK);
    // With its last row gone the set is empty and numbering begins again at 1, which ends the
    // blocked state.
    EXPECT_EQ(Insert(kSquare), 1);
}

TEST_F(DataSet, Deleting) {
    const LONG id = Insert(kSquare);
    // An unknown ID is a success and does not count as a change.
    EXPECT_EQ(m_model->DeleteGeoDataFromDB(42, rtNO), S_OK);
    EXPECT_EQ(m_model->ChangeCounter(), 0);
    EXPECT_EQ(m_model->RowCount(), 1);
    Insert(kSquare);
    EXPECT_EQ(m_model->DeleteGeoDataFromDB(id, rtNO), S_OK);
    // A single delete adds 2 to the change counter, where an update adds 1. So deletes bring the
    // next compaction closer twice as fast.
    EXPECT_EQ(m_model->ChangeCounter(), 2);
    EXPECT_EQ(m_model->RowCount(), 1);
    EXPECT_EQ(m_model->DeleteGeoDataFromDB(2, rtNO), S_OK);
    EXPECT_EQ(m_model->RowCount(), 0);
    // Removing the last row resets the highest ID, and the next insert gets 1. While rows remain,
    // IDs go on upwards.
    EXPECT_EQ(m_model->HighestId(), 0);
    EXPECT_EQ(Insert(kSquare), 1);
}

TEST_F(DataSet, RecordFieldsAndLongPointLists) {
    std::vector<ObjectEntry> polygon{{19, 10}, {21, 20000}};
    std::u16string koo;
    // Builds the expected text next to the object: "0,0,1,-1,2,-2" and so on, 40000 numbers in
    // all. The long list shows that the point column does not cut or split it.
    for (int32_t i = 0; i < 20000; ++i) {
        polygon.emplace_back(std::nullopt, i);
        polygon.emplace_back(std::nullopt, -i);
        koo += (i == 0 ? u"" : u",") + com::ToUtf16(std::to_string(i) + "," + std::to_string(-i));
    }
    const LONG id = Insert(polygon);
    EXPECT_EQ(FieldText(id, u"KOO"), koo);
    const std::u16string longDescription(300, u'd');
    const LONG second = Insert({{19, 6}, {8, longDescription}, {7, u"O'Brien's"}});
    // The data set keeps all 300 characters, where the database column stops at 255.
    EXPECT_EQ(FieldText(second, u"Description"), longDescription);
    EXPECT_EQ(FieldText(second, u"ObjectGroup"), u"O'Brien's");
}

// A new row takes the maximum scale of the first filter entry of its group; a row of a group
// without an entry gets none, and emptying the layer drops the filter.
TEST_F(DataSet, NewRowsTakeTheScaleOfTheFirstFilterEntryOfTheirGroup) {
    // The group appears twice. The first entry, 3.5, must win, whichever scale is larger.
    fixtures::FilterArray filter({{{7, u"Roads"}, {18, 3.5}}, {{7, u"Roads"}, {18, 9.0}}});
    const ado::OwnedBstr name(u"Standard");
    ASSERT_EQ(m_model->put_FilterProperties(name.Get(), filter.Get()), S_OK);
    // Gives -1.0 for a row whose scale is not a number. There is no test for EOF, so the ID must
    // be that of an existing row, as it is when it comes straight from Insert.
    const auto scale = [&](LONG id) {
        auto rs = m_model->DataSet();
        rs->Find(u"ID = " + com::ToUtf16(std::to_string(id)), 0, adSearchForward, adBookmarkFirst);
        const auto value = rs->GetCollect(u"MaxScale");
        return value.Get().vt == VT_R8 ? value.Get().dblVal : -1.0;
    };
    EXPECT_EQ(scale(Insert({{19, 6}, {7, u"Roads"}})), 3.5);
    // Group names are compared with regard to case, so "roads" does not match the entry "Roads".
    EXPECT_EQ(scale(Insert({{19, 6}, {7, u"roads"}})), -1.0);
    EXPECT_EQ(scale(Insert({{19, 6}})), -1.0);
    ASSERT_EQ(m_model->DeleteAllDataFromDB(rtNO), S_OK);
    // The same object that got 3.5 above now gets no scale, which shows that the filter went with
    // the rows.
    EXPECT_EQ(scale(Insert({{19, 6}, {7, u"Roads"}})), -1.0);
}

TEST_F(DataSet, UpdateOfAnUnknownIdAddsIt) {
    // The first update finds no row 17 and adds it; the second finds it and replaces the text. One
    // record at the end rules out a duplicate.
    ASSERT_EQ(Update({{19, 6}, {7, u"x"}}, 17), S_OK);
    EXPECT_EQ(FieldText(17, u"ObjectGroup"), u"x");
    ASSERT_EQ(Update({{19, 6}, {7, u"y"}}, 17), S_OK);
    EXPECT_EQ(FieldText(17, u"ObjectGroup"), u"y");
    EXPECT_EQ(m_model->DataSet()->GetRecordCount(), 1);
}

TEST_F(DataSet, TemporaryPathNamesTheLayer) {
    // The path has three parts separated by commas: the mark of a temporary layer, the layer name
    // used by get_Name and the name shown to the user.
    const ado::OwnedBstr path(u"__tmp__,Roads,Main roads");
    ASSERT_EQ(m_model->put_Path(path.Get()), S_OK);
    ado::OwnedBstr visible;
    ASSERT_EQ(m_model->get_VisibleName(visible.Out()), S_OK);
    EXPECT_EQ(visible.Text(), u"Main roads");
    ado::OwnedBstr name;
    ASSERT_EQ(m_model->get_Name(name.Out()), S_OK);
    EXPECT_EQ(name.Text(), u"MapEdit Roads");
}

TEST_F(DataSet, SwitchingOffWithoutALayerDatabase) {
    Insert(kSquare);
    // There is no database to return to, yet switching off succeeds and leaves the model without
    // any store.
    EXPECT_EQ(m_model->put_UseTemporaryDataSet(0), S_OK);
    EXPECT_EQ(m_model->DataSet(), nullptr);
}

// A model whose data set writes fail at a chosen field: the first `skip` writes of it pass.
class FailingWrites : public CMEModel {
public:
    // Name of the field whose writes are to fail. Tests clear it to let all writes pass again.
    std::u16string failField;
    // Number of matching writes that still pass. It is used up as writes happen and goes below
    // zero, so a test that wants passes again must set it anew.
    int skip = 0;

protected:
    void PutDataSetValue(_Recordset* rs, std::u16string_view field, const VARIANT& value) override {
        // The && makes `skip` count down only for writes of the chosen field. With 4, four writes
        // pass and the fifth throws, as does every later one until failField is cleared. The throw
        // comes before the base call, so the field is not written.
        if (field == failField && skip-- <= 0) {
            throw _com_error(E_FAIL);
        }
        CMEModel::PutDataSetValue(rs, field, value);
    }
};

class DataSetFailures : public DataSet {
protected:
    // Does not call the base SetUp, which would make an ordinary model. Both pointers share one
    // object: the inherited helpers work through m_model, and the tests set the failure through
    // m_failing.
    void SetUp() override {
        m_failing = MakeComObject<FailingWrites>();
        m_model = m_failing;
        ASSERT_EQ(m_model->put_UseTemporaryDataSet(1), S_OK);
    }
    ComPtr<FailingWrites> m_failing;
};

// A write that fails half-way leaves no row behind: neither the row count nor the data set
// holds it, its ID is handed out again, and the next insert commits only its own object.
TEST_F(DataSetFailures, AFailedInsertLeavesNoHalfWrittenRow) {
    EXPECT_EQ(Insert({{19, 6}, {7, u"first"}}), 1);
    // TextOut is written even though the object gives no text, so this field can serve to break
    // off the insert when the row is already begun.
    m_failing->failField = u"TextOut";
    MapObjectArray failing({{19, 6}, {7, u"half"}});
    // 77 is a marker: a failed insert must not touch the caller's ID.
    LONG id = 77;
    EXPECT_EQ(m_model->InsertGeoDataToDB(failing.Get(), &id, rtNO), E_FAIL);
    EXPECT_EQ(id, 77);
    EXPECT_EQ(m_model->RowCount(), 1);
    EXPECT_EQ(m_model->DataSet()->GetRecordCount(), 1);
    EXPECT_EQ(m_model->HighestId(), 1);
    m_failing->failField.clear();
    // Getting 2 and not 3 shows that the failed insert used up no ID. The record count of 2 shows
    // that this insert did not also save the half-written row.
    EXPECT_EQ(Insert({{19, 6}, {7, u"second"}}), 2);
    EXPECT_EQ(m_model->DataSet()->GetRecordCount(), 2);
    EXPECT_EQ(FieldText(2, u"ObjectGroup"), u"second");
    EXPECT_EQ(FieldText(1, u"ObjectGroup"), u"first");
}

// An update that fails half-way: a row it would have added is not there and its ID is not
// listed; a present row keeps every value it had.
TEST_F(DataSetFailures, AFailedUpdateKeepsTheRowAsItWas) {
    const LONG id = Insert({{19, 6}, {7, u"old"}, {8, u"old text"}});
    // The update gives both group and description. When the second cannot be written, the group
    // has to read "old" again too, or the row would mix two states.
    m_failing->failField = u"Description";
    EXPECT_EQ(Update({{19, 6}, {7, u"new"}, {8, u"new text"}}, id), E_FAIL);
    EXPECT_EQ(FieldText(id, u"ObjectGroup"), u"old");
    EXPECT_EQ(FieldText(id, u"Description"), u"old text");
    EXPECT_EQ(Update({{19, 6}, {7, u"added"}}, 40), E_FAIL);
    EXPECT_EQ(FieldText(40, u"ObjectGroup"), u"<none>");
    // If 40 stayed in the list, later inserts would step over an ID that no row has.
    EXPECT_TRUE(m_model->UpdateIds().empty());
    EXPECT_EQ(m_model->RowCount(), 1);
    EXPECT_EQ(m_model->DataSet()->GetRecordCount(), 1);
}

// A compaction that fails part of the way through leaves the data set it started from whole:
// every row, the counters and the IDs; the next compaction completes. The update that ran it
// wrote its row and answers S_OK: the compaction is not part of what the host asked for.
TEST_F(DataSetFailures, AFailedCompactionLeavesTheOldSetWhole) {
    for (int i = 0; i < 10; ++i) {
        Insert({{19, 6}, {7, u"row " + com::ToUtf16(std::to_string(i + 1))}});
    }
    // Each row is rewritten with its own text, so the contents stay known while the counter climbs
    // to 999, one short of the compaction.
    for (int i = 0; i < 999; ++i) {
        ASSERT_EQ(
            Update({{19, 6}, {7, u"row " + com::ToUtf16(std::to_string(1 + i % 10))}}, 1 + i % 10),
            S_OK);
    }
    // Kept only to compare the pointers later. A compaction that completes may replace the
    // recordset, so this pointer must not be used to reach it.
    _Recordset* before = m_model->DataSet();
    // The update's own write of ID passes; the compaction's fourth copied row fails.
    m_failing->failField = u"ID";
    // One pass for the update's own row and three for the first copied rows. The compaction
    // therefore breaks off with some rows already copied, not at its start.
    m_failing->skip = 1 + 3;
    EXPECT_EQ(Update({{19, 6}, {7, u"row 3 again"}}, 3), S_OK);
    EXPECT_EQ(FieldText(3, u"ObjectGroup"), u"row 3 again");
    // The same recordset is still in place, so the partly filled copy was thrown away.
    EXPECT_EQ(m_model->DataSet(), before);
    EXPECT_EQ(m_model->RowCount(), 10);
    EXPECT_EQ(m_model->DataSet()->GetRecordCount(), 10);
    EXPECT_EQ(m_model->HighestId(), 10);
    // The counter is not set back after a failed compaction. It stays at the threshold, and the
    // very next change tries again.
    EXPECT_EQ(m_model->ChangeCounter(), 1000);
    for (LONG id = 1; id <= 10; ++id) {
        EXPECT_EQ(FieldText(id, u"ObjectGroup"), id == 3
                                                     ? std::u16string(u"row 3 again")
                                                     : u"row " + com::ToUtf16(std::to_string(id)));
    }
    m_failing->failField.clear();
    // Brings the counter past 1000 and so runs the compaction again, this time to the end: counter
    // 0, ten rows, and the next ID is still 11.
    ASSERT_EQ(Update({{19, 6}, {7, u"row 4"}}, 4), S_OK);
    EXPECT_EQ(m_model->ChangeCounter(), 0);
    EXPECT_EQ(m_model->DataSet()->GetRecordCount(), 10);
    EXPECT_EQ(FieldText(10, u"ObjectGroup"), u"row 10");
    EXPECT_EQ(Insert(kSquare), 11);
}

// A delete whose compaction fails is a failed call of the data set: E_FAIL with error info
// of IMEModel, as a failed delete in the database gives.
TEST_F(DataSetFailures, ADeleteWhoseCompactionFailsReportsIt) {
    for (int i = 0; i < 10; ++i) {
        Insert({{19, 6}, {7, u"row"}});
    }
    for (int i = 0; i < 998; ++i) {
        // 998 updates and the 2 that a delete counts make exactly 1000, so the delete below is the
        // call that starts the compaction.
        ASSERT_EQ(Update({{19, 6}, {7, u"row"}}, 1 + i % 10), S_OK);
    }
    // Removes any error object left from before, so that what GetErrorInfo finds afterwards can
    // only come from the delete.
    SetErrorInfo(0, nullptr);
    m_failing->failField = u"ID";
    EXPECT_EQ(m_model->DeleteGeoDataFromDB(10, rtNO), E_FAIL);
    ComPtr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(0, info.ReleaseAndGetAddressOf()), S_OK);
    GUID guid{};
    ASSERT_EQ(info->GetGUID(&guid), S_OK);
    // The GUID names the interface that reported the error, which shows that the model filled in
    // the error info itself.
    EXPECT_EQ(guid, IID_IMEModel);
    m_failing->failField.clear();
    EXPECT_EQ(m_model->DeleteGeoDataFromDB(9, rtNO), S_OK);
    EXPECT_EQ(m_model->ChangeCounter(), 0);
    // Ten rows less 10 and 9. The first delete did remove its row although it answered E_FAIL, so
    // a caller must not take that code to mean that the object is still there.
    EXPECT_EQ(m_model->RowCount(), 8);
}

TEST(ModelWithoutDatabase, OpenWithoutLayerNameIsRefused) {
    auto model = MakeComObject<CMEModel>();
    // Provider and data source are given but no layer name. The string must be refused before a
    // connection is made, which the empty pool confirms.
    const ado::OwnedBstr layerString(u"SQL:Provider=SQLOLEDB;Data Source=srv");
    EXPECT_EQ(model->Open(layerString.Get(), nullptr, nullptr, 0), E_INVALIDARG);
    EXPECT_EQ(ConnectionPool::Size(), 0u);
}

TEST(ModelWithoutDatabase, PathAndNameFailBeforeOpen) {
    auto model = MakeComObject<CMEModel>();
    const ado::OwnedBstr path(u"SQL:Provider=SQLOLEDB;Data Source=srv;LAYERNAME=Roads");
    // The path is well formed and names a layer, but without a preceding Open it is refused, and
    // the model must not remember it.
    EXPECT_EQ(model->put_Path(path.Get()), E_FAIL);
    ado::OwnedBstr kept;
    model->get_Path(kept.Out()); // no path was taken
    EXPECT_EQ(kept.Text(), u"");
    ado::OwnedBstr name;
    EXPECT_EQ(model->get_Name(name.Out()), E_FAIL);
    // A null pointer is reported as such even though the model has no name to give.
    EXPECT_EQ(model->get_Name(nullptr), E_POINTER);
    EXPECT_EQ(ConnectionPool::Size(), 0u);
}

} // namespace
} // namespace storetest

namespace storetest {
namespace {

// A map editor view that counts its refreshes.
class FakeMEView : public ComObject<FakeMEView, ILayerView, ILayerViewManager, IMEView> {
public:
    // The macro lines fill in the interface methods that this test does not count on. Only
    // put_LayerModel and the Refresh with a type have bodies here, so a test that needs another
    // method must write it out first.
    CARTAVION_FAKE_NOT_USED(put_MapView(IUnknown*))
    CARTAVION_FAKE_NOT_USED(get_State(ELayerState, char*))
    CARTAVION_FAKE_NOT_USED(put_State(ELayerState, char))
    CARTAVION_FAKE_NOT_USED(get_NumPriorities(LONG*))
    CARTAVION_FAKE_NOT_USED(get_Priority(LONG, ULONG*))
    CARTAVION_FAKE_NOT_USED(get_Detail(IDetail**))
    CARTAVION_FAKE_NOT_USED(get_Selection(INotificationSet2**))
    CARTAVION_FAKE_NOT_USED(InitPaint(LONG, LONG, RECT, ULONG*, LONG*))
    CARTAVION_FAKE_NOT_USED(Paint(LONG, LONG, RECT, ULONG))
    CARTAVION_FAKE_NOT_USED(Refresh(RECT))
    CARTAVION_FAKE_NOT_USED(get_DimmFactor(double*))
    CARTAVION_FAKE_NOT_USED(put_DimmFactor(double))
    CARTAVION_FAKE_NOT_USED(get_PaintFilter(IHandleSet**))
    CARTAVION_FAKE_NOT_USED(put_PaintFilter(IHandleSet*))
    CARTAVION_FAKE_NOT_USED(PopupMenuCreated(VARIANT*, VARIANT*, LONG*))
    CARTAVION_FAKE_NOT_USED(PopupMenuActivated(LONG))
    CARTAVION_FAKE_NOT_USED(get_Level(LONG*))
    CARTAVION_FAKE_NOT_USED(put_Level(LONG))
    CARTAVION_FAKE_NOT_USED(get_LayerModel(ILayerModel**))
    HRESULT put_LayerModel(ILayerModel*) override { return S_OK; }
    CARTAVION_FAKE_NOT_USED(put_UseBitmapCache(VARIANT_BOOL))
    CARTAVION_FAKE_NOT_USED(get_UseBitmapCache(VARIANT_BOOL*))
    CARTAVION_FAKE_NOT_USED(get_DefaultTextFont(LONG*, LONG*, LONG*, LONG*, LONG*, BYTE*, BYTE*,
                                                BYTE*, BYTE*, BYTE*, BYTE*, BYTE*, BYTE*, BSTR*))
    CARTAVION_FAKE_NOT_USED(put_DefaultTextFont(LONG, LONG, LONG, LONG, LONG, BYTE, BYTE, BYTE,
                                                BYTE, BYTE, BYTE, BYTE, BYTE, BSTR))
    CARTAVION_FAKE_NOT_USED(put_GraphicalFilter(VARIANT))
    CARTAVION_FAKE_NOT_USED(InitializeMEInteractor())
    CARTAVION_FAKE_NOT_USED(FinalizeMEInteractor())
    CARTAVION_FAKE_NOT_USED(put_CurrentFilter(BSTR))
    CARTAVION_FAKE_NOT_USED(get_CurrentFilter(BSTR*))
    CARTAVION_FAKE_NOT_USED(get_VisibleRect(RECT*))
    HRESULT Refresh(RECT rect, signed char type) override {
        // Notes each call in order and draws nothing. Only the rectangle of the latest call is
        // kept.
        refreshes.push_back(type);
        lastRect = rect;
        return S_OK;
    }

    std::vector<int> refreshes;
    RECT lastRect{};
};

TEST(ModelViews, WritersRefreshTheViewsAsAsked) {
    // The model lists its views through the kernel's object enumerator.
    const mapfakes::ClassRegistration enumerator{CLSID_EnumUnknown, &CEnumUnknown::Create};
    // The enumerator registered just above has to exist before the model walks through its views,
    // and it stays registered until the end of the test.
    auto model = MakeComObject<CMEModel>();
    auto view = MakeComObject<FakeMEView>();
    ASSERT_EQ(model->InsertLayerView(view.Get()), S_OK);
    ASSERT_EQ(model->put_UseTemporaryDataSet(1), S_OK);
    // Switching the store refreshes the view once with type 0, although no call asked for it with
    // an rt value.
    EXPECT_EQ(view->refreshes, (std::vector<int>{0}));
    // The rectangle is turned inside out, left at the largest and top at the smallest number,
    // because the new data set has no object to span it.
    EXPECT_EQ(view->lastRect.left, INT_MAX);
    EXPECT_EQ(view->lastRect.top, INT_MIN);
    MapObjectArray array(kSquare);
    LONG id = 0;
    // rtNO adds no entry, rtCACHE adds 1 and rtALL adds 0. After the 0 from switching on, the
    // three calls therefore leave {0, 1, 0}.
    ASSERT_EQ(model->InsertGeoDataToDB(array.Get(), &id, rtNO), S_OK);
    ASSERT_EQ(model->InsertGeoDataToDB(array.Get(), &id, rtCACHE), S_OK);
    ASSERT_EQ(model->DeleteGeoDataFromDB(id, rtALL), S_OK);
    EXPECT_EQ(view->refreshes, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(model->RemoveLayerView(view.Get()), S_OK);
}

} // namespace
} // namespace storetest
