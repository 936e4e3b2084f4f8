// The object base, GUID texts, error info per thread, entering the component model, the
// Global Interface Table, the property bag and the dispatch helpers.

#include "platform/com/Apartment.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/GlobalInterfaceTable.h"
#include "platform/com/Memory.h"
#include "platform/com/Persist.h"
#include "platform/com/PropertyBag.h"
#include "platform/com/tests/ComTestSupport.h"

#include <thread>

namespace {

using comtest::CCounted;

class ObjectTest : public comtest::LiveObjectsTest {};

// An object with a derived interface: it answers the interface, its base and IUnknown.
class CPersistent final : public ComObject<CPersistent, IPersistStream, comtest::ICounted> {
public:
    HRESULT GetClassID(CLSID* id) override {
        *id = CLSID_NULL;
        return S_OK;
    }
    HRESULT IsDirty() override { return S_FALSE; }
    HRESULT Load(IStream*) override { return S_OK; }
    HRESULT Save(IStream*, BOOL) override { return S_OK; }
    HRESULT GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    // A fixed 0 will do, since the test of this class compares pointers and result codes, not
    // counts.
    ULONG References() override { return 0; }
};

TEST_F(ObjectTest, QueryInterfaceFollowsTheInterfaceTable) {
    ComPtr<CPersistent> object = MakeComObject<CPersistent>();
    struct Case {
        const IID* iid;
        HRESULT expected;
    };
    // IPersist is answered as the base of IPersistStream. IPersistStreamInit has similar methods
    // but is a separate interface, so it must be refused.
    const Case cases[] = {{&IID_IUnknown, S_OK},
                          {&IID_IPersistStream, S_OK},
                          {&IID_IPersist, S_OK},
                          {&comtest::IID_ICounted, S_OK},
                          {&IID_IPersistStreamInit, E_NOINTERFACE},
                          {&IID_IDispatch, E_NOINTERFACE}};
    for (const Case& c : cases) {
        // The pointer starts as a non-null dummy, so a null after a refusal proves that
        // QueryInterface cleared it, as COM requires.
        void* p = reinterpret_cast<void*>(1);
        EXPECT_EQ(object->QueryInterface(*c.iid, &p), c.expected);
        if (SUCCEEDED(c.expected)) {
            // A successful query added a reference, which has to be given back.
            static_cast<IUnknown*>(p)->Release();
        } else {
            EXPECT_EQ(p, nullptr);
        }
    }
    IUnknown* viaPersist = nullptr;
    IUnknown* viaCounted = nullptr;
    // COM identity: the two bases lie at different addresses inside the object, yet asking either
    // for IUnknown must yield the same pointer, because callers compare these to tell objects
    // apart.
    static_cast<IPersistStream*>(object.Get())
        ->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&viaPersist));
    static_cast<comtest::ICounted*>(object.Get())
        ->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&viaCounted));
    EXPECT_EQ(viaPersist, viaCounted);
    EXPECT_EQ(viaPersist, object->GetUnknown());
    viaPersist->Release();
    viaCounted->Release();
    EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

