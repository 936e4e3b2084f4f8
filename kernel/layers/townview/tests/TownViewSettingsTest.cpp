// The town view's settings interfaces: clamping, refusals, unchanged values, which changes
// repaint the map, and the four settings kept in the renderer's town configuration.

#include "kernel/layers/LayerViewPage.h"
#include "kernel/layers/townview/tests/TownViewTestSupport.h"
#include "platform/com/Memory.h"
#include "platform/com/PropertyPage.h"

#include <array>

namespace {

using townviewtest::TownMap;
using townviewtest::TownViewFixture;

// Uses the base fixture as it is and leaves Attach to the tests, because many settings also work
// on a view without a map view. The setters share a convention the tests rely on: S_OK means the
// stored value changed, S_FALSE that it stayed as it was. Where repainting matters, the tests read
// the refresh counter of the map view.
class TownViewSettings : public TownViewFixture {};

TEST_F(TownViewSettings, SymbolSizesAreClampedAndACrossedPairMeetsInTheMiddle) {
    Attach();
    // The rows run in order on one view, so each result depends on the row before. The crossed
    // pair 20 and 10 meets at 30 / 2 = 15, and giving it again is S_FALSE because the adjusted
    // pair is what gets compared. For 1000 and 999 the integer division 1999 / 2 gives 999.
    const struct {
        LONG min, max;
        HRESULT result;
        LONG storedMin, storedMax;
    } cases[] = {
        {20, 10, S_OK, 15, 15},      {20, 10, S_FALSE, 15, 15}, {-5, 5000, S_OK, 0, 1000},
        {1000, 999, S_OK, 999, 999}, {3, 7, S_OK, 3, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << "," << c.max);
        const int before = m_map->refreshes;
        EXPECT_EQ(Settings().put_SymbolSize(c.min, c.max), c.result);
        LONG low = -1;
        LONG high = -1;
        EXPECT_EQ(Settings().get_SymbolSize(&low, &high), S_OK);
        EXPECT_EQ(low, c.storedMin);
        EXPECT_EQ(high, c.storedMax);
        // A change repaints exactly once, an unchanged pair not at all.
        EXPECT_EQ(m_map->refreshes - before, c.result == S_OK ? 1 : 0);
    }
}

TEST_F(TownViewSettings, SymbolKindTestsUnchangedBeforeTheRange) {
    // A new view already has skADAC, so this is no change.
    EXPECT_EQ(Settings().put_SymbolKind(skADAC), S_FALSE);
    EXPECT_EQ(Settings().put_SymbolKind(static_cast<ESymbolKind>(7)), E_NOTIMPL);
    EXPECT_EQ(Settings().put_SymbolKind(static_cast<ESymbolKind>(-1)), E_NOTIMPL);
    EXPECT_EQ(Settings().put_SymbolKind(skCIRCLEEXTENTED), S_OK);
    ESymbolKind kind = skRECTANGLE;
    EXPECT_EQ(Settings().get_SymbolKind(&kind), S_OK);
    EXPECT_EQ(kind, skCIRCLEEXTENTED);
}

// Both setters follow the same rules. Negative bounds become 0, and a never below always is raised
// to it, so 100 and 500 are stored as 500 and 500. The comparison uses the adjusted pair, which is
// why the second -1 and -2 answer S_FALSE.
TEST_F(TownViewSettings, TextRangesDropNegativesAndKeepNeverAtLeastAlways) {
    const struct {
        double never, always;
        HRESULT result;
        double storedNever, storedAlways;
    } cases[] = {
        {100, 500, S_OK, 500, 500},
        {-1, -2, S_OK, 0, 0},
        {-1, -2, S_FALSE, 0, 0},
        {300, 10, S_OK, 300, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.never << "," << c.always);
        EXPECT_EQ(Settings().put_SymbolTextRanges(c.never, c.always), c.result);
        // No row stores -9, so a getter that left its outputs alone would fail.
        double never = -9;
        double always = -9;
        EXPECT_EQ(Settings().get_SymbolTextRanges(&never, &always), S_OK);
        EXPECT_DOUBLE_EQ(never, c.storedNever);
        EXPECT_DOUBLE_EQ(always, c.storedAlways);
        EXPECT_EQ(Settings().put_SelectedTextRanges(c.never, c.always), c.result);
        EXPECT_EQ(Settings().get_SelectedTextRanges(&never, &always), S_OK);
        EXPECT_DOUBLE_EQ(never, c.storedNever);
        EXPECT_DOUBLE_EQ(always, c.storedAlways);
    }
}

TEST_F(TownViewSettings, ColoursAreCheckedAndReadBackAsColourReferences) {
    // Values with a high byte set are refused unless they name a system colour: 0x80 in the high
    // byte and a valid index in the low part. 0x8000FFFF has the right high byte but no such
    // index.
    EXPECT_EQ(Settings().put_SymbolColor(0x40000000), E_INVALIDARG);
    EXPECT_EQ(Settings().put_SymbolTextColor(0x8000FFFF), E_INVALIDARG);
    EXPECT_EQ(Settings().put_SelectedTextColor(0xFF000000), E_INVALIDARG);
    EXPECT_EQ(Settings().put_SymbolColor(0x0000FFFF), S_FALSE); // yellow from the start
    EXPECT_EQ(Settings().put_SelectedTextColor(0x00FF0000), S_FALSE);

    // A system colour is kept as given and read back as the colour it stands for.
    EXPECT_EQ(Settings().put_SymbolTextColor(0x80000005), S_OK);
    ULONG colour = 0;
    EXPECT_EQ(Settings().get_SymbolTextColor(&colour), S_OK);
    EXPECT_EQ(colour, 0x00FFFFFFU);
    // The comparison is made with the stored 0x80000005, not with the white that the getter
    // reports.
    EXPECT_EQ(Settings().put_SymbolTextColor(0x80000005), S_FALSE);
    EXPECT_EQ(Settings().put_SymbolColor(0x80000008), S_OK);
    EXPECT_EQ(Settings().get_SymbolColor(&colour), S_OK);
    // Unlike the text colour, the symbol colour is returned as it was given, without being
    // translated.
    EXPECT_EQ(colour, 0x80000008U);
}

TEST_F(TownViewSettings, SelectedSpacesAreClampedAndRepaintOnlyWithASelectionOnScreen) {
    Attach();
    const struct {
        LONG value;
        HRESULT result;
        LONG stored;
    } cases[] = {{5, S_FALSE, 5}, {2000, S_OK, 1000}, {-3, S_OK, 0}, {-3, S_FALSE, 0}};
    // The rows build on each other, starting from a new view's 5. Values are limited to 0 through
    // 1000 before they are compared, so the second -3 meets a stored 0 and is no change.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Settings().put_SelectedTextAdditionalSpace(c.value), c.result);
        LONG stored = -1;
        EXPECT_EQ(Settings().get_SelectedTextAdditionalSpace(&stored), S_OK);
        EXPECT_EQ(stored, c.stored);
    }
    EXPECT_EQ(Settings().put_SelectedTextCheckSpace(1001), S_OK);
    LONG check = 0;
    EXPECT_EQ(Settings().get_SelectedTextCheckSpace(&check), S_OK);
    EXPECT_EQ(check, 1000);
    // Nothing is selected: none of these repainted.
    EXPECT_EQ(m_map->refreshes, 0);
}

