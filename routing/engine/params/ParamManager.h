#pragma once
// ParamManager: the thirteen parameter blocks of the routing engine and their text form, the
// engine parameter file: "[Version]", "Version = 2.0.0.0", an empty line, then every section
// as "[Name]" and "Key = value" lines. It reads a file that the host names (over the current
// values or over the defaults), writes every section or one to a stream, and reads or writes
// one parameter by its qualified name "section.key" (both without regard to letter case).
//
// Results are engine codes: 0, -3290 empty path, -3291 file not loadable, -3294 a section
// could not be written, -3295 version missing or different, -1108 unknown section or key,
// -1110 unknown section name. A bad value text never fails: it stores what its item reads.
// One manager belongs to one engine and is used on that engine's thread.

#include "common/ini/IniDocument.h"
#include "common/text/WideString.h"
#include "routing/engine/params/LayerSections.h"
#include "routing/engine/params/RouterSection.h"
#include "routing/engine/params/SearchSections.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace rtg::params {

inline constexpr const char* kFormatVersion = "2.0.0.0";

namespace paramcode {
inline constexpr int32_t UnknownKey = -1108;
inline constexpr int32_t UnknownSection = -1110;
inline constexpr int32_t EmptyPath = -3290;
inline constexpr int32_t FileNotLoaded = -3291;
inline constexpr int32_t WriteFailed = -3294;
inline constexpr int32_t WrongVersion = -3295;
} // namespace paramcode

class ParamManager {
public:
    ParamManager();
    virtual ~ParamManager() = default;
    ParamManager(const ParamManager&) = delete;
    ParamManager& operator=(const ParamManager&) = delete;

    virtual int32_t SetValue(const std::string& qualifiedName, const std::string& value);
    virtual int32_t GetValue(const std::string& qualifiedName, std::string& value);
    // Qualified names in the sections' own spelling; an empty section name lists every
    // section in name order.
    virtual int32_t ListKeys(const std::string& sectionName, std::vector<std::string>& keys);
    // No texts are kept: empties text and answers 0.
    virtual int32_t QueryText(const std::string& name, std::string& text);
    // Lower-case section names in byte order.
    virtual int32_t ListSections(std::vector<std::string>& names);

    // Loads the file (over the defaults when reset is set); the blocks are reset before the
    // version is checked.
    int32_t ReadFile(const WideString& path, bool reset);
    // The same for a whole parameter text held in memory (never -3290 or -3291).
    int32_t ReadText(const std::string& text, bool reset);
    // Writes "[Version]" and "Version = 2.0.0.0" with an empty line after it.
    int32_t WriteVersion(std::ostream& out);
    // Every section in file order.
    int32_t ForEachSection(std::ostream& out);
    // The version block and every section for an empty name; otherwise the one section
    // without the version block (-1110 when unknown).
    int32_t WriteSections(std::ostream& out, const std::string& sectionName);
    void ResetAll();

    ParamSection* FindSection(const std::string& name) const;

    RouterSection& Router() noexcept { return m_router; }
    ListerSection& Lister() noexcept { return m_lister; }
    LinkerSection& Linker() noexcept { return m_linker; }
    TollSection& Toll() noexcept { return m_toll; }
    LayerAccessSection& LayerAccess() noexcept { return m_layerAccess; }
    IsochroneSection& Isochrone() noexcept { return m_isochrone; }
    RouteGraphSection& RouteGraph() noexcept { return m_routeGraph; }
    OneToNSection& OneToN() noexcept { return m_oneToN; }
    TollScenarioSection& TollScenario() noexcept { return m_tollScenario; }
    RoadEditorSection& RoadEditor() noexcept { return m_roadEditor; }
    DynamicSection& Dynamic() noexcept { return m_dynamic; }
    FeatureLayerSection& FeatureLayer() noexcept { return m_featureLayer; }
    RoutingEngineSection& RoutingEngine() noexcept { return m_routingEngine; }

private:
    // Lower-cased section (before the first point) and key (after it); false without a point.
    static bool SplitQualifiedName(const std::string& qualifiedName, std::string& section,
                                   std::string& key);
    void ListSectionKeys(ParamSection& section, std::vector<std::string>& keys);
    int32_t ImportAllSections();
    // The version check and the import of the document just loaded.
    int32_t ImportDocument(bool reset);
    // The sections in the order of the file, without allocating: every read walks them.
    std::array<ParamSection*, 13> FileOrder();

    // Constructed in this order, destroyed in reverse.
    LinkerSection m_linker;
    ListerSection m_lister;
    LayerAccessSection m_layerAccess;
    IsochroneSection m_isochrone;
    RouteGraphSection m_routeGraph;
    RouterSection m_router;
    RoadEditorSection m_roadEditor;
    TollSection m_toll;
    OneToNSection m_oneToN;
    TollScenarioSection m_tollScenario;
    DynamicSection m_dynamic;
    FeatureLayerSection m_featureLayer;
    RoutingEngineSection m_routingEngine;

    std::unique_ptr<IniDocument> m_document; // the one read last; none before the first read
    // The lower-cased section names in byte order, each with its place in FileOrder. The names
    // come with the section classes, so one table made by the first manager serves them all.
    struct NamedPlace {
        std::string name;
        size_t place;
    };
    static const std::vector<NamedPlace>& NameTable(const std::array<ParamSection*, 13>& sections);
    // The sections in the order of NameTable.
    std::array<ParamSection*, 13> m_byName{};
};

} // namespace rtg::params
