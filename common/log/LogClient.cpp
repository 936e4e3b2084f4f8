#include "common/log/LogClient.h"

// Until the library loader stands, the client behaves as it does when no logging library is
// installed.

uint8_t LogFormat(const char*, int32_t, const char*, ...) { return 1; }
uint8_t LogFormatDefault(const char*, ...) { return 1; }
uint8_t LogText(const char*, int32_t, const char*) { return 1; }
uint8_t LogUtf8Channel(const Utf8String*, int32_t, const Utf8String*) { return 1; }
uint8_t LogUtf8(const Utf8String*) { return 1; }
uint8_t LogTextDefault(const char*) { return 1; }
uint8_t LogConfigureOutput(int32_t, const char*, int32_t) { return 0; }
int32_t LogIsEnabled() { return 0; }
uint8_t LogSetIniFile(const char*) { return 0; }
