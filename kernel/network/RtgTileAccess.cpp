/*
 * Moves an accessor between neighbouring tiles of a country's routing tile set and locks the
 * records found there. A caller takes the set in use, places an accessor with Set or a step, and
 * reads a network or description record into a holder, which keeps the bytes locked until its next
 * read or release. Steps compute a running index from the tile link and then check the tile number
 * found there. Damage met on the way is noted on the data access object as well as reported or
 * turned into a failed step. The link end positions at the end of the code are built from these
 * same steps and reads.
 */
#include "kernel/network/RtgTileAccess.h"

#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/access/RtgDataAccess.h"
#include "kernel/geoaccess/tiles/TileSetBase.h"
#include "kernel/network/NetworkError.h"
#include "kernel/network/NetworkTileRecord.h"
#include "kernel/network/RouteDescriptionRecord.h"

#include <cstddef>

namespace {

// The window includes the two-byte length prefix, so it holds records of up to 4094 bytes. One of
// 4095 bytes would need 4097 and is locked by itself.
constexpr int32_t kDescriptionLock = 4096;
constexpr int32_t kLongDescription = 4095;
constexpr uint8_t kBorder = 254;

// The step correction: an end in the tile at x + 1 (steps 1, 2) or y + 1 (steps 3, 2) lies on
// the link tile's upper border.
void CorrectForStep(XYNOffset& position, uint8_t step) {
    if (step == 1 || step == 2) {
        position.x = kBorder;
    }
    if (step == 3 || step == 2) {
        position.y = kBorder;
    }
}

} // namespace

RtgTileSetUse::RtgTileSetUse(CRtgDataAccess* data) : m_pData(data), m_nResult(Access(data)) {}

RtgTileSetUse::~RtgTileSetUse() {
    // Only a successful Access is paired with an Unaccess; giving back a set that was not taken
    // would unbalance its use.
    if (m_nResult == 0) {
        Unaccess(m_pData);
    }
}

int32_t RtgTileSetUse::Access(CRtgDataAccess* data) {
    if (data == nullptr) {
        return geoerr::Unknown;
    }
    RtgTileSet& tiles = data->TileSet();
    const int32_t result = tiles.Access(true);
    // The first-use code is turned into 0, so callers need to test for 0 only. Other codes pass
    // through unchanged.
    if (result == RtgTileSet::kFirstAccess) {
        // The first user has just loaded the pages and still holds the lock.
        tiles.CompleteFirstAccess();
        return 0;
    }
    return result;
}

void RtgTileSetUse::Unaccess(CRtgDataAccess* data) {
    if (data != nullptr) {
        data->TileSet().Unaccess();
    }
}

void RtgTileAccessor::Set(CRtgDataAccess* data, uint32_t n, TileLookupMemo* lookups) {
    m_pData = data;
    // Cleared before any check, so each early return leaves the accessor without an entry instead
    // of on its former tile.
    m_nPosition = -1;
    m_nTile = 0;
    if (n == 0 || data == nullptr || !data->TileSet().IsTableOpen()) {
        return;
    }
    RtgTileSet& tiles = data->TileSet();
    const int32_t position = lookups != nullptr ? tiles.FindTile(n, *lookups) : tiles.FindTile(n);
    TileEntry entry;
    // The position counts only if its entry reads back the tile number asked for.
    if (position < 0 || position >= tiles.UsedCount() || tiles.ReadEntry(position, entry) != 0 ||
        entry.tile != n) {
        return;
    }
    m_nPosition = position;
    m_nTile = n;
}

int32_t RtgTileAccessor::LinkValue(int32_t& value) const {
    value = 0;
    if (m_pData == nullptr || m_nPosition < 0) {
        return geoerr::Unknown;
    }
    return m_pData->TileSet().GetTileLink(m_nPosition, value);
}

