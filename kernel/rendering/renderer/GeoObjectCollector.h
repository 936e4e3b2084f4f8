#pragma once
// The growable arrays (collectors) that carry geometry from the level renderers to the later
// drawing steps of a frame, and the area polygon store: the area records of a frame, their
// drawing order and the prepared outlines of the rail band.
//
// A collector keeps a count of elements in use and a capacity; Reserve(n) grows the array to
// 2 * n when n exceeds the capacity and keeps every element already stored. The count is reset
// by the renderer at the start of a frame; the capacity only grows, except through Resize.
//
// The area records borrow their point bytes: either the tile data of the map file (which the
// level renderer keeps locked while the frame is drawn) or the store's own point-byte
// collector (copied flag set).
//
// Failures: allocation failures throw std::bad_alloc; nothing else fails.
// Threads: used only under the renderer's render lock.

#include "kernel/rendering/raster/RasterCore.h"
#include "platform/base/Rect.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// The map coordinate of a byte offset inside a tile: (tile * 254 + offset) << shift.
constexpr int32_t kTileSpan = 254;
int32_t TileToMap(int32_t tile, int32_t offset, int32_t shift);

template <typename T> class CCollector {
public:
    explicit CCollector(int32_t startCapacity) : m_startCapacity(startCapacity) {}
    virtual ~CCollector() = default;
    CCollector(const CCollector&) = delete;
    CCollector& operator=(const CCollector&) = delete;
    CCollector(CCollector&&) = default;
    CCollector& operator=(CCollector&&) = default;

    // Allocates the start capacity of zeroed elements when there is no array yet.
    virtual void EnsureBuffer() {
        if (m_items.empty()) {
            m_items.assign(static_cast<size_t>(m_startCapacity), T{});
            m_capacity = m_startCapacity;
        }
    }
    // Frees the element array; count and capacity stay.
    virtual void FreeBuffer() {
        m_items.clear();
        m_items.shrink_to_fit();
    }

    // Grows to 2 * n elements when the capacity is below n, keeping the stored elements.
    void Reserve(int32_t n) {
        if (n <= m_capacity && static_cast<size_t>(n) <= m_items.size()) {
            return;
        }
        GrowTo(2 * n);
    }
    // Grows the array to `capacity` elements, keeping the stored ones.
    void GrowTo(int32_t capacity) {
        m_items.resize(static_cast<size_t>(capacity));
        m_capacity = capacity;
    }
    // Appends one element and answers it.
    T& GrowByOne() {
        Reserve(m_count + 1);
        return m_items[static_cast<size_t>(m_count++)];
    }
    // Makes room for k further elements beyond the next one (the point collector's bulk step).
    void GrowBy(int32_t k) { Reserve(m_count + k + 1); }
    // Replaces the array by n fresh elements without copying.
    virtual void Resize(int32_t n) {
        m_items.assign(static_cast<size_t>(n), T{});
        m_capacity = n;
        m_count = 0;
    }

    T* Data() { return m_items.data(); }
    const T* Data() const { return m_items.data(); }
    T& operator[](int32_t i) { return m_items[static_cast<size_t>(i)]; }
    const T& operator[](int32_t i) const { return m_items[static_cast<size_t>(i)]; }
    int32_t Count() const { return m_count; }
    void SetCount(int32_t count) { m_count = count; }
    int32_t Capacity() const { return m_capacity; }
    int32_t StartCapacity() const { return m_startCapacity; }

private:
    std::vector<T> m_items;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    int32_t m_startCapacity;
};

using CPointCollector = CCollector<POINT>;
using CRectCollector = CCollector<RECT>;

// The linear background types among the area types.
enum EAreaType : uint8_t {
    atRiver = 32,
    atRail = 33,
    atCountryBorder = 34,
    atFederalBorder = 35,
};

