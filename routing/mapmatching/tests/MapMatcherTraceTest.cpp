/*
 * Checks the text files a matcher writes about its work: the trace, the input and output logs and
 * the drawings of positions. A test switches on the files it wants in the config, initialises a
 * matcher of its own, sends a few fixes and compares the file's text, whole or in part. The layout
 * of these files is therefore fixed here down to separators and number formats. The last test
 * covers a file that cannot be opened.
 */
#include "routing/mapmatching/MapMatcherImpl.h"
#include "testing/MapMatchTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// A road with a short piece bc between two longer ones, in one tile.
const char* const kRoad = R"(map:
  a-----b-c------d
ways:
  abcd "Weg" class=local
countries:
  49 "Germany" deu columns=0-20
)";

// A file that is missing gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The newline that ends the last line adds no empty entry, so the size of the result is the number
// of lines written.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Holds no matcher: the log switches and paths have to be in the config before Init, so each test
// sets them and then creates its own.
class TraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(m_map.Opened(), 0);
        m_config = RoadMatchingConfig();
    }
    // Puts the log files into the test map's folder, next to the map's own data.
    std::string Path(const char* name) const { return m_map.Folder() + "/" + name; }
    MapMatcherInput On(char from, char to, double t, double heading, int32_t time,
                       int8_t quality = 100) const {
        const auto [ax, ay] = m_map.Grid(from);
        const auto [bx, by] = m_map.Grid(to);
        return mmtest::InputAt(ax + (bx - ax) * t, ay + (by - ay) * t, heading, 10, time, quality);
    }

    mmtest::TestMap m_map{kRoad};
    MapMatcherConfig m_config;
    MapMatcherOutput m_output;
};

// Both fixes are below the minimum quality of 50, yet each gets its header and its own number. The
// time is written as hours, minutes and seconds without leading zeros: 3661 is 3600 + 60 + 1,
// hence 1:1:1.
TEST_F(TraceTest, MatchingTraceHoldsBothDumpsAndOneHeaderPerFix) {
    m_config.m_bLogging = true;
    m_config.m_sLoggingpath = Path("trace.txt");
    m_config.m_nMinGPSQuality = 50;
    m_config.m_fWeightGPSQuality = 0.1;
    {
        // The inner block ends the matcher's life, and with it its hold on the trace file, before
        // the file is read.
        mapmatch::MapMatcherImpl matcher;
        ASSERT_EQ(matcher.Init(m_map.Set(), &m_config), 0);
        EXPECT_EQ(matcher.MatchPosition(On('a', 'b', 0.5, 90, 3661, 10), m_output),
                  mmerr::GpsQuality);
        EXPECT_EQ(matcher.MatchPosition(On('a', 'b', 0.5, 90, 3662, 20), m_output),
                  mmerr::GpsQuality);
    }
    const std::string separator = "---------------------------------------";
    const std::string header = separator + separator + separator + "\n\n";
    const std::string expected =
        "m_cMMConfig " + m_config.Dump() + "\n" + "pMMConfig " + m_config.Dump() + "\n" + header +
        "1. Pearl: Timestamp: 1:1:1\t3661, VehicleSpeed: 10.000000\t, GPS-Quality: 10\t"
        "\nNo Candidate!\n\n" +
        header +
        "2. Pearl: Timestamp: 1:1:2\t3662, VehicleSpeed: 10.000000\t, GPS-Quality: 20\t"
        "\nNo Candidate!\n\n";
    EXPECT_EQ(ReadFile(Path("trace.txt")), expected);
}

