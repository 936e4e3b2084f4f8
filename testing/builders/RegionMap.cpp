#include "testing/builders/RegionMap.h"

#include "common/text/WideString.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "testing/builders/AddressIndexBuilder.h"
#include "testing/builders/SampleMap.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace mapfixture {

namespace {

using Cell = std::pair<int, int>; // column, row of the drawing (row 0 at the top)

struct Params {
    int width = 0;
    int height = 0;
    int splitColumn = 0; // the first column of the second country (even)
    int capitalBlocksX = 0;
    int capitalBlocksY = 0;
    int streetBlocks = 0; // the blocks of one named street of the capital
    int townBlocks = 0;
    bool lanes = false;
};

Params ParamsOf(RegionSize size) {
    if (size == RegionSize::Small) {
        return {.width = 480,
                .height = 240,
                .splitColumn = 320,
                .capitalBlocksX = 20,
                .capitalBlocksY = 14,
                .streetBlocks = 4,
                .townBlocks = 4,
                .lanes = false};
    }
    return {.width = 2400,
            .height = 1000,
            .splitColumn = 1500,
            .capitalBlocksX = 100,
            .capitalBlocksY = 60,
            .streetBlocks = 4,
            .townBlocks = 8,
            .lanes = true};
}

constexpr uint16_t kFirstCountry = 61;
constexpr uint16_t kSecondCountry = 62;
constexpr uint32_t kFirstKey = 0x100;

// A small deterministic generator (the standard distributions differ between libraries).
class Random {
public:
    explicit Random(uint32_t seed) : m_state(seed * 2654435761U + 0x9E3779B9U) {}
    uint32_t Next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
    int Between(int low, int high) { return low + Below(high - low + 1); }

private:
    uint32_t m_state;
};

// Invented names from syllables, in each country's own manner.
class Namer {
public:
    Namer(Random& random, bool eastern) : m_random(random), m_eastern(eastern) {}

    std::string Stem() {
        static const std::array<const char*, 24> western = {
            "Mar", "Hol", "Ver", "Tal", "Brun", "Kel", "Wend", "Ost", "Lin", "Fal", "Dor",  "Rau",
            "Sel", "Gam", "Hen", "Ilm", "Jor",  "Lau", "Mer",  "Nor", "Pel", "Rod", "Sten", "Wal"};
        static const std::array<const char*, 12> westernEnds = {"ing",   "en",   "au",   "ach",
                                                                "berg",  "dorf", "feld", "hain",
                                                                "stein", "tal",  "wald", "heim"};
        static const std::array<const char*, 20> eastern = {
            "Ask", "Bjer", "Dal",  "Fjel", "Grim", "Hol", "Kol",  "Lund", "Møl", "Nør",
            "Ry",  "Sand", "Skov", "Tor",  "Ulv",  "Vig", "Ebbe", "Fri",  "Her", "Ål"};
        static const std::array<const char*, 10> easternEnds = {
            "by", "rup", "sted", "løse", "ing", "holm", "vad", "lev", "bæk", "høj"};
        if (m_eastern) {
            // The ending is drawn first, then the stem: the order every region was made in.
            const char* ending =
                easternEnds[static_cast<size_t>(m_random.Below(easternEnds.size()))];
            return std::string(eastern[static_cast<size_t>(m_random.Below(eastern.size()))]) +
                   ending;
        }
        const char* ending = westernEnds[static_cast<size_t>(m_random.Below(westernEnds.size()))];
        return std::string(western[static_cast<size_t>(m_random.Below(western.size()))]) + ending;
    }

    std::string Street() {
        static const std::array<const char*, 8> western = {"straße", "weg",  "gasse", "allee",
                                                           "ring",   "damm", "steig", "zeile"};
        static const std::array<const char*, 6> eastern = {"vej",  "gade", "stræde",
                                                           "allé", "sti",  "toft"};
        std::string stem = Stem();
        if (m_eastern) {
            return stem + eastern[static_cast<size_t>(m_random.Below(eastern.size()))];
        }
        return stem + "er " + western[static_cast<size_t>(m_random.Below(western.size()))];
    }

    // A name not given before in the scope (a town's streets, the country's towns).
    std::string Unique(std::set<std::string>& taken, bool street) {
        for (int attempt = 0;; ++attempt) {
            std::string name = street ? Street() : Stem();
            if (attempt > 20) {
                name += " " + std::to_string(attempt);
            }
            if (taken.insert(name).second) {
                return name;
            }
        }
    }

private:
    Random& m_random;
    bool m_eastern;
};

struct Box {
    int left, top, right, bottom; // cells, inclusive
    bool Holds(const Cell& c, int margin = 0) const {
        return c.first >= left - margin && c.first <= right + margin && c.second >= top - margin &&
               c.second <= bottom + margin;
    }
    bool Meets(const Box& other, int margin) const {
        return left - margin <= other.right && other.left <= right + margin &&
               top - margin <= other.bottom && other.top <= bottom + margin;
    }
};

struct Place {
    std::string name;
    uint16_t country = 0;
    Cell centre;
    Box box;
};

class Sketcher {
public:
    Sketcher(const Params& params, Sketch& sketch) : m_params(params), m_sketch(sketch) {
        m_sketch.columns = params.width;
        m_sketch.rows = params.height;
    }

    uint32_t Node(const Cell& cell) {
        const int64_t id = int64_t{cell.second} * m_params.width + cell.first;
        const auto [found, added] = m_keys.emplace(id, m_next);
        if (added) {
            SketchNode node;
            node.key = m_next++;
            node.column = cell.first;
            node.row = cell.second;
            m_sketch.nodes.push_back(node);
        }
        return found->second;
    }

    bool Occupied(const Cell& a, const Cell& b) { return m_segments.contains(Segment(a, b)); }

