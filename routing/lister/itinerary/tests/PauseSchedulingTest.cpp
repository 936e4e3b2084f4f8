// Pause scheduling: the built-in model's prescribed pauses, buffers and stays; the external
// model's break distribution, the break calculator's input and the reading of its answer.

#include "routing/lister/itinerary/PauseScheduling.h"

#include "common/variant/VariantArray.h"
#include "platform/com/ComObject.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/SafeArray.h"
#include "routing/base/RouteListEntry.h"
#include "routing/base/Station.h"
#include "routing/lister/results/Route.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using namespace rtg;

std::u16string Text(const ExtBSTR& text) {
    return text.Get() != nullptr ? std::u16string(text.Get(), text.Length()) : u"";
}

RouteListEntry Record(int32_t seconds, int32_t level = 12) {
    RouteListEntry record;
    record.m_Time = seconds;
    record.m_Importance = level;
    return record;
}

// Six records of one hour against a drive time of 16200 s. After four records 14400 s are driven,
// and the fifth would make it 18000, so the pause goes on the fifth, index 4. It changes the
// record's level from 12 to 2 and goes into the prescribed total and the extra time, both in
// seconds.
TEST(BuiltInPauses, PrescribedPauseFallsOnTheRecordThatPassesTheDriveTime) {
    PauseSettings settings;
    settings.UsePause = true;
    settings.DriveTime = 16200;
    settings.PauseTime = 2700;
    AlternativeRouteData alternative;
    BuiltInPauseState state;
    std::vector<RouteListEntry> records(6, Record(3600));
    for (size_t i = 0; i < records.size(); ++i) {
        ScheduleBuiltInPauses(state, records[i], nullptr, settings, true, i == 0, alternative);
        if (i == 4) {
            // The pause comes before the record is driven: the count restarts at 0 and then takes
            // the record's own 3600 s.
            EXPECT_EQ(state.SincePause, 3600);
        }
    }
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].m_RestType, i == 4 ? ertPrescribed : ertNone);
        EXPECT_EQ(records[i].m_StayTime, i == 4 ? 2700 : 0);
        EXPECT_EQ(records[i].m_Importance, i == 4 ? 2 : 12);
    }
    EXPECT_EQ(alternative.PausePrescribed, 2700);
    EXPECT_DOUBLE_EQ(state.ExtraTime, 2700.0);
}

// After four hours the stop's own hour would pass the 16200 s and a pause would be due. With
// BufferResetsPrescribed the station's buffer of 3600 s, longer than the pause of 2700 s, takes
// its place: only the buffer total grows, and the station's description and comment are put into
// the record.
TEST(BuiltInPauses, StationBufferCountsAsThePauseWhenItResetsIt) {
    PauseSettings settings;
    settings.UsePause = true;
    settings.DriveTime = 16200;
    settings.PauseTime = 2700;
    settings.BufferResetsPrescribed = true;
    AlternativeRouteData alternative;
    BuiltInPauseState state;
    tStation station;
    station.Description = u"Lager";
    station.Comment = u"Rampe 3";
    station.Buffer = 3600;
    for (int i = 0; i < 4; ++i) {
        RouteListEntry record = Record(3600);
        ScheduleBuiltInPauses(state, record, nullptr, settings, true, i == 0, alternative);
    }
    RouteListEntry stop = Record(3600, 1);
    ScheduleBuiltInPauses(state, stop, &station, settings, true, false, alternative);
    EXPECT_EQ(stop.m_RestType, ertBuffer);
    EXPECT_EQ(stop.m_StayTime, 3600);
    EXPECT_EQ(Text(stop.m_NodeText), u"Lager");
    EXPECT_EQ(Text(stop.m_Comment), u"Rampe 3");
    EXPECT_EQ(alternative.PauseBuffer, 3600);
    EXPECT_EQ(alternative.PausePrescribed, 0);
    EXPECT_EQ(state.SincePause, 0);
}