// Moves to `index` only if the entry there carries the tile number `expected`. `entry` may have
// been overwritten even when the result is false, so it is of use only after true. The 64-bit
// index lets sums and differences leave the table's range without overflow before they are
// checked.
bool RtgTileAccessor::Step(int64_t index, uint32_t expected, TileEntry& entry) {
    RtgTileSet& tiles = m_pData->TileSet();
    const bool found = index >= 0 && index < tiles.UsedCount() &&
                       tiles.ReadEntry(static_cast<int32_t>(index), entry) == 0 &&
                       entry.tile == expected;
    // A step that does not reach the expected tile leaves no entry, so that nothing is read
    // from a tile that is not the neighbour. When the neighbour is there all the same, the tile
    // link that led past it is damaged: the file is told, so that the calculation fails rather
    // than go round the tile.
    if (!found) {
        // Tells a neighbour that does not exist from a wrong link. If the link leads to index 15
        // but the expected tile stands at 14, damage is noted; if the table has no such tile, the
        // step just fails.
        const int32_t position = tiles.FindTile(expected);
        TileEntry there;
        if (position >= 0 && position < tiles.UsedCount() &&
            tiles.ReadEntry(position, there) == 0 && there.tile == expected) {
            m_pData->NoteDamage(geoerr::BadTileLinkFormat);
        }
    }
    m_nPosition = found ? static_cast<int32_t>(index) : -1;
    m_nTile = found ? expected : 0;
    return found;
}

bool RtgTileAccessor::StepUp(uint8_t code) {
    TileEntry entry;
    return StepUp(code, entry);
}

bool RtgTileAccessor::StepDown(uint8_t code) {
    TileEntry entry;
    return StepDown(code, entry);
}

bool RtgTileAccessor::StepUp(uint8_t code, TileEntry& entry) {
    // Staying put reads nothing and leaves `entry` unwritten.
    if (code == 0) {
        return HasEntry();
    }
    int32_t value = 0;
    // An unknown code or an unreadable tile link drops the entry, for code 3 as well, although its
    // index does not depend on the link value.
    if (code > 3 || LinkValue(value) != 0) {
        m_nPosition = -1;
        m_nTile = 0;
        return false;
    }
    const int64_t b = m_nPosition;
    // With the tile link 0x00070003 D+ is 7, so from running index 20 code 1 leads to 27, code 2
    // to 28 and code 3 to 21. In the tile number x is the upper half and y the lower, hence
    // 0x10000 for x + 1 and 1 for y + 1.
    const int64_t plus = static_cast<uint32_t>(value) >> 16;
    const uint32_t t = m_nTile;
    switch (code) {
    case 1:
        return Step(b + plus, t + 0x10000U, entry);
    case 2:
        return Step(b + plus + 1, t + 0x10001U, entry);
    default:
        return Step(b + 1, t + 1, entry);
    }
}

// Undoes StepUp with the same code: if code 2 led from one tile to another, code 2 leads back
// here.
bool RtgTileAccessor::StepDown(uint8_t code, TileEntry& entry) {
    if (code == 0) {
        return HasEntry();
    }
    int32_t value = 0;
    if (code > 3 || LinkValue(value) != 0) {
        m_nPosition = -1;
        m_nTile = 0;
        return false;
    }
    const int64_t b = m_nPosition;
    // The same link value 0x00070003 has a D- of 3: from running index 20 code 1 leads to 17, code
    // 2 to 16 and code 3 to 19.
    const int64_t minus = static_cast<uint32_t>(value) & 0xFFFF;
    const uint32_t t = m_nTile;
    switch (code) {
    case 1:
        return Step(b - minus, t - 0x10000U, entry);
    case 2:
        return Step(b - minus - 1, t - 0x10001U, entry);
    default:
        return Step(b - 1, t - 1, entry);
    }
}

// May be called repeatedly, also on a holder that never held a record. The range is cleared before
// the unlock, so IsLocked() does not report bytes that are no longer held.
void RtgRecordHolder::Release() {
    if (m_pBegin != nullptr) {
        m_pBegin = nullptr;
        m_pEnd = nullptr;
    }
    if (m_pointer.IsLocked()) {
        m_pointer.Unlock();
    }
    if (m_pointer.Cache() != nullptr) {
        m_pointer.Uninitialize();
    }
}

