/*
 * Tests how the lister binds the toll object, computes a route's country information with it and
 * sums tolls per country. The fixture gives the lister a temporary map folder and puts a toll
 * double behind the router; a test fills the double with results or a failure, runs the
 * calculation and then reads the route and what the double recorded. Small COM objects stand in
 * for the host's presenter, model, views and progress sink. Routes and engine lists come from
 * helpers with simple numbering, so that the expected nodes, positions and sums can be worked out
 * by hand.
 */
#include "routing/lister/country/CountryInfoLib.h"

#include "routing/lister/country/CountryEntryOps.h"

#include "common/bstr/LanguageCodes.h"
#include "common/component/LanguageIdDual.h"
#include "kernel/layers/EnumUnknown.h"
#include "platform/base/Environment.h"
#include "routing/toll/TollText.h"
#include "testing/ListerFixture.h"
#include "testing/doubles/TollObjectDouble.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace {

using testing_fakes::TollObjectDouble;

// A map view that answers _ICvn5 and records the toll object it was given.
class TollView final : public ComObject<TollView, _ICvn5> {
public:
    // One address per call, in call order, so a test sees both how often the view was told and
    // with what.
    std::vector<intptr_t> given;
    HRESULT get_MapRenderer(intptr_t*) override { return E_NOTIMPL; }
    HRESULT ScaleCorrection(double*) override { return E_NOTIMPL; }
    HRESULT LockRendering(BOOL) override { return E_NOTIMPL; }
    HRESULT put_CountryInfo(intptr_t value) override {
        given.push_back(value);
        return S_OK;
    }
    HRESULT get_CountryInfo(intptr_t*) override { return E_NOTIMPL; }
    HRESULT IntermediateDraw() override { return E_NOTIMPL; }
};

// A map view without _ICvn5.
class PlainView final : public ComObject<PlainView, IProgressCtrl> {
public:
    HRESULT OnNotifyProgress(BSTR, LONG, VARIANT_BOOL*) override { return S_OK; }
};

// The list is created with a reference of its own, which ends with this function; the interface
// obtained by QueryInterface keeps the enumerator alive for the caller.
ComPtr<IEnumUnknown> Enumerate(const std::vector<IUnknown*>& objects) {
    auto list = MakeComObject<CEnumUnknown>();
    for (IUnknown* object : objects) {
        list->Insert(object);
    }
    ComPtr<IEnumUnknown> result;
    list->QueryInterface(IID_IEnumUnknown, result.PutVoid());
    return result;
}

class ViewModel final : public ComObject<ViewModel, IMapModelManager> {
public:
    // Plain pointers without a reference: the test must hold its view objects for as long as the
    // model may be enumerated.
    std::vector<IUnknown*> views;
    HRESULT InsertMapView(IMapView*) override { return E_NOTIMPL; }
    HRESULT RemoveMapView(IMapView*) override { return E_NOTIMPL; }
    // Builds a new enumerator for each call, so views set later are seen. Detach hands the
    // reference over to the caller, as COM asks of an out parameter.
    HRESULT EnumMapViews(IEnumUnknown** out) override {
        *out = Enumerate(views).Detach();
        return S_OK;
    }
    HRESULT get_MapPresenter(IMapPresenter**) override { return E_NOTIMPL; }
    HRESULT put_MapPresenter(IMapPresenter*) override { return E_NOTIMPL; }
};

// The host's map presenter: its language and one map model with the given views.
class ViewPresenter final : public ComObject<ViewPresenter, IMapPresenterManager, LanguageIdDual> {
public:
    ComPtr<ViewModel> model = MakeComObject<ViewModel>();
    LONG language = 9;
    HRESULT InsertMapModel(IMapModel*) override { return E_NOTIMPL; }
    HRESULT RemoveMapModel(IMapModel*) override { return E_NOTIMPL; }
    // The presenter owns the model, so the raw pointer put into the list stays valid while the
    // presenter lives.
    HRESULT EnumMapModels(IEnumUnknown** out) override {
        *out = Enumerate({static_cast<IMapModelManager*>(model.Get())}).Detach();
        return S_OK;
    }
    HRESULT put_GuiLanguageID(LONG) override { return E_NOTIMPL; }
    // The toll texts follow the user interface language; the names' language is another.
    HRESULT get_GuiLanguageID(LONG* value) override {
        *value = language;
        return S_OK;
    }
    HRESULT put_GeoLanguageID(LONG) override { return E_NOTIMPL; }
    HRESULT get_GeoLanguageID(LONG* value) override {
        *value = 0x0C;
        return S_OK;
    }
    HRESULT put_GeoLanguageIDs(VARIANT) override { return E_NOTIMPL; }
    HRESULT get_GeoLanguageIDs(VARIANT*) override { return E_NOTIMPL; }
};

