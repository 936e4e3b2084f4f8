/*
 * Turns a raw address query into normalised fields and rates found addresses against it. The query
 * constructor splits the house number, cleans the texts and fills the m_strNorm fields;
 * ApplyAliases may then replace two of them, so it has to run before scoring.
 * ResultItem::ComputeScore reads those normalised fields and adds weighted points and a match
 * count to the item, nearly all of them through the file-local Compare. WriteBack and
 * CopyResultAddress work on the cleaned fields instead and carry a chosen result back to the
 * caller.
 */
#include "geocoder/AddressRecords.h"

#include "geocoder/GeoText.h"
#include "geocoder/StreetTokenizer.h"
#include "kernel/geoquery/CountryTables.h"
#include "platform/com/OwnedBstr.h"

#include <algorithm>
#include <array>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace geocoder {
namespace {

using Text = std::u16string;
using View = std::u16string_view;

// The dot is a separator too, which matters for postcodes with unknown digits; see
// PostCodePattern.
constexpr const char16_t* kResultSeparators = u" :;-.";
constexpr std::array<View, 4> kOrdinalEndings = {u"1st", u"2nd", u"3rd", u"th"};

// Compare gives a full match twice the weight, so a location brings up to 200000. Everything below
// the country adds up to less than 500000, so a matching country outweighs all other fields
// together. The postcode weighs as much as the location only when the query has no street.
constexpr int32_t kCountryWeight = 1000000;
constexpr int32_t kPostCodeWeightWithoutStreet = 100000;
constexpr int32_t kPostCodeWeightWithStreet = 1000;
constexpr int32_t kLocationWeight = 100000;
constexpr int32_t kStreetWeightWithStreet = 10000;
constexpr int32_t kStreetWeightWithoutStreet = 1000;
constexpr int32_t kDistrictWeight = 1000;
constexpr int32_t kHouseNumberWeight = 100;

Text CountryTextOf(int32_t country, int32_t codeType) {
    return geoquery::CountryText(country, codeType);
}

// Zero stands for no country; ComputeScore gives no country points for it.
int32_t CountryNumberOf(View text, int32_t codeType) {
    return text.empty() ? 0 : geoquery::CountryCodeOfText(text, codeType);
}

// Removes quotes and brackets; stars too, unless the text is a lone star.
void Clean(ExtBSTR& text) {
    Text t = ToU16(text);
    if (t.empty()) {
        return;
    }
    // Quotes and brackets go first, so a quoted star becomes a lone star and is kept. "Haupt*"
    // becomes "Haupt", and "**" becomes empty.
    std::erase_if(t, [](char16_t c) { return c == u'"' || c == u'[' || c == u']'; });
    if (t != u"*") {
        std::erase(t, u'*');
    }
    text = ToExt(t);
}

// Returns the street without its number; houseNo may be null when the caller needs only the
// street.
Text SplitOffHouseNo(const Text& street, Text* houseNo) {
    ExtBSTR streetPart;
    ExtBSTR number;
    SplitStreetHouseNo(ToExt(street), &streetPart, &number, nullptr);
    if (houseNo != nullptr) {
        *houseNo = ToU16(number);
    }
    return ToU16(streetPart);
}

// The words of a text between the separators " :;-."; a missing word reads as empty.
std::vector<View> Words(View text) {
    std::vector<View> words;
    size_t start = 0;
    // The loop runs one step past the last character so that the last word is stored as well. An
    // empty text therefore gives one empty word, and "A. B" gives "A", "" and "B".
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || View(kResultSeparators).find(text[i]) != View::npos) {
            words.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return words;
}

// Compares word by word in order, whatever the separators are: "BAD-SODEN" equals "BAD SODEN".
bool SameWords(View a, View b) {
    const std::vector<View> wordsA = Words(a);
    const std::vector<View> wordsB = Words(b);
    // The words of a decide. A word missing in b equals an empty one, so "HAUPTSTR." matches
    // "HAUPTSTR"; words that only b has at its end are not looked at.
    for (size_t i = 0; i < wordsA.size(); ++i) {
        const View other = i < wordsB.size() ? wordsB[i] : View();
        if (wordsA[i] != other) {
            return false;
        }
    }
    return true;
}

// Tells whether each non-empty word of a occurs in b, and adds one to count for each that does,
// even if the result is false. Without any word the result is true and count stays as it is.
bool AllWordsIn(View a, View b, int32_t& count) {
    bool all = true;
    for (const View word : Words(a)) {
        if (word.empty()) {
            continue;
        }
        // This is a substring search, not a word comparison: "BERG" is found in "HEIDELBERG".
        if (b.find(word) != View::npos) {
            ++count;
        } else {
            all = false;
        }
    }
    return all;
}

// Returns 0, weight or twice the weight, and adds the word hits to count, which callers may share
// between several fields. The flags emptyOk, bothEmptyCounts and resultOnlyCounts matter only for
// an empty query text, and bothWays only for a filled one.
int32_t Compare(View queryText, View resultText, int32_t weight, bool emptyOk, bool bothEmptyCounts,
                bool resultOnlyCounts, bool bothWays, int32_t& count) {
    const Text q = Upper(queryText);
    const Text r = Upper(resultText);
    if (!q.empty()) {
        if (r.empty()) {
            return 0;
        }
        // The query goes first because SameWords lets its first argument decide. Equal texts count
        // one more than texts that differ only in separators or trailing words.
        if (q == r || SameWords(q, r)) {
            AllWordsIn(r, q, count);
            if (q == r) {
                ++count;
            }
            return 2 * weight;
        }
        // For the query "BERLIN MITTE" and the result "BERLIN" the first test fails but still
        // counts one word. With bothWays the second test succeeds, so the score is weight and the
        // count 2.
        int32_t score = 0;
        if (AllWordsIn(q, r, count)) {
            score = weight;
        }
        if (bothWays && AllWordsIn(r, q, count)) {
            score = weight;
        }
        return score;
    }
    // The query is empty from here on. The count and the score are decided separately:
    // bothEmptyCounts raises only the count, emptyOk gives only the weight.
    if (bothEmptyCounts && r.empty()) {
        count += 2;
    } else if (resultOnlyCounts && !r.empty()) {
        count += 1;
    }
    return emptyOk && r.empty() ? weight : 0;
}

} // namespace

