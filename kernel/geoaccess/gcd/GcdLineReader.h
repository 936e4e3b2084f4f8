#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The reader of the house-number groups of ".gcd" tiles (section 1 of a tile), versions 0 to 2.
// The groups follow the line records of the same ".lv1" tile and their house-number ranges,
// so the reader owns a line reader (LineReader.h) and moves it in step: one step is one range
// of a line (version 2 also one side of one address link). All values are little-endian.
//
// A group is a header and c entries {column offset, row offset}; it may span lines.
// Header, version 0: count c (bytes of 255 add 255, the first byte below 255 ends it), first
//   reference (byte form; none: column, row and slot 0), second reference (byte form; none:
//   slot dy + 128), two grid positions {dx, dy (-128: none), column offset, row offset}, an
//   8-byte NUL-padded postcode.
// Versions 1 and 2: count c, first reference (code form; none: 0, 0, 0), second reference
//   (code form; its slot is index << 16 + the postcode hash, also when none), two grid
//   positions {tile delta code, column offset, row offset}, a NUL-terminated postcode of at
//   most 14 characters.
// A grid position is offset + 254 x (tile + delta) with the tile sum taken as uint16; a none
// delta leaves the offset alone.
//
// Results: 0; geoerr::EndOfData the end of the house-number bytes (also SetTileData on empty
// bytes); geoerr::Unknown a step called past the end or when the line reader has no range left;
// geoerr::BadTileData a group that runs past the end or a postcode longer than its field (nothing
// past the end is read; the reader is then at the end); and the line reader's errors (after which
// it is at the end). The bytes and the line data are borrowed. One user; no lock.

#include "common/text/Utf8String.h"
#include "kernel/geoaccess/UniqueEdge.h"
#include "kernel/geoaccess/records/LineReader.h"
#include "kernel/geoaccess/records/TileRecordReader.h"

#include <cstdint>
#include <memory>
#include <string>

// Where a reader stands on its tile: enough to put a reader bound to the same bytes back on the
// same entry in one step. Offsets rather than pointers, so a mark stays good while the tile's
// bytes are unlocked and read again.
struct GcdLineMark {
    size_t pos = 0;
    int32_t groupCount = 0;
    int32_t groupIndex = 0;
    tilerecord::RecordReference first;
    tilerecord::RecordReference second;
    int32_t grid[4] = {};
    std::string postcode;
    int32_t entryX = 0;
    int32_t entryY = 0;
    int32_t lineRanges = 0;
    int32_t lineEntries = 0;
    int32_t lineLinks = 0;
    int32_t linkSteps = 0;
    int32_t linksInUse = 0;
    int32_t entryIndex = 0;
    int32_t counters[3] = {};
    bool firstLine = true;
    size_t lineOffset = 0; // the line reader's record
    int32_t lineLink = 0;  // and its address link in use
};

class CGcdLineReader {
public:
    CGcdLineReader() = default;
    virtual ~CGcdLineReader() = default;
    CGcdLineReader(const CGcdLineReader&) = delete;
    CGcdLineReader& operator=(const CGcdLineReader&) = delete;

    // Versions 1 and 2 also bind the owned line reader to the line data.
    virtual int32_t SetTileData(const uint8_t* lineBegin, const uint8_t* lineEnd,
                                const uint8_t* begin, const uint8_t* end, int16_t column,
                                int16_t row) = 0;
    virtual int32_t MoveFirst() = 0;
    virtual int32_t MoveNext() = 0;
    virtual bool IsEOF() const = 0;
    virtual int32_t GetFirstGridX() const = 0;
    virtual int32_t GetFirstGridY() const = 0;
    virtual int32_t GetSecondGridX() const = 0;
    virtual int32_t GetSecondGridY() const = 0;
    virtual int32_t GetEntryGridX() const = 0;
    virtual int32_t GetEntryGridY() const = 0;
    virtual const tilerecord::RecordReference& GetFirstReference() const = 0;
    virtual const tilerecord::RecordReference& GetSecondReference() const = 0;
    virtual int32_t GetPostcode(Utf8String& text) const = 0;
    virtual int32_t GetPointCount() const = 0;
    virtual const int32_t* GetPoints() const = 0;
    // The current line's start and end nodes; geoerr::Unknown for a line without points.
    virtual int32_t GetStartNode(XYNOffset& node) const = 0;
    virtual int32_t GetEndNode(XYNOffset& node) const = 0;
    virtual int32_t GetStreetName(int32_t language, Utf8String& text, int32_t& languageOut) = 0;
    virtual int32_t GetStreetNameByIndex(int32_t index, Utf8String& text, int32_t& languageOut) = 0;
    // The current entry's address-link record: first and last house number, bytes 42, 43,
    // the parity code and the side (1 A, 0 B).
    virtual int32_t GetFirstHouseNumber(Utf8String& text) = 0;
    virtual int32_t GetLastHouseNumber(Utf8String& text) = 0;
    virtual int32_t GetLinkByte(int32_t at, uint8_t& value) = 0;
    // Versions 0 and 1: true; version 2: true while no address link of the line is in use.
    virtual bool IsLinkFree() const = 0;
    // Version 2: lines advanced, address links met, entries read (earlier versions leave them).
    virtual void GetCounters(int32_t& lines, int32_t& links, int32_t& entries) const = 0;
    virtual CLineReader& LineReader() = 0;
    // Where the reader stands; false (the mark untouched) when it stands on no entry.
    virtual bool SaveMark(GcdLineMark& mark) const = 0;
    // Puts the reader, bound by SetTileData to the bytes the mark was taken on, back where the
    // mark was taken, as the steps that led there left it: 0; else the line reader's code for
    // the mark's line (geoerr::Unknown for a mark beyond the bytes), the reader then at its end.
    virtual int32_t RestoreMark(const GcdLineMark& mark) = 0;
};

