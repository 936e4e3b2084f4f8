// The map model and the map control as an application meets them: the kernel (and, where a
// case needs it, the selection server) registered in a registry of the test's own, every object
// created by its class id and driven through its published interfaces only, on the sample map.

#include "interfaces/kernel/LayerModelInterfaces.h"
#include "interfaces/kernel/LocatingEngineInterfaces.h"
#include "interfaces/map/LocatorInterfaces.h"
#include "interfaces/map/MapControlInterfaces.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/map/MapSearchInterfaces.h"
#include "interfaces/map/TransformInterfaces.h"
#include "interfaces/selection/SelectionInterfaces.h"
#include "platform/base/SharedObject.h"
#include "platform/com/Bstr.h"
#include "platform/com/ClassInfo.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"
#include "platform/com/EnumUnknown.h"
#include "platform/com/Memory.h"
#include "platform/com/Persist.h"
#include "platform/com/PropertyPage.h"
#include "platform/com/SafeArray.h"
#include "platform/com/ServerModule.h"
#include "platform/com/Variant.h"
#include "platform/gdi/Gdi.h"
#include "platform/registry/Registry.h"
#include "platform/window/OleControl.h"
#include "testing/BuildPaths.h"
#include "testing/ErrorInfoReader.h"
#include "testing/PrivateRegistry.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/SampleMap.h"
#include "testing/doubles/RecordingLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// The programs, modules and files of the build, found from the test program's folder.
const std::string kSampleMapFolder = fixtures::FromProgramFolder(SAMPLE_MAP_FOLDER);

// Register puts an empty file of this name beside the copied libraries before it loads one of
// them.
constexpr const char* kMarkerFile = "QOR.Logistics.Cartavion.manifest";

// Each char becomes one UTF-16 unit by itself, so the text must be plain ASCII; the bytes of a
// longer UTF-8 character would turn into separate wrong units.
std::u16string Wide(const std::string& text) {
    return {text.begin(), text.end()};
}

