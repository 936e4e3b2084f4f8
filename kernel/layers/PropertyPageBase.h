#pragma once
// CPropertyPageBase: what every property page of the kernel shares. A page shows one dialog
// (a template table, platform/window/Dialog.h) and edits the first of its objects through the
// object's own interfaces: ReadObject fills the controls, WriteObject writes them back.
// PropertyPage<Derived> joins the base to the component root as the page's IPropertyPage.
//
// Protocol:
// - SetPageSite holds the site; a second site while one is held is E_UNEXPECTED; null releases.
// - SetObjects: E_POINTER for a null array of objects; (0, null) releases them all. Replaces the
//   objects held (one reference each).
// - GetPageInfo: E_POINTER for null; the title (task allocator; the caller frees it) and the
//   template's size in pixels; works before Activate.
// - Activate (E_POINTER for a null rectangle) makes the dialog as a child of the parent (the
//   extended style WS_EX_CONTROLPARENT, so that tabbing moves from the frame into the page),
//   fills the lists (OnInitPage) and loads the controls; Deactivate destroys the dialog with
//   whatever was typed and not applied. Show and Move answer E_UNEXPECTED while inactive.
// - BN_CLICKED, EN_CHANGE and CBN_SELCHANGE call OnControlChanged, whose default sets the dirty
//   flag to "loaded": a change while the controls are being filled never dirties the page, and
//   a dirty page turns clean then. The site hears each change of the flag once.
// - Apply: a clean page answers S_OK and writes nothing. Otherwise WriteObject, then the
//   controls are loaded again, then the page reports clean; S_OK, E_FAIL on a throw. An
//   inactive page has no controls: it reports clean and writes nothing.
// - Help fails (E_NOTIMPL, no help file); TranslateAccelerator answers S_FALSE.
//
// Threads: apartment-threaded; every call comes on the host's user-interface thread.

#include "common/bstr/ExtBSTR.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/PropertyPage.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/window/Dialog.h"

#include <vector>

class CPropertyPageBase {
public:
    // The font colour that PickFont neither offers nor takes back.
    static constexpr COLORREF kNoFontColor = static_cast<COLORREF>(-1);

    CPropertyPageBase(const DialogTemplate& dialog, const char16_t* title);
    virtual ~CPropertyPageBase();
    CPropertyPageBase(const CPropertyPageBase&) = delete;
    CPropertyPageBase& operator=(const CPropertyPageBase&) = delete;

    // The page's dialog while active, else null.
    HWND DialogWindow() const noexcept { return m_hwnd; }

