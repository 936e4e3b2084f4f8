#pragma once
// The route lister's surroundings in its tests: an event sink that records every event as a
// line of text (connected to any of the lister's event points), progress sinks, the private
// receiver of _IRoutingWithReceiver, an external progress receiver that can fail, a map
// presenter with its language, a street model with a net state, a break calculator and a
// route-list step double that records and can block. Records are read under their lock; Wait
// waits on a condition, never by sleeping.

#include "common/component/LanguageIdDual.h"
#include "interfaces/kernel/LayerModelInterfaces.h"
#include "interfaces/map/Cvn5MapPresenter.h"
#include "interfaces/routing/RouteListerInterfaces.h"
#include "platform/com/ComObject.h"
#include "platform/com/OwnedVariant.h"
#include "routing/lister/core/RouteLister.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace listerfakes {

// Lines recorded by several threads.
class Record {
public:
    void Add(std::string line) {
        {
            const std::lock_guard lock(m_lock);
            m_lines.push_back(std::move(line));
        }
        m_changed.notify_all();
    }
    std::vector<std::string> Lines() {
        const std::lock_guard lock(m_lock);
        return m_lines;
    }
    // Waits (at most 10 s) until a line starting with prefix is there.
    bool WaitFor(const std::string& prefix) {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] {
            return std::any_of(m_lines.begin(), m_lines.end(),
                               [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
        });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
};

inline std::string Narrow(BSTR text) {
    std::string out;
    for (const char16_t* c = text; c != nullptr && *c != 0; ++c) {
        out.push_back(static_cast<char>(*c));
    }
    return out;
}

class EventSink final : public ComObject<EventSink, IRouteListerEvents11> {
public:
    Record record;

    HRESULT OnCalculated(IRoute* route, LONG alt, LONG distance, LONG duration) override {
        record.Add("OnCalculated(" + Route(route) + std::to_string(alt) + "," +
                   std::to_string(distance) + "," + std::to_string(duration) + ")");
        return S_OK;
    }
    HRESULT OnError(IRoute* route, LONG code, LONG alt, BSTR text) override {
        record.Add("OnError(" + Route(route) + std::to_string(code) + "," + std::to_string(alt) +
                   "," + Narrow(text) + ")");
        return S_OK;
    }
    HRESULT OnListed(IRoute* route) override {
        record.Add("OnListed(" + Route(route) + ")");
        return S_OK;
    }
    HRESULT OnNextRoute() override {
        record.Add("OnNextRoute");
        return S_OK;
    }
    HRESULT OnStationsOptimized(IRoute* route, VARIANT) override {
        record.Add("OnStationsOptimized(" + Route(route) + ")");
        return S_OK;
    }
    HRESULT OnTimeFactorCalculated(DOUBLE factor) override {
        record.Add("OnTimeFactorCalculated(" + std::to_string(factor) + ")");
        return S_OK;
    }
    HRESULT OnConnectionChecked(LONG result, LONG objId, LONG x, LONG y) override {
        record.Add("OnConnectionChecked(" + std::to_string(result) + "," + std::to_string(objId) +
                   "," + std::to_string(x) + "," + std::to_string(y) + ")");
        return S_OK;
    }
    HRESULT OnNextNode(LONG result, LONG, LONG, LONG) override {
        record.Add("OnNextNode(" + std::to_string(result) + ")");
        return S_OK;
    }
    HRESULT OnSegmentRead(LONG result, VARIANT segment) override {
        {
            OwnedVariant copy;
            VariantCopy(copy.Out(), &segment);
            const std::lock_guard lock(m_segmentLock);
            m_segment = std::move(copy);
        }
        record.Add("OnSegmentRead(" + std::to_string(result) + ")");
        return S_OK;
    }
    // A copy of the record the last OnSegmentRead delivered.
    OwnedVariant Segment() {
        const std::lock_guard lock(m_segmentLock);
        return OwnedVariant(m_segment);
    }
    HRESULT OnNetStatesSet(LONG result) override {
        record.Add("OnNetStatesSet(" + std::to_string(result) + ")");
        return S_OK;
    }
    HRESULT OnTrafficInformationSet(LONG result) override {
        record.Add("OnTrafficInformationSet(" + std::to_string(result) + ")");
        return S_OK;
    }
    HRESULT OnMatrixCalculated(IRoute* route, VARIANT, VARIANT) override {
        record.Add("OnMatrixCalculated(" + Route(route) + ")");
        return S_OK;
    }
    HRESULT OnStationsOptimizedExt(IRoute* route, LONG result, VARIANT) override {
        record.Add("OnStationsOptimizedExt(" + Route(route) + std::to_string(result) + ")");
        return S_OK;
    }
    HRESULT OnNetPreloaded() override { return S_OK; }
    HRESULT OnIsochronsCalculated(IRoute* route, VARIANT) override {
        record.Add("OnIsochronsCalculated(" + Route(route) + ")");
        return S_OK;
    }
    HRESULT OnSegmentMatched(VARIANT result) override {
        record.Add("OnSegmentMatched(" + std::to_string(result.vt) + ")");
        return S_OK;
    }
    HRESULT OnRoadMatchingCriticals(VARIANT indices) override {
        record.Add("OnRoadMatchingCriticals(" + std::to_string(indices.vt) + ")");
        return S_OK;
    }

private:
    static std::string Route(IRoute* route) { return route != nullptr ? "route," : "null,"; }

