#include "routing/lister/itinerary/RouteListBuilding.h"

#include "common/log/LogClient.h"
#include "platform/com/ErrorInfo.h"
#include "routing/base/RouteListEntry.h"
#include "routing/base/RtgException.h"
#include "routing/lister/core/ListerLog.h"
#include "routing/lister/core/RouteLister.h"
#include "routing/lister/core/RouterPort.h"
#include "routing/lister/corridor/CorridorScanCall.h"
#include "routing/lister/corridor/CorridorSearch.h"
#include "routing/lister/country/CountryInfoLib.h"
#include "routing/lister/itinerary/ItineraryPreparation.h"
#include "routing/lister/itinerary/ItinerarySteps.h"
#include "routing/lister/itinerary/SegmentEvaluation.h"
#include "routing/lister/results/Route.h"
#include "routing/options/CatchTemplate.h"
#include "routing/options/GeneralOptions.h"

#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>

namespace rtg {

namespace {

constexpr int32_t kCancelled = -777;
constexpr int32_t kNoSegments = 1;
constexpr int32_t kStationLevel = 1;
constexpr int32_t kLastListedLevel = 12;
constexpr int32_t kLastKeyedLevel = 14;

// The point a record's heading starts from: p(m - 2) of its polygon, or its start point.
POINT LeavingPoint(const RouteListEntry& r) {
    const size_t m = r.m_Polygon.size();
    return m >= 2 ? r.m_Polygon[m - 2] : POINT{r.m_X, r.m_Y};
}

void SetDirections(std::vector<RouteListEntry>& records) {
    const size_t n = records.size();
    if (n == 1) {
        RouteListEntry& r = records.front();
        if (r.m_Polygon.size() >= 2) {
            r.m_Angle = SegmentDirection(r.m_X, r.m_Y, r.m_Polygon[1].x, r.m_Polygon[1].y);
        }
        return;
    }
    RouteListEntry& first = records.front();
    const POINT to =
        first.m_Polygon.size() >= 2 ? first.m_Polygon[1] : POINT{records[1].m_X, records[1].m_Y};
    first.m_Angle = SegmentDirection(first.m_X, first.m_Y, to.x, to.y);
    for (size_t i = 1; i + 1 < n; ++i) {
        const POINT from = LeavingPoint(records[i - 1]);
        records[i].m_Angle = SegmentDirection(from.x, from.y, records[i].m_X, records[i].m_Y);
    }
    // The last record: along the end of the record before it when that has three points or
    // more, else as the middle records.
    const RouteListEntry& before = records[n - 2];
    RouteListEntry& last = records[n - 1];
    const size_t m = before.m_Polygon.size();
    if (m >= 3) {
        last.m_Angle = SegmentDirection(before.m_Polygon[m - 3].x, before.m_Polygon[m - 3].y,
                                        before.m_Polygon[m - 2].x, before.m_Polygon[m - 2].y);
    } else {
        const POINT from = LeavingPoint(before);
        last.m_Angle = SegmentDirection(from.x, from.y, last.m_X, last.m_Y);
    }
}

// The progress relay of the lister as a report answering whether to go on.
ProgressReport ListerProgress(CRouteLister& lister) {
    return [&lister](const ExtBSTR& task, int32_t percent) {
        VARIANT_BOOL proceed = VARIANT_TRUE;
        lister.OnNotifyProgress(task.Get(), percent, &proceed);
        return proceed != VARIANT_FALSE;
    };
}

// The corridor search of an evaluated alternative: the objects the route's corridor object
// finds along the records become the alternative's corridor records. Its result does not
// matter to the list build (a failed search stores no objects).
void SearchCorridor(CRouteLister& lister, CRoute& route, int32_t alternative, int32_t evaluation,
                    bool notifyProgress) {
    const ComPtr<ICorridorObject> object = route.GetCorridorObject();
    if (!object) {
        return;
    }
    AlternativeRouteData& data = route.Alternative(alternative);
    std::vector<CorridorRouteEntry> entries;
    entries.reserve(data.Entries.size());
    for (const RouteListEntry& record : data.Entries) {
        entries.push_back(
            {record.m_X, record.m_Y, record.m_Value1, record.m_Importance, record.m_RestType});
    }
    CorridorScanRequest request;
    request.object = object.Get();
    request.evaluation = evaluation;
    request.language = static_cast<USHORT>(lister.LanguageId());
    request.progressSink = static_cast<IProgressCtrl*>(&lister);
    RouterPort* router = lister.Router();
    const ExtBSTR& path = lister.MapPath();
    const std::u16string mapPath(path.Get() != nullptr ? path.Get() : u"");
    const CorridorRouteLength length = [router, &mapPath](const POINT(&line)[3],
                                                          int32_t* distance) {
        return router != nullptr ? router->CalcRouteDistance(
                                       mapPath, std::vector<POINT>(line, line + 3), distance)
                                 : E_FAIL;
    };
    CorridorProgress progress;
    if (notifyProgress) {
        progress = [report = ListerProgress(lister)](const char16_t* task, int32_t value) {
            report(ExtBSTR(task), value);
        };
    }
    SearchForCorridorObjects(request, entries, length, progress, data.CorridorObjects);
}

// The record's start point as "x,y".
ExtBSTR CoordinatesText(const RouteListEntry& record) {
    std::u16string text;
    for (const char c : std::to_string(record.m_X) + "," + std::to_string(record.m_Y)) {
        text += static_cast<char16_t>(c);
    }
    return ExtBSTR(text.c_str());
}

// The symbol text of a station record by its place in the list.
ExtBSTR StationSymbol(int32_t position) {
    switch (position) {
    case 0:
        return ExtBSTR(u"sflag");
    case 2:
        return ExtBSTR(u"eflag");
    default:
        return ExtBSTR(u"zflag");
    }
}

struct ListSettings {
    double Start = 0.0; // DATE
    int32_t EvaluationKind = 1;
    bool Toll = false;
};

ListSettings ReadListSettings(CRoute& route, const AlternativeRouteData& data) {
    ListSettings settings;
    CSyncLock lock(route.m_Lock);
    lock.Lock(INFINITE);
    const GeneralOptions& general = route.m_General;
    settings.Start = general.StartDateTime;
    if (!general.IsTimeStartTime) {
        // The total duration is held in tenths of a second.
        settings.Start -= (data.TotalDuration / 10.0) / 86400.0;
    }
    settings.EvaluationKind = general.EvaluationFlag;
    settings.Toll = general.UseTollCostExtension || general.AddCountryInfo;
    return settings;
}

int32_t BuildList(CRouteLister& lister, CRoute& route, int32_t alternative, bool notifyProgress,
                  const ListBuildSteps& steps) {
    CResultListTree& tree = route.Tree(alternative);
    if (tree.Built()) {
        return 0;
    }
    AlternativeRouteData& data = route.Alternative(alternative);
    const ListSettings settings = ReadListSettings(route, data);
    CSyncLock lock(route.DataLock());
    lock.Lock(INFINITE);
    CountryInfoList& countries = route.CountryInfo(alternative);
    countries.Error = ExtBSTR();
    if (!data.RouteEvaluated) {
        const int32_t evaluated = EvaluateRoute(lister, route, alternative, notifyProgress);
        if (evaluated != 0) {
            return evaluated;
        }
        SearchCorridor(lister, route, alternative, settings.EvaluationKind, notifyProgress);
    }
    const auto n = static_cast<int32_t>(data.Entries.size());
    if (n == 0) {
        return kNoSegments;
    }

    RouteListTextBuilder texts;
    {
        ItineraryState& state = ItineraryStateOf(lister);
        const std::lock_guard textLock(state.m_lock);
        state.m_texts.SelectLanguage(static_cast<uint16_t>(lister.LanguageId()));
        texts = state.m_texts;
    }
    LevelKey& key = route.RunningEntryKey();
    CRoute::ResetEntryKey(key);
    ExtBSTR description;
    ExtBSTR direction;
    ExtBSTR lastDirection;
    ExtBSTR previousLocation;
    uint8_t previousRealFerry = 0;
    CorridorObjectCursor corridor;
    int32_t corridorCounter = 0;
    int32_t corridorIndex = 0;
    double corridorStay = 0.0;
    for (int32_t i = 0; i < n && !lister.CancelRequested(); ++i) {
        const RouteListEntry& seg = data.Entries[static_cast<size_t>(i)];
        // A station after the first is reached at the end of the segment that carries it: its
        // distance and time include that segment's own, so that the destination reads the
        // route's length and a station on the first segment no "0.00 km".
        const bool reachedAtEnd = seg.m_Importance == kStationLevel && i > 0;
        const double km = (seg.m_Value1 + (reachedAtEnd ? seg.m_Distance : 0)) / 1000.0;
        // The stays of the corridor objects filed behind the entry before delay this one.
        const double time = settings.Start +
                            (seg.m_Value2 + (reachedAtEnd ? seg.m_Time : 0)) / 86400.0 +
                            corridorStay;
        if (seg.m_RestType == 0 && seg.m_Importance > kLastListedLevel) {
            continue;
        }
        texts.BuildRouteListStrings(seg, description, direction, lastDirection, previousLocation,
                                    settings.EvaluationKind, previousRealFerry);
        if (seg.m_Importance > kLastKeyedLevel) {
            continue;
        }
        CRoute::AdvanceEntryKey(seg.m_Importance, key);
        auto item =
            std::make_unique<RouteListItem>(description, direction, seg.m_StreetName, km, time, i);
        item->Coordinates = CoordinatesText(seg);
        if (seg.m_Importance == kStationLevel) {
            item->Symbol = StationSymbol(i == 0 ? 0 : (i == n - 1 ? 2 : 1));
        }
        ExtBSTR error;
        if (FAILED(route.InsertEntry(alternative, key, item, error))) {
            ReportErrorInfo(E_FAIL, IID_IRouteLister, u"IRouteLister", error.Get());
            return E_FAIL;
        }
        corridorStay = 0.0;
        if (!data.CorridorObjects.empty()) {
            double objectTime = time;
            corridorStay = corridor.InsertCorresponding(
                data.CorridorObjects, corridorCounter, settings.EvaluationKind, corridorIndex,
                objectTime, seg.m_Value1, data.CorridorRect,
                [&](const RouteCorridorObject& object, double at, int32_t number) {
                    // A failure is reported by the route; the list goes on without the object.
                    route.InsertCorridorObject(alternative, object, number, at);
                });
        }
    }

    if (steps.Toll && settings.Toll && !countries.Valid) {
        ExtBSTR error;
        try {
            error = steps.Toll(lister, route, alternative);
        } catch (const RtgException& failure) {
            error = failure.Message();
        } catch (...) {
            error = ExtBSTR(u"Unknown Error");
        }
        // A failure (on a map without toll data the toll library finds no currency) must not
        // cost the host its country list: the countries keep their distances, times and
        // vignettes, lose any toll result the calculation left half made, and are listed
        // without toll costs. The text stays with the alternative and goes to the log.
        if (error.Length() > 0) {
            countries.ClearTollResults();
            try {
                LogText(kRoutingLogChannel, 50,
                        (std::string("Toll step failed: ") + error.ToNarrow()).c_str());
            } catch (...) {
                // Logging never stops the list.
            }
        }
        countries.Error = error;
    }
    if (steps.Emission) {
        data.EmissionError = steps.Emission(lister, route, alternative);
    }
    if (lister.CancelRequested()) {
        data.CorridorObjects.clear();
        data.Entries.clear();
        countries.Countries.clear();
        data.Stays.clear();
        data.RouteEvaluated = false;
        tree.Clear();
        tree.SetBuilt(false);
        return kCancelled;
    }
    route.MergeRouteRect(data.RouteRect);
    tree.SetBuilt(true);
    route.NotifyChangeReceivers(1 << alternative);
    return 0;
}

} // namespace

int32_t SegmentDirection(int32_t x1, int32_t y1, int32_t x2, int32_t y2) noexcept {
    const double radians = std::atan2(static_cast<double>(y2) - y1, static_cast<double>(x2) - x1);
    auto t = static_cast<int32_t>(std::round(radians * 1800.0 / std::numbers::pi));
    if (t < 0) {
        t += 3600;
    }
    int32_t a = (t / 10) % 360;
    if (a > 180) {
        a -= 360;
    } else if (a < -180) {
        a += 360;
    }
    return a;
}

int32_t EvaluateRoute(CRouteLister& lister, CRoute& route, int32_t alternative,
                      bool notifyProgress) {
    RTG_LISTER_LOG("EvaluateRoute BEGIN");
    const ProgressReport progress = notifyProgress ? ListerProgress(lister) : ProgressReport{};
    try {
        double progressBase = 0.0;
        int32_t result = GetSegments(lister, route, alternative);
        if (result != 0) {
            return result;
        }
        AlternativeRouteData& data = route.Alternative(alternative);
        if (data.Entries.empty()) {
            std::u16string text = u"There was no calculation of alternative route: ";
            for (const char c : std::to_string(alternative)) {
                text += static_cast<char16_t>(c);
            }
            ReportErrorInfo(E_FAIL, IID_IRouteLister, u"IRouteLister", text.c_str());
            return E_FAIL;
        }
        SetDirections(data.Entries);
        result = PrepareTexts(data, route.CountryInfo(alternative), progressBase, progress,
                              [&lister] { return lister.CancelRequested(); });
        if (result != 0) {
            return result;
        }
        // The toll summation reports on from where the text preparation ended.
        lister.TollState().progressBase.store(progressBase);
        const TollRouteSettings toll = ReadTollRouteSettings(route);
        result = BuildMautSum(lister, route, alternative, 0, 0, notifyProgress, toll);
        if (result != 0) {
            return result;
        }
        data.RouteEvaluated = true;
        RTG_LISTER_LOG("EvaluateRoute END");
        return 0;
    } catch (...) {
        ReportErrorInfo(E_FAIL, IID_IRouteLister, u"IRouteLister",
                        u"IRouteLister.EvaluateRoute: Unknown error");
        if (progress) {
            progress(ExtBSTR(), -1);
        }
        return E_FAIL;
    }
}

int32_t BuildRouteList(CRouteLister& lister, CRoute& route, int32_t alternative,
                       bool notifyProgress, const ListBuildSteps& steps) {
    RTG_LISTER_LOG("BuildRouteList BEGIN");
    try {
        try {
            const int32_t result = BuildList(lister, route, alternative, notifyProgress, steps);
            RTG_LISTER_LOG("BuildRouteList END");
            return result;
        } catch (...) {
            throw CurrentFailure(ExtBSTR(u"BuildRouteList(innercatch)"));
        }
    } catch (RtgException& failure) {
        RTG_LISTER_LOG("BuildRouteList END");
        failure.AddLocation(ExtBSTR(u"BuildRouteList(outercatch)"));
        throw;
    }
}

} // namespace rtg
