#include "kernel/locating/reverse/ReverseLocator.h"
#include "kernel/geoaccess/access/GeoAccessSource.h"
#include "kernel/locating/reverse/ReverseLinker.h"
#include "kernel/locating/reverse/ReverseLocatingData.h"
#include "kernel/locating/reverse/SegmentAddress.h"
#include "kernel/network/Linker.h"
#include "kernel/network/LinkerTypes.h"
#include "kernel/network/RtgMapData.h"
#include "testing/LocatingTestSupport.h"
#include "testing/ReverseTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>

namespace {

struct Address {
    std::string street, number, postcode, city, district, country;
    int32_t side = -1;
    bool operator==(const Address&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Address& a) {
    return out << a.street << "|" << a.number << "|" << a.postcode << "|" << a.city << "|"
               << a.district << "|" << a.country << "|" << a.side;
}

Address AddressOf(const ReverseLocationResult& r) {
    return {r.street.CStr(), r.houseNumber.CStr(),  r.postalCode.CStr(),
            r.city.CStr(),   r.cityDistrict.CStr(), r.country.CStr(),
            r.side};
}

// A search as the recordset layer runs it: country code type 7, filter mode 0, German.
std::vector<Address> Search(ReverseLocator& locator, double x, double y, int32_t type = 7,
                            const char* language = "GER") {
    locator.SetCountryCodeType(type);
    locator.SetFilterMode(0);
    locator.SetResultLanguage(language);
    locator.SetCoordinateX(static_cast<int32_t>(x));
    locator.SetCoordinateY(static_cast<int32_t>(y));
    uint32_t count = 0;
    EXPECT_EQ(locator.Locate(count), 0);
    std::vector<Address> found;
    for (uint32_t i = 0; i < count; ++i) {
        found.push_back(AddressOf(locator.Results()[i]));
    }
    return found;
}

// The point at fraction t of the way from node `from` to node `to`, dy units north of it.
std::pair<double, double> Along(const ReverseMapFolder& map, char from, char to, double t,
                                double dy) {
    const auto [x1, y1] = map.At(from);
    const auto [x2, y2] = map.At(to);
    return {x1 + (x2 - x1) * t, y1 + (y2 - y1) * t + dy};
}

// On the piece a-b of Hauptstraße, whose even numbers run from 2 to 48, at 10.2 / 46 of its
// length: 2 + 46 x 10.2 / 46 = 12.2 gives 12. The even numbers lie right of the line's
// direction a to b (the A side of its ranges, side 1): south.
constexpr double kTwelve = 10.2 / 46.0;

TEST(ReverseLocatorEndToEnd, SampleMapPointBesideHauptstrasse) {
    ReverseMapFolder map;
    ReverseLocator locator;
    ASSERT_EQ(locator.OpenRoutingData(map.Path()), 0);
    const auto [x, y] = Along(map, 'a', 'b', kTwelve, -4);
    const std::vector<Address> found = Search(locator, x, y);
    // The line's left range comes first: the odd numbers lie on the other side.
    ASSERT_GE(found.size(), 2u);
    EXPECT_EQ(found[0], (Address{"Hauptstraße", "", "10115", "Berlin", "", "49", 1}));
    EXPECT_EQ(found[1], (Address{"Hauptstraße", "12", "10115", "Berlin", "", "49", 0}));
    // The point on the street nearest to the request.
    const ReverseLocationResult& first = locator.Results()[0];
    EXPECT_NEAR(first.x, static_cast<int32_t>(x), 1e-6);
    EXPECT_NEAR(first.y, y + 4, 1e-6);
    ASSERT_EQ(locator.SelectResult(0), 0);
    Utf8String text;
    ASSERT_EQ(locator.GetResultStreet(text), 0);
    EXPECT_STREQ(text.CStr(), "Hauptstraße");
    ASSERT_EQ(locator.GetResultCountry(text), 0);
    EXPECT_EQ(text.ToInt(0), 49);
    int32_t rx = 0;
    ASSERT_EQ(locator.GetResultCoordinateX(rx), 0);
    EXPECT_EQ(rx, static_cast<int32_t>(first.x));
}

TEST(ReverseLocatorEndToEnd, DataSetsOpenOnceAndStayOpenAfterTheSearch) {
    ReverseMapFolder map;
    ReverseLocator locator;
    ASSERT_EQ(locator.OpenRoutingData(map.Path()), 0);
    const auto [x, y] = Along(map, 'a', 'b', kTwelve, -4);
    ASSERT_FALSE(Search(locator, x, y).empty());
    ReverseLocatingData& data = *locator.Data();
    EXPECT_EQ(data.DataSetOpenCount(), 1);
    GeoAccessSource* source = data.GetCountrySource(49);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->IsOpen());
    EXPECT_FALSE(source->IsAccessed());
    ASSERT_FALSE(Search(locator, x, y).empty());
    EXPECT_EQ(data.GetCountrySource(49), source);
    EXPECT_EQ(data.DataSetOpenCount(), 1);
}

// The data set files as the map folder holds them, changed before the open.
struct FolderCase {
    const char* name;
    std::function<void(const std::filesystem::path&)> change;
    Address expected;
};

TEST(ReverseLocatorEndToEnd, DataSetFilesOfTheFolder) {
    namespace fs = std::filesystem;
    const FolderCase cases[] = {
        {"without .gcx",
         [](const fs::path& f) { fs::remove(f / "deu.gcx"); },
         {"Hauptstraße", "12", "10115", "Berlin", "", "49", 0}},
        // The routing data name the country "deu"; the data set's files are spelled "Deu".
        {"capital letter",
         [](const fs::path& f) {
             for (const char* ext : {".lv1", ".gcd", ".gcx", ".rtg"}) {
                 fs::rename(f / (std::string("deu") + ext), f / (std::string("Deu") + ext));
             }
         },
         {"Hauptstraße", "12", "10115", "Berlin", "", "49", 0}},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReverseMapFolder map;
        c.change(map.Folder());
        ReverseLocator locator;
        ASSERT_EQ(locator.OpenRoutingData(map.Path()), 0);
        const auto [x, y] = Along(map, 'a', 'b', kTwelve, -4);
        const std::vector<Address> found = Search(locator, x, y);
        // After the left range's record, which has no number on this side.
        ASSERT_GE(found.size(), 2u);
        EXPECT_EQ(found[1], c.expected);
    }
}

TEST(ReverseLocatorEndToEnd, CountryWithoutDataSetTakesTheTownFallback) {
    ReverseMapFolder map;
    std::filesystem::remove(map.Folder() + "dnk.gcd");
    ReverseLocator locator;
    ASSERT_EQ(locator.OpenRoutingData(map.Path()), 0);
    // Beside Vestergade in Denmark: no line records, the town Rødby and the road's own name.
    const auto [x, y] = Along(map, 't', 'u', 0.5, 0);
    std::vector<Address> found = Search(locator, x + 3, y);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0], (Address{"Vestergade", "", "", "Rødby", "", "45", 0}));
    found = Search(locator, x + 3, y, 3);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].country, "");
    EXPECT_EQ(locator.Data()->GetCountryText(45, 0, 0).CStr(), std::string());
}

