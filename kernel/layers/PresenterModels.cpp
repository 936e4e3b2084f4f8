#include "kernel/layers/PresenterModels.h"

#include "common/component/ComponentHelpers.h"
#include "kernel/layers/LayerPresenter.h"
#include "platform/com/Bstr.h"
#include "platform/com/TextConvert.h"
#include "platform/fs/NativePath.h"

#include <algorithm>
#include <cwctype>

namespace layers {

namespace {

constexpr std::u16string_view kServerPrefix = u"SQL:";

std::u16string Trimmed(std::u16string_view text) {
    const auto first = text.find_first_not_of(u' ');
    if (first == std::u16string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(u' ');
    return std::u16string(text.substr(first, last - first + 1));
}

std::u16string Upper(std::u16string text) {
    for (auto& c : text) {
        // Surrogates stay as they are; every other unit is a character of its own.
        if (c < 0xD800 || c > 0xDFFF) {
            c = static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
        }
    }
    return text;
}

std::u16string PathOf(ILayerModel* model) {
    return com::TextProperty(model, &ILayerModel::get_Path);
}

std::u16string MapPathOf(IMapModel* mapModel) {
    return com::TextProperty(mapModel, &IMapModel::get_Path);
}

// A model inserted into the map model of one map path only, with its path as it was when it
// was bound: the binding holds no reference, and a model closed by other means than its
// removal from that map (a close from every map, an emptied presenter path, a destroyed
// presenter) may be gone while its binding stays, so the binding never calls it again.
struct BoundModel {
    ILayerModel* model; // identity only, never called
    std::u16string path;
};

// Models inserted into the map model of one map path only.
struct MapBinding {
    std::u16string mapPath;
    std::vector<BoundModel> models;
};

std::vector<MapBinding>& Bindings() {
    static std::vector<MapBinding> bindings;
    return bindings;
}

// Map folders compared as the map models are picked: without regard to letter case. The map
// path is the map model's own text after a Locate and the upper-cased "MAPPATH=" item after a
// layer path that names one; a binding made under one and ended under the other must still end.
bool SameMapPath(const std::u16string& first, const std::u16string& second) {
    return first.size() == second.size() && Upper(first) == Upper(second);
}

void Bind(const std::u16string& mapPath, ILayerModel* model) {
    auto& bindings = Bindings();
    const auto binding = std::find_if(bindings.begin(), bindings.end(), [&](const MapBinding& b) {
        return SameMapPath(b.mapPath, mapPath);
    });
    BoundModel bound{model, PathOf(model)};
    if (binding != bindings.end()) {
        binding->models.push_back(std::move(bound));
    } else {
        bindings.push_back({mapPath, {std::move(bound)}});
    }
}

void Unbind(const std::u16string& mapPath, ILayerModel* model) {
    auto& bindings = Bindings();
    const auto binding = std::find_if(bindings.begin(), bindings.end(), [&](const MapBinding& b) {
        return SameMapPath(b.mapPath, mapPath);
    });
    if (binding == bindings.end()) {
        return;
    }
    const auto entry =
        std::find_if(binding->models.begin(), binding->models.end(),
                     [model](const BoundModel& bound) { return bound.model == model; });
    if (entry != binding->models.end()) {
        binding->models.erase(entry);
    }
    if (binding->models.empty()) {
        bindings.erase(binding);
    }
}

bool IsMapOf(IMapModel* mapModel, const std::u16string& mapPath) {
    return SameMapPath(MapPathOf(mapModel), mapPath);
}

} // namespace

std::u16string LayerKey(std::u16string_view path) {
    const std::u16string trimmed = Trimmed(path);
    if (trimmed.substr(0, kServerPrefix.size()) == kServerPrefix) {
        return Upper(trimmed);
    }
    return Upper(com::ToUtf16(platform::fs::NativePath(trimmed)));
}

std::vector<ComPtr<IMapModel>> MapModelsOf(IMapPresenter* mapPresenter) {
    std::vector<ComPtr<IMapModel>> mapModels;
    if (mapPresenter == nullptr) {
        return mapModels;
    }
    if (auto single = GetMapModel(mapPresenter)) {
        mapModels.push_back(std::move(single));
        return mapModels;
    }
    UnknownEnumerator walk;
    walk.ForMapModels(mapPresenter);
    ComPtr<IUnknown> next;
    while (walk.Next(next)) {
        if (auto mapModel = GetMapModel(next.Get())) {
            mapModels.push_back(std::move(mapModel));
        }
    }
    return mapModels;
}

PresenterModels::Match PresenterModels::PathMatch(std::u16string_view path) {
    return [key = LayerKey(path)](ILayerModel* model) { return LayerKey(PathOf(model)) == key; };
}

std::optional<size_t> PresenterModels::Find(const Match& match, bool liveModels) const {
    const std::vector<ComPtr<ILayerModel>> models =
        liveModels ? LayerModelRegistry::Instance().Snapshot() : m_own;
    for (size_t i = 0; i < models.size(); ++i) {
        if (match(models[i].Get())) {
            return i;
        }
    }
    return std::nullopt;
}

HRESULT PresenterModels::AttachNewest(IMapPresenter* mapPresenter, const std::u16string& mapPath,
                                      int32_t mode, ComPtr<ILayerModel>& model) {
    model = LayerModelRegistry::Instance().Newest();
    if (!model) {
        return S_OK;
    }
    HRESULT result = S_OK;
    for (const auto& mapModel : MapModelsOf(mapPresenter)) {
        if (mode != kModeBindToMap) {
            result = mapModel->InsertLayerModel(model.Get());
            continue;
        }
        if (!IsMapOf(mapModel.Get(), mapPath)) {
            continue;
        }
        result = mapModel->InsertLayerModel(model.Get());
        if (SUCCEEDED(result)) {
            Bind(mapPath, model.Get());
        }
    }
    m_own.push_back(model);
    return result;
}

std::optional<PresenterModels::Detached>
PresenterModels::Detach(IMapPresenter* mapPresenter, const Match& match,
                        const std::u16string& mapPath, int32_t mode,
                        const std::function<HRESULT(const std::u16string&)>& unlocate) {
    Detached detached;
    std::optional<size_t> index = Find(match, false);
    if (!index) {
        if (mode != kModeRemoveAnywhere || !(index = Find(match, true))) {
            return std::nullopt;
        }
        detached.live = true;
        mode = 0;
    }
    detached.mode = mode;
    detached.model =
        detached.live ? LayerModelRegistry::Instance().Snapshot().at(*index) : m_own.at(*index);
    ILayerModel* model = detached.model.Get();
    for (const auto& mapModel : MapModelsOf(mapPresenter)) {
        if (mode != kModeRemoveFromMap) {
            detached.maps = mapModel->RemoveLayerModel(model);
            detached.triedMaps = true;
            continue;
        }
        if (!IsMapOf(mapModel.Get(), mapPath) || FAILED(mapModel->RemoveLayerModel(model))) {
            continue;
        }
        Unbind(mapPath, model);
        detached.maps = S_OK;
    }
    if (SUCCEEDED(unlocate(PathOf(model)))) {
        detached.unlocated = true;
        if (!detached.live) {
            m_own.erase(m_own.begin() + static_cast<ptrdiff_t>(*index));
        }
    }
    return detached;
}

bool PresenterModels::IsBound(ILayerModel* model, const std::u16string& mapPath, bool& boundHere) {
    const std::u16string path = PathOf(model);
    bool bound = false;
    for (const auto& binding : Bindings()) {
        const bool holds = std::any_of(binding.models.begin(), binding.models.end(),
                                       [&](const BoundModel& entry) { return entry.path == path; });
        if (!holds) {
            continue;
        }
        bound = true;
        if (SameMapPath(binding.mapPath, mapPath)) {
            boundHere = true;
            break;
        }
    }
    return bound;
}

size_t PresenterModels::BindingCount() {
    return Bindings().size();
}

} // namespace layers
