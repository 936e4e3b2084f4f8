/*
 * Keeps its FindFirstFileW search one entry ahead of the caller. The constructor already holds the
 * first entry; Next tests the held entry, fetches the following one and only then returns.
 * m_finished therefore means that no untested entry is left, and a search that could not start
 * begins finished.
 */
#include "geocoder/FileFinder.h"

#include "common/bstr/ExtPath.h"
#include "geocoder/GeoText.h"

namespace geocoder {
namespace {

// The longest extension, its dot included, that the length test applies to.
constexpr int32_t kShortExtension = 4;

} // namespace

CFileFinder::CFileFinder(const ExtBSTR& pattern, int32_t kind) : m_kind(kind) {
    const ExtBSTR extension = ExtPath(pattern).GetExtension();
    const std::u16string ext = ToU16(extension);
    // The pattern "C:\maps\*.geo" has the extension ".geo" of length 4, which switches the
    // exact-length test on. Both "*.*" and "*.geojson" leave m_extensionLength at 0, which accepts
    // any length.
    if (extension.Length() <= kShortExtension && ext.find_first_of(u"*?") == std::u16string::npos) {
        m_extensionLength = extension.Length();
    }
    m_search = FindFirstFileW(pattern.Length() != 0 ? pattern.PtrAt(0) : u"", &m_entry);
    m_finished = m_search == INVALID_HANDLE_VALUE;
    const std::u16string text = ToU16(pattern);
    const size_t slash = text.rfind(u'\\');
    m_folder = ToExt(slash == std::u16string::npos ? std::u16string() : text.substr(0, slash));
}

CFileFinder::~CFileFinder() {
    if (m_search != INVALID_HANDLE_VALUE) {
        FindClose(m_search);
    }
}

void CFileFinder::Advance() {
    if (!FindNextFileW(m_search, &m_entry)) {
        m_finished = true;
    }
}

bool CFileFinder::Next(ExtBSTR& path) {
    while (!m_finished) {
        const bool folder = (m_entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        bool accepted = false;
        ExtBSTR candidate;
        if ((m_kind == kFiles && !folder) || (m_kind == kFolders && folder)) {
            candidate = m_folder + ExtBSTR(u"\\") + ExtBSTR(m_entry.cFileName);
            accepted = m_extensionLength == 0 ||
                       ExtPath(candidate).GetExtension().Length() == m_extensionLength;
        }
        // Advance overwrites m_entry, so the candidate must be built and tested before it.
        Advance();
        if (accepted) {
            path = candidate;
            return true;
        }
    }
    return false;
}

} // namespace geocoder
