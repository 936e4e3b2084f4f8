#include "kernel/locating/index/AddressDatabaseList.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/log/LogClient.h"
#include "common/os/PathHelpers.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/DataLocator.h"
#include "kernel/geoaccess/access/GeoAccessSource.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/cursors/CombinedTransports.h"
#include "kernel/locating/index/LocFileAccess.h"
#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/index/LocatingFiles.h"
#include "platform/fs/NativePath.h"

namespace {

constexpr const char* kChannel = "ZudoradaZev";

std::string Utf8(const WideString& text) {
    return Utf8String(text).CStr();
}

// The file of that name in the data set folder (a relative folder is taken from the current
// folder). False when the current folder cannot be read for a relative one.
bool FileInFolder(const std::string& folder, const char16_t* name, WideString& file) {
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    const WideString base = error ? WideString() : WideString::FromUtf8(current.string().c_str());
    WideString directory;
    return BuildFilePath(WideString::FromUtf8(folder.c_str()), base, WideString(name), directory,
                         file, false, false, false);
}

void LogCode(int32_t code) {
    LogFormat(kChannel, loglevel::Error, "%s", LocatingErrorText(code).CStr());
}

// One end of a link as the combined transport search reports it.
TransportLocation LocationOf(const UniqueGeoID& location) {
    TransportLocation end;
    // A node's level is the data set it lies in, whose id is the code of its country.
    end.countryCode = static_cast<uint16_t>(location.level);
    end.tile = location.tileNumber;
    end.nodeX = location.offset.x;
    end.nodeY = location.offset.y;
    end.nodeN = location.offset.n;
    return end;
}

GeoObjectEntry EntryOf(const CombinedTransport& transport) {
    GeoObjectEntry entry;
    entry.start = LocationOf(transport.locationA);
    entry.destination = LocationOf(transport.locationB);
    entry.name = transport.name;
    entry.startName = transport.nameA;
    entry.destinationName = transport.nameB;
    entry.id = Utf8String(transport.ToKeyText());
    entry.duration = transport.value < 0 ? 0 : static_cast<uint32_t>(transport.value);
    entry.networkLevel = transport.level;
    entry.type = transport.type;
    for (size_t i = 0; i < entry.blockedFor.size() && i < transport.blocked.size(); ++i) {
        entry.blockedFor[i] = transport.blocked[i] != 0;
    }
    return entry;
}

} // namespace

CAddressDatabaseList::CAddressDatabaseList() : CAddressDatabaseList(GetDataAccessManager()) {}

CAddressDatabaseList::CAddressDatabaseList(CDataAccessManager_Impl* manager) : m_pManager(manager) {
    EnterDatabaseList(this);
}

CAddressDatabaseList::~CAddressDatabaseList() {
    LeaveDatabaseList(this);
    CloseDatabases();
}

void CAddressDatabaseList::CloseDatabases() {
    for (DatabaseEntry& entry : m_entries) {
        entry.database->Close();
    }
}

int32_t CAddressDatabaseList::OpenDatabases(const WideString& path, int32_t options,
                                            uint32_t& group) {
    if (m_nNextGroup == 0) {
        return locerr::TooManyDatabases;
    }
    m_openFailure.clear();
    std::string folder = platform::fs::NativePath(Utf8(path));
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    CDataLocator locator;
    // A data set is a ".gcd" with its ".lv1" beside it, named by folder and stem.
    locator.SetupGcd(true);
    locator.RequireCompanions();
    std::vector<WideString> found;
    const bool located = locator.Locate(WideString::FromUtf8(folder.c_str()), found);
    if (!located && !locator.Failure().empty()) {
        // A folder that cannot be listed is no folder without data sets: the searches over the
        // list say which one it was.
        m_openFailure = "The databases of " + folder + " could not be found: " + locator.Failure();
        LogFormat(kChannel, loglevel::Error, "%s", m_openFailure.c_str());
        return locerr::DatabaseNotOpened;
    }
    if (!located || found.empty()) {
        return locerr::DatabaseMissing;
    }
    WideString aliasFile;
    if (FileInFolder(folder, u"CityAlias.txt", aliasFile)) {
        m_aliasRules.Load(aliasFile);
    }
    WideString speedupFile;
    if (m_pManager != nullptr && m_pManager->GetFileCache() != nullptr &&
        FileInFolder(folder, u"Speedup.dat", speedupFile)) {
        m_pManager->GetFileCache()->LoadSpeedupFile(speedupFile);
    }
    int32_t result = locerr::NoError;
    for (const WideString& dataSet : found) {
        // A hit is the folder and the data set's stem.
        const std::string text = Utf8(dataSet);
        const size_t slash = text.find_last_of('/');
        const std::string directory = slash == std::string::npos ? "" : text.substr(0, slash + 1);
        const std::string stem = slash == std::string::npos ? text : text.substr(slash + 1);
        uint32_t handle = 0;
        result |= AddDatabase(WideString::FromUtf8(directory.c_str()),
                              WideString::FromUtf8(stem.c_str()), options, handle);
    }
    if (result == locerr::NoError) {
        FeedCombinedTransports();
    }
    group = m_nNextGroup++;
    return result;
}

