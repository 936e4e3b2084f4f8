#pragma once
// The clip object: the occupied area of a drawing in device pixels, so that the symbols and
// texts of layers do not overlap. A map view creates one per view and hands it to its layer
// views. Identifiers and method order are a binary contract: never reorder.
//
// Rectangles are device pixels {left, top, right, bottom} with y growing downward; a
// rectangle holds the pixels left <= x < right, top <= y < bottom. Results: S_OK free (or done),
// S_FALSE taken, E_ABORT when a region cannot be built or combined, E_FAIL on any other fault,
// E_POINTER for a null rectangle. Used on the thread that paints the view.

#include "platform/base/Rect.h"
#include "platform/com/Unknown.h"

#include <cstdint>

inline constexpr CLSID CLSID_Clip = MakeGuid("4211F4B5-63AD-4653-8651-3AF0ED6CFB20");
inline constexpr IID IID_IClip = MakeGuid("B7AFBCD0-40BB-4377-BFF4-586924C477BD");

// Combinable request flags.
enum EClipFlags : int32_t {
    clpCHECK = 1,       // is the shape free?
    clpINSERT = 2,      // add the shape
    clpARRANGE = 4,     // texts: look for a free position beside the symbol
    clpCHECKINSIDE = 8, // the check asks whether the shape lies inside the occupied area
    clpREMOVE = 16,     // take the shape out (clpINSERT wins when both are set)
};

class IClip : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IClip;
    using Base = IUnknown;

    // Empties the occupied area.
    virtual HRESULT Clear() = 0;
    virtual HRESULT Rectangle(const RECT* rect, EClipFlags flags) = 0;
    // The ellipse inscribed in the rectangle.
    virtual HRESULT Ellipse(const RECT* rect, EClipFlags flags) = 0;
    // The polygon of count points (winding rule), without margins.
    virtual HRESULT Polygon(const POINT* points, LONG count, EClipFlags flags) = 0;
    // A text rectangle beside a symbol rectangle; with clpARRANGE the text rectangle is moved
    // to the first free position, and S_FALSE leaves it as passed.
    virtual HRESULT text(const RECT* symbol, EClipFlags flags, RECT* textRect) = 0;
    // Margin added on every side of a shape before it is inserted or removed.
    virtual HRESULT get_AdditionalSpace(LONG* pixels) = 0;
    virtual HRESULT put_AdditionalSpace(LONG pixels) = 0;
    // Margin added on every side of a shape before it is checked.
    virtual HRESULT get_CheckSpace(LONG* pixels) = 0;
    virtual HRESULT put_CheckSpace(LONG pixels) = 0;

protected:
    ~IClip() = default;
};
