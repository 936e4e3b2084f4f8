#pragma once
// The interfaces of the test component that the component model's tests load from its own
// shared object (libcomtestwidget.so) through the registry.

#include "platform/com/Dispatch.h"

inline constexpr CLSID CLSID_TestWidget = MakeGuid("6B1E2C40-5F7A-4C1D-9E3B-2A8F0D4C7E11");
inline constexpr IID IID_ITestWidget = MakeGuid("6B1E2C41-5F7A-4C1D-9E3B-2A8F0D4C7E11");
// The outgoing (event) interface: sinks implement it as IDispatch.
inline constexpr IID DIID_ITestWidgetEvents = MakeGuid("6B1E2C42-5F7A-4C1D-9E3B-2A8F0D4C7E11");

inline constexpr const char16_t* kTestWidgetProgId = u"Cartavion.TestWidget.1";
inline constexpr const char16_t* kTestWidgetIndependentProgId = u"Cartavion.TestWidget";
inline constexpr const char16_t* kTestWidgetDescription = u"Cartavion.Test.TestWidget";
// Written as it stands: the letter case of the text is kept.
inline constexpr const char16_t* kTestWidgetAppId = u"{5B7E02A4-1C3D-4e5f-8A9B-0C1D2E3F4A5B}";
inline constexpr CATID CATID_TestWidgets = MakeGuid("6B1E2C43-5F7A-4C1D-9E3B-2A8F0D4C7E11");

inline constexpr DISPID DISPID_TestWidgetValue = 1;
inline constexpr DISPID DISPID_TestWidgetFail = 2;
// Event Changed(LONG value), fired by put_Value.
inline constexpr DISPID DISPID_TestWidgetChanged = 1;

inline constexpr const char16_t* kTestWidgetErrorSource = u"Cartavion.TestWidget";

class ITestWidget : public IDispatch {
public:
    static constexpr const IID& kIid = IID_ITestWidget;
    using Base = IDispatch;

    virtual HRESULT get_Value(LONG* value) = 0;
    // Stores the value and fires Changed(value) to every connected sink.
    virtual HRESULT put_Value(LONG value) = 0;
    // Sets error info (source kTestWidgetErrorSource, the description given) and answers
    // E_FAIL.
    virtual HRESULT Fail(BSTR description) = 0;

protected:
    ~ITestWidget() = default;
};
