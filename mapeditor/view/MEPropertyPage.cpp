#include "mapeditor/view/MEPropertyPage.h"

#include "interfaces/mapeditor/MapEditorInterfaces.h"
#include "mapeditor/view/MapEditSettings.h"

namespace {

// The module's string with the page title.
constexpr int32_t kTitleText = 127;

// An empty page of 271 by 105 dialog units.
constexpr DialogTemplate kDialog{
    DS_CONTROL | WS_CHILD, WS_EX_CONTROLPARENT, 0, 0, 271, 105, nullptr, {}};

// The command notification that marks the page dirty (a button click).
constexpr int kClickNotification = 0;

// In the user's language when the page is made.
const char16_t* PageTitle() {
    const char16_t* title = ModuleText(kTitleText);
    return title != nullptr ? title : u"";
}

// The view behind an edited object; asked for and released again, as the page keeps no
// settings of its own.
void TouchView(IUnknown* object) {
    ComPtr<IMEView> view;
    if (object != nullptr) {
        object->QueryInterface(IID_IMEView, view.PutVoid());
    }
}

} // namespace

CMEPropertyPage::CMEPropertyPage() : PropertyPage(kDialog, PageTitle()) {}

void CMEPropertyPage::ReadObject(IUnknown* object) {
    TouchView(object);
}

void CMEPropertyPage::WriteObject(IUnknown* object) {
    TouchView(object);
}

void CMEPropertyPage::OnControlChanged(int code, int id, HWND control) {
    if (code == kClickNotification) {
        CPropertyPageBase::OnControlChanged(code, id, control);
    }
}
