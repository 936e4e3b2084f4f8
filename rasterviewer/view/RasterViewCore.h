#pragma once
// The parts of the raster layer view that work without the layer view base: the caches of
// decoded tile images, the visibility flags of the draw categories in their stored form, the
// scale range that holds a map scale, and the paint step that finds the tiles of one draw
// category meeting the area to paint and draws each one at its pixel rectangle.
//
// Everything here runs on the view's paint thread; nothing locks. Failures are results.

#include "common/bstr/ExtBSTR.h"
#include "interfaces/map/MapInterfaces.h"
#include "rasterviewer/storage/GeoTable.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace rasterviewer {

inline constexpr size_t kTileCacheCapacity = 50;
// The priority of the raster layer: prioKINDTEXT + 200 * prioCATEGORY + prioTYPEPOINT +
// prioLAYERRASTER.
inline constexpr uint32_t kDefaultRasterPriority = 0x60C88400;
inline constexpr double kDefaultRanges[14] = {300, 150, 75,  37.5, 18.75, 9.6,   4.8,
                                              2.4, 1.2, 0.6, 0.3,  0.15,  0.075, 0};

// Decoded images by file path, at most 50; inserting into a full cache drops the oldest
// insertion. A lookup does not change the order.
template <class Image> class TileImageCache {
public:
    // The cached image, or null; borrowed until the entry goes.
    Image* Find(const std::string& path) const {
        const auto it = m_images.find(path);
        return it == m_images.end() ? nullptr : it->second.get();
    }
    Image* Insert(const std::string& path, std::unique_ptr<Image> image) {
        if (m_images.size() >= kTileCacheCapacity && !m_order.empty()) {
            m_images.erase(m_order.front());
            m_order.erase(m_order.begin());
        }
        Image* kept = image.get();
        if (m_images.emplace(path, std::move(image)).second) {
            m_order.push_back(path);
        }
        return kept;
    }
    void Clear() {
        m_images.clear();
        m_order.clear();
    }
    size_t Size() const noexcept { return m_images.size(); }

private:
    std::map<std::string, std::unique_ptr<Image>> m_images;
    std::vector<std::string> m_order;
};

// Flag i from field i of the stored text: true when the field is missing, is not an integer
// or is 1; any other integer gives false.
std::vector<bool> ParseCategoryVisibility(const ExtBSTR& text, int32_t count);
// The flags as "1" and "0" joined by commas.
ExtBSTR FormatCategoryVisibility(const std::vector<bool>& flags);
// Whether the layer shows at draw category k: k outside 1 .. flags, or flag k - 1 set.
bool CategoryShown(const std::vector<bool>& flags, int32_t category);

// For the first boundary (descending) at or below the scale: its own value as the minimum and
// the boundary before it (0 for the first) as the maximum. False when no boundary is at or
// below the scale.
bool RangeOfScale(const std::vector<double>& boundaries, double scale, double& maximum,
                  double& minimum);

// Draws one tile: the image file's path, the origin and size in pixels (0 or less: the
// image's own). False when the image cannot be had; the paint then goes on.
using TileDrawer =
    std::function<bool(const std::string& path, int x, int y, int width, int height)>;

// The paint step over the table: the records of category that meet update (map units) are
// converted to pixels through transform and drawn; with an angle above 0 each tile is placed
// by its centre, converted with the transform's rotation and its rectangle without. The image
// path is imageFolder with "\" appended unless it ends with one, then the record's name.
// S_OK, or E_FAIL when a block of the database cannot be read (tiles drawn before stay).
HRESULT PaintTiles(GeoTable& table, int32_t category, const RECT& update, ITransform& transform,
                   double rotationAngle, const ExtBSTR& imageFolder, const TileDrawer& draw);

} // namespace rasterviewer
