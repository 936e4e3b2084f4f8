#pragma once
// The task that turns the hits of a candidate chain into a filled result address: it reads the
// found objects from the index's primary data and the map data, writes their names in the
// result language and in the language the input matched, their postcodes and handles, the
// city, district and state above them, and the detail level. A street that runs through
// several towns becomes one result address per town entry (the extra results), which the
// factory takes over one by one.
//
// The pieces of the street step that decide over sections (which entries give results, the
// detail level and postcode of each) and the walk up the region chain are free functions, so
// they can be used and checked without map data. Database, settings and cache are borrowed;
// one search thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "kernel/locating/search/ResultTask.h"

class LineRecordCursor;

// What the sections of a street say against one town entry.
struct SectionFlags {
    bool allEqual = true;
    bool cityUnique = false;
    bool city2Unique = false;
    bool postcodeUnique = false;
};

// Sorts the sections and keeps the first of each run equal in kind, flag and texts.
void SortAndDeduplicateSections(std::vector<StreetSection>& sections);
// Marks each section against the entry: Kind when the entry's postcode is set and equals the
// section's, Flag when the entry's names are set and begin the section's "city city2" text.
void MarkSections(std::vector<StreetSection>& sections, const TemporaryEntry& entry);
// Sorts the sections and tells whether they are all equally good and whether their city,
// district and postcode are the same throughout.
SectionFlags EvaluateSections(std::vector<StreetSection>& sections);

// One result of a street: the town entry it stands for, the flags and the sections as marked
// and sorted for that entry.
struct StreetEntryChoice {
    size_t entry = 0;
    SectionFlags flags;
    std::vector<StreetSection> sections;
};
// The results a street gives over its town entries: one per entry, except that once an entry
// whose sections are all equally good has given a result, later such entries give none.
std::vector<StreetEntryChoice> ChooseStreetEntries(const std::vector<StreetSection>& sections,
                                                   const std::vector<TemporaryEntry>& entries);

// Detail level, section handle and postcode of a street result from its choice: level 6
// without a section handle when the sections are all equally good (or there are none), else
// level 7 with the first section's handle; the first section's postcode when it is the same
// throughout or the sections differ, else the street's own.
void ApplyStreetChoice(const SectionFlags& flags, const std::vector<StreetSection>& sections,
                       const Utf8String& streetPostcode, ResultAddress& address);

// In single-field input, the words marked for the country and for the state field, each list
// joined by single blanks; a word marked for both goes to both. Other input leaves them.
void CollectInputWords(const WordList& words, bool singleFieldInput, ResultAddress& address);

// The name of the crossing of street a with street b: "b / a".
Utf8String CrossingName(const Utf8String& b, const Utf8String& a);

// The steps of a region chain, as the state lookup walks it.
class RegionChain {
public:
    virtual int32_t MoveTo(const ObjectHandle& region) = 0;
    virtual int32_t Level() = 0;
    virtual int32_t Parent(ObjectHandle& parent) = 0;

protected:
    ~RegionChain() = default;
};
// Walks from start up to the first region of the state level (4) and returns its handle;
// none when a step fails, the chain ends above the state level, or it comes back to a region
// it has passed (damaged map data).
ObjectHandle FindStateRegion(RegionChain& chain, const ObjectHandle& start);

class GetDataTask : public ResultTask {
public:
    // Counts one "GetData"; the task starts with an empty result address of its own.
    explicit GetDataTask(bool townLevel);
    ~GetDataTask() override = default;

    int32_t Execute() override;
    int32_t Accept(CTaskFactory& factory) override;
    void Dump(int16_t indent) const override { CSearchTask::Dump(indent); }
    int32_t GetTaskType() const override { return ttGetData; }

    // The factory's values: detail level (reset by Execute), creator value and the shared city
    // names cache (borrowed, may be null). Returns 0.
    int32_t SetCreationValues(int32_t detailLevel, int32_t creatorValue, CityNamesCache* cache);
    bool HasExtraResults() const noexcept { return !m_extra.empty(); }
    // The last extra result becomes the task's own result address.
    void TakeLastExtraResult();
    const std::vector<std::unique_ptr<ResultAddress>>& ExtraResults() const noexcept {
        return m_extra;
    }

private:
    void InitializeEntryFlags(ResultAddress& address);
    void FillFromTown(ResultAddress& address);
    void FillFromPostcode(ResultAddress& address);
    void FillFromCity2(ResultAddress& address);
    void FillFromCity(ResultAddress& address);
    void FillFromStreet(ResultAddress& address);
    // The names and handle of the town the street was searched in: the city hit's, else the
    // town entry's (a district's entry gives the district and its town).
    void NamesOfSearchedTown(ResultAddress& address);
    void FillFromHouseNumber(ResultAddress& address);
    void FillFromCrossing(ResultAddress& address);
    void PromoteParentCity(CityRecordCursor& found, bool townFlag, ResultAddress& address);
    void FillStateFromObject(CityRecordCursor& found, ResultAddress& address);
    void FillState(const ObjectHandle& start, ResultAddress& address);
    // The state of the region chain from start (chained: the object has a city or a region),
    // as FillState writes it.
    StateOfObject ReadState(const ObjectHandle& start, bool chained, int32_t codeType);
    void ReadStateOfCodeType(const ObjectHandle& state, int32_t codeType, StateOfObject& out);
    // ResultTask::ReadObjectText, read once per database and city record of the shared cache.
    void ReadObjectText(ResultAddress& address);
    void FillStateOfStreet(ResultAddress& address);
    ObjectHandle CityOrCity2(LineRecordCursor& line, ResultAddress& address);
    CityNames ReadCityNames(const PointKey& key);
    void CollectStreetSections(std::vector<StreetSection>& sections);
    void EntryTexts(Utf8String& names, Utf8String& postcode);
    void FillStreetEntry(const SectionFlags& flags, const std::vector<StreetSection>& sections,
                         const Utf8String& streetPostcode, LineRecordCursor& street,
                         ResultAddress& address);
    // The language of the hit for matched names: the hit's, else the postcode's or City2's.
    uint16_t CityHitLanguage() const;

    std::vector<std::unique_ptr<ResultAddress>> m_extra;
    CityNamesCache* m_pCache = nullptr;
};
