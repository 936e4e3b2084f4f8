// The road editor's init string: split into its parts (quoted values keep their "|") and the
// query formatter chosen from it.

#include "roadeditor/database/REDBAccess.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const InitStringParts parts = SplitInitString(text);
    if (parts.attempts <= 0 || parts.commandTimeout < 0 || parts.connection.size() > size ||
        parts.alternative.size() > size) {
        __builtin_trap();
    }
    const std::string noNull = text.substr(0, text.find('\0'));
    const auto formater = CreateQueryFormater(AnsiString(noNull.c_str()));
    if (!formater) {
        __builtin_trap();
    }
    return 0;
}
