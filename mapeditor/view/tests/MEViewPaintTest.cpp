/*
 * Runs CMEView's painting and checks the SQL it builds, the shapes it draws and the point where a
 * pass stops. The statement tests call the meview functions directly. The painting tests store
 * objects in a CMEModel, bind a PaintMapView and then the model to the view, and run InitPaint
 * before Paint. A RecordingSurface takes the place of real drawing and adds its calls as strings
 * to a vector, which the tests count. The map view scales 5 map units to a pixel with y turned
 * over, so map point (100, 900) with radius 2 becomes "Ellipse(18,18,22,22)". The last tests swap
 * the model's rows for a fake recordset that never delivers any.
 */
#include "mapeditor/view/MEView.h"

#include "mapeditor/store/MEModel.h"
#include "mapeditor/view/tests/RecordingSurface.h"
#include "platform/com/Memory.h"
#include "testing/LayerFixture.h"
#include "testing/MapObjectArray.h"
#include "testing/SelectionServerInProcess.h"
#include "testing/doubles/FakeNotUsed.h"
#include "testing/doubles/MapAssemblyFakes.h"
#include "testing/doubles/PaintMapView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using fixtures::FilterArray;
using fixtures::MapObjectArray;
using fixtures::ObjectEntry;
using meviewtest::PaintMapView;
using meviewtest::RecordingSurface;
using storetest::Backend;
using storetest::Layer;

// The three priorities differ in their top byte and in the byte at bits 16 to 23. That second byte
// is 255, 255 and 0 here, the same values a new view returns from get_RelativeTextPriorities, so
// kNormal is 0x60FF8800 and kSelected is 0xA0008800. Changing the view's default bytes means
// changing these constants too.
constexpr ULONG kNormal = 0x60000000 + 255 * 0x10000 + 0x8000 + 0x800;
constexpr ULONG kRepeated = 0x80000000 + 255 * 0x10000 + 0x8000 + 0x800;
constexpr ULONG kSelected = 0xA0000000 + 0x8000 + 0x800;

// A value that holds no string comes back as "?", so a wrongly typed parameter shows up as a
// failed comparison instead of a thrown std::bad_variant_access.
std::u16string Text(const meview::BoundValue& value) {
    const auto* text = std::get_if<std::u16string>(&value);
    return text == nullptr ? u"?" : *text;
}

// The rectangle is left 0, top 100, right 50, bottom 0 in map units, where y grows upwards. An
// object overlaps it when its top is above 0, its left is before 50, its bottom is below 100 and
// its right is past 0, which are the four conditions expected below.
TEST(PaintStatement, FilterNameBoundDerivedTableAndCriterion) {
    const RECT rect{0, 100, 50, 0};
    const auto plain = meview::PaintStatement(rect, u"O'Neil", {}, pkJET);
    ASSERT_EQ(plain.values.size(), 1u);
    EXPECT_EQ(Text(plain.values[0]), u"O'Neil");
    // The name travels only as a bound value. Pasted into the text, its apostrophe would end the
    // SQL literal early.
    EXPECT_EQ(plain.text.find(u"O'Neil"), std::u16string::npos);
    EXPECT_NE(plain.text.find(u"FilterName = ?) AS myTab ON"), std::u16string::npos);
    // Without a graphical filter the qualified rectangle follows " WHERE " directly.
    EXPECT_NE(plain.text.find(u" WHERE %IndexTab%.Top_Y > 0 AND %IndexTab%.Left_X < 50 AND "
                              u"%IndexTab%.Bottom_Y < 100 AND %IndexTab%.Right_X > 0 ORDER BY "
                              u"%AttrTab%.Layer ASC, %AttrTab%.ID ASC"),
              std::u16string::npos);
    EXPECT_NE(meview::PaintStatement(rect, u"Standard", {}, pkSQLSERVER).text.find(u") AS myTab"),
              std::u16string::npos);
    // Oracle accepts no AS before a table alias, so the derived table is named there without it.
    EXPECT_NE(meview::PaintStatement(rect, u"Standard", {}, pkORACLE).text.find(u"?) myTab"),
              std::u16string::npos);

    meview::GraphicalFilter filter(1);
    filter[0].id = ftLAYER;
    filter[0].comparison = fcSQL_IN;
    filter[0].text = u"1, 2";
    filter[0].numbers = {1, 2};
    const auto filtered = meview::PaintStatement(rect, u"Standard", filter, pkJET);
    // One value for the filter name and one for each number of the IN list make three. The name
    // has to stay first: the placeholders are positional, and its own stands in the joined table
    // ahead of the WHERE clause.
    ASSERT_EQ(filtered.values.size(), 3u);
    EXPECT_EQ(Text(filtered.values[0]), u"Standard");
    // With a criterion present the rectangle no longer follows WHERE directly. The criterion is
    // closed by its own parenthesis first, so that the AND applies to the whole of it.
    EXPECT_NE(filtered.text.find(u") AND %IndexTab%.Top_Y > 0"), std::u16string::npos);
}

