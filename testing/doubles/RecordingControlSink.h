#pragma once
// A sink of the map control's events for tests: it answers IMapControlEvents and IDispatch and
// records every event with its DISPID, its arguments after the control (numbers and flags as
// 32-bit values, the layer as its pointer), its locale and the id of the thread it came on. It can
// clear fContinue of one event kind, append popup entries by advancing lActCommand, and call
// Unadvise on a connection point from inside an event. Any thread may deliver events; the
// record is locked.

#include "interfaces/map/MapControlInterfaces.h"
#include "platform/com/ComObject.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/window/Menu.h"

#include <mutex>
#include <thread>
#include <vector>

namespace fixtures {

struct ControlEvent {
    DISPID id = 0;
    bool controlPassed = false;  // the first argument was a non-null control
    std::vector<int64_t> values; // the further arguments in order (by-reference: the value seen)
    IDispatch* layer = nullptr;  // OnNextLayerPaint, OnLayerInserted, OnLayerRemoved
    std::thread::id thread;
    LCID lcid = 0; // the locale the event was raised with
};

class RecordingControlSink : public ComObject<RecordingControlSink, IMapControlEvents> {
public:
    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID lcid, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                   UINT*) override {
        ControlEvent event;
        event.id = id;
        event.lcid = lcid;
        event.thread = std::this_thread::get_id();
        VARIANT* reference = nullptr;
        for (UINT i = params->cArgs; i-- > 0;) {
            VARIANT& arg = params->rgvarg[i];
            if (i == params->cArgs - 1) {
                event.controlPassed = arg.vt == VT_DISPATCH && arg.pdispVal != nullptr;
                continue;
            }
            switch (arg.vt) {
            case VT_I4:
                event.values.push_back(arg.lVal);
                break;
            case VT_BOOL:
                event.values.push_back(arg.boolVal);
                break;
            case VT_DISPATCH:
                event.layer = arg.pdispVal;
                break;
            case VT_BYREF | VT_BOOL:
                event.values.push_back(*arg.pboolVal);
                reference = &arg;
                break;
            case VT_BYREF | VT_I4:
                event.values.push_back(*arg.plVal);
                reference = &arg;
                break;
            default:
                event.values.push_back(-999);
                break;
            }
        }
        if (reference != nullptr && reference->vt == (VT_BYREF | VT_BOOL) && id == stopOn) {
            *reference->pboolVal = VARIANT_FALSE;
        }
        if (reference != nullptr && reference->vt == (VT_BYREF | VT_I4) && popupEntries > 0) {
            if (popupEntryText != nullptr && id == kDispIdOnPopupMenuCreated &&
                !event.values.empty()) {
                HMENU menu = HandleFromLong<HMENU>(static_cast<LONG>(event.values[0]));
                for (LONG k = 0; k < popupEntries; ++k) {
                    AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(*reference->plVal + k),
                                popupEntryText);
                }
            }
            *reference->plVal += popupEntries;
        }
        if (unadviseOn == id && unadvisePoint != nullptr) {
            IConnectionPoint* point = unadvisePoint;
            unadvisePoint = nullptr;
            unadviseResult = point->Unadvise(unadviseCookie);
        }
        std::lock_guard lock(m_lock);
        m_events.push_back(std::move(event));
        return S_OK;
    }

    std::vector<ControlEvent> Events() {
        std::lock_guard lock(m_lock);
        return m_events;
    }
    std::vector<ControlEvent> EventsOf(DISPID id) {
        std::vector<ControlEvent> found;
        for (ControlEvent& event : Events()) {
            if (event.id == id) {
                found.push_back(event);
            }
        }
        return found;
    }
    void Clear() {
        std::lock_guard lock(m_lock);
        m_events.clear();
    }

    // Set before the events come.
    DISPID stopOn = 0;     // clears fContinue of this event
    LONG popupEntries = 0; // advances lActCommand by this much
    // With popupEntries, the popup menu also gets that many entries of this text, with the
    // commands from lActCommand on, as a host that fills the menu does.
    const char16_t* popupEntryText = nullptr;
    DISPID unadviseOn = 0; // calls Unadvise from inside this event, once
    IConnectionPoint* unadvisePoint = nullptr;
    DWORD unadviseCookie = 0;
    HRESULT unadviseResult = S_FALSE;

private:
    std::mutex m_lock;
    std::vector<ControlEvent> m_events;
};

} // namespace fixtures
