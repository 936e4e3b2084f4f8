#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The reader of the combined transport records of an ".lv1" file (the block of its global
// information area 5) and its creator.
//
// Block: uint32 version 1, uint32 count, then 56-byte records: uint32 tile of location L (0),
// L's node offset x, y, n (4); uint32 string id of name 1 (7); uint32 tile of point P (11), P's
// x, y (15); int16 data-set id of point Q (17); uint32 tile of Q (19), Q's x, y (23); uint32
// string id of name 2 (25); 8 bytes not used (29); int32 value V (37); type byte 0, 1 or 2
// (41); level byte (42); 1 byte not used; uint32 passage bits (44); 8 bytes not used.
//
// A record is read field by field while its bytes lie inside the block; a field the block
// does not hold keeps the record's initial value (points and names empty, V -1, type 0, level
// 255, blocked flags 0), never another record's: a cut record that took the fields it lacks from
// the one before would pair its own points with another transport's names, target tile and
// passage rules. The passage bits are read when 8 bytes remain
// from their offset; a blocked flag is 1 when its bit is clear. Only records that begin inside
// the block are listed, however large the count.
//
// CreateCombinedTransportReader answers null when the data access object is missing, when the
// block holds fewer than 4 bytes or when its version word is not 1. Read: 0; geoerr::NullBlock a
// null block; geoerr::CannotReadBuffer an empty or reversed one. The block and the string pool are
// borrowed; the caller keeps the pool accessed while it reads. Any thread, one object per call.

#include "kernel/geoaccess/MultiLanguageString.h"
#include "kernel/geoaccess/UniqueEdge.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CDataAccess;
class StringPool;

struct SCombinedTransport {
    // Blocked flags in the order of their passage bits.
    enum Blocked {
        Cars,
        Vans,
        Trucks,
        CombustibleGoods,
        HazardousGoods,
        Motorcycles,
        Bicycles,
        Campers,
        Buses,
        Pedestrians,
        kBlockedCount
    };
    static constexpr std::array<uint32_t, kBlockedCount> kPassageBits = {
        0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x200, 0x80000};

    UniqueGeoID pointP;
    UniqueGeoID pointQ;
    MultiLanguageString name2;
    int32_t valueV = -1;
    int32_t type = 0;
    uint8_t level = 255;
    std::array<uint8_t, kBlockedCount> blocked{};
    UniqueGeoID locationL;
    MultiLanguageString name1;

    bool IsBlocked(Blocked kind) const { return blocked[kind] != 0; }
    void SetBlocked(Blocked kind, bool value) { blocked[kind] = value ? 1 : 0; }
};

class CCombinedTransportReader {
public:
    static constexpr int32_t kRecordBytes = 56;
    static constexpr int32_t kHeaderBytes = 8;

    CCombinedTransportReader() = default;
    virtual ~CCombinedTransportReader() = default;
    CCombinedTransportReader(const CCombinedTransportReader&) = delete;
    CCombinedTransportReader& operator=(const CCombinedTransportReader&) = delete;

    // Appends the block's records to the list.
    virtual int32_t Read(const uint8_t* begin, const uint8_t* end,
                         std::vector<SCombinedTransport>& records) = 0;
};

class CCombinedTransportReader_v1 : public CCombinedTransportReader {
public:
    // pool: the map file's first string pool (may be null: names stay empty).
    CCombinedTransportReader_v1(StringPool* pool, int16_t dataSetId)
        : m_pPool(pool), m_nDataSetId(dataSetId) {}
    int32_t Read(const uint8_t* begin, const uint8_t* end,
                 std::vector<SCombinedTransport>& records) override;

private:
    StringPool* m_pPool; // borrowed
    int16_t m_nDataSetId;
};

std::unique_ptr<CCombinedTransportReader>
CreateCombinedTransportReader(CDataAccess* access, const uint8_t* begin, const uint8_t* end);
