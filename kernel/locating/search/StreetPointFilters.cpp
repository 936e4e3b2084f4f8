/*
 * Places house numbers on their street section and marks results that a finer or better one makes
 * redundant. The interpolation filter does its work in Collect: it reads the section's record,
 * checks the number, then passes the polyline through PositionFraction and PointAtFraction. The
 * other two filters gather pointers to entries in Collect, compare them in AfterCollect and set
 * RemovalMark there, which Judge then turns into a removal. So the entries must stay in place from
 * Collect to AfterCollect, and Judge is of use only after that.
 */
#include "kernel/locating/search/StreetPointFilters.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "kernel/geoaccess/PlanarGeometry.h"
#include "kernel/geoaccess/cursors/LineRecordCursor.h"
#include "kernel/locating/index/ResultAddress.h"
#include "kernel/locating/search/SearchInput.h"
#include "kernel/locating/search/SearchSettings.h"

// For the odd section 1 to 9 (structure 1) span is 8 and steps is 4, so there are five slots of
// width 0.2: number 1 lies at 0.1, 5 at 0.5 and 9 at 0.9. The half slot keeps the end numbers off
// the ends of the section. The caller passes an ascending range, because a negative span would
// make steps + 1 meaningless.
double PositionFraction(int32_t n, int32_t first, int32_t last, int32_t structure) noexcept {
    if (first == last) {
        return 0.5;
    }
    // In 64 bits: the numbers of a damaged map may lie further apart than 32 bits hold.
    const int64_t span = int64_t{last} - first;
    const int64_t steps = structure == 1 || structure == 2 ? span / 2 : span;
    const double slot = 1.0 / static_cast<double>(steps + 1);
    return static_cast<double>(int64_t{n} - first) / static_cast<double>(span) *
               static_cast<double>(steps) * slot +
           slot / 2;
}

std::pair<int32_t, int32_t> PointAtFraction(const std::vector<std::pair<int32_t, int32_t>>& line,
                                            double t) {
    std::vector<double> lengths;
    double total = 0;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const double dx = static_cast<double>(line[i + 1].first) - line[i].first;
        const double dy = static_cast<double>(line[i + 1].second) - line[i].second;
        lengths.push_back(std::sqrt(dx * dx + dy * dy));
        total += lengths.back();
    }
    // Without this return a line whose points all coincide would divide by a segment length of 0
    // below.
    if (total == 0) {
        return line.front();
    }
    const double target = total * t;
    double sum = 0;
    for (size_t j = 0; j < lengths.size(); ++j) {
        const double before = sum;
        sum += lengths[j];
        // Picks the first segment whose running length reaches target. For (0,0), (10,0), (10,30)
        // and t = 0.5, target is 20, the second segment starts at 10, u is 10 and the point is
        // (10,10). With t above 0 a segment of length 0 is never picked, since target already
        // exceeded the same sum one step before.
        if (target <= sum) {
            const double u = target - before;
            // Rounded half up by floor: cutting the fraction after adding 0.5 would move a
            // point west or south of the origin (negative coordinates) up to one unit off.
            const auto at = [&](int32_t a, int32_t b) {
                return static_cast<int32_t>(
                    std::floor(a + (static_cast<double>(b) - a) * u / lengths[j] + 0.5));
            };
            return {at(line[j].first, line[j + 1].first), at(line[j].second, line[j + 1].second)};
        }
    }
    // Reached when t is above 1 or when rounding leaves target a little above the final sum.
    return line.back();
}

// HouseNumberInterpolationFilter --------------------------------------------------------------

namespace {

constexpr double kMetresToMapUnits = 0.2079199624579716; // 1 / (10 x 0.4809543)

// The leading decimal digits of text (blanks and a sign may precede them); 0 without.
int32_t LeadingNumber(const Utf8String& text) {
    // "12a" gives 12, " -7" gives -7 and "a12" gives 0, because reading stops at the first
    // character that is not a digit.
    const std::string s = text.CStr();
    size_t i = s.find_first_not_of(' ');
    if (i == std::string::npos) {
        return 0;
    }
    bool negative = false;
    if (s[i] == '-' || s[i] == '+') {
        negative = s[i] == '-';
        ++i;
    }
    int64_t value = 0;
    // The test against INT32_MAX ends the loop long before 64 bits could overflow; longer numbers
    // are then capped at INT32_MAX.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9' && value < INT32_MAX; ++i) {
        value = value * 10 + (s[i] - '0');
    }
    value = std::min<int64_t>(value, INT32_MAX);
    return static_cast<int32_t>(negative ? -value : value);
}

