// The geocoder's reference tables: loading them through the kernel's Locator, the client
// methods that list, set and add them, and the selection of one table for a search.

#include "common/bstr/ExtPath.h"
#include "geocoder/FileFinder.h"
#include "geocoder/GeoText.h"
#include "geocoder/Geocoder.h"
#include "geocoder/GeocoderReport.h"
#include "geocoder/TableSelector.h"
#include "interfaces/kernel/LocatingEngineInterfaces.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/EnumUnknown.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/QuietGuard.h"
#include "platform/com/SafeArray.h"
#include "platform/fs/FileSystem.h"

namespace geocoder {
namespace {

constexpr int32_t kTraceLevel = 300;

// Takes over a BSTR that a kernel method returned.
ExtBSTR TakeText(BSTR text) {
    const OwnedBstr owned = OwnedBstr::Adopt(text);
    return ToExt(owned.View());
}

// The first layer model of the map's town layer class, or null.
ComPtr<IUnknown> FirstTownLayer(IMapModel* map) {
    // A failed enumeration and a map without a town layer both give null, so a caller that wants
    // the reason has to read the thread's error info.
    ComPtr<IEnumUnknown> layers;
    if (FAILED(map->EnumLayerModels(CLSID_TownModel, nullptr, layers.ReleaseAndGetAddressOf())) ||
        !layers) {
        return nullptr;
    }
    ComPtr<IUnknown> first;
    ULONG fetched = 0;
    if (layers->Next(1, first.ReleaseAndGetAddressOf(), &fetched) != S_OK || fetched != 1) {
        return nullptr;
    }
    return first;
}

// The upper-cased map folder of a SetMap text: a "\MAP.INI" file name dropped, separators as
// "\", blanks trimmed and one trailing "\" removed.
ExtBSTR MapFolderOf(BSTR text) {
    // Traced: "C:\Maps\Town\map.ini " becomes "C:\MAPS\TOWN\MAP.INI ", then "C:\MAPS\TOWN " and at
    // last "C:\MAPS\TOWN". Upper-casing comes first because the search for the file name is
    // case-sensitive.
    std::u16string folder = Upper(ToU16(ExtBSTR(text)));
    const size_t mapIni = folder.find(u"\\MAP.INI");
    if (mapIni != std::u16string::npos) {
        folder.erase(mapIni, std::char_traits<char16_t>::length(u"\\MAP.INI"));
    }
    for (char16_t& c : folder) {
        if (c == u'/') {
            c = u'\\';
        }
    }
    // Trimming follows the removal of the file name, so blanks that stood behind it go too. A text
    // of blanks alone gives an empty folder, which LoadMapTownTable answers with the default maps.
    const size_t first = folder.find_first_not_of(u' ');
    folder = first == std::u16string::npos
                 ? std::u16string()
                 : folder.substr(first, folder.find_last_not_of(u' ') - first + 1);
    if (!folder.empty() && folder.back() == u'\\') {
        folder.pop_back();
    }
    return ToExt(folder);
}

// The description of the calling thread's error info, taken out of its slot; empty when none.
ExtBSTR ThreadErrorText() {
    // GetErrorInfo empties the slot and hands over its reference, hence the Release below; a
    // second call in a row finds nothing. The text only belongs to a certain kernel call if the
    // slot was cleared just before that call, as LoadMapTownTable does with SetErrorInfo(0,
    // nullptr).
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || info == nullptr) {
        return ExtBSTR();
    }
    BSTR description = nullptr;
    info->GetDescription(&description);
    info->Release();
    const OwnedBstr text = OwnedBstr::Adopt(description);
    return ToExt(text.View());
}

} // namespace

// Lists the folder instead of asking for its attributes, so a folder that exists but cannot be
// read is told apart from a missing one. Both return false; only the unreadable one fills the
// optional unreadable text, and a missing folder or an empty path leaves it untouched.
bool CGeocoder::FolderExists(const ExtBSTR& path, ExtBSTR* unreadable) {
    if (path.Length() == 0) {
        return false;
    }
    // AddTrailingBackslash turns the separators into backslashes and trims the blanks.
    ExtPath pattern(path);
    pattern.AddTrailingBackslash();
    pattern.ExtBSTR::Append(ExtBSTR(u"*"));
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW(pattern.PtrAt(0), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        // The error code is read before anything else runs, since building the text below could
        // overwrite it.
        const DWORD error = GetLastError();
        if (unreadable != nullptr && error != ERROR_FILE_NOT_FOUND &&
            error != ERROR_PATH_NOT_FOUND) {
            *unreadable = path + ExtBSTR(error == ERROR_TOO_MANY_OPEN_FILES
                                             ? u": cannot be listed: too many open files"
                                             : u": cannot be listed");
        }
        return false;
    }
    bool found = false;
    // FindFirstFileW has already delivered one entry, so it is tested before the next is fetched.
    // In an ordinary folder the "." entry is a directory, so a folder without subfolders counts as
    // existing.
    do {
        found = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    } while (!found && FindNextFileW(search, &entry));
    FindClose(search);
    return found;
}

