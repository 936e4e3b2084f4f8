// The kernel's map as an application shows it: the locator on a map presenter of its own,
// and the map control embedded in a window, opened on the sample map through its data
// dictionary and drawn into a bitmap, with the street layer's objects where the map data
// puts them and the toll road in the colour the street view is given for it.

#include "apptests/support/AppHost.h"
#include "apptests/support/EmbeddedMap.h"
#include "apptests/support/KernelInstallation.h"
#include "apptests/support/LanguageIdCalls.h"
#include "interfaces/kernel/GeoInterfaces.h"
#include "interfaces/kernel/LayerModelInterfaces.h"
#include "interfaces/kernel/LocatingEngineInterfaces.h"
#include "interfaces/map/LocatorInterfaces.h"
#include "interfaces/map/MapControlInterfaces.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/map/MapSearchInterfaces.h"
#include "interfaces/map/MapViewInterfaces.h"
#include "interfaces/map/StreetViewInterfaces.h"
#include "platform/com/EnumUnknown.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The tests below share no object through this fixture. Each creates its own locator, presenter or
// embedded map, so they can run alone or in another order; what they have in common is the
// registered module and the sample map folder.
class KernelMapApp : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // googletest calls this once, before the first test of the suite, so the kernel's classes
        // are registered before a test creates one by its class identifier. The assertion macro
        // returns from the function on failure, which is why it can stand here only because the
        // function returns void.
        ASSERT_EQ(apphost::RegisterModule(kernelapp::InstalledKernel()), S_OK);
    }

    static std::string MapIni() { return apphost::SampleMapFolder() + "/map.ini"; }
};

// The first object of an enumeration that answers I, or null.
template <class I> ComPtr<I> FirstOf(IEnumUnknown* items) {
    // Next(1, ...) answers S_OK only when it has delivered an item and S_FALSE at the end, so the
    // loop stops there as well as on an error. A null enumerator skips the loop and gives null.
    // The enumerator is not reset: a second call on the same one would go on behind the item found
    // by the first.
    IUnknown* item = nullptr;
    while (items != nullptr && items->Next(1, &item, nullptr) == S_OK) {
        ComPtr<IUnknown> held;
        held.Attach(item);
        ComPtr<I> wanted;
        if (SUCCEEDED(held->QueryInterface(I::kIid, wanted.PutVoid())) && wanted) {
            return wanted;
        }
    }
    return {};
}

TEST_F(KernelMapApp, TheLocatorRefusesCallsBeforeItsStartAndASecondStart) {
    const auto locator = apphost::Create<ILocator>(CLSID_Locator);
    const auto presenter = apphost::Create<IMapPresenter>(CLSID_ExtMapPresenter);
    ASSERT_TRUE(locator && presenter);
    const apphost::OwnedBstr folder(apphost::SampleMapFolder());
    // Both locating calls must be refused while the locator has not been initialized. The folder
    // is the real sample folder, so the refusal comes from the missing start and not from a bad
    // path.
    EXPECT_EQ(locator->LocateMapPath(folder.Get()), E_PENDING);
    EXPECT_EQ(locator->LocateMapRootPath(folder.Get()), E_PENDING);
    ASSERT_EQ(locator->Initialize(presenter.Get(), folder.Get()), S_OK);
    // The second start uses the very same arguments as the first, which shows that the repetition
    // itself is refused. The locator stays usable after it: Finalize still answers S_OK at the
    // end.
    EXPECT_EQ(locator->Initialize(presenter.Get(), folder.Get()), E_ABORT);
    EXPECT_EQ(locator->get_RootPath(nullptr), E_POINTER);
    EXPECT_EQ(locator->Finalize(), S_OK);
}

TEST_F(KernelMapApp, TheLocatorFindsTheSampleMapAndItsLayers) {
    const auto locator = apphost::Create<ILocator>(CLSID_Locator);
    const auto presenter = apphost::Create<IMapPresenter>(CLSID_ExtMapPresenter);
    ASSERT_TRUE(locator && presenter);
    const apphost::OwnedBstr folder(apphost::SampleMapFolder());
    ASSERT_EQ(locator->Initialize(presenter.Get(), folder.Get()), S_OK);
    // The order matters here. Initialize ties the locator to the presenter, LocateMapPath then
    // brings the map in, and only after that is the presenter asked for its map models. The
    // locator itself does not return the map; the test reads it from the presenter.
    ASSERT_EQ(locator->LocateMapPath(folder.Get()), S_OK);
    const auto maps = apphost::Query<IMapPresenterManager>(presenter);
    ASSERT_TRUE(maps);
    ComPtr<IEnumUnknown> models;
    ASSERT_EQ(maps->EnumMapModels(models.ReleaseAndGetAddressOf()), S_OK);
    const ComPtr<IMapModel> map = FirstOf<IMapModel>(models.Get());
    ASSERT_TRUE(map);
    apphost::OwnedBstr name;
    EXPECT_EQ(map->get_VisibleName(name.Put()), S_OK);
    EXPECT_EQ(name.Utf8(), "Sample map");
    // FirstOf returns null for an empty enumeration too, so a successful EnumLayerModels call is
    // not enough to pass: the map must really hold a town layer and a street layer. The class
    // identifier in the message tells which of the two is missing.
    for (const CLSID& layer : {CLSID_TownModel, CLSID_StreetModel}) {
        ComPtr<IEnumUnknown> layers;
        ASSERT_EQ(map->EnumLayerModels(layer, nullptr, layers.ReleaseAndGetAddressOf()), S_OK);
        EXPECT_TRUE(FirstOf<ILayerModel>(layers.Get())) << apphost::GuidText(layer);
    }
    EXPECT_EQ(locator->Finalize(), S_OK);
}

