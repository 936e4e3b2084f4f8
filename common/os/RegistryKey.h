#pragma once
// Reading single values of an open registry key.
//
// QueryString reads a string value (REG_SZ or REG_EXPAND_SZ, the latter unexpanded) into a
// caller's buffer of `size` UTF-16 units, terminator included. It answers the error code of
// RegQueryValueExW (0 on success; ERROR_FILE_NOT_FOUND for a missing value, ERROR_MORE_DATA
// when the buffer is too small), ERROR_INVALID_DATA (13) for a value of another type or one
// stored without its terminating zero, and ERROR_INVALID_PARAMETER for a null buffer or a
// size of 0. On any failure the buffer holds an empty text. Any thread may call it.

#include "platform/registry/Registry.h"

class RegistryKey {
public:
    static LONG QueryString(HKEY key, const char16_t* valueName, char16_t* buffer, DWORD size);
};
