#include "testing/builders/MapFixtureBuilder.h"

#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/access/GcdDataAccess.h"
#include "kernel/geoaccess/access/RtgDataAccess.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/cache/FileFrame.h"
#include "testing/writers/BuildingFileWriter.h"
#include "testing/writers/BuildingRecordWriter.h"
#include "testing/writers/FixtureBytes.h"
#include "testing/writers/GcdSectionWriter.h"
#include "testing/writers/MapRecordWriter.h"
#include "testing/writers/NetworkRecordWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <unordered_map>

namespace mapfixture {

namespace {

using Grid = std::pair<int32_t, int32_t>;

// Versions the files are made with: ".lv1" readers of version 1 (use case 0.3.0), ".gcd" of
// use case 1 (region and city records of version 1, house-number groups of version 0, all with
// byte references), ".gcx" of use case 3.
constexpr int32_t kLv1Values[8] = {1, 2, 3, 4, 5, 0x10203, 0x0304, 0x0300};
constexpr int32_t kGcxValues[8] = {0, 0, 0, 0, 0, 0, 0, 0x30000};
// The routing parameter section with the speed table of the network classes.
constexpr int32_t kRoutingParameterSection = 13;

// Every network class: 120 in speed class 0 down to 20 in speed class 7, as a line.
std::vector<fixtures::SpeedRow> SpeedRows() {
    return std::vector<fixtures::SpeedRow>(8, {.x1 = 0, .x2 = 7, .s1 = 120, .s2 = 20});
}

constexpr int32_t kRtgValues[8] = {1, 2, 3, 4, 5, 0x10203, 0x0304, 0x10203};
constexpr int32_t kGcdVersions[4] = {1, 1, 0x100, 1};
constexpr int kGcdRecordVersion = 1;
constexpr int32_t kCommonMetaSection = 17;
constexpr int32_t kCommonDataSetId = 44;
constexpr int32_t kCommonRectangle = 60;
// Region types by administrative level: the country, its states and the districts below them.
constexpr uint8_t kRegionCountry = 3;
constexpr uint8_t kRegionState = 4;
constexpr uint8_t kRegionDistrict = 5;
constexpr uint8_t kCityType = 14;
// A byte-form tile delta that stands for "none".
constexpr int8_t kNoByteDelta = -128;
constexpr uint8_t kPostcodeList = 2;
constexpr uint8_t kTownPointKind = 1;
constexpr uint8_t kLakeCategory = 1;
// A motorway junction point: the extended kind with the junction value.
constexpr uint8_t kJunctionPointKind = 15;
constexpr uint8_t kJunctionPointValue = 100;
// The name-word flags of a line the map renders by: F1 bridge, F2 tunnel, and the one-way
// flags F3 (drivable from the line's last point towards its first only) and F4 (from its first
// point towards its last only). A way's line runs from its first node towards its last, so a
// one-way way carries F4; the renderer's arrow for F4 points from the first point on.
constexpr uint32_t kBridgeFlag = 1U << 25;
constexpr uint32_t kTunnelFlag = 1U << 26;
constexpr uint32_t kOnewayFlag = 1U << 28;
// The junction location code of a link with an exit text: a motorway exit.
constexpr uint8_t kMotorwayExit = 2;
// The marker bytes before a line's sub-texts: an exit text, a built-up area's name.
constexpr char kExitTextMarker = '\x16';
constexpr char kAreaNameMarker = '\x15';
constexpr uint32_t kCountryArea = 1;
// The global area of the ".lv1" that lists the halves of the combined transports.
constexpr uint32_t kCombinedTransportArea = 5;
// The passage bits of a combined transport open for every kind of traffic.
constexpr uint32_t kOpenForAll = 0xFFFFFFFF;
// The connection type of a charged teleporter that is a ferry (not a piggy-back train).
constexpr uint8_t kFerryConnection = 0;
// Between a name variant's text and its language code in a multi-language name.
constexpr char kNameVariantSeparator = '\x07';
// The flags of block 4 for a toll for cars and for trucks.
constexpr uint8_t kCarToll = 0x01;
constexpr uint8_t kTruckToll = 0x02;
constexpr uint8_t kSpeedClass[8] = {7, 6, 5, 4, 3, 2, 1, 1};
// The name type of a line (its value L) by road class: 1 for the most important roads to 7 for
// the least. The street view shows and labels name types 1 to 8 by scale (the motorways from
// afar, the service roads close up); type 0 is drawn at every scale and never labelled.
constexpr uint8_t kNameType[8] = {1, 2, 3, 4, 5, 6, 7, 2};

// The category of a line (its value K) by road class: the road class, but 1 for a motorway,
// since the street view styles the categories from 1 on (highways first) and category 0 has
// no width of its own.
uint8_t LineCategoryOf(RoadClass roadClass) {
    return roadClass == RoadClass::Motorway ? uint8_t{1} : static_cast<uint8_t>(roadClass);
}

uint32_t TileNumber(int32_t column, int32_t row) {
    return static_cast<uint32_t>(column) << 16 | static_cast<uint32_t>(row);
}
int32_t TileOf(int32_t grid) {
    return grid / kTileUnits;
}

void Fail(const std::string& what, const std::string& path, int32_t code) {
    if (code != 0) {
        throw std::runtime_error(what + " of " + path + " failed with " + std::to_string(code));
    }
}

WideString Wide(const std::string& path) {
    return WideString::FromUtf8(path.c_str());
}

// One piece of a way inside one tile and one country.
struct Piece {
    const SketchWay* way = nullptr;
    Grid from{};
    Grid to{};
    double along0 = 0; // share of the way's length before and after the piece
    double along1 = 0;
    uint16_t code = 0;
    std::vector<Grid> bends; // the line's points between from and to
    double length = 0;       // along the line, grid units
};

// The parameters where a segment crosses a grid line x = k (or y = k), strictly inside.
void CutsAt(double a, double b, double step, double offset, std::set<double>& cuts) {
    if (a == b) {
        return;
    }
    const double low = std::min(a, b);
    const double high = std::max(a, b);
    for (double k = std::floor((low - offset) / step) * step + offset; k <= high; k += step) {
        if (k > low && k < high) {
            cuts.insert((k - a) / (b - a));
        }
    }
}

constexpr uint8_t kPassThroughNodeClass = 15;
// A ferry crosses at 36 km/h.
constexpr double kFerryMetresPerSecond = 10.0;

bool IsFerry(const SketchWay& way) {
    return way.roadClass == RoadClass::Ferry;
}

struct Layout {
    const Sketch& sketch;
    const BuildOptions& options;
    // Every node's grid position by its key (SketchNodeKey).
    std::unordered_map<uint32_t, Grid> positions{};
    Grid Position(uint32_t key) const {
        const auto found = positions.find(key);
        if (found == positions.end()) {
            throw std::runtime_error("the sketch has no node " + std::to_string(key));
        }
        return found->second;
    }
    Grid Position(char id) const { return Position(uint32_t{static_cast<unsigned char>(id)}); }
    Grid TownAt(const SketchTown& town) const {
        return town.atKey != 0 ? Position(town.atKey) : Position(town.at);
    }
    Grid JunctionAt(const SketchJunction& junction) const {
        return junction.atKey != 0 ? Position(junction.atKey) : Position(junction.at);
    }
    // The grid x of the border after a country's last column.
    double BorderAfter(int column) const {
        return options.originColumn * double{kTileUnits} + (column + 0.5) * kColumnUnits;
    }
    uint16_t CountryAt(double x) const {
        const double column = (x - options.originColumn * double{kTileUnits}) / kColumnUnits;
        const SketchCountry* country =
            sketch.CountryOfColumn(static_cast<int>(std::lround(column)));
        return country != nullptr ? country->code : 0;
    }
};

std::vector<Piece> CutWays(const Layout& layout) {
    std::vector<Piece> pieces;
    for (const SketchWay& way : layout.sketch.ways) {
        const std::vector<uint32_t> keys = SketchNodeKeys(way.nodes);
        const std::vector<uint32_t> bendKeys = SketchNodeKeys(way.bends);
        std::vector<Grid> points;
        points.reserve(keys.size());
        for (const uint32_t key : keys) {
            points.push_back(layout.Position(key));
        }
        double total = 0;
        for (size_t i = 1; i < points.size(); ++i) {
            total += std::hypot(points[i].first - points[i - 1].first,
                                points[i].second - points[i - 1].second);
        }
        double done = 0;
        // A piece that starts at a bend continues the piece that ends there.
        bool continues = false;
        for (size_t i = 1; i < points.size(); ++i) {
            const Grid a = points[i - 1];
            const Grid b = points[i];
            std::set<double> cuts = {0.0, 1.0};
            CutsAt(a.first, b.first, kTileUnits, 0, cuts);
            CutsAt(a.second, b.second, kTileUnits, 0, cuts);
            for (size_t c = 0; c + 1 < layout.sketch.countries.size(); ++c) {
                const double border = layout.BorderAfter(layout.sketch.countries[c].lastColumn);
                if (border > std::min(a.first, b.first) && border < std::max(a.first, b.first)) {
                    cuts.insert((border - a.first) / (b.first - a.first));
                }
            }
            const double length = std::hypot(b.first - a.first, b.second - a.second);
            auto at = [&](double t) {
                return Grid{
                    static_cast<int32_t>(std::lround(a.first + t * (b.first - a.first))),
                    static_cast<int32_t>(std::lround(a.second + t * (b.second - a.second)))};
            };
            const std::vector<double> ts(cuts.begin(), cuts.end());
            for (size_t k = 1; k < ts.size(); ++k) {
                Piece piece;
                piece.way = &way;
                piece.from = at(ts[k - 1]);
                piece.to = at(ts[k]);
                piece.along0 = total > 0 ? (done + ts[k - 1] * length) / total : 0;
                piece.along1 = total > 0 ? (done + ts[k] * length) / total : 0;
                if (piece.from == piece.to) {
                    // Two cuts that round to one point: the house numbers of the share between
                    // them go to the piece before.
                    if (!pieces.empty() && pieces.back().way == &way) {
                        pieces.back().along1 = piece.along1;
                    }
                    continue;
                }
                piece.code = layout.CountryAt((piece.from.first + piece.to.first) / 2.0);
                piece.length = std::hypot(piece.to.first - piece.from.first,
                                          piece.to.second - piece.from.second);
                if (continues && k == 1) {
                    Piece& before = pieces.back();
                    const auto tile = [](const Grid& p, const Grid& q) {
                        return Grid{TileOf(std::min(p.first, q.first)),
                                    TileOf(std::min(p.second, q.second))};
                    };
                    if (before.way != &way || before.code != piece.code ||
                        tile(before.from, before.to) != tile(piece.from, piece.to)) {
                        throw SketchError(way.line, "a bend must lie inside one tile");
                    }
                    before.bends.push_back(before.to);
                    before.to = piece.to;
                    before.along1 = piece.along1;
                    before.length += piece.length;
                    continue;
                }
                pieces.push_back(piece);
            }
            done += length;
            continues = std::find(bendKeys.begin(), bendKeys.end(), keys[i]) != bendKeys.end();
        }
    }
    return pieces;
}

// A named way of a town: a street the address index lists, with house numbers or without.
bool IsTownStreet(const SketchWay& way) {
    return !way.name.empty() && !way.town.empty();
}

// The house numbers of a side that fall on [along0, along1) of the way.
std::pair<uint16_t, uint16_t> NumbersOf(const HouseNumberRange& range, double along0,
                                        double along1) {
    if (range.first == 0) {
        return {0, 0};
    }
    const int count = std::abs(range.last - range.first) / 2 + 1;
    const int step = range.last >= range.first ? 2 : -2;
    const int begin = static_cast<int>(std::floor(along0 * count + 1e-9));
    const int end =
        along1 >= 1.0 - 1e-9 ? count : static_cast<int>(std::floor(along1 * count + 1e-9));
    if (end <= begin) {
        return {0, 0};
    }
    return {static_cast<uint16_t>(range.first + step * begin),
            static_cast<uint16_t>(range.first + step * (end - 1))};
}

// The tile holding a piece and the offsets of a grid point seen from it (0 to 254).
struct TilePlace {
    int32_t column = 0;
    int32_t row = 0;
};
TilePlace PieceTile(const Piece& piece) {
    return {TileOf(std::min(piece.from.first, piece.to.first)),
            TileOf(std::min(piece.from.second, piece.to.second))};
}
fixtures::Point Offset(const TilePlace& tile, const Grid& point) {
    return {static_cast<uint8_t>(point.first - tile.column * kTileUnits),
            static_cast<uint8_t>(point.second - tile.row * kTileUnits)};
}

struct TileContent {
    std::vector<const Piece*> lines;
    std::vector<const SketchTown*> towns;
    std::vector<const SketchArea*> areas;
    std::vector<const SketchJunction*> junctions;
    // network
    std::vector<Grid> nodes;
    std::vector<std::vector<uint16_t>> references;
    std::vector<std::vector<Grid>> referenceEnds; // per reference: the link's other end
    std::vector<fixtures::NetworkLink> links;
    std::vector<uint8_t> formsOfWay;    // per link
    std::vector<uint8_t> locationCodes; // per link: route description field 11
    std::vector<uint8_t> shaped;        // per link: route description field 15 (line has bends)
};

using Tiles = std::map<uint32_t, TileContent>;

// Writes bytes over a section of a closed file, growing the section when needed.
void WriteSections(FileCache& cache, const std::string& path,
                   const std::map<int32_t, std::vector<uint8_t>>& sections,
                   const std::map<int32_t, int32_t>& patchOffsets = {}) {
    FileFrame frame(false, &cache);
    Fail("opening the frame", path, frame.Open(Wide(path)));
    for (const auto& [id, bytes] : sections) {
        const auto patch = patchOffsets.find(id);
        int32_t at = frame.GetSectionOffset(id);
        if (at < 0 && patch == patchOffsets.end()) {
            Fail("adding a section", path,
                 frame.CreateSection(id, static_cast<int32_t>(bytes.size())));
            at = frame.GetSectionOffset(id);
        }
        if (patch != patchOffsets.end()) {
            at += patch->second;
        } else if (frame.GetSectionEnd(id) - at < static_cast<int32_t>(bytes.size())) {
            Fail("growing a section", path,
                 frame.ResizeSection(id, static_cast<int32_t>(bytes.size())));
            at = frame.GetSectionOffset(id);
        }
        Fail("writing a section", path,
             cache.WriteBytes(frame.GetFileId(), bytes.data(), at,
                              static_cast<int32_t>(bytes.size())));
    }
    Fail("committing", path, frame.Commit());
    Fail("closing", path, frame.Close());
}

// The description vector (section 12) and data (section 11) of a routing data file whose
// tiles are all of category 0, one record per tile in running-index order: {0, count,
// categories, 0}, the category bounds, one offset of a length-prefixed record per tile and
// the spare entry.
struct DescriptionSections {
    std::vector<uint8_t> vector;
    std::vector<uint8_t> data;
};
DescriptionSections BuildDescriptionSections(const std::vector<std::vector<uint8_t>>& records,
                                             uint32_t categories) {
    DescriptionSections sections;
    std::vector<uint32_t> offsets;
    for (const std::vector<uint8_t>& record : records) {
        offsets.push_back(static_cast<uint32_t>(sections.data.size()));
        fixtures::AppendLE(sections.data, record.size(), 2);
        sections.data.insert(sections.data.end(), record.begin(), record.end());
    }
    fixtures::AppendLE(sections.vector, 0, 4);
    fixtures::AppendLE(sections.vector, records.size(), 4);
    fixtures::AppendLE(sections.vector, categories, 4);
    fixtures::AppendLE(sections.vector, 0, 4);
    for (uint32_t k = 0; k < categories; ++k) {
        fixtures::AppendLE(sections.vector, sections.data.size(), 4);
    }
    for (uint32_t offset : offsets) {
        fixtures::AppendLE(sections.vector, offset, 4);
    }
    fixtures::AppendLE(sections.vector, 0, 4);
    return sections;
}

// The country code and tile rectangle that the common meta information is created without.
std::vector<uint8_t> CommonMetaPatch(uint16_t code, const std::array<int32_t, 4>& rectangle) {
    std::vector<uint8_t> bytes;
    fixtures::AppendLE(bytes, code, 4);
    bytes.resize(kCommonRectangle - kCommonDataSetId, 0);
    for (int32_t value : rectangle) {
        fixtures::AppendLE(bytes, static_cast<uint32_t>(value), 4);
    }
    return bytes;
}

// The ISO two-letter and vehicle codes of the countries the sketches draw, by their
// three-letter base name; any other country takes its base's first two letters for both.
std::pair<std::string, std::string> CountryCodes(const std::string& iso3) {
    static const std::map<std::string, std::pair<std::string, std::string>> known = {
        {"AUT", {"AT", "A"}},  {"BEL", {"BE", "B"}},  {"CHE", {"CH", "CH"}}, {"DEU", {"DE", "D"}},
        {"DNK", {"DK", "DK"}}, {"FRA", {"FR", "F"}},  {"GBR", {"GB", "GB"}}, {"ITA", {"IT", "I"}},
        {"NLD", {"NL", "NL"}}, {"POL", {"PL", "PL"}}, {"SWE", {"SE", "S"}},
    };
    const auto found = known.find(iso3);
    return found != known.end() ? found->second : std::pair(iso3.substr(0, 2), iso3.substr(0, 2));
}

// The country record: the country id, two further numbers, the code texts ISO3, ISO2, vehicle
// code, dialling code (the country id) and ISO2 again, then the name and an empty second name.
std::vector<uint8_t> CountryRecord(const SketchCountry& country) {
    std::vector<uint8_t> bytes = {0};
    fixtures::AppendLE(bytes, country.code, 2);
    fixtures::AppendLE(bytes, 0, 2);
    fixtures::AppendLE(bytes, 0, 2);
    const size_t widths[5] = {3, 2, 3, 5, 2};
    const std::string upper = [&] {
        std::string text = country.base;
        std::transform(text.begin(), text.end(), text.begin(),
                       [](char c) { return static_cast<char>(std::toupper(c)); });
        return text;
    }();
    const auto [iso2, vehicle] = CountryCodes(upper);
    const std::string codes[5] = {upper, iso2, vehicle, std::to_string(country.code), iso2};
    for (size_t i = 0; i < 5; ++i) {
        std::string field = codes[i].substr(0, widths[i]);
        field.resize(widths[i], '\0');
        bytes.insert(bytes.end(), field.begin(), field.end());
    }
    fixtures::AppendLE(bytes, country.name.size(), 2);
    bytes.insert(bytes.end(), country.name.begin(), country.name.end());
    fixtures::AppendLE(bytes, 0, 2);
    return bytes;
}

class CountryWriter {
public:
    // owners: the countries whose pieces end at each point.
    CountryWriter(const Layout& layout, const SketchCountry& country, FileCache& cache,
                  const std::string& folder, const std::map<Grid, std::set<uint16_t>>& owners)
        : m_layout(layout), m_country(country), m_cache(cache), m_owners(owners) {
        m_built.code = country.code;
        m_built.base = country.base;
        const std::string base = folder + "/" + country.base;
        m_built.lv1 = base + ".lv1";
        m_built.gcd = base + ".gcd";
        m_built.gcx = base + ".gcx";
        m_built.rtg = base + ".rtg";
    }

