#pragma once
// CFileFinder: one forward directory search by a wildcard pattern ("<folder>\*.geo"), for
// files or for folders. When the pattern's extension is a plain one of at most four
// characters with its dot (".geo"), only entries whose extension has exactly that length are
// accepted, so "*.geo" never takes "x.geoo". A search that cannot start finds nothing.
//
// One thread at a time; the search handle is closed when the finder goes.

#include "common/bstr/ExtBSTR.h"
#include "platform/fs/FileSystem.h"

#include <cstdint>

namespace geocoder {

class CFileFinder {
public:
    enum EKind : int32_t { kFiles = 0, kFolders = 1 };

    CFileFinder(const ExtBSTR& pattern, int32_t kind);
    ~CFileFinder();
    CFileFinder(const CFileFinder&) = delete;
    CFileFinder& operator=(const CFileFinder&) = delete;

    // The full path ("<folder>\<name>") of the next entry of the wanted kind; false when there
    // is none.
    bool Next(ExtBSTR& path);

private:
    void Advance();

    ExtBSTR m_folder;
    int32_t m_kind;
    int32_t m_extensionLength = 0;
    HANDLE m_search = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW m_entry{};
    bool m_finished = false;
};

} // namespace geocoder
