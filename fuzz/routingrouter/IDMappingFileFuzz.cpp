// Random bytes as the ID mapping files of a small two-country map, opened through the mapping
// access objects of both directions, which then look provider ids up and map node chains
// back. The first byte chooses the form: odd, the rest is written as both whole files; even,
// it is cut into an ".a2i" header and tile records (tile byte, length byte, bytes) for both
// files, so the lookups reach the records. Nothing may crash; the codes are not checked.

#include "fuzz/FuzzSeeds.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/DataAccessManagerHolder.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/network/RtgMapData.h"
#include "routing/engine/facade/EngineFacade.h"
#include "routing/engine/router/IDMappingAccess.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/writers/IDMappingRecordWriter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace rtg::idmap;

namespace {

constexpr const char* kSketch = R"(
map:
  a-------b-------c-------d       e-------f
ways:
  abcd "Hauptstraße" class=local
  ef   "Rue Haute" class=local
countries:
  49 "Germany" deu columns=0-29
  33 "France" fra columns=30-59
)";

struct Map {
    Map() {
        mapfixture::BuildMap(mapfixture::ParseSketch(kSketch), folder.Path() + "/", Cache());
        data.Open(rtg::RoutingDataAccess().Get(),
                  WideString::FromUtf8((folder.Path() + "/").c_str()));
    }
    // The first input's mapping files are written to the disk, as the application's files are,
    // so that the cache's paths of the disk and its search of the archives for France's missing
    // ones stay covered. From the second on they live in the file cache's memory: each input
    // replaces their bytes there, and the writers and readers reach them through the cache as
    // on disk. France's are empty there, which the cache refuses at once, as it refuses an empty
    // file, instead of searching the disk and the archives again.
    void NextInput() {
        if (++inputs == 2) {
            for (const char* name : {"deu.a2i", "deu.i2a", "fra.a2i", "fra.i2a"}) {
                Cache().SetMemoryFile(WideString::FromUtf8(folder.File(name).c_str()), {});
            }
        }
    }
    bool InMemory() const { return inputs >= 2; }
    static FileCache& Cache() { return *rtg::RoutingDataAccess().Get()->GetFileCache(); }

    ScratchMapFolder folder{"idmapfuzz", ScratchFolder::kInMemory};
    RtgMapData data{RtgMapData::modeRoutingOnly};
    int32_t inputs = 0;
};

void WriteRaw(const Map& map, const std::string& path, const uint8_t* bytes, size_t size) {
    if (!map.InMemory()) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
        return;
    }
    std::vector<std::byte> image(size);
    if (size != 0) {
        std::memcpy(image.data(), bytes, size);
    }
    if (!Map::Cache().SetMemoryFile(WideString::FromUtf8(path.c_str()), std::move(image))) {
        std::abort();
    }
}

// Tile records from the bytes: tile byte (the map's tiles lie at column and row 100, so a tile
// byte t names tile (100 + t % 4) << 16 | 100 for the ".i2a" file and bucket t for the ".a2i"
// file), length byte, then that many bytes.
std::map<uint32_t, std::optional<std::string>> Records(const uint8_t*& at, const uint8_t* end,
                                                       bool buckets) {
    std::map<uint32_t, std::optional<std::string>> records;
    while (end - at >= 2 && records.size() < 8) {
        const uint8_t tile = at[0];
        const size_t length = std::min<size_t>(at[1], static_cast<size_t>(end - at - 2));
        const uint32_t number = buckets ? tile : ((100U + tile % 4U) << 16) | 100U;
        if (length == 0 && (tile & 0x80U) != 0) {
            records[number] = std::nullopt; // an entry without a record
        } else {
            records[number] = std::string(reinterpret_cast<const char*>(at + 2), length);
        }
        at += 2 + length;
        if (end - at >= 1 && *at == 0xFF) {
            ++at; // the rest belongs to the other file
            break;
        }
    }
    return records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Map map;
    if (size < 1) {
        return 0;
    }
    map.NextInput();
    const std::string base = map.folder.Path() + "/";
    const std::string a2i = base + "deu.a2i";
    const std::string i2a = base + "deu.i2a";
    const uint8_t* at = data + 1;
    const uint8_t* end = data + size;
    try {
        if ((data[0] & 1U) != 0) {
            WriteRaw(map, a2i, at, size - 1);
            WriteRaw(map, i2a, at, size - 1);
        } else {
            std::string header = fixtures::A2iHeaderRecord(0);
            if (end - at >= 25) {
                header.assign(reinterpret_cast<const char*>(at), 25);
                at += 25;
            }
            const auto buckets = Records(at, end, true);
            const auto tiles = Records(at, end, false);
            fixtures::WriteIDMappingFile(Map::Cache(), a2i, buckets, header);
            fixtures::WriteIDMappingFile(Map::Cache(), i2a, tiles);
        }
    } catch (const std::exception&) {
        return 0;
    }

    std::vector<NodeId> nodes;
    {
        CIDMappingAccess access;
        if (access.Init(&map.data, MappingDirection::ProviderToSegment, nullptr, false) >= 0) {
            std::vector<int32_t> ids{0, 1, -1, 7};
            for (size_t i = 1; i + 4 <= size && ids.size() < 16; i += 11) {
                int32_t id = 0;
                std::memcpy(&id, data + i, 4);
                ids.push_back(id);
            }
            for (int32_t id : ids) {
                for (uint16_t country : {uint16_t{0}, uint16_t{49}, uint16_t{33}}) {
                    ProviderKey key{id, country};
                    std::vector<int32_t> statuses;
                    access.LookupProviderId(key, nodes, statuses);
                }
            }
        }
    }
    CIDMappingAccess reverse;
    if (reverse.Init(&map.data, MappingDirection::SegmentToProvider, nullptr, false) >= 0) {
        // The chains found, and nodes made of the input bytes.
        for (size_t i = 1; i + 5 <= size && nodes.size() < 32; i += 5) {
            nodes.push_back(NodeId{49, ((100U + data[i] % 4U) << 16) | 100U, data[i + 1],
                                   data[i + 2], data[i + 3]});
        }
        std::vector<IDMappingResult> results;
        reverse.GetIDList(nodes, results);
    }
    return 0;
}

// The cut form (an even first byte): the ".a2i" header, bucket records (tile byte, length byte,
// bytes) up to a 0xFF, then ".i2a" tile records, all as the tests' writer writes them; and the
// same records as both whole files (an odd first byte).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    auto record = [](uint8_t tile, const std::string& bytes) {
        return std::string{static_cast<char>(tile), static_cast<char>(bytes.size())} + bytes;
    };
    const std::string buckets = record(
        0, fixtures::A2iBucketRecord({{7, {{(100U << 16) | 100U, 0}, {(101U << 16) | 100U, 1}}}}));
    const std::string tiles =
        record(0, fixtures::I2aTileRecord({7})) + record(1, fixtures::I2aTileRecord({-5, 12}));
    fuzzseeds::Write(
        {std::string(1, '\0') + fixtures::A2iHeaderRecord(0) + buckets + "\xFF" + tiles,
         "\x01" + fixtures::A2iHeaderRecord(2) + buckets});
    return 0;
}
