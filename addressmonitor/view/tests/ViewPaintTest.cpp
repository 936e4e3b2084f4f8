// The view's drawing step over the shared geo index: records drawn as symbols into a bitmap,
// repeated places as count boxes, records without GEOFLAGS never.

#include "addressmonitor/view/tests/ViewFixture.h"
#include "common/variant/VariantArray.h"
#include "interfaces/map/MapViewInterfaces.h"
#include "interfaces/map/QuickInfoInterfaces.h"
#include "platform/gdi/Gdi.h"
#include "testing/doubles/FakeConverter.h"
#include "testing/doubles/FakeMapView.h"
#include "testing/doubles/LinearTransform.h"
#include "testing/writers/RasterTileWriter.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace viewtest {
namespace {

using addressmonitor::CAMView;

// The map view's quick info: the texts it was given, refusing the call numbered failAt (1 for
// the first) and every later one.
class RecordingQuickInfo : public ComObject<RecordingQuickInfo, IQuickInfo> {
public:
    HRESULT InsertQuickInfo(POINT point, BSTR info) override {
        ++calls;
        if (failAt != 0 && calls >= failAt) {
            return E_ABORT;
        }
        texts.emplace_back(point, U8(info));
        return S_OK;
    }
    HRESULT get_QuickInfoElapseTime(LONG*) override { return E_NOTIMPL; }
    HRESULT put_QuickInfoElapseTime(LONG) override { return E_NOTIMPL; }

    int calls = 0;
    int failAt = 0;
    std::vector<std::pair<POINT, std::string>> texts;
};

// Map (x, y) shows at pixel (x / 10, (3000 - y) / 10).
class PaintMapView : public testing_fakes::FakeMapView {
public:
    HRESULT get_Transform(ITransform** out) override {
        *out = ComPtr<ITransform>(transform).Detach();
        return S_OK;
    }
    HRESULT get_Scale(double* out) override {
        *out = scale;
        return S_OK;
    }
    // Answers messageBreak, or S_FALSE from the call numbered breakAt (1 for the first) on.
    HRESULT get_MessageBreak() override {
        ++breakQuestions;
        return breakAt != 0 && breakQuestions >= breakAt ? S_FALSE : messageBreak;
    }
    HRESULT get_Clip(IClip** out) override {
        if (!clip) {
            return E_NOTIMPL;
        }
        *out = ComPtr<IClip>(clip).Detach();
        return S_OK;
    }
    HRESULT get_State(EMapState state, char* out) override {
        *out = state == msSHOWQUICKINFO && showsQuickInfo ? 1 : 0;
        return S_OK;
    }
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IQuickInfo && quickInfo) {
            *ppv = static_cast<IQuickInfo*>(ComPtr<RecordingQuickInfo>(quickInfo).Detach());
            return S_OK;
        }
        return FakeMapView::QueryInterface(riid, ppv);
    }
    HRESULT messageBreak = S_OK;
    int breakAt = 0;
    int breakQuestions = 0;
    bool showsQuickInfo = true;
    ComPtr<RecordingQuickInfo> quickInfo = MakeComObject<RecordingQuickInfo>();
    ComPtr<testing_fakes::LinearTransform> transform = [] {
        auto t = MakeComObject<testing_fakes::LinearTransform>();
        t->originY = 3000;
        t->unitsPerPixel = 10;
        return t;
    }();
    double scale = 0.01;
    ComPtr<RecordingClip> clip; // none: the view draws no labels
};

class Painting : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        ASSERT_EQ(m_view->put_MapView(m_mapView->GetUnknown()), S_OK);
        m_screen = GetDC(nullptr);
        m_dc = CreateCompatibleDC(m_screen);
        m_bitmap = CreateCompatibleBitmap(m_screen, 300, 300);
        m_old = SelectObject(m_dc, m_bitmap);
        RECT all{0, 0, 300, 300};
        HBRUSH white = CreateSolidBrush(0xFFFFFF);
        FillRect(m_dc, &all, white);
        DeleteObject(white);
    }
    void TearDown() override {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
        ReleaseDC(nullptr, m_screen);
        m_view->put_MapView(nullptr);
        ViewTest::TearDown();
    }
    LONG Dc() {
        const auto handle = static_cast<LONG>(reinterpret_cast<intptr_t>(m_dc));
        EXPECT_EQ(HandleFromLong<HDC>(handle), m_dc);
        return handle;
    }
    HRESULT PaintNormal() {
        ULONG priorities[4] = {};
        LONG count = 0;
        EXPECT_EQ(m_view->InitPaint(Dc(), Dc(), RECT{0, 3000, 3000, 0}, priorities, &count), S_OK);
        EXPECT_GE(count, 1);
        return m_view->Paint(Dc(), Dc(), RECT{0, 3000, 3000, 0}, CAMView::kPriorities[0]);
    }

    ComPtr<PaintMapView> m_mapView = MakeComObject<PaintMapView>();
    HDC m_screen = nullptr;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
};

