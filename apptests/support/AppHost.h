#pragma once
// What an application does to reach a component server, for the application tests: a
// registry of the test process's own, modules registered into it through their
// DllRegisterServer (as regserver does), objects created by class id, and the error info a
// failed call leaves behind.
//
// Every function runs on the test's main thread, inside the apartment that the support's
// main() enters. Failures are reported through GoogleTest (ADD_FAILURE) and an empty result.

#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Guid.h"
#include "platform/com/Hresult.h"

#include <string>
#include <vector>

namespace apphost {

// The full path of a module or file of this build, as the build passed it in.
// A path the build gives relative to the folder of the test programs (see
// cartavion_program_relative_paths), made absolute against the running program's folder.
std::string FromProgramFolder(const char* relative);
std::string BinaryFolder();
std::string SampleMapFolder();
std::string KernelServer(); // the kernel as an installed tree lays it out

// Loads the module (kept loaded until the process ends) and calls its DllRegisterServer in
// the test's registry. Returns its result, or E_FAIL with a test failure when the module
// cannot be loaded or has no such entry point.
HRESULT RegisterModule(const std::string& path);

// The class ids whose InprocServer32 names the module (the registry's view of what the module
// registered), in the registry's order.
std::vector<CLSID> RegisteredClassesOf(const std::string& path);
// The default value of HKEY_CLASSES_ROOT\CLSID\{clsid} (the class description), or empty.
std::string ClassDescription(REFCLSID clsid);
// The named value of HKEY_CLASSES_ROOT\CLSID\{clsid} (such as "AppID"), or empty.
std::string ClassValue(REFCLSID clsid, const char16_t* name);
// The sub-keys of the class's "Implemented Categories" key, in the registry's order.
std::vector<std::string> ImplementedCategories(REFCLSID clsid);

// The class ids of the pages an object names through ISpecifyPropertyPages, in its order
// (a test failure and none when it does not answer).
std::vector<CLSID> PropertyPagesOf(IUnknown* object);

// "{XXXXXXXX-...}" of a GUID.
std::string GuidText(REFGUID guid);
// "0x8000FFFF" of a result code.
std::string HexCode(HRESULT hr);

// Creates an object by class id in process, asked for riid. The result of CoCreateInstance.
HRESULT CreateByClassId(REFCLSID clsid, REFIID riid, void** object);

template <class I> ComPtr<I> Create(REFCLSID clsid) {
    ComPtr<I> object;
    const HRESULT hr = CreateByClassId(clsid, I::kIid, object.PutVoid());
    if (FAILED(hr)) {
        object.Reset();
    }
    return object;
}

template <class I, class From> ComPtr<I> Query(const ComPtr<From>& from) {
    ComPtr<I> to;
    if (from && FAILED(from->QueryInterface(I::kIid, to.PutVoid()))) {
        to.Reset();
    }
    return to;
}

// The calling thread's error info, taken out of its slot: present is false when the slot was
// empty.
struct ErrorReport {
    bool present = false;
    std::string description;
    std::string source;
    GUID interfaceId{};
};
ErrorReport TakeErrorInfo();
// Empties the calling thread's error info slot.
void ClearErrorInfo();

// A scratch folder of the test's own, removed with its content when the object goes. When it
// cannot be made the constructor throws std::system_error, so no test writes elsewhere.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& stem);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Path() const noexcept { return m_path; }

private:
    std::string m_path;
};

// A BSTR owned for the scope of a call; Get() is null for an empty holder.
class OwnedBstr {
public:
    OwnedBstr() = default;
    explicit OwnedBstr(const std::string& utf8);
    ~OwnedBstr();
    OwnedBstr(const OwnedBstr&) = delete;
    OwnedBstr& operator=(const OwnedBstr&) = delete;
    BSTR Get() const noexcept { return m_text; }
    BSTR* Put() noexcept; // frees what it held; for out parameters
    std::string Utf8() const;

private:
    BSTR m_text = nullptr;
};

} // namespace apphost
