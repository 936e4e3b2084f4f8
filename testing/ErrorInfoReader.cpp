#include "testing/ErrorInfoReader.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ErrorInfo.h"

namespace fixtures {
namespace {

// The text of a string the caller owns, which is freed.
std::u16string TakeText(BSTR text) {
    std::u16string result = text != nullptr ? std::u16string(text, SysStringLen(text)) : u"";
    SysFreeString(text);
    return result;
}

} // namespace

ThreadError TakeThreadError() {
    ThreadError error;
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.ReleaseAndGetAddressOf()) != S_OK || !info) {
        return error;
    }
    error.present = true;
    info->GetGUID(&error.iid);
    BSTR text = nullptr;
    info->GetSource(&text);
    error.source = TakeText(text);
    text = nullptr;
    info->GetDescription(&text);
    error.description = TakeText(text);
    text = nullptr;
    info->GetHelpFile(&text);
    error.helpFile = TakeText(text);
    info->GetHelpContext(&error.helpContext);
    return error;
}

} // namespace fixtures
