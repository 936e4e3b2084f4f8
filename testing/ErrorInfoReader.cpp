/*
 * Copies the fields of the thread's COM error object into a plain struct.
 */
#include "testing/ErrorInfoReader.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ErrorInfo.h"

namespace fixtures {
ThreadError TakeThreadError() {
    ThreadError error;
    ComPtr<IErrorInfo> info;
    // An empty slot gives S_FALSE, a success code, so the test is for S_OK itself.
    if (GetErrorInfo(0, info.ReleaseAndGetAddressOf()) != S_OK || !info) {
        return error;
    }
    error.present = true;
    info->GetGUID(&error.iid);
    BSTR text = nullptr;
    info->GetSource(&text);
    error.source = com::TakeText(text);
    // Cleared so that a getter that writes nothing does not leave the string already taken.
    text = nullptr;
    info->GetDescription(&text);
    error.description = com::TakeText(text);
    text = nullptr;
    info->GetHelpFile(&text);
    error.helpFile = com::TakeText(text);
    info->GetHelpContext(&error.helpContext);
    return error;
}

} // namespace fixtures