    size_t WayCount() const { return m_sketch.ways.size(); }
    // The ways [first, last) keep their class when a main road runs along them.
    void KeepClasses(size_t first, size_t last) {
        m_keepFrom = first;
        m_keepTo = last;
    }

    // A way through the cells, as the template says; segments already drawn are left to the
    // ways that hold them, so that the way is split around them. A main road that runs along a
    // lesser road takes it into its class (a town's street that carries it through the town),
    // unless that way keeps its class or is one-way. Returns the ways added.
    int Way(const std::vector<Cell>& cells, const SketchWay& pattern) {
        int added = 0;
        std::vector<Cell> run;
        const auto flush = [&] {
            if (run.size() >= 2) {
                SketchWay way = pattern;
                way.nodes.clear();
                for (const Cell& cell : run) {
                    AppendSketchNode(way.nodes, Node(cell));
                }
                m_sketch.ways.push_back(std::move(way));
                ++added;
            }
            run.clear();
        };
        for (size_t i = 0; i + 1 < cells.size(); ++i) {
            if (cells[i] == cells[i + 1]) {
                continue;
            }
            const auto [held, fresh] =
                m_segments.emplace(Segment(cells[i], cells[i + 1]), m_sketch.ways.size());
            if (!fresh) {
                Raise(held->second, pattern);
                flush();
                continue;
            }
            if (run.empty()) {
                run.push_back(cells[i]);
            }
            run.push_back(cells[i + 1]);
        }
        flush();
        return added;
    }

    std::string Nodes(const std::vector<Cell>& cells) {
        std::string nodes;
        for (const Cell& cell : cells) {
            AppendSketchNode(nodes, Node(cell));
        }
        return nodes;
    }

private:
    void Raise(size_t index, const SketchWay& road) {
        SketchWay& held = m_sketch.ways[index];
        if (road.roadClass > RoadClass::Secondary || held.roadClass <= road.roadClass ||
            held.roadClass == RoadClass::Ferry) {
            return;
        }
        if ((index < m_keepFrom || index >= m_keepTo) && !held.oneway) {
            held.roadClass = road.roadClass;
        }
    }

    uint64_t Segment(const Cell& a, const Cell& b) {
        const uint64_t x = Node(a);
        const uint64_t y = Node(b);
        return std::min(x, y) << 32 | std::max(x, y);
    }

    const Params& m_params;
    Sketch& m_sketch;
    std::unordered_map<int64_t, uint32_t> m_keys;
    std::unordered_map<uint64_t, size_t> m_segments; // the way that holds each segment
    uint32_t m_next = kFirstKey;
    size_t m_keepFrom = 0;
    size_t m_keepTo = 0;
};

SketchWay Pattern(RoadClass roadClass, std::string name = {}, std::string town = {}) {
    SketchWay way;
    way.roadClass = roadClass;
    way.name = std::move(name);
    way.town = std::move(town);
    return way;
}

// The cells of a lattice road from one lattice cell to another: diagonal steps while both
// coordinates differ, then straight on.
std::vector<Cell> LatticePath(Cell from, const Cell& to) {
    std::vector<Cell> cells{from};
    while (from != to) {
        const int dx = to.first > from.first ? 2 : (to.first < from.first ? -2 : 0);
        const int dy = to.second > from.second ? 2 : (to.second < from.second ? -2 : 0);
        from = {from.first + dx, from.second + dy};
        cells.push_back(from);
    }
    return cells;
}

int Even(int value) {
    return value - (value & 1);
}

int Distance(const Cell& a, const Cell& b) {
    return std::abs(a.first - b.first) + std::abs(a.second - b.second) * 2;
}

class RegionBuilder {
public:
    RegionBuilder(uint32_t seed, RegionSize size)
        : m_params(ParamsOf(size)), m_random(seed), m_riverRandom(seed ^ 0x5249564EU),
          m_sketcher(m_params, m_region.sketch), m_west(m_random, false), m_east(m_random, true) {}

    Region Build() {
        Countries();
        Capital();
        Motorway();
        Towns();
        ExitTexts();
        Villages();
        Roads();
        Waters();
        if (m_params.lanes) {
            Lanes();
        }
        TownsAndLimits();
        Bridges();
        return std::move(m_region);
    }

private:
    Sketch& S() { return m_region.sketch; }
    uint16_t CountryOf(const Cell& cell) const {
        return cell.first < m_params.splitColumn ? kFirstCountry : kSecondCountry;
    }
    Namer& NamerOf(uint16_t country) { return country == kFirstCountry ? m_west : m_east; }
    std::pair<int32_t, int32_t> Grid(const Cell& cell) {
        SketchNode node;
        node.column = cell.first;
        node.row = cell.second;
        return GridPosition(S(), node, kRegionMapOptions);
    }

    void Countries() {
        S().countries.push_back({.code = kFirstCountry,
                                 .name = "Veltria",
                                 .base = "vel",
                                 .firstColumn = 0,
                                 .lastColumn = m_params.splitColumn - 1});
        S().countries.push_back({.code = kSecondCountry,
                                 .name = "Oskaland",
                                 .base = "osk",
                                 .firstColumn = m_params.splitColumn,
                                 .lastColumn = m_params.width - 1});
    }

    void AddTown(const std::string& name, uint16_t country, const std::string& state,
                 const Cell& at, int townClass, std::vector<std::string> postcodes,
                 const std::string& within = {}, const std::string& district = {}) {
        SketchTown town;
        town.name = name;
        town.country = country;
        town.state = state;
        town.within = within;
        town.district = district;
        town.postcodes = std::move(postcodes);
        town.atKey = m_sketcher.Node(at);
        town.townClass = townClass;
        S().towns.push_back(town);
        if (within.empty()) {
            m_region.towns.push_back({name, country, Grid(at), m_region.towns.empty()});
        }
    }