// Records every progress event as (task, value); answers false from call stopAt on (1-based).
class ProgressRecorder final : public ComObject<ProgressRecorder, IProgressCtrl> {
public:
    std::vector<std::pair<std::u16string, LONG>> seen;
    // Zero means that the recorder never objects.
    size_t stopAt = 0;
    HRESULT OnNotifyProgress(BSTR task, LONG value, VARIANT_BOOL* proceed) override {
        // The event is stored before the answer is chosen, so the refused one is in the list too.
        // A null task counts as empty text, because a string cannot be built from a null pointer.
        seen.emplace_back(task == nullptr ? u"" : task, value);
        // From the chosen call on the answer stays false. Otherwise proceed keeps the value the
        // caller put into it.
        if (stopAt != 0 && seen.size() >= stopAt) {
            *proceed = VARIANT_FALSE;
        }
        return S_OK;
    }
};

// Switches the process to Berlin time for the lifetime of the object. The constructor saves TZ
// before it changes it, and the destructor restores the value or the unset state, also when a test
// leaves early.
class TimeZoneBerlin {
public:
    TimeZoneBerlin() : m_saved(platform::base::ReadEnvironment("TZ")) {
        platform::base::SetEnvironment("TZ", "Europe/Berlin");
        tzset();
    }
    ~TimeZoneBerlin() {
        if (m_saved) {
            platform::base::SetEnvironment("TZ", *m_saved);
        } else {
            platform::base::ClearEnvironment("TZ");
        }
        tzset();
    }
    // A copy would restore the zone a second time, possibly while the other object still needs
    // Berlin.
    TimeZoneBerlin(const TimeZoneBerlin&) = delete;
    TimeZoneBerlin& operator=(const TimeZoneBerlin&) = delete;

private:
    std::optional<std::string> m_saved;
};

// Turns a null string into an empty one, so that messages can be compared without a check at each
// place.
std::u16string Text(const ExtBSTR& text) {
    return text.Get() == nullptr ? std::u16string() : std::u16string(text.Get());
}