namespace scoring {
// Gives code outside this unit access to Compare, with the same rules for score and count.
int32_t CompareWeighted(const ExtBSTR& query, const ExtBSTR& result, int32_t weight, bool emptyOk,
                        bool bothEmptyCounts, bool resultOnlyCounts, bool bothWays,
                        int32_t& count) {
    return Compare(ToU16(query), ToU16(result), weight, emptyOk, bothEmptyCounts, resultOnlyCounts,
                   bothWays, count);
}
} // namespace scoring

// ---- CAddressRecord

CAddressRecord::CAddressRecord(int32_t country, ExtBSTR postCode, ExtBSTR location,
                               ExtBSTR district, ExtBSTR street, ExtBSTR houseNo)
    : m_lCountry(country), m_strPostCode(std::move(postCode)), m_strLocation(std::move(location)),
      m_strDistrict(std::move(district)), m_strStreet(std::move(street)),
      m_strHouseNo(std::move(houseNo)) {}

// Copies only the address fields and the house number state. When the source or the target is a
// ResultItem, its score, flags and coordinates are not touched.
void CAddressRecord::CopyAddress(const CAddressRecord& source) {
    m_lHouseNoState = source.m_lHouseNoState;
    m_lCountry = source.m_lCountry;
    m_strPostCode = source.m_strPostCode;
    m_strLocation = source.m_strLocation;
    m_strDistrict = source.m_strDistrict;
    m_strStreet = source.m_strStreet;
    m_strHouseNo = source.m_strHouseNo;
}

// Fills the number and the state from the street but leaves m_strStreet whole, so the number then
// stands in both fields. A number that is already there is kept.
void CAddressRecord::ExtractHouseNo() {
    if (m_strHouseNo.Length() == 0) {
        SplitStreetHouseNo(m_strStreet, nullptr, &m_strHouseNo, &m_lHouseNoState);
    }
}

