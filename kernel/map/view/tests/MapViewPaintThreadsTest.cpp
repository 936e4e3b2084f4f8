// The map view's paint thread: the staged paint, coalesced requests, interrupts, the window
// thread's synchronous paint, the copyright band and the progress display.

#include "kernel/geoaccess/cache/FileCache.h"
#include "platform/com/Persist.h"
#include "platform/com/PropertyBag.h"
#include "platform/sync/Threads.h"
#include "testing/builders/SampleMap.h"
#include "testing/doubles/PaintDoubles.h"

namespace {

using namespace mapviewtest;

constexpr ULONG kBase = 0x20004000;
constexpr ULONG kOverlay = 0x90000000;
constexpr COLORREF kNoMapYellow = 0xC0FFFF;

// A listener that also keeps the aborted flag of the end events.
class EndRecordingListener : public mapfakes::RecordingListener {
public:
    using RecordingListener::RecordingListener;
    HRESULT OnEndPaintExt(IMapView* view, LONG dc, LONG dcInfo, char fAborted) override {
        aborted.push_back(fAborted != 0);
        return RecordingListener::OnEndPaintExt(view, dc, dcInfo, fAborted);
    }
    std::vector<bool> aborted;
};

class MapViewPaintThreadsTest : public PaintFixture {
protected:
    void SetUp() override { m_presenter = MakeComObject<ListenerPresenter>(m_ends.Get()); }
    // Binds a model without a map path, waits for the first paint and clears the records.
    void BindAndSettle() {
        BindPath("");
        WaitForPaint();
        ClearLog();
        m_ends->aborted.clear();
    }
    // The standard interactors' Paint modes in order, as "<mode>" texts of the first one.
    size_t PopupPaints(int mode) { return Entries("popup Paint " + std::to_string(mode)); }

