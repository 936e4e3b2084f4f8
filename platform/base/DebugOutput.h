#pragma once
// Debugger output: text a program writes for a developer who watches it in a debugger.
//
// On this system a debugger is a process tracing ours (TracerPid in /proc/self/status). While
// one is attached, each text is written to standard error, where the debugger's console shows
// it, in one write; while none is, the text goes nowhere and costs one read of the status file.
// The text is written as it stands: callers append their own line breaks. A null text writes
// nothing, and a failed write is ignored. Any thread may call these functions.

#include "platform/base/Types.h"

namespace platform::base {

// True while a debugger (any tracing process) is attached to this process.
bool DebuggerAttached() noexcept;

} // namespace platform::base

// The UTF-16 text is written as UTF-8.
void OutputDebugStringW(const OLECHAR* text) noexcept;
void OutputDebugStringA(const char* text) noexcept;