TEST_F(ObjectTest, CreatorRefusesAggregationAndCountsObjects) {
    // The counts are checked relative to this start value, so objects that are already alive do
    // not matter.
    const LONG before = ThisModule().LiveObjects();
    ComPtr<CCounted> outer = MakeComObject<CCounted>();
    EXPECT_EQ(ThisModule().LiveObjects(), before + 1);
    void* p = nullptr;
    // CCounted cannot be part of another object, so passing an outer one is refused whatever
    // interface is asked for.
    EXPECT_EQ(CreateComInstance<CCounted>(outer.Get(), IID_IUnknown, &p), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(CreateComInstance<CCounted>(nullptr, IID_IDispatch, &p), E_NOINTERFACE);
    EXPECT_EQ(ThisModule().LiveObjects(), before + 1); // the refused object is gone again
    // The object in outer is still alive, and a module with live objects must not be unloaded.
    EXPECT_EQ(ThisModule().CanUnloadNow(), S_FALSE);
}

// An object that can be part of another; its final construction fails on request.
class CInner : public ComObject<CInner, comtest::ICounted> {
public:
    static constexpr bool kAggregatable = true;
    // Static, because the choice has to be made before the object exists. It is shared by all
    // later creations, so a test that sets it must set it back.
    static inline bool failConstruction = false;
    HRESULT FinalConstruct() { return failConstruction ? E_FAIL : S_OK; }
    ULONG References() override { return 0; }
};

TEST_F(ObjectTest, AggregatedObjectAnswersForItsOuterObject) {
    const LONG before = ThisModule().LiveObjects();
    ComPtr<CCounted> outer = MakeComObject<CCounted>();
    ComPtr<IUnknown> inner;
    // Creating an aggregated object must ask for IUnknown. That inner unknown is the handle by
    // which the outer side controls the inner object's life, so a request for ICounted is refused.
    EXPECT_EQ(CreateComInstance<CInner>(outer.Get(), comtest::IID_ICounted, inner.PutVoid()),
              E_INVALIDARG);
    ASSERT_EQ(CreateComInstance<CInner>(outer.Get(), IID_IUnknown, inner.PutVoid()), S_OK);
    // The inner unknown answers the inner object's interfaces; they count on the outer object.
    comtest::ICounted* counted = nullptr;
    ASSERT_EQ(inner->QueryInterface(comtest::IID_ICounted, reinterpret_cast<void**>(&counted)),
              S_OK);
    // With outer and counted holding one reference each, this AddRef gives 3 and the Release goes
    // back to 2. The AddRef through counted gives 3 again, which it can do just when both share
    // one count.
    const ULONG outerCount = outer->AddRef();
    outer->Release();
    EXPECT_EQ(counted->AddRef(), outerCount); // one more than the outer count now
    counted->Release();
    IUnknown* identity = nullptr;
    // Asked through an interface of the inner object, IUnknown is that of the outer one, so
    // clients see a single identity.
    ASSERT_EQ(counted->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    EXPECT_EQ(identity, outer->GetUnknown());
    identity->Release();
    // Must come before inner is reset, because counted points into the inner object and keeps the
    // outer alive, not the inner.
    counted->Release();
    // Outer and inner count as one live object each.
    EXPECT_EQ(ThisModule().LiveObjects(), before + 2);
    // The inner unknown keeps a count of its own, so this ends the inner object while the outer
    // lives on.
    inner.Reset();
    EXPECT_EQ(ThisModule().LiveObjects(), before + 1);

    // A failed final construction leaves no object behind.
    CInner::failConstruction = true;
    // Both ways of creation are tried, as part of outer and standing alone. The count of before +
    // 1 afterwards is outer itself.
    EXPECT_EQ(CreateComInstance<CInner>(outer.Get(), IID_IUnknown, inner.PutVoid()), E_FAIL);
    EXPECT_EQ(CreateComInstance<CInner>(nullptr, comtest::IID_ICounted, inner.PutVoid()), E_FAIL);
    CInner::failConstruction = false;
    EXPECT_FALSE(inner);
    EXPECT_EQ(ThisModule().LiveObjects(), before + 1);
}

TEST(Guid, TextFormAndParsing) {
    // 32 digits, 4 dashes and 2 braces are 38 characters, and the terminator makes 39.
    OLECHAR text[39];
    ASSERT_EQ(StringFromGUID2(IID_IDispatch, text, 39), 39);
    EXPECT_EQ(std::u16string(text), u"{00020400-0000-0000-C000-000000000046}");
    // One character short gives 0, not a cut-off text.
    EXPECT_EQ(StringFromGUID2(IID_IDispatch, text, 38), 0);
    LPOLESTR allocated = nullptr;
    // The string comes from the COM task allocator, so the caller frees it with CoTaskMemFree.
    ASSERT_EQ(StringFromCLSID(CLSID_StdGlobalInterfaceTable, &allocated), S_OK);
    EXPECT_EQ(std::u16string(allocated), u"{00000323-0000-0000-C000-000000000046}");
    CoTaskMemFree(allocated);

    struct Case {
        const char16_t* text;
        HRESULT expected;
    };
    // Letters may be in either case. The refused texts lack the braces, are one digit short, have
    // a plus for a dash, or end in a G, which is no hex digit.
    const Case cases[] = {
        {u"{1cf2b120-547d-101b-8e65-08002b2bd119}", S_OK},
        {u"{1CF2B120-547D-101B-8E65-08002B2BD119}", S_OK},
        {u"1CF2B120-547D-101B-8E65-08002B2BD119", E_INVALIDARG},
        {u"{1CF2B120-547D-101B-8E65-08002B2BD11}", E_INVALIDARG},
        {u"{1CF2B120-547D-101B-8E65+08002B2BD119}", E_INVALIDARG},
        {u"{1CF2B120-547D-101B-8E65-08002B2BD11G}", E_INVALIDARG},
    };
    for (const Case& c : cases) {
        IID iid{};
        EXPECT_EQ(IIDFromString(c.text, &iid), c.expected);
        if (SUCCEEDED(c.expected)) {
            EXPECT_EQ(iid, IID_IErrorInfo);
        }
    }
    GUID a{};
    GUID b{};
    ASSERT_EQ(CoCreateGuid(&a), S_OK);
    ASSERT_EQ(CoCreateGuid(&b), S_OK);
    EXPECT_NE(a, b);
    // The top four bits of Data3 hold the version: a value such as 0x4ABC shifted right by 12
    // leaves 4.
    EXPECT_EQ(a.Data3 >> 12, 4); // version 4
}

TEST_F(ObjectTest, ErrorInfoBelongsToItsThread) {
    ASSERT_EQ(ReportErrorInfo(E_FAIL, IID_IDispatch, u"source", u"main thread"), E_FAIL);
    // The new thread starts with an empty slot although the main thread has just filled its own.
    std::thread other([] {
        ComPtr<IErrorInfo> info;
        EXPECT_EQ(GetErrorInfo(0, info.ReleaseAndGetAddressOf()), S_FALSE);
        ReportErrorInfo(E_FAIL, IID_IDispatch, u"source", u"other thread");
        // The slot was filled before entering, so the S_FALSE below comes from the matching
        // CoUninitialize.
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        CoUninitialize(); // leaving for the last time empties the slot
        EXPECT_EQ(GetErrorInfo(0, info.ReleaseAndGetAddressOf()), S_FALSE);
    });
    // Joining first makes sure that the other thread's report and its clearing are over before the
    // main thread looks at its own info.
    other.join();
    ComPtr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(0, info.ReleaseAndGetAddressOf()), S_OK);
    BSTR text = nullptr;
    info->GetDescription(&text);
    EXPECT_EQ(std::u16string(text), u"main thread");
    SysFreeString(text);
    // GetErrorInfo took the info off the thread, so it is put back to give the next call something
    // to clear.
    SetErrorInfo(0, info.Get());
    SetErrorInfo(0, nullptr); // clears (and releases) it
    EXPECT_EQ(GetErrorInfo(0, info.ReleaseAndGetAddressOf()), S_FALSE);
}

TEST(Apartment, CountsEntriesPerThread) {
    // A fresh thread has no entries yet and leaves the main thread's state alone.
    std::thread([] {
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        // S_FALSE means already entered, but the call still counts and needs its own
        // CoUninitialize.
        EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
        // The refused change of mode adds nothing, so the count is 2, from the S_OK and the
        // S_FALSE calls.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        EXPECT_EQ(com::ThreadInitCount(), 2u);
        CoUninitialize();
        CoUninitialize();
        EXPECT_EQ(com::ThreadInitCount(), 0u);
        CoUninitialize(); // unmatched: nothing happens
        // After leaving, the other mode may be chosen.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        CoUninitialize();
    }).join();
}

TEST_F(ObjectTest, GlobalInterfaceTableHandsBackTheSamePointer) {
    ComPtr<IGlobalInterfaceTable> table;
    ASSERT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IGlobalInterfaceTable, table.PutVoid()),
              S_OK);
    ComPtr<CCounted> object = MakeComObject<CCounted>();
    DWORD cookie = 0;
    ASSERT_EQ(table->RegisterInterfaceInGlobal(object.Get(), comtest::IID_ICounted, &cookie), S_OK);
    EXPECT_NE(cookie, 0u);
    // One reference is the test's and the other is the table's.
    EXPECT_EQ(object->References(), 2u);
    DWORD none = 0;
    EXPECT_EQ(table->RegisterInterfaceInGlobal(object.Get(), IID_IDispatch, &none), E_NOINTERFACE);

    ComPtr<IGlobalInterfaceTable> again;
    ASSERT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IGlobalInterfaceTable, again.PutVoid()),
              S_OK);
    // The class has one instance in the process, so a cookie from one creation is valid through
    // the next.
    EXPECT_EQ(again.Get(), table.Get());

    void* fetched = nullptr;
    // The cookie is redeemed on another thread, and the pointer is expected to come back directly,
    // with no proxy in between.
    std::thread([&] {
        EXPECT_EQ(again->GetInterfaceFromGlobal(cookie, comtest::IID_ICounted, &fetched), S_OK);
    }).join();
    // The cast matters: the fetched address is that of the ICounted part, which a void pointer
    // cannot adjust.
    EXPECT_EQ(fetched, static_cast<comtest::ICounted*>(object.Get()));
    // The fetched pointer has its own reference. It has to go before the count of 1 is checked
    // after the revocation.
    static_cast<IUnknown*>(fetched)->Release();

    EXPECT_EQ(table->RevokeInterfaceFromGlobal(cookie), S_OK);
    EXPECT_EQ(object->References(), 1u);
    // A cookie is good for one revocation; after that both revoking and fetching refuse it.
    EXPECT_EQ(table->RevokeInterfaceFromGlobal(cookie), E_INVALIDARG);
    EXPECT_EQ(table->GetInterfaceFromGlobal(cookie, IID_IUnknown, &fetched), E_INVALIDARG);

    // The switch outlives this test's objects, so it is turned off again below; left on, later
    // creations of the table would fail as well.
    com::FailGlobalInterfaceTableCreation(true);
    ComPtr<IGlobalInterfaceTable> failed;
    EXPECT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IGlobalInterfaceTable, failed.PutVoid()),
              E_OUTOFMEMORY);
    com::FailGlobalInterfaceTableCreation(false);
    EXPECT_FALSE(failed);
}

