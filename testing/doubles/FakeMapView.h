#pragma once
// The tree's fake map views. FakeMapViewBase answers the map view's own methods and the view
// manager's: Refresh counts its calls in refreshes, get_MapModel hands out mapModel (none unless
// a test sets one), every other method answers E_NOTIMPL; a fake derives from it and overrides
// what its tests need.
//
// FakeMapView: its map section, navigation and repaint requests. It shows {0, 100, 100, 0} in
// map units on a 640 x 480 pixel window and answers get_Transform only while hasTransform is
// set (with no transform object). It offers IMapViewManager only while offersManager is set,
// and _ICvn5 only while offersRendering is set: the renderer address rendererAddress (with the
// answer rendererResult) and the scale correction scaleCorrection.

#include "interfaces/map/MapInterfaces.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "testing/doubles/FakeNotUsed.h"

namespace testing_fakes {

// The map view and view manager methods every fake map view shares. Interfaces names the
// interfaces the fake offers; they include IMapView (or a later step) and IMapViewManager.
template <class Derived, class... Interfaces>
class FakeMapViewBase : public ComObject<Derived, Interfaces...> {
public:
    CARTAVION_FAKE_NOT_USED(get_State(EMapState, char*))
    CARTAVION_FAKE_NOT_USED(put_State(EMapState, char))
    CARTAVION_FAKE_NOT_USED(get_Transform(ITransform**))
    CARTAVION_FAKE_NOT_USED(put_Transform(ITransform*))
    CARTAVION_FAKE_NOT_USED(get_Clip(IClip**))
    CARTAVION_FAKE_NOT_USED(put_Clip(IClip*))
    CARTAVION_FAKE_NOT_USED(get_OwnerWindow(LONG*))
    CARTAVION_FAKE_NOT_USED(put_OwnerWindow(LONG))
    CARTAVION_FAKE_NOT_USED(get_BackgndColor(ULONG*))
    CARTAVION_FAKE_NOT_USED(put_BackgndColor(ULONG))
    CARTAVION_FAKE_NOT_USED(get_ZoomDelta(LONG*))
    CARTAVION_FAKE_NOT_USED(put_ZoomDelta(LONG))
    CARTAVION_FAKE_NOT_USED(get_ScrollFactor(LONG*))
    CARTAVION_FAKE_NOT_USED(put_ScrollFactor(LONG))
    CARTAVION_FAKE_NOT_USED(IsPainting())
    CARTAVION_FAKE_NOT_USED(get_GraficEngine(LONG*))
    CARTAVION_FAKE_NOT_USED(put_GraficEngine(LONG))
    CARTAVION_FAKE_NOT_USED(get_PaintQuality(EPaintQuality*))
    CARTAVION_FAKE_NOT_USED(put_PaintQuality(EPaintQuality))
    CARTAVION_FAKE_NOT_USED(get_MessageBreak())
    CARTAVION_FAKE_NOT_USED(put_MessageBreak())
    CARTAVION_FAKE_NOT_USED(get_Interruptable(char*))
    CARTAVION_FAKE_NOT_USED(put_Interruptable(char))
    CARTAVION_FAKE_NOT_USED(get_PriorityPos(ILayerView*, ULONG*))
    CARTAVION_FAKE_NOT_USED(put_PriorityPos(ILayerView*, ULONG))
    HRESULT Refresh(char) override {
        ++refreshes;
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(Print(LONG, RECT))
    CARTAVION_FAKE_NOT_USED(get_PrintMode(EPrintMode*))
    CARTAVION_FAKE_NOT_USED(put_PrintMode(EPrintMode))
    CARTAVION_FAKE_NOT_USED(ShowOptionDialog(POINT, BSTR))

    CARTAVION_FAKE_NOT_USED(InsertLayerView(ILayerView*))
    CARTAVION_FAKE_NOT_USED(RemoveLayerView(ILayerView*))
    CARTAVION_FAKE_NOT_USED(EnumLayerViews(IEnumUnknown**))
    CARTAVION_FAKE_NOT_USED(InsertMapInteractor(IMapInteractor*))
    CARTAVION_FAKE_NOT_USED(RemoveMapInteractor(IMapInteractor*))
    CARTAVION_FAKE_NOT_USED(EnumMapInteractors(IEnumUnknown**))
    CARTAVION_FAKE_NOT_USED(ChangeMapInteractor(IMapInteractor*, ULONG))
    HRESULT get_MapModel(IMapModel** out) override {
        *out = ComPtr<IMapModel>(mapModel).Detach();
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(put_MapModel(IMapModel*))

    int refreshes = 0;
    ComPtr<IMapModel> mapModel;
};

// A map view that shows {0, 100, 100, 0} and records its repaint requests; hasTransform says
// whether get_Transform answers.
class FakeMapView
    : public FakeMapViewBase<FakeMapView, IMapView4, INavigate, IMapViewManager, _ICvn5> {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if ((riid == IID__ICvn5 && !offersRendering) ||
            (riid == IID_IMapViewManager && !offersManager)) {
            if (ppv != nullptr) {
                *ppv = nullptr;
            }
            return E_NOINTERFACE;
        }
        return ComObject::QueryInterface(riid, ppv);
    }

    HRESULT get_Transform(ITransform** out) override {
        *out = nullptr;
        return hasTransform ? S_OK : E_FAIL;
    }
    CARTAVION_FAKE_NOT_USED(get_ExclusiveSelectable(ILayerView**))
    CARTAVION_FAKE_NOT_USED(put_ExclusiveSelectable(ILayerView*))
    CARTAVION_FAKE_NOT_USED(get_ScaleFactor(LONG, LONG, double*))
    CARTAVION_FAKE_NOT_USED(put_ScaleFactor(double))
    CARTAVION_FAKE_NOT_USED(Export(BSTR, EGraficFormat, BOOL*))
    CARTAVION_FAKE_NOT_USED(GraphicFormatSupported(EGraficFormat, BOOL*))
    HRESULT get_ExtraScaleFactor(double* out) override {
        *out = 1.0;
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(get_TotalRect(RECT*))
    CARTAVION_FAKE_NOT_USED(put_TotalRect(RECT))
    CARTAVION_FAKE_NOT_USED(get_LogicalRect(RECT*))
    HRESULT get_TrueLogicalRect(RECT* out) override {
        *out = RECT{0, 100, 100, 0};
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(put_LogicalRect(RECT, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(put_LogicalRectByPixelRect(RECT, ENavigateFlags))
    HRESULT get_PixelRect(RECT* out) override {
        *out = RECT{0, 0, 640, 480};
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(put_PixelRect(RECT, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_MaxPixelsPerUnit(double*))
    CARTAVION_FAKE_NOT_USED(put_MaxPixelsPerUnit(double))
    CARTAVION_FAKE_NOT_USED(get_RotationAngle(double*))
    CARTAVION_FAKE_NOT_USED(put_RotationAngle(double, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_Center(POINT*))
    CARTAVION_FAKE_NOT_USED(put_Center(POINT, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_Scale(double*))
    CARTAVION_FAKE_NOT_USED(put_Scale(double, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(Zoom(double, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(ZoomTotal(ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(Scroll(LONG, LONG, char, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(History(LONG, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_HistorySteps(LONG*))
    CARTAVION_FAKE_NOT_USED(put_HistorySteps(LONG))
    CARTAVION_FAKE_NOT_USED(put_LeftMouseButtonAction(ELeftMouseButtonAction))
    CARTAVION_FAKE_NOT_USED(get_LeftMouseButtonAction(ELeftMouseButtonAction*))

    HRESULT get_MapRenderer(intptr_t* out) override {
        *out = rendererAddress;
        return rendererResult;
    }
    HRESULT ScaleCorrection(double* out) override {
        *out = scaleCorrection;
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(LockRendering(BOOL))
    CARTAVION_FAKE_NOT_USED(put_CountryInfo(intptr_t))
    CARTAVION_FAKE_NOT_USED(get_CountryInfo(intptr_t*))
    CARTAVION_FAKE_NOT_USED(IntermediateDraw())

    bool hasTransform = true;
    bool offersRendering = false;
    bool offersManager = true; // false: the view refuses IMapViewManager
    intptr_t rendererAddress = 0;
    HRESULT rendererResult = S_OK;
    double scaleCorrection = 1.0;
};

} // namespace testing_fakes
