#include "routing/engine/router/LookupCommands.h"

#include "common/log/LogClient.h"
#include "common/variant/VariantArray.h"
#include "platform/com/Bstr.h"
#include "platform/com/VariantValues.h"
#include "routing/base/RtgException.h"
#include "routing/engine/MercatorToBriskUnits.h"
#include "routing/engine/facade/EngineFacade.h"
#include "routing/engine/manager/DistanceManager.h"
#include "routing/engine/router/Router.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace rtg {
namespace {

using com::Bool;
using com::I2;
using com::I4;
using com::UI1;
using com::UI2;
using com::UI4;

void Trace(const char* text) noexcept {
    try {
        LogText(kRoutingLogChannel, loglevel::Trace, text);
    } catch (...) {
        // Only a trace line.
    }
}

void CopyInto(VARIANT& to, const VARIANT& from) {
    VariantInit(&to);
    if (FAILED(VariantCopy(&to, &from))) {
        throw RtgException(E_OUTOFMEMORY, ExtBSTR("the request could not be copied"));
    }
}

// A VT_BSTR variant that owns its text.
OwnedVariant Text(const std::u16string& text) {
    OwnedVariant v;
    v.Get().vt = VT_BSTR;
    v.Get().bstrVal = SysAllocString(text.c_str());
    if (v.Get().bstrVal == nullptr) {
        v.Get().vt = VT_EMPTY;
        throw RtgException(E_OUTOFMEMORY, ExtBSTR("No memory to create result variant."));
    }
    return v;
}

std::u16string Wide(const ExtBSTR& text) {
    return text.Get() != nullptr ? std::u16string(text.Get()) : std::u16string();
}

} // namespace

// Segment read -----------------------------------------------------------------------------

CReadSegmentCommand::CReadSegmentCommand(CRouter& router, int32_t clientId, ExtBSTR dataPath,
                                         IUnknown* netState, int32_t segmentHigh,
                                         int32_t segmentLow, bool useRoadEditor, uint16_t language)
    : CDataPathCommand(kKind, router, clientId, std::move(dataPath)), m_netState(netState),
      m_segmentHigh(segmentHigh), m_segmentLow(segmentLow), m_useRoadEditor(useRoadEditor),
      m_language(language) {}

void CReadSegmentCommand::MakeRecord(const SegmentRecord& segment, VARIANT& out) {
    VariantInit(&out);
    const std::unique_ptr<VariantArray> array = VariantArray::CreateArray(out, kFields);
    if (!array || !array->HasData()) {
        throw RtgException(E_OUTOFMEMORY, ExtBSTR("No memory to create result variant."));
    }
    array->SetAt(I4(segment.length), ersLength);
    array->SetAt(I4(segment.roadType), ersRoadType);
    array->SetAt(I4(segment.segmentType), ersSegType);
    array->SetAt(Text(segment.text).Get(), ersText);
    array->SetAt(I4(segment.countryCode), ersCountryCode);
    array->SetAt(I4(static_cast<int32_t>(segment.node1 & 0xFFFFFFFFU)), ersNode1Lo);
    array->SetAt(I4(static_cast<int32_t>(segment.node2 & 0xFFFFFFFFU)), ersNode2Lo);
    {
        std::vector<std::pair<int32_t, int32_t>> points;
        points.reserve(segment.polygon.size());
        for (const auto& point : segment.polygon) {
            points.emplace_back(point[0], point[1]);
        }
        OwnedVariant polygon;
        CreatePolygonVariant(points, &polygon.Get());
        array->SetAt(polygon.Get(), ersPolygon);
    }
    array->SetAt(Bool(segment.toll), ersToll);
    for (int32_t bit = 0; bit < 10; ++bit) {
        array->SetAt(UI2(static_cast<uint16_t>((segment.closures >> bit) & 1U)),
                     ersB2EClosed + bit);
    }
    array->SetAt(I4(static_cast<int32_t>(segment.node1 >> 32U)), ersNode1Hi);
    array->SetAt(I4(static_cast<int32_t>(segment.node2 >> 32U)), ersNode2Hi);
    array->SetAt(UI1(segment.networkClass), ersNetworkClass);
    array->SetAt(UI1(segment.speedClass), ersSpeedClass);
    array->SetAt(I4(segment.normalSpeed), ersVNorm);
    OwnedVariant attributes(segment.roadEditorAttributes);
    array->SetAt(attributes.Get(), ersREAttributes);
    array->SetAt(Bool(segment.urban), ersIsUrban);
    array->SetAt(I2(segment.lezClass), ersLEZClass);
    array->SetAt(UI1(segment.brunnelType), ersBrunnelType);
    for (size_t k = 0; k < segment.access.size(); ++k) {
        array->SetAt(Bool(segment.access[k]), ersIsResidentialCar + static_cast<int32_t>(k));
    }
}

