// A road closure as an application makes one: the road-editor database made from its shipped
// schema through the ADO layer beside a copy of the sample map, road editing switched on in the
// street model of the map control, a route calculated through the routing layer, one of its
// segments (by the ids that the route lists) closed for cars through the road editor's
// managers, and the next route calculated. It must not use that segment.

#include "apptests/support/AppHost.h"
#include "apptests/support/EmbeddedMap.h"
#include "apptests/support/Geocoding.h"
#include "interfaces/geocoder/GeocoderInterfaces.h"
#include "interfaces/geocoder/GeocoderTypes.h"
#include "interfaces/kernel/LayerModelInterfaces.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/roadeditor/NetStateInterfaces.h"
#include "interfaces/roadeditor/RoadEditorInterfaces.h"
#include "interfaces/routing/RouteInterfaces.h"
#include "interfaces/routing/RouteListFields.h"
#include "interfaces/routing/RouteListerInterfaces.h"
#include "interfaces/routing/RouteOptionsInterfaces.h"
#include "interfaces/routing/RoutingDispatchInterfaces.h"
#include "interfaces/routing/RoutingViewInterfaces.h"
#include "interfaces/routing/StationObjectInterfaces.h"
#include "platform/ado/Ado.h"
#include "platform/ado/Adox.h"
#include "platform/com/EnumUnknown.h"
#include "platform/com/SafeArray.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using apphost::OwnedBstr;

// 2030-06-03 12:00, a Monday: the time every route of the test starts.
constexpr DATE kRouteTime = 47637.5;

// The route list's detail level of the detailed itinerary.
constexpr LONG kDetailedList = 3;

// One row of a route list: its text and its running kilometres.
struct Row {
    std::string description;
    double km = 0.0;
};

struct Itinerary {
    std::vector<Row> rows;
    double km = 0.0;
    std::vector<uint64_t> segments;

    bool Uses(uint64_t segment) const {
        return std::find(segments.begin(), segments.end(), segment) != segments.end();
    }
    std::string Text() const {
        std::string text;
        for (const Row& row : rows) {
            text += row.description + " " + std::to_string(row.km) + "\n";
        }
        for (const uint64_t id : segments) {
            text += std::to_string(id) + " ";
        }
        return text;
    }
};

// The route list's columns hold the entry fields in order, from column 0.
constexpr LONG Column(ERouteFields field) {
    return static_cast<LONG>(field) - 1;
}

VARIANT Cell(SAFEARRAY* rows, LONG column, LONG row, VARTYPE type) {
    LONG at[2] = {column, row};
    VARIANT value;
    VariantInit(&value);
    if (FAILED(SafeArrayGetElement(rows, at, &value)) ||
        FAILED(VariantChangeType(&value, &value, 0, type))) {
        VariantClear(&value);
    }
    return value;
}

// The statements of a schema script: comment lines dropped, cut at the ";" that ends a line.
std::vector<std::string> SchemaStatements(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> statements;
    std::string line;
    std::string current;
    while (std::getline(in, line)) {
        if (line.rfind("--", 0) == 0) {
            continue;
        }
        current += line + "\n";
        if (!line.empty() && line.back() == ';') {
            statements.push_back(current);
            current.clear();
        }
    }
    return statements;
}

