/*
 * Works out the module's folders and settings and keeps them in one shared Values object. The
 * accessors at the end read it through StartedValues, which runs InitModuleGlobals under a mutex
 * if no start-up has run yet; Start fills the values and sets g_started last. InitModuleGlobals
 * takes no lock when called directly, so it must not run while another thread reads the values.
 * ReleaseGlobalInterfaceTable gives back the interface table and the version registration but
 * leaves the remaining values readable.
 */
#include "common/module/ModuleGlobals.h"

#include "common/version/LibraryVersionRegistry.h"
#include "platform/base/Environment.h"
#include "platform/base/ProcessContext.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"
#include "platform/com/GlobalInterfaceTable.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextCodec.h"

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

namespace {

constexpr const char16_t* kMarkerFile = u"QOR.Logistics.Cartavion.manifest";
constexpr const char16_t* kMarkerFolder = u"_CARTAVI";
constexpr const char16_t* kFallbackFolder = u"cartavi";
constexpr const char16_t* kRootDirectoryKey =
    u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Nord&Vale\\Cartavion\\5.00.000\\RootDirectory";
constexpr const char16_t* kGdi16Key =
    u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Nord&Vale\\Cartavion\\5.00.000\\GDI16";
constexpr const char16_t* kPopupEntryKey =
    u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Nord&Vale\\Cartavion\\5.00.000\\UsePopupMenuPropertyEntry";
constexpr const char* kPlatformVersion = "5.0.85.4";

constexpr int32_t kDefaultScreenResolution = 96;
constexpr const char* kDefaultCommonProgramFiles = "/opt";

struct Values {
    ExtPath moduleDirectory;
    ExtPath processDirectory;
    ExtPath rootDirectory;
    bool nt = false;
    bool gdi16 = false;
    bool popupMenuPropertyEntry = true;
    int32_t screenResolution = kDefaultScreenResolution;
    ComPtr<IGlobalInterfaceTable> globalInterfaceTable;
};

Values& TheValues() {
    static Values values;
    return values;
}

// Set once a start-up has run; the first reader before that runs one.
std::atomic<bool> g_started{false};
// Held while StartedValues runs a start-up, and not recursive: code reached from Start must not
// call a ModuleGlobals accessor before g_started is set, or the thread would lock it twice.
std::mutex g_startMutex;
bool g_versionsRegistered = false; // guarded by the module's load and unload order

ExtPath PathFromNarrow(const std::string& text) {
    return ExtPath(platform::fs::Utf8ToUtf16(text).c_str());
}

// The folder of a file name (drive and directory, keeping the final "\").
ExtPath FolderOf(const ExtPath& fileName) {
    return fileName.GetDirectory();
}

// Accepts only a positive decimal number that fills the whole text; anything else gives 96.
int32_t ScreenResolutionSetting() {
    const std::optional<std::string> text = platform::base::ReadEnvironment("CARTAVION_SCREEN_DPI");
    if (!text) {
        return kDefaultScreenResolution;
    }
    const std::string_view view(*text);
    int32_t value = 0;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    // from_chars stops at the first character that is no digit, so "120dpi" yields 120 with the
    // end at "d" and is refused only by the end test. "99999999999" is refused as out of range,
    // "0" by the last test.
    if (error != std::errc() || end != view.data() + view.size() || value <= 0) {
        return kDefaultScreenResolution;
    }
    return value;
}

ExtPath CommonProgramFilesSetting() {
    const std::optional<std::string> text =
        platform::base::ReadSetting("CARTAVION_COMMON_PROGRAM_FILES");
    return PathFromNarrow(text ? text->c_str() : kDefaultCommonProgramFiles);
}

// The module's own folder wins if it holds the marker file or is itself named like the marker
// folder, in any letter case. Otherwise the result is the fallback folder under the common program
// files, by default "cartavi" under "/opt".
ExtPath ChooseModuleDirectory(const ExtPath& ownFolder) {
    ExtPath marker(ownFolder);
    marker.Append(ExtPath(kMarkerFile));
    if (IsExistingFile(marker)) {
        return ownFolder;
    }
    // FolderOf keeps the final "\", which has to go before the last name can be compared. Working
    // on a copy leaves ownFolder to be returned with it.
    ExtPath bare(ownFolder);
    bare.RemoveTrailingBackslash();
    if (ExtPath::EqualsNoCase(bare.GetFileName(true), ExtPath(kMarkerFolder))) {
        return ownFolder;
    }
    ExtPath shared = CommonProgramFilesSetting();
    shared.Append(ExtPath(kFallbackFolder));
    return shared;
}

// A failure does not stop the start-up: the pointer stays empty, and GlobalInterfaceTable() then
// returns null, which its callers must expect.
ComPtr<IGlobalInterfaceTable> CreateGlobalInterfaceTable() {
    ComPtr<IGlobalInterfaceTable> table;
    if (FAILED(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IGlobalInterfaceTable, table.PutVoid()))) {
        table.Reset();
    }
    return table;
}

