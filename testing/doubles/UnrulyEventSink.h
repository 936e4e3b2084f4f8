#pragma once
// A host's event handler that misbehaves, for the tests of an object's event firing: advised
// ahead of a well-behaved sink, it throws, answers a failure, or lets go of the host's
// reference to the source from inside its first event (the test's callback), or it only counts
// its calls; in every event, or only in the events of one dispatch id. It answers IDispatch under
// the event interface it is made for, and it tells when it is destroyed, which is when the source
// lets go of it once the test does not hold it. It locks itself: sources call it on whatever thread
// raises the event.
//
// Misbehaviour is the same conduct for a sink of a custom (vtable) event interface: the test's
// sink class answers each event method with Act().

#include "platform/com/ComObject.h"
#include "platform/com/Dispatch.h"

#include <functional>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace fixtures {

enum class UnrulyKind { Throws, Fails, Releases, Counts };

// What an unruly handler does in an event: counts it, then throws, answers E_FAIL, runs the
// release (in its first event only) and answers S_OK, or answers S_OK.
class Misbehaviour {
public:
    explicit Misbehaviour(UnrulyKind kind, std::function<void()> release = {})
        : m_kind(kind), m_release(std::move(release)) {}

    HRESULT Act() {
        std::function<void()> release;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            ++m_calls;
            release = std::exchange(m_release, {});
        }
        switch (m_kind) {
        case UnrulyKind::Throws:
            throw std::runtime_error("the host's handler failed");
        case UnrulyKind::Fails:
            return E_FAIL;
        case UnrulyKind::Releases:
            if (release) {
                release();
            }
            return S_OK;
        case UnrulyKind::Counts:
            return S_OK;
        }
        return S_OK;
    }
    size_t Calls() const {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    UnrulyKind Kind() const noexcept { return m_kind; }

private:
    UnrulyKind m_kind;
    mutable std::mutex m_mutex;
    size_t m_calls = 0;              // guarded by m_mutex
    std::function<void()> m_release; // guarded by m_mutex
};

// The cases every event test runs, with a name for its trace.
struct UnrulyCase {
    const char* name;
    UnrulyKind kind;
};
inline constexpr UnrulyCase kUnrulyCases[] = {{"throws", UnrulyKind::Throws},
                                              {"fails", UnrulyKind::Fails},
                                              {"lets go", UnrulyKind::Releases}};

class UnrulySink final : public ComObject<UnrulySink, IDispatch> {
public:
    using Kind = UnrulyKind;

    // release: what the Releases kind runs from inside its first event; destroyed: what the
    // destructor runs.
    UnrulySink(const IID& events, Kind kind, std::function<void()> release = {},
               std::function<void()> destroyed = {})
        : m_events(events), m_behaviour(kind, std::move(release)),
          m_destroyed(std::move(destroyed)) {}
    ~UnrulySink() override {
        if (m_destroyed) {
            m_destroyed();
        }
    }
    UnrulySink(const UnrulySink&) = delete;
    UnrulySink& operator=(const UnrulySink&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return ComObject::QueryInterface(riid == m_events ? IID_IDispatch : riid, ppv);
    }
    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                   UINT*) override {
        if (onlyOn != DISPID_UNKNOWN && id != onlyOn) {
            return S_OK;
        }
        return m_behaviour.Act();
    }

    // Set before it is advised: it misbehaves in (and counts) only the events of this id.
    DISPID onlyOn = DISPID_UNKNOWN;

    size_t Calls() const { return m_behaviour.Calls(); }

private:
    IID m_events;
    Misbehaviour m_behaviour;
    std::function<void()> m_destroyed;
};

} // namespace fixtures