class CGcdLineReaderImpl : public CGcdLineReader {
public:
    static constexpr size_t kPostcodeBytesV0 = 8;
    static constexpr size_t kMaxPostcodeLength = 14;

    // The line reader is owned from here on.
    CGcdLineReaderImpl(int32_t version, std::unique_ptr<CLineReader> lineReader)
        : m_nVersion(version), m_pLine(std::move(lineReader)) {}

    int32_t SetTileData(const uint8_t* lineBegin, const uint8_t* lineEnd, const uint8_t* begin,
                        const uint8_t* end, int16_t column, int16_t row) override;
    int32_t MoveFirst() override;
    int32_t MoveNext() override;
    bool IsEOF() const override;
    int32_t GetFirstGridX() const override { return m_grid1X; }
    int32_t GetFirstGridY() const override { return m_grid1Y; }
    int32_t GetSecondGridX() const override { return m_grid2X; }
    int32_t GetSecondGridY() const override { return m_grid2Y; }
    int32_t GetEntryGridX() const override { return m_entryX; }
    int32_t GetEntryGridY() const override { return m_entryY; }
    const tilerecord::RecordReference& GetFirstReference() const override { return m_first; }
    const tilerecord::RecordReference& GetSecondReference() const override { return m_second; }
    int32_t GetPostcode(Utf8String& text) const override;
    int32_t GetPointCount() const override;
    const int32_t* GetPoints() const override;
    int32_t GetStartNode(XYNOffset& node) const override;
    int32_t GetEndNode(XYNOffset& node) const override;
    int32_t GetStreetName(int32_t language, Utf8String& text, int32_t& languageOut) override;
    int32_t GetStreetNameByIndex(int32_t index, Utf8String& text, int32_t& languageOut) override;
    int32_t GetFirstHouseNumber(Utf8String& text) override;
    int32_t GetLastHouseNumber(Utf8String& text) override;
    int32_t GetLinkByte(int32_t at, uint8_t& value) override;
    bool IsLinkFree() const override { return m_nVersion < 2 || m_nLinksInUse < 1; }
    void GetCounters(int32_t& lines, int32_t& links, int32_t& entries) const override;
    CLineReader& LineReader() override { return *m_pLine; }
    bool SaveMark(GcdLineMark& mark) const override;
    int32_t RestoreMark(const GcdLineMark& mark) override;

private:
    static constexpr int32_t kLinkRecordBytes = 46;
    // Moves to the line of the next entry; 0, geoerr::Unknown without one, or the line reader's
    // error.
    int32_t NextLine();
    int32_t ReadHeader();
    int32_t LinkRecord(const uint8_t*& record);
    int32_t Fail(int32_t code);

    int32_t m_nVersion;
    std::unique_ptr<CLineReader> m_pLine;
    const uint8_t* m_pBegin = nullptr;
    size_t m_size = 0;
    size_t m_pos = 1;
    int16_t m_column = 0;
    int16_t m_row = 0;

    int32_t m_nGroupCount = 0;
    int32_t m_nGroupIndex = 0;
    tilerecord::RecordReference m_first;
    tilerecord::RecordReference m_second;
    int32_t m_grid1X = 0;
    int32_t m_grid1Y = 0;
    int32_t m_grid2X = 0;
    int32_t m_grid2Y = 0;
    std::string m_postcode;
    int32_t m_entryX = 0;
    int32_t m_entryY = 0;

    int32_t m_nLineRanges = 0;
    int32_t m_nLineEntries = 0; // plain ranges used of the current line
    int32_t m_nLineLinks = 0;
    int32_t m_nLinkSteps = 0; // address-link entries taken of the current line
    int32_t m_nLinksInUse = 0;
    int32_t m_nEntryIndex = 0; // the address-link record index of the current entry
    int32_t m_nLinesAdvanced = 0;
    int32_t m_nLinksMet = 0;
    int32_t m_nEntriesRead = 0;
    bool m_bFirstLine = true; // the line reader stands on the line of the first entry
    int32_t m_nCachedIndex = -1;
    const uint8_t* m_pLinkRecord = nullptr;
};