// The input line is written even though the fix is rejected, while the output log gets the header
// and no segment.
TEST_F(TraceTest, InputLogLineAndOutputLogHeaderOfARejectedFix) {
    m_config.m_bInputLogging = true;
    m_config.m_sInputLoggingpath = Path("input.txt");
    m_config.m_bOutputLogging = true;
    m_config.m_sOutputLoggingpath = Path("output.txt");
    m_config.m_nMinGPSQuality = 50;
    m_config.m_fWeightGPSQuality = 0.1;
    mapmatch::MapMatcherImpl matcher;
    ASSERT_EQ(matcher.Init(m_map.Set(), &m_config), 0);
    // Filled by hand instead of with On(), since the log line repeats longitude and latitude with
    // ten decimals and the test needs to know them exactly.
    MapMatcherInput input;
    input.longitude = 13.4;
    input.latitude = 52.5;
    input.heading = 90;
    input.speed = 10;
    input.odometerIncrement = 7;
    input.gpsQuality = 10;
    input.time = 5;
    input.tunnel = 1;
    EXPECT_EQ(matcher.MatchPosition(input, m_output), mmerr::GpsQuality);
    // Read while the matcher is still alive, so the line has to be in the file by the time
    // MatchPosition returns.
    EXPECT_EQ(ReadFile(Path("input.txt")),
              "0,1,13.4000000000,52.5000000000,90.000000,10.000000,7,10,5,1\n");
    const std::string separator = "---------------------------------------";
    EXPECT_EQ(ReadFile(Path("output.txt")),
              separator + separator + separator + "\n\n1. Pearl: Timestamp 0:0:5\t5\n");
}

TEST_F(TraceTest, RejectedFixIsABluePointLabelledLeft) {
    m_config.m_bMapMatchedPositionsLogging = true;
    m_config.m_sMapMatchedPositionsLoggingpath = Path("matched.txt");
    m_config.m_nMinGPSQuality = 50;
    m_config.m_fWeightGPSQuality = 0.1;
    {
        mapmatch::MapMatcherImpl matcher;
        ASSERT_EQ(matcher.Init(m_map.Set(), &m_config), 0);
        matcher.MatchPosition(On('a', 'b', 0.5, 90, 5, 10), m_output);
    }
    // Without the raw-position drawing the position is (0, 0).
    EXPECT_EQ(ReadFile(Path("matched.txt")), "point;0,0;0,0,255;10;;0:0:5;left\n");

    // The matched-positions file stays switched on with the same path. The second matcher starts
    // it anew, since one line is expected afterwards, not two.
    m_config.m_bRawPositionsLogging = true;
    m_config.m_sRawPositionsLoggingpath = Path("raw.txt");
    mapmatch::MapMatcherImpl matcher;
    ASSERT_EQ(matcher.Init(m_map.Set(), &m_config), 0);
    matcher.MatchPosition(On('a', 'b', 0.5, 90, 5, 10), m_output);
    const auto [ax, ay] = m_map.Grid('a');
    const auto [bx, by] = m_map.Grid('b');
    // Converts the grid to the drawing's coordinates by a scale and an offset. The matched file
    // cuts the fraction off, the raw file adds 0.5 first: 100.7 would be drawn as 100 in one and
    // as 101 in the other.
    const double x = (ax + (bx - ax) * 0.5) * 4.809543 - 20015087;
    const double y = (ay + (by - ay) * 0.5) * 4.809543 - 20015087;
    const std::string raw = ReadFile(Path("raw.txt"));
    const std::string matched = ReadFile(Path("matched.txt"));
    EXPECT_EQ(matched, "point;" + std::to_string(static_cast<int32_t>(std::trunc(x))) + "," +
                           std::to_string(static_cast<int32_t>(std::trunc(y))) +
                           ";0,0,255;10;;0:0:5;left\n");
    EXPECT_EQ(raw, "point;" + std::to_string(static_cast<int32_t>(std::trunc(x + 0.5))) + "," +
                       std::to_string(static_cast<int32_t>(std::trunc(y + 0.5))) +
                       ";0,0,255;10;;0:0:5;left\n");
}