// Finds out where the house number stands and returns that state. Usually only the state changes
// and the number stays in the street; the fields are rewritten only for streets with an ordinal,
// and only if acceptOrdinals is set.
int32_t CAddressRecord::SplitHouseNo(bool acceptOrdinals) {
    if (m_strHouseNo.Length() == 0 && m_lHouseNoState == 0) {
        ExtBSTR streetPart;
        ExtBSTR number;
        SplitStreetHouseNo(m_strStreet, &streetPart, &number, &m_lHouseNoState);
        if (acceptOrdinals && m_lHouseNoState == hnpAfterStreet) {
            const Text part = ToU16(streetPart);
            // The endings are searched anywhere in the street part and in lower case only. If "5th
            // Avenue 12" is split into "5th Avenue" and "12", both parts are stored in their
            // fields.
            const bool ordinal = std::any_of(kOrdinalEndings.begin(), kOrdinalEndings.end(),
                                             [&](View e) { return part.find(e) != Text::npos; });
            if (ordinal) {
                m_strStreet = streetPart;
                m_strHouseNo = number;
            }
        }
    }
    // A number with state 0 did not come out of the street, so the caller gave it in its own
    // field.
    if (m_strHouseNo.Length() != 0 && m_lHouseNoState == 0) {
        m_lHouseNoState = kHouseNoInOwnField;
    }
    return m_lHouseNoState;
}

// Puts this record's house number before or after the given street, in the order the user wrote
// it. For the town-level placeholder it returns the record's own street, since the result names
// none.
ExtBSTR CAddressRecord::StreetWithHouseNo(const ExtBSTR& street) {
    if (street == kTownLevelStreet) {
        return m_strStreet;
    }
    ExtractHouseNo();
    if (m_lHouseNoState == hnpBeforeStreet) {
        return m_strHouseNo + ExtBSTR(u" ") + street;
    }
    if (m_lHouseNoState == hnpAfterStreet) {
        return street + ExtBSTR(u" ") + m_strHouseNo;
    }
    return street;
}

ExtBSTR CAddressRecord::PrefixedText(const ExtBSTR& source, const ExtBSTR& prefix,
                                     const ExtBSTR& text) {
    const Text a = ToU16(source);
    const Text n = ToU16(prefix);
    const Text b = ToU16(text);
    // The prefix is added only if the source has it and the text does not. An empty prefix is
    // found in every text, so the text comes back unchanged.
    const size_t at = a.find(n);
    if (at == Text::npos || b.find(n) != Text::npos) {
        return text;
    }
    // The spaces after the prefix are taken over: source "D 76131", prefix "D" and text "76131"
    // give "D 76131", while source "D76131" gives "D76131".
    size_t end = at + n.size();
    while (end < a.size() && a[end] == u' ') {
        ++end;
    }
    return ToExt(a.substr(at, end - at) + b);
}

// ---- CSearchQuery

CSearchQuery::CSearchQuery(const ExtBSTR& country, const ExtBSTR& postCode, const ExtBSTR& location,
                           const ExtBSTR& district, const ExtBSTR& street, const ExtBSTR& houseNo,
                           int32_t countryCodeType, bool acceptOrdinals)
    : CAddressRecord(CountryNumberOf(Upper(ToU16(country)), countryCodeType), postCode, location,
                     district, street, houseNo) {
    // The split runs before Clean, so it sees the texts as they were entered. It may also rewrite
    // street and number, so the normalised fields must be filled after it.
    m_lHouseNoPosition = SplitHouseNo(acceptOrdinals);
    m_lCountryCodeType = countryCodeType;
    for (ExtBSTR* text :
         {&m_strPostCode, &m_strLocation, &m_strDistrict, &m_strStreet, &m_strHouseNo}) {
        Clean(*text);
    }
    m_strNormCountry = Normalise(ToExt(CountryTextOf(m_lCountry, m_lCountryCodeType)));
    m_strNormPostCode = Normalise(m_strPostCode);
    m_strNormLocation = Normalise(m_strLocation);
    m_strNormDistrict = Normalise(m_strDistrict);
    m_strNormStreet = Normalise(m_strStreet);
    m_strNormHouseNo = Normalise(m_strHouseNo);
    // Country and postcode do not count here: a query with nothing but these two is still all
    // empty.
    m_bAllEmpty = m_strNormLocation.Length() == 0 && m_strNormDistrict.Length() == 0 &&
                  m_strNormStreet.Length() == 0 && m_strNormHouseNo.Length() == 0;
}