TEST(PaintStatement, ShortPointListsRepeatTheLastCoordinates) {
    VARIANT list;
    list.vt = VT_BSTR;
    list.bstrVal = SysAllocString(u"10,20,30,x");
    std::vector<POINT> points;
    meview::ReadPointList(list, 3, points);
    // The text has two pairs: the third point repeats the second.
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].x, 10);
    EXPECT_EQ(points[0].y, 20);
    EXPECT_EQ(points[1].x, 30);
    // "x" is no number, so the second pair has only its first half, 30, and takes over the last y
    // that was read, 20.
    EXPECT_EQ(points[1].y, 20);
    EXPECT_EQ(points[2].x, 30);
    EXPECT_EQ(points[2].y, 20);
    VariantClear(&list);
    list.vt = VT_I4;
    list.lVal = 5;
    // Emptied first, so that the check below shows that a value which is not text adds no points
    // at all.
    points.clear();
    meview::ReadPointList(list, 2, points);
    EXPECT_TRUE(points.empty());
}

// A damaged row's NumberOfPoints far above what its point list holds makes no more points than
// the text has pairs for, however large the count, and no fewer than the count up to three:
// one, two or more points are read as different shapes (a size, two corners, a figure).
TEST(PaintStatement, APointCountAboveTheListIsCutToThePairsOfTheText) {
    // The expected size is the count, limited to the larger of three and the number of pairs, and
    // zero for a negative count. Four numbers are two pairs, so a count of 300000000 gives 3
    // points; eight numbers are four pairs, so INT32_MAX gives 4; a count of 1 stays 1 although
    // the text holds more.
    const struct {
        const char16_t* text;
        int32_t count;
        size_t points;
    } cases[] = {
        {u"1,2,3,4", 300000000, 3},
        {u"1,2,3,4,5,6,7,8", INT32_MAX, 4},
        {u"", 300000000, 3},
        {u"4,6", 2, 2},
        {u"4,6", 3, 3},
        {u"1,2,3,4", 1, 1},
        {u"1,2,3,4", 0, 0},
        {u"1,2", -5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        VARIANT list;
        list.vt = VT_BSTR;
        list.bstrVal = SysAllocString(c.text);
        std::vector<POINT> points;
        meview::ReadPointList(list, c.count, points);
        EXPECT_EQ(points.size(), c.points);
        VariantClear(&list);
    }
}

// The getter hands out a CoTaskMem block that the caller frees. The setter tells three outcomes
// apart: equal bytes give S_FALSE and no refresh, a wrong count or a null pointer gives
// E_INVALIDARG, and new bytes give S_OK and one refresh of the map.
TEST(RelativeTextPriorities, ReplaceTheCategoryBytes) {
    auto map = MakeComObject<PaintMapView>();
    auto view = MakeComObject<CMEView>();
    ASSERT_EQ(view->put_MapView(map->GetUnknown()), S_OK);
    BYTE* bytes = nullptr;
    LONG count = 0;
    ASSERT_EQ(view->get_RelativeTextPriorities(&bytes, &count), S_OK);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::vector<BYTE>(bytes, bytes + 3), (std::vector<BYTE>{255, 255, 0}));
    EXPECT_EQ(view->put_RelativeTextPriorities(bytes, 3), S_FALSE);
    CoTaskMemFree(bytes);
    EXPECT_EQ(map->refreshes, 0);

    BYTE next[4] = {10, 20, 30, 40};
    EXPECT_EQ(view->put_RelativeTextPriorities(next, 4), E_INVALIDARG);
    EXPECT_EQ(view->put_RelativeTextPriorities(nullptr, 3), E_INVALIDARG);
    EXPECT_EQ(view->put_RelativeTextPriorities(next, 3), S_OK);
    // One refresh in all: neither the unchanged bytes nor the two refused calls caused one.
    EXPECT_EQ(map->refreshes, 1);
    ULONG entry = 0;
    ASSERT_EQ(view->get_Priority(2, &entry), S_OK);
    // Only the byte at bits 16 to 23 changes: 30 is 0x1E, so the entry becomes 0xA01E8800.
    EXPECT_EQ(entry, 0xA0000000 + 30 * 0x10000 + 0x8000 + 0x800);
    ASSERT_EQ(view->get_RelativeTextPriorities(&bytes, &count), S_OK);
    EXPECT_EQ(std::vector<BYTE>(bytes, bytes + count), (std::vector<BYTE>{10, 20, 30}));
    CoTaskMemFree(bytes);
    EXPECT_EQ(view->put_MapView(nullptr), S_OK);
}

