/*
 * Gives tests the steps an application takes with a component server: find the module on disk,
 * register it, read back what it wrote to the registry, create objects and collect error info.
 * Paths come from the running program's folder, and a loaded module goes into a process-wide list.
 * The registry lookups share two small readers that turn any failure into an empty string, so a
 * caller can't tell a missing key from an empty value. RegisterModule has to run before the
 * lookups or CreateByClassId can find that module's classes.
 */
#include "apptests/support/AppHost.h"

#include "platform/base/SharedObject.h"
#include "platform/base/Utf.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/Memory.h"
#include "platform/com/PropertyPage.h"
#include "platform/com/ServerModule.h"
#include "platform/fs/FileSystem.h"
#include "platform/registry/Registry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace apphost {

namespace {

// Modules registered by the test stay loaded until the process ends, so that registering
// does not unload what a later creation loads again.
std::vector<std::unique_ptr<platform::base::SharedObject>>& LoadedModules() {
    static std::vector<std::unique_ptr<platform::base::SharedObject>> modules;
    return modules;
}

// A null name reads the key's default value. Only REG_SZ is accepted; another type gives the same
// empty result as a missing value.
std::string ReadDefaultValue(HKEY key, const char16_t* name = nullptr) {
    char16_t buffer[1024] = {};
    // One unit is held back so that the zeroed buffer always ends in a terminator, even if the
    // stored string has none. That leaves 2046 bytes, or 1023 units; a longer value makes the
    // query fail and reads as empty.
    DWORD size = sizeof buffer - sizeof(char16_t);
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ) {
        return {};
    }
    return platform::base::Utf16ToUtf8(std::u16string_view(buffer));
}

std::string ReadKeyDefault(HKEY root, const std::u16string& path, const char16_t* name = nullptr) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return {};
    }
    std::string value = ReadDefaultValue(key, name);
    RegCloseKey(key);
    return value;
}

// Equal text matches even when no such file exists. Otherwise the file system decides, so a
// symbolic link or another spelling of the path still matches. The error_code overload makes a
// missing file a plain false instead of an exception.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return a == b || std::filesystem::equivalent(a, b, error);
}

} // namespace

