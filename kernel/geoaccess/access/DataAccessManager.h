#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The entry point to the map data files of one module: a file cache, the country data table,
// and the data access objects of routing data (".rtg", CRtgDataAccess), map data (".lv1",
// CDataAccess) and geocoding data (".gcd", CGcdDataAccess), shared by path with a reference
// count.
//
// Get: running out of memory answers geoerr::OutOfMemory, never an exception. Routing data always,
// the other kinds when share is true, return the first entry of the kind whose file is the
// requested one (count + 1). Otherwise a new object is created on the manager's file cache and
// opened; a failed open destroys it and leaves no entry (and no country). A new map data object is
// offered to the country table. Entries are keyed by the path as found on disk (the file cache's
// rule), so two spellings of one file name one entry, while two files whose names differ only in
// letter case stay two. Paths have no length limit.
//
// A file that exists but cannot be opened (damaged, truncated, of another version) fails for
// itself only: its error is returned to the caller, and the manager logs the file's path and the
// error's text once (on "GeoAccess" at level Error); later failures of the same file log nothing
// until it has opened again. A missing file (geoerr::FileNotFound) is not logged: callers look
// for optional files. ReportUnreadable logs the same way for files read outside the manager.
//
// Release: 0 for a null object; geoerr::NotFound for an object of another manager or kind,
// also one released once more after its last release (its entry went with that release, so an
// entry never holds a count of 0 and geoerr::NegativeRefCount is never answered); at the last
// release the object is closed and destroyed and its entry removed (the following entries keep
// their order).
//
// Destruction closes and destroys every object still entered, whatever its count (routing,
// then map, then geocoding data, each in order), then the cache and the country table.
//
// Threads: every get and release holds the manager's lock, so the modules that share one
// manager may call it at once. The objects handed out are not locked by it.

#include "common/text/WideString.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class CCountryData;
class CDataAccess;
class CGcdDataAccess;
class CRtgDataAccess;
class FileCache;

class CDataAccessManager_Impl {
public:
    // The cache reads its settings as FileCache() does; tests name a settings file.
    CDataAccessManager_Impl();
    explicit CDataAccessManager_Impl(const WideString& cacheSettingsPath);
    virtual ~CDataAccessManager_Impl();
    CDataAccessManager_Impl(const CDataAccessManager_Impl&) = delete;
    CDataAccessManager_Impl& operator=(const CDataAccessManager_Impl&) = delete;

    // reserved is not used (callers pass -1); routing data are always shared.
    int32_t GetRtgDataAccess(const WideString& path, CRtgDataAccess*& out, bool readOnly,
                             int32_t reserved = -1);
    int32_t GetDataAccess(const WideString& path, CDataAccess*& out, bool readOnly, bool share);
    int32_t GetGcdDataAccess(const WideString& path, CGcdDataAccess*& out, bool readOnly,
                             bool share);
    int32_t ReleaseRtgDataAccess(CRtgDataAccess* access);
    int32_t ReleaseDataAccess(CDataAccess* access);
    int32_t ReleaseGcdDataAccess(CGcdDataAccess* access);

    // Logs "<path>: cannot be read: <error text> (<code>); left out" the first time the file
    // fails with this code or another; nothing for 0 or geoerr::FileNotFound. Any thread.
    void ReportUnreadable(const WideString& path, int32_t code);

    // Null only when they could not be allocated.
    FileCache* GetFileCache() const { return m_pFileCache.get(); }
    CCountryData* GetCountryData() const { return m_pCountryData.get(); }

    // Entries of a kind (for the tests and the diagnostics).
    int32_t RtgEntryCount() const;
    int32_t DataEntryCount() const;
    int32_t GcdEntryCount() const;

    // The key of a path: the path as found on disk.
    static WideString EntryKey(const WideString& path);

private:
    template <class T> struct Entry {
        std::unique_ptr<T> object;
        WideString path; // as the first requester passed it
        WideString key;
        int32_t count = 0;
    };
    template <class T>
    int32_t Get(std::vector<Entry<T>>& entries, const WideString& path, T*& out, bool readOnly,
                bool share, const char* memoryText);
    template <class T>
    int32_t GetLocked(std::vector<Entry<T>>& entries, const WideString& path, T*& out,
                      bool readOnly, bool share, const char* memoryText);
    template <class T> int32_t Release(std::vector<Entry<T>>& entries, T* access);
    void CloseAll();
    void MakeMembers(const WideString* cacheSettingsPath) noexcept;

    mutable std::recursive_mutex m_mutex;
    // The keys of the files whose failure is logged and that have not opened since.
    std::set<std::u16string> m_unreadable;
    std::vector<Entry<CRtgDataAccess>> m_rtg;
    std::vector<Entry<CDataAccess>> m_data;
    std::vector<Entry<CGcdDataAccess>> m_gcd;
    std::unique_ptr<FileCache> m_pFileCache;
    std::unique_ptr<CCountryData> m_pCountryData;
};

// The version text that modules compare before one borrows another's manager.
const char* GetKXVersion();
