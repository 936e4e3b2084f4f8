// The address monitor's main path as an application runs it on the sample map: a new layer made
// through the map control, an address put into it through the layer model, a filter defined
// that draws every record with a built-in point-of-interest symbol, and the symbol seen in the
// painted map where the address lies.

#include "apptests/support/AppHost.h"
#include "apptests/support/EmbeddedMap.h"
#include "interfaces/addressmonitor/AddressMonitorInterfaces.h"
#include "interfaces/map/MapControlInterfaces.h"
#include "interfaces/map/MapInterfaces.h"
#include "platform/com/EnumUnknown.h"
#include "platform/com/SafeArray.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using apphost::OwnedBstr;

// The fields of a filter condition (first index of the conditions array).
enum ConditionField : LONG {
    kColumnName = 0,
    kPart = 1,
    kColor = 4,
    kPixSize = 5,
    kMaxScale = 6,
    kShape = 7,
    kImageFile = 8,
    kStretchImage = 9,
    kConditionFields = 10,
};
// The fields of a filter's property set.
enum PropertyField : LONG {
    kDisplayMaxScale = 0,
    kTextField1 = 1,
    kPropertyFields = 9,
};
constexpr LONG kShapePicture = 10;
// Beyond every scale the control shows: the filter hides nothing.
constexpr double kAnyScale = 1.0e12;

VARIANT Text(const std::string& text) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(OwnedBstr(text).Get());
    return value;
}

VARIANT Number(LONG number) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = number;
    return value;
}

VARIANT Real(double number) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_R8;
    value.dblVal = number;
    return value;
}

// A two-dimensional array of VARIANT, both dimensions from 0, owned by the object.
class Grid {
public:
    Grid(ULONG first, ULONG second) {
        VariantInit(&m_value);
        SAFEARRAYBOUND bounds[2] = {{first, 0}, {second, 0}};
        m_value.vt = VT_ARRAY | VT_VARIANT;
        m_value.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
    }
    ~Grid() { VariantClear(&m_value); }
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;
    void Put(LONG i, LONG j, VARIANT value) {
        LONG at[2] = {i, j};
        SafeArrayPutElement(m_value.parray, at, &value);
        VariantClear(&value);
    }
    VARIANT* Get() { return &m_value; }

private:
    VARIANT m_value;
};

class AddressMonitorSymbolApp : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(apphost::RegisterModule(apphost::KernelServer()), S_OK);
        ASSERT_EQ(apphost::RegisterModule(apphost::BinaryFolder() + "/libfenmoor.so"), S_OK);
        ASSERT_EQ(apphost::RegisterModule(apphost::BinaryFolder() + "/libimgrin.so"), S_OK);
    }

    // The address monitor view among the control's layer views, and its model.
    std::pair<ComPtr<IAMView>, ComPtr<IAMModel>> MonitorLayer() {
        ComPtr<IMapViewManager> manager;
        ComPtr<IEnumUnknown> views;
        std::pair<ComPtr<IAMView>, ComPtr<IAMModel>> found;
        if (FAILED(m_map.Control()->QueryInterface(IID_IMapViewManager, manager.PutVoid())) ||
            FAILED(manager->EnumLayerViews(views.ReleaseAndGetAddressOf()))) {
            return found;
        }
        IUnknown* next = nullptr;
        while (views->Next(1, &next, nullptr) == S_OK) {
            ComPtr<IUnknown> held;
            held.Attach(next);
            ComPtr<IAMView> view;
            if (found.first || FAILED(held->QueryInterface(IID_IAMView, view.PutVoid()))) {
                continue;
            }
            ComPtr<ILayerViewManager> layer;
            ComPtr<ILayerModel> model;
            if (SUCCEEDED(held->QueryInterface(IID_ILayerViewManager, layer.PutVoid())) &&
                SUCCEEDED(layer->get_LayerModel(model.ReleaseAndGetAddressOf())) && model) {
                model->QueryInterface(IID_IAMModel, found.second.PutVoid());
            }
            found.first = view;
        }
        return found;
    }

    POINT ToMercator(POINT pixel) const {
        POINT at{};
        VARIANT_BOOL converted = VARIANT_FALSE;
        EXPECT_EQ(m_map.Control()->Transform(cfPIXEL, pixel.x, pixel.y, cfMERCATOR, &at.x, &at.y,
                                             &converted),
                  S_OK);
        return at;
    }

    static size_t CountColour(const apphost::Picture& picture, RECT area, uint32_t colour) {
        size_t count = 0;
        for (LONG y = std::max<LONG>(area.top, 0); y < std::min<LONG>(area.bottom, picture.height);
             ++y) {
            for (LONG x = std::max<LONG>(area.left, 0);
                 x < std::min<LONG>(area.right, picture.width); ++x) {
                count += picture.At(x, y) == colour ? 1 : 0;
            }
        }
        return count;
    }

    // The smallest rectangle around the pixels of the colour in the area (right and bottom
    // exclusive); empty when there are none.
    static RECT Bounds(const apphost::Picture& picture, RECT area, uint32_t colour) {
        RECT box{area.right, area.bottom, area.left, area.top};
        for (LONG y = std::max<LONG>(area.top, 0); y < std::min<LONG>(area.bottom, picture.height);
             ++y) {
            for (LONG x = std::max<LONG>(area.left, 0);
                 x < std::min<LONG>(area.right, picture.width); ++x) {
                if (picture.At(x, y) == colour) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x + 1);
                    box.bottom = std::max(box.bottom, y + 1);
                }
            }
        }
        return box;
    }

    apphost::ScratchFolder m_folder{"addressmonitor"};
    apphost::EmbeddedMap m_map{640, 480};
};

