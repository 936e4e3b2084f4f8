#pragma once
// Turning the system's paths into names the Linux file system understands.
//
// Inside the system a path may separate its elements with "\" or "/"; a path that starts with
// either is absolute. NativePath turns every "\" into "/" and looks up each element that does
// not exist as spelled case-insensitively in its folder, because map folders and the names
// that refer to them come from a case-insensitive world. When several entries match, the
// first in byte order wins; an element with no match is kept as spelled (so a new file can
// be created), and the elements after it are kept as well. Relative paths stay relative to
// the current folder. Any thread may call these functions.

#include <string>
#include <string_view>

namespace platform::fs {

bool IsAbsolutePath(std::string_view path);
bool IsAbsolutePath(std::u16string_view path);

std::string NativePath(std::string_view path);
std::string NativePath(std::u16string_view path);

// Whether the file system has an entry of exactly that name (a native path; a symbolic link
// counts, whether or not it leads anywhere). A path without one cannot be opened.
bool EntryExists(const std::string& nativePath);

} // namespace platform::fs
