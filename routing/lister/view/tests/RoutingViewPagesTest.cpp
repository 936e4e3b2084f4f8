// The routing view's property pages driven headless: page 1 fills from the view, names the
// sign classes on its track bar, offers the sixteen greys, draws its preview and writes back;
// page 2 lists the template and the connected routes, stores track bar moves and writes the
// template through the null-route setters.

#include "routing/lister/view/RoutingViewPages.h"

#include "platform/com/Memory.h"
#include "platform/com/SafeArray.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/Choosers.h"
#include "platform/window/Dialog.h"
#include "routing/lister/results/Route.h"
#include "routing/lister/view/RoutingView.h"
#include "testing/PageDriver.h"
#include "testing/doubles/RoutingViewFakes.h"

#include <gtest/gtest.h>

namespace {

using rtg::CRoutingPropertypage;
using rtg::CRoutingPropertypage2;
using rtg::CRoutingView;
using testing_fakes::PageDriver;

// Control numbers handed to the page driver. The first four belong to page one, kRouteList to page
// two.
constexpr int kClassBar = 218;
constexpr int kClassName = 223;
constexpr int kTextColour = 219;
constexpr int kReserved = 228;
constexpr int kRouteList = 222;

class RoutingPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ComPtr<IRoutingView3> created;
        ASSERT_EQ(CreateComInstance<CRoutingView>(nullptr, IID_IRoutingView3, created.PutVoid()),
                  S_OK);
        view = ComPtr<CRoutingView>(static_cast<CRoutingView*>(created.Get()));
        ASSERT_EQ(view->put_MapView(static_cast<IMapView4*>(map.Get())), S_OK);
    }
    void TearDown() override {
        // The chooser is set through a free function and outlives the test, while the lambda
        // installed by a test captures that test's locals by reference. It has to be removed here,
        // which also happens after a failed assertion.
        platform::window::SetColorChooser({});
        view->put_MapView(nullptr);
    }
    IUnknown* Object() { return static_cast<IRoutingView3*>(view.Get()); }

    ComPtr<testing_fakes::PolygonMapView> map = MakeComObject<testing_fakes::PolygonMapView>();
    ComPtr<CRoutingView> view;
};

TEST_F(RoutingPagesTest, PageOneNamesTheClassesAndWritesBack) {
    ComPtr<CRoutingPropertypage> page = MakeComObject<CRoutingPropertypage>();
    PageDriver driver(page.Get(), {Object()});
    ASSERT_EQ(driver.Activate(), S_OK);
    EXPECT_EQ(driver.Text(kClassName), u"Stationen");
    EXPECT_EQ(driver.Text(kReserved), u"5");
    EXPECT_TRUE(driver.Checked(233));
    EXPECT_FALSE(driver.Checked(236));
    // Indexed by track bar position and compared exactly, so the blank at the end of the third
    // name belongs to the expected text.
    const char16_t* names[] = {u"Stationen",
                               u"Autobahn",
                               u"Bundesstraße vierspurig ",
                               u"Bundesstraße zweispurig",
                               u"Landstraße",
                               u"Kreisstraße",
                               u"Stadtstraße",
                               u"Fähre"};
    // The loop ends with the bar at position 7, and the colour chosen further down goes to that
    // class. Another last position would change the index checked in text[7].
    for (int position = 0; position < 8; ++position) {
        ASSERT_TRUE(platform::window::ScrollControl(driver.Item(kClassBar), position));
        EXPECT_EQ(driver.Text(kClassName), names[position]) << position;
    }
    // A COLORREF holds blue in its high byte, so 0xFF0000 is pure blue and not red.
    EXPECT_EQ(page->BackColours()[1], 0xFF0000U);

    // The colour chooser offers the sixteen greys and sets the text colour of class 7.
    std::vector<COLORREF> offered;
    platform::window::SetColorChooser([&](CHOOSECOLORW& choose) {
        // The sixteen colours are copied out while the chooser runs. They fall by 0x10 per
        // channel: entry 0 is 0xFF, entry 1 is 0xEF and entry 15 is 0xFF - 0xF0 = 0x0F. Returning
        // true stands for a confirmed choice.
        offered.assign(choose.lpCustColors, choose.lpCustColors + 16);
        choose.rgbResult = 0x123456;
        return true;
    });
    ASSERT_TRUE(driver.Click(kTextColour));
    // Fatal, because the lines below index the vector, which stays empty if the click did not
    // reach the chooser.
    ASSERT_EQ(offered.size(), 16U);
    EXPECT_EQ(offered[0], 0xFFFFFFU);
    EXPECT_EQ(offered[1], 0xEFEFEFU);
    EXPECT_EQ(offered[15], 0x0F0F0FU);
    EXPECT_TRUE(driver.Dirty());

    ASSERT_TRUE(driver.Type(kReserved, u"9"));
    // The box was clear after activation, so one click sets it, and Apply stores it as
    // ervDrawCorridorObjects.
    ASSERT_TRUE(driver.Click(236));
    ASSERT_EQ(driver.Apply(), S_OK);
    EXPECT_FALSE(driver.Dirty());
    LONG space = 0;
    view->get_SignTextAdditionalSpace(&space);
    EXPECT_EQ(space, 9);
    VARIANT_BOOL corridor = 0;
    view->get_DrawSymbol(ervDrawCorridorObjects, &corridor);
    EXPECT_EQ(corridor, VARIANT_TRUE);
    ULONG* text = nullptr;
    ULONG* back = nullptr;
    LONG count = 0;
    // The view allocates both arrays and the caller frees each of them with CoTaskMemFree.
    view->get_SignColors(&text, &back, &count);
    ASSERT_EQ(count, 8);
    EXPECT_EQ(text[7], 0x123456U);
    CoTaskMemFree(text);
    CoTaskMemFree(back);
}

