// The map view's settings: round trips through every persistence route, the values a map's
// settings file gives, and the draw order of the layer views.

#include "platform/com/PropertyBag.h"
#include "platform/com/Storage.h"
#include "platform/com/Stream.h"
#include "testing/doubles/MapViewDoubles.h"

#include <filesystem>
#include <functional>

namespace {

using namespace mapviewtest;

// Adds a second view as the target for loading, and three named layer views whose draw order can
// be read back as a list of names. Tests that never call AddLayers leave m_layers empty, so
// TearDown then has nothing to remove.
class MapViewSettingsTest : public MapViewFixture {
protected:
    // Creates the view through COM and binds it to the fixture's map model. The checks are EXPECT
    // because gtest's ASSERT macros return without a value and so do not compile in a function
    // that returns one.
    ComPtr<maps::CExtMapView> NewBoundView() {
        ComPtr<IMapViewManager> manager;
        EXPECT_EQ(CoCreateInstance(CLSID_ExtMapView, nullptr, CLSCTX_ALL, IID_IMapViewManager,
                                   manager.PutVoid()),
                  S_OK);
        // The downcast holds only as long as CLSID_ExtMapView creates a CExtMapView. The new
        // pointer takes its own reference, which keeps the view alive when `manager` releases its
        // one at the end of the function.
        ComPtr<maps::CExtMapView> view(static_cast<maps::CExtMapView*>(manager.Get()));
        EXPECT_EQ(view->put_MapModel(m_model.Get()), S_OK);
        return view;
    }
    // Goes through the whole registry without asking which view an interactor belongs to; the
    // results of the removals are not checked.
    static void DropInteractors(maps::CExtMapView& view) {
        for (const auto& interactor : InteractorRegistry::created) {
            view.RemoveMapInteractor(interactor.Get());
        }
    }
    // Asks the view for the position of each layer and puts the layer's name into that slot. With
    // Area at 1, Street at 2 and Town at 0 the list grows to two, then to three slots and ends as
    // Town, Area, Street. A position that no layer reports stays as an empty name, so a gap shows
    // up in the comparison.
    std::vector<std::u16string> Order() {
        std::vector<std::u16string> names;
        for (const auto& view : m_layers) {
            ULONG position = 0;
            m_view->get_PriorityPos(view.Get(), &position);
            if (names.size() <= position) {
                names.resize(position + 1);
            }
            BSTR name = nullptr;
            view->model->get_Name(&name);
            // The name is copied before the BSTR, which belongs to the caller, is freed.
            names[position] = name;
            SysFreeString(name);
        }
        return names;
    }
    // Tests index m_layers by the order given here: 0 is Area, 1 is Street and 2 is Town.
    void AddLayers() {
        for (const auto& [key, name] : std::vector<std::pair<ULONG, std::u16string>>{
                 {1, u"Area"}, {2, u"Street"}, {3, u"Town"}}) {
            auto view = MakeComObject<PriorityLayerView>(key, name);
            // A failed ASSERT leaves only this helper, not the test that called it. The view is
            // recorded after the insertion succeeded, so TearDown removes only layers that were
            // really inserted.
            ASSERT_EQ(m_view->InsertLayerView(view.Get()), S_OK);
            m_layers.push_back(view);
        }
    }
    void TearDown() override {
        for (const auto& view : m_layers) {
            m_view->RemoveLayerView(view.Get());
        }
    }

