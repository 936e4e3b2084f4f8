// A road closure as a host makes one: the map control opens a copy of the sample map, the street
// model's road editing is switched on (the road-editor database "RoadEditor.mdb" of the street
// layer's folder), a route along "Berliner Allee" between g and i is calculated through the
// routing layer, and the segment h - i is closed for cars through the road editor's managers.
// The next route takes the detour over "Potsdamer Weg", "Lindenweg" and "Mautstraße" and is not
// shorter; the map shows the closure on that segment and nowhere else; deleting the closure
// brings the first route back, and a closure whose period has ended leaves it alone.
//
// Everything is reached the way a host reaches it: the kernel, the routing module and the road
// editor of this build registered into a scratch registry and created by class id.

#include "common/coord/MercatorGrid.h"
#include "interfaces/kernel/LayerModelInterfaces.h"
#include "interfaces/map/MapControlInterfaces.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/map/StreetViewInterfaces.h"
#include "interfaces/roadeditor/NetStateInterfaces.h"
#include "interfaces/roadeditor/RoadEditorInterfaces.h"
#include "interfaces/routing/RouteOptionsInterfaces.h"
#include "interfaces/routing/RoutingDispatchInterfaces.h"
#include "platform/base/Environment.h"
#include "platform/base/Utf.h"
#include "platform/com/Apartment.h"
#include "platform/com/ComPtr.h"
#include "platform/com/EnumUnknown.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/SafeArray.h"
#include "platform/gdi/Gdi.h"
#include "platform/image/Image.h"
#include "platform/window/OleControl.h"
#include "platform/window/Window.h"
#include "testing/BuildPaths.h"
#include "testing/MapViewHost.h"
#include "testing/RoadEditorDatabase.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/SampleMap.h"
#include "testing/writers/PngWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// The programs, modules and files of the build, found from the test program's folder.
const std::string kRegserverProgram = fixtures::FromProgramFolder(REGSERVER_PROGRAM);
const std::string kKernelServer = fixtures::FromProgramFolder(KERNEL_SERVER);
const std::string kRoutingServer = fixtures::FromProgramFolder(ROUTING_SERVER);
const std::string kRoadEditorServer = fixtures::FromProgramFolder(ROADEDITOR_SERVER);
const std::string kSampleMapFolder = fixtures::FromProgramFolder(SAMPLE_MAP_FOLDER);

namespace fs = std::filesystem;

// The columns of a route-list row.
constexpr LONG kColumnDescription = 3;
constexpr LONG kColumnKm = 6;

// How far from its segment a change counts as on it: the closure's sign stands in a callout
// above the segment, its top some 35 pixels from the line.
constexpr double kNearSegment = 40.0;

// A scale range above every scale the pictures are drawn at.
constexpr double kAnyScale = 1.0e6;

// 2030-06-03 12:00, a Monday: the time every route of the test starts.
constexpr DATE kRouteTime = 47637.5;

int RunProgram(const std::string& registry, const std::string& command, std::string& output) {
    const std::string line = "CARTAVION_REGISTRY_DIR='" + registry +
                             "' ASAN_OPTIONS=detect_leaks=0:intercept_tls_get_addr=0 " + command +
                             " 2>&1";
    FILE* pipe = ::popen(line.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
    }
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ArtefactFolder() {
    const auto setting = platform::base::ReadEnvironment("CARTAVION_TEST_ARTEFACTS");
    const fs::path folder =
        setting ? fs::path(*setting) : fs::temp_directory_path() / "cartavion-artefacts";
    fs::create_directories(folder);
    return folder.string();
}

std::string LastErrorText() {
    IErrorInfo* info = nullptr;
    std::string text;
    if (GetErrorInfo(0, &info) == S_OK && info != nullptr) {
        BSTR description = nullptr;
        if (SUCCEEDED(info->GetDescription(&description)) && description != nullptr) {
            text = platform::base::Utf16ToUtf8(description);
        }
        SysFreeString(description);
        info->Release();
    }
    return text;
}

// A PNG read back: top-down rows of 0xRRGGBB.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    bool Inside(LONG x, LONG y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    uint32_t At(LONG x, LONG y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x] & 0xFFFFFF;
    }
};

// One route as the itinerary lists it.
struct Itinerary {
    std::vector<std::string> descriptions;
    double km = 0;

