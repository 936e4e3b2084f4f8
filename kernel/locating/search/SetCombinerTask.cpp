/*
 * Searches an input of several words one word at a time and joins the hits into one list of
 * candidates. RunCombiner drives it: RunWordCombination prepares the shared m_wordQuery and runs
 * either an intersection, which keeps the entries that fit the words together, or a union, which
 * collects the hits of the searched words. Where the first pass leaves something unfound, a second
 * pass with another query flag adds its candidates. The list may then be filtered, in union mode
 * also extended with modified candidates, and ends in the task's hit set. The single-word searches
 * reuse m_wordQuery, so its flags must be set before they run.
 */
#include "kernel/locating/search/SetCombinerTask.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "common/log/LogClient.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/IndexDatabase.h"
#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/search/SearchSettings.h"

namespace {

constexpr const char* kChannel = "ZudoradaZev";
constexpr int32_t kFuzzyMethodBit = 4;
constexpr uint32_t kCountFloor = 120;
constexpr uint32_t kCountCeiling = 2500;

constexpr LevelSearchKind kTownStreet{ttTownStreetSearch,
                                      false,
                                      true,
                                      "City.Street.SN",
                                      "City.Street.SP",
                                      "City.Street.MN",
                                      "City.Street.MP",
                                      lcTaskStreetSearchCreated};
// Differs from kTownStreet in the task type alone.
constexpr LevelSearchKind kCrossingStreetCombiner{ttCrossingStreetSearch,
                                                  false,
                                                  true,
                                                  "City.Street.SN",
                                                  "City.Street.SP",
                                                  "City.Street.MN",
                                                  "City.Street.MP",
                                                  lcTaskStreetSearchCreated};

// The better of two compare results: an exact one, else the higher score.
bool IsBetterMatch(const FieldMatch& x, const FieldMatch& y) {
    if ((x.Exact != 0) != (y.Exact != 0)) {
        return x.Exact != 0;
    }
    return x.Score > y.Score;
}

// All bits of the mask must be present, not just one of them; an empty mask is contained in every
// set.
bool Contains(AddressFieldSet fields, AddressFieldSet mask) {
    return (fields.Bits() & mask.Bits()) == mask.Bits();
}

} // namespace

// True for an empty word as well, since no byte contradicts it. Only the ASCII digits count.
bool IsDigitsOnly(const Utf8String& word) {
    for (const char* p = word.CStr(); *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
    }
    return true;
}

// The result keeps the entry of x but the weaker of the two matches: if x scores 90 and y 70,
// neither exact, it is x's entry with score 70. An ANY hit in y (handle 0) says nothing about
// quality and leaves x's match alone. Argument order therefore decides which entry survives.
Candidate CombineCandidates(const Candidate& x, const Candidate& y) {
    Candidate combined = x;
    if (y.Hit.HandleId != 0 && IsBetterMatch(x.Hit.Match, y.Hit.Match)) {
        combined.Hit.Match = y.Hit.Match;
    }
    // Each word keeps the lower of its two states. The double bound covers candidates whose state
    // lists differ in length.
    for (size_t i = 0; i < combined.WordStates.size() && i < y.WordStates.size(); ++i) {
        combined.WordStates[i] = std::min(combined.WordStates[i], y.WordStates[i]);
    }
    return combined;
}

SetCombinerTask::SetCombinerTask(const LevelSearchKind& kind, AddressFieldSet fieldMask)
    : LevelSearchTask(kind), m_fieldMask(fieldMask) {}

void SetCombinerTask::Dump(int16_t indent) const {
    LevelSearchTask::Dump(indent);
    LogFormat(kChannel, loglevel::Detail, "%*s%s", static_cast<int>(indent), "",
              m_bIntersectionMode ? "IntersectionSearch" : "UnionSearch");
}

void SetCombinerTask::SetIntersectionMode(bool on) {
    m_bIntersectionMode = on;
    // The mode is mirrored in the result record, which CSearchTask::CopyFrom copies to follow-ups,
    // so both must change together.
    Result().StreetByUnion = !on;
}

