/*
 * Writes the toll data of a single toll road on the sample map: an entry and an exit location
 * grouped by tile, one section between them, and a price for cars and for lorries. The records
 * refer to one another by id or by offset, so the ids, the list order and the order of filling
 * belong together.
 */
#include "testing/builders/SampleMapToll.h"

#include "testing/builders/SampleMap.h"
#include "testing/writers/TollFolderWriter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace fixtures {

namespace {

// Has to equal mapfixture::kSampleMapMetresPerUnit, or lengths computed here drift from the built
// map's link lengths.
constexpr double kMetresPerUnit = 4.809543;
constexpr uint16_t kGermany = 49;

TollLocation LocationAt(const SampleTollNode& node, int32_t id, const std::string& name,
                        int32_t firstSection) {
    TollLocation location;
    location.x = node.x;
    location.y = node.y;
    location.n = node.n;
    location.detail = TollLocationDetail{id, {{"ENG", name}}, 1, firstSection};
    return location;
}

} // namespace

// Straight-line distance rounded to whole metres: from (0, 0) to (3, 4) it is 5 units, 24.05 m, so
// 24.
int32_t SampleGridMetres(std::pair<int32_t, int32_t> from, std::pair<int32_t, int32_t> to) {
    const double dx = to.first - from.first;
    const double dy = to.second - from.second;
    return static_cast<int32_t>(std::lround(std::sqrt(dx * dx + dy * dy) * kMetresPerUnit));
}

std::pair<int32_t, int32_t> SampleNodePosition(char id) {
    return mapfixture::SampleMapNodePosition(id);
}

void WriteSampleMapTollData(const std::string& folder, const SampleTollRoad& road) {
    TollDataFile file;
    file.country = kGermany;
    std::vector<TollTile> tiles;
    const auto add = [&](const SampleTollNode& node, const TollLocation& location) {
        const uint32_t tile = node.tile;
        auto it = std::find_if(tiles.begin(), tiles.end(),
                               [&](const TollTile& t) { return t.tile == tile; });
        if (it == tiles.end()) {
            tiles.push_back({tile, {}});
            // push_back may move the vector's storage, so the iterator is taken anew.
            it = tiles.end() - 1;
        }
        it->locations.push_back(location);
    };
    // The entry refers to section 0 below; the exit starts no section and gets -1. Ids 1 and 2
    // return as the section's from and to.
    add(road.entry, LocationAt(road.entry, 1, road.entryName, TollSectionOffset(0)));
    add(road.exit, LocationAt(road.exit, 2, road.exitName, -1));
    std::sort(tiles.begin(), tiles.end(),
              [](const TollTile& a, const TollTile& b) { return a.tile < b.tile; });
    file.tiles = tiles;
    // Prices refer to categories by offset, so the car and lorry entries must keep the order of
    // file.categories.
    file.priceGroups = {{{TollCategoryOffset(0), road.carPrice, 1, 0, -1},
                         {TollCategoryOffset(1), road.lorryPrice, 1, 0, -1}}};
    TollSection section;
    section.id = 4901;
    section.from = 1;
    section.to = 2;
    section.provider = 1;
    // Computed from the file as filled so far, so the price groups are set first.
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
}

} // namespace fixtures
