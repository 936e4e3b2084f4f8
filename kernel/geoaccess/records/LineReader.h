#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The readers of the line records (streets, railways, borders) of one ".lv1" tile, format
// versions 0 and 1.
//
// Version 0 record: {K << 4 | L}, {count (bits 0-4), name (bit 5), house numbers (bit 7)},
// [uint16 count when the 5-bit count is 1], [name word: offset bits 0-24, F1 bit 25, F2 bit
// 26], count x {column, row}, [signed length byte b, |b| bytes: 4 bytes A1 A2 B1 B2, or 8
// bytes of four uint16; any other length is skipped].
// Version 1 record: {K << 4 | L}, {count (bits 0-3), extended block (bit 4), name (bit 5),
// second-pool string (bit 6), house numbers (bit 7)}, [uint16 count when the 4-bit count is
// 1], count x {column, row} where a first or last pair (255, m) is a start or end marker (m &
// 0x3F, flag m >> 7), [name word: offset bits 0-24, F1..F7 bits 25-31], [uint16 second-pool
// offset], [G: len bits 0-5, parity bit 6, two sides bit 7; len bytes], [E; E & 0x40: uint32
// sub-text offset; E & 0x20: uint32 second name; E & 0x10: H, H bytes of address links].
//
// MoveNext results: 0; geoerr::EndOfData at the end of the tile (then IsEOF); geoerr::Unknown when
// called beyond the end; geoerr::BadTileData when a record runs past the end, holds more than 255
// points, more than 16 address links or a link block over 252 bytes (nothing past the end is read
// and the reader is then at the end). The fields decoded before a failure stay readable.
//
// The tile bytes and the string pools are borrowed: the caller keeps the tile locked and the
// pools accessed while it reads. Texts are UTF-8 bytes as stored. One user; no lock.

#include "common/text/Utf8String.h"
#include "kernel/geoaccess/records/TileRecordReader.h"

#include <cstdint>
#include <memory>
#include <string>

struct XYNOffset;

class StringPool;

class CLineReader {
public:
    static constexpr int32_t kMaxPoints = 255;
    static constexpr int32_t kMaxAddressLinks = 16;
    static constexpr int32_t kMaxLinkBlockBytes = 252;
    static constexpr size_t kAddressLinkRecordSize = 46;
    static constexpr size_t kNumberTextSize = 21;

    CLineReader() = default;
    virtual ~CLineReader() = default;
    CLineReader& operator=(const CLineReader&) = delete;

