#pragma once
// Doubles of the map view's painting tests: layer views that report chosen priorities, log
// their InitPaint and Paint calls with the priority, draw a known rectangle, answer as told,
// run a test's step in Paint, and can hold their Paint until the test releases them; and the
// fixture that binds a model and waits for paints.

#include "platform/gdi/Gdi.h"
#include "platform/sync/SyncObjects.h"
#include "testing/doubles/MapViewDoubles.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>

namespace mapviewtest {

// Section-adjusting layer views answer this interface.
inline const IID kSectionAdjusting = MakeGuid("BA20FC3E-433A-11D3-BA2E-00E0292E5812");

inline std::string Hex(ULONG value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
    return text;
}

// Logs "<name> InitPaint" and "<name> Paint <priority in hex>" (under a lock: the paint
// thread writes). Visible unless told otherwise. With a colour it fills `box` on the device
// context in Paint. With hold set, Paint signals `entered` and waits for `release`.
class PaintLayerView : public PriorityLayerView {
public:
    PaintLayerView(CallLog* log, std::mutex* logLock, std::string name, ULONG order,
                   std::vector<ULONG> reported)
        : PriorityLayerView(order, u"paint"), priorities(std::move(reported)), m_log(log),
          m_logLock(logLock), m_name(std::move(name)) {
        state = lsVISIBLE;
        entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    ~PaintLayerView() override {
        CloseHandle(entered);
        CloseHandle(release);
    }

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv != nullptr && ((polyline && riid == IID_IPolylineView) ||
                               (adjustsSection && riid == kSectionAdjusting))) {
            *ppv = static_cast<ILayerView*>(this);
            AddRef();
            return S_OK;
        }
        return PriorityLayerView::QueryInterface(riid, ppv);
    }
    HRESULT get_NumPriorities(LONG* out) override {
        *out = announced >= 0 ? announced : static_cast<LONG>(priorities.size());
        return S_OK;
    }
    HRESULT InitPaint(LONG, LONG, RECT, ULONG* room, LONG* count) override {
        Log("InitPaint");
        std::copy(priorities.begin(), priorities.end(), room);
        *count = static_cast<LONG>(priorities.size());
        return S_OK;
    }
    HRESULT Paint(LONG dc, LONG, RECT update, ULONG painted) override {
        Log("Paint " + Hex(painted));
        {
            const std::lock_guard lock(*m_logLock);
            m_lastUpdate = update;
        }
        if (onPaintStarted) {
            onPaintStarted();
        }
        if (hold) {
            SetEvent(entered);
            WaitForSingleObject(release, INFINITE);
        }
        if (onPaint) {
            onPaint(reinterpret_cast<HDC>(static_cast<intptr_t>(dc)));
        }
        if (colour != CLR_INVALID && dc != 0) {
            HDC target = reinterpret_cast<HDC>(static_cast<intptr_t>(dc));
            HBRUSH brush = CreateSolidBrush(colour);
            FillRect(target, &box, brush);
            DeleteObject(brush);
        }
        return paintAnswer;
    }

    std::vector<ULONG> priorities;
    // The number get_NumPriorities announces (-1: as many as `priorities` holds); InitPaint
    // writes every one of `priorities` all the same.
    LONG announced = -1;
    bool polyline = false;
    bool adjustsSection = false;
    HRESULT paintAnswer = S_OK;
    // Called with the device context at the start of every Paint (the print tests look at
    // the view's print state through it).
    std::function<void(HDC)> onPaint;
    COLORREF colour = CLR_INVALID;
    RECT box{10, 10, 30, 30};
    // Runs in Paint (on the paint thread) before the view holds or draws.
    std::function<void()> onPaintStarted;
    std::atomic<bool> hold{false};
    HANDLE entered;
    HANDLE release;

    // The section in map units the last Paint was given.
    RECT LastUpdate() const {
        const std::lock_guard lock(*m_logLock);
        return m_lastUpdate;
    }

private:
    void Log(const std::string& text) {
        const std::lock_guard lock(*m_logLock);
        m_log->push_back(m_name + " " + text);
    }
    CallLog* m_log;
    std::mutex* m_logLock;
    std::string m_name;
    RECT m_lastUpdate{};
};

class PaintFixture : public MapViewFixture {
protected:
    PaintFixture() { InteractorRegistry::logLock = &m_logLock; }
    // A visible layer view inserted at the end of the list (orders ascend with each call).
    ComPtr<PaintLayerView> AddLayer(const std::string& name, std::vector<ULONG> priorities) {
        auto view = MakeComObject<PaintLayerView>(&m_log, &m_logLock, name, m_nextOrder++,
                                                  std::move(priorities));
        EXPECT_EQ(m_view->InsertLayerView(view.Get()), S_OK);
        m_layers.push_back(view);
        return view;
    }
    // A model with the given folder (empty: no renderer); the standard interactors stay.
    void BindPath(const std::string& folder) {
        m_model = MakeComObject<FolderMapModel>(folder, kMapTotal, m_presenter.Get());
        ASSERT_EQ(m_view->put_MapModel(m_model.Get()), S_OK);
    }
    // The (name, priority) pairs of the paint list.
    std::vector<std::pair<ILayerView*, ULONG>> List() const {
        std::vector<std::pair<ILayerView*, ULONG>> list;
        for (const auto& entry : m_view->PaintList()) {
            list.emplace_back(entry.view, entry.priority);
        }
        return list;
    }
    CallLog Log() {
        const std::lock_guard lock(m_logLock);
        return m_log;
    }
    void ClearLog() {
        const std::lock_guard lock(m_logLock);
        m_log.clear();
    }
    size_t Entries(const std::string& prefix) {
        const auto log = Log();
        return static_cast<size_t>(std::count_if(
            log.begin(), log.end(), [&](const auto& line) { return line.rfind(prefix, 0) == 0; }));
    }
    // Waits (pumping) until the layer view is inside a held Paint.
    void WaitEntered(PaintLayerView& view) {
        for (int round = 0; round < 20000; ++round) {
            m_host.PumpUntilIdle();
            if (WaitForSingleObject(view.entered, 1) == WAIT_OBJECT_0) {
                return;
            }
        }
        FAIL() << "the layer view was never painted";
    }
    void Repaint() {
        InvalidateRect(m_host.Window(), nullptr, FALSE);
        m_host.PumpUntilIdle();
    }
    COLORREF WindowPixel(int x, int y) {
        HDC dc = GetDC(m_host.Window());
        const COLORREF pixel = GetPixel(dc, x, y);
        ReleaseDC(m_host.Window(), dc);
        return pixel;
    }
    ~PaintFixture() override {
        for (const auto& layer : m_layers) {
            layer->hold = false;
            SetEvent(layer->release);
        }
        if (m_view != nullptr) {
            m_view->put_MapModel(nullptr);
            for (const auto& layer : m_layers) {
                m_view->RemoveLayerView(layer.Get());
            }
        }
    }

    std::mutex m_logLock;
    ULONG m_nextOrder = 1;
    std::vector<ComPtr<PaintLayerView>> m_layers;
};

} // namespace mapviewtest
