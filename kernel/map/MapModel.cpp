/*
 * Loads a map's settings from its map.ini and keeps the layer models and map views of that map
 * connected. put_Path fills the cached fields that the getters later hand out. InsertLayerModel
 * and InsertMapView each walk the other list and send each usable pair through ConnectLayerView,
 * while the remove operations find the layer views through the map view and take them apart again.
 * A presenter has to be set before InsertLayerModel, because it supplies the layer presenters and,
 * where it offers IMapEvents, the listener. It sits behind a mutex of its own, apart from the two
 * list locks.
 */
#include "kernel/map/MapModel.h"

#include "common/component/ComponentHelpers.h"
#include "common/component/ObjectLifetime.h"
#include "interfaces/map/LanguageId.h"
#include "kernel/layers/EnumUnknown.h"
#include "platform/base/Environment.h"
#include "platform/base/Utf.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/Guard.h"
#include "platform/com/OwnedBstr.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <string>

namespace maps {
namespace {

// The two sources differ just in the interface ID. Methods of IMapModel pass the first to
// com::Guarded and the map-view methods pass the second, so a reported error names the interface
// it came through.
const com::ErrorSource kModelSource{IID_IMapModel, u"Cartavion5.Kernel.MapModel", E_FAIL};
const com::ErrorSource kManagerSource{IID_IMapModelManager, u"Cartavion5.Kernel.MapModel", E_FAIL};

const OLECHAR* const kMapIni = u"map.ini";
const OLECHAR* const kModelSection = u"MapModel";
const OLECHAR* const kViewSection = u"MapView";

// Trimmed of spaces and upper-cased unit by unit.
ExtBSTR NameKey(BSTR name) {
    ExtBSTR key(name);
    key.Trim();
    // A null key is replaced by an empty literal, because std::u16string must not be built from a
    // null pointer.
    std::u16string units(key.Get() == nullptr ? u"" : key.Get(), static_cast<size_t>(key.Length()));
    // One unit in gives one unit out, so mappings that lengthen the text do not happen: "straße"
    // and "STRASSE" remain different names.
    for (char16_t& unit : units) {
        unit = static_cast<char16_t>(std::towupper(static_cast<wint_t>(unit)));
    }
    return ExtBSTR(units.c_str());
}

ExtBSTR NameOf(ILayerModel* model) {
    OwnedBstr text;
    model->get_Name(text.Out());
    return ExtBSTR(text.Get());
}

// Keeps null and empty apart: a text without a buffer gives a null BSTR, an empty text with a
// buffer gives an allocated empty string.
HRESULT CopyOut(const ExtBSTR& text, BSTR* out) {
    *out = text.Length() == 0 && text.Get() == nullptr ? nullptr : SysAllocString(text.Get());
    return S_OK;
}

// The objects of an enumeration, referenced.
std::vector<ComPtr<IUnknown>> Drain(IEnumUnknown* enumerator) {
    // The whole enumeration is collected before the caller acts on it, so callers can remove layer
    // views or interactors from a map view without disturbing their own walk.
    std::vector<ComPtr<IUnknown>> objects;
    if (enumerator == nullptr) {
        return objects;
    }
    IUnknown* object = nullptr;
    ULONG fetched = 0;
    while (enumerator->Next(1, &object, &fetched) == S_OK && fetched == 1) {
        // Attach takes over the reference that Next already added. Assigning the pointer instead
        // would add a second one that nobody releases.
        objects.emplace_back().Attach(object);
    }
    return objects;
}

// Takes one layer view out of a map view, its layer model and its map view link.
void DetachLayerView(IMapViewManager* viewManager, ILayerView* layerView) {
    viewManager->RemoveLayerView(layerView);
    const ComPtr<ILayerModel> model = GetLayerModel(layerView);
    // A self-viewing layer model has no ILayerModelManager and keeps no list of layer views, so
    // for it this step is skipped.
    ComPtr<ILayerModelManager> managed;
    if (model != nullptr &&
        SUCCEEDED(model->QueryInterface(IID_ILayerModelManager, managed.PutVoid()))) {
        managed->RemoveLayerView(layerView);
    }
    // The link is cut last, so the map view and the layer model both drop the layer view while it
    // still knows its map view.
    layerView->put_MapView(nullptr);
}

} // namespace

// Null counts as an empty name. " Roads" and "ROADS " both reduce to the key "ROADS" and are
// equal; null and a name of blanks both reduce to the empty key.
bool EqualNames(BSTR first, BSTR second) {
    return NameKey(first) == NameKey(second);
}

bool SameObject(IUnknown* first, IUnknown* second) {
    if (first == nullptr || second == nullptr) {
        return first == second;
    }
    // One COM object may hand out different pointers for different interfaces, but its IUnknown
    // pointer is the same on every query. Comparing those gives the object's identity.
    ComPtr<IUnknown> a;
    ComPtr<IUnknown> b;
    first->QueryInterface(IID_IUnknown, a.PutVoid());
    second->QueryInterface(IID_IUnknown, b.PutVoid());
    // If both queries fail, a and b are both null; the null test keeps that from counting as a
    // match.
    return a != nullptr && a == b;
}

CMapModel::CMapModel() {
    CountObjectLifetime("CMapModel", true);
}

CMapModel::~CMapModel() {
    CountObjectLifetime("CMapModel", false);
}

HRESULT CMapModel::Create(IUnknown* outer, REFIID riid, void** ppv) noexcept {
    return CreateComInstance<CMapModel>(outer, riid, ppv);
}

// Returns a counted copy, so the presenter stays alive for the caller even if put_MapPresenter
// replaces it meanwhile. The mutex is not recursive and must not be held while calling into the
// presenter, which may call back into this model.
ComPtr<IMapPresenter> CMapModel::Presenter() const {
    std::lock_guard guard(m_presenterMutex);
    return m_presenter;
}

ComPtr<IMapEvents> CMapModel::PresenterEvents() const {
    ComPtr<IMapEvents> events;
    const ComPtr<IMapPresenter> presenter = Presenter();
    if (presenter != nullptr) {
        presenter->QueryInterface(IID_IMapEvents, events.PutVoid());
    }
    return events;
}

// Properties

HRESULT CMapModel::get_Path(BSTR* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = nullptr;
    return com::Guarded(kModelSource, [&] {
        CopyOut(m_path, pVal);
        return m_path.Length() == 0 ? S_FALSE : S_OK;
    });
}

HRESULT CMapModel::put_Path(BSTR newVal) {
    return com::Guarded(kModelSource, [&] {
        // The path is stored first because ReadMapIni builds the file name from m_path. An empty
        // path loads nothing.
        m_path = ExtPath(newVal);
        if (m_path.Length() != 0) {
            ReadMapIni();
        }
        return S_OK;
    });
}

// Both checks that can report an unreadable file come before the first write to the extent and the
// numbers, so such a failure leaves those members as they were.
void CMapModel::ReadMapIni() {
    ExtPath file(m_path);
    file.Append(ExtPath(kMapIni));
    // A map.ini that is there and cannot be read is no map without settings: the map does not
    // open (with its name and extent made up), and the failure names the file.
    const auto unreadable = [&](const std::string& reason) {
        const char16_t* units = file.Get() != nullptr ? file.Get() : u"";
        throw com::SystemError(E_FAIL, platform::base::Utf16ToUtf8(std::u16string_view(units)) +
                                           ": cannot be read: " + reason);
    };
    // A false result with a LoadError of 0 is let through; that is how a folder without a map.ini
    // still opens, with default values.
    if (!m_ini.Load(file) && m_ini.LoadError() != 0) {
        unreadable(platform::base::SystemErrorText(m_ini.LoadError()));
    }
    // The visible names are loaded by a separate object with its own error code. Success of m_ini
    // says nothing about this load, so it is checked on its own.
    const DWORD names =
        m_visibleName.Load(file, ExtBSTR(kModelSection), ExtBSTR(u"VisibleName"), ExtBSTR::Empty());
    if (names != ERROR_SUCCESS) {
        unreadable(names == ERROR_TOO_MANY_OPEN_FILES ? "Too many open files"
                                                      : "error " + std::to_string(names));
    }

    // Each map starts from no extent: a model that is given another folder must not keep the
    // previous map's rectangle. Within the load, a missing field keeps the empty value.
    ExtBSTR text;
    RECT rect = kEmptyTotalRect;
    if (m_ini.ReadString(file, ExtBSTR(kViewSection), ExtBSTR(u"TotalRect"), text)) {
        rect = text.ToRect(u',', rect);
    }
    // Clamps the extent to the world. The vertical axis grows upwards, hence min for top and max
    // for bottom. A left of -30000000 becomes -20015087. The empty rectangle passes through
    // unchanged: max(2147483647, -20015087) keeps its left, min(-2147483648, 20015087) keeps its
    // right, and the same holds for bottom and top.
    m_totalRect.left = std::max(rect.left, kWorldRect.left);
    m_totalRect.top = std::min(rect.top, kWorldRect.top);
    m_totalRect.right = std::min(rect.right, kWorldRect.right);
    m_totalRect.bottom = std::max(rect.bottom, kWorldRect.bottom);

    const ExtBSTR section(kModelSection);
    // The default here is 0, not the initial -1. After a load an absent ID therefore reads as 0
    // with S_OK, and S_FALSE is left for a model that has loaded nothing or a file that says -1.
    m_nID = m_ini.ReadInt(file, section, ExtBSTR(u"ID"), 0);
    m_nVersionMajor = m_ini.ReadInt(file, section, ExtBSTR(u"Version.Major"), 0);
    m_nVersionMinor = m_ini.ReadInt(file, section, ExtBSTR(u"Version.Minor"), 0);
    m_nReleaseDay = m_ini.ReadInt(file, section, ExtBSTR(u"Release.Day"), 0);
    m_nReleaseMonth = m_ini.ReadInt(file, section, ExtBSTR(u"Release.Month"), 0);
    m_nReleaseYear = m_ini.ReadInt(file, section, ExtBSTR(u"Release.Year"), 0);
}

HRESULT CMapModel::get_VisibleName(BSTR* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = nullptr;
    return com::Guarded(kModelSource, [&] {
        ComPtr<ILanguageID> language;
        const ComPtr<IMapPresenter> presenter = Presenter();
        LONG languageId = 0;
        // Without a presenter language (or when it cannot be read) the map's name serves.
        if (presenter == nullptr ||
            FAILED(presenter->QueryInterface(IID_ILanguageID, language.PutVoid())) ||
            FAILED(language->get_GuiLanguageID(&languageId))) {
            return get_Name(pVal);
        }
        // A LANGID has 16 bits, so the upper half of the LONG is masked off: 0x00010407 gives
        // 0x0407.
        const ExtBSTR text = m_visibleName.GetText(static_cast<LANGID>(languageId & 0xFFFF));
        // No text for this language falls back to the map's name, whose S_FALSE for an empty name
        // is passed on as well.
        if (text.Length() == 0) {
            return get_Name(pVal);
        }
        *pVal = SysAllocString(text.Get());
        return S_OK;
    });
}

HRESULT CMapModel::put_VisibleName(BSTR newVal) {
    return com::Guarded(kModelSource, [&] {
        ComPtr<ILanguageID> language;
        const ComPtr<IMapPresenter> presenter = Presenter();
        LONG languageId = 0;
        // Unlike the getter there is no fallback here: a text can be stored just under a known
        // language, so without one the call ends with E_ABORT and changes nothing.
        if (presenter == nullptr ||
            FAILED(presenter->QueryInterface(IID_ILanguageID, language.PutVoid())) ||
            FAILED(language->get_GuiLanguageID(&languageId))) {
            return E_ABORT;
        }
        ExtBSTR text(newVal);
        m_visibleName.SetText(static_cast<LANGID>(languageId & 0xFFFF), text, false);
        return S_OK;
    });
}

HRESULT CMapModel::get_Name(BSTR* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = nullptr;
    return com::Guarded(kModelSource, [&] {
        // The name is not stored but taken from the path on each call, so it follows put_Path. An
        // empty name is still handed out as an allocated string, together with S_FALSE.
        const ExtPath name = m_path.GetFileName(false);
        *pVal = SysAllocString(name.Get() == nullptr ? u"" : name.Get());
        return name.Length() == 0 ? S_FALSE : S_OK;
    });
}

HRESULT CMapModel::get_TotalRect(RECT* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_totalRect;
    // The rectangle is handed out in both cases; S_FALSE marks one that is inverted on either
    // axis. This also catches an extent wholly outside the world: left 30000000 and right 40000000
    // are clamped to 30000000 and 20015087, so left > right. Equal edges still count as an extent.
    return (m_totalRect.left > m_totalRect.right || m_totalRect.bottom > m_totalRect.top) ? S_FALSE
                                                                                          : S_OK;
}

HRESULT CMapModel::get_ID(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_nID;
    return m_nID == -1 ? S_FALSE : S_OK;
}

HRESULT CMapModel::get_Version(LONG* pMajor, LONG* pMinor) {
    if (pMajor == nullptr || pMinor == nullptr) {
        return E_POINTER;
    }
    *pMajor = m_nVersionMajor;
    *pMinor = m_nVersionMinor;
    // One part at -1 is enough for S_FALSE, though both values are handed out.
    return (m_nVersionMajor == -1 || m_nVersionMinor == -1) ? S_FALSE : S_OK;
}

HRESULT CMapModel::get_ReleaseDate(LONG* day, LONG* month, LONG* year) {
    if (day == nullptr || month == nullptr || year == nullptr) {
        return E_POINTER;
    }
    *day = m_nReleaseDay;
    *month = m_nReleaseMonth;
    *year = m_nReleaseYear;
    return (m_nReleaseDay == -1 || m_nReleaseMonth == -1 || m_nReleaseYear == -1) ? S_FALSE : S_OK;
}

HRESULT CMapModel::get_SubMaps(BSTR* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = nullptr;
    return S_OK;
}

// Layer models

ComPtr<ILayerPresenter> CMapModel::FindLayerPresenter(IMapPresenter* presenter,
                                                      ILayerModel* model) {
    // The class ID is the only link between a layer model and its layer presenter, so a model that
    // cannot name its class matches nothing.
    CLSID modelClass = CLSID_NULL;
    if (FAILED(model->get_ClassID(&modelClass))) {
        return nullptr;
    }
    ComPtr<IEnumUnknown> presenters;
    if (FAILED(presenter->EnumLayerPresenters(presenters.ReleaseAndGetAddressOf()))) {
        return nullptr;
    }
    // The first layer presenter made for this model class wins. Those that fail a query are passed
    // over and do not end the search.
    for (const ComPtr<IUnknown>& object : Drain(presenters.Get())) {
        ComPtr<ILayerPresenter> candidate;
        CLSID candidateClass = CLSID_NULL;
        if (SUCCEEDED(object->QueryInterface(IID_ILayerPresenter, candidate.PutVoid())) &&
            SUCCEEDED(candidate->get_LayerModelCLSID(&candidateClass)) &&
            candidateClass == modelClass) {
            return candidate;
        }
    }
    return nullptr;
}

// A non-null managed selects the first kind of connection: a new layer view of viewClass is
// created. With null, the layer model itself is the layer view and viewClass is not read. Nothing
// is reported back, so the callers go on with their next pair after a failure here.
void CMapModel::ConnectLayerView(ILayerModel* model, ILayerModelManager* managed,
                                 const CLSID& viewClass, IMapView* view) {
    ComPtr<ILayerView> layerView;
    if (managed != nullptr) {
        if (FAILED(CoCreateInstance(viewClass, nullptr, CLSCTX_ALL, IID_ILayerView,
                                    layerView.PutVoid())) ||
            layerView == nullptr) {
            return; // this pair stays without a layer view
        }
    } else if (FAILED(model->QueryInterface(IID_ILayerView, layerView.PutVoid()))) {
        return;
    }
    ComPtr<IMapViewManager> viewManager;
    // The order matters: the layer view learns its map view first, then the layer model lists it,
    // and the map view lists it last. By the time the map view has it, both other links are in
    // place.
    bool connected = SUCCEEDED(layerView->put_MapView(view));
    if (connected && managed != nullptr) {
        connected = SUCCEEDED(managed->InsertLayerView(layerView.Get()));
    }
    if (connected) {
        connected = SUCCEEDED(view->QueryInterface(IID_IMapViewManager, viewManager.PutVoid())) &&
                    SUCCEEDED(viewManager->InsertLayerView(layerView.Get()));
    }
    // All undo steps run however far the connection got, and their results are ignored. If the
    // layer model refused the layer view, for instance, viewManager is still null and just the
    // other two links are cleared.
    if (!connected) {
        if (viewManager != nullptr) {
            viewManager->RemoveLayerView(layerView.Get());
        }
        layerView->put_MapView(nullptr);
        if (managed != nullptr) {
            managed->RemoveLayerView(layerView.Get());
        }
    }
}

HRESULT CMapModel::InsertLayerModel(ILayerModel* layerModel) {
    if (layerModel == nullptr) {
        return E_INVALIDARG;
    }
    return com::Guarded(kModelSource, [&]() -> HRESULT {
        const ComPtr<IMapPresenter> presenter = Presenter();
        if (presenter == nullptr) {
            return E_ABORT;
        }
        // Held from the name check to the append. Otherwise two threads could both pass the check
        // with equal names and both list their model.
        CSyncLock lock(m_layerModelLock);
        lock.Lock();
        const ExtBSTR name = NameOf(layerModel);
        for (const ComPtr<ILayerModel>& listed : m_layerModels) {
            // Two models without a name have the same empty key, so the second one is refused.
            if (EqualNames(NameOf(listed.Get()).Get(), name.Get())) {
                return E_INVALIDARG;
            }
        }
        // Fetched once and kept, so the listener that was asked is also the one told of the
        // insertion, even if the presenter is replaced in between.
        const ComPtr<IMapEvents> events = PresenterEvents();
        // Only S_OK lets the model in. S_FALSE, though a success code, is a veto too.
        if (events != nullptr && events->QueryInsertLayerModel(layerModel, this) != S_OK) {
            return E_ABORT;
        }
        ComPtr<ILayerModelManager> managed;
        CLSID viewClass = CLSID_NULL;
        if (SUCCEEDED(layerModel->QueryInterface(IID_ILayerModelManager, managed.PutVoid()))) {
            ComPtr<ILayerPresenter> layerPresenter;
            managed->get_LayerPresenter(layerPresenter.ReleaseAndGetAddressOf());
            // A layer presenter the model already has is kept; the map presenter is searched just
            // when there is none.
            if (layerPresenter == nullptr) {
                layerPresenter = FindLayerPresenter(presenter.Get(), layerModel);
                if (layerPresenter == nullptr) {
                    return E_ABORT;
                }
                // Stored on the layer model because InsertMapView later reads it from there and
                // does no search of its own.
                managed->put_LayerPresenter(layerPresenter.Get());
            }
            if (FAILED(layerPresenter->get_LayerViewCLSID(&viewClass))) {
                return E_ABORT;
            }
        } else {
            ComPtr<ILayerView> selfView;
            if (FAILED(layerModel->QueryInterface(IID_ILayerView, selfView.PutVoid()))) {
                return E_INVALIDARG;
            }
        }
        // The map views are copied so that their lock is free again before calls go out to views
        // and layer models.
        std::vector<ComPtr<IMapView>> views;
        {
            CSyncLock viewLock(m_mapViewLock);
            viewLock.Lock();
            views = m_mapViews;
        }
        for (const ComPtr<IMapView>& view : views) {
            ConnectLayerView(layerModel, managed.Get(), viewClass, view.Get());
        }
        // Listed after the connections are made. InsertMapView waits for the layer-model lock, so
        // a view arriving meanwhile finds this model in the list and connects it itself; no pair
        // is missed or made twice.
        m_layerModels.emplace_back(layerModel);
        if (events != nullptr) {
            events->OnLayerModelInserted(layerModel, this);
        }
        return S_OK;
    });
}

HRESULT CMapModel::RemoveLayerModel(ILayerModel* layerModel) {
    if (layerModel == nullptr) {
        return E_INVALIDARG;
    }
    return com::Guarded(kModelSource, [&]() -> HRESULT {
        CSyncLock lock(m_layerModelLock);
        lock.Lock();
        // Compared by identity, since the caller may hold another interface pointer of the same
        // object.
        const auto found = std::find_if(
            m_layerModels.begin(), m_layerModels.end(),
            [&](const ComPtr<ILayerModel>& m) { return SameObject(m.Get(), layerModel); });
        if (found == m_layerModels.end()) {
            return E_INVALIDARG;
        }
        const ComPtr<ILayerModel> listed = *found; // the list's own pointer stays alive
        std::vector<ComPtr<IMapView>> views;
        {
            CSyncLock viewLock(m_mapViewLock);
            viewLock.Lock();
            views = m_mapViews;
        }
        for (const ComPtr<IMapView>& view : views) {
            try {
                ComPtr<IMapViewManager> viewManager;
                ComPtr<IEnumUnknown> layerViews;
                if (FAILED(view->QueryInterface(IID_IMapViewManager, viewManager.PutVoid())) ||
                    FAILED(viewManager->EnumLayerViews(layerViews.ReleaseAndGetAddressOf()))) {
                    continue;
                }
                for (const ComPtr<IUnknown>& object : Drain(layerViews.Get())) {
                    ComPtr<ILayerView> layerView;
                    if (FAILED(object->QueryInterface(IID_ILayerView, layerView.PutVoid())) ||
                        !SameObject(GetLayerModel(object.Get()).Get(), listed.Get())) {
                        continue;
                    }
                    viewManager->RemoveLayerView(layerView.Get());
                    ComPtr<ILayerModelManager> managed;
                    if (SUCCEEDED(
                            listed->QueryInterface(IID_ILayerModelManager, managed.PutVoid()))) {
                        managed->RemoveLayerView(layerView.Get());
                    }
                    layerView->put_MapView(nullptr);
                    // A map view holds one layer view for each layer model, so the first match
                    // ends the walk.
                    break;
                }
            } catch (...) {
                // A failure within one map view leaves the others to be done.
            }
        }
        // The position is looked up again. The lock is recursive, so the calls above may have come
        // back and changed the list on this thread, which would leave the iterator found invalid.
        m_layerModels.erase(std::find(m_layerModels.begin(), m_layerModels.end(), listed));
        // Raised after the erase, so a listener that enumerates the layer models no longer sees
        // this one.
        if (const ComPtr<IMapEvents> events = PresenterEvents(); events != nullptr) {
            events->OnLayerModelRemoved(layerModel, this);
        }
        return S_OK;
    });
}

// Both filters are optional and a model must pass each one given. CLSID_NULL with the name " roads
// " finds a model called "Roads"; CLSID_NULL with a null name lists them all.
HRESULT CMapModel::EnumLayerModels(GUID clsid, BSTR name, IEnumUnknown** ppenum) {
    if (ppenum == nullptr) {
        return E_POINTER;
    }
    *ppenum = nullptr;
    return com::Guarded(kModelSource, [&]() -> HRESULT {
        CSyncLock lock(m_layerModelLock);
        lock.Lock();
        ComPtr<IEnumConfig> config;
        HRESULT hr = CEnumUnknown::Create(nullptr, IID_IEnumConfig, config.PutVoid());
        if (FAILED(hr)) {
            return hr;
        }
        const bool classFilter = clsid != CLSID_NULL;
        // SysStringLen gives 0 for null. A name of blanks has a length, so it does filter and
        // matches just the models whose own name trims to nothing.
        const bool nameFilter = SysStringLen(name) != 0;
        for (const ComPtr<ILayerModel>& model : m_layerModels) {
            try {
                if (classFilter) {
                    CLSID modelClass = CLSID_NULL;
                    if (FAILED(model->get_ClassID(&modelClass)) || modelClass != clsid) {
                        continue;
                    }
                }
                if (nameFilter && !EqualNames(NameOf(model.Get()).Get(), name)) {
                    continue;
                }
                config->Insert(model.Get());
            } catch (...) {
                // A model that cannot be examined is left out.
            }
        }
        // The query adds the caller's reference; config then releases its own, and the enumerator
        // lives on with the caller.
        return config->QueryInterface(IID_IEnumUnknown, reinterpret_cast<void**>(ppenum));
    });
}

// Map views

HRESULT CMapModel::InsertMapView(IMapView* mapView) {
    if (mapView == nullptr) {
        return E_INVALIDARG;
    }
    return com::Guarded(kManagerSource, [&]() -> HRESULT {
        // The same order as InsertLayerModel, layer models first, so the two never deadlock.
        CSyncLock modelLock(m_layerModelLock);
        // Both locks stay held to the end, so no layer model can be inserted between listing the
        // map view and connecting it to the models.
        modelLock.Lock();
        CSyncLock viewLock(m_mapViewLock);
        viewLock.Lock();
        if (std::find(m_mapViews.begin(), m_mapViews.end(), ComPtr<IMapView>(mapView)) !=
            m_mapViews.end()) {
            return E_INVALIDARG;
        }
        ComPtr<IMapViewManager> viewManager;
        if (FAILED(mapView->QueryInterface(IID_IMapViewManager, viewManager.PutVoid()))) {
            return E_FAIL;
        }
        // A view that cannot take the map (its settings file unreadable) is not bound to it: the
        // failure and its error info go to the caller.
        if (const HRESULT bound = viewManager->put_MapModel(this); FAILED(bound)) {
            viewManager->put_MapModel(nullptr);
            return bound;
        }
        m_mapViews.emplace_back(mapView);
        // The loop runs over a copy, because the calls into models and views may re-enter on this
        // thread and change m_layerModels, which would invalidate the loop's iterators.
        const std::vector<ComPtr<ILayerModel>> models = m_layerModels;
        for (const ComPtr<ILayerModel>& model : models) {
            ComPtr<ILayerModelManager> managed;
            if (SUCCEEDED(model->QueryInterface(IID_ILayerModelManager, managed.PutVoid()))) {
                ComPtr<ILayerPresenter> layerPresenter;
                CLSID viewClass = CLSID_NULL;
                // A model whose layer presenter cannot name a view class stays without a layer
                // view here; the map view is inserted all the same.
                if (FAILED(managed->get_LayerPresenter(layerPresenter.ReleaseAndGetAddressOf())) ||
                    layerPresenter == nullptr ||
                    FAILED(layerPresenter->get_LayerViewCLSID(&viewClass))) {
                    continue;
                }
                ConnectLayerView(model.Get(), managed.Get(), viewClass, mapView);
            } else {
                ComPtr<ILayerView> selfView;
                if (SUCCEEDED(model->QueryInterface(IID_ILayerView, selfView.PutVoid()))) {
                    // CLSID_NULL merely fills the parameter: with a null manager ConnectLayerView
                    // does not read the class.
                    ConnectLayerView(model.Get(), nullptr, CLSID_NULL, mapView);
                }
            }
        }
        return S_OK;
    });
}

HRESULT CMapModel::RemoveMapView(IMapView* mapView) {
    if (mapView == nullptr) {
        return E_INVALIDARG;
    }
    return com::Guarded(kManagerSource, [&]() -> HRESULT {
        // The map-view lock is enough, because m_layerModels is not read here: each layer model is
        // reached through its layer view.
        CSyncLock viewLock(m_mapViewLock);
        viewLock.Lock();
        const auto found =
            std::find_if(m_mapViews.begin(), m_mapViews.end(),
                         [&](const ComPtr<IMapView>& v) { return SameObject(v.Get(), mapView); });
        if (found == m_mapViews.end()) {
            return E_INVALIDARG;
        }
        // Keeps the map view alive through the steps below, even if the list drops its own
        // reference.
        const ComPtr<IMapView> listed = *found;
        ComPtr<IMapViewManager> viewManager;
        if (SUCCEEDED(listed->QueryInterface(IID_IMapViewManager, viewManager.PutVoid()))) {
            ComPtr<IEnumUnknown> interactors;
            if (SUCCEEDED(viewManager->EnumMapInteractors(interactors.ReleaseAndGetAddressOf()))) {
                for (const ComPtr<IUnknown>& interactor : Drain(interactors.Get())) {
                    // The enumeration hands out the pointers as they were inserted.
                    viewManager->RemoveMapInteractor(
                        reinterpret_cast<IMapInteractor*>(interactor.Get()));
                }
            }
            ComPtr<IEnumUnknown> layerViews;
            if (SUCCEEDED(viewManager->EnumLayerViews(layerViews.ReleaseAndGetAddressOf()))) {
                for (const ComPtr<IUnknown>& object : Drain(layerViews.Get())) {
                    ComPtr<ILayerView> layerView;
                    if (SUCCEEDED(object->QueryInterface(IID_ILayerView, layerView.PutVoid()))) {
                        try {
                            DetachLayerView(viewManager.Get(), layerView.Get());
                        } catch (...) {
                            // One layer view that fails leaves the others to be done.
                        }
                    }
                }
            }
            // The map link is cut after the interactors and layer views are gone, so they are
            // taken out while the view still has its map.
            viewManager->put_MapModel(nullptr);
        }
        // Runs for a view without IMapViewManager as well; there is then nothing to detach, but it
        // still leaves the list.
        m_mapViews.erase(std::find(m_mapViews.begin(), m_mapViews.end(), listed));
        return S_OK;
    });
}

HRESULT CMapModel::EnumMapViews(IEnumUnknown** ppenum) {
    return com::Guarded(kManagerSource, [&] {
        CSyncLock lock(m_mapViewLock);
        lock.Lock();
        return MakeEnumSnapshot(m_mapViews, ppenum);
    });
}

// Detach hands the reference taken by Presenter() to the caller, who must release it. Without a
// presenter the answer is null with S_OK.
HRESULT CMapModel::get_MapPresenter(IMapPresenter** pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = Presenter().Detach();
    return S_OK;
}

HRESULT CMapModel::put_MapPresenter(IMapPresenter* newVal) {
    ComPtr<IMapPresenter> previous; // released outside the lock
    {
        // The old presenter is moved out because its last Release may run its destructor. If that
        // called back into this model while m_presenterMutex was held, the thread would block on
        // itself.
        std::lock_guard guard(m_presenterMutex);
        previous = std::move(m_presenter);
        m_presenter = newVal;
    }
    return S_OK;
}

// CExtMapModel

CExtMapModel::CExtMapModel() {
    // The CMapModel constructor has already counted the object under its own name, so one object
    // appears under several names. The destructor must use the same names, or the counts drift
    // apart.
    CountObjectLifetime("CMapCommando", true);
    CountObjectLifetime("CExtMapModel", true);
}

CExtMapModel::~CExtMapModel() {
    CountObjectLifetime("CExtMapModel", false);
    CountObjectLifetime("CMapCommando", false);
}

// IMapCommando comes from the second base class, so the cast is needed to get the pointer with its
// method table. Everything else, IUnknown included, goes to CMapModel, which keeps a single
// identity. AddRef is CMapModel's too, so both bases share one count.
HRESULT CExtMapModel::QueryInterface(REFIID riid, void** ppv) {
    if (ppv != nullptr && riid == IID_IMapCommando) {
        *ppv = static_cast<IMapCommando*>(this);
        AddRef();
        return S_OK;
    }
    return CMapModel::QueryInterface(riid, ppv);
}

// This and the other IMapCommando methods pass their arguments on unchanged and return the result
// of m_commando, which is built on this object's own unknown.
HRESULT CExtMapModel::PolygonSearch(ECoordFormat cf, POINT* polyPoints, LONG numPoints,
                                    VARIANT* vResult) {
    return m_commando.PolygonSearch(cf, polyPoints, numPoints, vResult);
}

HRESULT CExtMapModel::EllipseSearch(ECoordFormat cf, RECT boundingRect, VARIANT* vResult) {
    return m_commando.EllipseSearch(cf, boundingRect, vResult);
}

HRESULT CExtMapModel::NearestSearch(ECoordFormat cf, POINT referencePoint, LONG maxResults,
                                    VARIANT* vResult) {
    return m_commando.NearestSearch(cf, referencePoint, maxResults, vResult);
}

HRESULT CExtMapModel::IntersectionSearch(ECoordFormat cf, POINT* polyPoints, LONG numPoints,
                                         VARIANT* vResult) {
    return m_commando.IntersectionSearch(cf, polyPoints, numPoints, vResult);
}

HRESULT CExtMapModel::TextSearch(LONG mode, BSTR searchText, VARIANT* vResult) {
    return m_commando.TextSearch(mode, searchText, vResult);
}

HRESULT CExtMapModel::GetDescription(ILayerModel* layerModel, LONG idHigh, LONG idLow, LONG mode,
                                     BSTR* description) {
    return m_commando.GetDescription(layerModel, idHigh, idLow, mode, description);
}

HRESULT CExtMapModel::GetReferencePoint(ILayerModel* layerModel, LONG idHigh, LONG idLow,
                                        POINT* referencePoint) {
    return m_commando.GetReferencePoint(layerModel, idHigh, idLow, referencePoint);
}

HRESULT CExtMapModel::GetMinimalBoundingRect(VARIANT objects, RECT* boundingRect) {
    return m_commando.GetMinimalBoundingRect(objects, boundingRect);
}

// Hides CMapModel::Create, which would build the plain model without searches or map-view events.
// The class declares kAggregatable, so outer may be given.
HRESULT CExtMapModel::Create(IUnknown* outer, REFIID riid, void** ppv) noexcept {
    return CreateComInstance<CExtMapModel>(outer, riid, ppv);
}

// The base call has released the locks it took by the time the event is raised, and a failed
// insertion raises none. The listener's answer is ignored, so unlike a layer model a map view
// cannot be vetoed.
HRESULT CExtMapModel::InsertMapView(IMapView* mapView) {
    const HRESULT hr = CMapModel::InsertMapView(mapView);
    if (FAILED(hr)) {
        return hr;
    }
    if (const ComPtr<IMapEvents> events = PresenterEvents(); events != nullptr) {
        events->OnMapViewInserted(mapView, this);
    }
    return S_OK;
}

HRESULT CExtMapModel::RemoveMapView(IMapView* mapView) {
    const HRESULT hr = CMapModel::RemoveMapView(mapView);
    if (FAILED(hr)) {
        return hr;
    }
    if (const ComPtr<IMapEvents> events = PresenterEvents(); events != nullptr) {
        // The list no longer holds the view at this point; the pointer stays valid through the
        // reference the caller holds for the length of the call.
        events->OnMapViewRemoved(mapView, this);
    }
    return S_OK;
}

} // namespace maps
