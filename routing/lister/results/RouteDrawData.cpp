/*
 * Turns an alternative's route list, corridor objects and texts into an AltDrawData record for one
 * paint, and packs such records into nested SAFEARRAYs. Groups decides which entries carry a sign;
 * both BuildSignTexts and BuildAltDrawData rely on it, so texts and symbols agree entry by entry.
 * Within a record, station symbols, navigation hints and quick infos refer to a line item by its
 * index, so a line item must keep its place once it is appended. The builders keep no state
 * between calls and append to the record they are given. While packing, the helpers throw on
 * failure, and DrawDataVariant turns that into an HRESULT.
 */
#include "routing/lister/results/RouteDrawData.h"

#include "platform/com/SafeArray.h"
#include "routing/base/RouteAlternatives.h"
#include "routing/lister/results/RouteDrawGeometry.h"

#include <algorithm>
#include <array>
#include <new>
#include <string_view>

namespace rtg {

namespace {

constexpr int32_t kStationKind = 1;
constexpr int32_t kMotorway = 1;  // ESegmentTypes
constexpr int32_t kFerry = 7;     // ESegmentTypes
constexpr int32_t kRampRoad = 5;  // ERoadSpeedTypes of the ramps where entries and exits sign
constexpr int16_t kEnter = 2;     // emtMEEnter
constexpr int16_t kExit = 3;      // emtMEExit
constexpr int16_t kJunction = 5;  // emtMJChange
constexpr int16_t kChange = 7;    // emtMMPChange
constexpr int16_t kTollEnter = 8; // emtMTEnter
constexpr int16_t kTollExit = 9;  // emtMTExit
// The results are bit masks that use the values of the request flags: 0x09 is RouteLines with
// NavigationHints, 0x11 is RouteLines with StationSymbols. BuildAltDrawData tests them directly
// against drawrequest, so both sets of values must change together.
constexpr int32_t kLineResult = 0x01;
constexpr int32_t kSignResult = 0x09;
constexpr int32_t kStationResult = 0x11;
constexpr int32_t kLineItemFields = 8;
constexpr int32_t kStationFields = 5;

// Junction, change and toll manoeuvres give a sign on every road type. Enter and exit give one
// only on a ramp road, so such a manoeuvre can run over several entries before its sign comes.
bool IsSignManeuver(int16_t type, int32_t roadType) noexcept {
    return type == kJunction || type == kChange || type == kTollEnter || type == kTollExit ||
           ((type == kEnter || type == kExit) && roadType == kRampRoad);
}

// For each entry the first entry of its manoeuvre group and whether the entry gets a sign.
// A group starts where the manoeuvre id changes and right after an entry with a sign.
struct EntryGroup {
    size_t First;
    bool Sign;
};

std::vector<EntryGroup> Groups(const std::vector<RouteListEntry>& entries) {
    std::vector<EntryGroup> groups(entries.size());
    size_t first = 0;
    bool previousSign = false;
    for (size_t k = 0; k < entries.size(); ++k) {
        const RouteListEntry& entry = entries[k];
        // The previousSign test closes a group even when the manoeuvre id stays the same. With ids
        // 4, 4, 4, 9 and a sign on the second entry, First becomes 0, 0, 2, 3. The comparison with
        // entries[first] is valid from the start because k == 0 is tested before it.
        if (k == 0 || previousSign || entry.m_ManeuverId != entries[first].m_ManeuverId) {
            first = k;
        }
        // The manoeuvre type is taken from the first entry of the group, but the road type from
        // the entry itself. An enter manoeuvre thus gets its sign at the entry that lies on the
        // ramp, not where the group begins. Station entries get no sign, as they have a symbol of
        // their own.
        const bool sign = entry.m_Importance != kStationKind &&
                          IsSignManeuver(entries[first].m_ManeuverType, entry.m_RoadType);
        groups[k] = {first, sign};
        previousSign = sign;
    }
    return groups;
}

// A null BSTR gives an empty view, so the callers can search and cut without a null test. The view
// borrows the text, so the ExtBSTR must outlive it.
std::u16string_view View(const ExtBSTR& text) noexcept {
    return text.Get() != nullptr ? std::u16string_view(text.Get(), text.Length())
                                 : std::u16string_view();
}

// A view has no terminating zero of its own, so the text is first copied into a string that has
// one.
ExtBSTR FromView(std::u16string_view text) {
    return ExtBSTR(std::u16string(text).c_str());
}

// For the text "Exit 12 @North" the part before "@" is cut and trimmed to "Exit 12", and the sign
// becomes "Exit 12", a line break, then "=> North". A toll exit (type 9) shows only "Exit 12". The
// text "@North" has an empty first part, so the line break is left out and "=> North" stands
// alone.
ExtBSTR ManeuverSignText(const RouteListEntry& group) {
    const std::u16string_view text = View(group.m_ManeuverText);
    const size_t at = text.find(u'@');
    std::u16string_view part = text.substr(0, at);
    while (!part.empty() && part.back() == u' ') {
        part.remove_suffix(1);
    }
    std::u16string sign(part);
    if (group.m_ManeuverType != kTollExit) {
        if (!part.empty()) {
            sign += u'\n';
        }
        if (at != std::u16string_view::npos && at + 1 < text.size()) {
            sign += u"=> ";
            sign += text.substr(at + 1);
        }
    }
    return ExtBSTR(sign.c_str());
}

ExtBSTR RoadSignText(const RouteListEntry& entry) {
    const std::u16string_view road = View(entry.m_StreetName);
    if (entry.m_SegmentType == kMotorway) {
        return entry.m_StreetName;
    }
    // Keeps what follows the last separator: "B 1/Ring Road" becomes "Ring Road". A name without a
    // separator is returned unchanged, and one that ends in a separator gives an empty text.
    const size_t cut = road.find_last_of(u"/\\");
    return cut == std::u16string_view::npos ? entry.m_StreetName : FromView(road.substr(cut + 1));
}

// The edges belong to the rectangle, and bottom is the smaller y. An empty rectangle contains no
// point, whatever its edges hold.
bool PointInside(const GeoRect& rect, int32_t x, int32_t y) noexcept {
    return !rect.IsEmpty() && x >= rect.left && x <= rect.right && y >= rect.bottom &&
           y <= rect.top;
}

// Rectangles that share only an edge or a corner also meet. An empty one meets nothing, so an
// alternative without corridor objects can leave its CorridorRect empty.
bool RectsMeet(const GeoRect& a, const GeoRect& b) noexcept {
    return !a.IsEmpty() && !b.IsEmpty() && a.left <= b.right && b.left <= a.right &&
           a.bottom <= b.top && b.bottom <= a.top;
}

// The line item of entry k; its result (0 when the entry's line misses rect).
int32_t MakeLineItem(const std::vector<RouteListEntry>& entries, size_t k, const EntryGroup& group,
                     const std::vector<ExtBSTR>* signTexts, const GeoRect& rect, bool withPoints,
                     DrawLineItem& item) {
    const RouteListEntry& entry = entries[k];
    std::array<POINT, 2> pair{};
    const POINT* points = entry.m_Polygon.data();
    size_t count = entry.m_Polygon.size();
    // An entry without a polyline is drawn as a straight line to the position of the next entry.
    // The last entry has no next one, so both ends are its own position, and the line shrinks to a
    // point that is still tested against rect.
    if (count == 0) {
        const RouteListEntry& next = k + 1 < entries.size() ? entries[k + 1] : entry;
        pair = {POINT{entry.m_X, entry.m_Y}, POINT{next.m_X, next.m_Y}};
        points = pair.data();
        count = pair.size();
    }
    if (!PolylineTouchesRect(points, count, rect)) {
        return 0;
    }
    // The points must be copied here, since for an entry without a polyline they lie in the local
    // pair. Without withPoints, Points stays empty and PointCount 0, while Start and End are still
    // set.
    if (withPoints) {
        item.Points.assign(points, points + count);
        item.PointCount = static_cast<int32_t>(count);
    }
    item.Start = points[0];
    item.End = points[count - 1];
    item.SegmentType = entry.m_SegmentType;
    // Ramps get the line kind 1, the same value as a motorway segment; every other entry keeps its
    // segment type. SegmentType itself stays unchanged, so a reader can still tell the two apart.
    item.LineKind = entry.m_IsRamp != 0 ? 1 : entry.m_SegmentType;
    if (signTexts != nullptr && k < signTexts->size()) {
        item.Text = (*signTexts)[k];
    }
    item.CountryCode = entry.m_CountryCode;
    if (entry.m_Importance == kStationKind) {
        item.SymbolKind = kStationSymbol;
        return kStationResult;
    }
    if (group.Sign) {
        item.SymbolKind = kSignSymbol;
        return kSignResult;
    }
    return kLineResult;
}

// Where a station entry's symbol stands. A station that a segment's entry reaches (a leg's
// end written onto its last segment) lies at the end of the entry's polyline; the entry's own
// position is where that segment begins.
POINT StationPosition(const RouteListEntry& entry, bool firstStation) {
    // The start station is the exception because its entry is where the route begins. A later
    // station whose entry has no polyline also falls back to the entry's position.
    if (!firstStation && !entry.m_Polygon.empty()) {
        return entry.m_Polygon.back();
    }
    return {entry.m_X, entry.m_Y};
}

// The route-list entry a corridor object belongs to: the entry of the element reached when
// the row count of the corridor level reaches the object's entry number, walking the tree in
// pre-order (every element counts at its level and below; a step down counts only a child
// with an item).
const RouteListEntry* CorridorEntry(const AltDrawSource& source, int32_t entryNumber) {
    if (source.Tree == nullptr || source.Tree->Root().empty()) {
        return nullptr;
    }
    constexpr int32_t kCorridorLevel = 3;
    CResultListTree& tree = *source.Tree;
    TreePosition position;
    TreeElement* element = nullptr;
    ExtBSTR error;
    int32_t level = 0;
    std::array<int32_t, CResultListTree::kLevels> rows{};
    int32_t previousLevel = 0;
    bool first = true;
    while (tree.MoveNext(position, element, error, level, kCorridorLevel, false, true)) {
        if (!first) {
            const bool down = level > previousLevel;
            if (!down || element->Item) {
                // rows[l] counts the rows seen when the tree is open down to level l, so an
                // element at level 1 adds to rows[1], rows[2] and so on. The first element is not
                // counted: entry number 0 is met by it at once, and number 2 by the second counted
                // element after it.
                for (int32_t l = level; l < CResultListTree::kLevels; ++l) {
                    ++rows[static_cast<size_t>(l)];
                }
            }
        }
        first = false;
        previousLevel = level;
        if (rows[kCorridorLevel] >= entryNumber) {
            const RouteListItem* item = element->Item.get();
            // The search ends at the element reached, even if it is not a route entry or its index
            // lies outside the entries. The result is then null, and no later element is tried.
            if (item == nullptr || item->Kind != RouteListItem::kRouteEntry || item->Index < 0 ||
                static_cast<size_t>(item->Index) >= source.Entries->size()) {
                return nullptr;
            }
            return &(*source.Entries)[static_cast<size_t>(item->Index)];
        }
    }
    return nullptr;
}

void AddCorridorItems(const AltDrawSource& source, const GeoRect& rect, bool lines,
                      AltDrawData& out) {
    if (source.CorridorObjects == nullptr) {
        return;
    }
    // Without lines, only the object's own position decides, and the route point stays -1. With
    // lines, the connection to the route entry decides, so an object outside rect is kept when its
    // line crosses rect, and an object without a route entry is dropped.
    for (const RouteCorridorObject& object : *source.CorridorObjects) {
        if (!lines) {
            if (PointInside(rect, object.X, object.Y)) {
                out.CorridorItems.push_back({object.X, object.Y, -1, -1});
            }
            continue;
        }
        const RouteListEntry* entry = CorridorEntry(source, object.Entry);
        if (entry == nullptr) {
            continue;
        }
        const std::array<POINT, 2> line = {POINT{object.X, object.Y},
                                           POINT{entry->m_X, entry->m_Y}};
        if (PolylineTouchesRect(line.data(), line.size(), rect)) {
            out.CorridorItems.push_back({object.X, object.Y, entry->m_X, entry->m_Y});
        }
    }
}

// An int32 array [rows x columns] from 0 (rows the first index); fill(data, rows) writes
// element (r, c) at data[r + c * rows].
template <typename Fill>
HRESULT IntArray(VARIANT& out, size_t rows, size_t columns, bool twoDimensional, Fill&& fill) {
    // For a one-dimensional array only the first bound is read, so callers pass 1 as columns to
    // keep rows * columns equal to the number of elements.
    std::array<SAFEARRAYBOUND, 2> bounds{
        {{static_cast<ULONG>(rows), 0}, {static_cast<ULONG>(columns), 0}}};
    SAFEARRAY* array = SafeArrayCreate(VT_I4, twoDimensional ? 2 : 1, bounds.data());
    if (array == nullptr) {
        return E_OUTOFMEMORY;
    }
    void* data = nullptr;
    // An array without elements is still created and returned, so the client gets an empty array
    // and not VT_EMPTY. There is nothing to fill then, so data is not locked.
    if (rows * columns > 0) {
        if (FAILED(SafeArrayAccessData(array, &data))) {
            SafeArrayDestroy(array);
            return E_OUTOFMEMORY;
        }
        fill(static_cast<int32_t*>(data), rows);
        SafeArrayUnaccessData(array);
    }
    // out is written only after the array is complete and overwrites what was there without
    // clearing it, so out must hold nothing that needs freeing. From here out owns the array.
    out.vt = VT_ARRAY | VT_I4;
    out.parray = array;
    return S_OK;
}

HRESULT PointsArray(VARIANT& out, const std::vector<POINT>& points, bool xyRows) {
    // xyRows: [2 x points] (row 0 x, row 1 y); else [points x 2].
    return IntArray(out, xyRows ? 2 : points.size(), xyRows ? points.size() : 2, true,
                    [&](int32_t* data, size_t rows) {
                        for (size_t i = 0; i < points.size(); ++i) {
                            if (xyRows) {
                                data[0 + i * rows] = points[i].x;
                                data[1 + i * rows] = points[i].y;
                            } else {
                                data[i] = points[i].x;
                                data[i + rows] = points[i].y;
                            }
                        }
                    });
}

HRESULT VectorArray(VARIANT& out, const std::vector<int32_t>& values) {
    return IntArray(out, values.size(), 1, false,
                    [&](int32_t* data, size_t) { std::copy(values.begin(), values.end(), data); });
}

// A VARIANT array [rows x columns] from 0, its elements written through element(r, c).
class VariantGrid {
public:
    VariantGrid(size_t rows, size_t columns, bool twoDimensional) : m_Rows(rows) {
        std::array<SAFEARRAYBOUND, 2> bounds{
            {{static_cast<ULONG>(rows), 0}, {static_cast<ULONG>(columns), 0}}};
        m_Array = SafeArrayCreate(VT_VARIANT, twoDimensional ? 2 : 1, bounds.data());
        void* data = nullptr;
        if (m_Array != nullptr && rows * columns > 0 &&
            SUCCEEDED(SafeArrayAccessData(m_Array, &data))) {
            m_Data = static_cast<VARIANT*>(data);
        }
        m_Ready = m_Array != nullptr && (rows * columns == 0 || m_Data != nullptr);
    }
    VariantGrid(const VariantGrid&) = delete;
    VariantGrid& operator=(const VariantGrid&) = delete;
    ~VariantGrid() {
        // SafeArrayDestroy refuses a locked array, so the lock goes first. Destroying the array
        // also clears its elements, which frees the texts and inner arrays already stored when an
        // exception leaves a half-filled grid.
        if (m_Data != nullptr) {
            SafeArrayUnaccessData(m_Array);
        }
        if (m_Array != nullptr) {
            SafeArrayDestroy(m_Array);
        }
    }
    bool Ready() const noexcept { return m_Ready; }
    VARIANT& At(size_t row, size_t column = 0) noexcept { return m_Data[row + column * m_Rows]; }
    // Hands the array over to out. It must be unlocked first, as the new owner could not destroy
    // it otherwise. With m_Array null, the destructor then has nothing left to free, and At must
    // not be called any more.
    void Detach(VARIANT& out) noexcept {
        if (m_Data != nullptr) {
            SafeArrayUnaccessData(m_Array);
            m_Data = nullptr;
        }
        out.vt = VT_ARRAY | VT_VARIANT;
        out.parray = m_Array;
        m_Array = nullptr;
    }

private:
    size_t m_Rows;
    SAFEARRAY* m_Array = nullptr;
    VARIANT* m_Data = nullptr;
    bool m_Ready = false;
};

void SetLong(VARIANT& v, int32_t value) noexcept {
    v.vt = VT_I4;
    v.lVal = value;
}

void SetText(VARIANT& v, const ExtBSTR& text) {
    // SysAllocStringLen gives an empty string, not null, for a text of length 0. A null result
    // therefore means that memory ran out.
    BSTR copy = SysAllocStringLen(text.Get(), static_cast<UINT>(text.Length()));
    if (copy == nullptr) {
        throw std::bad_alloc();
    }
    v.vt = VT_BSTR;
    v.bstrVal = copy;
}

void Check(HRESULT hr) {
    if (FAILED(hr)) {
        throw std::bad_alloc();
    }
}

// One row per station: text, x, y, kind and multi-points. Here rows are the stations and columns
// the fields, the other way round from LineItemsVariant. The points column stays VT_EMPTY for a
// station without multi-points.
void StationsVariant(const AltDrawData& record, VARIANT& out) {
    VariantGrid grid(record.StationSymbols.size(), kStationFields, true);
    if (!grid.Ready()) {
        throw std::bad_alloc();
    }
    for (size_t s = 0; s < record.StationSymbols.size(); ++s) {
        const StationSymbol& symbol = record.StationSymbols[s];
        // A negative index turns into a very large size_t, so the one comparison with the size
        // covers both ends of the range and gives an empty text.
        const size_t line = static_cast<size_t>(symbol.LineItem);
        SetText(grid.At(s, 0),
                line < record.LineItems.size() ? record.LineItems[line].Text : ExtBSTR());
        SetLong(grid.At(s, 1), symbol.X);
        SetLong(grid.At(s, 2), symbol.Y);
        grid.At(s, 3).vt = VT_I2;
        grid.At(s, 3).iVal = symbol.Kind;
        if (!symbol.Points.empty()) {
            Check(PointsArray(grid.At(s, 4), symbol.Points, false));
        }
    }
    grid.Detach(out);
}

void LineItemsVariant(const AltDrawData& record, VARIANT& out) {
    VariantGrid grid(kLineItemFields, record.LineItems.size(), true);
    if (!grid.Ready()) {
        throw std::bad_alloc();
    }
    for (size_t i = 0; i < record.LineItems.size(); ++i) {
        const DrawLineItem& item = record.LineItems[i];
        // The points go into a flat array x0, y0, x1, y1, so 3 points give 6 elements. An item
        // without points gets an array of length 0.
        Check(IntArray(grid.At(0, i), item.Points.size() * 2, 1, false, [&](int32_t* data, size_t) {
            for (size_t p = 0; p < item.Points.size(); ++p) {
                data[2 * p] = item.Points[p].x;
                data[2 * p + 1] = item.Points[p].y;
            }
        }));
        SetLong(grid.At(1, i), item.PointCount);
        SetLong(grid.At(2, i), item.SegmentType);
        SetLong(grid.At(3, i), item.LineKind);
        SetLong(grid.At(4, i), item.SymbolKind);
        SetText(grid.At(5, i), item.Text);
        SetLong(grid.At(6, i), item.CountryCode);
        SetLong(grid.At(7, i), item.Reserved);
    }
    grid.Detach(out);
}

// The elements are 0 line items, 1 station symbols, 2 navigation hints, 3 corridor items and 5
// quick infos; element 4 stays VT_EMPTY. Each inner array is written straight into its element of
// parts, so parts frees it if a later step throws.
void AltVariant(const AltDrawData& record, bool corridorLines, VARIANT& out) {
    constexpr size_t kParts = 6;
    VariantGrid parts(kParts, 1, false);
    if (!parts.Ready()) {
        throw std::bad_alloc();
    }
    LineItemsVariant(record, parts.At(0));
    Check(IntArray(parts.At(1), 4, record.StationSymbols.size(), true,
                   [&](int32_t* data, size_t rows) {
                       for (size_t s = 0; s < record.StationSymbols.size(); ++s) {
                           const StationSymbol& symbol = record.StationSymbols[s];
                           data[0 + s * rows] = symbol.LineItem;
                           data[1 + s * rows] = symbol.X;
                           data[2 + s * rows] = symbol.Y;
                           data[3 + s * rows] = symbol.Kind;
                       }
                   }));
    Check(VectorArray(parts.At(2), record.NavigationHints));
    // The corridor array has 4 rows with lines and 2 without, so clients must read it with the
    // same flags that it was built with.
    const size_t fields = corridorLines ? 4 : 2;
    Check(IntArray(parts.At(3), fields, record.CorridorItems.size(), true,
                   [&](int32_t* data, size_t rows) {
                       for (size_t c = 0; c < record.CorridorItems.size(); ++c) {
                           const CorridorDrawItem& item = record.CorridorItems[c];
                           data[0 + c * rows] = item.X;
                           data[1 + c * rows] = item.Y;
                           if (corridorLines) {
                               data[2 + c * rows] = item.RouteX;
                               data[3 + c * rows] = item.RouteY;
                           }
                       }
                   }));
    VariantGrid infos(2, record.QuickInfos.size(), true);
    if (!infos.Ready()) {
        throw std::bad_alloc();
    }
    for (size_t q = 0; q < record.QuickInfos.size(); ++q) {
        SetLong(infos.At(0, q), record.QuickInfos[q].LineItem);
        SetText(infos.At(1, q),
                record.QuickInfos[q].Text != nullptr ? *record.QuickInfos[q].Text : ExtBSTR());
    }
    infos.Detach(parts.At(5));
    parts.Detach(out);
}

} // namespace

// Takes the edges by value, not by name: top 10 and bottom 50 become top 50 and bottom 10. The
// tests against the rectangle rely on this order.
GeoRect DrawRect(const RECT& rect) noexcept {
    GeoRect geo;
    geo.left = std::min(rect.left, rect.right);
    geo.right = std::max(rect.left, rect.right);
    geo.top = std::max(rect.top, rect.bottom);
    geo.bottom = std::min(rect.top, rect.bottom);
    return geo;
}

std::vector<ExtBSTR> BuildSignTexts(const std::vector<RouteListEntry>& entries) {
    const std::vector<EntryGroup> groups = Groups(entries);
    std::vector<ExtBSTR> texts(entries.size());
    for (size_t k = 0; k < entries.size(); ++k) {
        const RouteListEntry& entry = entries[k];
        if (entry.m_Importance == kStationKind) {
            texts[k] = entry.m_NodeText;
        } else if (groups[k].Sign) {
            // Every sign takes the manoeuvre text from the first entry of its group, even when the
            // sign itself stands on a later entry of the group.
            texts[k] = ManeuverSignText(entries[groups[k].First]);
        } else {
            texts[k] = RoadSignText(entry);
        }
    }
    return texts;
}

bool BuildAltDrawData(const AltDrawSource& source, const GeoRect& rect, bool withPoints,
                      int32_t flags, AltDrawData& out) {
    if (!RectsMeet(source.RouteRect, rect) && !RectsMeet(source.CorridorRect, rect)) {
        return false;
    }
    const std::vector<RouteListEntry>& entries = *source.Entries;
    if ((flags & drawrequest::RouteLines) != 0) {
        out.LineItems.reserve(entries.size());
        const std::vector<EntryGroup> groups = Groups(entries);
        // The number of stations must be known before the loop, because only it tells whether a
        // station is the last one. With 3 stations the kinds are 0, 1, 2; with a single station
        // the kind is 0.
        const auto stationEntries = static_cast<int32_t>(
            std::count_if(entries.begin(), entries.end(),
                          [](const RouteListEntry& e) { return e.m_Importance == kStationKind; }));
        int32_t station = -1;
        for (size_t k = 0; k < entries.size(); ++k) {
            const RouteListEntry& entry = entries[k];
            const bool isStation = entry.m_Importance == kStationKind;
            // Counted before the test against rect, so a station outside the view still moves the
            // count on and the visible ones keep their right kind.
            if (isStation) {
                ++station;
            }
            // The item is appended before its line is tested and stays in place, with default
            // values, when the line misses rect. Item k thus always belongs to entry k, and index
            // equals k.
            const auto index = static_cast<int32_t>(out.LineItems.size());
            out.LineItems.emplace_back();
            const int32_t result = MakeLineItem(entries, k, groups[k], source.SignTexts, rect,
                                                withPoints, out.LineItems.back());
            if (result == 0) {
                continue;
            }
            if ((flags & drawrequest::NavigationHints) != 0 &&
                (result & drawrequest::NavigationHints) != 0) {
                out.NavigationHints.push_back(index);
            }
            if (isStation && (flags & drawrequest::StationSymbols) != 0) {
                const auto kind = static_cast<int16_t>(station == 0                   ? 0
                                                       : station < stationEntries - 1 ? 1
                                                                                      : 2);
                const POINT at = StationPosition(entry, kind == 0);
                out.StationSymbols.push_back({at.x, at.y, index, kind, {}});
            }
            if ((flags & drawrequest::QuickInfos) != 0 && source.QuickInfoTexts != nullptr &&
                k < source.QuickInfoTexts->size()) {
                // Stores a pointer into QuickInfoTexts, not a copy. The record may be used only as
                // long as that vector is neither changed nor freed.
                out.QuickInfos.push_back({index, &(*source.QuickInfoTexts)[k]});
            }
        }
    }
    AddCorridorItems(source, rect, (flags & drawrequest::CorridorLines) != 0, out);
    if ((flags & drawrequest::RouteLines) != 0 && out.LineItems.empty()) {
        out.LineItems = {};
        out.StationSymbols = {};
        out.NavigationHints = {};
    }
    if ((flags & drawrequest::CorridorObjects) != 0 && out.CorridorItems.empty()) {
        out.CorridorItems = {};
    }
    return !out.LineItems.empty() || !out.CorridorItems.empty();
}

bool BuildThinDrawData(const AltDrawSource& source, AltDrawData& out) {
    if (source.PointCount <= 0) {
        return false;
    }
    const std::vector<RouteListEntry>& entries = *source.Entries;
    std::vector<POINT> points;
    points.reserve(static_cast<size_t>(source.PointCount));
    std::vector<int32_t> stretches;
    // Each polyline gives all its points but the last, which the next entry brings as its first.
    // Polylines of 3 and 4 points thus add 2 and 3 points. An entry without a polyline adds its
    // own position.
    for (const RouteListEntry& entry : entries) {
        const auto first = static_cast<int32_t>(points.size());
        if (entry.m_Polygon.empty()) {
            points.push_back({entry.m_X, entry.m_Y});
        } else {
            points.insert(points.end(), entry.m_Polygon.begin(), entry.m_Polygon.end() - 1);
        }
        if (points.size() > static_cast<size_t>(source.PointCount)) {
            return false; // "Inconsistency in AmountPoints": the alternative is not drawn
        }
        if (entry.m_SegmentType == kFerry) {
            // Its last point is the first of the next entry.
            stretches.push_back(first);
            stretches.push_back(static_cast<int32_t>(points.size()));
        }
    }
    const auto total = static_cast<int32_t>(points.size());
    // A ferry in the last entry has no next entry whose first point could end its stretch. With 6
    // points in all, a last stretch (3, 6) is therefore cut to (3, 5), so that both indices name
    // existing points.
    if (!stretches.empty() && stretches.back() >= total) {
        stretches.back() = total - 1;
    }
    // Stretches that touch become one.
    std::vector<int32_t> joined;
    // Two ferry entries in a row give (3, 7) and (7, 9), which become the single stretch (3, 9).
    // The pairs come in rising order, so comparing with the last end is enough.
    for (size_t i = 0; i + 1 < stretches.size(); i += 2) {
        if (!joined.empty() && stretches[i] == joined.back()) {
            joined.back() = stretches[i + 1];
        } else {
            joined.push_back(stretches[i]);
            joined.push_back(stretches[i + 1]);
        }
    }
    // out is written only here, so a return of false leaves the record as it was.
    out.ThinPoints = std::move(points);
    out.ThinStretches = std::move(joined);
    return true;
}

bool BuildStationsDrawData(const CStationVector& stations, const GeoRect& rect, AltDrawData& out) {
    const size_t count = stations.size();
    for (size_t s = 0; s < count; ++s) {
        const tStation& station = stations[s];
        if (!PointInside(rect, station.XCoord, station.YCoord)) {
            continue;
        }
        DrawLineItem item;
        item.Text = station.Description;
        item.Start = {station.XCoord, station.YCoord};
        item.End = item.Start;
        const auto index = static_cast<int32_t>(out.LineItems.size());
        out.LineItems.push_back(std::move(item));
        // The kind follows the place among all stations, not among those in rect: if only the last
        // of three is visible, it is still drawn as the destination.
        const auto kind = static_cast<int16_t>(s == 0 ? 0 : s + 1 == count ? 2 : 1);
        StationSymbol symbol{station.XCoord, station.YCoord, index, kind, {}};
        for (const tMultiPoint& point : station.MultiPoints) {
            symbol.Points.push_back({point.X, point.Y});
        }
        out.StationSymbols.push_back(std::move(symbol));
    }
    return !out.LineItems.empty();
}

HRESULT DrawDataVariant(const RouteDrawData& data, int32_t flags, VARIANT& out) {
    // VariantInit does not free an earlier value. It makes out VT_EMPTY, which is also the result
    // when there are no alternatives.
    VariantInit(&out);
    if (data.Alternatives.empty()) {
        return S_OK;
    }
    try {
        // An exact comparison: StationsOnly combined with another flag takes the normal way below.
        // The stations are read from the first record.
        if (flags == drawrequest::StationsOnly) {
            StationsVariant(data.Alternatives.front(), out);
            return S_OK;
        }
        // One row per alternative, and the row of an empty record stays VT_EMPTY, so row i still
        // means alternative i. Column 1 is used only in the thin mode, for the ferry stretches.
        VariantGrid grid(kAlternatives, 2, true);
        if (!grid.Ready()) {
            return E_OUTOFMEMORY;
        }
        const bool thin = (flags & drawrequest::Thin) != 0;
        const bool corridorLines = (flags & drawrequest::CorridorLines) != 0;
        for (size_t i = 0; i < data.Alternatives.size() && i < kAlternatives; ++i) {
            const AltDrawData& record = data.Alternatives[i];
            if (record.Empty()) {
                continue;
            }
            if (thin) {
                Check(PointsArray(grid.At(i, 0), record.ThinPoints, true));
                Check(VectorArray(grid.At(i, 1), record.ThinStretches));
            } else {
                AltVariant(record, corridorLines, grid.At(i, 0));
            }
        }
        grid.Detach(out);
        return S_OK;
    } catch (...) {
        // The grids free what they built; out is written only by the last, non-throwing step.
        return E_OUTOFMEMORY;
    }
}

} // namespace rtg
