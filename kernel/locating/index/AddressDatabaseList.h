#pragma once
// The engine's list of open address index databases, one per map data set. OpenDatabases
// finds the "*.gcd" data sets of one folder, loads its "CityAlias.txt" and "Speedup.dat" and
// adds a database per data set; the databases of one call form a group, which
// RemoveDatabases releases. Handles and groups count from 1 and are never reused.
//
// Two spellings of one data set's path are one database: paths are compared as the file
// system resolves them (platform/fs/NativePath.h), so two data sets whose folders differ only
// in case stay two databases.
//
// Results: 0 or a locating code (LocatingError.h): -4012 no data set or a missing database,
// -4013 a database that could not be opened, -4014 an unknown handle (logged), -4015 the
// counters used up, -4401 at the end of the iteration. The data access manager is borrowed
// and must outlive the list (the default one is the process-wide manager of LocatingFiles.h);
// the databases are owned. After an OpenDatabases in which every database opened, the
// combined transports of every database's map data are loaded and indexed. One thread at a
// time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/CityAlias.h"
#include "kernel/locating/index/CombinedTransportIndex.h"

class CDataAccessManager_Impl;

class CAddressDatabaseList {
public:
    // Reads through the process-wide data access manager (GetDataAccessManager).
    CAddressDatabaseList();
    explicit CAddressDatabaseList(CDataAccessManager_Impl* manager);
    ~CAddressDatabaseList();
    CAddressDatabaseList(const CAddressDatabaseList&) = delete;
    CAddressDatabaseList& operator=(const CAddressDatabaseList&) = delete;

    // The manager read through (borrowed).
    CDataAccessManager_Impl* Manager() const noexcept { return m_pManager; }
    // Why the last OpenDatabases or AddDatabase left a data set out when an index or map data
    // file that is there could not be opened ("The database <path> could not be opened: <file>:
    // cannot be opened: too many open files"), or that was refused for a damaged index file
    // ("The database <path> could not be opened: <file>: damaged address index file: <what>"),
    // or why OpenDatabases found none when the folder could not be listed ("The databases of
    // <folder> could not be found: <folder>: cannot be listed: too many open files"); also
    // logged; empty otherwise (a data set without index files is only logged). OpenDatabases
    // empties it first.
    const std::string& OpenFailure() const noexcept { return m_openFailure; }
    // Closes every database and keeps them listed: the data access manager is about to go
    // (LocatingFiles.h); a search over them finds no data.
    void CloseDatabases();

    // Adds the data sets of the folder as one group; the OR of the failing adds' codes. The
    // group is handed out whenever the folder holds a data set.
    int32_t OpenDatabases(const WideString& path, int32_t options, uint32_t& group);
    // Opens directory + name; 0 without change when it is already in the list (handle not
    // written).
    int32_t AddDatabase(const WideString& directory, const WideString& name, int32_t options,
                        uint32_t& handle);
    int32_t RemoveDatabase(uint32_t handle);
    // Removes the group's databases, keeping the others' order, empties the alias rules and
    // drops the block containers no longer read.
    int32_t RemoveDatabases(uint32_t group);

    int32_t GetDatabaseCount(int16_t& count) const;
    // The handle of every database, in list order; 0.
    int32_t GetDatabaseHandles(std::vector<int32_t>& handles) const;
    int32_t GetDatabaseName(uint32_t handle, Utf8String& name);
    int32_t GetDatabaseDirectory(uint32_t handle, WideString& directory);
    int32_t GetDatabaseDataVersion(uint32_t handle, int32_t& major, int32_t& minor,
                                   int32_t& revision);
    // Iteration in list order; -4401 and null at the end (also on every call after it).
    int32_t GetFirstDatabase(CAddressDatabase*& database);
    int32_t GetNextDatabase(CAddressDatabase*& database);
    // True when every database has a street directory (also for an empty list).
    bool AreAllDatabasesTownDatabases() const;
    // Every open database's MarkUsage and Preload (AddressDatabase.h): what the searches so far
    // read from the block containers, for the map data cache's read-ahead and the speedup file
    // of the map folder. The OR of the results.
    int32_t MarkUsage(CPreloadJob& usageMap);
    int32_t Preload(SpeedupIndex& collector);

    // Positions in the list for the engines that walk the databases themselves, apart from
    // the GetFirstDatabase cursor: EntriesBegin() up to EntriesEnd(), by one.
    size_t EntriesBegin() const noexcept { return 0; }
    size_t EntriesEnd() const noexcept { return m_entries.size(); }
    // The database, and its map data source, at a position below EntriesEnd().
    CAddressDatabase& EntryDatabase(size_t position) const {
        return *m_entries.at(position).database;
    }
    GeoAccessSource& EntrySource(size_t position) const { return EntryDatabase(position).Source(); }

    const CityAliasRules& AliasRules() const noexcept { return m_aliasRules; }
    CCombinedTransportIndex& CombinedTransportIndex() noexcept { return m_combinedTransports; }

protected:
    // The next group and handle; 0 once a counter has wrapped around (-4015).
    uint32_t m_nNextGroup = 1;
    uint32_t m_nNextHandle = 1;

private:
    struct DatabaseEntry {
        uint32_t group = 0;
        uint32_t handle = 0;
        std::unique_ptr<CAddressDatabase> database;
        WideString name;      // directory + name as given
        std::string resolved; // as the file system resolves it: the duplicate key
    };

    CAddressDatabase* Find(uint32_t handle);
    // Loads the combined transports of every database's map data and indexes their names
    // with the first database's dictionaries.
    void FeedCombinedTransports();

    std::vector<DatabaseEntry> m_entries;
    size_t m_nCursor = 0;
    CDataAccessManager_Impl* m_pManager; // borrowed
    std::string m_openFailure;
    size_t m_nStreetDirectories = 0;
    CityAliasRules m_aliasRules;
    CCombinedTransportIndex m_combinedTransports;
};
