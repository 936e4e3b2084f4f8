#include "platform/ipc/NamedSharedMemory.h"

#include "platform/base/FileDescriptor.h"
#include "platform/ipc/ChildProcess.h"

#include <boost/interprocess/exceptions.hpp>
#include <boost/interprocess/mapped_region.hpp>
#include <boost/interprocess/permissions.hpp>
#include <boost/interprocess/shared_memory_object.hpp>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <limits>
#include <utility>

namespace bip = boost::interprocess;

namespace platform::ipc {

namespace {

// Where shm_open keeps the objects it names: the folder that RemoveStaleBlocks lists.
constexpr const char* kSharedMemoryFolder = "/dev/shm";
constexpr unsigned kOwnerOnly = 0600;

// The errno value behind a Boost.Interprocess failure (EIO when it names none).
int NativeError(const bip::interprocess_exception& e) {
    const int native = e.get_native_error();
    return native != 0 ? native : EIO;
}

// Opens the object for reading without mapping it, with the descriptor Boost's naming gives.
platform::base::FileDescriptor OpenForInspection(const std::string& name) {
    const std::string path = "/" + name;
    return platform::base::FileDescriptor(::shm_open(path.c_str(), O_RDONLY | O_CLOEXEC, 0));
}

bool OwnedByCaller(const std::string& name) {
    const platform::base::FileDescriptor fd = OpenForInspection(name);
    struct stat info {};
    return fd.Valid() && ::fstat(fd.Get(), &info) == 0 && info.st_uid == ::geteuid();
}

// Reads a positive decimal number that fills `text` and fits `T`.
template <typename T> bool ParsePositive(std::string_view text, T* value) {
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return false;
    }
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return ec == std::errc() && end == text.data() + text.size() && *value > 0;
}

// The process id of a name prefix + "_" + pid + "_" + instance; 0 when the name is not one.
pid_t StaleCandidatePid(std::string_view name, std::string_view prefix) {
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) {
        return 0;
    }
    std::string_view rest = name.substr(prefix.size());
    if (rest.front() != '_') {
        return 0;
    }
    rest.remove_prefix(1);
    const size_t separator = rest.find('_');
    if (separator == std::string_view::npos) {
        return 0;
    }
    pid_t pid = 0;
    uint32_t instance = 0;
    const std::string_view instanceText = rest.substr(separator + 1);
    // The instance counter starts at 0, so a lone "0" is a valid instance.
    const bool instanceOk = instanceText == "0" || ParsePositive(instanceText, &instance);
    if (!ParsePositive(rest.substr(0, separator), &pid) || !instanceOk) {
        return 0;
    }
    return pid;
}

// The path under which shm_open keeps the object of `name`.
std::string ObjectPath(std::string_view name) {
    std::string path(kSharedMemoryFolder);
    path += '/';
    path += name;
    return path;
}

} // namespace

struct NamedSharedMemory::Region {
    bip::mapped_region mapping;
};

NamedSharedMemory::NamedSharedMemory() noexcept = default;

NamedSharedMemory::~NamedSharedMemory() = default;

NamedSharedMemory::NamedSharedMemory(NamedSharedMemory&& other) noexcept
    : m_region(std::move(other.m_region)), m_base(std::exchange(other.m_base, nullptr)),
      m_size(std::exchange(other.m_size, 0)), m_name(std::move(other.m_name)),
      m_error(std::exchange(other.m_error, 0)), m_known(std::exchange(other.m_known, false)),
      m_device(std::exchange(other.m_device, 0)), m_inode(std::exchange(other.m_inode, 0)) {
    other.m_name.clear();
}

