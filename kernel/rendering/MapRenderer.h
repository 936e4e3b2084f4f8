#pragma once
// The map renderer: draws its layers' passes into the active graphic engine. All painting
// through the engines and labelers runs on the painting thread while the renderer holds its
// one global lock; the raster core, the raster engines and the labelers take no locks of
// their own.
//
// This header holds the members the graphic engines need; the renderer's passes and layers
// are added beside them.

#include <mutex>

class CRenderConfiguration;

class CMapRenderer {
public:
    CMapRenderer() = default;
    virtual ~CMapRenderer() = default;
    CMapRenderer(const CMapRenderer&) = delete;
    CMapRenderer& operator=(const CMapRenderer&) = delete;

    // The process-wide lock that every painting call holds (recursive: a pass may call back
    // into the renderer).
    static std::recursive_mutex& GlobalLock();
};
