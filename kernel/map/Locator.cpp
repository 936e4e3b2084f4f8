/*
 * Puts maps and layer presenters into a map presenter and pairs them, so that each presenter can
 * show its layers for each map. InitializeRemote has to come first: it stores the presenter, its
 * manager interface and the root folder, which the insert, remove and pairing calls rely on. Maps
 * and presenters come from numbered settings keys or from direct calls, pass through InsertMap and
 * InsertLayerPresenter, and are joined by LocatePairs. When the presenter is itself a map model
 * the locator holds a single map, and its data dictionary is either a "map.ini" or a list of
 * tables. FinalizeRemote takes everything out again.
 */
#include "kernel/map/Locator.h"

#include "common/component/ComponentHelpers.h"
#include "common/component/ObjectLifetime.h"
#include "common/log/LogClient.h"
#include "common/module/ModuleGlobals.h"
#include "kernel/layers/LayerPresenter.h"
#include "kernel/map/MapModel.h"
#include "platform/base/Utf.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComponentCategories.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/Guard.h"
#include "platform/com/Memory.h"
#include "platform/com/OwnedBstr.h"
#include "platform/fs/FileSystem.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <mutex>
#include <string>

namespace maps {
namespace {

const com::ErrorSource kSource{IID_ILocator, u"Cartavion5.Kernel.Locator", E_FAIL};

const OLECHAR* const kSettingsFile = u"cartavi.cfg";
const OLECHAR* const kMapIni = u"map.ini";

// A keyword and the presenter class it stands for. secondKeyword is null where there is just one
// spelling, so it must be tested before it is compared. Both spellings are stored in upper case
// because the configured keywords arrive that way.
struct KeywordClass {
    const char16_t* keyword;
    const char16_t* secondKeyword;
    CLSID clsid;
};

// The fixed keywords and the built-in presenter classes, in this order.
const KeywordClass kKeywords[] = {
    {u"ADDRESSMONITOR", nullptr, MakeGuid("6D6C13F9-BC89-4768-9D2F-62F6B8C2BD62")},
    {u"CADVIEWER", nullptr, MakeGuid("8F543C5F-C805-4B6F-8D81-E0903195AC78")},
    {u"FLEETVIEWER", nullptr, MakeGuid("B94D3624-1EDC-4D72-9DC3-C08C0AF3BDF0")},
    {u"TOWN", nullptr, MakeGuid("5D7FA713-3690-4EA5-B599-1DAD28172506")},
    {u"STREET", nullptr, MakeGuid("50FABACB-CD9A-44A8-814C-1328E4C97FD4")},
    {u"POLYLINE", nullptr, MakeGuid("920E3764-C9A2-41BD-AB6D-BE487BDFA4DD")},
    {u"MAPEDITOR", nullptr, MakeGuid("5ADEA5B5-1964-48E8-9999-DB0EDFD5156E")},
    {u"ROUTING", nullptr, MakeGuid("552A2E8A-D194-44B0-BF1B-CCF0325E1104")},
    {u"RASTERVIEWER", nullptr, MakeGuid("0608A021-C8C2-4E31-AE17-C93936DCDCB4")},
    {u"GISLAYER", u"AREAVIEWER", MakeGuid("C444FC2F-6035-4B9F-99FC-836242EA8D6E")},
    {u"RASTER", u"GEOGRIDVIEWER", MakeGuid("170B3CB0-FE6E-11D3-9C33-00E0290CD0E3")},
    {u"TRAFFICINFO", nullptr, MakeGuid("4320AFD3-E668-49B1-86D4-D46A8D1BA998")},
    {u"EMSLAYER", nullptr, MakeGuid("BBD8EBCC-B3CF-47CE-B00D-FBBAD14D685B")},
};

// A table type and the layer model class it selects. The type is compared with upper-cased text,
// so an entry in lower case would not match.
struct TableTypeClass {
    const char16_t* type;
    CLSID clsid;
};

const TableTypeClass kTableTypes[] = {
    {u"TOWN", MakeGuid("316CA8EA-3ECA-4DB8-9967-B615B85E0A15")},
    {u"STREET", MakeGuid("E1FB1E25-9EFB-4D84-B9E1-4C55D887DC69")},
    {u"AREA", MakeGuid("3BBAFDF6-CF79-422D-85A8-B737555A5BF6")},
    {u"ADRMON", MakeGuid("3A4F6E89-D1B7-4765-A719-A39BDEB2C721")},
};

// Upper case unit by unit with towupper.
ExtBSTR Upper(const ExtBSTR& text) {
    // A null text is read through an empty literal, so the constructor gets a real pointer.
    std::u16string units(text.Get() == nullptr ? u"" : text.Get(),
                         static_cast<size_t>(text.Length()));
    for (char16_t& unit : units) {
        unit = static_cast<char16_t>(std::towupper(static_cast<wint_t>(unit)));
    }
    return ExtBSTR(units.c_str());
}

// "/" as "\", blanks trimmed, one trailing "\" dropped.
ExtPath WithoutTrailingBackslash(const ExtBSTR& path) {
    ExtPath text(path);
    text.RemoveTrailingBackslash();
    return text;
}

// True exactly for an existing folder (the platform's search lists no "." entry, so the
// folder's own attributes answer).
bool FolderExists(const ExtBSTR& path) {
    if (path.Length() == 0) {
        return false;
    }
    // The error value has all bits set, the directory bit included, so it must be ruled out first;
    // otherwise a missing path would pass as a folder. A plain file fails on the directory bit.
    const DWORD attributes = GetFileAttributesW(path.Get());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The normalised map folder, or empty when the folder does not exist.
ExtPath NormalizedMapPath(const ExtBSTR& path) {
    ExtPath folder = WithoutTrailingBackslash(path);
    return FolderExists(folder) ? folder : ExtPath();
}

// Case and one trailing backslash do not count: "C:\Maps\A.geo\" equals "c:\maps\a.geo". The disk
// is not asked, so a path whose folder is gone can still be compared.
bool EqualPaths(const ExtBSTR& first, const ExtBSTR& second) {
    return Upper(WithoutTrailingBackslash(first)) == Upper(WithoutTrailingBackslash(second));
}

ExtBSTR PathOf(IMapModel* model) {
    OwnedBstr text;
    model->get_Path(text.Out());
    return ExtBSTR(text.Get());
}

// Collects the whole walk before anything is done with it. The callers remove maps and presenters
// while they loop, and the vector keeps both the sequence and the objects alive meanwhile.
std::vector<ComPtr<IUnknown>> Drain(UnknownEnumerator& walk) {
    std::vector<ComPtr<IUnknown>> objects;
    ComPtr<IUnknown> object;
    while (walk.Next(object)) {
        objects.push_back(std::move(object));
    }
    return objects;
}

std::once_flag g_classListOnce;
std::vector<CLSID> g_classList; // written once under g_classListOnce, read-only afterwards

// Built-in classes come first, then the classes registered under the layer presenter category that
// are not in the list yet. If the category manager or its enumeration fails, the built-in ones
// remain. This order is also the order of insertion when no keywords are configured.
void BuildPresenterClassList() {
    for (const KeywordClass& entry : kKeywords) {
        g_classList.push_back(entry.clsid);
    }
    ComPtr<ICatInformation> categories;
    if (FAILED(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_ALL,
                                IID_ICatInformation, categories.PutVoid()))) {
        return;
    }
    ComPtr<IEnumGUID> classes;
    if (FAILED(categories->EnumClassesOfCategories(1, &CATID_ILayerPresenterCategory, 0, nullptr,
                                                   classes.ReleaseAndGetAddressOf()))) {
        return;
    }
    CLSID clsid{};
    ULONG fetched = 0;
    // One class is asked for at a time, so S_OK means one was delivered; S_FALSE at the end, or an
    // error, stops the loop.
    while (classes->Next(1, &clsid, &fetched) == S_OK) {
        if (std::find(g_classList.begin(), g_classList.end(), clsid) == g_classList.end()) {
            g_classList.push_back(clsid);
        }
    }
}

} // namespace

const std::vector<CLSID>& PresenterClassList() {
    std::call_once(g_classListOnce, [] {
        // The exception must not leave the lambda: call_once would then count the run as not done,
        // and the next call would append the built-in classes a second time.
        try {
            BuildPresenterClassList();
        } catch (...) {
            // The list keeps what it got.
        }
    });
    return g_classList;
}

// The keyword must already be in upper case, as ReadNumberedKeys delivers it. The fixed keywords
// win over registered descriptions. An unknown keyword gives CLSID_NULL.
CLSID PresenterClassFromKeyword(const ExtBSTR& keyword) {
    for (const KeywordClass& entry : kKeywords) {
        if (keyword == entry.keyword ||
            (entry.secondKeyword != nullptr && keyword == entry.secondKeyword)) {
            return entry.clsid;
        }
    }
    for (const CLSID& clsid : PresenterClassList()) {
        // The class description as the platform's class registration keeps it.
        ExtBSTR key(u"HKEY_CLASSES_ROOT\\CLSID\\");
        key.Append(ExtBSTR(clsid));
        ExtBSTR description = key.ReadRegistryValue(ExtBSTR::Null());
        if (description.Length() == 0) {
            continue;
        }
        description = Upper(description);
        const int32_t found = description.Find(ExtBSTR(u"CLASS"));
        // "Foo Class" becomes "FOO CLASS", the word is found at 4 and cut out, and the trim leaves
        // "FOO". A description that begins with the word has it at 0 and keeps it, so it is not
        // cut down to nothing.
        if (found > 0) {
            description.Delete(found, 5);
        }
        description.Trim();
        if (description == keyword) {
            return clsid;
        }
    }
    return CLSID_NULL;
}

// Accepts either a class id in braces or one of the named types, in any case. Text in braces that
// does not parse falls through to the names and ends as CLSID_NULL, as does an empty text.
CLSID ModelClassFromTableType(const ExtBSTR& type) {
    const ExtBSTR upper = Upper(type);
    CLSID named{};
    if (upper.CharAtChecked(0) == u'{' && SUCCEEDED(IIDFromString(upper.Get(), &named))) {
        return named;
    }
    for (const TableTypeClass& entry : kTableTypes) {
        if (upper == entry.type) {
            return entry.clsid;
        }
    }
    return CLSID_NULL;
}

// The root folder has a usable value before any Initialize, and the shared class list is built
// with the first locator.
CLocator::CLocator() : PropertyStore(&CLSID_Locator) {
    CountObjectLifetime("CLocator", true);
    m_rootPath = DefaultFolder();
    PresenterClassList();
}

CLocator::~CLocator() {
    try {
        // Takes maps and presenters out when the owner did not call Finalize. On a locator that is
        // not initialized it answers E_ABORT and changes nothing.
        FinalizeRemote();
    } catch (...) {
        // Nothing leaves a destructor.
    }
    CountObjectLifetime("CLocator", false);
}

HRESULT CLocator::Create(IUnknown* outer, REFIID riid, void** ppv) noexcept {
    return CreateComInstance<CLocator>(outer, riid, ppv);
}

HRESULT CLocator::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    if (riid == IID_ILocator) {
        *ppv = static_cast<ILocator*>(this);
    } else if (riid == IID_ILocatorRemote) {
        *ppv = static_cast<ILocatorRemote*>(this);
    } else if (riid == IID_IDataDictionary) {
        *ppv = static_cast<IDataDictionary*>(this);
    } else {
        return PropertyStore::QueryInterface(riid, ppv);
    }
    // The caller receives its own reference. The base class path returns earlier and is not
    // counted here.
    AddRef();
    return S_OK;
}

