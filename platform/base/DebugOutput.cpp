/*
 * Writes debug text to standard error, but only while a tracer is attached to the process. Both
 * entry points ask the kernel's status file on each call, so a debugger attached later is noticed,
 * and the wide form converts to UTF-8 first.
 */
#include "platform/base/DebugOutput.h"

#include "platform/base/StdioFile.h"
#include "platform/base/Utf.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>

namespace platform::base {

bool DebuggerAttached() noexcept {
    const StdioFile status = OpenStdioFile("/proc/self/status", "re");
    if (!status) {
        return false;
    }
    char line[256];
    while (std::fgets(line, sizeof line, status.get()) != nullptr) {
        constexpr std::string_view kKey = "TracerPid:";
        if (std::strncmp(line, kKey.data(), kKey.size()) == 0) {
            // The field holds the tracer's process id, and 0 means none.
            return std::strtol(line + kKey.size(), nullptr, 10) != 0;
        }
    }
    return false;
}

namespace {

void WriteAll(std::string_view text) noexcept {
    while (!text.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // Any other error, or no progress, drops the rest of the text instead of looping forever.
        if (written <= 0) {
            return;
        }
        text.remove_prefix(static_cast<size_t>(written));
    }
}

} // namespace

} // namespace platform::base

void OutputDebugStringA(const char* text) noexcept {
    if (text == nullptr || !platform::base::DebuggerAttached()) {
        return;
    }
    platform::base::WriteAll(text);
}

void OutputDebugStringW(const OLECHAR* text) noexcept {
    if (text == nullptr || !platform::base::DebuggerAttached()) {
        return;
    }
    // The conversion builds a string and may throw, which would end the process in a noexcept
    // function.
    try {
        platform::base::WriteAll(platform::base::Utf16ToUtf8(std::u16string_view(text)));
    } catch (...) { // NOLINT(bugprone-empty-catch): debugger output is a courtesy
    }
}
