/*
 * Turns one found address into bytes and back, into recordset columns and into a one-line
 * description. Serialize and Deserialize walk the same sequence of fields through ByteWriter and
 * ByteReader, so a change to one order, width or condition needs the same change in the other. The
 * bytes do not tell which form they hold, so the same code page flag has to be passed for writing
 * and reading. GetColumns hands out the column table, whose positions are the numbers
 * GetColumnValue answers.
 */
#include "kernel/geoquery/LocatingResultRecord.h"

#include "common/text/TextConversion.h"
#include "interfaces/kernel/GeoInterfaces.h"
#include "kernel/geoquery/CountryTables.h"
#include "platform/base/Utf.h"

#include <cstring>

namespace geoquery {

namespace {

// Neither form needs all of this: outside its texts the compact form writes 16 bytes and the full
// form 22. An empty record in compact form takes 16 bytes plus 4 terminators, 20 in all, while
// GetSerializedSize answers 4 + 85 = 89.
constexpr int32_t kFixedBytes = 85;
constexpr int32_t kFullExtraBytes = 2;
// Byte limits with the terminator included, shared by writer and reader. They leave room for three
// UTF-8 bytes per UTF-16 unit: 40 units of a town need at most 121 bytes, 19 of a house number 58
// and 10 of a postcode 31, so Serialize never cuts a text.
constexpr int32_t kTownTextBytes = 160;
constexpr int32_t kHouseNrBytes = 76;
constexpr int32_t kPostcodeBytes = 40;

// The position of an entry is its column number, so the order here is tied to the cases and the
// value table in GetColumnValue. The text widths 11, 41 and 20 repeat the FixedText sizes of the
// fields behind them, terminator included.
constexpr std::array<layers::GeoFieldDescriptor, CLocatingResultRecord::kFieldCount> kFields = {{
    {"IDHigh", geoInteger, 0, 4, 0, 0, 0},
    {"IDLow", geoInteger, 0, 4, 0, 0, 0},
    {"xCoordinate", geoInteger, 0, 4, 0, 0, 0},
    {"yCoordinate", geoInteger, 0, 4, 0, 0, 0},
    {"CountryCode", geoInteger, 0, 4, 0, 0, 0},
    {"Postcode", geoBSTR, 0, 11, 0, 0, 0},
    {"Town", geoBSTR, 0, 41, 0, 0, 0},
    {"Townpart", geoBSTR, 0, 41, 0, 0, 0},
    {"StreetName", geoBSTR, 0, 41, 0, 0, 0},
    {"HouseNumbers", geoBSTR, 0, 20, 0, 0, 0},
    {"SearchFlags", geoInteger, 0, 4, 0, 0, 0},
    {"AddressClassification", geoInteger, 0, 4, 0, 0, 0},
    {"FoundByTown", geoInteger, 0, 4, 0, 0, 0},
    {"FoundByTownPart", geoInteger, 0, 4, 0, 0, 0},
    {"FoundByPostcode", geoInteger, 0, 4, 0, 0, 0},
    {"FoundByStreet", geoInteger, 0, 4, 0, 0, 0},
    {"FoundByHouseNo", geoInteger, 0, 4, 0, 0, 0},
    {"HouseNoExact", geoBoolean, 0, 2, 0, 0, 0},
    {"Population", geoInteger, 0, 4, 0, 0, 0},
    {"DistanceFromTownCenter", geoInteger, 0, 4, 0, 0, 0},
    {"AngleFromTownCenter", geoInteger, 0, 4, 0, 0, 0},
    {"CartavionCountryCode", geoInteger, 0, 4, 0, 0, 0},
    {"PostcodeClassification", geoInteger, 0, 4, 0, 0, 0},
    {"TownClassification", geoInteger, 0, 4, 0, 0, 0},
    {"StreetClassification", geoInteger, 0, 4, 0, 0, 0},
    {"HouseNrClassification", geoInteger, 0, 4, 0, 0, 0},
    {"ExtAddressClassification", geoInteger, 0, 4, 0, 0, 0},
    {"PostcodeCharacteristics", geoInteger, 0, 4, 0, 0, 0},
    {"TownCharacteristics", geoInteger, 0, 4, 0, 0, 0},
    {"StreetCharacteristics", geoInteger, 0, 4, 0, 0, 0},
    {"HNrCharacteristics", geoInteger, 0, 4, 0, 0, 0},
}};

// Code page 1252's characters at 0x80 to 0x9F; the other bytes are Latin-1.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string Encode(std::u16string_view text, bool compact) {
    if (!compact) {
        return platform::base::Utf16ToUtf8(text);
    }
    std::string out;
    for (const char16_t unit : text) {
        out.push_back(CodePointToLatin1(unit));
    }
    return out;
}

std::u16string Decode(std::string_view bytes, bool compact) {
    if (!compact) {
        return platform::base::Utf8ToUtf16(bytes);
    }
    std::u16string out;
    for (const char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        // Bytes 0x80 to 0x9F need the table, the rest are their own code point: 0x80 becomes
        // U+20AC, 0xE9 becomes U+00E9.
        out.push_back(b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : static_cast<char16_t>(b));
    }
    return out;
}

// Knows no end of the buffer: whoever calls Serialize has to provide the room, which
// GetSerializedSize answers for the same flag.
class ByteWriter {
public:
    explicit ByteWriter(uint8_t* at) : m_at(at) {}
    // Lowest byte first, whatever the host's byte order. Only the lowest width bytes are kept, so
    // -1 in two bytes is FF FF and gets its sign back in ByteReader::Int.
    void Int(int64_t value, int width) {
        for (int i = 0; i < width; ++i) {
            *m_at++ = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
        }
    }
    void Text(const std::string& text, int32_t limit) {
        const size_t length = std::min(text.size(), static_cast<size_t>(limit - 1));
        std::memcpy(m_at, text.data(), length);
        m_at += length;
        *m_at++ = 0;
    }
    uint8_t* At() const noexcept { return m_at; }

private:
    uint8_t* m_at;
};

class ByteReader {
public:
    ByteReader(const uint8_t* at, int32_t size) : m_at(at), m_end(at + std::max(size, 0)) {}
    bool Int(int64_t& value, int width, bool signExtend) {
        if (m_end - m_at < width) {
            return false;
        }
        uint64_t v = 0;
        for (int i = 0; i < width; ++i) {
            v |= static_cast<uint64_t>(*m_at++) << (8 * i);
        }
        const int bits = 8 * width;
        // Copies the sign bit upward: bytes FE FF give 0xFFFE, whose bit 15 is set, and become -2.
        // The test for 64 bits is needed because shifting a 64-bit value by 64 is undefined.
        if (signExtend && bits < 64 && (v >> (bits - 1)) != 0) {
            v |= ~uint64_t{0} << bits;
        }
        value = static_cast<int64_t>(v);
        return true;
    }
    // A zero-terminated text of at most limit bytes, terminator included.
    bool Text(std::string& text, int32_t limit) {
        // The search for the terminator stops at the limit or at the end of the buffer, whichever
        // comes first.
        const auto span = static_cast<size_t>(std::min<std::ptrdiff_t>(limit, m_end - m_at));
        const auto* zero = static_cast<const uint8_t*>(std::memchr(m_at, 0, span));
        if (zero == nullptr) {
            return false;
        }
        text.assign(reinterpret_cast<const char*>(m_at), static_cast<size_t>(zero - m_at));
        m_at = zero + 1;
        return true;
    }
    const uint8_t* At() const noexcept { return m_at; }

private:
    const uint8_t* m_at;
    const uint8_t* m_end;
};

void SetInt(VARIANT& out, int32_t value) {
    out.vt = VT_I4;
    out.lVal = value;
}

// The type is set last: when the allocation fails, the cell stays VT_EMPTY from the VariantClear
// in GetColumnValue and does not claim to hold a string. On success the cell owns the string.
bool SetText(VARIANT& out, std::u16string_view text) {
    out.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (out.bstrVal == nullptr) {
        return false;
    }
    out.vt = VT_BSTR;
    return true;
}

} // namespace

