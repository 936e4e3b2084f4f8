#pragma once
// The corridor object's interfaces: a host registers address-monitor layers (as ILayerCommando
// references) at a CorridorObject, sets how far from a route and how the finds are thinned,
// and the route lister hands it the points of a route in Scan. Progress goes out through the
// object's IProgressCtrl connection point. Slot order is a binary contract: never reorder.

#include "interfaces/map/MapInterfaces.h"
#include "interfaces/routing/RouteOptionsInterfaces.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

#include <cstdint>

inline constexpr CLSID CLSID_CorridorObject = MakeGuid("9A3AEFD8-D5A0-4E0B-86C3-CFEB8C550B07");
inline constexpr IID IID_ICorridorObject = MakeGuid("99618998-48CB-4810-80B1-15AADE7096C8");
inline constexpr IID IID_ICorridorObject2 = MakeGuid("7D41B4C1-E68D-41D3-ABED-41F9380CDB87");
inline constexpr IID IID_ICorridorObject3 = MakeGuid("2B8D6DAC-09F1-4242-8422-8C578133E736");

// How the finds of a layer are thinned. Scan knows 2 and 3; every other value keeps every find.
enum ECorridorSearchMode : int32_t {
    ecsmAllObjects = 1,
    ecsmNearestObject = 2,
    ecsmNeaestObjectOfEachLayer = 3,
    ecsmNearestObjectOfEachLayer = 3,
    ecsmNearestToRest = 16,
    ecsmDetourDistance = 48,
};

// EEvaluation (RouteOptionsInterfaces.h) selects what the result fields 5 and 6 carry and
// whether the ends of the route are trimmed.

// Codes of the corridor object, returned as they are.
inline constexpr HRESULT kCorridorCannotCombine = -3001; // global and per-layer registrations
inline constexpr HRESULT kCorridorBusy = -3002;          // a Scan is running

class ICorridorObject : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ICorridorObject;
    using Base = IUnknown;

    virtual HRESULT InsertLayerCommando(ILayerCommando* layer) = 0;
    virtual HRESULT RemoveLayerCommando(ILayerCommando* layer) = 0;
    // pointsToScan: [1..2][1..n] x, y in map units; *found: one element per point (see
    // CCorridorObject).
    virtual HRESULT Scan(VARIANT pointsToScan, VARIANT* found) = 0;
    virtual HRESULT put_SearchMode(ECorridorSearchMode mode) = 0;
    virtual HRESULT get_SearchMode(ECorridorSearchMode* mode) = 0;
    virtual HRESULT put_MaxDistance(LONG distance) = 0;
    virtual HRESULT get_MaxDistance(LONG* distance) = 0;

protected:
    ~ICorridorObject() = default;
};

class ICorridorObject2 : public ICorridorObject {
public:
    static constexpr const IID& kIid = IID_ICorridorObject2;
    using Base = ICorridorObject;

    virtual HRESULT InsertLayerCommandoExt(ILayerCommando* layer, ECorridorSearchMode mode,
                                           LONG distance) = 0;
    virtual HRESULT put_SearchModeExt(ILayerCommando* layer, ECorridorSearchMode mode) = 0;
    virtual HRESULT get_SearchModeExt(ILayerCommando* layer, ECorridorSearchMode* mode) = 0;
    virtual HRESULT put_MaxDistanceExt(ILayerCommando* layer, LONG distance) = 0;
    virtual HRESULT get_MaxDistanceExt(ILayerCommando* layer, LONG* distance) = 0;
    virtual HRESULT put_EvaluationFlag(EEvaluation flag) = 0;

protected:
    ~ICorridorObject2() = default;
};

class ICorridorObject3 : public ICorridorObject2 {
public:
    static constexpr const IID& kIid = IID_ICorridorObject3;
    using Base = ICorridorObject2;

    virtual HRESULT put_LanguageID(USHORT language) = 0;

protected:
    ~ICorridorObject3() = default;
};