// A new database file made through the ADO catalogue, with the script's tables in it.
void MakeRoadEditorDatabase(const std::string& path, const std::string& script) {
    const auto catalog = apphost::Create<_Catalog>(CLSID_Catalog);
    ASSERT_TRUE(catalog);
    const OwnedBstr connect("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path);
    VARIANT made;
    VariantInit(&made);
    ASSERT_EQ(catalog->raw_Create(connect.Get(), &made), S_OK)
        << apphost::TakeErrorInfo().description;
    ASSERT_EQ(made.vt, VT_DISPATCH);
    ComPtr<_Connection> connection;
    ASSERT_EQ(made.pdispVal->QueryInterface(IID__Connection, connection.PutVoid()), S_OK);
    VariantClear(&made);
    const std::vector<std::string> statements = SchemaStatements(script);
    ASSERT_FALSE(statements.empty()) << script;
    for (const std::string& sql : statements) {
        const OwnedBstr text(sql);
        ComPtr<_Recordset> none;
        ASSERT_EQ(connection->raw_Execute(text.Get(), nullptr, adCmdText | adExecuteNoRecords,
                                          none.ReleaseAndGetAddressOf()),
                  S_OK)
            << sql << ": " << apphost::TakeErrorInfo().description;
    }
    connection->raw_Close();
}

class RoadEditorClosureApp : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(apphost::RegisterModule(apphost::KernelServer()), S_OK);
        ASSERT_EQ(apphost::RegisterModule(apphost::BinaryFolder() + "/libpathrel.so"), S_OK);
        ASSERT_EQ(apphost::RegisterModule(apphost::BinaryFolder() + "/libstrakel.so"), S_OK);
        ASSERT_EQ(apphost::RegisterModule(apphost::BinaryFolder() + "/libfindara.so"), S_OK);
    }

    void SetUp() override {
        fs::copy(apphost::SampleMapFolder(), m_mapFolder, fs::copy_options::recursive);
        // The street model links the database "RoadEditor.mdb" beside its layer file.
        MakeRoadEditorDatabase(m_mapFolder + "/RoadEditor.mdb",
                               apphost::FromProgramFolder(APPTESTS_ROADEDITOR_SCHEMA));
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NE(m_map.Control(), nullptr);
        ASSERT_TRUE(m_map.Open(m_mapFolder));
        FindLayers();
    }

    void TearDown() override {
        m_segments.Reset();
        m_configuration.Reset();
        m_state.Reset();
        m_street.Reset();
        m_routing.Reset();
        m_layer.Reset();
        m_lister.Reset();
    }

    void FindLayers() {
        ComPtr<IMapViewManager> manager;
        ComPtr<IEnumUnknown> views;
        ASSERT_EQ(m_map.Control()->QueryInterface(IID_IMapViewManager, manager.PutVoid()), S_OK);
        ASSERT_EQ(manager->EnumLayerViews(views.ReleaseAndGetAddressOf()), S_OK);
        IUnknown* view = nullptr;
        while (views->Next(1, &view, nullptr) == S_OK) {
            ComPtr<IUnknown> held;
            held.Attach(view);
            ComPtr<ILayerViewManager> layer;
            ComPtr<ILayerModel> model;
            if (FAILED(held->QueryInterface(IID_ILayerViewManager, layer.PutVoid())) ||
                FAILED(layer->get_LayerModel(model.ReleaseAndGetAddressOf())) || !model) {
                continue;
            }
            if (!m_routing &&
                SUCCEEDED(held->QueryInterface(IID_IRoutingDispatch, m_routing.PutVoid()))) {
                // No automatic toll scenario: the calculation never needs a toll object then.
                ComPtr<IConfigureToll> toll;
                ASSERT_EQ(model->QueryInterface(IID_IConfigureToll, toll.PutVoid()), S_OK);
                ASSERT_EQ(toll->put_AutoSelectScenarioOnRouting(VARIANT_FALSE), S_OK);
                ASSERT_EQ(model->QueryInterface(IID_IRouteLister4, m_lister.PutVoid()), S_OK);
                m_layer = held;
            }
            if (!m_street) {
                model->QueryInterface(IID_IStreetModel, m_street.PutVoid());
            }
        }
        ASSERT_TRUE(m_routing) << "the sample map has no routing layer";
        ASSERT_TRUE(m_street) << "the sample map has no street layer";
    }

    // Road editing on, and a new attribute set "Closures" made for the changes.
    void SwitchOnRoadEditing() {
        apphost::ClearErrorInfo();
        ASSERT_EQ(m_street->put_RoadEditorEnabled(TRUE), S_OK)
            << apphost::TakeErrorInfo().description;
        ASSERT_EQ(m_street->get_NetState(m_state.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_TRUE(m_state);
        ASSERT_EQ(m_state->QueryInterface(IID_IRoadEditorConfiguration, m_configuration.PutVoid()),
                  S_OK);
        ComPtr<IRoadEditor> editor;
        ASSERT_EQ(m_state->get_RoadEditor(editor.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_TRUE(editor);
        ComPtr<IAttributeSetManager> sets;
        ASSERT_EQ(editor->get_AttributeSetManager(sets.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(editor->get_SegmentAttributeManager(m_segments.ReleaseAndGetAddressOf()), S_OK);
        const OwnedBstr name("Closures");
        ComPtr<IAttributeSet> closures;
        ASSERT_EQ(sets->CreateAttributeSet(name.Get(), nullptr, closures.ReleaseAndGetAddressOf()),
                  S_OK)
            << apphost::TakeErrorInfo().description;
        ASSERT_EQ(closures->get_ID(&m_set), S_OK);
    }

    // The position (map units) of an address, as the geocoder finds it on the sample map.
    std::optional<POINT> Address(const std::string& town, const std::string& street) const {
        return apphost::GeocodedAddress(m_mapFolder, town, street);
    }

    // The route between the two points at the test's time, as the routing layer lists it.
    std::optional<Itinerary> Route(POINT from, POINT to) {
        m_routing->ResetRoute();
        ComPtr<IStations> stations;
        EXPECT_EQ(m_routing->get_Stations(stations.ReleaseAndGetAddressOf()), S_OK);
        if (!stations) {
            return std::nullopt;
        }
        stations->Clear();
        for (const POINT& at : {from, to}) {
            const OwnedBstr name("Station");
            EXPECT_EQ(stations->Add(at.x, at.y, name.Get()), S_OK);
        }
        // S_FALSE from the second route on: the time is set already.
        EXPECT_TRUE(SUCCEEDED(m_routing->put_DateTime(kRouteTime, VARIANT_TRUE)));
        apphost::ClearErrorInfo();
        const HRESULT hr = m_routing->CalcRoute(VARIANT_FALSE);
        EXPECT_EQ(hr, S_OK) << apphost::TakeErrorInfo().description;
        if (FAILED(hr)) {
            return std::nullopt;
        }
        VARIANT list;
        VariantInit(&list);
        EXPECT_TRUE(SUCCEEDED(m_routing->get_RouteList(0, kDetailedList, VARIANT_FALSE, &list)));
        if (list.vt != (VT_ARRAY | VT_VARIANT)) {
            VariantClear(&list);
            return std::nullopt;
        }
        Itinerary itinerary;
        LONG first = 0;
        LONG last = -1;
        SafeArrayGetLBound(list.parray, 2, &first);
        SafeArrayGetUBound(list.parray, 2, &last);
        for (LONG r = first; r <= last; ++r) {
            Row row;
            VARIANT text = Cell(list.parray, Column(erDescription), r, VT_BSTR);
            if (text.vt == VT_BSTR && text.bstrVal != nullptr) {
                OwnedBstr copy;
                *copy.Put() = SysAllocString(text.bstrVal);
                row.description = copy.Utf8();
            }
            VariantClear(&text);
            const VARIANT km = Cell(list.parray, Column(erKm), r, VT_R8);
            row.km = km.vt == VT_R8 ? km.dblVal : 0.0;
            itinerary.km = std::max(itinerary.km, row.km);
            itinerary.rows.push_back(row);
        }
        VariantClear(&list);
        itinerary.segments = SegmentIds();
        return itinerary;
    }

    // The segment ids of the route that the routing layer shows, in route order.
    std::vector<uint64_t> SegmentIds() {
        std::vector<uint64_t> ids;
        ComPtr<IRoutingView> view;
        ComPtr<IUnknown> connected;
        ComPtr<IRoute> route;
        EXPECT_EQ(m_layer->QueryInterface(IID_IRoutingView, view.PutVoid()), S_OK);
        if (!view || FAILED(view->get_RouteConnectedTo(connected.ReleaseAndGetAddressOf())) ||
            !connected || FAILED(connected->QueryInterface(IID_IRoute, route.PutVoid()))) {
            ADD_FAILURE() << "the routing layer shows no route";
            return ids;
        }
        VARIANT list;
        VariantInit(&list);
        EXPECT_EQ(m_lister->GetSegmentIds64(route.Get(), 0, &list), S_OK)
            << apphost::TakeErrorInfo().description;
        if (list.vt == (VT_ARRAY | VT_UI8)) {
            LONG first = 0;
            LONG last = -1;
            SafeArrayGetLBound(list.parray, 1, &first);
            SafeArrayGetUBound(list.parray, 1, &last);
            for (LONG i = first; i <= last; ++i) {
                ULONGLONG id = 0;
                SafeArrayGetElement(list.parray, &i, &id);
                ids.push_back(id);
            }
        }
        VariantClear(&list);
        return ids;
    }

    // Closes the segment for cars in both directions, for good; the attribute's id.
    LONG Close(uint64_t segment) {
        const auto high = static_cast<uint32_t>(segment >> 32U);
        const auto low = static_cast<uint32_t>(segment & 0xFFFFFFFFU);
        VARIANT blocked;
        VariantInit(&blocked);
        blocked.vt = VT_BOOL;
        blocked.boolVal = VARIANT_TRUE;
        ComPtr<ISegmentAttribute> attribute;
        apphost::ClearErrorInfo();
        EXPECT_EQ(m_segments->AddSegmentAttributeDirect(
                      static_cast<LONG>(high), static_cast<LONG>(low), esacIsBlockedForPKW, blocked,
                      blocked, nullptr, m_set, attribute.ReleaseAndGetAddressOf()),
                  S_OK)
            << apphost::TakeErrorInfo().description;
        LONG id = 0;
        if (attribute) {
            attribute->get_ID(&id);
        }
        return id;
    }

    // The set selected and the closure code switched on for the next routes.
    void Consider() {
        ASSERT_EQ(m_configuration->put_AttributeSet(m_set), S_OK)
            << apphost::TakeErrorInfo().description;
        ASSERT_EQ(m_configuration->EnableSegmentAttribute(esacIsBlockedForPKW, 1, 1, 1, 1), S_OK);
    }

    apphost::ScratchFolder m_folder{"closure"};
    std::string m_mapFolder = m_folder.Path() + "/map";
    apphost::EmbeddedMap m_map{640, 480};
    ComPtr<IRoutingDispatch> m_routing;
    ComPtr<IUnknown> m_layer;
    ComPtr<IRouteLister4> m_lister;
    ComPtr<IStreetModel> m_street;
    ComPtr<INetState> m_state;
    ComPtr<IRoadEditorConfiguration> m_configuration;
    ComPtr<ISegmentAttributeManager> m_segments;
    LONG m_set = 0;
};

TEST_F(RoadEditorClosureApp, TheNextRouteAvoidsASegmentOfTheRouteThatWasClosed) {
    SwitchOnRoadEditing();
    ASSERT_FALSE(HasFatalFailure());
    const auto start = Address("Berlin", "Hauptstraße 12");
    const auto destination = Address("Potsdam", "Berliner Allee");
    ASSERT_TRUE(start && destination) << "the geocoder finds the two addresses";

    const std::optional<Itinerary> first = Route(*start, *destination);
    ASSERT_TRUE(first);
    // A segment in the middle of the route, by the id that the route gives it.
    std::vector<uint64_t> named;
    for (const uint64_t id : first->segments) {
        if (id != 0) {
            named.push_back(id);
        }
    }
    ASSERT_GE(named.size(), 3U) << first->Text();
    const uint64_t closed = named[named.size() / 2];

    const LONG closure = Close(closed);
    ASSERT_NE(closure, 0);
    Consider();
    ASSERT_FALSE(HasFatalFailure());
    const std::optional<Itinerary> detour = Route(*start, *destination);
    ASSERT_TRUE(detour);
    EXPECT_FALSE(detour->Uses(closed)) << detour->Text();
    EXPECT_GE(detour->km, first->km) << detour->Text();

    // The closure deleted: the first route again.
    ASSERT_EQ(m_segments->DeleteSegmentAttribute(closure), S_OK)
        << apphost::TakeErrorInfo().description;
    ASSERT_EQ(m_state->Update(), S_OK) << apphost::TakeErrorInfo().description;
    const std::optional<Itinerary> reopened = Route(*start, *destination);
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(reopened->Uses(closed)) << reopened->Text();
    EXPECT_DOUBLE_EQ(reopened->km, first->km);
}

} // namespace
