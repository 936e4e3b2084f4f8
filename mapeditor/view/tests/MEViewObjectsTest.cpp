#include "mapeditor/view/MEView.h"

#include "mapeditor/store/MEModel.h"
#include "mapeditor/view/tests/RecordingSurface.h"
#include "platform/com/ComObject.h"
#include "platform/com/SafeArray.h"
#include "testing/LayerFixture.h"
#include "testing/MapObjectArray.h"
#include "testing/SelectionServerInProcess.h"
#include "testing/doubles/PaintMapView.h"
#include "testing/doubles/UnrulyEventSink.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using fixtures::MapObjectArray;
using fixtures::ObjectEntry;
using meviewtest::PaintMapView;
using meviewtest::RecordingSurface;
using storetest::Backend;
using storetest::Layer;

constexpr ULONG kSelected = 0xA0000000 + 0x8000 + 0x800;

// A host's sink: records the save results and answers the drawing veto with `draw`.
class ViewSink : public ComObject<ViewSink, IMEViewEvent2> {
public:
    HRESULT SaveControlEvent(signed char saved) override {
        saves.push_back(saved != 0);
        return S_OK;
    }
    HRESULT OnDrawItem(IMEView*, VARIANT* item, BOOL* draw) override {
        ++asked;
        if (item != nullptr && (item->vt & VT_ARRAY) != 0) {
            LONG upper = -1;
            SafeArrayGetUBound(item->parray, 2, &upper);
            columns = upper + 1;
            std::array<LONG, 2> index{0, 19};
            VARIANT label;
            VariantInit(&label);
            SafeArrayGetElement(item->parray, index.data(), &label);
            maxScaleLabel = label.lVal;
        }
        if (fail) {
            return E_FAIL;
        }
        *draw = allow ? TRUE : FALSE;
        return S_OK;
    }

    std::vector<bool> saves;
    int asked = 0;
    LONG columns = 0;
    LONG maxScaleLabel = -1;
    bool allow = true;
    bool fail = false;
};

class Objects : public ::testing::TestWithParam<Backend> {
protected:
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
        ASSERT_EQ(m_view->get_Selection(m_selection.ReleaseAndGetAddressOf()), S_OK);
        m_sink = Connect();
    }
    void TearDown() override {
        if (m_layer && m_layer->Ready() && m_view) {
            m_selection = nullptr;
            EXPECT_EQ(m_view->put_LayerModel(nullptr), S_OK);
            EXPECT_EQ(m_view->put_MapView(nullptr), S_OK);
        }
    }
    ComPtr<ViewSink> Connect(const IID& iid = IID_IMEViewEvent) {
        auto sink = MakeComObject<ViewSink>();
        ComPtr<IConnectionPoint> point;
        EXPECT_EQ(m_view->FindConnectionPoint(iid, point.ReleaseAndGetAddressOf()), S_OK);
        DWORD cookie = 0;
        EXPECT_EQ(point->Advise(sink->GetUnknown(), &cookie), S_OK);
        return sink;
    }
    LONG Insert(const std::vector<ObjectEntry>& entries) {
        MapObjectArray array(entries);
        LONG id = 0;
        EXPECT_EQ(m_model->InsertGeoDataToDB(array.Get(), &id, rtNO), S_OK);
        return id;
    }
    LONG Point(int32_t x, int32_t y, int32_t layer = 1) {
        return Insert(
            {{19, fsPOINT}, {20, 0}, {{}, x}, {{}, y}, {21, 0}, {17, layer}, {16, 2}, {11, 0}});
    }
    void Select(const std::vector<LONG>& ids) {
        ComPtr<IHandleSet> set;
        ASSERT_EQ(m_selection->get_Set(set.ReleaseAndGetAddressOf()), S_OK);
        set->Clear();
        for (LONG id : ids) {
            ASSERT_EQ(m_selection->AddItem(id), S_OK);
        }
    }
    std::vector<std::vector<std::string>> Rows(const std::u16string& sql) {
        return m_layer->Rows(sql);
    }
    // One paint cycle with the selection pass, so the view knows the selection's extent.
    void PaintSelection() {
        ULONG priorities[3] = {};
        LONG count = 3;
        ASSERT_EQ(m_view->InitPaint(0, 0, RECT{0, 1000, 1000, 0}, priorities, &count), S_OK);
        ASSERT_EQ(m_view->Paint(0, 0, RECT{0, 1000, 1000, 0}, kSelected), S_OK);
    }

    testing_fakes::SelectionServerInProcess m_selectionServer;
    std::unique_ptr<Layer> m_layer;
    ComPtr<CMEModel> m_model = MakeComObject<CMEModel>();
    ComPtr<PaintMapView> m_map = MakeComObject<PaintMapView>();
    ComPtr<CMEView> m_view = MakeComObject<CMEView>();
    ComPtr<INotificationSet2> m_selection;
    ComPtr<ViewSink> m_sink;
    std::vector<std::string> m_calls;
};