// The reference point (map units) of the street layer's object nearest to a point.
std::optional<POINT> NearestStreet(IMapControl& control, POINT near) {
    // The way to the street layer leads from the control, which answers the presenter manager's
    // interface itself, to its first map model, and from there to the street layer models. Each
    // step tests the one before it, and a missing link gives an empty result without a test
    // failure; the caller asserts that it got a point.
    const auto maps = apphost::Query<IMapPresenterManager>(ComPtr<IMapControl>(&control));
    ComPtr<IEnumUnknown> models;
    if (!maps || FAILED(maps->EnumMapModels(models.ReleaseAndGetAddressOf()))) {
        return std::nullopt;
    }
    const ComPtr<IMapModel> map = FirstOf<IMapModel>(models.Get());
    ComPtr<IEnumUnknown> layers;
    if (!map ||
        FAILED(map->EnumLayerModels(CLSID_StreetModel, nullptr, layers.ReleaseAndGetAddressOf()))) {
        return std::nullopt;
    }
    const ComPtr<ILayerCommando> streets = FirstOf<ILayerCommando>(layers.Get());
    if (!streets) {
        return std::nullopt;
    }
    VARIANT found;
    VariantInit(&found);
    const HRESULT hr = streets->NearestSearch(near, 1, &found);
    std::optional<POINT> point;
    // The search result is read as a two-dimensional table of variants, the first dimension being
    // the fields and the second the rows. Answers other than S_OK with such a table, including a
    // success code for nothing found, go to the else branch and are reported there, so the failure
    // shows the code and not just a missing point.
    if (hr == S_OK && found.vt == (VT_ARRAY | VT_VARIANT) && found.parray != nullptr) {
        LONG high[2] = {0, 0};
        LONG low[2] = {1, 0};
        // The lower bounds are asked for because a safe array need not start at 0. With bounds 0
        // and 0 the indices become high {0,0} and low {1,0}; with 1 and 1 they become {1,1} and
        // {2,1}. Either way they name the first two fields of the first row, the two halves of the
        // object's identifier.
        SafeArrayGetLBound(found.parray, 1, &high[0]);
        low[0] = high[0] + 1;
        SafeArrayGetLBound(found.parray, 2, &high[1]);
        low[1] = high[1];
        VARIANT idHigh;
        VARIANT idLow;
        // Both are initialized before the reads, since the second read does not happen when the
        // first fails, and VariantClear below runs on both in every case. Clearing an
        // uninitialized variant would act on whatever bytes it held.
        VariantInit(&idHigh);
        VariantInit(&idLow);
        if (SUCCEEDED(SafeArrayGetElement(found.parray, high, &idHigh)) &&
            SUCCEEDED(SafeArrayGetElement(found.parray, low, &idLow))) {
            POINT reference{};
            if (streets->GetReferencePoint(idHigh.lVal, idLow.lVal, &reference) == S_OK) {
                point = reference;
            }
        }
        VariantClear(&idHigh);
        VariantClear(&idLow);
    } else {
        ADD_FAILURE() << "the street layer's nearest search answers " << apphost::HexCode(hr);
    }
    // Frees the whole result table. The point was copied into its own variable before, so it does
    // not depend on the array.
    VariantClear(&found);
    return point;
}

// The rows of a layer search's result table (one a found object), 0 without a table.
LONG ResultRows(const VARIANT& result) {
    if (result.vt != (VT_ARRAY | VT_VARIANT) || result.parray == nullptr) {
        return 0;
    }
    // The starting values describe an empty range, so 0 rows come out if the bounds cannot be
    // read: -1 - 0 + 1 = 0. Both bounds are inclusive, hence the + 1: rows 0 to 2 give 2 - 0 + 1 =
    // 3. Dimension 2 is the rows, as in NearestStreet.
    LONG lower = 0;
    LONG upper = -1;
    SafeArrayGetLBound(result.parray, 2, &lower);
    SafeArrayGetUBound(result.parray, 2, &upper);
    return upper - lower + 1;
}

