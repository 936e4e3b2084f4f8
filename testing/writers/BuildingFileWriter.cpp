#include "testing/writers/BuildingFileWriter.h"

#include "kernel/geoaccess/access/BdgDataAccess.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/cache/FileFrame.h"
#include "testing/writers/TileDirectoryWriter.h"

#include <stdexcept>

namespace fixtures {

namespace {

constexpr int32_t kClassicUseCase = 0x100;
constexpr int32_t kPagedUseCase = 0x20000;
constexpr int32_t kTileBytesSlack = 64;
constexpr int32_t kPagedEntries = 21;
constexpr int32_t kPagedData = 22;
constexpr int32_t kPagedMeta = 20;
constexpr int32_t kPoolBytes = 200;
constexpr int32_t kPoolSlack = 16;

void Fail(const std::string& what, const std::string& path, int32_t code) {
    if (code != 0) {
        throw std::runtime_error(what + " of " + path + " failed with " + std::to_string(code));
    }
}

using TileMaker = std::function<BuildingTiles(const std::vector<int32_t>&)>;

// Creates the file and answers its tiles (made from the names' pool offsets).
template <typename Access>
BuildingTiles Create(FileCache& cache, const std::string& path, int32_t useCase,
                     const std::vector<std::string>& names, const TileMaker& make) {
    // The tiles are sized before the names have their offsets: the offsets' values do not
    // change the size.
    const BuildingTiles sizing = make(std::vector<int32_t>(names.size(), 0));
    const int32_t values[8] = {1, 2, 3, 4, 5, 0x10203, 0x0304, useCase};
    SCreateParams params;
    params.nTiles = static_cast<int32_t>(sizing.size()) + 1;
    params.nTileDataBytes = kTileBytesSlack;
    for (const auto& [number, payload] : sizing) {
        params.nTileDataBytes += static_cast<int32_t>(payload.size()) + kTileBytesSlack;
    }
    params.nPool0Bytes = kPoolBytes;
    for (const std::string& name : names) {
        params.nPool0Bytes += static_cast<int32_t>(name.size()) + kPoolSlack;
    }
    params.bReserveEmpty = 1;
    params.nGlobalDataBytes = 400;
    params.nGlobalAreas = 2;
    Access access(&cache, false);
    const WideString wide = WideString::FromUtf8(path.c_str());
    Fail("creating", path, access.Create(wide, params, values));
    Fail("accessing", path, access.CDataAccessBase::Access());
    access.GetAttributeEncodings().Set({1, Utf8String("kind"), 1});
    if (!names.empty()) {
        access.GetAttributeEncodings().Set({3, Utf8String("name"), 4});
    }
    std::vector<int32_t> offsets;
    for (const std::string& name : names) {
        offsets.push_back(access.GetStringPool().InsertString(name));
    }
    const BuildingTiles tiles = make(offsets);
    if constexpr (std::is_same_v<Access, BdgDataAccess>) {
        for (const auto& [number, payload] : tiles) {
            Fail("inserting a tile", path,
                 access.GetTileSet().InsertTile(number, payload.data(),
                                                static_cast<int32_t>(payload.size())));
        }
    }
    Fail("leaving", path, access.CDataAccessBase::Unaccess());
    Fail("committing", path, access.Commit());
    Fail("closing", path, access.Close());
    return tiles;
}

// The system creates an empty paged directory: the tiles are written into its sections.
void WritePagedTiles(FileCache& cache, const std::string& path,
                     const std::map<uint32_t, std::vector<uint8_t>>& tiles) {
    TileDirectoryLayout layout;
    for (const auto& [number, payload] : tiles) {
        layout.tiles.push_back({number, std::string(payload.begin(), payload.end()), {}});
    }
    const TileDirectorySections sections = BuildTileDirectory(layout);
    FileFrame frame(false, &cache);
    Fail("opening", path, frame.Open(WideString::FromUtf8(path.c_str())));
    for (auto [id, bytes] : {std::pair{kPagedEntries, &sections.entries},
                             {kPagedData, &sections.data},
                             {kPagedMeta, &sections.meta}}) {
        const int32_t begin = frame.GetSectionOffset(id);
        if (static_cast<int32_t>(bytes->size()) > frame.GetSectionEnd(id) - begin) {
            throw std::runtime_error("section " + std::to_string(id) + " of " + path +
                                     " is too small for its tiles");
        }
        Fail("writing a section", path,
             cache.WriteBytes(frame.GetFileId(), bytes->data(), begin,
                              static_cast<int32_t>(bytes->size())));
    }
    Fail("closing", path, frame.Close());
}

} // namespace

void WriteBuildingFile(FileCache& cache, const std::string& path, BuildingFileClass fileClass,
                       const std::vector<std::string>& names, const TileMaker& tiles) {
    if (fileClass == BuildingFileClass::Classic) {
        Create<BdgDataAccess>(cache, path, kClassicUseCase, names, tiles);
        return;
    }
    WritePagedTiles(cache, path, Create<BdgDataAccess2>(cache, path, kPagedUseCase, names, tiles));
}

void WriteBuildingFile(FileCache& cache, const std::string& path, BuildingFileClass fileClass,
                       const BuildingTiles& tiles) {
    WriteBuildingFile(cache, path, fileClass, {},
                      [&tiles](const std::vector<int32_t>& /*offsets*/) { return tiles; });
}

} // namespace fixtures