// Base of the tests below: a lister with its own map folder and the toll double as the object it
// will bind. Tests that need another object, or none, replace router.countryInfo before the first
// binding.
class CountryInfoLibTest : public listerfakes::ListerTest {
protected:
    void SetUp() override {
        ListerTest::SetUp();
        // Process id and test name keep the folders apart when several tests run at the same time;
        // a shared Rtg.ini would mix up their log settings.
        m_folder = std::filesystem::temp_directory_path() /
                   ("rl91-map-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
        const std::string folder = m_folder.string();
        ASSERT_EQ(lister->put_Path(ExtBSTR(folder.c_str()).Get()), S_OK);
        router.countryInfo = &toll;
    }
    // The base is taken down first, so the folder still exists while the lister goes away.
    void TearDown() override {
        ListerTest::TearDown();
        std::filesystem::remove_all(m_folder);
    }

    // Replaces the former content. The temporary stream is closed at the end of the statement, so
    // the file is complete when the next line reads it.
    void WriteRtgIni(const std::string& text) { std::ofstream(m_folder / "Rtg.ini") << text; }

    // A route of the given stations with one record per engine segment and one per station
    // (stations first and last, the segments between) and the alternative's country list.
    rtg::CRoute& Route(int stations, int segments, std::vector<int32_t> countries = {}) {
        // The member keeps the route alive behind the returned reference. Calling the helper again
        // replaces it, so an earlier reference must not be used after that.
        m_route = NewRoute(stations);
        rtg::CRoute& route = RouteObject(m_route.Get());
        auto& records = route.Alternative(0).Entries;
        records.clear();
        records.emplace_back();
        // In these tests importance 1 marks a station record and 12 a segment between stations.
        records.back().m_Importance = 1;
        for (int i = 0; i < segments; ++i) {
            records.emplace_back();
            records.back().m_Importance = 12;
        }
        records.emplace_back();
        records.back().m_Importance = 1;
        // The entries start with zero values; their order is the order in which the toll sums walk
        // through them.
        for (int32_t code : countries) {
            route.CountryInfo(0).Countries.push_back(
                rtg::MakeCountryEntry(code, 0, false, 0, 0, 0, 0, 0));
        }
        return route;
    }

    // segments engine segments of three nodes each, node i at (10 i, 20 i).
    static rtg::EngineRouteList Engine(int segments) {
        // Segment s owns the nodes 3s to 3s + 2. For three segments that makes nodes 0 to 8 and
        // the waypoints 0 and 8. At least one segment is needed, as the last waypoint would be -1
        // otherwise.
        rtg::EngineRouteList engine;
        for (int s = 0; s < segments; ++s) {
            toll::TollRouteListEntry entry;
            entry.firstNode = 3 * s;
            entry.nodeCount = 3;
            engine.segments.push_back(entry);
        }
        for (int n = 0; n < 3 * segments; ++n) {
            engine.nodes.emplace_back();
            engine.nodePositions.push_back(POINT{10 * n, 20 * n});
        }
        engine.waypoints = {0, 3 * segments - 1};
        return engine;
    }

    // Runs the calculation without stays and returns the text of its exception. An empty result
    // means that nothing was thrown.
    std::u16string CalcError(rtg::CRoute& route, const rtg::TollRouteSettings& settings,
                             const rtg::EngineRouteList& engine) {
        try {
            rtg::CalcCountryInfo(*lister, route, 0, settings, engine, {});
        } catch (const rtg::RtgException& e) {
            EXPECT_EQ(e.Code(), E_FAIL);
            return Text(e.Message());
        }
        return u"";
    }

    TollObjectDouble toll;
    ComPtr<IRoute> m_route;
    std::filesystem::path m_folder;
};

// --- binding ---------------------------------------------------------------------------------

TEST_F(CountryInfoLibTest, BindingWithoutTollObjectFails) {
    // Must happen before the binding, which takes the object from the router.
    router.countryInfo = nullptr;
    try {
        rtg::InitCountryInfoLib(*lister);
        FAIL() << "bound without a toll object";
    } catch (const rtg::RtgException& e) {
        EXPECT_EQ(e.Code(), E_FAIL);
        EXPECT_EQ(Text(e.Message()), u"Failed to init CountryInfo");
    }
    EXPECT_EQ(lister->TollState().countryInfo.load(), nullptr);
}

TEST_F(CountryInfoLibTest, TheTollLibraryRefusesAListerWithoutMapFolder) {
    toll::CCountryInfo real;
    router.countryInfo = &real;
    ASSERT_EQ(lister->put_Path(ExtBSTR(u"").Get()), S_OK);
    try {
        rtg::InitCountryInfoLib(*lister);
        FAIL() << "options without map folder were taken";
    } catch (const rtg::RtgException& e) {
        EXPECT_EQ(e.Code(), E_FAIL);
        // The library names every empty folder; the map folder comes first.
        const std::u16string text = Text(e.Message());
        // Searching backwards from position 0 can match at the very start alone, so this is a test
        // for the prefix.
        EXPECT_EQ(text.rfind(u"SCIOptions::m_MapRootPath is empty. ", 0), 0U)
            << ExtBSTR(text.c_str()).ToNarrow();
        // The text between prefix and suffix is left open, because the library may list further
        // folders there.
        const std::u16string end = u"   At CCountryInfo::SetOptions. ";
        ASSERT_GE(text.size(), end.size());
        EXPECT_EQ(text.substr(text.size() - end.size()), end);
    }
    EXPECT_EQ(lister->TollState().countryInfo.load(), &real) << "the object stays bound";
}

TEST_F(CountryInfoLibTest, OptionsFollowTheLogSettingAndTheLanguage) {
    // No Rtg.ini exists yet, so the log is off and the default folder applies.
    rtg::ReadCountryInfoLogSetting(*lister, lister->MapPath());
    toll::SCIOptions options = rtg::CountryInfoOptions(*lister);
    EXPECT_FALSE(options.m_Logging);
    EXPECT_EQ(options.m_LogPath, "C:\\TollLog\\");
    EXPECT_EQ(options.m_MapRootPath, m_folder.string());
    EXPECT_EQ(options.m_CommonPath, m_folder.string());

    WriteRtgIni("[Rtg]\nCountryInfoLog=D:\\Logs\\\n");
    rtg::ReadCountryInfoLogSetting(*lister, lister->MapPath());
    auto presenter = MakeComObject<ViewPresenter>();
    presenter->language = 0x0407;
    // The options ask the presenter for the language, so it has to be connected before they are
    // built again.
    lister->SetMapPresenter(static_cast<IMapPresenterManager*>(presenter.Get()));
    options = rtg::CountryInfoOptions(*lister);
    EXPECT_TRUE(options.m_Logging);
    EXPECT_EQ(options.m_LogPath, "D:\\Logs\\");
    EXPECT_EQ(options.m_Language, toll::LanguageIdOf("GER"));
    // If both names led to the same id, the comparison above would prove nothing.
    EXPECT_NE(options.m_Language, toll::LanguageIdOf("UND"));

    // Settings that do not name the log folder keep it; an empty one switches the log off.
    struct Case {
        const char* ini;
        bool logging;
        const char* folder;
    };
    // The order matters, since the setting carries over from one case to the next: the first two
    // keep the folder read earlier, and the last one clears it. Placed first, the empty setting
    // would make the others fail.
    const Case cases[] = {
        {"[Rtg]\nOther=1\n", true, "D:\\Logs\\"},
        {"", true, "D:\\Logs\\"},
        {"[Rtg]\nCountryInfoLog=\n", false, "C:\\TollLog\\"},
    };
    for (const Case& c : cases) {
        WriteRtgIni(c.ini);
        rtg::ReadCountryInfoLogSetting(*lister, lister->MapPath());
        options = rtg::CountryInfoOptions(*lister);
        EXPECT_EQ(options.m_Logging, c.logging) << c.ini;
        EXPECT_EQ(options.m_LogPath, c.folder) << c.ini;
    }
}

TEST_F(CountryInfoLibTest, EveryBindingSetsTheOptionsAndTellsTheRenderingViews) {
    auto presenter = MakeComObject<ViewPresenter>();
    auto first = MakeComObject<TollView>();
    auto plain = MakeComObject<PlainView>();
    auto second = MakeComObject<TollView>();
    // The view without the interface stands between the two others, which shows that it is skipped
    // and does not end the loop.
    presenter->model->views = {static_cast<_ICvn5*>(first.Get()),
                               static_cast<IProgressCtrl*>(plain.Get()),
                               static_cast<_ICvn5*>(second.Get())};
    lister->SetMapPresenter(static_cast<IMapPresenterManager*>(presenter.Get()));

    EXPECT_EQ(rtg::InitCountryInfoLib(*lister), &toll);
    // The second binding finds the same object and still has to repeat the options and the notice
    // to the views.
    EXPECT_EQ(rtg::InitCountryInfoLib(*lister), &toll);
    EXPECT_EQ(toll.Count("SetOptions"), 2U);
    // The cast to the base comes first, because the address of the base part inside the double may
    // differ from that of the double.
    const auto address = reinterpret_cast<intptr_t>(static_cast<toll::CCountryInfo*>(&toll));
    EXPECT_EQ(first->given, (std::vector<intptr_t>{address, address}));
    EXPECT_EQ(second->given, (std::vector<intptr_t>{address, address}));

    toll.failOn = "SetOptions";
    // The message puts the detail before the location, with two more spaces between them, as the
    // expected text shows.
    toll.failure.Set(-7007, "At CCountryInfo::SetOptions. ", "bad options. ");
    EXPECT_EQ(CalcError(Route(2, 1), rtg::TollRouteSettings(), Engine(1)),
              u"bad options.   At CCountryInfo::SetOptions. ");
    EXPECT_EQ(first->given.size(), 2U) << "views are not told after refused options";
}

// --- country information --------------------------------------------------------------------

TEST_F(CountryInfoLibTest, NoEngineSegmentsLeavesTheTollObjectAlone) {
    // Without segments the calculation returns before it makes a call that the double records.
    rtg::CRoute& route = Route(2, 0);
    rtg::CalcCountryInfo(*lister, route, 0, rtg::TollRouteSettings(), rtg::EngineRouteList(), {});
    EXPECT_TRUE(toll.calls.empty());
}

TEST_F(CountryInfoLibTest, AnArrivalTimeGivesTheLocalStartTime) {
    // Has to be a named object; a temporary would restore the zone at the end of this line, before
    // the conversion.
    const TimeZoneBerlin zone;
    rtg::CRoute& route = Route(2, 2);
    route.Alternative(0).TotalDuration = 36000; // one hour in tenths
    rtg::TollRouteSettings settings;
    settings.dateTime = 40603.0 + 8.0 / 24.0; // 2011-03-01 08:00
    // The date is now the arrival, so the duration is taken off: 1298962800 - 3600 = 1298959200.
    settings.isStartTime = false;
    rtg::CalcCountryInfo(*lister, route, 0, settings, Engine(2), {});
    EXPECT_EQ(toll.startTime, 1298959200) << "07:00 in Berlin";
    settings.isStartTime = true;
    rtg::CalcCountryInfo(*lister, route, 0, settings, Engine(2), {});
    EXPECT_EQ(toll.startTime, 1298962800) << "08:00 in Berlin";
    EXPECT_EQ(toll.entryCount, 2U);
    EXPECT_EQ(toll.waypointCount, 2U);
    EXPECT_TRUE(toll.selectScenarios);
}

TEST_F(CountryInfoLibTest, StaysBecomeBreaksAfterTheLastNodeOfTheirEngineSegment) {
    rtg::CRoute& route = Route(2, 3); // records: station, segments 0..2, station
    // Each stay holds its duration and the index of its record. The indices are not sorted, and
    // the breaks must come back in the order of the stays.
    const std::vector<rtg::StayRecord> stays = {{600, 2}, {900, 4}, {60, 0}};
    // With a station record in front, record r between the stations is engine segment r - 1, and
    // its last node is 3(r - 1) + 2. Record 2 gives node 5.
    const std::vector<toll::TollBreak> breaks = rtg::BreaksOfStays(route, 0, Engine(3), stays);
    ASSERT_EQ(breaks.size(), 3U);
    EXPECT_EQ(breaks[0].duration, 600);
    EXPECT_EQ(breaks[0].nodeIndex, 5) << "record 2 is engine segment 1, nodes 3 to 5";
    EXPECT_EQ(breaks[1].nodeIndex, 8) << "the destination after the last segment";
    EXPECT_EQ(breaks[2].nodeIndex, 0) << "the start before any segment";

    rtg::CalcCountryInfo(*lister, route, 0, rtg::TollRouteSettings(), Engine(3), stays);
    ASSERT_EQ(toll.breaks.size(), 3U);
    EXPECT_EQ(toll.breaks[0].nodeIndex, 5);
    EXPECT_EQ(toll.breaks[1].duration, 900);
}

// The engine's listing marks the last segment of each leg with its station: the records of a
// route of three stations over segments 0, 1 | 2, 3 are the start, 0, 1 (station 1), 2 and 3
// (the destination). A stay at station 1 is taken after segment 1, one at the destination
// after segment 3, a pause on segment 2 after segment 2.
TEST_F(CountryInfoLibTest, StaysAtStationsThatEndTheirLegsFollowTheirOwnSegment) {
    m_route = NewRoute(3);
    rtg::CRoute& route = RouteObject(m_route.Get());
    auto& records = route.Alternative(0).Entries;
    // Five records face four engine segments here, while the helper route has two records more
    // than segments.
    records.assign(5, rtg::RouteListEntry());
    const int32_t levels[] = {1, 12, 1, 12, 1};
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].m_Importance = levels[i];
        if (i > 0) {
            // The start alone has no polygon. Records 1 to 4 match the segments 0 to 3, so the
            // station at record 2 belongs to segment 1 and is not an extra record between two
            // segments.
            records[i].m_Polygon = {POINT{0, 0}, POINT{1, 1}};
        }
    }
    // Covers a station inside the route, a pause on the way, the destination and the start.
    const std::vector<rtg::StayRecord> stays = {{600, 2}, {300, 3}, {900, 4}, {60, 0}};
    const std::vector<toll::TollBreak> breaks = rtg::BreaksOfStays(route, 0, Engine(4), stays);
    ASSERT_EQ(breaks.size(), 4U);
    EXPECT_EQ(breaks[0].nodeIndex, 5) << "station 1 after segment 1, nodes 3 to 5";
    EXPECT_EQ(breaks[1].nodeIndex, 8) << "the pause after segment 2";
    EXPECT_EQ(breaks[2].nodeIndex, 11) << "the destination after segment 3";
    EXPECT_EQ(breaks[3].nodeIndex, 0) << "the start before any segment";
}

