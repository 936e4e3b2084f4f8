/*
 * Draws single objects on a surface that records its calls as text, and compares those texts with
 * the expected ones. Row builds an object as the paint query would deliver it, and Draw sends it
 * through an ObjectDrawer to a fresh RecordingSurface. Settings and pass state belong to the
 * fixture and last through all drawings of one test, which is how push pin labels learn of earlier
 * ones. The expected numbers are pixels: map (100, 900) is pixel (20, 20). The last test checks
 * the style mappings and rounding without drawing.
 */
#include "mapeditor/view/ObjectDrawer.h"

#include "mapeditor/view/tests/RecordingSurface.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/LinearTransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace {

using meview::DrawSettings;
using meview::ObjectDrawer;
using meview::ObjectRow;
using meview::PassState;
using meviewtest::RecordingSurface;

using Value = std::variant<int32_t, std::u16string>;

// A row of the paint query: geographic, black solid pen of width 1, no fill, no background,
// opaque, left-top aligned, unless `values` says otherwise.
ObjectRow Row(int32_t type, RECT box, std::vector<POINT> points,
              const std::map<int32_t, Value>& values = {}) {
    std::map<int32_t, Value> all{{ftID, 1},
                                 {ftGEOFLAG, 0},
                                 {ftPENCOLOR, 0},
                                 {ftBRUSHCOLOR, 0xFFFFFF},
                                 {ftPENWIDTH, 1},
                                 {ftPENSTYLE, pstSOLID},
                                 {ftFILLSTYLE, flNULL},
                                 {ftTEXTCOLOR, -1},
                                 {ftBKCOLOR, -1},
                                 {ftTEXTALIGN, taLEFT},
                                 {ftOBJECTALIGN, oaHLEFT | oaVTOP},
                                 {ftSTRETCH, 0},
                                 {ftLAYER, 1}};
    // Assigning through the map replaces a default or adds an id that has none, such as ftTEXTOUT,
    // so a test names only what differs.
    for (const auto& [id, value] : values) {
        all[id] = value;
    }
    ObjectRow row;
    row.index = {type,      box.left,   box.top,
                 box.right, box.bottom, static_cast<int32_t>(points.size())};
    for (const auto& [id, value] : all) {
        // The id itself is the index into the row's attributes, so an id must lie within that
        // array. Ids that are in neither map keep the variant they were created with.
        VARIANT& v = row.attributes[static_cast<size_t>(id)].Get();
        if (const auto* number = std::get_if<int32_t>(&value)) {
            v.vt = VT_I4;
            v.lVal = *number;
        } else {
            const auto& text = std::get<std::u16string>(value);
            v.vt = VT_BSTR;
            // The string is allocated with its explicit length and handed to the row's variant, so
            // the text need not outlive this call.
            v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        }
    }
    row.points = std::move(points);
    return row;
}

// Draws rows on a recording surface; 5 map units are one pixel, map (0, 1000) is pixel (0, 0).
class Drawing : public ::testing::Test {
protected:
    Drawing() {
        // A pixel is (x / 5, (1000 - y) / 5), since map y grows upward and pixel y downward. The
        // box {100, 900, 200, 800} therefore covers pixels 20 to 40 both ways.
        m_transform->unitsPerPixel = 5;
        m_transform->originY = 1000;
        // Labels depend on this scale: a test that sets objectTextMaxScale to 5000 is below the
        // limit, one that sets it to 0 is above it.
        m_settings.mapScale = 1000.0;
        m_settings.defaultFont.height = -12;
        m_settings.defaultFont.face = "Arial";
    }
    // The returned reference is valid only until the next Draw, which replaces the surface, so
    // check one drawing before making another. The drawer is new on each call too, and only
    // m_settings and m_pass carry over. The view is the map area from (0, 1000) to (1000, 0), 200
    // pixels each way.
    RecordingSurface& Draw(const ObjectRow& row, bool selectionPass = false, double scale = 1.0) {
        m_surface = std::make_unique<RecordingSurface>(scale);
        ObjectDrawer drawer(*m_surface, m_transform.Get(), nullptr, m_settings, m_pass);
        drawer.DrawObject(row, selectionPass, RECT{0, 1000, 1000, 0});
        return *m_surface;
    }
    // Counts by prefix, so "TextOut" would also count a TextOutHalo call.
    static size_t Count(const RecordingSurface& s, const std::string& prefix) {
        return s.Starting(prefix).size();
    }

