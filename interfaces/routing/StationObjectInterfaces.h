#pragma once
// The routing type library's station objects: the Stations collection, a station and its
// multi-points, all dual (IDispatch by the member ids noted). Class ids and program ids of
// the two creatable classes are here too.
//
// IStations: Item, Remove and MoveToEnd take a 0-based position (VT_I2, VT_I4), a station's
// description (VT_BSTR, case counts) or the station itself (VT_DISPATCH); an index that names
// no station gives E_INVALIDARG (MoveToEnd: E_FAIL). MoveToEnd also takes an order array
// (VT_ARRAY | VT_I4 from 0, one element per station): the station at i moves to order[i].
// Returned interfaces carry a reference the caller releases; MakeVariant hands out a new
// array the caller clears. IMultiPoints positions count from 0; one outside the list gives
// E_INVALIDARG "invalid index". The objects take no locks: one thread at a time.

#include "interfaces/routing/StationInterfaces.h"
#include "platform/com/Dispatch.h"

inline constexpr CLSID CLSID_Stations = MakeGuid("E6E9E902-B5C5-49F4-A527-A9E8B87996B3");
inline constexpr CLSID CLSID_station = MakeGuid("94BE1D50-4042-4195-BE3C-E5AF4767ED71");
inline constexpr const char16_t* kStationsProgId = u"Cartavion5.Routing.StationsObject";
inline constexpr const char16_t* kStationsVersionedProgId = u"Cartavion5.Routing.StationsObject.1";
inline constexpr const char16_t* kStationProgId = u"Cartavion5.Routing.Station";
inline constexpr const char16_t* kStationVersionedProgId = u"Cartavion5.Routing.Station.1";

inline constexpr IID IID_IStations = MakeGuid("FBBFB985-AB63-48EF-8CF7-DDF88E0CEE6C");
inline constexpr IID IID_IStation = MakeGuid("8138B454-8626-4571-BD6D-808287731DBC");
inline constexpr IID IID_IStation2 = MakeGuid("F6C8D547-A587-40B1-B47B-43F404C5D09E");
inline constexpr IID IID_IStation3 = MakeGuid("58777886-B8AF-451E-9266-02964AE751DD");
inline constexpr IID IID_IMultiPoints = MakeGuid("1077AD6E-4BDD-4F2D-A897-499B7BF4BA6C");

// Member ids shared by the collection and the multi-points.
inline constexpr DISPID kDispidCount = 0x60020000;

class IMultiPoints : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IMultiPoints;
    using Base = IDispatch;

    virtual HRESULT get_Count(LONG* count) = 0;                        // 0x60020000
    virtual HRESULT Add(LONG x, LONG y) = 0;                           // 1
    virtual HRESULT Remove(LONG index) = 0;                            // 2
    virtual HRESULT Clear() = 0;                                       // 3
    virtual HRESULT get_Coordinate(LONG index, LONG* x, LONG* y) = 0;  // 4
    virtual HRESULT put_Coordinate(LONG index, LONG x, LONG y) = 0;    // 5
    virtual HRESULT put_LinkType(LONG index, ELinkType linkType) = 0;  // 6
    virtual HRESULT get_LinkType(LONG index, ELinkType* linkType) = 0; // 7

protected:
    ~IMultiPoints() = default;
};

class IStation : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IStation;
    using Base = IDispatch;

    virtual HRESULT get_Description(BSTR* text) = 0; // 1
    virtual HRESULT put_Description(BSTR text) = 0;
    virtual HRESULT get_XCoord(LONG* x) = 0; // 2
    virtual HRESULT put_XCoord(LONG x) = 0;
    virtual HRESULT get_YCoord(LONG* y) = 0; // 3
    virtual HRESULT put_YCoord(LONG y) = 0;
    virtual HRESULT MakeVariant(VARIANT* station) = 0; // 4
    virtual HRESULT get_SegmentID(LONGLONG* id) = 0;   // 5
    virtual HRESULT put_SegmentID(LONGLONG id) = 0;
    virtual HRESULT get_NodeID(LONG* id) = 0; // 6
    virtual HRESULT put_NodeID(LONG id) = 0;
    virtual HRESULT get_Comment(BSTR* text) = 0; // 7
    virtual HRESULT put_Comment(BSTR text) = 0;
    virtual HRESULT get_Buffer(LONG* buffer) = 0; // 8
    virtual HRESULT put_Buffer(LONG buffer) = 0;

protected:
    ~IStation() = default;
};

class IStation2 : public IStation {
public:
    static constexpr const IID& kIid = IID_IStation2;
    using Base = IStation;

    virtual HRESULT get_MultiPoints(IMultiPoints** points) = 0; // 9

protected:
    ~IStation2() = default;
};

class IStation3 : public IStation2 {
public:
    static constexpr const IID& kIid = IID_IStation3;
    using Base = IStation2;

    virtual HRESULT get_linkType(ELinkType* linkType) = 0; // 10
    virtual HRESULT put_linkType(ELinkType linkType) = 0;

protected:
    ~IStation3() = default;
};

class IStations : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IStations;
    using Base = IDispatch;

    virtual HRESULT get_Count(LONG* count) = 0;                      // 0x60020000
    virtual HRESULT get_Item(VARIANT index, IStation** station) = 0; // 0 (default member)
    virtual HRESULT get__NewEnum(IUnknown** enumerator) = 0;         // -4
    virtual HRESULT Add(LONG x, LONG y, BSTR Description) = 0;       // 1
    virtual HRESULT Remove(VARIANT index) = 0;                       // 2
    virtual HRESULT Clear() = 0;                                     // 3
    virtual HRESULT MakeVariant(VARIANT* stations) = 0;              // 4
    virtual HRESULT MoveToEnd(VARIANT station) = 0;                  // 5

protected:
    ~IStations() = default;
};
