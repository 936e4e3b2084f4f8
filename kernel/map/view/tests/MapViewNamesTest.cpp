// The names under the pointer: the street's reach of 10 pixels, the town's square of 10
// pixels, the texts built from names, routing-flag descriptions, country codes and postcodes,
// and the hover that shows them; with a name source whose objects and distances the test
// chooses.

#include "common/coord/MercatorGrid.h"
#include "interfaces/map/StreetViewInterfaces.h"
#include "interfaces/map/TownViewInterfaces.h"
#include "testing/doubles/MapViewDoubles.h"

#include <climits>

namespace {

using namespace mapviewtest;

// A null string and an empty one both give an empty text, so the tests can compare them alike. The
// length comes from the string itself, not from a search for its terminator.
std::u16string Text(const ExtBSTR& text) {
    return text.Get() != nullptr ? std::u16string(text.Get(), static_cast<size_t>(text.Length()))
                                 : std::u16string();
}

// Both searches ignore what lies at the point: they note the arguments and answer with the
// distance the test has set. The names are handed out for whatever id is asked, so a test controls
// the outcome through the fields alone.
class FakeNameSource final : public maps::MapNameSource {
public:
    bool Ready() override { return ready; }
    RECT PixelRect() override { return pixels; }
    int32_t FindStreet(POINT grid, int32_t tolerance) override {
        searched = grid;
        searchTolerance = tolerance;
        return streetDistance;
    }
    // True is returned for an empty name too, so the renderer itself has to decide that an empty
    // name shows nothing.
    bool StreetName(uint16_t, ExtBSTR& name) override {
        name = ExtBSTR(streetName.c_str());
        return true;
    }
    int32_t FindTown(POINT grid, int32_t tolerance, POINT& position) override {
        // These two fields are shared with the street search. After a hover that ran both, they
        // hold the arguments of the later one.
        searched = grid;
        searchTolerance = tolerance;
        position = townPosition;
        return townDistance;
    }
    bool TownName(uint16_t, ExtBSTR& name) override {
        name = ExtBSTR(townName.c_str());
        return true;
    }
    ExtBSTR TownCountryCode() override { return ExtBSTR(country.c_str()); }
    int32_t TownPostcodeCount() override { return static_cast<int32_t>(postcodes.size()); }
    bool TownPostcode(int32_t index, ExtBSTR& postcode) override {
        // TownPostcodeCount still reports the full number, which lets a read fail in the middle of
        // the list: with three postcodes and a limit of 1, index 0 is read and index 1 fails.
        if (index >= readablePostcodes) {
            return false;
        }
        postcode = ExtBSTR(postcodes[static_cast<size_t>(index)].c_str());
        return true;
    }

    bool ready = true;
    RECT pixels{0, 0, 800, 600};
    int32_t streetDistance = -1;
    std::u16string streetName = u"Hauptstraße";
    int32_t townDistance = -1;
    POINT townPosition{0, 0};
    std::u16string townName = u"Musterstadt";
    std::u16string country = u"D";
    std::vector<std::u16string> postcodes;
    int32_t readablePostcodes = INT_MAX;
    POINT searched{0, 0};
    int32_t searchTolerance = 0;
};

class RoutingFlags : public ComObject<RoutingFlags, _IKXStreetView> {
public:
    explicit RoutingFlags(std::u16string text) : m_text(std::move(text)) {}
    // An empty text is answered as a null string together with S_OK, so the caller cannot take
    // success as proof of a description. A string that is allocated here belongs to the caller.
    HRESULT get_RoutingFlagQuickInfo(POINT* pPoint, BSTR* pDescription) override {
        asked = *pPoint;
        *pDescription = m_text.empty() ? nullptr : SysAllocString(m_text.c_str());
        return S_OK;
    }
    POINT asked{0, 0};

private:
    std::u16string m_text;
};

class MapViewNamesTest : public MapViewFixture {
protected:
    void SetUp() override {
        ASSERT_EQ(m_view->put_PixelRect(RECT{0, 0, 800, 600}, navCHANGE), S_OK);
        // 80000 units over 800 pixels and 60000 over 600 make roughly 100 units to a pixel; the
        // exact figure is read back below.
        ASSERT_EQ(m_view->put_LogicalRect(RECT{-40000, 30000, 40000, -30000}, navCHANGE), S_OK);
        auto source = std::make_unique<FakeNameSource>();
        // The renderer takes ownership in the next step, so this pointer is only borrowed. It must
        // not be used once another name source, or none, has been set.
        m_names = source.get();
        m_view->ViewRenderer().SetNameSource(std::move(source));
        RECT section{};
        ASSERT_EQ(m_view->get_TrueLogicalRect(&section), S_OK);
        m_unitsPerPixel = std::min((static_cast<double>(section.top) - section.bottom) / 600.0,
                                   (static_cast<double>(section.right) - section.left) / 800.0);
        // Distances are rounded to whole units. At more than 50 units a pixel that shifts them by
        // at most a hundredth of a pixel, too little to turn a case at the limit.
        ASSERT_GT(m_unitsPerPixel, 50.0);
    }
    // The map-grid position of a pixel of the view.
    POINT GridOf(POINT pixel) {
        // Both conversions write into `pixel`. It is the method's own copy, so the caller's point
        // keeps its pixel values.
        ComPtr<ITransform> transform;
        m_view->get_Transform(transform.ReleaseAndGetAddressOf());
        transform->Trans(cfPIXEL, cfMERCATOR, &pixel, 1);
        coord::MercatorToGrid(pixel);
        return pixel;
    }
    maps::CMapViewRenderer& Renderer() { return m_view->ViewRenderer(); }

