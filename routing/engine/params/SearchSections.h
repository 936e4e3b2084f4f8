#pragma once
// The sections of the linker, the engine's route lister, the route graph, the one-to-many
// search, the isochrones and the engine's mandatory toll maluses, with the values each keeps
// beside its block.

#include "kernel/network/LinkerTypes.h"
#include "routing/engine/C1ToNRoutingParam.h"
#include "routing/engine/RouteGraph.h"
#include "routing/engine/RouterParameter.h"
#include "routing/engine/lister/ListerDetailParameter.h"
#include "routing/engine/params/ParamSection.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rtg::params {

namespace highway {
inline constexpr int32_t AlwaysForbidden = 0;
inline constexpr int32_t WithinSelectionRadius = 1;
inline constexpr int32_t AlwaysAllowed = 2;
} // namespace highway

// "LinkerParameter": the linker's set plus the link type (SEGMENT by default) and the highway
// behaviour (ALWAYSFORBIDDEN by default). Every import ends with the post-processing: highways
// allowed take the maximum distance as their distance, highways forbidden raise a minimum
// network class of 0 to 1.
class LinkerSection : public ParamSection {
public:
    LinkerSection() : ParamSection("LinkerParameter") {}
    void Reset() override;
    bool ImportItems(ParamVisitor& visitor, bool currentOnly) override;

    LinkerParameter& Parameter() noexcept { return m_parameter; }
    int32_t LinkType() const noexcept { return m_linkType; }
    void SetLinkType(int32_t value) noexcept { m_linkType = value; }
    int32_t HighwayBehavior() const noexcept { return m_highwayBehavior; }
    void SetHighwayBehavior(int32_t value) noexcept { m_highwayBehavior = value; }

protected:
    void Items(ItemIo& io) override;

private:
    LinkerParameter m_parameter;
    int32_t m_linkType = 1;
    int32_t m_highwayBehavior = highway::AlwaysForbidden;
};

// "ListerParameter": the lister's set plus the translation file name, which a reset keeps.
class ListerSection : public ParamSection {
public:
    ListerSection() : ParamSection("ListerParameter") {}
    void Reset() override { m_parameter.Reset(); }

    lister::ListerDetailParameter& Parameter() noexcept { return m_parameter; }
    const std::string& TranslationFileName() const noexcept { return m_translationFile; }

protected:
    void Items(ItemIo& io) override;

private:
    lister::ListerDetailParameter m_parameter;
    std::string m_translationFile;
};

// The route-graph corridor search's parameters: the router's own record.
using RouteGraphParameter = rtg::CRouteGraphParameter;

class RouteGraphSection : public ParamSection {
public:
    RouteGraphSection() : ParamSection("RouteGraphParameter") {}
    void Reset() override { m_parameter.Init(); }
    RouteGraphParameter& Parameter() noexcept { return m_parameter; }

protected:
    void Items(ItemIo& io) override;

private:
    RouteGraphParameter m_parameter;
};

class OneToNSection : public ParamSection {
public:
    OneToNSection() : ParamSection("1ToNRoutingParameter") {}
    void Reset() override { m_parameter.Reset(); }
    C1ToNRoutingParam& Parameter() noexcept { return m_parameter; }

protected:
    void Items(ItemIo& io) override;

private:
    C1ToNRoutingParam m_parameter;
};

// "IsochroneParameter": the isochrone set plus the type (0 time, 1 distance, 2 cost), the
// direction, the three creation flags and the horizons. Horizons read are appended to the
// list; only a reset empties it.
class IsochroneSection : public ParamSection {
public:
    IsochroneSection() : ParamSection("IsochroneParameter") {}
    void Reset() override;

    CIsochroneRoutingParam& Parameter() noexcept { return m_parameter; }

    int32_t IsochroneType = 0;
    int32_t RoutingDir = 0;
    bool CreatePolygons = false;
    bool CreateNodes = false;
    bool CreateSegments = false;
    std::vector<int32_t> Horizons;

protected:
    void Items(ItemIo& io) override;

private:
    CIsochroneRoutingParam m_parameter;
};

struct MandatoryTollMalus {
    uint16_t country = 0;
    int16_t malus = 0;
};

// "RoutingEngine": the mandatory toll malus of each listed country.
class RoutingEngineSection : public ParamSection {
public:
    RoutingEngineSection() : ParamSection("RoutingEngine") {}
    void Reset() override { m_maluses.clear(); }
    std::vector<MandatoryTollMalus>& Maluses() noexcept { return m_maluses; }

protected:
    void Items(ItemIo& io) override;

private:
    std::vector<MandatoryTollMalus> m_maluses;
};

} // namespace rtg::params
