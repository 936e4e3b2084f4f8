/*
 * Implements the registry calls on text files, one for each predefined root, in a single folder. A
 * call on a key takes the process-wide mutex, resolves the handle to a root and a path of names,
 * locks the folder, brings the cached tree up to date and runs its body on that tree. A change
 * that the body reports is written back before the folder lock is released. Handles keep names
 * rather than pointers into the tree, because a reload replaces the tree. The file's identity and
 * a counter in the lock file tell when a cached tree is stale.
 */
#include "platform/registry/Registry.h"

#include "platform/base/Environment.h"
#include "platform/registry/RegistryFile.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileDescriptor.h"
#include "platform/base/OpenFaults.h"
#include "platform/base/WholeFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace registry {
namespace {

constexpr int kRootCount = 7;
// The position is the root number that Resolve takes from a predefined handle: 0x80000001 gives 1,
// HKEY_CURRENT_USER. The name also forms the file name, so changing the order or a text would
// attach a root to another file.
constexpr const char* kRootNames[kRootCount] = {
    "HKEY_CLASSES_ROOT",     "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE", "HKEY_USERS",
    "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"};
constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxValueName = 16383;
// 256 << 20 is 268435456 bytes, the limit handed to the reader of a root's file.
constexpr size_t kMaxFileSize = size_t{256} << 20;
// Handles count up from here in steps of four, 0x1000, 0x1004 and so on, so none of them is null.
constexpr uintptr_t kFirstHandle = 0x1000;

using platform::base::FileDescriptor;

// Why the thread's last call could not use the registry's files (LastFileFailure).
thread_local std::string t_fileFailure;

// Building the text can run out of memory. The exception stops here and leaves an empty text, so
// the caller still returns its own error code.
void NoteFileFailure(const std::string& file, const char* what, int error) {
    try {
        t_fileFailure = file + ": " + what + ": " + platform::base::SystemErrorText(error);
    } catch (...) {
        t_fileFailure.clear();
    }
}

// Creates the file even for a reader, because a shared lock needs a file to hold it too. O_CLOEXEC
// keeps the descriptor out of programs started meanwhile, which would otherwise hold on to the
// lock.
int OpenLockFile(const std::string& path) {
    namespace faults = platform::base::openfaults;
    return faults::OpenRefused(path.c_str(), faults::OpenKind::File)
               ? -1
               : ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

// Holds the lock file of the registry folder: shared for reading, exclusive for writing.
class FolderLock {
public:
    FolderLock(const std::string& folder, bool exclusive) : m_fd(OpenLockFile(folder + "/.lock")) {
        if (m_fd.Get() < 0) {
            NoteFileFailure(folder + "/.lock", "cannot be opened", errno);
        }
        if (m_fd.Get() >= 0) {
            int rc = 0;
            // The call blocks until the lock is granted; a signal can interrupt the wait, which is
            // no failure, so it is tried again.
            do {
                rc = ::flock(m_fd.Get(), exclusive ? LOCK_EX : LOCK_SH);
            } while (rc != 0 && errno == EINTR);
            m_locked = rc == 0;
        }
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    // Unlocks explicitly because the lock belongs to the open file description: after a fork in
    // another thread, closing this descriptor alone would leave the lock with the child's copy.
    ~FolderLock() {
        if (m_locked) {
            ::flock(m_fd.Get(), LOCK_UN);
        }
    }
    bool Locked() const noexcept { return m_locked; }

    // The folder's change counter, kept in the lock file: every write raises it, so a process
    // knows that its copy of a tree is stale even when the file's time stamp did not move.
    uint64_t Counter() const noexcept {
        uint64_t value = 0;
        // A new lock file is empty, so the read comes up short and the counter starts at 0.
        return ::pread(m_fd.Get(), &value, sizeof value, 0) == sizeof value ? value : 0;
    }
    // Call it only under the exclusive lock. Otherwise two writers could store the same number,
    // and a third process would miss one of the changes.
    bool SetCounter(uint64_t value) const noexcept {
        return ::pwrite(m_fd.Get(), &value, sizeof value, 0) == sizeof value;
    }

private:
    FileDescriptor m_fd;
    bool m_locked = false;
};

// What stat tells about a root's file, to compare with an earlier look. A replacement by rename
// normally shows as another inode even when size and time are equal.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t mtimeSeconds = 0;
    long mtimeNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const std::string& path) {
    // When stat fails the initial values stay, so two looks at a missing file compare equal and
    // the empty tree in the cache remains valid.
    FileIdentity id;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        id.exists = true;
        id.device = st.st_dev;
        id.inode = st.st_ino;
        id.size = st.st_size;
        id.mtimeSeconds = st.st_mtim.tv_sec;
        id.mtimeNanoseconds = st.st_mtim.tv_nsec;
    }
    return id;
}

// The process's copy of one root. The tree counts only while loaded is true; loaded together with
// corrupt remembers that the file did not parse, so it is not parsed again on each call.
struct RootCache {
    std::string path; // the file the tree was read from
    FileIdentity identity;
    uint64_t counter = 0; // the folder's change counter when it was read
    bool loaded = false;
    bool corrupt = false;
    RegKey tree;
};

// What a handle stands for: the names from the root down to the key, an empty path being the root
// itself, and the rights that WithKey checks on each call.
struct OpenKey {
    int root = 0;
    std::vector<std::u16string> path;
    REGSAM access = 0;
};

// The first source that gives an answer wins: the explicit setting as it stands, then
// XDG_CONFIG_HOME if it is an absolute path, then .config in the home folder. An empty result
// means that no home folder was found, and Run answers it with ERROR_CANTOPEN.
std::string RegistryFolder() {
    if (std::optional<std::string> dir = platform::base::ReadSetting("CARTAVION_REGISTRY_DIR")) {
        return std::move(*dir);
    }
    std::string base;
    if (std::optional<std::string> xdg = platform::base::ReadSetting("XDG_CONFIG_HOME");
        xdg && xdg->starts_with('/')) {
        base = std::move(*xdg);
    } else {
        const std::string home = platform::base::UserHomeFolder();
        if (home.empty()) {
            return std::string();
        }
        base = home + "/.config";
    }
    return base + "/cartavion/registry";
}

// Creates the folder and its missing parents (the last ones private to the user).
bool MakeFolders(const std::string& folder) {
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Starting one past the last separator skips a leading slash: /a/b gives /a and then, when
        // no further slash is found, the whole of /a/b.
        pos = folder.find('/', pos + 1);
        partial = folder.substr(0, pos);
        if (partial.empty()) {
            continue;
        }
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    struct stat st {};
    // EEXIST is also the answer when something other than a folder has the name, so the result is
    // checked once more.
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ValidKeyName(std::u16string_view name) {
    return !name.empty() && name.size() <= kMaxKeyName;
}

// Splits a sub-key path at "\"; a trailing "\" is ignored, other empty names are refused.
bool SplitPath(LPCWSTR subKey, std::vector<std::u16string>& names) {
    names.clear();
    // No name at all means the key of the handle itself.
    if (subKey == nullptr || *subKey == 0) {
        return true;
    }
    std::u16string_view rest(subKey);
    while (!rest.empty()) {
        const size_t sep = rest.find(u'\\');
        const std::u16string_view name = rest.substr(0, sep);
        if (!ValidKeyName(name)) {
            return false;
        }
        names.emplace_back(name);
        if (sep == std::u16string_view::npos) {
            break;
        }
        rest = rest.substr(sep + 1);
    }
    return true;
}

// An empty path gives the root. The pointer is good only while the store is locked, as the next
// load may replace the tree it points into.
RegKey* Walk(RegKey& root, const std::vector<std::u16string>& path) {
    RegKey* key = &root;
    for (const std::u16string& name : path) {
        key = key->Find(name);
        if (key == nullptr) {
            return nullptr;
        }
    }
    return key;
}

// A null name and an empty one both mean the key's default value, which is stored under the empty
// name.
std::u16string_view NameOrDefault(LPCWSTR name) {
    return name == nullptr ? std::u16string_view() : std::u16string_view(name);
}

// Copies data into a caller's buffer by the rules of RegQueryValueEx.
LONG DeliverData(const RegValue& value, LPDWORD type, LPBYTE data, LPDWORD cbData) {
    if (data != nullptr && cbData == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    if (type != nullptr) {
        *type = value.type;
    }
    if (cbData == nullptr) {
        return ERROR_SUCCESS;
    }
    const auto size = static_cast<DWORD>(value.data.size());
    // Without a buffer the call is a question for the size.
    if (data == nullptr) {
        *cbData = size;
        return ERROR_SUCCESS;
    }
    // The buffer stays untouched and the caller learns the size needed: a value of 10 bytes with
    // room for 4 sets *cbData to 10. The type has been delivered by then.
    if (*cbData < size) {
        *cbData = size;
        return ERROR_MORE_DATA;
    }
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (size > 0) {
        std::memcpy(data, value.data.data(), size);
    }
    *cbData = size;
    return ERROR_SUCCESS;
}

// Copies a name into a caller's buffer of *cch characters (terminator included).
LONG DeliverName(std::u16string_view name, LPWSTR buffer, LPDWORD cch) {
    if (buffer == nullptr || cch == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    // The name abc needs room for 4 characters, and *cch becomes 3 on success. When it does not
    // fit, *cch keeps the caller's number, so the size needed is not reported.
    if (name.size() + 1 > *cch) {
        return ERROR_MORE_DATA;
    }
    std::memcpy(buffer, name.data(), name.size() * sizeof(char16_t));
    buffer[name.size()] = 0;
    *cch = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// The process's cached roots and open handles. Its methods do not lock by themselves: the caller
// takes Mutex() first and holds it for as long as it uses the store or a tree.
class Store {
public:
    // Runs body(tree, changed) on the current tree of root with the folder locked; a change
    // that body reports is written to the file before the lock is given up.
    template <class Body> LONG Run(int root, bool write, Body&& body) {
        t_fileFailure.clear();
        const std::string folder = RegistryFolder();
        if (folder.empty()) {
            return ERROR_CANTOPEN;
        }
        struct stat st {};
        const bool folderExists = ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        if (write && !folderExists && !MakeFolders(folder)) {
            return ERROR_CANTWRITE;
        }
        std::optional<FolderLock> lock;
        // Reading where no folder exists takes no lock and creates nothing; the root is simply
        // empty then.
        if (write || folderExists) {
            lock.emplace(folder, write);
            if (!lock->Locked()) {
                return write ? ERROR_CANTWRITE : ERROR_CANTREAD;
            }
        }
        RootCache& cache = m_roots[root];
        // Read under the lock, so that the counter belongs to the file that Load is about to look
        // at.
        const uint64_t counter = lock ? lock->Counter() : 0;
        const LONG loaded = Load(cache, folder + "/" + kRootNames[root] + ".reg", counter);
        if (loaded != ERROR_SUCCESS) {
            return loaded;
        }
        bool changed = false;
        // A body that alters the tree has to set changed. Otherwise the cache would show something
        // that the file does not hold.
        const LONG result = body(cache.tree, changed);
        // Bodies report a change only in calls made with write set, so the lock is present and
        // exclusive here.
        if (changed) {
            // The tree is private to its user: a new file is readable by its owner only.
            if (platform::base::ReplaceFileAtomically(cache.path, WriteRegistryText(cache.tree),
                                                      0600) != 0) {
                cache.loaded = false; // the tree no longer matches the file: read it again
                return ERROR_CANTWRITE;
            }
            // Taking over the identity and counter of the process's own write lets the next call
            // use the tree without reading the file again.
            cache.identity = IdentityOf(cache.path);
            cache.counter = counter + 1;
            // The file is already replaced at this point, so a counter that cannot be stored does
            // not fail the call; the tree is only marked for reading again.
            if (!lock->SetCounter(cache.counter)) {
                cache.loaded = false;
            }
        }
        return result;
    }

    std::mutex& Mutex() noexcept { return m_mutex; }

    // Predefined handles are compared as sign-extended 32-bit numbers, so 0x80000002 arrives as a
    // negative value and gives root 2. They carry all rights and need no entry in the table. Other
    // handles are looked up, and the caller gets a copy that later changes to the table do not
    // touch.
    std::optional<OpenKey> Resolve(HKEY handle) {
        const auto value = reinterpret_cast<intptr_t>(handle);
        if (value >= static_cast<intptr_t>(static_cast<int32_t>(0x80000000u)) &&
            value < static_cast<intptr_t>(static_cast<int32_t>(0x80000000u)) + kRootCount) {
            OpenKey key;
            key.root = static_cast<int>(value - static_cast<int32_t>(0x80000000u));
            key.access = KEY_ALL_ACCESS;
            return key;
        }
        const auto it = m_handles.find(reinterpret_cast<uintptr_t>(handle));
        if (it == m_handles.end()) {
            return std::nullopt;
        }
        return it->second;
    }

    HKEY Add(OpenKey key) {
        const uintptr_t id = m_next;
        // The number only grows and is not given back on closing, so an old handle does not come
        // to mean a key that was opened later.
        m_next += 4;
        m_handles.emplace(id, std::move(key));
        return reinterpret_cast<HKEY>(id);
    }

    bool Remove(HKEY handle) { return m_handles.erase(reinterpret_cast<uintptr_t>(handle)) == 1; }

private:
    LONG Load(RootCache& cache, const std::string& path, uint64_t counter) {
        // Taken before the file is read. If the file is replaced in between, the stored identity
        // is the older one and the next call reads again.
        const FileIdentity identity = IdentityOf(path);
        // The path is compared as well, because the folder is worked out anew for each call and
        // may have changed.
        if (cache.loaded && cache.path == path && cache.identity == identity &&
            cache.counter == counter) {
            return cache.corrupt ? ERROR_REGISTRY_CORRUPT : ERROR_SUCCESS;
        }
        cache.path = path;
        cache.identity = identity;
        cache.counter = counter;
        cache.tree = RegKey();
        cache.corrupt = false;
        // Stays false until the end, so a failed read or an exception makes the next call try
        // again instead of using a half-filled tree.
        cache.loaded = false;
        // A missing file is no error: the tree stays empty, which is how a root looks before its
        // first write.
        if (identity.exists) {
            const platform::base::WholeFile file =
                platform::base::ReadWholeFile(path, kMaxFileSize);
            if (file.status != platform::base::WholeFile::Status::Read) {
                NoteFileFailure(path, "cannot be read",
                                file.status == platform::base::WholeFile::Status::Missing
                                    ? ENOENT
                                    : file.error);
                return ERROR_CANTREAD;
            }
            // A damaged file is left alone (not overwritten) and reported on every call.
            cache.corrupt = !ParseRegistryText(file.bytes, cache.tree);
        }
        // Set for a damaged file too. Later calls get ERROR_REGISTRY_CORRUPT without parsing it
        // again until the file or the counter changes, and Run returns before a body can see the
        // partial tree.
        cache.loaded = true;
        return cache.corrupt ? ERROR_REGISTRY_CORRUPT : ERROR_SUCCESS;
    }

    std::mutex m_mutex;
    RootCache m_roots[kRootCount];                    // guarded by m_mutex
    std::unordered_map<uintptr_t, OpenKey> m_handles; // guarded by m_mutex
    uintptr_t m_next = kFirstHandle;                  // guarded by m_mutex
};

Store& TheStore() {
    static Store store;
    return store;
}

// Runs body with the store locked and the handle resolved; failures of the handle and of the
// key's existence are answered here.
template <class Body> LONG WithKey(HKEY handle, REGSAM needed, bool write, Body&& body) noexcept {
    try {
        Store& store = TheStore();
        // Held for the whole call, including the file access, as the body works on the shared tree
        // and may add a handle.
        std::lock_guard guard(store.Mutex());
        const std::optional<OpenKey> open = store.Resolve(handle);
        if (!open) {
            return ERROR_INVALID_HANDLE;
        }
        if ((open->access & needed) != needed) {
            return ERROR_ACCESS_DENIED;
        }
        return store.Run(open->root, write, [&](RegKey& tree, bool& changed) -> LONG {
            // The path is walked on every call, since another handle or process may have deleted
            // the key after it was opened. Such a handle stays in the table and gets
            // ERROR_KEY_DELETED.
            RegKey* key = Walk(tree, open->path);
            if (key == nullptr) {
                return ERROR_KEY_DELETED;
            }
            return body(store, *open, tree, *key, changed);
        });
    } catch (const std::bad_alloc&) {
        return ERROR_OUTOFMEMORY;
    } catch (...) {
        return ERROR_INVALID_FUNCTION;
    }
}

} // namespace
} // namespace registry

// The text belongs to the calling thread, and Run clears it at its start, so a call that reaches
// the files replaces what an earlier one left.
std::string platform::registry::LastFileFailure() {
    return ::registry::t_fileFailure;
}

using registry::OpenKey;
using registry::RegKey;
using registry::RegValue;
using registry::Store;

LONG RegOpenKeyExW(HKEY hKey, LPCWSTR subKey, DWORD /*options*/, REGSAM samDesired,
                   PHKEY result) noexcept {
    if (result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    *result = nullptr;
    // The path is split before the store is locked, so a malformed one is answered without
    // touching a file.
    std::vector<std::u16string> names;
    try {
        if (!registry::SplitPath(subKey, names)) {
            return ERROR_FILE_NOT_FOUND;
        }
    } catch (...) {
        return ERROR_OUTOFMEMORY;
    }
    return registry::WithKey(
        hKey, 0, false,
        [&](Store& store, const OpenKey& open, RegKey&, RegKey& key, bool&) -> LONG {
            // The rights asked for are recorded with the handle and take effect when a later call
            // needs them.
            OpenKey opened{open.root, open.path, samDesired};
            RegKey* current = &key;
            for (const std::u16string& name : names) {
                current = current->Find(name);
                if (current == nullptr) {
                    return ERROR_FILE_NOT_FOUND;
                }
                // Takes the name as the tree holds it, so the handle's path has the stored
                // spelling even when the caller used another case.
                opened.path.push_back(current->name);
            }
            *result = store.Add(std::move(opened));
            return ERROR_SUCCESS;
        });
}

LONG RegCreateKeyExW(HKEY hKey, LPCWSTR subKey, DWORD /*reserved*/, LPWSTR /*keyClass*/,
                     DWORD /*options*/, REGSAM samDesired, const SECURITY_ATTRIBUTES* /*security*/,
                     PHKEY result, LPDWORD disposition) noexcept {
    if (result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    *result = nullptr;
    std::vector<std::u16string> names;
    try {
        if (!registry::SplitPath(subKey, names)) {
            return ERROR_INVALID_PARAMETER;
        }
    } catch (...) {
        return ERROR_OUTOFMEMORY;
    }
    // Creating needs the right on the parent only when a key is missing; find that out first.
    return registry::WithKey(
        hKey, 0, true,
        [&](Store& store, const OpenKey& open, RegKey&, RegKey& key, bool& changed) -> LONG {
            // A deeper key would make the root's file one that no process reads again.
            if (open.path.size() + names.size() > registry::kMaxKeyDepth) {
                return ERROR_INVALID_PARAMETER;
            }
            OpenKey opened{open.root, open.path, samDesired};
            RegKey* current = &key;
            bool created = false;
            for (const std::u16string& name : names) {
                RegKey* next = current->Find(name);
                if (next == nullptr) {
                    // The right is asked for once, at the first missing key; the names after it
                    // lie below a key that this call made. At that moment nothing has been added,
                    // so a refusal leaves the tree as it was.
                    if (!created && (open.access & KEY_CREATE_SUB_KEY) == 0) {
                        return ERROR_ACCESS_DENIED;
                    }
                    auto fresh = std::make_unique<RegKey>();
                    fresh->name = name;
                    // The pointer stays valid after the move into the container, because only the
                    // ownership moves and not the key.
                    next = fresh.get();
                    // The container is indexed by the folded name, which RegDeleteKeyW uses again
                    // to erase, while the key itself keeps the caller's spelling.
                    current->subkeys.emplace(registry::FoldName(name), std::move(fresh));
                    created = true;
                }
                opened.path.push_back(next->name);
                current = next;
            }
            // Opening a path that already exists reports no change, so the file is not rewritten.
            changed = created;
            if (disposition != nullptr) {
                *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
            }
            *result = store.Add(std::move(opened));
            return ERROR_SUCCESS;
        });
}

LONG RegQueryValueExW(HKEY hKey, LPCWSTR valueName, LPDWORD /*reserved*/, LPDWORD type, LPBYTE data,
                      LPDWORD cbData) noexcept {
    // Checked before the handle is looked at, so this mistake gives the same answer whatever the
    // handle is.
    if (data != nullptr && cbData == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    return registry::WithKey(hKey, KEY_QUERY_VALUE, false,
                             [&](Store&, const OpenKey&, RegKey&, RegKey& key, bool&) -> LONG {
                                 const RegValue* value =
                                     key.FindValue(registry::NameOrDefault(valueName));
                                 if (value == nullptr) {
                                     return ERROR_FILE_NOT_FOUND;
                                 }
                                 return registry::DeliverData(*value, type, data, cbData);
                             });
}

LONG RegSetValueExW(HKEY hKey, LPCWSTR valueName, DWORD /*reserved*/, DWORD type, const BYTE* data,
                    DWORD cbData) noexcept {
    const std::u16string_view name = registry::NameOrDefault(valueName);
    // Null data with length 0 is allowed and stores an empty value.
    if ((data == nullptr && cbData > 0) || name.size() > registry::kMaxValueName) {
        return ERROR_INVALID_PARAMETER;
    }
    return registry::WithKey(
        hKey, KEY_SET_VALUE, true,
        [&](Store&, const OpenKey&, RegKey&, RegKey& key, bool& changed) -> LONG {
            // The new value is built completely before the old one is touched, so running out of
            // memory while copying the data leaves the old value in place.
            RegValue fresh;
            fresh.name = std::u16string(name);
            fresh.type = type;
            if (cbData > 0) {
                fresh.data.assign(data, data + cbData);
            }
            if (RegValue* existing = key.FindValue(name)) {
                fresh.name = existing->name; // keeps the case it was created with
                *existing = std::move(fresh);
            } else {
                // New values go to the end, so RegEnumValueW gives them in the order they were
                // added.
                key.values.push_back(std::move(fresh));
            }
            changed = true;
            return ERROR_SUCCESS;
        });
}

LONG RegDeleteKeyW(HKEY hKey, LPCWSTR subKey) noexcept {
    if (subKey == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    std::vector<std::u16string> names;
    try {
        if (!registry::SplitPath(subKey, names)) {
            return ERROR_FILE_NOT_FOUND;
        }
    } catch (...) {
        return ERROR_OUTOFMEMORY;
    }
    return registry::WithKey(
        hKey, 0, true,
        [&](Store&, const OpenKey& open, RegKey& tree, RegKey& key, bool& changed) -> LONG {
            // The full path from the root decides what is deleted: an empty sub-key means the
            // handle's own key.
            std::vector<std::u16string> full = open.path;
            full.insert(full.end(), names.begin(), names.end());
            if (full.empty()) {
                return ERROR_ACCESS_DENIED; // a predefined root
            }
            RegKey* target = &key;
            for (const std::u16string& name : names) {
                target = target->Find(name);
                if (target == nullptr) {
                    return ERROR_FILE_NOT_FOUND;
                }
            }
            // Only a key without sub-keys can be deleted, so a caller has to work from the bottom
            // up; the values of the key go with it.
            if (!target->subkeys.empty()) {
                return ERROR_ACCESS_DENIED;
            }
            // The name is copied out before pop_back destroys it. The parent is then sought from
            // the root, because with an empty sub-key it lies above the handle's key. It is always
            // found, as the target was just reached through it.
            const std::u16string last = full.back();
            full.pop_back();
            RegKey* parent = registry::Walk(tree, full);
            parent->subkeys.erase(registry::FoldName(last));
            changed = true;
            return ERROR_SUCCESS;
        });
}

LONG RegDeleteValueW(HKEY hKey, LPCWSTR valueName) noexcept {
    return registry::WithKey(
        hKey, KEY_SET_VALUE, true,
        [&](Store&, const OpenKey&, RegKey&, RegKey& key, bool& changed) -> LONG {
            const RegValue* value = key.FindValue(registry::NameOrDefault(valueName));
            if (value == nullptr) {
                return ERROR_FILE_NOT_FOUND;
            }
            // The distance from the start of the array turns the pointer into an iterator: the
            // third value gives 2. The values behind it move up by one, so their enumeration
            // indexes change.
            key.values.erase(key.values.begin() + (value - key.values.data()));
            changed = true;
            return ERROR_SUCCESS;
        });
}

LONG RegEnumKeyExW(HKEY hKey, DWORD index, LPWSTR name, LPDWORD cchName, LPDWORD /*reserved*/,
                   LPWSTR keyClass, LPDWORD cchClass, FILETIME* lastWriteTime) noexcept {
    return registry::WithKey(hKey, KEY_ENUMERATE_SUB_KEYS, false,
                             [&](Store&, const OpenKey&, RegKey&, RegKey& key, bool&) -> LONG {
                                 if (index >= key.subkeys.size()) {
                                     return ERROR_NO_MORE_ITEMS;
                                 }
                                 auto it = key.subkeys.begin();
                                 // The index is counted from the first sub-key on every call, so
                                 // adding or deleting keys between calls can shift what an index
                                 // means.
                                 std::advance(it, index);
                                 const LONG rc =
                                     registry::DeliverName(it->second->name, name, cchName);
                                 if (rc != ERROR_SUCCESS) {
                                     return rc;
                                 }
                                 // Key classes and write times are not stored. The caller gets an
                                 // empty class and a zero time, so neither can be used to notice a
                                 // change.
                                 if (keyClass != nullptr && cchClass != nullptr && *cchClass > 0) {
                                     keyClass[0] = 0;
                                 }
                                 if (cchClass != nullptr) {
                                     *cchClass = 0;
                                 }
                                 if (lastWriteTime != nullptr) {
                                     *lastWriteTime = FILETIME{0, 0};
                                 }
                                 return ERROR_SUCCESS;
                             });
}

LONG RegEnumValueW(HKEY hKey, DWORD index, LPWSTR valueName, LPDWORD cchValueName,
                   LPDWORD /*reserved*/, LPDWORD type, LPBYTE data, LPDWORD cbData) noexcept {
    if (data != nullptr && cbData == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    return registry::WithKey(hKey, KEY_QUERY_VALUE, false,
                             [&](Store&, const OpenKey&, RegKey&, RegKey& key, bool&) -> LONG {
                                 if (index >= key.values.size()) {
                                     return ERROR_NO_MORE_ITEMS;
                                 }
                                 const RegValue& value = key.values[index];
                                 // The name comes first: if it does not fit, type, data and
                                 // *cbData stay untouched. If only the data does not fit,
                                 // *cchValueName already holds the length. After abc it is 3, and
                                 // a retry needs at least 4, so the caller has to set it again.
                                 const LONG rc =
                                     registry::DeliverName(value.name, valueName, cchValueName);
                                 if (rc != ERROR_SUCCESS) {
                                     return rc;
                                 }
                                 return registry::DeliverData(value, type, data, cbData);
                             });
}

LONG RegCloseKey(HKEY hKey) noexcept {
    try {
        Store& store = registry::TheStore();
        std::lock_guard guard(store.Mutex());
        // Closing touches only the handle table, so neither the folder lock nor a file is needed.
        // A second close of the same handle finds no entry and gets ERROR_INVALID_HANDLE, while a
        // predefined root resolves and succeeds each time.
        if (!store.Resolve(hKey)) {
            return ERROR_INVALID_HANDLE;
        }
        store.Remove(hKey); // the predefined roots are not in the table and stay open
        return ERROR_SUCCESS;
    } catch (...) {
        return ERROR_INVALID_HANDLE;
    }
}
