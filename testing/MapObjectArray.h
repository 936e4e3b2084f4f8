#pragma once
// Object arrays of the map editor, written from a readable list of entries: each entry is an
// attribute id (or none, for a coordinate) and a value (a number, a text, a double or null).
//
//   MapObjectArray array({{19, 12}, {21, 1}, {{}, 100}, {{}, 200}});
//   model->InsertGeoDataToDB(array.Get(), &id, rtNO);
//
// The VARIANT holds a two-dimensional array of VARIANT, rows [0..1] (ids, values), entries
// from 0. The object owns it.

#include "platform/com/Bstr.h"
#include "platform/com/SafeArray.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace fixtures {

struct ObjectEntry {
    using Value = std::variant<std::monostate, int32_t, double, std::u16string>;
    std::optional<int32_t> id; // none: an empty id cell (a coordinate)
    Value value;

    ObjectEntry(std::optional<int32_t> entryId, int32_t number) : id(entryId), value(number) {}
    ObjectEntry(std::optional<int32_t> entryId, double number) : id(entryId), value(number) {}
    ObjectEntry(std::optional<int32_t> entryId, std::u16string text)
        : id(entryId), value(std::move(text)) {}
    ObjectEntry(std::optional<int32_t> entryId, const char16_t* text)
        : id(entryId), value(std::u16string(text)) {}
    // A null value.
    explicit ObjectEntry(std::optional<int32_t> entryId) : id(entryId) {}
};

class MapObjectArray {
public:
    explicit MapObjectArray(const std::vector<ObjectEntry>& entries) {
        VariantInit(&m_value);
        SAFEARRAYBOUND bounds[2] = {{2, 0}, {static_cast<ULONG>(entries.size()), 0}};
        m_value.vt = VT_ARRAY | VT_VARIANT;
        m_value.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
        for (size_t j = 0; j < entries.size(); ++j) {
            LONG idIndex[2] = {0, static_cast<LONG>(j)};
            LONG valueIndex[2] = {1, static_cast<LONG>(j)};
            VARIANT id;
            VariantInit(&id);
            if (entries[j].id) {
                id.vt = VT_I4;
                id.lVal = *entries[j].id;
            }
            SafeArrayPutElement(m_value.parray, idIndex, &id);
            VARIANT value;
            VariantInit(&value);
            const auto& v = entries[j].value;
            if (std::holds_alternative<int32_t>(v)) {
                value.vt = VT_I4;
                value.lVal = std::get<int32_t>(v);
            } else if (std::holds_alternative<double>(v)) {
                value.vt = VT_R8;
                value.dblVal = std::get<double>(v);
            } else if (std::holds_alternative<std::u16string>(v)) {
                const auto& text = std::get<std::u16string>(v);
                value.vt = VT_BSTR;
                value.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
            } else {
                value.vt = VT_NULL;
            }
            SafeArrayPutElement(m_value.parray, valueIndex, &value);
            VariantClear(&value);
        }
    }
    ~MapObjectArray() { VariantClear(&m_value); }
    MapObjectArray(const MapObjectArray&) = delete;
    MapObjectArray& operator=(const MapObjectArray&) = delete;

    const VARIANT& Get() const noexcept { return m_value; }
    VARIANT& Get() noexcept { return m_value; }

private:
    VARIANT m_value;
};

// A filter property array: a two-dimensional array of VARIANT whose row 0 holds one object
// array of (id, value) pairs per entry (ids 7 the group, 18 the MaxScale). The object owns it.
class FilterArray {
public:
    explicit FilterArray(const std::vector<std::vector<ObjectEntry>>& entries) {
        SAFEARRAYBOUND bounds[2] = {{2, 0}, {static_cast<ULONG>(entries.size()), 0}};
        VariantInit(&m_value);
        m_value.vt = VT_ARRAY | VT_VARIANT;
        m_value.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
        for (size_t i = 0; i < entries.size(); ++i) {
            MapObjectArray entry(entries[i]);
            LONG index[2] = {0, static_cast<LONG>(i)};
            SafeArrayPutElement(m_value.parray, index, &entry.Get());
        }
    }
    ~FilterArray() { VariantClear(&m_value); }
    FilterArray(const FilterArray&) = delete;
    FilterArray& operator=(const FilterArray&) = delete;
    VARIANT Get() const { return m_value; }

private:
    VARIANT m_value;
};

} // namespace fixtures
