/*
 * Turns the engine's keyed results into result records and decides which of them become rows.
 * ConvertResult does the work for one result and also checks for a cancel; CollectAll keeps
 * whatever it converts, CollectSuggestions copies only the address text, and ReduceResults merges
 * repeats and applies the house number range and best-match rules. A non-zero status ends a
 * conversion run at once, leaving rows already appended in the output vectors, so callers must
 * ignore those after a failure. Exact matches go to a second list beside the normal results.
 */
#include "kernel/geoquery/LocatingResultConversion.h"

#include "common/coord/TransformFailure.h"
#include "interfaces/map/MapInterfaces.h"
#include "kernel/geoquery/CountryTables.h"
#include "kernel/geoquery/HouseNumber.h"
#include "platform/base/Utf.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <tuple>

namespace geoquery {

namespace {

// Shares the non-zero failure path of the conversion loops, so a cancel ends them like an error.
constexpr int32_t kCancelled = -1;
constexpr size_t kSuggestionCharacters = 40;
constexpr int32_t kRegionCodeType = 3;

constexpr int32_t kLevelCity = 3;
constexpr int32_t kLevelCity2 = 4;
constexpr int32_t kLevelStreet = 6;
constexpr int32_t kLevelHNrSection = 7;
constexpr int32_t kLevelInterpolated = 9;
constexpr int32_t kLevelExtendedPostcode = 13;

constexpr int32_t kFlagExtendedPostcode = 0x8000;
// Side B contains the bit of side A (0x6000 = 0x4000 + 0x2000). Testing 0x4000 is therefore true
// for both; only 0x2000 tells them apart.
constexpr int32_t kFlagSideB = 0x6000;
constexpr int32_t kFlagSideA = 0x4000;
constexpr int32_t kFlagStructure1 = 0x40;
constexpr int32_t kFlagStructure2 = 0x20;
constexpr int32_t kFlagApproximate = 1;

// Reads values of one result and remembers the last failing status.
class Reader {
public:
    explicit Reader(const LocatingEngineResult& result) : m_result(result) {}

    // A failed read yields 0 and does not stop the conversion; the failure surfaces through Status
    // at the end.
    int32_t Long(const char* key) {
        int32_t value = 0;
        Note(m_result.GetLong(key, value));
        return value;
    }
    std::u16string Text(const char* key) {
        std::string value;
        Note(m_result.GetString(key, value));
        return platform::base::Utf8ToUtf16(value);
    }
    int32_t Status() const noexcept { return m_status; }

private:
    void Note(int32_t status) {
        // A later success does not erase an earlier failure.
        if (status != 0) {
            m_status = status;
        }
    }

    const LocatingEngineResult& m_result;
    int32_t m_status = 0;
};

bool Cancelled(const ResultCollection& collection) {
    return collection.cancelled != nullptr && collection.cancelled->load();
}

// The C library's reading of a decimal integer: leading white space and a sign, digits up to
// the first other character; 0 without digits.
int32_t LeadingInteger(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // Limiting after each digit keeps the 64-bit product from overflowing however long the
        // text is. "12a" gives 12, " -5" gives -5 and a number beyond the range gives INT32_MAX.
        value = std::min<int64_t>(value * 10 + (text[i] - u'0'), INT32_MAX);
    }
    return static_cast<int32_t>(negative ? -value : value);
}

// The fields that make two results equal.
auto GroupKey(const CLocatingResultRecord& r) {
    // The house number belongs to the key, so numbers 10 and 12 of one street are not repeats. The
    // texts are views into the record, so the key must be compared before the record is filled
    // again.
    return std::make_tuple(r.m_countryCode, r.m_postalCode.View(), r.m_city.View(),
                           r.m_city2.View(), r.m_street.View(), r.m_houseNr.View());
}

CandidateAddress CandidateOf(const CLocatingResultRecord& r) {
    CandidateAddress candidate;
    candidate.countryCode = r.m_countryCode;
    candidate.postcode = std::u16string(r.m_postalCode.View());
    candidate.town = std::u16string(r.m_city.View());
    candidate.townPart = std::u16string(r.m_city2.View());
    candidate.street = std::u16string(r.m_street.View());
    candidate.houseNumber = std::u16string(r.m_houseNr.View());
    return candidate;
}

} // namespace

