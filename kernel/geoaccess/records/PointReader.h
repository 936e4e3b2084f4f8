#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The reader of the point records (named places, symbols, link points) of one ".lv1" tile.
//
// Record (7 bytes, 8 for kind 15): {level << 4 | kind}, uint32 name word (offset bits 0-23;
// bits 24-31 kept when offsets are rewritten), column offset, row offset, [extra code when the
// kind is 15]. The extra code 'e' marks a link point whose name holds link data after its
// first byte that is 0, "[" or of signed value -23 to 23: "a|b-c-d-e|f-g-h-i-j".
//
// Name conventions: "[" opens a variant and "]" may close it (the part before the first "["
// is the plain name); a number after the byte 22 is the town's country id.
//
// Results: 0; geoerr::EndOfData at the end (and from FindLinkPoint without a match);
// geoerr::BadTileData when a record runs past the end; geoerr::InconsistentType link data asked of
// a point that has none; geoerr::InvalidData link data without exactly seven "-";
// geoerr::NoTownCountry no country id. The tile bytes and the string pool are borrowed. One user;
// no lock.

#include "common/text/Utf8String.h"
#include "kernel/geoaccess/records/TileRecordReader.h"

#include <cstdint>
#include <string>

class StringPool;

class CPointReader {
public:
    static constexpr int32_t kLinkDataCount = 12;
    static constexpr uint8_t kExtendedKind = 15;
    static constexpr uint8_t kLinkPointCode = 'e';

    CPointReader() = default;
    virtual ~CPointReader() = default;
    CPointReader(const CPointReader&) = delete;
    CPointReader& operator=(const CPointReader&) = delete;

    virtual void SetTileData(const uint8_t* begin, const uint8_t* end) = 0;
    virtual int32_t MoveFirst() = 0;
    virtual int32_t MoveNext(IStringOffsetMapper* mapper) = 0;
    virtual bool IsEOF() const = 0;
    virtual uint8_t GetLevel() const = 0;
    virtual uint8_t GetKind() const = 0;
    virtual uint8_t GetExtraCode() const = 0;
    virtual int32_t GetPosition(int32_t& column, int32_t& row) const = 0;
    // The text of the language, cut before its first "[" or first byte below 24.
    virtual int32_t GetName(int32_t language, Utf8String& text, int32_t& languageOut) = 0;
    virtual int32_t GetNameByIndex(int32_t index, Utf8String& text, int32_t& languageOut) = 0;
    virtual int32_t GetTownCountryId(uint16_t& id) = 0;
    virtual int32_t GetVariant(Utf8String& text, int32_t index) = 0;
    virtual int32_t GetVariantCount() = 0;
    virtual int32_t GetLinkData(int32_t out[kLinkDataCount]) = 0;
    // From the first point: the first link point whose numbers 3 to 11 (with matchAll also 0
    // to 2) equal the given ones; the reader stays on it.
    virtual int32_t FindLinkPoint(const int32_t numbers[kLinkDataCount], bool matchAll) = 0;
    virtual int32_t RewriteStringOffsets(uint8_t* dest, uint8_t* destEnd,
                                         IStringOffsetMapper* mapper) = 0;
    virtual int32_t GetRecordLength() const = 0;
    virtual Utf8String GetStoredName() = 0;
};

class CPointReader_v0 : public CPointReader {
public:
    // compat: the level compatibility flag of the data set (levels reported as 2n - 1).
    CPointReader_v0(StringPool* pool, bool compat) : m_pPool(pool), m_bCompat(compat) {}

    void SetTileData(const uint8_t* begin, const uint8_t* end) override;
    int32_t MoveFirst() override;
    int32_t MoveNext(IStringOffsetMapper* mapper) override;
    bool IsEOF() const override { return m_nPos > m_nSize; }
    uint8_t GetLevel() const override { return m_level; }
    uint8_t GetKind() const override { return m_kind; }
    uint8_t GetExtraCode() const override { return m_extra; }
    int32_t GetPosition(int32_t& column, int32_t& row) const override;
    int32_t GetName(int32_t language, Utf8String& text, int32_t& languageOut) override;
    int32_t GetNameByIndex(int32_t index, Utf8String& text, int32_t& languageOut) override;
    int32_t GetTownCountryId(uint16_t& id) override;
    int32_t GetVariant(Utf8String& text, int32_t index) override;
    int32_t GetVariantCount() override;
    int32_t GetLinkData(int32_t out[kLinkDataCount]) override;
    int32_t FindLinkPoint(const int32_t numbers[kLinkDataCount], bool matchAll) override;
    int32_t RewriteStringOffsets(uint8_t* dest, uint8_t* destEnd,
                                 IStringOffsetMapper* mapper) override;
    int32_t GetRecordLength() const override { return m_nRecordLength; }
    Utf8String GetStoredName() override;

private:
    std::string StoredText() const;

    StringPool* m_pPool; // borrowed
    bool m_bCompat;
    const uint8_t* m_pBegin = nullptr; // borrowed tile bytes
    size_t m_nSize = 0;
    size_t m_nPos = 1;
    RewriteTarget m_rewrite;
    uint8_t m_level = 0;
    uint8_t m_kind = 0;
    uint8_t m_extra = 0;
    uint8_t m_column = 0;
    uint8_t m_row = 0;
    int32_t m_nName = tilerecord::kAbsentString;
    int32_t m_nVariants = -1; // -1 until asked after a step
    int32_t m_nRecordLength = 0;
};
