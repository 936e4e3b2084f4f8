/*
 * Opens a data access, moves it from tile to tile under a lock, and reads the end nodes of a line.
 * Set must succeed before MoveToTile; Close releases everything and also runs on destruction. A
 * non-null m_pAccess means open.
 */
#include "kernel/geoaccess/GeoDataCursor.h"

#include "kernel/geoaccess/DataAccessBase.h"
#include "kernel/geoaccess/LineReader.h"
#include "kernel/geoaccess/UniqueEdge.h"

namespace {
constexpr int32_t kNoTile = -1017;
constexpr int32_t kNoPoints = -1000;
constexpr int32_t kNotOpen = -1008;
} // namespace

GeoDataCursor::~GeoDataCursor() {
    Close();
}

int32_t GeoDataCursor::Set(CDataAccessBase* access, TileSetBase* table) {
    Close();
    if (access == nullptr || table == nullptr) {
        return kNotOpen;
    }
    const int32_t result = access->Access();
    if (result != 0) {
        return result;
    }
    // Stored only after Access succeeded, so Close never calls Unaccess for an access that was
    // refused.
    m_pAccess = access;
    m_handle = TileHandle(table, 0);
    return 0;
}

int32_t GeoDataCursor::MoveToTile(uint32_t tile) {
    if (m_pAccess == nullptr) {
        return kNotOpen;
    }
    m_reader.reset();
    if (m_lock.Begin() != nullptr) {
        m_lock.Unlock();
    }
    // The old tile is already released, so on kNoTile the cursor stays open but holds no lock.
    if (!m_handle.MoveToTile(tile)) {
        return kNoTile;
    }
    return m_lock.Lock();
}

int32_t GeoDataCursor::Close() {
    if (m_pAccess == nullptr) {
        return 0;
    }
    m_reader.reset();
    if (m_lock.Begin() != nullptr) {
        m_lock.Unlock();
    }
    const int32_t result = m_pAccess->Unaccess();
    m_pAccess = nullptr;
    return result;
}

int32_t GetLineEndNodes(const CLineReader& reader, XYNOffset& first, XYNOffset& last) {
    const int32_t count = reader.GetPointCount();
    const int32_t* points = reader.GetPoints();
    if (count <= 0 || points == nullptr) {
        return kNoPoints;
    }
    // Points are flat x, y pairs: with count 3 the last one sits at indexes 4 and 5. A single
    // point serves as both ends.
    first.Set(static_cast<uint8_t>(points[0]), static_cast<uint8_t>(points[1]),
              reader.GetStartMarker());
    last.Set(static_cast<uint8_t>(points[2 * (count - 1)]),
             static_cast<uint8_t>(points[2 * (count - 1) + 1]), reader.GetEndMarker());
    return 0;
}
