// Arbitrary bytes as the records of three neighbouring ".lv1" tiles: the first two bytes choose
// where the area, line and point records divide the rest, and the block gets the two offsets of
// that division at its start (a fourth of the inputs keep their bytes as the whole block, offsets
// and all). The tiles are searched by every geo search: rectangle, ellipse and
// polygon searches for points, areas, line handles, first snippets and merged streets (whose
// expansion walks across the tile borders), nearest searches for points and streets, and the
// lookups by handle and by edge. Nothing may be read outside the tile blocks, the searches must
// end, and no result list may hold more than the tiles can name.

#include "common/module/ModuleGlobals.h"
#include "fuzz/FuzzSeeds.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/cursors/GeoDataCursor.h"
#include "kernel/geoaccess/cursors/GeoSearch.h"
#include "platform/fs/TextCodec.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/GeoMapWriter.h"
#include "testing/writers/MapRecordWriter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr uint16_t kColumn = 10;
constexpr uint16_t kRow = 10;
constexpr int32_t kTile = 254;
// Every tile's records, by kind, can hold at most this many objects (a record takes a byte).
constexpr uint32_t kMaxHits = 3 * 4096 * 127;

WideString Wide(const std::string& utf8) {
    const std::u16string text = platform::fs::Utf8ToUtf16(utf8);
    return WideString(text.c_str());
}

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

struct Fixture {
    ScratchMapFolder scratch{"geosearch-fuzz", ScratchFolder::kInMemory};
    std::string folder = scratch.Path();
    std::string path = folder + "/map.lv1";
    WideString widePath = Wide(path);
    std::unique_ptr<FileCache> cache;
    Fixture() {
        PlatformContext::Set(1);
        cache = std::make_unique<FileCache>(Wide(folder + "/none.ini"));
        // Buffers enough for every page of the map many times over; the cache's walks over
        // its buffers stay short.
        cache->SetMaxBuffers(64);
    }
    ~Fixture() { cache.reset(); }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;
};

void SearchAll(CGeoSearch& search) {
    const double whole[4] = {kColumn * kTile - 10.0, (kRow + 1) * kTile + 10.0,
                             (kColumn + 3) * kTile + 10.0, kRow * kTile - 10.0};
    const qorlib::CPointF polygon[] = {{kColumn * kTile - 5.0, kRow * kTile - 5.0},
                                       {(kColumn + 3) * kTile + 5.0, kRow * kTile + 100.0},
                                       {kColumn * kTile + 100.0, (kRow + 1) * kTile + 5.0}};
    const int32_t lists[][2] = {{geosearch::kPoints, geosearch::kPointHandles},
                                {geosearch::kAreas, geosearch::kAreaHandles},
                                {geosearch::kLines, geosearch::kLineHandles},
                                {geosearch::kLines, geosearch::kLines},
                                {geosearch::kStreets, geosearch::kStreets}};
    for (const auto& kinds : lists) {
        for (int32_t form = geosearch::kFormRectangle; form <= geosearch::kFormPolygon; ++form) {
            GeoResultList result(kinds[0], kinds[1]);
            search.FormSearch(form, 0, 15, result, whole, polygon, 3, true, 1);
            Require(result.GetCount() <= kMaxHits);
        }
    }
    const qorlib::CPointF inside{kColumn * kTile + 130.0, kRow * kTile + 120.0};
    const qorlib::CPointF outside{0.0, 0.0};
    for (int32_t kind : {geosearch::kPoints, geosearch::kStreets}) {
        for (const qorlib::CPointF& point : {inside, outside}) {
            GeoResultList result(kind,
                                 kind == geosearch::kPoints ? geosearch::kPointHandles : kind);
            std::vector<double> distances;
            search.NearestSearch(&point, 0, 15, 2, 4, result, distances, true, true, 0, 1, nullptr);
            Require(distances.size() == result.GetCount());
        }
    }
    GeoDataCursor cursor;
    uint16_t dataSet = 0;
    uint8_t part = 0;
    for (int32_t index = 0; index < 4; ++index) {
        const ObjectHandle handle = MakeObjectHandle(uint32_t{kColumn} << 16 | kRow, index, 5, -1);
        search.FindObjectByHandle(handle, cursor, dataSet, part);
        search.FindLineByHandle(handle, cursor);
        search.FindAreaByHandle(handle, cursor);
    }
    CUniqueEdge snippet;
    snippet.SetKey(uint64_t{uint32_t{kColumn} << 16 | kRow} << 32 | 0x00640000FE64u);
    std::vector<CUniqueEdge> chain;
    int32_t first = 0;
    search.FindLineChainByEdge(snippet, &chain, &first);
}

