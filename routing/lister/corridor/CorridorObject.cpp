/*
 * Finds the objects of map layers that lie near a line of route points and returns them grouped by
 * point. Scan checks the state and runs RunScan under a guard; RunScan builds a rectangle around
 * each point, hands the rectangles to the layers' own search, filters the answers into m_results
 * and packs them into a nested array. Layers are inserted beforehand, either under one common
 * search mode and distance or with values of their own, and m_perLayer records which, since the
 * two do not mix. m_busy refuses changes to layers, modes and distances during a scan, as progress
 * sinks are called in the middle of it. m_pointCounts goes along with m_results and must match it
 * point by point.
 */
#include "routing/lister/corridor/CorridorObject.h"

#include "common/bstr/ExtBSTR.h"
#include "common/component/ObjectLifetime.h"
#include "common/coord/TransformFailure.h"
#include "common/variant/VariantArray.h"
#include "interfaces/map/TransformInterfaces.h"
#include "interfaces/routing/RouteListerInterfaces.h"
#include "platform/com/Bstr.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/Guard.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/SafeArray.h"
#include "routing/base/RtgException.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

namespace rtg {

namespace {

constexpr const char16_t* kSource = u"CorridorObject";
// Thrown when a progress sink asks to stop. Scan recognises the code and reports it through
// RtgCancelException instead of with a text of its own.
constexpr HRESULT kCancelled = -777;

// A scan that ends early: the code, the text for the error info (none when empty) and the
// interface it is reported for.
struct ScanFailure {
    HRESULT code;
    std::u16string message;
};

HRESULT Report(IUnknown* owner, REFIID iid, HRESULT code, const char16_t* message) {
    return RtgException(code, ExtBSTR(message)).Report(owner, iid, ExtBSTR(kSource));
}

// What CorridorGuarded hands the platform's guard: the common source (the member's text as
// its name), the reporting object and the location the report names (none when null).
struct CorridorFaultSource : com::ErrorSource {
    IUnknown* owner;
    const char16_t* location;
};

// Any throw of a member: E_FAIL with the member's own text.
HRESULT ReportCorridorFault(const com::ErrorSource& source, HRESULT /*code*/,
                            const OLECHAR* /*caught*/) noexcept {
    // The guard reports for the source CorridorGuarded gave it.
    const auto& corridor = static_cast<const CorridorFaultSource&>(source);
    // Building the texts needs memory and may throw again. A throw that left this noexcept
    // function would end the program, so it is caught here.
    try {
        if (corridor.location != nullptr) {
            return RtgException(ExtBSTR(corridor.location), E_FAIL, ExtBSTR(source.name))
                .Report(corridor.owner, source.iid, ExtBSTR(kSource));
        }
        return Report(corridor.owner, source.iid, E_FAIL, source.name);
    } catch (...) {
        // No memory for the report: the code still goes back.
        return E_FAIL;
    }
}
// Both slots hold the same handler, so the kinds of throw the guard tells apart end in the same
// report.
constexpr com::ErrorReporting kCorridorFaults{&ReportCorridorFault, &ReportCorridorFault};

// Runs body (which returns the member's result); a throw answers E_FAIL, reported with text
// (and the location, when one is given) for owner's interface iid.
template <class Body>
HRESULT CorridorGuarded(IUnknown* owner, REFIID iid, const char16_t* text, Body&& body,
                        const char16_t* location = nullptr) noexcept {
    // The inner braces fill the common part: the interface, the member's text as the name, the
    // code and the handlers. The object lives on this frame, which outlasts the guarded call.
    const CorridorFaultSource source{{iid, text, E_FAIL, &kCorridorFaults}, owner, location};
    return com::Guarded(source, std::forward<Body>(body));
}

// What Scan learns from the guard: whether the scan threw and the text its report carries.
struct ScanOutcome {
    bool threw = false;
    std::u16string message;
};
struct ScanFaultSource : com::ErrorSource {
    // The handler gets the source as const; the reference lets it write the outcome all the same.
    ScanOutcome& outcome;
};

// A scan that threw: a ScanFailure answers its code and text, anything else E_FAIL.
HRESULT SortScanFault(const com::ErrorSource& source, HRESULT /*code*/,
                      const OLECHAR* /*caught*/) noexcept {
    // The guard reports for the source Scan gave it; the failure is still in flight.
    ScanOutcome& outcome = static_cast<const ScanFaultSource&>(source).outcome;
    // Set before anything that can fail, because Scan decides by it whether the results are
    // dropped and the progress is closed.
    outcome.threw = true;
    HRESULT code = E_FAIL;
    try {
        try {
            // Throws the exception being handled once more so that it can be sorted by type. This
            // works only while the guard is still inside its own catch.
            throw;
        } catch (const ScanFailure& failure) {
            // The code is taken before the text: if copying the text runs out of memory, the outer
            // catch clears the text and the code survives.
            code = failure.code;
            outcome.message = failure.message;
        } catch (...) {
            outcome.message = u"CCorridorObject.Scan: Unknown error";
        }
    } catch (...) {
        // No memory for the text: the code alone goes back.
        outcome.message.clear();
    }
    return code;
}
constexpr com::ErrorReporting kScanFaults{&SortScanFault, &SortScanFault};

// A value that does not convert counts as 0, so a cell with unreadable content gives a coordinate,
// key or distance of 0 and does not end the scan. A text cell "12" gives 12. An integer variant
// owns nothing, so it needs no clearing.
int32_t ToInt(const VARIANT& value) {
    VARIANT converted;
    VariantInit(&converted);
    if (FAILED(VariantChangeType(&converted, &value, 0, VT_I4))) {
        return 0;
    }
    return converted.lVal;
}

// The value as text; a value that does not convert gives the empty text.
std::u16string ToText(const VARIANT& value) {
    if (value.vt == VT_BSTR) {
        // A null BSTR is a valid empty string in COM, and a std::u16string must not be built from
        // a null pointer.
        return value.bstrVal == nullptr ? std::u16string() : std::u16string(value.bstrVal);
    }
    OwnedVariant converted;
    if (FAILED(VariantChangeType(&converted.Get(), &value, 0, VT_BSTR))) {
        return {};
    }
    std::u16string text = converted.Get().bstrVal == nullptr ? u"" : converted.Get().bstrVal;
    return text;
}

std::u16string Take(BSTR text) {
    return com::TakeText(text);
}

// COM promises the same IUnknown pointer for an object whichever interface it is asked through, so
// these pointers can be compared where the ILayerCommando pointers could differ. A null object
// gives an empty identity.
ComPtr<IUnknown> LayerIdentity(IUnknown* object) {
    ComPtr<IUnknown> identity;
    if (object != nullptr) {
        object->QueryInterface(IID_IUnknown, identity.PutVoid());
    }
    return identity;
}

// The description of the calling thread's error info, or empty.
std::u16string ThreadErrorText() {
    ComPtr<IErrorInfo> info;
    // GetErrorInfo takes the error object off the thread, so the text can be fetched once for a
    // failure; a second call would find nothing.
    if (GetErrorInfo(0, info.ReleaseAndGetAddressOf()) != S_OK || !info) {
        return {};
    }
    BSTR text = nullptr;
    info->GetDescription(&text);
    return Take(text);
}

// To be called right after the failed layer call: another COM call in between could replace the
// thread's error info, and the message would then tell of something else.
[[noreturn]] void ThrowLayerFailure() {
    throw ScanFailure{E_FAIL, u"CCorridorObject: Error in Scan: " + ThreadErrorText()};
}

void SetText(OwnedVariant& target, const std::u16string& text) {
    VARIANT& value = *target.Out();
    value.vt = VT_BSTR;
    // The length is taken from the string and not from a closing null.
    value.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

void SetInt(OwnedVariant& target, int32_t value) {
    VARIANT& cell = *target.Out();
    cell.vt = VT_I4;
    cell.lVal = value;
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t RoundHalfAway(double value) {
    return static_cast<int32_t>(std::lround(value));
}

// The names of a layer as the answer shows them.
struct LayerNames {
    std::u16string name;
    std::u16string visible;
};

// Finds the two names the rows of the answer carry. A layer without ILayerModel gives two empty
// names and still has its objects listed; a name lookup that fails ends the scan through
// ThrowLayerFailure.
LayerNames NamesOf(ILayerCommando* layer, USHORT language) {
    LayerNames names;
    ComPtr<ILayerModel> model;
    if (layer == nullptr || FAILED(layer->QueryInterface(IID_ILayerModel, model.PutVoid())) ||
        !model) {
        return names;
    }
    BSTR name = nullptr;
    model->get_Name(&name);
    names.name = Take(name);
    // An ordinary name is used as it is. One that contains "SQL:" is replaced further down by the
    // names of the layer's geo index.
    if (names.name.find(u"SQL:") == std::u16string::npos) {
        ComPtr<ILayerModel2> model2;
        OwnedBstr visible;
        // ILayerModel2 can give the visible name in the language asked for; a layer without it
        // falls back to the one name it has.
        if (SUCCEEDED(layer->QueryInterface(IID_ILayerModel2, model2.PutVoid())) && model2) {
            if (FAILED(model2->get_VisibleNameExt(language, visible.Out()))) {
                ThrowLayerFailure();
            }
        } else {
            model->get_VisibleName(visible.Out());
        }
        names.visible = visible.Text();
        return names;
    }
    ComPtr<IAMModel2> addresses;
    // Without IAMModel2 the "SQL:" name stays and the visible name is empty.
    if (FAILED(layer->QueryInterface(IID_IAMModel2, addresses.PutVoid())) || !addresses) {
        return names;
    }
    OwnedBstr internal;
    OwnedBstr external;
    OwnedBstr path;
    const HRESULT hr = addresses->get_GeoIndexName(internal.Out(), external.Out(), path.Out());
    std::u16string internalName = internal.Text();
    std::u16string externalName = external.Text();
    if (FAILED(hr)) {
        ThrowLayerFailure();
    }
    // The prefix is added only where the name lacks it: "Shops" becomes "AdrMon Shops", while
    // "AdrMon Shops" stays as it is.
    names.name = internalName.find(u"AdrMon") == std::u16string::npos ? u"AdrMon " + internalName
                                                                      : internalName;
    names.visible = externalName;
    return names;
}

} // namespace

// The object offers a single connection point, the one for progress sinks, and names itself as its
// container.
CCorridorObject::CCorridorObject()
    : m_progress(static_cast<IConnectionPointContainer*>(this), IID_IProgressCtrl),
      m_connectionPoints({&m_progress}) {
    CountObjectLifetime("CCorridorObject", true);
}

CCorridorObject::~CCorridorObject() {
    // The sinks are let go first, then the layers held by the entries and by results left over,
    // and only then is the object counted as gone.
    m_progress.Disconnect();
    m_entries.clear();
    m_results.clear();
    CountObjectLifetime("CCorridorObject", false);
}

// Looks a layer up by identity, so the same layer is found through a different interface pointer.
// The pointer returned leads into m_entries and is void after the next insertion or removal. A
// null layer matches nothing, since entries are made from layers that are not null.
CCorridorObject::LayerEntry* CCorridorObject::FindEntry(ILayerCommando* layer) {
    const ComPtr<IUnknown> identity = LayerIdentity(layer);
    for (LayerEntry& entry : m_entries) {
        if (entry.identity == identity) {
            return &entry;
        }
    }
    return nullptr;
}

// Adds a layer that is searched with the common mode and distance. A null layer or one already
// present gives S_FALSE and changes nothing.
HRESULT CCorridorObject::InsertLayerCommando(ILayerCommando* layer) {
    return CorridorGuarded(GetUnknown(), IID_ICorridorObject,
                           u"CCorridorObject.InsertLayerCommando: Unknown error", [&]() -> HRESULT {
                               if (layer == nullptr) {
                                   return S_FALSE;
                               }
                               if (m_busy) {
                                   return kCorridorBusy;
                               }
                               // Entries with values of their own are present, so a layer without
                               // them cannot join.
                               if (m_perLayer) {
                                   return kCorridorCannotCombine;
                               }
                               if (FindEntry(layer) != nullptr) {
                                   return S_FALSE;
                               }
                               // The mode and distance stored here are fillers: without m_perLayer
                               // the scan takes m_searchMode and m_maxDistance instead.
                               m_entries.push_back({ComPtr<ILayerCommando>(layer),
                                                    LayerIdentity(layer), ecsmNearestObject, 0});
                               return S_OK;
                           });
}

HRESULT CCorridorObject::RemoveLayerCommando(ILayerCommando* layer) {
    return CorridorGuarded(GetUnknown(), IID_ICorridorObject,
                           u"CCorridorObject.RemoveLayerCommando: Unknown error", [&]() -> HRESULT {
                               if (layer == nullptr) {
                                   return S_FALSE;
                               }
                               if (m_busy) {
                                   return kCorridorBusy;
                               }
                               const ComPtr<IUnknown> identity = LayerIdentity(layer);
                               // Searches by itself and not through FindEntry because erase needs
                               // an iterator.
                               const auto found = std::find_if(
                                   m_entries.begin(), m_entries.end(),
                                   [&](const LayerEntry& e) { return e.identity == identity; });
                               if (found == m_entries.end()) {
                                   return S_FALSE;
                               }
                               m_entries.erase(found);
                               // With the last layer gone the choice is open again, and the next
                               // insertion may be of either kind.
                               if (m_entries.empty()) {
                                   m_perLayer = false;
                               }
                               return S_OK;
                           });
}

// Holds for layers inserted without a mode of their own. The value is stored unchecked, and the
// setter has no guard because nothing in it throws.
HRESULT CCorridorObject::put_SearchMode(ECorridorSearchMode mode) {
    if (m_busy) {
        return kCorridorBusy;
    }
    m_searchMode = mode;
    return S_OK;
}

HRESULT CCorridorObject::get_SearchMode(ECorridorSearchMode* mode) {
    if (mode == nullptr) {
        return E_POINTER;
    }
    *mode = static_cast<ECorridorSearchMode>(m_searchMode);
    return S_OK;
}

HRESULT CCorridorObject::put_MaxDistance(LONG distance) {
    if (m_busy) {
        return kCorridorBusy;
    }
    // With a distance of 0 and no per-layer entries Scan returns S_OK at once and leaves the
    // caller's result as it was.
    m_maxDistance = distance;
    return S_OK;
}

HRESULT CCorridorObject::get_MaxDistance(LONG* distance) {
    if (distance == nullptr) {
        return E_POINTER;
    }
    *distance = m_maxDistance;
    return S_OK;
}

// Adds a layer with its own mode and distance, or changes them if the layer is already there.
// Refusals are reported with error info under this member's location, other than in
// InsertLayerCommando, which returns the bare code.
HRESULT CCorridorObject::InsertLayerCommandoExt(ILayerCommando* layer, ECorridorSearchMode mode,
                                                LONG distance) {
    constexpr const char16_t* kLocation = u"InsertLayerCommandoExt";
    const auto fail = [this](HRESULT code, const char16_t* message) {
        return RtgException(ExtBSTR(kLocation), code, ExtBSTR(message))
            .Report(GetUnknown(), IID_ICorridorObject2, ExtBSTR(kSource));
    };
    return CorridorGuarded(
        GetUnknown(), IID_ICorridorObject2,
        u"CCorridorObject.InsertLayerCommandoExt: Unknown error",
        [&]() -> HRESULT {
            if (m_busy) {
                return fail(kCorridorBusy, u"CorridorObject currently busy");
            }
            if (layer == nullptr) {
                return S_FALSE;
            }
            // Layers inserted without values of their own are present; they would have neither
            // mode nor distance in a per-layer scan.
            if (!m_entries.empty() && !m_perLayer) {
                return fail(kCorridorCannotCombine,
                            u"InsertlayerCommando() & InsertlayerCommandoExt() cannot be combined");
            }
            // This mode is left to the common setting; RunScan passes over a per-layer entry that
            // has it.
            if (mode == ecsmNearestObject) {
                return fail(E_INVALIDARG, u"Search mode only possible as global option");
            }
            // A second insertion changes the entry in place, so its position in the search order
            // stays. The same values again give S_FALSE.
            if (LayerEntry* entry = FindEntry(layer)) {
                if (entry->mode == mode && entry->distance == distance) {
                    return S_FALSE;
                }
                entry->mode = mode;
                entry->distance = distance;
                return S_OK;
            }
            m_entries.push_back(
                {ComPtr<ILayerCommando>(layer), LayerIdentity(layer), mode, distance});
            // Set after the entry has gone in, so running out of memory above does not leave an
            // empty list marked as per-layer.
            m_perLayer = true;
            return S_OK;
        },
        kLocation);
}

// Changes the mode of a layer inserted through InsertLayerCommandoExt. Refusals are bare codes
// with no error info, and an unknown layer gives S_FALSE.
HRESULT CCorridorObject::put_SearchModeExt(ILayerCommando* layer, ECorridorSearchMode mode) {
    return CorridorGuarded(GetUnknown(), IID_ICorridorObject2,
                           u"CCorridorObject.put_SearchModeExt: Unknown error", [&]() -> HRESULT {
                               if (m_busy) {
                                   return kCorridorBusy;
                               }
                               // An empty list passes this test and ends below with S_FALSE,
                               // because no entry is found.
                               if (!m_entries.empty() && !m_perLayer) {
                                   return kCorridorCannotCombine;
                               }
                               if (mode == ecsmNearestObject) {
                                   return E_INVALIDARG;
                               }
                               LayerEntry* entry = FindEntry(layer);
                               if (entry == nullptr) {
                                   return S_FALSE;
                               }
                               entry->mode = mode;
                               return S_OK;
                           });
}

HRESULT CCorridorObject::get_SearchModeExt(ILayerCommando* layer, ECorridorSearchMode* mode) {
    return CorridorGuarded(GetUnknown(), IID_ICorridorObject2,
                           u"CCorridorObject.get_SearchModeExt: Unknown error", [&]() -> HRESULT {
                               if (mode == nullptr) {
                                   return E_POINTER;
                               }
                               // Layers under the common mode have only the filler stored by
                               // InsertLayerCommando, which is not to be given out as their mode.
                               if (!m_entries.empty() && !m_perLayer) {
                                   return kCorridorCannotCombine;
                               }
                               const LayerEntry* entry = FindEntry(layer);
                               if (entry == nullptr) {
                                   return S_FALSE;
                               }
                               *mode = static_cast<ECorridorSearchMode>(entry->mode);
                               return S_OK;
                           });
}

// Follows the same steps as put_SearchModeExt. The distance is not checked; 0 makes the scan pass
// over this layer while the others are still searched.
HRESULT CCorridorObject::put_MaxDistanceExt(ILayerCommando* layer, LONG distance) {
    return CorridorGuarded(GetUnknown(), IID_ICorridorObject2,
                           u"CCorridorObject.put_MaxDistanceExt: Unknown error", [&]() -> HRESULT {
                               if (m_busy) {
                                   return kCorridorBusy;
                               }
                               if (!m_entries.empty() && !m_perLayer) {
                                   return kCorridorCannotCombine;
                               }
                               LayerEntry* entry = FindEntry(layer);
                               if (entry == nullptr) {
                                   return S_FALSE;
                               }
                               entry->distance = distance;
                               return S_OK;
                           });
}

HRESULT CCorridorObject::get_MaxDistanceExt(ILayerCommando* layer, LONG* distance) {
    return CorridorGuarded(GetUnknown(), IID_ICorridorObject2,
                           u"CCorridorObject.get_MaxDistanceExt: Unknown error", [&]() -> HRESULT {
                               if (distance == nullptr) {
                                   return E_POINTER;
                               }
                               if (!m_entries.empty() && !m_perLayer) {
                                   return kCorridorCannotCombine;
                               }
                               const LayerEntry* entry = FindEntry(layer);
                               if (entry == nullptr) {
                                   return S_FALSE;
                               }
                               *distance = entry->distance;
                               return S_OK;
                           });
}

// The flag shapes the answer: it decides whether the layers' additional text is read, what stands
// in columns 5 and 6 of a row, and, with per-layer entries, whether objects beyond the two ends of
// the route are removed.
HRESULT CCorridorObject::put_EvaluationFlag(EEvaluation flag) {
    m_evaluationFlag = flag;
    return S_OK;
}

HRESULT CCorridorObject::put_LanguageID(USHORT language) {
    // Used for the visible names of layers that offer ILayerModel2.
    m_languageID = language;
    return S_OK;
}

HRESULT CCorridorObject::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
    return m_connectionPoints.Enum(ppEnum);
}

HRESULT CCorridorObject::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
    return m_connectionPoints.Find(riid, ppCP);
}

HRESULT CCorridorObject::InterfaceSupportsErrorInfo(REFIID riid) {
    return riid == IID_ICorridorObject ? S_OK : S_FALSE;
}

// Turns a distance into half the side of the square around a point. Five percent is added, and the
// division by the cosine of the latitude widens the square towards the poles.
int32_t CCorridorObject::HalfSide(int32_t latitude, int32_t distance, bool perLayer) noexcept {
    // The global mode cuts the latitude to whole degrees first.
    const int32_t wholeDegrees = latitude / 100000;
    // For latitude 5250000 and distance 1000 the common mode reckons with 52 degrees and gives
    // 1050 / 0.61566, cut to 1705. The per-layer mode keeps 52.5 degrees and gives 1724.
    const double phi = perLayer ? latitude * std::numbers::pi / 100000.0 / 180.0
                                : static_cast<double>(wholeDegrees) * std::numbers::pi / 180.0;
    // A half side beyond the coordinates' range reaches their end.
    const double half = std::abs(std::trunc(distance * 1.05 / std::cos(phi)));
    // Compared while still a double, because converting a value that does not fit into int32_t is
    // undefined.
    return half < static_cast<double>(std::numeric_limits<int32_t>::max())
               ? static_cast<int32_t>(half)
               : std::numeric_limits<int32_t>::max();
}

// Tells the sinks how far the scan is and returns whether it may go on. The value -1 marks the
// end.
bool CCorridorObject::Progress(int32_t value) {
    // Only a rising value is passed on: after 30, another 30 or a 25 is swallowed and the earlier
    // answer stands. The closing -1 is let through in spite of being lower.
    if (value != -1 && value <= m_lastProgress) {
        return m_proceed;
    }
    m_lastProgress = value;
    const ExtBSTR task(u"%8");
    // A sink that fails or throws is passed over; any sink's "stop" cancels the scan.
    (void)m_progress.Fire<IProgressCtrl>([&](IProgressCtrl& progress) {
        // Starts as true, so a sink that leaves the flag alone does not stop the scan.
        VARIANT_BOOL proceed = VARIANT_TRUE;
        const HRESULT hr = progress.OnNotifyProgress(task.Get(), value, &proceed);
        // Once false it stays false until the next Scan sets it again; a later sink that agrees
        // cannot undo the stop.
        m_proceed = m_proceed && proceed != VARIANT_FALSE;
        return hr;
    });
    return m_proceed;
}

// Takes an object into the results if it is within the limit and not already there from a nearer
// point. For key 7 found at point 2 with distance 300 and then at point 4 with 120, the first is
// removed and the second stays. At equal distance the earlier one stays.
void CCorridorObject::InsertCorridorElement(CorridorElement element, int32_t limit) {
    if (element.distance > limit) {
        return;
    }
    const auto same = std::find_if(m_results.begin(), m_results.end(),
                                   [&](const CorridorElement& e) { return e.key == element.key; });
    if (same != m_results.end()) {
        if (same->distance <= element.distance) {
            return;
        }
        // The count of the old point goes down and that of the new one goes up, so that
        // m_pointCounts keeps matching m_results; FillPoint sizes its arrays by these counts.
        --m_pointCounts[static_cast<size_t>(same->position)];
        m_results.erase(same);
    }
    // The position must be the index of a route point; RunScan makes sure of it by leaving its
    // loop at j >= n.
    ++m_pointCounts[static_cast<size_t>(element.position)];
    m_results.push_back(std::move(element));
}

// Removes objects that lie before the first or past the last route point, seen along the straight
// line between the two. The results must be sorted by position beforehand, as both walks rely on
// it.
void CCorridorObject::TrimEnds(const std::vector<Point>& points, const std::vector<int32_t>& starts,
                               const std::vector<int32_t>& ends) {
    const Point first = points.front();
    const Point last = points.back();
    const double dx = static_cast<double>(last.x) - first.x;
    const double dy = static_cast<double>(last.y) - first.y;
    // The sign of the dot product tells on which side of from the object lies. With first (0, 0)
    // and last (100, 0), an object at (-5, 3) gives -500 and is behind, while one at (5, 3) gives
    // 500 and stays.
    const auto behind = [](const CorridorElement& e, Point from, double ax, double ay) {
        return (static_cast<double>(e.x) - from.x) * ax + (static_cast<double>(e.y) - from.y) * ay <
               0.0;
    };
    bool stopped = false;
    for (size_t entry = 0; entry < starts.size() && !stopped; ++entry) {
        for (auto it = m_results.begin(); it != m_results.end();) {
            // The results are sorted by position, so what follows the first object past the start
            // is past it as well.
            if (it->position > starts[entry]) {
                stopped = true;
                break;
            }
            if (behind(*it, first, dx, dy)) {
                --m_pointCounts[static_cast<size_t>(it->position)];
                it = m_results.erase(it);
            } else {
                ++it;
            }
        }
    }
    stopped = false;
    for (size_t entry = 0; entry < ends.size() && !stopped; ++entry) {
        // Walks from the back, so that an erase moves only objects already looked at and the index
        // stays right.
        for (size_t i = m_results.size(); i > 0;) {
            --i;
            const CorridorElement& e = m_results[i];
            if (e.position < ends[entry]) {
                stopped = true;
                break;
            }
            // The direction is reversed for the far end: with last at (100, 0), an object at (105,
            // 0) gives 5 * -100 = -500 and is removed.
            if (behind(e, last, -dx, -dy)) {
                // Done before the erase, because e refers to the element in the vector and would
                // show another object afterwards.
                --m_pointCounts[static_cast<size_t>(e.position)];
                m_results.erase(m_results.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
}

// Writes the objects of one point into a table of count rows and 6 columns, both counted from 1,
// and returns the number of rows filled. The cursor runs on through the sorted results from call
// to call, so the points must be taken in rising order.
int32_t CCorridorObject::FillPoint(VARIANT& rows, int32_t position, int32_t count, size_t& cursor) {
    VariantArray objects(rows, count, 1, 6, 1);
    if (!objects.HasData()) {
        throw ScanFailure{E_OUTOFMEMORY,
                          u"CCorridorObject.Scan: No memory available to create result array"};
    }
    int32_t taken = 0;
    ILayerCommando* namedLayer = nullptr;
    LayerNames names;
    // Tells the first row apart from a later one, so that the names are fetched even if the first
    // layer pointer is null.
    bool named = false;
    OwnedVariant cell;
    while (cursor < m_results.size() && m_results[cursor].position == position) {
        const CorridorElement& e = m_results[cursor];
        // More objects than m_pointCounts promised would write past the table, so the scan ends
        // instead.
        if (taken == count) {
            throw ScanFailure{E_FAIL, u"CCorridorObject.Scan: Something wrong in country danmark"};
        }
        // The names are looked up again whenever the layer changes.
        if (!named || e.layer.Get() != namedLayer) {
            names = NamesOf(e.layer.Get(), m_languageID);
            namedLayer = e.layer.Get();
            named = true;
        }
        const int32_t row = ++taken;
        SetInt(cell, e.distance);
        objects.SetAt(cell.Get(), row, 1);
        // Column 2 joins the layer's visible name and the object's description, as in "Shops,
        // Bakery".
        SetText(cell, names.visible + u", " + e.description);
        objects.SetAt(cell.Get(), row, 2);
        SetInt(cell, e.x);
        objects.SetAt(cell.Get(), row, 3);
        SetInt(cell, e.y);
        objects.SetAt(cell.Get(), row, 4);
        // Column 5 starts with the key as text or, for eevVariant2, with the additional text. Key
        // 17 in a layer named Shops gives "17,Shops".
        const std::u16string head =
            m_evaluationFlag == eevVariant2 ? e.additional : std::u16string(ExtBSTR(e.key).Get());
        SetText(cell, head + u"," + names.name);
        objects.SetAt(cell.Get(), row, 5);
        // Column 6 is written for eevVariant1 alone and otherwise stays as the array was created.
        if (m_evaluationFlag == eevVariant1) {
            SetText(cell, e.additional);
            objects.SetAt(cell.Get(), row, 6);
        }
        ++cursor;
    }
    return taken;
}

HRESULT CCorridorObject::Scan(VARIANT pointsToScan, VARIANT* found) {
    // A progress sink may let go of the object while it scans.
    const ComPtr<ICorridorObject> held(this);
    // With per-layer entries the common distance plays no part, so a 0 there does not stop the
    // scan.
    if (!m_perLayer && m_maxDistance == 0) {
        return S_OK;
    }
    // From here on each way out has to reset the flag, or the object would refuse changes from
    // then on. Throws from RunScan are turned into codes by the guard and so reach the reset
    // below.
    m_busy = true;
    m_results.clear();
    m_pointCounts.clear();
    // -1 means that no progress has been sent yet; the closing step below depends on it.
    m_lastProgress = -1;
    m_proceed = true;
    if (m_entries.empty()) {
        m_busy = false;
        return S_OK;
    }
    ScanOutcome outcome;
    const ScanFaultSource source{{IID_ICorridorObject, kSource, S_OK, &kScanFaults}, outcome};
    const HRESULT hr = com::Guarded(source, [&] { return RunScan(pointsToScan, found); });
    if (outcome.threw && (hr == kCancelled || hr == E_FAIL)) {
        // A cancelled or failed scan keeps none of what it found.
        m_results.clear();
        m_pointCounts.clear();
    }
    // A scan that ended early closes the progress only when it had opened it.
    if (!outcome.threw || m_lastProgress >= 0) {
        Progress(-1);
    }
    // Cleared after the closing progress, so a sink called by it is still refused if it tries to
    // change the layers.
    m_busy = false;
    // The cancel is looked at first, since it carries no text and would otherwise go back as a
    // bare code.
    if (hr == kCancelled) {
        return RtgCancelException().Report(GetUnknown(), IID_ICorridorObject, ExtBSTR(kSource));
    }
    if (!outcome.message.empty()) {
        return Report(GetUnknown(), IID_ICorridorObject, hr, outcome.message.c_str());
    }
    return hr;
}

// Does the work of Scan in five steps: read the points, find their latitudes, build the
// rectangles, search the layers and pack the answer. It ends early by throwing ScanFailure, which
// SortScanFault turns into a code and a text.
HRESULT CCorridorObject::RunScan(VARIANT& pointsVariant, VARIANT* found) {
    const bool perLayer = m_perLayer;
    const int32_t globalMode = m_searchMode;
    // Turns a sink's stop into a throw, so that a cancel leaves the nested loops at once.
    const auto checkProceed = [this](int32_t value) {
        if (!Progress(value)) {
            throw ScanFailure{kCancelled, {}};
        }
    };

    // The route points.
    std::vector<Point> points;
    int32_t firstIndex = 0;
    {
        VariantArray array(pointsVariant);
        // The input is an array of two rows, x in the first and y in the second, with one column
        // for each point.
        if (!array.HasData() || array.Rows() != 2 || array.Columns() < 1) {
            throw ScanFailure{E_FAIL, u"CCorridorObject.Scan: VariantArray is not conform"};
        }
        // The array's own lower bounds are used, so arrays that count from 0 and from 1 both work.
        firstIndex = array.ColumnLowerBound();
        const int32_t row = array.RowLowerBound();
        points.reserve(static_cast<size_t>(array.Columns()));
        for (int32_t c = 0; c < array.Columns(); ++c) {
            const int32_t column = firstIndex + c;
            points.push_back(
                {ToInt(array.GetAt(row, column)), ToInt(array.GetAt(row + 1, column))});
        }
    }
    const auto n = static_cast<int32_t>(points.size());

    ComPtr<ITransform2> transform;
    if (const HRESULT created = CoCreateInstance(CLSID_Transform, nullptr, CLSCTX_INPROC_SERVER,
                                                 IID_ITransform2, transform.PutVoid());
        FAILED(created) || !transform) {
        // Where the creation succeeds but gives no pointer, there is no failure code to explain,
        // so E_NOINTERFACE stands in.
        throw ScanFailure{
            E_FAIL, u"CCorridorObject.Scan: " +
                        coord::TransformCreationFailure(FAILED(created) ? created : E_NOINTERFACE)};
    }
    // The first report goes out only when the input and the transformer are in order; a failure
    // before this point sends the sinks nothing, not even the closing -1.
    checkProceed(0);

    // Latitudes of the points, in hundred-thousandths of a degree.
    std::vector<POINT> geo(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        geo[i] = {points[i].x, points[i].y};
    }
    if (const HRESULT converted = transform->Trans(cfLOGICAL, cfGEODECIMAL, geo.data(), n);
        FAILED(converted)) {
        // The rectangles' sides depend on the latitude: without it no corridor can be built.
        throw ScanFailure{E_FAIL, u"CCorridorObject.Scan: the route's latitudes cannot be found: " +
                                      coord::TransformFailureReason(converted)};
    }

    // The rectangle arrays: one per entry in per-layer mode, else one.
    const auto entryCount = static_cast<int32_t>(m_entries.size());
    const bool trimming = perLayer && m_evaluationFlag == eevVariant1;
    std::vector<int32_t> starts;
    std::vector<int32_t> ends;
    // With layers of their own distances the squares differ, so each entry gets its own array,
    // found later by the entry's index. Otherwise one array serves all layers.
    const int32_t arrays = perLayer ? entryCount : 1;
    std::vector<OwnedVariant> rects(static_cast<size_t>(arrays));
    for (int32_t a = 0; a < arrays; ++a) {
        const int32_t distance =
            perLayer ? m_entries[static_cast<size_t>(a)].distance : m_maxDistance;
        // Four numbers for each point: 3 points make 12 elements.
        SAFEARRAY* sa = SafeArrayCreateVector(VT_I4, 1, static_cast<ULONG>(n) * 4U);
        if (sa == nullptr) {
            throw ScanFailure{E_OUTOFMEMORY,
                              u"ICorridorObject.Scan: No memory available for result array"};
        }
        VARIANT& target = rects[static_cast<size_t>(a)].Get();
        target.vt = VT_ARRAY | VT_I4;
        target.parray = sa;
        LONG* data = nullptr;
        SafeArrayAccessData(sa, reinterpret_cast<void**>(&data));
        for (int32_t j = 0; j < n; ++j) {
            const Point p = points[static_cast<size_t>(j)];
            const int32_t d = HalfSide(geo[static_cast<size_t>(j)].y, distance, perLayer);
            LONG* rect = data + (static_cast<ptrdiff_t>(j) * 4);
            // Sides past the coordinates' range stop at its ends.
            const auto side = [](int64_t value) {
                return static_cast<LONG>(std::clamp<int64_t>(value,
                                                             std::numeric_limits<int32_t>::min(),
                                                             std::numeric_limits<int32_t>::max()));
            };
            // The corners go in as left, upper, right and lower. A point (1000, 2000) with d = 105
            // gives 895, 2105, 1105, 1895. The 64-bit arithmetic keeps the sums from overflowing
            // before side clamps them.
            rect[0] = side(int64_t{p.x} - d);
            rect[1] = side(int64_t{p.y} + d);
            rect[2] = side(int64_t{p.x} + d);
            rect[3] = side(int64_t{p.y} - d);
            // Only the first array adds counters, so that there is one for each point and not one
            // for each point and layer.
            if (a == 0) {
                m_pointCounts.push_back(0);
            }
            if (perLayer) {
                // Building the rectangles covers the first 10 percent, shared among the entries.
                // With 2 entries and 4 points, the second point of the second entry reports 5 + 3
                // = 8, where 3 is 2.5 rounded.
                const double share = 10.0 / entryCount;
                checkProceed(static_cast<int32_t>(std::trunc(a * share)) +
                             RoundHalfAway(share * (j + 1) / n));
            }
        }
        SafeArrayUnaccessData(sa);
        if (trimming) {
            const auto planar = [&](const Point& from, const Point& to) {
                return std::llround(std::hypot(static_cast<double>(to.x) - from.x,
                                               static_cast<double>(to.y) - from.y));
            };
            // The first point farther from the beginning than the distance, or 0 if there is none.
            // For points at 0, 50 and 120 on a line and a distance of 100 it is 2. TrimEnds looks
            // at objects up to this position.
            int32_t start = 0;
            for (int32_t j = 0; j < n; ++j) {
                if (planar(points.front(), points[static_cast<size_t>(j)]) > distance) {
                    start = j;
                    break;
                }
            }
            // The same from the far end: in the example above, point 0 is the first one going back
            // that is more than 100 away from the last.
            int32_t end = 0;
            for (int32_t j = n - 1; j >= 0; --j) {
                if (planar(points.back(), points[static_cast<size_t>(j)]) > distance) {
                    end = j;
                    break;
                }
            }
            starts.push_back(start);
            ends.push_back(end);
        }
    }

    // The layer search.
    for (int32_t k = 0; k < entryCount; ++k) {
        // A copy, so that the layer stays referenced while its own code runs.
        const LayerEntry entry = m_entries[static_cast<size_t>(k)];
        ComPtr<IAMModel3> model;
        // A layer that offers no corridor search is passed over without an error.
        if (FAILED(entry.layer->QueryInterface(IID_IAMModel3, model.PutVoid())) || !model) {
            continue;
        }
        int32_t mode = globalMode;
        int32_t limit = m_maxDistance;
        if (perLayer) {
            mode = entry.mode;
            limit = entry.distance;
            // In per-layer mode a distance of 0 switches the single layer off.
            if (mode == ecsmNearestObject || limit == 0) {
                continue;
            }
        }
        VARIANT& rect = rects[static_cast<size_t>(perLayer ? k : 0)].Get();
        OwnedVariant answer;
        const HRESULT searched = model->CorridorSearchExt(&rect, &answer.Get());
        if (FAILED(searched)) {
            // A layer whose search fails ends the whole scan, with the layer's own error text in
            // the message.
            ThrowLayerFailure();
        }
        if (searched != S_OK) {
            continue;
        }
        VariantArray elements(answer.Get());
        const int32_t m = elements.Rows();
        // The sixth row of a layer's answer is read only for the flags that ask for it.
        const bool withAdditional = m_evaluationFlag == eevVariant1 ||
                                    m_evaluationFlag == eevVariant2 ||
                                    m_evaluationFlag == eevVariant3;
        CorridorElement nearestOfLayer;
        bool haveNearestOfLayer = false;
        for (int32_t j = 0; j < m && elements.HasData(); ++j) {
            // The search covers 10 to 90 percent. With 2 entries and 4 answers, the second answer
            // of the second entry reports 50 + 20 = 70.
            const double share = 80.0 / entryCount;
            checkProceed(static_cast<int32_t>(std::trunc(k * share + 10)) +
                         RoundHalfAway(share * (j + 1) / m));
            // Answers beyond the route's points have no point to belong to.
            if (j >= n) {
                break;
            }
            // Answer j belongs to route point j and holds that point's objects, or is no array
            // when there are none to read.
            VARIANT* element = elements.Element(elements.RowLowerBound() + j);
            if (element == nullptr || (element->vt & VT_ARRAY) == 0) {
                continue;
            }
            VariantArray objects(*element);
            if (!objects.HasData() || objects.Columns() < 1) {
                continue;
            }
            CorridorElement nearestOfElement;
            bool haveNearestOfElement = false;
            // In this inner array the columns are the objects and the rows are their fields, the
            // reverse of the table FillPoint writes.
            for (int32_t o = 0; o < objects.Columns(); ++o) {
                const int32_t column = objects.ColumnLowerBound() + o;
                CorridorElement found_;
                found_.key = ToInt(objects.GetAt(1, column));
                found_.distance = ToInt(objects.GetAt(2, column));
                found_.description = ToText(objects.GetAt(3, column));
                found_.x = ToInt(objects.GetAt(4, column));
                found_.y = ToInt(objects.GetAt(5, column));
                if (withAdditional) {
                    found_.additional = ToText(objects.GetAt(6, column));
                }
                found_.position = j;
                found_.layer = entry.layer;
                if (mode == ecsmNeaestObjectOfEachLayer) {
                    // One object remains for each layer and point. The strict comparison keeps the
                    // first of two that are equally near.
                    if (!haveNearestOfElement || found_.distance < nearestOfElement.distance) {
                        nearestOfElement = std::move(found_);
                        haveNearestOfElement = true;
                    }
                } else if (mode == ecsmNearestObject) {
                    // One object remains for the layer over all points, so it cannot be inserted
                    // before the loop over the answers has ended.
                    if (!haveNearestOfLayer || found_.distance < nearestOfLayer.distance) {
                        nearestOfLayer = std::move(found_);
                        haveNearestOfLayer = true;
                    }
                } else {
                    InsertCorridorElement(std::move(found_), limit);
                }
            }
            if (haveNearestOfElement) {
                InsertCorridorElement(std::move(nearestOfElement), limit);
            }
        }
        if (haveNearestOfLayer) {
            // The common distance is the right limit here: per-layer entries with this mode were
            // passed over above, so only the common mode gets this far.
            InsertCorridorElement(std::move(nearestOfLayer), m_maxDistance);
        }
    }

    // Nothing found is a success, and the caller's variant is left as it was.
    if (m_results.empty()) {
        return S_OK;
    }
    if (n == 1) {
        // A single route point answers no objects.
        throw ScanFailure{E_FAIL, {}};
    }

    OwnedVariant answer;
    {
        // One cell for each route point, counted from 1. The cells of points without objects are
        // left unfilled, so a caller can match cell i + 1 to point i.
        VariantArray outer(answer.Get(), n, 1, -1, 0);
        if (!outer.HasData()) {
            throw ScanFailure{E_OUTOFMEMORY,
                              u"CCorridorObject.Scan: No memory available to create SafeArray"};
        }
        if (static_cast<int32_t>(m_pointCounts.size()) != n) {
            throw ScanFailure{E_FAIL, u"CCorridorObject.Scan: There is something wrong"};
        }
        // Groups the results by point and puts the nearest first; objects at equal distance stay
        // in the order they were inserted. TrimEnds and FillPoint both need this order.
        std::stable_sort(m_results.begin(), m_results.end(),
                         [](const CorridorElement& a, const CorridorElement& b) {
                             return a.position != b.position ? a.position < b.position
                                                             : a.distance < b.distance;
                         });
        if (trimming) {
            // Has to run before the counts are read below, because it lowers them for the objects
            // it removes.
            TrimEnds(points, starts, ends);
        }
        size_t cursor = 0;
        for (int32_t i = 0; i < n; ++i) {
            // Packing covers the last 10 percent in whole-number division. With 4 points it
            // reports 92, 95, 100 and 100. The divisor is at least 1, since i + 1 does not go
            // beyond n.
            checkProceed(static_cast<int32_t>(
                90U + 10U / (static_cast<uint32_t>(n) / static_cast<uint32_t>(i + 1))));
            const int32_t count = m_pointCounts[static_cast<size_t>(i)];
            // FillPoint is left out for a point with no objects, so no empty table is created for
            // it.
            if (count <= 0) {
                continue;
            }
            OwnedVariant rows;
            if (FillPoint(rows.Get(), i, count, cursor) > 0) {
                outer.SetAt(rows.Get(), 1 + i);
            }
        }
    }
    // The results hold references to their layers, which are let go here and not kept until the
    // next scan.
    m_results.clear();
    m_pointCounts.clear();
    // Without a place to put it, the answer is dropped along with its owner at the end of the
    // function.
    if (found != nullptr) {
        VariantClear(found); // the caller's value is replaced by the answer, now the caller's
        *found = answer.Release();
    }
    return S_OK;
}

} // namespace rtg
