#pragma once
// The map's term tables as the affix and abbreviation dictionaries read them: a term cursor over
// the affix rows (text, code, language, position, weight, separator) and a relation cursor over
// the pairs that link a full term to its abbreviations, grouped by full term. Region and link
// variants read the first and the second table of the map's geocoding file.
//
// Results: 0, or the map data codes of kernel/geoaccess (-1008 without open data, -1043 past the
// last row or group, -1036 for a term number the table lacks). One thread per cursor; the
// source is borrowed.

#include <cstdint>
#include <memory>

#include "common/text/Utf8String.h"
#include "kernel/geoaccess/cursors/GcdTableCursors.h"

class TermRecordCursor {
public:
    virtual ~TermRecordCursor() = default;
    virtual int32_t MoveFirst() = 0;
    virtual int32_t MoveNext() = 0;
    // Moves to the term of that number (the numbers the relation rows hold).
    virtual int32_t MoveToIndex(uint32_t number) = 0;
    virtual int32_t GetText(Utf8String& text) const = 0;
    virtual int32_t GetCode(int32_t& code) const = 0;
    virtual int32_t GetLanguage(uint16_t& language) const = 0;
    virtual int32_t GetPosition(uint8_t& position) const = 0;
    virtual int32_t GetWeight(int8_t& weight) const = 0;
    virtual int32_t GetSeparator(uint8_t& separator) const = 0;
    // A new cursor of the same variant bound to the same data.
    virtual std::unique_ptr<TermRecordCursor> CreateSibling() const = 0;
};

class TermRelationCursor {
public:
    virtual ~TermRelationCursor() = default;
    virtual int32_t MoveFirst() = 0;
    virtual int32_t NextGroup() = 0;
    virtual int32_t FirstInGroup() = 0;
    // -1043 when the next row belongs to another full term.
    virtual int32_t NextInGroup() = 0;
    virtual int32_t PositionFullTerm(TermRecordCursor& terms) const = 0;
    virtual int32_t PositionAbbreviation(TermRecordCursor& terms) const = 0;
};

// Over the affix table of a map data set's geocoding file. The stored row {id, text, X, Y, Z,
// W} reads as: code = id, language = W, weight = X (signed), position = Y, separator = Z.
class GcdTermRecordCursor : public TermRecordCursor {
public:
    // table 0: region terms, 1: link terms.
    GcdTermRecordCursor(uint8_t table, GeoAccessSource* source);
    int32_t MoveFirst() override { return m_cursor.MoveFirst(); }
    int32_t MoveNext() override { return m_cursor.MoveNext(); }
    int32_t MoveToIndex(uint32_t number) override { return m_cursor.MoveToId(number); }
    int32_t GetText(Utf8String& text) const override;
    int32_t GetCode(int32_t& code) const override;
    int32_t GetLanguage(uint16_t& language) const override;
    int32_t GetPosition(uint8_t& position) const override;
    int32_t GetWeight(int8_t& weight) const override;
    int32_t GetSeparator(uint8_t& separator) const override;
    std::unique_ptr<TermRecordCursor> CreateSibling() const override;

private:
    uint8_t m_table;
    AffixCursor m_cursor;
};

class GcdTermRelationCursor : public TermRelationCursor {
public:
    GcdTermRelationCursor(uint8_t table, GeoAccessSource* source);
    int32_t MoveFirst() override { return m_cursor.MoveFirst(); }
    int32_t NextGroup() override { return m_cursor.NextGroup(); }
    int32_t FirstInGroup() override { return m_cursor.MoveToGroupStart(); }
    int32_t NextInGroup() override { return m_cursor.MoveNextInGroup(); }
    int32_t PositionFullTerm(TermRecordCursor& terms) const override;
    int32_t PositionAbbreviation(TermRecordCursor& terms) const override;

private:
    AbbreviationCursor m_cursor;
};
