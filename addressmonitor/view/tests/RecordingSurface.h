/*
 * Stands in for a drawing surface and a clip, so that tests can compare what was drawn and
 * reserved with plain lists of strings. Each recorded drawing call becomes one line in calls, in
 * the order it was made, while accepted shapes go to the clip's own reserved list. The clip
 * formats its rectangles with the surface's Rect, so both logs write coordinates alike. Surfaces
 * given the same list append to one common sequence, which shows the order of calls across them.
 */
#pragma once
// A symbol surface that records the drawing calls as text, and a clip that records what is
// reserved in it, for the tests of the view's symbols, labels and drawing step.

#include "addressmonitor/view/SymbolDrawing.h"
#include "platform/com/ComObject.h"
#include "testing/doubles/FakeNotUsed.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace viewtest {

// Records the drawing calls as text, into its own list or the one given; every character of a
// text is 7 pixels wide and 10 high.
class RecordingSurface : public addressmonitor::SymbolSurface {
public:
    // With a log given, calls refers to the caller's list, which must outlive the surface;
    // otherwise it refers to m_own.
    explicit RecordingSurface(double factor, std::vector<std::string>* log = nullptr)
        : calls(log != nullptr ? *log : m_own), m_factor(factor) {}
    // A copied surface would keep a reference to the first one's list and could outlive it, hence
    // no copying.
    RecordingSurface(const RecordingSurface&) = delete;
    RecordingSurface& operator=(const RecordingSurface&) = delete;

    double Factor() const override { return m_factor; }
    // Colours appear as decimal COLORREF values with red in the low byte: a red pen of width 1 and
    // a white brush give "pen 1 255 brush 16777215".
    void SelectPenAndBrush(int width, COLORREF pen, COLORREF brush) override {
        Add("pen " + std::to_string(width) + " " + std::to_string(pen) + " brush " +
            std::to_string(brush));
    }
    // Restoring, text style and background mode leave no line, so expected logs do not list them.
    void RestorePenAndBrush() override {}
    void SelectFont(const LOGFONTW& font) override { Add("font " + std::to_string(font.lfHeight)); }
    void RestoreFont() override {}
    void SetTextStyle(COLORREF, int, UINT) override {}
    void SetBackgroundMode(int) override {}
    // The size depends on neither font nor factor, which keeps expected positions easy to work
    // out: "shop" is 28 x 10, an empty text 0 x 10.
    SIZE TextExtent(std::u16string_view text) override {
        return SIZE{static_cast<LONG>(7 * text.size()), 10};
    }
    // Each UTF-16 unit is narrowed to one char, so expected texts should be plain ASCII.
    void TextOut(int x, int y, std::u16string_view text) override {
        Add("text " + std::to_string(x) + "," + std::to_string(y) + " " +
            std::string(text.begin(), text.end()));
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

private:
    // Keep this ahead of calls, which may refer to it: members are initialised in the order of
    // their declaration.
    std::vector<std::string> m_own;

public:
    std::vector<std::string>& calls;

private:
    void Add(std::string call) { calls.push_back(std::move(call)); }
    double m_factor;
};

// Records the reserved shapes; a rectangle that overlaps an earlier one is refused.
class RecordingClip : public ComObject<RecordingClip, IClip> {
public:
    // Frees the space but keeps the reserved log, which therefore covers the time before and after
    // a Clear.
    HRESULT Clear() override {
        rects.clear();
        return S_OK;
    }
    // Edges that only touch do not overlap: after 0,0,10,10 the rectangle 10,0,20,10 is accepted,
    // but 9,0,20,10 is refused. A refusal is S_FALSE, which is still a success code, so callers
    // have to compare with S_OK; it leaves no entry in either list.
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
        // Only the number of points and the first one are logged, so at least one point is needed.
        // Polygons do not enter rects and never block a later rectangle.
        reserved.push_back("polygon " + std::to_string(count) + " from " +
                           std::to_string(points[0].x) + "," + std::to_string(points[0].y));
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(text(const RECT*, EClipFlags, RECT*))
    CARTAVION_FAKE_NOT_USED(get_AdditionalSpace(LONG*))
    HRESULT put_AdditionalSpace(LONG) override { return S_OK; }
    CARTAVION_FAKE_NOT_USED(get_CheckSpace(LONG*))
    HRESULT put_CheckSpace(LONG) override { return S_OK; }
    std::vector<RECT> rects;
    std::vector<std::string> reserved;
};

} // namespace viewtest
