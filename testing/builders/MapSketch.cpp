/*
 * Turns the text of a sketch into a Sketch, refusing faulty input with a SketchError that carries
 * the line number. ParseSketch reads line by line: a header switches the section, rows of the
 * drawing become nodes at once, and other lines are split by Words and handed to the parser of
 * their section, which appends one record to the sketch. These parsers check only what a line
 * shows by itself, or against earlier lines of its kind. Check follows once the whole text is read
 * and resolves references between sections, so sections may come in any order. Two separate
 * functions pack numeric node keys into node lists and unpack them.
 */
#include "testing/builders/MapSketch.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

namespace mapfixture {

namespace {

// Highest value that class= accepts on a town line; ParseTown passes it to Number as the inclusive
// maximum.
constexpr int kLastTownClass = 15;

// None holds until the first header. Entries met in that state reach the default case of
// ParseSketch's switch and are refused.
enum class Section { None, Map, Ways, Countries, Towns, Areas, Junctions, Buildings, Turns };

// Keys include the colon and are matched against the whole trimmed line, so "ways: AB" is no
// header. The map is built on first use and handed out by reference: callers compare an iterator
// from one call with end() from another, which is valid only because both calls yield the same
// object.
const std::map<std::string, Section>& SectionNames() {
    static const std::map<std::string, Section> names = {{"map:", Section::Map},
                                                         {"ways:", Section::Ways},
                                                         {"countries:", Section::Countries},
                                                         {"towns:", Section::Towns},
                                                         {"areas:", Section::Areas},
                                                         {"junctions:", Section::Junctions},
                                                         {"turns:", Section::Turns},
                                                         {"buildings:", Section::Buildings}};
    return names;
}

const std::map<std::string, RoadClass>& ClassNames() {
    static const std::map<std::string, RoadClass> names = {
        {"motorway", RoadClass::Motorway}, {"trunk", RoadClass::Trunk},
        {"primary", RoadClass::Primary},   {"secondary", RoadClass::Secondary},
        {"local", RoadClass::Local},       {"residential", RoadClass::Residential},
        {"service", RoadClass::Service},   {"ferry", RoadClass::Ferry}};
    return names;
}

// Carriage returns are stripped along with blanks and tabs, so text with CRLF line ends parses the
// same. A line of blanks alone gives an empty string; without the early return, substr would be
// asked to start at npos and throw.
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The cast is needed because isalnum is undefined for negative values, which a plain char can hold
// for bytes above 0x7F.
bool IsNodeCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// Words separated by blanks; a word may be quoted ("two words") or carry a quoted value
// (key="two words"); quotes are removed.
std::vector<std::string> Words(const std::string& text, int line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    // Records that a word has begun, even if it has no characters yet. That lets "" count as an
    // empty word while a run of several blanks produces none.
    bool any = false;
    for (char c : text) {
        if (c == '"') {
            // A quote toggles the state without ending the word, so quotes may open in the middle:
            // name="Old Mill" becomes the single word name=Old Mill. Later steps can't tell
            // whether a word was quoted.
            quoted = !quoted;
            any = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
            if (any) {
                words.push_back(word);
            }
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (quoted) {
        throw SketchError(line, "a quote is not closed");
    }
    // The last word has no blank after it, so it is stored here. As ParseSketch passes only
    // trimmed lines that aren't empty, the result holds at least one word, which is why parsers
    // may read words[0] without a test.
    if (any) {
        words.push_back(word);
    }
    return words;
}

// Reads an unsigned decimal from 0 up to and including maximum; signs and blanks are refused.
// Callers narrow the result to smaller types, so their maximum must fit the target. Those that
// can't take 0 test for it themselves.
int Number(const std::string& text, int line, const std::string& what, int maximum) {
    // Nine digits at most keep the value at or below 999999999, which fits a 32-bit int, so stoi
    // can't overflow.
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        })) {
        throw SketchError(line, what + " \"" + text + "\" is not a number");
    }
    const int value = std::stoi(text);
    if (value > maximum) {
        throw SketchError(line, what + " " + text + " is above " + std::to_string(maximum));
    }
    return value;
}

// "first-last" or "-".
HouseNumberRange Range(const std::string& text, int line) {
    // A lone dash stands for a side without house numbers and gives the default range. It must be
    // caught first, since the split below would yield two empty numbers and an error.
    if (text == "-") {
        return {};
    }
    const size_t dash = text.find('-');
    if (dash == std::string::npos) {
        throw SketchError(line, "house numbers \"" + text + "\" are not first-last");
    }
    HouseNumberRange range;
    // For "1-9" the dash is at 1, giving first 1 and last 9. Anything after a second dash lands in
    // the last number and is refused there as no number.
    range.first = static_cast<uint16_t>(Number(text.substr(0, dash), line, "house number", 0xFFFF));
    range.last = static_cast<uint16_t>(Number(text.substr(dash + 1), line, "house number", 0xFFFF));
    // Both ends must have the same parity, so 1-9 and 2-10 pass and 1-10 doesn't. Their order
    // isn't compared: 9-1 is accepted too.
    if (range.first == 0 || range.last == 0 || (range.first % 2) != (range.last % 2)) {
        throw SketchError(line,
                          "house numbers " + text + " must be above 0 and both odd or both even");
    }
    return range;
}

// Splits at the first equals sign; later ones stay in the value. A word without one comes back as
// a key with an empty value, so "oneway" and "oneway=" look alike to the callers.
std::pair<std::string, std::string> KeyValue(const std::string& word) {
    const size_t equals = word.find('=');
    if (equals == std::string::npos) {
        return {word, {}};
    }
    return {word.substr(0, equals), word.substr(equals + 1)};
}

// The flag byte of a link's routing flags entry from their names.
uint8_t RoutingFlags(const std::string& value, int line) {
    static const std::map<std::string, uint8_t> bits = {
        {"residenttrucks", 0x01}, {"delivery", 0x02}, {"emergency", 0x04}, {"winter", 0x08}};
    uint8_t flags = 0;
    size_t start = 0;
    // Runs while start is at most the size, not below it, so an empty value or a trailing comma
    // still yields one empty name, which is refused. For "delivery,winter" (15 characters) the
    // first pass takes 0x02 and moves start to 9, the second takes 0x08 and moves it to 16, which
    // ends the loop with 0x0A.
    while (start <= value.size()) {
        const size_t comma = std::min(value.find(',', start), value.size());
        const auto found = bits.find(value.substr(start, comma - start));
        if (found == bits.end()) {
            throw SketchError(line, "unknown routing flag in \"" + value + "\"");
        }
        flags = static_cast<uint8_t>(flags | found->second);
        start = comma + 1;
    }
    return flags;
}

// Expects the node list first, then an optional name, then attributes in any order. The way is
// appended only after every check has passed.
void ParseWay(Sketch& sketch, const std::vector<std::string>& words, int line) {
    SketchWay way;
    way.line = line;
    way.nodes = words[0];
    if (way.nodes.size() < 2) {
        throw SketchError(line, "a way needs at least two nodes");
    }
    size_t next = 1;
    // The second word is the name unless it holds an equals sign or is one of the bare attributes.
    // A new attribute without a value must be added here as well as in the loop below, or it would
    // be taken for the name when it directly follows the nodes.
    if (next < words.size() && words[next].find('=') == std::string::npos &&
        words[next] != "oneway" && words[next] != "toll" && words[next] != "ramp" &&
        words[next] != "bridge" && words[next] != "tunnel" && words[next] != "residents") {
        way.name = words[next++];
    }
    for (; next < words.size(); ++next) {
        const auto [key, value] = KeyValue(words[next]);
        if (key == "class") {
            const auto found = ClassNames().find(value);
            if (found == ClassNames().end()) {
                throw SketchError(line, "unknown class \"" + value + "\"");
            }
            way.roadClass = found->second;
        } else if (key == "oneway" && value.empty()) {
            way.oneway = true;
        } else if (key == "toll" && (value.empty() || value == "all")) {
            // Plain "toll" sets toll alone; "toll=all" sets truckToll too. Any other value falls
            // through to the unknown attribute error.
            way.toll = true;
            way.truckToll = value == "all";
        } else if (key == "ramp" && value.empty()) {
            way.ramp = true;
        } else if (key == "bridge" && value.empty()) {
            way.bridge = true;
        } else if (key == "tunnel" && value.empty()) {
            way.tunnel = true;
        } else if (key == "residents" && value.empty()) {
            way.residents = true;
        } else if (key == "closed") {
            way.closed = Number(value, line, "closure", 3);
        } else if (key == "fow") {
            way.formOfWay = static_cast<uint8_t>(Number(value, line, "form of way", 15));
        } else if (key == "routing") {
            way.routingFlags = RoutingFlags(value, line);
        } else if (key == "hn") {
            // The first comma parts left from right: "1-9,2-10" gives 1-9 on the left and 2-10 on
            // the right, and "-,2-10" leaves the left side at its default.
            const size_t comma = value.find(',');
            if (comma == std::string::npos) {
                throw SketchError(line, "house numbers need a left and a right range");
            }
            way.left = Range(value.substr(0, comma), line);
            way.right = Range(value.substr(comma + 1), line);
        } else if (key == "town") {
            way.town = value;
        } else if (key == "exit" && !value.empty()) {
            way.exitText = value;
        } else if (key == "english" && !value.empty()) {
            way.englishName = value;
        } else if (key == "builtup" && !value.empty()) {
            way.builtUpArea = value;
        } else if (key == "speedlimit") {
            way.speedLimit = static_cast<uint8_t>(Number(value, line, "speed limit", 255));
            if (way.speedLimit == 0) {
                throw SketchError(line, "a speed limit is above 0");
            }
        } else if (key == "bends") {
            for (char id : value) {
                // find gives the first place of the node in the way, and that place must be
                // neither end. In a way ABCD only B and C qualify; in a loop ABCA the node A is
                // refused, as it is found at 0.
                const size_t at = way.nodes.find(id);
                if (at == std::string::npos || at == 0 || at + 1 == way.nodes.size()) {
                    throw SketchError(line, "a bend is an inner node of its way");
                }
            }
            way.bends = value;
        } else {
            throw SketchError(line, "unknown way attribute \"" + words[next] + "\"");
        }
    }
    // Tested after the loop because the attributes may come in any order and the name is settled
    // before them.
    if ((way.oneway || way.bridge || way.tunnel) && way.name.empty()) {
        throw SketchError(line, "oneway, bridge and tunnel need a named way");
    }
    sketch.ways.push_back(way);
}

void ParseCountry(Sketch& sketch, const std::vector<std::string>& words, int line) {
    if (words.size() != 4) {
        throw SketchError(line, "a country is: code \"name\" base columns=first-last");
    }
    SketchCountry country;
    country.line = line;
    // The maximum leaves out 0xFFFF, though it would fit the 16-bit field. ParseTown applies the
    // same limit to the codes that refer to a country.
    country.code = static_cast<uint16_t>(Number(words[0], line, "country code", 0xFFFE));
    country.name = words[1];
    country.base = words[2];
    if (country.base.size() != kCountryBaseBytes ||
        !std::all_of(country.base.begin(), country.base.end(),
                     [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0; })) {
        throw SketchError(line, "the base name \"" + country.base + "\" is not " +
                                    std::to_string(kCountryBaseBytes) + " lower-case letters");
    }
    const auto [key, value] = KeyValue(words[3]);
    const size_t dash = value.find('-');
    if (key != "columns" || dash == std::string::npos) {
        throw SketchError(line, "a country needs columns=first-last");
    }
    country.firstColumn = Number(value.substr(0, dash), line, "column", kMaxColumns - 1);
    country.lastColumn = Number(value.substr(dash + 1), line, "column", kMaxColumns - 1);
    // Comparing with the countries read so far is enough: each new one is tested before it is
    // appended, so every pair is compared once.
    for (const SketchCountry& other : sketch.countries) {
        if (other.code == country.code || other.base == country.base) {
            throw SketchError(line, "country " + words[0] + " or base " + country.base +
                                        " is given twice");
        }
        // Both ends belong to the range, so 0-4 and 5-9 may stand side by side while 0-5 and 5-9
        // clash at column 5. Disjoint ranges let CountryOfColumn return its first match without
        // ambiguity.
        if (country.firstColumn <= other.lastColumn && other.firstColumn <= country.lastColumn) {
            throw SketchError(line,
                              "the columns overlap those of country " + std::to_string(other.code));
        }
    }
    sketch.countries.push_back(country);
}

void ParseTown(Sketch& sketch, const std::vector<std::string>& words, int line) {
    SketchTown town;
    town.line = line;
    town.name = words[0];
    for (size_t i = 1; i < words.size(); ++i) {
        const auto [key, value] = KeyValue(words[i]);
        if (key == "country") {
            town.country = static_cast<uint16_t>(Number(value, line, "country code", 0xFFFE));
        } else if (key == "state") {
            town.state = value;
        } else if (key == "district") {
            town.district = value;
        } else if (key == "within") {
            town.within = value;
        } else if (key == "postcodes") {
            // Each code must have 1 to kMaxPostcodeBytes bytes. An empty code between two commas
            // is refused, but one trailing comma adds nothing, because getline finds no further
            // text after it. A second postcodes= on the line adds to the list.
            std::stringstream list(value);
            std::string code;
            while (std::getline(list, code, ',')) {
                if (code.empty() || code.size() > kMaxPostcodeBytes) {
                    throw SketchError(line, "postcode \"" + code + "\" does not fit the " +
                                                std::to_string(kMaxPostcodeBytes) +
                                                " bytes of its record");
                }
                town.postcodes.push_back(code);
            }
        } else if (key == "at" && value.size() == 1) {
            town.at = value[0];
        } else if (key == "class") {
            town.townClass = Number(value, line, "town class", kLastTownClass);
        } else {
            throw SketchError(line, "unknown town attribute \"" + words[i] + "\"");
        }
    }
    // Zero stands for "not given" in both fields, so country=0 is refused in the same way as a
    // missing country.
    if (town.at == 0 || town.country == 0) {
        throw SketchError(line, "a town needs country= and at=");
    }
    sketch.towns.push_back(town);
}

void ParseJunction(Sketch& sketch, const std::vector<std::string>& words, int line) {
    // The second word must be exactly "at=" plus one character, which makes index 3 below the
    // node. Whether that node is drawn is tested later by Check.
    if (words.size() != 2 || words[1].size() != 4 || words[1].rfind("at=", 0) != 0) {
        throw SketchError(line, "a junction is: \"name\" at=node");
    }
    sketch.junctions.push_back({words[0], words[1][3], line});
}

void ParseBuilding(Sketch& sketch, const std::vector<std::string>& words, int line) {
    constexpr int kLastAreaType = 31;
    // Exactly two corner nodes are taken, with at most two attributes after them, in either order.
    if (words.size() < 2 || words.size() > 4 || words[0] != "building" || words[1].size() != 2) {
        throw SketchError(line, "a building is: building corners [type=N] [name=\"name\"]");
    }
    // The type is 3 unless type= replaces it.
    SketchBuilding building{words[1], 3, line};
    for (size_t i = 2; i < words.size(); ++i) {
        const auto [key, value] = KeyValue(words[i]);
        if (key == "type") {
            building.type = Number(value, line, "area type", kLastAreaType);
        } else if (key == "name" && !value.empty()) {
            building.name = value;
        } else {
            throw SketchError(line, "unknown building attribute " + words[i]);
        }
    }
    sketch.buildings.push_back(building);
}

// The area kinds: filled polygons and lines, with the area type of each line kind.
struct AreaKind {
    // Decides the least number of nodes in ParseArea: three for a polygon, two for a line.
    bool polygon;
    // The type an area of this kind starts with; type= on its line overrides it.
    int type;
};
const std::map<std::string, AreaKind>& AreaKinds() {
    static const std::map<std::string, AreaKind> kinds = {{"lake", {true, 0}},
                                                          {"wood", {true, 1}},
                                                          {"river", {false, 7}},
                                                          {"rail", {false, 9}},
                                                          {"border", {false, 20}}};
    return kinds;
}

void ParseArea(Sketch& sketch, const std::vector<std::string>& words, int line) {
    constexpr int kLastAreaType = 31;
    // The lookup needs a first word, so an empty list is mapped to end() and shares the error
    // below with unknown kinds.
    const auto kind = words.empty() ? AreaKinds().end() : AreaKinds().find(words[0]);
    if (words.size() < 3 || kind == AreaKinds().end()) {
        throw SketchError(line, "an area is: lake|wood|river|rail|border \"name\" nodes [filled] "
                                "[type=N]");
    }
    if (words[2].size() < (kind->second.polygon ? 3U : 2U)) {
        throw SketchError(line, kind->second.polygon ? "an area needs at least three nodes"
                                                     : "a line needs at least two nodes");
    }
    SketchArea area{words[0], words[1], words[2], line};
    area.type = kind->second.type;
    // Wood is filled from the start; the other kinds, lake included, only when the line says
    // "filled".
    area.filled = words[0] == "wood";
    for (size_t i = 3; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "filled") {
            // The conditions run from left to right, each guarding the next: one or two characters
            // after "type=", digits only, and only then stoi, which therefore can neither fail nor
            // overflow. "type=31" passes; "type=32" drops to the unknown attribute error.
            area.filled = true;
        } else if (word.rfind("type=", 0) == 0 && word.size() > 5 && word.size() <= 7 &&
                   word.find_first_not_of("0123456789", 5) == std::string::npos &&
                   std::stoi(word.substr(5)) <= kLastAreaType) {
            area.type = std::stoi(word.substr(5));
        } else {
            throw SketchError(line, "unknown area attribute " + word);
        }
    }
    sketch.areas.push_back(area);
}