TEST_F(CountryInfoLibTest, ResultsFillTheirCountriesWithSectionsAndClasses) {
    rtg::CRoute& route = Route(2, 3, {4, 40, 276});
    // A mark that must survive, since the toll object returns nothing for this country.
    route.CountryInfo(0).Countries[0].CountryResult.totalDistance = 77;
    toll.countries.resize(2);
    // The first result belongs to the second entry of the route, so the match has to go by code
    // and not by position.
    toll.countries[0].countryCode = 40;
    toll.countries[0].totalDistance = 1000;
    // Announces the three sections that are stored below for the result with index 0.
    toll.countries[0].tollSectionCount = 3;
    toll.countries[1].countryCode = 276;
    toll.countries[1].totalDistance = 2000;
    // Pairs of country and class, mixed on purpose: 40 must collect 5 and 7 in this order, and 276
    // just 6.
    toll.vehicleClasses = {{40, 5}, {276, 6}, {40, 7}};
    toll.toll.sections[0].resize(3);
    toll.toll.sections[0][0].entryRouteListIndex = 1;
    // Valid indices are 0 to 2. The section is kept with position (0, 0), so that sections and
    // positions stay equally long.
    toll.toll.sections[0][1].entryRouteListIndex = 3;  // = the number of segments
    toll.toll.sections[0][2].entryRouteListIndex = -1; // 4294967295
    rtg::CalcCountryInfo(*lister, route, 0, rtg::TollRouteSettings(), Engine(3), {});

    const auto& countries = route.CountryInfo(0).Countries;
    EXPECT_EQ(countries[0].CountryResult.totalDistance, 77) << "no result for 4";
    EXPECT_EQ(countries[1].CountryResult.totalDistance, 1000);
    EXPECT_EQ(countries[2].CountryResult.totalDistance, 2000);
    ASSERT_EQ(countries[1].TollSections.size(), 3U);
    ASSERT_EQ(countries[1].SectionPositions.size(), 3U);
    EXPECT_EQ(countries[1].SectionPositions[0].x, 30) << "node 3, the first of segment 1";
    EXPECT_EQ(countries[1].SectionPositions[0].y, 60);
    for (size_t i : {1U, 2U}) {
        EXPECT_EQ(countries[1].SectionPositions[i].x, 0);
        EXPECT_EQ(countries[1].SectionPositions[i].y, 0);
    }
    EXPECT_EQ(countries[1].VehicleClasses, (std::vector<uint16_t>{5, 7}));
    EXPECT_EQ(countries[2].VehicleClasses, (std::vector<uint16_t>{6}));
    // The toll object's list is released once the results have been taken over.
    EXPECT_EQ(toll.Count("ClearCountryList"), 1U);
}