bool SetCombinerTask::SingleFieldInput() const {
    return GetSettings() != nullptr && GetSettings()->SingleFieldInput;
}

int32_t SetCombinerTask::RunCombiner() {
    GetLocatingStatistics().Increment(lcTaskExecutedLevelSearch);
    const StatisticsTimer timer(lcActParetoMultiwordSearch);
    CandidateList candidates;
    WordList words = Words();
    if (words.IsEmpty()) {
        IndexSearchQuery query;
        // The qualified call picks the base class's query even if a derived class overrides
        // BuildQuery. Its text is split only when the task carries no words of its own.
        LevelSearchTask::BuildQuery(query);
        words.Split(query.GetText());
    }
    RunWordCombination(words, candidates);

    const CSearchSettings* settings = GetSettings();
    const bool* flags = settings != nullptr ? settings->ParetoFilter : nullptr;
    const ParetoFlags town = ParetoFlags::FromSettings(flags, 0);
    const ParetoFlags street = ParetoFlags::FromSettings(flags, 1);
    if (m_bIntersectionMode) {
        // Other task types pass their intersection on unfiltered whatever its size; for town
        // streets the filter starts only above the limit.
        if (GetTaskType() == ttTownStreetSearch) {
            if (candidates.Size() <= kUnfilteredCandidateLimit) {
                GetLocatingStatistics().Increment(lcTaskUnfiltered);
            } else {
                candidates.ParetoFilter(town, street, words);
                GetLocatingStatistics().Increment(lcTaskParetoFiltered);
            }
        }
    } else if (!IsTimedOut()) {
        // Reached in union mode with time left. After a timeout the modifying and filtering are
        // skipped and the candidates go into the hit set as they were combined.
        const bool fuzzy = settings != nullptr && (settings->SearchMethods & kFuzzyMethodBit) != 0;
        CandidateList modified;
        // The binary search goes first; the fuzzy one follows only if it is enabled and the binary
        // run gave nothing or matched numeric words alone.
        const auto modify = [&]() {
            m_pModifier->SetSearchType(searchtype::kBinary);
            m_pModifier->Run(candidates, modified);
            if ((modified.OnlyNumericWordsFound() || modified.IsEmpty()) && fuzzy) {
                m_pModifier->SetSearchType(searchtype::kFuzzy);
                m_pModifier->Run(candidates, modified);
            }
        };
        // The order decides what gets modified: in this mode only the candidates that survive the
        // filter, otherwise all of them, including those the filter drops afterwards.
        if (settings != nullptr && settings->SingleFieldInputMode3) {
            candidates.ParetoFilter(town, street, words);
            modify();
        } else {
            modify();
            candidates.ParetoFilter(town, street, words);
        }
        // The modified candidates are filtered among themselves before they are appended; no
        // filter runs over the joined list.
        modified.ParetoFilter(town, street, words);
        candidates.Append(modified);
        modified.Clear();
    }
    candidates.ToHitSet(Hits().Hits(), GetTaskType() != ttTownStreetSearch);
    candidates.Clear();
    return 0;
}

void SetCombinerTask::RunWordCombination(const WordList& words, CandidateList& output) {
    // Built once for all words. SingleWordSearch replaces only the text and the fuzzy variant, so
    // the flags set below hold for each word of the pass.
    LevelSearchTask::BuildQuery(m_wordQuery);
    WordList ordered = words;
    if (m_bIntersectionMode) {
        // Only the intersection checks a word against what the words before it left, so only it
        // profits from sorting; the union keeps the input order. The caller's list stays
        // unchanged, as the sort works on a copy.
        ordered.SortByLength();
    }
    m_wordQuery.SetOverrideFlag(1);
    m_wordQuery.SetLanguageFilter(1);
    {
        const StatisticsTimer timer(lcActParetoWithoutAffixes);
        RunSearch(ordered, output);
    }
    if (output.DropUnfound(m_wordQuery)) {
        // Only the entries of the languages in which nothing was found, now with affixes.
        m_wordQuery.SetOverrideFlag(0);
        const StatisticsTimer timer(lcActParetoWithAffixes);
        // A separate list is needed because IntersectionSearch clears or replaces its output,
        // which would lose the candidates of the first pass.
        CandidateList second;
        RunSearch(ordered, second);
        output.Append(second);
    }
}