    BuiltCountry Write(const std::vector<Piece>& pieces) {
        Collect(pieces);
        WriteBuildings();
        WriteLv1();
        WriteGcx();
        WriteGcd();
        WriteRtg();
        return m_built;
    }

private:
    // Each building rectangle cut at the tile borders into one record per tile, in tile-local
    // building units (256 per map unit).
    void WriteBuildings() {
        constexpr int32_t kBuildingUnits = 256;
        constexpr uint8_t kNameValue = 3;
        // The records by tile, each with the index of its building's name in `names` (-1 for
        // none).
        std::map<uint32_t, std::vector<std::pair<fixtures::BuildingRecord, int32_t>>> tiles;
        std::vector<std::string> names;
        for (const SketchBuilding& building : m_layout.sketch.buildings) {
            const std::vector<uint32_t> corners = SketchNodeKeys(building.corners);
            const Grid a = m_layout.Position(corners.at(0));
            const Grid b = m_layout.Position(corners.at(1));
            if (m_layout.CountryAt(a.first) != m_country.code) {
                continue;
            }
            const int32_t x0 = std::min(a.first, b.first);
            const int32_t x1 = std::max(a.first, b.first);
            const int32_t y0 = std::min(a.second, b.second);
            const int32_t y1 = std::max(a.second, b.second);
            int32_t name = -1;
            if (!building.name.empty()) {
                name = static_cast<int32_t>(names.size());
                names.push_back(building.name);
            }
            for (int32_t column = TileOf(x0); column <= TileOf(x1); ++column) {
                for (int32_t row = TileOf(y0); row <= TileOf(y1); ++row) {
                    const int32_t left = std::max(x0, column * kTileUnits) - column * kTileUnits;
                    const int32_t right =
                        std::min(x1, (column + 1) * kTileUnits) - column * kTileUnits;
                    const int32_t bottom = std::max(y0, row * kTileUnits) - row * kTileUnits;
                    const int32_t top = std::min(y1, (row + 1) * kTileUnits) - row * kTileUnits;
                    if (left >= right || bottom >= top) {
                        continue; // the rectangle only touches this tile
                    }
                    fixtures::BuildingRecord record;
                    record.values = {{1, building.type, 1}};
                    record.form = 3;
                    record.baseX = static_cast<uint16_t>(left * kBuildingUnits);
                    record.baseY = static_cast<uint16_t>(bottom * kBuildingUnits);
                    const auto width = static_cast<uint16_t>((right - left) * kBuildingUnits);
                    const auto height = static_cast<uint16_t>((top - bottom) * kBuildingUnits);
                    record.offsets = {{0, 0}, {width, 0}, {width, height}, {0, height}};
                    record.heights.assign(record.offsets.size(), 0);
                    tiles[TileNumber(column, row)].emplace_back(record, name);
                }
            }
        }
        if (tiles.empty()) {
            return;
        }
        // A record's values hold until a later record changes them: with names in the file,
        // a building without one says so.
        constexpr int32_t kNoName = 999999999;
        const auto payloads = [&tiles, &names](const std::vector<int32_t>& offsets) {
            fixtures::BuildingTiles out;
            for (const auto& [number, named] : tiles) {
                std::vector<fixtures::BuildingRecord> records;
                for (auto [record, name] : named) {
                    if (!names.empty()) {
                        record.values.push_back(
                            {kNameValue, name >= 0 ? offsets[static_cast<size_t>(name)] : kNoName,
                             4});
                    }
                    records.push_back(std::move(record));
                }
                out[number] = fixtures::BuildBuildingTile(records);
            }
            return out;
        };
        m_built.bdg = m_built.lv1.substr(0, m_built.lv1.size() - 4) + ".bdg";
        fixtures::WriteBuildingFile(m_cache, m_built.bdg,
                                    m_layout.options.pagedBuildings
                                        ? fixtures::BuildingFileClass::Paged
                                        : fixtures::BuildingFileClass::Classic,
                                    names, payloads);
    }

