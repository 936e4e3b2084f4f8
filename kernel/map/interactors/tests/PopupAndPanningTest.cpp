// The context menu and panning through the kernel map view's window: what a right click, a
// right drag and the menu's commands do, and the properties entry with its texts.
#include "kernel/layers/MapRendererFacade.h"
#include "kernel/map/interactors/tests/InteractorViewFixture.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"

namespace interactortest {
namespace {

using platform::window::MenuRequest;
using platform::window::MouseButton;

class PopupTest : public InteractorViewTest {
protected:
    explicit PopupTest(std::vector<fixtures::HostRegistryValue> registry = {},
                       bool refreshGlobals = false)
        : InteractorViewTest(std::move(registry), refreshGlobals) {
        platform::window::SetMenuChooser([this](const MenuRequest& request) {
            menus.push_back(request);
            return choice;
        });
    }
    void RightClick(POINT point) {
        m_host.Press(point, MouseButton::Right);
        m_host.Release(point, MouseButton::Right);
        m_host.PumpUntilIdle();
    }
    std::vector<MenuRequest> menus;
    UINT choice = 0;
};

TEST_F(PopupTest, RightClickShowsThePropertiesEntryAndTheHostsEntries) {
    Bind();
    listener->hostEntries = 2;
    choice = 1002;
    RightClick({200, 150});
    ASSERT_EQ(menus.size(), 1U);
    ASSERT_EQ(menus[0].items.size(), 3U);
    EXPECT_EQ(menus[0].items[0].text, u"Properties");
    EXPECT_EQ(menus[0].items[0].id, 1000U);
    EXPECT_EQ(menus[0].items[1].id, 1001U);
    EXPECT_EQ(menus[0].items[2].id, 1002U);
    EXPECT_EQ(listener->firstFree, 1001);
    // The choice reaches the host after the menu loop.
    EXPECT_EQ(listener->commands, std::vector<LONG>{1002});
    // Every command that reaches the interactor counts as handled.
    auto popup = MakeComObject<interactors::CPopupInteractor>();
    popup->put_MapView(view.Get());
    EXPECT_EQ(Send(popup.Get(), m_host.Window(), WM_COMMAND, 4711), E_ABORT);
    popup->put_MapView(nullptr);
}

TEST_F(PopupTest, TheArrowCursorStaysWithTheOpenMenuOnly) {
    Bind();
    const ComPtr<IMapInteractor> popup = Interactors().back();
    ASSERT_EQ(PriorityOf(popup.Get()), 0U);
    EXPECT_EQ(Send(popup.Get(), m_host.Window(), WM_SETCURSOR, 0), S_OK);
    std::vector<HRESULT> during;
    platform::window::SetMenuChooser([&](const MenuRequest& request) {
        menus.push_back(request);
        during.push_back(Send(popup.Get(), m_host.Window(), WM_SETCURSOR, 0));
        return UINT{0};
    });
    RightClick({200, 150});
    EXPECT_EQ(during, std::vector<HRESULT>{E_ABORT});
    // The view passes the end of the menu loop on; the view's own cursors come back.
    EXPECT_EQ(Send(popup.Get(), m_host.Window(), WM_SETCURSOR, 0), S_OK);
    EXPECT_TRUE(listener->commands.empty());
}

TEST_F(PopupTest, PropertiesTextFollowsTheInterfaceLanguage) {
    WriteMapIni("[PopupInteractor]\nPropertiesEntryText1=7|Eigenschaften\n");
    Bind();
    presenter->language = 1031;
    RightClick({200, 150});
    presenter->language = 1036;
    RightClick({200, 150});
    ASSERT_EQ(menus.size(), 2U);
    EXPECT_EQ(menus[0].items[0].text, u"Eigenschaften");
    EXPECT_EQ(menus[1].items[0].text, u"Properties");
}

TEST_F(PopupTest, AnEmptyStoredTextShowsTheKernelsPropertiesString) {
    WriteMapIni("[PopupInteractor]\nPropertiesEntryText=\nPropertiesEntryText1=7|Eigenschaften\n");
    Bind();
    presenter->language = 1036;
    RightClick({200, 150});
    ASSERT_EQ(menus.size(), 1U);
    EXPECT_EQ(menus[0].items[0].text, u"Properties");
}

class PopupWithoutEntryTest : public PopupTest {
protected:
    PopupWithoutEntryTest()
        : PopupTest(
              {{HKEY_LOCAL_MACHINE,
                u"SOFTWARE\\Nord&Vale\\Cartavion\\5.00.000\\UsePopupMenuPropertyEntry", u"", u"0"}},
              true) {}
};

TEST_F(PopupWithoutEntryTest, CommandsFromOneThousandGoToThePresenter) {
    Bind();
    choice = 1000;
    listener->hostEntries = 1;
    RightClick({200, 150});
    ASSERT_EQ(menus.size(), 1U);
    ASSERT_EQ(menus[0].items.size(), 1U);
    EXPECT_EQ(listener->firstFree, 1000);
    EXPECT_EQ(listener->commands, std::vector<LONG>{1000});
}

TEST_F(PopupTest, PanningWithTheRightButton) {
    Bind();
    auto panning = Find<IPanningInteractor>();
    ASSERT_NE(panning, nullptr);
    BOOL state = 5;
    // A drag: one pixel starts the pan; the release is consumed, so no menu follows.
    m_host.Press({300, 300}, MouseButton::Right);
    m_host.Move({301, 300});
    EXPECT_EQ(panning->IsPanning(&state), S_OK);
    EXPECT_EQ(state, -1);
    ComPtr<IMapInteractor> interactor;
    panning->QueryInterface(IID_IMapInteractor, interactor.PutVoid());
    EXPECT_EQ(Send(interactor.Get(), m_host.Window(), WM_SETCURSOR, 0), E_ABORT);
    EXPECT_EQ(Send(interactor.Get(), m_host.Window(), WM_MOUSEMOVE, MK_RBUTTON, {301, 300}),
              S_FALSE);
    m_host.Move({340, 320});
    m_host.Release({340, 320}, MouseButton::Right);
    m_host.PumpUntilIdle();
    EXPECT_TRUE(menus.empty());
    EXPECT_EQ(panning->IsPanning(&state), S_OK);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(PriorityOf(interactor.Get()), interactors::CPanningInteractor::kPriority);
    // A click without movement leaves the release to the context menu.
    RightClick({300, 300});
    EXPECT_EQ(menus.size(), 1U);
}

TEST_F(PopupTest, APanWhoseButtonIsGoneEndsWithoutChangingTheView) {
    Bind();
    POINT before{};
    view->get_Center(&before);
    auto panning = Find<IPanningInteractor>();
    ComPtr<IMapInteractor> interactor;
    panning->QueryInterface(IID_IMapInteractor, interactor.PutVoid());
    // The left button under zooming starts no pan.
    EXPECT_EQ(Send(interactor.Get(), m_host.Window(), WM_LBUTTONDOWN, MK_LBUTTON, {10, 10}), S_OK);
    m_host.Move({50, 50});
    BOOL state = 0;
    panning->IsPanning(&state);
    EXPECT_EQ(state, 0);
    m_host.Press({300, 300}, MouseButton::Right);
    m_host.Move({310, 300});
    panning->IsPanning(&state);
    EXPECT_EQ(state, -1);
    // The release went elsewhere: the next move has no right button.
    EXPECT_EQ(Send(interactor.Get(), m_host.Window(), WM_MOUSEMOVE, 0, {320, 300}), S_OK);
    panning->IsPanning(&state);
    EXPECT_EQ(state, 0);
    POINT after{};
    view->get_Center(&after);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    m_host.Release({320, 300}, MouseButton::Right);
}

TEST_F(PopupTest, TheLeftButtonPansUnderThePanningAction) {
    Bind();
    ASSERT_EQ(view->put_LeftMouseButtonAction(lmbPANNING), S_OK);
    auto panning = Find<IPanningInteractor>();
    ComPtr<IMapInteractor> interactor;
    panning->QueryInterface(IID_IMapInteractor, interactor.PutVoid());
    EXPECT_EQ(Send(interactor.Get(), m_host.Window(), WM_LBUTTONDOWN, MK_LBUTTON, {300, 300}),
              S_FALSE);
    m_host.Release({300, 300}, MouseButton::Left);
    m_host.Press({300, 300}, MouseButton::Left);
    m_host.Move({340, 300});
    BOOL state = 0;
    panning->IsPanning(&state);
    EXPECT_EQ(state, -1);
    // The right button's release belongs to no left pan; it is consumed all the same.
    EXPECT_EQ(Send(interactor.Get(), m_host.Window(), WM_RBUTTONUP, MK_LBUTTON, {340, 300}),
              S_FALSE);
    panning->IsPanning(&state);
    EXPECT_EQ(state, -1);
    EXPECT_EQ(Send(interactor.Get(), m_host.Window(), WM_LBUTTONUP, 0, {340, 300}), S_FALSE);
    m_host.Release({340, 300}, MouseButton::Left);
    m_host.PumpUntilIdle();
    panning->IsPanning(&state);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(PriorityOf(interactor.Get()), interactors::CPanningInteractor::kPriority);
}

// While the host holds the view's rendering, a drag starts no pan; the next movement after the
// host let go starts it.
TEST_F(PopupTest, APanWaitsForTheRenderingTheHostHolds) {
    Bind();
    auto panning = Find<IPanningInteractor>();
    ComPtr<_ICvn5> rendering;
    ASSERT_EQ(view->QueryInterface(IID__ICvn5, rendering.PutVoid()), S_OK);
    ASSERT_EQ(rendering->LockRendering(TRUE), S_OK);
    m_host.Press({300, 300}, MouseButton::Right);
    m_host.Move({310, 300});
    BOOL state = 5;
    panning->IsPanning(&state);
    EXPECT_EQ(state, 0);
    ASSERT_EQ(rendering->LockRendering(FALSE), S_OK);
    m_host.Move({320, 300});
    panning->IsPanning(&state);
    EXPECT_EQ(state, -1);
    m_host.Release({320, 300}, MouseButton::Right);
    m_host.PumpUntilIdle();
    panning->IsPanning(&state);
    EXPECT_EQ(state, 0);
    // The pan gave the rendering back.
    EXPECT_EQ(rendering->LockRendering(TRUE), S_OK);
    rendering->LockRendering(FALSE);
}

TEST_F(PopupTest, DetachingDuringAPanEndsIt) {
    Bind();
    auto panning = Find<IPanningInteractor>();
    ComPtr<IMapInteractor> interactor;
    panning->QueryInterface(IID_IMapInteractor, interactor.PutVoid());
    POINT before{};
    view->get_Center(&before);
    m_host.Press({300, 300}, MouseButton::Right);
    m_host.Move({330, 300});
    BOOL state = 0;
    panning->IsPanning(&state);
    ASSERT_EQ(state, -1);
    std::vector<ComPtr<IMapInteractor>> others = Interactors();
    std::erase_if(others, [&](const ComPtr<IMapInteractor>& other) {
        return other.Get() == interactor.Get();
    });
    ASSERT_FALSE(others.empty());
    // The host takes the interactor away while the button is still down.
    ASSERT_EQ(manager->RemoveMapInteractor(interactor.Get()), S_OK);
    panning->IsPanning(&state);
    EXPECT_EQ(state, 0);
    // The pan's end gives its priority back while it is being removed: the view loses that
    // interactor, and only that one; the others keep their places.
    EXPECT_EQ(Interactors(), others);
    ComPtr<IMapView> detached;
    interactor->get_MapView(detached.ReleaseAndGetAddressOf());
    EXPECT_EQ(detached, nullptr);
    EXPECT_NE(GetCapture(), m_host.Window());
    // The view's rendering is free again: a lock can be taken (and given back).
    ComPtr<_ICvn5> rendering;
    ASSERT_EQ(view->QueryInterface(IID__ICvn5, rendering.PutVoid()), S_OK);
    EXPECT_EQ(rendering->LockRendering(TRUE), S_OK);
    rendering->LockRendering(FALSE);
    POINT after{};
    view->get_Center(&after);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    m_host.Release({330, 300}, MouseButton::Right);
    m_host.PumpUntilIdle();
}

// A stand-in for the view's transform as the engines' point projection.
class LentProjection final : public PointProjection {
public:
    bool GridToPixel(const DoublePoint& /*grid*/, DoublePoint& /*pixel*/) const override {
        return false;
    }
    bool PixelToGrid(const DoublePoint& /*pixel*/, DoublePoint& /*grid*/) const override {
        return false;
    }
};

TEST_F(PopupTest, APanDrawsQuickFramesAndItsEndBringsTheFullPaintsSettingsBack) {
    Bind();
    ComPtr<_ICvn5> rendering;
    ASSERT_EQ(view->QueryInterface(IID__ICvn5, rendering.PutVoid()), S_OK);
    intptr_t address = 0;
    rendering->get_MapRenderer(&address);
    auto* facade = reinterpret_cast<MapRendererFacade*>(address);
    ASSERT_NE(facade, nullptr);
    CRenderConfiguration* config = facade->GetRenderConfiguration();
    ASSERT_NE(config, nullptr);
    config->SetStreetMaxDeltaLevel(6);
    config->SetTownLevelDelta(9);
    const LentProjection lent;
    config->GetGraphicEngineManager()->SetPointProjection(&lent);

    m_host.Press({300, 300}, MouseButton::Right);
    m_host.Move({330, 310});
    // While the pan runs: the panning flag, no lower levels, and the renderer's own projection,
    // which the pan moves.
    EXPECT_TRUE(config->GetPanning());
    EXPECT_EQ(config->GetStreetMaxDeltaLevel(), 0);
    EXPECT_EQ(config->GetTownLevelDelta(), 0);
    EXPECT_EQ(config->GetGraphicEngineManager()->GetPointProjection(), nullptr);

    m_host.Release({330, 310}, MouseButton::Right);
    m_host.PumpUntilIdle();
    EXPECT_FALSE(config->GetPanning());
    EXPECT_EQ(config->GetStreetMaxDeltaLevel(), 6);
    EXPECT_EQ(config->GetTownLevelDelta(), 9);
}

} // namespace
} // namespace interactortest