ULONG CLocator::AddRef() {
    return PropertyStore::AddRef();
}

ULONG CLocator::Release() {
    return PropertyStore::Release();
}

// Folders and settings

const ExtPath& CLocator::DefaultFolder() {
    // Worked out once and kept, so every later call returns the same folder even if the disk has
    // changed since. The module's folder is taken when the root directory does not exist.
    if (m_defaultFolder.Length() == 0) {
        const ExtPath root = ModuleGlobals::RootDirectory();
        m_defaultFolder = FolderExists(root) ? root : ModuleGlobals::ModuleDirectory();
    }
    return m_defaultFolder;
}

// An empty path means the root folder. The result ends in a backslash, so a search pattern can be
// appended directly.
ExtPath CLocator::ScanFolder(const ExtBSTR& path) {
    ExtPath folder(path.Length() == 0 ? ExtBSTR(m_rootPath) : path);
    folder.AddTrailingBackslash();
    return folder;
}

void CLocator::GetSectionName(ExtBSTR& name) {
    name = u"Locator";
}

// A settings file in the process folder wins. Otherwise the path in the root folder is given
// without a check, so it may name a file that does not exist. The answer depends on m_rootPath at
// the time of the call.
void CLocator::GetDefaultFilePath(ExtBSTR& path) {
    ExtPath beside = ModuleGlobals::ProcessDirectory();
    beside.Append(ExtPath(kSettingsFile));
    if (IsExistingFile(beside)) {
        path = beside;
        return;
    }
    ExtPath inRoot(m_rootPath);
    inRoot.Append(ExtPath(kSettingsFile));
    path = inRoot;
}

