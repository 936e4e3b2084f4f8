#pragma once
// The guard of the interactors' Paint and WindowProc handlers, whose contract answers every
// failure with one fixed result (S_OK or S_FALSE, so that the view goes on as if nothing had
// happened) and leaves the thread's error info as it is: com::Guarded with a reporting that
// gives that result back.
//
//   AnswerGuarded(S_OK, body)          every failure answers S_OK
//   AnswerGuarded(S_FALSE, undo, body) every failure first runs undo (which must not throw:
//                                      it ends a drag or a measurement), then answers S_FALSE
//
// Any thread may call.

#include "platform/com/Guard.h"
#include "platform/com/Guid.h"

#include <memory>

namespace interactors {

namespace answer_detail {

struct AnswerSource : com::ErrorSource {
    HRESULT answer;
    void (*undo)(void* context) noexcept;
    void* context;
};

inline HRESULT Answer(const com::ErrorSource& source, HRESULT /*code*/,
                      const OLECHAR* /*text*/) noexcept {
    // The guard passes on the source it was given, which is always an AnswerSource here.
    const auto& answering = static_cast<const AnswerSource&>(source);
    if (answering.undo != nullptr) {
        answering.undo(answering.context);
    }
    return answering.answer;
}

inline constexpr com::ErrorReporting kAnswer{&Answer, &Answer};

} // namespace answer_detail

template <typename Body> HRESULT AnswerGuarded(HRESULT answer, Body&& body) noexcept {
    const answer_detail::AnswerSource source{
        {GUID_NULL, u"", S_OK, &answer_detail::kAnswer}, answer, nullptr, nullptr};
    return com::Guarded(source, static_cast<Body&&>(body));
}

template <typename Undo, typename Body>
HRESULT AnswerGuarded(HRESULT answer, Undo& undo, Body&& body) noexcept {
    static_assert(noexcept(undo()), "the undo of a failed handler must not throw");
    const answer_detail::AnswerSource source{
        {GUID_NULL, u"", S_OK, &answer_detail::kAnswer},
        answer,
        [](void* context) noexcept { (*static_cast<Undo*>(context))(); },
        const_cast<void*>(static_cast<const void*>(std::addressof(undo)))};
    return com::Guarded(source, static_cast<Body&&>(body));
}

} // namespace interactors
