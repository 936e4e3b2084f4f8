#include "routing/engine/layers/DynamicParameter.h"

namespace rtg {

DynamicParameter::DynamicParameter() : m_Points{{0, 0}, {255, 255}} {
    for (std::size_t v = 0; v < m_SpeedTable.size(); ++v) {
        m_SpeedTable[v] = static_cast<uint8_t>(v);
    }
}

} // namespace rtg
