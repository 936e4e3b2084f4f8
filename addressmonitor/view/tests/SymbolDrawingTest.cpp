// The symbols, count boxes and labels of the address monitor view, drawn into a recording
// surface with a recording clip.

#include "addressmonitor/view/SymbolDrawing.h"
#include "addressmonitor/geoindex/GeoIndexDB.h"
#include "platform/com/ComObject.h"
#include "testing/FakeNotUsed.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using addressmonitor::SymbolStyle;

std::string Narrow(std::u16string_view text) {
    return std::string(text.begin(), text.end());
}

// Records the drawing calls as text; every character of a text is 7 pixels wide and 10 high.
class RecordingSurface : public addressmonitor::SymbolSurface {
public:
    explicit RecordingSurface(double factor) : m_factor(factor) {}
    double Factor() const override { return m_factor; }
    void SelectPenAndBrush(int width, COLORREF pen, COLORREF brush) override {
        Add("pen " + std::to_string(width) + " " + std::to_string(pen) + " brush " +
            std::to_string(brush));
    }
    void RestorePenAndBrush() override {}
    void SelectFont(const LOGFONTW& font) override { Add("font " + std::to_string(font.lfHeight)); }
    void RestoreFont() override {}
    void SetTextStyle(COLORREF, int, UINT) override {}
    void SetBackgroundMode(int) override {}
    SIZE TextExtent(std::u16string_view text) override {
        return SIZE{static_cast<LONG>(7 * text.size()), 10};
    }
    void TextOut(int x, int y, std::u16string_view text) override {
        Add("text " + std::to_string(x) + "," + std::to_string(y) + " " + Narrow(text));
    }
    void Ellipse(int l, int t, int r, int b) override { Add("ellipse " + Rect(l, t, r, b)); }
    void Rectangle(int l, int t, int r, int b) override { Add("rectangle " + Rect(l, t, r, b)); }
    void Polygon(const POINT* points, int count) override {
        std::string line = "polygon";
        for (int i = 0; i < count; ++i) {
            line += " " + std::to_string(points[i].x) + "," + std::to_string(points[i].y);
        }
        Add(line);
    }
    void RoundRect(int l, int t, int r, int b, int w, int h) override {
        Add("roundrect " + Rect(l, t, r, b) + " " + std::to_string(w) + "," + std::to_string(h));
    }
    static std::string Rect(int l, int t, int r, int b) {
        return std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," +
               std::to_string(b);
    }
    std::vector<std::string> calls;

private:
    void Add(std::string call) { calls.push_back(std::move(call)); }
    double m_factor;
};

