// Map data files (".lv1") opened as data access objects from damaged bytes: the input
// overwrites a file that the data access wrote itself (tiles across a page boundary, names in
// both string pools, global areas with a country record) from the position its first byte
// chooses (in steps of 32 bytes, the frame header included). Whatever opens is read:
// every name, the tile records at both ends and a sample between, every area, the country record.
// Nothing may be read outside a locked range (the sanitizers watch) and no lock may outlive the
// object.

#include "fuzz/FuzzSeeds.h"
#include "kernel/geoaccess/access/CountryData.h"
#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "platform/fs/TextCodec.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/FileCacheSeam.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

WideString Wide(const std::string& utf8) {
    const std::u16string text = platform::fs::Utf8ToUtf16(utf8);
    return WideString(text.c_str());
}

struct Fixture {
    ScratchMapFolder scratch{"dataaccess-fuzz", ScratchFolder::kInMemory};
    std::string folder = scratch.Path();
    std::string path;
    std::string file; // the bytes the data access wrote
    std::unique_ptr<FileCache> cache;

    Fixture() {
        path = folder + "/map.lv1";
        cache = std::make_unique<FileCache>(Wide(folder + "/none.ini"));
        FileCacheSeam::SetPageSizeExp(*cache, 12);
        // Buffers enough for every page of the file many times over; the cache's walks over
        // its buffers stay short.
        cache->SetMaxBuffers(64);
        {
            CDataAccess writer(dataaccessflags::Writable, cache.get());
            SCreateParams params;
            params.nTiles = 300;
            params.nTileDataBytes = 3000;
            params.nPool0Bytes = 600;
            params.bReserveEmpty = 1;
            params.nPool1Bytes = 100;
            params.nGlobalDataBytes = 100;
            params.nGlobalAreas = 3;
            params.nBlockBytes = 128;
            const int32_t values[8] = {1, 2, 3, 4, 5, 0x10203, 0x105, 0x0201};
            writer.Create(Wide(path), params, values);
            writer.Access();
            for (uint32_t tile = 1; tile <= 290; ++tile) {
                const uint8_t record[6] = {4, 0, static_cast<uint8_t>(tile), 1, 2, 3};
                writer.GetTileSet().InsertTile(tile << 16 | tile, record, 6);
            }
            for (const char* name : {"Hauptstra\xC3\x9F"
                                     "e",
                                     "Wien\x07"
                                     "D\x07"
                                     "Vienna\x07"
                                     "E",
                                     "Am Berg",
                                     "Bahnhofstra\xC3\x9F"
                                     "e",
                                     "Dorfplatz"}) {
                writer.GetStringPool(0).InsertString(std::string(name));
                writer.GetStringPool(1).InsertString(std::string(name));
            }
            const uint8_t country[28] = {0,   40,  0,   1,   0,   2,   0,   'A', 'U', 'T',
                                         'A', 'T', 'A', 'U', 'T', 'A', 'U', 'S', 'T', 'R',
                                         'A', 'T', 2,   0,   'A', 'T', 0,   0};
            writer.GetGlobalInfo().AddArea(1, country, country + sizeof(country));
            writer.GetGlobalInfo().AddArea(2, country, country + 5);
            writer.Unaccess();
            writer.Commit();
        }
        std::ifstream in(path, std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

// The positions read of a table of `used` entries: the first and last 32, the ones just
// outside, and every 23rd between (every reader path is met there; reading all of them only
// repeats it, a cache page lock each).
bool Sampled(int32_t position, int32_t used) {
    return position < 32 || position > used - 32 || position % 23 == 0;
}

void ReadEverything(CDataAccess& access) {
    if (access.Access() != 0) {
        access.Unaccess();
        return;
    }
    for (int32_t kind : {0, 1}) {
        StringPool& pool = access.GetStringPool(kind);
        for (int32_t offset = -1; offset <= pool.Fill(); ++offset) {
            pool.GetString(offset);
        }
        std::vector<int32_t> languages;
        pool.GetLanguages(1, languages);
    }
    TileSetBase& tiles = access.GetTileSet();
    for (int32_t position = 0; position <= tiles.UsedCount(); ++position) {
        if (!Sampled(position, tiles.UsedCount())) {
            continue;
        }
        CachePointer pointer;
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        if (tiles.LockTileData(position, pointer, begin, end) == 0 && begin != end) {
            volatile uint8_t sink = *begin;
            sink = *(end - 1);
            (void)sink;
        }
        if (tiles.ReadSizedRecord(position, pointer, begin, end) == 0 && begin != end) {
            volatile uint8_t sink = *begin;
            sink = *(end - 1);
            (void)sink;
        }
        TileEntry entry;
        if (tiles.ReadEntry(position, entry) == 0) {
            tiles.FindTile(entry.tile);
        }
    }
    uint16_t bounds[4] = {};
    tiles.TileBounds(bounds[0], bounds[1], bounds[2], bounds[3]);
    for (uint32_t id = 1; id <= 4; ++id) {
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        if (access.GetGlobalInfo().GetArea(id, begin, end) == 0 && begin != end) {
            volatile uint8_t sink = *begin;
            sink = *(end - 1);
            (void)sink;
        }
    }
    access.Unaccess();
    CCountryData countries;
    countries.Add(access);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture fixture;
    if (size == 0) {
        return 0;
    }
    std::string bytes = fixture.file;
    const size_t start = (size_t{data[0]} * 32) % bytes.size();
    const size_t length = std::min(size - 1, bytes.size() - start);
    bytes.replace(start, length, reinterpret_cast<const char*>(data + 1), length);
    // The first input reaches the readers through the file on disk, as the application's files
    // do, so that the cache's paths of the disk stay covered; every later one through the file
    // cache's memory, under the same path, which spares each input the system calls.
    static bool onDisk = true;
    if (onDisk) {
        std::ofstream out(fixture.path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        onDisk = false;
    } else {
        std::vector<std::byte> image(bytes.size());
        std::memcpy(image.data(), bytes.data(), bytes.size());
        if (!fixture.cache->SetMemoryFile(Wide(fixture.path), std::move(image))) {
            std::abort();
        }
    }
    {
        CDataAccess access(0, fixture.cache.get());
        if (access.Open(Wide(fixture.path)) == 0) {
            ReadEverything(access);
        }
    }
    if (fixture.cache->GetStatistic(FileCache::kStatFilesInUse) != 0 ||
        fixture.cache->GetStatistic(FileCache::kStatLockedSlots) != 0) {
        std::abort();
    }
    return 0;
}

// The position byte and bytes the data access wrote there, so that the file opens as it
// was written and is read whole; and the same with a few bytes changed.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (fuzzseeds::Folder().empty()) {
        return 0;
    }
    const Fixture fixture;
    std::vector<fuzzseeds::Seed> seeds;
    for (const uint8_t position : {0, 1, 7, 90}) {
        const std::string& file = fixture.file;
        const size_t start = (size_t{position} * 32) % file.size();
        seeds.emplace_back(std::string(1, static_cast<char>(position)) + file.substr(start, 24));
    }
    std::string damaged = seeds[1].bytes;
    damaged[1 + 4] = static_cast<char>(0xFF);
    damaged[1 + 5] = static_cast<char>(0x7F);
    fuzzseeds::Write({seeds[0], seeds[1], seeds[2], seeds[3], damaged});
    return 0;
}
