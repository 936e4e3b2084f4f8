/*
 * Decodes a block of little-endian, fixed-size records into SCombinedTransport objects. The
 * creator checks the version word and binds the reader to string pool 0 and the data set id of the
 * access object; Read then takes the count from the second word and does not look at the version
 * again. A block that ends early is no error: fields whose bytes are cut off keep their defaults.
 */
#include "kernel/geoaccess/CombinedTransportReader.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "kernel/geoaccess/DataAccess.h"
#include "kernel/geoaccess/StringPool.h"

#include <algorithm>
#include <new>

namespace {

constexpr uint32_t kBlockVersion = 1;
constexpr int64_t kVersionBytes = 4;
// Last id component of pointP and pointQ, for which the record stores no byte.
constexpr uint8_t kPointN = 255;
constexpr int32_t kMaxType = 2;
constexpr size_t kPassageOffset = 44;
constexpr size_t kPassageRoom = 8;

uint32_t Get32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// The bytes of one record; a field is there only when all its bytes are.
class RecordBytes {
public:
    RecordBytes(const uint8_t* record, size_t room) : m_record(record), m_room(room) {}
    bool Has(size_t offset, size_t width) const { return offset + width <= m_room; }
    const uint8_t* At(size_t offset) const { return m_record + offset; }

private:
    const uint8_t* m_record;
    size_t m_room;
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
    // An empty block is an error, but one too short for its header counts as holding no records.
    if (size < static_cast<size_t>(kHeaderBytes)) {
        return 0;
    }
    // Only records that begin inside the block can hold anything.
    const size_t inside = (size - kHeaderBytes + kRecordBytes - 1) / kRecordBytes;
    // The block's size caps the stored count, so a corrupt count cannot cause a huge reserve. With
    // 56-byte records and 60 bytes after the header, inside is (60 + 55) / 56 = 2; the second
    // record has 4 bytes left and is appended with defaults only.
    const size_t count = std::min<size_t>(Get32(begin + 4), inside);
    records.reserve(records.size() + count);
    for (size_t i = 0; i < count; ++i) {
        const size_t start = kHeaderBytes + i * kRecordBytes;
        const RecordBytes in(begin + start, size - start);
        SCombinedTransport record;
        if (in.Has(0, 7)) {
            record.locationL =
                UniqueGeoID(m_nDataSetId, Get32(in.At(0)), in.At(4)[0], in.At(4)[1], in.At(4)[2]);
        }
        if (in.Has(7, 4)) {
            record.name1 = NameOf(m_pPool, Get32(in.At(7)));
        }
        if (in.Has(11, 6)) {
            record.pointP =
                UniqueGeoID(m_nDataSetId, Get32(in.At(11)), in.At(15)[0], in.At(15)[1], kPointN);
        }
        // Unlike locationL and pointP, which take the reader's data set id, pointQ carries its own
        // in its first two bytes.
        if (in.Has(17, 8)) {
            record.pointQ = UniqueGeoID(static_cast<int16_t>(Get16(in.At(17))), Get32(in.At(19)),
                                        in.At(23)[0], in.At(23)[1], kPointN);
        }
        if (in.Has(25, 4)) {
            record.name2 = NameOf(m_pPool, Get32(in.At(25)));
        }
        if (in.Has(37, 4)) {
            record.valueV = static_cast<int32_t>(Get32(in.At(37)));
        }
        // A type above kMaxType is ignored and the default stays.
        if (in.Has(41, 1) && in.At(41)[0] <= kMaxType) {
            record.type = in.At(41)[0];
        }
        if (in.Has(42, 1)) {
            record.level = in.At(42)[0];
        }
        if (in.Has(kPassageOffset, kPassageRoom)) {
            const uint32_t bits = Get32(in.At(kPassageOffset));
            for (size_t k = 0; k < record.blocked.size(); ++k) {
                // The stored bits mark open passages, so a clear bit gives blocked = 1.
                record.blocked[k] = (bits & SCombinedTransport::kPassageBits[k]) == 0 ? 1 : 0;
            }
        }
        records.push_back(std::move(record));
    }
    return 0;
}

std::unique_ptr<CCombinedTransportReader>
CreateCombinedTransportReader(CDataAccess* access, const uint8_t* begin, const uint8_t* end) {
    // The signed difference also refuses an end that lies before begin.
    if (access == nullptr || begin == nullptr || end == nullptr || end - begin < kVersionBytes) {
        return nullptr;
    }
    if (Get32(begin) != kBlockVersion) {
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
