/*
 * Runs the corridor search of one alternative as a chain in which a later step starts only after
 * the earlier one succeeded: points, scan, filter, records. Progress reaches the lister in two
 * ways, during the scan through a connection advised at the corridor object and during the filter
 * through the progress function. The connection is therefore made just before the scan and dropped
 * right after it. Its holder lives outside the try block, so the normal path, the handler and an
 * early return can all end it.
 */
#include "routing/lister/corridor/CorridorScanCall.h"

#include "common/bstr/ExtBSTR.h"
#include "common/log/LogClient.h"
#include "interfaces/routing/RouteListerInterfaces.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/OwnedVariant.h"
#include "routing/base/RtgException.h"

namespace rtg {

namespace {

constexpr int32_t kTraceLevel = 300;

void Trace(const char* text) {
    LogText(kRoutingLogChannel, kTraceLevel, text);
}

// The sink's connection at the corridor object; disconnected when it goes.
class SinkConnection {
public:
    SinkConnection() = default;
    SinkConnection(const SinkConnection&) = delete;
    SinkConnection& operator=(const SinkConnection&) = delete;
    ~SinkConnection() { Disconnect(); }

    HRESULT Connect(ICorridorObject* object, IUnknown* sink) {
        ComPtr<IConnectionPointContainer> container;
        HRESULT hr = object->QueryInterface(IID_IConnectionPointContainer, container.PutVoid());
        if (SUCCEEDED(hr)) {
            hr =
                container->FindConnectionPoint(IID_IProgressCtrl, m_point.ReleaseAndGetAddressOf());
        }
        if (SUCCEEDED(hr)) {
            hr = m_point->Advise(sink, &m_cookie);
        }
        // m_point stays set only while a connection stands. Without this reset a failed Advise
        // would leave a point that Disconnect then unadvises with a cookie it never got.
        if (FAILED(hr)) {
            m_point.Reset();
        }
        return hr;
    }
    // Clearing m_point makes a second call do nothing, which the explicit calls followed by the
    // destructor rely on.
    void Disconnect() noexcept {
        if (m_point) {
            m_point->Unadvise(m_cookie);
            m_point.Reset();
        }
    }

private:
    ComPtr<IConnectionPoint> m_point;
    DWORD m_cookie = 0;
};

} // namespace

HRESULT SearchForCorridorObjects(const CorridorScanRequest& request,
                                 const std::vector<CorridorRouteEntry>& entries,
                                 const CorridorRouteLength& routeLength,
                                 const CorridorProgress& progress,
                                 std::vector<RouteCorridorObject>& records) {
    if (request.object == nullptr) {
        return S_OK;
    }
    SinkConnection connection;
    try {
        Trace("CRouteLister::SearchForCorridorObjects BEGIN");
        // The results of both getters are ignored, so these start values hold if a getter fails
        // without writing.
        ECorridorSearchMode mode = ecsmAllObjects;
        LONG maxDistance = 0;
        request.object->get_SearchMode(&mode);
        request.object->get_MaxDistance(&maxDistance);

        OwnedVariant points;
        std::vector<size_t> rowEntries;
        std::vector<int32_t> restRows;
        HRESULT hr = BuildCorridorScanPoints(entries, &points.Get(), rowEntries, restRows);
        if (hr == E_OUTOFMEMORY) {
            return ReportErrorInfo(
                E_OUTOFMEMORY, IID_IRouteLister, u"IRouteLister",
                u"IRouteLister.SearchForCorridorObjects: No memory available for result array");
        }
        // S_FALSE, the answer for no scan points, becomes S_OK here; the empty rowEntries then
        // skips the scan and records stays as it was.
        hr = S_OK;
        if (!rowEntries.empty()) {
            if (request.progressSink != nullptr) {
                const HRESULT advised = connection.Connect(request.object, request.progressSink);
                if (FAILED(advised)) {
                    const ExtBSTR text =
                        ExtBSTR(u"IRouteLister.: Interface IProgressCtrl couldn't be advised at "
                                u"Corridorobject . Errorcode: ") +
                        ExtBSTR(static_cast<int32_t>(advised));
                    ReportErrorInfo(advised, IID_IRouteLister, u"IRouteLister", text.Get());
                }
            }
            // The newer interfaces are optional: an object without them is still scanned, just
            // without the evaluation flag or the language.
            ComPtr<ICorridorObject2> second;
            if (SUCCEEDED(request.object->QueryInterface(IID_ICorridorObject2, second.PutVoid()))) {
                second->put_EvaluationFlag(static_cast<EEvaluation>(request.evaluation));
            }
            ComPtr<ICorridorObject3> third;
            if (SUCCEEDED(request.object->QueryInterface(IID_ICorridorObject3, third.PutVoid()))) {
                third->put_LanguageID(request.language);
            }
            OwnedVariant found;
            hr = request.object->Scan(points.Get(), &found.Get());
            connection.Disconnect();
            // S_FALSE is a success code too, so the test is for S_OK itself; another answer of the
            // scan goes back to the caller and nothing is appended.
            if (hr == S_OK) {
                OwnedVariant filtered;
                hr = FilterCorridorObjects(found.Get(), entries, rowEntries, restRows, maxDistance,
                                           mode, routeLength, progress, &filtered.Get());
                if (hr == S_OK) {
                    hr = CorridorObjectsFromResult(filtered.Get(), request.evaluation, records);
                }
            }
        }
        Trace("CRouteLister::SearchForCorridorObjects END");
        return hr;
    } catch (...) {
        Trace("CRouteLister::SearchForCorridorObjects END with error");
        connection.Disconnect();
        // S_FALSE passes SUCCEEDED, so a caller that must notice this failure has to compare with
        // S_OK.
        return S_FALSE;
    }
}

} // namespace rtg