    virtual void SetTileData(const uint8_t* begin, const uint8_t* end) = 0;
    // A new reader of the same version on the same tile and position; null without memory.
    virtual std::unique_ptr<CLineReader> Clone() const = 0;
    virtual int32_t MoveFirst() = 0;
    virtual int32_t MoveNext(IStringOffsetMapper* mapper, IStringOffsetMapper16* mapper2) = 0;
    // Walks every record, writing the mapped string offsets into the copy [dest, destEnd) of
    // the tile; the reader is at the end afterwards. 0.
    virtual int32_t RewriteStringOffsets(uint8_t* dest, uint8_t* destEnd,
                                         IStringOffsetMapper* mapper,
                                         IStringOffsetMapper16* mapper2) = 0;
    virtual bool IsEOF() const = 0;
    // The first record (from the start, or after the current one with cont) whose ends are
    // the two given points (a marker of -1 matches any; column2 = row2 = marker2 = -1 match a
    // record with either end at the first point). 0 (or the step's code) on it, geoerr::Unknown
    // without.
    virtual int32_t FindLine(int32_t column1, int32_t row1, int32_t marker1, int32_t column2,
                             int32_t row2, int32_t marker2, bool cont) = 0;
    virtual uint8_t GetValueK() const = 0;
    virtual uint8_t GetValueL() const = 0;
    virtual int32_t GetPointCount() const = 0;
    // Column, row pairs of the current record, GetPointCount() of them.
    virtual const int32_t* GetPoints() const = 0;
    virtual uint8_t GetStartMarker() const = 0;
    virtual uint8_t GetEndMarker() const = 0;
    virtual bool GetStartFlag() const = 0;
    virtual bool GetEndFlag() const = 0;
    virtual bool HasHouseNumbers() const = 0;
    virtual int32_t GetParityFlag(uint8_t& flag) const = 0;
    virtual int32_t GetNameForEntry(Utf8String& text, int32_t language, int32_t entry,
                                    int32_t& languageOut) = 0;
    virtual int32_t GetName(int32_t language, Utf8String& text, int32_t& languageOut) = 0;
    virtual Utf8String GetFullName() = 0;
    virtual Utf8String GetSecondPoolText() = 0;
    virtual Utf8String GetSecondName() = 0;
    virtual int32_t GetFlags(uint8_t& f1, uint8_t& f2) const = 0;
    // Flags F3 to F7 by their number (3..7).
    virtual int32_t GetFlag(int32_t number, uint8_t& flag) const = 0;
    virtual int32_t GetSubTexts(int32_t kind, Utf8String& text) = 0;
    // The 46-byte address-link record, valid until the next call: first and last house number
    // as NUL-terminated decimal texts (21 bytes each), bytes 42 and 43, parity code, side (1 A,
    // 0 B). geoerr::NoSuchAddressLink for an index outside the ranges.
    virtual int32_t GetAddressLink(const uint8_t*& record, int32_t index) = 0;
    virtual int32_t GetHouseNumbers(int32_t& a1, int32_t& a2, int32_t& b1, int32_t& b2) const = 0;
    virtual int32_t GetHouseNumberRangeCount() const = 0;
    virtual int32_t GetNameByIndexForEntry(int32_t index, Utf8String& text, int32_t entry,
                                           int32_t& languageOut) = 0;
    virtual int32_t GetNameByIndex(int32_t index, Utf8String& text, int32_t& languageOut) = 0;
    virtual int32_t GetAddressLinkCount() const = 0;
    // Link k (1-based): its four values, street name and parity flag; geoerr::Unknown for another
    // k.
    virtual int32_t GetAddressLinkValues(int32_t k, int32_t values[4], Utf8String& street,
                                         uint8_t& parity) = 0;
    // Selects link k (1-based) until the next step; geoerr::Unknown for 0 or above the link count.
    virtual int32_t SetAddressLink(int32_t k) = 0;
    // The address link SetAddressLink put in use for the current record (1-based); 0 none.
    virtual int32_t GetAddressLinkInUse() const = 0;
    virtual int32_t GetRecordLength() const = 0;
    // Where the current record starts in the tile bytes; false when the reader stands on no
    // record (before the first, at the end).
    virtual bool GetRecordOffset(size_t& offset) const = 0;
    // Reads the record that starts at the offset of the bound tile, as MoveNext reads it when it
    // stands there (no offsets rewritten): its code; an offset that is no record start gives
    // what MoveNext gives on the bytes there. Beyond the tile: geoerr::Unknown, the reader at
    // its end.
    virtual int32_t MoveToRecordOffset(size_t offset) = 0;
    // The name's stored text (all languages); empty when absent.
    virtual Utf8String GetStoredName() = 0;

protected:
    CLineReader(const CLineReader&) = default;
};

// The state and getters both versions share.
class CLineReaderCommon : public CLineReader {
public:
    CLineReaderCommon(StringPool* pool, StringPool* pool2) : m_pPool(pool), m_pPool2(pool2) {}

