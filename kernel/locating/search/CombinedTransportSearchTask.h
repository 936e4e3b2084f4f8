#pragma once
// The combined transport search: the input words looked up in the names of the ferries and
// car trains of the open databases. Every connection found by a word meant for other text
// (field bit 64) becomes a result of detail level 12, once per connection name, when a
// database of its country is open. One per search, queued by the scheduler; the index, list,
// settings and databases are borrowed; one search thread.

#include <array>
#include <cstdint>
#include <map>

#include "kernel/locating/index/CombinedTransportIndex.h"
#include "kernel/locating/index/ResultAddress.h"
#include "kernel/locating/index/WordList.h"
#include "kernel/locating/search/CandidateList.h"
#include "kernel/locating/search/SearchTask.h"

class CResultList;

// What the search needs of the open database of a country: the database the results point
// to, and the country's texts: its plain name, then the name types 1 to 4 (ISO2, ISO3, plate
// code, dialling code).
struct TransportCountry {
    const ResultDatabase* database = nullptr;
    std::array<Utf8String, 5> texts;
};

class CombinedTransportSearchTask : public CTask {
public:
    // Looks the words up, keeps the candidates no other dominates and reports each connection
    // name once; 0.
    int32_t Execute() override;
    int32_t Accept(CTaskFactory& /*factory*/) override { return 0; }
    HitContainer* GetHits() override;
    int32_t GetTaskType() const override { return ttCombinedTransportSearch; }
    bool IsTownLevel() const override { return true; }

    void SetWords(const WordList& words) { m_words = words; }
    void SetTransports(CCombinedTransportIndex* transports) noexcept { m_pTransports = transports; }
    void SetResultList(CResultList* list) noexcept { m_pList = list; }
    // The first database given for a country code stays.
    void AddCountry(int32_t countryCode, const TransportCountry& country) {
        m_countries.emplace(countryCode, country);
    }
    void SetSettings(const CSearchSettings* settings) noexcept { m_pSettings = settings; }
    void SetResultLanguage(const Utf8String& language) { m_resultLanguage = language; }

    // The text of a country for the code type: 7 the code as a number; else (6 counting as 3,
    // 5 as 0) the country's text of that name type, its plain name for 0; empty for a country
    // without open database.
    Utf8String CountryText(int32_t code, int32_t codeType) const;

private:
    void FillResult(const GeoObjectEntry& record, const Candidate& candidate,
                    const Utf8String& name, int32_t language, ResultAddress& entry) const;

    WordList m_words;
    CCombinedTransportIndex* m_pTransports = nullptr;
    CResultList* m_pList = nullptr;
    std::map<int32_t, TransportCountry> m_countries;
    const CSearchSettings* m_pSettings = nullptr;
    Utf8String m_resultLanguage;
};