// Overwrites the record field by field, so callers can reuse one record for a whole list. Returns
// 0 only if all the values it asked for could be read; otherwise the last failing status,
// kCancelled or kUnplacedResult. The artificial mark is read only when the caller asks for it.
int32_t ConvertResult(const ResultCollection& collection, CLocatingResultRecord& record,
                      const LocatingEngineResult& result, bool* artificial) {
    if (Cancelled(collection)) {
        return kCancelled;
    }
    Reader read(result);
    bool approximate = false;
    record.m_city.Set(read.Text("City"));
    record.m_city2.Set(read.Text("City2"));
    std::u16string postcode = read.Text("PostalCode");
    if (postcode.find(u'*') != std::u16string::npos) {
        // A '*' in the postcode becomes '.', and the row is marked approximate: "12*" is stored as
        // "12.".
        std::replace(postcode.begin(), postcode.end(), u'*', u'.');
        approximate = true;
    }
    record.m_postalCode.Set(postcode);
    record.m_street.Set(read.Text("Street"));
    record.m_houseNr.Set(read.Text("HouseNr"));

    POINT point{read.Long("CoordX"), read.Long("CoordY")};
    // Without a transform the engine's coordinates are stored unchanged.
    if (collection.transform != nullptr) {
        const HRESULT converted = collection.transform->Trans(cfGEODECIMAL, cfMERCATOR, &point, 1);
        if (FAILED(converted)) {
            // The reason is written for the caller before the conversion is abandoned, because the
            // status alone does not carry it.
            if (collection.failure != nullptr) {
                *collection.failure = u"the results cannot be placed on the map: " +
                                      coord::TransformFailureReason(converted);
            }
            return kUnplacedResult;
        }
    }
    record.m_x = point.x;
    record.m_y = point.y;

    const int32_t level = read.Long("DetailLevel");
    record.m_detailLevel = level;
    // Positions of these three levels count as approximate, as does a masked postcode at any
    // level.
    if (level == kLevelCity || level == kLevelStreet || level == kLevelHNrSection) {
        approximate = true;
    }
    record.m_detailLevel9 = level == kLevelInterpolated;

    const std::u16string state = read.Text("State");
    // The state is tried first because its code also holds the region. Only if it is empty or
    // unknown does the plain country decide.
    uint16_t code = state.empty() ? 0 : CountryCodeOfText(state, kRegionCodeType);
    if (code == 0) {
        code = CountryCodeOfText(read.Text("Country"), collection.countryCodeType);
    }
    record.m_countryCode = static_cast<int16_t>(code);

    // Both halves become unsigned before they are joined. Otherwise a negative low half would be
    // sign-extended over the high one: high 1 and low -1 must give 0x1FFFFFFFF.
    const auto high = static_cast<uint32_t>(read.Long("IDHigh"));
    const auto low = static_cast<uint32_t>(read.Long("IDLow"));
    record.m_handle = static_cast<int64_t>((uint64_t{high} << 32) | low);

    int32_t flags = 0;
    if (level == kLevelExtendedPostcode) {
        flags |= kFlagExtendedPostcode;
    }
    flags |= read.Long("HouseNr.Side") != 0 ? kFlagSideB : kFlagSideA;
    const int32_t structure = read.Long("HouseNr.Structure");
    if (structure == 1) {
        flags |= kFlagStructure1;
    } else if (structure == 2) {
        flags |= kFlagStructure2;
    }
    if (approximate) {
        flags |= kFlagApproximate;
    }
    // The cast keeps the 16 bits, but 0x8000 makes the stored value negative, so test it with a
    // mask and not by comparing size.
    record.m_searchFlags = static_cast<int16_t>(flags);

    record.m_classification = read.Long("Classification");
    record.m_addressClassification = read.Long("AddressClassification");
    record.m_postalCodeClassification = read.Long("PostalCode.Classification");
    record.m_townClassification = read.Long("Town.Classification");
    record.m_streetClassification = read.Long("Street.Classification");
    record.m_houseNrClassification = read.Long("HouseNr.Classification");
    record.m_foundByCity = read.Long("FoundBy.City");
    record.m_foundByCity2 = read.Long("FoundBy.City2");
    record.m_foundByPostcode = read.Long("FoundBy.Postcode");
    record.m_foundByStreet = read.Long("FoundBy.Street");
    record.m_foundByHouseNr = read.Long("FoundBy.HouseNr");
    record.m_population = read.Long("Population");
    record.m_townCharacteristics = read.Long("Town.Characteristics");
    record.m_streetCharacteristics = read.Long("Street.Characteristics");
    record.m_postalCodeCharacteristics = read.Long("PostalCode.Characteristics");
    record.m_houseNrCharacteristics = read.Long("HouseNr.Characteristics");

    if (artificial != nullptr) {
        *artificial = read.Long("ArtificialTownCharacterization") == 1 &&
                      (level == kLevelCity || level == kLevelCity2);
    }
    // One missing field is enough to fail the result, and with it the search.
    return read.Status();
}

