/*
 * Shows one route or several as a layer of the map: a list of entries holds a route with its
 * colours, transparencies and visible alternatives, and the entries are turned into polylines of
 * the map view. Entry 0 exists from FinalConstruct to FinalRelease and holds either the single
 * connected route or, without a route, the settings that new entries copy. A setter that alters a
 * route's lines changes the entry under m_mutex and calls OnRouteChanged, which takes m_mutex
 * again, so the mutex must be recursive. OnInitPaint retries failed polylines and asks the routes
 * what lies in the update rectangle.
 */
#include "routing/lister/view/RoutingView.h"

#include "common/component/ObjectLifetime.h"
#include "common/log/LogClient.h"
#include "interfaces/map/MapViewInterfaces.h"
#include "interfaces/routing/RouteListerInterfaces.h"
#include "kernel/layers/LayerViewPage.h"
#include "kernel/layers/LogFontFields.h"
#include "kernel/layers/PageList.h"
#include "platform/com/Memory.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/SafeArray.h"
#include "platform/gdi/OleColor.h"
#include "platform/gdi/Resources.h"
#include "platform/profile/ProfileStrings.h"
#include "routing/base/RtgException.h"
#include "routing/lister/results/Route.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <limits>
#include <string>
#include <utility>

namespace rtg {
namespace {

constexpr const char16_t* kSource = u"ROUTINGVIEW";
constexpr WORD kBitmapResource = 214;
// The sides are reversed compared with the rectangle in RefreshWholeMap: left holds the largest
// value and right the smallest. The minimum is written as a subtraction because the literal
// 2147483648 does not fit an int.
constexpr RECT kAllRoutePoints{2147483647, -2147483647 - 1, -2147483647 - 1, 2147483647};
// The request of the route polylines: the points and the thin stretches.
constexpr LONG kPolylineRequest = 0x180;
constexpr LONG kRouteTransPriorityBase = 96;

// Wraps the code and text in an RtgException and returns what its Report gives, so that a failing
// method can write "return Report(...)" in one step.
HRESULT Report(IUnknown* owner, REFIID iid, const char16_t* method, HRESULT code,
               const char16_t* text) {
    RtgException error(ExtBSTR(method), code, ExtBSTR(text));
    return error.Report(owner, iid, ExtBSTR(kSource));
}

// To be asked before an index from a host reaches the Colours or Transparencies arrays or the
// shift 1 << index.
bool ValidIndex(LONG index) {
    return index >= 0 && index < kAlternatives;
}

// OleTranslateColor does the judging, so system colour indices pass as well as plain RGB values.
// The translated colour is thrown away and the setters store the value as the host gave it.
bool ValidColour(ULONG colour) {
    COLORREF translated = 0;
    return SUCCEEDED(OleTranslateColor(colour, nullptr, &translated));
}

// A one-dimensional VARIANT array, lower bound 1, of the five bits of mask as VT_BOOL.
SAFEARRAY* MaskArray(LONG mask) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 1, kAlternatives);
    if (array == nullptr) {
        return nullptr;
    }
    // Bit i becomes element i + 1. For example mask 19 (binary 10011) gives True, True, False,
    // False, True. The finished array belongs to the caller.
    for (LONG i = 0; i < kAlternatives; ++i) {
        VARIANT value{};
        value.vt = VT_BOOL;
        value.boolVal = (mask & (1 << i)) != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        LONG index = i + 1;
        SafeArrayPutElement(array, &index, &value);
    }
    return array;
}

// The elements of a one-dimensional VARIANT array (by value or reference); false when the
// value is no such array.
bool ArrayElements(const VARIANT& value, std::vector<OwnedVariant>& out) {
    // Stays null for any other variant type, and the test below then turns the value down.
    SAFEARRAY* array = nullptr;
    if (value.vt == (VT_ARRAY | VT_VARIANT)) {
        array = value.parray;
    } else if (value.vt == (VT_ARRAY | VT_VARIANT | VT_BYREF) && value.pparray != nullptr) {
        array = *value.pparray;
    }
    // The array must hold VARIANTs too: other elements copied into a VARIANT would leave it a
    // made-up type and the copied text or object leaked.
    VARTYPE held = VT_EMPTY;
    if (array == nullptr || SafeArrayGetDim(array) != 1 ||
        FAILED(SafeArrayGetVartype(array, &held)) || held != VT_VARIANT) {
        return false;
    }
    // The bounds come from the array, so a host may start at 0 or 1. The starting values describe
    // an empty range, and an empty array gives true with nothing added to out.
    LONG low = 0;
    LONG high = -1;
    SafeArrayGetLBound(array, 1, &low);
    SafeArrayGetUBound(array, 1, &high);
    for (LONG i = low; i <= high; ++i) {
        OwnedVariant element;
        // SafeArrayGetElement copies the element, and OwnedVariant owns that copy. After a failure
        // here out keeps the elements read so far, so callers must go by the return value.
        if (FAILED(SafeArrayGetElement(array, &i, &element.Get()))) {
            return false;
        }
        out.push_back(std::move(element));
    }
    return true;
}

// An element as a boolean: a boolean as it is, a number true above 0.
bool ElementBool(const VARIANT& element, bool numbersAboveZero) {
    if (element.vt == VT_BOOL) {
        return element.boolVal != VARIANT_FALSE;
    }
    // Whatever converts to a 32-bit integer counts as a number, such as the text "3". What does
    // not convert reads as false. With numbersAboveZero a value of -1 is false, without it -1 is
    // true.
    VARIANT converted{};
    if (SUCCEEDED(VariantChangeType(&converted, &element, 0, VT_I4))) {
        return numbersAboveZero ? converted.lVal > 0 : converted.lVal != 0;
    }
    return false;
}

// Gives an empty pointer both for a null object and for one that is no route, so callers need a
// single test.
ComPtr<_IRouteInternal> RouteOf(IUnknown* object) {
    ComPtr<_IRouteInternal> route;
    if (object != nullptr) {
        object->QueryInterface(IID__IRouteInternal, route.PutVoid());
    }
    return route;
}

// Moves one colour channel n steps towards or past a target derived from its own value. For v =
// 255 and divisor 7 the target is 16 and the step (16 - 255) / 7 = -34, so n = 1 gives 221.
uint8_t VaryChannel(uint8_t v, int32_t n, int divisor) {
    const uint8_t target = static_cast<uint8_t>((v ^ 0xEFU) & 0xFAU);
    // The difference lies between -239 and 234, so with the divisors 5, 7 and 9 that VaryColour
    // passes, the quotient fits an int8_t.
    auto step = static_cast<int8_t>((static_cast<int>(target) - static_cast<int>(v)) / divisor);
    if (step == 0) {
        step = 5;
    }
    // The sum is taken modulo 256, so a large n wraps round instead of stopping at 0 or 255: 255
    // with step -34 and n = 11 gives 137.
    return static_cast<uint8_t>(v + static_cast<uint8_t>(n * step));
}

} // namespace

// The last two values of an entry are the pen (text) and brush (background) colour. They are in
// COLORREF order, 0x00BBGGRR, so 0xFF0000 is blue and 0x00FFFF yellow.
std::vector<SignPaletteEntry> InitialSignPalette() {
    return {{0, 0, 0x000000, 0xFFFFFF}, {0, 0, 0xFFFFFF, 0xFF0000}, {0, 0, 0x000000, 0x00FFFF},
            {0, 0, 0x000000, 0x00FFFF}, {0, 0, 0xFFFFFF, 0x007F00}, {0, 0, 0xFFFFFF, 0x007F00},
            {0, 0, 0xFF0000, 0xFFFFFF}, {0, 0, 0x000000, 0xFFFFFF}};
}

// Derives a distinguishable colour for the route at the given position; position 0 keeps the
// colour. For example 0x0000FF (red) at position 1 gives the channels 221, 26 and 46, that is
// 0x2E1ADD.
ULONG VaryColour(ULONG colour, int32_t position) {
    if (position <= 0) {
        return colour;
    }
    // Positions above 11 get the same colour as position 11.
    const int32_t n = std::min(position, 11);
    uint8_t r = VaryChannel(static_cast<uint8_t>(colour & 0xFFU), n, 7);
    uint8_t g = VaryChannel(static_cast<uint8_t>((colour >> 8U) & 0xFFU), n, 9);
    uint8_t b = VaryChannel(static_cast<uint8_t>((colour >> 16U) & 0xFFU), n, 5);
    const int sum = r + g + b;
    // Dark results are brightened by a whole factor. Channels 10, 20, 30 add up to 60, the factor
    // is 200 / 60 = 3, and the result is 30, 60, 90. From a sum of 101 on the factor is 1 and
    // changes nothing.
    if (sum < 200) {
        uint8_t q = static_cast<uint8_t>(sum);
        // Avoids a division by zero for pure black, which stays black because its channels are 0.
        if (q == 0) {
            q = 1;
        }
        const int f = 200 / q;
        // No channel is larger than the sum, so a product is at most 200 and fits the byte.
        r = static_cast<uint8_t>(r * f);
        g = static_cast<uint8_t>(g * f);
        b = static_cast<uint8_t>(b * f);
    }
    return ULONG{r} | (ULONG{g} << 8U) | (ULONG{b} << 16U);
}

CRoutingView::CRoutingView() : CLayerView(&CLSID_RoutingView), CRoutingOptionFacades(*this, *this) {
    CountObjectLifetime("CRoutingView", true);
}