TEST_F(Painting, RecordsAreDrawnAtTheirPixels) {
    Define(u"Standard");
    ASSERT_EQ(PaintNormal(), S_OK);
    // "Standard" draws a green square of 12 pixels with a black frame: (1000, 2000) shows at
    // (100, 100), so the square covers 94 to 105.
    EXPECT_EQ(GetPixel(m_dc, 100, 100) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(GetPixel(m_dc, 104, 96) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(GetPixel(m_dc, 94, 100) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(GetPixel(m_dc, 105, 100) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(GetPixel(m_dc, 107, 100) & 0xFFFFFF, 0xFFFFFFu);
    // Every drawn record is listed, the further ones at one place too; the record without
    // GEOFLAGS at (0, 0) is not.
    const auto& visible = m_view->VisibleObjects();
    ASSERT_FALSE(visible.empty());
    EXPECT_TRUE(std::any_of(visible.begin(), visible.end(),
                            [](const auto& o) { return o.x == 1000 && o.y == 2000; }));
    EXPECT_EQ(std::count_if(visible.begin(), visible.end(),
                            [](const auto& o) { return o.x == 1500 && o.y == 2500; }),
              3);
    EXPECT_TRUE(std::none_of(visible.begin(), visible.end(),
                             [](const auto& o) { return o.x == 0 && o.y == 0; }));
}

// Between the size's limit (0.3) and the display limit (0.5) the records are asked for but have
// no size: nothing is drawn or listed.
TEST_F(Painting, ASizeLimitBelowTheScaleDrawsNothing) {
    Define(u"Standard");
    m_mapView->scale = 0.4;
    ASSERT_EQ(PaintNormal(), S_OK);
    EXPECT_EQ(GetPixel(m_dc, 100, 100) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_TRUE(m_view->VisibleObjects().empty());
}

TEST_F(Painting, AMessageBreakEndsTheStepBeforeTheNextBlock) {
    Define(u"Standard");
    m_mapView->messageBreak = S_FALSE;
    EXPECT_EQ(PaintNormal(), S_FALSE);
    EXPECT_EQ(GetPixel(m_dc, 100, 100) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(Painting, NoFilterDrawsNothing) {
    ULONG priorities[4] = {};
    LONG count = 5;
    EXPECT_EQ(m_view->InitPaint(Dc(), Dc(), RECT{0, 3000, 3000, 0}, priorities, &count), S_OK);
    EXPECT_EQ(count, 0);
}

// A table whose references name no record identifier column, or whose GEOFLAGS column is
// not in use: the select list lacks that base column, and painting still reads each record's
// position, flags and key from the columns that hold them.
class MissingRolePainting : public Painting {
protected:
    fixtures::GeoIndexDescription Description() override {
        fixtures::GeoIndexDescription d = fixtures::SharedGeoIndex();
        for (auto& [role, column] : d.references) {
            if (role == m_role) {
                column = m_column;
            }
        }
        return d;
    }
    std::string m_role = "ID";
    std::string m_column;
};

TEST_F(MissingRolePainting, WithoutAnIdentifierColumnRecordsKeepTheirKeys) {
    Define(u"Standard");
    ASSERT_EQ(PaintNormal(), S_OK);
    const auto& visible = m_view->VisibleObjects();
    ASSERT_FALSE(visible.empty());
    std::vector<int32_t> atRing;
    for (const auto& o : visible) {
        if (o.x == 1000 && o.y == 2000) {
            EXPECT_EQ(o.key, 1);
        }
        if (o.x == 1500 && o.y == 2500) {
            atRing.push_back(o.key);
        }
    }
    EXPECT_EQ(atRing, (std::vector<int32_t>{2, 3, 4}));
    EXPECT_TRUE(std::none_of(visible.begin(), visible.end(),
                             [](const auto& o) { return o.x == 0 && o.y == 0; }));
}

// Quick info: the description values of each drawn record at its pixel.
class QuickInfoPainting : public Painting {
protected:
    // The shared table with a second description column (the name) and an ampersand in the
    // first record's description.
    fixtures::GeoIndexDescription Description() override {
        fixtures::GeoIndexDescription d = fixtures::SharedGeoIndex();
        d.references.emplace_back("DESCRIPTION2", "NAME1");
        d.rows[0].values[5] = "Kaffee & Kuchen";
        return d;
    }
    std::vector<std::pair<POINT, std::string>>& Texts() { return m_mapView->quickInfo->texts; }
};

TEST_F(QuickInfoPainting, EachDrawnRecordGetsItsDescriptionsAtItsPixel) {
    Define(u"Standard");
    ASSERT_EQ(PaintNormal(), S_OK);
    ASSERT_EQ(Texts().size(), m_view->VisibleObjects().size());
    // (1000, 2000) shows at (100, 100); its "&" is doubled so that it does not underline.
    EXPECT_EQ(Texts()[0].first.x, 100);
    EXPECT_EQ(Texts()[0].first.y, 100);
    EXPECT_EQ(Texts()[0].second, "Kaffee && Kuchen | O'Neil");
    // A record without a first description shows only its name, with no separator.
    const auto meyer = std::find_if(Texts().begin(), Texts().end(),
                                    [](const auto& t) { return t.second == "Meyer"; });
    EXPECT_NE(meyer, Texts().end());
    EXPECT_TRUE(std::any_of(Texts().begin(), Texts().end(),
                            [](const auto& t) { return t.second == "Lager | Schulz"; }));
}

TEST_F(QuickInfoPainting, NoTextsWhileTheLayerOrTheMapViewHidesQuickInfo) {
    Define(u"Standard");
    m_mapView->showsQuickInfo = false;
    ASSERT_EQ(PaintNormal(), S_OK);
    EXPECT_EQ(m_mapView->quickInfo->calls, 0);
    m_mapView->showsQuickInfo = true;
    ASSERT_EQ(m_view->put_State(lsSHOWQUICKINFO, 0), S_OK);
    ASSERT_EQ(PaintNormal(), S_OK);
    EXPECT_EQ(m_mapView->quickInfo->calls, 0);
    EXPECT_FALSE(m_view->VisibleObjects().empty());
}

// A refused text ends quick info for the rest of the step, and the records are still drawn;
// the next step asks again.
TEST_F(QuickInfoPainting, ARefusedTextEndsQuickInfoForTheStep) {
    Define(u"Standard");
    m_mapView->quickInfo->failAt = 2;
    ASSERT_EQ(PaintNormal(), S_OK);
    EXPECT_EQ(m_mapView->quickInfo->calls, 2);
    EXPECT_EQ(Texts().size(), 1u);
    EXPECT_GT(m_view->VisibleObjects().size(), 2u);
    EXPECT_EQ(GetPixel(m_dc, 100, 100) & 0xFFFFFF, 0x00FF00u);
    ASSERT_EQ(PaintNormal(), S_OK);
    EXPECT_EQ(m_mapView->quickInfo->calls, 3);
}

// 3,100 records in one area: they are fetched in blocks of 1,500, and the map view is asked
// before each block whether to break off.
class ManyRecordsPainting : public Painting {
protected:
    static constexpr int kRecords = 3100;
    fixtures::GeoIndexDescription Description() override {
        fixtures::GeoIndexDescription d = fixtures::SharedGeoIndex();
        d.rows.clear();
        for (int i = 0; i < kRecords; ++i) {
            // A 62 x 50 grid at 40 map units (4 pixels) apart, every place once.
            fixtures::GeoIndexRow row{200 + (i % 62) * 40, 200 + (i / 62) * 40, 1, {}};
            row.values = {"K" + std::to_string(i + 1),
                          "Kunde " + std::to_string(i + 1),
                          "Weg 1",
                          "10115",
                          "Berlin",
                          std::nullopt,
                          "0"};
            d.rows.push_back(std::move(row));
        }
        return d;
    }
};

TEST_F(ManyRecordsPainting, AllBlocksAreDrawnWithoutABreak) {
    Define(u"Standard");
    ASSERT_EQ(PaintNormal(), S_OK);
    EXPECT_EQ(m_view->VisibleObjects().size(), static_cast<size_t>(kRecords));
    EXPECT_EQ(m_mapView->breakQuestions, 3); // 1,500 + 1,500 + 100 rows
}

TEST_F(ManyRecordsPainting, ABreakBeforeTheSecondBlockLeavesTheRestUndrawn) {
    Define(u"Standard");
    m_mapView->breakAt = 2;
    EXPECT_EQ(PaintNormal(), S_FALSE);
    EXPECT_EQ(m_view->VisibleObjects().size(), 1500u);
    EXPECT_EQ(m_mapView->breakQuestions, 2);
}

// What a drawing step drew on the recording surface: squares, circles, the grey halos of
// spider lines, count box texts and label texts.
struct Drawn {
    int squares = 0;
    int circles = 0;
    int halos = 0;
    std::vector<std::string> counts;
    std::vector<std::string> labels;
    std::string first; // the first shape drawn
};

Drawn Summarise(const std::vector<std::string>& calls) {
    Drawn d;
    std::string pen;
    for (const std::string& call : calls) {
        const auto is = [&call](const char* prefix) { return call.rfind(prefix, 0) == 0; };
        if (is("pen ")) {
            pen = call;
        } else if (is("rectangle ")) {
            ++d.squares;
        } else if (is("ellipse ")) {
            ++(pen.rfind("pen 2 ", 0) == 0 ? d.halos : d.circles);
        } else if (is("text ")) {
            const std::string text = call.substr(call.find(' ', 5) + 1);
            const bool digits = text.find_first_not_of("0123456789") == std::string::npos;
            (digits ? d.counts : d.labels).push_back(text);
        }
        if (d.first.empty() && (is("rectangle ") || is("ellipse ") || is("roundrect "))) {
            d.first = call;
        }
    }
    return d;
}

// The shared table with a second record at (0, 0), carrying GEOFLAGS, after the one without,
// and a record without GEOFLAGS at the place three others share; and filters of the test's
// own: "Muster" (green squares of 12 with the name as label up to 0.3), "Fehlt" (a picture file
// that does not exist), "Datei" (a picture file in the image folder) and "Eingebaut" (a
// built-in picture).
class RecordedPainting : public Painting {
protected:
    void SetUp() override {
        Painting::SetUp();
        m_view->recording = &m_calls;
    }
    void TearDown() override {
        m_view->recording = nullptr;
        Painting::TearDown();
    }
    fixtures::GeoIndexDescription Description() override {
        fixtures::GeoIndexDescription d = fixtures::SharedGeoIndex();
        const auto record = [](int32_t x, int32_t y, int32_t flags, const char* id,
                               const char* name) {
            fixtures::GeoIndexRow row{x, y, flags, {}};
            row.values = {id, name, "Weg 1", "10115", "Berlin", std::nullopt, "0"};
            return row;
        };
        d.rows.push_back(record(0, 0, 1, "K21", "Nullpunkt"));
        d.rows.push_back(record(1500, 2500, 0, "K22", "Ohne"));
        return d;
    }
    std::vector<std::string> ExtraStatements() override {
        const auto shapes = [](const std::string& filter, int32_t shape, const std::string& image) {
            const std::string head =
                "INSERT INTO _FILTERDEFINITIONS (FILTERNAME, PART, COLUMNNAME, "
                "COLOR, PIXSIZE, MAXSCALE, SHAPE, IMAGEFILE, STRETCHIMAGE) "
                "VALUES ('" +
                filter + "', ";
            return std::vector<std::string>{
                head + "0, 'NOT_USED', 65280, 0, 0, 0, '', 0)",
                head + "1, 'NOT_USED', 0, 12, 0.3, 0, '', 0)",
                head + "2, 'NOT_USED', 0, 0, 0, " + std::to_string(shape) + ", '" + image + "', 0)",
                "INSERT INTO _FILTERPROPERTIES (FILTERNAME, DISPLAYMAXSCALE, TEXTFIELD1, "
                "TEXT1MAXSCALE, TEXT2MAXSCALE, TEXT3MAXSCALE, BIGFONTMAXSCALE, SMALLFONTMAXSCALE) "
                "VALUES ('" +
                    filter + "', 0.5, 'NAME1', 0.3, 0, 0, 0.5, 0.3)"};
        };
        std::vector<std::string> all;
        for (auto rows : {shapes("Muster", addressmonitor::fsSquare, ""),
                          shapes("Fehlt", addressmonitor::fsPicture, "Fehlt.bmp"),
                          shapes("Datei", addressmonitor::fsPicture, "Laden.png"),
                          shapes("Eingebaut", addressmonitor::fsPicture, "TANKEN")}) {
            all.insert(all.end(), rows.begin(), rows.end());
        }
        return all;
    }
    void Use(const char16_t* filter) {
        Bstr name(filter);
        ASSERT_EQ(m_view->put_CurrentFilter(name.b), S_OK);
    }
    // One drawing step of the priority over the whole table, on a clean clip.
    Drawn PaintStep(ULONG priority) {
        m_calls.clear();
        if (m_mapView->clip) {
            m_mapView->clip->Clear();
        }
        const RECT all{-100, 10000, 10000, -100};
        ULONG priorities[4] = {};
        LONG count = 0;
        EXPECT_EQ(m_view->InitPaint(Dc(), Dc(), all, priorities, &count), S_OK);
        EXPECT_EQ(m_view->Paint(Dc(), Dc(), all, priority), S_OK);
        return Summarise(m_calls);
    }
    size_t VisibleAt(int32_t x, int32_t y) {
        const auto& v = m_view->VisibleObjects();
        return static_cast<size_t>(
            std::count_if(v.begin(), v.end(), [&](const auto& o) { return o.x == x && o.y == y; }));
    }
    void ClearBitmap() {
        RECT all{0, 0, 300, 300};
        HBRUSH white = CreateSolidBrush(0xFFFFFF);
        FillRect(m_dc, &all, white);
        DeleteObject(white);
    }
    COLORREF Pixel(int x, int y) { return GetPixel(m_dc, x, y) & 0xFFFFFF; }

    std::vector<std::string> m_calls;
};

// Records without GEOFLAGS are never drawn, listed or counted: the first record at (0, 0) is a
// square of its own although the loop starts at (0, 0), and of the four records at
// (1500, 2500) the three with GEOFLAGS give a square and the counts 2 and 3.
TEST_F(RecordedPainting, RepeatedPlacesShowCountsAndRecordsWithoutFlagsAreLeftOut) {
    Use(u"Muster");
    const Drawn drawn = PaintStep(CAMView::kPriorities[0]);
    // (0, 0) shows at (0, 300).
    EXPECT_EQ(drawn.first, "rectangle -6,294,6,306");
    EXPECT_EQ(drawn.counts, (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(drawn.squares, 18); // 20 records with GEOFLAGS, two of them as counts
    EXPECT_EQ(VisibleAt(0, 0), 1u);
    EXPECT_EQ(VisibleAt(1500, 2500), 3u);
    EXPECT_EQ(m_view->VisibleObjects().size(), 20u);
    EXPECT_TRUE(drawn.labels.empty()); // the map view offers no clip: no labels
}

// Each bit of the paint mode that the drawing step reads, with record 1 (O'Neil) as the only
// spider result: the spider pass alone, then the normal pass.
TEST_F(RecordedPainting, EachPaintModeBitChangesItsPart) {
    m_mapView->clip = MakeComObject<RecordingClip>();
    Use(u"Muster");
    {
        VARIANT ids;
        VariantInit(&ids);
        {
            VariantArray keys(ids, 1, 0, -1, 0);
            VARIANT key;
            key.vt = VT_I4;
            key.lVal = 1;
            keys.SetAt(key, 0);
        }
        ASSERT_EQ(m_view->put_AdditionalSpiderIDs(&ids, 0), S_OK);
    }
    constexpr int kAny = -1;
    struct Case {
        const char* name;
        LONG mode;
        SHORT spiderMode; // bit 0: spider results drawn as the default circle
        int spiderSquares;
        int spiderCircles;
        int spiderHalos;
        int spiderLabels;
        int listedBySpider;
        int normalSquares; // 20 records with GEOFLAGS: 18 squares and 2 counts in all
        bool normalLabels;
        int listedByNormal;
    };
    const Case cases[] = {
        {"cache objects: record 1 left to the spider pass", 32, 0, 1, 0, 1, 0, 1, 17, true, 20},
        {"no cache", 0, 0, 1, 0, 1, 0, 0, 17, true, 0},
        {"no labels", 32 | 2, 0, 1, 0, 1, 0, 1, 17, false, 20},
        {"no spider lines", 32 | 4, 0, 1, 0, 0, 0, 0, 17, true, 20},
        {"spider labels", 32 | 16, 0, 1, 0, 1, 1, 1, 17, true, 20},
        {"no spider symbol", 32 | 256, 0, 0, 0, 1, 0, 1, 17, true, 20},
        {"no symbol: the default circle", 32 | 512, 0, 0, 1, 1, 0, 1, 17, true, 20},
        {"default circle, normal pass draws record 1", 32, 1, 0, 1, 1, 0, 1, 18, true, 20},
        {"no default shape: the filter ignoring the scale", 32 | 128, 1, 1, 0, 1, 0, 1, 17, true,
         20},
        {"default shape only if invisible", 32 | 1024, 1, 1, 0, 1, 0, 1, 17, true, 20},
        {"ignore spider results: the normal pass draws record 1", 32 | 2048, 0, kAny, kAny, kAny,
         kAny, kAny, 18, true, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(m_view->SpiderSearch(POINT{3000, 1000}, -1, -1, c.spiderMode, nullptr), S_OK);
        m_view->put_PaintMode(c.mode);
        m_view->VisibleObjects().clear();
        const Drawn spider = PaintStep(CAMView::kPriorities[3]);
        const auto check = [](int expected, size_t actual) {
            if (expected != kAny) {
                EXPECT_EQ(actual, static_cast<size_t>(expected));
            }
        };
        check(c.spiderSquares, static_cast<size_t>(spider.squares));
        check(c.spiderCircles, static_cast<size_t>(spider.circles));
        check(c.spiderHalos, static_cast<size_t>(spider.halos));
        check(c.spiderLabels, spider.labels.size());
        check(c.listedBySpider, m_view->VisibleObjects().size());
        if (c.spiderLabels == 1) {
            EXPECT_EQ(spider.labels.front(), "O'Neil");
        }
        const Drawn normal = PaintStep(CAMView::kPriorities[0]);
        EXPECT_EQ(normal.squares, c.normalSquares);
        EXPECT_EQ(normal.counts.size(), 2u);
        EXPECT_EQ(!normal.labels.empty(), c.normalLabels);
        EXPECT_EQ(m_view->VisibleObjects().size(), static_cast<size_t>(c.listedByNormal));
    }
}

// Pictures through the view's own file loading and a built-in set of the test's: QM is a red
// picture framed in magenta, TANKEN a blue one.
class PicturePainting : public RecordedPainting {
protected:
    void SetUp() override {
        RecordedPainting::SetUp();
        m_view->recording = nullptr;
        m_view->Symbols() = addressmonitor::SymbolCache(
            &addressmonitor::SymbolCache::LoadPictureFile,
            [this](GdiBitmap& bitmap, const std::u16string& name, const GdiCanvas* canvas) {
                asked.push_back(com::ToUtf8(name));
                const auto found = builtIn.find(com::ToUtf8(name));
                if (found == builtIn.end()) {
                    return false;
                }
                COLORREF transparent = 0;
                return bitmap.LoadFile(ExtBSTR(com::ToUtf16(found->second).c_str()), canvas,
                                       transparent);
            });
        // Built-ins keep magenta transparent whatever the view's colour for files is.
        ASSERT_EQ(m_view->put_TransparentColor(0x00FFFF), S_OK);
    }
    // A 7 x 5 picture file of fill with a frame of frame (both 0xRRGGBB).
    std::string Picture(const std::string& path, uint32_t fill, uint32_t frame) {
        EXPECT_TRUE(
            fixtures::WriteTile(path, platform::image::ImageFormat::Png, 7, 5, fill, frame));
        return path;
    }
    std::string BuiltIn(const std::string& name, uint32_t fill) {
        return Picture(m_folder.Path() + "/" + name + ".png", fill, 0xFF00FF);
    }

    fixtures::FakeConverterRegistration m_converter;
    std::map<std::string, std::string> builtIn;
    std::vector<std::string> asked;
};

// (1000, 2000) shows at (100, 100): the 7 x 5 picture covers (97, 98) to (103, 102).
TEST_F(PicturePainting, AMissingPictureDrawsTheQuestionMarkAndWithoutItNothing) {
    Use(u"Fehlt");
    ASSERT_EQ(PaintNormal(), S_OK);
    // Every picture record is skipped; only the further records at (1500, 2500), which are
    // count boxes and no pictures, are drawn.
    EXPECT_EQ(m_view->VisibleObjects().size(), 2u);
    EXPECT_EQ(VisibleAt(1500, 2500), 2u);
    EXPECT_EQ(Pixel(100, 100), 0xFFFFFFu);
    EXPECT_TRUE(std::find(asked.begin(), asked.end(), "QM") != asked.end());

    builtIn["QM"] = BuiltIn("qm", 0xFF0000);
    asked.clear();
    ASSERT_EQ(PaintNormal(), S_OK);
    EXPECT_FALSE(m_view->VisibleObjects().empty());
    EXPECT_EQ(Pixel(100, 100), 0x0000FFu); // red as a COLORREF
    EXPECT_EQ(Pixel(97, 98), 0xFFFFFFu);   // the magenta frame is transparent
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked[0], "Fehlt");
    EXPECT_EQ(asked[1], "QM");
}

// The fallback "QM" has no folder, so it is looked for as QM.bmp in the process's current
// folder first: a green picture there wins over the red built-in. Like any file it is drawn in
// the view's transparent colour (yellow), so its yellow frame is left out.
TEST_F(PicturePainting, AQuestionMarkFileInTheCurrentFolderWinsOverTheBuiltIn) {
    builtIn["QM"] = BuiltIn("qm", 0xFF0000);
    ScratchFolder current{"amsymbolcwd"};
    Picture(current.Path() + "/QM.bmp", 0x00FF00, 0xFFFF00);
    struct WorkingFolder {
        std::filesystem::path previous = std::filesystem::current_path();
        ~WorkingFolder() { std::filesystem::current_path(previous); }
    } restore;
    std::filesystem::current_path(current.Path());
    Use(u"Fehlt");
    ASSERT_EQ(PaintNormal(), S_OK);
    EXPECT_EQ(Pixel(100, 100), 0x00FF00u); // green, not the built-in red
    EXPECT_EQ(Pixel(97, 98), 0xFFFFFFu);
    EXPECT_TRUE(std::find(asked.begin(), asked.end(), "QM") == asked.end());
}

TEST_F(PicturePainting, BuiltInsAreMagentaTransparentAndFilesTakeTheViewsColour) {
    builtIn["TANKEN"] = BuiltIn("tanken", 0x0000FF);
    Use(u"Eingebaut");
    ASSERT_EQ(PaintNormal(), S_OK);
    EXPECT_EQ(Pixel(100, 100), 0xFF0000u); // blue
    EXPECT_EQ(Pixel(97, 98), 0xFFFFFFu);

    // A file framed in the view's transparent colour (yellow, 0xFFFF00 as 0xRRGGBB).
    Use(u"Datei");
    ASSERT_FALSE(m_view->ImageFolder().empty());
    const std::string file = com::ToUtf8(m_view->ImageFolder()) + "/Laden.png";
    Picture(file, 0x0000FF, 0xFFFF00);
    ClearBitmap();
    ASSERT_EQ(PaintNormal(), S_OK);
    EXPECT_EQ(Pixel(100, 100), 0xFF0000u);
    EXPECT_EQ(Pixel(97, 98), 0xFFFFFFu);
    EXPECT_TRUE(std::find(asked.begin(), asked.end(), "Laden") == asked.end());

    // The cache lives for one drawing step: the file replaced before the next shows anew.
    Picture(file, 0x00FF00, 0xFFFF00);
    ClearBitmap();
    ASSERT_EQ(PaintNormal(), S_OK);
    EXPECT_EQ(Pixel(100, 100), 0x00FF00u);
}

} // namespace
} // namespace viewtest
