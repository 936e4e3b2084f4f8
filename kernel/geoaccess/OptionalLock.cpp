#include "kernel/geoaccess/OptionalLock.h"

#include "common/module/ModuleGlobals.h"

OptionalLock::OptionalLock() {
    PlatformContext context;
    PlatformContext::Get(context);
    m_bEnabled = context.m_multiThreaded != 0;
    m_section.Initialize();
}

OptionalLock::~OptionalLock() {
    m_section.Delete();
}

void OptionalLock::Enter() {
    if (m_bEnabled) {
        m_section.Enter();
    }
}

void OptionalLock::Leave() {
    if (m_bEnabled) {
        m_section.Leave();
    }
}
