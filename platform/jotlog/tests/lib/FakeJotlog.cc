// A stand-in for the logging library that records every call the logging client makes and
// answers with values the tests choose. Built twice: with every entry, and without the gate
// (FAKE_LOG_WITHOUT_GATE).

#include "platform/jotlog/tests/lib/FakeJotlog.h"
#include "platform/dynlib/DynamicLibrary.h"
#include "platform/jotlog/JotlogInterface.h"
#include "platform/jotlog/JotlogString.h"

#include <cstring>

namespace {

FakeLogRecord g_record;

// The fake cannot link the reader of the real library, so it reads the words itself.
std::string Text(const void* object) {
    if (object == nullptr) {
        return "";
    }
    jotlog::StringWords words;
    // Copying the bytes avoids reading the client's object through an unrelated type, which the
    // aliasing rules forbid.
    std::memcpy(&words, object, sizeof(words));
    if (words.record == nullptr) {
        return "";
    }
    jotlog::RecordWords record;
    std::memcpy(&record, words.record, sizeof(record));
    return record.data != nullptr ? record.data : "";
}

// The first variable argument as text, read by the type its conversion in the format names:
// a line that starts with a number must not have that number taken for a string's address.
std::string FirstArgument(const std::string& format, va_list* arguments) {
    size_t at = format.find('%');
    // A doubled percent sign takes no argument, so the search resumes after the pair: in "100%% of
    // %d" it passes index 3 and stops at 9.
    while (at != std::string::npos && at + 1 < format.size() && format[at + 1] == '%') {
        at = format.find('%', at + 2);
    }
    if (at == std::string::npos) {
        return "";
    }
    size_t conversion = at + 1;
    int longs = 0;
    while (conversion < format.size() &&
           std::strchr("-+ #0123456789.*hlLzjt", format[conversion])) {
        // These modifiers select the 64-bit read below; h needs none, since a short is already
        // promoted to int when passed. "%5ld" ends with longs at 1 and kind 'd'.
        longs += format[conversion] == 'l' || format[conversion] == 'z' ||
                         format[conversion] == 'j' || format[conversion] == 't'
                     ? 1
                     : 0;
        ++conversion;
    }
    const char kind = conversion < format.size() ? format[conversion] : 's';
    va_list copy;
    // A va_list cannot be rewound, so the argument is taken from a copy and the caller's list
    // stays where it was.
    va_copy(copy, *arguments);
    std::string text;
    if (std::strchr("diouxXc", kind) != nullptr) {
        text =
            longs > 0 ? std::to_string(va_arg(copy, long long)) : std::to_string(va_arg(copy, int));
    } else if (std::strchr("eEfFgGaA", kind) != nullptr) {
        // A float arrives as double too, and to_string prints six decimals: 1.5 is recorded as
        // "1.500000".
        text = std::to_string(va_arg(copy, double));
    } else {
        const char* first = va_arg(copy, const char*);
        text = first != nullptr ? first : "";
    }
    va_end(copy);
    return text;
}

#ifndef FAKE_LOG_WITHOUT_GATE
uint8_t Gate() {
    ++g_record.gateCalls;
    // Only the low eight bits survive, so a gate of 256 would answer 0.
    return static_cast<uint8_t>(g_record.gate.load());
}
#endif

uint8_t Write(const void* channel, int32_t level, const void* format, va_list* arguments,
              int32_t flag) {
    const std::lock_guard held(g_record.lock);
    g_record.channel = Text(channel);
    g_record.level = level;
    g_record.format = Text(format);
    g_record.hadArguments = arguments != nullptr;
    // Cleared first, so that a write without arguments does not keep the text of the one before.
    // FirstArgument then relies on the format stored above.
    g_record.firstArgument.clear();
    if (arguments != nullptr) {
        g_record.firstArgument = FirstArgument(g_record.format, arguments);
    }
    g_record.flag = flag;
    g_record.lines.push_back({level, g_record.format});
    // The 4097th line pushes out the first, while the write counter goes on counting.
    if (g_record.lines.size() > FakeLogRecord::kKeptLines) {
        g_record.lines.pop_front();
    }
    // Raised after the line is stored and under the lock, so a thread that sees the new count
    // finds that line through Lines(), unless later writes or a Reset have dropped it.
    ++g_record.writes;
    return g_record.writeResult;
}

// Each call overwrites the last one's values and reports 1, whatever the descriptor holds.
uint8_t Configure(int32_t kind, int32_t option, const void* descriptor, int32_t reserved) {
    g_record.kind = kind;
    g_record.option = option;
    g_record.descriptor = Text(descriptor);
    g_record.reserved = reserved;
    return 1;
}

// The answer is fixed and the call leaves no trace in the record.
int32_t IsEnabled() {
    return 9;
}

uint8_t SetConfigurationFile(const char* path) {
    g_record.configurationFile = path != nullptr ? path : "";
    return 1;
}

} // namespace

// C linkage keeps the name unmangled for lookup at run time, and default visibility exports it
// even when the build hides symbols. The pointer is valid only while this library stays loaded.
extern "C" __attribute__((visibility("default"))) FakeLogRecord* FakeLogRecordOf() {
    return &g_record;
}

#ifdef FAKE_LOG_WITHOUT_GATE
// Leaves out kGateOrdinal, so a client can be tested against a library that lacks that entry.
PLATFORM_ORDINAL_EXPORTS(PLATFORM_ORDINAL(jotlog::kWriteOrdinal, Write),
                         PLATFORM_ORDINAL(jotlog::kConfigureOrdinal, Configure),
                         PLATFORM_ORDINAL(jotlog::kEnabledOrdinal, IsEnabled),
                         PLATFORM_ORDINAL(jotlog::kSetConfigurationFileOrdinal,
                                          SetConfigurationFile));
#else
PLATFORM_ORDINAL_EXPORTS(PLATFORM_ORDINAL(jotlog::kGateOrdinal, Gate),
                         PLATFORM_ORDINAL(jotlog::kWriteOrdinal, Write),
                         PLATFORM_ORDINAL(jotlog::kConfigureOrdinal, Configure),
                         PLATFORM_ORDINAL(jotlog::kEnabledOrdinal, IsEnabled),
                         PLATFORM_ORDINAL(jotlog::kSetConfigurationFileOrdinal,
                                          SetConfigurationFile));
#endif
