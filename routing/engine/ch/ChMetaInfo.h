#pragma once
// The meta information of a ".chData" file: from which map (the GUIDs of its routing data
// files), road-editor layer and router parameters the contraction-hierarchies data was made.
//
// Member layout (little-endian): uint32 total length L (below 65536) at 0, 4 bytes not
// interpreted, then L - 24 bytes of a serialised key-value list, then 16 bytes not
// interpreted. Keys: "formatVersion" (int, 2), "chDataGuid" (GUID), "date" (int),
// "time" (int), "kxRouterVersion" (text), "rtgGuidList" (GUID list, one per routing data file
// in the order of the map's countries), "roadEditorLayerID" (int, 0 without a layer),
// "glLayerID" (int, optional), "routerParameterString", "roadEditorPropertiesString" (texts of
// a parameter section's body), "contractDegreeTwoNodes" (bool), "neighbourhoodRadiusExtension"
// (int, optional, only values above 0 are taken) and "mapperVersion" (int, optional, 1).
//
// Results: 0; -1008 an unusable stream; -1014 a length of 65536 or more; -1036 a missing key;
// -3507 a format version above 2; -3508 map files that differ; -3509 a road-editor layer that
// differs; -3511 a GL layer id while a road-editor layer is in use; the key-value list's codes.

#include "platform/com/Guid.h"
#include "routing/engine/RouterParameter.h"

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

class RtgMapData;

namespace rtg {
class LayerAccess;
}

namespace kx {

namespace chcode {
inline constexpr int32_t NotOpen = -1008;
inline constexpr int32_t SectionTooSmall = -1014;
inline constexpr int32_t NotFound = -1036;
inline constexpr int32_t FormatTooNew = -3507;
inline constexpr int32_t MapFilesDiffer = -3508;
inline constexpr int32_t RoadEditorLayerDiffers = -3509;
inline constexpr int32_t GlLayerInUse = -3511;
} // namespace chcode

class ChMetaInfo {
public:
    static constexpr int32_t kSupportedFormatVersion = 2;
    static constexpr uint32_t kBodyBufferSize = 65536;

    ChMetaInfo();

    // Resets, reads the member from the stream's position and parses it.
    int32_t read(std::istream* stream);
    // Parses the body buffer.
    int32_t parse();
    // The defaults; the dynamic-parameter text stays.
    void reset();

    // `roadEditorLayerId`: the CRC-32 id of the road-editor layer in use, none without one.
    // `mapRoutingGuids`: the GUIDs of the current map's routing data files in country order,
    // null without a current map.
    int32_t checkCompatibility(std::optional<uint32_t> roadEditorLayerId,
                               const std::vector<GUID>* mapRoutingGuids) const;
    int32_t checkRoutingMapFiles(const std::vector<GUID>& mapRoutingGuids) const;

    // The stored router parameters over the defaults; returns 0.
    int32_t getRouterParameters(rtg::RouterParameter& parameters) const;

    // The serialised member of these values, for the data tool and the tests.
    std::vector<uint8_t> write() const;

    int32_t formatVersion;
    GUID chDataGuid;
    int32_t date;
    int32_t time;
    std::string kxRouterVersion;
    std::vector<GUID> rtgGuidList;
    int32_t roadEditorLayerID;
    int32_t glLayerID;
    std::string routerParameterString;
    std::string roadEditorPropertiesString;
    bool contractDegreeTwoNodes;
    int32_t neighbourhoodRadiusExtension;
    int32_t mapperVersion;
    std::string dynamicParameterString;

private:
    std::vector<uint8_t> m_body;
};

// The identifier of a road-editor layer in the meta information: the CRC-32 (zlib's, initial
// value 0) of the active layer's data behind its 48-byte head; 0 when the layer has no data.
uint32_t RoadEditorLayerId(const rtg::LayerAccess& layer);

// The identity of each routing data file of the map data set, in the order of its countries,
// as "rtgGuidList" holds it. A routing data file carries no GUID of its own, so its identity
// is made of what its common meta information holds: the country code, the section's format
// version, the eight creation values, the data-set id, the tile rectangle and the version
// texts, folded into 16 bytes (two 64-bit FNV-1a sums). Two files that agree in all of these
// are taken for the same; a file without common meta information gives the country code alone.
std::vector<GUID> RoutingFileIdentities(const RtgMapData& map);

} // namespace kx
