#pragma once
// The logging client: every log line of the component servers goes through these calls to the
// outside logging library "jotlog", which is looked for once per component server. Without
// that library every message call does nothing and reports success (1), and the calls that
// ask or configure the library answer 0, so logging never makes a caller fail.
//
// Channels and levels are the callers' choice (channels such as "GeoAccess" or "CVN.KE",
// levels 0 to 300). Formats use the base library's own format engine. Any thread may log.

#include <cstdint>

class Utf8String;

uint8_t LogFormat(const char* channel, int32_t level, const char* format, ...);
uint8_t LogFormatDefault(const char* format, ...);
// The text is handed over as it stands: a "%" in it is never read as a format.
uint8_t LogText(const char* channel, int32_t level, const char* text);
uint8_t LogUtf8Channel(const Utf8String* channel, int32_t level, const Utf8String* text);
uint8_t LogUtf8(const Utf8String* text);
uint8_t LogTextDefault(const char* text);
uint8_t LogConfigureOutput(int32_t kind, const char* descriptor, int32_t option);
int32_t LogIsEnabled();
uint8_t LogSetIniFile(const char* path);
