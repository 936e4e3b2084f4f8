/*
 * Holds one map drawn as text and the steps that make a usable map folder from it. BuildSampleMap
 * parses the sketch and builds the map; the BuiltMap it returns is then passed to
 * WriteSampleMapIni, which takes the rectangle from SampleMapTotalRect and writes it to map.ini.
 */
#include "testing/SampleMap.h"

#include "common/coord/MercatorGrid.h"

#include <algorithm>
#include <climits>
#include <fstream>
#include <stdexcept>

namespace mapfixture {

// The string is created once and returned by reference, so callers share it. Positions in the
// drawing carry meaning: the countries split it at column 50, and the ferry pq starts left of that
// and ends right of it, so moving nodes sideways can change their country.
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
  Bs   class=trunk ramp
  sh   class=trunk ramp
  abc  "Hauptstraße" class=local hn=1-99,2-98 town=Berlin
  bem  "Friedrichstraße" class=local oneway town=Berlin
  def  "Unter den Linden" class=local hn=1-21,- town=Berlin
  cghi "Berliner Allee" class=secondary
  hj   "Potsdamer Weg" class=residential town=Potsdam
  jk   "Lindenweg" class=residential hn=1-9,2-10 town=Potsdam
  ikp  "Mautstraße" class=primary toll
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
  building vw
  building xy
)";
    return sketch;
}

BuiltMap BuildSampleMap(const std::string& folder, FileCache& cache) {
    return BuildMap(ParseSketch(SampleMapSketch()), folder, cache);
}

// The bounding box of the nodes of all countries, widened by kRowUnits on each side. The margin is
// added in node units, before the scaling. Y grows upwards, so top comes from the largest y.
MapUnitsRect SampleMapTotalRect(const BuiltMap& map) {
    constexpr int32_t kMargin = kRowUnits;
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
    // The start values are still crossed only if no node was seen; a single node gives left equal
    // to right and passes.
    if (left > right) {
        throw std::runtime_error("the sample map has no nodes");
    }
    return {coord::ScaleToMercatorOrigin(left - kMargin),
            coord::ScaleToMercatorOrigin(top + kMargin),
            coord::ScaleToMercatorOrigin(right + kMargin),
            coord::ScaleToMercatorOrigin(bottom - kMargin)};
}

void WriteSampleMapIni(const std::string& folder, const BuiltMap& map) {
    // Computed before the file is opened, so a map without nodes throws and leaves an existing
    // map.ini untouched.
    const MapUnitsRect r = SampleMapTotalRect(map);
    const std::string path = folder + "/map.ini";
    // Binary mode keeps the written "\r\n" as it is on platforms that would expand "\n". The
    // folder must exist, as the stream does not create it.
    std::ofstream ini(path, std::ios::binary | std::ios::trunc);
    ini << "[MapModel]\r\nVisibleName=Sample map\r\nID=1\r\nVersion.Major=5\r\n"
           "Version.Minor=0\r\nRelease.Day=1\r\nRelease.Month=1\r\nRelease.Year=2024\r\n"
           "\r\n[MapView]\r\nTotalRect="
        << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom << "\r\n";
    // A failed open also shows up here, because the stream stays in its failed state through the
    // writes.
    if (!ini.flush()) {
        throw std::runtime_error("cannot write " + path);
    }
}

} // namespace mapfixture
