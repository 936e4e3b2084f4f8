#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The country record of a map level 1 ".lv1" file and the process's table of countries.
//
// Record (area 1 of the file's global information, little-endian): byte 0 not read; int16
// numbers A (the country id), B and C at 1, 3 and 5; code texts of 3, 2, 3, 5 and 2 bytes at
// 7, 10, 12, 15 and 20 (a zero byte ends a text early); at 22 a uint16 length L1 and L1 bytes
// of a multi-language name; then a uint16 length L2 and L2 bytes of a second name.
//
// CCountryDataReader::Read: 0, geoerr::BadBlockId for a missing or truncated record (fields read
// before the failure keep their values), or the global information's code. CCountryData::Add: 0,
// geoerr::NoMemoryGiven when the table cannot grow, or the reader's code; geoerr::NoSuchElement for
// an index not below the count. The global information is borrowed; one thread at a time.

#include "common/text/Utf8String.h"
#include "kernel/geoaccess/MultiLanguageString.h"

#include <cstdint>
#include <vector>

class CGlobalInfo;
class CDataAccess;

class CCountryDataReader {
public:
    static constexpr uint32_t kCountryArea = 1;
    static constexpr int32_t kCodeTexts = 5;

    explicit CCountryDataReader(CGlobalInfo* section) : m_pSection(section) {}

    int32_t Read();
    int16_t GetNumberA() const { return m_nNumberA; }
    int16_t GetNumberB() const { return m_nNumberB; }
    int16_t GetNumberC() const { return m_nNumberC; }
    const Utf8String& GetCodeText(int32_t index) const { return m_codes[index]; }
    MultiLanguageString GetName() const { return m_name; }
    MultiLanguageString GetSecondName() const { return m_secondName; }
    // Parses record bytes; Read hands it the country area.
    int32_t Parse(const uint8_t* begin, const uint8_t* end);

private:
    CGlobalInfo* m_pSection; // borrowed
    int16_t m_nNumberA = 0;
    int16_t m_nNumberB = 0;
    int16_t m_nNumberC = 0;
    Utf8String m_codes[kCodeTexts];
    MultiLanguageString m_name;
    MultiLanguageString m_secondName;
};

struct SCountryData {
    int16_t nCountryId = 0;
    int16_t nValueB = 0;
    int16_t nValueC = 0;
    Utf8String texts[CCountryDataReader::kCodeTexts];
    MultiLanguageString name;
    MultiLanguageString secondName;
};

class CCountryData {
public:
    static constexpr uint16_t kGrowth = 100;

    CCountryData() = default;
    virtual ~CCountryData() = default;
    CCountryData(const CCountryData&) = delete;
    CCountryData& operator=(const CCountryData&) = delete;

    // Keeps the country record of the file unless its country is known already.
    int32_t Add(CDataAccess& access);
    int32_t GetCountryId(int32_t index, int16_t& id) const;
    int32_t GetThirdText(int32_t index, Utf8String& text) const;
    uint16_t Count() const { return m_nCount; }
    uint16_t Capacity() const { return m_nCapacity; }
    const SCountryData& At(int32_t index) const { return m_pCountries[static_cast<size_t>(index)]; }

private:
    int32_t Grow(uint32_t capacity);

    std::vector<SCountryData> m_pCountries; // m_nCount used records
    uint16_t m_nCount = 0;
    uint16_t m_nCapacity = 0;
};
