// The road editor options: the automatic configuration flag and the attribute option lists
// of the sections, with the list layouts the reader refuses.

#include "testing/OptionsTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace optionstest;

// Fourteen variants: VT_I4 position numbers, VT_BOOL true at the flag positions 5 to 8.
std::vector<VARIANT> FourteenOptions() {
    std::vector<VARIANT> elements;
    for (int32_t i = 0; i < 14; ++i) {
        elements.push_back(i >= 5 && i <= 8 ? Bool(true) : I4(100 + i));
    }
    return elements;
}

class RoadEditorOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Route = TestRoute::Create(u"Editor");
        ASSERT_TRUE(m_Route);
        ASSERT_EQ(m_Route->QueryInterface(IID_IRoadEditorOptions, m_Options.PutVoid()), S_OK);
        SetErrorInfo(0, nullptr);
    }

    static std::u16string Error() {
        const ThreadError error = TakeThreadError();
        return error.present ? error.description : u"(none)";
    }

    ComPtr<TestRoute> m_Route;
    ComPtr<IRoadEditorOptions> m_Options;
};

TEST_F(RoadEditorOptionsTest, RefusedListsKeepTheStoredOne) {
    ASSERT_EQ(m_Options->put_AttributeOptions(0, VariantVector(FourteenOptions()).Get()), S_OK);
    const std::vector<rtg::REAttributeOption> stored =
        m_Route->m_Sections.Defaults().REAttributeOptions;

    std::vector<VARIANT> thirteen = FourteenOptions();
    thirteen.pop_back();
    std::vector<VARIANT> fifteen = FourteenOptions();
    fifteen.push_back(I4(1));
    std::vector<VARIANT> wrongFlag = FourteenOptions();
    wrongFlag[6] = I4(1);
    Var twoDimensions = OptionList({{1, I4(1)}});
    Var longs;
    longs.Get().vt = VT_ARRAY | VT_I4;
    longs.Get().parray = SafeArrayCreateVector(VT_I4, 0, 14);
    Var text = Text(u"5");
    std::vector<VARIANT> textAtZero = FourteenOptions();
    textAtZero[0] = text.Get(); // borrowed by the vector below, which copies it

    struct Case {
        const char* name;
        Var options;
        const char16_t* text;
    };
    const Case cases[] = {
        {"13 elements", VariantVector(thirteen), u"Invalid array size for options"},
        {"15 elements", VariantVector(fifteen), u"Invalid array size for options"},
        {"two dimensions", twoDimensions, u"Invalid dim count for options"},
        {"VT_I4", Var(I4(3)), u"Invalid dim count for options"},
        {"array of long", longs, u"Invalid dim count for options"},
        {"VT_I4 at 6", VariantVector(wrongFlag), u"Invalid type for option. VT_BOOL expected"},
        {"VT_BSTR at 0", VariantVector(textAtZero), u"Invalid type for option. VT_I4 expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(m_Options->put_AttributeOptions(0, c.options.Get()), E_INVALIDARG);
        EXPECT_EQ(Error(), u"ROUTEOPTIONS.put_AttributeOptions: " + std::u16string(c.text) +
                               u" (HRESULT: -2147024809)");
        EXPECT_EQ(m_Route->m_Sections.Defaults().REAttributeOptions, stored);
    }
}

TEST_F(RoadEditorOptionsTest, ListsAreStoredAndReadBack) {
    Var empty;
    EXPECT_EQ(m_Options->put_AttributeOptions(0, empty.Get()), S_FALSE) << "already empty";

    std::vector<VARIANT> elements(14, VARIANT{});
    elements[0].vt = VT_NULL;
    elements[6].vt = VT_BOOL;
    elements[6].boolVal = 5; // any non-zero flag
    elements[9] = I2(-5);
    Var list = VariantVector(elements);
    m_Route->m_Modified = false;
    EXPECT_EQ(m_Options->put_AttributeOptions(3, list.Get()), S_OK);
    EXPECT_TRUE(m_Route->m_Sections.HasOwnOptions(3));
    EXPECT_TRUE(m_Route->m_Modified);
    EXPECT_EQ(m_Options->put_AttributeOptions(3, list.Get()), S_FALSE);

    Var read;
    ASSERT_EQ(m_Options->get_AttributeOptions(3, &read.Get()), S_OK);
    ASSERT_EQ(read.Get().vt, VT_ARRAY | VT_VARIANT);
    const auto element = [&](LONG index) {
        Var v;
        SafeArrayGetElement(read.Get().parray, &index, &v.Get());
        return v;
    };
    EXPECT_EQ(element(0).Get().vt, VT_EMPTY);
    EXPECT_EQ(element(6).Get().vt, VT_BOOL);
    EXPECT_EQ(element(6).Get().boolVal, VARIANT_TRUE);
    EXPECT_EQ(element(9).Get().vt, VT_I4);
    EXPECT_EQ(element(9).Get().lVal, -5);
    Var defaults;
    ASSERT_EQ(m_Options->get_AttributeOptions(0, &defaults.Get()), S_OK);
    EXPECT_EQ(defaults.Get().vt, VT_EMPTY);

    // Elements are positions 0 to 13 in array order whatever the lower bound.
    Var shifted = VariantVector(elements, 1);
    EXPECT_EQ(m_Options->put_AttributeOptions(3, shifted.Get()), S_FALSE);
}

TEST_F(RoadEditorOptionsTest, AutomaticConfigurationAndTheEmptyDispatchInterface) {
    EXPECT_EQ(m_Options->put_AllowAutomaticConfiguration(VARIANT_FALSE), S_OK);
    EXPECT_EQ(m_Options->put_AllowAutomaticConfiguration(VARIANT_FALSE), S_FALSE);
    VARIANT_BOOL allow = VARIANT_TRUE;
    EXPECT_EQ(m_Options->get_AllowAutomaticConfiguration(&allow), S_OK);
    EXPECT_EQ(allow, VARIANT_FALSE);

    m_Route->SetInUse();
    EXPECT_EQ(m_Options->put_AllowAutomaticConfiguration(VARIANT_TRUE), -2001);
    m_Route->ClearInUse();

    ComPtr<IRoadEditorOptionsDispatch> dispatch;
    ASSERT_EQ(m_Route->QueryInterface(IID_IRoadEditorOptionsDispatch, dispatch.PutVoid()), S_OK);
    for (const OLECHAR* name : {u"AttributeOptions", u"AllowAutomaticConfiguration", u"Time"}) {
        DISPID id = 0;
        EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, const_cast<LPOLESTR*>(&name), 1, 0, &id),
                  DISP_E_UNKNOWNNAME);
    }
    UINT count = 0;
    EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    ComPtr<IRoadEditorOptions> options;
    EXPECT_EQ(dispatch->QueryInterface(IID_IRoadEditorOptions, options.PutVoid()), S_OK);
}

} // namespace
