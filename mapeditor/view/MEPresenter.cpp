/*
 * Opens, attaches and closes map editor layer models for a map presenter. A layer string is first
 * turned into a connection or a temporary data set; the newest live model is then inserted into
 * the maps and recorded, and closing finds a model by path or name and undoes those steps. The
 * presenter's own list holds references, while a list shared by the whole process notes which
 * models are bound to one map path. Locate and Unlocate remember the path of the map they are
 * given, and binding, closing and the bound test later compare against that remembered path.
 */
#include "mapeditor/view/MEPresenter.h"

#include "common/component/ComponentHelpers.h"
#include "mapeditor/connection/ConnectionText.h"
#include "mapeditor/connection/DatabaseConnection.h"

#include <algorithm>
#include <string>

namespace {

constexpr std::u16string_view kTemporaryMark = u"__tmp__";
// Upper case is required here, because EndsWithNoCase folds only the text and not the ending.
constexpr std::u16string_view kTemporaryExtension = u".EDT";
constexpr std::u16string_view kServerPrefix = u"SQL:";
constexpr LONG kOpenDefaultOptions = -1;
// Modes passed to AttachNewestModel and DestroyLayerModel. Any value other than these three
// inserts into, or removes from, each map model of the presenter.
constexpr int32_t kModeBindToMap = 2;
constexpr int32_t kModeCloseFromMap = -1;
constexpr int32_t kModeCloseAnywhere = -2;

// Models inserted only into the map model of one map path. No references: an entry goes
// when its last model is destroyed.
struct MapBinding {
    std::u16string mapPath;
    std::vector<ILayerModel*> models;
};

// Every presenter in the process shares this list. It is returned by reference because callers add
// and erase entries in place.
std::vector<MapBinding>& MapBindingList() {
    static std::vector<MapBinding> list;
    return list;
}

std::u16string TextOf(const ExtBSTR& text) {
    return text.Get() == nullptr ? std::u16string()
                                 : std::u16string(text.Get(), static_cast<size_t>(text.Length()));
}

// Takes ownership of the text and frees it. The length comes from the BSTR itself, so embedded
// null characters survive, and a null BSTR becomes an empty string.
std::u16string TakeText(BSTR text) {
    std::u16string out = text == nullptr ? std::u16string() : std::u16string(text, SysStringLen(text));
    SysFreeString(text);
    return out;
}

// A null model, a failed call and an empty path all give the same empty string, so callers cannot
// tell them apart.
std::u16string PathOf(ILayerModel* model) {
    BSTR path = nullptr;
    if (model == nullptr || FAILED(model->get_Path(&path))) {
        SysFreeString(path);
        return {};
    }
    return TakeText(path);
}

std::u16string NameOf(ILayerModel* model) {
    BSTR name = nullptr;
    if (model == nullptr || FAILED(model->get_Name(&name))) {
        SysFreeString(name);
        return {};
    }
    return TakeText(name);
}

std::u16string MapPathOf(IMapModel* mapModel) {
    BSTR path = nullptr;
    if (mapModel == nullptr || FAILED(mapModel->get_Path(&path))) {
        SysFreeString(path);
        return {};
    }
    return TakeText(path);
}

// Both texts trimmed of blanks and upper-cased, then equal.
bool NamesEqual(std::u16string_view first, std::u16string_view second) {
    return UpperCased(TrimmedBlanks(first)) == UpperCased(TrimmedBlanks(second));
}

// The map models of a map presenter, each with a reference.
std::vector<ComPtr<IMapModel>> MapModelsOf(IMapPresenter* mapPresenter) {
    std::vector<ComPtr<IMapModel>> mapModels;
    if (mapPresenter == nullptr) {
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

// The size test comes first because the subtraction would wrap round for a text shorter than the
// ending. For example, "plan.edt" matches ".EDT".
bool EndsWithNoCase(std::u16string_view text, std::u16string_view end) {
    return text.size() >= end.size() && UpperCased(text.substr(text.size() - end.size())) == end;
}

// An Access file's connection string, its path a quoted value so that no character of it
// can add a keyword.
std::u16string JetConnectionString(std::u16string_view path) {
    return u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + QuotedConnectionValue(path);
}

} // namespace

CMEPresenter::CMEPresenter() = default;
CMEPresenter::~CMEPresenter() = default;

HRESULT CMEPresenter::get_LayerViewCLSID(CLSID* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = CLSID_MEView;
    return S_OK;
}

HRESULT CMEPresenter::get_LayerModelCLSID(CLSID* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = CLSID_MEModel;
    return S_OK;
}

HRESULT CMEPresenter::get_RootDir(BSTR* bstrRootDir) {
    if (bstrRootDir == nullptr) {
        return E_POINTER;
    }
    *bstrRootDir = nullptr;
    const HRESULT hr = get_Path(bstrRootDir);
    // Success codes and E_OUTOFMEMORY pass through unchanged; every other failure is folded into
    // E_FAIL.
    return hr == E_OUTOFMEMORY || SUCCEEDED(hr) ? hr : E_FAIL;
}

// Chooses the data source from the layer string: a temporary data set, a server connection or an
// Access file, tested in that order. "SQL:Server=a" opens with "Server=a", while "C:\a.mdb"
// becomes the quoted data source of a Jet connection string.
HRESULT CMEPresenter::PrepareNewModel(ILayerModel* model, IMapModel* /*mapModel*/,
                                      const ExtBSTR& layerString) {
    const std::u16string text = TextOf(layerString);
    if (text.empty() || model == nullptr) {
        return E_INVALIDARG;
    }
    // This test must precede the connection branches, otherwise a temporary name would be opened
    // as an Access file. The mark may stand anywhere in the text with its exact case; the
    // extension counts only at the end, in either case.
    if (text.find(kTemporaryMark) != std::u16string::npos ||
        EndsWithNoCase(text, kTemporaryExtension)) {
        ComPtr<ITemporaryDataSet> temporary;
        const HRESULT hr = model->QueryInterface(IID_ITemporaryDataSet, temporary.PutVoid());
        return FAILED(hr) ? hr : temporary->put_UseTemporaryDataSet(1);
    }
    std::u16string connection;
    // The prefix is compared with its exact case, so "sql:" falls through to the Access branch. A
    // text shorter than the prefix compares unequal and does not throw.
    if (text.compare(0, kServerPrefix.size(), kServerPrefix) == 0) {
        connection = text.substr(kServerPrefix.size());
    } else {
        connection = JetConnectionString(text);
    }
    ComPtr<IMEModel> meModel;
    HRESULT hr = model->QueryInterface(IID_IMEModel, meModel.PutVoid());
    if (FAILED(hr)) {
        return hr;
    }
    BSTR connectionText = SysAllocStringLen(connection.data(), static_cast<UINT>(connection.size()));
    BSTR empty = SysAllocString(u"");
    // Either allocation may have failed, so both are checked before the call; freeing a null BSTR
    // afterwards is harmless.
    hr = connectionText == nullptr || empty == nullptr
             ? E_OUTOFMEMORY
             : meModel->Open(connectionText, empty, empty, kOpenDefaultOptions);
    SysFreeString(connectionText);
    SysFreeString(empty);
    return hr;
}

HRESULT CMEPresenter::ConnectLayerModel(ILayerModel* model, IMapModel* mapModel, BSTR path) {
    // Building the strings can throw, and a C++ exception must not cross a COM method boundary.
    try {
        return PrepareNewModel(model, mapModel, ExtBSTR(path));
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CMEPresenter::DisconnectLayerModel(ILayerModel*, IMapModel*) {
    return S_OK;
}

// Looks for the first model whose path, or name if compareNames is set, equals the key apart from
// case and outer blanks. On success index is its position in the searched list, own or
// process-wide, so it may be used only with that same list; on failure it equals the list's size.
bool CMEPresenter::FindModel(const ExtBSTR& key, int32_t& index, bool processWide,
                             bool compareNames) {
    index = 0;
    const std::u16string wanted = TextOf(key);
    const std::vector<ComPtr<ILayerModel>> models =
        processWide ? layers::LayerModelRegistry::Instance().Snapshot() : m_ownModels;
    for (const auto& model : models) {
        const std::u16string text = compareNames ? NameOf(model.Get()) : PathOf(model.Get());
        if (NamesEqual(text, wanted)) {
            return true;
        }
        ++index;
    }
    return false;
}

ComPtr<ILayerModel> CMEPresenter::NewestLiveModel() {
    return layers::LayerModelRegistry::Instance().Newest();
}

// Inserts the newest live model into the presenter's maps and keeps a reference to it. With no
// live model, nothing changes and the out pointer stays null.
void CMEPresenter::AttachNewestModel(IMapPresenter* mapPresenter, ILayerModel** model,
                                     int32_t mode) {
    if (model != nullptr) {
        *model = nullptr;
    }
    ComPtr<ILayerModel> newest = NewestLiveModel();
    if (!newest) {
        return;
    }
    const std::u16string mapPath = TextOf(m_mapPath);
    for (const auto& mapModel : MapModelsOf(mapPresenter)) {
        if (mode != kModeBindToMap) {
            mapModel->InsertLayerModel(newest.Get());
            continue;
        }
        // In bind mode only maps with the remembered path receive the model, and a binding is
        // recorded only after the insertion succeeded.
        if (UpperCased(MapPathOf(mapModel.Get())) != UpperCased(mapPath) ||
            FAILED(mapModel->InsertLayerModel(newest.Get()))) {
            continue;
        }
        auto& bindings = MapBindingList();
        const auto binding = std::find_if(bindings.begin(), bindings.end(),
                                          [&](const MapBinding& b) { return b.mapPath == mapPath; });
        if (binding != bindings.end()) {
            binding->models.push_back(newest.Get());
        } else {
            bindings.push_back({mapPath, {newest.Get()}});
        }
    }
    // The list must take its own reference before Detach below empties the local pointer and hands
    // that reference to the caller.
    m_ownModels.push_back(newest);
    if (model != nullptr) {
        *model = newest.Detach();
    }
}

// Models are matched by path and not by pointer, so a second model object opened on the same path
// also counts as bound.
bool CMEPresenter::IsMapBound(ILayerModel* model, bool& boundHere) {
    const std::u16string path = PathOf(model);
    const std::u16string mapPath = TextOf(m_mapPath);
    bool bound = false;
    for (const auto& binding : MapBindingList()) {
        for (ILayerModel* entry : binding.models) {
            if (PathOf(entry) == path) {
                bound = true;
                if (binding.mapPath == mapPath) {
                    boundHere = true;
                }
                break;
            }
        }
        if (boundHere) {
            break;
        }
    }
    return bound;
}

bool CMEPresenter::DestroyLayerModel(IMapPresenter* mapPresenter, ILayerModel** model,
                                     const ExtBSTR& key, int32_t mode, bool compareNames) {
    int32_t index = 0;
    bool processWide = false;
    if (!FindModel(key, index, false, compareNames)) {
        // The process-wide list is tried only in close-anywhere mode, after the presenter's own
        // list had no match. Setting the mode to 0 then selects removal from each map model.
        if (mode != kModeCloseAnywhere || !FindModel(key, index, true, compareNames)) {
            return false;
        }
        processWide = true;
        mode = 0;
    }
    // This reference keeps the model alive while the maps and the own list drop theirs, so its
    // path can still be read and it can be returned.
    const ComPtr<ILayerModel> found =
        processWide ? layers::LayerModelRegistry::Instance().Snapshot().at(static_cast<size_t>(index))
                    : m_ownModels.at(static_cast<size_t>(index));
    bool result = true;
    const std::u16string mapPath = TextOf(m_mapPath);
    for (const auto& mapModel : MapModelsOf(mapPresenter)) {
        if (mode == kModeCloseFromMap) {
            if (UpperCased(MapPathOf(mapModel.Get())) != UpperCased(mapPath) ||
                FAILED(mapModel->RemoveLayerModel(found.Get()))) {
                continue;
            }
            auto& bindings = MapBindingList();
            const auto binding =
                std::find_if(bindings.begin(), bindings.end(),
                             [&](const MapBinding& b) { return b.mapPath == mapPath; });
            if (binding != bindings.end()) {
                const auto entry =
                    std::find(binding->models.begin(), binding->models.end(), found.Get());
                if (entry != binding->models.end()) {
                    binding->models.erase(entry);
                }
                // A binding without models is dropped at once, which keeps MapBindingCount equal
                // to the number of map paths that still have bound models.
                if (binding->models.empty()) {
                    bindings.erase(binding);
                }
            }
        } else {
            result = SUCCEEDED(mapModel->RemoveLayerModel(found.Get()));
        }
    }
    const std::u16string path = PathOf(found.Get());
    BSTR pathText = SysAllocStringLen(path.data(), static_cast<UINT>(path.size()));
    const HRESULT hr = UnlocateLayerModel(nullptr, pathText);
    SysFreeString(pathText);
    if (SUCCEEDED(hr)) {
        // A successful unlocate makes the whole call succeed, even if a map refused the removal.
        result = true;
        if (!processWide) {
            m_ownModels.erase(m_ownModels.begin() + index);
        }
        int32_t again = 0;
        // The own-list entry is erased before this search, so a match there is another entry with
        // the same path. The search goes by path even when the model was found by name, because
        // the connection pool is keyed by path.
        if (FindModel(ExtBSTR(path.c_str()), again, processWide, false)) {
            // The connection of that path has one user fewer.
            ConnectionPool* pool = ConnectionPool::Instance();
            DatabaseConnection* connection = pool->Acquire(path);
            connection->AddUse(-1);
            pool->Release(connection);
        }
    }
    // Detaching a temporary copy gives the caller a reference of its own, while the local one is
    // released on return.
    if (model != nullptr) {
        *model = ComPtr<ILayerModel>(found).Detach();
    }
    return result;
}

// Shared body of Locate and Unlocate. It stores the map's path first, because IsMapBound reads it
// in the loop.
HRESULT CMEPresenter::InsertLocated(IMapModel* mapModel, bool insert) {
    if (mapModel == nullptr) {
        return E_FAIL;
    }
    try {
        m_mapPath = ExtBSTR(MapPathOf(mapModel).c_str());
        bool boundHere = false;
        const std::vector<ComPtr<ILayerModel>> located = LocatedModels();
        for (const auto& model : located) {
            // Models bound to a map path are skipped both ways: they are neither spread to other
            // maps nor taken out here, and leave through DestroyLayerModel.
            if (IsMapBound(model.Get(), boundHere)) {
                continue;
            }
            if (insert) {
                mapModel->InsertLayerModel(model.Get());
            } else {
                mapModel->RemoveLayerModel(model.Get());
            }
        }
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CMEPresenter::Locate(IMapModel* mapModel) {
    return InsertLocated(mapModel, true);
}

HRESULT CMEPresenter::Unlocate(IMapModel* mapModel) {
    return InsertLocated(mapModel, false);
}

// The out pointer is cleared although the call is not implemented, so a caller that releases it
// after the failure does not touch an uninitialised value.
HRESULT CMEPresenter::put_ExtraPath(IMapPresenter*, BSTR, LONG, ILayerModel** pLayerModel) {
    if (pLayerModel != nullptr) {
        *pLayerModel = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT CMEPresenter::put_ExtraTemporaryModel(IMapPresenter*, BSTR, BSTR, LONG,
                                              ILayerModel** pLayerModel) {
    if (pLayerModel != nullptr) {
        *pLayerModel = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT CMEPresenter::CreateNewMEModel(IMapPresenter*, BSTR, BSTR, BSTR, BOOL, ILayerModel**) {
    return E_NOTIMPL;
}

HRESULT CMEPresenter::DeleteMEModel(IMapPresenter*, BSTR) {
    return E_NOTIMPL;
}

// Counts map paths, not models: two models bound to one map give 1.
size_t CMEPresenter::MapBindingCount() {
    return MapBindingList().size();
}