// StayTime gives a station record a stay of 1800 s as a buffer, though the station itself sets
// none. Record 0 is a station too but is passed as the first record and gets nothing, so two stays
// make up the total of 3600 s.
TEST(BuiltInPauses, DefaultStayOnEveryStationButTheFirst) {
    PauseSettings settings;
    settings.StayTime = 1800;
    AlternativeRouteData alternative;
    BuiltInPauseState state;
    tStation station;
    std::vector<RouteListEntry> records{Record(0, 1), Record(600), Record(0, 1), Record(600),
                                        Record(0, 1)};
    for (size_t i = 0; i < records.size(); ++i) {
        ScheduleBuiltInPauses(state, records[i], records[i].m_Importance == 1 ? &station : nullptr,
                              settings, true, i == 0, alternative);
    }
    for (size_t i : {2U, 4U}) {
        EXPECT_EQ(records[i].m_RestType, ertBuffer);
        EXPECT_EQ(records[i].m_StayTime, 1800);
    }
    for (size_t i : {0U, 1U, 3U}) {
        EXPECT_EQ(records[i].m_RestType, ertNone);
        EXPECT_EQ(records[i].m_StayTime, 0);
    }
    EXPECT_EQ(alternative.PauseBuffer, 3600);
}

// Drive limits of 7000 s for both kinds let both fall due on one record. The stay is then the
// respite of 39600 s alone, not 42300 s with the pause added, and only the respite total grows.
// Both counts restart and then hold the second record's own 3600 s.
TEST(BuiltInPauses, RespiteTakesInTheDuePrescribedPause) {
    PauseSettings settings;
    settings.UsePause = true;
    settings.DriveTime = 7000;
    settings.PauseTime = 2700;
    settings.UseRespite = true;
    settings.RespiteDriveTime = 7000;
    settings.RespiteTime = 39600;
    AlternativeRouteData alternative;
    BuiltInPauseState state;
    std::vector<RouteListEntry> records(2, Record(3600));
    for (size_t i = 0; i < records.size(); ++i) {
        ScheduleBuiltInPauses(state, records[i], nullptr, settings, true, i == 0, alternative);
    }
    EXPECT_EQ(records[0].m_RestType, ertNone);
    // 7200 s driven at the second record: both are due; the respite covers the pause.
    EXPECT_EQ(records[1].m_RestType, ertPrescribedAndRespite);
    EXPECT_EQ(records[1].m_StayTime, 39600);
    EXPECT_EQ(alternative.PausePrescribed, 0);
    EXPECT_EQ(alternative.PauseRespite, 39600);
    EXPECT_EQ(state.SinceRespite, 3600);
    EXPECT_EQ(state.SincePause, 3600);
}

TEST(PauseWork, FollowsTheSettings) {
    struct Case {
        bool usePause;
        int32_t driveTime, pauseTime, stayTime;
        bool useRespite;
        int32_t respiteDriveTime, respiteTime;
        bool expected;
    };
    // As the rows show, a figure of -1 is unset and 0 is set. With UsePause there is work when
    // drive time and pause time are both set, or when the stay time is; row 3 fails for its drive
    // time and row 4 passes by its stay of 0. The respite needs its own switch and both of its
    // figures, and is enough by itself, as in the last row.
    const Case cases[] = {
        {false, 0, 0, 0, false, 0, 0, false},   {true, 0, 0, -1, false, 0, 0, true},
        {true, -1, 5, -1, false, 0, 0, false},  {true, -1, 5, 0, false, 0, 0, true},
        {true, 5, -1, -1, false, 0, 0, false},  {false, 5, 5, 5, true, 0, 0, true},
        {false, 5, 5, 5, true, -1, 0, false},   {false, 5, 5, 5, true, 0, -1, false},
        {true, -1, -1, -1, true, 10, 10, true},
    };
    for (const Case& c : cases) {
        PauseSettings settings;
        settings.UsePause = c.usePause;
        settings.DriveTime = c.driveTime;
        settings.PauseTime = c.pauseTime;
        settings.StayTime = c.stayTime;
        settings.UseRespite = c.useRespite;
        settings.RespiteDriveTime = c.respiteDriveTime;
        settings.RespiteTime = c.respiteTime;
        EXPECT_EQ(HasPauseWork(settings), c.expected)
            << c.usePause << ' ' << c.driveTime << ' ' << c.pauseTime << ' ' << c.stayTime << ' '
            << c.useRespite << ' ' << c.respiteDriveTime << ' ' << c.respiteTime;
    }
}

