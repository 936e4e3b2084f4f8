// The town view's painting: label lines, the priorities InitPaint reports by scale and
// selection, the bands it asks the renderer for, the placement of a selected town's label, and
// the temporary town's mark. Text is checked by its extents and placement, never by its pixels.

#include "common/coord/MercatorGrid.h"
#include "kernel/layers/townview/tests/TownViewTestSupport.h"
#include "platform/com/PropertyBag.h"
#include "platform/gdi/Gdi.h"
#include "testing/LayerMapFixture.h"

#include <array>
#include <functional>

namespace {

using townviewtest::RecordingClip;
using townviewtest::TownMap;
using townviewtest::TownViewFixture;

TEST(TownLabelLines, LongNamesBreakAfterABlankOrHyphenOnceALineHoldsEnough) {
    const struct {
        std::u16string name;
        int32_t minimum;
        std::vector<std::u16string> lines;
    } cases[] = {
        {u"Frankfurt am Main", 5, {u"Frankfurt", u"am Main"}},
        {u"Bad Homburg vor der H\u00f6he", 5, {u"Bad Homburg", u"vor der H\u00f6he"}},
        {u"Oberursel", 5, {u"Oberursel"}},
        {u"Castrop-Rauxel", 5, {u"Castrop-", u"Rauxel"}},
        {u"Frankfurt am Main", 20, {u"Frankfurt am Main"}},
        {u"Bad Homburg vor der H\u00f6he", 0, {u"Bad", u"Homburg", u"vor", u"der", u"H\u00f6he"}},
        {u"", 5, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(layermap::Narrow(c.name) + " / " + std::to_string(c.minimum));
        EXPECT_EQ(townview::BreakLabelLines(c.name, c.minimum), c.lines);
    }
}

// What a reader of the map sees while postcodes are shown: the country's vehicle code, for a
// state or province its abbreviation, then the postcode.
TEST(TownLabelLines, PostcodeLabelsNameTheCountryAndTheState) {
    const struct {
        uint16_t country;
        std::u16string postcode;
        std::u16string label;
    } cases[] = {
        {49, u"60311", u"D  60311"},      // Germany: no state abbreviation
        {106, u"90001", u"USA CA 90001"}, // California, a state of the USA
        {0, u"12345", u"12345"},          // no country known
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.country);
        EXPECT_EQ(townview::PostcodeLabel(c.country, c.postcode), c.label);
    }
}

class TownViewPaint : public TownViewFixture {
protected:
    void SetUp() override {
        TownViewFixture::SetUp();
        Attach();
        ASSERT_EQ(m_view->put_LayerModel(m_townMap.model.Get()), S_OK);
        // Loading from an empty bag brings the default text ranges and priorities.
        ComPtr<IPropertyBag> empty;
        ASSERT_EQ(CreatePropertyBag(empty.ReleaseAndGetAddressOf()), S_OK);
        ComPtr<IPersistPropertyBag> persist;
        ASSERT_EQ(m_view->QueryInterface(IID_IPersistPropertyBag, persist.PutVoid()), S_OK);
        ASSERT_EQ(persist->Load(empty.Get(), nullptr), S_OK);
        // Town a at pixel (200, 150).
        m_transform->originX = m_townMap.nodes[0].x - 200;
        m_transform->originY = m_townMap.nodes[0].y + 150;
    }

    // Every town of the map, read through the model's own recordset.
    std::vector<builtinlayers::TownRecord> Towns() {
        ComPtr<IGeoConnection> connection;
        EXPECT_EQ(m_townMap.model->QueryInterface(IID_IGeoConnection, connection.PutVoid()), S_OK);
        ComPtr<IGeoRecordset> recordset;
        const ExtBSTR empty(u"");
        EXPECT_EQ(connection->Execute(empty.Get(), nullptr, -1, recordset.ReleaseAndGetAddressOf()),
                  S_OK);
        VARIANT source;
        VariantInit(&source);
        source.vt = VT_BSTR;
        const std::u16string around = layermap::LayerMap::Around(
            {m_townMap.nodes[0], m_townMap.nodes[1], m_townMap.nodes[2]});
        const ExtBSTR all(around.c_str());
        source.bstrVal = all.Get();
        VARIANT none;
        VariantInit(&none);
        EXPECT_EQ(recordset->Open(source, none, -1, -1, -1), S_OK);
        std::vector<builtinlayers::TownRecord> towns =
            layermap::Rows<builtinlayers::TownRecord>(*recordset.Get());
        recordset->Close();
        return towns;
    }