// A host's nearest search on each layer of the control, at points and with counts at the ends
// of their range, answers (found or not); a count past what one search of the map data takes
// finds what a count of one finds, and more.
TEST_F(KernelMapApp, ALayersNearestSearchAnswersAtTheEndsOfThePointAndCountRanges) {
    apphost::EmbeddedMap map(320, 240);
    ASSERT_TRUE(map.Open(apphost::SampleMapFolder()));
    ComPtr<ILayers> layers;
    ASSERT_EQ(map.Control()->get_Layers(layers.ReleaseAndGetAddressOf()), S_OK);
    LONG count = 0;
    ASSERT_EQ(layers->get_count(&count), S_OK);
    // Without a layer the loop below would not run and its checks would pass unseen.
    ASSERT_GT(count, 0);
    LONG x = 0;
    LONG y = 0;
    // The centre of the opened map gives a point inside its data. The cases combine it with
    // extreme counts, and extreme points with ordinary counts, so that a failure can be put down
    // to one or the other.
    ASSERT_EQ(map.Control()->get_CenterX(&x), S_OK);
    ASSERT_EQ(map.Control()->get_CenterY(&y), S_OK);
    constexpr LONG kMax = INT32_MAX;
    constexpr LONG kMin = INT32_MIN;
    struct Case {
        LONG x;
        LONG y;
        LONG results;
    };
    // The points reach both ends of the 32-bit range, where a distance or a search box computed
    // around them would leave that range. The counts include negative ones: -1, the smallest value
    // and the largest. In the case {x, y, kMin}, for instance, the point is ordinary and only the
    // count is extreme.
    const Case cases[] = {
        {kMax, -1, -1}, {kMax, kMax, 1}, {kMin, kMin, 1}, {kMin, kMax, kMin},
        {x, y, kMin},   {x, y, kMax},    {kMax, y, kMax}, {x, kMin, -1},
    };
    int searched = 0;
    for (LONG i = 0; i < count; ++i) {
        // The collection is indexed by a variant, here a 32-bit integer counting from 0 to count -
        // 1. A VT_I4 variant owns no memory, so it needs no VariantClear.
        VARIANT index;
        VariantInit(&index);
        index.vt = VT_I4;
        index.lVal = i;
        ComPtr<ILayer> layer;
        ASSERT_EQ(layers->get_Item(index, layer.ReleaseAndGetAddressOf()), S_OK);
        apphost::OwnedBstr name;
        layer->get_Name(name.Put());
        for (const Case& c : cases) {
            SCOPED_TRACE(name.Utf8() + " at " + std::to_string(c.x) + ", " + std::to_string(c.y) +
                         ", " + std::to_string(c.results) + " results");
            VARIANT result;
            VariantInit(&result);
            VARIANT_BOOL found = VARIANT_FALSE;
            const HRESULT hr = layer->NearestSearch(c.x, c.y, c.results, &result, &found);
            // Only these two codes are accepted, not success in general, and the trace above names
            // the layer, point and count of a failing case. Whether an object was found is
            // deliberately not checked here, since that depends on the layer and the point.
            EXPECT_TRUE(hr == S_OK || hr == S_FALSE) << apphost::HexCode(hr);
            VariantClear(&result);
        }
        VARIANT one;
        VARIANT many;
        VariantInit(&one);
        VariantInit(&many);
        VARIANT_BOOL found = VARIANT_FALSE;
        // A layer with nothing to find at the centre is passed over, because it gives no base for
        // comparing two counts. For the others one result must be one row, and the same search
        // with 65536, which no longer fits into 16 bits, must give more than that. Cut down to its
        // low 16 bits the count would be 0.
        if (layer->NearestSearch(x, y, 1, &one, &found) == S_OK && found == VARIANT_TRUE) {
            ++searched;
            EXPECT_EQ(ResultRows(one), 1) << name.Utf8();
            EXPECT_EQ(layer->NearestSearch(x, y, 65536, &many, &found), S_OK);
            EXPECT_GT(ResultRows(many), 1) << name.Utf8() << ": 65536 results";
        }
        // Both variants are cleared on both paths. They were initialized before the searches, so
        // clearing many is fine when its search did not run.
        VariantClear(&one);
        VariantClear(&many);
    }
    // Ensures that the comparison above was made for at least one layer; otherwise the test could
    // pass with each layer skipped.
    EXPECT_GT(searched, 0) << "no layer of the sample map answers a nearest search";
}

TEST_F(KernelMapApp, TheMapControlDrawsTheSampleMapsStreetsWhereTheMapDataPutsThem) {
    apphost::EmbeddedMap map(640, 480);
    ASSERT_NE(map.Control(), nullptr);
    ASSERT_TRUE(map.Open(apphost::SampleMapFolder()));
    apphost::OwnedBstr name;
    ASSERT_EQ(map.Control()->get_MapName(name.Put()), S_OK);
    EXPECT_FALSE(name.Utf8().empty());
    const apphost::Picture picture = map.Draw();
    ASSERT_GT(picture.width, 0);

    // The ground: the colour most of the picture shows (the land under the streets).
    const auto [ground, groundCount] = picture.Ground();
    // At least a little over one percent of the pixels must differ from the ground. The
    // multiplication comes before the division to keep the integer arithmetic exact: for 307200
    // pixels, which is 640 by 480, the limit is 304128, whereas 99 / 100 taken first would be 0.
    EXPECT_LT(groundCount, picture.pixels.size() * 99 / 100) << "the map is hardly drawn";

    // The street nearest to the middle of the view lies under drawn pixels.
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
    // The rectangle is in map units, as is the point NearestStreet takes and returns. Only
    // map.Pixel turns the result into a position in the picture, so the two kinds of coordinates
    // must not be mixed in between.
    ASSERT_EQ(map.Control()->GetLogicalRect(&left, &top, &right, &bottom), S_OK);
    const auto street =
        NearestStreet(*map.Control(), POINT{(left + right) / 2, (top + bottom) / 2});
    ASSERT_TRUE(street.has_value());
    const POINT pixel = map.Pixel(*street);
    // These four are assertions and not expectations, because the pixel is used to look into the
    // picture right after them. A nearest street outside the view ends the test here with its
    // coordinate.
    ASSERT_GE(pixel.x, 0);
    ASSERT_GE(pixel.y, 0);
    ASSERT_LT(pixel.x, picture.width);
    ASSERT_LT(pixel.y, picture.height);
    // Looks one pixel around the point as well, which leaves room for rounding between map units
    // and pixels. The test asks for a colour other than the ground, not for a particular one, so
    // it does not depend on how streets are styled.
    EXPECT_TRUE(picture.DiffersNear(pixel.x, pixel.y, 1, ground))
        << "nothing is drawn at the street's point " << pixel.x << "," << pixel.y;
}

