/*
 * Builds and runs the context menu on a right-button release and routes the chosen command.
 * ShowMenu replaces m_menu, fills it and tracks it; the choice comes back to WindowProc as a later
 * WM_COMMAND, which either opens the option dialog or hands the command and the menu's handle to
 * the presenter. The flag m_menuOpen links the two: ShowMenu sets it, the end of the menu loop
 * clears it, and in between the arrow cursor is forced.
 */
#include "kernel/map/interactors/PopupInteractor.h"

#include "common/component/ComponentHelpers.h"
#include "common/module/ModuleGlobals.h"
#include "interfaces/map/LanguageId.h"
#include "interfaces/map/MapEvents.h"
#include "kernel/layers/LayerStrings.h"
#include "kernel/map/interactors/AnswerGuard.h"
#include "platform/sync/HandleValue.h"

namespace interactors {

namespace {

constexpr const char16_t* kPropertiesKey = u"PropertiesEntryText";
constexpr const char16_t* kPropertiesDefault = u"Properties";
// The kernel's string that names the properties entry when no stored text applies.
constexpr UINT kPropertiesString = 198;

} // namespace

// The setting for the properties entry is read once here, so a later change of it does not reach
// an interactor that already exists.
CPopupInteractor::CPopupInteractor()
    : CMapInteractor(&CLSID_PopupInteractor, u"PopupInteractor", 0, "CPopupInteractor"),
      m_menu(CreatePopupMenu()), m_propertiesEntry(ModuleGlobals::UsePopupMenuPropertyEntry()) {}

CPopupInteractor::~CPopupInteractor() {
    if (m_menu != nullptr) {
        DestroyMenu(m_menu);
    }
}

void CPopupInteractor::LoadProperties() {
    m_propertiesText.LoadFromStore(*this, ExtBSTR(kPropertiesKey), ExtBSTR(kPropertiesDefault));
}

HRESULT CPopupInteractor::WindowProc(LONG wnd, LONG uMsg, LONG wParam, LONG lParam) {
    return AnswerGuarded(S_OK, [&]() -> HRESULT {
        HWND window = WindowFromValue(wnd);
        switch (static_cast<UINT>(uMsg)) {
        case WM_RBUTTONUP:
            return ShowMenu(window, lParam);
        case WM_COMMAND: {
            const ComPtr<IMapView> view = View();
            // A menu choice arrives with 0 in the high word of wParam, so the whole value can be
            // compared with the command.
            if (m_propertiesEntry && static_cast<UINT>(wParam) == kPropertiesCommand) {
                if (view != nullptr) {
                    view->ShowOptionDialog(POINT{-1, -1}, nullptr);
                }
                return E_ABORT;
            }
            ComPtr<IMapEvents> events;
            const ComPtr<IMapPresenter> presenter = GetMapPresenter(GetMapModel(view.Get()).Get());
            if (presenter != nullptr &&
                SUCCEEDED(presenter->QueryInterface(IID_IMapEvents, events.PutVoid()))) {
                events->OnPopupMenuCommand(view.Get(), LongFromHandle(m_menu), wParam);
            }
            return E_ABORT;
        }
        case WM_SETCURSOR:
            if (!m_menuOpen) {
                return S_OK;
            }
            SetCursor(LoadCursorW(nullptr, IDC_ARROW));
            return E_ABORT;
        case WM_EXITMENULOOP:
            m_menuOpen = false;
            return S_OK;
        default:
            return S_OK;
        }
    });
}

ExtBSTR CPopupInteractor::PropertiesText() const {
    const ComPtr<IMapPresenter> presenter = GetMapPresenter(GetMapModel(View().Get()).Get());
    ComPtr<ILanguageID> language;
    ExtBSTR text;
    LONG id = 0;
    if (presenter != nullptr &&
        SUCCEEDED(presenter->QueryInterface(IID_ILanguageID, language.PutVoid())) &&
        SUCCEEDED(language->get_GuiLanguageID(&id))) {
        // A language identifier is the low 16 bits of the value, so 0x10407 would be looked up as
        // 0x0407.
        text = m_propertiesText.GetText(static_cast<LANGID>(id & 0xFFFF));
    }
    // Covers both a presenter that names no language and a stored text that is empty.
    if (text.Length() == 0) {
        text = ExtBSTR(LayerStringPointer(kPropertiesString));
    }
    return text;
}

HRESULT CPopupInteractor::ShowMenu(HWND window, LONG lParam) {
    // The previous menu lives until the next one is built, because its WM_COMMAND arrives after
    // tracking has returned and still passes the handle on.
    if (m_menu != nullptr) {
        DestroyMenu(m_menu);
    }
    m_menu = CreatePopupMenu();
    if (m_menu == nullptr) {
        return S_OK;
    }
    // Set before tracking: TrackPopupMenuEx runs its own message loop, and the cursor messages
    // sent meanwhile must find the flag set.
    m_menuOpen = true;
    // The first command free for the listeners: 1001 with the properties entry, 1000 without it.
    LONG next = kPropertiesCommand;
    if (m_propertiesEntry) {
        const ExtBSTR text = PropertiesText();
        AppendMenuW(m_menu, MF_STRING, kPropertiesCommand, text.Get());
        next = kPropertiesCommand + 1;
    }
    const ComPtr<IMapView> view = View();
    ComPtr<IMapEvents> events;
    const ComPtr<IMapPresenter> presenter = GetMapPresenter(GetMapModel(view.Get()).Get());
    if (presenter != nullptr &&
        SUCCEEDED(presenter->QueryInterface(IID_IMapEvents, events.PutVoid()))) {
        events->OnPopupMenuCreated(view.Get(), LongFromHandle(m_menu), &next);
    }
    // The release carries client coordinates, while the menu is placed in screen coordinates.
    POINT point = PointFromPacked(lParam);
    ClientToScreen(window, &point);
    TrackPopupMenuEx(m_menu, TPM_RIGHTBUTTON, point.x, point.y, window, nullptr);
    return E_ABORT;
}

} // namespace interactors
