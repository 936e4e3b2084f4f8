#pragma once
// The road editor's net state as the routing engine sees it, for tests of the distance manager
// and the router's commands.

#include "interfaces/roadeditor/NetStateInterfaces.h"
#include "platform/com/ComObject.h"

#include <string>
#include <vector>

namespace rtg::testing {

// The road editor's net state as the distance manager sees it: its road editor, attribute set
// and time, and whether its update fails. Counts the updates and the times put.
class FakeNetState final
    : public ComObject<FakeNetState, INetState, _ICvn5NetState, IRoadEditorConfiguration> {
public:
    HRESULT Update() override {
        ++updates;
        return failUpdate ? E_FAIL : S_OK;
    }
    HRESULT get_KXRoadEditor(intptr_t* roadEditor) override {
        *roadEditor = editor;
        return S_OK;
    }
    HRESULT get_Time(DATE* value) override {
        *value = time;
        return S_OK;
    }
    HRESULT put_Time(DATE value) override {
        putTimes.push_back(value);
        return S_OK;
    }
    HRESULT get_AttributeSet(LONG* value) override {
        *value = attributeSet;
        return S_OK;
    }
    HRESULT put_AttributeSet(LONG) override { return E_NOTIMPL; }
    HRESULT get_TablePath(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_TablePath(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Connection(VARIANT*) override { return E_NOTIMPL; }
    HRESULT put_Connection(VARIANT) override { return E_NOTIMPL; }
    HRESULT get_RoadEditor(IRoadEditor**) override { return E_NOTIMPL; }
    HRESULT get_LayerFilePath(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_LayerFilePath(BSTR) override { return E_NOTIMPL; }
    HRESULT put_MapModel(IUnknown*) override { return E_NOTIMPL; }
    HRESULT put_DataAccessManager(intptr_t) override { return E_NOTIMPL; }
    HRESULT get_LayerAccess(intptr_t*) override { return E_NOTIMPL; }
    HRESULT LayerManagementLock() override { return E_NOTIMPL; }
    HRESULT LayerManagementUnlock() override { return E_NOTIMPL; }
    HRESULT RegisterForRefresh(IUnknown*) override { return E_NOTIMPL; }
    HRESULT EnableSegmentAttribute(int32_t code, short m1, short m2, short v1, short v2) override {
        configured.push_back("segment " + std::to_string(code) + " " + std::to_string(m1) + " " +
                             std::to_string(m2) + " " + std::to_string(v1) + " " +
                             std::to_string(v2));
        return S_OK;
    }
    HRESULT DisableSegmentAttribute(int32_t code) override {
        configured.push_back("no segment " + std::to_string(code));
        return S_OK;
    }
    HRESULT EnableFerryAttribute(int32_t code, short malus, short value) override {
        configured.push_back("ferry " + std::to_string(code) + " " + std::to_string(malus) + " " +
                             std::to_string(value));
        return S_OK;
    }
    HRESULT DisableFerryAttribute(int32_t code) override {
        configured.push_back("no ferry " + std::to_string(code));
        return S_OK;
    }

    intptr_t editor = 0;
    LONG attributeSet = 4;
    DATE time = 45000.5; // 15 March 2023, noon
    bool failUpdate = false;
    int updates = 0;
    std::vector<DATE> putTimes;
    std::vector<std::string> configured; // the configuration calls in order
};

} // namespace rtg::testing