// A break the calculator hands back names its fields by EBreakFields, in any order of the
// pairs; the rest kinds keep their type-library values.
TEST(ExternalBreaks, BreakFieldsAreReadByTheirNames) {
    // The break array carries these kinds as bare numbers, so a changed enumerator would alter the
    // meaning of a host's answer without any other compile error. The value 7 has three bits set:
    // kinds that meet on one record are combined by OR.
    static_assert(ertPrescribedAndBufferAndRespite == 7 && ertBreakOnRoad == 4112 &&
                  ertDisturbance == 4198400 && rstFerry == 12 && rstRestrictedRoad == 14);
    SAFEARRAYBOUND pairBounds[2] = {{4, 0}, {2, 0}};
    SAFEARRAY* pairs = SafeArrayCreate(VT_VARIANT, 2, pairBounds);
    ASSERT_NE(pairs, nullptr);
    // The rest kind stands last and the station index first, so reading by position would fail
    // here.
    const std::pair<int32_t, int32_t> fields[] = {{ebfStationIndex, 2},
                                                  {ebfDuration, 900},
                                                  {ebfStartTime, 3600},
                                                  {ebfRestType, ertBreakOnRoad}};
    for (LONG row = 0; row < 4; ++row) {
        for (LONG column = 0; column < 2; ++column) {
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_I4;
            v.lVal = column == 0 ? fields[row].first : fields[row].second;
            LONG at[2] = {row, column};
            ASSERT_EQ(SafeArrayPutElement(pairs, at, &v), S_OK);
        }
    }
    SAFEARRAYBOUND listBound{1, 0};
    OwnedVariant output;
    output.Get().vt = VT_ARRAY | VT_VARIANT;
    output.Get().parray = SafeArrayCreate(VT_VARIANT, 1, &listBound);
    VARIANT element;
    VariantInit(&element);
    element.vt = VT_ARRAY | VT_VARIANT;
    element.parray = pairs;
    LONG first = 0;
    // Storing copies the inner array as well. Clearing element afterwards therefore frees the
    // local pairs array, which must not be touched again, and leaves output with its own copy.
    ASSERT_EQ(SafeArrayPutElement(output.Get().parray, &first, &element), S_OK);
    VariantClear(&element);
    const std::vector<rtg::BreakRecord> breaks = rtg::ReadBreakOutput(output.Get());
    ASSERT_EQ(breaks.size(), 1U);
    EXPECT_EQ(breaks[0].RestType, ertBreakOnRoad);
    EXPECT_EQ(breaks[0].StartTime, 3600);
    EXPECT_EQ(breaks[0].Duration, 900);
    EXPECT_EQ(breaks[0].StationIndex, 2);
}

// At time 5000 the station has a waiting break and a service break of 600 s each, and a carry of
// 900 s comes in. The waiting gives up its whole 600 s, which leaves 300 s of carry, and the
// service starts 300 s later, at 5300. The stay is the service's 600 s alone.
TEST(ExternalBreaks, WaitingBreakAbsorbsTheCarry) {
    AlternativeRouteData alternative;
    ExternalBreakState state;
    state.StationIndex = 1;
    state.Time = 5000;
    state.Carry = 900;
    std::vector<BreakRecord> breaks{{ertWaiting, 5000, 600, 1}, {ertService, 5000, 600, 1}};
    tStation station;
    RouteListEntry stop = Record(0, 1);
    DistributeExternalBreaks(state, breaks, stop, &station, alternative);
    EXPECT_EQ(breaks[0].Duration, 0);
    EXPECT_EQ(state.Carry, 300);
    EXPECT_EQ(breaks[1].StartTime, 5300);
    EXPECT_EQ(state.StationIndex, 2);
    EXPECT_EQ(stop.m_StayTime, 600);
    // The waiting break's kind is kept although its duration has shrunk to 0.
    EXPECT_EQ(stop.m_RestType, ertWaiting | ertService);
}