// The routes hold this object's address as a listener, so it must be withdrawn before the memory
// goes.
CRoutingView::~CRoutingView() {
    FinalRelease();
    CountObjectLifetime("CRoutingView", false);
}

HRESULT CRoutingView::FinalConstruct() {
    // Entry 0 must exist before any other method runs, because they call m_entries.front() without
    // asking whether the list is empty.
    m_entries.assign(1, RouteViewEntry{});
    m_palette.Entries = InitialSignPalette();
    m_draw[ervDrawStation] = true;
    m_draw[ervDrawFlag] = true;
    m_draw[ervDrawSigns] = true;
    // Comes after the field values are in place, since the text priority is computed from
    // m_relativeTextPriority.
    RebuildPriorities();
    return S_OK;
}

// Withdraws the view from its routes and empties the list. After that m_entries.front() is no
// longer valid, so the view must not be used again. A second run of the loop finds no entries.
void CRoutingView::FinalRelease() {
    DisconnectFacade();
    std::lock_guard lock(m_mutex);
    for (RouteViewEntry& entry : m_entries) {
        ComPtr<_IRouteListeners> listeners;
        if (entry.Route &&
            SUCCEEDED(entry.Route->QueryInterface(IID__IRouteListeners, listeners.PutVoid()))) {
            // The listener key is the address of the RouteListener base. With several base classes
            // another cast of this could give another number, so AddListener and RemoveListener
            // must use the same expression.
            listeners->RemoveListener(
                reinterpret_cast<intptr_t>(static_cast<RouteListener*>(this)));
        }
    }
    m_entries.clear();
}

HRESULT CRoutingView::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    // All versions of an interface are answered with the pointer to the newest one, which this
    // works for as long as the newer versions extend the older ones.
    if (riid == IID_IRoutingView || riid == IID_IRoutingView2 ||
        riid == IID_IRoutingView3_5_5_0_16 || riid == IID_IRoutingView3_5_4_2_36 ||
        riid == IID_IRoutingView3) {
        *ppv = static_cast<IRoutingView3*>(this);
    } else if (riid == IID_ILayerBitmap) {
        *ppv = static_cast<ILayerBitmap*>(this);
    } else if (riid == IID_ISpecifyPropertyPages) {
        *ppv = static_cast<ISpecifyPropertyPages*>(this);
    } else if (riid == IID_ISupportErrorInfo) {
        *ppv = static_cast<ISupportErrorInfo*>(this);
    } else if (riid == IID__IRoutingViewShow) {
        *ppv = static_cast<_IRoutingViewShow*>(this);
    } else if (riid == IID_IRoutingDispatch || riid == IID_IRoutingDispatch3 ||
               riid == IID_IRoutingDispatch2 || riid == IID_IRoutingDispatch_5_7_1_10 ||
               riid == IID_IDispatch) {
        *ppv = static_cast<IRoutingDispatch*>(this);
    } else if (riid == IID_IRouteListerEvents || riid == IID_IRouteListerEvents2 ||
               riid == IID_IRouteListerEvents3 || riid == IID_IRouteListerEvents4 ||
               riid == IID_IRouteListerEvents5 || riid == IID_IRouteListerEvents6 ||
               riid == IID_IRouteListerEvents10 || riid == IID_IRouteListerEvents11) {
        *ppv = static_cast<IRouteListerEvents11*>(this);
    } else if (riid == IID_IProgressCtrl) {
        *ppv = static_cast<IProgressCtrl*>(this);
    } else if (riid == IID_IConnectionPointContainer) {
        *ppv = static_cast<IConnectionPointContainer*>(this);
    } else if (FindOptionInterface(riid, ppv)) {
        // one of the option tree's nodes
    } else {
        // The base class does its own reference counting, so this path must not reach the AddRef
        // below.
        return CLayerView::QueryInterface(riid, ppv);
    }
    // Counts the reference for all branches above, including the pointers set by
    // FindOptionInterface.
    AddRef();
    return S_OK;
}

// Logical coordinates grow upwards here, so top holds the large value and bottom the small one.
void CRoutingView::RefreshWholeMap() {
    Refresh(RECT{-2147483647, 2147483647, 2147483647, -2147483647});
}

bool CRoutingView::SupportsState(ELayerState capability) {
    return capability == lsSUPPORTQUICKINFO;
}

// ---- helpers ----

void CRoutingView::RefreshAll() {
    (void)Refresh(layers::kAllRect);
}

// Must run for a changed m_relativeTextPriority to take effect. One relative step is 0x10000: 1
// raises the text by 0x10000, 0 leaves the base, and -1 wraps in unsigned arithmetic and so lowers
// it by 0x10000.
void CRoutingView::RebuildPriorities() {
    m_textPriority = kRouteTextPriority + static_cast<ULONG>(m_relativeTextPriority) * 0x10000U;
    const ULONG priorities[] = {kRouteLinePriority, m_textPriority};
    SetPriorities(priorities, std::size(priorities));
}

// Translates the switches into what the routes are asked for. It takes no lock itself; TestVisible
// and OnInitPaint call it with m_mutex held.
LONG CRoutingView::RequestFlags() const {
    LONG flags = drawrequest::RouteLines | drawrequest::StationSymbols;
    if (m_draw[ervDrawCorridorObjects]) {
        flags |= drawrequest::CorridorObjects;
        // Corridor lines are requested together with corridor objects: ervDrawCOLines alone has no
        // effect.
        if (m_draw[ervDrawCOLines]) {
            flags |= drawrequest::CorridorLines;
        }
    }
    if (m_hintMask != 0) {
        flags |= drawrequest::NavigationHints;
    }
    if (m_draw[ervInsertQuickInfos]) {
        flags |= drawrequest::QuickInfos;
    }
    if (m_draw[ervDrawAlways]) {
        flags |= drawrequest::StationsOnly;
    }
    return flags;
}

// Looks a route up by its identifying string and not by its pointer, so two objects with the same
// string count as one route. Returns -1 for null, for an object that is no route and for an
// unknown one. The index holds only while the caller keeps m_mutex.
int CRoutingView::FindEntry(IUnknown* route) {
    ComPtr<_IRouteInternal> wanted = RouteOf(route);
    if (!wanted) {
        return -1;
    }
    OwnedBstr name;
    wanted->GetIdentifingString(name.Out());
    int found = -1;
    // Entry 0 without a route carries just settings and cannot match.
    const size_t first = m_entries.front().Route ? 0 : 1;
    for (size_t i = first; i < m_entries.size() && found < 0; ++i) {
        if (!m_entries[i].Route) {
            continue;
        }
        OwnedBstr other;
        m_entries[i].Route->GetIdentifingString(other.Out());
        if (VarBstrCmp(other.Get(), name.Get(), LOCALE_USER_DEFAULT, 0) == VARCMP_EQ) {
            found = static_cast<int>(i);
        }
    }
    return found;
}

// Builds an entry from the settings of entry 0 without adding it to the list or registering it.
// Entry 0 must still be there, so a caller that empties the list has to call this first.
RouteViewEntry CRoutingView::MakeEntry(ComPtr<_IRouteInternal> route, int32_t position) {
    RouteViewEntry entry;
    const RouteViewEntry& model = m_entries.front();
    entry.Route = std::move(route);
    entry.Transparencies = model.Transparencies;
    entry.VisibleMask = model.VisibleMask;
    for (size_t i = 0; i < entry.Colours.size(); ++i) {
        // Several routes share one set of base colours; the position shifts them so that the
        // routes can be told apart.
        entry.Colours[i] = VaryColour(model.Colours[i], position);
    }
    return entry;
}

// The entry must already be in m_entries, since the OnRouteChanged call at the end searches the
// list for the new registration. A route without _IRouteListeners is left unregistered and gets no
// polylines here.
void CRoutingView::Register(RouteViewEntry& entry) {
    ComPtr<_IRouteListeners> listeners;
    if (!entry.Route ||
        FAILED(entry.Route->QueryInterface(IID__IRouteListeners, listeners.PutVoid()))) {
        return;
    }
    LONG serial = -1;
    listeners->AddListener(reinterpret_cast<intptr_t>(static_cast<RouteListener*>(this)), &serial);
    entry.Registration = serial;
    // Builds the first polylines; 31 has the bits of all five alternatives. If AddListener left
    // serial at -1, this call covers all entries instead of one.
    OnRouteChanged(serial, 31);
}

// Asks the route whether it has anything to draw in rect and keeps the answer in the entry. Both
// answers are cleared first, so a false result leaves nothing behind from an earlier pass.
bool CRoutingView::TestEntry(RouteViewEntry& entry, const RECT& rect, LONG flags) {
    entry.AnsweredMask = 0;
    entry.AnsweredFlags = 0;
    ComPtr<IRoute5> route;
    if (entry.VisibleMask == 0 || !entry.Route ||
        FAILED(entry.Route->QueryInterface(IID_IRoute5, route.PutVoid()))) {
        return false;
    }
    // CheckDrawData overwrites the flags and the mask with its answer, so it gets copies and the
    // entry's VisibleMask stays as the host set it.
    LONG answeredFlags = flags;
    LONG mask = entry.VisibleMask;
    // S_FALSE is a success code too, so the comparison is with S_OK and not with SUCCEEDED.
    if (route->CheckDrawData(rect, &answeredFlags, &mask) != S_OK) {
        return false;
    }
    entry.AnsweredFlags = answeredFlags;
    entry.AnsweredMask = mask;
    return true;
}