// Tests the references that need the finished sketch. It changes nothing and throws at the first
// fault, with the line of the record at fault instead of the last line read.
void Check(const Sketch& sketch) {
    for (const SketchNode& node : sketch.nodes) {
        // Each drawn node needs a country for its column, even if no way uses it.
        if (sketch.CountryOfColumn(node.column) == nullptr) {
            throw SketchError(node.line, std::string("node '") + node.id +
                                             "' lies outside every country's columns");
        }
    }
    // Looks up nodes one character at a time, so it suits the single-character nodes of a drawing,
    // not keys that AppendSketchNode spread over several bytes.
    auto checkNodes = [&](const std::string& nodes, int line) {
        for (char id : nodes) {
            if (sketch.FindNode(id) == nullptr) {
                throw SketchError(line, std::string("the way leaves the grid: node '") + id +
                                            "' is not drawn");
            }
        }
    };
    for (const SketchWay& way : sketch.ways) {
        checkNodes(way.nodes, way.line);
        for (size_t i = 1; i < way.nodes.size(); ++i) {
            // Two equal neighbours would make a piece without length. Returning to a node later is
            // allowed: ABBC is refused, ABCA passes.
            if (way.nodes[i] == way.nodes[i - 1]) {
                throw SketchError(way.line, "the way names a node twice in a row");
            }
        }
        // A town on a way is optional; when given, it must equal the name of a town entry exactly,
        // including case.
        if (!way.town.empty() &&
            std::none_of(sketch.towns.begin(), sketch.towns.end(),
                         [&](const SketchTown& town) { return town.name == way.town; })) {
            throw SketchError(way.line, "unknown town \"" + way.town + "\"");
        }
    }
    for (const SketchArea& area : sketch.areas) {
        checkNodes(area.nodes, area.line);
    }
    for (const SketchBuilding& building : sketch.buildings) {
        checkNodes(building.corners, building.line);
    }
    for (const SketchTurn& turn : sketch.turns) {
        // The braces build a string of the three characters, so a turn goes through the same test
        // as a node list.
        checkNodes(std::string{turn.from, turn.via, turn.to}, turn.line);
    }
    for (const SketchJunction& junction : sketch.junctions) {
        if (sketch.FindNode(junction.at) == nullptr) {
            throw SketchError(junction.line,
                              std::string("node '") + junction.at + "' is not drawn");
        }
    }
    for (const SketchTown& town : sketch.towns) {
        if (sketch.FindNode(town.at) == nullptr) {
            throw SketchError(town.line, std::string("node '") + town.at + "' is not drawn");
        }
        // ParseTown could only check the range of the code, since the countries section may follow
        // the towns.
        if (std::none_of(sketch.countries.begin(), sketch.countries.end(),
                         [&](const SketchCountry& c) { return c.code == town.country; })) {
            throw SketchError(town.line, "unknown country " + std::to_string(town.country));
        }
    }
}

} // namespace

