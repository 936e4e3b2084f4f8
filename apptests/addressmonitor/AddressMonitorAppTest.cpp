// The address monitor as an application reaches it: the kernel and the address monitor
// registered, every class the address monitor registers created by class id.

#include "apptests/support/AppHost.h"
#include "apptests/support/ClassTable.h"
#include "interfaces/addressmonitor/AddressMonitorInterfaces.h"
#include "interfaces/map/MapInterfaces.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/Persist.h"
#include "platform/com/PropertyPage.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using apphost::ClassRow;
using apphost::InterfaceEntry;

// Not answered, and left as the module stands: the layer model keeps its settings in its
// layer file.
constexpr const char* kModelPersistence = "the layer model keeps its settings in its layer file";

const std::string& Server() {
    static const std::string path = apphost::BinaryFolder() + "/libfenmoor.so";
    return path;
}

std::vector<ClassRow> AddressMonitorClasses() {
    std::vector<ClassRow> rows = {
        {"Cartavion5.AddressMonitor.Model",
         CLSID_AMModel,
         {APP_INTERFACE(ILayerModel), APP_INTERFACE(ILayerModel2),
          APP_INTERFACE(ILayerModelManager), APP_INTERFACE(ILayerGeoSearch),
          APP_INTERFACE(ILayerCommando), APP_INTERFACE(ILayerGeoSearchDispatch),
          APP_INTERFACE(IAMModel), APP_INTERFACE(IAMModel2), APP_INTERFACE(IAMModel3),
          APP_INTERFACE(IAMModel4), APP_INTERFACE(IAMModel5),
          APP_INTERFACE(IAMGraphicalFilterManager), APP_INTERFACE(IAMGeocoder),
          APP_INTERFACE(_IAMGeocoderProfile), APP_INTERFACE(_IAMGeocoderAdditionalFlags),
          InterfaceEntry{"IPersistPropertyBag", IID_IPersistPropertyBag, kModelPersistence},
          APP_INTERFACE(ISupportErrorInfo), APP_INTERFACE(IConnectionPointContainer)}},
        {"Cartavion5.AddressMonitor.Schema",
         CLSID_AMSchema,
         {APP_INTERFACE(IAMSchema_5_5_0_10), APP_INTERFACE(IAMSchema)}},
        {"Cartavion5.AddressMonitor.Presenter",
         CLSID_AMPresenter,
         {APP_INTERFACE(ILayerPresenter), APP_INTERFACE(IAMPresenter), APP_INTERFACE(IAMPresenter2),
          APP_INTERFACE(IAMPresenter3), APP_INTERFACE(IAMPresenter4)}},
        {"Cartavion5.AddressMonitor.View",
         CLSID_AMView,
         {APP_INTERFACE(ILayerView), APP_INTERFACE(ILayerView3), APP_INTERFACE(ILayerViewManager),
          APP_INTERFACE(IAMView), APP_INTERFACE(IAMView2), APP_INTERFACE(IAMView3),
          APP_INTERFACE(IAMView4), APP_INTERFACE(ISpecifyPropertyPages)}},
        {"Cartavion5.AddressMonitor.PropertyPage",
         MakeGuid("A8B32245-1C01-4F64-9FE5-F66062F85687"),
         {APP_INTERFACE(IPropertyPage)}},
    };
    // The layer model may be created inside an outer object.
    rows.front().aggregatable = true;
    return rows;
}

class AddressMonitorApp : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(apphost::RegisterModule(apphost::KernelServer()), S_OK);
        ASSERT_EQ(apphost::RegisterModule(Server()), S_OK);
    }
};

APP_CLASS_TABLE(AddressMonitorClassTable, AddressMonitorApp, AddressMonitorClasses());

TEST_F(AddressMonitorApp, TheTableListsEveryRegisteredClass) {
    apphost::CheckTableCoversModule(Server(), AddressMonitorClasses());
}

TEST_F(AddressMonitorApp, TheViewNamesTheCommonLayerViewPageThenItsOwn) {
    const auto view = apphost::Create<IUnknown>(CLSID_AMView);
    ASSERT_TRUE(view);
    const std::vector<CLSID> pages = apphost::PropertyPagesOf(view.Get());
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0], MakeGuid("698561E7-47AF-4268-BC59-33663B6839DC"));
    EXPECT_EQ(pages[1], MakeGuid("A8B32245-1C01-4F64-9FE5-F66062F85687"));
    for (const CLSID& page : pages) {
        EXPECT_TRUE(apphost::Create<IPropertyPage>(page)) << apphost::GuidText(page);
    }
}

