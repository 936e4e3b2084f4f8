#pragma once
// CLayerPropertiesFrame: a map view's modeless option dialog. A tree on its left lists the map
// view ("Kartenfenster") and the view's layer views, ordered by their smallest drawing
// priority; a tab control on its right shows the property pages of the chosen entry, one tab
// per page. The map view's entry carries the view's own pages followed by those of its map
// interactors; a layer view carries the pages it names, or the generic layer view page. A
// right click on a layer switches its visibility, a double click makes it the only selectable
// layer (shown bold). OK applies every page and closes, Cancel closes, "Übernehmen" applies;
// with "Änderungen direkt übernehmen" checked every change a page reports is applied at once.
//
// The frame lives as long as its map view. Entries, the chosen page, the dialog position and
// the apply-at-once choice survive closing; pages and the reference on the map view do not.
// Layer view entries hold a reference on their view, so an entry never matches a later view
// that happens to take the address of a released one.
//
// Threads: apartment-threaded; every call comes on the host's user-interface thread.

#include "interfaces/map/MapInterfaces.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/PropertyPage.h"
#include "platform/window/Dialog.h"

#include <cstdint>
#include <string>
#include <vector>

namespace maps {

class CLayerPropertiesFrame final : public ComObject<CLayerPropertiesFrame, IPropertyPageSite> {
public:
    CLayerPropertiesFrame();
    ~CLayerPropertiesFrame() override;

    // Gets ready to open for `mapView` at (x, y) (kept only when both are >= 0) with `caption`
    // (empty: "Mapview Properties"). False when the dialog is open already: it is shown and
    // given the focus instead.
    bool Prepare(IUnknown* mapView, int x, int y, const std::u16string& caption);
    // Makes the modeless dialog owned by `owner`; null when it cannot be made.
    HWND Create(HWND owner);
    HWND Window() const noexcept { return m_dialog; }

    // What a test reads of the open frame.
    struct EntryView {
        std::u16string text;
        int pages;
        bool bold;
    };
    std::vector<EntryView> Entries() const;
    RECT PageArea() const noexcept { return m_pageArea; }
    HWND Tree() const;
    HWND Tabs() const;

    // IPropertyPageSite
    HRESULT OnStatusChange(DWORD flags) override;
    HRESULT GetLocaleID(LCID* locale) override;
    HRESULT GetPageContainer(IUnknown** container) override;
    HRESULT TranslateAccelerator(MSG* message) override;

private:
    struct Entry {
        IUnknown* object = nullptr; // identity; the map view's entry holds no reference
        ComPtr<IUnknown> held;      // the layer view's reference
        std::u16string text;
        int firstPage = 0;
        int pageCount = 0;
        int currentTab = 0;
        int image = 0;
        bool bold = false;
        uint32_t orderKey = 0;
    };

    static INT_PTR Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);

    Entry& AddEntry(IUnknown* object, const std::u16string& text, int& image, bool bold);
    int CollectPages(IUnknown* object);
    void ApplyAll();
    void InitDialog();
    void FillTree();
    void ShowEntryPages(int entryIndex);
    void TabChanged();
    void TreeDoubleClick();
    void TreeRightClick();
    int EntryUnderCursor() const; // -1 for none
    void Close();
    void Destroyed();

    HWND m_dialog = nullptr;
    std::u16string m_caption;
    ComPtr<IMapView4> m_mapView;
    IUnknown* m_mapViewIdentity = nullptr;
    int m_x = -1;
    int m_y = -1;
    RECT m_pageArea{};
    bool m_treeReady = false;
    std::vector<Entry> m_entries;
    std::vector<ComPtr<IPropertyPage>> m_pages;
    int m_currentPage = 0;
    HIMAGELIST m_images = nullptr;
    bool m_applyDirectly = false;
};

} // namespace maps