    bool Names(const std::string& street) const {
        for (const std::string& line : descriptions) {
            if (line.find(street) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    std::string Text() const {
        std::string text;
        for (const std::string& line : descriptions) {
            text += line + "\n";
        }
        return text + std::to_string(km) + " km";
    }
};

fixtures::MapViewHostOptions HostOptions() {
    fixtures::MapViewHostOptions options;
    options.width = 1024;
    options.height = 768;
    options.testClock = false;
    return options;
}

class ClosureEndResultTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_artefacts = ArtefactFolder();
        // The routing module's default road-editor layer folder lies in the temporary folder:
        // point that into the test's own folder.
        const char* previous = std::getenv("TMPDIR");
        m_previousTmp = previous != nullptr ? std::optional<std::string>(previous) : std::nullopt;
        fs::create_directories(m_tmp);
        ::setenv("TMPDIR", m_tmp.c_str(), 1);

        fs::copy(kSampleMapFolder, m_map, fs::copy_options::recursive);
        // The street model looks for the database beside its layer "Street.str", in the folder
        // of the layer's path.
        fixtures::WriteRoadEditorSqlite(
            m_map + "/RoadEditor.mdb",
            fixtures::FromProgramFolder(CARTAVION_ROADEDITOR_SCHEMA_DIR "/roadeditor.sqlite.sql"),
            false);

        CoInitialize(nullptr);
        for (const std::string& server : {kKernelServer, kRoutingServer, kRoadEditorServer}) {
            std::string output;
            ASSERT_EQ(RunProgram(Registry(), kRegserverProgram + " " + server, output), 0)
                << output;
        }
        ASSERT_EQ(CoCreateInstance(CLSID_MapControl, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                   m_ole.PutVoid()),
                  S_OK);
        ASSERT_EQ(m_ole->SetClientSite(nullptr), S_OK);
        RECT client{};
        GetClientRect(m_host.Window(), &client);
        ASSERT_EQ(
            m_ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, m_host.Window(), &client),
            S_OK);
        ASSERT_EQ(m_ole->QueryInterface(IID_IMapControl, m_control.PutVoid()), S_OK);
        ComPtr<IOleWindow> window;
        ASSERT_EQ(m_ole->QueryInterface(IID_IOleWindow, window.PutVoid()), S_OK);
        ASSERT_EQ(window->GetWindow(&m_window), S_OK);
        const std::u16string ini = platform::base::Utf8ToUtf16(m_map + "/map.ini");
        BSTR dictionary = SysAllocString(ini.c_str());
        ASSERT_EQ(m_control->put_DataDictionary(dictionary), S_OK);
        SysFreeString(dictionary);

        // The pictures' scale: h - i about 400 pixels long.
        ComPtr<INavigate> navigate;
        ASSERT_EQ(m_control->QueryInterface(IID_INavigate, navigate.PutVoid()), S_OK);
        ASSERT_TRUE(SUCCEEDED(navigate->ZoomTotal(navCHANGE)));
        double total = 0;
        ASSERT_EQ(m_control->get_Scaling(&total), S_OK);
        const POINT h = Pixel(MapUnits('h'));
        const POINT i = Pixel(MapUnits('i'));
        const double pixels = std::hypot(i.x - h.x, i.y - h.y);
        ASSERT_GT(pixels, 0.0);
        m_scale = total * pixels / 400.0;
    }

