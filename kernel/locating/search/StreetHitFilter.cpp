/*
 * Extends town candidates by the streets that their remaining words match. SetDatabase and either
 * CopyFrom or SetWords prepare it before Run. For each town, Run picks the street words the town
 * left without a hit, plus repeated ones, searches them under the town's extra value and writes
 * one candidate per street found. Word positions differ between the full input and the street
 * search, so StreetSlots maps them back.
 */
#include "kernel/locating/search/StreetHitFilter.h"

#include <set>
#include <vector>

#include "kernel/locating/index/AddressDatabase.h"

namespace {

constexpr int32_t kStreetSwapAndSplitMode = 128;
constexpr int32_t kStreetCombinationMode = 1;

} // namespace

StreetHitFilter::StreetHitFilter() : m_mask(AddressFieldSet::S()) {}

void StreetHitFilter::SetDatabase(CAddressDatabase* database) {
    m_street.SetDatabase(database);
    m_pLevel = database != nullptr ? &database->Town() : nullptr;
}

void StreetHitFilter::CopyFrom(const CSearchTask& source) {
    SetWords(source.Words());
    m_street.CopyFrom(source);
}

void StreetHitFilter::SetWords(const WordList& words) {
    m_words = words;
    m_repeated.assign(static_cast<size_t>(words.Count()), false);
    std::set<Utf8String> seen;
    for (int32_t i = 0; i < words.Count(); ++i) {
        // Marks the second and later occurrences of a text: "Berg Dorf Berg" gives false, false,
        // true. A marked street word joins the street search even if the town already matched it.
        if (!seen.insert(words[i].text).second) {
            m_repeated[static_cast<size_t>(i)] = true;
        }
    }
}

bool StreetHitFilter::IsStreetWord(size_t index) const {
    return index < static_cast<size_t>(m_words.Count()) &&
           m_words[static_cast<int32_t>(index)].fields.Intersects(m_mask);
}

void StreetHitFilter::Run(CandidateList& input, CandidateList& output) {
    output.Clear();
    const StatisticsTimer timer(lcTimeTownLevelModifier);
    for (const Candidate& town : input) {
        const int32_t parent =
            m_pLevel != nullptr ? m_pLevel->GetExtraValue(town.ResultHandle()) : 0;
        WordList words;
        for (size_t i = 0; i < static_cast<size_t>(m_words.Count()); ++i) {
            const int32_t state = i < town.WordStates.size() ? town.WordStates[i] : wmNOTCONCERNED;
            if (IsStreetWord(i) && (state >= wmNOHIT || m_repeated[i])) {
                words.Append(m_words[static_cast<int32_t>(i)]);
            }
        }
        if (words.IsEmpty()) {
            continue;
        }
        // A timeout noticed here also discards the candidates gathered for earlier towns.
        if (m_street.IsTimedOut()) {
            output.Clear();
            return;
        }
        CandidateList streets;
        SearchStreets(parent, words, streets);
        const Candidate merged = TownPart(town);
        const std::vector<int32_t> slots = StreetSlots(town);
        for (const Candidate& street : streets) {
            output.PushBack(merged);
            Candidate& added = output[output.Size() - 1];
            // The hit's handle stays the town's; the street's handle travels beside it, and the
            // street's language replaces the town's.
            added.AltHandle2 = static_cast<int32_t>(street.Hit.HandleId);
            added.Hit.Language = street.Hit.Language;
            for (size_t i = 0; i < slots.size(); ++i) {
                const int32_t k = slots[i];
                if (k >= 0 && static_cast<size_t>(k) < street.WordStates.size()) {
                    added.WordStates[i] = street.WordStates[static_cast<size_t>(k)];
                }
            }
        }
        output.SetOnlyNumericWordsFound(streets.OnlyNumericWordsFound());
    }
}

void StreetHitFilter::SearchStreets(int32_t parent, const WordList& words, CandidateList& streets) {
    // The field passed is empty because the words go directly to RunWordCombination below. Union
    // mode lets a street qualify on some of the words instead of all.
    m_street.SetSearchInput(parent, &m_emptyField, false, kStreetSwapAndSplitMode, nullptr,
                            kStreetCombinationMode, nullptr, nullptr);
    m_street.SetIntersectionMode(false);
    m_street.SetUseMultiwordIndex(true);
    m_street.RunWordCombination(words, streets);
}

bool StreetHitFilter::TakesStreetState(const Candidate& town, size_t index) const {
    const int32_t state = town.WordStates[index];
    const bool repeated = index < m_repeated.size() && m_repeated[index];
    return IsStreetWord(index) && (state >= wmNOHIT || repeated);
}

Candidate StreetHitFilter::TownPart(const Candidate& town) const {
    Candidate merged = town;
    for (auto& state : merged.WordStates) {
        state = wmNOTCONCERNED;
    }
    return merged;
}

std::vector<int32_t> StreetHitFilter::StreetSlots(const Candidate& town) const {
    std::vector<int32_t> slots(town.WordStates.size(), -1);
    int32_t k = 0;
    // k counts the taken words in the order Run appended them, so this test must agree with the
    // one there. If words 1 and 3 of four are taken, the slots are -1, 0, -1, 1, and the street's
    // state 1 goes back to word 3.
    for (size_t i = 0; i < slots.size(); ++i) {
        if (TakesStreetState(town, i)) {
            slots[i] = k++;
        }
    }
    return slots;
}
