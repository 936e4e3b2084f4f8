// The town, street and area views' layer icons, as a host's layer list asks the built kernel module
// for them.

#include "kernel/layers/builtin/StandardPresenters.h"
#include "platform/com/Apartment.h"
#include "testing/LayerIconProbe.h"

#include <gtest/gtest.h>

namespace {

TEST(KernelLayerIcons, TheTownStreetAndAreaViewsHandOutANewSixteenPixelIconPerCall) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // An area view without a layer model shows the icon of other areas.
    for (const CLSID* view : {&builtinlayers::CLSID_TownView, &builtinlayers::CLSID_StreetView,
                              &builtinlayers::CLSID_PolylineView}) {
        const fixtures::LayerIcon icon = fixtures::ProbeLayerIcon("libcorvane.so", *view);
        EXPECT_EQ(icon.result, S_OK);
        EXPECT_EQ(icon.width, 16);
        EXPECT_EQ(icon.height, 16);
        EXPECT_TRUE(icon.freshHandles);
    }
    CoUninitialize();
}

} // namespace
