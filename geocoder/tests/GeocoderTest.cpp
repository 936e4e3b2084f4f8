// The geocoder object: its interfaces, defaults, properties and flags, the forwarding of the
// language ids, creation with and without the kernel's objects, its error reports, its
// connection points, the late-bound calls and its registration.

#include "geocoder/GeocoderClasses.h"
#include "geocoder/GeocoderDispatch.h"
#include "geocoder/GeocoderReport.h"
#include "platform/com/ClassRegistry.h"
#include "platform/registry/Registry.h"
#include "testing/ErrorInfoReader.h"
#include "testing/GeocoderTestSupport.h"
#include "testing/gtest/RecordingLogEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

using geocoder::CGeocoder;
using geocodertest::CreateGeocoder;
using geocodertest::ModuleFolder;
using geocodertest::Text;

// Every test of the program logs into the logging library's recording stand-in.
const ::testing::Environment* const kRecordingLog =
    ::testing::AddGlobalTestEnvironment(new fixtures::RecordingLogEnvironment);

// Gives each test a module folder and a fake kernel. The tests create the geocoder as a local, so
// it is released before the kernel goes; the classes it needs are looked up in that kernel, which
// therefore has to exist first.
class GeocoderObject : public ::testing::Test {
protected:
    ModuleFolder module;
    geofakes::GeocoderKernel kernel;
};

TEST_F(GeocoderObject, AnswersItsInterfacesAndDispatchThroughIGeocoder) {
    const ComPtr<CGeocoder> geocoder = CreateGeocoder();
    ASSERT_TRUE(geocoder);
    const std::array<IID, 15> answered = {
        IID_IDispatch,          IID_IGeocoder,         IID_IGeocoder_5_6_0_12,
        IID_IGeocoder_5_6_2_18, IID_ICountryCode,      IID_IAdditionalFlags,
        IID_IGeocodingFlags,    IID_ILanguageID,       IID_ILanguageID_5_3_2,
        IID__IProfile,          IID_IGeocoderAdmin,    IID_ITableGeocoder,
        IID_IReverseGeocoder,   IID_ISupportErrorInfo, IID_IConnectionPointContainer};
    for (const IID& iid : answered) {
        // Declared inside the loop so that the reference each QueryInterface adds is released
        // before the next one is asked for.
        ComPtr<IUnknown> itf;
        EXPECT_EQ(geocoder->QueryInterface(iid, itf.PutVoid()), S_OK);
    }
    ComPtr<IUnknown> dispatch;
    ComPtr<IUnknown> geocoderItf;
    geocoder->QueryInterface(IID_IDispatch, dispatch.PutVoid());
    geocoder->QueryInterface(IID_IGeocoder, geocoderItf.PutVoid());
    // Equal pointers mean that a host which asks for plain IDispatch gets the member ids of
    // IGeocoder. The other dual interfaces have to be queried for by name, as the late-bound tests
    // below do.
    EXPECT_EQ(dispatch.Get(), geocoderItf.Get());
    ComPtr<IUnknown> none;
    // The progress event interface is one the object calls on its listeners, not one it
    // implements, so asking the object itself for it has to fail.
    EXPECT_EQ(geocoder->QueryInterface(IID_IGeocodeTableProgressEvent, none.PutVoid()),
              E_NOINTERFACE);
}

TEST_F(GeocoderObject, AFreshObjectHasTheDefaults) {
    const ComPtr<CGeocoder> geocoder = CreateGeocoder();
    ASSERT_TRUE(geocoder);
    // The variables start with another value than the one expected, so a getter that returned S_OK
    // without writing would show.
    VARIANT_BOOL state = VARIANT_FALSE;
    EXPECT_EQ(geocoder->GetFlag(afBestmatch, &state), S_OK);
    EXPECT_EQ(state, VARIANT_TRUE);
    EXPECT_EQ(geocoder->GetFlag(afPCExact, &state), S_OK);
    EXPECT_EQ(state, VARIANT_FALSE);
    ECountryCodeType type = cctIso3;
    EXPECT_EQ(geocoder->get_CCType(&type), S_OK);
    EXPECT_EQ(type, cctCCPlate);
    LONG minimal = 0;
    EXPECT_EQ(geocoder->get_MinimalCharactersForSuggestions(&minimal), S_OK);
    EXPECT_EQ(minimal, 3);
    OLECHAR stale[] = u"x"; // what the caller's variable held: overwritten, not freed
    BSTR path = stale;
    EXPECT_EQ(geocoder->get_ProfilePath(&path), S_OK);
    // A profile path that was never set reads as a null BSTR.
    EXPECT_EQ(path, nullptr);
    // Without folders in the settings the tables wait for their first use.
    EXPECT_FALSE(geocoder->ReferenceTablesLoaded());
    EXPECT_EQ(geocoder->Settings().m_nSearchFlags, 458751);
}

