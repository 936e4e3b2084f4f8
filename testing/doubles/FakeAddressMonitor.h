#pragma once
// Stand-ins for the address monitor model's neighbours in its tests: a presenter that records
// the error events the model raises through it, and a layer view that records DataChanged.
// Test threads only.

#include "interfaces/addressmonitor/AddressMonitorInterfaces.h"
#include "testing/doubles/FakeNotUsed.h"
#include "testing/doubles/MapAssemblyFakes.h"

#include <string>
#include <vector>

namespace fixtures {

// The presenter: OnAMError and OnADOError with their texts and codes, in order.
class FakeAMPresenter : public ComObject<FakeAMPresenter, ILayerPresenter, IAMErrorEvents> {
public:
    struct Event {
        std::u16string kind; // "AM" or "ADO"
        std::u16string source;
        std::u16string text; // the description or the error text
        std::u16string statement;
        LONG code = 0;
        bool hasModel = false;
    };

    HRESULT OnADOError(BSTR source, BSTR /*adoSource*/, LONG code, BSTR text, BSTR statement,
                       IAMModel* model) override {
        events.push_back(
            {u"ADO", Text(source), Text(text), Text(statement), code, model != nullptr});
        return S_OK;
    }
    HRESULT OnAMError(BSTR source, BSTR description, IAMModel* model, IAMView*) override {
        events.push_back({u"AM", Text(source), Text(description), u"", 0, model != nullptr});
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(get_Path(BSTR*))
    CARTAVION_FAKE_NOT_USED(put_Path(BSTR))
    CARTAVION_FAKE_NOT_USED(get_LayerViewCLSID(CLSID*))
    CARTAVION_FAKE_NOT_USED(get_LayerModelCLSID(CLSID*))
    CARTAVION_FAKE_NOT_USED(Locate(IMapModel*))
    CARTAVION_FAKE_NOT_USED(Unlocate(IMapModel*))
    CARTAVION_FAKE_NOT_USED(LocateLayerModel(IMapModel*, BSTR))
    CARTAVION_FAKE_NOT_USED(UnlocateLayerModel(IMapModel*, BSTR))

    std::vector<Event> events;

private:
    static std::u16string Text(BSTR text) { return text == nullptr ? u"" : text; }
};

// A layer view of the model that counts DataChanged with its arguments.
class FakeAMView
    : public mapfakes::StubLayerViewBase<FakeAMView, ILayerView, ILayerViewManager, IAMView> {
public:
    HRESULT get_LayerModel(ILayerModel** out) override {
        *out = m_model;
        if (m_model != nullptr) {
            m_model->AddRef();
        }
        return S_OK;
    }
    HRESULT put_LayerModel(ILayerModel* model) override {
        m_model = model;
        return S_OK;
    }
    HRESULT DataChanged(LONG first, LONG second, BSTR text) override {
        changes.push_back({first, second, text == nullptr ? u"" : text});
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(get_BigFont(LONG*, LONG*, LONG*, LONG*, LONG*, BYTE*, BYTE*, BYTE*,
                                        BYTE*, BYTE*, BYTE*, BYTE*, BYTE*, BSTR*))
    CARTAVION_FAKE_NOT_USED(put_BigFont(LONG, LONG, LONG, LONG, LONG, BYTE, BYTE, BYTE, BYTE, BYTE,
                                        BYTE, BYTE, BYTE, BSTR))
    CARTAVION_FAKE_NOT_USED(get_SmallFont(LONG*, LONG*, LONG*, LONG*, LONG*, BYTE*, BYTE*, BYTE*,
                                          BYTE*, BYTE*, BYTE*, BYTE*, BYTE*, BSTR*))
    CARTAVION_FAKE_NOT_USED(put_SmallFont(LONG, LONG, LONG, LONG, LONG, BYTE, BYTE, BYTE, BYTE,
                                          BYTE, BYTE, BYTE, BYTE, BSTR))
    CARTAVION_FAKE_NOT_USED(get_CurrentFilter(BSTR*))
    CARTAVION_FAKE_NOT_USED(put_CurrentFilter(BSTR))
    CARTAVION_FAKE_NOT_USED(ResetSpiderSearch())
    CARTAVION_FAKE_NOT_USED(SpiderSearch(POINT, LONG, LONG, SHORT, VARIANT*))

    struct Change {
        LONG first;
        LONG second;
        std::u16string text;
    };
    std::vector<Change> changes;

private:
    ILayerModel* m_model = nullptr; // borrowed: the model holds this view, not the reverse
};

} // namespace fixtures
