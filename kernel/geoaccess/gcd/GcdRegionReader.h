#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The readers of the region records of ".gcd" tiles (section 0 of a tile) and of the file's
// global region table (area 5 of its global information). All values are little-endian.
//
// Region record, version 0: column offset, row offset, region type, {level << 4 | value C},
//   parent reference and own reference in the byte form (TileRecordReader.h; a none parent
//   has slot dy + 128, a none own reference slot 0), key byte t, pair count n, n pairs
//   {uint32 value, uint16 key}, uint32 name offset.
// Version 1: version 0 with a flags byte after the key byte, and after the name one uint32
//   string offset per set flag bit in the order 0, 1, 2 (further names 1 to 3), 4, 5, 6, 7
//   (aliases of types 1 to 4); bit 3 stores nothing.
// Version 2: version 1 with both references in the code form (a none reference has slot
//   dy + 32768, 0 for the one-byte none code); a region of type 7 or less has no parent (its
//   reference is read and taken as none with slot 0).
// A record of type 14 (a city) is decoded and answered with geoerr::Unknown.
//
// Global region record (44 bytes): 4 bytes not read, value D (byte at 4), value E (int16 at
//   8), name, second name and third name offsets (uint32 at 12, 16, 20), value F (int16 at
//   24), an 18-byte code text at 26: up to four codes separated by the byte 7, padded with NUL
//   bytes. A code of more than 9 characters is a format error; its first 9 are kept.
//
// Results: 0; geoerr::Unknown a city record, an empty code; geoerr::NotImplemented an operation the
// version lacks; geoerr::EndOfData the end of the tile, a name index past the last text;
// geoerr::BadTileData a record that runs past the end of its bytes (nothing past the end is read;
// the fields read so far stay); geoerr::NoRegionAlias an alias type outside 1 to 4. The bytes and
// the string pool are borrowed; the caller keeps the bytes locked while the reader is bound. One
// user; no lock.

#include "common/text/Utf8String.h"
#include "kernel/geoaccess/records/TileRecordReader.h"

#include <array>
#include <cstdint>
#include <string>

class StringPool;

class CGcdRegionReader {
public:
    static constexpr int32_t kMaxPairs = 255;
    static constexpr uint8_t kCityType = 14;
    static constexpr uint8_t kTopLevelType = 7; // version 2: types up to this have no parent

    CGcdRegionReader() = default;
    virtual ~CGcdRegionReader() = default;
    CGcdRegionReader(const CGcdRegionReader&) = delete;
    CGcdRegionReader& operator=(const CGcdRegionReader&) = delete;

    virtual void SetTileData(const uint8_t* begin, const uint8_t* end, int16_t column,
                             int16_t row) = 0;
    virtual int32_t MoveFirst() = 0;
    virtual int32_t MoveNext(IStringOffsetMapper* mapper) = 0;
    virtual bool IsEOF() const = 0;
    virtual uint32_t GetKey() = 0;
    virtual uint8_t GetXOffset() const = 0;
    virtual uint8_t GetYOffset() const = 0;
    virtual uint8_t GetType() const = 0;
    virtual uint8_t GetLevel() const = 0;
    virtual uint8_t GetValueC() const = 0;
    virtual const tilerecord::RecordReference& GetOwnReference() const = 0;
    virtual const tilerecord::RecordReference& GetParentReference() const = 0;
    virtual int32_t GetName(int32_t language, Utf8String& text, int32_t& languageOut) = 0;
    virtual int32_t GetNameByIndex(int32_t index, Utf8String& text, int32_t& languageOut) = 0;
    // The first pair with the key, else the first pair; without pairs value 0.
    virtual int32_t GetPairValue(uint16_t key, uint32_t& value, uint16_t& keyOut) const = 0;
    // Further names 1 to 3 (empty when their flag bit is clear); by index they answer
    // geoerr::EndOfData for an absent string. geoerr::NotImplemented in version 0.
    virtual int32_t GetFurtherName(int32_t which, int32_t language, Utf8String& text,
                                   int32_t& languageOut) = 0;
    virtual int32_t GetFurtherNameByIndex(int32_t which, int32_t index, Utf8String& text,
                                          int32_t& languageOut) = 0;
    virtual int32_t GetAlias(int32_t type, int32_t language, Utf8String& text,
                             int32_t& languageOut) = 0;
    // Writes the mapped string offsets of every record into the copy [destination,
    // destinationEnd) of the tile (version 2; earlier versions do nothing and answer 0).
    virtual int32_t RewriteStringOffsets(uint8_t* destination, uint8_t* destinationEnd,
                                         IStringOffsetMapper& mapper) = 0;
};

