/*
 * Gathers word-by-word hits into per-entry state vectors and thins them out by comparing those
 * vectors. Init starts a candidate with every word at the worst state, and MergeByHandle lowers
 * the states from the hits of all candidates sharing a handle. ParetoFilter and
 * KeepLastWordCandidates judge by these vectors, so they see only what has been merged before. The
 * hit itself stays unchanged throughout; substitute handles take effect only when ToHitSet writes
 * the result.
 */
#include "kernel/locating/search/CandidateList.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>

namespace {

constexpr int32_t kStreetWordGroup = 1;
constexpr int kFlagsPerGroup = 4;

int32_t Remap(int32_t state, const ParetoFlags& flags) {
    // The tests run from the worst state down, so one pass can carry a state through several
    // switches: with the second and third switch on, 3 becomes 2 and then 1. In the reverse order
    // it would stop at 2.
    if (flags.NoMatchAsAsteriskWithAdditionalWords &&
        (state == wmNOMATCH || state == wmNOHIT || state == wmNOTCONCERNED)) {
        state = wmASTERISKADDITIONAL;
    }
    if (flags.AsteriskWithAdditionalWordsAsAsterisk && state == wmASTERISKADDITIONAL) {
        state = wmASTERISK;
    }
    if (flags.AsteriskAsAdditionalWord && state == wmASTERISK) {
        state = wmADDITIONALWORDS;
    }
    if (flags.AdditionalWordsAsExact && state == wmADDITIONALWORDS) {
        state = wmEXACT;
    }
    return state;
}

bool HitLess(const Candidate& a, const Candidate& b) {
    return IndexHitOrder()(a.Hit, b.Hit);
}

} // namespace

ParetoFlags ParetoFlags::FromSettings(const bool* flags, int group) {
    // Any group other than 1 reads the first four elements.
    const int base = group == kStreetWordGroup ? kFlagsPerGroup : 0;
    ParetoFlags result;
    if (flags == nullptr) {
        return result;
    }
    result.AdditionalWordsAsExact = flags[base];
    result.AsteriskAsAdditionalWord = flags[base + 1];
    result.AsteriskWithAdditionalWordsAsAsterisk = flags[base + 2];
    result.NoMatchAsAsteriskWithAdditionalWords = flags[base + 3];
    return result;
}

void WordStateList::assign(size_t count, int32_t state) {
    m_size = count;
    // Up to six states lie in the object, a seventh moves all of them to the heap. data() picks
    // the storage by m_size alone, so size and storage must change together.
    if (count <= kInline) {
        m_heap.clear();
        std::fill_n(m_inline, count, state);
    } else {
        m_heap.assign(count, state);
    }
}

void WordStateList::Assign(const int32_t* states, size_t count) {
    m_size = count;
    if (count <= kInline) {
        m_heap.clear();
        std::copy_n(states, count, m_inline);
    } else {
        m_heap.assign(states, states + count);
    }
}

void Candidate::Init(int32_t wordIndex, int32_t wordCount) {
    WordIndex = wordIndex;
    AltHandle = 0;
    AltHandle2 = 0;
    Hit = IndexHit();
    // A negative count becomes 0 here; cast directly to size_t it would ask for a huge list.
    WordStates.assign(static_cast<size_t>(std::max(wordCount, 0)), wmNOTCONCERNED);
}

int32_t Candidate::WordState() const {
    if (Hit.HandleId == 0) {
        return wmNOHIT;
    }
    if (Hit.Match.Exact != 0) {
        return wmEXACT;
    }
    return Hit.Match.InputIsPrefix != 0 ? wmASTERISK : wmNOMATCH;
}

uint32_t Candidate::ResultHandle() const {
    if (AltHandle2 != 0) {
        return static_cast<uint32_t>(AltHandle2);
    }
    if (AltHandle != 0) {
        return static_cast<uint32_t>(AltHandle);
    }
    return Hit.HandleId;
}

int32_t Candidate::ResultKind() const {
    // AltHandle alone changes the result handle but leaves the kind at kEntryKind.
    return AltHandle2 != 0 ? kAlternativeKind : kEntryKind;
}

void Candidate::SetState(int32_t index, int32_t state) {
    if (index < 0 || static_cast<size_t>(index) >= WordStates.size()) {
        return;
    }
    int32_t& stored = WordStates[static_cast<size_t>(index)];
    // Init fills in the highest state, so the first real state for a word is taken and later ones
    // can only improve it.
    stored = std::min(stored, state);
}

bool DominatesStates(const WordStateList& a, const WordStateList& b) noexcept {
    // Vectors of different length are incomparable. Equal ones do not dominate each other either,
    // as one state must be lower: {0,2} beats {0,4}, while {0,4} and {2,0} both stand.
    if (a.size() != b.size()) {
        return false;
    }
    bool lower = false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] > b[i]) {
            return false;
        }
        lower = lower || a[i] < b[i];
    }
    return lower;
}

