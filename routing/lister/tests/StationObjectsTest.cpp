// The station objects: the collection's index rules, reordering, the change listener, the
// station's properties and multi-points, the snapshot enumerator and the dispatch halves.

#include "routing/lister/results/StationObjects.h"

#include "common/variant/VariantArray.h"
#include "platform/com/EnumVariant.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/SafeArray.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct CountingSink final : StationsChangeSink {
    CountingSink() = default;
    CountingSink(const CountingSink&) = delete;
    CountingSink& operator=(const CountingSink&) = delete;
    virtual ~CountingSink() = default;
    void OnStationsChanged() override { ++calls; }
    int calls = 0;
};

std::u16string Str(BSTR text) {
    std::u16string s = text != nullptr ? std::u16string(text, SysStringLen(text)) : u"";
    SysFreeString(text);
    return s;
}

// The calling thread's error description, taken out of its slot ("" without one).
std::u16string TakeErrorText() {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || info == nullptr) {
        return u"";
    }
    BSTR text = nullptr;
    info->GetDescription(&text);
    info->Release();
    return Str(text);
}

VARIANT I4(int32_t value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

struct Text {
    explicit Text(const char16_t* s) : text(SysAllocString(s)) {}
    ~Text() { SysFreeString(text); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    VARIANT Variant() const {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = text;
        return v;
    }
    BSTR text;
};

// A collection with stations of the given descriptions at (i, 10 i), listened to by sink.
ComPtr<CStations> Collection(const std::vector<const char16_t*>& names,
                             StationsChangeSink* sink = nullptr) {
    ComPtr<CStations> stations = MakeComObject<CStations>();
    stations->SetSink(sink);
    int32_t i = 0;
    for (const char16_t* name : names) {
        const Text text(name);
        EXPECT_EQ(stations->Add(i, 10 * i, text.text), S_OK);
        ++i;
    }
    return stations;
}

std::u16string Names(CStations& stations) {
    std::u16string names;
    LONG count = 0;
    stations.get_Count(&count);
    for (int32_t i = 0; i < count; ++i) {
        ComPtr<IStation> station;
        EXPECT_EQ(stations.get_Item(I4(i), station.ReleaseAndGetAddressOf()), S_OK);
        BSTR text = nullptr;
        station->get_Description(&text);
        names += Str(text);
    }
    return names;
}

TEST(Stations, ItemResolvesPositionsTextsAndStations) {
    ComPtr<CStations> stations = Collection({u"Home", u"Depot"});
    const Text depot(u"Depot");
    ComPtr<IStation> found;
    ASSERT_EQ(stations->get_Item(depot.Variant(), found.ReleaseAndGetAddressOf()), S_OK);
    LONG x = -1;
    found->get_XCoord(&x);
    EXPECT_EQ(x, 1);

    VARIANT self;
    VariantInit(&self);
    self.vt = VT_DISPATCH;
    self.pdispVal = found.Get();
    ComPtr<IStation> same;
    EXPECT_EQ(stations->get_Item(self, same.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(same.Get(), found.Get());

    const Text lower(u"depot");
    const Text empty(u"");
    VARIANT r8;
    VariantInit(&r8);
    r8.vt = VT_R8;
    r8.dblVal = 1;
    VARIANT i2;
    VariantInit(&i2);
    i2.vt = VT_I2;
    i2.iVal = 1;
    EXPECT_EQ(stations->get_Item(i2, same.ReleaseAndGetAddressOf()), S_OK);
    for (const VARIANT& index : {lower.Variant(), empty.Variant(), I4(2), I4(-1), r8}) {
        ComPtr<IStation> none;
        EXPECT_EQ(stations->get_Item(index, none.ReleaseAndGetAddressOf()), E_INVALIDARG);
        EXPECT_EQ(none.Get(), nullptr);
    }
    EXPECT_EQ(TakeErrorText(), u""); // index failures set no error info
}

// An order array of the given values from lowerBound.
struct OrderArray {
    OrderArray(const std::vector<LONG>& order, LONG lowerBound = 0) {
        VariantInit(&v);
        SAFEARRAYBOUND bound{static_cast<ULONG>(order.size()), lowerBound};
        v.vt = VT_ARRAY | VT_I4;
        v.parray = SafeArrayCreate(VT_I4, 1, &bound);
        for (LONG i = 0; i < static_cast<LONG>(order.size()); ++i) {
            LONG at = i + lowerBound;
            LONG value = order[static_cast<size_t>(i)];
            SafeArrayPutElement(v.parray, &at, &value);
        }
    }
    ~OrderArray() { VariantClear(&v); }
    OrderArray(const OrderArray&) = delete;
    OrderArray& operator=(const OrderArray&) = delete;
    VARIANT v;
};

TEST(Stations, MoveToEndReordersOrMovesOneStation) {
    struct Case {
        const char* name;
        std::vector<LONG> order;
        LONG lowerBound;
        HRESULT expected;
        const char16_t* after;
    };
    const Case cases[] = {
        {"swap the first two", {1, 0, 2}, 0, S_OK, u"BAC"},
        {"rotate", {2, 0, 1}, 0, S_OK, u"BCA"},
        {"nothing moves", {0, 1, 2}, 0, S_FALSE, u"ABC"},
        {"lower bound 1", {1, 0, 2}, 1, E_INVALIDARG, u"ABC"},
        {"too few elements", {1, 0}, 0, E_INVALIDARG, u"ABC"},
        {"a repeated position", {0, 0, 2}, 0, E_INVALIDARG, u"ABC"},
        {"a position past the end", {0, 1, 3}, 0, E_INVALIDARG, u"ABC"},
        {"a negative position", {-1, 1, 2}, 0, E_INVALIDARG, u"ABC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingSink sink;
        ComPtr<CStations> stations = Collection({u"A", u"B", u"C"}, &sink);
        sink.calls = 0;
        const OrderArray order(c.order, c.lowerBound);
        EXPECT_EQ(stations->MoveToEnd(order.v), c.expected);
        EXPECT_EQ(Names(*stations), c.after);
        EXPECT_EQ(sink.calls, 0);
    }

    // A value that claims to be an order array but holds other elements (texts or variants,
    // wider than a position) is refused before any element is read.
    for (const VARTYPE held : {VARTYPE{VT_BSTR}, VARTYPE{VT_VARIANT}}) {
        SCOPED_TRACE(held);
        ComPtr<CStations> stations = Collection({u"A", u"B", u"C"});
        SAFEARRAYBOUND bound{3, 0};
        VARIANT order;
        VariantInit(&order);
        order.vt = VT_ARRAY | VT_I4;
        order.parray = SafeArrayCreate(held, 1, &bound);
        EXPECT_EQ(stations->MoveToEnd(order), E_INVALIDARG);
        EXPECT_EQ(Names(*stations), u"ABC");
        SafeArrayDestroy(order.parray);
    }

    CountingSink sink;
    ComPtr<CStations> stations = Collection({u"A", u"B", u"C"}, &sink);
    sink.calls = 0;
    const Text a(u"A");
    const Text c(u"C");
    const Text x(u"X");
    EXPECT_EQ(stations->MoveToEnd(a.Variant()), S_OK);
    EXPECT_EQ(Names(*stations), u"BCA");
    EXPECT_EQ(sink.calls, 1);
    EXPECT_EQ(stations->MoveToEnd(I4(2)), S_FALSE);
    EXPECT_EQ(stations->MoveToEnd(x.Variant()), E_FAIL);
    EXPECT_EQ(stations->MoveToEnd(c.Variant()), S_OK);
    EXPECT_EQ(Names(*stations), u"BAC");
    EXPECT_EQ(sink.calls, 2);
}

TEST(Stations, TheSinkHearsExactlyTheListedChanges) {
    CountingSink sink;
    ComPtr<CStations> stations = Collection({u"A", u"B"}, &sink);
    EXPECT_EQ(sink.calls, 2); // two Adds

    ComPtr<IStation> first;
    ASSERT_EQ(stations->get_Item(I4(0), first.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IStation3> station;
    ASSERT_EQ(first->QueryInterface(IID_IStation3,
                                    reinterpret_cast<void**>(station.ReleaseAndGetAddressOf())),
              S_OK);
    ComPtr<IMultiPoints> points;
    ASSERT_EQ(station->get_MultiPoints(points.ReleaseAndGetAddressOf()), S_OK);

    struct Step {
        const char* name;
        std::function<HRESULT()> call;
        int notifies;
    };
    const Text none(u"none");
    const Step steps[] = {
        {"station property", [&] { return station->put_XCoord(5); }, 0},
        {"station link type", [&] { return station->put_linkType(eltNode); }, 0},
        {"multi-point added", [&] { return points->Add(1, 2); }, 1},
        {"multi-point moved", [&] { return points->put_Coordinate(0, 3, 4); }, 1},
        {"multi-point link type", [&] { return points->put_LinkType(0, eltSegment); }, 0},
        {"multi-point removed", [&] { return points->Remove(0); }, 1},
        {"multi-points cleared", [&] { return points->Clear(); }, 0},
        {"station not found", [&] { return stations->Remove(none.Variant()); }, 0},
        {"station removed", [&] { return stations->Remove(I4(1)); }, 1},
        {"collection cleared", [&] { return stations->Clear(); }, 1},
        {"empty collection cleared", [&] { return stations->Clear(); }, 1},
        {"removed station's multi-point", [&] { return points->Add(1, 1); }, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        sink.calls = 0;
        (void)step.call();
        EXPECT_EQ(sink.calls, step.notifies);
    }
}

TEST(Station, PropertiesWrapTheRecord) {
    ComPtr<CStation> station = MakeComObject<CStation>();
    LONG node = 0;
    EXPECT_EQ(station->get_NodeID(&node), S_OK);
    EXPECT_EQ(node, 999999999);
    LONGLONG segment = 0;
    EXPECT_EQ(station->get_SegmentID(&segment), E_NOTIMPL);
    EXPECT_EQ(station->put_SegmentID(5), E_NOTIMPL);

    const Text parts(u"Depot@@15@@Ramp 2");
    EXPECT_EQ(station->put_Description(parts.text), S_OK);
    BSTR text = nullptr;
    station->get_Description(&text);
    EXPECT_EQ(Str(text), u"Depot");
    station->get_Comment(&text);
    EXPECT_EQ(Str(text), u"Ramp 2");
    LONG buffer = 0;
    station->get_Buffer(&buffer);
    EXPECT_EQ(buffer, 15);

    // The collection's Add keeps the text whole.
    ComPtr<CStations> stations = Collection({u"Depot@@15@@Ramp 2"});
    ComPtr<IStation> added;
    ASSERT_EQ(stations->get_Item(I4(0), added.ReleaseAndGetAddressOf()), S_OK);
    added->get_Description(&text);
    EXPECT_EQ(Str(text), u"Depot@@15@@Ramp 2");
}

TEST(Station, MultiPointIndexesOutsideTheListAreInvalid) {
    ComPtr<CStation> station = MakeComObject<CStation>();
    LONG x = 0;
    LONG y = 0;
    ELinkType type = eltStandard;
    const std::vector<std::function<HRESULT()>> calls = {
        [&] { return station->get_Coordinate(1, &x, &y); },
        [&] { return station->put_Coordinate(-1, 1, 1); },
        [&] { return station->get_LinkType(1, &type); },
        [&] { return station->put_LinkType(1, eltNode); },
        [&] { return station->Remove(1); },
    };
    EXPECT_EQ(station->get_Coordinate(0, &x, &y), E_INVALIDARG);
    EXPECT_EQ(TakeErrorText(), u"STATION.get_Coordinate: invalid index (HRESULT: -2147024809)");
    ASSERT_EQ(station->Add(7, 8), S_OK);
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i](), E_INVALIDARG);
        const std::u16string error = TakeErrorText();
        EXPECT_NE(error.find(u": invalid index (HRESULT: -2147024809)"), std::u16string::npos)
            << std::string(error.begin(), error.end());
        EXPECT_EQ(error.rfind(u"STATION.", 0), 0u);
    }
    EXPECT_EQ(station->get_Coordinate(0, &x, &y), S_OK);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
}

TEST(Stations, EnumeratorAndMakeVariantShowEveryStation) {
    ComPtr<CStations> empty = Collection({});
    VARIANT list;
    VariantInit(&list);
    ASSERT_EQ(empty->MakeVariant(&list), S_OK);
    EXPECT_EQ(list.vt, VT_ARRAY | VT_VARIANT);
    EXPECT_EQ(VariantArray(list).Rows(), 0);
    VariantClear(&list);

    ComPtr<CStations> stations = Collection({u"A", u"B"});
    ASSERT_EQ(stations->MakeVariant(&list), S_OK);
    CStationVector back;
    back = list;
    VariantClear(&list);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].XCoord, 1);
    EXPECT_EQ(back[1].YCoord, 10);

    ComPtr<IUnknown> unknown;
    ASSERT_EQ(stations->get__NewEnum(unknown.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IEnumVARIANT> items;
    ASSERT_EQ(unknown->QueryInterface(IID_IEnumVARIANT,
                                      reinterpret_cast<void**>(items.ReleaseAndGetAddressOf())),
              S_OK);
    stations->Clear(); // a snapshot: the stations stay in it
    VARIANT got[3];
    ULONG fetched = 0;
    EXPECT_EQ(items->Next(3, got, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    for (ULONG i = 0; i < fetched; ++i) {
        EXPECT_EQ(got[i].vt, VT_DISPATCH);
        VariantClear(&got[i]);
    }
}

TEST(Stations, DispatchReachesEachInterfacesOwnMembers) {
    ComPtr<CStations> stations = Collection({u"Home", u"Depot"});
    LPOLESTR name = const_cast<LPOLESTR>(u"count");
    DISPID id = 0;
    ASSERT_EQ(stations->GetIDsOfNames(GUID_NULL, &name, 1, 0, &id), S_OK);
    EXPECT_EQ(id, kDispidCount);
    DISPPARAMS noArgs{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(stations->Invoke(id, GUID_NULL, 0, DISPATCH_PROPERTYGET, &noArgs, &result, nullptr,
                               nullptr),
              S_OK);
    EXPECT_EQ(result.lVal, 2);

    const Text depot(u"Depot");
    VARIANT arg = depot.Variant();
    DISPPARAMS oneArg{&arg, nullptr, 1, 0};
    ASSERT_EQ(stations->Invoke(DISPID_VALUE, GUID_NULL, 0, DISPATCH_PROPERTYGET, &oneArg, &result,
                               nullptr, nullptr),
              S_OK);
    ASSERT_EQ(result.vt, VT_DISPATCH);
    ComPtr<IStation3> station;
    ASSERT_EQ(result.pdispVal->QueryInterface(
                  IID_IStation3, reinterpret_cast<void**>(station.ReleaseAndGetAddressOf())),
              S_OK);
    VariantClear(&result);

    // Member id 1 is the description on the station and Add on its multi-points.
    ComPtr<IMultiPoints> points;
    ASSERT_EQ(station->get_MultiPoints(points.ReleaseAndGetAddressOf()), S_OK);
    VARIANT xy[2] = {I4(20), I4(10)}; // reverse order: y, then x
    DISPPARAMS twoArgs{xy, nullptr, 2, 0};
    EXPECT_EQ(points->Invoke(1, GUID_NULL, 0, DISPATCH_METHOD, &twoArgs, nullptr, nullptr, nullptr),
              S_OK);
    LONG x = 0;
    LONG y = 0;
    EXPECT_EQ(points->get_Coordinate(0, &x, &y), S_OK);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    ASSERT_EQ(
        station->Invoke(1, GUID_NULL, 0, DISPATCH_PROPERTYGET, &noArgs, &result, nullptr, nullptr),
        S_OK);
    EXPECT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(Str(result.bstrVal), u"Depot");
}

} // namespace
