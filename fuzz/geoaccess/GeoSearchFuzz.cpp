// Arbitrary bytes as the records of three neighbouring ".lv1" tiles: the first two bytes choose
// where the area, line and point records divide the rest, and the block gets the two offsets of
// that division at its start (a fourth of the inputs keep their bytes as the whole block, offsets
// and all). The tiles are searched by every geo search: rectangle, ellipse and
// polygon searches for points, areas, line handles, first snippets and merged streets (whose
// expansion walks across the tile borders), nearest searches for points and streets, and the
// lookups by handle and by edge. Nothing may be read outside the tile blocks, the searches must
// end, and no result list may hold more than the tiles can name.

#include "common/module/ModuleGlobals.h"
#include "kernel/geoaccess/FileCache.h"
#include "kernel/geoaccess/GeoDataCursor.h"
#include "kernel/geoaccess/GeoSearch.h"
#include "platform/fs/TextCodec.h"
#include "testing/GeoMapWriter.h"
#include "testing/ScratchFolder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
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

// Everything of a map but its tiles' bytes depends only on the blocks' length: the map of one
// length, as written with some block, and the runs of bytes (offset, length) where a block of that
// length goes in, three copies one after the other.
struct MapLayout {
    bool usable = false; // false: the maps of that length are written each time
    std::vector<std::byte> bytes;
    std::vector<std::pair<size_t, size_t>> runs;
};

std::vector<std::byte> PutBlocks(const MapLayout& layout, const std::vector<uint8_t>& block) {
    std::vector<std::byte> bytes = layout.bytes;
    size_t from = 0;
    for (const auto& [offset, length] : layout.runs) {
        for (size_t done = 0; done < length;) {
            const size_t chunk = std::min(length - done, block.size() - from);
            std::memcpy(bytes.data() + offset + done, block.data() + from, chunk);
            done += chunk;
            from = (from + chunk) % block.size();
        }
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

// The layout of the block's length, learnt from the maps of the block and of its complement (the
// bytes where they differ are the blocks'), and trusted only when it turns the complement's map
// into the block's. The file is left holding the block's map; written: whether it was written.
MapLayout LearnLayout(FileCache& cache, const WideString& path, const std::vector<uint8_t>& block,
                      bool& written) {
    MapLayout layout;
    std::vector<uint8_t> complement(block.size());
    std::transform(block.begin(), block.end(), complement.begin(),
                   [](uint8_t byte) { return static_cast<uint8_t>(~byte); });
    if (WriteMap(cache, path, complement) == 0) {
        layout.bytes = ReadMap(cache, path);
    }
    written = WriteMap(cache, path, block) == 0;
    if (!written || layout.bytes.empty()) {
        return layout;
    }
    const std::vector<std::byte> map = ReadMap(cache, path);
    if (map.size() != layout.bytes.size()) {
        return layout;
    }
    size_t total = 0;
    for (size_t i = 0; i < map.size(); ++i) {
        if (map[i] == layout.bytes[i]) {
            continue;
        }
        if (!layout.runs.empty() && layout.runs.back().first + layout.runs.back().second == i) {
            ++layout.runs.back().second;
        } else {
            layout.runs.emplace_back(i, 1);
        }
        ++total;
    }
    layout.usable = total == 3 * block.size() && PutBlocks(layout, block) == map;
    return layout;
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
    // mapping, flushing and removing a file. There the writer makes the map of the first block of
    // each length (and, to learn where the blocks go, that of its complement); every later map of
    // that length is the learnt one with the input's blocks put in, byte for byte the map the
    // writer would make of them.
    static bool onDisk = true;
    static std::map<size_t, MapLayout> layouts;
    FileCache& cache = *fixture.cache;
    bool written = false;
    if (onDisk) {
        written = WriteMap(cache, fixture.widePath, block) == 0;
    } else if (auto known = layouts.find(block.size()); known == layouts.end()) {
        // Layouts are small, but their number is bounded all the same.
        if (layouts.size() >= 1024) {
            layouts.clear();
        }
        layouts.emplace(block.size(), LearnLayout(cache, fixture.widePath, block, written));
    } else if (known->second.usable) {
        written = cache.SetMemoryFile(fixture.widePath, PutBlocks(known->second, block));
    } else {
        written = WriteMap(cache, fixture.widePath, block) == 0;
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