// The folders of the settings are tried in order and the first that yields a table ends the
// search, so later ones are not loaded. The flag is set even when no table was found: later calls
// then return at once and do not repeat a slow, failing load. ResetMaps clears it.
void CGeocoder::EnsureReferenceTables() {
    if (m_bRefTablesLoaded) {
        return;
    }
    for (const ExtBSTR& folder : m_Settings.m_RefTableFolders) {
        LoadTownTableFolder(folder);
        if (!m_RefTables.empty()) {
            break;
        }
    }
    if (m_RefTables.empty()) {
        // An empty folder never passes FolderExists, so this call inserts the default maps.
        LoadMapTownTable(ExtBSTR::Empty());
    }
    m_bRefTablesLoaded = true;
}

// Adds at most one table per call and returns no result: callers look at m_RefTables, and a
// recorded reason for failure is in m_strTownLayerFailure. The steps build on each other: the town
// presenter is inserted first, then the map, then the town layer of each listed map is looked for.
void CGeocoder::LoadMapTownTable(const ExtBSTR& folder) {
    ComPtr<ILayerPresenter> presenter;
    SetErrorInfo(0, nullptr);
    if (FAILED(CoCreateInstance(CLSID_TownPresenter, nullptr, CLSCTX_ALL, IID_ILayerPresenter,
                                presenter.PutVoid())) ||
        !presenter) {
        const ExtBSTR why = ThreadErrorText();
        m_strTownLayerFailure = ExtBSTR(u"the town presenter cannot be created") +
                                (why.Length() > 0 ? ExtBSTR(u": ") + why : ExtBSTR());
        LogGeocoderText(kTraceLevel, ExtBSTR(u"TownPresenter could not be created."));
        return;
    }
    if (FAILED(m_pLocator->InsertLayerPresenter(presenter.Get(), nullptr))) {
        LogGeocoderText(kTraceLevel, ExtBSTR(u"TownPresenter could not be inserted."));
        return;
    }
    // A map folder that cannot be listed is not replaced by the default maps; a map that cannot
    // be inserted (its class not created) says why.
    ExtBSTR unreadable;
    SetErrorInfo(0, nullptr);
    HRESULT inserted = S_OK;
    // Three cases: a folder that can be listed is inserted as a map, an unreadable one ends the
    // load with its reason, and a missing or empty one falls back to the default maps.
    if (FolderExists(folder, &unreadable)) {
        inserted = m_pLocator->InsertMap(folder.Get());
    } else if (unreadable.Length() > 0) {
        m_strTownLayerFailure = unreadable;
        return;
    } else {
        inserted = m_pLocator->InsertDefaultMaps();
    }
    // A failed insert is recorded but does not end the load, because the walk below covers every
    // map the manager lists, including those inserted earlier.
    if (FAILED(inserted)) {
        m_strTownLayerFailure = ThreadErrorText();
    }
    ComPtr<IMapPresenterManager> manager;
    ComPtr<IEnumUnknown> maps;
    if (FAILED(m_pMapPresenter.As(&manager)) ||
        FAILED(manager->EnumMapModels(maps.ReleaseAndGetAddressOf())) || !maps) {
        m_strTownLayerFailure = ThreadErrorText();
        return;
    }
    for (;;) {
        ComPtr<IUnknown> item;
        ULONG fetched = 0;
        if (maps->Next(1, item.ReleaseAndGetAddressOf(), &fetched) != S_OK || fetched != 1) {
            return;
        }
        ComPtr<IMapModel> map;
        if (FAILED(item.As(&map))) {
            continue;
        }
        // A town layer that cannot be opened is left out of the map: its error info says why.
        SetErrorInfo(0, nullptr);
        if (FAILED(m_pLocator->LocateLayerModels(nullptr, map.Get(), nullptr))) {
            continue;
        }
        BSTR mapName = nullptr;
        map->get_VisibleName(&mapName);
        const ExtBSTR mapText = TakeText(mapName);
        const ComPtr<IUnknown> town = FirstTownLayer(map.Get());
        if (town) {
            ComPtr<ILayerModel> layer;
            BSTR layerName = nullptr;
            if (SUCCEEDED(town.As(&layer))) {
                layer->get_VisibleName(&layerName);
            }
            // A layer "Towns" in a map "Europe" gives the table name "Towns - Europe".
            // InsertReferenceTable compares this name with the existing tables, and
            // FindReferenceTable matches selectors against it.
            const ExtBSTR name = TakeText(layerName) + ExtBSTR(u" - ") + mapText;
            // InsertReferenceTable returns silently when the name is already taken, so only a
            // grown list shows that this map became a new table.
            const size_t tables = m_RefTables.size();
            try {
                InsertReferenceTable(name, town.Get());
            } catch (const CGeocodeError& error) {
                // A town layer without a search ends this attach like any kernel failure.
                LogGeocoderText(kTraceLevel, error.Text());
                return;
            }
            if (m_RefTables.size() > tables) {
                return;
            }
            // The map is a table already. The kernel lists the maps in the order they were
            // inserted, so a map just inserted for a selector's folder comes after every map
            // loaded before: ending the walk here would never reach it.
            continue;
        }
        // The reason is taken out of the slot before the calls below can replace it. Unlocating
        // then undoes the LocateLayerModels call made above for this map.
        m_strTownLayerFailure = ThreadErrorText();
        LogGeocoderText(kTraceLevel,
                        ExtBSTR(u"No towntable found in ") + folder + ExtBSTR(u". Map rejected."));
        m_pLocator->UnlocateLayerModels(nullptr, map.Get(), nullptr);
    }
}

