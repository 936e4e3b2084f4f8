// Segment evaluation and itinerary preparation of one alternative: distances and times from
// the start, country sums, marker cuts and cancels; compass sectors, detail-map windows,
// ferry runs and progress.

#include "routing/lister/itinerary/SegmentEvaluation.h"
#include "routing/lister/itinerary/ItineraryPreparation.h"
#include "routing/lister/itinerary/RouteListTextBuilder.h"

#include "routing/base/RouteListEntry.h"
#include "routing/base/RtgException.h"
#include "routing/lister/results/Route.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using namespace rtg;

// A null string comes back as an empty one, so comparisons made through this helper cannot tell
// the two apart. The length is passed on explicitly, so the copy does not end at an embedded zero
// character.
std::u16string Text(const ExtBSTR& text) {
    return text.Get() != nullptr ? std::u16string(text.Get(), text.Length()) : u"";
}

// One segment record of a sketch: level code, length (m), duration (s), country codes, segment
// type, toll and vignette flags, start point.
struct Rec {
    // The tests fill this aggregate by position, so the member order is part of the sketches: {12,
    // 100, 10, 0, 40, 0, false, true} sets secondCountry to 40 and vignette to true. A member
    // inserted in the middle would shift the values behind it, in places without a compile error.
    int level = 12;
    int length = 100;
    int duration = 10;
    int country = 0;
    int secondCountry = 0;
    int segmentType = 0;
    bool toll = false;
    bool vignette = false;
    int x = 0;
    int y = 0;
};

// Sizes the entries to the sketch and writes just the fields that Rec carries. Texts, node types,
// turns and m_Value1 are left alone, so a test that needs them sets them after this call.
void Fill(AlternativeRouteData& data, const std::vector<Rec>& sketch) {
    data.Entries.resize(sketch.size());
    for (size_t i = 0; i < sketch.size(); ++i) {
        RouteListEntry& r = data.Entries[i];
        const Rec& s = sketch[i];
        r.m_Importance = s.level;
        r.m_Distance = s.length;
        r.m_Time = s.duration;
        r.m_CountryCode = static_cast<int16_t>(s.country);
        r.m_SegmentCountryCode = static_cast<int16_t>(s.secondCountry);
        r.m_SegmentType = s.segmentType;
        r.m_TollFlag = s.toll ? 1 : 0;
        // The vignette flag travels in m_SpareFlag; the vignette test relies on this mapping.
        r.m_SpareFlag = s.vignette ? 1 : 0;
        r.m_X = s.x;
        r.m_Y = s.y;
    }
}

// Switches the country sums on. Tests that pass {} instead run without them, and the first test
// expects the country list to stay empty then.
SegmentSettings Sums(int kind, bool toll = false) {
    SegmentSettings settings;
    settings.EvaluationKind = kind;
    settings.CountrySums = true;
    settings.Toll = toll;
    return settings;
}

// Keeps order and duplicates, so a country that is left and entered again shows up twice.
std::vector<int> Codes(const CountryInfoList& list) {
    std::vector<int> codes;
    for (const CountryEntry& entry : list.Countries) {
        codes.push_back(entry.CountryCode);
    }
    return codes;
}

TEST(SegmentEvaluation, DistancesAndTimesFromTheStartAndASecondCallChangesNothing) {
    AlternativeRouteData data;
    Fill(data, {{1, 0, 0}, {12, 300, 30}, {12, 200, 20}, {1, 0, 0}});
    CountryInfoList countries;
    ASSERT_EQ(EvaluateSegments(data, countries, {}, {}, nullptr, {}), 0);
    // The value at a record is the sum over the records before it and leaves out its own length:
    // 0, then 0, then 300, then 300 + 200 = 500. The times follow the same rule.
    const int expectedDistance[] = {0, 0, 300, 500};
    const int expectedTime[] = {0, 0, 30, 50};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(data.Entries[i].m_Value1, expectedDistance[i]) << i;
        EXPECT_EQ(data.Entries[i].m_Value2, expectedTime[i]) << i;
    }
    EXPECT_TRUE(data.SegmentsEvaluated);
    EXPECT_FALSE(data.RouteEvaluated);
    EXPECT_TRUE(countries.Countries.empty());

    // Both edits would show if the second call computed anything: the changed length would move
    // the last record's distance, and 12345 would be overwritten. SegmentsEvaluated is already
    // set, and the call still returns 0.
    data.Entries[2].m_Distance = 9999;
    data.Entries[3].m_Value1 = 12345;
    ASSERT_EQ(EvaluateSegments(data, countries, {}, {}, nullptr, {}), 0);
    EXPECT_EQ(data.Entries[3].m_Value1, 12345);
}