// Records the reserved shapes; a rectangle that overlaps an earlier one is refused.
class RecordingClip : public ComObject<RecordingClip, IClip> {
public:
    HRESULT Clear() override {
        rects.clear();
        return S_OK;
    }
    HRESULT Rectangle(const RECT* rect, EClipFlags) override {
        for (const RECT& r : rects) {
            if (rect->left < r.right && r.left < rect->right && rect->top < r.bottom &&
                r.top < rect->bottom) {
                return S_FALSE;
            }
        }
        rects.push_back(*rect);
        reserved.push_back(
            "rect " + RecordingSurface::Rect(rect->left, rect->top, rect->right, rect->bottom));
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(Ellipse(const RECT*, EClipFlags))
    HRESULT Polygon(const POINT* points, LONG count, EClipFlags) override {
        reserved.push_back("polygon " + std::to_string(count) + " from " +
                           std::to_string(points[0].x) + "," + std::to_string(points[0].y));
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(text(const RECT*, EClipFlags, RECT*))
    CARTAVION_FAKE_NOT_USED(get_AdditionalSpace(LONG*))
    CARTAVION_FAKE_NOT_USED(put_AdditionalSpace(LONG))
    CARTAVION_FAKE_NOT_USED(get_CheckSpace(LONG*))
    CARTAVION_FAKE_NOT_USED(put_CheckSpace(LONG))
    std::vector<RECT> rects;
    std::vector<std::string> reserved;
};

// Every shape at (100, 100) with size 12, at factors 1 and 1.5 (s 12 and 18).
TEST(SymbolDrawing, ShapesAndTheirReservations) {
    struct Case {
        int32_t shape;
        double factor;
        std::string drawn;
        std::string reserved; // empty: nothing
    };
    const std::vector<Case> cases = {
        {addressmonitor::fsCircle, 1.0, "ellipse 94,94,106,106", "rect 94,94,106,106"},
        {addressmonitor::fsCircle, 1.5, "ellipse 91,91,109,109", "rect 91,91,109,109"},
        {addressmonitor::fsEllipse, 1.0, "ellipse 93,95,107,105", ""},
        {addressmonitor::fsEllipse, 1.5, "ellipse 90,92,110,108", ""},
        {addressmonitor::fsTriangle, 1.0, "polygon 100,94 106,106 94,106", "polygon 3 from 100,94"},
        {addressmonitor::fsSquare, 1.0, "rectangle 94,94,106,106", ""},
        {addressmonitor::fsSquare, 1.5, "rectangle 91,91,109,109", ""},
        {addressmonitor::fsDiamond, 1.5, "polygon 100,91 109,100 100,109 91,100",
         "polygon 4 from 100,91"},
        {addressmonitor::fsPentagon, 1.0, "polygon 100,93 107,99 104,106 96,106 93,99",
         "polygon 5 from 100,93"},
        {addressmonitor::fsHexagon, 1.5, "polygon 95,91 105,91 110,100 105,109 95,109 90,100",
         "polygon 6 from 95,91"},
        {addressmonitor::fsStar, 1.0,
         "polygon 100,92 102,98 107,98 103,101 104,106 100,103 96,106 97,101 93,98 98,98",
         "polygon 10 from 100,92"},
        {addressmonitor::fsStar, 1.5,
         "polygon 100,89 102,97 110,97 104,101 106,109 100,104 94,109 96,101 90,97 98,97",
         "polygon 10 from 100,89"},
        {addressmonitor::fsNone, 1.0, "", ""},
        {addressmonitor::fsPicture, 1.0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.shape) + " at " + std::to_string(c.factor));
        RecordingSurface surface(c.factor);
        ComPtr<RecordingClip> clip = MakeComObject<RecordingClip>();
        SymbolStyle style;
        style.shape = c.shape;
        style.size = 12;
        style.fill = 0x00FF00;
        style.pen = 0x000000;
        addressmonitor::DrawSymbol(surface, clip.Get(), 100, 100, style, u"", LOGFONTW{});
        if (c.drawn.empty()) {
            EXPECT_TRUE(surface.calls.empty());
        } else {
            ASSERT_EQ(surface.calls.size(), 2u);
            EXPECT_EQ(surface.calls[0], "pen 1 0 brush 65280");
            EXPECT_EQ(surface.calls[1], c.drawn);
        }
        EXPECT_EQ(clip->reserved.empty() ? "" : clip->reserved.front(), c.reserved);
        // Without a clip (coarse scales) nothing is reserved and the drawing is the same.
        RecordingSurface plain(c.factor);
        addressmonitor::DrawSymbol(plain, nullptr, 100, 100, style, u"", LOGFONTW{});
        EXPECT_EQ(plain.calls, surface.calls);
    }
}

TEST(SymbolDrawing, CountBoxReservesExactlyItsBox) {
    RecordingSurface surface(1.0);
    ComPtr<RecordingClip> clip = MakeComObject<RecordingClip>();
    LOGFONTW font;
    font.lfHeight = -12;
    SymbolStyle style;
    style.shape = addressmonitor::fsNumber;
    addressmonitor::DrawSymbol(surface, clip.Get(), 50, 40, style, u"23", font);
    // Text 14 x 10: origin (43, 35).
    const std::vector<std::string> expected = {"font -12", "pen 1 0 brush 16777215",
                                               "roundrect 40,34,60,46 5,5", "text 43,35 23"};
    EXPECT_EQ(surface.calls, expected);
    ASSERT_EQ(clip->reserved.size(), 1u);
    EXPECT_EQ(clip->reserved[0], "rect 40,34,60,46");
}

TEST(SymbolDrawing, LabelLinesFollowTheScale) {
    struct Case {
        double scale;
        int lines;
    };
    for (const Case& c :
         {Case{30000, 1}, Case{20000, 2}, Case{10000, 2}, Case{5000, 3}, Case{100, 3}}) {
        EXPECT_EQ(addressmonitor::LabelLineCount(c.scale, 20000, 5000), c.lines) << c.scale;
    }
}

TEST(SymbolDrawing, LabelsSkipEmptyLinesAndOverlaps) {
    RecordingSurface surface(1.0);
    ComPtr<RecordingClip> clip = MakeComObject<RecordingClip>();
    addressmonitor::LabelStyle style;
    style.font.lfHeight = -9;
    style.background = 0xEEEEEE;
    const std::array<std::u16string, 3> lines = {u"Kiosk", u"", u"Berlin"};
    ASSERT_TRUE(addressmonitor::DrawLabel(surface, *clip, 100, 100, 12, lines, 3, style));
    // W = 42 + 6 = 48, H = 30, top 100 + 6 + 3 = 109, left 100 - 24 = 76; the empty second
    // line takes no room, so the third sits right below the first.
    const std::vector<std::string> expected = {"font -9",
                                               "pen 1 0 brush 15658734",
                                               "roundrect 76,109,124,120 5,5",
                                               "text 100,109 Kiosk",
                                               "pen 1 0 brush 15658734",
                                               "roundrect 76,119,124,130 5,5",
                                               "text 100,119 Berlin"};
    EXPECT_EQ(surface.calls, expected);
    ASSERT_EQ(clip->reserved.size(), 1u);
    EXPECT_EQ(clip->reserved[0], "rect 76,109,124,139");

    // A second label over the first is not drawn.
    RecordingSurface second(1.0);
    EXPECT_FALSE(addressmonitor::DrawLabel(second, *clip, 110, 105, 12, lines, 1, style));
    EXPECT_EQ(second.calls, std::vector<std::string>{"font -9"});
}

} // namespace

namespace {

// Halo 22 (radius 11) about a symbol at (100, 100).
TEST(SpiderLines, EndOnTheHaloTowardsTheCentre) {
    struct Case {
        POINT centre;
        LONG x;
        LONG y;
    };
    for (const Case& c : {Case{{100, 40}, 100, 90},    // centre above: the top edge
                          Case{{100, 160}, 100, 110},  // centre below: the bottom edge
                          Case{{40, 100}, 90, 100},    // centre left
                          Case{{160, 100}, 110, 100},  // centre right
                          Case{{160, 160}, 107, 107}}) // diagonal: 100 + 11 / sqrt 2 = 107.8
    {
        const POINT end = addressmonitor::SpiderLineEnd(POINT{100, 100}, c.centre, 22);
        EXPECT_EQ(end.x, c.x) << c.centre.x << "," << c.centre.y;
        EXPECT_EQ(end.y, c.y) << c.centre.x << "," << c.centre.y;
    }
}

} // namespace
