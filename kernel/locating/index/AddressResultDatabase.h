#pragma once
// What the result list and its filters know of an opened address database: its name, its
// language ids, whether a street has house numbers and the map data for the filters' cursors.
// Every address database owns one; the records of a search point to it. It reads through the
// database's levels and so shares their one-thread rule.

#include "kernel/locating/index/ResultAddress.h"

class CAddressDatabase;

class AddressResultDatabase final : public ResultDatabase {
public:
    explicit AddressResultDatabase(CAddressDatabase* database) noexcept : m_pDatabase(database) {}

    // The database's base name.
    Utf8String Name() const override;
    // The id of the map's language table; nothing for a code the map lacks.
    std::optional<int16_t> LanguageId(const Utf8String& code) const override;
    // True when some line section of the street entry carries both a first and a last house
    // number; false for a handle the street level cannot read.
    bool StreetHasHouseNumbers(int32_t streetIndexHandle) const override;
    GeoAccessSource* MapSource() const override;
    // The address database itself, for filters that search below a result.
    CAddressDatabase* Database() const noexcept { return m_pDatabase; }

private:
    CAddressDatabase* m_pDatabase; // the owner
};