// The bytes of a written map, read back through the cache; empty when they cannot be read.
std::vector<std::byte> ReadMap(FileCache& cache, const WideString& path) {
    const int32_t file = cache.OpenFile(path, true);
    if (file < 0) {
        return {};
    }
    const int32_t size = cache.GetFileSize(file);
    std::vector<std::byte> bytes(static_cast<size_t>(std::max(size, 0)));
    const bool read = size <= 0 || cache.ReadBytes(file, bytes.data(), 0, size) == 0;
    cache.CloseFile(file);
    return read ? bytes : std::vector<std::byte>{};
}

// Everything of a map but its tiles' bytes depends only on the blocks' length: a map the writer
// made of a block of one length, and where its three blocks stand, one after the other. It serves
// the later maps of that length once a second map from the writer, of another block, has shown
// the same bytes around its blocks.
struct MapLayout {
    std::vector<std::byte> bytes;
    size_t offset = 0;
    bool confirmed = false;
};

// The only offset at which the map holds the block three times in a row (any for an empty block).
std::optional<size_t> BlocksAt(const std::vector<std::byte>& map,
                               const std::vector<uint8_t>& block) {
    if (block.empty()) {
        return 0;
    }
    std::vector<std::byte> three(3 * block.size());
    for (size_t i = 0; i < 3; ++i) {
        std::memcpy(three.data() + i * block.size(), block.data(), block.size());
    }
    const auto found = std::search(map.begin(), map.end(), three.begin(), three.end());
    if (found == map.end() ||
        std::search(found + 1, map.end(), three.begin(), three.end()) != map.end()) {
        return std::nullopt;
    }
    return static_cast<size_t>(found - map.begin());
}

std::vector<std::byte> PutBlocks(const MapLayout& layout, const std::vector<uint8_t>& block) {
    std::vector<std::byte> bytes = layout.bytes;
    for (size_t i = 0; i < 3; ++i) {
        std::memcpy(bytes.data() + layout.offset + i * block.size(), block.data(), block.size());
    }
    return bytes;
}

int32_t WriteMap(FileCache& cache, const WideString& path, const std::vector<uint8_t>& block) {
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> blocks(3);
    for (uint16_t i = 0; i < 3; ++i) {
        blocks[i] = {uint32_t{static_cast<uint16_t>(kColumn + i)} << 16 | kRow, block};
    }
    return geofixture::WriteRawMap(cache, path, 5, blocks, {"A[x][y]", "B"});
}

