#pragma once
// The map view's quick info: the small text box shown near the mouse pointer when it rests
// over the map. Layer views register texts at pixel points while they paint (IQuickInfo,
// IQuickInfo3), the host shows a text of its own at a point (IQuickInfo2) and keeps static
// texts at map positions (IQuickInfo4). One interface chain; slot order is a binary contract:
// never reorder.
//
// Points of InsertQuickInfo, InsertDynamicQuickInfo and Draw are client pixels of the view's
// window; points of the static entries are map units. Every method answers E_FAIL on a failure
// inside it; the other answers are given with each method.

#include "platform/base/Rect.h"
#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"

#include <cstdint>

inline constexpr IID IID_IQuickInfo = MakeGuid("E35E5128-167A-46B3-BF30-02D0BBDB6556");
inline constexpr IID IID_IQuickInfo2 = MakeGuid("520F53C5-11BA-4683-AD96-4C7470FC0658");
inline constexpr IID IID_IQuickInfo3 = MakeGuid("C578968F-2D9F-4930-9118-1E761D90F9F7");
inline constexpr IID IID_IQuickInfo4 = MakeGuid("72AEFEFE-CAC6-486F-A7BB-D623CE23D6B8");

// Where the box lies relative to the point: the point is the box's upper left corner, upper
// right corner, and so on.
enum EQuickInfoAlign : int32_t {
    qiaUPPERLEFT = 0,
    qiaUPPERRIGHT = 1,
    qiaLOWERLEFT = 2,
    qiaLOWERRIGHT = 3,
    qiaMID = 4,
};

class IQuickInfo : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IQuickInfo;
    using Base = IUnknown;

    // Only while the view paints its layers (a layer view's Paint), else E_ABORT; E_ABORT when
    // quick info is off or the repaint already holds 3000 texts; S_FALSE for an empty text.
    virtual HRESULT InsertQuickInfo(POINT point, BSTR info) = 0;
    // How long the pointer rests before the quick info shows, in milliseconds; a negative
    // value is stored as 0.
    virtual HRESULT get_QuickInfoElapseTime(LONG* pVal) = 0;
    virtual HRESULT put_QuickInfoElapseTime(LONG newVal) = 0;

protected:
    ~IQuickInfo() = default;
};

class IQuickInfo2 : public IQuickInfo {
public:
    static constexpr const IID& kIid = IID_IQuickInfo2;
    using Base = IQuickInfo;

    // Shows the text at the point; it replaces a hover text, and a hover never hides it.
    virtual HRESULT Draw(POINT point, BSTR info, EQuickInfoAlign align) = 0;
    // Hides what Draw or the hover shows.
    virtual HRESULT Undraw() = 0;
    // The box's colours; the setters answer S_FALSE when the colour is unchanged.
    virtual HRESULT put_BkColor(ULONG newVal) = 0;
    virtual HRESULT get_BkColor(ULONG* pVal) = 0;
    virtual HRESULT put_TextColor(ULONG newVal) = 0;
    virtual HRESULT get_TextColor(ULONG* pVal) = 0;

protected:
    ~IQuickInfo2() = default;
};

class IQuickInfo3 : public IQuickInfo2 {
public:
    static constexpr const IID& kIid = IID_IQuickInfo3;
    using Base = IQuickInfo2;

    // Only while the view paints its overlays (an overlay's Paint) and quick info is on, else
    // E_ABORT; E_ABORT when the overlays already registered 3000 texts; S_FALSE for an empty
    // text.
    virtual HRESULT InsertDynamicQuickInfo(POINT point, BSTR info) = 0;

protected:
    ~IQuickInfo3() = default;
};

class IQuickInfo4 : public IQuickInfo3 {
public:
    static constexpr const IID& kIid = IID_IQuickInfo4;
    using Base = IQuickInfo3;

    // A text at a map position, shown from the next full repaint on. ID -1 takes the largest
    // ID plus 1 (0 for the first); an ID in use answers E_INVALIDARG; an empty text S_FALSE.
    virtual HRESULT InsertStaticQuickInfo(LONG ID, POINT point, BSTR info) = 0;
    // E_INVALIDARG when no entry has the ID.
    virtual HRESULT RemoveStaticQuickInfo(LONG ID) = 0;
    virtual HRESULT RemoveAllStaticQuickInfo() = 0;
    // The entry's point and a copy of its text, owned by the caller; E_INVALIDARG when no
    // entry has the ID.
    virtual HRESULT GetStaticQuickInfo(LONG ID, POINT* point, BSTR* info) = 0;

protected:
    ~IQuickInfo4() = default;
};