// May run again: each run replaces the values, while the library versions are registered only if
// they are not registered already.
void Start(const ExtPath& processFile, const ExtPath& moduleFile) {
    Values& values = TheValues();
    values.processDirectory = FolderOf(processFile);
    values.moduleDirectory = ChooseModuleDirectory(FolderOf(moduleFile));
    ExtPath::SetModuleDirectory(values.moduleDirectory);

    // An empty registry value falls back to the process folder. The root is stored without its
    // trailing backslash, unlike processDirectory.
    ExtPath root(ExtBSTR(kRootDirectoryKey).ReadRegistryValue(ExtBSTR::Empty()));
    if (root.Length() == 0) {
        root = values.processDirectory;
    }
    root.RemoveTrailingBackslash();
    values.rootDirectory = root;

    // The NT family's behaviour is what every component expects here.
    values.nt = true;
    values.screenResolution = ScreenResolutionSetting();
    // Reads nt, so it must come after the assignment above. With nt true, the registry value alone
    // decides, and a nonzero number turns the setting on.
    values.gdi16 =
        !values.nt || ExtBSTR(kGdi16Key).ReadRegistryValue(ExtBSTR::Empty()).ToLong() != 0;

    values.globalInterfaceTable.Reset();
    values.globalInterfaceTable = CreateGlobalInterfaceTable();

    const ExtBSTR popup = ExtBSTR(kPopupEntryKey).ReadRegistryValue(ExtBSTR::Empty());
    // On by default: an empty value and "1" both give true, while "0" gives false.
    values.popupMenuPropertyEntry = popup.Length() == 0 || popup == u"1";

    if (!g_versionsRegistered) {
        RegisterLibraryVersions();
        g_versionsRegistered = true;
    }
    // Must stay last: the release store pairs with the acquire load in StartedValues, so a reader
    // that sees true also sees the values written before it.
    g_started.store(true, std::memory_order_release);
}

const Values& StartedValues() {
    if (!g_started.load(std::memory_order_acquire)) {
        const std::lock_guard<std::mutex> lock(g_startMutex);
        // Tested again because another thread may have finished the start-up while this one
        // waited. Relaxed order is enough here, since the mutex already orders the two threads.
        if (!g_started.load(std::memory_order_relaxed)) {
            InitModuleGlobals();
        }
    }
    return TheValues();
}

} // namespace

void InitModuleGlobals() {
    const std::string moduleFile =
        platform::fs::ModuleFileNameOf(reinterpret_cast<const void*>(&InitModuleGlobals));
    Start(PathFromNarrow(platform::fs::ProcessFileName()), PathFromNarrow(moduleFile));
}

// The tests' seam, declared in testing/ModuleStartup.h only.
namespace modulestartup {
// Called before the first accessor, it sets g_started, so the values come from the given paths and
// StartedValues does not run InitModuleGlobals.
void StartFrom(const ExtPath& processFile, const ExtPath& moduleFile);
void StartFrom(const ExtPath& processFile, const ExtPath& moduleFile) {
    Start(processFile, moduleFile);
}
} // namespace modulestartup

// g_started stays set, so later readers do not start up again: GlobalInterfaceTable() returns null
// until another start-up runs. A second call in a row changes nothing.
void ReleaseGlobalInterfaceTable() {
    TheValues().globalInterfaceTable.Reset();
    if (g_versionsRegistered) {
        UnregisterLibraryVersions();
        g_versionsRegistered = false;
    }
}

// Also takes a pattern with "*" or "?", which counts as existing when at least one match is not a
// folder.
bool IsExistingFile(const ExtBSTR& path) {
    if (path.Length() == 0) {
        return false;
    }
    const std::u16string_view text(path.Get(), static_cast<size_t>(path.Length()));
    // GetFileAttributesW does not expand wildcards, so only plain paths go this way; patterns need
    // the search below.
    if (text.find_first_of(u"*?") == std::u16string_view::npos) {
        const DWORD attributes = GetFileAttributesW(path.Get());
        return attributes != INVALID_FILE_ATTRIBUTES &&
               (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    }
    WIN32_FIND_DATAW data{};
    const HANDLE search = FindFirstFileW(path.Get(), &data);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool found = false;
    do {
        // A matching folder does not end the search: if "*.ini" first meets a folder "old.ini",
        // the next match is tried.
        found = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    } while (!found && FindNextFileW(search, &data));
    FindClose(search);
    return found;
}

const char* PlatformVersion() {
    return kPlatformVersion;
}

void PlatformContext::Get(PlatformContext& out) noexcept {
    out.m_multiThreaded = platform::base::GetContextFlag();
}

void PlatformContext::Set(uint8_t multiThreaded) noexcept {
    platform::base::SetContextFlag(multiThreaded);
}

ExtPath ModuleGlobals::ModuleDirectory() {
    return StartedValues().moduleDirectory;
}

ExtPath ModuleGlobals::ProcessDirectory() {
    return StartedValues().processDirectory;
}

ExtPath ModuleGlobals::RootDirectory() {
    return StartedValues().rootDirectory;
}

bool ModuleGlobals::IsNT() {
    return StartedValues().nt;
}

bool ModuleGlobals::UseGDI16() {
    return StartedValues().gdi16;
}

bool ModuleGlobals::UsePopupMenuPropertyEntry() {
    return StartedValues().popupMenuPropertyEntry;
}

int32_t ModuleGlobals::ScreenResolution() {
    return StartedValues().screenResolution;
}

// The pointer is the one the shared values hold. A release or a repeated start drops that hold, so
// a caller must not keep it across either without a reference of its own.
IGlobalInterfaceTable* ModuleGlobals::GlobalInterfaceTable() {
    return StartedValues().globalInterfaceTable.Get();
}

// Can set off the first start-up, like the other accessors, so Start itself must not use it.
ExtPath ExtPath::GetProcessDirectory() {
    return ModuleGlobals::ProcessDirectory();
}

ExtPath ExtPath::GetRootDirectory() {
    return ModuleGlobals::RootDirectory();
}