// Reads stem0, stem1 and so on up to the first missing or empty value. With LayerPresenter0,
// LayerPresenter1 and LayerPresenter3 set, two values come back and the last is not seen. The
// values are upper-cased, paths too, which is harmless for lookups that ignore case.
std::vector<ExtBSTR> CLocator::ReadNumberedKeys(const char16_t* stem) {
    std::vector<ExtBSTR> values;
    for (int32_t n = 0;; ++n) {
        ExtBSTR key(stem);
        key.Append(ExtBSTR(n));
        ExtBSTR value;
        ReadString(key, value);
        if (value.Length() == 0) {
            return values;
        }
        values.push_back(Upper(value));
    }
}

// The two flags choose which halves run. InsertDefaultLayerPresenters clears m_bMaps and
// InsertDefaultMaps clears m_bPresenters around their StreamInitNew call. A failure in one half
// does not keep the other from running.
void CLocator::LoadProperties() {
    if (!m_bInitialized) {
        return;
    }
    if (m_bMaps) {
        try {
            InsertConfiguredMaps();
        } catch (...) {
            // The maps half ends silently.
        }
    }
    if (m_bPresenters) {
        try {
            InsertConfiguredPresenters();
        } catch (...) {
            // The presenter half ends silently.
        }
    }
    // Pairing needs both sides, so it is done here only when both halves ran. When they run
    // separately, Initialize pairs once at the end.
    if (m_bMaps && m_bPresenters) {
        LocateLayerModels(nullptr, nullptr, nullptr);
    }
}

namespace {

// A configured layer presenter that cannot be created: the log says why, the map goes on
// without its layers.
void LogPresenterLeftOut(HRESULT created) {
    // GetErrorInfo hands over the thread's error object and clears it, so it has to be released
    // here. Without a description the log line carries just the code.
    IErrorInfo* info = nullptr;
    std::string why;
    if (GetErrorInfo(0, &info) == S_OK && info != nullptr) {
        OwnedBstr description;
        info->GetDescription(description.Out());
        info->Release();
        why = platform::base::Utf16ToUtf8(description.View());
    }
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(created));
    const std::string text = "a layer presenter cannot be created (" + std::string(code) +
                             (why.empty() ? std::string() : ": " + why) +
                             "); its layers are left out";
    LogText("CVN.KE", loglevel::Error, text.c_str());
}

} // namespace