// Uncertain fixes return 0 with no records and are held back; the fourth releases them together
// with its own. The drawing then has one point per record, oldest first, and after them a line for
// the link passed on the way.
TEST_F(TraceTest, ReleaseDrawsItsRecordsAndTheLinksTheyPassed) {
    m_config.m_bMapMatchedPositionsLogging = true;
    m_config.m_sMapMatchedPositionsLoggingpath = Path("matched.txt");
    mapmatch::MapMatcherImpl matcher;
    ASSERT_EQ(matcher.Init(m_map.Set(), &m_config), 0);
    // Without a heading the first fixes stay uncertain; the fourth jumps over bc, where only
    // the forward direction continues.
    EXPECT_EQ(matcher.MatchPosition(On('a', 'b', 0.3, -1, 1), m_output), 0);
    EXPECT_EQ(matcher.MatchPosition(On('a', 'b', 0.45, -1, 2), m_output), 0);
    EXPECT_EQ(matcher.MatchPosition(On('a', 'b', 0.6, -1, 3), m_output), 0);
    EXPECT_TRUE(m_output.records.empty());
    EXPECT_EQ(matcher.MatchPosition(On('c', 'd', 0.2, -1, 4), m_output), 0);
    ASSERT_EQ(m_output.records.size(), 4U);
    // The fourth fix lies on cd and the third on ab, so bc is passed without a fix of its own.
    ASSERT_EQ(m_output.records[3].traversed.size(), 1U);
    const std::vector<std::string> lines = Lines(ReadFile(Path("matched.txt")));
    ASSERT_EQ(lines.size(), 5U);
    // Searching from position 6 skips the semicolon after "point", so the first one found ends the
    // coordinates and the next ends the colour. The side is what follows the last semicolon. This
    // fits point lines only; in "line;" the first semicolon stands one place earlier.
    const auto colourAndSide = [](const std::string& line) {
        const size_t third = line.find(';', line.find(';', 6) + 1);
        return line.substr(line.find(';', 6) + 1, third - line.find(';', 6) - 1) + " " +
               line.substr(line.rfind(';') + 1);
    };
    EXPECT_EQ(colourAndSide(lines[0]), "255,0,0 right"); // the local record
    EXPECT_EQ(colourAndSide(lines[1]), "0,0,0 left");
    EXPECT_EQ(colourAndSide(lines[2]), "0,0,0 left");
    EXPECT_EQ(colourAndSide(lines[3]), "255,255,255 left"); // the newest
    // Rounds before subtracting the offset, unlike the raw positions, and the order matters for
    // negative results: a value of -3.2 becomes -3 this way, but -2 when 0.5 is added after the
    // subtraction.
    const auto node = [](int32_t grid) {
        return std::to_string(static_cast<int32_t>(std::trunc(grid * 4.809543 + 0.5) - 20015087));
    };
    const auto [bx, by] = m_map.Grid('b');
    const auto [cx, cy] = m_map.Grid('c');
    EXPECT_EQ(lines[4], "line;" + node(bx) + "," + node(by) + ";" + node(cx) + "," + node(cy) +
                            ";0,255,0;10;.");
    // The time stands right behind the empty field, that is after ";;". It shows that the white
    // point is the fourth fix.
    EXPECT_EQ(lines[3].substr(lines[3].find(";;") + 2, 5), "0:0:4");
}

