// Route files: the file stream's tag and version, the version and name checks, the
// alternative block written and read back, and damaged files.

#include "routing/lister/routefile/RouteFileRecords.h"
#include "routing/lister/routefile/RtgFile.h"

#include "platform/base/Environment.h"
#include "platform/base/StdioFile.h"
#include "routing/base/RtgException.h"
#include "routing/lister/results/Route.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include <unistd.h>

namespace {

using namespace rtg;

// Fixture for the tests that need real files. Each test works in a folder of its own that exists
// from SetUp to TearDown, so a file name such as "a.rtr" can be reused in another test without the
// two meeting.
class RouteFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps two runs of the test program on one machine apart, and the test
        // name keeps tests within one run apart. Without both parts, the recursive delete in
        // TearDown could take away files another test is still using.
        m_folder = std::filesystem::temp_directory_path() /
                   ("routefile-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::string Path(const char* name) const { return (m_folder / name).string(); }

    // Puts exactly these bytes on disk without going through RtgFile, so a test can build heads
    // that the writer does not produce. ASSERT_TRUE leaves this helper alone and not the calling
    // test, which then goes on and fails at its own checks.
    void WriteRaw(const char* name, const std::vector<uint8_t>& bytes) const {
        platform::base::StdioFile file = platform::base::OpenStdioFile(Path(name).c_str(), "wb");
        ASSERT_TRUE(file);
        std::fwrite(bytes.data(), 1, bytes.size(), file.get());
    }

    std::filesystem::path m_folder;
};

// Turns the outcome of an action into one value that EXPECT_EQ can compare: the code of a thrown
// RtgException, or S_OK when nothing is thrown. An exception of another type is not caught here
// and fails the test through the framework.
HRESULT CodeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const RtgException& error) {
        return error.Code();
    }
    return S_OK;
}

