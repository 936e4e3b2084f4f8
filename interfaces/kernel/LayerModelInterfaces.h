#pragma once
// The kernel's town and street layer models as other modules call them: the town model's link
// to the street model and its description of a map position (ITownModel, ITownModel2), the
// street model's link to the road editor (IStreetModel) and the end points of a street segment
// (ISegmentProvider), which the routing module and the road editor ask for. Slot order is a
// binary contract: never reorder.
//
// Every method returns an HRESULT. An out interface or BSTR belongs to the caller afterwards;
// an in interface stays the caller's (the model adds its own reference where it keeps it).
// Points are map units (Mercator).

#include "interfaces/kernel/GeoInterfaces.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/roadeditor/NetStateInterfaces.h"

inline constexpr CLSID CLSID_StreetModel = MakeGuid("E1FB1E25-9EFB-4D84-B9E1-4C55D887DC69");
// The layer model of one area sub-layer of a map (water, woodland, borders, ...).
inline constexpr CLSID CLSID_PolylineModel = MakeGuid("3BBAFDF6-CF79-422D-85A8-B737555A5BF6");
inline constexpr IID IID_ITownModel = MakeGuid("31EAAAE0-2BB2-4C00-B59A-A39BCBF9F7C9");
inline constexpr IID IID_ITownModel2 = MakeGuid("C133F1F0-C1B0-4208-8EA9-2772E320CD3B");
inline constexpr IID IID_IStreetModel = MakeGuid("1B9F4D42-C892-42BF-928B-F1FD3E63B84D");
inline constexpr IID IID_ISegmentProvider = MakeGuid("4A6C1CF7-1AD7-4208-AF7C-937238230CDE");

// The direction of a point seen from a reference point.
enum ECompassDirection : int32_t {
    ecdNorth = 0,
    ecdNorthWest = 1,
    ecdWest = 2,
    ecdSouthWest = 3,
    ecdSouth = 4,
    ecdSouthEast = 5,
    ecdEast = 6,
    ecdNorthEast = 7,
    ecdExact = 8,
};

// The town model's search attributes (IGeoParameter::Attributes).
enum ETownQueryAttributes : int32_t {
    tqaNONE = 0,
    tqaFILLSEGMENTIDS = 1,
    tqaCOMPLETEPC = 2,
    tqaLIMITRESULT = 4,
    tqaSpeedupLess5Letters = 8,
    tqaOnlyPhoneticNotBinary = 16,
    tqaCitySearch = 32,
};

class ITownModel : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ITownModel;
    using Base = IUnknown;

    // The street model of the same map; null unlinks. A model without IStreetModel unlinks.
    virtual HRESULT put_StreetModel(ILayerModel* pVal) = 0;
    // The linked street model (null when none); E_POINTER for a null pVal.
    virtual HRESULT get_StreetModel(ILayerModel** pVal) = 0;

protected:
    ~ITownModel() = default;
};

class ITownModel2 : public ITownModel {
public:
    static constexpr const IID& kIid = IID_ITownModel2;
    using Base = ITownModel;

    // The nearest town and street of a position. S_FALSE with every output unchanged when no
    // street model is linked or no town is found; S_OK otherwise (the street outputs are
    // filled only when a street was found).
    virtual HRESULT get_LocationDescription(POINT searchPt, LONG DetailLevelTown,
                                            LONG DetailLevelStreet, LONG* pDistanceTown,
                                            ECompassDirection* pDirectionTown, BSTR* pPostCode,
                                            BSTR* pMainLocation, BSTR* pSubLocation,
                                            BSTR* pCountryIDTown, POINT* pRefTownPt,
                                            LONG* pDistanceStreet,
                                            ECompassDirection* pDirectionStreet, BSTR* pStreet,
                                            BSTR* pCountryIDStreet, POINT* pRefStreetPt) = 0;

protected:
    ~ITownModel2() = default;
};

class IStreetModel : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IStreetModel;
    using Base = IUnknown;

    // The linked network state with a new reference, or null.
    virtual HRESULT get_NetState(INetState** pVal) = 0;
    // Holds another network state (E_INVALIDARG for null).
    virtual HRESULT put_NetState(IUnknown* newVal) = 0;
    // -1 while a network state is linked, else 0.
    virtual HRESULT get_RoadEditorEnabled(BOOL* pVal) = 0;
    virtual HRESULT put_RoadEditorEnabled(BOOL newVal) = 0;
    virtual HRESULT GetRelativePoint(LONG lHighSegmentID, LONG lLowSegmentID, LONG lPromille,
                                     LONG lFlags, POINT* point) = 0;

protected:
    ~IStreetModel() = default;
};

class ISegmentProvider : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ISegmentProvider;
    using Base = IUnknown;

    // The first and last point of a street segment.
    virtual HRESULT GetSegmentCoordinates(LONG segmentIDHi, LONG segmentIDLo, POINT* fromCoord,
                                          POINT* toCoord) = 0;

protected:
    ~ISegmentProvider() = default;
};
