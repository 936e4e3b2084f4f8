#pragma once
// The town children expansion of the result list chain: with "City.ReturnAllCity2" on, a town
// result is expanded into its postcodes and districts, each a result of its own. A result
// found through the town level runs one town children search below its town entry; any other
// town result runs a postcode search (with "GetAllPostcode") and a district search (with
// "GetAllCity2") below its town on its own address database. Each child found becomes a copy
// of the result completed from the child's map object; a child whose object and postcode the
// list already holds (a town's postcodes are steps of its own object), or whose record cannot
// be read, is not added. The parent goes when it was expanded into
// postcodes while a postcode was typed. Combined transports and extended postcodes are never
// expanded. Time goes to "GetAllChildren".
//
// The children are handed to the chain after this filter's judging, so the filter never
// removes one of them. The result's database must be an address database's own result view;
// others are not expanded. One search thread.

#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kernel/locating/index/ResultAddress.h"
#include "kernel/locating/search/ResultFilter.h"

class CAddressDatabase;
class CityRecordCursor;
class IndexHitSet;

class GetAllChildrenFilter : public ResultListFilter {
public:
    int32_t Reset() override { return kNothingToDo; }
    void Finish() override;
    bool TakeAddedEntries(const ResultAddress*& first, const ResultAddress*& end) override;
    int32_t Collect(ResultAddress& entry) override;
    int32_t AfterCollect() override { return kNothingToDo; }
    int32_t Judge(ResultAddress& entry) override;

private:
    // What Reset and AfterCollect answer: nothing done, ignored by the chain.
    static constexpr int32_t kNothingToDo = -4110;

    bool Expands(const ResultAddress& entry) const;
    void ExpandTown(ResultAddress& entry, CAddressDatabase& database);
    void ExpandCity(ResultAddress& entry, CAddressDatabase& database);
    // Adds one copy of the entry per hit whose object is new; town: records of the town level
    // (a child without postcode takes its fallback postcode), else of the district level (a
    // child without postcode is not added).
    void AddChildren(const ResultAddress& entry, CAddressDatabase& database,
                     const IndexHitSet& hits, bool town);
    void CompleteChild(CityRecordCursor& cursor, CAddressDatabase& database, ResultAddress& copy,
                       int16_t language);

    // The objects the list holds: handle (low, high) and postcode.
    std::set<std::tuple<int32_t, int32_t, std::string>> m_known;
    std::vector<ResultAddress> m_added;
};
