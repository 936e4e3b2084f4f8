#pragma once
// The process-wide state of the address index library beside its database lists: the data
// access manager that every list reads its map data through, and the cache of open ".blk"
// block containers (LocFileAccess.h).
//
// The manager is either bound by the host (SetDataAccessManager, borrowed: it must outlive
// every list and the call to ShutdownLocatingFiles) or created on first use (owned, deleted by
// ShutdownLocatingFiles). Not locked: the kernel binds, opens and removes databases only under
// its own lock over its open maps.
//
// The database lists that read through the manager the library made are entered here; before
// that manager is deleted (ShutdownLocatingFiles, or the end of the process when the lists
// outlive the library's static objects) their databases are closed and the container cache
// gives up the containers read through its file cache, so neither a list that goes later nor
// the container cache touches anything of the deleted manager.

#include <cstdint>

class CAddressDatabaseList;
class CDataAccessManager_Impl;
class FileCache;

// The bound manager; creates and binds one of its own when none is bound.
CDataAccessManager_Impl* GetDataAccessManager();
// The FileCache of GetDataAccessManager().
FileCache* GetLocatingFileCache();
// Binds a manager of the host. With one bound and a non-null argument nothing changes and the
// answer is whether the argument is the bound one; otherwise (nothing bound, or null) the
// argument is bound, borrowed, and the answer is true.
bool SetDataAccessManager(CDataAccessManager_Impl* manager);
// Drops the block containers that no open file reads any more; the number dropped.
int32_t PurgeContainerRegistry();
// At unload: empties the container cache, deletes the manager when the library created it and
// clears the binding in every case.
void ShutdownLocatingFiles();
// Every database list enters itself at construction and leaves at destruction.
void EnterDatabaseList(CAddressDatabaseList* list);
void LeaveDatabaseList(CAddressDatabaseList* list);
// True when none of the ten bytes is 0.
bool IsFullTenByteKey(const uint8_t* key);