    std::vector<ComPtr<PriorityLayerView>> m_layers;
};

TEST_F(MapViewSettingsTest, RoundTripsThroughEveryRoute) {
    Bind();
    // The order is left, top, right, bottom. Logical coordinates grow upwards, so top (20000) is
    // larger than bottom (0).
    const RECT section{0, 20000, 20000, 0};
    ASSERT_EQ(m_view->put_ZoomDelta(7), S_OK);
    ASSERT_EQ(m_view->put_ScrollFactor(30), S_OK);
    ASSERT_EQ(m_view->put_PaintQuality(static_cast<EPaintQuality>(3)), S_OK);
    ASSERT_EQ(m_view->put_RefreshRate(250), S_OK);
    ASSERT_EQ(m_view->put_HistorySteps(20), S_OK);
    // Unlike its neighbours this setter may also answer with a success code other than S_OK.
    ASSERT_TRUE(SUCCEEDED(m_view->put_MaxPixelsPerUnit(2.5)));
    ASSERT_EQ(m_view->put_LogicalRect(section, navCHANGE), S_OK);
    ASSERT_EQ(m_view->put_State(msDRAWBYCATEGORY, FALSE), S_OK);
    ASSERT_EQ(m_view->put_StripeTransparent(FALSE), S_OK);
    ASSERT_EQ(m_view->put_LeftMouseButtonAction(lmbPANNING), S_OK);

    const std::string iniPath = m_host.Folder() + "/saved.ini";
    const ExtBSTR iniName(iniPath.c_str());
    ComPtr<IStream> stream(SHCreateMemStream(nullptr, 0));
    // The ComPtr constructor has taken a reference of its own, as NewBoundView relies on too, so
    // the one from SHCreateMemStream is given back here.
    stream->Release();
    ComPtr<IStorage> storage;
    ASSERT_EQ(CreateMemoryStorage(storage.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IPropertyBag> bag;
    ASSERT_EQ(CreatePropertyBag(bag.ReleaseAndGetAddressOf()), S_OK);
    // Saving leaves the position behind the written data, so a load without this step would start
    // at the end of its own data.
    auto rewind = [&] {
        LARGE_INTEGER start{};
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
    };
    struct Route {
        const char* name;
        std::function<HRESULT(maps::CExtMapView&)> save;
        std::function<HRESULT(maps::CExtMapView&)> load;
    };
    // The casts choose the interface whose Save and Load are meant, as the view has a pair of
    // these names for each of the four. The lambdas capture by reference, so the stores above must
    // outlive this list. FALSE in the file route is IPersistFile's fRemember: a copy is written
    // without making it the view's current file.
    const std::vector<Route> routes{
        {"ini file",
         [&](auto& v) { return static_cast<IPersistFile&>(v).Save(iniName.Get(), FALSE); },
         [&](auto& v) { return static_cast<IPersistFile&>(v).Load(iniName.Get(), 0); }},
        {"stream",
         [&](auto& v) {
             rewind();
             return static_cast<IPersistStream&>(v).Save(stream.Get(), TRUE);
         },
         [&](auto& v) {
             rewind();
             return static_cast<IPersistStream&>(v).Load(stream.Get());
         }},
        {"storage",
         [&](auto& v) { return static_cast<IPersistStorage&>(v).Save(storage.Get(), FALSE); },
         [&](auto& v) { return static_cast<IPersistStorage&>(v).Load(storage.Get()); }},
        {"property bag",
         [&](auto& v) { return static_cast<IPersistPropertyBag&>(v).Save(bag.Get(), TRUE, TRUE); },
         [&](auto& v) { return static_cast<IPersistPropertyBag&>(v).Load(bag.Get(), nullptr); }},
    };
    for (const Route& route : routes) {
        ASSERT_EQ(route.save(*m_view), S_OK) << route.name;
        // Each route loads into a fresh view, so no value can be left over from the route before.
        auto copy = NewBoundView();
        ASSERT_EQ(route.load(*copy), S_OK) << route.name;
        // The expected numbers 7, 30, 250 and 20 each differ from what `value` holds before the
        // call, so a getter that writes nothing is noticed.
        LONG value = 0;
        copy->get_ZoomDelta(&value);
        EXPECT_EQ(value, 7) << route.name;
        copy->get_ScrollFactor(&value);
        EXPECT_EQ(value, 30) << route.name;
        copy->get_RefreshRate(&value);
        EXPECT_EQ(value, 250) << route.name;
        copy->get_HistorySteps(&value);
        EXPECT_EQ(value, 20) << route.name;
        EPaintQuality quality = pqVERYLOW;
        copy->get_PaintQuality(&quality);
        EXPECT_EQ(quality, 3) << route.name;
        double ppu = 0.0;
        copy->get_MaxPixelsPerUnit(&ppu);
        EXPECT_DOUBLE_EQ(ppu, 2.5) << route.name;
        RECT loaded{};
        copy->get_LogicalRect(&loaded);
        EXPECT_EQ(loaded.left, section.left) << route.name;
        EXPECT_EQ(loaded.top, section.top) << route.name;
        char flag = TRUE;
        copy->get_State(msDRAWBYCATEGORY, &flag);
        EXPECT_FALSE(flag) << route.name;
        copy->get_StripeTransparent(&flag);
        EXPECT_FALSE(flag) << route.name;
        ELeftMouseButtonAction action = lmbZOOMING;
        copy->get_LeftMouseButtonAction(&action);
        EXPECT_EQ(action, lmbPANNING) << route.name;
        DropInteractors(*copy);
    }
}

// Shows what binding makes of values from the map's folder, including numbers outside a setting's
// range and a priority given as a word.
TEST_F(MapViewSettingsTest, ValuesOfTheMapsSettingsFile) {
    WriteMapIni("[MapView]\nMaxBannerPixels=100000\nPaintThreadPriority=lowest\n"
                "ScrollFactor=250\nHistorySteps=-5\nPrintMode=1\nState=31\n"
                "TotalRect=-1000,1000,1000,-1000\n");
    // Set before Bind so that the file's PrintMode=1 has a different value to replace.
    ASSERT_EQ(m_view->put_PrintMode(pmCOPYFROMCACHE), S_OK);
    Bind();
    EXPECT_EQ(m_view->MaxBannerPixels(), 100000);
    EXPECT_EQ(m_view->CheckedBannerPixels(), 100000);
    // The word "lowest" becomes -2, the value of Win32's THREAD_PRIORITY_LOWEST.
    EXPECT_EQ(m_view->PaintThreadPriority(), -2);
    LONG value = 0;
    m_view->get_ScrollFactor(&value);
    // Numbers out of range are moved to the nearest limit, not refused: 250 becomes 100 here, and
    // -5 history steps become 0 below.
    EXPECT_EQ(value, 100);
    m_view->get_HistorySteps(&value);
    EXPECT_EQ(value, 0);
    EPrintMode mode = pmCOPYFROMCACHE;
    m_view->get_PrintMode(&mode);
    EXPECT_EQ(mode, pmBITMAP);
    for (EMapState flag : {msZOOMABLE, msSCROLLABLE, msSHOWQUICKINFO, msDRAWBYCATEGORY}) {
        char set = FALSE;
        m_view->get_State(flag, &set);
        EXPECT_TRUE(set) << flag;
    }
    // Starts as TRUE so that the check depends on the getter writing FALSE.
    char stopped = TRUE;
    m_view->get_State(msSTOPPAINTING, &stopped);
    EXPECT_FALSE(stopped);
    RECT total{};
    m_view->get_TotalRect(&total);
    EXPECT_EQ(total.left, -1000);
    EXPECT_EQ(total.top, 1000);
}

TEST_F(MapViewSettingsTest, AMapWithoutAFolderDoesNotReadTheWorkingFoldersFile) {
    // A map.ini in the working folder belongs to no map: binding a map model without a path, or
    // starting the view's settings afresh, must not take them from it.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(m_host.Folder());
    const std::string stray = m_host.Folder() + "/map.ini";
    {
        // The inner block ends the file's life, so the text is written out and the file closed
        // before the view is bound.
        auto file = platform::base::OpenStdioFile(stray.c_str(), "w");
        ASSERT_TRUE(file != nullptr);
        std::fputs("[MapView]\nScrollFactor=20\n", file.get());
    }
    // Replaces the fixture's model by one with an empty path; the view gets it directly and not
    // through Bind.
    m_model = MakeComObject<FolderMapModel>("", kMapTotal, m_presenter.Get());
    ASSERT_EQ(m_view->put_MapModel(m_model.Get()), S_OK);
    LONG bound = 0;
    m_view->get_ScrollFactor(&bound);
    ComPtr<IPersistPropertyBag> bag;
    ASSERT_EQ(m_view->QueryInterface(IID_IPersistPropertyBag, bag.PutVoid()), S_OK);
    bag->InitNew();
    LONG afresh = 0;
    m_view->get_ScrollFactor(&afresh);
    // The working folder belongs to the whole process, so it is put back before the two checks;
    // `bound` and `afresh` keep the values read until then.
    std::filesystem::current_path(previous);
    // 20 lies within the limits of a scroll factor and would arrive unchanged if the stray file
    // were read. Which other value the view uses is left open.
    EXPECT_NE(bound, 20);
    EXPECT_NE(afresh, 20);
}

TEST_F(MapViewSettingsTest, DrawPositionsReorderTheLayerViewsIgnoringLetterCase) {
    AddLayers();
    // As a ULONG this is 4294967294, which cannot be a place among three layers but is a special
    // request. It comes before Bind, so the list in the file has the last word.
    ASSERT_EQ(m_view->put_PriorityPos(m_layers[0].Get(), static_cast<ULONG>(-2)), S_OK);
    WriteMapIni("[MapView]\nDrawPosition0=town\nDrawPosition1=AREA\nDrawPosition2=_|_\n");
    Bind();
    // "town" finds Town and "AREA" finds Area; Street is not in the list and follows the named
    // ones.
    EXPECT_EQ(Order(), (std::vector<std::u16string>{u"Town", u"Area", u"Street"}));
}

TEST_F(MapViewSettingsTest, WithoutDrawPositionsTheLayerViewsTakeTheirPriorityPlaces) {
    AddLayers();
    ASSERT_EQ(m_view->put_PriorityPos(m_layers[0].Get(), static_cast<ULONG>(-2)), S_OK);
    WriteMapIni("[MapView]\n");
    Bind();
    EXPECT_EQ(Order(), (std::vector<std::u16string>{u"Area", u"Street", u"Town"}));
}

// The mark at index 0 ends the list before Town at index 1 counts, so the result is the same as
// without any draw positions.
TEST_F(MapViewSettingsTest, AnEndMarkFirstIsTheEmptyList) {
    AddLayers();
    ASSERT_EQ(m_view->put_PriorityPos(m_layers[0].Get(), static_cast<ULONG>(-2)), S_OK);
    WriteMapIni("[MapView]\nDrawPosition0=_|_\nDrawPosition1=Town\n");
    Bind();
    EXPECT_EQ(Order(), (std::vector<std::u16string>{u"Area", u"Street", u"Town"}));
}

TEST_F(MapViewSettingsTest, SavedDrawPositionsFollowTheLayerOrder) {
    AddLayers();
    Bind();
    // The special value -1 brings Town to the front, as the saved DrawPosition0 shows.
    ASSERT_EQ(m_view->put_PriorityPos(m_layers[2].Get(), static_cast<ULONG>(-1)), S_OK);
    const std::string iniPath = m_host.Folder() + "/saved.ini";
    ASSERT_EQ(static_cast<IPersistFile&>(*m_view).Save(ExtBSTR(iniPath.c_str()).Get(), FALSE),
              S_OK);
    const ExtPath file(ExtBSTR(iniPath.c_str()));
    EXPECT_EQ(file.ReadProfileString(ExtBSTR(u"MapView"), ExtBSTR(u"DrawPosition0"), ExtBSTR(u"")),
              ExtBSTR(u"Town"));
    // Three layers fill the indexes 0 to 2, so the end mark stands at 3.
    EXPECT_EQ(file.ReadProfileString(ExtBSTR(u"MapView"), ExtBSTR(u"DrawPosition3"), ExtBSTR(u"")),
              ExtBSTR(u"_|_"));
}

} // namespace
