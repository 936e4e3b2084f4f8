#pragma once
// CLayerViewPropertyPage: the LayerViewPropertyPage component, the general property page of
// every layer view (the kernel's and the layer modules'). It edits the first object it is given,
// as ILayerView, through the page logic of LayerViewPage, in a dialog without a window
// (PageDialog) that the host reaches through Dialog() while the page is active.
//
// IPropertyPage:
// - SetPageSite holds the site; a second site while one is held is E_UNEXPECTED; null releases.
// - SetObjects holds a reference on each object (E_POINTER for a null array with a count; a
//   null array with count 0 releases the objects held).
// - GetPageInfo: the title "Basis-Eigenschaften" (task allocator; the caller frees it) and the
//   dialog's size in pixels; E_POINTER for null.
// - Activate (E_POINTER for a null rectangle) makes the dialog and fills it from the object;
//   Deactivate drops it, with whatever was typed and not applied. Show and Move answer
//   E_UNEXPECTED while inactive.
// - The page turns dirty on a click, a changed edit text or a moved slider after the dialog
//   was filled (never while it is being filled) and tells the site once per change of the flag.
// - Apply of a dirty active page writes the controls to the object (results ignored), fills
//   the controls again from the object and reports the page clean to the site; a clean page
//   writes nothing. An inactive page has no controls to write: Apply reports it clean and
//   writes nothing. A failure inside is E_FAIL.
// - Help is E_NOTIMPL (the page names no help file); TranslateAccelerator answers S_FALSE.
//
// Threads: apartment-threaded; every call comes on the host's user-interface thread.

#include "kernel/layers/LayerViewPage.h"
#include "kernel/layers/PageDialog.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/PropertyPage.h"

#include <memory>
#include <vector>

class CLayerViewPropertyPage : public ComObject<CLayerViewPropertyPage, IPropertyPage>,
                               private layers::PageDialog::Listener {
public:
    CLayerViewPropertyPage();
    ~CLayerViewPropertyPage() override;

    // A layer module that lists the page among its views' pages may make it part of an object
    // of its own.
    static constexpr bool kAggregatable = true;

    // The creator for the class's factory.
    static HRESULT Create(IUnknown* outer, REFIID riid, void** ppv) noexcept;

    // IPropertyPage
    HRESULT SetPageSite(IPropertyPageSite* pPageSite) override;
    HRESULT Activate(HWND hWndParent, const RECT* pRect, BOOL bModal) override;
    HRESULT Deactivate() override;
    HRESULT GetPageInfo(PROPPAGEINFO* pPageInfo) override;
    HRESULT SetObjects(ULONG cObjects, IUnknown** ppUnk) override;
    HRESULT Show(UINT nCmdShow) override;
    HRESULT Move(const RECT* pRect) override;
    HRESULT IsPageDirty() override;
    HRESULT Apply() override;
    HRESULT Help(LPCOLESTR pszHelpDir) override;
    HRESULT TranslateAccelerator(MSG* pMsg) override;

    // The page's dialog while the page is active, else null; owned by the page.
    layers::PageDialog* Dialog() noexcept;

private:
    struct Active;

    // PageDialog::Listener
    void OnDialogCommand(int32_t id, int32_t code) override;
    void OnDialogScroll(int32_t id) override;

    IUnknown* FirstObject() const noexcept;
    // Fills the controls from the first object; changes meanwhile do not make the page dirty.
    void LoadPage();
    void SetDirty(bool dirty);

    ComPtr<IPropertyPageSite> m_site;
    std::vector<ComPtr<IUnknown>> m_objects;
    SIZE m_size{};
    bool m_dirty = false;
    bool m_loaded = false;
    std::unique_ptr<Active> m_active;
};