int32_t CAddressDatabaseList::AddDatabase(const WideString& directory, const WideString& name,
                                          int32_t options, uint32_t& handle) {
    if (m_nNextHandle == 0) {
        return locerr::TooManyDatabases;
    }
    const std::string dir = Utf8(directory);
    const std::string stem = Utf8(name);
    // The data set's ".gcd" names it on disk; two spellings of it resolve alike.
    const std::string resolved = platform::fs::NativePath(dir + "/" + stem + ".gcd");
    const bool known = std::any_of(m_entries.begin(), m_entries.end(),
                                   [&](const DatabaseEntry& e) { return e.resolved == resolved; });
    if (known) {
        return locerr::NoError;
    }
    auto database = std::make_unique<CAddressDatabase>(m_pManager);
    ResetLocFileLastOpenError();
    ResetLocFileDamage();
    database->SetPath(directory, name);
    const int32_t code = database->Open(options);
    // A file that is there but whose own structure shows damage refuses the whole data set,
    // even where the file belongs to an optional index: its searches would answer from a
    // part of the data as if it were all of it. The searches over the list name the file.
    const std::string damage = LocFileFirstDamage();
    ResetLocFileDamage();
    auto refuse = [&](const std::string& reason) {
        const std::string text = "The database " + dir + stem + " could not be opened" +
                                 (reason.empty() ? std::string() : ": " + reason);
        if (m_openFailure.empty()) {
            m_openFailure = text;
        }
        LogFormat(kChannel, loglevel::Error, "%s", text.c_str());
        return locerr::DatabaseNotOpened;
    };
    // So does an index file that is there but could not be opened (for want of descriptors,
    // say): it is no missing file, and the searches over the list say which file it was.
    const std::string refusal = LocFileOpenRefusal();
    if (code == locerr::NoError &&
        (!damage.empty() || !refusal.empty() || !database->SourceRefusal().empty())) {
        handle = 0;
        database->Close();
        return refuse(!damage.empty()    ? damage
                      : !refusal.empty() ? refusal
                                         : database->SourceRefusal());
    }
    if (code != locerr::NoError) {
        handle = 0;
        if (!refusal.empty()) {
            return refuse(refusal);
        }
        if (!damage.empty()) {
            return refuse(damage);
        }
        // The data set's map data files are there (the locator found both) but one of them
        // was refused: a damaged data set, not a map without address data.
        if (!database->SourceRefusal().empty()) {
            return refuse(database->SourceRefusal());
        }
        if (code == locerr::FileOpen) {
            LogFormat(kChannel, loglevel::Error, "The database %s%s does not exist", dir.c_str(),
                      stem.c_str());
            return locerr::DatabaseMissing;
        }
        // A data set without its index files (a map without address data) stays a quiet gap,
        // as before: only the log says so.
        LogFormat(kChannel, loglevel::Error, "The database %s%s could not be opened.", dir.c_str(),
                  stem.c_str());
        return locerr::DatabaseNotOpened;
    }
    if (database->HasStreetDirectory()) {
        ++m_nStreetDirectories;
    }
    const size_t underscore = stem.find('_');
    database->AliasIndex().LoadRules(m_aliasRules, Utf8String(stem.substr(0, underscore).c_str()));
    m_entries.push_back(
        {m_nNextGroup, m_nNextHandle, std::move(database), directory + name, resolved});
    handle = m_nNextHandle++;
    return locerr::NoError;
}

int32_t CAddressDatabaseList::RemoveDatabase(uint32_t handle) {
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const DatabaseEntry& e) { return e.handle == handle; });
    if (it == m_entries.end()) {
        LogCode(locerr::InvalidDatabaseHandle);
        return locerr::InvalidDatabaseHandle;
    }
    if (it->database->HasStreetDirectory()) {
        --m_nStreetDirectories;
    }
    it->database->Close();
    const auto position = static_cast<size_t>(it - m_entries.begin());
    m_entries.erase(it);
    if (m_nCursor > position) {
        --m_nCursor;
    }
    return locerr::NoError;
}