    void SetTileData(const uint8_t* begin, const uint8_t* end) override;
    int32_t MoveFirst() override;
    int32_t RewriteStringOffsets(uint8_t* dest, uint8_t* destEnd, IStringOffsetMapper* mapper,
                                 IStringOffsetMapper16* mapper2) override;
    bool IsEOF() const override { return m_nPos > m_nSize; }
    uint8_t GetValueK() const override { return m_k; }
    uint8_t GetValueL() const override { return m_l; }
    int32_t GetPointCount() const override { return m_nPoints; }
    const int32_t* GetPoints() const override { return m_points; }
    uint8_t GetStartMarker() const override { return m_startMarker; }
    uint8_t GetEndMarker() const override { return m_endMarker; }
    bool GetStartFlag() const override { return m_bStartFlag; }
    bool GetEndFlag() const override { return m_bEndFlag; }
    int32_t GetFlags(uint8_t& f1, uint8_t& f2) const override;
    int32_t GetFlag(int32_t number, uint8_t& flag) const override;
    int32_t GetHouseNumbers(int32_t& a1, int32_t& a2, int32_t& b1, int32_t& b2) const override;
    int32_t GetRecordLength() const override { return m_nRecordLength; }
    int32_t GetAddressLinkInUse() const override { return m_nCurrentLink; }
    bool GetRecordOffset(size_t& offset) const override;
    int32_t MoveToRecordOffset(size_t offset) override;
    Utf8String GetStoredName() override;
    int32_t GetAddressLink(const uint8_t*& record, int32_t index) override;

protected:
    struct AddressLink {
        int32_t street = tilerecord::kAbsentString;
        uint8_t parity = 0;
        int32_t values[4] = {};
        std::string streetText;
    };

    // The stored text of a pool string; empty for an absent offset or without pool.
    std::string PoolText(StringPool* pool, int32_t offset) const;
    // Fills the address-link record; version 1 writes bytes 42/43 = 22, the parity code and
    // only positive numbers.
    void FillLinkRecord(int32_t first, int32_t last, uint8_t parityFlag, uint8_t side);
    void ResetRecord();
    // Maps a name word's offset (bits 0-24), keeping the other bits, into the rewrite target.
    void MapNameWord(const uint8_t* field, uint32_t word, IStringOffsetMapper* mapper);
    virtual bool IsVersion1() const = 0;

    StringPool* m_pPool;               // borrowed: the data set's first string pool
    StringPool* m_pPool2;              // borrowed: the second string pool (version 1 only)
    const uint8_t* m_pBegin = nullptr; // borrowed tile bytes
    size_t m_nSize = 0;
    size_t m_nPos = 1; // beyond the end until MoveFirst
    RewriteTarget m_rewrite;

    uint8_t m_k = 0;
    uint8_t m_l = 0;
    int32_t m_nPoints = 0;
    int32_t m_points[2 * kMaxPoints] = {};
    uint8_t m_startMarker = 0;
    uint8_t m_endMarker = 0;
    bool m_bStartFlag = true;
    bool m_bEndFlag = true;
    int32_t m_nName = tilerecord::kAbsentString;
    uint8_t m_flags[7] = {};
    int32_t m_nPool2Offset = tilerecord::kAbsentString;
    bool m_bHouseNumbers = false;
    uint8_t m_houseLength = 0;
    uint8_t m_parity = 0;
    int32_t m_a1 = 0;
    int32_t m_a2 = 0;
    int32_t m_b1 = 0;
    int32_t m_b2 = 0;
    int32_t m_nSubText = tilerecord::kAbsentString;
    int32_t m_nSecondName = tilerecord::kAbsentString;
    AddressLink m_links[kMaxAddressLinks];
    int32_t m_nLinks = 0;
    int32_t m_nCurrentLink = 0; // 1-based; 0 = none
    int32_t m_nRanges = 0;
    int32_t m_nRecordLength = 0;
    uint8_t m_linkRecord[kAddressLinkRecordSize] = {};
    std::string m_subTexts[2];
};

class CLineReader_v0 : public CLineReaderCommon {
public:
    CLineReader_v0(StringPool* pool, StringPool* pool2) : CLineReaderCommon(pool, pool2) {}

