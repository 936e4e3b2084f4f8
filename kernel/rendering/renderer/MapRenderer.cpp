/*
 * Forwards the facade's calls to the owned implementation. RenderMap first goes through
 * SurfaceChanging, which takes out the stored watcher and runs it, so that its owner can act
 * before the drawing changes. The watcher has its own mutex, separate from the process-wide lock.
 */
#include "kernel/rendering/renderer/MapRenderer.h"

#include "kernel/rendering/configuration/RenderConfiguration.h"

std::recursive_mutex& CMapRenderer::GlobalLock() {
    static std::recursive_mutex lock;
    return lock;
}

CMapRenderer::CMapRenderer() : m_impl(std::make_unique<CMapRendererImpl>()) {}

CMapRenderer::CMapRenderer(std::unique_ptr<CMapRendererImpl> impl) : m_impl(std::move(impl)) {}

CMapRenderer::~CMapRenderer() = default;

int32_t CMapRenderer::Initialize(const std::u16string& path, CDataAccessManager_Impl* manager) {
    return m_impl->Initialize(path, manager);
}

bool CMapRenderer::RenderMap(bool fast, bool begin, bool finish, uint32_t from, uint32_t to) {
    SurfaceChanging();
    return m_impl->RenderMap(fast, begin, finish, from, to);
}

void CMapRenderer::SetSurfaceWatcher(std::function<void()> watcher) {
    const std::lock_guard lock(m_watcherLock);
    m_surfaceWatcher = std::move(watcher);
}

void CMapRenderer::SurfaceChanging() {
    std::function<void()> watcher;
    {
        const std::lock_guard lock(m_watcherLock);
        // The watcher is taken out here and run after the block, so it may call SetSurfaceWatcher
        // without deadlocking on this non-recursive mutex.
        watcher.swap(m_surfaceWatcher);
    }
    if (watcher) {
        watcher();
    }
}

CGraphicEngineManager* CMapRenderer::GetGraphicEngineManager() const {
    return m_impl->GetRenderConfiguration()->GetGraphicEngineManager();
}
