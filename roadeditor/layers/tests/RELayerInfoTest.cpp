/*
 * Round-trips layer info records through the ".lif" text file beside a layer, and checks the rule
 * that decides whether a stored record still serves a request. The fixture gives each test its own
 * scratch folder and sets the time zone once for the suite. Tests either fill a record and pass it
 * through WriteLayerInfo and ReadLayerInfo, or write the text by hand to see which defaults the
 * reader applies. The last test needs no files and compares records in memory with
 * LayerInfoMatches.
 */
#include "roadeditor/layers/RELayerInfo.h"

#include "platform/base/Environment.h"
#include "platform/base/WholeFile.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/FixtureBytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class RELayerInfoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        platform::base::SetEnvironment("TZ", "UTC");
        // The C library takes over a changed TZ through tzset, so local-time results do not depend
        // on the machine's zone.
        tzset();
    }
    std::string LayerPath(const char* name) const { return m_folder.Path() + "/" + name; }
    // Writes an info file by hand beside the layer file name.
    RELayerInfo ReadText(const char* name, const std::string& text) const {
        // The info file is named after the whole layer file name: gap.bin is described by
        // gap.bin.lif. The reader gets the layer's path, without the added ending.
        const std::string path = LayerPath(name);
        const std::vector<uint8_t> bytes(text.begin(), text.end());
        // An ASSERT macro cannot be used in a function that returns a value, so a failed write is
        // recorded and the read still runs.
        EXPECT_TRUE(fixtures::WriteFileBytes(path + ".lif", bytes));
        return ReadLayerInfo(WideString::FromUtf8(path.c_str()));
    }

    ScratchFolder m_folder{"relayerinfo"};
};

// An end of 0 leaves the period open: Period(2, 900, 0) still holds at 3000 in the rule test
// below.
SegmentAttributeExtra Period(int32_t id, int32_t begin, int32_t end) {
    SegmentAttributeExtra p;
    p.ID = id;
    p.Begin = begin;
    p.End = end;
    return p;
}

} // namespace

TEST_F(RELayerInfoTest, WritesAndReadsEveryField) {
    RELayerInfo info;
    info.layerPath = LayerPath("12.bin").c_str();
    info.AttributeSetID = 12;
    info.AttributeSetName = "Winter";
    info.DBInitStr = "Provider=x;Password=";
    info.ConsiderationTime = -1;
    info.LastModifiedTime = 4000;
    info.OnlyValidPeriodID = 7;
    SegmentAttributeExtra yearly;
    yearly.ID = 7;
    yearly.IsRecurrent = 1;
    yearly.Frequence = -2;
    yearly.Duration = 432000;
    yearly.BeginMonth = 11;
    yearly.BeginDay = -15;
    yearly.Months = 3;
    info.periods = {yearly};
    WriteLayerInfo(info);
    // The test does not set this field, so a positive value shows that WriteLayerInfo stamps the
    // record passed to it.
    EXPECT_GT(info.LastUsedTime, 0);
    const std::string text = platform::base::ReadWholeFile(LayerPath("12.bin.lif")).bytes;
    EXPECT_NE(text.find("[Parameters]\r\nAttributeSetID=12\r\nAttributeSetName=Winter\r\n"
                        "ConsiderationTime=-1\r\n"),
              std::string::npos);
    // Sections are numbered by position from 1, not by period ID: the period with ID 7 stands in
    // REPeriod1.
    EXPECT_NE(text.find("\r\n[REPeriod1]\r\nID=7\r\n"), std::string::npos);

    const RELayerInfo back = ReadLayerInfo(WideString::FromUtf8(LayerPath("12.bin").c_str()));
    EXPECT_STREQ(back.layerPath.CStr(), info.layerPath.CStr());
    EXPECT_EQ(back.AttributeSetID, 12);
    EXPECT_STREQ(back.AttributeSetName.CStr(), "Winter");
    // The value holds equals signs of its own, so the reader must split the line at the first one
    // only.
    EXPECT_STREQ(back.DBInitStr.CStr(), "Provider=x;Password=");
    EXPECT_EQ(back.ConsiderationTime, -1);
    EXPECT_EQ(back.LastModifiedTime, 4000);
    EXPECT_EQ(back.LastUsedTime, 0); // not read
    EXPECT_EQ(back.OnlyValidPeriodID, 7);
    ASSERT_EQ(back.periods.size(), 1U);
    EXPECT_TRUE(back.periods[0] == yearly);
    EXPECT_EQ(back.periods[0].ID, 7);
    EXPECT_EQ(back.periods[0].BeginDay, -15);

    // Writing without periods must also remove the old REPeriod1 section, or the read would bring
    // period 7 back.
    info.periods.clear();
    WriteLayerInfo(info);
    EXPECT_TRUE(ReadLayerInfo(WideString::FromUtf8(LayerPath("12.bin").c_str())).periods.empty());
}

