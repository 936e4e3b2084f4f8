#pragma once
// Files and folders with the Windows calls the components make. Paths go through NativePath
// (either separator, case-insensitive lookup). Results that name files use "/".
//
// Failures return the documented failure value and set the last error: ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND (a missing folder), ERROR_ALREADY_EXISTS, ERROR_ACCESS_DENIED,
// ERROR_TOO_MANY_OPEN_FILES (the process has no descriptor left), ERROR_INSUFFICIENT_BUFFER,
// ERROR_NO_MORE_FILES. Any thread may call them.

#include "platform/sync/BaseTypes.h"

#include <string>

constexpr DWORD MAX_PATH = 260;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// FILETIME (100-nanosecond intervals since 1601-01-01 UTC) comes from platform/base/Types.h.

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    char16_t cFileName[MAX_PATH];
    char16_t cAlternateFileName[14];
};

// Lists the entries of one folder whose names match the last element of the pattern ("*" any
// run, "?" one character, case-insensitive; "*.*" matches every name). "." and ".." come
// first where the pattern matches them, then the other entries in upper-case name order.
// Names longer than MAX_PATH - 1 UTF-16 units cannot be reported and are skipped. The
// listing is taken when the search starts. INVALID_HANDLE_VALUE when the folder is missing
// (ERROR_PATH_NOT_FOUND), nothing matches (ERROR_FILE_NOT_FOUND) or the folder cannot be
// listed (another error: ERROR_TOO_MANY_OPEN_FILES, ERROR_ACCESS_DENIED).
HANDLE FindFirstFileW(const char16_t* pattern, WIN32_FIND_DATAW* data);
BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW* data);
BOOL FindClose(HANDLE search);

// FILE_ATTRIBUTE_DIRECTORY for folders, FILE_ATTRIBUTE_ARCHIVE for files, plus
// FILE_ATTRIBUTE_READONLY when the owner may not write.
DWORD GetFileAttributesW(const char16_t* path);
// Creates one folder; its parent must exist.
BOOL CreateDirectoryW(const char16_t* path, void* securityAttributes);

// Copy the text with its terminator when it fits and return its length; otherwise return the
// size needed, terminator included (buffer untouched).
DWORD GetCurrentDirectoryW(DWORD bufferLength, char16_t* buffer);
// $TMPDIR when it is an absolute path, else /tmp; ends with "/".
DWORD GetTempPathW(DWORD bufferLength, char16_t* buffer);

constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_APPDATA = 0x001A;
constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
constexpr int CSIDL_COMMON_APPDATA = 0x0023;
constexpr int CSIDL_PROGRAM_FILES = 0x0026;
constexpr int CSIDL_PROFILE = 0x0028;
constexpr int CSIDL_PROGRAM_FILES_COMMON = 0x002B;
constexpr int CSIDL_FLAG_CREATE = 0x8000;

// The special folders on Linux: documents = $XDG_DOCUMENTS_DIR, else home; application data
// = $XDG_CONFIG_HOME, else ~/.config; local application data = $XDG_DATA_HOME, else
// ~/.local/share; common application data = the first folder of $XDG_DATA_DIRS, else
// /usr/local/share; program files = /opt; common program files = /usr/local/lib; profile =
// home. Environment values that are not absolute paths are ignored. `path` receives at most
// MAX_PATH units; with `create` (or CSIDL_FLAG_CREATE) the folder and its parents are made.
BOOL SHGetSpecialFolderPathW(HWND owner, char16_t* path, int csidl, BOOL create);

namespace platform::fs {

// The file of the running program, resolved through /proc/self/exe.
std::string ProcessFileName();
// The file of the shared object (or program) that contains the address; empty when none.
std::string ModuleFileNameOf(const void* address);
// The folder of a file name, with its final "/" ("" when there is none).
std::string FolderOf(const std::string& fileName);
// The special folder for a CSIDL value, empty when unknown; nothing is created.
std::string SpecialFolder(int csidl);

} // namespace platform::fs