// Trims spaces and applies Upper. A text of spaces only and a lone "-" both become empty, so they
// score like a field that was not filled in.
ExtBSTR CSearchQuery::Normalise(const ExtBSTR& text) {
    Text t = ToU16(text);
    const size_t first = t.find_first_not_of(u' ');
    if (first == Text::npos) {
        return ToExt(u"");
    }
    t = t.substr(first, t.find_last_not_of(u' ') - first + 1);
    if (t == u"-") {
        return ToExt(u"");
    }
    return ToExt(Upper(t));
}

// Replaces the normalised location and district by their aliases. A profile search or a null
// manager leaves the constructor's values in place.
void CSearchQuery::ApplyAliases(IAliasManager* aliases, bool profileSearch) {
    if (profileSearch || aliases == nullptr) {
        return;
    }
    auto aliased = [&](const ExtBSTR& raw) {
        if (raw.Length() == 0) {
            return ToExt(u"");
        }
        // The manager gets a copy it may change or replace, so m_strLocation and m_strDistrict
        // keep the user's text for the log and CopyResultAddress.
        OwnedBstr text =
            OwnedBstr::Adopt(SysAllocStringLen(raw.Get(), static_cast<UINT>(raw.Length())));
        if (text.Get() == nullptr) {
            throw std::bad_alloc();
        }
        aliases->Apply(text.Out());
        // A null text after the call reads as empty.
        const ExtBSTR result =
            ToExt(text.Get() != nullptr ? View(text.Get(), SysStringLen(text.Get())) : View());
        return Normalise(result);
    };
    m_strNormLocation = aliased(m_strLocation);
    m_strNormDistrict = aliased(m_strDistrict);
}

// Shows the cleaned fields, not the normalised or aliased ones, with "-" for an empty field.
ExtBSTR CSearchQuery::LogLine() const {
    Text line = u"    Query:   ";
    auto part = [&](View label, const ExtBSTR& value, View tail) {
        line += label;
        if (value.Length() == 0) {
            line += u"-;    ";
        } else {
            line += ToU16(value);
            line += tail;
        }
    };
    part(u"PLZ: ", m_strPostCode, u";    ");
    part(u"town: ", m_strLocation, u";   ");
    part(u"town2: ", m_strDistrict, u";   ");
    if (m_strStreet.Length() == 0) {
        line += u"street: -;    ";
    } else {
        line += u"street: " + ToU16(m_strStreet) + u" " + ToU16(m_strHouseNo);
    }
    return ToExt(line);
}

void CSearchQuery::WriteBack(const ResultItem* result, ExtBSTR& country, ExtBSTR& postCode,
                             ExtBSTR& location, ExtBSTR& district, ExtBSTR& street) {
    if (result == nullptr) {
        country = postCode = location = district = street = ToExt(u"");
        return;
    }
    // The country must be set first, as its plate code is the prefix looked for in the query's
    // postcode. The result's postcode gets that prefix only if the user wrote it.
    country = ToExt(CountryTextOf(result->m_lCountry, cctCCPlate));
    postCode = PrefixedText(m_strPostCode, country, result->m_strPostCode);
    location = result->m_strLocation;
    district = result->m_strDistrict;
    street = StreetWithHouseNo(result->m_strStreet);
}

// A null result leaves the target unchanged. Otherwise the target gets the result's address with
// the house number of the query, and the query's street where the result has only the town-level
// placeholder.
void CSearchQuery::CopyResultAddress(const ResultItem* result, CAddressRecord& target) const {
    if (result == nullptr) {
        return;
    }
    target.CopyAddress(*result);
    target.m_strHouseNo = m_strHouseNo;
    if (target.m_strStreet == kTownLevelStreet) {
        target.m_strStreet = m_strStreet;
    }
}

