#pragma once
// One raster image of the raster viewer: draw category (low 8 bits), rectangle in map units
// and the image file name relative to the layer's raster image folder. Stored in leaf blocks
// as {category byte, left, top, right, bottom (int32 little-endian, unaligned), name bytes,
// 0}: name length + 18 bytes. A plain value; one thread at a time.

#include "kernel/layers/GeoRecordBase.h"

#include <cstdint>
#include <string>

namespace rasterviewer {

class RasterRecord : public layers::GeoRecordBase {
public:
    static constexpr int32_t kMinSize = 18;
    static constexpr int32_t kFieldCount = 8;

    int64_t GetID() const override { return -1; }
    // The category's low 8 bits.
    int32_t GetType() const override { return m_category & 0xFF; }
    void GetMBR(GeoRect& out) const override { out = m_rect; }
    // ((left + right) / 2, (top + bottom) / 2), halves truncated toward zero.
    void GetReferencePoint(POINT& out) const override;
    void GetDescription(ExtBSTR& out) const override;
    int32_t GetSerializedSize(int32_t /*codePageFlag*/) const override { return GetSize(); }
    // Reads at most size bytes; -1 when the name has no 0 byte inside them.
    int32_t Deserialize(const uint8_t* buffer, int32_t size, int32_t codePageFlag) override;
    void Serialize(uint8_t* buffer, int32_t codePageFlag) const override;
    // The field table: MBR, Category, IDHigh, IDLow, Size, Referencepoint, Description, Type.
    bool GetColumns(int32_t& count, const layers::GeoFieldDescriptor*& columns) const override;
    // Clears out first; false for an index outside the table.
    bool GetColumnValue(int32_t column, VARIANT& out) const override;

    int32_t GetCategory() const noexcept { return m_category & 0xFF; }
    const GeoRect& GetRect() const noexcept { return m_rect; }
    const std::string& GetName() const noexcept { return m_name; }
    int32_t GetSize() const noexcept { return static_cast<int32_t>(m_name.size()) + kMinSize; }
    void Write(uint8_t* bytes) const { Serialize(bytes, 0); }

    void SetCategory(int32_t category) noexcept { m_category = category & 0xFF; }
    void SetRect(const GeoRect& rect) noexcept { m_rect = rect; }
    // The narrow name (UTF-8); a zero byte ends it.
    void SetName(std::string name);

private:
    int32_t m_category = 0;
    GeoRect m_rect;
    std::string m_name;
};

} // namespace rasterviewer