    ComPtr<testing_fakes::LinearTransform> m_transform =
        MakeComObject<testing_fakes::LinearTransform>();
    DrawSettings m_settings;
    // Passed to every drawer of a test, so the label rectangles and selection extent from one Draw
    // are there for the next. GoogleTest builds a new fixture for each test, which starts it
    // afresh.
    PassState m_pass;
    std::unique_ptr<RecordingSurface> m_surface;
};

// The first argument of SelectPenAndBrush is the opacity, which the row carries as a percentage in
// ftTEXTCOLOR: 50 gives 0.5 when there is a background colour, while the solid fill without one
// stays at 1. With neither fill nor background it is 0. Colours are COLORREF values with red in
// the low byte, so 0x0000FF is red and 0xFF0000 is blue.
TEST_F(Drawing, FillsByStyleBackgroundAndOpacity) {
    struct Case {
        const char* name;
        int32_t type;
        std::map<int32_t, Value> values;
        std::string pen;  // the SelectPenAndBrush line
        std::string fill; // the FillShape line
    };
    const RECT box{100, 900, 200, 800};
    const std::vector<POINT> square{{100, 900}, {200, 900}, {200, 800}, {100, 800}};
    const std::string polygon = "[20:20 40:20 40:40 20:40]";
    const std::vector<Case> cases{
        {"solid red rectangle at 50 is opaque",
         fsSQUARE,
         {{ftFILLSTYLE, flSOLID}, {ftBRUSHCOLOR, 0x0000FF}, {ftTEXTCOLOR, 50}},
         "SelectPenAndBrush(1,000000,0000FF,FFFFFFFF,-1,0,1)",
         "FillShape(43,[20:20 40:40],1,-1)"},
        {"null fill without background: outline only",
         fsPOLYGON,
         {},
         "SelectPenAndBrush(0,000000,FFFFFFFF,FFFFFFFF,-1,0,1)",
         "FillShape(0," + polygon + ",0,-1)"},
        {"green background at 50 is half transparent",
         fsPOLYGON,
         {{ftBKCOLOR, 0x00FF00}, {ftTEXTCOLOR, 50}},
         "SelectPenAndBrush(0.5,000000,00FF00,00FF00,-1,0,1)",
         "FillShape(0," + polygon + ",0.5,-1)"},
        {"blue cross hatch on white",
         fsPOLYGON,
         {{ftFILLSTYLE, flCROSS}, {ftBRUSHCOLOR, 0xFF0000}, {ftBKCOLOR, 0xFFFFFF}},
         "SelectPenAndBrush(1,000000,FFFFFF,FF0000,4,0,1)",
         "FillShape(0," + polygon + ",1,4)"},
        {"blue cross hatch on white at 50",
         fsPOLYGON,
         {{ftFILLSTYLE, flCROSS},
          {ftBRUSHCOLOR, 0xFF0000},
          {ftBKCOLOR, 0xFFFFFF},
          {ftTEXTCOLOR, 50}},
         "SelectPenAndBrush(0.5,000000,FFFFFF,FF0000,4,0,1)",
         "FillShape(0," + polygon + ",0.5,4)"},
    };
    for (const auto& c : cases) {
        // The square gets no points and takes its shape from the box, while the polygon is drawn
        // from its four corners. Comparing the whole call list also catches any extra call and a
        // missing or early release.
        const auto& calls =
            Draw(Row(c.type, box, c.type == fsPOLYGON ? square : std::vector<POINT>{}, c.values))
                .calls;
        EXPECT_EQ(calls, (std::vector<std::string>{c.pen, c.fill, "ReleasePenAndBrush"})) << c.name;
    }
}