// A view painting a layer of the given backend through a recording surface.
class Painting : public ::testing::TestWithParam<Backend> {
protected:
    // The layer has to be open in the model before the view is bound to it. The surface factory
    // captures the fixture and writes into m_calls, so it is valid only while the fixture lives.
    void SetUp() override {
        m_layer = std::make_unique<Layer>(GetParam());
        if (!m_layer->Ready()) {
            GTEST_SKIP() << "no test server (CARTAVION_TEST_PG)";
        }
        const ado::OwnedBstr layerString(m_layer->LayerString());
        ASSERT_EQ(m_model->Open(layerString.Get(), nullptr, nullptr, 0), S_OK);
        ASSERT_EQ(m_view->put_MapView(m_map->GetUnknown()), S_OK);
        ASSERT_EQ(m_view->put_LayerModel(m_model.Get()), S_OK);
        m_view->SetSurfaceFactoryForTesting(
            [this](HDC, GdiCanvas&) { return std::make_unique<RecordingSurface>(m_calls); });
    }
    void TearDown() override {
        // GoogleTest calls TearDown after a skipped SetUp as well. In that case nothing was bound,
        // so there is nothing to detach.
        if (m_layer && m_layer->Ready()) {
            EXPECT_EQ(m_view->put_LayerModel(nullptr), S_OK);
            EXPECT_EQ(m_view->put_MapView(nullptr), S_OK);
        }
    }
    // Stores a point and returns its id. With the default stretch of 2 it is drawn as a circle of
    // radius 2 pixels. Because the helper returns a value it can use only EXPECT, not ASSERT, so a
    // failed insert is reported, the test runs on and the id stays 0.
    LONG Point(int32_t x, int32_t y, const char16_t* group = u"", int32_t stretch = 2) {
        MapObjectArray array({{19, fsPOINT},
                              {20, 0},
                              {{}, x},
                              {{}, y},
                              {21, 0},
                              {7, group},
                              {16, stretch},
                              {11, 0xFFFFFF}});
        LONG id = 0;
        EXPECT_EQ(m_model->InsertGeoDataToDB(array.Get(), &id, rtNO), S_OK);
        return id;
    }
    // Gives one group a maximum scale inside the named filter. A failing ASSERT in here leaves
    // only this helper, not the calling test.
    void PutFilter(const char16_t* name, const char16_t* group, double maxScale) {
        FilterArray array({{{7, group}, {18, maxScale}}});
        const ado::OwnedBstr text(name);
        ASSERT_EQ(m_model->put_FilterProperties(text.Get(), array.Get()), S_OK);
    }
    // Paints one priority over the map rectangle; the calls land in Calls().
    HRESULT Paint(ULONG priority, RECT rect = RECT{0, 1000, 1000, 0}) {
        // InitPaint runs ahead of each Paint, but the priority painted is the caller's, whatever
        // InitPaint offers. The calls are cleared between the two, so m_calls holds just what
        // Paint itself drew.
        ULONG priorities[3] = {};
        LONG count = 3;
        EXPECT_EQ(m_view->InitPaint(0, 0, rect, priorities, &count), S_OK);
        m_calls.clear();
        return m_view->Paint(0, 0, rect, priority);
    }
    // Matches the start of a recorded call: "Ellipse" counts all circles, while
    // "Ellipse(18,18,22,22)" counts those at one place.
    size_t Count(const std::string& prefix) const {
        return static_cast<size_t>(
            std::count_if(m_calls.begin(), m_calls.end(),
                          [&](const auto& c) { return c.rfind(prefix, 0) == 0; }));
    }

