// The address monitor view's layer icon, as a host's layer list asks the built module for it.

#include "interfaces/addressmonitor/AddressMonitorInterfaces.h"
#include "platform/com/Apartment.h"
#include "testing/LayerIconProbe.h"

#include <gtest/gtest.h>

namespace {

TEST(AddressMonitorLayerIcon, TheViewHandsOutANewSixteenPixelIconPerCall) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const fixtures::LayerIcon icon = fixtures::ProbeLayerIcon("libfenmoor.so", CLSID_AMView);
    EXPECT_EQ(icon.result, S_OK);
    EXPECT_EQ(icon.width, 16);
    EXPECT_EQ(icon.height, 16);
    EXPECT_TRUE(icon.freshHandles);
    CoUninitialize();
}

} // namespace
