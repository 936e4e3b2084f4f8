// The select interactor on a scripted view with two layers "A" and "B" of the map "map":
// which search each gesture runs, and what becomes of the layers' selection sets.
#include "kernel/map/interactors/SelectInteractor.h"

#include "kernel/map/interactors/tests/InteractorDoubles.h"
#include "platform/window/Menu.h"

namespace interactortest {
namespace {

using interactors::CSelectInteractor;

class SelectInteractorTest : public ScriptedViewTest {
protected:
    SelectInteractorTest()
        : layerA(MakeComObject<DescribedLayerModel>(u"A")),
          layerB(MakeComObject<DescribedLayerModel>(u"B")),
          select(MakeComObject<CSelectInteractor>()) {
        model = MakeComObject<NamedMapModel>(m_host.MapFolder());
        other = MakeComObject<testing_fakes::FakeMapView>();
        model->views = {ComPtr<IMapView>(view.Get()), ComPtr<IMapView>(other.Get())};
        view->mapModel = model.Get();
        viewA = MakeComObject<SelectableLayerView>(layerA.Get(), u"map:A");
        view->layerViews = {
            ComPtr<ILayerView>(viewA.Get()),
            ComPtr<ILayerView>(MakeComObject<SelectableLayerView>(layerB.Get(), u"map:B"))};
        EXPECT_EQ(select->put_MapView(view.Get()), S_OK);
        Clear(u"map:A");
        Clear(u"map:B");
    }
    ~SelectInteractorTest() override {
        platform::window::SetMenuChooser({});
        select->put_MapView(nullptr);
        model->views.clear();
        view->mapModel = nullptr;
    }
    static void Clear(const char16_t* name) {
        ComPtr<INotificationManager2> manager;
        CreateNotificationManager(manager);
        ComPtr<INotificationSet2> set;
        manager->GetNotificationSet(ExtBSTR(name).Get(), nullptr, set.ReleaseAndGetAddressOf());
        set->Clear();
    }
    // A gesture: press with the flags, moves through the points, release at the last one.
    HRESULT Gesture(WPARAM flags, std::vector<POINT> points) {
        CursorAt(points.front());
        EXPECT_EQ(Send(select.Get(), Window(), WM_LBUTTONDOWN, MK_LBUTTON | flags, points.front()),
                  (flags & MK_SHIFT) != 0 ? S_FALSE : S_OK);
        for (size_t i = 1; i < points.size(); ++i) {
            CursorAt(points[i]);
            Send(select.Get(), Window(), WM_MOUSEMOVE, MK_LBUTTON | flags, points[i]);
        }
        return Send(select.Get(), Window(), WM_LBUTTONUP, flags, points.back());
    }
    ResultRow Row(DescribedLayerModel* layer, std::vector<Handle> hits,
                  std::vector<LONG> distances = {}) {
        return ResultRow{ComPtr<ILayerModel>(layer), std::move(hits), std::move(distances)};
    }