// The line goes into the message text and is also kept as a number, so it needn't be read back out
// of the text.
SketchError::SketchError(int line, const std::string& message)
    : std::runtime_error("sketch line " + std::to_string(line) + ": " + message), m_line(line) {}

// A linear search returning the first match, or null when the character isn't drawn. In a parsed
// sketch ids are unique, because ParseSketch refuses a second drawing of the same one. The pointer
// refers to an element of nodes, so don't keep it while nodes are being added.
const SketchNode* Sketch::FindNode(char id) const {
    for (const SketchNode& node : nodes) {
        if (node.id == id) {
            return &node;
        }
    }
    return nullptr;
}

// Appends a key in the byte pattern of UTF-8, with one to four bytes. Keys below 0x80 stay a
// single byte, so an ordinary letter is its own key. The upper limit is the 21 bits that four
// bytes carry: 3 in the lead and 6 in each of the others. SketchNodeKeys reverses this.
void AppendSketchNode(std::string& nodes, uint32_t key) {
    if (key == 0 || key > 0x1FFFFF) {
        throw std::invalid_argument("a node key lies between 1 and 0x1FFFFF");
    }
    const auto byte = [&nodes](uint32_t value) { nodes.push_back(static_cast<char>(value)); };
    if (key < 0x80) {
        byte(key);
    } else if (key < 0x800) {
        // The shift binds tighter than the or. Key 0x141 gives 0xC0 | 5 = 0xC5, then 0x80 | 1 =
        // 0x81.
        byte(0xC0 | key >> 6);
        byte(0x80 | (key & 0x3F));
    } else if (key < 0x10000) {
        byte(0xE0 | key >> 12);
        byte(0x80 | (key >> 6 & 0x3F));
        byte(0x80 | (key & 0x3F));
    } else {
        byte(0xF0 | key >> 18);
        byte(0x80 | (key >> 12 & 0x3F));
        byte(0x80 | (key >> 6 & 0x3F));
        byte(0x80 | (key & 0x3F));
    }
}

