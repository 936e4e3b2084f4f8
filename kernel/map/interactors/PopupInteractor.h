#pragma once
// CPopupInteractor: the map view's context menu. A right-button release that no interactor
// before it consumed (the panning interactor consumes the release of a pan) builds a new menu:
// first, unless the process-wide setting UsePopupMenuPropertyEntry turns it off, the
// properties entry (command 1000, its text in the presenter's interface language from the
// settings "PropertiesEntryText", "PropertiesEntryText1", ...; "Properties" by default), then
// the entries the presenter's listeners add in OnPopupMenuCreated from the next free command
// on. The chosen command arrives as WM_COMMAND: 1000 with the properties entry opens the
// view's option dialog, every other one goes to the presenter's OnPopupMenuCommand.
//
// WindowProc answers E_ABORT (fully handled) for the right release that shows a menu and for
// every WM_COMMAND, and for WM_SETCURSOR while the menu is open (the arrow cursor is shown).
// The settings are only read; saving writes nothing.
//
// Threads: the window's thread only.

#include "common/settings/MultiLanguageText.h"
#include "kernel/map/interactors/MapInteractor.h"
#include "platform/window/Menu.h"

namespace interactors {

class CPopupInteractor : public CMapInteractor {
public:
    static constexpr UINT kPropertiesCommand = 1000;

    CPopupInteractor();
    ~CPopupInteractor() override;

    HRESULT WindowProc(LONG wnd, LONG uMsg, LONG wParam, LONG lParam) override;

protected:
    void LoadProperties() override;

private:
    HRESULT ShowMenu(HWND window, LONG lParam);
    ExtBSTR PropertiesText() const;

    bool m_menuOpen = false;
    HMENU m_menu = nullptr;
    bool m_propertiesEntry;
    MultiLanguageText m_propertiesText;
};

} // namespace interactors