// Replaces the presenters that are there now. Without any LayerPresenter key the whole class list
// is used. An unknown keyword stays in m_configured as CLSID_NULL, and its creation fails without
// affecting the others.
void CLocator::InsertConfiguredPresenters() {
    RemoveAllLayerPresenters();
    const std::vector<ExtBSTR> keywords = ReadNumberedKeys(u"LayerPresenter");
    m_configured.clear();
    if (keywords.empty()) {
        m_configured = PresenterClassList();
    } else {
        for (const ExtBSTR& keyword : keywords) {
            m_configured.push_back(PresenterClassFromKeyword(keyword));
        }
    }
    for (const CLSID& clsid : m_configured) {
        try {
            ComPtr<ILayerPresenter> presenter;
            // Clears what an earlier failure left on this thread, so that the log does not explain
            // this class with another one's error.
            SetErrorInfo(0, nullptr);
            const HRESULT created = CoCreateInstance(clsid, nullptr, CLSCTX_ALL,
                                                     IID_ILayerPresenter, presenter.PutVoid());
            if (FAILED(created) || presenter == nullptr) {
                // Not on this machine: skipped without a message. One that is registered and
                // cannot be created (its module or the registry unreadable) is left out with a
                // warning that says why.
                if (created != REGDB_E_CLASSNOTREG && created != E_NOINTERFACE) {
                    LogPresenterLeftOut(created);
                }
                continue;
            }
            // A presenter that the map presenter refuses is simply dropped.
            InsertLayerPresenter(presenter.Get(), m_rootPath.Get());
        } catch (...) {
            // Only this class is given up.
        }
    }
}

// Root folders are tried before single map paths. In single-map mode the first map that goes in
// ends the search.
void CLocator::InsertConfiguredMaps() {
    RemoveAllMaps();
    const std::vector<ExtBSTR> roots = ReadNumberedKeys(u"MapRootPath");
    for (const ExtBSTR& root : roots) {
        if (ScanMapRootPath(root)) {
            return;
        }
    }
    const std::vector<ExtBSTR> paths = ReadNumberedKeys(u"MapPath");
    for (const ExtBSTR& path : paths) {
        const HRESULT hr = InsertMap(path.Get());
        // S_FALSE, for a map that is already present, counts as success here too.
        if (SUCCEEDED(hr) && m_bSingleMap) {
            return;
        }
    }
    // The scan of the root folder is only for settings that name nothing. Configured paths that
    // lead to no map do not fall back to it.
    if (roots.empty() && paths.empty()) {
        ScanMapRootPath(ExtBSTR::Empty());
    }
}

// Returns true only in single-map mode, once a map is in, and tells the caller to stop. Otherwise
// each "*.geo" folder is tried, and one without a usable map is passed over.
bool CLocator::ScanMapRootPath(const ExtBSTR& folder) {
    ExtPath pattern = ScanFolder(folder);
    pattern.Append(ExtPath(u"*.geo"));
    layers::FileFinder finder(pattern, layers::kFindDirectories);
    ExtBSTR entry;
    while (finder.Next(entry)) {
        try {
            if (SUCCEEDED(InsertMap(entry.Get())) && m_bSingleMap) {
                return true;
            }
        } catch (...) {
            // The next folder.
        }
    }
    return false;
}

// ILocator

HRESULT CLocator::Initialize(IMapPresenter* mapPresenter, BSTR rootPath) {
    return com::Guarded(kSource, [&]() -> HRESULT {
        // This sets m_bInitialized, without which the steps below would refuse or do nothing.
        // Pairing comes last because it walks the presenters and maps inserted in between.
        HRESULT hr = InitializeRemote(mapPresenter, rootPath);
        if (FAILED(hr)) {
            return hr;
        }
        hr = InsertDefaultLayerPresenters();
        if (FAILED(hr)) {
            return hr;
        }
        hr = InsertDefaultMaps();
        if (FAILED(hr)) {
            return hr;
        }
        return LocateLayerModels(nullptr, nullptr, nullptr);
    });
}

HRESULT CLocator::Finalize() {
    // Layers are taken off while maps and presenters are still listed; after FinalizeRemote there
    // would be nothing left to walk. The result is not used, so the caller sees only that of
    // FinalizeRemote.
    UnlocateLayerModels(nullptr, nullptr, nullptr);
    return FinalizeRemote();
}

HRESULT CLocator::LocateLayerPresenter(ILayerPresenter* layerPresenter) {
    const HRESULT hr = InsertLayerPresenter(layerPresenter, m_rootPath.Get());
    if (FAILED(hr)) {
        return hr;
    }
    // A null map model means every map. Once the presenter is inserted the call succeeds, whatever
    // the pairing did.
    LocateLayerModels(nullptr, nullptr, layerPresenter);
    return S_OK;
}

HRESULT CLocator::UnlocateLayerPresenter(ILayerPresenter* layerPresenter) {
    return RemoveLayerPresenter(layerPresenter);
}

HRESULT CLocator::LocateMapRootPath(BSTR mapRootPath) {
    if (!m_bInitialized) {
        return E_PENDING;
    }
    return com::Guarded(kSource, [&] {
        ExtPath pattern = ScanFolder(ExtBSTR(mapRootPath));
        pattern.Append(ExtPath(u"*.geo"));
        layers::FileFinder finder(pattern, layers::kFindDirectories);
        ExtBSTR entry;
        while (finder.Next(entry)) {
            // Results for single folders are not passed on, so the call answers S_OK even when no
            // folder held a map.
            LocateMapPath(entry.Get());
            if (m_bSingleMap) {
                break; // after the first folder, whatever its result
            }
        }
        return S_OK;
    });
}

