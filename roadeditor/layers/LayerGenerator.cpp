/*
 * Keeps a layer of road attributes in memory for editing and converts it to and from the binary
 * layer file. The layer is a tree of countries, tiles, elements (nodes, segments, teleporters) and
 * property lists, which the setters, removers and getters walk by the code, number and index of a
 * CUniqueID. Load fills the tree from bytes, Merge loads a second file into m_scratch and folds it
 * into m_layer, and Flush has Serialize build the whole output before it opens the file. Tiles and
 * segments stay sorted for binary search, while nodes and teleporters are unsorted until Serialize
 * orders them. A property list is either empty or closes with one end element of code 255, and the
 * helpers that add, merge, remove and count rely on this.
 */
#include "roadeditor/layers/LayerGenerator.h"

#include "common/log/LogClient.h"
#include "kernel/geoaccess/ReaderHelper.h"
#include "platform/base/StdioFile.h"
#include "platform/base/WholeFile.h"
#include "roadeditor/layers/LayerFileFormat.h"
#include "roadeditor/layers/RoadAttributeCodeClasses.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>

using namespace relayerfile;

namespace {

constexpr const char* kChannel = "Roadeditor";
// The modes decide which value stands when both sides hold the same code: the present one, the
// incoming one, or a combination that depends on the class of the code. A code held by one side
// alone ends up in the result whatever the mode.
constexpr int32_t kMergeKeep = 0;
constexpr int32_t kMergeTake = 1;
constexpr int32_t kMergeCombine = 2;
constexpr uint8_t kExtInfoCode = 254; // the one code above 127 that segments and teleporters take

// Bit widths of the property codes; a code the tables leave out has width 0 (only 0 fits).
using WidthTable = std::array<uint8_t, 256>;

// A triple is first code, last code and width in bits, with both codes included: {4, 9, 8} gives
// eight bits to codes 4 to 9. The codes index the array unchecked, so they must lie between 0 and
// 255.
WidthTable MakeTable(std::initializer_list<std::array<int, 3>> ranges) {
    WidthTable table{};
    for (const auto& r : ranges) {
        for (int code = r[0]; code <= r[1]; ++code) {
            table[static_cast<size_t>(code)] = static_cast<uint8_t>(r[2]);
        }
    }
    return table;
}

// Built on the first call and reused afterwards, like the two tables below. Code 1 with 4 bits
// takes 0 to 15, codes 2 and 3 take 0 or 1, and codes 4 to 9 take 0 to 255, which is as much as
// the single value byte of a node record can hold.
const WidthTable& NodeWidths() {
    static const WidthTable table = MakeTable({{1, 1, 4}, {2, 3, 1}, {4, 9, 8}});
    return table;
}
// For a directional code the width limits each direction separately. A 16-bit width lets every
// uint16 value through, so SetSegmentProperty checks the directional codes against the longest run
// as well.
const WidthTable& SegmentWidths() {
    static const WidthTable table = MakeTable({{1, 1, 13},
                                               {2, 3, 1},
                                               {4, 4, 8},
                                               {5, 8, 2},
                                               {20, 24, 16},
                                               {40, 44, 16},
                                               {45, 49, 2},
                                               {50, 54, 1},
                                               {60, 65, 1},
                                               {67, 67, 16},
                                               {70, 79, 16},
                                               {90, 119, 1},
                                               {126, 127, 16},
                                               {254, 254, 16}});
    return table;
}
// Not interchangeable with the segment table: the value 3 for code 5 fits the two bits a segment
// has there, but not the single bit of a teleporter.
const WidthTable& TeleporterWidths() {
    static const WidthTable table = MakeTable({{1, 2, 16},
                                               {4, 4, 8},
                                               {5, 8, 1},
                                               {20, 24, 16},
                                               {45, 54, 1},
                                               {60, 65, 1},
                                               {70, 79, 16},
                                               {90, 119, 1},
                                               {126, 127, 16},
                                               {254, 254, 16}});
    return table;
}

// The limit is 2 to the power of the width, so 13 bits accept up to 8191 and 16 bits up to 65535.
// The shift is done in 32 bits because 1 << 16 would not fit in a uint16.
bool Fits(const WidthTable& table, uint8_t code, uint32_t value) {
    return value < (uint32_t{1} << table[code]);
}

// Merge mode 2: the classes of each element kind.
bool IsSegmentMinimum(int32_t c) {
    // The smaller value wins for these codes. Some of them are directional, such as 4 and 40 to
    // 44, and CombineInto then takes the minimum of each direction on its own.
    return c == 1 || c == 4 || (c >= 20 && c <= 44) ||
           RoadAttributeCodeClasses::IsLimitWithMalus(c);
}
bool IsSegmentOr(int32_t c) {
    return c == 2 || c == 3 || (c >= 5 && c <= 8) || RoadAttributeCodeClasses::IsFlag(c);
}
// Code 2 counts as a minimum here but is listed among the OR codes for segments, so the element
// kinds need separate tests.
bool IsTeleporterMinimum(int32_t c) {
    return c == 1 || c == 2 || c == 4 || RoadAttributeCodeClasses::IsLimit(c) ||
           RoadAttributeCodeClasses::IsMalusMaximum(c);
}
bool IsTeleporterOr(int32_t c) {
    return (c >= 5 && c <= 8) || RoadAttributeCodeClasses::IsFlag(c);
}
// Nodes have no OR class, so in combine mode the node codes below 4 keep the value they have.
bool IsNodeMinimum(int32_t c) {
    return c >= 4 && c <= 9;
}

// With 80 present and 50 incoming, keep gives 80, take gives 50 and combining as a minimum gives
// 50; combining 0 and 1 as OR gives 1. The minimum is tested first, so a code in both classes is
// treated as a minimum. In combine mode a code of neither class keeps the existing value.
template <typename V>
V Combine(V existing, V incoming, int32_t mode, bool minimum, bool logicalOr) {
    if (mode == kMergeTake) {
        return incoming;
    }
    if (mode == kMergeCombine) {
        if (minimum) {
            return std::min(existing, incoming);
        }
        if (logicalOr) {
            return static_cast<V>(existing != 0 || incoming != 0 ? 1 : 0);
        }
    }
    return existing;
}

void CombineInto(REPrgNodeElement& e, const REPrgNodeElement& in, int32_t mode) {
    e.value = Combine(e.value, in.value, mode, IsNodeMinimum(e.code), false);
}
// The class is taken from e.code, which equals in.code because the callers pair elements by code.
// For a minimum code, (80, 50) combined with (60, 70) gives (60, 50), a pair that neither side
// held.
void CombineInto(REPrgSegmentElement& e, const REPrgSegmentElement& in, int32_t mode) {
    const bool minimum = IsSegmentMinimum(e.code);
    const bool logicalOr = IsSegmentOr(e.code);
    e.value1 = Combine(e.value1, in.value1, mode, minimum, logicalOr);
    e.value2 = Combine(e.value2, in.value2, mode, minimum, logicalOr);
}
void CombineInto(REPrgTeleporterElement& e, const REPrgTeleporterElement& in, int32_t mode) {
    e.value = Combine(e.value, in.value, mode, IsTeleporterMinimum(e.code), IsTeleporterOr(e.code));
}

// Element{} sets the values to 0. Two end elements therefore combine to 0 again in all three
// modes, which MergeProperties depends on.
template <typename Element> Element EndElement() {
    Element end{};
    end.code = kEndCode;
    return end;
}

// Adds a property before the end element, or as the first one followed by an end element.
template <typename Element> void AddProperty(std::vector<Element>& list, const Element& e) {
    if (list.empty()) {
        list.push_back(e);
        list.push_back(EndElement<Element>());
    } else {
        // The last element is the end element, so inserting in front of it keeps it last. The
        // insertion can move the storage, so a pointer from FindProperty must not be used after
        // it.
        list.insert(list.end() - 1, e);
    }
}

template <typename Element> Element* FindProperty(std::vector<Element>& list, uint8_t code) {
    const auto it =
        std::find_if(list.begin(), list.end(), [code](const Element& e) { return e.code == code; });
    return it == list.end() ? nullptr : &*it;
}

// Sets or combines one property; 0 added, 1 existing one changed.
template <typename Element>
int32_t SetInList(std::vector<Element>& list, const Element& e, int32_t mode) {
    // An existing property is changed in place, so a code set through here occurs once in its
    // list. With kMergeKeep the result is still 1, although the value stays as it was.
    if (Element* existing = FindProperty(list, e.code)) {
        CombineInto(*existing, e, mode);
        return 1;
    }
    AddProperty(list, e);
    return 0;
}

// The end element of from takes part in the loop. By then into holds at least one property and so
// an end element of its own, which is found and combined 0 with 0, so no second one is added. An
// empty from leaves into unchanged.
template <typename Element>
void MergeProperties(std::vector<Element>& into, const std::vector<Element>& from, int32_t mode) {
    for (const Element& e : from) {
        if (Element* existing = FindProperty(into, e.code)) {
            CombineInto(*existing, e, mode);
        } else {
            AddProperty(into, e);
        }
    }
}

// Nodes and teleporters are searched from the front because their lists are not sorted by index
// while the layer is edited. The returned pointer holds until the list next grows or shrinks.
template <typename T> T* FindLinear(std::vector<T>& list, uint16_t index) {
    const auto it =
        std::find_if(list.begin(), list.end(), [index](const T& e) { return e.index == index; });
    return it == list.end() ? nullptr : &*it;
}

// Binary search in a vector that must be sorted in ascending order of the given member. It yields
// the element with the key or, when there is none, the position where inserting it keeps the
// order, so callers must compare the key themselves.
template <typename T, typename Key>
typename std::vector<T>::iterator LowerBound(std::vector<T>& list, Key key, Key T::*member) {
    return std::lower_bound(list.begin(), list.end(), key,
                            [member](const T& e, Key k) { return e.*member < k; });
}

REPrgTile* FindTile(CREPrgCountry& country, uint32_t number) {
    const auto it = LowerBound(country.tiles, number, &REPrgTile::number);
    return it != country.tiles.end() && it->number == number ? &*it : nullptr;
}
// Inserting at the position found keeps the tiles sorted and each number unique. The reference
// holds until the next insertion or removal in country.tiles, so a caller must finish with one
// tile before asking for another.
REPrgTile& FindOrInsertTile(CREPrgCountry& country, uint32_t number) {
    const auto it = LowerBound(country.tiles, number, &REPrgTile::number);
    if (it != country.tiles.end() && it->number == number) {
        return *it;
    }
    REPrgTile tile;
    tile.number = number;
    return *country.tiles.insert(it, std::move(tile));
}
REPrgSegment* FindSegment(REPrgTile& tile, uint16_t index) {
    const auto it = LowerBound(tile.segments, index, &REPrgSegment::index);
    return it != tile.segments.end() && it->index == index ? &*it : nullptr;
}
// Keeps the segments sorted in the same way; FindSegment would miss entries if one were appended
// out of order.
REPrgSegment& FindOrInsertSegment(REPrgTile& tile, uint16_t index) {
    const auto it = LowerBound(tile.segments, index, &REPrgSegment::index);
    if (it != tile.segments.end() && it->index == index) {
        return *it;
    }
    REPrgSegment segment;
    segment.index = index;
    return *tile.segments.insert(it, std::move(segment));
}
// A new element goes to the end whatever its index, so the list keeps the order of first use. It
// starts without properties and needs the caller to add one, as Prune treats an element without
// properties as empty.
template <typename T> T& FindOrAppend(std::vector<T>& list, uint16_t index) {
    if (T* found = FindLinear(list, index)) {
        return *found;
    }
    list.emplace_back();
    list.back().index = index;
    return list.back();
}

CREPrgCountry* FindCountry(std::vector<CREPrgCountry>& countries, uint16_t code) {
    const auto it = std::find_if(countries.begin(), countries.end(),
                                 [code](const CREPrgCountry& c) { return c.code == code; });
    return it == countries.end() ? nullptr : &*it;
}
// Appending can move the countries already in the vector, so a pointer or reference to one of them
// must be fetched again after this call.
CREPrgCountry& FindOrAppendCountry(std::vector<CREPrgCountry>& countries, uint16_t code) {
    if (CREPrgCountry* found = FindCountry(countries, code)) {
        return *found;
    }
    countries.emplace_back();
    countries.back().code = code;
    return countries.back();
}

// Swapping two lists makes the existing side the incoming one. Exchanging keep and take along with
// it lets the values of the same layer win as before the swap.
int32_t SwappedMode(int32_t mode) {
    if (mode == kMergeKeep) {
        return kMergeTake;
    }
    if (mode == kMergeTake) {
        return kMergeKeep;
    }
    return mode;
}

// Consumes from: its segment list may be swapped with the one in into, so the caller must not go
// on using its contents.
void MergeTiles(REPrgTile& into, REPrgTile& from, int32_t mode) {
    for (const REPrgNode& node : from.nodes) {
        MergeProperties(FindOrAppend(into.nodes, node.index).properties, node.properties, mode);
    }
    int32_t segmentMode = mode;
    // Inserting into a sorted vector shifts everything behind the new entry, so the longer list
    // becomes the target: merging 1000 segments into 5 takes at most 5 insertions instead of up to
    // 1000. The turned mode goes into a variable of its own because nodes and teleporters are not
    // swapped and still need the mode passed in.
    if (into.segments.size() < from.segments.size()) {
        std::swap(into.segments, from.segments);
        segmentMode = SwappedMode(mode);
    }
    for (const REPrgSegment& segment : from.segments) {
        MergeProperties(FindOrInsertSegment(into, segment.index).properties, segment.properties,
                        segmentMode);
    }
    for (const REPrgTeleporter& teleporter : from.teleporters) {
        MergeProperties(FindOrAppend(into.teleporters, teleporter.index).properties,
                        teleporter.properties, mode);
    }
}

void MergeCountries(CREPrgCountry& into, CREPrgCountry& from, int32_t mode) {
    // A country that Merge has just appended has no tiles, so the swap hands it the whole tile
    // list and the loop finds nothing to do. Otherwise the shorter list is inserted into the
    // longer one. The turned mode is passed on to MergeTiles, which may turn it back for the
    // segments of a tile.
    if (into.tiles.size() < from.tiles.size()) {
        std::swap(into.tiles, from.tiles);
        mode = SwappedMode(mode);
    }
    for (REPrgTile& tile : from.tiles) {
        MergeTiles(FindOrInsertTile(into, tile.number), tile, mode);
    }
}

// Looks up the element of an id; the not-found code of the country, tile or element.
template <typename T, typename Find>
int32_t Locate(std::vector<CREPrgCountry>& countries, const CUniqueID& id, int32_t missing,
               Find find, T*& element) {
    // Failures are reported from the outside in: country, then tile, then the caller's own code
    // for the element. The find function chooses the element kind and its search, binary for
    // segments and linear for the others. element is assigned once the tile is known, and is null
    // when missing is returned.
    CREPrgCountry* country = FindCountry(countries, id.code);
    if (country == nullptr) {
        return relayererr::kNoCountry;
    }
    REPrgTile* tile = FindTile(*country, id.number);
    if (tile == nullptr) {
        return relayererr::kNoTile;
    }
    element = find(*tile);
    return element == nullptr ? missing : 0;
}

// Removes an emptied element, then an emptied tile, then an emptied country.
void Prune(std::vector<CREPrgCountry>& countries, const CUniqueID& id) {
    // Must follow a successful Locate for the same id, because country and tile are dereferenced
    // without a test.
    CREPrgCountry* country = FindCountry(countries, id.code);
    REPrgTile* tile = FindTile(*country, id.number);
    // A list holding just the end element counts as empty, and so does a list with nothing in it.
    // The test runs over the whole tile, so other elements without properties are removed along
    // with the one named by id.
    const auto empty = [](const auto& e) { return e.properties.size() <= 1; };
    std::erase_if(tile->nodes, empty);
    std::erase_if(tile->segments, empty);
    std::erase_if(tile->teleporters, empty);
    // The tile can be judged only after its elements are gone, and the country only after its
    // tile. Once the tile is erased, the tile pointer must not be used again.
    if (tile->nodes.empty() && tile->segments.empty() && tile->teleporters.empty()) {
        std::erase_if(country->tiles, [&](const REPrgTile& t) { return t.number == id.number; });
    }
    if (country->tiles.empty()) {
        std::erase_if(countries, [&](const CREPrgCountry& c) { return c.code == id.code; });
    }
}

template <typename Element>
int32_t RemoveFromList(std::vector<Element>& list, uint8_t code, int32_t missing) {
    // The end element has to stay while properties remain. A caller's code of -1 arrives here as
    // 255 and is answered like a property that does not exist.
    if (code == kEndCode) {
        return missing;
    }
    const auto it =
        std::find_if(list.begin(), list.end(), [code](const Element& e) { return e.code == code; });
    if (it == list.end()) {
        return missing;
    }
    list.erase(it);
    // A single element left over is the end element. Clearing it restores the rule that a list is
    // empty or has a property before its end, and lets Prune drop the element.
    if (list.size() == 1) {
        list.clear();
    }
    return 0;
}

// ---- sizes and writing ----

// The records of a node or teleporter block: its properties and one end record.
template <typename Element> uint32_t BlockSize(const std::vector<Element>& list, uint32_t record) {
    // The end element is left out of the count and one record is added for it, so an empty list is
    // also given its end record. A node with two properties takes 2 * (2 + 1) = 6 bytes. The
    // result must match what WriteRecords emits, because the offsets in the file are derived from
    // it.
    const auto properties = std::count_if(list.begin(), list.end(),
                                          [](const Element& e) { return e.code != kEndCode; });
    return record * static_cast<uint32_t>(properties + 1);
}
uint32_t SegmentBlockSize(const std::vector<REPrgSegmentElement>& list) {
    uint32_t records = 1; // the end record
    for (const REPrgSegmentElement& e : list) {
        if (e.code == kEndCode) {
            continue;
        }
        // Code 70 with the values 600 and 100 needs a run of 3 records. Together with the end
        // record the block takes 3 * 4 = 12 bytes.
        records += IsDirectionalSegmentCode(e.code) ? RunLength(e.value1, e.value2) : 1;
    }
    return kSegmentRecordSize * records;
}
// Two nodes with one property each take 2 + 4 * 2 + 2 * 4 = 18 bytes: the count, two table entries
// and two blocks of a property and an end record.
template <typename T, typename Size>
uint32_t SectionSize(const std::vector<T>& elements, Size blockSize) {
    uint32_t size = kSectionHead + kElementEntrySize * static_cast<uint32_t>(elements.size());
    for (const T& e : elements) {
        size += blockSize(e.properties);
    }
    return size;
}
uint32_t NodeBlock(const std::vector<REPrgNodeElement>& l) {
    return BlockSize(l, kNodeRecordSize);
}
uint32_t TeleporterBlock(const std::vector<REPrgTeleporterElement>& l) {
    return BlockSize(l, kTeleporterRecordSize);
}

// Computed once per tile and used for the size check, the country size, the offsets and the
// writing. The tile must not change between LayoutOf and WriteTile, or offsets and bytes no longer
// agree.
struct TileLayout {
    uint32_t sizes[3] = {0, 0, 0}; // per section type; 0 when absent
    uint32_t sections = 0;
    uint64_t total = 0;
};

// A section that is present has at least its 2-byte count, so a size of 0 can stand for an absent
// one. A tile with one node of one property has a section of 2 + 4 + 4 = 10 bytes and, with one
// directory entry, a total of 13.
TileLayout LayoutOf(const REPrgTile& tile) {
    TileLayout layout;
    if (!tile.nodes.empty()) {
        layout.sizes[kSectionNodes] = SectionSize(tile.nodes, NodeBlock);
    }
    if (!tile.segments.empty()) {
        layout.sizes[kSectionSegments] = SectionSize(tile.segments, SegmentBlockSize);
    }
    if (!tile.teleporters.empty()) {
        layout.sizes[kSectionTeleporters] = SectionSize(tile.teleporters, TeleporterBlock);
    }
    for (const uint32_t s : layout.sizes) {
        layout.sections += s != 0 ? 1 : 0;
        layout.total += s;
    }
    layout.total += uint64_t{kDirectoryEntrySize} * layout.sections;
    return layout;
}

class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& bytes, size_t at = 0) : m_bytes(bytes), m_at(at) {}
    void Put(uint64_t value, int width) {
        // Writing the low byte first gives little-endian order whatever the machine: 1234 in four
        // bytes becomes D2 04 00 00. Bytes of the value above the width are dropped. at() throws
        // when the position passes the end, so a size computed too small surfaces as an exception
        // and not as a write outside the buffer.
        for (int i = 0; i < width; ++i) {
            m_bytes.at(m_at++) = static_cast<uint8_t>(value >> (8 * i));
        }
    }
    // The skipped bytes keep what the buffer held. Serialize passes zeroed buffers, so they are 0
    // in the file.
    void Skip(size_t n) { m_at += n; }

