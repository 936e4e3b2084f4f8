#pragma once
// A render configuration whose projection has a plain scale: the map point (x, y) lies at pixel
// ((x - centreX) / scale + 400, (y - centreY) / scale + 300) of an 800 x 600 view.

#include "kernel/rendering/configuration/RenderConfiguration.h"

#include <memory>

inline std::unique_ptr<CRenderConfiguration> MakePlainConfiguration(double scale, double centreX,
                                                                    double centreY) {
    auto config = std::make_unique<CRenderConfiguration>();
    CGraphicEngineManager* ge = config->GetGraphicEngineManager();
    if (ge->Initialize({0, 0, 800, 600}) != 0) {
        return nullptr;
    }
    ge->SetView({centreX, centreY}, scale, 0);
    config->SetViewport(false, {0, 0, 800, 600}, scale);
    return config;
}
