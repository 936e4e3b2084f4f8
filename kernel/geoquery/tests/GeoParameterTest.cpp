#include "kernel/geoquery/GeoParameter.h"

#include "platform/com/Bstr.h"

#include <gtest/gtest.h>

#include <string>

namespace geoquery {
namespace {

// Stack-held: the counting is not under test.
class Parameter final : public CGeoParameter {
public:
    HRESULT QueryInterface(REFIID /*riid*/, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT* /*pctinfo*/) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT /*i*/, LCID /*lcid*/, ITypeInfo** /*out*/) override {
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID /*riid*/, LPOLESTR* /*names*/, UINT /*count*/, LCID /*lcid*/,
                          DISPID* /*ids*/) override {
        return E_NOTIMPL;
    }
    HRESULT Invoke(DISPID /*id*/, REFIID /*riid*/, LCID /*lcid*/, WORD /*flags*/,
                   DISPPARAMS* /*params*/, VARIANT* /*result*/, EXCEPINFO* /*info*/,
                   UINT* /*argErr*/) override {
        return E_NOTIMPL;
    }
};

TEST(GeoParameterTest, HoldsACopyOfTheValueItWasGiven) {
    Parameter parameter;
    VARIANT out;
    ASSERT_EQ(parameter.get_Value(&out), S_OK);
    EXPECT_EQ(out.vt, VT_EMPTY);

    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"1,2");
    ASSERT_EQ(parameter.put_Value(text), S_OK);
    VariantClear(&text); // the parameter kept its own copy
    ASSERT_EQ(parameter.get_Value(&out), S_OK);
    ASSERT_EQ(out.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(out.bstrVal), u"1,2");
    VariantClear(&out);

    BSTR name = nullptr;
    EXPECT_EQ(parameter.get_name(&name), E_NOTIMPL);
    EXPECT_EQ(parameter.put_Size(4), E_NOTIMPL);
}

} // namespace
} // namespace geoquery
