#pragma once
// What a host writes before a search and reads after it, as named, typed values: the input
// address set (eight text fields) and the result set (the result parameters "Length",
// "LengthExceeded" and "TimeoutOccurred", and one result at a time as the current result
// field set).
//
// Codes: 0; -4018 for a name that is not registered under the type asked for; -4602 from
// GetResult for an index out of range (the current result then stays as it was).
// Ownership: the result set borrows the result list (SetResultList; null for none) and owns
// the current result, which GetResult hands out until the next GetResult.
// Threads: the thread that calls the engine.

#include <cstdint>
#include <vector>

#include "common/text/Utf8String.h"
#include "kernel/locating/search/ParameterSet.h"

class CResultList;
struct ResultAddress;

// The address to search for: "Country", "State", "City", "City2", "PostalCode", "Street",
// "HouseNr" and "Address", all texts.
class CInputAddressSet : public CFieldSet {
public:
    CInputAddressSet();
};

// One result as result fields: every field of the result field schema with its type.
class CResultFieldSet : public CFieldSet {
public:
    CResultFieldSet();
    // The export remembers where its values live, so the set is not copied.
    CResultFieldSet(const CResultFieldSet&) = delete;
    CResultFieldSet& operator=(const CResultFieldSet&) = delete;
    // Sets every field from the record; 0, or -4018 when a field it writes is not registered.
    int32_t Export(const ResultAddress& record);
    // Every field back to its empty value.
    void Reset() { ResetValues(); }

private:
    // The place of the value that the n-th write of Export sets, found once per name: the
    // export writes the same fields in the same order for every record.
    struct ExportSlot {
        const char* name = nullptr; // a literal of Export
        void* value = nullptr;      // a value of one of the set's own maps
    };
    template <typename T> T* SlotOf(size_t call, const char* name, CParameterMap<T>& map);

    std::vector<ExportSlot> m_slots;
};

class CResultSet : public CReadOnlyFieldSet {
public:
    CResultSet();

    // Borrows the list of the last search; null after a suggestion search.
    int32_t SetResultList(CResultList* list) noexcept {
        m_list = list;
        return 0;
    }
    // The texts of a suggestion search, for the search to fill.
    std::vector<Utf8String>& GetSuggestionList() noexcept { return m_suggestions; }

    // The number of results: the list's, or without a list the number of suggestions.
    int32_t GetResultCount(int32_t& count) const;
    // Fills the current result from the index-th result (or suggestion, as "Address") and
    // hands it out; -4602 for an index out of range.
    int32_t GetResult(uint32_t index, const CResultFieldSet*& result);
    // Sets the three result parameters from the list.
    void UpdateResultParameters();

private:
    CResultFieldSet m_current;
    CResultList* m_list = nullptr; // borrowed from the engine's scheduler
    std::vector<Utf8String> m_suggestions;
};
