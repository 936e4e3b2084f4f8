// The map editor's main path as an application runs it on the sample map: a new layer made
// through the map control, a push pin put into it through the layer's dispatch facade and
// drawn with the module's own pin picture at its point.

#include "apptests/support/AppHost.h"
#include "apptests/support/EmbeddedMap.h"
#include "interfaces/map/MapControlInterfaces.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/mapeditor/MapEditorDispatchInterfaces.h"
#include "interfaces/mapeditor/MapEditorTypes.h"
#include "platform/com/EnumUnknown.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using apphost::OwnedBstr;

// An object of the map editor: a two-row array of attribute ids and values (an empty id
// for a coordinate), entries from 0.
class ObjectArray {
public:
    // Builds the whole object at once: row 0 takes the ids, row 1 the values, one column per Put
    // call. The point's x and y follow the ftOBJECTPOINT entry as two columns with empty ids.
    ObjectArray(LONG type, POINT at, const std::string& text) {
        VariantInit(&m_value);
        // Each bound is a count and a lower index, giving 2 rows by 6 entries, both from 0. The 6
        // must match the Put calls below (0 to 5); a further entry needs a larger bound, as the
        // array refuses an index outside it.
        SAFEARRAYBOUND bounds[2] = {{2, 0}, {6, 0}};
        m_value.vt = VT_ARRAY | VT_VARIANT;
        m_value.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
        Put(0, ftOBJECTTYPE, Number(type));
        Put(1, ftOBJECTPOINT, Number(0));
        Put(2, -1, Number(at.x));
        Put(3, -1, Number(at.y));
        Put(4, ftNUMBEROFPOINTS, Number(0));
        VARIANT label;
        VariantInit(&label);
        label.vt = VT_BSTR;
        const OwnedBstr copy(text);
        // The label needs a string of its own, because VariantClear below frees it. The array
        // keeps a separate copy made by SafeArrayPutElement.
        label.bstrVal = SysAllocString(copy.Get());
        Put(5, ftTEXTOUT, label);
        VariantClear(&label);
    }
    // Clearing the variant destroys the array and its elements, the text included.
    ~ObjectArray() { VariantClear(&m_value); }
    // A copy would hold the same array pointer, and both destructors would then destroy it.
    ObjectArray(const ObjectArray&) = delete;
    ObjectArray& operator=(const ObjectArray&) = delete;
    const VARIANT& Get() const { return m_value; }

private:
    static VARIANT Number(LONG value) {
        VARIANT number;
        VariantInit(&number);
        number.vt = VT_I4;
        number.lVal = value;
        return number;
    }
    // Stores one column, the id in row 0 and the value in row 1. The array copies what it is
    // given, so the caller still owns the value and must clear it if it holds a string.
    void Put(LONG entry, LONG id, VARIANT value) {
        LONG idAt[2] = {0, entry};
        LONG valueAt[2] = {1, entry};
        VARIANT idValue;
        VariantInit(&idValue);
        // A negative id, such as the -1 of the coordinates, leaves the cell VT_EMPTY; ids from 0
        // up are stored as VT_I4.
        if (id >= 0) {
            idValue = Number(id);
        }
        SafeArrayPutElement(m_value.parray, idAt, &idValue);
        SafeArrayPutElement(m_value.parray, valueAt, &value);
    }
    VARIANT m_value;
};