    // Members are destroyed in reverse order, so the view, the map and the model are released
    // before the layer and the selection server they work with. Keep those two at the top.
    testing_fakes::SelectionServerInProcess m_selectionServer;
    std::unique_ptr<Layer> m_layer;
    ComPtr<CMEModel> m_model = MakeComObject<CMEModel>();
    ComPtr<PaintMapView> m_map = MakeComObject<PaintMapView>();
    ComPtr<CMEView> m_view = MakeComObject<CMEView>();
    std::vector<std::string> m_calls;
};

TEST_P(Painting, EmptyRectangleDrawsNothing) {
    Point(100, 900);
    // The rectangle has an area, but the point at (100, 900) lies left of it and above it. The
    // second paint over the whole map shows that the object was there to be found.
    EXPECT_EQ(Paint(kNormal, RECT{500, 600, 600, 500}), S_OK);
    EXPECT_TRUE(m_calls.empty());
    EXPECT_EQ(Paint(kNormal), S_OK);
    EXPECT_EQ(Count("Ellipse"), 1u);
}

TEST_P(Painting, MaxScaleOfTheCurrentFilterHidesObjects) {
    // A maximum scale of 0 sets no limit, so the "Zero" object is drawn in every pass of this
    // test.
    PutFilter(u"Standard", u"Zero", 0);
    PutFilter(u"Standard", u"Small", 5000);
    PutFilter(u"Night", u"Free", 10);
    Point(100, 900, u"Free"); // no row in the current filter: every scale
    Point(200, 900, u"Zero");
    Point(300, 900, u"Small");
    m_map->scale = 4999;
    EXPECT_EQ(Paint(kNormal), S_OK);
    EXPECT_EQ(Count("Ellipse"), 3u);
    // The limit itself is already outside: "Small" with 5000 is drawn at 4999 and gone at 5000,
    // leaving "Free" and "Zero".
    m_map->scale = 5000;
    EXPECT_EQ(Paint(kNormal), S_OK);
    EXPECT_EQ(Count("Ellipse"), 2u);
    const ExtBSTR night(u"Night");
    ASSERT_EQ(m_view->put_CurrentFilter(night.Get()), S_OK);
    // Under "Night" the roles change. "Free" now has a limit of 10 and is hidden at 20, while
    // "Zero" and "Small" have no row in this filter and are both drawn.
    m_map->scale = 20;
    EXPECT_EQ(Paint(kNormal), S_OK);
    EXPECT_EQ(Count("Ellipse"), 2u);
}

TEST_P(Painting, StackedObjectsGetOneBadge) {
    Point(100, 900);
    Point(100, 900);
    Point(100, 900);
    Point(300, 900);
    EXPECT_EQ(Paint(kNormal), S_OK);
    // Centred on the stack's centre (20, 20): 7 x 13 pixels.
    EXPECT_EQ(Count("TextOut(17,14,3)"), 1u);
    // The single point at (300, 900) gets no badge; a number appears from two objects on. The
    // position above comes from whole-number halves: 20 - 7 / 2 = 17 and 20 - 13 / 2 = 14.
    EXPECT_EQ(Count("TextOut"), 1u);
    ASSERT_EQ(m_view->put_ShowNumbers(VARIANT_FALSE), S_OK);
    EXPECT_EQ(Paint(kNormal), S_OK);
    EXPECT_EQ(Count("TextOut"), 0u);
    // The run at the end of the rows is counted too.
    ASSERT_EQ(m_view->put_ShowNumbers(VARIANT_TRUE), S_OK);
    // Makes the last point a stack of two. No row with another position follows to close this run,
    // so it has to be closed when the rows end.
    Point(300, 900);
    EXPECT_EQ(Paint(kNormal), S_OK);
    EXPECT_EQ(Count("TextOut"), 2u);
}