// Tells whether the route shows in the part of the map now on screen, to decide whether a refresh
// is worth it. Without a map view the answer is false.
bool CRoutingView::TestVisible(RouteViewEntry& entry) {
    ComPtr<INavigate> navigate;
    RECT visible{};
    if (!MapView() || FAILED(MapView()->QueryInterface(IID_INavigate, navigate.PutVoid())) ||
        FAILED(navigate->get_TrueLogicalRect(&visible))) {
        return false;
    }
    const bool positive = TestEntry(entry, visible, RequestFlags());
    // This was just a probe and not a paint pass, so the answers that TestEntry stored are
    // dropped.
    entry.AnsweredMask = 0;
    entry.AnsweredFlags = 0;
    return positive;
}

// The ids are the handle to the polylines in the map view. They must be removed there before the
// entry is cleared or erased, or the lines could no longer be reached.
void CRoutingView::RemovePolylines(_IKXPolygons& polygons, RouteViewEntry& entry) {
    for (size_t i = 0; i < entry.Polylines.size(); ++i) {
        for (LONG id : entry.Polylines[i]) {
            polygons.RemoveKXPolygon(id);
        }
        entry.Polylines[i].clear();
        entry.Built[i] = false;
    }
}

// Fetches the line data of the visible alternatives and adds them to the map view as polylines.
// With onlyMissing the sets already built are kept; otherwise the caller must have run
// RemovePolylines before.
void CRoutingView::BuildPolylines(_IKXPolygons& polygons, RouteViewEntry& entry, bool onlyMissing) {
    ComPtr<_IRouteDrawData> source;
    if (entry.VisibleMask == 0 || !entry.Route ||
        FAILED(entry.Route->QueryInterface(IID__IRouteDrawData, source.PutVoid()))) {
        return;
    }
    RouteDrawData data;
    // Both values go in as the request and come back as the answer; the loop below follows the
    // answered alternatives.
    LONG alternatives = entry.VisibleMask;
    LONG flags = kPolylineRequest;
    if (source->GetRouteLineDataIntern(kAllRoutePoints.left, kAllRoutePoints.top,
                                       kAllRoutePoints.right, kAllRoutePoints.bottom, 1,
                                       &alternatives, &flags, &data) != S_OK) {
        return;
    }
    // The widths run in 64 bits and are handed over within what a polyline's width can carry:
    // the expansions are the host's values as given.
    int64_t wide = -int64_t{m_baseExpansion};
    const auto polylineWidth = [](int64_t value) {
        return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
    };
    for (int i = kAlternatives - 1; i >= 0; --i) {
        // An alternative that is not drawn uses up no width step.
        if ((alternatives & (1 << i)) == 0 || static_cast<size_t>(i) >= data.Alternatives.size()) {
            continue;
        }
        const int16_t width = polylineWidth(wide);
        // The step is taken before the test for built sets, so a set added later gets the same
        // width as in a complete build.
        wide -= m_altExpansion;
        if (onlyMissing && entry.Built[static_cast<size_t>(i)]) {
            // Built sets stay: adding them again would leave the old polylines behind.
            continue;
        }
        const AltDrawData& alt = data.Alternatives[static_cast<size_t>(i)];
        // Maps 0 to 100 percent onto 240 to 0: transparency 0 gives 240, 50 gives 120 and 100
        // gives 0.
        const auto alpha = static_cast<int16_t>(240.0 - 2.4 * entry.Transparencies[i]);
        auto& set = entry.Polylines[static_cast<size_t>(i)];
        bool ok = true;
        // Adds the points from..to, both included, as one polyline. Ranges of fewer than two
        // points or beyond the last point are passed over, and after the first failure nothing
        // more is added.
        auto add = [&](size_t from, size_t to, int16_t lineWidth) {
            if (!ok || to >= alt.ThinPoints.size() || from >= to) {
                return;
            }
            std::vector<POINT> points(alt.ThinPoints.begin() + static_cast<ptrdiff_t>(from),
                                      alt.ThinPoints.begin() + static_cast<ptrdiff_t>(to) + 1);
            LONG id = 0;
            polygons.AddKXPolygon(points.data(), static_cast<LONG>(points.size()), lineWidth,
                                  entry.Colours[static_cast<size_t>(i)], alpha,
                                  kRouteTransPriorityBase + i, &id);
            // Ids start at 1, so the preset 0 also stands for a call that gave no id.
            if (id < 1) {
                ok = false;
                return;
            }
            set.push_back(id);
        };
        size_t done = 0;
        // ThinStretches holds pairs of point indices. With 10 points and the pair 3, 5 the pieces
        // are 0-3 in full width, 3-5 in width 2 and 5-9 in full width. Neighbouring pieces share a
        // point, so the line has no gaps.
        for (size_t p = 0; p + 1 < alt.ThinStretches.size(); p += 2) {
            const auto a = static_cast<size_t>(alt.ThinStretches[p]);
            const auto b = static_cast<size_t>(alt.ThinStretches[p + 1]);
            if (done < a) {
                add(done, a, width);
            }
            add(a, b, 2);
            done = b;
        }
        // The rest after the last thin stretch, or the whole line when there is none. The test for
        // emptiness comes first because size() - 1 would wrap round at 0.
        if (!alt.ThinPoints.empty() && done < alt.ThinPoints.size() - 1) {
            add(done, alt.ThinPoints.size() - 1, width);
        }
        if (ok) {
            entry.Built[static_cast<size_t>(i)] = true;
        } else {
            // An alternative is kept complete or not at all: the pieces already added are taken
            // back, and m_pendingRebuild makes the next OnInitPaint try again.
            for (LONG id : set) {
                polygons.RemoveKXPolygon(id);
            }
            set.clear();
            entry.Built[static_cast<size_t>(i)] = false;
            m_pendingRebuild = true;
        }
    }
}

// An id from 0 on means the entry with that registration, -1 all entries and -2 all entries but
// just their missing polylines. Mask 0 does nothing. A positive mask rebuilds all alternatives of
// the entry, whichever bits are set; a negative one removes polylines without building new ones.
void CRoutingView::OnRouteChanged(int32_t id, int32_t mask) {
    if (mask == 0) {
        return;
    }
    char visible = 0;
    get_State(lsVISIBLE, &visible);
    // A hidden layer has no polylines to keep up to date, as put_State removes them on hiding and
    // builds them on showing. Mask -1 must pass, because that removal runs when the layer is
    // already hidden.
    if (visible == 0 && mask != -1) {
        return;
    }
    ComPtr<_IKXPolygons> polygons;
    if (!MapView() || FAILED(MapView()->QueryInterface(IID__IKXPolygons, polygons.PutVoid())) ||
        !polygons) {
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        for (RouteViewEntry& entry : m_entries) {
            if (id >= 0 && entry.Registration != id) {
                continue;
            }
            if (id == -2) {
                bool complete = true;
                // Complete means that all five alternatives have polylines. An entry with hidden
                // alternatives therefore goes on to BuildPolylines, which skips the sets already
                // built.
                for (size_t i = 0; i < entry.Polylines.size(); ++i) {
                    complete = complete && entry.Built[i] && !entry.Polylines[i].empty();
                }
                if (complete) {
                    continue;
                }
            } else {
                RemovePolylines(*polygons, entry);
                // Removal ends here: one entry for a given registration, otherwise on to the next.
                if (mask < 0) {
                    if (id >= 0) {
                        break;
                    }
                    continue;
                }
            }
            BuildPolylines(*polygons, entry, id == -2);
            if (id >= 0) {
                break;
            }
        }
    }
    // Stands outside the lock taken above, though callers such as put_RouteColor still hold
    // m_mutex at this point.
    RefreshAll();
}

// ---- painting ----

HRESULT CRoutingView::OnInitPaint(LONG, LONG, RECT updateRect, ULONG* priorities,
                                  LONG* numPriorities) {
    *numPriorities = 0;
    // With *numPriorities left at 0 the pass has nothing to paint. The pointer itself must not be
    // null.
    int positive = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_pendingRebuild) {
            // Cleared before the call, because BuildPolylines sets it again when a polyline still
            // cannot be added.
            m_pendingRebuild = false;
            OnRouteChanged(-2, 31);
        }
        const LONG flags = RequestFlags();
        // The loop does not stop at the first hit: TestEntry has to store the answers of all
        // entries for this pass.
        for (size_t i = m_entries.front().Route ? 0 : 1; i < m_entries.size(); ++i) {
            if (TestEntry(m_entries[i], updateRect, flags)) {
                ++positive;
            }
        }
    }
    if (positive == 0 || priorities == nullptr) {
        return S_OK;
    }
    std::lock_guard lock(m_mutex);
    // Lines come first and texts second, in the same order as in RebuildPriorities. The caller's
    // array needs room for two values.
    priorities[0] = kRouteLinePriority;
    *numPriorities = 1;
    // The second priority is announced when at least one of the symbols or signs is switched on;
    // otherwise the pass is made of lines alone.
    if (m_draw[ervDrawFlag] || m_draw[ervDrawSigns] || m_draw[ervDrawStation] ||
        m_draw[ervDrawCorridorObjects]) {
        priorities[1] = m_textPriority;
        *numPriorities = 2;
    }
    m_passPriorities = *numPriorities;
    m_paintCounter = 0;
    return S_OK;
}