// A single confident fix gives a local record at once, with probability 100. The log is searched
// for fragments because the raw position between them is not worked out here.
TEST_F(TraceTest, OutputLogAndSpecialCasesOfAMatchedFix) {
    m_config.m_bOutputLogging = true;
    m_config.m_sOutputLoggingpath = Path("output.txt");
    m_config.m_bSpecialCasesPositionsLogging = true;
    m_config.m_sSpecialCasesPositionsLoggingpath = Path("special.txt");
    m_config.m_nSpecialCasesCounter = 1;
    m_config.m_pSpecialCases = {1, 1, 1}; // entries beyond the count are off
    mapmatch::MapMatcherImpl matcher;
    ASSERT_EQ(matcher.Init(m_map.Set(), &m_config), 0);
    ASSERT_EQ(matcher.MatchPosition(On('a', 'b', 0.5, 90, 61), m_output), 0);
    ASSERT_EQ(m_output.records.size(), 1U);
    const MatchedRecord& record = m_output.records[0];
    const std::string log = ReadFile(Path("output.txt"));
    const UniqueGeoID& a = m_map.Key('a');
    const UniqueGeoID& b = m_map.Key('b');
    // Each node is written as its two offsets followed by a third number, which is 0 for both
    // ends.
    const std::string nodes = "(" + std::to_string(a.offset.x) + "," + std::to_string(a.offset.y) +
                              ",0)->(" + std::to_string(b.offset.x) + "," +
                              std::to_string(b.offset.y) + ",0)";
    EXPECT_NE(log.find("1. Pearl: Timestamp 0:1:1\t61\n\nSegmentInformations: " + nodes +
                       "\tDeposite\nGPSRaw(x,y): \t("),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Propability: 100\n\nTraversed Segments: \nAreaInformations:\n"
                       "NumberOfMatchedAreas: 0\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("SegLength: " + std::to_string(record.segment.length) + ", "),
              std::string::npos);
    // A local record goes to the special cases by switch 0.
    const std::vector<std::string> special = Lines(ReadFile(Path("special.txt")));
    // One line proves that the record was drawn by the first switch and not repeated for the two
    // that the counter leaves out.
    ASSERT_EQ(special.size(), 1U);
    EXPECT_NE(special[0].find(";255,0,0;10;;0:1:1;right"), std::string::npos);
}

// The second fix is the first that has a route and a moved distance to compare, so the trace is
// searched for the numbers of that rating.
TEST_F(TraceTest, RouteRatingComparesTheRouteWithTheMovedDistanceItself) {
    m_config.m_bLogging = true;
    m_config.m_sLoggingpath = Path("trace.txt");
    {
        mapmatch::MapMatcherImpl matcher;
        ASSERT_EQ(matcher.Init(m_map.Set(), &m_config), 0);
        ASSERT_EQ(matcher.MatchPosition(On('a', 'b', 0.2, 90, 1), m_output), 0);
        ASSERT_EQ(matcher.MatchPosition(On('a', 'b', 0.63, 90, 2), m_output), 0);
    }
    const std::string trace = ReadFile(Path("trace.txt"));
    const size_t at = trace.find("(MovD ");
    ASSERT_NE(at, std::string::npos) << trace;
    double movD = 0.0;
    int distCourse = 0;
    int minCrD = 0;
    int maxCrD = 0;
    // Four conversions have to succeed; a changed wording in the trace fails here instead of
    // leaving zeros to be compared.
    ASSERT_EQ(std::sscanf(trace.c_str() + at, "(MovD %lf, DistCourse %d, MinCrD %d, MaxCrD %d)",
                          &movD, &distCourse, &minCrD, &maxCrD),
              4);
    // The window is built around the rounded distance; the rating takes the distance as moved.
    EXPECT_GT(std::fabs(movD - std::round(movD)), 1e-3) << trace.substr(at, 80);
    // The middle of the window is the rounded distance, and rounding moves a value by 0.5 at most.
    // With 10.4 moved, a window of 5 to 15 has its middle at 10, which is 0.4 away. This relies on
    // the window reaching equally far to both sides.
    EXPECT_NEAR(movD, (minCrD + maxCrD) / 2.0, 0.5);
}

TEST_F(TraceTest, AFileThatCannotBeOpenedIsSwitchedOffAndMatchingGoesOn) {
    m_config.m_bLogging = true;
    // Opening a file for writing does not create folders, so this path cannot be opened.
    m_config.m_sLoggingpath = Path("missing/folder/trace.txt");
    mapmatch::MapMatcherImpl matcher;
    ASSERT_EQ(matcher.Init(m_map.Set(), &m_config), 0);
    // Init still succeeds and clears the switch in the matcher's own copy of the config; the
    // caller's object keeps its value.
    EXPECT_FALSE(matcher.Config().m_bLogging);
    EXPECT_TRUE(m_config.m_bLogging);
    EXPECT_EQ(matcher.MatchPosition(On('a', 'b', 0.3, 90, 1), m_output), 0);
    EXPECT_EQ(m_output.records.size(), 1U);
}

} // namespace
