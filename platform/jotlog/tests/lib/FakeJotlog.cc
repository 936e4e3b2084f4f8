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
    std::memcpy(&words, object, sizeof(words));
    if (words.record == nullptr) {
        return "";
    }
    jotlog::RecordWords record;
    std::memcpy(&record, words.record, sizeof(record));
    return record.data != nullptr ? record.data : "";
}

#ifndef FAKE_LOG_WITHOUT_GATE
uint8_t Gate() {
    ++g_record.gateCalls;
    return static_cast<uint8_t>(g_record.gate.load());
}
#endif

uint8_t Write(const void* channel, int32_t level, const void* format, va_list* arguments,
              int32_t flag) {
    g_record.channel = Text(channel);
    g_record.level = level;
    g_record.format = Text(format);
    g_record.hadArguments = arguments != nullptr;
    g_record.firstArgument.clear();
    if (arguments != nullptr) {
        va_list copy;
        va_copy(copy, *arguments);
        const char* first = va_arg(copy, const char*);
        va_end(copy);
        g_record.firstArgument = first != nullptr ? first : "";
    }
    g_record.flag = flag;
    ++g_record.writes;
    return g_record.writeResult;
}

uint8_t Configure(int32_t kind, int32_t option, const void* descriptor, int32_t reserved) {
    g_record.kind = kind;
    g_record.option = option;
    g_record.descriptor = Text(descriptor);
    g_record.reserved = reserved;
    return 1;
}

int32_t IsEnabled() {
    return 9;
}

uint8_t SetConfigurationFile(const char* path) {
    g_record.configurationFile = path != nullptr ? path : "";
    return 1;
}

} // namespace

extern "C" __attribute__((visibility("default"))) FakeLogRecord* FakeLogRecordOf() {
    return &g_record;
}

#ifdef FAKE_LOG_WITHOUT_GATE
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
