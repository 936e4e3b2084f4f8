/*
 * Prepares a locating engine for one address request by layering settings: two base profiles, then
 * one request profile chosen by best match and exact postcode, then single parameters written on
 * top of them. ConfigureSearchProfile drives these steps through the two loaders and stops at the
 * first nonzero result, except that a failing profile file gives way to the built-in profile.
 * ConfigureSortOrder works independently of it and picks the sort fields from the input alone. No
 * state is kept here; everything is written to the engine passed in.
 */
#include "kernel/geoquery/SearchProfiles.h"

#include "common/bstr/ExtPath.h"
#include "common/bstr/LanguageCodes.h"
#include "common/log/LogClient.h"
#include "common/text/AnsiString.h"
#include "common/text/Utf8String.h"
#include "common/text/WideString.h"
#include "kernel/geoquery/AddressInput.h"
#include "kernel/layers/GeoLanguage.h"
#include "kernel/locating/search/BuiltInProfiles.h"
#include "kernel/locating/search/LocatingEngine.h"
#include "kernel/locating/search/ParameterSet.h"
#include "kernel/locating/search/SortingOrder.h"
#include "platform/base/Utf.h"
#include "platform/com/Hresult.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <string>
#include <vector>

namespace geoquery {

namespace {

constexpr const char* kChannel = "CVN.KE";
// Also the result when the engine throws while loading a built-in profile, and when it hands out
// no parameters object, so the code alone does not tell these cases apart.
constexpr int32_t kMissingProfile = -1000;
constexpr int32_t kProfileFileFailed = -4000;
constexpr int32_t kBaseProfile = 443;
constexpr int32_t kSecondBaseProfile = 464;

// One request profile under two names: id finds the built-in text, file is tried first in the
// module's folder.
struct RequestProfile {
    int32_t id;
    const char16_t* file;
};
// By best match (second index) and exact postcode (first index).
constexpr RequestProfile kRequestProfiles[2][2] = {
    {{125, u"cvn_choice.xml"}, {451, u"cvn_bestmatch.xml"}},
    {{452, u"cvn_choice_exactpc.xml"}, {453, u"cvn_bestmatch_exactpc.xml"}},
};

// "Country.CodeType" for the country code types 0 to 4.
constexpr int32_t kCountryCodeTypes[] = {3, 1, 2, 3, 0};

void LogUsing(const std::string& what) {
    LogText(kChannel, loglevel::Detail, ("Using profile: " + what).c_str());
}

// A search timeout in milliseconds from the connection's time limit in seconds: -1 (none)
// below 1 second; a limit whose product exceeds 32 bits gives the longest timeout instead of a
// wrapped one.
int32_t Timeout(int32_t seconds, int32_t factor) {
    if (seconds < 1) {
        return -1;
    }
    // The product is formed in 64 bits before it is capped. With factor 1000, 30 gives 30000 and
    // 2147483 still fits, while 2147484 would pass 2147483647 and yields that maximum.
    return static_cast<int32_t>(
        std::min<int64_t>(int64_t{seconds} * factor, std::numeric_limits<int32_t>::max()));
}

Utf8String Key(const char* key) {
    return Utf8String(key);
}

} // namespace

int32_t LoadSearchProfile(ILocatingEngine& engine, int32_t resourceId) {
    const BuiltInProfile* profile = FindBuiltInProfile(resourceId);
    if (profile == nullptr || profile->text.empty()) {
        return kMissingProfile;
    }
    int32_t result = kMissingProfile;
    try {
        result = engine.LoadProfileText(AnsiString(std::string(profile->text).c_str()));
    } catch (const std::exception&) {
        // The result stays the missing profile's.
    }
    if (result == 0) {
        LogUsing(profile->name);
    }
    return result;
}

int32_t LoadSearchProfileFile(ILocatingEngine& engine, const std::u16string& path) {
    int32_t result = kProfileFileFailed;
    try {
        result = engine.ReadProfile(WideString(path.c_str()));
        // Logged inside the try block: if converting or logging the path throws, the result is
        // already 0 and the profile still counts as loaded.
        if (result == 0) {
            LogUsing(platform::base::Utf16ToUtf8(path));
        }
    } catch (const std::exception&) {
        // The result stays as it was.
    }
    return result;
}

int32_t ConfigureSearchProfile(ILocatingEngine& engine, int32_t timeLimitSeconds, bool bestMatch,
                               int32_t flags, int32_t countryCodeType, int32_t maxResults) {
    for (const int32_t id : {kBaseProfile, kSecondBaseProfile}) {
        if (const int32_t result = LoadSearchProfile(engine, id); result != 0) {
            return result;
        }
    }
    const bool exactPostcode = (flags & requestflag::kExactPostcode) != 0;
    LogFormat(kChannel, loglevel::Detail,
              "--> New request with parameters: bestmatch = %s, exactpc = %s",
              bestMatch ? "true" : "false", exactPostcode ? "true" : "false");
    // Flags 0x02 without best match pick row 1, column 0: profile 452 and cvn_choice_exactpc.xml.
    const RequestProfile& request = kRequestProfiles[exactPostcode ? 1 : 0][bestMatch ? 1 : 0];
    ExtPath beside = ExtPath::GetModuleDirectory();
    beside.Append(ExtPath(request.file));
    const BSTR besideText = beside.Get();
    const std::u16string besidePath =
        besideText != nullptr ? std::u16string(besideText, static_cast<size_t>(beside.Length()))
                              : std::u16string(request.file);
    // Any nonzero result for the file leads to the built-in profile; only when that fails too does
    // the configuration end.
    if (LoadSearchProfileFile(engine, besidePath) != 0) {
        if (const int32_t result = LoadSearchProfile(engine, request.id); result != 0) {
            return result;
        }
    }

    CLocatingParameters* parameters = nullptr;
    if (const int32_t result = engine.GetSearchParameters(parameters); result != 0) {
        return result;
    }
    if (parameters == nullptr) {
        return kMissingProfile;
    }
    // A parameter to be set later, in list order; value holds 0 or 1 where isBool selects SetBool.
    struct Step {
        const char* key;
        int32_t value;
        bool isBool;
    };
    std::vector<Step> steps;
    // kNone is -1 and so has every bit set; without this test it would switch on each option
    // below, phonetic-only search and the inactive town layer included.
    if (flags != requestflag::kNone) {
        steps.push_back({"Search.Phonetic", (flags & requestflag::kPhonetic) != 0 ? 1 : 0, true});
        steps.push_back({"Search.Fuzzy", (flags & requestflag::kFuzzy) != 0 ? 1 : 0, true});
        // The same keys are listed a second time, so the order of the list matters: the later
        // write has the last word. Flags 0x44 give Phonetic 0 and Fuzzy 1 first, then Phonetic 1,
        // Fuzzy 0 and Binary 0. Binary is written only here; without this flag it is left as the
        // profiles set it.
        if ((flags & requestflag::kPhoneticOnly) != 0) {
            steps.push_back({"Search.Phonetic", 1, true});
            steps.push_back({"Search.Fuzzy", 0, true});
            steps.push_back({"Search.Binary", 0, true});
        }
        if (!bestMatch && (flags & requestflag::kRestrictedPenalties) != 0) {
            const Step penalties[] = {
                {"Penalty.BinaryGlobalCity2Search", 12800, false},
                {"Penalty.BinaryGlobalPostcodeSearch", 31000, false},
                {"Penalty.FuzzyCity2Search", -1, false},
                {"Penalty.FuzzyCitySearch", -1, false},
                {"Penalty.FuzzyGlobalCity2Search", -1, false},
                {"Penalty.FuzzyIntersectionStreetSearch", -1, false},
                {"Penalty.FuzzyStreetSearch", -1, false},
                {"Penalty.PhoneticCitySearch", 15500, false},
                {"Penalty.PhoneticGlobalCity2Search", 31700, false},
                {"Penalty.SwapAndSplit.SingleAffix", 9900, false},
                {"Penalty.SwapAndSplit.Split", 9400, false},
            };
            steps.insert(steps.end(), std::begin(penalties), std::end(penalties));
        }
        if ((flags & requestflag::kNoTownLayer) != 0) {
            steps.push_back({"Town.Active", 0, true});
        }
    }
    // A limit of 30 seconds gives 30000 ms for the street search and 36000 ms for the city search.
    steps.push_back({"Engine.StreetSearchTimeout", Timeout(timeLimitSeconds, 1000), false});
    steps.push_back({"Engine.CitySearchTimeout", Timeout(timeLimitSeconds, 1200), false});
    steps.push_back({"Engine.MaxResults", maxResults, false});
    for (const Step& step : steps) {
        const int32_t result = step.isBool ? parameters->SetBool(Key(step.key), step.value != 0)
                                           : parameters->SetLong(Key(step.key), step.value);
        if (result != 0) {
            return result;
        }
    }
    ExtBSTR language = LanguageIdToCode(layers::GeoLanguageID());
    if (const int32_t result =
            parameters->SetString(Key("Result.Language"), Utf8String(language.ToNarrow()));
        result != 0) {
        return result;
    }
    if (countryCodeType != -1) {
        // This test also guards the table index below, where types 0 and 3 both become 3 and type
        // 4 becomes 0.
        if (countryCodeType < 0 || countryCodeType > 4) {
            return E_INVALIDARG;
        }
        if (const int32_t result =
                parameters->SetLong(Key("Country.CodeType"), kCountryCodeTypes[countryCodeType]);
            result != 0) {
            return result;
        }
    }
    return 0;
}

// The first matching case decides: a given street outranks any postcode, and a postcode leads only
// while the town is empty. Postcode and town together use the last list, with City first and
// PostalCode fourth. An engine that hands out no sorting order is not an error: the answer is 0
// and nothing is set.
int32_t ConfigureSortOrder(ILocatingEngine& engine, const CAddressInput& input) {
    CSortingOrder* order = nullptr;
    if (const int32_t result = engine.GetSortingOrder(order); result != 0) {
        return result;
    }
    if (order == nullptr) {
        return 0;
    }
    std::vector<const char*> names;
    if (input.m_streetGiven != 0) {
        names = {"City",    "AdminX",  "AdminY",      "Street",
                 "StreetX", "StreetY", "DetailLevel", "HouseNr"};
    } else if (!input.m_postcode.empty() && input.m_town.empty()) {
        names = {"PostalCode", "City", "City2"};
    } else {
        names = {"City", "AdminX", "AdminY", "PostalCode", "City2"};
    }
    std::vector<SortFieldDescription> fields;
    fields.reserve(names.size());
    for (const char* name : names) {
        fields.push_back({Utf8String(name), true});
    }
    order->SetSortFields(fields);
    return 0;
}

} // namespace geoquery
