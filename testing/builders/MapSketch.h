#pragma once
// Test maps drawn as ASCII sketches. A sketch is text in sections, each opened by a line that
// holds only its name and a colon:
//
//     map:
//       a-----b-----c
//             |
//             d
//     ways:
//       abc "Hauptstraße" class=local hn=1-99,2-98 town=Berlin
//       bd  "Friedrichstraße" class=local oneway
//     countries:
//       49 "Germany" deu columns=0-39
//     towns:
//       "Berlin" country=49 state="Berlin" district="Mitte" postcodes=10115,10117 at=b
//       "Wedding" country=49 within="Berlin" postcodes=13347 at=d
//     areas:
//       lake "Müggelsee" efgh
//       lake "Wannsee" ijkl filled type=1
//       wood "Grunewald" mnop
//       river "Spree" qr
//     junctions:
//       "Autobahnkreuz Nord (12)" at=c
//     buildings:
//       building st type=3 name="Rathaus"
//     turns:
//       abe
//
// In the drawing every letter or digit is a node; the other characters only show the roads.
// A way lists its nodes in order and runs straight from one to the next. Way attributes:
// class (motorway, trunk, primary, secondary, local, residential, service, ferry), oneway
// (drivable from the first node towards the last only), toll (for cars; toll=all for cars and
// trucks), ramp, bridge, tunnel, the
// routing flags routing=delivery,emergency,winter,residenttrucks (any of them), residents,
// fow=N the form of way of the links (0..15), hn=LEFT,RIGHT house number ranges (first-last, either
// may be "-"), town, exit="TEXT" the exit text of its links (a motorway exit's signposted
// destination), builtup="NAME" the links lie in the built-up area of that name (their urban
// bit and the area's name), speedlimit=N an extra speed limit of N km/h on each of its links,
// english="TEXT" the way's name in English (map language 50) beside its default one, in its
// line records and, for a ferry, in its combined transport record. The
// line records carry oneway, bridge and tunnel as flags of their name word, so a way with one of
// them needs a name. A town has a class (class=N, 0..15, default 1) for its point. A country owns
// the drawing's columns in its range; its base name (three lower-case letters, so never one of the
// height, S or F name classes that the search and the renderer skip) names its files. A town stands
// at a node; an area is a closed ring of nodes: a lake or a wood (filled polygons; lake of type=
// and a wood of type 1, woodland, unless type= says otherwise), or a line of at least two nodes: a
// river (area type 7), a rail (9) or a border (20, the border between countries). A junction is a
// motorway junction point with its name at a node. A turn names three nodes: at the middle one the
// turn from the way coming from the first onto the way towards the third is banned. A way's
// closed=N (1 forward, 2 backward, 3 both, in the way's direction) sets the closure pair of vehicle
// type 0 of its links, in place of the one oneway gives. A town within another (listed before it)
// is a part of that town: its city record refers to the other's as its parent.
//
// A way's bends=NODES names inner nodes of the way that are only points of its line: the link runs
// on through them, so a bend lies inside one tile and belongs to no other way.
//
// ParseSketch throws SketchError, whose text names the sketch line ("sketch line 7: ..."), for
// anything the builder cannot honour: an unknown section, class or attribute, a node drawn
// twice, a node beyond the grid (kMaxColumns, kMaxRows), a way naming a node that is not drawn
// (a way leaving the grid), a node outside every
// country, a postcode or code longer than its record field. Pure; any thread.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace mapfixture {

class SketchError : public std::runtime_error {
public:
    SketchError(int line, const std::string& message);
    int Line() const { return m_line; }

private:
    int m_line;
};

// Road classes: the network class of a link and the category of its line (a motorway's line
// has category 1, the highways' style).
enum class RoadClass : uint8_t {
    Motorway = 0,
    Trunk = 1,
    Primary = 2,
    Secondary = 3,
    Local = 4,
    Residential = 5,
    Service = 6,
    Ferry = 7,
};

struct HouseNumberRange {
    uint16_t first = 0; // 0: the side has no numbers
    uint16_t last = 0;
};

