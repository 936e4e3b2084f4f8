#include "platform/fs/FileSystem.h"

#include "platform/base/Environment.h"
#include "platform/base/FileTime.h"
#include "platform/base/OpenFaults.h"

#include "platform/fs/NativePath.h"
#include "platform/fs/TextCodec.h"
#include "platform/sync/HandleTable.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::fs {
namespace {

using platform::sync::HandleKind;

std::u16string_view View(const char16_t* text) {
    return text ? std::u16string_view(text) : std::u16string_view();
}

DWORD ErrorOf(int error) {
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG:
        return ERROR_INVALID_NAME;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    default:
        return ERROR_ACCESS_DENIED;
    }
}

DWORD AttributesOf(const struct stat& info) {
    DWORD attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if ((info.st_mode & S_IWUSR) == 0) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    return attributes;
}

// Wildcard match of folded texts: "*" any run (also none), "?" one unit.
bool WildcardMatchFolded(std::u16string_view pattern, std::u16string_view name) {
    size_t p = 0;
    size_t n = 0;
    size_t star = std::u16string_view::npos;
    size_t resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = n;
        } else if (star != std::u16string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') {
        ++p;
    }
    return p == pattern.size();
}

class FileSearch final : public platform::sync::KernelObject {
public:
    FileSearch() : KernelObject(HandleKind::FileSearch) {}
    std::vector<WIN32_FIND_DATAW> entries; // guarded by mutex
    size_t next = 0;                       // guarded by mutex
    std::mutex mutex;
};

bool FillEntry(const std::string& folder, const std::string& name, WIN32_FIND_DATAW* data) {
    const std::u16string wide = Utf8ToUtf16(name);
    if (wide.size() >= MAX_PATH) {
        return false;
    }
    struct stat info;
    const std::string full = folder + name;
    if (stat(full.c_str(), &info) != 0 && lstat(full.c_str(), &info) != 0) {
        return false;
    }
    *data = WIN32_FIND_DATAW{};
    data->dwFileAttributes = AttributesOf(info);
    data->ftCreationTime = platform::base::ToFileTime(info.st_mtim);
    data->ftLastAccessTime = platform::base::ToFileTime(info.st_atim);
    data->ftLastWriteTime = platform::base::ToFileTime(info.st_mtim);
    if (!S_ISDIR(info.st_mode)) {
        const auto size = static_cast<uint64_t>(info.st_size);
        data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data->nFileSizeLow = static_cast<DWORD>(size);
    }
    std::copy(wide.begin(), wide.end(), data->cFileName);
    return true;
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

DWORD CopyOut(const std::u16string& text, DWORD bufferLength, char16_t* buffer) {
    if (!buffer || text.size() >= bufferLength) {
        return static_cast<DWORD>(text.size() + 1);
    }
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = u'\0';
    return static_cast<DWORD>(text.size());
}

std::string AbsoluteEnv(const char* name) {
    std::optional<std::string> value = platform::base::ReadEnvironment(name);
    return (value && value->starts_with('/')) ? std::move(*value) : std::string();
}

std::string Home() {
    const std::string home = platform::base::UserHomeFolder();
    return home.empty() ? std::string("/") : home;
}

bool MakeFolders(const std::string& path) {
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') {
            const std::string prefix = path.substr(0, pos);
            if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::string ProcessFileName() {
    std::string buffer(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) {
        return std::string();
    }
    buffer.resize(static_cast<size_t>(length));
    return buffer;
}

std::string ModuleFileNameOf(const void* address) {
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0 || !info.dli_fname || !info.dli_fname[0]) {
        return std::string();
    }
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(info.dli_fname, nullptr),
                                                         &std::free);
    if (resolved) {
        return std::string(resolved.get());
    }
    // The program itself may be named as it was started; /proc knows its real file.
    return ProcessFileName();
}

std::string FolderOf(const std::string& fileName) {
    const size_t slash = fileName.find_last_of('/');
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

std::string SpecialFolder(int csidl) {
    switch (csidl & ~CSIDL_FLAG_CREATE) {
    case CSIDL_PERSONAL: {
        const std::string documents = AbsoluteEnv("XDG_DOCUMENTS_DIR");
        return documents.empty() ? Home() : documents;
    }
    case CSIDL_APPDATA: {
        const std::string config = AbsoluteEnv("XDG_CONFIG_HOME");
        return config.empty() ? Home() + "/.config" : config;
    }
    case CSIDL_LOCAL_APPDATA: {
        const std::string data = AbsoluteEnv("XDG_DATA_HOME");
        return data.empty() ? Home() + "/.local/share" : data;
    }
    case CSIDL_COMMON_APPDATA: {
        const std::string list = AbsoluteEnv("XDG_DATA_DIRS");
        if (!list.empty()) {
            return list.substr(0, list.find(':'));
        }
        return "/usr/local/share";
    }
    case CSIDL_PROGRAM_FILES:
        return "/opt";
    case CSIDL_PROGRAM_FILES_COMMON:
        return "/usr/local/lib";
    case CSIDL_PROFILE:
        return Home();
    default:
        return std::string();
    }
}

} // namespace platform::fs