private:
    // The caller's buffer, not a copy: it must outlive the writer, and it must have its full size
    // beforehand because Put does not extend it.
    std::vector<uint8_t>& m_bytes;
    size_t m_at;
};

// The end element in memory has code 255, which does not fit in the five code bits. It is passed
// over in the loop, and the end record of the node format follows afterwards, for an empty list
// too.
void WriteRecords(ByteWriter& w, const std::vector<REPrgNodeElement>& list) {
    for (const REPrgNodeElement& e : list) {
        if (e.code != kEndCode) {
            w.Put(e.code & kNodeCodeMask, 1);
            w.Put(e.value, 1);
        }
    }
    w.Put(kNodeEndCode, 1);
    w.Put(0, 1);
}
void WriteRecords(ByteWriter& w, const std::vector<REPrgTeleporterElement>& list) {
    for (const REPrgTeleporterElement& e : list) {
        if (e.code != kEndCode) {
            w.Put(e.code, 1);
            w.Put(e.value, 2);
        }
    }
    w.Put(kEndCode, 1);
    w.Put(0, 2);
}
void WriteRecords(ByteWriter& w, const std::vector<REPrgSegmentElement>& list) {
    for (const REPrgSegmentElement& e : list) {
        if (e.code == kEndCode) {
            continue;
        }
        // A code without directions stores value1 alone. value2 is not written, and
        // ReadSegmentBlock sets it to 0 when the record is read back.
        if (!IsDirectionalSegmentCode(e.code)) {
            w.Put(e.code, 1);
            w.Put(e.value1, 2);
            continue;
        }
        // The values 600 and 100 give c1 = 3, c2 = 1 and the records (254, 100), (254, 0), (92,
        // 0). The shorter direction is filled up with 0, which leaves its sum as it is. An exact
        // multiple ends in a zero part: 254 becomes 254 and 0.
        const uint32_t c1 = e.value1 / kRunStep + 1;
        const uint32_t c2 = e.value2 / kRunStep + 1;
        const uint32_t run = RunLength(e.value1, e.value2);
        for (uint32_t i = 1; i <= run; ++i) {
            const auto part = [i](uint32_t c, uint32_t d) {
                return i < c ? kRunStep : (i == c ? d % kRunStep : 0);
            };
            w.Put(e.code, 1);
            w.Put(part(c1, e.value1), 1);
            w.Put(part(c2, e.value2), 1);
        }
    }
    w.Put(kEndCode, 1);
    w.Put(0, 2);
}