// A path the build gives relative to the folder of the test programs, made absolute against the
// folder of the running program, so that a program started by hand from anywhere finds it.
std::string FromProgramFolder(const char* relative) {
    const std::string program = platform::fs::ProcessFileName();
    if (program.empty()) {
        throw std::runtime_error("the folder of the running program is unknown (/proc/self/exe)");
    }
    // For a program /b/tests/run, "../lib/" becomes /b/tests/../lib/, then /b/lib/, and finally
    // /b/lib. An absolute argument replaces the program's folder altogether, as the path operator
    // defines.
    std::string path =
        (std::filesystem::path(program).parent_path() / relative).lexically_normal().string();
    // Callers append "/name" to these paths, so a trailing slash is dropped; the size test keeps
    // the root "/" itself.
    if (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string BinaryFolder() {
    return FromProgramFolder(APPTESTS_BINARY_FOLDER);
}

std::string SampleMapFolder() {
    return FromProgramFolder(APPTESTS_SAMPLE_MAP_FOLDER);
}

std::string KernelServer() {
    return FromProgramFolder(APPTESTS_KERNEL_SERVER);
}

HRESULT RegisterModule(const std::string& path) {
    auto module = std::make_unique<platform::base::SharedObject>(path);
    if (!module->Loaded()) {
        ADD_FAILURE() << "cannot load " << path << ": " << module->Error();
        return E_FAIL;
    }
    const auto call = module->Function<PFN_DllRegisterServer>("DllRegisterServer");
    if (call == nullptr) {
        ADD_FAILURE() << path << " has no DllRegisterServer";
        return E_FAIL;
    }
    const HRESULT hr = call();
    // The module is kept whatever the registration returned, since its code has already run. On
    // the two earlier returns it is not stored, and its holder goes with the function.
    LoadedModules().push_back(std::move(module));
    return hr;
}

std::vector<CLSID> RegisteredClassesOf(const std::string& path) {
    std::vector<CLSID> classes;
    HKEY root = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, u"CLSID", 0, KEY_READ, &root) != ERROR_SUCCESS) {
        return classes;
    }
    for (DWORD index = 0;; ++index) {
        char16_t name[128] = {};
        // RegEnumKeyExW overwrites length with the length of the name it found, so the capacity
        // must be set again on each pass. 127 leaves room for the terminator.
        DWORD length = 127;
        if (RegEnumKeyExW(root, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        const std::u16string server = std::u16string(name, length) + u"\\InprocServer32";
        CLSID clsid{};
        // A key without InprocServer32 reads as empty and does not match a real module path. The
        // name is parsed only after the path matches, and one that is not a GUID is skipped.
        if (SameFile(ReadKeyDefault(root, server), path) && com::ParseGuid(name, length, clsid)) {
            classes.push_back(clsid);
        }
    }
    RegCloseKey(root);
    return classes;
}

std::string ClassDescription(REFCLSID clsid) {
    return ReadKeyDefault(HKEY_CLASSES_ROOT,
                          u"CLSID\\" + platform::base::Utf8ToUtf16(GuidText(clsid)));
}

std::string ClassValue(REFCLSID clsid, const char16_t* name) {
    return ReadKeyDefault(HKEY_CLASSES_ROOT,
                          u"CLSID\\" + platform::base::Utf8ToUtf16(GuidText(clsid)), name);
}

std::vector<std::string> ImplementedCategories(REFCLSID clsid) {
    std::vector<std::string> categories;
    HKEY key = nullptr;
    const std::u16string path =
        u"CLSID\\" + platform::base::Utf8ToUtf16(GuidText(clsid)) + u"\\Implemented Categories";
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return categories;
    }
    for (DWORD index = 0;; ++index) {
        char16_t name[128] = {};
        DWORD length = 127;
        if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        // The key name is passed on as text without being parsed as a GUID, so callers compare
        // strings.
        categories.push_back(platform::base::Utf16ToUtf8(std::u16string_view(name, length)));
    }
    RegCloseKey(key);
    return categories;
}

std::vector<CLSID> PropertyPagesOf(IUnknown* object) {
    ComPtr<ISpecifyPropertyPages> specify;
    if (object == nullptr ||
        FAILED(object->QueryInterface(IID_ISpecifyPropertyPages, specify.PutVoid()))) {
        ADD_FAILURE() << "the object names no property pages";
        return {};
    }
    CAUUID pages{};
    const HRESULT hr = specify->GetPages(&pages);
    EXPECT_EQ(hr, S_OK);
    // On failure the range is empty, whatever count the call left behind. The ids are copied
    // before the array is freed, because GetPages hands its memory to the caller.
    std::vector<CLSID> classes(pages.pElems, pages.pElems + (SUCCEEDED(hr) ? pages.cElems : 0));
    CoTaskMemFree(pages.pElems);
    return classes;
}

std::string GuidText(REFGUID guid) {
    // The braced form has 38 characters and a terminator, so 40 units are enough.
    char16_t text[40] = {};
    StringFromGUID2(guid, text, 40);
    return platform::base::Utf16ToUtf8(std::u16string_view(text));
}

std::string HexCode(HRESULT hr) {
    char text[16];
    // The cast prints the bit pattern and not a negative number: E_FAIL gives 0x80004005. With the
    // terminator that takes 11 of the 16 characters.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

HRESULT CreateByClassId(REFCLSID clsid, REFIID riid, void** object) {
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, riid, object);
}

ErrorReport TakeErrorInfo() {
    ErrorReport report;
    IErrorInfo* info = nullptr;
    // GetErrorInfo empties the thread's slot and passes its reference to the caller, so a second
    // call in a row reports nothing present. The reference is released below once the texts are
    // copied.
    if (GetErrorInfo(0, &info) != S_OK || info == nullptr) {
        return report;
    }
    report.present = true;
    OwnedBstr description;
    OwnedBstr source;
    info->GetDescription(description.Put());
    info->GetSource(source.Put());
    info->GetGUID(&report.interfaceId);
    report.description = description.Utf8();
    report.source = source.Utf8();
    info->Release();
    return report;
}

void ClearErrorInfo() {
    SetErrorInfo(0, nullptr);
}

ScratchFolder::ScratchFolder(const std::string& stem) {
    std::error_code error;
    std::string pattern =
        (std::filesystem::temp_directory_path(error) / ("cartavion-" + stem + "-XXXXXX")).string();
    // mkdtemp replaces the X's inside pattern itself, so pattern holds the real folder name
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        // Saved first, because building the message allocates memory and may change errno.
        const int failure = errno;
        throw std::system_error(failure, std::generic_category(),
                                "cannot make a scratch folder " + pattern);
    }
    m_path = pattern;
}

ScratchFolder::~ScratchFolder() {
    if (!m_path.empty()) {
        // Taking an error_code keeps a failed removal from throwing out of the destructor.
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
}

OwnedBstr::OwnedBstr(const std::string& utf8) {
    const std::u16string text = platform::base::Utf8ToUtf16(utf8);
    // The length is passed explicitly, so embedded NULs survive; Utf8 reads them back through
    // SysStringLen.
    m_text = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

OwnedBstr::~OwnedBstr() {
    SysFreeString(m_text);
}

BSTR* OwnedBstr::Put() noexcept {
    SysFreeString(m_text);
    // Cleared after freeing, so that a callee that fails without writing does not leave a freed
    // pointer for the destructor to free again.
    m_text = nullptr;
    return &m_text;
}

std::string OwnedBstr::Utf8() const {
    if (m_text == nullptr) {
        return {};
    }
    return platform::base::Utf16ToUtf8(std::u16string_view(m_text, SysStringLen(m_text)));
}

} // namespace apphost