TEST_F(GeocoderObject, FlagsSetAndClearTheirBitsAndReportNoChange) {
    const ComPtr<CGeocoder> geocoder = CreateGeocoder();
    ASSERT_TRUE(geocoder);
    // The fuzzy bit is part of the default word, so switching it on changes nothing and gives
    // S_FALSE, which is still a success code; callers that compare with S_OK would take it for a
    // failure.
    EXPECT_EQ(geocoder->SetFlag(afFuzzySearch, VARIANT_TRUE), S_FALSE);
    EXPECT_EQ(geocoder->SetFlag(afFuzzySearch, VARIANT_FALSE), S_OK);
    EXPECT_EQ(geocoder->Settings().m_nSearchFlags & afFuzzySearch, 0);
    // The AdditionalFlag pair works with a byte of 0 or 1, where GetFlag uses VARIANT_BOOL with -1
    // for true. Both act on the same flag word.
    signed char state = 1;
    EXPECT_EQ(geocoder->get_AdditionalFlag(afFuzzySearch, &state), S_OK);
    EXPECT_EQ(state, 0);
    // A mask of two bits, one of them set, reads as set.
    const auto twoBits = static_cast<EAdditionalFlags>(afBestmatch | afPCExact);
    VARIANT_BOOL set = VARIANT_FALSE;
    EXPECT_EQ(geocoder->GetGeocodingFlag(twoBits, &set), S_OK);
    EXPECT_EQ(set, VARIANT_TRUE);
    // One bit of the mask is set, so the mask counts as set already: the call reports no change
    // and leaves afPCExact off, as the next line shows.
    EXPECT_EQ(geocoder->SetGeocodingFlag(twoBits, VARIANT_TRUE), S_FALSE);
    EXPECT_EQ(geocoder->Settings().m_nSearchFlags & afPCExact, 0);
    // Clearing takes the mask as a whole: afBestmatch was on, so there is a change, S_OK comes
    // back and both bits are off.
    EXPECT_EQ(geocoder->put_AdditionalFlag(twoBits, 0), S_OK);
    EXPECT_EQ(geocoder->Settings().m_nSearchFlags & twoBits, 0);
    // Any non-zero byte switches on.
    EXPECT_EQ(geocoder->put_AdditionalFlag(afPCExact, 7), S_OK);
    EXPECT_EQ(geocoder->get_AdditionalFlag(afPCExact, &state), S_OK);
    EXPECT_EQ(state, 1);
}

TEST_F(GeocoderObject, SettingAPropertyToItsValueGivesSFalse) {
    const ComPtr<CGeocoder> geocoder = CreateGeocoder();
    ASSERT_TRUE(geocoder);
    EXPECT_EQ(geocoder->put_CCType(cctCCPlate), S_FALSE);
    EXPECT_EQ(geocoder->put_CCType(cctIso2), S_OK);
    // CCType and countryCodeType are two names for one value: what put_CCType stored a line
    // earlier is no change for put_countryCodeType.
    EXPECT_EQ(geocoder->put_countryCodeType(cctIso2), S_FALSE);
    ECountryCodeType type = cctCCPlate;
    geocoder->get_countryCodeType(&type);
    EXPECT_EQ(type, cctIso2);
    EXPECT_EQ(geocoder->put_MinimalCharactersForSuggestions(3), S_FALSE);
    // No range check: any value is kept.
    EXPECT_EQ(geocoder->put_MinimalCharactersForSuggestions(-5), S_OK);
    EXPECT_EQ(geocoder->put_countryCodeType(static_cast<ECountryCodeType>(9)), S_OK);
}

