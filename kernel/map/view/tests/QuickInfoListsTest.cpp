// The map view's quick info texts: the static entries' IDs, the full and empty registrations,
// the look-up around the pointer and the placing of the static entries in a repaint.

#include "kernel/map/view/QuickInfoLists.h"
#include "interfaces/map/MapViewInterfaces.h"
#include "kernel/tools/Transform.h"
#include "platform/com/ComObject.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using maps::QuickInfoLists;

// A text without a buffer becomes an empty string, so the checks can compare it like any other.
std::u16string Text(const ExtBSTR& text) {
    return text.Get() != nullptr ? std::u16string(text.Get(), static_cast<size_t>(text.Length()))
                                 : std::u16string();
}

TEST(QuickInfoLists, StaticEntriesTakeTheNextFreeIdAndRefuseOneInUse) {
    QuickInfoLists lists;
    for (int32_t expected = 0; expected < 3; ++expected) {
        // -1 asks for the next free ID, which gives 0, 1 and 2 in turn; the x coordinate repeats
        // the expected ID to prove that each entry is found under its own.
        EXPECT_EQ(lists.InsertStatic(-1, POINT{expected, 0}, ExtBSTR(u"text")), S_OK);
        POINT point{};
        ExtBSTR text;
        ASSERT_EQ(lists.GetStatic(expected, point, text), S_OK);
        EXPECT_EQ(point.x, expected);
    }
    EXPECT_EQ(lists.InsertStatic(1, POINT{}, ExtBSTR(u"again")), E_INVALIDARG);
    // An empty text is not an error but adds nothing, so ID 7 is still free for the next call.
    EXPECT_EQ(lists.InsertStatic(7, POINT{}, ExtBSTR()), S_FALSE);
    EXPECT_EQ(lists.InsertStatic(7, POINT{}, ExtBSTR(u"seven")), S_OK);
    // The largest ID counts, not the number of entries.
    EXPECT_EQ(lists.InsertStatic(-1, POINT{}, ExtBSTR(u"eight")), S_OK);
    POINT point{};
    ExtBSTR text;
    EXPECT_EQ(lists.GetStatic(8, point, text), S_OK);
    EXPECT_EQ(Text(text), u"eight");
    // Only 0, 1, 2, 7 and 8 are in use here, so 5 is refused and not silently ignored.
    EXPECT_EQ(lists.RemoveStatic(5), E_INVALIDARG);
    EXPECT_EQ(lists.RemoveStatic(1), S_OK);
    EXPECT_EQ(lists.GetStatic(1, point, text), E_INVALIDARG);
    // Past the largest ID there is no next one: refused, nothing added.
    EXPECT_EQ(lists.InsertStatic(INT32_MAX, POINT{}, ExtBSTR(u"last")), S_OK);
    // Five entries: 0, 2, 7, 8 and INT32_MAX. The next ID would be INT32_MAX + 1, which an int32_t
    // cannot hold.
    const size_t count = lists.StaticEntryCount();
    EXPECT_EQ(lists.InsertStatic(-1, POINT{}, ExtBSTR(u"beyond")), E_INVALIDARG);
    EXPECT_EQ(lists.StaticEntryCount(), count);
    lists.RemoveAllStatic();
    EXPECT_EQ(lists.StaticEntryCount(), 0U);
}

TEST(QuickInfoLists, ARepaintHoldsAtMostThreeThousandTextsPerList) {
    QuickInfoLists lists;
    // The refused empty text takes no place: all kMaxEntries additions after it still succeed.
    EXPECT_EQ(lists.AddPaintEntry(POINT{}, ExtBSTR()), S_FALSE);
    for (size_t i = 0; i < QuickInfoLists::kMaxEntries; ++i) {
        ASSERT_EQ(lists.AddPaintEntry(POINT{}, ExtBSTR(u"t")), S_OK);
    }
    EXPECT_EQ(lists.AddPaintEntry(POINT{}, ExtBSTR(u"t")), E_ABORT);
    // The overlays have their own list.
    EXPECT_EQ(lists.AddOverlayEntry(POINT{}, ExtBSTR(u"o")), S_OK);
    // Without a transform the lists are just emptied, which makes room for new texts.
    lists.Reset(true, nullptr);
    EXPECT_EQ(lists.PaintEntryCount(), 0U);
    EXPECT_EQ(lists.AddPaintEntry(POINT{}, ExtBSTR(u"t")), S_OK);
}

