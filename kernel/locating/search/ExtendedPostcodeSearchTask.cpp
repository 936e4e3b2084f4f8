/*
 * Searches postcodes that lead to a street and house number range, and turns the records found
 * into results. The search task tries runs of neighbouring postcode words first and falls back to
 * all postcode words joined into one prefix. Both searches receive their index access as
 * functions, so they hold no database themselves. The result task takes finished records and adds
 * one result for each to the list.
 */
#include "kernel/locating/search/ExtendedPostcodeSearchTask.h"

#include <utility>

#include "common/log/LogClient.h"
#include "kernel/geoaccess/cursors/GeoRecordCursors.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/AddressLevels.h"
#include "kernel/locating/index/AddressResultDatabase.h"
#include "kernel/locating/index/IndexDatabase.h"
#include "kernel/locating/index/IndexSearchQuery.h"
#include "kernel/locating/index/LocatingStatistics.h"
#include "kernel/locating/search/ResultList.h"
#include "kernel/locating/search/SearchSettings.h"

using namespace resultfields;

namespace {

constexpr const char* kChannel = "ZudoradaZev";
// Joined texts of at most this many characters are never looked up by prefix.
constexpr int32_t kShortestPrefixText = 5;

bool MayBePostcode(const WordRecord& word) {
    return word.fields.HasPostcode();
}

} // namespace

ExtendedPostcodeLookup LookupIn(ExtendedPostcodeIndex& index) {
    // The index is captured by reference, so the returned function must not outlive it.
    return [&index](const Utf8String& text, std::vector<ExtendedPostcodeRecord>& records,
                    bool prefix) {
        std::vector<PostcodeIndexEntry> entries;
        const bool more = index.Lookup(text, entries, prefix);
        // Emptying the vector first lets callers pass the same one again: afterwards it holds the
        // records of this lookup alone, and an empty vector means nothing was found.
        records.clear();
        for (const PostcodeIndexEntry& entry : entries) {
            records.push_back({entry.Value1, entry.Value2, entry.Text1, entry.Text2, entry.Text3,
                               entry.Text4, entry.Text5, entry.Text6});
        }
        return more;
    };
}

// From each postcode word it looks up a text that grows word by word, as long as the index reports
// longer entries and the next word may be a postcode. Records of a later find replace those of an
// earlier one. If "1234" gives three records and "1234 AB" gives one, the one record is returned.
std::vector<ExtendedPostcodeRecord> SearchPostcodeWords(const WordList& words,
                                                        const ExtendedPostcodeLookup& lookup) {
    std::vector<ExtendedPostcodeRecord> output;
    std::vector<ExtendedPostcodeRecord> spare;
    for (int32_t start = 0; start < words.Count(); ++start) {
        if (!MayBePostcode(words[start])) {
            continue;
        }
        Utf8String text = words[start].text;
        bool more = lookup(text, spare, false);
        if (!spare.empty()) {
            // After the swap spare holds the former output. It is empty after a first find and
            // filled when earlier records were replaced, which the test at the end of the loop
            // depends on.
            std::swap(spare, output);
        }
        for (int32_t next = start + 1; more && next < words.Count() && MayBePostcode(words[next]);
             ++next) {
            text = text + " ";
            text = text + words[next].text;
            more = lookup(text, spare, false);
            if (!spare.empty()) {
                std::swap(spare, output);
            }
        }
        // Records found now while others had been found before: the latest stand.
        if (!spare.empty()) {
            break;
        }
    }
    return output;
}

// Joins all postcode words with spaces, passing over other words between them, and looks the
// result up as a prefix. The joined text must have no target in the ordinary postcode index, so a
// plain postcode does not bring up every extended one below it.
std::vector<ExtendedPostcodeRecord> SearchJoinedPostcode(const WordList& words,
                                                         const ExtendedPostcodeLookup& lookup,
                                                         const PostcodeCount& count) {
    std::vector<ExtendedPostcodeRecord> records;
    Utf8String text;
    for (int32_t i = 0; i < words.Count(); ++i) {
        if (MayBePostcode(words[i])) {
            text = text + words[i].text;
            text = text + " ";
        }
    }
    text.Trim();
    // The length is tested first, so a short text such as "AB 1" with four characters costs no
    // index query.
    if (text.Length() < kShortestPrefixText || count(text) != 0) {
        return records;
    }
    lookup(text, records, true);
    return records;
}

// A range of one number is shown as that number: "12" and "12" give "12", while "2" and "10" give
// "2 - 10".
Utf8String HouseNrRangeText(const Utf8String& from, const Utf8String& to) {
    if (from == to) {
        return from;
    }
    Utf8String text = from + " - ";
    return text + to;
}