TEST_F(CountryInfoLibTest, LegsEndAtStopsAndSplitByCountryAndCurrency) {
    rtg::CRoute& route = Route(4, 3, {40});
    toll.countries.resize(1);
    toll.countries[0].countryCode = 40;
    toll.toll.legs.resize(3);
    toll.toll.legs[0].tollDistance = 100;
    // The third value is the country, and the fourth decides the column: 3 adds to the extra
    // costs, while 1 and 9 add to the standard costs. The two prices for 40 therefore share one
    // item with 500 and 200.
    toll.toll.legs[0].prices = {{500, 1, 40, 1}, {200, 1, 40, 3}};
    toll.toll.legs[1].tollDistance = 50;
    toll.toll.legs[1].prices = {{100, 1, 276, 9}};
    toll.toll.legs[2].tollDistance = 7;
    rtg::TollRouteSettings settings;
    // The radius makes station 1 a via point and not a stop, so the first two toll legs join to
    // 100 + 50 = 150, and the third stays alone with 7.
    settings.viaRadii = {0, 50, 0, 0};
    rtg::CalcCountryInfo(*lister, route, 0, settings, Engine(3), {});

    const auto& legs = route.CountryInfo(0).SectionTolls;
    ASSERT_EQ(legs.size(), 2U);
    EXPECT_EQ(legs[0].Key, 150);
    ASSERT_EQ(legs[0].Items.size(), 2U);
    EXPECT_EQ(legs[0].Items[0].CountryCode, 40);
    // The prices of the joined legs are grouped by country; 276 gets an item of its own although
    // the route's country list holds just 40.
    EXPECT_EQ(legs[0].Items[0].StandardCosts, 500);
    EXPECT_EQ(legs[0].Items[0].ExtraCosts, 200);
    EXPECT_EQ(legs[0].Items[1].CountryCode, 276);
    EXPECT_EQ(legs[0].Items[1].StandardCosts, 100);
    EXPECT_EQ(legs[0].Items[1].ExtraCosts, 0);
    EXPECT_EQ(legs[1].Key, 7);
    // A leg without prices is still listed, with its distance and no items.
    EXPECT_TRUE(legs[1].Items.empty());
}

