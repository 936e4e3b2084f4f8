/*
 * Walks a borrowed byte range in fixed 6-byte steps and decodes each step into the fields that the
 * inline getters answer from. SetTileData only binds the range, so no record is current until
 * MoveFirst runs. The position stands one past the size whenever there is nothing to read.
 */
#include "kernel/geoaccess/records/GcxCrossingReader.h"

#include "kernel/geoaccess/records/TileRecordReader.h"

int32_t CGcxCrossingReader_v0::SetTileData(const uint8_t* begin, const uint8_t* end, int16_t column,
                                           int16_t row) {
    m_nTileColumn = column;
    m_nTileRow = row;
    m_nIndex = -1;
    if (begin == nullptr || end < begin) {
        m_pBegin = nullptr;
        m_nSize = 0;
        m_nPos = 1;
        return tilerecord::kBadRange;
    }
    m_pBegin = begin;
    m_nSize = static_cast<size_t>(end - begin);
    m_nPos = m_nSize + 1;
    return tilerecord::kOk;
}

int32_t CGcxCrossingReader_v0::MoveFirst() {
    // An unbound reader needs no check here, because MoveNext refuses a null begin.
    m_nPos = 0;
    m_nIndex = -1;
    return MoveNext();
}

int32_t CGcxCrossingReader_v0::MoveNext() {
    // The whole record must lie before the end; a shorter rest is not a record.
    if (m_pBegin == nullptr || m_nPos > m_nSize || m_nSize - m_nPos < kRecordSize) {
        m_nPos = m_nSize + 1;
        m_nIndex = -1;
        return tilerecord::kEndOfTile;
    }
    const uint8_t* record = m_pBegin + m_nPos;
    m_column = record[0];
    m_row = record[1];
    // Low byte first: bytes 0x34 0x12 read as 0x1234.
    m_first = static_cast<uint16_t>(record[2] | (record[3] << 8));
    m_second = static_cast<uint16_t>(record[4] | (record[5] << 8));
    m_nPos += kRecordSize;
    ++m_nIndex;
    return tilerecord::kOk;
}