void SetCombinerTask::RunSearch(const WordList& words, CandidateList& output) {
    if (m_bIntersectionMode) {
        IntersectionSearch(words, output);
    } else {
        UnionSearch(words, output);
    }
}

int32_t SetCombinerTask::SingleWordSearch(const Utf8String& word, IndexHitSet& hits) {
    const CSearchSettings* settings = GetSettings();
    m_wordQuery.SetText(word);
    m_wordQuery.SetFuzzyVariant(settings != nullptr && settings->EnableNewFuzzy ? 1 : 0);
    const bool street = GetTaskType() == ttTownStreetSearch;
    GetLocatingStatistics().Increment(street ? lcTaskStreetSingleWordSearches
                                             : lcTaskTownSingleWordSearches);
    const StatisticsTimer timer(street ? lcTimeTownStreetSingleWordSearch
                                       : lcTimeTownSingleWordSearch);
    return RunLevelSearch(hits);
}

void SetCombinerTask::WordSearch(const Utf8String& word, int32_t index, int32_t count,
                                 const EarlierWords* earlier, CandidateList& list, bool& found) {
    IndexHitSet hits;
    SingleWordSearch(word, hits);
    // Taken before the filter below, so it tells whether the search returned anything at all, not
    // whether the list received a candidate.
    found = !hits.IsEmpty();
    // The set's order is the hit order, so the list comes out sorted.
    for (const IndexHit& hit : hits) {
        if (earlier != nullptr && !earlier->CanMeet(hit, *this)) {
            continue;
        }
        Candidate candidate;
        candidate.Init(index, count);
        candidate.Hit = hit;
        // Only this word's state is set; the states of the other words are merged in later by
        // CombineCandidates. The index relies on Init having made room for count words.
        candidate.WordStates[static_cast<size_t>(index)] =
            hit.Match.Exact != 0 ? wmEXACT : wmASTERISK;
        list.PushBack(std::move(candidate));
    }
}

// Prepares lookup tables over the candidates so far. For candidates 40 (with substitute 12), 25
// and 17 (without), alternatives becomes {12, 0, 0}, handles {17, 25, 40} and substitutes {12}.
SetCombinerTask::EarlierWords::EarlierWords(const CandidateList& candidates,
                                            SetCombinerTask& combiner) {
    alternatives.reserve(candidates.Size());
    for (const Candidate& q : candidates) {
        const uint32_t alternative = combiner.AlternativeHandle(q.Hit.HandleId);
        // Zeros are stored too and this vector is never sorted, because MergeIntersect reads it by
        // candidate position.
        alternatives.push_back(alternative);
        handles.push_back(q.Hit.HandleId);
        if (alternative != 0) {
            substitutes.push_back(alternative);
        }
        // Handle 0 marks an ANY hit, which matches by language instead of by entry.
        if (q.Hit.HandleId == 0) {
            anyLanguages.push_back(q.Hit.Language);
        }
    }
    // CanMeet looks these up by binary search, which needs sorted ranges.
    for (auto* sorted : {&handles, &substitutes}) {
        std::sort(sorted->begin(), sorted->end());
    }
    std::sort(anyLanguages.begin(), anyLanguages.end());
}