// The line is still drawn twice at its width of 3, but the raster modes cancel it: OR with black
// and AND with white both leave a pixel as it was. SetRop2(13) then goes back to the normal copy
// mode, so later drawing is not affected.
TEST_F(Drawing, PolylineWithoutPenColourIsInvisible) {
    const auto& s = Draw(Row(fsPOLYLINE, {100, 900, 200, 800}, {{100, 900}, {200, 800}},
                             {{ftPENCOLOR, -1}, {ftPENWIDTH, 3}}));
    // Opacity 0: black merged, then white masked: nothing changes on the map.
    EXPECT_EQ(s.calls, (std::vector<std::string>{
                           "SelectPenAndBrush(0,FFFFFFFF,FFFFFFFF,FFFFFFFF,-1,0,3)", "SetRop2(15)",
                           "PushPen(0,3,000000)", "Polyline([20:20 40:40])", "PopPen", "SetRop2(9)",
                           "PushPen(0,3,FFFFFF)", "Polyline([20:20 40:40])", "PopPen",
                           "SetRop2(13)", "ReleasePenAndBrush"}));
}

// An arrow whose ends lie at the ends of the pixel range (an object reaching far beyond the
// view) gets its middle head where the middle is.
TEST_F(Drawing, AMiddleHeadOfAnArrowOverTheWholeRange) {
    m_transform->unitsPerPixel = 1;
    m_transform->originY = 0;
    m_settings.apexPosition = eaMiddle;
    // With one unit per pixel and origin 0 the pixels equal the map values. The ends are
    // 4294967294 apart, more than 32 bits with a sign can hold, so a middle computed from that
    // difference in int would overflow. INT_MIN + 1 is exactly -INT_MAX, which makes the true
    // middle 0.
    const ObjectRow arrow =
        Row(fsARROW, {INT_MIN + 1, 0, INT_MAX, 0}, {{INT_MIN + 1, 0}, {INT_MAX, 0}});
    const auto polygons = Draw(arrow).Starting("Polygon");
    ASSERT_EQ(polygons.size(), 1U);
    // Only the tip of the head is compared, as the start of the recorded text; where the wings
    // fall is left open.
    EXPECT_EQ(polygons[0].rfind("Polygon([0:0 ", 0), 0U) << polygons[0];
}

TEST_F(Drawing, ArrowHeadsAndShortArrows) {
    // The arrow runs from pixel (20, 20) to (40, 20). Each head is a triangle whose wings lie 12
    // pixels to the right of its tip and 3 above and below: tip 20 gives wings at 32, tip 40 gives
    // wings at 52. The line keeps both ends wherever the head sits.
    const ObjectRow arrow = Row(fsARROW, {100, 900, 200, 900}, {{100, 900}, {200, 900}});
    // By default at the head point, its wings toward the tail.
    EXPECT_EQ(Draw(arrow).Starting("Polygon"),
              (std::vector<std::string>{"Polygon([20:20 32:17 32:23])"}));
    m_settings.apexPosition = eaEnd;
    // At the tail point, its wings pointing away from the head point.
    EXPECT_EQ(Draw(arrow).Starting("Polygon"),
              (std::vector<std::string>{"Polygon([40:20 52:17 52:23])"}));
    EXPECT_EQ(Draw(arrow).Starting("Line"), (std::vector<std::string>{"Line([20:20],[40:20])"}));

    m_settings.drawObjectText = true;
    // Set far above the map scale of 1000, so a missing label below can't be due to the scale
    // limit.
    m_settings.objectTextMaxScale = 1e9;
    // An arrow with a single point has no direction: it gets neither line nor head, and its text
    // is not drawn either.
    const auto& shortArrow =
        Draw(Row(fsARROW, {100, 900, 100, 900}, {{100, 900}}, {{ftTEXTOUT, u"Go"}}));
    EXPECT_EQ(Count(shortArrow, "Line"), 0u);
    EXPECT_EQ(Count(shortArrow, "Polygon"), 0u);
    EXPECT_EQ(Count(shortArrow, "TextOut"), 0u);
    // An object of an unknown type gets no label and no label box, even though it has a text.
    const auto& unknown = Draw(Row(42, {100, 900, 100, 900}, {}, {{ftTEXTOUT, u"Go"}}));
    EXPECT_EQ(Count(unknown, "TextOut"), 0u);
    EXPECT_EQ(Count(unknown, "RoundRect"), 0u);
}

