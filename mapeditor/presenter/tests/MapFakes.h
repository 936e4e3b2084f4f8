#pragma once
// Map models and a map presenter for the presenter's tests: each map model has a path and
// records the layer models inserted into it and removed from it (as raw pointers, for
// comparison only).

#include "interfaces/map/MapInterfaces.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/EnumUnknown.h"
#include "platform/com/Enumerator.h"
#include "testing/doubles/FakeNotUsed.h"

#include <memory>
#include <string>
#include <vector>

namespace presentertest {

// A map model of a map path that records the layer models inserted and removed.
class FakeMapModel : public ComObject<FakeMapModel, IMapModel> {
public:
    std::u16string path;
    std::vector<ILayerModel*> inserted;
    std::vector<ILayerModel*> removed;

    HRESULT get_Path(BSTR* pVal) override {
        *pVal = SysAllocStringLen(path.data(), static_cast<UINT>(path.size()));
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(put_Path(BSTR))
    CARTAVION_FAKE_NOT_USED(get_VisibleName(BSTR*))
    CARTAVION_FAKE_NOT_USED(put_VisibleName(BSTR))
    CARTAVION_FAKE_NOT_USED(get_Name(BSTR*))
    CARTAVION_FAKE_NOT_USED(get_TotalRect(RECT*))
    CARTAVION_FAKE_NOT_USED(get_ID(LONG*))
    CARTAVION_FAKE_NOT_USED(get_Version(LONG*, LONG*))
    CARTAVION_FAKE_NOT_USED(get_ReleaseDate(LONG*, LONG*, LONG*))
    CARTAVION_FAKE_NOT_USED(get_SubMaps(BSTR*))
    HRESULT InsertLayerModel(ILayerModel* layerModel) override {
        inserted.push_back(layerModel);
        return S_OK;
    }
    HRESULT RemoveLayerModel(ILayerModel* layerModel) override {
        removed.push_back(layerModel);
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(EnumLayerModels(GUID, BSTR, IEnumUnknown**))
};

// A map presenter with its map models.
class FakeMapPresenter : public ComObject<FakeMapPresenter, IMapPresenter, IMapPresenterManager> {
public:
    std::vector<ComPtr<FakeMapModel>> mapModels;

    CARTAVION_FAKE_NOT_USED(InsertLayerPresenter(ILayerPresenter*))
    CARTAVION_FAKE_NOT_USED(RemoveLayerPresenter(ILayerPresenter*))
    CARTAVION_FAKE_NOT_USED(EnumLayerPresenters(IEnumUnknown**))
    CARTAVION_FAKE_NOT_USED(InsertMapModel(IMapModel*))
    CARTAVION_FAKE_NOT_USED(RemoveMapModel(IMapModel*))
    HRESULT EnumMapModels(IEnumUnknown** ppenum) override {
        auto items = std::make_shared<std::vector<ComPtr<IUnknown>>>();
        for (const auto& m : mapModels) {
            items->push_back(ComPtr<IUnknown>(static_cast<IMapModel*>(m.Get())));
        }
        return Enumerator<IEnumUnknown, InterfaceEnumPolicy<IUnknown>>::Create(std::move(items),
                                                                               ppenum);
    }
};

inline ComPtr<FakeMapModel> MapModel(const char16_t* path) {
    auto mapModel = MakeComObject<FakeMapModel>();
    mapModel->path = path;
    return mapModel;
}

} // namespace presentertest
