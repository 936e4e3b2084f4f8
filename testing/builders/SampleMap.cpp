/*
 * Turns one text sketch into a small map folder: the sketch is parsed and built into map files,
 * and the ferry's course is worked out from two of its nodes, cut at the tile borders and written
 * as files of its own. Node lookups parse the same text and use the same kSampleMapOptions as the
 * build, which is why the positions they give agree with the files. The map.ini needs the BuiltMap
 * of an earlier build for its rectangle, whereas the routing files depend on nothing but the
 * folder.
 */
#include "testing/builders/SampleMap.h"

#include "common/coord/MercatorGrid.h"
#include "testing/writers/FerryFileWriter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace mapfixture {

// Ways and areas name nodes by the letters of the drawing, so "cghi" runs through c, g, h and i,
// and a renamed letter has to change in both places. SampleMapFerryCourse also looks up p and q by
// letter. p stands within columns 0-49 and q within 50-79, which puts the ends of the ferry in
// different countries.
const std::string& SampleMapSketch() {
    static const std::string sketch = R"(
map:
  A=============================B=================C
  |                             |
  r     w       x               s
  |  v              y           |
  a-----b-----c---------g-------h-------i
        |                       |       |
  d-----e-----f                 j-------k   p~~~~~~~~~~~~~~~q-----t
        |                                                         |
        m   L---N                   W-----X        3              u
            O---P     1~~~~~~~~~2   Y-----Z        4
ways:
  ABC  "A 10" class=motorway
  Ar   class=trunk ramp
  ra   class=trunk ramp
  Bs   class=trunk ramp exit="Potsdam"
  sh   class=trunk ramp exit="Potsdam"
  abc  "Hauptstraße" class=local hn=1-99,2-98 town=Berlin builtup=Berlin
  bem  "Friedrichstraße" class=local oneway town=Berlin builtup=Berlin speedlimit=30
  def  "Unter den Linden" class=local hn=1-21,- town=Berlin builtup=Berlin
  cghi "Berliner Allee" class=secondary
  hj   "Potsdamer Weg" class=residential town=Potsdam
  jk   "Lindenweg" class=residential hn=1-9,2-10 town=Potsdam
  ikp  "Mautstraße" class=primary toll=all
  pq   "Fehmarnbelt" class=ferry
  qt   "Havnevej" class=local town=Rødby
  tu   "Vestergade" class=local hn=1-15,2-16 town=Rødby
countries:
  49 "Germany" deu columns=0-49
  45 "Denmark" dnk columns=50-79
towns:
  "Berlin" country=49 state="Berlin" district="Mitte" postcodes=10115,10117 at=b
  "Potsdam" country=49 state="Brandenburg" postcodes=14467 at=h
  "Rødby" country=45 state="Sjælland" postcodes=4970 at=t
areas:
  lake "Müggelsee" LNPO filled type=7
  wood "Grunewald" WXZY
  river "Spree" 12
  border "Staatsgrenze" 34
buildings:
  building vw name="Rotes Rathaus"
  building xy
)";
    return sketch;
}

BuiltMap BuildSampleMap(const std::string& folder, FileCache& cache) {
    BuiltMap built = BuildMap(ParseSketch(SampleMapSketch()), folder, cache, kSampleMapOptions);
    std::string plain = folder;
    // The ferry writer gets the folder without trailing slashes: "maps//" becomes "maps". The size
    // test keeps the last character, so the root "/" stays as it is.
    while (plain.size() > 1 && plain.back() == '/') {
        plain.pop_back();
    }
    WriteSampleMapFerryFiles(plain, cache);
    return built;
}

std::pair<int32_t, int32_t> SampleMapNodePosition(char id) {
    // Parsed on the first call and kept for the whole run, so repeated lookups do not parse the
    // text again.
    static const Sketch sketch = ParseSketch(SampleMapSketch());
    const SketchNode* node = sketch.FindNode(id);
    if (node == nullptr) {
        throw std::runtime_error(std::string("the sample map has no node ") + id);
    }
    return GridPosition(sketch, *node, kSampleMapOptions);
}

std::vector<std::pair<int32_t, int32_t>> SampleMapFerryCourse() {
    const auto p = SampleMapNodePosition('p');
    const auto q = SampleMapNodePosition('q');
    // The midpoint of p and q, moved up by one sketch row: for p (0, 0) and q (100, 0) the bend is
    // (50, 32). Without it the course would be a straight line.
    const std::pair<int32_t, int32_t> bend{(p.first + q.first) / 2,
                                           (p.second + q.second) / 2 + kRowUnits};
    return {p, bend, q};
}