TEST_F(Drawing, LabelsByTypeAndScale) {
    m_settings.drawObjectText = true;
    m_settings.objectTextMaxScale = 5000;
    const std::map<int32_t, Value> texts{{ftTEXTOUT, u"Text"}, {ftDESCRIPTION, u"Depot"}};
    // A text box draws its text in the box, never a label.
    const auto& box = Draw(Row(fsTEXTBOX, {100, 900, 100, 900}, {{0, 0}, {40, 20}}, texts));
    EXPECT_EQ(Count(box, "TextOut"), 0u);
    EXPECT_EQ(Count(box, "DrawText(Text,"), 1u);
    // A point's label: below it, in a box 6 pixels wider than its text, with a shadow.
    const auto& point = Draw(Row(fsPOINT, {100, 900, 100, 900}, {}, texts));
    // The text is centred on the point: x is 20, the middle of the label box from 2 to 38. That
    // box is 36 wide for a text of 30. The shadow reaches one pixel further right and is drawn
    // first, so the box covers most of it.
    EXPECT_EQ(point.Starting("TextOut"), (std::vector<std::string>{"TextOut(20,27,Text)"}));
    EXPECT_EQ(point.Starting("RoundRect"),
              (std::vector<std::string>{"RoundRect(3,27,39,42,6,6)", "RoundRect(2,26,38,42,6,6)"}));
    // A pushpin's label shows its description.
    const auto& pin = Draw(Row(fsPUSHPIN, {100, 900, 100, 900}, {}, texts));
    EXPECT_EQ(pin.Starting("TextOut"), (std::vector<std::string>{"TextOut(20,27,Depot)"}));
    // Above the labels' maximum scale, and with a maximum scale of 0, no label.
    m_settings.objectTextMaxScale = 0;
    EXPECT_EQ(Count(Draw(Row(fsPOINT, {100, 900, 100, 900}, {}, texts)), "TextOut"), 0u);
}

// The radius grows with the canvas but the centre does not move, because the transform already
// yields pixels. A size of 4 gives 20 - 4 to 20 + 4 at scale 1, and a radius of 16, so 4 to 36, at
// scale 4.
TEST_F(Drawing, PointRadiusScalesWithTheCanvas) {
    const ObjectRow point = Row(fsPOINT, {100, 900, 100, 900}, {}, {{ftSTRETCH, 4}});
    EXPECT_EQ(Draw(point).Starting("Ellipse"), (std::vector<std::string>{"Ellipse(16,16,24,24)"}));
    EXPECT_EQ(Draw(point, false, 4.0).Starting("Ellipse"),
              (std::vector<std::string>{"Ellipse(4,4,36,36)"}));
}