// The section's polyline (times 256) and its side flag; false when a read fails, the side is
// neither 0 nor 1 or the section has fewer than two points.
bool ReadSection(LineRecordCursor& line, std::vector<GridPoint>& points, bool& side) {
    uint8_t flag = 0;
    int32_t count = 0;
    if (line.GetSide(flag) != 0 || flag > 1 || line.GetPointCount(count) != 0 || count < 2) {
        return false;
    }
    // GetPoints fills x and y alternately, hence two values per point.
    std::vector<int32_t> raw(2 * static_cast<size_t>(count));
    if (line.GetPoints(raw.data()) != 0) {
        return false;
    }
    points.clear();
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
        // The shift is done on the unsigned value because shifting a negative signed number left
        // is not defined in older C++ standards; the cast back restores the sign.
        points.push_back({static_cast<int32_t>(static_cast<uint32_t>(raw[i]) << 8),
                          static_cast<int32_t>(static_cast<uint32_t>(raw[i + 1]) << 8)});
    }
    side = flag == 1;
    return true;
}

} // namespace

int32_t HouseNumberInterpolationFilter::Collect(ResultAddress& entry) {
    // Entries of another level, or without a section handle or map source, pass through untouched.
    if (entry.HouseNrHandle.IsNone() || entry.DetailLevel != dlHNrLink ||
        entry.Database == nullptr || entry.Database->MapSource() == nullptr) {
        return 0;
    }
    LineRecordCursor line(entry.Database->MapSource());
    if (line.MoveToRecord(static_cast<uint32_t>(entry.HouseNrHandle.low),
                          static_cast<uint32_t>(entry.HouseNrHandle.high)) != 0) {
        return 0;
    }
    // Range check, the house number text rewritten with the section's range.
    Utf8String firstText;
    Utf8String lastText;
    line.GetFirstHouseNumber(firstText);
    line.GetLastHouseNumber(lastText);
    int32_t first = firstText.ToInt(0);
    int32_t last = lastText.ToInt(0);
    // The requested number must be taken here, since the lines below overwrite the same name with
    // the section's range.
    const int32_t number = LeadingNumber(entry.Names[niHouseNr]);
    const bool requested = !entry.Names[niHouseNr].IsEmpty();
    if (first == last) {
        entry.Names[niHouseNr] = firstText;
    } else {
        // The smaller number comes first whatever the section's direction: a section from 20 to 10
        // reads "10 - 20".
        entry.Names[niHouseNr] = first < last ? firstText + Utf8String(" - ") + lastText
                                              : lastText + Utf8String(" - ") + firstText;
    }
    const int32_t structure = entry.HouseNrStructure;
    // Structure 2 turns away odd numbers and structure 1 even ones. An entry that stops here keeps
    // its coordinates and level but already shows the range text. The range may still be
    // descending, hence min and max.
    if (!requested || (structure == 2 && number % 2 == 1) || (structure == 1 && number % 2 == 0) ||
        number < std::min(first, last) || number > std::max(first, last)) {
        return 0;
    }
    // Without interpolation the entry takes the section's entry position, scaled by 256 like the
    // polyline, and keeps both the range text and its level.
    if (m_settings == nullptr || !m_settings->InterpolateHNr) {
        entry.CoordX = static_cast<int32_t>(static_cast<uint32_t>(line.GetEntryPositionX()) << 8);
        entry.CoordY = static_cast<int32_t>(static_cast<uint32_t>(line.GetEntryPositionY()) << 8);
        return 0;
    }
    std::vector<GridPoint> points;
    bool side = false;
    if (!ReadSection(line, points, side)) {
        return 0;
    }
    // PositionFraction needs an ascending range, so a descending section is turned round. Points,
    // numbers and side must change together: walking the line the other way swaps its left and
    // right.
    if (last < first) {
        std::reverse(points.begin(), points.end());
        std::swap(first, last);
        side = !side;
    }
    // The offset is cut to whole map units before it is scaled by 256 to match the points: 10
    // metres give 2.079, so 2 units or 512. Anything below about 4.81 metres becomes 0 and leaves
    // the line unshifted.
    const auto offset = static_cast<int32_t>(m_settings->HNrOffset * kMetresToMapUnits);
    if (offset != 0) {
        points =
            OffsetPolyline(points.data(), static_cast<uint32_t>(points.size()), offset * 256, side);
        if (points.empty()) {
            return 0;
        }
    }
    std::vector<std::pair<int32_t, int32_t>> shifted;
    shifted.reserve(points.size());
    for (const GridPoint& p : points) {
        shifted.emplace_back(p.x, p.y);
    }
    const auto [x, y] = PointAtFraction(shifted, PositionFraction(number, first, last, structure));
    // Name, coordinates and level change together only here, once every step that can fail is
    // past, so an earlier return never leaves a half-placed entry.
    entry.Names[niHouseNr] = Utf8String(std::to_string(number).c_str());
    entry.CoordX = x;
    entry.CoordY = y;
    entry.DetailLevel = dlHNrInterpolated;
    return 0;
}