// Learns from the map just written of the block: the first map of a length becomes the layout's,
// a second one confirms it when it differs from it in the blocks alone.
void Learn(MapLayout& layout, FileCache& cache, const WideString& path,
           const std::vector<uint8_t>& block) {
    std::vector<std::byte> map = ReadMap(cache, path);
    const std::optional<size_t> offset = BlocksAt(map, block);
    if (!offset) {
        return;
    }
    if (layout.bytes.empty() || layout.offset != *offset || layout.bytes.size() != map.size()) {
        layout.bytes = std::move(map);
        layout.offset = *offset;
        return;
    }
    // The same block again shows nothing.
    const auto held = layout.bytes.begin() + static_cast<std::ptrdiff_t>(layout.offset);
    if (!block.empty() && std::equal(block.begin(), block.end(), held,
                                     [](uint8_t a, std::byte b) { return std::byte{a} == b; })) {
        return;
    }
    layout.confirmed = PutBlocks(layout, block) == map;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture fixture;
    std::vector<uint8_t> block;
    if (size >= 2 && (data[0] & 3) != 0) {
        const size_t rest = size - 2;
        const size_t lines = 4 + rest * data[0] / 256;
        const size_t points = std::max(lines, 4 + rest * data[1] / 256);
        block.reserve(size + 2);
        block.assign({static_cast<uint8_t>(lines), static_cast<uint8_t>(lines >> 8),
                      static_cast<uint8_t>(points), static_cast<uint8_t>(points >> 8)});
        block.insert(block.end(), data + 2, data + size);
    } else {
        block.assign(data, data + size);
    }
    // Until the map of one non-empty input (the fuzzer's first call, with an empty one, counts no
    // coverage) has been written, opened and searched, the maps are written to and read from the
    // disk, as the application's files are, so that the cache's paths of the disk stay covered;
    // every later one lives in the file cache's memory under the same path (its
    // Create makes new bytes there), which spares each input the system calls of creating,
    // mapping, flushing and removing a file. There the writer makes the maps of each length of
    // block until two of them have shown where the blocks go and that nothing else differs; every
    // later map of that length is the learnt one with the input's blocks put in, byte for byte
    // the map the writer would make of them.
    static bool onDisk = true;
    static std::map<size_t, MapLayout> layouts;
    FileCache& cache = *fixture.cache;
    bool written = false;
    MapLayout* layout = nullptr;
    if (!onDisk) {
        // Layouts are small, but their number is bounded all the same.
        if (layouts.size() >= 1024 && layouts.count(block.size()) == 0) {
            layouts.clear();
        }
        layout = &layouts[block.size()];
    }
    if (layout != nullptr && layout->confirmed) {
        written = cache.SetMemoryFile(fixture.widePath, PutBlocks(*layout, block));
    } else {
        written = WriteMap(cache, fixture.widePath, block) == 0;
        if (written && layout != nullptr) {
            Learn(*layout, cache, fixture.widePath, block);
        }
    }
    bool searched = false;
    if (written) {
        CDataAccess access(0, &cache);
        if (access.Open(fixture.widePath) == 0) {
            CDataAccess* list[] = {&access};
            CGeoSearch search(list, 1);
            SearchAll(search);
            access.Close();
            searched = true;
        }
    }
    if (onDisk) {
        std::remove(fixture.path.c_str());
        if (searched && size > 0) {
            onDisk = false;
            if (!cache.SetMemoryFile(fixture.widePath, {})) {
                std::abort();
            }
        }
    }
    return 0;
}

// Whole blocks (the first byte a multiple of 4): the offsets of the line and point records,
// then area, line and point records as the tests' writer writes them.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (fuzzseeds::Folder().empty()) {
        return 0;
    }
    auto block = [](const std::vector<uint8_t>& areas, const std::vector<uint8_t>& lines,
                    const std::vector<uint8_t>& points) {
        const size_t linesAt = 4 + areas.size();
        const size_t pointsAt = linesAt + lines.size();
        std::vector<uint8_t> bytes = {
            static_cast<uint8_t>(linesAt), static_cast<uint8_t>(linesAt >> 8),
            static_cast<uint8_t>(pointsAt), static_cast<uint8_t>(pointsAt >> 8)};
        for (const auto* part : {&areas, &lines, &points}) {
            bytes.insert(bytes.end(), part->begin(), part->end());
        }
        return bytes;
    };
    fixtures::LineRecordV0 street;
    street.k = 3;
    street.l = 1;
    street.points = {{0, 10}, {100, 10}, {255, 12}};
    street.nameWord = 1;
    fixtures::LineRecordV0 side = street;
    side.points = {{50, 0}, {50, 200}};
    const std::vector<uint8_t> lines =
        fixtures::Join({fixtures::EncodeLineV0(street), fixtures::EncodeLineV0(side)});
    const std::vector<uint8_t> points =
        fixtures::Join({fixtures::EncodePoint({3, 2, 3, 10, 20, 0}),
                        fixtures::EncodePoint({1, 4, 1, 200, 90, 0})});
    // Areas whose length puts the line records at a multiple of 4.
    std::vector<uint8_t> areas;
    for (uint8_t extra = 0; extra < 8 && (areas.empty() || areas.size() % 4 != 0); ++extra) {
        fixtures::AreaRecord park{1, 4, true, 3u, 0, {{0, 0}, {60, 0}, {60, 60}}};
        fixtures::AreaRecord lake{2, 7, true, {}, 0, {{100, 100}, {150, 100}, {150, 140}}};
        park.points.resize(park.points.size() + extra % 4, {10, 10});
        lake.points.resize(lake.points.size() + extra / 4, {120, 120});
        areas = fixtures::Join({fixtures::EncodeArea(park, 0), fixtures::EncodeArea(lake, 0)});
    }
    fuzzseeds::Write({block({}, lines, points), block(areas, lines, points)});
    return 0;
}
