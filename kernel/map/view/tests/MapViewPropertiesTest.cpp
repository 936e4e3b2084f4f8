// The map view's state flags, plain properties, repaint requests, background and cursors.

#include "testing/doubles/MapViewDoubles.h"

#include <cmath>

namespace {

using namespace mapviewtest;

class MapViewPropertiesTest : public MapViewFixture {};

TEST_F(MapViewPropertiesTest, StateFlagsAnswerForAnyGivenBit) {
    // Scrolling is switched off first, so the combined call below has one bit still to set.
    // S_FALSE is expected all the same and msSCROLLABLE stays off: one bit of the mask that is
    // already on makes the whole mask count as set, and nothing is changed.
    ASSERT_EQ(m_view->put_State(msSCROLLABLE, FALSE), S_OK);
    EXPECT_EQ(m_view->put_State(static_cast<EMapState>(msZOOMABLE | msSCROLLABLE), TRUE), S_FALSE);
    char set = TRUE;
    m_view->get_State(msSCROLLABLE, &set);
    EXPECT_FALSE(set);

    // SetDisplay drives the msSHOWQUICKINFO flag along with the display: false clears it and true
    // sets it again.
    m_view->SetDisplay(false);
    m_view->get_State(msSHOWQUICKINFO, &set);
    EXPECT_FALSE(set);
    m_view->SetDisplay(true);
    m_view->get_State(msSHOWQUICKINFO, &set);
    EXPECT_TRUE(set);
}

TEST_F(MapViewPropertiesTest, ValuesAreClampedOrRefused) {
    LONG value = 0;
    // A value above the range is taken with S_OK and stored as the limit, so 250 reads back as
    // 100.
    EXPECT_EQ(m_view->put_ScrollFactor(250), S_OK);
    m_view->get_ScrollFactor(&value);
    EXPECT_EQ(value, 100);
    EXPECT_EQ(m_view->put_ZoomDelta(-5), S_OK);
    m_view->get_ZoomDelta(&value);
    EXPECT_EQ(value, 0);
    // The comparison is with the stored value, not the one passed in: -5 was stored as 0, so
    // putting 0 changes nothing and gives S_FALSE.
    EXPECT_EQ(m_view->put_ZoomDelta(0), S_FALSE);

    EXPECT_EQ(m_view->put_PaintQuality(static_cast<EPaintQuality>(7)), E_NOTIMPL);
    // S_FALSE shows that medium was the quality all along and that the refused value 7 did not
    // replace it.
    EXPECT_EQ(m_view->put_PaintQuality(pqMEDIUM), S_FALSE);

    // pmDIRECT is accepted but stored as pmBITMAP. The variable starts with a third mode, so the
    // check can't pass unless the getter has written to it.
    EXPECT_EQ(m_view->put_PrintMode(pmDIRECT), S_OK);
    EPrintMode mode = pmCOPYFROMCACHE;
    m_view->get_PrintMode(&mode);
    EXPECT_EQ(mode, pmBITMAP);
    EXPECT_EQ(m_view->put_PrintMode(static_cast<EPrintMode>(5)), E_NOTIMPL);

    // Transparency is a percentage, and 50 becomes a background alpha of 128. Unlike the scroll
    // factor, a value past the end is refused: 101 gives E_INVALIDARG and is not cut to 100.
    EXPECT_EQ(m_view->put_Transparency(50), S_OK);
    EXPECT_EQ(m_view->BackgroundAlpha(), 128);
    m_view->get_Transparency(&value);
    EXPECT_EQ(value, 50);
    EXPECT_EQ(m_view->put_Transparency(101), E_INVALIDARG);

    // A set top bit marks a system colour whose index is in the low bits. The getter gives the
    // resolved colour, here GetSysColor(5), not the value that was put. A top byte of 3 is no
    // known kind of colour and is refused.
    EXPECT_EQ(m_view->put_BackgndColor(0x80000005U), S_OK);
    ULONG colour = 0;
    m_view->get_BackgndColor(&colour);
    EXPECT_EQ(colour, GetSysColor(5));
    EXPECT_EQ(m_view->put_BackgndColor(0x03000000U), E_INVALIDARG);

    // The print colour mode is stored without a range check.
    EXPECT_EQ(m_view->put_PrintColorMode(cmBlackWhite), S_OK);
    EXPECT_EQ(m_view->put_PrintColorMode(cmBlackWhite), S_FALSE);
    EXPECT_EQ(m_view->put_PrintColorMode(static_cast<EPrintColorMode>(9)), S_OK);
    EPrintColorMode printColours = cmColored;
    m_view->get_PrintColorMode(&printColours);
    EXPECT_EQ(printColours, 9);
    EXPECT_EQ(m_view->get_PrintColorMode(nullptr), E_INVALIDARG);
}

TEST_F(MapViewPropertiesTest, TheStripeTakesItsBandFromTheMapsBottomAndGivesItBack) {
    char stripe = TRUE;
    // Reads the present setting and puts the same one back, which has to give S_FALSE whatever the
    // default is. The stripe is then switched off, so that the first rectangle is the full window.
    m_view->get_StripeTransparent(&stripe);
    ASSERT_EQ(m_view->put_StripeTransparent(stripe), S_FALSE);
    m_view->put_StripeTransparent(FALSE);
    RECT window{};
    ASSERT_EQ(m_view->get_PixelRect(&window), S_OK);
    ASSERT_EQ(m_view->put_StripeTransparent(TRUE), S_OK);
    RECT banded{};
    m_view->get_PixelRect(&banded);
    // The band is 12 pixels high and comes off the bottom edge alone: a bottom of 600 becomes 588
    // while the top stays. Switching the stripe off adds the 12 pixels again.
    EXPECT_EQ(banded.bottom, window.bottom - 12);
    EXPECT_EQ(banded.top, window.top);
    ASSERT_EQ(m_view->put_StripeTransparent(FALSE), S_OK);
    m_view->get_PixelRect(&banded);
    EXPECT_EQ(banded.bottom, window.bottom);
}

TEST_F(MapViewPropertiesTest, AWindowLowerThanTheBandKeepsItsHeightThroughTheStripe) {
    // The band does not fit a window lower than itself: the transform keeps the window, and
    // switching the stripe off again must not add a band that was never taken.
    m_view->put_StripeTransparent(FALSE);
    // At 8 pixels the window is lower than the 12 of the band. Taking the band would put the
    // bottom at -4, and adding one that was never taken would leave it at 20 instead of 8.
    ASSERT_TRUE(SUCCEEDED(m_view->put_PixelRect(RECT{0, 0, 200, 8}, navCHANGE)));
    m_view->put_StripeTransparent(TRUE);
    m_view->put_StripeTransparent(FALSE);
    RECT pixels{};
    m_view->get_PixelRect(&pixels);
    EXPECT_EQ(pixels.bottom, 8);
    RECT client{};
    GetClientRect(m_host.Window(), &client);
    // Gives the view the whole client area of the host window again before the fixture is torn
    // down.
    m_view->put_PixelRect(client, navCHANGE);
}

TEST_F(MapViewPropertiesTest, RefreshLowersTheRestartStageUnlessALargerRepaintIsPending) {
    // Pumping until idle leaves the window without an update region. Without that start the later
    // checks could not tell whether Refresh had invalidated the window.
    m_host.PumpUntilIdle();
    m_view->TakeRestartStage();
    RECT update{};
    ASSERT_FALSE(GetUpdateRect(m_host.Window(), &update, FALSE));
    // A paint has not run yet: the whole picture is pending.
    EXPECT_EQ(m_view->Refresh(TRUE), S_OK);
    // Refresh reports success but leaves the stage at 4 and does not invalidate the window,
    // because the pending paint covers the request already.
    EXPECT_EQ(m_view->RestartStage(), 4);
    EXPECT_FALSE(GetUpdateRect(m_host.Window(), &update, FALSE));

    // With the paint stage at 3, Refresh(TRUE) lowers the restart stage to 2 and Refresh(FALSE)
    // lowers it further to 0. By then the window has an update region.
    m_view->SetPaintStage(3);
    EXPECT_EQ(m_view->Refresh(TRUE), S_OK);
    EXPECT_EQ(m_view->RestartStage(), 2);
    EXPECT_EQ(m_view->Refresh(FALSE), S_OK);
    EXPECT_EQ(m_view->RestartStage(), 0);
    EXPECT_TRUE(GetUpdateRect(m_host.Window(), &update, FALSE));

    // A pending draw makes Refresh fail. The flag is cleared again before the owner window is
    // taken away, so the second E_FAIL can come only from the absent window.
    m_view->Drawing().drawPending = true;
    EXPECT_EQ(m_view->Refresh(FALSE), E_FAIL);
    m_view->Drawing().drawPending = false;
    m_view->put_OwnerWindow(0);
    EXPECT_EQ(m_view->Refresh(FALSE), E_FAIL);
}

TEST_F(MapViewPropertiesTest, BackgroundNeedsAMemoryContextAndAWindowContextClearsIt) {
    HDC memory = CreateCompatibleDC(nullptr);
    // The interface passes handles as LONG. Windows handles have 32 significant bits even in a
    // 64-bit process, so the narrowing cast loses nothing.
    auto handle = [](HDC dc) { return static_cast<LONG>(reinterpret_cast<intptr_t>(dc)); };
    EXPECT_EQ(m_view->put_BackgroundDC(handle(memory), 10, 10), S_OK);
    EXPECT_EQ(m_view->BackgroundDC(), memory);
    HDC window = GetDC(m_host.Window());
    // The refusal is not without effect: a window's context is rejected and the memory context
    // stored before is dropped too.
    EXPECT_EQ(m_view->put_BackgroundDC(handle(window), 10, 10), E_INVALIDARG);
    EXPECT_EQ(m_view->BackgroundDC(), nullptr);
    ReleaseDC(m_host.Window(), window);
    // The context is of the right kind here, so it is the width of 0 that gets it refused.
    EXPECT_EQ(m_view->put_BackgroundDC(handle(memory), 0, 10), E_INVALIDARG);
    DeleteDC(memory);
}

TEST_F(MapViewPropertiesTest, CursorsNeedAHandleAndAKnownType) {
    LONG before = 0;
    ASSERT_EQ(m_view->get_MouseCursor(ctZooming, &before), S_OK);
    EXPECT_NE(before, 0);
    // A null handle is refused and the cursor in use stays, which the comparison with the value
    // read before confirms.
    EXPECT_EQ(m_view->set_MouseCursor(ctZooming, 0), E_FAIL);
    LONG after = 0;
    m_view->get_MouseCursor(ctZooming, &after);
    EXPECT_EQ(after, before);
    // The handle 5 is not null, so the refusal is due to the type. Types are checked at both ends,
    // 12 being too high and -1 too low.
    EXPECT_EQ(m_view->set_MouseCursor(static_cast<ECursorType>(12), 5), E_INVALIDARG);
    EXPECT_EQ(m_view->get_MouseCursor(static_cast<ECursorType>(-1), &after), E_INVALIDARG);
}

TEST_F(MapViewPropertiesTest, OneLayerViewAtATimeIsExclusivelySelectable) {
    auto first = MakeComObject<PriorityLayerView>(1, u"First");
    auto second = MakeComObject<PriorityLayerView>(2, u"Second");
    ASSERT_EQ(m_view->InsertLayerView(first.Get()), S_OK);
    ASSERT_EQ(m_view->InsertLayerView(second.Get()), S_OK);
    ComPtr<ILayerView> exclusive;
    // While no layer view is exclusive, the getter gives S_FALSE, and so does clearing with null,
    // since there is nothing to clear.
    EXPECT_EQ(m_view->get_ExclusiveSelectable(exclusive.ReleaseAndGetAddressOf()), S_FALSE);
    EXPECT_EQ(m_view->put_ExclusiveSelectable(nullptr), S_FALSE);
    EXPECT_EQ(m_view->put_ExclusiveSelectable(second.Get()), S_OK);
    EXPECT_EQ(m_view->put_ExclusiveSelectable(second.Get()), S_FALSE);
    // Choosing another layer view moves the flag: the view takes it from the second as it gives it
    // to the first, so two are never exclusive together.
    EXPECT_EQ(m_view->put_ExclusiveSelectable(first.Get()), S_OK);
    EXPECT_EQ(second->state & lsEXCLUSIVESELECTABLE, 0U);
    EXPECT_EQ(m_view->get_ExclusiveSelectable(exclusive.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(exclusive.Get(), static_cast<ILayerView*>(first.Get()));
    // Null takes the flag from the layer view that had it, and gives S_OK this time because
    // something changed.
    EXPECT_EQ(m_view->put_ExclusiveSelectable(nullptr), S_OK);
    EXPECT_EQ(first->state & lsEXCLUSIVESELECTABLE, 0U);
    m_view->RemoveLayerView(first.Get());
    m_view->RemoveLayerView(second.Get());
}

TEST_F(MapViewPropertiesTest, OwnerWindowChanges) {
    const LONG current = static_cast<LONG>(reinterpret_cast<intptr_t>(m_host.Window()));
    EXPECT_EQ(m_view->put_OwnerWindow(current), S_FALSE);
    LONG window = 0;
    EXPECT_EQ(m_view->get_OwnerWindow(&window), S_OK);
    EXPECT_EQ(window, current);
    // This value is no window. The call fails, yet the former owner is not kept: the getter then
    // gives S_FALSE, as the view has no owner window.
    EXPECT_EQ(m_view->put_OwnerWindow(0x7FFF0001), E_INVALIDARG);
    EXPECT_EQ(m_view->get_OwnerWindow(&window), S_FALSE);
}

TEST_F(MapViewPropertiesTest, ScaleFactorIsTheStoredOneElseTheDevicesTextScale) {
    HDC screen = GetDC(nullptr);
    const LONG dc = static_cast<LONG>(reinterpret_cast<intptr_t>(screen));
    double factor = 0.0;
    // No factor is stored yet, so the answer is worked out from the device contexts. After the put
    // below, the same call gives the stored 2.0.
    EXPECT_EQ(m_view->get_ScaleFactor(dc, dc, &factor), S_OK);
    EXPECT_DOUBLE_EQ(factor, 1.0);
    EXPECT_EQ(m_view->put_ScaleFactor(-1.0), E_INVALIDARG);
    EXPECT_EQ(m_view->put_ScaleFactor(2.0), S_OK);
    EXPECT_EQ(m_view->put_ScaleFactor(2.0), S_FALSE);
    EXPECT_EQ(m_view->get_ScaleFactor(dc, dc, &factor), S_OK);
    EXPECT_DOUBLE_EQ(factor, 2.0);
    m_view->get_ExtraScaleFactor(&factor);
    EXPECT_DOUBLE_EQ(factor, 2.0);
    // Sizes scaled by these would not fit the drawing's integers (a print or an export would
    // convert them): refused, the factor before stays.
    for (const double unusable : {std::nan(""), HUGE_VAL, 1000.5, 1e300}) {
        // NaN compares false with every number, so a check that looks just for values below or
        // above the range would let it through. The infinite value and 1e300 are plainly too
        // large, and 1000.5 lies just past the limit.
        EXPECT_EQ(m_view->put_ScaleFactor(unusable), E_INVALIDARG) << unusable;
        m_view->get_ExtraScaleFactor(&factor);
        EXPECT_DOUBLE_EQ(factor, 2.0);
    }
    // 1000.0 is still accepted, so the upper limit lies between this and the 1000.5 refused above.
    EXPECT_EQ(m_view->put_ScaleFactor(1000.0), S_OK);
    ReleaseDC(nullptr, screen);
}

} // namespace

namespace {

using namespace mapviewtest;

class MapViewOptionDialogTest : public MapViewFixture {};

TEST_F(MapViewOptionDialogTest, TheOptionDialogOpensOnceAndASecondRequestFocusesIt) {
    // Without a caption the dialog takes its default title, which is checked further down. The
    // call returns while the dialog is still open.
    ASSERT_EQ(m_view->ShowOptionDialog(POINT{-1, -1}, nullptr), S_OK);
    // A second request while it is open gives the open dialog the focus; its caption stays.
    ExtBSTR caption(u"Eigenschaften");
    ASSERT_EQ(m_view->ShowOptionDialog(POINT{10, 10}, caption.Get()), S_OK);
    // GetFocus sees only windows of the calling thread's input queue, so this relies on the dialog
    // running on the test's thread and having the focus after the second request.
    HWND dialog = GetFocus();
    ASSERT_NE(dialog, nullptr);
    char16_t title[64] = {};
    GetWindowTextW(dialog, title, 64);
    EXPECT_EQ(std::u16string(title), u"Mapview Properties");
    // The dialog does not close by itself, so the test destroys it.
    DestroyWindow(dialog);
}

} // namespace
