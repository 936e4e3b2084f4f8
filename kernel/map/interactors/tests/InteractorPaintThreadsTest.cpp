// The paint thread redraws the rubber band and the measuring line while the window's thread
// changes them: each drawing sees a whole figure, and once the drag or the measurement ends
// after a repaint, no figure is left on the window.
#include "kernel/map/interactors/RectInteractor.h"
#include "kernel/map/interactors/TemporaryInteractor.h"

#include "kernel/map/interactors/tests/InteractorDoubles.h"

#include <atomic>
#include <thread>

namespace interactortest {
namespace {

class Band : public interactors::CRectInteractor {
public:
    Band() : CRectInteractor(&CLSID_SelectInteractor, u"Band", 0x6000000, false, "Band") {}
    using CRectInteractor::SetShape;
};

class InteractorPaintThreadsTest : public ScriptedViewTest {
protected:
    void Fill() {
        HDC dc = GetDC(Window());
        HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
        const RECT all{0, 0, 800, 600};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        ReleaseDC(Window(), dc);
    }
    bool Blank() const {
        int width = 0;
        int height = 0;
        std::vector<uint32_t> pixels;
        platform::window::ReadWindowSurface(Window(), width, height, pixels);
        for (const uint32_t p : pixels) {
            if ((p & 0xFFFFFFU) != 0xFFFFFFU) {
                return false;
            }
        }
        return true;
    }
    // Runs the interactor's display Paint on a second thread while `work` runs here.
    void PaintDuring(IMapInteractor* interactor, const std::function<void()>& work) {
        std::atomic<bool> stop{false};
        const LONG window = static_cast<LONG>(reinterpret_cast<intptr_t>(Window()));
        std::thread painter([&] {
            while (!stop.load()) {
                interactor->Paint(window, 0, 0, static_cast<EPaintMode>(pmDISPLAY | pmPOSTBITMAP));
            }
        });
        work();
        stop = true;
        painter.join();
        // The view's repaint: its picture over the window, then the interactors.
        Fill();
        interactor->Paint(window, 0, 0, static_cast<EPaintMode>(pmDISPLAY | pmPOSTBITMAP));
    }
};

TEST_F(InteractorPaintThreadsTest, FreehandPolygonGrowsWhileThePaintThreadDrawsIt) {
    auto band = MakeComObject<Band>();
    band->put_MapView(view.Get());
    band->PutLineStyle(lsSOLID);
    band->SetShape(static_cast<int32_t>(interactors::RubberShape::Polygon));
    Fill();
    Send(band.Get(), Window(), WM_LBUTTONDOWN, MK_LBUTTON, {100, 100});
    PaintDuring(band.Get(), [&] {
        for (int i = 0; i < 300; ++i) {
            Send(band.Get(), Window(), WM_MOUSEMOVE, MK_LBUTTON,
                 {100 + (i % 200), 100 + (i * 7) % 150});
        }
    });
    EXPECT_EQ(Send(band.Get(), Window(), WM_LBUTTONUP, 0, {120, 130}), S_OK);
    EXPECT_TRUE(Blank());
}

TEST_F(InteractorPaintThreadsTest, MeasuringLineMovesWhileThePaintThreadDrawsIt) {
    auto temporary = MakeComObject<interactors::CTemporaryInteractor>();
    ASSERT_EQ(temporary->put_MapView(view.Get()), S_OK);
    Fill();
    {
        const auto alt = m_host.Hold(VK_MENU);
        ASSERT_EQ(Send(temporary.Get(), Window(), WM_LBUTTONDOWN, MK_LBUTTON, {50, 50}), S_FALSE);
    }
    PaintDuring(temporary.Get(), [&] {
        for (int i = 0; i < 200; ++i) {
            const POINT p{60 + (i % 300), 60 + (i * 3) % 200};
            Send(temporary.Get(), Window(), WM_MOUSEMOVE, MK_LBUTTON, p);
            if (i % 50 == 0) {
                Send(temporary.Get(), Window(), WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, p);
            }
        }
    });
    EXPECT_EQ(Send(temporary.Get(), Window(), WM_LBUTTONUP, 0, {70, 70}), S_FALSE);
    EXPECT_TRUE(Blank());
    temporary->put_MapView(nullptr);
}

} // namespace
} // namespace interactortest
