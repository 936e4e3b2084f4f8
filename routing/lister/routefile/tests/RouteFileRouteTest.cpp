// Route files of whole routes: saved and loaded into a second route with every stored field
// equal, only calculated alternatives written, another map, a wrong save mode, old and
// damaged files.

#include "routing/lister/routefile/RouteFile.h"

#include "platform/base/StdioFile.h"
#include "platform/base/WholeFile.h"
#include "routing/base/RtgException.h"
#include "routing/lister/results/Route.h"
#include "routing/lister/routefile/RouteFileRecords.h"
#include "routing/lister/routefile/RtgFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

using namespace rtg;

// Routes made here have no map path option: the lister of the test has none either.
constexpr const char16_t* kMapPath = u"";

// Gives each test a folder of its own and a filled route whose values differ between alternatives,
// so that data stored under the wrong index shows up. The route is built anew for each call,
// because saving changes a route's state.
class RouteFileRouteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep test runs in parallel processes out of each
        // other's files.
        m_folder = std::filesystem::temp_directory_path() /
                   ("routefile-route-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
        m_folderText = ExtBSTR(m_folder.string().c_str());
    }
    // Runs after a failed ASSERT too, so no folder stays behind from a failed test.
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::string Bytes(const char* name) const {
        return platform::base::ReadWholeFile((m_folder / name).string()).bytes;
    }

    // A fully calculated route: five alternatives with entries, polygons and texts, emissions
    // of the four kinds, toll results with sections, corridor objects; stations with a via
    // radius and multi-points.
    static ComPtr<CRoute> CalculatedRoute() {
        ComPtr<CRoute> route = CRoute::Create(ExtBSTR(u"Tour"));
        route->Stations().resize(2);
        route->Stations()[0].Description = u"Start";
        route->Stations()[1].XCoord = 500;
        route->Stations()[1].ViaRadius = 50;
        route->Stations()[1].MultiPoints = {{510, 20, 1}, {520, 30, 0}};
        // Sets the flag that the file stores as a single byte; the frame test expects 1 there.
        route->SetStationsChanged(true);
        // The sets in their places: HBEFA (2.1 or 3.1), CEN 2011 twice, CEN 2012 twice.
        const int32_t kinds[] = {emissions::kResultHbefa21, emissions::kResultCen2011,
                                 emissions::kResultCen2011, emissions::kResultCen2012,
                                 emissions::kResultCen2012};
        // Distances and polygons depend on i: alternative 3 gets 4000 and the points (3, 2) and
        // (3, 7).
        for (int32_t i = 0; i < kAlternatives; ++i) {
            AlternativeRouteData& data = route->Alternative(i);
            data.TotalDistance = 1000 * (i + 1);
            data.TotalDuration = 36000;
            data.DynamicDurations = {36000, 36010};
            RouteListEntry entry;
            entry.m_StreetName = u"Hauptstra\u00dfe";
            entry.m_Importance = 1;
            entry.m_Polygon = {{i, 2}, {3, 4 + i}};
            entry.m_Map = -150;
            entry.m_ManeuverText = ExtBSTR(u"rechts abbiegen");
            data.Entries = {entry, entry};
            // Makes the two otherwise equal entries differ, so that their order matters in the
            // saved bytes.
            data.Entries[1].m_X = 500;
            data.CorridorObjects.push_back({1, ExtBSTR(u"x"), 5, ExtBSTR(u"Rasthof"), ExtBSTR(), 1,
                                            2, 900, 50, ExtBSTR(u"info")});
            for (size_t set = 0; set < kEmissionSets; ++set) {
                // Alternatives 1 and 3 fill sets 0, 1 and 3 and leave 2 and 4 untouched; the even
                // ones fill all. So the files hold filled and unfilled sets side by side.
                if (i % 2 == 1 && set % 2 == 0 && set > 0) {
                    continue; // the second of a kind only on some alternatives
                }
                emissions::EmissionResultSet& result = data.Emissions[set];
                // Set 0 is HBEFA 2.1 on even alternatives and 3.1 on odd ones, so both types pass
                // through the file.
                result.Init(set == 0 && i % 2 == 1 ? emissions::kResultHbefa31 : kinds[set], 0, 2);
                (*result.GetTotalValues())[1] = 0.5 * static_cast<double>(set + 1);
                (*result.GetStationValues(1))[2] = 1.5 * (i + 1);
            }
            CountryInfoList& countries = route->CountryInfo(i);
            countries.Valid = true;
            countries.Countries.resize(1);
            CountryEntry& country = countries.Countries[0];
            country.CountryCode = 49;
            // Above 2147483647, the largest int32, so a sum stored in 32 bits would not come back
            // equal.
            country.SegmentTollSum = 3000000000LL;
            country.Descriptions = {ExtBSTR(u"Deutschland")};
            country.CountryResult.countryCode = 49;
            country.CountryResult.costsByTollType[1] = 1234;
            toll::STollSection section;
            section.fromName = "Ulm-West";
            section.toName = "Ulm-Nord";
            section.price = 450;
            country.TollSections = {section};
            country.SectionPositions = {{11, 22}};
            country.VehicleClasses = {3};
            countries.SectionTolls = {{5000, {{1, 49, 300, 20}}}};
            route->SetCalculated(i, true);
        }
        // Comes after the stations and all alternatives are filled; the tests compare the
        // resulting rectangles with what the file holds.
        route->UpdateRects();
        return route;
    }

    std::filesystem::path m_folder;
    ExtBSTR m_folderText;
};

