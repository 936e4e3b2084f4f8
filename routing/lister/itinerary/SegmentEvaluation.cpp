/*
 * Walks the segment records of one route alternative from start to destination and completes each
 * in place with its distance and time from the start, its pause, its adjusted texts and its
 * manoeuvre group. GetSegments gathers settings, vocabulary and external breaks from the route,
 * the lister and the break calculator and hands them to EvaluateSegments, which does the walk. A
 * running clock in seconds ties the steps together: a record's stay must be scheduled before the
 * clock moves on. SegmentsEvaluated makes a second call return at once, and it is set only after a
 * complete walk.
 */
#include "routing/lister/itinerary/SegmentEvaluation.h"

#include "routing/base/RouteListEntry.h"
#include "routing/lister/core/ListerLog.h"
#include "routing/lister/core/RouteLister.h"
#include "routing/lister/itinerary/ItineraryGuard.h"
#include "routing/lister/itinerary/ItinerarySteps.h"
#include "routing/lister/itinerary/ManeuverInfoBuilder.h"
#include "routing/lister/itinerary/RouteListTextBuilder.h"
#include "routing/lister/results/Route.h"
#include "routing/options/CatchTemplate.h"
#include "routing/options/GeneralOptions.h"

#include <memory>
#include <mutex>
#include <optional>

