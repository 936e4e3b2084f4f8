#pragma once
// Stand-ins of the road editor for the street view tests: its net state, whose layer lock
// answers as told and counts its locks and unlocks, and a street layer model that lends it.

#include "interfaces/kernel/LayerModelInterfaces.h"
#include "interfaces/roadeditor/NetStateInterfaces.h"
#include "platform/com/ComObject.h"
#include "testing/doubles/FakeNotUsed.h"

namespace streetviewtest {

// The road editor's net state: its layer lock answers as told; its layer access and core are
// the addresses of two of its members (or the layers it is told to lend), its configuration a
// set and a time as told.
class FakeNetState
    : public ComObject<FakeNetState, INetState, _ICvn5NetState, IRoadEditorConfiguration> {
public:
    CARTAVION_FAKE_NOT_USED(get_TablePath(BSTR*))
    CARTAVION_FAKE_NOT_USED(put_TablePath(BSTR))
    CARTAVION_FAKE_NOT_USED(get_Connection(VARIANT*))
    CARTAVION_FAKE_NOT_USED(put_Connection(VARIANT))
    CARTAVION_FAKE_NOT_USED(Update())
    CARTAVION_FAKE_NOT_USED(get_RoadEditor(IRoadEditor**))
    CARTAVION_FAKE_NOT_USED(get_LayerFilePath(BSTR*))
    CARTAVION_FAKE_NOT_USED(put_LayerFilePath(BSTR))
    CARTAVION_FAKE_NOT_USED(put_MapModel(IUnknown*))
    CARTAVION_FAKE_NOT_USED(put_DataAccessManager(intptr_t))
    HRESULT get_LayerAccess(intptr_t* out) override {
        *out = lentLayers != 0 ? lentLayers : reinterpret_cast<intptr_t>(&layerAccess);
        return S_OK;
    }
    HRESULT get_KXRoadEditor(intptr_t* out) override {
        *out = reinterpret_cast<intptr_t>(&roadEditor);
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(EnableSegmentAttribute(int32_t, short, short, short, short))
    CARTAVION_FAKE_NOT_USED(DisableSegmentAttribute(int32_t))
    CARTAVION_FAKE_NOT_USED(EnableFerryAttribute(int32_t, short, short))
    CARTAVION_FAKE_NOT_USED(DisableFerryAttribute(int32_t))
    HRESULT get_Time(DATE* out) override {
        *out = time;
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(put_Time(DATE))
    HRESULT get_AttributeSet(LONG* out) override {
        *out = attributeSet;
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(put_AttributeSet(LONG))
    HRESULT LayerManagementLock() override {
        ++locks;
        return lockResult;
    }
    HRESULT LayerManagementUnlock() override {
        ++unlocks;
        return S_OK;
    }
    HRESULT RegisterForRefresh(IUnknown*) override {
        ++refreshRegistrations;
        return S_OK;
    }
    HRESULT lockResult = S_OK;
    int layerAccess = 0;
    intptr_t lentLayers = 0; // when set, the layer access lent in place of &layerAccess
    int roadEditor = 0;
    LONG attributeSet = 3;
    DATE time = 25570.5; // 1970-01-02 12:00
    int locks = 0;
    int unlocks = 0;
    int refreshRegistrations = 0;
};

// A street layer model whose road editor is on (unless told), without geo connection.
class RoadEditorModel : public ComObject<RoadEditorModel, ILayerModel, IStreetModel> {
public:
    CARTAVION_FAKE_NOT_USED(get_ClassID(CLSID*))
    CARTAVION_FAKE_NOT_USED(get_Path(BSTR*))
    CARTAVION_FAKE_NOT_USED(put_Path(BSTR))
    CARTAVION_FAKE_NOT_USED(get_VisibleName(BSTR*))
    CARTAVION_FAKE_NOT_USED(put_VisibleName(BSTR))
    CARTAVION_FAKE_NOT_USED(get_Name(BSTR*))
    CARTAVION_FAKE_NOT_USED(get_TotalRect(RECT*))
    CARTAVION_FAKE_NOT_USED(get_CoordFormat(ECoordFormat*))
    CARTAVION_FAKE_NOT_USED(get_Categories(LONG*, LONG*))
    HRESULT get_NetState(INetState** out) override {
        *out = ComPtr<INetState>(netState).Detach();
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(put_NetState(IUnknown*))
    HRESULT get_RoadEditorEnabled(BOOL* out) override {
        *out = enabled;
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(put_RoadEditorEnabled(BOOL))
    CARTAVION_FAKE_NOT_USED(GetRelativePoint(LONG, LONG, LONG, LONG, POINT*))
    ComPtr<FakeNetState> netState = MakeComObject<FakeNetState>();
    BOOL enabled = -1;
};

} // namespace streetviewtest
