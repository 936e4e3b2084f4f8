#include "platform/dynlib/DynamicLibrary.h"

#include "platform/base/SharedObject.h"

#include "platform/fs/FileSystem.h"
#include "platform/fs/NativePath.h"
#include "platform/fs/TextCodec.h"
#include "platform/sync/HandleTable.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace platform::dynlib {
namespace {

using platform::sync::HandleKind;

class Module final : public platform::sync::KernelObject {
public:
    Module(void* library, std::string file)
        : KernelObject(HandleKind::Module), dl(library), path(std::move(file)) {}
    void* const dl;
    const std::string path;
    uint32_t references = 1; // guarded by ModulesMutex()
};

std::mutex& ModulesMutex() {
    static std::mutex mutex;
    return mutex;
}

// Loaded libraries by their dlopen handle, guarded by ModulesMutex().
std::map<void*, HANDLE>& Modules() {
    static std::map<void*, HANDLE> modules;
    return modules;
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           std::equal(suffix.begin(), suffix.end(), text.end() - suffix.size(),
                      [](char a, char b) { return AsciiLower(a) == AsciiLower(b); });
}

bool IsRegularFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

HMODULE Load(std::u16string_view name, std::string_view loaderFolder) {
    const std::string narrow = platform::fs::Utf16ToUtf8(name);
    if (narrow.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // A file that is there and does not load is no missing module.
    DWORD failure = ERROR_MOD_NOT_FOUND;
    for (int index = 0;; ++index) {
        const std::string candidate = CandidateFiles(narrow, loaderFolder, index);
        if (candidate.empty()) {
            break;
        }
        const std::string file = platform::fs::NativePath(candidate);
        if (file.empty() || file[0] != '/' || !IsRegularFile(file)) {
            continue;
        }
        // An absolute path: dlopen searches nothing.
        platform::base::SharedObject library(file);
        if (!library.Loaded()) {
            const int error = library.SystemError();
            if (failure == ERROR_MOD_NOT_FOUND) {
                failure = error == EMFILE || error == ENFILE ? ERROR_TOO_MANY_OPEN_FILES
                                                             : ERROR_BAD_EXE_FORMAT;
            }
            continue;
        }
        void* const dl = library.Handle();
        std::lock_guard lock(ModulesMutex());
        auto& modules = Modules();
        if (auto it = modules.find(dl); it != modules.end()) {
            auto module = platform::sync::LookupHandleAs<Module>(it->second, HandleKind::Module);
            // The module's count carries this load from now on; FreeLibrary undoes it.
            ++module->references;
            library.Release();
            return reinterpret_cast<HMODULE>(it->second);
        }
        std::unique_ptr<char, decltype(&std::free)> real(realpath(file.c_str(), nullptr),
                                                         &std::free);
        std::string path = real ? std::string(real.get()) : file;
        HANDLE handle = platform::sync::InsertHandle(std::make_shared<Module>(dl, path));
        if (!handle) {
            return nullptr;
        }
        modules[dl] = handle;
        library.Release();
        return reinterpret_cast<HMODULE>(handle);
    }
    SetLastError(failure);
    return nullptr;
}

std::string CallerFolder(const void* returnAddress) {
    return platform::fs::FolderOf(platform::fs::ModuleFileNameOf(returnAddress));
}

} // namespace

std::string CandidateFiles(std::string_view name, std::string_view loaderFolder, int index) {
    const size_t split = name.find_last_of("\\/");
    const std::string_view folderPart =
        split == std::string_view::npos ? std::string_view() : name.substr(0, split + 1);
    std::string_view file = split == std::string_view::npos ? name : name.substr(split + 1);
    if (file.empty()) {
        return std::string();
    }
    std::string folder;
    if (platform::fs::IsAbsolutePath(folderPart)) {
        folder = std::string(folderPart);
    } else {
        folder = std::string(loaderFolder);
        if (!folder.empty() && folder.back() != '/') {
            folder += '/';
        }
        folder += folderPart;
    }
    const bool dll = EndsWithNoCase(file, ".dll");
    const bool bare = file.find('.') == std::string_view::npos;
    if (!dll && !bare) {
        return index == 0 ? folder + std::string(file) : std::string();
    }
    if (dll) {
        file.remove_suffix(4);
    }
    switch (index) {
    case 0:
        return folder + "lib" + std::string(file) + ".so";
    case 1:
        return folder + std::string(file) + ".so";
    default:
        return std::string();
    }
}

HMODULE LoadLibraryFrom(std::u16string_view name, std::string_view folder) {
    return Load(name, folder);
}

Library& Library::operator=(Library&& other) noexcept {
    if (this != &other) {
        Reset();
        m_module = other.m_module;
        other.m_module = nullptr;
    }
    return *this;
}

void Library::Reset() {
    if (m_module) {
        FreeLibrary(m_module);
        m_module = nullptr;
    }
}

} // namespace platform::dynlib

using namespace platform::dynlib;

__attribute__((noinline)) HMODULE LoadLibraryW(const char16_t* name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return LoadLibraryFrom(name, CallerFolder(__builtin_return_address(0)));
}

__attribute__((noinline)) HMODULE LoadLibraryA(const char* name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return LoadLibraryFrom(platform::fs::Utf8ToUtf16(name),
                           CallerFolder(__builtin_return_address(0)));
}

BOOL FreeLibrary(HMODULE module) {
    const auto handle = reinterpret_cast<HANDLE>(module);
    void* dl = nullptr;
    {
        std::lock_guard lock(ModulesMutex());
        auto object = platform::sync::LookupHandleAs<Module>(handle, HandleKind::Module);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (--object->references == 0) {
            platform::sync::RemoveHandle(handle, platform::sync::KindBit(HandleKind::Module));
            Modules().erase(object->dl);
        }
        dl = object->dl;
    }
    // Unlocked: the library's own clean-up may load or free libraries.
    return platform::base::SharedObject::Adopt(dl).Unload() ? TRUE : FALSE;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
    auto object = platform::sync::LookupHandleAs<Module>(reinterpret_cast<HANDLE>(module),
                                                         HandleKind::Module);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const auto value = reinterpret_cast<uintptr_t>(name);
    if (value != 0 && value <= kMaxOrdinals) {
        const auto* table =
            static_cast<const OrdinalTable*>(dlsym(object->dl, PLATFORM_ORDINAL_TABLE_NAME));
        if (table && table->version == kOrdinalTableVersion && table->entries &&
            table->count <= kMaxOrdinals) {
            for (uint32_t i = 0; i < table->count; ++i) {
                if (table->entries[i].ordinal == value && table->entries[i].address) {
                    return table->entries[i].address;
                }
            }
        }
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* symbol = name ? dlsym(object->dl, name) : nullptr;
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

DWORD GetModuleFileNameW(HMODULE module, char16_t* fileName, DWORD size) {
    std::string path;
    if (!module) {
        path = platform::fs::ProcessFileName();
    } else if (auto object = platform::sync::LookupHandleAs<Module>(
                   reinterpret_cast<HANDLE>(module), HandleKind::Module)) {
        path = object->path;
    } else {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const std::u16string wide = platform::fs::Utf8ToUtf16(path);
    const size_t count = std::min<size_t>(wide.size(), size - 1);
    std::copy_n(wide.begin(), count, fileName);
    fileName[count] = u'\0';
    if (wide.size() >= size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    return static_cast<DWORD>(count);
}
