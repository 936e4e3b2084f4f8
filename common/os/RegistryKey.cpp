/*
 * Fetches one string value in a single query, then checks the result before letting it through, so
 * that a caller finds either a terminated text or an empty one.
 */
#include "common/os/RegistryKey.h"

#include <limits>

LONG RegistryKey::QueryString(HKEY key, const char16_t* valueName, char16_t* buffer, DWORD size) {
    // The upper limit on size keeps the multiplication into bytes below from wrapping in a DWORD.
    if (buffer == nullptr || size == 0 ||
        size > std::numeric_limits<DWORD>::max() / sizeof(char16_t)) {
        return ERROR_INVALID_PARAMETER;
    }
    buffer[0] = u'\0';
    DWORD type = 0;
    DWORD bytes = size * static_cast<DWORD>(sizeof(char16_t));
    const LONG result =
        RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
    if (result != ERROR_SUCCESS) {
        buffer[0] = u'\0';
        return result;
    }
    // The text must be a whole number of units ending in its terminator inside the buffer.
    const DWORD units = bytes / sizeof(char16_t);
    // units == 0 is tested before buffer[units - 1], which would otherwise index before the
    // buffer.
    if ((type != REG_SZ && type != REG_EXPAND_SZ) || bytes % sizeof(char16_t) != 0 || units == 0 ||
        buffer[units - 1] != u'\0') {
        buffer[0] = u'\0';
        return ERROR_INVALID_DATA;
    }
    return ERROR_SUCCESS;
}
