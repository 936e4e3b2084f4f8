#pragma once
// Path helpers for the libraries, which write their paths with "/" and turn them into "\"
// where a path is handed on in that form. A path is absolute when it starts with "/" or "\"
// (a Linux absolute path, or a network path "//server") or with a drive ("C:/", "C:\").
// Parts of paths are never cut. Any thread may call these functions.

#include "common/text/WideString.h"

// Appends "/" to a non-empty path that does not end with "/" (a final "\" does not count).
void EnsureTrailingSlash(WideString& path);
// Turns every "\" into "/"; returns the path.
WideString& ToForwardSlashes(WideString& path);
bool IsAbsolutePath(const WideString& path);

// An absolute path stays as it is; a relative one is joined to the absolute base with "/".
// Every separator of the result is then "\" with toBackslash, else "/". False (result
// unchanged) when the path is relative and the base is not absolute.
bool MakeAbsolutePath(const WideString& path, const WideString& base, WideString& result,
                      bool toBackslash);

// Creates a folder written with "/" and every missing folder above it. True when the folder
// exists afterwards (also for an empty path, or a network path that names only its server);
// false when a file stands in the way or a level cannot be created. The server level of a
// network path is neither tested nor created.
bool CreateDirectories(const WideString& path);

// Joins a relative path (and a file name, which must not hold a separator) to an absolute base
// folder: fullPath receives the file's absolute path and folder that path up to and including
// its last separator. With createFolder the folder is created; with mustExist the file must
// exist. False when one of these fails.
bool BuildFilePath(const WideString& path, const WideString& baseFolder, const WideString& fileName,
                   WideString& folder, WideString& fullPath, bool mustExist, bool toBackslash,
                   bool createFolder);