TEST_F(ObjectTest, ClassesRegisteredInTheProcessComeFirst) {
    // Hands out a CCounted for the class id registered below, which lets CoCreateInstance succeed
    // through this factory.
    class CFactory final : public ComObject<CFactory, IClassFactory> {
    public:
        HRESULT CreateInstance(IUnknown*, REFIID riid, void** ppv) override {
            return CreateComInstance<CCounted>(nullptr, riid, ppv);
        }
        HRESULT LockServer(BOOL) override { return S_OK; }
    };
    constexpr CLSID kClass = MakeGuid("0A0B0C0D-0000-4000-8000-000000000001");
    DWORD cookie = 0;
    ComPtr<CFactory> factory = MakeComObject<CFactory>();
    ASSERT_EQ(CoRegisterClassObject(kClass, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                    &cookie),
              S_OK);
    ComPtr<comtest::ICounted> object;
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, comtest::IID_ICounted,
                               object.PutVoid()),
              S_OK);
    // The created object keeps its own reference and does not depend on the registration. The
    // cookie is spent after this call, so the second one fails.
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
}

// Records what a property bag reports.
class CErrorLog final : public ComObject<CErrorLog, IErrorLog> {
public:
    // The name and the info are borrowed for the length of the call, so what the test needs is
    // copied out.
    HRESULT AddError(LPCOLESTR name, EXCEPINFO* info) override {
        m_names.push_back(name);
        m_codes.push_back(info->scode);
        return S_OK;
    }
    // Filled in step with m_codes: entry i of both comes from the same report.
    std::vector<std::u16string> m_names;
    std::vector<SCODE> m_codes;
};

