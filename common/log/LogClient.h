#pragma once
// The logging client: every log line of the component servers goes through these calls to the
// outside logging library "jotlog", which each component server looks for once, on its first
// logging call (where it is looked for, and the setting CARTAVION_JOTLOG: LogLoader.h).
// Without that library every message call does nothing and reports success (1), and the
// calls that ask or configure the library answer 0, so logging never makes a caller fail. A
// message that cannot be handed over for want of memory is dropped (the call answers 0): the
// message calls never throw.
//
// The client neither formats nor filters: before each message it asks the library whether
// logging is on, and only then hands over channel, level, format and the caller's arguments
// unchanged; the library formats printf-style. The text calls hand their text over with no
// argument list, so a "%" in it is written as it stands. Results other than those above are
// the library's.
//
// Channels and levels are the callers' choice (channels such as "GeoAccess" or "CVN.KE",
// levels 0 to 300, the names below). Any thread may log.

#include <cstdint>

class Utf8String;

// The levels the components log at; a lower number is more urgent.
namespace loglevel {
inline constexpr int32_t Always = 0;    // written at every setting: faults, no slots left
inline constexpr int32_t Severe = 10;   // a failed write into a file's structure
inline constexpr int32_t Error = 20;    // a failed operation, a format error, no memory
inline constexpr int32_t Warning = 30;  // a refused setting or a file that cannot be opened
inline constexpr int32_t Info = 40;     // set-up and configuration lines
inline constexpr int32_t Detail = 50;   // dumps and notes such as an object still open
inline constexpr int32_t Verbose = 100; // limits the library chose in place of a setting
inline constexpr int32_t Debug = 200;   // exception lines and statistics
inline constexpr int32_t Trace = 300;   // open and close tracing
} // namespace loglevel

uint8_t LogFormat(const char* channel, int32_t level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// LogFormat with the empty channel and level 0.
uint8_t LogFormatDefault(const char* format, ...) __attribute__((format(printf, 1, 2)));
uint8_t LogText(const char* channel, int32_t level, const char* text);
uint8_t LogUtf8Channel(const Utf8String* channel, int32_t level, const Utf8String* text);
// LogUtf8Channel with the empty channel and level 0.
uint8_t LogUtf8(const Utf8String* text);
uint8_t LogTextDefault(const char* text);
// Configures an output of the library (kind 1: a file, descriptor "0," + path + ",,,,").
uint8_t LogConfigureOutput(int32_t kind, const char* descriptor, int32_t option);
int32_t LogIsEnabled();
// Hands the library its configuration file.
uint8_t LogSetIniFile(const char* path);
