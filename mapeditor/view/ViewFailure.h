#pragma once
// The guard of the map editor view's methods whose failures read as one fixed message: the
// message ("CMEView::InitPaint: " and the like; the module's string table has no text to follow
// it) is logged on "CVN.ME" at error level and set as the thread's error info with the
// interface of IMEView (or the one the caller names) and the host program's file name as
// source, and the method returns E_FAIL, whatever was caught. A result the body returns passes
// unchanged.
//
// Threads: any; the error info goes to the calling thread.

#include "interfaces/mapeditor/MapEditorInterfaces.h"
#include "platform/com/Guard.h"

namespace meview {

struct FixedMessageSource : com::ErrorSource {
    const OLECHAR* message = nullptr;
};

// Reads a FixedMessageSource: logs and reports its message, E_FAIL.
extern const com::ErrorReporting kFixedMessageReporting;

// iid: the interface the error info names (GUID_NULL for none).
template <typename Body>
HRESULT ViewGuardedAs(const OLECHAR* message, Body&& body, const IID& iid = IID_IMEView) noexcept {
    FixedMessageSource source{{iid, nullptr, E_FAIL, &kFixedMessageReporting}};
    source.message = message;
    return com::Guarded(source, static_cast<Body&&>(body));
}

} // namespace meview
