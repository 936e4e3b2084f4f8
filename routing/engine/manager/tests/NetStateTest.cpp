#include "routing/engine/manager/DistanceManager.h"

#include "interfaces/roadeditor/NetStateInterfaces.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/DataAccessManagerHolder.h"
#include "platform/com/ComObject.h"
#include "routing/base/RtgException.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/SampleMap.h"
#include "testing/doubles/FakeEngine.h"
#include "testing/doubles/FakeNetState.h"
#include "testing/doubles/LayerManagementMocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace rtg {
namespace {

using testing::FakeNetState;
using testing::MockRouteLister;
using testing::MockRouter;
using ::testing::NiceMock;

constexpr mapfixture::BuildOptions kEquator{.originColumn = 16384, .originRow = 16384};

class NetStateTest : public ::testing::Test {
protected:
    NetStateTest()
        : runtime(scratch.Path()),
          manager(EngineFactories{[] { return std::make_unique<NiceMock<MockRouter>>(); },
                                  [] { return std::make_unique<NiceMock<MockRouteLister>>(); }},
                  &layerFactory) {
        const std::string folder = scratch.Path() + "/map";
        std::filesystem::create_directories(folder);
        const auto sketch = mapfixture::ParseSketch(mapfixture::SampleMapSketch());
        mapfixture::BuildMap(sketch, folder + "/", *RoutingDataAccess().Get()->GetFileCache(),
                             kEquator);
        manager.StartEngine(std::u16string(folder.begin(), folder.end()));
        state = MakeComObject<FakeNetState>();
        state->editor = reinterpret_cast<intptr_t>(&editorObject);
    }

    IUnknown* Unknown() const { return static_cast<INetState*>(state.Get()); }

