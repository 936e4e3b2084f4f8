/*
 * Runs a modeless dialog with a tree of the map view and its layer views on the left and the
 * property pages of the selected entry on the right. Prepare must run first: it gathers the
 * entries and creates their pages in one flat list, in which each entry owns a consecutive range.
 * Create then opens the window, and InitDialog lays it out, activates the pages and fills the
 * tree. From there tree and tab notifications only decide which page is visible, while the pages
 * report edits through OnStatusChange, as the frame is their site. Closing ends in Destroyed,
 * which lets the pages go but keeps the entries and the window position for the next opening.
 */
#include "kernel/map/pages/LayerPropertiesFrame.h"

#include "common/component/ComponentHelpers.h"
#include "interfaces/map/LayerViewExtras.h"
#include "kernel/layers/LayerViewPage.h"
#include "platform/com/Bstr.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/Memory.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Resources.h"
#include "platform/window/Choosers.h"

#include <algorithm>

namespace maps {
namespace {

constexpr int kTab = 201;
constexpr int kApply = 202;
constexpr int kTree = 208;
constexpr int kApplyDirectly = 363;

// All positions are 0 because InitDialog places each control. The widths of the tree, the buttons
// and the check box and the heights of the last two do count: InitDialog measures and keeps them.
constexpr DialogItem kItems[] = {
    {kTree, WC_TREEVIEWW, nullptr, WS_TABSTOP, 0, 0, 80, 100},
    {kTab, WC_TABCONTROLW, nullptr, WS_TABSTOP, 0, 0, 100, 100},
    {IDOK, WC_BUTTONW, u"OK", BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 50, 14},
    {IDCANCEL, WC_BUTTONW, u"Abbrechen", BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 50, 14},
    {kApply, WC_BUTTONW, u"&Übernehmen", BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 50, 14},
    {kApplyDirectly, WC_BUTTONW, u"Änderungen direkt übernehmen", BS_AUTOCHECKBOX | WS_TABSTOP, 0,
     0, 110, 10},
};
constexpr DialogTemplate kDialog{
    WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 300, 200, u"Dialog", kItems};

constexpr const char16_t* kDefaultCaption = u"Mapview Properties";
constexpr const char16_t* kMapViewText = u"Kartenfenster";
constexpr int kFrameBitmap = 271;
constexpr int kIconSize = 16;
constexpr int kInitialImages = 10;
// The least room for a page, in pixels; CollectPages widens it to the largest page found.
constexpr RECT kInitialPageArea{0, 0, 250, 200};

// The smallest drawing priority a layer view reports over its positions; 0 for other objects.
uint32_t OrderKey(IUnknown* object) {
    ComPtr<ILayerView> view;
    if (FAILED(object->QueryInterface(IID_ILayerView, view.PutVoid()))) {
        return 0;
    }
    // A view that names no priority at all keys 0; the largest priority keys as itself.
    bool any = false;
    uint32_t smallest = UINT32_MAX;
    ULONG priority = 0;
    // The first position that fails ends the walk, so priorities 30, 10, 20 give the key 10.
    for (LONG pos = 0; SUCCEEDED(view->get_Priority(pos, &priority)); ++pos) {
        smallest = std::min<uint32_t>(smallest, priority);
        any = true;
    }
    return any ? smallest : 0;
}

// False also for a null object, an object that is no layer view and a state that cannot be read,
// so callers need no check of their own.
bool LayerState(IUnknown* object, ELayerState flag) {
    ComPtr<ILayerView> view;
    char value = 0;
    return object != nullptr && SUCCEEDED(object->QueryInterface(IID_ILayerView, view.PutVoid())) &&
           SUCCEEDED(view->get_State(flag, &value)) && value != 0;
}

// A failed enumeration gives an empty list, which callers treat like a map view without such
// objects.
std::vector<ComPtr<IUnknown>> Enumerate(IMapViewManager* manager, bool interactors) {
    std::vector<ComPtr<IUnknown>> objects;
    ComPtr<IEnumUnknown> items;
    const HRESULT hr = interactors ? manager->EnumMapInteractors(items.ReleaseAndGetAddressOf())
                                   : manager->EnumLayerViews(items.ReleaseAndGetAddressOf());
    if (FAILED(hr) || !items) {
        return objects;
    }
    IUnknown* item = nullptr;
    ULONG fetched = 0;
    while (items->Next(1, &item, &fetched) == S_OK) {
        objects.emplace_back(item);
        // Next hands over a counted reference; the list's pointer keeps its own, so this one is
        // given back.
        item->Release();
    }
    return objects;
}

// The object's identity for comparisons.
ComPtr<IUnknown> Identity(IUnknown* object) {
    // COM guarantees the same pointer for each query for IUnknown on one object, whatever
    // interface it starts from. Entries can therefore be compared by plain pointers.
    ComPtr<IUnknown> identity;
    if (object != nullptr) {
        object->QueryInterface(IID_IUnknown, identity.PutVoid());
    }
    return identity;
}

} // namespace

CLayerPropertiesFrame::CLayerPropertiesFrame() = default;

// DestroyWindow sends WM_DESTROY before it returns, so Destroyed runs here while the members it
// uses still exist.
CLayerPropertiesFrame::~CLayerPropertiesFrame() {
    if (m_dialog != nullptr) {
        DestroyWindow(m_dialog);
    }
}

// Returns true when the data is gathered and Create may follow. With the dialog already open it
// only brings that window up and returns false; the entries and pages in use stay untouched.
bool CLayerPropertiesFrame::Prepare(IUnknown* mapView, int x, int y,
                                    const std::u16string& caption) {
    if (m_dialog != nullptr) {
        SetFocus(m_dialog);
        ShowWindow(m_dialog, SW_SHOW);
        return false;
    }
    // Both coordinates must be given to count. A call with -1, -1 leaves the position that
    // Destroyed stored when the window last closed.
    if (x >= 0 && y >= 0) {
        m_x = x;
        m_y = y;
    }
    m_caption = caption.empty() ? kDefaultCaption : caption;
    m_mapView = nullptr;
    mapView->QueryInterface(IID_IMapView4, m_mapView.PutVoid());
    m_mapViewIdentity = Identity(mapView).Get();
    m_images = ImageList_Create(kIconSize, kIconSize, 0, kInitialImages, 0);
    HBITMAP own = platform::gdi::LoadOwnBitmap(MAKEINTRESOURCEW(kFrameBitmap));
    if (own == nullptr) {
        // The frame's icon is a blank square where the module carries no picture.
        own = CreateBitmap(kIconSize, kIconSize, 1, 32, nullptr);
    }
    // The image list copies the bitmap, so the handle is deleted right after. This picture gets
    // index 0, which entries without a picture of their own share; layer pictures count from 1.
    ImageList_Add(m_images, own, nullptr);
    DeleteObject(own);
    // Both must be reset before the first AddEntry: CollectPages only ever enlarges the area and
    // appends pages.
    m_pageArea = kInitialPageArea;
    m_pages.clear();
    int image = 1;
    // The map view goes first, so its pages, with those of its interactors behind them, start at
    // index 0.
    AddEntry(m_mapViewIdentity, kMapViewText, image, false);

    ComPtr<IMapViewManager> manager;
    mapView->QueryInterface(IID_IMapViewManager, manager.PutVoid());
    std::vector<ComPtr<IUnknown>> layerViews;
    if (manager) {
        for (const auto& view : Enumerate(manager.Get(), false)) {
            layerViews.push_back(Identity(view.Get()));
        }
    }
    // Entries of layer views the map view no longer has go.
    for (size_t i = m_entries.size(); i-- > 1;) {
        const bool current = std::any_of(layerViews.begin(), layerViews.end(), [&](const auto& v) {
            return v.Get() == m_entries[i].object;
        });
        if (!current) {
            // Going from the last entry down, an erase does not move the entries still to be
            // checked. Index 0, the map view, is never reached: with three entries i is 2, then 1.
            m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    for (const auto& view : layerViews) {
        try {
            const ExtBSTR name = GetLayerViewVisibleName(view.Get());
            // Bold marks the layer view that is exclusively selectable; TreeDoubleClick moves the
            // mark.
            AddEntry(view.Get(), name.Get() != nullptr ? name.Get() : u"", image,
                     LayerState(view.Get(), lsEXCLUSIVESELECTABLE));
        } catch (...) {
            // One layer view that cannot be listed leaves the others.
        }
    }
    return true;
}

// Finds the object's entry or inserts a new one, then refreshes its name, bold mark, pages and
// picture. An entry known from an earlier opening keeps its place in the list and its last tab.
// Page ranges follow the order of these calls, which need not be the order of the entries.
CLayerPropertiesFrame::Entry& CLayerPropertiesFrame::AddEntry(IUnknown* object,
                                                              const std::u16string& text,
                                                              int& image, bool bold) {
    auto found = std::find_if(m_entries.begin(), m_entries.end(),
                              [object](const Entry& e) { return e.object == object; });
    if (found == m_entries.end()) {
        Entry entry;
        entry.object = object;
        // The reference keeps a layer view's address from being reused while its entry outlives
        // the dialog, so the next Prepare can still compare by pointer. The map view's own entry
        // holds none.
        if (object != m_mapViewIdentity) {
            entry.held = ComPtr<IUnknown>(object);
        }
        entry.text = text;
        entry.orderKey = OrderKey(object);
        const ExtBSTR newText(text.c_str());
        // The map view's entry is the first one, the root of the tree, whatever a layer view's
        // key: a layer of priority 0 whose name sorts first would otherwise take its place, and
        // the next opening would drop the map view's entry as a layer view it no longer has.
        auto position = m_entries.begin();
        if (object != m_mapViewIdentity && position != m_entries.end() &&
            position->object == m_mapViewIdentity) {
            ++position;
        }
        // Sorts by ascending key, then by name in the user's locale. With "Roads" at key 10 and
        // "Towns" at key 20 present, a new "Rivers" at key 20 passes the first, stops at the
        // second and lands between them.
        while (position != m_entries.end()) {
            const ExtBSTR oldText(position->text.c_str());
            const bool before =
                position->orderKey < entry.orderKey ||
                (position->orderKey == entry.orderKey &&
                 VarBstrCmp(newText.Get(), oldText.Get(), GetUserDefaultLCID(), 0) == VARCMP_GT);
            if (!before) {
                break;
            }
            ++position;
        }
        found = m_entries.insert(position, std::move(entry));
    }
    Entry& entry = *found;
    entry.bold = bold;
    entry.text = text;
    // Must be read before CollectPages appends: with 5 pages listed so far and 2 added, the entry
    // owns pages 5 and 6.
    entry.firstPage = static_cast<int>(m_pages.size());
    entry.pageCount = CollectPages(object);
    // The tab kept from the last opening may lie past the pages the object names now: the
    // entry then starts again at its first page instead of showing another entry's page, or
    // one past the last.
    if (entry.currentTab >= entry.pageCount) {
        entry.currentTab = 0;
    }
    entry.image = 0;
    ComPtr<ILayerBitmap> bitmapSource;
    ULONG bitmap = 0;
    if (SUCCEEDED(object->QueryInterface(IID_ILayerBitmap, bitmapSource.PutVoid())) &&
        SUCCEEDED(bitmapSource->get_Bitmap(&bitmap)) && bitmap != 0) {
        // The list takes a copy here too, and the handle handed out is deleted. The index moves on
        // only for objects that bring a picture, so the first of them gets 1, the next 2.
        auto* handle = reinterpret_cast<HBITMAP>(static_cast<uintptr_t>(bitmap));
        ImageList_Add(m_images, handle, nullptr);
        DeleteObject(handle);
        entry.image = image++;
    }
    return entry;
}

// Creates the property pages of an object, appends them to the flat list and returns how many were
// added. The object's own list of page classes is used; a layer view that does not offer one gets
// the general layer view page, and other objects get none.
int CLayerPropertiesFrame::CollectPages(IUnknown* object) {
    std::vector<CLSID> classes;
    ComPtr<ISpecifyPropertyPages> specify;
    ComPtr<ILayerView> layerView;
    if (SUCCEEDED(object->QueryInterface(IID_ISpecifyPropertyPages, specify.PutVoid()))) {
        // Zeroed first, so after a failed call that leaves it alone the free below gets a null
        // pointer, which is allowed. On success the array belongs to the caller.
        CAUUID list{};
        if (SUCCEEDED(specify->GetPages(&list)) && list.pElems != nullptr) {
            classes.assign(list.pElems, list.pElems + list.cElems);
        }
        CoTaskMemFree(list.pElems);
    } else if (SUCCEEDED(object->QueryInterface(IID_ILayerView, layerView.PutVoid()))) {
        classes.push_back(CLSID_LayerViewPropertyPage);
    }
    int added = 0;
    for (const CLSID& clsid : classes) {
        ComPtr<IPropertyPage> page;
        if (FAILED(
                CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IPropertyPage, page.PutVoid()))) {
            // A page class that cannot be created costs only its own tab; the count covers just
            // the pages really appended.
            continue;
        }
        // The page needs its site before anything else, and it gets its object before it is asked
        // for its size.
        page->SetPageSite(this);
        IUnknown* objects[] = {object};
        page->SetObjects(1, objects);
        PROPPAGEINFO info{};
        if (FAILED(page->GetPageInfo(&info))) {
            continue;
        }
        // The area grows in each direction by itself: pages of 300 by 150 and 200 by 220 turn the
        // initial 250 by 200 into 300 by 220. The pages can thus share one tab control.
        m_pageArea.right = std::max<LONG>(m_pageArea.right, info.size.cx);
        m_pageArea.bottom = std::max<LONG>(m_pageArea.bottom, info.size.cy);
        // The strings are allocated for the caller. Only the size matters here; ShowEntryPages
        // asks again for the title.
        CoTaskMemFree(info.pszTitle);
        CoTaskMemFree(info.pszDocString);
        CoTaskMemFree(info.pszHelpFile);
        m_pages.push_back(page);
        ++added;
    }
    // The pages of the interactors join the map view's entry, so they need no tree items. The
    // recursion stops after one level, since an interactor is not the map view.
    if (object == m_mapViewIdentity && m_mapView) {
        ComPtr<IMapViewManager> manager;
        if (SUCCEEDED(m_mapView->QueryInterface(IID_IMapViewManager, manager.PutVoid()))) {
            for (const auto& interactor : Enumerate(manager.Get(), true)) {
                added += CollectPages(interactor.Get());
            }
        }
    }
    return added;
}

// Applies the hidden pages too, as an edit may sit on a page the user has since left. One page's
// failure does not keep the others from being applied.
void CLayerPropertiesFrame::ApplyAll() {
    for (const auto& page : m_pages) {
        page->Apply();
    }
}

// Returns with the window set up: WM_INITDIALOG is handled during this call, so the entries and
// pages from Prepare must already be there.
HWND CLayerPropertiesFrame::Create(HWND owner) {
    return CreateDialogIndirectParamW(nullptr, &kDialog, owner, &CLayerPropertiesFrame::Procedure,
                                      reinterpret_cast<LPARAM>(this));
}

INT_PTR CLayerPropertiesFrame::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // Ties the window to its frame. Messages that arrive earlier, such as WM_SETFONT, find a
        // null pointer below and get the default handling. The window handle is stored before
        // Handle runs because InitDialog works through it.
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        auto* frame = reinterpret_cast<CLayerPropertiesFrame*>(lParam);
        frame->m_dialog = hwnd;
    }
    auto* frame = reinterpret_cast<CLayerPropertiesFrame*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    return frame != nullptr ? frame->Handle(message, wParam, lParam) : FALSE;
}