// ---- ILayerView, ILayerViewManager ----

HRESULT CRoutingView::put_State(ELayerState flags, char value) {
    // The base class goes first, since OnRouteChanged reads the visible state back through
    // get_State.
    const HRESULT hr = CLayerView::put_State(flags, value);
    if ((hr == S_OK || hr == S_FALSE) && (flags & lsVISIBLE) != 0) {
        if (value != 0) {
            // Hiding removed all polylines, so on showing all of them are missing and are built
            // from the current settings. If the layer was visible already, the sets in place stay.
            OnRouteChanged(-2, 31);
        } else {
            // Removes the polylines of all entries; the entries and their settings stay.
            OnRouteChanged(-1, -1);
        }
    }
    return hr;
}

HRESULT CRoutingView::put_LayerModel(ILayerModel* model) {
    const HRESULT hr = CLayerView::put_LayerModel(model);
    if (FAILED(hr)) {
        return hr;
    }
    // Called for a null model too, before the early return below.
    ConnectRouteLister(static_cast<IRoutingView3*>(this), model);
    if (model == nullptr) {
        return hr;
    }
    std::lock_guard lock(m_mutex);
    // The text lies one step above its base priority unless the model has a path, in which case
    // the step is 0.
    m_relativeTextPriority = 1;
    OwnedBstr path;
    if (SUCCEEDED(model->get_Path(path.Out())) && path.Get() != nullptr) {
        std::u16string file(path.Get());
        if (!file.empty() && file.back() != u'\\' && file.back() != u'/') {
            file += u'\\';
        }
        file += u"Rtg.ini";
        // A missing file or key reads as 0, which switches the setting off.
        const UINT value = GetPrivateProfileIntW(u"Rtg", u"UseStreetLayerSigns", 0, file.c_str());
        m_useStreetLayerSigns = value != 0;
        m_relativeTextPriority = 0;
    }
    RebuildPriorities();
    return hr;
}

// ---- IRoutingView ----

HRESULT CRoutingView::get_RoutesToDraw(VARIANT* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    // The mask is copied under the lock, and the array is built after it is released.
    LONG mask = 0;
    {
        std::lock_guard lock(m_mutex);
        mask = m_entries.front().VisibleMask;
    }
    SAFEARRAY* array = MaskArray(mask);
    if (array == nullptr) {
        return Report(GetUnknown(), IID_IRoutingView, u"get_RoutesToDraw.", E_OUTOFMEMORY,
                      u"IRoutingView.get_RoutesToDraw: Not enough memory");
    }
    pVal->vt = VT_ARRAY | VT_VARIANT;
    pVal->parray = array;
    return S_OK;
}

// Sets the visible alternatives of entry 0, element 1 standing for bit 0: (True, False, True)
// gives mask 5. Alternatives beyond the end of a shorter array are hidden.
HRESULT CRoutingView::put_RoutesToDraw(VARIANT newVal) {
    std::vector<OwnedVariant> elements;
    LONG mask = 0;
    // A value that is no VARIANT array leaves the mask at 0 and so hides all alternatives, whereas
    // put_RoutesToDrawExt refuses it.
    if (ArrayElements(newVal, elements)) {
        if (elements.size() > kAlternatives) {
            return Report(GetUnknown(), IID_IRoutingView, u"put_RoutesToDraw.", E_FAIL,
                          u"IRoutingView.put_RoutesToDraw: Variant is invalid");
        }
        for (size_t k = 0; k < elements.size(); ++k) {
            if (ElementBool(elements[k].Get(), true)) {
                mask |= 1 << k;
            }
        }
    }
    {
        std::lock_guard lock(m_mutex);
        // An unchanged mask ends here, which spares the rebuilding of the polylines.
        if (mask == m_entries.front().VisibleMask) {
            return S_OK;
        }
        m_entries.front().VisibleMask = mask;
        // After put_RoutesToConnectTo has taken the route from entry 0 its registration is -1, and
        // this call then covers all entries.
        OnRouteChanged(m_entries.front().Registration, 31);
    }
    RefreshAll();
    return S_OK;
}

// Answers the route of entry 0 with a reference the caller must release. With no route there, as
// when several are connected, the answer is null and S_OK.
HRESULT CRoutingView::get_RouteConnectedTo(IUnknown** pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    std::lock_guard lock(m_mutex);
    *pVal = nullptr;
    if (m_entries.front().Route) {
        m_entries.front().Route->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(pVal));
    }
    return S_OK;
}

// Connects a single route, which replaces the whole list; null disconnects. The settings of entry
// 0 pass on to the new entry.
HRESULT CRoutingView::put_RouteToConnectTo(IUnknown* newVal) {
    return RtgGuarded(
        GetUnknown(), IID_IRoutingView, ExtBSTR(kSource), u"put_RouteToConnectTo.", [&] {
            bool refresh = false;
            {
                std::lock_guard lock(m_mutex);
                RouteViewEntry& first = m_entries.front();
                // A connected route is not exchanged directly: the same route again is accepted,
                // another one is refused. A host must put null first.
                if (first.Route && newVal != nullptr) {
                    return first.Route->IsRouteIdentical(newVal) == S_OK ? S_OK : E_FAIL;
                }
                if (first.Route) {
                    // Has to be asked before the old route goes: if it was on screen, the map
                    // needs a refresh even when nothing takes its place.
                    refresh = TestVisible(first);
                }
                // Made before the list is emptied, because MakeEntry copies from entry 0.
                RouteViewEntry entry =
                    MakeEntry(RouteOf(newVal), static_cast<int32_t>(m_entries.size()) - 1);
                // Takes the polylines of all entries off the map while their ids are still known.
                OnRouteChanged(-1, -1);
                for (RouteViewEntry& old : m_entries) {
                    ComPtr<_IRouteListeners> listeners;
                    if (old.Route && SUCCEEDED(old.Route->QueryInterface(IID__IRouteListeners,
                                                                         listeners.PutVoid()))) {
                        listeners->RemoveListener(
                            reinterpret_cast<intptr_t>(static_cast<RouteListener*>(this)));
                    }
                }
                m_entries.clear();
                m_entries.push_back(std::move(entry));
                // Registered in its place within the list, as Register needs; a null route passes
                // through without effect.
                Register(m_entries.front());
                // TestVisible stands first so that it runs whatever refresh already holds.
                refresh = TestVisible(m_entries.front()) || refresh;
            }
            if (refresh) {
                RefreshAll();
            }
            return S_OK;
        });
}

HRESULT CRoutingView::get_RouteColor(LONG index, ULONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    if (!ValidIndex(index)) {
        return E_INVALIDARG;
    }
    std::lock_guard lock(m_mutex);
    *pVal = m_entries.front().Colours[static_cast<size_t>(index)];
    return S_OK;
}

// Changes the colour of entry 0. Entries already made for several routes keep theirs; routes
// connected later derive their colours from this one. S_FALSE means that the colour was set
// already.
HRESULT CRoutingView::put_RouteColor(LONG index, ULONG newVal) {
    if (!ValidIndex(index) || !ValidColour(newVal)) {
        return E_INVALIDARG;
    }
    {
        std::lock_guard lock(m_mutex);
        ULONG& colour = m_entries.front().Colours[static_cast<size_t>(index)];
        if (colour == newVal) {
            return S_FALSE;
        }
        colour = newVal;
        // The bit names the changed alternative, but OnRouteChanged rebuilds the whole entry for
        // any positive mask.
        OnRouteChanged(m_entries.front().Registration, 1 << index);
    }
    RefreshAll();
    return S_OK;
}

// Gives copies of the text and background colours in two arrays that the caller must free with
// CoTaskMemFree.
HRESULT CRoutingView::get_SignColors(ULONG** textColors, ULONG** backColors, LONG* count) {
    if (textColors == nullptr || backColors == nullptr || count == nullptr) {
        return E_POINTER;
    }
    std::lock_guard lock(m_mutex);
    const size_t n = m_palette.Entries.size();
    // At least one element is requested, so that an empty palette does not ask for 0 bytes and a
    // null result means lack of memory.
    auto* text = static_cast<ULONG*>(CoTaskMemAlloc(std::max<size_t>(n, 1) * sizeof(ULONG)));
    auto* back = static_cast<ULONG*>(CoTaskMemAlloc(std::max<size_t>(n, 1) * sizeof(ULONG)));
    if (text == nullptr || back == nullptr) {
        // CoTaskMemFree accepts null, so it does not matter which of the two allocations failed.
        CoTaskMemFree(text);
        CoTaskMemFree(back);
        return E_OUTOFMEMORY;
    }
    for (size_t i = 0; i < n; ++i) {
        text[i] = m_palette.Entries[i].PenColor;
        back[i] = m_palette.Entries[i].BrushColor;
    }
    *textColors = text;
    *backColors = back;
    *count = static_cast<LONG>(n);
    return S_OK;
}