    const builtinlayers::TownRecord& Town(const std::u16string& name) {
        m_towns = Towns();
        for (const auto& town : m_towns) {
            if (town.m_town.View() == name) {
                return town;
            }
        }
        ADD_FAILURE() << "no town " << layermap::Narrow(name);
        static const builtinlayers::TownRecord none;
        return none;
    }

    void Select(int64_t handle) {
        ComPtr<INotificationSet2> selection;
        ASSERT_EQ(m_view->get_Selection(selection.ReleaseAndGetAddressOf()), S_OK);
        ComPtr<IHandleSet> set;
        ASSERT_EQ(selection->get_Set(set.ReleaseAndGetAddressOf()), S_OK);
        ComPtr<IHandleSet2> set2;
        ASSERT_EQ(set->QueryInterface(IID_IHandleSet2, set2.PutVoid()), S_OK);
        ASSERT_EQ(set2->AddHandleEx(static_cast<LONG>(handle >> 32),
                                    static_cast<ULONG>(handle & 0xFFFFFFFF)),
                  S_OK);
        LONG count = 0;
        ASSERT_EQ(selection->get_Count(&count), S_OK);
        ASSERT_EQ(count, 1);
    }

    TownMap m_townMap;
    std::vector<builtinlayers::TownRecord> m_towns;
};

TEST_F(TownViewPaint, InitPaintReportsPrioritiesByScaleAndSelection) {
    // At scale 20 the small column of the default text ranges draws categories up to 5, so the
    // renderer's town level is 5: text groups 0 to 5.
    const std::vector<ULONG> texts{0x60148400, 0x60288400, 0x60328400,
                                   0x603C8400, 0x60468400, 0x60508400};
    std::vector<ULONG> expected{0x40008400};
    expected.insert(expected.end(), texts.begin(), texts.end());
    EXPECT_EQ(InitPaint(), expected);

    m_map->scale = 60000.0; // above symbol text never: symbols only
    EXPECT_EQ(InitPaint(), std::vector<ULONG>{0x40008400});

    // Selected names are drawn up to the selected-text "never" bound only.
    Select(Town(u"Oberursel").m_handle);
    EXPECT_EQ(InitPaint(), std::vector<ULONG>{0x40008400});
    m_map->scale = 50000.0; // at both bounds: the largest towns' names (group 0) as well
    EXPECT_EQ(InitPaint(), (std::vector<ULONG>{0xA0008400, 0x40008400, 0x60148400}));
    m_map->scale = 20.0;
    expected.insert(expected.begin(), 0xA0008400);
    EXPECT_EQ(InitPaint(), expected);
}

TEST_F(TownViewPaint, ThePaintSyncsTheConfigurationAndAsksTheRendererForItsBands) {
    m_map->scaleCorrection = 2.0;
    InitPaint();
    const TownConfiguration& town = m_renderer.configuration.Town();
    EXPECT_DOUBLE_EQ(town.GetNameThreshold(5), 9999.0);
    EXPECT_DOUBLE_EQ(town.GetNameThreshold(6), 0.0);
    EXPECT_DOUBLE_EQ(town.GetSymbolsNever(), 0.8);
    EXPECT_EQ(town.GetSymbolKind(), skCIRCLEEXTENTED);

    ASSERT_EQ(m_view->Paint(0, 0, RECT{0, 0, 640, 480}, 0x40008400), S_OK);
    ASSERT_EQ(m_view->Paint(0, 0, RECT{0, 0, 640, 480}, 0x60328400), S_OK);
    ASSERT_EQ(m_view->Paint(0, 0, RECT{0, 0, 640, 480}, 0x12345678), S_OK);
    const std::vector<std::pair<uint32_t, uint32_t>> bands{{400, 416}, {502, 502}};
    EXPECT_EQ(m_renderer.bands, bands);
}

class MemoryContext {
public:
    MemoryContext() {
        m_dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 320;
        info.bmiHeader.biHeight = -240;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_previous = SelectObject(m_dc, m_bitmap);
        const RECT all{0, 0, 320, 240};
        HBRUSH grey = CreateSolidBrush(0x00808080);
        FillRect(m_dc, &all, grey);
        DeleteObject(grey);
    }
    ~MemoryContext() {
        SelectObject(m_dc, m_previous);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    MemoryContext(const MemoryContext&) = delete;
    MemoryContext& operator=(const MemoryContext&) = delete;

    HDC Dc() const { return m_dc; }
    LONG Handle() const { return static_cast<LONG>(reinterpret_cast<intptr_t>(m_dc)); }
    std::vector<COLORREF> Pixels() const {
        std::vector<COLORREF> pixels;
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                pixels.push_back(GetPixel(m_dc, x, y));
            }
        }
        return pixels;
    }

private:
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_previous = nullptr;
};

