#pragma once
// The map view's quick-info label as the second step of its interface chain: the texts that
// layers register while painting, the pause before a hover text shows, and a text the host
// or an interactor shows at a point (Draw, priority over hover texts) and hides again
// (Undraw). Slot order is a binary contract: never reorder.

#include "interfaces/map/MapInterfaces.h"

inline constexpr IID IID_IQuickInfo2 = MakeGuid("520F53C5-11BA-4683-AD96-4C7470FC0658");

// Where the label's box stands relative to its point.
enum EQuickInfoAlign : int32_t {
    qiaUPPERLEFT = 0,
    qiaUPPERRIGHT = 1,
    qiaLOWERLEFT = 2,
    qiaLOWERRIGHT = 3,
    qiaMID = 4,
};

class IQuickInfo2 : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IQuickInfo2;
    using Base = IUnknown;

    virtual HRESULT InsertQuickInfo(POINT point, BSTR info) = 0;
    virtual HRESULT get_QuickInfoElapseTime(LONG* pVal) = 0;
    virtual HRESULT put_QuickInfoElapseTime(LONG newVal) = 0;
    virtual HRESULT Draw(POINT point, BSTR info, EQuickInfoAlign align) = 0;
    virtual HRESULT Undraw() = 0;
    virtual HRESULT put_BkColor(ULONG newVal) = 0;
    virtual HRESULT get_BkColor(ULONG* pVal) = 0;
    virtual HRESULT put_TextColor(ULONG newVal) = 0;
    virtual HRESULT get_TextColor(ULONG* pVal) = 0;

protected:
    ~IQuickInfo2() = default;
};