// The quick info of an object stands at the centre of its bounding box with its description,
// also for an object whose coordinates lie near the end of the range.
TEST_P(Painting, QuickInfoAtTheCentreOfTheObject) {
    m_map->showsQuickInfo = true;
    struct Case {
        int32_t x;
        LONG pixelX;
    };
    // At 5 map units per pixel, 2000000000 lands on pixel 400000000. Left plus right of that
    // object's box is about 4000000000, more than INT32_MAX, so halving a 32-bit sum would give a
    // wrong centre.
    for (const Case& c : {Case{100, 20}, Case{2000000000, 400000000}}) {
        SCOPED_TRACE(c.x);
        MapObjectArray array({{19, fsPOINT},
                              {20, 0},
                              {{}, c.x},
                              {{}, 900},
                              {21, 0},
                              {8, u"Depot"},
                              {16, 2},
                              {11, 0xFFFFFF}});
        LONG id = 0;
        ASSERT_EQ(m_model->InsertGeoDataToDB(array.Get(), &id, rtNO), S_OK);
        m_map->quickInfos.clear();
        // The rectangle moves with the object, 100 units to either side. In the second round it no
        // longer contains the first object, which is still stored, so exactly one quick info is
        // expected each time.
        EXPECT_EQ(Paint(kNormal, RECT{c.x - 100, 1000, c.x + 100, 0}), S_OK);
        ASSERT_EQ(m_map->quickInfos.size(), 1u);
        EXPECT_EQ(m_map->quickInfos[0].first.x, c.pixelX);
        EXPECT_EQ(m_map->quickInfos[0].first.y, 20);
        EXPECT_EQ(m_map->quickInfos[0].second, u"Depot");
    }
}