namespace rtg {

namespace {

constexpr int32_t kCancelled = -777;
constexpr int32_t kStationLevel = 1;
constexpr int32_t kMotorway = 1;
constexpr int16_t kUnknownCountry = 99;
constexpr int16_t kMarkedLocation = 13;

// Appends the record's country description (behind its road text when it has one).
void AppendDescription(CountryEntry& entry, const RouteListEntry& record) {
    if (record.m_AdditionalInfo.Length() == 0) {
        return;
    }
    if (record.m_StreetName.Length() != 0) {
        entry.Descriptions.push_back(record.m_StreetName + ExtBSTR(u": ") +
                                     record.m_AdditionalInfo);
    } else {
        entry.Descriptions.push_back(record.m_AdditionalInfo);
    }
}

// A record of another known country files the open entry and opens one for it; 0 and 99 stay
// with the open entry.
void SwitchCountry(CountryInfoList& countries, CountryEntry& open, int16_t code) {
    // Codes 5, 0, 99, 7, 5 in turn give three entries, 5, 7 and 5 again, once the walk has filed
    // the last one: a re-entered country is not merged with its earlier entry. An open entry whose
    // code is still 0 is not filed but takes the new code and keeps its sums so far.
    if (code == open.CountryCode || code == 0 || code == kUnknownCountry) {
        return;
    }
    if (open.CountryCode != 0) {
        countries.Countries.push_back(open);
        open = CountryEntry{};
    }
    open.CountryCode = code;
}

// The station of a station record: its own number when it names one, else the next in turn.
const tStation* StationOf(const RouteListEntry& record, const CStationVector& stations,
                          int32_t& next) {
    if (record.m_Importance != kStationLevel) {
        return nullptr;
    }
    // The counter moves on even when the record names its station, so the station numbers -1, 1,
    // -1 give stations 0, 1 and 2. A number outside the list falls back to the counter, and a
    // counter past the end gives null.
    int32_t index = next++;
    if (record.m_StationNumber >= 0 &&
        static_cast<size_t>(record.m_StationNumber) < stations.size()) {
        index = record.m_StationNumber;
    }
    return static_cast<size_t>(index) < stations.size() ? &stations[static_cast<size_t>(index)]
                                                        : nullptr;
}

} // namespace

void CutAtMarker(ExtBSTR& text) {
    const int32_t at = text.Find(ExtBSTR(u"@&"));
    if (at >= 0) {
        text.KeepLeft(at);
    }
}

// Each pass of the loop takes one record through a fixed order: country, distance and start time,
// pause, sums, texts, manoeuvre, cancel question. The breaks come by value because distributing
// them changes their start times and durations.
int32_t EvaluateSegments(AlternativeRouteData& alternative, CountryInfoList& countries,
                         const SegmentSettings& settings, std::vector<BreakRecord> breaks,
                         const RouteListTextBuilder* texts,
                         const std::function<bool()>& cancelled) {
    if (alternative.SegmentsEvaluated) {
        return 0;
    }
    alternative.RouteEvaluated = false;
    const int32_t kind = settings.EvaluationKind;
    const bool sums = settings.CountrySums;
    countries.Countries.clear();
    CountryEntry open;
    std::vector<RouteListEntry>& records = alternative.Entries;
    const auto count = static_cast<int32_t>(records.size());
    const int32_t last = count - 1;

    if (sums && count > 0) {
        const RouteListEntry& first = records.front();
        if (kind == evaluation::Standard || kind == evaluation::Toll) {
            open.CountryCode = first.m_CountryCode;
        } else if (kind == evaluation::Vignette) {
            open.CountryCode = first.m_SegmentCountryCode;
        } else {
            throw RtgException(ExtBSTR(), E_FAIL, ExtBSTR(u"Unknown EvaluationType!"));
        }
        // Kind 2 appends the description of every record while walking, the first one too.
        if (kind != evaluation::Vignette) {
            AppendDescription(open, first);
        }
    }

    ExternalBreakState external;
    BuiltInPauseState builtIn;
    int32_t nextStation = 0;
    int32_t distance = 0;
    int32_t time = 0;
    alternative.Stays.clear();
    std::optional<ManeuverInfoBuilder> maneuvers;

    for (int32_t i = 0; i < count; ++i) {
        RouteListEntry& r = records[static_cast<size_t>(i)];
        // Cleared first, so that a record without a pause adds nothing to the clock and gets no
        // entry in the list of stays.
        r.m_RestType = 0;
        r.m_StayTime = 0;
        if (sums && kind != evaluation::Vignette) {
            SwitchCountry(countries, open, r.m_CountryCode);
        }
        // Value1 and Value2 hold the figures at the record's beginning: lengths of 100 and 200
        // metres give 0 and 100. The time is taken before the record's own stay, so a pause shows
        // up only from the next record on.
        r.m_Value1 = distance;
        distance += r.m_Distance;
        if (sums) {
            open.Distance += r.m_Distance;
            // Country times are summed in tenths of a second while m_Time is in seconds; the
            // factor 10.0 makes the product a double, so it cannot overflow 32 bits before
            // AddSaturated gets it.
            open.Time = AddSaturated(open.Time, r.m_Time * 10.0);
            if (r.m_SegmentType == kMotorway) {
                open.MetresOnMotorways += r.m_Distance;
            }
        }
        r.m_Value2 = time;

        const tStation* station = StationOf(r, settings.Stations, nextStation);
        if (!breaks.empty()) {
            // The external model is used only when it delivered breaks; an empty list, even from a
            // present calculator, means the built-in model. The state's clock is set anew for each
            // record because distributing breaks advances it by itself.
            external.Time = time;
            DistributeExternalBreaks(external, breaks, r, station, alternative);
            time = AddSaturated(time, r.m_StayTime);
        } else if (i < last) {
            ScheduleBuiltInPauses(builtIn, r, station, settings.Pauses, true, i == 0, alternative);
            time = AddSaturated(time, r.m_StayTime);
        } else {
            ScheduleBuiltInPauses(builtIn, r, station, settings.Pauses,
                                  !settings.Pauses.BufferResetsPrescribed, false, alternative);
        }
        time = AddSaturated(time, r.m_Time);
        if (sums && settings.Toll) {
            open.Time = AddSaturated(open.Time, r.m_StayTime * 10.0);
        }

        if (sums) {
            if (kind == evaluation::Vignette) {
                if (r.m_SpareFlag != 0) {
                    open.NeedsVignette = true;
                    open.MetresOnVignetteRoads += r.m_Distance;
                }
                // Kind 2 switches country after the sums, so the record that brings a new code
                // still counts in the country before it; kinds 1 and 3 switch near the top of the
                // loop and count it in the new one.
                SwitchCountry(countries, open, r.m_SegmentCountryCode);
                AppendDescription(open, r);
            } else if (r.m_TollFlag != 0) {
                open.MetresOnTollRoads += r.m_Distance;
            }
        }

        // Cutting comes before the prefixing below, so PrefixJunctionName sees the text without
        // its marker part.
        if (r.m_LocationType == kMarkedLocation) {
            CutAtMarker(r.m_LocationInfo);
        }
        if (r.m_DirInfoNodeType == kMarkedLocation) {
            CutAtMarker(r.m_DirectionInfo);
        }
        // Junction names get their prefix in the direction and location texts of every
        // record, in the node text of every record but a station's.
        if (texts != nullptr) {
            if (r.m_Importance > 1) {
                texts->PrefixJunctionName(r.m_NodeText, r.m_NodeType);
            }
            texts->PrefixJunctionName(r.m_DirectionInfo, r.m_DirInfoNodeType);
            texts->PrefixJunctionName(r.m_LocationInfo, r.m_LocationType);
        }

        // Built on the first pass, so an alternative without records never creates a builder with
        // -1 as its last index.
        if (i == 0) {
            maneuvers.emplace(records, last);
        }
        maneuvers->BuildManeuverInfo(i, i == last);

        if (cancelled && cancelled()) {
            maneuvers.reset();
            records.clear();
            countries.Countries.clear();
            alternative.Stays.clear();
            return kCancelled;
        }
        if (r.m_StayTime > 0) {
            alternative.Stays.push_back({r.m_StayTime, i});
        }
    }
    maneuvers.reset();

    if (kind == evaluation::Vignette && count > 0) {
        RouteListEntry& final = records.back();
        if (final.m_Reference1 == 0 && final.m_Reference2 == 0) {
            final.m_Reference1 = -1;
            final.m_Reference2 = -1;
        }
    }
    alternative.SegmentsEvaluated = true;
    alternative.RouteEvaluated = false;
    // Applies to the built-in model only, since DistributeExternalBreaks raises the total duration
    // itself. One pause of 2700 s adds 27000 to the total and to each dynamic duration.
    if (builtIn.ExtraTime != 0.0) {
        // The durations are held in tenths of a second.
        const double extra = builtIn.ExtraTime * 10.0;
        alternative.TotalDuration = AddSaturated(alternative.TotalDuration, extra);
        for (int32_t& dynamic : alternative.DynamicDurations) {
            dynamic = AddSaturated(dynamic, extra);
        }
    }
    if (sums) {
        countries.Countries.push_back(open);
    }
    return 0;
}

// The settings and the vocabulary are copied first, each under its own lock, so neither lock is
// held while the calculator is asked or the records are walked. Exceptions end in the catch block,
// which turns them into a code and error info.
int32_t GetSegments(CRouteLister& lister, CRoute& route, int32_t alternative) {
    RTG_LISTER_LOG("GetSegments BEGIN");
    try {
        AlternativeRouteData& data = route.Alternative(alternative);
        if (data.SegmentsEvaluated) {
            return 0;
        }
        SegmentSettings settings;
        double dateTime = 0.0;
        // A calculator the host handed to the route itself goes before the lister's.
        ComPtr<IUnknown> calculator;
        {
            CSyncLock lock(route.m_Lock);
            lock.Lock(INFINITE);
            const GeneralOptions& general = route.m_General;
            if (general.BreakCalculator.IsSet()) {
                general.BreakCalculator.Get(calculator.PutVoid());
            }
            settings.EvaluationKind = general.EvaluationFlag;
            settings.CountrySums = general.AddCountryInfo;
            settings.Toll = general.UseTollCostExtension;
            settings.Pauses = PauseSettings::From(general);
            settings.Stations = route.Stations();
            dateTime = general.StartDateTime;
        }
        // The texts follow the lister's language; the vocabulary is read under its lock
        // and copied, so a put_Path meanwhile does not change it under the walk.
        const int16_t language = lister.LanguageId();
        RouteListTextBuilder texts;
        {
            ItineraryState& state = ItineraryStateOf(lister);
            const std::lock_guard lock(state.m_lock);
            state.m_texts.SelectLanguage(static_cast<uint16_t>(language));
            texts = state.m_texts;
        }
        std::vector<BreakRecord> breaks;
        if (!calculator) {
            calculator = lister.BreakCalculator();
        }
        if (calculator) {
            // The calculator gets the legs the engine reported for the alternative.
            std::vector<BreakLegRecord> legs;
            legs.reserve(data.Legs.size());
            for (const AlternativeLeg& leg : data.Legs) {
                legs.push_back({leg.EndStation, leg.Value1, leg.Value2});
            }
            breaks = FetchExternalBreaks(calculator.Get(), legs, settings.Stations, dateTime,
                                         static_cast<IRoute5*>(&route));
        }
        const int32_t result =
            EvaluateSegments(data, route.CountryInfo(alternative), settings, std::move(breaks),
                             &texts, [&lister] { return lister.CancelRequested(); });
        if (result == kCancelled) {
            return result;
        }
        // Reached only after a complete walk, so a cancelled alternative leaves mask and rectangle
        // as they were. Alternative 2 sets the bit of value 4: a mask of 1 becomes 5.
        route.SetEvaluatedMask(route.EvaluatedMask() | (1 << alternative));
        route.MergeRouteRect(data.RouteRect);
        RTG_LISTER_LOG("GetSegments END");
        return 0;
    } catch (...) {
        return CurrentFailure(ExtBSTR(u"GetSegments"))
            .Report(static_cast<IRouteLister15*>(&lister), IID_IRouteLister,
                    ItineraryErrorPrefix());
    }
}

} // namespace rtg