    // A grid of streets in blocks of two columns by two rows inside the box, each line cut into
    // named streets of `blocks` blocks with house numbers on both sides; every fourth
    // north-south street one-way. Returns nothing; the streets' names are the town's.
    void StreetGrid(const Place& place, int blocks, std::set<std::string>& names,
                    std::vector<RegionStreet>* streets, const Cell* roundabout) {
        Namer& namer = NamerOf(place.country);
        const auto line = [&](std::vector<Cell> cells, bool oneway) {
            for (size_t first = 0; first + 1 < cells.size(); first += static_cast<size_t>(blocks)) {
                const size_t last = std::min(cells.size() - 1, first + static_cast<size_t>(blocks));
                std::vector<Cell> part(cells.begin() + static_cast<std::ptrdiff_t>(first),
                                       cells.begin() + static_cast<std::ptrdiff_t>(last) + 1);
                SketchWay way = Pattern(RoadClass::Local, namer.Unique(names, true), place.name);
                const auto count = static_cast<uint16_t>(10 * (part.size() - 1));
                way.left = {1, static_cast<uint16_t>(2 * count - 1)};
                way.right = {2, static_cast<uint16_t>(2 * count)};
                way.oneway = oneway;
                // Around the roundabout the street ends at the ring.
                std::vector<std::vector<Cell>> pieces{{}};
                bool leaving = false;
                for (const Cell& cell : part) {
                    if (roundabout != nullptr && cell == *roundabout) {
                        if (!pieces.back().empty()) {
                            const Cell& before = pieces.back().back();
                            pieces.back().push_back({(before.first + cell.first) / 2,
                                                     (before.second + cell.second) / 2});
                        }
                        pieces.emplace_back();
                        leaving = true;
                        continue;
                    }
                    if (leaving) {
                        pieces.back().push_back({(roundabout->first + cell.first) / 2,
                                                 (roundabout->second + cell.second) / 2});
                        leaving = false;
                    }
                    pieces.back().push_back(cell);
                }
                for (const std::vector<Cell>& piece : pieces) {
                    m_sketcher.Way(piece, way);
                }
                if (streets != nullptr) {
                    streets->push_back({way.name, place.name, Grid(part.front()), Grid(part.back()),
                                        way.left.last, way.right.last});
                }
            }
        };
        const Box& b = place.box;
        for (int row = b.top; row <= b.bottom; row += 2) {
            std::vector<Cell> cells;
            for (int column = b.left; column <= b.right; column += 2) {
                cells.emplace_back(column, row);
            }
            line(cells, false);
        }
        int index = 0;
        for (int column = b.left; column <= b.right; column += 2, ++index) {
            std::vector<Cell> cells;
            for (int row = b.top; row <= b.bottom; row += 2) {
                cells.emplace_back(column, row);
            }
            const bool oneway = index % 4 == 2;
            if (oneway && index % 8 == 6) {
                std::reverse(cells.begin(), cells.end());
            }
            line(cells, oneway);
        }
    }

    void Capital() {
        const int width = 2 * m_params.capitalBlocksX;
        const int height = 2 * m_params.capitalBlocksY;
        const int left = Even(m_params.splitColumn / 2 - width / 2);
        const int top = Even(m_params.height / 2 - height / 2);
        Place capital{
            "Marnholt",
            kFirstCountry,
            {left + 2 * (m_params.capitalBlocksX / 2), top + 2 * (m_params.capitalBlocksY / 2)},
            {left, top, left + width, top + height}};
        m_region.capital = capital.name;
        m_places.push_back(capital);
        m_taken[kFirstCountry].insert(capital.name);
        const char* districts[4] = {"Altmarn", "Holtbrück", "Ostenfeld", "Wendhafen"};
        const char* postcodes[4] = {"11010", "11020", "11030", "11040"};
        AddTown(capital.name, kFirstCountry, "Hauptstadt", capital.centre, 1,
                {postcodes[0], postcodes[1], postcodes[2], postcodes[3]}, {}, districts[0]);
        for (int i = 0; i < 4; ++i) {
            const Cell at{i % 2 == 0 ? Even(left + width / 4) : Even(left + 3 * width / 4),
                          i < 2 ? Even(top + height / 4) : Even(top + 3 * height / 4)};
            AddTown(districts[i], kFirstCountry, "Hauptstadt", at, 4, {postcodes[i]}, capital.name);
            m_taken[kFirstCountry].insert(districts[i]);
        }
        const Cell centre = capital.centre;
        // The main roads go round the capital on its ring road; its streets keep their class.
        const size_t firstStreet = m_sketcher.WayCount();
        StreetGrid(capital, m_params.streetBlocks, m_streetNames[capital.name],
                   &m_region.capitalStreets, &centre);
        // The roundabout on the central square, counter-clockwise as seen on the map.
        SketchWay ring = Pattern(RoadClass::Local, "Marnholter Kreisel", capital.name);
        ring.oneway = true;
        ring.formOfWay = 4;
        const auto [cx, cy] = centre;
        m_sketcher.Way({{cx - 1, cy}, {cx, cy + 1}, {cx + 1, cy}, {cx, cy - 1}, {cx - 1, cy}},
                       ring);
        m_sketcher.KeepClasses(firstStreet, m_sketcher.WayCount());
        // Named buildings on the corners of the central blocks.
        const std::array<const char*, 4> names = {"Rathaus Marnholt", "Nationaltheater",
                                                  "Hauptbahnhof", "Staatsbibliothek"};
        for (size_t i = 0; i < names.size(); ++i) {
            const Cell corner{cx + (i % 2 == 0 ? -4 : 2), cy + (i < 2 ? -4 : 2)};
            SketchBuilding building;
            building.corners = m_sketcher.Nodes({corner, {corner.first + 1, corner.second + 1}});
            building.name = names[i];
            S().buildings.push_back(building);
        }
        for (int k = 0; k < 40; ++k) {
            const Cell corner{Even(m_random.Between(left, left + width - 2)),
                              Even(m_random.Between(top, top + height - 2))};
            SketchBuilding building;
            building.corners = m_sketcher.Nodes({corner, {corner.first + 1, corner.second + 1}});
            S().buildings.push_back(building);
        }
    }

