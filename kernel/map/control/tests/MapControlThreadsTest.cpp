// The control's layers are looked up on the paint thread while the host's thread inserts and
// removes layer views: the lookups see whole entries.

#include "testing/MapAssemblyFakes.h"
#include "testing/MapControlTestSupport.h"

#include <atomic>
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

} // namespace
} // namespace controltest
