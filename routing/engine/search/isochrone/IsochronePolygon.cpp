/*
 * Turns a set of map points into an outline ordered by angle around a centre. ShapePolygon
 * converts the points to polar items, sorts them, lets FillGaps add candidates in wide empty
 * sectors, then thins the list with SmoothByAngle and RemoveNotches before it writes the
 * coordinates back. The passes need a list sorted by angle and treat it as a ring, so the last
 * point is a neighbour of the first.
 */
#include "routing/engine/search/isochrone/IsochronePolygon.h"

#include "routing/engine/RouterError.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace rtg {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kFullCircle = 360.0;
constexpr double kNearBoundary = 3.0;

void SortByAngle(std::vector<PolarPoint>& list) {
    std::sort(list.begin(), list.end(),
              [](const PolarPoint& a, const PolarPoint& b) { return a.angle < b.angle; });
}

// Compacts in place: kept never runs ahead of i, so no unread item is overwritten, and the
// survivors keep their angle order. Needs one mark per list item.
void RemoveMarked(std::vector<PolarPoint>& list, const std::vector<uint8_t>& marks) {
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (marks[i] == 0) {
            list[kept++] = list[i];
        }
    }
    list.resize(kept);
}

} // namespace

double PolarAngle(int32_t dx, int32_t dy) {
    if (dx == 0) {
        return dy >= 0 ? 90.0 : 270.0;
    }
    // atan2 gives -180 to 180, so a negative dy is lifted by a full turn: (1, -1) gives -45 and
    // becomes 315.
    double angle = std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * kDegreesPerRadian;
    if (dy < 0) {
        angle += kFullCircle;
    }
    return angle;
}

CIsochronePolygon::CIsochronePolygon(const CIsochronePolygon& other)
    : m_nPointCount(other.m_nPointCount), m_nCapacity(other.m_nPointCount),
      m_nHorizon(other.m_nHorizon) {
    if (other.m_nPointCount > 0) {
        m_pPolyPoint = std::make_unique<IsochronePoint[]>(static_cast<size_t>(m_nPointCount));
        std::copy_n(other.m_pPolyPoint.get(), m_nPointCount, m_pPolyPoint.get());
    }
}

CIsochronePolygon& CIsochronePolygon::operator=(const CIsochronePolygon& other) {
    if (this != &other) {
        // The copy is made before a member changes, so an allocation that throws leaves this
        // polygon as it was.
        CIsochronePolygon copy(other);
        m_nPointCount = copy.m_nPointCount;
        m_nCapacity = copy.m_nCapacity;
        m_nHorizon = copy.m_nHorizon;
        m_pPolyPoint = std::move(copy.m_pPolyPoint);
    }
    return *this;
}

void CIsochronePolygon::SetPoints(const std::vector<IsochronePoint>& points) {
    m_nPointCount = static_cast<int32_t>(points.size());
    m_nCapacity = m_nPointCount;
    m_pPolyPoint = std::make_unique<IsochronePoint[]>(points.size());
    std::copy(points.begin(), points.end(), m_pPolyPoint.get());
}

std::vector<IsochronePoint> CIsochronePolygon::Points() const {
    return {m_pPolyPoint.get(), m_pPolyPoint.get() + m_nPointCount};
}

PolarPoint CIsochronePolygon::MakeItem(IsochronePoint point, IsochronePoint centre) {
    const int32_t dx = point.x - centre.x;
    const int32_t dy = point.y - centre.y;
    PolarPoint p;
    p.x = point.x;
    p.y = point.y;
    p.angle = PolarAngle(dx, dy);
    // Squared in double because 32 bits would overflow: a dx of 50000 already gives 2,500,000,000.
    // Offsets of 3 and 4 give distance 5.
    const double squared = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
    p.distance = static_cast<int32_t>(std::lround(std::sqrt(squared)));
    return p;
}

