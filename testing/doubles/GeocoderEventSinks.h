#pragma once
// Event sinks of the geocoder's two outgoing interfaces, for tests:
//   - SuggestionSink (ISuggestionEvents): records the texts of every OnSuggestionsFound, the
//     thread it came on and the locale it was raised with, and wakes a test that waits for a
//     number of events with a time-out, so no test sleeps;
//   - NotificationSink (IGCNotification): records every OnNotify (id, value, locale) and
//     answers each call from a script: 0 (stop), the negated id (silence this id), or the id
//     (go on).
// Both lock themselves: the geocoder calls them on whatever thread raises the event.

#include "interfaces/geocoder/GeocoderInterfaces.h"
#include "platform/com/ComObject.h"
#include "platform/com/SafeArray.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace geofakes {

// A dispatch sink that answers one event interface.
template <class Derived> class EventSinkBase : public ComObject<Derived, IDispatch> {
public:
    explicit EventSinkBase(const IID& events) : m_events(events) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == m_events) {
            return ComObject<Derived, IDispatch>::QueryInterface(IID_IDispatch, ppv);
        }
        return ComObject<Derived, IDispatch>::QueryInterface(riid, ppv);
    }
    HRESULT GetTypeInfoCount(UINT* /*count*/) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT /*index*/, LCID /*lcid*/, ITypeInfo** /*info*/) override {
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID /*riid*/, LPOLESTR* /*names*/, UINT /*count*/, LCID /*lcid*/,
                          DISPID* /*ids*/) override {
        return E_NOTIMPL;
    }

private:
    IID m_events;
};

class SuggestionSink final : public EventSinkBase<SuggestionSink> {
public:
    SuggestionSink() : EventSinkBase(IID_ISuggestionEvents) {}

    HRESULT Invoke(DISPID id, REFIID /*riid*/, LCID lcid, WORD /*flags*/, DISPPARAMS* params,
                   VARIANT* /*result*/, EXCEPINFO* /*info*/, UINT* /*argErr*/) override {
        std::vector<std::u16string> texts;
        if (params != nullptr && params->cArgs == 1 &&
            params->rgvarg[0].vt == (VT_ARRAY | VT_VARIANT)) {
            SAFEARRAY* array = params->rgvarg[0].parray;
            LONG upper = -1;
            SafeArrayGetUBound(array, 1, &upper);
            for (LONG i = 0; i <= upper; ++i) {
                VARIANT element;
                VariantInit(&element);
                SafeArrayGetElement(array, &i, &element);
                texts.push_back(element.vt == VT_BSTR && element.bstrVal != nullptr
                                    ? std::u16string(element.bstrVal, SysStringLen(element.bstrVal))
                                    : std::u16string(u"<not a text>"));
                VariantClear(&element);
            }
        }
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_events.push_back(std::move(texts));
            m_ids.push_back(id);
            m_threads.push_back(std::this_thread::get_id());
            m_locales.push_back(lcid);
        }
        m_changed.notify_all();
        return S_OK;
    }

    // Whether count events arrived within the time-out.
    bool WaitFor(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_events.size() >= count; });
    }
    std::vector<std::vector<std::u16string>> Events() const {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    std::vector<DISPID> Ids() const {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_ids;
    }
    std::vector<std::thread::id> Threads() const {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads;
    }
    std::vector<LCID> Locales() const {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_locales;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::vector<std::u16string>> m_events;
    std::vector<DISPID> m_ids;
    std::vector<std::thread::id> m_threads;
    std::vector<LCID> m_locales;
};

class NotificationSink final : public EventSinkBase<NotificationSink> {
public:
    struct Notice {
        int32_t id;
        int32_t value;
    };
    // How the sink answers a notice: the id (go on), 0 (stop) or -id (silence the id).
    enum class Answer { GoOn, Stop, Silence };
    // Chooses the answer of one call; the default goes on.
    std::function<Answer(const Notice&, size_t call)> script;

    NotificationSink() : EventSinkBase(IID_IGCNotification) {}

    // OnNotify(ENotifyID* msgID, long val1, DATE val2): arguments in reverse order.
    HRESULT Invoke(DISPID /*id*/, REFIID /*riid*/, LCID lcid, WORD /*flags*/, DISPPARAMS* params,
                   VARIANT* /*result*/, EXCEPINFO* /*info*/, UINT* /*argErr*/) override {
        if (params == nullptr || params->cArgs != 3) {
            return DISP_E_BADPARAMCOUNT;
        }
        VARIANT& idArg = params->rgvarg[2];
        LONG* idRef = idArg.vt == (VT_I4 | VT_BYREF) ? idArg.plVal : nullptr;
        const Notice notice{idRef != nullptr ? static_cast<int32_t>(*idRef) : idArg.lVal,
                            params->rgvarg[1].lVal};
        size_t call = 0;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            call = m_notices.size();
            m_notices.push_back(notice);
            m_locales.push_back(lcid);
        }
        const Answer answer = script ? script(notice, call) : Answer::GoOn;
        if (idRef != nullptr) {
            *idRef = answer == Answer::Stop      ? 0
                     : answer == Answer::Silence ? -notice.id
                                                 : notice.id;
        }
        return S_OK;
    }

    std::vector<Notice> Notices() const {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_notices;
    }
    std::vector<LCID> Locales() const {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_locales;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Notice> m_notices;
    std::vector<LCID> m_locales;
};

} // namespace geofakes
