#pragma once
// What the net state's source files share: its log lines on the road editor's channel, the
// text conversions of host strings, and the failure of a step that carries its own text.
// Internal to the net state; any thread.

#include "platform/base/Utf.h"
#include "platform/com/Variant.h"
#include "roadeditor/objects/ObjectSupport.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace netstate {

inline constexpr int32_t kInfo = 300;
inline constexpr int32_t kDetail = 50;

// Every line is formatted once and written as it stands. A line built from the call's values is
// built inside the method's guard (the guards' line argument), so that nothing is built before
// it; a fixed line needs no building.
void Log(const std::string& text, int32_t level = kInfo);
void Log(const char* text, int32_t level = kInfo);
// A debugger line: the text and a line break, for a debugger attached to the process. A line
// that cannot be made is skipped.
void Debug(const std::string& text) noexcept;

inline std::string Utf8(std::u16string_view text) {
    return platform::base::Utf16ToUtf8(text);
}

// A step that failed with its text: E_FAIL with the text.
class StepError : public std::runtime_error {
public:
    explicit StepError(const std::string& text) : std::runtime_error(text) {}
};

// Runs a body that may fail with a step's text; anything else as the module's guard maps it.
// With line, the method's trace lines are written first, inside the guard.
template <typename Body> HRESULT StepGuarded(Body&& body) noexcept {
    return reobjects::Guarded(IID_INetState, [&]() -> HRESULT {
        try {
            return body();
        } catch (const StepError& e) {
            return reobjects::Report(E_FAIL, IID_INetState, e.what());
        }
    });
}
template <typename Line, typename Body> HRESULT StepGuarded(Line&& line, Body&& body) noexcept {
    return StepGuarded([&]() -> HRESULT {
        line();
        return body();
    });
}

} // namespace netstate