// Picks are gathered apart and merged at the end, so indexes into the list stay valid during the
// walk. A list of one point gets no filling, as its gap to itself comes out as 0.
int32_t CIsochronePolygon::FillGaps(IsochronePoint centre, std::vector<PolarPoint>& list,
                                    uint32_t candidateCount, const IsochronePoint* candidates,
                                    double maxEmptyAngle) {
    // A window of no width would never cross a gap: no filling.
    if (maxEmptyAngle >= kFullCircle || maxEmptyAngle <= 0.0 || candidates == nullptr ||
        list.empty()) {
        return 0;
    }
    std::vector<PolarPoint> sorted;
    std::vector<PolarPoint> picked;
    try {
        sorted.reserve(candidateCount);
        for (uint32_t c = 0; c < candidateCount; ++c) {
            sorted.push_back(MakeItem(candidates[c], centre));
        }
        SortByAngle(sorted);
        const size_t m = list.size();
        for (size_t i = 0; i < m; ++i) {
            const double h = list[i].angle;
            const double g = list[(i + 1) % m].angle;
            // The added full turn handles the step past 360: from 350 to 20 gives 30, from 10 to
            // 100 gives 90.
            const double gap = std::fmod(g + kFullCircle - h, kFullCircle);
            if (gap <= 0.0 || gap <= maxEmptyAngle) {
                continue;
            }
            double d = h;
            double a = std::fmod(h + maxEmptyAngle, kFullCircle);
            double j = std::fmod(0.5 * maxEmptyAngle + a, kFullCircle);
            double covered = 0.0;
            // Windows step across the gap until their widths add up to it. With points at 10 and
            // 100 and a width of 30, they are 10 to 40, 40 to 70 and 70 to 100, and the loop ends
            // at covered = 90.
            do {
                double k = a;
                double w = maxEmptyAngle;
                double saved = 0.0;
                // A window from 350 with width 30 ends at 20, so d is above a: this round searches
                // 350 to 360, counts 10 degrees, and keeps 20 in saved as the next window's end.
                const bool crosses = d > a;
                if (crosses) {
                    // Only the part up to 360 degrees now; the rest starts at 0 next.
                    k = kFullCircle;
                    w = kFullCircle - d;
                    saved = a;
                }
                const PolarPoint* pick = nullptr;
                const PolarPoint* alternative = nullptr;
                for (const PolarPoint& c : sorted) {
                    const double r = c.angle;
                    if (d < r && r < k && (pick == nullptr || c.distance > pick->distance)) {
                        pick = &c;
                    }
                    if (j - kNearBoundary < r && r < j &&
                        (alternative == nullptr || c.distance > alternative->distance)) {
                        alternative = &c;
                    }
                    if (r > k) {
                        break;
                    }
                }
                if (pick != nullptr) {
                    const PolarPoint* taken = pick;
                    // A pick within 3 degrees of either window edge gives way to the alternative,
                    // if there is one.
                    if (std::fabs(taken->angle - d) < kNearBoundary && alternative != nullptr) {
                        taken = alternative;
                    }
                    if (std::fabs(taken->angle - k) < kNearBoundary && alternative != nullptr) {
                        taken = alternative;
                    }
                    picked.push_back(*taken);
                }
                d = std::fmod(d + w, kFullCircle);
                a = crosses ? saved : std::fmod(k + w, kFullCircle);
                j = std::fmod(j + w, kFullCircle);
                covered += w;
            } while (covered < gap);
        }
        if (!picked.empty()) {
            // Every picked point counts, the one picked last included.
            std::vector<PolarPoint> grown;
            grown.reserve(m + picked.size());
            grown.insert(grown.end(), list.begin(), list.end());
            grown.insert(grown.end(), picked.begin(), picked.end());
            SortByAngle(grown);
            list.swap(grown);
        }
    } catch (const std::bad_alloc&) {
        return routererr::OutOfMemory;
    }
    return 0;
}