NamedSharedMemory& NamedSharedMemory::operator=(NamedSharedMemory&& other) noexcept {
    if (this != &other) {
        m_region = std::move(other.m_region);
        m_base = std::exchange(other.m_base, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_name = std::move(other.m_name);
        other.m_name.clear();
        m_error = std::exchange(other.m_error, 0);
        m_known = std::exchange(other.m_known, false);
        m_device = std::exchange(other.m_device, 0);
        m_inode = std::exchange(other.m_inode, 0);
    }
    return *this;
}

bool NamedSharedMemory::ValidName(std::string_view name) noexcept {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

void NamedSharedMemory::Reset() noexcept {
    m_region.reset();
    m_base = nullptr;
    m_size = 0;
    m_name.clear();
    m_known = false;
    m_device = 0;
    m_inode = 0;
}

void NamedSharedMemory::Close() noexcept {
    Reset();
}

bool NamedSharedMemory::CreateOnly(std::string_view name, size_t size) noexcept {
    Reset();
    if (!ValidName(name) || size == 0) {
        m_error = EINVAL;
        return false;
    }
    if (size > static_cast<size_t>(std::numeric_limits<bip::offset_t>::max())) {
        m_error = EFBIG;
        return false;
    }
    bool created = false;
    try {
        std::string text(name);
        bip::permissions permissions;
        permissions.set_permissions(kOwnerOnly);
        bip::shared_memory_object object(bip::create_only, text.c_str(), bip::read_write,
                                         permissions);
        created = true;
        // A new object is empty; growing it adds bytes that read as zero.
        object.truncate(static_cast<bip::offset_t>(size));
        // Without its identity a block never counts as still named (StillNamed).
        struct stat info {};
        const bool known = ::fstat(object.get_mapping_handle().handle, &info) == 0;
        auto region = std::make_unique<Region>(Region{bip::mapped_region(object, bip::read_write)});
        m_base = static_cast<std::byte*>(region->mapping.get_address());
        m_size = region->mapping.get_size();
        m_region = std::move(region);
        m_name = std::move(text);
        m_known = known;
        m_device = info.st_dev;
        m_inode = info.st_ino;
        m_error = 0;
        return true;
    } catch (const bip::interprocess_exception& e) {
        m_error = NativeError(e);
    } catch (const std::bad_alloc&) {
        m_error = ENOMEM;
    } catch (...) {
        m_error = EIO;
    }
    Reset();
    if (created) {
        // Nobody else can have mapped a block that never held data: it goes with the failure.
        bip::shared_memory_object::remove(std::string(name).c_str());
    }
    return false;
}

bool NamedSharedMemory::Open(std::string_view name) noexcept {
    Reset();
    if (!ValidName(name)) {
        m_error = EINVAL;
        return false;
    }
    try {
        std::string text(name);
        bip::shared_memory_object object(bip::open_only, text.c_str(), bip::read_write);
        bip::offset_t size = 0;
        if (!object.get_size(size) || size <= 0) {
            m_error = EINVAL;
            return false;
        }
        // Without its identity a block never counts as still named (StillNamed).
        struct stat info {};
        const bool known = ::fstat(object.get_mapping_handle().handle, &info) == 0;
        auto region = std::make_unique<Region>(Region{bip::mapped_region(object, bip::read_write)});
        m_base = static_cast<std::byte*>(region->mapping.get_address());
        m_size = region->mapping.get_size();
        m_region = std::move(region);
        m_name = std::move(text);
        m_known = known;
        m_device = info.st_dev;
        m_inode = info.st_ino;
        m_error = 0;
        return true;
    } catch (const bip::interprocess_exception& e) {
        m_error = NativeError(e);
    } catch (const std::bad_alloc&) {
        m_error = ENOMEM;
    } catch (...) {
        m_error = EIO;
    }
    Reset();
    return false;
}

bool NamedSharedMemory::StillNamed() const noexcept {
    if (m_base == nullptr || !m_known) {
        return false;
    }
    try {
        // shm_open does not follow a link at the name: neither does this look.
        struct stat info {};
        return ::fstatat(AT_FDCWD, ObjectPath(m_name).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISREG(info.st_mode) && info.st_dev == m_device && info.st_ino == m_inode &&
               info.st_size >= 0 && static_cast<unsigned long long>(info.st_size) == m_size;
    } catch (...) {
        return false;
    }
}

bool NamedSharedMemory::Remove(std::string_view name) noexcept {
    if (!ValidName(name)) {
        return false;
    }
    try {
        const std::string text(name);
        // Only the caller's own blocks: a block of another user stays even where the system
        // would let this process remove it (root, or a folder without the sticky bit).
        return OwnedByCaller(text) && bip::shared_memory_object::remove(text.c_str());
    } catch (...) {
        return false;
    }
}

size_t RemoveStaleBlocks(const std::vector<std::string>& prefixes) noexcept {
    size_t removed = 0;
    try {
        std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(kSharedMemoryFolder), ::closedir);
        if (!folder) {
            return 0;
        }
        const uid_t user = ::geteuid();
        std::vector<std::string> stale;
        // readdir's buffer belongs to this folder stream, which no other thread sees.
        while (const dirent* entry = ::readdir(folder.get())) { // NOLINT(concurrency-mt-unsafe)
            const std::string_view name(entry->d_name);
            for (const std::string& prefix : prefixes) {
                const pid_t pid = StaleCandidatePid(name, prefix);
                if (pid == 0) {
                    continue;
                }
                if (ProcessAlive(pid)) {
                    break;
                }
                struct stat info {};
                if (::fstatat(::dirfd(folder.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) ==
                        0 &&
                    S_ISREG(info.st_mode) && info.st_uid == user) {
                    stale.emplace_back(name);
                }
                break;
            }
        }
        // Removed after the listing, which a removal in between could make skip an entry.
        for (const std::string& name : stale) {
            if (NamedSharedMemory::Remove(name)) {
                ++removed;
            }
        }
    } catch (...) {
        // Out of memory while listing: what was removed so far is reported.
    }
    return removed;
}

} // namespace platform::ipc
