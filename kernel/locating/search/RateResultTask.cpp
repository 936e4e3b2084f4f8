/*
 * Rates one candidate address against the search input and turns its total score into the task's
 * dynamic penalty. Execute takes one of two paths: with an input the task rates state, town,
 * postcode and street itself, without one it combines scores handed to it. Field-by-field input
 * gets its total from CombineFieldScores, while input given as one string gets it from
 * DetermineParetoRating, which also produces the word states and classes. The ratings write into
 * the shared ResultAddress and the street hit, and later steps read what earlier ones left there.
 * Accept hands the task to the factory only while it has hits.
 */
#include "kernel/locating/search/RateResultTask.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/LocatingStatistics.h"
#include "kernel/locating/index/PrimData.h"
#include "kernel/locating/search/ResultComparisons.h"
#include "kernel/locating/search/ResultFilter.h"
#include "kernel/locating/search/SearchInput.h"
#include "kernel/locating/search/SearchSettings.h"

namespace rating {

namespace {
// A street hit found with this value counts as a full 100 in CombineFieldScores, whatever street
// score was measured.
constexpr int32_t kCrossingStreet = 512;

// The value is compared as a whole, not as bits, so 3 does not qualify. Accepted and RateStreet
// test for the same three values in their own code and have to change together with this.
bool FoundByStreetSearch(int32_t foundBy) noexcept {
    return foundBy == 1 || foundBy == 2 || foundBy == 4;
}
} // namespace

namespace {

// A value of the 64-bit sums brought back to 32 bits, at the nearest end when it lies beyond.
int32_t Saturated(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

// Weights and the largest dynamic penalty are settings of the host: the sums and products
// over them are taken in 64 bits, so that large settings cannot overflow.
int32_t AdjustScore(int32_t score, int32_t w, int64_t W, int32_t minFieldScore) {
    // A field without weight adds nothing to the total, and returning here also keeps the division
    // by w below from dividing by zero.
    if (w == 0) {
        return score;
    }
    if (score >= minFieldScore && score == 100) {
        return score;
    }
    // A score below the minimum counts as no match at all: with a minimum of 60, a 55 goes on as
    // 0.
    if (score < minFieldScore) {
        score = 0;
    }
    // Caps a field that is not perfect so that its flaw costs the weighted total at least one
    // point. With w = 40 of W = 100 the quotient 2.5 rounds up to 3 and the cap is 97: a 99
    // becomes 97 and takes 1.2 points off the total, while an 80 stays 80. A very small share of
    // the weight can push the cap below zero, hence the clamp before the cast.
    const double quotient = std::ceil(static_cast<double>(W) / static_cast<double>(w));
    const auto cap = static_cast<int32_t>(
        std::clamp(std::trunc(100.0 - quotient), double{INT32_MIN}, double{INT32_MAX}));
    return score < cap ? score : cap;
}

int32_t ScoreToPenalty(int32_t score, int32_t maxDynamic) {
    if (score == 100) {
        return 0;
    }
    // Spreads the scores below 100 over 1 to maxDynamic. With maxDynamic = 51 a score of 80 gives
    // 20 * 50 / 100 + 1 = 11, a 0 gives 51, and a 99 still gives 1 because the division truncates
    // before the 1 is added, so an imperfect score stays apart from the 0 of a perfect one.
    // Negative results all become -1.
    const int64_t penalty = (int64_t{100} - score) * (int64_t{maxDynamic} - 1) / 100 + 1;
    return penalty < 0 ? -1 : Saturated(penalty);
}

int32_t TotalScore(int64_t E, int64_t W) {
    if (W == 0) {
        return 0;
    }
    // From 99 upwards the quotient is truncated, so that rounding cannot turn a flawed total into
    // 100: 9996 / 100 gives 99. Below that it is rounded, 9860 / 100 giving 99 and 9840 / 100
    // giving 98.
    const int64_t q = E / W;
    if (q >= 99) {
        return Saturated(q);
    }
    return Saturated(std::llround(static_cast<double>(E) / static_cast<double>(W)));
}

int32_t CombineFieldScores(const FieldScores& s, const CSearchSettings& settings) {
    // Weight 2 belongs to the postcode, 0 and 1 together to the town, 3 to the street. Town and
    // street drop out of W when they were not given, but the postcode keeps its weight then and
    // pulls the total down with its 0. It loses that weight only when the town level was found by
    // union, which counts the town as 100 instead.
    const int64_t wP = s.townByUnion ? 0 : settings.FieldWeights[2];
    const int64_t wT =
        s.townGiven ? int64_t{settings.FieldWeights[0]} + settings.FieldWeights[1] : 0;
    const int64_t wS = s.streetGiven ? settings.FieldWeights[3] : 0;
    const int64_t W = wT + wS + wP;
    const auto adjust = [&](int32_t score, int64_t w) {
        return AdjustScore(score, Saturated(w), W, settings.MinFieldScore);
    };
    const int32_t P = adjust(s.postcode, wP);
    const int32_t T = adjust(s.town, wT);
    const int32_t S = adjust(s.street, wS);
    const int32_t m = s.townByUnion ? 100 : T;
    int32_t h = 0;
    // A street that was given but not found keeps its weight in W while h stays 0, so the miss
    // costs its full share. With weights of 40 for the town, 20 for the postcode and 40 for the
    // street, and both others at 100, a missed street leaves 60 and a street rated 80 gives 92.
    if (s.hasStreetHit && s.streetGiven &&
        (FoundByStreetSearch(s.foundByStreet) || s.foundByStreet == kCrossingStreet)) {
        if (s.foundByStreet == kCrossingStreet) {
            h = 100;
        } else {
            h = s.streetByUnion ? 100 : S;
        }
    }
    const int64_t E = wS * h + wP * P + wT * m;
    return TotalScore(E, W);
}

} // namespace rating

RateResultTask::RateResultTask(bool townLevel) : ResultTask(townLevel) {
    GetLocatingStatistics().Increment(lcTaskRateResult);
}

// Decides whether the rated candidate may be passed on; the total score plays no part here. The
// street hit's score counts only if the street was given and found by street search, not by union.
// A house number score of -1 means there is no such hit and never rejects: with a minimum of 60 a
// 55 fails and a -1 passes.
bool RateResultTask::Accepted() const {
    const int32_t minimum = GetSettings() != nullptr ? GetSettings()->MinFieldScore : 0;
    if (m_scores.hasStreetHit &&
        (m_scores.foundByStreet == 1 || m_scores.foundByStreet == 2 ||
         m_scores.foundByStreet == 4) &&
        m_scores.streetGiven && !m_scores.streetByUnion && m_nStreetHitScore < minimum) {
        return false;
    }
    return !(m_nHouseNrHitScore >= 0 && m_nHouseNrHitScore < minimum);
}

// Returns -4018 before rating anything when the address or the settings are missing, or when there
// is neither an input nor a set of given scores. A candidate that is rated but rejected still
// returns 0; it differs by its score, its penalty and not being passed on.
int32_t RateResultTask::Execute() {
    StatisticsTimer timer(lcTimeRateResult);
    GetLocatingStatistics().Increment(lcTaskRateResultExecuted);
    ResultAddress* address = Address();
    if (address == nullptr || GetSettings() == nullptr ||
        (m_pInput == nullptr && !m_bScoresGiven)) {
        return -4018;
    }
    const CSearchSettings& settings = *GetSettings();
    if (m_pInput != nullptr) {
        return ExecuteWithInput(*address, settings);
    }
    if (m_nStateScore != 100 && m_bStateGiven && settings.RegionCheckState) {
        // A state that contradicts the input drops the candidate.
        address->TotalScore = 0;
        // Without hits Accept returns 0 and never calls the factory, so the candidate ends here.
        // Its total of 0 still goes into the penalty below.
        Hits().Clear();
    } else {
        address->TotalScore = rating::CombineFieldScores(m_scores, settings);
        if (Accepted()) {
            PassOn();
        }
    }
    SetDynamicPenalty(rating::ScoreToPenalty(address->TotalScore, settings.PenaltyMaxDynamic));
    return 0;
}

// The task's own preprocessor goes before the one of the input. The result can be null, in which
// case RateTown and DetermineParetoRating split and compare the texts as they are.
CPreprocessor* RateResultTask::RatingPreprocessor() const noexcept {
    if (CPreprocessor* own = Preprocessor()) {
        return own;
    }
    return m_pInput != nullptr ? m_pInput->Preprocessor : nullptr;
}

int32_t RateResultTask::ExecuteWithInput(ResultAddress& address, const CSearchSettings& settings) {
    // Whole-address input takes its total score from the words rated together. Field by field
    // the words' states and classes are for the result list alone, and they are determined
    // last: the field ratings neither read them nor change the names and languages they are
    // made of.
    if (settings.SingleFieldInput) {
        DetermineParetoRating();
    }
    // Has to run before the ratings: RatePostcode and RateStreet return 0 at once when the flags
    // set here say that their field was not given.
    DetermineSetInputFields();
    address.GivenFlags = {m_bCity, m_bCity2, m_bPostcode, m_bStreet, m_bHouseNr};
    if (settings.SingleFieldInput) {
        // The whole address came in one string: its words were rated together.
        PassOn();
    } else if (CompareState() != 100 && !m_pInput->State.IsEmpty() && settings.RegionCheckState) {
        address.TotalScore = 0;
        Hits().Clear();
    } else {
        // Starts from fresh scores, so that none set on the task earlier can slip into the total.
        m_scores = rating::FieldScores();
        m_scores.town = RateTown();
        m_scores.postcode = RatePostcode();
        m_scores.street = RateStreet();
        const TemporaryResultAddress& chain = Result();
        if (chain.HouseNr != nullptr) {
            address.HouseNrMatch = ToWordCompareResult(chain.HouseNr->Match);
        }
        m_scores.townGiven = m_bCity || m_bCity2;
        m_scores.streetGiven = m_bStreet;
        m_scores.townByUnion = chain.TownLevelByUnion;
        m_scores.streetByUnion = chain.StreetByUnion;
        m_scores.hasStreetHit = chain.Street != nullptr;
        m_scores.foundByStreet = address.FoundByStreet;
        // Read only after RateStreet, which replaces the score in the street hit with the one it
        // measured. Taken earlier, Accepted would judge the street by its score from the index
        // search.
        m_nStreetHitScore = chain.Street != nullptr ? chain.Street->Match.Score : -1;
        m_nHouseNrHitScore = chain.HouseNr != nullptr ? chain.HouseNr->Match.Score : -1;
        address.TotalScore = rating::CombineFieldScores(m_scores, settings);
        if (Accepted()) {
            PassOn();
        }
    }
    // The penalty is in place before the outlook is asked, since that question is put about this
    // very task.
    SetDynamicPenalty(rating::ScoreToPenalty(address.TotalScore, settings.PenaltyMaxDynamic));
    // Word states and classes are costly and do not change the total here, so with an outlook they
    // are skipped for a candidate that has no hits or that would be pruned on arrival. Without an
    // outlook they are determined for every candidate that gets this far. Single-field input had
    // them made at the start.
    if (!settings.SingleFieldInput &&
        (m_pOutlook == nullptr ||
         (Hits().GetCount() != 0 && !m_pOutlook->EntryPrunedOnArrival(*this)))) {
        DetermineParetoRating();
    }
    return 0;
}

// Picks the input street that this candidate was searched with. Modes 0 and 1 use the plain street
// field, other modes an entry of StreetFields. The result is null if no entry exists for the mode,
// and RateStreet then rates the street 0.
CAddressStringField* RateResultTask::StreetField() const {
    const int32_t mode = StreetHNrCombinationMode();
    if (mode == 0 || mode == 1) {
        return &m_pInput->Street;
    }
    // Bit 8 is ignored in the lookup unless it is the only one set: mode 10 looks up entry 2,
    // while mode 8 would become 0 and so looks up entry 8. GivenInputFields follows the same rule,
    // and the two must agree on the field.
    const int32_t cleared = mode & ~8;
    StreetInputField* field = m_pInput->StreetFields.Find(cleared != 0 ? cleared : mode);
    return field != nullptr ? &field->Street : nullptr;
}

namespace rating {

// Tells which input fields count as given for this chain, which decides the weights that enter the
// total. Both the rating and ScoreCeiling ask here, so the estimate and the later score rest on
// the same flags.
GivenFields GivenInputFields(const CSearchTask& chain, SearchInput& input) {
    GivenFields given;
    const TownInputVariant* variant = chain.InputVariant();
    // A chain that swapped or split the town input is judged by the town and town part of its
    // variant, as long as one of the variant's two lowest mode bits is set. Otherwise the two city
    // fields decide. The postcode comes from the input in both cases.
    if (chain.SwapAndSplitMode() != CSearchTask::kNoSwapAndSplitMode && variant != nullptr &&
        (variant->SwapAndSplitMode & 3) != 0) {
        given.city = !variant->Town.IsEmpty();
        given.city2 = !variant->TownPart.IsEmpty();
    } else {
        given.city = !input.City.IsEmpty();
        given.city2 = !input.City2.IsEmpty();
    }
    given.postcode = !input.Postcode.IsEmpty();
    const int32_t mode = chain.StreetHNrCombinationMode();
    if (mode == 0 || mode == 1) {
        given.street = !input.Street.IsEmpty();
        given.houseNr = !input.HouseNumber.IsEmpty();
        return given;
    }
    const int32_t cleared = mode & ~8;
    if (const StreetInputField* field = input.StreetFields.Find(cleared != 0 ? cleared : mode)) {
        given.street = !field->Street.IsEmpty();
        given.houseNr = !field->HouseNumber.IsEmpty();
    }
    return given;
}

// Gives the highest total the chain could still reach, by running the same combination with every
// given field at its best. It holds for the street hit and union flags the chain has at the time
// of the call. With weights of 40 for the town, 20 for the postcode and 40 for the street, a chain
// with a street hit but no postcode given gets 80, and one with a postcode but no hit for the
// given street gets 60.
int32_t ScoreCeiling(const CSearchTask& chain, SearchInput& input,
                     const CSearchSettings& settings) {
    constexpr int32_t kNoCeiling = 100;
    // With a negative weight a better field score would lower the total, so full scores would no
    // longer give an upper limit. Single-field totals do not come from these weights at all.
    if (settings.SingleFieldInput || std::any_of(settings.FieldWeights, settings.FieldWeights + 4,
                                                 [](int32_t weight) { return weight < 0; })) {
        return kNoCeiling;
    }
    const GivenFields given = GivenInputFields(chain, input);
    const TemporaryResultAddress& hits = chain.Result();
    FieldScores best;
    best.town = 100;
    best.postcode = given.postcode ? 100 : 0;
    best.street = 100;
    best.townGiven = given.city || given.city2;
    best.streetGiven = given.street;
    best.townByUnion = hits.TownLevelByUnion;
    best.streetByUnion = hits.StreetByUnion;
    best.hasStreetHit = hits.Street != nullptr;
    // Whatever found the street, its part is then at most 100, the crossing's.
    best.foundByStreet = kCrossingStreet;
    return std::min(kNoCeiling, CombineFieldScores(best, settings));
}

} // namespace rating

void RateResultTask::DetermineSetInputFields() {
    const StatisticsTimer timer(lcTimeDetermineSetInputFields);
    // The flags are cleared first, so that a task without input reports no field as given rather
    // than keeping older flags.
    m_bCity = m_bCity2 = m_bPostcode = m_bStreet = m_bHouseNr = false;
    if (m_pInput == nullptr) {
        return;
    }
    const rating::GivenFields given = rating::GivenInputFields(*this, *m_pInput);
    m_bCity = given.city;
    m_bCity2 = given.city2;
    m_bPostcode = given.postcode;
    m_bStreet = given.street;
    m_bHouseNr = given.houseNr;
}

// Returns 100 when the input names no state, so that a missing state never counts against a
// candidate. ExecuteWithInput drops the candidate for anything other than exactly 100, if the
// settings ask for the state check.
int32_t RateResultTask::CompareState() {
    ResultAddress& address = *Address();
    if (m_pInput->State.IsEmpty()) {
        return 100;
    }
    // A request of the result's state (lower case, one blank between words, trimmed) that the
    // input's state field compares with itself, as a whole.
    RegionPrimData record;
    record.Name = resultfields::StateName(address);
    CRegionField request;
    request.SetFromRegionRecord(record);
    CPreprocessor* preprocessor = RatingPreprocessor();
    request.Preprocess(preprocessor, ppsLOWERCASE | ppsSEPARATORS | ppsTRIM);
    FieldMatch result;
    // A failed comparison counts as a contradicting state, not as an unknown one.
    if (m_pInput->State.Compare(preprocessor, request, comparemethod::kWhole, 0, 0, &result) < 0) {
        return 0;
    }
    return result.Score;
}

// Compares the words of the input town with those of the candidate's city, second city name and
// parent city in one go. The match is left in the address for the result, and its score is
// returned for the total. The input must be set, which ExecuteWithInput ensures.
int32_t RateResultTask::RateTown() {
    const StatisticsTimer timer(lcTimeRateTown);
    using namespace resultfields;
    ResultAddress& address = *Address();
    CPreprocessor* preprocessor = RatingPreprocessor();
    const auto language = static_cast<uint16_t>(MatchedCityLanguage(address));
    constexpr uint32_t kSteps = 0xF17F;
    constexpr int32_t kTownArgument = 128;
    WordList input;
    Utf8String city = MatchedCityName(address);
    Utf8String city2 = MatchedCity2Name(address);
    if (preprocessor != nullptr) {
        // The input's town words and the candidates' names recur: taken from the memo.
        PreprocessingMemo& memo = m_pInput->RatingMemo;
        input = memo.TownWords(*preprocessor, m_pInput->Town.ProcessedText(), kSteps, language,
                               kTownArgument);
        city = memo.Preprocessed(*preprocessor, city);
        city2 = memo.Preprocessed(*preprocessor, city2);
    } else {
        input.SplitInto(m_pInput->Town.ProcessedText(), AddressFieldSet::T());
    }
    WordList result;
    // The blank goes in only between two names that exist: with an empty city the second name
    // stands alone, without a leading blank.
    Utf8String joined = city;
    if (!city2.IsEmpty()) {
        joined = joined.IsEmpty() ? city2 : joined + " " + city2;
    }
    const Utf8String parent =
        address.ParentCityName != city ? address.ParentCityName : Utf8String();
    if (preprocessor != nullptr) {
        result = m_pInput->RatingMemo.TownNameWords(*preprocessor, joined, parent, kSteps, language,
                                                    kTownArgument);
    } else {
        result.SplitIfNotEmpty(joined, AddressFieldSet::T());
        result.SplitIfNotEmpty(parent, AddressFieldSet::T());
    }
    CombinedWordMatcher matcher;
    matcher.SetRetryWithoutCommonAffixes(true);
    matcher.SetMergePostcodeWords(false);
    matcher.SetOrderWeight(0);
    matcher.SetUnmatchedWeightPercent(GetSettings()->MissingWordFactor);
    WordCompareResult compared;
    matcher.CompareMultiWord(input, result, true, GetSettings()->MinFieldScore, &compared, true);
    address.TownMatch = compared;
    return compared.score;
}

// Rates the postcode twice in some cases. The first comparison fills the match stored in the
// address, and a second one, made beside a street, works on a local copy that supplies only the
// returned score.
int32_t RateResultTask::RatePostcode() {
    const StatisticsTimer timer(lcTimeRatePostcode);
    if (!m_bPostcode) {
        return 0;
    }
    ResultAddress& address = *Address();
    const CSearchSettings& settings = *GetSettings();
    CPreprocessor* preprocessor = RatingPreprocessor();
    ComparePostcode(preprocessor, address, *m_pInput, settings.MinPostcodeScore);
    address.PostcodeMatch.method = address.FoundByPostcode;
    WordCompareResult compared = address.PostcodeMatch;
    const int32_t* w = settings.FieldWeights;
    // The postcode has to be strictly heavier than each of the other four weights. With 20, 20,
    // 40, 30, 10 it outweighs them and the first comparison stands; with 40 for the street as well
    // it does not, and beside a street the second comparison follows.
    const bool postcodeOutweighs = w[2] > w[0] && w[2] > w[1] && w[2] > w[3] && w[2] > w[4];
    if (Result().Street != nullptr && !postcodeOutweighs) {
        // Beside a street the representative postcode earns no malus of its own; a postcode
        // alternative keeps its own maluses.
        CPostcodeField& field = PostcodeFieldOf(address, *m_pInput);
        if (&field != &m_pInput->Postcode) {
            ComparePostcodeWith(preprocessor, field, address, settings.MinPostcodeScore, compared);
            return compared.score;
        }
        // The field belongs to the input and is used again for the next candidates, so its maluses
        // are saved, compared with the last one at 0, and put back. Leaving between the two
        // SetMaluses calls would change the ratings of later candidates.
        CPostcodeField::Maluses saved;
        field.GetMaluses(saved.missing0, saved.space, saved.numerical, saved.lengthDifference,
                         saved.repPostcode);
        field.SetMaluses(saved.missing0, saved.space, saved.numerical, saved.lengthDifference, 0);
        ComparePostcodeWith(preprocessor, field, address, settings.MinPostcodeScore, compared);
        field.SetMaluses(saved.missing0, saved.space, saved.numerical, saved.lengthDifference,
                         saved.repPostcode);
    }
    return compared.score;
}

int32_t RateResultTask::RateStreet() {
    const StatisticsTimer timer(lcTimeRateStreet);
    ResultAddress& address = *Address();
    IndexHit* street = Result().Street;
    const int32_t foundBy = address.FoundByStreet;
    CAddressStringField* field = StreetField();
    // A crossing ends here too and returns 0, with the hit's score untouched; CombineFieldScores
    // gives it its 100 without looking at this value.
    if (street == nullptr || !(foundBy == 1 || foundBy == 2 || foundBy == 4) || !m_bStreet ||
        field == nullptr) {
        return 0;
    }
    // The language of the hit itself goes first; the address is asked only when the hit carries
    // none.
    const int16_t language = street->Language == kNoNameLanguage
                                 ? resultfields::StreetNameLanguage(address)
                                 : static_cast<int16_t>(street->Language);
    // One search meets the same few street names: the request is made once for each.
    CPreprocessor* preprocessor = RatingPreprocessor();
    const CAddressStringField& request = m_pInput->RatingMemo.StreetRequest(
        preprocessor, resultfields::MatchedStreetName(address), language, 0xF17F, 0x9C);
    const int32_t minimum = GetSettings()->MinFieldScore;
    // The numbers and sections of one street compare its name again and again.
    const WordCompareResult compared = m_pInput->RatingMemo.StreetComparison(
        preprocessor, *field, resultfields::MatchedStreetName(address), language, minimum, [&] {
            WordCompareResult best = ToWordCompareResult(street->Match);
            BestFieldCompare(preprocessor, *field, request, best, minimum);
            return best;
        });
    // Only the score is taken from the comparison, since that may have been made for another hit
    // with the same street name. The other details of StreetMatch come from this hit, which is why
    // the score is written into it before the conversion.
    street->Match.Score = compared.score;
    address.StreetMatch = ToWordCompareResult(street->Match);
    return compared.score;
}

namespace {

// Each word run alone through the affix step; every word that comes out is one entry with the
// index of its source word.
std::vector<GroupedWord> Grouped(const WordList& words, CPreprocessor* preprocessor,
                                 PreprocessingMemo* memo, uint16_t streetLanguage,
                                 uint16_t townLanguage) {
    // Words go through one at a time because the source of each part would be lost if the whole
    // list were processed at once. If word 1 of two is split in two, the entries carry the indexes
    // 0, 1, 1. A word marked as street at all is handled as street, with that language and field
    // type.
    std::vector<GroupedWord> grouped;
    for (int32_t i = 0; i < words.Count(); ++i) {
        const bool street = words[i].fields.Intersects(AddressFieldSet::S());
        const uint16_t language = street ? streetLanguage : townLanguage;
        const int32_t fieldType = street ? 32 : 4;
        WordList one;
        if (preprocessor != nullptr && memo != nullptr) {
            one = memo->ProcessedWord(*preprocessor, words[i], ppsAFFIXES, language, fieldType);
        } else {
            one.Append(words[i]);
            if (preprocessor != nullptr) {
                preprocessor->ProcessWordList(ppsAFFIXES, language, fieldType, one);
            }
        }
        for (int32_t k = 0; k < one.Count(); ++k) {
            grouped.push_back({i, one[k]});
        }
    }
    return grouped;
}

} // namespace

// Rates the candidate word by word and stores a state and a class for each word. For single-field
// input this also sets the total score, so it must run before the penalty is worked out; field by
// field the total is left alone. In both cases input ends up as the list whose positions the
// states are matched to at the end.
void RateResultTask::DetermineParetoRating() {
    const StatisticsTimer timer(lcTimeDetermineParetoRating);
    using namespace resultfields;
    ResultAddress& address = *Address();
    const CSearchSettings& settings = *GetSettings();
    address.WordStates.clear();
    address.WordClasses.clear();
    CPreprocessor* preprocessor = RatingPreprocessor();
    // The input and the names of one town recur from candidate to candidate: what the
    // preprocessor made of them is taken from the search's memo.
    PreprocessingMemo* memo = m_pInput != nullptr ? &m_pInput->RatingMemo : nullptr;
    const auto preprocess = [&](Utf8String text) {
        if (preprocessor != nullptr && memo != nullptr) {
            return memo->Preprocessed(*preprocessor, text);
        }
        if (preprocessor != nullptr) {
            preprocessor->Preprocess(text);
        }
        return text;
    };
    constexpr uint32_t kSteps = 0xF17F;
    constexpr uint32_t kFieldSteps = 0xF16F;
    const auto cityLanguage = static_cast<uint16_t>(MatchedCityLanguage(address));
    const auto streetLanguage = static_cast<uint16_t>(MatchedStreetLanguage(address));
    std::vector<int32_t> states;
    WordList input;
    if (settings.SingleFieldInput) {
        uint16_t language = cityLanguage;
        int32_t argument = 4;
        // dlCity2 is excluded by name, so the test does not depend on where that level stands in
        // relation to dlStreet.
        const bool withStreet = address.DetailLevel != dlCity2 && address.DetailLevel >= dlStreet;
        if (address.DetailLevel == dlCity2) {
            language = static_cast<uint16_t>(MatchedCity2Language(address));
        } else if (withStreet) {
            language = streetLanguage;
            argument = 32;
        }
        // The candidate's names as the rating compares them.
        const auto candidateWords = [&]() {
            const Utf8String postcode = preprocess(PostalCode(address));
            const Utf8String city = preprocess(MatchedCityName(address));
            const Utf8String city2 = preprocess(MatchedCity2Name(address));
            const Utf8String parent = preprocess(address.ParentCityName);
            WordList result;
            result.SplitIfNotEmpty(postcode, AddressFieldSet::P());
            if (parent != city) {
                result.SplitIfNotEmpty(parent, AddressFieldSet::T());
            }
            result.SplitIfNotEmpty(city, AddressFieldSet::T());
            result.SplitIfNotEmpty(city2, AddressFieldSet::T());
            if (withStreet) {
                result.SplitIfNotEmpty(preprocess(MatchedStreetName(address)),
                                       AddressFieldSet::S());
            }
            return result;
        };
        // Words that carry none of these field marks take no part in the rating and get no state.
        for (int32_t i = 0; i < Words().Count(); ++i) {
            if (Words()[i].fields.Intersects(AddressFieldSet::PTSHA())) {
                input.Append(Words()[i]);
            }
        }
        const auto rate = [&](const WordList& result, PreprocessingMemo::ListRating& rating) {
            WordList names = result;
            // The processed input words are kept beside the states, because processing can change
            // how many words there are and each state belongs to a processed word.
            if (preprocessor != nullptr && memo != nullptr) {
                // The input words are the same for every candidate of the search.
                rating.input =
                    memo->ProcessedList(*preprocessor, input, kSteps, language, argument);
                preprocessor->ProcessWordList(kSteps, language, argument, names);
            } else if (preprocessor != nullptr) {
                rating.input = input;
                preprocessor->ProcessWordList(kSteps, language, argument, rating.input);
                preprocessor->ProcessWordList(kSteps, language, argument, names);
            } else {
                rating.input = input;
            }
            CombinedWordMatcher matcher;
            // Candidate after candidate the same input words meet the same town, postcode and
            // type words.
            matcher.SetKeepAnswers(true);
            matcher.SetRetryWithoutCommonAffixes(false);
            matcher.SetMergePostcodeWords(true);
            matcher.SetOrderWeight(0);
            WordCompareResult compared;
            matcher.CompareAndClassify(rating.input, names, true, settings.MinFieldScore, &compared,
                                       rating.states);
            rating.score = compared.score;
        };
        // The candidates of one search bring the same names again and again (the numbers of
        // one street, its sections): each combination is rated once, and found again by the
        // names as the candidate carries them.
        if (preprocessor != nullptr && memo != nullptr) {
            // Two lookups are nested here. The outer one goes by the names as the candidate
            // carries them and saves preparing them; only when it has no answer are the words
            // built and looked up as lists, so that candidates whose names differ but prepare to
            // the same words can share one rating.
            const PreprocessingMemo::ListRating& rating = memo->RatedCandidate(
                *preprocessor, input,
                {PostalCode(address), MatchedCityName(address), MatchedCity2Name(address),
                 address.ParentCityName, withStreet ? MatchedStreetName(address) : Utf8String()},
                withStreet, kSteps, language, argument, settings.MinFieldScore,
                [&]() -> const PreprocessingMemo::ListRating& {
                    const WordList result = candidateWords();
                    return memo->RatedLists(
                        *preprocessor, input, result, kSteps, language, argument,
                        settings.MinFieldScore,
                        [&](PreprocessingMemo::ListRating& made) { rate(result, made); });
                });
            // The rating is a reference into the memo, so words and states are copied and the kept
            // entry stays whole for the next candidate. The branch below owns its rating and can
            // move them out.
            input = rating.input;
            states = rating.states;
            address.TotalScore = rating.score;
        } else {
            PreprocessingMemo::ListRating rating;
            rate(candidateWords(), rating);
            input = std::move(rating.input);
            states = std::move(rating.states);
            address.TotalScore = rating.score;
        }
    } else {
        WordList result;
        const auto add = [&](WordList& list, const Utf8String& text, AddressFieldSet mask,
                             uint16_t language, int32_t argument) {
            if (preprocessor != nullptr && memo != nullptr) {
                list.AppendAllWithFields(
                    memo->PreprocessedWords(*preprocessor, text, kFieldSteps, language, argument),
                    mask);
                return;
            }
            WordList words;
            Utf8String unused;
            if (preprocessor != nullptr) {
                preprocessor->PreprocessText(text, kFieldSteps, language, argument, unused, words);
            } else {
                words.Split(text);
            }
            list.AppendAllWithFields(words, mask);
        };
        Utf8String inputPostcode;
        m_pInput->Postcode.GetUnprocessedText(inputPostcode);
        // The candidate's postcode joins the comparison only if the input has one; otherwise it
        // would stand there as a word without a counterpart. Blanks are removed on both sides, so
        // that "12 345" and "12345" are the same single word.
        if (!m_pInput->Postcode.IsEmpty()) {
            const auto withoutBlanks = [](const Utf8String& text) {
                return text.ReplaceAll(Utf8String(" "), Utf8String());
            };
            input.SplitIfNotEmpty(preprocess(withoutBlanks(inputPostcode)), AddressFieldSet::P());
            result.SplitIfNotEmpty(preprocess(withoutBlanks(PostalCode(address))),
                                   AddressFieldSet::P());
        }
        add(input, m_pInput->Town.ProcessedText(), AddressFieldSet::T(), cityLanguage, 4);
        const Utf8String city = preprocess(MatchedCityName(address));
        const Utf8String parent = preprocess(address.ParentCityName);
        // A parent city equal to the city would put the same words into the list twice.
        if (parent != city) {
            add(result, parent, AddressFieldSet::T(), cityLanguage, 4);
        }
        add(result, city, AddressFieldSet::T(), cityLanguage, 4);
        add(result, preprocess(MatchedCity2Name(address)), AddressFieldSet::T(), cityLanguage, 4);
        if (!m_pInput->Street.ProcessedText().IsEmpty()) {
            WordList street;
            for (int32_t i = 0; i < m_pInput->Street.StandardWords().Count(); ++i) {
                const WordRecord& word = m_pInput->Street.StandardWords()[i];
                bool digitWord = false;
                for (const Utf8String& digits : m_pInput->DigitWords) {
                    // Compares over the shorter of the two lengths, so either may be the beginning
                    // of the other: with the digits "12" both "12a" and "1" are left out of the
                    // street words, while "13" stays.
                    const int32_t n = std::min(word.text.Length(), digits.Length());
                    digitWord = digitWord || word.text.Left(n) == digits.Left(n);
                }
                if (!digitWord) {
                    street.Append(word);
                }
            }
            add(input, street.Join(), AddressFieldSet::S(), streetLanguage, 32);
            add(result, preprocess(MatchedStreetName(address)), AddressFieldSet::S(),
                streetLanguage, 32);
        }
        CombinedWordMatcher matcher;
        matcher.SetRetryWithoutCommonAffixes(true);
        matcher.SetMergePostcodeWords(false);
        matcher.SetOrderWeight(0);
        matcher.SetUnmatchedWeightPercent(settings.MissingWordFactor);
        static const std::set<Utf8String> kNone;
        const std::set<Utf8String>& ignorable =
            preprocessor != nullptr ? preprocessor->GetIntersectionSeparatorSet() : kNone;
        WordCompareResult compared;
        std::vector<GroupedWord> inputEntries =
            Grouped(input, preprocessor, memo, streetLanguage, cityLanguage);
        // The score in compared is not used, so the total made from the field ratings stands. Only
        // the states are taken from this comparison.
        matcher.ClassifyGroupedWords(
            inputEntries, Grouped(result, preprocessor, memo, streetLanguage, cityLanguage),
            ignorable, settings.MinFieldScore, &compared, states, Result().Crossing != nullptr);
    }
    address.WordStates = states;
    for (size_t i = 0; i < states.size(); ++i) {
        // A state beyond the end of the input list belongs to no input word and is treated as not
        // street-only.
        const bool streetOnly = i < static_cast<size_t>(input.Count()) &&
                                input[static_cast<int32_t>(i)].fields.IsStreetOnly();
        CategoryFlags flags;
        // ParetoFilter holds two sets of four flags: the first for words in general, the second,
        // from index 4, for words that can only be street.
        std::copy_n(settings.ParetoFilter + (streetOnly ? 4 : 0), 4, flags.flags);
        address.WordClasses.push_back(MapCategory(flags, states[i]));
    }
}

// A candidate dropped for its state has no hits left and is finished here with 0, without the
// factory hearing of it.
int32_t RateResultTask::Accept(CTaskFactory& factory) {
    if (Hits().GetCount() == 0) {
        return 0;
    }
    return factory.VisitRateResult(*this);
}
