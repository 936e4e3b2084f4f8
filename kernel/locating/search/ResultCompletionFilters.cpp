/*
 * Works on the entries of a result list through Collect, which looks at an entry or rewrites it,
 * and Judge, which may return kRemove. The postcode and first-word filters need both passes: Reset
 * clears what the last list left, Collect notes whether a preferred entry exists and Judge drops
 * the others, so all entries have to be collected before the first is judged. The remaining
 * filters remove nothing and write coordinates, score or flags straight into the entry. Typed text
 * comes from the input's words, picked by their field sets.
 */
#include "kernel/locating/search/ResultCompletionFilters.h"

#include <cmath>

#include "common/coord/GeoLib.h"
#include "kernel/locating/index/Preprocessor.h"
#include "kernel/locating/index/ResultAddress.h"
#include "kernel/locating/search/SearchInput.h"
#include "kernel/locating/search/SearchSettings.h"

namespace {

// The low 16 bits equal the input mask below, so names and typed words share those steps; only the
// upper half differs.
constexpr uint32_t kFirstWordEntrySteps = 0xFFFFF17Fu; // the signed mask -3713
constexpr uint32_t kFirstWordInputSteps = 0xF17F;
constexpr uint32_t kBonusSteps = 12;
constexpr int32_t kTownArgument = 4;
// -1 and not 0, because 0 points count in the average and pull it down, while this value leaves
// the part out.
constexpr int32_t kNoInputPoints = -1;

Utf8String WithoutBlanks(const Utf8String& text) {
    return text.ReplaceAll(Utf8String(" "), Utf8String());
}

// The typed words of a field, each followed by separator.
Utf8String InputText(const SearchInput* input, AddressFieldSet field, const char* separator) {
    // A word marked for several fields is taken as soon as one of them is in field.
    Utf8String text;
    if (input == nullptr) {
        return text;
    }
    for (int32_t i = 0; i < input->Words.Count(); ++i) {
        if (input->Words[i].fields.Intersects(field)) {
            text = text + input->Words[i].text + Utf8String(separator);
        }
    }
    return text;
}

// The words of text after the preprocessor's text steps and the given word steps.
WordList WordsOf(CPreprocessor* preprocessor, Utf8String text, uint32_t steps, int16_t language) {
    WordList words;
    if (preprocessor != nullptr) {
        // Rewrites the by-value copy, so the caller's name stays unchanged; it has to run before
        // Split, since the word steps below work on the finished list.
        preprocessor->Preprocess(text);
    }
    words.Split(text);
    if (preprocessor != nullptr) {
        preprocessor->ProcessWordList(steps, static_cast<uint16_t>(language), kTownArgument, words);
    }
    return words;
}

// (x, y) in map units converted to geodecimal degrees times 100000, rounded half away from
// zero.
void ToGeodecimal(double x, double y, int32_t scale, int32_t& outX, int32_t& outY) {
    double gx = 0;
    double gy = 0;
    // x and y come in by value and the outputs are written last, so source and target may be the
    // same entry fields, as in CoordinateOutputFilter.
    GeoLib::Convert(GeoLib::ckGRID, GeoLib::ckGEODECIMAL, x, y, &gx, &gy, &scale, nullptr);
    outX = static_cast<int32_t>(std::lround(gx));
    outY = static_cast<int32_t>(std::lround(gy));
}

} // namespace

// ExactPostcodeFilter --------------------------------------------------------------------------

bool ExactPostcodeFilter::Active() const {
    return m_settings != nullptr && m_settings->PostcodeExact;
}

int32_t ExactPostcodeFilter::Reset() {
    if (!Active()) {
        return 0;
    }
    m_bFound = false;
    // Joined without a separator, so a postcode typed as the two words "SW1A" and "1AA" becomes
    // "SW1A1AA", the form Matches gives an entry's postcode by removing its blanks.
    m_inputPostcode = WithoutBlanks(InputText(m_input, AddressFieldSet::P(), ""));
    return 0;
}

bool ExactPostcodeFilter::Matches(const ResultAddress& entry) const {
    // Not read again: the object keeps the entry's own preprocessing data in use until the
    // function returns, so it must stand before the first Preprocess call.
    const EntryPreprocessing data(m_pPreprocessor, entry);
    Utf8String postcode = entry.Names[niPostalCode];
    if (m_pPreprocessor != nullptr) {
        m_pPreprocessor->Preprocess(postcode);
    }
    return WithoutBlanks(postcode) == m_inputPostcode;
}