INT_PTR CLayerPropertiesFrame::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        InitDialog();
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            // A page's control that keeps its edit until it loses the focus hands it over now.
            SetFocus(GetDlgItem(m_dialog, IDOK));
            // Must come before Close, which makes Destroyed release the pages.
            ApplyAll();
            Close();
            return TRUE;
        // The close box of the caption ends here as well: the dialog's default handling turns
        // WM_CLOSE into this command.
        case IDCANCEL:
            Close();
            return TRUE;
        case kApply:
            ApplyAll();
            // Nothing is left to apply; OnStatusChange enables the button again at the next edit.
            EnableWindow(GetDlgItem(m_dialog, kApply), FALSE);
            return TRUE;
        case kApplyDirectly:
            m_applyDirectly = IsDlgButtonChecked(m_dialog, kApplyDirectly) == BST_CHECKED;
            // Edits made before the box was ticked have already been reported and would not come
            // again by themselves, so they are applied at once.
            if (m_applyDirectly) {
                ApplyAll();
                EnableWindow(GetDlgItem(m_dialog, kApply), FALSE);
            }
            EnableWindow(GetDlgItem(m_dialog, IDOK), m_applyDirectly ? TRUE : FALSE);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header == nullptr) {
            return FALSE;
        }
        if (header->idFrom == kTree && header->code == TVN_SELCHANGEDW) {
            const auto* change = reinterpret_cast<const NMTREEVIEWW*>(lParam);
            // The item's parameter is the index into the entries that FillTree stored.
            ShowEntryPages(static_cast<int>(change->itemNew.lParam));
        } else if (header->idFrom == kTree && header->code == NM_DBLCLK) {
            TreeDoubleClick();
        } else if (header->idFrom == kTree && header->code == NM_RCLICK) {
            TreeRightClick();
        } else if (header->idFrom == kTab && header->code == TCN_SELCHANGE) {
            TabChanged();
        }
        return TRUE;
    }
    // Each way of closing the window passes here, including the destructor's, so the clean-up
    // stands in one place.
    case WM_DESTROY:
        Destroyed();
        return TRUE;
    default:
        return FALSE;
    }
}