    // The motorway "A 1" south of the capital, on the odd rows, from a town west of it to a
    // town east of it, with ramps at each of the three and a named exit at each ramp. Between the
    // western town and the capital it runs through a tunnel; east of the capital it crosses the
    // river on a bridge.
    void Motorway() {
        const Place& capital = m_places.front();
        const int row = capital.box.bottom + 3;
        const int size = 2 * m_params.townBlocks;
        const int westLeft = Even(std::max(8, capital.box.left - 60 - size));
        const int eastLeft =
            Even(std::min(m_params.splitColumn - 8 - size, capital.box.right + 60));
        m_motorwayTowns = {westLeft, eastLeft};
        m_motorwayRow = row;
        // The ramps lead onto the towns' through streets.
        const int exits[3] = {ThroughColumn(westLeft, m_params.townBlocks) + 1,
                              capital.centre.first + 1,
                              ThroughColumn(eastLeft, m_params.townBlocks) + 1};
        m_riverColumn = (capital.box.right + eastLeft) / 2 | 1;
        River();
        // The tunnel's ends and the bridge's ends: nodes of the motorway's odd lattice.
        const int tunnelMiddle = (exits[0] + exits[1]) / 2 | 1;
        const int crossing = RiverColumnAt(row);
        const int bridgeWest = (crossing & 1) != 0 ? crossing - 2 : crossing - 1;
        const std::array<int, 7> stops = {exits[0],   tunnelMiddle - 8, tunnelMiddle + 8, exits[1],
                                          bridgeWest, bridgeWest + 4,   exits[2]};
        for (size_t i = 0; i + 1 < stops.size(); ++i) {
            SketchWay way = Pattern(RoadClass::Motorway, "A 1");
            way.tunnel = i == 1;
            if (way.tunnel) {
                way.speedLimit = 100;
            }
            m_sketcher.Way({{stops[i], row}, {stops[i + 1], row}}, way);
        }
        for (int i = 0; i < 3; ++i) {
            const Cell on{exits[i], row};
            const Cell off{exits[i] - 1, row - 1};
            SketchWay ramp = Pattern(RoadClass::Trunk);
            ramp.ramp = true;
            m_sketcher.Way({on, off}, ramp);
            m_ramps.push_back(m_sketcher.WayCount() - 1);
            m_sketcher.Way({off, {off.first, row - 3}}, Pattern(RoadClass::Primary));
            SketchJunction junction;
            junction.atKey = m_sketcher.Node(on);
            junction.name = "Anschluss " + std::to_string(i + 1);
            m_exits.push_back(junction.name);
            S().junctions.push_back(junction);
        }
    }

    // The river "Marn" from north to south, meandering round its column: its points on odd
    // columns and odd rows, so that it never runs along a street; a step aside goes two columns
    // over four rows, so that it passes between the streets' nodes. Drawn from a generator of its
    // own, so that the river leaves the places and roads where they are.
    void River() {
        int column = m_riverColumn;
        int row = 1;
        m_river.emplace_back(column, row);
        for (;;) {
            int step = 2 * (m_riverRandom.Below(3) - 1);
            if (std::abs(column + step - m_riverColumn) > 4) {
                step = 0;
            }
            const int next = row + (step == 0 ? 2 : 4);
            if (next >= m_params.height - 1) {
                break;
            }
            column += step;
            row = next;
            m_river.emplace_back(column, row);
        }
    }

    // Where the river crosses the row.
    int RiverColumnAt(int row) const {
        for (size_t i = 0; i + 1 < m_river.size(); ++i) {
            const Cell& a = m_river[i];
            const Cell& b = m_river[i + 1];
            if (a.second <= row && row <= b.second) {
                return a.first + (b.first - a.first) * (row - a.second) / (b.second - a.second);
            }
        }
        return m_riverColumn;
    }

    // The motorway's exits are signposted with the places they serve: the western town, the
    // capital, the eastern town.
    void ExitTexts() {
        const std::array<size_t, 3> served = {1, 0, 2};
        for (size_t i = 0; i < m_ramps.size() && served[i] < m_places.size(); ++i) {
            S().ways[m_ramps[i]].exitText = m_places[served[i]].name;
        }
    }

    void Towns() {
        const int size = 2 * m_params.townBlocks;
        int placed = 0;
        for (int i = 0; i < 12; ++i) {
            const uint16_t country = i < 8 ? kFirstCountry : kSecondCountry;
            Box box{};
            if (i < 2) {
                const int left = m_motorwayTowns[static_cast<size_t>(i)];
                box = {left, m_motorwayRow - 3 - size, left + size, m_motorwayRow - 3};
            } else {
                const int low = country == kFirstCountry ? 8 : m_params.splitColumn + 8;
                const int high =
                    (country == kFirstCountry ? m_params.splitColumn : m_params.width) - 8 - size;
                for (int attempt = 0; attempt < 1000; ++attempt) {
                    const int left = Even(m_random.Between(low, high));
                    const int top = Even(m_random.Between(8, m_params.height - 8 - size));
                    box = {left, top, left + size, top + size};
                    if (Free(box, 16)) {
                        break;
                    }
                }
            }
            Place town{
                NamerOf(country).Unique(m_taken[country], false),
                country,
                {box.left + 2 * (m_params.townBlocks / 2), box.top + 2 * (m_params.townBlocks / 2)},
                box};
            const std::string postcode =
                std::to_string(country == kFirstCountry ? 20000 + 1000 * i : 4000 + 100 * i);
            AddTown(town.name, country, country == kFirstCountry ? "Nordmark" : "Østerland",
                    town.centre, 2, {postcode});
            m_places.push_back(town);
            StreetGrid(town, m_params.townBlocks, m_streetNames[town.name], nullptr, nullptr);
            ++placed;
        }
    }

