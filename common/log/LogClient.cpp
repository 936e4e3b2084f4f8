/*
 * Forwards the free logging functions to the one loader that LogLoader::Instance() returns and
 * keeps no state of its own. Instance() gives null once the loader has been destroyed at unload,
 * so each function tests it before use: the message calls then answer 1, the configuration and
 * query calls 0. Message calls run inside Dropping, where a failed allocation becomes the answer
 * 0.
 */
#include "common/log/LogClient.h"

#include "common/log/LogLoader.h"
#include "common/text/Utf8String.h"

#include <cstdarg>
#include <new>

namespace {

// A message that cannot be handed over for want of memory is dropped: logging never throws
// into its caller, which may be reporting that very shortage.
template <typename Call> uint8_t Dropping(Call call) noexcept {
    // Other exceptions are not caught here; one leaving this noexcept function would end the
    // process through std::terminate.
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// The argument list is passed by address and stays the caller's, who started it and must end it.
// Nothing is thrown from here, so the va_end after each call is reached.
uint8_t FormatWith(const char* channel, int32_t level, const char* format,
                   va_list* arguments) noexcept {
    LogLoader* loader = LogLoader::Instance();
    if (loader == nullptr) {
        return 1;
    }
    return Dropping([&] { return loader->FormatV(channel, level, format, arguments); });
}

} // namespace

uint8_t LogFormat(const char* channel, int32_t level, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const uint8_t result = FormatWith(channel, level, format, &arguments);
    va_end(arguments);
    return result;
}

uint8_t LogFormatDefault(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const uint8_t result = FormatWith("", 0, format, &arguments);
    va_end(arguments);
    return result;
}

uint8_t LogText(const char* channel, int32_t level, const char* text) {
    LogLoader* loader = LogLoader::Instance();
    return loader != nullptr ? Dropping([&] { return loader->Text(channel, level, text); }) : 1;
}

uint8_t LogUtf8Channel(const Utf8String* channel, int32_t level, const Utf8String* text) {
    LogLoader* loader = LogLoader::Instance();
    return loader != nullptr ? Dropping([&] { return loader->Utf8Channel(channel, level, text); })
                             : 1;
}

uint8_t LogUtf8(const Utf8String* text) {
    LogLoader* loader = LogLoader::Instance();
    if (loader == nullptr) {
        return 1;
    }
    return Dropping([&] {
        // Built inside the lambda, so running out of memory here is caught too. It outlives the
        // call that receives its address.
        const Utf8String noChannel;
        return loader->Utf8Channel(&noChannel, 0, text);
    });
}

uint8_t LogTextDefault(const char* text) {
    LogLoader* loader = LogLoader::Instance();
    return loader != nullptr ? Dropping([&] { return loader->Text("", 0, text); }) : 1;
}

uint8_t LogConfigureOutput(int32_t kind, const char* descriptor, int32_t option) {
    LogLoader* loader = LogLoader::Instance();
    return loader != nullptr ? loader->ConfigureOutput(kind, descriptor, option) : 0;
}

int32_t LogIsEnabled() {
    LogLoader* loader = LogLoader::Instance();
    return loader != nullptr ? loader->IsEnabled() : 0;
}

uint8_t LogSetIniFile(const char* path) {
    LogLoader* loader = LogLoader::Instance();
    return loader != nullptr ? loader->SetIniFile(path) : 0;
}
