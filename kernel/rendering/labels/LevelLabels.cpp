/*
 * Pure rules that turn raw line points and name strings into what the level renderer draws.
 * RealVertices comes first for a line: its range feeds LongestSegment and LineMiddle, and
 * RoadNumberSigns stands its signs on that middle. The string functions cut names down for street,
 * junction and town labels. No state is kept between calls, so the results depend on the arguments
 * alone.
 */
#include "kernel/rendering/labels/LevelLabels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kShortestArrowLine = 50.0;
constexpr int32_t kSignPriority = 550;
constexpr int32_t kMaxShields = 3;
constexpr size_t kMaxShieldDigits = 49;
constexpr int32_t kLastCountry = 300;
constexpr int32_t kFarCountry = 49;
constexpr int32_t kCategoryModulus = 1000;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

struct Shield {
    int32_t kind = 0;
    std::string digits;
};

// The shields of a United States road number ("I-95/US-1"): each part between slashes starts
// with its letter, and takes the first run of digits after it.
std::vector<Shield> ReadShields(std::string_view text) {
    std::vector<Shield> shields;
    size_t start = 0;
    while (start < text.size() && static_cast<int32_t>(shields.size()) < kMaxShields) {
        std::optional<int32_t> kind;
        size_t i = start;
        for (; i < text.size() && !IsDigit(text[i]); ++i) {
            const char c = text[i];
            // The first character that is neither '-' nor '/' fixes the kind; later letters are
            // skipped, so the 'S' of "US" does not turn kind 1 into 2.
            if (kind || c == '-' || c == '/') {
                continue;
            }
            kind = c == 'U' ? 1 : (c == 'I' ? 0 : 2);
        }
        // A text that begins with a digit, such as "95", has no kind. The list then stays empty
        // and RoadNumberSigns falls back to a plain sign with the whole text.
        if (!kind) {
            break;
        }
        Shield shield{*kind, {}};
        for (; i < text.size() && IsDigit(text[i]) && shield.digits.size() < kMaxShieldDigits;
             ++i) {
            shield.digits.push_back(text[i]);
        }
        shields.push_back(std::move(shield));
        // Searched from the start of the part: in "I-95/US-1" the slash at 4 moves start to 5,
        // where 'U' begins the second shield.
        const size_t slash = text.find('/', start);
        if (slash == std::string_view::npos) {
            break;
        }
        start = slash + 1;
    }
    return shields;
}

bool IsMarker(POINT p) {
    return p.x == kMarkerX;
}

} // namespace

bool BandDrawsAnything(int32_t to) {
    return to <= kLastMapPriority;
}
// The lower bound is exclusive here but inclusive for streets and towns: a band from 80 to 150
// draws streets and no areas, a band from 0 to 80 draws the areas.
bool BandDrawsAreas(int32_t from, int32_t to) {
    return BandDrawsAnything(to) && from < kAreaPriority && to >= kAreaPriority;
}
bool BandDrawsStreets(int32_t from, int32_t to) {
    return BandDrawsAnything(to) && from <= kStreetPriority && kStreetPriority <= to;
}
bool BandDrawsTowns(int32_t from, int32_t to) {
    return BandDrawsAnything(to) && from <= kTownPriority && kTownPriority <= to;
}

VertexRange RealVertices(std::span<const POINT> points) {
    int32_t first = 0;
    auto last = static_cast<int32_t>(points.size());
    if (last > 0 && IsMarker(points[0])) {
        first = 1;
    }
    if (last > first && IsMarker(points[static_cast<size_t>(last - 1)])) {
        --last;
    }
    return VertexRange{first, std::max(0, last - first)};
}

// Approximates the distance without a square root: dx 30 and dy 40 give 40 + 15 = 55, where the
// true length is 50.
double OctagonalLength(POINT a, POINT b) {
    const double dx = std::fabs(static_cast<double>(b.x) - a.x);
    const double dy = std::fabs(static_cast<double>(b.y) - a.y);
    return std::max(dx, dy) + (std::min(dx, dy) / 2.0);
}

int32_t LongestSegment(std::span<const POINT> points, VertexRange range) {
    int32_t best = range.first;
    double bestLength = -1.0;
    for (int32_t i = range.first; i + 1 < range.first + range.count; ++i) {
        const double length =
            OctagonalLength(points[static_cast<size_t>(i)], points[static_cast<size_t>(i) + 1]);
        if (length > bestLength) {
            bestLength = length;
            best = i;
        }
    }
    return best;
}