void CReadSegmentCommand::DoCommand(WorkerContext& /*context*/) {
    RtgRethrowing(u"ReadSegmentCommand::Do", [&] {
        Trace("--> CReadSegmentCommand::DoCommand");
        Router().DistanceManager().UpdateNetState(m_netState.Get(), false, true);
        const uint64_t id = (static_cast<uint64_t>(static_cast<uint32_t>(m_segmentHigh)) << 32U) |
                            static_cast<uint32_t>(m_segmentLow);
        const SegmentRecord segment = Router().Steps().ReadSegment(id, m_useRoadEditor, m_language);
        OwnedVariant record;
        MakeRecord(segment, record.Get());
        Trace("CReadSegmentCommand::DoCommand Fire_SegmentRead");
        Router().DispatchSegmentRead(Id(), 0, record.Get());
        Trace("<-- CReadSegmentCommand::DoCommand");
    });
}

void CReadSegmentCommand::ReportError(WorkerContext& /*context*/, const RtgException& error) {
    OwnedVariant empty;
    Router().DispatchSegmentRead(Id(), error.Code(), empty.Get());
}

// Segment matching -------------------------------------------------------------------------

CSegmentMatchingCommand::CSegmentMatchingCommand(CRouter& router, int32_t clientId,
                                                 ExtBSTR dataPath, const VARIANT& points)
    : CDataPathCommand(kKind, router, clientId, std::move(dataPath)) {
    CopyInto(m_points.Get(), points);
}

CSegmentMatchingCommand::~CSegmentMatchingCommand() = default;

void CSegmentMatchingCommand::MakeResult(const std::map<uint64_t, int32_t>& scores, VARIANT& out) {
    // Map order is ascending id; the stable sort keeps it among equal scores.
    std::vector<std::pair<uint64_t, int32_t>> rows(scores.begin(), scores.end());
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    VariantInit(&out);
    VariantArray array(out, static_cast<int32_t>(rows.size()), 0, 3, 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto row = static_cast<int32_t>(i);
        array.SetAt(UI4(static_cast<uint32_t>(rows[i].first & 0xFFFFFFFFU)), row, 0);
        array.SetAt(I4(rows[i].second), row, 1);
        array.SetAt(UI4(static_cast<uint32_t>(rows[i].first >> 32U)), row, 2);
    }
}

void CSegmentMatchingCommand::DoCommand(WorkerContext& /*context*/) {
    RtgRethrowing(u"CSegmentMatchingCommand::DoCommand", [&] {
        TrackPoints points;
        points.FromTrailVariant(m_points.Get(), -1, -1);
        if (points.Count() == 0) {
            throw RtgException(E_INVALIDARG, ExtBSTR("no matchpoints"));
        }
        Router().Progress().BeginTask(ExtBSTR(u"%16"), nullptr, 1, 1, 1.0, 0);
        const std::map<uint64_t, int32_t> scores = Router().Steps().MatchSegments(points);
        Router().Progress().EndTask();
        OwnedVariant result;
        MakeResult(scores, result.Get());
        Router().DispatchSegmentMatched(Id(), result.Get());
    });
}

void CSegmentMatchingCommand::ReportError(WorkerContext& /*context*/, const RtgException& error) {
    OwnedVariant text = Text(Wide(error.Format(ExtBSTR(u""))));
    Router().DispatchSegmentMatched(Id(), text.Get());
}

// Ferries ----------------------------------------------------------------------------------

