#pragma once
// The kernel's three standard layer presenters: the polyline presenter (the area sub-layers
// "Emissionzone", "Border", "Bridge", "Height", "Other", "Rail", "Sea", "Tunnel", "Water" and
// "Woodland", each a ".ply" sub-folder of the map folder, in that order), the street presenter
// ("Street.str") and the town presenter ("Town.twn"). Each creates its layer model through the
// layer-presenter base and opens the model's geo connection on the layer's folder; a folder
// that does not exist or cannot be opened yields no layer.
//
// The town model of a map is linked to the map's street model by whichever of the two is
// located second (ITownModel::put_StreetModel with the partner found by name, "TOWN" or
// "STREET", among the map model's layer models). The street presenter also hands the map model
// to the new street model. When the street model's connection cannot be opened, the town model
// gets back the street model it had before the link, so no town model keeps a street model the
// map discarded.
// Finding no partner is no failure. A model shared with a further map is not connected again,
// so it keeps the links of the first map.
//
// Locate and Unlocate answer S_OK also when no layer was found, E_FAIL when the walk throws.
// The presenters can be aggregated; they belong to the thread that drives the locator.

#include "kernel/layers/LayerPresenter.h"

namespace builtinlayers {

inline constexpr CLSID CLSID_PolylinePresenter = MakeGuid("920E3764-C9A2-41BD-AB6D-BE487BDFA4DD");
inline constexpr CLSID CLSID_StreetPresenter = MakeGuid("50FABACB-CD9A-44A8-814C-1328E4C97FD4");
inline constexpr CLSID CLSID_TownPresenter = MakeGuid("5D7FA713-3690-4EA5-B599-1DAD28172506");
inline constexpr CLSID CLSID_PolylineView = MakeGuid("6F53D678-9DFB-4C63-8EBA-DFF7A0FC974E");
inline constexpr CLSID CLSID_StreetView = MakeGuid("71E35078-4621-4B25-8DBA-C3FDF35A5AD3");
inline constexpr CLSID CLSID_TownView = MakeGuid("A8569AED-6BEF-4481-B0E7-FCB4B46E0C8E");

// Opens a new layer model's geo connection on its layer folder, the path with a trailing
// separator (options -1, no user name or password: the standard layer models read only the
// folder). A folder that is missing or holds no map file fails with E_FAIL.
HRESULT OpenLayerModel(ILayerModel* model, BSTR path);

// The layer model of mapModel whose name is name ("TOWN", "STREET"); null when there is none.
ComPtr<IUnknown> FindLayerModelByName(IMapModel* mapModel, const char16_t* name);

// What the three presenters share: the layer's view and model classes and the layer text that
// Locate and Unlocate walk, each presenter's own (defined beside the presenters, which are its
// only instantiations). The concrete presenter adds its own links to a new layer model.
template <class Derived> class CStandardPresenter : public CLayerPresenter<Derived> {
public:
    static constexpr bool kAggregatable = true;

    HRESULT get_LayerViewCLSID(CLSID* out) override;
    HRESULT get_LayerModelCLSID(CLSID* out) override;
    HRESULT Locate(IMapModel* mapModel) override;
    HRESULT Unlocate(IMapModel* mapModel) override;
};

class CPolylinePresenter : public CStandardPresenter<CPolylinePresenter> {
protected:
    HRESULT ConnectLayerModel(ILayerModel* model, IMapModel* mapModel, BSTR path) override;
    HRESULT DisconnectLayerModel(ILayerModel* model, IMapModel* mapModel) override;
};

class CStreetPresenter : public CStandardPresenter<CStreetPresenter> {
protected:
    HRESULT ConnectLayerModel(ILayerModel* model, IMapModel* mapModel, BSTR path) override;
    HRESULT DisconnectLayerModel(ILayerModel* model, IMapModel* mapModel) override;
};

class CTownPresenter : public CStandardPresenter<CTownPresenter> {
protected:
    HRESULT ConnectLayerModel(ILayerModel* model, IMapModel* mapModel, BSTR path) override;
    HRESULT DisconnectLayerModel(ILayerModel* model, IMapModel* mapModel) override;
};

extern template class CStandardPresenter<CPolylinePresenter>;
extern template class CStandardPresenter<CStreetPresenter>;
extern template class CStandardPresenter<CTownPresenter>;

} // namespace builtinlayers
