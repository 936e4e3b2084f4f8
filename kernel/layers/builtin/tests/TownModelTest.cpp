// The town model: its interfaces and error answers, the search attributes, the street model
// link, the description of a position over a map written by the map fixture builder, the
// entries of the address search and the town text queries with a stub address search engine.

#include "kernel/layers/builtin/TownModel.h"

#include "common/variant/VariantArray.h"

#include "kernel/layers/builtin/LocatingEngineRecordset.h"
#include "kernel/layers/builtin/StreetModel.h"
#include "kernel/layers/builtin/TownRecord.h"
#include "platform/com/Bstr.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/Guard.h"
#include "testing/LayerMapFixture.h"
#include "testing/doubles/AddressEngineDoubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace builtinlayers;
using namespace layermap;

// Creates a model without an outer object and hands out the wanted interface. It uses EXPECT
// because ASSERT needs a void function; after a failure the pointer comes back empty and the test
// goes on.
template <class Model, class Interface> ComPtr<Interface> Make() {
    ComPtr<Interface> model;
    EXPECT_EQ(CreateComInstance<Model>(nullptr, Interface::kIid, model.PutVoid()), S_OK);
    return model;
}

// One row of an interface table: the answer expected from QueryInterface and, separately, the one
// from InterfaceSupportsErrorInfo. The two are independent: an interface can be offered with S_OK
// and still answer S_FALSE for error info.
struct Offered {
    const IID* iid;
    const char* name;
    HRESULT query;
    HRESULT errorInfo;
};

// Asks the model for each interface of the table. The ASSERT leaves just this helper, not the
// calling test, while a wrong row is reported under its name and the remaining rows are still
// checked.
void CheckInterfaces(IUnknown& model, const std::vector<Offered>& table) {
    ComPtr<ISupportErrorInfo> errors;
    ASSERT_EQ(model.QueryInterface(IID_ISupportErrorInfo, errors.PutVoid()), S_OK);
    for (const Offered& row : table) {
        SCOPED_TRACE(row.name);
        // A fresh pointer for each row releases the interface before the next one is asked for.
        ComPtr<IUnknown> asked;
        EXPECT_EQ(model.QueryInterface(*row.iid, asked.PutVoid()), row.query);
        EXPECT_EQ(errors->InterfaceSupportsErrorInfo(*row.iid), row.errorInfo);
    }
}

TEST(LayerModelObjects, TheTownModelOffersItsInterfaces) {
    ComPtr<ITownModel2> town = Make<CTownModel, ITownModel2>();
    // Error info is announced for IGeoConnection and ILayerCommando alone. The last row is the
    // counter-check: a town model must not pass for a street model, which put_StreetModel relies
    // on to tell them apart.
    CheckInterfaces(
        *town.Get(),
        {{&IID_ILayerModel, "ILayerModel", S_OK, S_FALSE},
         {&IID_ILayerModel2, "ILayerModel2", S_OK, S_FALSE},
         {&IID_ILayerModelManager, "ILayerModelManager", S_OK, S_FALSE},
         {&IID_IGeoConnection, "IGeoConnection", S_OK, S_OK},
         {&IID_IGeoParameter, "IGeoParameter", S_OK, S_FALSE},
         {&IID_IGeoResultLimit, "IGeoResultLimit", S_OK, S_FALSE},
         {&IID__ILocatingEngineProvider, "_ILocatingEngineProvider", S_OK, S_FALSE},
         {&IID__ILocatingEngineProfileProvider, "_ILocatingEngineProfileProvider", S_OK, S_FALSE},
         {&IID_ITownModel, "ITownModel", S_OK, S_FALSE},
         {&IID_ITownModel2, "ITownModel2", S_OK, S_FALSE},
         {&IID_ILayerCommando, "ILayerCommando", S_OK, S_OK},
         {&IID_ILayerGeoSearch, "ILayerGeoSearch", S_OK, S_FALSE},
         {&IID_ILayerGeoSearchDispatch, "ILayerGeoSearchDispatch", S_OK, S_FALSE},
         {&IID_IStreetModel, "IStreetModel", E_NOINTERFACE, S_FALSE}});
}

TEST(LayerModelObjects, TheStreetModelOffersItsInterfaces) {
    ComPtr<IStreetModel> street = Make<CStreetModel, IStreetModel>();
    // Here IStreetModel takes the place of ILayerCommando among the interfaces with error info:
    // the street model offers ILayerCommando but answers S_FALSE for it, where the town model
    // answers S_OK.
    CheckInterfaces(*street.Get(),
                    {{&IID_ILayerModel, "ILayerModel", S_OK, S_FALSE},
                     {&IID_ILayerModelManager, "ILayerModelManager", S_OK, S_FALSE},
                     {&IID_IGeoConnection, "IGeoConnection", S_OK, S_OK},
                     {&IID_IGeoParameter, "IGeoParameter", S_OK, S_FALSE},
                     {&IID_IGeoResultLimit, "IGeoResultLimit", S_OK, S_FALSE},
                     {&IID_IStreetModel, "IStreetModel", S_OK, S_OK},
                     {&IID_ISegmentProvider, "ISegmentProvider", S_OK, S_FALSE},
                     {&IID_ILayerCommando, "ILayerCommando", S_OK, S_FALSE},
                     {&IID_ILayerGeoSearch, "ILayerGeoSearch", S_OK, S_FALSE},
                     {&IID_ILayerGeoSearchDispatch, "ILayerGeoSearchDispatch", S_OK, S_FALSE},
                     {&IID_ITownModel, "ITownModel", E_NOINTERFACE, S_FALSE}});
    // The -1 marks show that both bounds are written. A model that was never opened already
    // answers the full range of 0 to 255.
    LONG low = -1;
    LONG high = -1;
    ComPtr<ILayerModel> layer;
    ASSERT_EQ(street->QueryInterface(IID_ILayerModel, layer.PutVoid()), S_OK);
    EXPECT_EQ(layer->get_Categories(&low, &high), S_OK);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 255);
}

TEST(LayerModelObjects, AClosedStreetModelAnswersItsSegmentAndRoadEditorCalls) {
    ComPtr<IStreetModel> street = Make<CStreetModel, IStreetModel>();
    ComPtr<ISegmentProvider> segments;
    ASSERT_EQ(street->QueryInterface(IID_ISegmentProvider, segments.PutVoid()), S_OK);
    // The 7s are marks: a failing call must leave the caller's points as they were.
    POINT from{7, 7};
    POINT to{7, 7};
    EXPECT_EQ(segments->GetSegmentCoordinates(0, 1, &from, &to), E_FAIL);
    EXPECT_EQ(ErrorText(), "StreetModel Connection Closed");
    EXPECT_EQ(from.x, 7);
    // The output pointer is checked before the connection, so a null pointer gives E_POINTER even
    // on a closed model.
    EXPECT_EQ(segments->GetSegmentCoordinates(0, 1, nullptr, &to), E_POINTER);

    EXPECT_EQ(street->put_RoadEditorEnabled(FALSE), S_OK);
    // 5 is neither TRUE nor FALSE, so the 0 read back must have been written by the call.
    BOOL enabled = 5;
    EXPECT_EQ(street->get_RoadEditorEnabled(&enabled), S_OK);
    EXPECT_EQ(enabled, 0);
    // A null net state is refused as an argument, while GetRelativePoint answers E_NOTIMPL
    // whatever the state of the connection here, and does not report a closed one.
    EXPECT_EQ(street->put_NetState(nullptr), E_INVALIDARG);
    EXPECT_EQ(street->GetRelativePoint(0, 1, 500, 0, &from), E_NOTIMPL);

    ComPtr<IGeoConnection> connection;
    ASSERT_EQ(street->QueryInterface(IID_IGeoConnection, connection.PutVoid()), S_OK);
    // Execute on a closed connection fails without handing out a recordset, unlike an open
    // connection whose query merely finds nothing.
    ComPtr<IGeoRecordset> rows;
    const ExtBSTR query(u"SELECT * WHERE ID IS \"1\"");
    EXPECT_EQ(connection->Execute(query.Get(), nullptr, -1, rows.ReleaseAndGetAddressOf()), E_FAIL);
    EXPECT_FALSE(rows);
}