// Replaces the first count colours. The palette can grow but not shrink: with 8 entries and count
// 2 the entries 2 to 7 keep their colours. With count 0 the arrays may be null.
HRESULT CRoutingView::put_SignColors(ULONG* textColors, ULONG* backColors, LONG count) {
    if (count < 0 || (count > 0 && (textColors == nullptr || backColors == nullptr))) {
        return E_INVALIDARG;
    }
    const auto n = static_cast<size_t>(count);
    {
        std::lock_guard lock(m_mutex);
        // Lists are compared when the lengths agree; a shorter list counts as a change even if its
        // colours are equal.
        if (m_palette.Entries.size() == n) {
            bool same = true;
            for (size_t i = 0; i < n && same; ++i) {
                same = m_palette.Entries[i].PenColor == textColors[i] &&
                       m_palette.Entries[i].BrushColor == backColors[i];
            }
            if (same) {
                return S_FALSE;
            }
        }
        if (m_palette.Entries.size() < n) {
            m_palette.Entries.resize(n);
        }
        for (size_t i = 0; i < n; ++i) {
            m_palette.Entries[i] = {0, 0, textColors[i], backColors[i]};
        }
    }
    RefreshAll();
    return S_OK;
}

HRESULT CRoutingView::get_SignFont(LONG* lfHeight, LONG* lfWidth, LONG* lfEscapement,
                                   LONG* lfOrientation, LONG* lfWeight, uint8_t* lfItalic,
                                   uint8_t* lfUnderline, uint8_t* lfStrikeOut, uint8_t* lfCharSet,
                                   uint8_t* lfOutPrecision, uint8_t* lfClipPrecision,
                                   uint8_t* lfQuality, uint8_t* lfPitchAndFamily,
                                   BSTR* lfFaceName) {
    std::lock_guard lock(m_mutex);
    return StoreLogFontFields(m_signFont, lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight,
                              lfItalic, lfUnderline, lfStrikeOut, lfCharSet, lfOutPrecision,
                              lfClipPrecision, lfQuality, lfPitchAndFamily, lfFaceName);
}

HRESULT CRoutingView::put_SignFont(LONG lfHeight, LONG lfWidth, LONG lfEscapement,
                                   LONG lfOrientation, LONG lfWeight, uint8_t lfItalic,
                                   uint8_t lfUnderline, uint8_t lfStrikeOut, uint8_t lfCharSet,
                                   uint8_t lfOutPrecision, uint8_t lfClipPrecision,
                                   uint8_t lfQuality, uint8_t lfPitchAndFamily, BSTR lfFaceName) {
    // The record is zeroed so that the units behind the face name are equal in both records, as
    // the memcmp below compares all bytes.
    LOGFONTW font{};
    font.lfHeight = lfHeight;
    font.lfWidth = lfWidth;
    font.lfEscapement = lfEscapement;
    font.lfOrientation = lfOrientation;
    font.lfWeight = lfWeight;
    font.lfItalic = lfItalic;
    font.lfUnderline = lfUnderline;
    font.lfStrikeOut = lfStrikeOut;
    font.lfCharSet = lfCharSet;
    font.lfOutPrecision = lfOutPrecision;
    font.lfClipPrecision = lfClipPrecision;
    font.lfQuality = lfQuality;
    font.lfPitchAndFamily = lfPitchAndFamily;
    // The record holds 31 units and a terminator: a longer face name is cut.
    const std::u16string_view face =
        lfFaceName != nullptr ? std::u16string_view(lfFaceName) : std::u16string_view();
    // One unit is left for the terminator, which the zeroed record already contains.
    const size_t length = std::min<size_t>(face.size(), std::size(font.lfFaceName) - 1);
    std::copy_n(face.begin(), length, font.lfFaceName);
    {
        std::lock_guard lock(m_mutex);
        if (std::memcmp(&font, &m_signFont, sizeof font) == 0) {
            return S_FALSE;
        }
        m_signFont = font;
    }
    RefreshAll();
    return S_OK;
}

HRESULT CRoutingView::get_SignTextAdditionalSpace(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    std::lock_guard lock(m_mutex);
    *pVal = m_additionalSpace;
    return S_OK;
}

HRESULT CRoutingView::put_SignTextAdditionalSpace(LONG newVal) {
    {
        std::lock_guard lock(m_mutex);
        if (newVal == m_additionalSpace) {
            return S_FALSE;
        }
        m_additionalSpace = newVal;
    }
    RefreshAll();
    return S_OK;
}

HRESULT CRoutingView::get_SignTextCheckSpace(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    std::lock_guard lock(m_mutex);
    *pVal = m_checkSpace;
    return S_OK;
}

HRESULT CRoutingView::put_SignTextCheckSpace(LONG newVal) {
    {
        std::lock_guard lock(m_mutex);
        if (newVal == m_checkSpace) {
            return S_FALSE;
        }
        m_checkSpace = newVal;
    }
    RefreshAll();
    return S_OK;
}

HRESULT CRoutingView::get_RouteExpansion(LONG* basis, LONG* alternative) {
    if (basis == nullptr || alternative == nullptr) {
        return E_POINTER;
    }
    std::lock_guard lock(m_mutex);
    *basis = m_baseExpansion;
    *alternative = m_altExpansion;
    return S_OK;
}

HRESULT CRoutingView::put_RouteExpansion(LONG basis, LONG alternative) {
    {
        std::lock_guard lock(m_mutex);
        if (basis == m_baseExpansion && alternative == m_altExpansion) {
            return S_FALSE;
        }
        m_baseExpansion = basis;
        m_altExpansion = alternative;
        // Both values enter the width of all alternatives, so the polylines of all entries are
        // rebuilt.
        OnRouteChanged(-1, 31);
    }
    RefreshAll();
    return S_OK;
}

HRESULT CRoutingView::put_DrawSymbol(ERoutingView symbol, VARIANT_BOOL draw) {
    // The symbol is used as an index into m_draw, so values outside the enumeration's range must
    // stop here.
    if (symbol < ervDrawStation || symbol > ervDrawAlways) {
        return E_INVALIDARG;
    }
    {
        std::lock_guard lock(m_mutex);
        m_draw[static_cast<size_t>(symbol)] = draw != VARIANT_FALSE;
    }
    // The polylines do not depend on these switches, so a refresh is enough and nothing is
    // rebuilt.
    RefreshAll();
    return S_OK;
}

HRESULT CRoutingView::get_DrawSymbol(ERoutingView symbol, VARIANT_BOOL* draw) {
    if (draw == nullptr) {
        return E_POINTER;
    }
    if (symbol < ervDrawStation || symbol > ervDrawAlways) {
        return E_INVALIDARG;
    }
    std::lock_guard lock(m_mutex);
    *draw = m_draw[static_cast<size_t>(symbol)] ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// ---- IRoutingView2 ----

HRESULT CRoutingView::get_RoutesConnectedTo(VARIANT* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    // The pointers are copied under the lock and hold references, so the routes stay alive while
    // the array is filled without it.
    std::vector<ComPtr<_IRouteInternal>> routes;
    {
        std::lock_guard lock(m_mutex);
        if (m_entries.front().Route) {
            routes.push_back(m_entries.front().Route);
        } else {
            for (size_t i = 1; i < m_entries.size(); ++i) {
                routes.push_back(m_entries[i].Route);
            }
        }
    }
    // Without routes the answer is an empty variant and S_OK, not an array of length 0.
    pVal->vt = VT_EMPTY;
    if (routes.empty()) {
        return S_OK;
    }
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 1, static_cast<ULONG>(routes.size()));
    if (array == nullptr) {
        return Report(GetUnknown(), IID_IRoutingView2, u"get_RoutesToConnectTo.", E_OUTOFMEMORY,
                      u"IRoutingView2.get_RoutesToConnectTo: Not enough memory");
    }
    for (size_t i = 0; i < routes.size(); ++i) {
        VARIANT element{};
        element.vt = VT_UNKNOWN;
        element.punkVal = routes[i].Get();
        LONG index = static_cast<LONG>(i) + 1;
        // SafeArrayPutElement copies the variant and adds a reference of its own, so the array
        // stays valid when routes is released.
        SafeArrayPutElement(array, &index, &element);
    }
    pVal->vt = VT_ARRAY | VT_VARIANT;
    pVal->parray = array;
    return S_OK;
}

