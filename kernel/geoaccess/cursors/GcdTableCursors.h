#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// Cursors over the file-wide tables of a map data set's geocoding file (GcdGlobalSections.h):
// the language code table, the map information with the file's meta information, the affix
// tables and the abbreviation tables. They are bound to a GeoAccessSource, read the tables of
// the currently bound source on every call, hold no copy and no lock, and never take the
// source's Access.
//
// Results: 0; geoerr::NotOpen no source, no geocoding file or one that is not open;
// geoerr::EndOfData no current row; geoerr::NotFound an affix id missing from the table;
// geoerr::Unknown a language code that cannot be placed in the table; geoerr::NoLanguageInfo a code
// the table gives the id 57; geoerr::NotImplemented a TAGF version of a meta information version
// this library does not know. One thread per cursor.

#include <cstdint>
#include <string>

class CGcdDataAccess;
class GeoAccessSource;

// The base of the cursors bound to a source (borrowed).
class GeoSourceCursor {
public:
    GeoSourceCursor() = default;
    virtual ~GeoSourceCursor() = default;
    GeoSourceCursor(const GeoSourceCursor&) = delete;
    GeoSourceCursor& operator=(const GeoSourceCursor&) = delete;

    void SetSource(GeoAccessSource* source) { m_pSource = source; }
    GeoAccessSource* GetSource() const { return m_pSource; }

protected:
    // The open geocoding file of the source, or null.
    CGcdDataAccess* Gcd() const;

    GeoAccessSource* m_pSource = nullptr;
};

class LanguageCursor : public GeoSourceCursor {
public:
    bool IsAtEnd() const;
    int32_t MoveToCode(const char* code);
    int32_t GetLanguageId(int16_t& id) const;
    int32_t LookupLanguageId(const char* code, int16_t& id) const;

private:
    int32_t m_nIndex = 0;
};

class DataSetInfoCursor : public GeoSourceCursor {
public:
    int32_t GetContentVersion(int32_t& major, int32_t& minor) const;
    int32_t GetBaseVersion1(uint8_t& value) const;
    int32_t GetBaseVersion2(uint8_t& value) const;
    int32_t GetBaseVersion3(uint8_t& value) const;
    int32_t GetCharset(std::string& text) const;
    int32_t GetContent(std::string& text) const;
    int32_t GetCoordinateSystem(std::string& text) const;
    int32_t GetCurrencyCode(int16_t& value) const;
    int32_t GetGenerationGuid(uint8_t guid[16]) const;
    int32_t GetDataVersion(std::string& text) const;
    int32_t GetDecimalPlace(uint8_t& value) const;
    int32_t GetDocumentVersion(std::string& text) const;
    int32_t GetGeoDbVersion(int32_t& major, int32_t& minor, int32_t& build) const;
    int32_t GetId(std::string& text) const;
    int32_t GetMapName(std::string& text) const;
    int32_t GetMapVersion(std::string& text) const;
    int32_t GetScale(int16_t& value) const;
    int32_t GetTagfVersion(int32_t& major, int32_t& minor, int32_t& build) const;
    int32_t GetUnitSystem(uint8_t& value) const;
    int32_t GetVersionDate(std::string& text) const;
};

class AffixCursor : public GeoSourceCursor {
public:
    // table 0: the first affix table (area 1), 1: the second (area 6).
    explicit AffixCursor(uint8_t table) : m_table(table) {}
    bool IsAtEnd() const;
    int32_t MoveToId(uint32_t id);
    int32_t MoveFirst();
    int32_t MoveNext();
    int32_t GetId(uint32_t& id) const;
    int32_t GetText(std::string& text) const;
    int32_t GetValue(int16_t& w) const;
    int32_t GetHighNibble(int32_t& y) const;
    int32_t GetTextByte(uint8_t& x) const;
    int32_t GetLowNibble(int32_t& z) const;

private:
    int32_t Count() const;

    int32_t m_nIndex = -1;
    uint8_t m_table;
};

class AffixCursor1 : public AffixCursor {
public:
    AffixCursor1() : AffixCursor(0) {}
};

class AffixCursor2 : public AffixCursor {
public:
    AffixCursor2() : AffixCursor(1) {}
};

class AbbreviationCursor : public GeoSourceCursor {
public:
    // table 0: the first abbreviation table (area 2), 1: the second (area 7).
    explicit AbbreviationCursor(uint8_t table) : m_table(table) {}
    bool IsAtEnd() const;
    int32_t MoveFirst();
    int32_t NextGroup();
    int32_t MoveToGroupStart();
    int32_t MoveNextInGroup();
    // Bind the affix cursor to this cursor's source and move it to the current pair's full
    // term or abbreviation.
    int32_t PositionOnFullTerm(AffixCursor& affix) const;
    int32_t PositionOnAbbreviation(AffixCursor& affix) const;
    int32_t GetPair(uint32_t& fullTerm, uint32_t& abbreviation) const;

private:
    int32_t m_nIndex = -1;
    int32_t m_nCount = -1;
    int32_t m_nGroupStart = -1;
    uint8_t m_table;
};

class AbbreviationCursor1 : public AbbreviationCursor {
public:
    AbbreviationCursor1() : AbbreviationCursor(0) {}
};

class AbbreviationCursor2 : public AbbreviationCursor {
public:
    AbbreviationCursor2() : AbbreviationCursor(1) {}
};