TEST_F(GeocoderObject, ProfilePathComparesCaseSensitivelyAndResets) {
    const ComPtr<CGeocoder> geocoder = CreateGeocoder();
    ASSERT_TRUE(geocoder);
    BSTR lower = SysAllocString(u"/profiles/choice.xml");
    BSTR upper = SysAllocString(u"/PROFILES/choice.xml");
    EXPECT_EQ(geocoder->put_ProfilePath(lower), S_OK);
    // Case decides whether a path counts as new: the same string gives S_FALSE, while the one with
    // PROFILES in capitals gives S_OK and replaces it.
    EXPECT_EQ(geocoder->put_ProfilePath(lower), S_FALSE);
    EXPECT_EQ(geocoder->put_ProfilePath(upper), S_OK);
    BSTR read = nullptr;
    EXPECT_EQ(geocoder->get_ProfilePath(&read), S_OK);
    EXPECT_EQ(Text(read), u"/PROFILES/choice.xml");
    // The getter hands out a string that belongs to the caller, so it is freed here, apart from
    // the two strings the test allocated itself.
    SysFreeString(read);
    EXPECT_EQ(geocoder->ResetProfilePath(), S_OK);
    OLECHAR stale[] = u"x";
    read = stale;
    EXPECT_EQ(geocoder->get_ProfilePath(&read), S_OK);
    EXPECT_EQ(read, nullptr);
    SysFreeString(lower);
    SysFreeString(upper);
}

TEST_F(GeocoderObject, LanguageIdsAreThePresentersAndFailWithoutIt) {
    const ComPtr<CGeocoder> geocoder = CreateGeocoder();
    ASSERT_TRUE(geocoder);
    // LanguageID and GeoLanguageID reach the same value: the 7 set through one is read back
    // through the other. The geocoder forwards the calls to the presenter, so the test can look at
    // the presenter directly.
    EXPECT_EQ(geocoder->put_LanguageID(7), S_OK);
    EXPECT_EQ(kernel.presenter->geoLanguage, 7);
    LONG value = 0;
    EXPECT_EQ(geocoder->get_GeoLanguageID(&value), S_OK);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(geocoder->put_GuiLanguageID(49), S_OK);
    EXPECT_EQ(kernel.presenter->guiLanguage, 49);
    // From here on the presenter refuses language calls. The geocoder answers E_FAIL for reading
    // and writing alike instead of offering a remembered value.
    kernel.presenter->answersLanguage = false;
    EXPECT_EQ(geocoder->get_LanguageID(&value), E_FAIL);
    EXPECT_EQ(geocoder->put_GuiLanguageID(1), E_FAIL);
}

TEST_F(GeocoderObject, OnlyIGeocoderSupportsErrorInfo) {
    const ComPtr<CGeocoder> geocoder = CreateGeocoder();
    ASSERT_TRUE(geocoder);
    EXPECT_EQ(geocoder->InterfaceSupportsErrorInfo(IID_IGeocoder), S_OK);
    EXPECT_EQ(geocoder->InterfaceSupportsErrorInfo(IID_ITableGeocoder), S_FALSE);
    EXPECT_EQ(geocoder->InterfaceSupportsErrorInfo(IID_IGeocoderAdmin), S_FALSE);
}

TEST_F(GeocoderObject, ReleasingTheObjectFinalisesTheLocator) {
    {
        // The inner block ends the life of the only reference, so the checks after it see the
        // state left by the object's release.
        const ComPtr<CGeocoder> geocoder = CreateGeocoder();
        ASSERT_TRUE(geocoder);
        EXPECT_TRUE(kernel.locator->initialized);
    }
    EXPECT_FALSE(kernel.locator->initialized);
    ASSERT_FALSE(kernel.log.empty());
    // The entry is compared as a whole, including its trailing blank, and has to be the first of
    // the log. FinalizeRemote is searched for anywhere, since its position among later entries is
    // left open.
    EXPECT_EQ(kernel.log.front(), "InitializeRemote ");
    EXPECT_NE(std::find(kernel.log.begin(), kernel.log.end(), "FinalizeRemote"), kernel.log.end());
}

