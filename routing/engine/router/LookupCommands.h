#pragma once
// The commands that look something up in the routing network or match positions to it, on the
// client's map folder (segment read, segment matching, ferry search, ID mapping, traffic
// information) or with the route's options (road matching). Each delivers its result through
// its own dispatcher; a failure reaches the client in the dispatcher's failure form:
// OnSegmentRead with the code and VT_EMPTY, OnSegmentMatched with the formatted error text,
// OnFerriesFound with the code and the plain message, OnIDMapped with the code and zeros,
// OnTrafficInformationSet with the code; road matching fails through OnError.
//
// Result layouts:
// - segment record: 36 VARIANTs from index 0 (length, road type, segment type, text, country,
//   node 1 low, node 2 low, polygon as a 2 x n array from 1 or VT_EMPTY, toll, the ten closure
//   bits as VT_UI2 0 or 1, node 1 high, node 2 high, network class, speed class, normal speed,
//   road-editor attributes, urban, low-emission class, brunnel type, eight access flags);
// - segment matching: n x 3 VARIANTs (id low VT_UI4, score VT_I4, id high VT_UI4), highest
//   score first, equal scores in ascending id order;
// - ferries: n x 12 VARIANTs (country from, country to, town from, town to, x from, x to,
//   y from, y to, id high, id low, in-tile offsets, name), positions in map units.

#include "interfaces/routing/SegmentReadFields.h"
#include "platform/com/OwnedVariant.h"
#include "routing/engine/router/RouteCommands.h"

#include <cstdint>

namespace rtg {

class CReadSegmentCommand : public CDataPathCommand {
public:
    static constexpr int32_t kKind = 102;
    static constexpr int32_t kFields = ersAmountFields;
    CReadSegmentCommand(CRouter& router, int32_t clientId, ExtBSTR dataPath, IUnknown* netState,
                        int32_t segmentHigh, int32_t segmentLow, bool useRoadEditor,
                        uint16_t language = 0);

    void DoCommand(WorkerContext& context) override;
    void ReportError(WorkerContext& context, const RtgException& error) override;

    // The segment record of a segment (out is overwritten).
    static void MakeRecord(const SegmentRecord& segment, VARIANT& out);

private:
    ComPtr<IUnknown> m_netState;
    int32_t m_segmentHigh;
    int32_t m_segmentLow;
    bool m_useRoadEditor;
    uint16_t m_language; // the host's; 0: the segment's own name only
};

class CSegmentMatchingCommand : public CDataPathCommand {
public:
    static constexpr int32_t kKind = 202;
    CSegmentMatchingCommand(CRouter& router, int32_t clientId, ExtBSTR dataPath,
                            const VARIANT& points);
    ~CSegmentMatchingCommand() override;

    void DoCommand(WorkerContext& context) override;
    void ReportError(WorkerContext& context, const RtgException& error) override;

    // The matching result of scores by segment id (out is overwritten).
    static void MakeResult(const std::map<uint64_t, int32_t>& scores, VARIANT& out);

private:
    OwnedVariant m_points;
};

class CGetFerriesCommand : public CDataPathCommand {
public:
    static constexpr int32_t kKind = 203;
    CGetFerriesCommand(CRouter& router, int32_t clientId, ExtBSTR dataPath, int32_t x, int32_t y,
                       int32_t radius, uint16_t language)
        : CDataPathCommand(kKind, router, clientId, std::move(dataPath)), m_x(x), m_y(y),
          m_radius(radius), m_language(language) {}

    void DoCommand(WorkerContext& context) override;
    void ReportError(WorkerContext& context, const RtgException& error) override;

    // A ferry's segment id halves and in-tile offsets from its two nodes.
    struct FerryId {
        int32_t high;
        int32_t low;
        int32_t offsets;
    };
    static FerryId IdOf(const UniqueGeoID& from, const UniqueGeoID& to) noexcept;
    // A node's position in map units.
    static std::array<int32_t, 2> PositionOf(const UniqueGeoID& node);
    // The ferry result (out is overwritten).
    static void MakeResult(const std::vector<FerryInfo>& ferries, VARIANT& out);

private:
    int32_t m_x;
    int32_t m_y;
    int32_t m_radius;
    uint16_t m_language;
};

class CMapIDCommand : public CDataPathCommand {
public:
    static constexpr int32_t kKind = 204;
    CMapIDCommand(CRouter& router, int32_t clientId, ExtBSTR dataPath, int32_t countryCode,
                  int32_t providerId, int32_t segmentHigh, int32_t segmentLow)
        : CDataPathCommand(kKind, router, clientId, std::move(dataPath)),
          m_countryCode(countryCode), m_providerId(providerId), m_segmentHigh(segmentHigh),
          m_segmentLow(segmentLow) {}

    void DoCommand(WorkerContext& context) override;
    void ReportError(WorkerContext& context, const RtgException& error) override;

private:
    int32_t m_countryCode;
    int32_t m_providerId;
    int32_t m_segmentHigh;
    int32_t m_segmentLow;
};

class CSetTrafficInfoCommand : public CDataPathCommand {
public:
    static constexpr int32_t kKind = 104;
    CSetTrafficInfoCommand(CRouter& router, int32_t clientId, ExtBSTR dataPath,
                           const VARIANT& rows);
    ~CSetTrafficInfoCommand() override;

    void DoCommand(WorkerContext& context) override;
    void ReportError(WorkerContext& context, const RtgException& error) override;

private:
    OwnedVariant m_rows;
};

class CRoadMatchingCommand : public CRouteOptionsCommand {
public:
    static constexpr int32_t kKind = 201;
    static constexpr int32_t kNoMatch = -80;
    CRoadMatchingCommand(CRouter& router, int32_t clientId, RouteResultBlock* results,
                         const VARIANT& stations, const VARIANT& generalOptions,
                         const VARIANT& sectionOptions, const VARIANT& trail,
                         int32_t minimumDistance, int32_t minimumCount);
    ~CRoadMatchingCommand() override;

    void DoCommand(WorkerContext& context) override;

private:
    OwnedVariant m_trail;
    int32_t m_minimumDistance;
    int32_t m_minimumCount;
};

} // namespace rtg
