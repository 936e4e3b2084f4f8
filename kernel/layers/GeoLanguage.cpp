#include "kernel/layers/GeoLanguage.h"

#include <atomic>

namespace layers {

namespace {

std::atomic<uint16_t> g_geoLanguage{0};

} // namespace

uint16_t GeoLanguageID() noexcept {
    return g_geoLanguage.load(std::memory_order_acquire);
}

bool SetGeoLanguageID(uint16_t language) noexcept {
    return g_geoLanguage.exchange(language, std::memory_order_acq_rel) != language;
}

} // namespace layers