// StreetLevelFilter ---------------------------------------------------------------------------

bool StreetLevelFilter::PointOrder::operator()(
    const std::tuple<int32_t, int32_t, int32_t>& a,
    const std::tuple<int32_t, int32_t, int32_t>& b) const noexcept {
    // Sorting by x, then y, puts results on one street point next to each other, and the
    // descending level makes the first of each group its finest, which AfterCollect relies on.
    if (std::get<0>(a) != std::get<0>(b)) {
        return std::get<0>(a) < std::get<0>(b);
    }
    if (std::get<1>(a) != std::get<1>(b)) {
        return std::get<1>(a) < std::get<1>(b);
    }
    return std::get<2>(a) > std::get<2>(b); // the finest level first
}

// AfterCollect leaves m_points filled, so the pointers and the perfect flag of one run must be
// dropped here before the next one collects.
int32_t StreetLevelFilter::Reset() {
    m_points.clear();
    m_bPerfect = false;
    return 0;
}

int32_t StreetLevelFilter::Collect(ResultAddress& entry) {
    if (entry.DetailLevel <= dlPostcode) {
        return 0;
    }
    const bool houseNrGiven = entry.GivenFlags[4] != 0;
    // One entry with full street and postcode scores is enough to set the flag for the run; the
    // house number counts only if one was given.
    if (entry.StreetMatch.score == 100 && entry.PostcodeMatch.score == 100 &&
        (entry.HouseNrMatch.score == 100 || !houseNrGiven)) {
        m_bPerfect = true;
    }
    m_points.emplace(std::make_tuple(entry.StreetX, entry.StreetY, entry.DetailLevel), &entry);
    return 0;
}

int32_t StreetLevelFilter::AfterCollect() {
    const bool allTreatments = m_settings != nullptr && m_settings->ParetoFilter[0] &&
                               m_settings->ParetoFilter[1] && m_settings->ParetoFilter[2] &&
                               m_settings->ParetoFilter[3];
    const bool returnAll = m_settings != nullptr && m_settings->ReturnAllHNr;
    const bool postcodeTyped = m_input != nullptr && !m_input->Postcode.IsEmpty();
    const ResultAddress* groupFirst = nullptr;
    const std::tuple<int32_t, int32_t, int32_t>* previous = nullptr;
    for (auto& [key, entry] : m_points) {
        // This needs the flag from the whole list, which is why it waits until all entries are
        // collected. It does not depend on the street point.
        if (allTreatments && m_bPerfect && entry->StreetMatch.score == 100 && postcodeTyped &&
            entry->PostcodeMatch.score != 100) {
            entry->RemovalMark = true;
        }
        // A result without street point (-1: a crossing, a combined transport, an extended
        // postcode) shares no point with another: grouping them would drop unrelated results.
        const bool placed = std::get<0>(key) != -1 && std::get<1>(key) != -1;
        const bool samePoint = placed && previous != nullptr &&
                               std::get<0>(*previous) == std::get<0>(key) &&
                               std::get<1>(*previous) == std::get<1>(key);
        if (!samePoint) {
            groupFirst = entry;
        } else if (entry->DetailLevel < groupFirst->DetailLevel) {
            // A strictly coarser entry goes at once unless all house numbers are wanted. In that
            // case it goes only if the group's finest matched its house number fully and the entry
            // itself has the house number flag. Entries of the same level as the first all stay.
            const bool finerExact = groupFirst->HouseNrMatch.score == 100;
            if (!returnAll || (finerExact && entry->GivenFlags[4] != 0)) {
                entry->RemovalMark = true;
            }
        }
        previous = &key;
    }
    return 0;
}