// Sizes the window from the inside out: the page area fixes the tab control, that fixes the tree's
// height and the button row, and these fix the frame.
void CLayerPropertiesFrame::InitDialog() {
    SetWindowTextW(m_dialog, m_caption.c_str());
    // The margins are two dialog units each way, as a dialog unit is a quarter of the base width
    // and an eighth of the base height. Base units of 8 by 16 give 4 and 4 pixels.
    const LONG units = GetDialogBaseUnits();
    const int xUnit = LOWORD(units) / 2;
    const int yUnit = HIWORD(units) / 4;
    HWND tabs = Tabs();
    HWND tree = Tree();
    // The tab control needs a tab to reckon with the height of its tab row. This one serves both
    // size conversions and is deleted before the real tabs come.
    TCITEMW dummy{};
    dummy.mask = TCIF_TEXT;
    std::u16string dummyText = u"Dummy";
    dummy.pszText = dummyText.data();
    SendMessageW(tabs, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&dummy));
    RECT tabSize = m_pageArea;
    // TRUE turns the wanted page area into the size of the whole control; the FALSE further down
    // goes the other way, from the control to the room left for a page.
    SendMessageW(tabs, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&tabSize));
    const int tabWidth = tabSize.right - tabSize.left;
    const int tabHeight = tabSize.bottom - tabSize.top;
    RECT treeRect{};
    GetWindowRect(tree, &treeRect);
    const int treeWidth = treeRect.right - treeRect.left;
    MoveWindow(tree, xUnit, yUnit, treeWidth, tabHeight, TRUE);
    const int tabLeft = treeWidth + 2 * xUnit;
    MoveWindow(tabs, tabLeft, yUnit, tabWidth, tabHeight, TRUE);

    RECT buttonRect{};
    GetWindowRect(GetDlgItem(m_dialog, kApply), &buttonRect);
    const int buttonWidth = buttonRect.right - buttonRect.left;
    const int buttonHeight = buttonRect.bottom - buttonRect.top;
    const int tabRight = tabLeft + tabWidth;
    const int row = yUnit + tabHeight + yUnit;
    // The row is built from the right edge of the tabs. With that edge at 600, buttons 75 wide and
    // a margin of 4, the buttons start at 525, 446 and 367, and the check box ends at 363.
    MoveWindow(GetDlgItem(m_dialog, kApply), tabRight - buttonWidth, row, buttonWidth, buttonHeight,
               TRUE);
    MoveWindow(GetDlgItem(m_dialog, IDCANCEL), tabRight - 2 * buttonWidth - xUnit, row, buttonWidth,
               buttonHeight, TRUE);
    MoveWindow(GetDlgItem(m_dialog, IDOK), tabRight - 3 * buttonWidth - 2 * xUnit, row, buttonWidth,
               buttonHeight, TRUE);
    HWND box = GetDlgItem(m_dialog, kApplyDirectly);
    RECT boxRect{};
    GetWindowRect(box, &boxRect);
    const int boxWidth = boxRect.right - boxRect.left;
    MoveWindow(box, tabRight - boxWidth - 3 * buttonWidth - 3 * xUnit, row + 2, boxWidth,
               boxRect.bottom - boxRect.top, TRUE);
    CheckDlgButton(m_dialog, kApplyDirectly, m_applyDirectly ? BST_CHECKED : 0);
    EnableWindow(GetDlgItem(m_dialog, kApply), FALSE);
    EnableWindow(GetDlgItem(m_dialog, IDOK), TRUE);

    // Three margins each way: before, between and after the two parts. The system metrics add the
    // borders and the caption, since MoveWindow takes the outer size.
    const int width = treeWidth + tabWidth + 3 * xUnit + 2 * GetSystemMetrics(SM_CXDLGFRAME);
    const int height = tabHeight + buttonHeight + 3 * yUnit + 2 * GetSystemMetrics(SM_CYDLGFRAME) +
                       GetSystemMetrics(SM_CYCAPTION);
    RECT frame{};
    GetWindowRect(m_dialog, &frame);
    // One coordinate of 0 or more is enough, so a window left at -20, 50 comes back there. With
    // both negative it stays where the system put it.
    const bool placed = m_x >= 0 || m_y >= 0;
    MoveWindow(m_dialog, placed ? m_x : frame.left, placed ? m_y : frame.top, width, height, TRUE);

    // Taken after the control was moved to its final size and while the placeholder tab still
    // exists.
    RECT pageRect{};
    GetClientRect(tabs, &pageRect);
    SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&pageRect));
    for (const auto& page : m_pages) {
        // The pages of all entries are activated up front inside the tab control. Changing the
        // entry or tab later only shows and hides them, so edits on a hidden page are kept.
        page->Activate(tabs, &pageRect, TRUE);
    }
    SendMessageW(tabs, TCM_DELETEALLITEMS, 0, 0);
    FillTree();
}

