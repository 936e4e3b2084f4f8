#pragma once
// The records every geocoding operation works on:
// - CAddressRecord: country number, postcode, location, district, street and house number,
//   and where the house number came from (m_lHouseNoState: 0 none, 1 before the street name,
//   2 after it, 3 in its own field). A street of "@" marks a result on town level.
// - CSearchQuery: an address as the caller gave it, cleaned of quotes, brackets and wildcard
//   stars, plus the normalised (trimmed, upper-cased) forms the comparisons use.
// - ResultItem: one candidate of a search with everything the search returned for it and the
//   values the result processing computes: the score, the match count and the marks that
//   keep it from being delivered.
//
// Texts are ExtBSTR; an empty and a null text are the same. Upper case is Unicode simple
// upper case ("ß" stays). Text equality is the platform's VarBstrCmp order of the user
// default locale, case-sensitive. Country numbers and texts come from the kernel's country
// tables; a country text the tables do not know gives country number 0.
//
// Failures: a text that cannot be allocated throws std::bad_alloc. Records belong to one
// thread at a time.

#include "common/bstr/ExtBSTR.h"
#include "interfaces/geocoder/GeocoderTypes.h"
#include "interfaces/kernel/KernelToolInterfaces.h"
#include "platform/com/SafeArray.h"

#include <cstdint>
#include <memory>

namespace geocoder {

inline constexpr int32_t kHouseNoInOwnField = 3;

// Bits of the geocoder's flag word beyond the additional flags.
inline constexpr int32_t kFlagSortByKeys = 256;
inline constexpr int32_t kFlagRefTableColumn = 2048;
inline constexpr int32_t kFlagRefPointIdColumns = 4096;
inline constexpr int32_t kFlagSearchFlagsColumn = 8192;
inline constexpr int32_t kFlagGoodnessColumn = 16384;
inline constexpr int32_t kFlagPropertyLayout = 8388608;
inline constexpr const char16_t* kTownLevelStreet = u"@";

class CAddressRecord {
public:
    CAddressRecord() = default;
    CAddressRecord(int32_t country, ExtBSTR postCode, ExtBSTR location, ExtBSTR district,
                   ExtBSTR street, ExtBSTR houseNo);
    CAddressRecord(const CAddressRecord&) = default;
    CAddressRecord& operator=(const CAddressRecord&) = default;
    virtual ~CAddressRecord() = default;

    // Copies the state, the country and the five texts.
    void CopyAddress(const CAddressRecord& source);
    // Only with an empty house number: the number the tokenizer finds in the street, and its
    // position as the state. The street stays as it is.
    void ExtractHouseNo();
    // Only with an empty house number and state 0: writes the tokenizer's position as the
    // state, and takes the split over only when acceptOrdinals is set, the number stood after
    // the street and the street part holds "1st", "2nd", "3rd" or "th". A filled house number
    // with state 0 then gets state 3. Returns the state.
    int32_t SplitHouseNo(bool acceptOrdinals);
    // The street text with this record's house number re-attached on the side it stood; for
    // "@" this record's own street.
    ExtBSTR StreetWithHouseNo(const ExtBSTR& street);
    // prefix + the blanks that follow it in source + text, when prefix occurs in source but
    // not in text; otherwise text.
    static ExtBSTR PrefixedText(const ExtBSTR& source, const ExtBSTR& prefix, const ExtBSTR& text);

    int32_t m_lHouseNoState = 0;
    int32_t m_lCountry = 0;
    ExtBSTR m_strPostCode;
    ExtBSTR m_strLocation;
    ExtBSTR m_strDistrict;
    ExtBSTR m_strStreet;
    ExtBSTR m_strHouseNo;
};

class ResultItem;

class CSearchQuery : public CAddressRecord {
public:
    CSearchQuery(const ExtBSTR& country, const ExtBSTR& postCode, const ExtBSTR& location,
                 const ExtBSTR& district, const ExtBSTR& street, const ExtBSTR& houseNo,
                 int32_t countryCodeType, bool acceptOrdinals);

    // Trimmed; "-" becomes empty; otherwise upper-cased.
    static ExtBSTR Normalise(const ExtBSTR& text);

    // Without profileSearch and with an alias manager: the normalised location and district
    // recomputed from the cleaned texts after the aliases (an empty text stays empty).
    void ApplyAliases(IAliasManager* aliases, bool profileSearch);

    // The query as the search log shows it (cleaned texts, not the normalised ones).
    ExtBSTR LogLine() const;
    // The caller's five texts from the chosen result, or all empty without one: the country in
    // its licence-plate form, the postcode keeping a country prefix the user typed, location and
    // district as found, and the street with the user's house number on the user's side.
    void WriteBack(const ResultItem* result, ExtBSTR& country, ExtBSTR& postCode, ExtBSTR& location,
                   ExtBSTR& district, ExtBSTR& street);
    // The result's address into target, with the query's house number, and the query's street
    // in place of "@".
    void CopyResultAddress(const ResultItem* result, CAddressRecord& target) const;