    ScratchFolder scratch{"dmnet"};
    testing::PinnedRuntimeFolder runtime;
    testing::MockFactory layerFactory;
    CDistanceManager manager;
    ComPtr<FakeNetState> state;
    int editorObject = 0; // stands for the road editor's routing map data
};

TEST_F(NetStateTest, TheRoadEditorStateReachesTheEngineOnceUntilItChanges) {
    EngineFacade& facade = *manager.Facade();
    manager.UpdateNetState(Unknown(), false, true);
    EXPECT_EQ(reinterpret_cast<intptr_t>(facade.RoadEditor()), state->editor);
    EXPECT_TRUE(facade.RouterParams().m_bEnableRoadEditor);
    EXPECT_EQ(facade.RoadEditorAttributeSet(), 4);
    EXPECT_EQ(facade.RoadEditorTime(), 1678881600); // 2023-03-15 12:00
    EXPECT_EQ(state->putTimes, (std::vector<DATE>{45000.5}));
    EXPECT_EQ(state->updates, 1);
    EXPECT_TRUE(manager.Layers().m_REEnabled);

    // Unchanged: nothing is applied again, and the router still honours the road editor
    // after the next calculation's parameter reset.
    facade.ResetDefaults();
    manager.UpdateNetState(Unknown(), false, true);
    EXPECT_EQ(state->updates, 1);
    EXPECT_EQ(state->putTimes.size(), 1U);
    EXPECT_TRUE(facade.RouterParams().m_bEnableRoadEditor);

    // Another attribute set, or another time, is applied.
    state->attributeSet = 5;
    manager.UpdateNetState(Unknown(), false, true);
    EXPECT_EQ(facade.RoadEditorAttributeSet(), 5);
    state->time = 45001.0;
    manager.UpdateNetState(Unknown(), false, true);
    EXPECT_EQ(state->updates, 3);

    // Without the editor's time the manager's own counts; before 1970 it is 0 seconds.
    manager.SetRoadEditorTime(100.0);
    manager.UpdateNetState(Unknown(), false, false);
    EXPECT_EQ(state->putTimes.back(), 100.0);
    EXPECT_EQ(facade.RoadEditorTime(), 0);

    // No net state: the road editor is switched off and no layer access is used.
    manager.UpdateNetState(nullptr, false, false);
    EXPECT_EQ(facade.RoadEditor(), nullptr);
    EXPECT_FALSE(facade.RouterParams().m_bEnableRoadEditor);
    EXPECT_FALSE(manager.Layers().m_REEnabled);

    // The same state once more after the road editor was off: it is applied again.
    manager.UpdateNetState(Unknown(), false, false);
    EXPECT_EQ(reinterpret_cast<intptr_t>(facade.RoadEditor()), state->editor);
    EXPECT_TRUE(facade.RouterParams().m_bEnableRoadEditor);
    EXPECT_TRUE(manager.Layers().m_REEnabled);
    EXPECT_EQ(state->updates, 5);
}

TEST_F(NetStateTest, AFailingNetStateUpdateThrowsAndIsTriedAgain) {
    manager.UpdateNetState(Unknown(), false, true);
    state->attributeSet = 5;
    state->failUpdate = true;
    try {
        manager.UpdateNetState(Unknown(), false, true);
        FAIL() << "no exception";
    } catch (const RtgException& error) {
        EXPECT_EQ(std::string(ExtBSTR(error.Message()).ToNarrow()),
                  "Error on roadeditor NetState Update.");
    }
    // The failed state was never applied: the next calculation updates it.
    state->failUpdate = false;
    manager.UpdateNetState(Unknown(), false, true);
    EXPECT_EQ(state->updates, 3);
}

TEST_F(NetStateTest, TheDynamicLayerIsActivatedAtTheTimeInTheCalculationsDirection) {
    const std::string gl = scratch.Path() + "/gl";
    std::filesystem::create_directories(gl);
    std::ofstream(gl + "/qor_week_x_230313.bin") << ""; // Monday 13 March 2023
    ASSERT_TRUE(manager.Layers().SetGLLayerPath(gl));
    manager.SetRoadEditorTime(45000.5);

    // Not switched on, or not asked for: no dynamic layer.
    manager.UpdateNetState(nullptr, true, false);
    EXPECT_EQ(layerFactory.glTime, 0);
    manager.SetDynamicLayer(true);
    manager.UpdateNetState(nullptr, false, false);
    EXPECT_EQ(layerFactory.glTime, 0);

    // A departure time: forward.
    manager.General().IsTimeStartTime = true;
    manager.UpdateNetState(nullptr, true, false);
    EXPECT_NE(layerFactory.glTime, 0);
    EXPECT_FALSE(layerFactory.glArrival);
    EXPECT_EQ(layerFactory.direction, 0);
    EXPECT_EQ(manager.Facade()->RouterParams().m_nStartTime, 1678881600);

    // An arrival time: backward; with the road editor as well, its state is applied too.
    manager.General().IsTimeStartTime = false;
    manager.UpdateNetState(Unknown(), true, false);
    EXPECT_TRUE(layerFactory.glArrival);
    EXPECT_EQ(layerFactory.direction, 1);
    EXPECT_EQ(state->updates, 1);

    // A parameter file in force: no dynamic layer.
    layerFactory.glTime = 0;
    manager.SetUsesParameterFile(true);
    manager.UpdateNetState(nullptr, true, false);
    EXPECT_EQ(layerFactory.glTime, 0);
}

// The road editor's configuration from the request's options: the vehicle's blocking codes,
// the five restrictions (weight and axle load in tenths, each directional code a tenth of the
// plain one), heavy load and the hazardous goods.
TEST_F(NetStateTest, TheRoadEditorIsConfiguredFromTheDefaultSectionOptions) {
    CSectionOptions& defaults =
        const_cast<CSectionOptions&>(manager.SectionOptionsMap().Defaults());
    defaults.REAttributeOptions.assign(14, REAttributeOption{});
    defaults.REAttributeOptions[1] = REAttributeOption{1, 75};  // weight
    defaults.REAttributeOptions[2] = REAttributeOption{1, 255}; // width
    manager.General().Lkw = true;
    manager.General().GefGut = true;
    manager.ConfigureRoadEditor(Unknown());
    const std::vector<std::string> expected = {
        "segment 6 0 0 0 0", "no segment 5", "ferry 6 0 0", "no ferry 5",
        // height 0
        "no segment 20", "no segment 40", "no ferry 20",
        // weight 75: 7 and 0
        "segment 21 0 0 7 7", "segment 41 0 0 0 0", "ferry 21 0 7",
        // width 255: 255 and 25
        "segment 22 0 0 255 255", "segment 42 0 0 25 25", "ferry 22 0 255", "no segment 23",
        "no segment 43", "no ferry 23", "no segment 24", "no segment 44", "no ferry 24",
        // heavy load and hazardous to waters off, hazardous goods on
        "no segment 48", "no ferry 48", "no segment 45", "no ferry 45", "segment 46 0 0 0 0",
        "ferry 46 0 0", "segment 65 -100 -100 0 0", "ferry 65 -100 -100"};
    EXPECT_EQ(state->configured, expected);

    // A car blocks 5 and frees 6; the waters flag blocks 45 with 2501.
    state->configured.clear();
    manager.General().Lkw = false;
    manager.General().GefGut = false;
    manager.General().H2OGef = true;
    manager.ConfigureRoadEditor(Unknown());
    ASSERT_GE(state->configured.size(), 4U);
    EXPECT_EQ(state->configured[0], "segment 5 0 0 0 0");
    EXPECT_EQ(state->configured[1], "no segment 6");
    EXPECT_NE(
        std::find(state->configured.begin(), state->configured.end(), "segment 45 2501 2501 0 0"),
        state->configured.end());
    EXPECT_EQ(state->configured.back(), "no ferry 46");

    // Values beyond the road editor's 16 bits: the largest and smallest value, not a wrapped
    // one (a height of 70000 would otherwise read 4464); the directional code takes a tenth of
    // the value before it is limited, as the layer management does.
    struct Beyond {
        int32_t option; // position of the attribute option
        int32_t value;
        std::string plain;
        std::string directional;
    };
    for (const Beyond& b :
         {Beyond{0, 70000, "segment 20 0 0 32767 32767", "segment 40 0 0 7000 7000"},
          Beyond{1, 400000, "segment 21 0 0 32767 32767", "segment 41 0 0 4000 4000"},
          Beyond{3, -70000, "segment 23 0 0 -32768 -32768", "segment 43 0 0 -7000 -7000"},
          Beyond{4, 327670, "segment 24 0 0 32767 32767", "segment 44 0 0 3276 3276"},
          Beyond{2, 3276800, "segment 22 0 0 32767 32767", "segment 42 0 0 32767 32767"}}) {
        SCOPED_TRACE(b.plain);
        defaults.REAttributeOptions.assign(14, REAttributeOption{});
        defaults.REAttributeOptions[static_cast<size_t>(b.option)] = REAttributeOption{1, b.value};
        state->configured.clear();
        manager.ConfigureRoadEditor(Unknown());
        const auto at = std::find(state->configured.begin(), state->configured.end(), b.plain);
        ASSERT_NE(at, state->configured.end());
        ASSERT_NE(at + 1, state->configured.end());
        EXPECT_EQ(*(at + 1), b.directional);
    }

    // Automatic configuration not allowed: nothing.
    state->configured.clear();
    manager.General().AllowAutomaticConfiguration = false;
    manager.ConfigureRoadEditor(Unknown());
    EXPECT_TRUE(state->configured.empty());
    manager.General().AllowAutomaticConfiguration = true;

    // With a parameter file: nothing with a net state; without one the file's router
    // parameters stop using the road editor.
    manager.SetUsesParameterFile(true);
    manager.ConfigureRoadEditor(Unknown());
    EXPECT_TRUE(state->configured.empty());
    manager.FileParameters().RouterParams().m_bEnableRoadEditor = true;
    manager.ConfigureRoadEditor(nullptr);
    EXPECT_FALSE(manager.FileParameters().RouterParams().m_bEnableRoadEditor);
    manager.SetUsesParameterFile(false);
    manager.FileParameters().RouterParams().m_bEnableRoadEditor = true;
    manager.ConfigureRoadEditor(nullptr);
    EXPECT_TRUE(manager.FileParameters().RouterParams().m_bEnableRoadEditor);
}

} // namespace
} // namespace rtg
