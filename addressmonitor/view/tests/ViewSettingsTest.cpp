// The view's display settings: the setters' answers and repaints, the label fonts, and their
// persistence with the current filter name.

#include "addressmonitor/view/tests/ViewFixture.h"
#include "platform/com/PropertyBag.h"

namespace viewtest {
namespace {

struct Font {
    LONG n[5] = {};
    BYTE b[8] = {};
    std::string face;
};

Font BigFont(addressmonitor::CAMView& view, HRESULT expected = S_OK) {
    Font f;
    BSTR face = nullptr;
    EXPECT_EQ(view.get_BigFont(&f.n[0], &f.n[1], &f.n[2], &f.n[3], &f.n[4], &f.b[0], &f.b[1],
                               &f.b[2], &f.b[3], &f.b[4], &f.b[5], &f.b[6], &f.b[7], &face),
              expected);
    f.face = U8(face);
    SysFreeString(face);
    return f;
}
Font SmallFont(addressmonitor::CAMView& view) {
    Font f;
    BSTR face = nullptr;
    EXPECT_EQ(view.get_SmallFont(&f.n[0], &f.n[1], &f.n[2], &f.n[3], &f.n[4], &f.b[0], &f.b[1],
                                 &f.b[2], &f.b[3], &f.b[4], &f.b[5], &f.b[6], &f.b[7], &face),
              S_OK);
    f.face = U8(face);
    SysFreeString(face);
    return f;
}
HRESULT PutBig(addressmonitor::CAMView& view, LONG height, BSTR face) {
    return view.put_BigFont(height, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 34, face);
}
HRESULT PutSmall(addressmonitor::CAMView& view, LONG height, BSTR face) {
    return view.put_SmallFont(height, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 34, face);
}

ComPtr<IPropertyBag> NewBag() {
    ComPtr<IPropertyBag> bag;
    EXPECT_EQ(CreatePropertyBag(bag.ReleaseAndGetAddressOf()), S_OK);
    return bag;
}
void Load(addressmonitor::CAMView& view, IPropertyBag* bag) {
    ComPtr<IPersistPropertyBag> persist;
    ASSERT_EQ(view.QueryInterface(IID_IPersistPropertyBag, persist.PutVoid()), S_OK);
    ASSERT_EQ(persist->Load(bag, nullptr), S_OK);
}
void Save(addressmonitor::CAMView& view, IPropertyBag* bag) {
    ComPtr<IPersistPropertyBag> persist;
    ASSERT_EQ(view.QueryInterface(IID_IPersistPropertyBag, persist.PutVoid()), S_OK);
    ASSERT_EQ(persist->Save(bag, TRUE, TRUE), S_OK);
}
std::string Text(IPropertyBag* bag, const char16_t* name) {
    VARIANT value;
    VariantInit(&value);
    if (FAILED(bag->Read(name, &value, nullptr)) || value.vt != VT_BSTR) {
        VariantClear(&value);
        return "<none>";
    }
    std::string text = U8(value.bstrVal);
    VariantClear(&value);
    return text;
}

// The setters of values without a font: S_FALSE and no repaint for the stored value, else the
// value stored and one repaint of the whole map.
TEST_F(ViewTest, SettersStoreChangesAndRepaintOnlyThen) {
    struct Case {
        const char* name;
        std::function<HRESULT(LONG)> put;
        std::function<LONG()> get;
        LONG initial;
        LONG other;
    };
    auto& v = *m_view;
    const std::vector<Case> cases = {
        {"PaintMode", [&](LONG x) { return v.put_PaintMode(x); }, [&] { return v.PaintMode(); }, 32,
         0x7FFF0001},
        {"ColorObjectText", [&](LONG x) { return v.put_ColorObjectText(x); },
         [&] { return v.ColorObjectText(); }, 0, 0x123456},
        {"ColorObjectTextBK", [&](LONG x) { return v.put_ColorObjectTextBK(x); },
         [&] { return v.ColorObjectTextBK(); }, 0xFFFFFF, 0},
        {"TransparentColor", [&](LONG x) { return v.put_TransparentColor(x); },
         [&] { return v.TransparentColor(); }, 0xFF00FF, 0x00FF00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = v.refreshes;
        EXPECT_EQ(c.put(c.initial), S_FALSE);
        EXPECT_EQ(v.refreshes, before);
        EXPECT_EQ(c.put(c.other), S_OK);
        EXPECT_EQ(c.get(), c.other);
        EXPECT_EQ(v.refreshes, before + 1);
    }
}

TEST_F(ViewTest, ShowNumbersTakesAnyNonZeroAsTrue) {
    VARIANT_BOOL value = 0;
    ASSERT_EQ(m_view->get_ShowNumbers(&value), S_OK);
    EXPECT_EQ(value, VARIANT_TRUE);
    EXPECT_EQ(m_view->put_ShowNumbers(0), S_OK);
    EXPECT_EQ(m_view->put_ShowNumbers(2), S_OK);
    const int before = m_view->refreshes;
    EXPECT_EQ(m_view->put_ShowNumbers(-1), S_FALSE);
    EXPECT_EQ(m_view->refreshes, before);
    ASSERT_EQ(m_view->get_ShowNumbers(&value), S_OK);
    EXPECT_EQ(value, -1);
}

TEST_F(ViewTest, FontSettersCompareFacesWithLetterCase) {
    const Font fresh = BigFont(*m_view);
    EXPECT_EQ(fresh.n[0], 0);
    EXPECT_EQ(fresh.n[4], 0);
    EXPECT_EQ(fresh.b[7], 0);
    EXPECT_EQ(fresh.face, "");

    Bstr arial(u"Arial");
    Bstr upper(u"ARIAL");
    EXPECT_EQ(PutBig(*m_view, -12, arial.b), S_OK);
    EXPECT_EQ(PutBig(*m_view, -12, arial.b), S_FALSE);
    EXPECT_EQ(PutBig(*m_view, -12, upper.b), S_OK);
    EXPECT_EQ(BigFont(*m_view).face, "ARIAL");

    // The bytes are taken as they come; a null face is an empty one.
    EXPECT_EQ(m_view->put_SmallFont(-9, 1, 2, 3, 700, 1, 1, 1, 255, 3, 2, 1, 49, arial.b), S_OK);
    const Font small = SmallFont(*m_view);
    EXPECT_EQ(small.n[1], 1);
    EXPECT_EQ(small.n[4], 700);
    EXPECT_EQ(small.b[3], 255);
    EXPECT_EQ(small.b[7], 49);
    EXPECT_EQ(PutSmall(*m_view, -9, nullptr), S_OK);
    EXPECT_EQ(SmallFont(*m_view).face, "");
    Bstr empty(u"");
    EXPECT_EQ(PutSmall(*m_view, -9, empty.b), S_FALSE);
    EXPECT_EQ(PutSmall(*m_view, -9, nullptr), S_FALSE);

    // A face longer than the record holds is cut to 31 units.
    Bstr longFace(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    EXPECT_EQ(PutBig(*m_view, -12, longFace.b), S_OK);
    EXPECT_EQ(BigFont(*m_view).face, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
}

TEST_F(ViewTest, CurrentFilterFailsWhileNoneIsCurrent) {
    BSTR name = nullptr;
    ComPtr<CountingView> fresh = MakeComObject<CountingView>();
    EXPECT_EQ(fresh->get_CurrentFilter(&name), E_FAIL);
    EXPECT_EQ(U8(name), "_NONE_");
    SysFreeString(name);
}

TEST_F(ViewTest, LoadFromAnEmptyStoreGivesTheDefaults) {
    Define(u"Standard");
    Bstr none(u"Other");
    m_view->put_CurrentFilter(none.b); // not held by the model: nothing current
    ComPtr<IPropertyBag> bag = NewBag();
    Load(*m_view, bag.Get());
    const Font big = BigFont(*m_view);
    EXPECT_EQ(big.n[0], -12);
    EXPECT_EQ(big.n[4], 400);
    EXPECT_EQ(big.b[7], 34);
    EXPECT_EQ(big.face, "Arial");
    const Font small = SmallFont(*m_view);
    EXPECT_EQ(small.n[0], -9);
    EXPECT_EQ(small.face, "Arial");
    BSTR name = nullptr;
    EXPECT_EQ(m_view->get_CurrentFilter(&name), S_OK);
    EXPECT_EQ(U8(name), "Standard");
    SysFreeString(name);
}

TEST_F(ViewTest, FontsAndFilterRoundTripAndPartialFontsKeepDefaults) {
    Define(u"Standard");
    Bstr times(u"Times");
    ASSERT_EQ(m_view->put_BigFont(-20, 1, 2, 3, 700, 1, 0, 1, 2, 3, 4, 5, 18, times.b), S_OK);
    Bstr courier(u"Courier");
    ASSERT_EQ(m_view->put_SmallFont(-8, 0, 0, 0, 400, 0, 1, 0, 0, 0, 0, 0, 49, courier.b), S_OK);
    ComPtr<IPropertyBag> bag = NewBag();
    Save(*m_view, bag.Get());
    EXPECT_EQ(Text(bag.Get(), u"BigFont"), "-20,1,2,3,700,1,0,1,2,3,4,5,18,Times");
    EXPECT_EQ(Text(bag.Get(), u"SmallFont"), "-8,0,0,0,400,0,1,0,0,0,0,0,49,Courier");
    EXPECT_EQ(Text(bag.Get(), u"Filter"), "Standard");

    ComPtr<CountingView> other = MakeComObject<CountingView>();
    Load(*other, bag.Get());
    const Font big = BigFont(*other);
    EXPECT_EQ(big.n[0], -20);
    EXPECT_EQ(big.n[3], 3);
    EXPECT_EQ(big.b[5], 4);
    EXPECT_EQ(big.face, "Times");
    const Font courierBack = SmallFont(*other);
    EXPECT_EQ(courierBack.n[0], -8);
    EXPECT_EQ(courierBack.b[1], 1);
    EXPECT_EQ(courierBack.b[7], 49);
    EXPECT_EQ(courierBack.face, "Courier");

    VARIANT partial;
    VariantInit(&partial);
    partial.vt = VT_BSTR;
    partial.bstrVal = SysAllocString(u"-10,0");
    ASSERT_EQ(bag->Write(u"SmallFont", &partial), S_OK);
    VariantClear(&partial);
    Load(*other, bag.Get());
    const Font small = SmallFont(*other);
    EXPECT_EQ(small.n[0], -10);
    EXPECT_EQ(small.n[1], 0);
    EXPECT_EQ(small.n[4], 400);
    EXPECT_EQ(small.b[7], 34);
    EXPECT_EQ(small.face, "Arial");
}

TEST_F(ViewTest, ResetPaintFilterRepaintsOnlyWhenItHeldEntries) {
    const int before = m_view->refreshes;
    EXPECT_EQ(m_view->ResetPaintFilter(), S_OK);
    EXPECT_EQ(m_view->refreshes, before);
}

} // namespace
} // namespace viewtest