HRESULT CLocator::UnlocateMapRootPath(BSTR mapRootPath) {
    if (!m_bInitialized) {
        return E_PENDING;
    }
    return com::Guarded(kSource, [&] {
        ExtPath pattern = ScanFolder(ExtBSTR(mapRootPath));
        pattern.Append(ExtPath(u"*.geo"));
        layers::FileFinder finder(pattern, layers::kFindDirectories);
        ExtBSTR entry;
        // The walk covers the folders on disk now. A map whose folder is gone is not met here and
        // needs RemoveMap or RemoveAllMaps.
        while (finder.Next(entry)) {
            UnlocateMapPath(entry.Get());
            if (m_bSingleMap) {
                break;
            }
        }
        return S_OK;
    });
}

HRESULT CLocator::LocateMapPath(BSTR mapPath) {
    return com::Guarded(kSource, [&]() -> HRESULT {
        const HRESULT hr = InsertMap(mapPath);
        // S_FALSE also ends the call: the map was already present, so its layers are not located a
        // second time.
        if (hr != S_OK) {
            return hr;
        }
        ComPtr<IMapModel> model;
        // The model is listed under the normalised folder, so the lookup uses the same form and
        // not the caller's text.
        if (FAILED(FindMapModel(NormalizedMapPath(ExtBSTR(mapPath)), model))) {
            return E_FAIL;
        }
        return LocateLayerModels(nullptr, model.Get(), nullptr);
    });
}

HRESULT CLocator::UnlocateMapPath(BSTR mapPath) {
    return RemoveMap(mapPath);
}

// An empty root path gives a null string and S_FALSE. Otherwise the caller owns the returned
// string.
HRESULT CLocator::get_RootPath(BSTR* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_rootPath.Length() == 0 ? nullptr : SysAllocString(m_rootPath.Get());
    return m_rootPath.Length() == 0 ? S_FALSE : S_OK;
}

// ILocatorRemote

HRESULT CLocator::InitializeRemote(IMapPresenter* mapPresenter, BSTR rootPath) {
    // A second call is refused until FinalizeRemote has run, so a presenter in use is not replaced
    // with its maps still inside.
    if (m_bInitialized) {
        return E_ABORT;
    }
    return com::Guarded(kSource, [&]() -> HRESULT {
        m_presenter = mapPresenter;
        m_manager = nullptr;
        if (mapPresenter != nullptr) {
            mapPresenter->QueryInterface(IID_IMapPresenterManager, m_manager.PutVoid());
        }
        // The presenter must also offer the manager interface, through which maps are inserted and
        // removed. On this path m_bInitialized stays false, so the call can be repeated with
        // another presenter.
        if (m_presenter == nullptr || m_manager == nullptr) {
            return E_INVALIDARG;
        }
        m_bInitialized = true;
        ComPtr<IMapModel> self;
        // A presenter that is also a map model can hold one map only: itself. This one answer
        // decides how InsertMap, RemoveMapModelOfPath and the data dictionary work.
        m_bSingleMap = SUCCEEDED(mapPresenter->QueryInterface(IID_IMapModel, self.PutVoid()));
        const ExtPath root = WithoutTrailingBackslash(ExtBSTR(rootPath));
        // A root path that is empty or does not exist is replaced by the default folder and is not
        // an error.
        m_rootPath = FolderExists(root) ? root : DefaultFolder();
        return S_OK;
    });
}

HRESULT CLocator::FinalizeRemote() {
    if (!m_bInitialized) {
        return E_ABORT;
    }
    return com::Guarded(kSource, [&] {
        // The removals need m_presenter, m_manager and m_bInitialized, so these are reset last.
        // Maps go first, while the presenters are still listed and can be told to give up their
        // layers.
        RemoveAllMaps();
        RemoveAllLayerPresenters();
        m_rootPath = DefaultFolder();
        m_presenter = nullptr;
        m_manager = nullptr;
        m_bInitialized = false;
        return S_OK;
    });
}

HRESULT CLocator::InsertDefaultLayerPresenters() {
    return com::Guarded(kSource, [&] {
        // Keeps the maps half of LoadProperties out while the settings are initialized; the flag
        // is set back right after.
        m_bMaps = false;
        StreamInitNew();
        m_bMaps = true;
        return S_OK;
    });
}

HRESULT CLocator::InsertLayerPresenter(ILayerPresenter* layerPresenter, BSTR rootPath) {
    if (!m_bInitialized) {
        return E_PENDING;
    }
    if (layerPresenter == nullptr) {
        return E_INVALIDARG;
    }
    return com::Guarded(kSource, [&]() -> HRESULT {
        // Any answer but S_OK becomes E_ABORT, and the refused presenter gets no path.
        if (m_presenter->InsertLayerPresenter(layerPresenter) != S_OK) {
            return E_ABORT;
        }
        return layerPresenter->put_Path(rootPath);
    });
}

HRESULT CLocator::RemoveLayerPresenter(ILayerPresenter* layerPresenter) {
    if (!m_bInitialized) {
        return E_PENDING;
    }
    if (layerPresenter == nullptr) {
        return E_INVALIDARG;
    }
    return com::Guarded(kSource, [&] {
        // The presenter gives up its layers while it still has its path and is still listed; only
        // then is the path cleared and the presenter removed.
        UnlocateLayerModels(nullptr, nullptr, layerPresenter);
        layerPresenter->put_Path(nullptr);
        return m_presenter->RemoveLayerPresenter(layerPresenter);
    });
}

