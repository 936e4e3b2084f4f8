#include "common/log/LogClient.h"

#include "common/log/LogLoader.h"
#include "common/text/Utf8String.h"

uint8_t LogFormat(const char* channel, int32_t level, const char* format, ...) {
    LogLoader* loader = LogLoader::Instance();
    if (loader == nullptr) {
        return 1;
    }
    va_list arguments;
    va_start(arguments, format);
    const uint8_t result = loader->FormatV(channel, level, format, &arguments);
    va_end(arguments);
    return result;
}

uint8_t LogFormatDefault(const char* format, ...) {
    LogLoader* loader = LogLoader::Instance();
    if (loader == nullptr) {
        return 1;
    }
    va_list arguments;
    va_start(arguments, format);
    const uint8_t result = loader->FormatV("", 0, format, &arguments);
    va_end(arguments);
    return result;
}

uint8_t LogText(const char* channel, int32_t level, const char* text) {
    LogLoader* loader = LogLoader::Instance();
    return loader != nullptr ? loader->Text(channel, level, text) : 1;
}

uint8_t LogUtf8Channel(const Utf8String* channel, int32_t level, const Utf8String* text) {
    LogLoader* loader = LogLoader::Instance();
    return loader != nullptr ? loader->Utf8Channel(channel, level, text) : 1;
}

uint8_t LogUtf8(const Utf8String* text) {
    LogLoader* loader = LogLoader::Instance();
    if (loader == nullptr) {
        return 1;
    }
    const Utf8String noChannel;
    return loader->Utf8Channel(&noChannel, 0, text);
}

uint8_t LogTextDefault(const char* text) {
    LogLoader* loader = LogLoader::Instance();
    return loader != nullptr ? loader->Text("", 0, text) : 1;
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