TEST_F(AddressMonitorSymbolApp, AFiltersBuiltInSymbolIsDrawnWhereTheAddressLies) {
    ASSERT_TRUE(m_map.Open(apphost::SampleMapFolder()));
    ComPtr<IExtraLayerManager2> extra;
    ASSERT_EQ(m_map.Control()->QueryInterface(IID_IExtraLayerManager2, extra.PutVoid()), S_OK);
    const OwnedBstr name("Stations");
    const OwnedBstr path(m_folder.Path());
    VARIANT_BOOL created = VARIANT_FALSE;
    apphost::ClearErrorInfo();
    ASSERT_EQ(extra->CreateNewLayer(lkAddressMonitor, dbJET, name.Get(), name.Get(), path.Get(),
                                    nullptr, nullptr, nullptr, nullptr, nullptr, &created),
              S_OK)
        << apphost::TakeErrorInfo().description;
    ASSERT_EQ(created, VARIANT_TRUE);
    const auto [view, model] = MonitorLayer();
    ASSERT_TRUE(view) << "the new layer has no address monitor view";
    ASSERT_TRUE(model) << "the new layer's view has no address monitor model";

    const apphost::Picture before = m_map.Draw();
    // A filling station right of the centre, where the sample map has no street.
    const POINT station{before.width / 2 + 150, before.height / 2 - 100};
    const RECT around{station.x - 30, station.y - 30, station.x + 30, station.y + 30};
    constexpr uint32_t kBlack = 0x000000;
    constexpr uint32_t kMagenta = 0xFF00FF;
    const size_t blackBefore = CountColour(before, around, kBlack);
    const POINT at = ToMercator(station);

    Grid record(2, 5);
    const std::vector<std::pair<std::string, VARIANT>> columns = {{"ID", Text("T1")},
                                                                  {"NAME", Text("Tankstelle")},
                                                                  {"X", Number(at.x)},
                                                                  {"Y", Number(at.y)},
                                                                  {"GEOFLAGS", Number(1)}};
    for (LONG c = 0; c < static_cast<LONG>(columns.size()); ++c) {
        record.Put(0, c, Text(columns[c].first));
        record.Put(1, c, columns[c].second);
    }
    apphost::ClearErrorInfo();
    ASSERT_EQ(model->InsertGeoRecord(record.Get()), S_OK) << apphost::TakeErrorInfo().description;

    // The filter "Eingebaut": green, 12 pixels, and the built-in picture TANKEN for every record.
    Grid conditions(kConditionFields, 3);
    for (LONG part = 0; part < 3; ++part) {
        conditions.Put(kColumnName, part, Text("NOT_USED"));
        conditions.Put(kPart, part, Number(part));
    }
    conditions.Put(kColor, 0, Number(0x00FF00));
    conditions.Put(kPixSize, 1, Number(12));
    conditions.Put(kMaxScale, 1, Real(kAnyScale));
    conditions.Put(kShape, 2, Number(kShapePicture));
    conditions.Put(kImageFile, 2, Text("TANKEN"));
    conditions.Put(kStretchImage, 2, Number(0));
    Grid properties(kPropertyFields, 1);
    properties.Put(kDisplayMaxScale, 0, Real(kAnyScale));
    properties.Put(kTextField1, 0, Text("NAME"));
    ComPtr<IAMGraphicalFilterManager> filters;
    ASSERT_EQ(model->QueryInterface(IID_IAMGraphicalFilterManager, filters.PutVoid()), S_OK);
    const OwnedBstr filter("Eingebaut");
    apphost::ClearErrorInfo();
    ASSERT_EQ(filters->DefineFilter(filter.Get(), conditions.Get(), properties.Get(), 1), S_OK)
        << apphost::TakeErrorInfo().description;
    ASSERT_EQ(view->put_CurrentFilter(filter.Get()), S_OK);

    const apphost::Picture after = m_map.Draw();
    // TANKEN's picture (20 x 14 pixels): a black frame with the name's letters in black, on
    // magenta, which is drawn transparent; centred on the address. (A symbol the module does
    // not have is drawn as a square frame of another size.)
    EXPECT_GT(CountColour(after, around, kBlack), blackBefore + 50)
        << "no symbol drawn at the address";
    EXPECT_EQ(CountColour(after, around, kMagenta), 0U);
    ASSERT_EQ(blackBefore, 0U) << "the place chosen for the symbol is not empty";
    const RECT drawn = Bounds(after, around, kBlack);
    EXPECT_EQ(drawn.right - drawn.left, 20);
    EXPECT_EQ(drawn.bottom - drawn.top, 14);
    EXPECT_NEAR((drawn.left + drawn.right) / 2.0, station.x, 1.0);
    EXPECT_NEAR((drawn.top + drawn.bottom) / 2.0, station.y, 1.0);
    // Nowhere else: the mirrored place left of the centre is as it was.
    const RECT elsewhere{before.width - around.right, around.top, before.width - around.left,
                         around.bottom};
    EXPECT_EQ(CountColour(after, elsewhere, kBlack), CountColour(before, elsewhere, kBlack));
}

} // namespace