// Builds two levels, the first entry as root and the others as its children, and selects the entry
// that owns the current page.
void CLayerPropertiesFrame::FillTree() {
    // Until this is true again, ShowEntryPages only notes the page a selection change asks for and
    // touches neither pages nor tabs.
    m_treeReady = false;
    HWND tree = Tree();
    HTREEITEM root = nullptr;
    HTREEITEM selected = nullptr;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        Entry& entry = m_entries[i];
        TVINSERTSTRUCTW insert{};
        insert.hParent = i == 0 ? TVI_ROOT : root;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
        insert.item.pszText = entry.text.data();
        insert.item.iImage = entry.image;
        insert.item.iSelectedImage = entry.image;
        insert.item.state = entry.bold ? TVIS_BOLD : 0;
        insert.item.stateMask = TVIS_BOLD;
        // The index stays valid while the dialog is open, because Prepare changes the entries only
        // when there is no window.
        insert.item.lParam = static_cast<LPARAM>(i);
        auto* item = reinterpret_cast<HTREEITEM>(
            SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
        if (i == 0) {
            root = item;
        }
        // m_currentPage survives closing, so the selection can be restored. If the map view owns
        // pages 0 to 4 and a layer 5 and 6, a current page of 6 selects the layer. An entry
        // without pages has an empty range and never matches.
        if (m_currentPage >= entry.firstPage && m_currentPage < entry.firstPage + entry.pageCount) {
            selected = item;
        }
    }
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
    if (selected != nullptr) {
        SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(selected));
    }
    m_treeReady = true;
    if (selected != nullptr) {
        // The tree was not ready when the selection changed: show the entry's pages now.
        TVITEMW item{};
        item.mask = TVIF_PARAM;
        item.hItem = selected;
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        // This value is neither a page nor the -1 of an entry without pages, so ShowEntryPages
        // cannot take the page for one already shown; being negative, it also gives nothing to
        // hide.
        m_currentPage = -2;
        ShowEntryPages(static_cast<int>(item.lParam));
    }
}

