#pragma once
// The registry: a tree of keys per predefined root, each key with named values (the unnamed
// "default" value included). Key and value names are compared without regard to case and keep
// the case they were created with.
//
// The registry lives in files in one folder: the environment variable CARTAVION_REGISTRY_DIR
// names it, otherwise $XDG_CONFIG_HOME/cartavion/registry (~/.config/cartavion/registry). Each
// root is one text file (HKEY_LOCAL_MACHINE.reg, ...). Every call reads the current state
// (re-reading a file that another process changed) and every change is written at once by
// writing a new file and renaming it over the old one, so a crash never leaves half a file.
// Calls are serialised within the process by a mutex and across processes by a lock file.
//
// Handles: the predefined roots need no opening or closing; every other handle comes from
// RegOpenKeyEx or RegCreateKeyEx and is closed with RegCloseKey. A handle keeps the access it
// was opened with: querying needs KEY_QUERY_VALUE, setting and deleting values KEY_SET_VALUE,
// creating sub-keys KEY_CREATE_SUB_KEY, enumerating sub-keys KEY_ENUMERATE_SUB_KEYS; otherwise
// ERROR_ACCESS_DENIED. A handle whose key was deleted answers ERROR_KEY_DELETED. All functions
// may be called from any thread.

#include "platform/base/Types.h"
#include "platform/base/WinError.h"

#include <cstdint>
#include <string>

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
struct SECURITY_ATTRIBUTES; // accepted and ignored: the files belong to the user

#define CARTAVION_PREDEFINED_KEY(value)                                                            \
    (reinterpret_cast<HKEY>(static_cast<intptr_t>(static_cast<int32_t>(value))))
#define HKEY_CLASSES_ROOT CARTAVION_PREDEFINED_KEY(0x80000000u)
#define HKEY_CURRENT_USER CARTAVION_PREDEFINED_KEY(0x80000001u)
#define HKEY_LOCAL_MACHINE CARTAVION_PREDEFINED_KEY(0x80000002u)
#define HKEY_USERS CARTAVION_PREDEFINED_KEY(0x80000003u)
#define HKEY_PERFORMANCE_DATA CARTAVION_PREDEFINED_KEY(0x80000004u)
#define HKEY_CURRENT_CONFIG CARTAVION_PREDEFINED_KEY(0x80000005u)
#define HKEY_DYN_DATA CARTAVION_PREDEFINED_KEY(0x80000006u)

// Value types. Data is stored as the bytes given; strings are UTF-16 with their terminator.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2; // read back as written, without expansion
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
inline constexpr DWORD REG_LINK = 6;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

// Access rights.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_EXECUTE = 0x20019;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_OPTION_VOLATILE = 1; // kept like any other key
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Opens subKey below hKey (null or empty: hKey's own key again). ERROR_FILE_NOT_FOUND when
// it does not exist, ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER.
LONG RegOpenKeyExW(HKEY hKey, LPCWSTR subKey, DWORD options, REGSAM samDesired,
                   PHKEY result) noexcept;

// Opens subKey, creating it and every missing key on its way; *disposition (when given) tells
// which. Key names are at most 255 characters, and keys lie at most 512 levels below their
// root; a longer name or a deeper key gives ERROR_INVALID_PARAMETER.
LONG RegCreateKeyExW(HKEY hKey, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                     REGSAM samDesired, const SECURITY_ATTRIBUTES* security, PHKEY result,
                     LPDWORD disposition) noexcept;

// Reads a value (null or empty name: the default value). With data null and cbData given, only
// the size is reported. A buffer that is too small gives ERROR_MORE_DATA and the size needed in
// *cbData. ERROR_FILE_NOT_FOUND for a missing value.
LONG RegQueryValueExW(HKEY hKey, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD cbData) noexcept;

// Stores a value, replacing one of the same name.
LONG RegSetValueExW(HKEY hKey, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD cbData) noexcept;

// Deletes the key subKey below hKey (empty: hKey's own key). A key with sub-keys and the
// predefined roots cannot be deleted (ERROR_ACCESS_DENIED).
LONG RegDeleteKeyW(HKEY hKey, LPCWSTR subKey) noexcept;

LONG RegDeleteValueW(HKEY hKey, LPCWSTR valueName) noexcept;

// The sub-key at index (sub-keys are ordered by name, without regard to case). *cchName holds
// the buffer size in characters and receives the name's length without the terminator.
// ERROR_NO_MORE_ITEMS past the last, ERROR_MORE_DATA when the name does not fit. The class
// text is always empty and the last write time 0.
LONG RegEnumKeyExW(HKEY hKey, DWORD index, LPWSTR name, LPDWORD cchName, LPDWORD reserved,
                   LPWSTR keyClass, LPDWORD cchClass, FILETIME* lastWriteTime) noexcept;

// The value at index (values in the order they were first set); name as in RegEnumKeyEx, data
// as in RegQueryValueEx.
LONG RegEnumValueW(HKEY hKey, DWORD index, LPWSTR valueName, LPDWORD cchValueName, LPDWORD reserved,
                   LPDWORD type, LPBYTE data, LPDWORD cbData) noexcept;

LONG RegCloseKey(HKEY hKey) noexcept;

// The same functions under their names without the W suffix (text is always UTF-16 here).
inline LONG RegOpenKeyEx(HKEY hKey, LPCWSTR subKey, DWORD options, REGSAM sam,
                         PHKEY result) noexcept {
    return RegOpenKeyExW(hKey, subKey, options, sam, result);
}
inline LONG RegCreateKeyEx(HKEY hKey, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass,
                           DWORD options, REGSAM sam, const SECURITY_ATTRIBUTES* security,
                           PHKEY result, LPDWORD disposition) noexcept {
    return RegCreateKeyExW(hKey, subKey, reserved, keyClass, options, sam, security, result,
                           disposition);
}
inline LONG RegQueryValueEx(HKEY hKey, LPCWSTR valueName, LPDWORD reserved, LPDWORD type,
                            LPBYTE data, LPDWORD cbData) noexcept {
    return RegQueryValueExW(hKey, valueName, reserved, type, data, cbData);
}
inline LONG RegSetValueEx(HKEY hKey, LPCWSTR valueName, DWORD reserved, DWORD type,
                          const BYTE* data, DWORD cbData) noexcept {
    return RegSetValueExW(hKey, valueName, reserved, type, data, cbData);
}
inline LONG RegDeleteKey(HKEY hKey, LPCWSTR subKey) noexcept {
    return RegDeleteKeyW(hKey, subKey);
}
inline LONG RegDeleteValue(HKEY hKey, LPCWSTR valueName) noexcept {
    return RegDeleteValueW(hKey, valueName);
}
inline LONG RegEnumKeyEx(HKEY hKey, DWORD index, LPWSTR name, LPDWORD cchName, LPDWORD reserved,
                         LPWSTR keyClass, LPDWORD cchClass, FILETIME* lastWriteTime) noexcept {
    return RegEnumKeyExW(hKey, index, name, cchName, reserved, keyClass, cchClass, lastWriteTime);
}
inline LONG RegEnumValue(HKEY hKey, DWORD index, LPWSTR valueName, LPDWORD cchValueName,
                         LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD cbData) noexcept {
    return RegEnumValueW(hKey, index, valueName, cchValueName, reserved, type, data, cbData);
}

namespace platform::registry {
// Why the calling thread's last registry call that answered ERROR_CANTREAD or ERROR_CANTWRITE
// could not use the registry's files: "<file>: cannot be opened: Too many open files"; empty
// after a call that reached them.
std::string LastFileFailure();
} // namespace platform::registry