TEST(SegmentEvaluation, CountrySwitchesSkipNoneAndUnknown) {
    AlternativeRouteData data;
    Fill(data, {{12, 100, 10, 40},
                {12, 100, 10, 40},
                {12, 100, 10, 0},
                {12, 100, 10, 99},
                {12, 100, 10, 43},
                {12, 100, 10, 40}});
    CountryInfoList countries;
    ASSERT_EQ(EvaluateSegments(data, countries, Sums(evaluation::Standard), {}, nullptr, {}), 0);
    // An entry stands for one stretch, not for one country: the return to 40 opens a third entry.
    // The country code is therefore no unique key into the list.
    EXPECT_EQ(Codes(countries), (std::vector<int>{40, 43, 40}));
    // The records with 0 and 99 count for the entry open at that moment; times in tenths.
    EXPECT_EQ(countries.Countries[0].Distance, 400);
    // Four records of 10 s are 40 s, held as 400 tenths. That this equals the 400 m of the
    // distance is a coincidence of the sketch.
    EXPECT_EQ(countries.Countries[0].Time, 400);
    EXPECT_EQ(countries.Countries[1].Distance, 100);
}

TEST(SegmentEvaluation, MotorwayTollRecordAddsToEachSum) {
    Rec motorway{12, 1000, 36, 40};
    motorway.segmentType = 1;
    motorway.toll = true;
    // One record is both motorway (segment type 1) and toll road, and its full 1000 m must appear
    // in both sums as well as in the distance. Neither sum takes metres from the other, whichever
    // of the two kinds is evaluated.
    for (const int kind : {evaluation::Standard, evaluation::Toll}) {
        AlternativeRouteData data;
        Fill(data, {motorway});
        CountryInfoList countries;
        ASSERT_EQ(EvaluateSegments(data, countries, Sums(kind), {}, nullptr, {}), 0);
        ASSERT_EQ(countries.Countries.size(), 1U);
        const CountryEntry& entry = countries.Countries[0];
        EXPECT_EQ(entry.Distance, 1000);
        EXPECT_EQ(entry.MetresOnMotorways, 1000);
        EXPECT_EQ(entry.MetresOnTollRoads, 1000);
    }
}

TEST(SegmentEvaluation, CountryTimeOfAnHourIsHeldInTenths) {
    AlternativeRouteData data;
    Fill(data, {{12, 1000, 1800, 40}, {12, 1000, 1800, 40}});
    CountryInfoList countries;
    ASSERT_EQ(EvaluateSegments(data, countries, Sums(evaluation::Standard), {}, nullptr, {}), 0);
    ASSERT_EQ(countries.Countries.size(), 1U);
    // 2 * 1800 s = 3600 s, which is 36000 tenths. m_Value2 of the records, in contrast, is in
    // whole seconds.
    EXPECT_EQ(countries.Countries[0].Time, 36000);
}