TEST_F(TownViewPaint, TheTemporaryTownIsMarkedAndASecondDrawRemovesTheMark) {
    ComPtr<ITemporaryObject> temporary;
    ASSERT_EQ(m_view->QueryInterface(IID_ITemporaryObject, temporary.PutVoid()), S_OK);
    MemoryContext context;
    const std::vector<COLORREF> before = context.Pixels();

    EXPECT_EQ(temporary->Draw(context.Handle()), E_ABORT); // nothing set yet
    EXPECT_EQ(temporary->Set(0x7FFF, 12345), E_ABORT);     // no such town
    EXPECT_EQ(temporary->Draw(context.Handle()), E_ABORT);

    const int64_t handle = Town(u"Frankfurt am Main").m_handle;
    ASSERT_EQ(
        temporary->Set(static_cast<LONG>(handle >> 32), static_cast<LONG>(handle & 0xFFFFFFFF)),
        S_OK);
    ASSERT_EQ(temporary->Draw(context.Handle()), S_OK);
    const std::vector<COLORREF> marked = context.Pixels();
    EXPECT_NE(marked, before);
    // The mark is a ring of radius 8 (the least) around the town's pixel (200, 150), with a
    // dot in its middle.
    int ring = 0;
    for (int x = 205; x <= 209; ++x) {
        ring += GetPixel(context.Dc(), x, 150) != 0x00808080U ? 1 : 0;
    }
    EXPECT_GT(ring, 0);
    EXPECT_EQ(GetPixel(context.Dc(), 204, 150), 0x00808080U);
    EXPECT_NE(GetPixel(context.Dc(), 200, 150), 0x00808080U);
    ASSERT_EQ(temporary->Draw(context.Handle()), S_OK);
    EXPECT_EQ(context.Pixels(), before);

    EXPECT_EQ(temporary->Reset(), S_OK);
    EXPECT_EQ(temporary->Draw(context.Handle()), E_ABORT);
}

