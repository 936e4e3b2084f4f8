/*
 * Hands printf-style messages to the logging client as a va_list and drops them when there is no
 * loader instance.
 */
#include "coordtrans/GridmarLog.h"

#include "common/log/LogLoader.h"

#include <cstdarg>

namespace gridmar {

void Log(int32_t level, const char* format, ...) noexcept {
    LogLoader* loader = LogLoader::Instance();
    if (loader == nullptr)
        return;
    va_list arguments;
    va_start(arguments, format);
    loader->FormatV("Gridmar", level, format, &arguments);
    va_end(arguments);
}

} // namespace gridmar