TEST(SegmentEvaluation, VignetteKindChargesTheSwitchingRecordToThePreviousCountry) {
    AlternativeRouteData data;
    // The country codes stand in the fifth position here, secondCountry, because this kind takes
    // the country from m_SegmentCountryCode; the first code stays 0 throughout.
    Fill(data, {{12, 100, 10, 0, 40, 0, false, true},
                {12, 200, 20, 0, 43, 0, false, true},
                {12, 400, 40, 0, 43}});
    data.Entries[0].m_AdditionalInfo = ExtBSTR(u"Vignette A");
    data.Entries[0].m_StreetName = ExtBSTR(u"A1");
    data.Entries[1].m_AdditionalInfo = ExtBSTR(u"Vignette B");
    // Zero is written first so that the -1 expected below must come from the evaluation and not
    // from a default.
    data.Entries[2].m_Reference1 = 0;
    data.Entries[2].m_Reference2 = 0;
    CountryInfoList countries;
    ASSERT_EQ(EvaluateSegments(data, countries, Sums(evaluation::Vignette), {}, nullptr, {}), 0);
    ASSERT_EQ(Codes(countries), (std::vector<int>{40, 43}));
    const CountryEntry& first = countries.Countries[0];
    // Record 1 already carries 43, yet its 200 m go to the entry that was open: 100 + 200 = 300
    // for country 40. Country 43 starts counting with record 2 and its 400 m.
    EXPECT_EQ(first.Distance, 300);
    EXPECT_EQ(first.MetresOnVignetteRoads, 300);
    EXPECT_TRUE(first.NeedsVignette);
    // The first description once, the switching record's with the new country.
    ASSERT_EQ(first.Descriptions.size(), 1U);
    EXPECT_EQ(Text(first.Descriptions[0]), u"A1: Vignette A");
    const CountryEntry& second = countries.Countries[1];
    EXPECT_EQ(second.Distance, 400);
    ASSERT_EQ(second.Descriptions.size(), 1U);
    // Record 1 has no street name, so its description stands without the "A1: " kind of prefix.
    // Metres and description of the switching record thus end up in different entries.
    EXPECT_EQ(Text(second.Descriptions[0]), u"Vignette B");
    EXPECT_EQ(data.Entries[2].m_Reference1, -1);
    EXPECT_EQ(data.Entries[2].m_Reference2, -1);
}

TEST(SegmentEvaluation, UnknownEvaluationKindFailsOnlyWithCountrySums) {
    AlternativeRouteData data;
    Fill(data, {{12, 100, 10, 40}});
    CountryInfoList countries;
    try {
        // Kind 4 is rejected by an exception and not by a return code. FAIL leaves the test if the
        // call returns normally.
        EvaluateSegments(data, countries, Sums(4), {}, nullptr, {});
        FAIL() << "no failure";
    } catch (const RtgException& failure) {
        EXPECT_EQ(failure.Code(), E_FAIL);
        EXPECT_EQ(Text(failure.Message()), u"Unknown EvaluationType!");
    }
    // The flag must stay false after the failure; otherwise the next call would return early and
    // prove nothing. That call passes the same kind 4 without country sums, where the kind does
    // not matter.
    EXPECT_FALSE(data.SegmentsEvaluated);
    SegmentSettings noSums;
    noSums.EvaluationKind = 4;
    EXPECT_EQ(EvaluateSegments(data, countries, noSums, {}, nullptr, {}), 0);
}

TEST(SegmentEvaluation, MarkerIsCutOnlyForLocationType13) {
    AlternativeRouteData data;
    Fill(data, {{12}, {12}});
    data.Entries[0].m_LocationInfo = ExtBSTR(u"Ulm@&Nord");
    data.Entries[0].m_LocationType = 13;
    data.Entries[1].m_LocationInfo = ExtBSTR(u"Ulm@&Nord");
    data.Entries[1].m_LocationType = 9;
    CountryInfoList countries;
    ASSERT_EQ(EvaluateSegments(data, countries, {}, {}, nullptr, {}), 0);
    // The cut removes the marker "@&" together with all that follows it. The second record has the
    // same text and differs in its location type, so the type alone decides.
    EXPECT_EQ(Text(data.Entries[0].m_LocationInfo), u"Ulm");
    EXPECT_EQ(Text(data.Entries[1].m_LocationInfo), u"Ulm@&Nord");
}