TEST_F(AddressMonitorApp,
       ThePresenterIsRegisteredInTheLayerModulesCategoryWithTheKernelsApplication) {
    EXPECT_EQ(apphost::ImplementedCategories(CLSID_AMPresenter),
              std::vector<std::string>{"{73162493-E6BE-4CAE-8A87-897D90F2C9C3}"});
    EXPECT_EQ(apphost::ClassValue(CLSID_AMPresenter, u"AppID"),
              "{C7EB8BFC-9EA6-4d90-A10E-F1C20E0B5E3C}");
}

TEST_F(AddressMonitorApp, TheSchemaRefusesNullOutPointersAndCallsBeforeItsGeoIndex) {
    const auto schema = apphost::Create<IAMSchema_5_5_0_10>(CLSID_AMSchema);
    ASSERT_TRUE(schema);
    apphost::OwnedBstr internal;
    apphost::OwnedBstr external;
    apphost::OwnedBstr path;
    EXPECT_EQ(schema->get_SchemaName(nullptr, external.Put(), path.Put()), E_POINTER);
    apphost::ClearErrorInfo();
    EXPECT_EQ(schema->get_SchemaName(internal.Put(), external.Put(), path.Put()), E_FAIL);
    EXPECT_FALSE(apphost::TakeErrorInfo().present);
    VARIANT columns;
    VariantInit(&columns);
    EXPECT_EQ(schema->get_Columns(&columns), E_PENDING);
    const apphost::ErrorReport report = apphost::TakeErrorInfo();
    EXPECT_TRUE(report.present);
    EXPECT_EQ(report.interfaceId, IID_IAMSchema);
    VariantClear(&columns);
    EXPECT_EQ(schema->CreateGeoIndex(nullptr), E_POINTER);
}

TEST_F(AddressMonitorApp, AViewWithoutItsModelAnswersCodesForItsSettings) {
    const auto view = apphost::Create<IAMView>(CLSID_AMView);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->get_CurrentFilter(nullptr), E_POINTER);
    EXPECT_EQ(view->get_BigFont(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              E_POINTER);
}

// A late-bound call as a scripting host makes it: the member's id asked for by its name, the
// arguments in call order, a property put's value named DISPID_PROPERTYPUT.
HRESULT CallByName(IDispatch* dispatch, const char16_t* name, WORD flags, std::vector<VARIANT> args,
                   VARIANT* result = nullptr) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    const HRESULT named = dispatch->GetIDsOfNames(GUID_NULL, names, 1, 0, &id);
    if (FAILED(named)) {
        return named;
    }
    std::reverse(args.begin(), args.end());
    DISPID put = DISPID_PROPERTYPUT;
    const bool isPut = (flags & DISPATCH_PROPERTYPUT) != 0;
    DISPPARAMS params{args.data(), isPut ? &put : nullptr, static_cast<UINT>(args.size()),
                      isPut ? 1U : 0U};
    return dispatch->Invoke(id, GUID_NULL, 0, flags, &params, result, nullptr, nullptr);
}

