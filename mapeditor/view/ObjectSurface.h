#pragma once
// What the map editor view draws its objects on: the object's pen and brush with opacity and
// hatch, translucent fills, fixed pens and brushes, fonts, raster operations, shapes, texts and
// pictures. GdiObjectSurface draws on a device context through the view's canvas (colours
// mapped by its brightness, pen widths and fonts scaled by its text scale); tests record the
// calls instead.
//
// Coordinates are device pixels. Pens, brushes and fonts are pushed and popped: a pop selects
// the previous object back and deletes the one made by the push. Every push is popped by its
// caller before the object's drawing ends.
//
// Threads: the paint thread of the view.

#include "common/bstr/ExtBSTR.h"
#include "common/draw/GdiBitmap.h"
#include "common/draw/GdiCanvas.h"

#include <memory>
#include <string_view>
#include <vector>

namespace meview {

// Modes of FillShape: an ellipse or a rectangle in the box of two points, else a polygon.
inline constexpr int kFillEllipse = 42;
inline constexpr int kFillRectangle = 43;
inline constexpr int kFillPolygon = 0;

class ObjectSurface {
public:
    virtual ~ObjectSurface() = default;

    // The text scale s of the target device.
    virtual double Scale() const = 0;
    // A context on which texts are measured with the selected font (never null).
    virtual HDC MeasureContext() const = 0;

    // The object's pen and brush: nothing unless 0 <= opacity <= 1 and -1 <= hatch <= 5. A
    // hatch 0 to 5 sets the background mode (OPAQUE at opacity 1, else TRANSPARENT) and the
    // background colour to `colour`, and takes a hatch brush in `hatchColour`; -1 a solid
    // brush of `colour`.
    virtual void SelectPenAndBrush(double opacity, COLORREF pen, COLORREF colour,
                                   COLORREF hatchColour, int hatch, int penStyle, int penWidth) = 0;
    // White background colour, the null pen and brush selected, the object's deleted.
    virtual void ReleasePenAndBrush() = 0;
    // A shape at an opacity: opaque once; translucent as a merged and a masked base, then
    // (unless the brush hatches) its outline, else the hatch over the base. Nothing without
    // points or outside the ranges of SelectPenAndBrush.
    virtual void FillShape(int mode, const POINT* points, int count, double opacity, int hatch) = 0;
    virtual void Polyline(const POINT* points, int count) = 0;

    virtual void PushPen(int style, int width, COLORREF colour) = 0;
    virtual void PushStockPen(int kind) = 0;
    virtual void PushBrush(COLORREF colour) = 0;
    virtual void PushStockBrush(int kind) = 0;
    virtual void PopPen() = 0;
    virtual void PopBrush() = 0;
    // The font scaled by the text scale times factor.
    virtual void PushFont(const LOGFONTW& font, double factor) = 0;
    virtual void PopFont() = 0;

    // Each returns nothing; SetRop2 the previous mode.
    virtual int SetRop2(int mode) = 0;
    virtual void SetBkMode(int mode) = 0;
    virtual void SetBkColor(COLORREF colour) = 0;
    virtual void SetTextColor(COLORREF colour) = 0;
    virtual void SetTextAlign(UINT align) = 0;

    virtual SIZE TextExtent(std::u16string_view text) = 0;
    virtual void TextOut(int x, int y, std::u16string_view text) = 0;
    virtual void TextOutHalo(COLORREF colour, int x, int y, std::u16string_view text,
                             bool halo) = 0;
    // DT_CALCRECT changes rect.
    virtual void DrawText(std::u16string_view text, RECT& rect, UINT format) = 0;
    virtual void Rectangle(int left, int top, int right, int bottom) = 0;
    virtual void Ellipse(int left, int top, int right, int bottom) = 0;
    virtual void RoundRect(int left, int top, int right, int bottom, int width, int height) = 0;
    virtual void Polygon(const POINT* points, int count) = 0;
    virtual void Line(POINT from, POINT to) = 0;

    // The picture that DrawPicture draws: an image file, or a bitmap resource of the module.
    // False when it cannot be loaded; size receives the picture's size.
    virtual bool LoadPicture(const ExtBSTR& file, COLORREF transparent, SIZE& size) = 0;
    virtual bool LoadResourcePicture(const char* name, COLORREF transparent, SIZE& size) = 0;
    // The loaded picture stretched to the box, its transparent colour left out.
    virtual void DrawPicture(int x, int y, int width, int height) = 0;
};

class GdiObjectSurface : public ObjectSurface {
public:
    // dc and canvas are borrowed for the surface's life.
    GdiObjectSurface(HDC dc, GdiCanvas& canvas);
    ~GdiObjectSurface() override;
    GdiObjectSurface(const GdiObjectSurface&) = delete;
    GdiObjectSurface& operator=(const GdiObjectSurface&) = delete;

    double Scale() const override { return m_canvas.TextScale(); }
    HDC MeasureContext() const override { return m_dc; }
    void SelectPenAndBrush(double opacity, COLORREF pen, COLORREF colour, COLORREF hatchColour,
                           int hatch, int penStyle, int penWidth) override;
    void ReleasePenAndBrush() override;
    void FillShape(int mode, const POINT* points, int count, double opacity, int hatch) override;
    void Polyline(const POINT* points, int count) override;
    void PushPen(int style, int width, COLORREF colour) override;
    void PushStockPen(int kind) override;
    void PushBrush(COLORREF colour) override;
    void PushStockBrush(int kind) override;
    void PopPen() override;
    void PopBrush() override;
    void PushFont(const LOGFONTW& font, double factor) override;
    void PopFont() override;
    int SetRop2(int mode) override;
    void SetBkMode(int mode) override;
    void SetBkColor(COLORREF colour) override;
    void SetTextColor(COLORREF colour) override;
    void SetTextAlign(UINT align) override;
    SIZE TextExtent(std::u16string_view text) override;
    void TextOut(int x, int y, std::u16string_view text) override;
    void TextOutHalo(COLORREF colour, int x, int y, std::u16string_view text, bool halo) override;
    void DrawText(std::u16string_view text, RECT& rect, UINT format) override;
    void Rectangle(int left, int top, int right, int bottom) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void RoundRect(int left, int top, int right, int bottom, int width, int height) override;
    void Polygon(const POINT* points, int count) override;
    void Line(POINT from, POINT to) override;
    bool LoadPicture(const ExtBSTR& file, COLORREF transparent, SIZE& size) override;
    bool LoadResourcePicture(const char* name, COLORREF transparent, SIZE& size) override;
    void DrawPicture(int x, int y, int width, int height) override;

private:
    // An object selected over a previous one; `owned` is deleted when popped.
    struct Pushed {
        HGDIOBJ previous;
        HGDIOBJ owned;
    };
    void Push(std::vector<Pushed>& stack, HGDIOBJ object, bool owned);
    void Pop(std::vector<Pushed>& stack);
    void DrawFill(int mode, const POINT* points, int count);

    HDC m_dc;
    GdiCanvas& m_canvas;
    HGDIOBJ m_objectPen = nullptr;
    HGDIOBJ m_objectBrush = nullptr;
    bool m_hatchBrush = false;
    COLORREF m_brushColour = 0;
    COLORREF m_backgroundColour = 0;
    std::vector<Pushed> m_pens;
    std::vector<Pushed> m_brushes;
    std::vector<Pushed> m_fonts;
    std::unique_ptr<GdiBitmap> m_picture;
    COLORREF m_pictureTransparent = 0;
};

} // namespace meview
