// The street view's settings in a property bag: the load defaults of an empty store, stored
// texts read back through the setters, and a saved view loaded into a fresh one.

#include "kernel/layers/streetview/tests/StreetViewTestSupport.h"
#include "platform/com/Memory.h"
#include "platform/com/Persist.h"
#include "platform/com/PropertyBag.h"
#include "platform/com/Variant.h"

#include <gtest/gtest.h>

namespace {

using streetviewtest::StreetViewFixture;

// Runs a street view against an in-memory property bag to check what loading and saving do to its
// settings. SetUp gives each test an empty bag next to the fixture's view; tests then write text
// entries into it or let a view save into it, load, and compare what the getters return. Load and
// Save reach the view through IPersistPropertyBag, the way a host would. The bag lives as long as
// the test, so a later Put on the same key has to replace the earlier text before the next Load.
class StreetViewPersistence : public StreetViewFixture {
protected:
    void SetUp() override {
        StreetViewFixture::SetUp();
        ASSERT_EQ(CreatePropertyBag(m_bag.ReleaseAndGetAddressOf()), S_OK);
    }

    // The VARIANT owns the string from SysAllocString, and VariantClear frees it once the bag has
    // been written. An ASSERT in a void helper leaves just the helper, so the calling test carries
    // on after a failed write.
    void Put(const char16_t* name, const char16_t* text) {
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_BSTR;
        value.bstrVal = SysAllocString(text);
        ASSERT_EQ(m_bag->Write(name, &value), S_OK);
        VariantClear(&value);
    }
    // Fills a palette of n entries whose pen colours are base + i.
    void PutPalette(const char16_t* key, int n, uint32_t base) {
        std::u16string colours;
        for (int i = 0; i < n; ++i) {
            // Numbers are written in decimal with a comma after each one, the last included: n = 2
            // and base 0x1000 give "4096,4097,".
            const std::string text = std::to_string(base + i) + ",";
            colours.append(text.begin(), text.end());
        }
        const std::u16string prefix(key);
        // The count is built from two digits, so n has to stay below 100: 12 becomes "12", and 5
        // would become "05".
        Put((prefix + u".NumColors").c_str(),
            std::u16string(1, u'0' + n / 10).append(1, u'0' + n % 10).c_str());
        Put((prefix + u".PenColor").c_str(), colours.c_str());
    }
    // The query is checked with EXPECT because ASSERT needs a function that returns void. The
    // load's own HRESULT goes back to the test, which decides what to require.
    HRESULT Load(CStreetView& view) {
        ComPtr<IPersistPropertyBag> persist;
        EXPECT_EQ(view.QueryInterface(IID_IPersistPropertyBag, persist.PutVoid()), S_OK);
        return persist->Load(m_bag.Get(), nullptr);
    }
    HRESULT Save(CStreetView& view) {
        ComPtr<IPersistPropertyBag> persist;
        EXPECT_EQ(view.QueryInterface(IID_IPersistPropertyBag, persist.PutVoid()), S_OK);
        // The two TRUE arguments ask the view to clear its dirty state and to write its properties
        // even where they equal the defaults.
        return persist->Save(m_bag.Get(), TRUE, TRUE);
    }
    // The getter allocates the array and the caller has to free it, so the bytes are copied into a
    // vector first. Tests can then compare whole lists without handling ownership.
    std::vector<BYTE> Priorities(CStreetView& view) {
        BYTE* bytes = nullptr;
        LONG count = 0;
        EXPECT_EQ(view.get_RelativeTextPriorities(&bytes, &count), S_OK);
        std::vector<BYTE> result(bytes, bytes + count);
        CoTaskMemFree(bytes);
        return result;
    }

