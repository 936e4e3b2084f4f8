/*
 * Passes each request on to the one worker object that the control owns for its whole life, and
 * hands the worker's result and out values back unchanged.
 */
#include "routing/engine/layers/LayerControl.h"

#include "routing/engine/layers/LayerControlInt.h"

#include <utility>

namespace rtg {

LayerControl::LayerControl() : m_pInt(std::make_unique<LayerControlInt>()) {}

// Takes over the worker. A null pointer is accepted: the requests below then answer 0 and leave
// their out parameters as the caller set them.
LayerControl::LayerControl(std::unique_ptr<LayerControlInt> worker) : m_pInt(std::move(worker)) {}

// Defaulted here and not in the header, where LayerControlInt is only declared: unique_ptr needs
// the complete type to delete the worker. Deleting the worker also releases a registered supplier.
LayerControl::~LayerControl() = default;

int32_t LayerControl::SetLayerSupplier(int32_t value, LayerSupplier* supplier) {
    return m_pInt ? m_pInt->SetLayerSupplier(value, supplier) : 0;
}

int32_t LayerControl::Init(const LayerControlSettings& settings, int32_t& key) {
    return m_pInt ? m_pInt->Init(settings, key) : 0;
}

int32_t LayerControl::InitFromIni(const std::string& iniPath, int32_t& key) {
    return m_pInt ? m_pInt->InitFromIni(iniPath, key) : 0;
}

int32_t LayerControl::CloseSharedMemory() {
    return m_pInt ? m_pInt->CloseSharedMemory() : 0;
}

int32_t LayerControl::LogOnGLRequest(int32_t time, bool arrival, int16_t& first, int16_t& second,
                                     const std::string& profile) {
    return m_pInt ? m_pInt->LogOnGLRequest(time, arrival, first, second, profile) : 0;
}

int32_t LayerControl::LogOffGLRequest(int16_t first, int16_t second) {
    return m_pInt ? m_pInt->LogOffGLRequest(first, second) : 0;
}

int32_t LayerControl::LogOnRERequest(int32_t time, int16_t& index, const std::string& profile,
                                     const std::string& layerName) {
    return m_pInt ? m_pInt->LogOnRERequest(time, index, profile, layerName) : 0;
}

int32_t LayerControl::AnfrageAnmeldungReByFile(int32_t time, int16_t& index,
                                               const std::string& path) {
    return m_pInt ? m_pInt->AnfrageAnmeldungReByFile(time, index, path) : 0;
}

int32_t LayerControl::LogOffRERequest(int16_t index) {
    return m_pInt ? m_pInt->LogOffRERequest(index) : 0;
}

} // namespace rtg
