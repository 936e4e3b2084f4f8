// The select interactor's nearest selection: the nearest layers' hits, toggled at once or
// offered in the hit menu.
#include "common/component/ComponentHelpers.h"
#include "common/variant/VariantArray.h"
#include "interfaces/map/MapSearchInterfaces.h"
#include "interfaces/selection/SelectionInterfaces.h"
#include "kernel/map/interactors/SelectInteractor.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/Variant.h"

#include <algorithm>

namespace interactors {

namespace {

constexpr const char16_t* kUnknownLayer = u"Unknown layer";

bool IsObject(const VARIANT& cell) {
    return (cell.vt == VT_UNKNOWN || cell.vt == VT_DISPATCH) && cell.punkVal != nullptr;
}

// The first element of a one-dimensional array of VARIANT, as a 32-bit integer.
bool FirstDistance(const VARIANT& cell, int32_t& distance) {
    if (cell.vt != (VT_ARRAY | VT_VARIANT) || cell.parray == nullptr) {
        return false;
    }
    // A shallow copy: it shares the cell's array, which still belongs to the search result, so it
    // is not cleared here.
    VARIANT copy = cell;
    const VariantArray distances(copy);
    if (distances.Rows() <= 0) {
        return false;
    }
    const VARIANT first = distances.GetAt(distances.RowLowerBound());
    VARIANT value;
    VariantInit(&value);
    // The conversion rounds, so distances of 11.8 and 12.4 both become 12 and count as equally
    // near in BuildHitMenu. A VT_I4 value owns nothing and needs no VariantClear.
    if (FAILED(VariantChangeType(&value, &first, 0, VT_I4))) {
        return false;
    }
    distance = value.lVal;
    return true;
}

ExtBSTR LayerName(ILayerModel* layer) {
    UnknownEnumerator views;
    views.ForLayerViewsOfModel(layer);
    ComPtr<IUnknown> first;
    if (!views.Next(first)) {
        return ExtBSTR(kUnknownLayer);
    }
    return GetLayerViewVisibleName(first.Get());
}

} // namespace

void CSelectInteractor::SelectNearest(POINT point, bool addSelect) {
    // Comes before the search because SelectHit toggles: what is still selected after this call
    // decides whether a hit is added or removed.
    ClearSelections(addSelect);
    const ComPtr<IMapView> view = View();
    ComPtr<IMapGeoSearch> search;
    if (view == nullptr || FAILED(view->QueryInterface(IID_IMapGeoSearch, search.PutVoid()))) {
        return;
    }
    OwnedVariant result;
    if (SUCCEEDED(search->NearestSearch(point, -1, &result.Get()))) {
        ApplySearchResult(0, result.Get(), point);
    }
}

void CSelectInteractor::BuildHitMenu(POINT point, VARIANT& result) {
    m_hitEntries.clear();
    {
        // Each column is one layer: row 0 its model, row 1 the set of its hits, row 2 its distance
        // array. The entries take their own references through QueryInterface, so they stay valid
        // after the result is released.
        const VariantArray table(result);
        const int32_t first = table.ColumnLowerBound();
        for (int32_t i = first; i < first + table.Columns(); ++i) {
            NearestHitEntry entry;
            const VARIANT layerCell = table.GetAt(0, i);
            const VARIANT hitsCell = table.GetAt(1, i);
            if (!IsObject(layerCell) || !IsObject(hitsCell) ||
                FAILED(layerCell.punkVal->QueryInterface(IID_ILayerModel,
                                                         entry.layerModel.PutVoid())) ||
                FAILED(hitsCell.punkVal->QueryInterface(IID_IHandleSet2, entry.hits.PutVoid())) ||
                !FirstDistance(table.GetAt(2, i), entry.distance)) {
                return;
            }
            m_hitEntries.push_back(std::move(entry));
        }
    }
    if (m_hitMenu != nullptr) {
        DestroyMenu(m_hitMenu);
        m_hitMenu = nullptr;
    }
    if (m_hitEntries.empty()) {
        SelectHit(0, 0);
        return;
    }
    // The minimum is known only after a full pass, so the farther layers are dropped in a second
    // one: distances 5, 3, 3 give nearest = 3 and leave two entries.
    int32_t nearest = m_hitEntries.front().distance;
    for (const NearestHitEntry& entry : m_hitEntries) {
        nearest = std::min(nearest, entry.distance);
    }
    std::erase_if(m_hitEntries,
                  [nearest](const NearestHitEntry& entry) { return entry.distance != nearest; });
    // Without the menu no items are built; SelectHit then skips its item check and takes the first
    // hit of the first remaining layer.
    if (m_hitMenuVisible == 0) {
        SelectHit(0, 0);
        return;
    }
    // Numbers run on across the layers, so that HandleCommand can find an item by its number
    // alone: layers with 2 and 1 hits get 1, 2 and 3.
    int32_t command = 1;
    for (NearestHitEntry& entry : m_hitEntries) {
        LONG count = 0;
        if (FAILED(entry.hits->get_Count(&count)) || count <= 0) {
            continue;
        }
        const ExtBSTR name = LayerName(entry.layerModel.Get());
        ComPtr<ILayerCommando> commando;
        entry.layerModel->QueryInterface(IID_ILayerCommando, commando.PutVoid());
        for (LONG j = 1; j <= count; ++j) {
            LONG high = 0;
            ULONG low = 0;
            // Handles count from 1 and items from 0, so hit j must become item j - 1. Skipping a
            // failed hit would shift the later items against their hits, and SelectHit would
            // toggle the wrong one.
            if (FAILED(entry.hits->GetHandleEx(j, &high, &low))) {
                return;
            }
            OwnedBstr description;
            // A layer without descriptions shows its name alone.
            if (commando != nullptr) {
                commando->GetDescription(high, static_cast<LONG>(low), 0, description.Out());
            }
            ExtBSTR text = ExtBSTR::Format(u"%s:  %s", name.Get() != nullptr ? name.Get() : u"",
                                           description.Get() != nullptr ? description.Get() : u"");
            entry.items.push_back(NearestHitItem{std::move(text), command});
            ++command;
        }
    }
    // command is one past the last number given: 1 means no item and 2 a single one, so a menu
    // would offer no choice.
    if (command <= 2) {
        SelectHit(0, 0);
        return;
    }
    HWND owner = m_owner;
    if (owner == nullptr) {
        // Before any window message the view's own window owns the menu.
        LONG window = 0;
        if (const ComPtr<IMapView> view = View(); view != nullptr) {
            view->get_OwnerWindow(&window);
        }
        owner = WindowFromValue(window);
    }
    m_hitMenu = CreatePopupMenu();
    if (m_hitMenu == nullptr) {
        return;
    }
    for (const NearestHitEntry& entry : m_hitEntries) {
        for (const NearestHitItem& item : entry.items) {
            AppendMenuW(m_hitMenu, MF_STRING, static_cast<UINT_PTR>(item.command), item.text.Get());
        }
    }
    POINT screen = point;
    ClientToScreen(owner, &screen);
    // Without TPM_RETURNCMD the choice reaches the owner as a WM_COMMAND message, so m_hitEntries
    // must stay unchanged until HandleCommand has looked it up.
    TrackPopupMenuEx(m_hitMenu, TPM_RIGHTBUTTON, screen.x, screen.y, owner, nullptr);
}

// False means that a step of the toggling failed. An index without an entry, item or hit answers
// true, as there is nothing to toggle.
bool CSelectInteractor::SelectHit(size_t entryIndex, size_t itemIndex) {
    if (entryIndex >= m_hitEntries.size()) {
        return true;
    }
    const NearestHitEntry& entry = m_hitEntries[entryIndex];
    if (m_hitMenuVisible != 0 && itemIndex >= entry.items.size()) {
        return true;
    }
    ComPtr<INotificationManager2> manager;
    if (FAILED(CreateNotificationManager(manager)) || manager == nullptr) {
        return false;
    }
    const ComPtr<IMapModel> model = GetMapModel(View().Get());
    ExtBSTR name = BuildQualifiedName(model.Get(), entry.layerModel.Get());
    ComPtr<INotificationSet2> set;
    if (FAILED(manager->GetNotificationSet(name.Get(), nullptr, set.ReleaseAndGetAddressOf())) ||
        set == nullptr) {
        return false;
    }
    LONG count = 0;
    if (FAILED(entry.hits->get_Count(&count))) {
        return false;
    }
    const auto position = static_cast<LONG>(itemIndex + 1);
    // With the menu off this is the only bound on the position: an empty hit set has count 0, and
    // position 1 ends here.
    if (position > count) {
        return true;
    }
    LONG high = 0;
    ULONG low = 0;
    // XOR makes the same call select and deselect: a hit already in the layer's set is taken out.
    return SUCCEEDED(entry.hits->GetHandleEx(position, &high, &low)) &&
           SUCCEEDED(set->XorItemEx(high, low, 1, 0));
}

HRESULT CSelectInteractor::HandleCommand(LONG wParam) {
    bool failed = false;
    for (size_t i = 0; i < m_hitEntries.size(); ++i) {
        const auto& items = m_hitEntries[i].items;
        for (size_t j = 0; j < items.size(); ++j) {
            if (items[j].command == wParam) {
                // SelectHit stands first so that it runs even after an earlier failure. A command
                // that matches no item leaves failed false and answers S_OK.
                failed = !SelectHit(i, j) || failed;
                break;
            }
        }
    }
    return failed ? S_FALSE : S_OK;
}

} // namespace interactors