CGetFerriesCommand::FerryId CGetFerriesCommand::IdOf(const UniqueGeoID& from,
                                                     const UniqueGeoID& to) noexcept {
    const uint32_t offsets = (static_cast<uint32_t>(from.offset.x) << 24U) |
                             (static_cast<uint32_t>(from.offset.y) << 16U) |
                             (static_cast<uint32_t>(to.offset.x) << 8U) |
                             static_cast<uint32_t>(to.offset.y);
    uint32_t high = from.tileNumber | 0x80000000U;
    uint32_t low = to.tileNumber;
    if (from.tileNumber == to.tileNumber) {
        high |= 0x8000U;
        low = offsets;
    }
    return {static_cast<int32_t>(high), static_cast<int32_t>(low), static_cast<int32_t>(offsets)};
}

std::array<int32_t, 2> CGetFerriesCommand::PositionOf(const UniqueGeoID& node) {
    // The grid position times the unit factor is rounded with halves up before the offset is
    // taken off. Done in whole millionths: in floating point a product such as 2404771.5 comes
    // out a hair off the half, and rounding after the offset would turn halves down.
    constexpr int64_t kFactorMillionths = 4'809'543;
    static_assert(static_cast<double>(kFactorMillionths) / 1e6 == kBriskUnitFactor);
    constexpr auto kOffset = static_cast<int64_t>(kBriskUnitOffset);
    const auto mercator = [](int64_t grid) {
        return static_cast<int32_t>((grid * kFactorMillionths + 500'000) / 1'000'000 - kOffset);
    };
    const int64_t x = int64_t{node.tileNumber >> 16U} * 254 + node.offset.x;
    const int64_t y = int64_t{node.tileNumber & 0xFFFFU} * 254 + node.offset.y;
    return {mercator(x), mercator(y)};
}

void CGetFerriesCommand::MakeResult(const std::vector<FerryInfo>& ferries, VARIANT& out) {
    VariantInit(&out);
    VariantArray array(out, static_cast<int32_t>(ferries.size()), 0, 12, 0);
    for (size_t i = 0; i < ferries.size(); ++i) {
        const FerryInfo& ferry = ferries[i];
        const auto row = static_cast<int32_t>(i);
        const auto from = PositionOf(ferry.from);
        const auto to = PositionOf(ferry.to);
        const FerryId id = IdOf(ferry.from, ferry.to);
        array.SetAt(I4(static_cast<uint16_t>(ferry.from.level)), row, 0);
        array.SetAt(I4(static_cast<uint16_t>(ferry.to.level)), row, 1);
        array.SetAt(Text(ferry.townFrom).Get(), row, 2);
        array.SetAt(Text(ferry.townTo).Get(), row, 3);
        array.SetAt(I4(from[0]), row, 4);
        array.SetAt(I4(to[0]), row, 5);
        array.SetAt(I4(from[1]), row, 6);
        array.SetAt(I4(to[1]), row, 7);
        array.SetAt(I4(id.high), row, 8);
        array.SetAt(I4(id.low), row, 9);
        array.SetAt(I4(id.offsets), row, 10);
        array.SetAt(Text(ferry.name).Get(), row, 11);
    }
}

void CGetFerriesCommand::DoCommand(WorkerContext& /*context*/) {
    RtgRethrowing(u"CGetFerriesCommand::DoCommand", [&] {
        const std::vector<FerryInfo> ferries =
            Router().Steps().FindFerries(m_x, m_y, m_radius, m_language);
        OwnedVariant result;
        int32_t answer = 1;
        if (!ferries.empty()) {
            MakeResult(ferries, result.Get());
            answer = 0;
        }
        Router().DispatchFerriesFound(Id(), answer, result.Get());
    });
}

void CGetFerriesCommand::ReportError(WorkerContext& /*context*/, const RtgException& error) {
    OwnedVariant message;
    const std::u16string text = Wide(error.Message());
    message.Get().bstrVal = SysAllocString(text.c_str());
    if (message.Get().bstrVal != nullptr) {
        message.Get().vt = VT_BSTR;
    } else {
        message.Get().vt = VT_ERROR;
        message.Get().scode = E_OUTOFMEMORY;
    }
    Router().DispatchFerriesFound(Id(), error.Code(), message.Get());
}

// ID mapping -------------------------------------------------------------------------------

void CMapIDCommand::DoCommand(WorkerContext& /*context*/) {
    RtgRethrowing(u"CMapIDCommand::DoCommand", [&] {
        HRESULT result = E_FAIL;
        if (m_countryCode != 0) {
            result = Router().Steps().GetSegmentIDByProviderID(m_countryCode, m_providerId,
                                                               m_segmentHigh, m_segmentLow);
        } else {
            result = Router().Steps().GetProviderIDBySegmentID(m_segmentHigh, m_segmentLow,
                                                               m_countryCode, m_providerId);
        }
        Router().DispatchIDMapped(Id(), result, m_segmentHigh, m_segmentLow, m_countryCode,
                                  m_providerId);
    });
}

void CMapIDCommand::ReportError(WorkerContext& /*context*/, const RtgException& error) {
    Router().DispatchIDMapped(Id(), error.Code(), 0, 0, 0, 0);
}

// Traffic information ----------------------------------------------------------------------

CSetTrafficInfoCommand::CSetTrafficInfoCommand(CRouter& router, int32_t clientId, ExtBSTR dataPath,
                                               const VARIANT& rows)
    : CDataPathCommand(kKind, router, clientId, std::move(dataPath)) {
    CopyInto(m_rows.Get(), rows);
}

CSetTrafficInfoCommand::~CSetTrafficInfoCommand() = default;

void CSetTrafficInfoCommand::DoCommand(WorkerContext& /*context*/) {
    RtgRethrowing(u"CSetTrafficInfoCommand::Do", [&] {
        Router().Steps().SetTrafficInformation(m_rows.Get());
        Router().DispatchTrafficInformationSet(Id(), 0);
    });
}

void CSetTrafficInfoCommand::ReportError(WorkerContext& /*context*/, const RtgException& error) {
    Router().DispatchTrafficInformationSet(Id(), error.Code());
}

// Road matching ----------------------------------------------------------------------------

CRoadMatchingCommand::CRoadMatchingCommand(CRouter& router, int32_t clientId,
                                           RouteResultBlock* results, const VARIANT& stations,
                                           const VARIANT& generalOptions,
                                           const VARIANT& sectionOptions, const VARIANT& trail,
                                           int32_t minimumDistance, int32_t minimumCount)
    : CRouteOptionsCommand(kKind, router, clientId, results, stations, generalOptions,
                           sectionOptions),
      m_minimumDistance(minimumDistance), m_minimumCount(minimumCount) {
    CopyInto(m_trail.Get(), trail);
}

CRoadMatchingCommand::~CRoadMatchingCommand() = default;

void CRoadMatchingCommand::DoCommand(WorkerContext& /*context*/) {
    RtgRethrowing(u"CRoadMatchingCommand::DoCommand", [&] {
        CRouter& router = Router();
        CDistanceManager& manager = router.DistanceManager();
        TrackPoints points;
        points.FromTrailVariant(m_trail.Get(), m_minimumDistance, m_minimumCount);
        points.DropWeakPoints();
        if (points.Count() == 0) {
            throw RtgException(kNoMatch, ExtBSTR("no match point with good quality."));
        }
        CStationVector stations;
        stations = Stations();
        stations.NumberStations();
        EngineFacade* facade = manager.Facade();
        if (facade == nullptr) {
            throw RtgException(E_FAIL, ExtBSTR("the routing engine is not started"));
        }
        facade->SetAlternativeState(std::make_unique<AlternativeRouteState>().release(), true);
        int32_t altCount = 0;
        manager.SetOptionsForSections(0, altCount, 0);
        router.Progress().BeginTask(ExtBSTR(u"%16"), nullptr, 1, 1, 0.3, 0);
        AlternativeResult scratch;
        AlternativeResult& record = Results() != nullptr ? Results()->Result(0) : scratch;
        record.Reset();
        OwnedVariant critical;
        router.Steps().DoRoadMatching(points, stations, record, critical.Get());
        router.Steps().ListRoute(record, stations);
        router.Steps().AddAlternative(manager.General().AddCountryInfo,
                                      manager.General().UseEmissionCalculation);
        record.calculated = 1;
        std::unique_ptr<AlternativeRouteState> taken(facade->TakeAlternativeState());
        if (Results() != nullptr) {
            Results()->SetState(std::shared_ptr<AlternativeRouteState>(std::move(taken)));
        }
        router.DispatchListed(Id(), Results(), 0, 0, nullptr);
        if (critical.Get().vt != VT_EMPTY) {
            router.DispatchRoadMatchingCriticals(Id(), critical.Get());
        }
    });
}

} // namespace rtg