void CLayerPropertiesFrame::ShowEntryPages(int entryIndex) {
    if (entryIndex < 0 || entryIndex >= static_cast<int>(m_entries.size())) {
        return;
    }
    Entry& entry = m_entries[static_cast<size_t>(entryIndex)];
    // The entry reopens at its last tab: first page 5 and tab 1 give page 6. An entry without
    // pages gives -1, which leaves the tab control empty.
    const int newPage = entry.pageCount > 0 ? entry.firstPage + entry.currentTab : -1;
    if (!m_treeReady) {
        m_currentPage = newPage;
        return;
    }
    if (newPage == m_currentPage) {
        return;
    }
    if (m_currentPage >= 0 && m_currentPage < static_cast<int>(m_pages.size())) {
        m_pages[static_cast<size_t>(m_currentPage)]->Show(SW_HIDE);
    }
    HWND tabs = Tabs();
    SendMessageW(tabs, TCM_DELETEALLITEMS, 0, 0);
    for (int i = 0; i < entry.pageCount; ++i) {
        const int pageIndex = entry.firstPage + i;
        PROPPAGEINFO info{};
        if (FAILED(m_pages[static_cast<size_t>(pageIndex)]->GetPageInfo(&info))) {
            // Stopping instead of skipping keeps each tab's index equal to its page's offset in
            // the entry, which TabChanged relies on.
            break;
        }
        TCITEMW tab{};
        tab.mask = TCIF_TEXT;
        tab.pszText = info.pszTitle;
        SendMessageW(tabs, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&tab));
        // The control has copied the title by now, so it can be freed with the other strings.
        CoTaskMemFree(info.pszTitle);
        CoTaskMemFree(info.pszDocString);
        CoTaskMemFree(info.pszHelpFile);
    }
    m_currentPage = newPage;
    if (m_currentPage >= 0) {
        m_pages[static_cast<size_t>(m_currentPage)]->Show(SW_SHOW);
        // Setting the selection by message sends no TCN_SELCHANGE, so this does not call
        // TabChanged.
        SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>(entry.currentTab), 0);
    }
}

