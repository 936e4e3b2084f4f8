/*
 * Puts the page logic into a COM property page: the host hands over a site and the objects,
 * Activate creates the dialog and fills it, and Apply writes the controls to the first object.
 * Dialog and logic live together in m_active until Deactivate. Notifications of the controls come
 * back through OnDialogCommand and OnDialogScroll, which pass them to the logic. m_loaded tells
 * changes made after loading from those made while the controls are filled, and m_dirty decides
 * whether Apply does anything.
 */
#include "kernel/layers/LayerViewPropertyPage.h"

#include "platform/com/Guard.h"
#include "platform/com/Memory.h"
#include "platform/window/Window.h"

#include <cstring>

namespace layers {
namespace {

const com::ErrorSource kPageSource{IID_IPropertyPage, u"LayerViewPropertyPage", E_FAIL};

constexpr const char16_t* kTitle = u"Basis-Eigenschaften";

constexpr int32_t kListSelectionChanged = CBN_SELCHANGE;

constexpr DWORD kBox = BS_AUTOCHECKBOX | WS_TABSTOP;
// ES_NUMBER is left out because it admits digits only, and both edits need a minus sign, the dim
// edit also a fraction such as 12.5.
constexpr DWORD kNumber = ES_AUTOHSCROLL | WS_TABSTOP;

// Dialog 135, 226 x 120 dialog units: the state boxes, the detail level and the dim factor,
// each in its frame.
constexpr DialogItem kItems135[] = {
    {-1, WC_BUTTONW, u"Status-Eigenschaften", BS_GROUPBOX, 2, 2, 222, 62},
    {-1, WC_BUTTONW, u"Detaillierung", BS_GROUPBOX, 2, 66, 222, 26},
    {-1, WC_BUTTONW, u"Dimmfaktor", BS_GROUPBOX, 2, 92, 222, 26},
    {kBoxVisible, WC_BUTTONW, u"Objekte sind generell sichtbar", kBox, 12, 14, 200, 10},
    {kBoxSelectable, WC_BUTTONW, u"Objekte können selektiert werden", kBox, 12, 26, 200, 10},
    {kBoxAllSelectable, WC_BUTTONW, u"Alle Objekte, auch die nicht sichtbaren, sind selektierbar",
     kBox, 24, 38, 190, 10},
    {kBoxShowQuickInfo, WC_BUTTONW, u"QuickInfos sollen in der Karte angezeigt werden", kBox, 12,
     50, 200, 10},
    {kLevelSlider, TRACKBAR_CLASSW, nullptr, WS_TABSTOP, 30, 74, 120, 14},
    {kLevelEdit, WC_EDITW, nullptr, kNumber, 180, 74, 30, 12},
    {kLevelMinLabel, WC_STATICW, u"-1", 0, 12, 76, 16, 8},
    {kLevelMaxLabel, WC_STATICW, u"1", 0, 154, 76, 20, 8},
    {kDimmSlider, TRACKBAR_CLASSW, nullptr, WS_TABSTOP, 30, 98, 120, 14},
    {kDimmEdit, WC_EDITW, nullptr, kNumber, 180, 98, 30, 12},
    {kDimmMinLabel, WC_STATICW, u"-100%", 0, 4, 100, 24, 8},
    {kDimmMaxLabel, WC_STATICW, u"100%", 0, 154, 100, 24, 8},
};
constexpr DialogTemplate kDialog135{
    DS_CONTROL | WS_CHILD, WS_EX_CONTROLPARENT, 0, 0, 226, 120, nullptr, kItems135};

// The receiver of the page info frees the title with CoTaskMemFree, so it needs a block from the
// COM allocator. The size includes the terminating zero: the 19 characters of kTitle take (19 + 1)
// * 2 = 40 bytes. Null when memory runs out.
LPOLESTR CopyForCaller(const char16_t* text) {
    const size_t bytes = (std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t);
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (copy != nullptr) {
        std::memcpy(copy, text, bytes);
    }
    return copy;
}

} // namespace
} // namespace layers

// The dialog and the page logic working on it, while the page is active.
struct CLayerViewPropertyPage::Active {
    Active(layers::PageDialog::Listener& listener, HWND parent)
        : dialog(layers::kDialog135, listener, parent) {}
    // Must stay declared before page, whose initialiser binds to it; page is then also destroyed
    // first.
    layers::PageDialog dialog;
    layers::LayerViewPage page{dialog};
};

// Constructor and destructor are defined below Active because destroying m_active needs the
// complete type.
CLayerViewPropertyPage::CLayerViewPropertyPage() = default;

CLayerViewPropertyPage::~CLayerViewPropertyPage() = default;

HRESULT CLayerViewPropertyPage::Create(IUnknown* outer, REFIID riid, void** ppv) noexcept {
    return CreateComInstance<CLayerViewPropertyPage>(outer, riid, ppv);
}

HRESULT CLayerViewPropertyPage::SetPageSite(IPropertyPageSite* pPageSite) {
    // A second site is refused until a call with null has released the first.
    if (pPageSite != nullptr && m_site) {
        return E_UNEXPECTED;
    }
    m_site = ComPtr<IPropertyPageSite>(pPageSite);
    return S_OK;
}