std::vector<std::string> WriteSampleMapFerryFiles(const std::string& folder, FileCache& cache) {
    return WriteFerryCourseFiles(folder, cache, "smp", "Fehmarnbelt", SampleMapFerryCourse());
}

// Works in two passes. The first adds a point wherever the course meets a tile border, so that a
// step between neighbouring points stays within one tile; the second gathers the steps into pieces
// with tile-local coordinates, in the order of the course.
std::vector<std::string>
WriteFerryCourseFiles(const std::string& folder, FileCache& cache, const std::string& base,
                      const std::string& name,
                      const std::vector<std::pair<int32_t, int32_t>>& course) {
    if (course.size() < 2) {
        throw std::invalid_argument("a ferry's course has two points at least");
    }
    // Every point where the course meets a tile border, in order along it.
    std::vector<std::pair<int32_t, int32_t>> points{course.front()};
    for (size_t i = 0; i + 1 < course.size(); ++i) {
        const auto [ax, ay] = course[i];
        const auto [bx, by] = course[i + 1];
        std::vector<double> cuts;
        // Collects the borders strictly between the two values, each as a fraction of the way.
        // From half a tile to exactly two tiles, only k = 1 qualifies, at t = 0.5 / 1.5 = 1/3; the
        // end on a border adds no cut, as it is a course point already. Equal values never enter
        // the loop, so the division by zero is not reached.
        const auto crossings = [&cuts](int32_t from, int32_t to) {
            for (int32_t k = std::min(from, to) / kTileUnits + 1;
                 k * kTileUnits < std::max(from, to); ++k) {
                cuts.push_back(double(k * kTileUnits - from) / double(to - from));
            }
        };
        crossings(ax, bx);
        crossings(ay, by);
        // The cuts in x come before those in y, each in rising k even when the course runs the
        // other way; sorting by fraction puts them in the order of travel.
        std::sort(cuts.begin(), cuts.end());
        for (const double t : cuts) {
            points.emplace_back(static_cast<int32_t>(std::lround(ax + t * (bx - ax))),
                                static_cast<int32_t>(std::lround(ay + t * (by - ay))));
        }
        points.push_back(course[i + 1]);
    }
    // One piece per run of steps in one tile (the tile of the step's middle).
    std::vector<fixtures::FerryPiece> pieces;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const auto [ax, ay] = points[i];
        const auto [bx, by] = points[i + 1];
        // An end point on a border belongs to two tiles, so the middle of the step decides. The
        // division finds the tile only for coordinates that are not negative, since it truncates
        // towards zero.
        const int32_t column = ((ax + bx) / 2) / kTileUnits;
        const int32_t row = ((ay + by) / 2) / kTileUnits;
        const auto tile = static_cast<uint32_t>(column) << 16 | static_cast<uint32_t>(row);
        const auto local = [column, row](int32_t x, int32_t y) {
            // A border point becomes kTileUnits in the tile on its lower side and 0 in the next
            // one, so local values run from 0 to kTileUnits inclusive and must fit a byte.
            return fixtures::Point{static_cast<uint8_t>(x - column * kTileUnits),
                                   static_cast<uint8_t>(y - row * kTileUnits)};
        };
        // Only the latest piece is compared, so a course that returns to an earlier tile starts a
        // new piece there. A new piece begins with the step's start, which repeats the border
        // point that ended the piece before and leaves no gap.
        if (pieces.empty() || pieces.back().tile != tile) {
            fixtures::FerryPiece piece;
            piece.tile = tile;
            piece.points.push_back(local(ax, ay));
            piece.name = name;
            pieces.push_back(piece);
        }
        pieces.back().points.push_back(local(bx, by));
    }
    // Two course points give at least one step and so at least one piece. A course within a single
    // tile has one piece that carries both flags.
    pieces.front().startFlag = true;
    pieces.back().endFlag = true;
    return fixtures::WriteFerryFiles(cache, folder, base, pieces);
}

