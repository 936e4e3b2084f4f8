// The search cursors over one routing tile whose network record comes from the input: it is
// written as tile (5, 5) of a country beside a valid neighbour tile (4, 4), the country is
// opened, and every node the record claims is walked with the node cursor: each link
// reference, both ends of each link, its length and the link search back to the node. A
// damaged record must leave the tile not loaded or give invalid cursors, never a read past the
// locked record (ASan), and every country use taken must be given back.

#include "fuzz/FuzzSeeds.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/RtgDataAccess.h"
#include "routing/engine/search/RouterCursors.h"
#include "testing/DataAccessTestSupport.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/CommonMetaInfoWriter.h"
#include "testing/writers/NetworkRecordWriter.h"
#include "testing/writers/RtgFileWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

constexpr uint16_t kCountry = 49;

std::string Text(const std::vector<uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

std::string Neighbour() {
    fixtures::NetworkRecord a;
    a.nodes = {{.references = {fixtures::LinkReference(0)}}};
    a.links = {{.nodeA = 0, .stepB = fixtures::kStepXY, .nodeB = 0, .length = 70}};
    return Text(fixtures::BuildNetworkRecord(a));
}

// A valid tile (5, 5) with every block the cursors read: links to the neighbour and inside
// the tile, a parallel pair, a long link and a teleporter. The input is laid over it byte by
// byte (exclusive or) and appended past its end, so the empty input is the valid tile.
std::vector<uint8_t> ValidTile() {
    fixtures::NetworkRecord b;
    b.nodes = {{.references = {fixtures::LinkReference(0, fixtures::kStepXY),
                               fixtures::LinkReference(0), fixtures::LinkReference(1)}},
               {.references = {fixtures::LinkReference(0), fixtures::LinkReference(1),
                               fixtures::LinkReference(2)}},
               {.references = {fixtures::LinkReference(2), fixtures::kEmptyReference}}};
    b.links = {{.nodeA = 0, .nodeB = 1, .length = 120},
               {.nodeA = 0, .nodeB = 1, .length = 300},
               {.nodeA = 1, .nodeB = 2, .length = 3000}};
    b.teleporters = {{.startNode = 2, .tileB = fixtures::TileNumber(9, 9), .countryB = 43}};
    return fixtures::BuildNetworkRecord(b);
}

void Walk(rtg::RouterNodeCursor& node) {
    for (uint8_t k = 0; k < node.LinkCount(); ++k) {
        rtg::RouterLinkCursor link;
        bool along = false;
        if (!node.LinkAt(k, link, along)) {
            continue;
        }
        static_cast<void>(link.Length());
        static_cast<void>(node.LinkPosition(link));
        rtg::RouterNodeCursor first;
        rtg::RouterNodeCursor second;
        first.ToFirstNode(link);
        second.ToSecondNode(link);
        rtg::RouterLinkCursor back;
        if (first.IsValid() && second.IsValid()) {
            static_cast<void>(first.FindLinkTo(second, back));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScratchMapFolder scratch("router-cursors-fuzz", ScratchFolder::kInMemory);
    // One manager for the run: each input's routing set releases what it opened.
    static CDataAccessManager_Impl manager(WideString::FromUtf8(scratch.File("none.ini").c_str()));
    static const std::vector<uint8_t> valid = ValidTile();
    std::vector<uint8_t> record = valid;
    for (size_t i = 0; i < size; ++i) {
        if (i < record.size()) {
            record[i] ^= data[i];
        } else {
            record.push_back(data[i]);
        }
    }
    fixtures::RtgFileLayout layout;
    layout.categories = 1;
    const fixtures::DescriptionRecord one{.nodes = {{1, 1, 0}}};
    layout.tiles.push_back({.tile = fixtures::TileNumber(4, 4),
                            .record = Neighbour(),
                            .description = Text(fixtures::BuildDescriptionRecord(one))});
    layout.tiles.push_back({.tile = fixtures::TileNumber(5, 5),
                            .record = Text(record),
                            .description = Text(fixtures::BuildDescriptionRecord(one))});
    std::map<int32_t, Bytes> sections;
    for (auto& [id, bytes] : fixtures::BuildRtgSections(layout)) {
        sections[id] = bytes;
    }
    fixtures::CommonMetaValues meta;
    meta.dataSetId = kCountry;
    meta.left = 4;
    meta.bottom = 4;
    meta.right = 6;
    meta.top = 6;
    sections[17] = fixtures::BuildCommonMetaInfo(meta);
    const WideString path = WideString::FromUtf8(scratch.File("deu.rtg").c_str());
    // The country's file is found on disk. The first input that is not empty (libFuzzer leaves
    // its first, empty, run out of the coverage) is written and read there, as the application's
    // files are, so that the cache's paths of the disk stay covered. From the next on the file
    // cache keeps the bytes in memory under the same path, and each input's file is written and
    // read there without system calls.
    static bool written = false;
    static bool inMemory = false;
    if (written && !inMemory) {
        if (!manager.GetFileCache()->SetMemoryFile(path, {})) {
            std::abort();
        }
        inMemory = true;
    }
    written = written || size > 0;
    if (!WriteSectionFile(*manager.GetFileCache(), path, sections)) {
        return 0;
    }
    auto set = std::make_unique<RtgMapData>(RtgMapData::modeRoutingOnly);
    if (set->Open(&manager, WideString::FromUtf8(scratch.Path().c_str())) != 0) {
        return 0;
    }
    const rtg::SearchContext context(set.get());
    const int32_t before = set->GetRtgData(0)->TileSet().AccessState();
    {
        for (uint16_t n = 0; n < 300; ++n) {
            rtg::RouterNodeCursor node(context, CUniqueID(kCountry, fixtures::TileNumber(5, 5), n));
            if (!node.IsValid()) {
                break;
            }
            Walk(node);
        }
    }
    if (set->GetRtgData(0)->TileSet().AccessState() != before) {
        std::abort();
    }
    return 0;
}

// Changes to the valid record (the input is laid over it by exclusive or): none, so that every
// cursor walks the sound tile; one changed byte in the header; and bytes past its end.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const size_t length = ValidTile().size();
    std::string appended(length + 6, '\0');
    appended.replace(length, 6, "\x01\x02\x03\x04\x05\x06");
    fuzzseeds::Write({std::string(16, '\0'), "\0\0\0\x01", appended});
    return 0;
}