std::vector<ComPtr<IUnknown>> CLocator::LayerPresenters() {
    UnknownEnumerator walk;
    walk.ForLayerPresenters(m_presenter.Get());
    return Drain(walk);
}

std::vector<ComPtr<IUnknown>> CLocator::MapModels() {
    UnknownEnumerator walk;
    walk.ForMapModels(m_presenter.Get());
    return Drain(walk);
}

HRESULT CLocator::RemoveAllLayerPresenters() {
    if (!m_bInitialized) {
        return E_FAIL;
    }
    return com::Guarded(kSource, [&] {
        // The loop runs over a collected list, so removing presenters does not disturb it. One
        // that fails to go does not stop the rest.
        for (const ComPtr<IUnknown>& object : LayerPresenters()) {
            ComPtr<ILayerPresenter> presenter;
            if (SUCCEEDED(object->QueryInterface(IID_ILayerPresenter, presenter.PutVoid()))) {
                RemoveLayerPresenter(presenter.Get());
            }
        }
        return S_OK;
    });
}

HRESULT CLocator::InsertDefaultMaps() {
    return com::Guarded(kSource, [&] {
        m_bPresenters = false;
        StreamInitNew();
        m_bPresenters = true;
        return S_OK;
    });
}

// Compares paths without regard to case or a trailing backslash. On E_INVALIDARG out is null. A
// model that throws is skipped, so it cannot hide the ones after it.
HRESULT CLocator::FindMapModel(const ExtBSTR& path, ComPtr<IMapModel>& out) {
    out = nullptr;
    for (const ComPtr<IUnknown>& object : MapModels()) {
        try {
            ComPtr<IMapModel> model;
            if (SUCCEEDED(object->QueryInterface(IID_IMapModel, model.PutVoid())) &&
                EqualPaths(PathOf(model.Get()), path)) {
                out = model;
                return S_OK;
            }
        } catch (...) {
            // The next model.
        }
    }
    return E_INVALIDARG;
}

// S_OK means newly inserted and S_FALSE already present. LocateMapPath and put_DataDictionary rely
// on this difference to locate layers once only.
HRESULT CLocator::InsertMap(BSTR path) {
    if (!m_bInitialized) {
        return E_PENDING;
    }
    return com::Guarded(kSource, [&]() -> HRESULT {
        const ExtPath folder = NormalizedMapPath(ExtBSTR(path));
        ExtPath ini(folder);
        ini.Append(ExtPath(kMapIni));
        // A folder counts as a map only if it exists and holds "map.ini". An empty folder is
        // refused, so the file is not looked for on its own.
        if (folder.Length() == 0 || !IsExistingFile(ini)) {
            return E_INVALIDARG;
        }
        ComPtr<IMapModel> model;
        if (SUCCEEDED(FindMapModel(folder, model))) {
            return S_FALSE;
        }
        if (m_bSingleMap) {
            // The one model is reused, so its old map is taken out first. This must happen before
            // m_dataDictionary changes below, because the old value decides whether tables or
            // whole layers are unlocated.
            RemoveMapModelOfPath(ExtBSTR::Empty(), true);
            m_presenter->QueryInterface(IID_IMapModel, model.PutVoid());
            ExtPath dictionary{ExtBSTR(path)};
            dictionary.Append(ExtPath(kMapIni));
            m_dataDictionary = dictionary;
        } else {
            // Outside single-map mode each map gets a model object of its own.
            const HRESULT hr = CoCreateInstance(CLSID_ExtMapModel, nullptr, CLSCTX_ALL,
                                                IID_IMapModel, model.PutVoid());
            if (FAILED(hr)) {
                return hr;
            }
        }
        // A map whose settings cannot be read is not inserted; its error info names the file.
        if (const HRESULT read = model->put_Path(folder.Get()); FAILED(read)) {
            return read;
        }
        const HRESULT hr = m_manager->InsertMapModel(model.Get());
        // Other success codes of the manager are flattened to S_OK, which keeps S_FALSE for
        // "already present".
        return FAILED(hr) ? hr : S_OK;
    });
}

// False outside single-map mode and while no dictionary is set. A file named "Map.ini" in any case
// is a map; any other name, such as "tables.cfg", is a table list.
bool CLocator::DataDictionaryIsTableList() const {
    return m_bSingleMap && m_dataDictionary.Length() != 0 &&
           !(Upper(m_dataDictionary.GetFileName(true)) == u"MAP.INI");
}

// In single-map mode the path is ignored and the presenter's own model is meant. With remove false
// only the layers go and the model stays inserted, which is what a change to a table list needs.
HRESULT CLocator::RemoveMapModelOfPath(const ExtBSTR& path, bool remove) {
    ComPtr<IMapModel> model;
    if (m_bSingleMap) {
        m_presenter->QueryInterface(IID_IMapModel, model.PutVoid());
    } else if (FAILED(FindMapModel(path, model))) {
        return S_FALSE;
    }
    if (DataDictionaryIsTableList()) {
        // Table layers were located one by one by location, so they are taken off the same way.
        // The file is read again for this, so m_dataDictionary must still name the old list.
        LocateDataDictionaryTables(false);
    } else {
        UnlocateLayerModels(nullptr, model.Get(), nullptr);
    }
    if (!remove) {
        return S_OK;
    }
    // The model leaves the presenter before its path is cleared, and its path is what FindMapModel
    // would look it up by.
    m_manager->RemoveMapModel(model.Get());
    return model->put_Path(nullptr);
}