// Adds one route or an array of routes to those connected; an empty variant disconnects them all.
// Routes already in the list stay, and one given twice is added once.
HRESULT CRoutingView::put_RoutesToConnectTo(VARIANT newVal) {
    return RtgGuarded(
        GetUnknown(), IID_IRoutingView2, ExtBSTR(kSource), u"put_RoutesToConnectTo.", [&] {
            bool refresh = false;
            HRESULT result = E_FAIL;
            {
                std::lock_guard lock(m_mutex);
                RouteViewEntry& first = m_entries.front();
                // Changes from a single route to several: entry 0 gives up its route but keeps its
                // settings as the model for the new entries. The reference first is not used after
                // this block, since add can move the entries in memory.
                if (first.Route) {
                    ComPtr<_IRouteListeners> listeners;
                    if (SUCCEEDED(first.Route->QueryInterface(IID__IRouteListeners,
                                                              listeners.PutVoid()))) {
                        listeners->RemoveListener(
                            reinterpret_cast<intptr_t>(static_cast<RouteListener*>(this)));
                    }
                    // Needs the registration to find the entry, so it comes before the field is
                    // set to -1.
                    OnRouteChanged(first.Registration, -1);
                    first.Route.Reset();
                    first.Registration = -1;
                    first.AnsweredMask = 0;
                    first.AnsweredFlags = 0;
                }
                // Returns whether the object is a route, which is also true for one already
                // connected.
                auto add = [&](IUnknown* object) {
                    ComPtr<_IRouteInternal> route = RouteOf(object);
                    if (!route) {
                        return false;
                    }
                    if (FindEntry(route.Get()) < 0) {
                        // Entry 0 is not counted: the first route added gets position 0 and so the
                        // model's own colours, the second gets position 1.
                        RouteViewEntry entry =
                            MakeEntry(route, static_cast<int32_t>(m_entries.size()) - 1);
                        m_entries.push_back(std::move(entry));
                        // Comes after push_back, because Register finds the entry through the
                        // list.
                        Register(m_entries.back());
                        refresh = TestVisible(m_entries.back()) || refresh;
                    }
                    return true;
                };
                std::vector<OwnedVariant> elements;
                if (newVal.vt == VT_EMPTY) {
                    OnRouteChanged(-1, -1);
                    // A copy is needed, as assign must not be given a reference to an element of
                    // the same vector.
                    RouteViewEntry model = m_entries.front();
                    for (size_t i = 1; i < m_entries.size(); ++i) {
                        ComPtr<_IRouteListeners> listeners;
                        if (m_entries[i].Route && SUCCEEDED(m_entries[i].Route->QueryInterface(
                                                      IID__IRouteListeners, listeners.PutVoid()))) {
                            listeners->RemoveListener(
                                reinterpret_cast<intptr_t>(static_cast<RouteListener*>(this)));
                        }
                    }
                    m_entries.assign(1, model);
                    refresh = true;
                    result = S_OK;
                } else if (ArrayElements(newVal, elements)) {
                    for (const OwnedVariant& owned : elements) {
                        const VARIANT& element = owned.Get();
                        // IDispatch derives from IUnknown, so punkVal can be read for both types.
                        // Elements of other types are passed over.
                        if (element.vt == VT_UNKNOWN || element.vt == VT_DISPATCH) {
                            add(element.punkVal);
                        }
                    }
                    // A filled array counts as success even if none of its elements was a route; a
                    // single object below must be one.
                    result = elements.empty() ? E_FAIL : S_OK;
                } else if (newVal.vt == VT_UNKNOWN || newVal.vt == VT_DISPATCH) {
                    result = add(newVal.punkVal) ? S_OK : E_FAIL;
                }
            }
            if (refresh) {
                RefreshAll();
            }
            return result;
        });
}

// Disconnects one route and leaves the others with their colours and positions. S_FALSE means that
// the route was not connected.
HRESULT CRoutingView::RemoveRouteConnectedTo(IUnknown* route) {
    return RtgGuarded(
        GetUnknown(), IID_IRoutingView2, ExtBSTR(kSource), u"RemoveRouteConnectedTo", [&] {
            ComPtr<_IRouteInternal> removed;
            {
                std::lock_guard lock(m_mutex);
                const int found = FindEntry(route);
                if (found < 0) {
                    return S_FALSE;
                }
                RouteViewEntry& entry = m_entries[static_cast<size_t>(found)];
                // Keeps the route alive beyond its entry, for the question about the visible
                // rectangle below.
                removed = entry.Route;
                ComPtr<_IRouteListeners> listeners;
                if (entry.Route && SUCCEEDED(entry.Route->QueryInterface(IID__IRouteListeners,
                                                                         listeners.PutVoid()))) {
                    listeners->RemoveListener(
                        reinterpret_cast<intptr_t>(static_cast<RouteListener*>(this)));
                    OnRouteChanged(entry.Registration, -1);
                }
                entry.AnsweredMask = 0;
                entry.AnsweredFlags = 0;
                // Entry 0 must stay in the list as the model, so it just loses its route; entries
                // from 1 on are erased.
                if (found == 0) {
                    entry.Route.Reset();
                    entry.Registration = -1;
                } else {
                    m_entries.erase(m_entries.begin() + found);
                }
            }
            // Asked after the lock is released: if the route had data in the part of the map on
            // screen, the map is refreshed.
            ComPtr<INavigate> navigate;
            RECT visible{};
            if (removed && MapView() &&
                SUCCEEDED(MapView()->QueryInterface(IID_INavigate, navigate.PutVoid())) &&
                SUCCEEDED(navigate->get_TrueLogicalRect(&visible))) {
                const HRESULT inRect = m_draw[ervDrawCorridorObjects]
                                           ? removed->IsDataInRect(visible)
                                           : removed->IsDataInRouteOrCorridorRect(visible);
                if (inRect == S_OK) {
                    RefreshAll();
                }
            }
            return S_OK;
        });
}

// Sets the visible alternatives of one connected route. An unknown route gives S_FALSE, and the
// variant is then not looked at.
HRESULT CRoutingView::put_RoutesToDrawExt(IUnknown* route, VARIANT newVal) {
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        const int found = FindEntry(route);
        if (found < 0) {
            return S_FALSE;
        }
        std::vector<OwnedVariant> elements;
        if (!ArrayElements(newVal, elements) || elements.size() > kAlternatives) {
            return Report(GetUnknown(), IID_IRoutingView2, u"put_RoutesToDrawExt", E_FAIL,
                          u"IRoutingView2.put_RoutesToDrawExt: Variant is invalid");
        }
        LONG mask = 0;
        for (size_t k = 0; k < elements.size(); ++k) {
            // Any number but 0 counts as true here, so -1 shows the alternative, while
            // put_RoutesToDraw takes -1 as hidden.
            if (ElementBool(elements[k].Get(), false)) {
                mask |= 1 << k;
            }
        }
        RouteViewEntry& entry = m_entries[static_cast<size_t>(found)];
        if (mask != entry.VisibleMask) {
            entry.VisibleMask = mask;
            OnRouteChanged(entry.Registration, 31);
            changed = true;
        }
    }
    if (changed) {
        RefreshAll();
    }
    return S_OK;
}

HRESULT CRoutingView::get_RoutesToDrawExt(IUnknown* route, VARIANT* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    std::lock_guard lock(m_mutex);
    const int found = FindEntry(route);
    if (found < 0) {
        return S_FALSE;
    }
    // Ownership of the new array passes to the caller through pVal.
    SAFEARRAY* array = MaskArray(m_entries[static_cast<size_t>(found)].VisibleMask);
    if (array == nullptr) {
        return Report(GetUnknown(), IID_IRoutingView2, u"get_RoutesToDrawExt", E_OUTOFMEMORY,
                      u"IRoutingView.GetRoutesToDraw: No memory for result array");
    }
    pVal->vt = VT_ARRAY | VT_VARIANT;
    pVal->parray = array;
    return S_OK;
}

// Changes the colour of one route and leaves the model in entry 0 alone, unless that entry holds
// the route. S_FALSE stands both for an unknown route and for a colour already set.
HRESULT CRoutingView::put_RouteColorExt(IUnknown* route, LONG index, ULONG newVal) {
    if (!ValidIndex(index) || !ValidColour(newVal)) {
        return E_INVALIDARG;
    }
    {
        std::lock_guard lock(m_mutex);
        const int found = FindEntry(route);
        if (found < 0) {
            return S_FALSE;
        }
        RouteViewEntry& entry = m_entries[static_cast<size_t>(found)];
        if (entry.Colours[static_cast<size_t>(index)] == newVal) {
            return S_FALSE;
        }
        entry.Colours[static_cast<size_t>(index)] = newVal;
        OnRouteChanged(entry.Registration, 1 << index);
    }
    RefreshAll();
    return S_OK;
}

HRESULT CRoutingView::get_RouteColorExt(IUnknown* route, LONG index, ULONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    if (!ValidIndex(index)) {
        return E_INVALIDARG;
    }
    std::lock_guard lock(m_mutex);
    const int found = FindEntry(route);
    if (found < 0) {
        // An unknown route is an error here, whereas the setter answers S_FALSE.
        return E_FAIL;
    }
    *pVal = m_entries[static_cast<size_t>(found)].Colours[static_cast<size_t>(index)];
    return S_OK;
}

// ---- IRoutingView3_5_5_0_16, IRoutingView3_5_4_2_36 ----

HRESULT CRoutingView::put_DrawDrawSymbolUpToXKm(ERoutingView symbol, LONG km) {
    // The distance is kept for corridor objects alone; other symbols are turned away without a
    // change.
    if (symbol != ervDrawCorridorObjects) {
        return S_FALSE;
    }
    {
        std::lock_guard lock(m_mutex);
        m_corridorUpToKm = km;
    }
    RefreshAll();
    return S_OK;
}

HRESULT CRoutingView::get_DrawDrawSymbolUpToXKm(ERoutingView symbol, LONG* km) {
    if (km == nullptr) {
        return E_POINTER;
    }
    // For symbol 0 km is left unwritten; other values are answered with the one stored distance.
    if (static_cast<int32_t>(symbol) == 0) {
        return S_FALSE;
    }
    std::lock_guard lock(m_mutex);
    *km = m_corridorUpToKm;
    return S_OK;
}

// Packs the five switches into m_hintMask, basis as bit 0: basis and alt2 set gives 1 + 4 = 5. It
// starts no refresh; RequestFlags reads the mask the next time it is called.
HRESULT CRoutingView::put_ShowNavigationHints(VARIANT_BOOL basis, VARIANT_BOOL alt1,
                                              VARIANT_BOOL alt2, VARIANT_BOOL alt3,
                                              VARIANT_BOOL alt4) {
    const VARIANT_BOOL values[] = {basis, alt1, alt2, alt3, alt4};
    LONG mask = 0;
    for (size_t i = 0; i < std::size(values); ++i) {
        if (values[i] != VARIANT_FALSE) {
            mask |= 1 << i;
        }
    }
    std::lock_guard lock(m_mutex);
    m_hintMask = mask;
    return S_OK;
}