// A data set whose file name is only its extension names no country: a country code the routing
// data do not know finds no data set.
TEST(ReverseLocatorEndToEnd, UnknownCountryFindsNoDataSet) {
    ReverseMapFolder map;
    for (const char* ext : {".lv1", ".gcd", ".gcx"}) {
        std::filesystem::copy_file(map.Folder() + "deu" + ext, map.Folder() + ext);
    }
    ReverseLocator locator;
    ASSERT_EQ(locator.OpenRoutingData(map.Path()), 0);
    EXPECT_NE(locator.Data()->GetCountrySource(49), nullptr);
    EXPECT_EQ(locator.Data()->GetCountrySource(999), nullptr);
    EXPECT_EQ(locator.Data()->GetCountryText(999, 0, 0).CStr(), std::string());
}

// Every reverse search links with the linker's defaults (car, network classes 0 to 7, 5000)
// and no main node distance for street names.
TEST(ReverseLocatorEndToEnd, LinkerTakesTheDefaultsWithoutMainNodeDistance) {
    ReverseMapFolder map;
    ReverseLocator locator;
    ASSERT_EQ(locator.OpenRoutingData(map.Path()), 0);
    ASSERT_NE(locator.Data()->Linker(), nullptr);
    LinkerParameter set;
    ASSERT_EQ(locator.Data()->Linker()->GetParams(&set), 0);
    EXPECT_EQ(set.StreetNameMaximumMainNodeDistance, 0);
    EXPECT_EQ(set.VehicleType, 0);
    EXPECT_EQ(set.GetMinimumNetworkClass(), 0);
    EXPECT_EQ(set.GetMaximumNetworkClass(), 7);
    EXPECT_EQ(set.MaximumDistance, 5000);
}