// The record runs from 0 to 3600 s, so the breaks at 1000 and 2000 fall on it and the one at 9000
// is left for a later record. The two kinds are combined by OR, and the stays add up to 900 + 600
// = 1500 s.
TEST(ExternalBreaks, TwoBreaksOnOneRecordCombineTheirKinds) {
    AlternativeRouteData alternative;
    alternative.TotalDuration = 36000;
    ExternalBreakState state;
    std::vector<BreakRecord> breaks{{ertBreakOnRoad, 1000, 900, -1},
                                    {ertService, 2000, 600, -1},
                                    {ertBreakOnRoad, 9000, 900, -1}};
    RouteListEntry record = Record(3600);
    DistributeExternalBreaks(state, breaks, record, nullptr, alternative);
    EXPECT_EQ(record.m_RestType, ertBreakOnRoad | ertService);
    EXPECT_EQ(record.m_StayTime, 1500);
    EXPECT_EQ(record.m_Importance, 2);
    EXPECT_EQ(Text(record.m_BreakDescription),
              u"WP=0,SP=600,IP=0,BPAS=0,BASS=0,BOR=900,RPAS=0,RASS=0,ROR=0,EI=0,BASSOI=0,"
              u"BOI=0,SOI=0,IM=0,BAIM=0,DISTURB=0");
    EXPECT_EQ(state.BreakIndex, 2U);
    EXPECT_EQ(state.Time, 1500);
    EXPECT_EQ(alternative.PauseBuffer, 600);
    EXPECT_EQ(alternative.PausePrescribed, 900);
    // Durations are in tenths: 1500 s add 15000. EvaluateSegments therefore adds nothing more for
    // external breaks.
    EXPECT_EQ(alternative.TotalDuration, 36000 + 15000);
}

// A calculator that keeps a copy of its input and answers a scripted array.
class RecordingCalculator : public ComObject<RecordingCalculator, _IExternalBreakCalculator> {
public:
    // Both must be initialised because VariantCopy first clears its destination; an answer that is
    // never filled stays VT_EMPTY.
    RecordingCalculator() {
        VariantInit(&input);
        VariantInit(&answer);
    }
    ~RecordingCalculator() {
        VariantClear(&input);
        VariantClear(&answer);
    }
    HRESULT Calculate(VARIANT in, VARIANT* out) override {
        VariantCopy(&input, &in);
        VariantCopy(out, &answer);
        return E_FAIL; // not looked at
    }
    VARIANT input;
    VARIANT answer;
};

int32_t IntAt(const VARIANT& vector, LONG index) {
    int32_t value = -1;
    SafeArrayGetElement(vector.parray, &index, &value);
    return value;
}

// Builds one break as a table of key and value rows and stores it in the list at the given index.
// The list keeps its own copy, so element is cleared at the end.
void AddBreak(VariantArray& list, int32_t at,
              const std::vector<std::pair<int32_t, int32_t>>& pairs) {
    VARIANT element;
    VariantInit(&element);
    {
        VariantArray table(element, static_cast<int32_t>(pairs.size()), 0, 2, 0);
        for (size_t i = 0; i < pairs.size(); ++i) {
            VARIANT key;
            VariantInit(&key);
            key.vt = VT_I4;
            key.lVal = pairs[i].first;
            table.SetAt(key, static_cast<int32_t>(i), 0);
            key.lVal = pairs[i].second;
            table.SetAt(key, static_cast<int32_t>(i), 1);
        }
    }
    list.SetAt(element, at);
    VariantClear(&element);
}

