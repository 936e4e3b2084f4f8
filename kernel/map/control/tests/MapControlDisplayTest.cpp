// The map control shown on an X display of the test's own (Xvfb): the display shows the
// control's picture, a right drag made on the display pans the map, and a right click opens
// the popup menu on the display, whose host entry reaches the host when it is clicked there.

#include "platform/base/Environment.h"
#include "platform/window/DisplayBackend.h"
#include "testing/MapControlTestSupport.h"
#include "testing/XvfbDisplay.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "testing/X11TestClient.h"

namespace {

constexpr auto kPatience = std::chrono::seconds(20);
constexpr int kMenuMargin = 3; // the display's menu layout: margin and item height
constexpr int kItemHeight = 20;
constexpr LONG kHostEntry = 1001; // the first command after the properties entry
constexpr DWORD kClockStep = 50;
constexpr DWORD kAnimationEnd = 2000;

class MapControlDisplayTest : public controltest::MapControlTest {
protected:
    static void SetUpTestSuite() { s_server = std::make_unique<fixtures::XvfbDisplay>(); }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override {
        if (!s_server->Running()) {
            GTEST_SKIP() << s_server->Problem();
        }
        MapControlTest::SetUp();
        platform::base::SetEnvironment("DISPLAY", s_server->Name().c_str());
        m_client = std::make_unique<fixtures::X11TestClient>(s_server->Name());
        ASSERT_TRUE(m_client->Connected());
    }
    void TearDown() override {
        MapControlTest::TearDown();
        platform::window::CloseDisplay();
        platform::base::ClearEnvironment("DISPLAY");
    }

    bool PumpUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < end) {
            m_host.Clock().Advance(kClockStep); // the host's clock drives the view's timers
            m_host.PumpUntilIdle();
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Shows the host window with the control on the display; its display window in m_shown.
    void ShowOnTheDisplay() {
        Create();
        // Closer than the whole map, which the view keeps to and no pan leaves.
        VARIANT missing;
        VariantInit(&missing);
        missing.vt = VT_ERROR;
        missing.scode = DISP_E_PARAMNOTFOUND;
        VARIANT_BOOL done = VARIANT_FALSE;
        m_control->ZoomIn(missing, &done);
        m_host.Clock().Advance(kAnimationEnd);
        m_host.PumpUntilIdle();
        PaintNow();
        std::string reason;
        ASSERT_TRUE(platform::window::ShowOnDisplay(m_host.Window(), &reason)) << reason;
        ASSERT_TRUE(PumpUntil([&] {
            m_shown = m_client->FindByTitle("Map view host");
            return m_shown != 0;
        }));
        m_control->put_Interruptable(VARIANT_TRUE);
    }

    bool DisplayShowsTheSurface() const {
        int width = 0;
        int height = 0;
        std::vector<uint32_t> surface;
        int shownWidth = 0;
        int shownHeight = 0;
        std::vector<uint32_t> shown;
        return platform::window::ReadWindowSurface(m_host.Window(), width, height, surface) &&
               m_client->ReadImage(m_shown, shownWidth, shownHeight, shown) &&
               width == shownWidth && height == shownHeight && surface == shown;
    }

    static std::unique_ptr<fixtures::XvfbDisplay> s_server;
    std::unique_ptr<fixtures::X11TestClient> m_client;
    ::Window m_shown = 0;
};

std::unique_ptr<fixtures::XvfbDisplay> MapControlDisplayTest::s_server;

TEST_F(MapControlDisplayTest, TheDisplayShowsTheControlsPicture) {
    ShowOnTheDisplay();
    EXPECT_TRUE(PumpUntil([&] { return DisplayShowsTheSurface(); }));
    // The picture is the map, not an empty window: more than one colour is shown.
    int width = 0;
    int height = 0;
    std::vector<uint32_t> shown;
    ASSERT_TRUE(m_client->ReadImage(m_shown, width, height, shown));
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    EXPECT_NE(std::count(shown.begin(), shown.end(), shown.front()),
              static_cast<std::ptrdiff_t>(shown.size()));
}

TEST_F(MapControlDisplayTest, ARightDragOnTheDisplayPansTheMap) {
    ShowOnTheDisplay();
    LONG before = 0;
    ASSERT_EQ(m_control->get_CenterX(&before), S_OK);
    m_client->SendButton(m_shown, 3, true, 400, 300);
    for (int x = 380; x >= 200; x -= 20) {
        m_client->SendMotion(m_shown, x, 300, Button3Mask);
    }
    m_client->SendButton(m_shown, 3, false, 200, 300, Button3Mask);
    LONG after = before;
    // Dragging the map to the left brings its eastern part into view.
    EXPECT_TRUE(PumpUntil([&] {
        m_control->get_CenterX(&after);
        return after > before && !Control().DisplayPainting();
    }));
    EXPECT_GT(after, before);
}

TEST_F(MapControlDisplayTest, ARightClickOpensThePopupMenuOnTheDisplay) {
    ShowOnTheDisplay();
    auto sink = Advise();
    sink->popupEntries = 1;
    sink->popupEntryText = u"Host entry";
    // A person clicks the host's entry, the second item, once the menu is on the display.
    const std::string display = s_server->Name();
    std::thread person([display] {
        fixtures::X11TestClient hand(display);
        ::Window popup = 0;
        for (int i = 0; i < 4000 && popup == 0; ++i) {
            popup = hand.FindOverrideRedirect();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const int y = kMenuMargin + kItemHeight + kItemHeight / 2;
        hand.SendMotion(popup, 30, y);
        hand.SendButton(popup, 1, true, 30, y);
        hand.SendButton(popup, 1, false, 30, y, Button1Mask);
    });
    m_client->SendButton(m_shown, 3, true, 300, 200);
    m_client->SendButton(m_shown, 3, false, 300, 200, Button3Mask);
    const bool commanded =
        PumpUntil([&] { return !sink->EventsOf(kDispIdOnPopupMenuCommand).empty(); });
    person.join();
    ASSERT_TRUE(commanded);
    const auto commands = sink->EventsOf(kDispIdOnPopupMenuCommand);
    ASSERT_EQ(commands.size(), 1U);
    ASSERT_EQ(commands[0].values.size(), 2U);
    EXPECT_EQ(commands[0].values[1], kHostEntry);
    EXPECT_EQ(m_client->FindOverrideRedirect(), 0UL);
}

} // namespace