HRESULT CRoutingView::get_ShowNavigationHints(VARIANT_BOOL* basis, VARIANT_BOOL* alt1,
                                              VARIANT_BOOL* alt2, VARIANT_BOOL* alt3,
                                              VARIANT_BOOL* alt4) {
    VARIANT_BOOL* outs[] = {basis, alt1, alt2, alt3, alt4};
    std::lock_guard lock(m_mutex);
    for (size_t i = 0; i < std::size(outs); ++i) {
        // A caller may pass null for the values it does not want.
        if (outs[i] != nullptr) {
            *outs[i] = (m_hintMask & (1 << i)) != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        }
    }
    return S_OK;
}

HRESULT CRoutingView::put_ColorizeNavigationHints(VARIANT_BOOL newVal) {
    std::lock_guard lock(m_mutex);
    m_colorizeHints = newVal != VARIANT_FALSE;
    return S_OK;
}

HRESULT CRoutingView::get_ColorizeNavigationHints(VARIANT_BOOL* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    std::lock_guard lock(m_mutex);
    *pVal = m_colorizeHints ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CRoutingView::put_UseStreetLayerSigns(VARIANT_BOOL newVal) {
    std::lock_guard lock(m_mutex);
    m_useStreetLayerSigns = newVal != VARIANT_FALSE;
    return S_OK;
}

HRESULT CRoutingView::get_UseStreetLayerSigns(VARIANT_BOOL* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    std::lock_guard lock(m_mutex);
    *pVal = m_useStreetLayerSigns ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CRoutingView::put_UseCorridorSymbolMaxScale(VARIANT_BOOL newVal) {
    std::lock_guard lock(m_mutex);
    m_useCorridorMaxScale = newVal != 0;
    return S_OK;
}

// Answers 1 or 0 (not a VARIANT_BOOL), as hosts of this setting expect.
HRESULT CRoutingView::get_UseCorridorSymbolMaxScale(VARIANT_BOOL* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    std::lock_guard lock(m_mutex);
    *pVal = m_useCorridorMaxScale ? 1 : 0;
    return S_OK;
}

HRESULT CRoutingView::put_CorridorSymbolMaxScale(double newVal) {
    std::lock_guard lock(m_mutex);
    m_corridorMaxScale = newVal;
    return S_OK;
}

HRESULT CRoutingView::get_CorridorSymbolMaxScale(double* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    std::lock_guard lock(m_mutex);
    *pVal = m_corridorMaxScale;
    return S_OK;
}

// ---- IRoutingView3 ----

HRESULT CRoutingView::put_RouteTransparency(IUnknown* route, LONG index, LONG value) {
    if (!ValidIndex(index) || value < 0 || value > 100) {
        return E_INVALIDARG;
    }
    {
        std::lock_guard lock(m_mutex);
        // Without a route the value goes into entry 0, from which MakeEntry copies it for routes
        // connected later. Polylines already built stay as they are, and the answer is S_FALSE.
        if (route == nullptr) {
            m_entries.front().Transparencies[static_cast<size_t>(index)] = value;
            return S_FALSE;
        }
        const int found = FindEntry(route);
        if (found < 0) {
            return S_FALSE;
        }
        RouteViewEntry& entry = m_entries[static_cast<size_t>(found)];
        if (entry.Transparencies[static_cast<size_t>(index)] == value) {
            return S_FALSE;
        }
        entry.Transparencies[static_cast<size_t>(index)] = value;
        // The alpha value is fixed when a polyline is added, so a new transparency needs new
        // polylines.
        OnRouteChanged(entry.Registration, 1 << index);
    }
    RefreshAll();
    return S_OK;
}

HRESULT CRoutingView::get_RouteTransparency(IUnknown* route, LONG index, LONG* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    if (!ValidIndex(index)) {
        return E_INVALIDARG;
    }
    std::lock_guard lock(m_mutex);
    // As in the setter, null stands for the value in entry 0.
    if (route == nullptr) {
        *value = m_entries.front().Transparencies[static_cast<size_t>(index)];
        return S_OK;
    }
    const int found = FindEntry(route);
    if (found < 0) {
        return E_FAIL;
    }
    *value = m_entries[static_cast<size_t>(found)].Transparencies[static_cast<size_t>(index)];
    return S_OK;
}

// ---- other interfaces ----

HRESULT CRoutingView::get_Bitmap(ULONG* hBitmap) {
    if (hBitmap == nullptr) {
        return E_POINTER;
    }
    *hBitmap = 0;
    HBITMAP bitmap = platform::gdi::LoadOwnBitmap(MAKEINTRESOURCEW(kBitmapResource));
    if (bitmap == nullptr) {
        return E_FAIL;
    }
    *hBitmap = static_cast<ULONG>(reinterpret_cast<uintptr_t>(bitmap));
    return S_OK;
}

HRESULT CRoutingView::GetPages(CAUUID* pPages) {
    static constexpr CLSID kPages[] = {CLSID_LayerViewPropertyPage, CLSID_RoutingPropertypage,
                                       CLSID_RoutingPropertypage2};
    return ListPropertyPages(kPages, pPages);
}

// Moves the map so that the route's alternative fills the view with a margin. The route need not
// be connected to this view, as it is asked directly and not looked up in the list.
HRESULT CRoutingView::ShowRoute(IUnknown* route, LONG alternative) {
    ComPtr<_IRouteInternal> routeObject = RouteOf(route);
    RECT rect{};
    if (!routeObject || routeObject->GetSurroundingRect(alternative, &rect) != S_OK) {
        return E_FAIL;
    }
    // An alternative without results answers the empty rectangle: nothing to show.
    if (rect.left > rect.right || rect.bottom > rect.top) {
        return E_FAIL;
    }
    // In 64 bits, each side kept within the coordinates' range.
    constexpr double kFactor = 1.2;
    // The rectangle grows to 1.2 times its size, half of the growth on either side: left 1000 and
    // right 2000 give dx = 100 and so 900 to 2100. Height works the same way, with top above
    // bottom.
    const auto dx = std::llround((kFactor - 1.0) * (int64_t{rect.right} - rect.left) / 2);
    const auto dy = std::llround((kFactor - 1.0) * (int64_t{rect.top} - rect.bottom) / 2);
    const auto side = [](int64_t value) {
        return static_cast<LONG>(std::clamp<int64_t>(value, std::numeric_limits<LONG>::min(),
                                                     std::numeric_limits<LONG>::max()));
    };
    rect.left = side(int64_t{rect.left} - dx);
    rect.right = side(int64_t{rect.right} + dx);
    rect.top = side(int64_t{rect.top} + dy);
    rect.bottom = side(int64_t{rect.bottom} - dy);
    ComPtr<INavigate> navigate;
    if (!MapView() || FAILED(MapView()->QueryInterface(IID_INavigate, navigate.PutVoid()))) {
        return E_FAIL;
    }
    return navigate->put_LogicalRect(rect, navNOHISTORY);
}

// Includes entry 0 even when it holds no route, so one entry does not mean one connected route.
size_t CRoutingView::EntryCount() {
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

// Gives a copy that stays valid after the lock is released. The answers of the last paint pass are
// left out, and an index past the end throws std::out_of_range from at().
RouteViewEntry CRoutingView::EntrySettings(size_t i) {
    std::lock_guard lock(m_mutex);
    RouteViewEntry copy;
    const RouteViewEntry& entry = m_entries.at(i);
    copy.Route = entry.Route;
    copy.Colours = entry.Colours;
    copy.Transparencies = entry.Transparencies;
    copy.VisibleMask = entry.VisibleMask;
    copy.Registration = entry.Registration;
    copy.Polylines = entry.Polylines;
    copy.Built = entry.Built;
    return copy;
}

// ---- settings ----

namespace {

// What the palette's entry count reads as when the settings hold no palette.
constexpr int32_t kNoStoredPalette = INT32_MIN;
// The largest stored palette read, as for the street view's palettes.
constexpr int32_t kMaxStoredPalette = 0xFFFF;
constexpr const char* kPaletteLogChannel = "CVN.RTG";

// The order must follow ERoutingView from value 1 on: key s stores m_draw[s + 1]. Moving a name
// here would attach stored settings to the wrong switch.
constexpr const char16_t* kSwitchKeys[] = {u"DrawStation",         u"DrawFlags",   u"DrawSigns",
                                           u"DrawCorridorObjects", u"DrawCOLines", u"InsertQInfos"};

// Builds names such as "Route0Color". The index becomes a single character, so it must lie between
// 0 and 9.
ExtBSTR RouteKey(int i, const char16_t* word) {
    std::u16string key = u"Route";
    key += static_cast<char16_t>(u'0' + i);
    key += word;
    return ExtBSTR(key.c_str());
}

LOGFONTW LoadDefaultSignFont() {
    LOGFONTW font{};
    font.lfHeight = -11;
    font.lfWeight = 300;
    font.lfOutPrecision = 3;
    font.lfClipPrecision = 2;
    font.lfQuality = 1;
    font.lfPitchAndFamily = 34;
    const char16_t face[] = u"Arial";
    // std::end includes the terminator of the literal, so the name is complete after the copy.
    std::copy(std::begin(face), std::end(face), font.lfFaceName);
    return font;
}

// The decimal values of a palette list, "1,2,3," form; a missing value reads as 0.
std::vector<LONG> ParseList(const ExtBSTR& text) {
    std::vector<LONG> values;
    std::u16string_view rest =
        text.Length() > 0 ? std::u16string_view(text.Get(), static_cast<size_t>(text.Length()))
                          : std::u16string_view();
    // A comma at the end leaves nothing more to read and adds no value: "1,2,3," gives three
    // values, while "1,,3" gives 1, 0, 3.
    while (!rest.empty()) {
        const size_t comma = rest.find(u',');
        const std::u16string_view item = rest.substr(0, comma);
        std::string narrow;
        for (char16_t c : item) {
            // Characters outside ASCII cannot belong to a number and are dropped before strtol,
            // which stops at the first character it cannot use.
            if (c < 0x80) {
                narrow += static_cast<char>(c);
            }
        }
        values.push_back(static_cast<LONG>(std::strtol(narrow.c_str(), nullptr, 10)));
        if (comma == std::u16string_view::npos) {
            break;
        }
        rest.remove_prefix(comma + 1);
    }
    return values;
}

} // namespace

// Stores the route lister, the base class's settings and then this view's own. Colours, visibility
// and transparency come from entry 0 alone; the connected routes and their own settings are not
// written here.
void CRoutingView::SaveProperties() {
    if (LayerModel()) {
        ComPtr<IUnknown> lister;
        if (SUCCEEDED(LayerModel()->QueryInterface(IID_IRouteLister, lister.PutVoid())) && lister) {
            // A failure in the lister is reported and goes no further, so that the view's own
            // settings are still written.
            try {
                SaveObject(u"RouteLister", lister.Get());
            } catch (...) {
                Report(GetUnknown(), IID_IRoutingView, u"", E_FAIL,
                       u"IRoutingView.: Unknown error in Save of RouteLister.");
            }
        }
    }
    CLayerView::SaveProperties();
    std::lock_guard lock(m_mutex);
    const RouteViewEntry& first = m_entries.front();
    for (int i = 0; i < kAlternatives; ++i) {
        WriteLong(RouteKey(i, u"Color"), static_cast<int32_t>(first.Colours[i]));
        WriteBool(RouteKey(i, u"Visible"), (first.VisibleMask & (1 << i)) != 0);
        WriteLong(RouteKey(i, u"Transparency"), first.Transparencies[i]);
    }
    WriteFont(u"SignFont", m_signFont);
    WriteLong(u"SignTextAdditionalSpace", m_additionalSpace);
    WriteLong(u"SignTextCheckSpace", m_checkSpace);
    WriteLong(u"PixelBaseRouteExpansion", m_baseExpansion);
    WriteLong(u"PixelAltRouteExpansion", m_altExpansion);
    for (size_t s = 0; s < std::size(kSwitchKeys); ++s) {
        WriteBool(kSwitchKeys[s], m_draw[s + 1]);
    }
    WriteLong(u"RelativeTextPrio", m_relativeTextPriority);
    WriteBool(u"UseStreetLayerSigns", m_useStreetLayerSigns);
}

// Reads the settings and passes most of them through the public setters, so that unchanged values
// are recognised and changed ones refresh the map.
void CRoutingView::LoadProperties() {
    CLayerView::LoadProperties();
    {
        std::lock_guard lock(m_mutex);
        RouteViewEntry& first = m_entries.front();
        LONG mask = 0;
        for (int i = 0; i < kAlternatives; ++i) {
            // The current colour is the default, so a missing key changes nothing.
            first.Colours[i] = static_cast<ULONG>(
                ReadLong(RouteKey(i, u"Color"), static_cast<int32_t>(first.Colours[i])));
            // Missing keys read as visible: settings without any of them give mask 31, all five
            // alternatives.
            if (ReadBool(RouteKey(i, u"Visible"), true)) {
                mask |= 1 << i;
            }
            // A transparency outside 0 to 100 is a damaged store: the default stays, as
            // put_RouteTransparency refuses such a value.
            const int32_t transparency = ReadLong(RouteKey(i, u"Transparency"), 100);
            first.Transparencies[i] = transparency >= 0 && transparency <= 100 ? transparency : 100;
        }
        first.VisibleMask = mask;
        // With several routes connected, the first entry that holds a route takes over the loaded
        // colours and mask, and the loop ends there. The others keep what they have.
        if (m_entries.size() > 1) {
            for (RouteViewEntry& entry : m_entries) {
                if (entry.Route) {
                    entry.Colours = first.Colours;
                    entry.VisibleMask = first.VisibleMask;
                    break;
                }
            }
        }
    }
    LOGFONTW font{};
    ReadFont(u"SignFont", font, LoadDefaultSignFont());
    // put_SignFont takes the face name as a BSTR and copies it into its record, so this string can
    // be freed when the method ends.
    OwnedBstr face = OwnedBstr::Adopt(SysAllocString(font.lfFaceName));
    put_SignFont(font.lfHeight, font.lfWidth, font.lfEscapement, font.lfOrientation, font.lfWeight,
                 font.lfItalic, font.lfUnderline, font.lfStrikeOut, font.lfCharSet,
                 font.lfOutPrecision, font.lfClipPrecision, font.lfQuality, font.lfPitchAndFamily,
                 face.Get());

    std::vector<SignPaletteEntry> initial = InitialSignPalette();
    std::vector<ULONG> text;
    std::vector<ULONG> back;
    for (const SignPaletteEntry& e : initial) {
        text.push_back(e.PenColor);
        back.push_back(e.BrushColor);
    }
    // The initial colours go in first. As put_SignColors leaves entries beyond its count alone, a
    // shorter stored palette is followed by the initial colours.
    put_SignColors(text.data(), back.data(), static_cast<LONG>(text.size()));
    // The stored palette: "SignPalette.NumColors" entries, the pen and brush colours as lists.
    // Settings without a palette keep the initial one: reading its missing colour lists as 0
    // would draw every sign and station text black on black.
    SignPalette stored = m_palette;
    stored.UsePen = ReadBool(u"SignPalette.UsePen", stored.UsePen);
    stored.UseBrush = ReadBool(u"SignPalette.UseBrush", stored.UseBrush);
    const int32_t count = ReadLong(u"SignPalette.NumColors", kNoStoredPalette);
    // A count that no palette of a map view can reach is a damaged store: the palette stays.
    if (count > kMaxStoredPalette) {
        LogText(kPaletteLogChannel, loglevel::Warning,
                ("SignPalette.NumColors=" + std::to_string(count) + " is above the limit of " +
                 std::to_string(kMaxStoredPalette) + "; the stored palette is not read")
                    .c_str());
    } else if (count != kNoStoredPalette && count >= 2) {
        ExtBSTR pens;
        ExtBSTR brushes;
        // A list whose switch is off is not read; it stays empty and its colours become 0 below.
        if (stored.UsePen) {
            ReadString(u"SignPalette.PenColor", pens);
        }
        if (stored.UseBrush) {
            ReadString(u"SignPalette.BrushColor", brushes);
        }
        const std::vector<LONG> penValues = ParseList(pens);
        const std::vector<LONG> brushValues = ParseList(brushes);
        // The stored number is one higher than the number of entries read: 9 stands for 8 colours.
        // That is why a count below 2 has nothing to read.
        std::vector<ULONG> storedText(static_cast<size_t>(count - 1));
        std::vector<ULONG> storedBack(static_cast<size_t>(count - 1));
        for (size_t i = 0; i + 1 < static_cast<size_t>(count); ++i) {
            // A list shorter than the count is filled up with 0: with NumColors 4 the pen list
            // "255,128," gives 255, 128 and 0.
            storedText[i] = i < penValues.size() ? static_cast<ULONG>(penValues[i]) : 0;
            storedBack[i] = i < brushValues.size() ? static_cast<ULONG>(brushValues[i]) : 0;
        }
        put_SignColors(storedText.data(), storedBack.data(), count - 1);
    }

    put_SignTextAdditionalSpace(ReadLong(u"SignTextAdditionalSpace", 5));
    put_SignTextCheckSpace(ReadLong(u"SignTextCheckSpace", 40));
    const int32_t alt = ReadLong(u"PixelAltRouteExpansion", 8);
    const int32_t basis = ReadLong(u"PixelBaseRouteExpansion", 12);
    // Through the setter, so that polylines built with other widths are replaced.
    put_RouteExpansion(basis, alt);
    // Missing keys switch the symbol on, including those that FinalConstruct does not set. The
    // index s + 1 is the same as in SaveProperties.
    for (size_t s = 0; s < std::size(kSwitchKeys); ++s) {
        put_DrawSymbol(static_cast<ERoutingView>(s + 1),
                       ReadBool(kSwitchKeys[s], true) ? VARIANT_TRUE : VARIANT_FALSE);
    }
    const int32_t relative = ReadLong(u"RelativeTextPrio", 1);
    const bool streetLayerSigns = ReadBool(u"UseStreetLayerSigns", false);
    std::lock_guard lock(m_mutex);
    m_relativeTextPriority = relative;
    // put_LayerModel sets the same field from Rtg.ini, so whichever of the two runs last decides.
    m_useStreetLayerSigns = streetLayerSigns;
}

} // namespace rtg