int32_t CAddressDatabaseList::RemoveDatabases(uint32_t group) {
    size_t position = 0;
    while (position < m_entries.size()) {
        if (m_entries[position].group == group) {
            if (const int32_t code = RemoveDatabase(m_entries[position].handle); code != 0) {
                return code;
            }
        } else {
            ++position;
        }
    }
    m_aliasRules.Clear();
    PurgeContainerRegistry();
    return locerr::NoError;
}

void CAddressDatabaseList::FeedCombinedTransports() {
    std::vector<CDataAccess*> accesses;
    accesses.reserve(m_entries.size());
    for (const DatabaseEntry& entry : m_entries) {
        accesses.push_back(entry.database->Source().GetDataAccess());
    }
    CombinedTransports transports;
    transports.Load(accesses.data(), accesses.data() + accesses.size());
    std::vector<GeoObjectEntry> entries;
    entries.reserve(transports.GetCount());
    for (size_t i = 0; i < transports.GetCount(); ++i) {
        entries.push_back(EntryOf(transports.GetAt(i)));
    }
    DictionaryDb* dictionaries =
        m_entries.empty() ? nullptr : m_entries.front().database->Preprocessor().GetDictionaryDb();
    m_combinedTransports.Build(std::move(entries), dictionaries);
}

int32_t CAddressDatabaseList::GetDatabaseCount(int16_t& count) const {
    count = static_cast<int16_t>(m_entries.size());
    return locerr::NoError;
}

CAddressDatabase* CAddressDatabaseList::Find(uint32_t handle) {
    for (DatabaseEntry& entry : m_entries) {
        if (entry.handle == handle) {
            return entry.database.get();
        }
    }
    LogCode(locerr::InvalidDatabaseHandle);
    return nullptr;
}

int32_t CAddressDatabaseList::GetDatabaseName(uint32_t handle, Utf8String& name) {
    CAddressDatabase* database = Find(handle);
    return database == nullptr ? locerr::InvalidDatabaseHandle : database->GetName(name);
}

int32_t CAddressDatabaseList::GetDatabaseDirectory(uint32_t handle, WideString& directory) {
    CAddressDatabase* database = Find(handle);
    if (database == nullptr) {
        return locerr::InvalidDatabaseHandle;
    }
    directory = database->GetDirectory();
    return locerr::NoError;
}

int32_t CAddressDatabaseList::GetDatabaseDataVersion(uint32_t handle, int32_t& major,
                                                     int32_t& minor, int32_t& revision) {
    CAddressDatabase* database = Find(handle);
    return database == nullptr ? locerr::InvalidDatabaseHandle
                               : database->GetDataVersion(major, minor, revision);
}

int32_t CAddressDatabaseList::GetDatabaseHandles(std::vector<int32_t>& handles) const {
    handles.clear();
    for (const DatabaseEntry& entry : m_entries) {
        handles.push_back(static_cast<int32_t>(entry.handle));
    }
    return locerr::NoError;
}

int32_t CAddressDatabaseList::GetFirstDatabase(CAddressDatabase*& database) {
    m_nCursor = 0;
    database = m_entries.empty() ? nullptr : m_entries.front().database.get();
    return database == nullptr ? locerr::EndOfRecords : locerr::NoError;
}

int32_t CAddressDatabaseList::GetNextDatabase(CAddressDatabase*& database) {
    if (m_nCursor < m_entries.size()) {
        ++m_nCursor;
    }
    database = m_nCursor < m_entries.size() ? m_entries[m_nCursor].database.get() : nullptr;
    return database == nullptr ? locerr::EndOfRecords : locerr::NoError;
}

bool CAddressDatabaseList::AreAllDatabasesTownDatabases() const {
    return m_nStreetDirectories == m_entries.size();
}

int32_t CAddressDatabaseList::MarkUsage(CPreloadJob& usageMap) {
    int32_t result = locerr::NoError;
    for (const DatabaseEntry& entry : m_entries) {
        result |= entry.database->MarkUsage(usageMap);
    }
    return result;
}

int32_t CAddressDatabaseList::Preload(SpeedupIndex& collector) {
    int32_t result = locerr::NoError;
    for (const DatabaseEntry& entry : m_entries) {
        result |= entry.database->Preload(collector);
    }
    return result;
}
