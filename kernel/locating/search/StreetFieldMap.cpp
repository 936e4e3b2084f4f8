/*
 * Keeps one street input field per mode and hands the fields out by lookup or by a cursor walk
 * that First starts and Next continues.
 */
#include "kernel/locating/search/StreetFieldMap.h"

void StreetFieldMap::AddStreetField(const CStreetField& street, const Utf8String& houseNumber,
                                    int32_t mode, int32_t penalty) {
    if (m_fields.count(mode) != 0) {
        return;
    }
    auto field = std::make_unique<StreetInputField>();
    field->Street = street;
    field->HouseNumber.SetFromText(houseNumber);
    field->ExtraPenalty = penalty;
    field->CombinationMode = mode;
    m_fields.emplace(mode, std::move(field));
}

StreetInputField* StreetFieldMap::First() {
    m_cursor = m_fields.begin();
    return m_cursor == m_fields.end() ? nullptr : m_cursor->second.get();
}

StreetInputField* StreetFieldMap::Next() {
    // Covers a Next before any First, as the cursor starts at the end, and further calls after the
    // last field.
    if (m_cursor == m_fields.end()) {
        return nullptr;
    }
    ++m_cursor;
    return m_cursor == m_fields.end() ? nullptr : m_cursor->second.get();
}

StreetInputField* StreetFieldMap::Find(int32_t mode) const {
    const auto found = m_fields.find(mode);
    return found == m_fields.end() ? nullptr : found->second.get();
}

void StreetFieldMap::DeleteAll() {
    m_fields.clear();
    // Clearing invalidates a cursor that stood on a field, so it is set back to the end.
    m_cursor = m_fields.end();
}