// Returns the code of a thrown RtgException, or S_OK when the action ends normally. An exception
// of another type passes through and fails the test.
HRESULT CodeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const RtgException& error) {
        return error.Code();
    }
    return S_OK;
}

// Checks a round trip twice: field by field on the loaded route, then by saving that route and
// comparing the files, which also covers stored values not checked singly.
TEST_F(RouteFileRouteTest, SavedRouteLoadsEqualAndSavesTheSameBytes) {
    ComPtr<CRoute> route = CalculatedRoute();
    SaveRouteFile(*route, m_folderText, ExtBSTR(u"tour"), 0x1F);

    ComPtr<CRoute> loaded = CRoute::Create(ExtBSTR(u"tour"));
    LoadRouteFile(*loaded, m_folderText, ExtBSTR(u"tour"), ExtBSTR(kMapPath));
    // Bits 0 to 4, one for each of the five alternatives.
    EXPECT_EQ(loaded->CalculatedMask(), 0x1F);
    ASSERT_EQ(loaded->Stations().size(), 2U);
    EXPECT_EQ(loaded->Stations()[1].XCoord, 500);
    EXPECT_EQ(loaded->Stations()[1].ViaRadius, 50);
    EXPECT_EQ(loaded->Stations()[1].MultiPoints, route->Stations()[1].MultiPoints);
    EXPECT_TRUE(loaded->StationsChanged());
    EXPECT_EQ(loaded->RouteRect(), route->RouteRect());
    for (int32_t i = 0; i < kAlternatives; ++i) {
        SCOPED_TRACE(i);
        AlternativeRouteData& data = loaded->Alternative(i);
        EXPECT_EQ(data.TotalDistance, 1000 * (i + 1));
        ASSERT_EQ(data.Entries.size(), 2U);
        ASSERT_EQ(data.Entries[0].m_Polygon.size(), 2U);
        EXPECT_EQ(data.Entries[0].m_Polygon[0].x, i);
        EXPECT_EQ(data.Entries[0].m_Polygon[1].y, 4 + i);
        EXPECT_EQ(data.Entries[1].m_Map, -150);
        EXPECT_EQ(data.CorridorObjects.size(), 1U);
        for (size_t set = 0; set < kEmissionSets; ++set) {
            // Compares with the source route instead of a fixed type, because the sets left
            // unfilled on odd alternatives must come back as such too.
            EXPECT_EQ(data.Emissions[set].Type(), route->Alternative(i).Emissions[set].Type());
        }
        // Set 3 is filled on every alternative, so its values can be read without a check;
        // alternative 1 gives 3.0.
        EXPECT_DOUBLE_EQ((*data.Emissions[3].GetStationValues(1))[2], 1.5 * (i + 1));
        const CountryInfoList& countries = loaded->CountryInfo(i);
        EXPECT_TRUE(countries.Valid);
        ASSERT_EQ(countries.Countries.size(), 1U);
        EXPECT_EQ(countries.Countries[0].SegmentTollSum, 3000000000LL);
        ASSERT_EQ(countries.Countries[0].TollSections.size(), 1U);
        EXPECT_EQ(countries.Countries[0].TollSections[0].toName, "Ulm-Nord");
        EXPECT_EQ(countries.SectionTolls.size(), 1U);
        // Listed from the records as they were saved, without a second evaluation.
        EXPECT_TRUE(data.SegmentsEvaluated);
        EXPECT_TRUE(data.RouteEvaluated);
    }

    // Saved again, the route continues behind its last alternative, as the loaded one does.
    SaveRouteFile(*route, m_folderText, ExtBSTR(u"tour"), 0x1F);
    SaveRouteFile(*loaded, m_folderText, ExtBSTR(u"again"), 0x1F);
    // The comparison is with the second tour.rtr. The first save had moved the route's next
    // alternative on, and the options in the file depend on it.
    EXPECT_EQ(Bytes("again.rtr"), Bytes("tour.rtr"));

    // Only the alternatives asked for and calculated are stored.
    SaveRouteFile(*route, m_folderText, ExtBSTR(u"first"), 0x1D);
    ComPtr<CRoute> first = CRoute::Create(ExtBSTR(u"first"));
    LoadRouteFile(*first, m_folderText, ExtBSTR(u"first"), ExtBSTR(kMapPath));
    // 0x1D is binary 11101: alternative 1 is left out, and the gap must stay a gap instead of the
    // later ones moving up.
    EXPECT_EQ(first->CalculatedMask(), 0x1D);
    EXPECT_LT(Bytes("first.rtr").size(), Bytes("tour.rtr").size());
}