    void Collect(const std::vector<Piece>& pieces) {
        for (const Piece& piece : pieces) {
            if (piece.code != m_country.code) {
                continue;
            }
            const TilePlace place = PieceTile(piece);
            TileContent& tile = m_tiles[TileNumber(place.column, place.row)];
            tile.lines.push_back(&piece);
            if (IsFerry(*piece.way)) {
                continue; // drawn as a line; the network joins its ports by a connection
            }
            const uint32_t number = TileNumber(place.column, place.row);
            fixtures::NetworkLink link;
            auto end = [&](const Grid& point, const Grid& other, uint8_t& step, uint16_t& node) {
                const int32_t dx = TileOf(point.first) - place.column;
                const int32_t dy = TileOf(point.second) - place.row;
                step = static_cast<uint8_t>(dx == 0 ? (dy == 0 ? 0 : 3) : (dy == 0 ? 1 : 2));
                const auto [owner, index] = Node(point);
                // Seen from the node's tile, the link lies at x - 1 / y - 1 where the node lies
                // at x + 1 / y + 1.
                m_tiles[owner].references[index].push_back(fixtures::LinkReference(
                    static_cast<uint16_t>(m_tiles[number].links.size()), step));
                m_tiles[owner].referenceEnds[index].push_back(other);
                node = index;
            };
            end(piece.from, piece.to, link.stepA, link.nodeA);
            end(piece.to, piece.from, link.stepB, link.nodeB);
            const SketchWay& way = *piece.way;
            link.networkClass = static_cast<uint8_t>(way.roadClass);
            link.speedClass = kSpeedClass[static_cast<size_t>(way.roadClass)];
            link.toll = way.toll;
            if (way.toll) {
                link.tollFlags = way.truckToll ? kCarToll | kTruckToll : kCarToll;
            }
            link.ramp = way.ramp;
            link.urban = !way.builtUpArea.empty();
            if (way.speedLimit != 0) {
                // A record of the short kind: the limit in its third byte.
                link.extraSpeedLimits.push_back({0, 0, way.speedLimit});
            }
            link.residentsOnly = way.residents;
            if (way.routingFlags != 0) {
                link.routingFlags = way.routingFlags;
            }
            link.carBlocking =
                static_cast<uint8_t>(way.closed >= 0 ? way.closed : (way.oneway ? 2 : 0));
            link.length =
                static_cast<uint32_t>(std::lround(piece.length * m_layout.options.lengthScale));
            m_tiles[number].links.push_back(link);
            m_tiles[number].formsOfWay.push_back(way.formOfWay);
            m_tiles[number].locationCodes.push_back(way.exitText.empty() ? 0 : kMotorwayExit);
            m_tiles[number].shaped.push_back(piece.bends.empty() ? 0 : 1);
            ++m_built.links;
        }
        // Every port of a ferry in this country is a node, whether or not a road ends there.
        for (const FerryPort& port : FerryPorts()) {
            Node(port.at);
        }
        for (const SketchTown& town : m_layout.sketch.towns) {
            if (town.country == m_country.code) {
                const Grid at = m_layout.TownAt(town);
                m_tiles[TileNumber(TileOf(at.first), TileOf(at.second))].towns.push_back(&town);
            }
        }
        for (const SketchJunction& junction : m_layout.sketch.junctions) {
            const Grid at = m_layout.JunctionAt(junction);
            if (m_layout.CountryAt(at.first) == m_country.code) {
                m_tiles[TileNumber(TileOf(at.first), TileOf(at.second))].junctions.push_back(
                    &junction);
            }
        }
        for (const SketchArea& area : m_layout.sketch.areas) {
            std::set<uint32_t> tiles;
            const std::vector<uint32_t> keys = SketchNodeKeys(area.nodes);
            for (const uint32_t key : keys) {
                const Grid at = m_layout.Position(key);
                tiles.insert(TileNumber(TileOf(at.first), TileOf(at.second)));
            }
            if (tiles.size() != 1) {
                throw SketchError(area.line, "the area crosses a tile border");
            }
            const Grid first = m_layout.Position(keys.at(0));
            if (m_layout.CountryAt(first.first) == m_country.code) {
                m_tiles[*tiles.begin()].areas.push_back(&area);
            }
        }
        for (const auto& [number, tile] : m_tiles) {
            m_built.tiles.push_back(number);
            for (size_t i = 0; i < tile.nodes.size(); ++i) {
                m_built.nodes.push_back(
                    {number, static_cast<uint16_t>(i), tile.nodes[i].first, tile.nodes[i].second});
            }
        }
    }