// Seven answers yield two breaks. Kind 0, driving, tour start and tour end are passed over, and so
// is the plain number at index 5. In the first break the extra key 9 changes none of the figures;
// the last gives its keys in the order 3, 0, 2, 1 and is read just as well.
TEST(ExternalBreaks, CalculatorInputAndAnswer) {
    ComPtr<RecordingCalculator> calculator = MakeComObject<RecordingCalculator>();
    {
        VariantArray list(calculator->answer, 7, 0, -1, 0);
        AddBreak(list, 0, {{0, ertBreakOnRoad}, {1, 100}, {2, 900}, {3, -1}, {9, 4}});
        AddBreak(list, 1, {{0, 0}, {2, 60}});
        AddBreak(list, 2, {{0, ertDriving}, {2, 60}});
        AddBreak(list, 3, {{0, ertTourStart}});
        AddBreak(list, 4, {{0, ertTourEnd}});
        VARIANT number;
        VariantInit(&number);
        number.vt = VT_I4;
        number.lVal = 7;
        list.SetAt(number, 5); // not an array: passed over
        AddBreak(list, 6, {{3, 2}, {0, ertWaiting}, {2, 300}, {1, 7200}});
    }
    CStationVector stations;
    stations.resize(3);
    stations[0].XCoord = 10;
    stations[0].YCoord = 20;
    stations[0].Description = u"Start";
    stations[1].XCoord = 10;
    stations[1].YCoord = 20;
    stations[1].Buffer = 600;
    stations[2].XCoord = 30;
    stations[2].YCoord = 40;
    stations[2].Description = u"Ziel";
    // The first two stations coincide: leg 0 has no record, and leg 1 sums records 0 and 1.
    const std::vector<BreakLegRecord> legs{{0, 5, 7}, {2, 100, 200}};
    // Any COM object serves as the route, because only the pointer's identity is checked at the
    // end.
    ComPtr<RecordingCalculator> routeStandIn = MakeComObject<RecordingCalculator>();

    const std::vector<BreakRecord> breaks =
        FetchExternalBreaks(calculator.Get(), legs, stations, 45000.5, routeStandIn.Get());

    ASSERT_EQ(breaks.size(), 2U);
    EXPECT_EQ(breaks[0].RestType, ertBreakOnRoad);
    EXPECT_EQ(breaks[0].StartTime, 100);
    EXPECT_EQ(breaks[0].Duration, 900);
    EXPECT_EQ(breaks[0].StationIndex, -1);
    EXPECT_EQ(breaks[1].RestType, ertWaiting);
    EXPECT_EQ(breaks[1].StartTime, 7200);
    EXPECT_EQ(breaks[1].StationIndex, 2);

    VARIANT& input = calculator->input;
    // The input is a row of five elements: two vectors with a sum for each leg, the station table,
    // the start time as a double and the route.
    ASSERT_EQ(input.vt, VT_ARRAY | VT_VARIANT);
    VariantArray elements(input);
    ASSERT_EQ(elements.Rows(), 5);
    EXPECT_EQ(elements.RowLowerBound(), 0);
    VARIANT* first = elements.Element(0);
    VARIANT* second = elements.Element(1);
    ASSERT_EQ(first->vt, VT_ARRAY | VT_I4);
    ASSERT_EQ(second->vt, VT_ARRAY | VT_I4);
    LONG upper = 0;
    SafeArrayGetUBound(first->parray, 1, &upper);
    EXPECT_EQ(upper, 1);
    // Three stations make two legs. No reported leg ends at station 1, so leg 0 stays 0; the
    // record ending at station 2 takes 5 + 100 = 105 and, in the second vector, 7 + 200 = 207.
    EXPECT_EQ(IntAt(*first, 0), 0);
    EXPECT_EQ(IntAt(*first, 1), 105);
    EXPECT_EQ(IntAt(*second, 0), 0);
    EXPECT_EQ(IntAt(*second, 1), 207);

    VariantArray table(*elements.Element(2));
    ASSERT_EQ(table.Rows(), 3);
    ASSERT_EQ(table.Columns(), 4);
    // Each row holds X, Y and buffer, which are columns 0, 1 and 3 of the table; column 2 is the
    // description, a BSTR even for the station that has none.
    const int32_t expected[3][3] = {{10, 20, 0}, {10, 20, 600}, {30, 40, 0}};
    for (int32_t row = 0; row < 3; ++row) {
        EXPECT_EQ(table.GetAt(row, 0).vt, VT_I4);
        EXPECT_EQ(table.GetAt(row, 0).lVal, expected[row][0]);
        EXPECT_EQ(table.GetAt(row, 1).lVal, expected[row][1]);
        EXPECT_EQ(table.GetAt(row, 2).vt, VT_BSTR);
        EXPECT_EQ(table.GetAt(row, 3).lVal, expected[row][2]);
    }
    EXPECT_EQ(Text(ExtBSTR(table.GetAt(2, 2))), u"Ziel");
    EXPECT_EQ(elements.GetAt(3).vt, VT_R8);
    EXPECT_DOUBLE_EQ(elements.GetAt(3).dblVal, 45000.5);
    EXPECT_EQ(elements.GetAt(4).vt, VT_UNKNOWN);
    EXPECT_EQ(elements.GetAt(4).punkVal, static_cast<IUnknown*>(routeStandIn.Get()));
}