TEST_F(TownViewPaint, ASelectedTownsLabelIsCentredBelowItsSymbolAndPlacedThroughTheClip) {
    const builtinlayers::TownRecord& frankfurt = Town(u"Frankfurt am Main");
    Select(frankfurt.m_handle);
    MemoryContext context;
    ASSERT_FALSE(InitPaint().empty());
    ASSERT_EQ(m_view->Paint(context.Handle(), context.Handle(), RECT{0, 0, 640, 480}, 0xA0008400),
              S_OK);
    ASSERT_EQ(RecordingClip::requests().size(), 1U);
    const RecordingClip::Request request = RecordingClip::requests()[0];
    // Up to the selected-text "always" bound the label is placed without a check.
    EXPECT_EQ(request.flags, clpINSERT);
    EXPECT_EQ(RecordingClip::additional(), -1);

    // The label has the two lines "Frankfurt" and "am Main" in the medium font.
    GdiCanvas canvas(context.Dc(), context.Dc());
    LOGFONTW medium{};
    medium.lfHeight = -15;
    medium.lfWeight = 700;
    medium.lfQuality = 4;
    medium.lfPitchAndFamily = 34;
    std::u16string_view face = u"Arial";
    std::copy(face.begin(), face.end(), medium.lfFaceName);
    HFONT font = canvas.CreateFontIndirect(medium, 1.0);
    HGDIOBJ previous = SelectObject(context.Dc(), font);
    SIZE first{};
    SIZE second{};
    ASSERT_TRUE(GdiCanvas::GetTextExtent(context.Dc(), u"Frankfurt", first));
    ASSERT_TRUE(GdiCanvas::GetTextExtent(context.Dc(), u"am Main", second));
    SelectObject(context.Dc(), previous);
    DeleteObject(font);

    const LONG width = std::max(first.cx, second.cx);
    EXPECT_EQ(request.text.right - request.text.left, width);
    EXPECT_EQ(request.text.bottom - request.text.top, first.cy + second.cy);
    EXPECT_EQ(request.text.left, 200 - width / 2);
    EXPECT_GT(request.text.top, 150);
    // The symbol rectangle is square around the town's pixel.
    EXPECT_EQ(request.symbol.left + request.symbol.right, 400);
    EXPECT_EQ(request.symbol.top + request.symbol.bottom, 300);

    // Above it the place is checked, with the selected-text spaces.
    ASSERT_EQ(m_view->put_SelectedTextRanges(50000.0, 10.0), S_OK);
    ASSERT_EQ(m_view->put_SelectedTextAdditionalSpace(7), S_OK);
    RecordingClip::Forget();
    ASSERT_EQ(m_view->Paint(context.Handle(), context.Handle(), RECT{0, 0, 640, 480}, 0xA0008400),
              S_OK);
    ASSERT_EQ(RecordingClip::requests().size(), 1U);
    EXPECT_EQ(RecordingClip::requests()[0].flags, clpCHECK | clpINSERT);
    EXPECT_EQ(RecordingClip::additional(), 7);
    EXPECT_EQ(RecordingClip::check(), 0);

    // A taken place leaves the label out, and nothing breaks.
    RecordingClip::Forget();
    RecordingClip::taken() = true;
    EXPECT_EQ(m_view->Paint(context.Handle(), context.Handle(), RECT{0, 0, 640, 480}, 0xA0008400),
              S_OK);
    EXPECT_EQ(RecordingClip::requests().size(), 1U);
}

// The hooks through which the shared geo searches see the view.
class OpenSearch : public townview::TownViewSearch {
public:
    using TownViewSearch::ConvertPoints;
    using TownViewSearch::GetMapLevel;
    using TownViewSearch::GetMaxCategory;
    using TownViewSearch::GetSearchLimit;
    using TownViewSearch::TownViewSearch;
};

TEST_F(TownViewPaint, GeoSearchHooksFollowTheStateTheTextRangesAndTheMapView) {
    OpenSearch search(*m_view.Get());
    InitPaint(); // town level 5 at scale 20
    const struct {
        const char* name;
        ELayerState state;
        char on;
        uint8_t maxCategory;
        int32_t level;
    } cases[] = {
        // The small column draws categories up to 5 at scale 20: level 4.
        {"selectable", lsSELECTABLE, 1, 5, 4},
        {"all selectable", lsALLSELECTABLE, 1, 255, 1},
        {"all selectable but not selectable", lsSELECTABLE, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(m_view->put_State(c.state, c.on), S_OK);
        EXPECT_EQ(search.GetMaxCategory(), c.maxCategory);
        EXPECT_EQ(search.GetMapLevel(), c.level);
    }
    ASSERT_GE(m_view->put_State(lsALLSELECTABLE, 0), S_OK);
    EXPECT_EQ(search.GetMaxCategory(), 0);
    m_map->scale = 0.2; // the small column draws category 16 here
    EXPECT_EQ(search.GetMapLevel(), 1);
    m_map->scale = 200.0; // category 1 at most: the renderer's own level
    EXPECT_EQ(search.GetMapLevel(), m_renderer.configuration.GetLevel());

    POINT points[2] = {{200, 150}, {0, 0}};
    LONG count = 2;
    search.ConvertPoints(points, &count);
    EXPECT_EQ(points[0].x, m_townMap.nodes[0].x);
    EXPECT_EQ(points[0].y, m_townMap.nodes[0].y);
    m_map->transform = nullptr;
    EXPECT_THROW(search.ConvertPoints(points, &count), std::runtime_error);

    m_renderer.configuration.SetTotalRect(RECT{0, 1000, 1000, 0});
    GeoRect limit;
    search.GetSearchLimit(&limit);
    EXPECT_EQ(limit.left, coord::ScaleToMercatorOrigin(0));
    EXPECT_EQ(limit.top, coord::ScaleToMercatorOrigin(1000));
}

} // namespace

