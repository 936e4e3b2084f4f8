/*
 * Puts breaks and stays into the records of a route in one of two ways. With an external
 * calculator, FetchExternalBreaks packs legs and stations into a variant, calls it and reads its
 * breaks back, and DistributeExternalBreaks hands them out record by record. Without one,
 * ScheduleBuiltInPauses derives pauses and respites from the driving time and the settings. Both
 * carry a state object from record to record, so the records have to come in route order with the
 * same state, and both add to the pause totals of the alternative. Times are in seconds, except
 * the total duration, which is in tenths.
 */
#include "routing/lister/itinerary/PauseScheduling.h"

#include "common/bstr/ExtBSTR.h"
#include "common/variant/VariantArray.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/SafeArray.h"
#include "routing/base/RouteListEntry.h"
#include "routing/base/Station.h"
#include "routing/lister/results/Route.h"
#include "routing/options/GeneralOptions.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

namespace rtg {

namespace {

constexpr int32_t kStationLevel = 1;
constexpr int32_t kMainLevel = 2;

enum class PauseTotal { Buffer, Prescribed, Respite };

// The kinds of the break calculator in the order of the break description.
struct BreakKind {
    int32_t Value;
    PauseTotal Total;
    const char16_t* Key;
};

// A position in this table is also the index into the counters of DistributeExternalBreaks, and
// Total names the pause total that a break of the kind is added to.
constexpr std::array<BreakKind, 16> kBreakKinds{{
    {ertWaiting, PauseTotal::Buffer, u"WP"},
    {ertService, PauseTotal::Buffer, u"SP"},
    {ertIdle, PauseTotal::Buffer, u"IP"},
    {ertBreakAtStop, PauseTotal::Prescribed, u"BPAS"},
    {ertBreakAtStopService, PauseTotal::Prescribed, u"BASS"},
    {ertBreakOnRoad, PauseTotal::Prescribed, u"BOR"},
    {ertRestAtStop, PauseTotal::Respite, u"RPAS"},
    {ertRestAtStopService, PauseTotal::Respite, u"RASS"},
    {ertRestOnRoad, PauseTotal::Respite, u"ROR"},
    {ertExtendedIdle, PauseTotal::Buffer, u"EI"},
    {ertBreakAtStopServiceOnIdle, PauseTotal::Prescribed, u"BASSOI"},
    {ertBreakOnIdle, PauseTotal::Prescribed, u"BOI"},
    {ertServiceOnIdle, PauseTotal::Buffer, u"SOI"},
    {ertIntermediate, PauseTotal::Buffer, u"IM"},
    {ertBreakAtIntermediate, PauseTotal::Prescribed, u"BAIM"},
    {ertDisturbance, PauseTotal::Buffer, u"DISTURB"},
}};

// Needs an exact match, unlike HoldsKind, which tests bits. A value outside the table gives -1 and
// so enters neither a pause total nor a counter.
int KindIndex(int32_t restType) {
    for (size_t i = 0; i < kBreakKinds.size(); ++i) {
        if (kBreakKinds[i].Value == restType) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Whether every bit of one of the sixteen kinds is set in restType.
bool HoldsKind(int32_t restType) {
    return std::any_of(kBreakKinds.begin(), kBreakKinds.end(), [restType](const BreakKind& kind) {
        return (restType & kind.Value) == kind.Value;
    });
}

int32_t& TotalOf(AlternativeRouteData& alternative, PauseTotal total) {
    switch (total) {
    case PauseTotal::Buffer:
        return alternative.PauseBuffer;
    case PauseTotal::Prescribed:
        return alternative.PausePrescribed;
    case PauseTotal::Respite:
        break;
    }
    return alternative.PauseRespite;
}

int32_t ClampToInt32(int64_t value) noexcept {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The seconds that can still be added to the alternative's total duration, held in tenths.
int64_t RoomInTotalDuration(const AlternativeRouteData& alternative) noexcept {
    // Widened to 64 bits first, because subtracting a negative total would overflow 32. With a
    // total of 2147483000 tenths, 647 tenths remain, so 64 whole seconds still fit.
    return (std::numeric_limits<int32_t>::max() - int64_t{alternative.TotalDuration}) / 10;
}

void TakeStationTexts(RouteListEntry& record, const tStation* station) {
    if (station != nullptr) {
        record.m_NodeText = station->Description;
        record.m_Comment = station->Comment;
    }
}

bool KeptBreak(int32_t restType) {
    return restType != 0 && restType != ertDriving && restType != ertTourStart &&
           restType != ertTourEnd;
}

// A value that cannot be converted reads as 0. For a rest type that means the break is dropped,
// since KeptBreak refuses 0.
int32_t ReadInt(const VARIANT& value) {
    OwnedVariant converted;
    int32_t result = 0;
    if (SUCCEEDED(VariantChangeType(&converted.Get(), &value, 0, VT_I4))) {
        result = converted.Get().lVal;
    }
    return result;
}

// A one-dimensional array of int32 from index 0.
VARIANT IntVector(const std::vector<int32_t>& values) {
    VARIANT out;
    VariantInit(&out);
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(values.size()));
    if (array == nullptr) {
        return out;
    }
    for (size_t i = 0; i < values.size(); ++i) {
        auto index = static_cast<LONG>(i);
        int32_t value = values[i];
        SafeArrayPutElement(array, &index, &value);
    }
    out.vt = VT_ARRAY | VT_I4;
    out.parray = array;
    return out;
}

VARIANT IntValue(int32_t value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

} // namespace

int32_t AddSaturated(int32_t value, double add) noexcept {
    const double sum = static_cast<double>(value) + add;
    // Written as a negated comparison so that a NaN also ends here, with the lowest value, instead
    // of reaching the cast, which is undefined for it. Sums in range lose their fraction toward
    // zero.
    if (!(sum > std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    if (sum >= std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(sum);
}

PauseSettings PauseSettings::From(const GeneralOptions& options) {
    PauseSettings settings;
    settings.UsePause = options.UsePause;
    settings.PauseTime = options.PauseTime;
    settings.DriveTime = options.DriveTime;
    settings.StayTime = options.StayTime;
    settings.BufferResetsPrescribed = options.BufferResetsPrescribed;
    settings.UseRespite = options.UseRespite;
    settings.RespiteTime = options.RespiteTime;
    settings.RespiteDriveTime = options.RespiteDriveTime;
    return settings;
}

// Both times must be at least 1. With a drive time of 0, any record that takes time would call for
// a pause.
bool PauseSettings::PausesOn() const noexcept {
    return UsePause && DriveTime >= 1 && PauseTime >= 1;
}

// The lower limit of 1 also keeps the division by RespiteDriveTime in ScheduleBuiltInPauses from
// dividing by zero.
bool PauseSettings::RespitesOn() const noexcept {
    return UseRespite && RespiteDriveTime >= 1 && RespiteTime >= 1;
}

// Wider than PausesOn and RespitesOn: zero counts as set here, and a StayTime of 0 or more is
// enough once UsePause is on. A true answer therefore does not mean that a pause will be
// scheduled.
bool HasPauseWork(const PauseSettings& settings) noexcept {
    if (settings.UsePause &&
        ((settings.DriveTime >= 0 && settings.PauseTime >= 0) || settings.StayTime >= 0)) {
        return true;
    }
    return settings.UseRespite && settings.RespiteDriveTime >= 0 && settings.RespiteTime >= 0;
}

void BuildBreakInput(const std::vector<BreakLegRecord>& legs, const CStationVector& stations,
                     double dateTime, IUnknown* route, VARIANT& out) {
    // n stations have n - 1 legs. The empty list is tested first because size() - 1 would wrap to
    // a huge count.
    const size_t legCount = stations.empty() ? 0 : stations.size() - 1;
    std::vector<int32_t> first(legCount, 0);
    std::vector<int32_t> second(legCount, 0);
    const bool firstTwoCoincide = stations.size() > 1 && stations[0].XCoord == stations[1].XCoord &&
                                  stations[0].YCoord == stations[1].YCoord;
    size_t k = 0;
    bool addFirstRecord = false;
    for (size_t leg = 0; leg < legCount; ++leg) {
        // The records must be in the order of their end stations: k moves on only after a match,
        // and a leg without a record keeps 0 in both lists.
        if (k < legs.size() && legs[k].EndStation == static_cast<int32_t>(leg + 1)) {
            first[leg] = legs[k].Value1;
            second[leg] = legs[k].Value2;
            if (leg == 1 && addFirstRecord) {
                // The first leg had no record of its own because the first two stations
                // coincide: the record before belongs to the second leg as well.
                first[leg] += legs[0].Value1;
                second[leg] += legs[0].Value2;
            }
            ++k;
        } else if (leg == 0 && firstTwoCoincide) {
            // With coinciding first stations, leg 0 stays 0 and the record at index 0 is held
            // over. If the records carry 30 and 70 in Value1 and the second ends at station 2, the
            // list begins 0, 100.
            k = 1;
            addFirstRecord = !legs.empty();
        }
    }

    // The position in this array is the contract with the calculator: 0 and 1 the two values per
    // leg, 2 the station table (x, y, description, buffer), 3 the date and time, 4 the route
    // object.
    VariantArray input(out, 5, 0, -1, 0);
    OwnedVariant element = OwnedVariant::Adopt(IntVector(first));
    input.SetAt(element.Get(), 0);
    element = OwnedVariant::Adopt(IntVector(second));
    input.SetAt(element.Get(), 1);

    OwnedVariant table;
    {
        const auto rows = static_cast<int32_t>(stations.size());
        VariantArray cells(table.Get(), rows, 0, 4, 0);
        for (int32_t row = 0; row < rows; ++row) {
            const tStation& station = stations[static_cast<size_t>(row)];
            cells.SetAt(IntValue(station.XCoord), row, 0);
            cells.SetAt(IntValue(station.YCoord), row, 1);
            OwnedVariant text;
            text.Get().vt = VT_BSTR;
            text.Get().bstrVal =
                SysAllocStringLen(station.Description.Get(), station.Description.Length());
            cells.SetAt(text.Get(), row, 2);
            cells.SetAt(IntValue(station.Buffer), row, 3);
        }
    }
    input.SetAt(table.Get(), 2);

    VARIANT when;
    VariantInit(&when);
    when.vt = VT_R8;
    when.dblVal = dateTime;
    input.SetAt(when, 3);

    // Only borrows the caller's pointer, so this local variant is not cleared; clearing it would
    // release a reference that it never took.
    VARIANT object;
    VariantInit(&object);
    object.vt = VT_UNKNOWN;
    object.punkVal = route;
    input.SetAt(object, 4); // copies, adding the reference
}

std::vector<BreakRecord> ReadBreakOutput(const VARIANT& output) {
    std::vector<BreakRecord> breaks;
    if (output.vt != (VT_ARRAY | VT_VARIANT) || output.parray == nullptr) {
        return breaks;
    }
    // A shallow copy, made because the output is const here. It shares the array with the caller's
    // variant and must not be cleared.
    VARIANT list = output;
    VariantArray elements(list);
    for (int32_t i = 0; i < elements.Rows(); ++i) {
        // Positions are counted from the array's own lower bound, so arrays starting at 0 or at 1
        // read alike. An element that is not a two-dimensional array of variants is skipped
        // without ending the list.
        VARIANT* element = elements.Element(elements.RowLowerBound() + i);
        if (element == nullptr || element->vt != (VT_ARRAY | VT_VARIANT) ||
            element->parray == nullptr || SafeArrayGetDim(element->parray) != 2) {
            continue;
        }
        VariantArray pairs(*element);
        BreakRecord record;
        for (int32_t row = 0; row < pairs.Rows(); ++row) {
            const int32_t r = pairs.RowLowerBound() + row;
            // Each row is a pair of key and value, so the fields may come in any order and unknown
            // keys are ignored.
            const int32_t key = ReadInt(pairs.GetAt(r, pairs.ColumnLowerBound()));
            const int32_t value = ReadInt(pairs.GetAt(r, pairs.ColumnLowerBound() + 1));
            switch (key) {
            case ebfRestType:
                record.RestType = value;
                break;
            case ebfStartTime:
                record.StartTime = value;
                break;
            case ebfDuration:
                record.Duration = value;
                break;
            case ebfStationIndex:
                record.StationIndex = value;
                break;
            default:
                break;
            }
        }
        // A break before the route's start or of negative length names no time of this route;
        // it is passed over like an unreadable element, before any sum is taken.
        if (KeptBreak(record.RestType) && record.StartTime >= 0 && record.Duration >= 0) {
            breaks.push_back(record);
        }
    }
    return breaks;
}

// Having no breaks is a normal answer: a null calculator, one without the interface, and an output
// that is not an array of variants all give an empty list.
std::vector<BreakRecord> FetchExternalBreaks(IUnknown* calculator,
                                             const std::vector<BreakLegRecord>& legs,
                                             const CStationVector& stations, double dateTime,
                                             IUnknown* route) {
    if (calculator == nullptr) {
        return {};
    }
    ComPtr<_IExternalBreakCalculator> breaks;
    if (FAILED(calculator->QueryInterface(IID__IExternalBreakCalculator, breaks.PutVoid())) ||
        !breaks) {
        return {};
    }
    OwnedVariant input;
    BuildBreakInput(legs, stations, dateTime, route, input.Get());
    OwnedVariant output;
    breaks->Calculate(input.Get(), &output.Get());
    std::vector<BreakRecord> result = ReadBreakOutput(output.Get());
    return result;
}

// Takes breaks from state.BreakIndex on for as long as they belong to this record, then writes
// their sum as its stay. state.Time advances here by the breaks only, not by the record's own
// m_Time. The breaks are changed on the way: starts and waiting times are adjusted to the real
// arrival.
void DistributeExternalBreaks(ExternalBreakState& state, std::vector<BreakRecord>& breaks,
                              RouteListEntry& record, const tStation* station,
                              AlternativeRouteData& alternative) {
    record.m_RestType = 0;
    record.m_StayTime = 0;
    record.m_BreakDescription = ExtBSTR();
    int64_t end = state.Time + record.m_Time;
    std::array<int32_t, kBreakKinds.size()> counters{};
    const bool isStation = record.m_Importance == kStationLevel;
    if (isStation) {
        TakeStationTexts(record, station);
    }

    while (state.BreakIndex < breaks.size()) {
        BreakRecord& b = breaks[state.BreakIndex];
        const bool atThisStation = b.StationIndex == state.StationIndex;
        // A station record takes just the breaks of its own station. Another record takes those
        // without a station (-1) that start before its end; the first break that does not fit
        // stays for a later record.
        if (!(isStation && atThisStation)) {
            if (b.StartTime >= end || isStation || b.StationIndex != -1) {
                break;
            }
        }
        if (atThisStation) {
            if (!isStation) {
                // Belongs to the station record still to come.
                return;
            }
            // Carry is how far the route runs behind the calculator's times, negative when ahead.
            // Arriving at 3700 for a break planned at 3600 adds 100. Only the first break at the
            // station is compared, as later ones follow from it.
            if (b.StartTime != state.Time && record.m_RestType == 0) {
                state.Carry += state.Time - b.StartTime;
                b.StartTime = ClampToInt32(state.Time);
            }
        }
        bool carryPassedOn = false;
        // Waiting absorbs the delay. With a carry of 100, a wait of 300 shrinks to 200 and the
        // carry is gone; a wait of 60 shrinks to 0 and leaves 40, by which the next break's start
        // is moved. A negative carry lengthens the wait.
        if (b.RestType == ertWaiting) {
            if (b.Duration >= state.Carry) {
                b.Duration = ClampToInt32(b.Duration - state.Carry);
                state.Carry = 0;
                carryPassedOn = true;
            } else {
                state.Carry -= b.Duration;
                b.Duration = 0;
            }
        }
        if (!carryPassedOn && state.Carry != 0 && state.BreakIndex + 1 < breaks.size()) {
            BreakRecord& next = breaks[state.BreakIndex + 1];
            next.StartTime = ClampToInt32(next.StartTime + state.Carry);
        }
        // The durations are the host's: one that the alternative's total duration (tenths of
        // a second in 32 bits) has no room for is passed over, so that neither that total nor
        // any sum of seconds below (the pause totals, the stay, the times from the start) can
        // overflow.
        if (b.Duration > RoomInTotalDuration(alternative)) {
            ++state.BreakIndex;
            continue;
        }

        state.Time += b.Duration;
        // The break also pushes back the end of the record, so the next break is tested against
        // the prolonged time.
        end += b.Duration;
        const int kind = KindIndex(b.RestType);
        if (kind >= 0) {
            TotalOf(alternative, kBreakKinds[static_cast<size_t>(kind)].Total) += b.Duration;
            counters[static_cast<size_t>(kind)] += b.Duration;
        }
        record.m_StayTime += b.Duration;
        alternative.TotalDuration += b.Duration * 10;

        // Kinds add up as bits, but only when the record already holds a listed kind and the new
        // one is listed too. Otherwise the first kind stays, unless the record had none or only
        // driving.
        if (HoldsKind(record.m_RestType) && kind >= 0) {
            record.m_RestType |= b.RestType;
        } else if (record.m_RestType == 0 || record.m_RestType == ertDriving) {
            record.m_RestType = b.RestType;
        }
        if (record.m_Importance > kMainLevel) {
            record.m_Importance = kMainLevel;
        }
        ++state.BreakIndex;
    }
    if (isStation) {
        // Counts up even when the station had no break; otherwise the breaks of later stations
        // would no longer match.
        ++state.StationIndex;
    }

    std::u16string description;
    // Kinds without a break are written too, with 0, so the text has sixteen fields in fixed
    // order. A single 1800 second break at a stop gives "WP=0,SP=0,IP=0,BPAS=1800,BASS=0" and so
    // on.
    for (size_t i = 0; i < kBreakKinds.size(); ++i) {
        if (i != 0) {
            description += u',';
        }
        description += kBreakKinds[i].Key;
        description += u'=';
        for (char c : std::to_string(counters[i])) {
            description += static_cast<char16_t>(c);
        }
    }
    record.m_BreakDescription = ExtBSTR(description.c_str());
}

// b collects the seconds the record stands still: first the stay at a station, then a pause and a
// respite on top. The sum goes to the record's stay and to state.ExtraTime; the alternative's
// total duration is not touched here.
void ScheduleBuiltInPauses(BuiltInPauseState& state, RouteListEntry& record,
                           const tStation* station, const PauseSettings& settings, bool checkPauses,
                           bool isFirst, AlternativeRouteData& alternative) {
    double b = 0.0;
    const int32_t duration = record.m_Time;
    if (record.m_Importance == kStationLevel) {
        TakeStationTexts(record, station);
        // The record's stay is written from b below: a host's buffer below zero takes no
        // time, where written as it stands it would move every later record earlier.
        const int32_t buffer = station != nullptr ? station->Buffer : 0;
        if (buffer > 0) {
            record.m_RestType = ertBuffer;
            b = buffer;
        }
        // The general stay replaces a shorter buffer and is not added to it: a buffer of 600 and a
        // stay of 900 give 900. The first record gets only its own buffer.
        if (!isFirst && settings.StayTime > b) {
            record.m_RestType = ertBuffer;
            b = settings.StayTime;
        }
        if (b > 0) {
            alternative.PauseBuffer = AddSaturated(alternative.PauseBuffer, b);
        }
    }
    const bool pausesOn = settings.PausesOn();
    const bool respitesOn = settings.RespitesOn();
    if (pausesOn) {
        state.SincePause = AddSaturated(state.SincePause, duration);
    }
    if (respitesOn) {
        state.SinceRespite = AddSaturated(state.SinceRespite, duration);
    }

    if (checkPauses) {
        // Here a stay counts as a pause. With the counter at 0 and a drive time of at least 1, no
        // prescribed pause can fall due at this record.
        if (settings.BufferResetsPrescribed && b > 0) {
            state.SincePause = 0;
        }
        if (pausesOn && state.SincePause > settings.DriveTime) {
            // The pause is taken before this record is driven, so its time already counts toward
            // the next pause. With a limit of 16200, 16000 driven and a record of 400, the sum
            // 16400 calls for a pause and the counter restarts at 400.
            state.SincePause = duration;
            record.m_RestType =
                record.m_RestType == ertBuffer ? ertPrescribedAndBuffer : ertPrescribed;
            alternative.PausePrescribed =
                AddSaturated(alternative.PausePrescribed, settings.PauseTime);
            if (settings.BufferResetsPrescribed) {
                if (settings.PauseTime > b) {
                    alternative.PauseBuffer = AddSaturated(alternative.PauseBuffer, -b);
                    b = settings.PauseTime;
                } else {
                    // The stay covers the pause.
                    alternative.PausePrescribed = AddSaturated(
                        alternative.PausePrescribed, -static_cast<double>(settings.PauseTime));
                }
            } else {
                b += settings.PauseTime;
            }
        }
        // Stays count toward the respite limit, unlike the pause limit, which looks at driving
        // time alone. The switch then adds the respite to whatever rest the record already has.
        if (respitesOn && state.SinceRespite + b > settings.RespiteDriveTime) {
            switch (record.m_RestType) {
            case ertNone:
                record.m_RestType = ertRespite;
                break;
            case ertBuffer:
                record.m_RestType = ertBufferAndRespite;
                break;
            case ertPrescribed:
                record.m_RestType = ertPrescribedAndRespite;
                break;
            case ertPrescribedAndBuffer:
                record.m_RestType = ertPrescribedAndBufferAndRespite;
                break;
            default:
                break;
            }
            const int32_t restType = record.m_RestType;
            if (restType == ertBufferAndRespite || restType == ertPrescribedAndBufferAndRespite) {
                // A stay spanning several respite intervals earns more than one respite. A
                // StayTime of 100000 with an interval of 36000 gives 2 in whole numbers, so one
                // respite time is added here and the regular one below.
                const int32_t h = settings.StayTime / settings.RespiteDriveTime;
                if (h > 1) {
                    const double more = static_cast<double>(h - 1) * settings.RespiteTime;
                    alternative.PauseRespite = AddSaturated(alternative.PauseRespite, more);
                    b += more;
                }
            }
            if (restType == ertPrescribedAndRespite ||
                restType == ertPrescribedAndBufferAndRespite) {
                // The prescribed pause is taken within the respite.
                if (state.SinceRespite >= settings.RespiteDriveTime) {
                    // Takes the pause back out of both total and stay: a pause of 2700 and a
                    // respite of 39600 leave a stay of 39600, not 42300.
                    const int32_t shorter = std::min(settings.PauseTime, settings.RespiteTime);
                    alternative.PausePrescribed =
                        AddSaturated(alternative.PausePrescribed, -static_cast<double>(shorter));
                    b -= shorter;
                } else if (state.SinceRespite + b != settings.RespiteDriveTime) {
                    const double x = static_cast<double>(state.SinceRespite) + settings.PauseTime -
                                     duration - settings.RespiteDriveTime;
                    alternative.PausePrescribed = AddSaturated(alternative.PausePrescribed, -x);
                    b -= x;
                }
            }
            alternative.PauseRespite = AddSaturated(alternative.PauseRespite, settings.RespiteTime);
            // A respite also serves as a pause, so both counters restart with the driving time of
            // this record.
            state.SinceRespite = duration;
            state.SincePause = duration;
            b += settings.RespiteTime;
        } else {
            // Without a respite, the stay is added to the counter, so that standing time brings
            // the next respite closer.
            state.SinceRespite = AddSaturated(state.SinceRespite, b);
        }
    }

    if (b > 0) {
        state.ExtraTime += b;
        record.m_StayTime = AddSaturated(0, b);
        // The stay drops the fraction of b, so it can be 0 for a b below 1. Only a real stay lifts
        // a record with an importance above 2 to 2; a station keeps its 1.
        if (record.m_StayTime > 0 && record.m_Importance > kMainLevel) {
            record.m_Importance = kMainLevel;
        }
    }
}

} // namespace rtg