// The table comes before the blocks, so their offsets are worked out ahead with blockSize, which
// must belong to the same element kind as the WriteRecords overload chosen below. For two nodes of
// one property each the blocks start at 2 + 8 = 10 and at 14.
template <typename T, typename Size>
void WriteSection(ByteWriter& w, const std::vector<T>& elements, Size blockSize) {
    w.Put(elements.size(), 2);
    uint32_t offset = kSectionHead + kElementEntrySize * static_cast<uint32_t>(elements.size());
    for (const T& e : elements) {
        w.Put(e.index, 2);
        w.Put(offset, 2);
        offset += blockSize(e.properties);
    }
    for (const T& e : elements) {
        WriteRecords(w, e.properties);
    }
}

void WriteTile(ByteWriter& w, const REPrgTile& tile, const TileLayout& layout) {
    // The first section starts right after the directory. With nodes of 10 bytes and segments, the
    // directory takes 6 bytes and its entries are flags 0x00 with offset 6 and flags 0x11 with
    // offset 16. The sections below must be written in the order of their type numbers, as these
    // offsets assume.
    uint32_t offset = kDirectoryEntrySize * layout.sections;
    uint32_t written = 0;
    for (uint8_t type = 0; type < 3; ++type) {
        if (layout.sizes[type] == 0) {
            continue;
        }
        ++written;
        w.Put(type | (written == layout.sections ? kLastEntryFlag : 0), 1);
        w.Put(offset, 2);
        offset += layout.sizes[type];
    }
    if (!tile.nodes.empty()) {
        WriteSection(w, tile.nodes, NodeBlock);
    }
    if (!tile.segments.empty()) {
        WriteSection(w, tile.segments, SegmentBlockSize);
    }
    if (!tile.teleporters.empty()) {
        WriteSection(w, tile.teleporters, TeleporterBlock);
    }
}

