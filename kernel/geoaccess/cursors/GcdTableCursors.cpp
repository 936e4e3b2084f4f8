#include "kernel/geoaccess/cursors/GcdTableCursors.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "kernel/geoaccess/access/GcdDataAccess.h"
#include "kernel/geoaccess/access/GeoAccessSource.h"

#include <cstring>

namespace {

constexpr int32_t kLastMetaWithoutTagf = 5;

} // namespace

CGcdDataAccess* GeoSourceCursor::Gcd() const {
    if (m_pSource == nullptr) {
        return nullptr;
    }
    CGcdDataAccess* gcd = m_pSource->GetGcdDataAccess();
    return gcd != nullptr && gcd->IsOpen() ? gcd : nullptr;
}

// Languages ----------------------------------------------------------------------------------

bool LanguageCursor::IsAtEnd() const {
    CGcdDataAccess* gcd = Gcd();
    return gcd == nullptr || m_nIndex >= gcd->GetLanguageInfo().RowCount();
}

int32_t LanguageCursor::MoveToCode(const char* code) {
    CGcdDataAccess* gcd = Gcd();
    if (gcd == nullptr) {
        return geoerr::NotOpen;
    }
    if (code == nullptr) {
        return geoerr::Unknown;
    }
    // Found, or added when it is a code of three letters and the table has room.
    const int32_t index = gcd->GetLanguageInfo().GetIndex(code);
    if (index < 0) {
        return geoerr::Unknown;
    }
    m_nIndex = index;
    return 0;
}

int32_t LanguageCursor::GetLanguageId(int16_t& id) const {
    CGcdDataAccess* gcd = Gcd();
    if (gcd == nullptr) {
        return geoerr::NotOpen;
    }
    if (IsAtEnd() || m_nIndex < 0) {
        return geoerr::EndOfData;
    }
    id = gcd->GetLanguageInfo().RowAt(m_nIndex).id;
    return 0;
}

int32_t LanguageCursor::LookupLanguageId(const char* code, int16_t& id) const {
    CGcdDataAccess* gcd = Gcd();
    if (gcd == nullptr) {
        return geoerr::NotOpen;
    }
    id = gcd->GetLanguageInfo().GetLanguageId(code);
    return id == MARCTransform::kUndefinedId ? geoerr::NoLanguageInfo : 0;
}

// Data set information -----------------------------------------------------------------------

namespace {

template <class Value>
int32_t FromMap(CGcdDataAccess* gcd, Value& out, Value (*get)(const MapInformation&)) {
    if (gcd == nullptr) {
        return geoerr::NotOpen;
    }
    out = get(gcd->GetMapInformation());
    return 0;
}

} // namespace

// The macro argument Type names a type, which cannot be parenthesised.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define MAP_GETTER(Name, Type, Expression)                                                         \
    int32_t DataSetInfoCursor::Name(Type& value) const {                                           \
        return FromMap<Type>(Gcd(), value,                                                         \
                             [](const MapInformation& info) -> Type { return Expression; });       \
    }
// NOLINTEND(bugprone-macro-parentheses)

MAP_GETTER(GetBaseVersion1, uint8_t, info.BaseVersion1())
MAP_GETTER(GetBaseVersion2, uint8_t, info.BaseVersion2())
MAP_GETTER(GetBaseVersion3, uint8_t, info.BaseVersion3())
MAP_GETTER(GetCharset, std::string, info.Charset())
MAP_GETTER(GetContent, std::string, info.Content())
MAP_GETTER(GetCoordinateSystem, std::string, info.CoordinateSystem())
MAP_GETTER(GetCurrencyCode, int16_t, info.CurrencyCode())
MAP_GETTER(GetDataVersion, std::string, info.DataVersion())
MAP_GETTER(GetDecimalPlace, uint8_t, info.DecimalPlace())
MAP_GETTER(GetDocumentVersion, std::string, info.DocumentVersion())
MAP_GETTER(GetId, std::string, std::to_string(info.Identifier()))
MAP_GETTER(GetMapName, std::string, info.MapName())
MAP_GETTER(GetMapVersion, std::string, info.MapVersion())
MAP_GETTER(GetScale, int16_t, info.Scale())
MAP_GETTER(GetUnitSystem, uint8_t, info.UnitSystem())
MAP_GETTER(GetVersionDate, std::string, info.VersionDate())
#undef MAP_GETTER

