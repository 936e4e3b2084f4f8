#pragma once
// The owner of one engine parameter file's parameter sets: reads a file or a whole parameter
// text over the defaults, writes every section or one section as text, and hands out the
// blocks that the engine facade and the distance manager use directly (the router parameters,
// the linker block with its link type, the road editor's attribute table).
//
// Results are the parameter manager's codes (0 on success, -1110 for a section name it does
// not know). One holder belongs to one engine and is used on that engine's thread.

#include "common/text/WideString.h"
#include "routing/engine/params/ParamManager.h"

#include <cstdint>
#include <ostream>
#include <string>

namespace rtg {

class EngineParameterHolder {
public:
    // Every block back to its defaults, then the file over them; the parameter manager's code
    // (0 on success).
    int32_t ReadFile(const WideString& path) { return m_manager.ReadFile(path, true); }
    // Every block back to its defaults, then a whole sectioned parameter text over them;
    // -3295 when its version block is missing or names another version.
    int32_t ReadParameters(const std::string& text) { return m_manager.ReadText(text, true); }
    // The version block alone: "[Version]", the version line and an empty line (0). The whole
    // file is WriteSection with an empty name.
    int32_t WriteAll(std::ostream& out) { return m_manager.WriteVersion(out); }
    // One section by its name (any letter case), without the version block; an empty name
    // writes the version block and every section; -1110 for a name no section has.
    int32_t WriteSection(std::ostream& out, const std::string& sectionName) {
        return m_manager.WriteSections(out, sectionName);
    }
    // The router parameter section takes a copy of `source`; returns that section's block.
    RouterParameter& CopyRouterParameters(const RouterParameter& source) {
        RouterParameter& target = m_manager.Router().Parameter();
        target = source;
        return target;
    }

    params::ParamManager& Manager() noexcept { return m_manager; }
    RouterParameter& RouterParams() noexcept { return m_manager.Router().Parameter(); }
    params::LinkerSection& Linker() noexcept { return m_manager.Linker(); }
    AttributeValueTable& RoadEditorTable() noexcept { return m_manager.RoadEditor().Table(); }

private:
    params::ParamManager m_manager;
};

} // namespace rtg
