/*
 * Opens a toll flag container read-only through the manager's file cache and hands out the raw
 * bytes of one tile's flag record. CTollFlagDataAccess states which versions and sections the base
 * class may use; CTollFlagFile owns it and ties its operations to m_accessed. A caller locks a
 * tile's record and passes the byte range to SetRecord of a reader from CreateFlagReader.
 */
#include "routing/toll/TollFlagFile.h"

#include "common/text/Utf8String.h"
#include "common/text/WideString.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/cache/CachePointer.h"

namespace toll {

namespace {
constexpr int32_t kFlagReaderMajor = 1;
constexpr int32_t kFlagReaderMinor = 0;
} // namespace

CTollFlagDataAccess::CTollFlagDataAccess(FileCache* cache, bool readOnly)
    : CDataAccessBase(cache, readOnly), m_tiles(cache, false), m_tilesReader(m_tiles, false) {
    RegisterReader(&m_tilesReader);
}

CTollFlagDataAccess::~CTollFlagDataAccess() {
    // Runs while m_tiles and m_tilesReader still exist; by the time the base destructor starts,
    // both are destroyed.
    Close();
}

void CTollFlagDataAccess::GetUseCaseVersionRange(int32_t& minimum, int32_t& maximum) const {
    // The major version sits above the low 16 bits, so the range takes in each 1.x.y.
    minimum = 0x10000;
    maximum = 0x1FFFF;
}

int32_t CTollFlagDataAccess::GetSectionId(int32_t kind) const {
    switch (kind) {
    case readerkind::TileTable:
        return 2;
    case readerkind::TileData:
        return 1;
    default:
        return -1;
    }
}

CTollFlagFile::CTollFlagFile(CDataAccessManager_Impl* manager, const std::string& path,
                             TollError& status)
    : m_access(std::make_unique<CTollFlagDataAccess>(
          manager != nullptr ? manager->GetFileCache() : nullptr, true)) {
    const std::unique_ptr<char16_t[]> wide = Utf8String::FromUtf8(path.c_str()).ToWide();
    int32_t result = manager != nullptr && manager->GetFileCache() != nullptr
                         ? m_access->Open(WideString(wide.get()))
                         : -1;
    // Access needs an open file. m_accessed is set only when both steps succeeded, so the
    // destructor's Unaccess has a matching Access; the status is written only on failure.
    if (result == 0) {
        result = m_access->Access();
        m_accessed = result == 0;
    }
    if (result != 0) {
        status.Set(codes::kOpenFailed, "At CTollFlagFile::CTollFlagFile. ",
                   "Cannot open file: \"" + path +
                       (result == geoerr::VersionMismatch ? "\", wrong file version. " : "\". "));
    }
}

CTollFlagFile::~CTollFlagFile() {
    if (m_accessed) {
        m_access->Unaccess();
    }
}

std::unique_ptr<CTollFlagReader> CTollFlagFile::CreateFlagReader() const {
    if (!m_accessed) {
        return nullptr;
    }
    int32_t major = 0;
    int32_t minor = 0;
    int32_t build = 0;
    // The build number is read but not compared: 1.0.7 gets a reader, 1.1.0 gets null.
    m_access->GetCommonMetaInfo().GetVersion(major, minor, build);
    if (major != kFlagReaderMajor || minor != kFlagReaderMinor) {
        return nullptr;
    }
    return std::make_unique<CTollFlagReader>();
}

bool CTollFlagFile::LockRecord(uint32_t tile, CachePointer& pointer, const uint8_t*& begin,
                               const uint8_t*& end) {
    begin = end = nullptr;
    if (!m_accessed) {
        return false;
    }
    TileSetBase& tiles = m_access->Tiles();
    const int32_t position = tiles.FindTile(tile);
    TileEntry entry;
    // The entry's own tile number confirms the position before the data is locked.
    if (position < 0 || position >= tiles.EndPosition() || tiles.ReadEntry(position, entry) != 0 ||
        entry.tile != tile) {
        return false;
    }
    // A record of zero length counts as none.
    return tiles.LockTileData(position, pointer, begin, end) == 0 && begin != nullptr &&
           begin < end;
}

} // namespace toll
