#pragma once
// The address input of a search: one record filled from the text fields of a query (TOWN,
// STREET, POSTCODE ... compared with NEAR, IS or ISLIKE), which the locating searches hand to
// the address search engine.
//
// Build applies a field list in three passes: "COUNTRYLIST" first, then the single fields
// (country, postcode, town, part of town, street name, house numbers) in list order, then the
// composite fields ("COMBINEDPOSTCODE", "ADDRESS", "STREET"), which see what the single fields
// set. Unknown field names are skipped. An option word of 0xFFFF counts as 0.
//
// SetCountry and SetPostcode carry the conflict rules between fields: an exact value is kept
// against a fuzzy one; a conflict is logged on "CVN.KE" at level 20 and answers false, and the
// later value wins unless an exact one is kept. Conflicts never fail a build.
//
// A CAddressInput is a plain value belonging to one thread. Build runs under one process-wide
// lock, which also guards the creation of the field registry; any thread may call it.

#include "kernel/geoquery/LeafPredicates.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace geoquery {

// The option word bits of a text field as the address input reads them.
namespace addressoption {
inline constexpr uint16_t TownUmlaut = 0x0001;
inline constexpr uint16_t TownPhonetic = 0x0002;
inline constexpr uint16_t StreetUmlaut = 0x0004;
inline constexpr uint16_t StreetPhonetic = 0x0008;
inline constexpr uint16_t TownBestMatch = 0x0010;
inline constexpr uint16_t StreetBestMatch = 0x0020;
inline constexpr uint16_t AllStreets = 0x0040;
inline constexpr uint16_t Near = 0x0080;
inline constexpr uint16_t Like = 0x0100;
inline constexpr uint16_t StreetSection = 0x0200;
inline constexpr uint16_t Fuzzy = 0x0400;
inline constexpr uint16_t WholeText = 0x0800;
inline constexpr uint16_t BuildDefault = 0x040F;
inline constexpr uint16_t TownBits = TownPhonetic | TownUmlaut | TownBestMatch | Fuzzy;
inline constexpr uint16_t StreetBits = StreetPhonetic | StreetUmlaut | StreetBestMatch | Fuzzy;

// 0xFFFF counts as 0.
inline uint16_t Normalised(uint16_t options) noexcept {
    return options == 0xFFFF ? 0 : options;
}
} // namespace addressoption

// How country texts are written: a column of the country table.
enum CountryCodeType : int32_t {
    cctVehicle = 0,
    cctIso2 = 1,
    cctIso3 = 2,
    cctSubdivision = 3,
};

class CAddressInput {
public:
    static constexpr size_t kMaxPostcode = 10;
    static constexpr size_t kMaxName = 40;
    static constexpr int32_t kDefaultHouseNumberTo = 9999;

    explicit CAddressInput(int32_t codeType = cctVehicle) : m_codeType(codeType) {}

    // Resets the record, then applies the field list (the conditions of a text predicate; the
    // column name is the field key).
    void Build(const std::vector<TextCondition>& fields, int32_t codeType);
    // True when nothing conflicted (rules above).
    bool SetCountry(uint16_t country, bool countryExact, uint8_t region, bool regionExact);
    bool SetPostcode(const std::u16string& postcode, bool exact, bool like, int32_t format);

    int16_t m_defaultCountry = 0;
    uint16_t m_country = 0;
    uint8_t m_region = 0;
    std::u16string m_postcode;
    std::u16string m_town;
    std::u16string m_townPart;
    std::u16string m_street;
    int32_t m_houseNumberFrom = 0;
    std::u16string m_houseNumberFromSuffix;
    int32_t m_houseNumberTo = kDefaultHouseNumberTo;
    std::u16string m_houseNumberToSuffix;
    uint8_t m_streetGiven = 0;
    // 0 nothing applied, 1 own field or none, 4/5 street-number/number-street with a comma,
    // 6/7 without.
    int32_t m_houseNumberForm = 0;
    int32_t m_codeType;
    uint8_t m_engineFlag = 0; // the members named "engine" are the search engine's
    uint8_t m_townGiven = 0;
    uint8_t m_countryExact = 0;
    uint8_t m_regionExact = 0;
    uint8_t m_postcodeExact = 0;
    uint8_t m_townExact = 0;
    uint8_t m_townPartExact = 0;
    uint8_t m_engineFlags[2] = {0, 0};
    uint8_t m_postcodeLike = 0;
    uint8_t m_townLike = 0;
    uint8_t m_townPartLike = 0;
    uint8_t m_engineFlag2 = 0;
    int16_t m_options = 0;
    int32_t m_engineValue = 0;
    // 1 digits, 2 British, 3 with dash extension, 4 letters and digits, 5 Dutch, 6 Polish.
    int32_t m_postcodeFormat = 0;
    uint8_t m_engineFlag3 = 0;
    std::u16string m_engineText;

    void AddOptions(uint16_t bits) noexcept { m_options = static_cast<int16_t>(m_options | bits); }
    void ClearOptions(uint16_t bits) noexcept {
        m_options = static_cast<int16_t>(m_options & ~bits);
    }
    // The bits of mask set as they are in options.
    void MatchOptions(uint16_t mask, uint16_t options) noexcept {
        ClearOptions(mask);
        AddOptions(options & mask);
    }
};

// A handler of one field key.
class CAddressFieldHandler {
public:
    virtual ~CAddressFieldHandler() = default;
    virtual const std::string& Name() const = 0;
    // 0, 1 or 2: the pass of Build in which the field is applied.
    virtual int32_t Pass() const = 0;
    // cursor points into the zero-terminated value text.
    virtual bool Apply(const char16_t*& cursor, uint16_t options, CAddressInput& input) const = 0;
};

// The handlers by key (case-sensitive); inserting a present key replaces its handler.
class CAddressFieldRegistry {
public:
    void Insert(std::unique_ptr<CAddressFieldHandler> handler);
    const CAddressFieldHandler* Find(const std::string& key) const;
    // The registry with the eleven handlers of the address fields.
    static CAddressFieldRegistry WithAddressFields();

private:
    std::map<std::string, std::unique_ptr<CAddressFieldHandler>> m_handlers;
};

// The search language number of a platform language identifier: its three-letter code looked
// up in the process's language table (57 "UND" when the table cannot hold the code).
uint16_t LanguageIdOfLangId(uint16_t languageId);

} // namespace geoquery
