#pragma once
// The toll flag data file of a country and scenario: a section container file (use-case
// version 1.x.y) whose tile table (sections 2 and 1) holds the flag records of each tile
// (TollFlagRecord.h). A flag reader is handed out only for files of version 1.0; other
// versions open but have none.
//
// The file may also carry a key-value tile set (section 20). Nothing in the toll library reads
// it, so no reader is registered for it and the section is left aside: serving its kind without
// a reader would refuse every file that carries one. The country reader does not open flag
// files: the toll flags of a route segment come from the route's own attributes, and the
// country and scenario files name no flag file.
//
// -7011 "Cannot open file: \"<path>\". " (", wrong file version. " for a refused version) when
// the file cannot be opened (or the manager is null). A
// locked record stays valid while its CachePointer lives. One object belongs to one thread.

#include <cstdint>
#include <memory>
#include <string>

#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/access/DataAccessBase.h"
#include "kernel/geoaccess/tiles/TileSetBase.h"
#include "routing/toll/TollFlagRecord.h"
#include "routing/toll/TollTypes.h"

class CachePointer;
class CDataAccessManager_Impl;
class FileCache;

namespace toll {

class CTollFlagDataAccess : public CDataAccessBase {
public:
    CTollFlagDataAccess(FileCache* cache, bool readOnly);
    ~CTollFlagDataAccess() override;
    void GetUseCaseVersionRange(int32_t& minimum, int32_t& maximum) const override;
    int32_t GetSectionId(int32_t kind) const override;
    TileSetBase& Tiles() { return m_tiles; }

private:
    TileSetBase m_tiles;
    CTileSetReader m_tilesReader;
};

class CTollFlagFile {
public:
    // Opens the file on the manager's file cache; the manager is borrowed and must outlive
    // the object.
    CTollFlagFile(CDataAccessManager_Impl* manager, const std::string& path, TollError& status);
    ~CTollFlagFile();
    CTollFlagFile(const CTollFlagFile&) = delete;
    CTollFlagFile& operator=(const CTollFlagFile&) = delete;

    bool IsOpen() const noexcept { return m_accessed; }
    // A flag reader for files of version 1.0; null otherwise.
    std::unique_ptr<CTollFlagReader> CreateFlagReader() const;
    // The flag record of a tile; false when the tile has none.
    bool LockRecord(uint32_t tile, CachePointer& pointer, const uint8_t*& begin,
                    const uint8_t*& end);

private:
    std::unique_ptr<CTollFlagDataAccess> m_access;
    bool m_accessed = false;
};

} // namespace toll
