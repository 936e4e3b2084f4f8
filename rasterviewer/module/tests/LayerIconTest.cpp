// The raster view's layer icon, as a host's layer list asks the built module for it (the kernel
// registered beside it serves the view's detail object).

#include "interfaces/rasterviewer/RasterViewerInterfaces.h"
#include "platform/com/Apartment.h"
#include "testing/LayerIconProbe.h"

#include <gtest/gtest.h>

namespace {

TEST(RasterViewerLayerIcon, TheViewHandsOutANewIconOfSixteenByFifteenPixelsPerCall) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const fixtures::LayerIcon icon =
        fixtures::ProbeLayerIcon("libpixadel.so", CLSID_RVView, {"libcorvane.so"});
    EXPECT_EQ(icon.result, S_OK);
    EXPECT_EQ(icon.width, 16);
    EXPECT_EQ(icon.height, 15);
    EXPECT_TRUE(icon.freshHandles);
    CoUninitialize();
}

} // namespace