// Must let through every hit that MergeIntersect could pair; one kept needlessly only costs a
// comparison there, while one dropped wrongly would lose a result. A change to the pairing rules
// has to be made in both places.
bool SetCombinerTask::EarlierWords::CanMeet(const IndexHit& hit, SetCombinerTask& combiner) const {
    // The cases of MergeIntersect: the same entry, an ANY hit of the language on either side,
    // or an entry that stands for the other.
    if (hit.HandleId == 0 || std::binary_search(handles.begin(), handles.end(), hit.HandleId) ||
        std::binary_search(substitutes.begin(), substitutes.end(), hit.HandleId) ||
        std::binary_search(anyLanguages.begin(), anyLanguages.end(), hit.Language)) {
        return true;
    }
    // Looked up last, so the hit's own substitute is fetched only when the binary searches have
    // failed.
    const uint32_t alternative = combiner.AlternativeHandle(hit.HandleId);
    return alternative != 0 && std::binary_search(handles.begin(), handles.end(), alternative);
}

void SetCombinerTask::IntersectionSearch(const WordList& words, CandidateList& output) {
    const int32_t count = words.Count();
    for (int32_t k = 0; k < count; ++k) {
        // After the first word only the hits that can meet a candidate of the words before
        // become candidates: a frequent word (a street type) finds most streets of the town,
        // of which the longer words before it have left a few.
        std::optional<EarlierWords> earlier;
        // The query never keeps the handles beyond this word, also when its search throws.
        struct WantedOnlyHere {
            IndexSearchQuery& query;
            // Declared after earlier and so destroyed before it: the query drops its pointer while
            // the vector of handles still exists.
            ~WantedOnlyHere() { query.SetWantedHandles(nullptr); }
        } wantedOnlyHere{m_wordQuery};
        if (k > 0) {
            earlier.emplace(output, *this);
            // Without substitutes and ANY hits those are the hits of the earlier candidates'
            // entries, which the index can hand on alone.
            if (!HasAlternativeHandles() && earlier->anyLanguages.empty()) {
                m_wordQuery.SetWantedHandles(&earlier->handles);
            }
        }
        CandidateList found;
        bool anyHit = false;
        WordSearch(words[k].text, k, count, earlier ? &*earlier : nullptr, found, anyHit);
        // One word without hits empties the whole intersection, whatever the words before it
        // found.
        if (!anyHit) {
            output.Clear();
            return;
        }
        // There is nothing to intersect with yet, so the first word's candidates become the
        // starting list.
        if (k == 0) {
            output.Swap(found);
            continue;
        }
        // The alternatives were computed from output at the top of this pass; output must not
        // change in between, or positions and candidates no longer agree.
        MergeIntersect(output, found, earlier->alternatives);
        // No later word can bring back a candidate, so the remaining searches are spared.
        if (output.IsEmpty()) {
            return;
        }
    }
}

void SetCombinerTask::MergeIntersect(CandidateList& output, const CandidateList& next,
                                     const std::vector<uint32_t>& alternatives) {
    CandidateList previous;
    // The earlier candidates move aside so that output can be rebuilt from the pairs while they
    // are still being read.
    previous.Swap(output);
    output.Clear();
    // From the first earlier candidate that next holds as well, every pair counts as shared.
    size_t firstShared = previous.Size();
    for (size_t j = 0; j < previous.Size(); ++j) {
        if (next.ContainsHit(previous[j])) {
            firstShared = j;
            break;
        }
    }
    for (const Candidate& n : next) {
        const uint32_t alternative = AlternativeHandle(n.Hit.HandleId);
        const bool nShared = previous.ContainsHit(n);
        for (size_t j = 0; j < previous.Size(); ++j) {
            const Candidate& q = previous[j];
            // Sharing makes the pairing stricter: a shared pair must agree in language as well as
            // in handle. With four earlier candidates and firstShared 2, an n that previous lacks
            // pairs with candidates 0 and 1 in any language, but with 2 and 3 only in its own. If
            // nothing is shared, firstShared equals the size and the handle alone decides.
            const bool inPrevious = nShared || j >= firstShared;
            if (n.Hit.HandleId == q.Hit.HandleId &&
                (!inPrevious || n.Hit.Language == q.Hit.Language)) {
                // Both orders are added because each keeps the hit of its first argument; if the
                // languages differ, both remain represented.
                output.PushBack(CombineCandidates(n, q));
                output.PushBack(CombineCandidates(q, n));
            } else if ((q.Hit.HandleId != 0 && q.Hit.HandleId == alternative) ||
                       (q.Hit.HandleId == 0 && q.Hit.Language == n.Hit.Language)) {
                // The new hit survives, being the more specific side: it stands for q's entry, or
                // q is an ANY hit. If n is 12 with substitute 40 and q is 40, the result carries
                // handle 12. The next branch is the mirror image and keeps q.
                output.PushBack(CombineCandidates(n, q));
            } else if ((n.Hit.HandleId == 0 && n.Hit.Language == q.Hit.Language) ||
                       (n.Hit.HandleId != 0 && n.Hit.HandleId == alternatives[j])) {
                output.PushBack(CombineCandidates(q, n));
            }
        }
    }
    // The pairs arrive in loop order, grouped by the new word's hits, so the hit order is restored
    // before the next word is merged.
    output.SortByHitOrder();
}

