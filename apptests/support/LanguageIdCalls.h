#pragma once
// ILanguageID as hosts call it: early-bound through its members, and late-bound as a script
// host does, members found by name through the interface's own IDispatch slots and called
// through Invoke with VARIANT arguments. CheckLanguageIdBothWays holds what every object that
// serves the kernel presenter's languages answers, whichever way it is called.

#include "apptests/support/AppHost.h"
#include "interfaces/map/LanguageId.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/Variant.h"

#include <gtest/gtest.h>
#include <string>

namespace apphost {

// GetIDsOfNames of one name through object's IDispatch slots; the id is written to id.
inline HRESULT DispatchIdOf(IDispatch* object, const char16_t* name, DISPID& id) {
    std::u16string text(name);
    LPOLESTR names[] = {text.data()};
    id = DISPID_UNKNOWN;
    return object->GetIDsOfNames(GUID_NULL, names, 1, 0, &id);
}

// A property put of value, passed as a script host passes it (named DISPID_PROPERTYPUT).
inline HRESULT DispatchPut(IDispatch* object, DISPID id, VARIANT value, UINT* argErr = nullptr) {
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &named, 1, 1};
    return object->Invoke(id, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr,
                          argErr);
}

// A property get as script hosts call it (get or method); the value into result.
inline HRESULT DispatchGet(IDispatch* object, DISPID id, OwnedVariant& result) {
    DISPPARAMS params{nullptr, nullptr, 0, 0};
    VariantClear(&result.Get());
    return object->Invoke(id, GUID_NULL, 0, DISPATCH_PROPERTYGET | DISPATCH_METHOD, &params,
                          &result.Get(), nullptr, nullptr);
}

inline OwnedVariant LongValue(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return OwnedVariant::Adopt(v);
}

inline LONG GuiLanguageOf(ILanguageID* language) {
    LONG value = -1;
    EXPECT_EQ(language->get_GuiLanguageID(&value), S_OK);
    return value;
}

// The languages of the object's ILanguageID, as the kernel's map presenter keeps them: the
// interface language (its low 16 bits, S_FALSE when unchanged), the process-wide language of
// geographic names, and no list of geographic languages (E_NOTIMPL), each the same through the
// vtable and through Invoke; the names of the interface and of no other; wrong arguments
// refused as automation refuses them. The object's languages are restored afterwards.
inline void CheckLanguageIdBothWays(IUnknown* object) {
    ComPtr<ILanguageID> language;
    ASSERT_EQ(object->QueryInterface(IID_ILanguageID, language.PutVoid()), S_OK);
    UINT typeInfos = 0;
    EXPECT_EQ(language->GetTypeInfoCount(&typeInfos), S_OK);
    EXPECT_EQ(typeInfos, 1U);

    struct NameCase {
        const char16_t* name;
        HRESULT answer;
        DISPID id;
    };
    // Names are found without regard to case; the names of the geocoder's other language
    // interface and of the map control's scripting interface are not this interface's.
    for (const NameCase& c : {NameCase{u"GuiLanguageID", S_OK, dispidGuiLanguageID},
                              NameCase{u"geolanguageid", S_OK, dispidGeoLanguageID},
                              NameCase{u"GEOLANGUAGEIDS", S_OK, dispidGeoLanguageIDs},
                              NameCase{u"LanguageID", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
                              NameCase{u"Language", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
                              NameCase{u"FindSuggestions", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN}}) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        DISPID id = 0;
        EXPECT_EQ(DispatchIdOf(language.Get(), c.name, id), c.answer);
        EXPECT_EQ(id, c.id);
    }

    // The interface language: each put late-bound, read back through the vtable and
    // late-bound.
    const LONG savedGui = GuiLanguageOf(language.Get());
    ASSERT_EQ(language->put_GuiLanguageID(0x0407), savedGui == 0x0407 ? S_FALSE : S_OK);
    const auto text = [](const char16_t* value) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(value);
        return OwnedVariant::Adopt(v);
    };
    LONG byReference = 0x10410;
    VARIANT refValue;
    VariantInit(&refValue);
    refValue.vt = VT_BYREF | VT_I4;
    refValue.plVal = &byReference;
    VARIANT tooLarge;
    VariantInit(&tooLarge);
    tooLarge.vt = VT_R8;
    tooLarge.dblVal = 1e12;
    struct PutCase {
        const char* what;
        OwnedVariant value;
        HRESULT answer;
        LONG reads;
    };
    PutCase cases[] = {
        {"a number", LongValue(0x040C), S_OK, 0x040C},
        {"the same number", LongValue(0x040C), S_FALSE, 0x040C},
        {"a number as text", text(u"2057"), S_OK, 2057},
        {"a number by reference, low 16 bits kept", OwnedVariant::Adopt(refValue), S_OK, 0x0410},
        {"a word", text(u"English"), DISP_E_TYPEMISMATCH, 0x0410},
        {"a number beyond 32 bits", OwnedVariant::Adopt(tooLarge), DISP_E_OVERFLOW, 0x0410},
    };
    for (PutCase& c : cases) {
        SCOPED_TRACE(c.what);
        UINT argErr = 99;
        EXPECT_EQ(DispatchPut(language.Get(), dispidGuiLanguageID, c.value.Get(), &argErr),
                  c.answer)
            << HexCode(c.answer);
        if (FAILED(c.answer)) {
            EXPECT_EQ(argErr, 0U);
        }
        EXPECT_EQ(GuiLanguageOf(language.Get()), c.reads);
        OwnedVariant read;
        EXPECT_EQ(DispatchGet(language.Get(), dispidGuiLanguageID, read), S_OK);
        EXPECT_EQ(read.Get().vt, VT_I4);
        EXPECT_EQ(read.Get().lVal, c.reads);
    }
    EXPECT_TRUE(SUCCEEDED(language->put_GuiLanguageID(savedGui)));

    // The language of geographic names, one for the process.
    LONG savedGeo = -1;
    ASSERT_EQ(language->get_GeoLanguageID(&savedGeo), S_OK);
    const LONG otherGeo = savedGeo == 0x0409 ? 0x0407 : 0x0409;
    EXPECT_EQ(DispatchPut(language.Get(), dispidGeoLanguageID, LongValue(otherGeo).Get()), S_OK);
    EXPECT_EQ(DispatchPut(language.Get(), dispidGeoLanguageID, LongValue(otherGeo).Get()), S_FALSE);
    LONG geo = -1;
    EXPECT_EQ(language->get_GeoLanguageID(&geo), S_OK);
    EXPECT_EQ(geo, otherGeo);
    OwnedVariant read;
    EXPECT_EQ(DispatchGet(language.Get(), dispidGeoLanguageID, read), S_OK);
    EXPECT_EQ(read.Get().vt, VT_I4);
    EXPECT_EQ(read.Get().lVal, otherGeo);
    EXPECT_EQ(language->put_GeoLanguageID(savedGeo), S_OK);

    // No list of geographic languages either way; an unknown member id.
    EXPECT_EQ(DispatchGet(language.Get(), dispidGeoLanguageIDs, read), E_NOTIMPL);
    EXPECT_EQ(DispatchPut(language.Get(), dispidGeoLanguageIDs, LongValue(1).Get()), E_NOTIMPL);
    EXPECT_EQ(DispatchGet(language.Get(), 4, read), DISP_E_MEMBERNOTFOUND);
}

} // namespace apphost