int32_t DataSetInfoCursor::GetContentVersion(int32_t& major, int32_t& minor) const {
    CGcdDataAccess* gcd = Gcd();
    if (gcd == nullptr) {
        return geoerr::NotOpen;
    }
    gcd->GetMetaInfo().GetFormatVersion(major, minor);
    return 0;
}

int32_t DataSetInfoCursor::GetGenerationGuid(uint8_t guid[16]) const {
    CGcdDataAccess* gcd = Gcd();
    if (gcd == nullptr) {
        return geoerr::NotOpen;
    }
    std::memcpy(guid, gcd->GetMetaInfo().GetGuid(), 16);
    return 0;
}

int32_t DataSetInfoCursor::GetGeoDbVersion(int32_t& major, int32_t& minor, int32_t& build) const {
    CGcdDataAccess* gcd = Gcd();
    if (gcd == nullptr) {
        return geoerr::NotOpen;
    }
    const auto word = static_cast<uint32_t>(gcd->GetMetaInfo().GetGeoDbVersion());
    major = static_cast<int32_t>(word >> 16);
    minor = static_cast<int32_t>((word >> 8) & 0xFF);
    build = static_cast<int32_t>(word & 0xFF);
    return 0;
}

int32_t DataSetInfoCursor::GetTagfVersion(int32_t& major, int32_t& minor, int32_t& build) const {
    CGcdDataAccess* gcd = Gcd();
    if (gcd == nullptr || gcd->GetMetaInfo().GetVersion() <= 0) {
        return geoerr::NotOpen;
    }
    if (gcd->GetMetaInfo().GetVersion() > kLastMetaWithoutTagf) {
        return geoerr::NotImplemented;
    }
    major = minor = build = 0;
    return 0;
}

// Affixes ------------------------------------------------------------------------------------

int32_t AffixCursor::Count() const {
    CGcdDataAccess* gcd = Gcd();
    return gcd != nullptr ? gcd->GetAffixes(m_table).Count() : 0;
}

bool AffixCursor::IsAtEnd() const {
    return Gcd() == nullptr || m_nIndex < 0 || m_nIndex >= Count();
}

int32_t AffixCursor::MoveToId(uint32_t id) {
    CGcdDataAccess* gcd = Gcd();
    if (gcd == nullptr) {
        return geoerr::NotOpen;
    }
    const int32_t index = gcd->GetAffixes(m_table).FindAffix(id);
    if (index < 0) {
        return geoerr::NotFound;
    }
    m_nIndex = index;
    return 0;
}

int32_t AffixCursor::MoveFirst() {
    if (Gcd() == nullptr) {
        return geoerr::NotOpen;
    }
    m_nIndex = 0;
    return Count() > 0 ? 0 : geoerr::EndOfData;
}

int32_t AffixCursor::MoveNext() {
    if (Gcd() == nullptr) {
        return geoerr::NotOpen;
    }
    ++m_nIndex;
    return m_nIndex < Count() ? 0 : geoerr::EndOfData;
}

// The macro argument Type names a type, which cannot be parenthesised.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define AFFIX_GETTER(Name, Type, Expression)                                                       \
    int32_t AffixCursor::Name(Type& value) const {                                                 \
        CGcdDataAccess* gcd = Gcd();                                                               \
        if (gcd == nullptr) {                                                                      \
            return geoerr::NotOpen;                                                                \
        }                                                                                          \
        if (IsAtEnd()) {                                                                           \
            return geoerr::EndOfData;                                                              \
        }                                                                                          \
        const SAffixInfo& row = gcd->GetAffixes(m_table).Entry(m_nIndex);                          \
        value = Expression;                                                                        \
        return 0;                                                                                  \
    }
// NOLINTEND(bugprone-macro-parentheses)