struct CAreaRecord {
    uint8_t areaGroup = 0;
    uint8_t areaType = 0;
    uint8_t kind = 0; // 1 = filled polygon, otherwise a line
    uint16_t pointCount = 0;
    uint8_t optionByte = 0;
    int32_t headerValue = 0;
    const uint8_t* points = nullptr; // pairs (x, y) of tile offsets; borrowed (see above)
    int32_t tileX = 0;
    int32_t tileY = 0;
    uint8_t heightFlag = 0;
    uint8_t seaFlag = 0;
    int32_t shift = 0;
    int32_t level = 8;
    int32_t copyPosition = 0;
    int32_t orderKey = 0;
    uint8_t copiedFlag = 0;
    int32_t drawingGroup = 0;

    // Point i in map coordinates; i < pointCount.
    POINT MapPoint(int32_t i) const;
};

// A rail outline in pixels, kept per tile for the dashed band.
struct COutlineNode {
    int32_t tileX = 0;
    int32_t tileY = 0;
    std::vector<POINT> points;
};

// The dashed band's running state: the rest of the current dash or gap and whether it draws.
struct CDashState {
    double rest = 0.0;
    bool penDown = true;
};

class CRenderConfiguration;
class PolygonConfigurationImpl;

class CAreaPolygonStore : public CCollector<CAreaRecord> {
public:
    static constexpr int32_t kPointByteStart = 50000;
    // Projects n map points into n pixel points.
    using Projector = std::function<void(const POINT* map, int32_t n, POINT* pixels)>;

    explicit CAreaPolygonStore(int32_t startCapacity);

    void EnsureBuffer() override;
    void FreeBuffer() override;
    void Resize(int32_t n) override;

    // The first free record, growing records and index to twice the count when full.
    CAreaRecord& NextRecord();
    // Empties records, copied points and outlines and restarts the dashed band.
    void Clear();
    // Orders the index by drawing order key, ascending; equal keys keep no particular order.
    void SortByKey();
    // Orders the rail records by tile and builds their pixel outlines through `project`.
    void PrepareBorderOutlines(const Projector& project);

    // Converts the record's points to map coordinates and then to pixels. The buffers grow to
    // the record's point count; the answer points into the pixel buffer (valid until the next
    // call).
    const POINT* ProjectRecord(const CAreaRecord& record, const Projector& project);

    // The configuration whose area lists, widths, view and engine DrawArea draws with
    // (borrowed; it outlives the store).
    void SetConfiguration(CRenderConfiguration* config) { m_config = config; }
    // Draws the record at once: a filled area (kind 1) or a linear one (river, rail, borders);
    // nothing for a type the selected area list hides or without a configuration.
    void DrawArea(const CAreaRecord& record);

    // Copies n point pairs into the point-byte collector and marks the record as copied.
    void CopyPoints(CAreaRecord& record, const uint8_t* bytes, int32_t n);
    // The record's point bytes: the copy when it was copied (and is neither height nor sea
    // data), else its own pointer.
    const uint8_t* PointBytes(const CAreaRecord& record) const;

    int32_t IndexAt(int32_t position) const { return m_index[static_cast<size_t>(position)]; }
    const CAreaRecord& RecordAt(int32_t position) const { return (*this)[IndexAt(position)]; }
    const std::vector<COutlineNode>& Outlines() const { return m_outlines; }
    CDashState& DashState() { return m_dash; }
    const CCollector<uint16_t>& PointBytesCollector() const { return m_pointBytes; }

private:
    std::vector<int32_t> m_index;
    CCollector<uint16_t> m_pointBytes{kPointByteStart};
    std::vector<POINT> m_mapBuffer;
    std::vector<POINT> m_pixelBuffer;
    std::vector<COutlineNode> m_outlines;
    CDashState m_dash;
    const PolygonConfigurationImpl& Lists() const;
    uint32_t FillColour(int type) const;

    CRenderConfiguration* m_config = nullptr; // borrowed

    // The record's pixel points (the tile square for a record without points).
    std::vector<RasterPoint> PixelPoints(const CAreaRecord& record);
    void FillArea(const CAreaRecord& record);
    void DrawLinearArea(const CAreaRecord& record);
    void DrawDashedRail(int32_t width);
};
