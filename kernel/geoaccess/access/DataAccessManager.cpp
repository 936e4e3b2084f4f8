#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "common/log/LogClient.h"
#include "common/module/ModuleGlobals.h"
#include "kernel/geoaccess/access/CountryData.h"
#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/access/GcdDataAccess.h"
#include "kernel/geoaccess/access/RtgDataAccess.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "platform/fs/NativePath.h"
#include "platform/fs/TextCodec.h"

#include <new>
#include <string>

namespace {

constexpr const char* kChannel = "GeoAccess";

// What opening and closing means for each kind of object.
int32_t OpenObject(CRtgDataAccess& access, const WideString& path) {
    return access.Initialize(path);
}
int32_t OpenObject(CDataAccess& access, const WideString& path) {
    return access.Open(path);
}
int32_t OpenObject(CGcdDataAccess& access, const WideString& path) {
    return access.Open(path);
}
void CloseObject(CGcdDataAccess& access) {
    access.Close();
}
void CloseObject(CRtgDataAccess& access) {
    access.Close();
}
void CloseObject(CDataAccess& access) {
    access.Uninitialize();
    access.Close();
}

std::unique_ptr<CRtgDataAccess> NewObject(CRtgDataAccess*, bool readOnly, FileCache* cache) {
    return std::unique_ptr<CRtgDataAccess>(new (std::nothrow) CRtgDataAccess(readOnly, cache));
}
std::unique_ptr<CDataAccess> NewObject(CDataAccess*, bool readOnly, FileCache* cache) {
    return std::unique_ptr<CDataAccess>(
        new (std::nothrow) CDataAccess(readOnly ? 0u : dataaccessflags::Writable, cache));
}

std::unique_ptr<CGcdDataAccess> NewObject(CGcdDataAccess*, bool readOnly, FileCache* cache) {
    return std::unique_ptr<CGcdDataAccess>(new (std::nothrow) CGcdDataAccess(cache, readOnly));
}

void Registered(CRtgDataAccess&, CCountryData*) {}
void Registered(CGcdDataAccess&, CCountryData*) {}
void Registered(CDataAccess& access, CCountryData* countries) {
    if (countries != nullptr) {
        // A file without a country record is still a valid map data file.
        countries->Add(access);
    }
}

} // namespace

CDataAccessManager_Impl::CDataAccessManager_Impl() {
    MakeMembers(nullptr);
}

CDataAccessManager_Impl::CDataAccessManager_Impl(const WideString& cacheSettingsPath) {
    MakeMembers(&cacheSettingsPath);
}

void CDataAccessManager_Impl::MakeMembers(const WideString* cacheSettingsPath) noexcept {
    // Memory that runs out while the cache reads its settings counts as a failed allocation
    // too: the member stays null.
    try {
        if (cacheSettingsPath != nullptr) {
            // NOLINTNEXTLINE(*-owning-memory): owned by m_pFileCache
            m_pFileCache.reset(new (std::nothrow) FileCache(*cacheSettingsPath));
        } else {
            m_pFileCache.reset(new (std::nothrow) FileCache()); // NOLINT(*-owning-memory): owned
        }
    } catch (const std::bad_alloc&) {
        m_pFileCache.reset();
    }
    m_pCountryData.reset(new (std::nothrow) CCountryData()); // NOLINT(*-owning-memory): owned
    if (!m_pFileCache || !m_pCountryData) {
        LogText(kChannel, loglevel::Always,
                "Not enough memory to create FileCache or CCountryData");
    }
}

CDataAccessManager_Impl::~CDataAccessManager_Impl() {
    CloseAll();
    m_pFileCache.reset();
    m_pCountryData.reset();
}

void CDataAccessManager_Impl::CloseAll() {
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    for (auto& entry : m_rtg) {
        CloseObject(*entry.object);
    }
    m_rtg.clear();
    for (auto& entry : m_data) {
        CloseObject(*entry.object);
    }
    m_data.clear();
    for (auto& entry : m_gcd) {
        CloseObject(*entry.object);
    }
    m_gcd.clear();
}

WideString CDataAccessManager_Impl::EntryKey(const WideString& path) {
    const std::string native =
        platform::fs::NativePath(std::u16string_view(path.CStr(), path.Length()));
    return WideString(platform::fs::Utf8ToUtf16(native).c_str());
}

template <class T>
int32_t CDataAccessManager_Impl::Get(std::vector<Entry<T>>& entries, const WideString& path,
                                     T*& out, bool readOnly, bool share, const char* memoryText) {
    out = nullptr;
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    // Other modules call here: memory that runs out anywhere in the request, the opening of
    // the file included, answers the out-of-memory code and changes nothing.
    try {
        return GetLocked(entries, path, out, readOnly, share, memoryText);
    } catch (const std::bad_alloc&) {
        out = nullptr;
        LogText(kChannel, loglevel::Error, memoryText);
        return geoerr::OutOfMemory;
    }
}

