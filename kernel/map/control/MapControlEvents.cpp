/*
 * Turns each report of the map control into one IDispatch event and hands it to the connected
 * listeners. The public calls pack their arguments into VARIANTs and pass them to Raise, which
 * adds the control, reverses the order for Invoke and calls the listeners in turn. The calls that
 * ask a question pass a pointer to a local flag and return what the listeners left in it. Two
 * locks are taken one after the other, never nested: one for the control pointer, one for the
 * listener list. Neither is held during Invoke.
 */
#include "kernel/map/control/MapControlEvents.h"

#include "common/sync/SyncReadWriteLock.h"
#include "platform/com/ConnectionPoint.h"

#include <vector>

namespace maps {

namespace {

// These helpers fill plain VARIANTs that own nothing: no reference is added and no VariantClear
// follows, so a pointer put into one has to stay valid until Raise returns.
VARIANT I4(LONG value) {
    VARIANT v{};
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

VARIANT Bool(bool value) {
    VARIANT v{};
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

VARIANT BoolRef(VARIANT_BOOL* value) {
    VARIANT v{};
    v.vt = static_cast<VARTYPE>(VT_BYREF | VT_BOOL);
    v.pboolVal = value;
    return v;
}

VARIANT I4Ref(LONG* value) {
    VARIANT v{};
    v.vt = static_cast<VARTYPE>(VT_BYREF | VT_I4);
    v.plVal = value;
    return v;
}

VARIANT Dispatch(IDispatch* value) {
    VARIANT v{};
    v.vt = VT_DISPATCH;
    v.pdispVal = value;
    return v;
}

} // namespace

CMapControlEventSource::CMapControlEventSource(IUnknown* owner) noexcept
    : CEventSourceBase(owner), m_point(*this, IID_IMapControlEvents, false) {}

void CMapControlEventSource::SetControl(IMapControl* control) noexcept {
    std::lock_guard lock(m_controlLock);
    m_control = control;
}

// With the four arguments of ContinuePaint the array has five slots: the control goes to slot 4,
// dc to 3, dcInfo to 2, printing to 1 and the flag to 0.
void CMapControlEventSource::Raise(DISPID id, std::initializer_list<VARIANT> args) {
    ComPtr<IMapControl> control;
    {
        // The copy takes its own reference under the lock, so the pointer given to the listeners
        // does not change or go away if SetControl runs meanwhile.
        std::lock_guard lock(m_controlLock);
        control = m_control;
    }
    // Invoke takes the arguments last first.
    std::vector<VARIANT> reversed(args.size() + 1);
    size_t slot = args.size();
    reversed[slot] = Dispatch(control.Get());
    for (const VARIANT& arg : args) {
        reversed[--slot] = arg;
    }
    std::vector<ComPtr<IUnknown>> listeners;
    {
        CSyncReadLock lock(SourceLock());
        m_point.AppendListeners(listeners);
    }
    // The copied references keep a listener alive when it disconnects during the loop; it may
    // still receive this event.
    for (const ComPtr<IUnknown>& listener : listeners) {
        // A host's listener is most often a plain IDispatch that answers the event interface,
        // not an object of the C++ interface: it is asked for IDispatch, never cast. A listener
        // that fails or throws does not keep the others from the event.
        ComPtr<IDispatch> dispatch;
        if (FAILED(listener.As(&dispatch))) {
            continue;
        }
        DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        (void)com::InvokeEventSink(dispatch.Get(), id, LOCALE_USER_DEFAULT, &params);
    }
}

void CMapControlEventSource::BeginPaint(LONG dc, LONG dcInfo, bool printing) {
    Raise(kDispIdOnBeginPaint, {I4(dc), I4(dcInfo), Bool(printing)});
}

bool CMapControlEventSource::ContinuePaint(LONG dc, LONG dcInfo, bool printing) {
    // Starting from true means that painting goes on when nobody listens or no listener touches
    // the flag.
    VARIANT_BOOL go = VARIANT_TRUE;
    Raise(kDispIdOnContinuePaint, {I4(dc), I4(dcInfo), Bool(printing), BoolRef(&go)});
    return go != VARIANT_FALSE;
}

bool CMapControlEventSource::NextLayerPaint(ILayer* layer, ULONG priority, LONG dc, LONG dcInfo,
                                            bool printing) {
    VARIANT_BOOL go = VARIANT_TRUE;
    Raise(kDispIdOnNextLayerPaint, {Dispatch(layer), I4(static_cast<LONG>(priority)), I4(dc),
                                    I4(dcInfo), Bool(printing), BoolRef(&go)});
    return go != VARIANT_FALSE;
}

void CMapControlEventSource::EndPaint(LONG dc, LONG dcInfo, bool printing, bool aborted) {
    Raise(kDispIdOnEndPaint, {I4(dc), I4(dcInfo), Bool(printing), Bool(aborted)});
}

void CMapControlEventSource::LayerInserted(ILayer* layer) {
    Raise(kDispIdOnLayerInserted, {Dispatch(layer)});
}

void CMapControlEventSource::LayerRemoved(ILayer* layer) {
    Raise(kDispIdOnLayerRemoved, {Dispatch(layer)});
}

void CMapControlEventSource::LogicalRectChanged(const RECT& rect) {
    Raise(kDispIdOnLogicalRectChanged,
          {I4(rect.left), I4(rect.top), I4(rect.right), I4(rect.bottom)});
}

void CMapControlEventSource::NavigationChanged() {
    Raise(kDispIdOnNavigationChanged, {});
}

void CMapControlEventSource::PopupMenuCreated(LONG menu, LONG& actCommand) {
    Raise(kDispIdOnPopupMenuCreated, {I4(menu), I4Ref(&actCommand)});
}

void CMapControlEventSource::PopupMenuCommand(LONG menu, LONG command) {
    Raise(kDispIdOnPopupMenuCommand, {I4(menu), I4(command)});
}

bool CMapControlEventSource::MouseAction(EMouseAction action, EPressedButton button, bool shift,
                                         bool ctrl, bool alt, bool beforeInteractors, LONG x,
                                         LONG y) {
    VARIANT_BOOL go = VARIANT_TRUE;
    Raise(kDispIdOnMouseAction, {I4(action), I4(button), Bool(shift), Bool(ctrl), Bool(alt),
                                 Bool(beforeInteractors), I4(x), I4(y), BoolRef(&go)});
    return go != VARIANT_FALSE;
}

} // namespace maps