TEST_F(CountryInfoLibTest, ATollFailureStopsWithItsTextAndKeepsFilledEntries) {
    struct Case {
        const char* call;
        bool keepsResult;
    };
    // The calls stand in the order in which the calculation makes them. Entries are filled after
    // the vehicle classes have been fetched, so a failure up to there leaves the route unchanged,
    // while one in the final clearing finds the results in place.
    for (const Case& c : {Case{"SetVehicleParameters", false}, Case{"SetRouteList", false},
                          Case{"CalculateCountryInfo", false}, Case{"GetCountryList", false},
                          Case{"GetVehicleClassList", false}, Case{"ClearCountryList", true}}) {
        // The double is shared by the rounds, so its calls and its error are set up anew for each.
        toll.calls.clear();
        toll.failOn = c.call;
        toll.failure = toll::TollError();
        toll.failure.Set(-7006, "At CCountryInfo::X. ", "no route list. ");
        toll.countries.resize(1);
        toll.countries[0].countryCode = 40;
        toll.countries[0].totalDistance = 99;
        // A new route per round, so that a total of 99 cannot stem from the round before.
        rtg::CRoute& route = Route(2, 2, {40});
        EXPECT_EQ(CalcError(route, rtg::TollRouteSettings(), Engine(2)),
                  u"no route list.   At CCountryInfo::X. ")
            << c.call;
        // Compares both ways: the result must be there when it is expected and missing when it is
        // not.
        EXPECT_EQ(route.CountryInfo(0).Countries[0].CountryResult.totalDistance == 99,
                  c.keepsResult)
            << c.call;
    }
}

