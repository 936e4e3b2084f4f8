#include "common/coord/TransformFailure.h"

#include "platform/com/Bstr.h"
#include "platform/com/ErrorInfo.h"

#include <cstdio>

namespace coord {

namespace {

std::u16string Code(HRESULT code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
    return {text, text + std::char_traits<char>::length(text)};
}

} // namespace

std::u16string TransformFailureReason(HRESULT code) {
    IErrorInfo* info = nullptr;
    std::u16string reason;
    if (GetErrorInfo(0, &info) == S_OK && info != nullptr) {
        BSTR description = nullptr;
        if (SUCCEEDED(info->GetDescription(&description)) && description != nullptr) {
            reason.assign(description, SysStringLen(description));
        }
        SysFreeString(description);
        info->Release();
    }
    return reason.empty() ? u"the conversion failed (" + Code(code) + u")" : reason;
}

std::u16string TransformCreationFailure(HRESULT code) {
    return u"the kernel's coordinate transformation (class Transform) cannot be created (" +
           Code(code) + u")";
}

} // namespace coord