HitContainer* ExtendedPostcodeSearchTask::GetHits() {
    static IndexHitContainer empty;
    return &empty;
}

void ExtendedPostcodeSearchTask::Dump(int16_t indent) const {
    // The indent is the width of an empty string, which prints that many spaces.
    LogFormat(kChannel, loglevel::Detail,
              "%*sTaskId:%d, TaskType:ExtendedPostcodeSearch, Priority:%d",
              static_cast<int>(indent), "", TaskId(), GetPriority());
}

int32_t ExtendedPostcodeSearchTask::Execute() {
    StatisticsTimer timer(lcTimeExtendedPostcodeSearch);
    // Cleared before the checks, so a run without database or words leaves no records from an
    // earlier one.
    m_records.clear();
    if (m_pDatabase == nullptr || m_pWords == nullptr) {
        return 0;
    }
    const ExtendedPostcodeLookup lookup = LookupIn(m_pDatabase->ExtendedPostcodes());
    m_records = SearchPostcodeWords(*m_pWords, lookup);
    // The prefix search is only a fallback; any record found by whole words rules it out.
    if (m_records.empty()) {
        const bool town = m_pSettings != nullptr && m_pSettings->TownMode;
        IndexDatabase* index =
            m_pDatabase->FindIndex(town ? "Region.TownPostcode.SN" : "Region.Postcode.SN");
        const PostcodeCount count = [index](const Utf8String& text) {
            // With no such index the count is 0, so the prefix lookup still goes ahead.
            if (index == nullptr) {
                return 0;
            }
            IndexSearchQuery query;
            query.SetText(text);
            int32_t exact = 0;
            int32_t prefix = 0;
            index->CountTargets(query, exact, prefix);
            // Prefix targets count too, so a text that merely begins an ordinary postcode also
            // stops the prefix lookup.
            return exact + prefix;
        };
        m_records = SearchJoinedPostcode(*m_pWords, lookup, count);
    }
    return 0;
}

int32_t ExtendedPostcodeResultTask::Execute() {
    if (m_pList == nullptr) {
        return 0;
    }
    // One address serves all records. Country, database and sort key are the same for each and are
    // set once before the loop, while the loop overwrites every field that depends on the record.
    // A field added for only some records would carry over to the next result.
    ResultAddress address;
    if (GetDatabase() != nullptr) {
        PrimaryDataResult<RegionLevel>* record = nullptr;
        // GetRecord gives 0 on success. If the country cannot be read, the results are still
        // added, without the country data.
        if (GetDatabase()->Region().GetRecord(static_cast<uint32_t>(m_nCountryHandle), 0, record) ==
                0 &&
            record != nullptr) {
            FillCountry(address, record->PositionCursor(), ResultLanguage(),
                        GetSettings() != nullptr ? GetSettings()->CountryCodeType : 3);
        }
    }
    address.DetailLevel = dlExtendedPostcode;
    // The list orders by the sort key and later filters read the database: both are set as
    // for every other result, and the index handles keep their reset values.
    address.Database = m_pResultDatabase != nullptr ? m_pResultDatabase
                       : GetDatabase() != nullptr   ? &GetDatabase()->ResultView()
                                                    : nullptr;
    address.SortKey = address.TotalScore;
    address.TownIndexHandle = 0;
    address.StreetIndexHandle = 0;
    for (const ExtendedPostcodeRecord& record : m_records) {
        PostalCode(address) = record.Postcode;
        CityName(address) = record.City;
        City2Name(address) = record.City2;
        StreetName(address) = record.Street;
        HouseNr(address) = HouseNrRangeText(record.HouseNrFrom, record.HouseNrTo);
        address.CoordX = record.X;
        address.CoordY = record.Y;
        // The matched names repeat the record's own names, because the record was found by its
        // postcode and there is no separate matched spelling of town or street.
        MatchedCityName(address) = record.City;
        MatchedCity2Name(address) = record.City2;
        MatchedStreetName(address) = record.Street;
        address.MatchedNames[niPostalCode] = record.Postcode;
        LogFormat(kChannel, loglevel::Detail,
                  "%*sFound Extended Postcode, P: %s, C: %s, C2: %s, S: %s, H: %s", 4, "",
                  PostalCode(address).CStr(), CityName(address).CStr(), City2Name(address).CStr(),
                  StreetName(address).CStr(), HouseNr(address).CStr());
        m_pList->AddResult(address, 0);
    }
    return 0;
}
