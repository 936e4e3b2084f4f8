/*
 * Turns a block of combined transport records into SCombinedTransport values. The creator checks
 * the block's version word and hands the reader the first string pool and the map file's data-set
 * id; Read itself does not look at the version again, so a block should pass through the creator
 * first. Read bounds the record count by the block's size, then fills each record through a
 * bounds-checked view and resolves name ids through the pool.
 */
#include "kernel/geoaccess/cursors/CombinedTransportReader.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "common/bytes/LittleEndian.h"
#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/records/StringPool.h"

#include <algorithm>
#include <new>
#include <span>

namespace {

constexpr uint32_t kBlockVersion = 1;
constexpr int64_t kVersionBytes = 4;
constexpr uint8_t kPointN = 255;
constexpr int32_t kMaxType = 2;
constexpr size_t kPassageOffset = 44;
constexpr size_t kPassageRoom = 8;

// The bytes of one record; a field is there only when all its bytes are.
class RecordBytes {
public:
    RecordBytes(const uint8_t* record, size_t room) : m_bytes(record, room) {}
    bool Has(size_t offset, size_t width) const {
        return littleendian::Fits(m_bytes.size(), offset, width);
    }
    // Answers 0 past the end, which looks like real data, so callers test Has first.
    uint8_t Byte(size_t offset) const { return offset < m_bytes.size() ? m_bytes[offset] : 0; }
    uint16_t U16(size_t offset) const { return littleendian::Read16(m_bytes, offset); }
    uint32_t U32(size_t offset) const { return littleendian::Read32(m_bytes, offset); }

private:
    std::span<const uint8_t> m_bytes;
};

MultiLanguageString NameOf(StringPool* pool, uint32_t id) {
    if (pool == nullptr) {
        return MultiLanguageString();
    }
    return MultiLanguageString(pool->GetString(static_cast<int32_t>(id)));
}

} // namespace

int32_t CCombinedTransportReader_v1::Read(const uint8_t* begin, const uint8_t* end,
                                          std::vector<SCombinedTransport>& records) {
    if (begin == nullptr || end == nullptr) {
        return geoerr::NullBlock;
    }
    if (end <= begin) {
        return geoerr::CannotReadBuffer;
    }
    const auto size = static_cast<size_t>(end - begin);
    // A block too short for its header counts as empty, not as an error.
    if (size < static_cast<size_t>(kHeaderBytes)) {
        return 0;
    }
    // Only records that begin inside the block can hold anything.
    const size_t inside = (size - kHeaderBytes + kRecordBytes - 1) / kRecordBytes;
    const size_t count = std::min<size_t>(littleendian::Read32({begin, size}, 4), inside);
    // The count is already bounded here, so a huge stored count cannot force a huge allocation.
    records.reserve(records.size() + count);
    for (size_t i = 0; i < count; ++i) {
        const size_t start = kHeaderBytes + i * kRecordBytes;
        // The room runs to the block's end, not the record's; the fields stay within 56 bytes
        // because the last ends at 44 + 8 = 52.
        const RecordBytes in(begin + start, size - start);
        SCombinedTransport record;
        if (in.Has(0, 7)) {
            record.locationL =
                UniqueGeoID(m_nDataSetId, in.U32(0), in.Byte(4), in.Byte(5), in.Byte(6));
        }
        if (in.Has(7, 4)) {
            record.name1 = NameOf(m_pPool, in.U32(7));
        }
        if (in.Has(11, 6)) {
            record.pointP =
                UniqueGeoID(m_nDataSetId, in.U32(11), in.Byte(15), in.Byte(16), kPointN);
        }
        if (in.Has(17, 8)) {
            // Q brings its own data-set id, while L and P take the map file's.
            record.pointQ = UniqueGeoID(static_cast<int16_t>(in.U16(17)), in.U32(19), in.Byte(23),
                                        in.Byte(24), kPointN);
        }
        if (in.Has(25, 4)) {
            record.name2 = NameOf(m_pPool, in.U32(25));
        }
        if (in.Has(37, 4)) {
            record.valueV = static_cast<int32_t>(in.U32(37));
        }
        // A type above 2 leaves the initial 0.
        if (in.Has(41, 1) && in.Byte(41) <= kMaxType) {
            record.type = in.Byte(41);
        }
        if (in.Has(42, 1)) {
            record.level = in.Byte(42);
        }
        if (in.Has(kPassageOffset, kPassageRoom)) {
            const uint32_t bits = in.U32(kPassageOffset);
            for (size_t k = 0; k < record.blocked.size(); ++k) {
                // Bits 0x5 leave Cars and Trucks open and block the other eight.
                record.blocked[k] = (bits & SCombinedTransport::kPassageBits[k]) == 0 ? 1 : 0;
            }
        }
        records.push_back(std::move(record));
    }
    return 0;
}

std::unique_ptr<CCombinedTransportReader>
CreateCombinedTransportReader(CDataAccess* access, const uint8_t* begin, const uint8_t* end) {
    // The length test also turns away a reversed block, whose difference is negative.
    if (access == nullptr || begin == nullptr || end == nullptr || end - begin < kVersionBytes) {
        return nullptr;
    }
    if (littleendian::Read32({begin, end}, 0) != kBlockVersion) {
        return nullptr;
    }
    try {
        return std::make_unique<CCombinedTransportReader_v1>(
            &access->GetStringPool(0),
            static_cast<int16_t>(access->GetCommonMetaInfo().GetDataSetId()));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
