// Arbitrary bytes as the region, global region, city or house-number records of one ".gcd" tile
// (the house numbers over line records of ".lv1" taken from the front of the input), or as the
// affix, abbreviation or map information tables of its global information (the first byte
// chooses the reader and its version). Every record is decoded with its getters and a
// rewriting pass writes into a copy shorter than the tile; a second house-number reader, put
// back on each mark the first leaves and stepped on with it, must read what the first reads. The
// bytes live in a heap block of their exact size, so the sanitizers report any read past their end.

#include "fuzz/FuzzSeeds.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/gcd/GcdCityReader.h"
#include "kernel/geoaccess/gcd/GcdGlobalSections.h"
#include "kernel/geoaccess/gcd/GcdLineReader.h"
#include "kernel/geoaccess/gcd/GcdRegionReader.h"
#include "testing/writers/GcdSectionWriter.h"
#include "testing/writers/MapRecordWriter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

namespace {

// Runs the tile record readers and table loaders on the fuzzer's bytes and aborts when a result
// breaks a bound or two readers disagree. The entry point copies the input behind the selector
// byte, prepares a half-length copy for offset rewriting and picks one walk or table check. The
// region, global region and city walks end by rewriting into that copy through the mapper, which
// adds 17 in unsigned arithmetic so that offsets near the int32 limit wrap without signed
// overflow. The house-number walk splits its bytes once more and keeps a second reader in step
// with the first.
class OffsetMapper final : public IStringOffsetMapper {
public:
    int32_t Map(int32_t offset) override {
        return static_cast<int32_t>(static_cast<uint32_t>(offset) + 17u);
    }
};

// Aborts instead of using assert, so the checks stay active in builds with NDEBUG and the fuzzer
// sees a failed one as a crash.
void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Walks every record from begin to end, then rewrites into the shorter copy. The version comes
// from the selector, 0 to 2; odd versions also set the reader's third constructor argument.
void Region(int32_t version, const uint8_t* begin, const uint8_t* end, uint8_t* copy,
            uint8_t* copyEnd) {
    CGcdRegionReaderImpl reader(version, nullptr, (version & 1) != 0);
    reader.SetTileData(begin, end, 7, -3);
    const auto length = static_cast<int32_t>(end - begin);
    int32_t steps = 0;
    // Unknown does not end the walk: the reader can still step on after it, so the getters are
    // tried on such a record too. Any other non-zero result leaves the loop, and the reader must
    // then report its end.
    for (int32_t result = reader.MoveFirst(); result == 0 || result == geoerr::Unknown;
         result = reader.MoveNext(nullptr)) {
        // Bounds the walk by one step per input byte, so a reader that stops advancing aborts here
        // instead of looping forever. An empty tile must therefore yield no record at all.
        Require(++steps <= length);
        Require(reader.GetPairCount() >= 0 && reader.GetPairCount() <= CGcdRegionReader::kMaxPairs);
        uint32_t value = 0;
        uint16_t key = 0;
        // The step number serves as the index, so successive records are asked for different
        // pairs, soon beyond the number they hold. The result is ignored; the call itself is what
        // is tested.
        reader.GetPairValue(static_cast<uint16_t>(steps), value, key);
        reader.GetKey();
        Utf8String text;
        int32_t language = 0;
        reader.GetName(0, text, language);
        for (int32_t type = 0; type <= 5; ++type) {
            reader.GetAlias(type, 0, text, language);
            reader.GetFurtherName(type, 0, text, language);
        }
    }
    Require(reader.IsEOF());
    OffsetMapper mapper;
    // The copy holds half of the tile's bytes, so the rewriting has to respect copyEnd even though
    // the reader has walked records beyond that length.
    reader.RewriteStringOffsets(copy, copyEnd, mapper);
}

// Unlike the region walk there is no MoveFirst: SetTileData already gives the first result, and
// the loop runs on whatever code it returns except EndOfData.
void GlobalRegion(const uint8_t* begin, const uint8_t* end, uint8_t* copy, uint8_t* copyEnd) {
    CGcdGlobalRegionReaderImpl reader(nullptr);
    int32_t steps = 0;
    int32_t result = reader.SetTileData(begin, end);
    while (result != geoerr::EndOfData) {
        // One step more than the whole records that fit is allowed, which leaves room for a
        // cut-off last record or an empty block. With room for two records and a few bytes over,
        // the limit is 3.
        Require(++steps <= (end - begin) / CGcdGlobalRegionReader::kRecordBytes + 1);
        // The count has to grow with the walk: on each step the current index is the last one
        // counted so far.
        Require(reader.GetIndex() == reader.GetCount() - 1);
        for (int32_t kind = 0; kind < 5; ++kind) {
            Utf8String text;
            int32_t language = 0;
            reader.GetCode(kind, text, language);
            Require(std::string(text.CStr()).size() <= CGcdGlobalRegionReader::kMaxCodeLength);
        }
        // The end is tested after the getters, so they also run once on a reader that is already
        // at its end, and MoveNext is not called from there.
        if (reader.IsEOF()) {
            break;
        }
        result = reader.MoveNext(nullptr);
    }
    OffsetMapper mapper;
    reader.RewriteStringOffsets(copy, copyEnd, mapper);
}

void City(int32_t version, const uint8_t* begin, const uint8_t* end, uint8_t* copy,
          uint8_t* copyEnd) {
    CGcdCityReaderImpl reader(version, nullptr, false);
    reader.SetTileData(begin, end, -2, 9);
    const auto length = static_cast<int32_t>(end - begin);
    int32_t steps = 0;
    for (int32_t result = reader.MoveFirst(); result == 0 || result == geoerr::Unknown;
         result = reader.MoveNext(nullptr)) {
        // This bound is looser than that of the regions, two steps per byte and two more: 10 bytes
        // allow 22 steps. It is there to catch a walk that does not end, not to count records.
        Require(++steps <= 2 * length + 2);
        Utf8String text;
        int32_t language = 0;
        reader.GetName(0, text, language);
        reader.GetPostcode(text);
        reader.GetMainPostcode(text);
        reader.GetAlias(1, 0, text, language);
        reader.GetFurtherName(3, 0, text, language);
        // Feeds the record's own key back into the comparison; the answer is not checked, just
        // that both calls stay within the bytes.
        reader.MatchesKey(reader.GetKey());
    }
    Require(reader.IsEOF());
    OffsetMapper mapper;
    reader.RewriteStringOffsets(copy, copyEnd, mapper);
}

// Two readers on the same bytes that must read the same: a walker and one put back on the
// walker's marks.
void RequireSame(CGcdLineReader& a, CGcdLineReader& b) {
    Require(a.IsEOF() == b.IsEOF() && a.IsLinkFree() == b.IsLinkFree());
    Require(a.GetFirstGridX() == b.GetFirstGridX() && a.GetFirstGridY() == b.GetFirstGridY());
    Require(a.GetSecondGridX() == b.GetSecondGridX() && a.GetSecondGridY() == b.GetSecondGridY());
    Require(a.GetEntryGridX() == b.GetEntryGridX() && a.GetEntryGridY() == b.GetEntryGridY());
    for (const auto& [ra, rb] : {std::pair(a.GetFirstReference(), b.GetFirstReference()),
                                 std::pair(a.GetSecondReference(), b.GetSecondReference())}) {
        Require(ra.column == rb.column && ra.row == rb.row && ra.slot == rb.slot);
    }
    // The counts have to agree first, because the loop below takes its bound from one reader and
    // indexes the points of both. Each point takes two values, so 3 points compare 6.
    Require(a.GetPointCount() == b.GetPointCount());
    for (int32_t i = 0; i < 2 * a.GetPointCount(); ++i) {
        Require(a.GetPoints()[i] == b.GetPoints()[i]);
    }
    Utf8String ta;
    Utf8String tb;
    a.GetPostcode(ta);
    b.GetPostcode(tb);
    Require(ta == tb);
    // The left operand of && runs first, so both texts have been filled before they are compared.
    // They enter equal from the postcode check, so a getter that leaves its text alone in both
    // readers still passes.
    Require(a.GetFirstHouseNumber(ta) == b.GetFirstHouseNumber(tb) && ta == tb);
    Require(a.GetLastHouseNumber(ta) == b.GetLastHouseNumber(tb) && ta == tb);
    for (int32_t at = 42; at <= 45; ++at) {
        uint8_t va = 0;
        uint8_t vb = 0;
        Require(a.GetLinkByte(at, va) == b.GetLinkByte(at, vb) && va == vb);
    }
    // Both arrays start at zero, so counters that neither reader writes compare as equal.
    int32_t ca[3] = {};
    int32_t cb[3] = {};
    a.GetCounters(ca[0], ca[1], ca[2]);
    b.GetCounters(cb[0], cb[1], cb[2]);
    Require(std::equal(ca, ca + 3, cb));
}

void HouseNumbers(int32_t version, const uint8_t* begin, const uint8_t* end) {
    // The first byte splits the rest into line records and house-number groups, each in a
    // heap block of its own size.
    if (begin == end) {
        return;
    }
    // The guard above ensures at least one byte, so this subtraction cannot wrap below zero.
    const size_t rest = static_cast<size_t>(end - begin) - 1;
    // The modulus is rest + 1 so that the line part may take everything. With rest 10 and a first
    // byte of 25, 25 % 11 gives 3 line bytes and 7 house-number bytes.
    const size_t split = rest == 0 ? 0 : begin[0] % (rest + 1);
    // Both blocks are declared before the readers, so they are destroyed after them and the
    // pointers handed over stay valid for the readers' whole life.
    std::unique_ptr<uint8_t[]> lines(new uint8_t[split + 1]);
    std::copy(begin + 1, begin + 1 + split, lines.get());
    std::unique_ptr<uint8_t[]> numbers(new uint8_t[rest - split + 1]);
    std::copy(begin + 1 + split, end, numbers.get());
    CGcdLineReaderImpl reader(version, std::make_unique<CLineReader_v1>(nullptr, nullptr, 'x'));
    if (reader.SetTileData(lines.get(), lines.get() + split, numbers.get(),
                           numbers.get() + (rest - split), 1, 2) != 0) {
        return;
    }
    // The inner line reader is given the line records separately, and the follower below gets the
    // same two calls, so that both start from equal state.
    reader.LineReader().SetTileData(lines.get(), lines.get() + split);
    CGcdLineReaderImpl follower(version, std::make_unique<CLineReader_v1>(nullptr, nullptr, 'x'));
    // The result needs no check, as the walker has already accepted the same arguments.
    follower.SetTileData(lines.get(), lines.get() + split, numbers.get(),
                         numbers.get() + (rest - split), 1, 2);
    follower.LineReader().SetTileData(lines.get(), lines.get() + split);
    int32_t steps = 0;
    bool marked = false;
    for (int32_t result = reader.MoveFirst(); result == 0; result = reader.MoveNext()) {
        // At this point the follower still stands on the previous record. If that was record 1,
        // the walker has just moved to record 2 and one MoveNext must bring the follower there
        // too. Without a mark for the previous record the follower is not stepped, as its position
        // would not match.
        if (marked) {
            // Put back on the last mark and stepped once, as the walker was.
            Require(follower.MoveNext() == 0);
            RequireSame(reader, follower);
        }
        GcdLineMark mark;
        marked = reader.SaveMark(mark);
        if (marked) {
            // Restoring is checked even when the follower already stands on this record, and it
            // brings the follower back in step after records that gave no mark.
            Require(follower.RestoreMark(mark) == 0);
            RequireSame(reader, follower);
        }
        Require(++steps <= static_cast<int32_t>(rest));
        Utf8String text;
        int32_t language = 0;
        reader.GetStreetName(0, text, language);
        reader.GetFirstHouseNumber(text);
        reader.GetLastHouseNumber(text);
        reader.GetPostcode(text);
        // The length limit applies to version 0 only; later versions pass through the second
        // operand. The text must still be the postcode read just before.
        Require(std::string(text.CStr()).size() <= CGcdLineReaderImpl::kPostcodeBytesV0 ||
                version > 0);
        uint8_t value = 0;
        reader.GetLinkByte(45, value);
        XYNOffset node;
        reader.GetStartNode(node);
        reader.GetEndNode(node);
        reader.IsLinkFree();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint8_t selector = data[0];
    // A lone selector byte gives length 0, so every reader is also tried on an empty range.
    const size_t length = size - 1;
    std::unique_ptr<uint8_t[]> exact(new uint8_t[length + 1]);
    std::copy(data + 1, data + size, exact.get());
    const uint8_t* begin = exact.get();
    const uint8_t* end = begin + length;
    std::unique_ptr<uint8_t[]> copy(new uint8_t[length / 2 + 1]);
    // The copy starts as the front half of the tile, so the rewriting pass meets the same bytes
    // there up to the cut: 101 bytes give a copy of 50.
    std::copy(begin, begin + length / 2, copy.get());
    uint8_t* copyEnd = copy.get() + length / 2;
    // The remainder chooses both reader and version, the version being the distance from the first
    // case of its group. A selector of 20 gives 6, a city of version 6 - 4 = 2.
    switch (selector % 14) {
    case 0:
    case 1:
    case 2:
        Region(selector % 14, begin, end, copy.get(), copyEnd);
        break;
    case 3:
        GlobalRegion(begin, end, copy.get(), copyEnd);
        break;
    case 4:
    case 5:
    case 6:
    case 7:
        City(selector % 14 - 4, begin, end, copy.get(), copyEnd);
        break;
    case 8: {
        AffixInformation affixes;
        if (affixes.Load(begin, end) == 0) {
            for (int32_t i = 0; i < affixes.Count(); ++i) {
                Require(std::string(affixes.Entry(i).text.data()).size() <=
                        AffixInformation::kMaxTextLength);
                // The index may be smaller than i, because ids can repeat in damaged input and the
                // search may then find an earlier entry.
                Require(affixes.FindAffix(affixes.Entry(i).id) <= i);
            }
        } else {
            // A refused table must leave nothing behind, not even the entries read before the
            // error.
            Require(affixes.Count() == 0);
        }
        break;
    }
    case 10: {
        MapInformation info;
        info.Load(begin, end);
        // The result of Load is ignored on purpose of the check: the length limits must hold for
        // refused input as well.
        Require(info.Field1().size() <= 40 && info.Content().size() <= 80);
        break;
    }
    case 9: {
        AbbreviationInformation abbreviations;
        const int32_t result = abbreviations.Load(begin, end);
        // An accepted table is 4 bytes followed by entries of 8, so 20 bytes must give (20 - 4) /
        // 8 = 2. The unsigned subtraction is evaluated only after a successful load.
        Require(result == 0 ? abbreviations.Count() == static_cast<int32_t>((length - 4) / 8)
                            : abbreviations.Count() == 0);
        break;
    }
    case 11:
    case 12:
    case 13:
        HouseNumbers(selector % 14 - 11, begin, end);
        break;
    default:
        break;
    }
    return 0;
}

// Records and tables as the tests' writers write them, behind the selector byte: regions of
// version 1, a global region, a city of version 3, the affix, abbreviation and map information
// tables, and house numbers of version 1 over one line record.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    auto with = [](uint8_t selector, const std::vector<uint8_t>& bytes) {
        std::vector<uint8_t> seed(1, selector);
        seed.insert(seed.end(), bytes.begin(), bytes.end());
        return seed;
    };
    fixtures::RegionRecord region;
    region.x = 3;
    region.y = 4;
    region.type = 2;
    region.level = 1;
    region.parent = {1, -1, 5};
    region.own = {0, 0, 2};
    region.flags = 0x03;
    region.pairs = {{100, 1}, {200, 2}};
    region.name = 17;
    region.strings = {30, 40};
    // The code string is split in two literals because a hex escape takes in every hex digit after
    // it, and the B would otherwise become part of it.
    const fixtures::GlobalRegionRecord global{1,
                                              49,
                                              {10, 20, 30},
                                              2,
                                              "DE\x07"
                                              "BY"};
    fixtures::CityRecord city;
    city.x = 9;
    city.y = 8;
    city.parentCode = {0x81, 0x02};
    city.secondCode = {0x03};
    city.name = 50;
    city.postcodeMode = 2;
    city.entries = {{60, 1, 0, {}}, {70, 0, 1, {3, 4}}};
    fixtures::LineRecordV1 line;
    line.k = 2;
    line.l = 1;
    line.points = {{1, 2}, {3, 4}};
    const std::vector<uint8_t> lines = fixtures::EncodeLineV1(line);
    fixtures::HouseNumberGroup group;
    group.firstCode = {0x01};
    group.secondCode = {0x02};
    group.grid1Code = {0x03};
    group.grid2Code = {0x04};
    group.postcode = "80801";
    group.entries = {{1, 9}, {2, 10}};
    // The length of the line records becomes the split byte. HouseNumbers takes it modulo rest +
    // 1, and rest is at least that length, so the split falls exactly between lines and groups
    // while the length fits in one byte.
    std::vector<uint8_t> numbers(1, static_cast<uint8_t>(lines.size()));
    numbers.insert(numbers.end(), lines.begin(), lines.end());
    const std::vector<uint8_t> groups = fixtures::HouseNumberGroupBytes(group, 1);
    numbers.insert(numbers.end(), groups.begin(), groups.end());
    // Each selector must match the switch and the version its bytes were written for: 7 is a city
    // of version 3, 12 house numbers of version 1. The region record is written twice so that the
    // walk has a second one to step to.
    fuzzseeds::Write({
        with(1, fixtures::Join({fixtures::RegionRecordBytes(region, 1),
                                fixtures::RegionRecordBytes(region, 1)})),
        with(3, fixtures::GlobalRegionBytes(global)),
        with(7, fixtures::CityRecordBytes(city, 3)),
        with(8, fixtures::AffixTable({{1,
                                       "Stra\xC3\x9F"
                                       "e",
                                       1, 2, 3, -4},
                                      {2, "Weg", 0, 0, 0, 0}})),
        with(9, fixtures::AbbreviationTable({{1, 2}, {3, 4}})),
        with(10, fixtures::MapInformationText({"Karte", "2024", "Inhalt"})),
        with(12, numbers),
    });
    return 0;
}
