#pragma once
// Property pages: ISpecifyPropertyPages (an object names the page classes that edit it),
// IPropertyPage (one page working on a set of objects inside a frame) and IPropertyPageSite
// (the frame's side, which a page tells of its dirty state).

#include "platform/base/Rect.h"
#include "platform/com/Unknown.h"
#include "platform/sync/BaseTypes.h"

struct MSG;

inline constexpr IID IID_ISpecifyPropertyPages = MakeGuid("B196B28B-BAB4-101A-B69C-00AA00341D07");
inline constexpr IID IID_IPropertyPage = MakeGuid("B196B28D-BAB4-101A-B69C-00AA00341D07");
inline constexpr IID IID_IPropertyPageSite = MakeGuid("B196B290-BAB4-101A-B69C-00AA00341D07");

// A counted array of class identifiers; pElems comes from CoTaskMemAlloc and the receiver
// frees it.
struct CAUUID {
    ULONG cElems;
    GUID* pElems;
};

// What a page tells its frame about itself; the texts come from CoTaskMemAlloc.
struct PROPPAGEINFO {
    ULONG cb;
    LPOLESTR pszTitle;
    SIZE size;
    LPOLESTR pszDocString;
    LPOLESTR pszHelpFile;
    DWORD dwHelpContext;
};

// The status bits of IPropertyPageSite::OnStatusChange.
inline constexpr DWORD PROPPAGESTATUS_DIRTY = 0x1;
inline constexpr DWORD PROPPAGESTATUS_VALIDATE = 0x2;
inline constexpr DWORD PROPPAGESTATUS_CLEAN = 0x4;

class ISpecifyPropertyPages : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ISpecifyPropertyPages;
    using Base = IUnknown;

    virtual HRESULT GetPages(CAUUID* pPages) = 0;

protected:
    ~ISpecifyPropertyPages() = default;
};

class IPropertyPageSite : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IPropertyPageSite;
    using Base = IUnknown;

    virtual HRESULT OnStatusChange(DWORD dwFlags) = 0;
    virtual HRESULT GetLocaleID(LCID* pLocaleID) = 0;
    virtual HRESULT GetPageContainer(IUnknown** ppUnk) = 0;
    virtual HRESULT TranslateAccelerator(MSG* pMsg) = 0;

protected:
    ~IPropertyPageSite() = default;
};

class IPropertyPage : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IPropertyPage;
    using Base = IUnknown;

    virtual HRESULT SetPageSite(IPropertyPageSite* pPageSite) = 0;
    virtual HRESULT Activate(HWND hWndParent, const RECT* pRect, BOOL bModal) = 0;
    virtual HRESULT Deactivate() = 0;
    virtual HRESULT GetPageInfo(PROPPAGEINFO* pPageInfo) = 0;
    virtual HRESULT SetObjects(ULONG cObjects, IUnknown** ppUnk) = 0;
    virtual HRESULT Show(UINT nCmdShow) = 0;
    virtual HRESULT Move(const RECT* pRect) = 0;
    virtual HRESULT IsPageDirty() = 0;
    virtual HRESULT Apply() = 0;
    virtual HRESULT Help(LPCOLESTR pszHelpDir) = 0;
    virtual HRESULT TranslateAccelerator(MSG* pMsg) = 0;

protected:
    ~IPropertyPage() = default;
};