TEST(LayerModelObjects, AnAggregatedStreetModelCountsOnItsOuterObject) {
    // The outer object of the aggregation. It implements an interface that can be recognised by
    // its pointer when asked for through the inner model; its methods are there to make the class
    // complete and are not called by the test.
    class Outer final : public ComObject<Outer, INetState> {
    public:
        HRESULT put_TablePath(BSTR) override { return S_OK; }
        HRESULT put_Connection(VARIANT) override { return S_OK; }
        HRESULT get_TablePath(BSTR*) override { return E_NOTIMPL; }
        HRESULT get_Connection(VARIANT*) override { return E_NOTIMPL; }
        HRESULT Update() override { return E_NOTIMPL; }
        HRESULT get_RoadEditor(IRoadEditor**) override { return E_NOTIMPL; }
        HRESULT get_LayerFilePath(BSTR*) override { return E_NOTIMPL; }
        HRESULT put_LayerFilePath(BSTR) override { return E_NOTIMPL; }
    };
    ComPtr<Outer> outer = MakeComObject<Outer>();
    ComPtr<IUnknown> inner;
    // COM allows an aggregated object to be created through IID_IUnknown only. The pointer
    // received is the inner object's own IUnknown, which keeps the model alive and is the one way
    // to reach its interfaces from here.
    ASSERT_EQ(CreateComInstance<CStreetModel>(outer->GetUnknown(), IID_IUnknown, inner.PutVoid()),
              S_OK);
    ComPtr<IStreetModel> street;
    ASSERT_EQ(inner->QueryInterface(IID_IStreetModel, street.PutVoid()), S_OK);
    // The street model's interfaces answer for the outer object.
    ComPtr<INetState> outerOwn;
    EXPECT_EQ(street->QueryInterface(IID_INetState, outerOwn.PutVoid()), S_OK);
    EXPECT_EQ(outerOwn.Get(), static_cast<INetState*>(outer.Get()));
    // A reference taken through one of them is counted on the outer object.
    const ULONG before = outer->AddRef();
    outer->Release();
    // AddRef returns the new count. If the outer object rests at n, the first call gave n + 1;
    // with one more reference taken through the street model the same call must give n + 2, which
    // is before + 1.
    street->AddRef();
    EXPECT_EQ(outer->AddRef(), before + 1);
    // Both extra references are given back, so that the smart pointers end with a balanced count.
    outer->Release();
    street->Release();
}

