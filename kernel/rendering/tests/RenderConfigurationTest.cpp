#include "kernel/rendering/RenderConfiguration.h"

#include <gtest/gtest.h>

namespace {

TEST(RenderConfiguration, OwnsAnInitialisedManagerWithItsFontMapper) {
    CRenderConfiguration configuration;
    CGraphicEngineManager* manager = configuration.GetGraphicEngineManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->IsInitialized());
    EXPECT_EQ(manager->GetProjection()->GetDeviceWidth(), 100);
    EXPECT_NE(configuration.GetBitmapCollection(), nullptr);
    EXPECT_EQ(configuration.GetBitmapCollection()->GetCount(), 0);
    configuration.ResetFonts(); // selects the default labeler kind
    ASSERT_NE(manager->GetLabeler(), nullptr);
    EXPECT_EQ(manager->GetLabelerKind(), 1);
}

TEST(RenderConfiguration, DirectDeviceOutputForcesTheGdiLabelerAndRescalesFonts) {
    CRenderConfiguration configuration;
    configuration.ResetFonts();
    CGraphicEngineManager* manager = configuration.GetGraphicEngineManager();
    configuration.SetDirectDevice(true);
    EXPECT_EQ(manager->GetLabelerKind(), 1);
    EXPECT_EQ(manager->GetLabeler()->GetDirectDeviceFlag(), 1);
    EXPECT_EQ(configuration.GetFontMapper()->Settings().directDevice, 1);
    configuration.SetDirectDevice(false);
    EXPECT_EQ(manager->GetLabeler()->GetDirectDeviceFlag(), 0);
    configuration.SetRenderScale(2);
    EXPECT_EQ(configuration.GetFontMapper()->Settings().scale, 2);
    EXPECT_EQ(manager->GetLabeler()->GetScale(), 2);
}

} // namespace