// ---- ResultItem

ResultItem::ResultItem() : m_strSeparators(kResultSeparators) {}

// The two halves of the reference point id are made unsigned before they are joined; otherwise a
// negative low half would overwrite the high one. High 1 and low -1 give 0x1FFFFFFFF.
ResultItem::ResultItem(const ResultItemValues& v)
    : CAddressRecord(v.country, v.postCode, v.location, v.district, v.street, v.houseNo),
      m_strSeparators(kResultSeparators), m_lAddressClassification(v.addressClassification),
      m_lExtPostCodeClassification(v.extPostCodeClassification),
      m_lExtLocationClassification(v.extLocationClassification),
      m_lExtStreetClassification(v.extStreetClassification),
      m_lExtHouseNoClassification(v.extHouseNoClassification),
      m_lExtAddressClassification(v.extAddressClassification), m_bTopScore(v.topScore),
      m_lCartavionCountryCode(v.cartavionCountryCode),
      m_lPostCodeCharacteristics(v.postCodeCharacteristics),
      m_lLocationCharacteristics(v.locationCharacteristics),
      m_lStreetCharacteristics(v.streetCharacteristics),
      m_lHouseNoCharacteristics(v.houseNoCharacteristics), m_lX(v.x), m_lY(v.y),
      m_lSearchFlags(v.searchFlags), m_strRefTable(v.refTable),
      m_llRefPointId(
          static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(v.idHigh)) << 32U) |
                               static_cast<uint32_t>(v.idLow))),
      m_lPopulation(v.population), m_bQueryWithoutHouseNo(v.queryWithoutHouseNo),
      m_bStreetWithoutLocation(v.streetWithoutLocation) {}

std::unique_ptr<ResultItem> ResultItem::CloneItem() const {
    auto copy = std::make_unique<ResultItem>();
    copy->CopyFrom(*this);
    return copy;
}

void ResultItem::CopyFrom(const ResultItem& source) {
    *this = source;
}

// Compares the id, the position, the address texts, the table and the country codes. Score, match
// count and classifications are left out, so items that differ only in these are duplicates.
bool ResultItem::IsDuplicateOf(const ResultItem& other) const {
    auto same = [](const ExtBSTR& a, const ExtBSTR& b) {
        return VarBstrCmp(a.Get(), b.Get(), LOCALE_USER_DEFAULT, 0) == VARCMP_EQ;
    };
    return m_llRefPointId == other.m_llRefPointId && m_lX == other.m_lX && m_lY == other.m_lY &&
           m_lCountry == other.m_lCountry && same(m_strPostCode, other.m_strPostCode) &&
           same(m_strLocation, other.m_strLocation) && same(m_strDistrict, other.m_strDistrict) &&
           same(m_strStreet, other.m_strStreet) && same(m_strHouseNo, other.m_strHouseNo) &&
           same(m_strRefTable, other.m_strRefTable) &&
           m_lCartavionCountryCode == other.m_lCartavionCountryCode;
}