void CLocatingResultRecord::GetMBR(GeoRect& out) const {
    out = GeoRect{m_x, m_y, m_x, m_y};
}

void CLocatingResultRecord::GetReferencePoint(POINT& out) const {
    out = POINT{m_x, m_y};
}

std::u16string CLocatingResultRecord::GetCountryText() const {
    return m_secondCountryCode < 0 ? std::u16string() : CountryText(m_secondCountryCode, 0);
}

std::u16string CLocatingResultRecord::GetPostcodeText() const {
    const std::u16string country = GetCountryText();
    const std::u16string postcode(m_postalCode.View());
    return country.empty() ? postcode : country + u"-" + postcode;
}

// With the country text D, postcode 10115, city Berlin, second city Mitte, street Invalidenstr and
// house number 5 the answer is "D-10115 Berlin-Mitte,Invalidenstr 5". The house number shows only
// behind a street of at least two units.
std::u16string CLocatingResultRecord::Description() const {
    std::u16string text = GetPostcodeText() + u" " + std::u16string(m_city.View());
    if (!m_city2.View().empty()) {
        text += u"-" + std::u16string(m_city2.View());
    }
    if (HasStreet()) {
        text += u"," + std::u16string(m_street.View());
        if (!m_houseNr.View().empty()) {
            text += u" " + std::u16string(m_houseNr.View());
        }
    }
    return text;
}

