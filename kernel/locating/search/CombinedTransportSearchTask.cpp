/*
 * Looks the input words up in the index of transport names and adds the surviving connections
 * directly to the result list. Execute collects hits as candidates, merges and thins them, and
 * resolves each one to its record, name and country; FillResult then builds the entry. The words,
 * index, list and countries have to be set before Execute, which does nothing without an index or
 * a list.
 */
#include "kernel/locating/search/CombinedTransportSearchTask.h"

#include <set>

#include "kernel/locating/search/HitContainers.h"
#include "kernel/locating/search/ResultList.h"
#include "kernel/locating/search/ResultTask.h"
#include "kernel/locating/search/SearchSettings.h"

namespace {

// Name records are stored in map units; results carry them times 256.
int32_t Stored(int32_t mapValue) {
    // The shift is done on the unsigned value because shifting a negative signed number left is
    // undefined in older C++ standards. 3 becomes 768 and -2 becomes -512.
    return static_cast<int32_t>(static_cast<uint32_t>(mapValue) << 8);
}

Utf8String NameIn(const MultiLanguageString& text, int32_t language) {
    bool found = false;
    int32_t used = 0;
    return text.GetText(language, found, used);
}

} // namespace

HitContainer* CombinedTransportSearchTask::GetHits() {
    // One empty container is shared by all tasks of this type, since results go to the list and
    // not into hits. Callers must not fill it.
    static IndexHitContainer empty;
    return &empty;
}

Utf8String CombinedTransportSearchTask::CountryText(int32_t code, int32_t codeType) const {
    // Answered before the country lookup, so the number is available even for a country without an
    // open database.
    if (codeType == 7) {
        return Utf8String(code);
    }
    if (codeType == 6) {
        codeType = 3;
    } else if (codeType == 5) {
        codeType = 0;
    }
    const auto found = m_countries.find(code);
    // After the mapping above only types 0 to 4 have a text. Type 6 reads texts[3], while -1 or 8
    // gives an empty text.
    if (found == m_countries.end() || codeType < 0 ||
        codeType >= static_cast<int32_t>(found->second.texts.size())) {
        return {};
    }
    return found->second.texts[static_cast<size_t>(codeType)];
}

void CombinedTransportSearchTask::FillResult(const GeoObjectEntry& record,
                                             const Candidate& candidate, const Utf8String& name,
                                             int32_t language, ResultAddress& entry) const {
    entry.DetailLevel = dlCombinedTransport;
    entry.CombinedTransport = record;
    entry.NameLanguages[0] = static_cast<int16_t>(language);
    entry.TownMatch.match = candidate.Hit.Match.Matched;
    entry.TownMatch.score = candidate.Hit.Match.Score;
    entry.TownMatch.exact = candidate.Hit.Match.Exact != 0;
    entry.TownMatch.method = candidate.Hit.Match.FoundBy;
    entry.CombinedTransportName = name;
    entry.CombinedTransportStartName = NameIn(record.startName, language);
    entry.CombinedTransportDestinationName = NameIn(record.destinationName, language);
    // This text is made from the entry, so it comes after the record and the names have been set.
    entry.Names[niExtra] = CombinedTransportText(entry);
    // The result is placed at the start of the connection; the destination adds only its name and
    // country.
    entry.CoordX = Stored(record.start.coordinateX);
    entry.CoordY = Stored(record.start.coordinateY);
    const int32_t codeType = m_pSettings != nullptr ? m_pSettings->CountryCodeType : 3;
    entry.CombinedTransportStartCountry = CountryText(record.start.countryCode, codeType);
    entry.CombinedTransportDestinationCountry =
        CountryText(record.destination.countryCode, codeType);
    entry.Population = 0;
    entry.ExtensionClass = 0;
    entry.Level = 0;
    entry.IsCityDistrict = false;
    // The list orders by the sort key: the entry's score, as for every other result; the
    // index handles keep their reset values.
    entry.SortKey = entry.TotalScore;
    entry.TownIndexHandle = 0;
    entry.StreetIndexHandle = 0;
}

int32_t CombinedTransportSearchTask::Execute() {
    if (m_pTransports == nullptr || m_pList == nullptr) {
        return 0;
    }
    const int32_t n = m_words.Count();
    CandidateList candidates;
    std::vector<IndexHit> hits;
    for (int32_t i = 0; i < n; ++i) {
        hits.clear();
        m_pTransports->Search(m_words[i].text, hits);
        if (!m_words[i].fields.Has(AddressFieldSet::bitAdditional)) {
            continue;
        }
        for (const IndexHit& hit : hits) {
            Candidate candidate;
            candidate.Init(i, n);
            candidate.Hit = hit;
            // Only the word that found the hit gets a state here; the other words keep what Init
            // gave them.
            candidate.WordStates[static_cast<size_t>(i)] =
                hit.Match.Exact != 0 ? wmEXACT : wmASTERISK;
            candidates.PushBack(candidate);
        }
    }
    // Hits on the same connection are merged before the filter runs, so that connections are
    // compared with each other and not the single hits of one connection.
    candidates.MergeByHandle();
    const bool* pareto = m_pSettings != nullptr ? m_pSettings->ParetoFilter : nullptr;
    candidates.ParetoFilter(ParetoFlags::FromSettings(pareto, 0),
                            ParetoFlags::FromSettings(pareto, 1), m_words);
    std::set<Utf8String> reported;
    for (const Candidate& candidate : candidates) {
        const size_t position = candidate.ResultHandle();
        // The handle serves as a position in the index, so it is checked against the count before
        // GetAt.
        if (position >= m_pTransports->GetCount()) {
            continue;
        }
        const GeoObjectEntry& record = m_pTransports->GetAt(position);
        const int32_t language = candidate.Hit.Language;
        const Utf8String name = NameIn(record.name, language);
        if (reported.count(name) != 0) {
            continue;
        }
        // The country of the start decides which database the result points to. If that country
        // was not added, the connection is dropped even if the destination's country is known.
        const auto country = m_countries.find(record.start.countryCode);
        if (country == m_countries.end()) {
            continue;
        }
        ResultAddress entry;
        FillResult(record, candidate, name, language, entry);
        entry.Database = country->second.database;
        m_pList->AddResult(entry, 0);
        // A name is noted only once its result has been added. A connection skipped for its
        // country therefore does not block a later one of the same name.
        reported.insert(name);
    }
    return 0;
}