// The reach is 10 pixels in each direction: the overlay at distance 10 in both x and y is found,
// while 11 to the right or 11 up is too far. The overlay is registered first and still comes last.
TEST(QuickInfoLists, TextsNearThePointerComeLastRegisteredFirstThenTheOverlays) {
    QuickInfoLists lists;
    const POINT pointer{100, 100};
    lists.AddOverlayEntry(POINT{110, 110}, ExtBSTR(u"overlay"));
    lists.AddPaintEntry(POINT{108, 95}, ExtBSTR(u"first"));
    lists.AddPaintEntry(POINT{108, 100}, ExtBSTR(u"second"));
    lists.AddPaintEntry(POINT{111, 100}, ExtBSTR(u"too far right"));
    lists.AddPaintEntry(POINT{100, 89}, ExtBSTR(u"too far up"));
    EXPECT_EQ(Text(lists.TextsNear(pointer)), u"second\nfirst\noverlay");
    EXPECT_EQ(Text(lists.TextsNear(POINT{300, 300})), u"");
    // A repaint without rebuilding keeps the layers' texts and drops the overlays'.
    lists.Reset(false, nullptr);
    EXPECT_EQ(Text(lists.TextsNear(pointer)), u"second\nfirst");
}

TEST(QuickInfoLists, ARebuildPlacesTheStaticEntriesInsideThePictureOnly) {
    auto transform = MakeComObject<kernel::CTransform>();
    // 400 by 300 pixels show 40000 by 30000 logical units, so one pixel is 100 units and x = 401
    // lies just past the right side.
    ASSERT_EQ(transform->put_PixelRect(RECT{0, 0, 400, 300}, navCHANGE), S_OK);
    ASSERT_EQ(transform->put_LogicalRect(RECT{-20000, 15000, 20000, -15000}, navCHANGE), S_OK);
    POINT inside{200, 150};
    POINT edge{400, 300};
    POINT outside{401, 150};
    for (POINT* point : {&inside, &edge, &outside}) {
        // Converts the points in place from pixels to Mercator, the form in which the static
        // entries are stored; Reset turns them back into pixels of the current picture.
        ASSERT_EQ(transform->Trans(cfPIXEL, cfMERCATOR, point, 1), S_OK);
    }
    QuickInfoLists lists;
    lists.InsertStatic(-1, outside, ExtBSTR(u"outside"));
    lists.InsertStatic(-1, inside, ExtBSTR(u"inside"));
    lists.InsertStatic(-1, edge, ExtBSTR(u"edge"));
    lists.AddPaintEntry(POINT{200, 150}, ExtBSTR(u"stale"));
    lists.Reset(true, transform.Get());
    // The stale text is gone, and `inside` and `edge` have taken places in the paint list. A point
    // exactly on the right and lower border still counts as inside.
    EXPECT_EQ(lists.PaintEntryCount(), 2U);
    EXPECT_EQ(Text(lists.TextsNear(POINT{200, 150})), u"inside");
    EXPECT_EQ(Text(lists.TextsNear(POINT{400, 300})), u"edge");
    // The entry outside keeps its ID and place.
    POINT kept{};
    ExtBSTR text;
    // `outside` was inserted first and so has ID 0.
    ASSERT_EQ(lists.GetStatic(0, kept, text), S_OK);
    EXPECT_EQ(Text(text), u"outside");
    EXPECT_EQ(lists.StaticEntryCount(), 3U);
}

} // namespace