using namespace platform::fs;

HANDLE FindFirstFileW(const char16_t* pattern, WIN32_FIND_DATAW* data) {
    const std::u16string_view text = View(pattern);
    if (text.empty() || !data) {
        SetLastError(text.empty() ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const size_t split = text.find_last_of(u"\\/");
    const std::u16string_view namePattern =
        split == std::u16string_view::npos ? text : text.substr(split + 1);
    std::string folder =
        split == std::u16string_view::npos ? std::string() : NativePath(text.substr(0, split + 1));
    const char* const listed = folder.empty() ? "." : folder.c_str();
    namespace faults = platform::base::openfaults;
    std::unique_ptr<DIR, DirCloser> dir(
        faults::OpenRefused(listed, faults::OpenKind::Folder) ? nullptr : opendir(listed));
    if (!dir) {
        // A folder that is there but cannot be listed is no missing folder.
        const int error = errno;
        SetLastError(error == ENOENT || error == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorOf(error));
        return INVALID_HANDLE_VALUE;
    }
    const std::u16string folded =
        namePattern == u"*.*" ? std::u16string(u"*") : FoldCase(namePattern);

    std::vector<std::string> names;
    bool dot = false;
    bool dotdot = false;
    // readdir is safe on a stream that only this call uses.
    while (const dirent* entry = readdir(dir.get())) { // NOLINT(concurrency-mt-unsafe)
        const std::string name(entry->d_name);
        if (!WildcardMatchFolded(folded, FoldCase(Utf8ToUtf16(name)))) {
            continue;
        }
        if (name == ".") {
            dot = true;
        } else if (name == "..") {
            dotdot = folder != "/";
        } else {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return FoldCase(Utf8ToUtf16(a)) < FoldCase(Utf8ToUtf16(b));
    });
    if (dotdot) {
        names.insert(names.begin(), "..");
    }
    if (dot) {
        names.insert(names.begin(), ".");
    }
    auto search = std::make_shared<FileSearch>();
    for (const std::string& name : names) {
        WIN32_FIND_DATAW entry;
        if (FillEntry(folder, name, &entry)) {
            search->entries.push_back(entry);
        }
    }
    if (search->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *data = search->entries[0];
    search->next = 1;
    HANDLE handle = platform::sync::InsertHandle(search);
    return handle ? handle : INVALID_HANDLE_VALUE;
}

BOOL FindNextFileW(HANDLE handle, WIN32_FIND_DATAW* data) {
    auto search =
        platform::sync::LookupHandleAs<FileSearch>(handle, platform::sync::HandleKind::FileSearch);
    if (!search || !data) {
        SetLastError(search ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(search->mutex);
    if (search->next >= search->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = search->entries[search->next++];
    return TRUE;
}

BOOL FindClose(HANDLE handle) {
    if (!platform::sync::RemoveHandle(
            handle, platform::sync::KindBit(platform::sync::HandleKind::FileSearch))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributesW(const char16_t* path) {
    const std::u16string_view text = View(path);
    struct stat info;
    if (text.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (stat(NativePath(text).c_str(), &info) != 0) {
        SetLastError(ErrorOf(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(info);
}

BOOL CreateDirectoryW(const char16_t* path, void*) {
    const std::u16string_view text = View(path);
    if (text.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (mkdir(NativePath(text).c_str(), 0777) != 0) {
        const int error = errno;
        SetLastError(error == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorOf(error));
        return FALSE;
    }
    return TRUE;
}

DWORD GetCurrentDirectoryW(DWORD bufferLength, char16_t* buffer) {
    std::string current(4096, '\0');
    if (!getcwd(current.data(), current.size())) {
        SetLastError(ErrorOf(errno));
        return 0;
    }
    current.resize(std::strlen(current.c_str()));
    return CopyOut(Utf8ToUtf16(current), bufferLength, buffer);
}

DWORD GetTempPathW(DWORD bufferLength, char16_t* buffer) {
    std::string folder = AbsoluteEnv("TMPDIR");
    if (folder.empty()) {
        folder = "/tmp";
    }
    if (folder.back() != '/') {
        folder += '/';
    }
    return CopyOut(Utf8ToUtf16(folder), bufferLength, buffer);
}

BOOL SHGetSpecialFolderPathW(HWND, char16_t* path, int csidl, BOOL create) {
    const std::string folder = SpecialFolder(csidl);
    if (folder.empty() || !path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::u16string wide = Utf8ToUtf16(folder);
    if (wide.size() >= MAX_PATH) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    if ((create || (csidl & CSIDL_FLAG_CREATE) != 0) && !MakeFolders(folder)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::copy(wide.begin(), wide.end(), path);
    path[wide.size()] = u'\0';
    return TRUE;
}
