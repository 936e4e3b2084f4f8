/*
 * Ties an interactor to one map view, its place in that view's list and its settings source, with
 * helpers for cursor, mouse and selection work. put_MapView goes to AttachView, which stores the
 * view under m_viewLock and then starts the settings reading; GetSectionName and
 * GetDefaultFilePath tell that reading which section and file to use. The other methods reach the
 * view through View(), whose counted copy they use after the lock is released. The priority is
 * atomic and needs no lock.
 */
#include "kernel/map/interactors/MapInteractor.h"

#include "common/bstr/ExtPath.h"
#include "common/component/ComponentHelpers.h"
#include "common/component/ObjectLifetime.h"
#include "interfaces/map/LanguageId.h"
#include "interfaces/selection/SelectionInterfaces.h"
#include "platform/com/Memory.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/QuietGuard.h"
#include "platform/window/Window.h"

namespace interactors {

CMapInteractor::CMapInteractor(const CLSID* classId, const char16_t* settingsName, ULONG priority,
                               const char* className)
    : PropertyStore(classId), m_className(className), m_settingsName(settingsName),
      m_priority(priority) {
    // m_className keeps the caller's pointer, not a copy, and the destructor uses it again, so the
    // string must outlive the object, as a literal does.
    CountObjectLifetime("CMapInteractor", true);
    CountObjectLifetime(m_className, true);
}

CMapInteractor::~CMapInteractor() {
    CountObjectLifetime(m_className, false);
    CountObjectLifetime("CMapInteractor", false);
}

HRESULT CMapInteractor::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    // Both branches give a bare pointer, which the one AddRef below counts. The PropertyStore
    // answer returns directly, since a second AddRef would leave a reference nobody releases.
    if (riid == IID_IMapInteractor) {
        *ppv = static_cast<IMapInteractor*>(this);
    } else {
        *ppv = OwnInterface(riid);
    }
    if (*ppv == nullptr) {
        return PropertyStore::QueryInterface(riid, ppv);
    }
    AddRef();
    return S_OK;
}

HRESULT CMapInteractor::get_Priority(ULONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_priority.load();
    return S_OK;
}

HRESULT CMapInteractor::get_MapView(IMapView** pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = View().Detach();
    return S_OK;
}

HRESULT CMapInteractor::put_MapView(IMapView* newVal) {
    return AttachView(newVal);
}

HRESULT CMapInteractor::AttachView(IMapView* view) {
    return com::QuietGuarded(E_FAIL, [&] {
        {
            // The lock ends before InitNew: the settings reading gets its file from
            // GetDefaultFilePath, which calls View() and takes m_viewLock again. std::mutex is not
            // recursive, so holding it across the reading would deadlock. The new view must be
            // stored by then, as the path comes from its model.
            const std::lock_guard<std::mutex> guard(m_viewLock);
            m_view = view;
        }
        if (view != nullptr) {
            // Missing files, sections and keys give the defaults; the reading's answer does
            // not matter to the attachment.
            InitNew(static_cast<IStorage*>(nullptr));
        }
        return S_OK;
    });
}

HRESULT CMapInteractor::Paint(LONG /*wnd*/, LONG /*dc*/, LONG /*dcInfo*/,
                              EPaintMode /*paintMode*/) {
    return S_OK;
}

HRESULT CMapInteractor::WindowProc(LONG /*wnd*/, LONG /*uMsg*/, LONG /*wParam*/, LONG /*lParam*/) {
    return S_OK;
}

bool CMapInteractor::IsActive() const {
    return View() != nullptr;
}

HRESULT CMapInteractor::SetPriority(ULONG priority) {
    // Stores and compares in one step, so a repeated kDragPriority stops here and leaves the
    // view's list alone.
    if (m_priority.exchange(priority) == priority) {
        return S_OK;
    }
    ComPtr<IMapViewManager> manager;
    const ComPtr<IMapView> view = View();
    if (view == nullptr || FAILED(view->QueryInterface(IID_IMapViewManager, manager.PutVoid()))) {
        return E_FAIL;
    }
    return manager->ChangeMapInteractor(this, priority);
}