// A new layer that cannot be made fails with a text that says why, and writes nothing: a name
// the address monitor refuses (one that would also read as part of a connection text), a
// server that cannot be reached, and a password for a database file, which has no password to
// protect it.
TEST_F(AddressMonitorSymbolApp, ANewLayerThatCannotBeMadeFailsWithATextThatSaysWhy) {
    ASSERT_TRUE(m_map.Open(apphost::SampleMapFolder()));
    ComPtr<IExtraLayerManager2> extra;
    ASSERT_EQ(m_map.Control()->QueryInterface(IID_IExtraLayerManager2, extra.PutVoid()), S_OK);
    const struct {
        const char* name;
        EDBType db;
        const char* dataSource; // "" for the scratch folder as the layer's path
        const char* password;
        const char* createPassword;
        const char* says;
    } cases[] = {
        {"Shops;x", dbJET, "", "", "", "\"Shops;x\""},
        {"Shops'x", dbJET, "", "", "", "\"Shops'x\""},
        {"Shops\"x", dbJET, "", "", "", "\"Shops\"x\""},
        {"Shops,x", dbJET, "", "", "", "\"Shops,x\""},
        {"Shops=x", dbJET, "", "", "", "\"Shops=x\""},
        {"Shops", dbSQL, "/nonexistent/cartavion-server", "", "",
         "the server database cannot be opened"},
        {"Shops", dbJET, "", "secret", "", "a password cannot protect"},
        {"Shops", dbJET, "", "", "secret", "a password cannot protect"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.dataSource + " " + c.password + " " +
                     c.createPassword);
        const OwnedBstr name(c.name);
        const OwnedBstr path(*c.dataSource == 0 ? m_folder.Path() : std::string());
        const OwnedBstr source(c.dataSource);
        const OwnedBstr user(*c.dataSource == 0 ? "" : "mapuser");
        const OwnedBstr password(c.password);
        const OwnedBstr createPassword(c.createPassword);
        VARIANT_BOOL created = VARIANT_TRUE;
        apphost::ClearErrorInfo();
        const HRESULT hr = extra->CreateNewLayer(
            lkAddressMonitor, c.db, name.Get(), name.Get(), path.Get(), source.Get(), nullptr,
            createPassword.Get(), user.Get(), password.Get(), &created);
        EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
        EXPECT_EQ(created, VARIANT_FALSE);
        const apphost::ErrorReport error = apphost::TakeErrorInfo();
        EXPECT_TRUE(error.present);
        EXPECT_NE(error.description.find(c.says), std::string::npos) << error.description;
        EXPECT_TRUE(std::filesystem::is_empty(m_folder.Path())) << "a file was written";
        EXPECT_FALSE(MonitorLayer().first) << "a layer was added";
    }
}
