#include "common/os/PathHelpers.h"

#include "common/os/PlatformWrappers.h"

namespace {

bool IsSeparator(char16_t c) {
    return c == u'/' || c == u'\\';
}

bool EndsWith(const WideString& text, char16_t unit) {
    const int32_t length = text.Length();
    return length > 0 && *text.At(length - 1) == unit;
}

} // namespace

void EnsureTrailingSlash(WideString& path) {
    if (!path.IsEmpty() && !EndsWith(path, u'/')) {
        path.Append(u"/");
    }
}

WideString& ToForwardSlashes(WideString& path) {
    path.Replace(u'\\', u'/');
    return path;
}

bool IsAbsolutePath(const WideString& path) {
    const int32_t length = path.Length();
    const char16_t* units = path.CStr();
    // A leading separator makes a path absolute: a Linux path, or a network path "//server".
    if (length >= 1 && IsSeparator(units[0])) {
        return true;
    }
    return length >= 3 && units[1] == u':' && IsSeparator(units[2]);
}

bool MakeAbsolutePath(const WideString& path, const WideString& base, WideString& result,
                      bool toBackslash) {
    WideString joined;
    if (IsAbsolutePath(path)) {
        joined = path;
    } else {
        if (!IsAbsolutePath(base)) {
            return false;
        }
        // The path is relative, so it starts without a separator and needs one in front.
        joined = base;
        ToForwardSlashes(joined);
        EnsureTrailingSlash(joined);
        joined.Append(path);
    }
    if (toBackslash) {
        joined.Replace(u'/', u'\\');
    } else {
        joined.Replace(u'\\', u'/');
    }
    result = joined;
    return true;
}

bool CreateDirectories(const WideString& path) {
    int32_t end = path.Length();
    if (EndsWith(path, u'/')) {
        --end;
    }
    if (end <= 0) {
        return true;
    }
    const char16_t* units = path.CStr();
    const WideString whole = path.Left(end);
    if (DirectoryExists(whole)) {
        return true;
    }
    if (FileExists(whole)) {
        return false;
    }
    int32_t first = 1;
    if (end >= 2 && units[0] == u'/' && units[1] == u'/') {
        // A network path: the server level is neither tested nor created.
        int32_t server = 2;
        while (server < end && units[server] != u'/') {
            ++server;
        }
        if (server == end) {
            return true;
        }
        first = server + 1;
    }
    for (int32_t i = first; i <= end; ++i) {
        if (i < end && units[i] != u'/') {
            continue;
        }
        const WideString level = path.Left(i);
        if (!DirectoryExists(level) && !FileExists(level) && !MakeDirectory(level)) {
            return false;
        }
    }
    return true;
}

bool BuildFilePath(const WideString& path, const WideString& baseFolder, const WideString& fileName,
                   WideString& folder, WideString& fullPath, bool mustExist, bool toBackslash,
                   bool createFolder) {
    WideString relative = path;
    if (!fileName.IsEmpty()) {
        int32_t position = 0;
        if (fileName.Find(u'/', 0, position) || fileName.Find(u'\\', 0, position)) {
            return false;
        }
        ToForwardSlashes(relative);
        EnsureTrailingSlash(relative);
        relative.Append(fileName);
    }
    if (!MakeAbsolutePath(relative, baseFolder, fullPath, toBackslash)) {
        return false;
    }
    const char16_t separator = toBackslash ? u'\\' : u'/';
    int32_t last = -1;
    folder = fullPath.ReverseFind(separator, -1, last) ? fullPath.Left(last + 1) : WideString();
    if (createFolder) {
        WideString forward = folder;
        if (!CreateDirectories(ToForwardSlashes(forward))) {
            return false;
        }
    }
    return !mustExist || FileExists(fullPath);
}