    void TearDown() override {
        m_routing.Reset();
        m_control.Reset();
        if (m_ole) {
            m_ole->Close(OLECLOSE_NOSAVE);
        }
        m_ole.Reset();
        m_host.PumpUntilIdle();
        CoUninitialize();
        if (m_previousTmp) {
            ::setenv("TMPDIR", m_previousTmp->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

    std::string Registry() const { return m_host.Folder() + "/registry"; }

    // A sketch node of the sample map in grid units and in map units.
    static std::pair<int32_t, int32_t> Grid(char node) {
        return mapfixture::SampleMapNodePosition(node);
    }
    POINT MapUnits(char node) const {
        const auto [x, y] = Grid(node);
        return POINT{coord::ScaleToMercatorOrigin(x), coord::ScaleToMercatorOrigin(y)};
    }

    // The first segment of the straight way from one node towards another, as the road editor
    // names it: the map cuts ways at tile borders, so the segment ends at the first border the
    // way meets (or at the other node). The tile in the high part, the two ends' offsets in the
    // tile (0 to 254) in the bytes of the low part.
    static std::pair<LONG, LONG> FirstSegment(char from, char to) {
        const auto [ax, ay] = Grid(from);
        const auto [bx, by] = Grid(to);
        // The share of the way up to the first tile line crossed, in x or in y.
        const auto firstCut = [](int32_t a, int32_t b) {
            if (a == b) {
                return 1.0;
            }
            const int32_t line = b > a ? (a / mapfixture::kTileUnits + 1) * mapfixture::kTileUnits
                                       : (a / mapfixture::kTileUnits) * mapfixture::kTileUnits;
            const double t = double(line - a) / double(b - a);
            return t > 0.0 && t < 1.0 ? t : 1.0;
        };
        const double t = std::min(firstCut(ax, bx), firstCut(ay, by));
        const auto ex = static_cast<int32_t>(std::lround(ax + t * (bx - ax)));
        const auto ey = static_cast<int32_t>(std::lround(ay + t * (by - ay)));
        const int32_t column = std::min(ax, ex) / mapfixture::kTileUnits;
        const int32_t row = std::min(ay, ey) / mapfixture::kTileUnits;
        const auto tile = static_cast<uint32_t>(column) << 16 | static_cast<uint32_t>(row);
        const auto offset = [](int32_t v, int32_t origin) {
            return static_cast<uint32_t>(v - origin * mapfixture::kTileUnits);
        };
        const uint32_t low = offset(ax, column) << 24 | offset(ay, row) << 16 |
                             offset(ex, column) << 8 | offset(ey, row);
        return {static_cast<LONG>(tile), static_cast<LONG>(low)};
    }

    // The street model of the control's map.
    ComPtr<IStreetModel> StreetModel() {
        ComPtr<IMapModel> map;
        EXPECT_EQ(m_control->QueryInterface(IID_IMapModel, map.PutVoid()), S_OK);
        ComPtr<IStreetModel> street;
        ComPtr<IEnumUnknown> models;
        if (!map ||
            FAILED(map->EnumLayerModels(CLSID_StreetModel, nullptr,
                                        models.ReleaseAndGetAddressOf())) ||
            !models) {
            return street;
        }
        IUnknown* next = nullptr;
        while (models->Next(1, &next, nullptr) == S_OK) {
            if (!street) {
                next->QueryInterface(IID_IStreetModel, street.PutVoid());
            }
            next->Release();
        }
        return street;
    }

    // The routing layer: the first layer view of the control's map view that answers
    // IRoutingDispatch.
    ComPtr<IRoutingDispatch> RoutingLayer() {
        if (m_routing) {
            return m_routing;
        }
        ComPtr<IMapViewManager> manager;
        ComPtr<IEnumUnknown> views;
        if (FAILED(m_control->QueryInterface(IID_IMapViewManager, manager.PutVoid())) ||
            FAILED(manager->EnumLayerViews(views.ReleaseAndGetAddressOf())) || !views) {
            return {};
        }
        IUnknown* view = nullptr;
        ULONG fetched = 0;
        while (!m_routing && views->Next(1, &view, &fetched) == S_OK && fetched == 1) {
            ComPtr<IUnknown> held;
            held.Attach(view);
            held->QueryInterface(IID_IRoutingDispatch, m_routing.PutVoid());
            if (m_routing) {
                // No automatic toll scenario: the calculation never waits for a toll object.
                ComPtr<ILayerViewManager> layer;
                ComPtr<ILayerModel> model;
                ComPtr<IConfigureToll> toll;
                if (SUCCEEDED(held->QueryInterface(IID_ILayerViewManager, layer.PutVoid())) &&
                    SUCCEEDED(layer->get_LayerModel(model.ReleaseAndGetAddressOf())) && model &&
                    SUCCEEDED(model->QueryInterface(IID_IConfigureToll, toll.PutVoid()))) {
                    toll->put_AutoSelectScenarioOnRouting(VARIANT_FALSE);
                }
            }
        }
        return m_routing;
    }

    // The street view's closure style for cars switched on at every scale of the pictures.
    void ShowClosuresForCars() {
        ComPtr<IMapViewManager> manager;
        ComPtr<IEnumUnknown> views;
        ASSERT_EQ(m_control->QueryInterface(IID_IMapViewManager, manager.PutVoid()), S_OK);
        ASSERT_EQ(manager->EnumLayerViews(views.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_TRUE(views);
        IUnknown* view = nullptr;
        ULONG fetched = 0;
        int configured = 0;
        while (views->Next(1, &view, &fetched) == S_OK && fetched == 1) {
            ComPtr<IUnknown> held;
            held.Attach(view);
            ComPtr<IStreetViewREConfig> config;
            if (SUCCEEDED(held->QueryInterface(IID_IStreetViewREConfig, config.PutVoid())) &&
                config) {
                EXPECT_EQ(config->put_SegmentAttributeView(esacIsBlockedForPKW, 1, kAnyScale),
                          S_OK);
                ++configured;
            }
        }
        ASSERT_GT(configured, 0) << "no street view";
    }

    // The route from g to i at the test's time, with its itinerary.
    std::optional<Itinerary> Route() {
        ComPtr<IRoutingDispatch> routing = RoutingLayer();
        EXPECT_TRUE(routing) << "no routing layer";
        if (!routing) {
            return std::nullopt;
        }
        routing->ResetRoute();
        ComPtr<IStations> stations;
        EXPECT_EQ(routing->get_Stations(stations.ReleaseAndGetAddressOf()), S_OK);
        if (!stations) {
            return std::nullopt;
        }
        stations->Clear();
        for (const char node : {'g', 'i'}) {
            const POINT at = MapUnits(node);
            BSTR name = SysAllocString(node == 'g' ? u"Start" : u"Ziel");
            EXPECT_EQ(stations->Add(at.x, at.y, name), S_OK) << LastErrorText();
            SysFreeString(name);
        }
        // S_FALSE from the second route on: the time is set already.
        EXPECT_TRUE(SUCCEEDED(routing->put_DateTime(kRouteTime, VARIANT_TRUE)));
        const HRESULT hr = routing->CalcRoute(VARIANT_FALSE);
        EXPECT_EQ(hr, S_OK) << LastErrorText();
        if (FAILED(hr)) {
            return std::nullopt;
        }
        VARIANT list;
        VariantInit(&list);
        // The rows are read up to their end, which the list answers with S_FALSE.
        EXPECT_EQ(routing->get_RouteList(0, 3, VARIANT_FALSE, &list), S_FALSE) << LastErrorText();
        if (list.vt != (VT_ARRAY | VT_VARIANT) || list.parray == nullptr) {
            VariantClear(&list);
            return std::nullopt;
        }
        Itinerary itinerary;
        LONG last = -1;
        SafeArrayGetUBound(list.parray, 2, &last);
        for (LONG row = 0; row <= last; ++row) {
            itinerary.descriptions.push_back(Cell(list.parray, kColumnDescription, row));
            const std::string km = Cell(list.parray, kColumnKm, row);
            if (!km.empty()) {
                itinerary.km = std::max(itinerary.km, std::strtod(km.c_str(), nullptr));
            }
        }
        VariantClear(&list);
        return itinerary;
    }

    static std::string Cell(SAFEARRAY* rows, LONG column, LONG row) {
        VARIANT value;
        VariantInit(&value);
        std::array<LONG, 2> at{column, row};
        std::string text;
        if (SUCCEEDED(SafeArrayGetElement(rows, at.data(), &value))) {
            VARIANT converted;
            VariantInit(&converted);
            if (SUCCEEDED(VariantChangeType(&converted, &value, 0, VT_BSTR)) &&
                converted.bstrVal != nullptr) {
                text = platform::base::Utf16ToUtf8(converted.bstrVal);
            }
            VariantClear(&converted);
        }
        VariantClear(&value);
        return text;
    }

    // The control's picture around h - i without the route drawn, kept as an artefact.
    Picture Draw(const std::string& name) {
        if (ComPtr<IRoutingDispatch> routing = RoutingLayer()) {
            routing->put_DrawRoute(0, VARIANT_FALSE);
            routing->put_DrawStations(VARIANT_FALSE);
        }
        const POINT h = MapUnits('h');
        const POINT i = MapUnits('i');
        m_control->put_Scaling(m_scale);
        m_control->put_CenterX((h.x + i.x) / 2);
        m_control->put_CenterY((h.y + i.y) / 2);
        m_control->put_Interruptable(VARIANT_FALSE);
        InvalidateRect(m_window, nullptr, TRUE);
        UpdateWindow(m_window);
        m_host.PumpUntilIdle();

        RECT client{};
        GetClientRect(m_window, &client);
        Picture picture;
        picture.width = client.right - client.left;
        picture.height = client.bottom - client.top;
        HDC source = GetDC(m_window);
        HDC memory = CreateCompatibleDC(source);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = picture.width;
        info.bmiHeader.biHeight = -picture.height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        platform::image::Image image(picture.width, picture.height);
        if (dib != nullptr && bits != nullptr) {
            HGDIOBJ previous = SelectObject(memory, dib);
            if (BitBlt(memory, 0, 0, picture.width, picture.height, source, 0, 0, SRCCOPY)) {
                const auto* pixels = static_cast<const uint32_t*>(bits);
                picture.pixels.assign(pixels, pixels + static_cast<size_t>(picture.width) *
                                                           static_cast<size_t>(picture.height));
                for (int y = 0; y < picture.height; ++y) {
                    for (int x = 0; x < picture.width; ++x) {
                        image.SetPixel(x, y, picture.At(x, y));
                    }
                }
            }
            SelectObject(memory, previous);
            DeleteObject(dib);
        }
        DeleteDC(memory);
        ReleaseDC(m_window, source);
        EXPECT_TRUE(image.Save(m_artefacts + "/RoadEditorClosure." + name,
                               platform::image::ImageFormat::Png));
        return picture;
    }

    // Where a map point lies in the picture of the view set last.
    POINT Pixel(POINT map) {
        POINT out{};
        VARIANT_BOOL done = VARIANT_FALSE;
        EXPECT_EQ(m_control->Transform(cfLOGICAL, map.x, map.y, cfPIXEL, &out.x, &out.y, &done),
                  S_OK);
        return out;
    }

    // Road editing on: the street model creates the net state and links the database of its
    // layer folder. Then the set "Closures" is made through the net state's managers.
    void SwitchOnRoadEditing() {
        ComPtr<IStreetModel> street = StreetModel();
        ASSERT_TRUE(street);
        ASSERT_EQ(street->put_RoadEditorEnabled(TRUE), S_OK) << LastErrorText();
        ASSERT_EQ(street->get_NetState(m_state.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_TRUE(m_state);
        ASSERT_EQ(m_state->QueryInterface(IID_IRoadEditorConfiguration, m_configuration.PutVoid()),
                  S_OK);
        ComPtr<IRoadEditor> editor;
        ASSERT_EQ(m_state->get_RoadEditor(editor.ReleaseAndGetAddressOf()), S_OK);
        ComPtr<IAttributeSetManager> sets;
        ASSERT_EQ(editor->get_AttributeSetManager(sets.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(editor->get_SegmentAttributeManager(m_segments.ReleaseAndGetAddressOf()), S_OK);
        BSTR name = SysAllocString(u"Closures");
        ComPtr<IAttributeSet> closures;
        const HRESULT created =
            sets->CreateAttributeSet(name, nullptr, closures.ReleaseAndGetAddressOf());
        SysFreeString(name);
        ASSERT_EQ(created, S_OK) << LastErrorText();
        ASSERT_EQ(closures->get_ID(&m_set), S_OK);
    }

    // Closes h - i (its piece in h's tile) for cars in both directions, for the period or for
    // good; the attribute's id.
    LONG Close(ITimePeriod2* period) {
        const auto [hi, lo] = FirstSegment('h', 'i');
        VARIANT blocked;
        VariantInit(&blocked);
        blocked.vt = VT_BOOL;
        blocked.boolVal = VARIANT_TRUE;
        ComPtr<ISegmentAttribute> attribute;
        EXPECT_EQ(m_segments->AddSegmentAttributeDirect(hi, lo, esacIsBlockedForPKW, blocked,
                                                        blocked, period, m_set,
                                                        attribute.ReleaseAndGetAddressOf()),
                  S_OK)
            << LastErrorText();
        LONG id = 0;
        if (attribute) {
            attribute->get_ID(&id);
        }
        return id;
    }

    // The set selected and the closure code switched on.
    void Consider() {
        ASSERT_EQ(m_configuration->put_AttributeSet(m_set), S_OK) << LastErrorText();
        ASSERT_EQ(m_configuration->EnableSegmentAttribute(esacIsBlockedForPKW, 1, 1, 1, 1), S_OK);
    }

    fixtures::MapViewHost m_host{HostOptions()};
    ScratchFolder m_out{"closure"};
    std::string m_tmp = m_out.Path() + "/tmp";
    std::string m_map = m_out.Path() + "/map";
    std::optional<std::string> m_previousTmp;
    std::string m_artefacts;
    ComPtr<IOleObject> m_ole;
    ComPtr<IMapControl> m_control;
    HWND m_window = nullptr;
    ComPtr<IRoutingDispatch> m_routing;
    ComPtr<INetState> m_state;
    ComPtr<IRoadEditorConfiguration> m_configuration;
    ComPtr<ISegmentAttributeManager> m_segments;
    LONG m_set = 0;
    double m_scale = 0;
};

// Disabled until it has run on a build of the three modules together; nothing has driven them
// this way before.
TEST_F(ClosureEndResultTest, TheNextRouteAvoidsAClosedSegment) {
    SwitchOnRoadEditing();
    ASSERT_FALSE(HasFatalFailure());

    // The first route runs along Berliner Allee.
    const std::optional<Itinerary> first = Route();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->Names("Berliner Allee")) << first->Text();
    EXPECT_FALSE(first->Names("Lindenweg")) << first->Text();

    // h - i closed: the next route takes the detour and is not shorter.
    const LONG closure = Close(nullptr);
    ASSERT_NE(closure, 0);
    Consider();
    const std::optional<Itinerary> detour = Route();
    ASSERT_TRUE(detour);
    EXPECT_TRUE(detour->Names("Lindenweg")) << detour->Text();
    EXPECT_GE(detour->km, first->km) << detour->Text();

    // Deleted: the first route again.
    ASSERT_EQ(m_segments->DeleteSegmentAttribute(closure), S_OK) << LastErrorText();
    ASSERT_EQ(m_state->Update(), S_OK) << LastErrorText();
    const std::optional<Itinerary> reopened = Route();
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->descriptions, first->descriptions) << reopened->Text();
    EXPECT_DOUBLE_EQ(reopened->km, first->km);

    // A closure whose period ended before the route's time changes nothing.
    ComPtr<ITimePeriod2> period;
    ASSERT_EQ(CoCreateInstance(CLSID_TimePeriod, nullptr, CLSCTX_INPROC_SERVER, IID_ITimePeriod2,
                               period.PutVoid()),
              S_OK);
    VARIANT begin;
    VariantInit(&begin);
    begin.vt = VT_DATE;
    begin.date = kRouteTime - 30;
    VARIANT end = begin;
    end.date = kRouteTime - 20;
    ASSERT_EQ(period->put_Begin(begin), S_OK);
    ASSERT_EQ(period->put_End(end), S_OK);
    ASSERT_NE(Close(period.Get()), 0);
    const std::optional<Itinerary> past = Route();
    ASSERT_TRUE(past);
    EXPECT_EQ(past->descriptions, first->descriptions) << past->Text();
}

TEST_F(ClosureEndResultTest, TheMapShowsTheClosureOnItsSegmentOnly) {
    SwitchOnRoadEditing();
    ASSERT_FALSE(HasFatalFailure());
    ShowClosuresForCars();
    ASSERT_FALSE(HasFatalFailure());
    // The changes are shown for the time of the routes.
    ASSERT_EQ(m_configuration->put_Time(kRouteTime), S_OK) << LastErrorText();
    const Picture open = Draw("open.png");
    ASSERT_NE(Close(nullptr), 0);
    Consider();
    const Picture closed = Draw("closed.png");
    ASSERT_EQ(closed.width, open.width);
    ASSERT_EQ(closed.height, open.height);

    const POINT h = Pixel(MapUnits('h'));
    const POINT i = Pixel(MapUnits('i'));
    const double length = std::hypot(i.x - h.x, i.y - h.y);
    ASSERT_GT(length, 20.0);
    int near = 0;
    int away = 0;
    for (LONG y = 0; y < closed.height; ++y) {
        for (LONG x = 0; x < closed.width; ++x) {
            if (closed.At(x, y) == open.At(x, y)) {
                continue;
            }
            // The pixel's distance from the segment h - i.
            const double t = std::clamp(
                ((x - h.x) * (i.x - h.x) + (y - h.y) * (i.y - h.y)) / (length * length), 0.0, 1.0);
            const double d = std::hypot(x - (h.x + t * (i.x - h.x)), y - (h.y + t * (i.y - h.y)));
            (d <= kNearSegment ? near : away) += 1;
        }
    }
    EXPECT_GT(near, 20) << "the closure is drawn on h - i";
    EXPECT_EQ(away, 0) << "nothing changes away from h - i";
}

} // namespace

namespace {

// A set's layer file with its info file, as the layer builder leaves them in a folder.
void WriteSet(const std::string& folder, const std::string& name) {
    fs::create_directories(folder);
    std::ofstream(folder + "/" + name + ".bin") << "layer";
    std::ofstream(folder + "/" + name + ".bin.lif")
        << "[Parameters]\nattributeSetName=" << name << "\n";
}

// The detail levels of the map's countries as a host gives them, in the map folder's
// "map.ini" (section "DetailLevels"), choose the layer sets through the registered net state:
// a section of "mapLayer.ini" with DetailLevel1, a folder named DEU_A, a section with another
// level.
TEST_F(ClosureEndResultTest, TheMapFoldersDetailLevelsChooseTheLayerSets) {
    std::ofstream(m_map + "/map.ini", std::ios::app) << "\n[DetailLevels]\nDEU=A\nDNK=B\n";
    SwitchOnRoadEditing();
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        const char* name;
        const char* mapList; // "" for none
        const char* folder;
        const char* set;
        bool found;
    };
    const Case cases[] = {
        {"a section with DetailLevel1",
         "[Map1]\nLayerPath=fit\nCountrySC1=DEU\nDetailLevel1=A\nCountrySC2=DNK\nDetailLevel2=B\n",
         "fit", "Baustellen", true},
        {"a DEU_A folder", "", "tree/deep", "DEU_A", true},
        {"a section with another level",
         "[Map1]\nLayerPath=coarse\nCountrySC1=DEU\nDetailLevel1=B\n", "coarse", "Grob", false},
    };
    // The sets (name, folder) that AddAdditionalMatchingAttributeSets added, and its result.
    ComPtr<IREConfigAdditionalAttributeSets> additional;
    ASSERT_EQ(m_state->QueryInterface(IID_IREConfigAdditionalAttributeSets, additional.PutVoid()),
              S_OK);
    const auto matchSets = [&additional](const std::string& root,
                                         std::vector<std::pair<std::string, std::string>>& rows) {
        BSTR path = SysAllocString(platform::base::Utf8ToUtf16(root).c_str());
        VARIANT list;
        VariantInit(&list);
        const HRESULT hr =
            additional->AddAdditionalMatchingAttributeSets(path, VARIANT_FALSE, &list);
        SysFreeString(path);
        rows.clear();
        if (list.vt == (VT_ARRAY | VT_VARIANT)) {
            LONG last = -1;
            SafeArrayGetUBound(list.parray, 2, &last);
            for (LONG row = 0; row <= last; ++row) {
                rows.emplace_back(Cell(list.parray, 0, row), Cell(list.parray, 1, row));
            }
        }
        VariantClear(&list);
        return hr;
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string root = m_out.Path() + "/sets" + std::to_string(++k) + "/";
        fs::create_directories(root);
        if (*c.mapList != '\0') {
            std::ofstream(root + "mapLayer.ini") << c.mapList;
        }
        WriteSet(root + c.folder, c.set);
        std::vector<std::pair<std::string, std::string>> rows;
        const HRESULT hr = matchSets(root, rows);
        if (c.found) {
            EXPECT_EQ(hr, S_OK) << LastErrorText();
            EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::string>>{
                                {c.set, root + c.folder + "/"}}));
        } else {
            EXPECT_TRUE(FAILED(hr));
            EXPECT_TRUE(rows.empty());
        }
    }
}

} // namespace
