// The map view's quick info texts: registration, the reset of a repaint and the look-up near
// the pointer.

#include "kernel/map/view/QuickInfoLists.h"

#include <algorithm>
#include <string>

namespace maps {

namespace {

// The edges belong to the square: with the pointer at x = 100, entries from 90 to 110 count and
// 111 does not.
bool Near(POINT entry, POINT point) {
    return entry.x >= point.x - QuickInfoLists::kFindRadius &&
           entry.x <= point.x + QuickInfoLists::kFindRadius &&
           entry.y >= point.y - QuickInfoLists::kFindRadius &&
           entry.y <= point.y + QuickInfoLists::kFindRadius;
}

// Takes the edges in either order, so a rectangle whose top is greater than its bottom works as
// well.
bool Inside(POINT point, const RECT& r) {
    return point.x >= std::min(r.left, r.right) && point.x <= std::max(r.left, r.right) &&
           point.y >= std::min(r.top, r.bottom) && point.y <= std::max(r.top, r.bottom);
}

} // namespace

// Takes no lock itself: its callers, Reset among them, already hold m_lock, which is not
// recursive. The limit is tested first, so a full list gives E_ABORT even for an empty text.
HRESULT QuickInfoLists::Add(std::vector<Entry>& list, POINT point, const ExtBSTR& text) {
    if (list.size() >= kMaxEntries) {
        return E_ABORT;
    }
    if (text.Length() <= 0) {
        return S_FALSE;
    }
    list.push_back(Entry{point, text});
    return S_OK;
}

HRESULT QuickInfoLists::AddPaintEntry(POINT point, const ExtBSTR& text) {
    const std::lock_guard lock(m_lock);
    return Add(m_paint, point, text);
}

HRESULT QuickInfoLists::AddOverlayEntry(POINT point, const ExtBSTR& text) {
    const std::lock_guard lock(m_lock);
    return Add(m_overlay, point, text);
}

void QuickInfoLists::Reset(bool rebuild, ITransform* transform) {
    const std::lock_guard lock(m_lock);
    m_overlay.clear();
    if (!rebuild) {
        return;
    }
    m_paint.clear();
    RECT pixels{};
    // Without a usable pixel rectangle the paint entries stay empty; the static ones are kept for
    // the next rebuild.
    if (transform == nullptr || FAILED(transform->get_PixelRect(&pixels))) {
        return;
    }
    for (const StaticEntry& entry : m_static) {
        // Trans converts in place, so it works on a copy and the static entry keeps its map
        // position.
        POINT point = entry.point;
        if (SUCCEEDED(transform->Trans(cfMERCATOR, cfPIXEL, &point, 1)) && Inside(point, pixels)) {
            Add(m_paint, point, entry.text);
        }
    }
}

ExtBSTR QuickInfoLists::TextsNear(POINT point) {
    const std::lock_guard lock(m_lock);
    std::u16string joined;
    const auto collect = [&](const std::vector<Entry>& list) {
        for (auto entry = list.rbegin(); entry != list.rend(); ++entry) {
            if (!Near(entry->point, point)) {
                continue;
            }
            // One string serves both passes, so the line feed also separates the last paint text
            // from the first overlay text. Add refuses empty texts, so an empty string means that
            // nothing has been collected yet.
            if (!joined.empty()) {
                joined += u'\n';
            }
            joined.append(entry->text.Get(), static_cast<size_t>(entry->text.Length()));
        }
    };
    collect(m_paint);
    collect(m_overlay);
    return joined.empty() ? ExtBSTR() : ExtBSTR(joined.c_str());
}

HRESULT QuickInfoLists::InsertStatic(int32_t id, POINT point, const ExtBSTR& text) {
    const std::lock_guard lock(m_lock);
    const auto sameId = [id](const StaticEntry& entry) { return entry.id == id; };
    if (id == -1) {
        // Starting at -1 gives an empty list the ID 0. With the IDs 3 and 7 in use the next is 8;
        // gaps are not filled.
        int32_t largest = -1;
        for (const StaticEntry& entry : m_static) {
            largest = std::max(largest, entry.id);
        }
        // The largest ID possible has no next one.
        if (largest == INT32_MAX) {
            return E_INVALIDARG;
        }
        id = largest + 1;
    } else if (std::any_of(m_static.begin(), m_static.end(), sameId)) {
        // Tested before the text, so an ID in use is an error even with an empty text.
        return E_INVALIDARG;
    }
    if (text.Length() <= 0) {
        return S_FALSE;
    }
    m_static.push_back(StaticEntry{point, text, id});
    return S_OK;
}

HRESULT QuickInfoLists::RemoveStatic(int32_t id) {
    const std::lock_guard lock(m_lock);
    const auto found = std::find_if(m_static.begin(), m_static.end(),
                                    [id](const StaticEntry& entry) { return entry.id == id; });
    if (found == m_static.end()) {
        return E_INVALIDARG;
    }
    // A copy that Reset has already placed among the paint entries stays there until the next
    // Reset with rebuild.
    m_static.erase(found);
    return S_OK;
}

void QuickInfoLists::RemoveAllStatic() {
    const std::lock_guard lock(m_lock);
    m_static.clear();
}

HRESULT QuickInfoLists::GetStatic(int32_t id, POINT& point, ExtBSTR& text) {
    const std::lock_guard lock(m_lock);
    const auto found = std::find_if(m_static.begin(), m_static.end(),
                                    [id](const StaticEntry& entry) { return entry.id == id; });
    if (found == m_static.end()) {
        return E_INVALIDARG;
    }
    point = found->point;
    text = found->text;
    return S_OK;
}

size_t QuickInfoLists::PaintEntryCount() {
    const std::lock_guard lock(m_lock);
    return m_paint.size();
}

size_t QuickInfoLists::StaticEntryCount() {
    const std::lock_guard lock(m_lock);
    return m_static.size();
}

} // namespace maps