void CandidateList::Append(const CandidateList& other) {
    m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
}

void CandidateList::ParetoFilter(const ParetoFlags& town, const ParetoFlags& street,
                                 const WordList& words) {
    ParetoFlags townFlags = town;
    ParetoFlags streetFlags = street;
    townFlags.NoMatchAsAsteriskWithAdditionalWords = false;
    streetFlags.NoMatchAsAsteriskWithAdditionalWords = false;
    for (Candidate& candidate : m_items) {
        for (size_t i = 0; i < candidate.WordStates.size(); ++i) {
            const bool streetWord = i < static_cast<size_t>(words.Count()) &&
                                    words[static_cast<int32_t>(i)].fields.IsStreetOnly();
            int32_t& state = candidate.WordStates[i];
            // The remapped state is stored, so survivors leave the filter with it. Positions
            // beyond the word list take the town switches.
            state = Remap(state, streetWord ? streetFlags : townFlags);
        }
    }

    enum class Place { Front, Back, Dropped };
    Container kept;
    // No kept candidate dominates another. Vectors {0,4}, {2,0}, {0,4}, {0,3} in turn: the second
    // goes to the front, the third equals the first and goes to the back, and the fourth removes
    // both {0,4} and goes to the front, leaving {0,3}, {2,0}.
    for (Candidate& candidate : m_items) {
        Place place = Place::Front; // incomparable to every kept candidate
        auto it = kept.begin();
        while (it != kept.end()) {
            if (DominatesStates(it->WordStates, candidate.WordStates)) {
                place = Place::Dropped;
                break;
            }
            if (DominatesStates(candidate.WordStates, it->WordStates)) {
                // Erasing from a deque invalidates its iterators, so the walk goes on from the
                // returned one. Dominance is transitive, so a candidate that has removed a kept
                // one cannot itself be dropped later in the walk.
                it = kept.erase(it);
                continue;
            }
            if (it->WordStates == candidate.WordStates) {
                place = Place::Back;
                break;
            }
            ++it;
        }
        if (place == Place::Back) {
            kept.push_back(std::move(candidate));
        } else if (place == Place::Front) {
            kept.push_front(std::move(candidate));
        }
    }
    m_items.swap(kept);
}

void CandidateList::MergeByHandle() {
    // Each word's candidates come in hit order, so the list is a few runs sorted by handle
    // already: merging the neighbouring runs (the earlier one first on equal handles) gives the
    // order a stable sort gives, without sorting every run again.
    const auto byHandle = [](const Candidate& a, const Candidate& b) {
        return a.Hit.HandleId < b.Hit.HandleId;
    };
    // Holds the start of each run and, last, the list's end; an empty list gives {0, 0} and skips
    // the merging.
    std::vector<size_t> runs{0};
    for (size_t i = 1; i < m_items.size(); ++i) {
        if (byHandle(m_items[i], m_items[i - 1])) {
            runs.push_back(i);
        }
    }
    runs.push_back(m_items.size());
    while (runs.size() > 2) {
        // Each pass merges runs in pairs and carries an odd last one over: bounds 0, 3, 5, 9
        // become 0, 5, 9 and then 0, 9.
        std::vector<size_t> merged{0};
        for (size_t r = 0; r + 2 < runs.size(); r += 2) {
            std::inplace_merge(m_items.begin() + static_cast<std::ptrdiff_t>(runs[r]),
                               m_items.begin() + static_cast<std::ptrdiff_t>(runs[r + 1]),
                               m_items.begin() + static_cast<std::ptrdiff_t>(runs[r + 2]),
                               byHandle);
            merged.push_back(runs[r + 2]);
        }
        if (merged.back() != m_items.size()) {
            merged.push_back(m_items.size());
        }
        runs.swap(merged);
    }
    // Per language, the words that found nothing in it.
    std::map<uint16_t, WordStateList> unfound;
    // Handle 0 means no entry and sorts first, so the loop can stop at the first found candidate.
    for (const Candidate& candidate : m_items) {
        if (candidate.Hit.HandleId != 0) {
            break;
        }
        auto [entry, added] = unfound.try_emplace(candidate.Hit.Language, candidate.WordStates);
        if (candidate.WordIndex >= 0 &&
            static_cast<size_t>(candidate.WordIndex) < entry->second.size()) {
            entry->second[static_cast<size_t>(candidate.WordIndex)] = wmNOHIT;
        }
    }
    size_t first = 0;
    while (first < m_items.size()) {
        size_t last = first;
        while (last < m_items.size() && m_items[last].Hit.HandleId == m_items[first].Hit.HandleId) {
            ++last;
        }
        const auto language = unfound.find(m_items[first].Hit.Language);
        // With no other member and no unfound words to add, this gives the same states as the
        // general path below without its copies.
        if (last == first + 1 && language == unfound.end()) {
            // Alone under its handle, the candidate only takes its own word's state.
            Candidate& alone = m_items[first];
            alone.SetState(alone.WordIndex, alone.WordState());
            first = last;
            continue;
        }
        // Starting from the language's unfound words puts wmNOHIT into every group of that
        // language. If word 1 found nothing, an entry hit by word 0 as a prefix gets {2,5} instead
        // of {2,6}.
        WordStateList all =
            language != unfound.end() ? language->second : m_items[first].WordStates;
        WordStateList direct = all;
        // As Candidate::SetState: the lower state stays, an index outside is ignored.
        const auto lower = [](WordStateList& states, int32_t index, int32_t state) {
            if (index >= 0 && static_cast<size_t>(index) < states.size()) {
                states[static_cast<size_t>(index)] =
                    std::min(states[static_cast<size_t>(index)], state);
            }
        };
        // Word 0 exact without AltHandle and word 1 as a prefix with one give all = {0,2} and
        // direct = {0,6}, starting from {6,6}.
        for (size_t i = first; i < last; ++i) {
            const Candidate& member = m_items[i];
            lower(all, member.WordIndex, member.WordState());
            if (member.AltHandle == 0) {
                lower(direct, member.WordIndex, member.WordState());
            }
        }
        // Written in a second loop because both vectors must have seen the whole group before any
        // member takes one.
        for (size_t i = first; i < last; ++i) {
            m_items[i].WordStates = m_items[i].AltHandle != 0 ? all : direct;
        }
        first = last;
    }
}