// The text from ctime_r ends in a newline, and the fallback is a newline as well. Dump therefore
// prints it without ending the line itself, and the time getters hand the newline on to their
// callers.
std::string CTimeText(int32_t time) {
    const time_t t = time;
    std::array<char, 32> text{};
    return ctime_r(&t, text.data()) != nullptr ? std::string(text.data()) : std::string("\n");
}

// ---- reading ----

class LayerReader {
public:
    LayerReader(const uint8_t* data, size_t size) : m_in(data, size) {}

    // The reader reports success as 0. Turning that into true lets the parsing functions chain
    // reads with || and stop at the first one that fails.
    bool U8(uint8_t& v) { return m_in.ReadByte(v) == 0; }
    bool U16(uint16_t& v) { return m_in.ReadUInt16(v) == 0; }
    bool U32(uint32_t& v) { return m_in.ReadUInt32(v) == 0; }
    bool Skip(uint64_t n) { return m_in.Skip(n) == 0; }
    size_t Remaining() const { return m_in.Remaining(); }

private:
    ReaderHelper m_in;
};

bool ReadNodeBlock(LayerReader& in, std::vector<REPrgNodeElement>& list) {
    for (;;) {
        uint8_t code = 0;
        uint8_t value = 0;
        if (!in.U8(code) || !in.U8(value)) {
            return false;
        }
        // The comparison looks at the low five bits, so the upper three do not hide an end record.
        // A block that starts with its end record leaves the list empty, without an end element.
        if ((code & kNodeCodeMask) == kNodeEndCode) {
            return true; // the list got its end element with its first property
        }
        AddProperty(list, REPrgNodeElement{static_cast<uint8_t>(code & kNodeCodeMask), value});
    }
}

bool ReadTeleporterBlock(LayerReader& in, std::vector<REPrgTeleporterElement>& list) {
    for (;;) {
        uint8_t code = 0;
        uint16_t value = 0;
        if (!in.U8(code) || !in.U16(value)) {
            return false;
        }
        // The two bytes behind the end code were already read with it, so the reader now stands at
        // the next block.
        if (code == kEndCode) {
            return true;
        }
        AddProperty(list, REPrgTeleporterElement{code, value});
    }
}

bool ReadSegmentBlock(LayerReader& in, std::vector<REPrgSegmentElement>& list) {
    for (;;) {
        uint8_t code = 0;
        if (!in.U8(code)) {
            return false;
        }
        if (code == kEndCode) {
            // The end record has three bytes. The last two must be consumed too, because the next
            // block is read from wherever this one stops.
            uint16_t zero = 0;
            return in.U16(zero);
        }
        if (!IsDirectionalSegmentCode(code)) {
            uint16_t value = 0;
            if (!in.U16(value)) {
                return false;
            }
            AddProperty(list, REPrgSegmentElement{code, value, 0});
            continue;
        }
        uint8_t part1 = 0;
        uint8_t part2 = 0;
        if (!in.U8(part1) || !in.U8(part2)) {
            return false;
        }
        // A further record of a directional code continues its run, so (254, 100), (254, 0), (92,
        // 0) add up to 600 and 100. For such a code a repeat is a continuation and not a second
        // property.
        if (REPrgSegmentElement* run = FindProperty(list, code)) {
            // A run sums back to its values; a sum the format cannot hold is a damaged file.
            const uint32_t d1 = uint32_t{run->value1} + part1;
            const uint32_t d2 = uint32_t{run->value2} + part2;
            // The sums are held in 32 bits, so they are compared before they could wrap around in
            // the uint16 fields.
            if (d1 > kMaxDirectionalValue || d2 > kMaxDirectionalValue) {
                return false;
            }
            run->value1 = static_cast<uint16_t>(d1);
            run->value2 = static_cast<uint16_t>(d2);
        } else {
            AddProperty(list, REPrgSegmentElement{code, part1, part2});
        }
    }
}

// The block offsets are read and then dropped. Blocks are taken one after another in table order,
// so they must lie in the file in that order and without gaps. Segments pass sorted as true
// because their list is searched by LowerBound; the other kinds are appended, and ReadTile looks
// for repeats.
template <typename T, typename Block>
bool ReadSection(LayerReader& in, std::vector<T>& elements, Block readBlock, bool sorted) {
    uint16_t m = 0;
    // The table has to fit in the remaining bytes before memory for m entries is allocated.
    if (!in.U16(m) || uint64_t{m} * kElementEntrySize > in.Remaining()) {
        return false;
    }
    std::vector<uint16_t> indexes(m);
    for (uint16_t& index : indexes) {
        uint16_t offset = 0;
        if (!in.U16(index) || !in.U16(offset)) {
            return false;
        }
    }
    for (const uint16_t index : indexes) {
        T element;
        element.index = index;
        if (!readBlock(in, element.properties)) {
            return false;
        }
        if (sorted) {
            const auto it = LowerBound(elements, index, &T::index);
            if (it != elements.end() && it->index == index) {
                return false; // an element given twice
            }
            elements.insert(it, std::move(element));
        } else {
            elements.push_back(std::move(element));
        }
    }
    return true;
}

// Whether an index occurs twice in a list of nodes or teleporters (kept in order of first use).
template <typename T> bool HasRepeatedIndex(const std::vector<T>& elements) {
    // The indexes are sorted in a copy, since the elements themselves must keep their order. Equal
    // indexes then stand side by side, which costs far less than comparing all pairs in a long
    // list.
    std::vector<uint16_t> indexes;
    indexes.reserve(elements.size());
    for (const T& e : elements) {
        indexes.push_back(e.index);
    }
    std::sort(indexes.begin(), indexes.end());
    return std::adjacent_find(indexes.begin(), indexes.end()) != indexes.end();
}

// The directory has no count; the entry with bit 4 set closes it, and data that runs out before
// such an entry makes the read fail. The section offsets are not used, as known sections are read
// one after another in directory order. Two sections of one type fill the same list, which is why
// repeats are looked for after the loop.
bool ReadTile(LayerReader& in, REPrgTile& tile) {
    std::vector<uint8_t> types;
    for (;;) {
        uint8_t flags = 0;
        uint16_t offset = 0;
        if (!in.U8(flags) || !in.U16(offset)) {
            return false;
        }
        types.push_back(flags & kSectionTypeMask);
        if ((flags & kLastEntryFlag) != 0) {
            break;
        }
    }
    for (const uint8_t type : types) {
        bool ok = true;
        if (type == kSectionNodes) {
            ok = ReadSection(in, tile.nodes, ReadNodeBlock, false);
        } else if (type == kSectionSegments) {
            ok = ReadSection(in, tile.segments, ReadSegmentBlock, true);
        } else if (type == kSectionTeleporters) {
            ok = ReadSection(in, tile.teleporters, ReadTeleporterBlock, false);
        }
        if (!ok) {
            return false;
        }
    }
    // An element given twice is damaged as a segment given twice is: every later change or
    // removal would reach only the first of the two.
    return !HasRepeatedIndex(tile.nodes) && !HasRepeatedIndex(tile.teleporters);
}

