#pragma once
// The station objects hosts script a route's stations with: CStations (the Stations
// collection) and CStation (a station, also offering its multi-points as IMultiPoints). A
// station wraps one tStation; the collection's MakeVariant gives the station list form that
// the route lister takes.
//
// Change listener: the owner of a collection that must follow its changes (the routing
// dispatch facade) creates it directly and sets a StationsChangeSink; a station made by the
// collection's Add gets the same sink, and keeps it after it leaves the collection. The sink
// is borrowed while it is set: the collection and its stations reach it through one shared
// link, which the collection's SetSink (a new sink or null) cuts for all of them at once, so
// that a station a host still holds after the owner has gone never calls into it. It is
// called, on the caller's thread, by IStations::Add, Remove (of a station found), Clear,
// MoveToEnd of one station that moved, and by a station's IMultiPoints::Add, Remove and
// put_Coordinate only.
//
// Failures set the thread's error info with the source "STATIONS" (collection) or "STATION"
// (station, multi-points), except the index failures of Item, Remove and MoveToEnd, which
// return their code without error info. No locks: one thread at a time per object.

#include "interfaces/routing/StationObjectInterfaces.h"
#include "platform/com/ComObject.h"
#include "platform/com/DualInterface.h"
#include "platform/com/ServerModule.h"
#include "routing/base/Station.h"

#include <atomic>
#include <memory>
#include <span>
#include <vector>

class StationsChangeSink {
public:
    virtual void OnStationsChanged() = 0;

protected:
    ~StationsChangeSink() = default;
};

// The link from a collection and the stations it made to their sink; cut, it calls nothing.
class StationsChangeLink {
public:
    explicit StationsChangeLink(StationsChangeSink* sink) noexcept : m_sink(sink) {}
    void Notify() const {
        if (StationsChangeSink* sink = m_sink.load()) {
            sink->OnStationsChanged();
        }
    }
    void Cut() noexcept { m_sink = nullptr; }

private:
    std::atomic<StationsChangeSink*> m_sink;
};

class CStation final
    : public ComObject<CStation, DualInterface<IStation3>, DualInterface<IMultiPoints>> {
public:
    CStation();
    ~CStation() override;
    CStation(const CStation&) = delete;
    CStation& operator=(const CStation&) = delete;

    // The wrapped record, for the collection and the routing module's own code.
    tStation& Record() noexcept { return m_Station; }
    const tStation& Record() const noexcept { return m_Station; }
    void SetSink(std::shared_ptr<const StationsChangeLink> link) noexcept {
        m_Link = std::move(link);
    }
    // The station's position, both coordinates at once.
    void GetPosition(LONG& x, LONG& y) const noexcept;

    // IStation, IStation2, IStation3
    HRESULT get_Description(BSTR* text) noexcept override;
    HRESULT put_Description(BSTR text) noexcept override;
    HRESULT get_XCoord(LONG* x) noexcept override;
    HRESULT put_XCoord(LONG x) noexcept override;
    HRESULT get_YCoord(LONG* y) noexcept override;
    HRESULT put_YCoord(LONG y) noexcept override;
    HRESULT MakeVariant(VARIANT* station) noexcept override;
    HRESULT get_SegmentID(LONGLONG* id) noexcept override;
    HRESULT put_SegmentID(LONGLONG id) noexcept override;
    HRESULT get_NodeID(LONG* id) noexcept override;
    HRESULT put_NodeID(LONG id) noexcept override;
    HRESULT get_Comment(BSTR* text) noexcept override;
    HRESULT put_Comment(BSTR text) noexcept override;
    HRESULT get_Buffer(LONG* buffer) noexcept override;
    HRESULT put_Buffer(LONG buffer) noexcept override;
    HRESULT get_MultiPoints(IMultiPoints** points) noexcept override;
    HRESULT get_linkType(ELinkType* linkType) noexcept override;
    HRESULT put_linkType(ELinkType linkType) noexcept override;

    // IMultiPoints
    HRESULT get_Count(LONG* count) noexcept override;
    HRESULT Add(LONG x, LONG y) noexcept override;
    HRESULT Remove(LONG index) noexcept override;
    HRESULT Clear() noexcept override;
    HRESULT get_Coordinate(LONG index, LONG* x, LONG* y) noexcept override;
    HRESULT put_Coordinate(LONG index, LONG x, LONG y) noexcept override;
    HRESULT put_LinkType(LONG index, ELinkType linkType) noexcept override;
    HRESULT get_LinkType(LONG index, ELinkType* linkType) noexcept override;

protected:
    std::span<const DispatchName> DispatchNames(const IStation3* tag) const noexcept override;
    HRESULT DispatchInvoke(const IStation3* tag, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override;
    std::span<const DispatchName> DispatchNames(const IMultiPoints* tag) const noexcept override;
    HRESULT DispatchInvoke(const IMultiPoints* tag, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override;

private:
    tMultiPoint& PointAt(LONG index);
    void Notify() const;

    tStation m_Station;
    std::shared_ptr<const StationsChangeLink> m_Link; // of the collection that made it
};

class CStations final : public ComObject<CStations, DualInterface<IStations>> {
public:
    CStations();
    ~CStations() override;
    CStations(const CStations&) = delete;
    CStations& operator=(const CStations&) = delete;

    // Sets the sink (null: none), cutting the link of the previous one for the collection and
    // every station it made.
    void SetSink(StationsChangeSink* sink);

    HRESULT get_Count(LONG* count) noexcept override;
    HRESULT get_Item(VARIANT index, IStation** station) noexcept override;
    HRESULT get__NewEnum(IUnknown** enumerator) noexcept override;
    HRESULT Add(LONG x, LONG y, BSTR Description) noexcept override;
    HRESULT Remove(VARIANT index) noexcept override;
    HRESULT Clear() noexcept override;
    HRESULT MakeVariant(VARIANT* stations) noexcept override;
    HRESULT MoveToEnd(VARIANT station) noexcept override;

protected:
    std::span<const DispatchName> DispatchNames(const IStations* tag) const noexcept override;
    HRESULT DispatchInvoke(const IStations* tag, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override;

private:
    // The position that index names, or -1 (see the interface's header).
    int32_t Find(const VARIANT& index) const noexcept;
    void Notify() const;

    std::vector<ComPtr<IStation>> m_Stations;
    std::shared_ptr<StationsChangeLink> m_Link; // to the sink, shared with the stations made
};

// The class table rows of the two creatable classes (apartment threaded), for the routing
// module's class table.
std::span<const ClassEntry> StationClassEntries() noexcept;