    // One end of a ferry in this country: its port, the port at the other end, the country
    // of that port and the crossing's length (metres) and duration (seconds).
    struct FerryPort {
        Grid at{};
        Grid other{};
        uint16_t otherCountry = 0;
        uint32_t length = 0;
        uint32_t duration = 0;
    };
    std::vector<FerryPort> FerryPorts() const {
        std::vector<FerryPort> ports;
        for (const SketchWay& way : m_layout.sketch.ways) {
            if (!IsFerry(way) || way.nodes.size() < 2) {
                continue;
            }
            const std::vector<uint32_t> keys = SketchNodeKeys(way.nodes);
            double units = 0;
            for (size_t i = 1; i < keys.size(); ++i) {
                const Grid a = m_layout.Position(keys[i - 1]);
                const Grid b = m_layout.Position(keys[i]);
                units += std::hypot(b.first - a.first, b.second - a.second);
            }
            const auto length =
                static_cast<uint32_t>(std::lround(units * m_layout.options.lengthScale));
            const auto duration = static_cast<uint32_t>(
                std::max<long>(1, std::lround(length / kFerryMetresPerSecond)));
            const Grid first = m_layout.Position(keys.front());
            const Grid last = m_layout.Position(keys.back());
            for (const auto& [at, other] : {std::pair{first, last}, std::pair{last, first}}) {
                if (m_layout.CountryAt(at.first) == m_country.code) {
                    ports.push_back({at, other, m_layout.CountryAt(other.first), length, duration});
                }
            }
        }
        return ports;
    }

    // The ferries whose first and last node lie in two countries, one of them this one.
    std::vector<const SketchWay*> CrossingFerries() const {
        std::vector<const SketchWay*> ferries;
        for (const SketchWay& way : m_layout.sketch.ways) {
            if (way.roadClass != RoadClass::Ferry || way.nodes.size() < 2) {
                continue;
            }
            const std::vector<uint32_t> keys = SketchNodeKeys(way.nodes);
            const uint16_t first = m_layout.CountryAt(m_layout.Position(keys.front()).first);
            const uint16_t last = m_layout.CountryAt(m_layout.Position(keys.back()).first);
            if (first != last && (first == m_country.code || last == m_country.code)) {
                ferries.push_back(&way);
            }
        }
        return ferries;
    }

    // This country's half of a crossing ferry: its own end (L and P) and the other country's
    // end (Q); the two halves pair into one link per direction.
    fixtures::CombinedTransportRecord FerryHalf(const SketchWay& ferry, uint32_t name) const {
        const std::vector<uint32_t> keys = SketchNodeKeys(ferry.nodes);
        Grid own = m_layout.Position(keys.front());
        Grid other = m_layout.Position(keys.back());
        if (m_layout.CountryAt(own.first) != m_country.code) {
            std::swap(own, other);
        }
        const TilePlace ownTile{TileOf(own.first), TileOf(own.second)};
        const TilePlace otherTile{TileOf(other.first), TileOf(other.second)};
        const fixtures::Point ownAt = Offset(ownTile, own);
        const fixtures::Point otherAt = Offset(otherTile, other);
        fixtures::CombinedTransportRecord half;
        half.tileL = TileNumber(ownTile.column, ownTile.row);
        half.offsetL[0] = ownAt.first;
        half.offsetL[1] = ownAt.second;
        half.tileP = half.tileL;
        half.offsetP[0] = ownAt.first;
        half.offsetP[1] = ownAt.second;
        half.dataSetQ = static_cast<int16_t>(m_layout.CountryAt(other.first));
        half.tileQ = TileNumber(otherTile.column, otherTile.row);
        half.offsetQ[0] = otherAt.first;
        half.offsetQ[1] = otherAt.second;
        half.name2 = name;
        half.passage = kOpenForAll;
        return half;
    }

    const SketchTown* FindTown(const std::string& name) const {
        for (const SketchTown& town : m_layout.sketch.towns) {
            if (town.name == name && town.country == m_country.code) {
                return &town;
            }
        }
        return nullptr;
    }

    // The banned turns of the sketch at a node: the positions, in the node's references, of
    // the link towards the turn's first node and of the link towards its third.
    std::vector<fixtures::BannedTurn> BannedTurnsAt(const TileContent& tile, size_t node) const {
        std::vector<fixtures::BannedTurn> turns;
        const Grid& at = tile.nodes[node];
        const auto towards = [&](const Grid& target) -> int {
            const std::vector<Grid>& ends = tile.referenceEnds[node];
            for (size_t k = 0; k < ends.size(); ++k) {
                const int64_t vx = ends[k].first - at.first;
                const int64_t vy = ends[k].second - at.second;
                const int64_t wx = target.first - at.first;
                const int64_t wy = target.second - at.second;
                if (vx * wy - vy * wx == 0 && vx * wx + vy * wy > 0) {
                    return static_cast<int>(k);
                }
            }
            return -1;
        };
        for (const SketchTurn& turn : m_layout.sketch.turns) {
            if (m_layout.Position(turn.via) != at) {
                continue;
            }
            const int first = towards(m_layout.Position(turn.from));
            const int second = towards(m_layout.Position(turn.to));
            if (first < 0 || second < 0) {
                throw SketchError(turn.line, "a turn's nodes must be joined by ways at its middle");
            }
            turns.push_back({static_cast<uint8_t>(first), static_cast<uint8_t>(second), 0});
        }
        return turns;
    }

