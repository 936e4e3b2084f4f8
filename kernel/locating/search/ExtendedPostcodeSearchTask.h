#pragma once
// The extended postcode search: postcodes of a finer grain than the town postcodes, each
// pointing straight at a position and an address. The search task looks the postcode-like
// input words up in the database's extended postcode index; the result task turns the records
// it found into result addresses of detail level 13 and adds them to the result list.
//
// The walks over the words are free functions over a lookup and a count, so they can be used
// with any index. Database, words, settings and result list are borrowed; one search thread.

#include <cstdint>
#include <functional>
#include <vector>

#include "kernel/locating/index/ExtendedPostcodeIndex.h"
#include "kernel/locating/search/ResultTask.h"

class CResultList;

// One record of the extended postcode index.
struct ExtendedPostcodeRecord {
    int32_t X = 0;
    int32_t Y = 0;
    Utf8String Postcode;
    Utf8String City;
    Utf8String City2;
    Utf8String Street;
    Utf8String HouseNrFrom;
    Utf8String HouseNrTo;
};

// The records whose key matches a text (whole or, with prefix, over the shorter length) into
// the cleared vector; true when a longer key begins with the text.
using ExtendedPostcodeLookup =
    std::function<bool(const Utf8String& text, std::vector<ExtendedPostcodeRecord>&, bool prefix)>;
// How many ordinary postcodes match a text.
using PostcodeCount = std::function<int32_t(const Utf8String& text)>;

// The lookup over an opened extended postcode index.
ExtendedPostcodeLookup LookupIn(ExtendedPostcodeIndex& index);

// Walks the postcode words, each alone and extended by the words after it while a longer key
// may follow; the records of the latest query that found any. The walk ends after a start
// word whose queries found records when earlier ones had found some too.
std::vector<ExtendedPostcodeRecord> SearchPostcodeWords(const WordList& words,
                                                        const ExtendedPostcodeLookup& lookup);
// The postcode words joined by blanks: for a text longer than 4 characters that no ordinary
// postcode matches, the records whose key begins with it.
std::vector<ExtendedPostcodeRecord> SearchJoinedPostcode(const WordList& words,
                                                         const ExtendedPostcodeLookup& lookup,
                                                         const PostcodeCount& count);
// "5" for the range 5 to 5, "5 - 9" for 5 to 9.
Utf8String HouseNrRangeText(const Utf8String& from, const Utf8String& to);

class ExtendedPostcodeSearchTask : public CTask {
public:
    // The word search, then the joined search when it found nothing; 0.
    int32_t Execute() override;
    int32_t Accept(CTaskFactory& factory) override {
        return factory.CreateExtendedPostcodeFollowUps(*this);
    }
    // An empty container: the task's findings are its records.
    HitContainer* GetHits() override;
    void Dump(int16_t indent) const override;
    int32_t GetTaskType() const override { return ttExtendedPostcodeSearch; }
    bool IsTownLevel() const override { return true; }

    void SetDatabase(CAddressDatabase* database) noexcept { m_pDatabase = database; }
    void SetWords(const WordList* words) noexcept { m_pWords = words; }
    void SetCountryHandle(int32_t handle) noexcept { m_nCountryHandle = handle; }
    void SetSettings(const CSearchSettings* settings) noexcept { m_pSettings = settings; }
    CAddressDatabase* GetDatabase() const noexcept { return m_pDatabase; }
    int32_t CountryHandle() const noexcept { return m_nCountryHandle; }
    const std::vector<ExtendedPostcodeRecord>& Records() const noexcept { return m_records; }

private:
    CAddressDatabase* m_pDatabase = nullptr;
    const WordList* m_pWords = nullptr;
    int32_t m_nCountryHandle = 0;
    const CSearchSettings* m_pSettings = nullptr;
    std::vector<ExtendedPostcodeRecord> m_records;
};

class ExtendedPostcodeResultTask : public ResultTask {
public:
    ExtendedPostcodeResultTask() : ResultTask(true) {}

    // Adds one result per record to the result list (a full list drops them); 0.
    int32_t Execute() override;
    void Dump(int16_t indent) const override { CSearchTask::Dump(indent); }
    int32_t GetTaskType() const override { return ttAddToResultList; }
    bool IsResultTask() const override { return true; }

    void SetRecords(const std::vector<ExtendedPostcodeRecord>& records) { m_records = records; }
    void SetResultList(CResultList* list) noexcept { m_pList = list; }
    void SetCountryHandle(int32_t handle) noexcept { m_nCountryHandle = handle; }
    // Unset, the records point to the task database's own view.
    void SetResultDatabase(const ResultDatabase* database) noexcept {
        m_pResultDatabase = database;
    }

private:
    std::vector<ExtendedPostcodeRecord> m_records;
    CResultList* m_pList = nullptr;
    int32_t m_nCountryHandle = 0;
    const ResultDatabase* m_pResultDatabase = nullptr;
};
