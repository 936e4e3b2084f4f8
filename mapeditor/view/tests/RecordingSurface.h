/*
 * Turns each drawing call into a string through a few private formatters and appends it to one
 * list, so the list keeps the order of the calls. Questions such as the scale, text sizes and
 * calculated text rectangles are answered with fixed rules and leave no line. Nothing is drawn,
 * and apart from the raster mode no earlier call changes a later answer. Tests compare whole
 * strings, so a change to a formatter changes the expected text of every call that uses it.
 */
#pragma once
// A drawing surface that writes each call with its arguments as one line of text, so that a
// test compares the calls an object's drawing makes. Texts measure 7 pixels per character and
// 13 high; pictures load from existing files (20 x 10) and from the resources "IDB_STDBMP" and
// "IDB_PINBMP" (21 x 21). Colours are written as hexadecimal 0xBBGGRR.

#include "mapeditor/view/ObjectSurface.h"
#include "platform/com/TextConvert.h"
#include "platform/gdi/Gdi.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace meviewtest {

class RecordingSurface : public meview::ObjectSurface {
public:
    // The scale is only handed back by Scale(); recorded coordinates are written as they arrive,
    // never multiplied by it.
    explicit RecordingSurface(double scale = 1.0) : m_scale(scale) {
        m_measure = CreateCompatibleDC(nullptr);
    }
    // A surface whose calls are copied to `keep` when it goes (a paint pass owns it).
    RecordingSurface(std::vector<std::string>& keep, double scale = 1.0) : RecordingSurface(scale) {
        // Only the address is held, so the vector must outlive the surface. It stays unchanged
        // until the destructor runs.
        m_keep = &keep;
    }
    ~RecordingSurface() override {
        DeleteDC(m_measure);
        // The assignment replaces whatever the vector held, so two surfaces sharing one vector
        // leave only the lines of the one destroyed last.
        if (m_keep != nullptr) {
            *m_keep = calls;
        }
    }
    // A copy would delete the same device context a second time.
    RecordingSurface(const RecordingSurface&) = delete;
    RecordingSurface& operator=(const RecordingSurface&) = delete;

    std::vector<std::string> calls;

    // Lines that begin with the prefix.
    std::vector<std::string> Starting(const std::string& prefix) const {
        // The prefix is compared as plain text, so "TextOut" also finds the TextOutHalo lines
        // while "TextOut(" does not. An empty prefix returns every line.
        std::vector<std::string> found;
        for (const auto& call : calls) {
            if (call.rfind(prefix, 0) == 0) {
                found.push_back(call);
            }
        }
        return found;
    }