    int32_t m_lCountryCodeType = cctCCPlate;
    ExtBSTR m_strNormCountry;
    ExtBSTR m_strNormPostCode;
    ExtBSTR m_strNormLocation;
    ExtBSTR m_strNormDistrict;
    ExtBSTR m_strNormStreet;
    ExtBSTR m_strNormHouseNo;
    bool m_bAllEmpty = false;
    int32_t m_lHouseNoPosition = 0;
};

// The values of one candidate as the search returns them.
struct ResultItemValues {
    ExtBSTR refTable;
    int32_t idHigh = 0;
    int32_t idLow = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t country = 0;
    ExtBSTR postCode;
    ExtBSTR location;
    ExtBSTR district;
    ExtBSTR street;
    ExtBSTR houseNo;
    int32_t searchFlags = 0;
    int32_t addressClassification = 0;
    int32_t extPostCodeClassification = 0;
    int32_t extLocationClassification = 0;
    int32_t extStreetClassification = 0;
    int32_t extHouseNoClassification = 0;
    int32_t extAddressClassification = 0;
    int32_t population = 0;
    bool topScore = false;
    bool queryWithoutHouseNo = false;
    bool streetWithoutLocation = false;
    int32_t postCodeCharacteristics = 0;
    int32_t locationCharacteristics = 0;
    int32_t streetCharacteristics = 0;
    int32_t houseNoCharacteristics = 0;
    int32_t cartavionCountryCode = -1;
};

class ResultItem : public CAddressRecord {
public:
    ResultItem();
    explicit ResultItem(const ResultItemValues& values);
    ResultItem(const ResultItem&) = default;
    ResultItem& operator=(const ResultItem&) = default;
    ~ResultItem() override = default;

    virtual std::unique_ptr<ResultItem> CloneItem() const;
    void CopyFrom(const ResultItem& source);

    // Same reference point, coordinates, country, texts, reference table and country code.
    bool IsDuplicateOf(const ResultItem& other) const;
    int32_t Goodness() const noexcept { return m_lScore + m_lMatchCount; }
    bool IsDeliverable() const noexcept {
        return !m_bExcluded && !m_bCountryDiffers && !m_bPostCodeDiffers;
    }
    bool PostCodeDiffers() const noexcept { return m_bPostCodeDiffers; }

    // Rates the candidate against the query and sets the country and postcode marks;
    // returns m_lScore. Weights: country 1000000, postcode 100000 (1000 with a query street),
    // location 100000, street 10000 (1000 without a query street), district 1000, house number
    // 100; an equal text scores twice its weight. A top-score record scores 5000000 alone.
    int32_t ComputeScore(const CSearchQuery& query, bool exactCountry, bool exactPostCode);

    // Fills row of a result array (columns first) in the layout the flag word selects: the
    // result-property layout with kFlagPropertyLayout, else the column-id layout, whose
    // reference table, reference point id, search flags and goodness columns are filled only
    // with their flag bits.
    void WriteRow(SAFEARRAY* array, LONG row, int32_t searchFlags, int32_t houseNoPosition) const;
    // The text of one column-id column; columns without a text leave text unchanged.
    void ColumnText(int32_t column, ExtBSTR& text) const;

    ExtBSTR m_strSeparators;
    bool m_bCountryDiffers = false;
    bool m_bPostCodeDiffers = false;
    int32_t m_lAddressClassification = 0;
    int32_t m_lExtPostCodeClassification = 0;
    int32_t m_lExtLocationClassification = 0;
    int32_t m_lExtStreetClassification = 0;
    int32_t m_lExtHouseNoClassification = 0;
    int32_t m_lExtAddressClassification = 0;
    bool m_bTopScore = false;
    int32_t m_lCartavionCountryCode = -1;
    int32_t m_lPostCodeCharacteristics = 0;
    int32_t m_lLocationCharacteristics = 0;
    int32_t m_lStreetCharacteristics = 0;
    int32_t m_lHouseNoCharacteristics = 0;
    int32_t m_lScore = 0;
    int32_t m_lMatchCount = 0;
    bool m_bExcluded = false;
    int32_t m_lX = 0;
    int32_t m_lY = 0;
    int32_t m_lSearchFlags = 0;
    ExtBSTR m_strRefTable;
    int64_t m_llRefPointId = 0;
    int32_t m_lPopulation = 0;
    bool m_bQueryWithoutHouseNo = false;
    bool m_bStreetWithoutLocation = false;
};

// The scoring's building blocks, for the tests and the benchmarks.
namespace scoring {
inline constexpr int32_t kTopScore = 5000000;
// q and r are upper-cased first; count receives the words found.
int32_t CompareWeighted(const ExtBSTR& query, const ExtBSTR& result, int32_t weight, bool emptyOk,
                        bool bothEmptyCounts, bool resultOnlyCounts, bool bothWays, int32_t& count);
} // namespace scoring

} // namespace geocoder