VARIANT Long(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// The view's second dispatch facade adds the display settings to the first one's members,
// among them the four font methods; a scripting host reaches all of them by name, and they are
// the settings the custom interfaces read and write.
TEST_F(AddressMonitorApp, TheViewsFontsAndDisplaySettingsAreReachedLateBound) {
    const auto view = apphost::Create<IDispatch>(CLSID_AMView);
    ASSERT_TRUE(view);
    const IID secondFacade = MakeGuid("1D150784-6DDF-43D6-B655-026F2458A64B");
    ComPtr<IUnknown> facade;
    EXPECT_EQ(view->QueryInterface(secondFacade, facade.PutVoid()), S_OK);
    struct Member {
        const char16_t* name;
        DISPID id;
    };
    for (const Member& m :
         {Member{u"GetBigFont", 12}, Member{u"PutBigFont", 13}, Member{u"GetSmallFont", 14},
          Member{u"PutSmallFont", 15}, Member{u"ShowNumbers", 16}, Member{u"ColorObjectText", 17},
          Member{u"colorobjecttextbk", 18}, Member{u"TransparentColor", 19}}) {
        DISPID id = DISPID_UNKNOWN;
        LPOLESTR names[] = {const_cast<LPOLESTR>(m.name)};
        EXPECT_EQ(view->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), S_OK);
        EXPECT_EQ(id, m.id);
    }

    // The display properties: their values at construction, then changed.
    struct Property {
        const char16_t* name;
        VARTYPE type;
        LONG initial;
        LONG other;
    };
    for (const Property& p : {Property{u"ShowNumbers", VT_BOOL, VARIANT_TRUE, VARIANT_FALSE},
                              Property{u"ColorObjectText", VT_I4, 0, 0x123456},
                              Property{u"ColorObjectTextBK", VT_I4, 0xFFFFFF, 0},
                              Property{u"TransparentColor", VT_I4, 0xFF00FF, 0x00FF00}}) {
        VARIANT value;
        VariantInit(&value);
        EXPECT_EQ(
            CallByName(view.Get(), p.name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {}, &value),
            S_OK);
        EXPECT_EQ(value.vt, p.type);
        EXPECT_EQ(p.type == VT_BOOL ? value.boolVal : value.lVal, p.initial);
        EXPECT_EQ(CallByName(view.Get(), p.name, DISPATCH_PROPERTYPUT, {Long(p.initial)}), S_FALSE);
        EXPECT_EQ(CallByName(view.Get(), p.name, DISPATCH_PROPERTYPUT, {Long(p.other)}), S_OK);
    }
    const auto settings = apphost::Query<IAMView4>(view);
    ASSERT_TRUE(settings);
    LONG colour = 0;
    ASSERT_EQ(settings->get_TransparentColor(&colour), S_OK);
    EXPECT_EQ(colour, 0x00FF00);
    // Any number but 0 turns the count display on.
    EXPECT_EQ(CallByName(view.Get(), u"ShowNumbers", DISPATCH_PROPERTYPUT, {Long(2)}), S_OK);
    VARIANT_BOOL shown = VARIANT_FALSE;
    ASSERT_EQ(settings->get_ShowNumbers(&shown), S_OK);
    EXPECT_EQ(shown, VARIANT_TRUE);

    // The small font put with fourteen values and read back through by-reference variants.
    std::vector<VARIANT> font;
    for (const LONG number : {-10, 0, 0, 0, 700, 1, 0, 0, 0, 0, 0, 0, 34}) {
        font.push_back(Long(number));
    }
    VARIANT face;
    VariantInit(&face);
    face.vt = VT_BSTR;
    face.bstrVal = SysAllocString(u"Courier New");
    font.push_back(face);
    EXPECT_EQ(CallByName(view.Get(), u"PutSmallFont", DISPATCH_METHOD, font), S_OK);
    VariantClear(&font.back());
    std::vector<VARIANT> outs(14);
    std::vector<VARIANT> refs;
    for (VARIANT& out : outs) {
        VariantInit(&out);
        VARIANT ref;
        VariantInit(&ref);
        ref.vt = VT_BYREF | VT_VARIANT;
        ref.pvarVal = &out;
        refs.push_back(ref);
    }
    EXPECT_EQ(CallByName(view.Get(), u"GetSmallFont", DISPATCH_METHOD, refs), S_OK);
    EXPECT_EQ(outs[0].vt, VT_I4);
    EXPECT_EQ(outs[0].lVal, -10);
    EXPECT_EQ(outs[4].lVal, 700);
    EXPECT_EQ(outs[5].vt, VT_UI1);
    EXPECT_EQ(outs[5].bVal, 1);
    EXPECT_EQ(outs[12].bVal, 34);
    ASSERT_EQ(outs[13].vt, VT_BSTR);
    EXPECT_EQ(std::u16string(outs[13].bstrVal), u"Courier New");
    for (VARIANT& out : outs) {
        VariantClear(&out);
    }
    const auto fonts = apphost::Query<IAMView>(view);
    ASSERT_TRUE(fonts);
    LONG n[5] = {};
    BYTE b[8] = {};
    apphost::OwnedBstr name;
    ASSERT_EQ(fonts->get_SmallFont(&n[0], &n[1], &n[2], &n[3], &n[4], &b[0], &b[1], &b[2], &b[3],
                                   &b[4], &b[5], &b[6], &b[7], name.Put()),
              S_OK);
    EXPECT_EQ(n[0], -10);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(name.Utf8(), "Courier New");
}

