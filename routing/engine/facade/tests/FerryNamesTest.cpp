// The names of ferry ports and ferries: what the ferry lines at a port tell, the town nearest
// to a port with its class counted, and the ferry's own name, on a map whose ferry crosses
// into a second country near both its towns.

#include "routing/engine/facade/FerryNames.h"

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/DataAccessManagerHolder.h"
#include "kernel/network/RtgMapData.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/MapFixtureBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace rtg {
namespace {

TEST(FerryPortLines, TheNameTheLinesAtAPortShare) {
    struct Case {
        const char* what;
        std::vector<FerryLineName> lines;
        std::u16string other;
        std::u16string port;
    };
    const FerryLineName ab{u"A - B", u"A", u"B"};
    const FerryLineName ac{u"A - C", u"A", u"C"};
    const FerryLineName ba{u"B - A", u"B", u"A"};
    const FerryLineName ca{u"C - A", u"C", u"A"};
    const FerryLineName plain{u"Fähre", u"Fähre", u""};
    const std::vector<Case> cases = {
        {"no lines", {}, u"", u""},
        {"one line names both ports alike", {ab}, u"", u""},
        {"a plain name tells nothing", {plain, plain}, u"", u""},
        {"the left name of every line", {ab, ac}, u"", u"A"},
        {"the right name of every line", {ba, ca}, u"", u"A"},
        {"two lines of one pair, the other port known", {ab, ba}, u"B", u"A"},
        {"the same, the other way round", {ab, ba}, u"A", u"B"},
        {"two lines of one pair, the other port unknown", {ab, ba}, u"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PortNameFromFerryLines(c.lines, c.other), c.port) << c.what;
    }
}

// The ferry's teleporter stands where its line crosses the border, half way between the
// drawing's columns 11 and 12; Nordby lies 56 grid units (269 map units) west of it, Sydby 72
// units east of it, both of class 1. Both ends of the ferry are nearest to Nordby, so the
// Danish end takes Sydby only once Nordby names the other port.
const char* const kSketch = R"(
map:
  a-------b~~~~~~~c-----d
ways:
  ab  "Nordvej" class=local
  bc  "Nordfærgen" class=ferry
  cd  "Sydvej" class=local
countries:
  49 "Germany" deu columns=0-11
  45 "Denmark" dnk columns=12-30
towns:
  "Nordby" country=49 state="Nord" postcodes=11111 at=b
  "Sydby" country=45 state="Syd" postcodes=22222 at=c
)";

constexpr mapfixture::BuildOptions kPlace{.originColumn = 16384, .originRow = 16384};

class FerryNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        RtgMapData::SetCurrent(nullptr);
        m_manager = std::make_unique<CDataAccessManager_Impl>(
            WideString::FromUtf8((m_folder.Path() + "/none.ini").c_str()));
        mapfixture::BuildMap(mapfixture::ParseSketch(kSketch), m_folder.Path() + "/",
                             *m_manager->GetFileCache(), kPlace);
        ASSERT_EQ(
            m_data.Open(m_manager.get(), WideString::FromUtf8((m_folder.Path() + "/").c_str())), 0);
    }

    // The ferry's end at the border in a country.
    static UniqueGeoID BorderEnd(int16_t country) {
        constexpr int32_t kBorderX = 23 * mapfixture::kColumnUnits / 2;
        const uint32_t tile = uint32_t{kPlace.originColumn} << 16U | kPlace.originRow;
        return {country, tile, static_cast<uint8_t>(kBorderX), 0, 0};
    }

    ScratchFolder m_folder{"ferrynames"};
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    RtgMapData m_data{RtgMapData::modeWithMapData};
};

TEST_F(FerryNamesTest, PortsTakeTheirTownsAndTheFerryItsLinesName) {
    const UniqueGeoID german = BorderEnd(49);
    const UniqueGeoID danish = BorderEnd(45);
    EXPECT_EQ(FerryPortName(m_data, german, u""), u"Nordby");
    EXPECT_EQ(FerryPortName(m_data, danish, u""), u"Nordby");
    EXPECT_EQ(FerryPortName(m_data, danish, u"Nordby"), u"Sydby");

    std::u16string from;
    std::u16string to;
    EXPECT_EQ(FerryName(m_data, german, danish, 48, from, to), u"Nordfærgen");

    // Far from every town and line: no names at all.
    const UniqueGeoID nowhere{49, uint32_t{kPlace.originColumn + 40} << 16U | kPlace.originRow, 10,
                              10, 0};
    from.clear();
    to.clear();
    EXPECT_EQ(FerryPortName(m_data, nowhere, u""), u"");
    EXPECT_EQ(FerryName(m_data, nowhere, nowhere, 48, from, to), u"");
}

} // namespace
} // namespace rtg