// The click notifications name no item, so the item is found from the cursor's position. Gives -1
// where there is none and 0 for the map view, which is why callers test for values above 0.
int CLayerPropertiesFrame::EntryUnderCursor() const {
    POINT cursor{};
    GetCursorPos(&cursor);
    HWND tree = Tree();
    ScreenToClient(tree, &cursor);
    TVHITTESTINFO hit{};
    hit.pt = cursor;
    SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    if (hit.hItem == nullptr) {
        return -1;
    }
    TVITEMW item{};
    item.mask = TVIF_PARAM;
    item.hItem = hit.hItem;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return static_cast<int>(item.lParam);
}

void CLayerPropertiesFrame::TabChanged() {
    HWND tree = Tree();
    auto* selected =
        reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (selected == nullptr) {
        return;
    }
    TVITEMW item{};
    item.mask = TVIF_PARAM;
    item.hItem = selected;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    const auto index = static_cast<size_t>(item.lParam);
    if (index >= m_entries.size()) {
        return;
    }
    Entry& entry = m_entries[index];
    const int tab = static_cast<int>(SendMessageW(Tabs(), TCM_GETCURSEL, 0, 0));
    if (tab < 0 || tab >= entry.pageCount) {
        return;
    }
    // Remembered per entry, so coming back to it, even at a later opening, shows the same tab.
    entry.currentTab = tab;
    if (m_currentPage >= 0) {
        m_pages[static_cast<size_t>(m_currentPage)]->Show(SW_HIDE);
    }
    m_currentPage = entry.firstPage + tab;
    m_pages[static_cast<size_t>(m_currentPage)]->Show(SW_SHOW);
}