// Writes UTF-8, one UTF-16 unit at a time. Example: ß is 0x00DF, so the second branch gives 0xC0 |
// 3 = 0xC3 and 0x80 | 0x1F = 0x9F. Surrogate pairs are not joined, so the text is expected to have
// none.
std::string Narrow(const std::u16string& text) {
    std::string out;
    for (const char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Sole owner of one BSTR. Copying is forbidden because two owners would free the same string
// twice.
class Bstr {
public:
    explicit Bstr(const std::string& text) : m_value(SysAllocString(Wide(text).c_str())) {}
    Bstr() = default;
    ~Bstr() { SysFreeString(m_value); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR Get() const noexcept { return m_value; }
    // The old string is freed and the pointer cleared before the address goes out, because a
    // callee overwrites an out parameter without freeing what was there. The same object can
    // therefore take several answers in turn.
    BSTR* Put() noexcept {
        SysFreeString(m_value);
        m_value = nullptr;
        return &m_value;
    }
    // A method may succeed and still leave a null BSTR, which counts as an empty string; a
    // std::u16string must not be built from a null pointer.
    std::string Text() const { return m_value == nullptr ? std::string() : Narrow(m_value); }

private:
    BSTR m_value = nullptr;
};

// Clears its value at the end of the scope, including an array and the references in it. Nothing
// clears v when its address is passed to a second call, so the tests use a fresh Variant for each
// answer, inside the loop body where there is a loop.
class Variant {
public:
    Variant() { VariantInit(&v); }
    ~Variant() { VariantClear(&v); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    VARIANT v;
};

// A cell of a two-dimensional result table (field, record), both indexed from 0.
VARIANT Cell(const VARIANT& table, LONG field, LONG record) {
    // The table must hold an array, since parray is used without a look at vt. The element comes
    // back as a copy that the caller has to clear; if the indices are out of range it stays
    // VT_EMPTY.
    VARIANT out;
    VariantInit(&out);
    LONG indices[2] = {field, record};
    SafeArrayGetElement(table.parray, indices, &out);
    return out;
}

LONG Records(const VARIANT& table) {
    // The records are the second dimension. The start values 0 and -1 make the count 0 when the
    // bounds cannot be read; bounds of 0 and 1 give 2.
    LONG lower = 0;
    LONG upper = -1;
    SafeArrayGetLBound(table.parray, 2, &lower);
    SafeArrayGetUBound(table.parray, 2, &upper);
    return upper - lower + 1;
}

// A node of the sample map's sketch in map units.
POINT MapUnits(char node) {
    const auto [x, y] = mapfixture::SampleMapNodePosition(node);
    // Adding 0.5 before truncating rounds a value that is not negative to the nearest whole unit.
    // A sketch position of 0 gives -20015087, the western edge, and 100 gives 481 - 20015087 =
    // -20014606.
    auto mercator = [](int32_t v) {
        return static_cast<LONG>(std::trunc(v * 4.809543 + 0.5)) - 20015087;
    };
    return POINT{mercator(x), mercator(y)};
}

// One record of a map-wide search: the layer's name and its hits.
struct LayerHits {
    std::string layer;
    ComPtr<ILayerModel> model;
    // The high and low part of each hit's handle, in the order of the handle set.
    std::vector<std::pair<LONG, ULONG>> handles;
    // Runs parallel to handles; it stays empty when the result table has no distance field.
    std::vector<LONG> distances;
};

// Unpacks a table with one record per layer: field 0 is the layer model, field 1 its handle set,
// and field 2, where there is one, an array of distances. Handles and distances are matched by
// position.
std::vector<LayerHits> Hits(const VARIANT& result) {
    std::vector<LayerHits> rows;
    // A search may leave something other than a table of variants in the result; that reads as no
    // layers, so a test fails on a count or a null row and not on a bad pointer.
    if (result.vt != (VT_ARRAY | VT_VARIANT) || result.parray == nullptr) {
        return rows;
    }
    // An upper bound of 1 means two fields and no distances; from 2 on the distance field exists.
    LONG fieldsUpper = -1;
    SafeArrayGetUBound(result.parray, 1, &fieldsUpper);
    for (LONG k = 0; k < Records(result); ++k) {
        LayerHits row;
        VARIANT model = Cell(result, 0, k);
        if (model.vt == VT_UNKNOWN && model.punkVal != nullptr) {
            model.punkVal->QueryInterface(IID_ILayerModel, row.model.PutVoid());
        }
        // QueryInterface has given row.model a reference of its own, so clearing the cell here
        // does not end the model. The handle set below is treated in the same way.
        VariantClear(&model);
        if (row.model != nullptr) {
            Bstr name;
            row.model->get_Name(name.Put());
            row.layer = name.Text();
        }
        VARIANT handles = Cell(result, 1, k);
        ComPtr<IHandleSet2> set;
        if (handles.vt == VT_UNKNOWN && handles.punkVal != nullptr) {
            handles.punkVal->QueryInterface(IID_IHandleSet2, set.PutVoid());
        }
        VariantClear(&handles);
        // The count stays 0 when the cell held no handle set, so the loops below are skipped and
        // the layer keeps its row without hits.
        LONG count = 0;
        if (set != nullptr) {
            set->get_Count(&count);
        }
        // A handle set is indexed from 1 up to and including its count, whereas the distance array
        // below is indexed from 0.
        for (LONG j = 1; j <= count; ++j) {
            LONG high = 0;
            ULONG low = 0;
            set->GetHandleEx(j, &high, &low);
            row.handles.emplace_back(high, low);
        }
        if (fieldsUpper >= 2) {
            VARIANT distances = Cell(result, 2, k);
            // The type test stands in the loop condition, so a cell that is not an array of
            // variants leaves the distances empty; the ASSERTs on distances.size() in the tests
            // then catch it before an index is used.
            for (LONG j = 0; j < count && distances.vt == (VT_ARRAY | VT_VARIANT); ++j) {
                VARIANT d;
                VariantInit(&d);
                SafeArrayGetElement(distances.parray, &j, &d);
                VARIANT asLong;
                VariantInit(&asLong);
                // The element is converted to a LONG whatever numeric type it has, so the tests
                // can compare distances as whole numbers.
                VariantChangeType(&asLong, &d, 0, VT_I4);
                row.distances.push_back(asLong.lVal);
                VariantClear(&d);
            }
            VariantClear(&distances);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// The pointer leads into the vector passed in and is good only while that vector lives, which is
// why the tests keep the result of Hits in a named variable. A layer without a record gives
// nullptr.
const LayerHits* Layer(const std::vector<LayerHits>& hits, const std::string& name) {
    for (const LayerHits& row : hits) {
        if (row.layer == name) {
            return &row;
        }
    }
    return nullptr;
}

// The kernel's server (and, unless told otherwise, the selection server) copied into a module
// folder of the test's own and registered in the test's own registry.
class RegisteredKernel : public ::testing::Test {
protected:
    // withCoordinateLibrary false: the module folder lacks libgridmar.so, as an installation
    // missing it.
    void Register(bool withSelectionServer, bool withCoordinateLibrary = true) {
        // The temporary stream creates the file and closes it at the end of the statement, before
        // a library is loaded.
        std::ofstream(m_modules.Path() + "/" + kMarkerFile);
        for (const char* module : {"libcorvane.so", "libgridmar.so", "libalertis.so"}) {
            if (withCoordinateLibrary || std::string(module) != "libgridmar.so") {
                // The libraries are loaded from copies, so a test can leave one out of the folder
                // without touching the build.
                std::filesystem::copy_file(fixtures::TestProgramFolder() + module,
                                           m_modules.Path() + "/" + module);
            }
        }
        // A failed ASSERT leaves only this function, so the tests wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        m_kernel = platform::base::SharedObject(m_modules.Path() + "/libcorvane.so");
        ASSERT_TRUE(m_kernel.Loaded()) << m_kernel.Error();
        std::vector<platform::base::SharedObject*> servers{&m_kernel};
        if (withSelectionServer) {
            // Without the selection server its library still lies in the folder, but it is neither
            // loaded nor registered, so its classes cannot be created.
            m_selection = platform::base::SharedObject(m_modules.Path() + "/libalertis.so");
            ASSERT_TRUE(m_selection.Loaded()) << m_selection.Error();
            servers.push_back(&m_selection);
        }
        for (auto* server : servers) {
            const auto registerServer =
                server->Function<PFN_DllRegisterServer>("DllRegisterServer");
            ASSERT_NE(registerServer, nullptr);
            // Registration writes class entries to the registry; m_registry has been in place
            // since the fixture was built, so they go to the test's own.
            ASSERT_EQ(registerServer(), S_OK);
        }
    }

    // Members are destroyed in reverse order: first the two libraries, then the folder their files
    // lie in, and the registry last.
    PrivateRegistry m_registry;
    ScratchFolder m_modules{"mapmodel-application-modules"};
    platform::base::SharedObject m_kernel;
    platform::base::SharedObject m_selection;
};

// The sample map located by a Locator for an ExtMapPresenter, as an application opens its maps:
// a root folder whose one map folder is the sample map, with the town and street presenters.
class MapModelOfThePresenter : public RegisteredKernel {
protected:
    void Open(bool withSelectionServer = true, bool withCoordinateLibrary = true) {
        Register(withSelectionServer, withCoordinateLibrary);
        std::filesystem::create_directory_symlink(kSampleMapFolder, m_root.Path() + "/sample.geo");
        // The stream is a temporary, so the settings are written out and closed before the locator
        // reads the folder. They name the two layer presenters, which is why the searches below
        // expect the layers Town and Street.
        std::ofstream(m_root.Path() + "/cartavi.cfg")
            << "[Locator]\r\nLayerPresenter0=TOWN\r\nLayerPresenter1=STREET\r\n";
        ASSERT_EQ(CoCreateInstance(CLSID_ExtMapPresenter, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IMapPresenter, m_presenter.PutVoid()),
                  S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_Locator, nullptr, CLSCTX_INPROC_SERVER, IID_ILocator,
                                   m_locator.PutVoid()),
                  S_OK);
        const Bstr root(m_root.Path());
        // Initialize makes the locator fill the presenter with the maps it finds under the root;
        // the model is then fetched back from the presenter, as the locator does not return it
        // here.
        ASSERT_EQ(m_locator->Initialize(m_presenter.Get(), root.Get()), S_OK);
        ComPtr<IMapPresenterManager> manager;
        ASSERT_EQ(m_presenter->QueryInterface(IID_IMapPresenterManager, manager.PutVoid()), S_OK);
        ComPtr<IEnumUnknown> maps;
        ASSERT_EQ(manager->EnumMapModels(maps.ReleaseAndGetAddressOf()), S_OK);
        IUnknown* first = nullptr;
        ULONG fetched = 0;
        ASSERT_EQ(maps->Next(1, &first, &fetched), S_OK);
        ComPtr<IUnknown> held;
        // Next has already counted a reference for the caller. Attach takes it over without adding
        // another, so it is released once, at the end of Open.
        held.Attach(first);
        ASSERT_EQ(held->QueryInterface(IID_IMapModel, m_model.PutVoid()), S_OK);
    }
    // The model's interfaces go before Finalize, and the locator and presenter after it. All of
    // them must be gone before the base fixture is destroyed, because their code lies in the
    // library that m_kernel holds. The locator is null when Open stopped early.
    void TearDown() override {
        m_commando = nullptr;
        m_model = nullptr;
        if (m_locator != nullptr) {
            m_locator->Finalize();
        }
        m_locator = nullptr;
        m_presenter = nullptr;
    }

    ScratchFolder m_root{"mapmodel-application-root"};
    ComPtr<IMapPresenter> m_presenter;
    ComPtr<ILocator> m_locator;
    ComPtr<IMapModel> m_model;
    ComPtr<IMapCommando> m_commando;
};

TEST_F(MapModelOfThePresenter, AnswersTheMapWideSearchesOverItsLayers) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(m_model->QueryInterface(IID_IMapCommando, m_commando.PutVoid()), S_OK);

    // Nearest to Berlin: one record per layer, Berlin nearer than Potsdam.
    const POINT berlin = MapUnits('b');
    // The count of 2 holds for each layer and not for the whole map, so two layers with two hits
    // each are expected.
    Variant nearest;
    ASSERT_EQ(m_commando->NearestSearch(cfMERCATOR, berlin, 2, &nearest.v), S_OK);
    const auto hits = Hits(nearest.v);
    ASSERT_EQ(hits.size(), 2U);
    const LayerHits* towns = Layer(hits, "Town");
    ASSERT_NE(towns, nullptr);
    ASSERT_EQ(towns->handles.size(), 2U);
    ASSERT_EQ(towns->distances.size(), 2U);
    // The town hits carry their names and positions: Berlin the nearer, Potsdam the other.
    std::vector<std::string> names;
    std::vector<POINT> positions;
    for (const auto& [high, low] : towns->handles) {
        Bstr description;
        // The handle set gives the low part as a ULONG and this method takes a LONG; the cast
        // keeps the bits. The pair identifies the hit within its layer only, so the layer model
        // goes along with it.
        EXPECT_EQ(m_commando->GetDescription(towns->model.Get(), high, static_cast<LONG>(low), 0,
                                             description.Put()),
                  S_OK);
        names.push_back(description.Text());
        POINT at{-1, -1};
        EXPECT_EQ(
            m_commando->GetReferencePoint(towns->model.Get(), high, static_cast<LONG>(low), &at),
            S_OK);
        positions.push_back(at);
    }
    // The test does not rely on the order of the two hits: the nearer one is picked by its
    // distance, and names and positions use the same index. With equal distances the strict
    // comparison below fails.
    const size_t nearerTown = towns->distances[0] <= towns->distances[1] ? 0 : 1;
    EXPECT_LT(towns->distances[nearerTown], towns->distances[1 - nearerTown]);
    EXPECT_NE(names[nearerTown].find("Berlin"), std::string::npos) << names[nearerTown];
    EXPECT_NE(names[1 - nearerTown].find("Potsdam"), std::string::npos) << names[1 - nearerTown];
    // One sketch unit is 4.809543 map units, so a tolerance of 10 is about two units of the
    // sketch.
    EXPECT_NEAR(positions[nearerTown].x, berlin.x, 10);
    EXPECT_NEAR(positions[nearerTown].y, berlin.y, 10);
    // Of the streets the nearer one meets at Berlin's node: Hauptstraße or Friedrichstraße.
    const LayerHits* streets = Layer(hits, "Street");
    ASSERT_NE(streets, nullptr);
    ASSERT_EQ(streets->handles.size(), 2U);
    ASSERT_EQ(streets->distances.size(), 2U);
    // As with the towns, the index of the nearer street is worked out and not assumed to be 0.
    const size_t nearer = streets->distances[0] <= streets->distances[1] ? 0 : 1;
    Bstr street;
    EXPECT_EQ(m_commando->GetDescription(streets->model.Get(), streets->handles[nearer].first,
                                         static_cast<LONG>(streets->handles[nearer].second), 0,
                                         street.Put()),
              S_OK);
    // Both names are compared only up to the letter before ß, so the check does not depend on how
    // that letter is encoded.
    EXPECT_TRUE(street.Text().find("Hauptstra") != std::string::npos ||
                street.Text().find("Friedrichstra") != std::string::npos)
        << street.Text();
    POINT at{-1, -1};
    EXPECT_EQ(m_commando->GetReferencePoint(streets->model.Get(), streets->handles[nearer].first,
                                            static_cast<LONG>(streets->handles[nearer].second),
                                            &at),
              S_OK);
    // The point started at -1, so another value shows that the call wrote a position.
    EXPECT_NE(at.x, -1);

    // The towns in an ellipse around Berlin, whichever corners of its rectangle come first.
    for (const RECT& box : {RECT{berlin.x - 200, berlin.y + 200, berlin.x + 200, berlin.y - 200},
                            RECT{berlin.x + 200, berlin.y - 200, berlin.x - 200, berlin.y + 200}}) {
        Variant ellipse;
        ASSERT_EQ(m_commando->EllipseSearch(cfMERCATOR, box, &ellipse.v), S_OK);
        const auto inEllipse = Hits(ellipse.v);
        const LayerHits* ellipseTowns = Layer(inEllipse, "Town");
        ASSERT_NE(ellipseTowns, nullptr);
        // Exactly one hit: an ellipse reaching 200 units to each side takes in Berlin and leaves
        // Potsdam out. The handle must be the one the nearest search gave for Berlin.
        ASSERT_EQ(ellipseTowns->handles.size(), 1U);
        EXPECT_EQ(ellipseTowns->handles[0], towns->handles[nearerTown]);
    }

    // Around Rødby a rectangle and a free polygon of five corners find the same street.
    const POINT t = MapUnits('t');
    const POINT u = MapUnits('u');
    // The shape covers both nodes with 100 units to spare on each side. Map units grow to the
    // north, so the top is the larger y.
    const LONG left = std::min(t.x, u.x) - 100;
    const LONG right = std::max(t.x, u.x) + 100;
    const LONG top = std::max(t.y, u.y) + 100;
    const LONG bottom = std::min(t.y, u.y) - 100;
    POINT rectangle[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    // The same rectangle with one more corner pushed 50 units out to the right at half height. It
    // contains the whole rectangle, so what the rectangle finds must be found here too.
    POINT pentagon[5] = {{left, top},
                         {right, top},
                         {right + 50, (top + bottom) / 2},
                         {right, bottom},
                         {left, bottom}};
    for (auto [corners, count] : {std::pair<POINT*, LONG>{rectangle, 4}, {pentagon, 5}}) {
        Variant found;
        ASSERT_EQ(m_commando->PolygonSearch(cfMERCATOR, corners, count, &found.v), S_OK) << count;
        const auto inPolygon = Hits(found.v);
        const LayerHits* inStreets = Layer(inPolygon, "Street");
        ASSERT_NE(inStreets, nullptr) << count;
        std::vector<std::string> streetNames;
        for (const auto& [high, low] : inStreets->handles) {
            Bstr description;
            // The result is not checked: a description that cannot be read stays empty and does
            // not match the name looked for.
            m_commando->GetDescription(inStreets->model.Get(), high, static_cast<LONG>(low), 0,
                                       description.Put());
            streetNames.push_back(description.Text());
        }
        // Other streets may lie in the shape as well; it is enough that one of the names matches.
        bool vestergade = false;
        for (const std::string& name : streetNames) {
            vestergade = vestergade || name.find("Vestergade") != std::string::npos;
        }
        EXPECT_TRUE(vestergade) << count << " corners";
    }
}

// The sample map lies at the western edge of the map units, so a wide shape around Berlin
// reaches beyond it: the town layer and the map-wide search still find Berlin in it.
TEST_F(MapModelOfThePresenter, AWideShapeAroundBerlinFindsBerlin) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(m_model->QueryInterface(IID_IMapCommando, m_commando.PutVoid()), S_OK);
    ComPtr<IEnumUnknown> towns;
    // Giving the class id limits the list to town models, so its first entry is the town layer.
    ASSERT_EQ(m_model->EnumLayerModels(CLSID_TownModel, nullptr, towns.ReleaseAndGetAddressOf()),
              S_OK);
    IUnknown* first = nullptr;
    // The count pointer may be null because a single item is asked for; S_OK alone then says that
    // it was delivered.
    ASSERT_EQ(towns->Next(1, &first, nullptr), S_OK);
    ComPtr<IUnknown> townLayer;
    townLayer.Attach(first);
    ComPtr<ILayerGeoSearch> search;
    ASSERT_EQ(townLayer->QueryInterface(IID_ILayerGeoSearch, search.PutVoid()), S_OK);

    const POINT berlin = MapUnits('b');
    Variant nearest;
    ASSERT_EQ(search->NearestSearch(berlin, 1, &nearest.v), S_OK);
    // A layer's own search answers with a different table from the map-wide one: one record per
    // hit, with the high and low part of the handle as fields 0 and 1. Hits cannot read it, hence
    // the helpers below.
    ASSERT_EQ(Records(nearest.v), 1);
    const auto handleOf = [](const VARIANT& table, LONG row) {
        VARIANT high = Cell(table, 0, row);
        VARIANT low = Cell(table, 1, row);
        // Both parts are converted in place to LONG, so handles from different searches compare
        // equal whatever integer type the tables use.
        VariantChangeType(&high, &high, 0, VT_I4);
        VariantChangeType(&low, &low, 0, VT_I4);
        return std::pair<LONG, LONG>{high.lVal, low.lVal};
    };
    const auto berlinHandle = handleOf(nearest.v, 0);
    const auto contains = [&](const VARIANT& table) {
        // The type is tested before Records looks at the array, so a search that answered without
        // a table counts as not containing Berlin.
        for (LONG row = 0; table.vt == (VT_ARRAY | VT_VARIANT) && row < Records(table); ++row) {
            if (handleOf(table, row) == berlinHandle) {
                return true;
            }
        }
        return false;
    };

    // The smallest shape serves as the plain case; the two large ones must reach over the western
    // edge.
    for (const LONG half : {2000L, 200000L, 400000L}) {
        const RECT box{berlin.x - half, berlin.y + half, berlin.x + half, berlin.y - half};
        // Guards the test itself: if the sample map moved east, the large shapes would no longer
        // cross -20015087 and the case would pass without testing anything.
        ASSERT_TRUE(half < 200000 || box.left < -20015087) << "the shape stays inside the edge";
        Variant ellipse;
        EXPECT_EQ(search->EllipseSearch(box, &ellipse.v), S_OK) << half;
        EXPECT_TRUE(contains(ellipse.v)) << "ellipse of " << half;
        POINT rectangle[4] = {{box.left, box.top},
                              {box.right, box.top},
                              {box.right, box.bottom},
                              {box.left, box.bottom}};
        Variant inRectangle;
        EXPECT_EQ(search->PolygonSearch(rectangle, 4, &inRectangle.v), S_OK) << half;
        EXPECT_TRUE(contains(inRectangle.v)) << "rectangle of " << half;
        POINT pentagon[5] = {{box.left, box.top},
                             {box.right, box.top},
                             {box.right + half / 2, berlin.y},
                             {box.right, box.bottom},
                             {box.left, box.bottom}};
        Variant inPentagon;
        EXPECT_EQ(search->PolygonSearch(pentagon, 5, &inPentagon.v), S_OK) << half;
        EXPECT_TRUE(contains(inPentagon.v)) << "pentagon of " << half;

        Variant mapWide;
        ASSERT_EQ(m_commando->EllipseSearch(cfMERCATOR, box, &mapWide.v), S_OK) << half;
        const auto mapWideHits = Hits(mapWide.v);
        const LayerHits* inTowns = Layer(mapWideHits, "Town");
        ASSERT_NE(inTowns, nullptr) << half;
        bool found = false;
        for (const auto& [high, low] : inTowns->handles) {
            // The map-wide handle has an unsigned low part and the layer's table a signed one, so
            // it is cast before the comparison.
            found = found ||
                    (high == berlinHandle.first && static_cast<LONG>(low) == berlinHandle.second);
        }
        EXPECT_TRUE(found) << "map-wide ellipse of " << half;
    }
}

TEST_F(MapModelOfThePresenter, WithoutTheSelectionServerASearchFailsNamingIt) {
    ASSERT_NO_FATAL_FAILURE(Open(false));
    ASSERT_EQ(m_model->QueryInterface(IID_IMapCommando, m_commando.PutVoid()), S_OK);
    Variant nearest;
    // The hits are handed out as handle sets of the selection server, so a search cannot build its
    // answer without it, even though the maps themselves opened.
    EXPECT_TRUE(FAILED(m_commando->NearestSearch(cfMERCATOR, MapUnits('b'), 2, &nearest.v)));
    const fixtures::ThreadError error = fixtures::TakeThreadError();
    EXPECT_NE(error.description.find(u"Alertis.HandleSet"), std::u16string::npos);
}

// An installation without the coordinate library: what needs no conversion still answers, and
// what needs one fails with a text naming the missing library, instead of a search at points of
// another format or a position described at distance 0.
TEST_F(MapModelOfThePresenter, WithoutTheCoordinateLibraryWhatNeedsItFailsNamingIt) {
    ASSERT_NO_FATAL_FAILURE(Open(true, false));
    ASSERT_EQ(m_model->QueryInterface(IID_IMapCommando, m_commando.PutVoid()), S_OK);
    const std::string missing = m_modules.Path() + "/libgridmar.so is missing";
    const POINT berlin = MapUnits('b');
    Variant inMapUnits;
    // The point is already in map units, so nothing is converted and the search succeeds without
    // the library.
    EXPECT_EQ(m_commando->NearestSearch(cfMERCATOR, berlin, 2, &inMapUnits.v), S_OK);

    (void)fixtures::TakeThreadError();
    Variant geographic;
    EXPECT_TRUE(
        FAILED(m_commando->NearestSearch(cfGEODECIMAL, POINT{1340000, 5250000}, 2, &geographic.v)));
    // An error left from earlier calls was taken before the search, so this text can only come
    // from the search itself.
    fixtures::ThreadError error = fixtures::TakeThreadError();
    EXPECT_NE(Narrow(error.description).find("cannot be converted"), std::string::npos)
        << Narrow(error.description);
    EXPECT_NE(Narrow(error.description).find(missing), std::string::npos)
        << Narrow(error.description);

    ComPtr<IEnumUnknown> layers;
    ASSERT_EQ(m_model->EnumLayerModels(GUID_NULL, nullptr, layers.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<ITownModel2> town;
    IUnknown* item = nullptr;
    // A null class id lists every layer; the loop asks each for the town interface and ends at the
    // first that has it. Held releases each item at the end of its pass.
    while (!town && layers->Next(1, &item, nullptr) == S_OK) {
        ComPtr<IUnknown> held;
        held.Attach(item);
        held->QueryInterface(IID_ITownModel2, town.PutVoid());
    }
    ASSERT_TRUE(town);
    // The odd start value -7 shows whether the failed call wrote an answer: a distance of 0 would
    // look like a real measurement.
    LONG distanceTown = -7;
    ECompassDirection directionTown = ecdNorth;
    Bstr postcode;
    Bstr main;
    Bstr sub;
    Bstr countryTown;
    POINT townPoint{-7, -7};
    LONG distanceStreet = -7;
    ECompassDirection directionStreet = ecdNorth;
    Bstr street;
    Bstr countryStreet;
    POINT streetPoint{-7, -7};
    // The point lies 40 and 30 units beside Berlin, 50 in a straight line, so the description
    // needs a real distance.
    const POINT beside{berlin.x + 40, berlin.y + 30};
    EXPECT_EQ(town->get_LocationDescription(
                  beside, 15, 255, &distanceTown, &directionTown, postcode.Put(), main.Put(),
                  sub.Put(), countryTown.Put(), &townPoint, &distanceStreet, &directionStreet,
                  street.Put(), countryStreet.Put(), &streetPoint),
              E_FAIL);
    // The failure must leave the caller's value alone.
    EXPECT_EQ(distanceTown, -7) << "no distance is answered";
    error = fixtures::TakeThreadError();
    EXPECT_NE(Narrow(error.description).find("distances cannot be measured"), std::string::npos)
        << Narrow(error.description);
    EXPECT_NE(Narrow(error.description).find(missing), std::string::npos)
        << Narrow(error.description);
}

// An object of an application's own that aggregates the registered map model: its IPersist is
// its own, every other interface the model's; it counts the references itself and holds the
// model's inner IUnknown.
class OuterObject final : public IPersist {
public:
    // Follows the COM rules for an outer object: IUnknown and IPersist are its own, everything
    // else is passed to the inner object, and an interface obtained that way counts on this object
    // again.
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        if (riid == IID_IUnknown || riid == IID_IPersist) {
            *ppv = static_cast<IPersist*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        // While the model is still being created m_inner is null, so a request arriving then is
        // answered with E_NOINTERFACE.
        return m_inner != nullptr ? m_inner->QueryInterface(riid, ppv) : E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    // Reaching 0 deletes nothing, because the object lives on the stack of the test; the count is
    // there to be checked.
    ULONG Release() override { return --m_refs; }
    HRESULT GetClassID(CLSID* id) override {
        *id = CLSID_NULL;
        return S_OK;
    }

    // Starts at 1 for the test itself, which therefore expects 1 whenever no interface of the
    // model is held.
    ULONG m_refs = 1;
    // The model's own IUnknown, which does not delegate. Holding it keeps the model alive without
    // counting on this object.
    ComPtr<IUnknown> m_inner;
};

TEST_F(RegisteredKernel, AnOuterObjectAggregatesTheMapModel) {
    ASSERT_NO_FATAL_FAILURE(Register(true));
    OuterObject outer;
    ComPtr<IMapModel> refused;
    // An object created for an outer one must be asked for IUnknown, because only the inner
    // IUnknown controls its life; a request for any other interface is refused.
    EXPECT_EQ(CoCreateInstance(CLSID_ExtMapModel, &outer, CLSCTX_INPROC_SERVER, IID_IMapModel,
                               refused.PutVoid()),
              E_INVALIDARG);
    EXPECT_EQ(refused, nullptr);
    ASSERT_EQ(CoCreateInstance(CLSID_ExtMapModel, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               outer.m_inner.PutVoid()),
              S_OK);
    ASSERT_NE(outer.m_inner, nullptr);
    EXPECT_EQ(outer.m_refs, 1U) << "the model's creation counts on the outer object";

    {
        // The model's interfaces count on the outer object and answer for it.
        ComPtr<IMapCommando> commando;
        // The inner block ends the life of every pointer taken here, so the count after it shows
        // whether all references came back. On the way it rises by one with each interface: 2 for
        // commando, 3 for model.
        ASSERT_EQ(outer.QueryInterface(IID_IMapCommando, commando.PutVoid()), S_OK);
        EXPECT_EQ(outer.m_refs, 2U);
        ComPtr<IMapModel> model;
        ASSERT_EQ(commando->QueryInterface(IID_IMapModel, model.PutVoid()), S_OK);
        EXPECT_EQ(outer.m_refs, 3U);
        ComPtr<IMapModelManager> manager;
        EXPECT_EQ(model->QueryInterface(IID_IMapModelManager, manager.PutVoid()), S_OK);
        ComPtr<IUnknown> identity;
        ASSERT_EQ(model->QueryInterface(IID_IUnknown, identity.PutVoid()), S_OK);
        // Asked through the model, the identity is the outer object: to a client the two are one
        // object.
        EXPECT_EQ(identity.Get(), static_cast<IUnknown*>(&outer));
        ComPtr<IPersist> outerOwn;
        EXPECT_EQ(commando->QueryInterface(IID_IPersist, outerOwn.PutVoid()), S_OK);
        // IPersist reaches the outer object too, although the request went to an interface of the
        // model.
        EXPECT_EQ(outerOwn.Get(), static_cast<IPersist*>(&outer));

        // The aggregated model works as one created alone.
        const Bstr path(kSampleMapFolder);
        EXPECT_EQ(model->put_Path(path.Get()), S_OK);
        RECT total{};
        EXPECT_EQ(model->get_TotalRect(&total), S_OK);
        EXPECT_LT(total.left, total.right);
        Variant nothing;
        // No layer model has been inserted into this map, so there is nothing to search: S_FALSE
        // and not a failure.
        EXPECT_EQ(commando->NearestSearch(cfMERCATOR, MapUnits('b'), 1, &nothing.v), S_FALSE);
    }
    EXPECT_EQ(outer.m_refs, 1U) << "every reference the model's interfaces took is given back";

    // The inner IUnknown counts the model's own references: its last release ends the model.
    IUnknown* inner = outer.m_inner.Get();
    ComPtr<IUnknown> innerIdentity;
    // The inner IUnknown is the exception to the delegation: it answers for IUnknown with itself,
    // and the count of the outer object stays at 1.
    ASSERT_EQ(inner->QueryInterface(IID_IUnknown, innerIdentity.PutVoid()), S_OK);
    EXPECT_EQ(innerIdentity.Get(), inner);
    EXPECT_EQ(outer.m_refs, 1U);
    // The second pointer goes first, so that clearing m_inner is the last release and must destroy
    // the model.
    innerIdentity = nullptr;
    outer.m_inner = nullptr;
    const auto canUnload = m_kernel.Function<PFN_DllCanUnloadNow>("DllCanUnloadNow");
    ASSERT_NE(canUnload, nullptr);
    // The library answers S_OK only when none of its objects is left, which makes this a check
    // that the model is really gone.
    EXPECT_EQ(canUnload(), S_OK) << "the model outlived its inner IUnknown";
}

// The map control of the registered kernel embedded in a host window of 400 x 300 pixels, as
// an application hosts it; with openMap, the sample map opened through its data dictionary and
// drawn whole.
class ControlOfTheRegisteredKernel : public RegisteredKernel {
protected:
    // withTransformClass false: the registry cannot give the view its coordinate
    // transformation (the class's server entry removed after registering).
    void Embed(bool openMap, bool withTransformClass = true) {
        Register(true);
        if (!withTransformClass) {
            // A class id in text form takes 38 characters and the final zero, so 40 is enough.
            char16_t clsid[40] = {};
            StringFromGUID2(CLSID_Transform, clsid, 40);
            const std::u16string key = u"CLSID\\" + std::u16string(clsid) + u"\\InprocServer32";
            // The entry goes after registration, so this one class can no longer be created while
            // the others still can.
            ASSERT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, key.c_str()), ERROR_SUCCESS);
        }
        static const char16_t* const kClass = u"Cartavion.MapModelApplicationTest.Host";
        WNDCLASSW existing;
        // A window class stays registered for the whole process. Later tests find it here, since
        // registering the same name again would fail.
        if (!GetClassInfoW(nullptr, kClass, &existing)) {
            WNDCLASSW wc{};
            wc.lpfnWndProc = &DefWindowProcW;
            wc.lpszClassName = kClass;
            ASSERT_NE(RegisterClassW(&wc), 0);
        }
        m_host = CreateWindowExW(0, kClass, u"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400,
                                 300, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_host, nullptr);
        ASSERT_EQ(CoCreateInstance(CLSID_MapControl, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                   m_ole.PutVoid()),
                  S_OK);
        // The control is used without a client site, so it must get along without a host's
        // services; the parent window and the rectangle come with the verb below.
        ASSERT_EQ(m_ole->SetClientSite(nullptr), S_OK);
        RECT client{};
        GetClientRect(m_host, &client);
        // Activation in place creates the control's window inside the host's client area.
        ASSERT_EQ(m_ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, m_host, &client),
                  S_OK);
        ASSERT_EQ(m_ole->QueryInterface(IID_IMapControl, m_control.PutVoid()), S_OK);
        if (openMap) {
            const Bstr ini(kSampleMapFolder + "/map.ini");
            ASSERT_EQ(m_control->put_DataDictionary(ini.Get()), S_OK);
            ComPtr<INavigate> navigate;
            ASSERT_EQ(m_control->QueryInterface(IID_INavigate, navigate.PutVoid()), S_OK);
            navigate->ZoomTotal(navCHANGE);
        }
        // Set before the first Pump, so the paint messages handled there already run under this
        // setting.
        m_control->put_Interruptable(VARIANT_FALSE);
        Pump();
    }
    static void Pump() {
        MSG msg;
        // The limit ends the loop even if handling a message keeps producing new ones; normally it
        // stops when the queue is empty.
        for (int i = 0; i < 100000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    void TearDown() override {
        // The control is closed while its host window still exists, then released, and the
        // messages left over are handled before the window goes. Either may be null when Embed
        // stopped early.
        if (m_ole != nullptr) {
            m_ole->Close(OLECLOSE_NOSAVE);
        }
        m_control = nullptr;
        m_ole = nullptr;
        Pump();
        if (m_host != nullptr) {
            DestroyWindow(m_host);
        }
    }

    // A top-down 32-bit picture of the size, drawn by draw into a memory context.
    struct Picture {
        int width = 0;
        int height = 0;
        std::vector<uint32_t> pixels;
        // The top byte of a 32-bit pixel carries no colour and can differ between equal pixels, so
        // it is masked out before counting.
        size_t Colours() const {
            std::set<uint32_t> seen;
            for (const uint32_t p : pixels) {
                seen.insert(p & 0xFFFFFF);
            }
            return seen.size();
        }
    };
    // Gives back the pixels drawn, or an empty list when the bitmap could not be made or draw
    // answered false. The tests use the empty list as the sign that nothing was drawn.
    template <typename Draw> static Picture Take(int width, int height, Draw&& draw) {
        Picture picture{width, height, {}};
        HDC memory = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A negative height puts the top row first in memory. With 32 bits per pixel the rows have
        // no padding, so the picture is width times height values in one run.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (dib != nullptr && bits != nullptr) {
            HGDIOBJ previous = SelectObject(memory, dib);
            if (draw(memory)) {
                const auto* p = static_cast<const uint32_t*>(bits);
                // The pixels are copied out here because the memory belongs to the bitmap and goes
                // with it.
                picture.pixels.assign(p, p + static_cast<size_t>(width) * height);
            }
            // The bitmap is taken out of the context first; GDI does not delete one that is still
            // selected.
            SelectObject(memory, previous);
        }
        DeleteObject(dib);
        DeleteDC(memory);
        return picture;
    }

    HWND m_host = nullptr;
    ComPtr<IOleObject> m_ole;
    ComPtr<IMapControl> m_control;
};

TEST_F(ControlOfTheRegisteredKernel, APropertyFrameFindsTheViewsPages) {
    ASSERT_NO_FATAL_FAILURE(Embed(false));
    ComPtr<ISpecifyPropertyPages> pages;
    ASSERT_EQ(m_ole->QueryInterface(IID_ISpecifyPropertyPages, pages.PutVoid()), S_OK);
    CAUUID list{};
    ASSERT_EQ(pages->GetPages(&list), S_OK);
    ASSERT_EQ(list.cElems, 3U);
    // The map view page, the navigation page and the second map view page.
    EXPECT_EQ(list.pElems[0], MakeGuid("94834AFF-29B8-41FC-807C-0AC34EFC97C7"));
    EXPECT_EQ(list.pElems[1], MakeGuid("60FB0B23-4AE0-41F9-9115-3DC68FC5691F"));
    EXPECT_EQ(list.pElems[2], MakeGuid("6D121641-337B-4C14-B347-C1362D184C96"));
    // GetPages allocates the array and leaves it to the caller to free.
    CoTaskMemFree(list.pElems);
}

TEST_F(ControlOfTheRegisteredKernel, DrawsTheMapIntoABitmapAndHandsTheSamePictureAsData) {
    ASSERT_NO_FATAL_FAILURE(Embed(true));
    // The extent a host sets: 400 x 300 pixels of the screen in 0.01 mm.
    HDC screen = GetDC(nullptr);
    const int resolution = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    // An inch is 2540 units of 0.01 mm. At 96 dots per inch, 400 pixels give 10583 and 300 give
    // 7937, with the fraction cut off.
    SIZEL extent{400 * 2540 / resolution, 300 * 2540 / resolution};
    ASSERT_EQ(m_ole->SetExtent(DVASPECT_CONTENT, &extent), S_OK);
    ComPtr<IViewObject2> view;
    ASSERT_EQ(m_ole->QueryInterface(IID_IViewObject2, view.PutVoid()), S_OK);
    SIZEL seen{};
    ASSERT_EQ(view->GetExtent(DVASPECT_CONTENT, -1, nullptr, &seen), S_OK);
    // The extent must come back exactly as it was set, not as a value recalculated from whole
    // pixels.
    EXPECT_EQ(seen.cx, extent.cx);
    EXPECT_EQ(seen.cy, extent.cy);

    const Picture drawn = Take(400, 300, [&](HDC dc) {
        const RECT bounds{0, 0, 400, 300};
        // Any answer but S_OK leaves the picture empty, and the check below ends the test.
        return view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr,
                          nullptr, 0) == S_OK;
    });
    ASSERT_FALSE(drawn.pixels.empty());
    // Background, streets, areas and names: the map, not an empty page.
    EXPECT_GE(drawn.Colours(), 4U);

    ComPtr<IDataObject> data;
    ASSERT_EQ(m_ole->QueryInterface(IID_IDataObject, data.PutVoid()), S_OK);
    FORMATETC bitmapFormat{CF_BITMAP, nullptr, DVASPECT_CONTENT, -1, TYMED_GDI};
    EXPECT_EQ(data->QueryGetData(&bitmapFormat), S_OK);
    STGMEDIUM medium{};
    ASSERT_EQ(data->GetData(&bitmapFormat, &medium), S_OK);
    ASSERT_EQ(medium.tymed, TYMED_GDI);
    BITMAP header{};
    ASSERT_NE(GetObjectW(medium.hBitmap, sizeof header, &header), 0);
    EXPECT_EQ(header.bmWidth, 400);
    EXPECT_EQ(header.bmHeight, 300);
    // The bitmap is copied into the same 32-bit layout as the first picture, so the two can be
    // compared pixel by pixel whatever depth the bitmap has.
    const Picture handed = Take(400, 300, [&](HDC dc) {
        HDC source = CreateCompatibleDC(nullptr);
        HGDIOBJ previous = SelectObject(source, medium.hBitmap);
        const bool copied = BitBlt(dc, 0, 0, 400, 300, source, 0, 0, SRCCOPY) != FALSE;
        // The bitmap is taken out of the context so that releasing the medium can delete it.
        SelectObject(source, previous);
        DeleteDC(source);
        return copied;
    });
    ReleaseStgMedium(&medium);
    // Stops the test when the copy failed and left no pixels, before the loop indexes both lists.
    ASSERT_EQ(handed.pixels.size(), drawn.pixels.size());
    size_t differing = 0;
    for (size_t i = 0; i < drawn.pixels.size(); ++i) {
        differing += (drawn.pixels[i] & 0xFFFFFF) != (handed.pixels[i] & 0xFFFFFF) ? 1 : 0;
    }
    EXPECT_EQ(differing, 0U);

    // The enhanced metafile plays back as the map too.
    FORMATETC metafileFormat{CF_ENHMETAFILE, nullptr, DVASPECT_CONTENT, -1, TYMED_ENHMF};
    // The medium can be used again because the bitmap in it was released above.
    ASSERT_EQ(data->GetData(&metafileFormat, &medium), S_OK);
    ASSERT_EQ(medium.tymed, TYMED_ENHMF);
    const Picture played = Take(400, 300, [&](HDC dc) {
        const RECT bounds{0, 0, 400, 300};
        return PlayEnhMetaFile(dc, medium.hEnhMetaFile, &bounds) != FALSE;
    });
    ReleaseStgMedium(&medium);
    // The metafile is played and not compared pixel by pixel; it only has to show as many colours
    // as a drawn map.
    EXPECT_GE(played.Colours(), 4U);

    // The text format is refused as a format, while the bitmap asked for as an icon is a known
    // format in the wrong aspect and gets a different error.
    FORMATETC text{1, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    EXPECT_EQ(data->QueryGetData(&text), DV_E_FORMATETC);
    FORMATETC icon{CF_BITMAP, nullptr, DVASPECT_ICON, -1, TYMED_GDI};
    EXPECT_EQ(data->GetData(&icon, &medium), DV_E_DVASPECT);
}

// A host's advise sink of the control's data: what each notification brought.
class DataSink final : public ComObject<DataSink, IAdviseSink> {
public:
    // What is kept of a notification is copied out during the call, because the medium belongs to
    // the caller and may be released afterwards.
    struct Heard {
        CLIPFORMAT format;
        DWORD tymed;
        size_t colours; // of a bitmap, else 0
    };
    void OnDataChange(FORMATETC* format, STGMEDIUM* medium) override {
        Heard heard{format->cfFormat, medium->tymed, 0};
        if (medium->tymed == TYMED_GDI) {
            BITMAP header{};
            GetObjectW(medium->hBitmap, sizeof header, &header);
            std::set<uint32_t> seen;
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ previous = SelectObject(dc, medium->hBitmap);
            // Reading single pixels is slow, so only each third one in both directions is looked
            // at: 134 x 100 = 13400 reads for 400 x 300. The number of colours found is therefore
            // a lower bound.
            for (int y = 0; y < header.bmHeight; y += 3) {
                for (int x = 0; x < header.bmWidth; x += 3) {
                    seen.insert(GetPixel(dc, x, y));
                }
            }
            // The bitmap must not stay selected here, since the caller still has to dispose of it.
            SelectObject(dc, previous);
            DeleteDC(dc);
            heard.colours = seen.size();
        }
        m_heard.push_back(heard);
    }
    void OnViewChange(DWORD, LONG) override {}
    void OnRename(IMoniker*) override {}
    void OnSave() override {}
    void OnClose() override {}
    // The pair of calls changes nothing and returns the current count: 1 means that only the
    // test's own pointer is left.
    ULONG References() {
        AddRef();
        return Release();
    }

    std::vector<Heard> m_heard;
};

TEST_F(ControlOfTheRegisteredKernel, TheDataObjectListsItsFormatsAndTellsItsSinksOfNewPictures) {
    ASSERT_NO_FATAL_FAILURE(Embed(true));
    HDC screen = GetDC(nullptr);
    const int resolution = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    SIZEL extent{400 * 2540 / resolution, 300 * 2540 / resolution};
    ASSERT_EQ(m_ole->SetExtent(DVASPECT_CONTENT, &extent), S_OK);
    ComPtr<IDataObject> data;
    ASSERT_EQ(m_ole->QueryInterface(IID_IDataObject, data.PutVoid()), S_OK);

    // The formats it lists are the ones it hands out.
    ComPtr<IEnumFORMATETC> formats;
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, formats.ReleaseAndGetAddressOf()), S_OK);
    FORMATETC listed[4]{};
    ULONG count = 0;
    // Room for four shows that the list ends after three.
    EXPECT_EQ(formats->Next(4, listed, &count), S_FALSE);
    ASSERT_EQ(count, 3U);
    const std::pair<CLIPFORMAT, DWORD> expected[] = {
        {CF_BITMAP, TYMED_GDI}, {CF_ENHMETAFILE, TYMED_ENHMF}, {CF_METAFILEPICT, TYMED_MFPICT}};
    for (ULONG i = 0; i < count; ++i) {
        EXPECT_EQ(listed[i].cfFormat, expected[i].first);
        EXPECT_EQ(listed[i].tymed, expected[i].second);
        EXPECT_EQ(listed[i].dwAspect, DVASPECT_CONTENT);
        STGMEDIUM medium{};
        // Each format is fetched exactly as listed, so an entry the object cannot deliver fails
        // here.
        EXPECT_EQ(data->GetData(&listed[i], &medium), S_OK) << listed[i].cfFormat;
        EXPECT_EQ(medium.tymed, expected[i].second);
        ReleaseStgMedium(&medium);
    }
    EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, formats.ReleaseAndGetAddressOf()), E_NOTIMPL);

    // Three sinks: the picture at once and on every change, no data, and one notice only.
    auto pictures = MakeComObject<DataSink>();
    auto notices = MakeComObject<DataSink>();
    auto once = MakeComObject<DataSink>();
    FORMATETC bitmap{CF_BITMAP, nullptr, DVASPECT_CONTENT, -1, TYMED_GDI};
    FORMATETC metafile{CF_ENHMETAFILE, nullptr, DVASPECT_CONTENT, -1, TYMED_ENHMF};
    DWORD pictureConnection = 0;
    DWORD noticeConnection = 0;
    DWORD onceConnection = 0;
    // ADVF_PRIMEFIRST delivers a picture during DAdvise itself, so this sink has heard one notice
    // before anything changes. The other two wait for the first change.
    ASSERT_EQ(data->DAdvise(&bitmap, ADVF_PRIMEFIRST, pictures.Get(), &pictureConnection), S_OK);
    ASSERT_EQ(data->DAdvise(&metafile, ADVF_NODATA, notices.Get(), &noticeConnection), S_OK);
    ASSERT_EQ(data->DAdvise(&bitmap, ADVF_ONLYONCE, once.Get(), &onceConnection), S_OK);
    EXPECT_NE(pictureConnection, noticeConnection);
    EXPECT_NE(noticeConnection, onceConnection);
    ASSERT_EQ(pictures->m_heard.size(), 1U);
    EXPECT_EQ(pictures->m_heard[0].tymed, TYMED_GDI);
    EXPECT_GE(pictures->m_heard[0].colours, 4U) << "the first picture is not the map";
    EXPECT_TRUE(notices->m_heard.empty());
    EXPECT_TRUE(once->m_heard.empty());

    ComPtr<IEnumSTATDATA> connections;
    ASSERT_EQ(data->EnumDAdvise(connections.ReleaseAndGetAddressOf()), S_OK);
    STATDATA made[4]{};
    count = 0;
    EXPECT_EQ(connections->Next(4, made, &count), S_FALSE);
    ASSERT_EQ(count, 3U);
    EXPECT_EQ(made[0].dwConnection, pictureConnection);
    EXPECT_EQ(made[0].pAdvSink, static_cast<IAdviseSink*>(pictures.Get()));
    EXPECT_EQ(made[1].advf, ADVF_NODATA);
    EXPECT_EQ(made[1].formatetc.cfFormat, CF_ENHMETAFILE);
    EXPECT_EQ(made[2].dwConnection, onceConnection);
    for (ULONG i = 0; i < count; ++i) {
        // The enumerator hands out counted references. If they were kept, the reference counts
        // checked at the end of the test could not come down to 1.
        made[i].pAdvSink->Release();
    }
    // The enumerator is dropped as well, so it cannot keep a sink alive during those checks.
    connections = nullptr;

    // A zoom changes the picture: every sink hears of it, the one-notice sink only once.
    ComPtr<INavigate> navigate;
    ASSERT_EQ(m_control->QueryInterface(IID_INavigate, navigate.PutVoid()), S_OK);
    for (int zoom = 0; zoom < 2; ++zoom) {
        ASSERT_EQ(navigate->Zoom(0.5, navCHANGE), S_OK);
        // Messages left by one zoom are handled before the next, so the two changes are not merged
        // into one notice.
        Pump();
    }
    // One picture from the start and one for each of two zooms make 3; the sink without data heard
    // the 2 zooms, and the single-notice sink 1.
    ASSERT_EQ(pictures->m_heard.size(), 3U);
    EXPECT_EQ(pictures->m_heard[2].format, CF_BITMAP);
    EXPECT_EQ(pictures->m_heard[2].tymed, TYMED_GDI);
    EXPECT_GE(pictures->m_heard[2].colours, 2U);
    ASSERT_EQ(notices->m_heard.size(), 2U);
    EXPECT_EQ(notices->m_heard[0].format, CF_ENHMETAFILE);
    // ADVF_NODATA still names the format, but the medium arrives empty.
    EXPECT_EQ(notices->m_heard[0].tymed, TYMED_NULL);
    ASSERT_EQ(once->m_heard.size(), 1U);
    EXPECT_EQ(once->m_heard[0].tymed, TYMED_GDI);
    // The connection ended by itself after its one notice, so its number is no longer known.
    EXPECT_EQ(data->DUnadvise(onceConnection), OLE_E_NOCONNECTION) << "a used-up connection ended";

    // A connection ended hears nothing more; the others still do.
    EXPECT_EQ(data->DUnadvise(pictureConnection), S_OK);
    EXPECT_EQ(data->DUnadvise(pictureConnection), OLE_E_NOCONNECTION);
    // Ending a connection must release the sink at once and not only when the control closes.
    EXPECT_EQ(pictures->References(), 1U) << "the ended connection keeps its sink";
    ASSERT_EQ(navigate->Zoom(2.0, navCHANGE), S_OK);
    Pump();
    // The third zoom leaves this sink at 3, while the one still connected goes from 2 to 3.
    EXPECT_EQ(pictures->m_heard.size(), 3U);
    EXPECT_EQ(notices->m_heard.size(), 3U);

    // Formats it cannot hand out and missing sinks are refused.
    FORMATETC text{1, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    DWORD refused = 7;
    EXPECT_EQ(data->DAdvise(&text, 0, notices.Get(), &refused), DV_E_FORMATETC);
    // The start value 7 shows that the refusal itself set the connection number to 0.
    EXPECT_EQ(refused, 0U);
    EXPECT_EQ(data->DAdvise(&bitmap, 0, nullptr, &refused), E_POINTER);

    // Closing the control lets go of the sinks still connected.
    EXPECT_GT(notices->References(), 1U);
    ASSERT_EQ(m_ole->Close(OLECLOSE_NOSAVE), S_OK);
    EXPECT_EQ(notices->References(), 1U);
}

TEST_F(ControlOfTheRegisteredKernel, WithoutAMapAPrintAndAPictureFail) {
    ASSERT_NO_FATAL_FAILURE(Embed(false));
    HDC page = CreatePageDC(platform::gdi::PageKind::Printer, 400, 300, 300);
    ASSERT_NE(page, nullptr);
    // Starts as true, so the false checked below must be the answer of PrintMap.
    VARIANT_BOOL printed = VARIANT_TRUE;
    // PrintMap takes the device context as a LONG; the handle goes through intptr_t because it
    // cannot be cast directly to a narrower integer.
    m_control->PrintMap(static_cast<LONG>(reinterpret_cast<intptr_t>(page)), 0, 0, 400, 300,
                        &printed);
    EXPECT_EQ(printed, VARIANT_FALSE);
    DeleteDC(page);
    ComPtr<IDataObject> data;
    ASSERT_EQ(m_ole->QueryInterface(IID_IDataObject, data.PutVoid()), S_OK);
    FORMATETC bitmapFormat{CF_BITMAP, nullptr, DVASPECT_CONTENT, -1, TYMED_GDI};
    STGMEDIUM medium{};
    EXPECT_TRUE(FAILED(data->GetData(&bitmapFormat, &medium)));
}

// A view that could not create its coordinate transformation is still made and opens its map,
// but it draws no picture: the draw, the picture data and the print fail, and the draw's error
// names what is missing, instead of an empty picture handed out as the map.
TEST_F(ControlOfTheRegisteredKernel, WithoutItsTransformTheMapIsNotDrawnAndTheErrorSaysWhy) {
    ASSERT_NO_FATAL_FAILURE(Embed(true, false));
    ComPtr<IViewObject2> view;
    ASSERT_EQ(m_ole->QueryInterface(IID_IViewObject2, view.PutVoid()), S_OK);
    (void)fixtures::TakeThreadError();
    // Starts as success, so the failure checked below proves that Draw was called and refused.
    HRESULT drawn = S_OK;
    const Picture picture = Take(400, 300, [&](HDC dc) {
        const RECT bounds{0, 0, 400, 300};
        drawn = view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr,
                           nullptr, 0);
        return SUCCEEDED(drawn);
    });
    EXPECT_TRUE(FAILED(drawn));
    EXPECT_TRUE(picture.pixels.empty());
    // Taken straight after the drawing, before a later call can replace the error of this thread.
    const fixtures::ThreadError error = fixtures::TakeThreadError();
    ASSERT_TRUE(error.present);
    EXPECT_NE(Narrow(error.description)
                  .find("coordinate transformation (class Transform) cannot be created"),
              std::string::npos)
        << Narrow(error.description);

    ComPtr<IDataObject> data;
    ASSERT_EQ(m_ole->QueryInterface(IID_IDataObject, data.PutVoid()), S_OK);
    FORMATETC bitmapFormat{CF_BITMAP, nullptr, DVASPECT_CONTENT, -1, TYMED_GDI};
    STGMEDIUM medium{};
    // The picture as data must fail like the drawing: a bitmap handed out here would pass for the
    // map.
    EXPECT_TRUE(FAILED(data->GetData(&bitmapFormat, &medium)));
    HDC page = CreatePageDC(platform::gdi::PageKind::Printer, 400, 300, 300);
    ASSERT_NE(page, nullptr);
    VARIANT_BOOL printed = VARIANT_TRUE;
    m_control->PrintMap(static_cast<LONG>(reinterpret_cast<intptr_t>(page)), 0, 0, 400, 300,
                        &printed);
    EXPECT_EQ(printed, VARIANT_FALSE);
    DeleteDC(page);
}

// Does nothing with the notices; it is only something the control can connect to, so that a cookie
// comes back.
class PropertySink final : public ComObject<PropertySink, IPropertyNotifySink> {
public:
    HRESULT OnChanged(LONG) override { return S_OK; }
    HRESULT OnRequestEdit(LONG) override { return S_OK; }
};

TEST_F(ControlOfTheRegisteredKernel, QuickActivationAndClassInformation) {
    ASSERT_NO_FATAL_FAILURE(Embed(false));
    ComPtr<IQuickActivate> quick;
    ASSERT_EQ(m_ole->QueryInterface(IID_IQuickActivate, quick.PutVoid()), S_OK);
    auto sink = MakeComObject<PropertySink>();
    QACONTAINER container{};
    // Both structures state their own size, which the control checks before reading them; the call
    // with a size of 4 further down is refused.
    container.cbSize = sizeof container;
    container.pPropertyNotifySink = sink.Get();
    QACONTROL answer{};
    answer.cbSize = sizeof answer;
    ASSERT_EQ(quick->QuickActivate(&container, &answer), S_OK);
    EXPECT_EQ(answer.dwMiscStatus, 131473U);
    EXPECT_EQ(answer.dwViewStatus, VIEWSTATUS_SOLIDBKGND | VIEWSTATUS_OPAQUE);
    // A property sink was given and is connected, so its cookie is not 0; no event sink was given,
    // so that cookie stays 0.
    EXPECT_NE(answer.dwPropNotifyCookie, 0U);
    EXPECT_EQ(answer.dwEventCookie, 0U);
    container.cbSize = 4;
    EXPECT_EQ(quick->QuickActivate(&container, &answer), E_INVALIDARG);

    ComPtr<IProvideClassInfo2> info;
    ASSERT_EQ(m_ole->QueryInterface(IID_IProvideClassInfo2, info.PutVoid()), S_OK);
    GUID source{};
    EXPECT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
    EXPECT_EQ(source, IID_IMapControlEvents);
    EXPECT_EQ(info->GetGUID(7, &source), E_INVALIDARG);
    // The class's type information, as a host walks it to find the event interface.
    ComPtr<ITypeInfo> type;
    ASSERT_EQ(info->GetClassInfo(type.ReleaseAndGetAddressOf()), S_OK);
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(type->GetTypeAttr(&attributes), S_OK);
    EXPECT_EQ(attributes->typekind, TKIND_COCLASS);
    EXPECT_EQ(attributes->guid, CLSID_MapControl);
    // The count is copied because the attributes belong to the type information and must not be
    // read after they are released.
    const WORD implemented = attributes->cImplTypes;
    type->ReleaseTypeAttr(attributes);
    GUID sourceFound = GUID_NULL;
    GUID defaultFound = GUID_NULL;
    // Among the interfaces marked as default there is one the control implements and one it calls;
    // the source flag tells them apart, and each id lands in its own variable.
    for (UINT i = 0; i < implemented; ++i) {
        INT flags = 0;
        HREFTYPE reference = 0;
        ComPtr<ITypeInfo> part;
        ASSERT_EQ(type->GetImplTypeFlags(i, &flags), S_OK);
        // An implemented interface is reached in two steps: the index gives a reference, and the
        // reference gives the type information.
        ASSERT_EQ(type->GetRefTypeOfImplType(i, &reference), S_OK);
        ASSERT_EQ(type->GetRefTypeInfo(reference, part.ReleaseAndGetAddressOf()), S_OK);
        TYPEATTR* partAttributes = nullptr;
        ASSERT_EQ(part->GetTypeAttr(&partAttributes), S_OK);
        if ((flags & IMPLTYPEFLAG_FDEFAULT) != 0) {
            ((flags & IMPLTYPEFLAG_FSOURCE) != 0 ? sourceFound : defaultFound) =
                partAttributes->guid;
        }
        part->ReleaseTypeAttr(partAttributes);
    }
    EXPECT_EQ(sourceFound, IID_IMapControlEvents);
    EXPECT_EQ(defaultFound, IID_IMapControl);
    Bstr name;
    Bstr description;
    // MEMBERID_NIL asks for the name and description of the class itself and not of one of its
    // members.
    ASSERT_EQ(type->GetDocumentation(MEMBERID_NIL, name.Put(), description.Put(), nullptr, nullptr),
              S_OK);
    EXPECT_EQ(name.Text(), "mapControl");
    // rfind with position 0 can match only at the very start, so this tests a prefix.
    EXPECT_EQ(description.Text().rfind("Cartavion5.Kernel.MapControl", 0), 0U)
        << description.Text();

    // The in-place interfaces belong to one object with the control's window.
    ComPtr<IOleInPlaceActiveObject> active;
    ASSERT_EQ(m_ole->QueryInterface(IID_IOleInPlaceActiveObject, active.PutVoid()), S_OK);
    ComPtr<IOleInPlaceObjectWindowless> windowless;
    ASSERT_EQ(m_ole->QueryInterface(IID_IOleInPlaceObjectWindowless, windowless.PutVoid()), S_OK);
    HWND first = nullptr;
    HWND second = nullptr;
    EXPECT_EQ(active->GetWindow(&first), S_OK);
    EXPECT_EQ(windowless->GetWindow(&second), S_OK);
    EXPECT_EQ(first, second);
    // Two windows that are both null would also be equal, so the handle itself is checked as well.
    EXPECT_NE(first, nullptr);
    ComPtr<IViewObjectEx> viewEx;
    ASSERT_EQ(m_ole->QueryInterface(IID_IViewObjectEx, viewEx.PutVoid()), S_OK);
    const RECT bounds{0, 0, 100, 50};
    DWORD hit = 99;
    // The right and bottom edges do not belong to the rectangle: 99, 49 is the last point inside,
    // and x = 100 is already outside. Both calls succeed; the answer is in hit, which starts at 99
    // to show that it was written.
    EXPECT_EQ(viewEx->QueryHitPoint(DVASPECT_CONTENT, &bounds, POINT{99, 49}, 0, &hit), S_OK);
    EXPECT_EQ(hit, HITRESULT_HIT);
    EXPECT_EQ(viewEx->QueryHitPoint(DVASPECT_CONTENT, &bounds, POINT{100, 10}, 0, &hit), S_OK);
    EXPECT_EQ(hit, HITRESULT_OUTSIDE);
    ComPtr<IOleControl> control;
    ASSERT_EQ(m_ole->QueryInterface(IID_IOleControl, control.PutVoid()), S_OK);
    CONTROLINFO keys{};
    EXPECT_EQ(control->GetControlInfo(&keys), S_OK);
    // The control announces no accelerator keys, so a host has none to pass on.
    EXPECT_EQ(keys.cAccel, 0);
}

} // namespace
