/*
 * Builds small maps from text sketches into scratch folders and checks them by reading the written
 * files back. Helpers walk the ".lv1", ".rtg" and ".gcd" files through their data accesses and
 * turn tile-local values into plain structs in grid units, so that the tests can compare them with
 * the positions of the drawn nodes. The network records are decoded here byte by byte, which ties
 * the helpers to the record layout: a change of that layout has to be made in them too. The sketch
 * tests write no files; they feed text to the parser and look at the parsed result, or at the line
 * and message of its refusal.
 */
#include "testing/builders/MapFixtureBuilder.h"

#include "kernel/geoaccess/access/CountryData.h"
#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/DataLocator.h"
#include "kernel/geoaccess/access/GcdDataAccess.h"
#include "kernel/geoaccess/access/GeoAccessSource.h"
#include "kernel/geoaccess/access/RtgDataAccess.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/cursors/GeoRecordCursors.h"
#include "kernel/geoaccess/records/Lv1TileBlock.h"
#include "kernel/network/LinkerChecks.h"
#include "kernel/network/RtgMapData.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/SampleMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using mapfixture::BuiltCountry;
using mapfixture::BuiltMap;
using mapfixture::Sketch;

// Two Berlin streets crossing at b, a one-way, a toll motorway, and a town.
const std::string kSmallSketch = R"(map:
  a-----b-----c
        |
        d
  x===========y
ways:
  abc "Hauptstraße" class=local hn=1-9,2-10 town=Berlin
  bd "Friedrichstraße" class=residential oneway town=Berlin
  xy class=motorway toll
countries:
  49 "Germany" deu columns=0-20
towns:
  "Berlin" country=49 state="Berlin" district="Mitte" postcodes=10115,10117 at=b
)";

WideString Wide(const std::string& path) {
    return WideString::FromUtf8(path.c_str());
}

// A string without a buffer reads as empty, because building a std::string from a null pointer is
// undefined.
std::string Text(const Utf8String& text) {
    return text.CStr() != nullptr ? std::string(text.CStr()) : std::string();
}