bool ReadCountry(LayerReader& in, CREPrgCountry& country) {
    uint32_t t = 0;
    // The metadata is skipped, so the marker plays no part in reading. The product is formed in 64
    // bits: a count of 536870912 times 8 would be 0 in 32 bits and pass the test, and the vector
    // below would then be allocated for that count.
    if (!in.Skip(kCountryMetaDataSize) || !in.U32(t) ||
        uint64_t{t} * kTileEntrySize > in.Remaining()) {
        return false;
    }
    std::vector<uint32_t> numbers(t);
    for (uint32_t& number : numbers) {
        uint32_t offset = 0;
        if (!in.U32(number) || !in.U32(offset)) {
            return false;
        }
    }
    for (const uint32_t number : numbers) {
        // Tested first because FindOrInsertTile would return the earlier tile, and the second
        // block would be added to its contents. The file may list the tiles in any order; the
        // insertion sorts them by number.
        if (FindTile(country, number) != nullptr) {
            return false; // a tile given twice
        }
        REPrgTile& tile = FindOrInsertTile(country, number);
        if (!ReadTile(in, tile)) {
            return false;
        }
        // A tile whose sections were all of unknown types holds nothing and is not kept, as
        // the layer never keeps an empty tile.
        if (tile.nodes.empty() && tile.segments.empty() && tile.teleporters.empty()) {
            std::erase_if(country.tiles,
                          [number](const REPrgTile& held) { return held.number == number; });
        }
    }
    return true;
}

} // namespace

std::string CLayerGenerator::CLayer::Resolve(const AnsiString& fileName) const {
    std::string name = fileName.CStr();
    // A name with a drive, such as C:\a or C:/a, or with a leading slash or backslash is used as
    // it stands. Any other name is appended to layerPath with no separator in between, so the path
    // has to bring its own: "data/" and "a" give "data/a".
    const bool drive = name.size() >= 3 && name[1] == ':' && (name[2] == '\\' || name[2] == '/');
    const bool rooted = !name.empty() && (name[0] == '/' || name[0] == '\\');
    if (drive || rooted) {
        return name;
    }
    return std::string(layerPath.CStr()) + name;
}

// Both layers need the path, because Merge resolves its file name through m_scratch and not
// through m_layer.
int32_t CLayerGenerator::SetLayerPath(const AnsiString& path) {
    m_layer.layerPath = path;
    m_scratch.layerPath = path;
    return 0;
}

int32_t CLayerGenerator::Create(const AnsiString& layerName, const AnsiString& /*identifier*/,
                                int32_t considerationTime) {
    LogText(kChannel, loglevel::Debug, "CLayerGenerator::CLayer::Create");
    const auto now = static_cast<int32_t>(std::time(nullptr));
    m_layer.layerName = layerName;
    m_layer.generationTime = now;
    m_layer.lastModificationTime = now;
    m_layer.considerationTime = considerationTime;
    std::array<char, 96> text{};
    // The identifier joins the creation time with the format and generator versions, for example
    // 1000_0.9.0_0.1.0 for a time of 1000. The identifier passed in by the caller is not used.
    std::snprintf(text.data(), text.size(), "%d_%d.%d.%d_%d.%d.%d", now, kFormatMajor, kFormatMinor,
                  kFormatPatch, kGeneratorMajor, kGeneratorMinor, kGeneratorPatch);
    m_layer.identifier = text.data();
    // Starts with an empty tree. No file is written here; that is left to Flush, which takes its
    // target from layerName.
    m_layer.countries.clear();
    m_open = true;
    return 0;
}

// A read that does not succeed is reported before Load runs, so the countries already in the layer
// are left alone in that case.
int32_t CLayerGenerator::ReadFile(const AnsiString& fileName, CLayer& layer) {
    const platform::base::WholeFile file = platform::base::ReadWholeFile(layer.Resolve(fileName));
    if (file.status != platform::base::WholeFile::Status::Read) {
        return relayererr::kShortRead;
    }
    return Load(reinterpret_cast<const uint8_t*>(file.bytes.data()), file.bytes.size(), layer);
}

int32_t CLayerGenerator::Load(const uint8_t* data, size_t size, CLayer& layer) {
    layer.countries.clear();
    LayerReader in(data, size);
    uint16_t n = 0;
    // The header is passed over, so the times and versions in it do not reach the layer. A file
    // shorter than the header and the country count is refused here, as is a country table longer
    // than the rest of the data.
    if (!in.Skip(kHeaderSize) || !in.U16(n) || uint64_t{n} * kCountryEntrySize > in.Remaining()) {
        return relayererr::kMalformed;
    }
    std::vector<uint16_t> codes(n);
    for (uint16_t& code : codes) {
        uint32_t offset = 0;
        if (!in.U16(code) || !in.U32(offset)) {
            return relayererr::kMalformed;
        }
    }
    for (const uint16_t code : codes) {
        // Each country appears once; a second block of one code would leave the layer with two
        // countries of that code, of which every later change reaches only the first.
        if (FindCountry(layer.countries, code) != nullptr) {
            return relayererr::kMalformed;
        }
        // The country is added first and filled in place. If its block turns out to be malformed,
        // it stays in the layer with what was read up to that point, together with the countries
        // before it.
        layer.countries.emplace_back();
        layer.countries.back().code = code;
        if (!ReadCountry(in, layer.countries.back())) {
            return relayererr::kMalformed;
        }
    }
    return 0;
}

// Replaces the countries of the current layer, since Load clears them before it reads.
int32_t CLayerGenerator::Open(const AnsiString& fileName, const AnsiString& /*identifier*/) {
    m_open = true;
    return ReadFile(fileName, m_layer);
}

// Without a preceding Create or Open there is no layer to merge into, and the call returns 0
// without reading the file.
int32_t CLayerGenerator::Merge(const AnsiString& fileName, int32_t mergeMode) {
    if (!m_open) {
        return 0;
    }
    // The file goes into m_scratch first. Load can stop halfway through, and this way m_layer
    // receives nothing from a file that fails.
    const int32_t result = ReadFile(fileName, m_scratch);
    if (result == 0) {
        for (CREPrgCountry& country : m_scratch.countries) {
            MergeCountries(FindOrAppendCountry(m_layer.countries, country.code), country,
                           mergeMode);
        }
    }
    // Merging swaps lists between the two layers, so m_scratch is left with a mixture of both.
    // Clearing it also frees the contents of a failed read.
    m_scratch.countries.clear();
    return result;
}