    double Scale() const override { return m_scale; }
    // A real memory context: code that measures through it gets the sizes of its selected font,
    // not the fixed 7 by 13 of TextExtent.
    HDC MeasureContext() const override { return m_measure; }
    void SelectPenAndBrush(double opacity, COLORREF pen, COLORREF colour, COLORREF hatchColour,
                           int hatch, int penStyle, int penWidth) override {
        Log("SelectPenAndBrush(" + Num(opacity) + "," + Hex(pen) + "," + Hex(colour) + "," +
            Hex(hatchColour) + "," + std::to_string(hatch) + "," + std::to_string(penStyle) + "," +
            std::to_string(penWidth) + ")");
    }
    void ReleasePenAndBrush() override { Log("ReleasePenAndBrush"); }
    void FillShape(int mode, const POINT* points, int count, double opacity, int hatch) override {
        Log("FillShape(" + std::to_string(mode) + "," + Points(points, count) + "," + Num(opacity) +
            "," + std::to_string(hatch) + ")");
    }
    void Polyline(const POINT* points, int count) override {
        Log("Polyline(" + Points(points, count) + ")");
    }
    void PushPen(int style, int width, COLORREF colour) override {
        Log("PushPen(" + std::to_string(style) + "," + std::to_string(width) + "," + Hex(colour) +
            ")");
    }
    void PushStockPen(int kind) override { Log("PushStockPen(" + std::to_string(kind) + ")"); }
    void PushBrush(COLORREF colour) override { Log("PushBrush(" + Hex(colour) + ")"); }
    void PushStockBrush(int kind) override { Log("PushStockBrush(" + std::to_string(kind) + ")"); }
    void PopPen() override { Log("PopPen"); }
    void PopBrush() override { Log("PopBrush"); }
    // Only height, weight, face and factor are written, so fonts that differ in another field,
    // such as italic, give the same line.
    void PushFont(const LOGFONTW& font, double factor) override {
        Log("PushFont(" + std::to_string(font.lfHeight) + "," + std::to_string(font.lfWeight) +
            "," + com::ToUtf8(std::u16string(font.lfFaceName)) + "," + Num(factor) + ")");
    }
    void PopFont() override { Log("PopFont"); }
    // Returns the mode set before, as GDI does, so a caller that saves and restores it logs the
    // right value. The first call returns R2_COPYPEN; after SetRop2(7) the next one returns 7.
    int SetRop2(int mode) override {
        Log("SetRop2(" + std::to_string(mode) + ")");
        const int previous = m_rop;
        m_rop = mode;
        return previous;
    }
    void SetBkMode(int mode) override { Log("SetBkMode(" + std::to_string(mode) + ")"); }
    void SetBkColor(COLORREF colour) override { Log("SetBkColor(" + Hex(colour) + ")"); }
    void SetTextColor(COLORREF colour) override { Log("SetTextColor(" + Hex(colour) + ")"); }
    void SetTextAlign(UINT align) override { Log("SetTextAlign(" + std::to_string(align) + ")"); }
    // Counts UTF-16 units: "abc" is 21 wide, and a surrogate pair counts as two characters.
    SIZE TextExtent(std::u16string_view text) override {
        return {static_cast<LONG>(7 * text.size()), 13};
    }
    void TextOut(int x, int y, std::u16string_view text) override {
        Log("TextOut(" + std::to_string(x) + "," + std::to_string(y) + "," +
            com::ToUtf8(std::u16string(text)) + ")");
    }
    void TextOutHalo(COLORREF colour, int x, int y, std::u16string_view text, bool halo) override {
        Log("TextOutHalo(" + Hex(colour) + "," + std::to_string(x) + "," + std::to_string(y) + "," +
            com::ToUtf8(std::u16string(text)) + "," + (halo ? "halo" : "plain") + ")");
    }
    void DrawText(std::u16string_view text, RECT& rect, UINT format) override {
        // A calculation changes only the bottom edge and is not logged; the rectangle's width
        // plays no part. With 15 characters, (15 + 13) / 14 = 2 lines, so bottom is top + 26.
        if ((format & DT_CALCRECT) != 0) {
            // One line of 13 pixels per started 14 characters; empty: no height.
            const auto lines = static_cast<LONG>((text.size() + 13) / 14);
            rect.bottom = rect.top + 13 * lines;
            return;
        }
        Log("DrawText(" + com::ToUtf8(std::u16string(text)) + "," + Rect(rect) + "," +
            std::to_string(format) + ")");
    }
    void Rectangle(int left, int top, int right, int bottom) override {
        Log("Rectangle(" + Rect({left, top, right, bottom}) + ")");
    }
    void Ellipse(int left, int top, int right, int bottom) override {
        Log("Ellipse(" + Rect({left, top, right, bottom}) + ")");
    }
    void RoundRect(int left, int top, int right, int bottom, int width, int height) override {
        Log("RoundRect(" + Rect({left, top, right, bottom}) + "," + std::to_string(width) + "," +
            std::to_string(height) + ")");
    }
    void Polygon(const POINT* points, int count) override {
        Log("Polygon(" + Points(points, count) + ")");
    }
    void Line(POINT from, POINT to) override {
        Log("Line(" + Points(&from, 1) + "," + Points(&to, 1) + ")");
    }
    bool LoadPicture(const ExtBSTR& file, COLORREF transparent, SIZE& size) override {
        const std::string path =
            file.Get() == nullptr ? std::string() : com::ToUtf8(std::u16string(file.Get()));
        // Logged before the check, so failed attempts show up too. A null name counts as an empty
        // path and fails. On failure size keeps its value, and the error code form keeps a bad
        // path from throwing.
        Log("LoadPicture(" + path + "," + Hex(transparent) + ")");
        std::error_code error;
        if (path.empty() || !std::filesystem::is_regular_file(path, error)) {
            return false;
        }
        size = {20, 10};
        return true;
    }
    bool LoadResourcePicture(const char* name, COLORREF transparent, SIZE& size) override {
        Log(std::string("LoadResourcePicture(") + name + "," + Hex(transparent) + ")");
        size = {21, 21};
        return true;
    }
    // The line does not say which picture is drawn; that follows from the load line before it.
    void DrawPicture(int x, int y, int width, int height) override {
        Log("DrawPicture(" + std::to_string(x) + "," + std::to_string(y) + "," +
            std::to_string(width) + "," + std::to_string(height) + ")");
    }

private:
    void Log(std::string line) { calls.push_back(std::move(line)); }
    // Six digits without a prefix, blue first: pure red, RGB(255, 0, 0), is written as 0000FF.
    static std::string Hex(COLORREF colour) {
        char text[16];
        std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(colour));
        return text;
    }
    // %g drops trailing zeros and keeps six significant digits: 1.0 becomes "1", a third becomes
    // "0.333333".
    static std::string Num(double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", value);
        return text;
    }
    static std::string Rect(const RECT& r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," +
               std::to_string(r.right) + "," + std::to_string(r.bottom);
    }
    // Two points (1, 2) and (3, 4) give "[1:2 3:4]". With a count of 0 the pointer is not read and
    // the result is "[]".
    static std::string Points(const POINT* points, int count) {
        std::string text = "[";
        for (int i = 0; i < count; ++i) {
            text += (i == 0 ? "" : " ") + std::to_string(points[i].x) + ":" +
                    std::to_string(points[i].y);
        }
        return text + "]";
    }

    double m_scale;
    HDC m_measure;
    int m_rop = R2_COPYPEN;
    std::vector<std::string>* m_keep = nullptr;
};

} // namespace meviewtest