TEST_F(RoutingPagesTest, APaletteOfAnotherSizeLeavesThePageColoursAndApplyWritesEight) {
    std::vector<ULONG> text(10, 0x010101);
    std::vector<ULONG> back(10, 0x020202);
    // Ten colours do not match the page's eight classes, so activation does not take them over and
    // 0x020202 does not show up in BackColours.
    view->put_SignColors(text.data(), back.data(), 10);
    ComPtr<CRoutingPropertypage> page = MakeComObject<CRoutingPropertypage>();
    PageDriver driver(page.Get(), {Object()});
    ASSERT_EQ(driver.Activate(), S_OK);
    EXPECT_EQ(page->BackColours()[0], 0xFFFFFFU); // the page's own start colours
    // The edited field has nothing to do with colours, yet Apply writes all eight. Colour 0 turns
    // from 0x020202 into the page's 0xFFFFFF, while colour 9 lies beyond the eight and keeps its
    // value.
    ASSERT_TRUE(driver.Type(kReserved, u"6"));
    ASSERT_EQ(driver.Apply(), S_OK);
    ULONG* texts = nullptr;
    ULONG* backs = nullptr;
    LONG count = 0;
    view->get_SignColors(&texts, &backs, &count);
    EXPECT_EQ(count, 10); // eight written, the palette never shrinks
    EXPECT_EQ(backs[0], 0xFFFFFFU);
    EXPECT_EQ(backs[9], 0x020202U);
    CoTaskMemFree(texts);
    CoTaskMemFree(backs);
}