    ComPtr<IPropertyBag> m_bag;
};

TEST_F(StreetViewPersistence, AnEmptyStoreLoadsTheLoadDefaultsNotTheConstructionValues) {
    double never = 0;
    double always = 0;
    LONG space = 0;
    // Read before any load: 12.0 is the value from construction, so the 1000.0 seen afterwards can
    // come from nothing but the load.
    ASSERT_EQ(m_view->get_SignTextRanges(&never, &always), S_OK);
    EXPECT_DOUBLE_EQ(never, 12.0);
    ASSERT_EQ(Load(*m_view), S_OK);
    ASSERT_EQ(m_view->get_SignTextRanges(&never, &always), S_OK);
    EXPECT_DOUBLE_EQ(never, 1000.0);
    ASSERT_EQ(m_view->get_SignTextCheckSpace(&space), S_OK);
    EXPECT_EQ(space, 10);
    ASSERT_EQ(m_view->get_CityTextRanges(&never, &always), S_OK);
    EXPECT_DOUBLE_EQ(never, 1.0);
    // One-way arrows and house numbers, with the routing flags that "RoutingFlag.ini" (absent
    // here) shows by default.
    ULONG flags = 0;
    ASSERT_EQ(m_view->get_SymbolFlags(&flags), S_OK);
    EXPECT_EQ(flags,
              static_cast<ULONG>(sfONEWAY | sfHOUSENUMBER | sfFREEFORDELIVERY | sfFREEFOREMERGENCY |
                                 sfBLOCKEDINWINTER | sfRESIDENTIALCAR | sfRESIDENTIALTRUCK));
    EXPECT_EQ(Priorities(*m_view), (std::vector<BYTE>{70, 100, 101, 170, 180, 190, 200, 200}));
    // The default palettes: 12 entries, entry 1 the highway's yellow inside.
    EXPECT_EQ(m_view->SegmentColourCount(), 12);
    // Colours are laid out as 0x00BBGGRR, so 0x00FFFF is yellow and 0x000080 a dark red.
    EXPECT_EQ(m_view->InnerPalette().entries[1].penColour, 0x00FFFFU);
    EXPECT_EQ(m_view->OuterPalette().entries[7].penColour, 0x000080U);
    // No "WidthRanges": the default width table of 17 limits, the highway column in slot 1.
    LONG ranges = 0;
    ASSERT_EQ(m_view->WidthDetail()->get_NumRanges(&ranges), S_OK);
    EXPECT_EQ(ranges, 17);
    LONG* highway = nullptr;
    LONG count = 0;
    ASSERT_EQ(m_view->WidthDetail()->get_ZoomProperty(1, &highway, &count), S_OK);
    // Stops the test before highway[16] is read if the array is shorter than the 17 limits.
    ASSERT_GE(count, 17);
    EXPECT_EQ(highway[0], 1);
    EXPECT_EQ(highway[16], 50);
    CoTaskMemFree(highway);
    LONG fontHeight = 0;
    LONG width = 0;
    LONG escapement = 0;
    LONG orientation = 0;
    LONG weight = 0;
    BYTE bytes[8] = {};
    BSTR face = nullptr;
    ASSERT_EQ(m_view->get_Font(tfSMALLCITYSTREET, &fontHeight, &width, &escapement, &orientation,
                               &weight, &bytes[0], &bytes[1], &bytes[2], &bytes[3], &bytes[4],
                               &bytes[5], &bytes[6], &bytes[7], &face),
              S_OK);
    EXPECT_EQ(fontHeight, -11);
    EXPECT_EQ(weight, 700);
    EXPECT_EQ(bytes[7], 34);
    EXPECT_EQ(std::u16string(face), u"Arial");
    SysFreeString(face);
}

// Covers three rules at once: stored numbers are limited to 0 to 255, a value not above its
// predecessor becomes the predecessor plus one, and groups without a stored value continue the
// series. The eighth result repeats the seventh.
TEST_F(StreetViewPersistence, StoredRelativeTextPrioritiesRiseByOneAndStopAt255) {
    const struct {
        const char16_t* stored;
        std::vector<BYTE> loaded;
    } cases[] = {
        {u"5,5,5", {5, 6, 7, 8, 9, 10, 11, 11}},
        {u"10,10,10", {10, 11, 12, 13, 14, 15, 16, 16}},
        {u"300,5", {255, 255, 255, 255, 255, 255, 255, 255}},
        {u"-7,40", {0, 40, 41, 42, 43, 44, 45, 45}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            std::string(c.stored, c.stored + std::char_traits<char16_t>::length(c.stored)));
        Put(u"RelativeTextPriority", c.stored);
        ASSERT_EQ(Load(*m_view), S_OK);
        EXPECT_EQ(Priorities(*m_view), c.loaded);
    }
}

// A palette one entry short makes the load ignore the complete one as well, while entries past the
// twelfth are dropped. The refused pairs run first, so the default colours expected there cannot
// be confused with an earlier accepted palette.
TEST_F(StreetViewPersistence, StoredPalettesReplaceTheDefaultsOnlyWhenBothHoldTwelve) {
    const struct {
        int inner;
        int outer;
        bool taken;
    } cases[] = {{12, 11, false}, {11, 12, false}, {12, 12, true}, {14, 13, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inner * 100 + c.outer);
        PutPalette(u"InnerSegmentPalette", c.inner, 0x1000);
        PutPalette(u"OuterSegmentPalette", c.outer, 0x2000);
        ASSERT_EQ(Load(*m_view), S_OK);
        EXPECT_EQ(m_view->SegmentColourCount(), 12);
        // Accepted entries are the base plus the index: 0x1000 + 3 is 0x1003, and 0x2000 + 11 is
        // 0x200B.
        EXPECT_EQ(m_view->InnerPalette().entries[3].penColour, c.taken ? 0x1003U : 0x7375FFU);
        EXPECT_EQ(m_view->OuterPalette().entries[11].penColour, c.taken ? 0x200BU : 0x000000U);
    }
}

TEST_F(StreetViewPersistence, ASavedViewLoadsIntoAFreshOneUnchanged) {
    ASSERT_EQ(Load(*m_view), S_OK); // the load defaults first, as a host does
    ASSERT_EQ(m_view->put_SymbolFlags(sfCLOSUREHEIGHT | sfTOLLROUTE | sfONEWAY), S_OK);
    // S_FALSE passes here too, because the setter stores a range even when the change is not
    // visible on the map.
    ASSERT_TRUE(SUCCEEDED(m_view->put_SymbolRange(sfCLOSUREHEIGHT, 0.25)));
    ASSERT_EQ(m_view->put_ColorTollRoute(0x123456), S_OK);
    ASSERT_EQ(m_view->put_SignTextAdditionalSpace(17), S_OK);
    ASSERT_EQ(m_view->put_FontColor(tfBIGCITYSTREET, 0x0A0B0C), S_OK);
    ASSERT_EQ(m_view->put_UseShortNamesForHighwayJunctions(1), S_OK);
    BYTE priorities[] = {3, 9, 40};
    ASSERT_EQ(m_view->put_RelativeTextPriorities(priorities, 3), S_OK);
    ULONG inner[12];
    ULONG outer[12];
    LONG styles[12];
    for (int i = 0; i < 12; ++i) {
        inner[i] = 0x300 + i;
        outer[i] = 0x400 + i;
        styles[i] = i % 4;
    }
    ASSERT_EQ(m_view->put_SegmentColors(inner, outer, styles, 12), S_OK);
    ASSERT_EQ(Save(*m_view), S_OK);

    // The copy is a separate object that has seen no setter calls, so whatever differs from the
    // load defaults must have come through the bag.
    ComPtr<CStreetView> copy;
    ASSERT_EQ(CStreetView::Create(copy), S_OK);
    ASSERT_EQ(Load(*copy), S_OK);
    ULONG flags = 0;
    ASSERT_EQ(copy->get_SymbolFlags(&flags), S_OK);
    // The mask leaves bits 21 to 25 out of the comparison, so the test makes no statement about
    // them after a load.
    EXPECT_EQ(flags & ~0x3E00000U, static_cast<ULONG>(sfCLOSUREHEIGHT | sfTOLLROUTE | sfONEWAY));
    double range = 0;
    ASSERT_EQ(copy->get_SymbolRange(sfCLOSUREHEIGHT, &range), S_OK);
    EXPECT_DOUBLE_EQ(range, 0.25);
    ULONG colour = 0;
    ASSERT_EQ(copy->get_ColorTollRoute(&colour), S_OK);
    EXPECT_EQ(colour, 0x123456U);
    ASSERT_EQ(copy->get_FontColor(tfBIGCITYSTREET, &colour), S_OK);
    EXPECT_EQ(colour, 0x0A0B0CU);
    LONG value = 0;
    ASSERT_EQ(copy->get_SignTextAdditionalSpace(&value), S_OK);
    EXPECT_EQ(value, 17);
    ASSERT_EQ(copy->get_UseShortNamesForHighwayJunctions(&value), S_OK);
    EXPECT_EQ(value, 1);
    // Seven priorities are read back, each at least one above the one before; the eighth
    // shares the seventh's category.
    EXPECT_EQ(Priorities(*copy), (std::vector<BYTE>{3, 9, 40, 41, 42, 43, 44, 44}));
    // Entry 0 is never written, so it keeps the default palette's black.
    for (int i = 1; i < 12; ++i) {
        EXPECT_EQ(copy->InnerPalette().entries[i].penColour, 0x300U + i) << i;
        EXPECT_EQ(copy->OuterPalette().entries[i].penColour, 0x400U + i) << i;
        EXPECT_EQ(copy->InnerPalette().entries[i].penStyle, i % 4) << i;
    }
}

} // namespace