    std::unique_ptr<CLineReader> Clone() const override;
    int32_t MoveNext(IStringOffsetMapper* mapper, IStringOffsetMapper16* mapper2) override;
    int32_t FindLine(int32_t column1, int32_t row1, int32_t marker1, int32_t column2, int32_t row2,
                     int32_t marker2, bool cont) override;
    bool HasHouseNumbers() const override { return m_bHouseNumbers; }
    int32_t GetParityFlag(uint8_t& flag) const override;
    int32_t GetNameForEntry(Utf8String& text, int32_t language, int32_t entry,
                            int32_t& languageOut) override;
    int32_t GetName(int32_t language, Utf8String& text, int32_t& languageOut) override;
    Utf8String GetFullName() override { return Utf8String(); }
    Utf8String GetSecondPoolText() override { return Utf8String(); }
    Utf8String GetSecondName() override { return Utf8String(); }
    int32_t GetSubTexts(int32_t kind, Utf8String& text) override;
    int32_t GetHouseNumberRangeCount() const override;
    int32_t GetNameByIndexForEntry(int32_t, Utf8String&, int32_t, int32_t&) override {
        return tilerecord::kNotSupported;
    }
    int32_t GetNameByIndex(int32_t, Utf8String&, int32_t&) override {
        return tilerecord::kNotSupported;
    }
    int32_t GetAddressLinkCount() const override { return 0; }
    int32_t GetAddressLinkValues(int32_t k, int32_t values[4], Utf8String& street,
                                 uint8_t& parity) override;
    int32_t SetAddressLink(int32_t) override { return 0; }

protected:
    bool IsVersion1() const override { return false; }
};

class CLineReader_v1 : public CLineReaderCommon {
public:
    // defaultLanguage: the map file's default language, reported for texts of language 48.
    CLineReader_v1(StringPool* pool, StringPool* pool2, int32_t defaultLanguage)
        : CLineReaderCommon(pool, pool2), m_nDefaultLanguage(defaultLanguage) {}

    std::unique_ptr<CLineReader> Clone() const override;
    int32_t MoveNext(IStringOffsetMapper* mapper, IStringOffsetMapper16* mapper2) override;
    int32_t FindLine(int32_t column1, int32_t row1, int32_t marker1, int32_t column2, int32_t row2,
                     int32_t marker2, bool cont) override;
    bool HasHouseNumbers() const override { return m_bHouseNumbers || m_nCurrentLink != 0; }
    int32_t GetParityFlag(uint8_t& flag) const override;
    int32_t GetNameForEntry(Utf8String& text, int32_t language, int32_t entry,
                            int32_t& languageOut) override;
    int32_t GetName(int32_t language, Utf8String& text, int32_t& languageOut) override;
    Utf8String GetFullName() override { return GetStoredName(); }
    Utf8String GetSecondPoolText() override;
    Utf8String GetSecondName() override;
    int32_t GetSubTexts(int32_t kind, Utf8String& text) override;
    int32_t GetHouseNumberRangeCount() const override { return m_nRanges; }
    int32_t GetNameByIndexForEntry(int32_t index, Utf8String& text, int32_t entry,
                                   int32_t& languageOut) override;
    int32_t GetNameByIndex(int32_t index, Utf8String& text, int32_t& languageOut) override;
    int32_t GetAddressLinkCount() const override { return m_nLinks; }
    int32_t GetAddressLinkValues(int32_t k, int32_t values[4], Utf8String& street,
                                 uint8_t& parity) override;
    int32_t SetAddressLink(int32_t k) override;
    int32_t GetHouseNumbers(int32_t& a1, int32_t& a2, int32_t& b1, int32_t& b2) const override;
    int32_t GetAddressLink(const uint8_t*& record, int32_t index) override;

protected:
    bool IsVersion1() const override { return true; }

private:
    // Reads the house-number block and the extended block at the reader's position.
    int32_t ReadAddressLinks(const uint8_t* begin, size_t length);
    int32_t ReportLanguage(int32_t language) const {
        return language == 48 ? m_nDefaultLanguage : language;
    }
    // The line's ends as the raw scan sees them; false when the record cannot be skipped
    // inside the tile. next receives the offset of the following record.
    struct RawEnds {
        int32_t firstColumn = -1, firstRow = -1, startMarker = 0;
        int32_t lastColumn = -1, lastRow = -1, endMarker = 0;
        bool hasPoints = false;
    };
    bool ScanRecord(size_t at, RawEnds& ends, size_t& next) const;

    int32_t m_nDefaultLanguage;
};

// The end offsets of the reader's current line: the first and last points' column and row
// with the start and end node numbers. geoerr::Unknown for a record without points.
int32_t GetLineEndNodes(const CLineReader& reader, XYNOffset& first, XYNOffset& last);
