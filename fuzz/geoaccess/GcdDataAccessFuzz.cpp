// Geocoding data files (".gcd") opened through the geocoding data access from damaged bytes:
// the input overwrites a file that the data access wrote itself, with the tile set version
// that the first byte chooses (tiles of all three sections, names, a region type block), from
// the position that the second byte chooses (in steps of 16 bytes). Whatever opens is read
// completely: every tile of the whole rectangle with its four sections and record blocks, and
// every name. Nothing may be read outside a locked range (the sanitizers watch) and no lock
// may outlive the object.

#include "fuzz/FuzzSeeds.h"
#include "kernel/geoaccess/access/GcdDataAccess.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "platform/fs/TextCodec.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/FileCacheSeam.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

WideString Wide(const std::string& utf8) {
    const std::u16string text = platform::fs::Utf8ToUtf16(utf8);
    return WideString(text.c_str());
}

constexpr int32_t kUseCaseOfVersion[3] = {0x10000, 0x20000, 0x30100};

struct Fixture {
    ScratchFolder scratch{"gcd-fuzz", ScratchFolder::kInMemory};
    std::string folder = scratch.Path();
    std::string path;
    std::string files[3]; // the bytes the data access wrote, per tile set version
    std::unique_ptr<FileCache> cache;

    Fixture() {
        path = folder + "/map.gcd";
        cache = std::make_unique<FileCache>(Wide(folder + "/none.ini"));
        FileCacheSeam::SetPageSizeExp(*cache, 12);
        for (int version = 0; version < 3; ++version) {
            Write(version);
            std::ifstream in(path, std::ios::binary);
            files[version].assign(std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>());
        }
    }

    void Write(int version) {
        CGcdDataAccess writer(cache.get(), false);
        SGcdCreateParams create;
        create.path = Wide(path);
        create.params.nTiles = 40;
        create.params.nTileDataBytes = 2000;
        create.params.nPool0Bytes = 200;
        create.params.bReserveEmpty = 1;
        create.params.nGlobalDataBytes = 64;
        create.params.nGlobalAreas = 2;
        const int32_t useCase = kUseCaseOfVersion[version];
        std::memcpy(create.metaBlock + 28, &useCase, 4);
        if (writer.Create(create) != 0 || writer.Access() != 0) {
            std::abort();
        }
        GcdTileSetImpl& tiles = *writer.GetTileSet().Impl();
        for (uint32_t n = 1; n <= 30; ++n) {
            GcdHandlePtr handle;
            const uint32_t tile = (n % 7) << 16 | n;
            const uint8_t record[] = {6, 0, 9, 0, 'r', static_cast<uint8_t>(n), 'h', 'n', 'c'};
            if (tiles.InsertTile(tile, record, sizeof(record), handle) != 0) {
                std::abort();
            }
        }
        writer.GetStringPool().InsertString(std::string("Musterstadt"));
        writer.GetStringPool().InsertString(std::string("Wien\x07"
                                                        "D\x07"
                                                        "Vienna\x07"
                                                        "E"));
        const uint8_t types[] = {7, 0, 2, 1, 'L', 0, 4, 'K', 0};
        writer.GetGlobalInfo().AddArea(CGcdDataAccess::kRegionTypeArea, types,
                                       types + sizeof(types));
        writer.Unaccess();
        if (writer.Commit() != 0) {
            std::abort();
        }
    }
};

void Touch(const uint8_t* begin, const uint8_t* end) {
    if (begin != nullptr && begin != end) {
        volatile uint8_t sink = *begin;
        sink = *(end - 1);
        (void)sink;
    }
}

void ReadEverything(CGcdDataAccess& access) {
    if (access.Access() != 0) {
        access.Unaccess();
        return;
    }
    StringPool& pool = access.GetStringPool();
    for (int32_t offset = -1; offset <= pool.Fill(); ++offset) {
        pool.GetString(offset);
    }
    GcdTileSetImpl& tiles = *access.GetTileSet().Impl();
    GcdHandlePtr handle;
    GcdCachePtr lock;
    int32_t walked = 0;
    for (bool found = tiles.MoveFirst(handle, 0, 65535, 65535, 0); found && walked < 100000;
         found = tiles.MoveNext(handle.get(), 0, 65535, 65535, 0), ++walked) {
        for (int32_t section = 0; section <= 3; ++section) {
            const uint8_t* begin = nullptr;
            const uint8_t* end = nullptr;
            if (tiles.LockTileSec(handle.get(), section, lock, begin, end) == 0) {
                Touch(begin, end);
            }
            tiles.UnlockTileSec(handle.get(), lock);
            tiles.RecordBlock(handle.get(), section);
        }
        GcdHandlePtr copy;
        tiles.GetTileByID(copy, tiles.GetTileID(handle.get()));
    }
    lock.reset();
    access.Unaccess();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture fixture;
    if (size < 2) {
        return 0;
    }
    std::string bytes = fixture.files[data[0] % 3];
    const size_t start = (size_t{data[1]} * 16) % bytes.size();
    const size_t length = std::min(size - 2, bytes.size() - start);
    bytes.replace(start, length, reinterpret_cast<const char*>(data + 2), length);
    {
        std::ofstream out(fixture.path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    {
        CGcdDataAccess access(fixture.cache.get(), true);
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

// The position byte (after the byte that chooses the tile set version) and bytes the data access
// wrote there, so that the file opens as it was written and is read whole; and the same with a few
// bytes changed.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (fuzzseeds::Folder().empty()) {
        return 0;
    }
    const Fixture fixture;
    std::vector<fuzzseeds::Seed> seeds;
    for (const uint8_t position : {0, 1, 7, 90}) {
        const uint8_t version = position % 3;
        const std::string& file = fixture.files[version];
        const size_t start = (size_t{position} * 16) % file.size();
        seeds.emplace_back(std::string{static_cast<char>(version), static_cast<char>(position)} +
                           file.substr(start, 24));
    }
    std::string damaged = seeds[1].bytes;
    damaged[2 + 4] = static_cast<char>(0xFF);
    damaged[2 + 5] = static_cast<char>(0x7F);
    fuzzseeds::Write({seeds[0], seeds[1], seeds[2], seeds[3], damaged});
    return 0;
}
