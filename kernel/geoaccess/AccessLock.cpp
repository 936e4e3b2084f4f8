/*
 * Tracks use periods in one integer: BeginFirst and IsLastUse return true with the lock still
 * held, so in a multi-threaded process the caller's load or unload finishes before another thread
 * can change the state.
 */
#include "kernel/geoaccess/AccessLock.h"

#include "common/module/ModuleGlobals.h"

AccessLock::AccessLock() {
    PlatformContext context;
    PlatformContext::Get(context);
    m_bMultiThreaded = context.m_multiThreaded;
    m_section.Initialize();
}

AccessLock::~AccessLock() {
    m_section.Delete();
}

void AccessLock::Enter() {
    if (m_bMultiThreaded) {
        m_section.Enter();
    }
}

void AccessLock::Leave() {
    if (m_bMultiThreaded) {
        m_section.Leave();
    }
}

bool AccessLock::BeginFirst() {
    Enter();
    if (m_nState == 0) {
        return true;
    }
    ++m_nState;
    Leave();
    return false;
}

void AccessLock::EndFirst() {
    // Loaded plus the loader's own use period, so one Decrement brings it to 1.
    m_nState = 2;
    Leave();
}

void AccessLock::Decrement() {
    Enter();
    if (m_nState > 1) {
        --m_nState;
    }
    Leave();
}

bool AccessLock::IsLastUse() {
    Enter();
    if (m_nState == 1) {
        return true;
    }
    Leave();
    return false;
}
