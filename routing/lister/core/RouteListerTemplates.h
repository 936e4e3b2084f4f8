#pragma once
// The member templates of CRouteLister that several of its source files use: the error
// boundaries of its component methods, a router command without a route, and the firing of one
// event to the sinks of every connection point from the declaring one on.

#include "routing/lister/core/RouteLister.h"

#include "platform/com/Guard.h"
#include "platform/com/Guid.h"

#include <type_traits>
#include <utility>

namespace rtg {

template <class Body>
HRESULT CRouteLister::Boundary(const char16_t* name, REFIID iid, Body&& body) noexcept {
    return RtgGuarded(GetUnknown(), iid, ErrorPrefix(), name, std::forward<Body>(body));
}

namespace guard_detail {
// What FixedTextBoundary hands the platform's guard: the fixed text is the source's name.
HRESULT ReportFixedText(const com::ErrorSource& source, HRESULT code, const OLECHAR* text) noexcept;
inline constexpr com::ErrorReporting kFixedText{&ReportFixedText, &ReportFixedText};

// What SyncBoundary hands the platform's guard: where the call's error text goes.
struct SyncErrorSource : com::ErrorSource {
    ExtBSTR& text;
};
HRESULT ReportSyncText(const com::ErrorSource& source, HRESULT code, const OLECHAR* text) noexcept;
inline constexpr com::ErrorReporting kSyncText{&ReportSyncText, &ReportSyncText};
} // namespace guard_detail

template <class Body>
HRESULT CRouteLister::FixedTextBoundary(const char16_t* text, HRESULT failure,
                                        Body&& body) noexcept {
    const com::ErrorSource source{IID_IRouteLister, text, failure, &guard_detail::kFixedText};
    return com::Guarded(source, std::forward<Body>(body));
}

template <class Body>
HRESULT CRouteLister::SyncBoundary(ExtBSTR& text, const char16_t* failureText,
                                   Body&& body) noexcept {
    const guard_detail::SyncErrorSource source{
        {GUID_NULL, failureText, E_FAIL, &guard_detail::kSyncText}, text};
    return com::Guarded(source, std::forward<Body>(body));
}

template <class Post> HRESULT CRouteLister::RouterCommand(bool commandLock, Post&& post) {
    RouterCall call(*this, nullptr);
    std::unique_lock<std::recursive_mutex> lock(m_routerCommandLock, std::defer_lock);
    if (commandLock) {
        lock.lock();
    }
    if (m_router == nullptr) {
        return E_FAIL;
    }
    int32_t id = 0;
    const HRESULT hr = post(id);
    return call.Finish(hr, id);
}

namespace detail {
// The sink of point key (1..8) as event interface I; null when that point's interface does
// not derive from I.
template <class I, class P> I* SinkAs(IUnknown* sink) {
    if constexpr (std::is_base_of_v<I, P>) {
        return static_cast<P*>(sink);
    } else {
        return nullptr;
    }
}

template <class I> I* EventSink(int key, IUnknown* sink) {
    switch (key) {
    case 1:
        return SinkAs<I, IRouteListerEvents>(sink);
    case 2:
        return SinkAs<I, IRouteListerEvents2>(sink);
    case 3:
        return SinkAs<I, IRouteListerEvents3>(sink);
    case 4:
        return SinkAs<I, IRouteListerEvents4>(sink);
    case 5:
        return SinkAs<I, IRouteListerEvents5>(sink);
    case 6:
        return SinkAs<I, IRouteListerEvents6>(sink);
    case 7:
        return SinkAs<I, IRouteListerEvents10>(sink);
    default:
        return SinkAs<I, IRouteListerEvents11>(sink);
    }
}
} // namespace detail

template <class I, class Call> void CRouteLister::Fire(int key, Call&& call) {
    for (int point = key; point <= static_cast<int>(m_eventPoints.size()); ++point) {
        for (const ComPtr<IUnknown>& sink : m_eventPoints[point - 1].Sinks()) {
            I* target = detail::EventSink<I>(point, sink.Get());
            if (target == nullptr) {
                continue;
            }
            // A failing or throwing sink does not stop the delivery to the next one.
            (void)com::CallEventSink(target, [&](I& events) {
                call(events);
                return S_OK;
            });
        }
    }
}

} // namespace rtg