TEST_P(Objects, SelectionAsCountAndText) {
    LONG count = -1;
    BSTR text = nullptr;
    ASSERT_EQ(m_view->get_Selection(&count, &text), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(com::TakeText(text), u"");
    Select({7, 12});
    ASSERT_EQ(m_view->get_Selection(&count, &text), S_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(com::TakeText(text), u"7,12");
}

TEST_P(Objects, AttributesWrittenOncePerObjectWithEvents) {
    const LONG a = Point(100, 900, 2);
    const LONG b = Point(200, 900, 5);
    Select({a, b});
    // Layer +101: one up from each stored layer; an empty value leaves its column alone.
    MapObjectArray change({{ftLAYER, 101}, {ftROTATIONANGLE, 45}, ObjectEntry(ftDESCRIPTION)});
    std::array<LONG, 2> index{1, 2};
    VARIANT empty;
    VariantInit(&empty);
    ASSERT_EQ(SafeArrayPutElement(change.Get().parray, index.data(), &empty), S_OK);
    ASSERT_EQ(m_view->put_ObjectAttributes(change.Get()), S_OK);
    EXPECT_EQ(Rows(u"SELECT Layer, [Note] FROM %AttrTab% ORDER BY ID"),
              (std::vector<std::vector<std::string>>{{"3", "45"}, {"6", "45"}}));
    EXPECT_EQ(m_sink->saves, (std::vector<bool>{true, true}));

    // The same values again: nothing written, each object reported unsaved.
    MapObjectArray same({{ftROTATIONANGLE, 45}});
    m_sink->saves.clear();
    ASSERT_EQ(m_view->put_ObjectAttributes(same.Get()), S_OK);
    EXPECT_EQ(m_sink->saves, (std::vector<bool>{false, false}));
}

TEST_P(Objects, SaveControlInterval) {
    std::vector<LONG> ids;
    for (int i = 0; i < 7; ++i) {
        ids.push_back(Point(100 + 10 * i, 900));
    }
    Select(ids);
    for (const auto& [interval, fired] : {std::pair{1, 7u}, std::pair{3, 3u}, std::pair{0, 7u}}) {
        m_sink->saves.clear();
        ASSERT_EQ(m_view->put_SaveControlInterval(interval), S_OK);
        ASSERT_EQ(m_view->put_OffsetValueMercator({5, 0}), S_OK);
        EXPECT_EQ(m_sink->saves.size(), fired) << "interval " << interval;
    }
}

TEST_P(Objects, GeoFlagTurnsOffsetsIntoMapUnitsAndBack) {
    // A pixel polygon around (500, 500), which is pixel (100, 100): 5 map units per pixel.
    const LONG id = Insert({{19, fsPOLYGON},
                            {1, 1},
                            {20, 0},
                            {{}, 500},
                            {{}, 500},
                            {21, 3},
                            {{}, -2},
                            {{}, -2},
                            {{}, 2},
                            {{}, -2},
                            {{}, 2},
                            {{}, 2}});
    const LONG pin = Insert({{19, fsPUSHPIN}, {1, 1}, {20, 0}, {{}, 100}, {{}, 100}, {21, 0}});
    Select({id, pin});
    MapObjectArray geographic({{ftGEOFLAG, 0}});
    ASSERT_EQ(m_view->put_ObjectAttributes(geographic.Get()), S_OK);
    EXPECT_EQ(Rows(u"SELECT KOO FROM %AreaTab% WHERE ID = " + com::ToUtf16(std::to_string(id))),
              (std::vector<std::vector<std::string>>{{"490,510,510,510,510,490"}}));
    // The pushpin keeps its size convention: not written.
    EXPECT_EQ(m_sink->saves, (std::vector<bool>{true, false}));
    MapObjectArray pixels({{ftGEOFLAG, 1}});
    ASSERT_EQ(m_view->put_ObjectAttributes(pixels.Get()), S_OK);
    EXPECT_EQ(Rows(u"SELECT KOO FROM %AreaTab% WHERE ID = " + com::ToUtf16(std::to_string(id))),
              (std::vector<std::vector<std::string>>{{"-2,-2,2,-2,2,2"}}));
}

// A pixel polygon whose stored offsets lie at the ends of the range, turned geographic and
// back: the offsets added to its reference point, and the points less it, stay in the range.
TEST_P(Objects, GeoFlagOfOffsetsAtTheEndsOfTheRange) {
    const LONG id = Insert({{19, fsPOLYGON},
                            {1, 1},
                            {20, 0},
                            {{}, 500},
                            {{}, 500},
                            {21, 3},
                            {{}, INT32_MAX},
                            {{}, INT32_MAX},
                            {{}, INT32_MIN},
                            {{}, INT32_MIN},
                            {{}, 2},
                            {{}, 2}});
    Select({id});
    MapObjectArray geographic({{ftGEOFLAG, 0}});
    ASSERT_EQ(m_view->put_ObjectAttributes(geographic.Get()), S_OK);
    EXPECT_EQ(m_sink->saves, (std::vector<bool>{true}));
    MapObjectArray pixels({{ftGEOFLAG, 1}});
    ASSERT_EQ(m_view->put_ObjectAttributes(pixels.Get()), S_OK);
    EXPECT_EQ(m_sink->saves, (std::vector<bool>{true, true}));

    // A geographic polygon across the whole range, with the map's origin far from its centre:
    // the points less its reference point, in pixels, stay in the range too.
    m_map->transform->unitsPerPixel = 1;
    m_map->transform->originY = INT32_MIN / 2;
    const LONG wide = Insert({{19, fsPOLYGON},
                              {1, 0},
                              {21, 3},
                              {{}, 0},
                              {{}, INT32_MIN},
                              {{}, 0},
                              {{}, INT32_MAX},
                              {{}, 1},
                              {{}, 0}});
    Select({wide});
    m_sink->saves.clear();
    ASSERT_EQ(m_view->put_ObjectAttributes(pixels.Get()), S_OK);
    EXPECT_EQ(m_sink->saves, (std::vector<bool>{true}));
}

// A text box given points across the whole range, at one map unit per pixel: the offsets of
// the points from its corner, in pixels, stay in the range, for a new box and a stored one.
TEST_P(Objects, TextBoxPointsAcrossTheWholeRange) {
    m_map->transform->unitsPerPixel = 1;
    MapObjectArray box(
        {{19, fsTEXTBOX}, {21, 2}, {{}, 0}, {{}, INT32_MIN}, {{}, 0}, {{}, INT32_MAX}, {1, 0}});
    ASSERT_EQ(m_view->put_ObjectGeometryMercator(box.Get(), 1), S_OK);
    EXPECT_EQ(m_sink->saves, (std::vector<bool>{true}));
    ASSERT_EQ(m_view->put_ObjectGeometryMercator(box.Get(), 0), S_OK);
    EXPECT_EQ(m_sink->saves, (std::vector<bool>{true, true}));
}

TEST_P(Objects, MovesByPixelsAndNothingForZero) {
    const LONG id = Point(100, 900);
    Select({id});
    ASSERT_EQ(m_view->put_OffsetValue({0, 0}), S_OK);
    EXPECT_EQ(m_sink->saves, (std::vector<bool>{false}));
    ASSERT_EQ(m_view->put_OffsetValue({10, 2}), S_OK);
    EXPECT_EQ(Rows(u"SELECT Left_X, Top_Y FROM %IndexTab%"),
              (std::vector<std::vector<std::string>>{{"150", "890"}}));
    VARIANT_BOOL changed = VARIANT_FALSE;
    const ado::OwnedBstr text(com::ToUtf16(std::to_string(id)));
    ASSERT_EQ(m_view->get_Changed(text.Get(), &changed), S_OK);
    EXPECT_EQ(changed, VARIANT_TRUE);
    // A host's offset past the range's end moves the object to the end, no further.
    ASSERT_EQ(m_view->put_OffsetValueMercator({INT32_MAX, INT32_MAX}), S_OK);
    EXPECT_EQ(Rows(u"SELECT Left_X, Top_Y FROM %IndexTab%"),
              (std::vector<std::vector<std::string>>{
                  {std::to_string(INT32_MAX), std::to_string(INT32_MAX)}}));
}

// A pixel-size object without points that a host gives points at the end of the range: the
// centre of their rectangle and the offsets from it stay within the coordinate range.
TEST_P(Objects, PointsGivenToAPixelObjectAtTheEndOfTheRange) {
    const LONG id = Insert({{19, fsPOINT}, {1, 1}, {20, 0}, {{}, 500}, {{}, 500}, {21, 0}});
    Select({id});
    MapObjectArray geometry({{19, fsPOINT},
                             {21, 2},
                             {{}, INT32_MAX},
                             {{}, INT32_MAX},
                             {{}, INT32_MAX - 2},
                             {{}, INT32_MAX - 2}});
    ASSERT_EQ(m_view->put_ObjectGeometryMercator(geometry.Get(), 0), S_OK);
    EXPECT_EQ(m_sink->saves, (std::vector<bool>{true}));
    EXPECT_EQ(Rows(u"SELECT Left_X, Top_Y FROM %IndexTab%"),
              (std::vector<std::vector<std::string>>{{"500", "500"}}));
}

// Aligning moves each selected object onto a side or the middle of the selection's screen
// rectangle; with no rectangle drawn yet there is no line to align to and nothing moves.
TEST_P(Objects, AlignsOntoTheSelectionRectangle) {
    const LONG a = Point(100, 900); // pixel (20, 20)
    const LONG b = Point(300, 700); // pixel (60, 60)
    Select({a, b});
    const auto corners = [&] { return Rows(u"SELECT Left_X, Top_Y FROM %IndexTab% ORDER BY ID"); };
    EXPECT_EQ(m_view->put_ObjectsAlignment(oaHLEFT), S_FALSE);
    EXPECT_EQ(corners(), (std::vector<std::vector<std::string>>{{"100", "900"}, {"300", "700"}}));
    PaintSelection(); // the circles of radius 2 span the pixels 18 to 62
    ASSERT_EQ(m_view->put_ObjectsAlignment(oaHLEFT), S_OK);
    EXPECT_EQ(corners(), (std::vector<std::vector<std::string>>{{"90", "900"}, {"90", "700"}}));
    PaintSelection();
    ASSERT_EQ(m_view->put_ObjectsAlignment(oaVBOTTOM), S_OK);
    EXPECT_EQ(corners(), (std::vector<std::vector<std::string>>{{"90", "690"}, {"90", "690"}}));
}

TEST_P(Objects, HitTestAgainstTheSelectionExtent) {
    const LONG id = Point(100, 900); // a circle of radius 2 around pixel (20, 20)
    Select({id});
    PaintSelection();
    RECT rect{};
    LONG count = 0;
    EXPECT_EQ(m_view->get_MBR({27, 20}, &count, &rect), S_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(rect.right, 22);
    EXPECT_EQ(m_view->get_MBR({28, 20}, nullptr, nullptr), S_FALSE);
    Select({});
    PaintSelection();
    EXPECT_EQ(m_view->get_MBR({20, 20}, nullptr, &rect), S_FALSE);
    EXPECT_EQ(rect.left, INT_MAX);
    EXPECT_EQ(rect.bottom, INT_MIN);
}

TEST_P(Objects, NewObjectsAndGeometryReads) {
    // A new text: the default text and the only selection.
    MapObjectArray text({{19, fsTEXT}, {20, 0}, {{}, 300}, {{}, 700}, {21, 0}});
    const LONG other = Point(100, 900);
    Select({other});
    ASSERT_EQ(m_view->put_ObjectGeometryMercator(text.Get(), 1), S_OK);
    LONG count = 0;
    BSTR ids = nullptr;
    ASSERT_EQ(m_view->get_Selection(&count, &ids), S_OK);
    EXPECT_EQ(count, 1);
    const std::u16string newId = com::TakeText(ids);
    EXPECT_EQ(Rows(u"SELECT TextOut FROM %AttrTab% WHERE ID = " + newId),
              (std::vector<std::vector<std::string>>{{"< ??????? >"}}));

    // A pixel-size arrow reads back in screen pixels through both interfaces.
    const LONG arrow = Insert({{19, fsARROW},
                               {1, 1},
                               {20, 0},
                               {{}, 500},
                               {{}, 500},
                               {21, 2},
                               {{}, 0},
                               {{}, 0},
                               {{}, 10},
                               {{}, 0}});
    Select({arrow});
    for (const bool mercator : {false, true}) {
        OwnedVariant geometry;
        ASSERT_EQ(mercator ? m_view->get_ObjectGeometryMercator(&geometry.Get())
                           : m_view->get_ObjectGeometry(&geometry.Get()),
                  S_OK);
        std::array<LONG, 2> index{1, 4};
        VARIANT x;
        VariantInit(&x);
        ASSERT_EQ(SafeArrayGetElement(geometry.Get().parray, index.data(), &x), S_OK);
        EXPECT_EQ(x.lVal, 110) << mercator; // pixel 100 plus the offset 10
    }
    // A type code in the last column is not read.
    MapObjectArray typeLast({{21, 0}, {19, fsPOINT}});
    EXPECT_EQ(m_view->put_ObjectGeometryMercator(typeLast.Get(), 1), E_FAIL);

    // Pixel points across the whole range: their offsets from the centre fit no 32-bit value,
    // so the array is refused and nothing is written.
    const auto before = Rows(u"SELECT COUNT(*) FROM %IndexTab%");
    MapObjectArray wide({{19, fsPOLYLINE},
                         {1, 1},
                         {21, 2},
                         {{}, INT32_MIN},
                         {{}, INT32_MIN},
                         {{}, INT32_MAX},
                         {{}, INT32_MAX},
                         {23, 0}});
    EXPECT_EQ(m_view->put_ObjectGeometryMercator(wide.Get(), 1), E_INVALIDARG);
    EXPECT_EQ(Rows(u"SELECT COUNT(*) FROM %IndexTab%"), before);

    // A stored object at the range's end reads back: its centre is worked in 64 bits.
    const LONG corner = Insert({{19, fsPOINT}, {20, 0}, {{}, INT32_MAX}, {{}, INT32_MAX}, {21, 0}});
    Select({corner});
    OwnedVariant far;
    EXPECT_EQ(m_view->get_ObjectGeometryMercator(&far.Get()), S_OK);
}

TEST_P(Objects, HostsVetoTheDrawing) {
    Point(100, 900);
    auto first = Connect(IID_IMEViewEvent2);
    auto second = Connect(IID_IMEViewEvent2);
    const auto paint = [&] {
        ULONG priorities[3] = {};
        LONG count = 3;
        EXPECT_EQ(m_view->InitPaint(0, 0, RECT{0, 1000, 1000, 0}, priorities, &count), S_OK);
        m_calls.clear();
        EXPECT_EQ(m_view->Paint(0, 0, RECT{0, 1000, 1000, 0}, priorities[0]), S_OK);
        return std::count_if(m_calls.begin(), m_calls.end(),
                             [](const std::string& c) { return c.rfind("Ellipse", 0) == 0; });
    };
    EXPECT_EQ(paint(), 1);
    EXPECT_EQ(first->columns, 21);
    EXPECT_EQ(first->maxScaleLabel, 18);
    first->allow = false;
    EXPECT_EQ(paint(), 0);
    EXPECT_EQ(second->asked, 1); // not asked once the first said no
    first->allow = true;
    first->fail = true;
    EXPECT_EQ(paint(), 1);
}

// A host's sink of both view events that throws, fails or lets go of the view.
class UnrulyViewSink : public ComObject<UnrulyViewSink, IMEViewEvent2> {
public:
    UnrulyViewSink(fixtures::UnrulyKind kind, std::function<void()> release)
        : behaviour(kind, std::move(release)) {}
    HRESULT SaveControlEvent(signed char) override { return behaviour.Act(); }
    HRESULT OnDrawItem(IMEView*, VARIANT*, BOOL*) override { return behaviour.Act(); }
    fixtures::Misbehaviour behaviour;
};

// The sinks after an unruly one get every save result and every drawing question, the objects
// are changed and drawn as without it; a sink that drops the host's reference to the view
// inside the first event leaves the running call its view.
TEST_P(Objects, ASinkThatThrowsFailsOrLetsGoLeavesTheOthersTheirEvents) {
    const LONG a = Point(100, 900);
    const LONG b = Point(200, 900);
    for (const auto& c : fixtures::kUnrulyCases) {
        SCOPED_TRACE(c.name);
        for (const IID* iid : {&IID_IMEViewEvent, &IID_IMEViewEvent2}) {
            SCOPED_TRACE(*iid == IID_IMEViewEvent ? "save results" : "drawing questions");
            auto unruly = MakeComObject<UnrulyViewSink>(c.kind, [this] {
                m_selection = nullptr;
                m_view = nullptr;
            });
            ComPtr<IConnectionPoint> point;
            ASSERT_EQ(m_view->FindConnectionPoint(*iid, point.ReleaseAndGetAddressOf()), S_OK);
            DWORD cookie = 0;
            ASSERT_EQ(point->Advise(unruly->GetUnknown(), &cookie), S_OK);
            point = nullptr;
            auto after = Connect(*iid);
            CMEView* view = m_view.Get();
            if (*iid == IID_IMEViewEvent) {
                Select({a, b});
                MapObjectArray change(
                    {{ftROTATIONANGLE, c.kind == fixtures::UnrulyKind::Fails
                                           ? 30
                                           : (c.kind == fixtures::UnrulyKind::Throws ? 60 : 90)}});
                EXPECT_EQ(view->put_ObjectAttributes(change.Get()), S_OK);
                EXPECT_EQ(after->saves, (std::vector<bool>{true, true}));
                EXPECT_EQ(unruly->behaviour.Calls(), 2u);
            } else {
                ULONG priorities[3] = {};
                LONG count = 3;
                ASSERT_EQ(view->InitPaint(0, 0, RECT{0, 1000, 1000, 0}, priorities, &count), S_OK);
                m_calls.clear();
                EXPECT_EQ(view->Paint(0, 0, RECT{0, 1000, 1000, 0}, priorities[0]), S_OK);
                EXPECT_EQ(std::count_if(m_calls.begin(), m_calls.end(),
                                        [](const std::string& call) {
                                            return call.rfind("Ellipse", 0) == 0;
                                        }),
                          2);
                EXPECT_EQ(after->asked, 2);
                EXPECT_EQ(unruly->behaviour.Calls(), 2u);
            }
            if (!m_view) {
                // The host let go: a new view for what follows.
                m_view = MakeComObject<CMEView>();
                ASSERT_EQ(m_view->put_MapView(m_map->GetUnknown()), S_OK);
                ASSERT_EQ(m_view->put_LayerModel(m_model.Get()), S_OK);
                m_view->SetSurfaceFactoryForTesting([this](HDC, GdiCanvas&) {
                    return std::make_unique<RecordingSurface>(m_calls);
                });
                ASSERT_EQ(m_view->get_Selection(m_selection.ReleaseAndGetAddressOf()), S_OK);
            } else {
                ASSERT_EQ(m_view->FindConnectionPoint(*iid, point.ReleaseAndGetAddressOf()), S_OK);
                EXPECT_EQ(point->Unadvise(cookie), S_OK);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, Objects, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         storetest::BackendName);

} // namespace
