#pragma once
// The transform object: conversions of points between a view's pixels, the map's logical
// coordinates (Mercator metres) and the geographic and projected formats of the coordinate
// library. Map views, layer views, interactors and other modules call it; slot order is a
// binary contract: never reorder.

#include "interfaces/map/MapInterfaces.h"

inline constexpr CLSID CLSID_Transform = MakeGuid("81F2F88E-5A97-4E63-BD78-431629491E7C");
inline constexpr IID IID_ITransform2 = MakeGuid("3C6E5A3E-1B0F-4E0B-9D0B-2B7C6F4E8A21");
inline constexpr IID IID_ITransform3 = MakeGuid("7D9B3E52-4C61-4F7A-8E2D-5A1C9B0E6F34");
inline constexpr IID IID__IInternTransform = MakeGuid("F271533C-CEF4-4E04-BB8A-3370E61E7FB9");

// Only navCHECK is honoured by the transform: validate and report, change nothing.
inline constexpr ENavigateFlags navCHECK = static_cast<ENavigateFlags>(1);

class ITransform2 : public ITransform {
public:
    static constexpr const IID& kIid = IID_ITransform2;
    using Base = ITransform;

    virtual HRESULT Distance(POINT first, POINT second, double* metres) = 0;

protected:
    ~ITransform2() = default;
};

class ITransform3 : public ITransform2 {
public:
    static constexpr const IID& kIid = IID_ITransform3;
    using Base = ITransform2;

    // points: count (x, y) pairs.
    virtual HRESULT DoubleTrans(ECoordFormat from, ECoordFormat to, double* points, LONG count) = 0;
    virtual HRESULT DoubleShrinkTrans(ECoordFormat from, ECoordFormat to, double* points,
                                      LONG* count) = 0;
    virtual HRESULT Angle(POINT first, POINT second, double* angle) = 0;

protected:
    ~ITransform3() = default;
};

class _IInternTransform : public IUnknown {
public:
    static constexpr const IID& kIid = IID__IInternTransform;
    using Base = IUnknown;

    // The logical rectangle exactly as last set.
    virtual HRESULT get_OriginalLogicalRect(RECT* pVal) = 0;

protected:
    ~_IInternTransform() = default;
};