// Without a selection InitPaint asks for one pass. With a selected object and the bitmap cache off
// it asks for two, the repeated pass and then the selection pass.
TEST_P(Painting, PrioritiesAndTheSelectionPass) {
    const LONG first = Point(100, 900);
    Point(200, 900);
    ULONG priorities[3] = {};
    LONG count = 3;
    ASSERT_EQ(m_view->InitPaint(0, 0, RECT{0, 1000, 1000, 0}, priorities, &count), S_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(priorities[0], kNormal);

    ComPtr<INotificationSet2> selection;
    ASSERT_EQ(m_view->get_Selection(selection.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(selection->AddItem(first), S_OK);
    ASSERT_EQ(m_view->put_UseBitmapCache(VARIANT_FALSE), S_OK);
    // The count goes in as the room in the array and comes out as the number of entries filled.
    // The first call left 1 in it, so it must be set again.
    count = 3;
    ASSERT_EQ(m_view->InitPaint(0, 0, RECT{0, 1000, 1000, 0}, priorities, &count), S_OK);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(priorities[0], kRepeated);
    EXPECT_EQ(priorities[1], kSelected);

    EXPECT_EQ(Paint(kSelected), S_OK);
    // The selected point only: its two halo rings and itself.
    EXPECT_EQ(Count("Ellipse"), 3u);
    // The extent is that of the point's own circle, 20 - 2 to 20 + 2; the halo rings do not widen
    // it.
    EXPECT_EQ(m_view->SelectionExtent().left, 18);
    EXPECT_EQ(m_view->SelectionExtent().right, 22);
    selection = nullptr;
}

TEST_P(Painting, TheMapViewInterruptsThePass) {
    Point(100, 900);
    Point(200, 900);
    m_map->breakAfter = 1;
    // S_FALSE is a success code, so a caller testing only FAILED() would take the interrupted pass
    // for a complete one.
    EXPECT_EQ(Paint(kNormal), S_FALSE);
    EXPECT_EQ(Count("Ellipse"), 1u);
}

// The host switches the model's temporary data set after the view was bound: the model's
// refresh of its views tells the view, which paints from the data set and, switched back,
// from the layer database again.
TEST_P(Painting, TheViewFollowsTheModelsSwitchOfItsDataSet) {
    mapfakes::ClassRegistration enumerator{CLSID_EnumUnknown, &CEnumUnknown::Create};
    // The view has to be on the model's list of views, besides being bound to the model, for the
    // switch below to reach it.
    ASSERT_EQ(m_model->InsertLayerView(static_cast<ILayerView*>(m_view.Get())), S_OK);
    Point(100, 900);
    EXPECT_EQ(Paint(kNormal), S_OK);
    EXPECT_EQ(Count("Ellipse(18,18,22,22)"), 1u);

    ASSERT_EQ(m_model->put_UseTemporaryDataSet(1), S_OK);
    EXPECT_EQ(Paint(kNormal), S_OK);
    EXPECT_TRUE(m_calls.empty()); // the new data set is empty
    // In temporary mode the same insert goes into the data set. The point at 300 is drawn around
    // pixel 60, and the database's point at 100 does not appear beside it.
    Point(300, 900);
    EXPECT_EQ(Paint(kNormal), S_OK);
    EXPECT_EQ(Count("Ellipse(58,18,62,22)"), 1u);
    EXPECT_EQ(Count("Ellipse"), 1u);

    ASSERT_EQ(m_model->put_UseTemporaryDataSet(0), S_OK);
    EXPECT_EQ(Paint(kNormal), S_OK);
    EXPECT_EQ(Count("Ellipse(18,18,22,22)"), 1u);
    // A single circle also shows that the point inserted in temporary mode did not reach the
    // database.
    EXPECT_EQ(Count("Ellipse"), 1u);
    EXPECT_EQ(m_model->RemoveLayerView(static_cast<ILayerView*>(m_view.Get())), S_OK);
}

// Each Painting test runs once per backend. A backend whose layer is not ready is skipped in SetUp
// instead of failing.
INSTANTIATE_TEST_SUITE_P(Backends, Painting,
                         ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         storetest::BackendName);

// Needs no backend: the model is switched to its temporary data set without opening a layer. The
// second paint shows that these rows are filtered by the rectangle too, just as the SQL does for a
// database.
TEST(PaintingDataSet, TheTemporaryDataSetIsPaintedByItsCriterion) {
    auto map = MakeComObject<PaintMapView>();
    auto model = MakeComObject<CMEModel>();
    auto view = MakeComObject<CMEView>();
    ASSERT_EQ(model->put_UseTemporaryDataSet(1), S_OK);
    MapObjectArray array({{19, fsPOINT}, {20, 0}, {{}, 100}, {{}, 900}, {21, 0}, {16, 2}, {11, 0}});
    LONG id = 0;
    ASSERT_EQ(model->InsertGeoDataToDB(array.Get(), &id, rtNO), S_OK);
    ASSERT_EQ(view->put_MapView(map->GetUnknown()), S_OK);
    ASSERT_EQ(view->put_LayerModel(model.Get()), S_OK);
    std::vector<std::string> calls;
    view->SetSurfaceFactoryForTesting(
        [&](HDC, GdiCanvas&) { return std::make_unique<RecordingSurface>(calls); });
    ULONG priorities[3] = {};
    LONG count = 3;
    ASSERT_EQ(view->InitPaint(0, 0, RECT{0, 1000, 1000, 0}, priorities, &count), S_OK);
    EXPECT_EQ(view->Paint(0, 0, RECT{0, 1000, 1000, 0}, kNormal), S_OK);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Ellipse(18,18,22,22)"), 1);
    calls.clear();
    EXPECT_EQ(view->Paint(0, 0, RECT{500, 600, 600, 500}, kNormal), S_OK);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(view->put_LayerModel(nullptr), S_OK);
    EXPECT_EQ(view->put_MapView(nullptr), S_OK);
}

// Rows that are never at their end and whose every fetch succeeds without an array; after
// `limit` fetches they report their end, so that a pass that would ask for ever stops.
class EmptyFetches : public ComObject<EmptyFetches, _Recordset> {
public:
    // The end depends on the number of fetches, not on any rows. A caller that loops until the end
    // therefore stops after 100 fetches, and the test fails on the count instead of hanging.
    HRESULT get_EOF(VARIANT_BOOL* pb) override {
        *pb = fetches >= limit ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // Succeeds but leaves the result VT_EMPTY, so a caller that checks only the HRESULT would go
    // on to read an array that is not there.
    HRESULT raw_GetRows(LONG, VARIANT, VARIANT, VARIANT* pvar) override {
        ++fetches;
        VariantInit(pvar);
        return S_OK;
    }
    HRESULT raw_Close() override {
        ++closes;
        return S_OK;
    }
    // The rest of the interface is filled in through the macro, because a class with pure virtual
    // methods left over could not be instantiated.
    CARTAVION_FAKE_NOT_USED(GetTypeInfoCount(UINT*))
    CARTAVION_FAKE_NOT_USED(GetTypeInfo(UINT, LCID, ITypeInfo**))
    CARTAVION_FAKE_NOT_USED(GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*))
    CARTAVION_FAKE_NOT_USED(Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*))
    CARTAVION_FAKE_NOT_USED(putref_ActiveConnection(IDispatch*))
    CARTAVION_FAKE_NOT_USED(put_ActiveConnection(VARIANT))
    CARTAVION_FAKE_NOT_USED(get_ActiveConnection(VARIANT*))
    CARTAVION_FAKE_NOT_USED(get_BOF(VARIANT_BOOL*))
    CARTAVION_FAKE_NOT_USED(get_Fields(Fields**))
    CARTAVION_FAKE_NOT_USED(get_LockType(LockTypeEnum*))
    CARTAVION_FAKE_NOT_USED(get_CursorType(CursorTypeEnum*))
    CARTAVION_FAKE_NOT_USED(get_RecordCount(LONG*))
    CARTAVION_FAKE_NOT_USED(raw_AddNew(VARIANT, VARIANT))
    CARTAVION_FAKE_NOT_USED(raw_Delete(AffectEnum))
    CARTAVION_FAKE_NOT_USED(raw_Move(LONG, VARIANT))
    CARTAVION_FAKE_NOT_USED(raw_MoveNext())
    CARTAVION_FAKE_NOT_USED(raw_MovePrevious())
    CARTAVION_FAKE_NOT_USED(raw_MoveFirst())
    CARTAVION_FAKE_NOT_USED(raw_MoveLast())
    CARTAVION_FAKE_NOT_USED(raw_Open(VARIANT, VARIANT, CursorTypeEnum, LockTypeEnum, LONG))
    CARTAVION_FAKE_NOT_USED(raw_Update(VARIANT, VARIANT))
    CARTAVION_FAKE_NOT_USED(get_Filter(VARIANT*))
    CARTAVION_FAKE_NOT_USED(put_Filter(VARIANT))
    CARTAVION_FAKE_NOT_USED(get_Sort(BSTR*))
    CARTAVION_FAKE_NOT_USED(put_Sort(BSTR))
    CARTAVION_FAKE_NOT_USED(raw_UpdateBatch(AffectEnum))
    CARTAVION_FAKE_NOT_USED(get_CursorLocation(CursorLocationEnum*))
    CARTAVION_FAKE_NOT_USED(put_CursorLocation(CursorLocationEnum))
    CARTAVION_FAKE_NOT_USED(get_State(LONG*))
    CARTAVION_FAKE_NOT_USED(get_Collect(VARIANT, VARIANT*))
    CARTAVION_FAKE_NOT_USED(put_Collect(VARIANT, VARIANT))
    CARTAVION_FAKE_NOT_USED(raw_Find(BSTR, LONG, SearchDirectionEnum, VARIANT))
    CARTAVION_FAKE_NOT_USED(raw_Clone(LockTypeEnum, _Recordset**))

    int limit = 100;
    int fetches = 0;
    int closes = 0;
};

// A model in temporary mode whose queries answer those rows; with `ownRowsFirst` its own rows
// until `empty` is set.
class EmptyFetchModel : public CMEModel {
public:
    // Each faked query answers with the same recordset object, so its counters run on across
    // queries. The AddRef gives the caller a reference of its own to release, while `rows` keeps
    // the model's.
    HRESULT GetRecordSetByQuery(BSTR query, IUnknown** ppiRecordset) override {
        if (ownRowsFirst && !empty) {
            return CMEModel::GetRecordSetByQuery(query, ppiRecordset);
        }
        *ppiRecordset = static_cast<_Recordset*>(rows.Get());
        (*ppiRecordset)->AddRef();
        return S_OK;
    }
    ComPtr<EmptyFetches> rows = MakeComObject<EmptyFetches>();
    bool ownRowsFirst = false;
    bool empty = false;
};

// A fetch that succeeds without rows while the rows are not at their end ends the pass as a
// failed fetch does: it is asked once, not again and again.
TEST(PaintingRows, AFetchWithoutRowsBeforeTheEndEndsThePass) {
    auto map = MakeComObject<PaintMapView>();
    auto model = MakeComObject<EmptyFetchModel>();
    auto view = MakeComObject<CMEView>();
    ASSERT_EQ(model->put_UseTemporaryDataSet(1), S_OK);
    ASSERT_EQ(view->put_MapView(map->GetUnknown()), S_OK);
    ASSERT_EQ(view->put_LayerModel(model.Get()), S_OK);
    std::vector<std::string> calls;
    view->SetSurfaceFactoryForTesting(
        [&](HDC, GdiCanvas&) { return std::make_unique<RecordingSurface>(calls); });
    ULONG priorities[3] = {};
    LONG count = 3;
    ASSERT_EQ(view->InitPaint(0, 0, RECT{0, 1000, 1000, 0}, priorities, &count), S_OK);
    // The caller learns of the broken rows through E_FAIL; S_OK would pass off the empty picture
    // as complete.
    EXPECT_EQ(view->Paint(0, 0, RECT{0, 1000, 1000, 0}, kNormal), E_FAIL);
    EXPECT_EQ(model->rows->fetches, 1);
    // The recordset is closed on the failing path as well, and only once.
    EXPECT_EQ(model->rows->closes, 1);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(view->put_LayerModel(nullptr), S_OK);
    EXPECT_EQ(view->put_MapView(nullptr), S_OK);
}

// The writes that read the selected objects back stop at such a fetch as the paint pass does:
// moving, changing attributes and aligning ask once instead of waiting for rows that never come.
TEST(PaintingRows, WritesOfTheSelectionStopAtAFetchWithoutRows) {
    // Declared first and so destroyed last, after the view and the selection that use it.
    testing_fakes::SelectionServerInProcess selectionServer;
    auto map = MakeComObject<PaintMapView>();
    auto model = MakeComObject<EmptyFetchModel>();
    auto view = MakeComObject<CMEView>();
    // The object has to be inserted, selected and painted from real rows first; the fake rows take
    // over only when `empty` is set.
    model->ownRowsFirst = true;
    ASSERT_EQ(model->put_UseTemporaryDataSet(1), S_OK);
    MapObjectArray array({{19, fsPOINT}, {20, 0}, {{}, 100}, {{}, 900}, {21, 0}, {16, 2}, {11, 0}});
    LONG id = 0;
    ASSERT_EQ(model->InsertGeoDataToDB(array.Get(), &id, rtNO), S_OK);
    ASSERT_EQ(view->put_MapView(map->GetUnknown()), S_OK);
    ASSERT_EQ(view->put_LayerModel(model.Get()), S_OK);
    std::vector<std::string> calls;
    view->SetSurfaceFactoryForTesting(
        [&](HDC, GdiCanvas&) { return std::make_unique<RecordingSurface>(calls); });
    ComPtr<INotificationSet2> selection;
    ASSERT_EQ(view->get_Selection(selection.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(selection->AddItem(id), S_OK);
    // A selection pass over the real rows gives the selection its rectangle.
    ULONG priorities[3] = {};
    LONG count = 3;
    ASSERT_EQ(view->InitPaint(0, 0, RECT{0, 1000, 1000, 0}, priorities, &count), S_OK);
    // Aligning needs the selection's screen rectangle, which this pass supplies. Without it
    // put_ObjectsAlignment returns S_FALSE with nothing to align to, and the fetch under test
    // would not be reached.
    ASSERT_EQ(view->Paint(0, 0, RECT{0, 1000, 1000, 0}, kSelected), S_OK);
    model->empty = true;

    // Unlike the paint pass, the writes still return S_OK when the fetch brings no rows, so the
    // fetch count is what shows that they stopped.
    EXPECT_EQ(view->put_OffsetValueMercator(POINT{5, 5}), S_OK);
    EXPECT_EQ(model->rows->fetches, 1);
    // The recordset is shared by all three writes, so the counter goes back to 0 before each
    // further one to count its fetches alone.
    model->rows->fetches = 0;
    MapObjectArray attributes({{10, 255}});
    EXPECT_EQ(view->put_ObjectAttributes(attributes.Get()), S_OK);
    EXPECT_EQ(model->rows->fetches, 1);
    model->rows->fetches = 0;
    EXPECT_EQ(view->put_ObjectsAlignment(oaHLEFT), S_OK);
    EXPECT_EQ(model->rows->fetches, 1);
    selection = nullptr;
    EXPECT_EQ(view->put_LayerModel(nullptr), S_OK);
    EXPECT_EQ(view->put_MapView(nullptr), S_OK);
}

} // namespace
