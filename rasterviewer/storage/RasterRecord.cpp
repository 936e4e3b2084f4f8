/*
 * Converts a raster record between its packed bytes in a leaf block and the table cells shown to
 * callers. Serialize and Deserialize mirror each other's offsets, and GetSize gives the byte count
 * both agree on. The order of the field table and the case numbers in GetColumnValue must stay in
 * step, since a column is known only by its index.
 */
#include "rasterviewer/storage/RasterRecord.h"

#include "platform/com/Bstr.h"
#include "rasterviewer/storage/LittleEndian.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace rasterviewer {

namespace {

// The descriptor starts zeroed and at most 31 characters are copied, so the name keeps its closing
// 0.
constexpr layers::GeoFieldDescriptor MakeField(const char* name, int32_t type, int32_t width) {
    layers::GeoFieldDescriptor field{};
    for (size_t i = 0; name[i] != 0 && i + 1 < 32; ++i) {
        field.name[i] = name[i];
    }
    field.type = type;
    field.definedSize = width;
    return field;
}

// Each entry: a 32-character name field and seven int32, of which the third is the variant
// type and the fifth the width; the 60-byte column entry has them at the same offsets.
const std::array<layers::GeoFieldDescriptor, RasterRecord::kFieldCount> kFields = {
    MakeField("MBR", VT_BSTR, 48),
    MakeField("Category", VT_I4, 4),
    MakeField("IDHigh", VT_I4, 4),
    MakeField("IDLow", VT_UI4, 4),
    MakeField("Size", VT_I4, 4),
    MakeField("Referencepoint", VT_BSTR, 24),
    MakeField("Description", VT_BSTR, 256),
    MakeField("Type", VT_I4, 4),
};

// The cell receives its own string, which VariantClear later frees. The old content is overwritten
// without release, so the cell must be cleared beforehand.
void SetText(VARIANT& out, const char* narrow) {
    ExtBSTR text(narrow);
    out.vt = VT_BSTR;
    out.bstrVal = SysAllocString(text.Get() != nullptr ? text.Get() : u"");
}

void SetLong(VARIANT& out, int32_t value) {
    out.vt = VT_I4;
    out.lVal = value;
}

} // namespace

void RasterRecord::GetReferencePoint(POINT& out) const {
    // Summed in 64 bits: 2000000000 and 2100000000 would overflow an int32, yet their middle,
    // 2050000000, fits.
    out.x = static_cast<int32_t>((static_cast<int64_t>(m_rect.left) + m_rect.right) / 2);
    out.y = static_cast<int32_t>((static_cast<int64_t>(m_rect.top) + m_rect.bottom) / 2);
}

void RasterRecord::GetDescription(ExtBSTR& out) const {
    out = ExtBSTR(m_name.c_str());
}

void RasterRecord::SetName(std::string name) {
    // A 0 inside the name would make GetSize count bytes that Deserialize never reads, and the
    // next record in a block would be looked for in the wrong place.
    const size_t zero = name.find('\0');
    if (zero != std::string::npos) {
        name.resize(zero);
    }
    m_name = std::move(name);
}

// Members change only once the closing 0 is found, so a failed read leaves the record as it was.
// The result is the step to the next record: a 5-byte name gives 17 + 5 + 1 = 23.
int32_t RasterRecord::Deserialize(const uint8_t* buffer, int32_t size, int32_t /*flag*/) {
    if (buffer == nullptr || size < kMinSize) {
        return -1;
    }
    const void* zero = std::memchr(buffer + 17, 0, static_cast<size_t>(size - 17));
    if (zero == nullptr) {
        return -1;
    }
    const auto length = static_cast<size_t>(static_cast<const uint8_t*>(zero) - (buffer + 17));
    m_category = buffer[0];
    m_rect = {ReadLE32(buffer + 1), ReadLE32(buffer + 5), ReadLE32(buffer + 9),
              ReadLE32(buffer + 13)};
    m_name.assign(reinterpret_cast<const char*>(buffer + 17), length);
    return static_cast<int32_t>(17 + length + 1);
}

// The buffer must hold GetSize bytes; no length is passed to check against.
void RasterRecord::Serialize(uint8_t* buffer, int32_t /*flag*/) const {
    buffer[0] = static_cast<uint8_t>(m_category & 0xFF);
    WriteLE32(buffer + 1, m_rect.left);
    WriteLE32(buffer + 5, m_rect.top);
    WriteLE32(buffer + 9, m_rect.right);
    WriteLE32(buffer + 13, m_rect.bottom);
    std::memcpy(buffer + 17, m_name.data(), m_name.size());
    buffer[17 + m_name.size()] = 0;
}

bool RasterRecord::GetColumns(int32_t& count, const layers::GeoFieldDescriptor*& columns) const {
    count = kFieldCount;
    // Points to the static table, which the caller must not free.
    columns = kFields.data();
    return true;
}

bool RasterRecord::GetColumnValue(int32_t column, VARIANT& out) const {
    // The caller's cell is replaced: its previous value is ours to release first.
    VariantClear(&out);
    // Four int32 of up to 11 characters, three commas and the closing 0 need 48 bytes, the width
    // declared for the MBR column.
    std::array<char, 64> text{};
    POINT centre{};
    GetReferencePoint(centre);
    switch (column) {
    case 0:
        std::snprintf(text.data(), text.size(), "%ld,%ld,%ld,%ld", static_cast<long>(m_rect.left),
                      static_cast<long>(m_rect.top), static_cast<long>(m_rect.right),
                      static_cast<long>(m_rect.bottom));
        SetText(out, text.data());
        return true;
    case 1:
        SetLong(out, GetCategory());
        return true;
    case 2:
        // GetID is -1 here, so both halves come out with all bits set.
        SetLong(out, static_cast<int32_t>(GetID() >> 32));
        return true;
    case 3:
        SetLong(out, static_cast<int32_t>(GetID() & 0xFFFFFFFF));
        return true;
    case 4:
        SetLong(out, GetSize());
        return true;
    case 5:
        std::snprintf(text.data(), text.size(), "%ld,%ld", static_cast<long>(centre.x),
                      static_cast<long>(centre.y));
        SetText(out, text.data());
        return true;
    case 6:
        SetText(out, m_name.c_str());
        return true;
    case 7:
        SetLong(out, 0);
        return true;
    default:
        // The cell has been cleared already and stays empty.
        return false;
    }
}

} // namespace rasterviewer