    // The tile and index of the node at a grid point, made on first use.
    std::pair<uint32_t, uint16_t> Node(const Grid& point) {
        const uint32_t number = TileNumber(TileOf(point.first), TileOf(point.second));
        TileContent& tile = m_tiles[number];
        const auto found = std::find(tile.nodes.begin(), tile.nodes.end(), point);
        if (found != tile.nodes.end()) {
            return {number, static_cast<uint16_t>(found - tile.nodes.begin())};
        }
        tile.nodes.push_back(point);
        tile.references.emplace_back();
        tile.referenceEnds.emplace_back();
        return {number, static_cast<uint16_t>(tile.nodes.size() - 1)};
    }

    std::array<int32_t, 4> Rectangle() const {
        std::array<int32_t, 4> r = {0xFFFF, 0, 0, 0xFFFF}; // left, top, right, bottom
        for (const auto& [number, tile] : m_tiles) {
            const int32_t column = static_cast<int32_t>(number >> 16);
            const int32_t row = static_cast<int32_t>(number & 0xFFFF);
            r[0] = std::min(r[0], column);
            r[1] = std::max(r[1], row);
            r[2] = std::max(r[2], column);
            r[3] = std::min(r[3], row);
        }
        return r;
    }

    void WriteLv1() {
        const std::string& path = m_built.lv1;
        const std::vector<uint8_t> record = CountryRecord(m_country);
        SCreateParams params;
        params.nTiles = static_cast<int32_t>(m_tiles.size()) + 4;
        params.nTileDataBytes = 1024;
        params.nPool0Bytes = 256;
        params.bReserveEmpty = 1;
        params.nGlobalDataBytes = static_cast<int32_t>(record.size()) + 64;
        params.nGlobalAreas = 2;
        for (const auto& [number, tile] : m_tiles) {
            params.nTileDataBytes += 64 + 40 * static_cast<int32_t>(tile.lines.size()) +
                                     16 * static_cast<int32_t>(tile.towns.size());
            for (const Piece* piece : tile.lines) {
                params.nPool0Bytes += static_cast<int32_t>(piece->way->name.size()) + 2;
            }
            for (const SketchTown* town : tile.towns) {
                params.nPool0Bytes += static_cast<int32_t>(town->name.size()) + 2;
            }
            for (const SketchJunction* junction : tile.junctions) {
                params.nTileDataBytes += 16;
                params.nPool0Bytes += static_cast<int32_t>(junction->name.size()) + 2;
            }
            for (const SketchArea* area : tile.areas) {
                params.nTileDataBytes += 16 + 2 * static_cast<int32_t>(area->nodes.size());
                params.nPool0Bytes += static_cast<int32_t>(area->name.size()) + 2;
            }
        }
        const std::vector<const SketchWay*> ferries = CrossingFerries();
        if (!ferries.empty()) {
            params.nGlobalAreas += 1;
            params.nGlobalDataBytes += 64 + 64 * static_cast<int32_t>(ferries.size());
        }
        CDataAccess access(dataaccessflags::Writable, &m_cache);
        Fail("creating", path, access.Create(Wide(path), params, kLv1Values));
        Fail("accessing", path, access.Access());
        const std::array<int32_t, 4> rectangle = Rectangle();
        SMetaRecord& meta = access.GetMetaInfo().MutableRecord();
        meta.dataSetId = m_country.code;
        meta.minTileX = rectangle[0];
        meta.maxTileY = rectangle[1];
        meta.maxTileX = rectangle[2];
        meta.minTileY = rectangle[3];
        Fail("saving the meta information", path, access.GetMetaInfo().Save());
        Fail("adding the country record", path,
             access.GetGlobalInfo().AddArea(kCountryArea, record.data(),
                                            record.data() + record.size()));
        StringPool& pool = access.GetStringPool(0);
        auto name = [&](const std::string& text) -> std::optional<uint32_t> {
            if (text.empty()) {
                return std::nullopt;
            }
            return static_cast<uint32_t>(pool.InsertString(text));
        };
        if (!ferries.empty()) {
            std::vector<std::vector<uint8_t>> halves;
            for (const SketchWay* ferry : ferries) {
                // The link's name as one name variant of the default language (48, "0"), and
                // its English one (50, "2") when it has one.
                std::string variant = ferry->name + kNameVariantSeparator + "0";
                if (!ferry->englishName.empty()) {
                    variant +=
                        kNameVariantSeparator + ferry->englishName + kNameVariantSeparator + "2";
                }
                halves.push_back(fixtures::CombinedTransportBytes(
                    FerryHalf(*ferry, static_cast<uint32_t>(pool.InsertString(variant)))));
            }
            const std::vector<uint8_t> block = fixtures::CombinedTransportBlock(halves);
            Fail("adding the combined transports", path,
                 access.GetGlobalInfo().AddArea(kCombinedTransportArea, block.data(),
                                                block.data() + block.size()));
        }
        for (const auto& [number, tile] : m_tiles) {
            const TilePlace place{static_cast<int32_t>(number >> 16),
                                  static_cast<int32_t>(number & 0xFFFF)};
            std::vector<uint8_t> areas;
            for (const SketchArea* area : tile.areas) {
                fixtures::AreaRecord encoded{};
                encoded.r = kLakeCategory;
                encoded.s = static_cast<uint8_t>(area->type);
                encoded.t = area->filled;
                encoded.name = name(area->name);
                for (const uint32_t key : SketchNodeKeys(area->nodes)) {
                    encoded.points.push_back(Offset(place, m_layout.Position(key)));
                }
                const std::vector<uint8_t> bytes = fixtures::EncodeArea(encoded, 1);
                areas.insert(areas.end(), bytes.begin(), bytes.end());
            }
            std::vector<uint8_t> lines;
            for (const Piece* piece : tile.lines) {
                const SketchWay& way = *piece->way;
                fixtures::LineRecordV1 line{};
                line.k = LineCategoryOf(way.roadClass);
                line.l = kNameType[static_cast<size_t>(way.roadClass)];
                line.points = {Offset(place, piece->from)};
                for (const Grid& bend : piece->bends) {
                    line.points.push_back(Offset(place, bend));
                }
                line.points.push_back(Offset(place, piece->to));
                // A way with an English name carries both, as the default language's text
                // (48, "0") and the English one (50, "2").
                line.nameWord =
                    way.englishName.empty() || way.name.empty()
                        ? name(way.name)
                        : name(way.name + kNameVariantSeparator + "0" + kNameVariantSeparator +
                               way.englishName + kNameVariantSeparator + "2");
                if (line.nameWord) {
                    *line.nameWord |= (way.bridge ? kBridgeFlag : 0U) |
                                      (way.tunnel ? kTunnelFlag : 0U) |
                                      (way.oneway ? kOnewayFlag : 0U);
                }
                // The exit text and the built-up area's name are the line's sub-texts: the exit
                // text of kind 0 (after the byte 22), the area name of kind 6 (after 21).
                std::string subTexts;
                if (!way.exitText.empty()) {
                    subTexts += kExitTextMarker + way.exitText;
                }
                if (!way.builtUpArea.empty()) {
                    subTexts += kAreaNameMarker + way.builtUpArea;
                }
                if (!subTexts.empty()) {
                    line.extended = true;
                    line.subText = static_cast<uint32_t>(pool.InsertString(subTexts));
                }
                const auto left = NumbersOf(way.left, piece->along0, piece->along1);
                const auto right = NumbersOf(way.right, piece->along0, piece->along1);
                if (left.first != 0 || right.first != 0) {
                    // Two sides of 16-bit values, the A side (right of the line's direction)
                    // first, then the B side (left); with the parity flag, so that a range of
                    // odd or of even numbers interpolates to numbers of its kind.
                    std::vector<uint8_t> numbers = {0x80 | 0x40 | 8};
                    for (uint16_t value : {right.first, right.second, left.first, left.second}) {
                        fixtures::AppendLE(numbers, value, 2);
                    }
                    line.houseNumbers = numbers;
                } else if (IsTownStreet(way)) {
                    // The house-number byte without numbers: one range that carries only the
                    // street's town and key, so a street without numbers is indexed as well.
                    line.houseNumbers = std::vector<uint8_t>{0x80};
                }
                const std::vector<uint8_t> bytes = fixtures::EncodeLineV1(line);
                lines.insert(lines.end(), bytes.begin(), bytes.end());
            }
            std::vector<uint8_t> points;
            for (const SketchTown* town : tile.towns) {
                const fixtures::Point at = Offset(place, m_layout.TownAt(*town));
                const std::vector<uint8_t> bytes = fixtures::EncodePoint(
                    {.level = static_cast<uint8_t>(town->townClass),
                     .kind = kTownPointKind,
                     .nameWord = static_cast<uint32_t>(pool.InsertString(town->name)),
                     .column = at.first,
                     .row = at.second});
                points.insert(points.end(), bytes.begin(), bytes.end());
            }
            for (const SketchJunction* junction : tile.junctions) {
                const fixtures::Point at = Offset(place, m_layout.JunctionAt(*junction));
                const std::vector<uint8_t> bytes = fixtures::EncodePoint(
                    {.level = 0,
                     .kind = kJunctionPointKind,
                     .nameWord = static_cast<uint32_t>(pool.InsertString(junction->name)),
                     .column = at.first,
                     .row = at.second,
                     .extra = kJunctionPointValue});
                points.insert(points.end(), bytes.begin(), bytes.end());
            }
            std::vector<uint8_t> block;
            fixtures::AppendLE(block, 4 + areas.size(), 2);
            fixtures::AppendLE(block, 4 + areas.size() + lines.size(), 2);
            block.insert(block.end(), areas.begin(), areas.end());
            block.insert(block.end(), lines.begin(), lines.end());
            block.insert(block.end(), points.begin(), points.end());
            Fail("inserting a tile", path,
                 access.GetTileSet().InsertTile(number, block.data(),
                                                static_cast<int32_t>(block.size())));
        }
        Fail("leaving", path, access.Unaccess());
        Fail("committing", path, access.Commit());
        access.Close();
        WriteSections(m_cache, path,
                      {{kCommonMetaSection, CommonMetaPatch(m_country.code, rectangle)}},
                      {{kCommonMetaSection, kCommonDataSetId}});
    }