// Begin and end stay null on every failure. The pointer may still be locked after a short grant;
// LoadCurrentTile then releases the holder.
int32_t RtgTileData::GetTileRange(CRtgDataAccess& data, CachePointer& pointer, int32_t index,
                                  const uint8_t*& begin, const uint8_t*& end) {
    begin = end = nullptr;
    RtgTileSet& tiles = data.TileSet();
    const int64_t offset = tiles.DescRecordOffset(index);
    const int64_t sectionBegin = tiles.DescDataBegin();
    const int64_t sectionEnd = tiles.DescDataEnd();
    // The offset names the first byte after the length prefix, so a record needs two bytes of the
    // section before it. An offset of 0 or one too close to the start counts as no record and is
    // not noted as damage.
    if (offset == 0 || offset < sectionBegin + 2) {
        return geoerr::Unknown;
    }
    if (offset > sectionEnd) {
        data.NoteDamage(geoerr::BadTileData);
        return geoerr::BadTileData;
    }
    FileCache* cache = data.Cache();
    const int32_t fileId = tiles.DescFileId();
    const auto prefix = static_cast<int32_t>(offset - 2);
    std::byte* locked = pointer.Access(cache, fileId, prefix, prefix + kDescriptionLock);
    // The cache may grant less than the window asked for; the prefix alone must be there to go on.
    if (locked == nullptr || pointer.Granted() < 2) {
        return geoerr::Unknown;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(locked);
    // The prefix is little-endian: the bytes 0x34 0x12 give 4660, which is long enough for the
    // second lock.
    const int32_t length = bytes[0] | bytes[1] << 8;
    // The record must lie inside the description data.
    if (offset + length > sectionEnd) {
        pointer.Unlock();
        data.NoteDamage(geoerr::BadTileData);
        return geoerr::BadTileData;
    }
    // A short record that the first grant does not cover completely also goes on to the second
    // lock.
    if (length < kLongDescription && pointer.Granted() >= 2 + length) {
        begin = bytes + 2;
        end = begin + length;
        return 0;
    }
    // This lock starts at the record itself, without the prefix. The length is already copied out,
    // so `bytes` is not needed past this point.
    locked = pointer.Access(cache, fileId, static_cast<int32_t>(offset),
                            static_cast<int32_t>(offset) + length);
    if (locked == nullptr || pointer.Granted() < length) {
        if (pointer.IsLocked()) {
            pointer.Unlock();
        }
        return geoerr::Unknown;
    }
    begin = reinterpret_cast<const uint8_t*>(locked);
    end = begin + length;
    return 0;
}

int32_t RtgTileData::ReadNetworkRecord(const RtgTileAccessor& accessor, RtgRecordHolder& holder) {
    return ReadNetworkRecordOf(accessor, nullptr, holder);
}

// An entry passed in must belong to the accessor's tile, as its record is read without comparing
// the two. The accessor still decides whether there is a tile at all and receives any damage.
int32_t RtgTileData::ReadNetworkRecordOf(const RtgTileAccessor& accessor, const TileEntry* entry,
                                         RtgRecordHolder& holder) {
    holder.Release();
    if (accessor.Data() == nullptr || !accessor.HasEntry()) {
        return neterr::NoSuchTile;
    }
    RtgTileSet& tiles = accessor.Data()->TileSet();
    int32_t result = 0;
    // A read that answers 0 without a record is repeated once.
    for (int attempt = 0; attempt < 2 && holder.m_pBegin == nullptr; ++attempt) {
        result = entry != nullptr ? tiles.ReadSizedRecordOf(*entry, holder.m_pointer,
                                                            holder.m_pBegin, holder.m_pEnd)
                                  : tiles.ReadSizedRecord(accessor.RunningIndex(), holder.m_pointer,
                                                          holder.m_pBegin, holder.m_pEnd);
        if (result != 0) {
            holder.Release();
            // Only codes that mean damage are noted; other failures, which say nothing about the
            // file's content, are just returned.
            if (CRtgDataAccess::IsDamage(result)) {
                accessor.Data()->NoteDamage(result);
            }
            return result;
        }
    }
    // Two reads with code 0 and no record end here as an error, so a result of 0 guarantees a
    // locked record.
    return holder.m_pBegin != nullptr ? 0 : geoerr::Unknown;
}

// Follows the same pattern as the network read, but checks the header too before reporting
// success. GetTileRange notes its own damage, so the loop does not note it again.
int32_t RtgTileIterator::LoadCurrentTile(const RtgTileAccessor& accessor, RtgRecordHolder& holder) {
    holder.Release();
    if (accessor.Data() == nullptr || !accessor.HasEntry()) {
        return neterr::NoSuchTile;
    }
    int32_t result = 0;
    for (int attempt = 0; attempt < 2 && holder.m_pBegin == nullptr; ++attempt) {
        result = RtgTileData::GetTileRange(*accessor.Data(), holder.m_pointer,
                                           accessor.RunningIndex(), holder.m_pBegin, holder.m_pEnd);
        if (result != 0) {
            holder.Release();
            return result;
        }
    }
    if (holder.m_pBegin == nullptr) {
        return geoerr::Unknown;
    }
    // Every reader of a description record starts with its header: one that does not fit the
    // record is damage, whichever reader meets it first.
    RouteDescriptionRecord description;
    if (const int32_t attached = description.Attach(holder.m_pBegin, holder.m_pEnd);
        attached != 0) {
        holder.Release();
        accessor.Data()->NoteDamage(attached);
        return attached;
    }
    return 0;
}

void NoteDamagedRecord(const RtgTileAccessor& accessor, int32_t code) {
    if (accessor.Data() != nullptr) {
        accessor.Data()->NoteDamage(code);
    }
}

// The holder must have been filled by a successful network read. It stays locked even when
// attaching fails, and releasing it is left to its owner.
int32_t AttachNetworkRecord(const RtgTileAccessor& accessor, const RtgRecordHolder& holder,
                            NetworkTileRecord& record) {
    const int32_t result = record.Attach(holder.Begin(), holder.End());
    if (result != 0) {
        NoteDamagedRecord(accessor, result);
    }
    return result;
}

int32_t StepUpAndReadDescription(const RtgTileAccessor& from, RtgTileAccessor& to,
                                 RtgRecordHolder& holder, uint8_t code) {
    to = from;
    if (!to.StepUp(code)) {
        // Otherwise the holder could still show a record from an earlier read, which would pass
        // for the neighbour's.
        holder.Release();
        return neterr::NoNeighbourTile;
    }
    return RtgTileIterator::LoadCurrentTile(to, holder);
}

int32_t StepDownAndReadNetwork(const RtgTileAccessor& from, RtgTileAccessor& to,
                               RtgRecordHolder& holder, uint8_t code) {
    // The step is made on the copy, so `from` keeps its tile whether or not the step succeeds.
    to = from;
    if (!to.StepDown(code)) {
        holder.Release();
        return neterr::NoNeighbourTile;
    }
    return RtgTileData::ReadNetworkRecord(to, holder);
}

void XYNOffsetHelper::EndPosition(XYNOffset& out, const RtgTileAccessor& accessor, uint16_t node,
                                  uint8_t step, const RtgRecordHolder* holder) {
    RouteDescriptionRecord description;
    XYNOffset position;
    bool read = false;
    // The caller's locked record serves only for step 0, where the node lies in the accessor's own
    // tile. Any other step reads the neighbour's record through a separate accessor and holder, so
    // the caller's lock is untouched.
    if (step == 0 && holder != nullptr && holder->IsLocked()) {
        read = description.Attach(holder->Begin(), holder->End()) == 0 &&
               description.NodePosition(node, position) == 0;
    } else {
        RtgTileAccessor reached = accessor;
        RtgRecordHolder own;
        if (reached.StepUp(step) && RtgTileIterator::LoadCurrentTile(reached, own) == 0) {
            read = description.Attach(own.Begin(), own.End()) == 0 &&
                   description.NodePosition(node, position) == 0;
        }
    }
    // An end that cannot be read keeps the caller's unset position, uncorrected.
    if (read) {
        out = position;
        // The position read is relative to the node's tile; the correction moves it to the link's
        // tile. With step 1 a node at x = 0, y = 57 becomes x = 254, y = 57.
        CorrectForStep(out, step);
    }
}

int32_t XYNOffsetHelper::LinkEndPositions(uint16_t link, const NetworkTileRecord& record,
                                          const RtgTileAccessor& accessor,
                                          const RtgRecordHolder* holder, XYNOffset& endA,
                                          XYNOffset& endB) {
    // Both the link and its coordinate record are decoded before either end is placed, so an error
    // return leaves endA and endB as they were.
    NetLink decoded;
    if (const int32_t result = record.Link(link, decoded); result != 0) {
        return result;
    }
    LinkEndCoordinates coordinates;
    if (const int32_t result = record.LinkEndCoordinatesOf(link, coordinates); result != 0) {
        return result;
    }
    auto place = [&](XYNOffset& out, uint16_t node, uint8_t step, const uint8_t* coordinate) {
        if (node != netrecord::kNoNode) {
            EndPosition(out, accessor, node, step, holder);
            return;
        }
        // No node: the coordinate record's own step and position; without a record the
        // caller's position stays.
        if (coordinate == nullptr) {
            return;
        }
        out.Set(coordinate[2], coordinate[3], coordinate[4]);
        // Here the step comes from bits 4 and 5 of the coordinate record's second byte, not from
        // the link: 0x2F gives 2, which puts both x and y on the border.
        CorrectForStep(out, static_cast<uint8_t>((coordinate[1] >> 4) & 3));
    };
    place(endA, decoded.NodeA(), decoded.StepA(), coordinates.endA);
    place(endB, decoded.NodeB(), decoded.StepB(), coordinates.endB);
    return 0;
}
