#include "geocoder/GeocoderSettings.h"

#include "platform/fs/FileSystem.h"

namespace geocoder {
namespace {

// Whether a directory search for the path finds an entry that is not a folder.
bool IsFile(const ExtPath& path) {
    WIN32_FIND_DATAW data{};
    const HANDLE search = FindFirstFileW(path.PtrAt(0), &data);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    FindClose(search);
    return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

} // namespace

CGeocoderSettings::CGeocoderSettings() : m_SortKeys(kDefaultSortKeys) {}

CGeocoderSettings::CGeocoderSettings(const ExtPath& moduleFolder) : CGeocoderSettings() {
    ExtPath file(moduleFolder);
    file.AddTrailingBackslash();
    file.ExtBSTR::Append(ExtBSTR(kSettingsFileName));
    if (IsFile(file)) {
        Read(file);
    }
}

void CGeocoderSettings::SetSearchFlags(int32_t value) noexcept {
    if (value >= 0) {
        m_nSearchFlags = value;
    } else if (value >= -static_cast<int32_t>(kPredefinedSearchFlags.size())) {
        m_nSearchFlags = kPredefinedSearchFlags[static_cast<size_t>(-value - 1)];
    }
}

HRESULT CGeocoderSettings::SetFlag(int32_t mask, bool on) noexcept {
    if (IsFlagSet(mask) == on) {
        return S_FALSE;
    }
    m_nSearchFlags = on ? (m_nSearchFlags | mask) : (m_nSearchFlags & ~mask);
    return S_OK;
}

void CGeocoderSettings::Read(const ExtPath& file) {
    for (int32_t n = 1;; ++n) {
        const ExtBSTR key = ExtBSTR::Format(u"ROOTDIR%d", n);
        const ExtBSTR folder = file.ReadProfileString(u"REFTABLE", key, ExtBSTR::Empty());
        if (folder.Length() == 0) {
            break;
        }
        m_RefTableFolders.push_back(folder);
    }
    const ExtBSTR listAll = file.ReadProfileString(u"DEBUG", u"LISTALLRESULTS", u"FALSE");
    m_bListAllResults = listAll.ToUpper() == u"TRUE";
    m_SortKeys = file.ReadProfileString(u"SORT", u"FIELDS", m_SortKeys);
    SetSearchFlags(file.ReadProfileLong(u"SEARCH", u"PATTERN", m_nSearchFlags));
    m_nInfoDistribution = file.ReadProfileLong(u"SEARCH", u"INFODISTRIBUTION", 0);
}

} // namespace geocoder