int32_t CollectSuggestions(std::span<const LocatingEngineResult* const> list,
                           std::vector<CLocatingResultRecord>& results) {
    CLocatingResultRecord record;
    results.reserve(results.size() + list.size());
    for (const LocatingEngineResult* result : list) {
        std::string text;
        result->GetString("Address", text);
        std::u16string address = platform::base::Utf8ToUtf16(text);
        // The limit counts UTF-16 units, so it is applied after the conversion from UTF-8.
        if (address.size() > kSuggestionCharacters) {
            address.resize(kSuggestionCharacters);
        }
        record.m_city.Set(address);
        results.push_back(record);
    }
    return 0;
}

// Order and number of the results are kept, repeats and artificial towns included.
int32_t CollectAll(const ResultCollection& collection,
                   std::span<const LocatingEngineResult* const> list,
                   std::vector<CLocatingResultRecord>& results) {
    results.reserve(results.size() + list.size());
    CLocatingResultRecord record;
    for (const LocatingEngineResult* result : list) {
        if (const int32_t status = ConvertResult(collection, record, *result); status != 0) {
            return status;
        }
        results.push_back(record);
    }
    return 0;
}

// Makes one pass over the results in engine order. A result must get past the artificial, repeat
// and distinct-street tests before it can be an exact match, and then past the range test to reach
// results. Merging and the distinct-street test rely on equal results being neighbours.
int32_t ReduceResults(const ResultCollection& collection,
                      std::span<const LocatingEngineResult* const> list,
                      std::vector<CLocatingResultRecord>& results,
                      std::vector<CLocatingResultRecord>& preferred) {
    const auto count = static_cast<int32_t>(list.size());
    // An explicit house number takes precedence over the one derived from the street.
    const std::u16string& requested =
        collection.houseNumber.empty() ? collection.derivedHouseNumber : collection.houseNumber;
    int32_t inLow = -1;
    int32_t inHigh = -1;
    if (!requested.empty()) {
        HouseNumberRange(requested, &inLow, &inHigh);
    }
    CLocatingResultRecord b;
    CLocatingResultRecord other;

    // Range selection needs a real range: "10-14" read as 10 and 14 qualifies, a single number
    // does not. The loop below switches it off as soon as one result has another street.
    bool rangeMode = count > 1 && inLow > 0 && inHigh > 0 && inLow != inHigh;
    if (rangeMode) {
        if (const int32_t status = ConvertResult(collection, b, *list[0]); status != 0) {
            return status;
        }
        for (int32_t k = 1; k < count && rangeMode; ++k) {
            if (const int32_t status = ConvertResult(collection, other, *list[k]); status != 0) {
                return status;
            }
            rangeMode = other.m_street.View() == b.m_street.View();
        }
    }

    results.reserve(results.size() + list.size());
    int32_t groupEnd = -1;
    int32_t chosen = -1;
    // The previous key of the distinct-streets test starts empty: a first result without
    // postcode, town, town part and street equals it and is left out like a repeat.
    std::u16string previousPostcode, previousCity, previousCity2, previousStreet;
    int32_t best = INT_MAX;
    std::optional<CLocatingResultRecord> candidate;
    bool candidateTaken = false;
    bool watching = true;
    std::u16string firstTown;
    const bool bestMatch = (collection.flags & kSearchFlagBestMatch) != 0;
    const bool distinctStreets = (collection.flags & kSearchFlagDistinctStreets) != 0;
    const bool streetMode = distinctStreets && !collection.sent.street.empty();

    for (int32_t j = 0; j < count; ++j) {
        bool artificial = false;
        if (const int32_t status = ConvertResult(collection, b, *list[j], &artificial);
            status != 0) {
            return status;
        }
        // An artificial town is dropped before the run logic, so it never becomes the kept member.
        if (artificial) {
            continue;
        }
        // Of a run of equal results one is kept: a town-level member without street, else the
        // first.
        if (j > groupEnd) {
            int32_t rememberedLevel = b.m_detailLevel;
            for (int32_t k = j + 1; k < count; ++k) {
                bool otherArtificial = false;
                if (const int32_t status =
                        ConvertResult(collection, other, *list[k], &otherArtificial);
                    status != 0) {
                    return status;
                }
                if (GroupKey(other) != GroupKey(b)) {
                    break;
                }
                groupEnd = k;
                // Only the first suitable member is chosen, and none if the run already starts at
                // town level. With levels 4, 3, 3 and no street, chosen becomes the second: the
                // first is skipped here, the third in the branch below.
                if (chosen < 0 && !otherArtificial && other.m_street.View().empty() &&
                    other.m_detailLevel == kLevelCity && rememberedLevel != kLevelCity) {
                    chosen = k;
                    rememberedLevel = kLevelCity;
                }
            }
            // A better member follows, so j is dropped and the chosen one is let through when the
            // loop reaches it.
            if (chosen >= 0) {
                continue;
            }
        } else {
            // j lies inside a run already examined. Only the chosen member passes; resetting both
            // markers prepares for the next run.
            if (j == groupEnd) {
                groupEnd = -1;
            }
            if (j != chosen) {
                continue;
            }
            chosen = -1;
        }

        if (distinctStreets) {
            // Compares with the last result that passed this test, so only neighbouring repeats
            // are dropped.
            if (b.m_postalCode.View() == previousPostcode && b.m_city.View() == previousCity &&
                b.m_city2.View() == previousCity2 && b.m_street.View() == previousStreet) {
                continue;
            }
            // These are copies because b is filled again in the next round.
            previousPostcode = b.m_postalCode.View();
            previousCity = b.m_city.View();
            previousCity2 = b.m_city2.View();
            previousStreet = b.m_street.View();
            // The row now stands for the whole street. The number is cleared only after the run
            // comparison above, which needs it.
            b.m_houseNr.Set(u"");
        }

        // Looks for one town row that can stand for the whole list. It survives only if the
        // results seen here share one town, have no street, and exactly one lacks a town part:
        // parts "", "A", "B" leave the first, while a second "" cancels it.
        if (bestMatch && watching) {
            if (firstTown.empty()) {
                firstTown = b.m_city.View();
            }
            if (b.m_city.View() != firstTown || !b.m_street.View().empty()) {
                watching = false;
                candidate.reset();
            } else if (!candidate) {
                if (b.m_city2.View().empty() && !candidateTaken) {
                    candidate = b;
                    // Stays set after a reset, so a third row without town part cannot become the
                    // candidate.
                    candidateTaken = true;
                }
            } else if (b.m_city2.View().empty()) {
                candidate.reset();
            }
        }

        const SentAddress& sent = collection.sent;
        // An exact match needs a sent postcode, a sent town or town part, and a town part in the
        // result. It is stored before the range test, so a row dropped there can still be
        // preferred.
        if (!sent.postcode.empty() && (!sent.town.empty() || !sent.townPart.empty()) &&
            !b.m_city2.View().empty() &&
            IsExactMatch(sent, CandidateOf(b), collection.countryCodeType, streetMode)) {
            preferred.push_back(b);
        }

        if (rangeMode) {
            if (b.m_houseNr.View().empty()) {
                // Rows without house number are kept only until the first number inside the range
                // turns up.
                if (best != INT_MAX) {
                    continue;
                }
            } else {
                int32_t low = -1;
                int32_t high = -1;
                HouseNumberRange(b.m_houseNr.View(), &low, &high, u"-");
                int32_t rank = 0;
                bool out = false;
                // A result without a range of its own is ranked by its leading number. For a
                // request of 10 to 14, "12a" ranks 12 and "16" is out.
                if (low < 1 || high < 1 || low == high) {
                    rank = LeadingInteger(b.m_houseNr.View());
                    out = rank == 0 || rank < inLow || rank > inHigh;
                } else {
                    // A result range is out only if it lies wholly beside the requested one. Read
                    // as 8 to 12 against 10 to 14 it overlaps and ranks 10, the first requested
                    // number it covers.
                    out = (low < inLow && high < inLow) || (low > inHigh && high > inHigh);
                    rank = std::max(low, inLow);
                }
                if (out) {
                    if (best != INT_MAX) {
                        continue;
                    }
                    // While nothing inside the range has been found, results outside it are kept
                    // with the worst rank, as a fallback.
                    rank = INT_MAX;
                }
                if (rank > best) {
                    continue;
                }
                // A lower rank discards what was collected so far, equal ranks stay together.
                // Ranks 12, 11, 13, 11 leave the two rows with 11.
                if (rank < best) {
                    results.clear();
                }
                best = rank;
            }
        }
        results.push_back(b);
    }
    if (candidate) {
        // The single town row replaces all normal results; the exact matches are not touched.
        results.assign(1, *candidate);
    }
    return 0;
}

} // namespace geoquery
