/*
 * Checks the small text box that a map window shows at a point: how its text is split into rows,
 * where the box is placed, and who may replace or remove it. The window is an in-memory canvas, so
 * the tests read pixels and need no window system. Expected sizes are computed from text extents
 * measured with the same interface font, so they hold for whatever font is installed. Show and
 * Hide answer 0 when done, 1 for an unusable window and 2 when a tip of higher priority stands in
 * the way.
 */
#include "common/draw/MapTip.h"

#include "common/draw/SmoothText.h"
#include "testing/GdiTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A window without a window system: its client area is a white canvas.
class CanvasWindow final : public TipWindow {
public:
    CanvasWindow(int width, int height) : m_canvas(width, height) {}
    bool IsValid() const override { return m_valid; }
    // Hands out the canvas's own device context, which lives as long as the canvas; releasing it
    // therefore does nothing.
    HDC GetDC() override { return m_canvas.Dc(); }
    void ReleaseDC(HDC) override {}
    RECT ClientRect() const override { return {0, 0, m_canvas.Width(), m_canvas.Height()}; }

    gdi_test::Canvas m_canvas;
    // Tests switch this to imitate a window that has gone while a tip is still showing.
    bool m_valid = true;
};

// The interface font for the tests of this file.
class MapTipTest : public testing::Test {
protected:
    // The font has to exist before Extent or Show measure any text.
    void SetUp() override { CreateDefaultGuiFont(); }
    void TearDown() override { DeleteDefaultGuiFont(); }

    static SIZE Extent(const char16_t* text) {
        HDC screen = GetDC(nullptr);
        HGDIOBJ old = SelectObject(screen, DefaultGuiFont());
        SIZE size{};
        GdiCanvas::GetTextExtent(screen, text, size);
        // The previous font is selected back before the shared screen context is released.
        SelectObject(screen, old);
        ReleaseDC(nullptr, screen);
        return size;
    }

    // Rows inside the box (not its edges) that are black across the whole box.
    static std::vector<int> SeparatorRows(HDC dc, const RECT& box) {
        std::vector<int> rows;
        // The first and last rows are left out because the frame of the box would count as
        // separators.
        for (int y = box.top + 1; y < box.bottom - 1; ++y) {
            bool line = true;
            for (int x = box.left; x < box.right && line; ++x) {
                line = GetPixel(dc, x, y) == RGB(0, 0, 0);
            }
            if (line) {
                rows.push_back(y);
            }
        }
        return rows;
    }
};

} // namespace

TEST_F(MapTipTest, RepeatedAndEmptyLinesAreDropped) {
    CanvasWindow window(300, 200);
    MapTip tip;
    ASSERT_EQ(
        tip.Show(&window, POINT{10, 10}, ExtBSTR(u"Main St\n\nMain St\nmain st\nMain St"), 0, 0),
        0);
    // The empty line and the later copies of "Main St" are gone. The comparison is case-sensitive,
    // so "main st" stays, and the first occurrences keep their order.
    EXPECT_EQ(std::u16string(tip.Text().Get()), u"Main St\nmain st");
    const SIZE one = Extent(u"Main St");
    const SIZE two = Extent(u"main st");
    // The widest row sets the width, plus 6. Each row adds its text height plus 2, and the box one
    // more pixel.
    EXPECT_EQ(tip.Box().right - tip.Box().left, std::max(one.cx, two.cx) + 6);
    EXPECT_EQ(tip.Box().bottom - tip.Box().top, one.cy + 2 + two.cy + 2 + 1);
}

TEST_F(MapTipTest, EntriesAreRowsAndLinesAreSeparated) {
    const SIZE entry = Extent(u"One");
    struct Case {
        // "|" splits entries and a newline splits lines. Both give two rows and the same box
        // height, but only the newline draws a black line between them, one row height below the
        // top.
        const char16_t* text;
        std::vector<int> separators; // offsets from the box's top
    } cases[] = {
        {u"One|Two", {}},
        {u"One\nTwo", {static_cast<int>(entry.cy) + 2}},
    };
    for (const Case& c : cases) {
        CanvasWindow window(300, 200);
        MapTip tip;
        ASSERT_EQ(tip.Show(&window, POINT{20, 20}, ExtBSTR(c.text), 0, 0), 0);
        const RECT box = tip.Box();
        EXPECT_EQ(box.bottom - box.top, 2 * (entry.cy + 2) + 1);
        std::vector<int> offsets;
        for (int y : SeparatorRows(window.m_canvas.Dc(), box)) {
            offsets.push_back(y - box.top);
        }
        EXPECT_EQ(offsets, c.separators);
        EXPECT_EQ(GetPixel(window.m_canvas.Dc(), box.left + 1, box.bottom - 2),
                  MapTip::kBackground);
    }
}