// The next alternative of a saved route and of the route loaded from its file is the one
// behind the last alternative the file holds.
TEST_F(RouteFileRouteTest, ARouteContinuesBehindTheLastAlternativeOfItsFile) {
    // The highest stored bit decides, not the number of bits: 0x0D holds alternatives 0, 2 and 3
    // and continues at 4. With 0x1F the next is 5, one past the last index.
    const struct {
        int32_t mask;
        LONG next;
    } cases[] = {{0x01, 1}, {0x03, 2}, {0x0D, 4}, {0x1F, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        // A new route for each case, since the save before it has already moved the next
        // alternative.
        ComPtr<CRoute> route = CalculatedRoute();
        SaveRouteFile(*route, m_folderText, ExtBSTR(u"tour"), c.mask);
        // No case expects -1, so a getter that leaves the value alone is noticed.
        LONG next = -1;
        ASSERT_EQ(route->get_AltRouteToContionue(&next), S_OK);
        EXPECT_EQ(next, c.next);
        ComPtr<CRoute> loaded = CRoute::Create(ExtBSTR(u"tour"));
        LoadRouteFile(*loaded, m_folderText, ExtBSTR(u"tour"), ExtBSTR(kMapPath));
        ASSERT_EQ(loaded->get_AltRouteToContionue(&next), S_OK);
        EXPECT_EQ(next, c.next);
    }
}

// Builds the expected file by hand and compares it whole. Stations, options and the alternative
// block come from their own writers, so this test fixes their place in the file and not their
// inner layout.
TEST_F(RouteFileRouteTest, FileFrameHoldsTheFieldsInTheirOrderAndWidths) {
    ComPtr<CRoute> route = CalculatedRoute();
    {
        // The braces end the lock's life before the route is used again below.
        CSyncLock lock(route->m_Lock);
        lock.Lock(INFINITE);
        route->m_General.MapName = ExtBSTR(u"/maps/Europa.map");
    }
    // Leaves only alternative 0 calculated, so that the mask asked for (0x1F) and the mask stored
    // (1) differ and cannot be mixed up in the frame.
    for (int32_t i = 1; i < kAlternatives; ++i) {
        route->SetCalculated(i, false);
    }
    // The options as they are written: saving moves the route's next alternative on.
    RtgStream options;
    route->WriteRouteFileOptions(options);
    SaveRouteFile(*route, m_folderText, ExtBSTR(u"frame"), 0x1F);

    std::vector<uint8_t> expected{'V', '5', '\n'};
    // Appends the lowest bytes of a value, low byte first: 538 in four bytes becomes 1A 02 00 00.
    // The cast to unsigned gives negative coordinates their two's complement bytes.
    const auto add = [&](int64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            expected.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
        }
    };
    const auto append = [&](const std::vector<uint8_t>& bytes) {
        expected.insert(expected.end(), bytes.begin(), bytes.end());
    };
    add(538, 4);
    add(10, 4); // the map's file name without its folder
    // The length before it counts characters, not bytes: 10 characters take 20 bytes.
    for (const char16_t c : std::u16string(u"Europa.map")) {
        add(c, 2);
    }
    add(3, 2);    // flags
    add(1, 4);    // save mode
    add(0x1F, 2); // alternatives asked for
    {
        RtgStream stations;
        route->Stations().Write(stations);
        ASSERT_GE(stations.Bytes().size(), 4U);
        EXPECT_EQ(stations.Bytes()[0], 2); // the station count first
        append(stations.Bytes());
    }
    add(1, 1); // stations changed
    append(options.Bytes());
    // Route rectangle first, then corridor rectangle, four int32 each, 32 bytes together.
    for (const GeoRect& rect : {route->RouteRect(), route->CorridorRect()}) {
        add(rect.left, 4);
        add(rect.top, 4);
        add(rect.right, 4);
        add(rect.bottom, 4);
    }
    add(1, 4); // calculated: only alternative 0 is stored
    {
        RtgStream block;
        WriteAlternativeBlock(block, route->Alternative(0), route->CountryInfo(0));
        append(block.Bytes());
    }
    const std::string bytes = Bytes("frame.rtr");
    // Comparing the whole vectors also catches a field that is missing, extra or of another width,
    // as everything behind it shifts.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);
}

