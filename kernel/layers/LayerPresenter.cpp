#include "kernel/layers/LayerPresenter.h"

#include "common/component/ObjectLifetime.h"
#include "common/sync/SyncReadWriteLock.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/Guard.h"
#include "platform/com/OwnedBstr.h"
#include "platform/fs/FileSystem.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace layers {
namespace {

const com::ErrorSource kSource{IID_ILayerPresenter, u"CLayerPresenter", E_FAIL};
constexpr const char* kCountedName = "CLayerPresenter";

// The area sub-layers that a ".ply" layer text stands for. Unlocating also tries "Tin", which
// is never located: its call finds no model.
constexpr std::array<const char16_t*, 10> kAreaLocateNames = {
    u"Emissionzone", u"Border", u"Bridge", u"Height", u"Other",
    u"Rail",         u"Sea",    u"Tunnel", u"Water",  u"Woodland"};
constexpr std::array<const char16_t*, 11> kAreaUnlocateNames = {
    u"Emissionzone", u"Border", u"Bridge", u"Height", u"Other",   u"Rail",
    u"Sea",          u"Tin",    u"Tunnel", u"Water",  u"Woodland"};

// The units of a path as SamePath compares them: "/" as "\", ASCII letters upper-cased.
char16_t Folded(char16_t unit) {
    if (unit == u'/') {
        return u'\\';
    }
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
}

// The part of a path that SamePath compares: blanks trimmed, then one trailing separator
// dropped. Nothing is copied, so a search over many registrations allocates nothing per entry.
std::u16string_view Compared(std::u16string_view text) {
    size_t first = 0;
    size_t end = text.size();
    while (first < end && text[first] == u' ') {
        ++first;
    }
    while (end > first && text[end - 1] == u' ') {
        --end;
    }
    if (end > first && Folded(text[end - 1]) == u'\\') {
        --end;
    }
    return text.substr(first, end - first);
}

bool SameUnits(std::u16string_view first, std::u16string_view second) {
    const std::u16string_view a = Compared(first);
    const std::u16string_view b = Compared(second);
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (Folded(a[i]) != Folded(b[i])) {
            return false;
        }
    }
    return true;
}

std::u16string_view PathUnitsOf(const ExtBSTR& text) {
    return text.Get() == nullptr ? std::u16string_view() : std::u16string_view(text.Get());
}

// The identity of a map model (its IUnknown), null for none.
const IUnknown* IdentityOf(IMapModel* map) {
    if (map == nullptr) {
        return nullptr;
    }
    ComPtr<IUnknown> identity;
    map->QueryInterface(IID_IUnknown, identity.PutVoid());
    return identity.Get();
}

// Whether the model's path names path.
bool NamesPath(ILayerModel* model, std::u16string_view path) {
    OwnedBstr text;
    model->get_Path(text.Out());
    const bool same = SameUnits(
        text.Get() == nullptr ? std::u16string_view() : std::u16string_view(text.Get()), path);
    return same;
}

} // namespace

bool SamePath(const ExtBSTR& first, const ExtBSTR& second) {
    return SameUnits(PathUnitsOf(first), PathUnitsOf(second));
}

// LayerModelRegistry

struct LayerModelRegistry::State {
    CSyncReadWriteLock lock;
    std::vector<ILayerModel*> models; // the locating presenters hold the references
};

LayerModelRegistry::LayerModelRegistry() : m_state(std::make_unique<State>()) {}

namespace {

// The registry of this module's copy of the layer framework. A plain pointer, so it stays
// readable at any point of the module's unloading or the process's exit.
LayerModelRegistry* g_registry = nullptr;

// Makes the registry on first use and deletes it when the module is unloaded (or the process
// ends) and no registration is left. A registration still listed then keeps the registry
// alive, since its presenter may unlocate it later during the exit; a module unloaded without
// one frees the registry, which would otherwise be lost with the module's memory.
class RegistryOwner {
public:
    explicit RegistryOwner(LayerModelRegistry* registry) { g_registry = registry; }
    ~RegistryOwner() {
        // No other thread uses the registry while the module goes, and the exit may already
        // have ended this thread's wait support: the check takes no lock.
        if (g_registry != nullptr && g_registry->IsEmptyUnlocked()) {
            delete g_registry; // NOLINT(*-owning-memory)
            g_registry = nullptr;
        }
    }
    RegistryOwner(const RegistryOwner&) = delete;
    RegistryOwner& operator=(const RegistryOwner&) = delete;
};

} // namespace