void CLocatingResultRecord::GetDescription(ExtBSTR& out) const {
    out = Description().c_str();
}

// The 4 counts the terminators of the four texts that are present in both forms; the house number
// brings its own, under the same HasStreet condition as in Serialize.
int32_t CLocatingResultRecord::GetSerializedSize(int32_t codePageFlag) const {
    const bool compact = codePageFlag != 0;
    size_t texts = Encode(m_city.View(), compact).size() + Encode(m_city2.View(), compact).size() +
                   Encode(m_postalCode.View(), compact).size() +
                   Encode(m_street.View(), compact).size() + 4;
    if (HasStreet()) {
        texts += Encode(m_houseNr.View(), compact).size() + 1;
    }
    return static_cast<int32_t>(texts) + kFixedBytes + (compact ? 0 : kFullExtraBytes);
}

void CLocatingResultRecord::Serialize(uint8_t* buffer, int32_t codePageFlag) const {
    const bool compact = codePageFlag != 0;
    ByteWriter out(buffer);
    out.Int(static_cast<uint32_t>(m_handle & 0xFFFFFFFF), 4);
    if (!compact) {
        out.Int(m_handle >> 32, 4);
    }
    out.Int(m_x, 4);
    out.Int(m_y, 4);
    out.Text(Encode(m_city.View(), compact), kTownTextBytes);
    out.Text(Encode(m_city2.View(), compact), kTownTextBytes);
    out.Int(m_countryCode, 2);
    out.Int(m_secondCountryCode, 2);
    out.Text(Encode(m_street.View(), compact), kTownTextBytes);
    // No marker says whether a house number follows. The reader decides by the length of the
    // street it has just read, so this condition must stay equal to the one in Deserialize.
    if (HasStreet()) {
        out.Text(Encode(m_houseNr.View(), compact), kHouseNrBytes);
    }
    if (!compact) {
        out.Int(m_searchFlags, 2);
    }
    out.Text(Encode(m_postalCode.View(), compact), kPostcodeBytes);
}

// Reads into locals and touches the record only after the last text was read, so an answer of 0
// leaves the row as it was. On success the answer is the number of bytes consumed.
int32_t CLocatingResultRecord::Deserialize(const uint8_t* buffer, int32_t size,
                                           int32_t codePageFlag) {
    const bool compact = codePageFlag != 0;
    if (buffer == nullptr) {
        return 0;
    }
    ByteReader in(buffer, size);
    int64_t low = 0;
    int64_t high = 0;
    int64_t x = 0;
    int64_t y = 0;
    int64_t country = 0;
    int64_t second = 0;
    // The compact form carries no search flags; starting from the present value keeps the record's
    // flags in that case.
    int64_t flags = m_searchFlags;
    std::string city;
    std::string city2;
    std::string street;
    std::string houseNr;
    std::string postcode;
    bool ok = in.Int(low, 4, true) && (compact || in.Int(high, 4, true)) && in.Int(x, 4, true) &&
              in.Int(y, 4, true) && in.Text(city, kTownTextBytes) &&
              in.Text(city2, kTownTextBytes) && in.Int(country, 2, true) &&
              in.Int(second, 2, true) && in.Text(street, kTownTextBytes);
    FixedText<41> streetText;
    streetText.Set(Decode(street, compact));
    if (ok && streetText.View().size() >= 2) {
        ok = in.Text(houseNr, kHouseNrBytes);
    }
    ok = ok && (compact || in.Int(flags, 2, true)) && in.Text(postcode, kPostcodeBytes);
    if (!ok) {
        return 0;
    }
    // In the full form the low half was sign-extended when read, so it is masked before the halves
    // are joined: high 1 and low 0xFFFFFFFF give 0x1FFFFFFFF instead of -1.
    m_handle = compact
                   ? (low | static_cast<int64_t>(static_cast<uint16_t>(country)) << 32)
                   : (static_cast<int64_t>(static_cast<uint64_t>(high) << 32) | (low & 0xFFFFFFFF));
    m_x = static_cast<int32_t>(x);
    m_y = static_cast<int32_t>(y);
    m_city.Set(Decode(city, compact));
    m_city2.Set(Decode(city2, compact));
    m_countryCode = static_cast<int16_t>(country);
    m_secondCountryCode = static_cast<int16_t>(second);
    m_street = streetText;
    m_houseNr.Set(Decode(houseNr, compact));
    m_searchFlags = static_cast<int16_t>(flags);
    m_postalCode.Set(Decode(postcode, compact));
    return static_cast<int32_t>(in.At() - buffer);
}

