/*
 * Writes toll data for one road of the sample map, running from node i over node k to node p, and
 * returns the positions and length it used. The positions come from the map's sketch, and both
 * ends are checked against the German network of the built map before any file is written. The
 * ends are then grouped by tile into a TollDataFile whose records refer to one another by id and
 * offset, and the writer functions store it in the folder.
 */
#include "testing/SampleMapToll.h"

#include "testing/SampleMap.h"
#include "testing/TollFolderWriter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace fixtures {

namespace {

constexpr double kMetresPerUnit = 4.809543;
constexpr int32_t kTileUnits = 254;
constexpr uint16_t kGermany = 49;

// Keeps the place within the tile: for a non-negative position the remainder is 0 to 253, which
// fits the byte. Position (600, 300) gives x 92 and y 46 here and tile (2, 1) in TileOf, so both
// must use the same tile size.
TollLocation LocationAt(std::pair<int32_t, int32_t> position, int32_t id, const std::string& name,
                        int32_t firstSection) {
    TollLocation location;
    location.x = static_cast<uint8_t>(position.first % kTileUnits);
    location.y = static_cast<uint8_t>(position.second % kTileUnits);
    location.detail = TollLocationDetail{id, {{"ENG", name}}, 1, firstSection};
    return location;
}

// The first coordinate's tile number fills the upper 16 bits and the second's the lower ones: tile
// (2, 1) becomes 2 * 65536 + 1 = 131073.
uint32_t TileOf(std::pair<int32_t, int32_t> position) {
    return (static_cast<uint32_t>(position.first / kTileUnits) << 16) |
           static_cast<uint32_t>(position.second / kTileUnits);
}

} // namespace

int32_t SampleGridMetres(std::pair<int32_t, int32_t> from, std::pair<int32_t, int32_t> to) {
    const double dx = to.first - from.first;
    const double dy = to.second - from.second;
    // Offsets of 3 and 4 units make 5 units, about 24.05 metres, and give 24.
    return static_cast<int32_t>(std::lround(std::sqrt(dx * dx + dy * dy) * kMetresPerUnit));
}

std::pair<int32_t, int32_t> SampleNodePosition(char id) {
    // Parsed on the first call and kept, so the node pointer found in it stays valid.
    static const mapfixture::Sketch sketch = mapfixture::ParseSketch(mapfixture::SampleMapSketch());
    const mapfixture::SketchNode* node = sketch.FindNode(id);
    if (node == nullptr) {
        throw std::runtime_error(std::string("the sample map has no node ") + id);
    }
    return mapfixture::GridPosition(sketch, *node);
}

SampleTollRoad WriteSampleMapTollData(const std::string& folder, const mapfixture::BuiltMap& map) {
    SampleTollRoad road;
    road.entry = SampleNodePosition('i');
    road.exit = SampleNodePosition('p');
    const auto k = SampleNodePosition('k');
    // Each leg is rounded by itself, so the sum may differ by a metre from the rounded whole.
    road.lengthMetres = SampleGridMetres(road.entry, k) + SampleGridMetres(k, road.exit);
    // Both ends must be nodes of the network the builder wrote.
    const auto country = std::find_if(map.countries.begin(), map.countries.end(),
                                      [](const auto& c) { return c.code == kGermany; });
    if (country == map.countries.end()) {
        throw std::runtime_error("the sample map has no German network");
    }
    for (const auto& position : {road.entry, road.exit}) {
        const bool found = std::any_of(
            country->nodes.begin(), country->nodes.end(), [&](const mapfixture::BuiltNode& node) {
                return node.x == position.first && node.y == position.second;
            });
        if (!found) {
            throw std::runtime_error("a toll road end is no network node of the sample map");
        }
    }
    TollDataFile file;
    file.country = kGermany;
    std::vector<TollTile> tiles;
    const auto add = [&](std::pair<int32_t, int32_t> position, const TollLocation& location) {
        const uint32_t tile = TileOf(position);
        auto it = std::find_if(tiles.begin(), tiles.end(),
                               [&](const TollTile& t) { return t.tile == tile; });
        if (it == tiles.end()) {
            tiles.push_back({tile, {}});
            // push_back may move the elements, so the iterator is taken anew.
            it = tiles.end() - 1;
        }
        it->locations.push_back(location);
    };
    // The ids 1 and 2 given here are what the section's from and to name.
    add(road.entry, LocationAt(road.entry, 1, road.entryName, TollSectionOffset(0)));
    add(road.exit, LocationAt(road.exit, 2, road.exitName, -1));
    std::sort(tiles.begin(), tiles.end(),
              [](const TollTile& a, const TollTile& b) { return a.tile < b.tile; });
    file.tiles = tiles;
    file.priceGroups = {{{TollCategoryOffset(0), road.carPrice, 1, 0, -1},
                         {TollCategoryOffset(1), road.lorryPrice, 1, 0, -1}}};
    TollSection section;
    section.id = 4901;
    section.from = 1;
    section.to = 2;
    section.provider = 1;
    section.priceGroup = TollPriceGroupOffset(file, 0);
    section.type = 1;
    section.length = road.lengthMetres;
    section.street = {{"ENG", road.streetName}};
    section.name = {{"ENG", road.sectionName}};
    file.sections = {section};
    file.categories = {{-1, 1, 1 | 32 | 128, 0.0f, 0, 0}, {-1, 2, 2 | 4 | 512, 0.0f, 0, 0}};
    file.providers = {{1, {{"ENG", "Mautstraße Betreiber GmbH"}}}};
    file.countryRecord = TollCountry{1, 276, {"DE", "Germany", "", "", ""}};
    WriteTollIndexFile(folder, "deu", "", file);
    WriteTollCommonFiles(folder);
    return road;
}

} // namespace fixtures