    std::mutex m_segmentLock;
    OwnedVariant m_segment;
};

class ProgressSink final : public ComObject<ProgressSink, IProgressCtrl> {
public:
    explicit ProgressSink(bool stop = false) : m_stop(stop) {}
    std::vector<VARIANT_BOOL> seen;

    HRESULT OnNotifyProgress(BSTR, LONG, VARIANT_BOOL* proceed) override {
        seen.push_back(*proceed);
        if (m_stop) {
            *proceed = VARIANT_FALSE;
        }
        return S_OK;
    }

private:
    bool m_stop;
};

class Receiver final : public ComObject<Receiver, _IEventNotification> {
public:
    Record record;

    HRESULT OnNotifyProgress(BSTR, LONG, VARIANT_BOOL*) override {
        record.Add("OnNotifyProgress");
        return S_OK;
    }
    HRESULT OnMatrixCalculated(VARIANT, VARIANT) override {
        record.Add("OnMatrixCalculated");
        return S_OK;
    }
    HRESULT OnError(LONG code, LONG alt, BSTR text) override {
        record.Add("OnError(" + std::to_string(code) + "," + std::to_string(alt) + "," +
                   Narrow(text) + ")");
        return S_OK;
    }
    HRESULT OnListed() override {
        record.Add("OnListed");
        return S_OK;
    }
    HRESULT OnCalculated(LONG alt, LONG distance, LONG duration) override {
        record.Add("OnCalculated(" + std::to_string(alt) + "," + std::to_string(distance) + "," +
                   std::to_string(duration) + ")");
        return S_OK;
    }
};

class ExternalReceiver final : public ComObject<ExternalReceiver, _IExternalNotification> {
public:
    explicit ExternalReceiver(HRESULT answer) : m_answer(answer) {}
    int calls = 0;
    HRESULT OnNotifyProgress(BSTR, LONG, VARIANT_BOOL*) override {
        ++calls;
        return m_answer;
    }

private:
    HRESULT m_answer;
};

// A map presenter whose user interface and geographic names have the given languages (one
// language for both when only one is given).
class Presenter final : public ComObject<Presenter, LanguageIdDual, _ICvn5MapPresenter> {
public:
    explicit Presenter(LONG language) : m_gui(language), m_language(language) {}
    Presenter(LONG gui, LONG geo) : m_gui(gui), m_language(geo) {}
    HRESULT put_GuiLanguageID(LONG value) override {
        m_gui = value;
        return S_OK;
    }
    HRESULT get_GuiLanguageID(LONG* value) override {
        *value = m_gui;
        return S_OK;
    }
    HRESULT put_GeoLanguageID(LONG value) override {
        m_language = value;
        return S_OK;
    }
    HRESULT get_GeoLanguageID(LONG* value) override {
        *value = m_language;
        return S_OK;
    }
    HRESULT put_GeoLanguageIDs(VARIANT) override { return E_NOTIMPL; }
    HRESULT get_GeoLanguageIDs(VARIANT*) override { return E_NOTIMPL; }
    HRESULT get_KXVersion(BSTR* version) override {
        *version = SysAllocString(u"0");
        return S_OK;
    }
    HRESULT get_DataAccessManager(intptr_t* manager) override {
        *manager = 0;
        return S_OK;
    }

private:
    LONG m_gui;
    LONG m_language;
};

class NetState final : public ComObject<NetState, INetState> {
public:
    HRESULT get_TablePath(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_TablePath(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Connection(VARIANT*) override { return E_NOTIMPL; }
    HRESULT put_Connection(VARIANT) override { return E_NOTIMPL; }
    HRESULT Update() override { return E_NOTIMPL; }
    HRESULT get_RoadEditor(IRoadEditor**) override { return E_NOTIMPL; }
    HRESULT get_LayerFilePath(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_LayerFilePath(BSTR) override { return E_NOTIMPL; }
};

class StreetModel final : public ComObject<StreetModel, IStreetModel> {
public:
    ComPtr<INetState> state;
    HRESULT get_NetState(INetState** value) override { return state.CopyTo(value); }
    HRESULT put_NetState(IUnknown*) override { return E_NOTIMPL; }
    HRESULT get_RoadEditorEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT put_RoadEditorEnabled(BOOL) override { return E_NOTIMPL; }
    HRESULT GetRelativePoint(LONG, LONG, LONG, LONG, POINT*) override { return E_NOTIMPL; }
};

// A break calculator that answers no breaks.
class BreakCalculator final : public ComObject<BreakCalculator, _IExternalBreakCalculator> {
public:
    HRESULT Calculate(VARIANT /*input*/, VARIANT* output) override {
        VariantInit(output);
        return S_OK;
    }
};

// The route-list steps: records "GetSegments <alt>" and "BuildRouteList <alt> <mode>" and
// what the lister's cancel flag was; blockAt (an alternative) makes GetSegments wait there
// until Unblock.
class StepsDouble final : public rtg::RouteListSteps {
public:
    Record record;
    int blockAt = -1;
    std::vector<bool> cancelSeen;

    void GetSegments(rtg::CRouteLister&, rtg::CRoute&, int32_t alt) override {
        record.Add("GetSegments " + std::to_string(alt));
        if (alt == blockAt) {
            record.Add("Blocked " + std::to_string(alt));
            std::unique_lock lock(m_lock);
            m_changed.wait(lock, [&] { return m_released; });
        }
    }
    HRESULT BuildRouteList(rtg::CRouteLister& lister, rtg::CRoute& route, int32_t alt,
                           int32_t mode) override {
        {
            const std::lock_guard lock(m_lock);
            cancelSeen.push_back(lister.CancelRequested());
        }
        record.Add("BuildRouteList " + std::to_string(alt) + " " + std::to_string(mode));
        if (listBuilder) {
            listBuilder(route, alt);
        }
        return S_OK;
    }
    // What a test's list building does with the route's entries (none: nothing).
    std::function<void(rtg::CRoute&, int32_t)> listBuilder;
    // The section and pause queries record the route they were asked for and answer the
    // alternative's figures: section info the section number, pauses alt, alt + 1, alt + 2.
    HRESULT GetSectionInfo(rtg::CRouteLister&, IRoute* route, int32_t alt, int32_t section,
                           VARIANT* result) override {
        lastRoute = route;
        record.Add("GetSectionInfo " + std::to_string(alt) + " " + std::to_string(section));
        VariantInit(result);
        result->vt = VT_I4;
        result->lVal = section;
        return S_OK;
    }
    HRESULT GetPauseInfo(rtg::CRouteLister&, IRoute* route, int32_t alt, int32_t* buffer,
                         int32_t* prescribed, int32_t* respite) override {
        lastRoute = route;
        record.Add("GetPauseInfo " + std::to_string(alt));
        *buffer = alt;
        *prescribed = alt + 1;
        *respite = alt + 2;
        return S_OK;
    }
    IRoute* lastRoute = nullptr;
    void Unblock() {
        {
            const std::lock_guard lock(m_lock);
            m_released = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_released = false;
};

} // namespace listerfakes
