#pragma once
// A thread object whose body is three overridable steps, Init, Run and Exit, run in that order
// on a new thread. The object is itself a wait object: Wait waits for the thread's end, with
// the message-pumping wait of the wait-object family when it waits without limit.
//
//   idle --Start--> running --(Exit returned)--> idle; Start may then run a new thread.
//
// Start, Wait and the destructor may be called from any thread. The destructor waits for a
// thread that still runs (pumping messages, and past a WM_QUIT, which it posts again
// afterwards); destroyed on its own thread (from Run or Exit), the object does not wait for
// itself and the thread touches the object no more. A subclass whose Run or Exit uses its own
// members waits for the thread in its own destructor, since those members are gone by the
// time this destructor runs.
//
// A component whose worker uses the component's members starts it with an owner: the thread
// holds a reference on the component from Start until after Exit. The component then cannot
// go while its thread runs; when the host lets go of it meanwhile (also from inside an event
// that the thread raises), the thread's release is the last one, and the component is
// destroyed on its own worker thread, which neither waits for itself there (Wait answers at
// once on its own thread) nor touches the object after that release.

#include "common/sync/SyncObject.h"
#include "platform/com/Unknown.h"

#include <cstdint>
#include <memory>
#include <vector>

class WorkerThread : public CSyncObject {
public:
    WorkerThread();
    ~WorkerThread() override;

    // Does nothing while a thread runs. Otherwise starts a new thread with the given priority
    // (the platform records priorities but cannot apply them). When the thread cannot be
    // started, no thread runs and Wait answers WAIT_FAILED. With an owner, the new thread
    // holds one reference on it (taken here, on the caller's thread, so the caller must hold
    // one) and releases it as its last step, after Exit; no thread, no reference.
    void Start(int32_t priority, IUnknown* owner = nullptr);

    // WAIT_FAILED (-1) at once when no thread runs; otherwise WAIT_OBJECT_0 when the thread
    // ended, WAIT_TIMEOUT (258) when the time ran out or a WM_QUIT ended an unlimited wait.
    // On the running thread itself, which cannot see its own end, WAIT_TIMEOUT at once.
    DWORD Wait(DWORD timeout) override;

    // The thread body; the argument is the WorkerThread.
    static unsigned ThreadProc(void* object);

protected:
    // Joins the process's multithreaded apartment.
    virtual void Init();
    // Leaves the apartment that Init joined.
    virtual void Exit();
    // The work; the result is not used. The base has none and returns false. An exception
    // thrown out of a step is dropped, and Exit still runs after Run.
    virtual bool Run();

private:
    // What the thread needs after Run and Exit, when the object may be gone: shared with it.
    struct Control;

    std::shared_ptr<Control> m_control;
    int32_t m_nPriority = 0;
};
