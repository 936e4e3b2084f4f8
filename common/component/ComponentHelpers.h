#pragma once
// Walking the graph of map presenters, map models, map views, layer presenters, layer models
// and layer views, and the creation of the selection module's notification manager.
//
// Every function takes borrowed pointers (null allowed, giving an empty answer) and returns
// held references. None throws; any thread may call them, as far as the objects allow.

#include "common/bstr/ExtBSTR.h"
#include "interfaces/map/MapInterfaces.h"
#include "platform/com/ComPtr.h"
#include "platform/com/EnumUnknown.h"

class INotificationManager2;

// Yields either one object (single-object mode) or the objects of a manager's enumeration.
// Each For... call first drops what the enumerator held; an object that supports neither
// the single-object interface nor the manager interface gives an empty enumeration.
class UnknownEnumerator {
public:
    UnknownEnumerator() = default;

    // The object itself when it is a map model, else IMapPresenterManager::EnumMapModels.
    void ForMapModels(IUnknown* object);
    // The object itself when it is a map view, else IMapModelManager::EnumMapViews.
    void ForMapViews(IUnknown* object);
    // The object itself when it is a layer view, else ILayerModelManager::EnumLayerViews.
    void ForLayerViewsOfModel(IUnknown* object);
    // IMapViewManager::EnumMapInteractors of the object.
    void ForMapInteractors(IUnknown* object);
    void ForMapInteractorsOf(IMapViewManager* manager);
    // IMapViewManager::EnumLayerViews of the object.
    void ForLayerViews(IUnknown* object);
    void ForLayerPresenters(IMapPresenter* presenter);
    // The map model's layer models of the class and name (IMapModel::EnumLayerModels).
    void ForLayerModels(IMapModel* mapModel, REFCLSID clsid, BSTR name);

    // The next object with a reference: true when one was delivered, false (with out empty)
    // at the end.
    bool Next(ComPtr<IUnknown>& out);
    // Starts over: the single object is available again, or the enumeration is reset.
    void Reset();

private:
    void Clear();
    void SetSingle(IUnknown* object);

    bool m_bDelivered = false;
    ComPtr<IEnumUnknown> m_pEnum;
    ComPtr<IUnknown> m_pSingle;
};

// Each: the object's own interface, else the one its manager interface names; null when
// neither way gives one.
ComPtr<IMapPresenter> GetMapPresenter(IUnknown* object);
ComPtr<IMapModel> GetMapModel(IUnknown* object);
ComPtr<ILayerModel> GetLayerModel(IUnknown* object);
ComPtr<ILayerPresenter> GetLayerPresenter(IUnknown* object);

// "map name:layer name"; empty when either object is missing.
ExtBSTR BuildQualifiedName(IMapModel* mapModel, ILayerModel* layerModel);
// The layer view's visible name (ILayerView3), else its layer model's; empty when the call
// fails.
ExtBSTR GetLayerViewVisibleName(IUnknown* layerView);

// Creates the selection module's notification manager in process. out is emptied first.
HRESULT CreateNotificationManager(ComPtr<INotificationManager2>& out);
