#pragma once
// CCorridorObject: the CorridorObject component. It finds the objects of address-monitor
// layers that lie near a route: for every route point of Scan it asks each registered layer
// (IAMModel3::CorridorSearchExt) for the objects in a square around the point, keeps those
// within the maximal distance, thins them by the search mode and answers them per route point.
//
// Registration decides the mode: InsertLayerCommando registrations use the global search mode
// and maximal distance; the first InsertLayerCommandoExt switches to the per-layer mode, in
// which every layer carries its own mode and distance, until the list is empty again. The two
// kinds cannot be mixed (-3001). A distance whose squares reach past the map's integer
// coordinates searches up to the ends of their range.
//
// Answer of Scan: a one-dimensional array of variants from 1 with one element per route point,
// empty or a [1..k][1..6] array: 1 distance, 2 visible layer name + ", " + description, 3 x,
// 4 y, 5 key (or the additional text with EvaluationFlag 3) + "," + layer name, 6 the
// additional text with EvaluationFlag 2.
//
// Progress goes to the IProgressCtrl sinks with the task text "%8"; a sink that answers
// VARIANT_FALSE ends the scan at its next progress step with -777. Every scan that sent
// progress ends with -1.
//
// Threads: the object belongs to the thread that uses it; its lists have no lock. Sinks may
// call back during Scan: the busy mark turns the guarded setters away with -3002.

#include "interfaces/addressmonitor/AddressMonitorInterfaces.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/routing/CorridorInterfaces.h"
#include "platform/com/ComObject.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/ErrorInfo.h"

#include <cstdint>
#include <string>
#include <vector>

class ITransform2;

namespace rtg {

// One found object as the scan keeps it.
struct CorridorElement {
    int32_t key = 0;
    int32_t distance = 0;
    std::u16string description;
    int32_t position = 0; // scan position: 0 for the first route point
    int32_t x = 0;
    int32_t y = 0;
    std::u16string additional;
    ComPtr<ILayerCommando> layer;
};

class CCorridorObject final : public ComObject<CCorridorObject, ICorridorObject3,
                                               IConnectionPointContainer, ISupportErrorInfo> {
public:
    CCorridorObject();
    ~CCorridorObject() override;
    CCorridorObject(const CCorridorObject&) = delete;
    CCorridorObject& operator=(const CCorridorObject&) = delete;

    // ICorridorObject
    HRESULT InsertLayerCommando(ILayerCommando* layer) override;
    HRESULT RemoveLayerCommando(ILayerCommando* layer) override;
    HRESULT Scan(VARIANT pointsToScan, VARIANT* found) override;
    HRESULT put_SearchMode(ECorridorSearchMode mode) override;
    HRESULT get_SearchMode(ECorridorSearchMode* mode) override;
    HRESULT put_MaxDistance(LONG distance) override;
    HRESULT get_MaxDistance(LONG* distance) override;
    // ICorridorObject2
    HRESULT InsertLayerCommandoExt(ILayerCommando* layer, ECorridorSearchMode mode,
                                   LONG distance) override;
    HRESULT put_SearchModeExt(ILayerCommando* layer, ECorridorSearchMode mode) override;
    HRESULT get_SearchModeExt(ILayerCommando* layer, ECorridorSearchMode* mode) override;
    HRESULT put_MaxDistanceExt(ILayerCommando* layer, LONG distance) override;
    HRESULT get_MaxDistanceExt(ILayerCommando* layer, LONG* distance) override;
    HRESULT put_EvaluationFlag(EEvaluation flag) override;
    // ICorridorObject3
    HRESULT put_LanguageID(USHORT language) override;
    // IConnectionPointContainer: IProgressCtrl only.
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;
    // ISupportErrorInfo: S_OK for ICorridorObject only.
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    // The half side of the square around a point at latitude (hundred-thousandths of a
    // degree) for the distance: in per-layer mode from the full latitude, in the global mode
    // from the latitude cut to whole degrees.
    static int32_t HalfSide(int32_t latitude, int32_t distance, bool perLayer) noexcept;

private:
    struct LayerEntry {
        ComPtr<ILayerCommando> layer;
        ComPtr<IUnknown> identity;
        int32_t mode = ecsmNearestObject;
        int32_t distance = 0;
    };
    struct Point {
        int32_t x = 0;
        int32_t y = 0;
    };
    class ScanRun;

    LayerEntry* FindEntry(ILayerCommando* layer);
    HRESULT RunScan(VARIANT& points, VARIANT* found);
    // Fills rows ([1..count][1..6], made here) with the sorted results of the scan position
    // from cursor on; the number of objects taken.
    int32_t FillPoint(VARIANT& rows, int32_t position, int32_t count, size_t& cursor);
    void InsertCorridorElement(CorridorElement element, int32_t limit);
    void TrimEnds(const std::vector<Point>& points, const std::vector<int32_t>& starts,
                  const std::vector<int32_t>& ends);
    // Sends value to the sinks when it is above the last value sent (-1 always); false when a
    // sink asked to stop.
    bool Progress(int32_t value);

    std::vector<LayerEntry> m_entries;
    int32_t m_searchMode = ecsmNeaestObjectOfEachLayer;
    int32_t m_maxDistance = 0;
    int32_t m_evaluationFlag = eevStandard;
    USHORT m_languageID = 0xFFFF;
    bool m_perLayer = false;
    bool m_busy = false;
    std::vector<CorridorElement> m_results;
    std::vector<int32_t> m_pointCounts;
    int32_t m_lastProgress = -1;
    bool m_proceed = true;

    ConnectionPoint m_progress;
    ConnectionPoints m_connectionPoints;
};

} // namespace rtg
