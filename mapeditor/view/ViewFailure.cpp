#include "mapeditor/view/ViewFailure.h"

#include "kernel/layers/KernelError.h"

namespace meview {
namespace {

constexpr char kLogChannel[] = "CVN.ME";

HRESULT ReportFixedMessage(const com::ErrorSource& source, HRESULT /*code*/,
                           const OLECHAR* /*text*/) noexcept {
    const auto& fixed = static_cast<const FixedMessageSource&>(source);
    try {
        kernel::ReportComError(ExtBSTR(fixed.message), fixed.iid, kLogChannel);
    } catch (...) {
        // No memory for the message: the method still fails with its code.
    }
    return E_FAIL;
}

} // namespace

const com::ErrorReporting kFixedMessageReporting{&ReportFixedMessage, &ReportFixedMessage};

} // namespace meview
