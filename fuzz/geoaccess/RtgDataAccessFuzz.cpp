// Routing data files (".rtg") opened from damaged bytes: the input overwrites a file that the
// routing data access wrote itself (tiles of several categories across cache page boundaries,
// description entries and records, tile links) from the position its first byte chooses (in
// steps of 16 bytes). Whatever opens read-only is read (the tiles at both ends and a sample
// between); then it is opened writable, one tile is inserted and one deleted. Nothing may be read
// or written outside its section (the sanitizers watch) and no lock may outlive the object.

#include "fuzz/FuzzSeeds.h"
#include "kernel/geoaccess/access/RtgDataAccess.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "platform/fs/TextCodec.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/FileCacheSeam.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

void PutInt32(FileCache& cache, int32_t fileId, int32_t offset, uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    cache.WriteBytes(fileId, bytes, offset, 4);
}

struct Fixture {
    ScratchMapFolder scratch{"rtg-fuzz", ScratchFolder::kInMemory};
    std::string folder = scratch.Path();
    std::string path;
    std::string file;
    std::unique_ptr<FileCache> cache;

    Fixture() {
        path = folder + "/net.rtg";
        cache = std::make_unique<FileCache>(Wide(folder + "/none.ini"));
        FileCacheSeam::SetPageSizeExp(*cache, 12);
        // Buffers enough for every page of the file many times over; the cache's walks over
        // its buffers stay short.
        cache->SetMaxBuffers(64);
        constexpr int32_t kTiles = 700;
        {
            CRtgDataAccess writer(false, cache.get());
            std::array<int32_t, createparam::kCount> params{};
            params[createparam::Tiles] = kTiles;
            params[createparam::TileDataBytes] = 4000;
            params[createparam::DescDataBytes] = 100;
            params[createparam::pkTileCategories] = 4;
            const int32_t values[8] = {1, 2, 3, 4, 5, 0x10203, 0x105, 0x0201};
            writer.Create(Wide(path), params.data(), values);
            for (uint32_t i = 1; i < kTiles; ++i) {
                const uint8_t record[3] = {static_cast<uint8_t>(i), 1, 2};
                writer.TileSet().InsertTile((i / 30 + 1) << 16 | (i % 30 + 1), record, 1 + i % 3,
                                            nullptr, i % 4);
            }
            // Description entries, records and links as the network data holds them.
            FileFrame& frame = writer.Frame();
            const int32_t id = frame.GetFileId();
            const int32_t vector = frame.GetSectionOffset(CRtgDataAccess::sidDescVector);
            const int32_t records = frame.GetSectionOffset(CRtgDataAccess::sidDescData);
            const int32_t links = frame.GetSectionOffset(CRtgDataAccess::sidTileLink);
            writer.Close();
            FileFrame edit(false, cache.get());
            edit.Open(Wide(path));
            PutInt32(*cache, edit.GetFileId(), vector + 4, 40);
            for (uint32_t i = 0; i < 40; ++i) {
                PutInt32(*cache, edit.GetFileId(), vector + 16 + 16 + 4 * i,
                         i % 5 == 0 ? ~(i % 4) : 2 * i);
                PutInt32(*cache, edit.GetFileId(), links + 4 * i, i * 7);
            }
            for (uint32_t i = 0; i < 40; ++i) {
                const uint8_t record[2] = {0, 0};
                cache->WriteBytes(edit.GetFileId(), record, records + 2 * i, 2);
            }
            (void)id;
            edit.Close();
        }
        std::ifstream in(path, std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ~Fixture() { cache.reset(); }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;
};

// The positions read of a table of `used` entries: the first and last 32, the ones just
// outside, and every 23rd between (every reader path is met there; reading all of them only
// repeats it, a cache page lock each).
bool Sampled(int32_t position, int32_t used) {
    return position < 32 || position > used - 32 || position % 23 == 0;
}

void ReadEverything(CRtgDataAccess& access) {
    RtgTileSet& set = access.TileSet();
    if (set.Access() != 0) {
        return;
    }
    for (int32_t position = 0; position <= set.UsedCount(); ++position) {
        if (!Sampled(position, set.UsedCount())) {
            continue;
        }
        TileEntry entry;
        if (set.ReadEntry(position, entry) == 0) {
            set.FindTile(entry.tile);
        }
        CachePointer pointer;
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        if (set.ReadSizedRecord(position, pointer, begin, end) == 0 && begin != end) {
            volatile uint8_t sink = *begin;
            sink = *(end - 1);
            (void)sink;
        }
        int32_t link = 0;
        set.GetTileLink(position, link);
        set.DescRecordOffset(position);
    }
    set.Unaccess();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture fixture;
    if (size == 0 || fixture.file.empty()) {
        return 0;
    }
    std::string bytes = fixture.file;
    const size_t start = (size_t{data[0]} * 16 + size_t{data[0]} * 4096 / 64) % bytes.size();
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
        CRtgDataAccess access(true, fixture.cache.get());
        if (access.Initialize(Wide(fixture.path)) == 0) {
            ReadEverything(access);
        }
    }
    {
        CRtgDataAccess access(false, fixture.cache.get());
        if (access.Initialize(Wide(fixture.path)) == 0) {
            const uint8_t record[4] = {9, 9, 9, 9};
            access.TileSet().InsertTile(0x7FFF7FFF, record, 4, nullptr, 1);
            access.TileSet().DeleteTile(0x00010002);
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
        const size_t start = (size_t{position} * 16 + size_t{position} * 4096 / 64) % file.size();
        seeds.emplace_back(std::string(1, static_cast<char>(position)) + file.substr(start, 24));
    }
    std::string damaged = seeds[1].bytes;
    damaged[1 + 4] = static_cast<char>(0xFF);
    damaged[1 + 5] = static_cast<char>(0x7F);
    fuzzseeds::Write({seeds[0], seeds[1], seeds[2], seeds[3], damaged});
    return 0;
}