// A late-bound call whose argument block is malformed (more named arguments than arguments, no
// argument array, no array of names) is refused with E_INVALIDARG before any argument is read,
// on every dispatch interface of the view.
TEST_F(AddressMonitorApp, MalformedLateBoundCallsToTheViewAreRefused) {
    const auto view = apphost::Create<IUnknown>(CLSID_AMView);
    ASSERT_TRUE(view);
    VARIANT argument = Long(1);
    DISPID names[2] = {0, 1};
    const DISPPARAMS malformed[] = {
        {&argument, names, 1, 2},
        {nullptr, nullptr, 1, 0},
        {&argument, nullptr, 1, 1},
    };
    struct Target {
        const IID* iid;
        DISPID id;
    };
    // InsertGeoRecord, SpiderSearch and PutBigFont of the facade; PolygonSearch of the search.
    for (const Target& t : {Target{&IID_IDispatch, 7}, Target{&IID_IDispatch, 4},
                            Target{&IID_IDispatch, 13}, Target{&IID_ILayerGeoSearchDispatch, 1}}) {
        ComPtr<IDispatch> dispatch;
        ASSERT_EQ(view->QueryInterface(*t.iid, dispatch.PutVoid()), S_OK);
        for (DISPPARAMS params : malformed) {
            VARIANT result;
            VariantInit(&result);
            EXPECT_EQ(dispatch->Invoke(t.id, GUID_NULL, 0, DISPATCH_METHOD, &params, &result,
                                       nullptr, nullptr),
                      E_INVALIDARG)
                << t.id << " " << params.cArgs << "/" << params.cNamedArgs;
            VariantClear(&result);
        }
    }
}

// A schema attached to one geo index and then named for a new one makes the new one under its
// own names: what it read from the first does not carry over.
TEST_F(AddressMonitorApp, ASchemaReopenedForANewGeoIndexNamesTheNewOne) {
    const apphost::ScratchFolder folder("amschema");
    const apphost::OwnedBstr place(folder.Path());
    const auto create = [&](IAMSchema_5_5_0_10& schema, const char* internal,
                            const char* external) {
        const apphost::OwnedBstr i(internal);
        const apphost::OwnedBstr e(external);
        EXPECT_EQ(schema.put_SchemaName(i.Get(), e.Get(), nullptr), S_OK);
        BSTR path = SysAllocString(place.Get());
        EXPECT_EQ(schema.CreateGeoIndex(&path), S_OK);
        std::u16string text(path != nullptr ? path : u"");
        SysFreeString(path);
        return text;
    };
    std::u16string first;
    {
        const auto maker = apphost::Create<IAMSchema_5_5_0_10>(CLSID_AMSchema);
        ASSERT_TRUE(maker);
        first = create(*maker, "KUNDEN", "Kunden");
    }
    ASSERT_FALSE(first.empty());
    const auto schema = apphost::Create<IAMSchema_5_5_0_10>(CLSID_AMSchema);
    ASSERT_TRUE(schema);
    const std::u16string connection = u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + first;
    BSTR text = SysAllocString(connection.c_str());
    ASSERT_EQ(schema->put_ActiveDatabase(text, nullptr, nullptr), S_OK);
    SysFreeString(text);
    apphost::OwnedBstr internal;
    apphost::OwnedBstr external;
    apphost::OwnedBstr path;
    ASSERT_EQ(schema->get_SchemaName(internal.Put(), external.Put(), path.Put()), S_OK);
    EXPECT_EQ(external.Utf8(), "Kunden");
    EXPECT_FALSE(create(*schema, "NEU", "Neu").empty());
    ASSERT_EQ(schema->get_SchemaName(internal.Put(), external.Put(), path.Put()), S_OK);
    EXPECT_EQ(internal.Utf8(), "NEU");
    EXPECT_EQ(external.Utf8(), "Neu");
}

} // namespace
