#pragma once
// A test map for the map matcher: a sketch written by the map fixture builder near the equator
// (one map unit about 4.81 m; a column of the drawing 16 units, a row 32) with link lengths in
// metres, opened as a routing map data set; node keys and GPS inputs at sketch nodes.

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/network/RtgMapData.h"
#include "routing/mapmatching/MapMatcherTypes.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/GpsTraceGenerator.h"
#include "testing/builders/MapFixtureBuilder.h"

#include <algorithm>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace mmtest {

inline constexpr mapfixture::BuildOptions kEquator{
    .originColumn = 16384, .originRow = 16384, .lengthScale = 4.809543};

inline WideString Wide(const std::string& text) {
    return WideString::FromUtf8(text.c_str());
}

class TestMap {
public:
    explicit TestMap(const std::string& sketchText,
                     const mapfixture::BuildOptions& options = kEquator)
        : m_folder("mapmatch"), m_options(options) {
        RtgMapData::SetCurrent(nullptr);
        m_manager = std::make_unique<CDataAccessManager_Impl>(Wide(m_folder.Path() + "/none.ini"));
        m_sketch = mapfixture::ParseSketch(sketchText);
        m_built = mapfixture::BuildMap(m_sketch, m_folder.Path() + "/", *m_manager->GetFileCache(),
                                       options);
        m_set = std::make_unique<RtgMapData>(RtgMapData::modeMapDataWherePresent);
        m_opened = m_set->Open(m_manager.get(), Wide(m_folder.Path() + "/"));
    }
    ~TestMap() {
        m_set.reset();
        RtgMapData::SetCurrent(nullptr);
    }
    TestMap(const TestMap&) = delete;
    TestMap& operator=(const TestMap&) = delete;

    int32_t Opened() const { return m_opened; }
    RtgMapData* Set() { return m_set.get(); }
    const mapfixture::Sketch& Sketch() const { return m_sketch; }
    const mapfixture::BuiltMap& Built() const { return m_built; }
    const std::string& Folder() const { return m_folder.Path(); }

    // The grid position of a sketch node.
    std::pair<int32_t, int32_t> Grid(char id) const {
        return mapfixture::GridPosition(m_sketch, *m_sketch.FindNode(id), m_options);
    }
    // The node key of a grid position of the country.
    static UniqueGeoID KeyAt(uint16_t country, int32_t x, int32_t y) {
        UniqueGeoID key(static_cast<int16_t>(country),
                        static_cast<uint32_t>(x / 254) << 16 | static_cast<uint32_t>(y / 254),
                        static_cast<uint8_t>(x % 254), static_cast<uint8_t>(y % 254), 0);
        return key;
    }
    UniqueGeoID Key(char id) const {
        const auto [x, y] = Grid(id);
        const mapfixture::SketchNode* node = m_sketch.FindNode(id);
        return KeyAt(m_sketch.CountryOfColumn(node->column)->code, x, y);
    }
    // The node keys along the sketch nodes, with every network node the builder put between
    // them (tile cuts).
    std::vector<UniqueGeoID> Path(const std::string& ids) const {
        std::vector<UniqueGeoID> keys;
        for (size_t i = 0; i < ids.size(); ++i) {
            const auto [bx, by] = Grid(ids[i]);
            if (i > 0) {
                const auto [ax, ay] = Grid(ids[i - 1]);
                std::vector<std::pair<double, UniqueGeoID>> between;
                for (const mapfixture::BuiltCountry& country : m_built.countries) {
                    for (const mapfixture::BuiltNode& node : country.nodes) {
                        const double t = Along(ax, ay, bx, by, node.x, node.y);
                        if (t > 0.0 && t < 1.0) {
                            between.emplace_back(t, KeyAt(country.code, node.x, node.y));
                        }
                    }
                }
                std::sort(between.begin(), between.end(),
                          [](const auto& a, const auto& b) { return a.first < b.first; });
                for (const auto& entry : between) {
                    keys.push_back(entry.second);
                }
            }
            keys.push_back(Key(ids[i]));
        }
        return keys;
    }

private:
    // The parameter of (x, y) on the segment from a to b when it lies on it, else -1.
    static double Along(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t x, int32_t y) {
        const double dx = bx - ax;
        const double dy = by - ay;
        const double cross = dx * (y - ay) - dy * (x - ax);
        if (std::fabs(cross) > 1e-9 || (dx == 0 && dy == 0)) {
            return -1.0;
        }
        return ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy);
    }

    ScratchFolder m_folder;
    mapfixture::BuildOptions m_options;
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    mapfixture::Sketch m_sketch;
    mapfixture::BuiltMap m_built;
    std::unique_ptr<RtgMapData> m_set;
    int32_t m_opened = -1;
};

// An input at a grid position.
inline MapMatcherInput InputAt(double x, double y, double heading, double speed, int32_t time,
                               int8_t quality = 100) {
    MapMatcherInput input;
    gpstrace::GridToDegrees(x, y, input.longitude, input.latitude);
    input.heading = heading;
    input.speed = speed;
    input.time = time;
    input.gpsQuality = quality;
    return input;
}

inline MapMatcherInput InputOf(const gpstrace::Fix& fix) {
    MapMatcherInput input;
    input.longitude = fix.longitude;
    input.latitude = fix.latitude;
    input.heading = fix.heading;
    input.speed = fix.speed;
    input.gpsQuality = fix.quality;
    input.time = fix.time;
    return input;
}

} // namespace mmtest
