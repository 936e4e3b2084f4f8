#pragma once
// Listing the files or the folders of one folder that match a wildcard pattern, as full paths,
// and telling whether a folder can be listed. Paths may separate their elements with "\" or
// "/"; the platform's file search matches names without regard to case. No failure throws: a
// search that cannot start lists nothing. One object is used by one thread.

#include "common/bstr/ExtBSTR.h"

#include <memory>

namespace layers {

// What a walk looks for; any other value matches nothing.
enum EFindKind : int32_t { kFindFiles = 0, kFindDirectories = 1 };

// The extension of the last path element with its dot; empty when it has none.
ExtBSTR ExtensionOf(const ExtBSTR& path);

// The entries of one folder that match a pattern and are files (kFindFiles) or folders
// (kFindDirectories), each as the pattern's folder, "\" and the entry name (no trailing
// separator), in the order the file system gives them; "." and ".." are folders like any
// other. A pattern whose extension is at most four characters (with its dot) with neither "*"
// nor "?" only returns entries with an extension of exactly that length, so "*.ezi" never
// returns "a.ezix"; a pattern without an extension checks none. A pattern that matches nothing
// ends at the first Next.
class FileFinder {
public:
    FileFinder(const ExtBSTR& pattern, EFindKind kind);
    ~FileFinder();
    FileFinder(const FileFinder&) = delete;
    FileFinder& operator=(const FileFinder&) = delete;

    // The next match in path; false when none is left.
    bool Next(ExtBSTR& path);

private:
    struct Search;
    std::unique_ptr<Search> m_search;
};

// True when the folder exists and can be listed; false for an empty path.
bool FolderExists(const ExtBSTR& path);

} // namespace layers
