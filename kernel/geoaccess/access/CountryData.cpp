/*
 * Takes the country record out of a data file's global information and collects such records in a
 * table with one entry per country id. CCountryData::Add drives it: it gets a reader from the data
 * access, lets Read reach the area and Parse decode it, fills a record from the fields and appends
 * that if its id is new. The table grows in steps of 100 up to 65535 records, with count and
 * capacity kept in 16 bits beside the vector.
 */
#include "kernel/geoaccess/access/CountryData.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "common/log/LogClient.h"
#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/access/GlobalInfo.h"

#include <cstring>
#include <new>

namespace {

// The fields adjoin: 7 + 3 = 10, 10 + 2 = 12 and so on to 20 + 2 = 22, where the first name
// begins. Offsets and widths have to change together.
constexpr int32_t kCodeOffsets[CCountryDataReader::kCodeTexts] = {7, 10, 12, 15, 20};
constexpr int32_t kCodeWidths[CCountryDataReader::kCodeTexts] = {3, 2, 3, 5, 2};
constexpr int32_t kFirstNameOffset = 22;

int16_t GetInt16(const uint8_t* bytes) {
    // Low byte first, then the sign: FE FF becomes 0xFFFE, which is -2.
    return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | bytes[1] << 8));
}

// A fixed-width text: its bytes up to the first zero byte.
Utf8String FixedText(const uint8_t* bytes, int32_t width) {
    const auto* zero =
        static_cast<const uint8_t*>(std::memchr(bytes, 0, static_cast<size_t>(width)));
    // A text that fills its field has no zero byte and ends at the field's width.
    const auto* end = zero != nullptr ? zero : bytes + width;
    Utf8String text;
    text.Assign(reinterpret_cast<const char*>(bytes), reinterpret_cast<const char*>(end));
    return text;
}

// A uint16 length and that many bytes at position; false when they do not fit.
bool ReadName(const uint8_t* begin, const uint8_t* end, size_t& position,
              MultiLanguageString& name) {
    const auto size = static_cast<size_t>(end - begin);
    if (position + 2 > size) {
        return false;
    }
    const size_t length = begin[position] | begin[position + 1] << 8;
    position += 2;
    // Position is at most size here, so the subtraction cannot wrap. For a name at 22 with length
    // 5, the text is bytes 24 to 28 and the next name starts at 29.
    if (length > size - position) {
        return false;
    }
    Utf8String text;
    text.Assign(reinterpret_cast<const char*>(begin + position),
                reinterpret_cast<const char*>(begin + position + length));
    name.Set(text);
    position += length;
    return true;
}

} // namespace

int32_t CCountryDataReader::Parse(const uint8_t* begin, const uint8_t* end) {
    if (begin == nullptr || end < begin) {
        return geoerr::BadBlockId;
    }
    const auto size = static_cast<size_t>(end - begin);
    // Each number is checked on its own, so that a cut record keeps the ones before the cut.
    int16_t* const numbers[] = {&m_nNumberA, &m_nNumberB, &m_nNumberC};
    for (size_t i = 0; i < 3; ++i) {
        const size_t offset = 1 + 2 * i;
        // A record of 5 bytes yields A and B and fails at C, which needs 7.
        if (offset + 2 > size) {
            return geoerr::BadBlockId;
        }
        *numbers[i] = GetInt16(begin + offset);
    }
    for (int32_t i = 0; i < kCodeTexts; ++i) {
        if (static_cast<size_t>(kCodeOffsets[i]) + static_cast<size_t>(kCodeWidths[i]) > size) {
            return geoerr::BadBlockId;
        }
        m_codes[i] = FixedText(begin + kCodeOffsets[i], kCodeWidths[i]);
    }
    size_t position = kFirstNameOffset;
    // The second name starts where the first one ended, so the order of the calls counts.
    if (!ReadName(begin, end, position, m_name) || !ReadName(begin, end, position, m_secondName)) {
        return geoerr::BadBlockId;
    }
    return 0;
}

