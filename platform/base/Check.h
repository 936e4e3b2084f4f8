#pragma once
// CARTAVION_CHECK(condition): an invariant that the code around it relies on and no caller's
// input can break. Checked in the builds without NDEBUG (the Debug presets: ci, gcc, tsan,
// fuzz), not in release, which defines it; CARTAVION_CHECKS=0 or 1 on the compiler's command
// line overrides that for a whole build (every source of one build must see the same value:
// the classes with checks hold their debug counters only then). A check that fails writes the
// source file, the line and the condition to standard error and aborts the process; with checks
// off the condition is not evaluated (nor its operands' side effects), so it costs nothing. Not
// for input from outside (files, callers' arguments): those get an error result. Any thread.
//
// kChecks says at compile time whether checks are on, for the few counters that exist only
// to be checked: a class keeps them under `if constexpr (platform::base::kChecks)`.

#if !defined(CARTAVION_CHECKS)
#if defined(NDEBUG)
#define CARTAVION_CHECKS 0
#else
#define CARTAVION_CHECKS 1
#endif
#endif

namespace platform::base {

#if CARTAVION_CHECKS
inline constexpr bool kChecks = true;
#else
inline constexpr bool kChecks = false;
#endif

// Writes "file:line: check failed: condition" to standard error and aborts.
[[noreturn]] void CheckFailed(const char* file, int line, const char* condition) noexcept;

} // namespace platform::base

#if CARTAVION_CHECKS
#define CARTAVION_CHECK(...)                                                                       \
    (static_cast<bool>(__VA_ARGS__)                                                                \
         ? static_cast<void>(0)                                                                    \
         : ::platform::base::CheckFailed(__FILE__, __LINE__, #__VA_ARGS__))
#else
#define CARTAVION_CHECK(...) static_cast<void>(sizeof(static_cast<bool>(__VA_ARGS__)))
#endif