TEST_F(ObjectTest, PropertyBagStoresCopiesAndConvertsOnRead) {
    ComPtr<IPropertyBag> bag;
    ASSERT_EQ(CreatePropertyBag(bag.ReleaseAndGetAddressOf()), S_OK);
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(u"17");
    ASSERT_EQ(bag->Write(u"Detail.Level", &value), S_OK);
    VariantClear(&value); // the bag keeps its own copy

    VARIANT read;
    VariantInit(&read);
    read.vt = VT_I4; // the type asked for
    // The name is found in spite of its different case, and the stored text "17" is converted to
    // the number 17.
    ASSERT_EQ(bag->Read(u"detail.level", &read, nullptr), S_OK);
    EXPECT_EQ(read.vt, VT_I4);
    EXPECT_EQ(read.lVal, 17);
    // An empty variant asks for no particular type, so the value comes back as stored. That BSTR
    // is a copy the caller must clear.
    VariantInit(&read);
    ASSERT_EQ(bag->Read(u"Detail.Level", &read, nullptr), S_OK);
    EXPECT_EQ(read.vt, VT_BSTR);
    VariantClear(&read);

    ComPtr<CErrorLog> log = MakeComObject<CErrorLog>();
    read.vt = VT_BOOL;
    read.boolVal = VARIANT_TRUE;
    EXPECT_EQ(bag->Read(u"Missing", &read, log.Get()), E_INVALIDARG);
    EXPECT_EQ(read.boolVal, VARIANT_TRUE); // unchanged
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(u"not a number");
    bag->Write(u"Name", &value);
    VariantClear(&value);
    read.vt = VT_R8;
    // The value exists but cannot become a double. A failed conversion is reported to the log just
    // like a missing name, in the order of the reads.
    EXPECT_EQ(bag->Read(u"Name", &read, log.Get()), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(log->m_names, (std::vector<std::u16string>{u"Missing", u"Name"}));
    EXPECT_EQ(log->m_codes, (std::vector<SCODE>{E_INVALIDARG, DISP_E_TYPEMISMATCH}));
}

TEST(Dispatch, NamesAndArgumentsByTable) {
    const DispatchName table[] = {{u"Zoom", 3}, {u"Center", 4}};
    OLECHAR zoom[] = u"ZOOM";
    OLECHAR factor[] = u"factor";
    // The first name is the member and the rest are names of its arguments. The table lists
    // members, so "factor" gets DISPID_UNKNOWN and the call fails, yet the id 3 found for "ZOOM"
    // is still delivered.
    LPOLESTR names[] = {zoom, factor};
    DISPID ids[2] = {};
    EXPECT_EQ(DispatchGetIDsOfNames(table, names, 1, ids), S_OK);
    EXPECT_EQ(ids[0], 3);
    EXPECT_EQ(DispatchGetIDsOfNames(table, names, 2, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 3);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
    OLECHAR pan[] = u"Pan";
    names[0] = pan;
    EXPECT_EQ(DispatchGetIDsOfNames(table, names, 1, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(std::u16string(DispatchNameOf(table, 4)), u"Center");

    // Call(first = 10, second = "2.5"): the arguments travel last first.
    VARIANT args[2];
    VariantInit(&args[0]);
    args[0].vt = VT_BSTR;
    args[0].bstrVal = SysAllocString(u"2.5");
    VariantInit(&args[1]);
    args[1].vt = VT_I4;
    args[1].lVal = 10;
    DISPPARAMS params{args, nullptr, 2, 0};
    VARIANT result;
    UINT argErr = 99;
    // Index 0 in call order is slot 2 - 1 - 0 = 1, the 10. Index 1 is slot 0, where the text "2.5"
    // is converted to a double.
    ASSERT_EQ(DispGetParam(&params, 0, VT_R8, &result, &argErr), S_OK);
    EXPECT_EQ(result.dblVal, 10.0);
    ASSERT_EQ(DispGetParam(&params, 1, VT_R8, &result, &argErr), S_OK);
    EXPECT_EQ(result.dblVal, 2.5);
    EXPECT_EQ(DispGetParam(&params, 2, VT_R8, &result, &argErr), DISP_E_PARAMNOTFOUND);
    // A text cannot become an object. The error index is the slot of call argument 1, which is 2 -
    // 1 - 1 = 0.
    EXPECT_EQ(DispGetParam(&params, 1, VT_DISPATCH, &result, &argErr), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 0u);
    VariantClear(&args[0]);
}

} // namespace