TEST_F(Drawing, SelectionPassHalosAndHandles) {
    const ObjectRow picture =
        Row(fsPICTURE, {100, 900, 100, 900}, {}, {{ftIMAGEFILE, u"none.png"}});
    const auto& pictureCalls = Draw(picture, true);
    // Two halo steps, each framed in its own pen; no third drawing of the picture.
    EXPECT_EQ(pictureCalls.Starting("PushPen"),
              (std::vector<std::string>{"PushPen(0,10,FF0000)", "PushPen(0,8,C8C8C8)"}));
    EXPECT_EQ(Count(pictureCalls, "Rectangle"), 2u);
    EXPECT_EQ(Count(pictureCalls, "DrawPicture"), 2u);
    // The extent is in pixels, from the point at 20 to 20 + 21, the width of the built-in fallback
    // picture.
    EXPECT_EQ(m_pass.selectionExtent.left, 20);
    EXPECT_EQ(m_pass.selectionExtent.right, 41);

    // Text gets its halo from a single TextOutHalo call instead of frames drawn with wide pens.
    const auto& text = Draw(Row(fsTEXT, {100, 900, 100, 900}, {}, {{ftTEXTOUT, u"Hi"}}), true);
    EXPECT_EQ(Count(text, "PushPen"), 0u);
    EXPECT_EQ(text.Starting("TextOutHalo"),
              (std::vector<std::string>{"TextOutHalo(FF0000,20,20,Hi,halo)"}));

    // Handles only while an interactor is attached.
    const ObjectRow polygon = Row(fsPOLYGON, {100, 900, 300, 700},
                                  {{100, 900}, {300, 900}, {300, 700}, {200, 650}, {100, 700}});
    // Handles are recorded as ellipses, so a polygon should yield one for each of its five points
    // once an interactor is attached, and none before.
    const auto handles = [&](const ObjectRow& row) {
        const auto& calls = Draw(row, true);
        size_t count = 0;
        for (const auto& call : calls.Starting("Ellipse")) {
            count += call.find(",") != std::string::npos ? 1 : 0;
        }
        return count;
    };
    EXPECT_EQ(handles(polygon), 0u);
    m_settings.interactorAttached = true;
    EXPECT_EQ(handles(polygon), 5u);
    // A square has no points of its own, so its handles sit on the corners of its box, each
    // reaching 3 pixels around the corner: 20 gives 17 to 23.
    EXPECT_EQ(Draw(Row(fsSQUARE, {100, 900, 200, 800}, {}), true).Starting("Ellipse"),
              (std::vector<std::string>{"Ellipse(17,17,23,23)", "Ellipse(37,17,43,23)",
                                        "Ellipse(37,37,43,43)", "Ellipse(17,37,23,43)"}));
}

TEST_F(Drawing, PicturesAndTheirFallback) {
    ScratchFolder folder("meview-pictures");
    const std::string images = folder.Path() + "/images/";
    std::filesystem::create_directories(images);
    // The temporary stream closes at the end of this statement, so the file is complete before
    // anything looks for it. Its three bytes are no image, so the 20 by 10 size expected below
    // does not come from the file.
    std::ofstream(images + "tree.png") << "png";
    m_settings.imagePath = com::ToUtf16(images);
    // Folder and file name are simply joined, as the expected path shows, so the folder has to end
    // with its separator.
    m_settings.pictureFolder = u"/nowhere/MapEdit\\";

    const auto& found =
        Draw(Row(fsPICTURE, {100, 900, 100, 900}, {}, {{ftIMAGEFILE, u"tree.png"}}));
    EXPECT_EQ(found.Starting("Load"),
              (std::vector<std::string>{"LoadPicture(" + images + "tree.png,FFFFFF)"}));
    EXPECT_EQ(found.Starting("DrawPicture"),
              (std::vector<std::string>{"DrawPicture(20,20,20,10)"}));

    const auto& missing =
        Draw(Row(fsPICTURE, {100, 900, 100, 900}, {}, {{ftIMAGEFILE, u"gone.png"}}));
    // The image folder is not even tried for a file that isn't there. The picture folder comes
    // next, and when that load fails the built-in bitmap is drawn at its own size of 21 by 21.
    EXPECT_EQ(missing.Starting("Load"),
              (std::vector<std::string>{"LoadPicture(/nowhere/MapEdit\\gone.png,FFFFFF)",
                                        "LoadResourcePicture(IDB_STDBMP,FF00FF)"}));
    EXPECT_EQ(missing.Starting("DrawPicture"),
              (std::vector<std::string>{"DrawPicture(20,20,21,21)"}));
}

// Selected push pins of one pass: where their labels go.
class PushPins : public Drawing {
protected:
    // The header strip of the last drawing: the rectangle drawn in the strip colour.
    std::string Strip(const RecordingSurface& s) {
        for (size_t i = 0; i + 1 < s.calls.size(); ++i) {
            if (s.calls[i] == "PushBrush(A00000)") {
                return s.calls[i + 1];
            }
        }
        return "none";
    }
    ObjectRow Pin(const std::u16string& text, const std::u16string& description) {
        return Row(fsPUSHPIN, {100, 900, 100, 900}, {},
                   {{ftTEXTOUT, text}, {ftDESCRIPTION, description}});
    }
};

