#pragma once
// The readings of the street part of an input (as typed, house number split off, a
// neighbouring word added ...), one street input field per street and house-number
// combination mode, kept in ascending order of the mode. The map owns its fields; one walk
// with the cursor at a time; one thread.

#include <cstdint>
#include <map>
#include <memory>

#include "common/text/Utf8String.h"
#include "kernel/locating/index/AddressFields.h"

struct StreetInputField {
    CStreetField Street;
    CHouseNumberField HouseNumber;
    int32_t ExtraPenalty = 0;
    int32_t CombinationMode = 0;
};

class StreetFieldMap {
public:
    StreetFieldMap() = default;
    virtual ~StreetFieldMap() = default;
    StreetFieldMap(const StreetFieldMap&) = delete;
    StreetFieldMap& operator=(const StreetFieldMap&) = delete;

    // A field with a copy of the street field, the house number made from its text, the
    // penalty and the mode, under the mode; a mode already present keeps its field.
    void AddStreetField(const CStreetField& street, const Utf8String& houseNumber, int32_t mode,
                        int32_t penalty);
    // The field of the smallest mode, then of each next one; null when the map is empty and
    // after the last.
    StreetInputField* First();
    StreetInputField* Next();
    StreetInputField* Find(int32_t mode) const;
    void DeleteAll();
    size_t Size() const noexcept { return m_fields.size(); }

private:
    using Map = std::map<int32_t, std::unique_ptr<StreetInputField>>;
    Map m_fields;
    Map::iterator m_cursor = m_fields.end();
};