TEST_F(RELayerInfoTest, HandWrittenFilesGiveTheDefaults) {
    // REPeriod2 is missing, so reading ends after the first section and the period with ID 4 is
    // not returned.
    const RELayerInfo gap = ReadText("gap.bin", "[REPeriod1]\r\nID=3\r\nIsRecurrent=yes\r\n"
                                                "Frequence=-1\r\n\r\n[REPeriod3]\r\nID=4\r\n");
    ASSERT_EQ(gap.periods.size(), 1U);
    EXPECT_EQ(gap.periods[0].IsRecurrent, 1);
    EXPECT_EQ(gap.periods[0].Frequence, -1);
    EXPECT_EQ(gap.OnlyValidPeriodID, -1);
    EXPECT_EQ(gap.ConsiderationTime, 0);
    EXPECT_EQ(gap.AttributeSetID, 0);

    // An OnlyValidPeriodID that is present but not a number gives 0, while a missing one gives -1.
    // The time 4294967297 is 2^32 + 1, which leaves 1.
    const RELayerInfo times =
        ReadText("t.bin", "[Parameters]\r\nConsiderationTime=-1\r\nOnlyValidPeriodID=abc\r\n"
                          "[Data]\r\nLastModifiedTime=4294967297\r\n");
    EXPECT_EQ(times.ConsiderationTime, -1);
    EXPECT_EQ(times.LastModifiedTime, 1); // the low 32 bits
    EXPECT_EQ(times.OnlyValidPeriodID, 0);

    EXPECT_EQ(ReadLayerInfo(WideString::FromUtf8(LayerPath("none.bin").c_str())).OnlyValidPeriodID,
              -1);
}

TEST_F(RELayerInfoTest, RewritingAFinalLayerInfoDropsItsSourceList) {
    ReadText("REFinal.bin", "[Data]\r\nSourceLayer1=a.bin\r\nSourceLayer2=b.bin\r\n");
    RELayerInfo info;
    info.layerPath = LayerPath("REFinal.bin").c_str();
    WriteLayerInfo(info);
    const std::string text = platform::base::ReadWholeFile(LayerPath("REFinal.bin.lif")).bytes;
    EXPECT_EQ(text.find("SourceLayer"), std::string::npos);
}

TEST_F(RELayerInfoTest, NameWithBlanksIsStoredTrimmedAndNoLongerMatches) {
    RELayerInfo info;
    info.layerPath = LayerPath("n.bin").c_str();
    info.AttributeSetName = "  Winter ";
    WriteLayerInfo(info);
    const RELayerInfo stored = ReadLayerInfo(WideString::FromUtf8(LayerPath("n.bin").c_str()));
    EXPECT_STREQ(stored.AttributeSetName.CStr(), "Winter");
    // The comparison takes "Winter" and "  Winter " as different names, although one was stored
    // from the other.
    EXPECT_FALSE(LayerInfoMatches(stored, info, 0));
}

TEST_F(RELayerInfoTest, UpToDateRule) {
    const int32_t t = 10000;
    RELayerInfo base;
    base.AttributeSetID = 3;
    base.AttributeSetName = "S";
    base.DBInitStr = "db";
    base.LastModifiedTime = 50;

    RELayerInfo onlyFive = base;
    onlyFive.OnlyValidPeriodID = 5;
    // Period 5 starts at 10001, one second after the time asked about, so it is inactive at t.
    onlyFive.periods = {Period(5, t + 1, 0), Period(6, 0, 0)};
    RELayerInfo onlyNone = onlyFive;
    onlyNone.OnlyValidPeriodID = 0;
    // Periods that hold their state between the two consideration times.
    RELayerInfo early = base;
    early.ConsiderationTime = 1000;
    early.periods = {Period(1, 0, 500), Period(2, 900, 0)};
    RELayerInfo late = early;
    late.ConsiderationTime = 2000;
    RELayerInfo beforeChange = early;
    // This period is active at 1000 but over by 3000, so the state the layer was built for no
    // longer holds.
    beforeChange.periods = {Period(1, 0, 1500)};
    RELayerInfo otherSet = base;
    otherSet.AttributeSetID = 4;
    RELayerInfo edited = base;
    edited.LastModifiedTime = 51;
    RELayerInfo otherDb = base;
    otherDb.DBInitStr = "DB";

    struct Case {
        const char* name;
        // The references point at the local records above, which outlive the table.
        const RELayerInfo& a;
        const RELayerInfo& b;
        time_t t;
        bool matches;
    };
    const Case cases[] = {
        {"only period 5, inactive", onlyFive, base, t, false},
        {"only period 0", onlyNone, base, t, true},
        {"consideration times differ", early, late, 3000, true},
        {"a period changed since", beforeChange, base, 3000, false},
        {"another attribute set", otherSet, base, t, false},
        {"set edited", edited, base, t, false},
        {"database text case", otherDb, base, t, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LayerInfoMatches(c.a, c.b, c.t), c.matches);
    }
}