// Expects a list of plain ASCII nodes or of keys written by AppendSketchNode. An empty list gives
// no keys; a list cut off within a key throws.
std::vector<uint32_t> SketchNodeKeys(const std::string& nodes) {
    std::vector<uint32_t> keys;
    // One key per byte is the upper bound, reached when all keys are below 0x80.
    keys.reserve(nodes.size());
    for (size_t i = 0; i < nodes.size();) {
        const auto lead = static_cast<unsigned char>(nodes[i]);
        // The lead byte alone tells the length, and the thresholds match the lead bytes 0xC0, 0xE0
        // and 0xF0 of AppendSketchNode.
        const size_t count = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (count == 1) {
            keys.push_back(lead);
            ++i;
            continue;
        }
        if (i + count > nodes.size()) {
            throw std::invalid_argument("a node list ends inside a node key");
        }
        // The mask keeps the key's bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four. For 0xC5 0x81 this leaves 5, and the loop makes 5 << 6 | 1 = 0x141.
        uint32_t key = lead & (0x7F >> count);
        for (size_t k = 1; k < count; ++k) {
            key = key << 6 | (static_cast<unsigned char>(nodes[i + k]) & 0x3F);
        }
        keys.push_back(key);
        i += count;
    }
    return keys;
}

// Both ends of a country's range count as inside. Null means that the column belongs to no
// country, which Check turns into an error for drawn nodes.
const SketchCountry* Sketch::CountryOfColumn(int column) const {
    for (const SketchCountry& country : countries) {
        if (column >= country.firstColumn && column <= country.lastColumn) {
            return &country;
        }
    }
    return nullptr;
}

