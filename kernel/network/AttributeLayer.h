#pragma once
// A country's attribute layer as the map matcher reads it: per tile a list of records, of
// which those of type 6 are toll areas (an outline of support points relative to the tile,
// possibly none, and a toll info text), and per link, found by the node keys of its two ends,
// a toll info text and a street number text. The road editor implements this class and puts
// one object per country into the routing map data set (RtgMapData::SetAttributeLayer); the
// set and its readers only borrow it and never delete it. Calls come from the thread that uses
// the set.

#include "kernel/geoaccess/GeoPredicates.h"
#include "kernel/geoaccess/UniqueEdge.h"

#include <cstdint>
#include <string>
#include <vector>

struct AttributeLayerRecord {
    static constexpr uint8_t kAreaType = 6;

    bool valid = false;
    uint8_t type = 0;
    std::vector<qorlib::CPointI> supportPoints; // relative to the tile's lower left corner
    std::string tollInfo;                       // UTF-8
};

class AttributeLayer {
public:
    // 0 with the tile's records in the layer's order; a negative code (records left empty)
    // when the layer holds no such tile.
    virtual int32_t GetTileRecords(uint32_t tile, std::vector<AttributeLayerRecord>& records) = 0;
    // 0 with the texts (UTF-8) of the link between the two node keys, in either direction; a
    // negative code (texts left empty) when the layer does not know the link.
    virtual int32_t GetLinkTexts(const UniqueGeoID& from, const UniqueGeoID& to,
                                 std::string& tollInfo, std::string& streetNumber) = 0;

protected:
    ~AttributeLayer() = default;
};
