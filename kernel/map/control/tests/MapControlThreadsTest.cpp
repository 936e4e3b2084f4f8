// The control's layers are looked up on the paint thread while the host's thread inserts and
// removes layer views: the lookups see whole entries. A host closes and lets go of the control
// from inside an event of the paint thread.

#include "testing/MapControlTestSupport.h"
#include "testing/doubles/MapAssemblyFakes.h"
#include "testing/doubles/UnrulyEventSink.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace controltest {
namespace {

TEST_F(MapControlTest, LayerLookupsRunWhileLayerViewsComeAndGo) {
    Create(false);
    mapfakes::StandardClasses classes;
    auto model = MakeComObject<mapfakes::StubLayerModel>(u"Stub");
    ComPtr<IMapViewManager> manager;
    ASSERT_EQ(m_control->QueryInterface(IID_IMapViewManager, manager.PutVoid()), S_OK);
    std::atomic<bool> stop{false};
    std::atomic<int> found{0};
    std::thread reader([&] {
        while (!stop) {
            if (Control().FindLayer(model.Get()) != nullptr) {
                ++found;
            }
            // The collection's own lookup by name walks the list as the host changes it.
            VARIANT key;
            VariantInit(&key);
            key.vt = VT_BSTR;
            key.bstrVal = SysAllocString(u"stub");
            ComPtr<ILayer> byName;
            Control().LayerCollection().get_Item(key, byName.ReleaseAndGetAddressOf());
            VariantClear(&key);
            for (const auto& layer : Control().Layers()) {
                BSTR name = nullptr;
                layer->get_Name(&name);
                SysFreeString(name);
            }
        }
    });
    for (int i = 0; i < 50; ++i) {
        auto view = MakeComObject<mapfakes::StubLayerView>();
        view->put_LayerModel(model.Get());
        ASSERT_EQ(manager->InsertLayerView(view.Get()), S_OK);
        ASSERT_NE(Control().FindLayer(model.Get()), nullptr);
        ASSERT_EQ(manager->RemoveLayerView(view.Get()), S_OK);
        EXPECT_EQ(Control().FindLayer(model.Get()), nullptr);
    }
    stop = true;
    reader.join();
    EXPECT_TRUE(Control().Layers().empty());
}

// A host that closes the control and lets go of it inside a paint event, which comes on the
// paint thread: the close does not wait for the paint thread (which would wait for itself), the
// paint ends, and the control goes on the paint thread after it, letting go of its sinks.
TEST_F(MapControlTest, AHandlerThatClosesTheControlOnThePaintThreadLetsThePaintEndFirst) {
    Create();
    WaitForPaintThread();
    std::atomic<bool> closed{false};
    std::atomic<bool> gone{false};
    auto unruly = MakeComObject<fixtures::UnrulySink>(
        IID_IMapControlEvents, fixtures::UnrulySink::Kind::Releases,
        [this, &closed] {
            m_ole->Close(OLECLOSE_NOSAVE);
            m_control = nullptr;
            m_ole = nullptr;
            closed = true;
        },
        [&gone] { gone = true; });
    unruly->onlyOn = kDispIdOnBeginPaint;
    DWORD cookie = 0;
    ASSERT_EQ(EventPoint()->Advise(unruly->GetUnknown(), &cookie), S_OK);
    auto after = Advise();
    unruly = nullptr;
    InvalidateRect(m_window, nullptr, TRUE);
    UpdateWindow(m_window);
    for (int i = 0; i < 1000 && !gone; ++i) {
        m_host.PumpUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(closed);
    EXPECT_TRUE(gone) << "the control is still there 10 s after the close";
    if (gone) {
        EXPECT_FALSE(after->EventsOf(kDispIdOnBeginPaint).empty());
    }
}

} // namespace
} // namespace controltest
