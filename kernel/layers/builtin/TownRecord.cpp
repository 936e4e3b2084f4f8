/*
 * Holds the behaviour of one town result: its copy rule, its display texts, its packed byte form
 * and its values by column number. Three methods share the packed layout: the size method tells
 * how large a buffer must be, Serialize fills it and Deserialize reads it back, all with the same
 * code page flag, so a change to the layout has to be made in all three. The display texts build
 * on one another, from the country text through the postcode to the description, and the column
 * access hands out the same texts and numbers.
 */
#include "kernel/layers/builtin/TownRecord.h"

#include "interfaces/kernel/GeoInterfaces.h"

#include "kernel/layers/builtin/RecordBytes.h"
#include "kernel/layers/builtin/RecordColumns.h"

#include <array>
#include <string>

namespace builtinlayers {

namespace {

// The column catalogue: the names under which a query selects the columns 0 to 22.
constexpr std::array<layers::GeoFieldDescriptor, 23> kColumns = {{
    {"BoundingRect", geoBSTR, 0, 48, 0, 0, 0},  {"Type", geoInteger, 0, 4, 0, 0, 0},
    {"IDHigh", geoInteger, 0, 4, 0, 0, 0},      {"IDLow", geoInteger, 0, 4, 0, 0, 0},
    {"Size", geoInteger, 0, 4, 0, 0, 0},        {"ReferencePoint", geoBSTR, 0, 24, 0, 0, 0},
    {"Description", geoBSTR, 0, 160, 0, 0, 0},  {"Town", geoBSTR, 0, 41, 0, 0, 0},
    {"Townpart", geoBSTR, 0, 41, 0, 0, 0},      {"PostcodeCopy", geoBSTR, 0, 11, 0, 0, 0},
    {"CountryCode", geoInteger, 0, 4, 0, 0, 0}, {"Category", geoInteger, 0, 4, 0, 0, 0},
    {"ValueA", geoInteger, 0, 4, 0, 0, 0},      {"ValueB", geoInteger, 0, 4, 0, 0, 0},
    {"ValueC", geoInteger, 0, 4, 0, 0, 0},      {"StreetName", geoBSTR, 0, 41, 0, 0, 0},
    {"HouseNumber", geoBSTR, 0, 20, 0, 0, 0},   {"SegmentIDs", geoVariant, 0, 0, 0, 0, 0},
    {"Country", geoBSTR, 0, 41, 0, 0, 0},       {"Postcode", geoBSTR, 0, 11, 0, 0, 0},
    {"Flags", geoInteger, 0, 4, 0, 0, 0},       {"CountryPostcode", geoBSTR, 0, 52, 0, 0, 0},
    {"MBR", geoVariant, 0, 0, 0, 0, 0},
}};

// Handle low, x, y, type, country, category, value A, value B, value C, plus the 4 bytes
// the compact form counts beyond its items (the full form's high handle half).
constexpr int32_t kFixedBytes = 29;
// The flags of the full form.
constexpr int32_t kFullExtraBytes = 2;
// These limits are part of the packed layout: the size count, the writer and the reader use the
// same ones. Each includes one byte beyond the text, so a name takes at most 159 bytes of text.
constexpr size_t kNameBytes = 160;
constexpr size_t kPostcodeBytes = 40;
constexpr size_t kHouseNumberBytes = 76;
constexpr int32_t kCompactTail = 4;

size_t Encoded(std::u16string_view text, bool compact, size_t limit) {
    // Counts what the writer is given for a text under the same limit: a postcode of 5 bytes
    // counts 6, and a text of 50 bytes under the limit 40 counts 40.
    return std::min(EncodeRecordText(text, compact).size(), limit - 1) + 1;
}

std::u16string Text(std::u16string_view view) {
    return std::u16string(view);
}

} // namespace

// Fields are copied by hand here, while the copy constructor is defaulted. A new field has to be
// added to this list, or assignment silently leaves the target's old value in place.
TownRecord& TownRecord::operator=(const TownRecord& other) {
    if (this != &other) {
        const uint16_t language = m_language;
        GeoRecordBase::operator=(other);
        m_handle = other.m_handle;
        m_x = other.m_x;
        m_y = other.m_y;
        m_town = other.m_town;
        m_district = other.m_district;
        m_postcodeCopy = other.m_postcodeCopy;
        m_objectType = other.m_objectType;
        m_countryCode = other.m_countryCode;
        m_category = other.m_category;
        m_valueA = other.m_valueA;
        m_valueB = other.m_valueB;
        m_valueC = other.m_valueC;
        m_postcode = other.m_postcode;
        m_street = other.m_street;
        m_houseNumber = other.m_houseNumber;
        m_segments = other.m_segments;
        m_flags = other.m_flags;
        m_adminPoint = other.m_adminPoint;
        m_streetPoint = other.m_streetPoint;
        m_countryTable = other.m_countryTable;
        m_resultKind = other.m_resultKind;
        m_language = language;
    }
    return *this;
}

void TownRecord::GetMBR(GeoRect& out) const {
    // A town is a single point, so its rectangle has no width or height.
    out = GeoRect{m_x, m_y, m_x, m_y};
}

void TownRecord::GetReferencePoint(POINT& out) const {
    out = POINT{m_x, m_y};
}

std::u16string TownRecord::CountryText() const {
    // The country text comes from a function pointer that packing does not carry. An unpacked
    // record keeps whatever pointer it had, and with none the country text is empty.
    return m_countryTable == nullptr ? std::u16string() : m_countryTable(m_countryCode, 0);
}

std::u16string TownRecord::PostcodeWithCountry() const {
    const std::u16string country = CountryText();
    return country.empty() ? Text(m_postcode.View()) : country + u"-" + Text(m_postcode.View());
}

std::u16string TownRecord::Description() const {
    // Country "D", postcode 76131, town Karlsruhe, district Durlach, street Hauptstr. and number 5
    // give "D-76131 Karlsruhe-Durlach,Hauptstr. 5". The house number appears only together with a
    // street.
    std::u16string text = PostcodeWithCountry() + u" " + Text(m_town.View());
    if (!m_district.View().empty()) {
        text += u"-" + Text(m_district.View());
    }
    if (HasStreet()) {
        text += u"," + Text(m_street.View());
        if (!m_houseNumber.View().empty()) {
            text += u" " + Text(m_houseNumber.View());
        }
    }
    return text;
}

void TownRecord::GetDescription(ExtBSTR& out) const {
    out = Description().c_str();
}

// For town "Bonn", postcode "53111" and the other texts empty, the texts take 5 + 1 + 1 + 1 + 6 =
// 14 bytes. The compact form then needs 14 + 29 = 43 bytes and the full form 45.
int32_t TownRecord::GetSerializedSize(int32_t codePageFlag) const {
    const bool compact = codePageFlag != 0;
    size_t size = Encoded(m_town.View(), compact, kNameBytes) +
                  Encoded(m_district.View(), compact, kNameBytes) +
                  Encoded(m_postcodeCopy.View(), compact, kPostcodeBytes) +
                  Encoded(m_street.View(), compact, kNameBytes) +
                  Encoded(m_postcode.View(), compact, kPostcodeBytes) + kFixedBytes;
    if (!compact) {
        size += kFullExtraBytes;
    }
    if (HasStreet()) {
        // The 8 bytes are the pair count and the zero after it; each pair adds two numbers of 4
        // bytes.
        size +=
            8 + 8 * m_segments.size() + Encoded(m_houseNumber.View(), compact, kHouseNumberBytes);
    }
    return static_cast<int32_t>(size);
}

// The buffer's length is not passed in, so the caller has to provide at least the bytes
// GetSerializedSize returns for the same flag and the unchanged record.
void TownRecord::Serialize(uint8_t* buffer, int32_t codePageFlag) const {
    const bool compact = codePageFlag != 0;
    RecordWriter out(buffer);
    out.Int(m_handle & 0xFFFFFFFF, 4);
    if (!compact) {
        out.Int(m_handle >> 32, 4);
    }
    out.Int(m_x, 4);
    out.Int(m_y, 4);
    out.Text(EncodeRecordText(m_town.View(), compact), kNameBytes);
    out.Text(EncodeRecordText(m_district.View(), compact), kNameBytes);
    out.Text(EncodeRecordText(m_postcodeCopy.View(), compact), kPostcodeBytes);
    out.Int(m_objectType, 1);
    out.Int(m_countryCode, 2);
    out.Int(m_category, 1);
    out.Int(m_valueA, 4);
    out.Int(m_valueB, 1);
    out.Int(m_valueC, 4);
    out.Text(EncodeRecordText(m_street.View(), compact), kNameBytes);
    // A street of fewer than two characters is still written, but the house number and the pairs
    // are left out, so they are lost in packing even when set.
    if (HasStreet()) {
        out.Text(EncodeRecordText(m_houseNumber.View(), compact), kHouseNumberBytes);
        out.Int(static_cast<int64_t>(m_segments.size()), 4);
        out.Int(0, 4);
        for (const auto& [first, second] : m_segments) {
            out.Int(first, 4);
            out.Int(second, 4);
        }
    }
    if (!compact) {
        out.Int(m_flags, 2);
    }
    out.Text(EncodeRecordText(m_postcode.View(), compact), kPostcodeBytes);
    if (compact) {
        // The compact form's size counts 4 bytes beyond its items; they carry no value.
        out.Zeros(kCompactTail);
    }
}

int32_t TownRecord::Deserialize(const uint8_t* buffer, int32_t size, int32_t codePageFlag) {
    const bool compact = codePageFlag != 0;
    if (buffer == nullptr) {
        return 0;
    }
    RecordReader in(buffer, size);
    int64_t low = 0;
    int64_t high = 0;
    int64_t x = 0;
    int64_t y = 0;
    int64_t type = 0;
    int64_t country = 0;
    int64_t category = 0;
    int64_t valueA = 0;
    int64_t valueB = 0;
    int64_t valueC = 0;
    // Starts from the present flags because the compact form carries none; unpacking it leaves
    // them as they were.
    int64_t flags = m_flags;
    std::string town;
    std::string district;
    std::string postcodeCopy;
    std::string street;
    std::string houseNumber;
    std::string postcode;
    std::vector<std::pair<int32_t, int32_t>> segments;
    // Reads the items in exactly the order Serialize writes them and stops at the first that
    // fails. The low handle half is read with false, like the unsigned fields, because sign bits
    // spreading upwards would spoil the high half when the two are joined below.
    bool ok = in.Int(low, 4, false) && (compact || in.Int(high, 4, true)) && in.Int(x, 4, true) &&
              in.Int(y, 4, true) && in.Text(town, kNameBytes) && in.Text(district, kNameBytes) &&
              in.Text(postcodeCopy, kPostcodeBytes) && in.Int(type, 1, false) &&
              in.Int(country, 2, false) && in.Int(category, 1, true) && in.Int(valueA, 4, true) &&
              in.Int(valueB, 1, false) && in.Int(valueC, 4, true) && in.Text(street, kNameBytes);
    geoquery::FixedText<41> streetText;
    // The street is decoded before the test because the writer decides by characters, not bytes. A
    // street "Ä" is two bytes in UTF-8 but one character, so no house number or pairs follow it.
    streetText.Set(DecodeRecordText(street, compact));
    if (ok && streetText.View().size() >= 2) {
        int64_t count = 0;
        int64_t zero = 0;
        // Each pair takes 8 bytes, so a count above size / 8 cannot be genuine and is refused
        // before the loop stores anything.
        ok = in.Text(houseNumber, kHouseNumberBytes) && in.Int(count, 4, true) &&
             in.Int(zero, 4, true) && count >= 0 && count <= (size / 8);
        for (int64_t i = 0; ok && i < count; ++i) {
            int64_t first = 0;
            int64_t second = 0;
            ok = in.Int(first, 4, true) && in.Int(second, 4, true);
            segments.emplace_back(static_cast<int32_t>(first), static_cast<int32_t>(second));
        }
    }
    ok = ok && (compact || in.Int(flags, 2, true)) && in.Text(postcode, kPostcodeBytes) &&
         (!compact || in.Skip(kCompactTail));
    // Up to here only local variables were filled, so a failed read leaves the record unchanged.
    if (!ok) {
        return 0;
    }
    // The compact form takes the country code as the high half: country 49 with low half 7 gives
    // 210453397511. The original handle therefore comes back only if its high half was the country
    // code.
    m_handle = compact ? (low | static_cast<int64_t>(country) << 32)
                       : static_cast<int64_t>((static_cast<uint64_t>(high) << 32) |
                                              static_cast<uint64_t>(low));
    m_x = static_cast<int32_t>(x);
    m_y = static_cast<int32_t>(y);
    m_town.Set(DecodeRecordText(town, compact));
    m_district.Set(DecodeRecordText(district, compact));
    m_postcodeCopy.Set(DecodeRecordText(postcodeCopy, compact));
    m_objectType = static_cast<uint8_t>(type);
    m_countryCode = static_cast<uint16_t>(country);
    m_category = static_cast<int8_t>(category);
    m_valueA = static_cast<int32_t>(valueA);
    m_valueB = static_cast<uint8_t>(valueB);
    m_valueC = static_cast<int32_t>(valueC);
    m_street = streetText;
    // Without a street the local house number and pairs are still empty, so what the record held
    // before is cleared here. The admin and street points, the language and the result kind are
    // not touched by unpacking.
    m_houseNumber.Set(DecodeRecordText(houseNumber, compact));
    m_segments = std::move(segments);
    m_flags = static_cast<int16_t>(flags);
    m_postcode.Set(DecodeRecordText(postcode, compact));
    return in.Consumed();
}

bool TownRecord::GetColumns(int32_t& count, const layers::GeoFieldDescriptor*& columns) const {
    // The caller gets a pointer into a constant table that lives as long as the program and must
    // not be freed. The table's order is the column numbering, so a new column needs its entry and
    // its case in GetColumnValue at the same position.
    count = static_cast<int32_t>(kColumns.size());
    columns = kColumns.data();
    return true;
}

bool TownRecord::GetColumnValue(int32_t column, VARIANT& out) const {
    // The caller's cell is emptied and filled: the value written is the caller's.
    VariantClear(&out);
    // Clearing reads the old content first, so the caller has to pass an initialised VARIANT.
    switch (column) {
    case 0:
    case kGeometryColumn:
        return SetColumnText(out, NumberList({m_x, m_y, m_x, m_y}));
    case 1:
        return SetColumnInt(out, m_objectType);
    case 2:
        return SetColumnInt(out, static_cast<int32_t>(m_handle >> 32));
    case 3:
        // The low half is handed out as a signed number: 0xFFFFFFFF appears as -1. Whoever joins
        // both halves again has to treat it as unsigned.
        return SetColumnInt(out, static_cast<int32_t>(m_handle & 0xFFFFFFFF));
    case 4:
        return SetColumnInt(out, GetSerializedSize(0));
    case 5:
        return SetColumnText(out, NumberList({m_x, m_y}));
    case 6:
        return SetColumnText(out, Description());
    case 7:
        return SetColumnText(out, m_town.View());
    case 8:
        return SetColumnText(out, m_district.View());
    case 9:
        return SetColumnText(out, m_postcodeCopy.View());
    case 10:
        return SetColumnInt(out, m_countryCode);
    case 11:
        return SetColumnInt(out, m_category);
    case 12:
        return SetColumnInt(out, m_valueA);
    case 13:
        return SetColumnInt(out, m_valueB);
    case 14:
        return SetColumnInt(out, m_valueC);
    case 15:
        return SetColumnText(out, m_street.View());
    case 16:
        return SetColumnText(out, m_houseNumber.View());
    case 17: {
        // Flattens the pairs in their order: (1,2) and (3,4) become 1, 2, 3, 4.
        std::vector<int32_t> values;
        values.reserve(m_segments.size() * 2);
        for (const auto& [first, second] : m_segments) {
            values.push_back(first);
            values.push_back(second);
        }
        return SetColumnInts(out, values);
    }
    case 18:
        return SetColumnText(out, CountryText());
    case 19:
        return SetColumnText(out, m_postcode.View());
    case 20:
        return SetColumnInt(out, m_flags);
    case 21:
        return SetColumnText(out, PostcodeWithCountry());
    default:
        return false;
    }
}

} // namespace builtinlayers