    // A crossing where two differently named ways meet at a node: the two line records of
    // the node's tile that end there.
    void WriteGcx() {
        const std::string& path = m_built.gcx;
        std::map<uint32_t, std::vector<fixtures::CrossingRecord>> crossings;
        for (const auto& [number, tile] : m_tiles) {
            const TilePlace place{static_cast<int32_t>(number >> 16),
                                  static_cast<int32_t>(number & 0xFFFF)};
            for (const Grid& node : tile.nodes) {
                std::vector<std::pair<std::string, uint16_t>> named;
                for (size_t i = 0; i < tile.lines.size(); ++i) {
                    const Piece& piece = *tile.lines[i];
                    if ((piece.from == node || piece.to == node) && !piece.way->name.empty() &&
                        std::none_of(named.begin(), named.end(), [&](const auto& entry) {
                            return entry.first == piece.way->name;
                        })) {
                        named.emplace_back(piece.way->name, static_cast<uint16_t>(i));
                    }
                }
                if (named.size() >= 2) {
                    const fixtures::Point at = Offset(place, node);
                    crossings[number].push_back(
                        {at.first, at.second, named[0].second, named[1].second});
                    ++m_built.crossings;
                }
            }
        }
        SCreateParams params;
        params.nTiles = static_cast<int32_t>(crossings.size()) + 2;
        params.nTileDataBytes = 16;
        for (const auto& [number, records] : crossings) {
            params.nTileDataBytes += 8 + 6 * static_cast<int32_t>(records.size());
        }
        CGcxDataAccess access(&m_cache, dataaccessflags::Writable);
        Fail("creating", path, access.Create(Wide(path), params, kGcxValues));
        Fail("accessing", path, access.Access());
        for (const auto& [number, records] : crossings) {
            const std::vector<uint8_t> bytes = fixtures::EncodeCrossings(records);
            Fail("inserting a tile", path,
                 access.GetTileSet().InsertTile(number, bytes.data(),
                                                static_cast<int32_t>(bytes.size())));
        }
        Fail("leaving", path, access.Unaccess());
        Fail("committing", path, access.Commit());
        access.Close();
    }

