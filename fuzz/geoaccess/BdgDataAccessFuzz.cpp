// Building data files with a paged tile directory opened from damaged bytes: the input
// overwrites a file that the building data access wrote itself (encodings, model records and
// names), whose directory sections hold 400 tiles of building records across cache page
// boundaries, from the position its first byte chooses (in steps of 32 bytes). Whatever opens
// is read: a rectangle walk over every tile, and a lookup and every building of the first and
// last 32 tiles and of every 23rd between. Nothing may be read outside a locked range and no lock
// may outlive the object.

#include "fuzz/FuzzSeeds.h"
#include "kernel/geoaccess/access/BdgDataAccess.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/tiles/KeyValueData.h"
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
#include <utility>
#include <vector>

namespace {

// The tiles of the directory the fixture writes.
constexpr uint32_t kTileCount = 400;

WideString Wide(const std::string& utf8) {
    const std::u16string text = platform::fs::Utf8ToUtf16(utf8);
    return WideString(text.c_str());
}

struct Fixture {
    ScratchMapFolder scratch{"bdg-fuzz", ScratchFolder::kInMemory};
    std::string folder = scratch.Path();
    std::string path;
    std::string file;
    std::unique_ptr<FileCache> cache;

    Fixture() {
        path = folder + "/city.bdg";
        cache = std::make_unique<FileCache>(Wide(folder + "/none.ini"));
        FileCacheSeam::SetPageSizeExp(*cache, 12);
        // Buffers enough for every page of the file many times over; the cache's walks over
        // its buffers stay short.
        cache->SetMaxBuffers(64);
        constexpr uint32_t kTiles = kTileCount;
        {
            BdgDataAccess2 writer(cache.get(), false);
            SCreateParams params;
            params.nTiles = kTiles;
            params.nTileDataBytes = 40 * kTiles;
            params.nPool0Bytes = 100;
            params.bReserveEmpty = 1;
            params.nGlobalDataBytes = 200;
            params.nGlobalAreas = 2;
            const int32_t values[8] = {1, 2, 3, 4, 5, 0x10203, 0x105, 0x20001};
            writer.Create(Wide(path), params, values);
            writer.Access();
            const int32_t name = writer.GetStringPool().InsertString(std::string("Rathaus"));
            BdgAttributeEncodings& encodings = writer.GetAttributeEncodings();
            encodings.Set({1, Utf8String("kind"), 1});
            encodings.Set({2, Utf8String("flat"), 1});
            encodings.Set({3, Utf8String("name"), 4});
            encodings.Set({4, Utf8String("roof"), 18});
            writer.GetModelRecords().Set(2, {{1, 3}, {3, name}});
            writer.Unaccess();
            writer.Commit();
            writer.Close();
        }
        // The directory: entries, records (two buildings per tile) and its metadata.
        std::vector<uint8_t> entries;
        std::vector<uint8_t> records;
        for (uint32_t i = 0; i < kTiles; ++i) {
            const uint32_t tile = (i / 20 + 1) << 16 | (i % 20 + 1);
            const uint32_t offset = static_cast<uint32_t>(records.size());
            for (int shift = 0; shift < 32; shift += 8) {
                entries.push_back(static_cast<uint8_t>(tile >> shift));
            }
            for (int shift = 0; shift < 32; shift += 8) {
                entries.push_back(static_cast<uint8_t>(offset >> shift));
            }
            const uint8_t payload[] = {2, 0x84, 5, 0x43, 1, 0,    2, 0,    0, 0, 4, 0, 4, 4,
                                       9, 1,    2, 3,    0, 0x82, 1, 0x02, 0, 0, 0, 0, 7};
            records.push_back(sizeof payload);
            records.insert(records.end(), payload, payload + sizeof payload);
        }
        KeyValueData meta;
        meta.SetString("_Section.21.Name", "PagedVector");
        meta.SetInt("_Section.21.Version", 1);
        meta.SetInt("_Section.21.ElemCount", static_cast<int32_t>(kTiles));
        meta.SetString("_Section.22.Name", "TileData");
        meta.SetInt("_Section.22.Version", 1);
        meta.SetInt("_Section.22.ElemCount", static_cast<int32_t>(records.size()));
        FileFrame frame(false, cache.get());
        frame.Open(Wide(path));
        const int32_t id = frame.GetFileId();
        std::vector<uint8_t> metaBytes(
            static_cast<size_t>(frame.GetSectionEnd(20) - frame.GetSectionOffset(20)));
        meta.Write(metaBytes.data(), metaBytes.data() + metaBytes.size());
        cache->WriteBytes(id, entries.data(), frame.GetSectionOffset(21),
                          static_cast<int32_t>(entries.size()));
        cache->WriteBytes(id, records.data(), frame.GetSectionOffset(22),
                          static_cast<int32_t>(records.size()));
        cache->WriteBytes(id, metaBytes.data(), frame.GetSectionOffset(20),
                          static_cast<int32_t>(metaBytes.size()));
        frame.Close();
        std::ifstream in(path, std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

void ReadBuildings(CBdgRecordReader_v0& reader, const uint8_t* begin, const uint8_t* end) {
    int32_t result = reader.SetTileData(begin, end);
    for (int32_t count = 0; result == 0 && !reader.IsEOF() && count < 100000; ++count) {
        std::vector<BdgPoint> outline;
        reader.GetOutline(outline);
        Utf8String name;
        reader.GetNameText(68, name);
        result = reader.ReadNext();
    }
}

void ReadEverything(BdgDataAccess2& access) {
    if (access.CDataAccessBase::Access() != 0) {
        access.CDataAccessBase::Unaccess();
        return;
    }
    std::unique_ptr<CBdgRecordReader> made = access.CreateRecordReader();
    auto* reader = dynamic_cast<CBdgRecordReader_v0*>(made.get());
    TileSet2& tiles = access.GetTileSet();
    uint16_t extent[4] = {};
    tiles.GetTileExtent(extent[0], extent[1], extent[2], extent[3]);
    PagedVectorPosition position;
    int32_t walked = 0;
    for (bool more = tiles.FirstTileInRect(position, 0, 0xFFFF, 0xFFFF, 0); more && walked < 100000;
         more = tiles.NextTileInRect(position, 0, 0xFFFF, 0xFFFF, 0)) {
        ++walked;
        // Every tile is walked; the first and last 32 and every 23rd between are read (the
        // reader meets every path there, reading all of them only repeats it).
        if (walked > 32 && walked + 32 <= static_cast<int32_t>(kTileCount) && walked % 23 != 0) {
            continue;
        }
        const uint32_t tile = tiles.GetTileNumberAt(position);
        tiles.FindTile(tile);
        CachePointer pointer;
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        if (tiles.ReadTileData(position, pointer, begin, end) == 0 && reader != nullptr) {
            ReadBuildings(*reader, begin, end);
        }
        tiles.ReleaseTilePointer(pointer);
    }
    access.CDataAccessBase::Unaccess();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture fixture;
    if (size == 0 || fixture.file.empty()) {
        return 0;
    }
    std::string bytes = fixture.file;
    const size_t start = (size_t{data[0]} * 32 + size_t{data[0]} * 4096 / 32) % bytes.size();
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
        BdgDataAccess2 access(fixture.cache.get(), true);
        if (access.Initialize(Wide(fixture.path)) == 0) {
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
        const size_t start = (size_t{position} * 32 + size_t{position} * 4096 / 32) % file.size();
        seeds.emplace_back(std::string(1, static_cast<char>(position)) + file.substr(start, 24));
    }
    std::string damaged = seeds[1].bytes;
    damaged[1 + 4] = static_cast<char>(0xFF);
    damaged[1 + 5] = static_cast<char>(0x7F);
    fuzzseeds::Write({seeds[0], seeds[1], seeds[2], seeds[3], damaged});
    return 0;
}