class MapEditorPushpinApp : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(apphost::RegisterModule(apphost::KernelServer()), S_OK);
        ASSERT_EQ(apphost::RegisterModule(apphost::BinaryFolder() + "/libtesmar.so"), S_OK);
        ASSERT_EQ(apphost::RegisterModule(apphost::BinaryFolder() + "/libimgrin.so"), S_OK);
    }

    // The map editor view among the control's layer views.
    ComPtr<IMEDispatch2> EditorView() {
        ComPtr<IMapViewManager> manager;
        ComPtr<IEnumUnknown> views;
        // The enumeration is reached only when the control has given its view manager. Either
        // failure returns an empty pointer, which the tests assert against.
        if (FAILED(m_map.Control()->QueryInterface(IID_IMapViewManager, manager.PutVoid())) ||
            FAILED(manager->EnumLayerViews(views.ReleaseAndGetAddressOf()))) {
            return {};
        }
        IUnknown* next = nullptr;
        ComPtr<IMEDispatch2> found;
        while (views->Next(1, &next, nullptr) == S_OK) {
            // The first view that answers IMEDispatch2 is kept; the loop still runs to the end,
            // releasing each further view without asking it.
            if (!found) {
                next->QueryInterface(IID_IMEDispatch2, found.PutVoid());
            }
            // Next hands over a reference with each view, and it is dropped here. A match stays
            // alive through the reference QueryInterface put into found.
            next->Release();
        }
        return found;
    }

    POINT ToMap(POINT pixel) const {
        POINT at{};
        VARIANT_BOOL converted = VARIANT_FALSE;
        m_map.Control()->Transform(cfPIXEL, pixel.x, pixel.y, cfLOGICAL, &at.x, &at.y, &converted);
        return at;
    }

    // The right and bottom edges are excluded, and the area is cut to the picture before reading:
    // a left edge of -5 starts at 0, and an area wholly outside counts 0.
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

    // Members are destroyed in reverse order, so the map goes before the folder that holds its
    // layer's files.
    apphost::ScratchFolder m_folder{"mapeditor"};
    apphost::EmbeddedMap m_map{640, 480};
};

TEST_F(MapEditorPushpinApp, APushPinIsDrawnWithTheModulesOwnPictureAtItsPoint) {
    ASSERT_TRUE(m_map.Open(apphost::SampleMapFolder()));
    const std::string layers = m_folder.Path() + "/MapEdit";
    std::filesystem::create_directories(layers);
    ComPtr<IExtraLayerManager2> extra;
    ASSERT_EQ(m_map.Control()->QueryInterface(IID_IExtraLayerManager2, extra.PutVoid()), S_OK);
    const OwnedBstr name("Notes");
    const OwnedBstr path(layers);
    VARIANT_BOOL created = VARIANT_FALSE;
    ASSERT_EQ(extra->CreateNewLayer(lkMapEditor, dbJET, name.Get(), name.Get(), path.Get(), nullptr,
                                    nullptr, nullptr, nullptr, nullptr, &created),
              S_OK);
    ASSERT_EQ(created, VARIANT_TRUE);
    // Looked up after the layer is made, since the view comes from the control's present list of
    // layer views.
    const ComPtr<IMEDispatch2> view = EditorView();
    ASSERT_TRUE(view) << "the new layer has no map editor view";

    // Drawn before the pin goes in, so that pixels of the head's colour already on the map can be
    // discounted.
    const apphost::Picture before = m_map.Draw();
    // The pin's picture (21 x 21 pixels, its red head above the point).
    const POINT pin{before.width / 2 + 150, before.height / 2 - 100};
    constexpr int kPinSide = 21;
    constexpr uint32_t kPinHead = 0xE00000;
    // Twice the pin's side in both directions, ending at the point's row. In a 640 x 480 picture
    // the pin is at (470, 140) and the area runs from (449, 98) to (491, 140).
    const RECT pinPicture{pin.x - kPinSide, pin.y - 2 * kPinSide, pin.x + kPinSide, pin.y};
    const size_t headBefore = CountColour(before, pinPicture, kPinHead);

    // The pin is chosen in pixels but stored in map coordinates, so ToMap converts it first.
    const ObjectArray pushpin(fsPUSHPIN, ToMap(pin), "Meeting");
    LONG id = 0;
    BOOL inserted = FALSE;
    ASSERT_EQ(view->InsertGeoDataToDB(pushpin.Get(), &id, rtALL, &inserted), S_OK);
    EXPECT_NE(inserted, FALSE);
    const apphost::Picture after = m_map.Draw();
    // The head must add more than 40 pixels of its exact colour: from 0 before, 41 is the least
    // that passes.
    EXPECT_GT(CountColour(after, pinPicture, kPinHead), headBefore + 40)
        << "no pin head drawn at the pin's point";
}

