// Leg shares by tile distance and the percentage of the running leg.

#include "routing/engine/ProgressInfo.h"

#include "common/log/LogClient.h"
#include "routing/engine/RouterError.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

namespace rtg {

namespace {

int32_t TruncatedRoot(int64_t squared) {
    return static_cast<int32_t>(std::sqrt(static_cast<double>(squared)));
}

// A link point's coordinate as an integer tile index. The points are the caller's: a
// coordinate past the integer range counts as the range's end (casting it would be undefined).
int64_t TileIndex(double v) {
    int32_t units = 0;
    if (v >= static_cast<double>(INT32_MAX)) {
        units = INT32_MAX;
    } else if (v <= static_cast<double>(INT32_MIN)) {
        units = INT32_MIN;
    } else {
        units = static_cast<int32_t>(v);
    }
    return units / ProgressInfo::kMapUnitsPerTile;
}

// A point without a value (NaN) counts as no point.
const LinkPoint* PointOf(const CStandardLinkDesc& link) {
    const LinkPoint* p = link.m_pLinkPoint.get();
    return p == nullptr || std::isnan(p->x) || std::isnan(p->y) ? nullptr : p;
}

// The tile distance between two link descriptions' link points; INT32_MAX without points.
int32_t SmallestTileDistance(const CLinkDesc& a, const CLinkDesc& b) {
    int32_t best = INT32_MAX;
    for (uint32_t i = 0; a.m_pLinkList && i < a.m_nLinkCount; ++i) {
        const LinkPoint* p = PointOf(a.m_pLinkList[i]);
        for (uint32_t j = 0; p != nullptr && b.m_pLinkList && j < b.m_nLinkCount; ++j) {
            const LinkPoint* q = PointOf(b.m_pLinkList[j]);
            if (q == nullptr) {
                continue;
            }
            const int64_t dx = TileIndex(p->x) - TileIndex(q->x);
            const int64_t dy = TileIndex(p->y) - TileIndex(q->y);
            best = std::min(best, TruncatedRoot(dx * dx + dy * dy));
        }
    }
    return best;
}

int32_t AxisGap(int16_t forwardMin, int16_t forwardMax, int16_t backwardMin, int16_t backwardMax) {
    if (forwardMax < backwardMin) {
        return backwardMin - forwardMax;
    }
    if (backwardMax < forwardMin) {
        return forwardMin - backwardMax;
    }
    return 0;
}

} // namespace

int32_t ProgressInfo::init(uint32_t waypointCount, const CLinkDesc* links, bool backward) {
    forwardBox.Reset();
    backwardBox.Reset();
    release();
    const uint32_t n = waypointCount > 1 && links != nullptr ? waypointCount - 1 : 0;
    try {
        m_pTileDiff = std::make_unique<int32_t[]>(n);
        m_pPartBegin = std::make_unique<int16_t[]>(n);
        m_pPartDuration = std::make_unique<int16_t[]>(n);
    } catch (const std::bad_alloc&) {
        release();
        LogText("Router", loglevel::Error,
                "Not enough memory to create dynamic array m_pTileDiff or m_pPartBegin or "
                "m_pPartDuration.");
        return routererr::OutOfMemory;
    }
    m_nLegCount = n;
    int64_t total = 0;
    for (uint32_t i = 0; i < n; ++i) {
        int32_t distance = SmallestTileDistance(links[i], links[i + 1]);
        if (distance == 0) {
            distance = 1;
        }
        m_pTileDiff[i] = distance;
        total += distance;
    }
    int64_t before = 0;
    for (uint32_t i = 0; i < n; ++i) {
        m_pPartBegin[i] = static_cast<int16_t>(total == 0 ? 0 : (total / 2 + 100 * before) / total);
        before += m_pTileDiff[i];
    }
    for (uint32_t i = 0; i < n; ++i) {
        m_pPartDuration[i] = static_cast<int16_t>(i + 1 < n ? m_pPartBegin[i + 1] - m_pPartBegin[i]
                                                            : 100 - m_pPartBegin[i]);
    }
    if (backward && n > 0) {
        std::reverse(m_pPartDuration.get(), m_pPartDuration.get() + n);
        std::reverse(m_pTileDiff.get(), m_pTileDiff.get() + n);
        m_pPartBegin[0] = 0;
        for (uint32_t i = 1; i < n; ++i) {
            m_pPartBegin[i] = static_cast<int16_t>(m_pPartBegin[i - 1] + m_pPartDuration[i - 1]);
        }
    }
    return 0;
}

void ProgressInfo::startLeg() {
    forwardBox.Reset();
    backwardBox.Reset();
}

int32_t ProgressInfo::gapInTiles() const {
    const int64_t dx = AxisGap(forwardBox.FirstMin(), forwardBox.FirstMax(), backwardBox.FirstMin(),
                               backwardBox.FirstMax());
    const int64_t dy = AxisGap(forwardBox.SecondMin(), forwardBox.SecondMax(),
                               backwardBox.SecondMin(), backwardBox.SecondMax());
    return TruncatedRoot(dx * dx + dy * dy);
}

int16_t ProgressInfo::percent() const {
    if (m_nLeg < 0 || static_cast<uint32_t>(m_nLeg) >= m_nLegCount) {
        return 0;
    }
    const int64_t d = m_pTileDiff[m_nLeg];
    const int64_t p = m_pPartDuration[m_nLeg];
    const int64_t b = m_pPartBegin[m_nLeg];
    // A box that is still empty (the other side has not popped anything yet) or a search that
    // wandered away gives a gap wider than the leg; counted as the leg's start, so that the
    // percentage stays within the leg's share instead of going negative or wrapping.
    const int64_t g = std::min<int64_t>(gapInTiles(), d);
    return static_cast<int16_t>(((d - g) * p + d / 2) / d + b);
}

void ProgressInfo::release() {
    m_pTileDiff.reset();
    m_pPartBegin.reset();
    m_pPartDuration.reset();
    m_nLegCount = 0;
}

} // namespace rtg