// Works in two passes: the first sorts and measures, the second writes into buffers of exactly the
// measured size. When a tile is too large the buffers are left untouched, but the lists sorted so
// far stay sorted.
int32_t CLayerGenerator::Serialize(CLayer& layer, std::vector<std::vector<uint8_t>>& buffers) {
    // Sorting has to come before measuring, because layouts and countrySizes are matched to
    // countries and tiles by position. Tiles and segments are not sorted here, as their insertion
    // already keeps them in order.
    std::stable_sort(
        layer.countries.begin(), layer.countries.end(),
        [](const CREPrgCountry& a, const CREPrgCountry& b) { return a.code < b.code; });
    const auto byIndex = [](const auto& a, const auto& b) { return a.index < b.index; };
    std::vector<std::vector<TileLayout>> layouts;
    std::vector<uint64_t> countrySizes;
    for (CREPrgCountry& country : layer.countries) {
        layouts.emplace_back();
        // The block of a country with two tiles starts with 24 + 2 * 8 = 40 bytes of metadata,
        // count and tile table. The tile blocks are added to this in the loop.
        uint64_t size = kCountryHead + uint64_t{kTileEntrySize} * country.tiles.size();
        for (REPrgTile& tile : country.tiles) {
            std::stable_sort(tile.nodes.begin(), tile.nodes.end(), byIndex);
            std::stable_sort(tile.teleporters.begin(), tile.teleporters.end(), byIndex);
            layouts.back().push_back(LayoutOf(tile));
            // The limit applies to the whole tile block, directory included, because section
            // offsets count from the start of that block in 16 bits.
            if (layouts.back().back().total > kMaxTileBlockSize) {
                return relayererr::kTileTooLarge;
            }
            size += layouts.back().back().total;
        }
        countrySizes.push_back(size);
    }
    const auto n = static_cast<uint32_t>(layer.countries.size());
    const uint32_t head = HeadSize(n);
    buffers.clear();
    // The first country block begins right behind the country table: two countries give 48 + 2 + 2
    // * 6 = 62. The second one begins at 62 plus the size of the first.
    uint64_t countryOffset = head;
    // There is one buffer per country, and the first also carries the header and the country
    // table. The maximum with 1 makes a layer without countries produce a buffer too, holding the
    // 50 bytes of header and zero count.
    for (uint32_t i = 0; i < std::max<uint32_t>(n, 1); ++i) {
        const uint64_t own = i < n ? countrySizes[i] : 0;
        std::vector<uint8_t> bytes(static_cast<size_t>(own + (i == 0 ? head : 0)), 0);
        ByteWriter w(bytes);
        if (i == 0) {
            w.Put(kFormatMajor, 2);
            w.Put(kFormatMinor, 2);
            w.Put(kFormatPatch, 2);
            w.Put(kGlobalMetaDataOffset, 4);
            w.Put(kCountryTableOffset, 4);
            // The third word of the descriptor is the offset of the first country block. For an
            // empty layer it equals the file size.
            w.Put(head, 4);
            w.Put(static_cast<uint32_t>(layer.generationTime), 4);
            w.Put(static_cast<uint32_t>(layer.lastModificationTime), 4);
            w.Put(kGeneratorMajor, 2);
            w.Put(kGeneratorMinor, 2);
            w.Put(kGeneratorPatch, 2);
            w.Put(static_cast<uint32_t>(layer.considerationTime), 4);
            w.Put(0, 4); // duration
            w.Put(0, 8); // reserved
            w.Put(n, 2);
            for (uint32_t c = 0; c < n; ++c) {
                w.Put(layer.countries[c].code, 2);
                w.Put(countryOffset, 4);
                countryOffset += countrySizes[c];
            }
        }
        if (i < n) {
            const CREPrgCountry& country = layer.countries[i];
            LogFormat(kChannel, loglevel::Debug, "CREPrgCountry::WriteSingleCountryData: %d",
                      country.code);
            w.Put(kCountryMarker, 4);
            // The rest of the metadata stays zero from the creation of the buffer.
            w.Skip(kCountryMetaDataSize - 4);
            w.Put(country.tiles.size(), 4);
            // Tile offsets count from the start of the country block and not from the start of the
            // file. The sum starts anew for each country, and in the first buffer it does not
            // include the header.
            uint64_t tileOffset = kCountryHead + uint64_t{kTileEntrySize} * country.tiles.size();
            for (size_t j = 0; j < country.tiles.size(); ++j) {
                w.Put(country.tiles[j].number, 4);
                w.Put(tileOffset, 4);
                tileOffset += layouts[i][j].total;
            }
            // The second loop must go through the tiles in the same order as the table loop above,
            // since a table entry points to where its tile is written here.
            for (size_t j = 0; j < country.tiles.size(); ++j) {
                WriteTile(w, country.tiles[j], layouts[i][j]);
            }
        }
        buffers.push_back(std::move(bytes));
    }
    return 0;
}

int32_t CLayerGenerator::Flush() {
    if (m_layer.modified) {
        m_layer.lastModificationTime = static_cast<int32_t>(std::time(nullptr));
    } else {
        m_layer.lastModificationTime = m_layer.generationTime;
    }
    // Every size is computed before the file is touched, so a layer the format cannot hold
    // leaves the previous file as it was.
    std::vector<std::vector<uint8_t>> buffers;
    const int32_t result = Serialize(m_layer, buffers);
    if (result != 0) {
        // An oversized tile is the one failure Serialize reports, so the message can name it
        // without looking at the code.
        LogFormat(kChannel, loglevel::Error,
                  "CLayerGenerator::CLayer::Flush: a tile block exceeds %u bytes",
                  kMaxTileBlockSize);
        return result;
    }
    // The modified flag is cleared only once the file holds the layer: after a failed open or
    // write the change is still unwritten, and the next Flush stamps it as a modification.
    const std::string path = m_layer.Resolve(m_layer.layerName);
    // Opening with "wb" empties an existing file, and the binary mode keeps bytes that look like
    // line ends from being translated.
    platform::base::StdioFile file = platform::base::OpenStdioFile(path.c_str(), "wb");
    if (!file) {
        return relayererr::kOpenFailed;
    }
    bool written = true;
    for (const std::vector<uint8_t>& bytes : buffers) {
        LogText(kChannel, loglevel::Debug, "CLayerGenerator::CLayer::Write");
        // After the first short write the remaining buffers are skipped, because the && stops
        // before fwrite is called again.
        written = written && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    }
    // The file is closed even after a failed write. Buffered data may reach the disk only at this
    // point, so the result of closing counts as much as those of the writes.
    const bool closed = platform::base::CloseStdioFile(file);
    LogText(kChannel, loglevel::Debug, "CLayerGenerator::CLayer::Flush END");
    if (!written || !closed) {
        return relayererr::kCloseFailed;
    }
    m_layer.modified = false;
    return 0;
}

// Writes the layer as readable text. It works on m_layer itself and reorders the segment
// properties there, so a later Flush writes them in the sorted order. With omitTimes the
// generation and modification times are left out, while the consideration time is still printed.
int32_t CLayerGenerator::Dump(const AnsiString& fileName, bool omitTimes) {
    platform::base::StdioFile file =
        platform::base::OpenStdioFile(m_layer.Resolve(fileName).c_str(), "w");
    if (!file) {
        return relayererr::kOpenFailed;
    }
    std::FILE* out = file.get();
    const CLayer& l = m_layer;
    if (!omitTimes) {
        std::fprintf(out, "Layer-Generierung:\t\t %d, %s", l.generationTime,
                     CTimeText(l.generationTime).c_str());
        std::fprintf(out, "Letzte Layer-Modifikation:\t %d, %s", l.lastModificationTime,
                     CTimeText(l.lastModificationTime).c_str());
    }
    std::fprintf(out, "Consideration Time:\t\t %d, %s", l.considerationTime,
                 CTimeText(l.considerationTime).c_str());
    std::fprintf(out, "Dauer:\t\t\t\t %d\n", l.duration);
    std::fprintf(out, "LayerFormat-Version:\t\t %d.%d.%d\n", kFormatMajor, kFormatMinor,
                 kFormatPatch);
    std::fprintf(out, "LayerGenerator-Version:\t\t %d.%d.%d\n", kGeneratorMajor, kGeneratorMinor,
                 kGeneratorPatch);
    std::fprintf(out, "\n");
    // The totals are gathered in a pass of their own because they are printed ahead of the
    // details.
    size_t tiles = 0, nodes = 0, segments = 0, teleporters = 0;
    for (const CREPrgCountry& country : l.countries) {
        tiles += country.tiles.size();
        for (const REPrgTile& tile : country.tiles) {
            nodes += tile.nodes.size();
            segments += tile.segments.size();
            teleporters += tile.teleporters.size();
        }
    }
    std::fprintf(out, "Anzahl aller im Layer vorhandenen Länder:\t%5d\n",
                 static_cast<int>(l.countries.size()));
    std::fprintf(out, "Anzahl aller im Layer vorhandenen Kacheln:\t%5d\n", static_cast<int>(tiles));
    std::fprintf(out, "Anzahl aller im Layer vorhandenen Knoten:\t%5d\n", static_cast<int>(nodes));
    std::fprintf(out, "Anzahl aller im Layer vorhandenen Segmente:\t%5d\n",
                 static_cast<int>(segments));
    std::fprintf(out, "Anzahl aller im Layer vorhandenen Teleporter:\t%5d\n",
                 static_cast<int>(teleporters));
    std::fprintf(out, "\n");
    for (CREPrgCountry& country : m_layer.countries) {
        std::fprintf(out, "Country Code: %d\n", country.code);
        std::fprintf(out, "\tAnzahl Kacheln: %d\n", static_cast<int>(country.tiles.size()));
        std::fprintf(out, "\n");
        for (REPrgTile& tile : country.tiles) {
            // The number is split for display into the column in the upper 16 bits and the row in
            // the lower 16: 196613 is 3 * 65536 + 5 and appears as column 3, row 5.
            std::fprintf(out, "\tKachel-ID:\t%10u (Kachelspalte: %u, Kachelzeile: %u)\n",
                         tile.number, tile.number >> 16, tile.number & 0xFFFFU);
            std::fprintf(out, "\tAnzahl Knoten:\t%10d\n", static_cast<int>(tile.nodes.size()));
            std::fprintf(out, "\tAnzahl Segmente:%10d\n", static_cast<int>(tile.segments.size()));
            std::fprintf(out, "\tAnzahl Teleporter:%8d\n",
                         static_cast<int>(tile.teleporters.size()));
            std::fprintf(out, "\n");
            for (const REPrgNode& node : tile.nodes) {
                std::fprintf(out, "\t\tKnoten mit Index %u\n", node.index);
                // The count includes the end element, which is also listed below. A node with two
                // properties is shown with 3 entries.
                std::fprintf(out, "\t\tAnzahl NodeDescriptionElements: %d\n",
                             static_cast<int>(node.properties.size()));
                std::fprintf(out, "\n");
                for (const REPrgNodeElement& e : node.properties) {
                    // Codes are printed as signed bytes, so the end element 255 appears as -1; for
                    // segments and teleporters, code 254 likewise appears as -2.
                    std::fprintf(out, "\t\t\tProperty_Code:\t%3d\n", static_cast<int8_t>(e.code));
                    std::fprintf(out, "\t\t\tProperty_Value:\t%3u\n", e.value);
                    std::fprintf(out, "\n");
                }
            }
            for (REPrgSegment& segment : tile.segments) {
                std::fprintf(out, "\t\tSegment mit Index %u\n", segment.index);
                std::fprintf(out, "\t\tAnzahl SegmentDescriptionElements: %d\n",
                             static_cast<int>(segment.properties.size()));
                std::fprintf(out, "\n");
                // Sorted in place by code: the end element (255) stays last.
                std::stable_sort(segment.properties.begin(), segment.properties.end(),
                                 [](const REPrgSegmentElement& a, const REPrgSegmentElement& b) {
                                     return a.code < b.code;
                                 });
                for (const REPrgSegmentElement& e : segment.properties) {
                    std::fprintf(out, "\t\t\tProperty_Code:\t%7d\n", static_cast<int8_t>(e.code));
                    // The second value has a meaning for directional codes alone, so the others
                    // are printed with value1 only.
                    if (IsDirectionalSegmentCode(e.code)) {
                        std::fprintf(out, "\t\t\tProperty_ValueDir1: %3u\n", e.value1);
                        std::fprintf(out, "\t\t\tProperty_ValueDir2: %3u\n", e.value2);
                    } else {
                        std::fprintf(out, "\t\t\tProperty_Value:\t%7u\n", e.value1);
                    }
                    std::fprintf(out, "\n");
                }
            }
            for (const REPrgTeleporter& teleporter : tile.teleporters) {
                std::fprintf(out, "\t\tTeleporter mit Index %u\n", teleporter.index);
                std::fprintf(out, "\t\tAnzahl TeleporterDescriptionElements: %d\n",
                             static_cast<int>(teleporter.properties.size()));
                std::fprintf(out, "\n");
                for (const REPrgTeleporterElement& e : teleporter.properties) {
                    std::fprintf(out, "\t\t\tProperty_Code:\t%3d\n", static_cast<int8_t>(e.code));
                    std::fprintf(out, "\t\t\tProperty_Value:\t%3u\n", e.value);
                    std::fprintf(out, "\n");
                }
            }
        }
        std::fprintf(out, "\n");
        std::fprintf(out, "\n");
    }
    return platform::base::CloseStdioFile(file) ? 0 : relayererr::kCloseFailed;
}