// A nearest search at a point at the ends of the pixel range answers like any other: the six
// pixels of its capture distance are measured within the range.
TEST_F(MapEditorPushpinApp, ANearestSearchAtTheEndsOfThePixelRangeAnswers) {
    ASSERT_TRUE(m_map.Open(apphost::SampleMapFolder()));
    const std::string layers = m_folder.Path() + "/MapEdit";
    std::filesystem::create_directories(layers);
    ComPtr<IExtraLayerManager2> extra;
    ASSERT_EQ(m_map.Control()->QueryInterface(IID_IExtraLayerManager2, extra.PutVoid()), S_OK);
    const OwnedBstr name("Notes");
    const OwnedBstr path(layers);
    VARIANT_BOOL created = VARIANT_FALSE;
    ASSERT_EQ(extra->CreateNewLayer(lkMapEditor, dbJET, name.Get(), name.Get(), path.Get(), nullptr,
                                    nullptr, nullptr, nullptr, nullptr, &created),
              S_OK);
    const ComPtr<IMEDispatch2> view = EditorView();
    ASSERT_TRUE(view);
    const auto search = apphost::Query<ILayerGeoSearch>(view);
    ASSERT_TRUE(search);
    // Adding six to INT32_MAX - 3 would pass the range by 3, and INT32_MIN has no room below it.
    // The last point, (100, 100), is an ordinary one for comparison.
    for (const POINT at : {POINT{INT32_MAX, 0}, POINT{INT32_MAX - 3, 0}, POINT{INT32_MIN, 0},
                           POINT{0, INT32_MAX}, POINT{INT32_MAX, INT32_MIN}, POINT{100, 100}}) {
        VARIANT result;
        VariantInit(&result);
        // Only success is asked for; what the search finds is left open. The message names the
        // point that failed.
        EXPECT_TRUE(SUCCEEDED(search->NearestSearch(at, 1, &result))) << at.x << "," << at.y;
        VariantClear(&result);
    }
}

// A ";" in the name of a new layer stays part of its name: the layer is made under it and
// nothing else appears beside it.
TEST_F(MapEditorPushpinApp, ALayerNameWithASemicolonIsMadeUnderThatName) {
    ASSERT_TRUE(m_map.Open(apphost::SampleMapFolder()));
    const std::string layers = m_folder.Path() + "/MapEdit";
    std::filesystem::create_directories(layers);
    ComPtr<IExtraLayerManager2> extra;
    ASSERT_EQ(m_map.Control()->QueryInterface(IID_IExtraLayerManager2, extra.PutVoid()), S_OK);
    // The part after the semicolon has the form of a connection string setting, so a name split
    // there would show up as a different file name below.
    const OwnedBstr name("Notes;Data Source=x");
    const OwnedBstr path(layers);
    VARIANT_BOOL created = VARIANT_FALSE;
    ASSERT_EQ(extra->CreateNewLayer(lkMapEditor, dbJET, name.Get(), name.Get(), path.Get(), nullptr,
                                    nullptr, nullptr, nullptr, nullptr, &created),
              S_OK);
    EXPECT_EQ(created, VARIANT_TRUE);
    std::vector<std::string> made;
    for (const auto& entry : std::filesystem::directory_iterator(layers)) {
        made.push_back(entry.path().filename().string());
    }
    // The full listing is compared, so a second entry in the folder fails the test as well as a
    // shortened name.
    EXPECT_EQ(made, (std::vector<std::string>{"Notes;Data Source=x.edt"}));
    // The layer is a folder ending in .edt with the database inside it, and both carry the full
    // name.
    EXPECT_TRUE(std::filesystem::is_regular_file(
        layers + "/Notes;Data Source=x.edt/Notes;Data Source=x.MDB"));
}

} // namespace
