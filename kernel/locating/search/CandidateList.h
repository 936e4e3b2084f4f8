#pragma once
// The working list of the multi-word searches: every word of the input is looked up on its own,
// and each hit becomes a Candidate that remembers which word made it and, per input word, how
// well that word matched the hit's entry (an EWordMatch state, lower is better). The list merges
// the candidates of one entry, keeps the candidates that no other candidate beats in every word
// (Pareto dominance) and hands the survivors on as an IndexHitSet.
//
// Values only; lists live for one combiner or filter run. Nothing reports an error code; only
// the allocator throws. One thread per list.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <utility>
#include <vector>

#include "kernel/locating/index/IndexHit.h"
#include "kernel/locating/index/IndexSearchQuery.h"
#include "kernel/locating/index/WordList.h"

// How one input word matched a candidate's entry; lower is better.
enum EWordMatch : int32_t {
    wmEXACT = 0,
    wmADDITIONALWORDS = 1,    // exact, the entry has further words
    wmASTERISK = 2,           // the word is a prefix of the entry's word
    wmASTERISKADDITIONAL = 3, // prefix, the entry has further words
    wmNOMATCH = 4,            // the entry was hit, but neither exactly nor as a prefix
    wmNOHIT = 5,              // the word found no entry
    wmNOTCONCERNED = 6,       // no candidate of this entry came from the word
};

// The four remapping switches of one field group, in the order of the settings' keys.
struct ParetoFlags {
    bool AdditionalWordsAsExact = false;
    bool AsteriskAsAdditionalWord = false;
    bool AsteriskWithAdditionalWordsAsAsterisk = false;
    bool NoMatchAsAsteriskWithAdditionalWords = false;

    // Group 0: the town words' switches (elements 0 to 3 of the settings' eight); group 1: the
    // street words' (4 to 7). Null flags give all switches off.
    static ParetoFlags FromSettings(const bool* flags, int group);
};

// The word states of one candidate, one per input word: up to kInline of them inside the
// object (a search has a few words), more on the heap. A list of the candidates of a frequent
// word then makes no allocation per candidate. Reads and writes as a vector of int32_t does.
class WordStateList {
public:
    using value_type = int32_t;
    using size_type = size_t;
    using iterator = int32_t*;
    using const_iterator = const int32_t*;

    WordStateList() = default;
    WordStateList(const WordStateList&) = default;
    WordStateList& operator=(const WordStateList&) = default;
    // As a vector's, a moved-from list is empty.
    WordStateList(WordStateList&& other) noexcept
        : m_size(other.m_size), m_heap(std::move(other.m_heap)) {
        std::copy_n(other.m_inline, kInline, m_inline);
        other.m_size = 0;
    }
    WordStateList& operator=(WordStateList&& other) noexcept {
        if (this == &other) {
            return *this;
        }
        m_size = other.m_size;
        std::copy_n(other.m_inline, kInline, m_inline);
        m_heap = std::move(other.m_heap);
        other.m_size = 0;
        return *this;
    }
    ~WordStateList() = default;
    WordStateList(std::initializer_list<int32_t> states) { Assign(states.begin(), states.size()); }
    // Not explicit: the list stands where a vector of states stood.
    WordStateList(const std::vector<int32_t>& states) { Assign(states.data(), states.size()); }
    operator std::vector<int32_t>() const { return {begin(), end()}; }

    void assign(size_t count, int32_t state);
    size_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    int32_t* data() noexcept { return m_size <= kInline ? m_inline : m_heap.data(); }
    const int32_t* data() const noexcept { return m_size <= kInline ? m_inline : m_heap.data(); }
    int32_t& operator[](size_t i) noexcept { return data()[i]; }
    const int32_t& operator[](size_t i) const noexcept { return data()[i]; }
    iterator begin() noexcept { return data(); }
    iterator end() noexcept { return data() + m_size; }
    const_iterator begin() const noexcept { return data(); }
    const_iterator end() const noexcept { return data() + m_size; }

    friend bool operator==(const WordStateList& a, const WordStateList& b) noexcept {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    static constexpr size_t kInline = 6;

    void Assign(const int32_t* states, size_t count);

    size_t m_size = 0;
    int32_t m_inline[kInline] = {};
    std::vector<int32_t> m_heap; // the states when there are more than kInline
};

struct Candidate {
    static constexpr int32_t kAlternativeKind = 32;
    static constexpr int32_t kEntryKind = 128;

