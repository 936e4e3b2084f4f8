// The town and street views' layer icons, as a host's layer list asks the built kernel module
// for them.

#include "kernel/layers/builtin/StandardPresenters.h"
#include "platform/com/Apartment.h"
#include "testing/LayerIconProbe.h"

#include <gtest/gtest.h>

namespace {

TEST(KernelLayerIcons, TheTownAndStreetViewsHandOutANewSixteenPixelIconPerCall) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    for (const CLSID* view : {&builtinlayers::CLSID_TownView, &builtinlayers::CLSID_StreetView}) {
        const fixtures::LayerIcon icon = fixtures::ProbeLayerIcon("libcorvane.so", *view);
        EXPECT_EQ(icon.result, S_OK);
        EXPECT_EQ(icon.width, 16);
        EXPECT_EQ(icon.height, 16);
        EXPECT_TRUE(icon.freshHandles);
    }
    CoUninitialize();
}

} // namespace
