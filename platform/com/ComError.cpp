/*
 * Turns a failed result code into a thrown _com_error. ComIssueError empties the calling thread's
 * error info slot into two strings, and the constructor packs them with a narrow text for what()
 * into one shared block.
 */
#include "platform/com/ComError.h"

#include "platform/com/ComPtr.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/TextConvert.h"

#include <cstdio>

namespace {
std::string NarrowText(HRESULT hr, const std::u16string& description) {
    if (!description.empty()) {
        return com::ToUtf8(description);
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "error 0x%08X", static_cast<unsigned>(hr));
    return buffer;
}

} // namespace

_com_error::_com_error(HRESULT hr, std::u16string description, std::u16string source) : m_hr(hr) {
    auto text = std::make_shared<Text>();
    // The narrow text is built first, because the next line moves description away and leaves
    // nothing to convert.
    text->narrow = NarrowText(hr, description);
    text->description = std::move(description);
    text->source = std::move(source);
    m_text = std::move(text);
}

void ComIssueError(HRESULT hr) {
    std::u16string description;
    std::u16string source;
    ComPtr<IErrorInfo> info;
    // An empty slot answers S_FALSE, which is also a success code, so the test is for S_OK itself.
    if (GetErrorInfo(0, info.ReleaseAndGetAddressOf()) == S_OK && info) {
        BSTR text = nullptr;
        if (SUCCEEDED(info->GetDescription(&text))) {
            description = com::TakeText(text);
        }
        text = nullptr;
        if (SUCCEEDED(info->GetSource(&text))) {
            source = com::TakeText(text);
        }
    }
    throw _com_error(hr, std::move(description), std::move(source));
}