    bool Free(const Box& box, int margin) const {
        if (box.Holds({m_riverColumn, box.top}, 4) || box.Holds({m_riverColumn, box.bottom}, 4)) {
            return false;
        }
        if (box.left <= m_params.splitColumn + 4 && box.right >= m_params.splitColumn - 4) {
            return false;
        }
        return std::none_of(m_places.begin(), m_places.end(),
                            [&](const Place& p) { return p.box.Meets(box, margin); });
    }

    void Villages() {
        for (int i = 0; i < 100; ++i) {
            const uint16_t country = i < 70 ? kFirstCountry : kSecondCountry;
            const int low = country == kFirstCountry ? 6 : m_params.splitColumn + 6;
            const int high = (country == kFirstCountry ? m_params.splitColumn : m_params.width) - 8;
            Box box{};
            bool found = false;
            for (int attempt = 0; attempt < 1000 && !found; ++attempt) {
                const int left = Even(m_random.Between(low, high));
                const int top = Even(m_random.Between(6, m_params.height - 10));
                box = {left, top, left + 4, top + 4};
                found = Free(box, 6);
            }
            if (!found) {
                continue;
            }
            Place village{NamerOf(country).Unique(m_taken[country], false),
                          country,
                          {box.left + 2, box.top + 2},
                          box};
            const std::string postcode =
                std::to_string(country == kFirstCountry ? 30000 + 10 * i : 5000 + 10 * (i - 70));
            AddTown(village.name, country, country == kFirstCountry ? "Nordmark" : "Østerland",
                    village.centre, 3, {postcode});
            m_places.push_back(village);
            // A crossroads: a main street through the village and a side street across it.
            Namer& namer = NamerOf(country);
            std::set<std::string>& names = m_streetNames[village.name];
            const auto [cx, cy] = village.centre;
            SketchWay main = Pattern(RoadClass::Local, namer.Unique(names, true), village.name);
            main.left = {1, 39};
            main.right = {2, 40};
            m_sketcher.Way({{cx - 2, cy}, {cx, cy}, {cx + 2, cy}}, main);
            SketchWay side =
                Pattern(RoadClass::Residential, namer.Unique(names, true), village.name);
            side.left = {1, 19};
            side.right = {2, 20};
            m_sketcher.Way({{cx, cy - 2}, {cx, cy}, {cx, cy + 2}}, side);
        }
    }

    // Trunk roads from the capital to the towns, primary roads between the towns (one a toll
    // road, one across the border), secondary roads to the villages, and the ferry: each place
    // joined to the nearest place before it and, where that is at most twice as far, to the
    // second nearest, so that the main roads form a mesh rather than a tree. The main roads run on
    // as roads of their class: round the capital on its ring road, through a town along its through
    // streets to their crossing, through a village's crossroads; so each class with the classes
    // above it is one network, as on a real country's map.
    void Roads() {
        const size_t towns = 13; // the capital and the twelve towns
        RingRoad();
        int number = 1;
        for (size_t i = 1; i < towns && i < m_places.size(); ++i) {
            // Each place joins the nearest one joined before it.
            const size_t nearest = NearestBefore(i);
            const bool trunk = nearest == 0;
            SketchWay road = Pattern(trunk ? RoadClass::Trunk : RoadClass::Primary,
                                     (trunk ? "B " : "L ") + std::to_string(number++));
            if (i == 3) {
                road.name += " (Maut)";
                road.toll = true;
                road.truckToll = true;
            }
            MainRoad(Approach(nearest, m_places[i].centre), m_places[nearest].centre, i, road);
        }
        for (size_t i = 2; i < towns && i < m_places.size(); ++i) {
            const size_t second = NearestBefore(i, NearestBefore(i));
            if (Distance(m_places[second].centre, m_places[i].centre) <=
                2 * Distance(m_places[NearestBefore(i)].centre, m_places[i].centre)) {
                MainRoad(Approach(second, m_places[i].centre), m_places[second].centre, i,
                         Pattern(RoadClass::Primary, "L " + std::to_string(number++)));
            }
        }
        // The motorway's ramps lead onto the towns' north-south through streets.
        for (size_t i = 1; i <= 2 && i < m_places.size(); ++i) {
            const Place& town = m_places[i];
            const Cell crossing = Crossing(town);
            m_sketcher.Way(LatticePath(crossing, {crossing.first, town.box.bottom}),
                           Pattern(RoadClass::Primary));
        }
        for (size_t i = towns; i < m_places.size(); ++i) {
            const size_t nearest = NearestBefore(i);
            MainRoad(Approach(nearest, m_places[i].centre), m_places[nearest].centre, i,
                     Pattern(RoadClass::Secondary, "K " + std::to_string(100 + i)));
            const size_t second = NearestBefore(i, nearest);
            if (Distance(m_places[second].centre, m_places[i].centre) <=
                2 * Distance(m_places[nearest].centre, m_places[i].centre)) {
                MainRoad(Approach(second, m_places[i].centre), m_places[second].centre, i,
                         Pattern(RoadClass::Secondary, "K " + std::to_string(300 + i)));
            }
        }
        // The ferry between the easternmost port of the first country and the westernmost of
        // the second.
        const Place* west = nullptr;
        const Place* east = nullptr;
        for (size_t i = towns; i < m_places.size(); ++i) {
            const Place& p = m_places[i];
            if (p.country == kFirstCountry &&
                (west == nullptr || p.centre.first > west->centre.first)) {
                west = &p;
            }
            if (p.country == kSecondCountry &&
                (east == nullptr || p.centre.first < east->centre.first)) {
                east = &p;
            }
        }
        if (west != nullptr && east != nullptr) {
            m_region.ferryName = "Fähre " + west->name + "–" + east->name;
            m_sketcher.Way({west->centre, east->centre},
                           Pattern(RoadClass::Ferry, m_region.ferryName));
            m_region.ferryCourse = {Grid(west->centre), Grid(east->centre)};
        }
        // A road straight across the border on the capital's row, joined at each end to the
        // nearest town of its country.
        const int row = Even(m_places.front().centre.second);
        std::vector<Cell> crossing;
        for (int column = m_params.splitColumn - 20; column <= m_params.splitColumn + 20;
             column += 2) {
            crossing.emplace_back(column, row);
        }
        m_sketcher.Way(crossing, Pattern(RoadClass::Primary, "Grenzstraße"));
        for (const Cell& end : {crossing.front(), crossing.back()}) {
            const uint16_t country = CountryOf(end);
            size_t nearest = m_places.size();
            for (size_t k = 0; k < towns && k < m_places.size(); ++k) {
                if (m_places[k].country == country &&
                    (nearest == m_places.size() ||
                     Distance(m_places[k].centre, end) < Distance(m_places[nearest].centre, end))) {
                    nearest = k;
                }
            }
            if (nearest < m_places.size()) {
                MainRoad({end}, end, nearest, Pattern(RoadClass::Primary));
            }
        }
    }