TEST(ReverseLocatorEndToEnd, NoDataSetUnderThePath) {
    ReverseMapFolder map;
    ReverseLocator locator;
    EXPECT_EQ(locator.OpenRoutingData(Utf8String::FromUtf8((map.Tree() / "nothing").c_str())),
              reverse::kNoDataSet);
    uint32_t count = 7;
    EXPECT_EQ(locator.Locate(count), 0);
    EXPECT_EQ(count, 0u);
}

// Sketches of the segment cases, each one tile near the equator.
struct SketchCase {
    const char* name;
    const char* sketch;
    char from, to;
    double t, dy;
    Address expected;
    std::vector<Address> all;     // every result when not empty
    const char* language = "GER"; // the result language
};

TEST(ReverseLocatorSegments, AddressOfTheLinkedSegment) {
    // The sketch's first range lies left of the line's direction: the reader gives it first,
    // with side 0; the second range, right of the line, comes second with side 1. Each range
    // is marked odd or even: at a quarter 2 + 98 / 4 = 26.5 gives 26, 1 + 98 / 4 = 25.5
    // gives 25.
    const char* const twoRanges = R"(map:
  a------------b
ways:
  ab "Ringstraße" class=local hn=2-100,1-99 town=Neustadt
countries:
  49 "Germany" deu columns=0-20
towns:
  "Neustadt" country=49 postcodes=12345 at=b
)";
    const char* const noRecord = R"(map:
  a------------b
  |
  c------------d
ways:
  ab "Feldweg" class=local
  cd class=local
  ac class=local
countries:
  49 "Germany" deu columns=0-20
towns:
  "Dorf" country=49 postcodes=54321 at=a
)";
    const char* const district = R"(map:
  a------------b
  c
ways:
  ab "Seestraße" class=local hn=1-9,2-10 town=Wedding
countries:
  49 "Germany" deu columns=0-20
towns:
  "Berlin" country=49 postcodes=10115 at=c
  "Wedding" country=49 within=Berlin postcodes=13347 at=b
)";
    // A town without state whose record the data make its own parent: the walk up the towns
    // stops at a record it has seen.
    const char* const ownParent = R"(map:
  a------------b
ways:
  ab "Kirchweg" class=local hn=1-9,2-10 town=Dorf
countries:
  49 "Germany" deu columns=0-20
towns:
  "Dorf" country=49 postcodes=54321 at=a
)";
    // Two towns of one name in the tile: the nearest town point is read as a district when a
    // record of its name lies below another town, also when a record of that name without a
    // parent comes first.
    const char* const twoOfOneName = R"(map:
  a------------b
  |
  c------------d
ways:
  ab "Feldweg" class=local
  cd class=local
  ac class=local
countries:
  49 "Germany" deu columns=0-20
towns:
  "Mitte" country=49 postcodes=11111 at=a
  "Berlin" country=49 postcodes=10115 at=c
  "Mitte" country=49 within=Berlin postcodes=10117 at=d
)";
    // A road without line record whose network line has an English name besides its own.
    const char* const englishRoad = R"(map:
  a------------b
  |
  c------------d