// Needs count of at least 1, as an even count reads the vertex before the middle. With first 1, a
// count of 5 takes index 3, and a count of 4 averages indices 2 and 3.
POINT LineMiddle(std::span<const POINT> points, VertexRange range) {
    const size_t middle = static_cast<size_t>(range.first) + static_cast<size_t>(range.count / 2);
    if (range.count % 2 == 1) {
        return points[middle];
    }
    const POINT a = points[middle - 1];
    const POINT b = points[middle];
    return POINT{(a.x + b.x) / 2, (a.y + b.y) / 2};
}

EOneway OnewayArrow(bool forward, bool backward, double mapLength, double scale) {
    // The scale is tested before the division, so a zero scale yields no arrow.
    if (forward == backward || scale <= 0.0 || mapLength / scale <= kShortestArrowLine) {
        return EOneway::owNone;
    }
    return forward ? EOneway::owForward : EOneway::owBackward;
}

std::string_view StreetNamePart(std::string_view name) {
    const auto end = std::find_if(name.begin(), name.end(), [](char c) {
        // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 umlauts, would be
        // negative, pass as control characters and cut the name short.
        return c == '/' || static_cast<unsigned char>(c) < 0x20U;
    });
    return name.substr(0, static_cast<size_t>(end - name.begin()));
}

// For example 2100 gives 100, 1300 gives 300 and 1301 gives 49.
int32_t CountryNumber(int32_t categoryCode) {
    const int32_t number = categoryCode % kCategoryModulus;
    return number > kLastCountry ? kFarCountry : number;
}

std::vector<RoadSign> RoadNumberSigns(std::string_view roadNumber, int32_t countryNumber,
                                      int32_t nameType, std::span<const POINT> points,
                                      VertexRange range) {
    std::vector<RoadSign> signs;
    if (range.count < 1) {
        return signs;
    }
    const POINT anchor = LineMiddle(points, range);
    const int32_t priority = kSignPriority + nameType;
    const std::vector<Shield> shields =
        countryNumber == kShieldCountry ? ReadShields(roadNumber) : std::vector<Shield>{};
    if (shields.empty()) {
        signs.push_back(RoadSign{std::string(roadNumber), anchor, priority, kPlainSign});
        return signs;
    }
    if (shields.size() == 1) {
        signs.push_back(RoadSign{shields[0].digits, anchor, priority, shields[0].kind});
        return signs;
    }
    // Two or three shields spread along the line: first point, middle, last point. The outer two
    // are the raw ends, so if a marker stands there that shield is dropped, not moved.
    const std::array<POINT, 3> at = {points.front(), anchor, points.back()};
    for (size_t i = 0; i < shields.size(); ++i) {
        if (IsMarker(at[i])) {
            continue;
        }
        signs.push_back(
            RoadSign{shields[i].digits, at[i], priority + shields[i].kind, shields[i].kind});
    }
    return signs;
}

std::string ShortJunctionName(std::string_view name) {
    bool open = false;
    std::optional<size_t> start;
    char previous = '\0';
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '(' && !open) {
            open = true;
            // A group that directly follows another extends it: "A (1)(2)" gives "(1)(2)", while
            // "A (1) (2)" gives "(2)".
            if (previous != ')') {
                start = i;
            }
        } else if (c == ')' && open) {
            open = false;
        }
        previous = c;
    }
    if (name.empty() || name.back() != ')' || !start) {
        return {};
    }
    return std::string(name.substr(*start));
}

std::string JunctionLabel(std::string_view name, bool shortName) {
    for (std::string_view prefix :
         {std::string_view("Anschlussstelle "), std::string_view("Autobahndreieck "),
          std::string_view("Autobahnkreuz ")}) {
        if (name.starts_with(prefix)) {
            name.remove_prefix(prefix.size());
            break;
        }
    }
    return shortName ? ShortJunctionName(name) : std::string(name);
}

std::string PostcodePrefix(std::string_view prefix, size_t maxLength) {
    if (prefix.empty()) {
        return {};
    }
    std::string out(prefix.substr(0, maxLength));
    out.push_back(' ');
    return out;
}

std::string TownLabelText(std::string_view name, std::string_view postcode,
                          std::string_view prefixA, std::string_view prefixB, bool showPostcode) {
    if (!showPostcode || prefixA.empty() || postcode.empty()) {
        return std::string(name);
    }
    std::string text;
    // No blank is put between the prefixes and the postcode; the one PostcodePrefix appends does
    // that, as in "D " and "50667" giving "D 50667 ".
    text.append(prefixA).append(prefixB).append(postcode).append(" ").append(name);
    return text;
}