TEST_F(RouteFileTest, WrittenFileStartsWithTagAndVersionAndReadsBack) {
    {
        auto file = RtgFile::Create(Path("a.rtr"));
        file->AddLong(0x01020304, RtgStream::kAlways);
        file->AddString(ExtBSTR(u"Ulm"), RtgStream::kAlways);
        // The file is closed before it is opened again below, so that the raw read sees everything
        // that was written and not what may still sit in a buffer.
        file->Close();
    }
    const auto bytes = platform::base::OpenStdioFile(Path("a.rtr").c_str(), "rb");
    ASSERT_TRUE(bytes);
    uint8_t head[11] = {};
    ASSERT_EQ(std::fread(head, 1, sizeof(head), bytes.get()), sizeof(head));
    // Three tag bytes come first, then the version as four bytes, low byte first: 0x1A + 2 * 256 =
    // 538. The long 0x01020304 follows in the same byte order as 04 03 02 01. The raw compare pins
    // the layout on disk, which a round trip alone would not notice if writer and reader changed
    // together.
    const uint8_t expected[11] = {'V', '5', '\n', 0x1A, 0x02, 0, 0, 0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(std::vector<uint8_t>(head, head + 11), std::vector<uint8_t>(expected, expected + 11));

    auto reader = RtgFile::Open(Path("a.rtr"), 0);
    EXPECT_EQ(reader->Version(), 538);
    int32_t value = 0;
    ExtBSTR text;
    reader->ReadLong(value, RtgStream::kAlways);
    reader->ReadString(text, RtgStream::kAlways);
    EXPECT_EQ(value, 0x01020304);
    EXPECT_EQ(std::u16string(text.Get(), text.Length()), u"Ulm");
    // Nothing may be left over: the string must be read with the same length that was written, or
    // the next field of a longer file would start at the wrong byte.
    EXPECT_EQ(reader->Remaining(), 0U);
}

TEST_F(RouteFileTest, OlderTagsGiveTheirVersionAndAreRefused) {
    // After these tags there are three bytes, too few for a four-byte version number, so the
    // version has to come from the tag itself: 4 for "V4" and 0 for a tag that is not known.
    // Opening such a file succeeds; the refusal is the work of CheckRouteFileVersion.
    WriteRaw("v4.rtr", {'V', '4', '\n', 1, 2, 3});
    WriteRaw("other.rtr", {'X', 'Y', '\n', 1, 2, 3});
    EXPECT_EQ(RtgFile::Open(Path("v4.rtr"), 0)->Version(), 4);
    EXPECT_EQ(RtgFile::Open(Path("other.rtr"), 0)->Version(), 0);
    EXPECT_EQ(CodeOf([&] { CheckRouteFileVersion(4, 0); }), routefile::kUnsupported);
    // 503 and 504 mark the lower edge of the accepted range. 539 is one above the 538 that the
    // writer puts into a file, so a newer file is refused as well.
    EXPECT_EQ(CodeOf([&] { CheckRouteFileVersion(503, 0); }), routefile::kUnsupported);
    EXPECT_EQ(CodeOf([&] { CheckRouteFileVersion(539, 0); }), routefile::kUnsupported);
    EXPECT_EQ(CodeOf([&] { CheckRouteFileVersion(504, 0); }), S_OK);
    EXPECT_EQ(CodeOf([&] { RtgFile::Open(Path("missing.rtr"), 0); }), RtgFile::kFileError);
}

TEST_F(RouteFileTest, Version515DependsOnTheModificationTime) {
    // mktime reads its fields as local time, so the zone must be fixed before a time is built.
    // Otherwise the 08:00 boundary would move with the zone of the machine that runs the test.
    platform::base::SetEnvironment("TZ", "Europe/Berlin");
    tzset();
    const auto at = [](int hour, int minute) {
        std::tm when{};
        // tm_year counts from 1900 and tm_mon from 0, so these values mean 31 July 2008.
        when.tm_year = 108;
        when.tm_mon = 6;
        when.tm_mday = 31;
        when.tm_hour = hour;
        when.tm_min = minute;
        // A negative value lets the library decide whether summer time applies. A 0 would declare
        // winter time and shift the result by an hour on this July day.
        when.tm_isdst = -1;
        return std::mktime(&when);
    };
    // One minute decides: 07:59 still passes, while 08:00 is refused. Version 516 passes at 09:00,
    // so the later time alone is no reason for a refusal.
    EXPECT_EQ(CodeOf([&] { CheckRouteFileVersion(515, at(7, 59)); }), S_OK);
    try {
        CheckRouteFileVersion(515, at(8, 0));
        FAIL() << "no exception";
    } catch (const RtgException& error) {
        EXPECT_EQ(error.Code(), routefile::kUnsupported);
        EXPECT_EQ(std::u16string(error.Message().Get(), error.Message().Length()),
                  u"Due to internal reasons the file format is not longer supported.");
    }
    EXPECT_EQ(CodeOf([&] { CheckRouteFileVersion(516, at(9, 0)); }), S_OK);
}

TEST(RouteNames, OnlyNamesThatStayInTheFolderPass) {
    // Refused are the empty name, the two exact dot names, both kinds of path separator, the
    // quotation mark and the control characters 0x09 and 0x7F. The name "..x" passes because dots
    // at the start do no harm unless they are the whole name.
    const std::pair<const char16_t*, bool> cases[] = {
        {u"", false},
        {u".", false},
        {u"..", false},
        {u"a/b", false},
        {u"a\\b", false},
        {u"a\"b", false},
        {u"a\tb", false},
        {u"a\x7f", false},
        {u"Tour 12", true},
        {u"..x", true},
        {u"{6F1C0C2A-0D0E-4F4B-9D76-0E0A37C1A2B9}", true},
    };
    for (const auto& [name, valid] : cases) {
        EXPECT_EQ(IsValidRouteName(ExtBSTR(name)), valid) << std::string(name, name + 3);
    }
    EXPECT_FALSE(IsValidRouteName(ExtBSTR()));
}

// Gives most fields a value of their own, so that two fields exchanged in the writer or the reader
// show up as a wrong number. The damaged-block test also relies on this data for its fixed byte
// offset.
void FillSampleAlternative(AlternativeRouteData& data) {
    data.Calculated = true;
    data.PointCount = 7;
    data.RouteRect = {10, 40, 30, 20};
    data.CorridorRect = {5, 45, 35, 15};
    data.TotalDistance = 12345;
    data.TotalDuration = 67890;
    data.DynamicDurations = {1, 2, 3};
    data.PauseBuffer = 600;
    data.PausePrescribed = 2700;
    data.PauseRespite = 0;
    for (int i = 0; i < 3; ++i) {
        RouteListEntry entry;
        entry.m_X = 100 + i;
        entry.m_Y = 200 + i;
        entry.m_StreetName = u"Hauptstra\u00dfe";
        entry.m_Polygon = {{1, 2}, {3, 4}};
        // 300 units are more than the 255 that a written text keeps, so the round trip also covers
        // the cut.
        entry.m_ManeuverText = ExtBSTR(std::u16string(300, u'm').c_str());
        data.Entries.push_back(entry);
    }
    data.Emissions[0].Init(emissions::kResultHbefa31, 0, 2);
    (*data.Emissions[0].GetTotalValues())[3] = 1.5;
    (*data.Emissions[0].GetStationValues(1))[15] = 2.5;
    data.Emissions[1].Init(emissions::kResultCen2011, 0, 1);
    (*data.Emissions[1].GetTotalValues())[4] = 3.5;
    data.Emissions[2].Init(emissions::kResultCen2011, 0, 0);
    data.Emissions[3].Init(emissions::kResultCen2012, 0, 1);
    data.Emissions[4].Init(emissions::kResultCen2012, 0, 0);
    data.CorridorObjects.push_back(
        {2, ExtBSTR(u"t2"), 50, ExtBSTR(u"Rasthof"), ExtBSTR(), 7, 8, 900, 4000, ExtBSTR(u"info")});
}

// Builds one richly filled country beside a default one, and one section toll with an item beside
// one without. The block therefore contains filled lists and lists with a count of zero.
CountryInfoList SampleCountries() {
    CountryInfoList list;
    list.Valid = true;
    CountryEntry country;
    country.CountryCode = 49;
    country.SegmentTollSum = 123456789;
    country.NeedsVignette = true;
    country.MetresOnMotorways = 1000;
    country.MetresOnTollRoads = 800;
    country.Distance = 1200;
    country.Time = 36000;
    country.Descriptions = {ExtBSTR(u"Deutschland"), ExtBSTR(u"A 7")};
    country.CountryResult.countryCode = 49;
    country.CountryResult.distance[7] = 70;
    country.CountryResult.costsByTollType[10] = 1010;
    country.CountryResult.tollDistanceByClass[3] = 33;
    country.CountryResult.name = "Deutschland";
    country.CountryResult.currency = 7;
    toll::STollSection section;
    section.fromName = "Ulm-West";
    section.toName = "Ulm-Nord";
    section.sectionId = 77;
    section.price = 450;
    // This value needs more than 32 bits, so a time stored in four bytes would not come back
    // intact.
    section.entryTime = 1234567890123LL;
    section.vehicleClassId = 12;
    country.TollSections = {section};
    country.SectionPositions = {{11, 22}};
    country.VehicleClasses = {3, 4};
    list.Countries = {country, CountryEntry{}};
    list.SectionTolls = {{5000, {{1, 49, 300, 20}}}, {0, {}}};
    return list;
}

// Serialises into a fresh stream and returns the bytes by value, since the stream ends with this
// function.
std::vector<uint8_t> WriteBlock(const AlternativeRouteData& data,
                                const CountryInfoList& countries) {
    RtgStream stream;
    WriteAlternativeBlock(stream, data, countries);
    return stream.Bytes();
}

TEST(AlternativeBlock, ReadsBackEveryFieldAndWritesTheSameBytes) {
    AlternativeRouteData data;
    FillSampleAlternative(data);
    const CountryInfoList countries = SampleCountries();
    const std::vector<uint8_t> bytes = WriteBlock(data, countries);

    // The block itself is bare data without a file head, so the reader has to be told which
    // version the bytes follow.
    RtgStream reader(bytes, RtgStream::kCurrentVersion);
    AlternativeRouteData read;
    CountryInfoList readCountries;
    ReadAlternativeBlock(reader, read, readCountries);
    EXPECT_EQ(reader.Remaining(), 0U);
    EXPECT_TRUE(read.Calculated);
    EXPECT_EQ(read.PointCount, 7);
    EXPECT_EQ(read.RouteRect, data.RouteRect);
    EXPECT_EQ(read.CorridorRect, data.CorridorRect);
    EXPECT_EQ(read.TotalDuration, 67890);
    EXPECT_EQ(read.DynamicDurations, data.DynamicDurations);
    EXPECT_EQ(read.PausePrescribed, 2700);
    ASSERT_EQ(read.Entries.size(), 3U);
    EXPECT_EQ(read.Entries[2].m_X, 102);
    EXPECT_EQ(read.Entries[0].m_ManeuverText.Length(), 255U); // a long text keeps 255 units
    EXPECT_EQ(read.Emissions[0].Type(), emissions::kResultHbefa31);
    EXPECT_DOUBLE_EQ((*read.Emissions[0].GetTotalValues())[3], 1.5);
    EXPECT_DOUBLE_EQ((*read.Emissions[0].GetStationValues(1))[15], 2.5);
    EXPECT_EQ(read.Emissions[2].Type(), emissions::kResultCen2011);
    EXPECT_DOUBLE_EQ((*read.Emissions[1].GetTotalValues())[4], 3.5);
    EXPECT_EQ(read.Emissions[4].Type(), emissions::kResultCen2012);
    ASSERT_EQ(read.CorridorObjects.size(), 1U);
    EXPECT_EQ(read.CorridorObjects[0].StayTime, 900);
    ASSERT_EQ(readCountries.Countries.size(), 2U);
    const CountryEntry& country = readCountries.Countries[0];
    EXPECT_EQ(country.SegmentTollSum, 123456789);
    EXPECT_EQ(country.Time, 36000);
    EXPECT_EQ(country.Descriptions.size(), 2U);
    EXPECT_EQ(country.CountryResult.costsByTollType[10], 1010);
    EXPECT_EQ(country.CountryResult.name, "Deutschland");
    ASSERT_EQ(country.TollSections.size(), 1U);
    EXPECT_EQ(country.TollSections[0].toName, "Ulm-Nord");
    EXPECT_EQ(country.TollSections[0].entryTime, 1234567890123LL);
    EXPECT_EQ(country.SectionPositions[0].y, 22);
    EXPECT_EQ(country.VehicleClasses, (std::vector<uint16_t>{3, 4}));
    ASSERT_EQ(readCountries.SectionTolls.size(), 2U);
    EXPECT_EQ(readCountries.SectionTolls[0].Items[0].StandardCosts, 300);

    // Writing the read data again covers the fields that have no check of their own above. The cut
    // texts do not disturb this: the first write already shortened them to 255 units, and a text
    // of that length is not cut a second time.
    EXPECT_EQ(WriteBlock(read, readCountries), bytes);
}

// Pins the order and width of the fields at the start of a country record. The round trip cannot
// do this, because a field moved in both writer and reader would still come back correctly.
TEST(AlternativeBlock, CountryRecordHeadBytes) {
    CountryEntry country;
    country.CountryCode = 49;
    country.SegmentTollSum = 5;
    country.MetresOnMotorways = 100;
    country.MetresOnTollRoads = 200;
    country.Distance = 1200;
    country.Time = 36000;
    toll::SCountry& result = country.CountryResult;
    // The toll result has its own country, time and distance, and they differ here from those of
    // the entry (43 against 49, 3600 against 36000, 1300 against 1200). Taking a value from the
    // wrong one of the two therefore changes the bytes.
    result.countryCode = 43;
    result.totalDuration = 3600;
    result.totalDistance = 1300;
    result.tollDistance = 300;
    result.distance[0] = 11;
    result.costsByTollType[0] = 12;
    result.duration[0] = 13;
    result.distanceByTollType[0] = 14;
    result.tollDistanceByClass[0] = 15;
    RtgStream stream;
    WriteCountry(stream, country);
    std::vector<uint8_t> expected;
    // Appends the given number of bytes of the value, lowest first: 1200 is 0x04B0, so add(1200,
    // 4) gives B0 04 00 00.
    const auto add = [&](int64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            expected.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
        }
    };
    add(49, 4);    // country code
    add(5, 8);     // route-list toll amount
    add(0, 1);     // needs vignette
    add(100, 4);   // highway distance
    add(200, 4);   // standard toll distance
    add(1200, 4);  // summed distance
    add(36000, 4); // summed time
    add(0, 4);     // no texts
    add(43, 2);    // the toll result's country
    add(3600, 4);  // its time, then its distance, in the order of the toll result
    add(1300, 4);
    add(300, 4); // summed toll distance
    add(11, 4);  // class 0: distance per class, cost per type, duration per class,
    add(12, 4);  // distance per type, toll distance per class
    add(13, 4);
    add(14, 4);
    add(15, 4);
    const std::vector<uint8_t>& bytes = stream.Bytes();
    // The expected head is 67 bytes long and the record continues after it, hence "at least". The
    // assertion must come first, as the next line takes that many bytes from the start of the
    // record.
    ASSERT_GE(bytes.size(), expected.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + expected.size()), expected);
}