void CandidateList::KeepLastWordCandidates() {
    Container kept;
    for (const Candidate& candidate : m_items) {
        const size_t n = candidate.WordStates.size();
        // A single-word vector cannot show another word, so it never qualifies.
        if (n == 1 || candidate.WordIndex != static_cast<int32_t>(n) - 1) {
            continue;
        }
        // Right after Init every other state is wmNOTCONCERNED and nothing would qualify, so the
        // merge has to come first. For the last of two words {2,0} and {5,0} stay, since wmNOHIT
        // counts as well, and {6,0} goes.
        const bool otherWord =
            std::any_of(candidate.WordStates.begin(), candidate.WordStates.end() - 1,
                        [](int32_t state) { return state != wmNOTCONCERNED; });
        if (otherWord) {
            // Copied, not moved, because the list must remain intact when nothing qualifies.
            kept.push_back(candidate);
        }
    }
    if (!kept.empty()) {
        m_items.swap(kept);
    }
}

bool CandidateList::DropUnfound(IndexSearchQuery& query) {
    query.ClearLanguages();
    // The found languages are collected over the whole list first, as an unfound candidate may
    // stand before a found one of its language. Handle 0 in language 1, handle 9 in language 2 and
    // handle 0 in language 2 leave handle 9 and put only language 1 into the query.
    std::set<uint16_t> found;
    for (const Candidate& candidate : m_items) {
        if (candidate.Hit.HandleId != 0) {
            found.insert(candidate.Hit.Language);
        }
    }
    bool added = false;
    // In place, in order: the found candidates move up over the removed ones.
    auto kept = m_items.begin();
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->Hit.HandleId != 0) {
            // Until the first removal both iterators are equal, and the test avoids moving a
            // candidate onto itself.
            if (kept != it) {
                *kept = std::move(*it);
            }
            ++kept;
        } else if (found.count(it->Hit.Language) == 0) {
            query.AddLanguage(it->Hit.Language);
            added = true;
        }
    }
    m_items.erase(kept, m_items.end());
    return added;
}

void CandidateList::ToHitSet(IndexHitSet& hits, bool withKinds) const {
    hits = IndexHitSet();
    for (const Candidate& candidate : m_items) {
        // The handle and kind are replaced in a copy, so the candidates keep their original hits
        // for later sorting and merging.
        IndexHit hit = candidate.Hit;
        hit.HandleId = candidate.ResultHandle();
        hit.FieldType = withKinds ? candidate.ResultKind() : Candidate::kAlternativeKind;
        hits.Insert(hit);
    }
}

bool CandidateList::ContainsHit(const Candidate& candidate) const {
    // HitLess must be the order the list was sorted by. Handle order from MergeByHandle is not
    // enough, and adding candidates or running ParetoFilter can break the order, after which the
    // list has to be sorted again.
    const auto found = std::lower_bound(m_items.begin(), m_items.end(), candidate, HitLess);
    return found != m_items.end() && !HitLess(candidate, *found);
}

void CandidateList::SortByHitOrder() {
    // Candidates with equivalent hits, such as two words finding the same entry, keep their
    // previous order.
    std::stable_sort(m_items.begin(), m_items.end(), HitLess);
}