TEST(SegmentEvaluation, JunctionPrefixesOnEveryRecordAndOnNodesAboveStations) {
    // The built-in vocabulary: "AS " for exits (code 5), "AD " for three-leg junctions (6).
    RouteListTextBuilder texts;
    // The reader hands back the default it is offered for each key, so the vocabulary is loaded
    // without any ini file.
    texts.LoadFromIni(
        [](const ExtBSTR&, const ExtBSTR&, const ExtBSTR& defaultValue) { return defaultValue; });
    struct Case {
        int level;
        const char16_t* node;
    };
    // The node text keeps its plain form at level 1 and gets the prefix at level 5. Location and
    // direction texts get theirs at both levels, which is why their expectations do not depend on
    // the case.
    const Case cases[] = {{1, u"Ulm"}, {5, u"AS Ulm"}};
    for (const Case& c : cases) {
        AlternativeRouteData data;
        Fill(data, {{c.level}, {12}});
        // The reference is read again after the evaluation. That works because a successful call
        // leaves the entries in place; a cancelled one empties them.
        RouteListEntry& r = data.Entries[0];
        r.m_NodeText = ExtBSTR(u"Ulm");
        r.m_NodeType = 5;
        r.m_LocationInfo = ExtBSTR(u"Ulm-West");
        r.m_LocationType = 5;
        r.m_DirectionInfo = ExtBSTR(u"Elchingen");
        r.m_DirInfoNodeType = 6;
        CountryInfoList countries;
        ASSERT_EQ(EvaluateSegments(data, countries, {}, {}, &texts, {}), 0);
        EXPECT_EQ(Text(r.m_NodeText), c.node) << c.level;
        EXPECT_EQ(Text(r.m_LocationInfo), u"AS Ulm-West") << c.level;
        EXPECT_EQ(Text(r.m_DirectionInfo), u"AD Elchingen") << c.level;
    }
}

TEST(SegmentEvaluation, CancelEmptiesTheAlternative) {
    AlternativeRouteData data;
    Fill(data, {{1}, {12, 100, 10, 40}, {12}, {1}});
    CountryInfoList countries;
    int asked = 0;
    // The callback answers true on its second call and false again afterwards, so the evaluation
    // has to act on that one answer. The first call lets some work pass, so there is something to
    // discard.
    EXPECT_EQ(EvaluateSegments(data, countries, Sums(evaluation::Standard), {}, nullptr,
                               [&] { return ++asked == 2; }),
              -777);
    EXPECT_TRUE(data.Entries.empty());
    EXPECT_TRUE(countries.Countries.empty());
    EXPECT_TRUE(data.Stays.empty());
    EXPECT_FALSE(data.SegmentsEvaluated);
}

TEST(SegmentEvaluation, BuiltInPausesAddToTimesStaysAndDurations) {
    // A pause after two hours of driving: the records after it start later.
    std::vector<Rec> sketch(4, Rec{12, 1000, 3600});
    AlternativeRouteData data;
    Fill(data, sketch);
    // Durations are in tenths of a second while the sketch and the pause settings are in seconds:
    // four records of 3600 s give 4 * 36000.
    data.TotalDuration = 4 * 36000;
    data.DynamicDurations = {4 * 36000, 4 * 36000 + 10};
    SegmentSettings settings;
    settings.Pauses.UsePause = true;
    settings.Pauses.DriveTime = 7200;
    settings.Pauses.PauseTime = 900;
    CountryInfoList countries;
    ASSERT_EQ(EvaluateSegments(data, countries, settings, {}, nullptr, {}), 0);
    ASSERT_EQ(data.Stays.size(), 1U);
    const AlternativeStay stay = data.Stays[0];
    EXPECT_EQ(stay.Seconds, 900);
    // The test takes the pause's place from the stay instead of fixing it. With index 1, for
    // example, the next record would start at 2 * 3600 + 900 = 8100 s.
    const auto& after = data.Entries[static_cast<size_t>(stay.SegmentIndex) + 1];
    EXPECT_EQ(after.m_Value2, (stay.SegmentIndex + 1) * 3600 + 900);
    EXPECT_EQ(data.TotalDuration, 4 * 36000 + 9000);
    // The pause of 900 s adds 9000 tenths to the total and to each dynamic duration alike, so the
    // difference of 10 between the two durations survives.
    EXPECT_EQ(data.DynamicDurations, (std::vector<int32_t>{4 * 36000 + 9000, 4 * 36000 + 9010}));
}

