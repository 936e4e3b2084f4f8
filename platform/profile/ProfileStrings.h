#pragma once
// Profile strings: keys in sections of ini files.
//
// Sections and keys match case-insensitively, with blanks (spaces, tabs) around them
// ignored; the first matching section and, inside it, the first matching key win. A value
// comes back with surrounding blanks trimmed and one pair of enclosing double quotes removed.
// Lines end in CR LF or LF. A file is read as UTF-16 when it starts with that byte-order
// mark, else as UTF-8 when it is valid UTF-8, else as code page 1252; a write keeps the
// file's encoding (a code page 1252 file turns UTF-8 only when a new text does not fit the
// code page), writes CR LF, and keeps every other line, comments included.
//
// A relative file name is taken relative to the current folder. Paths go through
// platform::fs::NativePath. Writes to one file are serialised within the process and, by an
// exclusive flock on the file, across processes; they replace the file atomically (a new file
// renamed over the old one), so readers see the old or the new content, never a part. Any
// thread may call these functions.
//
// Narrow (A) forms take UTF-8.

#include "platform/sync/BaseTypes.h"

// Copies the value (or the default, when the file, section or key is missing; null counts as
// empty, trailing blanks removed) into the buffer, cut to size - 1 units, and returns the
// number of units copied. With a null key: the section's key names, with a null section: the
// section names, each ended by a zero and the list by a second zero; a list that does not fit
// is cut and the result is size - 2. The last error is ERROR_SUCCESS when the file was read,
// ERROR_FILE_NOT_FOUND when it is missing, and another code (ERROR_TOO_MANY_OPEN_FILES,
// ERROR_ACCESS_DENIED, ...) when it is there and cannot be read: the defaults stand then too.
DWORD GetPrivateProfileStringW(const char16_t* section, const char16_t* key,
                               const char16_t* defaultValue, char16_t* returned, DWORD size,
                               const char16_t* fileName);
DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                               char* returned, DWORD size, const char* fileName);

// The decimal number at the start of the value; the default when the key is missing or its
// value does not start with a digit; 0 for a negative number.
UINT GetPrivateProfileIntW(const char16_t* section, const char16_t* key, int defaultValue,
                           const char16_t* fileName);
UINT GetPrivateProfileIntA(const char* section, const char* key, int defaultValue,
                           const char* fileName);

// Replaces the first occurrence of the key in its section in place, or adds the key at the
// end of its section (after the section's last non-blank line), creating the section at the
// end of the file and the file itself when missing. A null value deletes the key, a null key
// the whole section. FALSE with ERROR_PATH_NOT_FOUND when the folder is missing,
// ERROR_INVALID_PARAMETER for a null section (unless all three texts are null, which has
// nothing to flush) and for texts that would break the file's lines: a line break in any of
// them, "=" in the key or a key starting with "[", "]" in the section. A file that exists but
// cannot be read is left untouched: FALSE with ERROR_ACCESS_DENIED (no permission, a folder
// or other non-regular file in its place) or ERROR_READ_FAULT (30, an I/O error). A reader takes
// such a file as missing.
BOOL WritePrivateProfileStringW(const char16_t* section, const char16_t* key, const char16_t* value,
                                const char16_t* fileName);
BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* fileName);

inline DWORD GetPrivateProfileString(const char16_t* section, const char16_t* key,
                                     const char16_t* defaultValue, char16_t* returned, DWORD size,
                                     const char16_t* fileName) {
    return GetPrivateProfileStringW(section, key, defaultValue, returned, size, fileName);
}
inline UINT GetPrivateProfileInt(const char16_t* section, const char16_t* key, int defaultValue,
                                 const char16_t* fileName) {
    return GetPrivateProfileIntW(section, key, defaultValue, fileName);
}
inline BOOL WritePrivateProfileString(const char16_t* section, const char16_t* key,
                                      const char16_t* value, const char16_t* fileName) {
    return WritePrivateProfileStringW(section, key, value, fileName);
}