    // Regions (country, states, districts) in the tile of the country's first town, towns in
    // their own tiles with the state as parent and the district as second reference.
    void WriteGcd() {
        const std::string& path = m_built.gcd;
        std::vector<const SketchTown*> towns;
        for (const SketchTown& town : m_layout.sketch.towns) {
            if (town.country == m_country.code) {
                towns.push_back(&town);
            }
        }
        SGcdCreateParams create;
        create.path = Wide(path);
        // A tile entry per tile with towns, regions or house-number groups, and a few spare.
        size_t tilesWithData = towns.size() + 1;
        for (const auto& entry : m_tiles) {
            tilesWithData += entry.second.lines.empty() ? 0 : 1;
        }
        create.params.nTiles = static_cast<int32_t>(std::max(towns.size() + 4, tilesWithData));
        create.params.nTileDataBytes = 256 + 128 * static_cast<int32_t>(towns.size());
        for (const auto& [number, tile] : m_tiles) {
            create.params.nTileDataBytes += 64 + 32 * static_cast<int32_t>(tile.lines.size());
        }
        create.params.nPool0Bytes = 256 + static_cast<int32_t>(m_country.name.size());
        create.params.bReserveEmpty = 1;
        create.params.nGlobalDataBytes = 64;
        create.params.nGlobalAreas = 2;
        for (const SketchTown* town : towns) {
            create.params.nPool0Bytes +=
                static_cast<int32_t>(town->name.size() + town->state.size() +
                                     town->district.size() + 6 + 9 * town->postcodes.size());
        }
        std::memcpy(create.metaBlock, "map fixture gcd.", 16);
        for (int i = 0; i < 4; ++i) {
            for (int b = 0; b < 4; ++b) {
                create.metaBlock[16 + 4 * i + b] = static_cast<uint8_t>(kGcdVersions[i] >> (8 * b));
            }
        }
        CGcdDataAccess access(&m_cache, false);
        Fail("creating", path, access.Create(create));
        Fail("accessing", path, access.Access());
        StringPool& pool = access.GetStringPool();
        auto text = [&](const std::string& value) {
            return static_cast<uint32_t>(pool.InsertString(value));
        };
        const Grid home = towns.empty() ? Grid{m_layout.options.originColumn * kTileUnits,
                                               m_layout.options.originRow * kTileUnits}
                                        : m_layout.TownAt(*towns.front());
        const TilePlace homeTile{TileOf(home.first), TileOf(home.second)};
        const fixtures::Point homeAt = Offset(homeTile, home);
        const fixtures::ByteReference none{kNoByteDelta, 0, 0};
        std::map<uint32_t, std::vector<uint8_t>> regionBytes;
        std::vector<uint8_t>& regions = regionBytes[TileNumber(homeTile.column, homeTile.row)];
        std::map<std::string, uint16_t> states;
        std::map<std::string, uint16_t> districts;
        // The regions are numbered after the cities of their tile: a city's parent reference
        // names a region or a city by tile and number, and no region may read as a city.
        const auto homeCities = static_cast<uint16_t>(
            std::count_if(towns.begin(), towns.end(), [&](const SketchTown* town) {
                const Grid at = m_layout.TownAt(*town);
                return TileOf(at.first) == homeTile.column && TileOf(at.second) == homeTile.row;
            }));
        uint16_t count = homeCities;
        auto addRegion = [&](uint8_t type, uint8_t level, const std::string& name,
                             const fixtures::ByteReference& parent) {
            fixtures::RegionRecord record{};
            record.x = homeAt.first;
            record.y = homeAt.second;
            record.type = type;
            record.level = level;
            record.parent = parent;
            record.own = {0, 0, count};
            record.name = text(name);
            const std::vector<uint8_t> bytes =
                fixtures::RegionRecordBytes(record, kGcdRecordVersion);
            regions.insert(regions.end(), bytes.begin(), bytes.end());
            return count++;
        };
        const uint16_t countryIndex = addRegion(kRegionCountry, 0, m_country.name, none);
        for (const SketchTown* town : towns) {
            if (!town->state.empty() && !states.count(town->state)) {
                states[town->state] = addRegion(kRegionState, 1, town->state, {0, 0, countryIndex});
            }
        }
        for (const SketchTown* town : towns) {
            if (!town->district.empty() && !districts.count(town->district)) {
                const uint16_t parent = town->state.empty() ? countryIndex : states.at(town->state);
                districts[town->district] =
                    addRegion(kRegionDistrict, 2, town->district, {0, 0, parent});
            }
        }
        std::map<uint32_t, std::vector<uint8_t>> cityBytes;
        std::map<uint32_t, uint16_t> citiesInTile;
        std::map<std::string, std::pair<TilePlace, uint16_t>> cityOf;
        for (const SketchTown* town : towns) {
            const Grid at = m_layout.TownAt(*town);
            const TilePlace tile{TileOf(at.first), TileOf(at.second)};
            const fixtures::Point offset = Offset(tile, at);
            fixtures::CityRecord record{};
            record.x = offset.first;
            record.y = offset.second;
            record.type = kCityType;
            record.level = 3;
            // The parent reference names the region a main city lies in (its district, else
            // its state; none without either) and, for a city within another, that city.
            record.parent = {kNoByteDelta, kNoByteDelta, 0};
            const auto region =
                !town->district.empty() ? districts.find(town->district) : districts.end();
            const auto state = !town->state.empty() ? states.find(town->state) : states.end();
            // The byte form reaches 127 tiles each way; a town farther from the regions' tile
            // names none.
            const int32_t dx = homeTile.column - tile.column;
            const int32_t dy = homeTile.row - tile.row;
            const auto reachable = [](int32_t delta) {
                return delta > kNoByteDelta && delta <= 127;
            };
            if ((region != districts.end() || state != states.end()) && reachable(dx) &&
                reachable(dy)) {
                const uint16_t index = region != districts.end() ? region->second : state->second;
                record.parent = {static_cast<int8_t>(dx), static_cast<int8_t>(dy), index};
            }
            if (!town->within.empty()) {
                const auto parent = cityOf.find(town->within);
                if (parent == cityOf.end()) {
                    throw SketchError(town->line, "the town \"" + town->within +
                                                      "\" is not listed before this one");
                }
                record.parent = {static_cast<int8_t>(parent->second.first.column - tile.column),
                                 static_cast<int8_t>(parent->second.first.row - tile.row),
                                 parent->second.second};
            }
            // The second reference names the record itself: the number its tile's line
            // records and parts refer to it by.
            record.second = {0, 0, citiesInTile[TileNumber(tile.column, tile.row)]};
            record.name = text(town->name);
            record.postcodeMode = kPostcodeList;
            for (const std::string& postcode : town->postcodes) {
                record.entries.push_back({text(postcode), 0, 0, {}});
            }
            const std::vector<uint8_t> bytes = fixtures::CityRecordBytes(record, kGcdRecordVersion);
            const uint32_t number = TileNumber(tile.column, tile.row);
            std::vector<uint8_t>& cities = cityBytes[number];
            cities.insert(cities.end(), bytes.begin(), bytes.end());
            cityOf.emplace(town->name, std::make_pair(tile, citiesInTile[number]++));
        }
        // One house-number group per line with numbers, in the order of the ".lv1" tile's
        // line records: an entry per side at the line's middle, the town as first reference,
        // the way's first node as the street's key, the town's first postcode. A named street
        // of a town without numbers has one entry, so that it is indexed under its town.
        std::map<uint32_t, std::vector<uint8_t>> groupBytes;
        for (const auto& [number, tile] : m_tiles) {
            const TilePlace place{static_cast<int32_t>(number >> 16),
                                  static_cast<int32_t>(number & 0xFFFF)};
            for (const Piece* piece : tile.lines) {
                const SketchWay& way = *piece->way;
                const auto left = NumbersOf(way.left, piece->along0, piece->along1);
                const auto right = NumbersOf(way.right, piece->along0, piece->along1);
                int ranges = (left.first != 0 ? 1 : 0) + (right.first != 0 ? 1 : 0);
                if (ranges == 0 && IsTownStreet(way)) {
                    ranges = 1;
                }
                if (ranges == 0) {
                    continue;
                }
                fixtures::HouseNumberGroup group{};
                group.first = none;
                group.second = none;
                group.grid2[0] = kNoByteDelta;
                const auto city = cityOf.find(way.town);
                if (city != cityOf.end()) {
                    const TilePlace& cityTile = city->second.first;
                    group.first = {static_cast<int8_t>(cityTile.column - place.column),
                                   static_cast<int8_t>(cityTile.row - place.row),
                                   city->second.second};
                    const SketchTown& town = *FindTown(way.town);
                    if (!town.postcodes.empty()) {
                        group.postcode = town.postcodes.front();
                    }
                    const Grid at = m_layout.TownAt(town);
                    group.grid2[0] = static_cast<int8_t>(TileOf(at.first) - place.column);
                    group.grid2[1] = static_cast<int8_t>(TileOf(at.second) - place.row);
                    group.grid2Offsets[0] = static_cast<uint8_t>(at.first % kTileUnits);
                    group.grid2Offsets[1] = static_cast<uint8_t>(at.second % kTileUnits);
                }
                const Grid key = m_layout.Position(SketchNodeKeys(way.nodes).front());
                group.grid1[0] = static_cast<int8_t>(TileOf(key.first) - place.column);
                group.grid1[1] = static_cast<int8_t>(TileOf(key.second) - place.row);
                group.grid1Offsets[0] = static_cast<uint8_t>(key.first % kTileUnits);
                group.grid1Offsets[1] = static_cast<uint8_t>(key.second % kTileUnits);
                const fixtures::Point middle =
                    Offset(place, {(piece->from.first + piece->to.first) / 2,
                                   (piece->from.second + piece->to.second) / 2});
                group.entries.assign(static_cast<size_t>(ranges), middle);
                const std::vector<uint8_t> bytes = fixtures::HouseNumberGroupBytes(group, 0);
                std::vector<uint8_t>& groups = groupBytes[number];
                groups.insert(groups.end(), bytes.begin(), bytes.end());
            }
        }
        std::set<uint32_t> numbers;
        for (const auto& entry : regionBytes) {
            numbers.insert(entry.first);
        }
        for (const auto& entry : cityBytes) {
            numbers.insert(entry.first);
        }
        for (const auto& entry : groupBytes) {
            numbers.insert(entry.first);
        }
        for (uint32_t number : numbers) {
            const std::vector<uint8_t>& sectionRegions = regionBytes[number];
            const std::vector<uint8_t>& sectionGroups = groupBytes[number];
            const std::vector<uint8_t>& sectionCities = cityBytes[number];
            std::vector<uint8_t> record;
            const size_t regionEnd = 4 + sectionRegions.size();
            fixtures::AppendLE(record, regionEnd, 2);
            fixtures::AppendLE(record, regionEnd + sectionGroups.size(), 2);
            record.insert(record.end(), sectionRegions.begin(), sectionRegions.end());
            record.insert(record.end(), sectionGroups.begin(), sectionGroups.end());
            record.insert(record.end(), sectionCities.begin(), sectionCities.end());
            GcdHandlePtr handle;
            Fail("inserting a tile", path,
                 access.GetTileSet().Impl()->InsertTile(
                     number, record.data(), static_cast<int32_t>(record.size()), handle));
        }
        access.Unaccess();
        Fail("committing", path, access.Commit());
        Fail("closing", path, access.Close());
    }