// The street layer's objects of the map the control shows, by their description: the
// reference point (map units, a point of the object's line) of every object inside the
// rectangle whose description holds the name.
std::vector<POINT> StreetPointsNamed(IMapControl& control, RECT r, const std::string& name) {
    std::vector<POINT> points;
    const auto maps = apphost::Query<IMapPresenterManager>(ComPtr<IMapControl>(&control));
    ComPtr<IEnumUnknown> models;
    if (!maps || FAILED(maps->EnumMapModels(models.ReleaseAndGetAddressOf()))) {
        return points;
    }
    const ComPtr<IMapModel> map = FirstOf<IMapModel>(models.Get());
    ComPtr<IEnumUnknown> layers;
    if (!map ||
        FAILED(map->EnumLayerModels(CLSID_StreetModel, nullptr, layers.ReleaseAndGetAddressOf()))) {
        return points;
    }
    const ComPtr<ILayerCommando> streets = FirstOf<ILayerCommando>(layers.Get());
    if (!streets) {
        return points;
    }
    // The corners go round the rectangle, each differing from the next in one coordinate. Given in
    // a crossing order, the same four points would describe two triangles and leave out part of
    // the area.
    POINT corners[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    VARIANT found;
    VariantInit(&found);
    const HRESULT hr = streets->PolygonSearch(corners, 4, &found);
    // A missing map or layer above returns an empty list silently, while a search that gives no
    // table is also reported as a failure here. The result is cleared on this path too, since an
    // unexpected answer may still own memory.
    if (hr != S_OK || found.vt != (VT_ARRAY | VT_VARIANT) || found.parray == nullptr) {
        ADD_FAILURE() << "the street layer's polygon search answers " << apphost::HexCode(hr);
        VariantClear(&found);
        return points;
    }
    // The row range starts out as 0 to -1, so the loop does not run if the bounds cannot be read.
    // The upper bound is inclusive, hence the <= in the loop. With lower bounds of 0 the third
    // object is at {0,2} and {1,2}.
    LONG field = 0;
    LONG first = 0;
    LONG last = -1;
    SafeArrayGetLBound(found.parray, 1, &field);
    SafeArrayGetLBound(found.parray, 2, &first);
    SafeArrayGetUBound(found.parray, 2, &last);
    for (LONG row = first; row <= last; ++row) {
        LONG high[2] = {field, row};
        LONG low[2] = {field + 1, row};
        VARIANT idHigh;
        VARIANT idLow;
        VariantInit(&idHigh);
        VariantInit(&idLow);
        if (SUCCEEDED(SafeArrayGetElement(found.parray, high, &idHigh)) &&
            SUCCEEDED(SafeArrayGetElement(found.parray, low, &idLow))) {
            apphost::OwnedBstr description;
            POINT reference{};
            // The conditions run from left to right and stop at the first that fails, so the
            // reference point is asked for only when the description matches. An object without a
            // description or point is left out and the search goes on. The name may stand anywhere
            // in the description.
            if (streets->GetDescription(idHigh.lVal, idLow.lVal, 0, description.Put()) == S_OK &&
                description.Utf8().find(name) != std::string::npos &&
                streets->GetReferencePoint(idHigh.lVal, idLow.lVal, &reference) == S_OK) {
                points.push_back(reference);
            }
        }
        VariantClear(&idHigh);
        VariantClear(&idLow);
    }
    VariantClear(&found);
    return points;
}

// The street view of the map the control shows, or null.
ComPtr<IStreetView6> StreetViewOf(IMapControl& control) {
    const auto manager = apphost::Query<IMapViewManager>(ComPtr<IMapControl>(&control));
    ComPtr<IEnumUnknown> views;
    if (!manager || FAILED(manager->EnumLayerViews(views.ReleaseAndGetAddressOf()))) {
        return {};
    }
    // The view is chosen by what it answers: the first layer view of the map with IStreetView6 is
    // taken. That interface is the one the toll test needs for the symbol flags, the range and the
    // colour.
    return FirstOf<IStreetView6>(views.Get());
}

// Switched on through the street view, the sample map's toll road shows in the toll colour
// along its course in the next picture; the streets without toll do not.
TEST_F(KernelMapApp, TheStreetViewShowsTheTollRoadInTheTollColour) {
    constexpr uint32_t kTollColour = 0xFF00FF; // magenta reads the same as RGB and as BGR
    apphost::EmbeddedMap map(640, 480);
    ASSERT_TRUE(map.Open(apphost::SampleMapFolder()));
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
    ASSERT_EQ(map.Control()->GetLogicalRect(&left, &top, &right, &bottom), S_OK);
    const RECT view{left, top, right, bottom};
    // Both names stop before the sharp s, which keeps the search text plain ASCII;
    // StreetPointsNamed looks for a part of the description, so the shortened name still matches.
    // The points are collected once, before the view is changed, and serve for both pictures.
    const std::vector<POINT> toll = StreetPointsNamed(*map.Control(), view, "Mautstra");
    const std::vector<POINT> free = StreetPointsNamed(*map.Control(), view, "Hauptstra");
    // An empty list would make the later checks meaningless: 0 coloured points would equal a size
    // of 0. The same holds for the streets without toll, whose expected count is 0 anyway.
    ASSERT_FALSE(toll.empty()) << "the toll road is not in view";
    ASSERT_FALSE(free.empty());
    // How many of the points show the toll colour within 2 pixels.
    const auto tollColoured = [&](const apphost::Picture& picture,
                                  const std::vector<POINT>& points) {
        size_t count = 0;
        for (const POINT& point : points) {
            // The square around each point has 5 by 5 = 25 pixels, and both loops end at the first
            // hit, so a point counts once at most. That makes the result comparable with the
            // number of points.
            const POINT pixel = map.Pixel(point);
            bool near = false;
            for (int dy = -2; dy <= 2 && !near; ++dy) {
                for (int dx = -2; dx <= 2 && !near; ++dx) {
                    const int x = pixel.x + dx;
                    const int y = pixel.y + dy;
                    // The bounds are tested before At reads the picture, and the order keeps it
                    // from being called outside. For a point at pixel.x = 1 the columns run from
                    // -1 to 3, and column -1 is skipped.
                    near = x >= 0 && y >= 0 && x < picture.width && y < picture.height &&
                           picture.At(x, y) == kTollColour;
                }
            }
            count += near ? 1 : 0;
        }
        return count;
    };

    // The starting state gives the later picture its meaning: if the colour were already there,
    // finding it after the switch would prove nothing.
    EXPECT_EQ(tollColoured(map.Draw(), toll), 0U) << "no toll colour before it is switched on";

    const ComPtr<IStreetView6> streets = StreetViewOf(*map.Control());
    ASSERT_TRUE(streets);
    ULONG flags = 0;
    ASSERT_EQ(streets->get_SymbolFlags(&flags), S_OK);
    // The flags are read first and the toll flag is added to them, so the other symbols stay as
    // they were. Writing sfTOLLROUTE alone would clear the remaining flags.
    ASSERT_EQ(streets->put_SymbolFlags(flags | sfTOLLROUTE), S_OK);
    ASSERT_TRUE(SUCCEEDED(streets->put_SymbolRange(sfTOLLROUTE, 1.0e9)));
    ASSERT_EQ(streets->put_ColorTollRoute(kTollColour), S_OK);
    // A new picture is drawn after the flag, range and colour are set, because the earlier one is
    // a finished bitmap. The toll road must then show the colour at each of its points and the
    // other street at none, which rules out a colour applied to the streets in general.
    const apphost::Picture picture = map.Draw();
    EXPECT_EQ(tollColoured(picture, toll), toll.size()) << "every piece of the toll road";
    EXPECT_EQ(tollColoured(picture, free), 0U);
}

} // namespace