namespace {

// The postcode as a search pattern: "." matches any character. The unknown postcode of
// Wiesbaden is stored as "....." and delivered as "6....".
Text PostCodePattern(ResultItem& result) {
    // This changes the result itself, not just the pattern, so the caller later receives the new
    // postcode.
    if (result.m_strPostCode == u"....." && Upper(ToU16(result.m_strLocation)) == u"WIESBADEN") {
        result.m_strPostCode = ToExt(u"6....");
    }
    Text pattern = ToU16(result.m_strPostCode);
    // Dots would split the postcode into words in Compare; with stars "6...." stays the single
    // word "6****".
    std::replace(pattern.begin(), pattern.end(), u'.', u'*');
    return pattern;
}

// The points and the word hits of one street comparison; both stay zero for a town-level result.
struct StreetMatch {
    int32_t score = 0;
    int32_t count = 0;
};

// Compares the query's street, without its house number, with the result's street. If it contains
// a street-type word, each of four spellings is tried in its place and the best one counts.
StreetMatch StreetCompare(const CSearchQuery& query, const ResultItem& result) {
    const Text resultStreet = ToU16(result.m_strStreet);
    if (resultStreet == kTownLevelStreet) {
        return {};
    }
    const Text normStreet = ToU16(query.m_strNormStreet);
    const Text s = SplitOffHouseNo(Upper(normStreet), nullptr);
    const int32_t weight =
        normStreet.empty() ? kStreetWeightWithoutStreet : kStreetWeightWithStreet;
    size_t at = Text::npos;
    size_t length = 0;
    // The ending is tested first because the table finds the short form only with a space after
    // it. That space keeps names such as "STRAND" from matching; with length 3 it stays in the
    // suffix.
    if (s.size() >= 3 && s.compare(s.size() - 3, 3, u"STR") == 0) {
        at = s.size() - 3;
        length = 3;
    } else {
        // The street-type word: its search text and its length in the street.
        constexpr std::array<std::pair<View, size_t>, 3> kTypeWords = {
            std::pair{View(u"STR "), size_t{3}},
            {View(u"STRA\u00DFE"), size_t{6}},
            {View(u"STRASSE"), size_t{7}}};
        for (const auto& [word, wordLength] : kTypeWords) {
            at = s.find(word);
            if (at != Text::npos) {
                length = wordLength;
                break;
            }
        }
    }
    StreetMatch best;
    if (at == Text::npos) {
        best.score = Compare(s, resultStreet, weight, true, false, false, false, best.count);
        return best;
    }
    const Text prefix = s.substr(0, at);
    const Text suffix = s.substr(at + length);
    bool first = true;
    // For "HAUPTSTR" and the result "HAUPTSTRASSE", the spelling "STR" is only contained in the
    // result and gives 10000 with count 1. "STRASSE" makes both equal and gives 20000 with count
    // 2, which is kept.
    for (const View spelling :
         {View(u"STR"), View(u"STR."), View(u"STRASSE"), View(u"STRA\u00DFE")}) {
        int32_t count = 0;
        Text candidate = prefix;
        candidate += spelling;
        candidate += suffix;
        const int32_t score =
            Compare(candidate, resultStreet, weight, true, false, false, false, count);
        // The first spelling is always taken, so its count survives even when no spelling scores.
        // On equal scores the higher count wins.
        if (first || score > best.score) {
            best = {score, count};
        } else if (score == best.score) {
            best.count = std::max(best.count, count);
        }
        first = false;
    }
    return best;
}

// Gives 100 points or none. The number comes from the query's normalised street, not from its
// house number field, and it counts only if the search marked the result as exact.
int32_t HouseNumberScore(const CSearchQuery& query, const ResultItem& result) {
    const Text resultStreet = ToU16(result.m_strStreet);
    if (query.m_strNormStreet.Length() == 0 || resultStreet.empty() ||
        resultStreet == kTownLevelStreet || result.m_bQueryWithoutHouseNo) {
        return 0;
    }
    Text number;
    SplitOffHouseNo(ToU16(query.m_strNormStreet), &number);
    if ((result.m_lSearchFlags & GCF_HNREXACT) == 0 && !number.empty()) {
        return 0;
    }
    const Text resultNumber = ToU16(result.m_strHouseNo);
    // A longer query number may carry an addition. If its range starts and ends at 12, it is
    // compared as "12", so a result with number 12 still matches.
    if (resultNumber.size() < number.size()) {
        int32_t firstNumber = 0;
        int32_t lastNumber = 0;
        ParseHouseNoRange(ToExt(number), &firstNumber, &lastNumber, nullptr, nullptr);
        if (firstNumber == lastNumber) {
            number = ToU16(ExtBSTR(firstNumber));
        }
    }
    return !number.empty() && resultNumber == number ? kHouseNumberWeight : 0;
}

} // namespace