class CGcdGlobalRegionReader {
public:
    static constexpr int32_t kRecordBytes = 44;
    static constexpr int32_t kCodeBytes = 18;
    static constexpr int32_t kCodeCount = 4;
    static constexpr size_t kMaxCodeLength = 9;
    static constexpr int32_t kCodeLanguage = 57;

    CGcdGlobalRegionReader() = default;
    virtual ~CGcdGlobalRegionReader() = default;
    CGcdGlobalRegionReader(const CGcdGlobalRegionReader&) = delete;
    CGcdGlobalRegionReader& operator=(const CGcdGlobalRegionReader&) = delete;

    // Binds the reader to the table and stands on its first record (MoveFirst).
    virtual int32_t SetTileData(const uint8_t* begin, const uint8_t* end) = 0;
    virtual int32_t MoveFirst() = 0;
    virtual int32_t MoveNext(IStringOffsetMapper* mapper) = 0;
    virtual bool IsEOF() const = 0;
    // Names 0 (the name), 1 (second) and 2 (third).
    virtual int32_t GetName(int32_t which, int32_t language, Utf8String& text,
                            int32_t& languageOut) = 0;
    virtual int32_t GetNameByIndex(int32_t which, int32_t index, Utf8String& text,
                                   int32_t& languageOut) = 0;
    // Records stepped over; -1 at the end.
    virtual int32_t GetCount() const = 0;
    // The current record's index (count - 1), or -1.
    virtual int32_t GetIndex() const = 0;
    virtual uint8_t GetValueD() const = 0;
    virtual int16_t GetValueE() const = 0;
    virtual int16_t GetValueF() const = 0;
    // Kind 0 the second code, 1 the first, 2 the third, 3 the fourth; language 57; geoerr::Unknown
    // for an empty code.
    virtual int32_t GetCode(int32_t kind, Utf8String& text, int32_t& languageOut) const = 0;
    // As GetCode with geoerr::EndOfData for an empty code and for an index above 0.
    virtual int32_t GetCodeByIndex(int32_t kind, int32_t index, Utf8String& text,
                                   int32_t& languageOut) const = 0;
    virtual int32_t RewriteStringOffsets(uint8_t* destination, uint8_t* destinationEnd,
                                         IStringOffsetMapper& mapper) = 0;
};

// Versions 0, 1 and 2 of the region reader.
class CGcdRegionReaderImpl : public CGcdRegionReader {
public:
    CGcdRegionReaderImpl(int32_t version, StringPool* pool, bool compat)
        : m_nVersion(version), m_pPool(pool), m_bCompat(compat) {}