    int32_t WordIndex = 0;  // the word whose hit made this candidate
    int32_t AltHandle = 0;  // a substitute handle for the hit's entry; 0 none
    int32_t AltHandle2 = 0; // a second substitute; wins over AltHandle; 0 none
    IndexHit Hit;
    WordStateList WordStates; // one EWordMatch per input word

    // Word `wordIndex` of `wordCount`: no substitutes, a new hit, every state wmNOTCONCERNED.
    void Init(int32_t wordIndex, int32_t wordCount);
    // The candidate's own state for its word: wmNOHIT without entry, else wmEXACT, wmASTERISK
    // or wmNOMATCH by the hit's compare result.
    int32_t WordState() const;
    // AltHandle2, else AltHandle, else the hit's HandleId.
    uint32_t ResultHandle() const;
    // 32 when AltHandle2 is set, else 128.
    int32_t ResultKind() const;
    // Writes a state keeping the lower of the stored and the new value; an index outside the
    // vector is ignored.
    void SetState(int32_t index, int32_t state);
};

class CandidateList {
public:
    using Container = std::deque<Candidate>;
    using iterator = Container::iterator;
    using const_iterator = Container::const_iterator;

    bool IsEmpty() const noexcept { return m_items.empty(); }
    size_t Size() const noexcept { return m_items.size(); }
    Candidate& operator[](size_t i) { return m_items[i]; }
    const Candidate& operator[](size_t i) const { return m_items[i]; }
    iterator begin() { return m_items.begin(); }
    iterator end() { return m_items.end(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }

    void PushBack(const Candidate& candidate) { m_items.push_back(candidate); }
    void PushBack(Candidate&& candidate) { m_items.push_back(std::move(candidate)); }
    void PushFront(const Candidate& candidate) { m_items.push_front(candidate); }
    // Copies the other list's candidates behind the last one.
    void Append(const CandidateList& other);
    // Removes [first, last); the position behind the removed range.
    iterator Erase(iterator first, iterator last) { return m_items.erase(first, last); }
    // Exchanges the candidates, not the flag.
    void Swap(CandidateList& other) noexcept { m_items.swap(other.m_items); }
    // Removes every candidate; the flag stays.
    void Clear() noexcept { m_items.clear(); }

    // Keeps only the candidates whose remapped state vectors no other candidate dominates. A
    // state of word i is remapped with the street flags when word i of `words` is a street
    // word and no town word, else with the town flags; the fourth flag of each group is never
    // applied. A candidate incomparable to the kept ones goes to the front, one equal to a kept
    // one behind it.
    void ParetoFilter(const ParetoFlags& town, const ParetoFlags& street, const WordList& words);
    // Gathers per entry how every word matched it: candidates of one HandleId share their
    // states (members with an AltHandle take every member's states, the others only those of
    // members without one); a word that found nothing in a language counts as wmNOHIT for the
    // found entries of that language. Sorts the list by HandleId.
    void MergeByHandle();
    // Keeps the candidates made from the last word whose state vector shows another word as
    // well; leaves the list as it was when none qualifies.
    void KeepLastWordCandidates();
    // Removes the candidates without entry; the languages of removed candidates that no found
    // candidate shares become the query's language set (cleared first). True when it added one.
    bool DropUnfound(IndexSearchQuery& query);
    // Clears the set and inserts every candidate's hit under its result handle, with its result
    // kind (withKinds) or kind 32; the set keeps the better of two hits of one key.
    void ToHitSet(IndexHitSet& hits, bool withKinds) const;
    // Binary search for the candidate's hit; the list must be sorted by SortByHitOrder.
    bool ContainsHit(const Candidate& candidate) const;
    // Sorts by the hit order of IndexHitSet (kind, HandleId, Language, AliasId); stable.
    void SortByHitOrder();

    void SetOnlyNumericWordsFound(bool on) noexcept { m_bOnlyNumericWordsFound = on; }
    bool OnlyNumericWordsFound() const noexcept { return m_bOnlyNumericWordsFound; }

private:
    Container m_items;
    bool m_bOnlyNumericWordsFound = false;
};

// a dominates b: equal lengths, every state of a at most b's, one lower.
bool DominatesStates(const WordStateList& a, const WordStateList& b) noexcept;
