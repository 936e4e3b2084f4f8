#pragma once
// Small registry helpers for the component model's own keys (all below HKEY_CLASSES_ROOT).

#include "platform/com/Guid.h"

#include <string>
#include <vector>

struct HKEY__;

namespace com {

// The braced text form of a GUID.
std::u16string GuidText(REFGUID guid);

// The string value valueName (null: the default value) of key path below root; false when the
// key or value is missing or not a string (REG_SZ or REG_EXPAND_SZ, taken as written), and
// then *error (when given) holds the registry's code: ERROR_FILE_NOT_FOUND for a missing key or
// value, ERROR_CANTREAD when the registry's files cannot be read.
bool ReadRegistryString(HKEY__* root, const std::u16string& path, const char16_t* valueName,
                        std::u16string& text, LONG* error = nullptr);

// Creates key path below root and sets its string value valueName (null: the default value).
bool WriteRegistryString(HKEY__* root, const std::u16string& path, const char16_t* valueName,
                         const std::u16string& text);

// Creates key path below root (with every missing key on the way).
bool CreateRegistryKey(HKEY__* root, const std::u16string& path);

// Deletes key path below root with all its sub-keys; true also when it did not exist.
bool DeleteRegistryTree(HKEY__* root, const std::u16string& path);

// The names of the sub-keys of path below root (empty when the key is missing).
std::vector<std::u16string> RegistrySubkeys(HKEY__* root, const std::u16string& path);

} // namespace com