int32_t CLayerGenerator::GetLayerFormatVersion(AnsiString& text) const {
    std::array<char, 32> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%d.%d.%d", kFormatMajor, kFormatMinor,
                  kFormatPatch);
    text = buffer.data();
    return 0;
}

int32_t CLayerGenerator::GetLayerGeneratorVersion(AnsiString& text) const {
    std::array<char, 32> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%d.%d.%d", kGeneratorMajor, kGeneratorMinor,
                  kGeneratorPatch);
    text = buffer.data();
    return 0;
}

int32_t CLayerGenerator::GetLastModificationTime(AnsiString& text, int32_t& time) const {
    // A time of 0 means that none has been set. text and time are then left as the caller passed
    // them.
    if (m_layer.lastModificationTime == 0) {
        return relayererr::kNoModificationTime;
    }
    time = m_layer.lastModificationTime;
    text = CTimeText(time).c_str();
    return 0;
}

int32_t CLayerGenerator::GetGenerationTime(AnsiString& text, int32_t& time) const {
    if (m_layer.generationTime == 0) {
        return relayererr::kNoGenerationTime;
    }
    time = m_layer.generationTime;
    text = CTimeText(time).c_str();
    return 0;
}

int32_t CLayerGenerator::GetCountryCount() const {
    return static_cast<int32_t>(m_layer.countries.size());
}

int32_t CLayerGenerator::GetCountryCodes(int16_t capacity, int16_t* codes) const {
    // The capacity is checked before the first write, so an array that is too small is not partly
    // filled. GetCountryCount gives the number of entries needed.
    if (capacity < GetCountryCount()) {
        return relayererr::kCountryArray;
    }
    for (size_t i = 0; i < m_layer.countries.size(); ++i) {
        // Codes above 32767 come out negative, for example 40000 as -25536. QueryCountry casts
        // such a value back to uint16, so codes obtained here can be passed to it unchanged.
        codes[i] = static_cast<int16_t>(m_layer.countries[i].code);
    }
    return 0;
}

int32_t CLayerGenerator::QueryCountry(int16_t code, const AnsiString& /*text*/) const {
    const auto it = std::find_if(
        m_layer.countries.begin(), m_layer.countries.end(),
        [code](const CREPrgCountry& c) { return c.code == static_cast<uint16_t>(code); });
    return it != m_layer.countries.end() ? 0 : relayererr::kNoCountry;
}

int32_t CLayerGenerator::SetNodeProperty(const CUniqueID& id, int8_t code, int32_t value) {
    // The end code (-1) is refused too, so an element never gets a second end element.
    if (code < 0 || code > 9) {
        return relayererr::kNodeCode;
    }
    const auto c = static_cast<uint8_t>(code);
    const auto v = static_cast<uint16_t>(value);
    // Both checks come before anything is created, so a refused call does not leave an empty
    // country, tile or node behind.
    if (!Fits(NodeWidths(), c, v)) {
        return relayererr::kNodeValue;
    }
    REPrgTile& tile = FindOrInsertTile(FindOrAppendCountry(m_layer.countries, id.code), id.number);
    REPrgNode& node = FindOrAppend(tile.nodes, id.index);
    // A property that already exists is overwritten. The result tells the cases apart: 0 for a new
    // property, 1 for one that was there.
    const int32_t result =
        SetInList(node.properties, REPrgNodeElement{c, static_cast<uint8_t>(v)}, kMergeTake);
    m_layer.modified = true;
    return result;
}

int32_t CLayerGenerator::SetSegmentProperty(const CUniqueID& id, int8_t code, uint16_t value1,
                                            uint16_t value2, int32_t mergeMode) {
    const auto c = static_cast<uint8_t>(code);
    // Codes above 127 arrive as negative numbers: 254 comes as -2 and is let through, while -1,
    // the end code, is refused with the other negative ones.
    if (code < 0 && c != kExtInfoCode) {
        return relayererr::kSegmentCode;
    }
    // A directional value above the longest run the format holds is refused like one too wide.
    const bool directional = IsDirectionalSegmentCode(c);
    // The value 65000 fits into 16 bits but would need a run longer than 255 records, so it is
    // refused for code 70 and accepted for code 20, which has no directions.
    if (!Fits(SegmentWidths(), c, value1) || (directional && value1 > kMaxDirectionalValue)) {
        return relayererr::kSegmentValue1;
    }
    if (!Fits(SegmentWidths(), c, value2) || (directional && value2 > kMaxDirectionalValue)) {
        return relayererr::kSegmentValue2;
    }
    REPrgTile& tile = FindOrInsertTile(FindOrAppendCountry(m_layer.countries, id.code), id.number);
    REPrgSegment& segment = FindOrInsertSegment(tile, id.index);
    // Unlike nodes and teleporters, a segment lets the caller choose the merge mode, which matters
    // when the code is already present: with kMergeKeep the old values stay.
    const int32_t result =
        SetInList(segment.properties, REPrgSegmentElement{c, value1, value2}, mergeMode);
    if (result == 0) {
        m_layer.modified = true;
    }
    return result;
}

