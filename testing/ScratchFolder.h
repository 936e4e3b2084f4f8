#pragma once
// A private folder for the files a benchmark or fuzz target writes: made under $TMPDIR (/tmp
// when it is unset or empty) as "<prefix>-XXXXXX" with mode 0700, and removed with everything
// in it when the object goes; a function-local static one goes when the process exits.
// Construction throws std::runtime_error when the folder cannot be made, so a run never falls
// back to writing (and later removing) in a shared folder. Header only, so that fuzz targets
// use it without linking the test support library.
//
// ScratchFolder(prefix, ScratchFolder::kInMemory) makes it on a memory file system, for fuzz
// targets that write a file per input: under $TMPDIR when that is one (tmpfs or ramfs), else
// under /dev/shm when that is one and writable, else where the plain form would.

#include <stdlib.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

class ScratchFolder {
public:
    enum Place { kTemporary, kInMemory };

    explicit ScratchFolder(std::string_view prefix, Place place = kTemporary) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = base != nullptr && *base != '\0' ? base : "/tmp";
        if (place == kInMemory && !InMemory(pattern) && InMemory("/dev/shm") &&
            ::access("/dev/shm", W_OK | X_OK) == 0) {
            pattern = "/dev/shm";
        }
        pattern += '/';
        pattern += prefix;
        pattern += "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a scratch folder " + pattern + ": " +
                                     std::strerror(errno));
        }
        m_path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const noexcept { return m_path; }
    // The path of a file directly in the folder.
    std::string File(std::string_view name) const {
        std::string path = m_path;
        path += '/';
        path += name;
        return path;
    }

private:
    // Whether the folder lies on a file system kept in memory.
    static bool InMemory(const std::string& folder) {
        constexpr long kTmpfs = 0x01021994;
        constexpr long kRamfs = 0x858458F6;
        struct statfs about {};
        return ::statfs(folder.c_str(), &about) == 0 &&
               (static_cast<long>(about.f_type) == kTmpfs ||
                static_cast<long>(about.f_type) == kRamfs);
    }

    std::string m_path;
};

// A scratch folder whose files sit two folders further down, in "<scratch>/set/map": for a
// file that is missing the map data readers look for the archive of its folder and of that
// folder's parent, which are then folders of its own rather than the shared temporary folder
// and the one above it (whose every entry would be compared for each missing file).
class ScratchMapFolder {
public:
    explicit ScratchMapFolder(std::string_view prefix,
                              ScratchFolder::Place place = ScratchFolder::kTemporary)
        : m_scratch(prefix, place), m_path(m_scratch.Path() + "/set/map") {
        std::filesystem::create_directories(m_path);
    }

    const std::string& Path() const noexcept { return m_path; }
    // The path of a file directly in the folder.
    std::string File(std::string_view name) const {
        std::string path = m_path;
        path += '/';
        path += name;
        return path;
    }

private:
    ScratchFolder m_scratch;
    std::string m_path;
};
