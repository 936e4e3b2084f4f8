#pragma once
// The scroll interactor's interface: the border bands along the window's edges that scroll
// the map when clicked, their width and how they are painted. Slot order is a binary
// contract: never reorder. Setters answer S_FALSE when the value is unchanged.

#include "interfaces/map/MapViewInterfaces.h"

inline constexpr IID IID_IScrollInteractor = MakeGuid("FE01B032-B961-4757-9A98-1DF8B0C3D9AE");
// The property page the scroll interactor lists.
inline constexpr CLSID CLSID_InteractorScrollPropertyPage =
    MakeGuid("C59F7F4B-09E7-4E9E-82A8-BD431BD505C3");

// How the border bands are painted: a dot pattern (BorderBitmap), one of six hatches in the
// border colour, or not at all.
enum EBorderPattern : int32_t {
    bpBITMAP = 0,
    bpHORIZONTAL = 3,
    bpVERTICAL = 4,
    bpBDIAGONAL = 5,
    bpFDIAGONAL = 6,
    bpCROSS = 7,
    bpDIAGCROSS = 8,
    bpNONE = 9,
};

class IScrollInteractor : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IScrollInteractor;
    using Base = IUnknown;

    virtual HRESULT get_BorderExtension(LONG* pVal) = 0;
    virtual HRESULT put_BorderExtension(LONG newVal) = 0;
    virtual HRESULT get_BorderPattern(EBorderPattern* pVal) = 0;
    virtual HRESULT put_BorderPattern(EBorderPattern newVal) = 0;
    // The dot pattern's name in upper case: "HEAVY", "LIGHT", anything else the medium one.
    virtual HRESULT get_BorderBitmap(BSTR* pVal) = 0;
    virtual HRESULT put_BorderBitmap(BSTR newVal) = 0;
    // The hatch colour, an OLE colour; read back translated to a colour reference.
    virtual HRESULT get_BorderColor(ULONG* pVal) = 0;
    virtual HRESULT put_BorderColor(ULONG newVal) = 0;

protected:
    ~IScrollInteractor() = default;
};