namespace {

// A text field of the recordset's current row, or empty.
std::string FieldText(IGeoRecordset& records, const char* name) {
    ComPtr<IGeoFields> fields;
    if (FAILED(records.get_Fields(fields.ReleaseAndGetAddressOf())) || !fields) {
        return {};
    }
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_BSTR;
    const apphost::OwnedBstr fieldName(name);
    // The variant gets a string of its own, because VariantClear frees it and fieldName frees its
    // own as well. Sharing one string would free it twice.
    index.bstrVal = SysAllocString(fieldName.Get());
    ComPtr<IGeoField> field;
    const HRESULT found = fields->get_Item(index, field.ReleaseAndGetAddressOf());
    VariantClear(&index);
    VARIANT value;
    VariantInit(&value);
    std::string text;
    // The conversion is done in place, so numeric fields can be compared as text as well. A
    // missing field, an unreadable value or one that has no text form ends in an empty string;
    // callers that expect a text see the difference in their comparison.
    if (found == S_OK && SUCCEEDED(field->get_Value(&value)) &&
        SUCCEEDED(VariantChangeType(&value, &value, 0, VT_BSTR)) && value.bstrVal != nullptr) {
        // The text is copied into an OwnedBstr for its conversion to UTF-8. The copy has its own
        // owner, so clearing value below does not affect it.
        apphost::OwnedBstr copy;
        *copy.Put() = SysAllocString(value.bstrVal);
        text = copy.Utf8();
    }
    VariantClear(&value);
    return text;
}

// The first row of the town layer's address search of the map the control shows, as an
// application's address search runs it; null (with a test failure) when the layer is missing.
ComPtr<IGeoRecordset> TownSearch(apphost::EmbeddedMap& map, const char* town, const char* street,
                                 const char* number) {
    const auto maps = apphost::Query<IMapPresenterManager>(ComPtr<IMapControl>(map.Control()));
    ComPtr<IEnumUnknown> models;
    if (!maps || FAILED(maps->EnumMapModels(models.ReleaseAndGetAddressOf()))) {
        ADD_FAILURE() << "the control has no map";
        return {};
    }
    const ComPtr<IMapModel> mapModel = FirstOf<IMapModel>(models.Get());
    ComPtr<IEnumUnknown> towns;
    if (!mapModel || FAILED(mapModel->EnumLayerModels(CLSID_TownModel, nullptr,
                                                      towns.ReleaseAndGetAddressOf()))) {
        ADD_FAILURE() << "the map has no town layer";
        return {};
    }
    const ComPtr<_ILocatingEngineProfileProvider> search =
        FirstOf<_ILocatingEngineProfileProvider>(towns.Get());
    if (!search) {
        ADD_FAILURE() << "the town layer does not search addresses";
        return {};
    }
    const apphost::OwnedBstr townText(town);
    const apphost::OwnedBstr streetText(street);
    const apphost::OwnedBstr numberText(number);
    // The same address is first searched with no place for the result, which must be refused with
    // E_POINTER. The real search follows with the same arguments, so the refusal is shown not to
    // come from the address, and the object must still work after it.
    EXPECT_EQ(search->Geocode(nullptr, nullptr, townText.Get(), nullptr, streetText.Get(),
                              numberText.Get(), nullptr, 0, nullptr),
              E_POINTER);
    ComPtr<IGeoRecordset> rows;
    EXPECT_EQ(search->Geocode(nullptr, nullptr, townText.Get(), nullptr, streetText.Get(),
                              numberText.Get(), nullptr, 0, rows.ReleaseAndGetAddressOf()),
              S_OK);
    // Starts as true so that an end-of-data query that does not fill it counts as no row. A
    // recordset that comes back is therefore standing on a row, and callers can read its fields at
    // once without moving it.
    VARIANT_BOOL eof = VARIANT_TRUE;
    if (!rows || FAILED(rows->get_EOF(&eof)) || eof != VARIANT_FALSE) {
        ADD_FAILURE() << "no row for the address";
        return {};
    }
    return rows;
}

// In either country of the sample map: the town layer opens both countries' data against the
// one address index of its folder.
TEST_F(KernelMapApp, TheTownLayerFindsAnAddressDownToItsHouseNumber) {
    apphost::EmbeddedMap map(320, 240);
    ASSERT_TRUE(map.Open(apphost::SampleMapFolder()));
    // Each case gives the address to search and the values its first row must show. The escapes
    // stand for single characters, and the comparison works on UTF-8 text on both sides. The last
    // case has another country code, so the search must reach beyond the first country's data.
    const struct {
        const char* town;
        const char* street;
        const char* number;
        const char* postcode;
        const char* country;
    } cases[] = {
        {"Berlin", "Hauptstra\u00dfe", "12", "10115", "49"},
        {"Potsdam", "Lindenweg", "3", "14467", "49"},
        {"R\u00f8dby", "Vestergade", "7", "4970", "45"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.street);
        // The search names no country or postcode, so both expected values must come from the
        // found record and not from the request. One opened map serves all the cases, which also
        // runs several searches on the same layer.
        const ComPtr<IGeoRecordset> rows = TownSearch(map, c.town, c.street, c.number);
        ASSERT_TRUE(rows);
        EXPECT_EQ(FieldText(*rows.Get(), "Town"), c.town);
        EXPECT_EQ(FieldText(*rows.Get(), "StreetName"), c.street);
        EXPECT_EQ(FieldText(*rows.Get(), "HouseNumbers"), c.number);
        EXPECT_EQ(FieldText(*rows.Get(), "Postcode"), c.postcode);
        EXPECT_EQ(FieldText(*rows.Get(), "CountryCode"), c.country);
    }
}

// The town layer's own geocoding searches with no request flags, which turns the phonetic and
// the fuzzy search off: a street typed with a typo is not found, and the answer is the town
// alone (street "@", no house number), once under each of its postcodes. The geocoder, which
// asks for the fuzzy search, finds the house for the same text.
TEST_F(KernelMapApp, TheTownLayersGeocodingAnswersAStreetWithATypoWithTheTownAlone) {
    apphost::EmbeddedMap map(320, 240);
    ASSERT_TRUE(map.Open(apphost::SampleMapFolder()));
    const ComPtr<IGeoRecordset> rows = TownSearch(map, "Berlin", "Hauptstrase", "12");
    ASSERT_TRUE(rows);
    std::vector<std::string> answers;
    VARIANT_BOOL eof = VARIANT_FALSE;
    // The recordset arrives on its first row, so the row is read before MoveNext. The loop ends at
    // the end of the data and also when the query for it fails.
    while (rows->get_EOF(&eof) == S_OK && eof == VARIANT_FALSE) {
        answers.push_back(FieldText(*rows.Get(), "Town") + " " +
                          FieldText(*rows.Get(), "Postcode") + " " +
                          FieldText(*rows.Get(), "StreetName") + " [" +
                          FieldText(*rows.Get(), "HouseNumbers") + "]");
        // An assertion is needed here: if moving failed and the loop went on, the same row could
        // be read without end.
        ASSERT_EQ(rows->MoveNext(), S_OK);
    }
    // The number, order and content of the rows are all compared. A row is joined as town,
    // postcode, street and the house number in brackets, so the empty brackets show that no number
    // came back, and the two rows differ in the postcode alone.
    EXPECT_EQ(answers, (std::vector<std::string>{"Berlin 10115 @ []", "Berlin 10117 @ []"}));
}

// Two windows of one application show the same map; closing them, in either order, leaves
// the other whole.
TEST_F(KernelMapApp, TwoMapControlsOnOneMapCloseInEitherOrder) {
    for (const bool firstGoesFirst : {true, false}) {
        SCOPED_TRACE(firstGoesFirst ? "the first control closes first" : "the second first");
        // The maps are held by pointers so that the test decides when each is destroyed. As plain
        // local variables they would go in the reverse order of their creation, and one of the two
        // orders could not be tried.
        auto first = std::make_unique<apphost::EmbeddedMap>(320, 240);
        auto second = std::make_unique<apphost::EmbeddedMap>(320, 240);
        ASSERT_TRUE(first->Open(apphost::SampleMapFolder()));
        ASSERT_TRUE(second->Open(apphost::SampleMapFolder()));
        (firstGoesFirst ? first : second).reset();
        const apphost::Picture left = (firstGoesFirst ? second : first)->Draw();
        // A weaker check than in the street drawing test: one pixel other than the ground is
        // enough. It is made after the other control has gone, when damage to something the two
        // share would show.
        EXPECT_LT(left.Ground().second, left.pixels.size());
        // One of the pointers is already empty and its reset does nothing; the other closes the
        // control that was still open. Both are closed before the next turn opens two new ones.
        first.reset();
        second.reset();
    }
}

// A late-bound caller of the layer models' geo connection: each member the connection's
// dispatch names answers, the connection opens, queries and closes late-bound on the sample
// map's layer, and the result limit answers through its own interface where the model has one;
// neither interface names the other's members.
TEST_F(KernelMapApp, TheLayerModelsGeoConnectionsAnswerTheMembersTheyName) {
    const struct {
        const char* name;
        CLSID clsid;
        const char* layerFile;
        bool resultLimit;
    } models[] = {{"town", CLSID_TownModel, "/Town.twn/deu.lv1", true},
                  {"street", CLSID_StreetModel, "/Street.str/deu.lv1", true},
                  {"polyline", CLSID_PolylineModel, "/Woodland.ply/deu.lv1", false}};
    // Turns each failed lookup into DISPID_UNKNOWN, so a test compares one value. The cast is
    // needed because GetIDsOfNames takes pointers to non-const text.
    const auto idOf = [](IDispatch& dispatch, const char16_t* name) {
        DISPID found = DISPID_UNKNOWN;
        auto* text = const_cast<LPOLESTR>(name);
        return dispatch.GetIDsOfNames(GUID_NULL, &text, 1, 0, &found) == S_OK ? found
                                                                              : DISPID_UNKNOWN;
    };
    const auto call = [&](IDispatch& dispatch, const char16_t* name, WORD flags,
                          std::vector<VARIANT> args, VARIANT* result) {
        // DISPPARAMS lists arguments from last to first: a call with (a, b) passes {b, a}. The
        // copies are shallow and are not cleared here, so a string in them still belongs to the
        // caller's variant.
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPID named = DISPID_PROPERTYPUT;
        const bool put = flags == DISPATCH_PROPERTYPUT;
        // A property put must mark its value with the named argument DISPID_PROPERTYPUT; for
        // methods and gets both the pointer and the count stay empty. The value to put is the
        // single argument, so one named argument covers it.
        DISPPARAMS params{reversed.data(), put ? &named : nullptr,
                          static_cast<UINT>(reversed.size()), put ? 1U : 0U};
        return dispatch.Invoke(idOf(dispatch, name), GUID_NULL, 0, flags, &params, result, nullptr,
                               nullptr);
    };
    const auto number = [](LONG value) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = value;
        return v;
    };
    for (const auto& m : models) {
        SCOPED_TRACE(m.name);
        const auto connection = apphost::Create<IGeoConnection>(m.clsid);
        ASSERT_TRUE(connection);
        IDispatch& dispatch = *connection;
        for (const char16_t* name : {u"ExceedsResultLimit", u"ResultLimit"}) {
            // The connection and the result limit are separate dispatch interfaces on one object,
            // each with its own names. These two belong to the limit and must be unknown here; the
            // reverse is checked further down.
            EXPECT_EQ(idOf(dispatch, name), DISPID_UNKNOWN);
        }
        for (const char16_t* name :
             {u"Properties", u"ConnectionString", u"CommandTimeout", u"ConnectionTimeout",
              u"Version", u"Errors", u"DefaultDatabase", u"IsolationLevel", u"Attributes",
              u"CursorLocation", u"Mode", u"Provider", u"State"}) {
            ASSERT_NE(idOf(dispatch, name), DISPID_UNKNOWN);
            OwnedVariant value;
            // Only the answer that the member does not exist is a failure. Reading some of these
            // properties on a connection that is not open may fail for other reasons, which this
            // check leaves room for.
            EXPECT_NE(call(dispatch, name, DISPATCH_PROPERTYGET, {}, &value.Get()),
                      DISP_E_MEMBERNOTFOUND);
        }
        OwnedVariant properties;
        ASSERT_EQ(call(dispatch, u"Properties", DISPATCH_PROPERTYGET, {}, &properties.Get()), S_OK);
        EXPECT_EQ(properties.Get().vt, VT_DISPATCH);
        EXPECT_EQ(
            call(dispatch, u"Mode", DISPATCH_PROPERTYPUT, {number(geoModeReadWrite)}, nullptr),
            S_OK);
        OwnedVariant mode;
        ASSERT_EQ(call(dispatch, u"Mode", DISPATCH_PROPERTYGET, {}, &mode.Get()), S_OK);
        EXPECT_EQ(mode.Get().lVal, geoModeReadWrite);
        // The value just written and read back shows that the property can be set, so this refusal
        // concerns the value 2. The put on State below is refused in another way, as a member that
        // has no put form.
        EXPECT_EQ(call(dispatch, u"Mode", DISPATCH_PROPERTYPUT, {number(2)}, nullptr),
                  E_INVALIDARG);
        EXPECT_EQ(call(dispatch, u"State", DISPATCH_PROPERTYPUT, {number(1)}, nullptr),
                  DISP_E_MEMBERNOTFOUND)
            << "read-only";

        OwnedVariant path;
        path.Get().vt = VT_BSTR;
        // The temporary string lives until the end of the statement, long enough for
        // SysAllocString to copy it. The variant owns that copy, and the call below only borrows
        // it.
        path.Get().bstrVal =
            SysAllocString(apphost::OwnedBstr(apphost::SampleMapFolder() + m.layerFile).Get());
        ASSERT_EQ(call(dispatch, u"Open", DISPATCH_METHOD, {path.Get()}, nullptr), S_OK);
        OwnedVariant state;
        ASSERT_EQ(call(dispatch, u"State", DISPATCH_PROPERTYGET, {}, &state.Get()), S_OK);
        EXPECT_EQ(state.Get().lVal, geoStateOpen);
        OwnedVariant query;
        query.Get().vt = VT_BSTR;
        query.Get().bstrVal = SysAllocString(u"SELECT * WHERE CATEGORY IN (0,255)");
        OwnedVariant recordset;
        ASSERT_EQ(call(dispatch, u"Execute", DISPATCH_METHOD, {query.Get()}, &recordset.Get()),
                  S_OK);
        // The type is asserted before the pointer is read, because the members of a variant share
        // their storage and pdispVal has a meaning only for VT_DISPATCH.
        ASSERT_EQ(recordset.Get().vt, VT_DISPATCH);
        EXPECT_NE(recordset.Get().pdispVal, nullptr);
        ASSERT_EQ(call(dispatch, u"Close", DISPATCH_METHOD, {}, nullptr), S_OK);
        ASSERT_EQ(call(dispatch, u"State", DISPATCH_PROPERTYGET, {}, &state.Get()), S_OK);
        EXPECT_EQ(state.Get().lVal, geoStateClosed);

        const auto limit = apphost::Query<IGeoResultLimit>(connection);
        // Compares presence with the table in both directions: the town and street models must
        // have the interface, and the polyline model must not have it. The block below is then
        // skipped for the polyline model.
        ASSERT_EQ(limit != nullptr, m.resultLimit);
        if (limit) {
            IDispatch& limits = *limit;
            EXPECT_EQ(idOf(limits, u"ConnectionString"), DISPID_UNKNOWN);
            // The negative limit is taken and comes back as -5, late-bound and through
            // get_ResultLimit alike. Both ways therefore reach the same stored value, with no
            // change to a minimum or to an absolute value.
            EXPECT_EQ(call(limits, u"ResultLimit", DISPATCH_PROPERTYPUT, {number(-5)}, nullptr),
                      S_OK);
            OwnedVariant read;
            ASSERT_EQ(call(limits, u"ResultLimit", DISPATCH_PROPERTYGET, {}, &read.Get()), S_OK);
            EXPECT_EQ(read.Get().vt, VT_I4);
            EXPECT_EQ(read.Get().lVal, -5);
            LONG early = 0;
            EXPECT_EQ(limit->get_ResultLimit(&early), S_OK);
            EXPECT_EQ(early, -5);
            OwnedVariant exceeded;
            ASSERT_EQ(
                call(limits, u"ExceedsResultLimit", DISPATCH_PROPERTYGET, {}, &exceeded.Get()),
                S_OK);
            EXPECT_EQ(exceeded.Get().vt, VT_BOOL);
            EXPECT_EQ(exceeded.Get().boolVal, VARIANT_FALSE);
        }
    }
}

