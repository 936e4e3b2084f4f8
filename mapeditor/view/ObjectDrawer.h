#pragma once
// Drawing one map editor object in a paint pass of the map editor view: the object's attributes
// become pen, brush, hatch, opacity, text colours and font; its shape is drawn by its type; a
// selected object gets a halo and, while an interactor is attached, editing handles; labels,
// number badges over stacked objects, pictures with their fallback bitmaps and push-pin labels.
//
// Input is one row of the paint query (ObjectRow): the six index values, the twenty record
// entries (attribute ids 0 to 17, MaxScale, the rotation angle) and the point list. Points of
// a geographic object (GeoFlag 0) are map units; of any other object pixel offsets from its
// reference point (Left_X, Top_Y), multiplied by the surface's scale s. Map units convert to
// pixels through the map view's transform (which may be null: points stay as they are).
//
// Colours: -1 means none (no pen colour, no background); TextColor is also the opacity in
// percent (-1 or null: opaque). A solid fill is always opaque. Sizes given in device units are
// multiplied by s and rounded half away from zero.
//
// A failure while drawing a shape (an exception) ends that shape silently: no label, the
// object's pen, brush and font still released.
//
// Threads: the paint thread; the drawer and the pass state are used by one pass at a time.

#include "interfaces/map/ClipInterfaces.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/mapeditor/MapEditorTypes.h"
#include "mapeditor/view/ObjectSurface.h"
#include "mapeditor/view/TextFont.h"
#include "platform/com/OwnedVariant.h"

#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace meview {

// The index columns of a paint row.
enum IndexColumn : int32_t {
    kIndexType = 0,
    kIndexLeft = 1,
    kIndexTop = 2,
    kIndexRight = 3,
    kIndexBottom = 4,
    kIndexCount = 5
};

struct ObjectRow {
    std::array<int32_t, 6> index{};
    std::array<OwnedVariant, 20> attributes; // record entries: ids 0 to 17, MaxScale, rotation
    std::vector<POINT> points;

    // An entry as an integer; `fallback` when it is null, empty or does not convert.
    int32_t Long(int32_t entry, int32_t fallback) const;
    // An entry as a text; empty when it is null or does not convert.
    std::u16string Text(int32_t entry) const;
    bool IsNull(int32_t entry) const;
};

// The view's settings that drawing reads.
struct DrawSettings {
    bool drawObjectText = false;
    double objectTextMaxScale = 0.0;
    COLORREF objectTextColour = 0x000000;
    COLORREF objectTextBkColour = 0xFFFFFF;
    COLORREF transparentColour = 0xFFFFFF;
    int32_t objectTextWidth = 100;
    bool objectTextLayout = false;
    EArrowPosition apexPosition = eaDefault;
    bool interactorAttached = false;
    TextFontRecord defaultFont;
    std::u16string imagePath;     // the model's picture folder, ending in a separator
    std::u16string pictureFolder; // the presenter's "MapEdit" folder, ending in a separator
    double mapScale = 0.0;
};

inline constexpr RECT kEmptyExtent{INT_MAX, INT_MAX, INT_MIN, INT_MIN};

// What lasts from one object to the next within a pass (stacks, labels) and from the selection
// pass to the object accessors (the extent).
struct PassState {
    RECT selectionExtent = kEmptyExtent; // device pixels
    int32_t stackCount = 1;
    POINT stackPosition{0, 0};    // map units
    std::vector<RECT> labelRects; // push-pin labels of this pass
};

// The pen style of an EPenStyle, the hatch of an EFillStyle (10 no fill, 17 solid), the
// DrawText flags of an ETextAlign.
int MapPenStyle(int32_t style);
int MapFillStyle(int32_t style);
UINT TextAlignFlags(int32_t align);
// Rounds half away from zero.
int32_t RoundHalfAway(double value);

class ObjectDrawer {
public:
    // Everything is borrowed for the drawer's life; transform and clip may be null.
    ObjectDrawer(ObjectSurface& surface, ITransform* transform, IClip* clip,
                 const DrawSettings& settings, PassState& pass);

    void DrawObject(const ObjectRow& row, bool selectionPass, const RECT& updateRect);
    // The number of stacked objects at a position in map units.
    void DrawCountBadge(POINT position, int32_t count);
    // Point 0 (head) or 1 of the row's points in pixels; the row must have two points.
    POINT ArrowEndPoint(const ObjectRow& row, bool head) const;

private:
    struct Shape {
        int32_t type;
        RECT box;  // map units
        POINT ref; // map units
        bool geographic;
        bool selected;
        bool fillPass;
        int32_t size;
    };
    void SetupObjectDC(int32_t type);
    void RestoreObjectDC(int32_t type);
    bool UsesTextSetup(int32_t type) const;
    void DrawShape(const Shape& shape, const RECT& updateRect);
    void DrawObjectText(int32_t type);
    void DrawPicture(const std::u16string& file, int32_t x, int32_t y, bool selected, bool pushpin);
    void DrawPushpin(int32_t x, int32_t y, bool selected);
    void DrawArrow(const Shape& shape);
    void DrawTranslucentLine(const std::vector<POINT>& points);
    void DrawHandles(const RECT& box, POINT ref, bool geographic, const RECT& updateRect);
    void SymbolSize(double scale, int32_t& width, int32_t& height) const;
    RECT PixelPointsRect(POINT ref) const;
    POINT ToPixels(POINT p) const;
    POINT ToMap(POINT p) const;
    std::vector<POINT> ShapePoints(bool geographic) const;
    void Extend(const RECT& rect);
    void Extend(const std::vector<POINT>& points);
    void Extend(POINT p) { Extend(RECT{p.x, p.y, p.x, p.y}); }

    ObjectSurface& m_surface;
    ITransform* m_transform;
    IClip* m_clip;
    const DrawSettings& m_settings;
    PassState& m_pass;
    const ObjectRow* m_row = nullptr;
    double m_s = 1.0;
    // The current object's drawing state.
    double m_opacity = 1.0;
    COLORREF m_brushColour = 0xFFFFFF;
    int m_hatch = -1;
    POINT m_textPosition{0, 0};
    bool m_drawObjectText = false;
    bool m_fontPushed = false;
};

} // namespace meview
