#include "kernel/layers/PropertyPageBase.h"

#include "kernel/layers/LayerStrings.h"
#include "platform/com/Guard.h"
#include "platform/com/Memory.h"
#include "platform/window/Choosers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const com::ErrorSource kPageSource{IID_IPropertyPage, u"PropertyPage", E_FAIL};
constexpr int kCustomColors = 16;

LPOLESTR CopyForCaller(const char16_t* text) {
    const size_t bytes = (std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t);
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (copy != nullptr) {
        std::memcpy(copy, text, bytes);
    }
    return copy;
}

BOOL OpenColorChooser(HWND owner, COLORREF& color, COLORREF* custom, DWORD flags) {
    CHOOSECOLORW choose{};
    choose.lStructSize = sizeof(choose);
    choose.hwndOwner = owner;
    choose.rgbResult = color;
    choose.lpCustColors = custom;
    choose.Flags = CC_RGBINIT | flags;
    if (!ChooseColorW(&choose)) {
        return FALSE;
    }
    color = choose.rgbResult;
    return TRUE;
}

} // namespace

CPropertyPageBase::CPropertyPageBase(const DialogTemplate& dialog, const char16_t* title)
    : m_dialog(dialog), m_title(title) {}

CPropertyPageBase::~CPropertyPageBase() {
    DoDeactivate();
}

IUnknown* CPropertyPageBase::FirstObject() const noexcept {
    return m_objects.empty() ? nullptr : m_objects.front().Get();
}

void CPropertyPageBase::OnInitPage() {
    LoadPage();
}

void CPropertyPageBase::OnControlChanged(int, int, HWND) {
    SetDirty(m_loaded);
}

bool CPropertyPageBase::OnPageMessage(UINT, WPARAM, LPARAM) {
    return false;
}

void CPropertyPageBase::LoadPage() {
    // Filling ends however ReadObject ends: a page left "filling" after a throw would turn
    // clean at the user's next change and drop it at Apply.
    struct FilledAtExit {
        bool& loaded;
        ~FilledAtExit() { loaded = true; }
    } filled{m_loaded};
    m_loaded = false;
    if (IUnknown* object = FirstObject()) {
        ReadObject(object);
    }
}

void CPropertyPageBase::SetDirty(bool dirty) {
    if (m_dirty == dirty) {
        return;
    }
    m_dirty = dirty;
    if (m_site) {
        m_site->OnStatusChange(dirty ? PROPPAGESTATUS_DIRTY : PROPPAGESTATUS_CLEAN);
    }
}

INT_PTR CPropertyPageBase::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        auto* self = reinterpret_cast<CPropertyPageBase*>(lParam);
        self->m_hwnd = hwnd;
        self->OnInitPage();
        return TRUE;
    }
    auto* self = reinterpret_cast<CPropertyPageBase*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    if (self == nullptr) {
        return FALSE;
    }
    if (self->OnPageMessage(message, wParam, lParam)) {
        return TRUE;
    }
    if (message == WM_COMMAND) {
        const WORD code = HIWORD(wParam);
        if (code == BN_CLICKED || code == EN_CHANGE || code == CBN_SELCHANGE) {
            self->OnControlChanged(code, LOWORD(wParam), reinterpret_cast<HWND>(lParam));
            return TRUE;
        }
    }
    return FALSE;
}

HRESULT CPropertyPageBase::DoSetPageSite(IPropertyPageSite* site) {
    if (site != nullptr && m_site) {
        return E_UNEXPECTED;
    }
    m_site = ComPtr<IPropertyPageSite>(site);
    return S_OK;
}

HRESULT CPropertyPageBase::DoSetObjects(ULONG count, IUnknown** objects) {
    if (objects == nullptr && count != 0) {
        return E_POINTER;
    }
    return com::Guarded(kPageSource, [&] {
        std::vector<ComPtr<IUnknown>> held(objects, objects + count);
        m_objects.swap(held);
        return S_OK;
    });
}