TEST(SegmentEvaluation, ANegativeStationBufferIsNoStay) {
    // A host's buffer below zero takes no time: the records after the station do not start
    // earlier than the driving before them, and the station lists no stay.
    std::vector<Rec> sketch{{1, 0, 0}, {12, 1000, 3600}, {1, 0, 0}, {12, 1000, 3600}, {1, 0, 0}};
    AlternativeRouteData data;
    Fill(data, sketch);
    data.TotalDuration = 2 * 36000;
    SegmentSettings settings;
    // One station setting for each of the three level 1 records in the sketch.
    settings.Stations.resize(3);
    for (tStation& station : settings.Stations) {
        station.Buffer = -600;
    }
    CountryInfoList countries;
    ASSERT_EQ(EvaluateSegments(data, countries, settings, {}, nullptr, {}), 0);
    // Pure driving time: the two road records take 3600 s each and the stations none. If the
    // buffer of -600 were applied, the starts behind a station would fall below these values.
    const int32_t starts[] = {0, 0, 3600, 3600, 7200};
    for (size_t i = 0; i < data.Entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(data.Entries[i].m_StayTime, 0);
        EXPECT_EQ(data.Entries[i].m_RestType, ertNone);
        EXPECT_EQ(data.Entries[i].m_Value2, starts[i]);
    }
    EXPECT_TRUE(data.Stays.empty());
    EXPECT_EQ(data.PauseBuffer, 0);
    EXPECT_EQ(data.TotalDuration, 2 * 36000);
}

TEST(SegmentEvaluation, PauseSettingsAtTheHostsExtremesSaturateTheSums) {
    // The options take any non-negative time: stays, pause totals, times from the start and
    // durations stop at the largest value they can hold instead of wrapping around.
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    struct Case {
        const char* name;
        PauseSettings pauses;
        int32_t stay; // of every record after the first
    };
    PauseSettings prescribed;
    prescribed.UsePause = true;
    prescribed.DriveTime = 1;
    prescribed.PauseTime = kMax;
    PauseSettings respites;
    respites.UsePause = true;
    respites.DriveTime = 1;
    respites.PauseTime = kMax;
    respites.StayTime = kMax;
    respites.UseRespite = true;
    respites.RespiteDriveTime = 1;
    respites.RespiteTime = kMax;
    const Case cases[] = {{"prescribed pauses", prescribed, kMax}, {"respites", respites, kMax}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each record drives 3600 s against a limit of 1 s, so a pause is due again at every step
        // and the sums reach the limit quickly. Level 1 makes the records stations, matching the
        // four settings below.
        std::vector<Rec> sketch(4, Rec{1, 1000, 3600});
        AlternativeRouteData data;
        Fill(data, sketch);
        data.TotalDuration = 4 * 36000;
        data.DynamicDurations = {4 * 36000};
        SegmentSettings settings = Sums(1, true);
        settings.Pauses = c.pauses;
        settings.Stations.resize(4);
        CountryInfoList countries;
        ASSERT_EQ(EvaluateSegments(data, countries, settings, {}, nullptr, {}), 0);
        // Record 0 has no stay to check, and the loop stops one short of the end because it also
        // reads the start time of record i + 1.
        for (size_t i = 1; i + 1 < data.Entries.size(); ++i) {
            EXPECT_EQ(data.Entries[i].m_StayTime, c.stay) << i;
            EXPECT_EQ(data.Entries[i + 1].m_Value2, kMax) << i;
        }
        // The 64-bit operand widens the whole addition; three totals near the 32-bit limit would
        // otherwise overflow in the test itself. The separate checks below catch a single total
        // that wrapped to a negative value.
        EXPECT_GT(data.PausePrescribed + int64_t{data.PauseBuffer} + data.PauseRespite, 0);
        EXPECT_GE(data.PausePrescribed, 0);
        EXPECT_GE(data.PauseBuffer, 0);
        EXPECT_GE(data.PauseRespite, 0);
        EXPECT_EQ(data.TotalDuration, kMax);
        EXPECT_EQ(data.DynamicDurations, (std::vector<int32_t>{kMax}));
        ASSERT_FALSE(countries.Countries.empty());
        EXPECT_EQ(countries.Countries.back().Time, kMax);
    }
}

TEST(SegmentEvaluation, ManoeuvreGroupingRunsOverEveryRecord) {
    AlternativeRouteData data;
    Fill(data, {{12}, {12}, {12}});
    // 77 is a leftover value that must vanish from all records, the last one included. Here each
    // record ends up in a group of its own, numbered from 0.
    for (RouteListEntry& r : data.Entries) {
        r.m_ManeuverId = 77;
    }
    CountryInfoList countries;
    ASSERT_EQ(EvaluateSegments(data, countries, {}, {}, nullptr, {}), 0);
    EXPECT_EQ(data.Entries[0].m_ManeuverId, 0U);
    EXPECT_EQ(data.Entries[1].m_ManeuverId, 1U);
    EXPECT_EQ(data.Entries[2].m_ManeuverId, 2U);
}

