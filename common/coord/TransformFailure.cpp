/*
 * Turns a failed conversion or creation of the kernel's Transform into text for the caller's own
 * error. Both paths read the thread's COM error info, which GetErrorInfo hands over and clears, so
 * a description can be read only once. CreateTransform therefore lifts the earlier error info out
 * of the slot, makes the object, reads what the creation left and then puts the earlier one back.
 */
#include "common/coord/TransformFailure.h"

#include "interfaces/map/TransformInterfaces.h"
#include "platform/com/Bstr.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ErrorInfo.h"

#include <cstdio>

namespace coord {

namespace {

// The cast to unsigned suits the %X format: E_ABORT prints as 0x80004004, ten characters that fit
// the buffer with their terminator.
std::u16string Code(HRESULT code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
    return {text, text + std::char_traits<char>::length(text)};
}

// The description of the error info in the thread's slot (taken out), empty without one.
std::u16string TakeDescription() {
    IErrorInfo* info = nullptr;
    std::u16string description;
    if (GetErrorInfo(0, &info) == S_OK && info != nullptr) {
        BSTR text = nullptr;
        if (SUCCEEDED(info->GetDescription(&text)) && text != nullptr) {
            description.assign(text, SysStringLen(text));
        }
        // SysFreeString accepts null, so this also covers a GetDescription that gave no text.
        SysFreeString(text);
        info->Release();
    }
    return description;
}

} // namespace

std::u16string TransformFailureReason(HRESULT code) {
    const std::u16string reason = TakeDescription();
    return reason.empty() ? u"the conversion failed (" + Code(code) + u")" : reason;
}

std::u16string TransformCreationFailure(HRESULT code) {
    return u"the kernel's coordinate transformation (class Transform) cannot be created (" +
           Code(code) + u")";
}

HRESULT CreateTransform(REFIID riid, void** object, std::u16string* failure) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    // The creation's own error info is told from what the thread held before.
    IErrorInfo* held = nullptr;
    if (GetErrorInfo(0, &held) != S_OK) {
        held = nullptr;
    }
    HRESULT created =
        CoCreateInstance(CLSID_Transform, nullptr, CLSCTX_INPROC_SERVER, riid, object);
    // Success without an object is turned into a failure, so a caller may use *object whenever the
    // result succeeds.
    if (SUCCEEDED(created) && *object == nullptr) {
        created = E_NOINTERFACE;
    }
    if (FAILED(created)) {
        *object = nullptr;
        std::u16string description = TakeDescription();
        if (failure != nullptr) {
            *failure = TransformCreationFailure(created);
            if (!description.empty()) {
                *failure += u": " + description;
            }
        }
    }
    // Runs after a success too; a null held empties the slot.
    SetErrorInfo(0, held);
    if (held != nullptr) {
        held->Release();
    }
    return created;
}

bool TransformNotThere(HRESULT code) noexcept {
    return code == REGDB_E_CLASSNOTREG || code == CLASS_E_CLASSNOTAVAILABLE;
}

} // namespace coord