namespace {

// Which settings repaint the map: the symbols' always; the names' only while they are on the
// screen (the scale at most their "never" bound); the selected names' only with a selection,
// and most of them only while on the screen.
TEST_F(TownViewPaint, ATextSettingRepaintsOnlyWhileItsNamesAreOnTheScreen) {
    enum Needs { kAlways, kNames, kSelection, kSelectedNames };
    ITownView2& view = Settings();
    int round = 0;
    bool postcode = false;
    std::array<double, 3> bounds{100.0, 10.0, 1.0};
    std::array<LONG, 3> column{-1, 0, 3};
    const struct {
        const char* name;
        Needs needs;
        std::function<HRESULT()> change;
    } cases[] = {
        {"symbol size", kAlways, [&] { return view.put_SymbolSize(1, 10 + round); }},
        {"symbol colour", kAlways, [&] { return view.put_SymbolColor(ULONG(round)); }},
        {"symbol text ranges", kAlways,
         [&] { return view.put_SymbolTextRanges(50000.0, 1.0 + round); }},
        {"town symbols never", kAlways, [&] { return view.put_ShowTownSymbolsNever(1.0 + round); }},
        {"name colour", kNames, [&] { return view.put_SymbolTextColor(ULONG(round)); }},
        {"name space", kNames, [&] { return view.put_SymbolTextAdditionalSpace(20 + round); }},
        {"name check space", kNames, [&] { return view.put_SymbolTextCheckSpace(20 + round); }},
        {"minimum characters", kNames, [&] { return view.put_MinimumCharacters(20 + round); }},
        {"postcode", kNames,
         [&] {
             postcode = !postcode;
             return view.put_ShowPLZ(postcode ? 3 : 0);
         }},
        {"text ranges", kNames,
         [&] {
             column[2] = round;
             return view.put_TextRanges(bounds.data(), column.data(), column.data(), column.data(),
                                        column.data(), 3);
         }},
        {"selected text ranges", kSelection,
         [&] { return view.put_SelectedTextRanges(50000.0, 1.0 + round); }},
        {"selected colour", kSelectedNames,
         [&] { return view.put_SelectedTextColor(ULONG(round)); }},
        {"selected space", kSelectedNames,
         [&] { return view.put_SelectedTextAdditionalSpace(20 + round); }},
        {"selected check space", kSelectedNames,
         [&] { return view.put_SelectedTextCheckSpace(20 + round); }},
    };
    const struct {
        double scale;
        bool selected;
    } situations[] = {{20.0, false}, {60000.0, false}, {60000.0, true}, {20.0, true}};
    for (const auto& s : situations) {
        if (s.selected) {
            Select(Town(u"Oberursel").m_handle);
        }
        m_map->scale = s.scale;
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.name << " at " << s.scale << (s.selected ? " with a selection" : ""));
            ++round;
            const bool onScreen = s.scale <= 50000.0;
            const bool expected = c.needs == kAlways || (c.needs == kNames && onScreen) ||
                                  (c.needs == kSelection && s.selected) ||
                                  (c.needs == kSelectedNames && s.selected && onScreen);
            const int before = m_map->refreshes;
            EXPECT_EQ(c.change(), S_OK);
            EXPECT_EQ(m_map->refreshes - before, expected ? 1 : 0);
        }
    }
}

} // namespace