// A kernel that lacks one of its creatable classes, and what the creation does about it.
TEST(GeocoderCreation, FailsWithTheRegistrysCodeWithoutALocatorOrPresenter) {
    const ModuleFolder module;
    // Each pass leaves out exactly one class: first the locator is missing and the presenter
    // there, then the other way round. Both have to lead to the same registry code.
    for (const bool withLocator : {false, true}) {
        geofakes::GeocoderKernelOptions options;
        options.locator = withLocator;
        options.presenter = !withLocator;
        const geofakes::GeocoderKernel kernel(options);
        // The baseline for the leak check: a creation that fails halfway must destroy the partly
        // built object, so the module's count of live objects has to return to this value.
        const LONG before = ThisModule().LiveObjects();
        HRESULT hr = S_OK;
        const ComPtr<CGeocoder> geocoder = CreateGeocoder(&hr);
        EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);
        EXPECT_FALSE(geocoder);
        EXPECT_EQ(ThisModule().LiveObjects(), before);
    }
}

TEST(GeocoderCreation, FailsWithTheLocatorsCodeWhenItCannotBeInitialised) {
    const ModuleFolder module;
    const geofakes::GeocoderKernel kernel;
    // Set before the creation because the object initialises its locator while it is being built.
    // The locator's own code must reach the caller unchanged, not a general E_FAIL.
    kernel.locator->initializeResult = E_ACCESSDENIED;
    HRESULT hr = S_OK;
    EXPECT_FALSE(CreateGeocoder(&hr));
    EXPECT_EQ(hr, E_ACCESSDENIED);
}

TEST(GeocoderCreation, WithoutATransformSucceedsAndLogsOnce) {
    const ModuleFolder module;
    geofakes::GeocoderKernelOptions options;
    options.transform = false;
    const geofakes::GeocoderKernel kernel(options);
    // Fetched before the geocoder is created, since the message under test is written during
    // construction.
    FakeLogRecord* record = fixtures::FreshLogRecord();
    ASSERT_NE(record, nullptr);
    const ComPtr<CGeocoder> geocoder = CreateGeocoder();
    ASSERT_TRUE(geocoder);
    // The missing transform is tolerated: the object exists and Transform() answers null, so code
    // that converts coordinates has to check for that and leave them in mercator.
    EXPECT_EQ(geocoder->Transform(), nullptr);
    EXPECT_EQ(record->writes, 1);
    EXPECT_EQ(record->channel, "CVN.GCD");
    EXPECT_EQ(record->level, 20);
    EXPECT_EQ(record->format,
              "CGeocoder::CGeocoder: Couldn't create the transformation object. The coordinates "
              "will be returned in mercator-format");
    record->gate = 0;
}

TEST_F(GeocoderObject, AGeocodeErrorIsReportedWithTheMethodsPrefixAsPlainText) {
    const ComPtr<CGeocoder> geocoder = CreateGeocoder();
    ASSERT_TRUE(geocoder);
    FakeLogRecord* record = fixtures::FreshLogRecord();
    ASSERT_NE(record, nullptr);
    // An object without any search interface.
    const ComPtr<geofakes::FakeTransform> stranger = MakeComObject<geofakes::FakeTransform>();
    // The percent signs are the point of this name. Were the message used as a printf format, "%s"
    // would look for an argument; the record must show the finished text as it stands and no
    // arguments.
    BSTR name = SysAllocString(u"100% %s");
    EXPECT_EQ(geocoder->AddReferenceTable(name, stranger->GetUnknown()), E_NOINTERFACE);
    SysFreeString(name);
    const std::u16string expected =
        u"AddReferenceTable: The reference table 100% %s does not support any of the required "
        u"interfaces";
    EXPECT_EQ(record->channel, "CVN.GCD");
    EXPECT_EQ(record->level, 20);
    // The expected text consists of ASCII characters, so copying it unit by unit into a narrow
    // string gives the same text.
    EXPECT_EQ(record->format, std::string(expected.begin(), expected.end()));
    EXPECT_FALSE(record->hadArguments);
    record->gate = 0;
    const fixtures::ThreadError error = fixtures::TakeThreadError();
    ASSERT_TRUE(error.present);
    EXPECT_EQ(error.description, expected);
    EXPECT_EQ(error.iid, IID_IGeocoderAdmin);
    EXPECT_EQ(error.helpFile, u"");
    EXPECT_EQ(error.helpContext, 0U);
    // The host program is this test program.
    EXPECT_EQ(error.source, u"geocoder_tests");
}

