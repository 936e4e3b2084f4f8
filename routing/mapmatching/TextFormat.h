#pragma once
// printf-style appending through the base library's formatting engine (numbers with "." and
// no grouping whatever the locale). A bad format appends nothing. Any thread.

#include <string>

#if defined(__GNUC__)
#define MM_PRINTF_LIKE(f, a) __attribute__((format(printf, f, a)))
#else
#define MM_PRINTF_LIKE(f, a)
#endif

void AppendFormat(std::string& text, const char* format, ...) MM_PRINTF_LIKE(2, 3);
std::string FormatText(const char* format, ...) MM_PRINTF_LIKE(1, 2);