// The calculator's start times and durations are the host's. A break before the start or of
// negative length is passed over when the answer is read; one the route's total duration
// (tenths of a second in 32 bits) has no room left for is passed over when it is distributed,
// so no total overflows.
TEST(ExternalBreaks, DurationsAtTheHostsExtremes) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    struct Break {
        int32_t start;
        int32_t duration;
    };
    struct Case {
        const char* name;
        int32_t totalBefore; // tenths
        std::vector<Break> breaks;
        int32_t stay;
        int32_t total;
    };
    // A break needs ten times its seconds as room in the total. 300000000 s need 3000000000, more
    // than the 2147483647 there is; kMax / 10 = 214748364 s need 2147483640 and fit. In the last
    // case two breaks raise the total to 2000036000, the third has no room, and the fourth with
    // 900 s still fits and gives 2000045000.
    const Case cases[] = {
        {"an ordinary break", 36000, {{100, 900}}, 900, 36000 + 9000},
        {"a negative duration", 36000, {{100, -900}, {200, 600}}, 600, 36000 + 6000},
        {"a negative start", 36000, {{-100, 900}, {200, 600}}, 600, 36000 + 6000},
        {"one above the total's room", 0, {{100, 300000000}}, 0, 0},
        {"one that fills the room exactly", 0, {{100, kMax / 10}}, kMax / 10, kMax / 10 * 10},
        {"many that sum past the room",
         36000,
         {{100, 100000000}, {200, 100000000}, {300, 100000000}, {400, 900}},
         200000900,
         36000 + 2000009000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<RecordingCalculator> calculator = MakeComObject<RecordingCalculator>();
        {
            VariantArray list(calculator->answer, static_cast<int32_t>(c.breaks.size()), 0, -1, 0);
            for (size_t i = 0; i < c.breaks.size(); ++i) {
                AddBreak(list, static_cast<int32_t>(i),
                         {{ebfRestType, ertBreakOnRoad},
                          {ebfStartTime, c.breaks[i].start},
                          {ebfDuration, c.breaks[i].duration},
                          {ebfStationIndex, -1}});
            }
        }
        CStationVector stations;
        stations.resize(2);
        std::vector<BreakRecord> breaks =
            FetchExternalBreaks(calculator.Get(), {}, stations, 0.0, nullptr);
        AlternativeRouteData alternative;
        alternative.TotalDuration = c.totalBefore;
        ExternalBreakState state;
        RouteListEntry record = Record(3600);
        DistributeExternalBreaks(state, breaks, record, nullptr, alternative);
        EXPECT_EQ(record.m_StayTime, c.stay);
        EXPECT_EQ(alternative.TotalDuration, c.total);
        EXPECT_EQ(alternative.PausePrescribed, c.stay);
        // A break without room is still consumed; otherwise it would be tried again on later
        // records and hold up those behind it.
        EXPECT_EQ(state.BreakIndex, breaks.size());
    }
}

// Three ways to have no breaks: a null calculator, an answer left VT_EMPTY and an array of zero
// elements. EvaluateSegments takes the empty list as the sign to use the built-in model.
TEST(ExternalBreaks, NoCalculatorOrEmptyAnswerGivesNoBreaks) {
    CStationVector stations;
    stations.resize(2);
    EXPECT_TRUE(FetchExternalBreaks(nullptr, {}, stations, 0.0, nullptr).empty());
    ComPtr<RecordingCalculator> calculator = MakeComObject<RecordingCalculator>();
    EXPECT_TRUE(FetchExternalBreaks(calculator.Get(), {}, stations, 0.0, nullptr).empty());
    { VariantArray list(calculator->answer, 0, 0, -1, 0); }
    EXPECT_TRUE(FetchExternalBreaks(calculator.Get(), {}, stations, 0.0, nullptr).empty());
}

} // namespace
