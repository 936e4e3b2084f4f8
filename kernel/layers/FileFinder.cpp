/*
 * Walks the matches of one wildcard pattern with the platform's FindFirstFileW and FindNextFileW.
 * The constructor fetches the first entry and derives the folder and the extension filter from the
 * pattern. Next then judges the buffered entry and reads one ahead, so the shared search state
 * holds an entry not yet judged. FolderExists runs a short search of its own.
 */
#include "kernel/layers/FileFinder.h"

#include "platform/fs/FileSystem.h"

#include <algorithm>

namespace layers {

namespace {

constexpr int32_t kMaxFilteredExtension = 4; // with its dot

} // namespace

ExtBSTR ExtensionOf(const ExtBSTR& path) {
    const int32_t dot = path.FindChar(u'.', false);
    const int32_t slash = std::max(path.FindChar(u'\\', false), path.FindChar(u'/', false));
    // A dot before the last separator belongs to a folder name: "a.b\c" has its dot at 1 and its
    // slash at 3 and gives empty, while "x\c.ezi" gives Mid(3, 4), ".ezi".
    if (dot < 0 || dot < slash) {
        return ExtBSTR::Empty();
    }
    return path.Mid(dot, path.Length() - dot);
}

// FileFinder

struct FileFinder::Search {
    HANDLE handle = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW entry{};
    bool haveEntry = false;
    ExtBSTR folder;
    EFindKind kind = kFindFiles;
    int32_t extensionFilter = -1; // -1: none
};

FileFinder::FileFinder(const ExtBSTR& pattern, EFindKind kind)
    : m_search(std::make_unique<Search>()) {
    m_search->kind = kind;
    const ExtBSTR extension = ExtensionOf(pattern);
    // A pattern without an extension checks none, so "ShMem_*" also lists "ShMem_a.b".
    if (extension.Length() > 0 && extension.Length() <= kMaxFilteredExtension &&
        extension.FindChar(u'*') < 0 && extension.FindChar(u'?') < 0) {
        // The platform search also matches short 8.3 names, so "*.ezi" can deliver "a.ezix"; Next
        // drops it because its extension has length 5, not 4.
        m_search->extensionFilter = extension.Length();
    }
    const ExtBSTR nativePattern = pattern.Length() == 0 ? ExtBSTR(u"") : pattern;
    m_search->handle = FindFirstFileW(nativePattern.Get(), &m_search->entry);
    if (m_search->handle != INVALID_HANDLE_VALUE) {
        m_search->haveEntry = true;
        ExtBSTR folder(pattern);
        folder.Replace(u"/", u"\\");
        const int32_t slash = folder.FindChar(u'\\', false);
        if (slash >= 0) {
            folder.KeepLeft(slash);
        } else {
            folder = ExtBSTR::Empty();
        }
        m_search->folder = folder;
    }
}

FileFinder::~FileFinder() {
    if (m_search->handle != INVALID_HANDLE_VALUE) {
        FindClose(m_search->handle);
    }
}

bool FileFinder::Next(ExtBSTR& path) {
    Search& s = *m_search;
    while (s.haveEntry) {
        const bool isFolder = (s.entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // For files the left side is true, so an entry matches when it is no folder; for
        // kFindDirectories it is false, so only folders match.
        bool match = (s.kind == kFindFiles) != isFolder;
        ExtBSTR candidate;
        if (match) {
            candidate = s.folder;
            candidate.Append(ExtBSTR(u"\\"));
            candidate.Append(ExtBSTR(s.entry.cFileName));
            if (s.extensionFilter >= 0 && ExtensionOf(candidate).Length() != s.extensionFilter) {
                match = false;
            }
        }
        // Reads ahead only now, because the call overwrites the entry the candidate was built
        // from.
        s.haveEntry = FindNextFileW(s.handle, &s.entry) != FALSE;
        if (match) {
            path = candidate;
            return true;
        }
    }
    return false;
}

bool FolderExists(const ExtBSTR& path) {
    if (path.Length() == 0) {
        return false;
    }
    ExtBSTR pattern(path);
    pattern.Replace(u"/", u"\\");
    // With one kind of separator left, "C:\maps\/" is cut to "C:\maps" and then searched as
    // "C:\maps\*".
    while (pattern.Length() > 0 && pattern.Get()[pattern.Length() - 1] == u'\\') {
        pattern.KeepLeft(pattern.Length() - 1);
    }
    pattern.Append(ExtBSTR(u"\\*"));
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW(pattern.Get(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool found = false;
    do {
        found = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    } while (!found && FindNextFileW(search, &entry) != FALSE);
    FindClose(search);
    return found;
}

} // namespace layers