LayerModelRegistry& LayerModelRegistry::Instance() {
    static const RegistryOwner owner(new LayerModelRegistry()); // NOLINT(*-owning-memory)
    if (g_registry == nullptr) {
        // A use after the owner let the registry go, late in the exit: a new one that is
        // never freed.
        g_registry = new LayerModelRegistry(); // NOLINT(*-owning-memory)
    }
    return *g_registry;
}

bool LayerModelRegistry::IsEmptyUnlocked() const {
    return m_state->models.empty();
}

ComPtr<ILayerModel> LayerModelRegistry::Find(const ExtBSTR& path) {
    CSyncReadLock lock(m_state->lock);
    for (ILayerModel* model : m_state->models) {
        if (NamesPath(model, PathUnitsOf(path))) {
            return ComPtr<ILayerModel>(model);
        }
    }
    return nullptr;
}

void LayerModelRegistry::Add(ILayerModel* model) {
    CSyncWriteLock lock(m_state->lock);
    m_state->models.push_back(model);
}

void LayerModelRegistry::RemoveFirst(const ExtBSTR& path) {
    CSyncWriteLock lock(m_state->lock);
    auto& models = m_state->models;
    const auto found = std::find_if(models.begin(), models.end(), [&](ILayerModel* model) {
        return NamesPath(model, PathUnitsOf(path));
    });
    if (found != models.end()) {
        models.erase(found);
    }
}

void LayerModelRegistry::RemoveRegistration(ILayerModel* model, const ExtBSTR& path) {
    CSyncWriteLock lock(m_state->lock);
    auto& models = m_state->models;
    auto found = std::find(models.begin(), models.end(), model);
    if (found == models.end()) {
        found = std::find_if(models.begin(), models.end(), [&](ILayerModel* registered) {
            return NamesPath(registered, PathUnitsOf(path));
        });
    }
    if (found != models.end()) {
        models.erase(found);
    }
}

size_t LayerModelRegistry::CountOf(ILayerModel* model) {
    CSyncReadLock lock(m_state->lock);
    return static_cast<size_t>(std::count(m_state->models.begin(), m_state->models.end(), model));
}

ComPtr<ILayerModel> LayerModelRegistry::Newest() {
    CSyncReadLock lock(m_state->lock);
    return m_state->models.empty() ? ComPtr<ILayerModel>()
                                   : ComPtr<ILayerModel>(m_state->models.back());
}

std::vector<ComPtr<ILayerModel>> LayerModelRegistry::Snapshot() {
    CSyncReadLock lock(m_state->lock);
    return {m_state->models.begin(), m_state->models.end()};
}

// LayerPresenterCore

LayerPresenterCore::LayerPresenterCore() {
    CountObjectLifetime(kCountedName, true);
}

LayerPresenterCore::~LayerPresenterCore() {
    CountObjectLifetime(kCountedName, false);
}

HRESULT LayerPresenterCore::GetPath(BSTR* out) const {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    return com::Guarded(kSource, [&] {
        if (m_path.Length() > 0) {
            *out = SysAllocStringLen(m_path.Get(), static_cast<UINT>(m_path.Length()));
            if (*out == nullptr) {
                throw std::bad_alloc();
            }
        }
        return S_OK;
    });
}

HRESULT LayerPresenterCore::PutPath(BSTR path) {
    return com::Guarded(kSource, [&] {
        m_path = ExtBSTR(path);
        return S_OK;
    });
}

