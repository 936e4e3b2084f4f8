/*
 * Turns the raw columns of the geocoding cursors into the typed term fields of the two interfaces.
 * Each getter reads into a local of the column's own type, converts it and passes the cursor's
 * result code on unchanged. The relation cursor yields no text itself: it reads a pair of term
 * numbers and moves a separate term cursor to one of them.
 */
#include "kernel/locating/index/TermCursors.h"

#include <string>

GcdTermRecordCursor::GcdTermRecordCursor(uint8_t table, GeoAccessSource* source)
    : m_table(table), m_cursor(table) {
    m_cursor.SetSource(source);
}

int32_t GcdTermRecordCursor::GetText(Utf8String& text) const {
    std::string bytes;
    const int32_t result = m_cursor.GetText(bytes);
    // On failure the caller's text stays as it was, whereas the numeric getters below write their
    // output in either case.
    if (result == 0) {
        text = Utf8String::FromUtf8(bytes.c_str());
    }
    return result;
}

int32_t GcdTermRecordCursor::GetCode(int32_t& code) const {
    uint32_t id = 0;
    const int32_t result = m_cursor.GetId(id);
    code = static_cast<int32_t>(id);
    return result;
}

int32_t GcdTermRecordCursor::GetLanguage(uint16_t& language) const {
    int16_t w = 0;
    const int32_t result = m_cursor.GetValue(w);
    language = static_cast<uint16_t>(w);
    return result;
}

int32_t GcdTermRecordCursor::GetPosition(uint8_t& position) const {
    int32_t y = 0;
    const int32_t result = m_cursor.GetHighNibble(y);
    position = static_cast<uint8_t>(y);
    return result;
}

int32_t GcdTermRecordCursor::GetWeight(int8_t& weight) const {
    uint8_t x = 0;
    // The stored byte is reinterpreted as signed: 0xFF reads as -1.
    const int32_t result = m_cursor.GetTextByte(x);
    weight = static_cast<int8_t>(x);
    return result;
}

int32_t GcdTermRecordCursor::GetSeparator(uint8_t& separator) const {
    int32_t z = 0;
    const int32_t result = m_cursor.GetLowNibble(z);
    separator = static_cast<uint8_t>(z);
    return result;
}

// The row position is not carried over, so position the sibling before reading from it.
std::unique_ptr<TermRecordCursor> GcdTermRecordCursor::CreateSibling() const {
    return std::make_unique<GcdTermRecordCursor>(m_table, m_cursor.GetSource());
}

GcdTermRelationCursor::GcdTermRelationCursor(uint8_t table, GeoAccessSource* source)
    : m_cursor(table) {
    m_cursor.SetSource(source);
}

int32_t GcdTermRelationCursor::PositionFullTerm(TermRecordCursor& terms) const {
    uint32_t fullTerm = 0;
    uint32_t abbreviation = 0;
    const int32_t result = m_cursor.GetPair(fullTerm, abbreviation);
    return result != 0 ? result : terms.MoveToIndex(fullTerm);
}

int32_t GcdTermRelationCursor::PositionAbbreviation(TermRecordCursor& terms) const {
    uint32_t fullTerm = 0;
    uint32_t abbreviation = 0;
    const int32_t result = m_cursor.GetPair(fullTerm, abbreviation);
    return result != 0 ? result : terms.MoveToIndex(abbreviation);
}