TEST(AlternativeBlock, CorridorObjectBytes) {
    RtgStream stream;
    WriteCorridorObject(
        stream, {2, ExtBSTR(u"t"), 50, ExtBSTR(u"R"), ExtBSTR(), 7, 8, 900, 4000, ExtBSTR(u"i")});
    // A text is stored as a four-byte count of units followed by the units in two bytes each,
    // without a terminator. The empty third text is therefore just four zero bytes. 900 appears as
    // 84 03 (3 * 256 + 132) and 4000 as A0 0F.
    const std::vector<uint8_t> expected{
        2, 0, 0, 0, 1, 0, 0, 0, 't', 0,    50, 0, 0, 0,    1,    0, 0, 0, 'R', 0, 0, 0,   0,
        0, 7, 0, 0, 0, 8, 0, 0, 0,   0x84, 3,  0, 0, 0xA0, 0x0F, 0, 0, 1, 0,   0, 0, 'i', 0};
    EXPECT_EQ(stream.Bytes(), expected);
}

TEST(AlternativeBlock, DamagedBlocksAreRefused) {
    AlternativeRouteData sample;
    FillSampleAlternative(sample);
    const std::vector<uint8_t> bytes = WriteBlock(sample, SampleCountries());
    // Cut at several places: every cut fails as a damaged file.
    for (size_t cut :
         {size_t{0}, size_t{1}, size_t{30}, size_t{60}, bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        RtgStream reader(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut),
                         RtgStream::kCurrentVersion);
        AlternativeRouteData data;
        CountryInfoList countries;
        EXPECT_EQ(CodeOf([&] { ReadAlternativeBlock(reader, data, countries); }),
                  routefile::kDamaged);
    }
    // The dynamic duration count (after 2 + 4 + 32 + 8 bytes) made negative or huge.
    for (int32_t count : {-1, 0x7FFFFFFF, 100000}) {
        SCOPED_TRACE(count);
        std::vector<uint8_t> damaged = bytes;
        for (int i = 0; i < 4; ++i) {
            // Overwrites bytes 46 to 49, lowest first as the stream stores them; -1 becomes four
            // FF bytes. A field added before the count in the block moves this offset.
            damaged[46 + static_cast<size_t>(i)] = static_cast<uint8_t>(count >> (8 * i));
        }
        RtgStream reader(damaged, RtgStream::kCurrentVersion);
        AlternativeRouteData data;
        CountryInfoList countries;
        try {
            ReadAlternativeBlock(reader, data, countries);
            // ADD_FAILURE records the failure and lets the loop go on, so the remaining counts are
            // tried too.
            ADD_FAILURE() << "no exception";
        } catch (const RtgException& error) {
            EXPECT_EQ(error.Code(), routefile::kDamaged);
            EXPECT_EQ(std::u16string(error.Message().Get(), error.Message().Length()),
                      u"Damaged route file.");
        }
    }
}

} // namespace