    // The place before the i-th nearest to it, but the one to skip (SIZE_MAX: none).
    size_t NearestBefore(size_t i, size_t skip = SIZE_MAX) const {
        size_t nearest = SIZE_MAX;
        for (size_t k = 0; k < i; ++k) {
            if (k != skip && (nearest == SIZE_MAX ||
                              Distance(m_places[k].centre, m_places[i].centre) <
                                  Distance(m_places[nearest].centre, m_places[i].centre))) {
                nearest = k;
            }
        }
        return nearest;
    }

    // The box of the capital's ring road: two columns and two rows round its streets.
    Box Ring() const {
        const Box& b = m_places.front().box;
        return {b.left - 2, b.top - 2, b.right + 2, b.bottom + 2};
    }

    // The ring road round the capital, with a road into the capital's streets every eight
    // blocks of its sides.
    void RingRoad() {
        const Box r = Ring();
        std::vector<Cell> cells;
        for (int x = r.left; x < r.right; x += 2) {
            cells.emplace_back(x, r.top);
        }
        for (int y = r.top; y < r.bottom; y += 2) {
            cells.emplace_back(r.right, y);
        }
        for (int x = r.right; x > r.left; x -= 2) {
            cells.emplace_back(x, r.bottom);
        }
        for (int y = r.bottom; y >= r.top; y -= 2) {
            cells.emplace_back(r.left, y);
        }
        m_sketcher.Way(cells, Pattern(RoadClass::Trunk, m_places.front().name + "er Ring"));
        const Box& b = m_places.front().box;
        for (int x = b.left + 8; x < b.right; x += 16) {
            Spur({x, r.top});
            Spur({x, r.bottom});
        }
        for (int y = b.top + 8; y < b.bottom; y += 16) {
            Spur({r.left, y});
            Spur({r.right, y});
        }
    }

    // A road from the ring road into the capital's streets.
    void Spur(const Cell& on) {
        const Box& b = m_places.front().box;
        const Cell in{std::clamp(on.first, b.left, b.right),
                      std::clamp(on.second, b.top, b.bottom)};
        m_sketcher.Way({on, in}, Pattern(RoadClass::Secondary));
    }

    // Where a town's through streets cross: its middle row and the two-way column nearest its
    // middle.
    Cell Crossing(const Place& town) const {
        return {ThroughColumn(town.box.left, m_params.townBlocks), town.centre.second};
    }
    static int ThroughColumn(int left, int blocks) {
        const int middle = left + 2 * (blocks / 2);
        // Every fourth north-south street is one-way (StreetGrid).
        return (middle - left) / 2 % 4 == 2 ? middle + 2 : middle;
    }

    // How a main road towards a cell leaves a place, from where it starts in the place: from
    // a town's crossing along a through street to the town's edge nearest to the cell, from a
    // village's crossroads, from the capital's ring road where it is nearest to the cell.
    std::vector<Cell> Approach(size_t index, const Cell& towards) {
        const Place& place = m_places[index];
        if (index == 0) {
            const Box r = Ring();
            const Cell gate{std::clamp(towards.first, r.left, r.right),
                            std::clamp(towards.second, r.top, r.bottom)};
            Spur(gate);
            return {gate};
        }
        if (place.box.right - place.box.left <= 4) {
            return {place.centre};
        }
        const Cell crossing = Crossing(place);
        const Box& b = place.box;
        const std::array<Cell, 4> gates = {
            Cell{b.left, crossing.second}, Cell{b.right, crossing.second},
            Cell{crossing.first, b.top}, Cell{crossing.first, b.bottom}};
        const Cell gate =
            *std::min_element(gates.begin(), gates.end(), [&](const Cell& a, const Cell& c) {
                return Distance(a, towards) < Distance(c, towards);
            });
        return LatticePath(crossing, gate);
    }

    // A main road from the cells of one place's approach on to another place (the index),
    // which it enters from the side of `from`.
    void MainRoad(std::vector<Cell> cells, const Cell& from, size_t index, const SketchWay& road) {
        std::vector<Cell> back = Approach(index, from);
        std::vector<Cell> between = LatticePath(cells.back(), back.back());
        cells.insert(cells.end(), between.begin() + 1, between.end());
        cells.insert(cells.end(), back.rbegin() + 1, back.rend());
        m_sketcher.Way(cells, road);
    }

