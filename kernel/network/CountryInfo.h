#pragma once
// The toll library's country information as the waypoint linker asks it: the toll locations
// (a geo node and its toll station number) inside a rectangle of tile columns and rows. The
// toll library implements it; the linker borrows one.

#include "kernel/geoaccess/UniqueEdge.h"

#include <cstdint>
#include <vector>

struct TollLocation {
    UniqueGeoID node;
    int32_t stationNumber = 0;
};

class CCountryInfo {
public:
    // The object holds no country data.
    static constexpr int32_t kNoCountryData = -7006;

    CCountryInfo() = default;
    CCountryInfo(const CCountryInfo&) = delete;
    CCountryInfo& operator=(const CCountryInfo&) = delete;
    virtual ~CCountryInfo() = default;

    // The toll locations of one country in the rectangle; 0, kNoCountryData or the code of
    // the library's country reader.
    virtual int32_t GetCountryTollLocations(int16_t countryCode, int32_t left, int32_t top,
                                            int32_t right, int32_t bottom,
                                            std::vector<TollLocation>& locations) = 0;
    // The same over every country of the library.
    virtual int32_t GetTollLocations(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                     std::vector<TollLocation>& locations) = 0;
};