    void WriteRtg() {
        const std::string& path = m_built.rtg;
        std::map<uint32_t, std::vector<uint8_t>> network;
        std::map<uint32_t, std::vector<uint8_t>> descriptions;
        int32_t networkBytes = 64;
        int32_t descriptionBytes = 64;
        for (const auto& [number, tile] : m_tiles) {
            const TilePlace place{static_cast<int32_t>(number >> 16),
                                  static_cast<int32_t>(number & 0xFFFF)};
            fixtures::NetworkRecord record;
            for (size_t n = 0; n < tile.references.size(); ++n) {
                const auto& references = tile.references[n];
                record.nodes.push_back({.references = references});
                record.nodes.back().bannedTurns = BannedTurnsAt(tile, n);
                // A node where the road only continues (two links) takes the pass-through class.
                if (m_layout.options.markPassThroughNodes && references.size() == 2) {
                    record.nodes.back().value = kPassThroughNodeClass;
                }
            }
            record.links = tile.links;
            // A node where a road crosses a country border leads into each other country's
            // node at the same place, so that a route may cross: a free teleporter, no length
            // and no time.
            for (size_t i = 0; i < tile.nodes.size(); ++i) {
                const auto owners = m_owners.find(tile.nodes[i]);
                if (owners == m_owners.end()) {
                    continue;
                }
                const fixtures::Point at = Offset(place, tile.nodes[i]);
                for (uint16_t code : owners->second) {
                    if (code != m_country.code) {
                        fixtures::Teleporter teleporter;
                        teleporter.startNode = static_cast<uint16_t>(i);
                        teleporter.endA = {at.first, at.second, 0};
                        teleporter.endB = {at.first, at.second, 0};
                        teleporter.tileB = number;
                        teleporter.countryB = code;
                        record.teleporters.push_back(teleporter);
                    }
                }
            }
            // A ferry leads from its port to the port at its other end: a charged teleporter
            // with the crossing's duration and length, its counterpart at the other port.
            for (const FerryPort& port : FerryPorts()) {
                if (TileNumber(TileOf(port.at.first), TileOf(port.at.second)) != number) {
                    continue;
                }
                const auto node = std::find(tile.nodes.begin(), tile.nodes.end(), port.at);
                const TilePlace otherTile{TileOf(port.other.first), TileOf(port.other.second)};
                const fixtures::Point at = Offset(place, port.at);
                const fixtures::Point other = Offset(otherTile, port.other);
                fixtures::Teleporter ferry;
                ferry.startNode = static_cast<uint16_t>(node - tile.nodes.begin());
                ferry.endA = {at.first, at.second, 0};
                ferry.endB = {other.first, other.second, 0};
                ferry.tileB = TileNumber(otherTile.column, otherTile.row);
                ferry.countryB = port.otherCountry;
                ferry.charged = true;
                ferry.value1 = port.duration;
                ferry.value1High = kFerryConnection;
                ferry.value2 = port.length;
                record.teleporters.push_back(ferry);
            }
            if (m_layout.options.editNetwork != nullptr) {
                std::vector<std::pair<uint8_t, uint8_t>> positions;
                for (const Grid& node : tile.nodes) {
                    positions.push_back(Offset(place, node));
                }
                m_layout.options.editNetwork(number, positions, record);
            }
            network[number] = fixtures::BuildNetworkRecord(record);
            fixtures::DescriptionRecord description;
            for (const Grid& node : tile.nodes) {
                const fixtures::Point at = Offset(place, node);
                description.nodes.push_back({at.first, at.second, 0});
            }
            // Route descriptions carry the form of way (field 6), the junction location code
            // (field 11) and the shape mark of a line with bends (field 15); link values nothing
            // the sketch draws.
            description.routeDescriptions.assign(tile.links.size(), 0);
            for (size_t i = 0; i < tile.formsOfWay.size(); ++i) {
                uint8_t fields[16] = {};
                fields[5] = tile.formsOfWay[i];
                fields[10] = tile.locationCodes[i];
                fields[14] = tile.shaped[i];
                description.routeDescriptions[i] = fixtures::PackRouteDescription(fields);
            }
            description.linkValues.assign(tile.links.size(), 0);
            descriptions[number] = fixtures::BuildDescriptionRecord(description);
            networkBytes += static_cast<int32_t>(network[number].size()) + 8;
            descriptionBytes += static_cast<int32_t>(descriptions[number].size()) + 4;
        }
        std::array<int32_t, createparam::kCount> params{};
        params[createparam::Tiles] = static_cast<int32_t>(m_tiles.size());
        params[createparam::TileDataBytes] = networkBytes;
        params[createparam::DescDataBytes] = descriptionBytes;
        // Room behind the sections for the routing parameter section.
        params[createparam::ExtraSpace] = 512;
        std::vector<uint32_t> order;
        int32_t categories = 0;
        {
            CRtgDataAccess access(false, &m_cache);
            Fail("creating", path, access.Create(Wide(path), params.data(), kRtgValues));
            RtgTileSet& set = access.TileSet();
            for (const auto& [number, bytes] : network) {
                Fail("inserting a tile", path,
                     set.InsertTile(number, bytes.data(), static_cast<int32_t>(bytes.size()),
                                    nullptr, 0));
            }
            for (int32_t i = 0; i < static_cast<int32_t>(network.size()); ++i) {
                TileEntry entry;
                Fail("reading the tile order", path, set.ReadEntry(i, entry));
                order.push_back(entry.tile);
            }
            categories = set.Categories();
            Fail("closing", path, access.Close());
        }
        // Tile links: the running-index distance back to the tile at x - 1 and forward to the
        // tile at x + 1 (0 where there is none).
        std::map<uint32_t, int32_t> running;
        for (size_t i = 0; i < order.size(); ++i) {
            running[order[i]] = static_cast<int32_t>(i);
        }
        std::vector<uint8_t> links;
        std::vector<std::vector<uint8_t>> ordered;
        for (size_t i = 0; i < order.size(); ++i) {
            const auto distance = [&](int32_t step) -> uint32_t {
                const auto found =
                    running.find(step > 0 ? order[i] + 0x10000u : order[i] - 0x10000u);
                if (found == running.end()) {
                    return 0;
                }
                return static_cast<uint32_t>(std::abs(found->second - static_cast<int32_t>(i)));
            };
            fixtures::AppendLE(links, (distance(-1) & 0xFFFF) | distance(1) << 16, 4);
            ordered.push_back(descriptions[order[i]]);
        }
        fixtures::AppendLE(links, 0, 4);
        const DescriptionSections sections =
            BuildDescriptionSections(ordered, static_cast<uint32_t>(categories));
        WriteSections(m_cache, path,
                      {{CRtgDataAccess::sidTileLink, links},
                       {CRtgDataAccess::sidDescVector, sections.vector},
                       {CRtgDataAccess::sidDescData, sections.data},
                       {kRoutingParameterSection, fixtures::BuildRoutingParameters(SpeedRows())}});
        WriteSections(m_cache, path,
                      {{kCommonMetaSection, CommonMetaPatch(m_country.code, Rectangle())}},
                      {{kCommonMetaSection, kCommonDataSetId}});
    }

    const Layout& m_layout;
    const SketchCountry& m_country;
    FileCache& m_cache;
    const std::map<Grid, std::set<uint16_t>>& m_owners;
    Tiles m_tiles;
    BuiltCountry m_built;
};

} // namespace

std::pair<int32_t, int32_t> GridPosition(const Sketch& sketch, const SketchNode& node,
                                         const BuildOptions& options) {
    return {options.originColumn * kTileUnits + node.column * kColumnUnits,
            options.originRow * kTileUnits + (sketch.rows - 1 - node.row) * kRowUnits};
}

BuiltMap BuildMap(const Sketch& sketch, const std::string& folder, FileCache& cache,
                  const BuildOptions& options) {
    Layout layout{sketch, options};
    for (const SketchNode& node : sketch.nodes) {
        layout.positions.emplace(SketchNodeKey(node), GridPosition(sketch, node, options));
    }
    const std::vector<Piece> pieces = CutWays(layout);
    std::map<Grid, std::set<uint16_t>> owners;
    for (const Piece& piece : pieces) {
        if (IsFerry(*piece.way)) {
            continue; // a ferry crosses a border without touching land there
        }
        owners[piece.from].insert(piece.code);
        owners[piece.to].insert(piece.code);
    }
    std::erase_if(owners, [](const auto& entry) { return entry.second.size() < 2; });
    BuiltMap map;
    for (const SketchCountry& country : sketch.countries) {
        CountryWriter writer(layout, country, cache, folder, owners);
        map.countries.push_back(writer.Write(pieces));
    }
    return map;
}

} // namespace mapfixture
