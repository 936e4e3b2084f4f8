#pragma once
// The base of every result record of the kernel's recordsets. It fixes the order of the
// record operations and supplies defaults: DistanceTo measures from the record's reference
// point (Euclidean, rounded half away from zero to 32 bits), and the column questions answer
// false for a record without named columns. A record is used by one thread at a time.

#include "common/bstr/ExtBSTR.h"
#include "common/coord/GeoRect.h"
#include "platform/base/Rect.h"
#include "platform/com/Variant.h"

#include <cstddef>
#include <cstdint>

namespace layers {

// One column of a record's static column table: its name (zero-terminated narrow text), its
// value type (GeoDataTypeEnum), attribute bits, defined size (bytes of a number, characters
// plus terminator of a text), precision, numeric scale and the field mask that a recordset
// joins over its selected columns to tell the searches which fields it reads.
struct GeoFieldDescriptor {
    static constexpr size_t kNameSize = 40;
    char name[kNameSize];
    int32_t type;
    int32_t attributes;
    int32_t definedSize;
    uint8_t precision;
    uint8_t numericScale;
    uint32_t fieldMask;
};
// Column tables are 60-byte entries that begin with the name.
static_assert(sizeof(GeoFieldDescriptor) == 60);
static_assert(offsetof(GeoFieldDescriptor, fieldMask) == 56);

class GeoRecordBase {
public:
    GeoRecordBase() noexcept = default;
    virtual ~GeoRecordBase() = default;
    GeoRecordBase(const GeoRecordBase&) = default;
    GeoRecordBase& operator=(const GeoRecordBase&) = default;

    // The record's 64-bit object handle.
    virtual int64_t GetID() const = 0;
    virtual int32_t GetType() const = 0;
    virtual void GetMBR(GeoRect& out) const = 0;
    virtual void GetReferencePoint(POINT& out) const = 0;
    virtual void GetDescription(ExtBSTR& out) const = 0;
    // codePageFlag 0: texts as UTF-8 and both halves of the handle; otherwise code page 1252
    // and the low half only. Deserialize reads at most size bytes and answers the bytes read.
    virtual int32_t GetSerializedSize(int32_t codePageFlag) const = 0;
    virtual int32_t Deserialize(const uint8_t* buffer, int32_t size, int32_t codePageFlag) = 0;
    virtual void Serialize(uint8_t* buffer, int32_t codePageFlag) const = 0;

    virtual int32_t DistanceTo(const POINT& point) const;
    // The column model of the record: its column table (borrowed, static), groups of column
    // indexes and one column's value. False when the record has no such column or group.
    virtual bool GetColumns(int32_t& count, const GeoFieldDescriptor*& columns) const;
    virtual bool GetColumnGroup(const char* group, int32_t& count, const int32_t*& columns) const;
    virtual bool QueryColumnExtra(int32_t a, int32_t b, int32_t c, void* d, void* e) const;
    virtual bool GetColumnValue(int32_t column, VARIANT& out) const;
};

} // namespace layers