// Each subfolder whose name matches "*.geo" is treated as a map folder: for "D:\Data" the finder
// looks for "D:\Data\*.geo".
void CGeocoder::LoadTownTableFolder(const ExtBSTR& folder) {
    CFileFinder finder(folder + ExtBSTR(u"\\*.geo"), CFileFinder::kFolders);
    ExtBSTR townTableFolder;
    while (finder.Next(townTableFolder)) {
        LoadMapTownTable(townTableFolder);
        if (!m_RefTables.empty()) {
            return;
        }
    }
}

// Accepts either an object that offers the locating engine itself, such as a town layer, or a map
// model, whose first town layer is then used. The first table of a name wins: a later one that
// matches is dropped without an error.
void CGeocoder::InsertReferenceTable(const ExtBSTR& name, IUnknown* object) {
    for (const auto& table : m_RefTables) {
        if (TableMatches(table->m_strName, name)) {
            return;
        }
    }
    ComPtr<IUnknown> provider(object);
    ComPtr<_ILocatingEngineProvider> engine;
    // A null object skips both queries, leaves engine empty and so ends in the E_NOINTERFACE error
    // below.
    if (object != nullptr &&
        FAILED(object->QueryInterface(IID__ILocatingEngineProvider, engine.PutVoid()))) {
        ComPtr<IMapModel> map;
        if (SUCCEEDED(object->QueryInterface(IID_IMapModel, map.PutVoid())) && map) {
            // The provider is replaced along with the engine, so the table is built on the town
            // layer and not on the map.
            provider = FirstTownLayer(map.Get());
            if (provider) {
                provider->QueryInterface(IID__ILocatingEngineProvider, engine.PutVoid());
            }
        }
    }
    if (!engine) {
        throw CGeocodeError(E_NOINTERFACE,
                            ExtBSTR(u"The reference table ") + name +
                                ExtBSTR(u" does not support any of the required interfaces"));
    }
    // Tables are only appended here, so an index returned by FindReferenceTable stays valid until
    // ResetMaps clears the list.
    m_RefTables.push_back(std::make_unique<CRefTable>(name, provider.Get(), this));
}

// The names are collected in table order, so the index found among them is also the index into
// m_RefTables; a negative one means no match. An empty list triggers the default load, which the
// flag in EnsureReferenceTables keeps from being repeated.
int32_t CGeocoder::FindReferenceTable(const VARIANT& selector) {
    if (m_RefTables.empty()) {
        EnsureReferenceTables();
    }
    std::vector<ExtBSTR> names;
    names.reserve(m_RefTables.size());
    for (const auto& table : m_RefTables) {
        names.push_back(table->m_strName);
    }
    return FindTableIndex(names, selector);
}

// Looks among the loaded tables first and loads the folders named by the selector only when that
// fails, then looks once more. The result is still negative when the second look fails, which
// callers must check before indexing. It takes no lock itself.
int32_t CGeocoder::SelectReferenceTable(const VARIANT& selector) {
    const int32_t index = FindReferenceTable(selector);
    if (index >= 0) {
        return index;
    }
    for (const ExtBSTR& folder : SelectorFolders(selector)) {
        LoadTownTableFolder(folder);
    }
    return FindReferenceTable(selector);
}