ways:
  ab "Feldweg" class=local english="Field Way"
  cd class=local
  ac class=local
countries:
  49 "Germany" deu columns=0-20
towns:
  "Dorf" country=49 postcodes=54321 at=a
)";
    const SketchCase cases[] = {
        {"no line record, the road's name in the result language",
         englishRoad,
         'a',
         'b',
         0.5,
         3,
         {"Field Way", "", "54321", "Dorf", "", "49", 0},
         {},
         "ENG"},
        {"no line record, the road's name in a language it lacks",
         englishRoad,
         'a',
         'b',
         0.5,
         3,
         {"Feldweg", "", "54321", "Dorf", "", "49", 0},
         {}},
        {"a parentless town of the name first",
         twoOfOneName,
         'a',
         'b',
         0.1,
         3,
         {"Feldweg", "", "11111", "Berlin", "Mitte", "49", 0},
         {}},
        {"town its own parent",
         ownParent,
         'a',
         'b',
         0.5,
         3,
         {"Kirchweg", "5", "54321", "Dorf", "", "49", 0},
         {}},
        {"two records, left",
         twoRanges,
         'a',
         'b',
         0.25,
         5,
         {"Ringstraße", "26", "12345", "Neustadt", "", "49", 0},
         {{"Ringstraße", "26", "12345", "Neustadt", "", "49", 0},
          {"Ringstraße", "", "12345", "Neustadt", "", "49", 1}}},
        {"two records, right",
         twoRanges,
         'a',
         'b',
         0.25,
         -5,
         {"Ringstraße", "", "12345", "Neustadt", "", "49", 1},
         {{"Ringstraße", "", "12345", "Neustadt", "", "49", 1},
          {"Ringstraße", "25", "12345", "Neustadt", "", "49", 0}}},
        {"no line record",
         noRecord,
         'a',
         'b',
         0.5,
         3,
         {"Feldweg", "", "54321", "Dorf", "", "49", 0},
         {}},
        {"no line record, no name",
         noRecord,
         'c',
         'd',
         0.5,
         -3,
         {"", "", "54321", "Dorf", "", "49", 0},
         {}},
        {"street of a district",
         district,
         'a',
         'b',
         0.5,
         3,
         {"Seestraße", "5", "13347", "Berlin", "Wedding", "49", 0},
         {}},
    };
    for (const SketchCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReverseMapFolder map(c.sketch);
        ReverseLocator locator;
        ASSERT_EQ(locator.OpenRoutingData(map.Path()), 0);
        const auto [x, y] = Along(map, c.from, c.to, c.t, c.dy);
        const std::vector<Address> found = Search(locator, x, y, 7, c.language);
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found[0], c.expected);
        if (!c.all.empty()) {
            EXPECT_EQ(found, c.all);
        }
    }
}

// Two maps open at once, A opened last and so current (the linker's open makes its set the
// current one): a search on B reads B's own data. The two networks differ in the one tile they
// share, so a read through A finds A's road or none.
TEST(ReverseLocatorSegments, TwoOpenMapsEachReadsItsOwn) {
    const char* const sketchB = R"(map:
  a------------b
  |
  c------------d
ways:
  ab "Birkenweg" class=local hn=1-9,2-10 town=Bdorf
  cd "Buchenweg" class=local
  ac class=local
countries:
  49 "Germany" deu columns=0-20
towns:
  "Bdorf" country=49 postcodes=22222 at=a
)";
    const char* const sketchA = R"(map:
  d-----e
ways:
  de "Amselweg" class=local town=Adorf
countries:
  49 "Germany" deu columns=0-20