TEST_F(RoutingPagesTest, ThePreviewDrawsTheSignOfTheChosenClass) {
    ComPtr<CRoutingPropertypage> page = MakeComObject<CRoutingPropertypage>();
    PageDriver driver(page.Get(), {Object()});
    ASSERT_EQ(driver.Activate(), S_OK);
    ASSERT_TRUE(
        platform::window::ScrollControl(driver.Item(kClassBar), 1)); // motorway: white on blue
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 80;
    // A negative height makes the bitmap top-down, with row 0 at the upper edge.
    info.bmiHeader.biHeight = -30;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HBRUSH white = CreateSolidBrush(0xFFFFFF);
    const RECT all{0, 0, 80, 30};
    // A new DIB section starts out black. Painting it white first means that a white corner
    // afterwards is one the preview did not touch.
    FillRect(dc, &all, white);
    DeleteObject(white);
    page->DrawPreview(dc, RECT{0, 0, 80, 30});
    int blue = 0;
    for (int x = 0; x < 80; ++x) {
        // Row 15 is the middle of the 30 rows and crosses the sign. More than 20 blue pixels of 80
        // are enough, since the white text takes up part of the row.
        blue += GetPixel(dc, x, 15) == 0xFF0000 ? 1 : 0;
    }
    EXPECT_GT(blue, 20);
    EXPECT_EQ(GetPixel(dc, 0, 0), 0xFFFFFFU); // the rounded corner stays clear
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back in first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST_F(RoutingPagesTest, PageTwoListsTheTemplateAloneOrWithTheRoutes) {
    {
        // The inner block ends this page and its driver before the routes are connected, so the
        // second page reads the view afresh.
        ComPtr<CRoutingPropertypage2> page = MakeComObject<CRoutingPropertypage2>();
        PageDriver driver(page.Get(), {Object()});
        ASSERT_EQ(driver.Activate(), S_OK);
        EXPECT_EQ(driver.Entries(kRouteList), std::vector<std::u16string>{u"Route"});
        // "Show" of the template zooms nothing.
        ASSERT_TRUE(driver.Click(216));
        EXPECT_TRUE(map->logicalRects.empty());
    }
    ComPtr<rtg::CRoute> a = rtg::CRoute::Create(ExtBSTR(u"a"));
    ComPtr<rtg::CRoute> b = rtg::CRoute::Create(ExtBSTR(u"b"));
    VARIANT list{};
    list.vt = VT_ARRAY | VT_VARIANT;
    // The array's lower bound is 1, which is why the loop runs from 1 to 2 and passes i unchanged
    // as the index.
    list.parray = SafeArrayCreateVector(VT_VARIANT, 1, 2);
    for (LONG i = 1; i <= 2; ++i) {
        VARIANT element{};
        element.vt = VT_UNKNOWN;
        // The element merely borrows the pointer. SafeArrayPutElement stores a copy with its own
        // reference, so the element is not cleared, and clearing the list later releases the
        // array's references but not those of a and b.
        element.punkVal = static_cast<rtg::IRoute5*>(i == 1 ? a.Get() : b.Get());
        SafeArrayPutElement(list.parray, &i, &element);
    }
    ASSERT_EQ(view->put_RoutesToConnectTo(list), S_OK);
    VariantClear(&list);
    ComPtr<CRoutingPropertypage2> page = MakeComObject<CRoutingPropertypage2>();
    PageDriver driver(page.Get(), {Object()});
    ASSERT_EQ(driver.Activate(), S_OK);
    // The template is called "Route" when it stands alone and "default Route" at the head of
    // connected routes, which are numbered from 1.
    EXPECT_EQ(driver.Entries(kRouteList),
              (std::vector<std::u16string>{u"default Route", u"1. Route", u"2. Route"}));
    ASSERT_EQ(page->Records().size(), 3U);
    // Record 0 is the template, so record 2 is the second route, whose colour is varied by its
    // zero-based number, 1.
    EXPECT_EQ(page->Records()[2].Colours[0], rtg::VaryColour(0xA00000, 1));
}

TEST_F(RoutingPagesTest, ATrackBarSetsEveryAlternativeAndApplyWritesTheTemplate) {
    ComPtr<CRoutingPropertypage2> page = MakeComObject<CRoutingPropertypage2>();
    PageDriver driver(page.Get(), {Object()});
    ASSERT_EQ(driver.Activate(), S_OK);
    // The bar runs opposite to the stored value: position 70 is kept as transparency 100 - 70 =
    // 30.
    ASSERT_TRUE(platform::window::ScrollControl(driver.Item(225), 70));
    for (LONG transparency : page->Records()[0].Transparencies) {
        EXPECT_EQ(transparency, 30);
    }
    ASSERT_TRUE(driver.Click(203)); // alternative 1 hidden
    EXPECT_TRUE(driver.Dirty());
    ASSERT_EQ(driver.Apply(), S_OK);
    for (LONG i = 0; i < 5; ++i) {
        LONG transparency = 0;
        // A null route addresses the template, so this reads back what Apply wrote for its five
        // alternatives.
        view->get_RouteTransparency(nullptr, i, &transparency);
        EXPECT_EQ(transparency, 30) << i;
    }
    // Alternatives count from bit 0, so hiding alternative 1 clears the second lowest bit: 0b11111
    // becomes 0b11101.
    EXPECT_EQ(view->EntrySettings(0).VisibleMask, 0b11101);
}

} // namespace