HRESULT CLocator::RemoveMap(BSTR path) {
    if (!m_bInitialized) {
        return E_PENDING;
    }
    return com::Guarded(kSource, [&]() -> HRESULT {
        const ExtPath folder = NormalizedMapPath(ExtBSTR(path));
        if (folder.Length() == 0) {
            // A map whose folder has gone since it was inserted (deleted, renamed, its drive
            // taken away) is still listed under its path, and is taken out all the same: else
            // no RemoveMap, RemoveAllMaps or FinalizeRemote could ever take it out of the
            // presenter, which it keeps alive with its layers. A path nobody lists stays
            // E_INVALIDARG.
            const ExtPath listed = WithoutTrailingBackslash(ExtBSTR(path));
            ComPtr<IMapModel> model;
            // In single-map mode a missing folder is refused straight away, because
            // RemoveMapModelOfPath would ignore the path and take out the map that is loaded.
            if (m_bSingleMap || listed.Length() == 0 || FAILED(FindMapModel(listed, model))) {
                return E_INVALIDARG;
            }
            return RemoveMapModelOfPath(listed, true);
        }
        return RemoveMapModelOfPath(folder, true);
    });
}

HRESULT CLocator::RemoveAllMaps() {
    if (!m_bInitialized) {
        return E_FAIL;
    }
    return com::Guarded(kSource, [&] {
        // Works on a collected list, since each RemoveMap changes the presenter's own. Failures of
        // single maps are not reported.
        for (const ComPtr<IUnknown>& object : MapModels()) {
            ComPtr<IMapModel> model;
            if (SUCCEEDED(object->QueryInterface(IID_IMapModel, model.PutVoid()))) {
                RemoveMap(PathOf(model.Get()).Get());
            }
        }
        return S_OK;
    });
}

// The server calls take no action and answer E_NOTIMPL, whatever they are given.
HRESULT CLocator::InsertDefaultServers() {
    return E_NOTIMPL;
}

HRESULT CLocator::InsertServer(BSTR) {
    return E_NOTIMPL;
}

HRESULT CLocator::RemoveServer(BSTR) {
    return E_NOTIMPL;
}

HRESULT CLocator::RemoveAllServers() {
    return E_NOTIMPL;
}

// A null argument stands for all: a null map model walks the maps, a null presenter walks the
// presenters, and the calls recurse until both are given. With two maps and three presenters, two
// nulls lead to six Locate or Unlocate calls.
HRESULT CLocator::LocatePairs(IMapModel* mapModel, ILayerPresenter* layerPresenter, bool locate) {
    if (!m_bInitialized) {
        return E_PENDING;
    }
    if (mapModel == nullptr) {
        for (const ComPtr<IUnknown>& object : MapModels()) {
            ComPtr<IMapModel> model;
            if (SUCCEEDED(object->QueryInterface(IID_IMapModel, model.PutVoid()))) {
                LocatePairs(model.Get(), layerPresenter, locate);
            }
        }
    } else if (layerPresenter != nullptr) {
        // The presenter's result is not looked at, so S_OK says that the pairs were walked, not
        // that each one worked.
        try {
            if (locate) {
                layerPresenter->Locate(mapModel);
            } else {
                layerPresenter->Unlocate(mapModel);
            }
        } catch (...) {
            // A failing presenter does not stop the pairing of the others.
        }
    } else {
        for (const ComPtr<IUnknown>& object : LayerPresenters()) {
            ComPtr<ILayerPresenter> presenter;
            if (SUCCEEDED(object->QueryInterface(IID_ILayerPresenter, presenter.PutVoid()))) {
                LocatePairs(mapModel, presenter.Get(), locate);
            }
        }
    }
    return S_OK;
}

// The text argument is not used; the two pointers alone choose the pairs. Before InitializeRemote
// the answer is E_PENDING.
HRESULT CLocator::LocateLayerModels(BSTR, IMapModel* mapModel, ILayerPresenter* layerPresenter) {
    return com::Guarded(kSource, [&] { return LocatePairs(mapModel, layerPresenter, true); });
}

HRESULT CLocator::UnlocateLayerModels(BSTR, IMapModel* mapModel, ILayerPresenter* layerPresenter) {
    return com::Guarded(kSource, [&] { return LocatePairs(mapModel, layerPresenter, false); });
}

HRESULT CLocator::get_ConnectionTimeOut(LONG*) {
    return E_NOTIMPL;
}

HRESULT CLocator::put_ConnectionTimeOut(LONG) {
    return E_NOTIMPL;
}

// IDataDictionary

HRESULT CLocator::get_DataDictionary(BSTR* pVal) {
    // Without a dictionary the caller gets a null string and still S_OK, unlike get_RootPath.
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_dataDictionary.Length() == 0 ? nullptr : SysAllocString(m_dataDictionary.Get());
    return S_OK;
}