// Damages a good file in one place per case and expects the code for just that fault; the first
// case leaves the file whole and changes only the map path.
TEST_F(RouteFileRouteTest, RefusedFiles) {
    ComPtr<CRoute> route = CalculatedRoute();
    SaveRouteFile(*route, m_folderText, ExtBSTR(u"tour"), 0x1F);
    const std::string bytes = Bytes("tour.rtr");
    const auto write = [&](const char* name, const std::string& content) {
        platform::base::StdioFile file =
            platform::base::OpenStdioFile((m_folder / name).string().c_str(), "wb");
        std::fwrite(content.data(), 1, content.size(), file.get());
    };
    // The empty map name at offset 7, the flags at 11, the save mode at 13.
    std::string noFlag = bytes;
    // Turns the stored flags 3 into 2, clearing the lowest bit and keeping the next. Loading must
    // then answer as for another map, although the path is the one saved.
    noFlag[11] = 2;
    write("noflag.rtr", noFlag);
    std::string mode2 = bytes;
    // Changes the low byte of the int32 save mode from 1 to 2.
    mode2[13] = 2;
    write("mode2.rtr", mode2);
    // Everything up to the last three bytes stays intact, so the fault appears only when the
    // reader runs out of data at the end.
    write("cut.rtr", bytes.substr(0, bytes.size() - 3));
    // Drops tag and version, 3 + 4 bytes, and puts a V4 line in front. The version becomes 4,
    // below the oldest accepted, 504.
    write("v4.rtr", std::string("V4\n") + bytes.substr(7));

    struct Case {
        const char* name;
        const char16_t* mapPath;
        HRESULT code;
    };
    // The codes for a damaged and for a missing file are both -2005, so those two cases expect the
    // same number.
    const Case cases[] = {
        {"tour", u"/maps/Asia.map", routefile::kDifferentMap},
        {"noflag", kMapPath, routefile::kDifferentMap},
        {"mode2", kMapPath, routefile::kWrongMode},
        {"cut", kMapPath, routefile::kDamaged},
        {"v4", kMapPath, routefile::kUnsupported},
        {"missing", kMapPath, RtgFile::kFileError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new target each time, so that nothing left by a refused load affects the next case.
        ComPtr<CRoute> target = CRoute::Create(ExtBSTR(u"x"));
        // Widens char by char, which is correct only because the names are plain ASCII.
        const std::u16string name(c.name, c.name + std::strlen(c.name));
        EXPECT_EQ(CodeOf([&] {
                      LoadRouteFile(*target, m_folderText, ExtBSTR(name.c_str()),
                                    ExtBSTR(c.mapPath));
                  }),
                  c.code);
    }
}

} // namespace
