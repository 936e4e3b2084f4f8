/*
 * Checks how com::Guarded turns exceptions into an HRESULT plus error info on the calling thread.
 * RunGuarded runs a body, takes the thread's error info and copies it into a Reported, so the
 * tests compare plain values. A body that returns normally leaves no error info behind, and a code
 * fixed in the ErrorSource replaces the thrown one.
 */
#include "platform/com/Guard.h"

#include "platform/com/ErrorInfo.h"
#include "platform/com/PropertyBag.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

struct Reported {
    HRESULT code;
    std::u16string description;
    std::u16string source;
    GUID iid;
};

// The thread's error info after a guarded body ran.
Reported RunGuarded(const com::ErrorSource& source, const std::function<HRESULT()>& body) {
    Reported reported{com::Guarded(source, body), u"<none>", u"<none>", GUID_NULL};
    IErrorInfo* info = nullptr;
    // Fetching takes the info off the thread, so the next case does not see this one's.
    if (GetErrorInfo(0, &info) == S_OK) {
        BSTR text = nullptr;
        info->GetDescription(&text);
        // A null BSTR stands for an empty text, and a std::u16string cannot be built from a null
        // pointer.
        reported.description = text != nullptr ? text : u"";
        SysFreeString(text);
        info->GetSource(&text);
        reported.source = text != nullptr ? text : u"";
        SysFreeString(text);
        info->GetGUID(&reported.iid);
        info->Release();
    }
    return reported;
}

TEST(Guard, EveryThrowBecomesACodeWithErrorInfo) {
    struct Case {
        std::function<HRESULT()> body;
        HRESULT code;
        std::u16string description;
        const char* what;
    };
    // The bytes C3 A4 are UTF-8 for U+00E4, so the first case also covers the conversion to
    // UTF-16.
    const Case cases[] = {
        {[]() -> HRESULT { throw com::SystemError(E_INVALIDARG, "bad index \xC3\xA4"); },
         E_INVALIDARG, u"bad index \u00E4", "the library's own error keeps its code and text"},
        {[]() -> HRESULT { throw _com_error(STG_E_FILENOTFOUND, u"no file", u"Other"); },
         STG_E_FILENOTFOUND, u"no file", "a wrapper's error keeps its code and description"},
        {[]() -> HRESULT { throw std::bad_alloc(); }, E_OUTOFMEMORY,
         u"not enough memory for this operation", "memory"},
        {[]() -> HRESULT { throw std::runtime_error("disk on fire"); }, E_FAIL, u"disk on fire",
         "any other exception"},
        {[]() -> HRESULT { throw 42; }, E_FAIL, u"unknown failure", "not an exception"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Reported reported = RunGuarded({IID_IErrorLog, u"Test.Widget"}, c.body);
        EXPECT_EQ(reported.code, c.code);
        EXPECT_EQ(reported.description, c.description);
        // This holds for the _com_error too, although it was thrown with the source "Other": the
        // guard's source wins.
        EXPECT_EQ(reported.source, u"Test.Widget");
        EXPECT_TRUE(reported.iid == IID_IErrorLog);
    }
}

TEST(Guard, BodyCodeGoesBackUntouchedAndAFixedCodeWins) {
    SetErrorInfo(0, nullptr);
    const Reported returned = RunGuarded({IID_IErrorLog, u"Test.Widget"}, [] { return S_FALSE; });
    EXPECT_EQ(returned.code, S_FALSE);
    EXPECT_EQ(returned.description, u"<none>");

    // The third field fixes the code: E_INVALIDARG is thrown and E_FAIL comes back, with the
    // thrown text kept.
    const Reported fixed = RunGuarded({IID_IErrorLog, u"Test.Widget", E_FAIL}, []() -> HRESULT {
        throw com::SystemError(E_INVALIDARG, "bad name");
    });
    EXPECT_EQ(fixed.code, E_FAIL);
    EXPECT_EQ(fixed.description, u"bad name");
}

} // namespace
