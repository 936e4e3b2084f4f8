/*
 * Creates the shared lock on first use, once even under concurrent callers.
 */
#include "kernel/rendering/MapRenderer.h"

std::recursive_mutex& CMapRenderer::GlobalLock() {
    static std::recursive_mutex lock;
    return lock;
}