    CallLog m_endLog;
    ComPtr<EndRecordingListener> m_ends = MakeComObject<EndRecordingListener>(&m_endLog);
};

TEST_F(MapViewPaintThreadsTest, APaintRunsItsStagesAndShowsTheComposedPicture) {
    auto base = AddLayer("base", {kBase});
    base->colour = RGB(255, 0, 0);
    auto overlay = AddLayer("overlay", {kOverlay});
    overlay->colour = RGB(0, 0, 255);
    overlay->box = RECT{20, 20, 40, 40};
    BindAndSettle();
    m_view->Refresh(FALSE);
    Repaint();
    WaitForPaint();
    const auto log = Log();
    const auto at = [&](const std::string& entry) {
        return std::find(log.begin(), log.end(), entry) - log.begin();
    };
    EXPECT_LT(at("popup Paint 257"), at("base Paint 20004000"));
    EXPECT_LT(at("base Paint 20004000"), at("overlay Paint 90000000"));
    EXPECT_LT(at("overlay Paint 90000000"), at("popup Paint 17"));
    EXPECT_EQ(m_view->PaintStage(), 3);
    EXPECT_EQ(m_view->PictureSurface(), 3);
    EXPECT_EQ(m_ends->aborted, std::vector<bool>{false});
    EXPECT_EQ(WindowPixel(15, 15), RGB(255, 0, 0));
    EXPECT_EQ(WindowPixel(35, 35), RGB(0, 0, 255));
    EXPECT_EQ(WindowPixel(100, 100), kNoMapYellow);
}

TEST_F(MapViewPaintThreadsTest, WithoutAMapTheBackgroundIsLightYellowWithThePensOutline) {
    BindAndSettle();
    EXPECT_EQ(WindowPixel(100, 100), kNoMapYellow);
    // The default pen is black: the rectangle's outline.
    EXPECT_EQ(WindowPixel(0, 0), RGB(0, 0, 0));
}

TEST_F(MapViewPaintThreadsTest, RequestsDuringALongPaintGiveOneFurtherPaint) {
    auto slow = AddLayer("slow", {kBase});
    BindAndSettle();
    m_endLog.clear();
    slow->hold = true;
    m_view->Refresh(FALSE);
    Repaint();
    WaitEntered(*slow);
    Repaint();
    Repaint();
    slow->hold = false;
    SetEvent(slow->release);
    WaitForPaint();
    EXPECT_EQ(std::count(m_endLog.begin(), m_endLog.end(), "listener OnBeginPaint"), 2);
}

TEST_F(MapViewPaintThreadsTest, StopPaintingDrawsAndRequestsNothing) {
    auto layer = AddLayer("layer", {kBase});
    BindAndSettle();
    m_view->put_State(msSTOPPAINTING, TRUE);
    m_view->Refresh(FALSE);
    Repaint();
    WaitForPaint();
    EXPECT_EQ(Entries("layer Paint"), 0U);
    EXPECT_FALSE(m_view->PaintRequested());
}

TEST_F(MapViewPaintThreadsTest, AnInterruptInTheBaseStageEndsAbortedAndStaysThere) {
    auto slow = AddLayer("slow", {kBase});
    auto later = AddLayer("later", {kBase + 1});
    BindAndSettle();
    slow->hold = true;
    m_view->Refresh(FALSE);
    Repaint();
    WaitEntered(*slow);
    EXPECT_EQ(m_view->put_MessageBreak(), S_OK);
    slow->hold = false;
    SetEvent(slow->release);
    WaitForPaint();
    EXPECT_EQ(m_ends->aborted, std::vector<bool>{true});
    EXPECT_EQ(m_view->PaintStage(), 1);
    EXPECT_EQ(m_view->PictureSurface(), 2);
    EXPECT_EQ(Entries("later Paint"), 0U);
}

TEST_F(MapViewPaintThreadsTest, AnInterruptDuringTheOverlaysStillCompletes) {
    auto slow = AddLayer("slow", {kOverlay});
    BindAndSettle();
    slow->hold = true;
    m_view->Refresh(FALSE);
    Repaint();
    WaitEntered(*slow);
    m_view->put_MessageBreak();
    slow->hold = false;
    SetEvent(slow->release);
    WaitForPaint();
    EXPECT_EQ(m_ends->aborted, std::vector<bool>{false});
    EXPECT_EQ(m_view->PaintStage(), 3);
}

TEST_F(MapViewPaintThreadsTest, RefreshOfTheTopPrioritiesRestartsAtTheOverlays) {
    AddLayer("base", {kBase});
    AddLayer("overlay", {kOverlay});
    BindAndSettle();
    ASSERT_EQ(m_view->Refresh(TRUE), S_OK);
    Repaint();
    WaitForPaint();
    EXPECT_EQ(Entries("base Paint"), 0U);
    EXPECT_EQ(Entries("overlay Paint"), 1U);
    EXPECT_EQ(PopupPaints(257), 0U);
}

TEST_F(MapViewPaintThreadsTest, TheCopyrightBandShortensThePaintRectangle) {
    BindAndSettle();
    for (const char stripe : {FALSE, TRUE}) {
        m_view->put_StripeTransparent(stripe);
        m_view->Refresh(FALSE);
        Repaint();
        WaitForPaint();
        RECT client{};
        GetClientRect(m_host.Window(), &client);
        EXPECT_EQ(m_view->LastPaintRect().bottom, client.bottom - (stripe ? 12 : 0));
        EXPECT_EQ(m_view->ComposedBuffer().GetBitmapHeight(), client.bottom);
    }
}

TEST_F(MapViewPaintThreadsTest, NotInterruptablePaintsOnTheWindowsThread) {
    auto layer = AddLayer("layer", {kBase});
    BindAndSettle();
    ASSERT_EQ(m_view->put_Interruptable(FALSE), S_OK);
    m_view->Refresh(FALSE);
    // The paint message is handled on this thread: once it is dispatched the paint is done.
    m_host.PumpUntilIdle();
    EXPECT_EQ(Entries("layer Paint"), 1U);
    EXPECT_EQ(m_view->IsPainting(), S_FALSE);
    // A second draw while one runs on this thread is refused.
    m_view->Drawing().foreignDraw = true;
    EXPECT_EQ(m_view->OnDraw(nullptr, RECT{}), E_ABORT);
    m_view->Drawing().foreignDraw = false;
}

TEST_F(MapViewPaintThreadsTest, AViewWithoutAModelHasNoPaintThread) {
    EXPECT_FALSE(m_view->PaintThreadRunning());
    BindPath("");
    EXPECT_TRUE(m_view->PaintThreadRunning());
    m_view->put_MapModel(nullptr);
    EXPECT_FALSE(m_view->PaintThreadRunning());
}

TEST_F(MapViewPaintThreadsTest, TheProgressTimerShowsTheUnfinishedPicture) {
    auto slow = AddLayer("slow", {kBase});
    BindAndSettle();
    slow->hold = true;
    m_view->Refresh(FALSE);
    Repaint();
    WaitEntered(*slow);
    const size_t before = Entries("popup Paint 17");
    m_host.Clock().Advance(499);
    m_host.PumpUntilIdle();
    EXPECT_EQ(Entries("popup Paint 17"), before);
    m_host.Clock().Advance(1);
    m_host.PumpUntilIdle();
    EXPECT_EQ(Entries("popup Paint 17"), before + 1);
    EXPECT_EQ(std::count(m_endLog.begin(), m_endLog.end(), "listener OnContinuePaint"), 1);
    slow->hold = false;
    SetEvent(slow->release);
    WaitForPaint();
}

TEST_F(MapViewPaintThreadsTest, ThePaintThreadRunsAtThePriorityTheSettingsName) {
    auto layer = AddLayer("layer", {kBase});
    std::atomic<int> seen{THREAD_PRIORITY_ERROR_RETURN};
    layer->onPaintStarted = [&seen] { seen = GetThreadPriority(GetCurrentThread()); };
    const auto paintedAt = [&] {
        seen = THREAD_PRIORITY_ERROR_RETURN;
        m_view->Refresh(FALSE);
        Repaint();
        WaitForPaint();
        return seen.load();
    };
    // The map's settings are read as the model is bound, while the paint thread runs.
    WriteMapIni("[MapView]\nPaintThreadPriority=lowest\n");
    Bind();
    WaitForPaint();
    EXPECT_EQ(paintedAt(), THREAD_PRIORITY_LOWEST);

    // A load while the thread runs changes it at once; an unknown word changes nothing.
    const std::string other = m_host.Folder() + "/other.ini";
    const auto loadWord = [&](const char* word) {
        auto file = platform::base::OpenStdioFile(other.c_str(), "w");
        ASSERT_TRUE(file != nullptr);
        std::fprintf(file.get(), "[MapView]\nPaintThreadPriority=%s\n", word);
        file.reset();
        ASSERT_EQ(static_cast<IPersistFile&>(*m_view).Load(ExtBSTR(other.c_str()).Get(), 0), S_OK);
    };
    loadWord("Higher");
    EXPECT_EQ(paintedAt(), THREAD_PRIORITY_ABOVE_NORMAL);
    loadWord("fastest");
    EXPECT_EQ(paintedAt(), THREAD_PRIORITY_ABOVE_NORMAL);

    // A paint thread started for the next map starts at the normal priority; that map's
    // settings name none.
    m_view->put_MapModel(nullptr);
    WriteMapIni("[MapView]\n");
    Bind();
    WaitForPaint();
    EXPECT_EQ(paintedAt(), THREAD_PRIORITY_NORMAL);

    m_view->put_MapModel(nullptr);
    // A word loaded while no paint thread runs has no thread to set: the thread that binding
    // starts then runs at the normal priority.
    {
        ComPtr<IPropertyBag> bag;
        ASSERT_EQ(CreatePropertyBag(bag.ReleaseAndGetAddressOf()), S_OK);
        VARIANT word;
        VariantInit(&word);
        word.vt = VT_BSTR;
        word.bstrVal = SysAllocString(u"IDLE");
        ASSERT_EQ(bag->Write(u"PaintThreadPriority", &word), S_OK);
        VariantClear(&word);
        ASSERT_EQ(static_cast<IPersistPropertyBag&>(*m_view).Load(bag.Get(), nullptr), S_OK);
    }
    Bind();
    WaitForPaint();
    EXPECT_EQ(paintedAt(), THREAD_PRIORITY_NORMAL);
}

TEST_F(MapViewPaintThreadsTest, ABreakInterruptsTheRendererOnlyWhileTheLayersDrawOnIt) {
    auto base = AddLayer("base", {kBase});
    auto overlay = AddLayer("overlay", {kOverlay});
    {
        FileCache cache(WideString::FromUtf8((m_host.Folder() + "/none.ini").c_str()));
        mapfixture::BuildSampleMap(m_host.MapFolder(), cache);
    }
    BindPath(m_host.MapFolder());
    WaitForPaint();
    ASSERT_TRUE(m_view->ViewRenderer().IsInitialized());
    const auto holdAndBreak = [&](PaintLayerView& layer) {
        layer.hold = true;
        m_view->Refresh(FALSE);
        Repaint();
        WaitEntered(layer);
        const int32_t surface = m_view->PictureSurface();
        EXPECT_EQ(m_view->put_MessageBreak(), S_OK);
        EXPECT_EQ(m_view->get_MessageBreak(), S_FALSE);
        const bool interrupted = m_view->ViewRenderer().IsInterrupted();
        layer.hold = false;
        SetEvent(layer.release);
        WaitForPaint();
        return std::make_pair(surface, interrupted);
    };
    // The layers draw on the renderer's own surface: the renderer stops with them.
    EXPECT_EQ(holdAndBreak(*base), std::make_pair(1, true));
    // The overlays draw on the composed picture: the renderer is left to finish them.
    EXPECT_EQ(holdAndBreak(*overlay), std::make_pair(3, false));
    EXPECT_EQ(m_view->PaintStage(), 3);
}

TEST_F(MapViewPaintThreadsTest,
       ARestartAtTheOverlaysShowsTheBasePictureAfterTheEngineSurfaceChanged) {
    auto base = AddLayer("base", {kBase});
    base->colour = RGB(255, 0, 0);
    auto overlay = AddLayer("overlay", {kOverlay});
    // An overlay that draws through the renderer, as the town and street views do: its drawing
    // lands on the engine surface, where the base picture was drawn.
    overlay->onPaint = [this](HDC) {
        m_view->ViewRenderer().Renderer().RenderMap(false, false, false, 0, 0);
        HDC engine = m_view->ViewRenderer().GetEngineDC();
        HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
        const RECT box{10, 10, 30, 30};
        FillRect(engine, &box, green);
        DeleteObject(green);
    };
    {
        FileCache cache(WideString::FromUtf8((m_host.Folder() + "/none.ini").c_str()));
        mapfixture::BuildSampleMap(m_host.MapFolder(), cache);
    }
    BindPath(m_host.MapFolder());
    WaitForPaint();
    ASSERT_TRUE(m_view->ViewRenderer().IsInitialized());
    m_view->Refresh(FALSE);
    Repaint();
    WaitForPaint();
    EXPECT_EQ(WindowPixel(15, 15), RGB(255, 0, 0));
    ASSERT_EQ(GetPixel(m_view->ViewRenderer().GetEngineDC(), 15, 15), RGB(0, 255, 0));
    for (int restart = 0; restart < 2; ++restart) {
        ASSERT_EQ(m_view->Refresh(TRUE), S_OK);
        Repaint();
        WaitForPaint();
        EXPECT_EQ(WindowPixel(15, 15), RGB(255, 0, 0)) << "restart " << restart;
    }
    // A whole repaint draws the base anew.
    m_view->Refresh(FALSE);
    Repaint();
    WaitForPaint();
    EXPECT_EQ(WindowPixel(15, 15), RGB(255, 0, 0));
}

TEST_F(MapViewPaintThreadsTest, AnAnimationDrawsNoFrameWhileAPaintRuns) {
    auto slow = AddLayer("slow", {kBase});
    BindAndSettle();
    ASSERT_EQ(m_view->Zoom(0.5, navANIMATION), S_OK);
    ASSERT_TRUE(m_view->AnimationRunning());
    slow->hold = true;
    m_view->Refresh(FALSE);
    Repaint();
    WaitEntered(*slow);
    // The paint builds its picture in the back buffer: a quick frame must not draw into it.
    ClearLog();
    m_host.Clock().Advance(100);
    m_host.PumpUntilIdle(50);
    EXPECT_EQ(PopupPaints(17), 0U);
    EXPECT_TRUE(m_view->AnimationRunning());
    slow->hold = false;
    SetEvent(slow->release);
    WaitForPaint();
    // After the paint the animation goes on to its end.
    m_host.Clock().Advance(2000);
    m_host.PumpUntilIdle(50);
    WaitForPaint();
    EXPECT_FALSE(m_view->AnimationRunning());
}

// The paint thread draws with one transform from start to end: a new transform waits for the
// running paint (which it interrupts) and does not replace the one in use under it.
TEST_F(MapViewPaintThreadsTest, ANewTransformWaitsForTheRunningPaint) {
    auto slow = AddLayer("slow", {kBase});
    BindAndSettle();
    ComPtr<ITransform> former;
    ASSERT_EQ(m_view->get_Transform(former.ReleaseAndGetAddressOf()), S_OK);
    std::atomic<ITransform*> seen{nullptr};
    slow->onPaint = [&](HDC) {
        ComPtr<ITransform> current;
        m_view->get_Transform(current.ReleaseAndGetAddressOf());
        ITransform* none = nullptr;
        seen.compare_exchange_strong(none, current.Get());
    };
    slow->hold = true;
    m_view->Refresh(FALSE);
    Repaint();
    WaitEntered(*slow);
    ComPtr<ITransform> next = MakeComObject<kernel::CTransform>();
    std::atomic<HRESULT> answer{E_PENDING};
    std::thread host([&] { answer = m_view->put_Transform(next.Get()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    slow->hold = false;
    SetEvent(slow->release);
    // The paint may need the window's thread to end.
    for (int round = 0; round < 2000 && answer.load() == E_PENDING; ++round) {
        m_host.PumpUntilIdle(50);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    host.join();
    EXPECT_EQ(answer.load(), S_OK);
    WaitForPaint();
    EXPECT_EQ(seen.load(), former.Get());
    m_view->put_Transform(nullptr);
}

} // namespace