TEST_F(PushPins, PlacesAroundThePinAvoidingEarlierLabels) {
    // Drawing the same pin repeatedly works because m_pass remembers each label. Strip and box
    // together are 32 high and stay 19 pixels away from the pin: above, they run from -31 to 1,
    // and below, from 39 to 71. Once all four places are taken the last one is used again, and
    // that label is recorded as well.
    const ObjectRow pin = Pin(u"Meeting", u"Depot");
    // The pin at (20, 20); a box of 100 x 13, its strip 19 high.
    const std::vector<std::string> strips{
        "Rectangle(20,-31,120,-12)", // above right
        "Rectangle(20,39,120,58)",   // below right
        "Rectangle(-80,39,20,58)",   // below left
        "Rectangle(-80,-31,20,-12)", // above left
        "Rectangle(-80,-31,20,-12)", // above left again, though it overlaps
    };
    for (size_t i = 0; i < strips.size(); ++i) {
        EXPECT_EQ(Strip(Draw(pin, true)), strips[i]) << "pin " << i;
    }
    EXPECT_EQ(m_pass.labelRects.size(), 5u);
}

TEST_F(PushPins, HeaderPointerWidthAndUnselectedPins) {
    const auto& empty = Draw(Pin(u"", u"Depot"), true);
    // An empty text: a box of no height right under the strip.
    EXPECT_EQ(Strip(empty), "Rectangle(20,-18,120,1)");
    EXPECT_EQ(empty.Starting("DrawText"),
              (std::vector<std::string>{"DrawText( Depot,20,-18,120,1,36)"}));
    // The pointer runs from the pin to the label's lower edge. Its base lies at y = 0, one pixel
    // inside the label that ends at 1, and spans 20 to 40 pixels from the label's left side.
    EXPECT_EQ(empty.Starting("Polygon"), (std::vector<std::string>{"Polygon([20:20 40:0 60:0])"}));
    EXPECT_EQ(Count(empty, "PushBrush(FFFFFF)"), 1u); // the pointer only: no text box

    // A narrow description: the box is 100 s wide.
    m_pass.labelRects.clear();
    // At scale 2 the width, the strip height and the distance to the pin double to 200, 38 and 38,
    // while the measured text stays 13 high: 20 - 38 - 13 - 38 = -69.
    EXPECT_EQ(Strip(Draw(Pin(u"Meeting", u"Depot"), true, 2.0)), "Rectangle(20,-69,220,-31)");

    const auto& plain = Draw(Pin(u"Meeting", u"Depot"), false);
    EXPECT_EQ(plain.Starting("Load"),
              (std::vector<std::string>{"LoadResourcePicture(IDB_PINBMP,FF00FF)"}));
    // The pin picture stands on its point: its top is at 20 - 21 = -1, and its left edge is at the
    // point's x.
    EXPECT_EQ(plain.Starting("DrawPicture"),
              (std::vector<std::string>{"DrawPicture(20,-1,21,21)"}));
    EXPECT_EQ(Strip(plain), "none");
}

// Unknown pen styles fall back to solid. Centred text is combined with word wrapping, whereas
// taMODIFYSTRING with right alignment leaves it out. Halves round away from zero on both sides, so
// -2.5 gives -3, where adding 0.5 and rounding down would give -2.
TEST(DrawingStyles, PenFillAndTextAlignMaps) {
    EXPECT_EQ(meview::MapPenStyle(pstNULL), PS_NULL);
    EXPECT_EQ(meview::MapPenStyle(99), PS_SOLID);
    EXPECT_EQ(meview::MapFillStyle(flNULL), 10);
    EXPECT_EQ(meview::MapFillStyle(flHORIZONTAL), HS_HORIZONTAL);
    EXPECT_EQ(meview::MapFillStyle(3), 17);
    EXPECT_EQ(meview::TextAlignFlags(taCENTER), DT_WORDBREAK | DT_CENTER);
    EXPECT_EQ(meview::TextAlignFlags(taMODIFYSTRING + taRIGHT), 0x00010000u | DT_RIGHT);
    EXPECT_EQ(meview::RoundHalfAway(-2.5), -3);
    EXPECT_EQ(meview::RoundHalfAway(2.5), 3);
}

} // namespace
