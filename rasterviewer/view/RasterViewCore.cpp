/*
 * Supports the raster view with the text form of the category visibility flags, the choice of a
 * scale range and the painting of tiles. The parser and the formatter share one comma-separated
 * format, and CategoryShown reads the resulting flags by category number. PaintTiles searches the
 * table for one category's tiles in the update area, converts their corners to pixels and leaves
 * the drawing to a callback. No state is kept between calls.
 */
#include "rasterviewer/view/RasterViewCore.h"

#include "rasterviewer/storage/RasterRangePredicate.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace rasterviewer {

namespace {

// The navigation flag of a plain change.
constexpr auto kNavChange = static_cast<ENavigateFlags>(0);

} // namespace

// A category is hidden only by an integer other than 1; missing or unreadable fields leave it
// shown, and surplus fields are ignored. "1,0,x" with a count of 4 gives shown, hidden, shown,
// shown.
std::vector<bool> ParseCategoryVisibility(const ExtBSTR& text, int32_t count) {
    std::vector<bool> flags(static_cast<size_t>(std::max(count, 0)), true);
    ExtBSTR copy(text);
    const std::string narrow = copy.ToNarrow();
    size_t start = 0;
    for (size_t i = 0; i < flags.size() && start <= narrow.size(); ++i) {
        size_t end = narrow.find(',', start);
        if (end == std::string::npos) {
            end = narrow.size();
        }
        const std::string field = narrow.substr(start, end - start);
        char* rest = nullptr;
        const long value = std::strtol(field.c_str(), &rest, 10);
        const bool isInteger = !field.empty() && rest != field.c_str();
        flags[i] = !isInteger || value == 1;
        start = end + 1;
    }
    return flags;
}

ExtBSTR FormatCategoryVisibility(const std::vector<bool>& flags) {
    std::string text;
    for (size_t i = 0; i < flags.size(); ++i) {
        text += i == 0 ? "" : ",";
        text += flags[i] ? "1" : "0";
    }
    return ExtBSTR(text.c_str());
}

// Categories count from 1. With two flags, category 2 reads the second one, while 0 and 3 have no
// flag and are shown.
bool CategoryShown(const std::vector<bool>& flags, int32_t category) {
    return category < 1 || static_cast<size_t>(category) > flags.size() ||
           flags[static_cast<size_t>(category) - 1];
}

// Expects descending boundaries and takes the first one not above the scale. For 100, 50, 10, a
// scale of 60 gives 50 to 100, and 150 gives minimum 100 with maximum 0, as no boundary lies
// above. A scale of 5 returns false and leaves both outputs untouched.
bool RangeOfScale(const std::vector<double>& boundaries, double scale, double& maximum,
                  double& minimum) {
    for (size_t i = 0; i < boundaries.size(); ++i) {
        if (boundaries[i] <= scale) {
            minimum = boundaries[i];
            maximum = i == 0 ? 0 : boundaries[i - 1];
            return true;
        }
    }
    return false;
}

HRESULT PaintTiles(GeoTable& table, int32_t category, const RECT& update, ITransform& transform,
                   double rotationAngle, const ExtBSTR& imageFolder, const TileDrawer& draw) {
    RasterRangePredicate search({&table},
                                {{update.left, update.top}, {update.right, update.bottom}},
                                geoquery::tokRECTANGLE, category, category, false, 1);
    search.Reset();
    ExtBSTR folderCopy(imageFolder);
    std::string folder = folderCopy.ToNarrow();
    if (folder.empty() || folder.back() != '\\') {
        folder += '\\';
    }
    RasterRecord record;
    while (search.FetchNext(record)) {
        const GeoRect& r = record.GetRect();
        std::array<POINT, 2> corners{{{r.left, r.top}, {r.right, r.bottom}}};
        // Pixel sizes and positions are taken in 64 bits and kept to the int range: a tile far
        // larger than the view has corners at the ends of the pixel range.
        const auto inRange = [](int64_t value) {
            return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
        };
        int64_t x = 0;
        int64_t y = 0;
        if (rotationAngle > 0) {
            POINT centre{};
            record.GetReferencePoint(centre);
            // The centre must be converted while the rotation is still in force. The corners are
            // then measured at angle 0 to get the upright size, and the angle is restored for the
            // next tile and the caller.
            transform.Trans(cfMERCATOR, cfPIXEL, &centre, 1);
            transform.put_RotationAngle(0, kNavChange);
            transform.Trans(cfMERCATOR, cfPIXEL, corners.data(), 2);
            transform.put_RotationAngle(rotationAngle, kNavChange);
            // Centres the upright image on the rotated point: a centre at 200,150 and a size of
            // 100 by 60 give 150,120.
            x = centre.x - (static_cast<int64_t>(corners[1].x) - corners[0].x) / 2;
            y = centre.y - (static_cast<int64_t>(corners[1].y) - corners[0].y) / 2;
        } else {
            transform.Trans(cfMERCATOR, cfPIXEL, corners.data(), 2);
            x = corners[0].x;
            y = corners[0].y;
        }
        draw(folder + record.GetName(), inRange(x), inRange(y),
             inRange(static_cast<int64_t>(corners[1].x) - corners[0].x),
             inRange(static_cast<int64_t>(corners[1].y) - corners[0].y));
    }
    // FetchNext also ends the loop on an error, so Failed tells the two apart; tiles drawn before
    // it stay drawn.
    return search.Failed() ? E_FAIL : S_OK;
}

} // namespace rasterviewer
