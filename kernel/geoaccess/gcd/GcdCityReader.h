#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The reader of the city records of ".gcd" tiles (section 2 of a tile), versions 0 to 3. A city
// is reported once without a postcode and then once per postcode entry, so that a cursor sees
// one step per (city, postcode). All values are little-endian.
//
// Header, version 0: column offset, row offset, type (14 for every city), {level << 4 | C},
//   parent and second reference in the byte form (none: slot dy + 128), key byte, {G << 4 |
//   H}, pair count n, n pairs {uint32 value, uint16 key}, name word (offset bits 0-29,
//   postcode mode bits 30-31), and in mode 2 the postcode count (bytes of 255 add 255, the
//   first byte below 255 adds its value and ends it).
// Version 1: a flags byte before the pair count, and after the name word one uint32 offset
//   per set flag bit (0-2 further names, 4-7 aliases of types 1-4; bit 3 stores nothing).
// Version 2: references in the code form (none: slot dy + 32768), the flags byte after the
//   G/H byte, and after the name word one shared uint32 offset when any flag is set.
// Version 3: version 2 with one offset per set flag bit.
// Postcode modes: 0 and 3 none, 1 one entry, 2 as many as the count says. Entry: uint32 word
//   (offset bits 0-29, entry mode bits 30-31) and a key byte; version 3 adds, for an entry mode
//   other than 1, a position: g, then either (g = 255) a uint32 tile (column << 16 | row) and
//   two offset bytes, or one more byte (g is the column offset, then the row offset).
// Main postcode of versions 0 and 1: the first entry's text, in mode 2 with its last w
//   characters hidden by "*", w the entry modes of the first two entries added. Only entries
//   the record holds count: mode 2 with count 0 has no main postcode, and with count 1 the
//   word five bytes on (the next record's start) adds nothing, where a plain reading of the
//   layout would take a postcode or hidden characters from the next record's bytes.
//
// Results: 0; geoerr::Unknown a record whose type is not 14 (its fields are decoded);
// geoerr::NotImplemented an operation version 0 lacks; geoerr::EndOfData the end of the tile, a
// name index past its last text; geoerr::BadTileData a record or entry that runs past the end
// (nothing past it is read); geoerr::NoRegionAlias an alias type outside 1 to 4. The bytes and the
// string pool are borrowed. One user; no lock.

#include "common/text/Utf8String.h"
#include "kernel/geoaccess/records/TileRecordReader.h"

#include <array>
#include <cstdint>
#include <string>

class StringPool;

class CGcdCityReader {
public:
    static constexpr uint8_t kCityType = 14;

    CGcdCityReader() = default;
    virtual ~CGcdCityReader() = default;
    CGcdCityReader(const CGcdCityReader&) = delete;
    CGcdCityReader& operator=(const CGcdCityReader&) = delete;

    virtual void SetTileData(const uint8_t* begin, const uint8_t* end, int16_t column,
                             int16_t row) = 0;
    virtual int32_t MoveFirst() = 0;
    virtual int32_t MoveNext(IStringOffsetMapper* mapper) = 0;
    virtual bool IsEOF() const = 0;
    virtual uint32_t GetKey() = 0;
    virtual uint8_t GetXOffset() const = 0;
    virtual uint8_t GetYOffset() const = 0;
    // Grid coordinates of the current step (an entry's own position in version 3).
    virtual int32_t GetGridX() const = 0;
    virtual int32_t GetGridY() const = 0;
    virtual uint8_t GetType() const = 0;
    virtual uint8_t GetLevel() const = 0;
    virtual uint8_t GetValueC() const = 0;
    virtual const tilerecord::RecordReference& GetSecondReference() const = 0;
    virtual const tilerecord::RecordReference& GetParentReference() const = 0;
    virtual uint8_t GetValueG() const = 0;
    virtual uint8_t GetValueH() const = 0;
    virtual int32_t GetName(int32_t language, Utf8String& text, int32_t& languageOut) = 0;
    virtual int32_t GetNameByIndex(int32_t index, Utf8String& text, int32_t& languageOut) = 0;
    // The current postcode; empty on the step without one.
    virtual int32_t GetPostcode(Utf8String& text) = 0;
    virtual int32_t GetPairValue(uint16_t key, uint32_t& value, uint16_t& keyOut) const = 0;
    virtual int32_t GetFurtherName(int32_t which, int32_t language, Utf8String& text,
                                   int32_t& languageOut) = 0;
    virtual int32_t GetFurtherNameByIndex(int32_t which, int32_t index, Utf8String& text,
                                          int32_t& languageOut) = 0;
    virtual int32_t GetAlias(int32_t type, int32_t language, Utf8String& text,
                             int32_t& languageOut) = 0;
    virtual int32_t GetMainPostcode(Utf8String& text) = 0;
    // The record key equals the key with its lower 16 bits cleared.
    virtual bool MatchesKey(uint32_t key) = 0;
    virtual int32_t RewriteStringOffsets(uint8_t* destination, uint8_t* destinationEnd,
                                         IStringOffsetMapper& mapper) = 0;
};