// --- itinerary preparation ---------------------------------------------------------------------

TEST(CompassSector, SectorsAroundTheStart) {
    struct Case {
        int x;
        int y;
        int sector;
    };
    // Sectors are 45 degrees wide, centred on the axes and counted counterclockwise from positive
    // y. The border between 0 and 7 lies at 22.5 degrees: 1000/2414 is just above its tangent of
    // about 0.41421 and gives 7, 1000/2415 is just below and gives 0. Identical points give 4.
    const Case cases[] = {
        {0, 10, 0}, {-10, 10, 1}, {-10, 0, 2},     {-10, -10, 3},   {0, -10, 4}, {10, -10, 5},
        {10, 0, 6}, {10, 10, 7},  {1000, 2414, 7}, {1000, 2415, 0}, {0, 0, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompassSector(0, 0, c.x, c.y), c.sector) << c.x << "," << c.y;
    }
}

// Not const, because it serves as the default for a reference parameter that the preparation may
// advance. The value can carry over between tests, so those that check progress pass a base of
// their own.
double NoBase = 0.0;

// The country list is local and discarded, so tests using this helper can check the alternative,
// the base and the return value but not the countries.
int32_t Prepare(AlternativeRouteData& data, double& base = NoBase,
                const ProgressReport& progress = {}, const std::function<bool()>& cancel = {}) {
    CountryInfoList countries;
    return PrepareTexts(data, countries, base, progress, cancel);
}

TEST(ItineraryPreparation, OneRecordGetsMap150) {
    AlternativeRouteData data;
    Fill(data, {{1}});
    ASSERT_EQ(Prepare(data), 0);
    EXPECT_EQ(data.Entries[0].m_Map, 150);
    AlternativeRouteData none;
    EXPECT_EQ(Prepare(none), 0);
}

TEST(ItineraryPreparation, StationOnMotorwayOpensAWideWindowEndedByTheNextStation) {
    // Station on a motorway, two motorway records, a station 500 m on, the destination.
    Rec station{1, 100, 10, 0, 0, 1, false, false, 0, 0};
    Rec motorway{5, 200, 10, 0, 0, 1, false, false, 100, 0};
    Rec second{5, 200, 10, 0, 0, 1, false, false, 300, 0};
    Rec other{1, 100, 10, 0, 0, 1, false, false, 500, 0};
    Rec last{1, 0, 0, 0, 0, 1, false, false, 600, 0};
    AlternativeRouteData data;
    Fill(data, {station, motorway, second, other, last});
    for (size_t i = 0; i < data.Entries.size(); ++i) {
        // Segment evaluation does not run in this test, so the distance from the start is set by
        // hand; on this straight line it equals x.
        data.Entries[i].m_Value1 = data.Entries[i].m_X;
    }
    ASSERT_EQ(Prepare(data), 0);
    EXPECT_EQ(data.Entries[0].m_Map, 800);
    // The two motorway records at 100 m and 200 m further on fall into the window opened by record
    // 0 and carry its size negated. The print point of that window is the middle of its extent, (0
    // + 300) / 2, not the mean of the points, which would be 133.
    EXPECT_EQ(data.Entries[1].m_Map, -800);
    EXPECT_EQ(data.Entries[2].m_Map, -800);
    // The window's points: 0, 100 and 300 centre at 150.
    EXPECT_EQ(data.Entries[0].m_PrintPointX, 150);
    // The station within the window opens its own; it started less than 800 m before the end.
    EXPECT_EQ(data.Entries[3].m_Map, -800);
    // The last record gets the near map even though it has the motorway segment type like the
    // others.
    EXPECT_EQ(data.Entries[4].m_Map, 150);
    // The route runs along positive x, which is sector 6.
    EXPECT_EQ(data.Entries[0].m_Compass, 6);
}

