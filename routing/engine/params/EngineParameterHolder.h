#pragma once
// The owner of one engine parameter file's parameter sets: reads the file over the defaults
// and hands out the blocks that the distance manager uses in place of the route options (the
// router parameters, the linker block with its link type, the road editor's attribute table).

#include "common/text/WideString.h"
#include "routing/engine/params/ParamManager.h"

#include <cstdint>

namespace rtg {

class EngineParameterHolder {
public:
    // Every block back to its defaults, then the file over them; the parameter manager's code
    // (0 on success).
    int32_t ReadFile(const WideString& path) { return m_manager.ReadFile(path, true); }

    params::ParamManager& Manager() noexcept { return m_manager; }
    RouterParameter& RouterParams() noexcept { return m_manager.Router().Parameter(); }
    params::LinkerSection& Linker() noexcept { return m_manager.Linker(); }
    AttributeValueTable& RoadEditorTable() noexcept { return m_manager.RoadEditor().Table(); }

private:
    params::ParamManager m_manager;
};

} // namespace rtg