// Walks an anchor i and a second index a round the ring. Within the limit the nearer point is
// marked; if that is the anchor, the farther one takes over. Angles 10, 12, 15 with distances 100,
// 80, 120 and limit 6: 12 loses to 10, then 10 loses to 15, and only 15 remains. At equal distance
// the anchor stays.
int32_t CIsochronePolygon::SmoothByAngle(std::vector<PolarPoint>* list, double limit) {
    if (list == nullptr) {
        return routererr::OutOfMemory;
    }
    const auto m = static_cast<int64_t>(list->size());
    std::vector<uint8_t> marks(list->size(), 0);
    const std::vector<PolarPoint>& p = *list;
    int64_t i = 0;
    int64_t a = 1;
    // a may run past the end and wraps by modulo; a - i < m keeps a point from being compared with
    // itself, so a single point survives.
    while (i < m && a - i < m) {
        const auto at = static_cast<size_t>(a % m);
        double g = p[at].angle - p[static_cast<size_t>(i)].angle;
        // Across 0 degrees the difference is negative: from 358 to 1 it is -357, which becomes 3.
        if (g < 0.0) {
            g += kFullCircle;
        }
        if (g < limit) {
            if (p[static_cast<size_t>(i)].distance < p[at].distance) {
                marks[static_cast<size_t>(i)] = 1;
                i = a;
            } else {
                marks[at] = 1;
            }
            ++a;
        } else {
            ++i;
            a = i + 1;
        }
    }
    RemoveMarked(*list, marks);
    return 0;
}

// Angles 10, 12, 14 with distances 100, 60, 90 and limit 5: the middle is nearer than both others
// and the span is 4, so it is marked. Lists of fewer than three points pass unchanged, since a
// starts two ahead of i.
int32_t CIsochronePolygon::RemoveNotches(std::vector<PolarPoint>* list, double limit) {
    if (list == nullptr) {
        return routererr::OutOfMemory;
    }
    const auto m = static_cast<int64_t>(list->size());
    std::vector<uint8_t> marks(list->size(), 0);
    const std::vector<PolarPoint>& p = *list;
    int64_t i = 0;
    int64_t k = 1;
    int64_t a = 2;
    while (i < m && a - i < m) {
        const PolarPoint& left = p[static_cast<size_t>(i % m)];
        const PolarPoint& middle = p[static_cast<size_t>(k % m)];
        const PolarPoint& right = p[static_cast<size_t>(a % m)];
        double g = right.angle - left.angle;
        if (g < 0.0) {
            g += kFullCircle;
        }
        if (middle.distance < left.distance && middle.distance < right.distance && g < limit) {
            marks[static_cast<size_t>(k % m)] = 1;
            // The left point stays while the middle moves on, so the next point is measured
            // against the same left one.
            ++k;
            a = k + 1;
        } else {
            ++i;
            k = i + 1;
            a = k + 1;
        }
    }
    RemoveMarked(*list, marks);
    return 0;
}

int32_t CIsochronePolygon::ShapePolygon(IsochronePoint centre, int32_t filter, double smoothe1,
                                        double smoothe2, double maxEmptyAngle,
                                        uint32_t candidateCount, const IsochronePoint* candidates) {
    std::vector<PolarPoint> list;
    try {
        list.reserve(static_cast<size_t>(std::max(m_nPointCount, 0)));
        for (int32_t i = 0; i < m_nPointCount; ++i) {
            list.push_back(MakeItem(m_pPolyPoint[i], centre));
        }
    } catch (const std::bad_alloc&) {
        return routererr::OutOfMemory;
    }
    SortByAngle(list);
    int32_t result = 0;
    // Filling comes before smoothing, so added candidates can be merged or removed like the
    // original points.
    if (candidateCount > 0 && candidates != nullptr) {
        result = FillGaps(centre, list, candidateCount, candidates, maxEmptyAngle);
    }
    if (result == 0 && filter > 0) {
        result = SmoothByAngle(&list, smoothe1);
        if (result == 0 && filter > 1) {
            result = RemoveNotches(&list, smoothe2);
        }
    }
    if (result != 0) {
        return result;
    }
    const auto count = static_cast<int32_t>(list.size());
    // The array is replaced only when too small; old entries need no copying because the loop
    // below rewrites the first count entries. A shorter outline keeps the capacity.
    if (count > m_nCapacity) {
        std::unique_ptr<IsochronePoint[]> grown(new (std::nothrow)
                                                    IsochronePoint[static_cast<size_t>(count)]);
        if (!grown) {
            return routererr::OutOfMemory;
        }
        m_pPolyPoint = std::move(grown);
        m_nCapacity = count;
    }
    for (int32_t i = 0; i < count; ++i) {
        m_pPolyPoint[i] =
            IsochronePoint{list[static_cast<size_t>(i)].x, list[static_cast<size_t>(i)].y};
    }
    m_nPointCount = count;
    return 0;
}

} // namespace rtg