TEST(ItineraryPreparation, MotorwayWindowPassesOverOtherRoads) {
    Rec station{1, 100, 10, 0, 0, 1};
    Rec street{5, 100, 10, 0, 0, 3, false, false, 100, 0};
    Rec motorway{12, 100, 10, 0, 0, 1, false, false, 200, 0};
    Rec last{1, 0, 0, 0, 0, 1, false, false, 5000, 0};
    AlternativeRouteData data;
    Fill(data, {station, street, motorway, last});
    data.Entries[1].m_Turn = 2;
    // The destination lies far beyond 800 m, so the end of the route does not limit the window
    // here.
    data.Entries[3].m_Value1 = 5000;
    ASSERT_EQ(Prepare(data), 0);
    // The road of segment type 3 between station and motorway does not close the window; the
    // motorway record behind it is still covered.
    EXPECT_EQ(data.Entries[2].m_Map, -800);
    // The street record was passed over and opens its own near window.
    EXPECT_EQ(data.Entries[1].m_Map, 150);
}

TEST(ItineraryPreparation, FerryRunsAreListedAndGetTheirOwnMaps) {
    Rec road{12, 100, 10};
    Rec ferry{12, 100, 10, 0, 0, 7, false, false, 50, 50};
    Rec station{1, 100, 10};
    AlternativeRouteData data;
    Fill(data, {road, ferry, ferry, road, ferry, station, road});
    // Moves the end of the route far away from the ferry runs.
    data.Entries.back().m_Value1 = 100000;
    double base = 0.0;
    std::vector<int> reports;
    ASSERT_EQ(Prepare(data, base,
                      [&](const ExtBSTR&, int32_t percent) {
                          reports.push_back(percent);
                          return true;
                      }),
              0);
    // The sketch has level 12 everywhere except for the station. The first record of a run (1 and
    // 4) and the road after a run (3) are raised to 3, the second ferry record keeps 12, and the
    // station after the second run keeps its 1.
    const int levels[] = {12, 3, 12, 3, 3, 1, 12};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(data.Entries[i].m_Importance, levels[i]) << i;
    }
    for (const size_t i : {1U, 2U, 3U, 4U, 5U}) {
        EXPECT_EQ(data.Entries[i].m_Map, 150) << i;
        EXPECT_EQ(data.Entries[i].m_Compass, -1) << i;
    }
    EXPECT_EQ(data.Entries[1].m_PrintPointX, 50);
    // Progress only for the record before the ferry runs (k = 1); the ferry legs, the records
    // after them and the last record report nothing.
    EXPECT_EQ(reports, (std::vector<int>{0, 14}));
    // The base advances by the full 85 although the last report was 14. With seven records one
    // step is 85 / 6, about 14.17.
    EXPECT_EQ(base, 85.0);
}

TEST(ItineraryPreparation, ProgressRisesByEightyFiveHundredthsPerRecord) {
    // 101 records make 100 steps, hence 0.85 per step.
    std::vector<Rec> sketch(101, Rec{255});
    AlternativeRouteData data;
    Fill(data, sketch);
    double base = 10.4;
    std::vector<int> reports;
    ASSERT_EQ(Prepare(data, base,
                      [&](const ExtBSTR&, int32_t percent) {
                          reports.push_back(percent);
                          return true;
                      }),
              0);
    ASSERT_FALSE(reports.empty());
    // The opening report is 0 and ignores the base of 10.4, so the rising sequence starts with the
    // second report.
    EXPECT_EQ(reports.front(), 0);
    // k = 1 gives 10 + 0.85 -> 11; equal values are not reported again.
    EXPECT_EQ(reports[1], 11);
    // 10 + 85 = 95; the remaining percent are not used by this preparation.
    EXPECT_EQ(reports.back(), 95);
    for (size_t i = 2; i < reports.size(); ++i) {
        EXPECT_GT(reports[i], reports[i - 1]);
    }
    // Steps below 1 cannot skip a whole percent, so 11 to 95 appear once each, which is 85 values,
    // plus the opening 0.
    EXPECT_EQ(reports.size(), 1U + 85U);
}

TEST(ItineraryPreparation, CancelClearsTheAlternative) {
    AlternativeRouteData data;
    Fill(data, {{1}, {12}, {12}, {1}});
    // A stay is put in beforehand; without it the check for empty stays would hold even if the
    // cancel cleared nothing.
    data.Stays.push_back({60, 1});
    int asked = 0;
    EXPECT_EQ(Prepare(data, NoBase, {}, [&] { return ++asked >= 2; }), -777);
    EXPECT_TRUE(data.Entries.empty());
    EXPECT_TRUE(data.Stays.empty());
}

} // namespace