    // Lists a line of cells as one area per tile (an area lies inside one tile).
    void TiledLine(const std::string& kind, const std::string& name, int type,
                   const std::vector<Cell>& cells) {
        std::vector<Cell> piece;
        uint32_t tile = 0;
        const auto flush = [&] {
            if (piece.size() >= 2) {
                SketchArea area;
                area.kind = kind;
                area.name = name;
                area.type = type;
                area.nodes = m_sketcher.Nodes(piece);
                S().areas.push_back(area);
            }
            piece.clear();
        };
        for (const Cell& cell : cells) {
            const auto [x, y] = Grid(cell);
            const uint32_t here =
                static_cast<uint32_t>(x / kTileUnits) << 16 | static_cast<uint32_t>(y / kTileUnits);
            if (here != tile) {
                flush();
                tile = here;
            }
            piece.push_back(cell);
        }
        flush();
    }

    bool InOneTile(const std::vector<Cell>& cells) {
        std::set<uint32_t> tiles;
        for (const Cell& cell : cells) {
            const auto [x, y] = Grid(cell);
            tiles.insert(static_cast<uint32_t>(x / kTileUnits) << 16 |
                         static_cast<uint32_t>(y / kTileUnits));
        }
        return tiles.size() == 1;
    }

    void Waters() {
        TiledLine("river", "Marn", 7, m_river);
        std::vector<Cell> border;
        border.reserve(static_cast<size_t>(m_params.height));
        for (int row = 0; row < m_params.height; ++row) {
            border.emplace_back(m_params.splitColumn - 1, row);
        }
        TiledLine("border", "Staatsgrenze", 20, border);
        // Lakes and woods in the open country.
        const int lakes = m_params.lanes ? 60 : 8;
        const int woods = m_params.lanes ? 160 : 20;
        for (int i = 0; i < lakes + woods; ++i) {
            const bool lake = i < lakes;
            for (int attempt = 0; attempt < 200; ++attempt) {
                const int cx = m_random.Between(10, m_params.width - 10) | 1;
                const int cy = m_random.Between(8, m_params.height - 8) | 1;
                const int w = m_random.Between(2, 5);
                const int h = m_random.Between(1, 3);
                const std::vector<Cell> ring = {{cx - w, cy - h}, {cx + w, cy - h},
                                                {cx + w + 1, cy}, {cx + w, cy + h},
                                                {cx - w, cy + h}, {cx - w - 1, cy}};
                const Box box{cx - w - 1, cy - h, cx + w + 1, cy + h};
                if (!InOneTile(ring) || !Free(box, 2) ||
                    std::any_of(m_lakes.begin(), m_lakes.end(),
                                [&](const Box& b) { return b.Meets(box, 2); })) {
                    continue;
                }
                SketchArea area;
                area.kind = lake ? "lake" : "wood";
                area.name = lake ? "See " + m_west.Stem() : m_west.Stem() + "er Forst";
                area.type = lake ? 7 : 1;
                area.filled = true;
                area.nodes = m_sketcher.Nodes(ring);
                S().areas.push_back(area);
                m_lakes.push_back(box);
                break;
            }
        }
    }

    // The country lanes on the free lattice: every even row and column, outside the towns and
    // the lakes, in runs between the segments other roads hold.
    void Lanes() {
        const auto free = [&](const Cell& a, const Cell& b) {
            for (const Place& place : m_places) {
                if (place.box.Holds(a) && place.box.Holds(b)) {
                    return false;
                }
            }
            const Cell middle{(a.first + b.first) / 2, (a.second + b.second) / 2};
            return std::none_of(m_lakes.begin(), m_lakes.end(),
                                [&](const Box& lake) { return lake.Holds(middle, 1); }) &&
                   std::abs(middle.second - m_motorwayRow) > 0;
        };
        const SketchWay lane = Pattern(RoadClass::Service);
        const auto lines = [&](bool horizontal) {
            const int outer = horizontal ? m_params.height : m_params.width;
            const int inner = horizontal ? m_params.width : m_params.height;
            for (int a = 2; a < outer - 1; a += 2) {
                std::vector<Cell> run;
                for (int b = 2; b < inner - 1; b += 2) {
                    const Cell cell = horizontal ? Cell{b, a} : Cell{a, b};
                    if (!run.empty() && !free(run.back(), cell)) {
                        m_sketcher.Way(run, lane);
                        run.clear();
                    }
                    run.push_back(cell);
                }
                m_sketcher.Way(run, lane);
            }
        };
        lines(true);
        lines(false);
    }

    // Every way of a place lies in the place's built-up area, named after it; the capital's
    // streets have a limit of 30 km/h, the through roads of the towns and villages 50 and the
    // capital's ring road 70.
    void TownsAndLimits() {
        const std::string& capital = m_places.front().name;
        const std::string ring = capital + "er Ring";
        for (SketchWay& way : S().ways) {
            if (way.name == ring) {
                way.speedLimit = 70;
            }
            if (way.town.empty()) {
                continue;
            }
            way.builtUpArea = way.town;
            if (way.town == capital) {
                way.speedLimit = 30;
            } else if (way.roadClass <= RoadClass::Secondary) {
                way.speedLimit = 50;
            }
        }
    }