void SetCombinerTask::UnionSearch(const WordList& words, CandidateList& output) {
    std::vector<WordFrequency> classes(static_cast<size_t>(words.Count()));
    // Word frequencies matter only for single-field input outside town street searches; there they
    // decide which words are searched fully, for exact hits only, or not at all.
    const bool classify = SingleFieldInput() && GetTaskType() != ttTownStreetSearch;
    if (classify) {
        DetermineWordClasses(words, classes);
    }
    std::vector<IndexHitSet> hits;
    bool onlyNumeric = false;
    const bool found = SearchWords(words, classes, hits, onlyNumeric);
    // With single-field input the work goes on even if no word was found, because SearchWords may
    // have added extra hits. Otherwise output is left untouched.
    if (found || SingleFieldInput()) {
        BuildCandidates(hits, output);
        output.SetOnlyNumericWordsFound(onlyNumeric);
        output.MergeByHandle();
        if (classify) {
            output.KeepLastWordCandidates();
        }
    }
}

bool SetCombinerTask::SearchWords(const WordList& words, const std::vector<WordFrequency>& classes,
                                  std::vector<IndexHitSet>& hits, bool& onlyNumeric) {
    const auto count = static_cast<size_t>(words.Count());
    hits.clear();
    // Leaves room for the one extra set that may be appended, so the filled sets need not be
    // moved.
    hits.reserve(count + 1);
    hits.resize(count);
    bool found = false;
    bool numeric = true;
    bool accepted = false;
    for (size_t i = 0; i < count; ++i) {
        const WordRecord& word = words[static_cast<int32_t>(i)];
        const int32_t wordClass = i < classes.size() ? classes[i].Class : WordFrequency::kSearch;
        // A passed-over word keeps its empty set, so that position i in hits still means word i.
        if (!Contains(word.fields, m_fieldMask) || wordClass == WordFrequency::kSkip) {
            continue;
        }
        SingleWordSearch(word.text, hits[i]);
        // Words without hits do not count here: if only "12" of "Main 12" is found, the result is
        // numeric only; if "Main" is found too, it is not.
        if (!IsDigitsOnly(word.text) && !hits[i].IsEmpty()) {
            numeric = false;
        }
        if (!hits[i].IsEmpty()) {
            found = true;
        }
        if (AcceptsWordHits(hits[i])) {
            accepted = true;
        }
        // Trimmed after the checks above, so a word whose hits all vanish here still counts as
        // found and may still have been accepted.
        if (wordClass == WordFrequency::kExactOnly) {
            hits[i].KeepExactOnly();
        }
    }
    onlyNumeric = found && numeric;
    // The extra hits are a fallback for when no word's hits were accepted. They take the position
    // after the last word, so BuildCandidates then sees one more set than there are words.
    if (!accepted && (found || SingleFieldInput())) {
        if (IndexHitContainer* extra = ExtraWordHits()) {
            hits.push_back(extra->Hits());
        }
    }
    return found;
}