bool CLocatingResultRecord::GetColumns(int32_t& count,
                                       const layers::GeoFieldDescriptor*& columns) const {
    count = kFieldCount;
    columns = kFields.data();
    return true;
}

bool CLocatingResultRecord::GetColumnValue(int32_t column, VARIANT& out) const {
    // The caller's cell is emptied and filled: the value written is the caller's.
    VariantClear(&out);
    switch (column) {
    case 0:
        SetInt(out, static_cast<int32_t>(m_handle >> 32));
        return true;
    case 1:
        SetInt(out, static_cast<int32_t>(m_handle & 0xFFFFFFFF));
        return true;
    case 2:
        SetInt(out, m_x);
        return true;
    case 3:
        SetInt(out, m_y);
        return true;
    case 4:
        // Widened without sign, so a code of -1 would show as 65535. Column 21 treats the second
        // country code alike, and 65535 is what it answers while that code is unset.
        SetInt(out, static_cast<uint16_t>(m_countryCode));
        return true;
    case 5:
        return SetText(out, m_postalCode.View());
    case 6:
        return SetText(out, m_city.View());
    case 7:
        return SetText(out, m_city2.View());
    case 8:
        return SetText(out, m_street.View());
    case 9:
        return SetText(out, m_houseNr.View());
    case 10:
        SetInt(out, m_searchFlags);
        return true;
    case 17:
        out.vt = VT_BOOL;
        out.boolVal = m_detailLevel9 ? VARIANT_TRUE : VARIANT_FALSE;
        return true;
    case 19:
    case 20:
        SetInt(out, -1);
        return true;
    case 21:
        SetInt(out, static_cast<uint16_t>(m_secondCountryCode));
        return true;
    default:
        break;
    }
    // Indexed by column number. The zeros fill the places the switch has already answered and are
    // never handed out. Column 11 takes m_classification, while m_addressClassification belongs to
    // column 26, "ExtAddressClassification".
    const std::array<int32_t, 31> values = {0,
                                            0,
                                            0,
                                            0,
                                            0,
                                            0,
                                            0,
                                            0,
                                            0,
                                            0,
                                            0,
                                            m_classification,
                                            m_foundByCity,
                                            m_foundByCity2,
                                            m_foundByPostcode,
                                            m_foundByStreet,
                                            m_foundByHouseNr,
                                            0,
                                            m_population,
                                            0,
                                            0,
                                            0,
                                            m_postalCodeClassification,
                                            m_townClassification,
                                            m_streetClassification,
                                            m_houseNrClassification,
                                            m_addressClassification,
                                            m_postalCodeCharacteristics,
                                            m_townCharacteristics,
                                            m_streetCharacteristics,
                                            m_houseNrCharacteristics};
    // Has to come before the table is indexed. A column outside 0 to 30 answers false and leaves
    // the cell empty.
    if (column < 0 || column >= kFieldCount) {
        return false;
    }
    SetInt(out, values[static_cast<size_t>(column)]);
    return true;
}

} // namespace geoquery