TEST_F(MapTipTest, PlacementModesAndTheClientArea) {
    const SIZE size = Extent(u"Tip");
    // Width and height of a box with a single row, by the same sums as for several rows.
    const LONG w = size.cx + 6;
    const LONG h = size.cy + 3;
    // Modes 0 to 3 put the anchor at the top left, top right, bottom left and bottom right corner
    // of the box, and mode 4 at its centre. Halves are cut off after the sum: a width of 41 gives
    // 79 to 120 around 100. At an edge of the 200 by 200 client area the box is moved inward and
    // keeps its size; with the anchor at 195 it ends at 200.
    struct Case {
        const char* name;
        POINT anchor;
        int32_t mode;
        RECT box;
    } cases[] = {
        {"mode 0", {50, 50}, 0, {50, 50, 50 + w, 50 + h}},
        {"mode 1", {150, 50}, 1, {150 - w, 50, 150, 50 + h}},
        {"mode 2", {50, 150}, 2, {50, 150 - h, 50 + w, 150}},
        {"mode 3", {150, 150}, 3, {150 - w, 150 - h, 150, 150}},
        {"mode 4",
         {100, 100},
         4,
         {static_cast<LONG>(100 - w / 2.0), static_cast<LONG>(100 - h / 2.0),
          static_cast<LONG>(100 + w / 2.0), static_cast<LONG>(100 + h / 2.0)}},
        {"unknown mode as 0", {50, 50}, 7, {50, 50, 50 + w, 50 + h}},
        {"negative mode as 0", {50, 50}, -1, {50, 50, 50 + w, 50 + h}},
        {"right edge", {195, 50}, 0, {200 - w, 50, 200, 50 + h}},
        {"left edge, mode 3", {-30, 199}, 3, {0, 199 - h, w, 199}},
        {"bottom edge", {10, 190}, 0, {10, 200 - h, 10 + w, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasWindow window(200, 200);
        MapTip tip;
        ASSERT_EQ(tip.Show(&window, c.anchor, ExtBSTR(u"Tip"), c.mode, 0), 0);
        EXPECT_EQ(tip.Box().left, c.box.left);
        EXPECT_EQ(tip.Box().top, c.box.top);
        EXPECT_EQ(tip.Box().right, c.box.right);
        EXPECT_EQ(tip.Box().bottom, c.box.bottom);
    }
}

TEST_F(MapTipTest, PriorityDecidesWhoMayReplaceOrHideATip) {
    CanvasWindow window(200, 100);
    window.m_canvas.Paint({"rrrrrrrrrrrrrrrrrrrr"}, 0, 10);
    // Taken before any tip is drawn, as the reference for what hiding must bring back.
    const std::vector<uint32_t> before = window.m_canvas.Pixels();
    MapTip tip;
    EXPECT_EQ(tip.Hide(&window, 0), 0) << "nothing to hide";
    ASSERT_EQ(tip.Show(&window, POINT{5, 5}, ExtBSTR(u"High"), 0, 2), 0);
    // Priority 1 is below the 2 of the visible tip, so the call is refused, and text and position
    // stay those of "High".
    EXPECT_EQ(tip.Show(&window, POINT{50, 50}, ExtBSTR(u"Low"), 0, 1), 2);
    EXPECT_EQ(std::u16string(tip.Text().Get()), u"High");
    EXPECT_EQ(tip.Box().left, 5);
    EXPECT_EQ(tip.Hide(&window, 1), 2);
    EXPECT_TRUE(tip.IsVisible());
    // Equal priority is enough to replace a tip.
    ASSERT_EQ(tip.Show(&window, POINT{50, 50}, ExtBSTR(u"Same"), 0, 2), 0);
    EXPECT_EQ(std::u16string(tip.Text().Get()), u"Same");
    EXPECT_EQ(tip.Hide(&window, 5), 0);
    EXPECT_FALSE(tip.IsVisible());
    // Covers both places: the area under "High" had to be restored when "Same" replaced it, and
    // the area under "Same" when it was hidden.
    EXPECT_EQ(window.m_canvas.Pixels(), before) << "the window is as it was";
    EXPECT_EQ(tip.Hide(&window, 0), 0);
}

TEST_F(MapTipTest, InvalidWindowsAndDiscard) {
    CanvasWindow window(100, 100);
    MapTip tip;
    EXPECT_EQ(tip.Show(nullptr, POINT{0, 0}, ExtBSTR(u"x"), 0, 0), 1);
    window.m_valid = false;
    EXPECT_EQ(tip.Show(&window, POINT{0, 0}, ExtBSTR(u"x"), 0, 0), 1);
    window.m_valid = true;
    ASSERT_EQ(tip.Show(&window, POINT{0, 0}, ExtBSTR(u"x"), 0, 0), 0);
    window.m_valid = false;
    // Without a usable window the background cannot be painted back, so Hide fails and the tip
    // still counts as visible.
    EXPECT_EQ(tip.Hide(&window, 0), 1);
    EXPECT_TRUE(tip.IsVisible());
    const std::vector<uint32_t> drawn = window.m_canvas.Pixels();
    // Discard takes no window and only forgets the tip, so it also works after the window has
    // gone; the drawn pixels stay.
    tip.Discard();
    EXPECT_FALSE(tip.IsVisible());
    EXPECT_EQ(window.m_canvas.Pixels(), drawn) << "discarding paints nothing back";
    window.m_valid = true;
    // After the discard there is nothing left to hide, which counts as success.
    EXPECT_EQ(tip.Hide(&window, 0), 0);
}