void SetCombinerTask::BuildCandidates(const std::vector<IndexHitSet>& hits, CandidateList& output) {
    const auto count = static_cast<int32_t>(hits.size());
    for (int32_t i = 0; i < count; ++i) {
        for (const IndexHit& hit : hits[static_cast<size_t>(i)]) {
            Candidate candidate;
            candidate.Init(i, count);
            candidate.Hit = hit;
            // A damaged index may lead the chain of substitutes back to itself; every handle
            // is followed once. Most entries stand for none, and then need no set.
            const uint32_t substitute = AlternativeHandle(hit.HandleId);
            if (substitute == 0) {
                output.PushBack(std::move(candidate));
                continue;
            }
            // Copied rather than moved, since the candidate still serves as the template for its
            // substitutes.
            output.PushBack(candidate);
            std::set<uint32_t> seen{hit.HandleId};
            // A chain 5, 8, 9 adds candidates for 8 and 9 after that for 5. If 8 led back to 5,
            // the insert would fail and the loop would end after 8.
            for (uint32_t next = substitute; next != 0 && seen.insert(next).second;
                 next = AlternativeHandle(next)) {
                Candidate alternative = candidate;
                // Names the entry that was actually hit, for later links of the chain too: 8 and 9
                // both carry 5.
                alternative.AltHandle = static_cast<int32_t>(hit.HandleId);
                alternative.Hit.HandleId = next;
                output.PushBack(alternative);
            }
        }
    }
}

void SetCombinerTask::DetermineWordClasses(const WordList& words,
                                           std::vector<WordFrequency>& classes) {
    if (m_pPrecomputed != nullptr) {
        // One record per word; a shorter table leaves the remaining words counted as none.
        classes.assign(static_cast<size_t>(words.Count()), WordFrequency());
        std::copy_n(m_pPrecomputed->begin(), std::min(m_pPrecomputed->size(), classes.size()),
                    classes.begin());
    } else {
        for (int32_t i = 0; i < words.Count(); ++i) {
            m_wordQuery.SetText(words[i].text);
            WordFrequency& record = classes[static_cast<size_t>(i)];
            CountWordHits(record.FirstCount, record.SecondCount);
        }
    }
    // Runs for precomputed records too, so their classes are recomputed from the counts, unless no
    // word has a usable count.
    ClassifyWords(classes, words, m_fieldMask);
}

void SetCombinerTask::CountWordHits(uint32_t& firstCount, uint32_t& secondCount) {
    if (m_pStandardIndex == nullptr) {
        return;
    }
    const bool phonetic = (GetSearchType() & searchtype::kPhonetic) != 0;
    IndexDatabase* index = nullptr;
    if (phonetic) {
        index = m_bUseMultiwordIndex ? m_pMultiwordPhoneticIndex : m_pPhoneticIndex;
    } else {
        index = m_bUseMultiwordIndex ? m_pMultiwordIndex : m_pStandardIndex;
    }
    if (index == nullptr || GetSearchType() == searchtype::kListAll) {
        return;
    }
    IndexSearchQuery query;
    BuildQuery(query);
    // Counting goes into locals, so an exception halfway cannot leave the caller with one new and
    // one old count.
    int32_t first = 0;
    int32_t second = 0;
    try {
        index->CountChildren(query, first, second);
    } catch (const kx::ErrorCodeException&) {
        return; // an index that cannot count leaves the counts as they were
    }
    firstCount = static_cast<uint32_t>(first);
    secondCount = static_cast<uint32_t>(second);
}

