#pragma once
// The interface of the logging library "jotlog" as its clients bind it: five functions found
// by ordinal number through the library's ordinal table (platform/dynlib), no names.
//
// Texts cross as pointers to the caller's Utf8String objects, which the library reads through
// the object layout pinned in JotlogString.h; the prototypes below take them as const void*
// so that neither side needs the other's classes. A null text pointer reads as empty.
//
// The write entry receives the caller's variable arguments as the address of a va_list that
// the caller has started (and ends after the call); the library copies it and leaves it
// unchanged. A null address means there are no arguments: the format is then written as it
// stands, "%" included.

#include <cstdarg>
#include <cstdint>

namespace jotlog {

// Non-zero when messages are to be passed on; asked before every message.
constexpr uint16_t kGateOrdinal = 36;
using GateEntry = uint8_t (*)();

// Writes one message; 1 when it was handled (written or filtered out), 0 on a failure.
constexpr uint16_t kWriteOrdinal = 50;
using WriteEntry = uint8_t (*)(const void* channel, int32_t level, const void* format,
                               va_list* arguments, int32_t flag);

// Configures an output; 1 when accepted. Kinds are those of OutputKind.
constexpr uint16_t kConfigureOrdinal = 61;
using ConfigureEntry = uint8_t (*)(int32_t kind, int32_t option, const void* descriptor,
                                   int32_t reserved);

// Whether logging is enabled (the same answer as the gate).
constexpr uint16_t kEnabledOrdinal = 15;
using EnabledEntry = int32_t (*)();

// Reads a configuration file (narrow UTF-8 path); 1 when it was read and applied.
constexpr uint16_t kSetConfigurationFileOrdinal = 66;
using SetConfigurationFileEntry = uint8_t (*)(const char* path);

// Output kinds of the configure entry. The descriptor is a list of fields separated by
// commas; for a file, the text after the first comma (trailing commas dropped) is the path.
enum OutputKind : int32_t {
    kOutputFile = 1,
    kOutputConsole = 2,
};

} // namespace jotlog
