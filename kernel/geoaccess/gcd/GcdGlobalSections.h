#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The file-wide tables that a geocoding data file (".gcd") keeps in its global information and
// loads at open: the affix tables (areas 1 and 6), the abbreviation tables (areas 2 and 7) and
// the map information text (area 4). All values are little-endian.
//
// Affix table: uint32 n, then n entries {uint32 id, text of at most 31 characters and its NUL,
//   uint8 X, uint8 Y << 4 | Z, int16 W}.
// Abbreviation table: uint32 n, then n pairs {uint32 affix id, uint32 id of an affix that may
//   stand for it}; pairs with the same first id follow one another.
// Map information: one text of sixteen fields separated by ";" (a final ";" may follow),
//   ending at its NUL or at the end of its area.
//
// Every read stops at the end of its area. Results: 0; geoerr::BadTileData a table whose entries do
// not match its count or its bytes, or an affix text over 31 characters; geoerr::OutOfMemory out of
// memory (logged); geoerr::Unknown a map information text that is missing or has more than sixteen
// fields. A failed Load leaves the table empty. The objects are filled once at open and then only
// read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SAffixInfo {
    static constexpr size_t kTextBytes = 32; // 31 characters and the NUL
    uint32_t id = 0;
    std::array<char, kTextBytes> text{}; // NUL-terminated
    int16_t w = 0;
    uint8_t y = 0;
    uint8_t x = 0;
    uint8_t z = 0;
};

class AffixInformation {
public:
    static constexpr size_t kMaxTextLength = 31;

    int32_t Load(const uint8_t* begin, const uint8_t* end);
    int32_t Count() const { return static_cast<int32_t>(m_entries.size()); }
    // Entry i (0-based); i must lie below Count().
    const SAffixInfo& Entry(int32_t i) const { return m_entries.at(static_cast<size_t>(i)); }
    // The index of the first entry with the id, or -1.
    int32_t FindAffix(uint32_t id) const;

private:
    std::vector<SAffixInfo> m_entries;
};

struct SAbbreviationInfo {
    uint32_t affix = 0;        // the affix being abbreviated
    uint32_t abbreviation = 0; // an affix that may stand for it
};

class AbbreviationInformation {
public:
    static constexpr size_t kEntryBytes = 8;

    int32_t Load(const uint8_t* begin, const uint8_t* end);
    int32_t Count() const { return static_cast<int32_t>(m_entries.size()); }
    const SAbbreviationInfo& Entry(int32_t i) const { return m_entries.at(static_cast<size_t>(i)); }

private:
    std::vector<SAbbreviationInfo> m_entries;
};

// The descriptive record of a map data set. Texts are cut to their field's maximum; numbers are
// read as decimal and stored in their member's width.
class MapInformation {
public:
    static constexpr int32_t kFieldCount = 16;

    MapInformation() = default;
    // The text [text, text + length) up to its first NUL.
    int32_t Load(const char* text, size_t length);
    int32_t Load(const uint8_t* begin, const uint8_t* end) {
        return Load(reinterpret_cast<const char*>(begin),
                    begin == nullptr || end < begin ? 0 : static_cast<size_t>(end - begin));
    }
    // Back to the empty record of construction.
    void Clear() { *this = MapInformation(); }

    const std::string& Field1() const { return m_field1; }
    const std::string& MapVersion() const { return m_mapVersion; }
    uint8_t UnitSystem() const { return m_unitSystem; }
    const std::string& CoordinateSystem() const { return m_coordinateSystem; }
    const std::string& VersionDate() const { return m_versionDate; }
    const std::string& DataVersion() const { return m_dataVersion; }
    const std::string& DocumentVersion() const { return m_documentVersion; }
    const std::string& MapName() const { return m_mapName; }
    uint8_t DecimalPlace() const { return m_decimalPlace; }
    const std::string& Content() const { return m_content; }
    uint8_t BaseVersion1() const { return m_baseVersion[0]; }
    uint8_t BaseVersion2() const { return m_baseVersion[1]; }
    uint8_t BaseVersion3() const { return m_baseVersion[2]; }
    const std::string& Charset() const { return m_charset; }
    int16_t CurrencyCode() const { return m_currencyCode; }
    int16_t Scale() const { return m_scale; }
    uint32_t Identifier() const { return m_identifier; }

private:
    void StoreField(int32_t index, const std::string& field);

    std::string m_field1;
    std::string m_mapVersion;
    uint8_t m_unitSystem = 0;
    std::string m_coordinateSystem;
    std::string m_versionDate;
    std::string m_dataVersion;
    std::string m_documentVersion;
    std::string m_mapName;
    uint8_t m_decimalPlace = 0;
    std::string m_content;
    uint8_t m_baseVersion[3] = {};
    std::string m_charset;
    int16_t m_currencyCode = 0;
    int16_t m_scale = 0;
    uint32_t m_identifier = 0;
};