// Adds to m_lScore and m_lMatchCount without resetting them, so each call on the same item adds
// again. The two "differs" flags are only ever set here, never cleared, and do not change the
// score.
int32_t ResultItem::ComputeScore(const CSearchQuery& query, bool exactCountry, bool exactPostCode) {
    const Text normCountry = ToU16(query.m_strNormCountry);
    if (exactCountry && !normCountry.empty() &&
        CountryTextOf(m_lCountry, query.m_lCountryCodeType) != normCountry) {
        m_bCountryDiffers = true;
    }
    const Text normPostCode = ToU16(query.m_strNormPostCode);
    ExtBSTR splitCountry;
    ExtBSTR splitPostCode;
    SplitPostCode(query.m_strNormPostCode, query.m_lCountryCodeType, &splitCountry, &splitPostCode);
    if (exactPostCode && !normPostCode.empty()) {
        const Text postCode = ToU16(m_strPostCode);
        // The result's postcode may begin with the query's or have one more leading zero: "1067"
        // accepts "01067". A query with a country part must equal the result after that part is
        // split off.
        const bool matches = postCode.starts_with(normPostCode) ||
                             (postCode.starts_with(u'0') && postCode.find(normPostCode) == 1) ||
                             (splitCountry.Length() != 0 && postCode == ToU16(splitPostCode)) ||
                             m_bTopScore;
        if (!matches) {
            m_bPostCodeDiffers = true;
        }
    }
    // A top result gets the fixed score and skips all comparisons, so its match count stays as it
    // was.
    if (m_bTopScore) {
        m_lScore = scoring::kTopScore;
        return m_lScore;
    }
    const int32_t queryCountry = CountryNumberOf(Upper(normCountry), query.m_lCountryCodeType);
    if (queryCountry != 0 && m_lCountry == queryCountry) {
        m_lScore += kCountryWeight;
    }
    const bool queryStreetEmpty = query.m_strNormStreet.Length() == 0;
    int32_t count = 0;
    // Words are tested both ways here, so the query "D-76131" still scores against "76131",
    // although "D" is not in the result.
    const int32_t postCodeScore =
        Compare(normPostCode, PostCodePattern(*this),
                queryStreetEmpty ? kPostCodeWeightWithoutStreet : kPostCodeWeightWithStreet, false,
                false, true, true, count);
    m_lScore += postCodeScore;
    const int32_t locationScore =
        Compare(ToU16(query.m_strNormLocation), Upper(ToU16(m_strLocation)), kLocationWeight, false,
                false, false, false, count);
    m_lScore += locationScore;

    // A town-level result answers a query without a street in full if the postcode is empty, or if
    // postcode and location both scored.
    const bool townLevel = queryStreetEmpty && m_strStreet == kTownLevelStreet;
    const bool full =
        townLevel && (normPostCode.empty() || (postCodeScore != 0 && locationScore != 0));
    Text streetNumber;
    SplitOffHouseNo(ToU16(query.m_strNormStreet), &streetNumber);
    // An empty district on both sides earns its weight only for such a full answer, or if the
    // query has neither a postcode nor a house number in either place.
    const bool emptyOk = full || (normPostCode.empty() && query.m_strNormHouseNo.Length() == 0 &&
                                  streetNumber.empty());
    m_lScore += Compare(ToU16(query.m_strNormDistrict), ToU16(m_strDistrict), kDistrictWeight,
                        emptyOk, full, false, false, count);
    m_lMatchCount += count;

    const StreetMatch street = StreetCompare(query, *this);
    m_lScore += street.score;
    m_lMatchCount += street.count;
    // A house number means nothing on the wrong street, so it is rated only after the street has
    // scored.
    if (street.score > 0) {
        m_lScore += HouseNumberScore(query, *this);
    }
    // Up to three more hits separate results with equal scores: address not corrected, street not
    // ignored, house number exact.
    if ((m_lSearchFlags & GCF_ADDRESSCORRECTED) == 0) {
        ++m_lMatchCount;
    }
    if ((m_lSearchFlags & GCF_STREETIGNORED) == 0) {
        ++m_lMatchCount;
    }
    if ((m_lSearchFlags & GCF_HNREXACT) != 0) {
        ++m_lMatchCount;
    }
    return m_lScore;
}

} // namespace geocoder
