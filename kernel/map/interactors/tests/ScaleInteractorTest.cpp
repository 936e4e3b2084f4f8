// The scale interactor on an overlay view double: its setters and settings, the supplier
// texts and their access codes, and what one paint draws: the copyright stripe, the scale bar
// with its distortion grey and its collision with the notice, and the compass rose.
#include "kernel/map/interactors/ScaleInteractor.h"
#include "kernel/map/interactors/tests/InteractorDoubles.h"
#include "platform/base/StdioFile.h"
#include "testing/doubles/OverlayViewDouble.h"

#include <cmath>

namespace interactortest {
namespace {

using interactors::CScaleInteractor;

constexpr const char16_t* kKey = u"SOFTWARE\\Nord&Vale\\Cartavion\\5.00.000";
constexpr const char16_t* kBothCode = u"quarzit17";
constexpr const char16_t* kSoftwareCode = u"lindgrun08";
constexpr COLORREF kGreen = RGB(0, 128, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
// Text is drawn smoothed: its pixels are dark rather than black.
constexpr bool kDark = true;
constexpr EPaintMode kScreen = static_cast<EPaintMode>(pmDISPLAY | pmPOSTBITMAP);

class ScaleTest : public ::testing::Test {
protected:
    explicit ScaleTest(bool withCodes = true) : m_host(Options(withCodes)) {
        m_host.Attach([](HWND) {});
        scale->put_MapView(view.Get());
        view->refreshes = 0;
    }
    ~ScaleTest() override { scale->put_MapView(nullptr); }
    static fixtures::MapViewHostOptions Options(bool withCodes) {
        fixtures::MapViewHostOptions options;
        if (withCodes) {
            options.registry = {
                {HKEY_LOCAL_MACHINE, kKey, u"SupplierAccessCode", kBothCode},
                {HKEY_LOCAL_MACHINE, kKey, u"SoftwareSupplierAccessCode", kSoftwareCode}};
        }
        return options;
    }
    HRESULT Software(const char16_t* code, const char16_t* text) {
        return scale->put_SoftwareSupplier(Bstr(code), Bstr(text));
    }
    HRESULT Data(const char16_t* code, const char16_t* text) {
        return scale->put_DataSupplier(Bstr(code), Bstr(text));
    }
    BSTR Bstr(const char16_t* text) {
        m_texts.emplace_back(SysAllocString(text));
        return m_texts.back();
    }
    RECT CopyrightRect() {
        RECT rect{-1, -1, -1, -1};
        scale->get_CopyrightRect(&rect);
        return rect;
    }
    HRESULT Click(UINT message, POINT point) {
        m_host.Move(point);
        return Send(scale.Get(), m_host.Window(), message, 0, point);
    }
    // Shows only the stripe and the notice (no bar, no rose).
    void StripeOnly() {
        scale->put_ScaleVisible(0);
        scale->put_CompassVisible(cvNEVER);
    }

    struct TextHolder {
        std::vector<BSTR> items;
        ~TextHolder() {
            for (BSTR text : items) {
                SysFreeString(text);
            }
        }
        void emplace_back(BSTR text) { items.push_back(text); }
        BSTR back() const { return items.back(); }
    };
    TextHolder m_texts;
    fixtures::MapViewHost m_host;
    ComPtr<OverlayView> view = MakeComObject<OverlayView>();
    ComPtr<CScaleInteractor> scale = MakeComObject<CScaleInteractor>();
};

TEST_F(ScaleTest, SettersClampRefuseAndRepaintOnlyOnChange) {
    EPosition position = posTOPLEFT;
    EXPECT_EQ(scale->put_ScalePosition(posBOTTOMRIGHT), S_FALSE);
    scale->get_ScalePosition(&position);
    EXPECT_EQ(position, posBOTTOMLEFT);

    LONG value = 0;
    EXPECT_EQ(scale->put_CompassSize(5000), S_OK);
    scale->get_CompassSize(&value);
    EXPECT_EQ(value, 2000);
    EXPECT_EQ(scale->put_CompassSize(-3), S_OK);
    scale->get_CompassSize(&value);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(scale->put_ScaleDistance(-1), S_OK);
    scale->get_ScaleDistance(&value);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(scale->put_ScaleDistance(-1), S_FALSE);

    // Scale distance and position repainted while the bar is visible; the compass size did
    // not, as the rose is not shown without rotation.
    EXPECT_EQ(view->refreshes, 1);
    view->refreshes = 0;
    EXPECT_EQ(scale->put_ScaleVisible(1), S_FALSE);
    EXPECT_EQ(view->refreshes, 0);
    EXPECT_EQ(scale->put_ScaleVisible(0), S_OK);
    EXPECT_EQ(view->refreshes, 1);
    EXPECT_EQ(scale->put_ScaleDistance(7), S_OK);
    EXPECT_EQ(view->refreshes, 1);

    ULONG colour = 0;
    EXPECT_EQ(scale->get_ScaleBackgroundColor(&colour), E_NOTIMPL);
    BOOL miles = 0;
    EXPECT_EQ(scale->put_UseMiles(0x10001), S_OK);
    scale->get_UseMiles(&miles);
    EXPECT_EQ(miles, 1);
    // A scripting host's true (-1) reads back as it was given.
    EXPECT_EQ(scale->put_UseMiles(-1), S_OK);
    scale->get_UseMiles(&miles);
    EXPECT_EQ(miles, -1);
    BOOL always = 0;
    EXPECT_EQ(scale->put_CopyRightAlwaysVisible(-1), S_OK);
    scale->get_CopyRightAlwaysVisible(&always);
    EXPECT_EQ(always, -1);
}

TEST_F(ScaleTest, SettingsGoThroughTheSettersAndTheDataSupplierIsReadScrambled) {
    const std::string ini = m_host.Folder() + "/scale.ini";
    {
        auto file = platform::base::OpenStdioFile(ini.c_str(), "w");
        ASSERT_TRUE(file != nullptr);
        const ExtBSTR scrambled = interactors::ScrambleSupplierText(ExtBSTR(u"Terra Maps"));
        std::string narrow;
        for (int i = 0; i < scrambled.Length(); ++i) {
            narrow += static_cast<char>(scrambled.CharAt(static_cast<uint32_t>(i)));
        }
        std::fprintf(file.get(),
                     "[ScaleInteractor]\nScalePosition=3\nCompassSize=5000\nCompassVisible=0\n"
                     "CopyrightAllwaysVisible=1\nColorWidth=%s\nNorth=Nord\n",
                     narrow.c_str());
    }
    std::u16string path(ini.begin(), ini.end());
    ComPtr<IPersistFile> persist;
    ASSERT_EQ(scale->QueryInterface(IID_IPersistFile, persist.PutVoid()), S_OK);
    ASSERT_EQ(persist->Load(path.c_str(), 0), S_OK);

    EPosition position = posTOPLEFT;
    LONG size = 0;
    ECompassVisible compass = cvNEVER;
    BOOL always = 0;
    scale->get_ScalePosition(&position);
    scale->get_CompassSize(&size);
    scale->get_CompassVisible(&compass);
    scale->get_CopyRightAlwaysVisible(&always);
    EXPECT_EQ(position, posBOTTOMLEFT);
    EXPECT_EQ(size, 2000);
    EXPECT_EQ(compass, cvALLWAYS);
    EXPECT_EQ(always, 1);
    EXPECT_EQ(std::u16string(scale->CopyrightText().Get()), u"(c) Nord&Vale / Terra Maps ");

    // The scrambling is its own inverse and keeps the text's length.
    const ExtBSTR once = interactors::ScrambleSupplierText(ExtBSTR(u"Abc 1/\u00e4"));
    EXPECT_NE(std::u16string(once.Get()), u"Abc 1/\u00e4");
    EXPECT_EQ(std::u16string(interactors::ScrambleSupplierText(once).Get()), u"Abc 1/\u00e4");

    // A save writes the ten plain settings, which a second interactor reads back.
    scale->put_ScaleDistance(9);
    scale->put_UseMiles(TRUE);
    const std::u16string saved = path + u".saved";
    ASSERT_EQ(persist->Save(saved.c_str(), FALSE), S_OK);
    auto other = MakeComObject<CScaleInteractor>();
    ComPtr<IPersistFile> otherPersist;
    other->QueryInterface(IID_IPersistFile, otherPersist.PutVoid());
    ASSERT_EQ(otherPersist->Load(saved.c_str(), 0), S_OK);
    LONG distance = 0;
    BOOL miles = 0;
    other->get_ScaleDistance(&distance);
    other->get_UseMiles(&miles);
    other->get_CopyRightAlwaysVisible(&always);
    EXPECT_EQ(distance, 9);
    EXPECT_EQ(miles, 1);
    EXPECT_EQ(always, 1);
}

TEST_F(ScaleTest, SupplierTextsNeedTheirAccessCode) {
    EXPECT_EQ(Software(kSoftwareCode, u"X"), S_OK);
    EXPECT_EQ(std::u16string(scale->CopyrightText().Get()),
              std::u16string(u"(c) X / ") + interactors::kDefaultDataSupplier + u" ");
    EXPECT_EQ(Data(kSoftwareCode, u"Other"), S_FALSE);
    EXPECT_EQ(Software(u"QUARZIT17", u"Y"), S_FALSE);
    EXPECT_EQ(Software(u"", u"Y"), S_FALSE);
    EXPECT_EQ(Software(kBothCode, u"X"), S_FALSE); // unchanged
    BSTR text = nullptr;
    scale->get_SoftwareSupplier(&text);
    EXPECT_EQ(std::u16string(text), u"X");
    SysFreeString(text);

    EXPECT_EQ(Data(kBothCode, u""), S_OK);
    EXPECT_EQ(std::u16string(scale->CopyrightText().Get()), u"(c) X ");
    EXPECT_EQ(Software(kBothCode, u""), S_OK);
    EXPECT_EQ(std::u16string(scale->CopyrightText().Get()), u"");
    EXPECT_EQ(Data(kBothCode, u"D"), S_OK);
    EXPECT_EQ(std::u16string(scale->CopyrightText().Get()), u"(c) D ");
}

class ScaleWithoutCodesTest : public ScaleTest {
protected:
    ScaleWithoutCodesTest() : ScaleTest(false) {}
};

TEST_F(ScaleWithoutCodesTest, AnUnconfiguredCodeUnlocksNothing) {
    EXPECT_EQ(Software(u"", u"X"), S_FALSE);
    EXPECT_EQ(Software(nullptr, u"X"), S_FALSE);
    EXPECT_EQ(Data(kBothCode, u"X"), S_FALSE);
}

TEST_F(ScaleTest, OnlyThePostBitmapStageDraws) {
    EXPECT_EQ(CopyrightRect().right, 0);
    EXPECT_EQ(RectText(CopyrightRect()), "0,0,0,0");
    scale->put_CompassVisible(cvALLWAYS);
    Surface surface(620, 440);
    for (EPaintMode mode : {static_cast<EPaintMode>(pmDISPLAY | pmBEGINPAINT),
                            static_cast<EPaintMode>(pmDISPLAY | pmPOSTPAINT)}) {
        EXPECT_EQ(surface.Paint(scale.Get(), mode), S_OK);
        EXPECT_FALSE(surface.Changed({0, 0, 620, 440}, kGreen));
    }
    EXPECT_EQ(RectText(CopyrightRect()), "0,0,0,0");
}

TEST_F(ScaleTest, StripeFillsTheBandBelowTheMapAndTakesLeftClicks) {
    StripeOnly();
    Surface surface(620, 440);
    ASSERT_EQ(surface.Paint(scale.Get(), kScreen), S_OK);
    EXPECT_EQ(RectText(CopyrightRect()), "0,400,600,412");
    for (const POINT& p : std::vector<POINT>{{0, 400}, {599, 400}, {0, 411}, {599, 411}}) {
        EXPECT_NE(surface.At(p.x, p.y), kGreen) << p.x << "," << p.y;
    }
    for (const POINT& p : std::vector<POINT>{{0, 399}, {600, 400}, {0, 412}, {300, 412}}) {
        EXPECT_EQ(surface.At(p.x, p.y), kGreen) << p.x << "," << p.y;
    }
    // The notice sits in the stripe at its right end, its cell's bottom on the stripe's.
    const RECT text = surface.Bounds(kBlack, {0, 380, 620, 440}, kDark);
    EXPECT_GE(text.top, 400);
    EXPECT_LE(text.bottom, 412);
    EXPECT_LE(text.right, 600);
    EXPECT_GT(text.right, 580);

    EXPECT_EQ(Click(WM_LBUTTONDOWN, {0, 400}), S_FALSE);
    EXPECT_EQ(Click(WM_LBUTTONUP, {600, 412}), S_FALSE);
    EXPECT_EQ(Click(WM_RBUTTONDOWN, {0, 400}), S_OK);
    EXPECT_EQ(Click(WM_LBUTTONDOWN, {300, 399}), S_OK);
}

TEST_F(ScaleTest, WithoutStripeTheNoticeStandsInTheMap) {
    StripeOnly();
    Surface surface(620, 440);
    surface.Paint(scale.Get(), kScreen);
    view->stripe = false;
    Surface second(620, 440);
    second.Paint(scale.Get(), kScreen);
    EXPECT_EQ(RectText(CopyrightRect()), "0,0,0,0");
    EXPECT_FALSE(second.Changed({0, 402, 620, 440}, kGreen));
    const RECT text = second.Bounds(kBlack, {0, 0, 620, 440}, kDark);
    EXPECT_LE(text.bottom, 400);
    EXPECT_GT(text.bottom, 390);
    EXPECT_LE(text.right, 600);
    EXPECT_EQ(Click(WM_LBUTTONDOWN, {0, 0}), S_OK);
    EXPECT_EQ(Click(WM_LBUTTONDOWN, {0, 400}), S_OK);

    // Empty supplier texts: the stripe is still filled, no text is drawn.
    view->stripe = true;
    Software(kBothCode, u"");
    Data(kBothCode, u"");
    Surface third(620, 440);
    third.Paint(scale.Get(), kScreen);
    EXPECT_EQ(third.At(300, 405), kWhite);
    EXPECT_EQ(RectText(third.Bounds(kBlack, {0, 0, 620, 440}, kDark)), "0,0,0,0");
}

// The bar of a view 1000 pixels wide whose middle line is 10 km long: 10 m a pixel.
class ScaleBarTest : public ScaleTest {
protected:
    ScaleBarTest() {
        view->pixels = RECT{0, 0, 1000, 700};
        view->SetDistances(10000, 10000, 10000);
        scale->put_CompassVisible(cvNEVER);
    }
    Surface surface{1020, 740};
    // The bar in the stripe: 3 pixels in from the left, rows 703 to 708.
    static constexpr int kTop = 703;
    static constexpr int kBottom = 708;
};

TEST_F(ScaleBarTest, SegmentsOfTheMetricAndTheImperialStep) {
    surface.Paint(scale.Get(), kScreen);
    const COLORREF grey = RGB(192, 192, 192);
    // Four segments of 50 pixels from x = 3, sharing their border columns.
    EXPECT_EQ(surface.At(3, 705), kBlack);
    EXPECT_EQ(surface.At(20, 705), grey);
    EXPECT_EQ(surface.At(53, 705), kBlack);
    EXPECT_EQ(surface.At(70, 705), kWhite);
    EXPECT_EQ(surface.At(120, 705), grey);
    EXPECT_EQ(surface.At(203, 705), kBlack);
    EXPECT_EQ(surface.At(20, kTop), kBlack);
    EXPECT_EQ(surface.At(20, kBottom), kBlack);
    EXPECT_EQ(surface.At(20, kBottom + 1), kWhite);
    EXPECT_EQ(surface.At(20, kTop - 1), kWhite);
    // The label stands right of the bar.
    const RECT label = surface.Bounds(kBlack, {205, 690, 400, 712}, kDark);
    EXPECT_GE(label.left, 211);
    EXPECT_LT(label.left, 230);

    scale->put_UseMiles(TRUE);
    Surface miles(1020, 740);
    miles.Paint(scale.Get(), kScreen);
    // 500 / 10 / 0.6213712 = 80.47 pixels a segment: the bar ends at column 324.
    EXPECT_EQ(miles.At(324, 705), kBlack);
    EXPECT_EQ(miles.At(300, 705), kWhite);
    EXPECT_EQ(miles.At(330, 705), kWhite);
}

TEST_F(ScaleBarTest, UnevenSectionsFadeOrLoseTheBar) {
    struct Case {
        double bottom;
        COLORREF outline;
        COLORREF segment;
    };
    const Case cases[] = {
        {7500, RGB(96, 96, 96), RGB(224, 224, 224)}, // a quarter: d = 0.5
        {5000, kWhite, kWhite},                      // a half: no bar
    };
    for (const Case& c : cases) {
        view->SetDistances(10000, 10000, c.bottom);
        Surface s(1020, 740);
        s.Paint(scale.Get(), kScreen);
        EXPECT_EQ(s.At(3, 705), c.outline) << c.bottom;
        EXPECT_EQ(s.At(20, 705), c.segment) << c.bottom;
    }
}

// A transform that measures no ground distance gives no bar, also for a section wider than
// 32 bits can count.
TEST_F(ScaleBarTest, ATransformWithoutGroundDistancesGivesNoBar) {
    view->distances->measures = false;
    for (const RECT section : {RECT{0, 4000, 6000, 0}, RECT{-2000000000, 4000, 2000000000, 0}}) {
        view->SetSection(section);
        Surface s(1020, 740);
        s.Paint(scale.Get(), kScreen);
        EXPECT_EQ(s.At(3, 705), kWhite) << section.left;
        EXPECT_EQ(s.At(20, 705), kWhite) << section.left;
    }
}

TEST_F(ScaleBarTest, SmallWindowsAndTheMapCornersPlaceTheBar) {
    view->pixels = RECT{0, 0, 1000, 199};
    Surface low(1020, 240);
    low.Paint(scale.Get(), kScreen);
    EXPECT_EQ(low.At(20, 205), kWhite);

    // Without the stripe the bar keeps ScaleDistance from the map's corner.
    view->pixels = RECT{0, 0, 1000, 700};
    view->stripe = false;
    Surface inside(1020, 740);
    inside.Paint(scale.Get(), kScreen);
    EXPECT_EQ(inside.At(20, 692), RGB(192, 192, 192));
    EXPECT_EQ(inside.At(5, 692), kBlack);
    EXPECT_EQ(inside.At(20, 689), kBlack);
    EXPECT_EQ(inside.At(20, 694), kBlack);
    EXPECT_EQ(inside.At(20, 695), kGreen);

    scale->put_ScalePosition(posTOPLEFT);
    Surface top(1020, 740);
    top.Paint(scale.Get(), kScreen);
    EXPECT_EQ(top.At(5, 9), kBlack);
    EXPECT_EQ(top.At(20, 9), RGB(192, 192, 192));
}

TEST_F(ScaleBarTest, ANarrowWindowGivesWayToTheNotice) {
    // 250 pixels for a 3 km middle line: 250 m segments of 20.8 pixels, a bar of 106.
    view->pixels = RECT{0, 0, 250, 300};
    view->SetDistances(3000, 3000, 3000);
    const COLORREF grey = RGB(192, 192, 192);
    const RECT stripe{0, 300, 250, 312};

    Surface beside(270, 330);
    beside.Paint(scale.Get(), kScreen);
    EXPECT_NE(RectText(beside.Bounds(grey, stripe)), "0,0,0,0");
    // The notice follows the label and runs on to the right edge.
    EXPECT_NE(RectText(beside.Bounds(kBlack, {240, 300, 250, 312}, kDark)), "0,0,0,0");

    scale->put_CopyRightAlwaysVisible(TRUE);
    Surface noticeWins(270, 330);
    noticeWins.Paint(scale.Get(), kScreen);
    EXPECT_EQ(RectText(noticeWins.Bounds(grey, stripe)), "0,0,0,0");
    const RECT text = noticeWins.Bounds(kBlack, stripe, kDark);
    EXPECT_LE(text.right, 250);
    EXPECT_GT(text.right, 240);

    ASSERT_EQ(scale->put_ScalePosition(posTOPLEFT), S_OK);
    Surface moved(270, 330);
    moved.Paint(scale.Get(), kScreen);
    EXPECT_EQ(moved.At(20, 9), grey);
}

// At the top right the bar, its label and the distance end at the map's right edge.
TEST_F(ScaleBarTest, TopRightBarEndsWithItsLabelAtTheRightEdge) {
    ASSERT_EQ(scale->put_ScalePosition(posTOPRIGHT), S_OK);
    surface.Paint(scale.Get(), kScreen);
    const RECT bar = surface.Bounds(RGB(192, 192, 192), {0, 0, 1000, 40});
    // The label's cell starts 0.15 segments and one pixel after the bar's last column.
    const RECT label = surface.Bounds(kBlack, {bar.left + 202, 0, 1020, 40}, kDark);
    // Rows 5 to 12 (7.5 pixels from 5 down, rounded); two grey segments of 50 pixels.
    EXPECT_EQ(bar.top, 6);
    EXPECT_EQ(bar.bottom, 12);
    EXPECT_EQ(bar.right - bar.left, 149);
    EXPECT_GE(label.left, bar.left + 207);
    EXPECT_LE(label.right, 995);
    EXPECT_GT(label.right, 985);
}

// The distances are the host's (an interface call or a settings file): the largest one puts
// the bar or the rose outside the window at every corner, and the notice stays in the stripe.
TEST_F(ScaleBarTest, FarDistancesPutTheFiguresOutsideTheWindow) {
    scale->put_CompassVisible(cvALLWAYS);
    scale->put_CompassDistance(2147483647);
    scale->put_ScaleDistance(2147483647);
    for (const bool stripe : {true, false}) {
        view->stripe = stripe;
        for (const EPosition position : {posTOPLEFT, posTOPRIGHT, posBOTTOMLEFT, posBOTTOMRIGHT}) {
            // The bar refuses the bottom right and stays at the bottom left.
            scale->put_ScalePosition(position);
            scale->put_CompassPosition(position);
            EPosition bar = posTOPLEFT;
            scale->get_ScalePosition(&bar);
            Surface far(1020, 740);
            ASSERT_EQ(far.Paint(scale.Get(), kScreen), S_OK) << position;
            // Nothing in the map but the notice at its bottom right; the bar in the stripe at
            // the bottom left is the only one that ignores the distance.
            EXPECT_FALSE(far.Changed({0, 0, 1000, 680}, kGreen)) << stripe << " " << position;
            EXPECT_FALSE(far.Changed({0, 680, 500, 700}, kGreen)) << stripe << " " << position;
            EXPECT_EQ(far.At(20, 705) == RGB(192, 192, 192), stripe && bar == posBOTTOMLEFT)
                << stripe << " " << position;
        }
    }
}

TEST(CompassFigures, ShownByModeAndRotation) {
    struct Case {
        ECompassVisible mode;
        double angle;
        bool shown;
    };
    const Case cases[] = {{cvROTATION, 0.016, false},
                          {cvROTATION, -0.016, false},
                          {cvROTATION, 0.0161, true},
                          {cvROTATION, 6.27, true},
                          {cvALLWAYS, 0.0, true},
                          {cvNEVER, 1.0, false},
                          {static_cast<ECompassVisible>(7), 1.0, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(interactors::CompassShown(c.mode, c.angle), c.shown) << c.mode << " " << c.angle;
    }
}

TEST(CompassFigures, BoxAndTurnedGridPoints) {
    const RECT pixels{0, 0, 600, 400};
    const RECT box = interactors::CompassBox(pixels, 80, 0, posTOPLEFT, 1.0);
    EXPECT_EQ(RectText(box), "0,0,80,80");
    const POINT tip = interactors::CompassPoint(box, 0.0, 41, 11);
    EXPECT_EQ(tip.x, 40);
    EXPECT_EQ(tip.y, 11);
    // A quarter turn points the needle right; the "N" cell's centre at the box's right edge.
    const POINT turned = interactors::CompassPoint(box, M_PI / 2, 41, 11);
    EXPECT_EQ(turned.x, 68);
    EXPECT_EQ(turned.y, 40);
    const POINT letter = interactors::CompassPoint(box, M_PI / 2, 41, 5, 5);
    EXPECT_EQ(letter.x, 79);

    const RECT bottomRight = interactors::CompassBox(pixels, 80, 0, posBOTTOMRIGHT, 1.0);
    EXPECT_EQ(RectText(bottomRight), "521,321,601,401");
    const RECT point = interactors::CompassBox(pixels, 0, 0, posTOPLEFT, 1.0);
    EXPECT_EQ(RectText(point), "0,0,0,0");
    // Every grid point lands within a pixel of the corner.
    for (const POINT grid : {POINT{41, 11}, POINT{71, 41}, POINT{11, 41}, POINT{41, 71}}) {
        const POINT p = interactors::CompassPoint(point, 1.0, grid.x, grid.y);
        EXPECT_LE(std::abs(p.x) + std::abs(p.y), 2) << grid.x << "," << grid.y;
    }
}

TEST_F(ScaleTest, CompassTurnsWithTheMapAndNeedsRoom) {
    scale->put_ScaleVisible(0);
    view->stripe = false;
    view->rotation = 0.0161;
    Surface upright(620, 440);
    upright.Paint(scale.Get(), kScreen);
    // The north needle's west half is black.
    EXPECT_EQ(upright.At(39, 29), kBlack);
    EXPECT_EQ(upright.At(31, 31), kWhite); // the star's north-west arm

    view->rotation = M_PI / 2;
    Surface turned(620, 440, RGB(0, 255, 0));
    turned.Paint(scale.Get(), kScreen);
    EXPECT_EQ(turned.At(50, 39), kBlack);
    EXPECT_EQ(turned.At(48, 31), kWhite);
    // The disc darkens the map under it; the map beyond it stays.
    EXPECT_EQ(turned.At(4, 40), RGB(0, 192, 0));
    EXPECT_EQ(turned.At(90, 40), RGB(0, 255, 0));

    view->pixels = RECT{0, 0, 200, 400};
    Surface narrow(620, 440);
    narrow.Paint(scale.Get(), kScreen);
    EXPECT_FALSE(narrow.Changed({0, 0, 100, 100}, kGreen));
}

} // namespace
} // namespace interactortest