TEST(GeocoderReport, AnyOtherFailureGivesTheFixedTextAndEFail) {
    // An exception other than a geocode error, here bad_alloc, is caught at the method's border.
    // The caller gets E_FAIL and the fixed text without the "Search: " prefix, since COM callers
    // must not see a C++ exception.
    const HRESULT hr =
        geocoder::GeocoderReported(u"Search: ", u"Unknown error in Search", IID_IGeocoder,
                                   []() -> HRESULT { throw std::bad_alloc(); });
    EXPECT_EQ(hr, E_FAIL);
    const fixtures::ThreadError error = fixtures::TakeThreadError();
    EXPECT_EQ(error.description, u"Unknown error in Search");
    EXPECT_EQ(error.iid, IID_IGeocoder);
}

// Connects a sink that answers the event interface it is asked for.
class EventSink final : public ComObject<EventSink, IDispatch> {
public:
    explicit EventSink(const IID& events) : m_events(events) {}
    // On Advise a connection point asks the sink for its event interface. The sink answers that id
    // with its IDispatch pointer, because events arrive through Invoke; other ids go to the base
    // class, which also does the reference counting.
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == m_events) {
            return ComObject::QueryInterface(IID_IDispatch, ppv);
        }
        return ComObject::QueryInterface(riid, ppv);
    }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // Accepts any event and ignores it; the test is about connecting, not about the events
    // themselves.
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return S_OK;
    }

private:
    IID m_events;
};

TEST_F(GeocoderObject, OffersTwoOfItsThreeSourceInterfaces) {
    const ComPtr<CGeocoder> geocoder = CreateGeocoder();
    ASSERT_TRUE(geocoder);
    for (const IID* incoming : kGeocoderIncomingInterfaces) {
        ComPtr<IUnknown> itf;
        EXPECT_EQ(geocoder->QueryInterface(*incoming, itf.PutVoid()), S_OK);
    }
    // Asserted because the code below indexes the list up to [2]. The first two entries can be
    // connected to, while the third is listed as a source but has no connection point.
    ASSERT_EQ(kGeocoderSourceInterfaces.size(), 3U);
    for (const IID* events : {kGeocoderSourceInterfaces[0], kGeocoderSourceInterfaces[1]}) {
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(geocoder->FindConnectionPoint(*events, point.ReleaseAndGetAddressOf()), S_OK);
        const ComPtr<EventSink> sink = MakeComObject<EventSink>(*events);
        DWORD cookie = 0;
        EXPECT_EQ(point->Advise(sink->GetUnknown(), &cookie), S_OK);
        // Unadvise takes the cookie that Advise gave out and makes the connection point drop its
        // reference to the sink, so no connection is left for the next pass.
        EXPECT_EQ(point->Unadvise(cookie), S_OK);
    }
    ComPtr<IConnectionPoint> none;
    EXPECT_EQ(
        geocoder->FindConnectionPoint(*kGeocoderSourceInterfaces[2], none.ReleaseAndGetAddressOf()),
        CONNECT_E_NOCONNECTION);
    // The enumeration lists the suggestion events first.
    ComPtr<IEnumConnectionPoints> points;
    ASSERT_EQ(geocoder->EnumConnectionPoints(points.ReleaseAndGetAddressOf()), S_OK);
    IConnectionPoint* first = nullptr;
    ULONG fetched = 0;
    ASSERT_EQ(points->Next(1, &first, &fetched), S_OK);
    IID iid{};
    first->GetConnectionInterface(&iid);
    // Next returns the pointer with a reference added, and first is a raw pointer, so it has to be
    // released by hand once the id is read.
    first->Release();
    EXPECT_EQ(iid, IID_ISuggestionEvents);
}

