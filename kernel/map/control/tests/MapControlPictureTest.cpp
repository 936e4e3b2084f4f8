// The map control's window picture of the sample map: what the renderer's label output adds
// to the streets and areas.

#include "testing/MapControlTestSupport.h"

namespace controltest {
namespace {

TEST_F(MapControlTest, TheTownNamesAreDrawnIntoTheWindow) {
    Create();
    PaintNow();
    // The sample's town names are black text; without them the picture has only a few black
    // pixels where thin lines cross. The last column and row are left out.
    RECT client{};
    GetClientRect(m_window, &client);
    HDC dc = GetDC(m_window);
    int black = 0;
    for (LONG y = 0; y + 1 < client.bottom; ++y) {
        for (LONG x = 0; x + 1 < client.right; ++x) {
            black += GetPixel(dc, x, y) == RGB(0, 0, 0) ? 1 : 0;
        }
    }
    ReleaseDC(m_window, dc);
    EXPECT_GT(black, 600);
}

} // namespace
} // namespace controltest