int32_t CCountryDataReader::Read() {
    if (m_pSection == nullptr) {
        return geoerr::BadBlockId;
    }
    int32_t result = m_pSection->Access();
    if (result != 0) {
        return result;
    }
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    result = m_pSection->GetArea(kCountryArea, begin, end);
    // Parse reads the area's bytes directly, so it has to run between Access and Unaccess; its
    // failure still reaches Unaccess.
    result = result != 0 ? geoerr::BadBlockId : Parse(begin, end);
    m_pSection->Unaccess();
    return result;
}

int32_t CCountryData::Grow(uint32_t capacity) {
    try {
        m_pCountries.reserve(capacity);
    } catch (const std::bad_alloc&) {
        if (m_nCapacity == 0) {
            LogFormat("GeoAccess", loglevel::Error,
                      "Not enough memory to create  m_pCountries of size: %u", capacity);
        } else {
            LogFormat("GeoAccess", loglevel::Error,
                      "Not enough memory to create array pTmp of type SCountryData and size: %u",
                      capacity);
        }
        return geoerr::NoMemoryGiven;
    }
    // Changed only after the reserve succeeded, so a failed growth leaves the old capacity in
    // force.
    m_nCapacity = static_cast<uint16_t>(capacity);
    return 0;
}

int32_t CCountryData::Add(CDataAccess& access) {
    std::unique_ptr<CCountryDataReader> reader = access.CreateCountryDataReader();
    if (!reader) {
        return 0;
    }
    const int32_t result = reader->Read();
    if (result != 0) {
        return result;
    }
    SCountryData record;
    record.nCountryId = reader->GetNumberA();
    record.nValueB = reader->GetNumberB();
    record.nValueC = reader->GetNumberC();
    for (int32_t i = 0; i < CCountryDataReader::kCodeTexts; ++i) {
        record.texts[i] = reader->GetCodeText(i);
    }
    record.name = reader->GetName();
    record.secondName = reader->GetSecondName();
    reader.reset();

    if (m_nCapacity == 0 && Grow(kGrowth) != 0) {
        return geoerr::NoMemoryGiven;
    }
    if (m_nCount == m_nCapacity) {
        // The count is 16 bits: a full table of 65535 records takes no more.
        if (uint32_t{m_nCapacity} + kGrowth > 0xFFFF) {
            if (m_nCount == 0xFFFF) {
                return geoerr::NoMemoryGiven;
            }
            // Capacity goes 100, 200 and so on to 65500; the next step would be 65600, so the last
            // growth goes to 65535 instead.
            if (Grow(0xFFFF) != 0) {
                return geoerr::NoMemoryGiven;
            }
        } else if (Grow(uint32_t{m_nCapacity} + kGrowth) != 0) {
            return geoerr::NoMemoryGiven;
        }
    }
    for (uint16_t i = 0; i < m_nCount; ++i) {
        // The first record of a country stays; a later one with the same id is dropped, even if
        // its other fields differ.
        if (m_pCountries[i].nCountryId == record.nCountryId) {
            return 0;
        }
    }
    // Room was reserved above, so the vector does not reallocate here.
    m_pCountries.push_back(std::move(record));
    ++m_nCount;
    return 0;
}

int32_t CCountryData::GetCountryId(int32_t index, int16_t& id) const {
    if (index < 0 || index >= m_nCount) {
        return geoerr::NoSuchElement;
    }
    id = m_pCountries[static_cast<size_t>(index)].nCountryId;
    return 0;
}

int32_t CCountryData::GetThirdText(int32_t index, Utf8String& text) const {
    if (index < 0 || index >= m_nCount) {
        return geoerr::NoSuchElement;
    }
    // Index 2 is the 3-byte code text at offset 12.
    text = m_pCountries[static_cast<size_t>(index)].texts[2];
    return 0;
}