HRESULT CLocator::put_DataDictionary(BSTR newVal) {
    // Only a single-map locator has a data dictionary. Elsewhere, and before InitializeRemote, the
    // value is ignored and the call still succeeds.
    if (!m_bSingleMap || !m_bInitialized) {
        return S_OK;
    }
    return com::Guarded(kSource, [&]() -> HRESULT {
        ExtPath path(newVal);
        path.NormalizeSlashes();
        // Compared after the slashes are normalised, so another spelling of the separators does
        // not reload the same file.
        if (path == m_dataDictionary) {
            return S_FALSE;
        }
        if (!IsExistingFile(path)) {
            return E_INVALIDARG;
        }
        if (!(Upper(path.GetFileName(true)) == u"MAP.INI")) {
            // The order matters: the old layers are unlocated by the old dictionary, then the new
            // path is stored, then its tables are located. The model itself stays in place.
            RemoveMapModelOfPath(ExtBSTR::Empty(), false);
            m_dataDictionary = path;
            LocateDataDictionaryTables(true);
            return S_OK;
        }
        // A table list leaves the map model on the folder the map came from, so that folder's
        // map would count as present and the way back to its "map.ini" would change nothing
        // while answering S_OK: the tables' map is taken out first, as for any other folder.
        ComPtr<IMapModel> current;
        const ExtPath folder = path.GetDirectory();
        if (DataDictionaryIsTableList() && SUCCEEDED(FindMapModel(folder, current))) {
            RemoveMapModelOfPath(ExtBSTR::Empty(), true);
            // InsertMap below calls RemoveMapModelOfPath again. With the dictionary emptied it no
            // longer sees a table list and does not unlocate the tables twice.
            m_dataDictionary = ExtPath();
        }
        // A map that cannot be inserted (its settings unreadable) fails the data dictionary; its
        // error info names the file.
        const HRESULT inserted = InsertMap(folder.Get());
        if (FAILED(inserted)) {
            return inserted;
        }
        // S_FALSE means the map was there with its layers, so nothing is located again.
        if (inserted == S_OK) {
            LocateLayerModels(nullptr, nullptr, nullptr);
        }
        return S_OK;
    });
}

// Locates or unlocates the tables listed in m_dataDictionary. Both directions take the same way
// through the file and the presenters, so a table is taken off by the presenter that showed it as
// long as neither has changed in between.
void CLocator::LocateDataDictionaryTables(bool locate) {
    ComPtr<IMapModel> model;
    m_presenter->QueryInterface(IID_IMapModel, model.PutVoid());
    if (model == nullptr) {
        return;
    }
    IniCache ini;
    const ExtBSTR file(m_dataDictionary);
    if (locate) {
        // The name is preset before the read. Naming and inserting the model belong to locating
        // only; unlocating leaves both alone.
        ExtBSTR name(u"Karte");
        ini.ReadString(file, ExtBSTR(u"GeoDb-General"), ExtBSTR(u"MapName"), name);
        model->put_VisibleName(name.Get());
        m_manager->InsertMapModel(model.Get());
    }
    const int32_t stated = ini.ReadInt(file, ExtBSTR(u"GeoDb-Tables"), ExtBSTR(u"NumTables"), 0);
    if (stated > kMaxDataDictionaryTables) {
        const std::string text =
            std::string(ExtBSTR(file).ToNarrow()) + ": NumTables=" + std::to_string(stated) +
            " is above the limit of " + std::to_string(kMaxDataDictionaryTables) +
            "; only that many tables are read";
        LogText("CVN.KE", loglevel::Warning, text.c_str());
    }
    // Zero or a negative number gives no pass, because the numbering starts at 1.
    const int32_t count = std::min(stated, kMaxDataDictionaryTables);
    const std::vector<ComPtr<IUnknown>> presenters = LayerPresenters();
    for (int32_t i = 1; i <= count; ++i) {
        ExtBSTR tableKey(u"Table");
        tableKey.Append(ExtBSTR(i));
        ExtBSTR table;
        // A gap in the numbers is stepped over, unlike in ReadNumberedKeys: with Table1 and Table3
        // and a count of 3, both are read.
        if (!ini.ReadString(file, ExtBSTR(u"GeoDb-Tables"), tableKey, table)) {
            continue; // no table under this number
        }
        // "Table1=Roads" leads to the section "GeoDb-Roads", which holds that table's location and
        // type.
        ExtBSTR section(u"GeoDb-");
        section.Append(table);
        ExtBSTR location;
        // The preset type is none of the named ones, so it gives CLSID_NULL as the model class.
        ExtBSTR type(u"GeoDB");
        ini.ReadString(file, section, ExtBSTR(u"Location"), location);
        ini.ReadString(file, section, ExtBSTR(u"TableType"), type);
        const CLSID modelClass = ModelClassFromTableType(type);
        for (const ComPtr<IUnknown>& object : presenters) {
            // A presenter that throws does not reach the break, so the next one with the same
            // model class is tried. HRESULT failures are not checked and do end the search.
            try {
                ComPtr<ILayerPresenter> presenter;
                CLSID presenterClass = CLSID_NULL;
                if (FAILED(object->QueryInterface(IID_ILayerPresenter, presenter.PutVoid())) ||
                    FAILED(presenter->get_LayerModelCLSID(&presenterClass)) ||
                    presenterClass != modelClass) {
                    continue;
                }
                if (locate) {
                    presenter->LocateLayerModel(model.Get(), location.Get());
                } else {
                    presenter->UnlocateLayerModel(model.Get(), location.Get());
                }
                break; // no other presenter is asked for this table
            } catch (...) {
                // This presenter is skipped.
            }
        }
    }
}

} // namespace maps