towns:
  "Adorf" country=49 postcodes=11111 at=e
)";
    ReverseMapFolder mapB(sketchB);
    ReverseLocator locatorB;
    ASSERT_EQ(locatorB.OpenRoutingData(mapB.Path()), 0);
    ReverseMapFolder mapA(sketchA);
    ReverseLocator locatorA;
    ASSERT_EQ(locatorA.OpenRoutingData(mapA.Path()), 0);
    ASSERT_EQ(RtgMapData::Current(), locatorA.Data()->MapData());

    const std::pair<double, double> onB = Along(mapB, 'a', 'b', 0.5, 3);
    // The linked segments of B's linker, each once with its end nodes and once as a bare
    // segment link whose ends come from the network record.
    auto linked = [&](bool bare) {
        ReverseLinker linker(*locatorB.Data(), locatorB.Parameters());
        CLinkerImpl* real = locatorB.Data()->Linker();
        linker.SetLinkFunctionForTesting([real, bare](CLinkRequest& q, CLinkResponse& r) {
            const int32_t code = real->Link(&q, &r);
            for (uint32_t w = 0; bare && w < r.m_nLinkDescCount; ++w) {
                for (uint32_t i = 0; i < r.m_pLinkDescList[w].m_nLinkCount; ++i) {
                    r.m_pLinkDescList[w].m_pLinkList[i].m_pGeoEnds.reset();
                }
            }
            return code;
        });
        std::vector<std::array<int32_t, 4>> ends;
        linker.SetSegmentFunctionForTesting([&ends](ReverseLinker&, const LinkedSegment& s) {
            ends.push_back({s.beginX, s.beginY, s.endX, s.endY});
        });
        EXPECT_EQ(linker.Link(onB.first, onB.second), 0);
        return ends;
    };
    struct Case {
        const char* name;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"node link: the line address of B's road",
         [&] {
             const std::vector<Address> found = Search(locatorB, onB.first, onB.second);
             ASSERT_FALSE(found.empty());
             EXPECT_EQ(found[0], (Address{"Birkenweg", "5", "22222", "Bdorf", "", "49", 0}));
         }},
        {"segment link: the ends of B's network record",
         [&] {
             const auto [ax, ay] = mapB.At('a');
             const auto [bx, by] = mapB.At('b');
             const std::array<int32_t, 4> road{ax, ay, bx, by};
             const auto bare = linked(true);
             ASSERT_FALSE(bare.empty());
             for (const auto& ends : bare) {
                 EXPECT_EQ(ends, road);
             }
             EXPECT_EQ(linked(false), bare);
         }},
        {"street name: B's road without line record, named by the network",
         [&] {
             const auto [bx, by] = Along(mapB, 'c', 'd', 0.5, -3);
             const std::vector<Address> found = Search(locatorB, bx, by);
             ASSERT_FALSE(found.empty());
             EXPECT_EQ(found[0], (Address{"Buchenweg", "", "22222", "Bdorf", "", "49", 0}));
         }},
        {"A, the current one, reads its own too",
         [&] {
             const auto [ax, ay] = Along(mapA, 'd', 'e', 0.5, 3);
             const std::vector<Address> found = Search(locatorA, ax, ay);
             ASSERT_FALSE(found.empty());
             EXPECT_EQ(found[0], (Address{"Amselweg", "", "11111", "Adorf", "", "49", 2}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

TEST(ReverseLocatorSegments, LinePieceOfTheLinkedPoint) {
    const std::vector<int32_t> line = {0, 0, 100, 0, 100, 50};
    struct Case {
        double x, y;
        bool found;
        std::array<int32_t, 4> piece;
    };
    const Case cases[] = {
        {40, 0, true, {0, 0, 100, 0}},
        {100, 0, true, {0, 0, 100, 0}}, // a vertex: the piece of the lower index
        {100, 20, true, {100, 0, 100, 50}},
        {100, 50, true, {100, 0, 100, 50}},
        {40, 1, false, {}},
        {100, 51, false, {}},
    };
    for (const Case& c : cases) {
        LinkedSegment segment;
        EXPECT_EQ(SegmentAddress::FindLinePiece(line, c.x, c.y, segment), c.found) << c.x << c.y;
        if (c.found) {
            EXPECT_EQ((std::array<int32_t, 4>{segment.pieceX1, segment.pieceY1, segment.pieceX2,
                                              segment.pieceY2}),
                      c.piece);
        }
    }
    LinkedSegment segment;
    EXPECT_FALSE(SegmentAddress::FindLinePiece({0, 0}, 0, 0, segment));
}

// Results and selection --------------------------------------------------------------------

ReverseResultList Numbered(int count) {
    ReverseResultList results(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        results[static_cast<size_t>(i)].street = Utf8String::FormatNew("street %d", i);
    }
    return results;
}

TEST(ReverseLocator, SelectionWithinTheTargetSize) {
    ReverseLocator locator;
    locator.SetResultsForTesting(Numbered(21));
    for (int32_t index : {-1, 20, 21}) {
        EXPECT_EQ(locator.SelectResult(index), reverse::kNoResult) << index;
    }
    ASSERT_EQ(locator.SelectResult(19), 0);
    Utf8String street;
    ASSERT_EQ(locator.GetResultStreet(street), 0);
    EXPECT_STREQ(street.CStr(), "street 19");
    // A later, shorter result list leaves the index past its end: no result to read.
    locator.SetResultsForTesting(Numbered(3));
    street = "kept";
    EXPECT_EQ(locator.GetResultStreet(street), reverse::kNoResult);
    EXPECT_STREQ(street.CStr(), "kept");
}

TEST(ReverseLocator, AccessorsWithoutResultsLogTheirNames) {
    LogCapture log;
    ReverseLocator locator;
    using TextAccessor = int32_t (ReverseLocator::*)(Utf8String&) const;
    const std::pair<TextAccessor, const char*> texts[] = {
        {&ReverseLocator::GetResultCountry, "GetResultCountry"},
        {&ReverseLocator::GetResultState, "GetResultState"},
        {&ReverseLocator::GetResultCity, "GetResultCity"},
        {&ReverseLocator::GetResultCityDistrict, "GetResultCityDistrict"},
        {&ReverseLocator::GetResultPostalCode, "GetResultPostalCode"},
        {&ReverseLocator::GetResultStreet, "GetResultStreet"},
        {&ReverseLocator::GetResultHouseNo, "GetResultHouseNo"},
    };
    for (const auto& [accessor, name] : texts) {
        Utf8String out("untouched");
        EXPECT_EQ((locator.*accessor)(out), reverse::kNoResult) << name;
        EXPECT_STREQ(out.CStr(), "untouched");
        if (log.Active()) {
            EXPECT_TRUE(log.Contains(std::string("Error ") + name + "(), no ResultList")) << name;
        }
    }
    int32_t value = 5;
    EXPECT_EQ(locator.GetResultCoordinateX(value), reverse::kNoResult);
    EXPECT_EQ(locator.GetResultCoordinateY(value), reverse::kNoResult);
    EXPECT_EQ(value, 5);
    if (log.Active()) {
        EXPECT_TRUE(log.Contains("Error GetResultCoordinateX(), no ResultList"));
        EXPECT_TRUE(log.Contains("Error GetResultCoordinateY(), no ResultList"));
    }
}

TEST(ReverseLocator, CoordinatesTruncateTowardZero) {
    ReverseLocator locator;
    ReverseResultList results(2);
    results[0].x = 1234.9;
    results[0].y = -7.5;
    results[1].x = -0.9;
    results[1].y = 7.99;
    locator.SetResultsForTesting(results);
    const std::pair<int32_t, int32_t> expected[] = {{1234, -7}, {0, 7}};
    for (int32_t i = 0; i < 2; ++i) {
        ASSERT_EQ(locator.SelectResult(i), 0);
        int32_t x = 0;
        int32_t y = 0;
        ASSERT_EQ(locator.GetResultCoordinateX(x), 0);
        ASSERT_EQ(locator.GetResultCoordinateY(y), 0);
        EXPECT_EQ(std::make_pair(x, y), expected[i]);
    }
}

TEST(ReverseLocator, ParametersAndLifecycle) {
    ReverseLocator locator;
    EXPECT_TRUE(locator.Parameters().language.IsEmpty());
    EXPECT_EQ(locator.Parameters().countryCodeType, 3);
    EXPECT_EQ(locator.Parameters().filterMode, 2);
    EXPECT_EQ(locator.Parameters().targetSize, 20);
    EXPECT_EQ(locator.Parameters().tolerance, 160);
    EXPECT_EQ(locator.SetResultLanguage(""), 0);
    EXPECT_STREQ(locator.Parameters().language.CStr(), "DFT");
    EXPECT_EQ(locator.SetResultLanguage("ENG"), 0);
    EXPECT_STREQ(locator.Parameters().language.CStr(), "ENG");

    // Before an open: nothing to close and nothing found.
    EXPECT_EQ(locator.CloseRoutingData(), reverse::kNothingToClose);
    uint32_t count = 9;
    EXPECT_EQ(locator.Locate(count), 0);
    EXPECT_EQ(count, 0u);

    ReverseMapFolder map;
    ASSERT_EQ(locator.OpenRoutingData(map.Path()), 0);
    // A second open closes the first data and opens anew.
    ASSERT_EQ(locator.OpenRoutingData(map.Path()), 0);
    const auto [x, y] = Along(map, 'a', 'b', kTwelve, -4);
    EXPECT_FALSE(Search(locator, x, y).empty());
    EXPECT_EQ(locator.CloseRoutingData(), 0);
    EXPECT_EQ(locator.CloseRoutingData(), reverse::kNothingToClose);
    EXPECT_TRUE(Search(locator, x, y).empty());
}

// The manager of reverse locating ------------------------------------------------------------

TEST(ReverseLocatingManager, LentManagersAreNeverFreedAndTheOwnOneOutlivesItsData) {
    ReverseMapFolder map; // lends its manager
    {
        // A second lender: the first lent manager is not freed (the map's files stay
        // readable through it below).
        CDataAccessManager_Impl other(WideString::FromUtf8((map.Tree() / "none.ini").c_str()));
        SetReverseLocatingDataAccess(&other);
        ReverseLocatingData data;
        EXPECT_EQ(data.Manager(), &other);
        SetReverseLocatingDataAccess(map.Manager());
    }
    ReverseLocatingData lent;
    EXPECT_EQ(lent.Manager(), map.Manager());

    // Without a lender the library makes its own; a lender arriving later leaves it to the
    // data opened through it.
    SetReverseLocatingDataAccess(nullptr);
    ReverseLocator locator;
    ASSERT_EQ(locator.OpenRoutingData(map.Path()), 0);
    CDataAccessManager_Impl* own = locator.Data()->Manager();
    EXPECT_NE(own, map.Manager());
    SetReverseLocatingDataAccess(map.Manager());
    const auto [x, y] = Along(map, 'a', 'b', kTwelve, -4);
    EXPECT_FALSE(Search(locator, x, y).empty());
    ReverseLocator later;
    ASSERT_EQ(later.OpenRoutingData(map.Path()), 0);
    EXPECT_EQ(later.Data()->Manager(), map.Manager());
}

} // namespace
// Each address carries the state its town lies in.
TEST(ReverseLocatorEndToEnd, TheStateIsTheOneOfTheTown) {
    ReverseMapFolder map;
    ReverseLocator locator;
    ASSERT_EQ(locator.OpenRoutingData(map.Path()), 0);
    const struct {
        char from, to;
        const char* street;
        const char* state;
    } cases[] = {{'a', 'b', "Hauptstraße", "Berlin"},
                 {'j', 'k', "Lindenweg", "Brandenburg"},
                 {'t', 'u', "Vestergade", "Sjælland"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.street);
        const auto [x, y] = Along(map, c.from, c.to, 0.5, -4);
        const std::vector<Address> found = Search(locator, x, y);
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found[0].street, c.street);
        ASSERT_EQ(locator.SelectResult(0), 0);
        Utf8String state;
        ASSERT_EQ(locator.GetResultState(state), 0);
        EXPECT_STREQ(state.CStr(), c.state);
    }
}
