// A small component server for the component model's tests: one class with a dual interface,
// an event connection point and error info, served through the four exported entry points.

#include "platform/com/tests/component/TestWidget.h"

#include "platform/com/ConnectionPoint.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/ServerModule.h"

namespace {

constexpr DispatchName kNames[] = {
    {u"Value", DISPID_TestWidgetValue},
    {u"Fail", DISPID_TestWidgetFail},
};

class CTestWidget final
    : public ComObject<CTestWidget, ITestWidget, IConnectionPointContainer, ISupportErrorInfo> {
public:
    CTestWidget() : m_events(this, DIID_ITestWidgetEvents), m_points({&m_events}) {}

    HRESULT GetTypeInfoCount(UINT* count) override {
        if (count == nullptr) {
            return E_POINTER;
        }
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        return DispatchGetIDsOfNames(kNames, names, count, ids);
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO*, UINT* argErr) override {
        if (params == nullptr) {
            return E_POINTER;
        }
        switch (id) {
        case DISPID_TestWidgetValue:
            if ((flags & DISPATCH_PROPERTYGET) != 0) {
                if (result == nullptr) {
                    return E_POINTER;
                }
                VariantInit(result);
                result->vt = VT_I4;
                return get_Value(&result->lVal);
            }
            if ((flags & DISPATCH_PROPERTYPUT) != 0) {
                VARIANT value;
                // The new value is the named argument DISPID_PROPERTYPUT.
                const HRESULT hr = DispGetParam(params, static_cast<UINT>(DISPID_PROPERTYPUT),
                                                VT_I4, &value, argErr);
                return FAILED(hr) ? hr : put_Value(value.lVal);
            }
            return DISP_E_MEMBERNOTFOUND;
        case DISPID_TestWidgetFail: {
            VARIANT text;
            HRESULT hr = DispGetParam(params, 0, VT_BSTR, &text, argErr);
            if (SUCCEEDED(hr)) {
                hr = Fail(text.bstrVal);
                VariantClear(&text);
            }
            return hr;
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

    HRESULT get_Value(LONG* value) override {
        if (value == nullptr) {
            return E_POINTER;
        }
        *value = m_value;
        return S_OK;
    }

    HRESULT put_Value(LONG value) override {
        m_value = value;
        VARIANT argument;
        VariantInit(&argument);
        argument.vt = VT_I4;
        argument.lVal = value;
        DISPPARAMS params{&argument, nullptr, 1, 0};
        m_events.FireDispatch(DISPID_TestWidgetChanged, &params, LOCALE_USER_DEFAULT);
        return S_OK;
    }

    HRESULT Fail(BSTR description) override {
        return ReportErrorInfo(E_FAIL, IID_ITestWidget, kTestWidgetErrorSource, description);
    }

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override {
        return m_points.Enum(ppEnum);
    }
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override {
        return m_points.Find(riid, ppCP);
    }

    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
        return riid == IID_ITestWidget ? S_OK : S_FALSE;
    }

private:
    ConnectionPoint m_events;
    ConnectionPoints m_points;
    LONG m_value = 0;
};

constexpr CATID kCategories[] = {CATID_TestWidgets};

const ClassEntry kClasses[] = {
    {&CLSID_TestWidget, &CreateComInstance<CTestWidget>,
     ClassRegistration{.description = kTestWidgetDescription,
                       .progId = kTestWidgetProgId,
                       .versionIndependentProgId = kTestWidgetIndependentProgId,
                       .threadingModel = u"Both",
                       .categories = kCategories,
                       .appId = kTestWidgetAppId}},
};

} // namespace

extern "C" {

[[gnu::visibility("default")]] HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    return ModuleGetClassObject(kClasses, clsid, riid, ppv);
}

[[gnu::visibility("default")]] HRESULT DllCanUnloadNow() {
    return ModuleCanUnloadNow();
}

[[gnu::visibility("default")]] HRESULT DllRegisterServer() {
    return ModuleRegisterServer(kClasses, kClasses);
}

[[gnu::visibility("default")]] HRESULT DllUnregisterServer() {
    return ModuleUnregisterServer(kClasses);
}

} // extern "C"
