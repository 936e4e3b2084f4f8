#pragma once
// CMapInteractor: the base of the kernel's map interactors (and of overlay interactors built
// on them). It holds the view the interactor is attached to, its priority in the view's
// list and its settings name, and persists its settings through PropertyStore: the section
// is the settings name, the default file the "map.ini" in the folder of the view's map model
// (none for a view without a map model or a map model without a folder: the defaults hold).
//
// Attaching (put_MapView with a view) stores the view and reads the settings again from that
// "map.ini" (the file's values or the defaults the subclass passes), whatever a setter stored
// before; the answer is S_OK whatever the reading gave. get_MapView answers the view with a
// new reference (null while detached). Paint and WindowProc do nothing and answer S_OK.
//
// Priority: the view's list is ordered by priority, highest first, compared unsigned. During
// a mouse drag an interactor takes kDragPriority through SetPriority, which moves it in the
// view's list (IMapViewManager::ChangeMapInteractor), and gives it back afterwards. A view
// without IMapViewManager keeps the list as it was: the value is stored and E_FAIL answered.
//
// A subclass lists its own interfaces in OwnInterface and writes and reads its settings in
// SaveProperties and LoadProperties. Every class is creatable aggregated (kAggregatable).
//
// Threads: WindowProc on the view window's thread, Paint on the painting thread, settings on
// the caller's thread. The view reference and the priority may be read from any of them.

#include "common/settings/PropertyStore.h"
#include "interfaces/map/MapViewInterfaces.h"
#include "platform/base/LanguageId.h"
#include "platform/com/ComPtr.h"
#include "platform/com/PropertyPage.h"
#include "platform/window/Window.h"

#include <atomic>
#include <mutex>

namespace interactors {

// The priority of an interactor while a mouse drag runs: before every other one.
inline constexpr ULONG kDragPriority = 0xFFFFFFFFU;

class CMapInteractor : public PropertyStore, public IMapInteractor {
public:
    static constexpr bool kAggregatable = true;

    CMapInteractor(const CMapInteractor&) = delete;
    CMapInteractor& operator=(const CMapInteractor&) = delete;

    // IUnknown: IMapInteractor, the subclass's interfaces, then the persistence interfaces.
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return PropertyStore::AddRef(); }
    ULONG Release() override { return PropertyStore::Release(); }

    // IMapInteractor
    HRESULT get_Priority(ULONG* pVal) override;
    HRESULT get_MapView(IMapView** pVal) override;
    HRESULT put_MapView(IMapView* newVal) override;
    HRESULT Paint(LONG wnd, LONG dc, LONG dcInfo, EPaintMode paintMode) override;
    HRESULT WindowProc(LONG wnd, LONG uMsg, LONG wParam, LONG lParam) override;

    // Whether the interactor may act now: while a view is attached.
    virtual bool IsActive() const;

    // Stores the priority and moves the interactor in its view's list; S_OK when unchanged
    // or moved, E_FAIL when the view has no IMapViewManager (the value stays stored).
    HRESULT SetPriority(ULONG priority);
    ULONG Priority() const noexcept { return m_priority.load(); }
    // The attached view with a new reference; null while detached.
    ComPtr<IMapView> View() const;
    // The settings name (the ini section).
    const ExtBSTR& SettingsName() const noexcept { return m_settingsName; }

protected:
    // classId is borrowed (a constant of the class); className goes to the object lifetime
    // counter.
    CMapInteractor(const CLSID* classId, const char16_t* settingsName, ULONG priority,
                   const char* className);
    ~CMapInteractor() override;

    // The subclass's own interface for riid, without a reference; null when it has none.
    virtual void* OwnInterface(REFIID /*riid*/) { return nullptr; }

    // PropertyStore: the base class saves and loads nothing.
    void SaveProperties() override {}
    void LoadProperties() override {}
    void GetSectionName(ExtBSTR& name) override;
    // The view's map model folder joined with "map.ini"; empty without view or model.
    void GetDefaultFilePath(ExtBSTR& path) override;

    // Stores the view (counted) and, for a view, reads the settings from its "map.ini".
    HRESULT AttachView(IMapView* view);

private:
    const char* m_className;
    ExtBSTR m_settingsName;
    std::atomic<ULONG> m_priority;
    mutable std::mutex m_viewLock;
    ComPtr<IMapView> m_view; // guarded by m_viewLock
};

// Helpers shared by the interactors.

// The signed x and y of a packed client point (lParam of a mouse message).
POINT PointFromPacked(LONG lParam) noexcept;
// The cursor position in client coordinates of the window.
POINT CursorInClient(HWND window);
// Shows the view's cursor of the type (IMapViewCursor); nothing when the view has none.
void ShowViewCursor(IMapView* view, ECursorType type);
HWND WindowFromValue(LONG value) noexcept;
// ISpecifyPropertyPages::GetPages with one page.
HRESULT OnePropertyPage(CAUUID* pages, const CLSID& page) noexcept;
// The interface language of the view's map presenter (ILanguageID); 0 when any step of the
// way from the view to it is missing.
LANGID ViewGuiLanguage(IMapView* view);
// Clears the selection of every layer view of the view; a layer view that fails is skipped.
void ClearLayerSelections(IMapView* view);
// Whether the key is down now (the high bit of GetKeyState).
bool KeyDown(int virtualKey) noexcept;

} // namespace interactors
