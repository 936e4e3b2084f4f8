/*
 * Puts a text box onto a window and takes it away again by copying back the pixels saved from
 * under it. Show first hides a visible tip, then stores the tidied text, anchor, mode and priority
 * in members, from which Draw works. Draw goes through the text twice, once to measure and once to
 * paint, and both passes must split it and step down alike or the rows leave the box. The visible
 * flag ties the calls together: Draw sets it as its last act, and Hide and Discard clear it.
 */
#include "common/draw/MapTip.h"

#include "common/draw/GdiCanvas.h"
#include "common/draw/SmoothText.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kHorizontalPadding = 6;
constexpr int kRowGap = 2;

// Keeps empty parts, so "a||b" gives "a", "" and "b", and an empty text gives one empty part;
// callers skip the empty ones themselves. The parts are views into the given text, which must
// outlive them.
std::vector<std::u16string_view> Split(std::u16string_view text, char16_t separator) {
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::u16string_view::npos ? end : end - start));
        if (end == std::u16string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// The lines drawn: those up to the first empty one.
std::vector<std::u16string_view> DrawnLines(std::u16string_view text) {
    std::vector<std::u16string_view> lines;
    // Show has already removed empty lines, so the break is met when the whole text is empty and
    // Split returns its single empty part.
    for (std::u16string_view line : Split(text, u'\n')) {
        if (line.empty()) {
            break;
        }
        lines.push_back(line);
    }
    return lines;
}

// The window's context for as long as it lives, with the default interface font selected.
class WindowDc {
public:
    explicit WindowDc(TipWindow& window) : m_window(window), m_dc(window.GetDC()) {
        if (m_dc && DefaultGuiFont()) {
            m_font = SelectObject(m_dc, DefaultGuiFont());
        }
    }
    // A copy would release the same context a second time.
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    ~WindowDc() {
        if (m_dc) {
            // The previous font goes back before the release, because the context may outlive this
            // object with whatever is selected in it.
            if (m_font) {
                SelectObject(m_dc, m_font);
            }
            m_window.ReleaseDC(m_dc);
        }
    }
    HDC Get() const { return m_dc; }

private:
    TipWindow& m_window;
    HDC m_dc;
    HGDIOBJ m_font = nullptr;
};

} // namespace

MapTip::MapTip() = default;

MapTip::~MapTip() = default;

int32_t MapTip::Show(TipWindow* window, POINT anchor, const ExtBSTR& text, int32_t mode,
                     int32_t priority) {
    if (!window || !window->IsValid()) {
        return 1;
    }
    // Only a refusal by priority stops the new tip. The old tip has to be off the window before
    // Draw saves the background, or its pixels would be saved as part of it.
    if (Hide(window, priority) == 2) {
        return 2;
    }
    std::vector<std::u16string_view> kept;
    const std::u16string_view given =
        text.Get() ? std::u16string_view(text.Get(), static_cast<size_t>(text.Length()))
                   : std::u16string_view();
    for (std::u16string_view line : Split(given, u'\n')) {
        // The comparison covers whole lines, so "a|b" and "a" are both kept, and the first of two
        // equal lines keeps its place.
        if (!line.empty() && std::find(kept.begin(), kept.end(), line) == kept.end()) {
            kept.push_back(line);
        }
    }
    // The kept views point into the caller's string, which may be m_text itself as Text() returns
    // it, so the joined copy is finished before m_text is replaced.
    std::u16string joined;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) {
            joined += u'\n';
        }
        joined += kept[i];
    }
    m_text = ExtBSTR(joined.c_str());
    m_anchor = anchor;
    m_mode = mode;
    m_priority = static_cast<int16_t>(priority);
    Draw(*window);
    return 0;
}

int32_t MapTip::Hide(TipWindow* window, int32_t priority) {
    if (!m_visible) {
        return 0;
    }
    // Both priorities are compared as 16-bit values, the width in which Show stores them. An equal
    // priority is enough to hide the tip.
    if (static_cast<int16_t>(priority) < m_priority) {
        return 2;
    }
    if (!window || !window->IsValid()) {
        return 1;
    }
    const WindowDc dc(*window);
    // On failure the tip still counts as visible and the saved background is kept, so Hide can be
    // called again.
    if (!dc.Get() || !m_background.Blit(dc.Get())) {
        return 1;
    }
    m_visible = false;
    return 0;
}

void MapTip::Discard() {
    if (m_visible) {
        m_background.Release();
        m_visible = false;
    }
}

