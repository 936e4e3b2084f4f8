#pragma once
// What the road editor's component objects share: their one error-reporting routine, the guard
// around every exported method, and the conversions between host VARIANTs and dates and the
// core's values.
//
// Reporting: the message goes to the log channel "CVN.RE" at the error level, and into the
// thread's error info with the method's interface, an empty help file, help context 0 and the
// host program's file name as source. The guard maps ArgumentError to E_INVALIDARG,
// CoreFailure to E_FAIL with the core's last error description, and anything else (a manager
// or net state without its core, NotAttached, among them) to E_FAIL with "Unknown error". Any
// thread; the error info goes to the calling thread.

#include "common/text/AnsiString.h"
#include "common/time/OleDate.h"
#include "kernel/network/SegmentAttribute.h"
#include "platform/com/Guard.h"
#include "platform/com/Guid.h"
#include "platform/com/Variant.h"
#include "roadeditor/core/SegmentAttributeExtra.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace reobjects {

inline constexpr const char* kLogChannel = "CVN.RE";

// A refused argument: E_INVALIDARG with the message.
class ArgumentError : public std::runtime_error {
public:
    explicit ArgumentError(const std::string& message) : std::runtime_error(message) {}
};
// A manager or net state without its core: E_FAIL with "Unknown error".
class NotAttached : public std::runtime_error {
public:
    NotAttached() : std::runtime_error("The road editor is not attached to a database") {}
};
// A core operation failed: E_FAIL with the core's last error description.
class CoreFailure : public std::runtime_error {
public:
    explicit CoreFailure(int32_t code) : std::runtime_error("core failure"), m_code(code) {}
    int32_t Code() const noexcept { return m_code; }

private:
    int32_t m_code;
};

// A debugger line: the text and a line feed, for a debugger attached to the process (not the
// log). A line that cannot be made is skipped.
void DebugLine(const std::string& text) noexcept;

// Logs the message and leaves it as the thread's error info; returns code.
HRESULT Report(HRESULT code, REFIID iid, const std::string& message) noexcept;

// Throws CoreFailure for a negative core result.
inline void CheckCore(int32_t result) {
    if (result < 0) {
        throw CoreFailure(result);
    }
}

// Reports the failure in flight by the mapping above; called from inside a handler.
HRESULT ReportCaught(REFIID iid) noexcept;

// The platform guard's reporting by that mapping.
HRESULT ReportGuardedFailure(const com::ErrorSource& source, HRESULT code,
                             const OLECHAR* text) noexcept;
inline constexpr com::ErrorReporting kObjectReporting{&ReportGuardedFailure, &ReportGuardedFailure};

// Runs the body of an exported method; the body returns its HRESULT.
template <typename Body> HRESULT Guarded(REFIID iid, Body&& body) noexcept {
    const com::ErrorSource source{iid, u"", S_OK, &kObjectReporting};
    return com::Guarded(source, std::forward<Body>(body));
}
// As above for a method that traces its call: line writes the method's log and debugger lines
// and runs first, inside the guard, so a line that cannot be built fails as the body would.
template <typename Line, typename Body>
HRESULT Guarded(REFIID iid, Line&& line, Body&& body) noexcept {
    return Guarded(iid, [&]() -> HRESULT {
        line();
        return body();
    });
}

// VARIANT <-> directional value. ToAttributeValue throws ArgumentError("Invalid VARIANT
// type") for a type it does not take.
AttributeValue ToAttributeValue(const VARIANT& value);
void FromAttributeValue(const AttributeValue& value, VARIANT& out);

// The OLE date of seconds since 1970 read as local time.
DATE LocalOleDate(int32_t seconds);

// UTF-16 host text to the core's single-byte text and back.
AnsiString Narrow(const BSTR text);
BSTR Widen(const AnsiString& text);

} // namespace reobjects