HRESULT CGeocoder::GetReferenceTables(VARIANT* referenceTables) {
    if (referenceTables == nullptr) {
        return E_POINTER;
    }
    const std::lock_guard<std::recursive_mutex> lock(m_SearchLock);
    return GeocoderReported(
        u"GetReferenceTables: ", u"Unknown error in GetReferenceTables", IID_IGeocoder, [&] {
            EnsureReferenceTables();
            // One element per table, counted from 0; without tables the host gets an empty array,
            // not an error.
            SAFEARRAY* names =
                SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(m_RefTables.size()));
            if (names == nullptr) {
                throw CGeocodeError(E_OUTOFMEMORY, ExtBSTR(u"There is not enought memory for the "
                                                           u"referencetable list"));
            }
            for (LONG i = 0; i < static_cast<LONG>(m_RefTables.size()); ++i) {
                const ExtBSTR& name = m_RefTables[static_cast<size_t>(i)]->m_strName;
                VARIANT element;
                VariantInit(&element);
                element.vt = VT_BSTR;
                // The element only borrows the table's string. SafeArrayPutElement stores its own
                // copy, so the element must not be cleared: that would free the name the table
                // still uses.
                element.bstrVal = name.Get();
                SafeArrayPutElement(names, &i, &element);
            }
            // The host's variant is written only once the array is complete, and its earlier
            // content is overwritten, not released. From here the array belongs to the host.
            VariantInit(referenceTables);
            referenceTables->vt = VT_ARRAY | VT_VARIANT;
            referenceTables->parray = names;
            return S_OK;
        });
}

// The tables rest on town layers of the maps, so they are dropped before the kernel removes maps
// and presenters. The loaded flag is cleared only after both removals succeeded.
bool CGeocoder::ResetMaps() {
    m_RefTables.clear();
    m_strTownLayerFailure = ExtBSTR();
    if (FAILED(m_pLocator->RemoveAllMaps()) || FAILED(m_pLocator->RemoveAllLayerPresenters())) {
        return false;
    }
    m_bRefTablesLoaded = false;
    return true;
}

HRESULT CGeocoder::SetMap(VARIANT varMap) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        const std::lock_guard<std::recursive_mutex> lock(m_SearchLock);
        if (varMap.vt == VT_BSTR) {
            if (!ResetMaps()) {
                return E_FAIL;
            }
            // The host's text is kept as it was given; only the load uses the normalised folder.
            m_strMapFolder = ToExt(com::BstrView(varMap.bstrVal));
            LoadMapTownTable(MapFolderOf(varMap.bstrVal));
        } else if (varMap.vt == VT_UNKNOWN || varMap.vt == VT_DISPATCH) {
            IUnknown* object = varMap.vt == VT_UNKNOWN ? varMap.punkVal : varMap.pdispVal;
            ComPtr<IMapModel> map;
            // The object is checked before ResetMaps, so an unsuitable argument leaves the current
            // maps and tables in place.
            if (object == nullptr || FAILED(object->QueryInterface(IID_IMapModel, map.PutVoid())) ||
                !map) {
                return E_INVALIDARG;
            }
            if (!ResetMaps()) {
                return E_FAIL;
            }
            m_strMapFolder = ExtBSTR();
            // The map model becomes the only table: the default tables are not loaded first,
            // so a search without a selector uses this map.
            GeocoderReported(u"AddReferenceTable: ", u"Unknown error in AddReferenceTable",
                             IID_IGeocoderAdmin, [&] {
                                 // The list is empty after ResetMaps, so the fixed name cannot
                                 // meet an existing table.
                                 InsertReferenceTable(ExtBSTR(kSingleMapTable), map.Get());
                                 return S_OK;
                             });
        } else {
            return E_INVALIDARG;
        }
        // When no table was attached the flag stays false, and the next EnsureReferenceTables goes
        // through the settings folders and then the default maps.
        m_bRefTablesLoaded = !m_RefTables.empty();
        return S_OK;
    });
}

HRESULT CGeocoder::AddReferenceTable(BSTR refTableName, IUnknown* refTable) {
    const std::lock_guard<std::recursive_mutex> lock(m_SearchLock);
    return GeocoderReported(u"AddReferenceTable: ", u"Unknown error in AddReferenceTable",
                            IID_IGeocoderAdmin, [&] {
                                // The default tables are loaded first, so the host's table joins
                                // them at the end of the list, whereas SetMap replaces them.
                                // Loading later would not happen at all once the list holds a
                                // table, as FindReferenceTable loads only into an empty one.
                                EnsureReferenceTables();
                                if (refTable == nullptr) {
                                    ReportGeocoderError(ExtBSTR(u"Invalid pointer in "
                                                                u"AddReferenceTable: refTable == "
                                                                u"NULL"),
                                                        IID_IGeocoderAdmin);
                                    return E_INVALIDARG;
                                }
                                InsertReferenceTable(ExtBSTR(refTableName), refTable);
                                return S_OK;
                            });
}

} // namespace geocoder