// Stops at the first error by throwing, so a sketch that is returned has passed all the checks.
Sketch ParseSketch(const std::string& text) {
    Sketch sketch;
    Section section = Section::None;
    std::stringstream lines(text);
    std::string raw;
    int line = 0;
    int indent = -1;
    while (std::getline(lines, raw)) {
        ++line;
        const std::string trimmed = Trim(raw);
        // Headers are looked for before anything else, also while reading the drawing; that is how
        // the drawing ends.
        const auto named = SectionNames().find(trimmed);
        if (named != SectionNames().end()) {
            section = named->second;
            continue;
        }
        if (section == Section::Map) {
            // Blank lines above the drawing are skipped. Once it has begun, a blank line counts as
            // a row and keeps the vertical distance.
            if (trimmed.empty() && sketch.rows == 0) {
                continue;
            }
            // Columns count from the drawing's left margin, the indent of its first line.
            if (indent < 0) {
                // Taken from the first line that isn't blank, so a character other than a space
                // exists and the result is never npos. Any such character sets the margin, even
                // one that is no node.
                indent = static_cast<int>(raw.find_first_not_of(' '));
            }
            if (sketch.rows == kMaxRows) {
                throw SketchError(line, "the drawing leaves the grid: more than " +
                                            std::to_string(kMaxRows) + " rows");
            }
            // Rows count from 0 at the top of the drawing downwards.
            const int row = sketch.rows++;
            for (size_t i = 0; i < raw.size(); ++i) {
                // Everything but letters and digits is mere drawing and makes no node. Blank and
                // comment handling comes later in the loop, so a line starting with '#' is an
                // ordinary row here.
                if (!IsNodeCharacter(raw[i])) {
                    continue;
                }
                if (static_cast<int>(i) < indent) {
                    throw SketchError(line, "the drawing starts left of its first line");
                }
                if (const SketchNode* other = sketch.FindNode(raw[i])) {
                    throw SketchError(line, std::string("node '") + raw[i] +
                                                "' is drawn twice (first on sketch line " +
                                                std::to_string(other->line) + ")");
                }
                // With a first line of "  A---B" the indent is 2: A at position 2 gets column 0, B
                // at position 6 gets column 4, and columns becomes 5.
                const int column = static_cast<int>(i) - indent;
                if (column >= kMaxColumns) {
                    throw SketchError(line, std::string("node '") + raw[i] +
                                                "' leaves the grid: beyond column " +
                                                std::to_string(kMaxColumns - 1));
                }
                sketch.nodes.push_back({raw[i], column, row, line});
                sketch.columns = std::max(sketch.columns, column + 1);
            }
            continue;
        }
        if (trimmed.empty() || trimmed[0] == '#') {
            continue;
        }
        const std::vector<std::string> words = Words(trimmed, line);
        // Map lines never get here, as their branch ends with continue. The default case therefore
        // serves text that stands before the first header.
        switch (section) {
        case Section::Ways:
            ParseWay(sketch, words, line);
            break;
        case Section::Countries:
            ParseCountry(sketch, words, line);
            break;
        case Section::Towns:
            ParseTown(sketch, words, line);
            break;
        case Section::Areas:
            ParseArea(sketch, words, line);
            break;
        case Section::Junctions:
            ParseJunction(sketch, words, line);
            break;
        case Section::Turns:
            // One word of exactly three characters; Check tests later that all three are drawn.
            if (words.size() != 1 || words[0].size() != 3) {
                throw SketchError(line, "a turn is three nodes: from, via, to");
            }
            sketch.turns.push_back({words[0][0], words[0][1], words[0][2], line});
            break;
        case Section::Buildings:
            ParseBuilding(sketch, words, line);
            break;
        default:
            throw SketchError(line, "\"" + trimmed + "\" stands outside a known section");
        }
    }
    // Trailing blank lines of the drawing are no rows.
    Check(sketch);
    return sketch;
}

} // namespace mapfixture
