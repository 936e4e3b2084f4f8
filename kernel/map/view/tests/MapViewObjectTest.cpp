// The map view object: creation, its window attachment and the routing of window messages
// through its own handling, the interactors and its after-handling.

#include "platform/com/ErrorInfo.h"
#include "platform/com/Memory.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/OleControl.h"
#include "testing/ErrorInfoReader.h"
#include "testing/doubles/MapViewDoubles.h"
#include "testing/doubles/RecordingWindow.h"

namespace {

using namespace mapviewtest;

// The cast goes through intptr_t because reinterpret_cast may not turn a pointer straight into a
// smaller integer. Cutting the result to LONG loses nothing, as window handles carry only 32
// significant bits even in 64-bit processes.
LONG Handle(HWND window) {
    return static_cast<LONG>(reinterpret_cast<intptr_t>(window));
}

TEST(MapViewCreation, NewViewHas600x400PixelsAndStateFifteenBeforeAWindow) {
    ViewFactories factories;
    fixtures::MapViewHost host(factories.Options());
    ComPtr<IMapView> view;
    ASSERT_EQ(CoCreateInstance(CLSID_ExtMapView, nullptr, CLSCTX_ALL, IID_IMapView, view.PutVoid()),
              S_OK);
    // Static casts check nothing at run time, so this is valid only while CLSID_ExtMapView creates
    // a CExtMapView in this process. The stored pixel rectangle is read through the class, not
    // through the interface.
    auto* core = static_cast<maps::CExtMapView*>(static_cast<IMapViewCursor*>(view.Get()));
    const RECT pixels = core->StoredPixelRect();
    EXPECT_EQ(pixels.left, 0);
    EXPECT_EQ(pixels.top, 0);
    EXPECT_EQ(pixels.right, 600);
    EXPECT_EQ(pixels.bottom, 400);
    // The flag starts as FALSE here, and as TRUE for msSTOPPAINTING below, so a get_State that
    // writes nothing fails the check instead of passing by accident.
    for (EMapState flag : {msZOOMABLE, msSCROLLABLE, msSHOWQUICKINFO, msDRAWBYCATEGORY}) {
        char set = FALSE;
        view->get_State(flag, &set);
        EXPECT_TRUE(set) << flag;
    }
    char stopped = TRUE;
    view->get_State(msSTOPPAINTING, &stopped);
    EXPECT_FALSE(stopped);
}

TEST(MapViewCreation, InterfacesAndPropertyPages) {
    ViewFactories factories;
    fixtures::MapViewHost host(factories.Options());
    ComPtr<IUnknown> view;
    ASSERT_EQ(CoCreateInstance(CLSID_ExtMapView, nullptr, CLSCTX_ALL, IID_IUnknown, view.PutVoid()),
              S_OK);
    for (const IID* iid : {&IID_IMapView, &IID_IMapView4, &IID_IMapView6, &IID_IMapViewCursor,
                           &IID_INavigate, &IID_INavigate2, &IID_IBackground, &IID_IMapViewManager,
                           &IID_IMapGeoSearch, &IID_IPersistStreamInit, &IID_IPersistFile}) {
        ComPtr<IUnknown> part;
        ASSERT_EQ(view->QueryInterface(*iid, part.PutVoid()), S_OK);
        // COM identity: asking any interface of an object for IUnknown must give the same pointer.
        // A part answering with its own IUnknown would fail here even though the first query
        // succeeded.
        ComPtr<IUnknown> identity;
        part->QueryInterface(IID_IUnknown, identity.PutVoid());
        EXPECT_EQ(identity.Get(), view.Get());
    }
    ComPtr<ISpecifyPropertyPages> pages;
    ASSERT_EQ(view->QueryInterface(IID_ISpecifyPropertyPages, pages.PutVoid()), S_OK);
    CAUUID list{};
    ASSERT_EQ(pages->GetPages(&list), S_OK);
    // The count is asserted, not just expected, because the three reads below index the array. The
    // order of the pages is checked too.
    ASSERT_EQ(list.cElems, 3U);
    EXPECT_EQ(list.pElems[0], maps::CLSID_MapViewPropertyPage);
    EXPECT_EQ(list.pElems[1], maps::CLSID_NavigationPropertyPage);
    EXPECT_EQ(list.pElems[2], maps::CLSID_MapViewPropertyPage2);
    // GetPages hands the array over to its caller, who frees it with the COM task allocator.
    CoTaskMemFree(list.pElems);
}

TEST(MapViewCreation, WithoutAClipNoViewIsMadeWithoutATransformOneIs) {
    {
        // The first flag supplies the clip, the second the transform. The inner block ends this
        // host before the next one is set up with the other combination.
        ViewFactories noClip(false, true);
        fixtures::MapViewHost host(noClip.Options());
        ComPtr<IMapView> view;
        EXPECT_EQ(
            CoCreateInstance(CLSID_ExtMapView, nullptr, CLSCTX_ALL, IID_IMapView, view.PutVoid()),
            E_FAIL);
        EXPECT_EQ(view, nullptr);
    }
    ViewFactories noTransform(true, false);
    fixtures::MapViewHost host(noTransform.Options());
    ComPtr<IMapView> view;
    EXPECT_EQ(CoCreateInstance(CLSID_ExtMapView, nullptr, CLSCTX_ALL, IID_IMapView, view.PutVoid()),
              S_OK);
    ComPtr<ITransform> transform;
    // S_OK comes with a null pointer here, so a caller of get_Transform has to test the pointer as
    // well as the result.
    EXPECT_EQ(view->get_Transform(transform.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(transform, nullptr);
}

// The transform class with one creation failing, the failing'th (1 the view's work transform,
// 2 its own), as a registry read that fails once would have it.
struct OneFailingTransform {
    // Both values are static because Create is handed over as a plain function and has no object
    // to keep them in. They outlive a round, so each round has to set them again before the view
    // is created.
    static inline int failing = 0;
    static inline int calls = 0;
    static HRESULT Create(IUnknown* outer, REFIID riid, void** ppv) {
        // Counting starts at one and exactly one call fails. With failing at 2, the first call
        // compares 1 with 2 and creates a transform, the second fails, and a third would succeed
        // again. With failing at 0 no call fails.
        if (++calls == failing) {
            *ppv = nullptr;
            return E_FAIL;
        }
        return CreateComInstance<kernel::CTransform>(outer, riid, ppv);
    }
};

// A view whose work or own transform could not be made is still made, but draws nothing: the
// draw fails and its error names the transform, instead of an empty picture of an unset section
// handed out as the map.
TEST(MapViewCreation, AViewMissingEitherTransformFailsToDrawAndSaysWhy) {
    for (const int failing : {1, 2}) {
        SCOPED_TRACE(failing == 1 ? "no work transform" : "no own transform");
        OneFailingTransform::failing = failing;
        OneFailingTransform::calls = 0;
        // The factories are told to leave out their own transform, so that the failing class added
        // below is the one the view gets.
        ViewFactories factories(true, false);
        fixtures::MapViewHostOptions options = factories.Options();
        // Declared before the host and therefore destroyed after it, so this reference keeps the
        // class factory alive for as long as the host exists.
        const ComPtr<ClassFactory> transforms =
            MakeComObject<ClassFactory>(&OneFailingTransform::Create);
        options.classes.push_back({CLSID_Transform, transforms->GetUnknown()});
        fixtures::MapViewHost host(options);
        ComPtr<IMapView> view;
        // Creation has to succeed in both rounds. The missing transform shows up only when the
        // view is asked to draw.
        ASSERT_EQ(
            CoCreateInstance(CLSID_ExtMapView, nullptr, CLSCTX_ALL, IID_IMapView, view.PutVoid()),
            S_OK);
        auto* core = static_cast<maps::CExtMapView*>(static_cast<IMapViewCursor*>(view.Get()));
        HDC page = platform::gdi::CreatePageDC(platform::gdi::PageKind::Printer, 40, 30, 300);
        ASSERT_NE(page, nullptr);
        // Clears the thread's error object, so that the text read after the draw cannot stem from
        // the creation above.
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(core->Draw(DVASPECT_CONTENT, page, RECT{0, 0, 40, 30}), E_FAIL);
        const fixtures::ThreadError error = fixtures::TakeThreadError();
        // Only a part of the description is searched for, so other text may surround it. The code
        // in it, 0x80004005, is E_FAIL, the very value OneFailingTransform::Create returned: the
        // cause is carried through to the draw.
        EXPECT_NE(error.description.find(u"the map view cannot draw without its coordinate "
                                         u"transformation: the kernel's coordinate transformation "
                                         u"(class Transform) cannot be created (0x80004005)"),
                  std::u16string::npos);
        DeleteDC(page);
    }
}

class MapViewRoutingTest : public MapViewFixture {
protected:
    void SetUp() override {
        m_first = MakeComObject<StubInteractor>(&m_log, "A", 2);
        m_second = MakeComObject<StubInteractor>(&m_log, "B", 1);
        ASSERT_EQ(m_view->InsertMapInteractor(m_first.Get()), S_OK);
        ASSERT_EQ(m_view->InsertMapInteractor(m_second.Get()), S_OK);
        // Cleared last, so that whatever the insertions logged does not count in the tests' exact
        // comparisons.
        m_log.clear();
    }
    // Runs while the base fixture's view still exists, and takes out both interactors that SetUp
    // put in.
    void TearDown() override {
        m_view->RemoveMapInteractor(m_first.Get());
        m_view->RemoveMapInteractor(m_second.Get());
    }

    ComPtr<StubInteractor> m_first;
    ComPtr<StubInteractor> m_second;
};

TEST_F(MapViewRoutingTest, ThreePhasesDecideResultHandlingAndWhoIsAsked) {
    // WM_SETCURSOR carries the hit-test code in the low word of lParam and the mouse message in
    // the high word. The two values differ only in the hit-test code.
    const LPARAM clientCursor = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
    const LPARAM captionCursor = MAKELPARAM(2, WM_MOUSEMOVE);
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        // Set for interactor A only. B keeps the stub's default answer, so a case shows how A's
        // answer decides whether B is asked at all.
        HRESULT firstAnswer;
        LRESULT result;
        BOOL handled;
        // The whole log is compared, so an extra call, a missing one or B before A fails the case.
        std::vector<std::string> calls;
    };
    auto both = [](UINT message) {
        const std::string text = std::to_string(message);
        return std::vector<std::string>{"A WindowProc " + text, "B WindowProc " + text};
    };
    auto first = [](UINT message) {
        return std::vector<std::string>{"A WindowProc " + std::to_string(message)};
    };
    // A's S_OK lets B be asked too. S_FALSE stops at A but leaves the message unhandled, while
    // E_ABORT stops at A and also gives result 1 and handled TRUE. An empty call list means that
    // the view's own handling settled the message before the interactors. The client-area cursor
    // shows the last phase: both interactors pass it on, and it still ends as handled with result
    // 1.
    const std::vector<Case> cases{
        {"all pass on", WM_MOUSEMOVE, 0, 0, S_OK, 0, FALSE, both(WM_MOUSEMOVE)},
        {"consumed", WM_MOUSEMOVE, 0, 0, S_FALSE, 0, FALSE, first(WM_MOUSEMOVE)},
        {"consumed and handled", WM_MOUSEMOVE, 0, 0, E_ABORT, 1, TRUE, first(WM_MOUSEMOVE)},
        {"cursor in the client area", WM_SETCURSOR, 0, clientCursor, S_OK, 1, TRUE,
         both(WM_SETCURSOR)},
        {"cursor over the frame", WM_SETCURSOR, 0, captionCursor, S_OK, 0, FALSE, {}},
        {"background", WM_ERASEBKGND, 0, 0, S_OK, 1, TRUE, {}},
        {"key", WM_KEYDOWN, 0, 0, S_OK, 0, FALSE, both(WM_KEYDOWN)},
        {"release without press", WM_LBUTTONUP, 0, 0, S_OK, 0, FALSE, {}},
        {"hover timer", WM_TIMER, maps::kQuickInfoHoverTimer, 0, S_OK, 0, FALSE, {}},
        {"blink timer", WM_TIMER, maps::kBlinkTimer, 0, S_OK, 0, FALSE, both(WM_TIMER)},
        {"another timer", WM_TIMER, 5, 0, S_OK, 0, FALSE, both(WM_TIMER)},
    };
    for (const Case& c : cases) {
        m_log.clear();
        m_first->windowAnswers[c.message] = c.firstAnswer;
        // Starts as TRUE, so the cases expecting FALSE prove that ProcessMessage writes the flag
        // itself.
        BOOL handled = TRUE;
        const LRESULT result = m_view->ProcessMessage(c.message, c.wParam, c.lParam, handled);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(handled, c.handled) << c.name;
        EXPECT_EQ(m_log, c.calls) << c.name;
        // Removes the answer, so that it cannot steer a later case or the messages of the
        // teardown.
        m_first->windowAnswers.clear();
    }
}

TEST_F(MapViewRoutingTest, SecondPressWithoutReleaseIsNeitherHandledNorOffered) {
    HWND window = m_host.Window();
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    // Two presses, one call: the second press did not reach A because no release came between
    // them.
    EXPECT_EQ(Count("A WindowProc " + std::to_string(WM_LBUTTONDOWN)), 1U);
    // The release ends the pressed state. The next press is offered again and raises the count
    // from 1 to 2.
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(Count("A WindowProc " + std::to_string(WM_LBUTTONDOWN)), 2U);
}

TEST_F(MapViewRoutingTest, MessagesAboveUserNeverReachTheInteractors) {
    SendMessageW(m_host.Window(), WM_USER + 1, 0, 0);
    SendMessageW(m_host.Window(), WM_USER + 500, 0, 0);
    EXPECT_TRUE(m_log.empty());
    // The limit is inclusive: WM_USER itself is still offered, WM_USER + 1 is not.
    SendMessageW(m_host.Window(), WM_USER, 0, 0);
    EXPECT_EQ(Count("A WindowProc " + std::to_string(WM_USER)), 1U);
}

TEST_F(MapViewRoutingTest, SizeZeroEmptiesThePixelRectangleAndLeavesNoScale) {
    double before = 0.0;
    // The scale is read only after binding, as the reference value for the comparison at the end.
    Bind();
    ASSERT_EQ(m_view->get_Scale(&before), S_OK);
    // WM_SIZE holds the width in the low word of lParam and the height in the high word, so 0
    // means a client area of 0 by 0.
    SendMessageW(m_host.Window(), WM_SIZE, SIZE_RESTORED, 0);
    const RECT pixels = m_view->StoredPixelRect();
    EXPECT_EQ(pixels.left, 0);
    EXPECT_EQ(pixels.top, 0);
    EXPECT_EQ(pixels.right, 0);
    EXPECT_EQ(pixels.bottom, 0);
    double scale = 0.0;
    EXPECT_EQ(m_view->get_Scale(&scale), E_FAIL);
    // Without pixels a scale can be neither read nor set. Asking for twice the old value makes a
    // wrongly stored scale visible below.
    EXPECT_EQ(m_view->put_Scale(before * 2.0, navCHANGE), E_FAIL);
    SendMessageW(m_host.Window(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600));
    EXPECT_EQ(m_view->get_Scale(&scale), S_OK);
    // The first scale is back once there are pixels again, so neither the empty size nor the
    // refused put_Scale left a trace.
    EXPECT_DOUBLE_EQ(scale, before);
}

TEST_F(MapViewRoutingTest, EraseStretchesTheLastPictureInsteadOfErasing) {
    HDC screen = GetDC(nullptr);
    // The buffer is a mere 4 by 4 pixels, so a copy without stretching would colour just a small
    // patch of the window. The screen context is needed only for creating it.
    ASSERT_TRUE(m_view->ComposedBuffer().Create(screen, RECT{0, 0, 4, 4}, false, true));
    ReleaseDC(nullptr, screen);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    const RECT all{0, 0, 4, 4};
    FillRect(m_view->ComposedBuffer().DC(), &all, red);
    DeleteObject(red);
    // A result of 1 tells Windows that the background is done, so it does not erase it again.
    EXPECT_EQ(SendMessageW(m_host.Window(), WM_ERASEBKGND, 0, 0), 1);
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(platform::window::ReadWindowSurface(m_host.Window(), width, height, pixels));
    // Pixels lie row by row: in a surface of 300 by 200 the middle is 100 * 300 + 150 = 30150. Red
    // is the high byte of the three here, unlike in a COLORREF, where RGB(255, 0, 0) is 0x0000FF.
    // The middle and the last pixel together show that the picture was stretched to the far
    // corner.
    EXPECT_EQ(pixels[static_cast<size_t>(height / 2) * width + width / 2], 0xFF0000U);
    EXPECT_EQ(pixels[static_cast<size_t>(height - 1) * width + width - 1], 0xFF0000U);
}

TEST_F(MapViewRoutingTest, CursorOutsideTheClientAreaAndDetachingGoToThePreviousProcedure) {
    // The recorder's window class supplies the previous procedure, so it notes just what the
    // attached view lets through.
    fixtures::MessageRecorder recorder;
    HWND window = CreateWindowExW(0, recorder.ClassName(), u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                                  0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    const LONG_PTR original = GetWindowLongPtrW(window, GWLP_WNDPROC);
    ASSERT_EQ(m_view->put_OwnerWindow(Handle(window)), S_OK);
    EXPECT_NE(GetWindowLongPtrW(window, GWLP_WNDPROC), original);
    // Drops the messages from creating and attaching the window.
    recorder.Clear();

    SendMessageW(window, WM_SETCURSOR, 0, MAKELPARAM(2, WM_MOUSEMOVE));
    SendMessageW(window, WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    const auto seen = recorder.Of({WM_SETCURSOR});
    // Two were sent and one arrived: the one over the frame. The view answered the client-area one
    // itself.
    ASSERT_EQ(seen.size(), 1U);
    EXPECT_EQ(LOWORD(static_cast<uintptr_t>(seen[0].lParam)), 2);

    // A handle of 0 detaches the view. This comes before DestroyWindow, because the restored
    // procedure can only be read from a living window.
    ASSERT_EQ(m_view->put_OwnerWindow(0), S_OK);
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_WNDPROC), original);
    DestroyWindow(window);
}

TEST_F(MapViewRoutingTest, APaintMessageAsksThePaintThreadToPaint) {
    m_host.PumpUntilIdle();
    InvalidateRect(m_host.Window(), nullptr, FALSE);
    // WM_PAINT is produced only when the queue has nothing else and the window has an update
    // region, so the invalidation takes effect during this pumping.
    m_host.PumpUntilIdle();
    EXPECT_TRUE(m_view->PaintRequested());
    RECT update{};
    // No update region may be left over. If the handler did not validate the window, Windows would
    // keep producing WM_PAINT.
    EXPECT_FALSE(GetUpdateRect(m_host.Window(), &update, FALSE));
}

TEST(MapViewTeardown, TheLastReleaseDetachesTheWindowAndGivesTheLockBack) {
    ViewFactories factories;
    fixtures::MapViewHost host(factories.Options());
    fixtures::MessageRecorder recorder;
    HWND window = CreateWindowExW(0, recorder.ClassName(), u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                                  0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    const LONG_PTR original = GetWindowLongPtrW(window, GWLP_WNDPROC);
    // The second round attaches a new view to the same window, which works only if the first one
    // let go of it completely.
    for (int round = 0; round < 2; ++round) {
        ComPtr<IMapView> view;
        ASSERT_EQ(
            CoCreateInstance(CLSID_ExtMapView, nullptr, CLSCTX_ALL, IID_IMapView, view.PutVoid()),
            S_OK);
        ASSERT_EQ(view->put_OwnerWindow(Handle(window)), S_OK);
        EXPECT_NE(GetWindowLongPtrW(window, GWLP_WNDPROC), original);
        // This pointer holds the only reference the test has, so clearing it is the last release.
        // The owner window is deliberately not reset first.
        view = nullptr;
        EXPECT_EQ(GetWindowLongPtrW(window, GWLP_WNDPROC), original) << round;
        recorder.Clear();
        // An attached view answers this message itself, as the routing cases show. Reaching the
        // recorder once proves that the view is out of the path.
        SendMessageW(window, WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(recorder.Of({WM_SETCURSOR}).size(), 1U);
    }
    DestroyWindow(window);
}

} // namespace
