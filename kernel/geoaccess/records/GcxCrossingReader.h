#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The reader of the crossing records of a ".gcx" tile: 6 bytes each, {column offset byte, row
// offset byte, first line index (uint16, 0xFFFF = none), second line index (uint16)}, the line
// indexes counting the tile's line records in the ".lv1" file.
//
// Results: 0; geoerr::EndOfData at the end of the tile and for a truncated record (the index then
// reads -1); geoerr::CannotReadBuffer from SetTileData when the end lies before the begin. The tile
// bytes are borrowed and must stay locked while the reader is bound; one user, no lock.

#include <cstdint>
#include <memory>

class CGcxCrossingReader {
public:
    static constexpr uint16_t kNoLine = 0xFFFF;

    CGcxCrossingReader() = default;
    virtual ~CGcxCrossingReader() = default;
    CGcxCrossingReader(const CGcxCrossingReader&) = delete;
    CGcxCrossingReader& operator=(const CGcxCrossingReader&) = delete;

    virtual int32_t SetTileData(const uint8_t* begin, const uint8_t* end, int16_t column,
                                int16_t row) = 0;
    virtual int32_t MoveFirst() = 0;
    virtual int32_t MoveNext() = 0;
    virtual bool IsEOF() const = 0;
    // 0-based index of the current record; -1 before the first and after the end.
    virtual int32_t GetIndex() const = 0;
    virtual uint8_t GetColumnOffset() const = 0;
    virtual uint8_t GetRowOffset() const = 0;
    virtual uint16_t GetFirstLine() const = 0;
    virtual uint16_t GetSecondLine() const = 0;
};

class CGcxCrossingReader_v0 : public CGcxCrossingReader {
public:
    static constexpr size_t kRecordSize = 6;

    int32_t SetTileData(const uint8_t* begin, const uint8_t* end, int16_t column,
                        int16_t row) override;
    int32_t MoveFirst() override;
    int32_t MoveNext() override;
    bool IsEOF() const override { return m_nIndex == -1 || m_nPos > m_nSize; }
    int32_t GetIndex() const override { return m_nIndex; }
    uint8_t GetColumnOffset() const override { return m_column; }
    uint8_t GetRowOffset() const override { return m_row; }
    uint16_t GetFirstLine() const override { return m_first; }
    uint16_t GetSecondLine() const override { return m_second; }
    int16_t TileColumn() const { return m_nTileColumn; }
    int16_t TileRow() const { return m_nTileRow; }

private:
    const uint8_t* m_pBegin = nullptr; // borrowed tile bytes
    size_t m_nSize = 0;
    size_t m_nPos = 1; // beyond the (empty) end until bound and moved to the first record
    int16_t m_nTileColumn = 0;
    int16_t m_nTileRow = 0;
    int32_t m_nIndex = -1;
    uint8_t m_column = 0;
    uint8_t m_row = 0;
    uint16_t m_first = kNoLine;
    uint16_t m_second = kNoLine;
};