// Compares each word with one and a half times the average frequency. Second counts 60, 300 and
// 5000 are clamped to 120, 300 and 2500; their average is 973 and the threshold 1459. The third
// word is skipped if its first count exceeds 1459, else searched for exact hits only; the first
// two are searched fully if their first counts stay within the threshold.
void SetCombinerTask::ClassifyWords(std::vector<WordFrequency>& classes, const WordList& words,
                                    AddressFieldSet mask) {
    const size_t count = std::min(classes.size(), static_cast<size_t>(words.Count()));
    uint64_t sum = 0;
    uint32_t counted = 0;
    for (size_t i = 0; i < count; ++i) {
        // A count of zero stays out of the average; clamped to 120 it would pull the threshold
        // down.
        if (!Contains(words[static_cast<int32_t>(i)].fields, mask) || classes[i].SecondCount == 0) {
            continue;
        }
        // The clamp keeps a single extremely frequent word from raising the average so far that it
        // passes as ordinary.
        sum += std::clamp(classes[i].SecondCount, kCountFloor, kCountCeiling);
        ++counted;
    }
    // Prevents a division by zero and leaves the classes as they were.
    if (counted == 0) {
        return;
    }
    // The clamped average puts this between 180 and 3750, so a word with at most 180 hits in both
    // counts is never restricted.
    const uint64_t threshold = std::max<uint64_t>(3 * (sum / counted) / 2, kCountFloor);
    for (size_t i = 0; i < count; ++i) {
        WordFrequency& record = classes[i];
        if (!Contains(words[static_cast<int32_t>(i)].fields, mask) ||
            record.FirstCount > threshold) {
            record.Class = WordFrequency::kSkip;
        } else if (record.SecondCount > threshold) {
            record.Class = WordFrequency::kExactOnly;
        } else {
            record.Class = WordFrequency::kSearch;
        }
    }
}

TownStreetSearchTask::TownStreetSearchTask() : TownStreetSearchTask(kTownStreet) {}

// The mask makes the union search pass over words whose field set lacks S; IntersectionSearch does
// not consult it.
TownStreetSearchTask::TownStreetSearchTask(const LevelSearchKind& kind)
    : SetCombinerTask(kind, AddressFieldSet::S()) {}

int32_t TownStreetSearchTask::Execute() {
    GetLocatingStatistics().Increment(IntersectionMode() ? lcTaskIntersectionExecuted
                                                         : lcTaskUnionExecuted);
    const StatisticsTimer timer(lcTimeTownStreetSearch);
    return RunCombiner();
}

int32_t TownStreetSearchTask::Accept(CTaskFactory& factory) {
    return factory.CreateStreetFollowUps(*this);
}

int32_t TownStreetSearchTask::SetSearchInput(int32_t handle, CAddressField* field,
                                             bool searchAllFallback, int32_t swapAndSplitMode,
                                             const TownInputVariant* variant,
                                             int32_t combinationMode, StreetInputField* streetInput,
                                             CAddressField* townInput) {
    // Reset first, so a null field or one that is not a string field leaves an empty street field
    // instead of the previous input.
    m_field = CStreetField();
    if (const auto* text = dynamic_cast<const CAddressStringField*>(field)) {
        // Assigns only the string part; whatever else CStreetField holds stays at its default.
        static_cast<CAddressStringField&>(m_field) = *text;
    }
    m_secondField = m_field;
    m_pSecondInputField = &m_secondField;
    // The base class receives the task's own copy, so the caller's field need not outlive this
    // call.
    return LevelSearchTask::SetSearchInput(handle, &m_field, searchAllFallback, swapAndSplitMode,
                                           variant, combinationMode, streetInput, townInput);
}

CrossingStreetCombinerTask::CrossingStreetCombinerTask()
    : TownStreetSearchTask(kCrossingStreetCombiner) {
    // Counted when the task is created, whether or not it is ever executed.
    GetLocatingStatistics().Increment(lcTaskCrossingStreetSearch);
}

// Execute is inherited, so the search runs as for a town street and only the follow-up operation
// differs.
int32_t CrossingStreetCombinerTask::Accept(CTaskFactory& factory) {
    return factory.CreateTownCrossingStreetFollowUps(*this);
}