HRESULT LayerPresenterCore::LocateLayerModel(ILayerPresenter& self, PresenterLinks& links,
                                             IMapModel* mapModel, BSTR path) {
    return com::Guarded(kSource, [&] {
        const ExtBSTR wanted(path);
        CLSID modelClass{};
        HRESULT hr = self.get_LayerModelCLSID(&modelClass);
        if (FAILED(hr)) {
            return hr;
        }
        LayerModelRegistry& registry = LayerModelRegistry::Instance();
        ComPtr<ILayerModel> model;
        if (modelClass != CLSID_StreetModel) {
            model = registry.Find(wanted);
        }
        const bool created = !model;
        if (created) {
            hr =
                CoCreateInstance(modelClass, nullptr, CLSCTX_ALL, IID_ILayerModel, model.PutVoid());
            if (FAILED(hr)) {
                return hr;
            }
            hr = links.ConnectLayerModel(model.Get(), mapModel, path);
            if (FAILED(hr)) {
                return hr;
            }
            model->put_Path(path);
        }

        ComPtr<ILayerModelManager> manager;
        hr = model->QueryInterface(IID_ILayerModelManager, manager.PutVoid());
        if (SUCCEEDED(hr) && created) {
            hr = manager->put_LayerPresenter(&self);
        }
        if (SUCCEEDED(hr) && mapModel != nullptr) {
            hr = mapModel->InsertLayerModel(model.Get());
        }
        if (FAILED(hr)) {
            if (created && manager) {
                manager->put_LayerPresenter(nullptr);
            }
            if (mapModel != nullptr) {
                links.DisconnectLayerModel(model.Get(), mapModel);
                mapModel->RemoveLayerModel(model.Get());
            }
            return E_FAIL;
        }

        registry.Add(model.Get());
        m_models.push_back(model);
        m_maps.push_back(IdentityOf(mapModel));
        return S_OK;
    });
}

HRESULT LayerPresenterCore::UnlocateLayerModel(ILayerPresenter&, IMapModel* mapModel, BSTR path) {
    return com::Guarded(kSource, [&] {
        const ExtBSTR wanted(path);
        // The model located for this map, else the first of the path.
        const IUnknown* map = IdentityOf(mapModel);
        size_t found = m_models.size();
        for (size_t i = 0; i < m_models.size(); ++i) {
            if (NamesPath(m_models[i].Get(), PathUnitsOf(wanted))) {
                if (found == m_models.size()) {
                    found = i;
                }
                if (m_maps[i] == map) {
                    found = i;
                    break;
                }
            }
        }
        if (found == m_models.size()) {
            return E_INVALIDARG;
        }
        // The list's reference keeps the model alive until the end of this call.
        const ComPtr<ILayerModel> model = std::move(m_models[found]);
        m_models.erase(m_models.begin() + static_cast<std::ptrdiff_t>(found));
        m_maps.erase(m_maps.begin() + static_cast<std::ptrdiff_t>(found));

        LayerModelRegistry& registry = LayerModelRegistry::Instance();
        // The last registration of this model: a street model shares its path with the street
        // models of other maps, which are not its registrations.
        const bool last = registry.CountOf(model.Get()) <= 1;
        if (mapModel != nullptr) {
            mapModel->RemoveLayerModel(model.Get());
        }
        ComPtr<ILayerModelManager> manager;
        if (last && SUCCEEDED(model->QueryInterface(IID_ILayerModelManager, manager.PutVoid()))) {
            manager->put_LayerPresenter(nullptr);
        }
        registry.RemoveRegistration(model.Get(), wanted);
        return S_OK;
    });
}

void LayerPresenterCore::WalkLayerText(ILayerPresenter& self, IMapModel* mapModel,
                                       const ExtBSTR& text, EFindKind kind, bool locate) {
    if (text.Length() == 0 || mapModel == nullptr) {
        return;
    }
    OwnedBstr mapText;
    const HRESULT hr = mapModel->get_Path(mapText.Out());
    ExtPath mapPath{ExtBSTR(mapText.Get())};
    if (hr != S_OK) {
        return;
    }
    const auto call = [&](const ExtBSTR& path) {
        if (locate) {
            self.LocateLayerModel(mapModel, path.Get());
        } else {
            self.UnlocateLayerModel(mapModel, path.Get());
        }
    };
    const ExtBSTR extension = ExtensionOf(text);
    if (extension == ExtBSTR(u".ply")) {
        mapPath.AddTrailingBackslash();
        const auto each = [&](const char16_t* name) {
            ExtBSTR path(mapPath);
            path.Append(ExtBSTR(name));
            path.Append(extension);
            call(path);
        };
        if (locate) {
            std::for_each(kAreaLocateNames.begin(), kAreaLocateNames.end(), each);
        } else {
            std::for_each(kAreaUnlocateNames.begin(), kAreaUnlocateNames.end(), each);
        }
        return;
    }
    ExtPath joined(mapPath);
    joined.Append(ExtPath(text));
    if (extension == ExtBSTR(u".twn") || extension == ExtBSTR(u".str")) {
        call(joined);
        return;
    }
    FileFinder finder(joined, kind);
    ExtBSTR found;
    while (finder.Next(found)) {
        try {
            call(found);
        } catch (...) {
            // One entry's failure does not end the walk.
        }
    }
}

} // namespace layers