// Toggles the bold mark of the clicked layer and takes it from the other layers, so at most one is
// bold afterwards. With A bold, a double click on B marks B alone; a second one on B leaves none.
void CLayerPropertiesFrame::TreeDoubleClick() {
    const int clicked = EntryUnderCursor();
    // Stays null for the map view and for empty space; then no child matches in the loop and each
    // loses its mark.
    IUnknown* layer = clicked > 0 ? m_entries[static_cast<size_t>(clicked)].object : nullptr;
    if (layer != nullptr && !LayerState(layer, lsSUPPORTSELECTION)) {
        return;
    }
    HWND tree = Tree();
    auto* root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    auto* child = reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root)));
    for (; child != nullptr;
         child = reinterpret_cast<HTREEITEM>(
             SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child)))) {
        TVITEMW item{};
        item.mask = TVIF_PARAM | TVIF_STATE;
        item.hItem = child;
        item.stateMask = TVIS_BOLD;
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        Entry& entry = m_entries[static_cast<size_t>(item.lParam)];
        const bool wasBold = (item.state & TVIS_BOLD) != 0;
        const bool bold = entry.object == layer && !wasBold;
        // Only the state is written back, and the state mask limits it to the bold bit, so the
        // item's selection and text stay as they are.
        item.mask = TVIF_STATE;
        item.state = bold ? TVIS_BOLD : 0;
        SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        entry.bold = bold;
        if (bold && m_mapView) {
            ComPtr<ILayerView> view;
            if (SUCCEEDED(entry.object->QueryInterface(IID_ILayerView, view.PutVoid()))) {
                m_mapView->put_ExclusiveSelectable(view.Get());
            }
        }
    }
}