class CGcdCityReaderImpl : public CGcdCityReader {
public:
    static constexpr int32_t kMaxPairs = 255;
    static constexpr uint32_t kOffsetMask = 0x3FFFFFFF;

    CGcdCityReaderImpl(int32_t version, StringPool* pool, bool compat)
        : m_nVersion(version), m_pPool(pool), m_bCompat(compat) {}

    void SetTileData(const uint8_t* begin, const uint8_t* end, int16_t column,
                     int16_t row) override;
    int32_t MoveFirst() override;
    int32_t MoveNext(IStringOffsetMapper* mapper) override;
    bool IsEOF() const override { return m_pos > m_size; }
    uint32_t GetKey() override;
    uint8_t GetXOffset() const override { return m_x; }
    uint8_t GetYOffset() const override { return m_y; }
    int32_t GetGridX() const override { return m_gridX; }
    int32_t GetGridY() const override { return m_gridY; }
    uint8_t GetType() const override { return m_type; }
    uint8_t GetLevel() const override { return m_level; }
    uint8_t GetValueC() const override { return m_valueC; }
    const tilerecord::RecordReference& GetSecondReference() const override { return m_second; }
    const tilerecord::RecordReference& GetParentReference() const override { return m_parent; }
    uint8_t GetValueG() const override { return m_valueG; }
    uint8_t GetValueH() const override { return m_valueH; }
    int32_t GetName(int32_t language, Utf8String& text, int32_t& languageOut) override;
    int32_t GetNameByIndex(int32_t index, Utf8String& text, int32_t& languageOut) override;
    int32_t GetPostcode(Utf8String& text) override;
    int32_t GetPairValue(uint16_t key, uint32_t& value, uint16_t& keyOut) const override;
    int32_t GetFurtherName(int32_t which, int32_t language, Utf8String& text,
                           int32_t& languageOut) override;
    int32_t GetFurtherNameByIndex(int32_t which, int32_t index, Utf8String& text,
                                  int32_t& languageOut) override;
    int32_t GetAlias(int32_t type, int32_t language, Utf8String& text,
                     int32_t& languageOut) override;
    int32_t GetMainPostcode(Utf8String& text) override;
    bool MatchesKey(uint32_t key) override { return GetKey() == (key & 0xFFFF0000u); }
    int32_t RewriteStringOffsets(uint8_t* destination, uint8_t* destinationEnd,
                                 IStringOffsetMapper& mapper) override;
    uint8_t GetPostcodeMode() const { return m_postcodeMode; }
    int32_t EntriesLeft() const { return m_nEntriesLeft; }

private:
    static constexpr int32_t kFlagBits = 8;
    struct Pair {
        uint32_t value = 0;
        uint16_t key = 0;
    };
    int32_t ReadHeader(IStringOffsetMapper* mapper);
    int32_t EntryStep(IStringOffsetMapper* mapper);
    int32_t Finish(int32_t result);
    void ResetPosition();
    // The main postcode of versions 0 and 1, from the entry words after the header.
    void MainPostcodeFromHeader();

    int32_t m_nVersion;
    StringPool* m_pPool; // borrowed
    bool m_bCompat;
    const uint8_t* m_pBegin = nullptr;
    size_t m_size = 0;
    size_t m_pos = 1;
    int16_t m_column = 0;
    int16_t m_row = 0;
    RewriteTarget m_target;

    uint8_t m_x = 0;
    uint8_t m_y = 0;
    int32_t m_gridX = 0;
    int32_t m_gridY = 0;
    uint8_t m_type = 0;
    uint8_t m_level = 0;
    uint8_t m_valueC = 0;
    tilerecord::RecordReference m_parent;
    tilerecord::RecordReference m_second;
    uint8_t m_headerKey = 0;
    uint8_t m_keyByte = 0;
    uint8_t m_valueG = 0;
    uint8_t m_valueH = 0;
    uint8_t m_flags = 0;
    int32_t m_nPairs = 0;
    std::array<Pair, kMaxPairs> m_pairs{};
    int32_t m_nName = tilerecord::kAbsentString;
    uint8_t m_postcodeMode = 0;
    std::array<int32_t, kFlagBits> m_strings{};
    int32_t m_nPostcode = tilerecord::kAbsentString;
    int32_t m_nEntriesLeft = 0;
    bool m_bMainLoaded = false;
    bool m_bFirstStepDone = false;
    std::string m_mainPostcode;
    bool m_bKeyValid = false;
    uint32_t m_key = 0;
};