// Late-bound calls: a VARIANT list given in reverse order, as a host's script engine passes it.
class Invocation {
public:
    // Inserting at the front gives the order that DISPPARAMS wants: the last argument added is at
    // index 0. After Long(1) and Long(2) the list holds 2, 1.
    void Long(LONG value) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = value;
        m_args.insert(m_args.begin(), v);
    }
    void Text(const char16_t* value) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(value);
        m_args.insert(m_args.begin(), v);
    }
    void Empty() {
        VARIANT v;
        VariantInit(&v);
        m_args.insert(m_args.begin(), v);
    }
    // The list owns its values, strings included, so arguments are freed here and not by the call
    // that reads them.
    ~Invocation() {
        for (VARIANT& v : m_args) {
            VariantClear(&v);
        }
    }
    // An argument left out by position, as script engines pass it.
    void Missing() {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_ERROR;
        v.scode = DISP_E_PARAMNOTFOUND;
        m_args.insert(m_args.begin(), v);
    }
    // The structure points into m_args. Adding an argument afterwards may move the vector's
    // storage, so Params is to be called once the list is complete, and the Invocation has to
    // outlive the result.
    DISPPARAMS Params() {
        return DISPPARAMS{m_args.data(), nullptr, static_cast<UINT>(m_args.size()), 0};
    }
    HRESULT Call(IDispatch* target, DISPID id, WORD flags, VARIANT* result) {
        DISPPARAMS params = Params();
        // A property put has to mark its value with the named argument DISPID_PROPERTYPUT. The id
        // is a local, which is enough because the structure is used during this one call.
        DISPID named = DISPID_PROPERTYPUT;
        if (flags == DISPATCH_PROPERTYPUT) {
            params.rgdispidNamedArgs = &named;
            params.cNamedArgs = 1;
        }
        return target->Invoke(id, GUID_NULL, 0, flags, &params, result, nullptr, nullptr);
    }

private:
    std::vector<VARIANT> m_args;
};

TEST_F(GeocoderObject, LateBoundCallsReachTheMethods) {
    const ComPtr<CGeocoder> geocoder = CreateGeocoder();
    ASSERT_TRUE(geocoder);
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(geocoder->QueryInterface(IID_IDispatch, dispatch.PutVoid()), S_OK);
    // Written in lower case to show that the name lookup ignores case; the id it finds, 9, is used
    // by the calls that follow.
    OLECHAR name[] = u"minimalcharactersforsuggestions";
    LPOLESTR names[] = {name};
    DISPID id = 0;
    ASSERT_EQ(dispatch->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 9);
    {
        Invocation put;
        put.Long(5);
        EXPECT_EQ(put.Call(dispatch.Get(), 9, DISPATCH_PROPERTYPUT, nullptr), S_OK);
    }
    VARIANT result;
    VariantInit(&result);
    Invocation get;
    EXPECT_EQ(get.Call(dispatch.Get(), 9, DISPATCH_PROPERTYGET, &result), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 5);
    // GetFlag through IGeocoder, AdditionalFlag through its own dispatch.
    Invocation flag;
    flag.Long(afBestmatch);
    EXPECT_EQ(flag.Call(dispatch.Get(), 7, DISPATCH_METHOD, &result), S_OK);
    EXPECT_EQ(result.vt, VT_BOOL);
    EXPECT_EQ(result.boolVal, VARIANT_TRUE);
    ComPtr<IAdditionalFlags> additional;
    ASSERT_EQ(geocoder->QueryInterface(IID_IAdditionalFlags, additional.PutVoid()), S_OK);
    // The same argument list goes out again, this time to the object's AdditionalFlags interface,
    // where id 1 is the flag property. The answer is a VT_I1 of 1, while GetFlag gave a VT_BOOL
    // holding VARIANT_TRUE.
    EXPECT_EQ(flag.Call(additional.Get(), 1, DISPATCH_PROPERTYGET, &result), S_OK);
    EXPECT_EQ(result.vt, VT_I1);
    EXPECT_EQ(result.cVal, 1);
}

