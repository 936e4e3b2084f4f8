#pragma once
// The command family of the router. A post method builds a command on the client's thread and
// copies into it everything the request needs; the router's worker runs it: Prepare, DoCommand,
// ReportError when either threw, Finish always.
//
// Shared steps:
// - every command's Prepare waits for the layer management's mutex, makes its client the
//   router's active connection and starts the engine (data path commands: on their data path;
//   option commands: on the map named by their general options, which the distance manager
//   takes over first). Its Finish ends the progress, gives the mutex back (nothing when this
//   thread does not hold it, as after a command that gave it up before its result) and clears
//   the active connection.
// - the default ReportError sends OnError with the formatted text of the failure (no prefix),
//   alternative -1 (option commands: the failure's alternative and their route result block).
//
// Do steps wrap their failures with their own location name (RtgRethrowing).

#include "common/bstr/ExtBSTR.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/Variant.h"
#include "routing/engine/manager/EngineCommand.h"

#include <cstdint>

namespace rtg {

class CRouter;
class RtgException;
class RouteResultBlock;

class CRouterCommand : public EngineCommand {
public:
    // Kind 0 is the stop command only; router is borrowed for the command's life.
    CRouterCommand(int32_t kind, CRouter& router, int32_t clientId, IUnknown* receiver = nullptr)
        : EngineCommand(&router, clientId, receiver), m_kind(kind), m_router(router) {}

    int32_t Kind() const noexcept { return m_kind; }

    void Finish(WorkerContext& context) override;
    void ReportError(WorkerContext& context, const RtgException& error) override;

protected:
    CRouter& Router() const noexcept { return m_router; }
    // Waits for the layer mutex and activates the client's connection.
    void Connect();
    // Gives the layer mutex back when this thread holds it.
    void ReleaseLayers();

private:
    int32_t m_kind;
    CRouter& m_router;
};

// A command that works on the client's map folder.
class CDataPathCommand : public CRouterCommand {
public:
    CDataPathCommand(int32_t kind, CRouter& router, int32_t clientId, ExtBSTR dataPath)
        : CRouterCommand(kind, router, clientId), m_dataPath(std::move(dataPath)) {}

    void Prepare(WorkerContext& context) override;

protected:
    const ExtBSTR& DataPath() const noexcept { return m_dataPath; }

private:
    ExtBSTR m_dataPath;
};

// The cost relation of a vehicle as the percentage of time in its costs (100 without a cost
// per km).
class CalcTimeFactorCommand : public CDataPathCommand {
public:
    static constexpr int32_t kKind = 100;
    CalcTimeFactorCommand(CRouter& router, int32_t clientId, ExtBSTR dataPath, int32_t costPerKm,
                          int32_t costPerHour)
        : CDataPathCommand(kKind, router, clientId, std::move(dataPath)), m_costPerKm(costPerKm),
          m_costPerHour(costPerHour) {}

    // c = hour / 360, d = km / 10; (c * 100 / (d + c) + 0.5) truncated and kept inside 0 to
    // 100 (a negative cost per hour can make it anything); 100 for a cost per km of 0 or below.
    static double TimeFactor(int32_t costPerKm, int32_t costPerHour) noexcept;

    void DoCommand(WorkerContext& context) override;

private:
    int32_t m_costPerKm;
    int32_t m_costPerHour;
};

// Whether a point links to the road network at once (result 0) or only after it was moved
// (result 1, with the moved point). Any failure reaches the client as result -18 with zeros.
class CheckConnectionCommand : public CRouterCommand {
public:
    static constexpr int32_t kKind = 200;
    static constexpr int32_t kConnectError = -18;
    // station: the station's VARIANT form; generalOptions: the general options list (both
    // copied).
    CheckConnectionCommand(CRouter& router, int32_t clientId, const VARIANT& station,
                           const VARIANT& generalOptions, int32_t direction);
    ~CheckConnectionCommand() override;

    void Prepare(WorkerContext& context) override;
    void DoCommand(WorkerContext& context) override;
    void ReportError(WorkerContext& context, const RtgException& error) override;

private:
    OwnedVariant m_station;
    OwnedVariant m_generalOptions;
    int32_t m_direction;
};

} // namespace rtg