HRESULT CPropertyPageBase::DoGetPageInfo(PROPPAGEINFO* info) {
    if (info == nullptr) {
        return E_POINTER;
    }
    LPOLESTR title = CopyForCaller(m_title);
    if (title == nullptr) {
        return E_OUTOFMEMORY;
    }
    *info = PROPPAGEINFO{sizeof(PROPPAGEINFO),
                         title,
                         platform::window::DialogTemplateSize(m_dialog),
                         nullptr,
                         nullptr,
                         0};
    return S_OK;
}

HRESULT CPropertyPageBase::DoActivate(HWND parent, const RECT* rect) {
    if (rect == nullptr) {
        return E_POINTER;
    }
    return com::Guarded(kPageSource, [&] {
        DoDeactivate();
        DialogTemplate child = m_dialog;
        child.style = (child.style | DS_CONTROL) & ~WS_VISIBLE;
        child.exStyle |= WS_EX_CONTROLPARENT;
        HWND hwnd = CreateDialogIndirectParamW(nullptr, &child, parent, Procedure,
                                               reinterpret_cast<LPARAM>(this));
        if (hwnd == nullptr) {
            m_hwnd = nullptr;
            return E_FAIL;
        }
        m_hwnd = hwnd;
        MoveWindow(hwnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                   TRUE);
        m_size = SIZE{rect->right - rect->left, rect->bottom - rect->top};
        return S_OK;
    });
}

HRESULT CPropertyPageBase::DoDeactivate() {
    if (m_hwnd != nullptr) {
        HWND hwnd = m_hwnd;
        m_hwnd = nullptr;
        // Nothing the dialog tells while it goes reaches the page.
        SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        DestroyWindow(hwnd);
    }
    m_loaded = false;
    return S_OK;
}

HRESULT CPropertyPageBase::DoShow(UINT command) {
    if (m_hwnd == nullptr) {
        return E_UNEXPECTED;
    }
    ShowWindow(m_hwnd, static_cast<int>(command));
    return S_OK;
}

HRESULT CPropertyPageBase::DoMove(const RECT* rect) {
    if (m_hwnd == nullptr) {
        return E_UNEXPECTED;
    }
    if (rect == nullptr) {
        return E_POINTER;
    }
    MoveWindow(m_hwnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
               TRUE);
    return S_OK;
}

HRESULT CPropertyPageBase::DoIsPageDirty() const {
    return m_dirty ? S_OK : S_FALSE;
}

HRESULT CPropertyPageBase::DoApply() {
    if (!m_dirty) {
        return S_OK;
    }
    return com::Guarded(kPageSource, [&] {
        // Only a page with its dialog writes: after Deactivate there are no controls to read,
        // and writing what absent controls read (0, no selection) would overwrite every
        // property of the object. The typed values are gone then; the page only turns clean.
        if (m_hwnd != nullptr) {
            if (IUnknown* object = FirstObject()) {
                WriteObject(object);
            }
            LoadPage();
        }
        SetDirty(false);
        return S_OK;
    });
}

