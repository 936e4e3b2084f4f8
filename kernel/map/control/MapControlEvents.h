#pragma once
// CMapControlEventSource: the map control's source of IMapControlEvents, with its one
// connection point, and the raise calls through which the control reports each event.
//
// A raise call builds the event's arguments (the control first, as VT_DISPATCH; by-reference
// flags start as VARIANT_TRUE and point at the caller's variable), takes the listeners in
// Advise order under the shared side of the source's lock and calls IDispatch::Invoke on each
// after releasing it, with DISPATCH_METHOD and LOCALE_USER_DEFAULT. Every listener is called:
// one that clears a flag does not keep the later ones from being called, and they see the
// value it left. A listener's error code or exception is passed over. A listener may Advise
// or Unadvise from inside an event (also on another thread) without blocking.
//
// Sinks must be callable from the map view's paint thread: the platform has no apartments, so
// the begin-paint, next-layer and end-paint events of a screen paint reach the sinks on the
// paint thread, which goes on only when the sink returns.
//
// The control pointer is borrowed (the control owns the source); it is null before the
// control sets it and after ForcedUnlocate, and events then carry a null control.

#include "interfaces/map/MapControlInterfaces.h"
#include "kernel/map/MapEventSource.h"

#include <mutex>

namespace maps {

class CMapControlEventSource final : public CEventSourceBase {
public:
    explicit CMapControlEventSource(IUnknown* owner) noexcept;

    CEventConnectionPoint& Point() noexcept { return m_point; }
    void SetControl(IMapControl* control) noexcept;

    void BeginPaint(LONG dc, LONG dcInfo, bool printing);
    // False when a listener cleared fContinue.
    bool ContinuePaint(LONG dc, LONG dcInfo, bool printing);
    bool NextLayerPaint(ILayer* layer, ULONG priority, LONG dc, LONG dcInfo, bool printing);
    void EndPaint(LONG dc, LONG dcInfo, bool printing, bool aborted);
    void LayerInserted(ILayer* layer);
    void LayerRemoved(ILayer* layer);
    void LogicalRectChanged(const RECT& rect);
    void NavigationChanged();
    // actCommand: in and out.
    void PopupMenuCreated(LONG menu, LONG& actCommand);
    void PopupMenuCommand(LONG menu, LONG command);
    bool MouseAction(EMouseAction action, EPressedButton button, bool shift, bool ctrl, bool alt,
                     bool beforeInteractors, LONG x, LONG y);

private:
    // args: the event's arguments after the control, first argument first.
    void Raise(DISPID id, std::initializer_list<VARIANT> args);

    std::mutex m_controlLock;
    IMapControl* m_control = nullptr; // guarded by m_controlLock
    CEventConnectionPoint m_point;
};

} // namespace maps