template <class T>
int32_t CDataAccessManager_Impl::GetLocked(std::vector<Entry<T>>& entries, const WideString& path,
                                           T*& out, bool readOnly, bool share,
                                           const char* memoryText) {
    const WideString key = EntryKey(path);
    if (share) {
        for (auto& entry : entries) {
            if (entry.key == key) {
                ++entry.count;
                out = entry.object.get();
                return 0;
            }
        }
    }
    std::unique_ptr<T> object = NewObject(static_cast<T*>(nullptr), readOnly, m_pFileCache.get());
    if (!object || !m_pFileCache) {
        LogText(kChannel, loglevel::Error, memoryText);
        return geoerr::OutOfMemory;
    }
    // Room for the entry before the file is opened and offered to the country table, so that
    // nothing can fail once it is.
    entries.reserve(entries.size() + 1);
    Entry<T> entry;
    entry.path = path;
    entry.key = key;
    const int32_t result = OpenObject(*object, path);
    if (result != 0) {
        // Destroying the object closes what the failed open left open.
        ReportUnreadable(path, result);
        return result;
    }
    m_unreadable.erase(std::u16string(key.CStr(), static_cast<size_t>(key.Length())));
    Registered(*object, m_pCountryData.get());
    entry.object = std::move(object);
    entry.count = 1;
    entries.push_back(std::move(entry));
    out = entries.back().object.get();
    return 0;
}

template <class T>
int32_t CDataAccessManager_Impl::Release(std::vector<Entry<T>>& entries, T* access) {
    if (access == nullptr) {
        return 0;
    }
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->object.get() != access) {
            continue;
        }
        // An entry leaves at its last release, so its count is at least 1 here.
        if (--it->count > 0) {
            return 0;
        }
        CloseObject(*it->object);
        entries.erase(it);
        return 0;
    }
    return geoerr::NotFound;
}

int32_t CDataAccessManager_Impl::GetRtgDataAccess(const WideString& path, CRtgDataAccess*& out,
                                                  bool readOnly, int32_t /*reserved*/) {
    return Get(m_rtg, path, out, readOnly, true,
               "Not enough memory to create CRtgDataAccess in "
               "CDataAccessManager_Impl::GetRtgDataAccess()");
}

int32_t CDataAccessManager_Impl::GetDataAccess(const WideString& path, CDataAccess*& out,
                                               bool readOnly, bool share) {
    return Get(m_data, path, out, readOnly, share,
               "Not enough memory to create CDataAccess in "
               "CDataAccessManager_Impl::GetDataAccess()");
}

int32_t CDataAccessManager_Impl::GetGcdDataAccess(const WideString& path, CGcdDataAccess*& out,
                                                  bool readOnly, bool share) {
    return Get(m_gcd, path, out, readOnly, share,
               "Not enough memory to create CDataAccess in "
               "CDataAccessManager_Impl::GetGcdDataAccess()");
}

int32_t CDataAccessManager_Impl::ReleaseGcdDataAccess(CGcdDataAccess* access) {
    return Release(m_gcd, access);
}

int32_t CDataAccessManager_Impl::ReleaseRtgDataAccess(CRtgDataAccess* access) {
    return Release(m_rtg, access);
}

int32_t CDataAccessManager_Impl::ReleaseDataAccess(CDataAccess* access) {
    return Release(m_data, access);
}

void CDataAccessManager_Impl::ReportUnreadable(const WideString& path, int32_t code) {
    if (code == 0 || code == geoerr::FileNotFound) {
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    const WideString key = EntryKey(path);
    if (!m_unreadable.insert(std::u16string(key.CStr(), static_cast<size_t>(key.Length())))
             .second) {
        return;
    }
    const std::string text = platform::fs::Utf16ToUtf8(
        std::u16string_view(path.CStr(), static_cast<size_t>(path.Length())));
    // A file that did not open says why: the file cache's note of its open, the thread's last.
    const std::string reason =
        code == geoerr::CannotOpenFile ? FileCache::LastOpenFailure() : std::string();
    LogFormat(kChannel, loglevel::Error, "%s: cannot be read: %s (%d)%s%s; left out", text.c_str(),
              GeoAccessErrorText(code), static_cast<int>(code), reason.empty() ? "" : ": ",
              reason.c_str());
}

int32_t CDataAccessManager_Impl::RtgEntryCount() const {
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    return static_cast<int32_t>(m_rtg.size());
}

int32_t CDataAccessManager_Impl::DataEntryCount() const {
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    return static_cast<int32_t>(m_data.size());
}

const char* GetKXVersion() {
    return PlatformVersion();
}

int32_t CDataAccessManager_Impl::GcdEntryCount() const {
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    return static_cast<int32_t>(m_gcd.size());
}
