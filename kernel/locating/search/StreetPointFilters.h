#pragma once
// Result list filters at street level and finer: results on the same street point as a finer
// result go (a result without street point shares none; and, under all four Pareto treatment
// settings, street results whose postcode does not match beside a perfect one), and
// house-number results that repeat a better one go. Also the arithmetic of placing a house
// number on its section. One search thread.

#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "kernel/locating/search/ResultFilter.h"

// Where number n lies along a section first..last: the centre of its slot among the steps + 1
// slots of the section (steps: the span, halved for a section of odd or even numbers only,
// structure 1 or 2); 0.5 when first equals last. Taken in 64 bits, so that the numbers of a
// damaged map may lie any distance apart.
double PositionFraction(int32_t n, int32_t first, int32_t last, int32_t structure) noexcept;

// The point at fraction t of the polyline's length, each coordinate rounded by adding 0.5 and
// cutting; the first point for a polyline of length 0. The polyline must not be empty.
std::pair<int32_t, int32_t> PointAtFraction(const std::vector<std::pair<int32_t, int32_t>>& line,
                                            double t);

// Places an "HNrLink" result on its section: the section's number range becomes its house
// number text, and a requested number inside the range (of the section's parity) moves the
// result to its place along the section, shifted sideways by "HNr.Offset" metres, at level 9
// ("HNrInterpolated"); with "HNr.Interpolate" off it takes the section's own point. Reads the
// section through the map data of the result's database. Never removes an entry.
class HouseNumberInterpolationFilter : public ResultListFilter {
public:
    int32_t Collect(ResultAddress& entry) override;
};

class StreetLevelFilter : public ResultListFilter {
public:
    int32_t Reset() override;
    int32_t Collect(ResultAddress& entry) override;
    int32_t AfterCollect() override;
    int32_t Judge(ResultAddress& entry) override;

private:
    struct PointOrder {
        bool operator()(const std::tuple<int32_t, int32_t, int32_t>& a,
                        const std::tuple<int32_t, int32_t, int32_t>& b) const noexcept;
    };
    bool m_bPerfect = false;
    std::multimap<std::tuple<int32_t, int32_t, int32_t>, ResultAddress*, PointOrder> m_points;
};

// With "HNr.FilterDuplicates": of house-number results equal in their street point and names,
// the one with the highest total score stays.
class HouseNumberDuplicateFilter : public ResultListFilter {
public:
    void Finish() override { std::vector<ResultAddress*>().swap(m_candidates); }
    int32_t Collect(ResultAddress& entry) override;
    int32_t AfterCollect() override;
    int32_t Judge(ResultAddress& entry) override;

private:
    std::vector<ResultAddress*> m_candidates; // entries of the list, borrowed for one run
};