struct SketchNode {
    char id = 0;
    int column = 0;
    int row = 0;
    int line = 0;
    // A sketch built by code rather than drawn may number its nodes beyond the letters and
    // digits: a node with a key is named by it (SketchNodeKey), in node lists by its key's
    // UTF-8 form (AppendSketchNode). 0: the node is named by its id.
    uint32_t key = 0;
};

struct SketchWay {
    std::string nodes;
    std::string name;
    RoadClass roadClass = RoadClass::Local;
    bool oneway = false;
    bool toll = false;
    bool truckToll = false; // toll=all: trucks pay toll too
    bool ramp = false;
    bool bridge = false;
    bool tunnel = false;
    // The routing flags of the links (routing=delivery,emergency,winter,residenttrucks) and
    // the residents' cars bit of their W2 word (residents).
    uint8_t routingFlags = 0;
    bool residents = false;
    int closed = -1; // closed=N; -1: as oneway says
    // The form of way of the links (fow=0..15), route description field 6.
    uint8_t formOfWay = 0;
    HouseNumberRange left{};
    HouseNumberRange right{};
    std::string town;
    std::string exitText;    // exit=
    std::string englishName; // english=: the way's name in English besides its default name
    std::string builtUpArea; // builtup=: the name of the built-up area the links lie in
    uint8_t speedLimit = 0;  // speedlimit= in km/h; 0: none
    std::string bends;       // nodes of the way that are line points only, not network nodes
    int line = 0;
};

struct SketchCountry {
    uint16_t code = 0;
    std::string name;
    std::string base; // three letters; the files' base name
    int firstColumn = 0;
    int lastColumn = 0;
    int line = 0;
};

struct SketchTown {
    std::string name;
    uint16_t country = 0;
    std::string state;
    std::string district;
    std::string within; // a town of the sketch whose city record is this one's parent
    std::vector<std::string> postcodes;
    char at = 0;
    int townClass = 1;
    int line = 0;
    uint32_t atKey = 0; // the node's key, in place of at; 0: none
};

struct SketchJunction {
    std::string name;
    char at = 0;
    int line = 0;
    uint32_t atKey = 0; // the node's key, in place of at; 0: none
};

struct SketchTurn {
    char from = 0;
    char via = 0;
    char to = 0;
    int line = 0;
};

struct SketchBuilding {
    std::string corners; // two opposite corners
    int type = 3;
    int line = 0;
    std::string name{}; // name="..."; none when empty
};

struct SketchArea {
    std::string kind; // "lake", "wood", "river", "rail" or "border"
    std::string name;
    std::string nodes;
    int line = 0;
    int type = 0;        // the area type of the record (type=, 0..31)
    bool filled = false; // a filled polygon rather than a line (filled)
};

struct Sketch {
    int rows = 0;
    int columns = 0;
    std::vector<SketchNode> nodes;
    std::vector<SketchWay> ways;
    std::vector<SketchCountry> countries;
    std::vector<SketchTown> towns;
    std::vector<SketchArea> areas;
    std::vector<SketchJunction> junctions;
    std::vector<SketchBuilding> buildings;
    std::vector<SketchTurn> turns;

    const SketchNode* FindNode(char id) const;
    // The country whose column range holds the column; null when none does.
    const SketchCountry* CountryOfColumn(int column) const;
};

// The longest postcode a house-number group holds, and the length of a country's base name.
inline constexpr size_t kMaxPostcodeBytes = 8;
inline constexpr size_t kCountryBaseBytes = 3;
// The grid of a drawing: records refer to one another across at most 127 tiles.
inline constexpr int kMaxColumns = 1000;
inline constexpr int kMaxRows = 500;

Sketch ParseSketch(const std::string& text);

// The key that names a node in node lists: its key, or its id where it has none.
inline uint32_t SketchNodeKey(const SketchNode& node) {
    return node.key != 0 ? node.key : static_cast<unsigned char>(node.id);
}
// Appends a node's key to a node list in its UTF-8 form (keys up to 0x1FFFFF; a letter or a
// digit stands for itself), and reads a node list back into keys.
void AppendSketchNode(std::string& nodes, uint32_t key);
std::vector<uint32_t> SketchNodeKeys(const std::string& nodes);

} // namespace mapfixture