AFFIX_GETTER(GetId, uint32_t, row.id)
AFFIX_GETTER(GetText, std::string, std::string(row.text.data()))
AFFIX_GETTER(GetValue, int16_t, row.w)
AFFIX_GETTER(GetHighNibble, int32_t, row.y)
AFFIX_GETTER(GetTextByte, uint8_t, row.x)
AFFIX_GETTER(GetLowNibble, int32_t, row.z)
#undef AFFIX_GETTER

// Abbreviations ------------------------------------------------------------------------------

bool AbbreviationCursor::IsAtEnd() const {
    return Gcd() == nullptr || m_nIndex >= m_nCount;
}

int32_t AbbreviationCursor::MoveFirst() {
    CGcdDataAccess* gcd = Gcd();
    if (gcd == nullptr) {
        return geoerr::NotOpen;
    }
    m_nIndex = 0;
    m_nGroupStart = 0;
    m_nCount = gcd->GetAbbreviations(m_table).Count();
    return m_nCount > 0 ? 0 : geoerr::EndOfData;
}

int32_t AbbreviationCursor::NextGroup() {
    CGcdDataAccess* gcd = Gcd();
    if (gcd == nullptr) {
        return geoerr::NotOpen;
    }
    const AbbreviationInformation& table = gcd->GetAbbreviations(m_table);
    m_nCount = table.Count();
    if (m_nIndex < m_nGroupStart) {
        m_nIndex = m_nGroupStart;
    }
    if (m_nIndex < 0 || m_nIndex >= m_nCount) {
        return geoerr::EndOfData;
    }
    const uint32_t fullTerm = table.Entry(m_nIndex).affix;
    while (m_nIndex < m_nCount && table.Entry(m_nIndex).affix == fullTerm) {
        ++m_nIndex;
    }
    if (m_nIndex >= m_nCount) {
        return geoerr::EndOfData;
    }
    m_nGroupStart = m_nIndex;
    return 0;
}

int32_t AbbreviationCursor::MoveToGroupStart() {
    if (Gcd() == nullptr) {
        return geoerr::NotOpen;
    }
    m_nIndex = m_nGroupStart;
    return m_nIndex >= 0 && m_nIndex < m_nCount ? 0 : geoerr::EndOfData;
}

int32_t AbbreviationCursor::MoveNextInGroup() {
    CGcdDataAccess* gcd = Gcd();
    if (gcd == nullptr) {
        return geoerr::NotOpen;
    }
    const AbbreviationInformation& table = gcd->GetAbbreviations(m_table);
    if (m_nGroupStart < 0 || m_nGroupStart >= table.Count() || m_nIndex < m_nGroupStart) {
        return geoerr::EndOfData;
    }
    const uint32_t fullTerm = table.Entry(m_nGroupStart).affix;
    if (m_nIndex + 1 < table.Count() && table.Entry(m_nIndex + 1).affix == fullTerm) {
        ++m_nIndex;
        return 0;
    }
    m_nIndex = m_nGroupStart - 1;
    return geoerr::EndOfData;
}

int32_t AbbreviationCursor::GetPair(uint32_t& fullTerm, uint32_t& abbreviation) const {
    CGcdDataAccess* gcd = Gcd();
    if (gcd == nullptr) {
        return geoerr::NotOpen;
    }
    if (m_nIndex < 0 || IsAtEnd()) {
        return geoerr::EndOfData;
    }
    const SAbbreviationInfo& pair = gcd->GetAbbreviations(m_table).Entry(m_nIndex);
    fullTerm = pair.affix;
    abbreviation = pair.abbreviation;
    return 0;
}

int32_t AbbreviationCursor::PositionOnFullTerm(AffixCursor& affix) const {
    uint32_t fullTerm = 0;
    uint32_t abbreviation = 0;
    const int32_t result = GetPair(fullTerm, abbreviation);
    if (result != 0) {
        return result;
    }
    affix.SetSource(m_pSource);
    return affix.MoveToId(fullTerm);
}

int32_t AbbreviationCursor::PositionOnAbbreviation(AffixCursor& affix) const {
    uint32_t fullTerm = 0;
    uint32_t abbreviation = 0;
    const int32_t result = GetPair(fullTerm, abbreviation);
    if (result != 0) {
        return result;
    }
    affix.SetSource(m_pSource);
    return affix.MoveToId(abbreviation);
}