TEST(LayerModelObjects, TheTownSearchAttributesTakeOnlyTheirBits) {
    ComPtr<ITownModel2> town = Make<CTownModel, ITownModel2>();
    ComPtr<IGeoParameter> parameter;
    ASSERT_EQ(town->QueryInterface(IID_IGeoParameter, parameter.PutVoid()), S_OK);
    struct Case {
        LONG value;
        HRESULT answer;
        LONG stored;
    };
    // The cases build on one another, as all run on one model: a refused value must leave the last
    // accepted one in place, so 64 is refused and 33 stays. -1 has every bit set and therefore
    // also those outside the mask.
    for (const Case& c : {Case{16, E_INVALIDARG, 0}, Case{33, S_OK, 33}, Case{64, E_INVALIDARG, 33},
                          Case{0x2F, S_OK, 0x2F}, Case{-1, E_INVALIDARG, 0x2F}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(parameter->put_Attributes(c.value), c.answer);
        // A mark no case expects, so a getter that writes nothing is noticed.
        LONG stored = -5;
        EXPECT_EQ(parameter->get_Attributes(&stored), S_OK);
        EXPECT_EQ(stored, c.stored);
    }
}

TEST(LayerModelObjects, NewModelsHoldNoDataAndSearchNothing) {
    // Both kinds of model are held by their common interface, so that one loop can put the same
    // demands on each.
    ComPtr<ILayerModel> models[2];
    ASSERT_EQ(CreateComInstance<CStreetModel>(nullptr, IID_ILayerModel, models[0].PutVoid()), S_OK);
    ASSERT_EQ(CreateComInstance<CTownModel>(nullptr, IID_ILayerModel, models[1].PutVoid()), S_OK);
    for (const auto& model : models) {
        RECT total{};
        ASSERT_EQ(model->get_TotalRect(&total), S_OK);
        // The empty rectangle is turned inside out: left is the largest value and right the
        // smallest, and with y growing northwards the same holds for bottom and top. Extending it
        // by a first point through minimum and maximum gives exactly that point.
        EXPECT_EQ(total.left, INT32_MAX);
        EXPECT_EQ(total.top, INT32_MIN);
        EXPECT_EQ(total.right, INT32_MIN);
        EXPECT_EQ(total.bottom, INT32_MAX);
        LONG low = -1;
        LONG high = -1;
        ASSERT_EQ(model->get_Categories(&low, &high), S_OK);
        EXPECT_EQ(low, 0);
        EXPECT_EQ(high, 255);
        // Without an open connection there is no recordset to search on.
        ComPtr<ILayerCommando> commando;
        ASSERT_EQ(model->QueryInterface(IID_ILayerCommando, commando.PutVoid()), S_OK);
        VARIANT result;
        // The variant starts as VT_EMPTY and must still be so after the failing searches, which
        // shows that they put no result into it.
        VariantInit(&result);
        POINT square[4] = {{0, 0}, {5, 0}, {5, 5}, {0, 5}};
        EXPECT_EQ(commando->PolygonSearch(square, 4, &result), E_FAIL);
        EXPECT_EQ(commando->NearestSearch(POINT{}, 5, &result), E_FAIL);
        EXPECT_EQ(result.vt, VT_EMPTY);
        // Text search answers E_NOTIMPL before it looks at its text or the connection: neither the
        // null text nor the closed model changes the answer.
        EXPECT_EQ(commando->TextSearch(0, nullptr, &result), E_NOTIMPL);
    }
}

TEST(LayerModelObjects, TheStreetModelLinkHoldsOnlyAStreetModel) {
    ComPtr<ITownModel2> town = Make<CTownModel, ITownModel2>();
    ComPtr<IStreetModel> street = Make<CStreetModel, IStreetModel>();
    ComPtr<ILayerModel> streetLayer;
    // The link is set and read as ILayerModel, so the pointer of that interface is what is
    // compared further down.
    ASSERT_EQ(street->QueryInterface(IID_ILayerModel, streetLayer.PutVoid()), S_OK);
    ComPtr<ILayerModel> townLayer;
    ASSERT_EQ(town->QueryInterface(IID_ILayerModel, townLayer.PutVoid()), S_OK);

    ComPtr<ILayerModel> linked;
    // An absent link is no error: the getter answers S_OK with a null pointer. Callers have to
    // test the pointer and not the result code.
    EXPECT_EQ(town->get_StreetModel(linked.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_FALSE(linked);
    EXPECT_EQ(town->get_StreetModel(nullptr), E_POINTER);

    EXPECT_EQ(town->put_StreetModel(streetLayer.Get()), S_OK);
    EXPECT_EQ(town->get_StreetModel(linked.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(linked.Get(), streetLayer.Get());
    // A layer model that is no street model unlinks.
    EXPECT_EQ(town->put_StreetModel(townLayer.Get()), S_OK);
    EXPECT_EQ(town->get_StreetModel(linked.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_FALSE(linked);
    // Linked again first, so that the null pointer has a link to remove; after the unlinking above
    // the check would otherwise pass without any effect of the call.
    EXPECT_EQ(town->put_StreetModel(streetLayer.Get()), S_OK);
    EXPECT_EQ(town->put_StreetModel(nullptr), S_OK);
    EXPECT_EQ(town->get_StreetModel(linked.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_FALSE(linked);
}

// The fourteen outputs of a location description, with marks that show what was written.
struct Description {
    // -7 is a value the tests do not expect as a distance or coordinate. The texts start as null,
    // which an output that was written with an empty string would differ from.
    LONG distanceTown = -7;
    ECompassDirection directionTown = ecdExact;
    BSTR postcode = nullptr;
    BSTR main = nullptr;
    BSTR sub = nullptr;
    BSTR countryTown = nullptr;
    POINT townPoint{-7, -7};
    LONG distanceStreet = -7;
    ECompassDirection directionStreet = ecdExact;
    BSTR street = nullptr;
    BSTR countryStreet = nullptr;
    POINT streetPoint{-7, -7};

    Description() = default;
    // The destructor frees the texts, so a copy would free the same strings a second time.
    Description(const Description&) = delete;
    Description& operator=(const Description&) = delete;
    ~Description() {
        // SysFreeString accepts null, so outputs that were not written need no test of their own.
        for (BSTR text : {postcode, main, sub, countryTown, street, countryStreet}) {
            SysFreeString(text);
        }
    }
    // Passes every output of this object at once. Use a fresh Description for each call: a second
    // one would overwrite the string pointers of the first, and the destructor could no longer
    // free those.
    HRESULT Ask(ITownModel2& town, POINT at) {
        return town.get_LocationDescription(
            at, 15, 255, &distanceTown, &directionTown, &postcode, &main, &sub, &countryTown,
            &townPoint, &distanceStreet, &directionStreet, &street, &countryStreet, &streetPoint);
    }
    // Keeps null apart from an empty text, as the tests have to tell "not written" from "written
    // empty". The length comes from the BSTR itself and not from a search for a terminator.
    static std::string Text(BSTR text) {
        return text == nullptr ? "<null>" : Narrow(std::u16string(text, SysStringLen(text)));
    }
};

TEST(LayerModelObjects, WithoutAStreetModelNoOutputIsWritten) {
    ComPtr<ITownModel2> town = Make<CTownModel, ITownModel2>();
    Description d;
    // The model has neither a link nor an open connection, and the answer is S_FALSE rather than
    // an error. S_FALSE counts as success in COM, so a caller who tests with SUCCEEDED would read
    // outputs nobody filled.
    EXPECT_EQ(d.Ask(*town.Get(), POINT{1, 2}), S_FALSE);
    EXPECT_EQ(d.distanceTown, -7);
    EXPECT_EQ(d.directionTown, ecdExact);
    EXPECT_EQ(d.main, nullptr);
    EXPECT_EQ(d.townPoint.x, -7);
    EXPECT_EQ(d.distanceStreet, -7);
    EXPECT_EQ(d.street, nullptr);
    EXPECT_EQ(d.streetPoint.y, -7);
    // With the first output null the answer is E_POINTER although the street model is missing too:
    // the pointers are checked before the link.
    EXPECT_EQ(town->get_LocationDescription(POINT{1, 2}, 1, 1, nullptr, &d.directionTown,
                                            &d.postcode, &d.main, &d.sub, &d.countryTown,
                                            &d.townPoint, &d.distanceStreet, &d.directionStreet,
                                            &d.street, &d.countryStreet, &d.streetPoint),
              E_POINTER);
}

// A plain distance in the plane, put in place of the models' distance function so that the
// expected values can be worked out from map coordinates.
double Straight(double x1, double y1, double x2, double y2) {
    return std::hypot(x2 - x1, y2 - y1);
}

// The models over the fixture map, with the address search installed as the kernel module
// installs it on load (the town layer's predicates need its engine), unless a test says not.
class TownModelMap : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before the models are opened, because the town layer gets its predicates according
        // to whether the address search is there at that time. Installing it later would not give
        // them to a connection already open.
        InstallAddressSearch(m_addressSearch);
        SetStraightDistance(&Straight);
        m_town = Make<CTownModel, ITownModel2>();
        m_street = Make<CStreetModel, IStreetModel>();
        ComPtr<IGeoConnection> towns;
        ASSERT_EQ(m_town->QueryInterface(IID_IGeoConnection, towns.PutVoid()), S_OK);
        // Both models open the same map, each through a connection of its own, so closing one
        // leaves the other usable.
        ASSERT_EQ(m_map.Open(*towns.Get()), S_OK);
        ComPtr<IGeoConnection> streets;
        ASSERT_EQ(m_street->QueryInterface(IID_IGeoConnection, streets.PutVoid()), S_OK);
        ASSERT_EQ(m_map.Open(*streets.Get()), S_OK);
    }
    void TearDown() override {
        // The distance function and the address search are set for the whole process, not for one
        // model; left in place they would reach into the tests that run next.
        SetStraightDistance(nullptr);
        InstallAddressSearch(false);
    }

    // Read by SetUp, so a derived fixture has to change it in its constructor.
    bool m_addressSearch = true;
    // Declared before the models and so destroyed after them: the models let go of their
    // connections while the map still exists.
    LayerMap m_map;
    ComPtr<ITownModel2> m_town;
    ComPtr<IStreetModel> m_street;
};

// The same, on a map without the address search.
class TownModelMapWithoutAddressSearch : public TownModelMap {
protected:
    // A base class member cannot stand in the initializer list, so it is assigned in the body.
    // That is early enough, as SetUp runs after construction.
    TownModelMapWithoutAddressSearch() { m_addressSearch = false; }
};

TEST_F(TownModelMap, APositionIsDescribedByItsNearestTownAndStreet) {
    ComPtr<ILayerModel> streetLayer;
    ASSERT_EQ(m_street->QueryInterface(IID_ILayerModel, streetLayer.PutVoid()), S_OK);
    // The link is needed even for the town part: without a street model the description answers
    // S_FALSE and writes nothing.
    ASSERT_EQ(m_town->put_StreetModel(streetLayer.Get()), S_OK);
    const POINT a = m_map.nodes[0];
    const POINT c = m_map.nodes[2];
    // Just east of the middle of "Kurzer Weg", south of the town at a.
    const POINT at{c.x + 4, (a.y + c.y) / 2};
    Description d;
    ASSERT_EQ(d.Ask(*m_town.Get(), at), S_OK) << ErrorText();
    EXPECT_EQ(Description::Text(d.main), "Dorf");
    EXPECT_EQ(Description::Text(d.countryTown), "49");
    EXPECT_EQ(d.townPoint.x, a.x);
    EXPECT_EQ(d.townPoint.y, a.y);
    // The direction leads from the town to the position. The 4 units to the east are small against
    // the way south and do not turn it into a diagonal.
    EXPECT_EQ(d.directionTown, ecdSouth);
    // The cast cuts off the fraction, so the model is expected to truncate as well; rounding would
    // differ by one for many positions.
    EXPECT_EQ(d.distanceTown, static_cast<LONG>(Straight(at.x, at.y, a.x, a.y)));
    // The street has no second name: it is reported without the separator.
    EXPECT_EQ(Description::Text(d.street), "Kurzer Weg");
    EXPECT_EQ(Description::Text(d.countryStreet), "49");
    // The way from a to c runs straight along one x, so the nearest point on it has c's x, and the
    // position 4 units beside it lies to the east.
    EXPECT_EQ(d.streetPoint.x, c.x);
    EXPECT_EQ(d.directionStreet, ecdEast);
}

// A position far off the map lies farther from the town than a distance can say: the
// distance is the largest one, not a number that wrapped.
TEST_F(TownModelMap, APositionFarOffTheMapIsDescribedAtTheLargestDistance) {
    ComPtr<ILayerModel> streetLayer;
    ASSERT_EQ(m_street->QueryInterface(IID_ILayerModel, streetLayer.PutVoid()), S_OK);
    ASSERT_EQ(m_town->put_StreetModel(streetLayer.Get()), S_OK);
    const POINT a = m_map.nodes[0];
    // The two ends of the coordinate range give different cases. For a town at x = 1000 the lower
    // end is 2147484648 away, more than a LONG holds, while the upper end is 2147482647 away and
    // still fits.
    for (const LONG x : {std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()}) {
        SCOPED_TRACE(x);
        Description d;
        ASSERT_EQ(d.Ask(*m_town.Get(), POINT{x, a.y}), S_OK) << ErrorText();
        EXPECT_EQ(Description::Text(d.main), "Dorf");
        // Worked out in double, where the difference of two coordinates cannot overflow as it
        // could in LONG.
        const double straight = Straight(x, a.y, d.townPoint.x, d.townPoint.y);
        // 2147483648.0 is the first value a LONG cannot hold, and casting it would be undefined.
        // So the comparison comes before the cast and picks the largest LONG from there on.
        EXPECT_EQ(d.distanceTown, straight < 2147483648.0 ? static_cast<LONG>(straight)
                                                          : std::numeric_limits<LONG>::max());
        // The direction must also hold at the ends of the range: a difference that wrapped in 32
        // bits would turn west into east.
        EXPECT_EQ(d.directionTown, x < 0 ? ecdWest : ecdEast);
    }
}

// A map with streets and no town: the town query of a point beside a street is at its end at
// once, so the description fails and writes nothing, the street's outputs included.
TEST(TownModelWithoutTowns, APointBesideAStreetWithNoTownIsNotDescribed) {
    const LayerMap map(R"(
map:
  a-----b
ways:
  ab "Waldweg" class=local
countries:
  49 "Germany" deu columns=0-39
)",
                       "ab");
    ComPtr<ITownModel2> town = Make<CTownModel, ITownModel2>();
    ComPtr<IStreetModel> street = Make<CStreetModel, IStreetModel>();
    // The casts give both pointers one type, which the braced list needs; each model is then asked
    // for its own connection.
    for (IUnknown* model :
         {static_cast<IUnknown*>(town.Get()), static_cast<IUnknown*>(street.Get())}) {
        ComPtr<IGeoConnection> connection;
        ASSERT_EQ(model->QueryInterface(IID_IGeoConnection, connection.PutVoid()), S_OK);
        ASSERT_EQ(map.Open(*connection.Get()), S_OK);
    }
    ComPtr<ILayerModel> streetLayer;
    ASSERT_EQ(street->QueryInterface(IID_ILayerModel, streetLayer.PutVoid()), S_OK);
    ASSERT_EQ(town->put_StreetModel(streetLayer.Get()), S_OK);
    // Halfway along the street and 4 units to its north, near enough for the street to be found.
    const POINT at{(map.nodes[0].x + map.nodes[1].x) / 2, map.nodes[0].y + 4};
    // The street layer finds the street there.
    ComPtr<IGeoConnection> streets;
    ASSERT_EQ(street->QueryInterface(IID_IGeoConnection, streets.PutVoid()), S_OK);
    const ExtBSTR query(NearestQuery(255, at).c_str());
    ComPtr<IGeoRecordset> found;
    ASSERT_EQ(streets->Execute(query.Get(), nullptr, -1, found.ReleaseAndGetAddressOf()), S_OK);
    // The counter-check for what follows: the street can be found from this point, so the S_FALSE
    // of the description comes from the missing town and not from a failed street query.
    ASSERT_EQ(Rows<StreetRecord>(*found.Get()).size(), 1U);

    Description d;
    // The street model is linked and open, yet its outputs keep their marks as well: no town means
    // no description, whereas a town without a street still gives one.
    EXPECT_EQ(d.Ask(*town.Get(), at), S_FALSE);
    EXPECT_EQ(d.distanceTown, -7);
    EXPECT_EQ(d.main, nullptr);
    EXPECT_EQ(d.countryTown, nullptr);
    EXPECT_EQ(d.townPoint.x, -7);
    EXPECT_EQ(d.street, nullptr);
    EXPECT_EQ(d.distanceStreet, -7);
    EXPECT_EQ(d.streetPoint.x, -7);
}

// The layer geo searches start from an unopened recordset of the model's own connection.
TEST_F(TownModelMap, BothModelsHandOutAnUnopenedRecordsetOnlyWhileOpen) {
    // EmptyRecordset is called on the class itself, not through an interface. The cast is valid
    // because the fixture created exactly these classes.
    auto* town = static_cast<CTownModel*>(m_town.Get());
    auto* street = static_cast<CStreetModel*>(m_street.Get());
    ComPtr<IGeoRecordset> towns = town->EmptyRecordset();
    ComPtr<IGeoRecordset> streets = street->EmptyRecordset();
    ASSERT_TRUE(towns);
    ASSERT_TRUE(streets);
    LONG state = -1;
    // The recordset exists but holds no rows yet; whoever receives it has to open it before
    // reading.
    EXPECT_EQ(streets->get_State(&state), S_OK);
    EXPECT_EQ(state, geoStateClosed);
    // Both recordsets are released first, so none handed out here is still held when the
    // connection closes.
    towns = nullptr;
    streets = nullptr;
    ComPtr<IGeoConnection> connection;
    ASSERT_EQ(m_street->QueryInterface(IID_IGeoConnection, connection.PutVoid()), S_OK);
    ASSERT_EQ(connection->Close(), S_OK);
    // After Close the answer is an empty pointer and not a closed recordset, so callers have to
    // test it before use.
    EXPECT_FALSE(street->EmptyRecordset());
}

TEST_F(TownModelMap, TheNearestTownAndItsCommandsOnTheQueryEngine) {
    ComPtr<ILayerCommando> commando;
    ASSERT_EQ(m_town->QueryInterface(IID_ILayerCommando, commando.PutVoid()), S_OK);
    const POINT a = m_map.nodes[0];
    VARIANT result;
    VariantInit(&result);
    // The offsets 30 and 40 form a right triangle with the side 50, which is the distance expected
    // in the table below.
    ASSERT_EQ(commando->NearestSearch(POINT{a.x + 30, a.y + 40}, 5, &result), S_OK);
    LONG high = 0;
    LONG low = 0;
    {
        // The table reads from the variant, so it lives in a block of its own that ends before
        // VariantClear frees the array.
        const VariantArray table(result);
        ASSERT_EQ(table.Rows(), 4);
        ASSERT_EQ(table.Columns(), 1);
        // The result is one column per hit: row 0 holds the upper half of the handle, row 1 the
        // lower half and row 2 the distance. The two halves are what the commands below take to
        // name the town again.
        high = table.GetAt(0, 0).lVal;
        low = table.GetAt(1, 0).lVal;
        EXPECT_EQ(table.GetAt(2, 0).lVal, 50);
    }
    VariantClear(&result);
    BSTR name = nullptr;
    ASSERT_EQ(commando->GetDescription(high, low, 0, &name), S_OK);
    ASSERT_NE(name, nullptr);
    // Looks for the name inside the text and does not compare the whole, as the description may
    // hold more than the town's name.
    EXPECT_NE(std::u16string(name, SysStringLen(name)).find(u"Dorf"), std::u16string::npos);
    SysFreeString(name);
    POINT at{};
    ASSERT_EQ(commando->GetReferencePoint(high, low, &at), S_OK);
    EXPECT_EQ(at.x, a.x);
    EXPECT_EQ(at.y, a.y);
}

TEST_F(TownModelMap, TheTownsOfARectangleAndOfTheirHandles) {
    ComPtr<IGeoConnection> towns;
    ASSERT_EQ(m_town->QueryInterface(IID_IGeoConnection, towns.PutVoid()), S_OK);
    // The rectangle spans the nodes a and c. It takes in the one town at a, so exactly one row is
    // expected.
    const ExtBSTR query(LayerMap::Around({m_map.nodes[0], m_map.nodes[2]}).c_str());
    ComPtr<IGeoRecordset> rows;
    ASSERT_EQ(towns->Execute(query.Get(), nullptr, -1, rows.ReleaseAndGetAddressOf()), S_OK)
        << ErrorText();
    const std::vector<TownRecord> found = Rows<TownRecord>(*rows.Get());
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0].m_town.View(), u"Dorf");

    // The handle from the first query goes into the second as decimal text, which checks that a
    // handle read from a record can be used to find that record again.
    const ExtBSTR byHandle(
        (u"SELECT * WHERE ID IS \"" + Decimal(found[0].m_handle) + u"\"").c_str());
    // ReleaseAndGetAddressOf drops the first recordset before the call writes the second; the
    // records read from it are copies in a vector and stay usable.
    ASSERT_EQ(towns->Execute(byHandle.Get(), nullptr, -1, rows.ReleaseAndGetAddressOf()), S_OK);
    const std::vector<TownRecord> again = Rows<TownRecord>(*rows.Get());
    ASSERT_EQ(again.size(), 1U);
    EXPECT_EQ(again[0].m_handle, found[0].m_handle);
    EXPECT_EQ(again[0].m_x, found[0].m_x);
}

// The address search's recordsets: records what the town model asked for.
class RecordingMaker final : public LocatingRecordsetMaker {
public:
    ComPtr<IGeoRecordset> ExecuteSearch(IGeoConnection& connection, ITownModel& /*model*/,
                                        LONG baseProfile, const VARIANT& /*searchInfo*/,
                                        LONG resultLimit) override {
        // Notes the profile and the result limit as one line of text, so that the test can compare
        // whole calls in their order.
        calls.push_back("executeSearch " + std::to_string(baseProfile) + " " +
                        std::to_string(resultLimit));
        return Recordset(connection);
    }
    ComPtr<IGeoRecordset> Geocode(IGeoConnection& connection, ITownModel& /*model*/,
                                  const NativeAddress& address, LONG resultLimit) override {
        calls.push_back("Geocode " + Narrow(address.town) + " " +
                        std::to_string(address.countryCodeType) + " " +
                        std::to_string(resultLimit));
        return Recordset(connection);
    }
    std::vector<std::string> calls;

private:
    // Takes a recordset from the given connection by a call without a query text. The result code
    // is not looked at: if the call fails, the pointer stays empty and the caller sees that.
    static ComPtr<IGeoRecordset> Recordset(IGeoConnection& connection) {
        ComPtr<IGeoRecordset> recordset;
        connection.Execute(nullptr, nullptr, -1, recordset.ReleaseAndGetAddressOf());
        return recordset;
    }
};

TEST_F(TownModelMapWithoutAddressSearch, TheAddressSearchEntriesNeedTheAddressSearch) {
    ComPtr<_ILocatingEngineProvider> provider;
    ASSERT_EQ(m_town->QueryInterface(IID__ILocatingEngineProvider, provider.PutVoid()), S_OK);
    ComPtr<_ILocatingEngineProfileProvider> profiles;
    ASSERT_EQ(m_town->QueryInterface(IID__ILocatingEngineProfileProvider, profiles.PutVoid()),
              S_OK);
    VARIANT request;
    VariantInit(&request);
    const ExtBSTR town(u"Dorf");
    ComPtr<IGeoRecordset> result;
    // Without a maker the entry answers S_FALSE, a success code, with no recordset but with an
    // error text. The text is what tells this case from a search that went through.
    EXPECT_EQ(provider->executeSearch(1, request, result.ReleaseAndGetAddressOf()), S_FALSE);
    EXPECT_FALSE(result);
    EXPECT_EQ(ErrorText(), "_ILocatingEngineProvider::executeSearch(): LocatingEngineRecordSet "
                           "object could not be created");
    EXPECT_EQ(profiles->Geocode(nullptr, nullptr, town.Get(), nullptr, nullptr, nullptr, nullptr, 1,
                                result.ReleaseAndGetAddressOf()),
              S_FALSE);
    EXPECT_EQ(ErrorText(), "_ILocatingEngineProfileProvider::Geocode: LocatingEngineRecordSet "
                           "object could not be created");
    // A null result pointer is reported before the missing address search, which would have given
    // S_FALSE.
    EXPECT_EQ(provider->executeSearch(1, request, nullptr), E_POINTER);

    RecordingMaker maker;
    // A maker set by hand is enough, the address search itself need not be installed. The pointer
    // refers to a local object and is taken back below before that object goes out of scope.
    SetLocatingRecordsetMaker(&maker);
    EXPECT_EQ(provider->executeSearch(100, request, result.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_TRUE(result);
    EXPECT_EQ(profiles->Geocode(nullptr, nullptr, town.Get(), nullptr, nullptr, nullptr, nullptr, 2,
                                result.ReleaseAndGetAddressOf()),
              S_OK);
    EXPECT_TRUE(result);
    SetLocatingRecordsetMaker(nullptr);
    // The profile 100 and the country code type 2 arrive as they were passed. The limit of 2000 is
    // not in either call: the model adds it.
    EXPECT_EQ(maker.calls,
              (std::vector<std::string>{"executeSearch 100 2000", "Geocode Dorf 2 2000"}));
}

// On a model whose connection is not open the address search's own recordsets cannot be
// filled: executeSearch answers the failure with the fill's text and no recordset, whose
// missing rows would pass for a search that found nothing; Geocode answers the recordset,
// closed, with that text.
TEST(TownModelAddressSearch, AModelWithoutAnOpenConnectionAnswersTheFillsFailure) {
    ComPtr<ITownModel2> town = Make<CTownModel, ITownModel2>();
    ComPtr<_ILocatingEngineProvider> provider;
    ASSERT_EQ(town->QueryInterface(IID__ILocatingEngineProvider, provider.PutVoid()), S_OK);
    ComPtr<_ILocatingEngineProfileProvider> profiles;
    ASSERT_EQ(town->QueryInterface(IID__ILocatingEngineProfileProvider, profiles.PutVoid()), S_OK);
    // Installed after the model was created and still found by it, so the entries look for the
    // maker at the time of the call.
    InstallAddressSearch(true);
    VARIANT request;
    VariantInit(&request);
    ComPtr<IGeoRecordset> result;
    // The maker exists this time, so the failure comes from filling the recordset: E_FAIL with the
    // fill's text, not the S_FALSE given when no recordset can be created.
    EXPECT_EQ(provider->executeSearch(1, request, result.ReleaseAndGetAddressOf()), E_FAIL);
    EXPECT_FALSE(result);
    EXPECT_EQ(ErrorText(), "CLocatingEngineGeoRecordset::openAndFill: Connection is not open");
    const ExtBSTR name(u"Dorf");
    EXPECT_EQ(profiles->Geocode(nullptr, nullptr, name.Get(), nullptr, nullptr, nullptr, nullptr, 1,
                                result.ReleaseAndGetAddressOf()),
              S_OK);
    // Geocode answers S_OK in the same situation, so its caller learns of the failure from the
    // state of the recordset and not from the code.
    ASSERT_TRUE(result);
    LONG state = -1;
    EXPECT_EQ(result->get_State(&state), S_OK);
    EXPECT_EQ(state, geoStateClosed);
    InstallAddressSearch(false);
}

// An address search that breaks down inside: each entry answers by the code alone, out of
// memory apart from every other failure, and leaves the thread's error info as it was.
class FailingMaker final : public LocatingRecordsetMaker {
public:
    // Takes the way of failing as a function, so one class serves all cases. The functions used
    // below throw, so the empty results after the call are there for the signature and are not
    // reached.
    explicit FailingMaker(std::function<void()> fail) : m_fail(std::move(fail)) {}
    ComPtr<IGeoRecordset> ExecuteSearch(IGeoConnection&, ITownModel&, LONG, const VARIANT&,
                                        LONG) override {
        m_fail();
        return {};
    }
    ComPtr<IGeoRecordset> Geocode(IGeoConnection&, ITownModel&, const NativeAddress&,
                                  LONG) override {
        m_fail();
        return {};
    }

private:
    std::function<void()> m_fail;
};

TEST_F(TownModelMap, AFailingAddressSearchAnswersByItsCodeAlone) {
    ComPtr<_ILocatingEngineProvider> provider;
    ASSERT_EQ(m_town->QueryInterface(IID__ILocatingEngineProvider, provider.PutVoid()), S_OK);
    ComPtr<_ILocatingEngineProfileProvider> profiles;
    ASSERT_EQ(m_town->QueryInterface(IID__ILocatingEngineProfileProvider, profiles.PutVoid()),
              S_OK);
    // The last case carries E_INVALIDARG in its exception but is expected as E_FAIL: the entries
    // do not pass on the code of an exception, and only bad_alloc has an answer of its own.
    const struct {
        const char* name;
        std::function<void()> fail;
        HRESULT expected;
    } cases[] = {
        {"out of memory", [] { throw std::bad_alloc(); }, E_OUTOFMEMORY},
        {"any exception", [] { throw std::runtime_error("broken"); }, E_FAIL},
        {"result code", [] { throw com::SystemError(E_INVALIDARG, "refused"); }, E_FAIL},
    };
    VARIANT request;
    VariantInit(&request);
    const ExtBSTR town(u"Dorf");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new maker for each case; it is unregistered at the end of the round, before it is
        // destroyed.
        FailingMaker maker(c.fail);
        SetLocatingRecordsetMaker(&maker);
        // Puts a known text into the thread's error info. If the entry set or cleared the error
        // info, "before" could not be read back.
        ReportErrorInfo(E_FAIL, IID_NULL, u"test", u"before");
        ComPtr<IGeoRecordset> result;
        EXPECT_EQ(provider->executeSearch(1, request, result.ReleaseAndGetAddressOf()), c.expected);
        EXPECT_FALSE(result);
        EXPECT_EQ(ErrorText(), "before");
        // Set anew, so that the second entry is judged from the same start and not from what the
        // first one or the reading of the text left behind.
        ReportErrorInfo(E_FAIL, IID_NULL, u"test", u"before");
        EXPECT_EQ(profiles->Geocode(nullptr, nullptr, town.Get(), nullptr, nullptr, nullptr,
                                    nullptr, 1, result.ReleaseAndGetAddressOf()),
                  c.expected);
        EXPECT_FALSE(result);
        EXPECT_EQ(ErrorText(), "before");
        SetLocatingRecordsetMaker(nullptr);
    }
}

TEST_F(TownModelMap, AnAddressTextIsSplitIntoItsParts) {
    ComPtr<_ILocatingEngineProvider> provider;
    ASSERT_EQ(m_town->QueryInterface(IID__ILocatingEngineProvider, provider.PutVoid()), S_OK);
    // The escape takes exactly four hex digits, so the "e" behind it is a letter of the street
    // name and not part of the character.
    const ExtBSTR text(u"10115 Berlin, Hauptstra\u00DFe 12");
    LONG country = -1;
    // All five start as null, so the missing district can be told from an empty text and the loop
    // below can free every entry.
    BSTR parts[5] = {};
    ASSERT_EQ(provider->parseAddress(text.Get(), 0, &country, &parts[0], &parts[1], &parts[2],
                                     &parts[3], &parts[4]),
              S_OK);
    EXPECT_EQ(Description::Text(parts[0]), "10115");
    EXPECT_EQ(Description::Text(parts[1]), "Berlin");
    EXPECT_EQ(parts[2], nullptr); // no district
    // Compared in UTF-16, since the name holds a character outside ASCII.
    EXPECT_EQ(std::u16string(parts[3]), u"Hauptstra\u00DFe");
    EXPECT_EQ(Description::Text(parts[4]), "12");
    for (BSTR part : parts) {
        SysFreeString(part);
    }
    // Here the postcode's output is null. One missing output is enough for E_POINTER, although the
    // text could be split and the other outputs are there.
    EXPECT_EQ(provider->parseAddress(text.Get(), 0, &country, nullptr, &parts[1], &parts[2],
                                     &parts[3], &parts[4]),
              E_POINTER);
}

// The map folder's address search engine, as the town connections share it, with the town
// layer's search interface over a stub.
class DualEngine final : public layers::LocatingEngine, public builtinlayers::LocatingEngine {
public:
    // The two bases share a class name in different namespaces: one is what the factory has to
    // return, the other what the town layer searches with. All search calls go to the stub, which
    // must outlive the engine.
    explicit DualEngine(enginedoubles::StubEngine& stub) : m_stub(stub) {}
    void CloseDatabaseGroup(int32_t /*group*/) override {}
    LocatingParameterSet& Parameters() override { return m_stub.Parameters(); }
    LocatingInputAddress& Input() override { return m_stub.Input(); }
    int32_t Search(int32_t& count) override { return m_stub.Search(count); }
    void Stop() override { m_stub.Stop(); }
    const LocatingResultList& Results() const override { return m_stub.Results(); }

private:
    enginedoubles::StubEngine& m_stub;
};

// Gives the layer an engine it owns, while the stub behind it stays with the test. So the test can
// read what was sent even after the layer has destroyed its engine.
class DualEngineFactory final : public layers::LocatingEngineFactory {
public:
    explicit DualEngineFactory(enginedoubles::StubEngine& stub) : m_stub(stub) {}
    std::unique_ptr<layers::LocatingEngine> CreateEngine(const ExtPath& /*folder*/,
                                                         int32_t& group) override {
        group = 1;
        return std::make_unique<DualEngine>(m_stub);
    }

private:
    enginedoubles::StubEngine& m_stub;
};

TEST(TownTextQueries, TextConditionsAreSearchedAsOneAddress) {
    LayerMap map;
    enginedoubles::TransformRegistration transform;
    enginedoubles::StubEngine stub;
    enginedoubles::StubHit hit;
    hit.texts = {{"City", "Dorf"}, {"PostalCode", "12345"}, {"Street", "Kurzer Weg"}};
    hit.longs = {{"IDLow", 9}};
    // Answers the search with the one hit above, whose spelling differs from the query's, so it
    // can be seen where the record's texts come from.
    stub.answers = {{0, {hit}}};
    DualEngineFactory factory(stub);
    // The factory is registered before the connection is opened. The inner block then ends the
    // model and its connection before the factory is taken back and destroyed.
    layers::SetLocatingEngineFactory(&factory);
    {
        ComPtr<ITownModel2> town = Make<CTownModel, ITownModel2>();
        ComPtr<IGeoConnection> connection;
        ASSERT_EQ(town->QueryInterface(IID_IGeoConnection, connection.PutVoid()), S_OK);
        ASSERT_EQ(map.Open(*connection.Get()), S_OK);
        const ExtBSTR query(u"SELECT * WHERE TOWN IS \"DORF\" AND STREETNAME IS \"KURZER WEG\"");
        ComPtr<IGeoRecordset> rows;
        ASSERT_EQ(connection->Execute(query.Get(), nullptr, -1, rows.ReleaseAndGetAddressOf()),
                  S_OK)
            << ErrorText();
        const std::vector<TownRecord> found = Rows<TownRecord>(*rows.Get());
        // Two conditions, one search: town and street are sent together as fields of one address
        // and not searched one by one and then intersected.
        EXPECT_EQ(stub.searches, 1);
        EXPECT_EQ(stub.input.fields["City"], "DORF");
        EXPECT_EQ(stub.input.fields["Street"], "KURZER WEG");
        ASSERT_EQ(found.size(), 1U);
        // The record holds the hit's "Dorf" and not the "DORF" of the query, so its texts are
        // taken from the search result.
        EXPECT_EQ(found[0].m_town.View(), u"Dorf");
        EXPECT_EQ(found[0].m_street.View(), u"Kurzer Weg");
        // The recordset is released before its connection is closed.
        rows = nullptr;
        connection->Close();
    }
    layers::SetLocatingEngineFactory(nullptr);
}

// A country shortcut that names a state sends the state's abbreviation beside its country, so
// that the search keeps to that state; a plain country sends no state.
TEST(TownTextQueries, AStateOfTheQueryIsSentWithItsCountry) {
    LayerMap map;
    enginedoubles::TransformRegistration transform;
    enginedoubles::StubEngine stub;
    DualEngineFactory factory(stub);
    layers::SetLocatingEngineFactory(&factory);
    {
        ComPtr<ITownModel2> town = Make<CTownModel, ITownModel2>();
        ComPtr<IGeoConnection> connection;
        ASSERT_EQ(town->QueryInterface(IID_IGeoConnection, connection.PutVoid()), S_OK);
        ASSERT_EQ(map.Open(*connection.Get()), S_OK);
        // The order matters for the last case: "D" follows a query with a state, and its own state
        // must come out empty. For CA and TX the shortcut is split into the country USA and the
        // state.
        const struct {
            const char16_t* shortcut;
            const char* country;
            const char* state;
        } cases[] = {{u"CA", "USA", "CA"}, {u"TX", "USA", "TX"}, {u"D", "D", ""}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.state);
            // Cleared in each round, so a field seen below was sent by this query and is not left
            // from the one before.
            stub.input.fields.clear();
            // The answers hold no hits, as the test looks at what is sent; a search without hits
            // is still answered with S_OK by Execute.
            stub.answers = {{0, {}}, {0, {}}};
            const std::u16string text = std::u16string(u"SELECT * WHERE COUNTRYSHORTCUT IS \"") +
                                        c.shortcut + u"\" AND TOWN IS \"AUSTIN\"";
            const ExtBSTR query(text.c_str());
            ComPtr<IGeoRecordset> rows;
            ASSERT_EQ(connection->Execute(query.Get(), nullptr, -1, rows.ReleaseAndGetAddressOf()),
                      S_OK)
                << ErrorText();
            EXPECT_EQ(stub.input.fields["Country"], c.country);
            EXPECT_EQ(stub.input.fields["State"], c.state);
            EXPECT_EQ(stub.input.fields["City"], "AUSTIN");
        }
        connection->Close();
    }
    layers::SetLocatingEngineFactory(nullptr);
}

// The layer's address search engine keeps what it was sent: a query without house numbers
// after one with them does not search the earlier query's house number.
TEST(TownTextQueries, AQueryWithoutHouseNumbersSendsNoneOfAnEarlierQuery) {
    LayerMap map;
    enginedoubles::TransformRegistration transform;
    enginedoubles::StubEngine stub;
    stub.answers = {{0, {}}};
    DualEngineFactory factory(stub);
    layers::SetLocatingEngineFactory(&factory);
    {
        ComPtr<ITownModel2> town = Make<CTownModel, ITownModel2>();
        ComPtr<IGeoConnection> connection;
        ASSERT_EQ(town->QueryInterface(IID_IGeoConnection, connection.PutVoid()), S_OK);
        ASSERT_EQ(map.Open(*connection.Get()), S_OK);
        // Both queries run over one connection and so over one engine input. The fields are
        // deliberately not cleared between them: the "12" of the first must be gone after the
        // second because the layer removed it.
        const struct {
            const char16_t* query;
            const char* houseNumber;
        } cases[] = {
            {u"SELECT * WHERE TOWN IS \"DORF\" AND STREETNAME IS \"KURZER WEG\" AND "
             u"HOUSENUMBERS IS \"12\"",
             "12"},
            {u"SELECT * WHERE TOWN IS \"DORF\" AND STREETNAME IS \"KURZER WEG\"", ""},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.houseNumber);
            const ExtBSTR query(c.query);
            ComPtr<IGeoRecordset> rows;
            ASSERT_EQ(connection->Execute(query.Get(), nullptr, -1, rows.ReleaseAndGetAddressOf()),
                      S_OK)
                << ErrorText();
            // For the second query the empty text is the point of the test; a layer that sent just
            // the fields a query names would leave "12" here.
            EXPECT_EQ(stub.input.fields["HouseNr"], c.houseNumber);
        }
        connection->Close();
    }
    layers::SetLocatingEngineFactory(nullptr);
}

// A map without its address search engine has none of the town layer's predicates but the
// type filter: a text, area, nearest or ID condition is missing, the recordset opens empty
// with S_FALSE, and Execute hands it out.
TEST_F(TownModelMapWithoutAddressSearch, TheTownConditionsAreMissing) {
    ComPtr<IGeoConnection> connection;
    ASSERT_EQ(m_town->QueryInterface(IID_IGeoConnection, connection.PutVoid()), S_OK);
    const POINT a = m_map.nodes[0];
    // The town's handle, from a model that has the address search.
    int64_t handle = 0;
    {
        // Installed for this block alone. The fixture's own model was opened without the search
        // and keeps missing its predicates, while the model created here is opened with it.
        InstallAddressSearch(true);
        ComPtr<IGeoConnection> searching;
        ASSERT_EQ(CreateComInstance<CTownModel>(nullptr, IID_IGeoConnection, searching.PutVoid()),
                  S_OK);
        ASSERT_EQ(m_map.Open(*searching.Get()), S_OK);
        const ExtBSTR around(LayerMap::Around({m_map.nodes[0], m_map.nodes[2]}).c_str());
        ComPtr<IGeoRecordset> rows;
        ASSERT_EQ(searching->Execute(around.Get(), nullptr, -1, rows.ReleaseAndGetAddressOf()),
                  S_OK);
        const std::vector<TownRecord> found = Rows<TownRecord>(*rows.Get());
        ASSERT_EQ(found.size(), 1U);
        handle = found[0].m_handle;
        // Recordset and connection are finished before the address search is removed, since the
        // connection was opened with its engine.
        rows = nullptr;
        searching->Close();
        InstallAddressSearch(false);
    }
    // One query for each kind of condition: text, area, nearest and ID. The last uses the handle
    // of a town that exists, so an empty result cannot be blamed on an unknown ID.
    const std::u16string queries[] = {
        u"SELECT * WHERE TOWN IS \"DORF\"",
        LayerMap::Around({m_map.nodes[0], m_map.nodes[2]}),
        u"SELECT * WHERE POINT IS (" + Decimal(a.x) + u"," + Decimal(a.y) +
            u") NUMELEMENTS IN (1, 5)",
        u"SELECT * WHERE ID IS \"" + Decimal(handle) + u"\"",
    };
    for (const std::u16string& text : queries) {
        SCOPED_TRACE(Narrow(text));
        const ExtBSTR query(text.c_str());
        ComPtr<IGeoRecordset> rows;
        ASSERT_EQ(connection->Execute(query.Get(), nullptr, -1, rows.ReleaseAndGetAddressOf()),
                  S_OK)
            << ErrorText();
        ASSERT_TRUE(rows);
        EXPECT_TRUE(Rows<TownRecord>(*rows.Get()).empty());

        // Execute answered S_OK, which hides that a condition was missing. Opening the same
        // recordset directly with the same text shows the S_FALSE.
        VARIANT source;
        VariantInit(&source);
        source.vt = VT_BSTR;
        // The variant gets a string of its own, because VariantClear frees it; the query's string
        // is freed by its wrapper.
        source.bstrVal = SysAllocString(query.Get());
        VARIANT none;
        VariantInit(&none);
        EXPECT_EQ(rows->Open(source, none, -1, -1, -1), S_FALSE);
        VariantClear(&source);
        // Starts as FALSE, so the TRUE expected below has to come from the call.
        VARIANT_BOOL eof = VARIANT_FALSE;
        EXPECT_EQ(rows->get_EOF(&eof), S_OK);
        EXPECT_EQ(eof, VARIANT_TRUE);
    }
}

} // namespace

namespace {

// A town whose point name holds two bracketed parts, beside the plain "Dorf".
const char* const kTwoPartsSketch = R"(
map:
  a-----------------------------b
  |
  c
ways:
  ab "Langer Weg" class=local
  ac "Kurzer Weg" class=residential
countries:
  39 "Italy" ita columns=0-39
towns:
  "Bozen[Bolzano][Bulsan]" country=39 state="Trentino" postcodes=39100 at=a
  "Dorf" country=39 state="Trentino" postcodes=39200 at=b
)";

// The (name, handle) of each town a query finds, by name and then handle.
std::vector<std::pair<std::u16string, int64_t>> TownsFound(IGeoConnection& towns,
                                                           const std::u16string& query) {
    // A failed query is reported here but does not end the calling test; it then goes on with an
    // empty list and fails at its own count.
    const ExtBSTR text(query.c_str());
    ComPtr<IGeoRecordset> rows;
    EXPECT_EQ(towns.Execute(text.Get(), nullptr, -1, rows.ReleaseAndGetAddressOf()), S_OK)
        << ErrorText();
    std::vector<std::pair<std::u16string, int64_t>> found;
    if (rows) {
        for (const TownRecord& record : Rows<TownRecord>(*rows.Get())) {
            // The name is copied into a string of its own, as the records are gone once the loop
            // ends.
            found.emplace_back(record.m_town.View(), record.m_handle);
        }
    }
    // Sorted so that the checks do not depend on the order in which the layer delivers rows; equal
    // names are ordered by their handles.
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

// The town layer's searches give one result per bracketed part of a town point's name, each
// under its own handle; a plain name gives one.
TEST(TownModelNameParts, EachBracketedPartOfATownsNameIsAResultOfItsOwn) {
    // The address search as the kernel module installs it: the town predicates need its engine.
    struct Installed {
        // A guard object in place of a pair of calls: the search is removed even when an ASSERT
        // leaves the test early. Declared first, it is destroyed last, after the connections and
        // the map.
        Installed() { InstallAddressSearch(true); }
        ~Installed() { InstallAddressSearch(false); }
        // A copy would remove the address search a second time, and too early for the original.
        Installed(const Installed&) = delete;
        Installed& operator=(const Installed&) = delete;
    } installed;
    const LayerMap map(kTwoPartsSketch, "ab");
    ComPtr<ITownModel2> town = Make<CTownModel, ITownModel2>();
    ComPtr<IGeoConnection> towns;
    ASSERT_EQ(town->QueryInterface(IID_IGeoConnection, towns.PutVoid()), S_OK);
    ASSERT_EQ(map.Open(*towns.Get()), S_OK);
    const POINT a = map.nodes[0];
    const POINT b = map.nodes[1];
    // The query asks for one element at most and is still expected to give two results: the limit
    // does not cut off the second part of the same town point.
    const std::u16string nearest = u"SELECT * WHERE POINT IS (" + Decimal(a.x) + u"," +
                                   Decimal(a.y) + u") RADIUS IS 1 NUMELEMENTS IN (1, 1)";
    for (const std::u16string& query : {LayerMap::Around({a}), nearest}) {
        const auto found = TownsFound(*towns.Get(), query);
        ASSERT_EQ(found.size(), 2U) << Narrow(query);
        // Both results carry the name in front of the brackets. They can be told apart by the
        // handle, so code that treats equal names as duplicates would lose one of them.
        EXPECT_EQ(found[0].first, u"Bozen");
        EXPECT_EQ(found[1].first, u"Bozen");
        EXPECT_NE(found[0].second, found[1].second);
    }
    // The counter-check at b: a name without brackets gives a single result, so the doubling above
    // comes from the parts of the name.
    const auto plain = TownsFound(*towns.Get(), LayerMap::Around({b}));
    ASSERT_EQ(plain.size(), 1U);
    EXPECT_EQ(plain[0].first, u"Dorf");
}