int32_t CLayerGenerator::SetTeleporterProperty(const CUniqueID& id, int8_t code, uint16_t value) {
    const auto c = static_cast<uint8_t>(code);
    if (code < 0 && c != kExtInfoCode) {
        return relayererr::kTeleporterCode;
    }
    if (!Fits(TeleporterWidths(), c, value)) {
        return relayererr::kTeleporterValue;
    }
    // Reached only after the code and the value have passed, as in the other setters, since this
    // line may create the country and the tile.
    REPrgTile& tile = FindOrInsertTile(FindOrAppendCountry(m_layer.countries, id.code), id.number);
    REPrgTeleporter& teleporter = FindOrAppend(tile.teleporters, id.index);
    const int32_t result =
        SetInList(teleporter.properties, REPrgTeleporterElement{c, value}, kMergeTake);
    if (result == 0) {
        m_layer.modified = true;
    }
    return result;
}

int32_t CLayerGenerator::RemoveNodeProperty(const CUniqueID& id, int8_t code) {
    REPrgNode* node = nullptr;
    int32_t result = Locate(
        m_layer.countries, id, relayererr::kNoNode,
        [&](REPrgTile& t) { return FindLinear(t.nodes, id.index); }, node);
    // The steps build on each other through result: a failed lookup skips the removal, and a
    // failed removal skips Prune, so a call that fails leaves the layer as it was.
    if (result == 0) {
        result = RemoveFromList(node->properties, static_cast<uint8_t>(code),
                                relayererr::kNoNodeProperty);
    }
    if (result == 0) {
        // Prune may erase the node itself along with its tile and country, so node must not be
        // used after this call.
        Prune(m_layer.countries, id);
        m_layer.modified = true;
    }
    return result;
}

int32_t CLayerGenerator::RemoveSegmentProperty(const CUniqueID& id, int8_t code) {
    REPrgSegment* segment = nullptr;
    int32_t result = Locate(
        m_layer.countries, id, relayererr::kNoSegment,
        [&](REPrgTile& t) { return FindSegment(t, id.index); }, segment);
    if (result == 0) {
        result = RemoveFromList(segment->properties, static_cast<uint8_t>(code),
                                relayererr::kNoSegmentProperty);
    }
    if (result == 0) {
        Prune(m_layer.countries, id);
        m_layer.modified = true;
    }
    return result;
}

int32_t CLayerGenerator::RemoveTeleporterProperty(const CUniqueID& id, int8_t code) {
    REPrgTeleporter* teleporter = nullptr;
    int32_t result = Locate(
        m_layer.countries, id, relayererr::kNoTeleporter,
        [&](REPrgTile& t) { return FindLinear(t.teleporters, id.index); }, teleporter);
    if (result == 0) {
        result = RemoveFromList(teleporter->properties, static_cast<uint8_t>(code),
                                relayererr::kNoTeleporterProperty);
    }
    if (result == 0) {
        // If this was the last property in the tile, the tile goes too, and the country with it
        // when it has no other tile. A lookup of the same id then reports the outermost missing
        // level, for example kNoCountry.
        Prune(m_layer.countries, id);
        m_layer.modified = true;
    }
    return result;
}

namespace {
// The getters look up without creating anything; the layer is not changed.
template <typename T, typename Find>
int32_t LocateConst(const std::vector<CREPrgCountry>& countries, const CUniqueID& id,
                    int32_t missing, Find find, const T*& element) {
    // Locate takes a non-const list because the removers need a pointer they can change. The cast
    // is sound as long as find only searches, as the lambdas of the getters do. The element goes
    // back to the caller as a pointer to const, and is null after a failure.
    T* found = nullptr;
    const int32_t result =
        Locate(const_cast<std::vector<CREPrgCountry>&>(countries), id, missing, find, found);
    element = found;
    return result;
}
} // namespace

int32_t CLayerGenerator::GetNodePropertyCount(const CUniqueID& id, int32_t& count) const {
    const REPrgNode* node = nullptr;
    const int32_t result = LocateConst(
        m_layer.countries, id, relayererr::kNoNode,
        [&](REPrgTile& t) { return FindLinear(t.nodes, id.index); }, node);
    if (result == 0) {
        // The end element is counted, so two properties give 3. That is the capacity
        // GetNodeProperties asks for. On failure count is not written.
        count = static_cast<int32_t>(node->properties.size());
    }
    return result;
}

int32_t CLayerGenerator::GetSegmentPropertyCount(const CUniqueID& id, int32_t& count) const {
    const REPrgSegment* segment = nullptr;
    const int32_t result = LocateConst(
        m_layer.countries, id, relayererr::kNoSegment,
        [&](REPrgTile& t) { return FindSegment(t, id.index); }, segment);
    if (result == 0) {
        // Counts properties and not file records: a directional value of 600 is one entry here,
        // although it takes three records in the file.
        count = static_cast<int32_t>(segment->properties.size());
    }
    return result;
}

int32_t CLayerGenerator::GetTeleporterPropertyCount(const CUniqueID& id, int32_t& count) const {
    const REPrgTeleporter* teleporter = nullptr;
    const int32_t result = LocateConst(
        m_layer.countries, id, relayererr::kNoTeleporter,
        [&](REPrgTile& t) { return FindLinear(t.teleporters, id.index); }, teleporter);
    if (result == 0) {
        count = static_cast<int32_t>(teleporter->properties.size());
    }
    return result;
}

int32_t CLayerGenerator::GetNodeProperties(const CUniqueID& id, int8_t capacity, int8_t* codes,
                                           int16_t* values) const {
    const REPrgNode* node = nullptr;
    const int32_t result = LocateConst(
        m_layer.countries, id, relayererr::kNoNode,
        [&](REPrgTile& t) { return FindLinear(t.nodes, id.index); }, node);
    if (result != 0) {
        return result;
    }
    // The capacity has to cover the end element as well. If it does not, neither array is touched.
    if (capacity < static_cast<int32_t>(node->properties.size())) {
        return relayererr::kNodeArray;
    }
    for (size_t i = 0; i < node->properties.size(); ++i) {
        // The last entry filled in is the end element, with code -1 and value 0, so a caller can
        // also stop there instead of asking for the count.
        codes[i] = static_cast<int8_t>(node->properties[i].code);
        values[i] = node->properties[i].value;
    }
    return 0;
}

int32_t CLayerGenerator::GetSegmentProperties(const CUniqueID& id, int8_t capacity, int16_t* codes,
                                              int16_t* values1, int16_t* values2) const {
    const REPrgSegment* segment = nullptr;
    const int32_t result = LocateConst(
        m_layer.countries, id, relayererr::kNoSegment,
        [&](REPrgTile& t) { return FindSegment(t, id.index); }, segment);
    if (result != 0) {
        return result;
    }
    if (capacity < static_cast<int32_t>(segment->properties.size())) {
        return relayererr::kSegmentArray;
    }
    for (size_t i = 0; i < segment->properties.size(); ++i) {
        const REPrgSegmentElement& e = segment->properties[i];
        codes[i] = static_cast<int8_t>(e.code);
        // Values above 32767 turn negative in the signed arrays, 40000 becoming -25536; converting
        // them back to uint16 restores them.
        values1[i] = static_cast<int16_t>(e.value1);
        values2[i] = static_cast<int16_t>(e.value2);
    }
    return 0;
}

int32_t CLayerGenerator::GetTeleporterProperties(const CUniqueID& id, int8_t capacity,
                                                 int16_t* codes, int16_t* values) const {
    const REPrgTeleporter* teleporter = nullptr;
    const int32_t result = LocateConst(
        m_layer.countries, id, relayererr::kNoTeleporter,
        [&](REPrgTile& t) { return FindLinear(t.teleporters, id.index); }, teleporter);
    if (result != 0) {
        return result;
    }
    if (capacity < static_cast<int32_t>(teleporter->properties.size())) {
        return relayererr::kTeleporterArray;
    }
    for (size_t i = 0; i < teleporter->properties.size(); ++i) {
        // Passing through int8_t gives the end element the code -1 and code 254 the value -2
        // although the array is 16 bits wide, the same numbers the setters and removers take.
        codes[i] = static_cast<int8_t>(teleporter->properties[i].code);
        values[i] = static_cast<int16_t>(teleporter->properties[i].value);
    }
    return 0;
}