// Toggles the layer's visibility at once, without waiting for Apply. The map view's own item and
// empty space are ignored.
void CLayerPropertiesFrame::TreeRightClick() {
    const int clicked = EntryUnderCursor();
    if (clicked <= 0) {
        return;
    }
    ComPtr<ILayerView> view;
    if (FAILED(m_entries[static_cast<size_t>(clicked)].object->QueryInterface(IID_ILayerView,
                                                                              view.PutVoid()))) {
        return;
    }
    // Starts at 0, so a state that cannot be read counts as hidden and the layer is switched on.
    char visible = 0;
    view->get_State(lsVISIBLE, &visible);
    view->put_State(lsVISIBLE, visible != 0 ? 0 : 1);
}

void CLayerPropertiesFrame::Close() {
    if (m_dialog != nullptr) {
        DestroyWindow(m_dialog);
    }
}

// WM_DESTROY comes before the child windows are destroyed, so the pages can still take down their
// own windows here.
void CLayerPropertiesFrame::Destroyed() {
    if (m_currentPage >= 0 && m_currentPage < static_cast<int>(m_pages.size())) {
        m_pages[static_cast<size_t>(m_currentPage)]->Show(SW_HIDE);
    }
    for (const auto& page : m_pages) {
        page->Deactivate();
        // Frame and pages refer to each other while a page has its site; taking the site back
        // breaks that circle before the pages are released.
        page->SetPageSite(nullptr);
    }
    m_pages.clear();
    if (m_images != nullptr) {
        ImageList_Destroy(m_images);
        m_images = nullptr;
    }
    m_mapView = nullptr;
    RECT frame{};
    // Must be read before the handle is cleared below. InitDialog uses the position unless Prepare
    // is given a new one.
    GetWindowRect(m_dialog, &frame);
    m_x = frame.left;
    m_y = frame.top;
    m_dialog = nullptr;
    m_treeReady = false;
}

// Copies in tree order, so a caller's list does not change with later openings.
std::vector<CLayerPropertiesFrame::EntryView> CLayerPropertiesFrame::Entries() const {
    std::vector<EntryView> views;
    for (const Entry& entry : m_entries) {
        views.push_back({entry.text, entry.pageCount, entry.bold});
    }
    return views;
}

HWND CLayerPropertiesFrame::Tree() const {
    return GetDlgItem(m_dialog, kTree);
}

HWND CLayerPropertiesFrame::Tabs() const {
    return GetDlgItem(m_dialog, kTab);
}

// The pages call this when an edit makes them dirty. Without a window there is no button to
// enable, and pages may already report while Prepare is still giving them their objects.
HRESULT CLayerPropertiesFrame::OnStatusChange(DWORD flags) {
    if (flags != PROPPAGESTATUS_DIRTY || m_dialog == nullptr) {
        return S_OK;
    }
    if (m_applyDirectly) {
        ApplyAll();
    } else {
        EnableWindow(GetDlgItem(m_dialog, kApply), TRUE);
    }
    return S_OK;
}

HRESULT CLayerPropertiesFrame::GetLocaleID(LCID* locale) {
    if (locale == nullptr) {
        return E_POINTER;
    }
    *locale = GetUserDefaultLCID();
    return S_OK;
}

HRESULT CLayerPropertiesFrame::GetPageContainer(IUnknown**) {
    return E_NOTIMPL;
}

HRESULT CLayerPropertiesFrame::TranslateAccelerator(MSG*) {
    // S_FALSE tells the page that the frame did not handle the key.
    return S_FALSE;
}

} // namespace maps