TEST_F(KernelMapApp, ThePresentersLanguagesAnswerEarlyAndLateBound) {
    // The presenter, and the map control, which is a presenter too.
    for (const CLSID& clsid : {CLSID_ExtMapPresenter, CLSID_MapControl}) {
        SCOPED_TRACE(apphost::ClassDescription(clsid));
        const auto object = apphost::Create<IUnknown>(clsid);
        ASSERT_TRUE(object);
        apphost::CheckLanguageIdBothWays(object.Get());
    }

    // The language of geographic names set late-bound on one presenter is every presenter's.
    const auto first = apphost::Create<ILanguageID>(CLSID_ExtMapPresenter);
    // Two separate presenters are needed here: the value is written through the first and read
    // through the second, so a value kept in each object would not pass.
    const auto second = apphost::Create<ILanguageID>(CLSID_ExtMapPresenter);
    ASSERT_TRUE(first && second);
    LONG saved = 0;
    ASSERT_EQ(second->get_GeoLanguageID(&saved), S_OK);
    // Picks a value that differs from the present one, whichever that is: 0x0413 becomes 0x0414,
    // and anything else becomes 0x0413. Writing the value already set could not show that the
    // second presenter sees the change.
    const LONG other = saved == 0x0413 ? 0x0414 : 0x0413;
    EXPECT_EQ(
        apphost::DispatchPut(first.Get(), dispidGeoLanguageID, apphost::LongValue(other).Get()),
        S_OK);
    LONG seen = 0;
    EXPECT_EQ(second->get_GeoLanguageID(&seen), S_OK);
    EXPECT_EQ(seen, other);
    // The setting is shared between presenters, so it is put back for what runs later in the same
    // process. The checks between the change and this line are expectations, which do not leave
    // the test, so the old value is restored even when one of them fails.
    EXPECT_EQ(second->put_GeoLanguageID(saved), S_OK);

    // The map control's IDispatch stays its scripting interface.
    const auto control = apphost::Create<IDispatch>(CLSID_MapControl);
    ASSERT_TRUE(control);
    DISPID id = 0;
    // The pair of lookups tells the interfaces apart: MapName must be known to the dispatch the
    // control hands out, and GeoLanguageIDs must not be, although the control answers the language
    // interface when asked for it directly.
    EXPECT_EQ(apphost::DispatchIdOf(control.Get(), u"MapName", id), S_OK);
    EXPECT_EQ(apphost::DispatchIdOf(control.Get(), u"GeoLanguageIDs", id), DISP_E_UNKNOWNNAME);
}

} // namespace
