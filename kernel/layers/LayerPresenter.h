#pragma once
// CLayerPresenter: the base of every layer presenter, which knows one kind of layer, finds
// that layer's data in each map, creates or shares the layer model for each data file and
// inserts it into the map model.
//
//   class CTownPresenter : public CLayerPresenter<CTownPresenter> {
//       get_LayerViewCLSID / get_LayerModelCLSID: the layer's classes
//       Locate(map):   LocateLayerModels(map, u"Town.twn", layers::kFindFiles)
//       Unlocate(map): UnlocateLayerModels(map, u"Town.twn", layers::kFindFiles)
//       ConnectLayerModel / DisconnectLayerModel: the concrete presenter's own links
//   };
//
// Layer texts, relative to the map folder: a ".ply" text stands for the ten area sub-layers,
// each tried whether or not its file exists; a ".twn" or ".str" text names one file; any
// other text is a pattern walked with FileFinder. Failures of single files do not stop a walk.
//
// Sharing: a process-wide registry (one per module that compiles the framework in, freed when
// the module is unloaded with no registration left) lists every located registration of a layer
// model (one entry per presenter and map) without a reference of its own. LocateLayerModel reuses
// the first registered model of the same data file (SamePath), except street models, which are
// never shared; a new model is created by class, connected, given its path and linked to this
// presenter. UnlocateLayerModel drops this presenter's registration of the model it located for
// that map (the first of the path when the map located none: two maps of one street file have
// a street model each, and each map must lose its own); the last registration of a model
// unlinks it from its presenter, ending their mutual references.
//
// Threads: the registry may be used from any thread (its own read/write lock); a presenter's
// path and list belong to the thread that drives the locator.

#include "common/bstr/ExtPath.h"
#include "interfaces/kernel/LayerModelInterfaces.h"
#include "interfaces/map/MapInterfaces.h"
#include "kernel/layers/FileFinder.h"
#include "platform/com/ComObject.h"

#include <memory>
#include <vector>

// CLSID_StreetModel: the street model class; its models are never shared between maps or
// presenters.

namespace layers {

// Both paths with "/" as "\", trimmed, without one trailing "\", compared without regard to
// case.
bool SamePath(const ExtBSTR& first, const ExtBSTR& second);

// The process-wide list of located layer model registrations.
class LayerModelRegistry {
public:
    static LayerModelRegistry& Instance();

    // The first registered model whose path names path, with a reference; null when none.
    ComPtr<ILayerModel> Find(const ExtBSTR& path);
    void Add(ILayerModel* model);
    // Removes the first registration for path.
    void RemoveFirst(const ExtBSTR& path);
    // Removes the first registration of model itself; when model is not registered, the first
    // registration for path. Models of one path may be registered by several presenters (a
    // street layer shown in two maps has a model per map): the one a presenter lets go is its
    // own, and a registration of a model that another holder may free must not stay behind.
    void RemoveRegistration(ILayerModel* model, const ExtBSTR& path);
    // The registrations of model (for diagnostics and tests).
    size_t CountOf(ILayerModel* model);
    // The newest registration with a reference; null when there is none.
    ComPtr<ILayerModel> Newest();
    // Every registration in order, each with a reference.
    std::vector<ComPtr<ILayerModel>> Snapshot();
    // True when nothing is registered. Without the lock: only while no other thread can use the
    // registry, as when its module is unloaded.
    bool IsEmptyUnlocked() const;

private:
    LayerModelRegistry();
    struct State;
    std::unique_ptr<State> m_state;
};

// The concrete presenter's links with a new model.
class PresenterLinks {
public:
    // Called for a new model before its path is set; a failure stops the creation.
    virtual HRESULT ConnectLayerModel(ILayerModel* model, IMapModel* mapModel, BSTR path) = 0;
    // Called when attaching a model fails.
    virtual HRESULT DisconnectLayerModel(ILayerModel* model, IMapModel* mapModel) = 0;

protected:
    ~PresenterLinks() = default;
};

// The state and the behaviour shared by every layer presenter.
class LayerPresenterCore {
public:
    LayerPresenterCore();
    ~LayerPresenterCore();
    LayerPresenterCore(const LayerPresenterCore&) = delete;
    LayerPresenterCore& operator=(const LayerPresenterCore&) = delete;

    HRESULT GetPath(BSTR* out) const;
    HRESULT PutPath(BSTR path);
    HRESULT LocateLayerModel(ILayerPresenter& self, PresenterLinks& links, IMapModel* mapModel,
                             BSTR path);
    HRESULT UnlocateLayerModel(ILayerPresenter& self, IMapModel* mapModel, BSTR path);
    // The walks of a layer text; locate (true) or unlocate through self.
    static void WalkLayerText(ILayerPresenter& self, IMapModel* mapModel, const ExtBSTR& text,
                              EFindKind kind, bool locate);
    // The models this presenter located, one entry per locate, in locate order.
    const std::vector<ComPtr<ILayerModel>>& Located() const noexcept { return m_models; }

private:
    ExtPath m_path;
    std::vector<ComPtr<ILayerModel>> m_models;
    // For each located model, the map model it was located for (its identity only, no
    // reference), so that unlocating a map finds that map's own model of a path.
    std::vector<const IUnknown*> m_maps;
};

} // namespace layers

template <class Derived, class... Own>
class CLayerPresenter : public ComObject<Derived, ILayerPresenter, Own...>,
                        protected layers::PresenterLinks {
public:
    HRESULT get_Path(BSTR* out) override { return m_core.GetPath(out); }
    HRESULT put_Path(BSTR path) override { return m_core.PutPath(path); }
    HRESULT LocateLayerModel(IMapModel* mapModel, BSTR path) override {
        return m_core.LocateLayerModel(*this, *this, mapModel, path);
    }
    HRESULT UnlocateLayerModel(IMapModel* mapModel, BSTR path) override {
        return m_core.UnlocateLayerModel(*this, mapModel, path);
    }

protected:
    CLayerPresenter() = default;
    ~CLayerPresenter() override = default;

    virtual void LocateLayerModels(IMapModel* mapModel, const ExtBSTR& text,
                                   layers::EFindKind kind) {
        layers::LayerPresenterCore::WalkLayerText(*this, mapModel, text, kind, true);
    }
    virtual void UnlocateLayerModels(IMapModel* mapModel, const ExtBSTR& text,
                                     layers::EFindKind kind) {
        layers::LayerPresenterCore::WalkLayerText(*this, mapModel, text, kind, false);
    }

    // The models this presenter located, one entry per locate, in locate order.
    const std::vector<ComPtr<ILayerModel>>& LocatedModels() const noexcept {
        return m_core.Located();
    }

private:
    layers::LayerPresenterCore m_core;
};
