// The distance manager's calculation calls: the route search, the route list of the last
// route and the road editor's configuration from the options of a request.

#include "common/log/LogClient.h"
#include "interfaces/roadeditor/NetStateInterfaces.h"
#include "platform/com/ComPtr.h"
#include "routing/base/EngineErrors.h"
#include "routing/base/RtgException.h"
#include "routing/engine/MercatorToBriskUnits.h"
#include "routing/engine/manager/DistanceManager.h"
#include "routing/engine/manager/ProgressMeter.h"
#include "routing/engine/manager/WorkerContext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>

namespace rtg {
namespace {

// Switches the engine callbacks off for one calculation unless they are to be kept, and puts
// them and the engine state back on every way out.
class CalculationScope {
public:
    CalculationScope(CDistanceManager& manager, CDistanceManager::EngineState state,
                     bool keepCallbacks)
        : m_manager(manager), m_switchedOff(!keepCallbacks) {
        if (m_switchedOff) {
            m_manager.SetEngineCallbacks(false);
        }
        m_manager.SetEngineState(state);
    }
    // The state goes back to esIdle before the callbacks come on again, so no callback switched on
    // here meets a manager still marked as calculating. Both are set to fixed values, not to what
    // they were before, so one scope must not be opened inside another on the same manager.
    ~CalculationScope() {
        m_manager.SetEngineState(CDistanceManager::esIdle);
        if (m_switchedOff) {
            m_manager.SetEngineCallbacks(true);
        }
    }
    // A copy would run the destructor twice and set the manager idle while the calculation still
    // runs.
    CalculationScope(const CalculationScope&) = delete;
    CalculationScope& operator=(const CalculationScope&) = delete;

private:
    CDistanceManager& m_manager;
    bool m_switchedOff;
};

// A debug line of the route listing with the worker's thread; a logging failure is ignored.
void TraceRouteList(const char* what) noexcept {
    try {
        // The hash is cut to 32 bits for a short number in the log. It serves to tell threads
        // apart and is not the system's thread id.
        const auto thread = std::hash<std::thread::id>()(std::this_thread::get_id());
        LogText(kRoutingLogChannel, loglevel::Detail,
                (std::to_string(static_cast<uint32_t>(thread)) +
                 " CDistanceManager::GetRouteList " + what)
                    .c_str());
    } catch (...) {
        // Only a trace line.
    }
}

// An absolute engine position (grid units) in map units.
std::array<int32_t, 2> ToMapUnits(int32_t x, int32_t y) {
    // The conversion works in place on doubles, so the integers are widened first. The result is
    // rounded to the nearest unit, since a plain cast would cut 1234.7 to 1234 instead of giving
    // 1235.
    double mx = x;
    double my = y;
    BriskUnitsToMercator(mx, my);
    return {static_cast<int32_t>(std::lround(mx)), static_cast<int32_t>(std::lround(my))};
}

} // namespace

void CDistanceManager::SetOptions(const VARIANT& general, WorkerContext& context) {
    // The context gets a pointer to this manager's own member, not a copy, so it sees later
    // changes to the options and must not use the pointer after the manager is gone.
    context.generalOptions = &m_general;
    m_currentSection = nullptr;
    m_general.SetFromVariant(general);
    const ExtBSTR& map = m_general.MapName;
    // A null map name is turned into an empty string here, because building a std::u16string from
    // a null pointer is undefined. The options must be filled before this line, as the name comes
    // from them.
    StartEngine(map.Get() != nullptr ? std::u16string(map.Get()) : std::u16string());
    SetGeneralOptions();
}

void CDistanceManager::CreateSectionsOptionMap(const VARIANT& sections) {
    RtgRethrowing(u"CreateSectionsOptionMap", [&] {
        uint8_t maxAltRoutes = 0;
        m_sections.SetTo(sections, maxAltRoutes);
        m_general.MaxAltRoutes = maxAltRoutes;
        int32_t altCount = 0;
        SetOptionsForSections(0, altCount, 0);
    });
}

// Turns each leg whose arrival station carries a segment id into a ferry leg: both stations are
// moved onto the ferry's ends and tied to its nodes. The result is true if at least one leg was
// changed. The stations are edited in place, so when a later leg throws, the earlier legs are
// already rewritten.
bool CDistanceManager::PrepareSegmentRouting(CStationVector& stations,
                                             const FerryLegSource* source) {
    if (stations.size() < 2) {
        return false;
    }
    // Declared outside the if block because source may point to it for the rest of the method.
    FerryLegSource facadeSource;
    if (source == nullptr) {
        facadeSource.nodes = [this](uint64_t id, UniqueGeoID& first, UniqueGeoID& second) {
            // Without a facade this yields false, which the loop below reports as a segment that
            // cannot be read.
            return m_facade && m_facade->ReadSegmentNodes(id, first, second);
        };
        facadeSource.ferry = [this](const UniqueGeoID& first, const UniqueGeoID& second,
                                    SegmentRecord& out) {
            if (!m_facade) {
                throw RtgException(E_FAIL, ExtBSTR("the routing engine is not started"));
            }
            m_facade->GetFerry(first, second, out);
        };
        source = &facadeSource;
    }
    // How far a ferry's end may lie from its station (map units).
    constexpr int64_t kFerryTolerance = 15;
    constexpr uint16_t kClosedForCars = 1U << 0U;
    constexpr uint16_t kClosedForTrucks = 1U << 2U;
    // The differences are taken as doubles, so squaring far-apart coordinates cannot overflow 32
    // bits. The root is cut to whole units: offsets of 12 and 10 give 15.62, which becomes 15 and
    // still counts as within the tolerance.
    const auto distance = [](const std::array<int32_t, 2>& p, const tStation& station) {
        const double dx = static_cast<double>(p[0]) - static_cast<double>(station.XCoord);
        const double dy = static_cast<double>(p[1]) - static_cast<double>(station.YCoord);
        return static_cast<int64_t>(std::sqrt(dx * dx + dy * dy));
    };
    bool ferryLegs = false;
    // The id at station k describes the leg from k - 1 to k, so the loop starts at 1 and an id on
    // the first station is ignored.
    for (size_t k = 1; k < stations.size(); ++k) {
        tStation& station = stations[k];
        if (station.SegmentID == 0) {
            continue;
        }
        const auto section = static_cast<int32_t>(k);
        UniqueGeoID first;
        UniqueGeoID second;
        if (!source->nodes(station.SegmentID, first, second)) {
            throw RtgException(E_FAIL, ExtBSTR("Error reading segment for segment-routing"),
                               section);
        }
        SegmentRecord ferry;
        source->ferry(first, second, ferry);
        // One closure bit is tested, depending on the vehicle: closures of 4 stops a truck but
        // lets a car pass, and closures of 1 does the reverse. A nonzero ferryBlocked stops both.
        const uint16_t closure = m_general.Lkw ? kClosedForTrucks : kClosedForCars;
        if ((ferry.closures & closure) != 0 || ferry.ferryBlocked != 0) {
            throw RtgException(-9, ExtBSTR("desired ferry is blocked"), section);
        }
        int32_t fx = 0;
        int32_t fy = 0;
        first.GetXY(fx, fy);
        int32_t sx = 0;
        int32_t sy = 0;
        second.GetXY(sx, sy);
        const std::array<int32_t, 2> from = ToMapUnits(fx, fy);
        const std::array<int32_t, 2> to = ToMapUnits(sx, sy);
        tStation& previous = stations[k - 1];
        // The leg is refused only when both ends miss their stations; one end within the tolerance
        // is enough. AllowDeviantFerryCoordinates on the arrival station skips the test.
        if (!station.AllowDeviantFerryCoordinates && distance(from, previous) > kFerryTolerance &&
            distance(to, station) > kFerryTolerance) {
            throw RtgException(E_FAIL, ExtBSTR("Ferry doesn't match stations in segment-routing"),
                               section);
        }
        // With ferries on two legs in a row the shared station is written twice. Station 1 first
        // takes the end of ferry 1, the next pass measures from that moved position, and then it
        // takes the start of ferry 2, while its endOfFerry mark from the first pass stays.
        previous.XCoord = from[0];
        previous.YCoord = from[1];
        station.XCoord = to[0];
        station.YCoord = to[1];
        for (tStation* end : {&previous, &station}) {
            // A hint that is already there is kept, so its other fields survive; only a missing
            // one is created.
            if (!end->LinkHint) {
                end->LinkHint = std::make_unique<StationLinkHint>();
            }
            end->LinkHint->useNode = 1;
        }
        previous.LinkHint->node = first;
        station.LinkHint->node = second;
        station.LinkHint->endOfFerry = 1;
        ferryLegs = true;
    }
    return ferryLegs;
}

// Every failure, a missing engine included, ends as false, because nothing may leave a noexcept
// method.
bool CDistanceManager::CalcRouteDistance(const std::vector<uint64_t>& segments,
                                         int32_t& distance) noexcept {
    try {
        if (!m_facade) {
            return false;
        }
        // Remembered so that callbacks which were already off stay off afterwards, which
        // CalculationScope would not ensure.
        const bool wasOn = m_bCallbacksOn;
        if (wasOn) {
            SetEngineCallbacks(false);
        }
        bool measured = false;
        // The inner try catches a failed measurement early enough for the callbacks to be switched
        // on again below; the outer one covers failures of the switching itself.
        try {
            measured = m_facade->CalcRouteDistance(segments, distance);
        } catch (...) {
            measured = false;
        }
        if (wasOn) {
            SetEngineCallbacks(true);
        }
        return measured;
    } catch (...) {
        return false;
    }
}

int32_t CDistanceManager::DoRouting(int32_t mode, bool takeLinks, bool keepCallbacks) {
    return RtgRethrowing(u"DoRouting", [&] {
        if (!m_facade) {
            throw RtgException(kMapNotInitialized, ExtBSTR(kMapNotInitializedText));
        }
        // Opened after the engine check, so a call without a map leaves state and callbacks
        // untouched.
        CalculationScope scope(*this, esRouting, keepCallbacks);
        // The router parameters of the parameter file are handed over only when one is in use;
        // otherwise the engine gets null. The search runs to its end before the scope sets the
        // manager idle.
        return m_facade->CalcRoute(mode, takeLinks,
                                   m_bParameterFile ? &m_fileParameters.RouterParams() : nullptr);
    });
}

void CDistanceManager::GetRouteList(AlternativeResult& record, const CStationVector& stations,
                                    bool keepCallbacks) {
    TraceRouteList("BEGIN");
    RtgRethrowing(u"GetRouteList", [&] {
        if (!m_facade) {
            throw RtgException(kMapNotInitialized, ExtBSTR(kMapNotInitializedText));
        }
        CalculationScope scope(*this, esListing, keepCallbacks);
        std::vector<LinkPoint> polygon;
        m_facade->CalcRouteList(polygon);
        // The points are appended to those already in the record, which is why the existing size
        // is part of the reservation. A caller that wants only this route must pass a record
        // without points.
        record.points.reserve(record.points.size() + polygon.size());
        for (const LinkPoint& point : polygon) {
            record.points.push_back({static_cast<int32_t>(std::lround(point.x)),
                                     static_cast<int32_t>(std::lround(point.y))});
        }
        // The later sections' own speed tables give their times before the entries are made.
        RecalculateSectionTimes(stations);
        auto list = std::make_shared<BuiltRouteList>();
        m_facade->BuildRouteList(*list, stations);
        // The list is put into the record only once it is completely built. If building throws,
        // the record keeps its former list, though the points above have already been added.
        record.routeList = std::move(list);
    });
    // Reached only on success, so a BEGIN without an END in the log marks a listing that threw.
    TraceRouteList("END");
}

void CDistanceManager::ConfigureRoadEditor(IUnknown* netState) {
    if (netState == nullptr) {
        // Without a net state the only thing to do is to switch the road editor off in the
        // parameter file's own parameters, if such a file is in use.
        if (m_bParameterFile) {
            RouterParameter copy = m_fileParameters.RouterParams();
            copy.m_bEnableRoadEditor = false;
            m_fileParameters.CopyRouterParameters(copy);
        }
        return;
    }
    // With a parameter file the road editor's configuration is left as it stands.
    if (m_bParameterFile) {
        return;
    }
    ComPtr<IRoadEditorConfiguration> configuration;
    // A net state without this interface is no error: the configuration is simply skipped, as it
    // is when the options do not allow automatic configuration.
    if (FAILED(netState->QueryInterface(IID_IRoadEditorConfiguration, configuration.PutVoid())) ||
        !configuration || !m_general.AllowAutomaticConfiguration) {
        return;
    }
    IRoadEditorConfiguration& c = *configuration;
    const GeneralOptions& g = m_general;
    constexpr int32_t kBlockedForCar = 5;
    constexpr int32_t kBlockedForTruck = 6;
    // Exactly one of the codes 5 and 6 is on afterwards. The other is switched off explicitly, so
    // a setting from an earlier request for the other vehicle kind does not linger.
    const int32_t blocked = g.Lkw ? kBlockedForTruck : kBlockedForCar;
    const int32_t open = g.Lkw ? kBlockedForCar : kBlockedForTruck;
    c.EnableSegmentAttribute(blocked, 0, 0, 0, 0);
    c.DisableSegmentAttribute(open);
    c.EnableFerryAttribute(blocked, 0, 0);
    c.DisableFerryAttribute(open);

    // Height, weight, width, length and axle load: the plain code, the directional code 20 on,
    // and whether the option is divided by ten (weight and axle load).
    //
    // The values come from the road-editor attribute options of the default section (their
    // positions 0 to 4), not from the vehicle options: these are the options the host gives
    // for evaluating the road editor's attributes, and the vehicle's own restrictions reach
    // the engine through the router parameters in any case. The attribute options hold 32-bit
    // values while the road editor takes 16-bit ones, so a value beyond that range enables
    // the code with the largest (or smallest) value instead of a wrapped one.
    const auto within16Bits = [](int32_t value) {
        return static_cast<short>(std::clamp<int32_t>(value, std::numeric_limits<short>::min(),
                                                      std::numeric_limits<short>::max()));
    };
    struct Restriction {
        int32_t option;
        int32_t code;
        bool tenths;
    };
    constexpr Restriction kRestrictions[] = {
        {0, 20, false}, {1, 21, true}, {2, 22, false}, {3, 23, false}, {4, 24, true}};
    const std::vector<REAttributeOption>& options = m_sections.Defaults().REAttributeOptions;
    for (const Restriction& r : kRestrictions) {
        const auto index = static_cast<size_t>(r.option);
        // A list that is too short, an option that is not set and a value of 0 all end as 0, which
        // switches the codes off below.
        const int32_t value =
            index < options.size() && options[index].m_Set != 0 ? options[index].m_Value : 0;
        if (value != 0) {
            // Each value is kept within 16 bits on its own: the directional one is a tenth of
            // the plain value before that is limited, as the layer management computes both.
            const int32_t plain = r.tenths ? value / 10 : value;
            const auto v = within16Bits(plain);
            const auto directional = within16Bits(plain / 10);
            c.EnableSegmentAttribute(r.code, 0, 0, v, v);
            c.EnableSegmentAttribute(r.code + 20, 0, 0, directional, directional);
            c.EnableFerryAttribute(r.code, 0, v);
        } else {
            // Switched off explicitly, since the configuration belongs to the net state and may
            // still hold the restriction of an earlier request.
            c.DisableSegmentAttribute(r.code);
            c.DisableSegmentAttribute(r.code + 20);
            c.DisableFerryAttribute(r.code);
        }
    }

    constexpr int32_t kHeavyLoad = 48;
    constexpr int32_t kHazardousToWaters = 45;
    constexpr int32_t kHazardousGoods = 46;
    constexpr int32_t kHazardousTruckMalus = 65;
    constexpr short kBlocking = 2501;
    // This depends on Lkw28t alone; the vehicle kind in Lkw is not consulted.
    if (g.Lkw28t) {
        c.EnableSegmentAttribute(kHeavyLoad, 0, 0, 0, 0);
        c.EnableFerryAttribute(kHeavyLoad, 0, 0);
    } else {
        c.DisableSegmentAttribute(kHeavyLoad);
        c.DisableFerryAttribute(kHeavyLoad);
    }
    if (g.H2OGef) {
        c.EnableSegmentAttribute(kHazardousToWaters, kBlocking, kBlocking, 0, 0);
        c.EnableFerryAttribute(kHazardousToWaters, kBlocking, 0);
    } else {
        c.DisableSegmentAttribute(kHazardousToWaters);
        c.DisableFerryAttribute(kHazardousToWaters);
    }
    if (g.GefGut) {
        c.EnableSegmentAttribute(kHazardousGoods, 0, 0, 0, 0);
        c.EnableFerryAttribute(kHazardousGoods, 0, 0);
        c.EnableSegmentAttribute(kHazardousTruckMalus, -100, -100, 0, 0);
        c.EnableFerryAttribute(kHazardousTruckMalus, -100, -100);
    } else {
        c.DisableSegmentAttribute(kHazardousGoods);
        c.DisableFerryAttribute(kHazardousGoods);
    }
}

void CDistanceManager::DoRoadMatching(TrackPoints& points,
                                      const std::vector<StationPosition>& stations,
                                      std::pair<int32_t, int32_t>& totals, VARIANT& critical) {
    RtgRethrowing(u"DoRoadMatching", [&] {
        if (!m_facade) {
            throw RtgException(kMapNotInitialized, ExtBSTR(kMapNotInitializedText));
        }
        // The state stays esIdle during matching, so the scope serves here only to keep the
        // callbacks off.
        CalculationScope scope(*this, esIdle, false);
        std::vector<std::pair<int32_t, int32_t>> ends;
        ends.reserve(stations.size());
        for (const StationPosition& station : stations) {
            ends.emplace_back(station.x, station.y);
        }
        // Needed for the call but dropped afterwards; the caller gets its results through points,
        // totals and critical.
        std::vector<RouteElementId> links;
        // The end positions are passed only for exactly two stations. With none, one or three the
        // matching gets null and runs without them.
        m_facade->MatchRoad(points, links, ends.size() == 2 ? &ends : nullptr, &totals, &critical,
                            false);
    });
}

// Adds to scores without clearing it, so several tracks can be rated into one map. After a
// cancellation it holds the ratings of the points done so far. No rethrow wrapper is used here, so
// the cancel exception leaves this method as it was thrown.
void CDistanceManager::MatchSegmentPoints(const TrackPoints& points,
                                          std::map<uint64_t, int32_t>& scores,
                                          ProgressMeter* progress) {
    if (!m_facade) {
        throw RtgException(kMapNotInitialized, ExtBSTR(kMapNotInitializedText));
    }
    if (progress != nullptr) {
        progress->SetSubStepCount(points.Count());
    }
    for (int32_t i = 0; i < points.Count(); ++i) {
        if (progress != nullptr) {
            progress->SetSubStep(i);
            // Asked once per point, before its probes, so a cancellation takes effect after at
            // most the five probes of the current point.
            if (progress->IsCancelled()) {
                throw RtgCancelException();
            }
        }
        // Each point is rated with probe numbers 0 to 4, so a track of 100 points makes 500 calls
        // on the engine.
        for (int32_t probe = 0; probe <= 4; ++probe) {
            m_facade->RateSegmentsNearPoint(points[i].x, points[i].y, probe, scores);
        }
    }
}

} // namespace rtg
