/*
 * Parses three file-wide tables from byte areas whose bounds the caller supplies: affix entries,
 * abbreviation pairs and a text of fields separated by semicolons. Both binary loaders clear their
 * table first, check the leading count against the bytes that follow before allocating, and build
 * a local vector that replaces the member only after every entry has been read. That order leaves
 * the table empty, not half filled, when a load fails. The text loader instead splits its input
 * and hands each piece to StoreField, which picks the member and its limit by position.
 */
#include "kernel/geoaccess/gcd/GcdGlobalSections.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/ReaderHelper.h"

#include "common/log/LogClient.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr const char* kChannel = "GeoAccess";
constexpr size_t kCountBytes = 4;
constexpr size_t kAffixValueBytes = 4; // X, Y/Z, W

// The entry count at the start of a table; false when the area cannot hold it.
bool ReadCount(const uint8_t* begin, const uint8_t* end, uint32_t& count) {
    if (begin == nullptr || end < begin) {
        return false;
    }
    ReaderHelper in(begin, end);
    return in.ReadUInt32(count) == 0;
}

// The decimal value of a field, as the C library reads it.
long DecimalValue(const std::string& field) {
    return std::strtol(field.c_str(), nullptr, 10);
}

} // namespace

// The count and the bytes must agree exactly: an entry cut short, a missing entry or a single byte
// left after the last one gives BadTileData.
int32_t AffixInformation::Load(const uint8_t* begin, const uint8_t* end) {
    m_entries.clear();
    uint32_t count = 0;
    if (!ReadCount(begin, end, count)) {
        return geoerr::BadTileData;
    }
    const uint8_t* p = begin + kCountBytes;
    // An entry takes at least 9 bytes: more entries than that cannot be in the area.
    const size_t most = static_cast<size_t>(end - p) / (4 + 1 + kAffixValueBytes);
    // With 18 bytes after the count at most 2 entries fit, so a count of 3 is refused before
    // memory is reserved for it.
    if (count > most) {
        return geoerr::BadTileData;
    }
    std::vector<SAffixInfo> entries;
    try {
        entries.reserve(count);
    } catch (const std::bad_alloc&) {
        LogText(kChannel, loglevel::Error,
                "Not enough memory to create tempAffixInfo or m_AffixInfo");
        return geoerr::OutOfMemory;
    }
    // Runs to the end of the area, not to the count, so that surplus bytes are noticed by the size
    // test inside.
    while (p < end) {
        SAffixInfo info;
        ReaderHelper in(p, end);
        if (entries.size() >= count || in.ReadUInt32(info.id) != 0) {
            return geoerr::BadTileData;
        }
        p += in.Offset();
        const size_t room = static_cast<size_t>(end - p);
        // The search stops at the end of the area; with no bytes left it finds nothing and the
        // entry is refused.
        const auto* nul = static_cast<const uint8_t*>(std::memchr(p, 0, room));
        if (nul == nullptr) {
            return geoerr::BadTileData;
        }
        const auto length = static_cast<size_t>(nul - p);
        if (length > kMaxTextLength) {
            return geoerr::BadTileData;
        }
        std::memcpy(info.text.data(), p, length);
        p = nul + 1;
        if (static_cast<size_t>(end - p) < kAffixValueBytes) {
            return geoerr::BadTileData;
        }
        info.x = p[0];
        // A byte of 0x52 gives y = 5 and z = 2.
        info.y = static_cast<uint8_t>(p[1] >> 4);
        info.z = static_cast<uint8_t>(p[1] & 0x0F);
        info.w = static_cast<int16_t>(p[2] | p[3] << 8);
        p += kAffixValueBytes;
        entries.push_back(info);
    }
    if (entries.size() != count) {
        return geoerr::BadTileData;
    }
    m_entries = std::move(entries);
    return 0;
}

// Searches linearly because the entries keep their file order, which need not be sorted by id.
int32_t AffixInformation::FindAffix(uint32_t id) const {
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].id == id) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Up to 7 bytes after the last whole pair are tolerated: 19 bytes after the count make 2 pairs,
// and the last 3 are not read.
int32_t AbbreviationInformation::Load(const uint8_t* begin, const uint8_t* end) {
    m_entries.clear();
    uint32_t count = 0;
    if (!ReadCount(begin, end, count)) {
        return geoerr::BadTileData;
    }
    const uint8_t* p = begin + kCountBytes;
    // Only whole pairs count; the count must match them exactly.
    const size_t pairs = static_cast<size_t>(end - p) / kEntryBytes;
    if (pairs != count) {
        return geoerr::BadTileData;
    }
    std::vector<SAbbreviationInfo> entries;
    try {
        entries.resize(count);
    } catch (const std::bad_alloc&) {
        LogText(kChannel, loglevel::Error,
                "Not enough memory to create  tempAbbreviationInfo or m_AbbreviationInfo");
        return geoerr::OutOfMemory;
    }
    ReaderHelper in(p, end);
    for (SAbbreviationInfo& entry : entries) {
        if (in.ReadUInt32(entry.affix) != 0 || in.ReadUInt32(entry.abbreviation) != 0) {
            return geoerr::BadTileData;
        }
    }
    m_entries = std::move(entries);
    return 0;
}

int32_t MapInformation::Load(const char* text, size_t length) {
    if (text == nullptr) {
        return geoerr::Unknown;
    }
    Clear();
    const auto* nul = static_cast<const char*>(std::memchr(text, 0, length));
    const std::string whole(text, nul != nullptr ? static_cast<size_t>(nul - text) : length);
    size_t position = 0;
    for (int32_t field = 0; field < kFieldCount; ++field) {
        // A missing separator makes the rest of the text the field, and later fields come out
        // empty. For "a;b", field 0 is "a", field 1 is "b", and position 4 then lies past the size
        // of 3, so both ends are clamped to 3.
        const size_t stop = std::min(whole.find(';', position), whole.size());
        const size_t start = std::min(position, whole.size());
        StoreField(field, whole.substr(start, stop - start));
        position = stop + 1;
    }
    // Anything after the sixteenth field's ";" is a seventeenth field.
    return position < whole.size() ? geoerr::Unknown : 0;
}

// Text limits count bytes. A numeric field without leading digits gives 0, and text after the
// digits is ignored.
void MapInformation::StoreField(int32_t index, const std::string& field) {
    auto cut = [&field](size_t most) { return field.substr(0, most); };
    switch (index) {
    case 0:
        m_field1 = cut(40);
        break;
    case 1:
        m_mapVersion = cut(50);
        break;
    case 2:
        m_unitSystem = static_cast<uint8_t>(DecimalValue(field));
        break;
    case 3:
        m_coordinateSystem = cut(20);
        break;
    case 4:
        m_versionDate = cut(10);
        break;
    case 5:
        m_dataVersion = cut(20);
        break;
    case 6:
        m_documentVersion = cut(40);
        break;
    case 7:
        m_mapName = cut(20);
        break;
    case 8:
        m_decimalPlace = static_cast<uint8_t>(DecimalValue(field));
        break;
    case 9:
        m_content = cut(80);
        break;
    case 10:
    case 11:
    case 12:
        m_baseVersion[index - 10] = static_cast<uint8_t>(DecimalValue(field));
        break;
    case 13:
        m_charset = cut(30);
        break;
    case 14:
        m_currencyCode = static_cast<int16_t>(DecimalValue(field));
        break;
    case 15:
        m_scale = static_cast<int16_t>(DecimalValue(field));
        break;
    default:
        break;
    }
}