// --- toll sums --------------------------------------------------------------------------------

class TollSumTest : public CountryInfoLibTest {
protected:
    void SetUp() override {
        // The sink can be connected only after the base has set up the lister.
        CountryInfoLibTest::SetUp();
        progress = MakeComObject<ProgressRecorder>();
        listerfakes::Connect(*lister, IID_IProgressCtrl,
                             static_cast<IProgressCtrl*>(progress.Get()));
        settings.countryList = true;
    }
    // Segment records of the given (country code, amount).
    rtg::CRoute& Records(const std::vector<std::pair<int16_t, int64_t>>& records,
                         std::vector<int32_t> countries) {
        // The records made by the helper are dropped again, so record i is exactly pair i, without
        // stations around it.
        rtg::CRoute& route = Route(2, 0, std::move(countries));
        auto& entries = route.Alternative(0).Entries;
        entries.clear();
        for (const auto& [code, amount] : records) {
            entries.emplace_back();
            entries.back().m_CountryCode = code;
            // The sum takes each record's toll amount from m_SpareValue.
            entries.back().m_SpareValue = amount;
        }
        return route;
    }

    ComPtr<ProgressRecorder> progress;
    rtg::TollRouteSettings settings;
};

TEST_F(TollSumTest, ProgressRunsFiveStepsFromTheBase) {
    // Ten records of amount 1 give the sum 10 and are spread over the five steps.
    rtg::CRoute& route = Records(std::vector<std::pair<int16_t, int64_t>>(10, {40, 1}), {40});
    // The base is the first value reported; the steps follow as 61 to 65, and -1 closes the
    // progress.
    lister->TollState().progressBase = 60.0;
    EXPECT_EQ(rtg::BuildMautSum(*lister, route, 0, 0, 0, true, settings), 0);
    const std::vector<std::pair<std::u16string, LONG>> expected = {
        {u"%6", 60}, {u"", 61}, {u"", 62}, {u"", 63}, {u"", 64}, {u"", 65}, {u"", -1}};
    EXPECT_EQ(progress->seen, expected);
    EXPECT_EQ(route.CountryInfo(0).Countries[0].SegmentTollSum, 10);
}