int32_t ExactPostcodeFilter::Collect(ResultAddress& entry) {
    // Without a typed postcode there is nothing to match exactly: a result without postcode
    // would "match" the empty input and every result with a postcode would go.
    if (Active() && !m_bFound && !m_inputPostcode.IsEmpty()) {
        m_bFound = Matches(entry);
    }
    return 0;
}

int32_t ExactPostcodeFilter::Judge(ResultAddress& entry) {
    // The comparison is made anew for each entry; if Collect met no match, m_bFound is false and
    // the whole list stays.
    if (Active() && m_bFound && !Matches(entry)) {
        return kRemove;
    }
    return 0;
}

// FirstWordFilter ------------------------------------------------------------------------------

bool FirstWordFilter::Active(const ResultAddress& entry) const {
    return m_settings != nullptr && m_settings->PreferFirstWordMatches &&
           entry.DetailLevel < dlPostcode;
}

int32_t FirstWordFilter::Reset() {
    m_preferred.clear();
    return 0;
}

int32_t FirstWordFilter::Collect(ResultAddress& entry) {
    if (!Active(entry)) {
        return 0;
    }
    const EntryPreprocessing data(m_pPreprocessor, entry);
    const bool district = !entry.MatchedNames[niCity2].IsEmpty();
    const Utf8String& name = district ? entry.MatchedNames[niCity2] : entry.MatchedNames[niCity];
    const int16_t language =
        district ? entry.MatchedNameLanguages[1] : entry.MatchedNameLanguages[0];
    const WordList words = WordsOf(m_pPreprocessor, name, kFirstWordEntrySteps, language);
    const WordList input = WordsOf(m_pPreprocessor, InputText(m_input, AddressFieldSet::T(), " "),
                                   kFirstWordInputSteps, entry.MatchedNameLanguages[0]);
    // Each typed town word is tried against the name from its front, and the walk goes past a word
    // only if that word is an affix. With "Bad" marked as affix, "Homburg" reaches the second word
    // of "Bad Homburg" and the entry is preferred; without the mark the walk ends at "Bad".
    for (int32_t i = 0; i < input.Count(); ++i) {
        for (int32_t k = 0; k < words.Count(); ++k) {
            if (words[k].text == input[i].text) {
                m_preferred.insert(entry.SerialNumber);
                break;
            }
            if (!words[k].affix) {
                break;
            }
        }
    }
    return 0;
}

int32_t FirstWordFilter::Judge(ResultAddress& entry) {
    // An empty set means that no town result matched, and then none is removed. Entries are
    // recognised by serial number, which must not change between Collect and Judge.
    if (Active(entry) && !m_preferred.empty() && m_preferred.count(entry.SerialNumber) == 0) {
        return kRemove;
    }
    return 0;
}

// CoordinateOutputFilter -----------------------------------------------------------------------

int32_t CoordinateOutputFilter::Collect(ResultAddress& entry) {
    // A result added without a position keeps "no position" rather than a made-up place.
    if (!(entry.CoordX == -1 && entry.CoordY == -1)) {
        // The cast to unsigned keeps coordinates with the top bit set positive: -256 is read as
        // 4294967040 and gives 16777215.0 map units. The fields are overwritten, so a second pass
        // over the entry would convert degrees as if they were map units.
        ToGeodecimal(static_cast<double>(static_cast<uint32_t>(entry.CoordX)) / 256.0,
                     static_cast<double>(static_cast<uint32_t>(entry.CoordY)) / 256.0, m_nScale,
                     entry.CoordX, entry.CoordY);
    }
    // Here one -1 is enough to skip the pair, whereas the position above is skipped only when both
    // values are -1.
    if (entry.AdminX != -1 && entry.AdminY != -1) {
        ToGeodecimal(static_cast<double>(static_cast<uint32_t>(entry.AdminX)),
                     static_cast<double>(static_cast<uint32_t>(entry.AdminY)), m_nScale,
                     entry.AdminX, entry.AdminY);
    }
    if (entry.StreetX != -1 && entry.StreetY != -1) {
        ToGeodecimal(static_cast<double>(static_cast<uint32_t>(entry.StreetX)),
                     static_cast<double>(static_cast<uint32_t>(entry.StreetY)), m_nScale,
                     entry.StreetX, entry.StreetY);
    }
    return 0;
}

// ClassificationScoreFilter --------------------------------------------------------------------

