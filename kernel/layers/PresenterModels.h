#pragma once
// The bookkeeping of a layer presenter that opens layer models on a host's request (the map
// editor's and the address monitor's): the presenter's own list of the models it opened (one
// reference each, in the order they were opened), the insertion of a new model into the map
// models of the host's map presenter, its removal from them, and the module's map bindings.
//
// Modes of insertion and removal: 2 binds the model to the map model of the presenter's map
// path only (recorded as a map binding); -1 removes it from that map model only (ending the
// binding); -2 removes a model that the own list does not hold but the module still has alive;
// any other mode inserts into, or removes from, every map model of the map presenter.
//
// Map bindings: one list per module (like the layer model registry), without references: a
// binding goes when its last model is removed from its map. A binding keeps its model's path
// from the time it was bound and compares that: a model closed in another way (from every
// map, by an emptied presenter path, with its presenter) may be gone while its binding stays,
// and is never called through it. Map folders are compared without regard to letter case, as
// the map models of a mode are picked. Presenters run on the host's thread; the bindings have
// no lock.

#include "interfaces/kernel/LayerModelInterfaces.h"
#include "interfaces/map/MapInterfaces.h"
#include "platform/com/ComPtr.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace layers {

inline constexpr int32_t kModeBindToMap = 2;
inline constexpr int32_t kModeRemoveFromMap = -1;
inline constexpr int32_t kModeRemoveAnywhere = -2;

// The key under which two layer paths name the same layer: trimmed of blanks and upper-cased;
// a file layer's path (not a "SQL:" server layer) first as the file system finds it (either
// separator, each element in the letter case of the entry it names).
std::u16string LayerKey(std::u16string_view path);

// The map models of a map presenter, each with a reference; a map presenter that is a map
// model itself is that one map.
std::vector<ComPtr<IMapModel>> MapModelsOf(IMapPresenter* mapPresenter);

class PresenterModels {
public:
    // Which model a request names.
    using Match = std::function<bool(ILayerModel* model)>;

    // A match of the model whose path names the same layer as path (LayerKey).
    static Match PathMatch(std::u16string_view path);

    // The own list, which the presenter also changes itself (a model it closes or opens by
    // other ways than the ones below).
    std::vector<ComPtr<ILayerModel>>& Own() noexcept { return m_own; }
    const std::vector<ComPtr<ILayerModel>>& Own() const noexcept { return m_own; }

    // The position of the first model of the own list (liveModels false) or of the module's
    // live models that matches.
    std::optional<size_t> Find(const Match& match, bool liveModels) const;

    // Inserts the module's newest live model into the map models (see the modes), appends it
    // to the own list and hands it out in model (null when no model lives). The result of the
    // last insertion made; S_OK when none was made.
    HRESULT AttachNewest(IMapPresenter* mapPresenter, const std::u16string& mapPath, int32_t mode,
                         ComPtr<ILayerModel>& model);

    // What Detach did.
    struct Detached {
        ComPtr<ILayerModel> model; // the model the request named
        bool live = false;         // found among the module's live models (mode -2)
        int32_t mode = 0;          // the mode the removal ran with (0 for a live model)
        // The result of the last removal from a map model (mode other than -1), or whether
        // the map path's map model let the model go (mode -1); E_FAIL when none was tried.
        HRESULT maps = E_FAIL;
        bool triedMaps = false; // a removal from a map model was tried (mode other than -1)
        bool unlocated = false; // unlocate succeeded; the own list no longer holds it
    };
    // Removes the model that match names from the map models (see the modes) and has the
    // presenter unlocate it by its path; after a successful unlocate the own list lets it go.
    // Nothing when the request names no model.
    std::optional<Detached> Detach(IMapPresenter* mapPresenter, const Match& match,
                                   const std::u16string& mapPath, int32_t mode,
                                   const std::function<HRESULT(const std::u16string&)>& unlocate);

    // Whether a map binding of the module holds a model of the same path as model; boundHere
    // becomes true when a binding of mapPath holds one.
    static bool IsBound(ILayerModel* model, const std::u16string& mapPath, bool& boundHere);
    // The number of map bindings of the module.
    static size_t BindingCount();

private:
    std::vector<ComPtr<ILayerModel>> m_own;
};

} // namespace layers
