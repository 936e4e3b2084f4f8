// The logger reached late-bound, by member name and dispatch id, as scripts reach it.

#include "kernel/tools/Logger.h"
#include "kernel/tests/KernelTestSupport.h"

#include "platform/com/Variant.h"

namespace {

class LoggerDispatch : public ::testing::Test {
protected:
    void SetUp() override {
        // Fetched before the logger is created, so that anything the logger does from its creation
        // on lands in this record.
        m_record = kerneltest::FreshLogRecord();
        ASSERT_NE(m_record, nullptr);
        ASSERT_EQ(kernel::CreateLogger(nullptr, IID_IDispatch, m_logger.PutVoid()), S_OK);
    }
    void TearDown() override {
        // The test's own reference goes first; ReleaseLogger then ends the use of the shared
        // instance, so the next test creates its logger anew.
        m_logger.Reset();
        kernel::ReleaseLogger();
    }

    // Invokes id with the arguments in call order (DISPPARAMS holds them reversed).
    HRESULT Invoke(DISPID id, WORD flags, std::vector<VARIANT> arguments, VARIANT* result) {
        std::reverse(arguments.begin(), arguments.end());
        // A put's value, when there is one, is named DISPID_PROPERTYPUT.
        DISPID named = DISPID_PROPERTYPUT;
        // A put without any value is passed with no named argument. It then reaches the argument
        // count check instead of being refused as malformed.
        const bool namedValue = flags == DISPATCH_PROPERTYPUT && !arguments.empty();
        DISPPARAMS params{arguments.data(), namedValue ? &named : nullptr,
                          static_cast<UINT>(arguments.size()), namedValue ? 1u : 0u};
        UINT argErr = 0;
        const HRESULT hr =
            m_logger->Invoke(id, IID_NULL, 0, flags, &params, result, nullptr, &argErr);
        // The helper owns the arguments it was handed and frees their strings after the call,
        // whatever the result.
        for (VARIANT& v : arguments) {
            VariantClear(&v);
        }
        return hr;
    }
    // Allocates the text; passing the variant to Invoke hands over the duty to free it.
    static VARIANT Bstr(const char16_t* text) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(text);
        return v;
    }
    static VARIANT Long(LONG value) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = value;
        return v;
    }

    FakeLogRecord* m_record = nullptr;
    ComPtr<IDispatch> m_logger;
};

TEST_F(LoggerDispatch, NamesHaveTheirIds) {
    const struct {
        const char16_t* name;
        DISPID id;
    } cases[] = {{u"IniFilePath", 0}, {u"LogFilePath", 1}, {u"log", 2}, {u"IsLogEnabled", 3}};
    for (const auto& c : cases) {
        LPOLESTR name = const_cast<LPOLESTR>(c.name);
        // Preset to -1, because the first name's id is 0 and a call that wrote nothing must not
        // pass.
        DISPID id = -1;
        EXPECT_EQ(m_logger->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
        EXPECT_EQ(id, c.id);
    }
}

TEST_F(LoggerDispatch, InvokesTheMembers) {
    // The path set through the property shows up as the second field of the descriptor given to
    // the logging library.
    EXPECT_EQ(Invoke(1, DISPATCH_PROPERTYPUT, {Bstr(u"C:\\log.txt")}, nullptr), S_OK);
    EXPECT_EQ(m_record->descriptor, "0,C:\\log.txt,,,,");

    // The arguments are channel, level and text. The text reaches the log with its %d untouched,
    // so a script's message is not treated as a pattern to fill in.
    EXPECT_EQ(Invoke(2, DISPATCH_METHOD, {Bstr(u"Script"), Long(ellINFO), Bstr(u"100%d")}, nullptr),
              S_OK);
    EXPECT_EQ(m_record->channel, "Script");
    EXPECT_EQ(m_record->level, 50);
    EXPECT_EQ(m_record->format, "100%d");

    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(Invoke(3, DISPATCH_METHOD, {Bstr(u"Script"), Long(ellDEBUG)}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_BOOL);
    EXPECT_EQ(result.boolVal, VARIANT_TRUE);

    EXPECT_EQ(Invoke(0, DISPATCH_PROPERTYGET, {}, &result), E_NOTIMPL);
    // Three kinds of wrong call keep their own codes: an unknown id, a method with one of its
    // three arguments, and a put without a value.
    EXPECT_EQ(Invoke(9, DISPATCH_METHOD, {}, nullptr), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(Invoke(2, DISPATCH_METHOD, {Bstr(u"Script")}, nullptr), DISP_E_PARAMNOTFOUND);
    EXPECT_EQ(Invoke(1, DISPATCH_PROPERTYPUT, {}, nullptr), DISP_E_BADPARAMCOUNT);
    // A named value that the argument array does not hold is a malformed call.
    DISPID named = DISPID_PROPERTYPUT;
    // Built by hand, because the Invoke helper cannot produce it: one named argument is announced
    // while the argument count is 0.
    DISPPARAMS malformed{nullptr, &named, 0, 1};
    EXPECT_EQ(m_logger->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &malformed, nullptr, nullptr,
                               nullptr),
              E_INVALIDARG);
}

} // namespace