void CPropertyPageBase::CheckItem(int id, bool checked) {
    CheckDlgButton(m_hwnd, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

bool CPropertyPageBase::IsItemChecked(int id) const {
    return IsDlgButtonChecked(m_hwnd, id) != BST_UNCHECKED;
}

void CPropertyPageBase::EnableItem(int id, bool enabled) {
    if (HWND control = GetDlgItem(m_hwnd, id)) {
        EnableWindow(control, enabled ? TRUE : FALSE);
    }
}

void CPropertyPageBase::AddComboText(int id, const char16_t* text) {
    SendDlgItemMessageW(m_hwnd, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

void CPropertyPageBase::SelectComboIndex(int id, int index) {
    SendDlgItemMessageW(m_hwnd, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

int CPropertyPageBase::ComboIndex(int id) const {
    HWND control = GetDlgItem(m_hwnd, id);
    return control == nullptr ? -1 : static_cast<int>(SendMessageW(control, CB_GETCURSEL, 0, 0));
}

ExtBSTR CPropertyPageBase::ItemText(int id) const {
    HWND control = GetDlgItem(m_hwnd, id);
    if (control == nullptr) {
        return ExtBSTR::Empty();
    }
    const auto length = static_cast<int>(SendMessageW(control, WM_GETTEXTLENGTH, 0, 0));
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    text.resize(static_cast<size_t>(std::max(GetWindowTextW(control, text.data(), length + 1), 0)));
    return ExtBSTR(text.c_str());
}

void CPropertyPageBase::SetItemText(int id, const ExtBSTR& text) {
    SetDlgItemTextW(m_hwnd, id, text.Get() == nullptr ? u"" : text.Get());
}

double CPropertyPageBase::GetItemDouble(int id) const {
    return ItemText(id).ToDouble();
}

void CPropertyPageBase::SetItemDouble(int id, double value) {
    char digits[64];
    const int length = std::snprintf(digits, sizeof digits, "%.10g", value);
    std::u16string text;
    if (length > 0 && length < static_cast<int>(sizeof digits)) {
        text.assign(digits, digits + length);
    }
    SetDlgItemTextW(m_hwnd, id, text.c_str());
}

int CPropertyPageBase::GetItemInt(int id) const {
    return static_cast<int>(GetDlgItemInt(m_hwnd, id, nullptr, TRUE));
}

void CPropertyPageBase::SetItemInt(int id, int value) {
    SetDlgItemInt(m_hwnd, id, static_cast<UINT>(value), TRUE);
}

bool CPropertyPageBase::PickColor(COLORREF& color, COLORREF* custom) {
    COLORREF greys[kCustomColors];
    if (custom == nullptr) {
        for (int i = 0; i < kCustomColors; ++i) {
            const auto v = static_cast<BYTE>(255 - 16 * i);
            greys[i] = RGB(v, v, v);
        }
        custom = greys;
    }
    if (!OpenColorChooser(m_hwnd == nullptr ? nullptr : GetParent(m_hwnd), color, custom, 0)) {
        return false;
    }
    SetDirty(m_loaded);
    return true;
}

bool CPropertyPageBase::KeepScalePairInOrder(int leftField, int alwaysField, int neverField) {
    if (leftField != alwaysField && leftField != neverField) {
        return false;
    }
    if (GetItemDouble(alwaysField) > GetItemDouble(neverField)) {
        SetItemText(leftField == alwaysField ? neverField : alwaysField, ItemText(leftField));
    }
    return true;
}

void CPropertyPageBase::AddStringResource(int id, UINT stringId) {
    AddComboText(id, LayerString(stringId).c_str());
}

bool CPropertyPageBase::PickFont(LOGFONTW& font, bool trueTypeOnly, COLORREF* color) {
    LOGFONTW chosen = font;
    CHOOSEFONTW choose{};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = m_hwnd == nullptr ? nullptr : GetParent(m_hwnd);
    choose.lpLogFont = &chosen;
    choose.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS | CF_SCALABLEONLY |
                   CF_NOSCRIPTSEL | CF_NOVERTFONTS | (trueTypeOnly ? CF_TTONLY : 0);
    choose.nFontType = SCREEN_FONTTYPE;
    const bool offersColor = color != nullptr && *color != kNoFontColor;
    if (offersColor) {
        choose.rgbColors = *color;
    }
    if (!ChooseFontW(&choose)) {
        return false;
    }
    font = chosen;
    if (offersColor) {
        *color = choose.rgbColors;
    }
    SetDirty(m_loaded);
    return true;
}

BOOL CPropertyPageBase::ChooseShadedColor(HWND owner, COLORREF& color, DWORD flags) {
    COLORREF shades[kCustomColors];
    auto shade = [](int channel, int i) {
        return static_cast<BYTE>(std::clamp(channel + 4 * i - 32, 0, 255));
    };
    for (int i = 0; i < kCustomColors; ++i) {
        shades[i] =
            RGB(shade(GetRValue(color), i), shade(GetGValue(color), i), shade(GetBValue(color), i));
    }
    return OpenColorChooser(owner, color, shades, flags);
}
