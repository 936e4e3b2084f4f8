#include "kernel/rendering/renderer/GeoObjectCollector.h"

#include <algorithm>
#include <cstddef>
#include <utility>

int32_t TileToMap(int32_t tile, int32_t offset, int32_t shift) {
    // Multiplication rather than a shift keeps negative tiles defined.
    return (tile * kTileSpan + offset) * (int32_t{1} << shift);
}

POINT CAreaRecord::MapPoint(int32_t i) const {
    const uint8_t* p = points + static_cast<std::ptrdiff_t>(2 * i);
    return POINT{TileToMap(tileX, p[0], shift), TileToMap(tileY, p[1], shift)};
}

CAreaPolygonStore::CAreaPolygonStore(int32_t startCapacity)
    : CCollector<CAreaRecord>(startCapacity) {}

void CAreaPolygonStore::EnsureBuffer() {
    CCollector<CAreaRecord>::EnsureBuffer();
    if (m_index.size() < static_cast<size_t>(Capacity())) {
        m_index.assign(static_cast<size_t>(Capacity()), 0);
    }
    m_pointBytes.EnsureBuffer();
}

void CAreaPolygonStore::FreeBuffer() {
    CCollector<CAreaRecord>::FreeBuffer();
    m_pointBytes.FreeBuffer();
}

void CAreaPolygonStore::Resize(int32_t n) {
    CCollector<CAreaRecord>::Resize(n);
    m_index.assign(static_cast<size_t>(n), 0);
}

CAreaRecord& CAreaPolygonStore::NextRecord() {
    EnsureBuffer();
    const int32_t count = Count();
    if (count >= Capacity()) {
        GrowTo(2 * std::max(count, 1));
        m_index.resize(static_cast<size_t>(Capacity()), 0);
    }
    m_index[static_cast<size_t>(count)] = count;
    CAreaRecord& record = GrowByOne();
    record = CAreaRecord{};
    return record;
}

void CAreaPolygonStore::Clear() {
    SetCount(0);
    m_pointBytes.SetCount(0);
    m_outlines.clear();
    m_dash = CDashState{};
}

void CAreaPolygonStore::SortByKey() {
    const int32_t count = Count();
    if (count <= 1) {
        return;
    }
    // All areas of one type share a key, so the sort must not degrade on long runs of equal
    // keys; the library sort is iterative on them and bounded in depth.
    std::sort(m_index.begin(), m_index.begin() + count,
              [this](int32_t a, int32_t b) { return (*this)[a].orderKey < (*this)[b].orderKey; });
}

void CAreaPolygonStore::CopyPoints(CAreaRecord& record, const uint8_t* bytes, int32_t n) {
    m_pointBytes.EnsureBuffer();
    const int32_t position = m_pointBytes.Count();
    m_pointBytes.Reserve(position + n + 1);
    for (int32_t i = 0; i < n; ++i) {
        // One entry holds one (x, y) byte pair in file order.
        const size_t at = 2 * static_cast<size_t>(i);
        const auto x = static_cast<uint16_t>(bytes[at]);
        const auto y = static_cast<uint16_t>(bytes[at + 1]);
        m_pointBytes[position + i] = static_cast<uint16_t>(x | (y << 8U));
    }
    m_pointBytes.SetCount(position + n);
    record.copyPosition = position;
    record.copiedFlag = 1;
}

const uint8_t* CAreaPolygonStore::PointBytes(const CAreaRecord& record) const {
    if (record.copiedFlag != 0 && record.heightFlag == 0 && record.seaFlag == 0) {
        // The entries are stored little-endian pairs: read them back as bytes.
        return reinterpret_cast<const uint8_t*>(m_pointBytes.Data() + record.copyPosition);
    }
    return record.points;
}

const POINT* CAreaPolygonStore::ProjectRecord(const CAreaRecord& record, const Projector& project) {
    const int32_t n = record.pointCount;
    if (m_mapBuffer.size() < static_cast<size_t>(n)) {
        m_mapBuffer.resize(static_cast<size_t>(n));
        m_pixelBuffer.resize(static_cast<size_t>(n));
    }
    CAreaRecord view = record;
    view.points = PointBytes(record);
    for (int32_t i = 0; i < n; ++i) {
        m_mapBuffer[static_cast<size_t>(i)] = view.MapPoint(i);
    }
    project(m_mapBuffer.data(), n, m_pixelBuffer.data());
    return m_pixelBuffer.data();
}

void CAreaPolygonStore::PrepareBorderOutlines(const Projector& project) {
    const int32_t count = Count();
    const auto isRail = [this](int32_t position) { return RecordAt(position).areaType == atRail; };
    // Neighbouring rail records only: a record of another type between two rails keeps them
    // apart, so the drawing order of other types is never disturbed.
    const auto sortPasses = [&](auto&& outOfOrder) {
        bool swapped = true;
        while (swapped) {
            swapped = false;
            for (int32_t i = 0; i + 1 < count; ++i) {
                if (isRail(i) && isRail(i + 1) && outOfOrder(RecordAt(i), RecordAt(i + 1))) {
                    std::swap(m_index[static_cast<size_t>(i)], m_index[static_cast<size_t>(i) + 1]);
                    swapped = true;
                }
            }
        }
    };
    sortPasses([](const CAreaRecord& a, const CAreaRecord& b) { return b.tileX < a.tileX; });
    sortPasses([](const CAreaRecord& a, const CAreaRecord& b) {
        return a.tileX == b.tileX && b.tileY < a.tileY;
    });

    m_outlines.clear();
    for (int32_t i = 0; i < count; ++i) {
        if (!isRail(i)) {
            continue;
        }
        const CAreaRecord& record = RecordAt(i);
        const POINT* pixels = ProjectRecord(record, project);
        m_outlines.push_back(COutlineNode{record.tileX, record.tileY,
                                          std::vector<POINT>(pixels, pixels + record.pointCount)});
    }

    const auto first = [](const COutlineNode& node) {
        return node.points.empty() ? POINT{0, 0} : node.points.front();
    };
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (size_t i = 0; i + 1 < m_outlines.size(); ++i) {
            COutlineNode& left = m_outlines[i];
            COutlineNode& right = m_outlines[i + 1];
            if (left.tileX != right.tileX || left.tileY != right.tileY) {
                continue;
            }
            const POINT p = first(left);
            const POINT q = first(right);
            const LONG a = p.x;
            const LONG b = p.y;
            const LONG c = q.x;
            const LONG d = q.y;
            // Together the three cases order the outlines of one tile by their first point,
            // by y and then by x, so the passes end.
            if ((c < a && b >= d) || (a == c && d < b) || (a < c && d < b)) {
                std::swap(left.points, right.points);
                swapped = true;
            }
        }
    }
}