HRESULT CLayerViewPropertyPage::SetObjects(ULONG cObjects, IUnknown** ppUnk) {
    if (ppUnk == nullptr && cObjects != 0) {
        return E_POINTER;
    }
    return com::Guarded(layers::kPageSource, [&] {
        // The new list is complete before the swap, so an exception while building it leaves the
        // former objects in place. A null array with a count of 0 empties the list.
        std::vector<ComPtr<IUnknown>> objects(ppUnk, ppUnk + cObjects);
        m_objects.swap(objects);
        return S_OK;
    });
}

HRESULT CLayerViewPropertyPage::GetPageInfo(PROPPAGEINFO* pPageInfo) {
    if (pPageInfo == nullptr) {
        return E_POINTER;
    }
    LPOLESTR title = layers::CopyForCaller(layers::kTitle);
    if (title == nullptr) {
        return E_OUTOFMEMORY;
    }
    *pPageInfo = PROPPAGEINFO{sizeof(PROPPAGEINFO),
                              title,
                              platform::window::DialogTemplateSize(layers::kDialog135),
                              nullptr,
                              nullptr,
                              0};
    return S_OK;
}

HRESULT CLayerViewPropertyPage::Activate(HWND hWndParent, const RECT* pRect, BOOL) {
    if (pRect == nullptr) {
        return E_POINTER;
    }
    return com::Guarded(layers::kPageSource, [&] {
        m_active.reset();
        layers::PageDialog::Listener& listener = *this;
        // m_active is still null while the dialog is being constructed, so notifications arriving
        // by then are dropped by OnDialogCommand and OnDialogScroll.
        m_active = std::make_unique<Active>(listener, hWndParent);
        m_active->dialog.Place(*pRect);
        m_size = SIZE{pRect->right - pRect->left, pRect->bottom - pRect->top};
        LoadPage();
        return S_OK;
    });
}

HRESULT CLayerViewPropertyPage::Deactivate() {
    // reset clears the pointer before it destroys the dialog, so notifications sent during
    // destruction are dropped too.
    m_active.reset();
    m_loaded = false;
    return S_OK;
}

HRESULT CLayerViewPropertyPage::Show(UINT nCmdShow) {
    if (!m_active) {
        return E_UNEXPECTED;
    }
    m_active->dialog.Show(nCmdShow != static_cast<UINT>(SW_HIDE));
    return S_OK;
}

HRESULT CLayerViewPropertyPage::Move(const RECT* pRect) {
    if (!m_active) {
        return E_UNEXPECTED;
    }
    if (pRect == nullptr) {
        return E_POINTER;
    }
    m_active->dialog.Place(*pRect);
    return S_OK;
}

HRESULT CLayerViewPropertyPage::IsPageDirty() {
    return m_dirty ? S_OK : S_FALSE;
}

HRESULT CLayerViewPropertyPage::Apply() {
    if (!m_dirty) {
        return S_OK;
    }
    return com::Guarded(layers::kPageSource, [&] {
        if (m_active) {
            m_active->page.Apply(FirstObject());
            LoadPage();
        }
        SetDirty(false);
        return S_OK;
    });
}

HRESULT CLayerViewPropertyPage::Help(LPCOLESTR) {
    return E_NOTIMPL;
}

HRESULT CLayerViewPropertyPage::TranslateAccelerator(MSG*) {
    return S_FALSE;
}

layers::PageDialog* CLayerViewPropertyPage::Dialog() noexcept {
    return m_active ? &m_active->dialog : nullptr;
}

IUnknown* CLayerViewPropertyPage::FirstObject() const noexcept {
    return m_objects.empty() ? nullptr : m_objects.front().Get();
}

void CLayerViewPropertyPage::LoadPage() {
    // Filling the controls can raise change notifications. While m_loaded is false,
    // OnDialogCommand turns them into SetDirty(false), so loading does not mark the page as
    // changed. m_active must be set, which Activate and Apply ensure.
    m_loaded = false;
    m_active->page.Load(FirstObject());
    m_loaded = true;
}

void CLayerViewPropertyPage::SetDirty(bool dirty) {
    if (m_dirty == dirty) {
        return;
    }
    // Stored before the site is called, so a site that asks IsPageDirty in return gets the new
    // state.
    m_dirty = dirty;
    if (m_site) {
        m_site->OnStatusChange(dirty ? PROPPAGESTATUS_DIRTY : PROPPAGESTATUS_CLEAN);
    }
}

void CLayerViewPropertyPage::OnDialogCommand(int32_t id, int32_t code) {
    if (!m_active) {
        return;
    }
    if (code == layers::kEditKillFocus) {
        // Only the two number edits clamp their text; no other edit is the page's.
        m_active->page.OnEditLeft(id);
        return;
    }
    if (code == layers::kButtonClicked) {
        m_active->page.OnCommand(id);
    }
    if (code == layers::kButtonClicked || code == layers::kEditChanged ||
        code == layers::kListSelectionChanged) {
        SetDirty(m_loaded);
    }
}

// The control id is not needed, since OnSliderMoved refreshes both edits. The dirty mark is not
// touched here; it is set when an edit's change notification reaches OnDialogCommand.
void CLayerViewPropertyPage::OnDialogScroll(int32_t) {
    if (m_active) {
        m_active->page.OnSliderMoved();
    }
}
