#pragma once
// The published interfaces of a route object, in slot order: IRoute, IRoute2 and IRoute3.
// A route is also a route options object (interfaces/routing/RouteOptionsInterfaces.h).
//
// GetIdentifingString hands out a new string that the caller frees (a null string for a
// route without name); IsRouteIdentical answers S_OK when both routes have the same
// identifying string (case counts), S_FALSE when not, E_FAIL for a null argument or an
// object that is no route. Any thread may call.

#include "platform/base/Rect.h"
#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

inline constexpr IID IID_IRoute = MakeGuid("A7C902F6-5C2A-4F7A-A8C2-D19F8E21336D");
inline constexpr IID IID_IRoute2 = MakeGuid("CE5A92FF-C455-4287-ACFE-FCDB3EE41A62");
inline constexpr IID IID_IRoute3 = MakeGuid("E828833E-B721-49FD-86E6-D59F66CC3A1D");

class IRoute : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IRoute;
    using Base = IUnknown;

    virtual HRESULT IsDataInRect(RECT updateRect) = 0;
    virtual HRESULT GetRouteLineData(RECT updateRect, LONG* alternatives, LONG* flags,
                                     VARIANT* data) = 0;
    virtual HRESULT GetPointsOfStations(POINT* points, LONG* count, LONG size) = 0;
    virtual HRESULT GetSurroundingRect(INT alternative, RECT* rect) = 0;

protected:
    ~IRoute() = default;
};

class IRoute2 : public IRoute {
public:
    static constexpr const IID& kIid = IID_IRoute2;
    using Base = IRoute;

    virtual HRESULT IsDataInRouteOrCorridorRect(RECT updateRect) = 0;

protected:
    ~IRoute2() = default;
};

class IRoute3 : public IRoute2 {
public:
    static constexpr const IID& kIid = IID_IRoute3;
    using Base = IRoute2;

    virtual HRESULT GetIdentifingString(BSTR* pIdStr) = 0;
    virtual HRESULT IsRouteIdentical(IUnknown* piRoute) = 0;
    virtual HRESULT GetDurationAndDistance(VARIANT* result) = 0;

protected:
    ~IRoute3() = default;
};