TEST_F(TollSumTest, AFalseAnswerCancelsAndClearsTheAlternative) {
    rtg::CRoute& route = Records({{40, 1}, {40, 2}}, {40});
    std::vector<rtg::StayRecord> stays = {{60, 1}};
    route.Alternative(0).Stays.resize(1);
    // The opening event is already refused, so no record is needed to reach the cancellation.
    progress->stopAt = 1;
    // -777 tells the caller of the cancellation. The stays passed by pointer and those held by the
    // alternative are separate lists, and both must be emptied along with the records they point
    // into.
    EXPECT_EQ(rtg::BuildMautSum(*lister, route, 0, 0, 0, true, settings, &stays), -777);
    EXPECT_TRUE(route.Alternative(0).Entries.empty());
    EXPECT_TRUE(route.CountryInfo(0).Countries.empty());
    EXPECT_TRUE(stays.empty());
    EXPECT_TRUE(route.Alternative(0).Stays.empty()) << "the route's own stay list goes too";
    ASSERT_EQ(progress->seen.size(), 2U);
    // After a cancellation the progress closes with 0, whereas a finished sum closes with -1.
    EXPECT_EQ(progress->seen.back(), (std::pair<std::u16string, LONG>{u"", 0}));
}

TEST_F(TollSumTest, CountriesSwitchOnRealCodesAndSumWithoutLoss) {
    // Too large for 32 bits signed; the two records that land in the first entry even exceed the
    // unsigned range.
    const int64_t big = 3000000000;
    rtg::CRoute& route =
        Records({{40, big}, {0, big}, {99, 5}, {276, 7}, {276, 1}, {4, 2}, {40, 3}}, {40, 276});
    EXPECT_EQ(rtg::BuildMautSum(*lister, route, 0, 0, 0, false, settings), 0);
    const auto& countries = route.CountryInfo(0).Countries;
    EXPECT_EQ(countries[0].SegmentTollSum, 2 * big + 5) << "codes 0 and 99 stay in 40";
    // 7 + 1 + 2 + 3 = 13. The walk moves forward through the list and never back, so the final
    // record of 40 does not return to the first entry.
    EXPECT_EQ(countries[1].SegmentTollSum, 13) << "changes past the list add to the last";
    // The sink is connected, but the false passed above switches the reports off.
    EXPECT_TRUE(progress->seen.empty());
}

TEST_F(TollSumTest, TheSecondCountryCodeCountsForVariantOne) {
    rtg::CRoute& route = Records({{40, 1}, {40, 2}}, {40, 276});
    // Both records carry 40 in m_CountryCode, so the two codes disagree in the second one.
    route.Alternative(0).Entries[1].m_SegmentCountryCode = 276;
    route.Alternative(0).Entries[0].m_SegmentCountryCode = 40;
    // With this setting the country is read from m_SegmentCountryCode. Going by the first code,
    // entry 40 would get 1 + 2 = 3 and entry 276 nothing.
    settings.evaluation = 2;
    EXPECT_EQ(rtg::BuildMautSum(*lister, route, 0, 0, 0, false, settings), 0);
    EXPECT_EQ(route.CountryInfo(0).Countries[0].SegmentTollSum, 1);
    EXPECT_EQ(route.CountryInfo(0).Countries[1].SegmentTollSum, 2);
}

} // namespace