TEST_F(GeocoderObject, LateBoundLanguageIdsAreThePresentersAndFailWithoutIt) {
    const ComPtr<CGeocoder> geocoder = CreateGeocoder();
    ASSERT_TRUE(geocoder);
    ComPtr<ILanguageID> language;
    ASSERT_EQ(geocoder->QueryInterface(IID_ILanguageID, language.PutVoid()), S_OK);
    {
        Invocation put;
        put.Long(0x0413);
        EXPECT_EQ(put.Call(language.Get(), dispidGuiLanguageID, DISPATCH_PROPERTYPUT, nullptr),
                  S_OK);
    }
    EXPECT_EQ(kernel.presenter->guiLanguage, 0x0413);
    // Written straight into the presenter, so a 12 from the late-bound getter shows that the value
    // is fetched at the time of the call.
    kernel.presenter->geoLanguage = 12;
    VARIANT result;
    VariantInit(&result);
    Invocation get;
    EXPECT_EQ(get.Call(language.Get(), dispidGeoLanguageID, DISPATCH_PROPERTYGET, &result), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 12);
    kernel.presenter->answersLanguage = false;
    EXPECT_EQ(get.Call(language.Get(), dispidGeoLanguageID, DISPATCH_PROPERTYGET, &result), E_FAIL);
    Invocation put;
    put.Long(1);
    EXPECT_EQ(put.Call(language.Get(), dispidGuiLanguageID, DISPATCH_PROPERTYPUT, nullptr), E_FAIL);
}

// The nine required arguments of GeocodeTable with the script engine's forms of leaving the
// optional ones out.
Invocation& NineArguments(Invocation& call) {
    // One empty value, five texts and three empty values make nine. The list itself is returned,
    // so further arguments can be chained on or Params read at once.
    call.Empty();
    for (const char16_t* text : {u"Provider=x", u"T", u"", u"", u"ID"}) {
        call.Text(text);
    }
    call.Empty();
    call.Empty();
    call.Empty();
    return call;
}

TEST(GeocodeTableArguments, OptionalArgumentsTakeTheirDefaults) {
    Invocation nine;
    geocoder::GeocodeTableCall call;
    DISPPARAMS params = NineArguments(nine).Params();
    ASSERT_EQ(geocoder::ReadGeocodeTableCall(params, nullptr, call), S_OK);
    EXPECT_EQ(call.sortTableData, VARIANT_TRUE);
    EXPECT_EQ(call.coordFormat, cfMERCATOR);
    EXPECT_EQ(call.infoDistributionMask, 0);
    EXPECT_EQ(call.progressNotifyInterval, 100);
    EXPECT_EQ(call.progressBlockSize, 100);
    // The fifth text arrives as texts[4], so the reversed list has been turned back into the
    // declared order.
    EXPECT_EQ(Text(call.texts[4].Get().bstrVal), u"ID");

    // A skipped argument in the middle, given ones after it.
    Invocation skipped;
    // Counted in declared order, this skips argument 10, the sorting, gives 11 and 12, the format
    // and the mask, skips 13, the notify interval, and gives 14, a block size of 7. The skipped
    // places must take the defaults TRUE and 100 without shifting the ones after them.
    NineArguments(skipped).Missing();
    skipped.Long(cfGEODECIMAL);
    skipped.Long(idPLZCORRECT);
    skipped.Missing();
    skipped.Long(7);
    params = skipped.Params();
    ASSERT_EQ(geocoder::ReadGeocodeTableCall(params, nullptr, call), S_OK);
    EXPECT_EQ(call.sortTableData, VARIANT_TRUE);
    EXPECT_EQ(call.coordFormat, cfGEODECIMAL);
    EXPECT_EQ(call.infoDistributionMask, idPLZCORRECT);
    EXPECT_EQ(call.progressNotifyInterval, 100);
    EXPECT_EQ(call.progressBlockSize, 7);
}

