#pragma once
// QuickInfoLists: the map view's quick info texts. Paint entries are registered by the layer
// views while they paint (and by the hover's own layer query), overlay entries by the overlays;
// both are pixel points of the current picture and live from one full repaint to the next, at
// most kMaxEntries each. Static entries are the host's texts at map positions; a full repaint
// places those inside the picture among the paint entries.
//
// Results: S_OK added, S_FALSE an empty text (nothing added), E_ABORT a full list,
// E_INVALIDARG an ID in use or not found.
//
// Threads: every operation takes the lists' own lock, so the paint thread may register and
// reset while the window's thread looks up the texts near the pointer and the host changes the
// static entries.

#include "common/bstr/ExtBSTR.h"
#include "interfaces/map/MapInterfaces.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace maps {

class QuickInfoLists {
public:
    static constexpr size_t kMaxEntries = 3000;
    // Half the side of the square around the pointer in which texts are found, in pixels.
    static constexpr LONG kFindRadius = 10;

    HRESULT AddPaintEntry(POINT point, const ExtBSTR& text);
    HRESULT AddOverlayEntry(POINT point, const ExtBSTR& text);

    // Empties the overlay entries; with rebuild also the paint entries, which then get the
    // static entries whose map position transform puts inside its pixel rectangle (edges
    // included). A null transform places none.
    void Reset(bool rebuild, ITransform* transform);

    // The texts of the entries in the square of kFindRadius around point: the paint entries'
    // from the last registered to the first, then the overlay entries' likewise, joined by
    // line feeds; empty when none lies there.
    ExtBSTR TextsNear(POINT point);

    // ID -1 takes the largest ID in the list plus 1 (0 for an empty list); E_INVALIDARG for an
    // ID in use and for -1 when the largest is INT32_MAX, which has no next one; S_FALSE for an
    // empty text.
    HRESULT InsertStatic(int32_t id, POINT point, const ExtBSTR& text);
    HRESULT RemoveStatic(int32_t id);
    void RemoveAllStatic();
    // Copies the entry's point and text; E_INVALIDARG when no entry has the ID.
    HRESULT GetStatic(int32_t id, POINT& point, ExtBSTR& text);

    size_t PaintEntryCount();
    size_t StaticEntryCount();

private:
    struct Entry {
        POINT point;
        ExtBSTR text;
    };
    struct StaticEntry {
        POINT point;
        ExtBSTR text;
        int32_t id;
    };
    static HRESULT Add(std::vector<Entry>& list, POINT point, const ExtBSTR& text);

    std::mutex m_lock;
    // Guarded by m_lock.
    std::vector<Entry> m_paint;
    std::vector<Entry> m_overlay;
    std::vector<StaticEntry> m_static;
};

} // namespace maps