// The mark lives in the entry, not in the filter, so one set elsewhere removes the entry here too.
int32_t StreetLevelFilter::Judge(ResultAddress& entry) {
    return entry.RemovalMark ? kRemove : 0;
}

// HouseNumberDuplicateFilter ------------------------------------------------------------------

namespace {

// The names the duplicates compare, in the order of the sort.
std::vector<const Utf8String*> SortedNames(const ResultAddress& r) {
    // Before and Equal must compare the same names; otherwise duplicates might not end up side by
    // side and AfterCollect would miss them.
    return {&r.Names[niPostalCode], &r.Names[niCity2], &r.Names[niCity],    &r.Names[niAdminRegion],
            &r.Names[niState],      &r.CountryName,    &r.Names[niHouseNr], &r.Names[niStreet]};
}

// A result without street point (-1: a crossing, an extended postcode) is told apart by its
// own position instead; two crossings of the same streets share every name.
bool Unplaced(const ResultAddress* r) {
    return r->StreetX == -1 || r->StreetY == -1;
}

bool Before(const ResultAddress* a, const ResultAddress* b) {
    if (a->StreetX != b->StreetX) {
        return a->StreetX < b->StreetX;
    }
    if (a->StreetY != b->StreetY) {
        return a->StreetY < b->StreetY;
    }
    // Testing a alone is enough, as both street coordinates are known to be equal at this point.
    if (Unplaced(a) && (a->CoordX != b->CoordX || a->CoordY != b->CoordY)) {
        return a->CoordX != b->CoordX ? a->CoordX < b->CoordX : a->CoordY < b->CoordY;
    }
    const auto x = SortedNames(*a);
    const auto y = SortedNames(*b);
    for (size_t i = 0; i < x.size(); ++i) {
        if (*x[i] != *y[i]) {
            return *x[i] < *y[i];
        }
    }
    // The better score sorts first and so survives. Equal leaves the score out, or results that
    // differ only in score would not count as duplicates.
    return a->TotalScore > b->TotalScore;
}

bool Equal(const ResultAddress* a, const ResultAddress* b) {
    if (a->StreetX != b->StreetX || a->StreetY != b->StreetY) {
        return false;
    }
    if (Unplaced(a) && (a->CoordX != b->CoordX || a->CoordY != b->CoordY)) {
        return false;
    }
    const auto x = SortedNames(*a);
    const auto y = SortedNames(*b);
    for (size_t i = 0; i < x.size(); ++i) {
        if (*x[i] != *y[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

int32_t HouseNumberDuplicateFilter::Collect(ResultAddress& entry) {
    if (m_settings != nullptr && m_settings->FilterDuplicateHNr && entry.DetailLevel > dlStreet &&
        entry.DetailLevel != dlCombinedTransport) {
        m_candidates.push_back(&entry);
    }
    return 0;
}

// Each entry is compared with its neighbour, even one already marked, so of three equal results
// scoring 90, 80 and 70 the last two go. With equal scores the stable sort keeps the one collected
// first.
int32_t HouseNumberDuplicateFilter::AfterCollect() {
    std::stable_sort(m_candidates.begin(), m_candidates.end(), Before);
    for (size_t i = 1; i < m_candidates.size(); ++i) {
        if (Equal(m_candidates[i], m_candidates[i - 1])) {
            m_candidates[i]->RemovalMark = true;
        }
    }
    m_candidates.clear();
    return 0;
}

int32_t HouseNumberDuplicateFilter::Judge(ResultAddress& entry) {
    return entry.RemovalMark ? kRemove : 0;
}
