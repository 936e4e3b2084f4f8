#pragma once
// Preparing the address search engine for one request of the town layer: the built-in search
// profiles and profile files, the parameters a request's flags, time limit, result limit and
// country code type set, and the result sort order by the fields a request gave.
//
// Results: 0, the engine's code, -1000 for a built-in profile the module lacks, E_INVALIDARG for
// a country code type outside -1 to 4 (after every other parameter was set). The first failing
// step ends ConfigureSearchProfile; what it set before stays set. Nothing throws. The callers
// hold the engine's lock across the configuration and the search.

#include <cstdint>
#include <string>

class ILocatingEngine;

namespace geoquery {

class CAddressInput;

// Request flags of the town layer's searches.
namespace requestflag {
inline constexpr int32_t kPhonetic = 0x01;
inline constexpr int32_t kExactPostcode = 0x02;
inline constexpr int32_t kFuzzy = 0x04;
inline constexpr int32_t kRestrictedPenalties = 0x20;
inline constexpr int32_t kPhoneticOnly = 0x40;
inline constexpr int32_t kNoTownLayer = 0x80;
inline constexpr int32_t kNone = -1;
} // namespace requestflag

// A built-in profile ("Using profile: <file name>" logged on success).
int32_t LoadSearchProfile(ILocatingEngine& engine, int32_t resourceId);
// A profile file ("Using profile: <path>" logged on success).
int32_t LoadSearchProfileFile(ILocatingEngine& engine, const std::u16string& path);
// Profiles 443 and 464, then the choice or best-match profile, with or without exact postcode
// (a file of its name in the kernel module's folder in place of the built-in one), then the
// flags' parameters (none for -1), the time limits (seconds; below 1: none), the maximum, the
// result language of the process's geo language and the country code type (-1: unchanged).
// Street timeout = limit x 1000 ms, town timeout = limit x 1200 ms, each capped at the largest
// 32-bit value (the limit is the connection's CommandTimeout, which a client sets freely).
int32_t ConfigureSearchProfile(ILocatingEngine& engine, int32_t timeLimitSeconds, bool bestMatch,
                               int32_t flags, int32_t countryCodeType, int32_t maxResults);
// The sort order, every field ascending: by street with a street given, by postcode with a
// postcode and no town, else by town.
int32_t ConfigureSortOrder(ILocatingEngine& engine, const CAddressInput& input);

} // namespace geoquery