    // Opens the colour chooser owned by `owner` at `color`, whose 16 custom colours are shades
    // of it (each channel + 4 i - 32, clamped); stores the chosen colour and answers TRUE on
    // OK, leaves `color` and answers FALSE on cancel.
    static BOOL ChooseShadedColor(HWND owner, COLORREF& color, DWORD flags);

protected:
    // Fills the controls from the object; writes the controls into it.
    virtual void ReadObject(IUnknown* object) = 0;
    virtual void WriteObject(IUnknown* object) = 0;
    // After the dialog was made: fills the lists, then LoadPage.
    virtual void OnInitPage();
    // A control changed (BN_CLICKED, EN_CHANGE, CBN_SELCHANGE).
    virtual void OnControlChanged(int code, int id, HWND control);
    // Messages of the dialog before the base handles them; true when handled.
    virtual bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam);

    void LoadPage();
    void SetDirty(bool dirty);
    bool Loaded() const noexcept { return m_loaded; }
    IUnknown* FirstObject() const noexcept;

    // Dialog item helpers; an unknown id does nothing and reads empty values.
    void CheckItem(int id, bool checked);
    bool IsItemChecked(int id) const;
    void EnableItem(int id, bool enabled);
    void AddComboText(int id, const char16_t* text);
    void SelectComboIndex(int id, int index); // no entry there: no selection
    int ComboIndex(int id) const;             // -1 without a selection
    ExtBSTR ItemText(int id) const;
    void SetItemText(int id, const ExtBSTR& text);
    double GetItemDouble(int id) const;       // 0 for an empty or non-numeric text
    void SetItemDouble(int id, double value); // "%.10g"
    int GetItemInt(int id) const;             // 0 for text that is no number
    void SetItemInt(int id, int value);
    // The colour chooser owned by the page's parent at `color`; the custom colours are
    // `custom` (16) or greys 255 - 16 i. On OK stores the colour and sets the dirty flag to
    // "loaded"; true on OK.
    bool PickColor(COLORREF& color, COLORREF* custom = nullptr);
    // The font chooser owned by the page's parent, starting at `font` (screen fonts, scalable
    // only, no script choice, no vertical fonts; TrueType only when asked). `color` (may be
    // null) is offered and taken back unless it is kNoFontColor. On OK stores the choice and sets
    // the dirty flag to "loaded"; true on OK.
    bool PickFont(LOGFONTW& font, bool trueTypeOnly = false, COLORREF* color = nullptr);
    // Keeps a scale pair in order when the user leaves one of its fields: when `leftField` is
    // `alwaysField` or `neverField` and the always scale is above the never scale, the other
    // field of the pair takes the text of the field left. True when `leftField` is of the pair.
    bool KeepScalePairInOrder(int leftField, int alwaysField, int neverField);
    // Appends the kernel's string resource `stringId` to combo box `id` (an empty entry when
    // the kernel has no such string).
    void AddStringResource(int id, UINT stringId);

    // IPropertyPage, for PropertyPage<Derived>.
    HRESULT DoSetPageSite(IPropertyPageSite* site);
    HRESULT DoActivate(HWND parent, const RECT* rect);
    HRESULT DoDeactivate();
    HRESULT DoGetPageInfo(PROPPAGEINFO* info);
    HRESULT DoSetObjects(ULONG count, IUnknown** objects);
    HRESULT DoShow(UINT command);
    HRESULT DoMove(const RECT* rect);
    HRESULT DoIsPageDirty() const;
    HRESULT DoApply();

private:
    static INT_PTR Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    const DialogTemplate& m_dialog;
    const char16_t* m_title;
    ComPtr<IPropertyPageSite> m_site;
    std::vector<ComPtr<IUnknown>> m_objects;
    SIZE m_size{};
    bool m_dirty = false;
    bool m_loaded = false;
    HWND m_hwnd = nullptr;
};

// The page as a component: Derived defines ReadObject and WriteObject (and may override the
// other hooks) and passes its template and title to the base. A family of pages that shares
// more than the base names its own base class (derived from CPropertyPageBase) as PageBase.
template <typename Derived, typename PageBase = CPropertyPageBase>
class PropertyPage : public ComObject<Derived, IPropertyPage>, public PageBase {
public:
    using PageBase::PageBase;

    HRESULT SetPageSite(IPropertyPageSite* pPageSite) override {
        return this->DoSetPageSite(pPageSite);
    }
    HRESULT Activate(HWND hWndParent, const RECT* pRect, BOOL) override {
        return this->DoActivate(hWndParent, pRect);
    }
    HRESULT Deactivate() override { return this->DoDeactivate(); }
    HRESULT GetPageInfo(PROPPAGEINFO* pPageInfo) override { return this->DoGetPageInfo(pPageInfo); }
    HRESULT SetObjects(ULONG cObjects, IUnknown** ppUnk) override {
        return this->DoSetObjects(cObjects, ppUnk);
    }
    HRESULT Show(UINT nCmdShow) override { return this->DoShow(nCmdShow); }
    HRESULT Move(const RECT* pRect) override { return this->DoMove(pRect); }
    HRESULT IsPageDirty() override { return this->DoIsPageDirty(); }
    HRESULT Apply() override { return this->DoApply(); }
    HRESULT Help(LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT TranslateAccelerator(MSG*) override { return S_FALSE; }
};