    // Whether the segment between the cells crosses the river (or touches it).
    bool CrossesRiver(const Cell& a, const Cell& b) const {
        const auto side = [](const Cell& p, const Cell& q, const Cell& r) {
            const int64_t cross = int64_t{q.first - p.first} * (r.second - p.second) -
                                  int64_t{q.second - p.second} * (r.first - p.first);
            return (cross > 0) - (cross < 0);
        };
        if (std::max(a.first, b.first) < m_riverColumn - 6 ||
            std::min(a.first, b.first) > m_riverColumn + 6) {
            return false;
        }
        for (size_t i = 0; i + 1 < m_river.size(); ++i) {
            const Cell& c = m_river[i];
            const Cell& d = m_river[i + 1];
            if (std::max(a.second, b.second) < c.second ||
                std::min(a.second, b.second) > d.second) {
                continue;
            }
            const int ab = side(a, b, c) * side(a, b, d);
            const int cd = side(c, d, a) * side(c, d, b);
            if (ab <= 0 && cd <= 0 && !(side(a, b, c) == 0 && side(a, b, d) == 0)) {
                return true;
            }
        }
        return false;
    }

    // Each road crosses the river on a bridge: the segments that cross it become ways of their
    // own with the bridge flag (named "Marnbrücke" where the road has no name, since a line
    // carries the flag with its name). Streets with house numbers keep the river out of their
    // places, so no way with numbers is cut.
    void Bridges() {
        std::vector<SketchWay> ways;
        ways.reserve(S().ways.size());
        for (SketchWay& way : S().ways) {
            const std::vector<uint32_t> keys = SketchNodeKeys(way.nodes);
            std::vector<bool> over(keys.size(), false);
            bool any = false;
            if (way.roadClass != RoadClass::Ferry && way.left.first == 0 && way.right.first == 0) {
                for (size_t i = 0; i + 1 < keys.size(); ++i) {
                    over[i] = CrossesRiver(CellOf(keys[i]), CellOf(keys[i + 1]));
                    any = any || over[i];
                }
            }
            if (!any) {
                ways.push_back(std::move(way));
                continue;
            }
            for (size_t first = 0; first + 1 < keys.size();) {
                size_t last = first + 1;
                while (last + 1 < keys.size() && over[last] == over[first]) {
                    ++last;
                }
                SketchWay piece = way;
                piece.nodes.clear();
                for (size_t k = first; k <= last; ++k) {
                    AppendSketchNode(piece.nodes, keys[k]);
                }
                if (over[first]) {
                    piece.bridge = true;
                    if (piece.name.empty()) {
                        piece.name = "Marnbrücke";
                    }
                }
                ways.push_back(std::move(piece));
                first = last;
            }
        }
        S().ways = std::move(ways);
    }

    Cell CellOf(uint32_t key) const {
        const SketchNode& node = m_region.sketch.nodes[key - kFirstKey];
        return {node.column, node.row};
    }

    Params m_params;
    Region m_region;
    Random m_random;
    Random m_riverRandom;
    std::vector<Cell> m_river;   // the river's course, north to south
    std::vector<size_t> m_ramps; // the motorway's ramps, west to east
    Sketcher m_sketcher;
    Namer m_west;
    Namer m_east;
    std::vector<Place> m_places; // the capital, the towns, the villages
    std::vector<Box> m_lakes;
    std::map<uint16_t, std::set<std::string>> m_taken;
    std::map<std::string, std::set<std::string>> m_streetNames;
    std::vector<std::string> m_exits;
    std::array<int, 2> m_motorwayTowns{};
    int m_motorwayRow = 0;
    int m_riverColumn = 0;
};

void CopyInto(const std::string& file, const std::string& folder) {
    if (file.empty()) {
        return;
    }
    const std::filesystem::path from(file);
    std::filesystem::copy_file(from, std::filesystem::path(folder) / from.filename(),
                               std::filesystem::copy_options::overwrite_existing);
}

} // namespace

Region GenerateRegion(uint32_t seed, RegionSize size) {
    return RegionBuilder(seed, size).Build();
}

WrittenRegion WriteRegionMap(const std::string& folder, uint32_t seed, RegionSize size) {
    std::filesystem::create_directories(folder);
    WrittenRegion written{GenerateRegion(seed, size), {}};
    {
        // The cache's settings are looked for in the map folder, never in the current one.
        FileCache cache(WideString::FromUtf8((folder + "/KxCacheSettings.ini").c_str()));
        written.map = BuildMap(written.region.sketch, folder, cache, kRegionMapOptions);
        if (!written.region.ferryCourse.empty()) {
            WriteFerryCourseFiles(folder, cache, "rgn", written.region.ferryName,
                                  written.region.ferryCourse);
        }
    }
    // Each layer entry holds a copy of the map data, as the layer connections open it.
    for (const char* layer : kRegionMapLayers) {
        const std::string sub = folder + "/" + layer;
        std::filesystem::create_directories(sub);
        for (const BuiltCountry& country : written.map.countries) {
            for (const std::string* file :
                 {&country.lv1, &country.gcd, &country.gcx, &country.rtg, &country.bdg}) {
                CopyInto(*file, sub);
            }
        }
    }
    // The town layer's copy carries the address index of both countries.
    {
        const std::string town = folder + "/Town.twn";
        CDataAccessManager_Impl manager{WideString::FromUtf8((town + "/none.ini").c_str())};
        std::vector<std::string> bases;
        for (const BuiltCountry& country : written.map.countries) {
            bases.push_back(country.base);
        }
        addressindex::BuildAddressIndex(town, bases, manager,
                                        addressindex::RelationFilesOf(manager));
    }
    WriteSampleMapRoutingFiles(folder);
    const MapUnitsRect r = SampleMapTotalRect(written.map);
    const std::string path = folder + "/map.ini";
    std::ofstream ini(path, std::ios::binary | std::ios::trunc);
    ini << "[MapModel]\r\nVisibleName=Generated region\r\nID=2\r\nVersion.Major=5\r\n"
           "Version.Minor=0\r\nRelease.Day=1\r\nRelease.Month=1\r\nRelease.Year=2024\r\n"
           "\r\n[MapView]\r\nTotalRect="
        << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom << "\r\n";
    if (!ini.flush()) {
        throw std::runtime_error("cannot write " + path);
    }
    return written;
}

} // namespace mapfixture