TEST_F(TownViewSettings, RelativeTextPrioritiesNeedSixteenAndRebuildTheDrawingPriorities) {
    uint8_t* got = nullptr;
    LONG count = -1;
    // A new view has no relative priorities. That is a success with null and 0, not an error.
    EXPECT_EQ(Settings().get_RelativeTextPriorities(&got, &count), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(got, nullptr);
    LONG priorities = 0;
    EXPECT_EQ(m_view->get_NumPriorities(&priorities), S_OK);
    EXPECT_EQ(priorities, 2);

    std::array<uint8_t, 16> values = townview::DefaultRelativeTextPriorities();
    // Any count but sixteen should be refused before anything is stored; the S_OK on the next line
    // shows that the list was still unset.
    EXPECT_EQ(Settings().put_RelativeTextPriorities(values.data(), 15), E_INVALIDARG);
    EXPECT_EQ(Settings().put_RelativeTextPriorities(values.data(), 16), S_OK);
    EXPECT_EQ(Settings().put_RelativeTextPriorities(values.data(), 16), S_FALSE);
    EXPECT_EQ(m_view->get_NumPriorities(&priorities), S_OK);
    // The two entries that were there before plus one for each of the sixteen relative priorities.
    ASSERT_EQ(priorities, 18);
    // Positions 0 and 1 are the two fixed entries. From position 2 on, bits 16 to 23 carry the
    // relative priority: 0x14 is 20, the first default, and 0x96 at position 17 is 150, the last.
    const struct {
        LONG position;
        ULONG value;
    } expected[] = {{0, 0xA0008400}, {1, 0x40008400}, {2, 0x60148400}, {17, 0x60968400}};
    for (const auto& e : expected) {
        ULONG value = 0;
        EXPECT_EQ(m_view->get_Priority(e.position, &value), S_OK);
        EXPECT_EQ(value, e.value) << e.position;
    }
    EXPECT_EQ(Settings().get_RelativeTextPriorities(&got, &count), S_OK);
    ASSERT_EQ(count, 16);
    EXPECT_TRUE(std::equal(values.begin(), values.end(), got));
    CoTaskMemFree(got);
}

// The height -5 is stored as -11. Passing -11 afterwards, with everything else equal, is therefore
// no change.
TEST_F(TownViewSettings, FontsRaiseTinyHeightsAndCompareFaceNames) {
    const ExtBSTR arial(u"Arial");
    EXPECT_EQ(Settings().put_Font(tfHUGE, -5, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 4, 34, arial.Get()),
              S_OK);
    LONG height = 0;
    LONG width = 0;
    LONG escapement = 0;
    LONG orientation = 0;
    LONG weight = 0;
    uint8_t bytes[8] = {};
    BSTR face = nullptr;
    EXPECT_EQ(Settings().get_Font(tfHUGE, &height, &width, &escapement, &orientation, &weight,
                                  &bytes[0], &bytes[1], &bytes[2], &bytes[3], &bytes[4], &bytes[5],
                                  &bytes[6], &bytes[7], &face),
              S_OK);
    EXPECT_EQ(height, -11);
    EXPECT_EQ(weight, 700);
    EXPECT_EQ(bytes[6], 4);
    EXPECT_EQ(std::u16string_view(face), u"Arial");
    // The getter hands over a new string on each call, so this one is freed before face is used
    // again below.
    SysFreeString(face);
    EXPECT_EQ(Settings().put_Font(tfHUGE, -11, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 4, 34, arial.Get()),
              S_FALSE);
    // Any slot number past the medium one is the small font; a face name is cut to 31.
    const ExtBSTR longFace(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij");
    EXPECT_EQ(Settings().put_Font(static_cast<ETownFonts>(9), -20, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0,
                                  0, 0, longFace.Get()),
              S_OK);
    EXPECT_EQ(Settings().get_Font(tfSMALL, &height, &width, &escapement, &orientation, &weight,
                                  &bytes[0], &bytes[1], &bytes[2], &bytes[3], &bytes[4], &bytes[5],
                                  &bytes[6], &bytes[7], &face),
              S_OK);
    EXPECT_EQ(height, -20);
    // The 26 capitals and the first five small letters make up the 31 characters that are kept.
    EXPECT_EQ(std::u16string_view(face), u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde");
    SysFreeString(face);
}

// These settings live in the renderer's configuration, not in the view, so without a map view the
// setter can only answer E_ABORT. The test changes and reads that configuration directly to show
// that both sides see the same values.
TEST_F(TownViewSettings, RenderConfigurationSettingsActOnTheSharedConfiguration) {
    LONG value = 0;
    EXPECT_EQ(Settings().put_MinimumCharacters(5), E_ABORT); // no map view yet
    Attach();
    TownConfiguration& town = m_renderer.configuration.Town();
    town.SetAdditionalSpaces({3, 4, 5});
    EXPECT_EQ(Settings().get_SymbolTextAdditionalSpace(&value), S_OK);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(Settings().put_SymbolTextAdditionalSpace(3), S_FALSE); // the first entry
    EXPECT_EQ(Settings().put_SymbolTextAdditionalSpace(7), S_OK);
    // The getter and the comparison look only at the first entry, but a change replaces the whole
    // list: {3, 4, 5} becomes {7}.
    EXPECT_EQ(town.GetAdditionalSpaces(), std::vector<int32_t>{7});
    EXPECT_EQ(Settings().put_SymbolTextAdditionalSpace(7), S_FALSE);
    EXPECT_EQ(Settings().put_SymbolTextCheckSpace(-4), S_OK); // not clamped
    EXPECT_EQ(Settings().get_SymbolTextCheckSpace(&value), S_OK);
    EXPECT_EQ(value, -4);

    EXPECT_EQ(Settings().put_MinimumCharacters(4000), S_OK);
    EXPECT_EQ(town.GetMinimumCharacters(), 1000);
    EXPECT_EQ(Settings().put_MinimumCharacters(1000), S_FALSE);
    // The setting is kept as a boolean, so 7 reads back as 1 and setting 1 afterwards is no
    // change.
    EXPECT_EQ(Settings().put_ShowPLZ(7), S_OK);
    uint8_t flag = 0;
    EXPECT_EQ(Settings().get_ShowPLZ(&flag), S_OK);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(Settings().put_ShowPLZ(1), S_FALSE);
    EXPECT_TRUE(town.GetShowPostcode());
}

TEST_F(TownViewSettings, TownSymbolBoundsRefuseNegativesAndRepeats) {
    Attach();
    // A negative bound is ignored with S_FALSE instead of an error. The same answer for 0.4 on the
    // next line shows that the initial value is still in place.
    EXPECT_EQ(Settings().put_ShowTownSymbolsNever(-1.0), S_FALSE);
    EXPECT_EQ(Settings().put_ShowTownSymbolsNever(0.4), S_FALSE);
    EXPECT_EQ(Settings().put_ShowTownSymbolsNever(2.5), S_OK);
    double never = 0;
    EXPECT_EQ(Settings().get_ShowTownSymbolsNever(&never), S_OK);
    EXPECT_DOUBLE_EQ(never, 2.5);
    EXPECT_EQ(Settings().put_ShowTownSymbolsIfTextNotVisible(0), S_FALSE);
    EXPECT_EQ(Settings().put_ShowTownSymbolsIfTextNotVisible(2), S_OK);
    uint8_t flag = 0;
    EXPECT_EQ(Settings().get_ShowTownSymbolsIfTextNotVisible(&flag), S_OK);
    // This flag keeps the number it was given, unlike ShowPLZ, which turns it into 1.
    EXPECT_EQ(flag, 2);
    // One repaint for each of the two S_OK calls; the refused and repeated values caused none.
    EXPECT_EQ(m_map->refreshes, 2);
}

TEST_F(TownViewSettings, TextRangesEqualToTheDetailLeaveTheRenderSetupAlone) {
    TownMap map;
    Attach();
    ASSERT_EQ(m_view->put_LayerModel(map.model.Get()), S_OK);
    double* ranges = nullptr;
    LONG* columns[4] = {};
    LONG count = 0;
    // A new view has no text ranges until they are loaded; give it three.
    std::array<double, 3> bounds{100.0, 10.0, 1.0};
    std::array<LONG, 3> values{-1, 0, 3};
    EXPECT_EQ(m_view->put_TextRanges(bounds.data(), values.data(), values.data(), values.data(),
                                     values.data(), 3),
              S_OK);
    InitPaint(); // the render set-up takes in what changed
    auto* setup = static_cast<CTownRenderSetup*>(m_view->RenderSetup());
    ASSERT_NE(setup, nullptr);
    // Update reports whether the set-up had something to take in. It must be false here, or the
    // same check after the repeated ranges would prove nothing.
    EXPECT_FALSE(setup->Update());

    ASSERT_EQ(
        m_view->get_TextRanges(&ranges, &columns[0], &columns[1], &columns[2], &columns[3], &count),
        S_OK);
    ASSERT_EQ(count, 3);
    EXPECT_DOUBLE_EQ(ranges[1], 10.0);
    EXPECT_EQ(columns[3][2], 3);
    const int before = m_map->refreshes;
    // Passes back exactly what the getter returned. Equal ranges must neither mark the render
    // set-up as changed nor repaint the map.
    EXPECT_EQ(m_view->put_TextRanges(ranges, columns[0], columns[1], columns[2], columns[3], count),
              S_FALSE);
    EXPECT_FALSE(setup->Update());
    EXPECT_EQ(m_map->refreshes, before);
    // The bounds and the four columns are five separate allocations, and the caller owns them all.
    CoTaskMemFree(ranges);
    for (LONG* column : columns) {
        CoTaskMemFree(column);
    }
}

// The order of the pages is checked as well as their number. GetPages allocates the array and the
// caller frees it, and the fatal count check keeps the indexing below within it.
TEST_F(TownViewSettings, PropertyPagesAreTheLayerPageAndTheTwoTownPages) {
    ComPtr<ISpecifyPropertyPages> pages;
    ASSERT_EQ(m_view->QueryInterface(IID_ISpecifyPropertyPages, pages.PutVoid()), S_OK);
    CAUUID list{};
    ASSERT_EQ(pages->GetPages(&list), S_OK);
    ASSERT_EQ(list.cElems, 3U);
    EXPECT_EQ(list.pElems[0], CLSID_LayerViewPropertyPage);
    EXPECT_EQ(list.pElems[1], CLSID_TownViewPropertyPage);
    EXPECT_EQ(list.pElems[2], CLSID_TownViewPropertyPage2);
    CoTaskMemFree(list.pElems);
}

} // namespace