TEST_F(GeocoderObject, GeocodeTableNeedsItsNineRequiredArguments) {
    const ComPtr<CGeocoder> geocoder = CreateGeocoder();
    ASSERT_TRUE(geocoder);
    ComPtr<ITableGeocoder> table;
    ASSERT_EQ(geocoder->QueryInterface(IID_ITableGeocoder, table.PutVoid()), S_OK);
    // One empty value, five texts and two more empty values: one short of the required nine. The
    // call is refused as DISP_E_PARAMNOTFOUND before the method runs.
    Invocation eight;
    eight.Empty();
    for (const char16_t* text : {u"Provider=x", u"T", u"", u"", u"ID"}) {
        eight.Text(text);
    }
    eight.Empty();
    eight.Empty();
    EXPECT_EQ(eight.Call(table.Get(), 1, DISPATCH_METHOD, nullptr), DISP_E_PARAMNOTFOUND);
    Invocation nine;
    // The complete call reaches the method, which cannot open a provider nobody offers.
    EXPECT_EQ(NineArguments(nine).Call(table.Get(), 1, DISPATCH_METHOD, nullptr), E_FAIL);
}

// The values hosts bind to by number: the column counts of both row layouts and the bits and
// ids that are not consecutive.
TEST(GeocoderTypeLibrary, EnumerationsKeepTheirPublishedValues) {
    // The size is fixed, so a new line needs a larger number to compile. With a number that is too
    // large the rest would be pairs of 0 and 0, which pass the loop without testing anything.
    const std::array<std::pair<int32_t, int32_t>, 14> cases = {{
        {colMAXCOUNT, 29},
        {colCARTAVIONCOUNTRYCODE, 19},
        {erpMaxCount, 19},
        {clExact, 7},
        {cMatchExactExceptAdditions, 65536},
        {GCF_TOWNIGNORED, 2048},
        {idPLZCORRECT, 2},
        {frpUSERREQUEST, 2},
        {cctIso3, 2},
        {afPhoneticSearch, 8},
        {afCCExact, 16777216},
        {GCN_PROTDURTWSEARCH, 56},
        {GCN_USERBREAK, 98},
        {cfGK, 7},
    }};
    for (const auto& [value, published] : cases) {
        EXPECT_EQ(value, published);
    }
}

TEST(GeocoderRegistration, RegistersTheClassWithItsProgramIdsAndMarks) {
    const geofakes::GeocoderKernel kernel; // a registry folder of this test's own
    static const char anchor = 0;
    ASSERT_EQ(geocoder::RegisterGeocoderServer(&anchor), S_OK);
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"Cartavion5.Geocoder", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_Geocoder);
    // Both program ids, with and without the trailing number, have to lead to the same class,
    // since hosts may use either.
    EXPECT_EQ(CLSIDFromProgID(u"Cartavion5.Geocoder.1", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_Geocoder);
    const std::u16string key = u"CLSID\\{FA830658-A008-4209-B884-63EA06AE477A}";
    for (const std::u16string sub : {u"\\Programmable", u"\\InprocServer32"}) {
        HKEY opened = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, (key + sub).c_str(), 0, KEY_READ, &opened),
                  ERROR_SUCCESS);
        // The handle is set if the open succeeded; EXPECT does not stop the test, so a failed open
        // comes through here too.
        if (opened != nullptr) {
            RegCloseKey(opened);
        }
    }
    HKEY server = nullptr;
    ASSERT_EQ(
        RegOpenKeyExW(HKEY_CLASSES_ROOT, (key + u"\\InprocServer32").c_str(), 0, KEY_READ, &server),
        ERROR_SUCCESS);
    char16_t model[32] = {};
    // The registry counts in bytes, so the size is 32 * 2 = 64. The buffer starts zeroed, which
    // ends the string even if the stored value comes without its terminator.
    DWORD size = sizeof model;
    EXPECT_EQ(RegQueryValueExW(server, u"ThreadingModel", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(model), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(model), u"Apartment");
    RegCloseKey(server);
    EXPECT_EQ(geocoder::UnregisterGeocoderServer(), S_OK);
    // After the removal the program id no longer resolves, so unregistering takes away the ids as
    // well and leaves nothing for a host to find.
    EXPECT_EQ(CLSIDFromProgID(u"Cartavion5.Geocoder", &clsid), CO_E_CLASSSTRING);
}

} // namespace