ComPtr<IMapView> CMapInteractor::View() const {
    // The copy takes its reference under the lock; otherwise AttachView on another thread could
    // release the view between reading the pointer and counting it.
    const std::lock_guard<std::mutex> guard(m_viewLock);
    return m_view;
}

void CMapInteractor::GetSectionName(ExtBSTR& name) {
    name = m_settingsName;
}

void CMapInteractor::GetDefaultFilePath(ExtBSTR& path) {
    path = ExtBSTR();
    const ComPtr<IMapModel> model = GetMapModel(View().Get());
    if (model == nullptr) {
        return;
    }
    OwnedBstr folder;
    // A map without a folder has no map.ini: joined with the empty path, the name alone would
    // read whatever "map.ini" lies in the working folder.
    if (FAILED(model->get_Path(folder.Out())) || folder.Get() == nullptr ||
        SysStringLen(folder.Get()) == 0) {
        return;
    }
    ExtPath file(folder.Get());
    file.Append(ExtPath(u"map.ini"));
    path = file;
}

POINT PointFromPacked(LONG lParam) noexcept {
    // int16_t brings back the sign, needed when a captured mouse is left of or above the client
    // area: 0xFFF60014 gives x = 0x0014 = 20 and y = 0xFFF6 = -10.
    const auto bits = static_cast<uint32_t>(lParam);
    return POINT{static_cast<int16_t>(bits & 0xFFFFU), static_cast<int16_t>(bits >> 16)};
}

HWND WindowFromValue(LONG value) noexcept {
    return HandleFromLong<HWND>(value);
}

POINT CursorInClient(HWND window) {
    POINT point{0, 0};
    GetCursorPos(&point);
    ScreenToClient(window, &point);
    return point;
}

void ShowViewCursor(IMapView* view, ECursorType type) {
    if (view == nullptr) {
        return;
    }
    ComPtr<IMapViewCursor> cursors;
    LONG handle = 0;
    if (SUCCEEDED(view->QueryInterface(IID_IMapViewCursor, cursors.PutVoid())) &&
        SUCCEEDED(cursors->get_MouseCursor(type, &handle))) {
        SetCursor(reinterpret_cast<HCURSOR>(static_cast<intptr_t>(static_cast<uint32_t>(handle))));
    }
}

HRESULT OnePropertyPage(CAUUID* pages, const CLSID& page) noexcept {
    if (pages == nullptr) {
        return E_POINTER;
    }
    // The caller frees the array with CoTaskMemFree, so it must come from the COM task allocator.
    auto* elements = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (elements == nullptr) {
        pages->cElems = 0;
        pages->pElems = nullptr;
        return E_OUTOFMEMORY;
    }
    elements[0] = page;
    pages->cElems = 1;
    pages->pElems = elements;
    return S_OK;
}

LANGID ViewGuiLanguage(IMapView* view) {
    const ComPtr<IMapPresenter> presenter = GetMapPresenter(GetMapModel(view).Get());
    ComPtr<ILanguageID> language;
    LONG id = 0;
    if (presenter != nullptr &&
        SUCCEEDED(presenter->QueryInterface(IID_ILanguageID, language.PutVoid())) &&
        SUCCEEDED(language->get_GuiLanguageID(&id))) {
        return static_cast<LANGID>(id & 0xFFFF);
    }
    return 0;
}

void ClearLayerSelections(IMapView* view) {
    UnknownEnumerator views;
    views.ForLayerViews(view);
    ComPtr<IUnknown> item;
    while (views.Next(item)) {
        try {
            ComPtr<ILayerView> layerView;
            ComPtr<INotificationSet2> selection;
            if (SUCCEEDED(item->QueryInterface(IID_ILayerView, layerView.PutVoid())) &&
                SUCCEEDED(layerView->get_Selection(selection.ReleaseAndGetAddressOf())) &&
                selection != nullptr) {
                selection->Clear();
            }
        } catch (...) {
            // The next layer view's selection is still cleared.
        }
    }
}

bool KeyDown(int virtualKey) noexcept {
    // The high bit is the sign of the returned SHORT, so a held key is negative; a toggled but
    // released key gives 1 and counts as up.
    return GetKeyState(virtualKey) < 0;
}

} // namespace interactors