    FakeNameSource* m_names = nullptr;
    double m_unitsPerPixel = 0.0;
};

TEST_F(MapViewNamesTest, AStreetCountsUpToTenPixelsAway) {
    const POINT at{400, 300};
    struct Case {
        double pixels;
        bool found;
    };
    // At 100 units to a pixel, 10.4 pixels are 1040 units and still count, while 11.0 pixels are
    // 1100 units and do not.
    for (const Case& c : {Case{10.0, true}, Case{10.4, true}, Case{11.0, false}}) {
        SCOPED_TRACE(c.pixels);
        m_names->streetDistance = static_cast<int32_t>(std::lround(c.pixels * m_unitsPerPixel));
        // The text starts filled to show that a miss leaves the caller's string as it was.
        ExtBSTR text(u"before");
        EXPECT_EQ(Renderer().StreetNameAt(at, text, 7, nullptr), c.found);
        EXPECT_EQ(Text(text), c.found ? u"Hauptstraße" : u"before");
    }
    // The tolerance is passed on as given, while the point arrives converted from view pixels to
    // the map grid.
    EXPECT_EQ(m_names->searchTolerance, 7);
    EXPECT_EQ(m_names->searched.x, GridOf(at).x);
    EXPECT_EQ(m_names->searched.y, GridOf(at).y);
}

TEST_F(MapViewNamesTest, TheRoutingFlagDescriptionFollowsTheStreetName) {
    m_names->streetDistance = 0;
    struct Case {
        std::u16string name;
        std::u16string flags;
        std::u16string text;
        bool found;
    };
    // The separator appears only between two texts that are both there. A description alone is
    // enough for a hit; only when name and description are both empty is nothing found.
    for (const Case& c :
         {Case{u"Hauptstraße", u"", u"Hauptstraße", true},
          Case{u"Hauptstraße", u"Lkw-Verbot", u"Hauptstraße | Lkw-Verbot", true},
          Case{u"", u"Lkw-Verbot", u"Lkw-Verbot", true}, Case{u"", u"", u"", false}}) {
        SCOPED_TRACE(std::string(ExtBSTR(c.text.c_str()).ToNarrow()));
        m_names->streetName = c.name;
        auto flags = MakeComObject<RoutingFlags>(c.flags);
        ExtBSTR text;
        EXPECT_EQ(Renderer().StreetNameAt(POINT{120, 80}, text, 1, flags.Get()), c.found);
        EXPECT_EQ(Text(text), c.text);
        // Unlike the name source, the street view is asked with the view's pixel, not with a grid
        // position.
        EXPECT_EQ(flags->asked.x, 120);
        EXPECT_EQ(flags->asked.y, 80);
    }
}

TEST_F(MapViewNamesTest, ATownCountsInsideTheSquareOfTenPixels) {
    const POINT at{400, 300};
    struct Case {
        POINT town;
        bool found;
    };
    // The first two towns are 10 pixels off on both axes, about 14 along the diagonal, and still
    // count, so each axis is tested by itself. The last two are 11 off on one axis only and fail.
    for (const Case& c : {Case{{410, 290}, true}, Case{{390, 310}, true}, Case{{411, 300}, false},
                          Case{{400, 289}, false}}) {
        SCOPED_TRACE(testing::Message() << c.town.x << "," << c.town.y);
        // The distance is a hit in each case, which leaves the town's position to decide.
        m_names->townDistance = 0;
        m_names->townPosition = GridOf(c.town);
        ExtBSTR text;
        EXPECT_EQ(Renderer().TownNameAt(at, text, 3), c.found);
        EXPECT_EQ(Text(text), c.found ? u"D Musterstadt" : u"");
    }
}

TEST_F(MapViewNamesTest, ATownGivesOneLinePerPostcode) {
    m_names->townDistance = 0;
    m_names->townPosition = GridOf(POINT{200, 200});
    m_names->postcodes = {u"10115", u"10117", u"10119"};
    ExtBSTR text;
    ASSERT_TRUE(Renderer().TownNameAt(POINT{200, 200}, text, 1));
    EXPECT_EQ(Text(text), u"D 10115 Musterstadt\nD 10117 Musterstadt\nD 10119 Musterstadt");
    // Lines stop at the first postcode that cannot be read.
    m_names->readablePostcodes = 1;
    ASSERT_TRUE(Renderer().TownNameAt(POINT{200, 200}, text, 1));
    EXPECT_EQ(Text(text), u"D 10115 Musterstadt");
    m_names->readablePostcodes = 0;
    // The town counts as found although no line could be built: the answer is true with an empty
    // text. The same string is passed in again, so each call has to replace the former lines.
    ASSERT_TRUE(Renderer().TownNameAt(POINT{200, 200}, text, 1));
    EXPECT_EQ(Text(text), u"");
    // Without a country only the blank is left of the prefix; an empty name finds nothing.
    m_names->postcodes.clear();
    m_names->country.clear();
    ASSERT_TRUE(Renderer().TownNameAt(POINT{200, 200}, text, 1));
    EXPECT_EQ(Text(text), u" Musterstadt");
    m_names->townName.clear();
    EXPECT_FALSE(Renderer().TownNameAt(POINT{200, 200}, text, 1));
}

TEST_F(MapViewNamesTest, NothingIsLookedUpWithoutALoadedMap) {
    m_names->ready = false;
    // Both distances would be hits, so the misses below come from `ready` alone.
    m_names->streetDistance = 0;
    m_names->townDistance = 0;
    ExtBSTR text;
    EXPECT_FALSE(Renderer().StreetNameAt(POINT{1, 1}, text, 1, nullptr));
    EXPECT_FALSE(Renderer().TownNameAt(POINT{1, 1}, text, 1));
    // The view's own renderer has no map before one is bound.
    Renderer().SetNameSource(nullptr);
    EXPECT_FALSE(Renderer().StreetNameAt(POINT{1, 1}, text, 1, nullptr));
    EXPECT_FALSE(Renderer().TownNameAt(POINT{1, 1}, text, 1));
}

TEST_F(MapViewNamesTest, TheHoverShowsTheNamesOfStreetAndTownViewsThatAskForThem) {
    auto street = MakeComObject<PriorityLayerView>(1, u"street");
    // The identity makes a plain layer view pass for a street view, and the other one for a town
    // view.
    street->identity = IID_IStreetView;
    auto town = MakeComObject<PriorityLayerView>(2, u"town");
    town->identity = IID_ITownView;
    ASSERT_EQ(m_view->InsertLayerView(street.Get()), S_OK);
    ASSERT_EQ(m_view->InsertLayerView(town.Get()), S_OK);
    const POINT at{300, 200};
    m_names->streetDistance = 0;
    m_names->townDistance = 0;
    m_names->townPosition = GridOf(at);
    struct Case {
        ULONG streetState;
        ULONG townState;
        std::u16string shown;
    };
    // The town's text is registered after the street's, so it comes first.
    for (const Case& c : {Case{lsSHOWQUICKINFO, lsSHOWQUICKINFO, u"D Musterstadt\nHauptstraße"},
                          Case{0, lsSHOWQUICKINFO, u"D Musterstadt"}, Case{0, 0, u""}}) {
        street->state = c.streetState;
        town->state = c.townState;
        m_view->QuickInfoTexts().Reset(true, nullptr);
        // The detour makes the next move a real change of position, also in the later cases, where
        // the pointer would otherwise already rest at `at`.
        m_host.Move(POINT{10, 10});
        m_host.Move(at);
        // The hover's delay runs on the host's clock, so the test moves that clock instead of
        // sleeping. The pending messages must then be pumped before the text is read.
        m_host.Clock().Advance(300);
        m_host.PumpUntilIdle();
        EXPECT_EQ(Text(m_view->QuickInfoText()), c.shown);
        // The shown text is taken away so that the next case does not start with it.
        m_view->Undraw();
    }
    // The search radius follows the scale: 5.1 x 10 pixels' worth of scale units at 96 dpi.
    double scale = 0.0;
    m_view->get_Scale(&scale);
    // At a scale of 10000 this gives 10000 x 51 / 96 = 5312.5, cut to 5312. At a scale of 1 it
    // would be cut to 0, and the lower bound makes it 1.
    EXPECT_EQ(m_names->searchTolerance,
              std::max(static_cast<int32_t>(scale * 5.1 * 10.0 / 96.0), 1));
    m_view->RemoveLayerView(street.Get());
    m_view->RemoveLayerView(town.Get());
}

} // namespace