MapUnitsRect SampleMapTotalRect(const BuiltMap& map) {
    constexpr int32_t kMargin = kRowUnits;
    // Room beside the outermost nodes for the names drawn around them ("Rødby" stands at the
    // eastern end), so that the whole map's view does not cut them.
    constexpr int32_t kLabelMargin = 4 * kRowUnits;
    int32_t left = INT32_MAX;
    int32_t right = INT32_MIN;
    int32_t bottom = INT32_MAX;
    int32_t top = INT32_MIN;
    for (const BuiltCountry& country : map.countries) {
        for (const BuiltNode& node : country.nodes) {
            left = std::min(left, node.x);
            right = std::max(right, node.x);
            bottom = std::min(bottom, node.y);
            top = std::max(top, node.y);
        }
    }
    // With no nodes the limits keep their start values, and the margins below would overflow them,
    // so this test has to come first.
    if (left > right) {
        throw std::runtime_error("the sample map has no nodes");
    }
    // The order is left, top, right, bottom. As y grows upwards, the margin is added to the top
    // and taken from the bottom, and it is applied in grid units before the scaling to map units.
    return {coord::ScaleToMercatorOrigin(left - kLabelMargin),
            coord::ScaleToMercatorOrigin(top + kMargin),
            coord::ScaleToMercatorOrigin(right + kLabelMargin),
            coord::ScaleToMercatorOrigin(bottom - kMargin)};
}

void WriteSampleMapIni(const std::string& folder, const BuiltMap& map) {
    // Computed before the file is opened, so a map without nodes throws while an existing map.ini
    // is still untouched.
    const MapUnitsRect r = SampleMapTotalRect(map);
    const std::string path = folder + "/map.ini";
    std::ofstream ini(path, std::ios::binary | std::ios::trunc);
    ini << "[MapModel]\r\nVisibleName=Sample map\r\nID=1\r\nVersion.Major=5\r\n"
           "Version.Minor=0\r\nRelease.Day=1\r\nRelease.Month=1\r\nRelease.Year=2024\r\n"
           "\r\n[MapView]\r\nTotalRect="
        << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom << "\r\n";
    // Flushing pushes the buffered text out, so a failed write shows here and not unnoticed in the
    // destructor; a failed open ends here too.
    if (!ini.flush()) {
        throw std::runtime_error("cannot write " + path);
    }
}

} // namespace mapfixture

namespace mapfixture {

void WriteSampleMapRoutingFiles(const std::string& folder) {
    {
        // Binary mode keeps the written "\r\n" as it is on every platform; text mode on Windows
        // would add a second "\r". The inner block closes this file before the next one is opened.
        std::ofstream cfg(folder + "/cartavi.cfg", std::ios::binary | std::ios::trunc);
        cfg << "[Locator]\r\n"
               "LayerPresenter0=TOWN\r\n"
               "LayerPresenter1=STREET\r\n"
               "LayerPresenter2=POLYLINE\r\n"
               "LayerPresenter3=ROUTING\r\n";
        if (!cfg) {
            throw std::runtime_error("cannot write " + folder + "/cartavi.cfg");
        }
    }
    std::ofstream ini(folder + "/Rtg.ini", std::ios::binary | std::ios::trunc);
    ini << "[NewDescription]\r\n"
           "order=locp,loco,addp,addo,verb,avext,avdir,destp,desto\r\n"
           "half=slight\r\n"
           "sharp=sharp\r\n"
           "straight=straight on\r\n"
           "keep=keep\r\n"
           "turn=turn\r\n"
           "uturn=make a U-turn\r\n"
           "enter_ferry=board\r\n"
           "enter_ra=enter\r\n"
           "exit_ra=leave\r\n"
           "stay=stay\r\n"
           "xpossible=th possibility\r\n"
           "harbour=ferry port\r\n"
           "roundabout=roundabout\r\n"
           "mautinfo=(toll road)\r\n"
           "at_default=at\r\n"
           "in_builduparea=in\r\n"
           "in_enter_ra=into\r\n"
           "in_stay_ra=in\r\n"
           "left=left\r\n"
           "right=right\r\n"
           "continue=continue\r\n"
           "ferry=ferry\r\n"
           "border=border\r\n"
           "off_ra=off\r\n"
           "onto_ferry=onto\r\n"
           "on=onto\r\n"
           "onto=onto\r\n"
           "on_continue=along\r\n"
           "enter=enter\r\n"
           "exit=exit\r\n";
    if (!ini) {
        throw std::runtime_error("cannot write " + folder + "/Rtg.ini");
    }
}

} // namespace mapfixture