int32_t ClassificationPoints(int32_t classification) noexcept {
    // From 3 to 7 the points are (classification - 2) * 2; an unlisted value gives 0 and still
    // counts as a part.
    switch (classification) {
    case 2:
        return kNoInputPoints;
    case 3:
        return 2;
    case 4:
        return 4;
    case 5:
        return 6;
    case 6:
        return 8;
    case 7:
        return 10;
    default:
        return 0;
    }
}

int32_t ClassificationScoreFilter::Collect(ResultAddress& entry) {
    int32_t points[] = {ClassificationPoints(entry.PostalCodeClassification),
                        ClassificationPoints(entry.TownClassification),
                        ClassificationPoints(entry.StreetClassification)};
    // For this level a town or street with 0 points counts as full 10; a part without input keeps
    // its -1 and stays out.
    if (entry.DetailLevel == dlExtendedPostcode) {
        for (int32_t* p : {&points[1], &points[2]}) {
            *p = *p == 0 ? 10 : *p;
        }
    }
    int32_t n = 0;
    int32_t sum = 0;
    for (const int32_t p : points) {
        if (p != kNoInputPoints) {
            ++n;
            sum += p;
        }
    }
    // Percentage of the reachable points, cut to a whole number: classifications 7, 7 and 5 give
    // 10 + 10 + 6 = 26 of 30, so 86. With 2 as the last one only two parts count, 20 of 20, so
    // 100. No part at all gives 0 and avoids the division by zero.
    entry.TotalScore =
        n == 0 ? 0 : static_cast<int32_t>(static_cast<double>(sum) / (n * 10.0) * 100.0);
    // A score of 100 gets no extra point, which keeps the total within 100 and saves the word
    // comparison.
    if (entry.TotalScore + 1 > 100) {
        return 0;
    }
    const EntryPreprocessing data(m_pPreprocessor, entry);
    // The first typed town word.
    Utf8String first;
    if (m_input != nullptr) {
        for (int32_t i = 0; i < m_input->Words.Count(); ++i) {
            if (m_input->Words[i].fields.Intersects(AddressFieldSet::T())) {
                first = m_input->Words[i].text;
                break;
            }
        }
    }
    const auto firstWordAgrees = [&](const Utf8String& name) {
        WordList a;
        WordList b;
        a.Split(first);
        b.Split(name);
        if (m_pPreprocessor != nullptr) {
            const auto language = static_cast<uint16_t>(entry.MatchedNameLanguages[0]);
            for (WordList* words : {&a, &b}) {
                m_pPreprocessor->PreprocessWordList(*words);
                m_pPreprocessor->ProcessWordList(kBonusSteps, language, kTownArgument, *words);
            }
        }
        // The counts guard the access to the first words; a missing typed town word or an empty
        // name earns nothing.
        return a.Count() > 0 && b.Count() > 0 && a[0].text == b[0].text;
    };
    // Joined by "or", so agreement of both names still adds a single point.
    if (firstWordAgrees(entry.MatchedNames[niCity]) ||
        firstWordAgrees(entry.MatchedNames[niCity2])) {
        ++entry.TotalScore;
    }
    return 0;
}

// FieldCompletionFilter ------------------------------------------------------------------------

int32_t FieldCompletionFilter::Judge(ResultAddress& entry) {
    const auto lowered = [](const Utf8String& text) {
        std::string out = WithoutBlanks(text).CStr();
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return out;
    };
    const std::string typed = lowered(InputText(m_input, AddressFieldSet::P(), " "));
    const std::string postcode = lowered(entry.Names[niPostalCode]);
    // Counts bytes of the common prefix: typed "76131" against "76149" stops at the fourth and
    // gives 3.
    size_t same = 0;
    while (same < typed.size() && same < postcode.size() && typed[same] == postcode[same]) {
        ++same;
    }
    // Capped because the field has 8 bits; 256 would otherwise wrap to 0.
    entry.MatchingPostalCodeDigits = static_cast<uint8_t>(same > 255 ? 255 : same);
    if (entry.DetailLevel <= dlPostcode) {
        entry.HouseNrMode = 0;
    } else if (entry.DetailLevel >= dlHNrSection) {
        entry.HouseNrMode = 2;
    } else {
        // Only levels between postcode and house-number section need the database; an entry
        // without one is treated as a street without house numbers.
        const bool numbered = entry.Database != nullptr &&
                              entry.Database->StreetHasHouseNumbers(entry.StreetIndexHandle);
        entry.HouseNrMode = numbered ? 2 : 1;
    }
    return 0;
}
