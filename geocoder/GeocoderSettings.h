#pragma once
// CGeocoderSettings: what a geocoder reads once from its settings file "Findara.ini" in the
// folder of the geocoder module: the reference table folders, the sort keys and the listing
// mode of the result list, the default search-flag word and the info distribution value.
//
// The file is an ini file; its keys:
//   [REFTABLE] ROOTDIR1, ROOTDIR2, ...  folders of reference tables, up to the first missing
//   [DEBUG]    LISTALLRESULTS           "TRUE" in any case lists every result
//   [SORT]     FIELDS                   sort keys "<column id> +|-;" ...
//   [SEARCH]   PATTERN                  flag word; -1 to -8 select a predefined word
//   [SEARCH]   INFODISTRIBUTION         info distribution bits
// A missing file, section or key keeps the default; nothing is reported. Values are read
// with a 1000-unit buffer, so a longer value is cut to 999 units.
//
// Each geocoder owns one object; every search works on a copy. Not locked: the owner
// serialises access.

#include "common/bstr/ExtBSTR.h"
#include "common/bstr/ExtPath.h"
#include "platform/base/Types.h"

#include <array>
#include <cstdint>
#include <vector>

namespace geocoder {

inline constexpr const char16_t* kSettingsFileName = u"Findara.ini";
inline constexpr const char16_t* kDefaultSortKeys = u"11 -; 15 -; 4 +; 5 +; 6 +; 7 +; 8 +; 9 +;";
// The predefined flag words, selected by -1 to -8.
inline constexpr std::array<int32_t, 8> kPredefinedSearchFlags = {
    0x3, 0x7, 0x1F, 0xFF, 0x200FF, 0x203FF, 0x6FFFF, 0x86FFFF};
inline constexpr int32_t kDefaultSearchFlags = kPredefinedSearchFlags[6];

class CGeocoderSettings {
public:
    // The defaults only.
    CGeocoderSettings();
    // The defaults, then the settings file "Findara.ini" in moduleFolder when it is a file.
    explicit CGeocoderSettings(const ExtPath& moduleFolder);
    CGeocoderSettings(const CGeocoderSettings&) = default;
    CGeocoderSettings& operator=(const CGeocoderSettings&) = default;

    // A value of 0 or more becomes the flag word; -1 to -8 select the predefined word. A value
    // below -8 names no predefined word and keeps the current one.
    void SetSearchFlags(int32_t value) noexcept;
    // Whether any bit of mask is set in the flag word.
    bool IsFlagSet(int32_t mask) const noexcept { return (m_nSearchFlags & mask) != 0; }
    // Sets (on) or clears every bit of mask. S_FALSE and no change when the flag already reads
    // as requested (a mask counts as set when any of its bits is), else S_OK.
    HRESULT SetFlag(int32_t mask, bool on) noexcept;

    bool m_bListAllResults = false;
    ExtBSTR m_SortKeys;
    std::vector<ExtBSTR> m_RefTableFolders;
    int32_t m_nSearchFlags = kDefaultSearchFlags;
    int32_t m_nInfoDistribution = 0;
    // Keeps the street "@" of results on town level; cleared by searches for coordinates.
    bool m_bKeepTownLevelStreet = true;

private:
    void Read(const ExtPath& file);
};

} // namespace geocoder