// A file that can't be opened gives an empty vector, the same as an empty file. Callers that
// compare two files therefore check one of them for content first.
std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian and free of alignment needs, as the fields decoded with it start at odd offsets
// too: the bytes 34 12 give 0x1234. Two readable bytes at the pointer are the caller's duty.
uint16_t Get16(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

// A line record as the ".lv1" reader sees it, in grid units.
struct ReadLine {
    std::string name;
    int category = 0;
    int nameType = 0;
    // Absolute grid positions as x, y in the line's own direction; the tile's base is already
    // added.
    std::vector<std::pair<int32_t, int32_t>> points;
    // First and last number of the A side, then first and last of the B side. All four stay 0 for
    // a line without house numbers.
    int32_t numbers[4] = {};
    uint8_t onewayFlags[2] = {}; // F3, F4
    std::string exitText;        // sub-text of kind 0
    std::string areaName;        // sub-text of kind 6
    // Gives the tests an order that doesn't depend on the file's: nameless lines come first, and
    // pieces of one street follow each other by their points, lower x first.
    bool operator<(const ReadLine& other) const {
        return std::tie(name, points) < std::tie(other.name, other.points);
    }
};

struct ReadMap {
    std::vector<ReadLine> lines;
    std::vector<std::pair<std::string, std::pair<int32_t, int32_t>>> points;
    std::vector<std::string> areas;
    // Holds the same lines as the flat list, but a line's index here is its place within its tile,
    // which is how the crossing records name lines.
    std::map<uint32_t, std::vector<ReadLine>> linesByTile;
};

// Every line, point and area of an ".lv1", through its data access and readers.
ReadMap ReadLv1(CDataAccess& access) {
    // Failed calls are recorded with EXPECT and the walk goes on, since a function that returns a
    // value can't use the ASSERT macros.
    ReadMap map;
    EXPECT_EQ(access.Access(), 0);
    TileSetBase& tiles = access.GetTileSet();
    std::unique_ptr<CLineReader> lines = access.CreateLineReader();
    std::unique_ptr<CPointReader> points = access.CreatePointReader();
    std::unique_ptr<CAreaReader> areas = access.CreateAreaReader();
    // Positions count the used tiles without gaps; the tile's place on the map comes from the
    // entry, not from this number.
    for (int32_t position = 0; position < tiles.UsedCount(); ++position) {
        TileEntry entry;
        EXPECT_EQ(tiles.ReadEntry(position, entry), 0);
        // A tile id holds the column in its upper and the row in its lower 16 bits, and a tile is
        // 254 units wide and high. Tile 0x00020003 thus starts at x = 2 * 254 = 508, y = 3 * 254 =
        // 762.
        const int32_t baseX = static_cast<int32_t>(entry.tile >> 16) * 254;
        const int32_t baseY = static_cast<int32_t>(entry.tile & 0xFFFF) * 254;
        CachePointer pointer;
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        // The three readers below walk the bytes between these pointers, so the tile stays locked
        // until the last of them is done.
        EXPECT_EQ(tiles.LockTileData(position, pointer, begin, end), 0);
        Lv1TileRanges ranges;
        EXPECT_EQ(SplitLv1TileBlock(begin, end, ranges), 0);
        lines->SetTileData(ranges.lines, ranges.linesEnd);
        // Two things end the walk: a non-zero result or the end mark. Testing the mark before the
        // body keeps a tile without lines from yielding an entry.
        for (int32_t r = lines->MoveFirst(); r == 0 && !lines->IsEOF();
             r = lines->MoveNext(nullptr, nullptr)) {
            ReadLine line;
            line.name = Text(lines->GetFullName());
            line.category = lines->GetValueK();
            line.nameType = lines->GetValueL();
            // Flags 3 and 4 land in slots 0 and 1; the small street test uses slot 1 for a line
            // drivable from its first point on.
            lines->GetFlag(3, line.onewayFlags[0]);
            lines->GetFlag(4, line.onewayFlags[1]);
            Utf8String subText;
            lines->GetSubTexts(0, subText);
            line.exitText = Text(subText);
            lines->GetSubTexts(6, subText);
            line.areaName = Text(subText);
            // Coordinates lie in pairs, x at 2 * i and y behind it. With the base added, an end on
            // a tile border gets one value from both sides: offset 254 in column 2 and offset 0 in
            // column 3 are both x = 762.
            for (int32_t i = 0; i < lines->GetPointCount(); ++i) {
                line.points.emplace_back(baseX + lines->GetPoints()[2 * i],
                                         baseY + lines->GetPoints()[2 * i + 1]);
            }
            if (lines->HasHouseNumbers()) {
                lines->GetHouseNumbers(line.numbers[0], line.numbers[1], line.numbers[2],
                                       line.numbers[3]);
            }
            // Stored twice on purpose: once for comparing the whole map, once for lookup by tile
            // and index.
            map.lines.push_back(line);
            map.linesByTile[entry.tile].push_back(line);
        }
        points->SetTileData(ranges.points, ranges.pointsEnd);
        for (int32_t r = points->MoveFirst(); r == 0 && !points->IsEOF();
             r = points->MoveNext(nullptr)) {
            Utf8String name;
            int32_t language = 0;
            // Takes the first name alone; further names or their languages aren't checked.
            points->GetName(0, name, language);
            int32_t column = 0;
            int32_t row = 0;
            points->GetPosition(column, row);
            map.points.push_back({Text(name), {baseX + column, baseY + row}});
        }
        areas->SetTileData(ranges.areas, ranges.areasEnd);
        for (int32_t r = areas->MoveFirst(); r == 0 && !areas->IsEOF();
             r = areas->MoveNext(nullptr)) {
            Utf8String name;
            int32_t language = 0;
            areas->GetName(0, name, language);
            map.areas.push_back(Text(name));
        }
        tiles.UnlockTileData(pointer);
    }
    EXPECT_EQ(access.Unaccess(), 0);
    return map;
}

// A network link decoded from the record bytes, with both ends in grid units.
struct ReadLink {
    // Ends in the link's stored direction, a to b. Blocking is relative to it, so swapping the
    // ends would change the meaning of the record.
    std::pair<int32_t, int32_t> a;
    std::pair<int32_t, int32_t> b;
    int networkClass = 0;
    // Two bits; 2 closes the way from b back to a, 0 leaves both directions open.
    int carBlocking = 0;
    bool toll = false;
    bool urban = false;                 // W2 bit 11
    int locationCode = 0;               // route description field 11
    std::vector<uint8_t> speedLimits{}; // byte 2 of each record of block 7
};

struct ReadNetwork {
    std::vector<ReadLink> links;
    // Summed over the tiles' node tables. A node on a border between two tiles is held by one of
    // them, and links of the other reach it through the tile steps.
    size_t nodes = 0;
    // Entries of the reference tables, which list a link at both of its ends: four links make
    // eight references.
    size_t references = 0;
    std::set<uint32_t> tollLinks;          // tile << 12 | link, from block 4
    std::map<uint32_t, int32_t> tileLinks; // the tile link value of each tile
    // Teleporters: start node position, end B position, country of end B; the free ones of
    // block 1 and the charged ones (ferries) of block 2, these with their duration (seconds)
    // and length (metres).
    using Teleporter = std::tuple<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>, int>;
    std::vector<Teleporter> freeTeleporters;
    std::vector<Teleporter> teleporters;
    // Runs in step with the charged teleporters: the entry at index i belongs to the teleporter at
    // index i.
    std::vector<std::pair<uint32_t, uint32_t>> ferryTimesAndLengths;
};

// The network and description records of every tile of an ".rtg": node positions come from
// the description record, link ends from the link table and the nodes of the stepped tiles.
ReadNetwork ReadRtg(CRtgDataAccess& access, FileCache& cache) {
    // Works in two passes. The first copies the records and collects node positions of the whole
    // file, the second decodes links. A link may end at a node of a neighbouring tile that comes
    // later, so its position has to be known before links are resolved.
    ReadNetwork network;
    RtgTileSet& set = access.TileSet();
    EXPECT_EQ(set.Access(), 0);
    std::map<uint32_t, std::vector<uint8_t>> records;
    std::map<uint32_t, std::vector<std::pair<int32_t, int32_t>>> positions;
    std::map<uint32_t, std::vector<int>> locationCodes;
    for (int32_t index = 0; index < set.UsedCount(); ++index) {
        TileEntry entry;
        EXPECT_EQ(set.ReadEntry(index, entry), 0);
        CachePointer pointer;
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        EXPECT_EQ(set.ReadSizedRecord(index, pointer, begin, end), 0);
        // Copied, because the second pass runs after the cache pointer has gone out of scope and
        // the tile set has been closed.
        records[entry.tile].assign(begin, end);
        EXPECT_EQ(set.GetTileLink(index, network.tileLinks[entry.tile]), 0);
        // The record's length stands in the two bytes in front of it, so the prefix is read first
        // and sizes the buffer for the second read.
        const int64_t offset = set.DescRecordOffset(index);
        uint8_t prefix[2] = {};
        EXPECT_EQ(cache.ReadBytes(access.Frame().GetFileId(), prefix,
                                  static_cast<int32_t>(offset - 2), 2),
                  0);
        std::vector<uint8_t> description(Get16(prefix));
        EXPECT_EQ(cache.ReadBytes(access.Frame().GetFileId(), description.data(),
                                  static_cast<int32_t>(offset),
                                  static_cast<int32_t>(description.size())),
                  0);
        const int32_t baseX = static_cast<int32_t>(entry.tile >> 16) * 254;
        const int32_t baseY = static_cast<int32_t>(entry.tile & 0xFFFF) * 254;
        // Byte 0 tells where the positions start, bytes 1 and 2 where they end and the route
        // descriptions begin, bytes 3 and 4 where those end. A position is two bytes, x then y,
        // relative to the tile; its index is the node's index.
        for (size_t at = description[0]; at < Get16(description.data() + 1); at += 2) {
            positions[entry.tile].emplace_back(baseX + description[at],
                                               baseY + description[at + 1]);
        }
        // Route descriptions: big-endian bit strings, field 11 three bits after 22.
        for (size_t at = Get16(description.data() + 1); at + 4 <= Get16(description.data() + 3);
             at += 4) {
            const uint32_t bits = uint32_t{description[at]} << 24 |
                                  uint32_t{description[at + 1]} << 16 |
                                  uint32_t{description[at + 2]} << 8 | description[at + 3];
            // Of the 32 bits, 22 lie above the field and 7 below it, hence the shift by 7. A code
            // of 2 shows up as 0x100 in the word: 0x100 >> 7 = 2. Entries follow the order of the
            // tile's links.
            locationCodes[entry.tile].push_back(static_cast<int>((bits >> 7) & 7));
        }
    }
    EXPECT_EQ(set.Unaccess(), 0);
    // Added to a tile id, indexed by a link's two step bits: the same tile, the next column, the
    // next column and row, the next row. A link can therefore point to higher columns and rows,
    // not to lower ones.
    const uint32_t steps[4] = {0, 0x10000, 0x10001, 1};
    for (const auto& [tile, record] : records) {
        const uint8_t* r = record.data();
        // The tables follow one another, so the start of the next is the end of the one before.
        // Some offsets share their bytes with other bits: the node table's has five bits, the link
        // table's fourteen, and these must be cut out before use.
        const size_t nodeTable = r[2] >> 3;
        const size_t linkTable = Get16(r + 3) & 0x3FFF;
        const size_t referenceTable = Get16(r + 5);
        const size_t startTable = Get16(r + 7);
        // A node takes one byte in its table, so the distance between the tables is the count. The
        // description record must hold as many positions, as links look nodes up by the same
        // index.
        network.nodes += linkTable - nodeTable;
        EXPECT_EQ(linkTable - nodeTable, positions[tile].size());
        network.references += (startTable - referenceTable) / 2;
        // Seven bytes a link: two words for the ends and blocking, a byte for class and toll, and
        // a last word with the urban bit.
        for (size_t at = linkTable; at + 7 <= referenceTable; at += 7) {
            const uint16_t w0 = Get16(r + at);
            const uint16_t w1 = Get16(r + at + 2);
            ReadLink link;
            // Bits 0 and 1 of w0 are the step to a's tile, bits 2 to 13 a's index, bits 14 and 15
            // the step to b's tile; b's index is in w1. With w0 = 0x4004, a is node 1 of this tile
            // and b lies one column on. An index without a position makes at() throw, which fails
            // the test instead of giving a wrong end.
            link.a = positions[tile + steps[w0 & 3]].at((w0 >> 2) & 0xFFF);
            link.b = positions[tile + steps[w0 >> 14]].at(w1 & 0xFFF);
            link.carBlocking = (w1 >> 12) & 3;
            link.networkClass = r[at + 4] & 7;
            link.toll = (r[at + 4] & 0x40) != 0;
            link.urban = (Get16(r + at + 5) & 0x0800) != 0;
            // The link's number within the tile is its distance from the table start divided by 7;
            // the same number picks its route description.
            link.locationCode = locationCodes[tile].at((at - linkTable) / 7);
            network.links.push_back(link);
        }
        // Blocks name links by their number within the tile, while the list runs through all
        // tiles. With 14 links collected, 4 of them from this tile, its link 0 is at 14 - 4 = 10.
        const size_t firstLink = network.links.size() - (referenceTable - linkTable) / 7;
        const uint16_t directory = Get16(r + 9);
        // A directory offset of 0 means that the tile has no blocks. Otherwise three-byte entries
        // follow, a kind and a block offset, and the loop relies on the last entry carrying the
        // end bit tested at its foot.
        for (size_t at = directory; directory != 0; at += 3) {
            // Block offsets count from the directory, not from the start of the record.
            const uint8_t* block = r + directory + Get16(r + at + 1);
            const uint16_t count = Get16(block) & 0xFFF;
            if ((r[at] & 0x0F) == 4) { // toll flags
                for (uint16_t i = 0; i < count; ++i) {
                    // Entries are three bytes long and start with the link number. The tile goes
                    // into the key because link numbers start again at 0 in the next tile.
                    network.tollLinks.insert(tile << 12 | Get16(block + 2 + 3 * i));
                }
            } else if ((r[at] & 0x0F) == 1 || (r[at] & 0x0F) == 2) { // teleporters
                const bool charged = (r[at] & 0x0F) == 2;
                for (uint16_t i = 0; i < count; ++i) {
                    // Free and charged entries share their first 14 bytes; a charged one goes on
                    // for 8 more with duration and length. A wrong entry size would still read the
                    // first entry correctly and garble those after it.
                    const uint8_t* entry = block + 2 + (charged ? 22 : 14) * i;
                    // The far tile is stored low word first, so the row comes before the column.
                    // The far end is given by tile and offset because it may lie in another
                    // country's file, where this one has no node table to look in.
                    const uint32_t tileB = Get16(entry + 8) | uint32_t{Get16(entry + 10)} << 16;
                    // A node that starts a teleporter has to carry this bit in its node byte, so
                    // the block and the node table are checked against each other.
                    EXPECT_TRUE(r[nodeTable + (Get16(entry) & 0xFFF)] & 0x20);
                    (charged ? network.teleporters : network.freeTeleporters)
                        .emplace_back(
                            positions[tile].at(Get16(entry) & 0xFFF),
                            std::make_pair(static_cast<int32_t>(tileB >> 16) * 254 + entry[5],
                                           static_cast<int32_t>(tileB & 0xFFFF) * 254 + entry[6]),
                            Get16(entry + 12));
                    if (charged) {
                        // Three-byte little-endian numbers: 10 27 00 gives 0x2710 = 10000.
                        const auto value24 = [](const uint8_t* b) {
                            return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16;
                        };
                        network.ferryTimesAndLengths.emplace_back(value24(entry + 14),
                                                                  value24(entry + 18));
                    }
                }
            } else if ((r[at] & 0x0F) == 7) { // extra speed limits
                // {link, table index} entries, then the table {n, t1, t2} with n = 0.
                const uint8_t* table = block + 2 + 4 * count;
                EXPECT_EQ(Get16(table), 0);
                const uint16_t shortRecords = Get16(table + 2);
                for (uint16_t i = 0; i < count; ++i) {
                    const uint16_t index = Get16(block + 4 + 4 * i);
                    // An index past the table is reported and skipped, as the bytes there belong
                    // to something else.
                    if (index >= shortRecords) {
                        ADD_FAILURE() << "speed limit record " << index;
                        continue;
                    }
                    // Records start 6 bytes into the table and take 3 bytes each, with the limit
                    // last: index 1 reads table[6 + 3 + 2] = table[11]. A link named by several
                    // entries collects several limits.
                    network.links.at(firstLink + (Get16(block + 2 + 4 * i) & 0xFFF))
                        .speedLimits.push_back(table[6 + 3 * index + 2]);
                }
            } else {
                // A kind of block that isn't decoded here fails the test, so a builder that starts
                // to write a new one needs a branch in this chain as well.
                ADD_FAILURE() << "block " << (r[at] & 0x0F);
            }
            // Tested after the entry has been handled, since the marked entry is itself a block.
            if ((r[at] & 0x10) != 0) {
                break;
            }
        }
    }
    return network;
}

// The regions of a ".gcd" as "type name (parent index)" and its towns as "name postcode"
// (once without postcode, then once per postcode), read tile by tile.
std::vector<std::string> ReadGcd(CGcdDataAccess& access, const std::vector<uint32_t>& tiles) {
    std::vector<std::string> found;
    EXPECT_EQ(access.Access(), 0);
    GcdTileSetImpl& set = *access.GetTileSet().Impl();
    std::unique_ptr<CGcdRegionReader> regions = access.CreateGcdRegionReader();
    std::unique_ptr<CGcdCityReader> cities = access.CreateGcdCityReader();
    for (uint32_t tile : tiles) {
        GcdHandlePtr handle;
        // Both the result and the id of the tile found are compared, so a tile without an entry of
        // its own is passed over and no other tile's places are read in its stead.
        if (set.GetTileByID(handle, tile) != 0 || set.GetTileID(handle.get()) != tile) {
            continue;
        }
        const auto column = static_cast<int16_t>(tile >> 16);
        const auto row = static_cast<int16_t>(tile & 0xFFFF);
        GcdCachePtr lock;
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        // Section 0 holds the regions and section 2 the towns; section 1, the house numbers, is
        // read by ReadHouseNumbers.
        EXPECT_EQ(set.LockTileSec(handle.get(), 0, lock, begin, end), 0);
        regions->SetTileData(begin, end, column, row);
        for (int32_t r = regions->MoveFirst(); r == 0 && !regions->IsEOF();
             r = regions->MoveNext(nullptr)) {
            Utf8String name;
            int32_t language = 0;
            regions->GetName(0, name, language);
            // The parent's index is in the upper half of the slot and counts from 1, so 0 marks a
            // region without a parent. In "4 Berlin (1)" the 1 is Germany, the first region of the
            // tile.
            found.push_back(std::to_string(regions->GetType()) + " " + Text(name) + " (" +
                            std::to_string(regions->GetParentReference().slot >> 16) + ")");
        }
        EXPECT_EQ(set.LockTileSec(handle.get(), 2, lock, begin, end), 0);
        cities->SetTileData(begin, end, column, row);
        for (int32_t r = cities->MoveFirst(); r == 0 && !cities->IsEOF();
             r = cities->MoveNext(nullptr)) {
            Utf8String name;
            Utf8String postcode;
            int32_t language = 0;
            cities->GetName(0, name, language);
            cities->GetPostcode(postcode);
            // The entry without a postcode keeps the blank, so the expected lists hold "Berlin "
            // next to "Berlin 10115".
            found.push_back(Text(name) + " " + Text(postcode));
        }
        set.UnlockTileSec(handle.get(), lock);
    }
    EXPECT_EQ(access.Unaccess(), 0);
    return found;
}

// The house-number entries of one tile, read by the ".gcd" line reader in step with the
// ".lv1" line reader: "street first-last postcode, town index, street key".
std::vector<std::string> ReadHouseNumbers(CDataAccess& lv1, CGcdDataAccess& gcd, uint32_t tile) {
    // Needs both files of one country open at once, because street names come from the ".lv1"
    // lines while number ranges, postcodes and towns come from the ".gcd" groups.
    std::vector<std::string> found;
    EXPECT_EQ(lv1.Access(), 0);
    EXPECT_EQ(gcd.Access(), 0);
    TileSetBase& tiles = lv1.GetTileSet();
    const int32_t position = tiles.FindTile(tile);
    CachePointer pointer;
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    EXPECT_EQ(tiles.LockTileData(position, pointer, begin, end), 0);
    Lv1TileRanges ranges;
    EXPECT_EQ(SplitLv1TileBlock(begin, end, ranges), 0);
    std::unique_ptr<CLineReader> lines = lv1.CreateLineReader();
    lines->SetTileData(ranges.lines, ranges.linesEnd);
    // The line reader moves into the house-number reader, which owns it from here on; the local
    // pointer is empty afterwards and must not be used.
    std::unique_ptr<CGcdLineReader> numbers = gcd.CreateGcdLineReader(std::move(lines));
    GcdTileSetImpl& set = *gcd.GetTileSet().Impl();
    GcdHandlePtr handle;
    EXPECT_EQ(set.GetTileByID(handle, tile), 0);
    GcdCachePtr lock;
    const uint8_t* groups = nullptr;
    const uint8_t* groupsEnd = nullptr;
    EXPECT_EQ(set.LockTileSec(handle.get(), 1, lock, groups, groupsEnd), 0);
    // Both ranges have to come from the same tile, as the reader steps through lines and groups
    // together. Either lock must outlast the loop below.
    EXPECT_EQ(numbers->SetTileData(ranges.lines, ranges.linesEnd, groups, groupsEnd,
                                   static_cast<int16_t>(tile >> 16),
                                   static_cast<int16_t>(tile & 0xFFFF)),
              0);
    for (int32_t r = numbers->MoveFirst(); r == 0 && !numbers->IsEOF(); r = numbers->MoveNext()) {
        Utf8String street;
        Utf8String first;
        Utf8String last;
        Utf8String postcode;
        int32_t language = 0;
        numbers->GetStreetName(0, street, language);
        numbers->GetFirstHouseNumber(first);
        numbers->GetLastHouseNumber(last);
        numbers->GetPostcode(postcode);
        // An entry without numbers still prints the dash between two empty texts, as in
        // "Friedrichstraße - 10115". The town index counts from 0 here, and the last two values
        // are the grid position that serves as the street's key.
        found.push_back(Text(street) + " " + Text(first) + "-" + Text(last) + " " + Text(postcode) +
                        ", " + std::to_string(numbers->GetFirstReference().slot >> 16) + ", " +
                        std::to_string(numbers->GetFirstGridX()) + " " +
                        std::to_string(numbers->GetFirstGridY()));
    }
    set.UnlockTileSec(handle.get(), lock);
    tiles.UnlockTileData(pointer);
    EXPECT_EQ(gcd.Unaccess(), 0);
    EXPECT_EQ(lv1.Unaccess(), 0);
    return found;
}

class MapFixtureBuilderTest : public ::testing::Test {
protected:
    // Declared before the cache, whose initializer asks it for a path. Members are destroyed in
    // reverse, so the cache is gone before the folder object is. GoogleTest makes a new fixture
    // object per test, so no test sees another's files.
    ScratchFolder m_folder{"mapfixture"};
    FileCache m_cache{Wide(m_folder.File("none.ini"))};
};

TEST_F(MapFixtureBuilderTest, SmallSketchReadsBackAsDrawn) {
    const Sketch sketch = mapfixture::ParseSketch(kSmallSketch);
    const BuiltMap built = mapfixture::BuildMap(sketch, m_folder.Path(), m_cache);
    ASSERT_EQ(built.countries.size(), 1u);
    const BuiltCountry& germany = built.countries[0];
    // Turns a letter of the drawing into its grid position. The result of the search is
    // dereferenced unchecked, so the letter must be drawn in the sketch.
    auto at = [&](char id) { return mapfixture::GridPosition(sketch, *sketch.FindNode(id)); };

    CDataAccessManager_Impl manager(Wide(m_folder.File("none.ini")));
    CDataAccess* lv1 = nullptr;
    ASSERT_EQ(manager.GetDataAccess(Wide(germany.lv1), lv1, true, true), 0);
    const ReadMap map = ReadLv1(*lv1);
    std::vector<ReadLine> lines = map.lines;
    std::sort(lines.begin(), lines.end());
    // Three ways give four lines: Hauptstraße is cut at b, where Friedrichstraße starts, into a-b
    // and b-c.
    ASSERT_EQ(lines.size(), 4u);
    // Nameless motorway first, then the streets by name.
    EXPECT_EQ(lines[0].name, "");
    EXPECT_EQ(lines[0].category, 1);
    EXPECT_EQ(lines[0].nameType, 1);
    EXPECT_EQ(lines[0].points, (std::vector<std::pair<int32_t, int32_t>>{at('x'), at('y')}));
    EXPECT_EQ(lines[1].name, "Friedrichstraße");
    EXPECT_EQ(lines[1].category, 5);
    EXPECT_EQ(lines[1].nameType, 6);
    EXPECT_EQ(lines[1].points, (std::vector<std::pair<int32_t, int32_t>>{at('b'), at('d')}));
    // Drivable from b towards d only: the flag of a line drivable from its first point on.
    EXPECT_EQ(lines[1].onewayFlags[0], 0);
    EXPECT_EQ(lines[1].onewayFlags[1], 1);
    EXPECT_EQ(lines[2].onewayFlags[1], 0);
    EXPECT_EQ(lines[2].name, "Hauptstraße");
    EXPECT_EQ(lines[2].points, (std::vector<std::pair<int32_t, int32_t>>{at('a'), at('b')}));
    EXPECT_EQ(lines[3].points, (std::vector<std::pair<int32_t, int32_t>>{at('b'), at('c')}));
    // Five numbers a side, split at b by length: two on a-b, three on b-c; the A side (right of
    // the line's direction, the even numbers) first, then the B side (left, the odd ones).
    EXPECT_EQ(std::vector<int32_t>(lines[2].numbers, lines[2].numbers + 4),
              (std::vector<int32_t>{2, 4, 1, 3}));
    EXPECT_EQ(std::vector<int32_t>(lines[3].numbers, lines[3].numbers + 4),
              (std::vector<int32_t>{6, 10, 5, 9}));
    ASSERT_EQ(map.points.size(), 1u);
    EXPECT_EQ(map.points[0].first, "Berlin");
    EXPECT_EQ(map.points[0].second, at('b'));
    ASSERT_EQ(manager.GetCountryData()->Count(), 1);
    int16_t id = 0;
    EXPECT_EQ(manager.GetCountryData()->GetCountryId(0, id), 0);
    EXPECT_EQ(id, 49);

    // The towns and regions, and the house numbers of Hauptstraße keyed by its first node a;
    // the reader gives a line's B side (left of its direction) before its A side (right).
    // Friedrichstraße has no numbers: one entry with its town and key, so that it is indexed under
    // its town.
    CGcdDataAccess* gcd = nullptr;
    ASSERT_EQ(manager.GetGcdDataAccess(Wide(germany.gcd), gcd, true, true), 0);
    // Parent indices form the chain Germany, then the state Berlin, then Mitte: 0, 1, 2. The town
    // Berlin has one entry without postcode and one for either of its two.
    EXPECT_EQ(ReadGcd(*gcd, germany.tiles),
              (std::vector<std::string>{"3 Germany (0)", "4 Berlin (1)", "5 Mitte (2)", "Berlin ",
                                        "Berlin 10115", "Berlin 10117"}));
    // The piece b-c carries a's position too, not that of its own start, which lets the two pieces
    // count as one street.
    const std::string key = std::to_string(at('a').first) + " " + std::to_string(at('a').second);
    EXPECT_EQ(ReadHouseNumbers(*lv1, *gcd, germany.tiles.at(0)),
              (std::vector<std::string>{
                  "Hauptstraße 1-3 10115, 0, " + key, "Hauptstraße 2-4 10115, 0, " + key,
                  "Hauptstraße 5-9 10115, 0, " + key, "Hauptstraße 6-10 10115, 0, " + key,
                  "Friedrichstraße - 10115, 0, " + std::to_string(at('b').first) + " " +
                      std::to_string(at('b').second)}));
    EXPECT_EQ(manager.ReleaseGcdDataAccess(gcd), 0);
    EXPECT_EQ(manager.ReleaseDataAccess(lv1), 0);

    // The crossing of the two streets at b, naming one line of each.
    CGcxDataAccess gcx(&m_cache, 0);
    ASSERT_EQ(gcx.Open(Wide(germany.gcx)), 0);
    ASSERT_EQ(gcx.Access(), 0);
    std::unique_ptr<CGcxCrossingReader> crossings = gcx.CreateGcxCrossingReader();
    // Splits a position into tile and offset: x = 600 lies in column 600 / 254 = 2 at offset 92.
    // The offsets are checked below with the matching remainder.
    const uint32_t tileB = static_cast<uint32_t>(at('b').first / 254) << 16 |
                           static_cast<uint32_t>(at('b').second / 254);
    const int32_t position = gcx.GetTileSet().FindTile(tileB);
    CachePointer pointer;
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    ASSERT_EQ(gcx.GetTileSet().LockTileData(position, pointer, begin, end), 0);
    ASSERT_EQ(crossings->SetTileData(begin, end, static_cast<int16_t>(tileB >> 16),
                                     static_cast<int16_t>(tileB & 0xFFFF)),
              0);
    ASSERT_EQ(crossings->MoveFirst(), 0);
    EXPECT_EQ(crossings->GetColumnOffset(), at('b').first % 254);
    EXPECT_EQ(crossings->GetRowOffset(), at('b').second % 254);
    const std::vector<ReadLine>& tileLines = map.linesByTile.at(tileB);
    // The indices refer to the order in which the lines were read from this tile, so the unsorted
    // per-tile list is needed, not the sorted copy. A set is used because either street may be
    // named first.
    std::set<std::string> names = {tileLines.at(crossings->GetFirstLine()).name,
                                   tileLines.at(crossings->GetSecondLine()).name};
    EXPECT_EQ(names, (std::set<std::string>{"Hauptstraße", "Friedrichstraße"}));
    // A non-zero result here means that b is the tile's sole crossing: a, c, d, x and y are plain
    // ends and must not be recorded.
    EXPECT_NE(crossings->MoveNext(), 0);
    gcx.GetTileSet().UnlockTileData(pointer);
    gcx.Unaccess();
    gcx.Close();

    // Nodes a, b, c, d, x, y; links a-b, b-c, b-d, x-y with their classes, one-way and toll.
    CRtgDataAccess* rtg = nullptr;
    ASSERT_EQ(manager.GetRtgDataAccess(Wide(germany.rtg), rtg, true), 0);
    EXPECT_EQ(rtg->GetCommonMetaInfo().GetDataSetId(), 49);
    const ReadNetwork network = ReadRtg(*rtg, *manager.GetFileCache());
    EXPECT_EQ(network.nodes, 6u);
    EXPECT_EQ(network.references, 8u);
    ASSERT_EQ(network.links.size(), 4u);
    // Maps a pair of letters to its link in stored direction. Four entries for four links prove
    // that every link joins two drawn nodes and that no pair occurs twice. The pointers stay good
    // as long as the list of links isn't changed.
    std::map<std::pair<char, char>, const ReadLink*> byEnds;
    for (const ReadLink& link : network.links) {
        for (char p : std::string("abcdxy")) {
            for (char q : std::string("abcdxy")) {
                if (link.a == at(p) && link.b == at(q)) {
                    byEnds[{p, q}] = &link;
                }
            }
        }
    }
    ASSERT_EQ(byEnds.size(), 4u);
    EXPECT_EQ(byEnds.at({'b', 'd'})->carBlocking, 2); // closed from d back to b
    EXPECT_EQ(byEnds.at({'b', 'd'})->networkClass, 5);
    EXPECT_EQ(byEnds.at({'a', 'b'})->carBlocking, 0);
    EXPECT_TRUE(byEnds.at({'x', 'y'})->toll);
    // Line category and network class are separate scales: the motorway is category 1 as a line
    // but class 0 as a link, while the residential street is 5 in both.
    EXPECT_EQ(byEnds.at({'x', 'y'})->networkClass, 0);
    EXPECT_FALSE(byEnds.at({'a', 'b'})->toll);
    // Toll is stored twice, as a bit of the link and as an entry of block 4; the two have to agree
    // on one link.
    EXPECT_EQ(network.tollLinks.size(), 1u);
    EXPECT_EQ(manager.ReleaseRtgDataAccess(rtg), 0);
}

TEST_F(MapFixtureBuilderTest, SampleMapOpensThroughTheManagerAndIsTheSameOnEveryRun) {
    const BuiltMap first = mapfixture::BuildSampleMap(m_folder.Path(), m_cache);
    ASSERT_EQ(first.countries.size(), 2u);
    // Contents by full path, taken before the second build, so that the two runs can be compared
    // later.
    std::map<std::string, std::vector<uint8_t>> bytes;
    for (const BuiltCountry& country : first.countries) {
        for (const std::string* path : {&country.lv1, &country.gcd, &country.gcx, &country.rtg}) {
            bytes[*path] = FileBytes(*path);
            // Without this check, two unreadable files would pass as equal further down.
            EXPECT_FALSE(bytes[*path].empty()) << *path;
        }
    }
    ScratchFolder second("mapfixture2");
    FileCache secondCache(Wide(second.File("none.ini")));
    mapfixture::BuildSampleMap(second.Path(), secondCache);
    for (const auto& [path, content] : bytes) {
        // The two runs write to different folders, so files are matched by the part from the last
        // slash on. Equal bytes then also show that the folder's path doesn't enter the files.
        const std::string name = path.substr(path.rfind('/'));
        EXPECT_TRUE(FileBytes(second.Path() + name) == content) << name << " differs";
    }

    // The routing map data set finds its countries as routing data files with their map data.
    CDataLocator locator;
    locator.SetupRtg(true);
    locator.RequireCompanions();
    std::vector<WideString> found;
    ASSERT_TRUE(locator.Locate(Wide(m_folder.Path()), found));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(Text(Utf8String(found[0])), m_folder.File("deu"));
    EXPECT_EQ(Text(Utf8String(found[1])), m_folder.File("dnk"));

    CDataAccessManager_Impl manager(Wide(m_folder.File("none.ini")));
    std::set<std::string> streets;
    std::set<std::string> towns;
    std::vector<std::string> lakes;
    std::vector<std::string> addresses;
    for (const BuiltCountry& country : first.countries) {
        // The buildings stand in Berlin.
        EXPECT_EQ(country.bdg.empty(), country.code != 49);
        EXPECT_TRUE(country.bdg.empty() || std::filesystem::exists(country.bdg));
        // Plain map data: none of the name classes that the search and the renderer skip.
        EXPECT_FALSE(CDataAccess::IsHeightDataFile(Wide(country.lv1)) ||
                     CDataAccess::IsSClassFile(Wide(country.lv1)) ||
                     CDataAccess::IsFClassFile(Wide(country.lv1)));
        CDataAccess* lv1 = nullptr;
        ASSERT_EQ(manager.GetDataAccess(Wide(country.lv1), lv1, true, true), 0);
        EXPECT_EQ(lv1->GetMapLevel(), 1);
        const ReadMap map = ReadLv1(*lv1);
        for (const ReadLine& line : map.lines) {
            // A set, as a street cut into pieces brings its name several times.
            streets.insert(line.name);
        }
        for (const auto& point : map.points) {
            towns.insert(point.first);
        }
        // Collects areas of all kinds, not lakes alone: the expected list holds a river, a wood
        // and a border too. As a vector it also fixes the order, Germany's records first.
        lakes.insert(lakes.end(), map.areas.begin(), map.areas.end());
        CGcdDataAccess* gcd = nullptr;
        ASSERT_EQ(manager.GetGcdDataAccess(Wide(country.gcd), gcd, true, true), 0);
        const std::vector<std::string> places = ReadGcd(*gcd, country.tiles);
        addresses.insert(addresses.end(), places.begin(), places.end());
        CRtgDataAccess* rtg = nullptr;
        ASSERT_EQ(manager.GetRtgDataAccess(Wide(country.rtg), rtg, true), 0);
        EXPECT_EQ(rtg->GetCommonMetaInfo().GetDataSetId(), country.code);
        const ReadNetwork network = ReadRtg(*rtg, *manager.GetFileCache());
        // The builder's own counts are compared with what the file holds, so a link or node lost
        // while writing shows up here.
        EXPECT_EQ(network.links.size(), country.links);
        EXPECT_EQ(network.nodes, country.nodes.size());
        // The ferry crosses the border once; Mautstraße is a toll road in Germany only.
        EXPECT_EQ(network.teleporters.size(), 1u);
        EXPECT_EQ(network.tollLinks.empty(), country.code != 49);
        EXPECT_EQ(manager.ReleaseRtgDataAccess(rtg), 0);
        EXPECT_EQ(manager.ReleaseGcdDataAccess(gcd), 0);
    }
    ASSERT_EQ(manager.GetCountryData()->Count(), 2);
    // The country records' codes: ISO3, ISO2, vehicle code, dialling code, ISO2.
    for (const auto& [index, codes] :
         {std::pair(0, std::vector<std::string>{"DEU", "DE", "D", "49", "DE"}),
          std::pair(1, std::vector<std::string>{"DNK", "DK", "DK", "45", "DK"})}) {
        // The index follows the order in which the loop above opened the countries, Germany before
        // Denmark.
        const SCountryData& record = manager.GetCountryData()->At(index);
        for (size_t i = 0; i < codes.size(); ++i) {
            EXPECT_EQ(Text(record.texts[i]), codes[i]) << index << " text " << i;
        }
    }
    for (const char* street :
         {"Hauptstraße", "Friedrichstraße", "Unter den Linden", "Berliner Allee", "A 10",
          "Mautstraße", "Fehmarnbelt", "Havnevej", "Vestergade"}) {
        // Checks for presence alone, so streets can be added to the sample map without a change
        // here; towns and areas below are compared as complete lists.
        EXPECT_TRUE(streets.count(street)) << street;
    }
    EXPECT_EQ(towns, (std::set<std::string>{"Berlin", "Potsdam", "Rødby"}));
    EXPECT_EQ(lakes, (std::vector<std::string>{"Müggelsee", "Spree", "Grunewald", "Staatsgrenze"}));
    // Country, states and district, each with its parent's index; the towns with postcodes.
    EXPECT_EQ(addresses, (std::vector<std::string>{
                             "3 Germany (0)", "4 Berlin (1)", "4 Brandenburg (1)", "5 Mitte (2)",
                             "Berlin ", "Berlin 10115", "Berlin 10117", "Potsdam ", "Potsdam 14467",
                             "3 Denmark (0)", "4 Sjælland (1)", "Rødby ", "Rødby 4970"}));
}

// The exit "Potsdam" on the ramp from B, the built-up area "Berlin" of the three Berlin
// streets and the speed limit of Friedrichstraße, where the map's readers look: the lines'
// sub-texts of kind 0 and 6, the links' urban bit and location code, and block 7.
TEST_F(MapFixtureBuilderTest, SampleMapSignpostsItsExitAndNamesItsBuiltUpArea) {
    const BuiltMap built = mapfixture::BuildSampleMap(m_folder.Path(), m_cache);
    const BuiltCountry& germany = built.countries.at(0);
    ASSERT_EQ(germany.code, 49);
    CDataAccessManager_Impl manager(Wide(m_folder.File("none.ini")));
    CDataAccess* lv1 = nullptr;
    ASSERT_EQ(manager.GetDataAccess(Wide(germany.lv1), lv1, true, true), 0);
    const ReadMap map = ReadLv1(*lv1);
    std::set<std::string> inBerlin;
    // Counts lines, not streets, to be held against the number of urban links further down.
    size_t berlinPieces = 0;
    std::vector<std::pair<int32_t, int32_t>> exitEnds;
    for (const ReadLine& line : map.lines) {
        if (line.areaName == "Berlin") {
            inBerlin.insert(line.name);
            ++berlinPieces;
        } else {
            EXPECT_EQ(line.areaName, "") << line.name;
        }
        if (line.exitText == "Potsdam") {
            // Puts in both ends of every ramp piece, so the list has two entries a line; the count
            // of exit links is derived from that.
            exitEnds.push_back(line.points.front());
            exitEnds.push_back(line.points.back());
        } else {
            EXPECT_EQ(line.exitText, "") << line.name;
        }
    }
    EXPECT_EQ(inBerlin,
              (std::set<std::string>{"Hauptstraße", "Friedrichstraße", "Unter den Linden"}));
    // The ramp from B to s and on to h, in pieces.
    const auto at = mapfixture::SampleMapNodePosition;
    EXPECT_NE(std::find(exitEnds.begin(), exitEnds.end(), at('B')), exitEnds.end());
    // B and h being among the ends shows that the first and the last piece of the ramp carry the
    // text, however many cuts lie between.
    EXPECT_NE(std::find(exitEnds.begin(), exitEnds.end(), at('h')), exitEnds.end());

    CRtgDataAccess* rtg = nullptr;
    ASSERT_EQ(manager.GetRtgDataAccess(Wide(germany.rtg), rtg, true), 0);
    const ReadNetwork network = ReadRtg(*rtg, *manager.GetFileCache());
    EXPECT_EQ(manager.ReleaseRtgDataAccess(rtg), 0);
    size_t urban = 0;
    size_t exits = 0;
    size_t limited = 0;
    for (const ReadLink& link : network.links) {
        urban += link.urban ? 1 : 0;
        exits += link.locationCode == 2 ? 1 : 0;
        EXPECT_TRUE(link.locationCode == 0 || link.locationCode == 2);
        if (!link.speedLimits.empty()) {
            ++limited;
            // Exactly one record of 30 is expected on a limited link; a second record, even with
            // the same value, would fail.
            EXPECT_EQ(link.speedLimits, std::vector<uint8_t>{30});
            // Friedrichstraße runs down the column of b, e and m.
            EXPECT_EQ(link.a.first, at('b').first);
            EXPECT_EQ(link.b.first, at('b').first);
        }
    }
    // A piece of a way is one line in the map file and one link in the network, so both files must
    // mark the same number of pieces as built-up.
    EXPECT_EQ(urban, berlinPieces);
    // Three ramp pieces, for example, put six ends into the list and need three links with the
    // exit code.
    EXPECT_EQ(exits * 2, exitEnds.size());
    // A lower bound, because a tile border between these nodes would cut the street into more
    // links.
    EXPECT_GE(limited, 2U); // b to e and e to m
}

// A way across a tile border and a country border: cut at both, each piece one line and one
// link whose ends are the nodes; the country border's node belongs to both countries.
TEST_F(MapFixtureBuilderTest, WaysAreCutAtTileAndCountryBorders) {
    const Sketch sketch = mapfixture::ParseSketch(R"(map:
  a-----------------------------b
ways:
  ab "Lange Straße" class=primary
countries:
  49 "Germany" deu columns=0-24
  45 "Denmark" dnk columns=25-40
)");
    const BuiltMap built = mapfixture::BuildMap(sketch, m_folder.Path(), m_cache);
    ASSERT_EQ(built.countries.size(), 2u);
    const auto a = mapfixture::GridPosition(sketch, *sketch.FindNode('a'));
    const auto b = mapfixture::GridPosition(sketch, *sketch.FindNode('b'));
    // The first multiple of 254 beyond a: for x = 1000 that is (1000 / 254 + 1) * 254 = 4 * 254 =
    // 1016.
    const int32_t tileBorder = (a.first / 254 + 1) * 254;
    // Drawing columns are 16 units apart and a stands in column 0. The border lies midway between
    // Germany's last column, 24, and Denmark's first, 25: 24 * 16 + 8 = 392 units from a.
    const int32_t countryBorder = a.first + 24 * 16 + 8;
    // The expected pieces are written for this order of the two borders; if the drawing's origin
    // moved so that it changed, they would no longer fit.
    ASSERT_LT(tileBorder, countryBorder);
    const std::vector<std::vector<std::pair<int32_t, int32_t>>> expected[2] = {
        {{a, {tileBorder, a.second}}, {{tileBorder, a.second}, {countryBorder, a.second}}},
        {{{countryBorder, a.second}, b}}};
    CDataAccessManager_Impl manager(Wide(m_folder.File("none.ini")));
    for (size_t c = 0; c < 2; ++c) {
        SCOPED_TRACE(built.countries[c].base);
        CDataAccess* lv1 = nullptr;
        ASSERT_EQ(manager.GetDataAccess(Wide(built.countries[c].lv1), lv1, true, true), 0);
        std::vector<std::vector<std::pair<int32_t, int32_t>>> lines;
        for (const ReadLine& line : ReadLv1(*lv1).lines) {
            EXPECT_EQ(line.name, "Lange Straße");
            lines.push_back(line.points);
        }
        // Compared without sorting, so the pieces must also come in order from a to b and keep the
        // direction of the way.
        EXPECT_EQ(lines, expected[c]);
        CRtgDataAccess* rtg = nullptr;
        ASSERT_EQ(manager.GetRtgDataAccess(Wide(built.countries[c].rtg), rtg, true), 0);
        const ReadNetwork network = ReadRtg(*rtg, *manager.GetFileCache());
        std::vector<std::vector<std::pair<int32_t, int32_t>>> links;
        for (const ReadLink& link : network.links) {
            links.push_back({link.a, link.b});
        }
        EXPECT_EQ(links, expected[c]);
        // Pieces in a row have one node more than there are pieces, and two references each: 3
        // nodes and 4 references in Germany, 2 and 2 in Denmark.
        EXPECT_EQ(network.nodes, expected[c].size() + 1);
        EXPECT_EQ(network.references, 2 * expected[c].size());
        // The node on the country border leads into the other country, as a road does: by a
        // free teleporter, no ferry.
        const std::pair<int32_t, int32_t> border = {countryBorder, a.second};
        // Start and end are the same point, since both countries have a node there; the third
        // value names the country on the other side.
        EXPECT_EQ(network.freeTeleporters,
                  (std::vector<ReadNetwork::Teleporter>{{border, border, c == 0 ? 45 : 49}}));
        EXPECT_TRUE(network.teleporters.empty());
        if (c == 0) {
            // The tiles at x and x + 1 are one running index apart, each way.
            const uint32_t first =
                static_cast<uint32_t>(a.first / 254) << 16 | static_cast<uint32_t>(a.second / 254);
            // The step is kept in the upper half of the value for the left tile and in the lower
            // half for the right one.
            EXPECT_EQ(network.tileLinks,
                      (std::map<uint32_t, int32_t>{{first, 1 << 16}, {first + 0x10000, 1}}));
        }
        EXPECT_EQ(manager.ReleaseRtgDataAccess(rtg), 0);
    }
}

// The routing map data set opens both countries with their map data and finds every node the
// builder placed, and the ferry's teleporter between the countries.
TEST_F(MapFixtureBuilderTest, SampleMapOpensAsTheRoutingMapDataSet) {
    const BuiltMap built = mapfixture::BuildSampleMap(m_folder.Path(), m_cache);
    CDataAccessManager_Impl manager(Wide(m_folder.File("none.ini")));
    RtgMapData data(2);
    ASSERT_EQ(data.Open(&manager, Wide(m_folder.Path())), 0);
    ASSERT_EQ(data.CountryCount(), 2);
    EXPECT_EQ(data.MapDataState(), 2);
    for (const BuiltCountry& country : built.countries) {
        SCOPED_TRACE(country.base);
        ASSERT_NE(data.FindCountryIndex(country.code), 65535);
        for (const mapfixture::BuiltNode& node : country.nodes) {
            // A node is identified by country code, tile and its index within the tile, the same
            // three values the builder reports.
            const CUniqueID id(country.code, node.tile, node.index);
            const POINT at = data.GetNodeGridPosition(id);
            EXPECT_EQ(std::make_pair(int32_t{at.x}, int32_t{at.y}), std::make_pair(node.x, node.y));
            UniqueGeoID position;
            ASSERT_EQ(data.GetNodePosition(id, position), 0);
            CUniqueID found;
            // The way back from position to id closes the circle. It gives a single answer only
            // while no two nodes share a position, which the loops below check between the
            // countries.
            ASSERT_EQ(data.FindNodeByPosition(position, found), 0);
            EXPECT_TRUE(found == id);
        }
    }
    // No road crosses the border, so the countries share no node; the ferry leads from its
    // port p in Germany to its port q in Denmark.
    const BuiltCountry& germany = built.countries[0];
    const BuiltCountry& denmark = built.countries[1];
    for (const mapfixture::BuiltNode& a : germany.nodes) {
        for (const mapfixture::BuiltNode& b : denmark.nodes) {
            EXPECT_FALSE(a.x == b.x && a.y == b.y) << a.x << "," << a.y;
        }
    }
    // Looks a port up by position among the nodes of one country. If none lies there, it returns a
    // default id.
    const auto port = [](const BuiltCountry& country, char id) {
        const auto at = mapfixture::SampleMapNodePosition(id);
        const auto found = std::find_if(
            country.nodes.begin(), country.nodes.end(),
            [at](const mapfixture::BuiltNode& n) { return n.x == at.first && n.y == at.second; });
        return found != country.nodes.end() ? CUniqueID(country.code, found->tile, found->index)
                                            : CUniqueID();
    };
    UniqueGeoID endA;
    UniqueGeoID endB;
    ASSERT_EQ(data.GetNodePosition(port(germany, 'p'), endA), 0);
    ASSERT_EQ(data.GetNodePosition(port(denmark, 'q'), endB), 0);
    CUniqueID teleporter;
    // The search takes the two end positions in the direction of travel, here from Germany to
    // Denmark.
    EXPECT_EQ(data.FindTeleporterByEnds(endA, endB, teleporter), 0);
    EXPECT_EQ(data.Close(), 0);
}

// A ferry is no road: its ports are joined by a charged teleporter each way, with the
// crossing's length in metres and its duration at 36 km/h, and no link lies along it.
TEST_F(MapFixtureBuilderTest, AFerryJoinsItsPortsByOneChargedConnection) {
    const BuiltMap built = mapfixture::BuildSampleMap(m_folder.Path(), m_cache);
    const auto p = mapfixture::SampleMapNodePosition('p');
    const auto q = mapfixture::SampleMapNodePosition('q');
    // Straight-line distance in grid units times the map's scale, rounded to whole metres.
    const auto metres = static_cast<uint32_t>(std::lround(
        std::hypot(q.first - p.first, q.second - p.second) * mapfixture::kSampleMapMetresPerUnit));
    CDataAccessManager_Impl manager(Wide(m_folder.File("none.ini")));
    for (size_t c = 0; c < 2; ++c) {
        SCOPED_TRACE(built.countries[c].base);
        CRtgDataAccess* rtg = nullptr;
        ASSERT_EQ(manager.GetRtgDataAccess(Wide(built.countries[c].rtg), rtg, true), 0);
        const ReadNetwork network = ReadRtg(*rtg, *manager.GetFileCache());
        // Each country stores the crossing from its own side: it starts at the port it holds and
        // names the other country as the target.
        EXPECT_EQ(network.teleporters, (std::vector<ReadNetwork::Teleporter>{
                                           c == 0 ? ReadNetwork::Teleporter{p, q, 45}
                                                  : ReadNetwork::Teleporter{q, p, 49}}));
        // 36 km/h are 10 m/s, so the seconds are a tenth of the metres; adding 5 before the
        // division rounds to the nearest: 1234 m give 123 s, 1236 m give 124 s.
        EXPECT_EQ(network.ferryTimesAndLengths,
                  (std::vector<std::pair<uint32_t, uint32_t>>{{(metres + 5) / 10, metres}}));
        EXPECT_TRUE(network.freeTeleporters.empty());
        for (const ReadLink& link : network.links) {
            EXPECT_NE(link.networkClass, 7) << link.a.first << "," << link.a.second;
        }
        EXPECT_EQ(manager.ReleaseRtgDataAccess(rtg), 0);
    }
}

// The sample map lies where the waypoint linker takes positions, so that routes can be
// calculated on it, and its named node positions are the built nodes' positions.
TEST_F(MapFixtureBuilderTest, SampleMapLiesInsideTheLinkersBoxAtItsNamedPositions) {
    const BuiltMap built = mapfixture::BuildSampleMap(m_folder.Path(), m_cache);
    size_t nodes = 0;
    for (const BuiltCountry& country : built.countries) {
        for (const mapfixture::BuiltNode& node : country.nodes) {
            ++nodes;
            // The bounds are exclusive: a node exactly on an edge of the box fails.
            EXPECT_GT(node.x, linkcheck::kLeft);
            EXPECT_LT(node.x, linkcheck::kRight);
            EXPECT_GT(node.y, linkcheck::kBottom);
            EXPECT_LT(node.y, linkcheck::kTop);
            // Integer division puts a node that lies on a tile border into the tile that begins
            // there, not into the one that ends there.
            EXPECT_EQ(node.tile >> 16, static_cast<uint32_t>(node.x / mapfixture::kTileUnits));
            EXPECT_EQ(node.tile & 0xFFFF, static_cast<uint32_t>(node.y / mapfixture::kTileUnits));
        }
    }
    // Guards the loop above, which would pass without a single check if the builder reported no
    // nodes.
    EXPECT_GT(nodes, 20U);
    const BuiltCountry& germany = built.countries[0];
    for (const char id : {'a', 'b', 'e', 'h'}) {
        const auto position = mapfixture::SampleMapNodePosition(id);
        const auto x = position.first;
        const auto y = position.second;
        EXPECT_TRUE(
            std::any_of(germany.nodes.begin(), germany.nodes.end(),
                        [x, y](const mapfixture::BuiltNode& n) { return n.x == x && n.y == y; }))
            << id;
    }
    // The drawing's lower left corner is the named origin tile.
    ASSERT_FALSE(germany.tiles.empty());
    // The first tile in Germany's list has to be the origin, so the list's order is checked along
    // with the place.
    EXPECT_EQ(germany.tiles.front(), mapfixture::SampleMapTile(0, 0));
    // Asking for a character that isn't a node of the sample map throws instead of returning some
    // position.
    EXPECT_THROW(mapfixture::SampleMapNodePosition('#'), std::runtime_error);
}

// A lake is one area record of one tile: a lake across a tile border is refused at its line.
TEST_F(MapFixtureBuilderTest, LakeAcrossATileBorderIsRefused) {
    // With 20 blanks between them, a and b are 21 columns or 21 * 16 = 336 units apart. That is
    // more than a tile's 254, so the lake crosses a border wherever the drawing's origin lies.
    // Parsing stays outside the try block because the sketch itself is valid; it is the builder
    // that refuses it.
    const Sketch sketch = mapfixture::ParseSketch(
        "map:\n  a" + std::string(20, ' ') + "b\n  c" + std::string(20, ' ') + "d\n" +
        "countries:\n  49 \"Germany\" deu columns=0-30\nareas:\n  lake \"See\" abdc\n");
    try {
        mapfixture::BuildMap(sketch, m_folder.Path(), m_cache);
        ADD_FAILURE() << "built";
    } catch (const mapfixture::SketchError& e) {
        // Lines count from 1 over the whole text: the drawing takes 1 to 3, the country 4 and 5,
        // and the lake follows its heading on 7.
        EXPECT_STREQ(e.what(), "sketch line 7: the area crosses a tile border");
    }
}

TEST(MapSketch, RefusesWhatTheBuilderCannotHonourNamingTheLine) {
    const std::string head = "map:\n  a---b\n";
    const std::string country = "countries:\n  49 \"Germany\" deu columns=0-9\n";
    struct Case {
        std::string text;
        int line;
        std::string message;
    };
    const Case cases[] = {
        {head + "ways:\n  abz \"Weg\"\n" + country, 4, "the way leaves the grid: node 'z'"},
        {head + "ways:\n  ab class=canal\n" + country, 4, "unknown class \"canal\""},
        {head + "ways:\n  ab hn=1-8,-\n" + country, 4, "both odd or both even"},
        {head + "ways:\n  ab colour=red\n" + country, 4, "unknown way attribute"},
        {head + "ways:\n  ab routing=delivery,snow\n" + country, 4, "unknown routing flag"},
        {head + "ways:\n  a\n" + country, 4, "at least two nodes"},
        {head + country + "towns:\n  \"Berlin\" country=49 postcodes=101150000 at=a\n", 6,
         "does not fit the 8 bytes"},
        {head + "countries:\n  49 \"Germany\" germany columns=0-9\n", 4,
         "is not 3 lower-case letters"},
        {head + "countries:\n  49 \"Germany\" deu columns=0-2\n", 2, "outside every country"},
        {"map:\n  a-a\n" + country, 2, "drawn twice"},
        {head + "ways:\n  ab \"Weg\n" + country, 4, "quote is not closed"},
        {"  stray\n", 1, "outside a known section"},
        {"map:\n  a" + std::string(1000, ' ') + "b\n", 2, "node 'b' leaves the grid"},
        {"map:\n  a\n" + std::string(500, '\n'), 502, "more than 500 rows"},
        {head + country + "towns:\n  \"Berlin\" country=48 at=a\n", 6, "unknown country 48"},
        {"map:\n  a-b\n  c-d\n" + country + "areas:\n  lake \"See\" abdc type=32\n", 7,
         "unknown area attribute type=32"},
        {"map:\n  a-b\n  c-d\n" + country + "areas:\n  lake \"See\" abdc deep\n", 7,
         "unknown area attribute deep"},
        {"map:\n  a-b\n  c-d\n" + country + "areas:\n  river \"Bach\" a\n", 7,
         "at least two nodes"},
        {"map:\n  a-b\n  c-d\n" + country + "areas:\n  sea \"Meer\" abdc\n", 7, "an area is"},
        {head + "ways:\n  ab bridge\n" + country, 4, "need a named way"},
        {head + country + "towns:\n  \"Berlin\" country=49 at=a class=16\n", 6, "town class"},
        {head + country + "junctions:\n  \"Kreuz\" at=z\n", 6, "node 'z' is not drawn"},
        {head + "ways:\n  ab fow=16\n" + country, 4, "form of way"},
        {head + "ways:\n  ab closed=4\n" + country, 4, "closure"},
        {head + "ways:\n  ab speedlimit=0\n" + country, 4, "speed limit is above 0"},
        {head + "ways:\n  ab speedlimit=256\n" + country, 4, "speed limit"},
        {head + country + "turns:\n  ab\n", 6, "a turn is three nodes"},
        {head + country + "turns:\n  abz\n", 6, "node 'z'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            // Parsing alone must refuse these texts, before anything is built. An exception of
            // another type isn't caught here and fails the test.
            mapfixture::ParseSketch(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const mapfixture::SketchError& e) {
            EXPECT_EQ(e.Line(), c.line);
            EXPECT_NE(std::string(e.what()).find("sketch line " + std::to_string(c.line) + ": "),
                      std::string::npos)
                << e.what();
            // Searches for a part of the message, so its wording can change around the quoted
            // words; prefix and line number are fixed by the check above.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// The type 31 is accepted here while the table of refusals has 32 turned down, which marks the
// upper end of the range. Three nodes are enough for a lake.
TEST(MapSketch, AreaTakesItsTypeAndFill) {
    const mapfixture::Sketch sketch = mapfixture::ParseSketch(
        "map:\n  a-b\n  c-d\ncountries:\n  49 \"Germany\" deu columns=0-9\nareas:\n"
        "  lake \"See\" abdc filled type=31\n  lake \"Bach\" abd\n");
    ASSERT_EQ(sketch.areas.size(), 2U);
    EXPECT_TRUE(sketch.areas[0].filled);
    EXPECT_EQ(sketch.areas[0].type, 31);
    EXPECT_FALSE(sketch.areas[1].filled); // a line of type 0 unless told
    EXPECT_EQ(sketch.areas[1].type, 0);
}

TEST(MapSketch, KindsOfAreasWayFlagsTownClassesAndJunctions) {
    const mapfixture::Sketch sketch = mapfixture::ParseSketch(
        "map:\n  a-b\n  c-d\ncountries:\n  49 \"Germany\" deu columns=0-9\nways:\n"
        "  ab \"Brücke\" bridge tunnel oneway exit=\"Potsdam Süd\" builtup=\"Groß Glienicke\" "
        "speedlimit=60\ntowns:\n  \"Dorf\" country=49 at=c class=3\n"
        "areas:\n  wood \"Forst\" abdc\n  river \"Fluss\" ab\n  rail \"Bahn\" cd\n"
        "  border \"Grenze\" bd\njunctions:\n  \"Kreuz (1)\" at=d\n");
    struct Expected {
        bool filled;
        int type;
    };
    // In the order of the sketch's area lines: wood, river, rail, border. The kind alone sets fill
    // and type, as none of these lines gives them.
    const Expected areas[] = {{true, 1}, {false, 7}, {false, 9}, {false, 20}};
    ASSERT_EQ(sketch.areas.size(), std::size(areas));
    for (size_t i = 0; i < std::size(areas); ++i) {
        EXPECT_EQ(sketch.areas[i].filled, areas[i].filled) << i;
        EXPECT_EQ(sketch.areas[i].type, areas[i].type) << i;
    }
    ASSERT_EQ(sketch.ways.size(), 1U);
    // The three flags don't exclude one another; a way may carry all of them.
    EXPECT_TRUE(sketch.ways[0].bridge && sketch.ways[0].tunnel && sketch.ways[0].oneway);
    // Quoted values keep their blanks and their non-ASCII letters, although blanks otherwise
    // separate attributes.
    EXPECT_EQ(sketch.ways[0].exitText, "Potsdam Süd");
    EXPECT_EQ(sketch.ways[0].builtUpArea, "Groß Glienicke");
    EXPECT_EQ(sketch.ways[0].speedLimit, 60);
    ASSERT_EQ(sketch.towns.size(), 1U);
    EXPECT_EQ(sketch.towns[0].townClass, 3);
    ASSERT_EQ(sketch.junctions.size(), 1U);
    EXPECT_EQ(sketch.junctions[0].name, "Kreuz (1)");
    EXPECT_EQ(sketch.junctions[0].at, 'd');
}

} // namespace

// A main city has no parent city, whatever region it lies in; a city within another names it as
// its parent, also where both share a tile with the regions.
TEST_F(MapFixtureBuilderTest, OnlyACityWithinAnotherHasAParentCity) {
    const Sketch sketch = mapfixture::ParseSketch(R"(
map:
  a-----b
  |
  d
ways:
  ab "Hauptstraße" class=local town=Berlin
  ad "Seestraße" class=local town=Wedding
countries:
  49 "Germany" deu columns=0-20
towns:
  "Berlin" country=49 state="Berlin" postcodes=10115 at=a
  "Wedding" country=49 within="Berlin" at=d
)");
    mapfixture::BuildMap(sketch, m_folder.Path(), m_cache);
    CDataAccessManager_Impl manager(Wide(m_folder.File("none.ini")));
    GeoAccessSource source(&manager);
    // The source takes the country's path without an extension, as the locator returns it.
    source.Open(Wide(m_folder.Path() + "/deu"));
    ASSERT_TRUE(source.IsOpen());
    CityRecordCursor city(&source);
    std::map<std::string, GeoObjectId> ids;
    std::map<std::string, std::pair<bool, GeoObjectId>> parents;
    std::map<std::string, GeoObjectId> regions;
    // The bounds span the full 16 bits of column and row, so the selection covers every possible
    // tile; the first non-zero code ends the walk.
    for (int32_t code = city.SelectTileRange(0, 0xFFFF, 0xFFFF, 0); code == 0;
         code = city.MoveNext()) {
        Utf8String name;
        int32_t found = 0;
        GeoObjectId id;
        GeoObjectId parent;
        ASSERT_EQ(city.GetName(0, name, found), 0);
        ASSERT_EQ(city.GetID(id), 0);
        // Asks for the city above, while GetParentID below gives the region. The call has to
        // succeed for a main city as well and then yields the id {0, 0}.
        ASSERT_EQ(city.GetParentRecord(parent), 0);
        // Keyed by name, so several records of one town fall together and two names remain.
        ids[Text(name)] = id;
        parents[Text(name)] = {city.HasParent(), parent};
        ASSERT_EQ(city.GetParentID(regions[Text(name)]), 0);
    }
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_FALSE(parents["Berlin"].first) << "a main city is part of no other";
    EXPECT_EQ(parents["Berlin"].second, (GeoObjectId{0, 0}));
    EXPECT_TRUE(parents["Wedding"].first);
    EXPECT_EQ(parents["Wedding"].second, ids["Berlin"]);
    // The main city's record names the region it lies in: its state, of the state level 4,
    // under the country.
    RegionRecordCursor region(&source);
    const GeoObjectId state = regions["Berlin"];
    // A region is reached by the two halves of the id that the city record handed out, which shows
    // that the stored reference leads to a real record.
    ASSERT_EQ(region.MoveToRecord(static_cast<uint32_t>(state.low), state.high), 0);
    Utf8String name;
    int32_t found = 0;
    ASSERT_EQ(region.GetName(0, name, found), 0);
    EXPECT_EQ(Text(name), "Berlin");
    // The state and the city are both called Berlin, so the name can't tell them apart; the level
    // can.
    EXPECT_EQ(region.GetType(), 4);
    GeoObjectId country;
    ASSERT_EQ(region.GetParentID(country), 0);
    // The cursor is moved on from the state to its parent, which is why the parent's id was
    // fetched while it still stood on the state.
    ASSERT_EQ(region.MoveToRecord(static_cast<uint32_t>(country.low), country.high), 0);
    ASSERT_EQ(region.GetName(0, name, found), 0);
    EXPECT_EQ(Text(name), "Germany");
}
