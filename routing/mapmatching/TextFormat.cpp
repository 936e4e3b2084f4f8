/*
 * Both public functions collect their variadic arguments and pass them to AppendV, which formats
 * into a buffer of its own and then appends that.
 */
#include "routing/mapmatching/TextFormat.h"

#include "common/text/FormatEngine.h"

#include <cstdarg>
#include <cstring>

namespace {

void AppendV(std::string& text, const char* format, va_list arguments) {
    const std::unique_ptr<char[]> buffer = FormatAlloc(256, true, format, arguments, false);
    // The buffer is complete before text changes, so an argument may point into text itself.
    text.append(buffer.get(), std::strlen(buffer.get()));
}

} // namespace

void AppendFormat(std::string& text, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    AppendV(text, format, arguments);
    va_end(arguments);
}

std::string FormatText(const char* format, ...) {
    std::string text;
    va_list arguments;
    va_start(arguments, format);
    AppendV(text, format, arguments);
    va_end(arguments);
    return text;
}