    void SetTileData(const uint8_t* begin, const uint8_t* end, int16_t column,
                     int16_t row) override;
    int32_t MoveFirst() override;
    int32_t MoveNext(IStringOffsetMapper* mapper) override;
    bool IsEOF() const override { return m_pos > m_size; }
    uint32_t GetKey() override;
    uint8_t GetXOffset() const override { return m_x; }
    uint8_t GetYOffset() const override { return m_y; }
    uint8_t GetType() const override { return m_type; }
    uint8_t GetLevel() const override { return m_level; }
    uint8_t GetValueC() const override { return m_valueC; }
    const tilerecord::RecordReference& GetOwnReference() const override { return m_own; }
    const tilerecord::RecordReference& GetParentReference() const override { return m_parent; }
    int32_t GetName(int32_t language, Utf8String& text, int32_t& languageOut) override;
    int32_t GetNameByIndex(int32_t index, Utf8String& text, int32_t& languageOut) override;
    int32_t GetPairValue(uint16_t key, uint32_t& value, uint16_t& keyOut) const override;
    int32_t GetFurtherName(int32_t which, int32_t language, Utf8String& text,
                           int32_t& languageOut) override;
    int32_t GetFurtherNameByIndex(int32_t which, int32_t index, Utf8String& text,
                                  int32_t& languageOut) override;
    int32_t GetAlias(int32_t type, int32_t language, Utf8String& text,
                     int32_t& languageOut) override;
    int32_t RewriteStringOffsets(uint8_t* destination, uint8_t* destinationEnd,
                                 IStringOffsetMapper& mapper) override;
    uint8_t GetFlags() const { return m_flags; }
    int32_t GetPairCount() const { return m_nPairs; }

private:
    // Optional strings by flag bit (bit 3 has none).
    static constexpr int32_t kFlagBits = 8;
    struct Pair {
        uint32_t value = 0;
        uint16_t key = 0;
    };
    int32_t Fail(int32_t code);
    std::string StoredText(int32_t offset) const;
    int32_t NameOf(int32_t offset, int32_t language, Utf8String& text, int32_t& languageOut) const;
    int32_t NameByIndexOf(int32_t offset, int32_t index, Utf8String& text,
                          int32_t& languageOut) const;

    int32_t m_nVersion;
    StringPool* m_pPool; // borrowed
    bool m_bCompat;
    const uint8_t* m_pBegin = nullptr;
    size_t m_size = 0;
    size_t m_pos = 1; // beyond the (empty) end until bound
    int16_t m_column = 0;
    int16_t m_row = 0;
    RewriteTarget m_target;

    uint8_t m_x = 0;
    uint8_t m_y = 0;
    uint8_t m_type = 0;
    uint8_t m_level = 0;
    uint8_t m_valueC = 0;
    tilerecord::RecordReference m_own;
    tilerecord::RecordReference m_parent;
    uint8_t m_keyByte = 0;
    uint8_t m_flags = 0;
    int32_t m_nPairs = 0;
    std::array<Pair, kMaxPairs> m_pairs{};
    int32_t m_nName = tilerecord::kAbsentString;
    std::array<int32_t, kFlagBits> m_strings{};
    bool m_bKeyValid = false;
    uint32_t m_key = 0;
};

class CGcdGlobalRegionReaderImpl : public CGcdGlobalRegionReader {
public:
    explicit CGcdGlobalRegionReaderImpl(StringPool* pool) : m_pPool(pool) {}

    int32_t SetTileData(const uint8_t* begin, const uint8_t* end) override;
    int32_t MoveFirst() override;
    int32_t MoveNext(IStringOffsetMapper* mapper) override;
    bool IsEOF() const override { return m_pos > m_size; }
    int32_t GetName(int32_t which, int32_t language, Utf8String& text,
                    int32_t& languageOut) override;
    int32_t GetNameByIndex(int32_t which, int32_t index, Utf8String& text,
                           int32_t& languageOut) override;
    int32_t GetCount() const override { return m_nCount; }
    int32_t GetIndex() const override { return m_nCount > 0 ? m_nCount - 1 : -1; }
    uint8_t GetValueD() const override { return m_valueD; }
    int16_t GetValueE() const override { return m_valueE; }
    int16_t GetValueF() const override { return m_valueF; }
    int32_t GetCode(int32_t kind, Utf8String& text, int32_t& languageOut) const override;
    int32_t GetCodeByIndex(int32_t kind, int32_t index, Utf8String& text,
                           int32_t& languageOut) const override;
    int32_t RewriteStringOffsets(uint8_t* destination, uint8_t* destinationEnd,
                                 IStringOffsetMapper& mapper) override;

private:
    const std::string& CodeOfKind(int32_t kind) const;

    StringPool* m_pPool; // borrowed
    const uint8_t* m_pBegin = nullptr;
    size_t m_size = 0;
    size_t m_pos = 1;
    RewriteTarget m_target;
    int32_t m_nCount = -1;
    uint8_t m_valueD = 0;
    int16_t m_valueE = 0;
    int16_t m_valueF = 0;
    std::array<int32_t, 3> m_names{};
    std::array<std::string, kCodeCount> m_codes;
};