void MapTip::Draw(TipWindow& window) {
    try {
        const WindowDc windowDc(window);
        HDC dc = windowDc.Get();
        if (!dc) {
            return;
        }
        const RECT client = window.ClientRect();
        const std::u16string_view text(m_text.Get() ? m_text.Get() : u"",
                                       static_cast<size_t>(std::max(0, m_text.Length())));
        const std::vector<std::u16string_view> lines = DrawnLines(text);

        // The width is that of the widest entry and the height the sum of all rows. Two entries 40
        // and 60 wide and 13 high give w = 66 and h = 2 * 15 + 1 = 31; mode 3 at anchor (100, 100)
        // then makes the box (34, 69, 100, 100).
        int widest = 0;
        int height = 0;
        for (std::u16string_view line : lines) {
            for (std::u16string_view entry : Split(line, u'|')) {
                if (entry.empty()) {
                    continue;
                }
                SIZE size{};
                GdiCanvas::GetTextExtent(dc, entry, size);
                widest = std::max<int>(widest, size.cx);
                height += size.cy + kRowGap;
            }
        }
        const int w = widest + kHorizontalPadding;
        const int h = height + 1;
        const int x = m_anchor.x;
        const int y = m_anchor.y;
        RECT box{};
        switch (m_mode) {
        case 1:
            box = {x - w, y, x, y + h};
            break;
        case 2:
            box = {x, y - h, x + w, y};
            break;
        case 3:
            box = {x - w, y - h, x, y};
            break;
        // The halves are taken as doubles so that an odd size is not lost: x = 100 and w = 65 give
        // 67 and 132, still 65 apart.
        case 4:
            box = {static_cast<LONG>(x - w / 2.0), static_cast<LONG>(y - h / 2.0),
                   static_cast<LONG>(x + w / 2.0), static_cast<LONG>(y + h / 2.0)};
            break;
        default: // 0, and modes no placement is known for
            box = {x, y, x + w, y + h};
            break;
        }
        // Into the client area; with the overflows of the box as placed, so that a box larger
        // than the area gets both shifts of an axis.
        const LONG overLeft = client.left - box.left;
        const LONG overTop = client.top - box.top;
        const LONG overRight = box.right - client.right;
        const LONG overBottom = box.bottom - client.bottom;
        LONG dx = 0;
        LONG dy = 0;
        if (overLeft > 0) {
            dx += overLeft;
        }
        if (overTop > 0) {
            dy += overTop;
        }
        // With a client area from 0 to 200, a box from 150 to 216 overflows by 16 and moves to 134
        // to 200.
        if (overRight > 0) {
            dx -= overRight;
        }
        if (overBottom > 0) {
            dy -= overBottom;
        }
        box = {box.left + dx, box.top + dy, box.right + dx, box.bottom + dy};
        m_box = box;

        // Must come after the box has its final place and before the first drawing call, since
        // these are the pixels Hide puts back.
        m_background.Create(dc, box, true, true);

        HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
        HBRUSH fill = CreateSolidBrush(m_backgroundColour);
        HGDIOBJ brush = SelectObject(dc, fill);
        Rectangle(dc, box.left, box.top, box.right, box.bottom);
        // A brush cannot be deleted while it is selected, so the stock null brush takes its place
        // first; the context's own brush returns at the end.
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        DeleteObject(fill);
        const int mode = SetBkMode(dc, TRANSPARENT);
        const COLORREF colour = SetTextColor(dc, m_textColour);

        // The top starts one pixel down, so the first separator falls on the box's upper border.
        // With two lines of one entry each, 13 high, the separators lie 0 and 15 pixels below the
        // top and the rows start at 1 and 16.
        RECT row{box.left, box.top + 1, box.right, box.bottom + 1};
        for (std::u16string_view line : lines) {
            MoveToEx(dc, box.left, row.top - 1, nullptr);
            LineTo(dc, box.right, row.top - 1);
            for (std::u16string_view entry : Split(line, u'|')) {
                if (entry.empty()) {
                    continue;
                }
                SIZE size{};
                GdiCanvas::GetTextExtent(dc, entry, size);
                DrawTextW(dc, entry.data(), static_cast<int>(entry.size()), &row,
                          DT_SINGLELINE | DT_CENTER | DT_NOPREFIX);
                // The same step as in the measuring pass; the two must change together.
                row.top += size.cy + kRowGap;
            }
        }
        SetTextColor(dc, colour);
        SetBkMode(dc, mode);
        SelectObject(dc, brush);
        SelectObject(dc, pen);
        m_visible = true;
    } catch (...) {
        // A tip that cannot be drawn stays invisible.
    }
}
