#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// Building records: the two global blocks of a building data file that declare the attribute
// encodings (block 2) and the model records (block 1), and the reader of the buildings of one
// tile.
//
// Attribute encodings (block 2), entries until the one marked last:
//   flags (bits 0-5 attribute number 1..62, bit 6 on the last entry), zero-terminated name,
//   mode (the value form of ReaderHelper::ReadAttribute; read 0..19, written 1..31).
// Attribute value list: items of a head byte (bits 0-6 attribute number, bit 7 on the last
//   item) and the value in the attribute's mode; the empty list is the byte 0x80. At most 128
//   items; a list read is sorted by (number, value).
// Model records (block 1): one byte n, then n value lists for model numbers 2 to n + 1 (the
//   table has slots up to 127, so n above 126 is refused with geoerr::OutOfRange).
// Building record (tile payload, records back to back):
//   model number (0 and 1: none), own value list, shape byte (bits 0-5 point count c, 63 = the
//   count follows as an unsigned variable-length integer; bits 6-7 point form), base point
//   (2 x uint16), c points of the form (0 none stored, 1 two bytes dx dy, 2 two 12-bit values
//   in three bytes, 3 two uint16), base height h0 (unsigned variable-length), then, unless
//   attribute 2 (all heights equal) is set, c unsigned variable-length heights h_i; a point is
//   base + (dx, dy), its height (uint16)(h0 + h_i).
//
// Results: 0; geoerr::EndOfData missing bytes (also a name that does not end inside its block, a
// point count that the remaining bytes cannot hold); geoerr::BadTileData more than 128 values in a
// list; geoerr::OutOfRange an unknown attribute or model number, a model block of more than 126
// records; geoerr::CannotReadBuffer an end before the begin; geoerr::UnknownModelRecord an unknown
// model record in a building (logged "Unkown ModelRecord " and the number);
// geoerr::BadAttributeMode a bad encoding mode; geoerr::CannotWriteBuffer a buffer end before its
// begin; geoerr::NoVectorElements nothing to serialise; geoerr::UnknownAttribute an attribute
// number outside 1..62. Serialise with a null or short buffer answers geoerr::EndOfData with the
// size needed.
//
// The tables belong to their data access object; a reader borrows them and the string pool and
// must not outlive them. One thread per reader.

#include "common/text/Utf8String.h"
#include "kernel/geoaccess/MultiLanguageString.h"
#include "kernel/geoaccess/ReaderHelper.h"

#include <array>
#include <cstdint>
#include <vector>

class CWriterHelper;
class StringPool;

struct AttributeEncoding {
    uint8_t number = 0;
    Utf8String name;
    uint8_t mode = 0;
};

struct BdgAttributeValue {
    uint8_t number = 0;
    int32_t value = 0;
    bool operator==(const BdgAttributeValue& other) const = default;
};

using BdgAttributeValueList = std::vector<BdgAttributeValue>;

class BdgAttributeEncodings {
public:
    static constexpr uint8_t kMaxNumber = 62;
    static constexpr uint8_t kMaxReadMode = 19;
    static constexpr uint8_t kMaxWriteMode = 31;

    int32_t Decode(const uint8_t* begin, const uint8_t* end);
    int32_t Serialise(uint8_t* begin, uint8_t* end, int32_t& size) const;
    // The entry of the number, or null (geoerr::OutOfRange).
    const AttributeEncoding* Lookup(uint8_t number) const;
    // Stores an entry at its number (1..62; geoerr::UnknownAttribute otherwise), growing the table.
    int32_t Set(const AttributeEncoding& entry);
    void Clear() { m_slots.clear(); }
    size_t Size() const { return m_slots.size(); }

private:
    std::vector<AttributeEncoding> m_slots;
};

class BdgModelRecords {
public:
    static constexpr int32_t kSlots = 128;
    static constexpr int32_t kMaxRecords = kSlots - 2;

    explicit BdgModelRecords(const BdgAttributeEncodings* encodings = nullptr)
        : m_pEncodings(encodings) {}
    void SetEncodings(const BdgAttributeEncodings* encodings) { m_pEncodings = encodings; }

    int32_t Decode(const uint8_t* begin, const uint8_t* end);
    int32_t Serialise(uint8_t* begin, uint8_t* end, int32_t& size) const;
    // The list of a model number, or null (geoerr::OutOfRange): bit 7 set or an empty list.
    const BdgAttributeValueList* Lookup(uint8_t number) const;
    // Stores the list of model number 2..127; geoerr::OutOfRange for any other number.
    int32_t Set(uint8_t number, BdgAttributeValueList list);
    void Clear();

private:
    std::array<BdgAttributeValueList, kSlots> m_lists;
    const BdgAttributeEncodings* m_pEncodings; // borrowed, the same file's
};

// Reading and writing one attribute value list.
int32_t ReadAttributeValueList(ReaderHelper& reader, const BdgAttributeEncodings& encodings,
                               BdgAttributeValueList& list);
int32_t WriteAttributeValueList(CWriterHelper& writer, const BdgAttributeEncodings& encodings,
                                const BdgAttributeValueList& list);

struct BdgPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const BdgPoint& other) const = default;
};

class CBdgRecordReader {
public:
    virtual ~CBdgRecordReader() = default;
};

class CBdgRecordReader_v0 : public CBdgRecordReader {
public:
    static constexpr int32_t kNoName = 999999999;
    static constexpr int32_t kUnbound = 0x7FFFFFFF;
    static constexpr uint16_t kBorder = 0xFE00;

    // All three are borrowed and must outlive the reader.
    CBdgRecordReader_v0(StringPool* pool, const BdgModelRecords* models,
                        const BdgAttributeEncodings* encodings);

    int32_t SetTileData(const uint8_t* begin, const uint8_t* end);
    int32_t ReadNext();
    bool IsEOF() const { return m_reader.IsPastEnd(); }

    void GetAttribute4(int16_t& value) const { value = m_nAttribute4; }
    void GetBorderFlag(uint8_t& flag) const { flag = m_bBorder ? 1 : 0; }
    void GetOutline(std::vector<BdgPoint>& points) const { points = m_outline; }
    // The name in the language; found (when asked) tells whether the language was there.
    void GetNameText(int32_t language, Utf8String& text, bool* found = nullptr) const;

    uint8_t Attribute1() const { return m_nAttribute1; }
    bool AllHeightsEqual() const { return m_bAttribute2; }
    int32_t NameOffset() const { return m_nNameOffset; }
    int32_t BaseHeight() const { return m_nBaseHeight; }
    const std::vector<uint16_t>& Heights() const { return m_heights; }
    uint8_t ModelNumber() const { return m_nModel; }

private:
    void Apply(const BdgAttributeValueList& list);
    void ComputeBorderFlag();

    uint8_t m_nAttribute1 = 0;
    bool m_bAttribute2 = false;
    int32_t m_nNameOffset = kUnbound;
    MultiLanguageString m_name;
    int16_t m_nAttribute4 = 0;
    std::vector<BdgPoint> m_outline;
    int32_t m_nBaseHeight = 0;
    std::vector<uint16_t> m_heights;
    bool m_bBorder = false;
    uint8_t m_nModel = 0;
    ReaderHelper m_reader;
    BdgAttributeValueList m_values;            // reused from record to record
    StringPool* m_pPool;                       // borrowed
    const BdgModelRecords* m_pModels;          // borrowed
    const BdgAttributeEncodings* m_pEncodings; // borrowed
};
