#pragma once
// ListerDetailParameter: the options of the engine's route lister (detail level, which lists
// it produces, manoeuvre grouping, angles, tunnel and bridge information, urban information
// and speed limits). A plain value copied as a whole between the facade and the lister.

#include <climits>
#include <cstdint>

namespace rtg {

struct DetailDescParam {
    int32_t distance = 1500;
    int32_t detailLevel = 255;
    bool enabled = false;
};

// Tunnel or bridge information: lengths in route length units.
struct BrunnelParam {
    bool enabled = false;
    int32_t minLength = 100;
    int32_t maxDistBehind = 5000;
};

// Ten angles in degrees, A0 .. A9.
struct AngleParam {
    uint16_t angles[10] = {60, 30, 15, 25, 55, 135, 145, 45, 55, 40};
};

class ListerDetailParameter {
public:
    ListerDetailParameter() = default;
    ListerDetailParameter(const ListerDetailParameter&) = default;
    ListerDetailParameter& operator=(const ListerDetailParameter&) = default;
    virtual ~ListerDetailParameter() = default;

    void Reset() { *this = ListerDetailParameter(); }
    const BrunnelParam& GetTunnel() const { return m_tunnel; }
    void SetTunnel(const BrunnelParam& value) { m_tunnel = value; }
    const BrunnelParam& GetBridge() const { return m_bridge; }
    void SetBridge(const BrunnelParam& value) { m_bridge = value; }

    int32_t DetailLevel = 20;
    DetailDescParam StartArea;
    DetailDescParam DestinationArea;
    bool Waypoints = true;
    bool Manoeuvres = true;
    bool Polygons = true;
    bool ManGroups = true;
    int32_t GroupDistance = 300;
    bool GroupBoxes = true;
    bool SquareBoxes = true;
    double BoxAspectRatio = -1.0;
    int32_t BoxMargin = 200;
    bool NodeIDs = true;
    bool GeoNodeIDs = false;
    int16_t LanguageCode = 0;
    bool StartAndDestinationManoeuvres = false;
    AngleParam Angles;
    int32_t MaximumSizeOfManoeuvreGroup = INT_MAX;
    bool DynamicTravelTimeAccumulation = false;
    BrunnelParam m_tunnel;
    BrunnelParam m_bridge;
    bool UrbanInfoEnabled = false;
    int32_t UrbanInfoMinNetworkClass = 1;
    bool UrbanManoeuvreEnabled = true;
    int32_t UrbanManoeuvreMinDist = 10;
    bool GenerateSpeedlimits = true;
    int32_t MaxNetworkClassForSpeedlimits = 2;
};

} // namespace rtg