    ComPtr<DescribedLayerModel> layerA;
    ComPtr<DescribedLayerModel> layerB;
    ComPtr<CSelectInteractor> select;
    ComPtr<NamedMapModel> model;
    ComPtr<testing_fakes::FakeMapView> other;
    ComPtr<SelectableLayerView> viewA;
};

TEST_F(SelectInteractorTest, PlainClickUnderPanningIsAPanBeyondFivePixels) {
    view->leftAction = lmbPANNING;
    EXPECT_EQ(Gesture(0, {{100, 100}, {106, 100}}), S_OK);
    EXPECT_TRUE(view->searches.empty());
    EXPECT_EQ(view->refreshes, 1);
    EXPECT_EQ(Gesture(0, {{100, 100}, {105, 95}}), S_FALSE);
    EXPECT_EQ(view->searches, std::vector<std::string>{"Nearest 105,95"});
    view->leftAction = lmbZOOMING;
    view->searches.clear();
    EXPECT_EQ(Gesture(0, {{100, 100}, {300, 300}}), S_FALSE);
    EXPECT_EQ(view->searches, std::vector<std::string>{"Nearest 300,300"});
}

// A fault inside the handler is no message passed on: it answers E_FAIL, which the view takes
// as consumed, and the next click selects as before.
TEST_F(SelectInteractorTest, FaultInsideAClickAnswersFailure) {
    view->leftActionFaults = true;
    EXPECT_EQ(Gesture(0, {{100, 100}, {106, 100}}), E_FAIL);
    EXPECT_TRUE(view->searches.empty());
    view->leftActionFaults = false;
    EXPECT_EQ(Gesture(0, {{100, 100}, {105, 95}}), S_FALSE);
    EXPECT_EQ(view->searches, std::vector<std::string>{"Nearest 105,95"});
}

TEST_F(SelectInteractorTest, ShiftDragsSearchTheirShape) {
    view->zoomDelta = 10;
    Gesture(MK_SHIFT, {{100, 100}, {130, 110}});
    Gesture(MK_SHIFT, {{100, 100}, {110, 110}});
    {
        const auto alt = m_host.Hold(VK_MENU);
        Gesture(MK_SHIFT, {{200, 200}, {230, 240}});
    }
    EXPECT_EQ(view->searches,
              (std::vector<std::string>{"Polygon 100,100 130,100 130,110 100,110",
                                        "Nearest 110,110", "Ellipse 150,150,250,250"}));
}

TEST_F(SelectInteractorTest, SelectModes) {
    EXPECT_EQ(select->put_SelectModeExt(shSHIFT, smPOLYGON), S_OK);
    Gesture(MK_SHIFT, {{10, 10}, {12, 10}, {12, 12}});
    EXPECT_EQ(select->put_SelectModeExt(shSHIFT, smNEAREST), S_OK);
    Gesture(MK_SHIFT, {{100, 100}, {150, 150}});
    Gesture(MK_SHIFT, {{100, 100}, {103, 103}});
    EXPECT_EQ(select->put_SelectModeExt(shSHIFT, smCUT), S_OK);
    CursorAt({20, 20});
    Send(select.Get(), Window(), WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, {20, 20});
    Send(select.Get(), Window(), WM_RBUTTONDOWN, MK_LBUTTON | MK_SHIFT, {40, 20});
    Send(select.Get(), Window(), WM_LBUTTONUP, MK_SHIFT, {40, 60});
    EXPECT_EQ(view->searches, (std::vector<std::string>{
                                  "Polygon 10,10 10,10 12,10 12,12", "Ellipse 100,100,150,150",
                                  "Nearest 103,103", "Intersection 20,20 40,20 40,60"}));

    ESelectMode mode = smPOLYGON;
    EXPECT_EQ(select->put_SelectModeExt(static_cast<ESelectHotKey>(2), smCUT), S_OK);
    EXPECT_EQ(select->get_SelectModeExt(static_cast<ESelectHotKey>(2), &mode), S_OK);
    EXPECT_EQ(mode, smPOLYGON);
    EXPECT_EQ(select->put_SelectModeExt(shALTSHIFT, smCUT), S_OK);
    EXPECT_EQ(select->get_SelectMode(&mode), S_OK);
    EXPECT_EQ(mode, smCUT);
}

TEST_F(SelectInteractorTest, SettingsAndDefaults) {
    ELineStyle style = lsSOLID;
    ESelectMode mode = smNEAREST;
    char menu = 1;
    EXPECT_EQ(select->get_LineStyle(&style), S_OK);
    EXPECT_EQ(select->get_SelectMode(&mode), S_OK);
    EXPECT_EQ(select->get_NearestSearchPopupMenuVisible(&menu), S_OK);
    EXPECT_EQ(style, lsSTANDARD);
    EXPECT_EQ(mode, smELLIPSE);
    EXPECT_EQ(menu, 0);
    EXPECT_EQ(select->put_LineStyle(static_cast<ELineStyle>(42)), S_OK);
    EXPECT_EQ(select->put_LineStyle(static_cast<ELineStyle>(42)), S_FALSE);
    EXPECT_EQ(select->get_LineStyle(&style), S_OK);
    EXPECT_EQ(style, 42);
    // The menu flag is a byte, stored and compared as the host gives it.
    EXPECT_EQ(select->put_NearestSearchPopupMenuVisible(1), S_OK);
    EXPECT_EQ(select->put_NearestSearchPopupMenuVisible(2), S_OK);
    EXPECT_EQ(select->put_NearestSearchPopupMenuVisible(2), S_FALSE);
    EXPECT_EQ(select->get_NearestSearchPopupMenuVisible(&menu), S_OK);
    EXPECT_EQ(menu, 2);
}

TEST_F(SelectInteractorTest, AreaSelectionReplacesOrAddsAndTellsEveryViewOfTheLayer) {
    view->rows = {Row(layerA.Get(), {{1, 10}})};
    Gesture(MK_SHIFT, {{100, 100}, {150, 150}});
    EXPECT_EQ(Selected(u"map:A"), "1:10");
    // A second view of layer A sees the same set.
    auto second = MakeComObject<SelectableLayerView>(layerA.Get(), u"map:A");
    ComPtr<INotificationSet2> seen;
    ASSERT_EQ(second->get_Selection(seen.ReleaseAndGetAddressOf()), S_OK);
    LONG count = 0;
    seen->get_Count(&count);
    EXPECT_EQ(count, 1);
    // Ctrl adds.
    view->rows = {Row(layerA.Get(), {{1, 11}})};
    Gesture(MK_SHIFT | MK_CONTROL, {{100, 100}, {150, 150}});
    EXPECT_EQ(Selected(u"map:A"), "1:10 1:11");
    // A cancelled drag clears nothing and searches nothing.
    view->searches.clear();
    CursorAt({100, 100});
    Send(select.Get(), Window(), WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, {100, 100});
    Send(select.Get(), Window(), WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, {150, 150});
    Send(select.Get(), Window(), WM_KEYDOWN, VK_ESCAPE);
    EXPECT_EQ(Send(select.Get(), Window(), WM_LBUTTONUP, MK_SHIFT, {150, 150}), S_FALSE);
    EXPECT_TRUE(view->searches.empty());
    EXPECT_EQ(Selected(u"map:A"), "1:10 1:11");
    // A plain click after it searches at its point, not over the cancelled band.
    view->rows.clear();
    Gesture(0, {{70, 80}, {70, 80}});
    EXPECT_EQ(view->searches, std::vector<std::string>{"Nearest 70,80"});
}

TEST_F(SelectInteractorTest, ZeroRowsClearAndRefreshEveryViewOfTheMap) {
    view->rows = {Row(layerB.Get(), {{2, 5}})};
    Gesture(MK_SHIFT, {{100, 100}, {150, 150}});
    EXPECT_EQ(Selected(u"map:B"), "2:5");
    view->rows.clear();
    const int before = other->refreshes;
    Gesture(MK_SHIFT, {{100, 100}, {150, 150}});
    EXPECT_EQ(Selected(u"map:B"), "");
    EXPECT_EQ(other->refreshes, before + 1);
}

TEST_F(SelectInteractorTest, ZoomDeltaZeroStillSelectsTheNearestOnAPlainClick) {
    view->zoomDelta = 0;
    Gesture(0, {{40, 50}, {40, 50}});
    EXPECT_EQ(view->searches, std::vector<std::string>{"Nearest 40,50"});
}

TEST_F(SelectInteractorTest, NearestWithoutMenuTogglesTheFirstHitOfTheFirstNearestLayer) {
    view->rows = {Row(layerB.Get(), {{2, 1}}, {5}), Row(layerA.Get(), {{1, 1}, {1, 2}}, {3, 4}),
                  Row(layerB.Get(), {{2, 2}}, {3})};
    Gesture(0, {{10, 10}, {10, 10}});
    EXPECT_EQ(Selected(u"map:A"), "1:1");
    EXPECT_EQ(Selected(u"map:B"), "");
    // Ctrl on the selected object deselects it.
    view->rows = {Row(layerA.Get(), {{1, 1}}, {0})};
    Gesture(MK_CONTROL, {{10, 10}, {10, 10}});
    EXPECT_EQ(Selected(u"map:A"), "");
    // Distances compare signed: -1 is nearer than 0.
    view->rows = {Row(layerA.Get(), {{1, 7}}, {0}), Row(layerB.Get(), {{2, 7}}, {-1})};
    Gesture(0, {{10, 10}, {10, 10}});
    EXPECT_EQ(Selected(u"map:A"), "");
    EXPECT_EQ(Selected(u"map:B"), "2:7");
}

// The host's nearest selection at a point: no pan guard whatever the left-button action, and
// its add-select flag decides whether the other selections stay.
TEST_F(SelectInteractorTest, StartNearestSearchSelectsAtThePointWithTheFlagGiven) {
    view->leftAction = lmbPANNING;
    view->rows = {Row(layerB.Get(), {{2, 4}}, {1})};
    EXPECT_EQ(select->StartNearestSearch(POINT{33, 44}, 0), S_OK);
    EXPECT_EQ(view->searches, std::vector<std::string>{"Nearest 33,44"});
    EXPECT_EQ(Selected(u"map:B"), "2:4");
    view->rows = {Row(layerA.Get(), {{1, 3}}, {1})};
    EXPECT_EQ(select->StartNearestSearch(POINT{5, 6}, 1), S_OK);
    EXPECT_EQ(Selected(u"map:A"), "1:3");
    EXPECT_EQ(Selected(u"map:B"), "2:4");
    view->rows = {Row(layerA.Get(), {{1, 9}}, {1})};
    EXPECT_EQ(select->StartNearestSearch(POINT{5, 6}, 0), S_OK);
    EXPECT_EQ(Selected(u"map:A"), "1:9");
    EXPECT_EQ(Selected(u"map:B"), "");
}

TEST_F(SelectInteractorTest, HitMenuOffersTheNearestLayersHits) {
    select->put_NearestSearchPopupMenuVisible(1);
    std::vector<platform::window::MenuRequest> menus;
    UINT choice = 0;
    platform::window::SetMenuChooser([&](const platform::window::MenuRequest& request) {
        menus.push_back(request);
        return choice;
    });
    // One nearest hit: toggled at once, no menu.
    view->rows = {Row(layerA.Get(), {{1, 1}}, {2}), Row(layerB.Get(), {{2, 1}, {2, 2}}, {9})};
    Gesture(0, {{10, 10}, {10, 10}});
    EXPECT_TRUE(menus.empty());
    EXPECT_EQ(Selected(u"map:A"), "1:1");
    // Three hits: a menu of three; the second is chosen.
    Clear(u"map:A");
    choice = 2;
    view->rows = {Row(layerA.Get(), {{1, 1}, {1, 2}, {1, 3}}, {4, 4, 4})};
    Gesture(0, {{10, 10}, {10, 10}});
    ASSERT_EQ(menus.size(), 1U);
    ASSERT_EQ(menus[0].items.size(), 3U);
    EXPECT_EQ(menus[0].items[1].id, 2U);
    // The layer model has no view: its name is unknown.
    EXPECT_EQ(menus[0].items[1].text, u"Unknown layer:  object 2");
    EXPECT_EQ(menus[0].owner, Window());
    EXPECT_EQ(Selected(u"map:A"), "");
    EXPECT_EQ(Send(select.Get(), Window(), WM_COMMAND, 2), S_OK);
    EXPECT_EQ(Selected(u"map:A"), "1:2");
    // A (distance 4, two hits) and B (7): B is dropped.
    view->rows = {Row(layerA.Get(), {{1, 5}, {1, 6}}, {4, 6}), Row(layerB.Get(), {{2, 1}}, {7})};
    Gesture(0, {{10, 10}, {10, 10}});
    ASSERT_EQ(menus.size(), 2U);
    EXPECT_EQ(menus[1].items.size(), 2U);
}

} // namespace
} // namespace interactortest
